// What the sound card hands up to the host: a stretch of its line output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// Stereo frames, signed 16-bit, left then right, at the card's exact rate of
// `rate_numerator` / `rate_denominator` frames a second. The block ends at
// virtual time `end_ns`; the next block starts there. A machine without a
// card sends blocks of no frames and rate 0, so that hosts still learn how
// time passes.
struct AudioBlock {
  const int16_t* samples = nullptr;
  size_t frames = 0;
  int64_t rate_numerator = 0;
  int64_t rate_denominator = 1;
  int64_t end_ns = 0;
};

}  // namespace pc
