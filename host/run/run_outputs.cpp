#include "host/run/run_outputs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "host/outputs/report.h"
#include "host/sound/audio_sink.h"

namespace host {

namespace {

// 512 bytes, 12 kB, 3.2 MB, 78 MB: decimal units, as a file manager shows them.
std::string size_text(uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const char* units[] = {"kB", "MB", "GB", "TB"};
  double size = static_cast<double>(bytes) / 1000;
  size_t unit = 0;
  // 999.95 kB would show as 1000.0 kB: it is 1.0 MB.
  while (size >= 999.5 && unit + 1 < std::size(units)) {
    size /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, size < 9.95 ? "%.1f %s" : "%.0f %s", size, units[unit]);
  return text;
}

// The size of a file of the disk's own, or nothing for anything else.
std::optional<uint64_t> regular_file_size(const std::filesystem::path& path) {
  std::error_code fault;
  if (!std::filesystem::is_regular_file(path, fault)) return std::nullopt;
  const uintmax_t size = std::filesystem::file_size(path, fault);
  if (fault) return std::nullopt;
  return size;
}

}  // namespace

std::string written_line(const WrittenFile& file) {
  std::string details = size_text(file.bytes);
  if (file.seconds) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, ", %.1f s", *file.seconds);
    details += seconds;
  }
  if (file.frame_count > 0 || file.name.ends_with('/')) {
    return "wrote " + std::to_string(file.frame_count) +
           (file.frame_count == 1 ? " frame into " : " frames into ") + file.name + " (" + details +
           ")";
  }
  return "wrote " + file.name + " (" + details + ")";
}

// The frame writer as an output of the pipeline; it counts the pictures it
// was given from the first on.
class RunOutputs::FrameOutput : public PictureSink {
 public:
  explicit FrameOutput(FrameWriter& frames) : frames_(frames) {}
  bool wants_picture(int64_t frame_number) const override { return frames_.wants(frame_number); }
  void picture(const pc::Picture& picture) override {
    if (count_++ == 0) first_ = picture.frame_number;
    frames_.write(picture);
  }
  bool failed() const override { return frames_.failed(); }
  int64_t first() const { return first_; }
  int64_t count() const { return count_; }

 private:
  FrameWriter& frames_;
  int64_t first_ = 0;
  int64_t count_ = 0;
};

class RunOutputs::VideoPictures : public PictureSink {
 public:
  explicit VideoPictures(VideoOutput& video) : video_(video) {}
  bool wants_picture(int64_t) const override { return true; }
  void picture(const pc::Picture& picture) override { video_.add_picture(picture); }
  bool failed() const override { return video_.failed(); }

 private:
  VideoOutput& video_;
};

// The trace from the run's first frame on: the events after the retrace
// before it (a scene's mode set among them, which its first frame shows).
class RunOutputs::TraceFrom : public pc::TraceSink {
 public:
  TraceFrom(pc::TraceSink& trace, int64_t first_frame) : trace_(trace), first_frame_(first_frame) {}
  void record(int64_t time_ns, int64_t frame, std::string_view event,
              std::initializer_list<pc::TraceField> fields) override {
    if (frame >= first_frame_) trace_.record(time_ns, frame, event, fields);
  }

 private:
  pc::TraceSink& trace_;
  int64_t first_frame_;
};

// A window runs as long as it is left open; a headless run ends at the
// latest when it is given up, `end_grace_seconds` after its last key.
WavLayout wav_layout_for(const RunPlan& plan) {
  if (!plan.headless) return WavLayout::rf64_ready;
  constexpr double margin_seconds = 60;
  const double most_seconds = plan.last_key_seconds + end_grace_seconds + margin_seconds;
  const double limit_seconds = static_cast<double>(riff_data_limit(WavLayout::plain)) /
                               (stream_rate_hz * stream_channels * 2);
  return most_seconds > limit_seconds ? WavLayout::rf64_ready : WavLayout::plain;
}

RunOutputs::RunOutputs() = default;
RunOutputs::~RunOutputs() = default;

