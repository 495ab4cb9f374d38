// The executable's command line: the PC's and the host's options (the DOS
// program itself takes no arguments).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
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
  // --fill: the window's screen fills it at 4:3, not at whole multiples.
  bool fill = false;
  bool list_scenes = false;  // --list-scenes: print the scenes' starts instead of a run
};

// The numbers an option's value may hold: from `low` to `high`, `low` itself
// refused where `above_low`.
struct Range {
  double low = 0;
  double high = std::numeric_limits<double>::infinity();
  bool above_low = false;

  bool holds(double value) const {
    return (above_low ? value > low : value >= low) && value <= high;
  }
};

// One option of the command line, the one place that says how --help shows
// it, what its value must be and what it sets.
struct OptionSpec {
  std::string_view name = {};        // "--port"
  std::string_view value_name = {};  // "D" in --help; empty: a switch, which takes no value
  // What the option does, for --help: '\n' continues it on the next line;
  // empty: a switch that needs no words, listed with the others at the end.
  // "{low}" and "{high}" stand for the ends of `range`, here and in a fault.
  std::string_view help = {};
  // Reads `value` (empty for a switch) into `options`. Returns the fault, as
  // in "not a digit", or an empty one when the value is taken.
  std::string (*take)(std::string_view value, const Range& range, Options& options) = nullptr;
  Range range = {};
  bool names_a_file = false;    // the value is a file or folder: it may not be empty
  std::string_view alias = {};  // another name it answers to, not shown in --help
};

// Every option, in the order --help lists them.
std::span<const OptionSpec> option_table();

// Parses argv; on a usage error returns nothing and sets `error` to one line
// naming the fault.
std::optional<Options> parse_options(int argc, const char* const* argv, std::string& error);

// The help text, with the name the program was started as.
std::string usage_text(std::string_view program = "intro");

}  // namespace host
