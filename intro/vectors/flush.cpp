#include "intro/vectors/flush.h"

#include <stdint.h>

#include "intro/vectors/cycle_counts.h"
#include "pc/face.h"

namespace intro {

namespace {
// The fill in runs of 16 bytes, which the compiler may take at once, and
// then the 8 bytes left over: where the last whole run ends.
constexpr int fill_run = 16;
constexpr int fill_runs_end =
    mono_bitmap_row_bytes + (mono_bitmap_bytes - mono_bitmap_row_bytes) / fill_run * fill_run;

// Each 32-bit word in one access, as the 386 takes it (a row is ten words),
// four words a pass; `from` and `to` are byte offsets on word borders.
void fill_words(uint8_t* bytes, int from, int to) {
#pragma GCC unroll 4
  for (int i = from; i < to; i += 4) {
    uint32_t word;
    uint32_t above;
    __builtin_memcpy(&word, bytes + i, sizeof word);
    __builtin_memcpy(&above, bytes + i - mono_bitmap_row_bytes, sizeof above);
    word ^= above;
    __builtin_memcpy(bytes + i, &word, sizeof word);
  }
}
}  // namespace

// The running XOR of each column is taken in the buffer itself, row by row
// (every byte becomes itself XOR the filled byte above it), and the filled
// picture then goes to the screen as one block: each frame-buffer word is
// written once, with the value the column's running XOR has there. An XOR
// needs no carry from bit to bit, so the words are taken in order as one
// run, a row behind, and the compiler may take several at once.
void flush_draw_buffer(DisplayState& display) {
  uint8_t* bytes = display.draw_buffer.bytes;
  fill_words(bytes, mono_bitmap_row_bytes, fill_runs_end);
  fill_words(bytes, fill_runs_end, mono_bitmap_bytes);
  face::spend_cycles(flush_word_cycles * (mono_bitmap_bytes / 4));
  face::video_write_block(0, bytes, mono_bitmap_bytes);
  clear_draw_buffer(display);
  face::spend_cycles(clear_word_cycles * (mono_bitmap_bytes / 4));
}

}  // namespace intro
