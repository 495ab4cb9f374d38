// The card's sound as one 48 kHz stream for the run's outputs (WAV, video,
// the window's device and recordings): host/audio_converter.h.
//
// The converter and libswresample (whose libavutil brings the X11 and VA-API
// libraries along on Debian) live in a plugin, libintro_sound.so next to the
// program, loaded only when a run has an output of sound; a headless run
// without one starts without them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/audio_sink.h"
#include "host/pipeline.h"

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

// A new stream; null with a one-line message when the plugin is missing.
std::unique_ptr<SoundStream> open_sound_stream(std::string& error);

}  // namespace host

// The plugin's entry: a new stream, owned by the caller.
extern "C" host::SoundStream* intro_open_sound_stream();
