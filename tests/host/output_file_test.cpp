#include "host/outputs/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/host/scratch_folder.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(OutputFile& file, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), file.stream());
}

class StagedOutputTest : public ::testing::TestWithParam<OutputFile::Staging> {};

// A new file and a replaced one are out of sight until committed, and a
// file given up leaves the folder as it was.
TEST_P(StagedOutputTest, NothingShowsBeforeTheCommitAndNothingIsLeftWhenGivenUp) {
  const bool anonymous = GetParam() == OutputFile::Staging::anonymous;
  ScratchFolder folder;
  const std::string path = folder.file("out.txt");
  std::string error;
  {
    OutputFile file;
    ASSERT_TRUE(file.open(path, error, GetParam())) << error;
    write_text(file, "first");
    const auto entries = folder.entries();
    if (anonymous) {
      EXPECT_TRUE(entries.empty());
    } else {
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(entries[0].rfind(".intro-", 0), 0u) << entries[0];
    }
    ASSERT_TRUE(file.commit(error)) << error;
  }
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(contents(path), "first");
  // The permissions of any new file.
  const mode_t mask = umask(0);
  umask(mask);
  struct stat made;
  ASSERT_EQ(stat(path.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0666 & ~mask);
  {
    OutputFile file;
    ASSERT_TRUE(file.open(path, error, GetParam())) << error;
    write_text(file, "given up");
  }
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(contents(path), "first");
  {
    OutputFile file;
    ASSERT_TRUE(file.open(path, error, GetParam())) << error;
    write_text(file, "second");
    ASSERT_TRUE(file.commit(error)) << error;
  }
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(contents(path), "second");
}

// Room set aside for a long run that stops short is given back at the
// commit: the file holds what was written and no more.
TEST_P(StagedOutputTest, RoomSetAsideAndNotUsedIsGivenBack) {
  ScratchFolder folder;
  const std::string path = folder.file("out.wav");
  std::string error;
  OutputFile file;
  ASSERT_TRUE(file.open(path, error, GetParam())) << error;
  constexpr uint64_t reserved = 8 << 20;
  file.reserve(reserved);
  write_text(file, "short");
  ASSERT_TRUE(file.commit(error)) << error;
  EXPECT_EQ(contents(path), "short");
  struct stat made;
  ASSERT_EQ(stat(path.c_str(), &made), 0);
  EXPECT_LT(static_cast<uint64_t>(made.st_blocks) * 512, uint64_t{64} << 10)
      << "the room past the end is still the file's";
}

// Two writers of one target: the result is the whole file of the one that
// committed last, never a mix of both.
TEST_P(StagedOutputTest, TwoWritersOfOneTargetDoNotMix) {
  ScratchFolder folder;
  const std::string path = folder.file("both.wav");
  std::string error;
  OutputFile longer, shorter;
  ASSERT_TRUE(longer.open(path, error, GetParam())) << error;
  ASSERT_TRUE(shorter.open(path, error, GetParam())) << error;
  write_text(longer, "LLLLLLLLLLLL");
  write_text(shorter, "ss");
  ASSERT_TRUE(longer.rewrite(0, "H", 1));
  ASSERT_TRUE(shorter.rewrite(0, "h", 1));
  ASSERT_TRUE(shorter.commit(error)) << error;
  EXPECT_EQ(contents(path), "hs");
  ASSERT_TRUE(longer.commit(error)) << error;
  EXPECT_EQ(contents(path), "HLLLLLLLLLLL");
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"both.wav"});
}

