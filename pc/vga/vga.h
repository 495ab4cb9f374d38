// The VGA: mode state, the four planes behind the A000h window, text memory
// at B800h, the sequencer map mask, the DAC with its index auto-increment and
// the input status register's retrace bit. At every vertical retrace it
// renders the indexed picture the monitor shows, with the 256 DAC colours.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/picture.h"

namespace pc {

namespace vga_port {
constexpr uint16_t sequencer_index = 0x3C4;
constexpr uint16_t sequencer_data = 0x3C5;
constexpr uint16_t pel_mask = 0x3C6;  // ANDed with every pixel's DAC index
constexpr uint16_t dac_read_index = 0x3C7;
constexpr uint16_t dac_write_index = 0x3C8;
constexpr uint16_t dac_data = 0x3C9;  // red, green, blue in turn
constexpr uint16_t graphics_index = 0x3CE;
constexpr uint16_t graphics_data = 0x3CF;
constexpr uint16_t input_status_1 = 0x3DA;
}  // namespace vga_port

constexpr uint8_t sequencer_map_mask = 0x02;        // bit n enables writes to plane n
constexpr uint8_t graphics_read_map_select = 0x04;  // the plane a read returns
constexpr uint8_t status_vertical_retrace = 0x08;
constexpr uint8_t status_display_disabled = 0x01;

namespace video_mode {
constexpr uint8_t text_80x25 = 0x03;
constexpr uint8_t planar_320x200 = 0x0D;
constexpr uint8_t linear_320x200 = 0x13;
}  // namespace video_mode

// Both graphics modes and the text mode: 449 lines of 800 dots at 25.175 MHz
// (text: 900 dots at 28.322 MHz, the same line rate to within 30 ppm; one
// rate is kept for all). 70.086 frames a second.
constexpr int64_t vga_line_numerator = 800;
constexpr int64_t vga_line_denominator = 25'175'000;
constexpr int64_t vga_lines_per_frame = 449;
constexpr int64_t vga_visible_lines = 400;
constexpr int64_t vga_retrace_start_line = 412;
constexpr int64_t vga_retrace_end_line = 414;  // the sync pulse lasts two lines

// A row of a plane in the 320 x 200 planar mode.
constexpr uint16_t planar_row_bytes = 40;

// One row, as a program sends a picture row by row (the moire, four hundred
// rows a frame): inline, without a call, and a word at a time, as the
// program has usually just stored it. A wider load over several word stores
// still on their way to the cache would wait for all of them.
inline void copy_planar_row(uint8_t* target, const uint8_t* source) {
#pragma GCC unroll 10
  for (int i = 0; i < planar_row_bytes; i += 4) {
    uint32_t word;
    std::memcpy(&word, source + i, sizeof word);
    std::memcpy(target + i, &word, sizeof word);
  }
}

class Vga {
 public:
  Vga(Bus& bus, const Clock& clock);
  // It points into itself (the plane a write reaches).
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // What the BIOS mode set does: registers to the mode's defaults, video
  // memory cleared, the mode's default colours loaded.
  void set_mode(uint8_t mode);
  uint8_t mode() const { return mode_; }

  // DAC entries as the BIOS block service loads them.
  void load_dac(int first, int count, const uint8_t* rgb);
  const std::array<uint8_t, 256 * 3>& dac() const { return dac_; }

  // The A000h window (offset 0..FFFFh), and text memory at B800h.
  // Inline: the program's single-byte accesses come here one by one.
  uint8_t read_window(uint16_t offset) const {
    if (mode_ == video_mode::linear_320x200) return planes_[offset & 3][offset >> 2];
    return planes_[read_map_][offset];
  }
  void write_window(uint16_t offset, uint8_t value) {
    if (mode_ == video_mode::linear_320x200) {
      planes_[offset & 3][offset >> 2] = value;
      return;
    }
    if (write_plane_) {
      write_plane_[offset] = value;
      return;
    }
    for (unsigned mask = map_mask_, plane = 0; mask != 0; mask >>= 1, ++plane) {
      if (mask & 1) planes_[plane][offset] = value;
    }
  }
  // `count` bytes from `offset` on, as a block copy stores them. The usual
  // block, a row into one plane that does not wrap, is copied here inline.
  void write_window_block(uint16_t offset, const uint8_t* source, uint16_t count) {
    if (write_plane_ && count <= 0x10000 - offset) {
      if (count == planar_row_bytes) {
        copy_planar_row(write_plane_ + offset, source);
        return;
      }
      std::memcpy(write_plane_ + offset, source, count);
      return;
    }
    write_window_block_in_parts(offset, source, count);
  }
  uint8_t* text_memory() { return text_memory_.data(); }
  void set_cursor(uint8_t column, uint8_t row);

  // The start of retrace number `n` (0 is the first after power-on).
  static int64_t retrace_start_ns(int64_t n);
  int64_t next_retrace_ns() const { return next_retrace_ns_; }
  int64_t retraces() const { return retraces_; }
  // Counts the retrace that is due and, if asked, renders its picture.
  void run_retrace(Picture* picture);

  uint8_t input_status() const;
  int64_t input_status_next_change_ns() const;

 private:
  void write_window_block_in_parts(uint16_t offset, const uint8_t* source, uint16_t count);
  // Notes the plane the writes reach, after the mode or the map mask changed.
  void note_write_plane();
  void write_dac_data(uint8_t value);
  uint8_t read_dac_data();
  void render(Picture& picture) const;

  // The registers first, then the memory, so that the registers every access
  // reads share their cache lines with the machine's clock.
  const Clock& clock_;
  uint8_t mode_ = video_mode::text_80x25;
  uint8_t sequencer_index_ = 0;
  uint8_t map_mask_ = 0x0F;
  // The one plane the map mask enables, outside the linear mode, where the
  // window's writes go straight; null for several planes or none, and in the
  // linear mode, whose writes go through the mask and the mode each time.
  uint8_t* write_plane_ = nullptr;
  uint8_t graphics_index_ = 0;
  uint8_t read_map_ = 0;
  uint8_t pel_mask_ = 0xFF;
  int dac_write_entry_ = 0;
  int dac_read_entry_ = 0;
  int dac_component_ = 0;  // 0 red, 1 green, 2 blue
  bool dac_reading_ = false;
  uint8_t cursor_column_ = 0;
  uint8_t cursor_row_ = 0;
  int64_t retraces_ = 0;
  int64_t next_retrace_ns_ = retrace_start_ns(0);
  std::array<uint8_t, 256 * 3> dac_{};
  std::array<uint8_t, 16> attribute_palette_{};
  // Both filled by the mode set the constructor makes, so not cleared before.
  std::array<std::array<uint8_t, 0x10000>, 4> planes_;
  std::array<uint8_t, 0x8000> text_memory_;
};

}  // namespace pc
