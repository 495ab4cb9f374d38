// Show control on the stand-in PC: the menu, the key tests and the way out.
#include "intro/show/show.h"

#include <gtest/gtest.h>

#include <memory>

#include "intro/intro.h"
#include "tests/support/test_machine.h"

namespace {

using testing_support::TestMachine;

constexpr int64_t ms = 1'000'000;

struct ShowRun {
  explicit ShowRun(pc::MachineConfig config = {}) : test(config) {}
  pc::RunResult run() {
    return test.run([this] { intro::program_entry(*program); });
  }
  void key(int64_t at_ns, char ascii) {
    test.machine->keyboard().schedule({at_ns, static_cast<uint8_t>(ascii)});
  }
  TestMachine test;
  std::unique_ptr<intro::Intro> program = std::make_unique<intro::Intro>();
};

TEST(ShowTest, PrintsTheMenuExactlyThroughDos) {
  ShowRun show;
  show.key(10 * ms, '2');
  show.key(500 * ms, ' ');
  show.run();
  EXPECT_EQ(show.test.host.console,
            "Select GUS-port\r\n---------------\r\n1...210h\r\n2...220h\r\n3...230h\r\n"
            "4...240h\r\n5...250h\r\n6...260h\r\n7...270h\r\n8...280h\r\n");
  const std::vector<int64_t> services = show.test.trace.dos_services();
  ASSERT_GE(services.size(), 3u);
  EXPECT_EQ(services[0], 0x4A);
  EXPECT_EQ(services[1], 0x09);
  EXPECT_EQ(services[2], 0x07);
}

TEST(ShowTest, TheMenuTakesDigitsZeroToEightAndIgnoresEverythingElse) {
  struct Case {
    const char* keys;
    uint16_t port;
  };
  const Case cases[] = {
      {"2", 0x220}, {"0", 0x200}, {"8", 0x280}, {"9\ra7", 0x270}, {"Q 1", 0x210},
  };
  for (const Case& c : cases) {
    ShowRun show;
    int64_t at = 10 * ms;
    for (const char* k = c.keys; *k; ++k, at += 10 * ms) show.key(at, *k);
    show.key(2000 * ms, ' ');
    show.run();
    EXPECT_EQ(show.program->music.gus_base_port, c.port) << c.keys;
  }
}

TEST(ShowTest, AKeyDuringAWaitEndsTheShowWithinAFrame) {
  ShowRun show;
  show.key(10 * ms, '2');
  const int64_t key_at = 3000 * ms;
  show.key(key_at, 'x');
  const pc::RunResult result = show.run();
  EXPECT_TRUE(result.abort_message.empty());
  EXPECT_EQ(result.exit_status, 0);
  const int64_t ended = show.test.machine->clock().now_ns();
  EXPECT_GE(ended, key_at);
  EXPECT_LT(ended - key_at, 15 * ms);  // one frame is 14.27 ms
}

TEST(ShowTest, AKeyTypedRightAfterTheDigitEndsTheShowAtTheFirstKeyTest) {
  ShowRun show;
  show.key(10 * ms, '2');
  show.key(11 * ms, ' ');
  show.run();
  // Start-up runs without key tests; the first test follows the first frame
  // the show waits for.
  std::vector<int64_t> services = show.test.trace.dos_services();
  ASSERT_GE(services.size(), 4u);
  EXPECT_EQ(services[services.size() - 3], 0x0B);  // the key test that found it
  EXPECT_EQ(services[services.size() - 2], 0x07);  // the key taken
  EXPECT_EQ(services.back(), 0x4C);
  int key_tests = 0;
  for (int64_t s : services) key_tests += s == 0x0B;
  EXPECT_EQ(key_tests, 1);
}

TEST(ShowTest, TheEndLeavesTextModeTheBiosTimerAndAnEmptyBuffer) {
  ShowRun show;
  show.key(10 * ms, '2');
  show.key(1500 * ms, 'x');
  show.run();
  pc::Machine& machine = *show.test.machine;
  EXPECT_EQ(machine.vga().mode(), 0x03);
  EXPECT_EQ(machine.pit().divisor(), 65536u);
  EXPECT_EQ(machine.timer_vector_owner(), pc::TimerVectorOwner::bios);
  EXPECT_EQ(machine.keyboard().keys_waiting(), 0);
  EXPECT_EQ(show.test.trace.events.back().name, "program_end");
}

TEST(ShowTest, StartUpSwitchesModesInOrder) {
  ShowRun show;
  show.key(10 * ms, '2');
  show.key(1500 * ms, 'x');
  show.run();
  std::vector<int64_t> modes;
  for (const auto& event : show.test.trace.events) {
    if (event.name == "mode_set") modes.push_back(event.numbers.at("mode"));
  }
  ASSERT_GE(modes.size(), 3u);
  EXPECT_EQ(modes[0], 0x0D);
  EXPECT_EQ(modes[1], 0x13);
  EXPECT_EQ(modes.back(), 0x03);
}

TEST(ShowTest, ARefusedMemoryResizeEndsAtOnceWithDosCode) {
  pc::MachineConfig config;
  config.program_segment = 0x5500;  // too little memory left for 20000 paragraphs
  ShowRun show(config);
  show.key(10 * ms, '2');
  const pc::RunResult result = show.run();
  EXPECT_EQ(result.exit_status, 8);
  EXPECT_TRUE(show.test.host.console.empty());
  const std::vector<int64_t> services = show.test.trace.dos_services();
  EXPECT_EQ(services, (std::vector<int64_t>{0x4A, 0x4C}));
}

TEST(ShowTest, PacesAtTheRetraceAndTestsTheKeyboardOncePerFrame) {
  ShowRun show;
  show.key(10 * ms, '2');
  show.key(10'000 * ms, 'x');
  show.run();
  std::vector<const testing_support::RecordingTrace::Event*> key_tests;
  for (const auto& event : show.test.trace.events) {
    if (event.name == "dos" && event.numbers.at("service") == 0x0B) key_tests.push_back(&event);
  }
  ASSERT_FALSE(key_tests.empty());
  // Every key test follows the start of a retrace closely.
  for (const auto* test : key_tests) {
    EXPECT_LT(test->time_ns - pc::Vga::retrace_start_ns(test->frame - 1), 1 * ms);
  }
  // The first logo is held for 4 s from the first key test on, one test a
  // frame (drawing the title's pictures tests no key, so a longer stretch
  // would count fewer).
  const int64_t first = key_tests.front()->time_ns;
  int in_three_seconds = 0;
  for (const auto* test : key_tests) in_three_seconds += test->time_ns < first + 3000 * ms;
  EXPECT_NEAR(in_three_seconds, 70.086 * 3, 2);
}

}  // namespace
