#include "host/window/window_host.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/window/screen.h"
#include "tests/host/other_x_client.h"
#include "tests/host/scratch_folder.h"

namespace host {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Records what the window passed on.
class FakeMachine : public pc::MachineInput {
 public:
  void press_key(uint8_t ascii, uint8_t scan_code) override { keys.emplace_back(ascii, scan_code); }
  void request_stop() override { ++stops; }
  void give_up(const std::string& message, int) override { given_up.push_back(message); }

  std::vector<std::pair<uint8_t, uint8_t>> keys;
  std::vector<std::string> given_up;
  int stops = 0;
};

}  // namespace

void PrintTo(const Size& size, std::ostream* out) {
  *out << size.width << "x" << size.height;
}
void PrintTo(const Rect& rect, std::ostream* out) {
  *out << rect.width << "x" << rect.height << " at (" << rect.x << ", " << rect.y << ")";
}

namespace {

// A wall clock that moves only when the window sleeps on it or the test
// says time passed: the pacing's figures are exact, whatever the machine's
// load.
class FakeClock : public WallClock {
 public:
  time_point now() const override { return now_; }
  void sleep_for(duration length) override {
    now_ += length;
    slept_ += length;
    if (act_ && --act_after_ == 0) std::exchange(act_, nullptr)();
  }
  void pass(duration length) { now_ += length; }
  // What the user does while the window waits: `act` at the window's
  // `sleeps`-th sleep from now on.
  void after_sleeps(int sleeps, std::function<void()> act) {
    act_after_ = sleeps;
    act_ = std::move(act);
  }
  // How long the window slept on it since the last call.
  duration slept() { return std::exchange(slept_, duration::zero()); }

 private:
  time_point now_ = time_point(std::chrono::hours(1));
  duration slept_ = duration::zero();
  int act_after_ = 0;
  std::function<void()> act_;
};

// The steady clock, and how long this thread was held up in a stretch of
// its work beyond the sleeps the window asked for. The sound's tests play
// SDL's device in real time: the window paces the machine by it and must be
// back within the lead (18 ms, less the device's pulls of 256 frames) to
// find sound still queued. On a busy machine the scheduler may keep this
// thread from the processor for longer, through no fault of the pacing;
// checks that need it back in time are made where it was.
class SchedulerWatch : public WallClock {
 public:
  time_point now() const override { return steady_clock::now(); }
  void sleep_for(duration length) override {
    asked_ += length;
    asked_in_all_ += length;
    std::this_thread::sleep_for(length);
  }
  void start() {
    start_ = now();
    asked_ = duration::zero();
  }
  // Held up by no more than the allowance since `start`.
  bool in_time() const { return now() - start_ - asked_ < allowance; }
  // The sleeps the window asked for since the last call.
  duration asked() { return std::exchange(asked_in_all_, duration::zero()); }

 private:
  static constexpr auto allowance = milliseconds(8);
  time_point start_ = now();
  duration asked_ = duration::zero();
  duration asked_in_all_ = duration::zero();
};

std::unique_ptr<WindowHost> open_window(WallClock& clock = WallClock::steady()) {
  // No display needed: SDL's software renderer behind a window of its own.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  auto window = WindowHost::create(error, clock);
  EXPECT_TRUE(window) << error;
  return window;
}

// A window without a sound device (its one line on standard error dropped).
std::unique_ptr<WindowHost> open_silent_window(WallClock& clock) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ::testing::internal::CaptureStderr();
  auto window = open_window(clock);
  ::testing::internal::GetCapturedStderr();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return window;
}

// "320x200 in 1280x960": a case of a picture in a window.
std::string case_name(Size picture, Size window) {
  return std::to_string(picture.width) + "x" + std::to_string(picture.height) + " in " +
         std::to_string(window.width) + "x" + std::to_string(window.height);
}

// The window sized to `size` and showing `picture`: what it shows, read
// back into `rgb`; false when the window did not take the size.
[[nodiscard]] bool shown_at(WindowHost& window, FakeMachine& machine, Size size,
                            const pc::Picture& picture, std::vector<uint8_t>& rgb) {
  SDL_SetWindowSize(window.sdl_window(), size.width, size.height);
  window.pace(0, machine);
  if (!(window.window_size() == size)) return false;
  window.present(picture);
  rgb = window.read_back_rgb();
  return true;
}

// Runs the rest of a scope in `folder`, and goes back at its end (however
// the scope ends, an ASSERT's return among them).
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder)
      : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(before_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path before_;
};

// Distinct colours for neighbouring pixels, and none of them black, so that
// a pixel one place off or a letterbox over the picture shows.
pc::Picture pattern(int width, int height) {
  pc::Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.pixels[y * width + x] = static_cast<uint8_t>(x * 7 + y * 13);
    }
  }
  for (int i = 0; i < 256; ++i) {
    picture.dac[i * 3 + 0] = static_cast<uint8_t>(i & 63);
    picture.dac[i * 3 + 1] = static_cast<uint8_t>(i >> 2);
    picture.dac[i * 3 + 2] = static_cast<uint8_t>(63 - (i & 63));
  }
  return picture;
}

uint32_t colour_of(const pc::Picture& picture, int x, int y) {
  const uint8_t* c = &picture.dac[picture.pixels[y * picture.width + x] * 3u];
  auto spread = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
  return spread(c[0]) << 16 | spread(c[1]) << 8 | spread(c[2]);
}

// The source pixels that window pixel `d` of an area `length` long over
// `source` pixels may show: nearest-neighbour sampling at the pixel's centre
// or at its leading edge, depending on the renderer; either is sharp.
std::pair<int, int> sampled(int d, int length, int source) {
  const int64_t centre = (static_cast<int64_t>(2 * d + 1) * source) / (2 * length);
  const int64_t edge = (static_cast<int64_t>(d) * source) / length;
  return {static_cast<int>(centre), static_cast<int>(edge)};
}

// Checks every window pixel: black outside `area`, inside it the picture
// scaled to fill it. Returns the first fault, or an empty string.
std::string check_shown(const std::vector<uint8_t>& rgb, Size window, Rect area,
                        const pc::Picture& picture) {
  if (rgb.size() != static_cast<size_t>(window.width) * window.height * 3) return "wrong size";
  for (int wy = 0; wy < window.height; ++wy) {
    for (int wx = 0; wx < window.width; ++wx) {
      const uint8_t* p = &rgb[(static_cast<size_t>(wy) * window.width + wx) * 3];
      const uint32_t got = p[0] << 16 | p[1] << 8 | p[2];
      const std::string at = "(" + std::to_string(wx) + ", " + std::to_string(wy) + ")";
      const bool inside =
          wx >= area.x && wx < area.x + area.width && wy >= area.y && wy < area.y + area.height;
      if (!inside) {
        if (got != 0) return "not black outside the screen at " + at;
        continue;
      }
      const auto [cx, ex] = sampled(wx - area.x, area.width, picture.width);
      const auto [cy, ey] = sampled(wy - area.y, area.height, picture.height);
      if (got != colour_of(picture, cx, cy) && got != colour_of(picture, ex, ey) &&
          got != colour_of(picture, cx, ey) && got != colour_of(picture, ex, cy)) {
        return "wrong colour at " + at;
      }
    }
  }
  return "";
}

