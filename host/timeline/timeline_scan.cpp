// The unseen run that finds the first pass's scenes (host/timeline/timeline.h); apart
// from the rest of the timeline, which the window plugin uses without the PC.
#include "host/pipeline/machine_start.h"
#include "host/timeline/timeline.h"
#include "pc/machine.h"
#include "pc/trace.h"

namespace host {

namespace {

// Notes the program's mode sets.
class ModeSets : public pc::TraceSink {
 public:
  void record(int64_t time_ns, int64_t frame, std::string_view event,
              std::initializer_list<pc::TraceField> fields) override {
    if (event != "mode_set") return;
    last_ns = time_ns;
    for (const pc::TraceField& field : fields) {
      if (field.key == "mode") {
        sets.push_back({static_cast<int>(field.number_value), frame});
        done = first_pass_complete(sets);
      }
    }
  }

  std::vector<ModeSet> sets;
  int64_t last_ns = 0;  // the latest, or power-on
  bool done = false;    // the second pass has begun
};

// Shows nothing and stops the machine once the first pass is known, at the
// scan's bound, or when asked to.
class Unseen : public pc::HostLink {
 public:
  Unseen(const ModeSets& mode_sets, const ScanLimits& limits)
      : mode_sets_(mode_sets), limits_(limits) {}
  bool wants_picture(int64_t) const override { return false; }
  void pace(int64_t now_ns, pc::MachineInput& input) override {
    if (stopped_) return;
    if (mode_sets_.done) {
      stop(input, ScanEnd::finished);
    } else if (limits_.deadline_ns >= 0 && now_ns > limits_.deadline_ns) {
      stop(input, ScanEnd::deadline);
    } else if (now_ns - mode_sets_.last_ns > limits_.quiet_ns) {
      stop(input, ScanEnd::quiet);
    } else if (limits_.stop && limits_.stop()) {
      stop(input, ScanEnd::stopped);
    }
  }
  ScanEnd end() const { return end_; }

 private:
  void stop(pc::MachineInput& input, ScanEnd end) {
    stopped_ = true;
    end_ = end;
    input.give_up("the scan ends", 0);
  }

  const ModeSets& mode_sets_;
  const ScanLimits& limits_;
  bool stopped_ = false;
  ScanEnd end_ = ScanEnd::finished;  // the second pass, or the program ended
};

}  // namespace

Timeline scan_timeline(const pc::MachineConfig& config, pc::Drive& drive,
                       const std::vector<pc::ScheduledKey>& keys, const ScanLimits& limits) {
  ModeSets mode_sets;
  Unseen host(mode_sets, limits);
  const std::unique_ptr<pc::Machine> machine = make_machine(config, host, drive, keys, &mode_sets);
  run_program(*machine);
  const Timeline found = timeline_from_mode_sets(mode_sets.sets, machine->view().frames());
  const int64_t bound_ns = host.end() == ScanEnd::deadline ? limits.deadline_ns : limits.quiet_ns;
  return Timeline(found.scenes(), found.end_frame(), found.complete(), host.end(), bound_ns);
}

}  // namespace host
