/*
 * Checks how the options become a RunPlan and how a RunStart turns a first frame into the offsets
 * of the outputs. plan_run() is called on options filled in by hand, and the keys, the deadline
 * and the paths in its result are compared. The RunStart test then holds time, sound position and
 * seconds to the one start_ns() they must agree with.
 */
#include "host/run/run_plan.h"

#include <gtest/gtest.h>

#include "host/run/run_start.h"
#include "host/video/video_timing.h"
#include "pc/vga/vga.h"

namespace host {
namespace {

TEST(RunPlan, TheOptionsKeysAndSecondsAreTheMachinesKeysAndTheHeadlessDeadline) {
  Options options;
  options.headless = true;
  options.port_digit = 3;
  options.gus = false;
  options.gus_port = 0x240;
  // The later key is given first: the plan keeps the keys in the order given, so the last key's
  // time has to be found as the largest.
  options.keys = {{2.5, 'a'}, {1.000000001, 'b'}};
  options.seconds = 2.0;
  options.from = "moire";
  const RunPlan plan = plan_run(options);

  EXPECT_EQ(plan.config.menu_digit, 3);
  EXPECT_FALSE(plan.config.gus);
  EXPECT_EQ(plan.config.gus_port, 0x240);
  ASSERT_EQ(plan.keys.size(), 3u);
  EXPECT_EQ(plan.keys[0].time_ns, 2'500'000'000);
  // In floating point the product with 1e9 may fall just short of the whole number, and cutting it
  // off would then lose the last nanosecond.
  EXPECT_EQ(plan.keys[1].time_ns, 1'000'000'001) << "to the nearest nanosecond";
  EXPECT_EQ(plan.keys[2].time_ns, 2'000'000'000) << "--seconds ends the show as a space";
  EXPECT_EQ(plan.keys[2].ascii, ' ');
  EXPECT_EQ(plan.last_key_seconds, 2.5) << "the latest key, not the last given";
  // The latest key at 2.5 s and the 10 s of grace make 12.5 s.
  EXPECT_EQ(plan.deadline_ns, 12'500'000'000);
  EXPECT_EQ(plan.deadline_message, "the program did not end within 10 s of the last key");
  EXPECT_EQ(plan.from, "moire");
  // The plan only carries the name on in `from`, since the frame where a scene starts is not known
  // until a scan.
  EXPECT_EQ(plan.first_frame, 0) << "found by a scan, not by the plan";
}

TEST(RunPlan, AWindowIsNeverGivenUpAndTheFilesAreTheOptions) {
  Options options;
  options.wav_path = "a.wav";
  options.trace_path = "t.jsonl";
  options.report_path = "r.json";
  options.video_path = "v.mkv";
  options.frames_dir = "frames";
  options.screenshots = {{7, "seven.png"}};
  const RunPlan plan = plan_run(options);
  // -1 stands for no deadline, as a run is given one only when headless.
  EXPECT_EQ(plan.deadline_ns, -1);
  EXPECT_TRUE(plan.keys.empty());
  EXPECT_EQ(plan.outputs.wav_path, "a.wav");
  EXPECT_EQ(plan.outputs.trace_path, "t.jsonl");
  EXPECT_EQ(plan.outputs.report_path, "r.json");
  EXPECT_EQ(plan.outputs.video_path, "v.mkv");
  EXPECT_EQ(plan.outputs.frames_dir, "frames");
  ASSERT_EQ(plan.outputs.screenshots.size(), 1u);
  EXPECT_EQ(plan.outputs.screenshots[0].frame, 7);
  EXPECT_EQ(plan.outputs.screenshots[0].path, "seven.png");
}

TEST(RunPlan, OnlyAReportLeavesTheRunOneThatMaySeek) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, because none of the lambdas captures anything. Each row
    // changes fresh options, so no row sees another's files.
    void (*ask)(Options&);
    bool stretch;
  };
  const Case cases[] = {
      {"nothing", [](Options&) {}, false},
      {"a report", [](Options& o) { o.report_path = "r.json"; }, false},
      {"a WAV", [](Options& o) { o.wav_path = "a.wav"; }, true},
      {"a trace", [](Options& o) { o.trace_path = "t"; }, true},
      {"a video", [](Options& o) { o.video_path = "v.mkv"; }, true},
      {"frames", [](Options& o) { o.frames_dir = "f"; }, true},
      {"a screenshot",
       [](Options& o) {
         o.screenshots = {{1, "s.png"}};
       },
       true},
  };
  for (const Case& c : cases) {
    Options options;
    c.ask(options);
    // A report alone does not cover a stretch of the show, so it leaves seeking open; each of the
    // other outputs does.
    EXPECT_EQ(plan_run(options).outputs.writes_stretch(), c.stretch) << c.name;
  }
}

TEST(RunStart, EachOutputsOffsetIsThatOfTheFirstFrame) {
  // Frame 70 starts just under a second in, and at 12345 an error in the length of a frame would
  // have added up enough to show.
  for (const int64_t frame : {int64_t{0}, int64_t{1}, int64_t{70}, int64_t{12345}}) {
    const RunStart start(frame);
    EXPECT_EQ(start.first_frame(), frame);
    EXPECT_EQ(start.start_ns(), frame_start_ns(frame)) << frame;
    EXPECT_EQ(start.first_audio_frame(), audio_frames_before(start.start_ns())) << frame;
    EXPECT_DOUBLE_EQ(start.start_seconds(), static_cast<double>(start.start_ns()) / 1e9);
    // The page starts at the retrace that makes the frame's picture, and a
    // seek keeps the kind of start it came from.
    const RunStart page = RunStart::at_retrace(frame);
    EXPECT_EQ(page.start_ns(), pc::Vga::retrace_start_ns(frame)) << frame;
    EXPECT_EQ(page.at(frame + 1).start_ns(), pc::Vga::retrace_start_ns(frame + 1)) << frame;
    EXPECT_EQ(start.at(frame + 1).start_ns(), frame_start_ns(frame + 1)) << frame;
  }
  EXPECT_EQ(RunStart().first_audio_frame(), 0) << "power-on";
}

}  // namespace
}  // namespace host
