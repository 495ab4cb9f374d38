// The lookup tables the drawing code addresses pixels with, and the sine
// table that turns and moves things in 16.16 fixed point.
#pragma once

#include <stdint.h>

namespace intro {

constexpr int screen_width = 320;
constexpr int screen_height = 200;
constexpr int ring_bitmap_rows = 640;

struct RowOffsets40 {
  uint16_t entries[screen_height];
};
struct RowOffsets100 {
  uint16_t entries[ring_bitmap_rows];
};
struct RowOffsets320 {
  uint16_t entries[screen_height];
};

template <typename Table, int count, int stride>
constexpr Table make_row_offsets() {
  Table table{};
  for (int y = 0; y < count; ++y) table.entries[y] = static_cast<uint16_t>(y * stride);
  return table;
}

// Byte offsets of rows: of a MonoBitmap, of the 800 x 640 ring image, and of
// the mode 13h screen.
inline constexpr RowOffsets40 row_offsets_40 = make_row_offsets<RowOffsets40, screen_height, 40>();
inline constexpr RowOffsets100 row_offsets_100 =
    make_row_offsets<RowOffsets100, ring_bitmap_rows, 100>();
inline constexpr RowOffsets320 row_offsets_320 =
    make_row_offsets<RowOffsets320, screen_height, 320>();

// The bit of pixel x within its byte, at x mod 8.
inline constexpr uint8_t bit_masks[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

// --- sines ------------------------------------------------------------------

constexpr int sine_source_entries = 1281;  // a turn and a quarter, and a closing value
constexpr int sine_table_entries = 5120;
constexpr int angle_mask = 0x0FFF;   // 4096 steps a turn
constexpr int cosine_offset = 1024;  // a quarter turn

struct SineSource {
  int32_t values[sine_source_entries];
};

// round(65536 x sin(2 pi i / 1024)), computed by the compiler: the program
// itself uses no floating point.
constexpr SineSource make_sine_source() {
  constexpr double pi = 3.14159265358979323846;
  SineSource source{};
  for (int i = 0; i <= 256; ++i) {  // the first quarter; the rest by symmetry
    const double x = 2.0 * pi * i / 1024.0;
    double term = x;
    double sum = x;
    for (int k = 1; k < 30; ++k) {  // Taylor series, converged far below rounding
      term *= -x * x / ((2 * k) * (2 * k + 1));
      sum += term;
    }
    const double scaled = 65536.0 * sum;
    const int32_t rounded = static_cast<int32_t>(scaled + 0.5);
    source.values[i] = rounded;
    source.values[512 - i] = rounded;
    source.values[512 + i] = -rounded;
    if (1024 - i < sine_source_entries) source.values[1024 - i] = -rounded;
  }
  for (int i = 1024; i < sine_source_entries; ++i) source.values[i] = source.values[i - 1024];
  source.values[0] = 0;
  source.values[512] = 0;
  source.values[1024] = 0;
  return source;
}

inline constexpr SineSource sine_source = make_sine_source();
static_assert(sine_source.values[1] == 402 && sine_source.values[256] == 65536 &&
              sine_source.values[768] == -65536 && sine_source.values[1280] == 65536);

// 4096 entries a turn and a quarter turn more, so that the cosine of angle a
// is entry a + 1024 without wrapping.
struct SineTable {
  int32_t entries[sine_table_entries];
};

void build_sine_table(SineTable& table);

// A whole number times a table entry, back to whole units: add 8000h and
// shift right arithmetically by 16, the nearest whole number, halves up.
constexpr int32_t fixed_to_int(int32_t product) {
  return (product + 0x8000) >> 16;
}

}  // namespace intro
