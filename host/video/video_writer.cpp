#include "host/video/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include "host/outputs/output_file.h"
#include "host/video/video_timing.h"

namespace host {

namespace {

// H.264: the fastest preset that still keeps the file small enough to share
// runs well ahead of real time on two cores; 18 leaves no visible loss on
// these flat colours.
constexpr char h264_preset[] = "superfast";
constexpr char h264_quality[] = "18";  // constant rate factor
constexpr int64_t aac_bit_rate = 192'000;
// FFV1 version 3 codes a frame as slices in parallel, each with a checksum;
// the count must be a grid of v x h slices with v <= h < 2v.
constexpr int ffv1_version = 3;
constexpr int ffv1_slices = 24;
// A variable-size audio frame codec is fed in blocks of this many frames.
constexpr int default_audio_block = 4096;
// Sound is converted in pieces of at most this many frames.
constexpr size_t audio_chunk_frames = 8192;

std::string av_message(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;

// ffmpeg's own words about a fault, kept for the one line that reports it
// rather than printed on standard error ("[mp4 @ 0x...] ..." beside the
// progress line). The libraries log from their threads too.
std::mutex library_message_lock;
std::string library_message;

void keep_library_message(void* context, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR) return;
  char line[512];
  int print_prefix = 0;  // without the "[mp4 @ 0x...]" of the context
  av_log_format_line2(context, level, format, arguments, line, sizeof line, &print_prefix);
  std::string text = line;
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) return;
  const std::lock_guard<std::mutex> hold(library_message_lock);
  library_message = std::move(text);
}

// What ffmpeg said last, taken.
std::string take_library_message() {
  const std::lock_guard<std::mutex> hold(library_message_lock);
  return std::exchange(library_message, {});
}

}  // namespace

std::unique_ptr<VideoWriter> VideoWriter::open(const std::string& path,
                                               const VideoSettings& settings, std::string& error,
                                               int64_t first_frame) {
  const auto container = video_container(path);
  if (!container) {
    error = path + ": a video file's name ends in .mp4 (H.264 and AAC) or .mkv (FFV1 and FLAC)";
    return nullptr;
  }
  if (settings.size.width <= 0 || settings.size.height <= 0 || settings.size.width % 2 != 0 ||
      settings.size.height % 2 != 0) {
    error = path + ": the video size must be even in both directions";
    return nullptr;
  }
  std::unique_ptr<VideoWriter> writer(new VideoWriter(path, settings, first_frame));
  if (!writer->start(*container, error)) return nullptr;
  return writer;
}

VideoWriter::VideoWriter(std::string path, const VideoSettings& settings, int64_t first_frame)
    : path_(std::move(path)),
      settings_(settings),
      scaler_(settings.size),
      audio_origin_(audio_frames_before(display_frame_start_ns(first_frame))),
      first_frame_number_(first_frame),
      first_frame_ns_(display_frame_start_ns(first_frame)) {}

VideoWriter::~VideoWriter() {
  // An unfinished file goes with `file_`.
  if (format_ && format_->pb) avio_closep(&format_->pb);
  avformat_free_context(format_);
  avcodec_free_context(&video_codec_);
  avcodec_free_context(&audio_codec_);
  av_frame_free(&screen_);
  av_frame_free(&encoded_);
  av_frame_free(&audio_frame_);
  av_packet_free(&packet_);
  av_packet_free(&still_packet_);
  sws_freeContext(to_yuv_);
  swr_free(&resampler_);
  if (fifo_) av_audio_fifo_free(fifo_);
}

void VideoWriter::fail(const std::string& what, int code) {
  if (!error_.empty()) return;
  error_ = "cannot write " + path_ + ": " + what;
  if (code < 0) error_ += (what.empty() ? "" : ": ") + av_message(code);
  const std::string said = take_library_message();
  if (!said.empty()) error_ += " (" + said + ")";
}

// --- setting up -------------------------------------------------------------

