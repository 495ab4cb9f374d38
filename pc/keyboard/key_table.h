// The keys of a PC's keyboard (US layout) that hosts pass on, in one table:
// each key's USB HID usage (the number SDL's scancodes use), its name as
// browsers give it (KeyboardEvent.code), the set 1 make code that the BIOS
// stores beside the ASCII, and the ASCII the key types unshifted (0 for keys
// that type nothing of their own: arrows, function keys, the keypad).
//
// The window translates SDL's keys with it, the page's keys.js is checked
// against it, and `scan_code_for` (keys the host schedules) reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pc {

struct PcKey {
  uint16_t usage;
  std::string_view code;
  uint8_t scan_code;
  uint8_t ascii;
};

// Every key, letters and digits first; a scan code may appear twice (the
// keypad's keys share theirs with the arrows and the main block).
std::span<const PcKey> pc_keys();

// The entry for a HID usage or a browser code name, or null.
const PcKey* pc_key_by_usage(int usage);
const PcKey* pc_key_by_code(std::string_view code);

}  // namespace pc
