// The intro's art sources, read and checked.
//
// Every loader reads one source file, checks it against what the program
// relies on (size, number of colours, value ranges, table rules) and either
// fills its result or returns false with a one-line message that starts with
// the file's path ("path: reason", or "path:line: reason" for text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

// Sizes and limits the program's data have.
constexpr int screen_width = 320;
constexpr int screen_height = 200;
constexpr int logo_bytes = 8000;
constexpr int backdrop_width = 200;
constexpr int backdrop_height = 125;
constexpr int backdrop_colors = 64;
constexpr int font_cell = 32;
constexpr int font_glyphs = 47;
constexpr int font_strip_width = font_cell * font_glyphs;  // 1504
constexpr int font_strip_height = 32;
constexpr int font_max_value = 5;
constexpr int page_lines = 6;

// A one-bit logo in the program's layout: 40 bytes per row, leftmost pixel in
// the top bit, a set bit lit. A source pixel is lit when it is light.
bool load_logo(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// The text-page photograph: an indexed PNG of at most 64 colours. `palette`
// gets 64 colours of three 6-bit components (unused entries black).
struct Backdrop {
  std::vector<uint8_t> pixels;   // 200 x 125 indices 0..63
  std::vector<uint8_t> palette;  // 64 x 3 components 0..63
};
bool load_backdrop(const std::string& path, Backdrop& backdrop, std::string& error);

// The font strip: an indexed PNG of 1504 x 32 whose indices are ink colours 0..5.
bool load_font_strip(const std::string& path, std::vector<uint8_t>& pixels, std::string& error);

// One line per glyph, in cell order: the character and its width.
struct Glyph {
  uint8_t character = 0;
  uint8_t source_column = 0;
  uint8_t width = 0;
};
bool load_glyph_table(const std::string& path, std::vector<Glyph>& glyphs, std::string& error);

// Named palettes of 6-bit colours; only the names and sizes in `known_palettes`.
struct Palette {
  std::string name;
  std::vector<uint8_t> rgb;  // three components per colour
};
struct PaletteKind {
  const char* name;
  int colors;
};
extern const PaletteKind known_palettes[4];
bool load_palettes(const std::string& path, std::vector<Palette>& palettes, std::string& error);

// A page text, UTF-8 in the file, code page 865 in the result, without the
// terminating zero. Every character must have a glyph and every line must fit
// the screen.
bool load_page_text(const std::string& path, const std::vector<Glyph>& glyphs,
                    std::vector<uint8_t>& text, std::string& error);

// The width in pixels of one line of text (code page 865) in the font.
int text_line_width(const std::vector<Glyph>& glyphs, const uint8_t* line, size_t length);

// Point lists and object tables of the vector scenes.
struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
struct PointList {
  std::string name;
  std::vector<Point> points;  // closed: the first point repeated last
};
struct ObjectEntry {
  std::string points;  // the name of a point list
  int x_offset = 0, y_offset = 0, angle = 0, step = 0;
};
struct ObjectTable {
  std::string name;
  std::vector<ObjectEntry> objects;
};
struct Shapes {
  std::vector<PointList> lists;
  std::vector<ObjectTable> tables;
  const PointList* find(const std::string& name) const;
};
bool load_shapes(const std::string& path, Shapes& shapes, std::string& error);

// The UTF-8 character at `text[i]` as a code page 865 code (0 if it has none),
// advancing `i` past it.
uint8_t next_cp865(const std::string& text, size_t& i);

}  // namespace art
