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

// The first pass's scenes in a run's events, and the second pass's first
// frame once it has begun.
struct Pass {
  std::vector<Scene> scenes;
  std::optional<int64_t> second_pass;
};

Pass first_pass(const std::vector<SceneEvent>& events) {
  Pass pass;
  const SceneEvent* announced = nullptr;  // and its mode not yet set
  int64_t last_number = 0;
  // False once the next pass has begun.
  auto begin = [&](const SceneEvent& scene, int64_t frame) {
    if (!pass.scenes.empty() && scene.number <= last_number) {
      pass.second_pass = frame;
      return false;
    }
    pass.scenes.push_back({scene.name, frame});
    last_number = scene.number;
    return true;
  };
  for (const SceneEvent& event : events) {
    if (!event.name.empty()) {
      // The scene before set no mode: its first picture followed its announcement.
      if (announced && !begin(*announced, announced->frame)) break;
      announced = &event;
    } else if (announced) {
      if (!begin(*announced, event.frame)) break;
      announced = nullptr;
    }
  }
  return pass;
}

std::string seconds_text(int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(ns) / 1e9);
  return text;
}

}  // namespace

Timeline timeline_from_events(const std::vector<SceneEvent>& events, int64_t last_frame) {
  Pass pass = first_pass(events);
  const bool complete = pass.second_pass.has_value();
  return Timeline(std::move(pass.scenes), pass.second_pass.value_or(last_frame), complete);
}

bool first_pass_complete(const std::vector<SceneEvent>& events) {
  return first_pass(events).second_pass.has_value();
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

namespace {

// `text` read whole as a number, or nothing.
std::optional<double> read_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

}  // namespace

bool names_scene(std::string_view text) {
  return !text.empty() && !read_number(text);
}

namespace {

// "title, digits": the scenes a scan found.
std::string scene_list(const Timeline& timeline) {
  std::string names;
  for (const Scene& scene : timeline.scenes()) names += (names.empty() ? "" : ", ") + scene.name;
  return names;
}

}  // namespace

std::optional<int64_t> parse_start(std::string_view text, const Timeline& timeline,
                                   std::string& error) {
  if (names_scene(text)) {
    if (const Scene* scene = timeline.find(text)) return scene->first_frame;
    const std::string from = "--from " + std::string(text);
    if (timeline.complete()) {
      // The whole pass is known: the name is none of its scenes'.
      error = from + ": not a time or a scene (" + scene_list(timeline) + ")";
      return std::nullopt;
    }
    switch (timeline.scan_end()) {
      case ScanEnd::finished:
        error = from + ": the show ends before that scene";
        break;
      case ScanEnd::deadline:
        error = from + ": the show does not reach that scene within " +
                seconds_text(timeline.bound_ns()) + " s";
        break;
      case ScanEnd::quiet:
        error = from + ": the show does not reach that scene (no video mode was set for " +
                seconds_text(timeline.bound_ns()) + " s)";
        break;
      case ScanEnd::stopped:
        error = from + ": stopped before that scene was found";
        break;
    }
    const std::string found = scene_list(timeline);
    error += found.empty() ? " (no scene found)" : " (scenes found: " + found + ")";
    return std::nullopt;
  }
  const std::optional<double> seconds = read_number(text);
  // Beyond a year of show, nanoseconds would not fit.
  constexpr double max_seconds = 365.0 * 24 * 3600;
  if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds > max_seconds) {
    error = "--from: not a time or a scene: '" + std::string(text) + "'";
    return std::nullopt;
  }
  return first_frame_at(static_cast<int64_t>(*seconds * 1e9 + 0.5));
}

}  // namespace host
