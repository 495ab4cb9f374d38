// A run as its options describe it, before anything is opened or run: the
// machine it builds, the keys it presses, where it starts, when a headless
// run is given up, and the files it writes. The command line, the page and
// the timeline's scans all build their machines from one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/outputs/output_paths.h"
#include "host/run/options.h"
#include "host/video/video_settings.h"
#include "pc/machine.h"

namespace host {

// A headless run gives the show this long after its last key to end.
constexpr double end_grace_seconds = 10.0;

// Virtual seconds as the machine's nanoseconds, to the nearest.
int64_t to_ns(double seconds);

struct RunPlan {
  pc::MachineConfig config;
  // The keys the options press (--key-at, and --seconds' space), and the
  // time of the last of them (0 without one).
  std::vector<pc::ScheduledKey> keys;
  double last_key_seconds = 0;
  std::optional<double> seconds;  // --seconds
  bool headless = false;
  // Where the outputs start as the options say it (--from: seconds or a
  // scene; empty: power-on), and the display frame that is, once a scan has
  // found it.
  std::string from;
  int64_t first_frame = 0;
  // A headless run is given up at this virtual time, with this message;
  // a window's is not (-1).
  int64_t deadline_ns = -1;
  std::string deadline_message;
  OutputRequest outputs;
  VideoSettings video;  // the video's and the window's recordings
  // The window's screen fills it at 4:3 (--fill).
  bool window_fill = false;
};

RunPlan plan_run(const Options& options);

}  // namespace host
