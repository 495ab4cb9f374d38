// The executable's command line: the PC's and the host's options (the DOS
// program itself takes no arguments).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/video/video_settings.h"

namespace host {

// The longest virtual time an option takes (`--key-at`, `--seconds`):
// about eleven and a half days, far inside what the machine's nanosecond
// clock and the host's counts hold.
constexpr double longest_time_seconds = 1e6;

struct KeyPress {
  double seconds;
  uint8_t ascii;
};

struct Screenshot {
  int64_t frame;
  std::string path;
};

struct Options {
  bool headless = false;
  bool help = false;
  bool version = false;
  int port_digit = -1;  // --port D
  std::vector<KeyPress> keys;
  std::optional<double> seconds;
  uint16_t gus_port = 0x220;
  bool gus = true;
  std::string drive;   // empty: the folder of the executable
  std::string module;  // empty: the drive's own quibbart.mod
  double cpu_speed = 1.0;
  std::vector<Screenshot> screenshots;
  std::string frames_dir;
  std::string trace_path;
  std::string report_path;
  std::string video_path;  // --video FILE
  VideoSettings video;     // --fps, --video-size (also for recordings in the window)
  std::string wav_path;
  std::string from;  // --from T: seconds or a scene's name; empty: power-on
};

// Parses argv; on a usage error returns nothing and sets `error` to one line
// naming the fault.
std::optional<Options> parse_options(int argc, const char* const* argv, std::string& error);

// The help text, with the name the program was started as.
std::string usage_text(std::string_view program = "intro");

}  // namespace host
