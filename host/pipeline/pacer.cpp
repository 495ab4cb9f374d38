#include "host/pipeline/pacer.h"

namespace host {

double Pacer::wait_ms(int64_t now_ns, double clock_ms, int clock_epoch) {
  if (!anchored_ || clock_epoch != epoch_) anchor(now_ns, clock_ms, clock_epoch);
  double due_ms = anchor_ms_ + static_cast<double>(now_ns - anchor_ns_) / 1e6;
  if (clock_ms - due_ms > max_lag_ms) {
    ++stalls_;
    anchor(now_ns, clock_ms, clock_epoch);
    due_ms = clock_ms;
  }
  return due_ms - clock_ms;
}

double Pacer::late_ms(int64_t now_ns, double clock_ms, int clock_epoch) const {
  if (!anchored_ || clock_epoch != epoch_) return 0;
  const double due_ms = anchor_ms_ + static_cast<double>(now_ns - anchor_ns_) / 1e6;
  return clock_ms > due_ms ? clock_ms - due_ms : 0;
}

void Pacer::anchor(int64_t now_ns, double clock_ms, int clock_epoch) {
  anchored_ = true;
  epoch_ = clock_epoch;
  anchor_ns_ = now_ns;
  anchor_ms_ = clock_ms;
}

}  // namespace host
