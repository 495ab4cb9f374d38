#include "host/window/display_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace host {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// Xlib's error handler is one for the process: what it needs to know of the
// window it guards.
struct WatchedWindow {
  std::atomic<unsigned long> id{0};
  std::atomic<DisplayWatch*> watch{nullptr};
  // The window went from outside and was left to the process's end: the
  // errors of whatever still touches it are nobody's.
  std::atomic<bool> left_gone{false};
  XErrorHandler previous = nullptr;
};

WatchedWindow& watched() {
  static WatchedWindow the_window;
  return the_window;
}

// Xlib calls this first on a broken connection; the host says so itself.
int quiet_io_error(Display*) {
  return 0;
}

// Then this, in place of exit(): the connection stays broken, and every
// further request on it fails without a word.
void note_loss(Display*, void* watch) {
  static_cast<DisplayWatch*>(watch)->display_lost.store(true, std::memory_order_relaxed);
}

// A request on a window that no longer exists fails with BadWindow (or
// BadDrawable for drawing into it). For the watched window that means it was
// destroyed from outside; any other error is for the handler there was.
int note_window_error(Display* display, XErrorEvent* error) {
  WatchedWindow& window = watched();
  if (window.left_gone.load(std::memory_order_relaxed)) return 0;
  DisplayWatch* watch = window.watch.load(std::memory_order_relaxed);
  if (watch && watch->window_gone.load(std::memory_order_relaxed)) return 0;
  const bool about_window = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (watch && about_window && error->resourceid == window.id.load(std::memory_order_relaxed)) {
    watch->window_gone.store(true, std::memory_order_relaxed);
    return 0;
  }
  return window.previous ? window.previous(display, error) : 0;
}

}  // namespace

void watch_display_loss(SDL_Window* window, DisplayWatch& watch) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XSetIOErrorHandler(quiet_io_error);
  XSetIOErrorExitHandler(info.info.x11.display, note_loss, &watch);
  WatchedWindow& watched_window = watched();
  watched_window.id.store(info.info.x11.window, std::memory_order_relaxed);
  watched_window.watch.store(&watch, std::memory_order_relaxed);
  const XErrorHandler previous = XSetErrorHandler(note_window_error);
  if (previous != note_window_error) watched_window.previous = previous;
}

void check_watched_window(SDL_Window* sdl_window, DisplayWatch&) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl_window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // A window that is gone fails the request, and the handler notes it.
  XWindowAttributes attributes;
  XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes);
}

bool destroy_watched_window(SDL_Window* sdl_window, DisplayWatch& watch) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  Display* display = nullptr;
  if (SDL_GetWindowWMInfo(sdl_window, &info) && info.subsystem == SDL_SYSWM_X11) {
    display = info.info.x11.display;
  }
  WatchedWindow& window = watched();
  if (display && watch.window_gone.load(std::memory_order_relaxed)) {
    window.left_gone.store(true, std::memory_order_relaxed);
    DisplayWatch* expected = &watch;
    window.watch.compare_exchange_strong(expected, nullptr);
    return false;
  }
  SDL_DestroyWindow(sdl_window);
  if (display) XSync(display, False);
  DisplayWatch* expected = &watch;
  if (window.watch.compare_exchange_strong(expected, nullptr)) window.id.store(0);
  return true;
}

#else

void watch_display_loss(SDL_Window*, DisplayWatch&) {}
void check_watched_window(SDL_Window*, DisplayWatch&) {}
bool destroy_watched_window(SDL_Window* window, DisplayWatch&) {
  SDL_DestroyWindow(window);
  return true;
}

#endif

}  // namespace host
