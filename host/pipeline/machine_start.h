// A fresh machine with the intro as its program, as every run makes it: the
// command line's, the page's and the timeline's unseen scan.
#pragma once

#include <memory>
#include <vector>

#include "pc/machine.h"

namespace host {

// A machine from power-on, with `keys` pressed at their times and its trace
// (or none) going to `trace`.
std::unique_ptr<pc::Machine> make_machine(const pc::MachineConfig& config, pc::HostLink& link,
                                          pc::Drive& drive,
                                          const std::vector<pc::ScheduledKey>& keys,
                                          pc::TraceSink* trace = nullptr);

// Runs the intro on `machine` until it ends.
pc::RunResult run_program(pc::Machine& machine);

}  // namespace host
