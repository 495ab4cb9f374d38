// Videos the executable makes headless, looked at as a user would: with
// ffprobe and ffmpeg from Debian's ffmpeg package.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/intro_process.h"

namespace {

namespace fs = std::filesystem;

using e2e::Outcome;
using e2e::read_file;
using e2e::run;
using e2e::run_shell;

class VideoRunTest : public e2e::FolderTest {};

// The display's frame period, 1796/125875 s (449 lines of 800 dots at 25.175 MHz).
constexpr int64_t period_numerator = 1796, period_denominator = 125875;

// What ffprobe says of a file: one map of fields per stream ("video",
// "audio") and one for the container ("format").
std::map<std::string, std::map<std::string, std::string>> probe(const fs::path& path) {
  const Outcome outcome = run_shell(
      "ffprobe -v error -count_packets -show_entries "
      "stream=codec_type,codec_name,width,height,r_frame_rate,sample_rate,channels,nb_read_"
      "packets:format=duration -of compact=p=0 " +
      path.string());
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  std::map<std::string, std::map<std::string, std::string>> found;
  size_t line_start = 0;
  while (line_start < outcome.output.size()) {
    const size_t line_end = outcome.output.find('\n', line_start);
    const std::string line = outcome.output.substr(line_start, line_end - line_start);
    line_start = line_end == std::string::npos ? outcome.output.size() : line_end + 1;
    std::map<std::string, std::string> fields;
    size_t at = 0;
    while (at < line.size()) {
      const size_t bar = std::min(line.find('|', at), line.size());
      const std::string field = line.substr(at, bar - at);
      const size_t equals = field.find('=');
      if (equals != std::string::npos) fields[field.substr(0, equals)] = field.substr(equals + 1);
      at = bar + 1;
    }
    const std::string kind = fields.count("codec_type") ? fields["codec_type"] : "format";
    if (!fields.empty()) found[kind] = fields;
  }
  return found;
}

double ratio(const std::string& text) {
  const size_t slash = text.find('/');
  return std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

// A number in the run's JSON report.
double report_number(const fs::path& report, const std::string& field) {
  const std::string summary = read_file(report);
  const size_t at = summary.find("\"" + field + "\": ");
  EXPECT_NE(at, std::string::npos) << field << " in " << summary;
  return at == std::string::npos ? 0 : std::stod(summary.substr(at + field.size() + 4));
}

TEST_F(VideoRunTest, AShortVideoHasTheStreamsSizeRateAndLengthAskedFor) {
  struct Case {
    const char* name;
    const char* options;
    const char* video_codec;
    const char* audio_codec;
    int width, height;
    int fps;  // 0: the display's own rate
  };
  const Case cases[] = {
      {"show.mp4", "", "h264", "aac", 1600, 1200, 0},
      {"show.mkv", "", "ffv1", "flac", 1600, 1200, 0},
      {"wide.mp4", "--fps 60 --video-size 1440x1080", "h264", "aac", 1440, 1080, 60},
      {"slow.mkv", "--fps 30", "ffv1", "flac", 1600, 1200, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path video = dir / c.name;
    const fs::path report = dir / "report.json";
    const Outcome outcome = run("--headless --port 2 --seconds 3 --video " + video.string() + " " +
                                c.options + " --report " + report.string());
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    auto streams = probe(video);
    auto& picture = streams["video"];
    auto& sound = streams["audio"];
    EXPECT_EQ(picture["codec_name"], c.video_codec);
    EXPECT_EQ(sound["codec_name"], c.audio_codec);
    EXPECT_EQ(picture["width"], std::to_string(c.width));
    EXPECT_EQ(picture["height"], std::to_string(c.height));
    EXPECT_EQ(sound["sample_rate"], "48000");
    EXPECT_EQ(sound["channels"], "2");
    const double rate = c.fps ? c.fps : 1.0 * period_denominator / period_numerator;
    EXPECT_NEAR(ratio(picture["r_frame_rate"]), rate, 1e-3) << picture["r_frame_rate"];

    const double seconds = report_number(report, "virtual_seconds");
    EXPECT_NEAR(std::stod(streams["format"]["duration"]), seconds, 0.03);
    // Every retrace, or each output frame's share of them.
    const auto retraces = static_cast<int64_t>(report_number(report, "frames"));
    const int64_t frames =
        c.fps ? (retraces * period_numerator * c.fps + period_denominator - 1) / period_denominator
              : retraces;
    EXPECT_EQ(picture["nb_read_packets"], std::to_string(frames));
  }
}

// A PNG's pixels as RGB24.
bool read_png(const fs::path& path, int& width, int& height, std::vector<uint8_t>& rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

TEST_F(VideoRunTest, TheLosslessFileHoldsExactlyThePicturesOfEveryFrame) {
  const fs::path video = dir / "show.mkv";
  const fs::path frames = dir / "frames";
  // The port menu in text mode first, then the title in mode 13h.
  const Outcome outcome = run("--headless --key-at 0.3:2 --seconds 1.5 --video " + video.string() +
                              " --frames " + frames.string());
  ASSERT_EQ(outcome.status, 0) << outcome.output;

  constexpr int width = 1600, height = 1200;
  FILE* decoded = popen(
      ("ffmpeg -v error -i " + video.string() + " -f rawvideo -pix_fmt rgb24 -").c_str(), "r");
  ASSERT_TRUE(decoded);
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3);
  int count = 0, text_frames = 0, graphics_frames = 0;
  while (fread(frame.data(), 1, frame.size(), decoded) == frame.size()) {
    char name[16];
    std::snprintf(name, sizeof name, "%06d.png", count);
    int source_width = 0, source_height = 0;
    std::vector<uint8_t> source;
    ASSERT_TRUE(read_png(frames / name, source_width, source_height, source)) << name;
    const bool text = source_width == 720;
    (text ? text_frames : graphics_frames)++;
    // Graphics: every output pixel is its 5x6 block's source pixel. Text
    // (720x400): rows are whole (3 to a dot), and every column that lies
    // inside one dot is that dot; the others blend two.
    int faults = 0;
    for (int y = 0; y < height && faults < 3; ++y) {
      for (int x = 0; x < width && faults < 3; ++x) {
        const int sx = x * source_width / width;
        if (((x + 1) * source_width - 1) / width != sx) continue;
        const int sy = y * source_height / height;
        const uint8_t* got = &frame[(static_cast<size_t>(y) * width + x) * 3];
        const uint8_t* want = &source[(static_cast<size_t>(sy) * source_width + sx) * 3];
        if (std::memcmp(got, want, 3) != 0) {
          ADD_FAILURE() << name << " at " << x << "," << y;
          ++faults;
        }
      }
    }
    ++count;
  }
  pclose(decoded);
  EXPECT_EQ(count, std::distance(fs::directory_iterator(frames), fs::directory_iterator()));
  EXPECT_GT(text_frames, 0);
  EXPECT_GT(graphics_frames, 0);
}

TEST_F(VideoRunTest, TheLosslessFilesSoundIsTheWavsSampleForSample) {
  const fs::path video = dir / "show.mkv";
  const fs::path wav = dir / "show.wav";
  const fs::path raw = dir / "sound.raw";
  const Outcome outcome =
      run("--headless --port 2 --seconds 3 --video " + video.string() + " --wav " + wav.string());
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const Outcome decoded =
      run_shell("ffmpeg -v error -i " + video.string() + " -map 0:a -f s16le " + raw.string());
  ASSERT_EQ(decoded.status, 0) << decoded.output;
  const std::string from_video = read_file(raw);
  const std::string from_wav = read_file(wav).substr(44);  // after the header
  ASSERT_GE(from_video.size(), from_wav.size());
  EXPECT_TRUE(from_video.compare(0, from_wav.size(), from_wav) == 0);
  EXPECT_NE(from_wav.find_first_not_of('\0'), std::string::npos);  // the music plays
  // After the run's end only silence, to the end of the last picture's frame.
  EXPECT_LE(from_video.size() - from_wav.size(),
            48000u * 4 * period_numerator / period_denominator);
  EXPECT_EQ(from_video.find_first_not_of('\0', from_wav.size()), std::string::npos);
}

TEST_F(VideoRunTest, SigtermAndCtrlCLeaveACompletePlayableFile) {
  for (const char* signal : {"TERM", "INT"}) {
    SCOPED_TRACE(signal);
    const fs::path video = dir / (std::string(signal) + ".mp4");
    const fs::path trace = dir / (std::string(signal) + ".fifo");
    // The signal comes once the music has played its sixteenth row (about 2.3
    // virtual seconds in, whatever the machine's load), read from the trace
    // through a FIFO that is drained to the end.
    const std::string command =
        "mkfifo " + trace.string() + " && { timeout --foreground 120 " + INTRO_EXECUTABLE +
        " --headless --port 2 --seconds 100000 --video-size 320x240 --video " + video.string() +
        " --trace " + trace.string() +
        " >/dev/null & pid=$!; { grep -m1 -q '\"row\": 16}'; kill -" + signal +
        " $pid; cat >/dev/null; } <" + trace.string() + "; wait $pid; }";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(video.string() + ".partial"));
    auto streams = probe(video);
    EXPECT_GT(std::stod(streams["format"]["duration"]), 0.5);
    EXPECT_GT(std::stoi(streams["video"]["nb_read_packets"]), 30);
    // Decodes to the end without a complaint.
    const Outcome decoded = run_shell("ffmpeg -v error -i " + video.string() + " -f null -");
    EXPECT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.output, "");
  }
}

}  // namespace