TEST(ScreenRect, FourByThreeAtWholeMultiplesOrFitted) {
  struct Case {
    Size output;
    Rect expected;
  };
  const Case cases[] = {
      {{1280, 960}, {0, 0, 1280, 960}},      // the default window, filled
      {{1920, 1080}, {320, 60, 1280, 960}},  // wide: pillarboxed at 4x
      {{1600, 900}, {320, 90, 960, 720}},
      {{700, 1000}, {30, 260, 640, 480}},   // tall: letterboxed
      {{1279, 959}, {159, 119, 960, 720}},  // one short of 4x falls to 3x
      {{320, 240}, {0, 0, 320, 240}},
      {{300, 300}, {0, 37, 300, 225}},  // smaller than one unit: fitted
      {{400, 150}, {100, 0, 200, 150}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen_rect(c.output), c.expected) << c.output.width << "x" << c.output.height;
  }
}

TEST(ScreenRect, FillingTakesTheLargestFourByThreeArea) {
  struct Case {
    Size output;
    Rect whole;   // whole multiples, as by default
    Rect filled;  // F2, --fill
  };
  const Case cases[] = {
      {{1920, 1080}, {320, 60, 1280, 960}, {240, 0, 1440, 1080}},
      {{2560, 1440}, {320, 0, 1920, 1440}, {320, 0, 1920, 1440}},  // 6x: both the same
      {{1366, 768}, {203, 24, 960, 720}, {171, 0, 1024, 768}},
      {{1280, 1024}, {0, 32, 1280, 960}, {0, 32, 1280, 960}},
      {{700, 1000}, {30, 260, 640, 480}, {0, 237, 700, 525}},  // tall: the width filled
      {{300, 300}, {0, 37, 300, 225}, {0, 37, 300, 225}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen_rect(c.output), c.whole) << c.output.width << "x" << c.output.height;
    EXPECT_EQ(screen_rect(c.output, true), c.filled) << c.output.width << "x" << c.output.height;
  }
}

