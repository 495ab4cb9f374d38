#include "host/run/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "host/timeline/timeline.h"
#include "pc/cost_model.h"

namespace host {

namespace {

// Whether `text` is a number written the one way every option takes: decimal
// digits, with a point and an exponent for a real number, and nothing else:
// no space around it, no sign, no hexadecimal (strtod alone took " 1" and
// "0x10" where "1 " was refused).
bool is_decimal_number(std::string_view text) {
  size_t at = 0;
  auto digits = [&] {
    const size_t from = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at - from;
  };
  size_t mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) return false;
  }
  return at == text.size();
}

// A number from `range`, written as is_decimal_number takes it.
bool number_in(std::string_view text, const Range& range, double& value) {
  if (!is_decimal_number(text)) return false;
  const std::string copy(text);
  value = std::strtod(copy.c_str(), nullptr);
  return std::isfinite(value) && range.holds(value);
}

// A whole number from `range`, in digits of `base` alone.
bool integer_in(std::string_view text, const Range& range, int64_t& value, int base = 10) {
  if (text.empty()) return false;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return fault == std::errc() && end == text.data() + text.size() &&
         range.holds(static_cast<double>(value));
}

// A range's end as the messages write it: 1000000, 0.001.
std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// `text` with "{low}" and "{high}" replaced by the ends of `range`.
std::string with_range(std::string_view text, const Range& range) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    if (text.substr(at, 5) == "{low}") {
      out += number_text(range.low);
      at += 5;
    } else if (text.substr(at, 6) == "{high}") {
      out += number_text(range.high);
      at += 6;
    } else {
      out += text[at++];
    }
  }
  return out;
}

using Fault = std::string;  // empty: the value was taken

template <auto field, auto value>
Fault set(std::string_view, const Range&, Options& options) {
  options.*field = value;
  return {};
}

template <std::string Options::*field>
Fault set_text(std::string_view text, const Range&, Options& options) {
  options.*field = text;
  return {};
}

constexpr Range any_time{0, longest_time_seconds};

