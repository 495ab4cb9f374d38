#include "intro/vectors/edge_drawing.h"

#include "intro/display/tables.h"

namespace intro {

namespace {

constexpr int32_t fixed_one = 0x10000;  // 1.0 in 16.16
constexpr int32_t fixed_half = 0x8000;

bool on_screen(int column, int row) {
  return column >= 0 && column < screen_width && row >= 0 && row < screen_height;
}

// A pixel set twice stays set: edge pixels never cancel in the buffer.
void set_pixel(MonoBitmap& buffer, int column, int row) {
  buffer.bytes[row_offsets_40.entries[row] + column / 8] |= bit_masks[column & 7];
}

// Only the two end pixels, the second one row lower whichever way the edge
// runs. On the left side of an outline (which runs upwards) this leaves the
// column between them unfilled but for its ends: the program draws it so.
// Returns the pixels set.
uint32_t draw_vertical_edge(MonoBitmap& buffer, int column, int row_a, int row_b) {
  if (!on_screen(column, row_a) || !on_screen(column, row_b + 1)) return 0;
  set_pixel(buffer, column, row_a);
  set_pixel(buffer, column, row_b + 1);
  return 2;
}

// Sets the pixel of one column of the edge: `column_byte` is the column's
// byte in the top row, `row` the edge's row in 16.16 with the half for the
// rounding already added.
void set_edge_pixel(uint8_t* column_byte, uint32_t row, uint8_t mask) {
  column_byte[row_offsets_40.entries[row >> 16]] |= mask;
}

// The pixel at place `place` (0 to 15) of a pass over sixteen columns whose
// first column lies at bit `first` of the byte `pass` points to; the row
// then steps back to the column before.
#define EDGE_PASS_PIXEL(first, place)                                                      \
  set_edge_pixel(pass + ((first) + (place)) / 8, row, bit_masks[((first) + (place)) & 7]); \
  row -= step

// The passes of an edge whose first column lies at bit `first` of its byte:
// entered at the last column's place, then whole passes back to the first
// column, each pass starting two bytes before the one after it.
#define EDGE_PASSES(first)          \
  case (first)*16 + 15:             \
    do {                            \
      EDGE_PASS_PIXEL(first, 15);   \
      [[fallthrough]];              \
      case (first)*16 + 14:         \
        EDGE_PASS_PIXEL(first, 14); \
        [[fallthrough]];            \
      case (first)*16 + 13:         \
        EDGE_PASS_PIXEL(first, 13); \
        [[fallthrough]];            \
      case (first)*16 + 12:         \
        EDGE_PASS_PIXEL(first, 12); \
        [[fallthrough]];            \
      case (first)*16 + 11:         \
        EDGE_PASS_PIXEL(first, 11); \
        [[fallthrough]];            \
      case (first)*16 + 10:         \
        EDGE_PASS_PIXEL(first, 10); \
        [[fallthrough]];            \
      case (first)*16 + 9:          \
        EDGE_PASS_PIXEL(first, 9);  \
        [[fallthrough]];            \
      case (first)*16 + 8:          \
        EDGE_PASS_PIXEL(first, 8);  \
        [[fallthrough]];            \
      case (first)*16 + 7:          \
        EDGE_PASS_PIXEL(first, 7);  \
        [[fallthrough]];            \
      case (first)*16 + 6:          \
        EDGE_PASS_PIXEL(first, 6);  \
        [[fallthrough]];            \
      case (first)*16 + 5:          \
        EDGE_PASS_PIXEL(first, 5);  \
        [[fallthrough]];            \
      case (first)*16 + 4:          \
        EDGE_PASS_PIXEL(first, 4);  \
        [[fallthrough]];            \
      case (first)*16 + 3:          \
        EDGE_PASS_PIXEL(first, 3);  \
        [[fallthrough]];            \
      case (first)*16 + 2:          \
        EDGE_PASS_PIXEL(first, 2);  \
        [[fallthrough]];            \
      case (first)*16 + 1:          \
        EDGE_PASS_PIXEL(first, 1);  \
        [[fallthrough]];            \
      case (first)*16 + 0:          \
        EDGE_PASS_PIXEL(first, 0);  \
        pass -= 2;                  \
    } while (--passes >= 0);        \
    break

// One pixel in every column from x1 to x2 (x1 < x2), both included, on the
// line from row y1 to row y2: one division per edge, none per pixel.
// Returns the pixels set.
//
// The columns go from the last back to the first, in passes of sixteen
// counted from the first column, so that the last pass ends on it: one
// jump, by the first column's bit and the last column's place in its pass,
// enters the code for both, with nothing tested per byte and no loop test
// for an edge of up to sixteen columns (nearly all of the gears' edges).
// The last column's row comes from the slope's division, and the same steps
// taken back give the same rows.
uint32_t draw_sloped_edge(MonoBitmap& buffer, int x1, int y1, int x2, int y2) {
  // The rows lie between y1 and y2, so the ends decide whether the edge
  // stays on the screen; nothing is tested per pixel.
  if (!on_screen(x1, y1) || !on_screen(x2, y2)) return 0;
  const int32_t n = x2 - x1;
  const int32_t rise = (y2 - y1) * fixed_one;
  const int32_t slope = rise / n;  // truncates towards zero
  // n steps of the slope fall short of the rise by the division's remainder,
  // which the same division leaves: the last column's row needs no
  // multiplication.
  const int32_t shortfall = rise % n;
  // The row stays between y1 and y2, so it never goes negative: unsigned
  // steps (a negative slope wraps) give the same rows.
  const uint32_t step = static_cast<uint32_t>(slope);
  uint32_t row = static_cast<uint32_t>(y2 * fixed_one + fixed_half - shortfall);
  int passes = n >> 4;  // whole passes before the last column's
  uint8_t* pass = buffer.bytes + x1 / 8 + 2 * passes;
  switch ((x1 & 7) * 16 + (n & 15)) {
    EDGE_PASSES(0);
    EDGE_PASSES(1);
    EDGE_PASSES(2);
    EDGE_PASSES(3);
    EDGE_PASSES(4);
    EDGE_PASSES(5);
    EDGE_PASSES(6);
    EDGE_PASSES(7);
  }
  return static_cast<uint32_t>(n + 1);
}

#undef EDGE_PASSES
#undef EDGE_PASS_PIXEL

}  // namespace

// Edges off the screen are skipped: the built-in objects never leave it, and
// a pixel outside would land outside the buffer.
uint32_t draw_object_edges(MonoBitmap& draw_buffer, const PolylineObject& object) {
  const int origin_column = screen_centre_column + object.x_offset;
  const int origin_row = screen_centre_row + object.y_offset;
  uint32_t pixels = 0;
  for (int i = 0; i < object.edge_count; ++i) {
    int xa = object.points[i].rx;
    int ya = object.points[i].ry;
    int xb = object.points[i + 1].rx;
    int yb = object.points[i + 1].ry;
    if (xa == xb) {
      pixels +=
          draw_vertical_edge(draw_buffer, xa + origin_column, ya + origin_row, yb + origin_row);
      continue;
    }
    // A leftward edge (the bottom of a clockwise outline) goes in one row
    // lower, so that it switches its columns off below itself.
    if (xa > xb) {
      const int x = xa;
      const int y = ya + 1;
      xa = xb;
      ya = yb + 1;
      xb = x;
      yb = y;
    }
    pixels += draw_sloped_edge(draw_buffer, xa + origin_column, ya + origin_row, xb + origin_column,
                               yb + origin_row);
  }
  return pixels;
}

}  // namespace intro