TEST(DefaultWindowSize, PrefersTheQuadrupleScreenAndShrinksToFit) {
  struct Case {
    Size usable;
    Size expected;
  };
  const Case cases[] = {
      {{1920, 1080}, {1280, 960}}, {{1280, 1024}, {1280, 960}},
      {{1366, 768}, {960, 720}},  // the title bar must fit as well
      {{800, 600}, {640, 480}},    {{200, 100}, {320, 240}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(default_window_size(c.usable), c.expected)
        << c.usable.width << "x" << c.usable.height;
  }
}

TEST(WindowHost, OpensTitledAndRealTime) {
  auto window = open_window();
  ASSERT_TRUE(window);
  EXPECT_STREQ(SDL_GetWindowTitle(window->sdl_window()), "birthday intro");
  EXPECT_TRUE(window->real_time());
  EXPECT_FALSE(window->stop_requested());
  EXPECT_TRUE(SDL_GetWindowFlags(window->sdl_window()) & SDL_WINDOW_RESIZABLE);
}

TEST(WindowHost, WithoutADisplayReportsInsteadOfShowingNothing) {
  const std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  const std::string wayland = getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  std::string error;
  auto window = WindowHost::create(error);
  if (window) {
    // A machine with a console display of its own: that is a real window.
    const std::string driver = SDL_GetCurrentVideoDriver();
    EXPECT_NE(driver, "offscreen");
    EXPECT_NE(driver, "dummy");
  } else {
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
  }
  window.reset();
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
}

TEST(WindowHost, ShowsBothPictureSizesScaledToFourByThree) {
  auto window = open_window();
  ASSERT_TRUE(window);
  FakeMachine machine;
  struct Case {
    Size window;
    Size picture;
    Rect area;
  };
  const Case cases[] = {
      {{1280, 960}, {320, 200}, {0, 0, 1280, 960}},
      {{1280, 960}, {720, 400}, {0, 0, 1280, 960}},
      {{1600, 900}, {320, 200}, {320, 90, 960, 720}},  // wider than 4:3
      {{1600, 900}, {720, 400}, {320, 90, 960, 720}},
      {{700, 1000}, {320, 200}, {30, 260, 640, 480}},  // taller than 4:3
      {{700, 1000}, {720, 400}, {30, 260, 640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(case_name(c.picture, c.window));
    const pc::Picture picture = pattern(c.picture.width, c.picture.height);
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(shown_at(*window, machine, c.window, picture, rgb));
    EXPECT_EQ(check_shown(rgb, c.window, c.area, picture), "");
  }
  EXPECT_TRUE(machine.keys.empty());
}

TEST(WindowHost, ShowsTheLatestPictureAfterAResize) {
  auto window = open_window();
  ASSERT_TRUE(window);
  FakeMachine machine;
  const pc::Picture first = pattern(720, 400);
  pc::Picture latest = pattern(320, 200);
  latest.dac[0] = 63;  // another palette: the window must show this one
  window->present(first);
  window->present(latest);
  SDL_SetWindowSize(window->sdl_window(), 640, 480);
  window->pace(0, machine);
  EXPECT_EQ(check_shown(window->read_back_rgb(), {640, 480}, {0, 0, 640, 480}, latest), "");
}

TEST(WindowHost, WorksAtNoMoreThanTheLargestWindowWhateverItIsAskedFor) {
  auto window = open_window();
  ASSERT_TRUE(window);
  FakeMachine machine;
  struct Case {
    Size asked;
    Size expected;
  };
  const Case cases[] = {
      {{32767, 32767}, {8192, 8192}},
      {{16384, 600}, {8192, 600}},
      {{600, 16384}, {600, 8192}},
      {{8192, 8192}, {8192, 8192}},
  };
  for (const Case& c : cases) {
    SDL_SetWindowSize(window->sdl_window(), c.asked.width, c.asked.height);
    window->pace(0, machine);
    EXPECT_EQ(window->window_size(), c.expected) << c.asked.width << "x" << c.asked.height;
  }
  // Back to an ordinary size, the picture is drawn there as before.
  SDL_SetWindowSize(window->sdl_window(), 640, 480);
  window->pace(0, machine);
  const pc::Picture picture = pattern(320, 200);
  window->present(picture);
  EXPECT_EQ(check_shown(window->read_back_rgb(), {640, 480}, {0, 0, 640, 480}, picture), "");
}

// A resize by another X client to far beyond the largest window, at each
// moment of a draw, under an Xvfb of the test's own with SDL's X11 driver
// and its GL renderer (Mesa's software one): the draws go on, the window is
// sized back, and the picture shows once it is an ordinary size again. Each
// case runs in a process of its own, as a present at the size the renderer
// took aborts in libxcb.
int draw_through_resizes(const std::string& display,
                         const std::vector<std::pair<Screen::DrawStep, Size>>& resizes,
                         Size expected) {
  auto fail = [](const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  };
  setenv("DISPLAY", display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  std::string error;
  auto screen = Screen::open(error, WallClock::steady());
  if (!screen) return fail("no window: " + error);
  OtherXClient other(screen->sdl_window());
  if (!other.connected()) return fail("no second connection");
  const pc::Picture picture = pattern(320, 200);
  screen->set_picture(picture);
  for (int i = 0; i < 3; ++i) screen->draw();
  size_t next = 0;
  screen->set_draw_hook([&](Screen::DrawStep step) {
    if (next < resizes.size() && resizes[next].first == step) {
      other.resize(resizes[next].second.width, resizes[next].second.height);
      ++next;
    }
  });
  screen->draw();
  screen->set_draw_hook(nullptr);
  if (next != resizes.size()) return fail("the draw passed a moment by");
  // The window's events read in between, as the window host reads them.
  for (int i = 0; i < 4; ++i) {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    screen->draw();
  }
  const std::string bounded = other.size();
  if (bounded != std::to_string(expected.width) + "x" + std::to_string(expected.height)) {
    return fail("the window is " + bounded);
  }
  other.resize(640, 480);
  for (int i = 0; i < 100 && screen->window_size() != Size{640, 480}; ++i) {
    SDL_Delay(10);
    SDL_PumpEvents();
  }
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  const std::string shown =
      check_shown(screen->read_back_rgb(), {640, 480}, {0, 0, 640, 480}, picture);
  if (!shown.empty()) return fail("at 640x480: " + shown);
  return 0;
}

TEST(WindowScreen, AnotherClientsHugeResizeAtAnyMomentOfADrawLeavesItDrawing) {
  if (std::system("command -v Xvfb >/dev/null") != 0) GTEST_SKIP() << "no Xvfb";
  PrivateXvfb xvfb;
  ASSERT_FALSE(xvfb.display().empty());
  using Step = Screen::DrawStep;
  constexpr Size huge{32767, 32767};
  struct Case {
    const char* name;
    std::vector<std::pair<Step, Size>> resizes;
    Size expected;  // the window's size once the draws have gone on
  };
  const Case cases[] = {
      {"just before the present", {{Step::present, huge}}, {8192, 8192}},
      {"before the drawing reaches the renderer", {{Step::flush, huge}}, {8192, 8192}},
      {"before the drawing, and back before the size is asked",
       {{Step::flush, huge}, {Step::size_check, {1280, 960}}},
       {1280, 960}},
  };
  // The cases' processes forked from this one, which has the Xvfb to end.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const Case& c : cases) {
    EXPECT_EXIT(_exit(draw_through_resizes(xvfb.display(), c.resizes, c.expected)),
                ::testing::ExitedWithCode(0), "")
        << c.name;
  }
  GTEST_FLAG_SET(death_test_style, style);
}

// Key events as SDL delivers them: a key down, and for printable keys the
// text the layout makes of it.
SDL_Event key_down(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event text_input(const char* text) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, text, sizeof event.text.text - 1);
  return event;
}

TEST(WindowHost, KeysReachTheMachineAsAPcBuffersThem) {
  auto window = open_window();
  ASSERT_TRUE(window);
  using Keys = std::vector<std::pair<uint8_t, uint8_t>>;
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    Keys expected;
  };
  const Case cases[] = {
      {"letter", {key_down(SDL_SCANCODE_A, SDLK_a), text_input("a")}, {{'a', 0x1E}}},
      {"shifted letter",
       {key_down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT), key_down(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT),
        text_input("A")},
       {{'A', 0x1E}}},
      {"digit", {key_down(SDL_SCANCODE_3, SDLK_3), text_input("3")}, {{'3', 0x04}}},
      {"space", {key_down(SDL_SCANCODE_SPACE, SDLK_SPACE), text_input(" ")}, {{' ', 0x39}}},
      {"enter", {key_down(SDL_SCANCODE_RETURN, SDLK_RETURN)}, {{0x0D, 0x1C}}},
      {"keypad enter", {key_down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)}, {{0x0D, 0x1C}}},
      {"escape", {key_down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}, {{0x1B, 0x01}}},
      {"backspace", {key_down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)}, {{0x08, 0x0E}}},
      {"tab", {key_down(SDL_SCANCODE_TAB, SDLK_TAB)}, {{0x09, 0x0F}}},
      {"arrow", {key_down(SDL_SCANCODE_UP, SDLK_UP)}, {{0x00, 0x48}}},
      {"function key", {key_down(SDL_SCANCODE_F3, SDLK_F3)}, {{0x00, 0x3D}}},
      {"ctrl letter", {key_down(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL)}, {{0x03, 0x2E}}},
      {"text beyond ASCII",
       {key_down(SDL_SCANCODE_SEMICOLON, 0xE9), text_input("\xC3\xA9")},
       {{0x00, 0x27}}},
      {"text of several characters",
       {text_input("o\xE2\x82\xACk")},
       {{'o', 0x00}, {0x00, 0x00}, {'k', 0x00}}},
      {"two keys in one batch",
       {key_down(SDL_SCANCODE_X, SDLK_x), text_input("x"), key_down(SDL_SCANCODE_DOWN, SDLK_DOWN)},
       {{'x', 0x2D}, {0x00, 0x50}}},
      {"modifier alone", {key_down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL)}, {}},
      {"F11 is the window's", {key_down(SDL_SCANCODE_F11, SDLK_F11)}, {}},
      {"Alt+Enter is the window's",
       {key_down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT),
        key_down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)},
       {}},
  };
  for (const Case& c : cases) {
    FakeMachine machine;
    for (SDL_Event event : c.events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    window->pace(0, machine);
    EXPECT_EQ(machine.keys, c.expected) << c.name;
    EXPECT_EQ(machine.stops, 0) << c.name;
  }
}

TEST(WindowHost, F11AndAltEnterToggleFullScreen) {
  auto window = open_window();
  ASSERT_TRUE(window);
  FakeMachine machine;
  ASSERT_FALSE(window->fullscreen());
  SDL_Event f11 = key_down(SDL_SCANCODE_F11, SDLK_F11);
  SDL_PushEvent(&f11);
  window->pace(0, machine);
  EXPECT_TRUE(window->fullscreen());
  SDL_Event held = f11;
  held.key.repeat = 1;  // holding F11 does not flicker
  SDL_PushEvent(&held);
  window->pace(0, machine);
  EXPECT_TRUE(window->fullscreen());
  SDL_Event alt_enter = key_down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT);
  SDL_PushEvent(&alt_enter);
  window->pace(0, machine);
  EXPECT_FALSE(window->fullscreen());
  EXPECT_TRUE(machine.keys.empty());
}

