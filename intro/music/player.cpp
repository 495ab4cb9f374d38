#include "intro/music/player.h"

namespace intro {

// The card and the replay are not built yet: each step is a named no-op, so
// the show runs silent with the timer left at the BIOS rate.
void init_card(MusicPlayer&) {}
void reset_replay(MusicPlayer&) {}
uint8_t load_module(MusicPlayer&, const char*) {
  return 0;
}
void start_replay(MusicPlayer&) {}
void stop_replay(MusicPlayer&) {}

}  // namespace intro
