#include "host/outputs/frame_writer.h"

#include <cstdio>

#include "host/outputs/png_writer.h"

namespace host {

void FrameWriter::write(const pc::Picture& picture) {
  if (failed()) return;
  const auto [first, last] = screenshots_.equal_range(picture.frame_number);
  for (auto it = first; it != last; ++it) {
    if (!write_picture_png(it->second, picture, error_)) return;
  }
  screenshots_.erase(first, last);
  if (!frames_dir_.empty()) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(picture.frame_number));
    write_picture_png(frames_dir_ + name, picture, error_);
  }
}

std::string FrameWriter::missed() const {
  std::string list;
  for (const auto& [frame, path] : screenshots_) {
    list += (list.empty() ? "" : ", ") + std::to_string(frame) + ":" + path;
  }
  return list;
}

}  // namespace host
