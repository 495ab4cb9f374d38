// The executable, run headless as a user would run it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/intro_process.h"

namespace {

namespace fs = std::filesystem;

using e2e::Outcome;
using e2e::read_file;
using e2e::run;

class HeadlessRunTest : public e2e::FolderTest {};

TEST_F(HeadlessRunTest, RunsTheShowAndReportsHowItEnded) {
  const fs::path report = dir / "report.json";
  const fs::path trace = dir / "trace.jsonl";
  const fs::path shot = dir / "menu.png";
  const Outcome outcome =
      run("--headless --port 2 --seconds 3 --drive " + dir.string() + " --report " +
          report.string() + " --trace " + trace.string() + " --screenshot 0:" + shot.string());
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_EQ(outcome.output.rfind("Select GUS-port\r\n---------------\r\n1...210h\r\n", 0), 0u)
      << outcome.output;

  const std::string summary = read_file(report);
  for (const char* field : {"\"exit_status\": 0", "\"video_mode\": 3", "\"timer_divisor\": 65536",
                            "\"timer_vector\": \"bios\"", "\"keys_left\": 0",
                            "\"virtual_seconds\": 3.0", "\"window\": null"}) {
    EXPECT_NE(summary.find(field), std::string::npos) << field << " in " << summary;
  }
  const std::string events = read_file(trace);
  EXPECT_NE(events.find("\"event\": \"mode_set\", \"mode\": 13}"), std::string::npos);
  EXPECT_NE(events.find("\"event\": \"mode_set\", \"mode\": 19}"), std::string::npos);
  EXPECT_NE(events.find("\"event\": \"dos\", \"service\": 74}"), std::string::npos);
  EXPECT_NE(events.find("\"event\": \"program_end\", \"status\": 0}"), std::string::npos);
  std::istringstream lines(events);
  std::string line;
  while (std::getline(lines, line)) {
    EXPECT_EQ(line.rfind("{\"t\": ", 0), 0u) << line;
    EXPECT_NE(line.find("\"frame\": "), std::string::npos) << line;
  }
  EXPECT_TRUE(fs::exists(shot));
}

TEST_F(HeadlessRunTest, RefusesFaultsWithOneLineAndStatus2LeavingNoFiles) {
  const fs::path report = dir / "report.json";
  const std::string cases[] = {
      "--headless",
      "--bogus",
      "--headless --seconds 1 --drive " + (dir / "missing").string(),
      "--headless --seconds 1 --module " + (dir / "missing.mod").string(),
      "--headless --seconds 1 --report " + (dir / "no" / "such" / "report.json").string(),
      "--headless --seconds 1 --screenshot 5:" + (dir / "no" / "x.png").string(),
      "--headless --seconds 1 --wav " + (dir / "no" / "sound.wav").string(),
      "--headless --seconds 1 --video " + (dir / "no" / "show.mp4").string(),
      "--headless --seconds 1 --video " + (dir / "show.avi").string(),
      "--headless --seconds 1 --video " + (dir / "show.mp4").string() + " --fps 25",
      "--headless --seconds 1 --video " + (dir / "show.mkv").string() + " --video-size 1601x1200",
      "--headless --seconds 1 --video " + (dir / "show.mkv").string() + " --video-size big",
      "--headless --seconds 1 --fps 60",  // a video's shape without a video
      // Times and speeds past their ranges, and names left empty.
      "--headless --seconds 1e300",
      "--headless --seconds 1 --key-at 1e300:2",
      "--headless --seconds 1 --cpu-speed 1e-12",
      "--headless --seconds 1 --wav ''",
      "--headless --seconds 1 --frames ''",
      "--headless --seconds 1 --module ''",
  };
  for (const std::string& arguments : cases) {
    const Outcome outcome = run(arguments + " --trace " + (dir / "trace.jsonl").string());
    EXPECT_EQ(outcome.status, 2) << arguments << ": " << outcome.output;
    EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1) << outcome.output;
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

// Whatever keeps a module from being read, it is named in one line, with
// status 2, before anything runs.
TEST_F(HeadlessRunTest, AModuleThatCannotBeReadIsNamedForWhatItIs) {
  const fs::path fifo = dir / "fifo.mod";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directory(dir / "folder.mod");
  // Root reads any file whatever its mode, but not a write-only kernel setting.
  fs::path unreadable = "/proc/sys/vm/drop_caches";
  if (geteuid() != 0) {
    unreadable = dir / "locked.mod";
    std::ofstream(unreadable) << "M.K.";
    fs::permissions(unreadable, fs::perms::none);
  }
  struct Case {
    fs::path module;
    const char* says;
  };
  const Case cases[] = {
      {dir / "missing.mod", "no such file"},
      {dir / "folder.mod", "a folder, not a file"},
      {fifo, "a FIFO, not a file"},
      {"/dev/zero", "a device, not a file"},
      {unreadable, "cannot be read: Permission denied"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run("--headless --port 2 --seconds 1 --module " + c.module.string());
    EXPECT_EQ(outcome.status, 2) << c.module << ": " << outcome.output;
    EXPECT_EQ(outcome.output, "intro: --module " + c.module.string() + ": " + c.says + "\n");
  }
}

// The installed program (PREFIX/bin, its plugins in PREFIX/lib/birthday-intro,
// its module in PREFIX/share/birthday-intro): where its module cannot be had
// the show runs without music, and one line says why; a folder that cannot
// be looked into is the one named. Run as a user without rights to what is
// locked (root may read anything).
TEST_F(HeadlessRunTest, TheInstalledProgramSaysWhyItsModuleOrPluginCannotBeHad) {
  const fs::path built = fs::path(INTRO_EXECUTABLE).parent_path();
  const fs::path data = dir / "share/birthday-intro", plugins = dir / "lib/birthday-intro";
  struct Case {
    const char* name;
    fs::path gone;    // removed
    fs::path locked;  // made unreadable
    std::string options;
    int status;
    std::string says;  // the one line, or empty for none
  };
  const Case cases[] = {
      {"whole", {}, {}, "", 0, ""},
      {"no module",
       data / "quibbart.mod",
       {},
       "",
       0,
       "intro: no quibbart.mod in " + data.string() + ": the show runs without music"},
      {"a module that cannot be read",
       {},
       data / "quibbart.mod",
       "",
       0,
       "intro: " + (data / "quibbart.mod").string() + ": cannot be read: Permission denied"},
      {"a data folder that cannot be read",
       {},
       data,
       "",
       0,
       "intro: cannot read " + data.string() + ": Permission denied"},
      {"a plugin folder that cannot be read",
       {},
       plugins,
       " --video " + (dir / "out/v.mkv").string(),
       2,
       "intro: video needs libintro_video.so next to the program: " +
           (plugins / "libintro_video.so").string() +
           ": cannot open shared object file: Permission denied"},
  };
  // Where that user may write.
  fs::create_directory(dir / "out");
  fs::permissions(dir / "out", fs::perms::all);
  const std::string as_user =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "bin");
    fs::remove_all(dir / "lib");
    fs::remove_all(dir / "share");
    fs::create_directories(dir / "bin");
    fs::create_directories(data);
    fs::create_directories(plugins);
    fs::copy_file(built / "intro", dir / "bin/intro");
    fs::copy_file(built / "libintro_video.so", plugins / "libintro_video.so");
    fs::copy_file(built / "quibbart.mod", data / "quibbart.mod");
    if (!c.gone.empty()) fs::remove(c.gone);
    if (!c.locked.empty()) fs::permissions(c.locked, fs::perms::none);
    // Standard error alone: the DOS console goes to standard output.
    const Outcome outcome =
        e2e::run_shell("{ " + as_user + (dir / "bin/intro").string() +
                       " --headless --port 2 --seconds 1" + c.options + " 2>&1 >/dev/null; }");
    if (!c.locked.empty()) fs::permissions(c.locked, fs::perms::owner_all);
    EXPECT_EQ(outcome.status, c.status) << outcome.output;
    if (c.says.empty()) {
      EXPECT_EQ(outcome.output, "");
    } else {
      EXPECT_EQ(outcome.output.rfind(c.says, 0), 0u) << outcome.output;
      EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1)
          << outcome.output;
    }
  }
}

