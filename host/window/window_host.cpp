#include "host/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/outputs/picture_rgb.h"
#include "host/timeline/timeline.h"
#include "host/window/display_loss.h"
#include "host/window/quiet_libraries.h"
#include "host/window/server_window_size.h"
#include "host/window/window_host_parts.h"
#include "host/window/window_overlay.h"
#include "pc/vga/vga.h"

namespace host {

namespace {

constexpr char window_title[] = "birthday intro";
// The 4:3 area of one graphics pixel per column: 320 columns, 200 rows 1.2 high.
constexpr Size screen_unit{320, 240};
constexpr Size preferred_window{1280, 960};
// Room left for a window manager's title bar when the desktop is small.
constexpr int title_bar_allowance = 48;
// The largest window the renderer draws into (an 8K display's width each
// way; 256 MB of pixels). A window made larger from outside is sized back,
// and nothing is drawn until it is: SDL's software renderer makes a
// framebuffer of the window's size, which at 32767x32767 aborts in libxcb.
constexpr Size max_window{8192, 8192};

// A picture shown later than this after it was due counts as dropped.
const std::chrono::nanoseconds retrace_period(frame_start_ns(1));

// How much larger than its font the overlay is drawn, for each whole 320
// pixels of the screen's width.
constexpr int overlay_scale_per_unit = 1;

// Notes the first menu digit typed on its way to the machine.
class DigitNote : public pc::MachineInput {
 public:
  DigitNote(pc::MachineInput& machine, int& digit) : machine_(machine), digit_(digit) {}
  void press_key(uint8_t ascii, uint8_t scan_code) override {
    if (digit_ < 0 && ascii >= '0' && ascii <= '8') digit_ = ascii - '0';
    machine_.press_key(ascii, scan_code);
  }
  void request_stop() override { machine_.request_stop(); }
  void give_up(const std::string& message, int exit_status) override {
    machine_.give_up(message, exit_status);
  }

 private:
  pc::MachineInput& machine_;
  int& digit_;
};

bool is_invisible_driver(const char* name) {
  return std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0;
}

}  // namespace

Rect screen_rect(Size output) {
  Rect rect;
  const int scale = std::min(output.width / screen_unit.width, output.height / screen_unit.height);
  if (scale >= 1) {
    rect.width = screen_unit.width * scale;
    rect.height = screen_unit.height * scale;
  } else if (output.width * 3 <= output.height * 4) {
    rect.width = output.width;
    rect.height = output.width * 3 / 4;
  } else {
    rect.width = output.height * 4 / 3;
    rect.height = output.height;
  }
  rect.x = (output.width - rect.width) / 2;
  rect.y = (output.height - rect.height) / 2;
  return rect;
}

Size default_window_size(Size usable) {
  const Size room{usable.width, usable.height - title_bar_allowance};
  if (room.width >= preferred_window.width && room.height >= preferred_window.height) {
    return preferred_window;
  }
  const Rect fit = screen_rect(room);
  if (fit.width < screen_unit.width) return screen_unit;  // a tiny desktop: let it overhang
  return {fit.width, fit.height};
}

std::unique_ptr<WindowHost> WindowHost::create(std::string& error, WallClock& clock) {
  // Ctrl-C is the caller's to handle; SDL would turn it into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  quiet_wayland_messages();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // With no display SDL quietly takes a driver that shows nothing; the show
  // would run unseen. Only a user who names such a driver gets it.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!SDL_getenv("SDL_VIDEODRIVER") && driver && is_invisible_driver(driver)) {
    error = std::string("no display: SDL offers only its \"") + driver + "\" video driver";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_Rect usable{0, 0, preferred_window.width, preferred_window.height + title_bar_allowance};
  SDL_GetDisplayUsableBounds(0, &usable);
  const Size size = default_window_size({usable.w, usable.h});
  SDL_Window* window =
      SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                       size.height, SDL_WINDOW_RESIZABLE);
  if (!window) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // No vsync: `pace` keeps the machine's 70 Hz, not the display's refresh.
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) {
    error = SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, screen_unit.width, screen_unit.height);
  SDL_SetWindowMaximumSize(window, max_window.width, max_window.height);
  SDL_StartTextInput();
  auto host = std::unique_ptr<WindowHost>(new WindowHost(window, renderer, clock));
  watch_display_loss(window, host->display_watch_);
  host->open_audio();
  return host;
}

