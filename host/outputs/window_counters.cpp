#include "host/outputs/window_counters.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace host {

std::string window_counters_json(const WindowCounters* counters) {
  if (!counters) return "null";
  char text[512];
  int length = std::snprintf(
      text, sizeof text,
      "{\"frames_presented\": %" PRId64 ", \"frames_dropped\": %" PRId64
      ", \"sound\": %s, \"audio_underruns\": %" PRId64 ", \"audio_lead_max_ms\": %.1f",
      counters->frames_presented, counters->frames_dropped, counters->sound ? "true" : "false",
      counters->audio_underruns, counters->audio_lead_max_ms);
  if (!counters->seek_ms.empty()) {
    // Only a run that was sought says so.
    std::vector<double> sorted = counters->seek_ms;
    std::sort(sorted.begin(), sorted.end());
    length +=
        std::snprintf(text + length, sizeof text - static_cast<size_t>(length),
                      ", \"seeks\": %zu, \"seek_ms_median\": %.1f, \"seek_ms_max\": %.1f"
                      ", \"dropped_after_seeks\": %" PRId64 ", \"underruns_after_seeks\": %" PRId64,
                      sorted.size(), sorted[sorted.size() / 2], sorted.back(),
                      counters->dropped_after_seeks, counters->underruns_after_seeks);
  }
  std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "}");
  return text;
}

std::string window_counters_warning(const WindowCounters& counters) {
  if (counters.frames_dropped == 0 && counters.audio_underruns == 0) return "";
  char text[160];
  std::snprintf(text, sizeof text,
                "intro: the window dropped %" PRId64
                " frames (late or not shown) and the sound "
                "ran dry %" PRId64 " times",
                counters.frames_dropped, counters.audio_underruns);
  return text;
}

}  // namespace host
