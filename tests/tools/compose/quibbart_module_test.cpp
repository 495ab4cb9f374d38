// The committed soundtrack: that it is what the score builds, and that every
// field of it is one the intro's player and the trackers read as meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "module_builder.h"
#include "module_reading.h"
#include "notes.h"

namespace {

using namespace compose_test;

class QuibbartModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = new std::vector<uint8_t>(read_bytes(QUIBBART_MOD));
    built_ = new compose::BuildResult(compose::build_module_from_text(read_text(QUIBBART_SCORE)));
  }
  static void TearDownTestSuite() {
    delete module_;
    delete built_;
  }
  static const std::vector<uint8_t>& mod() { return *module_; }
  static const compose::BuildResult& built() { return *built_; }

  // Positions in the order list that the song plays.
  static std::vector<int> order() {
    return {mod().begin() + 952, mod().begin() + 952 + mod()[950]};
  }

 private:
  static std::vector<uint8_t>* module_;
  static compose::BuildResult* built_;
};

std::vector<uint8_t>* QuibbartModule::module_ = nullptr;
compose::BuildResult* QuibbartModule::built_ = nullptr;

TEST_F(QuibbartModule, IsRebuiltByteForByteFromTheScore) {
  ASSERT_FALSE(mod().empty()) << "cannot read " << QUIBBART_MOD;
  const auto& rebuilt = built().module;
  const auto mismatch = std::mismatch(rebuilt.begin(), rebuilt.end(), mod().begin(), mod().end());
  EXPECT_EQ(rebuilt.size(), mod().size());
  EXPECT_TRUE(mismatch.first == rebuilt.end() && mismatch.second == mod().end())
      << "first difference at byte " << (mismatch.first - rebuilt.begin())
      << "; rebuild with: cmake --build BUILD --target rebuild_quibbart_mod";
}

TEST_F(QuibbartModule, ScoreBuildsWithoutWarnings) {
  for (const auto& w : built().warnings) ADD_FAILURE() << "line " << w.line << ": " << w.message;
}

TEST_F(QuibbartModule, HeaderIsA31Sample4ChannelModule) {
  ASSERT_GE(mod().size(), 1084u);
  EXPECT_EQ(std::string(mod().begin() + 1080, mod().begin() + 1084), "M.K.");
  const int song_length = mod()[950];
  EXPECT_GE(song_length, 1);
  EXPECT_LE(song_length, 128);
  EXPECT_EQ(mod()[951], 0x7F) << "restart byte: ProTracker's 7Fh, read as position 0";
  const int patterns = pattern_count(mod());
  EXPECT_LE(patterns, 64);
  const std::vector<int> positions = order();
  std::set<int> used(positions.begin(), positions.end());
  EXPECT_EQ(static_cast<int>(used.size()), patterns) << "every stored pattern is played";
  for (int i = song_length; i < 128; ++i) EXPECT_EQ(mod()[952 + i], 0) << "order entry " << i;

  size_t sample_bytes = 0;
  for (int s = 0; s < 31; ++s)
    sample_bytes += 2 * static_cast<size_t>(sample_header(mod(), s).length_words);
  EXPECT_EQ(mod().size(), 1084 + 1024 * static_cast<size_t>(patterns) + sample_bytes);
  EXPECT_LT(mod().size(), 200u * 1024) << "the module stays small";
}

