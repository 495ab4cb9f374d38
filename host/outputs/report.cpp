#include "host/outputs/report.h"

#include <cinttypes>
#include <cstdio>
#include <optional>

#include "host/outputs/trace_writer.h"

namespace host {

namespace {

// The sound card as the run left it, or null for a machine without one.
std::string card_json(const pc::MachineView& machine) {
  const std::optional<pc::CardState> card = machine.card();
  if (!card) return "null";
  char text[200];
  std::snprintf(text, sizeof text,
                "{\"port\": \"%X\", \"line_output\": %s, \"voices_running\": %d, "
                "\"active_voices\": %d, \"output_rate_hz\": %.2f}",
                card->base_port, card->line_output ? "true" : "false", card->voices_running,
                card->active_voices, card->output_rate_hz);
  return text;
}

}  // namespace

std::string report_json(const pc::MachineView& machine, int exit_status,
                        const WindowCounters* window) {
  char text[1024];
  std::snprintf(text, sizeof text,
                "{\n"
                "  \"exit_status\": %d,\n"
                "  \"virtual_seconds\": %s,\n"
                "  \"frames\": %" PRId64
                ",\n"
                "  \"video_mode\": %d,\n"
                "  \"timer_divisor\": %u,\n"
                "  \"timer_vector\": \"%s\",\n"
                "  \"card\": %s,\n"
                "  \"window\": %s,\n"
                "  \"keys_left\": %d\n"
                "}\n",
                exit_status, seconds_text(machine.now_ns()).c_str(), machine.frames(),
                machine.video_mode(), machine.timer_divisor(),
                std::string(pc::timer_vector_owner_name(machine.timer_vector_owner())).c_str(),
                card_json(machine).c_str(), window_counters_json(window).c_str(),
                machine.keys_waiting());
  return text;
}

}  // namespace host
