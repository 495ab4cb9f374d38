// Every way out of the show, run headless as a user would: a key at many
// moments, the stop signals, and outputs that fail while they are written.
// However the run ends, the machine is left as the program found it (text
// mode, the BIOS's timer at its own rate, the card silent) and every output
// file is either complete or not there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/e2e/intro_process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using e2e::read_file;

class ExitTest : public e2e::FolderTest {
 protected:
  // Starts the executable with `arguments`; output goes to dir/output.txt.
  pid_t start(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{INTRO_EXECUTABLE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = (dir / "output.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The signals as a terminal's foreground job has them, whatever this
    // test inherited.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
      sigaddset(&signals, signal);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
  }
  // As wait_for, or -1 (and the process killed) when it has not ended in time.
  static int wait_at_most(pid_t pid, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The program's own lines among the output (the DOS console's are not).
  static std::vector<std::string> own_lines(const std::string& output) {
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = output.find("intro: ", at)) != std::string::npos) {
      const size_t end = output.find('\n', at);
      lines.push_back(output.substr(at, end - at));
      at = end == std::string::npos ? output.size() : end;
    }
    return lines;
  }
  // `text` with every "{d}" replaced by the test's folder.
  std::string in_dir(std::string text) const {
    for (size_t at; (at = text.find("{d}")) != std::string::npos;) {
      text.replace(at, 3, dir.string());
    }
    return text;
  }
  static int wait_for(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string output() const { return read_file(dir / "output.txt"); }

  // What every end leaves behind, as the report tells it.
  void expect_machine_restored(const fs::path& report) const {
    const std::string summary = read_file(report);
    for (const char* field :
         {"\"video_mode\": 3", "\"timer_divisor\": 65536", "\"timer_vector\": \"bios\"",
          "\"line_output\": false", "\"voices_running\": 0"}) {
      EXPECT_NE(summary.find(field), std::string::npos) << field << " in " << summary;
    }
  }
  // No temporary or partial file is left in the folder.
  void expect_no_leftovers() const {
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
      EXPECT_EQ(name.find("partial"), std::string::npos) << name;
    }
  }
};

// A key at moments spread over start-up, the title, every scene and every
// text page of the first pass, and into the second.
class KeyExitTest : public ExitTest, public ::testing::WithParamInterface<double> {};

TEST_P(KeyExitTest, AKeyEndsTheShowAndRestoresTheMachine) {
  const double key_seconds = GetParam();
  const fs::path report = dir / "report.json";
  const pid_t pid = start({"--headless", "--port", "2", "--seconds", std::to_string(key_seconds),
                           "--report", report.string()});
  ASSERT_EQ(wait_for(pid), 0) << output();
  expect_machine_restored(report);
  EXPECT_NE(read_file(report).find("\"keys_left\": 0"), std::string::npos) << read_file(report);
}

INSTANTIATE_TEST_SUITE_P(ThroughTheFirstPass, KeyExitTest,
                         ::testing::Values(0.02, 0.3, 1.0, 2.5, 5.0, 8.0, 11.0, 15.0, 20.0, 28.0,
                                           31.0, 33.0, 36.0, 45.0, 55.0, 65.0, 75.0, 90.0, 105.0,
                                           120.0, 140.0));

// The stop signals end the run as a key does, and the trace, the report and
// every frame asked for are complete.
class SignalExitTest : public ExitTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalExitTest, AStopSignalEndsTheRunCleanly) {
  const fs::path report = dir / "report.json";
  const fs::path trace = dir / "trace.jsonl";
  // Long enough that only the signal can end it.
  const pid_t pid = start({"--headless", "--port", "2", "--seconds", "100000", "--report",
                           report.string(), "--trace", trace.string()});
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  kill(pid, GetParam());
  EXPECT_EQ(wait_for(pid), 0) << output();
  expect_machine_restored(report);
  const std::string events = read_file(trace);
  EXPECT_NE(events.find("\"event\": \"program_end\""), std::string::npos);
  EXPECT_EQ(events.back(), '\n');
  expect_no_leftovers();
}

std::string signal_name(int signal) {
  return std::string("SIG") + sigabbrev_np(signal);
}

// Ctrl-C, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT.
INSTANTIATE_TEST_SUITE_P(StopSignals, SignalExitTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) { return signal_name(info.param); });

