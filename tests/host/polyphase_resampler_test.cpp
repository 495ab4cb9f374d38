#include "host/sound/polyphase_resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace host {
namespace {

constexpr int64_t card_hz_numerator = 617400;
constexpr int64_t out_hz = 48000;

// Loud noise, left and right different (a small linear congruential generator).
std::vector<int16_t> noise(size_t frames) {
  std::vector<int16_t> samples(2 * frames);
  uint32_t state = 12345;
  for (int16_t& sample : samples) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<int16_t>(static_cast<int32_t>(state >> 16) - 32768);
  }
  return samples;
}

// The filter written out, in double: the windowed sinc around the output
// frame's exact position, its taps normalised to a gain of 1.
double reference(const std::vector<int16_t>& samples, int channel, double position, double band) {
  auto bessel_i0 = [](double x) {
    double sum = 1, term = 1;
    for (int m = 1; m < 60; ++m) sum += term *= (x / 2) * (x / 2) / (m * m);
    return sum;
  };
  const auto frames = static_cast<int64_t>(samples.size() / 2);
  const auto base = static_cast<int64_t>(std::floor(position));
  double sum = 0, gain = 0;
  for (int64_t i = base - 15; i <= base + 16; ++i) {
    const double distance = position - static_cast<double>(i);
    const double x = M_PI * band * distance;
    const double r = distance / 16;
    const double tap = (distance == 0 ? 1.0 : std::sin(x) / x) *
                       bessel_i0(9.0 * std::sqrt(std::max(0.0, 1 - r * r)));
    gain += tap;
    if (i >= 0 && i < frames) sum += tap * samples[2 * i + channel];
  }
  return sum / gain;
}

std::vector<int16_t> resample(PolyphaseResampler& resampler, const std::vector<int16_t>& input,
                              size_t block) {
  std::vector<int16_t> out;
  for (size_t at = 0; at < input.size() / 2; at += block) {
    const size_t frames = std::min(block, input.size() / 2 - at);
    const auto produced = resampler.push(input.data() + 2 * at, frames);
    out.insert(out.end(), produced.begin(), produced.end());
  }
  const auto rest = resampler.flush();
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Every phase of the card's rates (14, 16, 20 and 32 voices), each frame at
// its exact position, left and right apart: the table, its order and the
// steps from frame to frame match the filter computed directly.
TEST(PolyphaseResamplerTest, EveryFrameIsTheWindowedSincAtItsExactPosition) {
  const std::vector<int16_t> input = noise(4000);
  for (const int64_t voices : {14, 16, 20, 32}) {
    PolyphaseResampler resampler(card_hz_numerator, voices, out_hz);
    const std::vector<int16_t> out = resample(resampler, input, 333);
    const double step = static_cast<double>(card_hz_numerator) / (voices * out_hz);
    // Every output position up to the last input frame, and no more.
    const auto expected_frames = static_cast<size_t>(std::ceil(4000 / step));
    ASSERT_EQ(out.size(), 2 * expected_frames) << voices;
    int worst = 0;
    for (size_t j = 0; j < expected_frames; ++j) {
      for (int channel = 0; channel < 2; ++channel) {
        const double want = std::clamp(
            reference(input, channel, static_cast<double>(j) * step, 0.97), -32768.0, 32767.0);
        worst =
            std::max(worst, static_cast<int>(std::lround(std::abs(out[2 * j + channel] - want))));
      }
    }
    EXPECT_LE(worst, 1) << voices << " voices";
  }
}

// However the input comes in blocks (a frame at a time, odd sizes, longer
// than what the filter keeps), the output is the same.
TEST(PolyphaseResamplerTest, TheOutputDoesNotDependOnHowTheInputIsCut) {
  const std::vector<int16_t> input = noise(20000);
  PolyphaseResampler whole(card_hz_numerator, 20, out_hz);
  const std::vector<int16_t> at_once = resample(whole, input, input.size());
  for (const size_t block : {1, 7, 431, 4095, 4097, 9000}) {
    PolyphaseResampler resampler(card_hz_numerator, 20, out_hz);
    EXPECT_EQ(resample(resampler, input, block), at_once) << "blocks of " << block;
  }
}

// A loud tone through each of the card's rates against the filter computed
// exactly: what the resampler adds is no more than its output's rounding to
// 16 bits (about 97 dB below a tone of 30000) allows.
TEST(PolyphaseResamplerTest, ALoudToneIsWithinTheOutputsRoundingOfTheExactFilter) {
  constexpr size_t frames = 8000;
  for (const int64_t voices : {14, 20, 32}) {
    const double rate = static_cast<double>(card_hz_numerator) / static_cast<double>(voices);
    for (const double hz : {440.0, 1000.0, 6000.0, 11000.0}) {
      std::vector<int16_t> input(2 * frames);
      for (size_t i = 0; i < frames; ++i) {
        const double value = 30000 * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate);
        input[2 * i] = static_cast<int16_t>(std::lround(value));
        input[2 * i + 1] = static_cast<int16_t>(-std::lround(value));
      }
      PolyphaseResampler resampler(card_hz_numerator, voices, out_hz);
      const std::vector<int16_t> out = resample(resampler, input, 1000);
      const double step = rate / out_hz;
      double signal = 0, noise = 0;
      // Away from the silence at either end.
      for (size_t j = 100; j * step < frames - 100; ++j) {
        for (int channel = 0; channel < 2; ++channel) {
          const double want = reference(input, channel, static_cast<double>(j) * step, 0.97);
          signal += want * want;
          noise += (out[2 * j + channel] - want) * (out[2 * j + channel] - want);
        }
      }
      const double db = 10 * std::log10(signal / noise);
      std::printf("%2d voices, %5.0f Hz: %.1f dB\n", static_cast<int>(voices), hz, db);
      EXPECT_GT(db, 96.5) << voices << " voices, " << hz << " Hz";
    }
  }
}

