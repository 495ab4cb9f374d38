// DOS: the services a program asks of interrupt 21h — memory blocks, the
// console, files of the current directory, and termination.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "pc/dos/drive.h"
#include "pc/dos/memory_arena.h"
#include "pc/face.h"

namespace pc {

class Bios;
class SystemLink;

namespace dos_service {
constexpr uint8_t char_input_no_echo = 0x07;
constexpr uint8_t print_string = 0x09;
constexpr uint8_t input_status = 0x0B;
constexpr uint8_t open_file = 0x3D;
constexpr uint8_t close_file = 0x3E;
constexpr uint8_t read_file = 0x3F;
constexpr uint8_t seek_file = 0x42;
constexpr uint8_t allocate_memory = 0x48;
constexpr uint8_t free_memory = 0x49;
constexpr uint8_t resize_memory = 0x4A;
constexpr uint8_t terminate = 0x4C;
}  // namespace dos_service

// A name DOS accepts for a file of the current directory: 1-8 characters,
// optionally a dot and 1-3 more, none of them a separator, drive or
// wildcard. Returns the upper-case form, or an empty string.
std::string dos_file_name(std::string_view name);

class Dos {
 public:
  Dos(SystemLink& system, Bios& bios, Drive& drive, uint16_t program_segment);

  uint16_t program_segment() const { return program_segment_; }
  face::DosResult resize_memory(uint16_t segment, uint16_t paragraphs);
  face::DosResult allocate_memory(uint16_t paragraphs);
  face::DosResult free_memory(uint16_t segment);
  void print_string(const char* text);
  uint8_t read_char_no_echo();
  uint8_t input_status();
  face::DosResult open_file(const char* name, uint8_t access_mode);
  face::DosResult read_file(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count);
  face::DosResult seek_file(uint16_t handle, uint8_t origin, int32_t distance);
  face::DosResult close_file(uint16_t handle);
  [[noreturn]] void terminate(uint8_t status);

  int open_file_count() const;
  MemoryArena& arena() { return arena_; }

 private:
  struct OpenFile {
    std::unique_ptr<DriveFile> file;
    uint32_t position = 0;
  };
  void enter(uint8_t service);
  OpenFile* file_of(uint16_t handle);

  SystemLink& system_;
  Bios& bios_;
  Drive& drive_;
  uint16_t program_segment_;
  MemoryArena arena_;
  // Handles 0-4 are the standard devices; files get 5 onwards.
  static constexpr int first_file_handle = 5;
  static constexpr int handle_count = 20;
  std::array<OpenFile, handle_count> files_;
  // Byte two of an extended key, returned by the next character read.
  int pending_scan_code_ = -1;
};

}  // namespace pc
