#include "host/cli/run.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "host/cli/headless_host.h"
#include "host/install/drive_folder.h"
#include "host/install/install_layout.h"
#include "host/outputs/frame_writer.h"
#include "host/outputs/output_file.h"
#include "host/outputs/output_paths.h"
#include "host/outputs/report.h"
#include "host/outputs/trace_writer.h"
#include "host/outputs/wav_writer.h"
#include "host/pipeline/pipeline.h"
#include "host/sound/catch_up_sound.h"
#include "host/sound/sound_stream.h"
#include "host/timeline/timeline.h"
#include "host/video/video_output.h"
#include "host/video/video_timing.h"
#include "host/window/window_presenter.h"
#include "intro/intro.h"
#include "intro/show/show.h"
#include "pc/machine.h"

namespace host {

namespace {

constexpr int exit_usage = 2;
constexpr int exit_output_failed = 1;
// A headless run gives the show this long after its last key to end.
constexpr double end_grace_seconds = 10.0;

std::atomic<Pipeline*> signal_pipeline{nullptr};
std::atomic<WindowPresenter*> signal_window{nullptr};
// A stop asked for before a host was there to take it.
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

int64_t to_ns(double seconds) {
  return static_cast<int64_t>(seconds * 1e9 + 0.5);
}

void run_program(void* program) {
  intro::program_entry(*static_cast<intro::Intro*>(program));
}

// The frame writer and the video as outputs of the pipeline.
class FrameOutput : public PictureSink {
 public:
  explicit FrameOutput(FrameWriter& frames) : frames_(frames) {}
  bool wants_picture(int64_t frame_number) const override { return frames_.wants(frame_number); }
  void picture(const pc::Picture& picture) override { frames_.write(picture); }
  bool failed() const override { return frames_.failed(); }

 private:
  FrameWriter& frames_;
};

// The trace from the run's first frame on: the events after the retrace
// before it (a scene's mode set among them, which its first frame shows).
class TraceFrom : public pc::TraceSink {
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

class VideoPictures : public PictureSink {
 public:
  explicit VideoPictures(VideoOutput& video) : video_(video) {}
  bool wants_picture(int64_t) const override { return true; }
  void picture(const pc::Picture& picture) override { video_.add_picture(picture); }
  bool failed() const override { return video_.failed(); }

