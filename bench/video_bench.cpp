// How fast a video is written at the default size (1600x1200), on two cores:
// the show headless for 60 virtual seconds into .mp4 and .mkv, and the same
// length of pictures that all differ from frame to frame (the worst case for
// the encoders, which the show's still screens spare them) straight into the
// writer. Prints virtual seconds per host second; 1 is real time.
//   video_bench [SECONDS]   (default 60: a shorter run tries the benchmark out)
// The
// writer is linked in (as the program's video plugin holds it), and the show
// reads the build folder's drive; the scratch folder of the videos goes on
// every way out, a fault (named on standard error, status 1) included.
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "host/cli/run.h"
#include "host/run/options.h"
#include "host/video/video_timing.h"
#include "host/video/video_writer.h"

namespace {

constexpr double default_seconds = 60.0;
constexpr int cores = 2;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Two ring patterns sliding over each other, XORed, in two colours: the
// busiest kind of picture the show makes (its moire scene), full-screen
// motion with sharp edges everywhere.
pc::Picture moving_picture(int64_t n) {
  pc::Picture picture;
  picture.width = 320;
  picture.height = 200;
  picture.frame_number = n;
  picture.pixels.resize(320 * 200);
  const double t = static_cast<double>(n) / 70.0;
  const int ax = static_cast<int>(160 + 90 * std::sin(t * 1.3)),
            ay = static_cast<int>(100 + 60 * std::cos(t * 0.9));
  const int bx = static_cast<int>(160 + 90 * std::cos(t * 0.7)),
            by = static_cast<int>(100 + 60 * std::sin(t * 1.1));
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int a = ((x - ax) * (x - ax) + (y - ay) * (y - ay)) >> 6;
      const int b = ((x - bx) * (x - bx) + (y - by) * (y - by)) >> 6;
      picture.pixels[y * 320 + x] = static_cast<uint8_t>(
          (static_cast<int>(std::sqrt(a)) ^ static_cast<int>(std::sqrt(b))) & 1);
    }
  }
  picture.dac[3] = 63;
  picture.dac[4] = 40;
  picture.dac[5] = 10;
  return picture;
}

// The folder of the videos, gone with it whatever way the benchmark ends.
struct ScratchFolder {
  std::filesystem::path path;
  ScratchFolder()
      : path(std::filesystem::temp_directory_path() /
             ("video_bench_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() {
    std::error_code fault;
    std::filesystem::remove_all(path, fault);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// A run's speed, or 0 (said on standard error) when it failed.
double show_speed(const std::string& path, double virtual_seconds) {
  host::Options options;
  options.headless = true;
  // The benchmark lives in a folder of its own: the drive is the build's.
  options.drive = SHOW_DRIVE;
  options.port_digit = 2;
  options.seconds = virtual_seconds;
  options.video_path = path;
  const auto start = std::chrono::steady_clock::now();
  if (host::run_intro(options) != 0) {
    std::fprintf(stderr, "video_bench: the show did not write %s\n", path.c_str());
    return 0;
  }
  return virtual_seconds / seconds_since(start);
}

double moving_speed(const std::string& path, double virtual_seconds) {
  std::string error;
  auto writer = host::VideoWriter::open(path, {}, error);
  if (!writer) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 0;
  }
  const auto start = std::chrono::steady_clock::now();
  const int64_t frames = static_cast<int64_t>(virtual_seconds * 70.086);
  const std::vector<int16_t> silence(host::audio_rate_hz / 50 * host::audio_channels);
  int64_t audio_frames = 0;
  for (int64_t n = 0; n < frames; ++n) {
    writer->add_picture(moving_picture(n));
    const int64_t until = host::audio_frames_before(host::display_frame_start_ns(n + 1));
    writer->add_audio(audio_frames, silence.data(), static_cast<size_t>(until - audio_frames));
    audio_frames = until;
  }
  if (!writer->finish(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 0;
  }
  return virtual_seconds / seconds_since(start);
}

// The size of a video in MB, or 0 where there is none.
double megabytes(const std::string& path) {
  std::error_code fault;
  const auto bytes = std::filesystem::file_size(path, fault);
  return fault ? 0 : static_cast<double>(bytes) / 1e6;
}

int bench(double virtual_seconds) {
  // Two cores, before any encoder counts them to size its thread pool.
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu = 0; cpu < cores; ++cpu) CPU_SET(cpu, &set);
  const bool pinned = sched_setaffinity(0, sizeof set, &set) == 0;

  const ScratchFolder dir;
  std::printf("\nvideo at 1600x1200, %g virtual seconds, on %s: virtual seconds per host second\n",
              virtual_seconds, pinned ? "2 cores" : "all cores (pinning failed)");
  bool failed = false;
  for (const char* extension : {".mp4", ".mkv"}) {
    const std::string show = (dir.path / (std::string("show") + extension)).string();
    const std::string moving = (dir.path / (std::string("moving") + extension)).string();
    const double show_rate = show_speed(show, virtual_seconds);
    const double moving_rate = moving_speed(moving, virtual_seconds);
    failed = failed || show_rate == 0 || moving_rate == 0;
    std::printf(
        "  %s  the show: %5.2f (%.1f MB)   every frame new: %5.2f (%.1f MB)  (target >= 1)\n",
        extension, show_rate, megabytes(show), moving_rate, megabytes(moving));
    // Each pair goes once measured: two videos of the worst case are large.
    std::error_code fault;
    std::filesystem::remove(show, fault);
    std::filesystem::remove(moving, fault);
  }
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && !(std::strtod(argv[1], nullptr) > 0))) {
    std::fprintf(stderr, "usage: %s [SECONDS]\n", argv[0]);
    return 2;
  }
  const double seconds = argc == 2 ? std::strtod(argv[1], nullptr) : default_seconds;
  try {
    return bench(seconds);
  } catch (const std::exception& fault) {
    std::fprintf(stderr, "video_bench: %s\n", fault.what());
    return 1;
  }
}
