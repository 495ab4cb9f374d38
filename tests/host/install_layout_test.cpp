#include "host/install/install_layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/host/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A prefix with the files of one case in it; the executable's folder is
// PREFIX/bin.
struct LayoutCase {
  const char* name;
  std::vector<std::string> files;  // relative to the prefix
  const char* expected;            // relative to the prefix
};

void make_files(const fs::path& prefix, const std::vector<std::string>& files) {
  fs::create_directories(prefix / "bin");
  for (const std::string& file : files) {
    fs::create_directories((prefix / file).parent_path());
    std::ofstream(prefix / file) << "x";
  }
}

TEST(InstallLayoutTest, TheDriveIsTheProgramsFolderWhenItHoldsTheModuleElseTheInstalledOne) {
  const LayoutCase cases[] = {
      {"build folder", {"bin/quibbart.mod", "share/birthday-intro/quibbart.mod"}, "bin"},
      {"module in another case", {"bin/QuibBart.MOD"}, "bin"},
      {"installed", {"share/birthday-intro/quibbart.mod"}, "share/birthday-intro"},
      {"a copied program alone", {"bin/other.txt"}, "bin"},
  };
  for (const LayoutCase& layout : cases) {
    SCOPED_TRACE(layout.name);
    testing_support::ScratchFolder prefix;
    make_files(prefix.path(), layout.files);
    EXPECT_EQ(host::default_drive_folder(prefix.path() / "bin"), prefix.path() / layout.expected);
  }
}

TEST(InstallLayoutTest, APluginIsTakenFromBesideTheProgramElseFromThePluginFolder) {
  const LayoutCase cases[] = {
      {"build folder", {"bin/libx.so", "lib/birthday-intro/libx.so"}, "bin/libx.so"},
      {"installed", {"lib/birthday-intro/libx.so"}, "lib/birthday-intro/libx.so"},
      // Missing: the name beside the program, for the message.
      {"nowhere", {"lib/birthday-intro/liby.so"}, "bin/libx.so"},
  };
  for (const LayoutCase& layout : cases) {
    SCOPED_TRACE(layout.name);
    testing_support::ScratchFolder prefix;
    make_files(prefix.path(), layout.files);
    EXPECT_EQ(host::plugin_file(prefix.path() / "bin", "libx.so"), prefix.path() / layout.expected);
  }
}

}  // namespace
