#include "host/web/timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/video_timing.h"

namespace {

constexpr int text = 0x03;
constexpr int planar = 0x0D;
constexpr int linear = 0x13;

struct TimelineCase {
  const char* what;
  std::vector<web::ModeSet> mode_sets;
  int64_t last_frame;
  std::vector<int64_t> scene_frames;  // title, digits, ... as far as reached
  int64_t end_frame;
  bool complete;
};

// Start-up, the title, the six scenes and the second pass's first.
std::vector<web::ModeSet> first_pass() {
  return {{planar, 30},   {linear, 30},   {planar, 2134}, {linear, 2588}, {planar, 3751},
          {linear, 4871}, {planar, 5726}, {linear, 6847}, {planar, 7815}};
}

std::vector<web::ModeSet> then(std::vector<web::ModeSet> sets,
                               const std::vector<web::ModeSet>& more) {
  sets.insert(sets.end(), more.begin(), more.end());
  return sets;
}

TEST(Timeline, NamesTheScenesOfTheFirstPassFromTheModeSets) {
  const std::vector<int64_t> pass_scenes = {30, 2134, 2588, 3751, 4871, 5726, 6847};
  const std::vector<TimelineCase> cases = {
      {"a whole first pass and a little of the second",
       then(first_pass(), {{linear, 8270}, {text, 8761}}), 8762, pass_scenes, 7815, true},
      {"the run stops where the second pass begins", first_pass(), 7816, pass_scenes, 7815, true},
      {"a key ends the show in the moire: the end is the run's",
       {{planar, 0}, {linear, 0}, {planar, 2104}, {linear, 2557}, {planar, 3720}, {text, 4000}},
       4001,
       {0, 2104, 2557, 3720},
       4001,
       false},
      {"text mode sets before start-up count for nothing",
       {{text, 0}, {text, 3}},
       50,
       {},
       50,
       false},
      {"start-up alone, before the title", {{text, 0}, {planar, 30}}, 30, {}, 30, false},
  };
  for (const TimelineCase& c : cases) {
    const web::Timeline timeline = web::timeline_from_mode_sets(c.mode_sets, c.last_frame);
    ASSERT_EQ(timeline.scenes.size(), c.scene_frames.size()) << c.what;
    for (size_t i = 0; i < c.scene_frames.size(); ++i) {
      EXPECT_STREQ(timeline.scenes[i].name, web::scene_names[i]) << c.what;
      EXPECT_EQ(timeline.scenes[i].frame, c.scene_frames[i]) << c.what << ", scene " << i;
    }
    EXPECT_EQ(timeline.end_frame, c.end_frame) << c.what;
    EXPECT_EQ(timeline.complete, c.complete) << c.what;
    EXPECT_EQ(web::first_pass_complete(c.mode_sets), c.complete) << c.what;
  }
}

TEST(Timeline, AMomentGoesToTheFirstDisplayFrameShownAtOrAfterIt) {
  EXPECT_EQ(web::first_frame_at(0), 0);
  EXPECT_EQ(web::first_frame_at(-5), 0);
  EXPECT_EQ(web::first_frame_at(1), 1);
  // Across two minutes of frames, whose starts round down to whole ns.
  for (int64_t n = 1; n < 70 * 120; n += 7) {
    const int64_t at = host::display_frame_start_ns(n);
    ASSERT_EQ(web::first_frame_at(at), n) << n;
    ASSERT_EQ(web::first_frame_at(at + 1), n + 1) << n;
    ASSERT_EQ(web::first_frame_at(at - 1), n) << n;
  }
  // --from 53.5 and ?t=53.5 start at the same frame: 53.5 / (1796 / 125875) = 3749.6
  EXPECT_EQ(web::first_frame_at(53'500'000'000), 3750);
}

TEST(Timeline, GoesToThePageAsJson) {
  web::Timeline timeline;
  timeline.scenes = {{"title", 30}, {"digits", 2134}};
  timeline.end_frame = 2134;
  EXPECT_EQ(web::timeline_json(timeline),
            "{\"scenes\":[{\"name\":\"title\",\"frame\":30,\"seconds\":0.428043694},"
            "{\"name\":\"digits\",\"frame\":2134,\"seconds\":30.448174776}],"
            "\"end_frame\":2134,\"end_seconds\":30.448174776,\"complete\":false}");
}

}  // namespace
