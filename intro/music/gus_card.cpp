#include "intro/music/gus_card.h"

#include "pc/face.h"

namespace intro {

namespace {
constexpr int settle_reads = 6;
// Voice addresses: the high word holds address bits 19-7, the low word bits
// 6-0 in its bits 15-9 above the fraction.
constexpr int address_high_shift = 7;
constexpr uint32_t address_low_bits = 0x7F;
constexpr int address_low_shift = 9;

uint16_t port(uint16_t base, uint16_t offset) {
  return static_cast<uint16_t>(base + offset);
}
void select_register(uint16_t base, uint8_t reg) {
  face::port_out(port(base, gus_port::register_select), reg);
}
}  // namespace

void settle_delay(uint16_t base) {
  for (int i = 0; i < settle_reads; ++i) (void)face::port_in(port(base, gus_port::mix_control));
}

void gus_select_voice(uint16_t base, uint8_t voice) {
  face::port_out(port(base, gus_port::voice_select), voice);
}

void gus_write8(uint16_t base, uint8_t reg, uint8_t value) {
  select_register(base, reg);
  face::port_out(port(base, gus_port::data_8), value);
}

void gus_write16(uint16_t base, uint8_t reg, uint16_t value) {
  select_register(base, reg);
  face::port_out16(port(base, gus_port::data_16), value);
}

uint8_t gus_read8(uint16_t base, uint8_t reg) {
  select_register(base, reg);
  return face::port_in(port(base, gus_port::data_8));
}

uint16_t gus_read16(uint16_t base, uint8_t reg) {
  select_register(base, reg);
  return face::port_in16(port(base, gus_port::data_16));
}

void gus_write_address(uint16_t base, uint8_t high_reg, uint32_t address) {
  gus_write16(base, high_reg, static_cast<uint16_t>(address >> address_high_shift));
  gus_write16(base, static_cast<uint8_t>(high_reg + 1),
              static_cast<uint16_t>((address & address_low_bits) << address_low_shift));
}

uint16_t gus_position_low16(uint16_t base) {
  const uint16_t high = gus_read16(base, gus_reg::position_high | gus_reg::read_offset);
  const uint16_t low = gus_read16(base, (gus_reg::position_high + 1) | gus_reg::read_offset);
  return static_cast<uint16_t>((high << address_high_shift) |
                               ((low >> address_low_shift) & address_low_bits));
}

namespace {
// The ports of a card-memory poke, worked out once for a run of bytes.
struct PokePorts {
  uint16_t register_select;
  uint16_t data_16;
  uint16_t data_8;
  uint16_t dram_data;
};

PokePorts poke_ports(uint16_t base) {
  return {port(base, gus_port::register_select), port(base, gus_port::data_16),
          port(base, gus_port::data_8), port(base, gus_port::dram_data)};
}

// The accesses of gus_write16 and gus_write8 to the address registers, then
// the byte.
inline void poke(const PokePorts& ports, uint32_t address, uint8_t value) {
  face::port_out(ports.register_select, gus_reg::dram_address_low);
  face::port_out16(ports.data_16, static_cast<uint16_t>(address));
  face::port_out(ports.register_select, gus_reg::dram_address_high);
  face::port_out(ports.data_8, static_cast<uint8_t>(address >> 16));
  face::port_out(ports.dram_data, value);
}
}  // namespace

void gus_poke(uint16_t base, uint32_t address, uint8_t value) {
  poke(poke_ports(base), address, value);
}

void gus_poke_bytes(uint16_t base, uint32_t address, const uint8_t* bytes, uint16_t count) {
  const PokePorts ports = poke_ports(base);
  for (uint16_t i = 0; i < count; ++i) poke(ports, address + i, bytes[i]);
}

}  // namespace intro
