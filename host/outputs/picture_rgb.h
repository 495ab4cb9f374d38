// The colours a picture shows: every pixel's DAC entry as 8-bit RGB, the
// form the window, the PNG writer and the video writer all take.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/vga/vga.h"

namespace host {

// The DAC holds 6-bit components; 0..63 spreads over 0..255 with the top
// bits repeated below, so 63 is full white and 0 stays black.
constexpr uint8_t dac_component_to_8bit(uint8_t c) {
  return static_cast<uint8_t>((c << 2) | (c >> 4));
}

// RGB24, rows from top to bottom, width * height * 3 bytes; `rgb` is resized.
void picture_to_rgb(const pc::Picture& picture, std::vector<uint8_t>& rgb);

}  // namespace host
