// The VGA through its ports and frame-buffer window.
#include <gtest/gtest.h>

#include <vector>

#include "pc/face.h"
#include "tests/support/test_machine.h"

namespace {

using testing_support::TestMachine;

TEST(VgaTest, PlanarWritesLandInThePlanesOfTheMapMask) {
  TestMachine test;
  test.host.keep_pictures = true;
  test.run([&] {
    face::bios_set_video_mode(0x0D);
    face::port_out(0x3C4, 0x02);
    face::port_out(0x3C5, 0x01);  // plane 0
    face::video_write(0, 0xF0);
    face::port_out(0x3C5, 0x06);  // planes 1 and 2
    face::video_write(0, 0x3C);
    test.machine->idle_until(20'000'000);
  });
  const pc::Picture& picture = test.host.pictures.back();
  // Pixels 0-7 of row 0: plane 0 = 11110000, planes 1, 2 = 00111100.
  const uint8_t expected[8] = {1, 1, 7, 7, 6, 6, 0, 0};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(picture.pixels[x], expected[x]) << "pixel " << x;
}

TEST(VgaTest, PlanarValuesAbove7ShowDacEntries16To23) {
  TestMachine test;
  test.host.keep_pictures = true;
  test.run([&] {
    face::bios_set_video_mode(0x0D);
    face::port_out(0x3C4, 0x02);
    face::port_out(0x3C5, 0x0F);
    face::video_write(0, 0x80);
    test.machine->idle_until(20'000'000);
  });
  EXPECT_EQ(test.host.pictures.back().pixels[0], 0x17);  // value 15
}

TEST(VgaTest, DacIndexMovesOnAfterEachBlueAndWraps) {
  TestMachine test;
  test.run([&] {
    face::bios_set_video_mode(0x13);
    face::port_out(0x3C8, 255);
    for (uint8_t c : {1, 2, 3, 4, 5, 6, 0x47}) face::port_out(0x3C9, c);
  });
  const auto& dac = test.machine->vga().dac();
  EXPECT_EQ(dac[255 * 3 + 0], 1);
  EXPECT_EQ(dac[255 * 3 + 2], 3);
  EXPECT_EQ(dac[0], 4);
  EXPECT_EQ(dac[2], 6);
  EXPECT_EQ(dac[3], 0x07);  // only the low six bits are kept
}

TEST(VgaTest, ModeSetClearsMemoryAndLoadsTheDefaultColours) {
  TestMachine test;
  test.host.keep_pictures = true;
  test.run([&] {
    face::bios_set_video_mode(0x13);
    face::video_write(5, 42);
    const uint8_t red[3] = {63, 0, 0};
    face::bios_set_dac_block(15, 1, red);
    face::bios_set_video_mode(0x13);
    test.machine->idle_until(20'000'000);
  });
  const pc::Picture& picture = test.host.pictures.back();
  EXPECT_EQ(picture.pixels[5], 0);
  EXPECT_EQ(picture.dac[15 * 3], 63);
  EXPECT_EQ(picture.dac[15 * 3 + 1], 63);  // white again
  EXPECT_EQ(picture.width, 320);
}

TEST(VgaTest, TextModeShowsThePrintedConsole) {
  TestMachine test;
  test.host.keep_pictures = true;
  test.run([&] {
    face::dos_print_string("AB\r\nC$");
    test.machine->idle_until(20'000'000);
  });
  const uint8_t* text = test.machine->vga().text_memory();
  EXPECT_EQ(text[0], 'A');
  EXPECT_EQ(text[2], 'B');
  EXPECT_EQ(text[160], 'C');
  EXPECT_EQ(test.host.pictures.back().width, 720);
  EXPECT_EQ(test.host.console, "AB\r\nC");
}

}  // namespace

namespace {

TEST(VgaBlockTest, ABlockCopyStoresWhatByteWritesWouldInEitherMode) {
  for (uint8_t mode : {uint8_t{0x0D}, uint8_t{0x13}}) {
    pc::Bus bus;
    pc::Clock clock;
    pc::Vga by_bytes(bus, clock);
    pc::Vga by_block(bus, clock);
    by_bytes.set_mode(mode);
    by_block.set_mode(mode);
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
    // A copy that runs past the end of the window wraps to its start.
    const uint16_t offset = 0xFF80;
    for (size_t i = 0; i < data.size(); ++i) {
      by_bytes.write_window(static_cast<uint16_t>(offset + i), data[i]);
    }
    by_block.write_window_block(offset, data.data(), static_cast<uint16_t>(data.size()));
    for (uint32_t address = 0; address < 0x10000; ++address) {
      ASSERT_EQ(by_block.read_window(static_cast<uint16_t>(address)),
                by_bytes.read_window(static_cast<uint16_t>(address)))
          << "mode " << int(mode) << " offset " << address;
    }
  }
}

}  // namespace
