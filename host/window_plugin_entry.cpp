// The window plugin's entry, as the program finds it with dlsym; a test that
// links the window in links this too.
#include "host/window_host.h"

extern "C" __attribute__((visibility("default"))) host::WindowPresenter* intro_open_window(
    std::string& error) {
  return host::WindowHost::create(error).release();
}
