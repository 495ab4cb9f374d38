#include "intro/vectors/flush.h"

#include <stdint.h>

#include "intro/vectors/cycle_counts.h"
#include "pc/face.h"

namespace intro {

namespace {
// One column of 32-bit words, top to bottom, its running XOR kept in a
// register: each word is read once and written once (as the 386 takes it,
// one access each), and no read waits for a write just made a row above.
void fill_column(uint8_t* column) {
  uint32_t filled;
  __builtin_memcpy(&filled, column, sizeof filled);
  for (int offset = mono_bitmap_row_bytes; offset < mono_bitmap_bytes;
       offset += mono_bitmap_row_bytes) {
    uint32_t word;
    __builtin_memcpy(&word, column + offset, sizeof word);
    filled ^= word;
    __builtin_memcpy(column + offset, &filled, sizeof filled);
  }
}
}  // namespace

// The running XOR of each column is taken in the buffer itself, one column
// of words after another (every byte becomes itself XOR the filled byte
// above it), and the filled picture then goes to the screen as one block:
// each frame-buffer word is written once, with the value the column's
// running XOR has there. An XOR needs no carry from bit to bit, so a column
// of words is ten columns of bytes at once.
void flush_draw_buffer(DisplayState& display) {
  uint8_t* bytes = display.draw_buffer.bytes;
  for (int column = 0; column < mono_bitmap_row_bytes; column += 4) fill_column(bytes + column);
  face::spend_cycles(flush_word_cycles * (mono_bitmap_bytes / 4));
  face::video_write_block(0, bytes, mono_bitmap_bytes);
  clear_draw_buffer(display);
  face::spend_cycles(clear_word_cycles * (mono_bitmap_bytes / 4));
}

}  // namespace intro
