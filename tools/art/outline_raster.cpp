/*
 * Loads glyph outlines through FreeType, measures them in font units, and merges them into a
 * Coverage buffer. `open` has to succeed before any other OutlineFont method is called, because
 * those methods use the face without testing it. `metrics` and `draw` each load the character
 * afresh into the face's single glyph slot, so the transforms `draw` makes in place never reach a
 * later call. Once glyphs are drawn, `ink_box` scans the buffer for the pixels they cover.
 */
#include "outline_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BITMAP_H
#include FT_BBOX_H

#include <algorithm>
#include <cmath>

namespace art {

bool Coverage::ink_box(int threshold, int& left, int& top, int& right, int& bottom) const {
  // The box starts inside out, so the first pixel found sets all four edges; `right` stays -1 if
  // none is found.
  left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (at(x, y) >= threshold) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  return right >= 0;
}

OutlineFont::~OutlineFont() {
  // The face goes first: closing the library also destroys its remaining faces, and the face would
  // then be released twice.
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool OutlineFont::open(const std::string& path, std::string& error) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library)) {
    error = "cannot start FreeType";
    return false;
  }
  // Stored before the face is opened, so the destructor releases the library even if that step
  // fails.
  library_ = library;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face)) {
    error = path + ": cannot open the font (is its Debian package installed?)";
    return false;
  }
  face_ = face;
  return true;
}

int OutlineFont::units_per_em() const {
  return static_cast<FT_Face>(face_)->units_per_EM;
}

bool OutlineFont::metrics(uint32_t code, double& advance, double& x_min, double& y_min,
                          double& x_max, double& y_max) const {
  FT_Face face = static_cast<FT_Face>(face_);
  if (FT_Load_Char(face, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
    return false;
  FT_BBox box;
  FT_Outline_Get_BBox(&face->glyph->outline, &box);
  advance = static_cast<double>(face->glyph->advance.x);
  x_min = static_cast<double>(box.xMin), y_min = static_cast<double>(box.yMin);
  x_max = static_cast<double>(box.xMax), y_max = static_cast<double>(box.yMax);
  return true;
}

bool OutlineFont::draw(uint32_t code, const Placement& p, Coverage& target) const {
  FT_Face face = static_cast<FT_Face>(face_);
  if (FT_Load_Char(face, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
    return false;
  FT_Outline* outline = &face->glyph->outline;
  // Font units to 26.6 pixels, y up from the buffer's bottom edge.
  FT_Matrix matrix;
  // The matrix is 16.16 fixed point and the outline ends in 1/64 pixels: at scale 0.5 the factor
  // is 32, so 1000 units become 32000, or 500 pixels.
  matrix.xx = static_cast<FT_Fixed>(std::lround(p.scale_x * 64 * 65536));
  matrix.yy = static_cast<FT_Fixed>(std::lround(p.scale_y * 64 * 65536));
  matrix.xy = matrix.yx = 0;
  FT_Outline_Transform(outline, &matrix);
  if (p.bold_x != 0 || p.bold_y != 0)
    FT_Outline_EmboldenXY(outline, static_cast<FT_Pos>(std::lround(p.bold_x * 64)),
                          static_cast<FT_Pos>(std::lround(p.bold_y * 64)));
  // Outlines have y up, so the baseline is measured from the bottom: height 100 and `origin_y` 80
  // give 20 pixels.
  FT_Outline_Translate(outline, static_cast<FT_Pos>(std::lround(p.origin_x * 64)),
                       static_cast<FT_Pos>(std::lround((target.height - p.origin_y) * 64)));
  std::vector<uint8_t> buffer(target.value.size(), 0);
  FT_Bitmap bitmap;
  FT_Bitmap_Init(&bitmap);
  bitmap.rows = static_cast<unsigned>(target.height);
  bitmap.width = static_cast<unsigned>(target.width);
  // A positive pitch puts the top row first, as Coverage stores it.
  bitmap.pitch = target.width;
  bitmap.buffer = buffer.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  if (FT_Outline_Get_Bitmap(static_cast<FT_Library>(library_), outline, &bitmap)) return false;
  for (size_t i = 0; i < buffer.size(); ++i) target.value[i] = std::max(target.value[i], buffer[i]);
  return true;
}

}  // namespace art
