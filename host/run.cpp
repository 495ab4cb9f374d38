#include "host/run.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "host/audio_converter.h"
#include "host/drive_folder.h"
#include "host/frame_writer.h"
#include "host/headless_host.h"
#include "host/install_layout.h"
#include "host/output_file.h"
#include "host/output_paths.h"
#include "host/report.h"
#include "host/trace_writer.h"
#include "host/video_output.h"
#include "host/wav_writer.h"
#include "host/window_host.h"
#include "intro/intro.h"
#include "pc/machine.h"

namespace host {

namespace {

constexpr int exit_usage = 2;
constexpr int exit_output_failed = 1;
// A headless run gives the show this long after its last key to end.
constexpr double end_grace_seconds = 10.0;

std::atomic<HeadlessHost*> signal_headless{nullptr};
std::atomic<WindowHost*> signal_window{nullptr};
// A stop asked for before a host was there to take it.
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

int64_t to_ns(double seconds) {
  return static_cast<int64_t>(seconds * 1e9 + 0.5);
}

void run_program(void* program) {
  intro::program_entry(*static_cast<intro::Intro*>(program));
}

// Passes everything to the window and writes the frames and the video asked
// for on the way.
class WindowWithFrames : public pc::HostLink {
 public:
  WindowWithFrames(WindowHost& window, FrameWriter& frames, AudioConverter& audio,
                   VideoOutput* video)
      : window_(window), frames_(frames), audio_(audio), video_(video) {}
  bool wants_picture(int64_t frame_number) const override {
    return window_.wants_picture(frame_number) || frames_.wants(frame_number) || video_;
  }
  void present(const pc::Picture& picture) override {
    frames_.write(picture);
    if (video_) video_->add_picture(picture);
    window_.present(picture);
  }
  void console_output(std::string_view bytes) override { window_.console_output(bytes); }
  void audio(const pc::AudioBlock& block) override { audio_.push(block); }
  bool real_time() const override { return window_.real_time(); }
  void pace(int64_t now_ns, pc::MachineInput& input) override { window_.pace(now_ns, input); }

