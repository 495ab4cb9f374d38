// The top of the machine's memory: segment FFFFh reaches 64 KB less 16 bytes
// past the first megabyte, and every service and far pointer that gets
// there stops at FFFF:FFFF.
#include "pc/memory.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pc/face.h"
#include "tests/support/test_machine.h"

namespace {

using testing_support::TestMachine;

constexpr uint16_t top_segment = 0xFFFF;
constexpr uint32_t first_megabyte = 0x100000;

TEST(TopOfMemoryTest, AFileReadStopsAtTheLastByteASegmentReaches) {
  struct Case {
    uint16_t segment, offset, count;
    uint16_t read;  // what DOS says it read
  };
  const Case cases[] = {
      {top_segment, 0x0020, 0xFFFF, 0xFFE0},  // once the room left underflowed
      {top_segment, 0xFFFF, 0x0002, 0x0001},
      {top_segment, 0x0000, 0xFFFF, 0xFFFF},  // all of it fits, to FFFF:FFFE
      {0xF000, 0x8000, 0xFFFF, 0xFFFF},       // past the first megabyte, as the segment goes
  };
  std::vector<uint8_t> file(0x20000);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7 + 1);
  for (const Case& c : cases) {
    TestMachine test;
    test.drive.add("BIG.DAT", file);
    test.run([&] {
      const uint16_t handle = face::dos_open_file("big.dat", 0).ax;
      const face::DosResult result = face::dos_read_file(handle, c.segment, c.offset, c.count);
      EXPECT_FALSE(result.carry);
      EXPECT_EQ(result.ax, c.read) << std::hex << c.segment << ":" << c.offset;
      // The last byte read landed where it belongs; the file goes on from there.
      const uint32_t last = pc::linear_address(c.segment, c.offset) + result.ax - 1u;
      EXPECT_EQ(test.machine->memory().read8(last), file[result.ax - 1u]);
      EXPECT_EQ(face::dos_seek_file(handle, 1, 0).ax, result.ax);
    });
  }
}

TEST(TopOfMemoryTest, AFarPointerReachesToTheEndOfItsSegment) {
  for (const uint16_t offset : {0x0000, 0x0010, 0x8000, 0xFFFF}) {
    TestMachine test;
    test.run([&] {
      uint8_t* pointer = face::far_pointer(top_segment, offset);
      pointer[0] = 0xA5;
      pointer[0xFFFF - offset] = 0x5A;  // FFFF:FFFF
    });
    pc::Memory& memory = test.machine->memory();
    EXPECT_EQ(memory.read8(pc::linear_address(top_segment, 0xFFFF)), 0x5A) << offset;
    EXPECT_EQ(memory.read8(pc::linear_address(top_segment, offset)),
              offset == 0xFFFF ? 0x5A : 0xA5);
  }
}

// Services that read a block the program hands them read no further than
// the machine's memory goes when the block lies in it.
TEST(TopOfMemoryTest, ServicesReadingABlockStopAtTheEndOfMemory) {
  struct Case {
    const char* service;
    uint16_t offset;  // of the block in segment FFFFh
    void (*call)(const uint8_t* block);
  };
  const Case cases[] = {
      {"print string, no '$' before the end", 0x0010,
       [](const uint8_t* block) { face::dos_print_string(reinterpret_cast<const char*>(block)); }},
      {"DAC block of 256 entries", 0xFFF0,
       [](const uint8_t* block) { face::bios_set_dac_block(0, 256, block); }},
      {"video block copy of 64 KB", 0xFF00,
       [](const uint8_t* block) { face::video_write_block(0, block, 0xFFFF); }},
  };
  for (const Case& c : cases) {
    TestMachine test;
    std::array<uint8_t, 256 * 3> default_dac{};
    test.run([&] {
      face::bios_set_video_mode(0x13);
      default_dac = test.machine->vga().dac();
      uint8_t* block = face::far_pointer(top_segment, c.offset);
      for (uint32_t i = 0; i <= 0xFFFFu - c.offset; ++i) block[i] = 'A';
      c.call(block);
    });
    const size_t in_memory = 0x10000 - c.offset;
    pc::Machine& machine = *test.machine;
    if (c.offset == 0x0010) EXPECT_EQ(test.host.console.size(), in_memory) << c.service;
    if (c.offset == 0xFFF0) {
      // Five whole entries are in memory; the sixth keeps its colour.
      const size_t loaded = in_memory / 3 * 3;
      EXPECT_EQ(machine.vga().dac()[loaded - 1], 'A' & 0x3F) << c.service;
      EXPECT_EQ(machine.vga().dac()[loaded], default_dac[loaded]) << c.service;
    }
    if (c.offset == 0xFF00) {
      EXPECT_EQ(machine.vga().read_window(static_cast<uint16_t>(in_memory - 1)), 'A');
      EXPECT_EQ(machine.vga().read_window(static_cast<uint16_t>(in_memory)), 0);
    }
  }
}

