// How a score becomes a module: layout, patterns, song timing and warnings.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "module_builder.h"
#include "module_reading.h"
#include "notes.h"

namespace {

using namespace compose_test;

const std::string kSamples = R"(
sample 1 "tone"
  length 64
  loop all
  volume 40
  square cycle 32
end
sample 3 "hit"
  length 100
  finetune -1
  noise decay 20
end
sample 17 "held"
  length 128
  loop 64 32
  sine cycle 32
end
)";

compose::BuildResult build(const std::string& score) {
  return compose::build_module_from_text(kSamples + score);
}

TEST(ModuleLayout, HeaderSamplesOrderAndCells) {
  const auto result = build(R"(
title "birthday"
track a
  00 C-2 17 A01
  01 B-3 1 F96
end
pattern p : a - - a
order p p
)");
  const auto& m = result.module;
  EXPECT_EQ(std::string(m.begin(), m.begin() + 8), "birthday");
  EXPECT_EQ(m[8], 0);

  const SampleHeader tone = sample_header(m, 0);
  EXPECT_EQ(tone.name, "tone");
  EXPECT_EQ(tone.length_words, 32);
  EXPECT_EQ(tone.volume, 40);
  EXPECT_EQ(tone.loop_start_words, 0);
  EXPECT_EQ(tone.loop_length_words, 32);
  const SampleHeader empty = sample_header(m, 1);
  EXPECT_EQ(empty.length_words, 0);
  EXPECT_EQ(empty.loop_length_words, 1);
  const SampleHeader hit = sample_header(m, 2);
  EXPECT_EQ(hit.length_words, 50);
  EXPECT_EQ(hit.finetune, 0x0F) << "finetune -1 is the nibble Fh";
  EXPECT_EQ(hit.volume, 64);
  EXPECT_EQ(hit.loop_start_words, 0);
  EXPECT_EQ(hit.loop_length_words, 1) << "a one-shot";
  const SampleHeader held = sample_header(m, 16);
  EXPECT_EQ(held.loop_start_words, 32);
  EXPECT_EQ(held.loop_length_words, 16);

  EXPECT_EQ(m[950], 2);
  EXPECT_EQ(m[951], 0x7F);
  EXPECT_EQ(m[952], 0);
  EXPECT_EQ(m[953], 0) << "the same pattern twice is stored once";
  EXPECT_EQ(std::string(m.begin() + 1080, m.begin() + 1084), "M.K.");

  // Sample 17 puts 1 in the high nibble of byte 0, 1 in the high nibble of byte 2.
  EXPECT_EQ(m[1084], 0x10 | (428 >> 8));
  EXPECT_EQ(m[1085], 428 & 0xFF);
  EXPECT_EQ(m[1086], 0x1A);
  EXPECT_EQ(m[1087], 0x01);
  const ModCell second = mod_cell(m, 0, 1, 3);
  EXPECT_EQ(second.sample, 1);
  EXPECT_EQ(second.period, 113);
  EXPECT_EQ(second.effect, 0xF);
  EXPECT_EQ(second.param, 0x96);

  ASSERT_EQ(m.size(), 1084u + 1024 + 64 + 100 + 128);
  EXPECT_EQ(m[1084 + 1024], 127) << "sample data follows the patterns, in sample order";
  EXPECT_EQ(result.pattern_count, 1);
}

struct BreakCase {
  const char* name;
  std::string last_row_of_track_a;  // row 15 of the track played in channel 1
  std::string channels;
  int channel_with_break;  // -1: none added
  int effect, param;
};

void PrintTo(const BreakCase& c, std::ostream* os) {
  *os << c.name;
}

class ShortPatterns : public ::testing::TestWithParam<BreakCase> {};

