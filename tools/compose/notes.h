// Note names and the periods a module stores for them.
//
// Notes are written the way the trackers show them: C-1 is the lowest note a
// four-channel module plays (period 856) and B-3 the highest (period 113),
// twelve to an octave, sharps only ("C#2"). The periods are those of
// finetune 0; a player looks the note up again for the sample's finetune.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace compose {

constexpr int kNoteCount = 36;       // C-1 .. B-3
constexpr int kLowestPeriod = 113;   // B-3
constexpr int kHighestPeriod = 856;  // C-1

// Period of note index 0 (C-1) to 35 (B-3) at finetune 0.
uint16_t period_of_note(int note_index);

// Note index of "C-1".."B-3"; nothing for anything else.
std::optional<int> parse_note(std::string_view text);

// "C-1".."B-3" for a note index.
std::string note_name(int note_index);

// Note index whose period is exactly `period`, if any.
std::optional<int> note_of_period(uint16_t period);

// Playback rate in Hz of a sample played at a note by the intro's card
// (its period clock of 3579364 Hz divided by the period).
int64_t rate_of_note(int note_index);

}  // namespace compose
