// The window's timeline keys, apart from the window: pause and step (F4),
// the seeks and the scene jumps (F5 to F8, Home), the scenes they go to,
// found on a thread of their own, and the overlay's texts that say where
// the show is, after these keys and after the window's others. What the keys do to the screen and
// the sound goes through a TimelineView; the run takes the seek's frame and the menu's digit from
// here (host/run/seeks.h).
//
// A seek ends the machine's run (MachineInput::give_up); the run then takes
// the frame asked for and runs a fresh machine there, unseen until it.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "host/outputs/window_counters.h"
#include "host/run/seeks.h"
#include "host/timeline/timeline.h"
#include "host/window/host_key.h"
#include "host/window/wall_clock.h"
#include "pc/host_link.h"

namespace host {

// What the timeline keys act on.
class TimelineView {
 public:
  virtual ~TimelineView() = default;
  // The sound fades out and waits, or comes on where it stopped.
  virtual void hold_sound(bool held) = 0;
  // The sound held is never heard: it comes up afresh with the next.
  virtual void drop_held_sound() = 0;
  // `text` over the screen from now on, until it fades.
  virtual void show_overlay(const std::string& text) = 0;
  // The screen drawn again at once.
  virtual void redraw() = 0;
};

class TimelineControl : public SeekSource {
 public:
  // The seeks' waits are timed on `clock`.
  TimelineControl(WallClock& clock, TimelineView& view) : clock_(clock), view_(view) {}
  TimelineControl(const TimelineControl&) = delete;
  TimelineControl& operator=(const TimelineControl&) = delete;

  // `scan` gives the scenes for a menu digit (host/timeline/timeline.h),
  // asked for once the digit is known.
  void set_timeline_source(std::function<Timeline(int menu_digit)> scan) {
    timeline_source_ = std::move(scan);
  }
  // A run writing files refuses seeks (its files would not be one stretch).
  void allow_seeks(bool allowed) { seeks_allowed_ = allowed; }
  std::optional<int64_t> take_seek() override;
  void set_menu_digit(int digit) { menu_digit_ = digit; }
  int menu_digit() const override { return menu_digit_; }
  // A key on its way to the machine: the first menu digit typed is kept.
  void note_key(uint8_t ascii) {
    if (menu_digit_ < 0 && ascii >= '0' && ascii <= '8') menu_digit_ = ascii - '0';
  }
  // Finds the scenes in the background, once there is a digit to find
  // them for, so that the first seek need not wait for them.
  void start_scan();

  // Pause, step or a seek; a seek asks the machine of `input` to give up.
  void key(HostKey key, pc::MachineInput& input);
  bool paused() const { return paused_; }
  // A seek is asked for and not yet taken: the machine is to go on at once.
  bool seek_pending() const { return seek_target_.has_value(); }
  // Paused with no step asked for: the machine waits.
  bool holds_machine() const { return paused_ && steps_ == 0 && !seek_target_; }
  // The wait at a pacing point is over: one F4's frame goes by.
  void end_wait();
  // The sound of frames stepped while paused is never heard: held, it
  // would play on resuming, seconds of it behind a picture that waits.
  bool drops_sound() const { return paused_ && stepped_; }

  // The machine made a picture of display frame `frame`: after a seek, the
  // overlay says where it is.
  void picture_made(int64_t frame);
  // That picture is on the screen, more than a retrace late when `late`;
  // `underruns` counts the sound's dry spells so far. Times the seek whose
  // picture it is, and counts what goes wrong in the second after.
  void picture_shown(int64_t underruns, bool late);
  // A fresh machine's run begins, at the frame taken.
  void restart() { stepped_ = false; }
  // The frame the latest seek taken went to.
  int64_t sought_frame() const { return sought_frame_; }

  // The overlay's text, the last one shown.
  const std::string& overlay() const { return overlay_text_; }
  // Another of the window's keys acted: the overlay says where the show is
  // and, on a line of its own under that, `what` the key did (none when
  // empty).
  void announce(const std::string& what);
  // Each seek's wait, and what dropped or ran dry after it.
  void add_counters(WindowCounters& counters) const;

 private:
  const Timeline* timeline();
  void seek(HostKey key, pc::MachineInput& input);
  // `text` in the overlay, at once.
  void say(const std::string& text);

  WallClock& clock_;
  TimelineView& view_;
  std::function<Timeline(int)> timeline_source_;
  std::future<Timeline> timeline_scan_;
  std::optional<Timeline> timeline_;
  bool seeks_allowed_ = true;
  std::optional<int64_t> seek_target_;
  int64_t sought_frame_ = 0;  // the fresh machine's first picture's, once taken
  int menu_digit_ = -1;
  bool paused_ = false;
  int steps_ = 0;                    // F4 presses not yet stepped
  bool stepped_ = false;             // frames were stepped since the pause
  bool overlay_after_seek_ = false;  // the next picture names where it is
  bool overlay_after_step_ = false;  // likewise, after one F4's frame
  int64_t shown_frame_ = 0;          // the latest picture's
  std::string overlay_text_;
  // A seek under way since its key, and the second after its first picture.
  std::optional<WallClock::time_point> seek_since_;
  std::optional<WallClock::time_point> seek_shown_at_;
  int64_t underruns_at_seek_ = 0;
  std::vector<double> seek_ms_;
  int64_t dropped_after_seeks_ = 0;
  int64_t underruns_after_seeks_ = 0;
};

}  // namespace host
