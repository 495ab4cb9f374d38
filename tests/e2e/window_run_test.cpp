// The executable in a window, as a user would run it, where the display or
// the sound device is missing or fails. SDL's dummy video driver stands in
// for a display; a display that goes away needs Xvfb.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Standard error's lines, less the banner SDL's disk driver prints.
std::vector<std::string> own_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("CRITICAL: ", 0) != 0) lines.push_back(line);
  }
  return lines;
}

// In a sanitizer build, leaks of the libraries SDL brings along are theirs.
std::string sanitizer_environment() {
  return std::string("LSAN_OPTIONS=print_suppressions=0:suppressions=") + WINDOW_LEAK_SUPPRESSIONS;
}

// An X display of this test's own that nobody serves: a loopback TCP port
// held, and not listened on, while it lives, so that no X server can serve
// it and a connection is refused at once (display N is port 6000 + N).
class UnservedDisplay {
 public:
  UnservedDisplay() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    const int port = ntohs(address.sin_port);
    if (port > 6000) name_ = "127.0.0.1:" + std::to_string(port - 6000);
  }
  ~UnservedDisplay() {
    if (socket_ >= 0) ::close(socket_);
  }
  UnservedDisplay(const UnservedDisplay&) = delete;
  UnservedDisplay& operator=(const UnservedDisplay&) = delete;

  // Empty when no port could be held.
  const std::string& name() const { return name_; }

 private:
  int socket_ = -1;
  std::string name_;
};

class WindowRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("intro_window_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the intro under `environment` (arguments to env); its standard
  // error goes to `err`.
  int run(const std::string& environment, const std::string& arguments) {
    const std::string command = "env " + environment + " " + sanitizer_environment() + " " +
                                INTRO_EXECUTABLE + " " + arguments + " >/dev/null 2>" +
                                err().string();
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Shell that starts a private Xvfb (its process in $x) and exports its
  // DISPLAY once it is ready; Xvfb picks a free display and names it then
  // (the wait's bound only ends a run whose Xvfb never starts). It does not
  // reset when its last client leaves: xdotool's searches come and go, and
  // the show connecting during a reset could not open the display. The
  // sound device's file of a run before goes first.
  std::string start_xvfb() const {
    const std::string display = (dir / "display").string();
    return "rm -f " + display + " " + (dir / "device.raw").string() +
           "; Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>" + display +
           " >/dev/null 2>&1 & x=$!; for i in $(seq 600); do [ -s " + display +
           " ] && break; sleep 0.1; done; export DISPLAY=:$(head -n1 " + display + "); ";
  }
  // The sound device of a run in a window under Xvfb: SDL's disk driver,
  // writing to a file in the folder. SDL opens it once the window is made
  // for good (the renderer may make the window afresh, under the same name,
  // for its GL visual), so that the file says which window to act on.
  std::string window_sound() const {
    return "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + (dir / "device.raw").string();
  }
  // Shell that waits for that window and puts its id in $w, or ends the
  // script with status 3 (and the show) when none comes. The wait is for the
  // window, however long a busy machine takes to open it; the bound only
  // ends a run that would never open one.
  std::string wait_for_window() const {
    return "for i in $(seq 600); do [ -e " + (dir / "device.raw").string() +
           " ] && break; sleep 0.1; done; "
           "w=$(xdotool search --name \"birthday intro\" | head -n1); "
           "[ -n \"$w\" ] || { echo no window >&2; kill $p $x; exit 3; }; ";
  }
  fs::path err() const { return dir / "stderr"; }
  fs::path wav() const { return dir / "show.wav"; }
  fs::path report() const { return dir / "report.json"; }
  std::string outputs() const {
    return "--drive " + dir.string() + " --wav " + wav().string() + " --report " +
           report().string();
  }
  // Complete under its own name, nothing half-written beside it.
  void expect_complete(const fs::path& path) const {
    EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_GT(fs::exists(path) ? fs::file_size(path) : 0, 44u) << path;
    EXPECT_FALSE(fs::exists(path.string() + ".partial")) << path;
  }

  fs::path dir;
};

TEST_F(WindowRunTest, WithoutADisplaySaysSoInOneLineWithAHintAndExits2) {
  const UnservedDisplay unserved;
  ASSERT_FALSE(unserved.name().empty());
  struct Case {
    const char* name;
    std::string environment;
  };
  const Case cases[] = {
      {"no display at all", "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER"},
      {"an X display nobody serves",
       "-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + unserved.name()},
      {"a video driver SDL does not have", "SDL_VIDEODRIVER=no-such-driver"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.environment, "--port 2 --seconds 1 " + outputs()), 2) << c.name;
    const std::vector<std::string> lines = own_lines(read_file(err()));
    ASSERT_EQ(lines.size(), 1u) << c.name << ": " << read_file(err());
    EXPECT_NE(lines[0].find("cannot open a window"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
    EXPECT_FALSE(fs::exists(wav())) << c.name;
    EXPECT_FALSE(fs::exists(wav().string() + ".partial")) << c.name;
    EXPECT_FALSE(fs::exists(report())) << c.name;
  }
}

TEST_F(WindowRunTest, RunsInRealTimeWithOrWithoutSoundAndReportsTheWindow) {
  struct Case {
    const char* name;
    const char* environment;
    // The one line on standard error (its start and end), or nothing.
    const char* begins;
    const char* ends;
    bool sound;
  };
  const Case cases[] = {
      {"with a sound device", "SDL_AUDIODRIVER=dummy", nullptr, nullptr, true},
      {"without one", "SDL_AUDIODRIVER=no-such-driver", "intro: no sound (",
       "); the show runs silent", false},
      // ALSA has messages of its own for a device it cannot open.
      {"without the device ALSA is told to use", "SDL_AUDIODRIVER=alsa AUDIODEV=no-such-device",
       "intro: no sound (", "); the show runs silent", false},
      // Writes to a full disk fail, and SDL takes the device away mid-run.
      {"with one that fails mid-run", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/full",
       "intro: the sound device went away; the show goes on silent", "", true},
  };
  constexpr double seconds = 1.5;
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run(std::string("SDL_VIDEODRIVER=dummy ") + c.environment,
                  "--port 2 --seconds " + std::to_string(seconds) + " " + outputs()),
              0)
        << c.name << ": " << read_file(err());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // Paced by the device or by the wall clock, never run flat out (the
    // stand-in devices play a little faster than real time).
    EXPECT_GE(took.count(), 0.8 * seconds) << c.name;
    const std::vector<std::string> lines = own_lines(read_file(err()));
    if (c.begins) {
      ASSERT_GE(lines.size(), 1u) << c.name;
      const std::string& line = lines[0];
      EXPECT_EQ(line.rfind(c.begins, 0), 0u) << c.name << ": " << line;
      const std::string ends = c.ends;
      EXPECT_TRUE(line.size() >= ends.size() &&
                  line.compare(line.size() - ends.size(), ends.size(), ends) == 0)
          << c.name << ": " << line;
      // Nothing else, unless the counts of a show that did not run smoothly.
      EXPECT_LE(lines.size(), 2u) << c.name << ": " << read_file(err());
    } else {
      EXPECT_LE(lines.size(), 1u) << c.name << ": " << read_file(err());
    }
    const std::string summary = read_file(report());
    EXPECT_NE(summary.find("\"window\": {\"frames_presented\": "), std::string::npos) << summary;
    EXPECT_NE(summary.find(c.sound ? "\"sound\": true" : "\"sound\": false"), std::string::npos)
        << c.name << ": " << summary;
    expect_complete(wav());
    expect_complete(report());
  }
}

TEST_F(WindowRunTest, ADisplayThatGoesAwayEndsTheShowWithItsFilesComplete) {
  if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0) {
    GTEST_SKIP() << "no Xvfb or xdotool";
  }
  // Xvfb picks a free display and names it once it is ready; it is stopped
  // once the show's window is there and the show has run a moment (any
  // moment: a busy machine's longer one changes nothing).
  const fs::path status = dir / "status";
  const std::string script = start_xvfb() + "env -u SDL_VIDEODRIVER " + window_sound() + " " +
                             sanitizer_environment() + " timeout 300 " + INTRO_EXECUTABLE +
                             " --port 2 --seconds 600 " + outputs() + " >/dev/null 2>" +
                             err().string() + " & p=$!; " + wait_for_window() +
                             "sleep 1; kill $x; wait $p; echo $? >" + status.string();
  ASSERT_EQ(std::system(("sh -c '" + script + "'").c_str()), 0);
  EXPECT_EQ(read_file(status), "0\n") << read_file(err());
  EXPECT_NE(read_file(err()).find("intro: the display went away; the show ends\n"),
            std::string::npos)
      << read_file(err());
  expect_complete(wav());
  expect_complete(report());
}