namespace {

// The encoders come in a plugin beside the program; a program copied away
// from it still runs, and a video asked for says what is missing.
TEST_F(VideoRunTest, WithoutTheVideoPluginAVideoIsRefusedInOneLine) {
  fs::copy_file(INTRO_EXECUTABLE, dir / "intro");
  const Outcome plain = run_shell((dir / "intro").string() + " --version");
  EXPECT_EQ(plain.status, 0) << plain.output;
  const fs::path video = dir / "show.mp4";
  const Outcome outcome = run_shell((dir / "intro").string() +
                                    " --headless --port 2 --seconds 1 --video " + video.string());
  EXPECT_EQ(outcome.status, 2) << outcome.output;
  EXPECT_NE(outcome.output.find("libintro_video.so"), std::string::npos) << outcome.output;
  EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1) << outcome.output;
  EXPECT_FALSE(fs::exists(video));
}

}  // namespace

namespace {

// An MP4 cannot be streamed to a FIFO (the muxer seeks back for its index):
// the run says so in its own one line, with ffmpeg's words in it, and no
// line of ffmpeg's own ("[mp4 @ 0x...] ...") beside it.
TEST_F(VideoRunTest, AVideoTheLibrariesRefuseIsReportedInTheProgramsOneLine) {
  const fs::path fifo = dir / "fifo.mp4";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const Outcome outcome =
      run_shell("cat " + fifo.string() + " > /dev/null & { " + INTRO_EXECUTABLE +
                " --headless --port 2 --seconds 1 --video-size 64x64 --video " + fifo.string() +
                " 2>&1 >/dev/null; status=$?; wait; exit $status; }");
  EXPECT_EQ(outcome.status, 2) << outcome.output;
  EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1) << outcome.output;
  EXPECT_EQ(outcome.output.rfind("intro: cannot write " + fifo.string() + ": ", 0), 0u)
      << outcome.output;
  EXPECT_NE(outcome.output.find("seekable"), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.output.find(" @ 0x"), std::string::npos) << outcome.output;
}

