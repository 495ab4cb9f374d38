// The row interpreter and the effects, tick by tick: small modules are
// loaded and the ticks stepped as the clock steps them, and the first
// channel's record is read after each tick. The voice passes, which consume
// the voice requests, are stood in for by clearing them after each tick.
#include <gtest/gtest.h>

#include <functional>

#include "intro/music/card_init.h"
#include "intro/music/replay_clock.h"
#include "intro/music/row_interpreter.h"
#include "tests/intro/music/player_fixture.h"

namespace {

using music_testing::ModuleBuilder;
using music_testing::PlayerMachine;
using Cell = ModuleBuilder::Cell;

enum class Field { period, frequency, volume, voice_action, start_offset };

int read_field(const intro::ChannelState& channel, Field field) {
  switch (field) {
    case Field::period:
      return channel.period;
    case Field::frequency:
      return channel.frequency;
    case Field::volume:
      return channel.volume;
    case Field::voice_action:
      return channel.voice_action;
    case Field::start_offset:
      return channel.start_offset;
  }
  return -1;
}

ModuleBuilder::Sample plain_sample(int bytes = 1000, uint8_t finetune = 0, uint8_t volume = 40) {
  return {std::vector<int8_t>(bytes, 3), 0, finetune, volume, 0, 1};
}

// Loads `module`, sets the speed and steps `ticks` ticks; `each` sees the
// player after every tick.
void step(PlayerMachine& machine, const ModuleBuilder& module, uint16_t speed, int ticks,
          const std::function<void(const intro::MusicPlayer&)>& each) {
  machine.drive.add("QUIBBART.MOD", module.bytes());
  machine.run([&] {
    intro::MusicPlayer& player = *machine.player;
    intro::init_card(player);
    intro::reset_replay(player);
    (void)intro::load_module(player, "quibbart.mod");
    player.replay.speed = speed;
    for (int t = 0; t < ticks; ++t) {
      if (--player.replay.speed_countdown == 0) {
        intro::play_row(player);
      } else {
        intro::play_tick(player);
      }
      each(player);
      for (intro::ChannelState& channel : player.channels) {
        channel.voice_action = 0;
        channel.start_offset = 0;
      }
    }
  });
}

std::vector<int> channel_0_values(const ModuleBuilder& module, uint16_t speed, int ticks,
                                  Field field) {
  PlayerMachine machine;
  std::vector<int> values;
  step(machine, module, speed, ticks, [&](const intro::MusicPlayer& player) {
    values.push_back(read_field(player.channels[0], field));
  });
  return values;
}

struct RowsCase {
  const char* name;
  std::vector<Cell> rows;  // channel 0, from row 0
  uint16_t speed;
  Field field;
  std::vector<int> expected;  // after each tick
  std::vector<ModuleBuilder::Sample> samples = {plain_sample()};
};

void check(const std::vector<RowsCase>& cases) {
  for (const RowsCase& c : cases) {
    ModuleBuilder module;
    module.samples = c.samples;
    for (size_t r = 0; r < c.rows.size(); ++r) module.set(0, static_cast<int>(r), 0, c.rows[r]);
    EXPECT_EQ(channel_0_values(module, c.speed, static_cast<int>(c.expected.size()), c.field),
              c.expected)
        << c.name;
  }
}

uint16_t f(int period) {
  static uint16_t table[intro::frequency_table_size];
  if (table[428] == 0) intro::build_frequency_table(table);
  return table[period];
}

TEST(EffectsTest, VolumeEffectsStayBetween0And63) {
  check({
      {"C40 C7F C3F C00 C20",
       {{1, 428, 0xC, 0x40},
        {0, 0, 0xC, 0x7F},
        {0, 0, 0xC, 0x3F},
        {0, 0, 0xC, 0},
        {0, 0, 0xC, 0x20}},
       1,
       Field::volume,
       {63, 63, 63, 0, 32}},
      {"A0F at 3", {{1, 428, 0xC, 3}, {0, 0, 0xA, 0x0F}}, 3, Field::volume, {3, 3, 3, 3, 0, 0}},
      {"A80 at 60",
       {{1, 428, 0xC, 60}, {0, 0, 0xA, 0x80}},
       3,
       Field::volume,
       {60, 60, 60, 60, 63, 63}},
      {"A32 slides up by x",
       {{1, 428, 0xC, 10}, {0, 0, 0xA, 0x32}},
       4,
       Field::volume,
       {10, 10, 10, 10, 10, 13, 16, 19}},
      {"532 slides by x - y",
       {{1, 428, 0xC, 10}, {0, 0, 5, 0x32}},
       3,
       Field::volume,
       {10, 10, 10, 10, 11, 12}},
      {"623 slides by x - y",
       {{1, 428, 0xC, 10}, {0, 0, 6, 0x23}},
       3,
       Field::volume,
       {10, 10, 10, 10, 9, 8}},
      {"EA5 EBF",
       {{1, 428, 0xC, 60}, {0, 0, 0xE, 0xA5}, {0, 0, 0xE, 0xBF}, {0, 0, 0xE, 0xBF}},
       1,
       Field::volume,
       {60, 63, 48, 33}},
      {"a sample's volume 64 plays as 63",
       {{1, 428, 0, 0}},
       1,
       Field::volume,
       {63},
       {plain_sample(1000, 0, 64)}},
  });
}

TEST(EffectsTest, PitchSlidesStopAtTheFinetunesLimits) {
  check({
      {"1xx from period 0 jumps to the smallest",
       {{1, 0, 0, 0}, {0, 0, 1, 1}},
       2,
       Field::period,
       {0, 0, 0, 113}},
      {"2xx stops at 856",
       {{1, 808, 0, 0}, {0, 0, 2, 0x10}},
       5,
       Field::period,
       {808, 808, 808, 808, 808, 808, 824, 840, 856, 856}},
      {"2xx stops at 907 at finetune -8",
       {{1, 808, 0, 0}, {0, 0, 2, 0x14}},
       4,
       Field::period,
       {856, 856, 856, 856, 856, 876, 896, 907},
       {plain_sample(1000, 8)}},
      {"3xx reaches its target; 300 keeps the speed",
       {{1, 428, 0, 0}, {0, 404, 3, 5}, {0, 381, 3, 0}},
       6,
       Field::period,
       {428, 428, 428, 428, 428, 428, 428, 423, 418, 413, 408, 404, 404, 399, 394, 389, 384, 381}},
      {"3xx with a note starts nothing",
       {{1, 428, 0, 0}, {0, 214, 3, 0}},
       1,
       Field::voice_action,
       {2, 0}},
      {"E1F moves the period at once",
       {{1, 428, 0, 0}, {0, 0, 0xE, 0x1F}, {0, 0, 0, 0}},
       1,
       Field::period,
       {428, 413, 413}},
      {"E11 sounds from the next row with an effect from 7 on",
       {{1, 428, 0, 0}, {0, 0, 0xE, 0x1F}, {0, 0, 0, 0}, {0, 0, 0xC, 0x20}},
       1,
       Field::frequency,
       {f(428), f(428), f(428), f(413)}},
      {"E2 stops at the largest period",
       {{1, 850, 0, 0}, {0, 0, 0xE, 0x2F}},
       1,
       Field::period,
       {856, 856}},
  });
}

TEST(EffectsTest, VibratoAndArpeggioBendTheFrequencyOnly) {
  check({
      {"4xF: lowered in the first half, at most 29",
       {{1, 428, 4, 0x4F}, {0, 0, 4, 0x40}},
       9,
       Field::frequency,
       {f(428), f(417), f(407), f(401), f(399), f(401), f(407), f(417), f(428), f(428), f(439)}},
      {"4x0 keeps the depth",
       {{1, 428, 4, 0x4F}, {0, 0, 4, 0x40}},
       9,
       Field::period,
       {428, 428, 428, 428, 428, 428, 428, 428, 428, 428, 428}},
      {"after vibrato: no effect keeps the bend, C restores it",
       {{1, 428, 4, 0x4F}, {0, 0, 0, 0}, {0, 0, 0xC, 0x20}},
       2,
       Field::frequency,
       {f(428), f(417), f(417), f(417), f(428), f(428)}},
      {"047 at speed 6, then without a note",
       {{1, 428, 0, 0x47}, {0, 0, 0, 0x47}},
       6,
       Field::frequency,
       {f(428), f(339), f(285), f(428), f(339), f(285), f(285), f(339), f(285), f(428), f(339),
        f(285)}},
      {"arpeggio past the top note stays there",
       {{1, 113, 0, 0xFF}},
       3,
       Field::frequency,
       {f(113), f(113), f(113)}},
      {"arpeggio on a period past the lookup: the lowest note",
       {{1, 856, 0, 0x0C}},
       3,
       Field::frequency,
       {f(907), f(907), f(453)},
       {plain_sample(1000, 8)}},
  });
}

TEST(EffectsTest, CutDelayAndRetriggerFireAtTheirTick) {
  check({
      {"EC2 cuts at the second tick",
       {{1, 428, 0xE, 0xC2}},
       4,
       Field::frequency,
       {f(428), f(428), 0, 0}},
      {"EC0 never cuts", {{1, 428, 0xE, 0xC0}}, 4, Field::period, {428, 428, 428, 428}},
      {"ED3 starts at the third tick",
       {{1, 428, 0xE, 0xD3}},
       6,
       Field::period,
       {0, 0, 0, 428, 428, 428}},
      {"ED3 holds the sample's swap too",
       {{1, 428, 0xE, 0xD3}},
       6,
       Field::voice_action,
       {0, 0, 0, 2, 0, 0}},
      {"ED7 at speed 6 never starts",
       {{1, 428, 0xE, 0xD7}, {}},
       6,
       Field::period,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"ED0 plays its note at the row", {{1, 428, 0xE, 0xD0}}, 2, Field::voice_action, {2, 0}},
      {"E93 restarts at the third tick only",
       {{1, 428, 0xE, 0x93}, {}},
       6,
       Field::voice_action,
       {2, 0, 0, 2, 0, 0, 0}},
      {"E91 restarts at every tick",
       {{1, 428, 0xE, 0x91}},
       6,
       Field::voice_action,
       {2, 2, 2, 2, 2, 2}},
      {"E90 never restarts", {{1, 428, 0xE, 0x90}}, 3, Field::voice_action, {2, 0, 0}},
  });
}

TEST(EffectsTest, SampleOffsetsStayInsideTheSample) {
  check({
      {"901", {{1, 428, 9, 0x01}}, 1, Field::start_offset, {256}},
      {"9xx past the end gives the last byte", {{1, 428, 9, 0x10}}, 1, Field::start_offset, {999}},
      {"900 gives none", {{1, 428, 9, 0x00}}, 1, Field::start_offset, {0}},
      {"900 after 902 gives none: no offset is remembered",
       {{1, 428, 9, 0x02}, {0, 428, 9, 0x00}, {0, 428, 0, 0}},
       1,
       Field::start_offset,
       {512, 0, 0}},
      {"an offset into an empty sample gives none",
       {{2, 428, 9, 0x10}},
       1,
       Field::start_offset,
       {0},
       {plain_sample(), plain_sample(2)}},
  });
}

TEST(RowInterpreterTest, CellsPickSampleAndNoteWithinTheTables) {
  check({
      {"a period between notes plays the lower one", {{1, 810, 0, 0}}, 1, Field::period, {856}},
      {"finetune +7 plays its own row",
       {{1, 113, 0, 0}},
       1,
       Field::period,
       {108},
       {plain_sample(1000, 7)}},
      {"a finetune byte above 15 uses its low nibble",
       {{1, 113, 0, 0}},
       1,
       Field::period,
       {108},
       {plain_sample(1000, 0x17)}},
      {"a period above 856 plays the lowest note", {{1, 4000, 0, 0}}, 1, Field::period, {856}},
      {"a period above B-3 in pitch plays B-3", {{1, 57, 0, 0}}, 1, Field::period, {113}},
      {"a sample number alone sets the volume",
       {{1, 428, 0xC, 10}, {1, 0, 0, 0}},
       1,
       Field::volume,
       {10, 40}},
      {"a sample number alone swaps",
       {{1, 428, 0xC, 10}, {1, 0, 0, 0}},
       1,
       Field::voice_action,
       {2, 1}},
      {"a sample number above 31 names none",
       {{1, 428, 0xC, 10}, {0x25, 404, 0, 0}},
       1,
       Field::volume,
       {10, 10}},
  });
}

TEST(RowInterpreterTest, SpeedAndTempo) {
  const struct {
    uint8_t param;
    uint16_t speed, countdown;
    uint32_t tick_step;
  } cases[] = {
      {0x00, 6, 6, 0x0CCCCCCC},
      {0x1F, 31, 31, 0x0CCCCCCC},
      {0x01, 1, 1, 0x0CCCCCCC},
      {0x20, 6, 6, intro::tick_step_for_rate(12)},
      {0x7D, 6, 6, 0x0CCCCCCC},
      {0xFF, 6, 6, intro::tick_step_for_rate(102)},
      // Tempos whose 2T / 5 is not whole play the whole number below it,
      // where trackers play the fraction: 127 runs 1.6% slow, 96 1.0%.
      {0x7F, 6, 6, intro::tick_step_for_rate(50)},
      {0x60, 6, 6, intro::tick_step_for_rate(38)},
      {0x85, 6, 6, intro::tick_step_for_rate(53)},
  };
  for (const auto& c : cases) {
    ModuleBuilder module;
    module.set(0, 0, 0, {0, 0, 0xF, c.param});
    PlayerMachine machine;
    machine.player->replay.tick_step = 0x0CCCCCCC;
    step(machine, module, 6, 1, [&](const intro::MusicPlayer& player) {
      EXPECT_EQ(player.replay.speed, c.speed) << int{c.param};
      EXPECT_EQ(player.replay.speed_countdown, c.countdown) << int{c.param};
      EXPECT_EQ(player.replay.tick_step, c.tick_step) << int{c.param};
    });
  }
}

// Where the song goes: order positions, pattern and row of each row read.
struct Position {
  int64_t order_pos, pattern, row;
  bool operator==(const Position&) const = default;
};

std::vector<Position> positions(const ModuleBuilder& module, int rows) {
  PlayerMachine machine;
  step(machine, module, 1, rows, [](const intro::MusicPlayer&) {});
  std::vector<Position> found;
  for (const auto& event : machine.trace.named("replay_row")) {
    found.push_back(
        {event.numbers.at("order_pos"), event.numbers.at("pattern"), event.numbers.at("row")});
  }
  return found;
}

TEST(RowInterpreterTest, BreaksAndJumpsChooseTheNextRow) {
  const struct {
    const char* name;
    std::vector<Cell> row_0;  // channels 0..3 of pattern 0, row 0
    Position second;
  } cases[] = {
      {"D09", {{0, 0, 0xD, 0x09}}, {1, 1, 9}},
      {"D1A reads as decimal", {{0, 0, 0xD, 0x1A}}, {1, 1, 20}},
      {"D64", {{0, 0, 0xD, 0x64}}, {1, 1, 63}},
      {"DFF", {{0, 0, 0xD, 0xFF}}, {1, 1, 63}},
      {"D5E would pass the end: row 0", {{0, 0, 0xD, 0x5E}}, {1, 1, 0}},
      {"D5F", {{0, 0, 0xD, 0x5F}}, {1, 1, 0}},
      {"B02", {{0, 0, 0xB, 0x02}}, {2, 2, 0}},
      {"B02 and D05", {{0, 0, 0xB, 0x02}, {0, 0, 0xD, 0x05}}, {2, 2, 5}},
      {"D05 and B02", {{0, 0, 0xD, 0x05}, {0, 0, 0xB, 0x02}}, {2, 2, 5}},
      {"the last jump wins", {{0, 0, 0xB, 0x02}, {0, 0, 0xB, 0x01}}, {1, 1, 0}},
      {"a jump past the song's end restarts", {{0, 0, 0xB, 0x7F}}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    ModuleBuilder module;
    module.song_length = 3;
    module.orders = {0, 1, 2};
    for (size_t ch = 0; ch < c.row_0.size(); ++ch)
      module.set(0, 0, static_cast<int>(ch), c.row_0[ch]);
    const std::vector<Position> found = positions(module, 2);
    ASSERT_EQ(found.size(), 2u) << c.name;
    EXPECT_EQ(found[0], (Position{0, 0, 0})) << c.name;
    EXPECT_EQ(found[1], c.second) << c.name;
  }
}

// Effects of other players that this one does not have: tremolo, panning,
// finetune, pattern loop, pattern delay, invert loop. A channel keeps its
// pitch and volume through them, and the song goes on one row at a time.
TEST(RowInterpreterTest, EffectsThePlayerDoesNotHaveLeaveChannelAndSongAlone) {
  const struct {
    const char* name;
    Cell cell;
  } cases[] = {
      {"7xy tremolo", {0, 0, 0x7, 0x8F}},       {"8xx panning", {0, 0, 0x8, 0x80}},
      {"E5x finetune", {0, 0, 0xE, 0x58}},      {"E6x pattern loop", {0, 0, 0xE, 0x62}},
      {"EEx pattern delay", {0, 0, 0xE, 0xE8}}, {"EFx invert loop", {0, 0, 0xE, 0xF5}},
  };
  for (const auto& c : cases) {
    ModuleBuilder module;
    module.samples = {plain_sample()};
    module.set(0, 0, 0, {1, 428, 0xE, 0x60});  // a pattern loop's start, for E6x
    module.set(0, 1, 0, c.cell);
    for (const Field field : {Field::period, Field::frequency, Field::volume}) {
      const std::vector<int> values = channel_0_values(module, 3, 9, field);
      EXPECT_EQ(values, std::vector<int>(9, values[0])) << c.name;
    }
    const std::vector<Position> found = positions(module, 4);
    ASSERT_EQ(found.size(), 4u) << c.name;
    for (int r = 0; r < 4; ++r) EXPECT_EQ(found[r], (Position{0, 0, r})) << c.name;
  }
}

// The tone-portamento target is the last note read, whatever its effect:
// a note played without a slide moves the target too.
TEST(EffectsTest, EveryNoteBecomesTheSlidesTarget) {
  check({{"a plain note between two slides",
          {{1, 428, 0, 0}, {0, 214, 3, 0x40}, {0, 428, 0, 0}, {0, 0, 3, 0}},
          3,
          Field::period,
          {428, 428, 428, 428, 364, 300, 428, 428, 428, 428, 428, 428}}});
}

TEST(RowInterpreterTest, TheOrderListWrapsAtTheRestartPosition) {
  const struct {
    const char* name;
    uint8_t song_length, restart;
    std::vector<int64_t> order_positions;  // of the patterns played one after another
  } cases[] = {
      {"restart 7Fh: position 0", 2, 0x7F, {0, 1, 0, 1}},
      {"restart 1", 3, 1, {0, 1, 2, 1, 2}},
      {"restart 119 even past the end", 2, 119, {0, 1, 119, 119}},
      {"restart 120: position 0", 2, 120, {0, 1, 0}},
      {"song length 0 repeats the restart's pattern", 0, 5, {5, 5, 5}},
      {"song length 0, restart 7Fh", 0, 0x7F, {0, 0}},
  };
  for (const auto& c : cases) {
    ModuleBuilder module;
    module.song_length = c.song_length;
    module.restart = c.restart;
    module.orders.assign(128, 0);
    for (int i = 0; i < 128; ++i) module.orders[i] = static_cast<uint8_t>(i % 6);
    for (int p = 0; p < 6; ++p) module.set(p, 0, 0, {0, 0, 0xD, 0x00});  // one row per pattern
    const std::vector<Position> found =
        positions(module, static_cast<int>(c.order_positions.size()));
    std::vector<int64_t> orders;
    for (const Position& position : found) {
      orders.push_back(position.order_pos);
      EXPECT_EQ(position.pattern, position.order_pos % 6) << c.name;
    }
    EXPECT_EQ(orders, c.order_positions) << c.name;
  }
}

TEST(RowInterpreterTest, ABreakInASixChannelPatternSkipsWholeRows) {
  ModuleBuilder module;
  module.signature = "6CHN";
  module.channels = 6;
  module.song_length = 2;
  module.orders = {0, 1};
  module.samples = {plain_sample()};
  module.set(0, 0, 5, {0, 0, 0xD, 0x10});
  module.set(1, 10, 0, {1, 214, 0, 0});
  module.set(1, 9, 0, {1, 428, 0, 0});
  module.set(1, 11, 0, {1, 856, 0, 0});
  PlayerMachine machine;
  std::vector<int> periods;
  step(machine, module, 1, 2,
       [&](const intro::MusicPlayer& player) { periods.push_back(player.channels[0].period); });
  EXPECT_EQ(periods, (std::vector<int>{0, 214}));
  EXPECT_EQ(machine.player->replay.row_data, 6u * 256 + 11 * 24);
}

}  // namespace
