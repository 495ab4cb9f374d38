// The song comparison's measures on made-up songs: plucked tones at
// irregular times, so that a rhythm, a pitch and a shift are each easy to
// tell; and its WAV reading and tempo rewriting on small fixtures.
#include "song_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/scratch_folder.h"
#include "whole_tick_tempos.h"

namespace {

using song_compare::Agreement;
using song_compare::Audio;

constexpr int rate_hz = 48000;
constexpr double pi = 3.14159265358979323846;

struct SongShape {
  uint32_t seed = 1;          // picks the rhythm and the tune
  double time_scale = 1.0;    // above 1 plays slower
  double pitch_factor = 1.0;  // transposes every note
  double lead_seconds = 0.0;  // silence before the first note
  double seconds = 21.0;
};

// Plucked notes (three harmonics, 150 ms decay) every 120 to 400 ms.
Audio song(const SongShape& shape) {
  static const double tune_hz[] = {220.0, 261.6, 329.6, 392.0, 440.0, 523.3, 587.3};
  Audio audio;
  audio.rate_hz = rate_hz;
  audio.samples.assign(static_cast<size_t>((shape.lead_seconds + shape.seconds) * rate_hz), 0.0f);
  uint32_t random = shape.seed;
  const auto next = [&random] {
    random = random * 1664525u + 1013904223u;
    return random >> 8;
  };
  for (double at = 0.1; at < shape.seconds - 1.0;) {
    const double hz = tune_hz[next() % 7] * shape.pitch_factor;
    const size_t first =
        static_cast<size_t>((shape.lead_seconds + at * shape.time_scale) * rate_hz);
    for (size_t i = 0; i < static_cast<size_t>(0.6 * rate_hz) && first + i < audio.samples.size();
         ++i) {
      const double t = static_cast<double>(i) / rate_hz;
      const double tone = std::sin(2 * pi * hz * t) + 0.5 * std::sin(4 * pi * hz * t) +
                          0.25 * std::sin(6 * pi * hz * t);
      audio.samples[first + i] += static_cast<float>(0.2 * tone * std::exp(-t / 0.15));
    }
    at += 0.12 + (next() % 1000) * 0.00028;
  }
  return audio;
}

TEST(SongCompare, IdenticalRendersAgreeFully) {
  const Audio a = song({});
  const Agreement agreement = song_compare::compare(a, a);
  ASSERT_EQ(agreement.windows.size(), 4u);
  EXPECT_DOUBLE_EQ(agreement.onset, 1.0);
  EXPECT_NEAR(agreement.chroma, 1.0, 1e-9);
  for (const auto& w : agreement.windows) EXPECT_EQ(w.offset_seconds, 0.0);
}

TEST(SongCompare, ALaterStartIsRealigned) {
  SongShape later;
  later.lead_seconds = 0.3;
  const Agreement agreement = song_compare::compare(song({}), song(later));
  ASSERT_EQ(agreement.windows.size(), 4u);
  EXPECT_GT(agreement.onset, 0.99);
  EXPECT_GT(agreement.chroma, 0.99);
  for (const auto& w : agreement.windows) EXPECT_NEAR(w.offset_seconds, 0.3, 0.002);
}

TEST(SongCompare, ASlowerTempoIsFollowedWindowByWindow) {
  SongShape slower;
  slower.time_scale = 1.01;  // 50 ms behind after 5 s, 150 ms after 15 s
  const Agreement agreement = song_compare::compare(song({}), song(slower));
  ASSERT_EQ(agreement.windows.size(), 4u);
  for (const auto& w : agreement.windows) {
    // Each window lands between the drift at its start and at its end.
    EXPECT_GE(w.offset_seconds, 0.01 * w.start_seconds - 0.005) << w.start_seconds;
    EXPECT_LE(w.offset_seconds, 0.01 * (w.start_seconds + 5) + 0.005) << w.start_seconds;
  }
}

TEST(SongCompare, EachMeasureSeesItsOwnDifference) {
  SongShape other_rhythm;
  other_rhythm.seed = 99;
  SongShape tritone_up;
  tritone_up.pitch_factor = std::pow(2.0, 6.0 / 12.0);
  const Audio reference = song({});
  const Agreement rhythm = song_compare::compare(reference, song(other_rhythm));
  EXPECT_LT(rhythm.onset, 0.4);
  const Agreement pitch = song_compare::compare(reference, song(tritone_up));
  EXPECT_GT(pitch.onset, 0.95);
  EXPECT_LT(pitch.chroma, 0.7);
}

TEST(SongCompare, SilentReferenceWindowsAreLeftOut) {
  Audio reference = song({});
  std::fill(reference.samples.begin() + 5 * rate_hz, reference.samples.begin() + 10 * rate_hz,
            0.0f);
  const Agreement agreement = song_compare::compare(reference, song({}));
  ASSERT_EQ(agreement.windows.size(), 3u);
  EXPECT_EQ(agreement.windows[1].start_seconds, 10.0);
}

TEST(SongCompare, PreparingRemovesDcAndLeadingSilence) {
  SongShape late;
  late.lead_seconds = 2.0;
  Audio offset = song(late);
  for (float& s : offset.samples) s += 0.1f;  // a held voice's DC
  const Audio prepared = song_compare::prepare(offset);
  EXPECT_LT(prepared.samples.size(), offset.samples.size() - static_cast<size_t>(1.9 * rate_hz));
  double sum = 0;
  for (size_t i = rate_hz; i < prepared.samples.size(); ++i) sum += prepared.samples[i];
  EXPECT_NEAR(sum / static_cast<double>(prepared.samples.size() - rate_hz), 0.0, 1e-3);
  const Agreement agreement = song_compare::compare(song_compare::prepare(song({})), prepared);
  EXPECT_GT(agreement.onset, 0.99);
  EXPECT_NEAR(agreement.windows.front().offset_seconds, 0.0, 0.021);
}

// --- WAV files ---

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

std::string write_wav(const testing_support::ScratchFolder& folder, const std::string& name,
                      uint16_t format, uint16_t bits, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> wav = {'R', 'I', 'F', 'F'};
  put32(wav, static_cast<uint32_t>(36 + data.size() + 10));
  for (char c : std::string("WAVEfmt ")) wav.push_back(static_cast<uint8_t>(c));
  put32(wav, 16);
  put16(wav, format);
  put16(wav, 2);
  put32(wav, rate_hz);
  put32(wav, rate_hz * 2 * bits / 8);
  put16(wav, static_cast<uint16_t>(2 * bits / 8));
  put16(wav, bits);
  for (char c : std::string("LIST")) wav.push_back(static_cast<uint8_t>(c));
  put32(wav, 2);  // a chunk the reader passes over
  put16(wav, 0);
  for (char c : std::string("data")) wav.push_back(static_cast<uint8_t>(c));
  put32(wav, static_cast<uint32_t>(data.size()));
  wav.insert(wav.end(), data.begin(), data.end());
  const std::string path = folder.file(name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  return path;
}

TEST(SongCompareWav, ReadsIntegerAndFloatStereoAsTheirMean) {
  std::vector<uint8_t> int16;
  for (int v : {16384, -16384, 32767, 32767, -32768, 0}) put16(int16, static_cast<uint16_t>(v));
  std::vector<uint8_t> float32;
  for (float v : {0.5f, 0.25f, -1.0f, 0.0f}) {
    uint32_t word;
    std::memcpy(&word, &v, sizeof word);
    put32(float32, word);
  }
  const testing_support::ScratchFolder folder;
  const struct {
    std::string path;
    std::vector<float> mono;
  } cases[] = {
      {write_wav(folder, "int16.wav", 1, 16, int16), {0.0f, 32767 / 32768.0f, -0.5f}},
      {write_wav(folder, "float32.wav", 3, 32, float32), {0.375f, -0.5f}},
  };
  for (const auto& c : cases) {
    Audio audio;
    std::string error;
    ASSERT_TRUE(song_compare::read_wav(c.path, audio, error)) << error;
    EXPECT_EQ(audio.rate_hz, rate_hz);
    EXPECT_EQ(audio.samples, c.mono) << c.path;
  }
}

TEST(SongCompareWav, RefusesWhatItCannotRead) {
  const testing_support::ScratchFolder folder;
  const std::string eight_bit = write_wav(folder, "8bit.wav", 1, 8, {0x80, 0x80});
  const std::string missing = "/nonexistent/song.wav";
  for (const std::string& path : {eight_bit, missing}) {
    Audio audio;
    std::string error;
    EXPECT_FALSE(song_compare::read_wav(path, audio, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

// --- tempo rewriting ---

// A module of one pattern whose row r holds, in channel 0, effect F with
// parameter params[r]; channel 1 of row 0 holds a 7Fh that is no tempo.
std::vector<unsigned char> tempo_module(const char* signature, const std::vector<int>& params) {
  const bool signed_layout = signature != nullptr;
  const size_t header = signed_layout ? 1084 : 600;
  const int channels = 4;
  std::vector<unsigned char> mod(header + 64 * channels * 4, 0);
  mod[signed_layout ? 950 : 470] = 1;  // song length; orders all 0
  if (signed_layout) std::memcpy(&mod[1080], signature, 4);
  for (size_t r = 0; r < params.size(); ++r) {
    mod[header + r * channels * 4 + 2] = 0x0F;
    mod[header + r * channels * 4 + 3] = static_cast<unsigned char>(params[r]);
  }
  mod[header + 4 + 2] = 0x0A;  // A7F in channel 1
  mod[header + 4 + 3] = 0x7F;
  return mod;
}

TEST(WholeTickTempos, RoundsEveryTempoToAMultipleOfFive) {
  const std::vector<int> before = {0x06, 0x20, 0x7F, 0x85, 0x7D, 0xFF, 0x1F};
  const std::vector<int> after = {0x06, 35, 125, 135, 125, 255, 0x1F};
  for (const char* signature : {"M.K.", "FLT4", static_cast<const char*>(nullptr)}) {
    std::vector<unsigned char> mod = tempo_module(signature, before);
    EXPECT_EQ(song_compare::whole_tick_tempos(mod), 3) << (signature ? signature : "15 samples");
    const size_t header = signature ? 1084 : 600;
    for (size_t r = 0; r < after.size(); ++r) {
      EXPECT_EQ(mod[header + r * 16 + 3], after[r]) << "row " << r;
    }
    EXPECT_EQ(mod[header + 4 + 3], 0x7F);  // not a tempo command
  }
}

TEST(WholeTickTempos, LeavesAShortFileAlone) {
  std::vector<unsigned char> header_only = tempo_module("M.K.", {0x7F});
  header_only.resize(1084 + 2);  // cut inside the first cell
  EXPECT_EQ(song_compare::whole_tick_tempos(header_only), 0);
  std::vector<unsigned char> tiny(100, 0);
  EXPECT_EQ(song_compare::whole_tick_tempos(tiny), 0);
}

}  // namespace