// A plugin cut short (a copy broken off) is refused with a line that says
// so, before the loader maps it: a mapping past the file's end would kill
// the program with SIGBUS on its first touch.
TEST_F(VideoRunTest, APluginCutShortIsRefusedInOneLine) {
  const fs::path built = fs::path(INTRO_EXECUTABLE).parent_path();
  struct Case {
    const char* plugin;
    const char* arguments;  // after the program's name
  };
  const Case cases[] = {
      {"libintro_video.so", " --headless --port 2 --seconds 1 --video show.mp4"},
      {"libintro_window.so", " --port 2 --seconds 1"},
  };
  fs::copy_file(INTRO_EXECUTABLE, dir / "intro");
  for (const Case& c : cases) {
    const uintmax_t size = fs::file_size(built / c.plugin);
    for (const uintmax_t kept : {uintmax_t{53248}, size / 2, size - 1}) {
      SCOPED_TRACE(std::string(c.plugin) + " cut at " + std::to_string(kept));
      fs::copy_file(built / c.plugin, dir / c.plugin, fs::copy_options::overwrite_existing);
      fs::resize_file(dir / c.plugin, kept);
      const Outcome outcome =
          run_shell("cd " + dir.string() +
                    " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./intro" + c.arguments);
      EXPECT_EQ(outcome.status, 2) << outcome.output;
      EXPECT_NE(outcome.output.find("cut short at " + std::to_string(kept) + " bytes"),
                std::string::npos)
          << outcome.output;
      EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1)
          << outcome.output;
      EXPECT_FALSE(fs::exists(dir / "show.mp4"));
    }
    fs::remove(dir / c.plugin);
  }
}

}  // namespace
