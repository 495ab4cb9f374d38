#include "pc/gf1/byte_run.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "pc/gf1/gf1_registers.h"
#include "pc/gf1/processor.h"
#include "pc/gf1/volume_law.h"

namespace pc::gf1 {

namespace {

// Frame by frame: as sample_at, the difference in 16-bit units times the
// fraction over 512 is the difference in bytes times the fraction over 2.
// Each frame is added to the accumulators, or `writes` them from `base`.
template <bool writes>
uint32_t mix_frame_by_frame(const ByteRun& run, Frame base, int32_t* stereo, int frames) {
  uint32_t position = run.position;
  const uint8_t* const dram = run.dram;
  const uint32_t step = run.step;
  const int32_t left_gain = run.left_gain;
  const int32_t right_gain = run.right_gain;
#pragma GCC unroll 4
  for (int i = 0; i < frames; ++i) {
    const uint32_t address = position >> address_fraction_bits;
    const auto fraction = static_cast<int32_t>(position & address_fraction_mask);
    const int32_t first = static_cast<int8_t>(dram[address]);
    const int32_t second = static_cast<int8_t>(dram[address + 1]);
    const int32_t sample = first * 256 + (((second - first) * fraction) >> 1);
    stereo[2 * i] =
        (writes ? base.left : stereo[2 * i]) + ((sample * left_gain) >> gain_fraction_bits);
    stereo[2 * i + 1] =
        (writes ? base.right : stereo[2 * i + 1]) + ((sample * right_gain) >> gain_fraction_bits);
    position += step;
  }
  return position;
}

#if defined(__x86_64__)
// Steps below this (in 1/512 bytes) keep eight frames' pairs within 16 bytes
// of the first frame's byte: 511 + 7 x 1024 < 15 x 512.
constexpr uint32_t short_step = 1025;

// The frames' lanes: 0, 1, 4, 5 in the lower half of a vector, 2, 3, 6, 7
// in the upper, so that interleaving the left and right lanes within each
// half gives frames 0-3 and 4-7 in order.
[[gnu::target("avx2")]] inline __m256i lane_frames() {
  return _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
}

// Eight frames' samples, the same integers lane by lane as frame by frame:
// with the frame's byte f and the next byte s in the high bytes of a lane's
// two 16-bit halves, one multiply-add by 512 - fraction and fraction gives
// 256 (f (512 - fraction) + s fraction), which is 512 times the sample
// f x 256 + (s - f) fraction / 2, rounded down alike.
[[gnu::target("avx2")]] inline __m256i interpolate(__m256i bytes, __m256i fraction) {
  const __m256i weights =
      _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(fraction, 16), fraction),
                       _mm256_set1_epi32(1 << address_fraction_bits));
  return _mm256_srai_epi32(_mm256_madd_epi16(bytes, weights), address_fraction_bits);
}

// Scales eight samples by the gains and adds them to the first `values` of
// sixteen accumulators (eight frames'), or `writes` them from `base` (left,
// right, ...); only those are read or written.
template <bool writes>
[[gnu::target("avx2")]] inline void add_frames(__m256i sample, __m256i left_gain,
                                               __m256i right_gain, __m256i base, int32_t* stereo,
                                               int values = 16) {
  const __m256i left = _mm256_srai_epi32(_mm256_mullo_epi32(sample, left_gain), gain_fraction_bits);
  const __m256i right =
      _mm256_srai_epi32(_mm256_mullo_epi32(sample, right_gain), gain_fraction_bits);
  const __m256i low = _mm256_unpacklo_epi32(left, right);
  const __m256i high = _mm256_unpackhi_epi32(left, right);
  auto* const out = reinterpret_cast<__m256i*>(stereo);
  if (values == 16) {
    _mm256_storeu_si256(out, _mm256_add_epi32(writes ? base : _mm256_loadu_si256(out), low));
    _mm256_storeu_si256(out + 1,
                        _mm256_add_epi32(writes ? base : _mm256_loadu_si256(out + 1), high));
    return;
  }
  const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i low_wanted = _mm256_cmpgt_epi32(_mm256_set1_epi32(values), index);
  const __m256i high_wanted = _mm256_cmpgt_epi32(_mm256_set1_epi32(values - 8), index);
  auto* const first = reinterpret_cast<int*>(stereo);
  _mm256_maskstore_epi32(
      first, low_wanted,
      _mm256_add_epi32(writes ? base : _mm256_maskload_epi32(first, low_wanted), low));
  _mm256_maskstore_epi32(
      first + 8, high_wanted,
      _mm256_add_epi32(writes ? base : _mm256_maskload_epi32(first + 8, high_wanted), high));
}

