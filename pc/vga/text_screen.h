// Text mode 03h as the VGA puts it on the screen: 80 x 25 character cells of
// 9 x 16 dots, 720 x 400 pixels of DAC indices.
#pragma once

#include <cstdint>

namespace pc::vga {

constexpr int text_columns = 80, text_rows = 25, text_cell_width = 9, text_cell_height = 16;
constexpr int text_screen_width = 720, text_screen_height = 400;
constexpr int text_cells_bytes = text_columns * text_rows * 2;  // character, attribute, ...

// The hardware cursor: its cell, the scan lines it covers within the cell
// (CRTC cursor start/end), and whether it is on (CRTC cursor start bit 5 clear).
struct TextCursor {
  uint8_t column;
  uint8_t row;
  uint8_t start_line;
  uint8_t end_line;
  bool enabled;
};

// Renders 80x25 cells (4000 bytes: character, attribute, ...) into 720x400 DAC
// indices, as the VGA shows mode 03h with the mode set's register values:
//
// - 9-dot cells from the 8-dot font: the ninth column is background, except
//   for the line-drawing characters C0h-DFh, where it repeats the eighth so
//   that horizontal lines join across cells.
// - Attribute bits 0-3 are the foreground colour, bits 4-6 the background,
//   bit 7 makes the character blink (blinking enabled, so there is no bright
//   background). Blinking characters show their foreground for 16 frames and
//   only their background for the next 16.
// - Every colour goes through the mode's attribute palette
//   (0,1,2,3,4,5,14h,7,38h..3Fh) to a DAC index.
// - The cursor paints scan lines start_line..end_line of its cell, all nine
//   dots, in the cell's foreground colour; it is on for 8 frames, off for 8.
//   A start after the end shows no cursor (the VGA, unlike the EGA, does not
//   wrap); lines past the cell's last are not drawn; a cursor outside the
//   80x25 cells is not seen.
//
// frame_number is the retrace count since power-on; both blink phases start
// visible at frame 0.
void render_text_screen(const uint8_t* cells, const TextCursor& cursor, uint64_t frame_number,
                        uint8_t* pixels /* 720*400 */);

}  // namespace pc::vga
