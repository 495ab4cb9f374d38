// The stand-in PC: owns its devices and the one virtual clock, runs a DOS
// program on the calling thread and implements the program's face.
//
// Time passes only at the program's contacts with the machine. A contact
// first delivers what is due (retraces, scheduled keys, timer interrupts when
// interrupts are enabled), then takes effect, then charges its cost.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/bios/bios.h"
#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/cost_model.h"
#include "pc/dos/dos.h"
#include "pc/face.h"
#include "pc/gf1/gf1.h"
#include "pc/host_link.h"
#include "pc/keyboard/keyboard.h"
#include "pc/machine_view.h"
#include "pc/memory.h"
#include "pc/pic/pic.h"
#include "pc/pit/pit.h"
#include "pc/system_link.h"
#include "pc/trace.h"
#include "pc/vga/vga.h"

namespace pc {

struct MachineConfig {
  CostModel costs;
  // Where DOS loads the program: its prefix (PSP) segment. The program owns
  // everything from there to the end of conventional memory.
  uint16_t program_segment = 0x0C00;
  // The digit typed at the program's first wait for a key, if any.
  int menu_digit = -1;
  // The sound card: present or not, and the base port it answers at.
  bool gus = true;
  uint16_t gus_port = 0x220;
  // Where its sound is taken: the line output, or (for comparing the
  // synthesiser with others) the DAC before the output stage.
  Gf1::Tap gus_tap = Gf1::Tap::line_output;
};

struct RunResult {
  int exit_status = 0;
  std::string abort_message;  // empty when the program ended through DOS
};

class Machine final : public MachineInput {
 public:
  using ProgramEntry = void (*)(void* program);

  Machine(const MachineConfig& config, HostLink& host, Drive& drive, TraceSink* trace = nullptr);
  ~Machine() override;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Runs the program until it terminates or the run is aborted.
  RunResult run(ProgramEntry entry, void* program);

  // MachineInput
  void press_key(uint8_t ascii, uint8_t scan_code) override { keyboard_.press(ascii, scan_code); }
  void request_stop() override;
  void give_up(const std::string& message, int exit_status) override {
    abort_run(message, exit_status);
  }
  // Ends the run at the next contact (the host gave up on the program).
  void abort_run(const std::string& message, int exit_status);
  // Presses `key.ascii` at virtual time `key.time_ns`.
  void schedule_key(const ScheduledKey& key) { keyboard_.schedule(key); }

  // What readers see of the machine.
  MachineView view() const { return MachineView(*this); }

  // --- the face, one contact each ---
  uint8_t port_in(uint16_t port);
  // Inline, with the quick path of the contact: the program's writes and
  // word reads (a sample upload is five port accesses a byte) come here.
  // Each ends in a jump to the device's handler, or to the contact's slow
  // path, which makes the access itself, so the usual access needs no frame.
  uint16_t port_in16(uint16_t port) {
    if (!contact_quickly(config_.costs.port_access_ns)) [[unlikely]] {
      return port_in16_with_events(port);
    }
    return bus_.read16(port);
  }
  void port_out(uint16_t port, uint8_t value) {
    if (!contact_quickly(config_.costs.port_access_ns)) [[unlikely]] {
      return port_out_with_events(port, value);
    }
    bus_.write8(port, value);
  }
  void port_out16(uint16_t port, uint16_t value) {
    if (!contact_quickly(config_.costs.port_access_ns)) [[unlikely]] {
      return port_out16_with_events(port, value);
    }
    bus_.write16(port, value);
  }
  // Inline too: the program's frame-buffer accesses, a byte or a row of a
  // picture at a time. A contact with nothing due takes the quick path and
  // calls nothing but the copy; the rest goes through the out-of-line part.
  uint8_t video_read(uint16_t offset) {
    if (!contact_quickly(config_.costs.video_byte_read_ns)) [[unlikely]] {
      return video_read_with_events(offset);
    }
    return vga_.read_window(offset);
  }
  void video_write(uint16_t offset, uint8_t value) {
    if (!contact_quickly(config_.costs.video_byte_write_ns)) [[unlikely]] {
      return video_write_with_events(offset, value);
    }
    vga_.write_window(offset, value);
  }
  void video_write_block(uint16_t offset, const uint8_t* source, uint16_t count) {
    // A source in the machine's memory ends where the memory does.
    count = static_cast<uint16_t>(memory_.readable(source, count));
    const int64_t cost_ns = (count + 3) / 4 * config_.costs.video_dword_write_ns;
    if (!contact_quickly(cost_ns)) [[unlikely]] {
      return video_write_block_with_events(offset, source, count, cost_ns);
    }
    vga_.write_window_block(offset, source, count);
  }
  uint8_t* far_pointer(uint16_t segment, uint16_t offset);
  face::FarAddress interrupt_routine_address(face::InterruptRoutine routine, void* context);
  void chain_interrupt(face::FarAddress previous);
  void disable_interrupts();
  void enable_interrupts();
  void spend_cycles(uint32_t cycles);
  // An event the program notes for the trace; takes no time.
  void program_trace(const char* event, const face::TraceValue* values, uint8_t count);
  // The same with a text first, and as many numbers as the event has room for.
  void program_trace(const char* event, const face::TraceText& text, const face::TraceValue* values,
                     uint8_t count);
  Bios& bios() { return bios_; }
  Dos& dos() { return dos_; }

