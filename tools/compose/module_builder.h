// Builds the module file from a parsed score.
//
// The builder synthesizes the samples, lays each pattern's four tracks side
// by side (transposed where the pattern says so, with the closing pattern
// break of a short pattern added), merges patterns that come out identical,
// checks what only the whole song can show (jump targets, sample offsets,
// defined samples) and writes a 31-sample, 4-channel "M.K." module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "score.h"

namespace compose {

struct SongTiming {
  int64_t length_ms = 0;      // until the song comes back to a row it has played
  int64_t first_pass_ms = 0;  // until the order list first runs out
  int loop_position = 0;      // where the song goes on from then
  int rows_played = 0;
};

struct BuiltSample {
  int number = 0;
  std::string name;
  int64_t rate_hz = 0;  // playback rate at the recipe's base note
  std::vector<int8_t> data;
};

struct BuildResult {
  std::vector<uint8_t> module;
  std::vector<Diagnostic> warnings;
  std::string listing;  // every pattern as a tracker shows it
  SongTiming timing;
  int pattern_count = 0;
  int song_length = 0;
  int64_t sample_bytes = 0;
  std::vector<BuiltSample> samples;
};

// Throws ScoreError naming the line at fault.
BuildResult build_module(const Score& score);

// Parses and builds; the usual way in.
BuildResult build_module_from_text(const std::string& score_text);

}  // namespace compose
