// The face, for a program hosted on the stand-in PC: each function is a
// contact with the machine the program runs on.
#include "pc/face.h"

#include "pc/check.h"
#include "pc/machine.h"

namespace face {

namespace {
pc::Machine& machine() {
  pc::Machine* running = pc::current_machine();
  pc::check(running != nullptr, "a face function was called outside Machine::run");
  return *running;
}
}  // namespace

uint8_t port_in(uint16_t port) {
  return machine().port_in(port);
}
uint16_t port_in16(uint16_t port) {
  return machine().port_in16(port);
}
void port_out(uint16_t port, uint8_t value) {
  machine().port_out(port, value);
}
void port_out16(uint16_t port, uint16_t value) {
  machine().port_out16(port, value);
}

uint8_t video_read(uint16_t offset) {
  return machine().video_read(offset);
}
void video_write(uint16_t offset, uint8_t value) {
  machine().video_write(offset, value);
}
void video_write_block(uint16_t offset, const uint8_t* source, uint16_t count) {
  machine().video_write_block(offset, source, count);
}

uint8_t* far_pointer(uint16_t segment, uint16_t offset) {
  return machine().far_pointer(segment, offset);
}

void bios_set_video_mode(uint8_t mode) {
  machine().bios().set_video_mode(mode);
}
void bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t* rgb) {
  machine().bios().set_dac_block(first, count, rgb);
}

uint16_t program_prefix_segment() {
  return machine().dos().program_segment();
}
DosResult dos_resize_memory(uint16_t segment, uint16_t paragraphs) {
  return machine().dos().resize_memory(segment, paragraphs);
}
DosResult dos_allocate_memory(uint16_t paragraphs) {
  return machine().dos().allocate_memory(paragraphs);
}
DosResult dos_free_memory(uint16_t segment) {
  return machine().dos().free_memory(segment);
}
void dos_print_string(const char* text) {
  machine().dos().print_string(text);
}
uint8_t dos_read_char_no_echo() {
  return machine().dos().read_char_no_echo();
}
uint8_t dos_input_status() {
  return machine().dos().input_status();
}
DosResult dos_open_file(const char* name, uint8_t access_mode) {
  return machine().dos().open_file(name, access_mode);
}
DosResult dos_read_file(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count) {
  return machine().dos().read_file(handle, segment, offset, count);
}
DosResult dos_seek_file(uint16_t handle, uint8_t origin, int32_t distance) {
  return machine().dos().seek_file(handle, origin, distance);
}
DosResult dos_close_file(uint16_t handle) {
  return machine().dos().close_file(handle);
}
void dos_terminate(uint8_t status) {
  machine().dos().terminate(status);
}

FarAddress interrupt_routine_address(InterruptRoutine routine, void* context) {
  return machine().interrupt_routine_address(routine, context);
}
void chain_interrupt(FarAddress previous) {
  machine().chain_interrupt(previous);
}
void spend_cycles(uint32_t cycles) {
  machine().spend_cycles(cycles);
}

void disable_interrupts() {
  machine().disable_interrupts();
}
void enable_interrupts() {
  machine().enable_interrupts();
}

void trace_event(const char* event, const TraceValue* values, uint8_t count) {
  machine().program_trace(event, values, count);
}

void trace_event(const char* event, const TraceText& text, const TraceValue* values,
                 uint8_t count) {
  machine().program_trace(event, text, values, count);
}

}  // namespace face
