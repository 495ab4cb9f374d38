#include "host/web/timeline_json.h"

#include <cstdio>
#include <string_view>

namespace web {

double frame_seconds(int64_t frame) {
  return static_cast<double>(host::frame_start_ns(frame)) / 1e9;
}

namespace {

// A JSON string's contents: the scenes' names are the program's, so a quote,
// a backslash or a control character in one is escaped, not passed on.
std::string json_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string timeline_json(const host::Timeline& timeline) {
  std::string json = "{\"scenes\":[";
  char number[64];
  for (size_t i = 0; i < timeline.scenes().size(); ++i) {
    const host::Scene& scene = timeline.scenes()[i];
    std::snprintf(number, sizeof number, "\"frame\":%lld,\"seconds\":%.9f}",
                  static_cast<long long>(scene.first_frame), frame_seconds(scene.first_frame));
    json += (i ? ",{\"name\":\"" : "{\"name\":\"") + json_text(scene.name) + "\"," + number;
  }
  std::snprintf(number, sizeof number, "],\"end_frame\":%lld,\"end_seconds\":%.9f,",
                static_cast<long long>(timeline.end_frame()), frame_seconds(timeline.end_frame()));
  json += number;
  json += timeline.complete() ? "\"complete\":true}" : "\"complete\":false}";
  return json;
}

}  // namespace web