bool VideoWriter::start(VideoContainer container, std::string& error) {
  // The encoders' own statistics would bury the progress line; faults are
  // reported through `error`, with what the libraries said of them.
  av_log_set_callback(keep_library_message);
  take_library_message();
  const char* format_name = container == VideoContainer::mp4 ? "mp4" : "matroska";
  // ffmpeg opens the file by the name the output file is written under (and
  // the MP4 muxer opens it again to move its index to the front).
  if (!file_.open(path_, error)) return false;
  const std::string& writing_path = file_.writing_path();
  int code = avformat_alloc_output_context2(&format_, nullptr, format_name, writing_path.c_str());
  if (code < 0) {
    fail("no muxer", code);
  } else if (add_video_stream(container) && add_audio_stream(container)) {
    code = avio_open(&format_->pb, writing_path.c_str(), AVIO_FLAG_WRITE);
    if (code < 0) {
      fail("", code);
    } else {
      AVDictionary* options = nullptr;
      // The index goes in front, so that a player can start before the end.
      if (container == VideoContainer::mp4) av_dict_set(&options, "movflags", "+faststart", 0);
      code = avformat_write_header(format_, &options);
      av_dict_free(&options);
      if (code < 0) fail("cannot start the file", code);
    }
  }
  packet_ = av_packet_alloc();
  still_packet_ = av_packet_alloc();
  if (!packet_ || !still_packet_) fail("out of memory", 0);
  error = error_;
  return error_.empty();
}

