// The window plugin's entry, as the program finds it with dlsym; a test that
// links the window in links this too.
#include "host/window/window_host.h"

extern "C" __attribute__((visibility("default"))) host::WindowPresenter* intro_open_window(
    std::string& error) {
  // The program's one window, for the rest of the process.
  auto window = host::WindowHost::create(error);
  if (window) window->keep_video_until_exit();
  return window.release();
}