// Another X client acting on the window while the show runs (under a private
// Xvfb without a window manager, so that what it asks is done at once): the
// show ends or goes on as it would after the user's own action, and every
// output is complete.
TEST_F(WindowRunTest, AnotherClientsActionsOnTheWindowLeaveItsFilesComplete) {
  if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0) {
    GTEST_SKIP() << "no Xvfb or xdotool";
  }
  struct Case {
    const char* name;
    const char* action;  // shell, with the window's id in $w
    const char* after;   // shell whose output is kept, once the action is done
  };
  const Case cases[] = {
      // Destroyed (as a window manager's "kill" does): the show ends as
      // when the window is closed.
      {"windowclose", "xdotool windowclose $w", "true"},
      // Made far larger than any display: sized back (however long a busy
      // machine takes), shown there a moment, and the show ended by a key.
      {"windowsize", "xdotool windowsize $w 32767 32767",
       "for i in $(seq 600); do g=$(xdotool getwindowgeometry $w | sed -n s/.*Geometry:.//p); "
       "[ \"$g\" = 8192x8192 ] && break; sleep 0.1; done; echo \"$g\"; sleep 1; "
       "xdotool key --window $w Escape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(wav());
    fs::remove(report());
    const fs::path status = dir / "status";
    const fs::path after = dir / "after";
    // The show is under way a moment before the action (any moment will do).
    const std::string script = start_xvfb() + "env -u SDL_VIDEODRIVER " + window_sound() + " " +
                               sanitizer_environment() + " timeout 300 " + INTRO_EXECUTABLE +
                               " --port 2 --seconds 600 " + outputs() + " >/dev/null 2>" +
                               err().string() + " & p=$!; " + wait_for_window() + "sleep 1; " +
                               c.action + "; (" + c.after + ") >" + after.string() +
                               "; wait $p; echo $? >" + status.string() + "; kill $x";
    ASSERT_EQ(std::system(("sh -c '" + script + "'").c_str()), 0);
    EXPECT_EQ(read_file(status), "0\n") << read_file(err());
    EXPECT_EQ(read_file(err()).find("X Error"), std::string::npos) << read_file(err());
    expect_complete(wav());
    expect_complete(report());
    if (std::string(c.name) == "windowsize") EXPECT_EQ(read_file(after), "8192x8192\n");
  }
}

// At the slowest speed, from 450 s on, the music's timer interrupt leaves the
// program no time: F8 (whose scan looks for scenes that never come) does not
// freeze the window, and closing it or SIGTERM still ends the run, given up.
// The keys wait for F12's screenshot, which the window takes once it shows
// the run from 450 s: before that (the run up to it, unseen, takes a while on
// a busy machine) the program would still take the stop itself.
TEST_F(WindowRunTest, AtTheSlowestSpeedF8AndThenAStopStillEndTheRun) {
  if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0) {
    GTEST_SKIP() << "no Xvfb or xdotool";
  }
  for (const char* stop : {"xdotool windowclose $w", "kill -TERM $p"}) {
    SCOPED_TRACE(stop);
    fs::remove(report());
    const fs::path status = dir / "status";
    const fs::path shot = dir / "intro-shot-0001.png";
    fs::remove(shot);
    const std::string script =
        "cd " + dir.string() + "; " + start_xvfb() + "env -u SDL_VIDEODRIVER " + window_sound() +
        " " + sanitizer_environment() +
        // In the foreground, timeout passes a SIGTERM on once; otherwise it
        // sends its process group another, which ends the run at once.
        " timeout --foreground 300 " + INTRO_EXECUTABLE +
        " --port 2 --cpu-speed 0.001 --from 450 --report " + report().string() + " >/dev/null 2>" +
        err().string() + " & p=$!; " + wait_for_window() +
        "xdotool key --window $w F12; for i in $(seq 600); do [ -e " + shot.string() +
        " ] && break; sleep 0.1; done; xdotool key --window $w F8; sleep 0.5; " + stop +
        "; wait $p; echo $? >" + status.string() + "; kill $x";
    ASSERT_EQ(std::system(("sh -c '" + script + "'").c_str()), 0);
    EXPECT_EQ(read_file(status), "3\n") << read_file(err());
    EXPECT_NE(read_file(err()).find("intro: the timer interrupt left the program no time"),
              std::string::npos)
        << read_file(err());
    expect_complete(report());
  }
}

