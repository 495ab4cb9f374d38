// A 320 x 200 one-bit picture: 40 bytes per row, rows top to bottom, the
// leftmost pixel in the most significant bit of its byte, a set bit lit.
// The layout of one mode 0Dh plane, so it copies into a plane byte for byte.
#pragma once

#include <stdint.h>

namespace intro {

constexpr int mono_bitmap_width = 320;
constexpr int mono_bitmap_height = 200;
constexpr int mono_bitmap_row_bytes = 40;
constexpr int mono_bitmap_bytes = 8000;

struct MonoBitmap {
  uint8_t bytes[mono_bitmap_bytes];
};

}  // namespace intro
