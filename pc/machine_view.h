// What a reader of a machine sees of it (a report, the timeline, a test):
// its time, its display and timer, its keyboard buffer and its card, and
// nothing it could change.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

class Machine;

// Whose routine the timer interrupt's vector points at.
enum class TimerVectorOwner { bios, program, other };

// "bios", "program" or "other".
std::string_view timer_vector_owner_name(TimerVectorOwner owner);

// The sound card as it stands.
struct CardState {
  uint16_t base_port = 0;
  bool line_output = false;
  int voices_running = 0;
  int active_voices = 0;
  double output_rate_hz = 0;
};

class MachineView {
 public:
  explicit MachineView(const Machine& machine) : machine_(machine) {}

  // The virtual time.
  int64_t now_ns() const;
  // The retraces since power-on.
  int64_t frames() const;
  int64_t next_retrace_ns() const;
  uint8_t video_mode() const;
  // The count the interval timer's channel 0 runs with: 1..65536.
  uint32_t timer_divisor() const;
  TimerVectorOwner timer_vector_owner() const;
  int64_t interrupts_delivered() const;
  int keys_waiting() const;
  // The sound card, or nothing when the machine has none.
  std::optional<CardState> card() const;

 private:
  const Machine& machine_;
};

}  // namespace pc
