/*
 * Drives a TimelineControl with a fake clock, view and machine, and checks what each key asks of
 * them. A key's calls on the view are recorded in order, and a seek also makes the machine give
 * up. The target then waits until take_seek() fetches it, and restart() follows before the next
 * seek. The control remembers the frame last made, the pause and its steps, so tests call
 * picture_made() first and empty the view with take() before what they check.
 */
#include "host/window/timeline_control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace host {
namespace {

using std::chrono::milliseconds;

// A clock that moves only when the test says so.
class FakeClock : public WallClock {
 public:
  time_point now() const override { return now_; }
  // Sleeping only moves the time on, so no test really waits.
  void sleep_for(duration length) override { now_ += length; }
  void pass(duration length) { now_ += length; }

 private:
  // An hour past the epoch, so a time point that was never set differs from now().
  time_point now_ = time_point(std::chrono::hours(1));
};

// What the keys asked of the screen and the sound, in order.
class FakeView : public TimelineView {
 public:
  void hold_sound(bool held) override { calls.push_back(held ? "hold" : "play"); }
  void drop_held_sound() override { calls.push_back("drop"); }
  void show_overlay(const std::string& text) override { calls.push_back("overlay " + text); }
  void redraw() override { calls.push_back("draw"); }

  // Hands over the calls and leaves the list empty, so each check sees only what came since the
  // last one.
  std::vector<std::string> take() { return std::exchange(calls, {}); }
  std::vector<std::string> calls;
};

class FakeMachine : public pc::MachineInput {
 public:
  void press_key(uint8_t, uint8_t) override {}
  void request_stop() override {}
  // Keeps the message alone; the number that comes with it is not checked.
  void give_up(const std::string& message, int) override { given_up.push_back(message); }
  std::vector<std::string> given_up;
};

// A frame lasts about 14.27 ms, so these scenes start at about 0.43, 30.45 and 36.93 s.
Timeline three_scenes() {
  return Timeline({{"title", 30}, {"digits", 2134}, {"page1", 2588}});
}

using Calls = std::vector<std::string>;

class TimelineControlTest : public ::testing::Test {
 protected:
  FakeClock clock;
  FakeView view;
  FakeMachine machine;
  TimelineControl control{clock, view};
  int scans = 0;

