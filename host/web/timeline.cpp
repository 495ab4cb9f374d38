#include "host/web/timeline.h"

#include <cstdio>

#include "host/video_timing.h"
#include "pc/vga/vga.h"

namespace web {

namespace {

// Counts the mode sets that begin a scene or the second pass: every switch
// to a graphics mode of the show after the start-up one.
std::vector<int64_t> scene_frames(const std::vector<ModeSet>& mode_sets) {
  std::vector<int64_t> frames;
  bool start_up_seen = false;
  for (const ModeSet& set : mode_sets) {
    if (set.mode != pc::video_mode::planar_320x200 && set.mode != pc::video_mode::linear_320x200) {
      continue;  // the text mode of the menu and of the end
    }
    if (!start_up_seen) {
      start_up_seen = true;
      continue;
    }
    frames.push_back(set.frame);
  }
  return frames;
}

}  // namespace

Timeline timeline_from_mode_sets(const std::vector<ModeSet>& mode_sets, int64_t last_frame) {
  const std::vector<int64_t> frames = scene_frames(mode_sets);
  Timeline timeline;
  for (size_t i = 0; i < frames.size() && i < scene_names.size(); ++i) {
    timeline.scenes.push_back({scene_names[i], frames[i]});
  }
  timeline.complete = frames.size() > scene_names.size();
  timeline.end_frame = timeline.complete ? frames[scene_names.size()] : last_frame;
  return timeline;
}

bool first_pass_complete(const std::vector<ModeSet>& mode_sets) {
  return scene_frames(mode_sets).size() > scene_names.size();
}

int64_t first_frame_at(int64_t t_ns) {
  if (t_ns <= 0) return 0;
  // Frame n starts at floor(n P) ns, which is at or after t exactly when
  // n P is: n = ceil(t / P).
  return host::mul_div_ceil(
      static_cast<uint64_t>(t_ns), host::display_frame_period.denominator,
      static_cast<uint64_t>(host::display_frame_period.numerator) * pc::nanoseconds_per_second);
}

double frame_seconds(int64_t frame) {
  return static_cast<double>(host::display_frame_start_ns(frame)) / 1e9;
}

std::string timeline_json(const Timeline& timeline) {
  std::string json = "{\"scenes\":[";
  char number[64];
  for (size_t i = 0; i < timeline.scenes.size(); ++i) {
    const Scene& scene = timeline.scenes[i];
    std::snprintf(number, sizeof number, "\"frame\":%lld,\"seconds\":%.9f}",
                  static_cast<long long>(scene.frame), frame_seconds(scene.frame));
    json += (i ? ",{\"name\":\"" : "{\"name\":\"") + std::string(scene.name) + "\"," + number;
  }
  std::snprintf(number, sizeof number, "],\"end_frame\":%lld,\"end_seconds\":%.9f,",
                static_cast<long long>(timeline.end_frame), frame_seconds(timeline.end_frame));
  json += number;
  json += timeline.complete ? "\"complete\":true}" : "\"complete\":false}";
  return json;
}

}  // namespace web
