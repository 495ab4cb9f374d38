// The replay clock: the interrupt schedule of rows, ticks and voice passes,
// the hand-on to the previous handler, tempo rates, start and stop.
#include "intro/music/replay_clock.h"

#include <gtest/gtest.h>

#include "pc/bios/bios.h"
#include "pc/face.h"
#include "tests/intro/music/player_fixture.h"

namespace {

using music_testing::ModuleBuilder;
using music_testing::PlayerMachine;
using music_testing::RegisterWrite;

ModuleBuilder one_note_module() {
  ModuleBuilder module;
  module.samples = {{std::vector<int8_t>(64, 10)}};
  module.set(0, 0, 0, {1, 428, 0, 0});
  return module;
}

std::vector<int64_t> row_interrupts(const PlayerMachine& machine) {
  std::vector<int64_t> found;
  for (const auto& event : machine.trace.named("replay_row")) {
    found.push_back(event.interrupt - machine.interrupts_at_start);
  }
  return found;
}

bool writes_register(const std::vector<RegisterWrite>& writes, uint8_t reg) {
  for (const RegisterWrite& write : writes) {
    if (write.reg == reg) return true;
  }
  return false;
}

TEST(ReplayClockTest, FirstRowOnThe21stInterruptThenEvery120AtSpeed6) {
  PlayerMachine machine;
  machine.run([&] {
    machine.start(one_note_module().bytes());
    machine.run_interrupts(500);
  });
  const std::vector<int64_t> rows = row_interrupts(machine);
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], 21);
  EXPECT_EQ(rows[1], 141);
  EXPECT_EQ(rows[2], 261);
  EXPECT_EQ(rows[3], 381);
}

TEST(ReplayClockTest, FadeAndUpdateRunOnThe4thAnd5thInterruptAfterATick) {
  PlayerMachine machine;
  machine.run([&] {
    machine.start(one_note_module().bytes());
    machine.run_interrupts(70);
  });
  const music_testing::CardRecorder& card = *machine.card;
  // Nothing reaches the card before the first tick, nor in a tick's interrupt.
  for (const RegisterWrite& write : card.writes) {
    const int64_t at = write.interrupt - machine.interrupts_at_start;
    EXPECT_TRUE(at == 25 || at == 26 || at == 45 || at == 46 || at == 65 || at == 66)
        << music_testing::describe(write) << " at interrupt " << at;
  }
  const int64_t start = machine.interrupts_at_start;
  // The fade pass ramps the new note's voice down; the update pass sets
  // every channel's frequency.
  EXPECT_TRUE(writes_register(card.writes_in(start + 25), 0x0D));
  EXPECT_FALSE(writes_register(card.writes_in(start + 25), 0x01));
  EXPECT_TRUE(writes_register(card.writes_in(start + 26), 0x01));
  EXPECT_TRUE(writes_register(card.writes_in(start + 46), 0x01));
}

TEST(ReplayClockTest, EveryFiftyFifthInterruptReachesThePreviousHandler) {
  PlayerMachine machine;
  std::vector<uint32_t> daily_ticks;
  machine.run([&] {
    machine.start(one_note_module().bytes());
    const uint32_t before = machine.machine->memory().read32(pc::bios_address::daily_ticks);
    for (int64_t target : {54, 55, 109, 110, 1100}) {
      machine.run_interrupts(target - machine.interrupts_since_start());
      daily_ticks.push_back(machine.machine->memory().read32(pc::bios_address::daily_ticks) -
                            before);
    }
  });
  EXPECT_EQ(daily_ticks, (std::vector<uint32_t>{0, 1, 1, 2, 20}));
}

// Gaps between ticks alternate between the two whole numbers around
// 1000 / H interrupts and add up to it without drift.
TEST(ReplayClockTest, TempoSetsTheTickRate) {
  const struct {
    uint8_t tempo;
    int ticks_per_second;
  } cases[] = {{125, 50}, {150, 60}, {32, 12}, {255, 102}, {0x7D, 50}};
  for (const auto& c : cases) {
    ModuleBuilder module = one_note_module();
    module.set(0, 0, 1, {0, 0, 0xF, 0x01});  // speed 1: a row at every tick
    module.set(0, 0, 2, {0, 0, 0xF, c.tempo});
    PlayerMachine machine;
    machine.run([&] {
      machine.start(module.bytes());
      machine.run_interrupts(3000);
    });
    const std::vector<int64_t> rows = row_interrupts(machine);
    ASSERT_GT(rows.size(), 20u);
    const int shortest = 1000 / c.ticks_per_second;
    const bool exact = 1000 % c.ticks_per_second == 0;
    for (size_t i = 2; i < rows.size(); ++i) {
      const int64_t gap = rows[i] - rows[i - 1];
      EXPECT_TRUE(gap == shortest || (!exact && gap == shortest + 1))
          << "tempo " << int{c.tempo} << " gap " << gap;
    }
    const double ticks = static_cast<double>(rows.size() - 2);
    EXPECT_NEAR(static_cast<double>(rows.back() - rows[1]), ticks * 1000 / c.ticks_per_second, 1.0)
        << "tempo " << int{c.tempo};
  }
}

