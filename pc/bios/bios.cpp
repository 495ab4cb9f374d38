#include "pc/bios/bios.h"

#include <cstring>

#include "pc/memory.h"
#include "pc/pic/pic.h"
#include "pc/system_link.h"
#include "pc/vga/vga.h"

namespace pc {

namespace {
constexpr int text_columns = 80;
constexpr int text_rows = 25;
constexpr uint8_t blank_attribute = 0x07;
constexpr uint8_t carriage_return = 0x0D;
constexpr uint8_t line_feed = 0x0A;
constexpr uint8_t backspace = 0x08;
constexpr uint8_t bell = 0x07;
constexpr uint16_t conventional_memory_kb = 640;
}  // namespace

void Bios::power_on() {
  Memory& memory = system_.memory();
  for (int vector = 0; vector < 256; ++vector) {
    const face::FarAddress target =
        vector == timer_interrupt_vector ? bios_address::timer_routine : bios_address::bare_iret;
    memory.write16(static_cast<uint32_t>(vector) * 4, target.offset);
    memory.write16(static_cast<uint32_t>(vector) * 4 + 2, target.segment);
  }
  memory.write16(bios_address::memory_size_kb, conventional_memory_kb);
  memory.write8(bios_address::video_mode_byte, video_mode::text_80x25);
}

void Bios::set_video_mode(uint8_t mode) {
  system_.contact(system_.costs().service_call_ns);
  system_.trace("mode_set", {{"mode", mode}});
  system_.vga().set_mode(mode);
  system_.memory().write8(bios_address::video_mode_byte, mode);
  system_.memory().write16(bios_address::cursor_position, 0);
}

void Bios::set_dac_block(uint16_t first, uint16_t count, const uint8_t* rgb) {
  // A table in the machine's memory ends where the memory does.
  count = static_cast<uint16_t>(system_.memory().readable(rgb, size_t{count} * 3) / 3);
  system_.contact(system_.costs().service_call_ns + count * 3 * system_.costs().port_access_ns);
  system_.vga().load_dac(first, count, rgb);
}

void Bios::scroll_up() {
  uint8_t* text = system_.vga().text_memory();
  constexpr int row_bytes = text_columns * 2;
  std::memmove(text, text + row_bytes, row_bytes * (text_rows - 1));
  for (int i = 0; i < text_columns; ++i) {
    text[row_bytes * (text_rows - 1) + i * 2] = ' ';
    text[row_bytes * (text_rows - 1) + i * 2 + 1] = blank_attribute;
  }
}

void Bios::teletype(uint8_t character) {
  Memory& memory = system_.memory();
  int column = memory.read8(bios_address::cursor_position);
  int row = memory.read8(bios_address::cursor_position + 1);
  const bool text_mode = system_.vga().mode() == video_mode::text_80x25;
  switch (character) {
    case carriage_return:
      column = 0;
      break;
    case line_feed:
      ++row;
      break;
    case backspace:
      if (column > 0) --column;
      break;
    case bell:
      break;
    default:
      if (text_mode) system_.vga().text_memory()[(row * text_columns + column) * 2] = character;
      if (++column == text_columns) {
        column = 0;
        ++row;
      }
  }
  if (row == text_rows) {
    if (text_mode) scroll_up();
    row = text_rows - 1;
  }
  memory.write8(bios_address::cursor_position, static_cast<uint8_t>(column));
  memory.write8(bios_address::cursor_position + 1, static_cast<uint8_t>(row));
  system_.vga().set_cursor(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
}

void Bios::timer_interrupt() {
  Memory& memory = system_.memory();
  uint32_t ticks = memory.read32(bios_address::daily_ticks) + 1;
  if (ticks >= ticks_per_day) {
    ticks = 0;
    memory.write8(bios_address::midnight_flag, 1);
  }
  memory.write32(bios_address::daily_ticks, ticks);
  system_.port_out(pic_port::command, pic_nonspecific_eoi);
}

}  // namespace pc
