#include "host/pipeline/pipeline.h"

#include <functional>
#include <string>

#include "pc/clock.h"

namespace host {

namespace {
// A run given up on ends with this status.
constexpr int exit_stalled = 3;
// A stopped show gets this long to end through its shut-down, as a headless
// run's last key does: on a slow machine the program may test the keyboard
// minutes apart (at --cpu-speed 0.01, 337 s in the title), and a window
// closed then would stay until it did.
constexpr int64_t stop_grace_ns = 10'000'000'000;

// The machine as the presenter sees it: its stops start the grace too.
class TimedStops : public pc::MachineInput {
 public:
  TimedStops(pc::MachineInput& machine, std::function<void()> on_stop)
      : machine_(machine), on_stop_(std::move(on_stop)) {}
  void press_key(uint8_t ascii, uint8_t scan_code) override {
    machine_.press_key(ascii, scan_code);
  }
  void request_stop() override {
    on_stop_();
    machine_.request_stop();
  }
  void give_up(const std::string& message, int exit_status) override {
    machine_.give_up(message, exit_status);
  }

 private:
  pc::MachineInput& machine_;
  std::function<void()> on_stop_;
};
}  // namespace

void Pipeline::add_picture_sink(PictureSink& sink, From from) {
  pictures_.push_back({&sink, from});
}

void Pipeline::add_audio_sink(AudioBlockSink& sink, From from) {
  audio_.push_back({&sink, from});
}

void Pipeline::set_start(int64_t frame, int64_t start_ns) {
  first_frame_ = frame;
  start_ns_ = start_ns;
}

void Pipeline::set_deadline(int64_t at_ns, std::string message) {
  deadline_ns_ = at_ns;
  deadline_message_ = std::move(message);
}

bool Pipeline::wants_picture(int64_t frame_number) const {
  for (const PictureOutput& output : pictures_) {
    if (in_run(frame_number, output.from) && output.sink->wants_picture(frame_number)) return true;
  }
  return frame_number >= first_frame_ && presenter_.wants_picture(frame_number);
}

void Pipeline::present(const pc::Picture& picture) {
  for (const PictureOutput& output : pictures_) {
    if (in_run(picture.frame_number, output.from) &&
        output.sink->wants_picture(picture.frame_number)) {
      output.sink->picture(picture);
    }
  }
  if (picture.frame_number >= first_frame_) presenter_.present(picture);
}

void Pipeline::audio(const pc::AudioBlock& block) {
  for (const AudioOutput& output : audio_) {
    // A block that ends after the start has sound of the run.
    if (output.from == From::power_on || start_ns_ == 0 || block.end_ns > start_ns_) {
      output.sink->audio_block(block);
    }
  }
}

void Pipeline::start_stop_grace(int64_t now_ns) {
  if (stop_grace_started_) return;
  stop_grace_started_ = true;
  const int64_t at_ns = now_ns + stop_grace_ns;
  if (deadline_ns_ >= 0 && deadline_ns_ <= at_ns) return;
  deadline_ns_ = at_ns;
  deadline_message_ = "the program did not end within " +
                      std::to_string(stop_grace_ns / pc::nanoseconds_per_second) + " s of the stop";
}

void Pipeline::pace(int64_t now_ns, pc::MachineInput& machine) {
  TimedStops input(machine, [this, now_ns] { start_stop_grace(now_ns); });
  // A stop signal, or an output that could not be written, ends the show as
  // a key does, so that it puts the machine back as it found it; the run
  // reports a failed output.
  bool output_failed = false;
  for (const PictureOutput& output : pictures_) output_failed |= output.sink->failed();
  if ((stop_signal_.load(std::memory_order_relaxed) || output_failed) && !stop_passed_) {
    stop_passed_ = true;
    input.request_stop();
  }
  if (deadline_ns_ >= 0 && now_ns > deadline_ns_) {
    deadline_ns_ = -1;
    input.give_up(deadline_message_, exit_stalled);
  }
  if (started(now_ns)) presenter_.pace(now_ns, input);
}

}  // namespace host
