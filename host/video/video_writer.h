// A video file of the machine's screen and sound, written through ffmpeg's
// libraries: .mp4 with H.264 and AAC, .mkv with FFV1 and FLAC (lossless).
//
// Pictures come in as the VGA renders them, one per retrace; sound as 48 kHz
// stereo 16-bit frames, each with its place in the stream since power-on.
// Both are placed by their index, never by a running sum of durations, so
// picture and sound stay together however long the run. The file is written
// as an OutputFile and appears under its name only when `finish` has
// completed it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/outputs/output_file.h"
#include "host/video/screen_scaler.h"
#include "host/video/video_output.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct AVAudioFifo;
struct SwsContext;
struct SwrContext;

namespace host {

class VideoWriter : public VideoOutput {
 public:
  // Starts the file, which begins with display frame `first_frame` (its
  // picture and the sound from that frame's start); null with a one-line
  // message that names `path`.
  static std::unique_ptr<VideoWriter> open(const std::string& path, const VideoSettings& settings,
                                           std::string& error, int64_t first_frame = 0);
  ~VideoWriter() override;  // an unfinished file is removed
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  const std::string& path() const override { return path_; }

  // The picture of one retrace; retraces come in order.
  void add_picture(const pc::Picture& picture) override;

  // The sound's entry point: `frames` frames of 48 kHz stereo (left, right,
  // left, ...), signed 16-bit, the first of them frame number `first` of the
  // stream since power-on. What lies before the file's start is dropped; a
  // gap after what came before is filled with silence.
  void add_audio(int64_t first, const int16_t* samples, size_t frames) override;
  // AudioSink: the converter's stream, from power-on.
  void audio_frames(const int16_t* samples, size_t frames) override;

  // Ends both streams (the sound padded with silence to the picture's end),
  // completes the file and renames it into place.
  bool finish(std::string& error) override;

  bool failed() const override { return !error_.empty(); }
  const std::string& error() const override { return error_; }
  // Display frames taken and output frames written so far.
  int64_t pictures() const override { return pictures_; }
  int64_t frames_written() const override { return frames_written_; }

 private:
  VideoWriter(std::string path, const VideoSettings& settings, int64_t first_frame);
  bool start(VideoContainer container, std::string& error);
  bool add_video_stream(VideoContainer container);
  bool add_audio_stream(VideoContainer container);
  bool convert_picture(const pc::Picture& picture);
  void encode_video(int64_t pts);
  void repeat_still_packet(int64_t pts);
  void queue_audio(const int16_t* samples, size_t frames);
  void encode_audio_fifo(bool drain);
  bool send(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
  bool write_packet(AVCodecContext* codec, AVStream* stream);
  void fail(const std::string& what, int code);
  int64_t video_end_ns() const;

  std::string path_;
  OutputFile file_;  // where ffmpeg writes; committed by `finish`
  VideoSettings settings_;
  ScreenScaler scaler_;

  AVFormatContext* format_ = nullptr;
  AVPacket* packet_ = nullptr;

  AVCodecContext* video_codec_ = nullptr;
  AVStream* video_stream_ = nullptr;
  AVFrame* screen_ = nullptr;   // BGR0 at the output size
  AVFrame* encoded_ = nullptr;  // what the encoder takes (the screen itself for FFV1)
  SwsContext* to_yuv_ = nullptr;
  // FFV1 only: the last frame's packet, while the screen has not changed.
  AVPacket* still_packet_ = nullptr;
  bool still_packet_ready_ = false;

  AVCodecContext* audio_codec_ = nullptr;
  AVStream* audio_stream_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVAudioFifo* fifo_ = nullptr;
  AVFrame* audio_frame_ = nullptr;
  std::vector<uint8_t> audio_buffer_;  // converted sound on its way to the FIFO
  int audio_frame_size_ = 0;
  int64_t audio_origin_ = 0;      // the stream's frame number at the file's start
  int64_t audio_frames_in_ = 0;   // frames queued so far, from the file's start
  int64_t audio_frames_out_ = 0;  // frames handed to the encoder
  int64_t sink_position_ = 0;     // frames the converter has handed over

  int64_t first_frame_number_;
  int64_t first_frame_ns_;
  bool started_ = false;             // a picture has come
  int64_t last_display_frame_ = -1;  // relative to the first
  int64_t next_output_frame_ = 0;
  int64_t pictures_ = 0;
  int64_t frames_written_ = 0;
  // The last picture converted, so that a still screen is converted once.
  std::vector<uint8_t> last_pixels_;
  std::array<uint8_t, 256 * 3> last_dac_{};
  Size last_size_;

  std::string error_;
  bool finished_ = false;
};

}  // namespace host
