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

void fill_bytes(uint8_t* bytes, int from, int to) {
  for (int i = from; i < to; ++i) {
    bytes[i] = static_cast<uint8_t>(bytes[i] ^ bytes[i - mono_bitmap_row_bytes]);
  }
}
}  // namespace

// The running XOR of each column is taken in the buffer itself, row by row
// (every byte becomes itself XOR the filled byte above it), and the filled
// picture then goes to the screen as one block: each frame-buffer word is
// written once, with the value the column's running XOR has there. An XOR
// needs no carry from byte to byte, so the bytes are taken in order as one
// run, a row behind, and the compiler may take several at once.
void flush_draw_buffer(DisplayState& display) {
  uint8_t* bytes = display.draw_buffer.bytes;
  fill_bytes(bytes, mono_bitmap_row_bytes, fill_runs_end);
  fill_bytes(bytes, fill_runs_end, mono_bitmap_bytes);
  face::spend_cycles(flush_word_cycles * (mono_bitmap_bytes / 4));
  face::video_write_block(0, bytes, mono_bitmap_bytes);
  clear_draw_buffer(display);
  face::spend_cycles(clear_word_cycles * (mono_bitmap_bytes / 4));
}

}  // namespace intro
