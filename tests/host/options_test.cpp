#include "host/run/options.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::optional<host::Options> parse(std::vector<const char*> args, std::string& error) {
  args.insert(args.begin(), "intro");
  return host::parse_options(static_cast<int>(args.size()), args.data(), error);
}

TEST(OptionsTest, ReadsTheWholeCommandLine) {
  std::string error;
  const auto options =
      parse({"--headless", "--seconds", "60",    "--port",      "2",   "--key-at",
             "1.5",        "--key-at",  "3:q",   "--gus-port",  "240", "--drive",
             "d",          "--module",  "m.mod", "--cpu-speed", "0.5", "--screenshot",
             "100:a.png",  "--frames",  "f",     "--trace",     "t",   "--report",
             "r",          "--wav",     "w.wav"},
            error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->headless);
  EXPECT_EQ(*options->seconds, 60);
  EXPECT_EQ(options->port_digit, 2);
  ASSERT_EQ(options->keys.size(), 2u);
  EXPECT_EQ(options->keys[0].ascii, ' ');
  EXPECT_EQ(options->keys[1].ascii, 'q');
  EXPECT_EQ(options->keys[1].seconds, 3);
  EXPECT_EQ(options->gus_port, 0x240);
  EXPECT_EQ(options->cpu_speed, 0.5);
  ASSERT_EQ(options->screenshots.size(), 1u);
  EXPECT_EQ(options->screenshots[0].frame, 100);
  EXPECT_EQ(options->screenshots[0].path, "a.png");
  EXPECT_EQ(options->wav_path, "w.wav");
}

TEST(OptionsTest, ReadsTheVideosShape) {
  struct Case {
    std::vector<const char*> args;
    const char* path;
    int width, height, fps;
  };
  const Case cases[] = {
      {{"--video", "a.mp4"}, "a.mp4", 1600, 1200, 0},  // the defaults
      {{"--video", "b.MKV", "--fps", "30"}, "b.MKV", 1600, 1200, 30},
      {{"--video", "c.mp4", "--video-size", "1440x1080", "--fps", "60"}, "c.mp4", 1440, 1080, 60},
      {{"--fps", "50"}, "", 1600, 1200, 50},  // for recordings in the window
  };
  for (const Case& c : cases) {
    std::string error;
    const auto options = parse(c.args, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->video_path, c.path);
    EXPECT_EQ(options->video.size.width, c.width);
    EXPECT_EQ(options->video.size.height, c.height);
    EXPECT_EQ(options->video.fps, c.fps);
  }
}

TEST(OptionsTest, TakesTimesAndSpeedsToTheEndsOfTheirRanges) {
  struct Case {
    std::vector<const char*> args;
    double key_seconds, seconds, cpu_speed;
  };
  const Case cases[] = {
      {{"--key-at", "0", "--seconds", "1e-3", "--cpu-speed", "0.001"}, 0, 1e-3, 0.001},
      {{"--key-at", "1e6:2", "--seconds", "1000000", "--cpu-speed", "1e3"}, 1e6, 1e6, 1000},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto options = parse(c.args, error);
    ASSERT_TRUE(options) << error;
    ASSERT_EQ(options->keys.size(), 1u);
    EXPECT_EQ(options->keys[0].seconds, c.key_seconds);
    EXPECT_EQ(*options->seconds, c.seconds);
    EXPECT_EQ(options->cpu_speed, c.cpu_speed);
  }
}

