// The first pass's timeline (host/timeline/timeline.h) as the page's script takes it.
#pragma once

#include <cstdint>
#include <string>

#include "host/timeline/timeline.h"

namespace web {

// When display frame `frame` is shown, in seconds (host::frame_start_ns).
double frame_seconds(int64_t frame);

// {"scenes":[{"name":..,"frame":..,"seconds":..},..],"end_frame":..,
// "end_seconds":..,"complete":..}
std::string timeline_json(const host::Timeline& timeline);

}  // namespace web