TEST(WindowHost, F12AndF10CaptureIntoTheCurrentFolderAndNeverReachTheMachine) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::string name = (std::filesystem::temp_directory_path() / "window_keys.XXXXXX").string();
  const std::filesystem::path folder = mkdtemp(name.data());
  std::filesystem::current_path(folder);
  {
    auto window = open_window();
    ASSERT_TRUE(window);
    window->capture().set_video_settings({{160, 120}, 0});
    FakeMachine machine;
    testing::internal::CaptureStderr();
    window->present(pattern(320, 200));
    const SDL_Event keys[] = {key_down(SDL_SCANCODE_F12, SDLK_F12),
                              key_down(SDL_SCANCODE_F10, SDLK_F10)};
    for (SDL_Event event : keys) SDL_PushEvent(&event);
    window->pace(0, machine);
    EXPECT_TRUE(window->capture().recording());
    SDL_Event held = keys[1];
    held.key.repeat = 1;  // holding F10 does not stop it again
    SDL_PushEvent(&held);
    window->pace(0, machine);
    EXPECT_TRUE(window->capture().recording());
    for (int64_t n = 1; n < 5; ++n) {
      pc::Picture picture = pattern(320, 200);
      picture.frame_number = n;
      window->present(picture);
    }
    SDL_Event again = keys[1];
    SDL_PushEvent(&again);
    window->pace(0, machine);
    EXPECT_FALSE(window->capture().recording());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(machine.keys.empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "intro-shot-0001.png")) << said;
    EXPECT_TRUE(std::filesystem::exists(folder / "intro-video-0001.mp4")) << said;
  }
  std::filesystem::current_path(before);
  std::filesystem::remove_all(folder);
}

TEST(WindowHost, ClosingTheWindowAsksTheMachineToStop) {
  auto window = open_window();
  ASSERT_TRUE(window);
  FakeMachine machine;
  window->pace(0, machine);
  EXPECT_EQ(machine.stops, 0);
  SDL_Event quit;
  std::memset(&quit, 0, sizeof quit);
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  window->pace(0, machine);
  EXPECT_EQ(machine.stops, 1);
  EXPECT_TRUE(window->stop_requested());
}

TEST(WindowHost, AStopFromASignalReachesTheMachineOnce) {
  auto window = open_window();
  ASSERT_TRUE(window);
  FakeMachine machine;
  window->request_stop_from_signal();
  EXPECT_EQ(machine.stops, 0);  // nothing happens inside the handler
  window->pace(0, machine);
  window->pace(0, machine);
  EXPECT_EQ(machine.stops, 1);
  EXPECT_TRUE(window->stop_requested());
}