// The foreground's long stretches of work (the digits scene draws for
// milliseconds between contacts) are interrupted by the timer as on the
// processor, so the song keeps its tempo.
TEST(ReplayClockTest, LongForegroundWorkDoesNotSlowTheSong) {
  PlayerMachine machine;
  machine.run([&] {
    machine.start(one_note_module().bytes());
    constexpr uint32_t cycles_of_8_ms = 320'000;  // at 40 MHz
    for (int i = 0; i < 250; ++i) face::spend_cycles(cycles_of_8_ms);
  });
  const std::vector<int64_t> rows = row_interrupts(machine);
  // Two seconds: the first row at 21 interrupts, then one every 120.
  ASSERT_EQ(rows.size(), 17u);
  EXPECT_EQ(rows.back(), 21 + 16 * 120);
}

TEST(ReplayClockTest, StartAndStopHandTheTimerOverAndBack) {
  PlayerMachine machine;
  pc::TimerVectorOwner owner_while_playing = pc::TimerVectorOwner::other;
  uint32_t divisor_while_playing = 0;
  size_t writes_before_stop = 0;
  machine.run([&] {
    machine.start(one_note_module().bytes());
    owner_while_playing = machine.machine->timer_vector_owner();
    divisor_while_playing = machine.machine->pit().divisor();
    machine.run_interrupts(200);
    writes_before_stop = machine.card->writes.size();
    intro::stop_replay(*machine.player);
  });
  EXPECT_EQ(owner_while_playing, pc::TimerVectorOwner::program);
  EXPECT_EQ(divisor_while_playing, 1193u);
  EXPECT_EQ(machine.machine->timer_vector_owner(), pc::TimerVectorOwner::bios);
  EXPECT_EQ(machine.machine->pit().divisor(), 65536u);
  EXPECT_EQ(machine.card->mix_control, (std::vector<uint8_t>{0x01, 0x03}));
  // Voices 19 down to 0 stopped, voice and ramp.
  std::vector<RegisterWrite> stops(machine.card->writes.begin() + writes_before_stop,
                                   machine.card->writes.end());
  ASSERT_EQ(stops.size(), 40u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(stops[2 * i], (RegisterWrite{0, 19 - i, 0x00, 0x03, false}));
    EXPECT_EQ(stops[2 * i + 1], (RegisterWrite{0, 19 - i, 0x0D, 0x03, false}));
  }
  EXPECT_EQ(machine.trace.named("replay_start").size(), 1u);
  EXPECT_EQ(machine.trace.named("replay_stop").size(), 1u);
}

TEST(ReplayClockTest, TheTraceNamesEachRowRead) {
  ModuleBuilder module = one_note_module();
  module.song_length = 2;
  module.orders = {2, 0, 1};
  module.set(2, 0, 0, {0, 0, 0xD, 0x62});  // break to row 62 of the next
  module.set(0, 63, 3, {0, 0, 0xF, 0x01});
  PlayerMachine machine;
  machine.run([&] {
    machine.start(module.bytes());
    machine.run_interrupts(21 + 3 * 120 + 1);
  });
  const auto rows = machine.trace.named("replay_row");
  ASSERT_GE(rows.size(), 4u);
  const int64_t expected[][3] = {{0, 2, 0}, {1, 0, 62}, {1, 0, 63}, {0, 2, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i].numbers.at("order_pos"), expected[i][0]) << i;
    EXPECT_EQ(rows[i].numbers.at("pattern"), expected[i][1]) << i;
    EXPECT_EQ(rows[i].numbers.at("row"), expected[i][2]) << i;
  }
}

TEST(ReplayClockTest, AFailedLoadPlaysNothingAndReadsNothing) {
  PlayerMachine machine;
  machine.run([&] {
    intro::init_card(*machine.player);
    intro::reset_replay(*machine.player);
    (void)intro::load_module(*machine.player, "quibbart.mod");  // no such file
    machine.card->clear();
    machine.interrupts_at_start = machine.machine->interrupts_delivered();
    intro::start_replay(*machine.player);
    machine.run_interrupts(300);
    intro::stop_replay(*machine.player);
  });
  EXPECT_TRUE(machine.trace.named("replay_row").empty());
  // The voice passes still write the four silent channels.
  for (const RegisterWrite& write : machine.card->writes) {
    if (write.reg == 0x01) EXPECT_EQ(write.value, 0);
    if (write.reg == 0x09) EXPECT_EQ(write.value, 0x4E20);
  }
}

}  // namespace
