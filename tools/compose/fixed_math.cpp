/*
 * Evaluates sine, cosine and powers of two in 64-bit integers by reducing the argument to a small
 * range and summing a series there. The sine also fills a table on first use, which
 * `sine_of_phase` then interpolates.
 */
#include "fixed_math.h"

#include <array>

namespace compose {
namespace {

constexpr int64_t kTwoPiQ30 = 2 * kPiQ30;
constexpr int64_t kHalfPiQ30 = kPiQ30 / 2;
constexpr int64_t kLn2Q30 = 744261118;  // ln 2 in Q30

// Taylor series of sin on [0, pi/2]; x*x stays below 2^62 there.
int64_t sin_first_quadrant(int64_t x) {
  const int64_t x2 = (x * x) >> 30;
  int64_t term = x;
  int64_t sum = x;
  for (int64_t k = 1; k <= 12; ++k) {
    // Each term is the previous one times -x*x / (2k * (2k + 1)), so the divisors run 6, 20, 42
    // and no factorial is needed.
    term = -((term * x2) >> 30) / ((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

int64_t cos_first_quadrant(int64_t x) {
  const int64_t x2 = (x * x) >> 30;
  int64_t term = kQ30;
  int64_t sum = kQ30;
  for (int64_t k = 1; k <= 12; ++k) {
    term = -((term * x2) >> 30) / ((2 * k - 1) * (2 * k));
    sum += term;
  }
  return sum;
}

constexpr int kTableBits = 14;
constexpr int kTableSize = 1 << kTableBits;

// The extra last entry closes the cycle, so interpolation from index 16383 can read its right
// neighbour without wrapping.
const std::array<int32_t, kTableSize + 1>& sine_table() {
  static const std::array<int32_t, kTableSize + 1> table = [] {
    std::array<int32_t, kTableSize + 1> t{};
    for (int i = 0; i <= kTableSize; ++i) {
      const int64_t angle = kTwoPiQ30 * i / kTableSize;
      t[i] = static_cast<int32_t>(shift_round(sin_q30(angle), 15));
    }
    return t;
  }();
  return table;
}

}  // namespace

int64_t sin_q30(int64_t angle) {
  int64_t a = angle % kTwoPiQ30;
  // The remainder takes the sign of the angle, so negative ones are moved up by a turn.
  if (a < 0) a += kTwoPiQ30;
  // Fold into the first quadrant by the symmetries of the sine.
  if (a < kHalfPiQ30) return sin_first_quadrant(a);
  if (a < kPiQ30) return sin_first_quadrant(kPiQ30 - a);
  if (a < kPiQ30 + kHalfPiQ30) return -sin_first_quadrant(a - kPiQ30);
  return -sin_first_quadrant(kTwoPiQ30 - a);
}

int64_t cos_q30(int64_t angle) {
  int64_t a = angle % kTwoPiQ30;
  if (a < 0) a += kTwoPiQ30;
  if (a < kHalfPiQ30) return cos_first_quadrant(a);
  if (a < kPiQ30) return -cos_first_quadrant(kPiQ30 - a);
  if (a < kPiQ30 + kHalfPiQ30) return -cos_first_quadrant(a - kPiQ30);
  return cos_first_quadrant(kTwoPiQ30 - a);
}

int64_t exp2_neg_q30(int64_t x_q16) {
  if (x_q16 <= 0) return kQ30;
  const int64_t whole = x_q16 >> 16;
  // The result would be zero well before this, and the exit keeps the final shift below the width
  // of the type.
  if (whole >= 40) return 0;
  // e^(-u) with u = frac * ln 2 < 0.7: the series converges quickly.
  const int64_t u = ((x_q16 & 0xFFFF) * kLn2Q30) >> 16;
  int64_t term = kQ30;
  int64_t sum = kQ30;
  for (int64_t k = 1; k <= 14; ++k) {
    term = -((term * u) >> 30) / k;
    sum += term;
  }
  return sum >> whole;
}

int32_t sine_of_phase(uint32_t phase) {
  const auto& table = sine_table();
  // The top 14 bits select the entry and the next 16 the position between two entries; the lowest
  // two are dropped. Phase 0x40000000 gives index 4096 and the peak, 32768.
  const uint32_t index = phase >> (32 - kTableBits);
  const int64_t frac = (phase >> (16 - kTableBits)) & 0xFFFF;
  const int64_t a = table[index];
  const int64_t b = table[index + 1];
  return static_cast<int32_t>(a + (((b - a) * frac) >> 16));
}

int64_t div_round(int64_t a, int64_t b) {
  // Division truncates towards zero, so negatives are rounded as positives: -5 / 2 becomes -(6 /
  // 2) = -3.
  if (a >= 0) return (a + b / 2) / b;
  return -((-a + b / 2) / b);
}

}  // namespace compose
