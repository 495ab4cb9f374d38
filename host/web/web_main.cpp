// The intro in a web page: the page's address gives the command line's
// choices (page.js turns them into options), the page hands over the
// module, and each run is a fresh machine. A module dropped on the page
// starts the show again with it, past the menu when a port was chosen. A
// seek ends the run and starts a fresh one, shown from the frame asked for.
#include <emscripten.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/install/module_check.h"
#include "host/pipeline/pipeline.h"
#include "host/run/options.h"
#include "host/run/run_plan.h"
#include "host/run/session.h"
#include "host/timeline/timeline.h"
#include "host/web/memory_drive.h"
#include "host/web/page_calls.h"
#include "host/web/timeline_json.h"
#include "host/web/web_host.h"
#include "intro/show/show.h"
#include "pc/machine.h"
#include "pc/run_end.h"

namespace {

// The name DOS opens the module by: the program's own.
const std::string module_dos_name = pc::dos_file_name(intro::module_file_name);
constexpr int exit_usage = 2;

// Everything the page's exports reach; one per page.
struct Page {
  host::RunPlan plan;
  web::WebHost host;
  std::shared_ptr<const std::vector<uint8_t>> module;
  // Whether the page has said what the module is: the shipped one is
  // fetched while the menu shows, and may come after the machine started.
  bool module_settled = false;
  bool restart_wanted = false;
  bool running = false;
  // Where the next run is shown from (0 unless it is a seek's).
  int64_t start_frame = 0;
  // Counts the modules handed over; the page's timeline was found for one
  // of them and a menu digit.
  int module_count = 0;
  int timeline_module = -1;
  int timeline_digit = -1;
  // The configuration the page's next scan is for.
  pc::MachineConfig scan_config;
};

// Built on first use, so that the page can hand over the module before
// the program starts.
Page& session() {
  static Page the_page;
  return the_page;
}

// The page wants a timeline for this run's configuration once the digit is
// known, and another for another module; it asks for the scan once the run's
// first picture is on the screen (web_scan_timeline).
void update_timeline(Page& s, const pc::MachineConfig& config) {
  if (config.menu_digit < 0) return;
  if (s.timeline_digit == config.menu_digit && s.timeline_module == s.module_count) return;
  s.timeline_digit = config.menu_digit;
  s.timeline_module = s.module_count;
  s.scan_config = config;
  web::page::timeline_wanted();
}

// Each machine of a run: the page's timeline for its menu digit, a fresh
// start of the page's pacing, and the page's sound from the run's start.
class PageMachines : public host::SessionHooks {
 public:
  explicit PageMachines(Page& s) : s_(s) {}
  void machine_starting(host::Pipeline& pipeline, const pc::MachineConfig& config,
                        const host::RunStart& start, bool) override {
    s_.start_frame = start.first_frame();
    update_timeline(s_, config);
    s_.host.begin_run();
    web::hear_from_start(pipeline, s_.host);
    s_.running = true;
  }
  void machine_ended() override { s_.running = false; }

 private:
  Page& s_;
};

// A run's drive: the module as the page holds it when the program opens it,
// which waits for the shipped one still on its way.
class PageDrive : public pc::Drive {
 public:
  explicit PageDrive(Page& s) : s_(s) {}
  std::unique_ptr<pc::DriveFile> open(std::string_view dos_name) override {
    // Each sleep ends when the page has news (the module handed over).
    while (dos_name == module_dos_name && !s_.module_settled) web::page::sleep_ms(module_wait_ms);
    web::MemoryDrive drive;
    if (s_.module) drive.put(module_dos_name, s_.module);
    return drive.open(dos_name);
  }

