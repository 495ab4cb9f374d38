#include "host/sound/audio_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pc/clock.h"
#include "pc/vga/vga.h"

namespace host {
namespace {

constexpr int64_t card_hz_numerator = 617400;

class Recorder : public AudioSink {
 public:
  void audio_frames(const int16_t* samples, size_t frames) override {
    this->samples.insert(this->samples.end(), samples, samples + 2 * frames);
  }
  std::vector<int16_t> samples;
};

int64_t exact_frames(int64_t t_ns) {
  return static_cast<int64_t>(pc::mul_div_floor(t_ns, AudioConverter::rate_hz, 1'000'000'000));
}

// Feeds the converter what a card with `voices` active voices plays from
// `from_ns` to `to_ns`, one retrace at a time: a sine of `hz` (or silence).
struct CardStream {
  AudioConverter& converter;
  double hz = 0;
  double amplitude = 10000;
  int64_t frames_played = 0;
  int64_t origin_ns = 0;
  int64_t max_lag = 0;  // the most the stream fell behind the clock

  void play(int voices, int64_t to_ns) {
    std::vector<int16_t> samples;
    for (int64_t retrace = 0;; ++retrace) {
      const int64_t t = std::min(to_ns, origin_ns + pc::Vga::retrace_start_ns(retrace));
      const int64_t due = pc::events_by(t - origin_ns, voices, card_hz_numerator);
      samples.clear();
      for (; frames_played < due; ++frames_played) {
        const double at = static_cast<double>(frames_played) * voices / card_hz_numerator;
        const auto value =
            static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * at)));
        samples.push_back(value);
        samples.push_back(value);
      }
      converter.push({samples.data(), samples.size() / 2, card_hz_numerator, voices, t});
      EXPECT_LE(converter.frames_out(), exact_frames(t));
      max_lag = std::max(max_lag, exact_frames(t) - converter.frames_out());
      if (t == to_ns) break;
    }
    origin_ns = to_ns;
    frames_played = 0;
  }
};

double upward_crossings_hz(const std::vector<int16_t>& samples, size_t from, size_t to) {
  int crossings = 0;
  size_t first = 0;
  size_t last = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (samples[2 * (i - 1)] < 0 && samples[2 * i] >= 0) {
      if (crossings++ == 0) first = i;
      last = i;
    }
  }
  return (crossings - 1) * double{AudioConverter::rate_hz} / static_cast<double>(last - first);
}

