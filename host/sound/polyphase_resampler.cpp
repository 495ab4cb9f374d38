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
// The cut-off, 0.97 of the lower rate's Nyquist frequency, as a fraction so
// that the sines' angles are exact fractions of pi.
constexpr int64_t cutoff_numerator = 97;
constexpr int64_t cutoff_denominator = 100;
constexpr int channels = 2;
constexpr int taps = PolyphaseResampler::taps;
// Input already filtered is dropped from the front once this much gathers.
constexpr int64_t keep_frames = 4096;

// The modified Bessel function of the first kind, order 0, at x = 2 sqrt(y),
// from its series sum of y^m / (m!)^2, in Horner's form: for a Kaiser window
// of beta 9 (y at most 81 / 4) the terms left off are below 1e-17 of the sum.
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

double bessel_i0_of_quarter_square(double y) {
  double sum = series_factors[series_terms - 1];
  for (int m = series_terms - 2; m >= 0; --m) sum = sum * y + series_factors[m];
  return sum;
}

// The same for every tap of a phase at once, two taps a step, the same
// operations in the same order as above.
void bessel_i0_of_quarter_squares(std::array<double, PolyphaseResampler::taps>& values) {
  using Pair = double __attribute__((vector_size(16)));
  for (int k = 0; k < PolyphaseResampler::taps; k += 2) {
    const Pair y = {values[k], values[k + 1]};
    Pair sum = {series_factors[series_terms - 1], series_factors[series_terms - 1]};
#pragma GCC unroll 32
    for (int m = series_terms - 2; m >= 0; --m) sum = sum * y + series_factors[m];
    values[k] = sum[0];
    values[k + 1] = sum[1];
  }
}

// sin(x) and cos(x) for |x| <= pi / 4 from their Taylor series (the terms
// left off are below 1e-18): additions and multiplications only, which give
// the same doubles on every processor, where the C library's sine may differ
// in the last bit.
double sine_series(double x) {
  const double y = x * x;
  double sum = 1;
  for (int n = 17; n >= 3; n -= 2) sum = 1 - sum * y / (n * (n - 1));
  return x * sum;
}

double cosine_series(double x) {
  const double y = x * x;
  double sum = 1;
  for (int n = 18; n >= 2; n -= 2) sum = 1 - sum * y / (n * (n - 1));
  return sum;
}

// sin(pi x numerator / denominator), the angle brought into [0, pi / 4]
// exactly, in whole numbers.
double sine_of_fraction(int64_t numerator, int64_t denominator) {
  int64_t n = numerator % (2 * denominator);
  if (n < 0) n += 2 * denominator;
  const bool negative = n >= denominator;  // sin(pi + x) = -sin(x)
  if (negative) n -= denominator;
  if (2 * n > denominator) n = denominator - n;  // sin(pi - x) = sin(x)
  const double value =
      4 * n <= denominator
          ? sine_series(M_PI * static_cast<double>(n) / static_cast<double>(denominator))
          : cosine_series(M_PI * static_cast<double>(denominator - 2 * n) /
                          static_cast<double>(2 * denominator));
  return negative ? -value : value;
}

// cos(x) = sin(x + pi / 2).
double cosine_of_fraction(int64_t numerator, int64_t denominator) {
  return sine_of_fraction(2 * numerator + denominator, 2 * denominator);
}

// One output frame from the windows of its left and right input and its
// coefficients, rounded to the nearest (halves up) and clipped to 16 bits.
// Every sum fits 32 bits: the high halves count in units of 2^-14 and a
// phase's coefficients add up to at most 2.3 in magnitude (a 32-tap sinc's
// stay below 4), so their sums stay below 2^15 x 2^14 x 4 = 2^31; the low
// halves' stay below 32 x 2^15 x 2^10 = 2^30.
int16_t to_sample(int32_t high_sum, int32_t low_sum) {
  const int64_t sum = (int64_t{high_sum} << PolyphaseResampler::low_bits) + low_sum;
  const int64_t value = (sum + (int64_t{1} << (PolyphaseResampler::coefficient_bits - 1))) >>
                        PolyphaseResampler::coefficient_bits;
  return static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767));
}

