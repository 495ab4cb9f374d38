// The logos: composed into separate bits of the screen's pixels while every
// colour is black, then shown and exchanged by grey cross-fades.
#include "intro/assets/assets.h"
#include "intro/display/display.h"
#include "intro/display/tables.h"
#include "intro/intro.h"
#include "intro/scenes/title.h"
#include "intro/show/pacing.h"
#include "pc/face.h"

namespace intro {

namespace {

constexpr uint8_t full_level = 63;
// DAC entries a pixel of the two logo bits shows.
constexpr uint8_t first_logo_entry = 1;
constexpr uint8_t second_logo_entry = 2;
constexpr uint8_t both_logos_entry = 3;

FadeColor grey(uint8_t level) {
  return FadeColor{level, level, level};
}

void set_fade_color(uint8_t entry, const FadeColor& color) {
  set_dac_color(entry, color.red, color.green, color.blue);
}

// One cross-fade: `falling` starts at full level and goes down by one a
// frame, the other colour starts at 0 and goes up. A pixel lit in both logos
// shows the sum, so it stays at full level throughout. The levels are
// written before they move, so the final 0 and 63 are never shown.
void crossfade(Intro& intro, int falling) {
  FadeColor& down = intro.title.fade_levels[falling];
  FadeColor& up = intro.title.fade_levels[1 - falling];
  down = grey(full_level);
  up = grey(0);
  const FadeColor& first = intro.title.fade_levels[0];
  const FadeColor& second = intro.title.fade_levels[1];
  for (int frame = 0; frame < crossfade_frames; ++frame) {
    key_abort_check(intro);
    wait_retrace();
    set_fade_color(first_logo_entry, first);
    set_fade_color(second_logo_entry, second);
    set_fade_color(both_logos_entry, FadeColor{static_cast<uint8_t>(first.red + second.red),
                                               static_cast<uint8_t>(first.green + second.green),
                                               static_cast<uint8_t>(first.blue + second.blue)});
    --down.red;
    --down.green;
    --down.blue;
    ++up.red;
    ++up.green;
    ++up.blue;
  }
}

}  // namespace

// Each pixel is read and written back with only its bit changed. The lit
// pixels' bit is chosen without a branch, and the byte's bits move up to its
// top bit one pixel at a time.
void compose_bitmap_bit(const MonoBitmap& bitmap, uint8_t mask) {
  const uint8_t keep = static_cast<uint8_t>(~mask);
  uint16_t pixel = 0;  // the screen's pixels in order: rows from the top, left to right
  for (int byte = 0; byte < mono_bitmap_bytes; ++byte) {
    unsigned bits = bitmap.bytes[byte];
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k, ++pixel, bits <<= 1) {
      const uint8_t lit = static_cast<uint8_t>(-((bits >> 7) & 1) & mask);
      face::video_write(pixel, static_cast<uint8_t>((face::video_read(pixel) & keep) | lit));
    }
  }
}

void crossfade_1_to_2(Intro& intro) {
  crossfade(intro, 0);
}

void crossfade_2_to_1(Intro& intro) {
  crossfade(intro, 1);
}

void title_pictures(Intro& intro) {
  // Every colour is still black: nothing shows while the logos go in.
  compose_bitmap_bit(group_logo, first_logo_bit);
  compose_bitmap_bit(presents_logo, second_logo_bit);
  set_fade_color(first_logo_entry, grey(full_level));
  set_fade_color(both_logos_entry, grey(full_level));
  wait_frames(intro, logo_hold_frames);

  crossfade_1_to_2(intro);
  // Bit 0 is at its darkest shown level now, so the exchange of its logo is
  // all but invisible.
  compose_bitmap_bit(honoree_logo, first_logo_bit);
  wait_frames(intro, logo_hold_frames);

  crossfade_2_to_1(intro);
  wait_frames(intro, last_logo_hold_frames);
}

}  // namespace intro
