#include "host/pipeline/pipeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// What the machine was asked to do.
class FakeMachine : public pc::MachineInput {
 public:
  void press_key(uint8_t, uint8_t) override {}
  void request_stop() override { ++stops; }
  void give_up(const std::string& message, int exit_status) override {
    given_up.push_back(message + " " + std::to_string(exit_status));
  }
  int stops = 0;
  std::vector<std::string> given_up;
};

class Sink : public PictureSink, public AudioBlockSink {
 public:
  explicit Sink(int64_t every = 1) : every_(every) {}
  bool wants_picture(int64_t frame_number) const override { return frame_number % every_ == 0; }
  void picture(const pc::Picture& picture) override { frames.push_back(picture.frame_number); }
  bool failed() const override { return fail; }
  void audio_block(const pc::AudioBlock& block) override { blocks.push_back(block.end_ns); }
  std::vector<int64_t> frames;
  std::vector<int64_t> blocks;
  bool fail = false;

 private:
  int64_t every_;
};

class Shown : public Presenter {
 public:
  bool wants_picture(int64_t) const override { return true; }
  void present(const pc::Picture& picture) override { frames.push_back(picture.frame_number); }
  void console_output(std::string_view bytes) override { console += bytes; }
  void pace(int64_t now_ns, pc::MachineInput&) override { paced.push_back(now_ns); }
  std::vector<int64_t> frames;
  std::vector<int64_t> paced;
  std::string console;
};

// Retraces 0 to 5, each 10 ns long, with their sound, as the machine hands
// them up.
void run_retraces(Pipeline& pipeline, pc::MachineInput& machine) {
  for (int64_t n = 0; n < 6; ++n) {
    pc::Picture picture;
    picture.frame_number = n;
    picture.time_ns = n * 10;
    if (pipeline.wants_picture(n)) pipeline.present(picture);
    pc::AudioBlock block;
    block.end_ns = n * 10;
    pipeline.audio(block);
    pipeline.pace(n * 10, machine);
  }
}

TEST(Pipeline, EveryOutputAndThenThePresenterFromTheRunsStart) {
  struct Case {
    const char* name;
    int64_t first_frame;
    std::vector<int64_t> every_frame;   // a sink from the start: frames, video
    std::vector<int64_t> screenshot;    // a sink from power-on, of every other frame
    std::vector<int64_t> shown;         // the presenter's pictures
    std::vector<int64_t> paced;         // and its pacing points
    std::vector<int64_t> sound_blocks;  // blocks for a sink from the start
  };
  const Case cases[] = {
      {"from power-on",
       0,
       {0, 1, 2, 3, 4, 5},
       {0, 2, 4},
       {0, 1, 2, 3, 4, 5},
       {0, 10, 20, 30, 40, 50},
       {0, 10, 20, 30, 40, 50}},
      {"from frame 3", 3, {3, 4, 5}, {0, 2, 4}, {3, 4, 5}, {30, 40, 50}, {40, 50}},
  };
  for (const Case& c : cases) {
    Shown shown;
    Pipeline pipeline(shown);
    Sink every, screenshot(2), sound, converter;
    pipeline.add_picture_sink(every);
    pipeline.add_picture_sink(screenshot, Pipeline::From::power_on);
    pipeline.add_audio_sink(sound, Pipeline::From::start);
    pipeline.add_audio_sink(converter);
    pipeline.set_start(c.first_frame, c.first_frame * 10);
    FakeMachine machine;
    run_retraces(pipeline, machine);
    EXPECT_EQ(every.frames, c.every_frame) << c.name;
    EXPECT_EQ(screenshot.frames, c.screenshot) << c.name;
    EXPECT_EQ(shown.frames, c.shown) << c.name;
    EXPECT_EQ(shown.paced, c.paced) << c.name;
    EXPECT_EQ(sound.blocks, c.sound_blocks) << c.name;
    EXPECT_EQ(converter.blocks.size(), 6u) << c.name << ": the converter hears everything";
    EXPECT_EQ(machine.stops, 0) << c.name;
  }
}

