#include "host/outputs/wav_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/host/scratch_folder.h"

namespace host {
namespace {

uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<uint32_t>(bytes[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

TEST(WavWriterTest, WritesAWholePcmFileOnlyAtCommit) {
  const testing_support::ScratchFolder folder;
  const auto path = folder.path() / "show.wav";
  std::string error;
  WavWriter wav;
  ASSERT_TRUE(wav.open(path.string(), error)) << error;
  const std::vector<int16_t> frames = {1, -1, 0x1234, -0x1234, 32767, -32768};
  wav.audio_frames(frames.data(), 2);
  wav.audio_frames(frames.data() + 4, 1);
  EXPECT_FALSE(std::filesystem::exists(path)) << "only the temporary file so far";
  ASSERT_TRUE(wav.commit(error)) << error;

  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(bytes.size(), 44u + 12);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(le32(bytes, 4), 36u + 12);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le16(bytes, 20), 1);  // PCM
  EXPECT_EQ(le16(bytes, 22), 2);
  EXPECT_EQ(le32(bytes, 24), 48000u);
  EXPECT_EQ(le32(bytes, 28), 48000u * 4);
  EXPECT_EQ(le16(bytes, 32), 4);
  EXPECT_EQ(le16(bytes, 34), 16);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(le32(bytes, 40), 12u);
  EXPECT_EQ(le16(bytes, 44 + 4), 0x1234);
  EXPECT_EQ(le16(bytes, 44 + 8), 0x7FFF);
  EXPECT_EQ(le16(bytes, 44 + 10), 0x8000);
}

// The disk the open file holds, found through the process's descriptors (it
// has no name until the commit).
uint64_t bytes_held_by_open_file_in(const std::filesystem::path& folder) {
  uint64_t held = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code fault;
    const auto target = std::filesystem::read_symlink(entry.path(), fault).string();
    struct stat file;
    if (!fault && target.rfind(folder.string() + "/", 0) == 0 &&
        stat(entry.path().c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
      held += static_cast<uint64_t>(file.st_blocks) * 512;
    }
  }
  return held;
}

// A long run's file holds no more of the disk than a few megabytes past what
// it has written, however long the run, and the commit gives those back.
TEST(WavWriterTest, SetsAsideRoomOnlyAStepAheadOfTheSound) {
  const testing_support::ScratchFolder folder;
  const auto path = folder.path() / "long.wav";
  std::string error;
  WavWriter wav;
  ASSERT_TRUE(wav.open(path.string(), error)) << error;
  const std::vector<int16_t> second(2 * 48000, 0x0101);
  constexpr uint64_t ahead_at_most = 16 << 20;
  uint64_t written = 44;
  for (int seconds = 0; seconds < 120; ++seconds) {
    wav.audio_frames(second.data(), 48000);
    written += second.size() * sizeof(int16_t);
    ASSERT_LE(bytes_held_by_open_file_in(folder.path()), written + ahead_at_most)
        << "after " << seconds + 1 << " s of sound";
  }
  ASSERT_TRUE(wav.commit(error)) << error;
  EXPECT_EQ(std::filesystem::file_size(path), written);
  struct stat file;
  ASSERT_EQ(stat(path.c_str(), &file), 0);
  EXPECT_LT(static_cast<uint64_t>(file.st_blocks) * 512, written + (64 << 10));
}

}  // namespace
}  // namespace host

namespace host {
namespace {

uint64_t le64(const std::vector<uint8_t>& bytes, size_t at) {
  return le32(bytes, at) | static_cast<uint64_t>(le32(bytes, at + 4)) << 32;
}

// The header's sizes, for sizes no test writes: up to what 32-bit RIFF sizes
// hold, the file is RIFF; past it, RF64 with the true sizes in its ds64
// chunk, where the header has room for one.
TEST(WavHeader, SaysTheSizesInRiffUpTo4GiBAndInRf64Past) {
  const uint64_t five_gib = 5ull << 30;
  struct Case {
    WavLayout layout;
    uint64_t data;
    const char* form;  // "" when the layout cannot say it
  };
  const Case cases[] = {
      {WavLayout::plain, 12, "RIFF"},
      {WavLayout::plain, riff_data_limit(WavLayout::plain), "RIFF"},
      {WavLayout::plain, riff_data_limit(WavLayout::plain) + 4, ""},
      {WavLayout::rf64_ready, 12, "RIFF"},
      {WavLayout::rf64_ready, riff_data_limit(WavLayout::rf64_ready), "RIFF"},
      {WavLayout::rf64_ready, riff_data_limit(WavLayout::rf64_ready) + 4, "RF64"},
      {WavLayout::rf64_ready, five_gib, "RF64"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> header = wav_header(c.layout, c.data);
    if (std::string(c.form).empty()) {
      EXPECT_TRUE(header.empty()) << c.data;
      continue;
    }
    const bool ready = c.layout == WavLayout::rf64_ready;
    ASSERT_EQ(header.size(), ready ? 80u : 44u) << c.data;
    const uint64_t file_bytes = header.size() + c.data;
    const std::string text(header.begin(), header.end());
    EXPECT_EQ(text.substr(0, 4), c.form) << c.data;
    EXPECT_EQ(text.substr(8, 4), "WAVE");
    const size_t fmt = ready ? 48 : 12;
    EXPECT_EQ(text.substr(fmt, 8), std::string("fmt \x10\0\0\0", 8));
    EXPECT_EQ(le32(header, fmt + 12), 48000u);
    EXPECT_EQ(text.substr(header.size() - 8, 4), "data");
    if (std::string(c.form) == "RIFF") {
      EXPECT_EQ(le32(header, 4), file_bytes - 8) << c.data;
      EXPECT_EQ(le32(header, header.size() - 4), c.data);
      if (ready) EXPECT_EQ(text.substr(12, 8), std::string("JUNK\x1c\0\0\0", 8));
    } else {
      EXPECT_EQ(le32(header, 4), 0xFFFFFFFFu);
      EXPECT_EQ(le32(header, header.size() - 4), 0xFFFFFFFFu);
      EXPECT_EQ(text.substr(12, 8), std::string("ds64\x1c\0\0\0", 8));
      EXPECT_EQ(le64(header, 20), file_bytes - 8) << c.data;
      EXPECT_EQ(le64(header, 28), c.data);
      EXPECT_EQ(le64(header, 36), c.data / 4);  // stereo 16-bit frames
      EXPECT_EQ(le32(header, 44), 0u);
    }
  }
}

// A run that may pass 4 GiB keeps the room from the start; a short one is
// still a whole RIFF file of the same sound.
TEST(WavWriterTest, AFileWithRoomForRf64IsAWholeRiffFileWhenShort) {
  testing_support::ScratchFolder folder;
  const std::string path = folder.file("long.wav");
  std::string error;
  WavWriter wav;
  ASSERT_TRUE(wav.open(path, error, WavLayout::rf64_ready)) << error;
  const std::vector<int16_t> frames = {1, -1, 2, -2};
  wav.audio_frames(frames.data(), 2);
  ASSERT_TRUE(wav.commit(error)) << error;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(bytes.size(), 80u + 8);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 80),
            wav_header(WavLayout::rf64_ready, 8));
  EXPECT_EQ(le16(bytes, 80 + 6), 0xFFFE);  // -2
}

}  // namespace
}  // namespace host
