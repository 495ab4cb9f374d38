// The machine's memory as real mode addresses it: 640 KB of conventional
// memory, then the device windows and the ROMs, and above the first megabyte
// the 64 KB less 16 bytes that segment FFFFh reaches (FFFF:0010 to
// FFFF:FFFF). Device windows (A0000h-BFFFFh) are not backed here; they go
// through the VGA.
//
// Those last bytes are there, rather than an 8086's wrap to address 0, for
// the sake of the far pointers the program is handed: a host pointer reaches
// its 64 KB by plain arithmetic and cannot wrap, so every byte a segment
// reaches must exist behind it. A 386 with its A20 line enabled, as DOS
// leaves it when it loads itself high, addresses them the same way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pc/check.h"
#include "pc/zeroed_bytes.h"

namespace pc {

constexpr uint32_t conventional_memory_bytes = 640u * 1024u;
constexpr uint16_t video_window_segment = 0xA000;

constexpr uint32_t linear_address(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}

// One past FFFF:FFFF, the highest address real mode reaches.
constexpr uint32_t memory_bytes = linear_address(0xFFFF, 0xFFFF) + 1;
// What a read finds where no memory is.
constexpr uint8_t open_bus_byte = 0xFF;

class Memory {
 public:
  Memory() : bytes_(memory_bytes) {}

  // The byte at `address`, with the `count` bytes from there, which must all
  // lie inside the machine's memory.
  uint8_t* at(uint32_t address, uint32_t count = 1) {
    check(address < memory_bytes && count <= memory_bytes - address,
          "a memory access past the end of the machine's memory");
    return &bytes_[address];
  }
  // Of `wanted` bytes from `pointer`, how many a service may read: all of
  // them for a pointer elsewhere (the program's own data), only those up to
  // the end for one into this memory. A pointer just past the end is one of
  // this memory's (FFFF:FFFF plus one), with nothing left to read.
  size_t readable(const void* pointer, size_t wanted) const {
    const auto at = reinterpret_cast<uintptr_t>(pointer);
    const auto begin = reinterpret_cast<uintptr_t>(bytes_.data());
    if (at < begin || at - begin > memory_bytes) return wanted;
    return std::min<size_t>(wanted, memory_bytes - (at - begin));
  }
  uint8_t read8(uint32_t address) const {
    return address < memory_bytes ? bytes_[address] : open_bus_byte;
  }
  void write8(uint32_t address, uint8_t value) {
    if (address < memory_bytes) bytes_[address] = value;
  }
  uint16_t read16(uint32_t address) const {
    return static_cast<uint16_t>(read8(address) | (read8(address + 1) << 8));
  }
  void write16(uint32_t address, uint16_t value) {
    write8(address, static_cast<uint8_t>(value));
    write8(address + 1, static_cast<uint8_t>(value >> 8));
  }
  uint32_t read32(uint32_t address) const {
    return read16(address) | (static_cast<uint32_t>(read16(address + 2)) << 16);
  }
  void write32(uint32_t address, uint32_t value) {
    write16(address, static_cast<uint16_t>(value));
    write16(address + 2, static_cast<uint16_t>(value >> 16));
  }

 private:
  ZeroedBytes bytes_;
};

}  // namespace pc
