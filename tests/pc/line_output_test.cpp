// The card's line output stage on its own: its coupling capacitor is an RC
// high-pass with a 1.6 Hz corner and lets no DC out.
#include "pc/gf1/line_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The corner at every frame rate: a tone well above it passes whole, one at
// 1.6 Hz (the RC circuit's -3 dB point) at 1/sqrt(2), and DC not at all.
TEST(LineOutputTest, TheCornerIsTheRcCircuitsAtEveryFrameRate) {
  for (int voices : {14, 20, 32}) {
    const double rate_hz = 617400.0 / voices;
    struct Case {
      double hz;
      double gain;
      double tolerance;
    } cases[] = {{50, 1 / std::sqrt(1 + std::pow(1.5915 / 50, 2)), 0.001},
                 {1.5915, 1 / std::sqrt(2.0), 0.005}};
    for (const Case& c : cases) {
      pc::gf1::LineOutput stage(voices);
      const int settle = static_cast<int>(2 * rate_hz);  // 2 s: the start has died away
      const int measure = static_cast<int>(rate_hz / c.hz * std::ceil(c.hz));  // whole cycles
      std::vector<int16_t> stereo(2 * static_cast<size_t>(settle + measure));
      for (int i = 0; i < settle + measure; ++i) {
        const double x = 20000 * std::sin(2 * M_PI * c.hz * i / rate_hz);
        stereo[2 * i] = static_cast<int16_t>(std::lround(x));
        stereo[2 * i + 1] = static_cast<int16_t>(std::lround(x / 2) + 3000);  // with DC
      }
      stage.couple(stereo.data(), settle + measure);
      double left = 0, right = 0, right_sum = 0;
      for (int i = settle; i < settle + measure; ++i) {
        left += std::pow(stereo[2 * i], 2);
        right += std::pow(stereo[2 * i + 1], 2);
        right_sum += stereo[2 * i + 1];
      }
      const double left_rms = std::sqrt(left / measure);
      const double right_rms = std::sqrt(right / measure);
      EXPECT_NEAR(left_rms / (20000 / std::sqrt(2.0)), c.gain, c.tolerance)
          << voices << " voices, " << c.hz << " Hz";
      EXPECT_NEAR(right_rms / (10000 / std::sqrt(2.0)), c.gain, 2 * c.tolerance)
          << voices << " voices, " << c.hz << " Hz with DC";
      EXPECT_NEAR(right_sum / measure, 0, 2) << voices << " voices: no DC";
    }
  }
}

// Integer arithmetic throughout: these samples are the same on every build,
// however the frames are handed in.
TEST(LineOutputTest, TheSamplesAreExactIntegersWhateverTheCalls) {
  // The block's share at 20 voices: 16 x 20 / (61740 + 16 x 20) in 0.24.
  EXPECT_EQ(pc::gf1::LineOutput(20).coefficient(), 86508);
  for (int call_frames : {4000, 1, 7, 16, 33}) {
    pc::gf1::LineOutput stage(20);
    std::vector<int16_t> stereo(2 * 4000, 0);
    for (int i = 0; i < 4000; ++i) stereo[2 * i] = 10000;
    for (int at = 0; at < 4000; at += call_frames) {
      stage.couple(stereo.data() + 2 * at, std::min(call_frames, 4000 - at));
    }
    EXPECT_EQ(stereo[0], 10000) << call_frames;
    EXPECT_EQ(stereo[2 * 3087], 3687) << call_frames;  // 0.1 s: 10000 / e is 3679
    EXPECT_EQ(stereo[2 * 3999], 2746) << call_frames;
    EXPECT_EQ(stereo[2 * 3999 + 1], 0) << call_frames;
  }
}

// Blocks handed over whole take the vector path (eight frames a vector
// where the processor has AVX2, four where it is kept to them); frames one
// at a time take the eight-frame path padded, or (kept to four) the plain
// one: all give the same samples, down to the saturation of a full-scale
// input against a level of the other sign.
TEST(LineOutputTest, WholeBlocksAndSingleFramesGiveTheSameSamples) {
  std::vector<int16_t> input(2 * 6000);
  uint32_t noise = 12345;
  for (size_t i = 0; i < input.size(); ++i) {
    noise = noise * 1103515245 + 12345;
    const bool loud = (i / 2) % 3000 < 1500;  // full-scale DC then its opposite
    const int32_t dc = (i / 2) < 3000 ? 30000 : -30000;
    input[i] = static_cast<int16_t>(
        loud ? std::clamp<int32_t>(dc + static_cast<int32_t>(noise >> 20) - 2048, -32768, 32767)
             : static_cast<int32_t>(noise >> 16) - 32768);
  }
  std::vector<int16_t> whole = input;
  std::vector<int16_t> narrow = input;
  std::vector<int16_t> single = input;
  std::vector<int16_t> plain = input;
  pc::gf1::LineOutput a(20);
  pc::gf1::LineOutput b(20);
  pc::gf1::LineOutput c(20);
  pc::gf1::LineOutput d(20);
  a.couple(whole.data(), 6000);
  c.use_narrow_vectors();
  c.couple(narrow.data(), 6000);
  d.use_narrow_vectors();
  for (int i = 0; i < 6000; ++i) {
    b.couple(single.data() + 2 * i, 1);
    d.couple(plain.data() + 2 * i, 1);
  }
  EXPECT_TRUE(whole == plain);
  EXPECT_TRUE(narrow == plain);
  EXPECT_TRUE(single == plain);
  EXPECT_EQ(*std::min_element(whole.begin(), whole.end()), -32768) << "saturates";
}

}  // namespace
