// The unseen run that finds the first pass's scenes (host/timeline.h); apart
// from the rest of the timeline, which the window plugin uses without the PC.
#include <memory>

#include "host/timeline.h"
#include "intro/intro.h"
#include "pc/machine.h"
#include "pc/trace.h"

namespace host {

namespace {

// The program's start-up mode set, before the title's: the screen is black.
constexpr size_t start_up_mode_sets = 1;

void run_program(void* program) {
  intro::program_entry(*static_cast<intro::Intro*>(program));
}

// Notes the frames of the program's mode sets.
class ModeSets : public pc::TraceSink {
 public:
  void record(int64_t, int64_t frame, std::string_view event,
              std::initializer_list<pc::TraceField> fields) override {
    if (event != "mode_set") return;
    for (const pc::TraceField& field : fields) {
      if (field.key == "mode" && field.number_value == pc::video_mode::text_80x25) ended = true;
    }
    if (!ended) frames.push_back(frame);
  }
  bool done() const { return ended || frames.size() >= start_up_mode_sets + scene_names.size(); }

  std::vector<int64_t> frames;
  bool ended = false;  // back in text mode: the show is over
};

// Shows nothing and stops the machine once the scenes are known.
class Unseen : public pc::HostLink {
 public:
  explicit Unseen(const ModeSets& mode_sets) : mode_sets_(mode_sets) {}
  bool wants_picture(int64_t) const override { return false; }
  void pace(int64_t, pc::MachineInput& input) override {
    if (mode_sets_.done() && !stopped_) {
      stopped_ = true;
      input.give_up("the scenes are known", 0);
    }
  }

 private:
  const ModeSets& mode_sets_;
  bool stopped_ = false;
};

}  // namespace

Timeline scan_timeline(const pc::MachineConfig& config, pc::Drive& drive,
                       const std::vector<pc::ScheduledKey>& keys) {
  ModeSets mode_sets;
  Unseen host(mode_sets);
  auto machine = std::make_unique<pc::Machine>(config, host, drive, &mode_sets);
  for (const pc::ScheduledKey& key : keys) machine->keyboard().schedule(key);
  auto program = std::make_unique<intro::Intro>();
  machine->run(run_program, program.get());
  std::vector<Scene> scenes;
  for (size_t i = start_up_mode_sets; i < mode_sets.frames.size(); ++i) {
    const size_t scene = i - start_up_mode_sets;
    if (scene < scene_names.size()) scenes.push_back({scene_names[scene], mode_sets.frames[i]});
  }
  return Timeline(std::move(scenes));
}

}  // namespace host
