#include "host/install/plugin.h"
#include "host/video/video_output.h"

// Where a test or a tool links the writer in, its entry is already here.
extern "C" host::VideoOutput* intro_open_video(const std::string& path,
                                               const host::VideoSettings& settings,
                                               std::string& error, int64_t first_frame)
    __attribute__((weak));

namespace host {

std::unique_ptr<VideoOutput> open_video(const std::string& path, const VideoSettings& settings,
                                        std::string& error, int64_t first_frame) {
  const auto entry =
      linked_or_plugin(&intro_open_video, "libintro_video.so", "intro_open_video", "video", error);
  if (!entry) return nullptr;
  return std::unique_ptr<VideoOutput>(entry(path, settings, error, first_frame));
}

}  // namespace host
