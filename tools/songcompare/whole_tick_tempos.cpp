#include "whole_tick_tempos.h"

#include <algorithm>
#include <cstring>

namespace song_compare {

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

int whole_tick_tempos(std::vector<unsigned char>& mod) {
  if (mod.size() < patterns_15) return 0;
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
  return changed;
}

}  // namespace song_compare
