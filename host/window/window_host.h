// The window host: the machine's screen in an SDL2 window (screen.h), the
// keyboard as a PC's, the sound on a device that paces the machine
// (device_sound.h), and the timeline keys (timeline_control.h).
//
// F12 and F10 capture the screen (see window_capture.h); like F11 (full
// screen), F2 (filling the window at 4:3) and F1 (the keys' list over the
// screen), they never reach the machine, and nor do the timeline keys
// (host/window/key_translation.h): pause and step, the seeks and the scene
// jumps. Each but F1 is followed by an overlay that says where the show is
// and what the key did; a line stays while the show is paused or recorded.
//
// A retrace's picture is shown once its sound is queued, before the pacing
// waits: it is due when the pacing lets the machine go on. The host counts
// the pictures it shows, those that came too late or not at all, and the
// times the sound ran dry (host/outputs/window_counters.h). A display that goes
// away ends the show as a closed window does.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/outputs/window_counters.h"
#include "host/video/geometry.h"
#include "host/window/device_sound.h"
#include "host/window/key_translation.h"
#include "host/window/screen.h"
#include "host/window/timeline_control.h"
#include "host/window/wall_clock.h"
#include "host/window/window_capture.h"
#include "host/window/window_presenter.h"

union SDL_Event;

namespace host {

class WindowHost : public WindowPresenter, private TimelineView {
 public:
  // Opens the window; null with the reason when there is no display. The
  // pacing reads and sleeps on `clock` (tests give one of their own).
  static std::unique_ptr<WindowHost> create(std::string& error,
                                            WallClock& clock = WallClock::steady());
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  bool wants_picture(int64_t) const override { return true; }
  void present(const pc::Picture& picture) override;
  bool real_time() const override { return true; }
  // Queues sound for the device.
  void audio_frames(const int16_t* samples, size_t frames) override;
  bool plays_sound() const override { return sound_.plays(); }
  void set_up(WindowSetup setup) override;
  AudioSink& recording_sound() override { return capture_; }
  // Frames queued and not yet played.
  size_t audio_queued_frames() const { return sound_.queued_frames(); }
  uint32_t audio_device() const { return sound_.device(); }
  // The sound is over: what is queued plays out, and the silence after it
  // is no underrun; a recording under way is completed.
  void finish() override;
  WindowCounters counters() const override;
  // Shows the retrace's picture, then sleeps until the device (or the wall
  // clock) reaches virtual time `now_ns`, passing on keys and window closing.
  void pace(int64_t now_ns, pc::MachineInput& input) override;

  void set_timeline_source(std::function<Timeline(int menu_digit)> scan) {
    timeline_.set_timeline_source(std::move(scan));
  }
  void allow_seeks(bool allowed) { timeline_.allow_seeks(allowed); }
  std::optional<int64_t> take_seek() override { return timeline_.take_seek(); }
  void set_menu_digit(int digit) { timeline_.set_menu_digit(digit); }
  int menu_digit() const override { return timeline_.menu_digit(); }
  void restart_sound() override;
  bool paused() const { return timeline_.paused(); }
  // The overlay's text, while it shows.
  const std::string& overlay() const { return timeline_.overlay(); }
  // The line that stays while paused or recording (empty: none).
  const std::string& status() const { return screen_->status(); }
  bool help_shown() const { return screen_->help_shown(); }
  bool fill() const { return screen_->fill(); }
  bool pointer_shown() const { return screen_->pointer_shown(); }

  // The process ends with this window: SDL's video is left to the process's
  // end. Its quit unloads the GL driver (Mesa's software one under Xvfb),
  // whose allocations for the life of the process would then be leaks of an
  // unknown library to the leak checker.
  void keep_video_until_exit() { screen_->keep_video_until_exit(); }

  // Async-signal-safe: the next `pace` asks the machine to stop.
  void request_stop_from_signal() override { signal_stop_.store(true, std::memory_order_relaxed); }
  // The user closed the window or interrupted the run.
  bool stop_requested() const { return stop_requested_; }

  // The drawable area in pixels, as it is now.
  Size window_size() const { return screen_->window_size(); }
  bool fullscreen() const { return screen_->fullscreen(); }
  SDL_Window* sdl_window() const { return screen_->sdl_window(); }
  // F12's screenshots and F10's recordings.
  WindowCapture& capture() { return capture_; }
  // What the window shows, drawn afresh: RGB24, rows from the top, the size
  // of `window_size()`. Empty when the renderer cannot read back.
  std::vector<uint8_t> read_back_rgb() { return screen_->read_back_rgb(); }

 private:
  WindowHost(std::unique_ptr<Screen> screen, WallClock& clock);

  // What the timeline keys act on.
  void hold_sound(bool held) override { sound_.hold(held); }
  void drop_held_sound() override { sound_.drop_held(); }
  void show_overlay(const std::string& text) override { screen_->show_overlay(text); }
  void redraw() override {
    update_status();
    screen_->draw();
  }
  // The line that says the show is paused or recorded, as it is now.
  void update_status();

  // Shows the picture of the retrace just made, counting it dropped when
  // it came `late` by more than a retrace period.
  void show_pending(std::chrono::nanoseconds late);
  void wait_while_paused(pc::MachineInput& input);
  void pump_events(pc::MachineInput& input);
  void handle_event(const SDL_Event& event, pc::MachineInput& input);
  void handle_key_down(const SDL_Event& event, pc::MachineInput& input);
  void stop(pc::MachineInput& input);

  WallClock& clock_;
  KeyTranslator keys_;
  TimelineControl timeline_{clock_, *this};
  WindowCapture capture_;
  std::unique_ptr<Screen> screen_;
  DeviceSound sound_{clock_};
  std::vector<SDL_Event> held_events_;  // read after a seek's key, for the fresh machine
  bool picture_pending_ = false;        // uploaded, shown at the next pacing point
  // The pictures shown and dropped (the sound and the seeks count their own).
  WindowCounters counters_;

  std::atomic<bool> signal_stop_{false};
  static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
  bool stop_requested_ = false;
};

}  // namespace host
