// The master interrupt controller: requests latch in the request register,
// a delivered request moves to in-service, and until its end-of-interrupt
// it blocks itself and every lower-priority line (IRQ0 is the highest).
#pragma once

#include <bit>
#include <cstdint>

#include "pc/bus.h"

namespace pc {

namespace pic_port {
constexpr uint16_t command = 0x20;  // end-of-interrupt and register reads
constexpr uint16_t mask = 0x21;     // bit n set: IRQ n masked
}  // namespace pic_port

constexpr uint8_t pic_nonspecific_eoi = 0x20;
constexpr uint8_t pic_first_vector = 0x08;  // IRQ0 -> interrupt 08h

class Pic {
 public:
  explicit Pic(Bus& bus);

  void request(int irq) { request_register_ |= static_cast<uint8_t>(1u << irq); }
  // The line to deliver next, or -1: the highest-priority line (the lowest
  // bit) that is in service or asks unmasked, as one in service blocks
  // itself and everything below. Inline: asked at every interrupt.
  int deliverable() const {
    const auto lines = static_cast<uint8_t>(in_service_ | (request_register_ & ~mask_));
    if (lines == 0) return -1;
    const int irq = std::countr_zero(lines);
    return in_service_ & (1u << irq) ? -1 : irq;
  }
  // The processor takes line `irq`: it becomes in-service.
  void acknowledge(int irq) {
    const auto bit = static_cast<uint8_t>(1u << irq);
    request_register_ &= static_cast<uint8_t>(~bit);
    in_service_ |= bit;
  }

  uint8_t in_service() const { return in_service_; }
  uint8_t requests() const { return request_register_; }

 private:
  void write_command(uint8_t value);

  uint8_t request_register_ = 0;
  uint8_t in_service_ = 0;
  uint8_t mask_ = 0;
  bool read_in_service_ = false;
};

}  // namespace pc
