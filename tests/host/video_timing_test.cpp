#include "host/video/video_timing.h"

#include <gtest/gtest.h>

#include "host/video/video_settings.h"
#include "pc/vga/vga.h"

namespace host {
namespace {

constexpr int64_t frames_in_an_hour = 252'311;  // 3600 s at 70.086 Hz
constexpr int64_t P_num = display_frame_period.numerator;
constexpr int64_t P_den = display_frame_period.denominator;

TEST(VideoTiming, TheFramePeriodIsTheVgasOwn) {
  // Retrace n + 1 follows retrace n by exactly one period, to the nanosecond.
  for (const int64_t n : {int64_t{0}, int64_t{1}, int64_t{4205}, frames_in_an_hour}) {
    const int64_t apart = pc::Vga::retrace_start_ns(n + 1) - pc::Vga::retrace_start_ns(n);
    EXPECT_NEAR(static_cast<double>(apart), 1e9 * P_num / P_den, 1.0) << n;
  }
}

TEST(VideoTiming, EveryOutputFrameShowsTheDisplayFrameUnderWayAtItsStart) {
  for (const int fps : video_rates) {
    SCOPED_TRACE(fps);
    int64_t next = 0;
    for (int64_t k = 0; k < frames_in_an_hour; ++k) {
      const int64_t first = first_output_frame(k, fps), end = first_output_frame(k + 1, fps);
      ASSERT_EQ(first, next) << "frame " << k << ": a gap or an overlap";
      // k P <= m / fps < (k + 1) P, compared exactly: m P_den vs k P_num fps.
      for (int64_t m = first; m < end; ++m) {
        ASSERT_LE(k * P_num * fps, m * P_den) << k;
        ASSERT_LT(m * P_den, (k + 1) * P_num * fps) << k;
      }
      next = end;
    }
    // The hour's file holds exactly its share of frames: no drift.
    EXPECT_EQ(next, (frames_in_an_hour * P_num * fps + P_den - 1) / P_den);
  }
}

TEST(VideoTiming, SoundPositionsFollowTheClockWithoutDrift) {
  struct Case {
    int64_t t_ns;
    int64_t frames;
  };
  const Case cases[] = {
      {0, 0},
      {1, 1},       // a sample starts at or after the instant
      {20'833, 1},  // 1/48000 s is 20833.3 ns
      {20'834, 2},
      {1'000'000'000, 48'000},
      {3'600'000'000'000, 172'800'000},  // an hour
  };
  for (const Case& c : cases) EXPECT_EQ(audio_frames_before(c.t_ns), c.frames) << c.t_ns;
  // At every retrace of an hour, sound and picture agree to within a sample.
  for (int64_t n = 0; n <= frames_in_an_hour; n += 997) {
    const int64_t exact_floor = n * P_num * audio_rate_hz / P_den;
    const int64_t at = audio_frames_before(display_frame_start_ns(n));
    EXPECT_GE(at, exact_floor) << n;
    EXPECT_LE(at, exact_floor + 1) << n;
  }
}

}  // namespace
}  // namespace host