TEST(WindowHost, PacesVirtualTimeAgainstTheWallClock) {
  FakeClock clock;
  auto window = open_silent_window(clock);  // paced by the wall clock
  ASSERT_TRUE(window);
  FakeMachine machine;
  constexpr int64_t ms = 1'000'000;
  struct Step {
    const char* name;
    milliseconds busy;  // the machine's work before the pacing point
    int64_t virtual_ms;
    milliseconds slept;
  };
  const Step steps[] = {
      // Virtual time counts from the first call, whatever its value.
      {"the first call", milliseconds(0), 5'000, milliseconds(0)},
      {"60 ms on", milliseconds(0), 5'060, milliseconds(60)},
      {"20 ms on, after 5 ms of work", milliseconds(5), 5'080, milliseconds(15)},
      // Far behind: no racing to catch up, and the next steps are paced again.
      {"300 ms behind", milliseconds(300), 5'100, milliseconds(0)},
      {"40 ms on from there", milliseconds(0), 5'140, milliseconds(40)},
      // A little behind (less than the limit) is made up without sleeping.
      {"60 ms behind", milliseconds(80), 5'160, milliseconds(0)},
      {"caught up", milliseconds(0), 5'220, milliseconds(0)},
      {"and paced again", milliseconds(0), 5'240, milliseconds(20)},
  };
  for (const Step& step : steps) {
    clock.pass(step.busy);
    window->pace(step.virtual_ms * ms, machine);
    EXPECT_EQ(clock.slept(), step.slept) << step.name;
  }
}

TEST(WindowHost, OnceSoundFlowsPacesByTheDeviceWithinFortyMilliseconds) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // plays in real time, to nothing
  SchedulerWatch clock;
  auto window = open_window(clock);
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->plays_sound());
  FakeMachine machine;
  constexpr size_t frames_per_ms = AudioConverter::rate_hz / 1000;
  constexpr size_t budget_frames = 40 * frames_per_ms;
  // A burst ahead of time: the machine waits until the device has played it.
  const std::vector<int16_t> burst(2 * 300 * frames_per_ms, 0);
  window->audio_frames(burst.data(), burst.size() / 2);
  auto start = steady_clock::now();
  window->pace(0, machine);
  EXPECT_GE(steady_clock::now() - start, milliseconds(300 - 40));
  EXPECT_LE(window->audio_queued_frames(), budget_frames);
  // Retraces' worth of sound, as the machine hands it over: the queue never
  // holds more than the budget, and the pacing lets the machine go on before
  // it runs dry (which it would, were the machine held longer than the
  // device needs). A retrace where the scheduler held this thread up is no
  // measure of that.
  const std::vector<int16_t> retrace(2 * 685, 0);  // 1/70.086 s at 48 kHz
  start = steady_clock::now();
  clock.asked();
  constexpr int retraces = 35;
  int held_up = 0;
  for (int i = 0; i < retraces; ++i) {
    window->audio_frames(retrace.data(), retrace.size() / 2);
    EXPECT_LE(window->audio_queued_frames(), budget_frames);
    clock.start();
    window->pace(0, machine);
    const size_t queued = window->audio_queued_frames();
    if (!clock.in_time()) {
      ++held_up;
      continue;
    }
    EXPECT_GT(queued, 0u) << "retrace " << i;
  }
  // Never ahead of the device (a busy machine only makes it later), and held
  // no longer than the device took to play what came: the window's own
  // sleeps, which the scheduler's delays are not part of. (SDL's audio
  // thread keeps time on a busy machine: SDL runs it at the highest priority
  // it is allowed.)
  EXPECT_GE(steady_clock::now() - start, milliseconds(retraces * 685 / 48 - 40));
  EXPECT_LE(clock.asked(), milliseconds(retraces * 685 / 48 + 150));
  if (held_up > 0)
    std::printf("held up by the scheduler at %d of %d retraces\n", held_up, retraces);
}

TEST(WindowHost, ADeviceThatStopsPlayingDoesNotStopTheShow) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  FakeClock clock;
  auto window = open_window(clock);
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->plays_sound());
  SDL_PauseAudioDevice(window->audio_device(), 1);
  const std::vector<int16_t> sound(2 * 48 * 300, 0);
  window->audio_frames(sound.data(), sound.size() / 2);
  FakeMachine machine;
  window->pace(0, machine);
  // Given up on after 100 ms without progress (and a sleep slice).
  const auto waited = clock.slept();
  EXPECT_GE(waited, milliseconds(100));
  EXPECT_LE(waited, milliseconds(110));
  EXPECT_EQ(window->audio_queued_frames(), 0u) << "what it did not play is dropped";
  // Meanwhile the wall clock paces the machine.
  window->audio_frames(sound.data(), 685);
  window->pace(30'000'000, machine);
  EXPECT_EQ(clock.slept(), milliseconds(30));
}

TEST(WindowHost, WithoutASoundDeviceSaysSoInOneLineAndRunsSilent) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ::testing::internal::CaptureStderr();
  FakeClock clock;
  auto window = open_window(clock);
  const std::string said = ::testing::internal::GetCapturedStderr();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_TRUE(window);
  EXPECT_FALSE(window->plays_sound());
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("silent"), std::string::npos) << said;
  // Sound given to it goes nowhere, and the wall clock paces the machine.
  const std::vector<int16_t> sound(2 * 4800, 0);
  window->audio_frames(sound.data(), 4800);
  FakeMachine machine;
  window->pace(0, machine);
  window->pace(30'000'000, machine);
  EXPECT_EQ(clock.slept(), milliseconds(30));
}

constexpr int64_t ms_ns = 1'000'000;
// One retrace of the machine, and its sound at 48 kHz.
constexpr int64_t retrace_ns = 14'268'000;
constexpr size_t retrace_frames = 685;

TEST(WindowHost, CountsPicturesShownWhenDueAndThoseLateOrNeverShown) {
  FakeClock clock;
  auto window = open_silent_window(clock);  // paced by the wall clock
  ASSERT_TRUE(window);
  FakeMachine machine;
  const pc::Picture picture = pattern(320, 200);
  struct Step {
    const char* name;
    int pictures;  // presented before the pacing point
    milliseconds busy;
    int64_t virtual_ns;
    int64_t presented;
    int64_t dropped;
  };
  const Step steps[] = {
      {"the first picture", 1, milliseconds(0), 0, 1, 0},
      {"the next retrace, on time", 1, milliseconds(0), retrace_ns, 2, 0},
      {"three retraces' work in one", 1, milliseconds(60), 2 * retrace_ns, 3, 1},
      {"a picture replaced before it was due", 2, milliseconds(0), 200 * ms_ns, 4, 2},
      {"waiting for a key, no picture", 0, milliseconds(0), 210 * ms_ns, 4, 2},
  };
  for (const Step& step : steps) {
    for (int i = 0; i < step.pictures; ++i) window->present(picture);
    clock.pass(step.busy);
    window->pace(step.virtual_ns, machine);
    const WindowCounters counters = window->counters();
    EXPECT_EQ(counters.frames_presented, step.presented) << step.name;
    EXPECT_EQ(counters.frames_dropped, step.dropped) << step.name;
  }
  EXPECT_FALSE(window->counters().sound);
  EXPECT_EQ(window->counters().audio_underruns, 0);
}

TEST(WindowHost, CountsTheSoundRunningDryButNotAfterItsEnd) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SchedulerWatch clock;
  auto window = open_window(clock);
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->plays_sound());
  FakeMachine machine;
  const pc::Picture picture = pattern(320, 200);
  const std::vector<int16_t> retrace(2 * retrace_frames, 0);
  // Two retraces' sound: enough for the device to start playing.
  window->present(picture);
  window->audio_frames(retrace.data(), retrace_frames);
  window->audio_frames(retrace.data(), retrace_frames);
  clock.start();
  window->pace(0, machine);
  // Fed in time, the device has not run dry (unless the scheduler held this
  // thread up: the dry spell then begins here, and is the one below).
  if (clock.in_time()) EXPECT_EQ(window->counters().audio_underruns, 0);
  // The machine is held up far longer than the queue lasts: the device
  // plays silence, and the picture after it is late by as much.
  std::this_thread::sleep_for(milliseconds(80));
  // (A device thread that the scheduler kept waiting is given the time.)
  const auto dry_by = steady_clock::now() + std::chrono::seconds(10);
  while (window->counters().audio_underruns == 0 && steady_clock::now() < dry_by) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  // The device stands still from here until the sound is over, so that the
  // retrace below cannot run dry as well, however long this thread waits.
  SDL_LockAudioDevice(window->audio_device());
  window->present(picture);
  window->audio_frames(retrace.data(), retrace_frames);
  window->pace(retrace_ns, machine);
  WindowCounters counters = window->counters();
  EXPECT_TRUE(counters.sound);
  EXPECT_EQ(counters.audio_underruns, 1);
  EXPECT_EQ(counters.frames_presented, 2);
  EXPECT_EQ(counters.frames_dropped, 1);
  // The most ever queued was those two retraces' sound, on top of the
  // device's own buffer.
  EXPECT_GE(counters.audio_lead_max_ms, 28.0);
  EXPECT_LE(counters.audio_lead_max_ms, 40.0);
  // Once the sound is over, the silence that follows is no underrun.
  window->finish();
  SDL_UnlockAudioDevice(window->audio_device());
  std::this_thread::sleep_for(milliseconds(60));
  EXPECT_EQ(window->counters().audio_underruns, 1);
}

TEST(WindowHost, ASoundDeviceThatGoesAwayLeavesASilentShowPacedByTheWallClock) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  FakeClock clock;
  auto window = open_window(clock);
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->plays_sound());
  FakeMachine machine;
  const std::vector<int16_t> retrace(2 * retrace_frames, 0);
  window->audio_frames(retrace.data(), retrace_frames);
  window->pace(0, machine);
  SDL_Event removed;
  std::memset(&removed, 0, sizeof removed);
  removed.adevice.type = SDL_AUDIODEVICEREMOVED;
  removed.adevice.which = window->audio_device();
  removed.adevice.iscapture = 0;
  ASSERT_EQ(SDL_PushEvent(&removed), 1);
  ::testing::internal::CaptureStderr();
  window->audio_frames(retrace.data(), retrace_frames);
  window->pace(retrace_ns, machine);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(window->plays_sound());
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("silent"), std::string::npos) << said;
  // The wall clock paces from here, and sound given to it goes nowhere.
  window->audio_frames(retrace.data(), retrace_frames);
  clock.slept();
  window->pace(retrace_ns + 30 * ms_ns, machine);
  EXPECT_EQ(clock.slept(), milliseconds(30));  // counted from the last pace
  EXPECT_EQ(window->audio_queued_frames(), 0u);
  EXPECT_EQ(machine.stops, 0);
}

