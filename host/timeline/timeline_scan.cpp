// The unseen run that finds the first pass's scenes (host/timeline/timeline.h); apart
// from the rest of the timeline, which the window plugin uses without the PC.
#include "host/pipeline/machine_start.h"
#include "host/timeline/timeline.h"
#include "pc/machine.h"
#include "pc/trace.h"

namespace host {

namespace {

// Notes the program's scene announcements and mode sets.
class SceneEvents : public pc::TraceSink {
 public:
  void record(int64_t time_ns, int64_t frame, std::string_view event,
              std::initializer_list<pc::TraceField> fields) override {
    if (event == "mode_set") {
      last_ns = time_ns;
      events.push_back({"", 0, frame});
    } else if (event == "scene") {
      SceneEvent scene{"", 0, frame};
      for (const pc::TraceField& field : fields) {
        if (field.key == "name" && field.is_text) scene.name = field.text_value;
        if (field.key == "number" && !field.is_text) scene.number = field.number_value;
      }
      if (!scene.name.empty()) events.push_back(std::move(scene));
    } else {
      return;
    }
    done = first_pass_complete(events);
  }

  std::vector<SceneEvent> events;
  int64_t last_ns = 0;  // of the latest mode set, or power-on
  bool done = false;    // the second pass has begun
};

// Shows nothing and stops the machine once the first pass is known, at the
// scan's bound, or when asked to.
class Unseen : public pc::HostLink {
 public:
  Unseen(const SceneEvents& events, const ScanLimits& limits) : events_(events), limits_(limits) {}
  bool wants_picture(int64_t) const override { return false; }
  void pace(int64_t now_ns, pc::MachineInput& input) override {
    if (stopped_) return;
    if (events_.done) {
      stop(input, ScanEnd::finished);
    } else if (limits_.deadline_ns >= 0 && now_ns > limits_.deadline_ns) {
      stop(input, ScanEnd::deadline);
    } else if (now_ns - events_.last_ns > limits_.quiet_ns) {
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

  const SceneEvents& events_;
  const ScanLimits& limits_;
  bool stopped_ = false;
  ScanEnd end_ = ScanEnd::finished;  // the second pass, or the program ended
};

}  // namespace

Timeline scan_timeline(const pc::MachineConfig& config, pc::Drive& drive,
                       const std::vector<pc::ScheduledKey>& keys, const ScanLimits& limits) {
  SceneEvents events;
  Unseen host(events, limits);
  const std::unique_ptr<pc::Machine> machine = make_machine(config, host, drive, keys, &events);
  run_program(*machine);
  const Timeline found = timeline_from_events(events.events, machine->view().frames());
  const int64_t bound_ns = host.end() == ScanEnd::deadline ? limits.deadline_ns : limits.quiet_ns;
  return Timeline(found.scenes(), found.end_frame(), found.complete(), host.end(), bound_ns);
}

}  // namespace host
