// Reads the score text into a Score, line by line.
#include <cctype>
#include <charconv>
#include <string_view>

#include "notes.h"
#include "score.h"

namespace compose {
namespace {

// `quoted` lets the reader tell a title or sample name from a bare word with the same letters.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line into words; "double quotes" keep spaces, a colon is a word of
// its own, and a # that begins a word starts a comment (so "C#2" is a note).
std::vector<Token> tokenize(std::string_view line, int line_number) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // Tested only where a word could begin; the loop that collects a word does not stop at #,
    // which is what keeps "C#2" whole.
    if (c == '#') break;
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // There is no escape character: the text runs to the next quote, and may be empty.
    if (c == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) throw ScoreError(line_number, "unclosed quote");
      tokens.push_back({std::string(line.substr(i + 1, close - i - 1)), true});
      i = close + 1;
      continue;
    }
    if (c == ':') {
      tokens.push_back({":", false});
      ++i;
      continue;
    }
    // A quote or colon also ends a word, so "intro:" gives the same two tokens as "intro :".
    size_t j = i;
    while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])) &&
           line[j] != '"' && line[j] != ':') {
      ++j;
    }
    tokens.push_back({std::string(line.substr(i, j - i)), false});
    i = j;
  }
  return tokens;
}

// Leaves out + and -, which read_channel_ref needs as the mark between a track name and its
// transposition.
bool is_name(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
  }
  return true;
}

// The whole text must be a number: trailing characters, an empty text or a value beyond 64 bits
// give nothing. The plus sign is skipped by hand because from_chars does not take one.
std::optional<int64_t> parse_int(std::string_view s) {
  int64_t value = 0;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (first != last && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last || first == last) return std::nullopt;
  return value;
}

// A decimal number with at most three fraction digits, in thousandths.
std::optional<int64_t> parse_milli(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // "2.5" splits into "2" and "5" and gives 2500. One side of the dot may be empty, as in ".5",
  // but not both.
  const size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
  if (whole.empty() && frac.empty()) return std::nullopt;
  if (frac.size() > 3) return std::nullopt;
  int64_t value = 0;
  for (char c : whole) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so the value cannot overflow however many digits follow.
    if (value > 1'000'000'000) return std::nullopt;
  }
  int64_t f = 0;
  // Always takes three steps, so missing digits count as zeros: "5" grows through 5 and 50 to 500.
  for (size_t k = 0; k < 3; ++k) {
    f *= 10;
    if (k < frac.size()) {
      if (!std::isdigit(static_cast<unsigned char>(frac[k]))) return std::nullopt;
      f += frac[k] - '0';
    }
  }
  const int64_t result = value * 1000 + f;
  return negative ? -result : result;
}

// A cursor over the words of one line. word() and quoted() and the readers built on them move it
// forward, peek() does not, and each fault throws ScoreError with this line's number.
class LineReader {
 public:
  LineReader(int line, std::vector<Token> tokens) : line_(line), tokens_(std::move(tokens)) {}

  int line() const { return line_; }
  bool done() const { return pos_ >= tokens_.size(); }
  // Needs a word to be left, so callers ask done() first.
  const std::string& peek() const { return tokens_[pos_].text; }

  // Being marked noreturn, it lets callers use a parsed value right after the check that calls it,
  // and end a switch case without a break.
  [[noreturn]] void fail(const std::string& message) const { throw ScoreError(line_, message); }

  // `what` names the missing item in the error message. Quoted text is refused, so keywords and
  // numbers have to be written bare.
  std::string word(const char* what) {
    if (done()) fail(std::string("missing ") + what);
    if (tokens_[pos_].quoted) fail(std::string("expected ") + what + ", found a quoted text");
    return tokens_[pos_++].text;
  }

  std::string quoted(const char* what) {
    if (done() || !tokens_[pos_].quoted)
      fail(std::string("expected ") + what + " in double quotes");
    return tokens_[pos_++].text;
  }

