#include "host/headless_host.h"

#include <cstdio>

#include "host/audio_converter.h"
#include "host/frame_writer.h"
#include "host/video_output.h"
#include "pc/machine.h"

namespace host {

namespace {
// A run shorter than this (virtual) shows no progress line.
constexpr double progress_threshold_seconds = 5.0;
constexpr auto progress_interval = std::chrono::milliseconds(250);
}  // namespace

HeadlessHost::HeadlessHost(FrameWriter& frames, double run_seconds, bool show_progress)
    : frames_(frames),
      run_seconds_(run_seconds),
      progress_(show_progress && run_seconds > progress_threshold_seconds),
      started_(std::chrono::steady_clock::now()),
      last_progress_(started_) {}

bool HeadlessHost::wants_picture(int64_t frame_number) const {
  return video_ || frames_.wants(frame_number);
}

void HeadlessHost::present(const pc::Picture& picture) {
  frames_.write(picture);
  if (video_) video_->add_picture(picture);
}

void HeadlessHost::console_output(std::string_view bytes) {
  if (console_mirror_) std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void HeadlessHost::audio(const pc::AudioBlock& block) {
  if (audio_) audio_->push(block);
}

void HeadlessHost::pace(int64_t now_ns, pc::MachineInput& input) {
  if (progress_) show_progress(now_ns);
  // A stop signal, or a frame or video that could not be written, ends the
  // show as a key does, so that it puts the machine back as it found it; the
  // caller reports a failed output.
  const bool output_failed = frames_.failed() || (video_ && video_->failed());
  if ((stop_signal_ || output_failed) && !stop_passed_) {
    stop_passed_ = true;
    input.request_stop();
  }
  if (deadline_ns_ >= 0 && now_ns > deadline_ns_ && machine_) {
    machine_->abort_run(deadline_message_, 3);
    deadline_ns_ = -1;
  }
}

void HeadlessHost::set_deadline(pc::Machine* machine, int64_t at_ns, std::string message) {
  machine_ = machine;
  deadline_ns_ = at_ns;
  deadline_message_ = std::move(message);
}

void HeadlessHost::show_progress(int64_t now_ns) {
  const auto now = std::chrono::steady_clock::now();
  if (now - last_progress_ < progress_interval) return;
  last_progress_ = now;
  const double virtual_seconds = static_cast<double>(now_ns) / 1e9;
  const double host_seconds = std::chrono::duration<double>(now - started_).count();
  const double speed = host_seconds > 0 ? virtual_seconds / host_seconds : 0;
  const double left = speed > 0 ? (run_seconds_ - virtual_seconds) / speed : 0;
  std::fprintf(stderr, "\r%7.1f s of %.1f s  %6.0fx real time  %5.1f s left ", virtual_seconds,
               run_seconds_, speed, left > 0 ? left : 0);
  std::fflush(stderr);
  progress_shown_ = true;
}

void HeadlessHost::finish() {
  std::fflush(stdout);
  if (progress_shown_) std::fputs("\n", stderr);
}

}  // namespace host
