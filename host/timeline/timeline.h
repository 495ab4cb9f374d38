// The show's first pass as a timeline: where each scene begins, and the
// virtual time of any display frame. The PC is deterministic, so the scenes'
// first frames are found by running a fresh machine from power-on, unseen,
// until the last of them has begun (about a tenth of a second for the whole
// pass); every seek then runs a fresh machine to its frame the same way.
//
// The program announces each scene as it begins (an event "scene" in the
// machine's trace, with the scene's name and its number, its place in the
// show), just before the scene sets its video mode; the scene's first frame
// is the retrace after that mode set, the first picture that shows it. The
// first scene whose number is not above the one before begins the second
// pass. Display frame n is shown from n x the frame period on
// (host/video/video_timing.h), so an output that starts with frame n starts
// there.
//
// Nothing here knows a window or a file: the page can use it as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/drive.h"
#include "pc/keyboard/keyboard.h"

namespace pc {
struct MachineConfig;
}

namespace host {

// Display frame `n` starts at this virtual time.
int64_t frame_start_ns(int64_t n);
// The first display frame that starts at or after `t_ns`.
int64_t first_frame_at(int64_t t_ns);

struct Scene {
  std::string name;  // as the program announced it
  int64_t first_frame;
};

// How a scan ended: at the second pass or where the show ended; at the
// virtual time it was given to end by (a headless run's deadline); after a
// stretch in which the program set no mode (a machine too slow for the show
// may never set another); or at a stop request.
enum class ScanEnd { finished, deadline, quiet, stopped };

class Timeline {
 public:
  Timeline() = default;
  explicit Timeline(std::vector<Scene> scenes, int64_t end_frame = 0, bool complete = false,
                    ScanEnd scan_end = ScanEnd::finished, int64_t bound_ns = 0)
      : scenes_(std::move(scenes)),
        end_frame_(end_frame),
        complete_(complete),
        scan_end_(scan_end),
        bound_ns_(bound_ns) {}

  // The scenes found, in order (not all of the pass when the show ended first).
  const std::vector<Scene>& scenes() const { return scenes_; }
  // The first frame after the first pass: the second pass's first, or where
  // the run ended before that (the end of a timeline bar).
  int64_t end_frame() const { return end_frame_; }
  // Whether the run reached the second pass.
  bool complete() const { return complete_; }
  // How the scan that found it ended, and the bound that ended it: the
  // deadline, or the length of the quiet stretch.
  ScanEnd scan_end() const { return scan_end_; }
  int64_t bound_ns() const { return bound_ns_; }
  const Scene* find(std::string_view name) const;
  // The scene under way at `frame` (null before the title).
  const Scene* scene_at(int64_t frame) const;
  // Where F7 goes: the start of the scene under way, or of the one before
  // when that start is less than `grace_frames` behind; frame 0 before the
  // title.
  int64_t previous_start(int64_t frame, int64_t grace_frames) const;
  // Where F8 goes: the next scene's start, if there is one in the pass.
  std::optional<int64_t> next_start(int64_t frame) const;

 private:
  std::vector<Scene> scenes_;
  int64_t end_frame_ = 0;
  bool complete_ = false;
  ScanEnd scan_end_ = ScanEnd::finished;
  int64_t bound_ns_ = 0;
};

// An event of a run that places a scene: the program's announcement of one
// (its name and number), or a video mode set (no name); `frame` is the
// number of the retrace that follows it (the first picture, the first
// display frame, made after it).
struct SceneEvent {
  std::string name;  // empty for a mode set
  int64_t number = 0;
  int64_t frame = 0;
};

// The timeline from a run's events, in order; `last_frame` is where the run
// ended (the end when it ended before the second pass). A scene begins at
// the first mode set after its announcement, or where it was announced when
// the next announcement comes first.
Timeline timeline_from_events(const std::vector<SceneEvent>& events, int64_t last_frame);
// Whether these events reach the second pass (a scan may stop there).
bool first_pass_complete(const std::vector<SceneEvent>& events);

// A scan gives up three hours after the program's last mode set. A scene is
// under 30 s at the default speed, but the slower the machine the longer:
// the digits take 900 s at --cpu-speed 0.01, 6410 s at 0.003, 22000 s at
// 0.002; and a machine so slow that its timer interrupt leaves the program
// no time (0.001) never sets another. Three hours of that are about a second
// of the host's time.
inline constexpr int64_t scan_quiet_ns = int64_t{3 * 3600} * 1'000'000'000;

struct ScanLimits {
  // The virtual time the scan ends at, at the latest (none when negative).
  int64_t deadline_ns = -1;
  // How long after the last mode set it ends.
  int64_t quiet_ns = scan_quiet_ns;
  // Asked at every retrace: true ends the scan there (the run is stopped).
  std::function<bool()> stop;
};

// Runs a machine built from `config` (which must give the menu digit) from
// power-on without presenting anything until the second pass begins, the
// program has ended (on one of `keys`, if any) or `limits` end the scan.
Timeline scan_timeline(const pc::MachineConfig& config, pc::Drive& drive,
                       const std::vector<pc::ScheduledKey>& keys = {},
                       const ScanLimits& limits = {});

// A --from value: seconds, or a scene's name looked up in `timeline`. The
// run's first display frame, or nothing with `error` (which names the
// scenes the scan found when it has none of that name).
std::optional<int64_t> parse_start(std::string_view text, const Timeline& timeline,
                                   std::string& error);
// Whether `text` is to be looked up as a scene's name: it does not read as a
// number (which is a time, or wrong as one). The scenes' names are the
// program's, known only from a scan.
bool names_scene(std::string_view text);

}  // namespace host
