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
  bus.on_write(pic_port::command, [this](uint8_t value) { write_command(value); });
  bus.on_read(pic_port::command,
              [this] { return read_in_service_ ? in_service_ : request_register_; });
  bus.on_write(pic_port::mask, [this](uint8_t value) { mask_ = value; });
  bus.on_read(pic_port::mask, [this] { return mask_; });
}

int Pic::deliverable() const {
  for (int irq = 0; irq < 8; ++irq) {
    const uint8_t bit = static_cast<uint8_t>(1u << irq);
    if (in_service_ & bit) return -1;  // blocks itself and everything below
    if ((request_register_ & bit) && !(mask_ & bit)) return irq;
  }
  return -1;
}

void Pic::acknowledge(int irq) {
  const uint8_t bit = static_cast<uint8_t>(1u << irq);
  request_register_ &= static_cast<uint8_t>(~bit);
  in_service_ |= bit;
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
  for (int irq = 0; irq < 8; ++irq) {  // the highest-priority line in service
    const uint8_t bit = static_cast<uint8_t>(1u << irq);
    if (in_service_ & bit) {
      in_service_ &= static_cast<uint8_t>(~bit);
      return;
    }
  }
}

}  // namespace pc
