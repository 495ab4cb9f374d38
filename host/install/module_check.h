// Whether a file the user hands the program is a module the intro can play:
// a 31-sample MOD with a signature it knows, or a 15-sample one, with all of
// its patterns present. The program's own loader takes any file; the page
// (a dropped file) and the command line (--module) check first so that they
// can say why the show stays silent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace host {

struct ModuleCheck {
  bool playable = false;
  int channel_count = 0;
  int sample_count = 0;  // 31 or 15
  // Why the file is refused, one sentence for the page; empty when playable.
  std::string fault;
};

// The bytes of a module's headers, both layouts: a check reads no more of a
// file than this (its patterns and samples only count).
inline constexpr size_t module_head_size = 1084;

// `head` is the file's first bytes, all of them up to module_head_size (or
// more); `file_size` is the whole file's.
ModuleCheck check_module(std::span<const uint8_t> head, uint64_t file_size);
// A whole file in memory.
ModuleCheck check_module(const uint8_t* bytes, size_t size);

}  // namespace host
