#include "host/outputs/trace_writer.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace host {

std::string seconds_text(int64_t time_ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64 ".%09" PRId64, time_ns / 1'000'000'000,
                time_ns % 1'000'000'000);
  return text;
}

void TraceWriter::record(int64_t time_ns, int64_t frame, std::string_view event,
                         std::initializer_list<pc::TraceField> fields) {
  std::FILE* out = file_.stream();
  std::fprintf(out, "{\"t\": %s, \"frame\": %" PRId64 ", \"event\": \"%.*s\"",
               seconds_text(time_ns).c_str(), frame, static_cast<int>(event.size()), event.data());
  for (const pc::TraceField& field : fields) {
    if (field.is_text) {
      std::fprintf(out, ", \"%.*s\": \"%.*s\"", static_cast<int>(field.key.size()),
                   field.key.data(), static_cast<int>(field.text_value.size()),
                   field.text_value.data());
    } else {
      std::fprintf(out, ", \"%.*s\": %" PRId64, static_cast<int>(field.key.size()),
                   field.key.data(), field.number_value);
    }
  }
  std::fputs("}\n", out);
  file_.check_writes();
}

}  // namespace host
