// Keeps the machine's virtual time in step with a real-time host's clock: on
// the page, the audio clock once sound plays and the page's own clock
// before; in the window, the steady clock while no sound device paces it. Virtual time t is due
// at the clock reading anchor_ms + (t - anchor_ns); the anchor is set at the
// first call, whenever the clock changes (a new epoch), and when the machine
// falls so far behind that catching up would mean running flat out (a tab
// in the background, a slow machine). The cost of one anchor per epoch is
// the only rounding, so time never drifts against the clock it follows.
#pragma once

#include <cstdint>

namespace host {

class Pacer {
 public:
  // Further behind than this and the machine starts counting from now.
  static constexpr double max_lag_ms = 100;

  // How long to wait, in ms (0 or less: due already), before virtual time
  // `now_ns` is reached by a clock that reads `clock_ms` in `clock_epoch`.
  double wait_ms(int64_t now_ns, double clock_ms, int clock_epoch);

  // How late virtual time `now_ns` is by that clock (0 when on time, or
  // before the first call of the epoch); leaves the anchor alone.
  double late_ms(int64_t now_ns, double clock_ms, int clock_epoch) const;

  // How often the machine fell behind by more than max_lag_ms.
  int64_t stalls() const { return stalls_; }

 private:
  void anchor(int64_t now_ns, double clock_ms, int clock_epoch);

  bool anchored_ = false;
  int epoch_ = 0;
  int64_t anchor_ns_ = 0;
  double anchor_ms_ = 0;
  int64_t stalls_ = 0;
};

}  // namespace host
