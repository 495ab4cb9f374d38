#include "host/run/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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

bool parse_non_negative(std::string_view text, double& value) {
  if (!is_decimal_number(text)) return false;
  const std::string copy(text);
  value = std::strtod(copy.c_str(), nullptr);
  return std::isfinite(value) && value >= 0;
}

// A virtual time: from 0 to longest_time_seconds.
bool parse_time(std::string_view text, double& value) {
  return parse_non_negative(text, value) && value <= longest_time_seconds;
}

bool parse_cpu_speed(std::string_view text, double& value) {
  return parse_non_negative(text, value) && value >= pc::CostModel::slowest_cpu_speed &&
         value <= pc::CostModel::fastest_cpu_speed;
}

bool parse_integer(std::string_view text, int64_t& value, int base = 10) {
  if (text.empty()) return false;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return fault == std::errc() && end == text.data() + text.size();
}

constexpr int min_video_side = 32;
constexpr int max_video_side = 8192;

bool parse_video_size(std::string_view text, Size& size) {
  const size_t x = text.find('x');
  int64_t width = 0, height = 0;
  if (x == std::string_view::npos || !parse_integer(text.substr(0, x), width) ||
      !parse_integer(text.substr(x + 1), height)) {
    return false;
  }
  for (const int64_t side : {width, height}) {
    if (side < min_video_side || side > max_video_side || side % 2 != 0) return false;
  }
  size = {static_cast<int>(width), static_cast<int>(height)};
  return true;
}

}  // namespace