// Whether the file a live run is writing in `folder` (staged under no name
// until its commit) holds `text` yet.
bool staged_file_holds(pid_t pid, const fs::path& folder, const std::string& text) {
  std::error_code fault;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", fault)) {
    const fs::path target = fs::read_symlink(fd.path(), fault);
    if (!fault && target.parent_path() == folder &&
        read_file(fd.path()).find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// At the slowest speed the music's timer interrupt takes longer than its
// period (from about 444 s in, a fraction of a second of the host's): the
// program never runs again to take the stop's key, and the run is given up a
// second after the signal, its outputs complete. A signal while --from's
// scan looks for a scene ends the scan, and the run then ends at once.
TEST_F(ExitTest, AStopSignalEndsARunThatItsTimerInterruptStarves) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    // The signal comes once the staged trace holds this (the music has
    // started: a busy machine may take seconds to get there), or after
    // `signal_after_ms`.
    const char* signal_once_traced;
    int signal_after_ms;
    int status;
    const char* says;  // "" for nothing
  };
  // The show's WAV would be a gigabyte by then: its trace stands in.
  const fs::path wav = dir / "sound.wav";
  const fs::path trace = dir / "trace.jsonl";
  const Case cases[] = {
      {"the show",
       {"--trace", trace.string()},
       "\"event\": \"replay_start\"",
       0,
       3,
       "intro: the timer interrupt left the program no time to end"},
      {"the scan for --from", {"--from", "moire", "--wav", wav.string()}, "", 100, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path report = dir / "report.json";
    for (const fs::path& output : {report, trace, wav}) fs::remove(output);
    std::vector<std::string> arguments = {"--headless",    "--port",      "2",
                                          "--seconds",     "100000",      "--report",
                                          report.string(), "--cpu-speed", "0.001"};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const pid_t pid = start(arguments);
    std::this_thread::sleep_for(std::chrono::milliseconds(c.signal_after_ms));
    bool traced = !*c.signal_once_traced;
    for (int i = 0; !traced && i < 600; ++i) {
      traced = staged_file_holds(pid, dir, c.signal_once_traced);
      if (!traced) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGTERM);
    // Said apart: a run that never got there would fail on its status below.
    EXPECT_TRUE(traced) << "no " << c.signal_once_traced << " in the trace within 60 s";
    ASSERT_EQ(wait_at_most(pid, std::chrono::seconds(20)), c.status) << output();
    const std::vector<std::string> lines = own_lines(output());
    if (*c.says) {
      ASSERT_EQ(lines.size(), 1u) << output();
      EXPECT_TRUE(lines[0].starts_with(c.says)) << lines[0];
    } else {
      EXPECT_TRUE(lines.empty()) << output();
    }
    const std::string summary = read_file(report);
    EXPECT_NE(summary.find("\"exit_status\": " + std::to_string(c.status)), std::string::npos)
        << summary;
    EXPECT_TRUE(summary.ends_with("}\n")) << summary;
    if (fs::exists(trace)) {
      const std::string events = read_file(trace);
      EXPECT_NE(events.find("\"event\": \"replay_start\""), std::string::npos);
      EXPECT_TRUE(events.ends_with("}\n"));
    }
    if (fs::exists(wav)) {
      // Exactly the run's sound: it stopped at its first retrace.
      const size_t at = summary.find("\"virtual_seconds\": ");
      ASSERT_NE(at, std::string::npos) << summary;
      const auto nanoseconds =
          static_cast<uint64_t>(std::stod(summary.substr(at + 19)) * 1e9 + 0.5);
      EXPECT_LT(nanoseconds, 20'000'000u) << summary;
      const std::string bytes = read_file(wav);
      ASSERT_GE(bytes.size(), 44u);
      EXPECT_EQ(bytes.substr(0, 4), "RIFF");
      const size_t data = bytes.rfind("data");
      ASSERT_NE(data, std::string::npos);
      EXPECT_EQ(bytes.size() - data - 8, nanoseconds * 48000 / 1'000'000'000 * 4) << summary;
    }
    expect_no_leftovers();
  }
}

// A stop signal in the first milliseconds, before the show or even the
// program's own code has started, ends the run: through the shut-down, with
// every output complete, or (before the program's handlers are there) at
// once, with nothing written.
class EarlySignalTest : public ExitTest,
                        public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(EarlySignalTest, IsNotLost) {
  const auto [signal, delay_us] = GetParam();
  const fs::path report = dir / "report.json";
  const fs::path trace = dir / "trace.jsonl";
  const pid_t pid = start({"--headless", "--port", "2", "--seconds", "100000", "--report",
                           report.string(), "--trace", trace.string()});
  std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
  kill(pid, signal);
  const int status = wait_at_most(pid, std::chrono::seconds(60));
  ASSERT_NE(status, -1) << "the signal was lost: the run went on";
  if (status == 0) {
    // Before the music starts, a stop ends the run where it is.
    const std::string summary = read_file(report);
    EXPECT_NE(summary.find("\"exit_status\": 0"), std::string::npos) << summary;
    EXPECT_TRUE(summary.ends_with("}\n")) << summary;
    const std::string events = read_file(trace);
    EXPECT_TRUE(events.empty() || events.ends_with("}\n")) << events;
  } else {
    EXPECT_EQ(status, 128 + signal) << output();
    EXPECT_FALSE(fs::exists(report));
  }
  expect_no_leftovers();
}

INSTANTIATE_TEST_SUITE_P(FirstMilliseconds, EarlySignalTest,
                         ::testing::Combine(::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                                            ::testing::Values(0, 2000, 5000, 10000, 20000, 40000)),
                         [](const auto& info) {
                           return signal_name(std::get<0>(info.param)) + "_after_" +
                                  std::to_string(std::get<1>(info.param)) + "us";
                         });

// Signals that are not asked to stop the show keep their default and end the
// process where it is; what it had not committed vanishes with it.
class KillingSignalTest : public ExitTest, public ::testing::WithParamInterface<int> {};

TEST_P(KillingSignalTest, LeavesNothingBehind) {
  const pid_t pid =
      start({"--headless", "--port", "2", "--seconds", "100000", "--wav", (dir / "w.wav").string(),
             "--trace", (dir / "t.jsonl").string(), "--report", (dir / "r.json").string(),
             "--video", (dir / "v.mkv").string(), "--video-size", "64x64"});
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  kill(pid, GetParam());
  EXPECT_EQ(wait_at_most(pid, std::chrono::seconds(30)), 128 + GetParam()) << output();
  EXPECT_EQ(entries(), std::vector<std::string>{"output.txt"});
}

INSTANTIATE_TEST_SUITE_P(DefaultActions, KillingSignalTest,
                         ::testing::Values(SIGKILL, SIGUSR1, SIGALRM),
                         [](const auto& info) { return signal_name(info.param); });

// A second Ctrl-C while the first one's shut-down is still writing a video
// ends the process at once. The video goes to a FIFO that this test stops
// reading at the first Ctrl-C, so that the final flush is held there.
TEST_F(ExitTest, ASecondCtrlCEndsAtOnceAndLeavesNothing) {
  const fs::path fifo = dir / "video.mkv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);
  const pid_t pid = start({"--headless", "--port", "2", "--seconds", "100000", "--video",
                           fifo.string(), "--wav", (dir / "w.wav").string()});
  char buffer[1 << 16];
  for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
       std::chrono::steady_clock::now() < until;) {
    if (read(reader, buffer, sizeof buffer) <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  kill(pid, SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the flush was to wait on the FIFO";
  kill(pid, SIGINT);
  EXPECT_EQ(wait_at_most(pid, std::chrono::seconds(10)), 128 + SIGINT) << output();
  close(reader);
  EXPECT_EQ(entries(), (std::vector<std::string>{"output.txt", "video.mkv"}));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(ExitTest, AFramesFolderThatVanishesEndsTheRunWithAMessage) {
  const fs::path frames = dir / "frames";
  const fs::path report = dir / "report.json";
  const pid_t pid = start({"--headless", "--port", "2", "--seconds", "100000", "--frames",
                           frames.string(), "--report", report.string()});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Moved away in one step, as another program would take it.
  fs::rename(frames, dir / "gone");
  EXPECT_EQ(wait_for(pid), 1) << output();
  EXPECT_NE(output().find("frames"), std::string::npos) << output();
  expect_machine_restored(report);
  expect_no_leftovers();
}

// A full disk, as a file-size limit makes it: writes fail with EFBIG.
TEST_F(ExitTest, AFullDiskLeavesNoHalfWrittenFile) {
  const fs::path trace = dir / "trace.jsonl";
  const e2e::Outcome outcome =
      e2e::run_shell("trap '' XFSZ; ulimit -f 64; exec " + std::string(INTRO_EXECUTABLE) +
                     " --headless --port 2 --seconds 20 --trace " + trace.string());
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  EXPECT_FALSE(fs::exists(trace)) << "a half-written trace under its final name";
  EXPECT_NE(outcome.output.find("trace"), std::string::npos) << outcome.output;
  expect_no_leftovers();
}

// A write that fails, to a pipe whose reader has gone or past the file-size
// limit, ends the show through its shut-down at once: one line naming the
// output, status 1, the machine restored, the output not left half-written.
TEST_F(ExitTest, AWriteThatFailsEndsTheShowWithOneLineAndStatus1) {
  const std::string intro = std::string(INTRO_EXECUTABLE) +
                            " --headless --port 2 --seconds 100000 --report {d}/report.json";
  struct Case {
    const char* name;
    std::string command;
    const char* output;
  };
  const Case cases[] = {
      {"a pipe whose reader left",
       "(" + intro + " --wav - 2> {d}/err; echo $? > {d}/status) | head -c 1000 > /dev/null; " +
           "cat {d}/err; rm {d}/err",
       "standard output"},
      {"a trace past the size limit", "ulimit -f 64; " + intro + " --trace {d}/t.jsonl", "t.jsonl"},
      {"a WAV past the size limit", "ulimit -f 64; " + intro + " --wav {d}/w.wav", "w.wav"},
      // Through a link of the test's own, which a replacing commit would take.
      {"a full device", intro + " --trace {d}/full.jsonl", "full.jsonl: No space left"},
  };
  fs::create_symlink("/dev/full", dir / "full.jsonl");
  for (const Case& c : cases) {
    const e2e::Outcome outcome = e2e::run_shell(in_dir(c.command));
    const int status =
        fs::exists(dir / "status") ? std::stoi(read_file(dir / "status")) : outcome.status;
    EXPECT_EQ(status, 1) << c.name << ": " << outcome.output;
    const std::vector<std::string> lines = own_lines(outcome.output);
    ASSERT_EQ(lines.size(), 1u) << c.name << ": " << outcome.output;
    EXPECT_NE(lines[0].find("cannot write"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.output), std::string::npos) << lines[0];
    expect_machine_restored(dir / "report.json");
    EXPECT_FALSE(fs::exists(dir / "t.jsonl") || fs::exists(dir / "w.wav")) << c.name;
    expect_no_leftovers();
    fs::remove(dir / "report.json");
    fs::remove(dir / "status");
  }
  EXPECT_TRUE(fs::is_symlink(dir / "full.jsonl"));
}

// With a standard descriptor closed, the first file opened would take its
// number and the program's messages or the DOS console would land in it.
TEST_F(ExitTest, ClosedStandardDescriptorsDoNotCatchAnOutput) {
  for (const char* closed : {"1>&-", "2>&-", "0<&- 1>&- 2>&-"}) {
    const fs::path trace = dir / "trace.jsonl";
    // The screenshot is never reached, so a message is written at the end.
    e2e::run_shell("(" + std::string(INTRO_EXECUTABLE) +
                   " --headless --port 2 --seconds 1 --trace " + trace.string() +
                   " --screenshot 100000:" + (dir / "never.png").string() + " " + closed + ")");
    std::ifstream in(trace);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
      ASSERT_TRUE(line.starts_with("{\"t\": ") && line.ends_with("}")) << closed << ": " << line;
    }
    EXPECT_GT(lines, 10) << closed;
  }
}

// A FIFO, a link to a device and standard output are written in place: they
// stay what they are, and get the whole output.
TEST_F(ExitTest, TargetsThatAreNotFilesAreWrittenInPlace) {
  const fs::path fifo = dir / "trace.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir / "null.json");
  // Held open for reading, so that the program's open does not wait.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const pid_t pid = start({"--headless", "--port", "2", "--seconds", "1", "--trace", fifo.string(),
                           "--report", (dir / "null.json").string()});
  std::string events;
  int status = -1;
  for (bool running = true; running;) {
    running = waitpid(pid, &status, WNOHANG) == 0;
    char buffer[4096];
    for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;) events.append(buffer, got);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  close(reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output();
  EXPECT_NE(events.find("\"event\": \"program_end\""), std::string::npos) << events.size();
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_symlink(dir / "null.json"));

  // Standard output redirected to a file: the WAV's header is completed there.
  const fs::path wav = dir / "stdout.wav";
  const e2e::Outcome outcome =
      e2e::run_shell("(" + std::string(INTRO_EXECUTABLE) +
                     " --headless --port 2 --seconds 1 --wav - > " + wav.string() + ")");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  const std::string bytes = read_file(wav);
  ASSERT_GT(bytes.size(), 44u);
  auto le32 = [&](size_t at) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
  };
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(le32(40), bytes.size() - 44) << "nothing but the WAV on standard output";
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"null.json", "output.txt", "stdout.wav", "trace.fifo"}));
}

