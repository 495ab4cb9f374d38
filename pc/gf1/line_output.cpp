#include "pc/gf1/line_output.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pc/gf1/gf1_registers.h"
#include "pc/gf1/processor.h"

namespace pc::gf1 {

namespace {

constexpr int64_t microseconds_per_second = 1000000;
constexpr int64_t coefficient_half = int64_t{1} << (LineOutput::coefficient_bits - 1);
constexpr int32_t level_half = 1 << (LineOutput::level_fraction_bits - 1);
constexpr int block_shift = 4;
static_assert(LineOutput::block_frames == 1 << block_shift);
// A block's sum of 16 inputs, shifted by this, is its mean with the level's
// fraction bits.
constexpr int mean_shift = LineOutput::level_fraction_bits - block_shift;

struct Levels {
  int32_t left;
  int32_t right;
};

int16_t saturate(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// One frame: the level moves on by its step and is taken off the input; the
// level and the result are each held to 16 bits, as the vector code holds
// them, so that both give the same samples.
inline void couple_frame(int16_t* frame, Levels& level, Levels step, Levels& sum) {
  const int32_t left = frame[0];
  const int32_t right = frame[1];
  sum.left += left;
  sum.right += right;
  level.left += step.left;
  level.right += step.right;
  frame[0] =
      saturate(left - saturate((level.left + level_half) >> LineOutput::level_fraction_bits));
  frame[1] =
      saturate(right - saturate((level.right + level_half) >> LineOutput::level_fraction_bits));
}

#if defined(__SSE2__)
// A whole block in SSE2, four frames a vector: the levels of two frames in
// each of two vectors of 32-bit lanes, packed (saturating) to 16 bits and
// taken off the input with a saturating subtraction; each channel's sum
// from the input multiplied by 1 on its lanes and 0 on the other's.
void couple_block(int16_t* stereo, Levels& level, Levels step, Levels& sum) {
  const __m128i half = _mm_set1_epi32(level_half);
  const __m128i left_lanes = _mm_set_epi16(0, 1, 0, 1, 0, 1, 0, 1);
  const __m128i right_lanes = _mm_set_epi16(1, 0, 1, 0, 1, 0, 1, 0);
  // (left, right, left, right) of the level and of its step.
  const __m128i levels = _mm_set_epi32(level.right, level.left, level.right, level.left);
  const __m128i steps = _mm_set_epi32(step.right, step.left, step.right, step.left);
  const __m128i two_steps = _mm_add_epi32(steps, steps);
  const __m128i four_steps = _mm_add_epi32(two_steps, two_steps);
  // The levels after one and two steps, then after three and four.
  __m128i first = _mm_add_epi32(_mm_add_epi32(levels, steps), _mm_slli_si128(steps, 8));
  __m128i second = _mm_add_epi32(first, two_steps);
  __m128i left_sum = _mm_setzero_si128();
  __m128i right_sum = _mm_setzero_si128();
  for (int i = 0; i < LineOutput::block_frames; i += 4) {
    auto* at = reinterpret_cast<__m128i*>(stereo + 2 * i);
    const __m128i input = _mm_loadu_si128(at);
    left_sum = _mm_add_epi32(left_sum, _mm_madd_epi16(input, left_lanes));
    right_sum = _mm_add_epi32(right_sum, _mm_madd_epi16(input, right_lanes));
    const __m128i taken = _mm_packs_epi32(
        _mm_srai_epi32(_mm_add_epi32(first, half), LineOutput::level_fraction_bits),
        _mm_srai_epi32(_mm_add_epi32(second, half), LineOutput::level_fraction_bits));
    _mm_storeu_si128(at, _mm_subs_epi16(input, taken));
    first = _mm_add_epi32(first, four_steps);
    second = _mm_add_epi32(second, four_steps);
  }
  // (left, right) sums in the low two lanes.
  const __m128i pairs = _mm_add_epi32(_mm_unpacklo_epi32(left_sum, right_sum),
                                      _mm_unpackhi_epi32(left_sum, right_sum));
  const __m128i sums = _mm_add_epi32(pairs, _mm_srli_si128(pairs, 8));
  sum.left += _mm_cvtsi128_si32(sums);
  sum.right += _mm_cvtsi128_si32(_mm_srli_si128(sums, 4));
  level.left += LineOutput::block_frames * step.left;
  level.right += LineOutput::block_frames * step.right;
}
#else
// A whole block at once: a loop of fixed length, which the compiler may
// make vector code.
void couple_block(int16_t* __restrict stereo, Levels& level, Levels step, Levels& sum) {
  for (int i = 0; i < LineOutput::block_frames; ++i) couple_frame(stereo + 2 * i, level, step, sum);
}
#endif

}  // namespace

LineOutput::LineOutput(int active_voices) {
#if defined(__x86_64__)
  wide_vectors_ = has_avx2();
#endif
  set_active_voices(active_voices);
}

void LineOutput::set_active_voices(int active_voices) {
  // The block's share 1 / (RC x fb + 1) = 16 N x 10^6 / (RC x 617400 + 16 N x 10^6).
  const int64_t held = time_constant_us * voice_service_hz;
  const int64_t passed = microseconds_per_second * block_frames * active_voices;
  coefficient_ = ((passed << coefficient_bits) + (held + passed) / 2) / (held + passed);
}

void LineOutput::end_block(Channel& channel) const {
  const int64_t mean = static_cast<int64_t>(channel.sum) << mean_shift;
  const auto moved = static_cast<int32_t>(
      ((mean - channel.low_passed) * coefficient_ + coefficient_half) >> coefficient_bits);
  channel.low_passed += moved;
  channel.level = channel.low_passed;
  channel.step = moved >> block_shift;
  channel.sum = 0;
}

#if defined(__x86_64__)
namespace {

// Eight frames a vector, the same arithmetic as couple_block: the levels of
// frames 0, 1, 4 and 5 of the eight in one vector of 32-bit lanes and of
// frames 2, 3, 6 and 7 in another, so that the pack (which works within
// each half) puts all eight back in order. `levels` and `steps` hold the
// block's level and step (left, right, left, right, ...); returns the
// block's inputs summed as (left, left, right, right), each channel's sum
// the two together.
[[gnu::target("avx2")]] inline __m128i couple_block_wide(int16_t* stereo, __m256i levels,
                                                         __m256i steps) {
  const __m256i half = _mm256_set1_epi32(level_half);
  const __m256i left_lanes = _mm256_set1_epi32(1);         // 16-bit lanes 1, 0, ...
  const __m256i right_lanes = _mm256_set1_epi32(0x10000);  // 0, 1, ...
  const __m256i first_frames = _mm256_setr_epi32(1, 1, 2, 2, 5, 5, 6, 6);
  const __m256i second_frames = _mm256_setr_epi32(3, 3, 4, 4, 7, 7, 8, 8);
  const __m256i eight_steps = _mm256_slli_epi32(steps, 3);
  __m256i first = _mm256_add_epi32(levels, _mm256_mullo_epi32(steps, first_frames));
  __m256i second = _mm256_add_epi32(levels, _mm256_mullo_epi32(steps, second_frames));
  __m256i left_sum = _mm256_setzero_si256();
  __m256i right_sum = _mm256_setzero_si256();
  for (int i = 0; i < LineOutput::block_frames; i += 8) {
    auto* at = reinterpret_cast<__m256i*>(stereo + 2 * i);
    const __m256i input = _mm256_loadu_si256(at);
    left_sum = _mm256_add_epi32(left_sum, _mm256_madd_epi16(input, left_lanes));
    right_sum = _mm256_add_epi32(right_sum, _mm256_madd_epi16(input, right_lanes));
    const __m256i taken = _mm256_packs_epi32(
        _mm256_srai_epi32(_mm256_add_epi32(first, half), LineOutput::level_fraction_bits),
        _mm256_srai_epi32(_mm256_add_epi32(second, half), LineOutput::level_fraction_bits));
    _mm256_storeu_si256(at, _mm256_subs_epi16(input, taken));
    first = _mm256_add_epi32(first, eight_steps);
    second = _mm256_add_epi32(second, eight_steps);
  }
  const __m256i pairs = _mm256_hadd_epi32(left_sum, right_sum);
  return _mm_add_epi32(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1));
}

// Fewer frames than a block, through the same code: a copy padded with
// silence, which adds nothing to the sums; the level moves on by the
// frames there are.
[[gnu::target("avx2")]] void couple_part_wide(int16_t* stereo, int frames, Levels& level,
                                              Levels step, Levels& sum) {
  int16_t padded[2 * LineOutput::block_frames] = {};
  std::copy(stereo, stereo + 2 * frames, padded);
  __m128i sums =
      couple_block_wide(padded,
                        _mm256_setr_epi32(level.left, level.right, level.left, level.right,
                                          level.left, level.right, level.left, level.right),
                        _mm256_setr_epi32(step.left, step.right, step.left, step.right, step.left,
                                          step.right, step.left, step.right));
  sums = _mm_hadd_epi32(sums, sums);
  sum.left += _mm_cvtsi128_si32(sums);
  sum.right += _mm_extract_epi32(sums, 1);
  level.left += frames * step.left;
  level.right += frames * step.right;
  std::copy(padded, padded + 2 * frames, stereo);
}

}  // namespace

// The channels' state side by side, left in lane 0 and right in lane 2 of
// four 32-bit lanes, where one multiply gives both 64-bit products of the
// block's end. The difference the coefficient multiplies stays within 29
// bits (a block's mean and the level within 16 bits and 12 fraction bits),
// and the low 32 bits of the shifted product are the same whichever way
// the shift fills the top.
void LineOutput::couple_blocks(int16_t* stereo, int blocks, Channel& left, Channel& right) const {
  const __m256i pairs_to_frames = _mm256_setr_epi32(0, 2, 0, 2, 0, 2, 0, 2);
  const __m128i coefficient = _mm_set1_epi64x(coefficient_);
  const __m128i rounding = _mm_set1_epi64x(coefficient_half);
  __m128i low_passed = _mm_setr_epi32(left.low_passed, 0, right.low_passed, 0);
  __m128i level = _mm_setr_epi32(left.level, 0, right.level, 0);
  __m128i step = _mm_setr_epi32(left.step, 0, right.step, 0);
  __m128i sum = _mm_setr_epi32(left.sum, 0, right.sum, 0);
  for (int block = 0; block < blocks; ++block, stereo += 2 * block_frames) {
    const __m128i sums = couple_block_wide(
        stereo, _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(level), pairs_to_frames),
        _mm256_permutevar8x32_epi32(_mm256_castsi128_si256(step), pairs_to_frames));
    // (left, left, right, right) to the left's sum in lane 0, the right's in 2.
    sum = _mm_add_epi32(sum, _mm_add_epi32(sums, _mm_srli_epi64(sums, 32)));
    // end_block for both.
    const __m128i mean = _mm_slli_epi32(sum, mean_shift);
    const __m128i moved = _mm_srli_epi64(
        _mm_add_epi64(_mm_mul_epi32(_mm_sub_epi32(mean, low_passed), coefficient), rounding),
        coefficient_bits);
    low_passed = _mm_add_epi32(low_passed, moved);
    level = low_passed;
    step = _mm_srai_epi32(moved, block_shift);
    sum = _mm_setzero_si128();
  }
  left = {_mm_cvtsi128_si32(low_passed), _mm_cvtsi128_si32(level), _mm_cvtsi128_si32(step), 0};
  right = {_mm_extract_epi32(low_passed, 2), _mm_extract_epi32(level, 2),
           _mm_extract_epi32(step, 2), 0};
}
#endif

