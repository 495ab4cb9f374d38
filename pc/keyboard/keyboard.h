// The BIOS keyboard buffer (in the BIOS data area, as the BIOS keeps it) and
// the keys a host schedules at virtual times. A key is a word: scan code in
// the high byte, ASCII in the low byte, as the keyboard interrupt stores it.
#pragma once

#include <cstdint>
#include <deque>

#include "pc/clock.h"
#include "pc/memory.h"

namespace pc {

struct ScheduledKey {
  int64_t time_ns;
  uint8_t ascii;
};

// The scan code a PC keyboard sends for the key that types `ascii`.
uint8_t scan_code_for(uint8_t ascii);

class Keyboard {
 public:
  Keyboard(Memory& memory, Clock& clock);

  // Puts a key into the buffer; false (and the key is lost, as the BIOS
  // beeps and drops it) when the buffer is full.
  bool press(uint8_t ascii, uint8_t scan_code);
  bool press(uint8_t ascii) { return press(ascii, scan_code_for(ascii)); }

  bool empty() const;
  int keys_waiting() const;
  // Takes the oldest key out of the buffer; the buffer must not be empty.
  uint16_t take();

  // Keys to press at given virtual times, kept in time order.
  void schedule(ScheduledKey key);
  int64_t next_scheduled_ns() const { return scheduled_.empty() ? -1 : next_scheduled_ns_; }
  // The same, as a time that never comes when nothing is scheduled.
  int64_t next_scheduled_or_never_ns() const { return next_scheduled_ns_; }
  bool has_scheduled() const { return !scheduled_.empty(); }
  void run_scheduled();  // presses the first scheduled key

 private:
  uint16_t head() const;
  uint16_t tail() const;
  uint16_t advance(uint16_t offset) const;

  Memory& memory_;
  Clock& clock_;
  std::deque<ScheduledKey> scheduled_;
  int64_t next_scheduled_ns_ = INT64_MAX;  // the first one's time, looked at at every contact
};

}  // namespace pc
