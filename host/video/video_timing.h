// Where pictures and sound land in a video file, in whole numbers.
//
// The picture the VGA renders at retrace n is the one the monitor scans out
// in display frame n, so it is shown from n x the frame period on: the
// display's own rate is kept exactly by a time base of one frame period.
// For a constant-rate file (--fps) output frame m starts at m / fps and shows
// the display frame under way at that instant. Sound is 48 kHz from power-on.
// Every position is computed from its index, so nothing drifts over a run.
#pragma once

#include <cstdint>
#include <numeric>

#include "host/sound/audio_converter.h"
#include "pc/clock.h"
#include "pc/vga/vga.h"

namespace host {

// The sound of a video is the converter's stream: 48 kHz, stereo, 16-bit.
constexpr int audio_rate_hz = AudioConverter::rate_hz;
constexpr int audio_channels = AudioConverter::channels;

struct Ratio {
  int64_t numerator;
  int64_t denominator;
};

constexpr Ratio reduced(int64_t numerator, int64_t denominator) {
  const int64_t divisor = std::gcd(numerator, denominator);
  return {numerator / divisor, denominator / divisor};
}

// Seconds per display frame: 449 lines of 800 dots at 25.175 MHz, 1796/125875.
constexpr Ratio display_frame_period =
    reduced(pc::vga_lines_per_frame * pc::vga_line_numerator, pc::vga_line_denominator);
static_assert(display_frame_period.numerator == 1796 && display_frame_period.denominator == 125875);

// ceil(a * b / c) for non-negative a, b and positive c, where (c - 1) * b
// fits 64 bits (true of every use here).
constexpr int64_t mul_div_ceil(uint64_t a, uint64_t b, uint64_t c) {
  const bool remainder = (a % c) * b % c != 0;
  return static_cast<int64_t>(pc::mul_div_floor(a, b, c)) + (remainder ? 1 : 0);
}

// The first output frame of a file at `fps` that starts at or after display
// frame `k` (counted from the file's first display frame): ceil(k P fps).
// Output frames [first(k), first(k + 1)) show display frame k.
constexpr int64_t first_output_frame(int64_t k, int fps) {
  return mul_div_ceil(static_cast<uint64_t>(k),
                      static_cast<uint64_t>(display_frame_period.numerator) * fps,
                      static_cast<uint64_t>(display_frame_period.denominator));
}

// Display frame `n` starts at n x P seconds, in nanoseconds (rounded down).
constexpr int64_t display_frame_start_ns(int64_t n) {
  return pc::periodic_event_ns(n, display_frame_period.numerator, display_frame_period.denominator);
}

// How many 48 kHz audio frames lie before virtual time `t_ns`: the index of
// the first one at or after it.
constexpr int64_t audio_frames_before(int64_t t_ns) {
  return mul_div_ceil(static_cast<uint64_t>(t_ns), audio_rate_hz, pc::nanoseconds_per_second);
}

static_assert(first_output_frame(0, 60) == 0 && first_output_frame(1, 60) == 1);
static_assert(audio_frames_before(0) == 0 && audio_frames_before(1) == 1 &&
              audio_frames_before(pc::nanoseconds_per_second) == audio_rate_hz);

}  // namespace host
