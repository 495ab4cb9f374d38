// The page as the presenter of the host's pipeline (host/pipeline/pipeline.h):
// pictures go to the page's canvas, keys and clicks come from it, and the
// machine is paced against the page's clock, yielding to the browser at
// every retrace (the program's loop runs on the page's thread, suspended and
// resumed there by Asyncify). As the pipeline's sound sink it hands the
// card's sound to the page as it is made, at the card's own rate; the page's
// audio worklet converts it to the context's rate.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "host/pipeline/pipeline.h"
#include "host/pipeline/presenter.h"
#include "host/run/run_start.h"
#include "host/run/seeks.h"
#include "host/web/pacer.h"

namespace web {

struct KeyEvent {
  uint8_t ascii;
  uint8_t scan_code;
};

class WebHost : public host::Presenter, public host::AudioBlockSink, public host::SeekSource {
 public:
  // host::Presenter
  bool wants_picture(int64_t) const override { return true; }
  void present(const pc::Picture& picture) override;
  bool real_time() const override { return true; }
  void pace(int64_t now_ns, pc::MachineInput& input) override;
  // host::AudioBlockSink
  void audio_block(const pc::AudioBlock& block) override;

  // A fresh machine: its clock starts again from zero, and keys typed after
  // the last run ended are not for it.
  void begin_run();

  // From the page, between two paces.
  void queue_key(KeyEvent key) { keys_.push_back(key); }
  void queue_stop() { stop_queued_ = true; }
  // Ends this run at the next pace for a fresh one shown from `frame` (a
  // seek); the run ends as the host giving up on it, with `seek_message`.
  void queue_seek(int64_t frame) { seek_frame_ = frame; }
  // host::SeekSource: the seek asked for, if any; taking it clears it.
  std::optional<int64_t> take_seek() override;
  static constexpr const char* seek_message = "seek";

  // The first menu digit ('0' to '8') typed, or -1: a restart goes straight
  // past the menu with it. Typed at the menu, it is not passed on: the run
  // starts afresh with it, so that every run of the page counts its time as
  // the timeline does, from a power-on with the digit given at once.
  int menu_digit() const override { return menu_digit_; }
  void set_menu_digit(int digit) { menu_digit_ = digit; }
  // How often this run fell so far behind that it started counting afresh.
  int64_t stalls() const { return pacer_.stalls(); }

 private:
  void pass_input(pc::MachineInput& input);
  // Ends the run for the seek asked for.
  [[noreturn]] void leave();

  Pacer pacer_;
  std::vector<uint8_t> rgb_;
  std::vector<float> sound_;
  std::deque<KeyEvent> keys_;
  bool stop_queued_ = false;
  std::optional<int64_t> seek_frame_;
  // A run left for a seek: what it still hands over (its last sound, as the
  // machine ends it) is not for the page.
  bool left_ = false;
  int menu_digit_ = -1;
  // Page time of the last yield to the browser.
  double last_yield_ms_ = 0;
};

// Starts a run of the page at display frame `first_frame` (a seek's, or 0):
// nothing reaches the page before the retrace that makes that frame's
// picture, and the sound from there on, in whole blocks, since the page
// queues it untimed behind what it has.
inline void hear_from_start(host::Pipeline& pipeline, host::AudioBlockSink& sound) {
  pipeline.add_audio_sink(sound, host::Pipeline::From::start);
}
inline void show_from(host::Pipeline& pipeline, host::AudioBlockSink& sound, int64_t first_frame) {
  host::RunStart::at_retrace(first_frame).apply(pipeline);
  hear_from_start(pipeline, sound);
}

}  // namespace web
