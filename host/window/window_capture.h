// The window's capture keys: F12 writes the screen as a PNG, F10 starts and
// stops recording a video, each to a new file in the current folder, named on
// standard error. Both show the screen as a monitor would (4:3, at the video
// size, 1600x1200 unless --video-size says otherwise). What each key did
// is also kept in a short line for the window's overlay (`last_action`).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/sound/audio_converter.h"
#include "host/video/video_settings.h"
#include "pc/vga/vga.h"

namespace host {

class VideoOutput;

// The first of `stem-0001.ext`, `stem-0002.ext`, ... in `folder` that is
// neither there nor being written.
std::string next_free_name(const std::string& folder, const std::string& stem,
                           const std::string& extension);

// A sink of the audio converter from power-on, for the recordings' sound.
class WindowCapture : public AudioSink {
 public:
  explicit WindowCapture(std::string folder = ".");
  ~WindowCapture() override;  // a recording under way is completed
  WindowCapture(const WindowCapture&) = delete;
  WindowCapture& operator=(const WindowCapture&) = delete;

  void set_video_settings(const VideoSettings& settings) { settings_ = settings; }

  // Every picture the window shows.
  void add_picture(const pc::Picture& picture);
  void audio_frames(const int16_t* samples, size_t frames) override;

  // F12. Returns the file written, or empty (the reason went to standard error).
  std::string screenshot();
  // F10.
  void toggle_recording();
  bool recording() const { return recording_ != nullptr; }
  // What the latest screenshot, start or stop did, in a few words for the
  // overlay ("screenshot intro-shot-0001.png", "recorded
  // intro-video-0001.mp4 (12.3 s)", or what went wrong).
  const std::string& last_action() const { return last_action_; }
  // Completes the recording, if one is under way.
  void stop_recording();
  // A fresh machine's stream begins (after a seek), its sound counted from
  // power-on again and its pictures from display frame `first_frame`. A
  // recording under way goes on, as a screen recorder would: the fresh
  // pictures follow the last one recorded, and their sound from the start
  // of that frame follows what the file has (a cut of at most one
  // retrace's silence, where the show jumps).
  void restart_stream(int64_t first_frame);

 private:
  std::string folder_;
  VideoSettings settings_;
  std::string last_action_;
  pc::Picture latest_;
  bool have_picture_ = false;
  int64_t audio_position_ = 0;  // frames of the stream so far
  std::unique_ptr<VideoOutput> recording_;
  // Where the stream's pictures and sound go in the recording: the
  // recording's frame for the stream's frame n is n + frame_shift_, its
  // sound frame for the stream's p is p + audio_shift_, and the stream's
  // sound before audio_from_ (a fresh machine's unseen stretch) is not its.
  int64_t next_recorded_frame_ = 0;  // in the recording's numbering
  int64_t frame_shift_ = 0;
  int64_t audio_shift_ = 0;
  int64_t audio_from_ = 0;
};

}  // namespace host
