// What a video file holds and how it is laid out: the container (from the
// file's extension), the picture size and the frame rate.
#pragma once

#include <optional>
#include <string_view>

#include "host/video/geometry.h"

namespace host {

enum class VideoContainer {
  mp4,  // H.264 and AAC: plays anywhere
  mkv,  // FFV1 and FLAC: lossless, for archiving
};

// The container a file name asks for by its extension (either case).
std::optional<VideoContainer> video_container(std::string_view path);

// Frame rates a constant-rate file may have; 0 keeps the display's own rate.
constexpr int video_rates[] = {60, 50, 30};

struct VideoSettings {
  // 320x200 pixels become exactly 5x6 output pixels.
  Size size{1600, 1200};
  int fps = 0;  // 0: every retrace, at 70.086 Hz
};

}  // namespace host
