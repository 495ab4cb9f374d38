// What a reader sees of a machine through its view: the state a program
// left it in, the card or its absence, and whose routine the timer vector
// points at.
#include "pc/machine_view.h"

#include <gtest/gtest.h>

#include "pc/bios/bios.h"
#include "pc/face.h"
#include "tests/support/test_machine.h"

namespace {

using testing_support::TestMachine;

// Vector 8, the timer interrupt's, is the four bytes at 0000:0020 (8 x 4), offset first and then
// segment, each low byte first. The bytes go in one at a time, so callers turn interrupts off
// first: a tick in between would jump through a half-written address.
void point_timer_vector_at(face::FarAddress address) {
  uint8_t* vector = face::far_pointer(0, 0x20);
  vector[0] = static_cast<uint8_t>(address.offset);
  vector[1] = static_cast<uint8_t>(address.offset >> 8);
  vector[2] = static_cast<uint8_t>(address.segment);
  vector[3] = static_cast<uint8_t>(address.segment >> 8);
}

TEST(MachineViewTest, ShowsTheStateTheProgramLeftTheMachineIn) {
  pc::MachineConfig config;
  config.gus_port = 0x240;
  TestMachine test(config);
  int64_t key_at_ns = 0;
  test.run([&] {
    face::bios_set_video_mode(0x13);
    face::disable_interrupts();
    // The routine must send the end-of-interrupt command (20h to port 20h) itself, or the
    // interrupt controller would hold back every later tick and the count below would stop at one.
    point_timer_vector_at(
        face::interrupt_routine_address([](void*) { face::port_out(0x20, 0x20); }, nullptr));
    // Channel 0, low byte then high byte, square wave: the two writes to port 40h make 04A9h.
    face::port_out(0x43, 0x36);
    face::port_out(0x40, 0xA9);  // 1193: a millisecond
    face::port_out(0x40, 0x04);
    face::enable_interrupts();
    // The key falls halfway through a 100 ms idle and the program never reads it, so it is still
    // waiting when the view is taken.
    key_at_ns = test.machine->clock().now_ns() + 50'000'000;
    test.machine->schedule_key({key_at_ns, 'k'});
    test.machine->idle_until(key_at_ns + 50'000'000);
  });
  const pc::MachineView view = test.machine->view();
  EXPECT_EQ(view.now_ns(), key_at_ns + 50'000'000);
  EXPECT_EQ(view.frames(), test.host.frames);
  EXPECT_GT(view.next_retrace_ns(), view.now_ns());
  EXPECT_EQ(view.video_mode(), 0x13);
  EXPECT_EQ(view.timer_divisor(), 1193u);
  EXPECT_EQ(view.timer_vector_owner(), pc::TimerVectorOwner::program);
  // 100 ms at one tick a millisecond; the margin of 2 allows for ticks at either end.
  EXPECT_NEAR(view.interrupts_delivered(), 100, 2);  // a millisecond each
  EXPECT_EQ(view.keys_waiting(), 1);
  const std::optional<pc::CardState> card = view.card();
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(card->base_port, 0x240);
  EXPECT_EQ(card->active_voices, 14);
  // 617400 / 14 voices = 44100 Hz.
  EXPECT_NEAR(card->output_rate_hz, 44100, 1);
}

TEST(MachineViewTest, AMachineWithoutACardShowsNone) {
  pc::MachineConfig config;
  config.gus = false;
  TestMachine test(config);
  EXPECT_FALSE(test.machine->view().card().has_value());
  // No program has run here; 65536 is what the timer counts for a divisor written as 0.
  EXPECT_EQ(test.machine->view().timer_divisor(), 65536u);
  EXPECT_EQ(test.machine->view().video_mode(), 0x03);
}

TEST(MachineViewTest, TheTimerVectorBelongsToWhoeverItsRoutineIs) {
  struct Case {
    const char* where;
    // When set, address is ignored: the routine's address is obtained inside the run.
    bool program_routine;
    face::FarAddress address;
    pc::TimerVectorOwner owner;
    const char* name;
  };
  const Case cases[] = {
      {"the BIOS's timer routine", false, pc::bios_address::timer_routine,
       pc::TimerVectorOwner::bios, "bios"},
      {"a routine of the program's", true, {}, pc::TimerVectorOwner::program, "program"},
      {"the BIOS's bare IRET", false, pc::bios_address::bare_iret, pc::TimerVectorOwner::other,
       "other"},
      {"where no code is", false, {0x1234, 0x5678}, pc::TimerVectorOwner::other, "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    TestMachine test;
    test.run([&] {
      // Interrupts stay off to the end of the program, so no tick goes through a vector that may
      // point where no code is.
      face::disable_interrupts();
      point_timer_vector_at(
          c.program_routine ? face::interrupt_routine_address([](void*) {}, nullptr) : c.address);
    });
    const pc::TimerVectorOwner owner = test.machine->view().timer_vector_owner();
    EXPECT_EQ(owner, c.owner);
    EXPECT_EQ(pc::timer_vector_owner_name(owner), c.name);
  }
}

}  // namespace
