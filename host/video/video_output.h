// A video file being written: what the hosts see of the video writer.
//
// The writer and ffmpeg's codec libraries (well over a hundred shared
// libraries with their encoders) live in a plugin, libintro_video.so next to
// the program, loaded only when a video is asked for; every other run starts
// without them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/sound/audio_converter.h"
#include "host/video/video_settings.h"
#include "pc/vga/vga.h"

namespace host {

// As a sink of the audio converter from power-on, it records the stream the
// WAV writer and the window get.
class VideoOutput : public AudioSink {
 public:
  virtual const std::string& path() const = 0;
  // The picture of one retrace; retraces come in order.
  virtual void add_picture(const pc::Picture& picture) = 0;
  // `frames` frames of 48 kHz stereo, signed 16-bit, the first of them frame
  // number `first` of the stream since power-on.
  virtual void add_audio(int64_t first, const int16_t* samples, size_t frames) = 0;
  // Completes the file and renames it into place.
  virtual bool finish(std::string& error) = 0;
  virtual bool failed() const = 0;
  virtual const std::string& error() const = 0;
  // Display frames taken and output frames written so far.
  virtual int64_t pictures() const = 0;
  virtual int64_t frames_written() const = 0;
};

// Starts the file at `path`, which begins with display frame `first_frame`;
// null with a one-line message (the plugin missing, or the file refused).
std::unique_ptr<VideoOutput> open_video(const std::string& path, const VideoSettings& settings,
                                        std::string& error, int64_t first_frame);

}  // namespace host

// The plugin's entry: a new writer (owned by the caller) or null with `error`.
extern "C" host::VideoOutput* intro_open_video(const std::string& path,
                                               const host::VideoSettings& settings,
                                               std::string& error, int64_t first_frame);