  void with_scenes(int digit) {
    // The source runs when the control first needs the scenes, not here, and the counter shows how
    // often.
    control.set_timeline_source([this](int) {
      ++scans;
      return three_scenes();
    });
    control.set_menu_digit(digit);
  }
};

TEST_F(TimelineControlTest, SeeksGoToTheFrameAskedForTakenOnce) {
  with_scenes(2);
  struct Case {
    const char* name;
    int64_t shown;
    HostKey key;
    std::optional<int64_t> target;
  };
  // Ten seconds are 700.86 frames, and a seek lands on the first frame at or after the time: 2300
  // + 700.86 gives 3001, and 2300 - 700.86 = 1599.14 gives 1600. F7 at 2140 is only 6 frames into
  // its scene and goes to the one before, while at 2300 it is 166 frames in and goes to its start.
  const Case cases[] = {
      {"F8: the next scene", 100, HostKey::next_scene, 2134},
      {"F7: this scene's start", 2300, HostKey::previous_scene, 2134},
      {"F7 just after it: the one before", 2140, HostKey::previous_scene, 30},
      {"F6: 10 s on", 2300, HostKey::forward, 3001},
      {"F5: 10 s back", 2300, HostKey::back, 1600},
      {"F5 near the start: power-on", 300, HostKey::back, 0},
      {"Home: the title", 2300, HostKey::restart, 30},
      {"F8 in the last scene: nowhere", 2600, HostKey::next_scene, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control.picture_made(c.shown);
    view.take();
    machine.given_up.clear();
    control.key(c.key, machine);
    EXPECT_EQ(control.seek_pending(), c.target.has_value());
    if (c.target) {
      // The sound waits for the fresh machine.
      EXPECT_EQ(view.take(), Calls({"hold"}));
      EXPECT_EQ(machine.given_up, std::vector<std::string>({"seek"}));
    } else {
      // The sound is held before the target is looked up, so a seek that finds none has to let it
      // play again.
      EXPECT_EQ(view.take(), Calls({"hold", "play", "overlay the last scene of the pass", "draw"}));
      EXPECT_TRUE(machine.given_up.empty());
    }
    EXPECT_EQ(control.take_seek(), c.target);
    EXPECT_EQ(control.take_seek(), std::nullopt) << "taken once";
    // Taking the seek clears the request but not the frame it was for, which is still needed to
    // know the sought picture.
    if (c.target) EXPECT_EQ(control.sought_frame(), *c.target);
    control.restart();
  }
  EXPECT_EQ(scans, 1) << "the scenes are found once";
}

TEST_F(TimelineControlTest, RefusedSeeksSaySoAndLeaveTheSoundPlaying) {
  struct Case {
    const char* name;
    int digit;
    bool allowed;
    Calls calls;
  };
  // A missing digit is noticed after the sound was held, hence the hold and play. A ban on seeking
  // is checked first and never touches the sound.
  const Case cases[] = {
      {"no digit yet", -1, true, {"hold", "play", "overlay type the port digit first", "draw"}},
      {"files written", 2, false, {"overlay no seeking while files are written", "draw"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeView fresh_view;
    TimelineControl fresh(clock, fresh_view);
    fresh.set_timeline_source([](int) { return three_scenes(); });
    fresh.set_menu_digit(c.digit);
    fresh.allow_seeks(c.allowed);
    fresh.key(HostKey::next_scene, machine);
    EXPECT_EQ(fresh_view.take(), c.calls);
    EXPECT_FALSE(fresh.seek_pending());
    // The overlay is the last call but one, and 8 is the length of "overlay " in front of its
    // text.
    EXPECT_EQ(fresh.overlay(), c.calls[c.calls.size() - 2].substr(8));
  }
  EXPECT_TRUE(machine.given_up.empty());
}

TEST_F(TimelineControlTest, KeepsTheFirstMenuDigitTyped) {
  struct Case {
    const char* typed;
    int given;  // before the keys
    int kept;
  };
  // Letters and 9 are passed over. 0 is a digit like the others, so "05" keeps 0, and a digit
  // given beforehand is not replaced by a typed one. -1 means none yet.
  const Case cases[] = {
      {"a3", -1, 3}, {"05", -1, 0}, {"98", -1, 8}, {"x", -1, -1}, {"4", 1, 1},
  };
  for (const Case& c : cases) {
    FakeView fresh_view;
    TimelineControl fresh(clock, fresh_view);
    fresh.set_menu_digit(c.given);
    for (const char* key = c.typed; *key; ++key) fresh.note_key(static_cast<uint8_t>(*key));
    EXPECT_EQ(fresh.menu_digit(), c.kept) << c.typed;
  }
}

TEST_F(TimelineControlTest, PausedEachStepLetsOneFrameByAndItsSoundIsNeverHeard) {
  control.picture_made(30);
  // No scenes were set in this test, so the place is called "start". Frame 30 begins at 0.428 s.
  control.key(HostKey::step, machine);  // F4 while playing only says so
  EXPECT_FALSE(control.paused());
  EXPECT_EQ(view.take(), Calls({"overlay start  0:00.4\nF4 steps only while paused", "draw"}));
  control.key(HostKey::pause, machine);
  EXPECT_TRUE(control.paused());
  EXPECT_TRUE(control.holds_machine());
  EXPECT_EQ(view.take(), Calls({"hold", "overlay paused  start  0:00.4", "draw"}));
  EXPECT_FALSE(control.drops_sound()) << "the frame made before the pause is heard";
  control.key(HostKey::step, machine);
  control.key(HostKey::step, machine);
  // Both presses are counted though no frame ran between them. Each end_wait() uses one up, and
  // after the second the machine is held again.
  for (int step = 0; step < 2; ++step) {
    EXPECT_FALSE(control.holds_machine()) << step;
    control.end_wait();
    EXPECT_TRUE(control.drops_sound()) << step;
  }
  EXPECT_TRUE(control.holds_machine());
  // Going on, the sound held from before the steps is dropped.
  control.key(HostKey::pause, machine);
  EXPECT_FALSE(control.paused());
  EXPECT_FALSE(control.drops_sound());
  // The drop has to come before the play, or the old sound would be heard first.
  EXPECT_EQ(view.take(), Calls({"drop", "play", "overlay start  0:00.4", "draw"}));
  // Paused and going on without a step, the held sound plays on.
  control.key(HostKey::pause, machine);
  control.key(HostKey::pause, machine);
  EXPECT_EQ(view.take(), Calls({"hold", "overlay paused  start  0:00.4", "draw", "play",
                                "overlay start  0:00.4", "draw"}));
}

TEST_F(TimelineControlTest, EachSteppedPictureNamesWhereItIs) {
  with_scenes(2);
  control.picture_made(2130);
  control.key(HostKey::pause, machine);
  view.take();
  // The pause alone must not bring up an overlay for this picture; only a step does.
  control.picture_made(2131);  // made before the pause took hold: no step of its own
  EXPECT_TRUE(view.take().empty());
  struct Case {
    int64_t frame;
    const char* overlay;
  };
  // The frames start at 30.434 and 30.449 s, so the time reads the same and only the name shows
  // the change of scene.
  const Case cases[] = {{2133, "paused  title  0:30.4"}, {2134, "paused  digits  0:30.4"}};
  for (const Case& c : cases) {
    control.key(HostKey::step, machine);
    control.end_wait();
    control.picture_made(c.frame);
    EXPECT_EQ(view.take(), Calls({std::string("overlay ") + c.overlay})) << c.frame;
    EXPECT_EQ(control.overlay(), c.overlay);
  }
}

TEST_F(TimelineControlTest, TheOtherKeysSayWhereTheShowIsAndWhatTheyDid) {
  with_scenes(2);
  control.picture_made(2600);
  struct Case {
    bool paused;
    const char* what;
    const char* overlay;
  };
  // Frame 2600 starts at 37.097 s, and the tenths are cut off rather than rounded, giving 0:37.0.
  // An empty announcement leaves the place alone, without a second line.
  const Case cases[] = {
      {false, "", "page1  0:37.0"},
      {false, "screenshot intro-shot-0001.png", "page1  0:37.0\nscreenshot intro-shot-0001.png"},
      {true, "recording intro-video-0001.mp4",
       "paused  page1  0:37.0\nrecording intro-video-0001.mp4"},
  };
  for (const Case& c : cases) {
    // The pause key toggles, so it is pressed only when the row wants the other state. The calls
    // it causes are thrown away below.
    if (control.paused() != c.paused) control.key(HostKey::pause, machine);
    view.take();
    control.announce(c.what);
    EXPECT_EQ(view.take(), Calls({std::string("overlay ") + c.overlay, "draw"})) << c.what;
    EXPECT_EQ(control.overlay(), c.overlay);
  }
}

TEST_F(TimelineControlTest, TheSoughtPictureNamesWhereItIsAndTimesTheSeek) {
  with_scenes(2);
  control.picture_made(100);
  control.key(HostKey::next_scene, machine);
  ASSERT_EQ(control.take_seek(), 2134);
  view.take();
  // The seek is timed from the key to the sought picture, so this wait is the 250 ms expected at
  // the end.
  clock.pass(milliseconds(250));  // the fresh machine runs unseen
  control.picture_made(2134);
  EXPECT_EQ(view.take(), Calls({"overlay digits  0:30.4"}));
  EXPECT_EQ(control.overlay(), "digits  0:30.4");
  control.picture_shown(/*underruns=*/5, /*late=*/false);
  // In the second after, a late picture and two dry spells are the seek's.
  clock.pass(milliseconds(500));
  control.picture_made(2135);
  control.picture_shown(6, true);
  clock.pass(milliseconds(600));
  control.picture_made(2136);
  control.picture_shown(7, true);  // past the second: neither counts
  WindowCounters counters;
  control.add_counters(counters);
  EXPECT_EQ(counters.seek_ms, std::vector<double>({250.0}));
  // Two pictures were late: the one 500 ms after the sought picture counts, the one 1100 ms after
  // it does not.
  EXPECT_EQ(counters.dropped_after_seeks, 1);
  EXPECT_EQ(counters.underruns_after_seeks, 2);
  EXPECT_TRUE(view.calls.empty()) << "only the sought picture has an overlay";
}

}  // namespace
}  // namespace host
