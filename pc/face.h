// What a DOS program sees of the PC it runs on.
//
// intro/ includes nothing else from outside itself. Every function here is
// one machine contact: an I/O port access, a frame-buffer access, a BIOS or
// DOS service, the interrupt vector table, or the interrupt flag. The hosted
// PC implements these by dispatching to the machine the program runs on; a
// real-mode build implements them with port instructions and interrupts.
//
// Freestanding: fixed-width integers only, no runtime-needing headers.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace face {

// --- I/O ports --------------------------------------------------------------
uint8_t port_in(uint16_t port);
uint16_t port_in16(uint16_t port);
void port_out(uint16_t port, uint8_t value);
void port_out16(uint16_t port, uint16_t value);

// --- The video frame buffer window at segment A000h --------------------------
uint8_t video_read(uint16_t offset);
void video_write(uint16_t offset, uint8_t value);
// A block copy into the window, four bytes at a time (rep movsd).
void video_write_block(uint16_t offset, const uint8_t* source, uint16_t count);

// --- Conventional memory -----------------------------------------------------
// The byte at segment:offset. The bytes from there to the end of the segment
// (segment:FFFFh) can be addressed through the pointer, as through a far
// pointer; segment FFFFh reaches 64 KB less 16 bytes past the first megabyte.
// The video windows (A0000h-BFFFFh) are reached through the functions above.
uint8_t* far_pointer(uint16_t segment, uint16_t offset);

// --- Video BIOS (interrupt 10h) ---------------------------------------------
void bios_set_video_mode(uint8_t mode);  // service 00h
// Service 1012h: `count` DAC entries from `first`, three bytes each (r, g, b).
void bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t* rgb);

// --- The program's start --------------------------------------------------------
// The segment of the program's prefix (PSP), as DOS hands it over at entry.
uint16_t program_prefix_segment();

// --- DOS (interrupt 21h) ----------------------------------------------------
// A DOS call's outcome: carry clear on success; `ax` holds the result or,
// with carry set, DOS's error code; `bx` and `dx` as the service leaves them.
struct DosResult {
  bool carry;
  uint16_t ax;
  uint16_t bx;
  uint16_t dx;
};

DosResult dos_resize_memory(uint16_t segment, uint16_t paragraphs);  // 4Ah
DosResult dos_allocate_memory(uint16_t paragraphs);                  // 48h
DosResult dos_free_memory(uint16_t segment);                         // 49h
void dos_print_string(const char* text);                             // 09h, text ends at '$'
uint8_t dos_read_char_no_echo();                                     // 07h, waits
uint8_t dos_input_status();  // 0Bh: FFh a character waits, 00h none
DosResult dos_open_file(const char* name, uint8_t access_mode);  // 3Dh
DosResult dos_read_file(uint16_t handle, uint16_t segment, uint16_t offset,
                        uint16_t count);  // 3Fh
// 42h: moves the file pointer; the new position is dx:ax.
DosResult dos_seek_file(uint16_t handle, uint8_t origin, int32_t distance);
DosResult dos_close_file(uint16_t handle);        // 3Eh
[[noreturn]] void dos_terminate(uint8_t status);  // 4Ch

// --- The processor -----------------------------------------------------------
// The program's own computation between two contacts, in clock cycles of the
// 386 it was written for (counted from its inner loops' instructions). A
// machine that runs the program natively lets that much time pass at its
// processor's clock; on a real 386 the instructions take the time themselves
// and this costs nothing.
void spend_cycles(uint32_t cycles);

// --- Interrupts -------------------------------------------------------------
// A real-mode far address, as the vector table at 0000:0000 holds them.
struct FarAddress {
  uint16_t offset;
  uint16_t segment;
};

// An interrupt routine of the program. `context` is how it reaches its state.
using InterruptRoutine = void (*)(void* context);

// The far address under which `routine` is entered when a vector points at it.
FarAddress interrupt_routine_address(InterruptRoutine routine, void* context);
// Ends an interrupt routine by continuing in the routine at `previous`, with
// the interrupt's return frame as it was at entry; that routine returns from
// the interrupt.
void chain_interrupt(FarAddress previous);

void disable_interrupts();  // cli
void enable_interrupts();   // sti

// --- The machine's trace ------------------------------------------------------
// A named event with up to four numbers, for whoever watches the program run
// (the hosted PC writes it to its trace). No machine contact: it costs no
// time, and a real-mode build makes it a no-op.
struct TraceValue {
  const char* name;
  int32_t value;
};
constexpr uint8_t trace_values_max = 4;
void trace_event(const char* event, const TraceValue* values, uint8_t count);
// An event with a text as well: a name the program gives what it begins (a
// scene's, say), which is not a number. The text is its own field, `name`
// beside `text`, rather than a member of every TraceValue: the numbers the
// music traces from its interrupt stay as small as they are, and a reader
// takes the text as it stands, with nothing to decode. The text need last
// only for the call; up to three numbers go with it.
struct TraceText {
  const char* name;
  const char* text;
};
void trace_event(const char* event, const TraceText& text, const TraceValue* values, uint8_t count);

}  // namespace face
