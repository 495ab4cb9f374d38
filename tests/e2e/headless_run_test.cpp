// The executable, run headless as a user would run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string output;
};

Outcome run(const std::string& arguments) {
  const std::string command = std::string(INTRO_EXECUTABLE) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class HeadlessRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("intro_e2e_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(HeadlessRunTest, RunsTheShowAndReportsHowItEnded) {
  const fs::path report = dir / "report.json";
  const fs::path trace = dir / "trace.jsonl";
  const fs::path shot = dir / "menu.png";
  const Outcome outcome =
      run("--headless --port 2 --seconds 3 --drive " + dir.string() + " --report " +
          report.string() + " --trace " + trace.string() + " --screenshot 0:" + shot.string());
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_EQ(outcome.output.rfind("Select GUS-port\r\n---------------\r\n1...210h\r\n", 0), 0u)
      << outcome.output;

  const std::string summary = read_file(report);
  for (const char* field :
       {"\"exit_status\": 0", "\"video_mode\": 3", "\"timer_divisor\": 65536",
        "\"timer_vector\": \"bios\"", "\"keys_left\": 0", "\"virtual_seconds\": 3.0"}) {
    EXPECT_NE(summary.find(field), std::string::npos) << field << " in " << summary;
  }
  const std::string events = read_file(trace);
  EXPECT_NE(events.find("\"event\": \"mode_set\", \"mode\": 13}"), std::string::npos);
  EXPECT_NE(events.find("\"event\": \"mode_set\", \"mode\": 19}"), std::string::npos);
  EXPECT_NE(events.find("\"event\": \"dos\", \"service\": 74}"), std::string::npos);
  EXPECT_NE(events.find("\"event\": \"program_end\", \"status\": 0}"), std::string::npos);
  std::istringstream lines(events);
  std::string line;
  while (std::getline(lines, line)) {
    EXPECT_EQ(line.rfind("{\"t\": ", 0), 0u) << line;
    EXPECT_NE(line.find("\"frame\": "), std::string::npos) << line;
  }
  EXPECT_TRUE(fs::exists(shot));
}

TEST_F(HeadlessRunTest, RefusesFaultsWithOneLineAndStatus2LeavingNoFiles) {
  const fs::path report = dir / "report.json";
  const std::string cases[] = {
      "--headless",
      "--bogus",
      "--headless --seconds 1 --drive " + (dir / "missing").string(),
      "--headless --seconds 1 --module " + (dir / "missing.mod").string(),
      "--headless --seconds 1 --report " + (dir / "no" / "such" / "report.json").string(),
      "--headless --seconds 1 --screenshot 5:" + (dir / "no" / "x.png").string(),
  };
  for (const std::string& arguments : cases) {
    const Outcome outcome = run(arguments + " --trace " + (dir / "trace.jsonl").string());
    EXPECT_EQ(outcome.status, 2) << arguments << ": " << outcome.output;
    EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1) << outcome.output;
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(HeadlessRunTest, AWaitForAKeyNoOptionGivesEndsWithAMessage) {
  const Outcome outcome = run("--headless --seconds 2 --drive " + dir.string());
  EXPECT_NE(outcome.status, 0);
  EXPECT_NE(outcome.output.find("--port"), std::string::npos) << outcome.output;
}

}  // namespace
