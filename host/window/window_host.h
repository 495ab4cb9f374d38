// The window host: the machine's screen in an SDL2 window, the keyboard as a
// PC's, and the machine paced against the wall clock.
//
// The screen fills a 4:3 area, as on a monitor, whatever the mode: 320x200
// pixels are 1.2 times taller than wide, 720x400 text dots 1.35 times. The
// area is the largest whole multiple of 320x240 that fits the window (so the
// graphics modes get columns of equal width), or the largest 4:3 area when
// not even 320x240 fits; the rest of the window is black. Scaling is
// nearest-neighbour, so pixels stay sharp. F12 and F10 capture the screen
// (see window_capture.h); like F11, they never reach the machine, and nor do
// the timeline keys (host/window/key_translation.h): pause and step, the seeks and
// the scene jumps, each followed by an overlay that says where the show is
// (window_timeline.cpp). The pointer hides while the show plays.
//
// Sound: the converted stream (host/sound/audio_converter.h) is queued to an SDL
// audio device opened next to the window. Once sound flows, `pace` keeps
// the virtual clock in step with the device rather than the wall clock: it
// waits until the device has no more than a short lead queued, so the
// machine runs exactly as fast as the device plays (no drift, however long
// the show runs) and the sound is at most 40 ms behind the picture. Without
// a device the show runs silent, paced by the wall clock, as it is for a
// while when the device stops playing, and for good when it goes away.
//
// Without sound the wall clock paces through host/pipeline/pacer.h (the page's
// pacer), on a WallClock the tests replace (window_audio.cpp holds the
// device and its pacing).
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
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/outputs/window_counters.h"
#include "host/pipeline/pacer.h"
#include "host/sound/audio_converter.h"
#include "host/sound/audio_fifo.h"
#include "host/video/geometry.h"
#include "host/window/display_loss.h"
#include "host/window/key_translation.h"
#include "host/window/wall_clock.h"
#include "host/window/window_capture.h"
#include "host/window/window_presenter.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace host {

// Where the machine's screen goes in a drawable area of `output` pixels.
Rect screen_rect(Size output);

// The window size to open with: 1280x960, or the largest 4:3 size that fits
// `usable` (the desktop less its panels) with room for a title bar.
Size default_window_size(Size usable);

class WindowHost : public WindowPresenter {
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
  bool plays_sound() const override { return audio_device_ != 0; }
  void set_video_settings(const VideoSettings& settings) override {
    capture_.set_video_settings(settings);
  }
  AudioSink& recording_sound() override { return capture_; }
  // Frames queued and not yet played.
  size_t audio_queued_frames() const;
  uint32_t audio_device() const { return audio_device_; }
  // The sound is over: what is queued plays out, and the silence after it
  // is no underrun; a recording under way is completed.
  void finish() override;
  WindowCounters counters() const override;
  // Shows the retrace's picture, then sleeps until the device (or the wall
  // clock) reaches virtual time `now_ns`, passing on keys and window closing.
  void pace(int64_t now_ns, pc::MachineInput& input) override;

  void set_timeline_source(std::function<Timeline(int menu_digit)> scan) override {
    timeline_source_ = std::move(scan);
  }
  void allow_seeks(bool allowed) override { seeks_allowed_ = allowed; }
  std::optional<int64_t> take_seek() override {
    if (seek_target_) sought_frame_ = *seek_target_;
    return std::exchange(seek_target_, std::nullopt);
  }
  void set_menu_digit(int digit) override { menu_digit_ = digit; }
  int menu_digit() const override { return menu_digit_; }
  void restart_sound() override;
  bool paused() const { return paused_; }
  // The overlay's text, while it shows.
  const std::string& overlay() const { return overlay_text_; }
  bool pointer_shown() const { return pointer_shown_; }

  // The process ends with this window: SDL's video is left to the process's
  // end. Its quit unloads the GL driver (Mesa's software one under Xvfb),
  // whose allocations for the life of the process would then be leaks of an
  // unknown library to the leak checker.
  void keep_video_until_exit() { quit_video_ = false; }

  // Async-signal-safe: the next `pace` asks the machine to stop.
  void request_stop_from_signal() override { signal_stop_.store(true, std::memory_order_relaxed); }
  // The user closed the window or interrupted the run.
  bool stop_requested() const { return stop_requested_; }

  // The drawable area in pixels, as it is now.
  Size window_size() const;
  bool fullscreen() const;
  void toggle_fullscreen();
  SDL_Window* sdl_window() const { return window_; }
  // F12's screenshots and F10's recordings.
  WindowCapture& capture() { return capture_; }
  // What the window shows, drawn afresh: RGB24, rows from the top, the size
  // of `window_size()`. Empty when the renderer cannot read back.
  std::vector<uint8_t> read_back_rgb();

