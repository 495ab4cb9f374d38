#include "intro/display/display.h"

#include "intro/display/hardware.h"
#include "pc/face.h"

namespace intro {

void set_video_mode(uint8_t mode) {
  face::bios_set_video_mode(mode);
}

void load_dac_block(uint8_t first, uint16_t count, const uint8_t* rgb) {
  face::bios_set_dac_block(first, count, rgb);
}

void set_dac_color(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  face::port_out(vga::dac_write_index_port, index);
  face::port_out(vga::dac_data_port, red);
  face::port_out(vga::dac_data_port, green);
  face::port_out(vga::dac_data_port, blue);
}

void set_mode_13h_black() {
  set_video_mode(mode::linear);
  for (int i = 0; i < 256; ++i) set_dac_color(static_cast<uint8_t>(i), 0, 0, 0);
}

void select_planes(uint8_t mask) {
  face::port_out(vga::sequencer_index_port, vga::map_mask_register);
  face::port_out(vga::sequencer_data_port, mask);
}

// Returns at the start of the next vertical retrace: first waits for any
// retrace in progress to end, so a call made during one waits for the next.
void wait_retrace() {
  while (face::port_in(vga::input_status_port) & vga::vertical_retrace_bit) {
  }
  while (!(face::port_in(vga::input_status_port) & vga::vertical_retrace_bit)) {
  }
}

void copy_bitmap_to_screen(const MonoBitmap& bitmap) {
  face::video_write_block(0, bitmap.bytes, mono_bitmap_bytes);
}

void clear_draw_buffer(DisplayState& display) {
  // A plain fill, which the compiler may turn into a string store.
  uint8_t* bytes = display.draw_buffer.bytes;
  for (int i = 0; i < mono_bitmap_bytes; ++i) bytes[i] = 0;
}

}  // namespace intro
