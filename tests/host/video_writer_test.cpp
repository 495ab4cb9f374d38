#include "host/video/video_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/video/video_timing.h"
#include "tests/host/decoded_video.h"
#include "tests/host/scratch_folder.h"

namespace host {
namespace {

namespace fs = std::filesystem;

using testing_support::ScratchFolder;

pc::Picture flat_picture(int64_t frame_number, uint8_t level, int width = 320, int height = 200) {
  pc::Picture picture;
  picture.width = width;
  picture.height = height;
  picture.frame_number = frame_number;
  picture.time_ns = pc::Vga::retrace_start_ns(frame_number);
  picture.pixels.assign(static_cast<size_t>(width) * height, 1);
  picture.dac[3] = picture.dac[4] = picture.dac[5] = level;
  return picture;
}

// Feeds a writer as the machine and the headless host do: at every retrace
// the picture, then the sound up to that instant. At `flash_ns` the program
// draws the screen white and the card clicks: the white picture is the one
// of the first retrace after that instant.
void feed_flash_and_click(VideoWriter& writer, int64_t retraces, int64_t flash_ns) {
  const int64_t click_at = audio_frames_before(flash_ns);
  constexpr int64_t click_frames = 96;  // 2 ms at full scale
  int64_t audio_written = 0;
  std::vector<int16_t> chunk;
  for (int64_t n = 0; n < retraces; ++n) {
    const int64_t t = pc::Vga::retrace_start_ns(n);
    // A small screen: the writer scales it like any other, and an hour of
    // them is quick to make.
    writer.add_picture(flat_picture(n, t >= flash_ns ? 63 : 0, 32, 20));
    const int64_t until = audio_frames_before(t);
    chunk.assign(static_cast<size_t>(until - audio_written) * audio_channels, 0);
    const int64_t loud_from = std::max(click_at, audio_written);
    const int64_t loud_to = std::min(click_at + click_frames, until);
    if (loud_from < loud_to) {
      std::fill(chunk.begin() + (loud_from - audio_written) * audio_channels,
                chunk.begin() + (loud_to - audio_written) * audio_channels, int16_t{30000});
    }
    writer.add_audio(audio_written, chunk.data(), static_cast<size_t>(until - audio_written));
    audio_written = until;
  }
}

struct Landing {
  double picture_seconds = -1;  // the first white picture
  double click_seconds = -1;    // the first loud sample
  int frames = 0;
  test::VideoStreamInfo info;
};

Landing find_flash_and_click(const std::string& path, double from_seconds = 0) {
  Landing landing;
  test::DecodedAudio audio;
  std::string error;
  const bool decoded = test::decode_video(
      path, landing.info,
      [&](double seconds, const uint8_t* rgb) {
        ++landing.frames;
        const size_t middle = (static_cast<size_t>(landing.info.height / 2) * landing.info.width +
                               landing.info.width / 2) *
                              3;
        if (landing.picture_seconds < 0 && rgb[middle + 1] > 128) landing.picture_seconds = seconds;
      },
      audio, error, from_seconds);
  EXPECT_TRUE(decoded) << error;
  for (size_t i = 0; i < audio.samples.size(); i += 2) {
    if (std::abs(audio.samples[i]) > 15000) {
      landing.click_seconds = audio.start_seconds + static_cast<double>(i / 2) / audio_rate_hz;
      break;
    }
  }
  return landing;
}

// Exactly where the flash's picture belongs: it is the one rendered at the
// first retrace after the flash, shown from the start of its display frame
// (or from the first output frame after that start).
double expected_picture_seconds(int64_t flash_ns, int fps) {
  int64_t n = 0;
  while (pc::Vga::retrace_start_ns(n) < flash_ns) ++n;
  const double shown = static_cast<double>(display_frame_start_ns(n)) / 1e9;
  return fps ? std::ceil(shown * fps) / fps : shown;
}

TEST(VideoWriter, APictureAndAClickMadeTogetherLandWithinOneFrame) {
  struct Case {
    const char* name;
    int fps;
  };
  const Case cases[] = {
      {"flash.mp4", 0}, {"flash60.mp4", 60}, {"flash.mkv", 0}, {"flash30.mkv", 30}};
  constexpr int64_t flash_ns = 1'234'567'000;  // inside a frame, not at a retrace
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    std::string error;
    auto writer = VideoWriter::open(folder.file(c.name), {{160, 120}, c.fps}, error);
    ASSERT_TRUE(writer) << error;
    feed_flash_and_click(*writer, 140, flash_ns);
    ASSERT_TRUE(writer->finish(error)) << error;

    const Landing landing = find_flash_and_click(folder.file(c.name));
    const double frame =
        c.fps ? 1.0 / c.fps
              : 1.0 * display_frame_period.numerator / display_frame_period.denominator;
    ASSERT_GE(landing.picture_seconds, 0);
    ASSERT_GE(landing.click_seconds, 0);
    EXPECT_NEAR(landing.click_seconds, flash_ns / 1e9, 0.002);  // the sound is where it was made
    EXPECT_LT(std::abs(landing.picture_seconds - landing.click_seconds), frame);
    EXPECT_NEAR(landing.picture_seconds, expected_picture_seconds(flash_ns, c.fps), 0.001);
  }
}

// Matroska indexes every FFV1 frame (each is a key frame) and grows that
// index one entry at a time; AddressSanitizer's realloc copies it every
// time, which makes an hour take minutes there. Its builds check ten
// minutes; every other build the hour.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t long_run_seconds = 600;
#else
constexpr int64_t long_run_seconds = 3600;
#endif

TEST(VideoWriter, AnHourOfShowHasNoDrift) {
  ScratchFolder folder;
  const std::string path = folder.file("hour.mkv");
  std::string error;
  auto writer = VideoWriter::open(path, {{64, 48}, 0}, error);
  ASSERT_TRUE(writer) << error;
  // A little over the run, with the flash just before its end.
  const int64_t retraces = long_run_seconds * 125875 / 1796 + 90;
  const int64_t flash_ns = long_run_seconds * 1'000'000'000 - 123'456'790;
  feed_flash_and_click(*writer, retraces, flash_ns);
  ASSERT_TRUE(writer->finish(error)) << error;
  EXPECT_EQ(writer->frames_written(), retraces);

  const Landing landing = find_flash_and_click(path, static_cast<double>(long_run_seconds) - 10);
  EXPECT_NEAR(landing.click_seconds, flash_ns / 1e9, 0.001);
  EXPECT_LT(std::abs(landing.picture_seconds - landing.click_seconds), 1 / 70.086);
  EXPECT_NEAR(landing.picture_seconds, expected_picture_seconds(flash_ns, 0), 0.001);
}

TEST(VideoWriter, LosslessFramesDecodeToExactlyTheScaledPictures) {
  // Changing pictures with still stretches between them, and back to an
  // earlier one: a repeated frame must never show a stale picture.
  ScratchFolder folder;
  const std::string path = folder.file("exact.mkv");
  const Size size{320, 240};
  std::string error;
  auto writer = VideoWriter::open(path, {size, 0}, error);
  ASSERT_TRUE(writer) << error;
  const uint8_t levels[] = {10, 10, 10, 40, 40, 10, 63, 63, 63, 20};
  std::vector<std::vector<uint8_t>> expected;
  for (int64_t n = 0; n < static_cast<int64_t>(std::size(levels)); ++n) {
    pc::Picture picture = flat_picture(n, levels[n]);
    for (size_t i = 0; i < picture.pixels.size(); i += 7) picture.pixels[i] = 0;  // some texture
    writer->add_picture(picture);
    std::vector<uint8_t> bgr0(static_cast<size_t>(size.width) * size.height * 4);
    ScreenScaler(size).scale(picture, bgr0.data(), size.width * 4);
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < bgr0.size(); i += 4)
      rgb.insert(rgb.end(), {bgr0[i + 2], bgr0[i + 1], bgr0[i]});
    expected.push_back(rgb);
  }
  ASSERT_TRUE(writer->finish(error)) << error;

