// One run of the intro on a fresh machine, as the command line asks for it.
#pragma once

#include "host/run/options.h"

namespace host {

// Returns the process's exit status: the program's own, or 2 for a usage
// fault found before the run, 3 when the run stalled, 1 when an output
// could not be written.
int run_intro(const Options& options);

// From a stop signal's handler, or a write that failed: the show ends
// through its shut-down. Async-signal-safe.
void request_stop_from_signal();

}  // namespace host
