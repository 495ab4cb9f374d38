/*
 * Turns the pictures and sound handed in while the show runs into screenshots and recordings. The
 * latest picture is kept and the sound position counted whether or not a recording is open, so one
 * begun midway knows where the stream stands. While recording, both are shifted into the
 * recording's own numbering, which goes on without a jump when a fresh machine restarts the
 * stream. The outcome of each action is left in a short line for the overlay.
 */
#include "host/window/window_capture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "host/outputs/output_file.h"
#include "host/outputs/png_writer.h"
#include "host/video/screen_scaler.h"
#include "host/video/video_output.h"
#include "host/video/video_timing.h"

namespace host {

namespace {
constexpr char screenshot_stem[] = "intro-shot";
constexpr char recording_stem[] = "intro-video";
constexpr char recording_extension[] = ".mp4";  // the one that plays anywhere

// A file's name without its folder, as the overlay names it.
std::string file_name(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

std::string next_free_name(const std::string& folder, const std::string& stem,
                           const std::string& extension) {
  for (int n = 1;; ++n) {
    char number[16];
    std::snprintf(number, sizeof number, "-%04d", n);
    const std::string path = (std::filesystem::path(folder) / (stem + number + extension)).string();
    std::error_code fault;
    // With an error code, exists() returns false on a failed check instead of throwing, so a
    // folder that cannot be examined yields the first name rather than an endless search.
    if (!std::filesystem::exists(path, fault) &&
        !std::filesystem::exists(temporary_path_for(path), fault)) {
      return path;
    }
  }
}

WindowCapture::WindowCapture(std::string folder) : folder_(std::move(folder)) {}

WindowCapture::~WindowCapture() {
  stop_recording();
}

void WindowCapture::add_picture(const pc::Picture& picture) {
  latest_ = picture;
  have_picture_ = true;
  if (!recording_) return;
  // The shift is put on the kept copy only while it is handed over and is undone below:
  // screenshots and the start of a recording read the stream's own number from it.
  latest_.frame_number += frame_shift_;
  recording_->add_picture(latest_);
  // The maximum keeps the next number from falling back when a picture repeats an earlier frame.
  next_recorded_frame_ = std::max(next_recorded_frame_, latest_.frame_number + 1);
  latest_.frame_number = picture.frame_number;
  if (recording_->failed()) {
    std::fprintf(stderr, "intro: %s\n", recording_->error().c_str());
    last_action_ = recording_->error();
    recording_.reset();  // removes the unfinished file
  }
}

void WindowCapture::audio_frames(const int16_t* samples, size_t frames) {
  const int64_t first = audio_position_;
  audio_position_ += static_cast<int64_t>(frames);
  if (!recording_ || audio_position_ <= audio_from_) return;
  // A block that straddles audio_from_ loses only its front. With audio_from_ 1000, a block of 300
  // frames starting at 900 skips 100 and hands on 200. The samples are interleaved, so the pointer
  // moves by whole frames of audio_channels values.
  const int64_t skipped = std::max<int64_t>(audio_from_ - first, 0);
  recording_->add_audio(first + skipped + audio_shift_, samples + skipped * audio_channels,
                        frames - static_cast<size_t>(skipped));
}

void WindowCapture::restart_stream(int64_t first_frame) {
  audio_position_ = 0;
  if (!recording_) return;
  // If 301 is the next number to record and the fresh stream starts at 5000, the shift is -4699
  // and frame 5000 is recorded as 301.
  frame_shift_ = next_recorded_frame_ - first_frame;
  audio_from_ = audio_frames_before(display_frame_start_ns(first_frame));
  // Sound at audio_from_ thus lands exactly where the next recorded frame starts, in step with its
  // picture.
  audio_shift_ = audio_frames_before(display_frame_start_ns(next_recorded_frame_)) - audio_from_;
}

std::string WindowCapture::screenshot() {
  const std::string path = next_free_name(folder_, screenshot_stem, ".png");
  ScreenScaler scaler(settings_.size);
  const Size size = scaler.output();
  std::vector<uint8_t> bgr0(static_cast<size_t>(size.width) * size.height * 4);
  scaler.scale(latest_, bgr0.data(), size.width * 4);
  std::vector<uint8_t> rgb(static_cast<size_t>(size.width) * size.height * 3);
  // The scaler's pixels are four bytes, blue first; the PNG takes three, red first, so the fourth
  // is dropped.
  for (size_t i = 0, o = 0; o < rgb.size(); i += 4, o += 3) {
    rgb[o] = bgr0[i + 2];
    rgb[o + 1] = bgr0[i + 1];
    rgb[o + 2] = bgr0[i];
  }
  std::string error;
  if (!write_rgb_png(path, size.width, size.height, rgb.data(), error)) {
    std::fprintf(stderr, "intro: %s\n", error.c_str());
    last_action_ = error;
    return "";
  }
  last_action_ = "screenshot " + file_name(path);
  std::fprintf(stderr, "intro: screenshot %s (frame %lld)\n", path.c_str(),
               static_cast<long long>(latest_.frame_number));
  return path;
}

void WindowCapture::toggle_recording() {
  if (recording_) {
    stop_recording();
    return;
  }
  const std::string path = next_free_name(folder_, recording_stem, recording_extension);
  std::string error;
  // The recording starts with the next retrace's picture, and the sound
  // from the start of that display frame.
  const int64_t first_frame = have_picture_ ? latest_.frame_number + 1 : 0;
  recording_ = open_video(path, settings_, error, first_frame);
  next_recorded_frame_ = first_frame;
  // A new recording uses the stream's own numbering, so shifts left by a seek during an earlier
  // one must go.
  frame_shift_ = 0;
  audio_shift_ = 0;
  audio_from_ = 0;
  if (!recording_) {
    std::fprintf(stderr, "intro: %s\n", error.c_str());
    last_action_ = error;
    return;
  }
  std::fprintf(stderr, "intro: recording %s (F10 stops)\n", path.c_str());
  last_action_ = "recording " + file_name(path) + " (F10 stops)";
}

void WindowCapture::stop_recording() {
  if (!recording_) return;
  std::string error;
  if (recording_->pictures() == 0) {
    // Stopped before a single retrace: nothing worth a file.
    std::fprintf(stderr, "intro: %s: stopped before any picture; no file\n",
                 recording_->path().c_str());
    last_action_ = "stopped before any picture; no file";
  } else if (recording_->finish(error)) {
    // Pictures times the length of one retrace: at about 70.086 a second, 701 pictures give 10.0
    // s.
    const double seconds = static_cast<double>(recording_->pictures()) *
                           static_cast<double>(display_frame_period.numerator) /
                           static_cast<double>(display_frame_period.denominator);
    std::fprintf(stderr, "intro: recorded %s (%.1f s)\n", recording_->path().c_str(), seconds);
    char length[32];
    std::snprintf(length, sizeof length, " (%.1f s)", seconds);
    last_action_ = "recorded " + file_name(recording_->path()) + length;
  } else {
    std::fprintf(stderr, "intro: %s\n", error.c_str());
    last_action_ = error;
  }
  // Released only now, since the messages above still read its path.
  recording_.reset();
}

}  // namespace host
