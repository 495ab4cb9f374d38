// Screenshots and frame files: a picture as an RGB PNG at its native size
// (320x200 in the graphics modes, 720x400 in text mode).
#pragma once

#include <cstdint>
#include <string>

#include "pc/vga/vga.h"

namespace host {

// Writes beside `path` under a temporary name and renames it into place, so
// the file is either complete or absent. False with a one-line message that
// names the path and the fault.
bool write_picture_png(const std::string& path, const pc::Picture& picture, std::string& error);

// The same for RGB24 pixels, rows from the top, `width * 3` bytes each.
bool write_rgb_png(const std::string& path, int width, int height, const uint8_t* rgb,
                   std::string& error);

}  // namespace host
