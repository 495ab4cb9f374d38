#include "host/timeline.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/drive_folder.h"
#include "pc/machine.h"

namespace host {
namespace {

TEST(Timeline, TheFirstFrameAtATimeStartsThereOrJustAfter) {
  EXPECT_EQ(first_frame_at(0), 0);
  for (int64_t n = 1; n < 3000; n += 7) {
    const int64_t start = frame_start_ns(n);
    EXPECT_EQ(first_frame_at(start), n);
    EXPECT_EQ(first_frame_at(start - 1), n) << n;
    EXPECT_EQ(first_frame_at(start + 1), n + 1) << n;
  }
}

TEST(Timeline, ScenesUnderWayAndTheJumpsBetweenThem) {
  const Timeline timeline({{"title", 30}, {"digits", 2134}, {"page1", 2588}});
  struct Case {
    int64_t frame;
    const char* under_way;  // or null
    int64_t previous;       // with a grace of 70 frames
    std::optional<int64_t> next;
  };
  const Case cases[] = {
      {0, nullptr, 0, 30},          {29, nullptr, 0, 30},
      {30, "title", 0, 2134},       {200, "title", 30, 2134},
      {2134, "digits", 30, 2588},   {2203, "digits", 30, 2588},
      {2204, "digits", 2134, 2588}, {9000, "page1", 2588, std::nullopt},
  };
  for (const Case& c : cases) {
    const Scene* scene = timeline.scene_at(c.frame);
    EXPECT_EQ(scene ? std::string(scene->name) : "", c.under_way ? c.under_way : "") << c.frame;
    EXPECT_EQ(timeline.previous_start(c.frame, 70), c.previous) << c.frame;
    EXPECT_EQ(timeline.next_start(c.frame), c.next) << c.frame;
  }
}

TEST(Timeline, AFromValueIsSecondsOrAScene) {
  const Timeline timeline({{"title", 30}, {"digits", 2134}});
  struct Case {
    const char* text;
    std::optional<int64_t> frame;
    const char* error;  // a part of it
  };
  const Case cases[] = {
      {"0", 0, ""},
      {"10", first_frame_at(10'000'000'000), ""},
      {"0.5", first_frame_at(500'000'000), ""},
      {"digits", 2134, ""},
      {"gears", std::nullopt, "the show ends before that scene"},
      {"nowhere", std::nullopt, "title, digits, page1, moire, page2, gears, page3"},
      {"-1", std::nullopt, "not a time"},
      {"1e300", std::nullopt, "not a time"},
      {"", std::nullopt, "not a time"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(parse_start(c.text, timeline, error), c.frame) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
  }
}

// The shipped module, in the source tree, on the folder DOS sees.
TEST(Timeline, TheFirstPassScenesComeFromTheirModeSets) {
  DriveFolder drive(std::filesystem::path(SHIPPED_MODULE).parent_path());
  pc::MachineConfig config;
  config.menu_digit = 2;
  const Timeline timeline = scan_timeline(config, drive);
  ASSERT_EQ(timeline.scenes().size(), scene_names.size());
  int64_t before = 0;
  for (size_t i = 0; i < scene_names.size(); ++i) {
    EXPECT_EQ(timeline.scenes()[i].name, scene_names[i]);
    EXPECT_GT(timeline.scenes()[i].first_frame, before) << scene_names[i];
    before = timeline.scenes()[i].first_frame;
  }
  // The title's hold and the 560-frame wait after it, at least, before the
  // digits; a text page is 420 frames and more.
  EXPECT_GT(timeline.find("digits")->first_frame - timeline.find("title")->first_frame, 560);
  EXPECT_GT(timeline.find("moire")->first_frame - timeline.find("page1")->first_frame, 420);
}

}  // namespace
}  // namespace host