 private:
  VideoOutput& video_;
};

int usage_fault(const std::string& message) {
  std::fprintf(stderr, "intro: %s\n", message.c_str());
  return exit_usage;
}

// Checks every input and output before the run starts, so that a fault is
// reported at once and no output is begun.
bool check_files(const Options& options, const DriveFolder& drive, std::string& error) {
  std::error_code fault;
  if (!options.drive.empty() && !std::filesystem::is_directory(options.drive, fault)) {
    error = "--drive " + options.drive + ": no such folder";
    return false;
  }
  if (!options.module.empty()) {
    const std::string module_fault = host_file_fault(options.module);
    if (!module_fault.empty()) {
      error = "--module " + options.module + ": " + module_fault;
      return false;
    }
  }
  // The one file the program reads: its module, as DOS finds it.
  std::vector<InputFile> inputs;
  const std::filesystem::path module = drive.file_for(pc::dos_file_name(intro::module_file_name));
  if (!options.module.empty()) {
    inputs.push_back({"--module " + options.module, options.module});
  } else if (!module.empty()) {
    inputs.push_back({"the module " + module.string(), module.string()});
  }
  return check_output_paths(options, inputs, error);
}

// Why the show will find no module of its own in the drive it was not given
// (the program's folder, or the installed data folder), or an empty string
// when it will: the show then runs without music, which is worth a line.
std::string default_module_fault(const DriveFolder& drive) {
  const std::filesystem::path& folder = drive.folder();
  if (folder.empty()) {
    return std::string("the program's own folder, which holds its module, cannot be found (") +
           executable_folder_fault + ")";
  }
  std::error_code fault;
  std::filesystem::directory_iterator listing(folder, fault);
  if (fault) return "cannot read " + folder.string() + ": " + fault.message();
  const std::filesystem::path module = drive.file_for(pc::dos_file_name(intro::module_file_name));
  if (module.empty())
    return std::string("no ") + intro::module_file_name + " in " + folder.string();
  const std::string module_fault = host_file_fault(module);
  return module_fault.empty() ? "" : module.string() + ": " + module_fault;
}

// Where the keys end the show, from a scan of its first pass with them: the
// end of a run that did not get through the pass, or else the first key
// after it (any key ends the show); none when no key does.
std::optional<int64_t> show_end_ns(const Timeline& timeline,
                                   const std::vector<pc::ScheduledKey>& keys) {
  // A scan given up at its bound does not know where the show ends.
  if (timeline.scan_end() != ScanEnd::finished) return std::nullopt;
  const int64_t pass_end_ns = frame_start_ns(timeline.end_frame());
  if (!timeline.complete()) return pass_end_ns;
  std::optional<int64_t> end_ns;
  for (const pc::ScheduledKey& key : keys) {
    if (key.time_ns >= pass_end_ns && (!end_ns || key.time_ns < *end_ns)) end_ns = key.time_ns;
  }
  return end_ns;
}

// Whether the WAV of this run may pass what a plain RIFF header can describe:
// a window runs as long as it is left open; a headless run ends at the latest
// when it is given up, `end_grace_seconds` after its last key.
bool sound_may_pass_riff_limit(const Options& options, double last_key_seconds) {
  if (!options.headless) return true;
  constexpr double margin_seconds = 60;
  const double most_seconds = last_key_seconds + end_grace_seconds + margin_seconds;
  const double limit_seconds = static_cast<double>(riff_data_limit(WavLayout::plain)) /
                               (stream_rate_hz * stream_channels * 2);
  return most_seconds > limit_seconds;
}

}  // namespace

void request_stop_from_signal() {
  stop_requested = true;
  if (Pipeline* pipeline = signal_pipeline.load()) pipeline->request_stop_from_signal();
  if (WindowPresenter* window = signal_window.load()) window->request_stop_from_signal();
}

int run_intro(const Options& options, const char* /*argv0*/) {
  DriveFolder drive(options.drive.empty() ? default_drive_folder()
                                          : std::filesystem::path(options.drive));
  if (!options.module.empty()) {
    drive.map(pc::dos_file_name(intro::module_file_name), options.module);
  }
  std::string error;
  if (!check_files(options, drive, error)) return usage_fault(error);
  remove_abandoned_staging(options);
  pc::MachineConfig config;
  config.costs = pc::CostModel::for_cpu_speed(options.cpu_speed);
  config.menu_digit = options.port_digit;
  config.gus = options.gus;
  config.gus_port = options.gus_port;

  // The keys the options press, and the run's last.
  std::vector<pc::ScheduledKey> keys;
  double last_key_seconds = 0;
  for (const KeyPress& key : options.keys) {
    keys.push_back({to_ns(key.seconds), key.ascii});
    last_key_seconds = std::max(last_key_seconds, key.seconds);
  }
  if (options.seconds) {
    keys.push_back({to_ns(*options.seconds), ' '});
    last_key_seconds = std::max(last_key_seconds, *options.seconds);
  }

  // Where the outputs start: power-on, or the frame --from names. The scan
  // for a scene goes no further than a headless run would (it is given up
  // then), and a stop signal ends it; the run then starts from power-on and
  // ends at its first pacing point, its outputs complete.
  int64_t first_frame = 0;
  if (!options.from.empty()) {
    ScanLimits limits;
    if (options.headless) limits.deadline_ns = to_ns(last_key_seconds + end_grace_seconds);
    limits.stop = [] { return stop_requested.load(std::memory_order_relaxed); };
    // The keys given may end the show early: a scene, or a time, after that
    // is refused alike.
    const bool scanned = names_scene(options.from) || !options.keys.empty();
    const Timeline timeline = scanned ? scan_timeline(config, drive, keys, limits) : Timeline();
    const std::optional<int64_t> frame =
        timeline.scan_end() == ScanEnd::stopped ? 0 : parse_start(options.from, timeline, error);
    if (!frame) return usage_fault(error);
    first_frame = *frame;
    if (options.seconds && frame_start_ns(first_frame) >= to_ns(*options.seconds)) {
      return usage_fault("--from " + options.from + " starts after --seconds ends the show");
    }
    if (scanned) {
      const std::optional<int64_t> end_ns = show_end_ns(timeline, keys);
      if (end_ns && frame_start_ns(first_frame) >= *end_ns) {
        char at[32];
        std::snprintf(at, sizeof at, "%.2f", static_cast<double>(*end_ns) / 1e9);
        return usage_fault("--from " + options.from + " starts after the show ends, at " + at +
                           " s (a key ends it)");
      }
    }
  }
  const int64_t start_ns = frame_start_ns(first_frame);

  // A write that fails (a full disk, a pipe's reader gone) ends the show as a
  // stop signal does; the output's commit then says what went wrong.
  OutputFile trace_file;
  if (!options.trace_path.empty() && !trace_file.open(options.trace_path, error)) {
    return usage_fault(error);
  }
  trace_file.set_on_failure(request_stop_from_signal);
  TraceWriter trace_writer(trace_file);
  TraceFrom trace_from(trace_writer, first_frame);
  WavWriter wav;
  const WavLayout wav_layout = sound_may_pass_riff_limit(options, last_key_seconds)
                                   ? WavLayout::rf64_ready
                                   : WavLayout::plain;
  if (!options.wav_path.empty() && !wav.open(options.wav_path, error, wav_layout)) {
    return usage_fault(error);
  }
  wav.set_on_failure(request_stop_from_signal);
  std::unique_ptr<VideoOutput> video;
  if (!options.video_path.empty()) {
    video = open_video(options.video_path, options.video, error, first_frame);
    if (!video) return usage_fault(error);
  }
  // The card's sound as one stream, for a file's sound or a window's; a
  // headless run without either makes none.
  std::unique_ptr<SoundStream> audio;
  if (wav.is_open() || !options.video_path.empty() || !options.headless) {
    audio = open_sound_stream();
  }
  // The WAV and the device from the run's start; the video numbers the
  // stream from power-on and starts its own sound with its first frame.
  const int64_t first_audio_frame = audio_frames_before(start_ns);
  if (wav.is_open()) audio->add_sink(wav, first_audio_frame);
  if (video) audio->add_sink(*video);

  // Screenshots and the frames folder apart: a screenshot names its frame.
  FrameWriter screenshots;
  for (const Screenshot& shot : options.screenshots) {
    screenshots.add_screenshot(shot.frame, shot.path);
  }
  FrameWriter frames;
  if (!options.frames_dir.empty()) frames.set_frames_dir(options.frames_dir);

  // Ends the window's scans for the timeline keys with the run (the window
  // waits for them when it closes), as a stop signal does.
  std::atomic<bool> window_done{false};
  std::unique_ptr<HeadlessHost> headless;
  std::unique_ptr<WindowPresenter> window;
  Presenter* presenter = nullptr;
  if (options.headless) {
    headless = std::make_unique<HeadlessHost>(static_cast<double>(start_ns) / 1e9, *options.seconds,
                                              isatty(STDERR_FILENO));
    // An output written to standard output has it to itself.
    std::vector<std::string> paths = {options.wav_path, options.trace_path, options.report_path};
    for (const Screenshot& shot : options.screenshots) paths.push_back(shot.path);
    for (const std::string& path : paths) {
      if (names_standard_output(path)) headless->set_console_mirror(false);
    }
    presenter = headless.get();
  } else {
    window = open_window(error);
    if (!window) return usage_fault("cannot open a window (" + error + "); try --headless");
    if (window->plays_sound()) audio->add_sink(*window, first_audio_frame);
    window->set_video_settings(options.video);
    audio->add_sink(window->recording_sound());
    presenter = window.get();
    signal_window = window.get();
    if (stop_requested) window->request_stop_from_signal();
  }

  // Made last, so that a run refused above leaves no folder behind.
  if (!options.frames_dir.empty() && !create_frames_folder(options.frames_dir, error)) {
    signal_window = nullptr;
    return usage_fault(error);
  }
  FrameOutput screenshot_output(screenshots);
  FrameOutput frame_output(frames);
  std::optional<VideoPictures> video_pictures;
  if (video) video_pictures.emplace(*video);
  if (window) {
    // Seeks run fresh machines: only a run that writes no files has them.
    window->allow_seeks(!wav.is_open() && !video && options.frames_dir.empty() &&
                        options.trace_path.empty() && options.screenshots.empty());
    window->set_menu_digit(options.port_digit);
    window->set_timeline_source([config, &drive, &window_done](int menu_digit) {
      pc::MachineConfig scan = config;
      scan.menu_digit = menu_digit;
      ScanLimits limits;
      limits.stop = [&window_done] {
        return stop_requested.load(std::memory_order_relaxed) ||
               window_done.load(std::memory_order_relaxed);
      };
      return scan_timeline(scan, drive, {}, limits);
    });
  }

  if (options.drive.empty() && options.module.empty()) {
    const std::string fault = default_module_fault(drive);
    if (!fault.empty()) {
      std::fprintf(stderr, "intro: %s: the show runs without music (see --drive, --module)\n",
                   fault.c_str());
    }
  }

  // One machine from power-on; after a seek in the window, a fresh one that
  // runs unseen to the frame asked for, with the menu's digit kept.
  std::unique_ptr<Pipeline> pipeline;
  std::unique_ptr<pc::Machine> machine;
  // The sound of the unseen stretch, converted alongside the machine; in a
  // headless run without a video (whose pictures and sound share one
  // writer), all of it.
  std::optional<CatchUpSound> catch_up;
  const bool sound_alongside = headless && !video;
  pc::RunResult result;
  for (int64_t run_first_frame = first_frame;;) {
    machine.reset();
    catch_up.reset();
    const int64_t run_start_ns = frame_start_ns(run_first_frame);
    if (!pipeline) {
      pipeline = std::make_unique<Pipeline>(*presenter);
    } else {
      // After a seek: a stream for the window's device and recordings alone.
      audio = open_sound_stream();
      if (window->plays_sound()) audio->add_sink(*window, audio_frames_before(run_start_ns));
      audio->add_sink(window->recording_sound());
      window->restart_sound();
      signal_pipeline = nullptr;
      pipeline = std::make_unique<Pipeline>(*presenter);
    }
    pipeline->set_start(run_first_frame, run_start_ns);
    pipeline->add_picture_sink(screenshot_output, Pipeline::From::power_on);
    pipeline->add_picture_sink(frame_output);
    if (video_pictures) pipeline->add_picture_sink(*video_pictures);
    if (audio) {
      pipeline->add_audio_sink(
          catch_up.emplace(*audio, sound_alongside ? CatchUpSound::whole_run : run_start_ns));
    }
    signal_pipeline = pipeline.get();
    if (stop_requested) pipeline->request_stop_from_signal();

    machine = std::make_unique<pc::Machine>(config, *pipeline, drive,
                                            trace_file.is_open() ? &trace_from : nullptr);
    for (const pc::ScheduledKey& key : keys) machine->schedule_key(key);
    if (headless) {
      pipeline->set_deadline(to_ns(last_key_seconds + end_grace_seconds),
                             "the program did not end within " +
                                 std::to_string(static_cast<int>(end_grace_seconds)) +
                                 " s of the last key");
    }
    auto program = std::make_unique<intro::Intro>();
    result = machine->run(run_program, program.get());
    if (catch_up) catch_up->finish();
    const std::optional<int64_t> seek = window ? window->take_seek() : std::nullopt;
    if (!seek) break;
    run_first_frame = *seek;
    config.menu_digit = window->menu_digit();
  }
  signal_pipeline = nullptr;
  signal_window = nullptr;
  window_done = true;
  if (headless) headless->finish();
  if (audio) audio->finish(machine->view().now_ns());
  std::optional<WindowCounters> window_counters;
  if (window) {
    window->finish();
    window_counters = window->counters();
    const std::string warning = window_counters_warning(*window_counters);
    if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
  }

  int status = result.exit_status;
  if (!result.abort_message.empty()) {
    std::string hint;
    if (options.port_digit < 0 && machine->view().video_mode() == pc::video_mode::text_80x25) {
      hint = " (it is at the port menu: give --port D)";
    }
    std::fprintf(stderr, "intro: %s%s\n", result.abort_message.c_str(), hint.c_str());
  }
  if (video && !video->finish(error)) {
    std::fprintf(stderr, "intro: %s\n", error.c_str());
    status = exit_output_failed;
  }
  for (const FrameWriter* writer : {&screenshots, &frames}) {
    if (writer->failed()) {
      std::fprintf(stderr, "intro: %s\n", writer->error().c_str());
      status = exit_output_failed;
    }
  }
  // After a screenshot that failed, the run ended for that: the frames it
  // then never reached are not a fault of their own.
  if (!screenshots.failed() && !screenshots.missed().empty()) {
    std::fprintf(stderr, "intro: the run ended before these frames, so no screenshot of them: %s\n",
                 screenshots.missed().c_str());
    status = exit_output_failed;
  }
  if (wav.is_open() && !wav.commit(error)) {
    std::fprintf(stderr, "intro: %s\n", error.c_str());
    status = exit_output_failed;
  }
  if (trace_file.is_open() && !trace_file.commit(error)) {
    std::fprintf(stderr, "intro: %s\n", error.c_str());
    status = exit_output_failed;
  }
  if (!options.report_path.empty()) {
    OutputFile report;
    if (!report.open(options.report_path, error) ||
        std::fputs(report_json(machine->view(), result.exit_status,
                               window_counters ? &*window_counters : nullptr)
                       .c_str(),
                   report.stream()) < 0 ||
        !report.commit(error)) {
      std::fprintf(stderr, "intro: %s\n", error.c_str());
      status = exit_output_failed;
    }
  }
  return status;
}

}  // namespace host
