#include "host/install/module_check.h"

#include <algorithm>
#include <cstring>

#include "intro/music/module_signatures.h"

namespace host {

namespace {

// Both layouts: title, sample headers, song length, restart byte, orders.
constexpr size_t title_size = 20;
constexpr size_t sample_header_size = 30;
constexpr size_t order_count = 128;
constexpr size_t header_31_size = module_head_size;
constexpr size_t header_15_size = 600;
constexpr size_t pattern_rows = 64;
constexpr size_t cell_size = 4;

// Within a sample header.
constexpr size_t volume_offset = 25;
constexpr unsigned max_volume = 64;
constexpr unsigned max_song_length = 128;
// Soundtracker's modules had at most 64 patterns.
constexpr unsigned max_patterns_15 = 64;

size_t orders_offset(int sample_count) {
  return title_size + sample_header_size * sample_count + 2;
}

ModuleCheck refuse(std::string fault) {
  ModuleCheck check;
  check.fault = std::move(fault);
  return check;
}

// Song length, orders and the patterns they name, in either layout.
ModuleCheck check_layout(const uint8_t* bytes, uint64_t size, int sample_count, int channels) {
  const size_t orders = orders_offset(sample_count);
  const unsigned song_length = bytes[orders - 2];
  if (song_length < 1 || song_length > max_song_length) {
    return refuse("its song length, " + std::to_string(song_length) + ", is not 1 to 128");
  }
  const unsigned highest = *std::max_element(bytes + orders, bytes + orders + order_count);
  if (sample_count == 15) {
    if (highest >= max_patterns_15) {
      return refuse("it has no signature, and as a 15-sample module it names pattern " +
                    std::to_string(highest));
    }
    for (int i = 0; i < sample_count; ++i) {
      if (bytes[title_size + sample_header_size * i + volume_offset] > max_volume) {
        return refuse("it has no signature, and as a 15-sample module sample " +
                      std::to_string(i + 1) + "'s volume is over 64");
      }
    }
  }
  const size_t header = sample_count == 31 ? header_31_size : header_15_size;
  const uint64_t patterns_end = header + (highest + 1) * pattern_rows * channels * cell_size;
  if (size < patterns_end) return refuse("the file ends inside its patterns");
  ModuleCheck check;
  check.playable = true;
  check.channel_count = channels;
  check.sample_count = sample_count;
  return check;
}

}  // namespace

ModuleCheck check_module(std::span<const uint8_t> head, uint64_t file_size) {
  // A head shorter than the file's headers is a caller's fault: nothing past
  // it is read.
  const uint64_t size = std::min<uint64_t>(file_size, head.size());
  const uint8_t* bytes = head.data();
  if (size < header_15_size) return refuse("the file is too short to be a module");
  if (size >= header_31_size) {
    for (const intro::ModuleSignature& signature : intro::module_signatures) {
      if (std::memcmp(bytes + intro::module_signature_offset, signature.text,
                      intro::module_signature_size) == 0) {
        return check_layout(bytes, file_size, 31, signature.channel_count);
      }
    }
  }
  return check_layout(bytes, file_size, 15, 4);
}

ModuleCheck check_module(const uint8_t* bytes, size_t size) {
  return check_module(std::span(bytes, size), size);
}

}  // namespace host
