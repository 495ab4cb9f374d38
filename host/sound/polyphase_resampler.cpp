#include "host/sound/polyphase_resampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace host {

namespace {

constexpr double kaiser_beta = 9.0;
constexpr double cutoff = 0.97;  // of the lower rate's Nyquist frequency
constexpr int channels = 2;
// Input already filtered is dropped from the front once this much gathers.
constexpr int64_t keep_frames = 4096;

// The modified Bessel function of the first kind, order 0, from its series
// sum of (x^2 / 4)^m / (m!)^2, in Horner's form: for a Kaiser window of beta
// 9 (x at most 9) the terms left off are below 1e-17 of the sum.
constexpr int series_terms = 26;
constexpr std::array<double, series_terms> series_factors = [] {
  std::array<double, series_terms> factors{};
  double factorial = 1;
  for (int m = 0; m < series_terms; ++m) {
    if (m > 0) factorial *= m;
    factors[m] = 1.0 / (factorial * factorial);
  }
  return factors;
}();

double bessel_i0(double x) {
  const double y = x * x / 4;
  double sum = series_factors[series_terms - 1];
  for (int m = series_terms - 2; m >= 0; --m) sum = sum * y + series_factors[m];
  return sum;
}

// Where tap k is kept among its eight: 0 1 4 5 2 3 6 7.
int interleaved_order(int k) {
  constexpr int order[] = {0, 1, 4, 5, 2, 3, 6, 7};
  return k / 8 * 8 + order[k % 8];
}

}  // namespace

// The filter's inner loop, apart so that it can be built twice: for any
// x86-64 processor and for one with AVX. Both do the same operations in the
// same order, so they give the same samples (an AVX-512 build does too, but
// ran slower than AVX on the AMD EPYC these figures come from).
namespace resampler_kernel {

using Lanes = float __attribute__((vector_size(32)));
using Half = float __attribute__((vector_size(16)));
constexpr int lanes = 8;
constexpr int groups = PolyphaseResampler::taps / lanes;  // of coefficients

struct Run {
  const float* coefficients;
  const int32_t* advance;
  const float* input;
  int64_t window;  // the input frame where the next output frame's taps start
  int64_t lap;
  int64_t laps;
};

// Eight floats from anywhere (taken by reference: no vector crosses a call).
inline void load(Lanes& value, const float* at) {
  std::memcpy(&value, at, sizeof value);
}

// The left and right sums (lanes 0 and 1) to two samples, rounded to the
// nearest (ties to even) and clipped to 16 bits.
inline void store_frame(const Half& sums, int16_t* out) {
#if defined(__SSE2__)
  __m128 values;
  std::memcpy(&values, &sums, sizeof values);
  const __m128i whole = _mm_cvtps_epi32(values);
  const int32_t pair = _mm_cvtsi128_si32(_mm_packs_epi32(whole, whole));
  std::memcpy(out, &pair, sizeof pair);
#else
  auto to_sample = [](float value) {
    return static_cast<int16_t>(std::lrint(std::clamp(value, -32768.0f, 32767.0f)));
  };
  out[0] = to_sample(sums[0]);
  out[1] = to_sample(sums[1]);
#endif
}

[[gnu::target_clones("avx", "default")]] void filter_frames(Run& run, int16_t* out, size_t count) {
  // Locals, so that the stores cannot be taken to change them.
  const float* const coefficients = run.coefficients;
  const int32_t* const advance = run.advance;
  const float* const input = run.input;
  const int64_t laps = run.laps;
  int64_t window = run.window;
  int64_t lap = run.lap;
  for (size_t n = 0; n < count; ++n) {
    // Left and right side by side in the lanes, each coefficient twice: the
    // table keeps each eight in the order 0 1 4 5 2 3 6 7, so that the
    // in-lane unpacks of one load give taps 0-3 and 4-7 in pairs. The
    // products of even groups of four taps are summed apart from the odd.
    const float* const c = coefficients + lap * PolyphaseResampler::taps;
    const float* const x = input + channels * window;
    Lanes factors, value;
    load(factors, c);
    load(value, x);
    Lanes even = __builtin_shufflevector(factors, factors, 0, 0, 1, 1, 4, 4, 5, 5) * value;
    load(value, x + lanes);
    Lanes odd = __builtin_shufflevector(factors, factors, 2, 2, 3, 3, 6, 6, 7, 7) * value;
#pragma GCC unroll 4
    for (int group = 1; group < groups; ++group) {
      load(factors, c + group * lanes);
      load(value, x + 2 * group * lanes);
      even += __builtin_shufflevector(factors, factors, 0, 0, 1, 1, 4, 4, 5, 5) * value;
      load(value, x + (2 * group + 1) * lanes);
      odd += __builtin_shufflevector(factors, factors, 2, 2, 3, 3, 6, 6, 7, 7) * value;
    }
    const Lanes sum = even + odd;
    const Half halves = __builtin_shufflevector(sum, sum, 0, 1, 2, 3) +
                        __builtin_shufflevector(sum, sum, 4, 5, 6, 7);
    store_frame(halves + __builtin_shufflevector(halves, halves, 2, 3, 2, 3), out + 2 * n);
    window += advance[lap];
    if (++lap == laps) lap = 0;
  }
  run.window = window;
  run.lap = lap;
}

// Samples to floats: whole groups as vector code, then the rest.
[[gnu::target_clones("avx", "default")]] void widen(const int16_t* samples, float* out,
                                                    size_t count) {
  constexpr size_t group = 16;
  size_t i = 0;
  for (; i + group <= count; i += group) {
    for (size_t k = 0; k < group; ++k) out[i + k] = samples[i + k];
  }
  for (; i < count; ++i) out[i] = samples[i];
}

}  // namespace resampler_kernel