void filter_frame(const int16_t* coefficients, const int16_t* left, const int16_t* right,
                  int16_t* out) {
  int32_t left_high = 0, left_low = 0, right_high = 0, right_low = 0;
  for (int k = 0; k < taps; ++k) {
    left_high += left[k] * coefficients[k];
    left_low += left[k] * coefficients[taps + k];
    right_high += right[k] * coefficients[k];
    right_low += right[k] * coefficients[taps + k];
  }
  out[0] = to_sample(left_high, left_low);
  out[1] = to_sample(right_high, right_low);
}

}  // namespace

namespace resampler_kernel {

struct Run {
  const int16_t* coefficients;
  const int32_t* advance;
  const int16_t* groups;  // null: no groups of sixteen
  const int32_t* group_advance;
  int group_pairs;
  const int16_t* left;  // the right plane lies `plane` samples further on
  ptrdiff_t plane;
  int64_t window;  // the input frame where the next output frame's taps start
  int64_t lap;
  int64_t laps;
};

constexpr int group_frames = 16;

void filter_frames_portable(Run& run, int16_t* out, size_t count) {
  for (size_t n = 0; n < count; ++n) {
    const int16_t* const left = run.left + run.window;
    filter_frame(run.coefficients + run.lap * 2 * taps, left, left + run.plane, out + 2 * n);
    run.window += run.advance[run.lap];
    if (++run.lap == run.laps) run.lap = 0;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)

// The same sums with AVX2, two frames at a time so that they share the
// horizontal additions and the rounding. Each frame's eight 32-bit sums of
// products (left and right, high and low halves, taps 0-15 and 16-31 added
// lane by lane) fold to one lane each in the order left high, right high,
// left low, right low.
[[gnu::target("avx2")]] inline __m256i load(const int16_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

[[gnu::target("avx2")]] inline __m256i frame_sums(const int16_t* coefficients, const int16_t* left,
                                                  ptrdiff_t plane) {
  const int16_t* const right = left + plane;
  __m256i left_0 = load(left), left_1 = load(left + 16);
  __m256i right_0 = load(right), right_1 = load(right + 16);
  // Each input vector is used twice: kept in a register, not loaded again
  // (the coefficients are the loads the multiplications take in).
  asm("" : "+x"(left_0), "+x"(left_1), "+x"(right_0), "+x"(right_1));
  const __m256i high_0 = load(coefficients), high_1 = load(coefficients + 16);
  const __m256i low_0 = load(coefficients + taps), low_1 = load(coefficients + taps + 16);
  const __m256i left_high =
      _mm256_add_epi32(_mm256_madd_epi16(left_0, high_0), _mm256_madd_epi16(left_1, high_1));
  const __m256i right_high =
      _mm256_add_epi32(_mm256_madd_epi16(right_0, high_0), _mm256_madd_epi16(right_1, high_1));
  const __m256i left_low =
      _mm256_add_epi32(_mm256_madd_epi16(left_0, low_0), _mm256_madd_epi16(left_1, low_1));
  const __m256i right_low =
      _mm256_add_epi32(_mm256_madd_epi16(right_0, low_0), _mm256_madd_epi16(right_1, low_1));
  // Within each 128-bit half: left high, right high, left low, right low.
  return _mm256_hadd_epi32(_mm256_hadd_epi32(left_high, right_high),
                           _mm256_hadd_epi32(left_low, right_low));
}

// Takes the run from an even lap position (the lap's length is even).
[[gnu::target("avx2")]] void filter_frame_pairs_avx2(Run& run, int16_t* out, size_t pairs) {
  // Pointers that walk the lap and the input, so that the loop has no
  // indices to scale.
  const int16_t* coefficients = run.coefficients + run.lap * 2 * taps;
  const int16_t* const lap_end = run.coefficients + run.laps * 2 * taps;
  const int32_t* advance = run.advance + run.lap;
  const int16_t* left = run.left + run.window;
  const ptrdiff_t plane = run.plane;
  // to_sample's rounding, in two steps that give the same value: the high
  // sum plus the low sum's whole units of 2^11 (rounded down), then that
  // rounded to the nearest unit of 2^14.
  const __m256i rounding = _mm256_setr_epi32(1 << 13, 1 << 13, 0, 0, 1 << 13, 1 << 13, 0, 0);
  const __m256i low_shift = _mm256_setr_epi32(0, 0, 11, 11, 0, 0, 11, 11);
  const __m256i frames = _mm256_setr_epi32(0, 1, 4, 5, 0, 1, 4, 5);
  for (int16_t* const end = out + 4 * pairs; out != end; out += 4) {
    const int32_t first = advance[0];
    const __m256i a = frame_sums(coefficients, left, plane);
    const __m256i b = frame_sums(coefficients + 2 * taps, left + first, plane);
    const int32_t both = first + advance[1];
    left += both;
    coefficients += 4 * taps;
    advance += 2;
    if (coefficients == lap_end) {
      coefficients = run.coefficients;
      advance = run.advance;
    }
    // Frame a in the low half, b in the high.
    const __m256i sums = _mm256_add_epi32(_mm256_permute2x128_si256(a, b, 0x20),
                                          _mm256_permute2x128_si256(a, b, 0x31));
    const __m256i parts = _mm256_srav_epi32(_mm256_add_epi32(sums, rounding), low_shift);
    const __m256i whole = _mm256_srai_epi32(
        _mm256_add_epi32(parts, _mm256_shuffle_epi32(parts, _MM_SHUFFLE(3, 2, 3, 2))), 14);
    const __m128i values = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(whole, frames));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(values, values));
  }
  run.window = left - run.left;
  run.lap = (coefficients - run.coefficients) / (2 * taps);
}

void filter_frames_avx2(Run& run, int16_t* out, size_t count) {
  if (run.laps % 2 != 0) return filter_frames_portable(run, out, count);
  const size_t lead = std::min<size_t>(count, run.lap % 2);
  filter_frames_portable(run, out, lead);
  const size_t pairs = (count - lead) / 2;
  filter_frame_pairs_avx2(run, out + 2 * lead, pairs);
  filter_frames_portable(run, out + 2 * (lead + 2 * pairs), count - lead - 2 * pairs);
}

// Sixteen frames at once, one in each 32-bit lane of a 512-bit vector, so
// that no sum needs adding across lanes: each pair of input frames the
// group's windows cover is broadcast to every lane and multiplied by each
// frame's two taps that fall on it (zero where they fall outside its
// window), vpdpwssd adding them in. The multiplications wasted on the zeros
// (a fifth to a third at the card's rates) cost less than the other
// kernels' horizontal sums, and here (Zen 4) a 512-bit vpdpwssd goes at the
// rate of a 256-bit one.
#define VNNI_TARGET gnu::target("avx2,avx512f,avx512vl,avx512bw,avx512vnni")

[[VNNI_TARGET]] inline __m512i broadcast_pair(const int16_t* at) {
  int32_t pair;
  std::memcpy(&pair, at, sizeof pair);
  return _mm512_set1_epi32(pair);
}

// sums += the pairs' products added pairwise, as _mm512_dpwssd_epi32, whose
// code from GCC 12 copies every sum to another register and back.
[[VNNI_TARGET]] inline void add_products(__m512i& sums, __m512i pairs, __m512i coefficients) {
  asm("vpdpwssd %2, %1, %0" : "+v"(sums) : "v"(pairs), "v"(coefficients));
}

// to_sample's rounding as in the AVX2 kernel, for the even and odd pairs'
// sums: the high sum plus the low sum's whole units of 2^11, rounded to the
// nearest unit of 2^14.
[[VNNI_TARGET]] inline __m512i group_samples(__m512i high, __m512i high_odd, __m512i low,
                                             __m512i low_odd) {
  // Shifted as vectors of int32: GCC 12's _mm512_srai_epi32 warns of its
  // own unset register.
  using Lanes = int32_t __attribute__((vector_size(64)));
  const auto low_units = reinterpret_cast<Lanes>(_mm512_add_epi32(low, low_odd)) >> 11;
  const auto high_sum = reinterpret_cast<Lanes>(_mm512_add_epi32(high, high_odd));
  return reinterpret_cast<__m512i>((high_sum + (1 << 13) + low_units) >> 14);
}

// Takes the run from a lap position that starts a group, and at least one
// group.
[[VNNI_TARGET]] void filter_frame_groups_vnni(Run& run, int16_t* out, size_t groups) {
  constexpr int line = 2 * group_frames;  // the int16 of one half of a pair
  const ptrdiff_t group_size = ptrdiff_t{run.group_pairs} * 2 * line;
  const int16_t* group = run.groups + run.lap / group_frames * group_size;
  const int16_t* const lap_end = run.groups + run.laps / group_frames * group_size;
  const int32_t* advance = run.group_advance + run.lap / group_frames;
  const int16_t* left = run.left + run.window;
  const ptrdiff_t plane = run.plane;
  // Within each 128-bit lane, four left samples then four right ones, to
  // left and right in turn.
  const __m512i interleave = _mm512_set4_epi32(0x0f0e0706, 0x0d0c0504, 0x0b0a0302, 0x09080100);
  for (int16_t* const end = out + 2 * group_frames * groups; out != end; out += 2 * group_frames) {
    // Two sets of sums, even and odd pairs, so that the additions overlap.
    __m512i left_high = _mm512_setzero_si512(), left_low = left_high, right_high = left_high,
            right_low = left_high, left_high_odd = left_high, left_low_odd = left_high,
            right_high_odd = left_high, right_low_odd = left_high;
    const int16_t* const group_end = group + group_size;
    for (const int16_t *at = left, *coefficients = group; coefficients != group_end;
         at += 4, coefficients += 4 * line) {
      const __m512i high = _mm512_load_si512(coefficients);
      const __m512i low = _mm512_load_si512(coefficients + line);
      const __m512i high_odd = _mm512_load_si512(coefficients + 2 * line);
      const __m512i low_odd = _mm512_load_si512(coefficients + 3 * line);
      const __m512i left_pair = broadcast_pair(at), right_pair = broadcast_pair(at + plane);
      const __m512i left_odd = broadcast_pair(at + 2), right_odd = broadcast_pair(at + plane + 2);
      add_products(left_high, left_pair, high);
      add_products(left_low, left_pair, low);
      add_products(right_high, right_pair, high);
      add_products(right_low, right_pair, low);
      add_products(left_high_odd, left_odd, high_odd);
      add_products(left_low_odd, left_odd, low_odd);
      add_products(right_high_odd, right_odd, high_odd);
      add_products(right_low_odd, right_odd, low_odd);
    }
    const __m512i packed =
        _mm512_packs_epi32(group_samples(left_high, left_high_odd, left_low, left_low_odd),
                           group_samples(right_high, right_high_odd, right_low, right_low_odd));
    _mm512_storeu_si512(out, _mm512_shuffle_epi8(packed, interleave));
    left += *advance++;
    group = group_end;
    if (group == lap_end) {
      group = run.groups;
      advance = run.group_advance;
    }
  }
  run.window = left - run.left;
  run.lap = (group - run.groups) / group_size * group_frames;
}

#undef VNNI_TARGET

void filter_frames_vnni(Run& run, int16_t* out, size_t count) {
  if (run.group_pairs == 0) return filter_frames_avx2(run, out, count);
  const size_t lead =
      std::min<size_t>(count, (group_frames - run.lap % group_frames) % group_frames);
  filter_frames_avx2(run, out, lead);
  const size_t groups = (count - lead) / group_frames;
  if (groups > 0) filter_frame_groups_vnni(run, out + 2 * lead, groups);
  const size_t done = lead + group_frames * groups;
  filter_frames_avx2(run, out + 2 * done, count - done);
}

bool supports(ResamplerKernel kernel) {
  switch (kernel) {
    case ResamplerKernel::portable:
      return true;
    case ResamplerKernel::avx2:
      return __builtin_cpu_supports("avx2");
    case ResamplerKernel::avx512_vnni:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vnni");
  }
  return false;
}

void filter_frames(ResamplerKernel kernel, Run& run, int16_t* out, size_t count) {
  switch (kernel) {
    case ResamplerKernel::portable:
      return filter_frames_portable(run, out, count);
    case ResamplerKernel::avx2:
      return filter_frames_avx2(run, out, count);
    case ResamplerKernel::avx512_vnni:
      return filter_frames_vnni(run, out, count);
  }
}

#else

bool supports(ResamplerKernel kernel) {
  return kernel == ResamplerKernel::portable;
}

void filter_frames(ResamplerKernel, Run& run, int16_t* out, size_t count) {
  filter_frames_portable(run, out, count);
}

#endif

// Interleaved frames to the left and right planes: the frames the vectors
// below do not take.
void split_rest(const int16_t* samples, int16_t* left, int16_t* right, size_t frames, size_t i) {
  for (; i < frames; ++i) {
    left[i] = samples[2 * i];
    right[i] = samples[2 * i + 1];
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// 32 frames a step, each plane's samples picked from two vectors at once.
[[gnu::target("avx512f,avx512bw")]] void split_avx512(const int16_t* samples, int16_t* left,
                                                      int16_t* right, size_t frames) {
  alignas(64) static constexpr int16_t even[32] = {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20,
                                                   22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42,
                                                   44, 46, 48, 50, 52, 54, 56, 58, 60, 62};
  const __m512i lefts = _mm512_load_si512(even);
  const __m512i rights = _mm512_add_epi16(lefts, _mm512_set1_epi16(1));
  size_t i = 0;
  for (; i + 32 <= frames; i += 32) {
    const __m512i first = _mm512_loadu_si512(samples + 2 * i);
    const __m512i second = _mm512_loadu_si512(samples + 2 * i + 32);
    _mm512_storeu_si512(left + i, _mm512_permutex2var_epi16(first, lefts, second));
    _mm512_storeu_si512(right + i, _mm512_permutex2var_epi16(first, rights, second));
  }
  split_rest(samples, left, right, frames, i);
}
#endif

void split(const int16_t* samples, int16_t* left, int16_t* right, size_t frames) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= frames; i += 8) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 2 * i));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 2 * i + 8));
    const __m128i lefts = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(first, 16), 16),
                                          _mm_srai_epi32(_mm_slli_epi32(second, 16), 16));
    const __m128i rights = _mm_packs_epi32(_mm_srai_epi32(first, 16), _mm_srai_epi32(second, 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(left + i), lefts);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(right + i), rights);
  }
