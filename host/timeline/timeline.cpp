#include "host/timeline/timeline.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/video/video_timing.h"

namespace host {

int64_t frame_start_ns(int64_t n) {
  return display_frame_start_ns(n);
}

int64_t first_frame_at(int64_t t_ns) {
  // The frames that start before t: frame 0, and those of n >= 1 by t - 1.
  if (t_ns <= 0) return 0;
  return 1 +
         pc::events_by(t_ns - 1, display_frame_period.numerator, display_frame_period.denominator);
}

namespace {

// The mode sets that begin a scene or the second pass: every switch to a
// graphics mode of the show after the start-up one.
std::vector<int64_t> scene_frames(const std::vector<ModeSet>& mode_sets) {
  std::vector<int64_t> frames;
  bool start_up_seen = false;
  for (const ModeSet& set : mode_sets) {
    if (set.mode != pc::video_mode::planar_320x200 && set.mode != pc::video_mode::linear_320x200) {
      continue;  // the text mode of the menu and of the end
    }
    if (start_up_seen) frames.push_back(set.frame);
    start_up_seen = true;
  }
  return frames;
}

std::string seconds_text(int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(ns) / 1e9);
  return text;
}

}  // namespace

Timeline timeline_from_mode_sets(const std::vector<ModeSet>& mode_sets, int64_t last_frame) {
  const std::vector<int64_t> frames = scene_frames(mode_sets);
  std::vector<Scene> scenes;
  for (size_t i = 0; i < frames.size() && i < scene_names.size(); ++i) {
    scenes.push_back({scene_names[i], frames[i]});
  }
  const bool complete = frames.size() > scene_names.size();
  return Timeline(std::move(scenes), complete ? frames[scene_names.size()] : last_frame, complete);
}

bool first_pass_complete(const std::vector<ModeSet>& mode_sets) {
  return scene_frames(mode_sets).size() > scene_names.size();
}

const Scene* Timeline::find(std::string_view name) const {
  for (const Scene& scene : scenes_) {
    if (scene.name == name) return &scene;
  }
  return nullptr;
}

const Scene* Timeline::scene_at(int64_t frame) const {
  const Scene* under_way = nullptr;
  for (const Scene& scene : scenes_) {
    if (scene.first_frame <= frame) under_way = &scene;
  }
  return under_way;
}

int64_t Timeline::previous_start(int64_t frame, int64_t grace_frames) const {
  int64_t target = 0;
  int64_t before = 0;
  for (const Scene& scene : scenes_) {
    if (scene.first_frame > frame) break;
    before = target;
    target = scene.first_frame;
  }
  return frame - target < grace_frames ? before : target;
}

std::optional<int64_t> Timeline::next_start(int64_t frame) const {
  for (const Scene& scene : scenes_) {
    if (scene.first_frame > frame) return scene.first_frame;
  }
  return std::nullopt;
}

bool names_scene(std::string_view text) {
  for (std::string_view name : scene_names) {
    if (name == text) return true;
  }
  return false;
}

std::optional<int64_t> parse_start(std::string_view text, const Timeline& timeline,
                                   std::string& error) {
  if (names_scene(text)) {
    if (const Scene* scene = timeline.find(text)) return scene->first_frame;
    switch (timeline.scan_end()) {
      case ScanEnd::finished:
        error = "--from " + std::string(text) + ": the show ends before that scene";
        break;
      case ScanEnd::deadline:
        error = "--from " + std::string(text) + ": the show does not reach that scene within " +
                seconds_text(timeline.bound_ns()) + " s";
        break;
      case ScanEnd::quiet:
        error = "--from " + std::string(text) +
                ": the show does not reach that scene (no video mode was set for " +
                seconds_text(timeline.bound_ns()) + " s)";
        break;
      case ScanEnd::stopped:
        error = "--from " + std::string(text) + ": stopped before that scene was found";
        break;
    }
    return std::nullopt;
  }
  const std::string copy(text);
  char* end = nullptr;
  const double seconds = std::strtod(copy.c_str(), &end);
  // Beyond a year of show, nanoseconds would not fit.
  constexpr double max_seconds = 365.0 * 24 * 3600;
  if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(seconds) || seconds < 0 ||
      seconds > max_seconds) {
    std::string names;
    for (std::string_view name : scene_names)
      names += (names.empty() ? "" : ", ") + std::string(name);
    error = "--from: not a time or a scene (" + names + "): '" + copy + "'";
    return std::nullopt;
  }
  return first_frame_at(static_cast<int64_t>(seconds * 1e9 + 0.5));
}

}  // namespace host
