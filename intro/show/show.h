// The start-up order, the title hold and the endless show cycle.
#pragma once

#include <stdint.h>

namespace intro {

struct Intro;

// Frame counts of the show.
constexpr uint16_t frames_after_title = 560;
constexpr uint16_t frames_after_text_page = 420;

// The port menu, printed through DOS; "$" ends it for the print service.
inline constexpr char port_menu_text[] =
    "Select GUS-port\r\n"
    "---------------\r\n"
    "1...210h\r\n"
    "2...220h\r\n"
    "3...230h\r\n"
    "4...240h\r\n"
    "5...250h\r\n"
    "6...260h\r\n"
    "7...270h\r\n"
    "8...280h\r\n"
    "$";

inline constexpr char module_file_name[] = "quibbart.mod";

// The card's port for a digit typed at the menu: 200h + 10h x the digit.
constexpr uint16_t gus_port_for_digit(uint8_t digit) {
  return static_cast<uint16_t>(0x200 + 0x10 * digit);
}

// Reads keys until a digit 0 to 8 arrives (others are ignored silently)
// and returns that digit's port.
uint16_t read_port_choice();

// The show's scenes, in the order of its first pass.
enum class ShowScene : uint8_t { title, digits, page1, moire, page2, gears, page3 };
inline constexpr char show_scene_names[][8] = {"title", "digits", "page1", "moire",
                                               "page2", "gears",  "page3"};

// Tells whoever watches the program run that `scene` begins: an event
// "scene" in the machine's trace with the scene's `name` and its `number`,
// its place in the show (0 the title; 1 to 6 the cycle's, which every pass
// counts again from 1). It is made just before the scene sets its video
// mode: the first picture after that mode set is the scene's first. It
// costs no time, and on a real machine only a call.
void announce_scene(ShowScene scene);

void show_cycle(Intro& intro);

}  // namespace intro
