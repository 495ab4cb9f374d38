#include "tests/host/other_x_client.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host {

OtherXClient::OtherXClient(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  display_ = XOpenDisplay(DisplayString(info.info.x11.display));
  window_ = info.info.x11.window;
}

OtherXClient::~OtherXClient() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

void OtherXClient::resize(int width, int height) {
  Display* display = static_cast<Display*>(display_);
  XResizeWindow(display, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // The round trip: the server has done what came before it on this
  // connection, so the window's client sees the new size when it asks next.
  XSync(display, False);
}

std::string OtherXClient::size() {
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned int w = 0, h = 0, border = 0, depth = 0;
  if (!XGetGeometry(static_cast<Display*>(display_), window_, &root, &x, &y, &w, &h, &border,
                    &depth)) {
    return "none";
  }
  return std::to_string(w) + "x" + std::to_string(h);
}

PrivateXvfb::PrivateXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    // Without a reset when its last client leaves, so that one connecting
    // then is not refused.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0",
           "1024x768x24", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    return;
  }
  // Xvfb names its display once it is ready; nothing comes when it fails.
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

PrivateXvfb::~PrivateXvfb() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace host
