// The mixer's last step: its 32-bit accumulators saturated to the DAC's
// 16-bit samples.
#pragma once

#include <algorithm>
#include <cstdint>

namespace pc::gf1 {

inline int16_t clamp_sample(int32_t value) {
  return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

// Saturates `count` accumulators into `out`, sixteen at a time where the
// processor has AVX2, else eight; the results are the same integers.
void clamp_mix(int16_t* out, const int32_t* mix, int count);

}  // namespace pc::gf1
