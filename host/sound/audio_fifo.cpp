/*
 * Queues interleaved samples between a side that pushes and one that pulls, each method holding
 * the mutex for its whole length. A pull always fills its output, with silence where the queue has
 * nothing to give. Playback waits for a first reserve, and fades soften the edges of a hold and
 * the start after a clear.
 */
#include "host/sound/audio_fifo.h"

#include <algorithm>

namespace host {

namespace {
// Pulled samples are dropped from the front once they are this many and
// more than what is left, so that the buffer neither grows nor copies much.
constexpr size_t compact_after_samples = 16384;
}  // namespace

void AudioFifo::set_start_frames(size_t frames) {
  const std::lock_guard lock(mutex_);
  start_frames_ = frames;
}

void AudioFifo::push(const int16_t* samples, size_t frames) {
  const std::lock_guard lock(mutex_);
  samples_.insert(samples_.end(), samples, samples + frames * channels_);
  // Sound pushed after end() reopens the stream, so running short counts as an underrun again.
  ended_ = false;
}

void AudioFifo::pull(int16_t* out, size_t frames) {
  const std::lock_guard lock(mutex_);
  const size_t available = (samples_.size() - start_) / channels_;
  if (held_) {
    // Down to silence, then nothing taken.
    const size_t fading = std::min({available, frames, fade_out_left_});
    const auto first = samples_.begin() + static_cast<std::ptrdiff_t>(start_);
    std::copy(first, first + static_cast<std::ptrdiff_t>(fading * channels_), out);
    for (size_t i = 0; i < fading; ++i) {
      // For a fade of 4 frames the gains are 3/4, 2/4, 1/4 and 0. fade_out_left_ carries the
      // position over, so a fade may span several pulls.
      const auto gain = static_cast<int32_t>(fade_out_left_ - i - 1);
      for (size_t c = 0; c < channels_; ++c) {
        int16_t& sample = out[i * channels_ + c];
        sample = static_cast<int16_t>(sample * gain / static_cast<int32_t>(fade_frames_));
      }
    }
    std::fill(out + fading * channels_, out + frames * channels_, int16_t{0});
    start_ += fading * channels_;
    fade_out_left_ -= fading;
    return;
  }
  if (!playing_) {
    // With a reserve of 960, 500 queued frames wait, unless the stream has ended and no more will
    // come. This waiting is not counted as starving.
    if (available == 0 || (available < start_frames_ && !ended_)) {
      std::fill(out, out + frames * channels_, int16_t{0});
      return;
    }
    playing_ = true;
  }
  const size_t taken = std::min(available, frames);
  const auto first = samples_.begin() + static_cast<std::ptrdiff_t>(start_);
  std::copy(first, first + static_cast<std::ptrdiff_t>(taken * channels_), out);
  std::fill(out + taken * channels_, out + frames * channels_, int16_t{0});
  for (size_t i = 0; i < taken && fade_in_left_ > 0; ++i, --fade_in_left_) {
    // The rise mirrors the fall: 0, 1/4, 2/4, 3/4, then full level. The product below fits 32 bits
    // for fades of up to 65536 frames.
    const auto gain = static_cast<int32_t>(fade_frames_ - fade_in_left_);
    for (size_t c = 0; c < channels_; ++c) {
      int16_t& sample = out[i * channels_ + c];
      sample = static_cast<int16_t>(sample * gain / static_cast<int32_t>(fade_frames_));
    }
  }
  start_ += taken * channels_;
  if (start_ == samples_.size()) {
    samples_.clear();
    start_ = 0;
  } else if (start_ >= compact_after_samples && start_ > samples_.size() - start_) {
    // With 20000 samples pulled and 5000 left, 5000 are moved; with 30000 left, the erase waits.
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  if (taken == frames) {
    dry_ = false;
  } else if (!ended_) {
    // One gap is one underrun however many pulls it spans: pulls of 480 that find 100 and then 0
    // frames add 860 starved frames and 1 underrun. A full pull ends the gap.
    starved_frames_ += static_cast<int64_t>(frames - taken);
    if (!dry_) ++underruns_;
    dry_ = true;
  }
}

size_t AudioFifo::queued_frames() const {
  const std::lock_guard lock(mutex_);
  return (samples_.size() - start_) / channels_;
}

// The hold, the end mark and the underrun counts survive a clear; the reserve must fill again
// before playback unless the stream is marked ended.
void AudioFifo::clear() {
  const std::lock_guard lock(mutex_);
  samples_.clear();
  start_ = 0;
  playing_ = false;
  dry_ = false;
  fade_in_left_ = fade_frames_;
  fade_out_left_ = 0;
}

void AudioFifo::hold(bool held) {
  const std::lock_guard lock(mutex_);
  // Repeating the same state must not restart a fade already under way.
  if (held == held_) return;
  held_ = held;
  // What is faded out is taken, and what follows comes up again.
  fade_out_left_ = held ? fade_frames_ : 0;
  fade_in_left_ = held ? 0 : fade_frames_;
  dry_ = false;
}

void AudioFifo::set_fade_frames(size_t frames) {
  const std::lock_guard lock(mutex_);
  // The fade counters take up a new length at the next hold, release or clear.
  fade_frames_ = frames;
}

void AudioFifo::end() {
  const std::lock_guard lock(mutex_);
  ended_ = true;
}

int64_t AudioFifo::underruns() const {
  const std::lock_guard lock(mutex_);
  return underruns_;
}

int64_t AudioFifo::starved_frames() const {
  const std::lock_guard lock(mutex_);
  return starved_frames_;
}

}  // namespace host
