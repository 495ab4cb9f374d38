// The committed module in the reference players: it loads as the ProTracker
// module it is, both report the length the score gives, and a render has
// headroom, a sensible loudness and every channel in it. Skipped where the
// players are not installed (scripts/install-deps.sh installs them).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "module_builder.h"
#include "module_reading.h"
#include "tests/host/scratch_folder.h"

namespace {

using namespace compose_test;
namespace fs = std::filesystem;

bool installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

struct Loudness {
  double seconds = 0;
  double peak = 0;  // of full scale
  double rms_db = -200;
};

// Peak and RMS of a 16-bit PCM WAV file, all channels together.
Loudness measure_wav(const std::string& path) {
  const std::vector<uint8_t> w = read_bytes(path);
  Loudness l;
  if (w.size() < 44) return l;
  const auto le16 = [&](size_t at) { return w[at] | w[at + 1] << 8; };
  const auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(w[at] | w[at + 1] << 8 | w[at + 2] << 16) |
           static_cast<uint32_t>(w[at + 3]) << 24;
  };
  int channels = 0, rate = 0, bits = 0;
  size_t at = 12;
  while (at + 8 <= w.size()) {
    const std::string id(w.begin() + static_cast<long>(at), w.begin() + static_cast<long>(at) + 4);
    const uint32_t size = le32(at + 4);
    if (id == "fmt ") {
      channels = le16(at + 10);
      rate = static_cast<int>(le32(at + 12));
      bits = le16(at + 22);
    } else if (id == "data") {
      if (bits != 16 || channels == 0) return l;
      const size_t end = std::min(w.size(), at + 8 + size);
      double sum = 0;
      size_t count = 0;
      for (size_t i = at + 8; i + 1 < end; i += 2, ++count) {
        const double v = static_cast<int16_t>(le16(i)) / 32768.0;
        sum += v * v;
        l.peak = std::max(l.peak, std::abs(v));
      }
      l.seconds = static_cast<double>(count) / channels / rate;
      l.rms_db = 10 * std::log10(sum / static_cast<double>(std::max<size_t>(count, 1)) + 1e-20);
      return l;
    }
    at += 8 + size + (size & 1);
  }
  return l;
}

// Each test plays its own copy of the module in its own folder, where the
// players write their renders beside it: the tests run as processes of
// their own, side by side.
class ReferencePlayers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    timing_ = compose::build_module_from_text(read_text(QUIBBART_SCORE)).timing;
  }
  void SetUp() override { fs::copy_file(QUIBBART_MOD, module()); }
  std::string module() const { return scratch_.file("quibbart.mod"); }
  std::string scratch_file(const std::string& name) const { return scratch_.file(name); }
  static double score_seconds() { return static_cast<double>(timing_.first_pass_ms) / 1000.0; }

 private:
  testing_support::ScratchFolder scratch_;
  static compose::SongTiming timing_;
};

compose::SongTiming ReferencePlayers::timing_;

TEST_F(ReferencePlayers, OpenMptReportsTheScoresLength) {
  if (!installed("openmpt123")) GTEST_SKIP() << "openmpt123 is not installed";
  const std::string info = output_of("openmpt123 --info '" + module() + "'");
  EXPECT_NE(info.find("ProTracker MOD (M.K.)"), std::string::npos) << info;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Duration\.+: (\d+):(\d+\.\d+))"))) << info;
  const double seconds = std::stoi(m[1]) * 60 + std::stod(m[2]);
  EXPECT_NEAR(seconds, score_seconds(), 0.1);
}

TEST_F(ReferencePlayers, XmpLoadsItAsProTrackerAndReportsTheLength) {
  if (!installed("xmp")) GTEST_SKIP() << "xmp is not installed";
  const std::string info = output_of("xmp --load-only '" + module() + "'");
  EXPECT_NE(info.find("Protracker M.K."), std::string::npos) << info;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Duration\s*: (\d+)min(\d+)s)"))) << info;
  const double seconds = std::stoi(m[1]) * 60 + std::stoi(m[2]);
  EXPECT_NEAR(seconds, score_seconds(), 1.0);
  EXPECT_EQ(info.find("sequence 1"), std::string::npos) << "every position is on the one way";
}

TEST_F(ReferencePlayers, OpenMptRenderHasHeadroomAndASensibleLoudness) {
  if (!installed("openmpt123")) GTEST_SKIP() << "openmpt123 is not installed";
  const std::string wav = module() + ".wav";
  output_of("openmpt123 --render --force --no-float --output-type wav '" + module() + "'");
  const Loudness l = measure_wav(wav);
  EXPECT_NEAR(l.seconds, score_seconds(), 0.2);
  EXPECT_LT(l.peak, 0.95) << "no clipping";
  EXPECT_GT(l.rms_db, -24.0);
  EXPECT_LT(l.rms_db, -12.0);
}

TEST_F(ReferencePlayers, XmpHearsEveryChannelAndNoneDrownsTheOthers) {
  if (!installed("xmp")) GTEST_SKIP() << "xmp is not installed";
  double loudest = -200, quietest = 0;
  for (int channel = 0; channel < 4; ++channel) {
    const std::string wav = scratch_file("channel" + std::to_string(channel) + ".wav");
    output_of("xmp --solo " + std::to_string(channel) + " -o '" + wav + "' '" + module() + "'");
    const Loudness l = measure_wav(wav);
    SCOPED_TRACE("channel " + std::to_string(channel + 1));
    EXPECT_GT(l.rms_db, -32.0) << "audible";
    EXPECT_LT(l.peak, 0.95);
    loudest = std::max(loudest, l.rms_db);
    quietest = std::min(quietest, l.rms_db);
  }
  EXPECT_LT(loudest - quietest, 10.0) << "balanced";
}

}  // namespace
