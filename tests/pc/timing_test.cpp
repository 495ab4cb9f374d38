// The clock's sources seen through the ports: the retrace bit, the interval
// timer's interrupt rate, and the rules of interrupt delivery.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pc/cost_model.h"
#include "pc/face.h"
#include "tests/support/test_machine.h"

namespace {

using testing_support::TestMachine;

constexpr uint16_t status_port = 0x3DA;
constexpr uint8_t retrace_bit = 0x08;

void point_timer_vector_at(face::FarAddress address) {
  uint8_t* vector = face::far_pointer(0, 0x20);
  vector[0] = static_cast<uint8_t>(address.offset);
  vector[1] = static_cast<uint8_t>(address.offset >> 8);
  vector[2] = static_cast<uint8_t>(address.segment);
  vector[3] = static_cast<uint8_t>(address.segment >> 8);
}

void wait_for_retrace_start() {
  while (face::port_in(status_port) & retrace_bit) {
  }
  while (!(face::port_in(status_port) & retrace_bit)) {
  }
}

TEST(RetraceTest, StartsEveryFrameAt70Point086HertzAndLastsTwoLines) {
  TestMachine test;
  std::vector<int64_t> starts;
  int64_t retrace_length_ns = 0;
  test.run([&] {
    for (int i = 0; i < 71; ++i) {
      wait_for_retrace_start();
      starts.push_back(test.machine->clock().now_ns());
    }
    while (face::port_in(status_port) & retrace_bit) {
    }
    retrace_length_ns = test.machine->clock().now_ns() - starts.back();
  });
  // One line is 800 dots at 25.175 MHz; a frame 449 lines; the sync pulse
  // begins at line 412 and lasts two lines.
  const double line_ns = 800.0 / 25.175e6 * 1e9;
  EXPECT_NEAR(starts[0], 412 * line_ns, 2000);
  EXPECT_NEAR(static_cast<double>(starts[70] - starts[0]) / 70, 449 * line_ns, 1.0);
  EXPECT_NEAR(1e9 / ((starts[70] - starts[0]) / 70.0), 70.086, 0.001);
  EXPECT_NEAR(retrace_length_ns, 2 * line_ns, 2000);
}

TEST(RetraceTest, ACallDuringTheRetraceWaitsForTheNextOne) {
  TestMachine test;
  int64_t first = 0;
  int64_t second = 0;
  test.run([&] {
    wait_for_retrace_start();
    first = test.machine->clock().now_ns();
    wait_for_retrace_start();  // still inside the first retrace's pulse
    second = test.machine->clock().now_ns();
  });
  EXPECT_NEAR(static_cast<double>(second - first), 449 * 800.0 / 25.175e6 * 1e9, 2000);
}

TEST(RetraceTest, EachRetraceHandsThePictureToTheHost) {
  TestMachine test;
  test.run([&] {
    for (int i = 0; i < 10; ++i) wait_for_retrace_start();
  });
  EXPECT_EQ(test.host.frames, 10);
  EXPECT_EQ(test.machine->frames(), 10);
}

// Reading the same value twice in a row lets time run to the bit's next
// change, however many interrupt routines (each with its own port accesses)
// run on the way or between the reads.
TEST(RetraceTest, APollingLoopSkipsAheadAcrossInterruptRoutines) {
  TestMachine test;
  int reads = 0;
  int handled = 0;
  int64_t waited_from = 0;
  int64_t waited_to = 0;
  test.run([&] {
    auto handler = [](void* context) {
      ++*static_cast<int*>(context);
      face::port_out(0x20, 0x20);
      (void)face::port_in(0x80);
      face::port_out(0x80, 0);
    };
    const face::FarAddress address = face::interrupt_routine_address(handler, &handled);
    face::disable_interrupts();
    point_timer_vector_at(address);
    face::port_out(0x43, 0x36);  // 1193182 Hz / 04A9h: about 1 kHz
    face::port_out(0x40, 0xA9);
    face::port_out(0x40, 0x04);
    face::enable_interrupts();
    wait_for_retrace_start();
    while (face::port_in(status_port) & retrace_bit) {
    }
    waited_from = test.machine->clock().now_ns();
    do {
      ++reads;
    } while (!(face::port_in(status_port) & retrace_bit));
    waited_to = test.machine->clock().now_ns();
  });
  // Nearly a whole frame of about 14 ms, with its dozen interrupts, in a
  // few reads.
  EXPECT_NEAR(static_cast<double>(waited_to - waited_from), 447 * 800.0 / 25.175e6 * 1e9, 2000);
  EXPECT_GE(handled, 12);
  EXPECT_LT(reads, 10);
}

struct TimerCase {
  uint8_t low;
  uint8_t high;
  double expected_hz;
};

class TimerRateTest : public ::testing::TestWithParam<TimerCase> {};

TEST_P(TimerRateTest, RaisesIrq0AtTheInputClockOverTheDivisor) {
  const TimerCase timer = GetParam();
  TestMachine test;
  int interrupts = 0;
  test.run([&] {
    auto handler = [](void* count) {
      ++*static_cast<int*>(count);
      face::port_out(0x20, 0x20);
    };
    const face::FarAddress address = face::interrupt_routine_address(handler, &interrupts);
    face::disable_interrupts();
    point_timer_vector_at(address);
    face::port_out(0x43, 0x36);
    face::port_out(0x40, timer.low);
    face::port_out(0x40, timer.high);
    face::enable_interrupts();
    interrupts = 0;
    const int64_t start = test.machine->clock().now_ns();
    test.machine->idle_until(start + 10'000'000'000);
  });
  EXPECT_NEAR(interrupts / 10.0, timer.expected_hz, 0.11);
}

INSTANTIATE_TEST_SUITE_P(Divisors, TimerRateTest,
                         ::testing::Values(TimerCase{0xA9, 0x04, 1193182.0 / 1193},
                                           TimerCase{0x00, 0x00, 1193182.0 / 65536}),
                         [](const ::testing::TestParamInfo<TimerCase>& info) {
                           return "Divisor" + std::to_string(info.param.low | info.param.high << 8);
                         });

TEST(InterruptTest, WaitsWhileDisabledAndIsDeliveredAtEnable) {
  TestMachine test;
  int64_t delivered_before = -1;
  int64_t delivered_after = -1;
  test.run([&] {
    face::disable_interrupts();
    test.machine->idle_until(200'000'000);  // past three BIOS ticks
    delivered_before = test.machine->interrupts_delivered();
    face::enable_interrupts();
    delivered_after = test.machine->interrupts_delivered();
  });
  EXPECT_EQ(delivered_before, 0);
  // The requests latched while disabled collapse into one.
  EXPECT_EQ(delivered_after, 1);
}

TEST(InterruptTest, AHandlerRunsToItsEndBeforeTheNextIsDelivered) {
  TestMachine test;
  struct State {
    int depth = 0;
    int deepest = 0;
    int calls = 0;
  } state;
  test.run([&] {
    auto handler = [](void* context) {
      State& s = *static_cast<State*>(context);
      ++s.depth;
      s.deepest = std::max(s.deepest, s.depth);
      ++s.calls;
      face::port_out(0x20, 0x20);
      face::enable_interrupts();
      // The first call takes 1500 port writes, about 1.5 ms: longer than
      // the timer's 1 ms period, with interrupts enabled.
      if (s.calls == 1) {
        for (int i = 0; i < 1500; ++i) face::port_out(0x80, 0);
      }
      --s.depth;
    };
    const face::FarAddress address = face::interrupt_routine_address(handler, &state);
    face::disable_interrupts();
    point_timer_vector_at(address);
    face::port_out(0x43, 0x36);
    face::port_out(0x40, 0xA9);
    face::port_out(0x40, 0x04);
    face::enable_interrupts();
    test.machine->idle_until(test.machine->clock().now_ns() + 100'000'000);
  });
  EXPECT_EQ(state.deepest, 1);
  // The interrupt that came due during the long call waited for its end; the
  // one after it was lost, as its request was already latched.
  EXPECT_NEAR(state.calls, 99, 1);
}

TEST(InterruptTest, ChainingToTheBiosCountsTheDailyTick) {
  TestMachine test;
  uint32_t ticks = 0;
  test.run([&] {
    test.machine->idle_until(1'000'000'000);
    ticks = test.machine->memory().read32(0x46C);
  });
  EXPECT_EQ(ticks, 18u);  // 18.2 a second
  EXPECT_EQ(test.machine->timer_vector_owner(), pc::TimerVectorOwner::bios);
}

}  // namespace

namespace {

using testing_support::TestMachine;

// Port writes in a quiet stretch move only the clock, until whatever they
// wait for falls due; something brought forward in the middle of the stretch
// (the timer reprogrammed, a key scheduled) comes at its own time.
TEST(QuietStretchTest, ATimerReprogrammedOnTheWayInterruptsAtItsNewPeriod) {
  TestMachine test;
  struct State {
    std::vector<int64_t> at;
    pc::Machine* machine;
  } state{{}, nullptr};
  test.run([&] {
    state.machine = test.machine.get();
    auto handler = [](void* context) {
      State& s = *static_cast<State*>(context);
      s.at.push_back(s.machine->clock().now_ns());
      face::port_out(0x20, 0x20);
    };
    face::disable_interrupts();
    point_timer_vector_at(face::interrupt_routine_address(handler, &state));
    face::enable_interrupts();
    for (int i = 0; i < 100; ++i) face::port_out(0x80, 0);  // quiet: the next tick is 55 ms off
    face::port_out(0x43, 0x36);
    face::port_out(0x40, 0xA9);  // 1193: a millisecond
    face::port_out(0x40, 0x04);
    const int64_t programmed = test.machine->clock().now_ns();
    for (int i = 0; i < 3500; ++i) face::port_out(0x80, 0);
    ASSERT_EQ(state.at.size(), 3u);
    EXPECT_NEAR(static_cast<double>(state.at[0] - programmed), 1193 * 1e9 / 1193182, 2500);
    EXPECT_NEAR(static_cast<double>(state.at[2] - state.at[0]), 2 * 1193 * 1e9 / 1193182, 2500);
  });
}

TEST(QuietStretchTest, AKeyScheduledOnTheWayArrivesAtItsTime) {
  TestMachine test;
  int writes = 0;
  test.run([&] {
    for (int i = 0; i < 100; ++i) face::port_out(0x80, 0);
    test.machine->keyboard().schedule({test.machine->clock().now_ns() + 250'000, 'k'});
    while (test.machine->keyboard().empty() && writes < 100'000) {
      face::port_out(0x80, 0);
      ++writes;
    }
  });
  EXPECT_NEAR(writes, 250, 2);  // a write is a microsecond
}

// A request latched while it could not be taken is taken at the first
// contact after whatever held it back ends, however quiet the stretch.
TEST(QuietStretchTest, ARequestHeldBackIsTakenAtTheFirstContactAfter) {
  struct State {
    std::vector<int64_t> at;
    pc::Machine* machine = nullptr;
    bool acknowledge = true;
    int long_calls = 0;
  };
  auto install = [](State& state) {
    auto handler = [](void* context) {
      State& s = *static_cast<State*>(context);
      s.at.push_back(s.machine->clock().now_ns());
      if (s.long_calls > 0) {
        --s.long_calls;  // longer than the timer's period: the next request latches
        for (int i = 0; i < 1500; ++i) face::port_out(0x80, 0);
      }
      if (s.acknowledge) face::port_out(0x20, 0x20);
    };
    face::disable_interrupts();
    point_timer_vector_at(face::interrupt_routine_address(handler, &state));
    face::port_out(0x43, 0x36);
    face::port_out(0x40, 0xA9);  // a millisecond
    face::port_out(0x40, 0x04);
  };
  {
    // Masked while interrupts were disabled; enabled, then unmasked.
    TestMachine test;
    State state;
    test.run([&] {
      state.machine = test.machine.get();
      install(state);
      face::port_out(0x21, 0x01);
      for (int i = 0; i < 1500; ++i) face::port_out(0x80, 0);  // an edge passes
      face::enable_interrupts();
      for (int i = 0; i < 100; ++i) face::port_out(0x80, 0);
      EXPECT_TRUE(state.at.empty());
      face::port_out(0x21, 0x00);
      const int64_t unmasked = test.machine->clock().now_ns();
      face::port_out(0x80, 0);
      ASSERT_EQ(state.at.size(), 1u) << "masked";
      EXPECT_LE(state.at[0] - unmasked, 1000);
    });
  }
  {
    // A handler that leaves its end-of-interrupt to the foreground.
    TestMachine test;
    State state;
    state.acknowledge = false;
    state.long_calls = 1;
    test.run([&] {
      state.machine = test.machine.get();
      install(state);
      face::enable_interrupts();
      while (state.at.empty()) face::port_out(0x80, 0);
      for (int i = 0; i < 100; ++i) face::port_out(0x80, 0);
      EXPECT_EQ(state.at.size(), 1u);
      face::port_out(0x20, 0x20);
      const int64_t acknowledged = test.machine->clock().now_ns();
      face::port_out(0x80, 0);
      ASSERT_EQ(state.at.size(), 2u) << "in service";
      EXPECT_LE(state.at[1] - acknowledged, 1000);
    });
  }
}

TEST(StopRequestTest, BeforeTheProgramOwnsTheTimerTheRunEndsAtTheNextContact) {
  TestMachine test;
  bool went_on = false;
  const pc::RunResult result = test.run([&] {
    for (int i = 0; i < 100; ++i) face::port_out(0x80, 0);  // a quiet stretch
    test.machine->request_stop();
    face::port_out(0x80, 0);
    went_on = true;
  });
  EXPECT_FALSE(went_on);
  EXPECT_EQ(result.exit_status, 0);
}

TEST(StopRequestTest, OnceTheProgramOwnsTheTimerItGetsAKeyToEndItsOwnWay) {
  TestMachine test;
  uint8_t key = 0;
  const pc::RunResult result = test.run([&] {
    face::disable_interrupts();
    point_timer_vector_at(face::interrupt_routine_address([](void*) {}, nullptr));
    face::enable_interrupts();
    test.machine->request_stop();
    EXPECT_EQ(face::dos_input_status(), 0xFF);
    key = face::dos_read_char_no_echo();
    face::dos_terminate(0);
  });
  EXPECT_EQ(key, 0x1B);
  EXPECT_TRUE(result.abort_message.empty());
  EXPECT_EQ(test.machine->timer_vector_owner(), pc::TimerVectorOwner::program);
}

TEST(StopRequestTest, AVectorIntoNowhereAbortsTheRunWithAMessage) {
  TestMachine test;
  const pc::RunResult result = test.run([&] {
    face::disable_interrupts();
    point_timer_vector_at({0x1234, 0x5678});
    face::enable_interrupts();
    test.machine->idle_until(100'000'000);
  });
  EXPECT_NE(result.exit_status, 0);
  EXPECT_NE(result.abort_message.find("where no code is"), std::string::npos);
}

// A timer handler that takes longer than the timer's period is followed by
// the next request at once, and the foreground never runs again (as on the
// real machine). A stop must still end the run: the program cannot take its
// key, so the run is given up a second after the stop; a program that gets
// a moment now and then takes the key itself, and the host's own giving up
// ends the run where it is.
TEST(StopRequestTest, AProgramThatItsTimerHandlerStarvesStillEnds) {
  enum class Ask { stop, give_up };
  struct Case {
    const char* what;
    Ask ask;
    int ask_call;    // the handler's call that asks
    int slow_every;  // every n-th call takes 1.5 ms, the others a microsecond
    int status;
    const char* message;  // a part of the abort message; "" for none
    int64_t most_ns;      // from the request to the run's end
  };
  const Case cases[] = {
      {"stop as the first slow call begins", Ask::stop, 1, 1, 3, "no time to end", 1'003'000'000},
      {"stop while every call is slow", Ask::stop, 1000, 1, 3, "no time to end", 1'003'000'000},
      {"stop while every other call is slow", Ask::stop, 1000, 2, 0, "", 10'000'000},
      {"given up while every call is slow", Ask::give_up, 1000, 1, 7, "given up", 3'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine test;
    struct State {
      const Case* c;
      pc::Machine* machine;
      int calls = 0;
      int64_t asked_ns = -1;
    } state{&c, nullptr};
    const pc::RunResult result = test.run([&] {
      state.machine = test.machine.get();
      auto handler = [](void* context) {
        State& s = *static_cast<State*>(context);
        face::port_out(0x20, 0x20);
        face::enable_interrupts();
        ++s.calls;
        if (s.calls == s.c->ask_call) {
          s.asked_ns = s.machine->clock().now_ns();
          if (s.c->ask == Ask::stop) s.machine->request_stop();
          if (s.c->ask == Ask::give_up) s.machine->give_up("given up", 7);
        }
        // However the machine fails, the test ends.
        if (s.machine->clock().now_ns() > 100'000'000'000) s.machine->give_up("hung", 99);
        if (s.calls % s.c->slow_every == 0) {
          for (int i = 0; i < 1500; ++i) face::port_out(0x80, 0);
        }
      };
      face::disable_interrupts();
      point_timer_vector_at(face::interrupt_routine_address(handler, &state));
      face::port_out(0x43, 0x36);
      face::port_out(0x40, 0xA9);  // a millisecond
      face::port_out(0x40, 0x04);
      face::enable_interrupts();
      for (;;) {
        if (face::dos_input_status() == 0xFF) {
          face::dos_read_char_no_echo();
          face::dos_terminate(0);
        }
        face::port_out(0x80, 0);
      }
    });
    EXPECT_EQ(result.exit_status, c.status) << result.abort_message;
    if (*c.message) {
      EXPECT_NE(result.abort_message.find(c.message), std::string::npos) << result.abort_message;
    } else {
      EXPECT_EQ(result.abort_message, "");
    }
    ASSERT_GE(state.asked_ns, 0);
    EXPECT_LE(test.machine->clock().now_ns() - state.asked_ns, c.most_ns);
  }
}

// Every factor gives costs the clock can add up: at least a nanosecond (so
// time always moves), and small enough that the largest cycle count the
// program can spend, in picoseconds, still fits 64 bits.
TEST(CostModelTest, ScalesToCostsThatNeitherStallNorOverflow) {
  const double factors[] = {pc::CostModel::slowest_cpu_speed,
                            1.0,
                            pc::CostModel::fastest_cpu_speed,
                            1e-17,  // once scaled past 64 bits into negative costs
                            1e-300,
                            1e300,
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  for (const double factor : factors) {
    const pc::CostModel costs = pc::CostModel::for_cpu_speed(factor);
    for (const int64_t cost :
         {costs.port_access_ns, costs.video_byte_write_ns, costs.video_byte_read_ns,
          costs.video_dword_write_ns, costs.service_call_ns, costs.cpu_cycle_ps}) {
      EXPECT_GE(cost, 1) << factor;
      EXPECT_LE(cost, std::numeric_limits<int64_t>::max() / UINT32_MAX) << factor;
    }
  }
  // Inside the accepted range the scaling is exact: nothing is cut off.
  const pc::CostModel slowest = pc::CostModel::for_cpu_speed(pc::CostModel::slowest_cpu_speed);
  EXPECT_EQ(slowest.cpu_cycle_ps, pc::CostModel{}.cpu_cycle_ps * 1000);
  EXPECT_EQ(slowest.service_call_ns, pc::CostModel{}.service_call_ns * 1000);
}

}  // namespace
