#include "pc/pic/pic.h"

namespace pc {

namespace {
constexpr uint8_t ocw3_flag = 0x08;           // bit 3 set (with bit 4 clear): OCW3
constexpr uint8_t icw1_flag = 0x10;           // bit 4 set: initialisation
constexpr uint8_t ocw3_read_register = 0x02;  // with bit 0: 1 in-service, 0 request
constexpr uint8_t eoi_bit = 0x20;
constexpr uint8_t specific_bit = 0x40;
}  // namespace

Pic::Pic(Bus& bus) {
  // Plain handlers: the timer routine ends every interrupt at the command port.
  bus.on_write(pic_port::command, this,
               [](void* pic, uint8_t value) { static_cast<Pic*>(pic)->write_command(value); });
  bus.on_read(pic_port::command, this, [](void* context) {
    const Pic& pic = *static_cast<Pic*>(context);
    return pic.read_in_service_ ? pic.in_service_ : pic.request_register_;
  });
  bus.on_write(pic_port::mask, this,
               [](void* pic, uint8_t value) { static_cast<Pic*>(pic)->mask_ = value; });
  bus.on_read(pic_port::mask, this, [](void* pic) { return static_cast<Pic*>(pic)->mask_; });
}

void Pic::write_command(uint8_t value) {
  if (value & icw1_flag) {  // re-initialisation: the BIOS set-up stays as it is
    in_service_ = 0;
    return;
  }
  if (value & ocw3_flag) {
    if (value & ocw3_read_register) read_in_service_ = value & 1;
    return;
  }
  if (!(value & eoi_bit)) return;
  if (value & specific_bit) {
    in_service_ &= static_cast<uint8_t>(~(1u << (value & 7)));
    return;
  }
  // The highest-priority line in service, the lowest bit, ends.
  in_service_ &= static_cast<uint8_t>(in_service_ - 1);
}

}  // namespace pc
