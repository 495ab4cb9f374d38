// The page's pacer is the host's (host/pacer.h), which the window uses too.
#pragma once

#include "host/pacer.h"

namespace web {
using host::Pacer;
}  // namespace web
