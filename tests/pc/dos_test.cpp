// DOS services as the program calls them: the memory arena and the files of
// the mounted folder.
#include "pc/dos/dos.h"

#include <gtest/gtest.h>

#include "pc/face.h"
#include "tests/support/test_machine.h"

namespace {

using testing_support::TestMachine;

TEST(DosMemoryTest, ResizeAllocateAndRefuseWithDosCodes) {
  TestMachine test;
  test.run([&] {
    const uint16_t psp = face::program_prefix_segment();
    // The program starts owning everything, so nothing is left to allocate.
    face::DosResult result = face::dos_allocate_memory(1);
    EXPECT_TRUE(result.carry);
    EXPECT_EQ(result.ax, 0x08);
    EXPECT_EQ(result.bx, 0);

    EXPECT_FALSE(face::dos_resize_memory(psp, 20000).carry);
    const uint16_t free_paragraphs = static_cast<uint16_t>(0xA000 - psp - 20000 - 1);

    result = face::dos_allocate_memory(0xFFFF);
    EXPECT_TRUE(result.carry);
    EXPECT_EQ(result.ax, 0x08);
    EXPECT_EQ(result.bx, free_paragraphs);

    const face::DosResult block = face::dos_allocate_memory(0x1000);
    ASSERT_FALSE(block.carry);
    EXPECT_EQ(block.ax, psp + 20000 + 1);
    EXPECT_FALSE(face::dos_free_memory(block.ax).carry);
    EXPECT_EQ(face::dos_free_memory(0x1234).ax, 0x09);
    // Freed and joined again: the whole rest fits once more.
    EXPECT_FALSE(face::dos_allocate_memory(free_paragraphs).carry);
  });
}

TEST(DosMemoryTest, GrowingPastTheFreeMemoryFailsAndReportsTheMaximum) {
  TestMachine test;
  test.run([&] {
    const uint16_t psp = face::program_prefix_segment();
    const face::DosResult result = face::dos_resize_memory(psp, 0xF000);
    EXPECT_TRUE(result.carry);
    EXPECT_EQ(result.ax, 0x08);
    EXPECT_EQ(result.bx, 0xA000 - psp);
  });
}

TEST(DosFileTest, OpensOnlyPlainNamesOfTheMountedFolder) {
  TestMachine test;
  test.drive.add("QUIBBART.MOD", {1, 2, 3, 4, 5});
  struct Case {
    const char* name;
    bool opens;
    uint16_t error;
  };
  const Case cases[] = {
      {"quibbart.mod", true, 0},
      {"QuibBart.Mod", true, 0},
      {"missing.mod", false, 0x02},
      {"../quibbart.mod", false, 0x03},
      {"..\\quibbart.mod", false, 0x03},
      {"c:quibbart.mod", false, 0x03},
      {"/etc/passwd", false, 0x03},
      {"sub/quibbart.mod", false, 0x03},
      {"..", false, 0x02},
      {"toolongname.mod", false, 0x02},
      {"", false, 0x02},
  };
  test.run([&] {
    for (const Case& c : cases) {
      const face::DosResult result = face::dos_open_file(c.name, 0);
      EXPECT_EQ(!result.carry, c.opens) << c.name;
      if (result.carry) {
        EXPECT_EQ(result.ax, c.error) << c.name;
      } else {
        face::dos_close_file(result.ax);
      }
    }
  });
  // The drive was asked only for upper-case plain names.
  for (const std::string& name : test.drive.asked) {
    EXPECT_EQ(name.find_first_of("/\\:."), name.find('.')) << name;
  }
}

TEST(DosFileTest, ReadsSeeksAndClosesThroughHandles) {
  TestMachine test;
  test.drive.add("QUIBBART.MOD", {10, 11, 12, 13, 14, 15});
  test.run([&] {
    const face::DosResult opened = face::dos_open_file("quibbart.mod", 0);
    ASSERT_FALSE(opened.carry);
    EXPECT_EQ(opened.ax, 5);                                     // the first free handle
    EXPECT_EQ(face::dos_open_file("quibbart.mod", 1).ax, 0x05);  // the drive is read-only
    const uint16_t handle = opened.ax;
    EXPECT_EQ(face::dos_read_file(handle, 0x2000, 0, 4).ax, 4);
    EXPECT_EQ(face::dos_read_file(handle, 0x2000, 4, 4).ax, 2);  // a partial read at the end
    EXPECT_EQ(face::dos_read_file(handle, 0x2000, 6, 4).ax, 0);
    const uint8_t* bytes = face::far_pointer(0x2000, 0);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[5], 15);
    const face::DosResult end = face::dos_seek_file(handle, 2, 0);
    EXPECT_EQ(end.ax, 6);
    EXPECT_EQ(end.dx, 0);
    EXPECT_EQ(face::dos_seek_file(handle, 0, 2).ax, 2);
    EXPECT_EQ(face::dos_read_file(handle, 0x2000, 0, 1).ax, 1);
    EXPECT_EQ(bytes[0], 12);
    EXPECT_FALSE(face::dos_close_file(handle).carry);
    EXPECT_EQ(face::dos_close_file(handle).ax, 0x06);
    EXPECT_EQ(face::dos_read_file(handle, 0x2000, 0, 1).ax, 0x06);
  });
}

TEST(DosFileNameTest, AcceptsEightDotThreeNamesOnly) {
  EXPECT_EQ(pc::dos_file_name("quibbart.mod"), "QUIBBART.MOD");
  EXPECT_EQ(pc::dos_file_name("A"), "A");
  for (const char* bad :
       {"", ".", "..", "a.", ".mod", "abcdefghi", "a.mode", "a b", "a*.mod", "a.b.c"}) {
    EXPECT_EQ(pc::dos_file_name(bad), "") << bad;
  }
}

TEST(DosConsoleTest, KeysComeOutOfTheBufferInOrder) {
  TestMachine test;
  test.machine->keyboard().schedule({5'000'000, 'x'});
  test.machine->keyboard().schedule({1'000'000, 'q'});
  std::string read;
  int64_t status_at_start = -1;
  test.run([&] {
    status_at_start = face::dos_input_status();
    read += static_cast<char>(face::dos_read_char_no_echo());
    read += static_cast<char>(face::dos_read_char_no_echo());
  });
  EXPECT_EQ(status_at_start, 0);
  EXPECT_EQ(read, "qx");
  EXPECT_GE(test.machine->clock().now_ns(), 5'000'000);
}

TEST(DosConsoleTest, AWaitNoKeyWillEndIsReported) {
  TestMachine test;
  const pc::RunResult result = test.run([] { face::dos_read_char_no_echo(); });
  EXPECT_NE(result.exit_status, 0);
  EXPECT_NE(result.abort_message.find("waits for a key"), std::string::npos);
}

TEST(DosTerminateTest, EndsFromAnyDepthWithItsStatus) {
  TestMachine test;
  bool after = false;
  const pc::RunResult result = test.run([&] {
    [] { [] { face::dos_terminate(42); }(); }();
    after = true;
  });
  EXPECT_EQ(result.exit_status, 42);
  EXPECT_TRUE(result.abort_message.empty());
  EXPECT_FALSE(after);
  ASSERT_FALSE(test.trace.events.empty());
  EXPECT_EQ(test.trace.events.back().name, "program_end");
}

}  // namespace