 private:
  WindowHost& window_;
  FrameWriter& frames_;
  AudioConverter& audio_;
  VideoOutput* video_;
};

int usage_fault(const std::string& message) {
  std::fprintf(stderr, "intro: %s\n", message.c_str());
  return exit_usage;
}

// Checks every input and output before the run starts, so that a fault is
// reported at once and no output is begun.
bool check_files(const Options& options, std::string& error) {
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
  return check_output_paths(options, error);
}

// Whether the WAV of this run may pass what a plain RIFF header can describe:
// a window runs as long as it is left open; a headless run ends at the latest
// when it is given up, `end_grace_seconds` after its last key.
bool sound_may_pass_riff_limit(const Options& options, double last_key_seconds) {
  if (!options.headless) return true;
  constexpr double margin_seconds = 60;
  const double most_seconds = last_key_seconds + end_grace_seconds + margin_seconds;
  const double limit_seconds = static_cast<double>(riff_data_limit(WavLayout::plain)) /
                               (AudioConverter::rate_hz * AudioConverter::channels * 2);
  return most_seconds > limit_seconds;
}

}  // namespace

void request_stop_from_signal() {
  stop_requested = true;
  if (HeadlessHost* headless = signal_headless.load()) headless->request_stop_from_signal();
  if (WindowHost* window = signal_window.load()) window->request_stop_from_signal();
}

int run_intro(const Options& options, const char* /*argv0*/) {
  std::string error;
  if (!check_files(options, error)) return usage_fault(error);

  double last_key_seconds = options.seconds.value_or(0);
  for (const KeyPress& key : options.keys) {
    last_key_seconds = std::max(last_key_seconds, key.seconds);
  }

  // A write that fails (a full disk, a pipe's reader gone) ends the show as a
  // stop signal does; the output's commit then says what went wrong.
  OutputFile trace_file;
  if (!options.trace_path.empty() && !trace_file.open(options.trace_path, error)) {
    return usage_fault(error);
  }
  trace_file.set_on_failure(request_stop_from_signal);
  TraceWriter trace_writer(trace_file);
  WavWriter wav;
  const WavLayout wav_layout = sound_may_pass_riff_limit(options, last_key_seconds)
                                   ? WavLayout::rf64_ready
                                   : WavLayout::plain;
  if (!options.wav_path.empty() && !wav.open(options.wav_path, error, wav_layout)) {
    return usage_fault(error);
  }
  wav.set_on_failure(request_stop_from_signal);
  AudioConverter audio;
  if (wav.is_open()) audio.add_sink(wav);

  DriveFolder drive(options.drive.empty() ? default_drive_folder()
                                          : std::filesystem::path(options.drive));
  if (!options.module.empty()) drive.map("QUIBBART.MOD", options.module);

  std::unique_ptr<VideoOutput> video;
  if (!options.video_path.empty()) {
    video = open_video(options.video_path, options.video, error);
    if (!video) return usage_fault(error);
    audio.add_sink(*video);
  }

  FrameWriter frames;
  for (const Screenshot& shot : options.screenshots) frames.add_screenshot(shot.frame, shot.path);
  if (!options.frames_dir.empty()) frames.set_frames_dir(options.frames_dir);

  std::unique_ptr<HeadlessHost> headless;
  std::unique_ptr<WindowHost> window;
  std::unique_ptr<WindowWithFrames> window_link;
  pc::HostLink* link = nullptr;
  if (options.headless) {
    headless = std::make_unique<HeadlessHost>(frames, *options.seconds, isatty(STDERR_FILENO));
    headless->set_video(video.get());
    if (wav.is_open() || video) headless->set_audio(&audio);
    // An output written to standard output has it to itself.
    std::vector<std::string> paths = {options.wav_path, options.trace_path, options.report_path};
    for (const Screenshot& shot : options.screenshots) paths.push_back(shot.path);
    for (const std::string& path : paths) {
      if (names_standard_output(path)) headless->set_console_mirror(false);
    }
    link = headless.get();
    signal_headless = headless.get();
    if (stop_requested) headless->request_stop_from_signal();
  } else {
    window = WindowHost::create(error);
    if (!window) return usage_fault("cannot open a window (" + error + "); try --headless");
    if (window->plays_sound()) audio.add_sink(*window);
    window->capture().set_video_settings(options.video);
    audio.add_sink(window->capture());
    window_link = std::make_unique<WindowWithFrames>(*window, frames, audio, video.get());
    link = window_link.get();
    signal_window = window.get();
    if (stop_requested) window->request_stop_from_signal();
  }

  // Made last, so that a run refused above leaves no folder behind.
  if (!options.frames_dir.empty() && !create_frames_folder(options.frames_dir, error)) {
    signal_headless = nullptr;
    signal_window = nullptr;
    return usage_fault(error);
  }

  pc::MachineConfig config;
  config.costs = pc::CostModel::for_cpu_speed(options.cpu_speed);
  config.menu_digit = options.port_digit;
  config.gus = options.gus;
  config.gus_port = options.gus_port;
  auto machine = std::make_unique<pc::Machine>(config, *link, drive,
                                               trace_file.is_open() ? &trace_writer : nullptr);
  for (const KeyPress& key : options.keys) {
    machine->keyboard().schedule({to_ns(key.seconds), key.ascii});
  }
  if (options.seconds) machine->keyboard().schedule({to_ns(*options.seconds), ' '});
  if (headless) {
    headless->set_deadline(machine.get(), to_ns(last_key_seconds + end_grace_seconds),
                           "the program did not end within " +
                               std::to_string(static_cast<int>(end_grace_seconds)) +
                               " s of the last key");
  }

  auto program = std::make_unique<intro::Intro>();
  const pc::RunResult result = machine->run(run_program, program.get());
  signal_headless = nullptr;
  signal_window = nullptr;
  if (headless) headless->finish();
  audio.finish(machine->clock().now_ns());
  std::optional<WindowCounters> window_counters;
  if (window) {
    window->finish();
    window->capture().stop_recording();
    window_counters = window->counters();
    const std::string warning = window_counters_warning(*window_counters);
    if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
  }

  int status = result.exit_status;
  if (!result.abort_message.empty()) {
    std::string hint;
    if (options.port_digit < 0 && machine->vga().mode() == pc::video_mode::text_80x25) {
      hint = " (it is at the port menu: give --port D)";
    }
    std::fprintf(stderr, "intro: %s%s\n", result.abort_message.c_str(), hint.c_str());
  }
  if (video && !video->finish(error)) {
    std::fprintf(stderr, "intro: %s\n", error.c_str());
    status = exit_output_failed;
  }
  if (frames.failed()) {
    std::fprintf(stderr, "intro: %s\n", frames.error().c_str());
    status = exit_output_failed;
  }
  if (!frames.missed().empty()) {
    std::fprintf(stderr, "intro: the run ended before these frames, so no screenshot of them: %s\n",
                 frames.missed().c_str());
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
        std::fputs(
            report_json(*machine, result.exit_status, window_counters ? &*window_counters : nullptr)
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
