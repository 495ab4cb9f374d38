// Where a run's outputs and its presenter begin: power-on, the frame --from
// names, or a seek's. The machine still runs from power-on; this is the one
// place that says which display frame is the run's first, when it starts in
// virtual time, and so where each output's own count begins.
#pragma once

#include <cstdint>

#include "host/pipeline/pipeline.h"
#include "host/timeline/timeline.h"
#include "host/video/video_timing.h"
#include "pc/vga/vga.h"

namespace host {

class RunStart {
 public:
  // From the start of display frame `first_frame` (the files and the
  // window count their time so).
  explicit RunStart(int64_t first_frame = 0) : RunStart(first_frame, Edge::frame_start) {}
  // From the retrace that makes display frame `first_frame`'s picture (the
  // page, which queues its sound untimed from there).
  static RunStart at_retrace(int64_t first_frame) { return RunStart(first_frame, Edge::retrace); }
  // The same kind of start at another frame: a seek's.
  RunStart at(int64_t first_frame) const { return RunStart(first_frame, edge_); }

  // The first display frame shown and written (the trace's first too).
  int64_t first_frame() const { return first_frame_; }
  // Where the unseen stretch ends in virtual time.
  int64_t start_ns() const { return start_ns_; }
  double start_seconds() const { return static_cast<double>(start_ns_) / 1e9; }
  // The first frame of the 48 kHz stream that belongs to the run.
  int64_t first_audio_frame() const { return audio_frames_before(start_ns_); }

  // The pipeline's pictures and its presenter begin with the first frame.
  void apply(Pipeline& pipeline) const { pipeline.set_start(first_frame_, start_ns_); }

 private:
  enum class Edge { frame_start, retrace };
  RunStart(int64_t first_frame, Edge edge)
      : first_frame_(first_frame),
        start_ns_(edge == Edge::retrace ? pc::Vga::retrace_start_ns(first_frame)
                                        : frame_start_ns(first_frame)),
        edge_(edge) {}

  int64_t first_frame_;
  int64_t start_ns_;
  Edge edge_;
};

}  // namespace host
