// The face for a real DOS machine: port instructions, the frame buffer at
// A000h through FS, the video BIOS and DOS through their interrupts, and the
// program's interrupt entries.
#include "dos/real_mode.h"
#include "pc/face.h"

namespace face {

namespace {

constexpr uint16_t video_segment = 0xA000;
constexpr uint16_t carry_flag = 0x0001;

// DOS services (AH) and the video BIOS services (AX or AH).
constexpr uint8_t dos_print = 0x09;
constexpr uint8_t dos_char_no_echo = 0x07;
constexpr uint8_t dos_status = 0x0B;
constexpr uint8_t dos_open = 0x3D;
constexpr uint8_t dos_close = 0x3E;
constexpr uint8_t dos_read = 0x3F;
constexpr uint8_t dos_seek = 0x42;
constexpr uint8_t dos_allocate = 0x48;
constexpr uint8_t dos_free = 0x49;
constexpr uint8_t dos_resize = 0x4A;
constexpr uint8_t dos_exit = 0x4C;
constexpr uint16_t video_set_mode = 0x0000;
constexpr uint16_t video_set_dac_block = 0x1012;

constexpr uint8_t control_c = 0x03;  // the key a break is taken as
constexpr uint8_t key_waiting = 0xFF;

uint16_t service(uint8_t ah, uint8_t al = 0) {
  return static_cast<uint16_t>(ah << 8 | al);
}

RealRegisters dos_registers(uint8_t ah, uint8_t al = 0) {
  RealRegisters r{};
  r.ax = service(ah, al);
  r.ds = program_segment;
  r.es = program_segment;
  return r;
}

DosResult result_of(const RealRegisters& r) {
  return {(r.flags & carry_flag) != 0, r.ax, r.bx, r.dx};
}

DosResult call(RealRegisters r) {
  call_dos(&r);
  return result_of(r);
}

// DS:DX at a byte of the program.
void point_ds_dx(RealRegisters& r, const void* pointer) {
  const real_mode::SegmentOffset at = real_mode::segment_offset(pointer);
  r.ds = at.segment;
  r.dx = at.offset;
}

struct InterruptEntry {
  InterruptRoutine routine;
  void* context;
};
// Which routine each assembly entry calls; filled as routines are asked for.
InterruptEntry interrupt_entries[interrupt_entry_count];

}  // namespace

uint8_t port_in(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}
uint16_t port_in16(uint16_t port) {
  uint16_t value;
  asm volatile("inw %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}
void port_out(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}
void port_out16(uint16_t port, uint16_t value) {
  asm volatile("outw %0, %1" : : "a"(value), "Nd"(port));
}

uint8_t video_read(uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(video_segment), "r"(static_cast<uint32_t>(offset))
               : "memory");
  return value;
}
void video_write(uint16_t offset, uint8_t value) {
  asm volatile("movw %w0, %%fs\n\tmovb %1, %%fs:(%2)"
               :
               : "r"(video_segment), "q"(value), "r"(static_cast<uint32_t>(offset))
               : "memory");
}
void video_write_block(uint16_t offset, const uint8_t* source, uint16_t count) {
  // ES is the frame buffer for the copy only: the compiler keeps ES = DS.
  uint32_t destination = offset;
  uint32_t double_words = count / 4u;
  uint32_t bytes = count % 4u;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w3, %%es\n\t"
      "addr32 rep movsl\n\t"
      "movl %4, %%ecx\n\t"
      "addr32 rep movsb\n\t"
      "popw %%es"
      : "+D"(destination), "+S"(source), "+c"(double_words)
      : "r"(video_segment), "r"(bytes)
      : "memory");
}

uint8_t* far_pointer(uint16_t segment, uint16_t offset) {
  // Below the program the offset wraps around 4 GB, which unreal mode's
  // 32-bit address arithmetic brings back to the right byte.
  return real_mode::program_pointer((static_cast<uint32_t>(segment) << 4) + offset);
}

void bios_set_video_mode(uint8_t mode) {
  RealRegisters r{};
  r.ax = static_cast<uint16_t>(video_set_mode | mode);
  call_video_bios(&r);
}
void bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t* rgb) {
  RealRegisters r{};
  r.ax = video_set_dac_block;
  r.bx = first;
  r.cx = count;
  const real_mode::SegmentOffset table = real_mode::segment_offset(rgb);
  r.es = table.segment;
  r.dx = table.offset;
  call_video_bios(&r);
}