TEST(AudioConverterTest, KeepsPitchAndLevelAtTheCardsRate) {
  for (int voices : {14, 16, 20, 32}) {
    AudioConverter converter;
    Recorder recorder;
    converter.add_sink(recorder);
    CardStream card{converter, 1000.0};
    card.play(voices, 2'000'000'000);
    converter.finish(2'000'000'000);
    ASSERT_EQ(recorder.samples.size(), 2u * 96000);
    EXPECT_NEAR(upward_crossings_hz(recorder.samples, 4800, 96000), 1000.0, 0.5) << voices;
    int peak = 0;
    for (size_t i = 2 * 4800; i < recorder.samples.size(); ++i) {
      peak = std::max(peak, std::abs(int{recorder.samples[i]}));
    }
    EXPECT_NEAR(peak, 10000, 150) << voices;
  }
}

// Signal to noise of the left channel over frames [from, to): the best fit
// of a sine of `hz` (any phase, with an offset) against what is left over.
double tone_snr_db(const std::vector<int16_t>& samples, double hz, size_t from, size_t to) {
  // Least squares on sin, cos and 1: the normal equations, solved directly.
  double m[3][4] = {};
  for (size_t i = from; i < to; ++i) {
    const double phase = 2 * M_PI * hz * static_cast<double>(i) / AudioConverter::rate_hz;
    const double basis[3] = {std::sin(phase), std::cos(phase), 1.0};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m[r][c] += basis[r] * basis[c];
      m[r][3] += basis[r] * samples[2 * i];
    }
  }
  for (int pivot = 0; pivot < 3; ++pivot) {
    for (int r = 0; r < 3; ++r) {
      if (r == pivot) continue;
      const double factor = m[r][pivot] / m[pivot][pivot];
      for (int c = 0; c < 4; ++c) m[r][c] -= factor * m[pivot][c];
    }
  }
  const double a = m[0][3] / m[0][0], b = m[1][3] / m[1][1], offset = m[2][3] / m[2][2];
  double signal = 0;
  double noise = 0;
  for (size_t i = from; i < to; ++i) {
    const double phase = 2 * M_PI * hz * static_cast<double>(i) / AudioConverter::rate_hz;
    const double fit = a * std::sin(phase) + b * std::cos(phase) + offset;
    signal += fit * fit;
    noise += (samples[2 * i] - fit) * (samples[2 * i] - fit);
  }
  return 10 * std::log10(signal / noise);
}

// A loud tone through the conversion comes out as clean as 16-bit samples
// in and out allow (about 95 dB for each at this level): a poor filter or
// interpolation between its phases shows as noise well above that.
TEST(AudioConverterTest, ATestToneComesOutClean) {
  for (const double hz : {440.0, 1000.0, 6000.0, 11000.0}) {
    AudioConverter converter;
    Recorder recorder;
    converter.add_sink(recorder);
    CardStream card{converter, hz, 30000};
    card.play(20, 1'000'000'000);
    converter.finish(1'000'000'000);
    ASSERT_EQ(recorder.samples.size(), 2u * 48000);
    EXPECT_GT(tone_snr_db(recorder.samples, hz, 2400, 45600), 90.0) << hz << " Hz";
  }
}

TEST(AudioConverterTest, TheStreamKeepsToTheClockAcrossRateChangesAndAtTheEnd) {
  AudioConverter converter;
  Recorder recorder;
  converter.add_sink(recorder);
  CardStream card{converter, 440.0};
  card.play(14, 1'000'000'007);
  EXPECT_LT(card.max_lag, 48) << "under a millisecond behind";
  card.play(20, 2'500'000'000);
  card.play(32, 3'000'000'000);
  EXPECT_LT(card.max_lag, 48);
  converter.finish(3'123'456'789);
  EXPECT_EQ(converter.frames_out(), exact_frames(3'123'456'789));
  EXPECT_EQ(recorder.samples.size(), 2u * exact_frames(3'123'456'789));
}

TEST(AudioConverterTest, TenMinutesAtAFractionalRateDoNotDrift) {
  AudioConverter converter;
  CardStream card{converter, 0.0};
  card.play(16, 600'000'000'000);  // 38587.5 frames a second
  EXPECT_LT(card.max_lag, 48);
  converter.finish(600'000'000'000);
  EXPECT_EQ(converter.frames_out(), int64_t{600} * 48000);
}

TEST(AudioConverterTest, AMachineWithoutACardGivesSilenceAsLongAsTheRun) {
  AudioConverter converter;
  Recorder recorder;
  converter.add_sink(recorder);
  for (int64_t t = 0; t <= 500'000'000; t += 14'000'000) converter.push({nullptr, 0, 0, 1, t});
  converter.finish(500'000'000);
  ASSERT_EQ(recorder.samples.size(), 2u * 24000);
  for (int16_t sample : recorder.samples) ASSERT_EQ(sample, 0);
}

// Counts what it is handed without keeping it.
class SilenceCounter : public AudioSink {
 public:
  void audio_frames(const int16_t* samples, size_t frames) override {
    total_frames += static_cast<int64_t>(frames);
    largest_call_frames = std::max(largest_call_frames, frames);
    for (size_t i = 0; i < 2 * frames; ++i) loud_samples += samples[i] != 0;
  }
  int64_t total_frames = 0;
  size_t largest_call_frames = 0;
  int64_t loud_samples = 0;
};

// An hour of silence, however it arises, goes out in small pieces: nothing
// the converter holds grows with the length of the run.
TEST(AudioConverterTest, AnHourOfSilenceIsHandedOnInPiecesOfATenthOfASecond) {
  constexpr int64_t hour_ns = int64_t{3600} * pc::nanoseconds_per_second;
  struct Case {
    const char* name;
    void (*before_finish)(AudioConverter&);
  };
  const Case cases[] = {
      {"nothing pushed, only the end", [](AudioConverter&) {}},
      {"a machine without a card, one block",
       [](AudioConverter& converter) {
         converter.push({nullptr, 0, 0, 1, hour_ns});
       }},
      {"a second of sound, then nothing to the end",
       [](AudioConverter& converter) {
         CardStream{converter, 0.0}.play(20, 1'000'000'000);
       }},
  };
  for (const Case& c : cases) {
    AudioConverter converter;
    SilenceCounter counter;
    converter.add_sink(counter);
    c.before_finish(converter);
    converter.finish(hour_ns);
    EXPECT_EQ(counter.total_frames, int64_t{3600} * AudioConverter::rate_hz) << c.name;
    EXPECT_LE(counter.largest_call_frames, size_t{AudioConverter::rate_hz / 10}) << c.name;
    EXPECT_EQ(counter.loud_samples, 0) << c.name;
  }
}

}  // namespace
}  // namespace host
