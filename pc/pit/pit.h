// The programmable interval timer, channel 0: a 1193182 Hz input divided by
// a 16-bit count (0 counts as 65536) drives IRQ0 at the start of each period.
// Channels 1 and 2 take their writes and do nothing further.
#pragma once

#include <cstdint>

#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/pic/pic.h"

namespace pc {

constexpr int64_t pit_input_hz = 1'193'182;

namespace pit_port {
constexpr uint16_t channel_0 = 0x40;  // count of channel 0, low byte then high byte
constexpr uint16_t channel_1 = 0x41;
constexpr uint16_t channel_2 = 0x42;
constexpr uint16_t control = 0x43;  // control word: channel, access, mode, BCD
}  // namespace pit_port

class Pit {
 public:
  // Channel 0's output is wired to the interrupt controller's line 0.
  Pit(Bus& bus, Clock& clock, Pic& pic);

  // The time of the next IRQ0 edge, or -1 while the channel is stopped.
  int64_t next_event_ns() const { return running_ ? next_edge_.ns() : -1; }
  // The same, as a time that never comes while the channel is stopped.
  int64_t next_event_or_never_ns() const { return running_ ? next_edge_.ns() : INT64_MAX; }
  // Called by the machine when that time has come.
  void run_event();

  // The count channel 0 runs with: 1..65536.
  uint32_t divisor() const { return divisor_; }

 private:
  void write_control(uint8_t value);
  void write_channel_0(uint8_t value);
  uint8_t read_channel_0();
  void load_count(uint32_t count);
  // The edges of a period that starts at period_start_ns_ (edge 0).
  void schedule_first_edge();

  Clock& clock_;
  Pic& pic_;
  uint32_t divisor_ = 65536;
  uint8_t access_mode_ = 3;  // 1: low byte, 2: high byte, 3: low then high
  bool expect_high_byte_ = false;
  uint8_t low_byte_ = 0;
  bool running_ = true;
  // A count written without a control word takes effect at the end of the
  // current period (modes 2 and 3).
  bool reload_pending_ = false;
  uint32_t pending_divisor_ = 0;
  int64_t period_start_ns_ = 0;
  PeriodicEvents next_edge_;  // edge k lies k periods after period_start_ns_
  bool latched_ = false;
  uint16_t latch_ = 0;
  bool latch_high_next_ = false;
};

}  // namespace pc
