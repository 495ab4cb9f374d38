// whole_ticks: a copy of a MOD module whose tempo commands all give a
// whole number of ticks a second.
//
//   whole_ticks IN.mod OUT.mod
//
// The intro's player plays a tempo T (Fxx, 32 to 255) at floor(2T / 5)
// ticks a second, where other players play exactly 2T / 5: a tempo of 127
// runs 1.6% slow. In the copy every tempo is the nearest multiple of 5 (35
// at least), which every player plays alike, so that comparing renders of
// the copy shows whatever else differs. Prints how many commands changed.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "whole_tick_tempos.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: whole_ticks IN.mod OUT.mod\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<unsigned char> mod((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  if (mod.size() < 600) {
    std::fprintf(stderr, "whole_ticks: %s: too short for a module\n", argv[1]);
    return 1;
  }
  const int changed = song_compare::whole_tick_tempos(mod);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(mod.data()), static_cast<std::streamsize>(mod.size()));
  if (!out) {
    std::fprintf(stderr, "whole_ticks: %s: cannot be written\n", argv[2]);
    return 1;
  }
  std::printf("%d tempo commands changed\n", changed);
  return 0;
}
