// Runs the show headless for 60 virtual seconds with its music (the build's
// quibbart.mod) and its sound to a WAV file, five times, and prints how fast
// it ran (the median run) and how much memory the process took at its peak.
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
  std::vector<double> host_seconds;
  for (int run = 0; run < runs; ++run) {
    const auto started = std::chrono::steady_clock::now();
    if (const int status = host::run_intro(options); status != 0) return status;
    host_seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  std::filesystem::remove(wav);
  std::sort(host_seconds.begin(), host_seconds.end());
  const double median = host_seconds[runs / 2];
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "\nshow, %.0f virtual seconds headless with sound to WAV, median of %d runs: %.4f host "
      "seconds\n",
      virtual_seconds, runs, median);
  std::printf("  virtual seconds per host second: %.0f (target >= 3000)\n",
              virtual_seconds / median);
  std::printf("  peak memory: %.1f MB (target < 64 MB)\n", usage.ru_maxrss / 1024.0);
  return 0;
}