  // --- for the host ---
  // Lets time pass to `t_ns`, delivering everything due on the way.
  void idle_until(int64_t t_ns);
  const CostModel& costs() const { return config_.costs; }

  // --- the devices, for tests (readers take view()) ---
  Clock& clock() { return clock_; }
  Bus& bus() { return bus_; }
  Memory& memory() { return memory_; }
  Vga& vga() { return vga_; }
  Pit& pit() { return pit_; }
  Pic& pic() { return pic_; }
  Keyboard& keyboard() { return keyboard_; }
  // The sound card, or null when the machine has none.
  Gf1* gf1() { return gf1_.get(); }
  bool interrupts_enabled() const { return interrupt_flag_; }
  int64_t frames() const { return vga_.retraces(); }
  int64_t interrupts_delivered() const { return interrupts_delivered_; }
  // Whose routine the timer vector points at.
  TimerVectorOwner timer_vector_owner() const;
  const Clock& clock() const { return clock_; }
  const Vga& vga() const { return vga_; }
  const Pit& pit() const { return pit_; }
  const Keyboard& keyboard() const { return keyboard_; }
  const Gf1* gf1() const { return gf1_.get(); }

 private:
  // What the BIOS and DOS reach of the machine: the machine's own calls,
  // so that its contacts stay out of every virtual table.
  class System final : public SystemLink {
   public:
    explicit System(Machine& machine) : machine_(machine) {}
    Memory& memory() override { return machine_.memory_; }
    Vga& vga() override { return machine_.vga_; }
    Keyboard& keyboard() override { return machine_.keyboard_; }
    const CostModel& costs() const override { return machine_.config_.costs; }
    void contact(int64_t cost_ns) override { machine_.contact(cost_ns); }
    void port_out(uint16_t port, uint8_t value) override { machine_.port_out(port, value); }
    void wait_for_key() override { machine_.wait_for_key(); }
    void trace(std::string_view event, std::initializer_list<TraceField> fields) override {
      machine_.trace(event, fields);
    }
    void console_output(std::string_view bytes) override { machine_.host_.console_output(bytes); }