uint16_t program_prefix_segment() {
  return prefix_segment;
}

DosResult dos_resize_memory(uint16_t segment, uint16_t paragraphs) {
  RealRegisters r = dos_registers(dos_resize);
  r.es = segment;
  r.bx = paragraphs;
  return call(r);
}
DosResult dos_allocate_memory(uint16_t paragraphs) {
  RealRegisters r = dos_registers(dos_allocate);
  r.bx = paragraphs;
  return call(r);
}
DosResult dos_free_memory(uint16_t segment) {
  RealRegisters r = dos_registers(dos_free);
  r.es = segment;
  return call(r);
}
void dos_print_string(const char* text) {
  RealRegisters r = dos_registers(dos_print);
  point_ds_dx(r, text);
  call_dos(&r);
}

// A break that DOS noticed counts as a key: the show ends as from any key,
// with the music stopped first, instead of DOS ending the program under the
// running timer interrupt.
uint8_t dos_read_char_no_echo() {
  if (break_requested) {
    break_requested = 0;
    return control_c;
  }
  RealRegisters r = dos_registers(dos_char_no_echo);
  call_dos(&r);
  return static_cast<uint8_t>(r.ax);
}
uint8_t dos_input_status() {
  RealRegisters r = dos_registers(dos_status);
  call_dos(&r);
  if (break_requested) return key_waiting;
  return static_cast<uint8_t>(r.ax);
}

DosResult dos_open_file(const char* name, uint8_t access_mode) {
  RealRegisters r = dos_registers(dos_open, access_mode);
  point_ds_dx(r, name);
  return call(r);
}
DosResult dos_read_file(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count) {
  RealRegisters r = dos_registers(dos_read);
  r.bx = handle;
  r.cx = count;
  r.ds = segment;
  r.dx = offset;
  return call(r);
}
DosResult dos_seek_file(uint16_t handle, uint8_t origin, int32_t distance) {
  RealRegisters r = dos_registers(dos_seek, origin);
  r.bx = handle;
  const auto bits = static_cast<uint32_t>(distance);
  r.cx = static_cast<uint16_t>(bits >> 16);
  r.dx = static_cast<uint16_t>(bits);
  return call(r);
}
DosResult dos_close_file(uint16_t handle) {
  RealRegisters r = dos_registers(dos_close);
  r.bx = handle;
  return call(r);
}
void dos_terminate(uint8_t status) {
  RealRegisters r = dos_registers(dos_exit, status);
  call_dos(&r);
  __builtin_unreachable();
}

// The instructions take their time themselves.
void spend_cycles(uint32_t) {}

FarAddress interrupt_routine_address(InterruptRoutine routine, void* context) {
  int free_entry = -1;
  for (int i = 0; i < interrupt_entry_count; ++i) {
    const InterruptEntry& entry = interrupt_entries[i];
    if (entry.routine == routine && entry.context == context) {
      return {interrupt_entry_offsets[i], program_segment};
    }
    if (!entry.routine && free_entry < 0) free_entry = i;
  }
  if (free_entry < 0) {
    dos_print_string("No interrupt entry left.\r\n$");
    dos_terminate(0xFF);
  }
  interrupt_entries[free_entry] = {routine, context};
  return {interrupt_entry_offsets[free_entry], program_segment};
}

void chain_interrupt(FarAddress previous) {
  chain_to_previous(static_cast<uint32_t>(previous.segment) << 16 | previous.offset);
}

void disable_interrupts() {
  asm volatile("cli" ::: "memory");
}
void enable_interrupts() {
  asm volatile("sti" ::: "memory");
}

// Nobody watches a real machine's trace.
void trace_event(const char*, const TraceValue*, uint8_t) {}
void trace_event(const char*, const TraceText&, const TraceValue*, uint8_t) {}

}  // namespace face

extern "C" void run_interrupt_entry(uint32_t number) {
  const face::InterruptEntry& entry = face::interrupt_entries[number];
  entry.routine(entry.context);
}
