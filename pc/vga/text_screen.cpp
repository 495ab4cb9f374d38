#include "pc/vga/text_screen.h"

#include <cstring>

#include "pc/vga/default_palettes.h"
#include "pc/vga/text_font.h"

namespace pc::vga {

namespace {

// Attribute byte of a text cell (with blinking enabled, attribute mode bit 3).
constexpr uint8_t attribute_foreground_mask = 0x0F;
constexpr uint8_t attribute_background_mask = 0x70;
constexpr int attribute_background_shift = 4;
constexpr uint8_t attribute_blink = 0x80;

// With line graphics enabled (attribute mode bit 2, set by the mode set) the
// ninth dot of characters C0h-DFh repeats the eighth; all others leave it
// background.
constexpr uint8_t line_graphics_first = 0xC0;
constexpr uint8_t line_graphics_last = 0xDF;
constexpr uint8_t glyph_eighth_dot = 0x01;

// The VGA's blink counter counts frames: the cursor follows its bit 3 (8 frames
// on, 8 off), blinking characters its bit 4 (16 on, 16 off).
constexpr uint64_t cursor_blink_bit = 0x08;
constexpr uint64_t character_blink_bit = 0x10;

struct CellColours {
  uint8_t foreground;  // DAC index of lit dots
  uint8_t background;  // DAC index of the rest
};

CellColours cell_colours(uint8_t attribute, bool blink_off_phase) {
  const uint8_t background =
      text_attribute_palette[(attribute & attribute_background_mask) >> attribute_background_shift];
  uint8_t foreground = text_attribute_palette[attribute & attribute_foreground_mask];
  if ((attribute & attribute_blink) != 0 && blink_off_phase) foreground = background;
  return {foreground, background};
}

// One scan line of one cell: nine dots.
void draw_cell_line(uint8_t glyph_row, bool ninth_repeats_eighth, CellColours colours,
                    uint8_t* out) {
  for (int dot = 0; dot < 8; ++dot) {
    out[dot] = (glyph_row & (0x80 >> dot)) != 0 ? colours.foreground : colours.background;
  }
  const bool ninth_lit = ninth_repeats_eighth && (glyph_row & glyph_eighth_dot) != 0;
  out[8] = ninth_lit ? colours.foreground : colours.background;
}

}  // namespace

void render_text_screen(const uint8_t* cells, const TextCursor& cursor, uint64_t frame_number,
                        uint8_t* pixels) {
  const bool blink_off_phase = (frame_number & character_blink_bit) != 0;
  // A start line after the end line covers no line at all: the VGA, unlike
  // the EGA, does not wrap the cursor around the cell.
  const bool cursor_shown = cursor.enabled && (frame_number & cursor_blink_bit) == 0 &&
                            cursor.column < text_columns && cursor.row < text_rows;

  for (int row = 0; row < text_rows; ++row) {
    for (int column = 0; column < text_columns; ++column) {
      const uint8_t* cell = cells + 2 * (row * text_columns + column);
      const uint8_t character = cell[0];
      const CellColours colours = cell_colours(cell[1], blink_off_phase);
      const bool ninth_repeats_eighth =
          character >= line_graphics_first && character <= line_graphics_last;
      const bool cursor_here = cursor_shown && cursor.column == column && cursor.row == row;

      uint8_t* cell_pixels =
          pixels + row * text_cell_height * text_screen_width + column * text_cell_width;
      for (int line = 0; line < text_cell_height; ++line) {
        uint8_t* out = cell_pixels + line * text_screen_width;
        if (cursor_here && line >= cursor.start_line && line <= cursor.end_line) {
          // The cursor is in the cell's own foreground, even while the
          // character itself is in its blink-off phase.
          std::memset(out, text_attribute_palette[cell[1] & attribute_foreground_mask],
                      text_cell_width);
        } else {
          draw_cell_line(text_font_8x16[character][line], ninth_repeats_eighth, colours, out);
        }
      }
    }
  }
}

}  // namespace pc::vga
