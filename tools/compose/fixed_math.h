// Integer arithmetic for the sample synthesizer.
//
// Every sample the composer writes must come out byte for byte the same on
// any machine and with any compiler flags, so the synthesis uses no floating
// point at all: angles, gains and filter coefficients are signed 64-bit
// fixed-point numbers with 30 fraction bits (Q30), signals are Q15 (1.0 is
// 32768), and the few transcendental functions are evaluated by series in
// integers.
#pragma once

#include <cstdint>

namespace compose {

constexpr int64_t kQ30 = int64_t{1} << 30;
constexpr int64_t kQ15 = int64_t{1} << 15;
constexpr int64_t kPiQ30 = 3373259426;  // pi in Q30

// Sine and cosine of an angle in radians (Q30, any sign or size), Q30 result.
int64_t sin_q30(int64_t angle);
int64_t cos_q30(int64_t angle);

// 2 to the power of -x for x >= 0 given in Q16; Q30 result (1.0 at x = 0).
int64_t exp2_neg_q30(int64_t x_q16);

// One cycle of a sine from a 32-bit phase (2^32 is a whole turn), Q15 result,
// linearly interpolated between 16384 table points.
int32_t sine_of_phase(uint32_t phase);

// Rounds a / b to the nearest integer, halves away from zero (b > 0).
int64_t div_round(int64_t a, int64_t b);

// Arithmetic shift right by `bits` with rounding to nearest.
inline int64_t shift_round(int64_t value, int bits) {
  return (value + (int64_t{1} << (bits - 1))) >> bits;
}

}  // namespace compose