TEST_P(ShortPatterns, EndWithABreakInTheLeftmostFreeChannel) {
  const BreakCase& c = GetParam();
  const auto result = build(
      "track a\n  00 C-2 1\n" + c.last_row_of_track_a +
      "end\ntrack b\n  15 --- .. A01\nend\npattern p rows 16 : " + c.channels + "\norder p p\n");
  for (int ch = 0; ch < 4; ++ch) {
    const ModCell cell = mod_cell(result.module, 0, 15, ch);
    if (ch == c.channel_with_break) {
      EXPECT_EQ(cell.effect, c.effect) << "channel " << ch;
      EXPECT_EQ(cell.param, c.param) << "channel " << ch;
    } else {
      EXPECT_NE(cell.effect, 0xD) << "channel " << ch;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Compose, ShortPatterns,
    ::testing::Values(BreakCase{"FirstChannelFree", "", "a - - -", 0, 0xD, 0x00},
                      BreakCase{"FirstBusy", "", "b - - -", 1, 0xD, 0x00},
                      BreakCase{"AllButLastBusy", "", "b b b -", 3, 0xD, 0x00},
                      BreakCase{"OwnBreakKept", "  15 --- .. D10\n", "a - - -", 0, 0xD, 0x10},
                      BreakCase{"JumpEndsIt", "  15 --- .. B01\n", "a - - -", 0, 0xB, 0x01}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Patterns, TranspositionMovesNotesOnlyAndDifferentPatternsGetNewNumbers) {
  const auto result = build(R"(
track a
  00 C-2 1 047
  04 --- .. A01
end
pattern low : a - - -
pattern high : - - a+7 -
order low high low
)");
  const auto& m = result.module;
  EXPECT_EQ(m[952], 0);
  EXPECT_EQ(m[953], 1);
  EXPECT_EQ(m[954], 0);
  const ModCell moved = mod_cell(m, 1, 0, 2);
  EXPECT_EQ(moved.period, compose::period_of_note(12 + 7)) << "G-2";
  EXPECT_EQ(moved.effect, 0);
  EXPECT_EQ(moved.param, 0x47) << "the arpeggio keeps its intervals";
  EXPECT_EQ(mod_cell(m, 1, 4, 2).param, 0x01);
}

struct TimingCase {
  const char* name;
  std::string rows;
  int64_t first_pass_ms, length_ms;
  int loop_position;
};

void PrintTo(const TimingCase& c, std::ostream* os) {
  *os << c.name;
}

class SongTiming : public ::testing::TestWithParam<TimingCase> {};

// Two positions of the pattern "p" (16 rows) with track "a" in channel 1.
TEST_P(SongTiming, FollowsSpeedTempoBreaksAndJumps) {
  const TimingCase& c = GetParam();
  const auto result = build("track a\n" + c.rows + "end\npattern p rows 16 : a - - -\norder p p\n");
  EXPECT_EQ(result.timing.first_pass_ms, c.first_pass_ms);
  EXPECT_EQ(result.timing.length_ms, c.length_ms);
  EXPECT_EQ(result.timing.loop_position, c.loop_position);
}

INSTANTIATE_TEST_SUITE_P(
    Compose, SongTiming,
    ::testing::Values(
        // 32 rows of 6 ticks at 50 a second.
        TimingCase{"Defaults", "", 3840, 3840, 0},
        // Speed 3 (the first row still at 50 ticks a second), then tempo 150 (60 a second).
        TimingCase{"SpeedAndTempo", "  00 --- .. F03\n  01 --- .. F96\n", 60 + 31 * 50,
                   60 + 31 * 50, 0},
        // A break to row 8 plays rows 0..3 and then 8..15 of the next position.
        TimingCase{"BreakToARow", "  03 --- .. D08\n", (4 + 8) * 120, (4 + 8) * 120, 0},
        // Jumping back to position 0 from its own fourth row loops at once.
        TimingCase{"JumpBack", "  03 --- .. B00\n", 480, 480, 0}),
    [](const auto& test) { return std::string(test.param.name); });

struct WarningCase {
  const char* name;
  std::string score;  // the line to be named carries "#<"
  const char* message;
};

void PrintTo(const WarningCase& c, std::ostream* os) {
  *os << c.name;
}

int marked_line(const std::string& text) {
  int line = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "#<") == 0) return line;
    if (text[i] == '\n') ++line;
  }
  return 0;
}

class Warnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(Warnings, NameTheLine) {
  const WarningCase& c = GetParam();
  const std::string score = kSamples + c.score;
  const auto result = compose::build_module_from_text(score);
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_EQ(result.warnings[0].line, marked_line(score)) << result.warnings[0].message;
  EXPECT_NE(result.warnings[0].message.find(c.message), std::string::npos)
      << result.warnings[0].message;
}

const std::string kPlay = "pattern p : a - - -\norder p\n";

INSTANTIATE_TEST_SUITE_P(
    Compose, Warnings,
    ::testing::Values(
        WarningCase{"VibratoThenNothing", "track a\n  00 C-2 1\n  01 --- .. 443 #<\nend\n" + kPlay,
                    "keeps the bent pitch"},
        WarningCase{"ArpeggioThenNothing",
                    "track a\n  00 C-2 1 047\n  01 --- .. 047 #<\n  03 C-2 1\nend\n" + kPlay,
                    "keeps the bent pitch"},
        WarningCase{"SampleChangeWithoutNote", "track a\n  00 C-2 1\n  04 --- 3 #<\nend\n" + kPlay,
                    "swaps the sound"},
        WarningCase{"FinePortamento", "track a\n  00 C-2 1\n  04 --- .. E12 #<\nend\n" + kPlay,
                    "fine portamento"},
        WarningCase{"RestartByte", "track a\n  00 C-2 1\nend\n" + kPlay + "restart 0 #<\n",
                    "NoiseTracker"},
        WarningCase{"UnusedTrack", "track a\n  00 C-2 1\nend\ntrack b #<\nend\n" + kPlay,
                    "not played"},
        WarningCase{"UnusedPattern", "track a\n  00 C-2 1\nend\npattern q : a - - - #<\n" + kPlay,
                    "not in the order list"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Warnings, RestoringThePitchSilencesThem) {
  const auto result = build(R"(
track a
  00 C-2 1
  01 --- .. 443
  02 --- .. 900
  04 C-2 1 047
  05 D-2 1
  08 --- .. 443
  09 --- .. EC2
end
pattern p : a - - -
order p
)");
  EXPECT_TRUE(result.warnings.empty()) << result.warnings[0].message;
}

}  // namespace
