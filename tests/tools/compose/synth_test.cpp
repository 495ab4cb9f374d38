// The synthesizer: its integer functions, and what a recipe promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixed_math.h"
#include "module_builder.h"

namespace {

// Builds a score holding the recipe as sample 1 and returns its bytes.
std::vector<int8_t> make(const std::string& recipe_lines) {
  const auto result = compose::build_module_from_text("sample 1 \"s\"\n" + recipe_lines +
                                                      "end\ntrack a\nend\npattern p : a - - -\n"
                                                      "order p\n");
  return result.samples.at(0).data;
}

int peak(const std::vector<int8_t>& d, size_t from, size_t to) {
  int p = 0;
  for (size_t i = from; i < to; ++i) p = std::max(p, std::abs(int{d[i]}));
  return p;
}

// Magnitude of harmonic k of the first `period` bytes.
double harmonic(const std::vector<int8_t>& d, int period, int k) {
  double re = 0, im = 0;
  for (int i = 0; i < period; ++i) {
    re += d[i] * std::cos(2 * M_PI * k * i / period);
    im += d[i] * std::sin(2 * M_PI * k * i / period);
  }
  return std::hypot(re, im) / period;
}

TEST(FixedMath, SineCosineAndPowersOfTwo) {
  const double one = static_cast<double>(compose::kQ30);
  struct {
    double value, expected;
  } cases[] = {
      {static_cast<double>(compose::sin_q30(compose::kPiQ30 / 6)) / one, 0.5},
      {static_cast<double>(compose::sin_q30(-compose::kPiQ30 / 2)) / one, -1.0},
      {static_cast<double>(compose::sin_q30(7 * compose::kPiQ30 / 4)) / one, -std::sqrt(0.5)},
      {static_cast<double>(compose::cos_q30(compose::kPiQ30 / 3)) / one, 0.5},
      {static_cast<double>(compose::cos_q30(3 * compose::kPiQ30)) / one, -1.0},
      {static_cast<double>(compose::exp2_neg_q30(0)) / one, 1.0},
      {static_cast<double>(compose::exp2_neg_q30(65536)) / one, 0.5},
      {static_cast<double>(compose::exp2_neg_q30(32768)) / one, std::sqrt(0.5)},
      {static_cast<double>(compose::exp2_neg_q30(65536 * 5 + 16384)) / one, std::pow(2.0, -5.25)},
      {compose::sine_of_phase(1u << 29) / 32768.0, std::sqrt(0.5)},
      {compose::sine_of_phase(3u << 30) / 32768.0, -1.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.value, c.expected, 1e-4);
}

TEST(Synth, ACycleRepeatsExactlyAndPeaksAtTheNormalizeLevel) {
  const auto d = make("  length 96\n  loop all\n  normalize 50\n  saw cycle 32 harmonics 6\n");
  ASSERT_EQ(d.size(), 96u);
  for (size_t i = 0; i + 32 < d.size(); ++i) ASSERT_EQ(d[i], d[i + 32]) << i;
  EXPECT_EQ(peak(d, 0, d.size()), 64) << "127 * 50%, rounded";
}

TEST(Synth, PeriodsInASpanLoopWithoutAStep) {
  // 7 periods of a sine in 200 bytes: the wrap from the last byte to the
  // first is as smooth as any step inside.
  const auto d = make("  length 200\n  loop all\n  sine periods 7 in 200\n");
  int largest_step = 0;
  for (size_t i = 0; i + 1 < d.size(); ++i)
    largest_step = std::max(largest_step, std::abs(d[i + 1] - d[i]));
  EXPECT_LE(std::abs(d.front() - d.back()), largest_step);
  EXPECT_NEAR(harmonic(d, 200, 7), 127 / 2.0, 2.0) << "all of it at the 7th bin";
}

TEST(Synth, HarmonicsBandLimitTheWaveform) {
  const auto plain = make("  length 64\n  loop all\n  saw cycle 64\n");
  const auto soft = make("  length 64\n  loop all\n  saw cycle 64 harmonics 3\n");
  EXPECT_GT(harmonic(plain, 64, 16) / harmonic(plain, 64, 1), 0.04);
  EXPECT_LT(harmonic(soft, 64, 16) / harmonic(soft, 64, 1), 0.01);
}

TEST(Synth, LayerFilterTakesOutTheHighTone) {
  // Equal low and high tones; the low-pass on the high one leaves the low.
  const std::string tones = "  length 2048\n  loop all\n  sine periods 16 in 2048\n";
  const auto both = make(tones + "  sine periods 512 in 2048\n");
  const auto filtered = make(tones + "  sine periods 512 in 2048 lowpass 300\n");
  EXPECT_GT(harmonic(both, 2048, 512), 0.3 * harmonic(both, 2048, 16));
  EXPECT_LT(harmonic(filtered, 2048, 512), 0.05 * harmonic(filtered, 2048, 16));
}

TEST(Synth, DecayHalvesEveryHalfTime) {
  const auto d = make("  length 2000\n  sine cycle 20 decay 400\n");
  const double early = peak(d, 0, 40);
  EXPECT_NEAR(peak(d, 400, 440) / early, 0.5, 0.04);
  EXPECT_NEAR(peak(d, 800, 840) / early, 0.25, 0.04);
}

TEST(Synth, AOneShotStartsAndEndsSilent) {
  const auto d = make("  length 300\n  square cycle 10\n");
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 0);
  EXPECT_EQ(d.back(), 0);
  EXPECT_EQ(peak(d, 2, 100), 127);
}

TEST(Synth, EnvelopesHoldFromTheLoopStart) {
  // Decaying before the loop, steady inside it: the loop repeats exactly.
  const auto d = make("  length 256\n  loop 128 128\n  sine cycle 32 decay 40\n");
  for (size_t i = 128; i + 32 < d.size(); ++i) ASSERT_EQ(d[i], d[i + 32]) << i;
  EXPECT_LT(peak(d, 128, 256), peak(d, 0, 32) / 4);
}

TEST(Synth, MixAddsAnEarlierSampleAtItsPlace) {
  const auto result = compose::build_module_from_text(R"(
sample 1 "click"
  length 8
  loop all
  square cycle 8
end
sample 2 "two clicks"
  length 64
  loop all
  mix 1
  mix 1 at 32 level 50
end
track a
end
pattern p : a - - -
order p
)");
  const auto& click = result.samples.at(0).data;
  const auto& two = result.samples.at(1).data;
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(two[i], click[i]) << i;
    EXPECT_NEAR(two[32 + i], click[i] / 2.0, 1.0) << i;
  }
  EXPECT_EQ(peak(two, 8, 32), 0);
}

}  // namespace
