#include "pc/keyboard/keyboard.h"

#include <algorithm>

#include "pc/keyboard/key_table.h"

namespace pc {

namespace {
constexpr uint8_t none = 0;
// BIOS data area words: buffer head and tail (offsets from segment 0040h),
// and the buffer's start and end.
constexpr uint32_t bda = 0x400;
constexpr uint32_t buffer_head = bda + 0x1A;
constexpr uint32_t buffer_tail = bda + 0x1C;
constexpr uint16_t buffer_start = 0x1E;
constexpr uint16_t buffer_end = 0x3E;
constexpr uint32_t buffer_start_word = bda + 0x80;
constexpr uint32_t buffer_end_word = bda + 0x82;

}  // namespace

uint8_t scan_code_for(uint8_t ascii) {
  // Capitals come from the letter keys with Shift.
  if (ascii >= 'A' && ascii <= 'Z') ascii = static_cast<uint8_t>(ascii - 'A' + 'a');
  if (ascii == none) return 0;
  for (const PcKey& key : pc_keys()) {
    if (key.ascii == ascii) return key.scan_code;
  }
  return 0;
}

Keyboard::Keyboard(Memory& memory, Clock& clock) : memory_(memory), clock_(clock) {
  memory_.write16(buffer_head, buffer_start);
  memory_.write16(buffer_tail, buffer_start);
  memory_.write16(buffer_start_word, buffer_start);
  memory_.write16(buffer_end_word, buffer_end);
}

uint16_t Keyboard::head() const {
  return memory_.read16(buffer_head);
}
uint16_t Keyboard::tail() const {
  return memory_.read16(buffer_tail);
}
uint16_t Keyboard::advance(uint16_t offset) const {
  offset = static_cast<uint16_t>(offset + 2);
  return offset >= buffer_end ? buffer_start : offset;
}

bool Keyboard::press(uint8_t ascii, uint8_t scan_code) {
  const uint16_t next = advance(tail());
  if (next == head()) return false;
  memory_.write16(bda + tail(), static_cast<uint16_t>(scan_code << 8 | ascii));
  memory_.write16(buffer_tail, next);
  return true;
}

bool Keyboard::empty() const {
  return head() == tail();
}

int Keyboard::keys_waiting() const {
  const int span = (tail() - head() + (buffer_end - buffer_start)) % (buffer_end - buffer_start);
  return span / 2;
}

uint16_t Keyboard::take() {
  const uint16_t key = memory_.read16(bda + head());
  memory_.write16(buffer_head, advance(head()));
  return key;
}

void Keyboard::schedule(ScheduledKey key) {
  const auto position = std::upper_bound(
      scheduled_.begin(), scheduled_.end(), key,
      [](const ScheduledKey& a, const ScheduledKey& b) { return a.time_ns < b.time_ns; });
  scheduled_.insert(position, key);
  next_scheduled_ns_ = scheduled_.front().time_ns;
  clock_.end_quick_path();  // it may fall due before what contacts wait for
}

void Keyboard::run_scheduled() {
  const ScheduledKey key = scheduled_.front();
  scheduled_.pop_front();
  next_scheduled_ns_ = scheduled_.empty() ? INT64_MAX : scheduled_.front().time_ns;
  press(key.ascii);
}

}  // namespace pc