void WindowHost::finish() {
  audio_fifo_.end();
  capture_.stop_recording();
}

WindowCounters WindowHost::counters() const {
  WindowCounters counters = counters_;
  counters.audio_underruns = audio_fifo_.underruns();
  if (counters.sound) {
    counters.audio_lead_max_ms =
        static_cast<double>(audio_queued_max_) * 1000.0 / AudioConverter::rate_hz +
        audio_device_buffer_ms_;
  }
  return counters;
}

WindowHost::WindowHost(SDL_Window* window, SDL_Renderer* renderer, WallClock& clock)
    : window_(window), renderer_(renderer), clock_(clock), clock_origin_(clock.now()) {
  draw();  // black until the first picture
}

WindowHost::~WindowHost() {
  if (audio_device_) {
    SDL_CloseAudioDevice(audio_device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // Closing a connection that is gone ends the process from inside Xlib
  // (SDL keeps connections of its own that no watch reaches); the window
  // goes with the process instead.
  if (display_watch_.display_lost.load(std::memory_order_relaxed)) return;
  // The renderer goes even for a window destroyed from outside (what fails
  // on it is ignored once the watch knows); such a window itself, and SDL's
  // video with it, is left to the process's end (host/window/display_loss.h).
  check_watched_window(window_, display_watch_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (overlay_texture_) SDL_DestroyTexture(overlay_texture_);
  SDL_DestroyRenderer(renderer_);
  if (!destroy_watched_window(window_, display_watch_)) return;
  if (quit_video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// --- the picture ------------------------------------------------------------

void WindowHost::present(const pc::Picture& picture) {
  capture_.add_picture(picture);
  // A picture the pacing never let through is one the user did not see.
  if (picture_pending_) ++counters_.frames_dropped;
  picture_to_rgb(picture, rgb_);
  picture_size_ = {picture.width, picture.height};
  shown_frame_ = picture.frame_number;
  if (overlay_after_seek_) {
    overlay_after_seek_ = false;
    show_overlay(overlay_text(timeline(), shown_frame_, paused_));
  }
  upload();
  picture_pending_ = true;
}

void WindowHost::show_pending(std::chrono::nanoseconds late) {
  if (!picture_pending_) return;
  picture_pending_ = false;
  // Once the window is gone nothing is shown, and nothing is late: the
  // retraces until the program ends are not dropped frames.
  if (screen_gone()) return;
  draw();
  ++counters_.frames_presented;
  const WallClock::time_point now = clock_.now();
  if (seek_since_ && overlay_after_seek_ == false) {
    // The sought frame is on the screen.
    counters_.seek_ms.push_back(
        std::chrono::duration<double, std::milli>(now - *seek_since_).count());
    seek_since_.reset();
    seek_shown_at_ = now;
    underruns_at_seek_ = audio_fifo_.underruns();
  }
  const bool after_seek = seek_shown_at_ && now - *seek_shown_at_ < std::chrono::seconds(1);
  if (seek_shown_at_ && !after_seek) {
    counters_.underruns_after_seeks += audio_fifo_.underruns() - underruns_at_seek_;
    seek_shown_at_.reset();
  }
  if (late > retrace_period) {
    ++counters_.frames_dropped;
    if (after_seek) ++counters_.dropped_after_seeks;
  }
}

void WindowHost::upload() {
  if (screen_gone() || picture_size_.width <= 0 || picture_size_.height <= 0) return;
  if (texture_ && texture_size_ != picture_size_) {
    SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }
  if (!texture_) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                 picture_size_.width, picture_size_.height);
    if (!texture_) return;  // nothing to show; the next picture tries again
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    texture_size_ = picture_size_;
  }
  SDL_UpdateTexture(texture_, nullptr, rgb_.data(), picture_size_.width * 3);
}

void WindowHost::render() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (!texture_) return;
  const Rect area = screen_rect(window_size());
  const SDL_Rect target{area.x, area.y, area.width, area.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  if (!overlay_texture_) return;
  const uint8_t alpha = overlay_alpha(
      std::chrono::duration<double, std::milli>(clock_.now() - overlay_since_).count());
  if (alpha == 0) return;
  const int scale = std::max(1, overlay_scale_per_unit * area.width / screen_unit.width);
  const SDL_Rect band{area.x + 4 * scale, area.y + 4 * scale, overlay_size_.width * scale,
                      overlay_size_.height * scale};
  SDL_SetTextureAlphaMod(overlay_texture_, alpha);
  SDL_RenderCopy(renderer_, overlay_texture_, nullptr, &band);
}

Size WindowHost::current_size() const {
  // The server's answer where there is one: another client may have resized
  // the window since SDL last read its events, and the GL driver draws and
  // presents at the server's size. Else the window's own size (asking the
  // renderer would make its framebuffer).
  Size size;
  if (!server_window_size(window_, size.width, size.height)) {
    SDL_GetWindowSize(window_, &size.width, &size.height);
  }
  return size;
}

bool WindowHost::oversized() const {
  const Size size = current_size();
  return size.width > max_window.width || size.height > max_window.height;
}

void WindowHost::bound_size() {
  const Size size = current_size();
  if (size.width <= max_window.width && size.height <= max_window.height) return;
  SDL_SetWindowSize(window_, std::min(size.width, max_window.width),
                    std::min(size.height, max_window.height));
}

void WindowHost::draw() {
  if (screen_gone()) return;
  if (oversized()) return bound_size();
  render();
  // Asked again just before the present, the moment that must not come at
  // a size the renderer cannot work at.
  if (oversized()) return bound_size();
  SDL_RenderPresent(renderer_);
}

std::vector<uint8_t> WindowHost::read_back_rgb() {
  if (screen_gone() || oversized()) return {};
  // After a present the back buffer's contents are undefined on some
  // renderers: draw again and read before presenting.
  render();
  if (oversized()) return {};
  const Size size = window_size();
  std::vector<uint8_t> rgb(static_cast<size_t>(size.width) * size.height * 3);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), size.width * 3) !=
      0) {
    rgb.clear();
  }
  SDL_RenderPresent(renderer_);
  return rgb;
}

