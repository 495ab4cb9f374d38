// What the VGA hands up to the host at a retrace: the displayed picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace pc {

// One displayed picture: DAC indices and the DAC's 6-bit colours.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 256 * 3> dac{};
  uint8_t video_mode = 0;
  int64_t frame_number = 0;  // retraces since power-on
  int64_t time_ns = 0;       // the retrace's start
};

}  // namespace pc
