// What machine contacts cost in bus time.
//
// Only contacts move the clock; the program's own computation is free. The
// default stands for a 386DX-40 with a 16-bit ISA VGA card: an ISA I/O cycle
// takes about a microsecond, a byte to the VGA's memory about half of one
// (an 8 MHz bus with the card's wait states), and a 32-bit store of a block
// copy is two 16-bit bus cycles. `--cpu-speed X` divides every cost by X.
#pragma once

#include <cstdint>

namespace pc {

struct CostModel {
  int64_t port_access_ns = 1000;
  int64_t video_byte_write_ns = 450;
  int64_t video_byte_read_ns = 550;  // a read waits for the card's data
  int64_t video_dword_write_ns = 900;
  int64_t service_call_ns = 5000;  // entering and leaving a BIOS or DOS service

  static CostModel for_cpu_speed(double factor);
};

inline CostModel CostModel::for_cpu_speed(double factor) {
  CostModel base;
  auto scale = [factor](int64_t ns) {
    const double scaled = static_cast<double>(ns) / factor;
    return scaled < 1.0 ? int64_t{1} : static_cast<int64_t>(scaled);
  };
  return CostModel{scale(base.port_access_ns), scale(base.video_byte_write_ns),
                   scale(base.video_byte_read_ns), scale(base.video_dword_write_ns),
                   scale(base.service_call_ns)};
}

}  // namespace pc
