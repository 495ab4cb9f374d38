// The first pass of the show as the page's timeline shows it: where the
// title and each scene of the cycle begin, found from the run's video mode
// sets. After the start-up mode set (0Dh, while the tables are built) every
// switch to mode 13h or 0Dh begins the next scene, in a fixed order; the
// next switch after the last one starts the second pass.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace web {

inline constexpr std::array<const char*, 7> scene_names = {"title", "digits", "page1", "moire",
                                                           "page2", "gears",  "page3"};

// A video mode set: the mode, and the number of the retrace that follows it
// (the first picture, the first display frame, that shows the new mode).
struct ModeSet {
  int mode;
  int64_t frame;
};

struct Scene {
  const char* name;
  int64_t frame;  // its first frame
};

struct Timeline {
  std::vector<Scene> scenes;  // in order, as many as the run reached
  // The first frame after the first pass: the second pass's first scene, or
  // where the run ended before that.
  int64_t end_frame = 0;
  bool complete = false;  // the run reached the second pass
};

// Builds the timeline from the mode sets of a run, in order; `last_frame`
// is where the run ended (used when it ended before the second pass).
Timeline timeline_from_mode_sets(const std::vector<ModeSet>& mode_sets, int64_t last_frame);

// Whether these mode sets complete the first pass (a scan may stop there).
bool first_pass_complete(const std::vector<ModeSet>& mode_sets);

// Times on the timeline are the display's, as for the command line's --from
// and a video: display frame n (the picture of retrace n) is shown from
// n x the frame period on (host/video_timing.h).
// The first display frame that is shown at or after virtual time `t_ns`.
int64_t first_frame_at(int64_t t_ns);
// When display frame `frame` is shown, in seconds.
double frame_seconds(int64_t frame);

// The timeline for the page's script: {"scenes":[{"name":..,"frame":..,
// "seconds":..},..],"end_frame":..,"end_seconds":..,"complete":..}.
std::string timeline_json(const Timeline& timeline);

}  // namespace web
