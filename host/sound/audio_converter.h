// The card's sound as one stream at a fixed host rate: 48000 frames a
// second, stereo, signed 16-bit, left then right.
//
// Feed it every AudioBlock the machine hands its host, in order; it
// resamples them from the card's exact rate (617400 / N, which changes when
// the program sets the number of active voices) with a polyphase filter
// made for that ratio, and passes the result to every sink added. The stream follows the virtual
// clock without drift: by a block that ends at time t it has produced no
// more than floor(t x 48000 / 1 s) frames, and when the card's rate changes
// and at `finish` exactly that many (padding with silence or dropping the
// odd frame the filter leaves over). Between those points it lags by the
// resampler's filter delay, well under a millisecond. A machine without a
// card gives a stream of silence.
//
// The window, the WAV writer and a video writer read the same stream: add
// each as a sink of one converter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/pipeline/pipeline.h"
#include "host/sound/audio_sink.h"
#include "host/sound/polyphase_resampler.h"
#include "pc/audio_block.h"

namespace host {

class AudioConverter : public AudioBlockSink {
 public:
  static constexpr int rate_hz = stream_rate_hz;
  static constexpr int channels = stream_channels;
  // The most frames of silence handed to a sink at once.
  static constexpr int silence_block_frames = rate_hz / 10;

  AudioConverter();
  ~AudioConverter();
  AudioConverter(const AudioConverter&) = delete;
  AudioConverter& operator=(const AudioConverter&) = delete;

  // `sink` gets the stream from its frame `first_frame` on (a run whose
  // outputs start later than power-on); the frames before are not its.
  void add_sink(AudioSink& sink, int64_t first_frame = 0) {
    sinks_.push_back({&sink, first_frame});
  }
  void push(const pc::AudioBlock& block);
  void audio_block(const pc::AudioBlock& block) override { push(block); }
  // The end of the run at `end_ns`: the resampler's last frames come out and
  // the stream gets its exact length.
  void finish(int64_t end_ns);
  // Frames handed to the sinks so far.
  int64_t frames_out() const { return frames_out_; }

 private:
  void open_resampler(int64_t rate_numerator, int64_t rate_denominator);
  void close_resampler();
  // Ends the current rate at `t_ns`: flushes and pads or trims to length.
  void settle(int64_t t_ns);
  // Resamples into `pending_`.
  void convert(const int16_t* samples, size_t frames);
  // Hands on pending frames while the stream is shorter than `limit`.
  void release(int64_t limit);
  void emit(const int16_t* samples, size_t frames);
  void emit_silence(int64_t frames);

  std::unique_ptr<PolyphaseResampler> resampler_;
  int64_t rate_numerator_ = 0;  // 0: no card, silence
  int64_t rate_denominator_ = 1;
  bool started_ = false;
  int64_t end_ns_ = 0;  // where the last block ended
  int64_t frames_out_ = 0;
  std::vector<int16_t> pending_;  // resampled, not yet due
  size_t pending_start_ = 0;      // samples of `pending_` already handed on
  struct Output {
    AudioSink* sink;
    int64_t first_frame;
  };
  std::vector<Output> sinks_;
};

}  // namespace host