bool VideoWriter::add_video_stream(VideoContainer container) {
  const bool mp4 = container == VideoContainer::mp4;
  const AVCodec* codec =
      mp4 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(AV_CODEC_ID_FFV1);
  if (!codec) {
    fail(mp4 ? "this ffmpeg has no libx264 encoder" : "this ffmpeg has no FFV1 encoder", 0);
    return false;
  }
  video_codec_ = avcodec_alloc_context3(codec);
  const Size size = settings_.size;
  video_codec_->width = size.width;
  video_codec_->height = size.height;
  // One tick per frame: a retrace period, or 1/fps.
  video_codec_->time_base = settings_.fps == 0
                                ? AVRational{static_cast<int>(display_frame_period.numerator),
                                             static_cast<int>(display_frame_period.denominator)}
                                : AVRational{1, settings_.fps};
  video_codec_->framerate = av_inv_q(video_codec_->time_base);
  video_codec_->thread_count = 0;  // as many as there are cores
  if (mp4) {
    video_codec_->pix_fmt = AV_PIX_FMT_YUV420P;
    // Tagged, so that players convert back with the same matrix.
    video_codec_->color_range = AVCOL_RANGE_MPEG;
    video_codec_->colorspace = AVCOL_SPC_BT709;
    video_codec_->color_primaries = AVCOL_PRI_BT709;
    video_codec_->color_trc = AVCOL_TRC_BT709;
    av_opt_set(video_codec_->priv_data, "preset", h264_preset, 0);
    av_opt_set(video_codec_->priv_data, "crf", h264_quality, 0);
  } else {
    video_codec_->pix_fmt = AV_PIX_FMT_BGR0;
    video_codec_->level = ffv1_version;
    video_codec_->slices = ffv1_slices;
    video_codec_->gop_size = 1;  // every frame stands alone: robust, and seekable anywhere
    video_codec_->thread_type = FF_THREAD_SLICE;
  }
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
    video_codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  int code = avcodec_open2(video_codec_, codec, nullptr);
  if (code < 0) {
    fail("cannot start the picture encoder", code);
    return false;
  }
  video_stream_ = avformat_new_stream(format_, nullptr);
  if (!video_stream_) {
    fail("out of memory", 0);
    return false;
  }
  video_stream_->time_base = video_codec_->time_base;
  video_stream_->avg_frame_rate = video_codec_->framerate;
  code = avcodec_parameters_from_context(video_stream_->codecpar, video_codec_);
  if (code < 0) {
    fail("cannot describe the picture stream", code);
    return false;
  }

  auto make_frame = [&](AVPixelFormat format) {
    AVFrame* frame = av_frame_alloc();
    if (!frame) return frame;
    frame->format = format;
    frame->width = size.width;
    frame->height = size.height;
    if (av_frame_get_buffer(frame, 0) < 0) av_frame_free(&frame);
    return frame;
  };
  screen_ = make_frame(AV_PIX_FMT_BGR0);
  encoded_ = mp4 ? make_frame(AV_PIX_FMT_YUV420P) : nullptr;
  if (!screen_ || (mp4 && !encoded_)) {
    fail("out of memory", 0);
    return false;
  }
  if (mp4) {
    // Whole output pixels in, whole pixels out: no filtering at this step.
    to_yuv_ = sws_getContext(size.width, size.height, AV_PIX_FMT_BGR0, size.width, size.height,
                             AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    if (!to_yuv_) {
      fail("cannot convert to YUV", 0);
      return false;
    }
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(to_yuv_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  }
  return true;
}

bool VideoWriter::add_audio_stream(VideoContainer container) {
  const bool mp4 = container == VideoContainer::mp4;
  const AVCodec* codec = avcodec_find_encoder(mp4 ? AV_CODEC_ID_AAC : AV_CODEC_ID_FLAC);
  if (!codec) {
    fail(mp4 ? "this ffmpeg has no AAC encoder" : "this ffmpeg has no FLAC encoder", 0);
    return false;
  }
  audio_codec_ = avcodec_alloc_context3(codec);
  audio_codec_->sample_fmt = mp4 ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
  audio_codec_->sample_rate = audio_rate_hz;
  av_channel_layout_copy(&audio_codec_->ch_layout, &stereo);
  audio_codec_->time_base = {1, audio_rate_hz};
  if (mp4) audio_codec_->bit_rate = aac_bit_rate;
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
    audio_codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  int code = avcodec_open2(audio_codec_, codec, nullptr);
  if (code < 0) {
    fail("cannot start the sound encoder", code);
    return false;
  }
  audio_stream_ = avformat_new_stream(format_, nullptr);
  if (!audio_stream_) {
    fail("out of memory", 0);
    return false;
  }
  audio_stream_->time_base = audio_codec_->time_base;
  code = avcodec_parameters_from_context(audio_stream_->codecpar, audio_codec_);
  if (code < 0) {
    fail("cannot describe the sound stream", code);
    return false;
  }
  const bool any_size = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
  audio_frame_size_ =
      audio_codec_->frame_size > 0 && !any_size ? audio_codec_->frame_size : default_audio_block;
  // Same rate, same channels: only the sample format changes.
  AVChannelLayout in_layout = stereo, out_layout = stereo;  // the call takes them non-const
  code = swr_alloc_set_opts2(&resampler_, &out_layout, audio_codec_->sample_fmt, audio_rate_hz,
                             &in_layout, AV_SAMPLE_FMT_S16, audio_rate_hz, 0, nullptr);
  if (code >= 0) code = swr_init(resampler_);
  if (code < 0) {
    fail("cannot convert the sound", code);
    return false;
  }
  fifo_ = av_audio_fifo_alloc(audio_codec_->sample_fmt, audio_channels, 2 * audio_frame_size_);
  audio_frame_ = av_frame_alloc();
  if (!fifo_ || !audio_frame_) {
    fail("out of memory", 0);
    return false;
  }
  audio_frame_->format = audio_codec_->sample_fmt;
  audio_frame_->sample_rate = audio_rate_hz;
  audio_frame_->nb_samples = audio_frame_size_;
  av_channel_layout_copy(&audio_frame_->ch_layout, &stereo);
  code = av_frame_get_buffer(audio_frame_, 0);
  if (code < 0) {
    fail("out of memory", code);
    return false;
  }
  return true;
}

// --- pictures ---------------------------------------------------------------

void VideoWriter::add_picture(const pc::Picture& picture) {
  if (failed() || finished_) return;
  const int64_t k = picture.frame_number - first_frame_number_;
  if (k <= last_display_frame_) return;  // before the start, or not in order
  last_display_frame_ = k;
  started_ = true;
  ++pictures_;
  int64_t begin = k, end = k + 1;
  if (settings_.fps != 0) {
    begin = std::max(next_output_frame_, first_output_frame(k, settings_.fps));
    end = first_output_frame(k + 1, settings_.fps);
  }
  if (begin >= end) return;  // no output frame starts in this display frame
  const bool changed = convert_picture(picture);
  for (int64_t m = begin; m < end && !failed(); ++m) {
    // FFV1 codes every frame on its own, so a still screen's frame is the
    // same bytes again: repeat them instead of encoding the picture anew.
    if (still_packet_ready_ && (!changed || m > begin)) {
      repeat_still_packet(m);
    } else {
      encode_video(m);
    }
  }
  next_output_frame_ = end;
}

// Returns whether the picture differs from the one converted before.
bool VideoWriter::convert_picture(const pc::Picture& picture) {
  const Size size{picture.width, picture.height};
  if (size == last_size_ && picture.dac == last_dac_ && picture.pixels == last_pixels_) {
    return false;  // a still screen: the frame holds it already
  }
  still_packet_ready_ = false;
  int code = av_frame_make_writable(screen_);
  if (code < 0) {
    fail("out of memory", code);
    return true;
  }
  scaler_.scale(picture, screen_->data[0], screen_->linesize[0]);
  if (encoded_) {
    code = av_frame_make_writable(encoded_);
    if (code < 0) {
      fail("out of memory", code);
      return true;
    }
    sws_scale(to_yuv_, screen_->data, screen_->linesize, 0, settings_.size.height, encoded_->data,
              encoded_->linesize);
  }
  last_size_ = size;
  last_dac_ = picture.dac;
  last_pixels_ = picture.pixels;
  return true;
}

void VideoWriter::encode_video(int64_t pts) {
  AVFrame* frame = encoded_ ? encoded_ : screen_;
  frame->pts = pts;
  if (send(video_codec_, video_stream_, frame)) ++frames_written_;
}

void VideoWriter::repeat_still_packet(int64_t pts) {
  const int code = av_packet_ref(packet_, still_packet_);
  if (code < 0) {
    fail("out of memory", code);
    return;
  }
  packet_->pts = packet_->dts = pts;
  if (write_packet(video_codec_, video_stream_)) ++frames_written_;
}

int64_t VideoWriter::video_end_ns() const {
  if (settings_.fps == 0)
    return display_frame_start_ns(first_frame_number_ + last_display_frame_ + 1);
  return first_frame_ns_ + static_cast<int64_t>(pc::mul_div_floor(
                               static_cast<uint64_t>(next_output_frame_),
                               pc::nanoseconds_per_second, static_cast<uint64_t>(settings_.fps)));
}

// --- sound ------------------------------------------------------------------

void VideoWriter::audio_frames(const int16_t* samples, size_t frames) {
  add_audio(sink_position_, samples, frames);
  sink_position_ += static_cast<int64_t>(frames);
}

void VideoWriter::add_audio(int64_t first, const int16_t* samples, size_t frames) {
  // Frame `first` of the stream is frame `first - origin` of the file.
  int64_t at = first - audio_origin_;
  if (at < audio_frames_in_) {
    const int64_t late = std::min<int64_t>(audio_frames_in_ - at, static_cast<int64_t>(frames));
    samples += late * audio_channels;
    frames -= static_cast<size_t>(late);
    at += late;
  }
  static constexpr int16_t silence[audio_chunk_frames * audio_channels] = {};
  while (audio_frames_in_ < at && !failed()) {
    queue_audio(silence,
                static_cast<size_t>(std::min<int64_t>(at - audio_frames_in_, audio_chunk_frames)));
  }
  queue_audio(samples, frames);
}

void VideoWriter::queue_audio(const int16_t* samples, size_t frames) {
  while (frames > 0 && !failed() && !finished_) {
    const size_t chunk = std::min(frames, audio_chunk_frames);
    const int count = static_cast<int>(chunk);
    uint8_t* planes[audio_channels] = {};
    const int size =
        av_samples_get_buffer_size(nullptr, audio_channels, count, audio_codec_->sample_fmt, 1);
    audio_buffer_.resize(static_cast<size_t>(size));
    av_samples_fill_arrays(planes, nullptr, audio_buffer_.data(), audio_channels, count,
                           audio_codec_->sample_fmt, 1);
    const uint8_t* input[1] = {reinterpret_cast<const uint8_t*>(samples)};
    const int converted = swr_convert(resampler_, planes, count, input, count);
    if (converted < 0) {
      fail("cannot convert the sound", converted);
      return;
    }
    if (av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), converted) < converted) {
      fail("out of memory", 0);
      return;
    }
    audio_frames_in_ += converted;
    samples += chunk * audio_channels;
    frames -= chunk;
    encode_audio_fifo(false);
  }
}

