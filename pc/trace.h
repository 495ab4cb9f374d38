// Machine events for the host's trace: each has a name, the virtual time,
// the frame number and a few fields.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace pc {

struct TraceField {
  TraceField(std::string_view k, int64_t number) : key(k), number_value(number) {}
  TraceField(std::string_view k, std::string_view text) : key(k), text_value(text), is_text(true) {}
  std::string_view key;
  int64_t number_value = 0;
  std::string_view text_value;
  bool is_text = false;
};

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void record(int64_t time_ns, int64_t frame, std::string_view event,
                      std::initializer_list<TraceField> fields) = 0;
};

}  // namespace pc
