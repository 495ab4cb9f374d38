/*
 * Checks how the outputs of one run are opened, committed and reported. A RunPlan names the files,
 * open() takes it with the run's start, and commit() gets the view of an ended machine and returns
 * 0, or 1 when an output failed. After that written() lists what reached the disk, and standard
 * error holds the complaints. Two further tests are tables over free functions, one wording the
 * line for a written file, the other choosing the WAV layout.
 */
#include "host/run/run_outputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/pipeline/machine_start.h"
#include "host/pipeline/presenter.h"
#include "scratch_folder.h"

namespace host {
namespace {

// Every open gives null, so a machine can be built on this drive without a program file at hand.
class NoFiles : public pc::Drive {
 public:
  std::unique_ptr<pc::DriveFile> open(std::string_view) override { return nullptr; }
};

// Fills the callback that open() asks for. It does nothing, so a test would not notice it being
// called.
void no_failure() {}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string.
std::string contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A machine as a run ends it, for the report.
struct EndedMachine {
  // The order of the members matters: the pipeline is built on the presenter, and the machine on
  // the pipeline and the drive. They are destroyed in reverse, so the machine goes first.
  Presenter nobody;
  Pipeline pipeline{nobody};
  NoFiles drive;
  std::unique_ptr<pc::Machine> machine = make_machine({}, pipeline, drive, {});
};

TEST(RunOutputs, EveryFileIsCommittedAndTheTraceStartsWithTheRun) {
  testing_support::ScratchFolder folder;
  RunPlan plan;
  plan.headless = true;
  plan.outputs.wav_path = folder.file("a.wav");
  plan.outputs.trace_path = folder.file("t.jsonl");
  plan.outputs.report_path = folder.file("r.json");
  plan.outputs.frames_dir = folder.file("frames");
  RunOutputs outputs;
  std::string error;
  ASSERT_TRUE(outputs.open(plan, RunStart(3), no_failure, error)) << error;
  EXPECT_FALSE(std::filesystem::exists(plan.outputs.frames_dir)) << "made last";
  ASSERT_TRUE(outputs.make_frames_folder(error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(plan.outputs.frames_dir));
  ASSERT_NE(outputs.trace(), nullptr);
  // The run starts at frame 3, so the record of frame 2 lies before it and must be missing from
  // the committed file, while the one of frame 3 is the first kept.
  outputs.trace()->record(10, 2, "before", {});
  outputs.trace()->record(20, 3, "first", {});
  EXPECT_TRUE(outputs.writes_sound());
  EXPECT_FALSE(outputs.has_video());

  EndedMachine ended;
  testing::internal::CaptureStderr();
  EXPECT_EQ(outputs.commit(ended.machine->view(), 0, nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  const std::string trace = contents(plan.outputs.trace_path);
  EXPECT_EQ(trace.find("before"), std::string::npos) << trace;
  EXPECT_NE(trace.find("first"), std::string::npos) << trace;
  // No sound was written, so only headers are left: 12 bytes of RIFF, 24 of the format chunk and 8
  // that open the data chunk make 44.
  EXPECT_EQ(std::filesystem::file_size(plan.outputs.wav_path), 44u) << "a plain, empty WAV";
  EXPECT_EQ(contents(plan.outputs.report_path).front(), '{');

  // Every file, in the order --help lists them, with its size; the sound
  // with the stretch it covers.
  std::vector<std::string> names;
  for (const WrittenFile& file : outputs.written()) names.push_back(file.name);
  // The folder is listed with a slash at its end, and the WAV comes last though the plan was given
  // it first.
  EXPECT_EQ(names,
            (std::vector<std::string>{plan.outputs.trace_path, plan.outputs.report_path,
                                      plan.outputs.frames_dir + "/", plan.outputs.wav_path}));
  ASSERT_EQ(outputs.written().size(), 4u);
  EXPECT_EQ(outputs.written()[1].bytes, std::filesystem::file_size(plan.outputs.report_path));
  // No length at all differs from a length of 0.0: the report has none, the empty WAV has one of
  // zero.
  EXPECT_FALSE(outputs.written()[1].seconds);
  EXPECT_EQ(outputs.written()[3].bytes, 44u);
  EXPECT_EQ(outputs.written()[3].seconds, 0.0);
}

TEST(RunOutputs, AnOutputThatFailedIsNamedAndTheRestStillCommitted) {
  testing_support::ScratchFolder folder;
  RunPlan plan;
  plan.headless = true;
  plan.outputs.wav_path = folder.file("a.wav");
  // No picture is handed to the outputs, so frame 5 never comes and commit() has to name this
  // screenshot as missing.
  plan.outputs.screenshots = {{5, folder.file("five.png")}};
  RunOutputs outputs;
  std::string error;
  ASSERT_TRUE(outputs.open(plan, RunStart(), no_failure, error)) << error;
  // Without a trace path there is no trace, so a caller must test the pointer before it records.
  EXPECT_EQ(outputs.trace(), nullptr);

  EndedMachine ended;
  testing::internal::CaptureStderr();
  EXPECT_EQ(outputs.commit(ended.machine->view(), 0, nullptr), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "intro: the run ended before these frames, so no screenshot of them: 5:" +
                folder.file("five.png") + "\n");
  EXPECT_TRUE(std::filesystem::exists(plan.outputs.wav_path));
  EXPECT_FALSE(std::filesystem::exists(folder.file("five.png")));
  // Only what was written is said to be.
  ASSERT_EQ(outputs.written().size(), 1u);
  EXPECT_EQ(outputs.written()[0].name, plan.outputs.wav_path);
}

TEST(RunOutputs, AWrittenFileIsNamedWithItsSizeAndLength) {
  struct Case {
    WrittenFile file;
    const char* line;
  };
  // Units step by 1000, and the step is taken after rounding: 999'499 bytes stay 999 kB, but
  // 999'500 would round to 1000 kB and so become 1.0 MB. Below ten units one decimal is kept. TB
  // is the largest unit, hence 4200 TB.
  const Case cases[] = {
      {{"r.json", 1}, "wrote r.json (1 byte)"},
      {{"r.json", 999}, "wrote r.json (999 bytes)"},
      {{"t.jsonl", 1000}, "wrote t.jsonl (1.0 kB)"},
      {{"t.jsonl", 15'400}, "wrote t.jsonl (15 kB)"},
      {{"t.jsonl", 999'499}, "wrote t.jsonl (999 kB)"},
      {{"t.jsonl", 999'500}, "wrote t.jsonl (1.0 MB)"},
      {{"show.mp4", 78'300'000, 0, 112.53}, "wrote show.mp4 (78 MB, 112.5 s)"},
      {{"a.wav", 44, 0, 0.0}, "wrote a.wav (44 bytes, 0.0 s)"},
      {{"frames/", 5'300'000, 210}, "wrote 210 frames into frames/ (5.3 MB)"},
      {{"frames/", 1'600, 1}, "wrote 1 frame into frames/ (1.6 kB)"},
      {{"frames/", 0, 0}, "wrote 0 frames into frames/ (0 bytes)"},
      {{"big.mkv", 4'200'000'000'000'000, 0, 7.0}, "wrote big.mkv (4200 TB, 7.0 s)"},
  };
  for (const Case& c : cases) EXPECT_EQ(written_line(c.file), c.line);
}

// Standard output, a device or a pipe is no file the disk keeps: nothing
// is said of it.
TEST(RunOutputs, NoFileOfTheDisksOwnIsNamed) {
  RunPlan plan;
  plan.headless = true;
  plan.outputs.wav_path = "-";
  plan.outputs.trace_path = "/dev/null";
  RunOutputs outputs;
  std::string error;
  EndedMachine ended;
  // The capture starts before open(), so it holds what either call sends to standard output,
  // whichever writes the header.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(outputs.open(plan, RunStart(), no_failure, error)) << error;
  EXPECT_EQ(outputs.commit(ended.machine->view(), 0, nullptr), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 4), "RIFF");
  EXPECT_TRUE(outputs.written().empty());
}

TEST(RunOutputs, AFileThatCannotBeOpenedRefusesTheRun) {
  testing_support::ScratchFolder folder;
  RunPlan plan;
  plan.outputs.trace_path = folder.file("t.jsonl");
  // The folders in this path do not exist and open() is not to make them. The trace before it
  // could be opened, yet one bad path refuses the whole run.
  plan.outputs.wav_path = folder.file("no/such/folder/a.wav");
  RunOutputs outputs;
  std::string error;
  EXPECT_FALSE(outputs.open(plan, RunStart(), no_failure, error));
  EXPECT_NE(error.find("a.wav"), std::string::npos) << error;
}

TEST(RunOutputs, OnlyARunThatMayPassTheRiffLimitLeavesRoomForRf64) {
  struct Case {
    const char* name;
    bool headless;
    double last_key_seconds;
    WavLayout layout;
  };
  // A plain WAV holds its sizes in 32 bits, so it ends at 4 GiB. Seven hours are 25,200 s, which
  // passes that at about 170 kB of sound a second. A window has no known end, so it gets the room
  // even with its last key at 0.
  const Case cases[] = {
      {"a window runs as long as it is open", false, 0, WavLayout::rf64_ready},
      {"a short headless run", true, 60, WavLayout::plain},
      {"a headless run of seven hours", true, 7 * 3600, WavLayout::rf64_ready},
  };
  for (const Case& c : cases) {
    RunPlan plan;
    plan.headless = c.headless;
    plan.last_key_seconds = c.last_key_seconds;
    EXPECT_EQ(wav_layout_for(plan), c.layout) << c.name;
  }
}

}  // namespace
}  // namespace host