// Names beside the target belong to someone else: a link planted where the
// unfinished file used to be written, a user's own file of that name. The
// longest name a folder takes is a name like any other.
TEST_P(StagedOutputTest, LeavesNamesBesideTheTargetAlone) {
  ScratchFolder folder;
  std::ofstream(folder.file("victim.txt")) << "victim";
  fs::create_symlink("victim.txt", folder.file("w.wav.partial"));
  std::ofstream(folder.file("r.json.partial")) << "mine";
  const std::string longest(255, 'n');
  std::string error;
  for (const std::string& name : {std::string("w.wav"), std::string("r.json"), longest}) {
    OutputFile file;
    ASSERT_TRUE(file.open(folder.file(name), error, GetParam())) << error;
    write_text(file, "new");
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(contents(folder.file(name)), "new");
  }
  EXPECT_EQ(contents(folder.file("victim.txt")), "victim");
  EXPECT_TRUE(fs::is_symlink(folder.file("w.wav.partial")));
  EXPECT_EQ(contents(folder.file("r.json.partial")), "mine");
}

INSTANTIATE_TEST_SUITE_P(
    Staging, StagedOutputTest,
    ::testing::Values(OutputFile::Staging::anonymous, OutputFile::Staging::named),
    [](const auto& info) {
      return std::string(info.param == OutputFile::Staging::anonymous ? "Anonymous" : "HiddenName");
    });

TEST(OutputFile, ALinkToAFileKeepsTheLinkAndReplacesTheFile) {
  ScratchFolder folder;
  std::ofstream(folder.file("real.txt")) << "old";
  fs::create_symlink("real.txt", folder.file("link.txt"));
  std::string error;
  OutputFile file;
  ASSERT_TRUE(file.open(folder.file("link.txt"), error)) << error;
  write_text(file, "new");
  ASSERT_TRUE(file.commit(error)) << error;
  EXPECT_TRUE(fs::is_symlink(folder.file("link.txt")));
  EXPECT_EQ(contents(folder.file("real.txt")), "new");
}

// A link to a name where nothing is yet stays a link, as a link to a file
// does: the file is made where it leads, through any number of links.
TEST(OutputFile, ALinkToNothingYetKeepsTheLinkAndMakesTheFileWhereItLeads) {
  ScratchFolder folder;
  fs::create_directory(folder.file("sub"));
  struct Case {
    const char* link;
    const char* made;
  };
  const Case cases[] = {
      {"plain.txt", "new.txt"},
      {"sub/up.txt", "new-up.txt"},      // relative to the link's folder
      {"chain.txt", "sub/chained.txt"},  // chain.txt -> sub/next.txt -> chained.txt
  };
  fs::create_symlink("new.txt", folder.file("plain.txt"));
  fs::create_symlink("../new-up.txt", folder.file("sub/up.txt"));
  fs::create_symlink("sub/next.txt", folder.file("chain.txt"));
  fs::create_symlink("chained.txt", folder.file("sub/next.txt"));
  for (const Case& c : cases) {
    for (const OutputFile::Staging staging :
         {OutputFile::Staging::anonymous, OutputFile::Staging::named}) {
      std::string error;
      OutputFile file;
      ASSERT_TRUE(file.open(folder.file(c.link), error, staging)) << error;
      write_text(file, c.made);
      ASSERT_TRUE(file.commit(error)) << error;
      EXPECT_TRUE(fs::is_symlink(folder.file(c.link))) << c.link;
      EXPECT_EQ(contents(folder.file(c.made)), c.made) << c.link;
      fs::remove(folder.file(c.made));
    }
  }
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"chain.txt", "plain.txt", "sub"}));
}

// A device or a FIFO is written in place and stays what it was; nothing is
// created beside it and the header of a WAV cannot be rewritten there.
TEST(OutputFile, WritesTargetsThatAreNotRegularFilesInPlace) {
  ScratchFolder folder;
  const std::string null_link = folder.file("null.wav");
  fs::create_symlink("/dev/null", null_link);
  const std::string fifo = folder.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string read_back;
  std::thread reader([&] { read_back = contents(fifo); });

  std::string error;
  for (const std::string& path : {null_link, fifo}) {
    OutputFile file;
    ASSERT_TRUE(file.open(path, error)) << error;
    EXPECT_TRUE(file.in_place()) << path;
    write_text(file, "streamed");
    if (path == fifo) EXPECT_FALSE(file.rewrite(0, "S", 1)) << "a FIFO cannot go back";
    ASSERT_TRUE(file.commit(error)) << error;
  }
  reader.join();
  EXPECT_EQ(read_back, "streamed");
  EXPECT_TRUE(fs::is_symlink(null_link));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"fifo", "null.wav"}));
}

