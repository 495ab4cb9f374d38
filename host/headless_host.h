// The headless host: no window and no device, as fast as the CPU allows. It
// mirrors the DOS console on standard output, writes the frames and the
// video's pictures asked for, passes the card's sound on to a converter (for
// --wav and --video), and shows a progress line on a terminal.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "pc/host_link.h"

namespace pc {
class Machine;
}

namespace host {

class AudioConverter;
class FrameWriter;
class VideoOutput;

class HeadlessHost : public pc::HostLink {
 public:
  HeadlessHost(FrameWriter& frames, double run_seconds, bool show_progress);

  bool wants_picture(int64_t frame_number) const override;
  void present(const pc::Picture& picture) override;
  void console_output(std::string_view bytes) override;
  void audio(const pc::AudioBlock& block) override;
  void pace(int64_t now_ns, pc::MachineInput& input) override;

  // Whether the DOS console goes to standard output (not when an output does).
  void set_console_mirror(bool on) { console_mirror_ = on; }
  // Every picture goes to `video` as well (its sound comes from the converter).
  void set_video(VideoOutput* video) { video_ = video; }

  // From a signal handler: ask the machine to stop at the next retrace.
  void request_stop_from_signal() { stop_signal_ = true; }
  void finish();
  // Where the card's sound goes (nowhere unless set).
  void set_audio(AudioConverter* converter) { audio_ = converter; }
  // The run is given up, with this message, once virtual time passes `at_ns`.
  void set_deadline(pc::Machine* machine, int64_t at_ns, std::string message);

 private:
  void show_progress(int64_t now_ns);

  FrameWriter& frames_;
  VideoOutput* video_ = nullptr;
  AudioConverter* audio_ = nullptr;
  double run_seconds_;
  bool progress_;
  bool console_mirror_ = true;
  bool progress_shown_ = false;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point last_progress_;
  std::atomic<bool> stop_signal_{false};
  bool stop_passed_ = false;
  pc::Machine* machine_ = nullptr;
  int64_t deadline_ns_ = -1;
  std::string deadline_message_;
};

}  // namespace host
