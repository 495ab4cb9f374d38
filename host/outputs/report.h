// The JSON summary written at the end of a run.
#pragma once

#include <string>

#include "host/outputs/window_counters.h"
#include "pc/machine_view.h"

namespace host {

// `window`: what the window host counted, or null for a run without one.
std::string report_json(const pc::MachineView& machine, int exit_status,
                        const WindowCounters* window);

}  // namespace host