   private:
    Machine& machine_;
  };
  // A contact of the BIOS's, DOS's or the machine's own.
  void contact(int64_t cost_ns) {
    if (contact_quickly(cost_ns)) return;
    contact_with_events(cost_ns);
  }
  // Waits until the keyboard buffer holds a key.
  void wait_for_key();
  void trace(std::string_view event, std::initializer_list<TraceField> fields);
  struct Routine {
    face::FarAddress address;
    uint32_t linear;  // the address's, for the lookup at every interrupt
    face::InterruptRoutine routine;
    void* context;
  };
  void add_routine(face::FarAddress address, face::InterruptRoutine routine, void* context);
  // The time of the next timer edge, retrace or scheduled key.
  int64_t next_event_ns() const {
    return std::min({vga_.next_retrace_ns(), pit_.next_event_or_never_ns(),
                     keyboard_.next_scheduled_or_never_ns()});
  }
  // A request the processor would take now.
  bool interrupt_waiting() const {
    return interrupt_flag_ && handler_depth_ == 0 && pic_.requests() != 0;
  }
  // Runs every event due by `limit_ns`; returns the time of the next.
  int64_t service_events(int64_t limit_ns);
  void deliver_interrupts();
  // Ends the run when a stop has waited too long for the foreground, which
  // has not run since `foreground_left_ns`.
  void end_if_stop_starved(int64_t foreground_left_ns);
  // The usual contact, a port access in a stretch where nothing falls due:
  // the clock moves on and that is all. False when the contact must go on
  // to contact_with_events.
  bool contact_quickly(int64_t cost_ns) {
    // Any foreground contact ends a polling run. Interrupt routines, which
    // run in the middle of one, do not: what their contacts do to it is
    // undone when they return (so the usual contact need not ask).
    last_read_port_ = -1;
    return clock_.advance_quickly(cost_ns);
  }
  // The port and frame-buffer accesses whose contact left the quick path:
  // the events first, then the access.
  [[gnu::noinline]] uint16_t port_in16_with_events(uint16_t port);
  [[gnu::noinline]] void port_out_with_events(uint16_t port, uint8_t value);
  [[gnu::noinline]] void port_out16_with_events(uint16_t port, uint16_t value);
  [[gnu::noinline]] uint8_t video_read_with_events(uint16_t offset);
  [[gnu::noinline]] void video_write_with_events(uint16_t offset, uint8_t value);
  [[gnu::noinline]] void video_write_block_with_events(uint16_t offset, const uint8_t* source,
                                                       uint16_t count, int64_t cost_ns);
  // A contact off the clock's quick path: it looks at what is due and
  // waiting, and opens the quick path again when nothing is.
  // Kept out of line, so that the quick path stays small where it is inlined.
  [[gnu::noinline]] void contact_with_events(int64_t cost_ns);
  // The program's trace event: `first` fields, then as many of `values` as
  // the event has room for.
  template <class... First>
  void program_trace_fields(const char* event, const face::TraceValue* values, uint8_t count,
                            const First&... first);
  void run_interrupt(uint8_t vector);
  void run_routine(face::FarAddress address, uint8_t vector);
  const Routine* find_routine(face::FarAddress address) const;
  void check_abort();
  // Hands the host the card's output up to now.
  void deliver_audio();

  MachineConfig config_;
  HostLink& host_;
  TraceSink* trace_;
  Clock clock_;
  // The last foreground port read, to notice a polling loop: beside the
  // clock, as every contact writes both.
  int last_read_port_ = -1;
  uint8_t last_read_value_ = 0;
  Bus bus_;
  Memory memory_;
  Pic pic_;
  Pit pit_;
  Vga vga_;
  Keyboard keyboard_;
  std::unique_ptr<Gf1> gf1_;
  System system_{*this};
  Bios bios_;
  Dos dos_;
  Picture picture_;
  std::vector<Routine> routines_;
  bool interrupt_flag_ = true;
  int handler_depth_ = 0;
  int64_t interrupts_delivered_ = 0;
  bool menu_digit_given_ = false;
  bool stop_requested_ = false;
  int64_t stop_requested_ns_ = 0;
  bool abort_pending_ = false;
  std::string abort_message_;
  int abort_status_ = 0;
};

// The machine whose program runs on this thread (for the face functions).
extern constinit thread_local Machine* running_machine;
inline Machine* current_machine() {
  return running_machine;
}

}  // namespace pc
