// Finds the page's timeline by running the show from power-on without
// presenting anything, for the page's own configuration (port, card, speed,
// module, scheduled keys), until the second pass begins or the run ends.
#pragma once

#include <vector>

#include "host/web/timeline.h"
#include "pc/dos/drive.h"
#include "pc/keyboard/keyboard.h"
#include "pc/machine.h"

namespace web {

Timeline scan_timeline(const pc::MachineConfig& config, pc::Drive& drive,
                       const std::vector<pc::ScheduledKey>& keys);

}  // namespace web
