// The show's first pass as a timeline: where each scene begins, and the
// virtual time of any display frame. The PC is deterministic, so the scenes'
// first frames are found by running a fresh machine from power-on, unseen,
// until the last of them has begun (about a tenth of a second for the whole
// pass); every seek then runs a fresh machine to its frame the same way.
//
// A scene's first frame is the one that shows its video mode: the program
// sets mode 0Dh (and draws while the screen is black) at start-up, then 13h
// for the title, and each scene of the cycle sets its own, 0Dh and 13h in
// turn; the next switch after the last scene's begins the second pass. The
// text mode (of the menu, and of the show's end) begins nothing. Display
// frame n is shown from n x the frame period on (host/video/video_timing.h), so an
// output that starts with frame n starts there.
//
// Nothing here knows a window or a file: the page can use it as it is.
#pragma once

#include <array>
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

// The scenes of the first pass, in the order they come.
inline constexpr std::array<std::string_view, 7> scene_names = {"title", "digits", "page1", "moire",
                                                                "page2", "gears",  "page3"};

// Display frame `n` starts at this virtual time.
int64_t frame_start_ns(int64_t n);
// The first display frame that starts at or after `t_ns`.
int64_t first_frame_at(int64_t t_ns);

struct Scene {
  std::string_view name;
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

  // The scenes found, in order (fewer than seven when the show ended first).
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

// A video mode set of a run: the mode, and the number of the retrace that
// follows it (the first picture, the first display frame, that shows it).
struct ModeSet {
  int mode;
  int64_t frame;
};

// The timeline from a run's mode sets, in order; `last_frame` is where the
// run ended (the end when it ended before the second pass).
Timeline timeline_from_mode_sets(const std::vector<ModeSet>& mode_sets, int64_t last_frame);
// Whether these mode sets reach the second pass (a scan may stop there).
bool first_pass_complete(const std::vector<ModeSet>& mode_sets);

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
// run's first display frame, or nothing with `error`.
std::optional<int64_t> parse_start(std::string_view text, const Timeline& timeline,
                                   std::string& error);
// Whether `text` is a scene's name rather than a time.
bool names_scene(std::string_view text);

}  // namespace host