 private:
  WindowHost(SDL_Window* window, SDL_Renderer* renderer, WallClock& clock);

  void open_audio();
  static void play_audio(void* host, uint8_t* stream, int bytes);
  // The device failed or went away: the show goes on silent.
  void lose_audio(const char* why);
  void lose_display(pc::MachineInput& input);
  void lose_window(pc::MachineInput& input);
  // Nothing can be drawn: the display or the window is gone.
  bool screen_gone() const { return display_lost_seen_ || window_gone_seen_; }
  // How late the machine has come to this retrace: past the wall time that
  // `now_ns` stands for, or with the device's queue below the lead.
  std::chrono::nanoseconds wall_clock_lateness(int64_t now_ns) const;
  std::chrono::nanoseconds audio_lateness();
  void pace_by_wall_clock(int64_t now_ns, pc::MachineInput& input);
  // False when the device has stopped playing (it is then left alone for a
  // second, and the wall clock paces meanwhile).
  bool pace_by_audio(pc::MachineInput& input);
  // Shows the picture of the retrace just made, counting it dropped when
  // it came `late` by more than a retrace period.
  void show_pending(std::chrono::nanoseconds late);
  bool audio_stalled() const;
  void pump_events(pc::MachineInput& input);
  void handle_event(const SDL_Event& event, pc::MachineInput& input);
  void handle_key_down(const SDL_Event& event, pc::MachineInput& input);
  // Pause, step and the seeks.
  void timeline_key(HostKey key, pc::MachineInput& input);
  const Timeline* timeline();
  void start_timeline_scan();
  void wait_while_paused(pc::MachineInput& input);
  void show_overlay(const std::string& text);
  void update_pointer();
  void stop(pc::MachineInput& input);
  void upload();
  // Larger than the renderer may work at; sized back when so.
  Size current_size() const;
  bool oversized() const;
  void bound_size();
  void render();  // the frame, not yet shown
  void draw();

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  Size texture_size_;
  // The latest picture's colours, kept to draw again after a resize.
  std::vector<uint8_t> rgb_;
  Size picture_size_;
  bool picture_pending_ = false;  // uploaded, shown at the next pacing point
  DisplayWatch display_watch_;
  bool display_lost_seen_ = false;
  bool window_gone_seen_ = false;
  bool quit_video_ = true;

  KeyTranslator keys_;

  // The timeline keys.
  std::function<Timeline(int)> timeline_source_;
  // The scenes, found on a thread of their own once the menu's digit is
  // known, so that the first seek need not wait for them.
  std::future<Timeline> timeline_scan_;
  std::optional<Timeline> timeline_;
  bool seeks_allowed_ = true;
  std::optional<int64_t> seek_target_;
  std::vector<SDL_Event> held_events_;  // read after a seek's key, for the fresh machine
  int64_t sought_frame_ = 0;            // the fresh machine's first picture's, once taken
  bool paused_ = false;
  int steps_ = 0;                    // F4 presses not yet stepped
  bool stepped_ = false;             // frames were stepped since the pause
  bool overlay_after_seek_ = false;  // the next picture names where it is
  int64_t shown_frame_ = 0;          // the latest picture's
  int menu_digit_ = -1;
  std::string overlay_text_;
  SDL_Texture* overlay_texture_ = nullptr;
  Size overlay_size_;
  WallClock::time_point overlay_since_{};
  // A seek under way since its key, and the second after its first picture.
  std::optional<WallClock::time_point> seek_since_;
  std::optional<WallClock::time_point> seek_shown_at_;
  int64_t underruns_at_seek_ = 0;
  // The pointer hides while the show plays and comes back when moved.
  bool pointer_shown_ = true;
  WallClock::time_point pointer_moved_{};

  WallClock& clock_;
  WallClock::time_point clock_origin_;
  // Paces by the wall clock while no sound does; each stretch of it is a
  // new epoch, anchored afresh.
  Pacer pacer_;
  int pacer_epoch_ = 0;

  WindowCapture capture_;
  // The audio device (0: none), and how much it may hold when the machine
  // goes on.
  uint32_t audio_device_ = 0;
  AudioFifo audio_fifo_{AudioConverter::channels};
  size_t audio_lead_frames_ = 0;
  double audio_device_buffer_ms_ = 0;
  bool audio_fed_ = false;
  WallClock::time_point audio_retry_at_{};
  // The device's silence already counted as lateness of a picture.
  int64_t audio_starved_seen_ = 0;

  WindowCounters counters_;
  size_t audio_queued_max_ = 0;

  std::atomic<bool> signal_stop_{false};
  static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
  bool stop_requested_ = false;
};

}  // namespace host
