// Scores the tool refuses: each fault is reported with the line it is on.
// In every case below the line the error must name carries the comment "#<".
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "module_builder.h"

namespace {

// A sound sample 1 (a looped tone) and 2 (a 100-byte one-shot) for the cases.
const std::string kSamples = R"(
sample 1 "tone"
  length 64
  loop all
  square cycle 32
end
sample 2 "hit"
  length 100
  noise decay 20
end
)";

struct Case {
  const char* name;
  std::string score;
  const char* message;  // a part of the error's text
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

int marked_line(const std::string& score) {
  int line = 1;
  for (size_t i = 0; i < score.size(); ++i) {
    if (score.compare(i, 2, "#<") == 0) return line;
    if (score[i] == '\n') ++line;
  }
  return 0;
}

std::string song(const std::string& rows,
                 const std::string& tail = "pattern p : a - - -\norder p\n") {
  return kSamples + "track a\n" + rows + "end\n" + tail;
}

class ScoreErrors : public ::testing::TestWithParam<Case> {};

TEST_P(ScoreErrors, NamesTheLine) {
  const Case& c = GetParam();
  const int line = marked_line(c.score);
  ASSERT_GT(line, 0) << "the case marks no line";
  try {
    compose::build_module_from_text(c.score);
    FAIL() << "accepted";
  } catch (const compose::ScoreError& e) {
    EXPECT_EQ(e.line(), line) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

const Case kCases[] = {
    // The text itself.
    {"UnknownKeyword", "tempo 125 #<\n", "unknown keyword"},
    {"UnclosedQuote", "title \"quib #<\n", "unclosed quote"},
    {"LongTitle", "title \"twenty-one characters\" #<\n" + song("  00 C-2 1\n"), "20 characters"},
    {"NoOrder", song("  00 C-2 1\n", "pattern p : a - - - #<\n"), "no order list"},
    {"UnendedTrack", kSamples + "track a #<\n  00 C-2 1\n", "no \"end\""},
    {"StrayEnd", "end #<\n", "without a sample or track"},
    // Rows and cells.
    {"NoteAboveTheTable", song("  00 C-4 1 #<\n"), "not a note"},
    {"NoteBelowTheTable", song("  00 B-0 1 #<\n"), "not a note"},
    {"SampleNumber32", song("  00 C-2 32 #<\n"), "not 1..31"},
    {"RowOutOfOrder", song("  04 C-2 1\n  02 C-2 1 #<\n"), "comes after row 4"},
    {"RepeatedRow", song("  04 C-2 1\n  04 D-2 1 #<\n"), "comes after row 4"},
    {"Row64", song("  64 C-2 1 #<\n"), "outside 0..63"},
    {"EffectNotHex", song("  00 C-2 1 G12 #<\n"), "three hex digits"},
    {"ExtraField", song("  00 C-2 1 A01 x #<\n"), "unexpected"},
    // Effects the intro's player does not play, or that players read apart.
    {"Tremolo", song("  00 C-2 1 744 #<\n"), "tremolo"},
    {"Panning", song("  00 C-2 1 880 #<\n"), "panning"},
    {"Filter", song("  00 C-2 1 E01 #<\n"), "E0x"},
    {"PatternLoop", song("  00 C-2 1 E62 #<\n"), "E6x"},
    {"PatternDelay", song("  00 C-2 1 EE2 #<\n"), "EEx"},
    {"VolumeAbove64", song("  00 C-2 1 C41 #<\n"), "above 64"},
    {"BreakRowNotDecimal", song("  00 C-2 1 D1A #<\n"), "two decimal digits"},
    {"BreakRowAbove63", song("  00 C-2 1 D70 #<\n"), "two decimal digits"},
    {"SlideBothWays", song("  00 C-2 1 A12 #<\n"), "one way"},
    {"PortaSlideBothWays", song("  00 C-2 1 511 #<\n"), "one way"},
    {"CutAtOnce", song("  00 C-2 1 EC0 #<\n"), "EC0"},
    {"DelayOfNothing", song("  00 C-2 1 ED0 #<\n"), "ED0"},
    {"SpeedZero", song("  00 C-2 1 F00 #<\n"), "F00"},
    // What only the whole song shows.
    {"SampleWithoutRecipe", song("  00 C-2 5 #<\n"), "has no recipe"},
    {"JumpPastTheOrderList", song("  00 C-2 1 B01 #<\n"), "past the song's 1 positions"},
    {"OffsetPastTheSample", song("  00 C-2 2\n  04 C-2 .. 901 #<\n"), "past the end of sample 2"},
    {"ArpeggioPastB3", song("  00 G-3 1 047 #<\n"), "past B-3"},
    {"TransposedPastB3", song("  00 C-2 1\n  08 A-3 1 #<\n", "pattern p : a+3 - - -\norder p\n"),
     "leaves the range"},
    {"TransposedBelowC1", song("  00 D-1 1 #<\n", "pattern p : a-3 - - -\norder p\n"),
     "leaves the range"},
    {"RowPastThePattern", song("  40 C-2 1\n", "pattern p rows 32 : a - - - #<\norder p\n"),
     "past the end of pattern p"},
    {"NoChannelFreeForTheBreak",
     kSamples + "track a\n  15 C-2 1 A01\nend\n" + "pattern p rows 16 : a a a a #<\norder p\n",
     "no channel is free"},
    {"UndefinedTrack", song("  00 C-2 1\n", "pattern p : a b - - #<\norder p\n"), "track b"},
    {"FifthChannel", song("  00 C-2 1\n", "pattern p : a a a a a #<\norder p\n"), "fifth"},
    {"UndefinedPattern", song("  00 C-2 1\n", "pattern p : a - - -\norder p q #<\n"), "pattern q"},
    {"RestartPastTheEnd", song("  00 C-2 1\n", "pattern p : a - - -\norder p\nrestart 1 #<\n"),
     "past the song's 1 positions"},
    // Recipes.
    {"SampleTwice", kSamples + "sample 2 \"again\" #<\n", "defined twice"},
    {"NoLength", "sample 3 \"x\"\n  sine cycle 32\nend #<\n", "has no length"},
    {"NoSound", "sample 3 \"x\"\n  length 64\nend #<\n", "makes no sound"},
    {"ToneWithoutPitch", "sample 3 \"x\"\n  length 64\n  saw level 50 #<\nend\n", "needs a pitch"},
    {"NoiseWithPitch", "sample 3 \"x\"\n  length 64\n  noise cycle 32 #<\nend\n", "no pitch"},
    {"OddLoop", "sample 3 \"x\"\n  length 64\n  loop 1 32 #<\n  sine cycle 32\nend\n", "even"},
    {"UnknownSetting", "sample 3 \"x\"\n  length 64\n  echo 3 #<\n  sine cycle 32\nend\n",
     "unknown sample setting"},
    {"GlideWithoutHalf", "sample 3 \"x\"\n  length 64\n  sine hz 100 to 50 #<\nend\n", "half"},
    {"LoopPastTheEnd",
     "sample 3 \"x\" #<\n  length 64\n  loop 32 64\n  sine cycle 32\nend\n" + song("  00 C-2 1\n"),
     "past its length"},
    {"FilterAboveHalfTheRate",
     "sample 3 \"x\"\n  length 64\n  sine cycle 32 lowpass 5000 #<\nend\n" + song("  00 C-2 1\n"),
     "not below half the sample's rate"},
    {"ToneAboveHalfTheRate",
     "sample 3 \"x\"\n  length 64\n  sine hz 4500 #<\nend\n" + song("  00 C-2 1\n"),
     "not below half the sample's rate"},
    {"SilentSample",
     "sample 3 \"x\" #<\n  length 64\n  sine cycle 32 level 0\nend\n" + song("  00 C-2 1\n"),
     "is silent"},
    {"MixOfALaterSample",
     "sample 3 \"x\"\n  length 64\n  mix 4 #<\nend\nsample 4 \"y\"\n  length 64\n  sine cycle 32\n"
     "end\n" +
         song("  00 C-2 1\n"),
     "lower number"},
    {"TooLong", "sample 3 \"x\" #<\n  length 70000\n  sine cycle 32\nend\n" + song("  00 C-2 1\n"),
     "4 to 65534"},
};

INSTANTIATE_TEST_SUITE_P(Compose, ScoreErrors, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ScoreLimits, MoreThan64DifferentPatternsAreRefused) {
  std::string score = kSamples;
  std::string order = "order";
  for (int i = 0; i < 65; ++i) {
    const std::string n = std::to_string(i);
    const int row = i % 32;
    score += "track t" + n + "\n  " + std::to_string(row) +
             (i < 32   ? " C-2"
              : i < 64 ? " D-2"
                       : " E-2") +
             " 1\nend\n";
    score += "pattern p" + n + " : t" + n + " - - -\n";
    order += " p" + n;
  }
  score += order + " #<\n";
  try {
    compose::build_module_from_text(score);
    FAIL() << "accepted";
  } catch (const compose::ScoreError& e) {
    EXPECT_EQ(e.line(), marked_line(score));
    EXPECT_NE(std::string(e.what()).find("more than 64"), std::string::npos) << e.what();
  }
}

}  // namespace