std::string usage_text(std::string_view program) {
  return "Usage: " + std::string(program) + R"( [options]
Runs the birthday intro on a stand-in PC: in a window with sound, or headless.

  --headless            no window and no audio device, as fast as possible (needs --seconds)
  --port D              type the digit D at the port menu when it asks
  --key-at T[:CHAR]     press a key (default space) at virtual time T seconds; may repeat
  --seconds T           press a key at virtual time T to end the show
                        (times from 0 to 1000000 seconds; --seconds above 0)
  --gus-port HEX        the port the emulated sound card sits at (default 220)
  --no-gus              no sound card
  --drive DIR           the folder DOS sees as its current directory (default: this
                        executable's folder; installed, ../share/birthday-intro)
  --module FILE         a file the program sees as quibbart.mod
  --cpu-speed X         the machine's speed as a factor of a 386DX-40, from 0.001
                        to 1000 (default 1)
  --screenshot N:FILE   frame N (retraces since power-on, from 0) as a PNG; may repeat
  --frames DIR          every frame as DIR/NNNNNN.png
  --trace FILE          machine events as JSON lines
  --report FILE         a JSON summary of the run
  --video FILE          picture and sound as FILE.mp4 (H.264, AAC) or FILE.mkv (FFV1, FLAC)
  --fps N               a constant 60, 50 or 30 frames a second (default: every retrace, 70.086)
  --video-size WxH      the video's size, even numbers (default 1600x1200: 5x6 per pixel)
  --wav FILE            the card's sound as a WAV file (16-bit stereo, 48000 Hz; - for
                        standard output)
  --from T              start every output (and the window) at virtual time T seconds, or at
                        a scene of the first pass by its name (an unknown name is answered
                        with the scenes' names); the machine still runs from power-on (needs
                        --port)
  --help, --version

Keys in the window that the program never sees:
  F11, Alt+Enter        full screen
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
    const std::string_view option = argv[i];
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) {
        error = std::string(option) + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    auto bad = [&](std::string_view what, std::string_view text) {
      error = std::string(option) + ": " + std::string(what) + ": '" + std::string(text) + "'";
      return std::nullopt;
    };
    // A file or folder name, which must not be empty.
    auto path = [&](std::string& out) {
      std::string_view name;
      if (!value(name)) return false;
      if (name.empty()) {
        error = std::string(option) + " needs a name, not an empty value";
        return false;
      }
      out = name;
      return true;
    };
    std::string_view text;
    if (option == "--help" || option == "-h") {
      options.help = true;
    } else if (option == "--version") {
      options.version = true;
    } else if (option == "--headless") {
      options.headless = true;
    } else if (option == "--no-gus") {
      options.gus = false;
    } else if (option == "--port") {
      if (!value(text)) return std::nullopt;
      if (text.size() != 1 || text[0] < '0' || text[0] > '9') return bad("not a digit", text);
      options.port_digit = text[0] - '0';
    } else if (option == "--key-at") {
      if (!value(text)) return std::nullopt;
      const size_t colon = text.find(':');
      KeyPress key{0, ' '};
      if (!parse_time(text.substr(0, colon), key.seconds)) {
        return bad("not a time from 0 to 1000000 seconds", text);
      }
      if (colon != std::string_view::npos) {
        const std::string_view character = text.substr(colon + 1);
        if (character.size() != 1) return bad("not one character", text);
        key.ascii = static_cast<uint8_t>(character[0]);
      }
      options.keys.push_back(key);
    } else if (option == "--seconds") {
      if (!value(text)) return std::nullopt;
      double seconds = 0;
      if (!parse_time(text, seconds) || seconds <= 0) {
        return bad("not a time above 0, to 1000000 seconds", text);
      }
      options.seconds = seconds;
    } else if (option == "--gus-port") {
      if (!value(text)) return std::nullopt;
      std::string_view digits = text;
      if (digits.size() > 2 && (digits.substr(0, 2) == "0x" || digits.substr(0, 2) == "0X")) {
        digits.remove_prefix(2);
      }
      int64_t port = 0;
      if (!parse_integer(digits, port, 16) || port < 0 || port > 0xFFFF) {
        return bad("not a hexadecimal port", text);
      }
      options.gus_port = static_cast<uint16_t>(port);
    } else if (option == "--drive") {
      if (!path(options.drive)) return std::nullopt;
    } else if (option == "--module") {
      if (!path(options.module)) return std::nullopt;
    } else if (option == "--cpu-speed") {
      if (!value(text)) return std::nullopt;
      double speed = 0;
      if (!parse_cpu_speed(text, speed)) return bad("not a factor from 0.001 to 1000", text);
      options.cpu_speed = speed;
    } else if (option == "--screenshot") {
      if (!value(text)) return std::nullopt;
      const size_t colon = text.find(':');
      int64_t frame = 0;
      if (colon == std::string_view::npos || !parse_integer(text.substr(0, colon), frame) ||
          frame < 0 || colon + 1 == text.size()) {
        return bad("expected N:FILE", text);
      }
      options.screenshots.push_back({frame, std::string(text.substr(colon + 1))});
    } else if (option == "--frames") {
      if (!path(options.frames_dir)) return std::nullopt;
    } else if (option == "--trace") {
      if (!path(options.trace_path)) return std::nullopt;
    } else if (option == "--report") {
      if (!path(options.report_path)) return std::nullopt;
    } else if (option == "--video") {
      if (!value(text)) return std::nullopt;
      if (!video_container(text)) return bad("the name must end in .mp4 or .mkv", text);
      options.video_path = text;
    } else if (option == "--fps") {
      if (!value(text)) return std::nullopt;
      int64_t fps = 0;
      if (!parse_integer(text, fps) ||
          std::find(std::begin(video_rates), std::end(video_rates), fps) == std::end(video_rates)) {
        return bad("not 60, 50 or 30", text);
      }
      options.video.fps = static_cast<int>(fps);
    } else if (option == "--video-size") {
      if (!value(text)) return std::nullopt;
      if (!parse_video_size(text, options.video.size)) {
        return bad("expected WxH, even numbers from 32 to 8192", text);
      }
    } else if (option == "--wav") {
      if (!path(options.wav_path)) return std::nullopt;
    } else if (option == "--from") {
      if (!value(text)) return std::nullopt;
      double seconds = 0;
      // A name is looked up once the scan has found the scenes.
      if (!names_scene(text) && !parse_non_negative(text, seconds)) {
        return bad("not a time or a scene", text);
      }
      options.from = text;
    } else {
      error = "unknown option '" + std::string(option) + "' (see --help)";
      return std::nullopt;
    }
  }
  if (options.headless && !options.seconds && !options.help && !options.version) {
    error = "--headless needs --seconds T: a headless run must know when to end";
    return std::nullopt;
  }
  if (!options.from.empty() && options.port_digit < 0 && !options.help && !options.version) {
    error = "--from needs --port D: where the scenes fall depends on the menu's answer";
    return std::nullopt;
  }
  const bool video_shape_given =
      options.video.fps != 0 || !(options.video.size == VideoSettings{}.size);
  if (options.headless && video_shape_given && options.video_path.empty()) {
    error = "--fps and --video-size shape a video: give --video FILE as well";
    return std::nullopt;
  }
  return options;
}

}  // namespace host