TEST_F(QuibbartModule, SamplesAndLoopsLieWithinTheirData) {
  size_t data = 1084 + 1024 * static_cast<size_t>(pattern_count(mod()));
  for (int s = 0; s < 31; ++s) {
    const SampleHeader h = sample_header(mod(), s);
    SCOPED_TRACE("sample " + std::to_string(s + 1) + " \"" + h.name + "\"");
    EXPECT_LE(h.volume, 64);
    EXPECT_LE(h.finetune, 15);
    EXPECT_GE(h.loop_length_words, 1);
    if (h.length_words == 0) continue;
    EXPECT_GE(h.length_words, 3) << "a player ignores shorter samples";
    if (h.loop_length_words > 1) {
      EXPECT_LE(h.loop_start_words + h.loop_length_words, h.length_words);
    } else {
      EXPECT_EQ(h.loop_start_words, 0);
      EXPECT_EQ(mod()[data], 0) << "a one-shot starts on a silent word";
      EXPECT_EQ(mod()[data + 1], 0);
      EXPECT_EQ(mod()[data + 2 * h.length_words - 1], 0) << "a one-shot ends silent";
    }
    data += 2 * static_cast<size_t>(h.length_words);
  }
}

TEST_F(QuibbartModule, CellsUseTheTableAndTheSupportedEffects) {
  std::set<int> table;
  for (int n = 0; n < compose::kNoteCount; ++n) table.insert(compose::period_of_note(n));
  const int song_length = mod()[950];
  for (int p = 0; p < pattern_count(mod()); ++p) {
    for (int r = 0; r < 64; ++r) {
      for (int c = 0; c < 4; ++c) {
        const ModCell cell = mod_cell(mod(), p, r, c);
        SCOPED_TRACE("pattern " + std::to_string(p) + " row " + std::to_string(r) + " channel " +
                     std::to_string(c));
        if (cell.period != 0) {
          EXPECT_TRUE(table.count(cell.period)) << "period " << cell.period;
          EXPECT_GE(cell.period, 113);
          EXPECT_LE(cell.period, 856);
        }
        if (cell.sample != 0) {
          ASSERT_LE(cell.sample, 31);
          EXPECT_GT(sample_header(mod(), cell.sample - 1).length_words, 0) << "an empty sample";
        }
        EXPECT_NE(cell.effect, 0x7);
        EXPECT_NE(cell.effect, 0x8);
        if (cell.effect == 0xC) {
          EXPECT_LE(cell.param, 64);
        } else if (cell.effect == 0xB) {
          EXPECT_LT(cell.param, song_length);
        } else if (cell.effect == 0xD) {
          EXPECT_LE((cell.param >> 4) * 10 + (cell.param & 15), 63);
        } else if (cell.effect == 0xF) {
          EXPECT_NE(cell.param, 0);
        }
      }
    }
  }
}

// The brief of the piece: the effects of the intro's player are all heard.
TEST_F(QuibbartModule, PlaysEveryEffectOfTheIntrosPlayer) {
  std::set<std::string> heard;
  const std::vector<int> positions = order();
  for (int p : std::set<int>(positions.begin(), positions.end())) {
    for (int r = 0; r < 64; ++r) {
      for (int c = 0; c < 4; ++c) {
        const ModCell cell = mod_cell(mod(), p, r, c);
        if (cell.effect == 0 && cell.param == 0) continue;
        std::string name(1, "0123456789ABCDEF"[cell.effect]);
        if (cell.effect == 0xE) name += "0123456789ABCDEF"[cell.param >> 4];
        if (cell.effect == 0xF) name += cell.param < 0x20 ? " speed" : " tempo";
        heard.insert(name);
      }
    }
  }
  for (const char* effect : {"0", "1", "2", "3", "4", "5", "6", "9", "A", "B", "C", "D", "E9", "EC",
                             "ED", "F speed", "F tempo"}) {
    EXPECT_TRUE(heard.count(effect)) << "effect " << effect << " is not used";
  }
}

TEST_F(QuibbartModule, PlaysOneAndAHalfToThreeMinutesBeforeItLoops) {
  const auto& t = built().timing;
  EXPECT_GE(t.first_pass_ms, 90'000);
  EXPECT_LE(t.first_pass_ms, 180'000);
  EXPECT_EQ(t.loop_position, 0);
  EXPECT_EQ(t.length_ms, t.first_pass_ms) << "every position is reached on the way";
}

}  // namespace