  test::VideoStreamInfo info;
  test::DecodedAudio audio;
  size_t index = 0;
  ASSERT_TRUE(test::decode_video(
      path, info,
      [&](double, const uint8_t* rgb) {
        ASSERT_LT(index, expected.size());
        EXPECT_EQ(std::memcmp(rgb, expected[index].data(), expected[index].size()), 0)
            << "frame " << index;
        ++index;
      },
      audio, error))
      << error;
  EXPECT_EQ(index, expected.size());
}

TEST(VideoWriter, TheFileAppearsOnlyWhenComplete) {
  ScratchFolder folder;
  std::string error;
  {
    auto writer = VideoWriter::open(folder.file("kept.mp4"), {{64, 48}, 0}, error);
    ASSERT_TRUE(writer) << error;
    writer->add_picture(flat_picture(0, 30));
    EXPECT_TRUE(folder.entries().empty()) << "nothing under any name while it is written";
    ASSERT_TRUE(writer->finish(error)) << error;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"kept.mp4"});
  }
  {
    auto writer = VideoWriter::open(folder.file("dropped.mkv"), {{64, 48}, 0}, error);
    ASSERT_TRUE(writer) << error;
    writer->add_picture(flat_picture(0, 30));
  }  // never finished: nothing is left of it
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"kept.mp4"});
}

TEST(VideoWriter, RefusesWhatItCannotWriteWithOneLine) {
  ScratchFolder folder;
  struct Case {
    std::string path;
    Size size;
    const char* mentions;
  };
  const Case cases[] = {
      {folder.file("x.avi"), {64, 48}, ".mp4"},
      {folder.file("x.mp4"), {65, 48}, "even"},
      {folder.file("missing/x.mkv"), {64, 48}, "missing/x.mkv"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(VideoWriter::open(c.path, {c.size, 0}, error)) << c.path;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  EXPECT_TRUE(folder.entries().empty());
}

}  // namespace
}  // namespace host
