#include "host/pipeline/machine_start.h"

#include "intro/intro.h"

namespace host {

namespace {

void program_entry(void* program) {
  intro::program_entry(*static_cast<intro::Intro*>(program));
}

}  // namespace

std::unique_ptr<pc::Machine> make_machine(const pc::MachineConfig& config, pc::HostLink& link,
                                          pc::Drive& drive,
                                          const std::vector<pc::ScheduledKey>& keys,
                                          pc::TraceSink* trace) {
  auto machine = std::make_unique<pc::Machine>(config, link, drive, trace);
  for (const pc::ScheduledKey& key : keys) machine->schedule_key(key);
  return machine;
}

pc::RunResult run_program(pc::Machine& machine) {
  auto program = std::make_unique<intro::Intro>();
  return machine.run(program_entry, program.get());
}

}  // namespace host
