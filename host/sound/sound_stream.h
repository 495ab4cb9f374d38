// The card's sound as one 48 kHz stream for the run's outputs (WAV, video,
// the window's device and recordings): host/sound/audio_converter.h, seen through
// what the run needs of it.
#pragma once

#include <cstdint>
#include <memory>

#include "host/pipeline/pipeline.h"
#include "host/sound/audio_sink.h"

namespace host {

class SoundStream : public AudioBlockSink {
 public:
  // `sink` gets the stream from its frame `first_frame` on (a run whose
  // outputs start later than power-on); the frames before are not its.
  virtual void add_sink(AudioSink& sink, int64_t first_frame = 0) = 0;
  // The end of the run at `end_ns`: the stream gets its exact length.
  virtual void finish(int64_t end_ns) = 0;
  // Frames handed to the sinks so far.
  virtual int64_t frames_out() const = 0;
};

// A new stream, from power-on.
std::unique_ptr<SoundStream> open_sound_stream();

}  // namespace host
