// The short line the window shows over the screen after a timeline key:
// where the show is ("moire  0:58.2", "paused  page1  0:40.0"). Drawn in the
// PC's own 8x16 text font, white on a dark band, and faded out by the
// window after a moment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/timeline/timeline.h"
#include "host/video/geometry.h"

namespace host {

// "m:ss.s" of virtual time `t_ns`.
std::string show_time(int64_t t_ns);

// The overlay's text for display frame `frame`.
std::string overlay_text(const Timeline* timeline, int64_t frame, bool paused);

// `text` as RGBA pixels (rows from the top), `size` set to their size: one
// glyph cell of 8x16 per character and a margin of 4 pixels around.
std::vector<uint8_t> render_overlay(const std::string& text, Size& size);

// How opaque the overlay is `shown_ms` after it came up: fully for a
// second, then fading to nothing over half a second.
uint8_t overlay_alpha(double shown_ms);

}  // namespace host
