// Virtual time's arithmetic: the product and quotient that times of periodic
// sources rest on, and those times found one after another.
#include "pc/clock.h"

#include <gtest/gtest.h>

namespace {

// floor(a * b / c) by the 128-bit product where the compiler has one.
uint64_t reference_mul_div(uint64_t a, uint64_t b, uint64_t c) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b / c);
}

TEST(MulDivFloor, AgreesWithTheWideProductOnEitherSideOfSixtyFourBits) {
  struct Case {
    uint64_t a, b, c;
  };
  const Case cases[] = {
      {0, UINT64_MAX, 7},
      {UINT64_MAX, 0, 7},
      {UINT64_MAX, 1, 1},
      {UINT64_MAX / 3, 3, 5},      // the product is just below 2^64
      {UINT64_MAX / 3 + 1, 3, 5},  // and just above
      {uint64_t{1} << 32, uint64_t{1} << 32, 3},
      {8'000'000'000'000, 617'400, 32'000'000'000},
      {123'456'789'012, 987'654'321'098, 1'000'000'007},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::mul_div_floor(c.a, c.b, c.c), reference_mul_div(c.a, c.b, c.c))
        << c.a << " x " << c.b << " / " << c.c;
  }
}

TEST(PeriodicEvents, StepsThroughTheTimesOfPeriodicEventNs) {
  struct Period {
    int64_t numerator, denominator, origin_ns;
  };
  // The card's frame at the fewest and most voices, the timer's slowest and
  // fastest count, a period of whole nanoseconds.
  const Period periods[] = {
      {14, 617'400, 0},  {32, 617'400, 5'000'000'017}, {65'536, 1'193'182, 123},
      {1, 1'193'182, 0}, {3, 1'000'000'000, 42},
  };
  for (const Period& period : periods) {
    pc::PeriodicEvents events(period.origin_ns, period.numerator, period.denominator);
    for (int64_t n = 0; n < 200'000; ++n) {
      const int64_t expected =
          period.origin_ns + pc::periodic_event_ns(n, period.numerator, period.denominator);
      ASSERT_EQ(events.ns(), expected)
          << "event " << n << " of " << period.numerator << "/" << period.denominator;
      events.step();
    }
  }
}

// Skipping to an event lands where stepping would, even where n x period
// passes 64 bits, and the steps after it go on from there.
TEST(PeriodicEvents, GoesToAnyEventAndStepsOnFromIt) {
  struct Case {
    int64_t numerator, denominator, n;
  };
  const Case cases[] = {
      {14, 617'400, 1},
      {20, 617'400, 8'000'000},
      {65'536, 1'193'182, 3'000'000'000},  // the product is past 2^64
      {32, 617'400, 100'000'000'000},
  };
  for (const Case& c : cases) {
    pc::PeriodicEvents events(77, c.numerator, c.denominator);
    events.go_to(c.n);
    for (int64_t n = c.n; n < c.n + 5'000; ++n) {
      ASSERT_EQ(events.ns(), 77 + pc::periodic_event_ns(n, c.numerator, c.denominator))
          << "event " << n << " of " << c.numerator << "/" << c.denominator;
      events.step();
    }
  }
}

}  // namespace
