// What the window host counts while the show runs: how smoothly the
// pictures and the sound reached the user.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct WindowCounters {
  int64_t frames_presented = 0;
  // Retraces whose picture was never shown, or shown more than one retrace
  // period after it was due.
  int64_t frames_dropped = 0;
  // Times the device's queue ran dry while sound was flowing.
  int64_t audio_underruns = 0;
  // The most sound seen queued ahead of what is heard, the device's own
  // buffer included (0 without a device).
  double audio_lead_max_ms = 0;
  bool sound = false;  // whether a device played the sound
  // Each seek's wait, from the key to the picture of its frame on the
  // screen; pictures dropped and dry spells of the sound in the second
  // after such a picture.
  std::vector<double> seek_ms;
  int64_t dropped_after_seeks = 0;
  int64_t underruns_after_seeks = 0;
};

// The report's "window" entry: null for a run without a window.
std::string window_counters_json(const WindowCounters* counters);
// One line for the end of a run that dropped frames or underran; empty
// when it ran smoothly.
std::string window_counters_warning(const WindowCounters& counters);

}  // namespace host
