/*
 * Turns the parsed options into a RunPlan by copying values and deriving a few, with nothing
 * opened or run; key times and the headless deadline become nanoseconds on the way.
 */
#include "host/run/run_plan.h"

#include <algorithm>

namespace host {

// Adding a half before the truncating cast rounds to the nearest for times of zero or more.
int64_t to_ns(double seconds) {
  return static_cast<int64_t>(seconds * 1e9 + 0.5);
}

RunPlan plan_run(const Options& options) {
  RunPlan plan;
  plan.config.costs = pc::CostModel::for_cpu_speed(options.cpu_speed);
  plan.config.menu_digit = options.port_digit;
  plan.config.gus = options.gus;
  plan.config.gus_port = options.gus_port;

  for (const KeyPress& key : options.keys) {
    plan.keys.push_back({to_ns(key.seconds), key.ascii});
    // Taking the maximum makes the order of the options irrelevant: keys at 8 s and then 3 s give
    // 8.
    plan.last_key_seconds = std::max(plan.last_key_seconds, key.seconds);
  }
  // --seconds ends the show as any key does.
  if (options.seconds) {
    plan.keys.push_back({to_ns(*options.seconds), ' '});
    plan.last_key_seconds = std::max(plan.last_key_seconds, *options.seconds);
  }
  plan.seconds = options.seconds;

  plan.headless = options.headless;
  plan.from = options.from;
  if (options.headless) {
    // A last key at 110 s gives 120 s, and no key at all gives 10 s. A window's run keeps -1,
    // which Session::run takes as no deadline.
    plan.deadline_ns = to_ns(plan.last_key_seconds + end_grace_seconds);
    plan.deadline_message = "the program did not end within " +
                            std::to_string(static_cast<int>(end_grace_seconds)) +
                            " s of the last key";
  }

  OutputRequest& outputs = plan.outputs;
  outputs.wav_path = options.wav_path;
  outputs.trace_path = options.trace_path;
  outputs.report_path = options.report_path;
  outputs.video_path = options.video_path;
  for (const Screenshot& shot : options.screenshots) {
    outputs.screenshots.push_back({shot.frame, shot.path});
  }
  outputs.frames_dir = options.frames_dir;
  plan.video = options.video;
  plan.window_fill = options.fill;
  return plan;
}

}  // namespace host
