// make_font PALETTES_TXT OUTPUT_PNG [FONT]
//
// Draws the 47 glyphs of the text pages into the font strip: 47 cells of
// 32 x 32 pixels side by side, one byte per pixel holding an ink colour:
// 0 transparent, 5 the letter body, 4, 3 and 2 the edge, lighter as less of
// the pixel is covered, so that the edge blends into the white page.
//
// The face is unicase: every letter is drawn as a capital of League Spartan
// Black (fonts-league-spartan, SIL Open Font Licence 1.1, see FONTS.md),
// fitted to its box in the cell: the ink fills rows 6 to 27 and starts at the
// cell's left edge, and is as wide as the glyph's width less the space to the
// next letter. That fitting gives the heavy, blocky look: letters of one
// width class share one width. The comma reaches down to row 30 and the ring
// of the a-ring, drawn here, sits in rows 0 to 4.
//
// The PNG is indexed; its palette is the text pages' ink palette (0 shows as
// the white page), read from PALETTES_TXT, so the strip looks in an image
// viewer as it will on screen.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "asset_sources.h"
#include "outline_raster.h"
#include "png_io.h"

namespace {

constexpr int cell = 32;
constexpr int cells = 47;
const char* const default_font = "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Black.otf";

// Where a glyph's outline goes in its cell: its exact outline box is fitted
// to columns 0..ink_width and rows top..bottom (pixel edges, y down).
struct GlyphArt {
  uint32_t outline;  // the font's character drawn
  double ink_width;
  double top, bottom;
  bool ring;  // the a-ring: a ring above the letter
};

// Letters and digits: 3 pixels of space after the ink.
constexpr double cap_top = 6, baseline = 28;
GlyphArt letter(uint32_t code, int width) {
  return {code, width - 3.0, cap_top, baseline, false};
}

std::vector<GlyphArt> glyph_art() {
  std::vector<GlyphArt> art;
  for (char c = 'A'; c <= 'Z'; ++c) {
    const int width = c == 'I' ? 11 : (c == 'M' || c == 'W') ? 32 : 22;
    art.push_back(letter(static_cast<uint8_t>(c), width));
  }
  art.push_back(letter(0xc6, 32));  // ae, as the capital
  art.push_back(letter(0xd8, 22));  // o slash
  GlyphArt a_ring = letter('A', 22);
  a_ring.ring = true;
  art.push_back(a_ring);
  for (const char* d = "1234567890"; *d; ++d) art.push_back(letter(*d, *d == '1' ? 11 : 22));
  art.push_back({'.', 5, 23, baseline, false});
  art.push_back({',', 6, 23, 31, false});
  art.push_back({':', 5, 11, baseline, false});
  art.push_back({'"', 10, cap_top, 13, false});  // within its 12 drawn columns
  art.push_back({'!', 6, cap_top, baseline, false});
  art.push_back({'(', 8, cap_top, baseline, false});
  art.push_back({')', 8, cap_top, baseline, false});
  art.push_back({' ', 0, 0, 0, false});  // the space has no ink
  return art;
}

// Coverage of a flattened ring (an ellipse less a smaller one), 16 x 16
// samples a pixel.
void draw_ring(art::Coverage& c, double cx, double cy) {
  constexpr double outer_x = 3.6, outer_y = 2.5, inner_x = 1.5, inner_y = 0.85;
  constexpr int samples = 16;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < cell; ++x) {
      int inside = 0;
      for (int sy = 0; sy < samples; ++sy)
        for (int sx = 0; sx < samples; ++sx) {
          const double px = x + (sx + 0.5) / samples - cx, py = y + (sy + 0.5) / samples - cy;
          const double o = (px * px) / (outer_x * outer_x) + (py * py) / (outer_y * outer_y);
          const double i = (px * px) / (inner_x * inner_x) + (py * py) / (inner_y * inner_y);
          inside += (o <= 1 && i > 1) ? 1 : 0;
        }
      uint8_t& v = c.value[static_cast<size_t>(y) * c.width + x];
      v = std::max<uint8_t>(v, static_cast<uint8_t>(inside * 255 / (samples * samples)));
    }
}

// Coverage to ink: the shade whose blend with white is nearest the covered
// share (the body is 31 levels darker in red than white, the shades 7, 15
// and 23 of those 31).
uint8_t ink(uint8_t coverage) {
  const double c = coverage / 255.0;
  if (c < 0.11) return 0;
  if (c < 0.36) return 2;
  if (c < 0.61) return 3;
  if (c < 0.87) return 4;
  return 5;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: make_font PALETTES_TXT OUTPUT_PNG [FONT]\n");
    return 2;
  }
  std::string error;
  std::vector<art::Palette> palettes;
  if (!art::load_palettes(argv[1], palettes, error)) {
    std::fprintf(stderr, "make_font: %s\n", error.c_str());
    return 1;
  }
  std::vector<art::Rgb> colors;
  for (const art::Palette& p : palettes)
    if (p.name == "ink_palette")
      for (int i = 0; i <= 5; ++i)
        colors.push_back({art::expand_6_to_8(p.rgb[i * 3]), art::expand_6_to_8(p.rgb[i * 3 + 1]),
                          art::expand_6_to_8(p.rgb[i * 3 + 2])});
  art::OutlineFont font;
  if (!font.open(argc == 4 ? argv[3] : default_font, error)) {
    std::fprintf(stderr, "make_font: %s\n", error.c_str());
    return 1;
  }
  const std::vector<GlyphArt> glyphs = glyph_art();
  std::vector<uint8_t> strip(static_cast<size_t>(cell) * cells * cell, 0);
  for (int k = 0; k < cells; ++k) {
    const GlyphArt& g = glyphs[k];
    art::Coverage c(cell, cell);
    if (g.ink_width > 0) {
      double advance, x0, y0, x1, y1;
      if (!font.metrics(g.outline, advance, x0, y0, x1, y1)) {
        std::fprintf(stderr, "make_font: the font lacks character %x\n", g.outline);
        return 1;
      }
      art::Placement p;
      p.scale_x = g.ink_width / (x1 - x0);
      p.scale_y = (g.bottom - g.top) / (y1 - y0);
      p.origin_x = -x0 * p.scale_x;
      p.origin_y = g.bottom + y0 * p.scale_y;
      font.draw(g.outline, p, c);
      if (g.ring) draw_ring(c, g.ink_width / 2, 2.5);
    }
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x)
        strip[static_cast<size_t>(y) * cell * cells + k * cell + x] = ink(c.at(x, y));
  }
  // Colour 1 appears once, outside every drawn glyph: in the last column of
  // the space's cell, which no glyph draws.
  strip[static_cast<size_t>(cell - 1) * cell * cells + cell * cells - 1] = 1;
  if (!art::write_indexed_png(argv[2], cell * cells, cell, strip, colors, error)) {
    std::fprintf(stderr, "make_font: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
