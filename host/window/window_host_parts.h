// What the window host's files (window_host.cpp, window_audio.cpp,
// window_timeline.cpp) share: the pacing's slice and the sound's units.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "host/sound/audio_converter.h"

namespace host::window {

// Longest sleep between two looks at the event queue.
constexpr auto sleep_slice = std::chrono::milliseconds(4);

inline size_t frames_in_ms(int64_t ms) {
  return static_cast<size_t>(ms * AudioConverter::rate_hz / 1000);
}

inline std::chrono::nanoseconds frames_duration(int64_t frames) {
  return std::chrono::nanoseconds(frames * 1'000'000'000 / AudioConverter::rate_hz);
}

}  // namespace host::window