TEST_F(HeadlessRunTest, AScreenshotOfAFrameTheRunNeverReachesFailsTheRun) {
  const fs::path shot = dir / "late.png";
  const Outcome outcome = run("--headless --port 2 --seconds 3 --screenshot 5000:" + shot.string());
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("5000:" + shot.string()), std::string::npos) << outcome.output;
  EXPECT_FALSE(fs::exists(shot));
}

// A screenshot that cannot be written is the one fault named: the frames
// after it, which the run then ends before, are not named as missed.
TEST_F(HeadlessRunTest, AScreenshotThatCannotBeWrittenIsTheOneFaultNamed) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string cases[] = {
      "--screenshot 10:/dev/full",
      "--screenshot 10:/dev/full --screenshot 60:" + (dir / "later.png").string(),
  };
  for (const std::string& shots : cases) {
    // Standard error alone: the DOS console goes to standard output.
    const Outcome outcome =
        e2e::run_shell(std::string("{ ") + INTRO_EXECUTABLE + " --headless --port 2 --seconds 3 " +
                       shots + " 2>&1 >/dev/null; }");
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    EXPECT_EQ(outcome.output, "intro: cannot write /dev/full: No space left on device\n");
  }
}

// A start the show never reaches, because a key ends it first, is refused
// before the run, whether it is a scene's or a time; a start before the key
// runs.
TEST_F(HeadlessRunTest, AStartAfterAKeyEndsTheShowIsRefusedUpFront) {
  struct Case {
    const char* options;
    bool refused;
  };
  const Case cases[] = {
      {"--from 50 --key-at 10", true},
      {"--from moire --key-at 10", true},
      {"--from 10.5 --key-at 10", true},
      {"--from 5 --key-at 10", false},
  };
  const fs::path wav = dir / "a.wav";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const Outcome outcome = e2e::run_shell(std::string("{ ") + INTRO_EXECUTABLE +
                                           " --headless --port 2 --seconds 100 " + c.options +
                                           " --wav " + wav.string() + " 2>&1 >/dev/null; }");
    if (c.refused) {
      EXPECT_EQ(outcome.status, 2) << outcome.output;
      EXPECT_EQ(outcome.output.rfind(std::string("intro: --from "), 0), 0u) << outcome.output;
      EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1)
          << outcome.output;
      EXPECT_FALSE(fs::exists(wav));
    } else {
      EXPECT_EQ(outcome.status, 0) << outcome.output;
      EXPECT_GT(fs::file_size(wav), 48000u * 4) << "a second of sound at least";
    }
    fs::remove(wav);
  }
}

