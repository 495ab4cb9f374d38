#include "host/window/server_window_size.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace host {

#if defined(SDL_VIDEO_DRIVER_X11)

bool server_window_size(SDL_Window* window, int& width, int& height) {
  SDL_SysWMinfo info;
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
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

#else

bool server_window_size(SDL_Window*, int&, int&) {
  return false;
}

#endif

}  // namespace host
