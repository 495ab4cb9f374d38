// Runs the show headless for 60 virtual seconds with no output files, five
// times, and prints how fast it ran (the median run) and how much memory
// the process took at its peak.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "host/options.h"
#include "host/run.h"

int main(int, char** argv) {
  constexpr double virtual_seconds = 60.0;
  constexpr int runs = 5;
  host::Options options;
  options.headless = true;
  options.port_digit = 2;
  options.seconds = virtual_seconds;
  std::vector<double> host_seconds;
  for (int run = 0; run < runs; ++run) {
    const auto started = std::chrono::steady_clock::now();
    if (const int status = host::run_intro(options, argv[0]); status != 0) return status;
    host_seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  }
  std::sort(host_seconds.begin(), host_seconds.end());
  const double median = host_seconds[runs / 2];
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("\nshow, %.0f virtual seconds headless, median of %d runs: %.4f host seconds\n",
              virtual_seconds, runs, median);
  std::printf("  virtual seconds per host second: %.0f (target >= 1000)\n",
              virtual_seconds / median);
  std::printf("  peak memory: %.1f MB (target < 64 MB)\n", usage.ru_maxrss / 1024.0);
  return 0;
}