void VideoWriter::encode_audio_fifo(bool drain) {
  for (;;) {
    const int waiting = av_audio_fifo_size(fifo_);
    if (waiting == 0 || (waiting < audio_frame_size_ && !drain) || failed()) return;
    const int count = std::min(waiting, audio_frame_size_);
    const int code = av_frame_make_writable(audio_frame_);
    if (code < 0) {
      fail("out of memory", code);
      return;
    }
    audio_frame_->nb_samples = count;  // the last block may be short
    av_audio_fifo_read(fifo_, reinterpret_cast<void**>(audio_frame_->data), count);
    audio_frame_->pts = audio_frames_out_;
    audio_frames_out_ += count;
    send(audio_codec_, audio_stream_, audio_frame_);
  }
}

// --- packets and the end ----------------------------------------------------

bool VideoWriter::send(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  int code = avcodec_send_frame(codec, frame);
  if (code < 0) {
    fail("the encoder refused a frame", code);
    return false;
  }
  for (;;) {
    code = avcodec_receive_packet(codec, packet_);
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    if (code < 0) {
      fail("the encoder failed", code);
      return false;
    }
    if (stream == video_stream_ && !encoded_ && frame && packet_->pts == frame->pts) {
      av_packet_unref(still_packet_);
      still_packet_ready_ = av_packet_ref(still_packet_, packet_) == 0;
    }
    if (!write_packet(codec, stream)) return false;
  }
}