TEST(Pipeline, PicturesNobodyWantsAreNotAskedFor) {
  Presenter nobody;  // a headless run shows nothing
  Pipeline pipeline(nobody);
  Sink screenshot(4);
  pipeline.add_picture_sink(screenshot, Pipeline::From::power_on);
  EXPECT_TRUE(pipeline.wants_picture(4));
  EXPECT_FALSE(pipeline.wants_picture(5));
}

TEST(Pipeline, ConsoleOutputGoesToThePresenterFromPowerOn) {
  Shown shown;
  Pipeline pipeline(shown);
  pipeline.set_start(100, 1000);
  pipeline.console_output("Select GUS-port");
  EXPECT_EQ(shown.console, "Select GUS-port");
}

TEST(Pipeline, ASignalOrAFailedOutputStopsTheShowOnce) {
  for (const bool by_signal : {true, false}) {
    Shown shown;
    Pipeline pipeline(shown);
    Sink output;
    pipeline.add_picture_sink(output);
    FakeMachine machine;
    pipeline.pace(0, machine);
    EXPECT_EQ(machine.stops, 0);
    if (by_signal) {
      pipeline.request_stop_from_signal();
    } else {
      output.fail = true;
    }
    pipeline.pace(10, machine);
    pipeline.pace(20, machine);
    EXPECT_EQ(machine.stops, 1) << (by_signal ? "signal" : "failed output");
  }
}

TEST(Pipeline, PastTheDeadlineTheRunIsGivenUpOnce) {
  Presenter nobody;
  Pipeline pipeline(nobody);
  pipeline.set_deadline(100, "too late");
  FakeMachine machine;
  pipeline.pace(100, machine);
  EXPECT_TRUE(machine.given_up.empty());
  pipeline.pace(101, machine);
  pipeline.pace(102, machine);
  EXPECT_EQ(machine.given_up, std::vector<std::string>{"too late 3"});
}

// A stopped show that does not end (its program slow to test the keyboard)
// is given up 10 s later, whoever stopped it; an earlier deadline stays.
TEST(Pipeline, AStopThatTheShowDoesNotTakeIsGivenUpTenSecondsLater) {
  // Stops its machine at virtual time 1 s, as a window closed then does.
  class Closed : public Presenter {
   public:
    explicit Closed(bool closes) : closes_(closes) {}
    void pace(int64_t now_ns, pc::MachineInput& input) override {
      if (closes_ && now_ns == 1'000'000'000) input.request_stop();
    }

   private:
    bool closes_;
  };
  struct Case {
    const char* what;
    bool by_signal;
    int64_t deadline_ns;  // -1: none
    int64_t given_up_after_ns;
    const char* message;
  };
  const Case cases[] = {
      {"a signal", true, -1, 11'000'000'000, "the program did not end within 10 s of the stop 3"},
      {"the presenter", false, -1, 11'000'000'000,
       "the program did not end within 10 s of the stop 3"},
      {"a later deadline", true, 20'000'000'000, 11'000'000'000,
       "the program did not end within 10 s of the stop 3"},
      {"an earlier deadline", false, 5'000'000'000, 5'000'000'000, "the last key 3"},
  };
  for (const Case& c : cases) {
    Closed window(!c.by_signal);
    Pipeline pipeline(window);
    if (c.deadline_ns >= 0) pipeline.set_deadline(c.deadline_ns, "the last key");
    FakeMachine machine;
    for (int64_t t = 0; t <= 30'000'000'000; t += 500'000'000) {
      if (c.by_signal && t == 1'000'000'000) pipeline.request_stop_from_signal();
      pipeline.pace(t, machine);
      const bool due = t > c.given_up_after_ns;
      ASSERT_EQ(machine.given_up.size(), due ? 1u : 0u) << c.what << " at " << t;
    }
    EXPECT_EQ(machine.stops, 1) << c.what;
    EXPECT_EQ(machine.given_up.front(), c.message) << c.what;
  }
}

}  // namespace
}  // namespace host
