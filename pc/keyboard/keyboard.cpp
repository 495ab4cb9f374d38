#include "pc/keyboard/keyboard.h"

#include <algorithm>

namespace pc {

namespace {
// BIOS data area words: buffer head and tail (offsets from segment 0040h),
// and the buffer's start and end.
constexpr uint32_t bda = 0x400;
constexpr uint32_t buffer_head = bda + 0x1A;
constexpr uint32_t buffer_tail = bda + 0x1C;
constexpr uint16_t buffer_start = 0x1E;
constexpr uint16_t buffer_end = 0x3E;
constexpr uint32_t buffer_start_word = bda + 0x80;
constexpr uint32_t buffer_end_word = bda + 0x82;

constexpr uint8_t scan_row_digits[] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
constexpr uint8_t scan_row_letters[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
}  // namespace

uint8_t scan_code_for(uint8_t ascii) {
  if (ascii >= '0' && ascii <= '9') return scan_row_digits[ascii - '0'];
  if (ascii >= 'a' && ascii <= 'z') return scan_row_letters[ascii - 'a'];
  if (ascii >= 'A' && ascii <= 'Z') return scan_row_letters[ascii - 'A'];
  switch (ascii) {
    case ' ':
      return 0x39;
    case '\r':
      return 0x1C;
    case 0x1B:
      return 0x01;  // Esc
    case '\b':
      return 0x0E;
    case '\t':
      return 0x0F;
    case '-':
      return 0x0C;
    case '=':
      return 0x0D;
    case '.':
      return 0x34;
    case ',':
      return 0x33;
    case '/':
      return 0x35;
    case ';':
      return 0x27;
    case '\'':
      return 0x28;
    case '[':
      return 0x1A;
    case ']':
      return 0x1B;
    case '\\':
      return 0x2B;
    case '`':
      return 0x29;
    default:
      return 0;
  }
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
