#include "intro/moire/ring_window.h"

#include "intro/display/mono_bitmap.h"
#include "pc/face.h"

namespace intro {

namespace {

constexpr int words_per_screen_row = mono_bitmap_row_bytes / 4;  // 10
constexpr uint16_t word_start_mask = 0xFFFC;                     // a byte offset to its word
constexpr uint16_t bit_in_word_mask = 31;

// The image keeps its pixels left to right in byte order, so a word of 32
// pixels is read and written most significant byte first: its leftmost
// pixel is then its top bit, and a shift moves pixels across byte borders.
// The word goes through memory in one access and has its bytes swapped in a
// register (on a 386, three rotations), not as four bytes.
uint32_t load_big_endian(const uint8_t* bytes) {
  uint32_t word;
  __builtin_memcpy(&word, bytes, sizeof word);
  return __builtin_bswap32(word);
}

void store_big_endian(uint8_t* bytes, uint32_t word) {
  word = __builtin_bswap32(word);
  __builtin_memcpy(bytes, &word, sizeof word);
}

// `shift` from 1 to 31.
uint32_t rotate_left(uint32_t word, unsigned shift) {
  return word << shift | word >> (32 - shift);
}

}  // namespace

// One pass of ten word stores per screen row, each word funnel-shifted out of
// two neighbouring source words, so a window costs the same at any column.
// Each row goes to the frame buffer as one block of ten words; a window on a
// word border needs no shifting, and its rows go from the image itself.
void copy_ring_window(const RingBitmap& bitmap, int16_t x, int16_t y) {
  const uint16_t sx = static_cast<uint16_t>(x + ring_window_left);
  const uint16_t sy = static_cast<uint16_t>(y + ring_window_top);
  const uint8_t* source = bitmap.bytes + row_offsets_100.entries[sy] + ((sx / 8) & word_start_mask);
  const unsigned shift = sx & bit_in_word_mask;

  if (shift == 0) {
    for (int row = 0; row < screen_height; ++row, source += ring_bitmap_row_bytes)
      face::video_write_block(row_offsets_40.entries[row], source, mono_bitmap_row_bytes);
    return;
  }
  // A word shifted left by `shift` with the next word's top bits below is
  // the word rotated, with the next word's rotated bits below `shift`: each
  // source word is rotated once, by the one count of the whole window.
  const uint32_t next_bits = (1u << shift) - 1;
  uint8_t row_words[mono_bitmap_row_bytes];
  for (int row = 0; row < screen_height; ++row, source += ring_bitmap_row_bytes) {
    // The ten words of a row in one run without a loop count.
    uint32_t left = rotate_left(load_big_endian(source), shift);
#pragma GCC unroll 10
    for (int j = 0; j < words_per_screen_row; ++j) {
      const uint32_t right = rotate_left(load_big_endian(source + 4 * j + 4), shift);
      store_big_endian(row_words + 4 * j, left ^ ((left ^ right) & next_bits));
      left = right;
    }
    face::video_write_block(row_offsets_40.entries[row], row_words, mono_bitmap_row_bytes);
  }
}

}  // namespace intro
