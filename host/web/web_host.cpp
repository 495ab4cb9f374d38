#include "host/web/web_host.h"

#include <utility>

#include "host/outputs/picture_rgb.h"
#include "host/web/page_calls.h"
#include "host/web/timeline_json.h"
#include "pc/run_end.h"

namespace web {

namespace {

// Running behind, the machine still lets the page paint and take input this
// often (a display refresh is 16.7 ms at 60 Hz).
constexpr double max_busy_ms = 8;
// The machine runs this far ahead of the clock; its pictures wait on the
// page until they are due, so late wake-ups of the page never hold one up.
constexpr double lead_ms = 20;

}  // namespace

void WebHost::begin_run() {
  pacer_ = Pacer();
  keys_.clear();
  stop_queued_ = false;
  left_ = false;
}

void WebHost::present(const pc::Picture& picture) {
  if (left_) return;
  host::picture_to_rgb(picture, rgb_);
  page::show_picture(rgb_.data(), picture.width, picture.height,
                     static_cast<double>(picture.frame_number), picture.video_mode,
                     frame_seconds(picture.frame_number));
}

void WebHost::audio_block(const pc::AudioBlock& block) {
  if (left_) return;
  if (block.frames == 0 || block.rate_numerator == 0) return;  // no card, or no sound yet
  constexpr float full_scale = 32768.0f;
  const size_t count = block.frames * 2;
  sound_.resize(count);
  for (size_t i = 0; i < count; ++i) sound_[i] = static_cast<float>(block.samples[i]) / full_scale;
  page::queue_sound(
      sound_.data(), static_cast<int>(block.frames),
      static_cast<double>(block.rate_numerator) / static_cast<double>(block.rate_denominator));
}

std::optional<int64_t> WebHost::take_seek() {
  return std::exchange(seek_frame_, std::nullopt);
}

void WebHost::pace(int64_t now_ns, pc::MachineInput& input) {
  pass_input(input);
  // Paused, the page's clock stands still and the machine waits here, a
  // little ahead of it, until the page plays, steps or seeks.
  do {
    const double now_ms = page::clock_ms();
    const double due_in = pacer_.wait_ms(now_ns, now_ms, page::clock_epoch());
    page::picture_due_in(due_in);
    const double wait = due_in - lead_ms;
    if (wait > 0) {
      page::sleep_ms(wait);
    } else if (page::wall_ms() - last_yield_ms_ >= max_busy_ms) {
      page::sleep_ms(0);
    } else {
      return;
    }
    last_yield_ms_ = page::wall_ms();
    pass_input(input);
  } while (page::paused());
}

void WebHost::leave() {
  left_ = true;
  throw pc::RunAborted(seek_message, 0);
}

void WebHost::pass_input(pc::MachineInput& input) {
  if (seek_frame_) leave();
  if (stop_queued_) {
    stop_queued_ = false;
    input.request_stop();
  }
  while (!keys_.empty()) {
    const KeyEvent key = keys_.front();
    keys_.pop_front();
    if (menu_digit_ < 0 && key.ascii >= '0' && key.ascii <= '8') {
      menu_digit_ = key.ascii - '0';
      keys_.clear();
      seek_frame_ = 0;  // a fresh run from power-on with the digit
      leave();
    }
    input.press_key(key.ascii, key.scan_code);
  }
}

}  // namespace web