void push_key(SDL_Scancode scancode, SDL_Keycode sym) {
  SDL_Event event = key_down(scancode, sym);
  SDL_PushEvent(&event);
}

// A window paced by the wall clock, shown a picture and paused: the machine
// is held at the second pacing point (a pause takes effect at the pacing
// point where it is seen).
std::unique_ptr<WindowHost> open_paused_window(FakeClock& clock, FakeMachine& machine) {
  auto window = open_silent_window(clock);
  if (!window) return window;
  window->present(pattern(320, 200));
  window->pace(0, machine);
  push_key(SDL_SCANCODE_PAUSE, SDLK_PAUSE);
  window->pace(retrace_ns, machine);
  return window;
}

TEST(WindowHost, PausedTheMachineWaitsUntilF9AndF4StepsOnePacingPoint) {
  FakeClock clock;
  FakeMachine machine;
  auto window = open_paused_window(clock, machine);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->paused());
  EXPECT_EQ(window->overlay().rfind("paused  ", 0), 0u) << window->overlay();
  struct Step {
    const char* name;
    SDL_Scancode scancode;  // pressed once the window has waited half a second
    SDL_Keycode sym;
    bool paused_after;
  };
  const Step steps[] = {
      {"F4 lets one pacing point by", SDL_SCANCODE_F4, SDLK_F4, true},
      {"F4 again", SDL_SCANCODE_F4, SDLK_F4, true},
      {"F9 goes on", SDL_SCANCODE_F9, SDLK_F9, false},
  };
  int64_t now_ns = retrace_ns;
  for (const Step& step : steps) {
    clock.slept();
    clock.after_sleeps(125, [&step] { push_key(step.scancode, step.sym); });
    now_ns += retrace_ns;
    window->pace(now_ns, machine);
    EXPECT_EQ(window->paused(), step.paused_after) << step.name;
    EXPECT_EQ(clock.slept(), milliseconds(500)) << step.name;
  }
  // Playing again, paced from where it went on.
  window->pace(now_ns + retrace_ns, machine);
  EXPECT_EQ(clock.slept(), std::chrono::nanoseconds(retrace_ns));
  EXPECT_TRUE(machine.keys.empty());
  EXPECT_TRUE(machine.given_up.empty());
}

TEST(WindowHost, EveryF4OfOneBatchOfEventsStepsAFrameOfItsOwn) {
  FakeClock clock;
  FakeMachine machine;
  auto window = open_paused_window(clock, machine);
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->paused());
  // Three presses read in one go, as a quick hand or another client's
  // xdotool brings them: three pacing points go by at once.
  for (int i = 0; i < 3; ++i) push_key(SDL_SCANCODE_F4, SDLK_F4);
  int64_t now_ns = retrace_ns;
  clock.slept();
  for (int i = 0; i < 3; ++i) {
    // A window that waits here would be let go half a second later.
    clock.after_sleeps(125, [] { push_key(SDL_SCANCODE_F4, SDLK_F4); });
    now_ns += retrace_ns;
    window->pace(now_ns, machine);
    EXPECT_EQ(clock.slept(), std::chrono::nanoseconds(0)) << "step " << i + 1;
  }
  // Then it waits again.
  clock.after_sleeps(125, [] { push_key(SDL_SCANCODE_F9, SDLK_F9); });
  now_ns += retrace_ns;
  window->pace(now_ns, machine);
  EXPECT_FALSE(window->paused());
  EXPECT_EQ(clock.slept(), milliseconds(500));
}

TEST(WindowHost, AfterStepsWhilePausedPictureAndSoundGoOnInStepAtOnce) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  FakeClock clock;
  auto window = open_window(clock);
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->plays_sound());
  // The device takes nothing: what the window queues stays there to count.
  SDL_PauseAudioDevice(window->audio_device(), 1);
  FakeMachine machine;
  const std::vector<int16_t> retrace(2 * retrace_frames, 0);
  int64_t now_ns = 0;
  auto next_retrace = [&] {
    window->audio_frames(retrace.data(), retrace_frames);
    window->present(pattern(320, 200));
    window->pace(now_ns, machine);
    now_ns += retrace_ns;
  };
  next_retrace();
  push_key(SDL_SCANCODE_PAUSE, SDLK_PAUSE);
  next_retrace();
  ASSERT_TRUE(window->paused());
  const size_t held = window->audio_queued_frames();
  // 60 frames stepped, as many F4s: 0.86 s of the show.
  for (int i = 0; i < 60; ++i) {
    push_key(SDL_SCANCODE_F4, SDLK_F4);
    next_retrace();
  }
  EXPECT_LE(window->audio_queued_frames(), held + retrace_frames);
  clock.slept();
  push_key(SDL_SCANCODE_PAUSE, SDLK_PAUSE);
  next_retrace();
  EXPECT_FALSE(window->paused());
  // Nothing of the stepped frames' sound, nor of the sound held before
  // them, is played before the machine goes on.
  EXPECT_EQ(clock.slept(), milliseconds(0));
  EXPECT_EQ(window->audio_queued_frames(), 0u);
  // The most ever queued: what was held at the pause, and the sound of the
  // frame made before the pause took effect (on top of the device's buffer).
  EXPECT_LE(window->counters().audio_lead_max_ms,
            static_cast<double>(held + retrace_frames) * 1000 / AudioConverter::rate_hz + 10);
  // The next retrace's sound is queued for the device.
  next_retrace();
  EXPECT_EQ(window->audio_queued_frames(), retrace_frames);
  EXPECT_EQ(machine.keys.size(), 0u);
}

