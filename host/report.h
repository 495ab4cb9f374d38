// The JSON summary written at the end of a run.
#pragma once

#include <string>

#include "pc/machine.h"

namespace host {

std::string report_json(pc::Machine& machine, int exit_status);

}  // namespace host
