#include "intro/vectors/flush.h"

#include <stdint.h>

#include "intro/vectors/cycle_counts.h"
#include "pc/face.h"

namespace intro {

namespace {
// `words` neighbouring columns of 32-bit words, top to bottom, their
// running XORs kept in registers (four and a pointer fit the 386's): each
// word is read once and written once, one access each, and no read waits
// for a write just made a row above. A row's words are read, combined and
// written as three separate steps, so that a compiler for a processor with
// vector registers makes each step one instruction (the 386's code is the
// same word by word either way).
template <int words>
void fill_columns(uint8_t* top) {
  uint32_t filled[words];
#pragma GCC unroll 4
  for (int w = 0; w < words; ++w) __builtin_memcpy(&filled[w], top + 4 * w, sizeof filled[w]);
  for (int offset = mono_bitmap_row_bytes; offset < mono_bitmap_bytes;
       offset += mono_bitmap_row_bytes) {
    uint8_t* row = top + offset;
    uint32_t row_words[words];
#pragma GCC unroll 4
    for (int w = 0; w < words; ++w)
      __builtin_memcpy(&row_words[w], row + 4 * w, sizeof row_words[w]);
#pragma GCC unroll 4
    for (int w = 0; w < words; ++w) filled[w] ^= row_words[w];
#pragma GCC unroll 4
    for (int w = 0; w < words; ++w) __builtin_memcpy(row + 4 * w, &filled[w], sizeof filled[w]);
  }
}
}  // namespace

// The running XOR of each column is taken in the buffer itself, a few
// columns of words at a time from the top row down (every byte becomes
// itself XOR the filled byte above it), and the filled picture then goes to
// the screen as one block: each frame-buffer word is written once, with the
// value the column's running XOR has there. An XOR needs no carry from bit
// to bit, so a column of words is 32 columns of pixels at once.
void flush_draw_buffer(DisplayState& display) {
  uint8_t* bytes = display.draw_buffer.bytes;
  // A row's ten words as four, four and two columns.
  fill_columns<4>(bytes);
  fill_columns<4>(bytes + 16);
  fill_columns<2>(bytes + 32);
  face::spend_cycles(flush_word_cycles * (mono_bitmap_bytes / 4));
  face::video_write_block(0, bytes, mono_bitmap_bytes);
  clear_draw_buffer(display);
  face::spend_cycles(clear_word_cycles * (mono_bitmap_bytes / 4));
}

}  // namespace intro
