#include "host/outputs/picture_rgb.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace host {

void picture_to_rgb(const pc::Picture& picture, std::vector<uint8_t>& rgb) {
  // One lookup per pixel: the 256 colours converted once per picture.
  std::array<uint8_t, 256 * 3> colours;
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = dac_component_to_8bit(picture.dac[i]);
  const size_t count = static_cast<size_t>(std::max(picture.width, 0)) *
                       static_cast<size_t>(std::max(picture.height, 0));
  rgb.resize(count * 3);
  // A picture whose pixel vector is short of its size shows black for the
  // rest rather than reading past the vector.
  const size_t known = std::min(count, picture.pixels.size());
  uint8_t* out = rgb.data();
  for (size_t i = 0; i < known; ++i) {
    const uint8_t* colour = &colours[picture.pixels[i] * 3u];
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
    out += 3;
  }
  std::fill(rgb.begin() + static_cast<ptrdiff_t>(known * 3), rgb.end(), uint8_t{0});
}

}  // namespace host
