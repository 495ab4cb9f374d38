#include "pc/keyboard/key_table.h"

namespace pc {

namespace {

constexpr uint8_t none = 0;  // types nothing of its own
constexpr uint8_t backspace = 0x08;
constexpr uint8_t tab = 0x09;
constexpr uint8_t carriage_return = 0x0D;
constexpr uint8_t escape = 0x1B;

constexpr PcKey keys[] = {
    {4, "KeyA", 0x1E, 'a'},
    {5, "KeyB", 0x30, 'b'},
    {6, "KeyC", 0x2E, 'c'},
    {7, "KeyD", 0x20, 'd'},
    {8, "KeyE", 0x12, 'e'},
    {9, "KeyF", 0x21, 'f'},
    {10, "KeyG", 0x22, 'g'},
    {11, "KeyH", 0x23, 'h'},
    {12, "KeyI", 0x17, 'i'},
    {13, "KeyJ", 0x24, 'j'},
    {14, "KeyK", 0x25, 'k'},
    {15, "KeyL", 0x26, 'l'},
    {16, "KeyM", 0x32, 'm'},
    {17, "KeyN", 0x31, 'n'},
    {18, "KeyO", 0x18, 'o'},
    {19, "KeyP", 0x19, 'p'},
    {20, "KeyQ", 0x10, 'q'},
    {21, "KeyR", 0x13, 'r'},
    {22, "KeyS", 0x1F, 's'},
    {23, "KeyT", 0x14, 't'},
    {24, "KeyU", 0x16, 'u'},
    {25, "KeyV", 0x2F, 'v'},
    {26, "KeyW", 0x11, 'w'},
    {27, "KeyX", 0x2D, 'x'},
    {28, "KeyY", 0x15, 'y'},
    {29, "KeyZ", 0x2C, 'z'},
    {30, "Digit1", 0x02, '1'},
    {31, "Digit2", 0x03, '2'},
    {32, "Digit3", 0x04, '3'},
    {33, "Digit4", 0x05, '4'},
    {34, "Digit5", 0x06, '5'},
    {35, "Digit6", 0x07, '6'},
    {36, "Digit7", 0x08, '7'},
    {37, "Digit8", 0x09, '8'},
    {38, "Digit9", 0x0A, '9'},
    {39, "Digit0", 0x0B, '0'},
    {40, "Enter", 0x1C, carriage_return},
    {41, "Escape", 0x01, escape},
    {42, "Backspace", 0x0E, backspace},
    {43, "Tab", 0x0F, tab},
    {44, "Space", 0x39, ' '},
    {45, "Minus", 0x0C, '-'},
    {46, "Equal", 0x0D, '='},
    {47, "BracketLeft", 0x1A, '['},
    {48, "BracketRight", 0x1B, ']'},
    {49, "Backslash", 0x2B, '\\'},
    {51, "Semicolon", 0x27, ';'},
    {52, "Quote", 0x28, '\''},
    {53, "Backquote", 0x29, '`'},
    {54, "Comma", 0x33, ','},
    {55, "Period", 0x34, '.'},
    {56, "Slash", 0x35, '/'},
    {58, "F1", 0x3B, none},
    {59, "F2", 0x3C, none},
    {60, "F3", 0x3D, none},
    {61, "F4", 0x3E, none},
    {62, "F5", 0x3F, none},
    {63, "F6", 0x40, none},
    {64, "F7", 0x41, none},
    {65, "F8", 0x42, none},
    {66, "F9", 0x43, none},
    {67, "F10", 0x44, none},
    {73, "Insert", 0x52, none},
    {74, "Home", 0x47, none},
    {75, "PageUp", 0x49, none},
    {76, "Delete", 0x53, none},
    {77, "End", 0x4F, none},
    {78, "PageDown", 0x51, none},
    {79, "ArrowRight", 0x4D, none},
    {80, "ArrowLeft", 0x4B, none},
    {81, "ArrowDown", 0x50, none},
    {82, "ArrowUp", 0x48, none},
    // The keypad, as the BIOS's compatible read reports it (Enter and / as
    // the main block's).
    {84, "NumpadDivide", 0x35, none},
    {85, "NumpadMultiply", 0x37, none},
    {86, "NumpadSubtract", 0x4A, none},
    {87, "NumpadAdd", 0x4E, none},
    {88, "NumpadEnter", 0x1C, none},
    {89, "Numpad1", 0x4F, none},
    {90, "Numpad2", 0x50, none},
    {91, "Numpad3", 0x51, none},
    {92, "Numpad4", 0x4B, none},
    {93, "Numpad5", 0x4C, none},
    {94, "Numpad6", 0x4D, none},
    {95, "Numpad7", 0x47, none},
    {96, "Numpad8", 0x48, none},
    {97, "Numpad9", 0x49, none},
    {98, "Numpad0", 0x52, none},
    {99, "NumpadDecimal", 0x53, none},
    {100, "IntlBackslash", 0x56, none},
};

}  // namespace

std::span<const PcKey> pc_keys() {
  return keys;
}

const PcKey* pc_key_by_usage(int usage) {
  for (const PcKey& key : keys) {
    if (key.usage == usage) return &key;
  }
  return nullptr;
}

const PcKey* pc_key_by_code(std::string_view code) {
  for (const PcKey& key : keys) {
    if (key.code == code) return &key;
  }
  return nullptr;
}

}  // namespace pc
