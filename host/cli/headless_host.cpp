#include "host/cli/headless_host.h"

#include <cstdio>

namespace host {

namespace {
// A run shorter than this (virtual) shows no progress line.
constexpr double progress_threshold_seconds = 5.0;
constexpr auto progress_interval = std::chrono::milliseconds(250);
}  // namespace

HeadlessHost::HeadlessHost(double start_seconds, double end_seconds, bool show_progress)
    : start_seconds_(start_seconds),
      end_seconds_(end_seconds),
      progress_(show_progress && end_seconds - start_seconds > progress_threshold_seconds) {}

void HeadlessHost::console_output(std::string_view bytes) {
  if (console_mirror_) std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void HeadlessHost::pace(int64_t now_ns, pc::MachineInput&) {
  if (progress_) show_progress(now_ns);
}

void HeadlessHost::show_progress(int64_t now_ns) {
  const auto now = std::chrono::steady_clock::now();
  if (!timing_) {
    // The speed is the run's own, from its first output on.
    timing_ = true;
    started_ = last_progress_ = now;
  }
  if (now - last_progress_ < progress_interval) return;
  last_progress_ = now;
  const double virtual_seconds = static_cast<double>(now_ns) / 1e9;
  const double host_seconds = std::chrono::duration<double>(now - started_).count();
  const double speed = host_seconds > 0 ? (virtual_seconds - start_seconds_) / host_seconds : 0;
  const double left = speed > 0 ? (end_seconds_ - virtual_seconds) / speed : 0;
  std::fprintf(stderr, "\r%7.1f s of %.1f s  %6.0fx real time  %5.1f s left ", virtual_seconds,
               end_seconds_, speed, left > 0 ? left : 0);
  std::fflush(stderr);
  progress_shown_ = true;
}

void HeadlessHost::finish() {
  std::fflush(stdout);
  if (progress_shown_) std::fputs("\n", stderr);
}

}  // namespace host
