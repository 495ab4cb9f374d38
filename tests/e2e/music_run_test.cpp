// The shipped module played by the executable: the trace shows the replay
// start, every row read and the stop, and the report the card left quiet.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "tests/e2e/intro_process.h"

namespace {

namespace fs = std::filesystem;

using e2e::read_file;

// Its folder goes with it however the test ends.
class MusicRunTest : public e2e::FolderTest {};

TEST_F(MusicRunTest, TheTraceFollowsTheReplayAndTheReportTheCard) {
  const fs::path trace = dir / "trace.jsonl";
  const fs::path report = dir / "report.json";
  const std::string command = std::string(INTRO_EXECUTABLE) +
                              " --headless --port 2 --seconds 4 --trace " + trace.string() +
                              " --report " + report.string() + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::istringstream lines(read_file(trace));
  std::string line;
  int starts = 0, stops = 0, rows = 0;
  int expected_row = 0;
  bool after_stop = false;
  const std::regex row_line(
      R"("event": "replay_row", "order_pos": (\d+), "pattern": (\d+), "row": (\d+))");
  while (std::getline(lines, line)) {
    std::smatch match;
    if (line.find("\"replay_start\"") != std::string::npos) ++starts;
    if (line.find("\"replay_stop\"") != std::string::npos) {
      ++stops;
      after_stop = true;
    }
    if (std::regex_search(line, match, row_line)) {
      EXPECT_FALSE(after_stop);
      EXPECT_EQ(starts, 1);
      // The shipped song starts at its first position and reads its rows in
      // order (speed 6 at 52 ticks a second: about 8.7 rows a second).
      if (match[1] == "0") EXPECT_EQ(std::stoi(match[3]), expected_row++);
      ++rows;
    }
  }
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(stops, 1);
  EXPECT_GT(rows, 20);
  EXPECT_LT(rows, 40);

  const std::string summary = read_file(report);
  EXPECT_NE(summary.find("\"line_output\": false"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\"voices_running\": 0"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\"timer_vector\": \"bios\""), std::string::npos) << summary;
}

}  // namespace
