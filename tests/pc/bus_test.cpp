#include "pc/bus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BusTest, UnclaimedPortsReadFFAndAreReportedOnce) {
  pc::Bus bus;
  std::vector<std::pair<uint16_t, bool>> reported;
  bus.on_unclaimed([&](uint16_t port, bool write) { reported.emplace_back(port, write); });
  EXPECT_EQ(bus.read8(0x300), 0xFF);
  EXPECT_EQ(bus.read8(0x300), 0xFF);
  bus.write8(0x300, 1);
  bus.write8(0x300, 2);
  EXPECT_EQ(bus.read16(0x310), 0xFFFF);
  ASSERT_EQ(reported.size(), 4u);  // 300h read, 300h write, 310h and 311h reads
  EXPECT_EQ(reported[1], std::make_pair(uint16_t{0x300}, true));
}

TEST(BusTest, SixteenBitAccessWithoutItsHandlerIsTwoByteAccessesLowFirst) {
  pc::Bus bus;
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  bus.on_write(0x344, [&](uint8_t v) { writes.emplace_back(0x344, v); });
  bus.on_write(0x345, [&](uint8_t v) { writes.emplace_back(0x345, v); });
  bus.write16(0x344, 0xBEEF);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0], std::make_pair(uint16_t{0x344}, uint8_t{0xEF}));
  EXPECT_EQ(writes[1], std::make_pair(uint16_t{0x345}, uint8_t{0xBE}));

  uint16_t wide = 0;
  bus.on_write16(0x344, [&](uint16_t v) { wide = v; });
  bus.write16(0x344, 0x1234);
  EXPECT_EQ(wide, 0x1234);
  EXPECT_EQ(writes.size(), 2u);
}

TEST(BusTest, EachPortKeepsItsOwnHandlersWhateverWasClaimedOrReportedBefore) {
  pc::Bus bus;
  int reports = 0;
  bus.on_unclaimed([&](uint16_t, bool) { ++reports; });
  EXPECT_EQ(bus.read8(0x0000), 0xFF);  // reported, then claimed
  bus.on_read(0x0000, [] { return uint8_t{0x11}; });
  bus.on_read(0xFFFF, [] { return uint8_t{0x22}; });
  bus.on_read(
      0x0001, [] { return uint8_t{0x33}; }, [] { return int64_t{500}; });
  for (const auto& [port, value] : std::vector<std::pair<uint16_t, uint8_t>>{
           {0x0000, 0x11}, {0xFFFF, 0x22}, {0x0001, 0x33}, {0xFFFE, 0xFF}}) {
    EXPECT_EQ(bus.read8(port), value) << std::hex << port;
  }
  EXPECT_EQ(bus.next_change_ns(0x0001), 500);
  EXPECT_EQ(bus.next_change_ns(0x0000), -1);
  EXPECT_EQ(bus.next_change_ns(0x1234), -1);
  EXPECT_EQ(reports, 2);  // 0000h before it was claimed, FFFEh
}

// A program that probes every port: each is reported once, however many
// ports have had their own slot before it, and each keeps its own handlers.
TEST(BusTest, EveryPortOfTheSpaceIsReportedOnceAndStaysItsOwn) {
  pc::Bus bus;
  int reports = 0;
  bus.on_unclaimed([&](uint16_t, bool) { ++reports; });
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t port = 0; port <= 0xFFFF; ++port) {
      EXPECT_EQ(bus.read8(static_cast<uint16_t>(port)), 0xFF);
    }
  }
  EXPECT_EQ(reports, 0x10000);
  bus.on_read(0x0000, [] { return uint8_t{0x11}; });
  bus.on_read(0xFFFF, [] { return uint8_t{0x22}; });
  EXPECT_EQ(bus.read8(0x0000), 0x11);
  EXPECT_EQ(bus.read8(0xFFFF), 0x22);
  EXPECT_EQ(bus.read8(0x1234), 0xFF);
}

// As many ports as the bus has slots for each keep their own handler; one
// more is refused rather than given another port's slot.
TEST(BusTest, EachClaimedPortKeepsItsOwnSlotUpToTheLast) {
  pc::Bus bus;
  constexpr int claimable = 255;
  std::vector<int> written(claimable, -1);
  for (int i = 0; i < claimable; ++i) {
    bus.on_write(static_cast<uint16_t>(0x100 * i + 1), &written[i],
                 [](void* cell, uint8_t value) { *static_cast<int*>(cell) = value; });
  }
  for (int i = 0; i < claimable; ++i) bus.write8(static_cast<uint16_t>(0x100 * i + 1), i);
  for (int i = 0; i < claimable; ++i) EXPECT_EQ(written[i], i);
  EXPECT_DEATH(bus.on_read(0xFFFF, [] { return uint8_t{0}; }), "more ports claimed");
}

}  // namespace
