// Runs the show headless for 60 virtual seconds with its music (the build's
// quibbart.mod) and its sound to a WAV file, five times, and prints how fast
// it ran (the median run), the processor time a run takes (every thread, user
// and system), and how much memory the process took at its peak. Then the
// same five runs on one processor (the sound is converted on the machine's
// thread, so they should take as long as the first five).
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/cli/run.h"
#include "host/run/options.h"

int main(int, char** argv) {
  constexpr double virtual_seconds = 60.0;
  constexpr int runs = 5;
  host::Options options;
  options.headless = true;
  options.port_digit = 2;
  options.seconds = virtual_seconds;
  // The benchmark lives in a folder of its own: the drive is the one that
  // holds the program's module, or the show would run without its music.
  options.drive = SHOW_DRIVE;
  if (!std::filesystem::exists(std::filesystem::path(options.drive) / "quibbart.mod")) {
    std::fprintf(stderr, "show_bench: no quibbart.mod in %s\n", SHOW_DRIVE);
    return 1;
  }
  const std::filesystem::path wav =
      std::filesystem::temp_directory_path() / ("show_bench_" + std::to_string(getpid()) + ".wav");
  options.wav_path = wav.string();
  auto processor_seconds = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
  };
  // The medians of five runs: wall seconds and processor seconds.
  auto measure = [&](double& wall, double& processor) {
    std::vector<double> walls, processors;
    for (int run = 0; run < runs; ++run) {
      const auto started = std::chrono::steady_clock::now();
      const double processor_start = processor_seconds();
      if (const int status = host::run_intro(options); status != 0) return status;
      walls.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
      processors.push_back(processor_seconds() - processor_start);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(processors.begin(), processors.end());
    wall = walls[runs / 2];
    processor = processors[runs / 2];
    return 0;
  };
  double wall = 0, processor = 0;
  if (const int status = measure(wall, processor); status != 0) return status;
  // One processor: the first this process may run on.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  double one_wall = 0, one_processor = 0;
  if (sched_setaffinity(0, sizeof one, &one) == 0) {
    if (const int status = measure(one_wall, one_processor); status != 0) return status;
  }
  std::filesystem::remove(wav);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "\nshow, %.0f virtual seconds headless with sound to WAV, median of %d runs: %.4f host "
      "seconds, %.4f s of processor time\n",
      virtual_seconds, runs, wall, processor);
  std::printf("  virtual seconds per host second: %.0f (target >= 3000)\n", virtual_seconds / wall);
  if (one_wall > 0) {
    std::printf(
        "  on one processor (%d): %.4f host seconds, %.0f virtual seconds per host second "
        "(target >= 1500)\n",
        first, one_wall, virtual_seconds / one_wall);
  }
  std::printf("  peak memory: %.1f MB (target < 64 MB)\n", usage.ru_maxrss / 1024.0);
  return 0;
}
