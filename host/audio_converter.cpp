#include "host/audio_converter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cassert>

#include "pc/clock.h"

namespace host {

namespace {

// The exact length of the stream by time t.
int64_t frames_by(int64_t t_ns) {
  return static_cast<int64_t>(pc::mul_div_floor(
      static_cast<uint64_t>(t_ns), AudioConverter::rate_hz, pc::nanoseconds_per_second));
}

// The resampler's arithmetic. By default it filters in 16 bits and
// interpolates between 1024 filter phases, which leaves noise at about -86 dB;
// in float, with 4096 phases, every phase the card's rates need is exact
// (617400 / N against 48000 needs at most 2560), nothing is interpolated, and
// a loud tone comes out as clean as 16-bit samples allow (about -94 dB), for
// less work. The filter itself (32 taps, its window and cutoff) stays as it
// is, so the stream's lag stays under a millisecond.
void configure_filter(SwrContext* resampler) {
  av_opt_set_sample_fmt(resampler, "internal_sample_fmt", AV_SAMPLE_FMT_FLTP, 0);
  av_opt_set_int(resampler, "phase_shift", 12, 0);
  av_opt_set_int(resampler, "linear_interp", 0, 0);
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
  // The card's rate is a fraction (617400 / N frames a second); scaling both
  // sides by N gives the resampler the exact ratio in whole numbers.
  AVChannelLayout stereo;
  av_channel_layout_default(&stereo, channels);
  const int in_rate = static_cast<int>(rate_numerator);
  const int out_rate = static_cast<int>(rate_hz * rate_denominator);
  [[maybe_unused]] const int opened =
      swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, out_rate, &stereo,
                          AV_SAMPLE_FMT_S16, in_rate, 0, nullptr);
  assert(opened == 0 && resampler_);
  configure_filter(resampler_);
  [[maybe_unused]] const int initialised = swr_init(resampler_);
  assert(initialised == 0);
}

void AudioConverter::close_resampler() {
  swr_free(&resampler_);
}

void AudioConverter::push(const pc::AudioBlock& block) {
  const bool same_rate = started_ && block.rate_numerator * rate_denominator_ ==
                                         rate_numerator_ * block.rate_denominator;
  if (!same_rate) {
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
  started_ = false;
}

void AudioConverter::convert(const int16_t* samples, size_t frames) {
  if (!resampler_) return;
  const int in_count = static_cast<int>(frames);
  const int room = swr_get_out_samples(resampler_, in_count);
  if (room <= 0) return;
  const size_t at = pending_.size();
  pending_.resize(at + static_cast<size_t>(room) * channels);
  auto* out = reinterpret_cast<uint8_t*>(pending_.data() + at);
  const auto* in = reinterpret_cast<const uint8_t*>(samples);
  const int produced = swr_convert(resampler_, &out, room, frames ? &in : nullptr, in_count);
  pending_.resize(at + static_cast<size_t>(std::max(produced, 0)) * channels);
}

void AudioConverter::release(int64_t limit) {
  const size_t available = (pending_.size() - pending_start_) / channels;
  const auto due = static_cast<size_t>(std::clamp<int64_t>(limit - frames_out_, 0, available));
  emit(pending_.data() + pending_start_, due);
  pending_start_ += due * channels;
  if (pending_start_ == pending_.size()) {
    pending_.clear();
    pending_start_ = 0;
  }
}

void AudioConverter::settle(int64_t t_ns) {
  convert(nullptr, 0);  // what the filter still holds
  close_resampler();
  const int64_t exact = frames_by(t_ns);
  release(exact);
  pending_.clear();  // the odd frame beyond the exact length
  pending_start_ = 0;
  emit_silence(exact - frames_out_);
}

void AudioConverter::emit(const int16_t* samples, size_t frames) {
  if (frames == 0) return;
  for (AudioSink* sink : sinks_) sink->audio_frames(samples, frames);
  frames_out_ += static_cast<int64_t>(frames);
}

// Silence goes out a tenth of a second at a time from one fixed block: a run
// without a card, or a long gap at its end, may need hours of it.
void AudioConverter::emit_silence(int64_t frames) {
  static constexpr int16_t silence[silence_block_frames * channels] = {};
  while (frames > 0) {
    const int64_t now = std::min<int64_t>(frames, silence_block_frames);
    emit(silence, static_cast<size_t>(now));
    frames -= now;
  }
}

}  // namespace host