PolyphaseResampler::PolyphaseResampler(int64_t in_numerator, int64_t in_denominator,
                                       int64_t out_rate_hz) {
  // Input frames per output frame: in_numerator / (in_denominator x out_rate_hz).
  const int64_t scaled_out = in_denominator * out_rate_hz;
  const int64_t common = std::gcd(in_numerator, scaled_out);
  step_ = in_numerator / common;
  phases_ = scaled_out / common;
  // Below the lower of the two rates' Nyquist frequencies, in input units.
  const double band =
      cutoff * std::min(1.0, static_cast<double>(phases_) / static_cast<double>(step_));
  const double window_norm = 1.0 / bessel_i0(kaiser_beta);
  const double half_length = taps / 2;
  const auto phases = static_cast<double>(phases_);
  // Each phase's taps, normalised to a gain of 1. Phase p's tap k lies as far
  // past the position as phase Q - p's tap 31 - k lies before it, so half of
  // them are the other half reversed.
  std::vector<float> by_phase(static_cast<size_t>(phases_) * taps);
  std::array<double, taps> phase_taps{};
  for (int64_t phase = 0; phase <= phases_ / 2; ++phase) {
    double sum = 0;
    for (int k = 0; k < taps; ++k) {
      // How far the output position lies past this tap's input frame.
      const double distance = (taps_before - k) + static_cast<double>(phase) / phases;
      const double x = M_PI * band * distance;
      const double sinc = distance == 0 ? 1.0 : std::sin(x) / x;
      const double r = distance / half_length;
      const double window = bessel_i0(kaiser_beta * std::sqrt(std::max(0.0, 1 - r * r)));
      phase_taps[k] = sinc * window * window_norm;
      sum += phase_taps[k];
    }
    float* const out = by_phase.data() + phase * taps;
    float* const mirror = by_phase.data() + (phases_ - phase) * taps;
    for (int k = 0; k < taps; ++k) {
      out[k] = static_cast<float>(phase_taps[k] / sum);
      if (phase > 0) mirror[taps - 1 - k] = out[k];
    }
  }
  // In the order of the lap.
  coefficients_.resize(static_cast<size_t>(phases_) * taps);
  advance_.resize(static_cast<size_t>(phases_));
  for (int64_t lap = 0; lap < phases_; ++lap) {
    const float* const source = by_phase.data() + (lap * step_ % phases_) * taps;
    float* const out = coefficients_.data() + lap * taps;
    for (int k = 0; k < taps; ++k) out[interleaved_order(k)] = source[k];
    advance_[lap] = static_cast<int32_t>((lap + 1) * step_ / phases_ - lap * step_ / phases_);
  }
  // The silence before the first frame.
  input_.assign(channels * (keep_frames + taps), 0.0f);
  filled_ = taps_before;
}

std::span<const int16_t> PolyphaseResampler::push(const int16_t* samples, size_t frames) {
  if (input_.size() < channels * (filled_ + frames)) {
    input_.resize(std::max(2 * input_.size(), channels * (filled_ + frames)));
  }
  resampler_kernel::widen(samples, input_.data() + channels * filled_, channels * frames);
  filled_ += frames;
  input_frames_ += static_cast<int64_t>(frames);
  return produce();
}

std::span<const int16_t> PolyphaseResampler::flush() {
  // Enough silence after the last frame for every position up to it.
  const std::array<int16_t, channels * taps_after> silence{};
  return push(silence.data(), taps_after);
}

std::span<const int16_t> PolyphaseResampler::produce() {
  // Frame j needs the input up to frame floor(j x P / Q) + taps_after: the
  // frames ready are those with j x P < (input - taps_after) x Q.
  const int64_t reach = input_frames_ - taps_after;
  const int64_t ready = reach <= 0 ? 0 : (reach * phases_ + step_ - 1) / step_;
  const auto count = static_cast<size_t>(ready - output_frames_);
  if (output_.size() < channels * count) output_.resize(channels * count);
  resampler_kernel::Run run{
      coefficients_.data(), advance_.data(), input_.data(), window_ - first_, lap_, phases_};
  resampler_kernel::filter_frames(run, output_.data(), count);
  window_ = first_ + run.window;
  lap_ = run.lap;
  output_frames_ = ready;
  // Input that no later frame reaches.
  const auto done = static_cast<size_t>(window_ - first_);
  if (done >= keep_frames) {
    std::memmove(input_.data(), input_.data() + channels * done,
                 (filled_ - done) * channels * sizeof(float));
    filled_ -= done;
    first_ = window_;
  }
  return {output_.data(), channels * count};
}

}  // namespace host