#endif
  split_rest(samples, left, right, frames, i);
}

void split(ResamplerKernel kernel, const int16_t* samples, int16_t* left, int16_t* right,
           size_t frames) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (kernel == ResamplerKernel::avx512_vnni) return split_avx512(samples, left, right, frames);
#endif
  split(samples, left, right, frames);
}

}  // namespace resampler_kernel

std::vector<ResamplerKernel> supported_resampler_kernels() {
  std::vector<ResamplerKernel> kernels;
  for (const ResamplerKernel kernel :
       {ResamplerKernel::portable, ResamplerKernel::avx2, ResamplerKernel::avx512_vnni}) {
    if (resampler_kernel::supports(kernel)) kernels.push_back(kernel);
  }
  return kernels;
}

const char* resampler_kernel_name(ResamplerKernel kernel) {
  switch (kernel) {
    case ResamplerKernel::portable:
      return "portable";
    case ResamplerKernel::avx2:
      return "avx2";
    case ResamplerKernel::avx512_vnni:
      return "avx512_vnni";
  }
  return "";
}

PolyphaseResampler::PolyphaseResampler(int64_t in_numerator, int64_t in_denominator,
                                       int64_t out_rate_hz, ResamplerKernel kernel)
    : kernel_(kernel) {
  // Input frames per output frame: in_numerator / (in_denominator x out_rate_hz).
  const int64_t scaled_out = in_denominator * out_rate_hz;
  const int64_t common = std::gcd(in_numerator, scaled_out);
  step_ = in_numerator / common;
  phases_ = scaled_out / common;
  // Tap k of phase p lies (15 - k) + p / Q input frames before the output
  // position; its sinc's angle is pi x band x that, band the cut-off in
  // input units (0.97 x min(1, Q / P)): pi x 97 x ((15 - k) x Q + p) / D
  // with D = 100 x max(P, Q). The sine of the sum of the phase's part and
  // the tap's part is made from the sines and cosines of the two.
  const int64_t denominator = cutoff_denominator * std::max(step_, phases_);
  std::array<double, taps> tap_sine{}, tap_cosine{};
  for (int k = 0; k < taps; ++k) {
    const int64_t numerator = cutoff_numerator * (taps_before - k) * phases_;
    tap_sine[k] = sine_of_fraction(numerator, denominator);
    tap_cosine[k] = cosine_of_fraction(numerator, denominator);
  }
  const double quarter_beta_squared = kaiser_beta * kaiser_beta / 4;
  const double window_norm = 1.0 / bessel_i0_of_quarter_square(quarter_beta_squared);
  const auto phases = static_cast<double>(phases_);
  // Each phase's taps, normalised to a gain of 1. Phase p's tap k lies as far
  // past the position as phase Q - p's tap 31 - k lies before it, so half of
  // them are the other half reversed.
  std::vector<int32_t> by_phase(static_cast<size_t>(phases_) * taps);
  std::array<double, taps> phase_taps{};
  for (int64_t phase = 0; phase <= phases_ / 2; ++phase) {
    const int64_t phase_numerator = cutoff_numerator * phase;
    const double phase_sine = sine_of_fraction(phase_numerator, denominator);
    const double phase_cosine = cosine_of_fraction(phase_numerator, denominator);
    std::array<double, taps> window{};
    for (int k = 0; k < taps; ++k) {
      const int64_t distance_numerator = (taps_before - k) * phases_ + phase;  // of Q
      const double r = static_cast<double>(distance_numerator) / (phases * (taps / 2));
      window[k] = quarter_beta_squared * std::max(0.0, 1 - r * r);
    }
    bessel_i0_of_quarter_squares(window);
    double sum = 0;
    for (int k = 0; k < taps; ++k) {
      const int64_t distance_numerator = (taps_before - k) * phases_ + phase;
      double sinc = 1;
      if (distance_numerator != 0) {
        const double x = M_PI * static_cast<double>(cutoff_numerator * distance_numerator) /
                         static_cast<double>(denominator);
        sinc = (tap_sine[k] * phase_cosine + tap_cosine[k] * phase_sine) / x;
      }
      phase_taps[k] = sinc * window[k] * window_norm;
      sum += phase_taps[k];
    }
    int32_t* const out = by_phase.data() + phase * taps;
    int32_t* const mirror = by_phase.data() + (phases_ - phase) * taps;
    for (int k = 0; k < taps; ++k) {
      // Rounded half away from zero (exact: the value is far below 2^52).
      const double scaled = phase_taps[k] / sum * (1 << coefficient_bits);
      out[k] = static_cast<int32_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
      if (phase > 0) mirror[taps - 1 - k] = out[k];
    }
  }
  // In the order of the lap, each coefficient split in its two halves.
  coefficients_.resize(static_cast<size_t>(phases_) * 2 * taps);
  advance_.resize(static_cast<size_t>(phases_));
  for (int64_t lap = 0; lap < phases_; ++lap) {
    const int32_t* const source = by_phase.data() + (lap * step_ % phases_) * taps;
    int16_t* const out = coefficients_.data() + lap * 2 * taps;
    for (int k = 0; k < taps; ++k) {
      const int32_t high = (source[k] + (1 << (low_bits - 1))) >> low_bits;
      out[k] = static_cast<int16_t>(high);
      out[taps + k] = static_cast<int16_t>(source[k] - (high << low_bits));
    }
    advance_[lap] = static_cast<int32_t>((lap + 1) * step_ / phases_ - lap * step_ / phases_);
  }
  if (kernel_ == ResamplerKernel::avx512_vnni) make_groups();
  // The silence before the first frame.
  plane_ = keep_frames + taps;
  input_.assign(channels * plane_ + slack(), 0);
  filled_ = taps_before;
}

