// The intro in a web page: the page's address gives the command line's
// choices (page.js turns them into options), the page hands over the
// module, and each run is a fresh machine. A module dropped on the page
// starts the show again with it, past the menu when a port was chosen.
#include <emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/pipeline.h"
#include "host/web/memory_drive.h"
#include "host/web/module_check.h"
#include "host/web/page_calls.h"
#include "host/web/web_host.h"
#include "intro/intro.h"
#include "intro/show/show.h"
#include "pc/machine.h"
#include "pc/run_end.h"

namespace {

constexpr int exit_usage = 2;

int64_t to_ns(double seconds) {
  return static_cast<int64_t>(seconds * 1e9 + 0.5);
}

void run_program(void* program) {
  intro::program_entry(*static_cast<intro::Intro*>(program));
}

// Everything the page's exports reach; one per page.
struct Session {
  host::Options options;
  web::WebHost host;
  std::shared_ptr<const std::vector<uint8_t>> module;
  bool restart_wanted = false;
  bool running = false;
};

// Built on first use, so that the page can hand over the module before
// the program starts.
Session& session() {
  static Session the_session;
  return the_session;
}

int run_once(Session& s) {
  web::MemoryDrive drive;
  if (s.module) drive.put(pc::dos_file_name(intro::module_file_name), s.module);
  pc::MachineConfig config;
  config.costs = pc::CostModel::for_cpu_speed(s.options.cpu_speed);
  config.menu_digit = s.options.port_digit >= 0 ? s.options.port_digit : s.host.menu_digit();
  config.gus = s.options.gus;
  config.gus_port = s.options.gus_port;
  s.host.begin_run();
  host::Pipeline pipeline(s.host);
  pipeline.add_audio_sink(s.host, host::Pipeline::From::start);
  auto machine = std::make_unique<pc::Machine>(config, pipeline, drive);
  for (const host::KeyPress& key : s.options.keys) {
    machine->keyboard().schedule({to_ns(key.seconds), key.ascii});
  }
  if (s.options.seconds) machine->keyboard().schedule({to_ns(*s.options.seconds), ' '});
  auto program = std::make_unique<intro::Intro>();
  s.running = true;
  const pc::RunResult result = machine->run(run_program, program.get());
  s.running = false;
  // The monitor goes on showing what the program left, text mode after the
  // show, from the next retrace.
  try {
    machine->idle_until(machine->vga().next_retrace_ns());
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

// Hands over a module: the shipped one before the first run (`dropped` 0),
// or one the user dropped, which starts the show again. Returns 1 when the
// file will be played; otherwise the page is told why, and the show runs
// on silent. The page frees `bytes` afterwards.
EMSCRIPTEN_KEEPALIVE int web_set_module(const uint8_t* bytes, int size, int dropped) {
  const web::ModuleCheck check = web::check_module(bytes, static_cast<size_t>(size));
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
    if (session().running) session().host.queue_stop();
  }
  return check.playable ? 1 : 0;
}

// Asks for a new run once the current one has ended.
EMSCRIPTEN_KEEPALIVE void web_restart() {
  session().restart_wanted = true;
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
  session().options = *options;
  for (;;) {
    session().restart_wanted = false;
    run_once(session());
    while (!session().restart_wanted) web::page::wait_for_restart();
  }
}
