// A display that goes away while the window is open (the X server stops or
// the connection breaks), and a window that another client destroys
// (`xdotool windowclose`, a window manager's kill). Xlib's default for both
// is to print a message and end the process at once, which would leave the
// run's output files unfinished; with this watch the loss is only noted, so
// that the host can end the show as if the window had been closed.
#pragma once

#include <atomic>

struct SDL_Window;

namespace host {

struct DisplayWatch {
  std::atomic<bool> display_lost{false};
  // The window is gone, the display still there. Every request on the dead
  // window from then on (SDL's own teardown among them) fails quietly.
  std::atomic<bool> window_gone{false};
};

// Notes in `watch` instead of ending the process when the connection to the
// display of `window` breaks or the window is destroyed from outside. Does
// nothing for a display without such a connection (SDL's offscreen and
// dummy drivers). One window is watched at a time; `watch` must outlive
// the display connection.
void watch_display_loss(SDL_Window* window, DisplayWatch& watch);
// Asks the server whether `window` is still there, so that `watch` notes a
// window destroyed since the host last drew (a round trip; nothing without
// an X11 connection).
void check_watched_window(SDL_Window* window, DisplayWatch& watch);
// Destroys `window` and waits for the display's answer while the watch is
// still in place (SDL puts Xlib's handler back before it closes the
// connection, too late for the errors a window destroyed from outside
// brings), then lets `watch` go. A window the watch found gone is left to
// the process's end instead, and false returned: SDL's teardown of a window
// waits for an event that the server sends only about a window that exists
// (under a window manager that wait never ends). What fails on the display
// from then on is ignored.
bool destroy_watched_window(SDL_Window* window, DisplayWatch& watch);

}  // namespace host
