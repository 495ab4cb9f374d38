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
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr size_t signature_at = 1080;
constexpr size_t orders_31 = 952, patterns_31 = 1084;
constexpr size_t orders_15 = 472, patterns_15 = 600;
constexpr int order_count = 128;
constexpr int rows = 64;
constexpr int cell_bytes = 4;
constexpr int set_speed = 0x0F;
constexpr int first_tempo = 32;
constexpr int lowest_whole_tempo = 35;

int channels_of(const std::vector<unsigned char>& mod) {
  static const struct {
    const char* signature;
    int channels;
  } known[] = {{"M.K.", 4}, {"FLT4", 4}, {"6CHN", 6}, {"8CHN", 8}, {"OCTA", 8}};
  for (const auto& k : known) {
    if (std::memcmp(&mod[signature_at], k.signature, 4) == 0) return k.channels;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: whole_ticks IN.mod OUT.mod\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<unsigned char> mod((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  if (mod.size() < patterns_15) {
    std::fprintf(stderr, "whole_ticks: %s: too short for a module\n", argv[1]);
    return 1;
  }
  const int signed_channels = mod.size() >= patterns_31 ? channels_of(mod) : 0;
  const int channels = signed_channels ? signed_channels : 4;
  const size_t orders = signed_channels ? orders_31 : orders_15;
  const size_t patterns = signed_channels ? patterns_31 : patterns_15;
  int pattern_count = 0;
  for (int i = 0; i < order_count; ++i)
    pattern_count = std::max(pattern_count, mod[orders + i] + 1);

  int changed = 0;
  const size_t cells = static_cast<size_t>(pattern_count) * rows * channels;
  for (size_t c = 0; c < cells; ++c) {
    const size_t at = patterns + c * cell_bytes;
    if (at + cell_bytes > mod.size()) break;
    if ((mod[at + 2] & 0x0F) != set_speed || mod[at + 3] < first_tempo) continue;
    int tempo = (mod[at + 3] + 2) / 5 * 5;
    if (tempo < lowest_whole_tempo) tempo = lowest_whole_tempo;
    if (tempo != mod[at + 3]) ++changed;
    mod[at + 3] = static_cast<unsigned char>(tempo);
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(mod.data()), static_cast<std::streamsize>(mod.size()));
  if (!out) {
    std::fprintf(stderr, "whole_ticks: %s: cannot be written\n", argv[2]);
    return 1;
  }
  std::printf("%d tempo commands changed\n", changed);
  return 0;
}
