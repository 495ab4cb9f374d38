// card_scenarios_host: the card scenarios on the stand-in PC, headless; the
// card's output (at its DAC, before the AC-coupled line output, as DOSBox's
// card has no output stage; --line-output for what a listener hears)
// resampled linearly to 16-bit stereo at 44.1 kHz, as DOSBox writes it.
//
//   card_scenarios_host OUT.raw [--line-output]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "tests/dos/card_scenarios_program.h"
#include "tests/support/test_machine.h"

namespace {
constexpr double output_rate_hz = 44100;
}

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--line-output") != 0)) {
    std::fprintf(stderr, "usage: card_scenarios_host OUT.raw [--line-output]\n");
    return 2;
  }
  pc::MachineConfig config;
  config.gus_tap = argc == 3 ? pc::Gf1::Tap::line_output : pc::Gf1::Tap::dac;
  testing_support::TestMachine test(config);
  test.host.keep_audio = true;
  const pc::RunResult result = test.run([] { card_scenarios::run(0x220); });
  if (!result.abort_message.empty()) {
    std::fprintf(stderr, "the run was aborted: %s\n", result.abort_message.c_str());
    return 1;
  }
  std::fputs(test.host.console.c_str(), stdout);

  // Every frame at its time (each block at its own rate), then sampled at
  // 44.1 kHz between neighbouring frames.
  std::vector<double> times;
  double t = 0;
  for (const pc::AudioBlock& block : test.host.audio_blocks) {
    if (block.rate_numerator == 0) continue;
    const double period =
        static_cast<double>(block.rate_denominator) / static_cast<double>(block.rate_numerator);
    for (size_t k = 0; k < block.frames; ++k, t += period) times.push_back(t);
  }
  const std::vector<int16_t>& in = test.host.audio_samples;
  std::vector<int16_t> out;
  size_t at = 0;
  for (long n = 0;; ++n) {
    const double when = static_cast<double>(n) / output_rate_hz;
    while (at + 1 < times.size() && times[at + 1] <= when) ++at;
    if (at + 1 >= times.size()) break;
    const double w = (when - times[at]) / (times[at + 1] - times[at]);
    for (int c = 0; c < 2; ++c) {
      const double v = in[2 * at + c] * (1 - w) + in[2 * (at + 1) + c] * w;
      out.push_back(static_cast<int16_t>(v < 0 ? v - 0.5 : v + 0.5));
    }
  }
  std::ofstream file(argv[1], std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()),
             static_cast<std::streamsize>(out.size() * sizeof(int16_t)));
  return file ? 0 : 1;
}
