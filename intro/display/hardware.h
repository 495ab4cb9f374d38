// The display hardware as the scenes use it: the VGA's ports and registers,
// and the video BIOS modes.
#pragma once

#include <stdint.h>

namespace intro {

namespace vga {
constexpr uint16_t sequencer_index_port = 0x3C4;
constexpr uint16_t sequencer_data_port = 0x3C5;
constexpr uint8_t map_mask_register = 0x02;  // bit n enables CPU writes to plane n
constexpr uint16_t dac_write_index_port = 0x3C8;
constexpr uint16_t dac_data_port = 0x3C9;  // red, green, blue; the index then moves on
constexpr uint16_t input_status_port = 0x3DA;
constexpr uint8_t vertical_retrace_bit = 0x08;
}  // namespace vga

namespace mode {
constexpr uint8_t text = 0x03;    // 80 x 25 text
constexpr uint8_t planar = 0x0D;  // 320 x 200, 16 colours in four planes
constexpr uint8_t linear = 0x13;  // 320 x 200, 256 colours, a byte per pixel
}  // namespace mode

}  // namespace intro