// A script that runs a command where /proc is not mounted (in a mount
// namespace of its own), as in some containers: outputs are then staged
// under hidden names, and the program finds its folder without /proc/self/exe.
// Empty where this machine does not let a test make one, and in a sanitized
// build: the sanitizers read their options from /proc/self/environ, and
// LeakSanitizer reads /proc at the run's end and fails it where it is hidden.
std::string without_proc(const fs::path& folder) {
#if defined(__SANITIZE_ADDRESS__)
  (void)folder;
  return "";
#else
  const fs::path script = folder / "noproc";
  std::ofstream(script)
      << "#!/bin/sh\n"
         "exec unshare -m sh -c 'mount -t tmpfs none /proc && exec \"$0\" \"$@\"' "
         "\"$@\"\n";
  fs::permissions(script, fs::perms::owner_all);
  const e2e::Outcome probe = e2e::run_shell(script.string() + " sh -c 'test ! -e /proc/self'");
  return probe.status == 0 ? script.string() : "";
#endif
}

// Without anonymous files, a run that is killed leaves its hidden files; the
// next run writing in that folder removes them, and only them: a live run's
// stay, and it completes its file.
TEST_F(ExitTest, AKilledRunsHiddenFilesAreRemovedByTheNextRunNotALiveOnes) {
  const std::string noproc = without_proc(dir);
  if (noproc.empty())
    GTEST_SKIP() << "/proc cannot be hidden here (no mount namespace, or a sanitized build)";
  const fs::path script = dir / "scenario";
  // A background command is the program itself (the script and unshare
  // exec it), so that the kill reaches it.
  std::ofstream(script) << "cd " << dir.string() << "\n"
                        << "intro=\"" << noproc << " " << INTRO_EXECUTABLE
                        << " --headless --port 2\"\n"
                           "hidden() { ls -A | grep -c '^\\.intro-'; }\n"
                           "$intro --seconds 100000 --wav killed.wav --video killed.mkv "
                           "--video-size 64x64 >/dev/null 2>&1 & killed=$!\n"
                           "$intro --seconds 100000 --wav live.wav >/dev/null 2>&1 & live=$!\n"
                           "trap 'kill -KILL $killed $live 2>/dev/null' EXIT\n"
                           "i=0\n"
                           "while [ $(hidden) -lt 3 ] && [ $i -lt 600 ]; do sleep 0.05; "
                           "i=$((i+1)); done\n"
                           "kill -KILL $killed; wait $killed\n"
                           "echo \"left $(hidden)\"\n"
                           "$intro --seconds 1 --report r.json >/dev/null 2>&1\n"
                           "echo \"next $? $(hidden)\"\n"
                           "kill -TERM $live; wait $live; echo \"live $?\"\n";
  const e2e::Outcome outcome = e2e::run_shell("sh " + script.string());
  EXPECT_NE(outcome.output.find("left 3\n"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("next 0 1\n"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("live 0\n"), std::string::npos) << outcome.output;
  EXPECT_EQ(entries(), (std::vector<std::string>{"live.wav", "noproc", "r.json", "scenario"}));
  EXPECT_GT(fs::file_size(dir / "live.wav"), 44u);
}

// Without /proc the program finds its own folder (its plugins, its module)
// from the name it was started by, however it was started.
TEST_F(ExitTest, WithoutProcTheProgramFindsItsOwnFolder) {
  const std::string noproc = without_proc(dir);
  if (noproc.empty())
    GTEST_SKIP() << "/proc cannot be hidden here (no mount namespace, or a sanitized build)";
  const fs::path built = fs::path(INTRO_EXECUTABLE).parent_path();
  fs::create_directory(dir / "bin");
  for (const char* file : {"intro", "libintro_video.so", "quibbart.mod"}) {
    fs::copy_file(built / file, dir / "bin" / file);
  }
  fs::create_symlink("bin/intro", dir / "link");
  struct Case {
    const char* name;
    std::string start;  // the shell's words up to the program's options
  };
  const Case cases[] = {
      {"by a relative name", "cd " + dir.string() + " && " + noproc + " ./bin/intro"},
      {"through a link", "cd " + dir.string() + " && " + noproc + " ./link"},
      {"found on PATH", "cd / && PATH=" + (dir / "bin").string() + ":$PATH " + noproc + " intro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path video = dir / "show.mkv";
    const e2e::Outcome outcome = e2e::run_shell(
        c.start + " --headless --port 2 --seconds 1 --video-size 64x64 --video " + video.string());
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(own_lines(outcome.output).empty()) << outcome.output;
    EXPECT_TRUE(fs::exists(video));
    fs::remove(video);
  }
}

// Two runs writing one WAV at the same time: the file is one run's whole
// file, its header true to its length.
TEST_F(ExitTest, TwoRunsWritingOneWavLeaveOneRunsWholeFile) {
  const std::string wav = (dir / "both.wav").string();
  const std::string run = std::string(INTRO_EXECUTABLE) + " --headless --port 2 --wav " + wav;
  const e2e::Outcome outcome = e2e::run_shell(run + " --seconds 20 > /dev/null & " + run +
                                              " --seconds 40 > /dev/null & wait");
  EXPECT_TRUE(own_lines(outcome.output).empty()) << outcome.output;
  const std::string bytes = read_file(wav);
  ASSERT_GT(bytes.size(), 44u);
  uint32_t riff = 0, data = 0;
  std::memcpy(&riff, bytes.data() + 4, 4);
  std::memcpy(&data, bytes.data() + 40, 4);
  EXPECT_EQ(riff, bytes.size() - 8);
  EXPECT_EQ(data, bytes.size() - 44);
  EXPECT_EQ(entries(), std::vector<std::string>{"both.wav"});
}

// Two outputs of one run that name one file (by the same name, or one
// existing file by two) are refused before anything is written.
TEST_F(ExitTest, OutputsThatWouldShareAFileAreRefusedUpFront) {
  std::ofstream(dir / "a") << "a";
  fs::create_hard_link(dir / "a", dir / "hard");
  fs::create_symlink("a", dir / "soft");
  fs::create_symlink("new", dir / "dangling");
  const char* cases[] = {
      "--wav {d}/x --trace {d}/x",
      "--wav {d}/x --trace {d}/./sub/../x",
      "--video {d}/v.mkv --screenshot 100:{d}/v.mkv",
      "--wav {d}/x.json --report {d}/x.json",
      "--screenshot 5:{d}/s.png --screenshot 9:{d}/s.png",
      "--frames {d}/f --wav {d}/f",
      "--frames {d}/f --screenshot 3:{d}/f/000003.png",
      "--wav {d}/a --trace {d}/hard",
      "--report {d}/soft --trace {d}/a",
      "--wav - --trace /dev/stdout",
      "--wav {d}/dangling --trace {d}/new",
  };
  for (const char* arguments : cases) {
    const e2e::Outcome outcome = e2e::run("--headless --port 2 --seconds 1 " + in_dir(arguments));
    EXPECT_EQ(outcome.status, 2) << arguments << ": " << outcome.output;
    const std::vector<std::string> lines = own_lines(outcome.output);
    ASSERT_EQ(lines.size(), 1u) << arguments << ": " << outcome.output;
    EXPECT_NE(lines[0].find("the same file"), std::string::npos) << lines[0];
    EXPECT_EQ(entries(), (std::vector<std::string>{"a", "dangling", "hard", "soft"})) << arguments;
    EXPECT_EQ(read_file(dir / "a"), "a") << arguments;
  }
}

// An output on a file the run reads (the module it was given, or the one
// DOS finds in its drive) is refused before anything is written: the module
// would be replaced by the run's output.
TEST_F(ExitTest, AnOutputOnTheModuleTheRunReadsIsRefusedUpFront) {
  const std::string module = read_file(fs::path(INTRO_EXECUTABLE).parent_path() / "quibbart.mod");
  ASSERT_FALSE(module.empty());
  fs::create_directory(dir / "d");
  for (const char* name : {"m.mod", "d/quibbart.mod", "d/000003.png"}) {
    std::ofstream(dir / name, std::ios::binary) << module;
  }
  fs::create_symlink("m.mod", dir / "link.mod");
  const char* cases[] = {
      "--module {d}/m.mod --wav {d}/m.mod",
      "--module {d}/link.mod --report {d}/m.mod",
      "--module {d}/m.mod --trace {d}/link.mod",
      "--module {d}/./d/../m.mod --screenshot 3:{d}/m.mod",
      "--drive {d}/d --trace {d}/d/quibbart.mod",
      "--drive {d}/d --wav {d}/d/../d/quibbart.mod",
      "--module {d}/d/000003.png --frames {d}/d",
  };
  for (const char* arguments : cases) {
    const e2e::Outcome outcome = e2e::run("--headless --port 2 --seconds 1 " + in_dir(arguments));
    EXPECT_EQ(outcome.status, 2) << arguments << ": " << outcome.output;
    const std::vector<std::string> lines = own_lines(outcome.output);
    ASSERT_EQ(lines.size(), 1u) << arguments << ": " << outcome.output;
    EXPECT_NE(lines[0].find("which the run reads"), std::string::npos) << lines[0];
    EXPECT_EQ(entries(), (std::vector<std::string>{"d", "link.mod", "m.mod"})) << arguments;
    for (const char* name : {"m.mod", "d/quibbart.mod", "d/000003.png"}) {
      EXPECT_EQ(read_file(dir / name), module) << arguments << ": " << name;
    }
  }
  // A file beside the module that the run does not read may be written.
  const e2e::Outcome beside =
      e2e::run("--headless --port 2 --seconds 1 " + in_dir("--drive {d}/d --wav {d}/d/show.wav"));
  EXPECT_EQ(beside.status, 0) << beside.output;
}

// Every output path is checked before the run starts (the DOS console has
// not printed its menu), and a refused run creates no folder.
TEST_F(ExitTest, EveryOutputPathIsCheckedBeforeTheRun) {
  fs::create_directory(dir / "folder.mkv");
  std::ofstream(dir / "file") << "";
  struct Case {
    const char* arguments;
    const char* says;
  };
  const Case cases[] = {
      {"--video {d}/folder.mkv", "folder.mkv: it is a folder"},
      {"--frames {d}/newdir --report {d}/nodir/x", "nodir/x"},
      {"--frames {d}/newdir --wav {d}/folder.mkv", "it is a folder"},
      {"--frames {d}/file", "not a folder"},
      {"--frames {d}/nodir/newdir", "cannot create the folder"},
  };
  for (const Case& c : cases) {
    const e2e::Outcome outcome = e2e::run("--headless --port 2 --seconds 1 " + in_dir(c.arguments));
    EXPECT_EQ(outcome.status, 2) << c.arguments << ": " << outcome.output;
    const std::vector<std::string> lines = own_lines(outcome.output);
    ASSERT_EQ(lines.size(), 1u) << c.arguments << ": " << outcome.output;
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
    EXPECT_EQ(outcome.output.find("GUS"), std::string::npos) << "the run started";
    EXPECT_EQ(entries(), (std::vector<std::string>{"file", "folder.mkv"})) << c.arguments;
  }
}

// A frames folder that exists but cannot be written in (run as a user
// without rights to it: root may write anywhere).
TEST_F(ExitTest, AnUnwritableFramesFolderIsRefusedBeforeTheRun) {
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  const std::string as_user =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const e2e::Outcome outcome = e2e::run_shell(
      as_user + INTRO_EXECUTABLE + " --headless --port 2 --seconds 1 --frames " + locked.string());
  EXPECT_EQ(outcome.status, 2) << outcome.output;
  const std::vector<std::string> lines = own_lines(outcome.output);
  ASSERT_EQ(lines.size(), 1u) << outcome.output;
  EXPECT_NE(lines[0].find("--frames"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("ermission denied"), std::string::npos) << lines[0];
  EXPECT_TRUE(fs::is_empty(locked));
}

}  // namespace
