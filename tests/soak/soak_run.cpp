// The soak: the whole show with its sound for many virtual hours, headless,
// on one machine. At the end it checks that
// - the song still keeps time: a row of the song's loop comes round at the
//   same interval in the last hour as in the first, to within one timer
//   interrupt, so nothing has drifted;
// - the sound stream has exactly the length of the run and still sounds in
//   its last ten minutes;
// - the process's memory, read every ten virtual minutes, stayed flat after
//   the first hour (from half way through a run of less than two hours);
// - the show ended cleanly from its key: text mode, the timer and its vector
//   restored, the card silent.
//
//   soak_run HOURS     (prints its figures; exit status 1 on a failed check)
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/sound/audio_converter.h"
#include "intro/intro.h"
#include "pc/machine.h"
#include "tests/support/test_machine.h"

namespace {

constexpr int64_t ns_per_second = 1'000'000'000;
constexpr int64_t ns_per_hour = 3600 * ns_per_second;
constexpr int64_t sample_interval_ns = 600 * ns_per_second;
constexpr int64_t interrupt_ns = 999'847;  // 1193 counts of the 1193182 Hz timer input
// Where the row to follow round the song's loop is chosen: well past the
// song's first pass.
constexpr int64_t follow_from_ns = 600 * ns_per_second;

int64_t resident_kb() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Follows one row of the song's loop: every time the player reads it.
class RowClock : public pc::TraceSink {
 public:
  void record(int64_t time_ns, int64_t, std::string_view event,
              std::initializer_list<pc::TraceField> fields) override {
    if (event != "replay_row") return;
    ++rows;
    int64_t order_pos = -1, row = -1;
    for (const pc::TraceField& field : fields) {
      if (field.key == "order_pos") order_pos = field.number_value;
      if (field.key == "row") row = field.number_value;
    }
    if (followed_order_pos < 0 && time_ns >= follow_from_ns) {
      followed_order_pos = order_pos;
      followed_row = row;
    }
    if (order_pos == followed_order_pos && row == followed_row) times_ns.push_back(time_ns);
  }
  int64_t rows = 0;
  int64_t followed_order_pos = -1, followed_row = -1;
  std::vector<int64_t> times_ns;
};

// Counts the stream and remembers how loud it was since the last reset.
class StreamMeter : public host::AudioSink {
 public:
  void audio_frames(const int16_t* samples, size_t count) override {
    for (size_t i = 0; i < 2 * count; ++i) {
      const int magnitude = samples[i] < 0 ? -samples[i] : samples[i];
      if (magnitude > peak) peak = magnitude;
    }
    frames += static_cast<int64_t>(count);
  }
  int64_t frames = 0;
  int peak = 0;
};

struct MemorySample {
  int64_t time_ns;
  int64_t resident_kb;
};

// Wants no pictures; feeds the sound to the meter and reads the memory every
// ten virtual minutes. The meter's peak covers at least the run's last ten
// minutes.
class SoakHost : public pc::HostLink {
 public:
  SoakHost(StreamMeter& meter, int64_t end_ns) : meter_(meter), end_ns_(end_ns) {
    converter.add_sink(meter);
  }
  bool wants_picture(int64_t) const override { return false; }
  void audio(const pc::AudioBlock& block) override { converter.push(block); }
  void pace(int64_t now_ns, pc::MachineInput&) override {
    if (now_ns >= next_sample_ns_) {
      memory.push_back({next_sample_ns_, resident_kb()});
      if (next_sample_ns_ + sample_interval_ns <= end_ns_) meter_.peak = 0;
      next_sample_ns_ += sample_interval_ns;
    }
  }
  host::AudioConverter converter;
  std::vector<MemorySample> memory;

