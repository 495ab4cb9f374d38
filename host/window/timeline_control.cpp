#include "host/window/timeline_control.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "host/window/window_overlay.h"

namespace host {

namespace {

// F5 and F6 go this far; F7 goes to the scene before once its own start is
// less than this behind.
constexpr int64_t seek_step_ns = 10'000'000'000;
constexpr int64_t previous_scene_grace_frames = 70;
// What goes wrong this long after a seek's picture is counted as the seek's.
constexpr auto after_seek = std::chrono::seconds(1);

}  // namespace

std::optional<int64_t> TimelineControl::take_seek() {
  if (seek_target_) sought_frame_ = *seek_target_;
  return std::exchange(seek_target_, std::nullopt);
}

void TimelineControl::start_scan() {
  if (timeline_ || timeline_scan_.valid() || !timeline_source_ || menu_digit_ < 0) return;
  // A machine of its own: nothing of the PC is shared between threads.
  timeline_scan_ = std::async(std::launch::async, timeline_source_, menu_digit_);
}

const Timeline* TimelineControl::timeline() {
  start_scan();
  if (!timeline_ && timeline_scan_.valid()) timeline_ = timeline_scan_.get();
  return timeline_ ? &*timeline_ : nullptr;
}

void TimelineControl::say(const std::string& text) {
  overlay_text_ = text;
  view_.show_overlay(text);
  view_.redraw();
}

void TimelineControl::announce(const std::string& what) {
  say(overlay_text(timeline(), shown_frame_, paused_) + (what.empty() ? "" : "\n" + what));
}

void TimelineControl::key(HostKey key, pc::MachineInput& input) {
  switch (key) {
    case HostKey::pause:
      paused_ = !paused_;
      if (!paused_ && std::exchange(stepped_, false)) {
        // The sound held at the pause is that of frames long gone: it comes
        // up afresh with the next retrace's, in step with the picture.
        view_.drop_held_sound();
      }
      view_.hold_sound(paused_);
      say(overlay_text(timeline(), shown_frame_, paused_));
      return;
    case HostKey::step:
      if (paused_) {
        ++steps_;
      } else {
        announce("F4 steps only while paused");
      }
      return;
    case HostKey::back:
    case HostKey::forward:
    case HostKey::previous_scene:
    case HostKey::next_scene:
    case HostKey::restart:
      seek(key, input);
      return;
    default:
      return;
  }
}

void TimelineControl::seek(HostKey key, pc::MachineInput& input) {
  if (!seeks_allowed_) return say("no seeking while files are written");
  // The sound fades out now: finding the scenes the first time takes a
  // moment, and no sound runs dry meanwhile.
  view_.hold_sound(true);
  const Timeline* scenes = timeline();
  if (!scenes) {
    view_.hold_sound(paused_);
    return say("type the port digit first");
  }
  const int64_t now_ns = frame_start_ns(shown_frame_);
  std::optional<int64_t> target;
  switch (key) {
    case HostKey::back:
      target = first_frame_at(std::max<int64_t>(now_ns - seek_step_ns, 0));
      break;
    case HostKey::forward:
      target = first_frame_at(now_ns + seek_step_ns);
      break;
    case HostKey::previous_scene:
      target = scenes->previous_start(shown_frame_, previous_scene_grace_frames);
      break;
    case HostKey::next_scene:
      target = scenes->next_start(shown_frame_);
      break;
    default:  // Home
      target = scenes->scenes().empty() ? 0 : scenes->scenes().front().first_frame;
      break;
  }
  if (!target) {
    view_.hold_sound(paused_);
    return say("the last scene of the pass");
  }
  // A fresh machine runs to the frame unseen (its sound's restart then
  // drops what the old one left queued).
  seek_target_ = target;
  overlay_after_seek_ = true;
  if (!seek_since_) seek_since_ = clock_.now();
  input.give_up("seek", 0);
}

void TimelineControl::end_wait() {
  // One frame for each F4, however many came in one batch of events.
  if (paused_ && steps_ > 0) {
    --steps_;
    stepped_ = true;
    overlay_after_step_ = true;
  }
  if (!paused_) steps_ = 0;
}

void TimelineControl::picture_made(int64_t frame) {
  shown_frame_ = frame;
  if (!overlay_after_seek_ && !overlay_after_step_) return;
  overlay_after_seek_ = false;
  overlay_after_step_ = false;
  overlay_text_ = overlay_text(timeline(), shown_frame_, paused_);
  view_.show_overlay(overlay_text_);
}

void TimelineControl::picture_shown(int64_t underruns, bool late) {
  const WallClock::time_point now = clock_.now();
  if (seek_since_ && !overlay_after_seek_) {
    // The sought frame is on the screen.
    seek_ms_.push_back(std::chrono::duration<double, std::milli>(now - *seek_since_).count());
    seek_since_.reset();
    seek_shown_at_ = now;
    underruns_at_seek_ = underruns;
  }
  const bool soon_after = seek_shown_at_ && now - *seek_shown_at_ < after_seek;
  if (seek_shown_at_ && !soon_after) {
    underruns_after_seeks_ += underruns - underruns_at_seek_;
    seek_shown_at_.reset();
  }
  if (late && soon_after) ++dropped_after_seeks_;
}

void TimelineControl::add_counters(WindowCounters& counters) const {
  counters.seek_ms = seek_ms_;
  counters.dropped_after_seeks = dropped_after_seeks_;
  counters.underruns_after_seeks = underruns_after_seeks_;
}

}  // namespace host
