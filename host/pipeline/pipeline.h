// The host's one link to the PC: what the machine hands up (a picture at
// each retrace, its sound, its console output) goes to every output the run
// asks for and then to the one presenter that shows it and keeps its time.
//
//   machine --picture--> picture sinks (screenshots, frames, video) --> presenter
//           --sound----> audio sinks (the converter and its WAV, video, device;
//                        the page)
//           <--keys, stop, give up-- presenter, signals, outputs that failed
//
// A run may start its outputs later than power-on (--from, a seek): the
// machine still runs from power-on, flat out and unseen, and the sinks that
// start with the run and the presenter get nothing before its first frame.
// The machine's own time is untouched, so what comes after is exactly what
// an uninterrupted run shows.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "host/pipeline/presenter.h"
#include "pc/host_link.h"

namespace host {

// An output of pictures: screenshots, the frames folder, a video.
class PictureSink {
 public:
  virtual ~PictureSink() = default;
  virtual bool wants_picture(int64_t frame_number) const = 0;
  virtual void picture(const pc::Picture& picture) = 0;
  // An output that could not be written ends the show (the run says why).
  virtual bool failed() const { return false; }
};

// An output of the card's sound as the machine makes it.
class AudioBlockSink {
 public:
  virtual ~AudioBlockSink() = default;
  virtual void audio_block(const pc::AudioBlock& block) = 0;
};

class Pipeline : public pc::HostLink {
 public:
  // Where a sink starts: with the run's first frame, or at power-on (a
  // screenshot names its frame; the converter keeps its resampler's state
  // from the start and cuts its own outputs).
  enum class From { start, power_on };

  explicit Pipeline(Presenter& presenter) : presenter_(presenter) {}

  void add_picture_sink(PictureSink& sink, From from = From::start);
  void add_audio_sink(AudioBlockSink& sink, From from = From::power_on);

  // The run's outputs and the presenter begin with display frame `frame`,
  // which starts at virtual time `start_ns`.
  void set_start(int64_t frame, int64_t start_ns);
  bool started(int64_t now_ns) const { return now_ns >= start_ns_; }

  // The run is given up, with this message and status 3, once virtual time
  // passes `at_ns`; and 10 s after the show is asked to stop (by a signal,
  // a failed output or the presenter), if that comes earlier.
  void set_deadline(int64_t at_ns, std::string message);
  // Async-signal-safe: the next pacing point asks the machine to stop.
  void request_stop_from_signal() { stop_signal_.store(true, std::memory_order_relaxed); }

  // pc::HostLink
  bool wants_picture(int64_t frame_number) const override;
  void present(const pc::Picture& picture) override;
  void console_output(std::string_view bytes) override { presenter_.console_output(bytes); }
  void audio(const pc::AudioBlock& block) override;
  bool real_time() const override { return presenter_.real_time(); }
  void pace(int64_t now_ns, pc::MachineInput& input) override;

 private:
  struct PictureOutput {
    PictureSink* sink;
    From from;
  };
  struct AudioOutput {
    AudioBlockSink* sink;
    From from;
  };
  bool in_run(int64_t frame_number, From from) const {
    return from == From::power_on || frame_number >= first_frame_;
  }
  // The show was asked to stop at `now_ns`: the deadline comes in.
  void start_stop_grace(int64_t now_ns);

  Presenter& presenter_;
  std::vector<PictureOutput> pictures_;
  std::vector<AudioOutput> audio_;
  int64_t first_frame_ = 0;
  int64_t start_ns_ = 0;
  int64_t deadline_ns_ = -1;
  std::string deadline_message_;
  std::atomic<bool> stop_signal_{false};
  static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
  bool stop_passed_ = false;
  bool stop_grace_started_ = false;
};

}  // namespace host