void PolyphaseResampler::make_groups() {
  constexpr int group = resampler_kernel::group_frames;
  if (phases_ % group != 0) return;
  // The input frames a group's windows cover, in pairs, an even number of
  // them; no more than twice a window's, which bounds the work wasted on
  // the zeros to a half (at the card's rates it is a fifth to a third).
  const int64_t group_count = phases_ / group;
  group_advance_.assign(static_cast<size_t>(group_count), 0);
  int64_t widest = 0;
  for (int64_t g = 0; g < group_count; ++g) {
    int64_t offset = 0;
    for (int i = 0; i < group; ++i) {
      widest = std::max(widest, offset + taps);
      offset += advance_[static_cast<size_t>(g * group + i)];
    }
    group_advance_[static_cast<size_t>(g)] = static_cast<int32_t>(offset);
  }
  const int64_t pairs = (widest + 3) / 4 * 2;
  if (2 * pairs > 2 * taps) {
    group_advance_.clear();
    return;
  }
  group_pairs_ = static_cast<int>(pairs);
  const size_t group_size = static_cast<size_t>(pairs) * 2 * 2 * group;
  groups_.assign(static_cast<size_t>(group_count) * group_size / 32, Line{});
  int16_t* const table = groups_.front().values;
  for (int64_t g = 0; g < group_count; ++g) {
    int64_t offset = 0;
    for (int i = 0; i < group; ++i) {
      const int64_t lap = g * group + i;
      const int16_t* const source = coefficients_.data() + lap * 2 * taps;
      for (int k = 0; k < taps; ++k) {
        const int64_t frame = offset + k;  // from the group's first window
        const size_t at = static_cast<size_t>(g) * group_size +
                          static_cast<size_t>(frame / 2) * 2 * 2 * group + 2 * i + frame % 2;
        table[at] = source[k];
        table[at + 2 * group] = source[taps + k];
      }
      offset += advance_[static_cast<size_t>(lap)];
    }
  }
}

