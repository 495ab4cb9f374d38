// Runs the show headless for 60 virtual seconds with no output files and
// prints how fast it ran and how much memory it took at the peak.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "host/options.h"
#include "host/run.h"

int main(int, char** argv) {
  host::Options options;
  options.headless = true;
  options.port_digit = 2;
  options.seconds = 60.0;
  const auto started = std::chrono::steady_clock::now();
  const int status = host::run_intro(options, argv[0]);
  const double host_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("show, 60 virtual seconds headless: %.3f host seconds\n", host_seconds);
  std::printf("  virtual seconds per host second: %.0f (target >= 1000)\n", 60.0 / host_seconds);
  std::printf("  peak memory: %.1f MB (target < 64 MB)\n", usage.ru_maxrss / 1024.0);
  return status;
}