TEST(WindowHost, SeeksEndTheRunForTheFrameAskedForAndKeepTheMenuDigit) {
  FakeClock clock;
  auto window = open_window(clock);
  ASSERT_TRUE(window);
  int scanned_with = -1;
  window->set_timeline_source([&](int digit) {
    scanned_with = digit;
    return Timeline({{"title", 30}, {"digits", 2134}, {"page1", 2588}});
  });
  FakeMachine machine;
  // Before a digit was typed there are no scenes to go to.
  push_key(SDL_SCANCODE_F8, SDLK_F8);
  window->pace(0, machine);
  EXPECT_EQ(window->take_seek(), std::nullopt);
  EXPECT_EQ(window->overlay(), "type the port digit first");
  // The digit reaches the machine, and is kept.
  SDL_Event digit = key_down(SDL_SCANCODE_2, SDLK_2);
  SDL_PushEvent(&digit);
  SDL_Event text = text_input("2");
  SDL_PushEvent(&text);
  window->pace(0, machine);
  EXPECT_EQ(window->menu_digit(), 2);
  EXPECT_EQ(machine.keys, (std::vector<std::pair<uint8_t, uint8_t>>{{'2', 0x03}}));

  struct Case {
    const char* name;
    int64_t shown;  // the frame on the screen
    SDL_Scancode scancode;
    SDL_Keycode sym;
    std::optional<int64_t> target;
  };
  const Case cases[] = {
      {"F8: the next scene", 100, SDL_SCANCODE_F8, SDLK_F8, 2134},
      {"F7: this scene's start", 2300, SDL_SCANCODE_F7, SDLK_F7, 2134},
      {"F7 just after it: the one before", 2140, SDL_SCANCODE_F7, SDLK_F7, 30},
      {"F6: 10 s on", 2300, SDL_SCANCODE_F6, SDLK_F6, 3001},
      {"F5: 10 s back", 2300, SDL_SCANCODE_F5, SDLK_F5, 1600},
      {"F5 near the start: power-on", 300, SDL_SCANCODE_F5, SDLK_F5, 0},
      {"Home: the title", 2300, SDL_SCANCODE_HOME, SDLK_HOME, 30},
      {"F8 in the last scene: nowhere", 2600, SDL_SCANCODE_F8, SDLK_F8, std::nullopt},
  };
  for (const Case& c : cases) {
    pc::Picture picture = pattern(320, 200);
    picture.frame_number = c.shown;
    window->present(picture);
    machine.given_up.clear();
    push_key(c.scancode, c.sym);
    window->pace(frame_start_ns(c.shown), machine);
    EXPECT_EQ(window->take_seek(), c.target) << c.name;
    EXPECT_EQ(machine.given_up.size(), c.target ? 1u : 0u) << c.name;
    EXPECT_EQ(window->take_seek(), std::nullopt) << c.name << ": taken once";
    window->restart_sound();
  }
  EXPECT_EQ(scanned_with, 2);
  EXPECT_EQ(machine.keys.size(), 1u) << "the keys were the window's";

  // A run writing files has no seeks.
  window->allow_seeks(false);
  push_key(SDL_SCANCODE_F6, SDLK_F6);
  window->pace(0, machine);
  EXPECT_EQ(window->take_seek(), std::nullopt);
  EXPECT_EQ(window->overlay(), "no seeking while files are written");
}

// Keys read in one batch of events with a seek's key, after it: the machine
// of the seek's key is thrown away, and they reach the fresh one.
TEST(WindowHost, KeysAfterASeekInOneBatchReachTheFreshMachineInOrder) {
  FakeClock clock;
  auto window = open_window(clock);
  ASSERT_TRUE(window);
  window->set_menu_digit(2);
  window->set_timeline_source([](int) {
    return Timeline({{"title", 30}, {"digits", 2134}, {"page1", 2588}});
  });
  using Keys = std::vector<std::pair<uint8_t, uint8_t>>;
  struct Case {
    const char* name;
    std::vector<SDL_Event> events;  // read in one go, the frame 100 shown
    int64_t first_seek;
    // What the fresh machine got at its first pacing point, and the seek it
    // asked for there, if any.
    Keys fresh_keys;
    std::optional<int64_t> second_seek;
  };
  const Case cases[] = {
      {"F8 and space",
       {key_down(SDL_SCANCODE_F8, SDLK_F8), key_down(SDL_SCANCODE_SPACE, SDLK_SPACE),
        text_input(" ")},
       2134,
       {{' ', 0x39}},
       std::nullopt},
      {"F6 and a",
       {key_down(SDL_SCANCODE_F6, SDLK_F6), key_down(SDL_SCANCODE_A, SDLK_a), text_input("a")},
       801,
       {{'a', 0x1E}},
       std::nullopt},
      {"F8 twice: the scene after the next",
       {key_down(SDL_SCANCODE_F8, SDLK_F8), key_down(SDL_SCANCODE_F8, SDLK_F8)},
       2134,
       {},
       2588},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine old_machine;
    pc::Picture picture = pattern(320, 200);
    picture.frame_number = 100;
    window->present(picture);
    for (SDL_Event event : c.events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    window->pace(frame_start_ns(100), old_machine);
    EXPECT_EQ(window->take_seek(), c.first_seek);
    EXPECT_TRUE(old_machine.keys.empty());
    window->restart_sound();
    // The fresh machine, unseen up to the frame sought, shows it.
    FakeMachine fresh_machine;
    picture.frame_number = c.first_seek;
    window->present(picture);
    window->pace(frame_start_ns(c.first_seek), fresh_machine);
    EXPECT_EQ(fresh_machine.keys, c.fresh_keys);
    EXPECT_EQ(window->take_seek(), c.second_seek);
    window->restart_sound();
    window->pace(frame_start_ns(c.first_seek), fresh_machine);
    EXPECT_EQ(fresh_machine.keys, c.fresh_keys) << "nothing left over";
  }
}

TEST(WindowHost, ThePointerHidesWhileTheShowPlaysAndComesBackWhenMoved) {
  FakeClock clock;
  auto window = open_window(clock);
  ASSERT_TRUE(window);
  FakeMachine machine;
  window->pace(0, machine);
  EXPECT_FALSE(window->pointer_shown());
  SDL_Event moved;
  std::memset(&moved, 0, sizeof moved);
  moved.type = SDL_MOUSEMOTION;
  SDL_PushEvent(&moved);
  window->pace(0, machine);
  EXPECT_TRUE(window->pointer_shown());
  clock.pass(milliseconds(1400));
  window->pace(0, machine);
  EXPECT_TRUE(window->pointer_shown());
  clock.pass(milliseconds(200));
  window->pace(0, machine);
  EXPECT_FALSE(window->pointer_shown());
}

// The pure white pixels the window shows inside `region`: the overlay's
// letters (the test pictures have no white).
int white_in(const std::vector<uint8_t>& rgb, Size window, Rect region) {
  int white = 0;
  for (int y = region.y; y < region.y + region.height; ++y) {
    for (int x = region.x; x < region.x + region.width; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * window.width + x) * 3];
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) ++white;
    }
  }
  return white;
}

