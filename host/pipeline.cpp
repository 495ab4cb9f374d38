#include "host/pipeline.h"

namespace host {

namespace {
// A run given up on ends with this status.
constexpr int exit_stalled = 3;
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

void Pipeline::pace(int64_t now_ns, pc::MachineInput& input) {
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