TEST(OptionsTest, RefusesBadInputNamingTheFault) {
  struct Case {
    std::vector<const char*> args;
    const char* mentions;
  };
  const Case cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--seconds", "abc"}, "--seconds"},
      {{"--seconds", "-1"}, "--seconds"},
      {{"--port", "x"}, "--port"},
      {{"--port", "12"}, "--port"},
      {{"--gus-port", "xyz"}, "--gus-port"},
      {{"--cpu-speed", "0"}, "--cpu-speed"},
      {{"--screenshot", "12"}, "--screenshot"},
      {{"--screenshot", "x:a.png"}, "--screenshot"},
      {{"--key-at", "1:ab"}, "--key-at"},
      {{"--trace"}, "--trace"},
      {{"--wav"}, "--wav"},
      {{"--video", "show.avi"}, "--video"},
      {{"--video", "show"}, "--video"},
      {{"--fps", "25"}, "--fps"},
      {{"--fps", "60x"}, "--fps"},
      {{"--video-size", "1600"}, "--video-size"},
      {{"--video-size", "1601x1200"}, "--video-size"},  // H.264 wants even sizes
      {{"--video-size", "16x12"}, "--video-size"},
      {{"--video-size", "1600x-2"}, "--video-size"},
      {{"--headless", "--seconds", "5", "--fps", "60"}, "--video"},
      {{"--headless"}, "--seconds"},
      // Times and speeds outside their ranges: beyond them the clock's
      // nanoseconds and the cost model's scaling would overflow.
      {{"--key-at", "1e300:2"}, "--key-at"},
      {{"--key-at", "1000000.5"}, "--key-at"},
      {{"--key-at", "inf"}, "--key-at"},
      {{"--seconds", "1e300"}, "--seconds"},
      {{"--seconds", "9.3e9"}, "--seconds"},
      {{"--seconds", "nan"}, "--seconds"},
      {{"--cpu-speed", "1e-12"}, "--cpu-speed"},
      {{"--cpu-speed", "0.0009"}, "--cpu-speed"},
      {{"--cpu-speed", "1001"}, "--cpu-speed"},
      {{"--cpu-speed", "1e300"}, "--cpu-speed"},
      // Numbers are decimal digits alone: no space, sign or hexadecimal.
      {{"--cpu-speed", " 1"}, "--cpu-speed"},
      {{"--cpu-speed", "1 "}, "--cpu-speed"},
      {{"--cpu-speed", "0x10"}, "--cpu-speed"},
      {{"--cpu-speed", "+1"}, "--cpu-speed"},
      {{"--cpu-speed", "\t2"}, "--cpu-speed"},
      {{"--seconds", " 5"}, "--seconds"},
      {{"--seconds", "0x10"}, "--seconds"},
      {{"--key-at", " 1:a"}, "--key-at"},
      {{"--key-at", "0x1p3"}, "--key-at"},
      {{"--from", " 50"}, "--from"},
      {{"--from", "50 "}, "--from"},
      {{"--from", "0x10"}, "--from"},
      {{"--from", "Moire"}, "--from"},
      {{"--from", "-1"}, "--from"},
      {{"--screenshot", " 12:a.png"}, "--screenshot"},
      {{"--fps", " 60"}, "--fps"},
      // A file or folder option with an empty value names nothing.
      {{"--wav", ""}, "--wav"},
      {{"--trace", ""}, "--trace"},
      {{"--report", ""}, "--report"},
      {{"--frames", ""}, "--frames"},
      {{"--module", ""}, "--module"},
      {{"--drive", ""}, "--drive"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse(c.args, error)) << c.args[0];
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// The menu takes 0 to 8 and waits for ever on any other key: --port takes
// just those, and a refusal says what each means.
TEST(OptionsTest, PortTakesTheDigitsTheMenuTakes) {
  for (const char* digit : {"0", "1", "8"}) {
    std::string error;
    const auto options = parse({"--port", digit}, error);
    ASSERT_TRUE(options) << digit << ": " << error;
    EXPECT_EQ(options->port_digit, digit[0] - '0');
  }
  for (const char* refused : {"9", "x", "12", "-1", ""}) {
    std::string error;
    EXPECT_FALSE(parse({"--port", refused}, error)) << refused;
    EXPECT_EQ(error,
              "--port: the port menu takes a digit from 0 to 8 (1 to 8 choose ports 210h to "
              "280h, 0 chooses 200h): '" +
                  std::string(refused) + "'");
  }
}

// --list-scenes scans the show as the menu's answer has it, as --from does.
TEST(OptionsTest, ListingTheScenesNeedsTheMenusDigit) {
  std::string error;
  EXPECT_FALSE(parse({"--list-scenes"}, error));
  EXPECT_EQ(error,
            "--list-scenes needs --port D: where the scenes fall depends on the menu's answer");
  const auto options = parse({"--list-scenes", "--port", "2"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->list_scenes);
  EXPECT_TRUE(parse({"--list-scenes", "--help"}, error)) << error;
}

// Whether `usage` lists `head` ("--port D") at the start of an option's line,
// or after a comma among the switches that need no words.
bool lists(const std::string& usage, const std::string& head) {
  for (size_t at = usage.find(head); at != std::string::npos; at = usage.find(head, at + 1)) {
    const bool starts = (at >= 3 && usage.compare(at - 3, 3, "\n  ") == 0) ||
                        (at >= 2 && usage.compare(at - 2, 2, ", ") == 0);
    const char after = at + head.size() < usage.size() ? usage[at + head.size()] : '\n';
    if (starts && (after == ' ' || after == ',' || after == '\n')) return true;
  }
  return false;
}

TEST(OptionsTest, EveryOptionIsInTheHelpAndAsksForItsValue) {
  const std::string usage = host::usage_text();
  // A range's ends are written out; a misspelt stand-in would show as is.
  EXPECT_EQ(usage.find_first_of("{}"), std::string::npos) << usage;
  for (const host::OptionSpec& option : host::option_table()) {
    std::string head(option.name);
    if (!option.value_name.empty()) head += " " + std::string(option.value_name);
    EXPECT_TRUE(lists(usage, head)) << head;
    if (option.value_name.empty()) continue;
    std::string error;
    EXPECT_FALSE(parse({option.name.data()}, error)) << head;
    EXPECT_EQ(error, std::string(option.name) + " needs a value");
  }
  std::string error;
  const auto options = parse({"-h"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_TRUE(options->help);
  // Asked for help, a command line that would be refused gets it instead.
  for (const char* asked : {"--help", "--version"}) {
    for (const std::vector<const char*>& rest :
         std::vector<std::vector<const char*>>{{"--headless"},
                                               {"--from", "moire"},
                                               {"--headless", "--seconds", "5", "--fps", "60"}}) {
      std::vector<const char*> arguments = rest;
      arguments.push_back(asked);
      EXPECT_TRUE(parse(arguments, error)) << asked << " after " << rest.front() << ": " << error;
    }
  }
}

TEST(OptionsTest, EnforcesEveryRangeAtItsEnds) {
  struct Case {
    const char* name;
    const char* pattern;  // the value, with % for the number
    int base;             // 0: a real number; else a whole one in this base
    int step;             // the whole numbers' step from one taken to the next
  };
  const Case cases[] = {
      {"--port", "%", 10, 1},
      {"--key-at", "%:a", 0, 0},
      {"--seconds", "%", 0, 0},
      {"--gus-port", "%", 16, 1},
      {"--cpu-speed", "%", 0, 0},
      {"--video-size", "%x100", 10, 2},
      {"--video-size", "100x%", 10, 2},
      {"--screenshot", "%:a.png", 10, 1},
      {"--from", "%", 0, 0},
  };
  auto value = [](const Case& c, double number) {
    std::string digits;
    if (c.base == 0) {
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", number);
      digits = text;
    } else {
      char text[40];
      const auto end =
          std::to_chars(text, text + sizeof text, static_cast<int64_t>(number), c.base);
      digits.assign(text, end.ptr);
    }
    std::string pattern = c.pattern;
    return pattern.replace(pattern.find('%'), 1, digits);
  };
  for (const host::OptionSpec& option : host::option_table()) {
    const host::Range& range = option.range;
    const bool ranged =
        range.low != host::Range{}.low || range.high != host::Range{}.high || range.above_low;
    bool found = false;
    for (const Case& c : cases) found = found || option.name == c.name;
    EXPECT_TRUE(found || !ranged) << "no case for the range of " << option.name;
  }
  for (const Case& c : cases) {
    const host::OptionSpec* option = nullptr;
    for (const host::OptionSpec& o : host::option_table()) {
      if (o.name == c.name) option = &o;
    }
    ASSERT_NE(option, nullptr) << c.name;
    const host::Range& range = option->range;
    auto outside = [&](double end, double away) {
      return c.base == 0 ? std::nextafter(end, away) : end + (away > end ? c.step : -c.step);
    };
    struct Try {
      double number;
      bool taken;
    };
    std::vector<Try> tries = {{range.low, !range.above_low},
                              {outside(range.low, -INFINITY), false}};
    if (std::isfinite(range.high)) {
      tries.push_back({range.high, true});
      tries.push_back({outside(range.high, INFINITY), false});
    }
    for (const Try& t : tries) {
      const std::string text = value(c, t.number);
      std::string error;
      const auto options = parse({c.name, text.c_str(), "--port", "2"}, error);
      EXPECT_EQ(options.has_value(), t.taken) << c.name << " " << text << ": " << error;
      if (!t.taken) EXPECT_EQ(error.find(std::string(c.name) + ": "), 0u) << error;
    }
  }
}

}  // namespace
