// Tempo commands rewritten to whole ticks a second (the whole_ticks tool).
#pragma once

#include <vector>

namespace song_compare {

// Rewrites, in a MOD module held in memory, every tempo command (Fxx, 32
// to 255) of every stored pattern to the nearest multiple of 5, 35 at
// least, which plays a whole number of ticks a second (2T / 5) in every
// player. Reads the layout from the signature as the intro's loader does
// (M.K., FLT4, 6CHN, 8CHN, OCTA; anything else is the 15-sample layout).
// Returns how many commands changed; a file too short for its patterns is
// rewritten as far as it goes.
int whole_tick_tempos(std::vector<unsigned char>& mod);

}  // namespace song_compare
