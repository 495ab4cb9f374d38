// Show control on the stand-in PC: the menu, the key tests and the way out.
#include "intro/show/show.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "intro/intro.h"
#include "pc/machine.h"
#include "pc/trace.h"
#include "pc/vga/vga.h"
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

// The scene announcements and mode sets of a run, in order.
class SceneTrace : public pc::TraceSink {
 public:
  struct Event {
    std::string name;  // a scene's, or empty for a mode set
    int64_t number;    // the scene's number, or the mode
    int64_t time_ns;
    int64_t frame;
  };
  void record(int64_t time_ns, int64_t frame, std::string_view event,
              std::initializer_list<pc::TraceField> fields) override {
    if (event != "scene" && event != "mode_set") return;
    Event noted{"", -1, time_ns, frame};
    for (const pc::TraceField& field : fields) {
      if (field.is_text && field.key == "name") noted.name = field.text_value;
      if (!field.is_text && (field.key == "number" || field.key == "mode")) {
        noted.number = field.number_value;
      }
    }
    if (event == "scene") EXPECT_FALSE(noted.name.empty()) << "a scene without its name";
    events.push_back(noted);
  }
  std::vector<Event> events;
};

struct TracedShow {
  TracedShow() : machine(std::make_unique<pc::Machine>(pc::MachineConfig{}, host, drive, &trace)) {}
  pc::RunResult run(std::function<void()> code) {
    return machine->run([](void* run) { (*static_cast<std::function<void()>*>(run))(); }, &code);
  }
  testing_support::MemoryDrive drive;
  testing_support::RecordingHost host;
  SceneTrace trace;
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<intro::Intro> program = std::make_unique<intro::Intro>();
};

TEST(ShowTest, AnAnnouncementCarriesTheScenesNameAndNumberAndTakesNoTime) {
  TracedShow show;
  show.run([&] {
    const int64_t start = show.machine->clock().now_ns();
    intro::announce_scene(intro::ShowScene::moire);
    intro::announce_scene(intro::ShowScene::page3);
    EXPECT_EQ(show.machine->clock().now_ns(), start);
  });
  ASSERT_EQ(show.trace.events.size(), 2u);
  EXPECT_EQ(show.trace.events[0].name, "moire");
  EXPECT_EQ(show.trace.events[0].number, 3);
  EXPECT_EQ(show.trace.events[1].name, "page3");
  EXPECT_EQ(show.trace.events[1].number, 6);
}

// Each scene is announced just before it sets its video mode: nothing
// between the two but the BIOS call, so the retrace after the mode set, the
// scene's first picture, is the one after the announcement too.
TEST(ShowTest, AnnouncesEveryScenePassAfterPassJustBeforeItsModeSet) {
  TracedShow show;
  show.machine->keyboard().schedule({10 * ms, '2'});
  show.machine->keyboard().schedule({115'000 * ms, ' '});
  show.run([&] { intro::program_entry(*show.program); });
  constexpr int planar = pc::video_mode::planar_320x200;
  constexpr int linear = pc::video_mode::linear_320x200;
  struct Expected {
    const char* name;
    int64_t number;
    int mode;
  };
  // The first pass, and the second's first scene.
  const Expected expected[] = {{"title", 0, linear}, {"digits", 1, planar}, {"page1", 2, linear},
                               {"moire", 3, planar}, {"page2", 4, linear},  {"gears", 5, planar},
                               {"page3", 6, linear}, {"digits", 1, planar}};
  const std::vector<SceneTrace::Event>& events = show.trace.events;
  size_t found = 0;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].name.empty()) continue;
    ASSERT_LT(found, std::size(expected)) << "more scenes than expected: " << events[i].name;
    const Expected& scene = expected[found++];
    EXPECT_EQ(events[i].name, scene.name);
    EXPECT_EQ(events[i].number, scene.number) << scene.name;
    ASSERT_LT(i + 1, events.size()) << scene.name;
    const SceneTrace::Event& mode_set = events[i + 1];
    EXPECT_TRUE(mode_set.name.empty()) << scene.name << ": the next event is not its mode set";
    EXPECT_EQ(mode_set.number, scene.mode) << scene.name;
    EXPECT_EQ(mode_set.time_ns - events[i].time_ns, pc::CostModel{}.service_call_ns) << scene.name;
    EXPECT_EQ(mode_set.frame, events[i].frame) << scene.name;
  }
  EXPECT_EQ(found, std::size(expected));
}

}  // namespace
