// Where the host's 48 kHz sound stream goes (host/sound/audio_converter.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// The stream's format: 48000 frames a second, stereo, signed 16-bit, left
// then right.
constexpr int stream_rate_hz = 48000;
constexpr int stream_channels = 2;

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // `frames` stereo frames at stream_rate_hz, interleaved.
  virtual void audio_frames(const int16_t* samples, size_t frames) = 0;
};

}  // namespace host
