#include "pc/pit/pit.h"

namespace pc {

namespace {
constexpr uint8_t channel_field_shift = 6;
constexpr uint8_t access_field_shift = 4;
constexpr uint8_t access_field_mask = 0x03;
constexpr uint8_t access_latch = 0;
constexpr uint8_t access_low_then_high = 3;
constexpr uint8_t access_high_only = 2;
constexpr uint32_t full_count = 65536;
}  // namespace

Pit::Pit(Bus& bus, Clock& clock, Pic& pic) : clock_(clock), pic_(pic) {
  schedule_first_edge();
  // Programming may bring the next edge forward: contacts look again.
  bus.on_write(pit_port::control, this, [](void* context, uint8_t value) {
    Pit& pit = *static_cast<Pit*>(context);
    pit.write_control(value);
    pit.clock_.end_quick_path();
  });
  bus.on_write(pit_port::channel_0, this, [](void* context, uint8_t value) {
    Pit& pit = *static_cast<Pit*>(context);
    pit.write_channel_0(value);
    pit.clock_.end_quick_path();
  });
  bus.on_read(pit_port::channel_0, this,
              [](void* pit) { return static_cast<Pit*>(pit)->read_channel_0(); });
  bus.on_write(pit_port::channel_1, nullptr, [](void*, uint8_t) {});
  bus.on_write(pit_port::channel_2, nullptr, [](void*, uint8_t) {});
}

void Pit::schedule_first_edge() {
  next_edge_ = PeriodicEvents(period_start_ns_, divisor_, pit_input_hz);
  next_edge_.step();
}

void Pit::run_event() {
  const int64_t edge = next_edge_.ns();
  if (reload_pending_) {
    reload_pending_ = false;
    divisor_ = pending_divisor_;
    period_start_ns_ = edge;
    schedule_first_edge();
  } else {
    next_edge_.step();
  }
  pic_.request(0);
}

void Pit::write_control(uint8_t value) {
  const uint8_t channel = value >> channel_field_shift;
  if (channel != 0) return;
  const uint8_t access = (value >> access_field_shift) & access_field_mask;
  if (access == access_latch) {
    const int64_t elapsed_ticks =
        periods_elapsed(clock_.now_ns() - period_start_ns_, 1, pit_input_hz) % divisor_;
    latch_ = static_cast<uint16_t>(divisor_ - static_cast<uint32_t>(elapsed_ticks));
    latched_ = true;
    latch_high_next_ = false;
    return;
  }
  // A control word stops the channel until its new count is complete.
  access_mode_ = access;
  expect_high_byte_ = access == access_high_only;
  running_ = false;
  reload_pending_ = false;
}

void Pit::write_channel_0(uint8_t value) {
  uint32_t count = 0;
  if (access_mode_ == access_low_then_high) {
    if (!expect_high_byte_) {
      low_byte_ = value;
      expect_high_byte_ = true;
      return;
    }
    expect_high_byte_ = false;
    count = low_byte_ | (static_cast<uint32_t>(value) << 8);
  } else if (access_mode_ == access_high_only) {
    count = static_cast<uint32_t>(value) << 8;
  } else {
    count = value;
  }
  load_count(count == 0 ? full_count : count);
}

void Pit::load_count(uint32_t count) {
  if (!running_) {
    divisor_ = count;
    period_start_ns_ = clock_.now_ns();
    running_ = true;
    schedule_first_edge();
    return;
  }
  reload_pending_ = true;
  pending_divisor_ = count;
}

uint8_t Pit::read_channel_0() {
  uint16_t count = latch_;
  if (!latched_) {
    const int64_t elapsed_ticks =
        periods_elapsed(clock_.now_ns() - period_start_ns_, 1, pit_input_hz) % divisor_;
    count = static_cast<uint16_t>(divisor_ - static_cast<uint32_t>(elapsed_ticks));
  }
  const bool high = latch_high_next_;
  latch_high_next_ = !latch_high_next_;
  if (high) latched_ = false;
  return static_cast<uint8_t>(high ? count >> 8 : count);
}

}  // namespace pc