// A hidden file staged under a name is held while its writer lives: a later
// run's clean-up removes only those no one holds (a killed run's), of the
// hidden names' own pattern, and never a held one, a link or a folder.
TEST(OutputFile, TheCleanUpRemovesOnlyStagedFilesNoLiveWriterHolds) {
  ScratchFolder folder;
  OutputFile live;
  std::string error;
  ASSERT_TRUE(live.open(folder.file("live.wav"), error, OutputFile::Staging::named)) << error;
  write_text(live, "live");
  const std::vector<std::string> staged_live = folder.entries();
  ASSERT_EQ(staged_live.size(), 1u);
  // Left by runs that were killed, or held by a live one of another kind.
  for (const char* name : {".intro-Ab3xY9", ".intro-held01", ".intro-12345", ".intro-1234567",
                           ".intro-0123456789abcdef", "intro-Ab3xY9", ".intro-ab.c-d"}) {
    std::ofstream(folder.file(name)) << "left";
  }
  const int held = open(folder.file(".intro-held01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  fs::create_symlink("intro-Ab3xY9", folder.file(".intro-link01"));
  fs::create_directory(folder.file(".intro-dir001"));

  remove_abandoned_staging(folder.path().string());
  std::vector<std::string> expected = {".intro-0123456789abcdef", ".intro-12345",  ".intro-1234567",
                                       ".intro-dir001",           ".intro-held01", ".intro-link01",
                                       ".intro-ab.c-d",           "intro-Ab3xY9",  staged_live[0]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder.entries(), expected);
  ASSERT_TRUE(live.commit(error)) << error;
  EXPECT_EQ(contents(folder.file("live.wav")), "live");
  // Once its holder has gone, a file is abandoned like any.
  close(held);
  remove_abandoned_staging(folder.path().string());
  EXPECT_FALSE(fs::exists(folder.file(".intro-held01")));
  EXPECT_TRUE(fs::exists(folder.file("live.wav")));
}

// The check before a run creates nothing, opens no FIFO (its reader would
// see an end) and names what is wrong.
TEST(OutputFile, CheckingAPathLeavesNoTrace) {
  ScratchFolder folder;
  ASSERT_EQ(mkfifo(folder.file("fifo").c_str(), 0600), 0);
  fs::create_directory(folder.file("sub"));
  struct Case {
    std::string path;
    bool writable;
    const char* says;
  };
  const Case cases[] = {
      {folder.file("new.txt"), true, ""},
      {folder.file("fifo"), true, ""},
      {"-", true, ""},
      {folder.file("sub"), false, "folder"},
      {folder.file("missing/new.txt"), false, "No such file"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(can_write_file(c.path, error), c.writable) << c.path;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.path << ": " << error;
  }
  EXPECT_EQ(folder.entries(), (std::vector<std::string>{"fifo", "sub"}));
}

int failures_seen = 0;

// A write that fails is reported once, as it happens, so that the run can end.
TEST(OutputFile, AFailedWriteIsReportedOnceAndAtTheCommit) {
  failures_seen = 0;
  std::string error;
  OutputFile file;
  ASSERT_TRUE(file.open("/dev/full", error)) << error;
  file.set_on_failure([] { ++failures_seen; });
  std::setvbuf(file.stream(), nullptr, _IONBF, 0);
  for (int i = 0; i < 3; ++i) {
    write_text(file, "lost");
    file.check_writes();
  }
  EXPECT_TRUE(file.failed());
  EXPECT_EQ(failures_seen, 1);
  EXPECT_FALSE(file.commit(error));
  EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
  EXPECT_NE(error.find("space"), std::string::npos) << error;
}

}  // namespace
}  // namespace host
