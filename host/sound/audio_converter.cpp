/*
 * Turns blocks of card sound into a 48 kHz stream whose length is computed from virtual time, not
 * summed up block by block, so rounding cannot pile up. A block is resampled into pending_, and
 * release hands on only what is due by the block's end. settle closes a stretch of one rate at its
 * exact length, on a change of rate and at the finish. What goes out passes through emit, which
 * alone advances frames_out_.
 */
#include "host/sound/audio_converter.h"

#include <algorithm>
#include <cassert>

#include "pc/clock.h"

namespace host {

namespace {

// The exact length of the stream by time t.
int64_t frames_by(int64_t t_ns) {
  // Rounded down: 20833 ns is still 0 frames, 20834 ns is 1.
  return static_cast<int64_t>(pc::mul_div_floor(
      static_cast<uint64_t>(t_ns), AudioConverter::rate_hz, pc::nanoseconds_per_second));
}

}  // namespace

AudioConverter::AudioConverter() = default;

AudioConverter::~AudioConverter() {
  close_resampler();
}

void AudioConverter::open_resampler(int64_t rate_numerator, int64_t rate_denominator) {
  rate_numerator_ = rate_numerator;
  rate_denominator_ = rate_denominator;
  if (rate_numerator == 0) return;  // silence needs no resampler
  resampler_ = std::make_unique<PolyphaseResampler>(rate_numerator, rate_denominator, rate_hz);
}

void AudioConverter::close_resampler() {
  resampler_.reset();
}

void AudioConverter::push(const pc::AudioBlock& block) {
  // Cross-multiplying compares the ratios exactly, without division: 617400/14 and 1234800/28 are
  // the same rate and keep the filter's state.
  const bool same_rate = started_ && block.rate_numerator * rate_denominator_ ==
                                         rate_numerator_ * block.rate_denominator;
  if (!same_rate) {
    // The old rate ends where the previous block did, so this must come before end_ns_ takes the
    // new block's end.
    if (started_) settle(end_ns_);
    open_resampler(block.rate_numerator, block.rate_denominator);
    started_ = true;
  }
  end_ns_ = block.end_ns;
  if (rate_numerator_ == 0) {
    emit_silence(frames_by(block.end_ns) - frames_out_);
    return;
  }
  convert(block.samples, block.frames);
  release(frames_by(block.end_ns));
}

void AudioConverter::finish(int64_t end_ns) {
  end_ns_ = std::max(end_ns_, end_ns);
  settle(end_ns_);
  // settle has closed the resampler; clearing this makes a later push open one again, even at the
  // same rate.
  started_ = false;
}

void AudioConverter::convert(const int16_t* samples, size_t frames) {
  if (!resampler_) return;
  const std::span<const int16_t> out = resampler_->push(samples, frames);
  pending_.insert(pending_.end(), out.begin(), out.end());
}

void AudioConverter::release(int64_t limit) {
  const size_t available = (pending_.size() - pending_start_) / channels;
  // With 1000 frames out, 500 pending and a limit of 1480, 480 go out and 20 wait. A limit already
  // passed gives 0.
  const auto due = static_cast<size_t>(std::clamp<int64_t>(limit - frames_out_, 0, available));
  emit(pending_.data() + pending_start_, due);
  pending_start_ += due * channels;
  if (pending_start_ == pending_.size()) {
    pending_.clear();
    pending_start_ = 0;
  }
}

// If 10 frames are missing to the exact length, 12 pending ones give 10 and lose 2, while 6 are
// followed by 4 of silence. The flush must come before the resampler is closed, or the filter's
// tail is lost.
void AudioConverter::settle(int64_t t_ns) {
  if (resampler_) {  // what the filter still holds
    const std::span<const int16_t> out = resampler_->flush();
    pending_.insert(pending_.end(), out.begin(), out.end());
  }
  close_resampler();
  const int64_t exact = frames_by(t_ns);
  release(exact);
  pending_.clear();  // the odd frame beyond the exact length
  pending_start_ = 0;
  emit_silence(exact - frames_out_);
}

void AudioConverter::emit(const int16_t* samples, size_t frames) {
  if (frames == 0) return;
  const int64_t end = frames_out_ + static_cast<int64_t>(frames);
  for (const Output& output : sinks_) {
    if (end <= output.first_frame) continue;
    // A sink starting at frame 100 gets the last 380 of a block covering frames 0 to 479.
    const int64_t skip = std::max<int64_t>(output.first_frame - frames_out_, 0);
    output.sink->audio_frames(samples + skip * channels, frames - static_cast<size_t>(skip));
  }
  frames_out_ = end;
}

// Silence goes out a tenth of a second at a time from one fixed block: a run
// without a card, or a long gap at its end, may need hours of it.
void AudioConverter::emit_silence(int64_t frames) {
  static constexpr int16_t silence[silence_block_frames * channels] = {};
  // 12000 frames go out as 4800, 4800 and 2400; a count of zero or less sends nothing.
  while (frames > 0) {
    const int64_t now = std::min<int64_t>(frames, silence_block_frames);
    emit(silence, static_cast<size_t>(now));
    frames -= now;
  }
}

}  // namespace host
