#include "host/window/server_window_size.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>

namespace host {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

struct UnreadResizes {
  ::Window window;
  int width;
  int height;
};

// Looks at each queued event and takes none: they are SDL's to read.
Bool note_resize(Display*, XEvent* event, XPointer arg) {
  UnreadResizes& unread = *reinterpret_cast<UnreadResizes*>(arg);
  if (event->type == ConfigureNotify && event->xconfigure.window == unread.window) {
    unread.width = std::max(unread.width, event->xconfigure.width);
    unread.height = std::max(unread.height, event->xconfigure.height);
  }
  // True would stop the scan and take the event out of SDL's reach.
  return False;
}

}  // namespace

bool server_window_size(SDL_Window* window, int& width, int& height) {
  SDL_SysWMinfo info;
  // SDL checks this version and fails the call if it is not filled in.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned int w = 0, h = 0, border = 0, depth = 0;
  // A round trip: the answer is the size the server gives the window now.
  if (!XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border,
                    &depth)) {
    return false;
  }
  // Written only on success, so a false return leaves the caller's values alone.
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

void widen_by_unread_resizes(SDL_Window* window, int& width, int& height) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // Starting from the caller's size, each dimension only grows: 800x600 with 1024x500 and 640x700
  // queued gives 1024x700.
  UnreadResizes unread{info.info.x11.window, width, height};
  XEvent event;
  XCheckIfEvent(info.info.x11.display, &event, note_resize, reinterpret_cast<XPointer>(&unread));
  width = unread.width;
  height = unread.height;
}

#else

bool server_window_size(SDL_Window*, int&, int&) {
  return false;
}

void widen_by_unread_resizes(SDL_Window*, int&, int&) {}

#endif

}  // namespace host
