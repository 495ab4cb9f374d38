// Every file a run writes (trace, WAV, video, screenshots, the frames
// folder, the report), opened before the run and committed together after
// it. A write that fails ends the show as a stop signal does; the commit
// then says what went wrong.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/outputs/frame_writer.h"
#include "host/outputs/output_file.h"
#include "host/outputs/trace_writer.h"
#include "host/outputs/wav_writer.h"
#include "host/outputs/window_counters.h"
#include "host/pipeline/pipeline.h"
#include "host/run/run_plan.h"
#include "host/run/run_start.h"
#include "host/sound/audio_converter.h"
#include "host/video/video_output.h"
#include "pc/machine_view.h"
#include "pc/trace.h"

namespace host {

// A file a run wrote, for the closing word on a terminal.
struct WrittenFile {
  std::string name;  // as the options named it; a folder of frames ends in '/'
  uint64_t bytes = 0;
  int64_t frame_count = 0;        // in a folder of frames; 0 for a single file
  std::optional<double> seconds;  // the stretch a sound or a video covers
};

// "wrote show.mp4 (78 MB, 112.5 s)", "wrote 210 frames into frames/ (5.3 MB)".
std::string written_line(const WrittenFile& file);

// The WAV layout for a run: one that may pass what a plain RIFF header can
// describe needs the room to become RF64.
WavLayout wav_layout_for(const RunPlan& plan);

class RunOutputs {
 public:
  RunOutputs();
  ~RunOutputs();
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  // Opens the trace, the WAV and the video of `plan`, which begin at
  // `start`; a write that fails later calls `on_failure`. False with a
  // one-line message, and nothing begun that stays.
  bool open(const RunPlan& plan, const RunStart& start, void (*on_failure)(), std::string& error);
  // The frames folder, made last so that a run refused before it leaves no
  // folder behind; false with a message.
  bool make_frames_folder(std::string& error);

  // Whether the run writes the card's sound (a WAV, a video's sound).
  bool writes_sound() const { return wav_.is_open() || video_ != nullptr; }
  bool has_video() const { return video_ != nullptr; }
  // The trace from the run's first frame on, or none.
  pc::TraceSink* trace();
  // The WAV from the run's start; the video numbers the stream from
  // power-on and starts its own sound with its first frame.
  void add_sound_sinks(AudioConverter& stream, const RunStart& start);
  // Screenshots from power-on (each names its frame), the frames folder and
  // the video from the run's start.
  void add_picture_sinks(Pipeline& pipeline);

  // Completes every file after the run: `machine` as it ended with
  // `exit_status`, `window` what the window counted (or null). Each file
  // that could not be completed is named on standard error; returns
  // `exit_status`, or 1 when one was.
  int commit(const pc::MachineView& machine, int exit_status, const WindowCounters* window);
  // After the commit: every file it completed, in the order --help lists
  // them; none that failed, and none that is no file of the disk's own
  // (standard output, a pipe, a device).
  const std::vector<WrittenFile>& written() const { return written_; }

 private:
  class FrameOutput;
  class VideoPictures;
  class TraceFrom;
  // Says why an output failed: the run's status becomes 1.
  void fail(const std::string& message);
  // Notes `path` as written, when it is a file of the disk's own.
  void note_written(const std::string& path, std::optional<double> seconds = std::nullopt);
  void note_frames_written();

  RunPlan plan_;
  OutputFile trace_file_;
  TraceWriter trace_writer_{trace_file_};
  std::unique_ptr<TraceFrom> trace_from_;
  WavWriter wav_;
  std::unique_ptr<VideoOutput> video_;
  FrameWriter screenshots_;
  FrameWriter frames_;
  std::unique_ptr<FrameOutput> screenshot_output_;
  std::unique_ptr<FrameOutput> frame_output_;
  std::unique_ptr<VideoPictures> video_pictures_;
  bool failed_ = false;
  int64_t start_ns_ = 0;
  std::vector<WrittenFile> written_;
};

}  // namespace host
