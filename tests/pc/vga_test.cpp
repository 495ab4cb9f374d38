// The VGA through its ports and frame-buffer window.
#include "pc/vga/vga.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pc/bus.h"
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

// The status port as the retrace poll reads it through the bus: its bits
// at times inside each part of a frame, and when each part ends.
TEST(VgaTest, TheStatusPortShowsTheRetraceAndWhenItsValueNextChanges) {
  pc::Bus bus;
  pc::Clock clock;
  pc::Vga vga(bus, clock);
  const auto line_ns = [](int64_t line) {
    return pc::periodic_event_ns(line, pc::vga_line_numerator, pc::vga_line_denominator);
  };
  struct Case {
    int64_t line;  // the line whose start plus 1 ns the clock is at
    uint8_t status;
    int64_t next_change_line;
  };
  const Case cases[] = {
      {0, 0x00, 400},   {399, 0x00, 400}, {400, 0x01, 412},
      {412, 0x09, 414}, {413, 0x09, 414}, {414, 0x01, 449},
      {448, 0x01, 449}, {449, 0x00, 849}, {449 + 412, 0x09, 449 + 414},
  };
  for (const Case& c : cases) {
    clock.advance_to(line_ns(c.line) + 1);
    EXPECT_EQ(bus.read8(pc::vga_port::input_status_1), c.status) << "line " << c.line;
    EXPECT_EQ(bus.next_change_ns(pc::vga_port::input_status_1), line_ns(c.next_change_line))
        << "line " << c.line;
  }
}

// The byte at `offset` of `plane`, read through the read map in a planar mode.
uint8_t plane_byte(pc::Bus& bus, const pc::Vga& vga, uint8_t plane, uint16_t offset) {
  bus.write8(pc::vga_port::graphics_index, pc::graphics_read_map_select);
  bus.write8(pc::vga_port::graphics_data, plane);
  return vga.read_window(offset);
}

std::vector<uint8_t> planes_at(pc::Bus& bus, const pc::Vga& vga, uint16_t offset) {
  std::vector<uint8_t> bytes;
  for (uint8_t plane = 0; plane < 4; ++plane) bytes.push_back(plane_byte(bus, vga, plane, offset));
  return bytes;
}

TEST(VgaTest, WindowWritesFollowTheMaskAsItChangesAndAsModeSetsResetIt) {
  pc::Bus bus;
  pc::Clock clock;
  pc::Vga vga(bus, clock);
  auto set_map_mask = [&](uint8_t mask) {
    bus.write8(pc::vga_port::sequencer_index, pc::sequencer_map_mask);
    bus.write8(pc::vga_port::sequencer_data, mask);
  };
  vga.set_mode(pc::video_mode::planar_320x200);
  set_map_mask(0x04);
  vga.write_window(10, 0xAA);
  EXPECT_EQ(planes_at(bus, vga, 10), (std::vector<uint8_t>{0, 0, 0xAA, 0}));
  set_map_mask(0x03);
  vga.write_window(10, 0x11);
  EXPECT_EQ(planes_at(bus, vga, 10), (std::vector<uint8_t>{0x11, 0x11, 0xAA, 0}));
  set_map_mask(0x08);
  vga.write_window(10, 0x22);
  EXPECT_EQ(planes_at(bus, vga, 10), (std::vector<uint8_t>{0x11, 0x11, 0xAA, 0x22}));
  // An index other than the map mask's leaves the mask as it is.
  bus.write8(pc::vga_port::sequencer_index, 0x01);
  bus.write8(pc::vga_port::sequencer_data, 0x01);
  vga.write_window(12, 0x33);
  EXPECT_EQ(planes_at(bus, vga, 12), (std::vector<uint8_t>{0, 0, 0, 0x33}));

  // A mode set enables every plane again.
  vga.set_mode(pc::video_mode::planar_320x200);
  vga.write_window(11, 0x55);
  EXPECT_EQ(planes_at(bus, vga, 11), (std::vector<uint8_t>(4, 0x55)));
  EXPECT_EQ(planes_at(bus, vga, 10), (std::vector<uint8_t>(4, 0)));

  // The linear mode addresses every byte, whatever mask was set before.
  set_map_mask(0x01);
  vga.set_mode(pc::video_mode::linear_320x200);
  set_map_mask(0x01);
  const uint8_t pixels[] = {1, 2, 3, 4};
  vga.write_window(21, 0x77);
  vga.write_window_block(40, pixels, sizeof pixels);
  EXPECT_EQ(vga.read_window(21), 0x77);
  for (uint16_t i = 0; i < 4; ++i) EXPECT_EQ(vga.read_window(40 + i), pixels[i]);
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

// Every plane as a read sees it: the read map selects the plane in mode
// 0Dh; mode 13h reads whichever plane the address picks.
std::vector<uint8_t> window_contents(pc::Bus& bus, pc::Vga& vga) {
  std::vector<uint8_t> contents;
  for (uint8_t plane = 0; plane < 4; ++plane) {
    bus.write8(pc::vga_port::graphics_index, pc::graphics_read_map_select);
    bus.write8(pc::vga_port::graphics_data, plane);
    for (uint32_t address = 0; address < 0x10000; ++address)
      contents.push_back(vga.read_window(static_cast<uint16_t>(address)));
  }
  return contents;
}

TEST(VgaBlockTest, ABlockCopyStoresWhatByteWritesWouldInEitherMode) {
  struct Case {
    uint8_t mode;
    uint8_t map_mask;
    uint16_t offset;
  };
  // One plane, several, none; a copy that runs past the end of the window
  // wraps to its start.
  const Case cases[] = {
      {0x0D, 0x0F, 0xFF80}, {0x0D, 0x0F, 0x0100}, {0x0D, 0x02, 0x0100}, {0x0D, 0x08, 0xFF80},
      {0x0D, 0x05, 0x0100}, {0x0D, 0x00, 0x0100}, {0x13, 0x0F, 0xFF80}, {0x13, 0x0F, 0x0100},
      {0x0D, 0x02, 0xFFF0}, {0x13, 0x02, 0x0100},  // the linear mode ignores a mask of one plane
  };
  // A long block, and one row of the planar screen, which is copied on its own.
  for (const size_t length : {size_t{300}, size_t{pc::planar_row_bytes}}) {
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
    for (const Case& c : cases) {
      pc::Bus bytes_bus;
      pc::Bus block_bus;
      pc::Clock clock;
      pc::Vga by_bytes(bytes_bus, clock);
      pc::Vga by_block(block_bus, clock);
      for (auto [bus, vga] : {std::pair{&bytes_bus, &by_bytes}, std::pair{&block_bus, &by_block}}) {
        vga->set_mode(c.mode);
        bus->write8(pc::vga_port::sequencer_index, pc::sequencer_map_mask);
        bus->write8(pc::vga_port::sequencer_data, c.map_mask);
      }
      for (size_t i = 0; i < data.size(); ++i) {
        by_bytes.write_window(static_cast<uint16_t>(c.offset + i), data[i]);
      }
      by_block.write_window_block(c.offset, data.data(), static_cast<uint16_t>(data.size()));
      const std::vector<uint8_t> expected = window_contents(bytes_bus, by_bytes);
      const std::vector<uint8_t> stored = window_contents(block_bus, by_block);
      EXPECT_TRUE(stored == expected) << "mode " << int(c.mode) << " mask " << int(c.map_mask)
                                      << " offset " << c.offset << " length " << length;
      if (c.map_mask != 0) EXPECT_NE(stored, std::vector<uint8_t>(stored.size(), 0));
    }
  }
}

}  // namespace
