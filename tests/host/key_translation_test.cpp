#include "host/window/key_translation.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace host {
namespace {

class FakeMachine : public pc::MachineInput {
 public:
  void press_key(uint8_t ascii, uint8_t scan_code) override { keys.emplace_back(ascii, scan_code); }
  void request_stop() override {}
  void give_up(const std::string&, int) override {}
  std::vector<std::pair<uint8_t, uint8_t>> keys;
};

TEST(HostKey, TheWindowsOwnKeysAndNoOthers) {
  struct Case {
    SDL_Keycode sym;
    uint16_t mod;
    HostKey expected;
  };
  const Case cases[] = {
      {SDLK_F11, KMOD_NONE, HostKey::fullscreen},
      {SDLK_RETURN, KMOD_LALT, HostKey::fullscreen},
      {SDLK_KP_ENTER, KMOD_RALT, HostKey::fullscreen},
      {SDLK_F12, KMOD_NONE, HostKey::screenshot},
      {SDLK_F10, KMOD_NONE, HostKey::record},
      {SDLK_PAUSE, KMOD_NONE, HostKey::pause},
      {SDLK_F9, KMOD_NONE, HostKey::pause},
      {SDLK_F4, KMOD_NONE, HostKey::step},
      {SDLK_F5, KMOD_NONE, HostKey::back},
      {SDLK_F6, KMOD_NONE, HostKey::forward},
      {SDLK_F7, KMOD_NONE, HostKey::previous_scene},
      {SDLK_F8, KMOD_NONE, HostKey::next_scene},
      {SDLK_HOME, KMOD_NONE, HostKey::restart},
      {SDLK_F1, KMOD_NONE, HostKey::help},
      {SDLK_F2, KMOD_NONE, HostKey::fill},
      // The machine's: the show ends on them.
      {SDLK_RETURN, KMOD_NONE, HostKey::none},
      {SDLK_F3, KMOD_NONE, HostKey::none},
      {SDLK_END, KMOD_NONE, HostKey::none},
      {SDLK_SPACE, KMOD_NONE, HostKey::none},
      {SDLK_2, KMOD_NONE, HostKey::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_key(c.sym, c.mod), c.expected) << SDL_GetKeyName(c.sym);
  }
}

TEST(PcScanCode, FromTheOneKeyTableBySdlsUsageNumbers) {
  struct Case {
    SDL_Scancode key;
    uint8_t expected;
  };
  const Case cases[] = {
      {SDL_SCANCODE_A, 0x1E},         {SDL_SCANCODE_Z, 0x2C},
      {SDL_SCANCODE_1, 0x02},         {SDL_SCANCODE_0, 0x0B},
      {SDL_SCANCODE_RETURN, 0x1C},    {SDL_SCANCODE_KP_ENTER, 0x1C},
      {SDL_SCANCODE_F1, 0x3B},        {SDL_SCANCODE_F10, 0x44},
      {SDL_SCANCODE_KP_0, 0x52},      {SDL_SCANCODE_KP_PERIOD, 0x53},
      {SDL_SCANCODE_UP, 0x48},        {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
      {SDL_SCANCODE_F11, 0x00},       {SDL_SCANCODE_LSHIFT, 0x00},
      {SDL_SCANCODE_NONUSHASH, 0x00}, {SDL_SCANCODE_CAPSLOCK, 0x00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc_scan_code(c.key), c.expected) << SDL_GetScancodeName(c.key);
  }
}

TEST(KeyTranslator, APrintableKeyWaitsForItsTextInTheSameBatch) {
  FakeMachine machine;
  KeyTranslator keys;
  keys.key_down(SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, machine);  // an AZERTY layout's A
  EXPECT_TRUE(machine.keys.empty());
  keys.text("a", machine);
  keys.key_down(SDL_SCANCODE_W, SDLK_z, KMOD_NONE, machine);
  keys.flush(machine);  // no text came: the key alone
  keys.flush(machine);
  const std::vector<std::pair<uint8_t, uint8_t>> expected = {{'a', 0x10}, {0x00, 0x11}};
  EXPECT_EQ(machine.keys, expected);
}

}  // namespace
}  // namespace host
