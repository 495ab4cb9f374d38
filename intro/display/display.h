// The display operations every scene relies on: mode sets, colour registers,
// plane selection, waiting for the retrace and the bulk copy of a one-bit
// picture into the frame buffer.
#pragma once

#include <stdint.h>

#include "intro/display/mono_bitmap.h"
#include "intro/display/tables.h"

namespace intro {

// What the display layer keeps for the scenes: the sine table built at
// start-up and the one-bit buffer the vector scenes draw into.
struct DisplayState {
  SineTable sine_table;
  MonoBitmap draw_buffer;
};

void set_video_mode(uint8_t mode);
void load_dac_block(uint8_t first, uint16_t count, const uint8_t* rgb);
void set_dac_color(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void set_mode_13h_black();
void select_planes(uint8_t mask);
void wait_retrace();
void copy_bitmap_to_screen(const MonoBitmap& bitmap);
void clear_draw_buffer(DisplayState& display);

}  // namespace intro
