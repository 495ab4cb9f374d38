#include "pc/vga/vga.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "pc/vga/default_palettes.h"
#include "pc/vga/text_screen.h"

namespace pc {

namespace {
constexpr int graphics_width = 320;
constexpr int graphics_height = 200;
constexpr int linear_bytes = graphics_width * graphics_height;
constexpr uint8_t dac_component_mask = 0x3F;
constexpr uint8_t blank_text_attribute = 0x07;
constexpr uint8_t blank_text_character = 0x20;
constexpr uint8_t text_cursor_start_line = 13;
constexpr uint8_t text_cursor_end_line = 14;

int64_t line_start_ns(int64_t line) {
  return periodic_event_ns(line, vga_line_numerator, vga_line_denominator);
}
}  // namespace

// The registers' ports take the bus's quick handlers: the palette fades
// write the DAC port some hundred thousand times a minute.
Vga::Vga(Bus& bus, const Clock& clock) : clock_(clock) {
  bus.on_write(vga_port::sequencer_index, this,
               [](void* c, uint8_t v) { static_cast<Vga*>(c)->sequencer_index_ = v; });
  bus.on_read(vga_port::sequencer_index, this,
              [](void* c) { return static_cast<Vga*>(c)->sequencer_index_; });
  bus.on_write(vga_port::sequencer_data, this, [](void* c, uint8_t v) {
    Vga& self = *static_cast<Vga*>(c);
    if (self.sequencer_index_ != sequencer_map_mask) return;
    self.map_mask_ = v & 0x0F;
    self.note_write_plane();
  });
  bus.on_read(vga_port::sequencer_data, this, [](void* c) {
    const Vga& self = *static_cast<Vga*>(c);
    return self.sequencer_index_ == sequencer_map_mask ? self.map_mask_ : uint8_t{0};
  });
  bus.on_write(vga_port::graphics_index, this,
               [](void* c, uint8_t v) { static_cast<Vga*>(c)->graphics_index_ = v; });
  bus.on_write(vga_port::graphics_data, this, [](void* c, uint8_t v) {
    Vga& self = *static_cast<Vga*>(c);
    if (self.graphics_index_ == graphics_read_map_select) self.read_map_ = v & 3;
  });
  bus.on_write(vga_port::pel_mask, this,
               [](void* c, uint8_t v) { static_cast<Vga*>(c)->pel_mask_ = v; });
  bus.on_read(vga_port::pel_mask, this, [](void* c) { return static_cast<Vga*>(c)->pel_mask_; });
  bus.on_write(vga_port::dac_write_index, this, [](void* c, uint8_t v) {
    Vga& self = *static_cast<Vga*>(c);
    self.dac_write_entry_ = v;
    self.dac_component_ = 0;
    self.dac_reading_ = false;
  });
  bus.on_write(vga_port::dac_read_index, this, [](void* c, uint8_t v) {
    Vga& self = *static_cast<Vga*>(c);
    self.dac_read_entry_ = v;
    self.dac_component_ = 0;
    self.dac_reading_ = true;
  });
  bus.on_read(vga_port::dac_read_index, this, [](void* c) {
    return static_cast<uint8_t>(static_cast<Vga*>(c)->dac_reading_ ? 3 : 0);
  });
  bus.on_read(vga_port::dac_write_index, this,
              [](void* c) { return static_cast<uint8_t>(static_cast<Vga*>(c)->dac_write_entry_); });
  bus.on_write(vga_port::dac_data, this,
               [](void* c, uint8_t v) { static_cast<Vga*>(c)->write_dac_data(v); });
  bus.on_read(vga_port::dac_data, this,
              [](void* c) { return static_cast<Vga*>(c)->read_dac_data(); });
  // The status port is polled for every retrace: its reads take the quick
  // form too.
  bus.on_read(
      vga_port::input_status_1, this,
      [](void* c) { return static_cast<const Vga*>(c)->input_status(); },
      [this] { return input_status_next_change_ns(); });
  set_mode(video_mode::text_80x25);
}

void Vga::set_mode(uint8_t mode) {
  mode_ = mode;
  for (auto& plane : planes_) plane.fill(0);
  for (size_t i = 0; i < text_memory_.size(); i += 2) {
    text_memory_[i] = blank_text_character;
    text_memory_[i + 1] = blank_text_attribute;
  }
  map_mask_ = 0x0F;
  read_map_ = 0;
  pel_mask_ = 0xFF;
  cursor_column_ = 0;
  cursor_row_ = 0;
  note_write_plane();
  switch (mode) {
    case video_mode::linear_320x200:
      std::memcpy(dac_.data(), vga::mode_13h_dac, sizeof vga::mode_13h_dac);
      for (int i = 0; i < 16; ++i) attribute_palette_[i] = static_cast<uint8_t>(i);
      break;
    case video_mode::planar_320x200:
      std::memcpy(dac_.data(), vga::mode_0dh_dac, sizeof vga::mode_0dh_dac);
      std::memcpy(attribute_palette_.data(), vga::mode_0dh_attribute_palette, 16);
      break;
    default:
      std::memcpy(dac_.data(), vga::text_mode_dac, sizeof vga::text_mode_dac);
      std::memcpy(attribute_palette_.data(), vga::text_attribute_palette, 16);
      break;
  }
}

void Vga::note_write_plane() {
  const bool one_plane = std::has_single_bit(map_mask_);
  write_plane_ = mode_ != video_mode::linear_320x200 && one_plane
                     ? planes_[std::countr_zero(map_mask_)].data()
                     : nullptr;
}

void Vga::load_dac(int first, int count, const uint8_t* rgb) {
  for (int i = 0; i < count; ++i) {
    const int entry = (first + i) & 0xFF;
    for (int c = 0; c < 3; ++c) dac_[entry * 3 + c] = rgb[i * 3 + c] & dac_component_mask;
  }
}

// The component is read once: the store into the DAC's bytes could alias it.
void Vga::write_dac_data(uint8_t value) {
  const int component = dac_component_;
  dac_[dac_write_entry_ * 3 + component] = value & dac_component_mask;
  if (component == 2) {
    dac_component_ = 0;
    dac_write_entry_ = (dac_write_entry_ + 1) & 0xFF;
  } else {
    dac_component_ = component + 1;
  }
}

uint8_t Vga::read_dac_data() {
  const int component = dac_component_;
  const uint8_t value = dac_[dac_read_entry_ * 3 + component];
  if (component == 2) {
    dac_component_ = 0;
    dac_read_entry_ = (dac_read_entry_ + 1) & 0xFF;
  } else {
    dac_component_ = component + 1;
  }
  return value;
}

void Vga::write_window_block_in_parts(uint16_t offset, const uint8_t* source, uint16_t count) {
  if (mode_ == video_mode::linear_320x200) {
    for (uint16_t i = 0; i < count; ++i) write_window(static_cast<uint16_t>(offset + i), source[i]);
    return;
  }
  // A block that runs past FFFFh goes on at the start of the window.
  const size_t before_wrap = std::min<size_t>(count, 0x10000 - offset);
  for (unsigned mask = map_mask_, plane = 0; mask != 0; mask >>= 1, ++plane) {
    if (!(mask & 1)) continue;
    std::memcpy(&planes_[plane][offset], source, before_wrap);
    if (before_wrap < count)
      std::memcpy(&planes_[plane][0], source + before_wrap, count - before_wrap);
  }
}

void Vga::set_cursor(uint8_t column, uint8_t row) {
  cursor_column_ = column;
  cursor_row_ = row;
}

int64_t Vga::retrace_start_ns(int64_t n) {
  return line_start_ns(n * vga_lines_per_frame + vga_retrace_start_line);
}

// Bit 3 is set during the sync pulse; bit 0 is modelled as set through the
// vertical non-display time only (horizontal blanking is not modelled, so
// the value changes four times a frame and a polling loop can be skipped to
// its next change).
uint8_t Vga::input_status() const {
  const int64_t line = periods_elapsed(clock_.now_ns(), vga_line_numerator, vga_line_denominator) %
                       vga_lines_per_frame;
  uint8_t status = 0;
  if (line >= vga_visible_lines) status |= status_display_disabled;
  if (line >= vga_retrace_start_line && line < vga_retrace_end_line) {
    status |= status_vertical_retrace;
  }
  return status;
}

int64_t Vga::input_status_next_change_ns() const {
  const int64_t line = periods_elapsed(clock_.now_ns(), vga_line_numerator, vga_line_denominator);
  const int64_t frame_first_line = line - line % vga_lines_per_frame;
  const int64_t in_frame = line % vga_lines_per_frame;
  int64_t next = vga_lines_per_frame;
  for (int64_t boundary : {vga_visible_lines, vga_retrace_start_line, vga_retrace_end_line}) {
    if (in_frame < boundary) {
      next = boundary;
      break;
    }
  }
  return line_start_ns(frame_first_line + next);
}

void Vga::run_retrace(Picture* picture) {
  if (picture) {
    picture->frame_number = retraces_;
    picture->time_ns = retrace_start_ns(retraces_);
    render(*picture);
  }
  ++retraces_;
  next_retrace_ns_ = retrace_start_ns(retraces_);
}

void Vga::render(Picture& picture) const {
  picture.video_mode = mode_;
  picture.dac = dac_;
  if (mode_ == video_mode::linear_320x200 || mode_ == video_mode::planar_320x200) {
    picture.width = graphics_width;
    picture.height = graphics_height;
    picture.pixels.resize(linear_bytes);
    if (mode_ == video_mode::linear_320x200) {
      for (int i = 0; i < linear_bytes; ++i) {
        picture.pixels[i] = planes_[i & 3][i >> 2] & pel_mask_;
      }
      return;
    }
    for (int y = 0; y < graphics_height; ++y) {
      for (int x = 0; x < graphics_width; ++x) {
        const int byte = y * planar_row_bytes + (x >> 3);
        const int bit = 7 - (x & 7);
        int value = 0;
        for (int plane = 0; plane < 4; ++plane)
          value |= ((planes_[plane][byte] >> bit) & 1) << plane;
        picture.pixels[y * graphics_width + x] = attribute_palette_[value] & pel_mask_;
      }
    }
    return;
  }
  picture.width = vga::text_screen_width;
  picture.height = vga::text_screen_height;
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  const vga::TextCursor cursor{cursor_column_, cursor_row_, text_cursor_start_line,
                               text_cursor_end_line, true};
  vga::render_text_screen(text_memory_.data(), cursor, static_cast<uint64_t>(picture.frame_number),
                          picture.pixels.data());
}

}  // namespace pc
