// The page's pacer is the host's (host/pipeline/pacer.h), which the window uses too.
#pragma once

#include "host/pipeline/pacer.h"

namespace web {
using host::Pacer;
}  // namespace web
