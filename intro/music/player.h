// The music player's entry points, as the show calls them.
#pragma once

#include <stdint.h>

namespace intro {

struct MusicPlayer {
  uint16_t gus_base_port = 0;  // 200h + 10h x the digit chosen at the menu
};

void init_card(MusicPlayer& player);
void reset_replay(MusicPlayer& player);
// Returns 0 on success or an error code: 1 the file did not open, 3 DOS
// refused memory.
uint8_t load_module(MusicPlayer& player, const char* file_name);
void start_replay(MusicPlayer& player);
void stop_replay(MusicPlayer& player);

}  // namespace intro
