// The lines the window shows over the screen: after each host key, where
// the show is ("moire  0:58.2", "paused  page1  0:40.0") and what the key
// did; while paused or recording, a line that says so for as long as it
// lasts; and F1's list of the window's keys. Drawn in the PC's own 8x16
// text font, white on a dark band; the line after a key fades out after a
// moment.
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

// The line that stays while the window is paused or recording; empty when
// it is neither.
std::string status_text(bool paused, bool recording);

// F1's text: the window's keys, one a line.
const std::string& keys_help_text();

// `text` as RGBA pixels (rows from the top), `size` set to their size: one
// glyph cell of 8x16 per character, a line of cells for each line of the
// text ('\n' between them), and a margin of 4 pixels around.
std::vector<uint8_t> render_overlay(const std::string& text, Size& size);

// How opaque the overlay is `shown_ms` after it came up: fully for a
// second, then fading to nothing over half a second.
uint8_t overlay_alpha(double shown_ms);

}  // namespace host
