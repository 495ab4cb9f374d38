// Host time per frame of the title's cross-fades and morph and of the
// typewriter, and how fast the title and the first text page run headless:
// on a bare machine (no music, no pictures rendered), and as the whole show
// from power-on through the host. Each figure is the median of five runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "host/cli/run.h"
#include "host/run/options.h"
#include "intro/assets/assets.h"
#include "intro/display/display.h"
#include "intro/intro.h"
#include "intro/scenes/scenes.h"
#include "intro/show/pacing.h"
#include "pc/machine.h"

namespace {

constexpr int runs = 5;

class NoFiles : public pc::Drive {
 public:
  std::unique_ptr<pc::DriveFile> open(std::string_view) override { return nullptr; }
};

// Like the headless host with no output asked for: no picture is rendered.
class NoPictures : public pc::HostLink {
 public:
  bool wants_picture(int64_t) const override { return false; }
};

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point started) {
  return std::chrono::duration<double>(Clock::now() - started).count();
}

struct Timing {
  double host_seconds;
  double virtual_seconds;
};

// Runs `prepare` and then `measured` as the program on a fresh machine;
// times `measured` in host and virtual seconds.
Timing time_on_a_machine(const std::function<void(intro::Intro&)>& prepare,
                         const std::function<void(intro::Intro&)>& measured) {
  NoFiles drive;
  NoPictures host;
  pc::Machine machine({}, host, drive);
  auto program = std::make_unique<intro::Intro>();
  Timing timing{};
  std::function<void()> code = [&] {
    prepare(*program);
    const int64_t virtual_start = machine.clock().now_ns();
    const Clock::time_point started = Clock::now();
    measured(*program);
    timing.host_seconds = seconds_since(started);
    timing.virtual_seconds = static_cast<double>(machine.clock().now_ns() - virtual_start) * 1e-9;
  };
  machine.run([](void* c) { (*static_cast<std::function<void()>*>(c))(); }, &code);
  return timing;
}

Timing median_of_runs(const std::function<Timing()>& run) {
  std::vector<Timing> timings;
  for (int i = 0; i < runs; ++i) timings.push_back(run());
  std::sort(timings.begin(), timings.end(),
            [](const Timing& a, const Timing& b) { return a.host_seconds < b.host_seconds; });
  return timings[runs / 2];
}

void per_frame(const char* what, int frames, const std::function<void(intro::Intro&)>& prepare,
               const std::function<void(intro::Intro&)>& measured) {
  const Timing t = median_of_runs([&] { return time_on_a_machine(prepare, measured); });
  std::printf("  %-28s %4d frames  %8.2f us per frame\n", what, frames,
              t.host_seconds * 1e6 / frames);
}

void logos_in(intro::Intro&) {
  intro::set_mode_13h_black();
  intro::compose_bitmap_bit(intro::group_logo, intro::first_logo_bit);
  intro::compose_bitmap_bit(intro::presents_logo, intro::second_logo_bit);
}

void title_and_first_page(intro::Intro& program) {
  intro::set_mode_13h_black();
  intro::title_pictures(program);
  intro::title_morph(program);
  intro::wait_frames(program, 560);
  intro::text_page_setup();
  intro::type_text(program, intro::page_text_1);
  intro::wait_frames(program, 420);
}

}  // namespace

int main(int, char** argv) {
  std::printf("\nscenes, host time per frame (median of %d runs, no pictures rendered)\n", runs);
  per_frame("cross-fades", 2 * intro::crossfade_frames, logos_in, [](intro::Intro& p) {
    intro::crossfade_1_to_2(p);
    intro::crossfade_2_to_1(p);
  });
  per_frame(
      "morph", intro::morph_frames,
      [](intro::Intro& p) {
        logos_in(p);
        intro::prepare_morph(p.title);
      },
      [](intro::Intro& p) { intro::run_morph(p.title); });
  per_frame(
      "typing page_text_1", 742, [](intro::Intro&) { intro::text_page_setup(); },
      [](intro::Intro& p) { intro::type_text(p, intro::page_text_1); });

  const Timing compose = median_of_runs([] {
    return time_on_a_machine([](intro::Intro&) { intro::set_mode_13h_black(); },
                             [](intro::Intro&) {
                               intro::compose_bitmap_bit(intro::honoree_logo,
                                                         intro::morph_logo_bit);
                             });
  });
  std::printf("  %-28s %4.1f frames  %8.2f us a pass\n", "compose_bitmap_bit",
              compose.virtual_seconds * 70.086, compose.host_seconds * 1e6);

  const Timing bare =
      median_of_runs([] { return time_on_a_machine([](intro::Intro&) {}, title_and_first_page); });
  std::printf("\ntitle, its hold and the first text page on a bare machine: %.1f virtual s\n",
              bare.virtual_seconds);
  std::printf("  %.4f host s, virtual seconds per host second: %.0f (target >= 1000)\n",
              bare.host_seconds, bare.virtual_seconds / bare.host_seconds);

  // The whole show through the headless host, from power-on to the end of
  // the first text page as the show runs without a digits scene (with one,
  // these seconds reach into it).
  constexpr double show_seconds = 46.5;
  host::Options options;
  options.headless = true;
  options.port_digit = 2;
  options.seconds = show_seconds;
  const Timing show = median_of_runs([&] {
    const Clock::time_point started = Clock::now();
    host::run_intro(options);
    return Timing{seconds_since(started), show_seconds};
  });
  std::printf("\nshow headless, power-on to %.1f virtual s: %.4f host s\n", show_seconds,
              show.host_seconds);
  std::printf("  virtual seconds per host second: %.0f (target >= 1000)\n",
              show_seconds / show.host_seconds);
  return 0;
}