  // Both limits are included.
  int64_t integer(const char* what, int64_t low, int64_t high) {
    const std::string text = word(what);
    const auto value = parse_int(text);
    if (!value) fail(std::string(what) + " must be a whole number, not \"" + text + "\"");
    if (*value < low || *value > high) {
      fail(std::string(what) + " " + text + " is outside " + std::to_string(low) + ".." +
           std::to_string(high));
    }
    return *value;
  }

  // A plain decimal (no unit), in thousandths.
  int64_t decimal(const char* what, int64_t low_milli, int64_t high_milli) {
    const std::string text = word(what);
    const auto value = parse_milli(text);
    if (!value) fail(std::string(what) + " must be a number, not \"" + text + "\"");
    // The limits are in thousandths, unlike the text the user wrote, so the message does not quote
    // them.
    if (*value < low_milli || *value > high_milli) {
      fail(std::string(what) + " " + text + " is out of range");
    }
    return *value;
  }

  // A length of time: "120ms", "2.5ms" or a whole number of samples.
  Duration duration(const char* what) {
    const std::string text = word(what);
    Duration d;
    std::string_view digits = text;
    // The text must be longer than the unit itself; a bare "ms" falls through to parse_int and is
    // refused there.
    if (digits.size() > 2 && digits.substr(digits.size() - 2) == "ms") {
      digits.remove_suffix(2);
      d.in_ms = true;
    }
    // Fractions are allowed only for milliseconds: "2.5ms" is a time, while "2.5" is refused
    // because samples are whole.
    const auto value = d.in_ms ? parse_milli(digits) : parse_int(digits);
    if (!value || *value < 0) {
      fail(std::string(what) + " must be a time such as 40ms or a number of samples, not \"" +
           text + "\"");
    }
    // Both units end up in thousandths: 40ms is kept as 40000, and so are 40 samples, with in_ms
    // telling them apart.
    d.milli = d.in_ms ? *value : *value * 1000;
    if (d.milli > 10'000'000'000) fail(std::string(what) + " is too long");
    return d;
  }

  // Called once a line's known words are read, so that a leftover word is an error instead of
  // being ignored.
  void expect_end() const {
    if (!done()) fail("unexpected \"" + tokens_[pos_].text + "\"");
  }

 private:
  int line_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
};

// An unknown word gives nothing rather than an error, since callers use this to test whether a
// setting is a filter at all.
std::optional<FilterKind> filter_kind(const std::string& word) {
  if (word == "lowpass") return FilterKind::lowpass;
  if (word == "highpass") return FilterKind::highpass;
  if (word == "bandpass") return FilterKind::bandpass;
  return std::nullopt;
}

// Expects the filter's name to be read already. It takes the frequency and, if it comes next, a q,
// and leaves the rest of the line, so a layer can go on with other settings. Without a q the
// default of 0.707 stays.
Filter read_filter(LineReader& in, FilterKind kind) {
  Filter f;
  f.kind = kind;
  f.cutoff_milli_hz = in.decimal("filter frequency", 1000, 1'000'000'000);
  if (!in.done() && in.peek() == "q") {
    in.word("q");
    f.q_milli = in.decimal("filter q", 100, 50'000);
  }
  return f;
}

std::optional<Shape> shape_of(const std::string& word) {
  if (word == "sine") return Shape::sine;
  if (word == "triangle") return Shape::triangle;
  if (word == "saw") return Shape::saw;
  if (word == "square") return Shape::square;
  if (word == "pulse") return Shape::pulse;
  if (word == "noise") return Shape::noise;
  return std::nullopt;
}

// Reads settings in any order up to the end of the line. A repeated setting replaces the earlier
// one, except that filters add up in the order written. Rules that span several settings are
// checked after the loop, when all are known.
Layer read_layer(LineReader& in, Shape shape) {
  Layer layer;
  layer.line = in.line();
  layer.shape = shape;
  // The width has no keyword of its own and must directly follow "pulse"; it runs from 1 to 99
  // percent.
  if (shape == Shape::pulse) layer.duty_milli_percent = in.decimal("pulse width", 1000, 99000);
  bool has_sustain = false;
  while (!in.done()) {
    const std::string key = in.word("layer setting");
    if (key == "cycle") {
      layer.pitch = Layer::Pitch::cycle;
      layer.cycle = in.integer("cycle length", 2, kMaxSampleBytes);
    } else if (key == "periods") {
      layer.pitch = Layer::Pitch::periods;
      layer.periods = in.integer("number of periods", 1, 1'000'000);
      if (in.word("\"in\"") != "in") in.fail("write periods P in L");
      layer.span = in.integer("span", 2, kMaxSampleBytes);
      // Each period needs at least two samples: 3 periods fit in 6 samples but not in 5.
      if (layer.span < 2 * layer.periods) in.fail("more periods than the span can hold");
    } else if (key == "hz") {
      layer.pitch = Layer::Pitch::hz;
      layer.hz_from_milli = in.decimal("frequency", 1, 1'000'000'000);
      // Without "to" both ends are equal, which means a steady pitch.
      layer.hz_to_milli = layer.hz_from_milli;
      if (!in.done() && in.peek() == "to") {
        in.word("to");
        layer.hz_to_milli = in.decimal("frequency", 1, 1'000'000'000);
        // Testing done() first gives a line that stops here the message about the glide instead of
        // word()'s general "missing" one.
        if (in.done() || in.word("\"half\"") != "half") in.fail("a glide needs \"half TIME\"");
        layer.glide_half = in.duration("glide half time");
        if (layer.glide_half.milli == 0) in.fail("glide half time must not be 0");
      }
    } else if (key == "harmonics") {
      // The lower limit is 1, so a given value never collides with 0, which stands for the plain
      // waveform.
      layer.harmonics_from_milli = in.decimal("harmonics", 1000, 256000);
      layer.harmonics_to_milli = layer.harmonics_from_milli;
      if (!in.done() && in.peek() == "to") {
        in.word("to");
        layer.harmonics_to_milli = in.decimal("harmonics", 1000, 256000);
        if (in.done() || in.word("\"half\"") != "half")
          in.fail("a change of harmonics needs \"half TIME\"");
        layer.harmonics_half = in.duration("harmonics half time");
        if (layer.harmonics_half.milli == 0) in.fail("harmonics half time must not be 0");
      }
    } else if (key == "level") {
      layer.level_milli_percent = in.decimal("level", 0, 1'000'000);
    } else if (key == "phase") {
      layer.phase_milli_percent = in.decimal("phase", 0, 99'999);
    } else if (key == "start") {
      layer.start = in.duration("start");
    } else if (key == "attack") {
      layer.attack = in.duration("attack");
    } else if (key == "hold") {
      layer.hold = in.duration("hold");
    } else if (key == "decay") {
      layer.decay = in.duration("decay");
      if (layer.decay.milli == 0) in.fail("decay half time must not be 0");
      layer.has_decay = true;
    } else if (key == "sustain") {
      layer.sustain_milli_percent = in.decimal("sustain", 0, 100'000);
      has_sustain = true;
    } else if (key == "seed") {
      // Starts at 1 because 0 means that no seed was given; the check after the loop relies on
      // that as well.
      layer.seed = static_cast<uint32_t>(in.integer("seed", 1, 0xFFFFFFFF));
    } else if (const auto kind = filter_kind(key)) {
      layer.filters.push_back(read_filter(in, *kind));
    } else {
      in.fail("unknown layer setting \"" + key + "\"");
    }
  }
  // Has to wait for the end of the line, since "sustain" may be written before "decay".
  if (has_sustain && !layer.has_decay) in.fail("sustain needs a decay");
  // Noise has neither pitch nor harmonics, while every other shape must have been given a pitch by
  // cycle, periods or hz.
  if (shape == Shape::noise) {
    if (layer.pitch != Layer::Pitch::none) in.fail("noise has no pitch");
    if (layer.harmonics_from_milli != 0) in.fail("noise has no harmonics");
  } else {
    if (layer.pitch == Layer::Pitch::none) in.fail("a tone needs a pitch: cycle, periods or hz");
    if (shape == Shape::sine && layer.harmonics_from_milli != 0) in.fail("a sine has one harmonic");
    if (layer.seed != 0) in.fail("only noise takes a seed");
  }
  return layer;
}

// Handles one line inside a sample block. Mix and layer lines read to their end and return early;
// the others go on to expect_end below.
void read_sample_setting(LineReader& in, SampleRecipe& recipe) {
  const std::string key = in.word("sample setting");
  if (key == "base") {
    const std::string text = in.word("base note");
    const auto note = parse_note(text);
    if (!note) in.fail("\"" + text + "\" is not a note from C-1 to B-3");
    recipe.base_note = *note;
  } else if (key == "length") {
    recipe.length = in.duration("length");
    recipe.has_length = true;
  } else if (key == "volume") {
    recipe.volume = static_cast<int>(in.integer("volume", 0, 64));
  } else if (key == "finetune") {
    recipe.finetune = static_cast<int>(in.integer("finetune", -8, 7));
  } else if (key == "loop") {
    // "loop all" takes no numbers, while any other form must give a start and a length in bytes.
    if (!in.done() && in.peek() == "all") {
      in.word("all");
      recipe.loop = SampleRecipe::Loop::all;
    } else {
      recipe.loop = SampleRecipe::Loop::range;
      // Only limits that hold for any sample are tested here, because the length line may still
      // follow.
      recipe.loop_start = in.integer("loop start", 0, kMaxSampleBytes);
      recipe.loop_length = in.integer("loop length", 4, kMaxSampleBytes);
      if (recipe.loop_start % 2 != 0 || recipe.loop_length % 2 != 0) {
        in.fail("loop start and length must be even: a module counts them in 2-byte words");
      }
    }
  } else if (key == "normalize") {
    recipe.normalize_milli_percent = in.decimal("normalize", 1000, 100'000);
  } else if (key == "fade") {
    recipe.fade = in.duration("fade");
  } else if (key == "mix") {
    MixStep mix;
    mix.line = in.line();
    mix.sample = static_cast<int>(in.integer("sample number", 1, kSampleSlots));
    while (!in.done()) {
      const std::string option = in.word("mix setting");
      if (option == "at") {
        mix.at = in.duration("mix position");
      } else if (option == "level") {
        mix.level_milli_percent = in.decimal("level", 0, 1'000'000);
      } else {
        in.fail("unknown mix setting \"" + option + "\"");
      }
    }
    // Mixes, filters and layers share one list in the order of their lines. That order matters,
    // since a master filter acts on what the steps before it have produced.
    recipe.steps.emplace_back(mix);
    return;
  } else if (const auto kind = filter_kind(key)) {
    // The same filter words inside a layer line belong to that layer alone; on a line of their own
    // they act on the recipe.
    recipe.steps.emplace_back(MasterFilter{in.line(), read_filter(in, *kind)});
  } else if (const auto shape = shape_of(key)) {
    recipe.steps.emplace_back(read_layer(in, *shape));
    return;
  } else {
    in.fail("unknown sample setting \"" + key + "\"");
  }
  in.expect_end();
}

// Effects the intro's player carries out, with parameters it reads the same
// way as the trackers do; everything else is refused with the reason.
void check_effect(LineReader& in, int effect, int param) {
  // Many effects hold two values in one byte: for A04, x is 0 and y is 4.
  const int x = param >> 4;
  const int y = param & 15;
  switch (effect) {
    case 0x5:
    case 0x6:
    case 0xA:
      // A40 and A04 pass, and so does A00; A44 is refused.
      if (x != 0 && y != 0) {
        in.fail("a volume slide goes one way: give x (up) or y (down), not both");
      }
      break;
    case 0x7:
      in.fail("effect 7 (tremolo) is not played by the intro's player");
    case 0x8:
      in.fail("effect 8 (panning) is not played by the intro's player");
    case 0xC:
      if (param > 64) in.fail("volume above 64 (40 in hex)");
      break;
    case 0xD:
      // The digits are decimal, so D63 is the last row: D64 is too large and D1A has no decimal
      // second digit. SongWalker uses the result as a row index without testing it again.
      if (x > 6 || y > 9 || param > 0x63) {
        in.fail("pattern break row is two decimal digits from 00 to 63");
      }
      break;
    case 0xE:
      // Of the E commands, 1, 2, 9, A and B pass with any value and C and D with any but 0; the
      // others are refused.
      switch (x) {
        case 0x0:
          in.fail("E0x (filter) is not played by the intro's player");
        case 0x3:
        case 0x4:
        case 0x5:
        case 0x6:
        case 0x7:
        case 0x8:
        case 0xE:
        case 0xF:
          in.fail("E" + std::string(1, "0123456789ABCDEF"[x]) +
                  "x is not played by the intro's player");
        case 0xC:
          if (y == 0) in.fail("EC0 cuts at once in some players and never in the intro's");
          break;
        case 0xD:
          if (y == 0) in.fail("ED0 is a delay of nothing that players treat differently");
          break;
        default:
          break;
      }
      break;
    case 0xF:
      // Also keeps the speed above 0 in SongWalker, where a row at speed 0 would take no time.
      if (param == 0) in.fail("F00 stops the song in some players and does nothing in the intro's");
      break;
    default:
      // Nothing to check for the remaining effects here. A position jump is tested in
      // build_module, because the order list may not have been read yet.
      break;
  }
}

// Takes both cases by clearing bit 20h, and gives -1 for anything else, which callers must test
// before using the value.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char u = static_cast<char>(c & ~0x20);
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// Reads "12 C-2 01 A04": the row, then note, sample and effect, where columns may be left off from
// the right. `last_row` belongs to the parser and carries over from one line of the track to the
// next.
void read_track_row(LineReader& in, Track& track, int& last_row) {
  const int row = static_cast<int>(in.integer("row number", 0, kRowsPerPattern - 1));
  // Refuses repeated rows as well as falling ones. The count starts at -1 for each track, so row 0
  // is accepted first.
  if (row <= last_row) {
    in.fail("row " + std::to_string(row) + " comes after row " + std::to_string(last_row));
  }
  last_row = row;
  TrackRow entry;
  entry.line = in.line();
  Cell& cell = entry.cell;
  if (!in.done()) {
    const std::string note = in.word("note");
    if (note != "---" && note != "...") {
      const auto index = parse_note(note);
      if (!index) in.fail("\"" + note + "\" is not a note from C-1 to B-3");
      cell.note = *index;
    }
  }
  if (!in.done()) {
    const std::string sample = in.word("sample number");
    if (sample != "..") {
      const auto number = parse_int(sample);
      if (!number || *number < 1 || *number > kSampleSlots) {
        in.fail("sample number \"" + sample + "\" is not 1..31");
      }
      cell.sample = static_cast<int>(*number);
    }
  }
  if (!in.done()) {
    const std::string effect = in.word("effect");
    if (effect != "...") {
      // The length is tested before each digit is read, so a shorter effect is not indexed past
      // its end.
      const int e = effect.size() == 3 ? hex_digit(effect[0]) : -1;
      const int hi = effect.size() == 3 ? hex_digit(effect[1]) : -1;
      const int lo = effect.size() == 3 ? hex_digit(effect[2]) : -1;
      if (e < 0 || hi < 0 || lo < 0) {
        in.fail("effect \"" + effect + "\" is not three hex digits such as A04");
      }
      // Throws for an effect that is not accepted, before anything is stored in the cell.
      check_effect(in, e, hi * 16 + lo);
      cell.effect = e;
      cell.param = hi * 16 + lo;
    }
  }
  in.expect_end();
  // A line with just a row number stores an empty cell, which still counts as a written row:
  // flatten refuses it past the end of a short pattern.
  track.rows[row] = entry;
}

// "bass-12" gives track bass lowered by 12 semitones and "bass" the track as written. Whether the
// track exists is found out in flatten, so patterns may come before their tracks.
ChannelRef read_channel_ref(LineReader& in) {
  const std::string text = in.word("track name");
  ChannelRef ref;
  // Must come before the search for a sign, which would take this dash for the start of a
  // transposition.
  if (text == "-") return ref;
  const size_t sign = text.find_first_of("+-");
  ref.track = text.substr(0, sign);
  if (!is_name(ref.track)) in.fail("\"" + text + "\" is not a track name");
  if (sign != std::string::npos) {
    const auto shift = parse_int(text.substr(sign + 1));
    // With 36 notes, a shift of 35 is the largest that can keep any note in range.
    if (!shift || *shift > 35) in.fail("\"" + text + "\" has no transposition in semitones");
    ref.transpose = static_cast<int>(text[sign] == '-' ? -*shift : *shift);
  }
  return ref;
}

// Goes through the text line by line with at most one block open: either `sample_` or `track_` is
// set, or neither. The open block receives every line up to its "end" and only then moves into
// `score_`.
class Parser {
 public:
  Score run(const std::string& text) {
    int line_number = 0;
    int last_line = 0;
    size_t start = 0;
    // Also runs once for an empty last line, which yields no tokens, and for an empty text, which
    // then fails for want of an order list.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      ++line_number;
      std::string_view line(text.data() + start, end - start);
      // Accepts files whose lines end in CR LF.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      auto tokens = tokenize(line, line_number);
      if (!tokens.empty()) {
        // Remembers the last line with any content, which is where a missing order list is
        // reported.
        last_line = line_number;
        handle(LineReader(line_number, std::move(tokens)));
      }
      start = end + 1;
    }
    // A block left open is reported at the line that opened it, since the text's end would not
    // tell which one it is.
    if (sample_)
      throw ScoreError(sample_->line,
                       "sample " + std::to_string(sample_->number) + " has no \"end\"");
    if (track_) throw ScoreError(track_->line, "track " + track_->name + " has no \"end\"");
    if (score_.order.empty()) throw ScoreError(last_line, "the score has no order list");
    // Moves the result out, so a Parser is good for one run.
    return std::move(score_);
  }

 private:
  void handle(LineReader in) {
    // The open block comes before the keywords: "title" inside a sample is an unknown sample
    // setting, not a new title.
    if (sample_) {
      if (in.peek() == "end") return end_block(in);
      return read_sample_setting(in, *sample_);
    }
    if (track_) {
      if (in.peek() == "end") return end_block(in);
      return read_track_row(in, *track_, last_row_);
    }
    const std::string key = in.word("keyword");
    if (key == "title") {
      score_.title = in.quoted("the title");
      // build_module copies the title without measuring it; a longer one would run into the first
      // sample header at byte 20.
      if (score_.title.size() > 20) in.fail("the title has more than 20 characters");
      check_text(in, score_.title);
    } else if (key == "restart") {
      score_.restart = static_cast<int>(in.integer("restart position", 0, kMaxOrders - 1));
      score_.restart_line = in.line();
    } else if (key == "sample") {
      const int number = static_cast<int>(in.integer("sample number", 1, kSampleSlots));
      // A sample is stored only at its "end", but as blocks cannot nest, every earlier one is
      // already there.
      if (score_.samples[number - 1])
        in.fail("sample " + std::to_string(number) + " is defined twice");
      sample_ = SampleRecipe{};
      sample_->line = in.line();
      sample_->number = number;
      sample_->name = in.quoted("the sample's name");
      // The name field of a sample header is 22 bytes, with the length directly behind it.
      if (sample_->name.size() > 22) in.fail("a sample name has at most 22 characters");
      check_text(in, sample_->name);
    } else if (key == "track") {
      const std::string name = in.word("track name");
      if (!is_name(name)) in.fail("\"" + name + "\" is not a track name");
      if (score_.tracks.count(name)) in.fail("track " + name + " is defined twice");
      track_ = Track{};
      track_->line = in.line();
      track_->name = name;
      last_row_ = -1;
    } else if (key == "pattern") {
      read_pattern(in);
      // Skips expect_end, as read_pattern has its own message for a word too many.
      return;
    } else if (key == "order") {
      if (in.done()) in.fail("an order line needs at least one pattern");
      while (!in.done()) {
        const std::string name = in.word("pattern name");
        if (!is_name(name)) in.fail("\"" + name + "\" is not a pattern name");
        // Several order lines add up to one list. The names are looked up in build_module, so
        // patterns may be defined further down.
        score_.order.push_back({in.line(), name});
      }
      if (score_.order.size() > kMaxOrders) in.fail("the order list has more than 128 positions");
    } else if (key == "end") {
      in.fail("\"end\" without a sample or track to end");
    } else {
      in.fail("unknown keyword \"" + key + "\"");
    }
    in.expect_end();
  }

  // Reads "pattern NAME [rows N] : A B C D". The colon is a word of its own, so the word after the
  // name shows whether a row count is given.
  void read_pattern(LineReader& in) {
    Pattern pattern;
    pattern.line = in.line();
    pattern.name = in.word("pattern name");
    if (!is_name(pattern.name)) in.fail("\"" + pattern.name + "\" is not a pattern name");
    if (score_.patterns.count(pattern.name))
      in.fail("pattern " + pattern.name + " is defined twice");
    std::string word = in.word("\":\"");
    if (word == "rows") {
      pattern.rows = static_cast<int>(in.integer("rows", 1, kRowsPerPattern));
      word = in.word("\":\"");
    }
    if (word != ":") in.fail("write pattern NAME [rows N] : TRACK TRACK TRACK TRACK");
    // Each channel needs a word; a line with only three fails here with "missing track name". A
    // silent channel has to be written as "-".
    for (auto& channel : pattern.channels) channel = read_channel_ref(in);
    if (!in.done()) in.fail("a pattern has four channels; \"" + in.peek() + "\" is a fifth");
    score_.patterns.emplace(pattern.name, pattern);
  }

  // Checks what a sample can only show once complete, a length and at least one step, then stores
  // the block. Tracks have no such rule and may be empty.
  void end_block(LineReader& in) {
    in.word("end");
    in.expect_end();
    if (sample_) {
      if (!sample_->has_length)
        in.fail("sample " + std::to_string(sample_->number) + " has no length");
      if (sample_->steps.empty())
        in.fail("sample " + std::to_string(sample_->number) + " makes no sound");
      score_.samples[sample_->number - 1] = std::move(*sample_);
      // Clearing the block is what sends the following lines back to the keywords.
      sample_.reset();
    } else {
      score_.tracks.emplace(track_->name, std::move(*track_));
      track_.reset();
    }
  }

  static void check_text(const LineReader& in, const std::string& text) {
    for (char c : text) {
      // Bytes from 80h up are refused whether char is signed or not: they are either below 20h as
      // negative values or above 7Eh.
      if (c < 0x20 || c > 0x7E) in.fail("names and titles are printable ASCII");
    }
  }

  Score score_;
  std::optional<SampleRecipe> sample_;
  std::optional<Track> track_;
  int last_row_ = -1;
};

}  // namespace

Score parse_score(const std::string& text) {
  return Parser().run(text);
}

}  // namespace compose
