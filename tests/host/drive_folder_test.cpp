#include "host/install/drive_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/host/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_all(pc::DriveFile& file) {
  std::string bytes(file.size(), '\0');
  file.read(0, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  return bytes;
}

TEST(DriveFolderTest, FindsTheFoldersOwnFilesIgnoringCaseAndMapsTheChosenModule) {
  // The mounted folder, with a file beside it, all inside the test's own
  // scratch folder.
  const testing_support::ScratchFolder scratch;
  const fs::path dir = scratch.path() / "drive";
  fs::create_directories(dir / "SUB");
  write(dir / "QuibBart.mod", "own");
  write(dir / "SUB" / "INNER.MOD", "inner");
  write(scratch.path() / "OUTSIDE.MOD", "outside");
  const fs::path chosen = scratch.path() / "chosen.mod";
  write(chosen, "chosen");

  host::DriveFolder drive(dir);
  auto own = drive.open("QUIBBART.MOD");
  ASSERT_TRUE(own);
  EXPECT_EQ(read_all(*own), "own");
  EXPECT_FALSE(drive.open("INNER.MOD"));    // only the folder itself
  EXPECT_FALSE(drive.open("SUB"));          // a folder is not a file
  EXPECT_FALSE(drive.open("OUTSIDE.MOD"));  // nor anything next to it

  drive.map("quibbart.mod", chosen);
  auto mapped = drive.open("QUIBBART.MOD");
  ASSERT_TRUE(mapped);
  EXPECT_EQ(read_all(*mapped), "chosen");
  EXPECT_EQ(mapped->read(100, nullptr, 1), 0u);  // past the end reads nothing
}

}  // namespace