 private:
  static constexpr double module_wait_ms = 50;
  Page& s_;
};

// A run of the page: after a seek, a fresh machine follows at once.
int run_once(Page& s) {
  PageDrive drive(s);
  PageMachines machines(s);
  host::Session run(s.plan, drive, s.host, &s.host);
  const pc::RunResult result = run.run(host::RunStart::at_retrace(s.start_frame), machines);
  // The monitor goes on showing what the program left, text mode after the
  // show, from the next retrace.
  pc::Machine& machine = run.machine();
  try {
    machine.idle_until(machine.view().next_retrace_ns());
  } catch (const pc::RunAborted&) {
    // The page asked for another run meanwhile.
  }
  web::page::run_ended(result.exit_status, result.abort_message.c_str());
  return result.exit_status;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_press_key(int ascii, int scan_code) {
  session().host.queue_key({static_cast<uint8_t>(ascii), static_cast<uint8_t>(scan_code)});
}

// Hands over a module: the shipped one (`dropped` 0), unless one was dropped
// before it came, or one the user dropped, which starts the show again.
// Returns 1 when the file will be played; otherwise the page is told why,
// and the show runs on silent. The page frees `bytes` afterwards.
EMSCRIPTEN_KEEPALIVE int web_set_module(const uint8_t* bytes, int size, int dropped) {
  if (!dropped && session().module_settled) return 0;
  const host::ModuleCheck check = host::check_module(bytes, static_cast<size_t>(size));
  session().module_settled = true;
  // The shipped module comes before any scan (the page waits for it), so
  // only a dropped one makes the timeline another.
  if (dropped) ++session().module_count;
  if (check.playable) {
    session().module = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + size);
  } else {
    session().module = nullptr;
    web::page::message(("Not a module the intro plays: " + check.fault +
                        ". The show goes on "
                        "silent.")
                           .c_str());
  }
  if (dropped) {
    session().restart_wanted = true;
    session().start_frame = 0;
    // The show starts again with the module: a seek asked for meanwhile
    // would run the fresh machine with the old one.
    session().host.take_seek();
    if (session().running) session().host.queue_stop();
  }
  return check.playable ? 1 : 0;
}

// The shipped module is not to be had: the show runs silent.
EMSCRIPTEN_KEEPALIVE void web_no_module() {
  session().module_settled = true;
}

// Finds the timeline that the page was told it wants, running the show to
// the end of its first pass without presenting, and hands it over. The page
// asks once the module is settled: this drive does not wait for it.
EMSCRIPTEN_KEEPALIVE void web_scan_timeline() {
  Page& s = session();
  web::MemoryDrive drive;
  if (s.module) drive.put(module_dos_name, s.module);
  const double started_ms = web::page::wall_ms();
  const host::Timeline timeline = host::scan_timeline(s.scan_config, drive, s.plan.keys);
  std::string json = web::timeline_json(timeline);
  json.insert(json.size() - 1, ",\"scan_ms\":" + std::to_string(web::page::wall_ms() - started_ms));
  web::page::timeline(json.c_str());
}

// Asks for a new run once the current one has ended.
EMSCRIPTEN_KEEPALIVE void web_restart() {
  session().restart_wanted = true;
  session().start_frame = 0;
}

// Shows the show from the first frame at or after `seconds` since power-on:
// a fresh machine runs there without presenting. A run that has ended
// starts again (the page then lets the program go on). Returns that frame.
EMSCRIPTEN_KEEPALIVE double web_seek(double seconds) {
  const int64_t frame = host::first_frame_at(host::to_ns(seconds < 0 ? 0 : seconds));
  if (session().running) {
    session().host.queue_seek(frame);
  } else {
    session().start_frame = frame;
    session().restart_wanted = true;
  }
  return static_cast<double>(frame);
}

// How often the machine fell so far behind the page's clock that it had to
// start counting afresh.
EMSCRIPTEN_KEEPALIVE double web_pacer_stalls() {
  return static_cast<double>(session().host.stalls());
}

}  // extern "C"

int main(int argc, char** argv) {
  std::string error;
  const auto options = host::parse_options(argc, argv, error);
  // The page passes only the options that mean something on a page.
  if (!options) {
    web::page::message(("The page's address: " + error).c_str());
    web::page::run_ended(exit_usage, error.c_str());
    return exit_usage;
  }
  session().plan = host::plan_run(*options);
  if (options->port_digit >= 0) session().host.set_menu_digit(options->port_digit);
  for (;;) {
    session().restart_wanted = false;
    run_once(session());
    while (!session().restart_wanted) web::page::wait_for_restart();
  }
}
