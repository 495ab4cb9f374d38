#include "host/window/window_capture.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <algorithm>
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

// Left half colour 1, right half colour 2, on a 320x200 screen.
pc::Picture halves(int64_t frame_number) {
  pc::Picture picture;
  picture.width = 320;
  picture.height = 200;
  picture.frame_number = frame_number;
  picture.pixels.resize(320 * 200);
  for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = i % 320 < 160 ? 1 : 2;
  picture.dac[3] = 63;          // 1: red
  picture.dac[2 * 3 + 2] = 63;  // 2: blue
  return picture;
}

TEST(NextFreeName, SkipsNamesTakenOrBeingWritten) {
  ScratchFolder folder;
  const std::string base = (folder.path() / "shot").string();
  EXPECT_EQ(next_free_name(folder.path().string(), "shot", ".png"), base + "-0001.png");
  for (const char* taken : {"shot-0001.png", "shot-0002.png.partial", "shot-0004.png"}) {
    std::fclose(std::fopen((folder.path() / taken).c_str(), "w"));
  }
  EXPECT_EQ(next_free_name(folder.path().string(), "shot", ".png"), base + "-0003.png");
}

TEST(WindowCapture, F12WritesTheScreenAtFourByThreeUnderANewNameEachTime) {
  ScratchFolder folder;
  WindowCapture capture(folder.path().string());
  capture.set_video_settings({{640, 480}, 0});
  capture.add_picture(halves(5));
  testing::internal::CaptureStderr();
  const std::string first = capture.screenshot();
  const std::string second = capture.screenshot();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(folder.entries(),
            (std::vector<std::string>{"intro-shot-0001.png", "intro-shot-0002.png"}));
  EXPECT_NE(said.find("intro-shot-0001.png"), std::string::npos) << said;
  EXPECT_NE(said.find("intro-shot-0002.png"), std::string::npos) << said;

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, first.c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(image.width, 640u);  // 320x200 shown as a monitor shows it
  EXPECT_EQ(image.height, 480u);
  auto at = [&](int x, int y) { return &rgb[(static_cast<size_t>(y) * 640 + x) * 3]; };
  EXPECT_EQ(at(319, 479)[0], 255);  // the left half red to its edge
  EXPECT_EQ(at(320, 0)[2], 255);    // the right half blue
  EXPECT_EQ(at(320, 0)[0], 0);
}

TEST(WindowCapture, F10RecordsFromTheNextRetraceUntilPressedAgain) {
  ScratchFolder folder;
  WindowCapture capture(folder.path().string());
  capture.set_video_settings({{160, 120}, 0});
  // The stream from power-on: one retrace's worth of sound per picture.
  const std::vector<int16_t> sound(2000, 1000);
  int64_t audio = 0;
  auto retrace = [&](int64_t n) {
    capture.add_picture(halves(n));
    const int64_t until = audio_frames_before(pc::Vga::retrace_start_ns(n));
    capture.audio_frames(sound.data(), static_cast<size_t>(until - audio));
    audio = until;
  };
  for (int64_t n = 0; n < 10; ++n) retrace(n);
  testing::internal::CaptureStderr();
  capture.toggle_recording();
  EXPECT_TRUE(capture.recording());
  for (int64_t n = 10; n < 80; ++n) retrace(n);
  capture.toggle_recording();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(capture.recording());
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"intro-video-0001.mp4"});
  EXPECT_NE(said.find("recording " + (folder.path() / "intro-video-0001.mp4").string()),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("recorded "), std::string::npos) << said;

  test::VideoStreamInfo info;
  test::DecodedAudio decoded;
  std::string error;
  int frames = 0;
  double first_seconds = -1;
  ASSERT_TRUE(test::decode_video((folder.path() / "intro-video-0001.mp4").string(), info,
                                 [&](double seconds, const uint8_t*) {
                                   if (first_seconds < 0) first_seconds = seconds;
                                   ++frames;
                                 },
                                 decoded, error))
      << error;
  EXPECT_EQ(frames, 70);                // retraces 10 to 79
  EXPECT_NEAR(first_seconds, 0, 1e-6);  // the file starts with its first picture
  // The sound covers the recording and starts with it.
  EXPECT_NEAR(decoded.start_seconds, 0, 1e-6);
  EXPECT_NEAR(static_cast<double>(decoded.samples.size()) / 2 / audio_rate_hz, 70 / 70.086, 0.03);
}

// A seek while recording: a fresh machine's stream, from power-on and unseen
// up to the frame sought, then shown from there.
TEST(WindowCapture, ARecordingGoesOnAcrossASeekInOneStretch) {
  ScratchFolder folder;
  WindowCapture capture(folder.path().string());
  capture.set_video_settings({{160, 120}, 0});
  const std::vector<int16_t> sound(2 * 48000, 1000);
  int64_t audio = 0;
  auto sound_until = [&](int64_t until) {
    while (audio < until) {
      const int64_t chunk = std::min<int64_t>(until - audio, 48000);
      capture.audio_frames(sound.data(), static_cast<size_t>(chunk));
      audio += chunk;
    }
  };
  auto retrace = [&](int64_t n, bool swapped) {
    pc::Picture picture = halves(n);
    if (swapped) std::swap_ranges(&picture.dac[3], &picture.dac[6], &picture.dac[6]);  // blue, red
    capture.add_picture(picture);
    sound_until(audio_frames_before(pc::Vga::retrace_start_ns(n)));
  };
  for (int64_t n = 0; n < 10; ++n) retrace(n, false);
  testing::internal::CaptureStderr();
  capture.toggle_recording();
  for (int64_t n = 10; n < 40; ++n) retrace(n, false);
  // F8 to frame 2000.
  capture.restart_stream(2000);
  EXPECT_TRUE(capture.recording());
  audio = 0;
  sound_until(audio_frames_before(pc::Vga::retrace_start_ns(1999)));
  for (int64_t n = 2000; n < 2030; ++n) retrace(n, true);
  capture.toggle_recording();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"intro-video-0001.mp4"});
  EXPECT_NE(said.find("recorded "), std::string::npos) << said;
  EXPECT_EQ(said.find("recorded "), said.rfind("recorded ")) << said;

  test::VideoStreamInfo info;
  test::DecodedAudio decoded;
  std::string error;
  std::vector<double> times;
  std::vector<bool> red_left;
  ASSERT_TRUE(test::decode_video((folder.path() / "intro-video-0001.mp4").string(), info,
                                 [&](double seconds, const uint8_t* rgb) {
                                   times.push_back(seconds);
                                   red_left.push_back(rgb[0] > 128 && rgb[2] < 128);
                                 },
                                 decoded, error))
      << error;
  ASSERT_EQ(times.size(), 60u);  // retraces 10 to 39, then 2000 to 2029
  for (size_t i = 0; i < times.size(); ++i) {
    EXPECT_NEAR(times[i], static_cast<double>(i) / 70.086, 1e-3) << "picture " << i;
    EXPECT_EQ(red_left[i], i < 30) << "picture " << i;
  }
  // The sound covers the whole recording, the fresh machine's unseen
  // stretch left out.
  EXPECT_NEAR(decoded.start_seconds, 0, 1e-6);
  EXPECT_NEAR(static_cast<double>(decoded.samples.size()) / 2 / audio_rate_hz, 60 / 70.086, 0.03);
}

}  // namespace
}  // namespace host
