// Reducing a true-colour picture to a small palette of VGA colours.
#pragma once

#include <cstdint>
#include <vector>

namespace art {

// A picture in display RGB, three components 0..1 per pixel.
struct ColorImage {
  int width = 0, height = 0;
  std::vector<double> rgb;
};

// Chooses `colors` colours for the picture (k-means from a median-cut start,
// distances weighted towards the eye's sensitivity) and rounds them to 6-bit
// components. `importance` (one weight a pixel, or empty for all equal) lets
// some pixels claim more of the palette than their number. Returns three
// components 0..63 per colour, darkest first.
std::vector<uint8_t> choose_palette(const ColorImage& image, int colors,
                                    const std::vector<double>& importance = {});

// Maps every pixel to the palette with Floyd-Steinberg error diffusion,
// serpentine, the error damped by `strength` (0 none, 1 full).
std::vector<uint8_t> dither(const ColorImage& image, const std::vector<uint8_t>& palette,
                            double strength);

}  // namespace art