// Eight frames' two bytes each when the step is short: each lane's offset
// from the first frame's byte comes from its position relative to that byte,
// and the shuffle's control puts the byte at the offset into bits 15-8, the
// next into bits 31-24 (80h selects a zero). The window's 16 bytes lie
// within card memory and its slack wherever the first frame's pair does.
[[gnu::target("avx2")]] inline __m256i window_bytes(const uint8_t* dram, uint32_t position,
                                                    __m256i lane_steps, __m256i& fraction) {
  const __m256i relative = _mm256_add_epi32(
      _mm256_set1_epi32(static_cast<int32_t>(position & address_fraction_mask)), lane_steps);
  fraction =
      _mm256_and_si256(relative, _mm256_set1_epi32(static_cast<int32_t>(address_fraction_mask)));
  // The offsets are below 16: one shuffle copies each lane's into its bytes
  // 1 and 3 (the others zero), and the add makes them the pair's controls.
  const __m256i offsets = _mm256_srli_epi32(relative, address_fraction_bits);
  const __m256i offset_to_bytes_1_3 =
      _mm256_setr_epi8(-128, 0, -128, 0, -128, 4, -128, 4, -128, 8, -128, 8, -128, 12, -128, 12,  //
                       -128, 0, -128, 0, -128, 4, -128, 4, -128, 8, -128, 8, -128, 12, -128, 12);
  const __m256i control = _mm256_add_epi32(_mm256_shuffle_epi8(offsets, offset_to_bytes_1_3),
                                           _mm256_set1_epi32(0x01800080));
  const __m256i window = _mm256_broadcastsi128_si256(_mm_loadu_si128(
      reinterpret_cast<const __m128i*>(dram + (position >> address_fraction_bits))));
  return _mm256_shuffle_epi8(window, control);
}

// The same for any step: each wanted lane's pair gathered as the low 16
// bits of a word (the others are not read), then put in place by a shuffle.
[[gnu::target("avx2")]] inline __m256i gathered_bytes(const uint8_t* dram, uint32_t position,
                                                      __m256i lane_steps, __m256i wanted,
                                                      __m256i& fraction) {
  const __m256i positions =
      _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(position)), lane_steps);
  fraction =
      _mm256_and_si256(positions, _mm256_set1_epi32(static_cast<int32_t>(address_fraction_mask)));
  const __m256i pairs =
      _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(dram),
                                  _mm256_srli_epi32(positions, address_fraction_bits), wanted, 1);
  const __m256i pair_to_high_bytes =
      _mm256_setr_epi8(-128, 0, -128, 1, -128, 4, -128, 5, -128, 8, -128, 9, -128, 12, -128, 13,  //
                       -128, 0, -128, 1, -128, 4, -128, 5, -128, 8, -128, 9, -128, 12, -128, 13);
  return _mm256_shuffle_epi8(pairs, pair_to_high_bytes);
}

// Eight frames at a time, `groups` of them, then `last` (fewer than eight)
// in one more group whose other lanes are left alone. A step below two
// bytes keeps eight frames' pairs inside 16 bytes from the first frame's:
// one load, and a shuffle puts each frame's two bytes in place. Faster
// steps gather each frame's pair.
template <bool writes>
[[gnu::target("avx2")]] uint32_t mix_eight_at_a_time(const ByteRun& run, Frame base_frame,
                                                     int32_t* stereo, int groups, int last) {
  // Locals, so that the stores cannot alias them.
  const uint8_t* const dram = run.dram;
  const uint32_t step = run.step;
  const __m256i lane_steps =
      _mm256_mullo_epi32(lane_frames(), _mm256_set1_epi32(static_cast<int32_t>(step)));
  const __m256i left_gain = _mm256_set1_epi32(run.left_gain);
  const __m256i right_gain = _mm256_set1_epi32(run.right_gain);
  const __m256i all_lanes = _mm256_set1_epi32(-1);
  const __m256i last_lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(last), lane_frames());
  const __m256i base =
      _mm256_setr_epi32(base_frame.left, base_frame.right, base_frame.left, base_frame.right,
                        base_frame.left, base_frame.right, base_frame.left, base_frame.right);
  uint32_t position = run.position;
  __m256i fraction;
  if (step < short_step) {
#pragma GCC unroll 2
    for (int group = 0; group < groups; ++group, stereo += 16, position += 8 * step) {
      const __m256i bytes = window_bytes(dram, position, lane_steps, fraction);
      add_frames<writes>(interpolate(bytes, fraction), left_gain, right_gain, base, stereo);
    }
    if (last == 0) return position;
    const __m256i bytes = window_bytes(dram, position, lane_steps, fraction);
    add_frames<writes>(interpolate(bytes, fraction), left_gain, right_gain, base, stereo, 2 * last);
    return position + static_cast<uint32_t>(last) * step;
  }
  for (int group = 0; group < groups; ++group, stereo += 16, position += 8 * step) {
    const __m256i bytes = gathered_bytes(dram, position, lane_steps, all_lanes, fraction);
    add_frames<writes>(interpolate(bytes, fraction), left_gain, right_gain, base, stereo);
  }
  if (last == 0) return position;
  const __m256i bytes = gathered_bytes(dram, position, lane_steps, last_lanes, fraction);
  add_frames<writes>(interpolate(bytes, fraction), left_gain, right_gain, base, stereo, 2 * last);
  return position + static_cast<uint32_t>(last) * step;
}
#endif

}  // namespace

namespace {

template <bool writes>
uint32_t byte_run(const ByteRun& run, Frame base, int32_t* stereo, int frames) {
#if defined(__x86_64__)
  // The frames past the last whole eight go as a part of eight too: one
  // masked group costs less than the call of a loop frame by frame.
  if (has_avx2()) return mix_eight_at_a_time<writes>(run, base, stereo, frames / 8, frames % 8);
#endif
  return mix_frame_by_frame<writes>(run, base, stereo, frames);
}

}  // namespace

uint32_t mix_byte_run(const ByteRun& run, int32_t* stereo, int frames) {
  return byte_run<false>(run, {}, stereo, frames);
}

uint32_t write_byte_run(const ByteRun& run, Frame base, int32_t* stereo, int frames) {
  return byte_run<true>(run, base, stereo, frames);
}

}  // namespace pc::gf1
