#include "host/install/plugin.h"
#include "host/window/window_presenter.h"

// Where a test links the window in, its entry is already here.
extern "C" host::WindowPresenter* intro_open_window(std::string& error) __attribute__((weak));

namespace host {

std::unique_ptr<WindowPresenter> open_window(std::string& error) {
  const auto entry = linked_or_plugin(&intro_open_window, "libintro_window.so", "intro_open_window",
                                      "the window", error);
  if (!entry) return nullptr;
  return std::unique_ptr<WindowPresenter>(entry(error));
}

}  // namespace host
