// The machine's trace as JSON lines: one event per line with its virtual
// time in seconds and its frame number.
#pragma once

#include "host/outputs/output_file.h"
#include "pc/trace.h"

namespace host {

class TraceWriter : public pc::TraceSink {
 public:
  explicit TraceWriter(OutputFile& file) : file_(file) {}
  void record(int64_t time_ns, int64_t frame, std::string_view event,
              std::initializer_list<pc::TraceField> fields) override;

 private:
  OutputFile& file_;
};

// Virtual nanoseconds as seconds with all nine decimals.
std::string seconds_text(int64_t time_ns);

}  // namespace host
