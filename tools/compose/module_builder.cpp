/*
 * Turns a parsed Score into the bytes of a module, a text listing, a timing and a list of
 * warnings. build_module synthesizes the samples first, because their lengths bound the sample
 * offsets checked later. It then flattens each pattern into a grid of cells, follows the order
 * list to number and merge those grids, and lets SongWalker step through the song row by row. The
 * bytes are written only after these checks have passed. Faults throw ScoreError with a score
 * line, while milder findings collect in result.warnings.
 */
#include "module_builder.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "notes.h"
#include "synth.h"

namespace compose {
namespace {

// Cells are stored row by row: row r, channel c sits at r * kChannels + c, so row 2, channel 3 is
// cell 11 of 256.
constexpr int kCells = kRowsPerPattern * kChannels;
// 20 title bytes, 31 sample headers of 30 bytes, the length and restart bytes, 128 order bytes and
// the 4-byte tag: 20 + 930 + 2 + 128 + 4.
constexpr int kHeaderBytes = 1084;
constexpr uint8_t kNoRestart = 0x7F;  // what the Amiga trackers write when none is set

// `rows` may be below 64, but `cells` always has the full 64 rows, the rest staying empty. `lines`
// runs parallel to `cells` so that later checks can name the score line behind a cell.
struct FlatPattern {
  std::string name;
  int rows = kRowsPerPattern;
  std::array<Cell, kCells> cells{};
  std::array<int, kCells> lines{};  // score line of each cell, 0 where none was written
};

std::string hex2(int value) {
  char text[12];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// Gives for example "C-2 01 A04", or "--- .. ..." for an empty cell. The sample is shown in
// decimal, the effect and its parameter in hex.
std::string cell_text(const Cell& cell) {
  std::string text = cell.note >= 0 ? note_name(cell.note) : "---";
  text += ' ';
  if (cell.sample) {
    char number[12];
    std::snprintf(number, sizeof number, "%02d", cell.sample);
    text += number;
  } else {
    text += "..";
  }
  text += ' ';
  if (cell.has_effect()) {
    text += "0123456789ABCDEF"[cell.effect];
    text += hex2(cell.param);
  } else {
    text += "...";
  }
  return text;
}

bool ends_pattern(const Cell& cell) {
  return cell.effect == 0xB || cell.effect == 0xD;
}

// Starts from an empty grid and copies in each written track row. Throws when a track is
// undefined, has rows past the pattern's end or leaves the note range once transposed.
FlatPattern flatten(const Score& score, const Pattern& pattern) {
  FlatPattern flat;
  flat.name = pattern.name;
  flat.rows = pattern.rows;
  for (int c = 0; c < kChannels; ++c) {
    const ChannelRef& ref = pattern.channels[c];
    if (ref.track.empty()) continue;
    const auto found = score.tracks.find(ref.track);
    if (found == score.tracks.end()) {
      throw ScoreError(pattern.line, "pattern " + pattern.name + " uses track " + ref.track +
                                         ", which is not defined");
    }
    const Track& track = found->second;
    // Runs over all 64 rows rather than pattern.rows, so that a row written past the end of a
    // short pattern is reported instead of silently dropped.
    for (int r = 0; r < kRowsPerPattern; ++r) {
      if (!track.rows[r]) continue;
      const TrackRow& row = *track.rows[r];
      if (r >= pattern.rows) {
        throw ScoreError(pattern.line, "track " + track.name + " has row " + std::to_string(r) +
                                           " (line " + std::to_string(row.line) +
                                           "), past the end of pattern " + pattern.name + " (" +
                                           std::to_string(pattern.rows) + " rows)");
      }
      // Works on a copy: the same track may be used again in another channel or pattern with a
      // different transposition.
      Cell cell = row.cell;
      if (cell.note >= 0) {
        // F#3 is index 30; transposed by 7 it gives 37, past the last index 35, and is refused.
        const int note = cell.note + ref.transpose;
        if (note < 0 || note >= kNoteCount) {
          throw ScoreError(row.line, note_name(cell.note) + " transposed by " +
                                         std::to_string(ref.transpose) + " in pattern " +
                                         pattern.name + " (line " + std::to_string(pattern.line) +
                                         ") leaves the range C-1 to B-3");
        }
        cell.note = note;
      }
      flat.cells[r * kChannels + c] = cell;
      flat.lines[r * kChannels + c] = row.line;
    }
  }
  // The file stores 64 rows for every pattern, so a shorter one has to leave through an effect on
  // its last row. With 16 rows that row is cells 60 to 63. A jump or break the score already has
  // there does the job, and nothing is added.
  if (pattern.rows < kRowsPerPattern) {
    const int last = (pattern.rows - 1) * kChannels;
    bool ended = false;
    for (int c = 0; c < kChannels; ++c) ended = ended || ends_pattern(flat.cells[last + c]);
    if (!ended) {
      int free_channel = -1;
      // Counting down leaves the lowest free channel in free_channel. Only the effect column must
      // be empty; the cell may still hold a note and a sample.
      for (int c = kChannels - 1; c >= 0; --c) {
        if (!flat.cells[last + c].has_effect()) free_channel = c;
      }
      if (free_channel < 0) {
        throw ScoreError(pattern.line, "pattern " + pattern.name + " ends at row " +
                                           std::to_string(pattern.rows - 1) +
                                           ", where no channel is free for the pattern break");
      }
      // D00 goes on at row 0 of the next position.
      flat.cells[last + free_channel].effect = 0xD;
      flat.cells[last + free_channel].param = 0;
    }
  }
  return flat;
}

// Length in bytes at which a sample stops or loops back: what a sample offset
// must stay below.
int64_t playing_end(const SampleRecipe& recipe, int64_t length) {
  if (recipe.loop == SampleRecipe::Loop::range) return recipe.loop_start + recipe.loop_length;
  return length;
}

// What one channel carries from row to row. It follows playing order, so it runs on across pattern
// boundaries and jumps.
struct ChannelWatch {
  int sample = 0;
  int note = -1;      // the last note given, the base of an arpeggio
  int bent_line = 0;  // line of the arpeggio or vibrato that left the pitch bent
};

// Steps through the song as a player would, without making sound, to time it and to find problems
// that depend on what was played before. It keeps references to the caller's data, which must
// outlive it, and its channel state starts fresh only with a new object.
class SongWalker {
 public:
  SongWalker(const Score& score, const std::vector<const FlatPattern*>& positions,
             const std::array<int64_t, kSampleSlots>& lengths, int restart)
      : score_(score), positions_(positions), lengths_(lengths), restart_(restart) {}

  // Every (position, row) pair goes into `visited`, and the walk stops at the first pair met
  // twice. Since there are finitely many pairs, it ends for a song that loops in whatever way.
  SongTiming walk(std::vector<Diagnostic>& warnings) {
    SongTiming timing;
    std::set<std::pair<int, int>> visited;
    int pos = 0, row = 0, speed = 6, tempo = 125;
    int64_t elapsed_ns = 0;
    bool passed_end = false;
    while (true) {
      // Reached after the last pattern, or by a break on the last position. `row` is left alone,
      // so a break's target row still applies at the restart position. Only the first time through
      // sets first_pass_ms.
      if (pos >= static_cast<int>(positions_.size())) {
        if (!passed_end) timing.first_pass_ms = elapsed_ns / 1'000'000;
        passed_end = true;
        pos = restart_;
        timing.loop_position = restart_;
      }
      if (!visited.insert({pos, row}).second) break;
      const FlatPattern& pattern = *positions_[pos];
      // Collected over all four channels before acting; if several channels give the same command,
      // the highest channel wins.
      int jump = -1, break_row = -1;
      for (int c = 0; c < kChannels; ++c) {
        const int index = row * kChannels + c;
        const Cell& cell = pattern.cells[index];
        watch(c, cell, pattern.lines[index], warnings);
        // Below 20h the parameter is a speed, from there on a tempo: F06 sets speed 6, F7D sets
        // tempo 125. The change already counts for the length of its own row.
        if (cell.effect == 0xF) {
          if (cell.param < 0x20)
            speed = cell.param;
          else
            tempo = cell.param;
        }
        if (cell.effect == 0xB) jump = cell.param;
        // The two hex digits are read as decimal digits: D32 goes to row 32, not 50.
        if (cell.effect == 0xD) break_row = (cell.param >> 4) * 10 + (cell.param & 15);
      }
      // At speed 6 and tempo 125 this is 6 * 2,500,000,000 / 125 = 120,000,000 ns, or 120 ms a
      // row. Summing nanoseconds keeps the rounding loss under 1 ns a row.
      elapsed_ns += int64_t{speed} * 2'500'000'000 / tempo;
      ++timing.rows_played;
      if (jump >= 0 || break_row >= 0) {
        // With both commands on one row, the jump picks the position and the break picks the row
        // in it.
        pos = jump >= 0 ? jump : pos + 1;
        row = break_row >= 0 ? break_row : 0;
      } else if (++row == kRowsPerPattern) {
        ++pos;
        row = 0;
      }
    }
    timing.length_ms = elapsed_ns / 1'000'000;
    // A song held in a loop by position jumps may never run off the order list; its whole length
    // then counts as the first pass.
    if (!passed_end) timing.first_pass_ms = timing.length_ms;
    return timing;
  }

 private:
  // Reports each score line once, since a track line can be played many times. A second, different
  // message for the same line is dropped too.
  void warn(std::vector<Diagnostic>& warnings, int line, const std::string& message) {
    if (reported_.insert(line).second) warnings.push_back({line, message});
  }

  // The order of the steps matters: the sample is updated before the offset check and the note
  // before the arpeggio check, so that both judge what sounds on this row.
  void watch(int channel, const Cell& cell, int line, std::vector<Diagnostic>& warnings) {
    ChannelWatch& w = channels_[channel];
    const bool porta = cell.effect == 3 || cell.effect == 5;
    if (cell.sample) {
      // A note with effect 3 or 5 is the target of a slide, not a new note, so a sample number
      // beside it counts as a change mid-note.
      if (cell.note < 0 || porta) {
        if (w.sample != 0 && cell.sample != w.sample) {
          warn(warnings, line,
               "sample " + std::to_string(cell.sample) +
                   " without a new note swaps the sound mid-note in the intro's player only");
        }
      }
      w.sample = cell.sample;
    }
    if (cell.effect == 9 && cell.param != 0 && w.sample != 0) {
      // The recipe is known to exist, because build_module has already refused cells whose sample
      // has none.
      const auto& recipe = *score_.samples[w.sample - 1];
      const int64_t end = playing_end(recipe, lengths_[w.sample - 1]);
      // The offset counts in 256 bytes: 910 starts at byte 4096, which a sample ending at 4096 no
      // longer has.
      if (int64_t{cell.param} * 256 >= end) {
        throw ScoreError(line, "sample offset " + hex2(cell.param) +
                                   "00h is past the end of sample " + std::to_string(w.sample) +
                                   " (" + std::to_string(end) + " bytes)");
      }
    }
    if (cell.effect == 0xE && ((cell.param >> 4) == 1 || (cell.param >> 4) == 2)) {
      warn(warnings, line,
           "the intro's player follows a fine portamento only when a later row sets the pitch "
           "again (a note, a slide or an effect from 7 on)");
    }
    if (cell.note >= 0) w.note = cell.note;
    if (cell.effect == 0 && cell.param != 0 && w.note >= 0) {
      // The larger of the two offsets decides: 047 reaches 7 semitones up, so E-3 (28 + 7 = 35) is
      // the highest note that can carry it.
      const int reach = std::max(cell.param >> 4, cell.param & 15);
      if (w.note + reach >= kNoteCount) {
        throw ScoreError(line, "arpeggio 0" + hex2(cell.param) + " on " + note_name(w.note) +
                                   " reaches past B-3, the end of the period table");
      }
    }
    const bool starts_note = cell.note >= 0 && !porta;
    const bool bends =
        (cell.effect == 0 && cell.param != 0) || cell.effect == 4 || cell.effect == 6;
    // The warning needs two rows: a bending row stores its line here, and the next row on the
    // channel either clears it or, when it has neither note nor effect, reports the stored line. A
    // row with only a sample number counts as such a row.
    if (bends) {
      w.bent_line = line;
    } else if (starts_note || cell.has_effect()) {
      w.bent_line = 0;  // a note, a slide or any effect from 7 on sets the pitch again
    } else if (w.bent_line != 0) {
      warn(warnings, w.bent_line,
           "the row after this one has neither note nor effect: the intro's player keeps the bent "
           "pitch there, other players restore it (write 900 on it)");
      w.bent_line = 0;
    }
  }

  const Score& score_;
  const std::vector<const FlatPattern*>& positions_;
  const std::array<int64_t, kSampleSlots>& lengths_;
  int restart_;
  std::array<ChannelWatch, kChannels> channels_{};
  std::set<int> reported_;
};

// Stores the high byte first, so 1ACh becomes 01 AC. The value must fit in 16 bits.
void put16(std::vector<uint8_t>& out, size_t at, int64_t value) {
  out[at] = static_cast<uint8_t>(value >> 8);
  out[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

// Merged patterns appear once, under the name and row count of the first one used, with all the
// positions that play them. Pattern numbers are hex, positions decimal.
std::string make_listing(const std::vector<FlatPattern>& unique,
                         const std::vector<int>& order_numbers) {
  std::string text;
  for (size_t p = 0; p < unique.size(); ++p) {
    const FlatPattern& flat = unique[p];
    text += "pattern " + hex2(static_cast<int>(p)) + "  " + flat.name + "  at positions";
    for (size_t i = 0; i < order_numbers.size(); ++i) {
      if (order_numbers[i] == static_cast<int>(p)) text += " " + std::to_string(i);
    }
    text += "\n";
    for (int r = 0; r < flat.rows; ++r) {
      char number[12];
      std::snprintf(number, sizeof number, "%02d", r);
      text += number;
      for (int c = 0; c < kChannels; ++c) text += " | " + cell_text(flat.cells[r * kChannels + c]);
      text += "\n";
    }
    text += "\n";
  }
  return text;
}

}  // namespace

BuildResult build_module(const Score& score) {
  BuildResult result;

  // Samples, in number order so that a mix can take any lower-numbered one.
  FinishedSamples finished;
  // Stays 0 for a slot without a recipe.
  std::array<int64_t, kSampleSlots> lengths{};
  for (int s = 0; s < kSampleSlots; ++s) {
    if (!score.samples[s]) continue;
    finished[s] =
        FinishedSample{score.samples[s]->base_note, synthesize(*score.samples[s], finished)};
    lengths[s] = static_cast<int64_t>(finished[s]->data.size());
    result.sample_bytes += lengths[s];
    result.samples.push_back({s + 1, score.samples[s]->name,
                              rate_of_note(score.samples[s]->base_note), finished[s]->data});
  }

  // Patterns: every defined one is checked; the ones the order list uses are
  // numbered in the order of their first use, identical ones merged.
  std::map<std::string, FlatPattern> flats;
  // `positions` points into this map, so it must neither lose entries nor go away before the walk
  // is done.
  for (const auto& [name, pattern] : score.patterns) flats.emplace(name, flatten(score, pattern));

  const int song_length = static_cast<int>(score.order.size());
  std::vector<FlatPattern> unique;
  std::vector<int> order_numbers;
  std::vector<const FlatPattern*> positions;
  std::set<std::string> used_tracks;
  for (const OrderEntry& entry : score.order) {
    const auto found = flats.find(entry.pattern);
    if (found == flats.end()) {
      throw ScoreError(entry.line,
                       "the order list names pattern " + entry.pattern + ", which is not defined");
    }
    const FlatPattern& flat = found->second;
    // Only patterns in the order list mark their tracks as used; a track that appears just in an
    // unlisted pattern is still reported as not played.
    for (const ChannelRef& ref : score.patterns.at(entry.pattern).channels) {
      if (!ref.track.empty()) used_tracks.insert(ref.track);
    }
    int number = -1;
    for (size_t u = 0; u < unique.size(); ++u) {
      // Compares cells alone. A 16-row pattern with its added D00 matches a 64-row one that has
      // the same cells and writes that D00 itself.
      if (unique[u].cells == flat.cells) number = static_cast<int>(u);
    }
    if (number < 0) {
      if (unique.size() == kMaxPatterns) {
        throw ScoreError(entry.line, "the song needs more than 64 different patterns");
      }
      number = static_cast<int>(unique.size());
      unique.push_back(flat);
    }
    order_numbers.push_back(number);
    // Points at the entry in `flats`, not in `unique`: that vector moves its elements as it grows,
    // and a merged pattern would bring another pattern's line numbers.
    positions.push_back(&flat);

    for (int i = 0; i < kCells; ++i) {
      const Cell& cell = flat.cells[i];
      if (cell.sample && !score.samples[cell.sample - 1]) {
        throw ScoreError(flat.lines[i], "sample " + std::to_string(cell.sample) + " has no recipe");
      }
      // Positions count from 0, so with 10 positions B09 is the last valid jump. The walk indexes
      // `positions` with this value and relies on the check.
      if (cell.effect == 0xB && cell.param >= song_length) {
        throw ScoreError(flat.lines[i], "position jump to " + std::to_string(cell.param) +
                                            ", past the song's " + std::to_string(song_length) +
                                            " positions");
      }
    }
  }
  for (const auto& entry : score.patterns) {
    const std::string& name = entry.first;
    if (std::none_of(score.order.begin(), score.order.end(),
                     [&name](const OrderEntry& e) { return e.pattern == name; })) {
      result.warnings.push_back(
          {entry.second.line, "pattern " + name + " is not in the order list"});
    }
  }
  for (const auto& [name, track] : score.tracks) {
    if (!used_tracks.count(name)) {
      result.warnings.push_back({track.line, "track " + name + " is not played"});
    }
  }

  int restart = 0;
  if (score.restart) {
    result.warnings.push_back(
        {score.restart_line,
         "a restart byte below 7Fh makes libxmp take the module for NoiseTracker, which reads "
         "tempo commands as speeds; without a restart line the song starts again at position 0"});
    if (*score.restart >= song_length) {
      throw ScoreError(score.restart_line, "restart position " + std::to_string(*score.restart) +
                                               " is past the song's " +
                                               std::to_string(song_length) + " positions");
    }
    restart = *score.restart;
  }
  result.timing = SongWalker(score, positions, lengths, restart).walk(result.warnings);
  // Brings the warnings of the separate checks into score order; those on the same line may come
  // out in either order.
  std::sort(result.warnings.begin(), result.warnings.end(),
            [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });

  // The file.
  std::vector<uint8_t>& out = result.module;
  // Room for the header and 1024 bytes a pattern; the samples are appended later. The zero fill
  // also pads the title and the names and fills the unused order entries.
  out.assign(kHeaderBytes + unique.size() * kCells * 4, 0);
  for (size_t i = 0; i < score.title.size(); ++i) out[i] = static_cast<uint8_t>(score.title[i]);
  for (int s = 0; s < kSampleSlots; ++s) {
    const size_t at = 20 + 30 * static_cast<size_t>(s);
    if (!score.samples[s]) {
      put16(out, at + 28, 1);
      continue;
    }
    const SampleRecipe& recipe = *score.samples[s];
    for (size_t i = 0; i < recipe.name.size(); ++i)
      out[at + i] = static_cast<uint8_t>(recipe.name[i]);
    // Lengths and loop points are stored in 2-byte words: 8000 bytes are written as 4000.
    put16(out, at + 22, lengths[s] / 2);
    // Keeps the low four bits as two's complement: -1 becomes 0Fh and -8 becomes 08h.
    out[at + 24] = static_cast<uint8_t>(recipe.finetune & 0x0F);
    out[at + 25] = static_cast<uint8_t>(recipe.volume);
    switch (recipe.loop) {
      case SampleRecipe::Loop::none:
        // A loop length of one word stands for no loop, as in the empty slots above.
        put16(out, at + 28, 1);
        break;
      case SampleRecipe::Loop::all:
        put16(out, at + 28, lengths[s] / 2);
        break;
      case SampleRecipe::Loop::range:
        put16(out, at + 26, recipe.loop_start / 2);
        put16(out, at + 28, recipe.loop_length / 2);
        break;
    }
  }
  out[950] = static_cast<uint8_t>(song_length);
  out[951] = score.restart ? static_cast<uint8_t>(*score.restart) : kNoRestart;
  for (size_t i = 0; i < order_numbers.size(); ++i)
    out[952 + i] = static_cast<uint8_t>(order_numbers[i]);
  out[1080] = 'M';
  out[1081] = '.';
  out[1082] = 'K';
  out[1083] = '.';
  for (size_t p = 0; p < unique.size(); ++p) {
    for (int i = 0; i < kCells; ++i) {
      const Cell& cell = unique[p].cells[i];
      const int period = cell.note >= 0 ? period_of_note(cell.note) : 0;
      const size_t at = kHeaderBytes + (p * kCells + i) * 4;
      // A cell packs into four bytes, with the sample number split between the first and third.
      // Sample 17 (11h) on C-2 (period 428 = 1ACh) with effect A04 gives 11 AC 1A 04.
      out[at] = static_cast<uint8_t>((cell.sample & 0xF0) | (period >> 8));
      out[at + 1] = static_cast<uint8_t>(period & 0xFF);
      out[at + 2] = static_cast<uint8_t>(((cell.sample & 0x0F) << 4) | cell.effect);
      out[at + 3] = static_cast<uint8_t>(cell.param);
    }
  }
  // The sample bytes follow one another in slot order with nothing between them, so this order
  // must match the headers, whose lengths are what tells them apart.
  for (int s = 0; s < kSampleSlots; ++s) {
    if (!finished[s]) continue;
    for (int8_t v : finished[s]->data) out.push_back(static_cast<uint8_t>(v));
  }

  result.listing = make_listing(unique, order_numbers);
  result.pattern_count = static_cast<int>(unique.size());
  result.song_length = song_length;
  return result;
}

BuildResult build_module_from_text(const std::string& score_text) {
  return build_module(parse_score(score_text));
}

}  // namespace compose