TEST_F(HeadlessRunTest, AWaitForAKeyNoOptionGivesEndsWithAMessage) {
  const Outcome outcome = run("--headless --seconds 2 --drive " + dir.string());
  EXPECT_NE(outcome.status, 0);
  EXPECT_NE(outcome.output.find("--port"), std::string::npos) << outcome.output;
}

// The data size a WAV file's header gives, checked against the file.
uint32_t wav_data_bytes(const fs::path& path) {
  const std::string bytes = read_file(path);
  EXPECT_GE(bytes.size(), 44u);
  if (bytes.size() < 44) return 0;
  auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8 |
                                 static_cast<uint8_t>(bytes[at + 2]) << 16 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
  };
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(4), bytes.size() - 8);
  // A run with no near end keeps a JUNK chunk before "fmt " (room for RF64).
  size_t data = 36;
  if (bytes.substr(12, 4) == "JUNK") data += 8 + le32(16);
  EXPECT_EQ(bytes.substr(data, 4), "data");
  EXPECT_EQ(le32(data + 4), bytes.size() - data - 8);
  return le32(data + 4);
}

TEST_F(HeadlessRunTest, TheWavLastsExactlyAsLongAsTheRun) {
  const fs::path wav = dir / "sound.wav";
  const fs::path report = dir / "report.json";
  const Outcome outcome = run("--headless --port 2 --seconds 3 --drive " + dir.string() +
                              " --wav " + wav.string() + " --report " + report.string());
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const std::string summary = read_file(report);
  const size_t at = summary.find("\"virtual_seconds\": ");
  ASSERT_NE(at, std::string::npos) << summary;
  const std::string seconds = summary.substr(at + 19, summary.find(',', at) - at - 19);
  // Whole nanoseconds, so the frame count is exact: floor(t x 48000).
  const auto nanoseconds = static_cast<uint64_t>(std::stod(seconds) * 1e9 + 0.5);
  EXPECT_EQ(wav_data_bytes(wav), nanoseconds * 48000 / 1'000'000'000 * 4) << seconds;
  EXPECT_NE(summary.find("\"card\": {\"port\": \"220\""), std::string::npos) << summary;
}

// The card's line output is AC-coupled: the voices that stand still at
// their volume (stopped, or frozen by a note cut) add DC at the DAC, and none
// of it reaches the WAV. 30 s take in the passage of note cuts (14.5 to
// 20.5 s into the music).
TEST_F(HeadlessRunTest, TheShowsSoundHasNoDcOffset) {
  const fs::path wav = dir / "sound.wav";
  const Outcome outcome = run("--headless --port 2 --seconds 30 --wav " + wav.string());
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const uint32_t bytes = wav_data_bytes(wav);
  const std::string data = read_file(wav).substr(44, bytes);
  double sum[2] = {0, 0};
  double square[2] = {0, 0};
  const size_t frames = data.size() / 4;
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < 2; ++c) {
      const auto sample = static_cast<int16_t>(static_cast<uint8_t>(data[4 * i + 2 * c]) |
                                               static_cast<uint8_t>(data[4 * i + 2 * c + 1]) << 8);
      sum[c] += sample;
      square[c] += static_cast<double>(sample) * sample;
    }
  }
  for (int c = 0; c < 2; ++c) {
    EXPECT_NEAR(sum[c] / static_cast<double>(frames), 0, 2) << "channel " << c;
    EXPECT_GT(std::sqrt(square[c] / static_cast<double>(frames)), 1000) << "the music plays";
  }
}

TEST_F(HeadlessRunTest, SigtermAndCtrlCEndTheRunWithACompleteWav) {
  for (const char* signal : {"TERM", "INT"}) {
    const fs::path wav = dir / (std::string(signal) + ".wav");
    const std::string command =
        std::string(INTRO_EXECUTABLE) + " --headless --port 2 --seconds 100000 --drive " +
        dir.string() + " --wav " + wav.string() + " >/dev/null & pid=$!; sleep 0.5; kill -" +
        signal + " $pid; wait $pid";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status)) << signal << ": " << status;
    EXPECT_GT(wav_data_bytes(wav), 0u) << signal;
    EXPECT_FALSE(fs::exists(wav.string() + ".partial")) << signal;
  }
}

TEST_F(HeadlessRunTest, NoCardMeansNoCardInTheReport) {
  const fs::path report = dir / "report.json";
  const Outcome outcome = run("--headless --port 2 --seconds 1 --no-gus --drive " + dir.string() +
                              " --report " + report.string());
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(read_file(report).find("\"card\": null"), std::string::npos);
}

}  // namespace
