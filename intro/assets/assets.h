// The intro's built-in art: logos, photograph, font, palettes, page texts and
// the shapes of the vector scenes. The data are generated at build time from
// the editable sources in assets-src/; every table is a constant object.
//
// Palettes are DAC blocks: three 6-bit components (red, green, blue, 0..63)
// per colour, colours in index order.
#pragma once

#include <stdint.h>

#include "intro/display/mono_bitmap.h"
#include "intro/vectors/polyline_point.h"

namespace intro {

// --- Title logos ---------------------------------------------------------------
// One word each, lit on dark, filling the screen: the group, "presents", the honoree.
extern const MonoBitmap group_logo;
extern const MonoBitmap presents_logo;
extern const MonoBitmap honoree_logo;

// --- Text-page photograph -----------------------------------------------------
constexpr int backdrop_width = 200;
constexpr int backdrop_height = 125;
constexpr int backdrop_colors = 64;
// One palette index (0..63) per pixel, 200 per row, rows top to bottom.
extern const uint8_t backdrop_picture[backdrop_width * backdrop_height];
extern const uint8_t backdrop_palette[backdrop_colors * 3];

// --- Font ------------------------------------------------------------------------
constexpr int font_cell_size = 32;
constexpr int font_glyph_count = 47;
constexpr int font_strip_width = font_cell_size * font_glyph_count;  // 1504
constexpr int font_strip_height = 32;
// Ink colours, one byte per pixel, 1504 per row: 0 transparent, 5 the letter
// body, 2..4 its edges shaded towards white. Cell k holds glyph k.
extern const uint8_t font_strip[font_strip_width * font_strip_height];

struct GlyphEntry {
  uint8_t character;      // code page 865 code; 0 ends the table
  uint8_t source_column;  // first column in font_strip, in units of 8 pixels
  uint8_t width;          // columns drawn, and the pen advance
};
// The 47 glyphs in cell order, then one record whose character is 0.
extern const GlyphEntry glyph_table[font_glyph_count + 1];

// --- Palettes ----------------------------------------------------------------------
constexpr int ink_palette_colors = 8;
constexpr int digits_palette_colors = 4;
constexpr int gears_palette_colors = 4;
constexpr int moire_palette_colors = 8;
extern const uint8_t ink_palette[ink_palette_colors * 3];        // text pages, entries 0..7
extern const uint8_t digits_palette[digits_palette_colors * 3];  // digits scene, entries 0..3
extern const uint8_t gears_palette[gears_palette_colors * 3];    // gears scene, entries 0..3
extern const uint8_t moire_palette[moire_palette_colors * 3];    // moire scene, entries 0..7

// --- Page texts ----------------------------------------------------------------------
// Code page 865, zero-terminated; a line feed (0Ah) ends every line but the last.
extern const uint8_t page_text_1[];
extern const uint8_t page_text_2[];
extern const uint8_t page_text_3[];

// --- Vector scenes -----------------------------------------------------------------
// Closed outlines (the first point repeated last), clockwise on the screen.
// The rotated fields are zero here: a scene copies a list it turns into its
// own state.
extern const PolylinePoint digit1_points[5];
extern const PolylinePoint digit7_points[11];
extern const PolylinePoint large_triangle_points[4];
extern const PolylinePoint small_triangle_points[4];
extern const PolylinePoint square16_points[5];
extern const PolylinePoint square12_points[5];
extern const PolylinePoint square8_points[5];
extern const PolylinePoint gear16_points[65];
extern const PolylinePoint gear12_points[49];
extern const PolylinePoint gear8_points[33];

// How a scene's object starts: its outline, where it sits and how it turns.
struct VectorObjectEntry {
  const PolylinePoint* points;  // edge_count + 1 points
  uint16_t edge_count;
  int16_t x_offset;  // centre, relative to screen column 160
  int16_t y_offset;  // centre, relative to screen row 100
  int16_t angle;     // starting angle, 4096 steps per turn
  int16_t step;      // added to the angle after every frame
};
constexpr int digits_object_count = 10;
constexpr int gears_object_count = 6;
extern const VectorObjectEntry digits_objects[digits_object_count];
extern const VectorObjectEntry gears_objects[gears_object_count];

}  // namespace intro
