// Another client of the display an SDL window is on, acting on the window
// as a window manager or xdotool would, over a connection of its own.
#pragma once

#include <string>

struct SDL_Window;

namespace host {

class OtherXClient {
 public:
  // Connects to the display `window` is on; `connected` says whether it
  // could (false for a window of another driver).
  explicit OtherXClient(SDL_Window* window);
  ~OtherXClient();
  OtherXClient(const OtherXClient&) = delete;
  OtherXClient& operator=(const OtherXClient&) = delete;

  bool connected() const { return display_ != nullptr; }
  // Resizes the window, and returns once the server has done it.
  void resize(int width, int height);
  // The window's size as the server has it.
  std::string size();

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
};

// An Xvfb of a test's own on a free display, ended with the object.
class PrivateXvfb {
 public:
  PrivateXvfb();
  ~PrivateXvfb();
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;

  // ":N", or empty when no Xvfb started.
  const std::string& display() const { return display_; }

 private:
  int pid_ = -1;
  std::string display_;
};

}  // namespace host
