// --from: every output starts later, and is exactly the same stretch of an
// uninterrupted run, sample for sample and frame for frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/intro_process.h"

namespace {

namespace fs = std::filesystem;

using e2e::Outcome;
using e2e::read_file;
using e2e::run;
using e2e::run_shell;

// A display frame lasts 1796/125875 s; frame n starts at n times that.
int64_t first_frame_at_seconds(double seconds) {
  const auto t_ns = static_cast<int64_t>(seconds * 1e9 + 0.5);
  int64_t n = 0;
  while (static_cast<__int128>(n) * 1796 * 1'000'000'000 / 125875 < t_ns) ++n;
  return n;
}
int64_t first_audio_frame(int64_t frame) {
  const auto start_ns =
      static_cast<int64_t>(static_cast<__int128>(frame) * 1796 * 1'000'000'000 / 125875);
  return (start_ns * 48000 + 999'999'999) / 1'000'000'000;
}

std::vector<std::string> lines_from_frame(const std::string& trace, int64_t first) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find("\"frame\": ");
    if (at != std::string::npos && std::stoll(line.substr(at + 9)) >= first) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> frame_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FromRunTest : public e2e::FolderTest {
 protected:
  // The outputs of a run into `name`/ (created), with `extra` options.
  Outcome run_into(const std::string& name, const std::string& extra) {
    const fs::path out = dir / name;
    fs::create_directories(out / "frames");
    return run("--headless --port 2 --seconds 2.5 --drive " + dir.string() + " --wav " +
               (out / "show.wav").string() + " --trace " + (out / "trace.jsonl").string() +
               " --frames " + (out / "frames").string() + " --video " +
               (out / "show.mkv").string() + " --video-size 160x120 " + extra);
  }
  // The video's pictures and sound, decoded.
  std::string decoded(const std::string& name, const char* what) {
    const fs::path raw = dir / (name + "." + what);
    const Outcome outcome =
        run_shell("ffmpeg -v error -i " + (dir / name / "show.mkv").string() +
                  (std::string(what) == "rgb" ? " -map 0:v -f rawvideo -pix_fmt rgb24 "
                                              : " -map 0:a -f s16le ") +
                  raw.string());
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    return read_file(raw);
  }
};

TEST_F(FromRunTest, EveryOutputIsTheSameStretchOfAnUninterruptedRun) {
  ASSERT_EQ(run_into("whole", "").status, 0);
  const std::string whole_trace = read_file(dir / "whole" / "trace.jsonl");
  // The title's first frame shows its mode set, 13h.
  const size_t title = whole_trace.find("\"event\": \"mode_set\", \"mode\": 19");
  ASSERT_NE(title, std::string::npos);
  const size_t title_line = whole_trace.rfind('\n', title) + 1;
  const int64_t title_frame =
      std::stoll(whole_trace.substr(whole_trace.find("\"frame\": ", title_line) + 9));
  const std::string whole_wav = read_file(dir / "whole" / "show.wav").substr(44);
  const std::string whole_rgb = decoded("whole", "rgb");
  const std::string whole_sound = decoded("whole", "s16le");
  constexpr size_t picture_bytes = 160 * 120 * 3;

  struct Case {
    const char* from;
    int64_t first_frame;
  };
  const Case cases[] = {
      {"title", title_frame},
      {"1.5", first_frame_at_seconds(1.5)},
      {"0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const std::string name = std::string("from_") + c.from;
    const Outcome outcome = run_into(name, std::string("--from ") + c.from);
    ASSERT_EQ(outcome.status, 0) << outcome.output;

    const std::string wav = read_file(dir / name / "show.wav").substr(44);
    const size_t skipped = static_cast<size_t>(first_audio_frame(c.first_frame)) * 4;
    ASSERT_LT(skipped, whole_wav.size());
    EXPECT_TRUE(wav == whole_wav.substr(skipped)) << wav.size() << " bytes of sound";

    std::vector<std::string> frames_after;
    for (const std::string& frame : frame_names(dir / "whole" / "frames")) {
      if (std::stoll(frame) >= c.first_frame) frames_after.push_back(frame);
    }
    ASSERT_EQ(frame_names(dir / name / "frames"), frames_after);
    for (const std::string& frame : frames_after) {
      EXPECT_EQ(read_file(dir / name / "frames" / frame),
                read_file(dir / "whole" / "frames" / frame))
          << frame;
    }

    EXPECT_EQ(lines_from_frame(read_file(dir / name / "trace.jsonl"), 0),
              lines_from_frame(whole_trace, c.first_frame));

    const std::string rgb = decoded(name, "rgb");
    EXPECT_TRUE(rgb == whole_rgb.substr(static_cast<size_t>(c.first_frame) * picture_bytes))
        << rgb.size() / picture_bytes << " pictures";
    const std::string sound = decoded(name, "s16le");
    EXPECT_TRUE(sound == whole_sound.substr(skipped)) << sound.size() << " bytes of sound";
  }
}

TEST_F(FromRunTest, RefusesWhatCannotStartInOneLine) {
  struct Case {
    const char* arguments;
    const char* says;
  };
  const Case cases[] = {
      {"--headless --seconds 5 --from moire", "--from needs --port D"},
      // The scenes' names are the program's: a name is looked up in the scan,
      // and one it did not find is answered with those it did.
      {"--headless --port 2 --seconds 200 --from nowhere",
       "not a time or a scene (title, digits, page1, moire, page2, gears, page3)"},
      {"--headless --port 2 --seconds 5 --from nowhere",
       "the show ends before that scene (scenes found: title)"},
      {"--headless --port 2 --seconds 5 --from -1", "not a time or a scene"},
      {"--headless --port 2 --seconds 5 --from 6", "starts after --seconds"},
      {"--headless --port 2 --seconds 5 --from moire", "the show ends before that scene"},
      {"--headless --port 2 --seconds 100 --key-at 1 --from moire",
       "the show ends before that scene"},
      // So slow that the timer interrupt leaves the program no time once the
      // music starts: the scan ends where the run would be given up, or at
      // its own bound.
      {"--headless --port 2 --seconds 5 --cpu-speed 0.001 --from moire",
       "the show does not reach that scene within 15 s"},
      {"--headless --port 2 --seconds 100000 --cpu-speed 0.001 --from moire",
       "the show does not reach that scene (no video mode was set for 10800 s)"},
  };
  for (const Case& c : cases) {
    const Outcome outcome =
        run_shell(std::string("timeout -s KILL 60 ") + INTRO_EXECUTABLE + " " + c.arguments);
    EXPECT_EQ(outcome.status, 2) << c.arguments;
    EXPECT_NE(outcome.output.find(c.says), std::string::npos)
        << c.arguments << ": " << outcome.output;
    EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1) << outcome.output;
  }
}

}  // namespace
