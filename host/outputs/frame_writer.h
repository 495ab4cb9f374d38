// Writes the frames the user asked for: single screenshots and every frame
// into a folder. A write that fails is remembered and ends the run.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "pc/vga/vga.h"

namespace host {

class FrameWriter {
 public:
  void add_screenshot(int64_t frame, std::string path) {
    screenshots_.emplace(frame, std::move(path));
  }
  void set_frames_dir(std::string dir) { frames_dir_ = std::move(dir); }

  // Whether frame `frame_number` is to be written.
  bool wants(int64_t frame_number) const {
    return !frames_dir_.empty() || screenshots_.count(frame_number) > 0;
  }
  void write(const pc::Picture& picture);
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  // Screenshots of frames the run never reached.
  std::string missed() const;

 private:
  std::multimap<int64_t, std::string> screenshots_;
  std::string frames_dir_;
  std::string error_;
};

}  // namespace host
