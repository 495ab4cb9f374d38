#include "host/report.h"

#include <cinttypes>
#include <cstdio>

#include "host/trace_writer.h"

namespace host {

std::string report_json(pc::Machine& machine, int exit_status) {
  char text[512];
  std::snprintf(text, sizeof text,
                "{\n"
                "  \"exit_status\": %d,\n"
                "  \"virtual_seconds\": %s,\n"
                "  \"frames\": %" PRId64
                ",\n"
                "  \"video_mode\": %d,\n"
                "  \"timer_divisor\": %u,\n"
                "  \"timer_vector\": \"%s\",\n"
                "  \"keys_left\": %d\n"
                "}\n",
                exit_status, seconds_text(machine.clock().now_ns()).c_str(), machine.frames(),
                machine.vga().mode(), machine.pit().divisor(), machine.timer_vector_owner().c_str(),
                machine.keyboard().keys_waiting());
  return text;
}

}  // namespace host