 private:
  StreamMeter& meter_;
  int64_t end_ns_;
  int64_t next_sample_ns_ = sample_interval_ns;
};

void run_show(void* program) {
  intro::program_entry(*static_cast<intro::Intro*>(program));
}

bool check(bool ok, const char* what) {
  std::printf("  %s: %s\n", ok ? "ok    " : "FAILED", what);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const double hours = argc > 1 ? std::atof(argv[1]) : 0;
  if (hours * ns_per_hour < 2 * follow_from_ns) {
    std::fprintf(stderr, "usage: soak_run HOURS (at least 0.34)\n");
    return 2;
  }
  const int64_t end_ns = static_cast<int64_t>(hours * ns_per_hour);

  testing_support::MemoryDrive drive;
  drive.add("QUIBBART.MOD", testing_support::read_host_file(SHIPPED_MODULE));
  StreamMeter meter;
  SoakHost host(meter, end_ns);
  RowClock rows;
  pc::MachineConfig config;
  config.menu_digit = 2;
  pc::Machine machine(config, host, drive, &rows);
  machine.keyboard().schedule({end_ns, ' '});
  auto program = std::make_unique<intro::Intro>();
  const pc::RunResult result = machine.run(run_show, program.get());
  const int64_t stopped_ns = machine.clock().now_ns();
  host.converter.finish(stopped_ns);

  std::printf("soak: %.2f virtual hours, %" PRId64 " rows, %" PRId64 " frames of sound\n",
              static_cast<double>(stopped_ns) / ns_per_hour, rows.rows, meter.frames);
  bool ok = true;
  ok &= check(result.exit_status == 0 && result.abort_message.empty(), "the show ended by its key");
  ok &= check(stopped_ns - end_ns < ns_per_second, "within a second of the key");
  ok &= check(machine.vga().mode() == pc::video_mode::text_80x25 &&
                  machine.pit().divisor() == 65536 &&
                  machine.timer_vector_owner() == pc::TimerVectorOwner::bios,
              "text mode, the timer and its vector restored");
  ok &= check(meter.frames == stopped_ns * host::AudioConverter::rate_hz / ns_per_second,
              "the sound is exactly as long as the run");
  ok &= check(meter.peak > 1000, "the music still sounds in its last ten minutes");

  // The followed row's intervals: all the same to within one interrupt.
  const std::vector<int64_t>& times = rows.times_ns;
  if (!check(times.size() >= 3, "the followed row comes round")) return 1;
  int64_t shortest = INT64_MAX, longest = 0;
  for (size_t i = 1; i < times.size(); ++i) {
    shortest = std::min(shortest, times[i] - times[i - 1]);
    longest = std::max(longest, times[i] - times[i - 1]);
  }
  std::printf("  the song's loop: %zu times, %.6f to %.6f s\n", times.size() - 1,
              static_cast<double>(shortest) / ns_per_second,
              static_cast<double>(longest) / ns_per_second);
  ok &= check(longest - shortest <= interrupt_ns + 1, "the loop keeps its length to one interrupt");

  // Memory: flat from the first hour on, or from half way through a run of
  // less than two hours (a little slack for the allocator), judged on every
  // reading from there.
  const int64_t settled_ns = std::min(ns_per_hour, stopped_ns / 2);
  std::vector<MemorySample> settled;
  for (const MemorySample& sample : host.memory) {
    if (sample.time_ns >= settled_ns) settled.push_back(sample);
  }
  if (!check(settled.size() >= 2, "memory read at least twice once settled")) return 1;
  int64_t highest = 0;
  for (const MemorySample& sample : settled) highest = std::max(highest, sample.resident_kb);
  const MemorySample& first = settled.front();
  std::printf(
      "  resident memory: %.1f MB at %.0f min, at most %.1f MB in %zu readings to the end\n",
      static_cast<double>(first.resident_kb) / 1024,
      static_cast<double>(first.time_ns) / (60 * ns_per_second),
      static_cast<double>(highest) / 1024, settled.size());
  ok &= check(highest - first.resident_kb < 1024, "memory stayed flat");
  return ok ? 0 : 1;
}
