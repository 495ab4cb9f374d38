// The real time a real-time host paces the machine against, and sleeps in:
// the steady clock, or in tests a clock that moves only when told to.
#pragma once

#include <chrono>

namespace host {

class WallClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  using duration = std::chrono::steady_clock::duration;

  virtual ~WallClock() = default;
  virtual time_point now() const = 0;
  virtual void sleep_for(duration length) = 0;

  // Milliseconds since `origin`, as the pacer reads a clock.
  double ms_since(time_point origin) const {
    return std::chrono::duration<double, std::milli>(now() - origin).count();
  }

  // The steady clock and the thread's own sleep.
  static WallClock& steady();
};

}  // namespace host
