#include <dlfcn.h>

#include "host/install_layout.h"
#include "host/video_output.h"

// Where a test or a tool links the writer in, its entry is already here.
extern "C" host::VideoOutput* intro_open_video(const std::string& path,
                                               const host::VideoSettings& settings,
                                               std::string& error, int64_t first_frame)
    __attribute__((weak));

namespace host {

namespace {

constexpr const char* plugin_name = "libintro_video.so";

using OpenVideo = decltype(&intro_open_video);

// The plugin beside the program (or installed with it), loaded once; null
// with `error`.
OpenVideo load_plugin(std::string& error) {
  static OpenVideo entry = nullptr;
  if (entry) return entry;
  const std::string plugin = plugin_file(plugin_name).string();
  void* library = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    error = std::string("video needs ") + plugin_name + " next to the program: " + dlerror();
    return nullptr;
  }
  entry = reinterpret_cast<OpenVideo>(dlsym(library, "intro_open_video"));
  if (!entry) error = std::string(plugin_name) + " has no video writer in it";
  return entry;
}

}  // namespace

std::unique_ptr<VideoOutput> open_video(const std::string& path, const VideoSettings& settings,
                                        std::string& error, int64_t first_frame) {
  OpenVideo entry = intro_open_video ? intro_open_video : load_plugin(error);
  if (!entry) return nullptr;
  return std::unique_ptr<VideoOutput>(entry(path, settings, error, first_frame));
}

}  // namespace host
