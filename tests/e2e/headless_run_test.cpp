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
#include <vector>

#include "tests/e2e/intro_process.h"

namespace {

namespace fs = std::filesystem;

using e2e::Outcome;
using e2e::read_file;
using e2e::run;

class HeadlessRunTest : public e2e::FolderTest {};

// The intro with these arguments, its standard output left out: what it
// says on standard error alone.
Outcome run_for_messages(const std::string& arguments) {
  return e2e::run_shell("(" + std::string(INTRO_EXECUTABLE) + " " + arguments + " >/dev/null)");
}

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
      // A digit the menu ignores would leave the run waiting at it.
      "--headless --seconds 1 --port 9",
      "--list-scenes",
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

// A show that will be silent, though the program says nothing of it, is
// told in one line, and runs on with the program's own status.
TEST_F(HeadlessRunTest, ASilentShowSaysWhyInOneLine) {
  const fs::path text = dir / "notes.txt", bytes = dir / "short.bin";
  std::ofstream(text) << std::string(3000, 'a');
  std::ofstream(bytes, std::ios::binary) << std::string("\x13\x37\x00\xff", 4);
  const std::string shipped = (fs::path(INTRO_EXECUTABLE).parent_path() / "quibbart.mod").string();
  const std::string module_line = ": not a module the intro plays: ";
  const std::string port_line =
      "intro: --port 4 chooses port 240h, but the card sits at 220h (--gus-port): the show runs "
      "without sound\n";
  struct Case {
    std::string arguments;
    std::string says;  // the one line on standard error, or empty for none
  };
  const Case cases[] = {
      {"--port 2 --module " + text.string(),
       "intro: --module " + text.string() + module_line +
           "it has no signature, and as a 15-sample module it names pattern 97; the show runs "
           "silent\n"},
      {"--port 2 --module " + bytes.string(),
       "intro: --module " + bytes.string() + module_line +
           "the file is too short to be a module; the show runs silent\n"},
      {"--port 2 --module " + shipped, ""},
      {"--port 4 --module " + shipped, port_line},
      {"--port 0 --gus-port 200 --module " + shipped, ""},
      {"--port 4 --gus-port 0x240 --module " + shipped, ""},
      {"--port 4 --no-gus --module " + shipped, ""},  // no card, as asked
  };
  for (const Case& c : cases) {
    const Outcome outcome =
        run_for_messages("--headless --seconds 1 --drive " + dir.string() + " " + c.arguments);
    EXPECT_EQ(outcome.status, 0) << c.arguments << ": " << outcome.output;
    EXPECT_EQ(outcome.output, c.says) << c.arguments;
  }
}

// One scene a line: its name, its start as m:ss.s and in seconds, where
// the show's trace has the scene's first frame.
TEST_F(HeadlessRunTest, TheScenesAreListedWhereTheShowHasThem) {
  const fs::path trace = dir / "trace.jsonl";
  const Outcome shown = run("--headless --port 2 --seconds 100 --drive " + dir.string() +
                            " --trace " + trace.string() + " >/dev/null");
  ASSERT_EQ(shown.status, 0) << shown.output;
  const std::string events = read_file(trace);
  // A scene begins with the first picture after the mode set that follows
  // its announcement.
  auto first_frame = [&](const std::string& name) -> double {
    const size_t announced = events.find("\"event\": \"scene\", \"name\": \"" + name + "\"");
    if (announced == std::string::npos) return -1;
    const size_t line = events.find("\"event\": \"mode_set\"", announced);
    const size_t frame = events.rfind("\"frame\": ", line);
    return std::stod(events.substr(frame + 9));
  };

  const Outcome listed = run("--list-scenes --port 2 --drive " + dir.string());
  ASSERT_EQ(listed.status, 0) << listed.output;
  std::istringstream lines(listed.output);
  std::string line;
  std::vector<std::string> names;
  double before = -1;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name, minutes, seconds, unit;
    words >> name >> minutes >> seconds >> unit;
    names.push_back(name);
    ASSERT_EQ(unit, "s") << line;
    const double at = std::stod(seconds);
    EXPECT_GT(at, before) << line;
    before = at;
    // m:ss.s is the same moment, in tenths rounded down.
    const int tenths = static_cast<int>(at * 10);
    char clock[32];
    std::snprintf(clock, sizeof clock, "%d:%02d.%d", tenths / 600, tenths % 600 / 10, tenths % 10);
    EXPECT_EQ(minutes, clock) << line;
    EXPECT_NEAR(at, first_frame(name) / 70.086, 0.002) << line;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"title", "digits", "page1", "moire", "page2", "gears",
                                             "page3"}));
  // A key that ends the show early ends the list there, and says so.
  const Outcome cut =
      e2e::run_shell("(" + std::string(INTRO_EXECUTABLE) + " --list-scenes --port 2 --key-at 30" +
                     " --drive " + dir.string() + " 2>" + (dir / "note.txt").string() + ")");
  EXPECT_EQ(cut.status, 0);
  EXPECT_EQ(cut.output.rfind("title ", 0), 0u) << cut.output;
  EXPECT_EQ(std::count(cut.output.begin(), cut.output.end(), '\n'), 1) << cut.output;
  EXPECT_EQ(read_file(dir / "note.txt"),
            "intro: a key ends the show before the first pass ends: these are the scenes up to "
            "it\n");
}

// On a terminal the run ends with a line for each file it wrote, as ffmpeg
// does; where standard error is a file or a pipe (a script's), it says
// nothing of them.
TEST_F(HeadlessRunTest, ATerminalIsToldWhatTheRunWrote) {
  const Outcome has_script = e2e::run_shell("command -v script");
  if (has_script.status != 0) GTEST_SKIP() << "no script(1) to give the run a terminal";
  const fs::path wav = dir / "a.wav", report = dir / "r.json", frames = dir / "frames";
  const std::string arguments = "--headless --port 2 --seconds 2 --drive " + dir.string() +
                                " --wav " + wav.string() + " --report " + report.string() +
                                " --frames " + frames.string();
  const Outcome piped = run_for_messages(arguments);
  ASSERT_EQ(piped.status, 0) << piped.output;
  EXPECT_EQ(piped.output, "");

  const Outcome shown = e2e::run_shell("script -qec '" + std::string(INTRO_EXECUTABLE) + " " +
                                       arguments + " >/dev/null' /dev/null");
  ASSERT_EQ(shown.status, 0) << shown.output;
  auto size_of = [](const fs::path& path) {
    return " (" + std::to_string(fs::file_size(path)) + " bytes";
  };
  const int64_t frame_count =
      std::distance(fs::directory_iterator(frames), fs::directory_iterator());
  EXPECT_EQ(frame_count, 141);  // frames 0 to 140 start in the first two seconds
  const std::string expected = "intro: wrote " + report.string() + size_of(report) +
                               ")\r\n"
                               "intro: wrote 141 frames into " +
                               frames.string() + "/ (";
  EXPECT_EQ(shown.output.substr(0, expected.size()), expected) << shown.output;
  // The sound lasts to the show's shut-down, a little after the key.
  const std::string sound = "intro: wrote " + wav.string() + " (";
  const size_t at = shown.output.find(")\r\n" + sound);
  ASSERT_NE(at, std::string::npos) << shown.output;
  EXPECT_EQ(shown.output.substr(at + 3 + sound.size()), "386 kB, 2.0 s)\r\n") << shown.output;
  EXPECT_EQ(fs::file_size(wav) / 1000, 386u);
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
