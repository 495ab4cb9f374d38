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

// One pixel in every column from x1 to x2 (x1 < x2), both included, on the
// line from row y1 to row y2: one division per edge, none per pixel.
// Returns the pixels set.
uint32_t draw_sloped_edge(MonoBitmap& buffer, int x1, int y1, int x2, int y2) {
  // The rows lie between y1 and y2, so the ends decide whether the edge
  // stays on the screen; nothing is tested per pixel.
  if (!on_screen(x1, y1) || !on_screen(x2, y2)) return 0;
  const int32_t n = x2 - x1;
  const int32_t slope = ((y2 - y1) * fixed_one) / n;  // truncates towards zero
  // The row stays between y1 and y2, so it never goes negative: unsigned
  // steps (a negative slope wraps) give the same rows.
  uint32_t row = static_cast<uint32_t>(y1 * fixed_one + fixed_half);
  const uint32_t step = static_cast<uint32_t>(slope);
  int column = x1;
  // The columns up to the first byte border, then whole bytes of eight
  // columns with their masks in order, then the columns left over.
  if ((column & 7) != 0) {
    uint8_t* column_byte = buffer.bytes + column / 8;
    const int byte_last = column | 7;
    if (x2 < byte_last) {
      // The edge ends inside its first byte.
      for (unsigned mask = bit_masks[column & 7]; column <= x2; mask >>= 1, ++column, row += step)
        set_edge_pixel(column_byte, row, static_cast<uint8_t>(mask));
      return static_cast<uint32_t>(n + 1);
    }
    // The rest of the byte, entered at the first column's mask and run to
    // the byte's end without a test per column.
    switch (column & 7) {
      case 1:
        set_edge_pixel(column_byte, row, bit_masks[1]);
        row += step;
        [[fallthrough]];
      case 2:
        set_edge_pixel(column_byte, row, bit_masks[2]);
        row += step;
        [[fallthrough]];
      case 3:
        set_edge_pixel(column_byte, row, bit_masks[3]);
        row += step;
        [[fallthrough]];
      case 4:
        set_edge_pixel(column_byte, row, bit_masks[4]);
        row += step;
        [[fallthrough]];
      case 5:
        set_edge_pixel(column_byte, row, bit_masks[5]);
        row += step;
        [[fallthrough]];
      case 6:
        set_edge_pixel(column_byte, row, bit_masks[6]);
        row += step;
        [[fallthrough]];
      default:
        set_edge_pixel(column_byte, row, bit_masks[7]);
        row += step;
    }
    column = byte_last + 1;
  }
  for (; x2 - column >= 7; column += 8) {
    uint8_t* column_byte = buffer.bytes + column / 8;
    set_edge_pixel(column_byte, row, bit_masks[0]);
    set_edge_pixel(column_byte, row += step, bit_masks[1]);
    set_edge_pixel(column_byte, row += step, bit_masks[2]);
    set_edge_pixel(column_byte, row += step, bit_masks[3]);
    set_edge_pixel(column_byte, row += step, bit_masks[4]);
    set_edge_pixel(column_byte, row += step, bit_masks[5]);
    set_edge_pixel(column_byte, row += step, bit_masks[6]);
    set_edge_pixel(column_byte, row += step, bit_masks[7]);
    row += step;
  }
  // The columns left over, from the last back to the byte's first, entered
  // at the last one's mask: its row is found with one multiplication, and
  // the same steps taken back give the same rows.
  const int last = x2 - column;  // -1 when no column is left
  if (last >= 0) {
    uint8_t* column_byte = buffer.bytes + column / 8;
    row += static_cast<uint32_t>(last) * step;
    switch (last) {
      case 6:
        set_edge_pixel(column_byte, row, bit_masks[6]);
        row -= step;
        [[fallthrough]];
      case 5:
        set_edge_pixel(column_byte, row, bit_masks[5]);
        row -= step;
        [[fallthrough]];
      case 4:
        set_edge_pixel(column_byte, row, bit_masks[4]);
        row -= step;
        [[fallthrough]];
      case 3:
        set_edge_pixel(column_byte, row, bit_masks[3]);
        row -= step;
        [[fallthrough]];
      case 2:
        set_edge_pixel(column_byte, row, bit_masks[2]);
        row -= step;
        [[fallthrough]];
      case 1:
        set_edge_pixel(column_byte, row, bit_masks[1]);
        row -= step;
        [[fallthrough]];
      default:
        set_edge_pixel(column_byte, row, bit_masks[0]);
    }
  }
  return static_cast<uint32_t>(n + 1);
}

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
