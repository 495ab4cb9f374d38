#include "host/timeline.h"

#include <cmath>
#include <cstdlib>

#include "host/video_timing.h"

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
    error = "--from " + std::string(text) + ": the show ends before that scene";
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
