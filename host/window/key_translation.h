// The window's keyboard as a PC's: SDL's key downs and text, translated into
// what the BIOS puts in its buffer (ASCII and set 1 scan code, from the
// table in pc/keyboard/key_table.h), and the host's own keys, which never
// reach the machine. Pure: no SDL calls, so tests drive it directly.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>

#include "host/window/host_key.h"
#include "pc/host_link.h"

namespace host {

// The window's key for a key down, or HostKey::none for the machine's.
HostKey host_key(SDL_Keycode sym, uint16_t mod);

// The set 1 scan code of a physical key (0 for one a PC keyboard lacks).
uint8_t pc_scan_code(SDL_Scancode key);

// Turns the window's key events into keys in the machine's buffer. A
// printable key's down brings its text in the same batch of events; the
// key goes in with the character the layout gives, or with ASCII 0 when no
// text comes (`flush`, after each batch).
class KeyTranslator {
 public:
  void key_down(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod, pc::MachineInput& input);
  void text(const char* text, pc::MachineInput& input);
  void flush(pc::MachineInput& input);

 private:
  bool key_pending_ = false;
  uint8_t pending_scan_code_ = 0;
};

}  // namespace host
