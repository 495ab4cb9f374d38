// The video plugin's entry, as the program finds it with dlsym; a test that
// links the writer in links this too.
#include "host/video/video_writer.h"

extern "C" __attribute__((visibility("default"))) host::VideoOutput* intro_open_video(
    const std::string& path, const host::VideoSettings& settings, std::string& error,
    int64_t first_frame) {
  return host::VideoWriter::open(path, settings, error, first_frame).release();
}
