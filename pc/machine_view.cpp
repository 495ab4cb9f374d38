#include "pc/machine_view.h"

#include "pc/machine.h"

namespace pc {

std::string_view timer_vector_owner_name(TimerVectorOwner owner) {
  switch (owner) {
    case TimerVectorOwner::bios:
      return "bios";
    case TimerVectorOwner::program:
      return "program";
    case TimerVectorOwner::other:
      break;
  }
  return "other";
}

int64_t MachineView::now_ns() const {
  return machine_.clock().now_ns();
}

int64_t MachineView::frames() const {
  return machine_.frames();
}

int64_t MachineView::next_retrace_ns() const {
  return machine_.vga().next_retrace_ns();
}

uint8_t MachineView::video_mode() const {
  return machine_.vga().mode();
}

uint32_t MachineView::timer_divisor() const {
  return machine_.pit().divisor();
}

TimerVectorOwner MachineView::timer_vector_owner() const {
  return machine_.timer_vector_owner();
}

int64_t MachineView::interrupts_delivered() const {
  return machine_.interrupts_delivered();
}

int MachineView::keys_waiting() const {
  return machine_.keyboard().keys_waiting();
}

std::optional<CardState> MachineView::card() const {
  const Gf1* card = machine_.gf1();
  if (!card) return std::nullopt;
  return CardState{card->base_port(), card->line_output(), card->voices_running(),
                   card->active_voices(), card->output_rate_hz()};
}

}  // namespace pc
