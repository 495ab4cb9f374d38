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
uint32_t load_big_endian(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

void store_big_endian(uint8_t* bytes, uint32_t word) {
  bytes[0] = static_cast<uint8_t>(word >> 24);
  bytes[1] = static_cast<uint8_t>(word >> 16);
  bytes[2] = static_cast<uint8_t>(word >> 8);
  bytes[3] = static_cast<uint8_t>(word);
}

}  // namespace

// One pass of ten word stores per screen row, each word funnel-shifted out of
// two neighbouring source words, so a window costs the same at any column.
// Each row goes to the frame buffer as one block of ten words.
void copy_ring_window(const RingBitmap& bitmap, int16_t x, int16_t y) {
  const uint16_t sx = static_cast<uint16_t>(x + ring_window_left);
  const uint16_t sy = static_cast<uint16_t>(y + ring_window_top);
  const uint8_t* source = bitmap.bytes + row_offsets_100.entries[sy] + ((sx / 8) & word_start_mask);
  const unsigned shift = sx & bit_in_word_mask;

  uint8_t row_words[mono_bitmap_row_bytes];
  for (int row = 0; row < screen_height; ++row, source += ring_bitmap_row_bytes) {
    if (shift == 0) {
      // Whole words. The word after the last is not read: at the rightmost
      // window it would lie past the end of the image's last row.
      for (int j = 0; j < words_per_screen_row; ++j)
        store_big_endian(row_words + 4 * j, load_big_endian(source + 4 * j));
    } else {
      uint32_t left = load_big_endian(source);
      for (int j = 0; j < words_per_screen_row; ++j) {
        const uint32_t right = load_big_endian(source + 4 * j + 4);
        store_big_endian(row_words + 4 * j, left << shift | right >> (32 - shift));
        left = right;
      }
    }
    face::video_write_block(row_offsets_40.entries[row], row_words, mono_bitmap_row_bytes);
  }
}

}  // namespace intro
