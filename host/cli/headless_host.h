// The headless presenter: no window and no device, as fast as the CPU
// allows. It mirrors the DOS console on standard output and shows a
// progress line on a terminal; the outputs are the pipeline's.
#pragma once

#include <chrono>
#include <cstdint>

#include "host/pipeline/presenter.h"

namespace host {

class HeadlessHost : public Presenter {
 public:
  // The run's outputs cover virtual time `start_seconds` to `end_seconds`.
  HeadlessHost(double start_seconds, double end_seconds, bool show_progress);

  void console_output(std::string_view bytes) override;
  void pace(int64_t now_ns, pc::MachineInput& input) override;
  // Whether the DOS console goes to standard output (not when an output does).
  void set_console_mirror(bool on) { console_mirror_ = on; }
  void finish();

 private:
  void show_progress(int64_t now_ns);

  double start_seconds_;
  double end_seconds_;
  bool progress_;
  bool console_mirror_ = true;
  bool progress_shown_ = false;
  bool timing_ = false;  // the run's stretch has begun
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point last_progress_;
};

}  // namespace host