TEST(WindowHost, FillingShowsThePictureScaledAsTheVideosAreAndF2SwitchesBack) {
  FakeClock clock;
  auto window = open_silent_window(clock);
  ASSERT_TRUE(window);
  window->set_up({.fill = true});
  FakeMachine machine;
  struct Case {
    Size window;
    Size picture;
  };
  const Case cases[] = {
      {{1920, 1080}, {320, 200}},  // 4.5 window pixels a column, 5.4 a row
      {{1920, 1080}, {720, 400}},
      {{1366, 768}, {320, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(case_name(c.picture, c.window));
    const pc::Picture picture = pattern(c.picture.width, c.picture.height);
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(shown_at(*window, machine, c.window, picture, rgb));
    ASSERT_EQ(rgb.size(), static_cast<size_t>(c.window.width) * c.window.height * 3);
    // Exactly the scaler's pixels in the area, black around it.
    const Rect area = screen_rect(c.window, true);
    ScreenScaler scaler({area.width, area.height});
    std::vector<uint8_t> bgr0(static_cast<size_t>(area.width) * area.height * 4);
    scaler.scale(picture, bgr0.data(), area.width * 4);
    int wrong = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < c.window.height; ++y) {
      for (int x = 0; x < c.window.width; ++x) {
        const uint8_t* got = &rgb[(static_cast<size_t>(y) * c.window.width + x) * 3];
        uint8_t want[3] = {0, 0, 0};
        if (x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height) {
          const uint8_t* p =
              &bgr0[(static_cast<size_t>(y - area.y) * area.width + (x - area.x)) * 4];
          want[0] = p[2], want[1] = p[1], want[2] = p[0];
        }
        if (std::memcmp(got, want, 3) != 0 && wrong++ == 0) first_x = x, first_y = y;
      }
    }
    EXPECT_EQ(wrong, 0) << "first at (" << first_x << ", " << first_y << ")";
  }
  // F2: whole multiples again, the picture sharp by nearest neighbour.
  const pc::Picture picture = pattern(320, 200);
  window->present(picture);
  push_key(SDL_SCANCODE_F2, SDLK_F2);
  window->pace(0, machine);
  EXPECT_FALSE(window->fill());
  EXPECT_EQ(window->overlay(), "start  0:00.0\nwhole multiples 960x720");
  clock.pass(std::chrono::seconds(2));  // the overlay gone
  EXPECT_EQ(check_shown(window->read_back_rgb(), {1366, 768}, screen_rect({1366, 768}), picture),
            "");
  EXPECT_TRUE(machine.keys.empty());
}

TEST(WindowHost, EveryHostKeyButF1IsFollowedByWhereTheShowIsAndWhatItDid) {
  const testing_support::ScratchFolder folder;
  const InFolder in_folder(folder.path());
  {
    FakeClock clock;
    auto window = open_silent_window(clock);
    ASSERT_TRUE(window);
    window->capture().set_video_settings({{160, 120}, 0});
    SDL_SetWindowSize(window->sdl_window(), 1600, 900);
    FakeMachine machine;
    window->present(pattern(320, 200));
    window->pace(0, machine);
    struct Case {
      SDL_Scancode scancode;
      SDL_Keycode sym;
      const char* overlay;
      const char* status;
      int pictures_after;  // presented after the key, before the next
    };
    const Case cases[] = {
        {SDL_SCANCODE_F2, SDLK_F2, "start  0:00.0\nfilled at 4:3 1200x900", "", 0},
        {SDL_SCANCODE_F2, SDLK_F2, "start  0:00.0\nwhole multiples 960x720", "", 0},
        {SDL_SCANCODE_F12, SDLK_F12, "start  0:00.0\nscreenshot intro-shot-0001.png", "", 0},
        {SDL_SCANCODE_F10, SDLK_F10, "start  0:00.0\nrecording intro-video-0001.mp4 (F10 stops)",
         "recording", 141},
        {SDL_SCANCODE_F10, SDLK_F10, "start  0:02.0\nrecorded intro-video-0001.mp4 (2.0 s)", "", 0},
        {SDL_SCANCODE_F4, SDLK_F4, "start  0:02.0\nF4 steps only while paused", "", 0},
        {SDL_SCANCODE_F11, SDLK_F11, "start  0:02.0\nfull screen", "", 0},
        {SDL_SCANCODE_F11, SDLK_F11, "start  0:02.0\nin a window", "", 0},
    };
    testing::internal::CaptureStderr();
    int64_t frame = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(SDL_GetKeyName(c.sym));
      push_key(c.scancode, c.sym);
      window->pace(frame_start_ns(frame), machine);
      EXPECT_EQ(window->overlay(), c.overlay);
      EXPECT_EQ(window->status(), c.status);
      for (int n = 0; n < c.pictures_after; ++n) {
        pc::Picture picture = pattern(320, 200);
        picture.frame_number = ++frame;
        window->present(picture);
        window->pace(frame_start_ns(frame), machine);
      }
    }
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(machine.keys.empty());
  }
}

TEST(WindowHost, APausedScreenSaysSoForAsLongAsItIs) {
  FakeClock clock;
  FakeMachine machine;
  auto window = open_paused_window(clock, machine);
  ASSERT_TRUE(window);
  const Size size = window->window_size();
  const Rect area = screen_rect(size);
  const Rect top{area.x, area.y, area.width, area.height / 4};
  const Rect bottom{area.x, area.y + area.height * 3 / 4, area.width / 2, area.height / 4};
  struct Moment {
    const char* name;
    milliseconds later;
    bool note;  // the line after the key shows at the top
  };
  const Moment moments[] = {
      {"just paused", milliseconds(0), true},
      {"the note faded", milliseconds(2000), false},
      {"a minute on", milliseconds(60'000), false},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    clock.pass(m.later);
    const std::vector<uint8_t> rgb = window->read_back_rgb();
    ASSERT_FALSE(rgb.empty());
    EXPECT_EQ(window->status(), "paused");
    EXPECT_GT(white_in(rgb, size, bottom), 50) << "the paused line";
    EXPECT_EQ(white_in(rgb, size, top) > 0, m.note);
  }
  // Going on, the line goes.
  clock.after_sleeps(1, [] { push_key(SDL_SCANCODE_F9, SDLK_F9); });
  window->pace(2 * retrace_ns, machine);
  EXPECT_FALSE(window->paused());
  EXPECT_EQ(window->status(), "");
  clock.pass(std::chrono::seconds(2));
  EXPECT_EQ(white_in(window->read_back_rgb(), size, bottom), 0);
}

TEST(WindowHost, F1ShowsTheWindowsKeysOverTheScreenUntilPressedAgain) {
  FakeClock clock;
  auto window = open_silent_window(clock);
  ASSERT_TRUE(window);
  FakeMachine machine;
  window->present(pattern(320, 200));
  window->pace(0, machine);
  const Size size = window->window_size();
  const Rect area = screen_rect(size);
  const Rect middle{area.x + area.width / 4, area.y + area.height / 4, area.width / 2,
                    area.height / 2};
  struct Press {
    const char* name;
    bool repeat;
    bool shown_after;
  };
  const Press presses[] = {
      {"F1", false, true},
      {"F1 held: no flicker", true, true},
      {"F1 again", false, false},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(p.name);
    SDL_Event f1 = key_down(SDL_SCANCODE_F1, SDLK_F1);
    f1.key.repeat = p.repeat;
    SDL_PushEvent(&f1);
    window->pace(0, machine);
    clock.pass(std::chrono::seconds(5));  // it stays: no fading
    EXPECT_EQ(window->help_shown(), p.shown_after);
    EXPECT_EQ(white_in(window->read_back_rgb(), size, middle) > 200, p.shown_after);
  }
  EXPECT_TRUE(machine.keys.empty()) << "F1 never reaches the machine";
  EXPECT_EQ(machine.stops, 0);
}

}  // namespace
}  // namespace host
