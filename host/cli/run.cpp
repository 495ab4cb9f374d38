#include "host/cli/run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "host/cli/headless_host.h"
#include "host/install/drive_folder.h"
#include "host/install/install_layout.h"
#include "host/install/module_check.h"
#include "host/outputs/output_paths.h"
#include "host/outputs/window_counters.h"
#include "host/pipeline/pipeline.h"
#include "host/run/run_outputs.h"
#include "host/run/run_plan.h"
#include "host/run/run_start.h"
#include "host/run/session.h"
#include "host/sound/audio_converter.h"
#include "host/sound/catch_up_sound.h"
#include "host/timeline/timeline.h"
#include "host/window/window_presenter.h"
#include "intro/show/show.h"
#include "pc/machine.h"

namespace host {

namespace {

constexpr int exit_usage = 2;

std::atomic<Pipeline*> signal_pipeline{nullptr};
std::atomic<WindowPresenter*> signal_window{nullptr};
// A stop asked for before a host was there to take it.
std::atomic<bool> stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

int usage_fault(const std::string& message) {
  std::fprintf(stderr, "intro: %s\n", message.c_str());
  return exit_usage;
}

// Checks every input and output before the run starts, so that a fault is
// reported at once and no output is begun.
bool check_files(const Options& options, const RunPlan& plan, const DriveFolder& drive,
                 std::string& error) {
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
  return check_output_paths(plan.outputs, inputs, error);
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

// Where the outputs start: power-on, or the frame --from names. The scan
// for a scene goes no further than a headless run would (it is given up
// then), and a stop signal ends it; the run then starts from power-on and
// ends at its first pacing point, its outputs complete. Nothing, with the
// message, when the start is refused.
std::optional<int64_t> resolve_start(const Options& options, const RunPlan& plan,
                                     DriveFolder& drive, std::string& error) {
  if (plan.from.empty()) return 0;
  ScanLimits limits;
  limits.deadline_ns = plan.deadline_ns;
  limits.stop = [] { return stop_requested.load(std::memory_order_relaxed); };
  // The keys given may end the show early: a scene, or a time, after that
  // is refused alike.
  const bool scanned = names_scene(plan.from) || !options.keys.empty();
  const Timeline timeline =
      scanned ? scan_timeline(plan.config, drive, plan.keys, limits) : Timeline();
  const std::optional<int64_t> frame =
      timeline.scan_end() == ScanEnd::stopped ? 0 : parse_start(plan.from, timeline, error);
  if (!frame) return std::nullopt;
  if (plan.seconds && frame_start_ns(*frame) >= to_ns(*plan.seconds)) {
    error = "--from " + plan.from + " starts after --seconds ends the show";
    return std::nullopt;
  }
  if (scanned) {
    const std::optional<int64_t> end_ns = show_end_ns(timeline, plan.keys);
    if (end_ns && frame_start_ns(*frame) >= *end_ns) {
      char at[32];
      std::snprintf(at, sizeof at, "%.2f", static_cast<double>(*end_ns) / 1e9);
      error =
          "--from " + plan.from + " starts after the show ends, at " + at + " s (a key ends it)";
      return std::nullopt;
    }
  }
  return frame;
}

// The card's sound as one stream, for a file's sound or a window's; a
// headless run without either makes none.
std::unique_ptr<AudioConverter> open_sound(const RunPlan& plan, RunOutputs& outputs,
                                           const RunStart& start) {
  if (!outputs.writes_sound() && plan.headless) return nullptr;
  auto stream = std::make_unique<AudioConverter>();
  outputs.add_sound_sinks(*stream, start);
  return stream;
}

// The window's device from the run's start, and its recordings' sound.
void add_window_sound(AudioConverter& stream, WindowPresenter& window, const RunStart& start) {
  if (window.plays_sound()) stream.add_sink(window, start.first_audio_frame());
  stream.add_sink(window.recording_sound());
}

// What shows the run and keeps its time: the headless runner, or a window.
struct Shown {
  std::unique_ptr<HeadlessHost> headless;
  std::unique_ptr<WindowPresenter> window;
  Presenter& presenter() { return headless ? static_cast<Presenter&>(*headless) : *window; }
};

bool open_presenter(const RunPlan& plan, const RunStart& start, AudioConverter* sound, Shown& shown,
                    std::string& error) {
  if (plan.headless) {
    shown.headless =
        std::make_unique<HeadlessHost>(start.start_seconds(), *plan.seconds, isatty(STDERR_FILENO));
    // An output written to standard output has it to itself.
    if (plan.outputs.takes_standard_output()) shown.headless->set_console_mirror(false);
    return true;
  }
  shown.window = open_window(error);
  if (!shown.window) {
    error = "cannot open a window (" + error + "); try --headless";
    return false;
  }
  add_window_sound(*sound, *shown.window, start);
  signal_window = shown.window.get();
  if (stop_requested) shown.window->request_stop_from_signal();
  return true;
}

// The window's recordings and timeline keys: seeks run fresh machines, so
// only a run that writes no stretch of itself has them; the window's scans
// end with the run (`done`), as with a stop signal.
void set_up_window(WindowPresenter& window, const RunPlan& plan, DriveFolder& drive,
                   const std::atomic<bool>& done) {
  window.set_up({.recording = plan.video,
                 .fill = plan.window_fill,
                 .seeks_allowed = !plan.outputs.writes_stretch(),
                 .menu_digit = plan.config.menu_digit,
                 .scan = [config = plan.config, &drive, &done](int menu_digit) {
                   pc::MachineConfig scan = config;
                   scan.menu_digit = menu_digit;
                   ScanLimits limits;
                   limits.stop = [&done] {
                     return stop_requested.load(std::memory_order_relaxed) ||
                            done.load(std::memory_order_relaxed);
                   };
                   return scan_timeline(scan, drive, {}, limits);
                 }});
}

// Each machine's sound and outputs. The sound of the unseen stretch is
// converted alongside the machine; the rest as it comes, on the machine's
// thread: a whole run headless converts there too, since a second thread
// costs it more processor time (the blocks cross to another processor's
// cache, and every hand-over wakes it) than it saves in waiting, and a busy
// machine has no processor to spare for it. After a seek, a fresh stream for
// the window's device and recordings alone.
class MachineOutputs : public SessionHooks {
 public:
  MachineOutputs(RunOutputs& outputs, std::unique_ptr<AudioConverter>& sound,
                 WindowPresenter* window)
      : outputs_(outputs), sound_(sound), window_(window) {}

  void machine_starting(Pipeline& pipeline, const pc::MachineConfig&, const RunStart& start,
                        bool after_seek) override {
    catch_up_.reset();
    if (after_seek) {
      sound_ = std::make_unique<AudioConverter>();
      add_window_sound(*sound_, *window_, start);
      window_->restart_sound();
    }
    outputs_.add_picture_sinks(pipeline);
    if (sound_) {
      pipeline.add_audio_sink(catch_up_.emplace(*sound_, start.start_ns()));
    }
    signal_pipeline = &pipeline;
    if (stop_requested) pipeline.request_stop_from_signal();
  }

  void machine_ended() override {
    if (catch_up_) catch_up_->finish();
    signal_pipeline = nullptr;
  }

 private:
  RunOutputs& outputs_;
  std::unique_ptr<AudioConverter>& sound_;
  WindowPresenter* window_;
  std::optional<CatchUpSound> catch_up_;
};

// The presenter and the sound are done with: what the window counted, for
// the report, once its warning is out.
std::optional<WindowCounters> finish_presenting(Shown& shown, AudioConverter* sound,
                                                const pc::MachineView& machine) {
  if (shown.headless) shown.headless->finish();
  if (sound) sound->finish(machine.now_ns());
  if (!shown.window) return std::nullopt;
  shown.window->finish();
  const WindowCounters counters = shown.window->counters();
  const std::string warning = window_counters_warning(counters);
  if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
  return counters;
}

// A run given up says why; at the port menu, what it waited for.
void report_abort(const pc::RunResult& result, const RunPlan& plan,
                  const pc::MachineView& machine) {
  if (result.abort_message.empty()) return;
  std::string hint;
  if (plan.config.menu_digit < 0 && machine.video_mode() == pc::video_mode::text_80x25) {
    hint = " (it is at the port menu: give --port D)";
  }
  std::fprintf(stderr, "intro: %s%s\n", result.abort_message.c_str(), hint.c_str());
}

DriveFolder drive_for(const Options& options) {
  DriveFolder drive(options.drive.empty() ? default_drive_folder()
                                          : std::filesystem::path(options.drive));
  if (!options.module.empty()) {
    drive.map(pc::dos_file_name(intro::module_file_name), options.module);
  }
  return drive;
}

// A show that finds no module of its own runs without music: worth a line.
void warn_without_music(const Options& options, const DriveFolder& drive) {
  if (!options.drive.empty() || !options.module.empty()) return;
  const std::string fault = default_module_fault(drive);
  if (!fault.empty()) {
    std::fprintf(stderr, "intro: %s: the show runs without music (see --drive, --module)\n",
                 fault.c_str());
  }
}

// Why the player will refuse the file --module names (the page's check of a
// dropped file), or an empty string when it plays it. The file can be read:
// check_files has refused it otherwise.
std::string module_refusal(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> head(module_head_size);
  file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
  std::error_code fault;
  const uintmax_t size = std::filesystem::file_size(path, fault);
  return fault ? "" : check_module(head, size).fault;
}

// The program says nothing when it finds no music or no card: a line says
// why the show will be silent, and it runs on as the program does.
void warn_about_sound(const Options& options, const DriveFolder& drive) {
  if (!options.module.empty()) {
    const std::string refusal = module_refusal(options.module);
    if (!refusal.empty()) {
      std::fprintf(stderr,
                   "intro: --module %s: not a module the intro plays: %s; the show runs "
                   "silent\n",
                   options.module.c_str(), refusal.c_str());
    }
  }
  if (options.gus && options.port_digit >= 0) {
    const unsigned chosen = intro::gus_port_for_digit(static_cast<uint8_t>(options.port_digit));
    if (chosen != options.gus_port) {
      std::fprintf(stderr,
                   "intro: --port %d chooses port %Xh, but the card sits at %Xh "
                   "(--gus-port): the show runs without sound\n",
                   options.port_digit, chosen, static_cast<unsigned>(options.gus_port));
    }
  }
  warn_without_music(options, drive);
}

// 83.25 s as "1:23.2", as the page's timeline writes it (tenths rounded
// down).
std::string minutes_text(int64_t ns) {
  const int64_t tenths = std::max<int64_t>(ns, 0) / 100'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                static_cast<long long>(tenths % 600 / 10), static_cast<long long>(tenths % 10));
  return text;
}

// --list-scenes: where each scene of the first pass starts, one a line on
// standard output, from a scan with the run's menu digit and keys; a scan
// that did not reach the second pass says so on standard error.
int list_scenes(const RunPlan& plan, DriveFolder& drive) {
  ScanLimits limits;
  limits.deadline_ns = plan.deadline_ns;
  limits.stop = [] { return stop_requested.load(std::memory_order_relaxed); };
  const Timeline timeline = scan_timeline(plan.config, drive, plan.keys, limits);
  int width = 0;
  for (const Scene& scene : timeline.scenes()) {
    width = std::max(width, static_cast<int>(scene.name.size()));
  }
  for (const Scene& scene : timeline.scenes()) {
    const int64_t start_ns = frame_start_ns(scene.first_frame);
    std::printf("%-*s  %7s  %9.3f s\n", width, scene.name.c_str(), minutes_text(start_ns).c_str(),
                static_cast<double>(start_ns) / 1e9);
  }
  if (!timeline.complete()) {
    std::fprintf(
        stderr, "intro: %s before the first pass ends: these are the scenes up to it\n",
        timeline.scan_end() == ScanEnd::finished ? "a key ends the show" : "the scan was given up");
  }
  return 0;
}

// Completes every file; on a terminal, a closing word on what was written,
// as ffmpeg and openmpt123 have (scripts and tests read standard error:
// they get none).
int commit_outputs(RunOutputs& outputs, const pc::MachineView& machine, int exit_status,
                   const std::optional<WindowCounters>& counters) {
  const int status = outputs.commit(machine, exit_status, counters ? &*counters : nullptr);
  if (isatty(STDERR_FILENO)) {
    for (const WrittenFile& file : outputs.written()) {
      std::fprintf(stderr, "intro: %s\n", written_line(file).c_str());
    }
  }
  return status;
}
}  // namespace

void request_stop_from_signal() {
  stop_requested = true;
  if (Pipeline* pipeline = signal_pipeline.load()) pipeline->request_stop_from_signal();
  if (WindowPresenter* window = signal_window.load()) window->request_stop_from_signal();
}

int run_intro(const Options& options) {
  DriveFolder drive = drive_for(options);
  RunPlan plan = plan_run(options);
  std::string error;
  if (!check_files(options, plan, drive, error)) return usage_fault(error);
  if (options.list_scenes) return list_scenes(plan, drive);
  remove_abandoned_staging(plan.outputs);
  const std::optional<int64_t> first_frame = resolve_start(options, plan, drive, error);
  if (!first_frame) return usage_fault(error);
  plan.first_frame = *first_frame;
  const RunStart start(plan.first_frame);

  RunOutputs outputs;
  if (!outputs.open(plan, start, request_stop_from_signal, error)) return usage_fault(error);
  std::unique_ptr<AudioConverter> sound = open_sound(plan, outputs, start);
  // Outlives the window, whose scans read it.
  std::atomic<bool> window_done{false};
  Shown shown;
  if (!open_presenter(plan, start, sound.get(), shown, error)) return usage_fault(error);
  if (!outputs.make_frames_folder(error)) {
    signal_window = nullptr;
    return usage_fault(error);
  }
  if (shown.window) set_up_window(*shown.window, plan, drive, window_done);
  warn_about_sound(options, drive);

  MachineOutputs hooks(outputs, sound, shown.window.get());
  Session session(plan, drive, shown.presenter(), shown.window.get(), outputs.trace());
  const pc::RunResult result = session.run(start, hooks);
  signal_window = nullptr;
  window_done = true;
  const std::optional<WindowCounters> counters =
      finish_presenting(shown, sound.get(), session.machine().view());
  report_abort(result, plan, session.machine().view());
  return commit_outputs(outputs, session.machine().view(), result.exit_status, counters);
}

}  // namespace host
