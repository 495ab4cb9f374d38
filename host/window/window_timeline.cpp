// The window's timeline keys: pause and step, the seeks and the scenes they
// go to, the overlay that says where the show is, and the pointer.
#include <SDL.h>

#include <algorithm>
#include <future>
#include <utility>

#include "host/window/window_host.h"
#include "host/window/window_host_parts.h"
#include "host/window/window_overlay.h"

namespace host {

namespace {

using window::sleep_slice;

// F5 and F6 go this far; F7 goes to the scene before once its own start is
// less than this behind.
constexpr int64_t seek_step_ns = 10'000'000'000;
constexpr int64_t previous_scene_grace_frames = 70;
// The pointer hides this long after it last moved, while the show plays.
constexpr auto pointer_linger = std::chrono::milliseconds(1500);
}  // namespace

void WindowHost::wait_while_paused(pc::MachineInput& input) {
  for (;;) {
    pump_events(input);
    if (!paused_ || steps_ > 0 || seek_target_ || stop_requested_) break;
    draw();  // the overlay fades
    clock_.sleep_for(sleep_slice);
  }
  // One frame for each F4, however many came in one batch of events.
  if (paused_ && steps_ > 0) {
    --steps_;
    stepped_ = true;
  }
  if (!paused_) steps_ = 0;
  // Whatever comes next is paced from now.
  ++pacer_epoch_;
}

void WindowHost::start_timeline_scan() {
  if (timeline_ || timeline_scan_.valid() || !timeline_source_ || menu_digit_ < 0) return;
  // A machine of its own: nothing of the PC is shared between threads.
  timeline_scan_ = std::async(std::launch::async, timeline_source_, menu_digit_);
}

const Timeline* WindowHost::timeline() {
  start_timeline_scan();
  if (!timeline_ && timeline_scan_.valid()) timeline_ = timeline_scan_.get();
  return timeline_ ? &*timeline_ : nullptr;
}

void WindowHost::show_overlay(const std::string& text) {
  overlay_text_ = text;
  overlay_since_ = clock_.now();
  if (screen_gone()) return;
  if (overlay_texture_) SDL_DestroyTexture(overlay_texture_);
  const std::vector<uint8_t> rgba = render_overlay(text, overlay_size_);
  overlay_texture_ =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                        overlay_size_.width, overlay_size_.height);
  if (!overlay_texture_) return;
  SDL_UpdateTexture(overlay_texture_, nullptr, rgba.data(), overlay_size_.width * 4);
  SDL_SetTextureBlendMode(overlay_texture_, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(overlay_texture_, SDL_ScaleModeNearest);
}

void WindowHost::timeline_key(HostKey key, pc::MachineInput& input) {
  if (key == HostKey::pause) {
    paused_ = !paused_;
    if (!paused_ && std::exchange(stepped_, false)) {
      // The sound held at the pause is that of frames long gone: it comes
      // up afresh with the next retrace's, in step with the picture.
      audio_fifo_.clear();
      audio_starved_seen_ = audio_fifo_.starved_frames();
    }
    audio_fifo_.hold(paused_);
    show_overlay(overlay_text(timeline(), shown_frame_, paused_));
    draw();
    return;
  }
  if (key == HostKey::step) {
    if (paused_) ++steps_;
    return;
  }
  if (!seeks_allowed_) {
    show_overlay("no seeking while files are written");
    draw();
    return;
  }
  // The sound fades out now: finding the scenes the first time takes a
  // moment, and no sound runs dry meanwhile.
  audio_fifo_.hold(true);
  const Timeline* scenes = timeline();
  if (!scenes) {
    audio_fifo_.hold(paused_);
    show_overlay("type the port digit first");
    draw();
    return;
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
    case HostKey::restart:
      target = scenes->scenes().empty() ? 0 : scenes->scenes().front().first_frame;
      break;
    default:
      break;
  }
  if (!target) {
    audio_fifo_.hold(paused_);
    show_overlay("the last scene of the pass");
    draw();
    return;
  }
  // A fresh machine runs to the frame unseen (`restart_sound` then drops
  // what the old one left queued).
  seek_target_ = target;
  overlay_after_seek_ = true;
  if (!seek_since_) seek_since_ = clock_.now();
  input.give_up("seek", 0);
}

void WindowHost::restart_sound() {
  // The new sound comes up from silence, the queue filled afresh.
  stepped_ = false;
  audio_fifo_.clear();
  audio_fifo_.hold(paused_);
  audio_starved_seen_ = audio_fifo_.starved_frames();
  audio_retry_at_ = {};
  // Virtual time jumped: the pacing starts counting afresh.
  ++pacer_epoch_;
  capture_.restart_stream(sought_frame_);
}

void WindowHost::update_pointer() {
  const bool show = paused_ || clock_.now() - pointer_moved_ < pointer_linger;
  if (show == pointer_shown_) return;
  pointer_shown_ = show;
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace host