// The window destroyed by another client while a window manager runs (the
// manager has reparented it into a frame of its own): the show ends as when
// the window is closed, at once, with every output complete.
TEST_F(WindowRunTest, UnderAWindowManagerAWindowDestroyedFromOutsideEndsTheShow) {
  if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && "
                  "command -v openbox >/dev/null") != 0) {
    GTEST_SKIP() << "no Xvfb, xdotool or openbox";
  }
  const fs::path status = dir / "status";
  const fs::path managing = dir / "managing";
  // Openbox runs its start-up command once it manages the screen.
  const std::string script =
      start_xvfb() + "openbox --startup \"touch " + managing.string() +
      "\" >/dev/null 2>&1 & m=$!; for i in $(seq 600); do [ -e " + managing.string() +
      " ] && break; sleep 0.1; done; env -u SDL_VIDEODRIVER " + window_sound() + " " +
      sanitizer_environment() + " timeout -k 5 300 " + INTRO_EXECUTABLE +
      " --port 2 --seconds 600 " + outputs() + " >/dev/null 2>" + err().string() + " & p=$!; " +
      wait_for_window() + "sleep 1; xdotool windowclose $w; wait $p; echo $? >" + status.string() +
      "; kill $m $x";
  ASSERT_EQ(std::system(("sh -c '" + script + "'").c_str()), 0);
  ASSERT_TRUE(fs::exists(managing)) << "openbox did not start";
  EXPECT_EQ(read_file(status), "0\n") << read_file(err());
  EXPECT_EQ(read_file(err()).find("X Error"), std::string::npos) << read_file(err());
  expect_complete(wav());
  expect_complete(report());
}

