#include "pc/dos/memory_arena.h"

#include <algorithm>

namespace pc {

namespace {
constexpr uint8_t mcb_more = 'M';
constexpr uint8_t mcb_last = 'Z';
constexpr uint16_t end_of_conventional_segment = 0xA000;
constexpr uint16_t free_owner = 0;
// A chain longer than this many blocks must be damaged.
constexpr int max_chain_length = 4096;
}  // namespace

MemoryArena::MemoryArena(Memory& memory, uint16_t first_segment, uint16_t owner)
    : memory_(memory), first_mcb_(static_cast<uint16_t>(first_segment - 1)) {
  write_block({first_mcb_, true, owner,
               static_cast<uint16_t>(end_of_conventional_segment - first_segment)});
}

bool MemoryArena::read_block(uint16_t mcb, Block& block) const {
  const uint32_t at = linear_address(mcb, 0);
  const uint8_t kind = memory_.read8(at);
  if (kind != mcb_more && kind != mcb_last) return false;
  block = {mcb, kind == mcb_last, memory_.read16(at + 1), memory_.read16(at + 3)};
  return true;
}

void MemoryArena::write_block(const Block& block) {
  const uint32_t at = linear_address(block.mcb, 0);
  memory_.write8(at, block.last ? mcb_last : mcb_more);
  memory_.write16(at + 1, block.owner);
  memory_.write16(at + 3, block.size);
}

void MemoryArena::merge_free_after(Block& block) {
  Block next;
  while (!block.last && read_block(static_cast<uint16_t>(block.mcb + 1 + block.size), next) &&
         next.owner == free_owner) {
    block.size = static_cast<uint16_t>(block.size + 1 + next.size);
    block.last = next.last;
  }
  write_block(block);
}

bool MemoryArena::find_block(uint16_t segment, Block& block) const {
  uint16_t mcb = first_mcb_;
  for (int i = 0; i < max_chain_length && read_block(mcb, block); ++i) {
    if (block.mcb + 1 == segment) return true;
    if (block.last) return false;
    mcb = static_cast<uint16_t>(mcb + 1 + block.size);
  }
  return false;
}

ArenaResult MemoryArena::allocate(uint16_t paragraphs, uint16_t owner) {
  uint16_t mcb = first_mcb_;
  uint16_t largest = 0;
  Block block;
  for (int i = 0; i < max_chain_length; ++i) {
    if (!read_block(mcb, block)) return {dos_error::arena_trashed, 0, 0};
    if (block.owner == free_owner) {
      merge_free_after(block);
      if (block.size >= paragraphs) {
        if (block.size > paragraphs) {  // split: the rest stays free
          const Block rest{static_cast<uint16_t>(block.mcb + 1 + paragraphs), block.last,
                           free_owner, static_cast<uint16_t>(block.size - paragraphs - 1)};
          write_block(rest);
          block.last = false;
          block.size = paragraphs;
        }
        block.owner = owner;
        write_block(block);
        return {0, static_cast<uint16_t>(block.mcb + 1), 0};
      }
      largest = std::max(largest, block.size);
    }
    if (block.last) break;
    mcb = static_cast<uint16_t>(mcb + 1 + block.size);
  }
  return {dos_error::insufficient_memory, 0, largest};
}

ArenaResult MemoryArena::release(uint16_t segment) {
  Block block;
  if (!find_block(segment, block)) return {dos_error::invalid_block, 0, 0};
  block.owner = free_owner;
  write_block(block);
  return {0, segment, 0};
}

ArenaResult MemoryArena::resize(uint16_t segment, uint16_t paragraphs) {
  Block block;
  if (!find_block(segment, block)) return {dos_error::invalid_block, 0, 0};
  if (paragraphs > block.size) {
    // Grow into the free blocks that follow, as far as they reach.
    const uint16_t owner = block.owner;
    block.owner = free_owner;
    merge_free_after(block);
    block.owner = owner;
    if (block.size < paragraphs) {
      // DOS leaves the block enlarged to the maximum and reports it.
      write_block(block);
      return {dos_error::insufficient_memory, 0, block.size};
    }
  }
  if (paragraphs < block.size) {
    const Block rest{static_cast<uint16_t>(block.mcb + 1 + paragraphs), block.last, free_owner,
                     static_cast<uint16_t>(block.size - paragraphs - 1)};
    block.size = paragraphs;
    block.last = false;
    Block merged = rest;
    write_block(rest);
    merge_free_after(merged);
  }
  write_block(block);
  return {0, segment, 0};
}

void MemoryArena::release_all(uint16_t owner) {
  uint16_t mcb = first_mcb_;
  Block block;
  for (int i = 0; i < max_chain_length && read_block(mcb, block); ++i) {
    if (block.owner == owner) {
      block.owner = free_owner;
      write_block(block);
    }
    if (block.last) return;
    mcb = static_cast<uint16_t>(mcb + 1 + block.size);
  }
}

uint16_t MemoryArena::largest_free() const {
  uint16_t mcb = first_mcb_;
  uint16_t largest = 0;
  uint32_t run = 0;
  bool in_run = false;
  Block block;
  for (int i = 0; i < max_chain_length && read_block(mcb, block); ++i) {
    if (block.owner == free_owner) {
      run = in_run ? run + 1 + block.size : block.size;
      in_run = true;
      largest = static_cast<uint16_t>(std::max<uint32_t>(largest, std::min<uint32_t>(run, 0xFFFF)));
    } else {
      in_run = false;
    }
    if (block.last) break;
    mcb = static_cast<uint16_t>(mcb + 1 + block.size);
  }
  return largest;
}

}  // namespace pc
