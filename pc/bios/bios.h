// The BIOS: the vector table and data area it sets up at power-on, the
// video services the program uses (mode set, DAC block, teletype output for
// DOS's console) and its timer interrupt routine.
#pragma once

#include <cstdint>

#include "pc/face.h"

namespace pc {

class SystemLink;

namespace bios_address {
constexpr face::FarAddress timer_routine{0xFEA5, 0xF000};  // interrupt 08h
constexpr face::FarAddress bare_iret{0xFF53, 0xF000};      // every other vector
constexpr uint32_t video_mode_byte = 0x449;
constexpr uint32_t cursor_position = 0x450;  // column, row of page 0
constexpr uint32_t daily_ticks = 0x46C;      // dword: timer ticks since midnight
constexpr uint32_t midnight_flag = 0x470;
constexpr uint32_t memory_size_kb = 0x413;
}  // namespace bios_address

constexpr uint8_t timer_interrupt_vector = 0x08;
constexpr uint32_t ticks_per_day = 0x1800B0;

class Bios {
 public:
  explicit Bios(SystemLink& system) : system_(system) {}

  void power_on();

  void set_video_mode(uint8_t mode);  // interrupt 10h, service 00h
  void set_dac_block(uint16_t first, uint16_t count, const uint8_t* rgb);  // service 1012h
  void teletype(uint8_t character);  // service 0Eh, in text mode

  // The interrupt 08h routine: counts the daily tick and acknowledges.
  void timer_interrupt();

 private:
  void scroll_up();

  SystemLink& system_;
};

}  // namespace pc