// Every kernel this processor has gives the portable loop's samples, and
// the fastest is the one taken unless told: noise at each of the card's
// rates (14 to 32 voices: sixteen frames at a time with AVX-512), at rates
// where the groups of sixteen do not fit (a lap of 6 frames; windows 13
// input frames apart) or the pairs do not (a lap of one frame), cut in
// blocks of odd lengths, over several laps and their wraps.
TEST(PolyphaseResamplerTest, EveryKernelGivesThePortableLoopsSamples) {
  const std::vector<ResamplerKernel> kernels = supported_resampler_kernels();
  ASSERT_EQ(kernels.front(), ResamplerKernel::portable);
  for (const ResamplerKernel kernel : kernels) std::printf("%s\n", resampler_kernel_name(kernel));
  struct Rate {
    int64_t numerator, denominator;
  };
  std::vector<Rate> rates;
  for (int64_t voices = 14; voices <= 32; ++voices) rates.push_back({card_hz_numerator, voices});
  rates.push_back({8000, 1});
  rates.push_back({card_hz_numerator, 1});
  rates.push_back({144000, 1});
  // Longer than two laps at every rate (at most 1029 input frames).
  const std::vector<int16_t> input = noise(3000);
  for (const Rate rate : rates) {
    PolyphaseResampler portable(rate.numerator, rate.denominator, out_hz,
                                ResamplerKernel::portable);
    ASSERT_GT(3000, 2 * portable.input_step()) << rate.numerator << "/" << rate.denominator;
    const std::vector<int16_t> expected = resample(portable, input, input.size());
    for (const ResamplerKernel kernel : kernels) {
      for (const size_t block : {1, 37, 1000}) {
        PolyphaseResampler resampler(rate.numerator, rate.denominator, out_hz, kernel);
        EXPECT_EQ(resample(resampler, input, block), expected)
            << resampler_kernel_name(kernel) << ", " << rate.numerator << "/" << rate.denominator
            << ", blocks of " << block;
      }
    }
  }
  PolyphaseResampler chosen(card_hz_numerator, 14, out_hz);
  PolyphaseResampler fastest(card_hz_numerator, 14, out_hz, kernels.back());
  EXPECT_EQ(resample(chosen, input, 1000), resample(fastest, input, 1000));
}

// The loudest input at its worst for the sums: full scale with the signs of
// the taps of the frame halfway between two input frames (their magnitudes
// add up to 2.3), so that the filter's sum is 2.3 times full scale and
// clips; and the same however the input is cut (frame by frame the filter
// goes a frame at a time, in one block as many at a time as its kernel
// takes).
TEST(PolyphaseResamplerTest, TheLoudestInputAtItsWorstClipsTheSameHoweverItIsCut) {
  for (const ResamplerKernel kernel : supported_resampler_kernels()) {
    SCOPED_TRACE(resampler_kernel_name(kernel));
    for (const int64_t voices : {14, 20, 32}) {
      PolyphaseResampler whole(card_hz_numerator, voices, out_hz, kernel);
      const int64_t p = whole.input_step(), q = whole.phase_count();
      int64_t j = 0;
      while (j * p % q != q / 2) ++j;
      const int64_t base = j * p / q;
      std::vector<int16_t> input(2 * (base + 100));
      for (int k = 0; k < 32; ++k) {
        const double distance = 15 - k + 0.5;
        const bool up = std::sin(M_PI * 0.97 * distance) / distance > 0;
        input[2 * (base - 15 + k)] = up ? 32767 : -32768;
        input[2 * (base - 15 + k) + 1] = up ? -32768 : 32767;
      }
      const std::vector<int16_t> at_once = resample(whole, input, input.size());
      EXPECT_GT(reference(input, 0, static_cast<double>(base) + 0.5, 0.97), 2.2 * 32767);
      EXPECT_EQ(at_once[2 * j], 32767) << voices << " voices";
      EXPECT_EQ(at_once[2 * j + 1], -32768) << voices << " voices";
      PolyphaseResampler single(card_hz_numerator, voices, out_hz, kernel);
      EXPECT_EQ(resample(single, input, 1), at_once) << voices << " voices";
    }
  }
}

}  // namespace
}  // namespace host