Size WindowHost::window_size() const {
  // SDL's own idea of the size will do here: the presents ask the server.
  Size size;
  SDL_GetWindowSize(window_, &size.width, &size.height);
  if (size.width > max_window.width || size.height > max_window.height) return size;
  if (SDL_GetRendererOutputSize(renderer_, &size.width, &size.height) != 0) {
    SDL_GetWindowSize(window_, &size.width, &size.height);
  }
  return size;
}

bool WindowHost::fullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void WindowHost::toggle_fullscreen() {
  SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  draw();
}

// --- time and input -----------------------------------------------------------

void WindowHost::pace(int64_t now_ns, pc::MachineInput& machine) {
  DigitNote input(machine, menu_digit_);
  start_timeline_scan();
  if (paused_) {
    // Stepping: the frame is shown as it comes, on time.
    show_pending(std::chrono::nanoseconds(0));
    wait_while_paused(input);
    if (paused_ || seek_target_ || stop_requested_) return;
  }
  // Sound that was held comes on where it stopped.
  const bool by_audio = plays_sound() && audio_fed_ && !audio_stalled();
  // The picture goes up as soon as the retrace's sound is queued: the
  // machine is then a retrace ahead of the device, and drawing takes
  // nothing from the lead the device has left once the pacing lets go.
  show_pending(by_audio ? audio_lateness() : wall_clock_lateness(now_ns));
  if (by_audio && pace_by_audio(input)) return;
  pace_by_wall_clock(now_ns, input);
}

