// What machine contacts cost in bus time.
//
// Only contacts move the clock, and the program's computation where it says
// how many processor cycles it took. The default stands for a 386DX-40 with
// a 16-bit ISA VGA card of its time:
// - a processor clock is 25 ns;
// - an ISA I/O cycle takes about a microsecond;
// - a store to the card's memory is one 16-bit bus cycle of about 0.8 us,
//   whether it carries a byte or a word: the 8 MHz bus plus the wait states
//   the card adds while its display fetch has the memory (such cards wrote
//   2 to 3 MB/s; only the fastest reached 5), and a read waits longer for
//   its data;
// - a 32-bit store of a block copy is two such cycles, and the 386, which
//   has no write buffer, waits them out.
// `--cpu-speed X` divides every cost by X, for X from slowest_cpu_speed to
// fastest_cpu_speed.
#pragma once

#include <cstdint>

namespace pc {

struct CostModel {
  int64_t port_access_ns = 1000;
  int64_t video_byte_write_ns = 800;
  int64_t video_byte_read_ns = 1000;  // a read waits for the card's data
  int64_t video_dword_write_ns = 1600;
  int64_t service_call_ns = 5000;  // entering and leaving a BIOS or DOS service
  int64_t cpu_cycle_ps = 25000;    // one clock of a 40 MHz 386

  // The speeds the command line accepts: a thousandth of the default
  // machine to a thousand times its speed.
  static constexpr double slowest_cpu_speed = 1e-3;
  static constexpr double fastest_cpu_speed = 1e3;
  // No scaled cost is more than this (a second in ns, a millisecond in ps),
  // so that a contact's cost, a cycle count times cpu_cycle_ps and the clock
  // plus a cost all stay far inside 64 bits whatever the factor.
  static constexpr int64_t largest_cost = 1'000'000'000;

  static CostModel for_cpu_speed(double factor);
};

inline CostModel CostModel::for_cpu_speed(double factor) {
  CostModel base;
  auto scale = [factor](int64_t ns) {
    const double scaled = static_cast<double>(ns) / factor;
    if (scaled < 1.0) return int64_t{1};
    // Written so that a NaN or an infinity lands here too.
    if (!(scaled < static_cast<double>(largest_cost))) return largest_cost;
    return static_cast<int64_t>(scaled);
  };
  return CostModel{scale(base.port_access_ns),     scale(base.video_byte_write_ns),
                   scale(base.video_byte_read_ns), scale(base.video_dword_write_ns),
                   scale(base.service_call_ns),    scale(base.cpu_cycle_ps)};
}

}  // namespace pc
