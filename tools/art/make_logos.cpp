// make_logos OUTPUT_DIR [FONT]
//
// Draws the three title logos, one word each in tall, narrow capitals that
// fill the 320 x 200 screen, and writes them as two-colour PNG files
// (group_logo.png, presents_logo.png, honoree_logo.png) into OUTPUT_DIR.
//
// The capitals are Bebas Neue Bold (fonts-bebas-neue, SIL Open Font Licence
// 1.1, see FONTS.md), squeezed horizontally to fit the word across the screen.
// Squeezing thins the vertical stems but not the horizontal bars, so the
// outlines are grown sideways until both have the same weight again. The
// coverage is cut at one half, which gives the crisp one-bit edge.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "outline_raster.h"
#include "png_io.h"

namespace {

constexpr int width = 320;
constexpr int height = 200;
constexpr int margin_x = 7;
constexpr int margin_y = 8;
const char* const default_font = "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Bold.otf";

struct Logo {
  const char* file;
  const char* word;
  int gap;        // pixels between the letters' ink
  double weight;  // stroke weight as a share of a letter's width
};
const Logo logos[] = {
    {"group_logo.png", "VARNOX", 10, 0.30},
    {"presents_logo.png", "PRESENTS", 8, 0.32},
    {"honoree_logo.png", "QUIBBART", 8, 0.32},
};

// The length of the run of covered pixels through (x, y) along one axis.
int run_length(const art::Coverage& c, int x, int y, int dx, int dy) {
  int n = 0;
  for (int k = 0;; ++k) {
    const int px = x + k * dx, py = y + k * dy;
    if (px >= c.width || py >= c.height || c.at(px, py) < 128) break;
    ++n;
  }
  return n;
}

// Stem and bar thickness of the face in font units, measured on "H".
void measure_weights(const art::OutlineFont& font, double& stem, double& bar) {
  art::Coverage c(1000, 1000);
  art::Placement p;
  p.scale_x = p.scale_y = 800.0 / font.units_per_em();
  p.origin_x = 100;
  p.origin_y = 900;
  font.draw('H', p, c);
  int left, top, right, bottom;
  c.ink_box(128, left, top, right, bottom);
  stem = run_length(c, left, (top + bottom) / 2 - (bottom - top) / 4, 1, 0) / p.scale_x;
  int y = top;
  const int middle = (left + right) / 2;
  while (y < bottom && c.at(middle, y) < 128) ++y;
  bar = run_length(c, middle, y, 0, 1) / p.scale_y;
}

bool draw_logo(const art::OutlineFont& font, const Logo& logo, double stem, double bar,
               std::vector<uint8_t>& pixels) {
  const std::string word = logo.word;
  const int n = static_cast<int>(word.size());
  std::vector<double> x_min(n), x_max(n);
  double y_min = 1e9, y_max = -1e9, ink_sum = 0;
  for (int i = 0; i < n; ++i) {
    double advance, lo, hi;
    if (!font.metrics(static_cast<uint8_t>(word[i]), advance, x_min[i], lo, x_max[i], hi))
      return false;
    // The tail of a Q may hang below the baseline; the capitals set the height.
    if (word[i] != 'Q') y_min = std::min(y_min, lo);
    y_max = std::max(y_max, hi);
    ink_sum += x_max[i] - x_min[i];
  }
  const double target_w = width - 2 * margin_x;
  // The weight the strokes are brought to, in pixels, from the room a letter has.
  const double weight = logo.weight * (target_w - (n - 1) * logo.gap) / n;
  art::Placement p;
  art::Coverage c(width, height);
  // A Q's tail hangs into the bottom margin; the capitals are shortened until
  // it keeps clear of the screen's edge.
  for (int bottom_room = margin_y;; ++bottom_room) {
    const double target_h = height - margin_y - bottom_room;
    for (int round = 0; round < 8; ++round) {
      p.scale_y = (target_h - p.bold_y) / (y_max - y_min);
      p.scale_x = (target_w - (n - 1) * logo.gap - n * p.bold_x) / ink_sum;
      p.bold_x = weight - stem * p.scale_x;
      p.bold_y = weight - bar * p.scale_y;
    }
    c = art::Coverage(width, height);
    double pen = margin_x;
    for (int i = 0; i < n; ++i) {
      p.origin_x = pen - x_min[i] * p.scale_x;
      p.origin_y = margin_y + y_max * p.scale_y + p.bold_y;
      if (!font.draw(static_cast<uint8_t>(word[i]), p, c)) return false;
      pen += (x_max[i] - x_min[i]) * p.scale_x + p.bold_x + logo.gap;
    }
    int left, top, right, bottom;
    c.ink_box(128, left, top, right, bottom);
    if (bottom <= height - 4) break;
  }
  pixels.assign(static_cast<size_t>(width) * height, 0);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = c.value[i] >= 128 ? 1 : 0;
  int left, top, right, bottom;
  c.ink_box(128, left, top, right, bottom);
  std::printf("%s: squeeze %.3f, strokes %.1f px, ink from (%d, %d) to (%d, %d)\n", logo.file,
              p.scale_x / p.scale_y, weight, left, top, right, bottom);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_logos OUTPUT_DIR [FONT]\n");
    return 2;
  }
  const std::string out = argv[1];
  std::string error;
  art::OutlineFont font;
  if (!font.open(argc == 3 ? argv[2] : default_font, error)) {
    std::fprintf(stderr, "make_logos: %s\n", error.c_str());
    return 1;
  }
  double stem = 0, bar = 0;
  measure_weights(font, stem, bar);
  for (const Logo& logo : logos) {
    std::vector<uint8_t> pixels;
    if (!draw_logo(font, logo, stem, bar, pixels)) {
      std::fprintf(stderr, "make_logos: the font lacks a letter of %s\n", logo.word);
      return 1;
    }
    if (!art::write_indexed_png(out + "/" + logo.file, width, height, pixels,
                                {{0, 0, 0}, {255, 255, 255}}, error)) {
      std::fprintf(stderr, "make_logos: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
