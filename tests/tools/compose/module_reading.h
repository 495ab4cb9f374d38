// Reading files and module fields in the composer's tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace compose_test {

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
  const std::string text = read_text(path);
  return {text.begin(), text.end()};
}

inline int be16(const std::vector<uint8_t>& m, size_t at) {
  return m[at] << 8 | m[at + 1];
}

struct SampleHeader {
  std::string name;
  int length_words, finetune, volume, loop_start_words, loop_length_words;
};

inline SampleHeader sample_header(const std::vector<uint8_t>& m, int index) {
  const size_t at = 20 + 30 * static_cast<size_t>(index);
  SampleHeader h;
  for (size_t i = 0; i < 22 && m[at + i]; ++i) h.name += static_cast<char>(m[at + i]);
  h.length_words = be16(m, at + 22);
  h.finetune = m[at + 24];
  h.volume = m[at + 25];
  h.loop_start_words = be16(m, at + 26);
  h.loop_length_words = be16(m, at + 28);
  return h;
}

struct ModCell {
  int sample, period, effect, param;
};

inline ModCell mod_cell(const std::vector<uint8_t>& m, int pattern, int row, int channel) {
  const size_t at = 1084 + static_cast<size_t>(pattern) * 1024 + row * 16 + channel * 4;
  return {(m[at] & 0xF0) | (m[at + 2] >> 4), (m[at] & 0x0F) << 8 | m[at + 1], m[at + 2] & 0x0F,
          m[at + 3]};
}

inline int pattern_count(const std::vector<uint8_t>& m) {
  int highest = 0;
  for (int i = 0; i < 128; ++i) highest = std::max<int>(highest, m[952 + i]);
  return highest + 1;
}

}  // namespace compose_test
