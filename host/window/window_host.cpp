#include "host/window/window_host.h"

#include <SDL.h>

#include <cstddef>

#include "host/timeline/timeline.h"
#include "host/window/window_overlay.h"

namespace host {

namespace {

// A picture shown later than this after it was due counts as dropped.
const std::chrono::nanoseconds retrace_period(frame_start_ns(1));

// Notes the first menu digit typed on its way to the machine.
class DigitNote : public pc::MachineInput {
 public:
  DigitNote(pc::MachineInput& machine, TimelineControl& timeline)
      : machine_(machine), timeline_(timeline) {}
  void press_key(uint8_t ascii, uint8_t scan_code) override {
    timeline_.note_key(ascii);
    machine_.press_key(ascii, scan_code);
  }
  void request_stop() override { machine_.request_stop(); }
  void give_up(const std::string& message, int exit_status) override {
    machine_.give_up(message, exit_status);
  }

 private:
  pc::MachineInput& machine_;
  TimelineControl& timeline_;
};

}  // namespace

std::unique_ptr<WindowHost> WindowHost::create(std::string& error, WallClock& clock) {
  std::unique_ptr<Screen> screen = Screen::open(error, clock);
  if (!screen) return nullptr;
  auto host = std::unique_ptr<WindowHost>(new WindowHost(std::move(screen), clock));
  host->sound_.open();
  return host;
}

WindowHost::WindowHost(std::unique_ptr<Screen> screen, WallClock& clock)
    : clock_(clock), screen_(std::move(screen)) {}

WindowHost::~WindowHost() {
  // The device goes before the window, and both before a recording under
  // way is completed.
  sound_.close();
  screen_.reset();
}

void WindowHost::finish() {
  sound_.finish();
  capture_.stop_recording();
}

void WindowHost::set_up(WindowSetup setup) {
  capture_.set_video_settings(setup.recording);
  screen_->set_fill(setup.fill);
  allow_seeks(setup.seeks_allowed);
  set_menu_digit(setup.menu_digit);
  set_timeline_source(std::move(setup.scan));
}

WindowCounters WindowHost::counters() const {
  WindowCounters counters = counters_;
  sound_.add_counters(counters);
  timeline_.add_counters(counters);
  return counters;
}

void WindowHost::audio_frames(const int16_t* samples, size_t frames) {
  if (timeline_.drops_sound()) return;
  sound_.queue(samples, frames);
}

void WindowHost::restart_sound() {
  timeline_.restart();
  sound_.restart(timeline_.paused());
  capture_.restart_stream(timeline_.sought_frame());
}

// --- the picture ------------------------------------------------------------

void WindowHost::present(const pc::Picture& picture) {
  capture_.add_picture(picture);
  // A picture the pacing never let through is one the user did not see.
  if (picture_pending_) ++counters_.frames_dropped;
  timeline_.picture_made(picture.frame_number);
  screen_->set_picture(picture);
  picture_pending_ = true;
}

void WindowHost::show_pending(std::chrono::nanoseconds late) {
  if (!picture_pending_) return;
  picture_pending_ = false;
  // Once the window is gone nothing is shown, and nothing is late: the
  // retraces until the program ends are not dropped frames.
  if (screen_->gone()) return;
  screen_->draw();
  ++counters_.frames_presented;
  const bool dropped = late > retrace_period;
  if (dropped) ++counters_.frames_dropped;
  timeline_.picture_shown(sound_.underruns(), dropped);
}

// --- time and input -----------------------------------------------------------

void WindowHost::pace(int64_t now_ns, pc::MachineInput& machine) {
  DigitNote input(machine, timeline_);
  timeline_.start_scan();
  if (timeline_.paused()) {
    // Stepping: the frame is shown as it comes, on time.
    show_pending(std::chrono::nanoseconds(0));
    wait_while_paused(input);
    if (timeline_.paused() || timeline_.seek_pending() || stop_requested_) return;
  }
  // Sound that was held comes on where it stopped.
  const bool by_device = sound_.paces();
  // The picture goes up as soon as the retrace's sound is queued: the
  // machine is then a retrace ahead of the device, and drawing takes
  // nothing from the lead the device has left once the pacing lets go.
  show_pending(by_device ? sound_.device_lateness() : sound_.wall_clock_lateness(now_ns));
  const DeviceSound::Events events = [this, &input] {
    pump_events(input);
    return timeline_.seek_pending() || timeline_.paused();
  };
  if (by_device && sound_.pace_by_device(events)) return;
  sound_.pace_by_wall_clock(now_ns, events);
}

void WindowHost::wait_while_paused(pc::MachineInput& input) {
  for (;;) {
    pump_events(input);
    if (!timeline_.holds_machine() || stop_requested_) break;
    screen_->draw();  // the overlay fades
    clock_.sleep_for(DeviceSound::sleep_slice);
  }
  timeline_.end_wait();
  // Whatever comes next is paced from now.
  sound_.new_epoch();
}

void WindowHost::pump_events(pc::MachineInput& input) {
  if (signal_stop_.exchange(false, std::memory_order_relaxed)) stop(input);
  if (screen_->take_display_loss()) stop(input);
  if (screen_->display_lost()) return;  // nothing comes from a display that is gone
  if (screen_->take_window_loss()) stop(input);
  // Once a seek is asked for, what follows its key is held for the fresh
  // machine, which takes it at its first pacing point: the machine here is
  // about to be thrown away, and a key given to it would be lost. (Read on
  // all the same: SDL ends each poll of its queue at a mark of its own,
  // which a poll left off early leaves for the next.)
  size_t taken = 0;
  while (taken < held_events_.size() && !timeline_.seek_pending()) {
    handle_event(held_events_[taken++], input);
  }
  held_events_.erase(held_events_.begin(),
                     held_events_.begin() + static_cast<std::ptrdiff_t>(taken));
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (timeline_.seek_pending()) {
      held_events_.push_back(event);
    } else {
      handle_event(event, input);
    }
  }
  // Whatever text a key down brings is queued with it.
  keys_.flush(input);
  screen_->update_pointer(timeline_.paused());
  update_status();
}

