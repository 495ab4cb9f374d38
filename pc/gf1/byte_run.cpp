#include "pc/gf1/byte_run.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "pc/gf1/gf1_registers.h"
#include "pc/gf1/volume_law.h"

namespace pc::gf1 {

namespace {

// Frame by frame: as sample_at, the difference in 16-bit units times the
// fraction over 512 is the difference in bytes times the fraction over 2.
uint32_t mix_frame_by_frame(const ByteRun& run, uint32_t position, int32_t* stereo, int frames) {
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
    stereo[2 * i] += (sample * left_gain) >> gain_fraction_bits;
    stereo[2 * i + 1] += (sample * right_gain) >> gain_fraction_bits;
    position += step;
  }
  return position;
}

#if defined(__x86_64__)
// Steps below this (in 1/512 bytes) keep eight frames' pairs within 16 bytes
// of the first frame's byte: 511 + 7 x 1024 < 15 x 512.
constexpr uint32_t short_step = 1025;

// Eight frames' samples from their positions, the same arithmetic lane by
// lane as frame by frame; `words` holds each frame's byte in bits 31-24 and
// the next byte in bits 23-16.
[[gnu::target("avx2")]] inline __m256i interpolate(__m256i words, __m256i position) {
  const __m256i fraction =
      _mm256_and_si256(position, _mm256_set1_epi32(static_cast<int32_t>(address_fraction_mask)));
  const __m256i first = _mm256_srai_epi32(words, 24);
  const __m256i second = _mm256_srai_epi32(_mm256_slli_epi32(words, 8), 24);
  const __m256i slope = _mm256_mullo_epi32(_mm256_sub_epi32(second, first), fraction);
  return _mm256_add_epi32(_mm256_slli_epi32(first, 8), _mm256_srai_epi32(slope, 1));
}

// Scales eight samples by the gains and adds them to eight frames.
[[gnu::target("avx2")]] inline void add_frames(__m256i sample, __m256i left_gain,
                                               __m256i right_gain, int32_t* stereo) {
  const __m256i left = _mm256_srai_epi32(_mm256_mullo_epi32(sample, left_gain), gain_fraction_bits);
  const __m256i right =
      _mm256_srai_epi32(_mm256_mullo_epi32(sample, right_gain), gain_fraction_bits);
  // Frames 0, 1, 4, 5 and 2, 3, 6, 7 as left-right pairs, then in order.
  const __m256i low = _mm256_unpacklo_epi32(left, right);
  const __m256i high = _mm256_unpackhi_epi32(left, right);
  auto* const out = reinterpret_cast<__m256i*>(stereo);
  _mm256_storeu_si256(
      out, _mm256_add_epi32(_mm256_loadu_si256(out), _mm256_permute2x128_si256(low, high, 0x20)));
  _mm256_storeu_si256(out + 1, _mm256_add_epi32(_mm256_loadu_si256(out + 1),
                                                _mm256_permute2x128_si256(low, high, 0x31)));
}

// Eight frames at a time. A step below two bytes keeps eight frames' pairs
// inside 16 bytes from the first frame's: one load, and a shuffle puts each
// frame's two bytes in place. Faster steps gather each frame's pair.
[[gnu::target("avx2")]] uint32_t mix_eight_at_a_time(const ByteRun& run, int32_t* stereo,
                                                     int frames) {
  const __m256i lane_steps = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                _mm256_set1_epi32(static_cast<int32_t>(run.step)));
  const __m256i left_gain = _mm256_set1_epi32(run.left_gain);
  const __m256i right_gain = _mm256_set1_epi32(run.right_gain);
  uint32_t position = run.position;
  if (run.step < short_step) {
    // The shuffle's control: byte i of the window into bits 31-24, byte
    // i + 1 into bits 23-16, zeros below (80h selects a zero).
    const __m256i zeros_below = _mm256_set1_epi32(0x00008080);
    const __m256i next_byte = _mm256_set1_epi32(0x00010000);
    for (int i = 0; i + 8 <= frames; i += 8, position += 8 * run.step) {
      const __m256i positions =
          _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(position)), lane_steps);
      const uint32_t first_address = position >> address_fraction_bits;
      const __m256i offsets =
          _mm256_sub_epi32(_mm256_srli_epi32(positions, address_fraction_bits),
                           _mm256_set1_epi32(static_cast<int32_t>(first_address)));
      const __m256i at = _mm256_slli_epi32(offsets, 24);
      const __m256i control = _mm256_or_si256(
          _mm256_or_si256(at, zeros_below), _mm256_add_epi32(_mm256_srli_epi32(at, 8), next_byte));
      const __m256i window = _mm256_broadcastsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.dram + first_address)));
      const __m256i words = _mm256_shuffle_epi8(window, control);
      add_frames(interpolate(words, positions), left_gain, right_gain, stereo + 2 * i);
    }
    return position;
  }
  const auto* const base = reinterpret_cast<const int*>(run.dram);
  for (int i = 0; i + 8 <= frames; i += 8, position += 8 * run.step) {
    const __m256i positions =
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(position)), lane_steps);
    // The byte at the address in the low byte of each word, the next above it.
    const __m256i pairs =
        _mm256_i32gather_epi32(base, _mm256_srli_epi32(positions, address_fraction_bits), 1);
    const __m256i words =
        _mm256_or_si256(_mm256_slli_epi32(pairs, 24),
                        _mm256_slli_epi32(_mm256_and_si256(pairs, _mm256_set1_epi32(0xFF00)), 8));
    add_frames(interpolate(words, positions), left_gain, right_gain, stereo + 2 * i);
  }
  return position;
}

bool has_avx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#endif

}  // namespace

uint32_t mix_byte_run(const ByteRun& run, int32_t* stereo, int frames) {
  uint32_t position = run.position;
  int done = 0;
#if defined(__x86_64__)
  if (frames >= 8 && has_avx2()) {
    done = frames & ~7;
    position = mix_eight_at_a_time(run, stereo, done);
  }
#endif
  return mix_frame_by_frame(run, position, stereo + 2 * done, frames - done);
}

}  // namespace pc::gf1