std::chrono::nanoseconds WindowHost::wall_clock_lateness(int64_t now_ns) const {
  const double late_ms = pacer_.late_ms(now_ns, clock_.ms_since(clock_origin_), pacer_epoch_);
  return std::chrono::nanoseconds(static_cast<int64_t>(late_ms * 1e6));
}

void WindowHost::pace_by_wall_clock(int64_t now_ns, pc::MachineInput& input) {
  // Far behind (the pacer's limit), the machine starts counting from now
  // rather than running flat out to catch up.
  const double wait_ms = pacer_.wait_ms(now_ns, clock_.ms_since(clock_origin_), pacer_epoch_);
  const WallClock::time_point due =
      clock_.now() + std::chrono::nanoseconds(static_cast<int64_t>(std::max(wait_ms, 0.0) * 1e6));
  // Sleep in short slices so that keys, closing and Ctrl-C are seen at once.
  for (;;) {
    pump_events(input);
    const WallClock::time_point at = clock_.now();
    if (at >= due || seek_target_ || paused_) break;
    clock_.sleep_for(std::min<WallClock::duration>(due - at, window::sleep_slice));
  }
}

void WindowHost::pump_events(pc::MachineInput& input) {
  if (signal_stop_.exchange(false, std::memory_order_relaxed)) stop(input);
  if (display_watch_.display_lost.load(std::memory_order_relaxed)) lose_display(input);
  if (display_lost_seen_) return;  // nothing comes from a display that is gone
  if (display_watch_.window_gone.load(std::memory_order_relaxed)) lose_window(input);
  // Once a seek is asked for, what follows its key is held for the fresh
  // machine, which takes it at its first pacing point: the machine here is
  // about to be thrown away, and a key given to it would be lost. (Read on
  // all the same: SDL ends each poll of its queue at a mark of its own,
  // which a poll left off early leaves for the next.)
  size_t taken = 0;
  while (taken < held_events_.size() && !seek_target_) handle_event(held_events_[taken++], input);
  held_events_.erase(held_events_.begin(),
                     held_events_.begin() + static_cast<std::ptrdiff_t>(taken));
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (seek_target_) {
      held_events_.push_back(event);
    } else {
      handle_event(event, input);
    }
  }
  // Whatever text a key down brings is queued with it.
  keys_.flush(input);
  update_pointer();
}

void WindowHost::stop(pc::MachineInput& input) {
  stop_requested_ = true;
  input.request_stop();
}

void WindowHost::lose_display(pc::MachineInput& input) {
  if (display_lost_seen_) return;
  display_lost_seen_ = true;
  std::fprintf(stderr, "intro: the display went away; the show ends\n");
  stop(input);
}

void WindowHost::lose_window(pc::MachineInput& input) {
  if (window_gone_seen_) return;
  // As if the user had closed it: the show ends, without a word.
  window_gone_seen_ = true;
  stop(input);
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
      pointer_moved_ = clock_.now();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        bound_size();
        draw();
      }
      break;
    case SDL_AUDIODEVICEREMOVED:
      if (!event.adevice.iscapture && event.adevice.which == audio_device_) {
        lose_audio("the sound device went away");
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The textures' contents (or the textures) are gone: make them anew.
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = nullptr;
      upload();
      draw();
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
      if (paused_) timeline_key(HostKey::pause, input);
      keys_.key_down(key.scancode, key.sym, key.mod, input);
      return;
    case HostKey::fullscreen:
      if (!event.key.repeat) toggle_fullscreen();
      return;
    case HostKey::screenshot:
      if (!event.key.repeat) capture_.screenshot();
      return;
    case HostKey::record:
      if (!event.key.repeat) capture_.toggle_recording();
      return;
    default:
      // Held, F4 goes on stepping; the other keys act once.
      if (!event.key.repeat || key.sym == SDLK_F4) timeline_key(host_key(key.sym, key.mod), input);
      return;
  }
}

}  // namespace host