// The timeline keys, pressed by another X client as a user would, and what
// the window showed after each (F12 names the frame it wrote), against the
// same frames of an uninterrupted headless run: a lossless video through
// the same scaler, at the same size.
TEST_F(WindowRunTest, PausedSteppedAndSoughtTheWindowShowsTheUninterruptedRunsFrames) {
  if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0) {
    GTEST_SKIP() << "no Xvfb or xdotool";
  }
  // The window takes the keys in the order sent, whenever it gets to them
  // (a seek's fresh machine reads none until it reaches its frame), so that
  // nothing here waits on the show but the pause: Home first, wherever the
  // show has got to, then F8 from the title.
  const std::string keys =
      "k() { xdotool key --window $w \"$@\"; sleep 0.4; }; "
      "k Home; k F8; k F9; k F12; k F4 F4 F4; k F12; k F6; k F12; k F7; k F12; k Home; k F12; "
      "sleep 1; k F12; k F9; k Escape";
  const std::string script =
      start_xvfb() + "cd " + dir.string() + "; env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy " +
      sanitizer_environment() + " timeout 300 " + INTRO_EXECUTABLE +
      " --port 2 --seconds 100 --video-size 320x240 --report " + report().string() +
      " >/dev/null 2>" + err().string() + " & p=$!; " + wait_for_window() + keys +
      "; wait $p; echo $? >" + (dir / "status").string() + "; kill $x";
  ASSERT_EQ(std::system(("sh -c '" + script + "'").c_str()), 0);
  EXPECT_EQ(read_file(dir / "status"), "0\n") << read_file(err());

  // "intro: screenshot ./intro-shot-0001.png (frame 2163)"
  std::vector<std::pair<std::string, int64_t>> shots;
  std::istringstream said(read_file(err()));
  std::string line;
  while (std::getline(said, line)) {
    const size_t name = line.find("intro-shot-");
    const size_t frame = line.find("(frame ");
    if (name == std::string::npos || frame == std::string::npos) continue;
    shots.emplace_back(line.substr(name, 19), std::stoll(line.substr(frame + 7)));
  }
  ASSERT_EQ(shots.size(), 6u) << read_file(err());
  // Where the keys took the show: the digits (F8), paused; three steps; 10 s
  // on; back to the start of the scene under way (F7); the title's start
  // (Home), still paused; a second later, no further on. Only the pause
  // (F9) lands where the show has got to since F8.
  const auto frame_of = [&](size_t i) { return shots[i].second; };
  EXPECT_EQ(frame_of(1), frame_of(0) + 3);
  // 10 s are 700.86 frames: the first frame at or after.
  EXPECT_EQ(frame_of(2), frame_of(1) + 701);
  EXPECT_EQ(frame_of(5), frame_of(4));

  int64_t last = 0;
  for (const auto& shot : shots) last = std::max(last, shot.second);
  const fs::path video = dir / "whole.mkv";
  ASSERT_EQ(run("SDL_VIDEODRIVER=dummy", "--headless --port 2 --seconds " +
                                             std::to_string(last / 70 + 2) +
                                             " --video-size 320x240 --video " + video.string() +
                                             " --trace " + (dir / "trace.jsonl").string()),
            0)
      << read_file(err());
  // The digits' and the title's first frames are their mode sets'.
  const std::string trace = read_file(dir / "trace.jsonl");
  const auto mode_set_frames = [&trace] {
    std::vector<int64_t> frames;
    std::istringstream in(trace);
    std::string event;
    while (std::getline(in, event)) {
      if (event.find("mode_set") == std::string::npos) continue;
      frames.push_back(std::stoll(event.substr(event.find("\"frame\": ") + 9)));
    }
    return frames;
  }();
  ASSERT_GE(mode_set_frames.size(), 3u);
  // The digits (the first scene after the title), a moment after F8: F9
  // comes from another process, and on a busy machine the scheduler may
  // keep it waiting; it lands within the scene (6.5 s), not at its start.
  ASSERT_GE(mode_set_frames.size(), 4u);
  EXPECT_GE(frame_of(0), mode_set_frames[2]);
  EXPECT_LT(frame_of(0), mode_set_frames[3]);
  int64_t scene_start = 0;
  for (size_t i = 1; i < mode_set_frames.size(); ++i) {
    if (mode_set_frames[i] <= frame_of(2)) scene_start = mode_set_frames[i];
  }
  EXPECT_EQ(frame_of(3), scene_start);
  EXPECT_EQ(frame_of(4), mode_set_frames[1]);  // the title

  constexpr size_t picture_bytes = 320 * 240 * 3;
  ASSERT_EQ(std::system(("ffmpeg -v error -i " + video.string() + " -f rawvideo -pix_fmt rgb24 " +
                         (dir / "whole.rgb").string())
                            .c_str()),
            0);
  const std::string whole = read_file(dir / "whole.rgb");
  for (const auto& [name, frame] : shots) {
    const fs::path raw = dir / (name + ".rgb");
    ASSERT_EQ(std::system(("ffmpeg -v error -i " + (dir / name).string() +
                           " -f rawvideo -pix_fmt rgb24 " + raw.string())
                              .c_str()),
              0);
    ASSERT_GE(whole.size(), (static_cast<size_t>(frame) + 1) * picture_bytes);
    EXPECT_TRUE(read_file(raw) ==
                whole.substr(static_cast<size_t>(frame) * picture_bytes, picture_bytes))
        << name << " (frame " << frame << ")";
  }
}

}  // namespace
