// What the processor running the card's mixing offers beyond its baseline.
#pragma once

namespace pc::gf1 {

#if defined(__x86_64__)
// AVX2, asked once: the mixer, the clamp and the line output take their
// eight- and sixteen-lane paths where it is there.
inline bool has_avx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#endif

}  // namespace pc::gf1
