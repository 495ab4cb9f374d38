#include "pc/dos/dos.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "pc/bios/bios.h"
#include "pc/keyboard/keyboard.h"
#include "pc/memory.h"
#include "pc/run_end.h"
#include "pc/system_link.h"

namespace pc {

namespace {
constexpr char string_terminator = '$';
constexpr uint8_t access_mode_mask = 0x07;
constexpr uint8_t access_read_only = 0;
constexpr uint8_t access_read_write = 2;
constexpr size_t longest_printed_string = 0xFFFF;  // one segment
constexpr uint32_t psp_top_of_memory = 2;          // word: first segment past the program
constexpr uint16_t end_of_conventional_segment = 0xA000;

enum SeekOrigin : uint8_t { from_start = 0, from_current = 1, from_end = 2 };

face::DosResult success(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  return {false, ax, bx, dx};
}
face::DosResult failure(uint16_t error, uint16_t bx = 0) {
  return {true, error, bx, 0};
}

bool is_name_character(char c) {
  if (static_cast<unsigned char>(c) < 0x21) return false;
  static constexpr std::string_view forbidden = "\\/:*?\"<>|+=;,[].";
  return forbidden.find(c) == std::string_view::npos;
}
}  // namespace

std::string dos_file_name(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return {};
  if (dot != std::string_view::npos && extension.empty()) return {};
  std::string result;
  auto append = [&result](std::string_view part) {
    for (char c : part) {
      if (!is_name_character(c)) return false;
      result += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return true;
  };
  if (!append(base)) return {};
  if (!extension.empty()) {
    result += '.';
    if (!append(extension)) return {};
  }
  return result;
}

Dos::Dos(SystemLink& system, Bios& bios, Drive& drive, uint16_t program_segment)
    : system_(system),
      bios_(bios),
      drive_(drive),
      program_segment_(program_segment),
      arena_(system.memory(), program_segment, program_segment) {
  Memory& memory = system.memory();
  const uint32_t psp = linear_address(program_segment, 0);
  memory.write8(psp, 0xCD);  // int 20h, as every prefix begins
  memory.write8(psp + 1, 0x20);
  memory.write16(psp + psp_top_of_memory, end_of_conventional_segment);
}

void Dos::enter(uint8_t service) {
  system_.contact(system_.costs().service_call_ns);
  system_.trace("dos", {{"service", service}});
}

face::DosResult Dos::resize_memory(uint16_t segment, uint16_t paragraphs) {
  enter(dos_service::resize_memory);
  const ArenaResult result = arena_.resize(segment, paragraphs);
  if (result.error) return failure(result.error, result.largest);
  return success(0);
}

face::DosResult Dos::allocate_memory(uint16_t paragraphs) {
  enter(dos_service::allocate_memory);
  const ArenaResult result = arena_.allocate(paragraphs, program_segment_);
  if (result.error) return failure(result.error, result.largest);
  return success(result.segment);
}

face::DosResult Dos::free_memory(uint16_t segment) {
  enter(dos_service::free_memory);
  const ArenaResult result = arena_.release(segment);
  if (result.error) return failure(result.error);
  return success(0);
}

void Dos::print_string(const char* text) {
  enter(dos_service::print_string);
  // A string in the machine's memory ends at its end at the latest.
  const size_t longest = system_.memory().readable(text, longest_printed_string);
  size_t length = 0;
  while (length < longest && text[length] != string_terminator) ++length;
  for (size_t i = 0; i < length; ++i) bios_.teletype(static_cast<uint8_t>(text[i]));
  system_.console_output(std::string_view(text, length));
}

uint8_t Dos::read_char_no_echo() {
  enter(dos_service::char_input_no_echo);
  if (pending_scan_code_ >= 0) {
    const uint8_t scan = static_cast<uint8_t>(pending_scan_code_);
    pending_scan_code_ = -1;
    return scan;
  }
  system_.wait_for_key();
  const uint16_t key = system_.keyboard().take();
  const uint8_t ascii = static_cast<uint8_t>(key);
  if (ascii == 0) pending_scan_code_ = key >> 8;  // an extended key: 00h, then its scan code
  return ascii;
}

// The break key is not acted upon here: the program installs no handler of
// its own, and ending it without its shut-down would leave the timer
// interrupt pointing into a program that has gone. A Ctrl-C is a key like any.
uint8_t Dos::input_status() {
  enter(dos_service::input_status);
  return (pending_scan_code_ >= 0 || !system_.keyboard().empty()) ? 0xFF : 0x00;
}

Dos::OpenFile* Dos::file_of(uint16_t handle) {
  if (handle < first_file_handle || handle >= handle_count) return nullptr;
  OpenFile& open = files_[handle];
  return open.file ? &open : nullptr;
}

face::DosResult Dos::open_file(const char* name, uint8_t access_mode) {
  enter(dos_service::open_file);
  const uint8_t access = access_mode & access_mode_mask;
  if (access > access_read_write) return failure(dos_error::invalid_access_mode);
  const std::string_view requested(name);
  if (requested.find_first_of("\\/:") != std::string_view::npos) {
    return failure(dos_error::path_not_found);  // only the current directory exists
  }
  const std::string dos_name = dos_file_name(requested);
  if (dos_name.empty()) return failure(dos_error::file_not_found);
  // Nothing is written to this drive: it is shared read-only.
  if (access != access_read_only) return failure(dos_error::access_denied);
  int handle = first_file_handle;
  while (handle < handle_count && files_[handle].file) ++handle;
  if (handle == handle_count) return failure(dos_error::too_many_open_files);
  std::unique_ptr<DriveFile> file = drive_.open(dos_name);
  if (!file) return failure(dos_error::file_not_found);
  files_[handle] = {std::move(file), 0};
  return success(static_cast<uint16_t>(handle));
}

face::DosResult Dos::read_file(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count) {
  enter(dos_service::read_file);
  OpenFile* open = file_of(handle);
  if (!open) return failure(dos_error::invalid_handle);
  // A transfer stops at the end of the machine's memory (FFFF:FFFF) rather
  // than wrap. Every segment:offset lies below that end, so the room left
  // above the destination is never negative.
  const uint32_t destination = linear_address(segment, offset);
  const uint32_t room = memory_bytes - destination;
  const uint32_t wanted = std::min<uint32_t>(count, room);
  size_t got = 0;
  if (open->position < open->file->size()) {
    got = std::min<size_t>(
        open->file->read(open->position, system_.memory().at(destination, wanted), wanted), wanted);
  }
  open->position += static_cast<uint32_t>(got);
  return success(static_cast<uint16_t>(got));
}

face::DosResult Dos::seek_file(uint16_t handle, uint8_t origin, int32_t distance) {
  enter(dos_service::seek_file);
  OpenFile* open = file_of(handle);
  if (!open) return failure(dos_error::invalid_handle);
  int64_t base = 0;
  switch (origin) {
    case from_start:
      base = 0;
      break;
    case from_current:
      base = open->position;
      break;
    case from_end:
      base = open->file->size();
      break;
    default:
      return failure(dos_error::invalid_function);
  }
  // The pointer is a 32-bit number: a position before the start wraps
  // around, and reads from there find nothing.
  open->position = static_cast<uint32_t>(base + distance);
  return success(static_cast<uint16_t>(open->position), 0,
                 static_cast<uint16_t>(open->position >> 16));
}

face::DosResult Dos::close_file(uint16_t handle) {
  enter(dos_service::close_file);
  OpenFile* open = file_of(handle);
  if (!open) return failure(dos_error::invalid_handle);
  open->file.reset();
  return success(0);
}

void Dos::terminate(uint8_t status) {
  enter(dos_service::terminate);
  system_.trace("program_end", {{"status", status}});
  for (OpenFile& open : files_) open.file.reset();
  arena_.release_all(program_segment_);
  throw ProgramEnded{status};
}

int Dos::open_file_count() const {
  int count = 0;
  for (const OpenFile& open : files_) count += open.file ? 1 : 0;
  return count;
}

}  // namespace pc
