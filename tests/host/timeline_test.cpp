#include "host/timeline/timeline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/install/drive_folder.h"
#include "pc/machine.h"
#include "pc/vga/vga.h"

namespace host {
namespace {

TEST(Timeline, TheFirstFrameAtATimeStartsThereOrJustAfter) {
  EXPECT_EQ(first_frame_at(0), 0);
  EXPECT_EQ(first_frame_at(-5), 0);
  EXPECT_EQ(first_frame_at(1), 1);
  // Across two minutes of frames, whose starts round down to whole ns.
  for (int64_t n = 1; n < 70 * 120; n += 7) {
    const int64_t start = frame_start_ns(n);
    EXPECT_EQ(first_frame_at(start), n);
    EXPECT_EQ(first_frame_at(start - 1), n) << n;
    EXPECT_EQ(first_frame_at(start + 1), n + 1) << n;
  }
  // --from 53.5 and the page's t=53.5 start at the same frame:
  // 53.5 / (1796 / 125875) = 3749.6
  EXPECT_EQ(first_frame_at(53'500'000'000), 3750);
}

// The program's announcements with the numbers it gives them, each before
// its mode set; a mode set has no name.
SceneEvent scene(const char* name, int64_t number, int64_t frame) {
  return {name, number, frame};
}
SceneEvent mode_set(int64_t frame) {
  return {"", 0, frame};
}

TEST(Timeline, TheScenesOfTheFirstPassAreTheAnnouncedOnesFromTheirModeSets) {
  // Start-up's mode set, then the title and the six scenes, each announced
  // a retrace or none before its mode set, and the second pass's first.
  const std::vector<SceneEvent> first_pass = {
      mode_set(29),   scene("title", 0, 30),   mode_set(30),   scene("digits", 1, 2133),
      mode_set(2134), scene("page1", 2, 2588), mode_set(2588), scene("moire", 3, 3750),
      mode_set(3751), scene("page2", 4, 4871), mode_set(4871), scene("gears", 5, 5726),
      mode_set(5726), scene("page3", 6, 6847), mode_set(6847), scene("digits", 1, 7815),
      mode_set(7815)};
  std::vector<SceneEvent> and_more = first_pass;
  and_more.insert(and_more.end(), {scene("page1", 2, 8270), mode_set(8270), mode_set(8761)});
  const std::vector<std::string> pass_names = {"title", "digits", "page1", "moire",
                                               "page2", "gears",  "page3"};
  const std::vector<int64_t> pass_frames = {30, 2134, 2588, 3751, 4871, 5726, 6847};
  struct Case {
    const char* what;
    std::vector<SceneEvent> events;
    int64_t last_frame;
    std::vector<std::string> names;  // as far as reached
    std::vector<int64_t> frames;
    int64_t end_frame;
    bool complete;
  };
  const Case cases[] = {
      {"a whole first pass and a little of the second", and_more, 8762, pass_names, pass_frames,
       7815, true},
      {"the run stops where the second pass begins", first_pass, 7816, pass_names, pass_frames,
       7815, true},
      {"a key ends the show in the moire: the end is the run's",
       {mode_set(0), scene("title", 0, 0), mode_set(0), scene("digits", 1, 2104), mode_set(2104),
        scene("page1", 2, 2557), mode_set(2557), scene("moire", 3, 3720), mode_set(3720),
        mode_set(4000)},
       4001,
       {"title", "digits", "page1", "moire"},
       {0, 2104, 2557, 3720},
       4001,
       false},
      {"mode sets that no announcement comes before begin nothing",
       {mode_set(0), mode_set(3), mode_set(30)},
       50,
       {},
       {},
       50,
       false},
      {"a scene announced whose mode is not yet set has not begun",
       {mode_set(30), scene("title", 0, 31)},
       31,
       {},
       {},
       31,
       false},
      {"a scene that sets no mode begins where it was announced",
       {scene("title", 0, 30), mode_set(30), scene("quiet", 1, 500), scene("loud", 2, 900),
        mode_set(901)},
       1000,
       {"title", "quiet", "loud"},
       {30, 500, 901},
       1000,
       false},
      {"a number not above the one before begins the next pass, whatever its name",
       {scene("one", 3, 10), mode_set(11), scene("two", 5, 20), mode_set(20), scene("three", 5, 40),
        mode_set(41)},
       60,
       {"one", "two"},
       {11, 20},
       41,
       true},
  };
  for (const Case& c : cases) {
    const Timeline timeline = timeline_from_events(c.events, c.last_frame);
    std::vector<std::string> names;
    std::vector<int64_t> frames;
    for (const Scene& found : timeline.scenes()) {
      names.push_back(found.name);
      frames.push_back(found.first_frame);
    }
    EXPECT_EQ(names, c.names) << c.what;
    EXPECT_EQ(frames, c.frames) << c.what;
    EXPECT_EQ(timeline.end_frame(), c.end_frame) << c.what;
    EXPECT_EQ(timeline.complete(), c.complete) << c.what;
    EXPECT_EQ(first_pass_complete(c.events), c.complete) << c.what;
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
  const Timeline partial({{"title", 30}, {"digits", 2134}});
  const Timeline whole({{"title", 30}, {"digits", 2134}, {"page1", 2588}}, 2700, true);
  struct Case {
    const Timeline& timeline;
    const char* text;
    std::optional<int64_t> frame;
    const char* error;  // a part of it
  };
  const Case cases[] = {
      {partial, "0", 0, ""},
      {partial, "10", first_frame_at(10'000'000'000), ""},
      {partial, "0.5", first_frame_at(500'000'000), ""},
      {partial, "digits", 2134, ""},
      {whole, "page1", 2588, ""},
      {partial, "gears", std::nullopt, "the show ends before that scene"},
      // A name the scan did not find is answered with the names it did.
      {partial, "nowhere", std::nullopt, "(scenes found: title, digits)"},
      {whole, "nowhere", std::nullopt,
       "--from nowhere: not a time or a scene (title, digits, page1)"},
      {whole, "Digits", std::nullopt, "not a time or a scene (title, digits, page1)"},
      {partial, "-1", std::nullopt, "not a time"},
      {partial, "1e300", std::nullopt, "not a time"},
      {partial, "inf", std::nullopt, "not a time"},
      {partial, "", std::nullopt, "not a time"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(parse_start(c.text, c.timeline, error), c.frame) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
  }
}

TEST(Timeline, WhatIsLookedUpAsASceneIsWhatDoesNotReadAsANumber) {
  for (const char* name : {"title", "page1", "10s", "x1", " "})
    EXPECT_TRUE(names_scene(name)) << name;
  for (const char* time : {"0", "12.5", "-1", "1e300", "inf", ""}) {
    EXPECT_FALSE(names_scene(time)) << time;
  }
}

TEST(Timeline, AScanThatDidNotFindTheSceneSaysWhy) {
  struct Case {
    ScanEnd end;
    const char* error;
  };
  const Case cases[] = {
      {ScanEnd::finished,
       "--from gears: the show ends before that scene (scenes found: title, digits)"},
      {ScanEnd::deadline,
       "--from gears: the show does not reach that scene within 15 s (scenes found: title, "
       "digits)"},
      {ScanEnd::quiet,
       "--from gears: the show does not reach that scene (no video mode was set for 15 s) "
       "(scenes found: title, digits)"},
      {ScanEnd::stopped,
       "--from gears: stopped before that scene was found (scenes found: title, digits)"},
  };
  for (const Case& c : cases) {
    const Timeline timeline({{"title", 30}, {"digits", 2134}}, 2200, false, c.end, 15'000'000'000);
    std::string error;
    EXPECT_EQ(parse_start("digits", timeline, error), 2134);
    EXPECT_EQ(parse_start("gears", timeline, error), std::nullopt);
    EXPECT_EQ(error, c.error);
  }
  const Timeline nothing({}, 40, false, ScanEnd::quiet, 15'000'000'000);
  std::string error;
  EXPECT_EQ(parse_start("title", nothing, error), std::nullopt);
  EXPECT_EQ(error,
            "--from title: the show does not reach that scene (no video mode was set for 15 s) "
            "(no scene found)");
}

// The shipped module, in the source tree, on the folder DOS sees.
TEST(Timeline, TheFirstPassScenesAreTheOnesTheProgramAnnounces) {
  DriveFolder drive(std::filesystem::path(SHIPPED_MODULE).parent_path());
  pc::MachineConfig config;
  config.menu_digit = 2;
  const Timeline timeline = scan_timeline(config, drive);
  // The scenes the program announces, in order.
  const std::vector<std::string> names = {"title", "digits", "page1", "moire",
                                          "page2", "gears",  "page3"};
  ASSERT_EQ(timeline.scenes().size(), names.size());
  // It runs on to the second pass, for where the first one ends.
  EXPECT_TRUE(timeline.complete());
  EXPECT_GT(timeline.end_frame(), timeline.find("page3")->first_frame);
  int64_t before = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(timeline.scenes()[i].name, names[i]);
    EXPECT_GT(timeline.scenes()[i].first_frame, before) << names[i];
    before = timeline.scenes()[i].first_frame;
  }
  // The title's hold and the 560-frame wait after it, at least, before the
  // digits; a text page is 420 frames and more.
  EXPECT_GT(timeline.find("digits")->first_frame - timeline.find("title")->first_frame, 560);
  EXPECT_GT(timeline.find("moire")->first_frame - timeline.find("page1")->first_frame, 420);
  EXPECT_EQ(timeline.scan_end(), ScanEnd::finished);
}

// A scan ends where it is told to, a while after the program's last mode
// set, or when asked to stop. At the slowest speed the music's timer
// interrupt takes longer than its period once it starts (about 444 s in), and
// the program sets no mode at all: the scan still ends. At the default speed
// a scene is under 30 s, so a minute's quiet does not cut the pass short.
TEST(Timeline, AScanEndsAtItsBoundsOrWhenStoppedThoughNoSceneComes) {
  DriveFolder drive(std::filesystem::path(SHIPPED_MODULE).parent_path());
  constexpr int64_t second = 1'000'000'000;
  struct Case {
    const char* what;
    double cpu_speed;
    int64_t deadline_ns;
    int64_t quiet_ns;
    int stop_at_retrace;  // -1: never asked
    ScanEnd end;
    int64_t end_frame_at_most;
  };
  const Case cases[] = {
      {"deadline", pc::CostModel::slowest_cpu_speed, 500 * second, scan_quiet_ns, -1,
       ScanEnd::deadline, first_frame_at(500 * second) + 1},
      {"quiet", pc::CostModel::slowest_cpu_speed, -1, 600 * second, -1, ScanEnd::quiet,
       first_frame_at(600 * second) + 1},
      {"stopped", pc::CostModel::slowest_cpu_speed, -1, scan_quiet_ns, 70 * 500, ScanEnd::stopped,
       70 * 500 + 1},
      {"a minute's quiet at the default speed", 1.0, -1, 60 * second, -1, ScanEnd::finished,
       first_frame_at(120 * second)},
  };
  for (const Case& c : cases) {
    pc::MachineConfig config;
    config.costs = pc::CostModel::for_cpu_speed(c.cpu_speed);
    config.menu_digit = 2;
    ScanLimits limits;
    limits.deadline_ns = c.deadline_ns;
    limits.quiet_ns = c.quiet_ns;
    int retraces = 0;
    if (c.stop_at_retrace >= 0) limits.stop = [&] { return ++retraces > c.stop_at_retrace; };
    const Timeline timeline = scan_timeline(config, drive, {}, limits);
    EXPECT_EQ(timeline.scan_end(), c.end) << c.what;
    EXPECT_LE(timeline.end_frame(), c.end_frame_at_most) << c.what;
    if (c.end == ScanEnd::finished) {
      EXPECT_TRUE(timeline.complete()) << c.what;
      continue;
    }
    EXPECT_FALSE(timeline.complete()) << c.what;
    EXPECT_TRUE(timeline.scenes().empty()) << c.what;
    EXPECT_GT(timeline.end_frame(), 444 * 70) << c.what << ": past the music's start";
  }
}

}  // namespace
}  // namespace host