// A block that starts just past FFFF:FFFF (the last byte's pointer plus one)
// lies at the end of the machine's memory, not elsewhere: nothing of it is
// read, and whatever the host has beyond is left alone.
TEST(TopOfMemoryTest, ServicesGivenAPointerJustPastTheEndReadNothing) {
  struct Case {
    const char* service;
    void (*call)(const uint8_t* block);
  };
  const Case cases[] = {
      {"print string",
       [](const uint8_t* block) { face::dos_print_string(reinterpret_cast<const char*>(block)); }},
      {"DAC block", [](const uint8_t* block) { face::bios_set_dac_block(0, 256, block); }},
      {"video block copy", [](const uint8_t* block) { face::video_write_block(0, block, 0xFFFF); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    TestMachine test;
    std::array<uint8_t, 256 * 3> default_dac{};
    test.run([&] {
      face::bios_set_video_mode(0x13);
      default_dac = test.machine->vga().dac();
      c.call(face::far_pointer(top_segment, 0xFFFF) + 1);
    });
    EXPECT_EQ(test.host.console, "");
    EXPECT_EQ(test.machine->vga().dac(), default_dac);
    for (const uint16_t offset : {0x0000, 0x7FFF, 0xFFFE}) {
      EXPECT_EQ(test.machine->vga().read_window(offset), 0) << offset;
    }
  }
}

// The video windows (A0000h to BFFFFh) are the VGA's: a far pointer into
// them, or one whose 64 KB run on into them from below, ends the run; one
// that ends just below them, or starts just above, is ordinary memory.
TEST(TopOfMemoryTest, AFarPointerThatReachesTheVideoWindowsEndsTheRun) {
  struct Case {
    uint16_t segment, offset;
    bool refused;
  };
  const Case cases[] = {
      {0x9000, 0x0000, false},  // 9000:FFFF is 9FFFFh, the last byte below the windows
      {0x9001, 0x0000, true},   // its last 16 bytes are A0000h to A000Fh
      {0x9FFF, 0x0000, true},  {0x9FFF, 0x000F, true},
      {0x9001, 0xFFEF, true},  // 9FFFFh itself, with 16 bytes of the window after it
      {0xA000, 0x0000, true},  {0xB800, 0x0000, true},
      {0xBFFF, 0x000F, true},  {0xBFFF, 0x0010, false},  // C0000h, the ROMs
      {0xC000, 0x0000, false},
  };
  for (const Case& c : cases) {
    TestMachine test;
    const pc::RunResult result = test.run([&] {
      uint8_t* pointer = face::far_pointer(c.segment, c.offset);
      pointer[0xFFFFu - c.offset] = 0x5A;  // the segment's last byte
    });
    SCOPED_TRACE(testing::Message() << std::hex << c.segment << ":" << c.offset);
    if (c.refused) {
      EXPECT_EQ(result.exit_status, 4);
      EXPECT_NE(result.abort_message.find("far pointer"), std::string::npos)
          << result.abort_message;
      EXPECT_NE(result.abort_message.find("video memory"), std::string::npos)
          << result.abort_message;
    } else {
      EXPECT_EQ(result.abort_message, "");
      EXPECT_EQ(test.machine->memory().read8(pc::linear_address(c.segment, 0xFFFF)), 0x5A);
    }
  }
}

TEST(TopOfMemoryTest, AFarPointerIntoTheVideoWindowsEndsTheRun) {
  for (const uint16_t segment : {0xA000, 0xB800, 0xBFFF}) {
    TestMachine test;
    const pc::RunResult result = test.run([&] { (void)face::far_pointer(segment, 0); });
    EXPECT_EQ(result.exit_status, 4) << segment;
    EXPECT_NE(result.abort_message.find("far pointer"), std::string::npos) << result.abort_message;
  }
}

TEST(TopOfMemoryTest, ByteAccessesPastTheEndFindNothingAndChangeNothing) {
  pc::Memory memory;
  memory.write8(pc::memory_bytes - 1, 0x12);
  memory.write16(pc::memory_bytes - 1, 0xABCD);  // its high byte has nowhere to go
  EXPECT_EQ(memory.read8(pc::memory_bytes - 1), 0xCD);
  EXPECT_EQ(memory.read16(pc::memory_bytes - 1), 0xFFCD);
  EXPECT_EQ(memory.read8(first_megabyte), 0);  // not address 0 again, as an 8086 would have it
}

TEST(TopOfMemoryDeathTest, AnAccessPastTheEndStopsEveryBuild) {
  pc::Memory memory;
  EXPECT_NE(memory.at(pc::memory_bytes - 4, 4), nullptr);
  EXPECT_DEATH(memory.at(pc::memory_bytes - 4, 5), "past the end of the machine's memory");
  EXPECT_DEATH(memory.at(pc::memory_bytes), "past the end of the machine's memory");
  EXPECT_DEATH(face::port_in(0x3DA), "outside Machine::run");
}

}  // namespace
