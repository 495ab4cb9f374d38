#include "host/sound/audio_fifo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

constexpr int stereo = 2;

// Frames numbered from `first`: left n, right -n, so that a frame out of
// place or a channel swapped shows.
std::vector<int16_t> numbered(int first, int frames) {
  std::vector<int16_t> samples;
  for (int n = first; n < first + frames; ++n) {
    samples.push_back(static_cast<int16_t>(n));
    samples.push_back(static_cast<int16_t>(-n));
  }
  return samples;
}

TEST(AudioFifo, PlaysFramesInOrderAcrossAnyPullSizeThenSilence) {
  AudioFifo fifo(stereo);
  // Pushed and pulled in uneven pieces, enough for the pulled part to be
  // dropped from the front on the way.
  constexpr int total = 30000;
  int pushed = 0;
  int expected = 0;
  for (int piece : {685, 7, 12000, 1, 17307}) {
    const std::vector<int16_t> samples = numbered(pushed, piece);
    fifo.push(samples.data(), static_cast<size_t>(piece));
    pushed += piece;
    for (int pull : {256, 3, 5000}) {
      if (static_cast<int>(fifo.queued_frames()) < pull) continue;
      std::vector<int16_t> out(static_cast<size_t>(pull) * stereo, 99);
      fifo.pull(out.data(), static_cast<size_t>(pull));
      ASSERT_EQ(out, numbered(expected, pull)) << "from frame " << expected;
      expected += pull;
    }
  }
  ASSERT_EQ(pushed, total);
  const auto rest = static_cast<int>(fifo.queued_frames());
  EXPECT_EQ(rest, total - expected);
  std::vector<int16_t> out(static_cast<size_t>(rest + 2) * stereo, 99);
  fifo.pull(out.data(), static_cast<size_t>(rest + 2));
  std::vector<int16_t> wanted = numbered(expected, rest);
  wanted.insert(wanted.end(), 2 * stereo, 0);  // the device gets silence for the rest
  EXPECT_EQ(out, wanted);
  EXPECT_EQ(fifo.queued_frames(), 0u);
}

TEST(AudioFifo, StartsAtItsLevelAndCountsEachDrySpellWhileSoundFlows) {
  // Steps: "+N" pushes N frames, "-N" pulls N, "clear", "end".
  struct Case {
    const char* name;
    size_t start_frames;
    std::vector<std::string> steps;
    int64_t underruns;
    int64_t starved_frames;
    size_t queued;
  };
  const Case cases[] = {
      {"silence before any sound is none", 0, {"-256", "-256"}, 0, 0, 0},
      {"enough for every pull", 0, {"+512", "-256", "-256"}, 0, 0, 0},
      {"a short pull", 0, {"+300", "-256", "-256"}, 1, 212, 0},
      {"a long dry spell counts once", 0, {"+100", "-256", "-256", "-256"}, 1, 668, 0},
      {"two dry spells", 0, {"+100", "-256", "+256", "-256", "-256"}, 2, 412, 0},
      {"dropped on purpose", 0, {"+100", "clear", "-256"}, 0, 0, 0},
      {"flowing again after a clear", 0, {"+100", "clear", "-256", "+10", "-256"}, 1, 246, 0},
      {"the end of the stream", 0, {"+100", "end", "-256", "-256"}, 0, 0, 0},
      {"held below the start level", 300, {"+200", "-256", "-256"}, 0, 0, 200},
      {"played from the start level on", 300, {"+200", "-256", "+200", "-256", "-256"}, 1, 112, 0},
      {"held again after a clear", 300, {"+400", "-256", "clear", "+200", "-256"}, 0, 0, 200},
      {"the end plays out what is held", 300, {"+100", "end", "-256"}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    AudioFifo fifo(stereo);
    fifo.set_start_frames(c.start_frames);
    for (const std::string& step : c.steps) {
      if (step == "clear") {
        fifo.clear();
      } else if (step == "end") {
        fifo.end();
      } else {
        const auto frames = static_cast<size_t>(std::stoi(step.substr(1)));
        std::vector<int16_t> samples(frames * stereo, 1);
        if (step[0] == '+') {
          fifo.push(samples.data(), frames);
        } else {
          fifo.pull(samples.data(), frames);
        }
      }
    }
    EXPECT_EQ(fifo.underruns(), c.underruns) << c.name;
    EXPECT_EQ(fifo.starved_frames(), c.starved_frames) << c.name;
    EXPECT_EQ(fifo.queued_frames(), c.queued) << c.name;
  }
}

// A pause and a fresh start fade over four frames of constant sound (1000):
// down to silence, then nothing is taken; up again from where it stopped.
TEST(AudioFifo, APauseFadesOutAndHoldsAndTheSoundComesBackFadingIn) {
  AudioFifo fifo(stereo);
  fifo.set_fade_frames(4);
  const std::vector<int16_t> sound(2 * 20, 1000);
  fifo.push(sound.data(), 20);
  std::vector<int16_t> out(2 * 2);
  auto left = [&](size_t frames) {
    out.assign(2 * frames, -1);
    fifo.pull(out.data(), frames);
    std::vector<int16_t> channel;
    for (size_t i = 0; i < frames; ++i) channel.push_back(out[2 * i]);
    return channel;
  };
  EXPECT_EQ(left(2), (std::vector<int16_t>{1000, 1000}));
  fifo.hold(true);
  EXPECT_EQ(left(6), (std::vector<int16_t>{750, 500, 250, 0, 0, 0}));
  EXPECT_EQ(fifo.queued_frames(), 14u);  // the fade took four, then nothing
  EXPECT_EQ(left(3), (std::vector<int16_t>{0, 0, 0}));
  EXPECT_EQ(fifo.queued_frames(), 14u);
  EXPECT_EQ(fifo.underruns(), 0);
  fifo.hold(false);
  EXPECT_EQ(left(6), (std::vector<int16_t>{0, 250, 500, 750, 1000, 1000}));
  // After a clear (a seek), the new sound comes up the same way.
  fifo.clear();
  fifo.push(sound.data(), 20);
  EXPECT_EQ(left(5), (std::vector<int16_t>{0, 250, 500, 750, 1000}));
  EXPECT_EQ(fifo.underruns(), 0);
}

}  // namespace
}  // namespace host
