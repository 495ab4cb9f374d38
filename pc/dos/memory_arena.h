// DOS's memory arena: a chain of memory control blocks (MCBs) in
// conventional memory, one paragraph before each block. Byte 0 is 'M' (more
// follow) or 'Z' (the last), word 1 the owner's PSP (0: free), word 3 the
// block's size in paragraphs.
#pragma once

#include <cstdint>

#include "pc/memory.h"

namespace pc {

namespace dos_error {
constexpr uint16_t invalid_function = 0x01;
constexpr uint16_t file_not_found = 0x02;
constexpr uint16_t path_not_found = 0x03;
constexpr uint16_t too_many_open_files = 0x04;
constexpr uint16_t access_denied = 0x05;
constexpr uint16_t invalid_handle = 0x06;
constexpr uint16_t arena_trashed = 0x07;
constexpr uint16_t insufficient_memory = 0x08;
constexpr uint16_t invalid_block = 0x09;
constexpr uint16_t invalid_access_mode = 0x0C;
}  // namespace dos_error

struct ArenaResult {
  uint16_t error;    // 0 on success
  uint16_t segment;  // the block, for an allocation
  uint16_t largest;  // with insufficient memory: the most that would fit
};

class MemoryArena {
 public:
  // One block owned by `owner` from `first_segment` to the end of
  // conventional memory, as a program is started with all of it.
  MemoryArena(Memory& memory, uint16_t first_segment, uint16_t owner);

  ArenaResult allocate(uint16_t paragraphs, uint16_t owner);
  ArenaResult release(uint16_t segment);
  ArenaResult resize(uint16_t segment, uint16_t paragraphs);
  // Frees every block `owner` holds (at program end).
  void release_all(uint16_t owner);

  uint16_t largest_free() const;

 private:
  struct Block {
    uint16_t mcb;  // segment of the control block
    bool last;
    uint16_t owner;
    uint16_t size;
  };
  bool read_block(uint16_t mcb, Block& block) const;
  void write_block(const Block& block);
  // Joins the free blocks that follow `block` onto it (if it is free).
  void merge_free_after(Block& block);
  bool find_block(uint16_t segment, Block& block) const;

  Memory& memory_;
  uint16_t first_mcb_;
};

}  // namespace pc
