#include "pc/machine.h"

#include <algorithm>
#include <cstdio>

#include "pc/run_end.h"

namespace pc {

constinit thread_local Machine* running_machine = nullptr;

namespace {

// Where the program's interrupt routines are entered: a far address in the
// program's code for each routine it registers.
constexpr uint16_t routine_offset_step = 0x10;
constexpr uint16_t first_routine_offset = 0x0100;
constexpr uint16_t code_segment_offset = 0x10;  // code follows the 256-byte prefix
constexpr int bios_routine_count = 2;           // the timer routine and the bare IRET
constexpr uint8_t stop_key_ascii = 0x1B;        // Esc
// A stop the program has not had a moment to take in this long of
// back-to-back interrupts ends the run, with this status (a run given up).
constexpr int64_t stop_starved_ns = 1'000'000'000;
constexpr int stop_starved_status = 3;
// A host that waits in real time lets this much pass per wait step.
constexpr int64_t idle_step_ns = 2'000'000;
// The VGA's windows end here and the ROMs begin.
constexpr uint32_t device_windows_end = 0xC0000;

uint32_t linear(face::FarAddress address) {
  return linear_address(address.segment, address.offset);
}
}  // namespace

Machine::Machine(const MachineConfig& config, HostLink& host, Drive& drive, TraceSink* trace)
    : config_(config),
      host_(host),
      trace_(trace),
      pic_(bus_),
      pit_(bus_, clock_, pic_),
      vga_(bus_, clock_),
      keyboard_(memory_, clock_),
      gf1_(config.gus ? std::make_unique<Gf1>(bus_, clock_, config.gus_port, config.gus_tap)
                      : nullptr),
      bios_(system_),
      dos_(system_, bios_, drive, config.program_segment) {
  bios_.power_on();
  const face::InterruptRoutine bios_timer = [](void* bios) {
    static_cast<Bios*>(bios)->timer_interrupt();
  };
  const face::InterruptRoutine iret_only = [](void*) {};
  add_routine(bios_address::timer_routine, bios_timer, &bios_);
  add_routine(bios_address::bare_iret, iret_only, nullptr);
  bus_.on_unclaimed([this](uint16_t port, bool write) {
    this->trace("unclaimed_port", {{"port", port}, {"access", write ? "write" : "read"}});
  });
}

Machine::~Machine() = default;

RunResult Machine::run(ProgramEntry entry, void* program) {
  Machine* const previous = running_machine;
  running_machine = this;
  RunResult result;
  try {
    entry(program);
    // A program that returns ends as DOS would end it: status 0.
    result.exit_status = 0;
  } catch (const ProgramEnded& ended) {
    result.exit_status = ended.status;
  } catch (const RunAborted& aborted) {
    result.exit_status = aborted.exit_status();
    result.abort_message = aborted.what();
  }
  deliver_audio();
  running_machine = previous;
  return result;
}

void Machine::request_stop() {
  if (stop_requested_) return;
  stop_requested_ = true;
  stop_requested_ns_ = clock_.now_ns();
  if (timer_vector_owner() == TimerVectorOwner::program) {
    // The music runs: let the show end through its own shut-down.
    keyboard_.press(stop_key_ascii, scan_code_for(stop_key_ascii));
  } else {
    abort_run("", 0);
  }
}

void Machine::abort_run(const std::string& message, int exit_status) {
  abort_pending_ = true;
  clock_.end_quick_path();
  abort_message_ = message;
  abort_status_ = exit_status;
}

void Machine::check_abort() {
  if (!abort_pending_) return;
  abort_pending_ = false;
  throw RunAborted(abort_message_, abort_status_);
}

void Machine::trace(std::string_view event, std::initializer_list<TraceField> fields) {
  if (trace_) trace_->record(clock_.now_ns(), vga_.retraces(), event, fields);
}

TimerVectorOwner Machine::timer_vector_owner() const {
  const face::FarAddress vector{memory_.read16(timer_interrupt_vector * 4),
                                memory_.read16(timer_interrupt_vector * 4 + 2)};
  const uint32_t address = linear(vector);
  if (address == linear(bios_address::timer_routine)) return TimerVectorOwner::bios;
  // The BIOS's own routines come first; the bare IRET is no one's timer.
  const Routine* routine = find_routine(vector);
  const bool program_routine = routine && routine - routines_.data() >= bios_routine_count;
  return program_routine ? TimerVectorOwner::program : TimerVectorOwner::other;
}

void Machine::deliver_audio() {
  const int64_t now = clock_.now_ns();
  if (!gf1_) {
    host_.audio({nullptr, 0, 0, 1, now});
    return;
  }
  for (const AudioBlock& block : gf1_->take_output(now)) host_.audio(block);
}

// --- time and events --------------------------------------------------------

int64_t Machine::service_events(int64_t limit_ns) {
  int64_t next = 0;
  for (;;) {
    check_abort();
    const int64_t pit_at = pit_.next_event_ns();
    const int64_t key_at = keyboard_.next_scheduled_ns();
    next = next_event_ns();
    if (next > limit_ns) break;
    clock_.advance_to(next);
    if (next == pit_at) {
      pit_.run_event();
    } else if (next == key_at) {
      keyboard_.run_scheduled();
    } else {
      if (host_.wants_picture(vga_.retraces())) {
        vga_.run_retrace(&picture_);
        host_.present(picture_);
      } else {
        vga_.run_retrace(nullptr);
      }
      deliver_audio();
      host_.pace(clock_.now_ns(), *this);
    }
    deliver_interrupts();
  }
  // A handler run now may have moved the next event (reprogrammed the timer).
  const int64_t delivered = interrupts_delivered_;
  deliver_interrupts();
  return interrupts_delivered_ == delivered ? next : next_event_ns();
}

void Machine::deliver_interrupts() {
  // Until this returns the foreground does not run: a handler that takes
  // longer than its timer's period is followed by the next request at once,
  // for ever, and a stop that waits for the program to take its key would
  // never be taken.
  if (!interrupt_waiting()) return;  // the usual call
  const int64_t foreground_left_ns = clock_.now_ns();
  do {
    const int irq = pic_.deliverable();
    if (irq < 0) return;
    if (stop_requested_) end_if_stop_starved(foreground_left_ns);
    pic_.acknowledge(irq);
    run_interrupt(static_cast<uint8_t>(pic_first_vector + irq));
  } while (interrupt_waiting());
}

void Machine::end_if_stop_starved(int64_t foreground_left_ns) {
  const int64_t waited_ns = clock_.now_ns() - std::max(foreground_left_ns, stop_requested_ns_);
  if (waited_ns < stop_starved_ns) return;
  throw RunAborted(
      "the timer interrupt left the program no time to end the show: each one took longer than "
      "the timer's period",
      stop_starved_status);
}

void Machine::run_interrupt(uint8_t vector) {
  const face::FarAddress target{memory_.read16(vector * 4u), memory_.read16(vector * 4u + 2)};
  const bool saved_flag = interrupt_flag_;
  interrupt_flag_ = false;  // the processor clears IF on entry; IRET restores it
  ++handler_depth_;
  ++interrupts_delivered_;
  struct Leave {
    Machine& machine;
    bool flag;
    int last_read_port;  // the foreground's polling run goes on
    ~Leave() {
      --machine.handler_depth_;
      machine.interrupt_flag_ = flag;
      machine.last_read_port_ = last_read_port;
      machine.clock_.end_quick_path();  // a request may be waiting for this
    }
  } leave{*this, saved_flag, last_read_port_};
  run_routine(target, vector);
}

const Machine::Routine* Machine::find_routine(face::FarAddress address) const {
  const uint32_t at = linear(address);
  for (const Routine& routine : routines_) {
    if (routine.linear == at) return &routine;
  }
  return nullptr;
}

void Machine::run_routine(face::FarAddress address, uint8_t vector) {
  const Routine* routine = find_routine(address);
  if (!routine) {
    char where[48];
    std::snprintf(where, sizeof where, "interrupt %02Xh jumped to %04X:%04X", vector,
                  address.segment, address.offset);
    throw RunAborted(std::string(where) + ", where no code is", 4);
  }
  routine->routine(routine->context);
}

void Machine::contact_with_events(int64_t cost_ns) {
  const int64_t access_end_ns = clock_.now_ns() + cost_ns;
  if (next_event_ns() > access_end_ns && !abort_pending_ && !interrupt_waiting()) {
    // Nothing due, nothing waiting: so it stays until the next event unless
    // something brings one forward.
    clock_.open_quick_path(next_event_ns());
    clock_.advance_to(access_end_ns);
    return;
  }
  clock_.end_quick_path();
  int64_t next = service_events(clock_.now_ns());
  // What falls due while the access takes its time (a timer interrupt above
  // all) is taken on the way, as the processor takes an interrupt in the
  // middle of a long stretch of work, rather than collapsed into one at the
  // next contact; the time its handler takes adds to the access's.
  int64_t remaining_ns = cost_ns;
  for (;;) {
    const int64_t end_ns = clock_.now_ns() + remaining_ns;
    if (next > end_ns) {
      clock_.advance_to(end_ns);
      return;
    }
    remaining_ns = end_ns - next;
    next = service_events(next);
  }
}

void Machine::idle_until(int64_t t_ns) {
  service_events(t_ns);
  clock_.advance_to(t_ns);
}

void Machine::wait_for_key() {
  while (keyboard_.empty()) {
    check_abort();
    if (config_.menu_digit >= 0 && !menu_digit_given_) {
      // The digit the user gave for the menu, typed when the program asks.
      menu_digit_given_ = true;
      keyboard_.press(static_cast<uint8_t>('0' + config_.menu_digit));
    } else if (keyboard_.has_scheduled()) {
      idle_until(keyboard_.next_scheduled_ns());
    } else if (host_.real_time()) {
      idle_until(clock_.now_ns() + idle_step_ns);
      host_.pace(clock_.now_ns(), *this);
    } else {
      throw RunAborted("the program waits for a key that no option provides", 3);
    }
  }
}

// --- the face ---------------------------------------------------------------

uint8_t Machine::port_in(uint16_t port) {
  const int previous_port = last_read_port_;
  const uint8_t previous_value = last_read_value_;
  contact(config_.costs.port_access_ns);
  const uint8_t value = bus_.read8(port);
  if (handler_depth_ == 0) {
    // The same value read twice in a row from a port that can say when it
    // changes: the program polls it, so let time run to that change.
    if (port == previous_port && value == previous_value) {
      const int64_t change = bus_.next_change_ns(port);
      if (change > clock_.now_ns()) idle_until(change);
    }
    last_read_port_ = port;
    last_read_value_ = value;
  }
  return value;
}

uint16_t Machine::port_in16_with_events(uint16_t port) {
  contact_with_events(config_.costs.port_access_ns);
  return bus_.read16(port);
}

void Machine::port_out_with_events(uint16_t port, uint8_t value) {
  contact_with_events(config_.costs.port_access_ns);
  bus_.write8(port, value);
}

void Machine::port_out16_with_events(uint16_t port, uint16_t value) {
  contact_with_events(config_.costs.port_access_ns);
  bus_.write16(port, value);
}

void Machine::spend_cycles(uint32_t cycles) {
  contact(int64_t{cycles} * config_.costs.cpu_cycle_ps / 1000);
}

uint8_t Machine::video_read_with_events(uint16_t offset) {
  contact_with_events(config_.costs.video_byte_read_ns);
  return vga_.read_window(offset);
}

void Machine::video_write_with_events(uint16_t offset, uint8_t value) {
  contact_with_events(config_.costs.video_byte_write_ns);
  vga_.write_window(offset, value);
}

void Machine::video_write_block_with_events(uint16_t offset, const uint8_t* source, uint16_t count,
                                            int64_t cost_ns) {
  contact_with_events(cost_ns);
  vga_.write_window_block(offset, source, count);
}

uint8_t* Machine::far_pointer(uint16_t segment, uint16_t offset) {
  const uint32_t address = linear_address(segment, offset);
  // The pointer reaches to the end of its segment.
  const uint32_t reach = 0x10000u - offset;
  // Device windows are reached through their own contacts: a pointer into
  // them, or one whose segment runs on into them from below (9FFF:0000),
  // would see bytes the VGA never shows.
  if (address + reach > conventional_memory_bytes && address < device_windows_end) {
    char where[80];
    std::snprintf(where, sizeof where, "the program took a far pointer to %04X:%04X", segment,
                  offset);
    const char* what = address >= conventional_memory_bytes
                           ? ", in the video memory, which it reaches only by port"
                           : ", whose segment runs on into the video memory, which it reaches "
                             "only by port";
    throw RunAborted(std::string(where) + what, 4);
  }
  // Its segment's end lies inside the machine's memory for every segment,
  // FFFFh too.
  return memory_.at(address, reach);
}

face::FarAddress Machine::interrupt_routine_address(face::InterruptRoutine routine, void* context) {
  for (const Routine& known : routines_) {
    if (known.routine == routine && known.context == context) return known.address;
  }
  const auto program_routines = static_cast<int>(routines_.size()) - bios_routine_count;
  const face::FarAddress address{
      static_cast<uint16_t>(first_routine_offset + program_routines * routine_offset_step),
      static_cast<uint16_t>(dos_.program_segment() + code_segment_offset)};
  add_routine(address, routine, context);
  return address;
}

void Machine::add_routine(face::FarAddress address, face::InterruptRoutine routine, void* context) {
  routines_.push_back({address, linear(address), routine, context});
}

void Machine::chain_interrupt(face::FarAddress previous) {
  run_routine(previous, timer_interrupt_vector);
}

void Machine::disable_interrupts() {
  contact(0);
  interrupt_flag_ = false;
}

void Machine::enable_interrupts() {
  contact(0);
  interrupt_flag_ = true;
  clock_.end_quick_path();  // a request may be waiting for this
  if (handler_depth_ == 0) deliver_interrupts();
}

}  // namespace pc

namespace pc {

void Machine::program_trace(const char* event, const face::TraceValue* values, uint8_t count) {
  program_trace_fields(event, values, count);
}

void Machine::program_trace(const char* event, const face::TraceText& text,
                            const face::TraceValue* values, uint8_t count) {
  program_trace_fields(event, values, count, TraceField(text.name, text.text));
}

template <class... First>
void Machine::program_trace_fields(const char* event, const face::TraceValue* values, uint8_t count,
                                   const First&... first) {
  // More values than an event holds beside `first`: the first ones are traced.
  constexpr int room = face::trace_values_max - static_cast<int>(sizeof...(First));
  auto field = [values](int i) { return TraceField(values[i].name, values[i].value); };
  switch (std::min<int>(count, room)) {
    case 0:
      trace(event, {first...});
      break;
    case 1:
      trace(event, {first..., field(0)});
      break;
    case 2:
      trace(event, {first..., field(0), field(1)});
      break;
    case 3:
      trace(event, {first..., field(0), field(1), field(2)});
      break;
    default:
      if constexpr (room >= 4) trace(event, {first..., field(0), field(1), field(2), field(3)});
  }
}

}  // namespace pc
