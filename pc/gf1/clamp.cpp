#include "pc/gf1/clamp.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pc/gf1/processor.h"

namespace pc::gf1 {

namespace {

// Loops over whole groups of this many values become vector code (the
// compiler's cheapest cost model takes no loop that leaves a remainder).
constexpr int vector_group = 16;

#if defined(__x86_64__)
// Sixteen at a time; the pack works within each half, the permutation puts
// the halves' results in order. Returns how many it took.
[[gnu::target("avx2")]] int clamp_sixteen_at_a_time(int16_t* out, const int32_t* mix, int count) {
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix + i));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mix + i + 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8));
  }
  return i;
}
#endif

}  // namespace

void clamp_mix(int16_t* out, const int32_t* mix, int count) {
  int i = 0;
#if defined(__x86_64__)
  if (count >= 16 && has_avx2()) i = clamp_sixteen_at_a_time(out, mix, count);
#endif
#if defined(__SSE2__)
  // Eight at a time, saturated by the pack.
  for (; i + 8 <= count; i += 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + i));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mix + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(low, high));
  }
#endif
  for (; i + vector_group <= count; i += vector_group) {
    for (int k = 0; k < vector_group; ++k) out[i + k] = clamp_sample(mix[i + k]);
  }
  for (; i < count; ++i) out[i] = clamp_sample(mix[i]);
}

}  // namespace pc::gf1