void LineOutput::couple(int16_t* stereo, int frames) {
  // Locals, so that the stores cannot alias the state.
  Channel left = left_;
  Channel right = right_;
  int in_block = frame_in_block_;
  int i = 0;
  while (i < frames) {
    Levels level{left.level, right.level};
    Levels sum{left.sum, right.sum};
    const Levels step{left.step, right.step};
    int run = block_frames;
#if defined(__x86_64__)
    if (in_block == 0 && frames - i >= block_frames && wide_vectors_) {
      const int blocks = (frames - i) / block_frames;
      couple_blocks(stereo + 2 * i, blocks, left, right);
      i += blocks * block_frames;
      continue;
    }
#endif
    if (in_block == 0 && frames - i >= block_frames) {
      couple_block(stereo + 2 * i, level, step, sum);
    } else {
      run = std::min(frames - i, block_frames - in_block);
#if defined(__x86_64__)
      if (wide_vectors_) {
        couple_part_wide(stereo + 2 * i, run, level, step, sum);
      } else
#endif
        for (int k = 0; k < run; ++k) couple_frame(stereo + 2 * (i + k), level, step, sum);
    }
    i += run;
    in_block += run;
    left.level = level.left;
    right.level = level.right;
    left.sum = sum.left;
    right.sum = sum.right;
    if (in_block == block_frames) {
      in_block = 0;
      end_block(left);
      end_block(right);
    }
  }
  left_ = left;
  right_ = right;
  frame_in_block_ = in_block;
}

}  // namespace pc::gf1
