// A whole-show regression: the title and the first pass of the show cycle,
// with the shipped module, as one hash of the pictures (pixels, palette and
// mode of every retrace) and one of the card's sound for each virtual
// second. It catches any unintended change to what the show looks or sounds
// like, and names the first second that differs. After an intended change,
// regenerate it with INTRO_UPDATE_GOLDEN=1 and explain the change in the
// commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "pc/machine.h"
#include "tests/support/test_machine.h"

namespace {

constexpr int seconds_covered = 125;  // the title and the whole first pass
constexpr int64_t ns_per_second = 1'000'000'000;

// FNV-1a, 64 bits: small and stable.
struct Hash {
  uint64_t value = 1469598103934665603ull;
  void add(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
  }
};

// Hashes every picture and every sound block into the second it ends in.
class HashingHost : public pc::HostLink {
 public:
  void present(const pc::Picture& picture) override {
    Hash& hash = second(picture.time_ns).pictures;
    hash.add(picture.pixels.data(), picture.pixels.size());
    hash.add(picture.dac.data(), picture.dac.size());
    hash.add(&picture.video_mode, 1);
  }
  void audio(const pc::AudioBlock& block) override {
    second(block.end_ns)
        .sound.add(reinterpret_cast<const uint8_t*>(block.samples), block.frames * 4);
  }
  struct Second {
    Hash pictures;
    Hash sound;
  };
  std::vector<Second> seconds;

 private:
  Second& second(int64_t time_ns) {
    const size_t index = static_cast<size_t>(time_ns / ns_per_second);
    if (seconds.size() <= index) seconds.resize(index + 1);
    return seconds[index];
  }
};

void run_show(void* program) {
  intro::program_entry(*static_cast<intro::Intro*>(program));
}

std::string show_hashes() {
  testing_support::MemoryDrive drive;
  drive.add("QUIBBART.MOD", testing_support::read_host_file(SHIPPED_MODULE));
  HashingHost host;
  pc::MachineConfig config;
  config.menu_digit = 2;
  pc::Machine machine(config, host, drive);
  machine.keyboard().schedule({seconds_covered * ns_per_second, ' '});
  auto program = std::make_unique<intro::Intro>();
  machine.run(run_show, program.get());
  std::string text;
  char line[80];
  for (int s = 0; s < seconds_covered; ++s) {
    const HashingHost::Second& second = host.seconds.at(static_cast<size_t>(s));
    std::snprintf(line, sizeof line, "%3d %016" PRIx64 " %016" PRIx64 "\n", s,
                  second.pictures.value, second.sound.value);
    text += line;
  }
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The hashes against the golden's, line by line and in number: a golden that
// is empty, short or long fails as a changed line does.
testing::AssertionResult same_as_golden(const std::string& hashes, const std::string& golden) {
  const std::vector<std::string> got = lines_of(hashes), want = lines_of(golden);
  for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
    if (got[i] != want[i]) {
      return testing::AssertionFailure()
             << "the first second that differs (second, pictures, sound): got " << got[i]
             << ", the golden has " << want[i];
    }
  }
  if (got.size() != want.size()) {
    return testing::AssertionFailure()
           << got.size() << " seconds of hashes, the golden has " << want.size();
  }
  return testing::AssertionSuccess();
}

TEST(ShowRegressionTest, TheComparisonTakesOnlyTheWholeGolden) {
  const std::string hashes = "  0 aa 11\n  1 bb 22\n";
  struct Case {
    const char* golden;
    bool same;
  };
  const Case cases[] = {
      {"  0 aa 11\n  1 bb 22\n", true},
      {"", false},
      {"  0 aa 11\n", false},
      {"  0 aa 11\n  1 bb 22\n  2 cc 33\n", false},
      {"  0 aa 11\n  1 bb 23\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<bool>(same_as_golden(hashes, c.golden)), c.same) << c.golden;
  }
}

TEST(ShowRegressionTest, MatchesTheGoldenHashes) {
  const std::string path = std::string(GOLDEN_DIR) + "/show_hashes.txt";
  const std::string hashes = show_hashes();
  if (std::getenv("INTRO_UPDATE_GOLDEN")) {
    std::ofstream(path) << hashes;
    GTEST_SKIP() << "wrote " << path;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << path << " is missing: run with INTRO_UPDATE_GOLDEN=1";
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_TRUE(same_as_golden(hashes, golden.str()));
}

}  // namespace