const OptionSpec options_table[] = {
    {.name = "--headless",
     .help = "no window and no audio device, as fast as possible (needs --seconds)",
     .take = set<&Options::headless, true>},
    {.name = "--port",
     .value_name = "D",
     .help = "type the digit D at the port menu when it asks: {low} to {high} (1 to 8\n"
             "choose ports 210h to 280h as the menu lists them, 0 chooses 200h)",
     .take = [](std::string_view text, const Range& range, Options& options) -> Fault {
       // The menu ignores every other key: a run given one would wait at
       // the menu for ever.
       int64_t digit = 0;
       if (text.size() != 1 || !integer_in(text, range, digit)) {
         return "the port menu takes a digit from {low} to {high} (1 to 8 choose ports 210h "
                "to 280h, 0 chooses 200h)";
       }
       options.port_digit = static_cast<int>(digit);
       return {};
     },
     .range = {0, 8}},
    {.name = "--key-at",
     .value_name = "T[:CHAR]",
     .help = "press a key (default space) at virtual time T seconds; may repeat",
     .take = [](std::string_view text, const Range& range, Options& options) -> Fault {
       const size_t colon = text.find(':');
       KeyPress key{0, ' '};
       if (!number_in(text.substr(0, colon), range, key.seconds)) {
         return "not a time from {low} to {high} seconds";
       }
       if (colon != std::string_view::npos) {
         const std::string_view character = text.substr(colon + 1);
         if (character.size() != 1) return "not one character";
         key.ascii = static_cast<uint8_t>(character[0]);
       }
       options.keys.push_back(key);
       return {};
     },
     .range = any_time},
    {.name = "--seconds",
     .value_name = "T",
     .help = "press a key at virtual time T to end the show\n"
             "(times from {low} to {high} seconds; --seconds above {low})",
     .take = [](std::string_view text, const Range& range, Options& options) -> Fault {
       double seconds = 0;
       if (!number_in(text, range, seconds)) return "not a time above {low}, to {high} seconds";
       options.seconds = seconds;
       return {};
     },
     .range = {any_time.low, any_time.high, true}},
    {.name = "--gus-port",
     .value_name = "HEX",
     .help = "the port the emulated sound card sits at (default 220)",
     .take = [](std::string_view text, const Range& range, Options& options) -> Fault {
       std::string_view digits = text;
       if (digits.size() > 2 && (digits.substr(0, 2) == "0x" || digits.substr(0, 2) == "0X")) {
         digits.remove_prefix(2);
       }
       int64_t port = 0;
       if (!integer_in(digits, range, port, 16)) return "not a hexadecimal port";
       options.gus_port = static_cast<uint16_t>(port);
       return {};
     },
     .range = {0, 0xFFFF}},
    {.name = "--no-gus", .help = "no sound card", .take = set<&Options::gus, false>},
    {.name = "--drive",
     .value_name = "DIR",
     .help = "the folder DOS sees as its current directory (default: this\n"
             "executable's folder; installed, ../share/birthday-intro)",
     .take = set_text<&Options::drive>,
     .names_a_file = true},
    {.name = "--module",
     .value_name = "FILE",
     .help = "a file the program sees as quibbart.mod",
     .take = set_text<&Options::module>,
     .names_a_file = true},
    {.name = "--cpu-speed",
     .value_name = "X",
     .help = "the machine's speed as a factor of a 386DX-40, from {low}\n"
             "to {high} (default 1)",
     .take = [](std::string_view text, const Range& range, Options& options) -> Fault {
       if (!number_in(text, range, options.cpu_speed)) return "not a factor from {low} to {high}";
       return {};
     },
     .range = {pc::CostModel::slowest_cpu_speed, pc::CostModel::fastest_cpu_speed}},
    {.name = "--screenshot",
     .value_name = "N:FILE",
     .help = "frame N (retraces since power-on, from {low}) as a PNG; may repeat",
     .take = [](std::string_view text, const Range& range, Options& options) -> Fault {
       const size_t colon = text.find(':');
       int64_t frame = 0;
       if (colon == std::string_view::npos || !integer_in(text.substr(0, colon), range, frame) ||
           colon + 1 == text.size()) {
         return "expected N:FILE";
       }
       options.screenshots.push_back({frame, std::string(text.substr(colon + 1))});
       return {};
     }},
    {.name = "--frames",
     .value_name = "DIR",
     .help = "every frame as DIR/NNNNNN.png",
     .take = set_text<&Options::frames_dir>,
     .names_a_file = true},
    {.name = "--trace",
     .value_name = "FILE",
     .help = "machine events as JSON lines",
     .take = set_text<&Options::trace_path>,
     .names_a_file = true},
    {.name = "--report",
     .value_name = "FILE",
     .help = "a JSON summary of the run",
     .take = set_text<&Options::report_path>,
     .names_a_file = true},
    {.name = "--video",
     .value_name = "FILE",
     .help = "picture and sound as FILE.mp4 (H.264, AAC) or FILE.mkv (FFV1, FLAC)",
     .take = [](std::string_view text, const Range&, Options& options) -> Fault {
       if (!video_container(text)) return "the name must end in .mp4 or .mkv";
       options.video_path = text;
       return {};
     }},
    {.name = "--fps",
     .value_name = "N",
     .help = "a constant 60, 50 or 30 frames a second (default: every retrace, 70.086)",
     .take = [](std::string_view text, const Range& range, Options& options) -> Fault {
       int64_t fps = 0;
       if (!integer_in(text, range, fps) ||
           std::find(std::begin(video_rates), std::end(video_rates), fps) ==
               std::end(video_rates)) {
         return "not 60, 50 or 30";
       }
       options.video.fps = static_cast<int>(fps);
       return {};
     }},
    {.name = "--video-size",
     .value_name = "WxH",
     .help = "the video's size, even numbers (default 1600x1200: 5x6 per pixel)",
     .take = [](std::string_view text, const Range& range, Options& options) -> Fault {
       const size_t x = text.find('x');
       int64_t width = 0, height = 0;
       if (x == std::string_view::npos || !integer_in(text.substr(0, x), range, width) ||
           !integer_in(text.substr(x + 1), range, height) || width % 2 != 0 || height % 2 != 0) {
         return "expected WxH, even numbers from {low} to {high}";
       }
       options.video.size = {static_cast<int>(width), static_cast<int>(height)};
       return {};
     },
     .range = {32, 8192}},
    {.name = "--wav",
     .value_name = "FILE",
     .help = "the card's sound as a WAV file (16-bit stereo, 48000 Hz; - for\n"
             "standard output)",
     .take = set_text<&Options::wav_path>,
     .names_a_file = true},
    {.name = "--from",
     .value_name = "T",
     .help = "start every output (and the window) at virtual time T seconds, or at\n"
             "a scene of the first pass by its name (an unknown name is answered\n"
             "with the scenes' names); the machine still runs from power-on (needs\n"
             "--port)",
     .take = [](std::string_view text, const Range& range, Options& options) -> Fault {
       // A name is looked up once the scan has found the scenes.
       double seconds = 0;
       if (!names_scene(text) && !number_in(text, range, seconds)) return "not a time or a scene";
       options.from = text;
       return {};
     }},
    {.name = "--fill",
     .help = "the window's screen fills it at 4:3 (1440x1080 on 1920x1080), pixels\n"
             "blended at their edges, rather than at whole multiples (F2 switches)",
     .take = set<&Options::fill, true>},
    {.name = "--list-scenes",
     .help = "print each scene's start in the first pass and exit (needs --port)",
     .take = set<&Options::list_scenes, true>},
    {.name = "--help", .take = set<&Options::help, true>, .alias = "-h"},
    {.name = "--version", .take = set<&Options::version, true>},
};

