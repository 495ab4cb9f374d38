// The sound on its way to the device: the host thread pushes what the
// machine made, the device's callback (on SDL's audio thread) pulls what it
// plays. Playing starts once the queue has reached a start level, so that
// the first slow steps of a run find some sound in hand. From then on a
// pull that finds too little plays silence for the rest and counts an
// underrun, once for each dry spell.
//
// A pause holds the queue: what is pulled fades out over a few milliseconds,
// then the device plays silence and nothing is taken (no underrun). Going
// on, and the first sound after `clear`, fade in as long, so that neither
// stopping nor starting the sound in the middle of a wave clicks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace host {

class AudioFifo {
 public:
  explicit AudioFifo(int channels) : channels_(static_cast<size_t>(channels)) {}

  // Until this much is queued (at first and after `clear`) pulls get
  // silence and take nothing.
  void set_start_frames(size_t frames);

  void push(const int16_t* samples, size_t frames);
  // Fills `frames` frames of `out`: what is queued, then silence.
  void pull(int16_t* out, size_t frames);
  size_t queued_frames() const;
  // Drops what is queued; playing starts again at the start level, fading in.
  void clear();
  // Holds (a pause) or releases the queue, fading over `fade_frames`.
  void hold(bool held);
  void set_fade_frames(size_t frames);
  // The stream is over: what is queued plays out, then silence that is no
  // underrun.
  void end();

  int64_t underruns() const;
  // Silence played while sound was flowing: how far the device has fallen
  // behind the stream.
  int64_t starved_frames() const;

 private:
  mutable std::mutex mutex_;
  const size_t channels_;
  std::vector<int16_t> samples_;
  size_t start_ = 0;  // samples already pulled
  size_t start_frames_ = 0;
  bool playing_ = false;
  bool ended_ = false;
  bool dry_ = false;
  bool held_ = false;
  size_t fade_frames_ = 0;
  size_t fade_in_left_ = 0;   // frames still to come up from silence
  size_t fade_out_left_ = 0;  // frames still to go down to silence (held)
  int64_t underruns_ = 0;
  int64_t starved_frames_ = 0;
};

}  // namespace host
