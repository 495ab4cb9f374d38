// The window's sound: the SDL audio device, its queue, and the pacing by
// what the device has played (see window_host.h).
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "host/window/quiet_libraries.h"
#include "host/window/window_host.h"
#include "host/window/window_host_parts.h"

namespace host {

namespace {

using window::frames_duration;
using window::frames_in_ms;
using window::sleep_slice;

// Sound: the most the device may hold behind the picture, the frames it is
// asked to play at a time, and the least lead left queued against underruns.
constexpr int64_t audio_latency_budget_ms = 40;
constexpr int audio_device_frames = 256;
constexpr int64_t audio_min_lead_ms = 5;
// One retrace's sound arrives at once (70.086 a second) and comes on top of
// the lead; a little more for the resampler's delay.
constexpr int64_t audio_retrace_ms = 15;
constexpr int64_t audio_margin_ms = 2;
constexpr size_t audio_bytes_per_frame = AudioConverter::channels * sizeof(int16_t);

// A device that plays nothing for this long is given up on for a while.
constexpr auto audio_stall_limit = std::chrono::milliseconds(100);
constexpr auto audio_retry_after = std::chrono::seconds(1);

// Sound stops and starts again over this long (a pause, a seek).
constexpr int64_t audio_fade_ms = 5;

}  // namespace

void WindowHost::open_audio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "intro: no sound (%s); the show runs silent\n", SDL_GetError());
    return;
  }
  quiet_alsa_messages(SDL_GetCurrentAudioDriver());
  SDL_AudioSpec wanted{};
  wanted.freq = AudioConverter::rate_hz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = AudioConverter::channels;
  wanted.samples = audio_device_frames;
  wanted.callback = play_audio;
  wanted.userdata = this;
  SDL_AudioSpec got{};
  // SDL converts to whatever the device really takes.
  audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
  if (audio_device_ == 0) {
    std::fprintf(stderr, "intro: no sound (%s); the show runs silent\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // The device's own buffer counts against the budget (at the device's rate).
  const int64_t device_ms = got.freq > 0 ? int64_t{got.samples} * 1000 / got.freq : 0;
  const int64_t lead_ms = audio_latency_budget_ms - audio_retrace_ms - audio_margin_ms - device_ms;
  audio_lead_frames_ = frames_in_ms(std::max(lead_ms, audio_min_lead_ms));
  audio_fifo_.set_start_frames(audio_lead_frames_);
  audio_fifo_.set_fade_frames(frames_in_ms(audio_fade_ms));
  audio_device_buffer_ms_ = got.freq > 0 ? got.samples * 1000.0 / got.freq : 0;
  counters_.sound = true;
  SDL_PauseAudioDevice(audio_device_, 0);
}

// On SDL's audio thread.
void WindowHost::play_audio(void* host, uint8_t* stream, int bytes) {
  static_cast<WindowHost*>(host)->audio_fifo_.pull(
      reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / audio_bytes_per_frame);
}

void WindowHost::lose_audio(const char* why) {
  if (!audio_device_) return;
  std::fprintf(stderr, "intro: %s; the show goes on silent\n", why);
  SDL_CloseAudioDevice(audio_device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audio_device_ = 0;
  audio_fifo_.clear();
}

void WindowHost::audio_frames(const int16_t* samples, size_t frames) {
  if (!audio_device_ || frames == 0) return;
  // The sound of frames stepped while paused is never heard: held, it would
  // play on resuming, seconds of it behind a picture that waits.
  if (paused_ && stepped_) return;
  // While the device is given up on, what it has not played is dropped
  // rather than piling up behind the picture.
  if (audio_stalled() && audio_queued_frames() > frames_in_ms(audio_latency_budget_ms)) {
    audio_fifo_.clear();
  }
  audio_fifo_.push(samples, frames);
  audio_fed_ = true;
  audio_queued_max_ = std::max(audio_queued_max_, audio_fifo_.queued_frames());
}

size_t WindowHost::audio_queued_frames() const {
  return audio_device_ ? audio_fifo_.queued_frames() : 0;
}

bool WindowHost::audio_stalled() const {
  return clock_.now() < audio_retry_at_;
}

std::chrono::nanoseconds WindowHost::audio_lateness() {
  // Below the lead the machine has come too late for the device, and later
  // still by any silence the device played meanwhile.
  const size_t queued = audio_queued_frames();
  const int64_t starved = audio_fifo_.starved_frames();
  const int64_t behind =
      static_cast<int64_t>(audio_lead_frames_ - std::min(queued, audio_lead_frames_)) + starved -
      audio_starved_seen_;
  audio_starved_seen_ = starved;
  return frames_duration(behind);
}

bool WindowHost::pace_by_audio(pc::MachineInput& input) {
  // The machine goes on once the device is down to the lead: it then makes
  // the next retrace's sound long before the lead has played.
  size_t least = audio_queued_frames();
  WallClock::time_point progress = clock_.now();
  for (;;) {
    pump_events(input);
    if (!plays_sound()) return false;          // the device went away meanwhile
    if (seek_target_ || paused_) return true;  // the machine is to go on at once
    const size_t queued = audio_queued_frames();
    const WallClock::time_point now = clock_.now();
    if (queued <= audio_lead_frames_) break;
    if (queued < least) {
      least = queued;
      progress = now;
    } else if (now - progress > audio_stall_limit) {
      // The device has stopped playing: the wall clock paces for a while.
      audio_fifo_.clear();
      audio_retry_at_ = now + audio_retry_after;
      return false;
    }
    const auto wait = std::chrono::microseconds(
        static_cast<int64_t>((queued - audio_lead_frames_) * 1'000'000 / AudioConverter::rate_hz));
    clock_.sleep_for(std::min<std::chrono::microseconds>(wait, sleep_slice));
  }
  // Should the sound ever stop, the wall clock takes over from here.
  ++pacer_epoch_;
  return true;
}

}  // namespace host
