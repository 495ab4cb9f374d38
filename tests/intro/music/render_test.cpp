// The player on the card, end to end: a small module built here plays, and
// its pitch and row timing are measured from the sound the card makes.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/intro/music/player_fixture.h"

namespace {

using music_testing::ModuleBuilder;
using music_testing::PlayerMachine;

constexpr uint16_t card_port = 0x220;  // where the machine's card sits
constexpr double card_rate_hz = 617400.0 / 20;
constexpr int cycle_bytes = 32;
// How far a note sounds from its equal-tempered pitch: the Amiga's period
// clock puts C-2 (period 428) at 8363 Hz, 1.9 cents under middle C's 8372 Hz
// for a 32-byte cycle, and the frequency table plays 8.8 cents flat on the
// card (docs/faithful-quirks.md).
constexpr double amiga_clock_cents = -1.9;
constexpr double table_offset_cents = -8.8;

// One looped cycle of a square wave, 32 bytes long.
ModuleBuilder::Sample square_cycle() {
  std::vector<int8_t> data(cycle_bytes);
  for (int i = 0; i < cycle_bytes; ++i) data[i] = i < cycle_bytes / 2 ? 100 : -100;
  return {data, 0, 0, 64, 0, cycle_bytes / 2};
}

struct Sound {
  std::vector<double> left;  // at the card's rate
};

Sound render(const ModuleBuilder& module, int64_t interrupts) {
  PlayerMachine machine;
  machine.player->gus_base_port = card_port;
  machine.host.keep_audio = true;
  machine.run([&] {
    machine.start(module.bytes());
    machine.run_interrupts(interrupts);
    intro::stop_replay(*machine.player);
  });
  Sound sound;
  for (size_t i = 0; i < machine.host.audio_samples.size(); i += 2) {
    sound.left.push_back(machine.host.audio_samples[i]);
  }
  return sound;
}

// Where the sound first rises above a tenth of its peak, from `from` on,
// after at least 10 ms of quiet.
size_t onset(const std::vector<double>& s, size_t from, double threshold) {
  const size_t quiet = static_cast<size_t>(card_rate_hz / 100);
  size_t quiet_run = 0;
  for (size_t i = from; i < s.size(); ++i) {
    if (std::abs(s[i]) < threshold) {
      ++quiet_run;
    } else if (quiet_run >= quiet) {
      return i;
    } else {
      quiet_run = 0;
    }
  }
  return s.size();
}

// The tone's frequency from its rising zero crossings in [from, to).
double frequency(const std::vector<double>& s, size_t from, size_t to) {
  double mean = 0;
  for (size_t i = from; i < to; ++i) mean += s[i];
  mean /= static_cast<double>(to - from);
  size_t first = 0, last = 0;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (s[i - 1] - mean < 0 && s[i] - mean >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * card_rate_hz / static_cast<double>(last - first);
}

TEST(RenderTest, PitchAndRowTimingAsTheTablesSay) {
  ModuleBuilder module;
  module.samples = {square_cycle()};
  module.set(0, 0, 0, {1, 428, 0, 0});   // C-2
  module.set(0, 8, 0, {0, 0, 0xC, 0});   // silence
  module.set(0, 16, 0, {1, 214, 0, 0});  // an octave up
  module.set(0, 24, 0, {0, 0, 0xC, 0});
  module.set(0, 32, 0, {1, 428, 0xF, 0x96});  // 60 ticks a second from here
  module.set(0, 40, 0, {0, 0, 0xC, 0});
  module.set(0, 48, 0, {1, 428, 0, 0});
  const Sound sound = render(module, 6500);
  const std::vector<double>& s = sound.left;
  double peak = 0;
  for (double v : s) peak = std::max(peak, std::abs(v));
  ASSERT_GT(peak, 1000);
  const double threshold = peak / 10;

  const size_t first = onset(s, 0, threshold);
  const size_t second = onset(s, first, threshold);
  const size_t third = onset(s, second, threshold);
  const size_t fourth = onset(s, third, threshold);
  ASSERT_LT(fourth, s.size());
  auto ms = [](size_t frames) { return 1000.0 * static_cast<double>(frames) / card_rate_hz; };
  // 16 rows of 6 ticks at 50 ticks a second, then at 60.
  EXPECT_NEAR(ms(second - first), 1920.0, 1.5);
  EXPECT_NEAR(ms(third - second), 1920.0, 1.5);
  EXPECT_NEAR(ms(fourth - third), 1600.0, 1.5);

  // A 32-byte cycle at C-2 sounds middle C, an octave up the C above, each
  // flat by the Amiga's period clock and the frequency table's own offset.
  const size_t settle = static_cast<size_t>(card_rate_hz / 20);
  const size_t note = static_cast<size_t>(card_rate_hz * 0.8);
  const double middle_c_hz = 440.0 * std::pow(2.0, -9.0 / 12);
  auto cents = [](double hz, double reference_hz) { return 1200 * std::log2(hz / reference_hz); };
  const double expected_cents = amiga_clock_cents + table_offset_cents;
  EXPECT_NEAR(cents(frequency(s, first + settle, first + note), middle_c_hz), expected_cents, 0.5);
  EXPECT_NEAR(cents(frequency(s, second + settle, second + note), 2 * middle_c_hz), expected_cents,
              0.5);
}

TEST(RenderTest, VolumesFollowTheCardsLogarithmicLaw) {
  // The same note at volume 63 and at 16: the card's volume words C3F0h and
  // DF80h lie 1.875 octaves apart in its logarithmic law.
  auto level = [](uint8_t volume) {
    ModuleBuilder module;
    module.samples = {square_cycle()};
    module.set(0, 0, 0, {1, 428, 0xC, volume});
    const Sound sound = render(module, 400);
    double sum = 0;
    const size_t from = static_cast<size_t>(card_rate_hz * 0.1);
    const size_t to = static_cast<size_t>(card_rate_hz * 0.35);
    for (size_t i = from; i < to; ++i) sum += sound.left[i] * sound.left[i];
    return std::sqrt(sum / static_cast<double>(to - from));
  };
  const double loud = level(63);
  const double soft = level(16);
  ASSERT_GT(soft, 0);
  // 0xDF8 - 0xC3F = 441 steps of about 0.0235 dB.
  EXPECT_NEAR(20 * std::log10(loud / soft), 441 * 6.02 / 256, 1.0);
}

}  // namespace
