// Glyph outlines from a font file, scaled, placed and filled into an 8-bit
// coverage buffer with FreeType's anti-aliasing rasteriser (exact area
// coverage, 0..255). Used by the logo and glyph generators.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

struct Coverage {
  int width = 0, height = 0;
  std::vector<uint8_t> value;  // rows top to bottom
  Coverage(int w, int h) : width(w), height(h), value(static_cast<size_t>(w) * h, 0) {}
  uint8_t at(int x, int y) const { return value[static_cast<size_t>(y) * width + x]; }
  // The box of all pixels with coverage of at least `threshold`; false when empty.
  bool ink_box(int threshold, int& left, int& top, int& right, int& bottom) const;
};

// How one glyph is placed: font units times `scale_x`/`scale_y` pixels, the
// glyph's origin (on its baseline) at buffer pixel (`origin_x`, `origin_y`),
// y growing downwards, then the outline grown by `bold_x`/`bold_y` pixels in
// all (negative values thin it). FreeType keeps the glyph's left and bottom
// edges in place and grows it to the right and upwards.
struct Placement {
  double scale_x = 1, scale_y = 1;
  double origin_x = 0, origin_y = 0;
  double bold_x = 0, bold_y = 0;
};

class OutlineFont {
 public:
  OutlineFont() = default;
  ~OutlineFont();
  OutlineFont(const OutlineFont&) = delete;
  OutlineFont& operator=(const OutlineFont&) = delete;

  bool open(const std::string& path, std::string& error);
  int units_per_em() const;
  // The advance of a character and its outline's box, in font units (y up).
  bool metrics(uint32_t code, double& advance, double& x_min, double& y_min, double& x_max,
               double& y_max) const;
  // Fills the glyph into `target`, keeping the larger coverage where it overlaps.
  bool draw(uint32_t code, const Placement& placement, Coverage& target) const;

 private:
  void* library_ = nullptr;
  void* face_ = nullptr;
};

}  // namespace art
