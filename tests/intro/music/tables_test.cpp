// The player's constant and built tables, by their telling entries.
#include <gtest/gtest.h>

#include <cmath>

#include "intro/music/card_init.h"
#include "intro/music/effects.h"
#include "intro/music/pitch_tables.h"
#include "intro/music/replay_clock.h"
#include "intro/music/voice_passes.h"

namespace {

TEST(FrequencyTableTest, TellingEntries) {
  static uint16_t table[intro::frequency_table_size];
  for (uint16_t& entry : table) entry = 0xFFFF;
  intro::build_frequency_table(table);
  const struct {
    int period;
    uint16_t entry;
  } cases[] = {{0, 0},     {107, 0},   {108, 1094}, {113, 1045}, {214, 552},
               {428, 276}, {856, 138}, {907, 130},  {908, 130}};
  for (const auto& c : cases) EXPECT_EQ(table[c.period], c.entry) << "period " << c.period;
  // Rising periods never give a higher value.
  for (int p = 109; p <= 908; ++p) EXPECT_LE(table[p], table[p - 1]) << p;
}

// The table assumes an output rate of 31027 Hz (1024 x 30.30); the card's
// twenty voices run at 30870 Hz, so the notes play about 9 cents flat, the
// whole-number entries scattering that by a few cents either way.
TEST(FrequencyTableTest, NotesPlayAboutNineCentsFlatAtTwentyVoices) {
  static uint16_t table[intro::frequency_table_size];
  intro::build_frequency_table(table);
  constexpr double card_rate_hz = 617400.0 / 20;
  double sum = 0;
  for (int p = intro::lowest_table_period; p <= intro::highest_table_period; ++p) {
    const double played_hz = table[p] * card_rate_hz / 1024;
    const double cents = 1200 * std::log2(played_hz * p / 3579364.0);
    EXPECT_LT(cents, -2) << "period " << p;
    EXPECT_GT(cents, -16) << "period " << p;
    sum += cents;
  }
  const double mean = sum / (intro::highest_table_period - intro::lowest_table_period + 1);
  EXPECT_NEAR(mean, -8.9, 0.1);
}

TEST(PitchTablesTest, NoteLookupPicksTheLowerPitchedNeighbour) {
  const struct {
    uint16_t period;
    uint8_t note;
  } cases[] = {{0, 35},
               {113, 35},
               {114, 34},
               {120, 34},
               {121, 33},
               {762, 2},
               {763, 1},
               {808, 1},
               {809, 0},
               {810, 0},
               {856, 0},
               // past the lookup's end: the lowest note
               {857, 0},
               {907, 0},
               {4095, 0}};
  for (const auto& c : cases) EXPECT_EQ(intro::note_of_period(c.period), c.note) << c.period;
}

TEST(PitchTablesTest, PeriodTableKeepsItsOddEntries) {
  EXPECT_EQ(intro::period_table[0][0], 856);
  EXPECT_EQ(intro::period_table[0][35], 113);
  EXPECT_EQ(intro::period_table[7][35], 108);
  EXPECT_EQ(intro::period_table[8][0], 907);
  EXPECT_EQ(intro::period_table[8][10], 504);
  EXPECT_EQ(intro::period_table[13][17], 338);
  EXPECT_EQ(intro::period_table[15][0], 862);
  // Every entry stays inside the frequency table.
  for (const auto& row : intro::period_table) {
    for (uint16_t period : row) {
      EXPECT_GE(period, intro::lowest_table_period);
      EXPECT_LE(period, intro::highest_table_period);
    }
  }
}

TEST(VolumeTableTest, ScaledVolumesPickTheNearestEntry) {
  const struct {
    uint16_t volume;
    uint16_t scale;
    uint16_t word;
  } cases[] = {
      {0, 64, 0x4E20},  {1, 64, 0x98D0},  {1, 48, 0x98D0},  {1, 32, 0x98D0},  {63, 64, 0xDF80},
      {63, 48, 0xD890}, {63, 32, 0xD1A0}, {15, 64, 0xC300}, {16, 64, 0xC3F0}, {17, 64, 0xC500},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(intro::gus_volume(c.volume, c.scale), c.word) << c.volume << " at " << c.scale;
  }
  EXPECT_EQ(intro::volume_table[0], intro::quietest_volume);
}

TEST(VibratoTableTest, IsAHalfSineOf255) {
  EXPECT_EQ(intro::vibrato_table[0], 0);
  EXPECT_EQ(intro::vibrato_table[16], 255);
  for (int i = 1; i < 16; ++i) EXPECT_EQ(intro::vibrato_table[i], intro::vibrato_table[32 - i]);
}

TEST(TickStepTest, RatesGiveTheirAccumulatorSteps) {
  const struct {
    uint16_t ticks_per_second;
    uint32_t step;
  } cases[] = {{50, 0x0CCCCCCC}, {12, 0x03126E97}, {60, 0x0F5C28F5}, {102, 0x1A1CAC08}};
  for (const auto& c : cases) {
    EXPECT_EQ(intro::tick_step_for_rate(c.ticks_per_second), c.step) << c.ticks_per_second;
    // floor(H x 2^32 / 1000), exactly.
    EXPECT_EQ(intro::tick_step_for_rate(c.ticks_per_second),
              static_cast<uint32_t>((uint64_t{c.ticks_per_second} << 32) / 1000));
  }
}

}  // namespace
