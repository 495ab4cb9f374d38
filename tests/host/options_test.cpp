#include "host/run/options.h"

#include <gtest/gtest.h>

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

}  // namespace
