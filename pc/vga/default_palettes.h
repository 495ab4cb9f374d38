// The colour tables a BIOS mode set loads: DAC contents (6-bit red, green,
// blue) and attribute palettes (pixel or attribute colour -> DAC index).
#pragma once

#include <cstdint>

namespace pc::vga {

// Mode 13h: all 256 DAC entries.
extern const uint8_t mode_13h_dac[256][3];
// Mode 0Dh: DAC entries 0-63 only; the mode set leaves 64-255 as they were.
extern const uint8_t mode_0dh_dac[64][3];
// Text mode 03h: DAC entries 0-63, the EGA's 64 colours.
extern const uint8_t text_mode_dac[64][3];

// Attribute palette registers 00h-0Fh after the mode set.
extern const uint8_t text_attribute_palette[16];      // mode 03h
extern const uint8_t mode_0dh_attribute_palette[16];  // mode 0Dh (13h uses 0-15 as they are)

}  // namespace pc::vga
