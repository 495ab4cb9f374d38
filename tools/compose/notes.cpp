/*
 * Converts between note indexes, note text and periods, with an index being twelve times the
 * octave, counted from 0, plus the semitone. Periods fall as notes rise, and period_of_note throws
 * std::out_of_range outside the table.
 */
#include "notes.h"

#include <array>

namespace compose {
namespace {

constexpr std::array<uint16_t, kNoteCount> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

constexpr std::array<std::string_view, 12> kNames = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                     "F#", "G-", "G#", "A-", "A#", "B-"};

constexpr int64_t kPeriodClockHz = 3579364;

}  // namespace

uint16_t period_of_note(int note_index) {
  return kPeriods.at(note_index);
}

std::optional<int> parse_note(std::string_view text) {
  if (text.size() != 3) return std::nullopt;
  const char octave = text[2];
  if (octave < '1' || octave > '3') return std::nullopt;
  for (int i = 0; i < 12; ++i) {
    const std::string_view name = kNames[i];
    // Clearing bit 20h turns a lower-case letter into its capital, so "c#2" matches "C#" and gives
    // 12 + 1 = 13.
    const char letter = static_cast<char>(text[0] & ~0x20);  // letters in either case
    if (letter == name[0] && text[1] == name[1]) return (octave - '1') * 12 + i;
  }
  return std::nullopt;
}

std::string note_name(int note_index) {
  std::string name(kNames.at(note_index % 12));
  name += static_cast<char>('1' + note_index / 12);
  return name;
}

std::optional<int> note_of_period(uint16_t period) {
  for (int i = 0; i < kNoteCount; ++i) {
    if (kPeriods[i] == period) return i;
  }
  return std::nullopt;
}

int64_t rate_of_note(int note_index) {
  // The division drops any fraction; C-2 has period 428 and comes to 8363 Hz.
  return kPeriodClockHz / period_of_note(note_index);
}

}  // namespace compose
