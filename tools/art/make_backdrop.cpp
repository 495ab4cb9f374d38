// make_backdrop OUTPUT_PNG [PREVIEW_PNG]
//
// Renders the text pages' photograph (see backdrop_scene.h) four times
// larger than it is shown and with 2 x 2 rays a pixel, averages it down to
// 200 x 125, tone-maps it like film, chooses 64 VGA colours for it and
// dithers it to them. Writes the indexed picture, whose palette is the
// photograph's palette, and optionally the undithered true-colour picture.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "backdrop_scene.h"
#include "png_io.h"
#include "quantize.h"

namespace {

constexpr int width = 200;
constexpr int height = 125;
constexpr int scale = 4;
constexpr int samples = 2;
constexpr double exposure = 0.78;

// A film-like curve (after Narkowicz's fit of ACES) and the sRGB transfer.
double tone(double linear) {
  const double x = linear * exposure;
  const double mapped =
      std::clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
  return mapped <= 0.0031308 ? 12.92 * mapped : 1.055 * std::pow(mapped, 1 / 2.4) - 0.055;
}

// The fall-off of light towards a lens's corners.
double vignette(int x, int y) {
  const double u = (x + 0.5) / width - 0.5, v = (y + 0.5) / height - 0.5;
  return 1 - 0.55 * (u * u + v * v);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_backdrop OUTPUT_PNG [PREVIEW_PNG]\n");
    return 2;
  }
  const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const std::vector<float> big =
      art::render_backdrop_scene(width * scale, height * scale, samples, threads);
  art::ColorImage image;
  image.width = width;
  image.height = height;
  image.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < 3; ++k) {
        double sum = 0;
        for (int sy = 0; sy < scale; ++sy)
          for (int sx = 0; sx < scale; ++sx)
            sum +=
                big[((static_cast<size_t>(y) * scale + sy) * width * scale + x * scale + sx) * 3 +
                    k];
        image.rgb[(static_cast<size_t>(y) * width + x) * 3 + k] =
            tone(sum / (scale * scale) * vignette(x, y));
      }
  std::string error;
  if (argc == 3) {
    std::vector<uint8_t> rgb(image.rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i)
      rgb[i] = static_cast<uint8_t>(std::lround(image.rgb[i] * 255));
    if (!art::write_rgb_png(argv[2], width, height, rgb, error)) {
      std::fprintf(stderr, "make_backdrop: %s\n", error.c_str());
      return 1;
    }
  }
  // Skin tones are few pixels but what the eye reads first: they weigh four
  // times in the choice of colours.
  std::vector<double> importance(static_cast<size_t>(width) * height, 1.0);
  for (size_t i = 0; i < importance.size(); ++i) {
    const double r = image.rgb[i * 3], g = image.rgb[i * 3 + 1], b = image.rgb[i * 3 + 2];
    if (r > g && g > b && r - b > 0.12) importance[i] = 4.0;
  }
  const std::vector<uint8_t> palette = art::choose_palette(image, 64, importance);
  const std::vector<uint8_t> indices = art::dither(image, palette, 0.8);
  std::vector<art::Rgb> colors;
  for (size_t c = 0; c < 64; ++c)
    colors.push_back({art::expand_6_to_8(palette[c * 3]), art::expand_6_to_8(palette[c * 3 + 1]),
                      art::expand_6_to_8(palette[c * 3 + 2])});
  if (!art::write_indexed_png(argv[1], width, height, indices, colors, error)) {
    std::fprintf(stderr, "make_backdrop: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
