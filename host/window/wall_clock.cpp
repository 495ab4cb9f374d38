/*
 * Supplies the real clock: time that never runs backwards and the calling thread's own sleep,
 * through one object shared by all callers.
 */
#include "host/window/wall_clock.h"

#include <thread>

namespace host {

namespace {

class SteadyClock : public WallClock {
 public:
  time_point now() const override { return std::chrono::steady_clock::now(); }
  void sleep_for(duration length) override { std::this_thread::sleep_for(length); }
};

}  // namespace

WallClock& WallClock::steady() {
  static SteadyClock clock;
  return clock;
}

}  // namespace host
