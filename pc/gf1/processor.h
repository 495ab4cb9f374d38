// What the processor running the card's mixing offers beyond its baseline.
#pragma once

namespace pc::gf1 {

#if defined(__x86_64__)
// AVX2: the mixer, the clamp and the line output take their eight- and
// sixteen-lane paths where it is there. The answer is a test of the
// processor's features as read once at startup, cheaper than a guarded
// static of our own in the mixer's calls.
inline bool has_avx2() {
  return __builtin_cpu_supports("avx2");
}
#endif

}  // namespace pc::gf1
