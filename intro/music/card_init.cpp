#include "intro/music/card_init.h"

#include "intro/music/gus_card.h"
#include "intro/music/voice_passes.h"
#include "pc/face.h"

namespace intro {

namespace {
// The Amiga's period clock: a sample at period p plays 3579364 / p bytes a second.
constexpr uint32_t period_clock_hz = 3579364;
// An entry is the playback rate times 1024 over the output rate, computed in
// hundredths to round once: dividing by 30.30 takes the output rate to be
// 1024 x 30.30 = 31027 Hz. The card's output rate with 20 voices is 30870 Hz
// (617400 / 20), so every note plays 30870 / 31027 of its rate, 0.51 % or
// about 8.8 cents flat (period 428: 8320 Hz for 8363). Kept: it is the
// program's table.
constexpr uint32_t rate_divisor = 3030;
constexpr uint32_t rate_scale = 100;
}  // namespace

void build_frequency_table(uint16_t (&table)[frequency_table_size]) {
  for (uint16_t p = 0; p < lowest_table_period; ++p) table[p] = 0;
  for (uint32_t p = lowest_table_period; p <= highest_table_period; ++p) {
    const uint32_t rate_hz = period_clock_hz / p;
    table[p] = static_cast<uint16_t>((rate_hz * rate_scale + rate_divisor / 2) / rate_divisor);
  }
}

namespace {
// Reads that clear pending interrupt state; the values are of no interest.
void clear_pending_interrupts(uint16_t base) {
  (void)gus_read8(base, gus_reg::dma_control);
  (void)gus_read8(base, gus_reg::sampling_control);
  (void)gus_read8(base, gus_reg::irq_source);
}
}  // namespace

void init_card(MusicPlayer& player) {
  build_frequency_table(player.frequency_table);
  const uint16_t base = player.gus_base_port;

  gus_write8(base, gus_reg::reset, reset_value::hold);
  settle_delay(base);
  gus_write8(base, gus_reg::reset, reset_value::run);
  settle_delay(base);
  gus_write8(base, gus_reg::dma_control, 0);
  gus_write8(base, gus_reg::timer_control, 0);
  gus_write8(base, gus_reg::sampling_control, 0);
  gus_write8(base, gus_reg::active_voices,
             static_cast<uint8_t>(active_voices_flags | (replay_voice_count - 1)));

  (void)face::port_in(static_cast<uint16_t>(base + gus_port::irq_status));
  clear_pending_interrupts(base);
  for (int voice = gus_voice_count - 1; voice >= 0; --voice) {
    gus_select_voice(base, static_cast<uint8_t>(voice));
    gus_write8(base, gus_reg::voice_control, voice_control_value::stop);
    gus_write8(base, gus_reg::ramp_control, ramp_control_value::stop);
  }
  clear_pending_interrupts(base);
  gus_write8(base, gus_reg::reset, reset_value::run_with_output_and_irqs);

  // Voices 20 to 31 are only stopped.
  for (int voice = 0; voice < replay_voice_count; ++voice) {
    gus_select_voice(base, static_cast<uint8_t>(voice));
    gus_write8(base, gus_reg::ramp_rate, ramp_rate_fast);
    gus_write16(base, gus_reg::current_volume, quietest_volume);
  }
}

}  // namespace intro
