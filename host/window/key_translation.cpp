#include "host/window/key_translation.h"

#include "pc/keyboard/key_table.h"

namespace host {

namespace {

// What a PC's keyboard buffer receives for keys other than text.
namespace ascii {
constexpr uint8_t none = 0x00;  // extended keys: the scan code tells them apart
constexpr uint8_t backspace = 0x08;
constexpr uint8_t tab = 0x09;
constexpr uint8_t carriage_return = 0x0D;
constexpr uint8_t escape = 0x1B;
constexpr uint8_t delete_char = 0x7F;
}  // namespace ascii

// Keys a PC sends with a fixed control character rather than text.
bool control_key_ascii(SDL_Keycode key, uint8_t& out) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      out = ascii::carriage_return;
      return true;
    case SDLK_ESCAPE:
      out = ascii::escape;
      return true;
    case SDLK_BACKSPACE:
      out = ascii::backspace;
      return true;
    case SDLK_TAB:
      out = ascii::tab;
      return true;
    default:
      return false;
  }
}

}  // namespace

HostKey host_key(SDL_Keycode sym, uint16_t mod) {
  const bool alt = (mod & KMOD_ALT) != 0;
  switch (sym) {
    case SDLK_F1:
      return HostKey::help;
    case SDLK_F2:
      return HostKey::fill;
    case SDLK_F11:
      return HostKey::fullscreen;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return alt ? HostKey::fullscreen : HostKey::none;
    case SDLK_F12:
      return HostKey::screenshot;
    case SDLK_F10:
      return HostKey::record;
    case SDLK_PAUSE:
    case SDLK_F9:
      return HostKey::pause;
    case SDLK_F4:
      return HostKey::step;
    case SDLK_F5:
      return HostKey::back;
    case SDLK_F6:
      return HostKey::forward;
    case SDLK_F7:
      return HostKey::previous_scene;
    case SDLK_F8:
      return HostKey::next_scene;
    case SDLK_HOME:
      return HostKey::restart;
    default:
      return HostKey::none;
  }
}

uint8_t pc_scan_code(SDL_Scancode key) {
  // SDL numbers physical keys by their USB usage, as the table does.
  const pc::PcKey* entry = pc::pc_key_by_usage(static_cast<int>(key));
  return entry ? entry->scan_code : 0;
}

void KeyTranslator::key_down(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod,
                             pc::MachineInput& input) {
  flush(input);
  const uint8_t scan = pc_scan_code(scancode);
  uint8_t ascii_code = 0;
  if (control_key_ascii(sym, ascii_code)) {
    input.press_key(ascii_code, scan);
  } else if ((mod & KMOD_CTRL) && sym >= SDLK_a && sym <= SDLK_z) {
    // Ctrl with a letter gives its control character (Ctrl-A 01h, ...).
    input.press_key(static_cast<uint8_t>(sym - SDLK_a + 1), scan);
  } else if (scan != 0) {
    // Printable keys bring a text event with the character the layout
    // gives; the others (arrows, F-keys) go in as extended keys.
    key_pending_ = true;
    pending_scan_code_ = scan;
  }
  // Shift, Ctrl, Alt and keys a PC does not have put nothing in the buffer.
}

void KeyTranslator::text(const char* text, pc::MachineInput& input) {
  uint8_t scan = key_pending_ ? pending_scan_code_ : 0;
  key_pending_ = false;
  while (*text) {
    auto code = static_cast<unsigned char>(*text++);
    if (code >= 0x80) {
      // A character beyond ASCII (UTF-8: a lead byte and its continuation
      // bytes). The PC's code page differs, but the key still counts.
      while ((static_cast<unsigned char>(*text) & 0xC0) == 0x80) ++text;
      code = ascii::none;
    } else if (code < 0x20 || code == ascii::delete_char) {
      code = ascii::none;
    }
    input.press_key(code, scan);
    scan = 0;  // further characters of one event came from no key of their own
  }
}

void KeyTranslator::flush(pc::MachineInput& input) {
  if (!key_pending_) return;
  key_pending_ = false;
  input.press_key(ascii::none, pending_scan_code_);
}

}  // namespace host
