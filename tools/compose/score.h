// The score: what a musician writes, as the parser hands it to the builder.
//
// A score holds up to 31 sample recipes, named tracks (one channel's worth of
// rows: notes, sample numbers and effects), patterns made of four tracks side
// by side, and the order list that strings the patterns into the song. The
// text format is described in tools/compose/README.md.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace compose {

constexpr int kChannels = 4;
constexpr int kRowsPerPattern = 64;
constexpr int kSampleSlots = 31;
constexpr int kMaxOrders = 128;
constexpr int kMaxPatterns = 64;
constexpr int kMaxSampleBytes = 65534;

// A fault in the score, with the line (1-based) it was found on.
class ScoreError : public std::runtime_error {
 public:
  ScoreError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// Something the tool can write but that will not sound as meant everywhere.
struct Diagnostic {
  int line = 0;
  std::string message;
};

// A length of time as written: whole samples, or milliseconds at the
// playback rate of the sample's base note. Values are kept in thousandths.
struct Duration {
  int64_t milli = 0;
  bool in_ms = false;
  int64_t samples(int64_t rate_hz) const {
    return in_ms ? (milli * rate_hz + 500000) / 1000000 : (milli + 500) / 1000;
  }
};

enum class Shape { sine, triangle, saw, square, pulse, noise };
enum class FilterKind { lowpass, highpass, bandpass };

struct Filter {
  FilterKind kind = FilterKind::lowpass;
  int64_t cutoff_milli_hz = 0;
  int64_t q_milli = 707;
};

// One sound source of a recipe, with its own pitch, envelope and filters.
struct Layer {
  int line = 0;
  Shape shape = Shape::sine;
  int64_t duty_milli_percent = 50000;  // pulse only

  enum class Pitch { none, cycle, periods, hz };
  Pitch pitch = Pitch::none;
  int64_t cycle = 0;              // samples per period
  int64_t periods = 0, span = 0;  // `periods` whole periods in `span` samples
  int64_t hz_from_milli = 0, hz_to_milli = 0;
  Duration glide_half;  // time for the glide to close half its distance

  int64_t harmonics_from_milli = 0;  // 0: the plain waveform, else band-limited
  int64_t harmonics_to_milli = 0;
  Duration harmonics_half;

  int64_t level_milli_percent = 100000;
  int64_t phase_milli_percent = 0;  // starting phase, percent of a period
  Duration start, attack, hold, decay;
  bool has_decay = false;
  int64_t sustain_milli_percent = 0;  // level the decay settles at
  uint32_t seed = 0;                  // noise; 0 picks one from the layer's place
  std::vector<Filter> filters;
};

// Adds an earlier sample's finished bytes into this one.
struct MixStep {
  int line = 0;
  int sample = 0;
  Duration at;
  int64_t level_milli_percent = 100000;
};

// Filters everything the recipe has produced so far.
struct MasterFilter {
  int line = 0;
  Filter filter;
};

using RecipeStep = std::variant<Layer, MixStep, MasterFilter>;

struct SampleRecipe {
  int line = 0;
  int number = 0;  // 1..31
  std::string name;
  int base_note = 12;  // C-2: the note whose playback rate the Hz and ms values assume
  Duration length;
  bool has_length = false;
  int volume = 64;
  int finetune = 0;  // -8..7
  enum class Loop { none, all, range };
  Loop loop = Loop::none;
  int64_t loop_start = 0, loop_length = 0;  // bytes, for Loop::range
  int64_t normalize_milli_percent = 100000;
  Duration fade;
  std::vector<RecipeStep> steps;
};

// One pattern cell. `note` is a note index (0 = C-1) or -1 for none.
struct Cell {
  int note = -1;
  int sample = 0;
  int effect = 0;
  int param = 0;
  bool has_effect() const { return effect != 0 || param != 0; }
  bool operator==(const Cell&) const = default;
};

struct TrackRow {
  int line = 0;
  Cell cell;
};

struct Track {
  int line = 0;
  std::string name;
  std::array<std::optional<TrackRow>, kRowsPerPattern> rows;
};

struct ChannelRef {
  std::string track;  // empty: the channel is silent in this pattern
  int transpose = 0;  // semitones added to every note
};

struct Pattern {
  int line = 0;
  std::string name;
  int rows = kRowsPerPattern;
  std::array<ChannelRef, kChannels> channels;
};

struct OrderEntry {
  int line = 0;
  std::string pattern;
};

struct Score {
  std::string title;
  std::optional<int> restart;
  int restart_line = 0;
  std::array<std::optional<SampleRecipe>, kSampleSlots> samples;
  std::map<std::string, Track> tracks;
  std::map<std::string, Pattern> patterns;
  std::vector<OrderEntry> order;
};

// Reads a score text. Throws ScoreError naming the line of the first fault.
Score parse_score(const std::string& text);

}  // namespace compose
