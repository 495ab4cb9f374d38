#include "host/web/scene_scan.h"

#include <memory>

#include "intro/intro.h"
#include "pc/trace.h"

namespace web {

namespace {

// A host that wants no pictures and keeps no time: the machine runs flat out.
class QuietHost : public pc::HostLink {
 public:
  bool wants_picture(int64_t) const override { return false; }
};

// Notes the mode sets and ends the run once the first pass is complete.
class ModeSetRecorder : public pc::TraceSink {
 public:
  void record(int64_t, int64_t frame, std::string_view event,
              std::initializer_list<pc::TraceField> fields) override {
    if (event != "mode_set") return;
    for (const pc::TraceField& field : fields) {
      if (field.key == "mode") mode_sets.push_back({static_cast<int>(field.number_value), frame});
    }
    if (machine && first_pass_complete(mode_sets)) machine->abort_run("", 0);
  }

  pc::Machine* machine = nullptr;
  std::vector<ModeSet> mode_sets;
};

void run_program(void* program) {
  intro::program_entry(*static_cast<intro::Intro*>(program));
}

}  // namespace

Timeline scan_timeline(const pc::MachineConfig& config, pc::Drive& drive,
                       const std::vector<pc::ScheduledKey>& keys) {
  QuietHost host;
  ModeSetRecorder recorder;
  auto machine = std::make_unique<pc::Machine>(config, host, drive, &recorder);
  recorder.machine = machine.get();
  for (const pc::ScheduledKey& key : keys) machine->keyboard().schedule(key);
  auto program = std::make_unique<intro::Intro>();
  machine->run(run_program, program.get());
  return timeline_from_mode_sets(recorder.mode_sets, machine->vga().retraces());
}

}  // namespace web
