#include "host/run/run_outputs.h"

#include <cstdio>

#include "host/outputs/report.h"
#include "host/sound/audio_sink.h"

namespace host {

// The frame writer as an output of the pipeline.
class RunOutputs::FrameOutput : public PictureSink {
 public:
  explicit FrameOutput(FrameWriter& frames) : frames_(frames) {}
  bool wants_picture(int64_t frame_number) const override { return frames_.wants(frame_number); }
  void picture(const pc::Picture& picture) override { frames_.write(picture); }
  bool failed() const override { return frames_.failed(); }

 private:
  FrameWriter& frames_;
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

int RunOutputs::commit(const pc::MachineView& machine, int exit_status,
                       const WindowCounters* window) {
  std::string error;
  if (video_ && !video_->finish(error)) fail(error);
  for (const FrameWriter* writer : {&screenshots_, &frames_}) {
    if (writer->failed()) fail(writer->error());
  }
  // After a screenshot that failed, the run ended for that: the frames it
  // then never reached are not a fault of their own.
  if (!screenshots_.failed() && !screenshots_.missed().empty()) {
    fail("the run ended before these frames, so no screenshot of them: " + screenshots_.missed());
  }
  if (wav_.is_open() && !wav_.commit(error)) fail(error);
  if (trace_file_.is_open() && !trace_file_.commit(error)) fail(error);
  if (!plan_.outputs.report_path.empty()) {
    OutputFile report;
    if (!report.open(plan_.outputs.report_path, error) ||
        std::fputs(report_json(machine, exit_status, window).c_str(), report.stream()) < 0 ||
        !report.commit(error)) {
      fail(error);
    }
  }
  constexpr int exit_output_failed = 1;
  return failed_ ? exit_output_failed : exit_status;
}

}  // namespace host
