#include "host/web/timeline_json.h"

#include <cstdio>

namespace web {

double frame_seconds(int64_t frame) {
  return static_cast<double>(host::frame_start_ns(frame)) / 1e9;
}

std::string timeline_json(const host::Timeline& timeline) {
  std::string json = "{\"scenes\":[";
  char number[64];
  for (size_t i = 0; i < timeline.scenes().size(); ++i) {
    const host::Scene& scene = timeline.scenes()[i];
    std::snprintf(number, sizeof number, "\"frame\":%lld,\"seconds\":%.9f}",
                  static_cast<long long>(scene.first_frame), frame_seconds(scene.first_frame));
    json += (i ? ",{\"name\":\"" : "{\"name\":\"") + std::string(scene.name) + "\"," + number;
  }
  std::snprintf(number, sizeof number, "],\"end_frame\":%lld,\"end_seconds\":%.9f,",
                static_cast<long long>(timeline.end_frame()), frame_seconds(timeline.end_frame()));
  json += number;
  json += timeline.complete() ? "\"complete\":true}" : "\"complete\":false}";
  return json;
}

}  // namespace web
