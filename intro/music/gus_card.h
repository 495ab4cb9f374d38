// The GF1 card as the player drives it: its ports relative to
// `gus_base_port`, the registers and values the player writes, and the
// port sequences of one register access.
#pragma once

#include <stdint.h>

namespace intro {

namespace gus_port {
constexpr uint16_t mix_control = 0x000;  // write: line in/out; read: only as a delay
constexpr uint16_t irq_status = 0x006;   // read: pending interrupt sources
constexpr uint16_t voice_select = 0x102;
constexpr uint16_t register_select = 0x103;
constexpr uint16_t data_16 = 0x104;    // 16-bit registers (low byte here, high byte at +105h)
constexpr uint16_t data_8 = 0x105;     // 8-bit registers
constexpr uint16_t dram_data = 0x107;  // the card-memory byte at the address in 43h/44h
}  // namespace gus_port

namespace gus_reg {
constexpr uint8_t voice_control = 0x00;
constexpr uint8_t frequency_control = 0x01;  // added to the position per output frame, /1024
constexpr uint8_t loop_start_high = 0x02;    // 03h holds the low half
constexpr uint8_t end_high = 0x04;           // 05h holds the low half
constexpr uint8_t ramp_rate = 0x06;
constexpr uint8_t ramp_start = 0x07;  // takes the high byte of a volume word
constexpr uint8_t ramp_end = 0x08;
constexpr uint8_t current_volume = 0x09;
constexpr uint8_t position_high = 0x0A;  // 0Bh holds the low half
constexpr uint8_t pan = 0x0C;            // 0 left .. 15 right
constexpr uint8_t ramp_control = 0x0D;
constexpr uint8_t active_voices = 0x0E;
constexpr uint8_t dma_control = 0x41;        // reading it clears a pending DMA interrupt
constexpr uint8_t dram_address_low = 0x43;   // address bits 15-0
constexpr uint8_t dram_address_high = 0x44;  // address bits 23-16
constexpr uint8_t timer_control = 0x45;
constexpr uint8_t sampling_control = 0x49;  // reading it clears a pending sampling interrupt
constexpr uint8_t reset = 0x4C;
constexpr uint8_t irq_source = 0x8F;   // read only: clears pending voice interrupts
constexpr uint8_t read_offset = 0x80;  // a voice register is read at its number + 80h
}  // namespace gus_reg

namespace voice_control_value {
constexpr uint8_t stop = 0x03;       // stop the voice and keep it stopped
constexpr uint8_t play_once = 0x00;  // 8-bit, forward, to the end address
constexpr uint8_t play_looping = 0x08;
}  // namespace voice_control_value

namespace ramp_control_value {
constexpr uint8_t stop = 0x03;
constexpr uint8_t up = 0x00;
constexpr uint8_t down = 0x40;
}  // namespace ramp_control_value

namespace reset_value {
constexpr uint8_t hold = 0x00;
constexpr uint8_t run = 0x01;
constexpr uint8_t run_with_output_and_irqs = 0x07;
}  // namespace reset_value

namespace mix_control_value {
constexpr uint8_t line_out_on = 0x01;  // line input off, line output on
constexpr uint8_t all_off = 0x03;      // line input and line output off
}  // namespace mix_control_value

constexpr int gus_voice_count = 32;
constexpr int replay_voice_count = 20;  // the voices the card is set to run
constexpr uint8_t active_voices_flags = 0xC0;
constexpr uint8_t ramp_rate_fast = 0x3F;  // increment 63 at every output frame

// A read at a card port that the player makes only to let the card settle.
void settle_delay(uint16_t base);

void gus_select_voice(uint16_t base, uint8_t voice);
void gus_write8(uint16_t base, uint8_t reg, uint8_t value);
void gus_write16(uint16_t base, uint8_t reg, uint16_t value);
uint8_t gus_read8(uint16_t base, uint8_t reg);
uint16_t gus_read16(uint16_t base, uint8_t reg);

// Writes card address `address` to the register pair `high_reg`, `high_reg` + 1.
void gus_write_address(uint16_t base, uint8_t high_reg, uint32_t address);
// The low 16 bits of the byte address the selected voice plays.
uint16_t gus_position_low16(uint16_t base);
// One byte of card memory, with the address set anew for it.
void gus_poke(uint16_t base, uint32_t address, uint8_t value);
// `count` bytes of card memory from `address` on, each poked as above.
void gus_poke_bytes(uint16_t base, uint32_t address, const uint8_t* bytes, uint16_t count);

}  // namespace intro
