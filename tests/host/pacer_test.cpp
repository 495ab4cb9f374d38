#include "host/pipeline/pacer.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t ms_ns = 1'000'000;
// One retrace of the VGA's 70.086 Hz, as the machine's clock counts them.
constexpr int64_t retrace_ns = 14'268'184;

TEST(Pacer, WaitsUntilTheClockReachesVirtualTime) {
  host::Pacer pacer;
  EXPECT_DOUBLE_EQ(pacer.wait_ms(5 * ms_ns, 1000.0, 0), 0.0);  // the first call anchors
  EXPECT_DOUBLE_EQ(pacer.wait_ms(25 * ms_ns, 1004.0, 0), 16.0);
  // Behind, but by less than the limit: the machine catches up.
  EXPECT_DOUBLE_EQ(pacer.wait_ms(30 * ms_ns, 1120.0, 0), -95.0);
  EXPECT_EQ(pacer.stalls(), 0);
}

TEST(Pacer, AnHourOfRetracesDoesNotDrift) {
  host::Pacer pacer;
  const double start_ms = 123456.5;
  pacer.wait_ms(0, start_ms, 0);
  const int64_t retraces = 70 * 3600;
  for (int64_t n = 1; n <= retraces; ++n) {
    // The clock reads each retrace's exact time, a little late each time.
    const double clock = start_ms + static_cast<double>(n * retrace_ns) / 1e6 + 2.0;
    ASSERT_NEAR(pacer.wait_ms(n * retrace_ns, clock, 0), -2.0, 1e-6) << n;
  }
  EXPECT_EQ(pacer.stalls(), 0);
}

TEST(Pacer, ANewClockIsFollowedFromWhereItStands) {
  host::Pacer pacer;
  pacer.wait_ms(0, 50000.0, 0);
  pacer.wait_ms(100 * ms_ns, 50100.0, 0);
  // The audio clock takes over, reading near zero.
  EXPECT_DOUBLE_EQ(pacer.wait_ms(100 * ms_ns, 12.0, 1), 0.0);
  EXPECT_DOUBLE_EQ(pacer.wait_ms(110 * ms_ns, 15.0, 1), 7.0);
  EXPECT_EQ(pacer.stalls(), 0);
}

TEST(Pacer, FarBehindItCountsAStallAndStartsAfresh) {
  host::Pacer pacer;
  pacer.wait_ms(0, 0.0, 0);
  // A tab in the background for a second: no burst of catching up.
  EXPECT_DOUBLE_EQ(pacer.wait_ms(20 * ms_ns, 1000.0, 0), 0.0);
  EXPECT_EQ(pacer.stalls(), 1);
  EXPECT_DOUBLE_EQ(pacer.wait_ms(30 * ms_ns, 1001.0, 0), 9.0);
}

TEST(Pacer, SaysHowLateWithoutMovingItsAnchor) {
  host::Pacer pacer;
  EXPECT_DOUBLE_EQ(pacer.late_ms(0, 500.0, 0), 0.0);  // not anchored yet
  pacer.wait_ms(0, 1000.0, 0);
  EXPECT_DOUBLE_EQ(pacer.late_ms(10 * ms_ns, 1004.0, 0), 0.0);    // early
  EXPECT_DOUBLE_EQ(pacer.late_ms(10 * ms_ns, 1250.0, 0), 240.0);  // far behind, still anchored
  EXPECT_DOUBLE_EQ(pacer.wait_ms(20 * ms_ns, 1010.0, 0), 10.0);
  EXPECT_DOUBLE_EQ(pacer.late_ms(20 * ms_ns, 1030.0, 1), 0.0);  // another clock
}

}  // namespace
