#include "host/window/device_sound.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "host/window/quiet_libraries.h"

namespace host {

namespace {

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

size_t frames_in_ms(int64_t ms) {
  return static_cast<size_t>(ms * AudioConverter::rate_hz / 1000);
}

std::chrono::nanoseconds frames_duration(int64_t frames) {
  return std::chrono::nanoseconds(frames * 1'000'000'000 / AudioConverter::rate_hz);
}

}  // namespace

DeviceSound::DeviceSound(WallClock& clock) : clock_(clock), clock_origin_(clock.now()) {}

DeviceSound::~DeviceSound() {
  close();
}

void DeviceSound::open() {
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
  wanted.callback = play;
  wanted.userdata = this;
  SDL_AudioSpec got{};
  // SDL converts to whatever the device really takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
  if (device_ == 0) {
    std::fprintf(stderr, "intro: no sound (%s); the show runs silent\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // The device's own buffer counts against the budget (at the device's rate).
  const int64_t device_ms = got.freq > 0 ? int64_t{got.samples} * 1000 / got.freq : 0;
  const int64_t lead_ms = audio_latency_budget_ms - audio_retrace_ms - audio_margin_ms - device_ms;
  lead_frames_ = frames_in_ms(std::max(lead_ms, audio_min_lead_ms));
  fifo_.set_start_frames(lead_frames_);
  fifo_.set_fade_frames(frames_in_ms(audio_fade_ms));
  device_buffer_ms_ = got.freq > 0 ? got.samples * 1000.0 / got.freq : 0;
  opened_ = true;
  SDL_PauseAudioDevice(device_, 0);
}

void DeviceSound::close() {
  if (!device_) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = 0;
}

// On SDL's audio thread.
void DeviceSound::play(void* sound, uint8_t* stream, int bytes) {
  static_cast<DeviceSound*>(sound)->fifo_.pull(reinterpret_cast<int16_t*>(stream),
                                               static_cast<size_t>(bytes) / audio_bytes_per_frame);
}

void DeviceSound::lose(const char* why) {
  if (!device_) return;
  std::fprintf(stderr, "intro: %s; the show goes on silent\n", why);
  close();
  fifo_.clear();
}

void DeviceSound::queue(const int16_t* samples, size_t frames) {
  if (!device_ || frames == 0) return;
  // While the device is given up on, what it has not played is dropped
  // rather than piling up behind the picture.
  if (stalled() && queued_frames() > frames_in_ms(audio_latency_budget_ms)) fifo_.clear();
  fifo_.push(samples, frames);
  fed_ = true;
  queued_max_ = std::max(queued_max_, fifo_.queued_frames());
}

size_t DeviceSound::queued_frames() const {
  return device_ ? fifo_.queued_frames() : 0;
}

void DeviceSound::drop_held() {
  fifo_.clear();
  starved_seen_ = fifo_.starved_frames();
}

void DeviceSound::restart(bool paused) {
  // The new sound comes up from silence, the queue filled afresh.
  fifo_.clear();
  fifo_.hold(paused);
  starved_seen_ = fifo_.starved_frames();
  retry_at_ = {};
  // Virtual time jumped: the pacing starts counting afresh.
  new_epoch();
}

bool DeviceSound::stalled() const {
  return clock_.now() < retry_at_;
}

std::chrono::nanoseconds DeviceSound::device_lateness() {
  // Below the lead the machine has come too late for the device, and later
  // still by any silence the device played meanwhile.
  const size_t queued = queued_frames();
  const int64_t starved = fifo_.starved_frames();
  const int64_t behind =
      static_cast<int64_t>(lead_frames_ - std::min(queued, lead_frames_)) + starved - starved_seen_;
  starved_seen_ = starved;
  return frames_duration(behind);
}

std::chrono::nanoseconds DeviceSound::wall_clock_lateness(int64_t now_ns) const {
  const double late_ms = pacer_.late_ms(now_ns, clock_.ms_since(clock_origin_), pacer_epoch_);
  return std::chrono::nanoseconds(static_cast<int64_t>(late_ms * 1e6));
}

bool DeviceSound::pace_by_device(const Events& events) {
  // The machine goes on once the device is down to the lead: it then makes
  // the next retrace's sound long before the lead has played.
  size_t least = queued_frames();
  WallClock::time_point progress = clock_.now();
  for (;;) {
    const bool go_on = events();
    if (!plays()) return false;  // the device went away meanwhile
    if (go_on) return true;
    const size_t queued = queued_frames();
    const WallClock::time_point now = clock_.now();
    if (queued <= lead_frames_) break;
    if (queued < least) {
      least = queued;
      progress = now;
    } else if (now - progress > audio_stall_limit) {
      // The device has stopped playing: the wall clock paces for a while.
      fifo_.clear();
      retry_at_ = now + audio_retry_after;
      return false;
    }
    const auto wait = std::chrono::microseconds(
        static_cast<int64_t>((queued - lead_frames_) * 1'000'000 / AudioConverter::rate_hz));
    clock_.sleep_for(std::min<std::chrono::microseconds>(wait, sleep_slice));
  }
  // Should the sound ever stop, the wall clock takes over from here.
  new_epoch();
  return true;
}

void DeviceSound::pace_by_wall_clock(int64_t now_ns, const Events& events) {
  // Far behind (the pacer's limit), the machine starts counting from now
  // rather than running flat out to catch up.
  const double wait_ms = pacer_.wait_ms(now_ns, clock_.ms_since(clock_origin_), pacer_epoch_);
  const WallClock::time_point due =
      clock_.now() + std::chrono::nanoseconds(static_cast<int64_t>(std::max(wait_ms, 0.0) * 1e6));
  // Sleep in short slices so that keys, closing and Ctrl-C are seen at once.
  for (;;) {
    const bool go_on = events();
    const WallClock::time_point at = clock_.now();
    if (at >= due || go_on) break;
    clock_.sleep_for(std::min<WallClock::duration>(due - at, sleep_slice));
  }
}

void DeviceSound::add_counters(WindowCounters& counters) const {
  counters.sound = opened_;
  counters.audio_underruns = fifo_.underruns();
  if (opened_) {
    counters.audio_lead_max_ms =
        static_cast<double>(queued_max_) * 1000.0 / AudioConverter::rate_hz + device_buffer_ms_;
  }
}

}  // namespace host