void WindowHost::update_status() {
  screen_->set_status(status_text(timeline_.paused(), capture_.recording()));
}

void WindowHost::stop(pc::MachineInput& input) {
  stop_requested_ = true;
  input.request_stop();
}

void WindowHost::handle_event(const SDL_Event& event, pc::MachineInput& input) {
  switch (event.type) {
    case SDL_QUIT:
      stop(input);
      break;
    case SDL_KEYDOWN:
      handle_key_down(event, input);
      break;
    case SDL_TEXTINPUT:
      keys_.text(event.text.text, input);
      break;
    case SDL_MOUSEMOTION:
      screen_->pointer_moved();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        screen_->resized();
      }
      break;
    case SDL_AUDIODEVICEREMOVED:
      if (!event.adevice.iscapture && event.adevice.which == sound_.device()) {
        sound_.lose("the sound device went away");
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      screen_->renderer_reset();
      break;
    default:
      break;
  }
}

void WindowHost::handle_key_down(const SDL_Event& event, pc::MachineInput& input) {
  const SDL_Keysym& key = event.key.keysym;
  // The window's own keys never reach the machine; held down, they act once.
  switch (host_key(key.sym, key.mod)) {
    case HostKey::none:
      // A key for the machine ends the show, paused or not.
      if (timeline_.paused()) timeline_.key(HostKey::pause, input);
      keys_.key_down(key.scancode, key.sym, key.mod, input);
      return;
    case HostKey::help:
      if (!event.key.repeat) {
        screen_->show_help(!screen_->help_shown());
        screen_->draw();
      }
      return;
    case HostKey::fullscreen:
      if (event.key.repeat) return;
      screen_->toggle_fullscreen();
      return timeline_.announce(screen_->fullscreen() ? "full screen" : "in a window");
    case HostKey::fill: {
      if (event.key.repeat) return;
      screen_->set_fill(!screen_->fill());
      const Rect area = screen_rect(screen_->window_size(), screen_->fill());
      return timeline_.announce((screen_->fill() ? "filled at 4:3 " : "whole multiples ") +
                                std::to_string(area.width) + "x" + std::to_string(area.height));
    }
    case HostKey::screenshot:
      if (event.key.repeat) return;
      capture_.screenshot();
      return timeline_.announce(capture_.last_action());
    case HostKey::record:
      if (event.key.repeat) return;
      capture_.toggle_recording();
      return timeline_.announce(capture_.last_action());
    default:
      // Held, F4 goes on stepping; the other keys act once.
      if (!event.key.repeat || key.sym == SDLK_F4) timeline_.key(host_key(key.sym, key.mod), input);
      return;
  }
}

}  // namespace host