// A group reads its pairs whole, past the last frame its windows reach by at
// most the frames of its pairs (their coefficients there are zeros): the
// left plane's reads land in the right plane, the right plane's in this.
size_t PolyphaseResampler::slack() const {
  return 2 * static_cast<size_t>(group_pairs_);
}

std::span<const int16_t> PolyphaseResampler::push(const int16_t* samples, size_t frames) {
  if (plane_ < filled_ + frames) {
    const size_t plane = std::max(2 * plane_, filled_ + frames);
    std::vector<int16_t> input(channels * plane + slack());
    std::copy_n(input_.begin(), filled_, input.begin());
    std::copy_n(input_.begin() + static_cast<ptrdiff_t>(plane_), filled_,
                input.begin() + static_cast<ptrdiff_t>(plane));
    input_ = std::move(input);
    plane_ = plane;
  }
  resampler_kernel::split(kernel_, samples, input_.data() + filled_,
                          input_.data() + plane_ + filled_, frames);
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
  resampler_kernel::Run run{coefficients_.data(),
                            advance_.data(),
                            groups_.empty() ? nullptr : groups_.front().values,
                            group_advance_.data(),
                            group_pairs_,
                            input_.data(),
                            static_cast<ptrdiff_t>(plane_),
                            window_ - first_,
                            lap_,
                            phases_};
  resampler_kernel::filter_frames(kernel_, run, output_.data(), count);
  window_ = first_ + run.window;
  lap_ = run.lap;
  output_frames_ = ready;
  // Input that no later frame reaches.
  const auto done = static_cast<size_t>(window_ - first_);
  if (done >= keep_frames) {
    const size_t kept = (filled_ - done) * sizeof(int16_t);
    std::memmove(input_.data(), input_.data() + done, kept);
    std::memmove(input_.data() + plane_, input_.data() + plane_ + done, kept);
    filled_ -= done;
    first_ = window_;
  }
  return {output_.data(), channels * count};
}

}  // namespace host