const OptionSpec* find_option(std::string_view name) {
  for (const OptionSpec& option : options_table) {
    if (option.name == name || (!option.alias.empty() && option.alias == name)) return &option;
  }
  return nullptr;
}

// The checks of options that depend on each other, once every option is read.
bool check_together(const Options& options, std::string& error) {
  // Asked for help or the version, the rest is not run: nothing to refuse.
  if (options.help || options.version) return true;
  if (options.headless && !options.seconds) {
    error = "--headless needs --seconds T: a headless run must know when to end";
    return false;
  }
  if (!options.from.empty() && options.port_digit < 0) {
    error = "--from needs --port D: where the scenes fall depends on the menu's answer";
    return false;
  }
  if (options.list_scenes && options.port_digit < 0) {
    error = "--list-scenes needs --port D: where the scenes fall depends on the menu's answer";
    return false;
  }
  const bool video_shape_given =
      options.video.fps != 0 || !(options.video.size == VideoSettings{}.size);
  if (options.headless && video_shape_given && options.video_path.empty()) {
    error = "--fps and --video-size shape a video: give --video FILE as well";
    return false;
  }
  return true;
}

// Where an option's words start in --help.
constexpr size_t help_column = 24;

// One option's lines in --help.
std::string help_lines(const OptionSpec& option) {
  std::string head = "  " + std::string(option.name);
  if (!option.value_name.empty()) head += " " + std::string(option.value_name);
  const std::string indent(help_column, ' ');
  // A name too long for its column puts its words under it.
  std::string text = head.size() + 2 <= help_column
                         ? head + std::string(help_column - head.size(), ' ')
                         : head + "\n" + indent;
  const std::string words = with_range(option.help, option.range);
  for (const char c : words) {
    text += c;
    if (c == '\n') text += indent;
  }
  return text + "\n";
}

}  // namespace

std::span<const OptionSpec> option_table() {
  return options_table;
}

std::string usage_text(std::string_view program) {
  std::string text = "Usage: " + std::string(program) +
                     " [options]\n"
                     "Runs the birthday intro on a stand-in PC: in a window with sound, or "
                     "headless.\n\n";
  std::string switches;  // the ones that need no words
  for (const OptionSpec& option : options_table) {
    if (!option.help.empty()) {
      text += help_lines(option);
    } else {
      switches += (switches.empty() ? "" : ", ") + std::string(option.name);
    }
  }
  return text + "  " + switches + R"(

Keys in the window that the program never sees:
  F1                    these keys over the screen, and away
  F11, Alt+Enter        full screen
  F2                    fill the window at 4:3, or whole multiples of pixels
  F12                   screenshot (intro-shot-NNNN.png in the current folder)
  F10                   start or stop a recording (intro-video-NNNN.mp4)
  Pause, F9             pause and resume picture and sound
  F4                    while paused: one frame on
  F5, F6                10 s back, 10 s on
  F7, F8                the start of this scene (or the one before), the next scene
  Home                  the show again from the title
Any other key ends the show, as on the PC.
)";
}

std::optional<Options> parse_options(int argc, const char* const* argv, std::string& error) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    const OptionSpec* option = find_option(name);
    if (!option) {
      error = "unknown option '" + name + "' (see --help)";
      return std::nullopt;
    }
    std::string_view value;
    if (!option->value_name.empty()) {
      if (i + 1 >= argc) {
        error = name + " needs a value";
        return std::nullopt;
      }
      value = argv[++i];
      if (option->names_a_file && value.empty()) {
        error = name + " needs a name, not an empty value";
        return std::nullopt;
      }
    }
    const Fault fault = option->take(value, option->range, options);
    if (!fault.empty()) {
      error = name + ": " + with_range(fault, option->range) + ": '" + std::string(value) + "'";
      return std::nullopt;
    }
  }
  if (!check_together(options, error)) return std::nullopt;
  return options;
}

}  // namespace host