bool VideoWriter::write_packet(AVCodecContext* codec, AVStream* stream) {
  // Without a duration the last picture would be lost from an MP4's length.
  if (packet_->duration == 0 && stream == video_stream_) packet_->duration = 1;
  av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
  packet_->stream_index = stream->index;
  const int code = av_interleaved_write_frame(format_, packet_);
  if (code < 0) {
    fail("", code);
    return false;
  }
  return true;
}

bool VideoWriter::finish(std::string& error) {
  if (!failed() && !started_) fail("no picture came to write", 0);
  if (!failed()) {
    // The sound lasts at least as long as the picture.
    add_audio(audio_frames_before(video_end_ns()), nullptr, 0);
    encode_audio_fifo(true);
  }
  if (!failed()) send(audio_codec_, audio_stream_, nullptr);
  if (!failed()) send(video_codec_, video_stream_, nullptr);
  if (!failed()) {
    const int code = av_write_trailer(format_);
    if (code < 0) fail("", code);
  }
  if (format_->pb) {
    const int code = avio_closep(&format_->pb);
    if (code < 0) fail("", code);
  }
  if (!failed()) {
    std::string fault;
    if (!file_.commit(fault)) error_ = fault;
  }
  finished_ = !failed();
  error = error_;
  return finished_;
}

}  // namespace host