bool RunOutputs::open(const RunPlan& plan, const RunStart& start, void (*on_failure)(),
                      std::string& error) {
  plan_ = plan;
  start_ns_ = start.start_ns();
  const OutputRequest& asked = plan.outputs;
  if (!asked.trace_path.empty() && !trace_file_.open(asked.trace_path, error)) return false;
  trace_file_.set_on_failure(on_failure);
  trace_from_ = std::make_unique<TraceFrom>(trace_writer_, start.first_frame());
  if (!asked.wav_path.empty() && !wav_.open(asked.wav_path, error, wav_layout_for(plan))) {
    return false;
  }
  wav_.set_on_failure(on_failure);
  if (!asked.video_path.empty()) {
    video_ = open_video(asked.video_path, plan.video, error, start.first_frame());
    if (!video_) return false;
    video_pictures_ = std::make_unique<VideoPictures>(*video_);
  }
  // Screenshots and the frames folder apart: a screenshot names its frame.
  for (const ScreenshotFile& shot : asked.screenshots) {
    screenshots_.add_screenshot(shot.frame, shot.path);
  }
  if (!asked.frames_dir.empty()) frames_.set_frames_dir(asked.frames_dir);
  screenshot_output_ = std::make_unique<FrameOutput>(screenshots_);
  frame_output_ = std::make_unique<FrameOutput>(frames_);
  return true;
}

bool RunOutputs::make_frames_folder(std::string& error) {
  return plan_.outputs.frames_dir.empty() || create_frames_folder(plan_.outputs.frames_dir, error);
}

pc::TraceSink* RunOutputs::trace() {
  return trace_file_.is_open() ? trace_from_.get() : nullptr;
}

void RunOutputs::add_sound_sinks(AudioConverter& stream, const RunStart& start) {
  if (wav_.is_open()) stream.add_sink(wav_, start.first_audio_frame());
  if (video_) stream.add_sink(*video_);
}

void RunOutputs::add_picture_sinks(Pipeline& pipeline) {
  pipeline.add_picture_sink(*screenshot_output_, Pipeline::From::power_on);
  pipeline.add_picture_sink(*frame_output_);
  if (video_pictures_) pipeline.add_picture_sink(*video_pictures_);
}

void RunOutputs::fail(const std::string& message) {
  std::fprintf(stderr, "intro: %s\n", message.c_str());
  failed_ = true;
}

void RunOutputs::note_written(const std::string& path, std::optional<double> seconds) {
  if (path == "-") return;
  const std::optional<uint64_t> bytes = regular_file_size(path);
  if (bytes) written_.push_back({path, *bytes, 0, seconds});
}

// The frames are numbered from the first the folder was given, one after
// the other.
void RunOutputs::note_frames_written() {
  std::string folder = plan_.outputs.frames_dir;
  if (!folder.ends_with('/')) folder += '/';
  WrittenFile frames{folder, 0, frame_output_->count(), std::nullopt};
  for (int64_t n = 0; n < frames.frame_count; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "%06lld.png",
                  static_cast<long long>(frame_output_->first() + n));
    frames.bytes += regular_file_size(plan_.outputs.frames_dir + "/" + name).value_or(0);
  }
  written_.push_back(frames);
}

int RunOutputs::commit(const pc::MachineView& machine, int exit_status,
                       const WindowCounters* window) {
  std::string error;
  const OutputRequest& asked = plan_.outputs;
  const double stretch_seconds =
      static_cast<double>(std::max<int64_t>(machine.now_ns() - start_ns_, 0)) / 1e9;
  const bool video_written = video_ && video_->finish(error);
  if (video_ && !video_written) fail(error);
  for (const FrameWriter* writer : {&screenshots_, &frames_}) {
    if (writer->failed()) fail(writer->error());
  }
  // After a screenshot that failed, the run ended for that: the frames it
  // then never reached are not a fault of their own.
  const bool screenshots_missed = !screenshots_.missed().empty();
  if (!screenshots_.failed() && screenshots_missed) {
    fail("the run ended before these frames, so no screenshot of them: " + screenshots_.missed());
  }
  bool wav_written = false, trace_written = false;
  if (wav_.is_open() && !(wav_written = wav_.commit(error))) fail(error);
  if (trace_file_.is_open() && !(trace_written = trace_file_.commit(error))) fail(error);
  bool report_written = false;
  if (!asked.report_path.empty()) {
    OutputFile report;
    report_written =
        report.open(asked.report_path, error) &&
        std::fputs(report_json(machine, exit_status, window).c_str(), report.stream()) >= 0 &&
        report.commit(error);
    if (!report_written) fail(error);
  }

  // What was written, in the order --help lists the options.
  if (trace_written) note_written(asked.trace_path);
  if (report_written) note_written(asked.report_path);
  if (video_written) note_written(asked.video_path, stretch_seconds);
  if (!screenshots_.failed() && !screenshots_missed) {
    for (const ScreenshotFile& shot : asked.screenshots) note_written(shot.path);
  }
  if (!asked.frames_dir.empty() && !frames_.failed()) note_frames_written();
  if (wav_written) note_written(asked.wav_path, stretch_seconds);
  constexpr int exit_output_failed = 1;
  return failed_ ? exit_output_failed : exit_status;
}

}  // namespace host
