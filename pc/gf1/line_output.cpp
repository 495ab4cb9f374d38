#include "pc/gf1/line_output.h"

#include <algorithm>

#include "pc/gf1/gf1_registers.h"

namespace pc::gf1 {

namespace {

constexpr int64_t microseconds_per_second = 1000000;
constexpr int64_t coefficient_half = int64_t{1} << (LineOutput::coefficient_bits - 1);
constexpr int64_t state_half = int64_t{1} << (LineOutput::state_fraction_bits - 1);

// One frame of one channel: the capacitor passes the change of the input,
// and what it passed leaks away through the load.
inline int16_t step(int64_t coefficient, int32_t input, int32_t& last_input, int64_t& output) {
  const int64_t change = static_cast<int64_t>(input - last_input)
                         << LineOutput::state_fraction_bits;
  last_input = input;
  output = (coefficient * (output + change) + coefficient_half) >> LineOutput::coefficient_bits;
  const int64_t sample = (output + state_half) >> LineOutput::state_fraction_bits;
  return static_cast<int16_t>(std::clamp<int64_t>(sample, INT16_MIN, INT16_MAX));
}

}  // namespace

void LineOutput::set_active_voices(int active_voices) {
  // RC x fs, as a fraction: time constant x 617400 / (10^6 x N).
  const int64_t numerator = time_constant_us * voice_service_hz;
  const int64_t denominator = microseconds_per_second * active_voices;
  coefficient_ =
      ((numerator << coefficient_bits) + (numerator + denominator) / 2) / (numerator + denominator);
}

void LineOutput::couple(int16_t* stereo, int frames) {
  // Locals, so that the stores cannot alias the state.
  const int64_t coefficient = coefficient_;
  Channel left = left_;
  Channel right = right_;
  for (int i = 0; i < frames; ++i) {
    stereo[2 * i] = step(coefficient, stereo[2 * i], left.last_input, left.output);
    stereo[2 * i + 1] = step(coefficient, stereo[2 * i + 1], right.last_input, right.output);
  }
  left_ = left;
  right_ = right;
}

}  // namespace pc::gf1
