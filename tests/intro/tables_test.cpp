#include "intro/display/tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class SineTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = std::make_unique<intro::SineTable>();
    intro::build_sine_table(*table);
  }
  int32_t at(int a) const { return table->entries[a]; }
  std::unique_ptr<intro::SineTable> table;
};

TEST_F(SineTableTest, TellingEntries) {
  const std::pair<int, int32_t> cases[] = {
      {0, 0},         {1, 100},       {2, 200},       {3, 300},       {4, 402},
      {1024, 65536},  {1025, 65535},  {1026, 65534},  {1027, 65533},  {2048, 0},
      {3070, -65537}, {3071, -65538}, {3072, -65536}, {3073, -65536}, {3074, -65536},
      {3075, -65536}, {4093, -302},   {4094, -202},   {4095, -102},   {5119, 65535},
  };
  for (const auto& [angle, value] : cases) EXPECT_EQ(at(angle), value) << "entry " << angle;
}

TEST_F(SineTableTest, StaysWithinThreeOfTheTrueSineAndRepeatsItsFirstQuarter) {
  int32_t largest = 0;
  for (int a = 0; a < intro::sine_table_entries; ++a) {
    const double exact = 65536.0 * std::sin(2.0 * M_PI * a / 4096.0);
    EXPECT_LE(std::abs(at(a) - exact), 3.0) << "entry " << a;
    if (std::abs(at(a)) > 65536) {
      EXPECT_TRUE(a == 3070 || a == 3071) << "entry " << a;
    }
    largest = std::max(largest, at(a));
  }
  EXPECT_EQ(largest, 65536);
  for (int a = 0; a < 1024; ++a) EXPECT_EQ(at(a + 4096), at(a)) << "entry " << a;
}

TEST_F(SineTableTest, FixedPointProductRoundsToTheNearest) {
  EXPECT_EQ(intro::fixed_to_int(100 * at(0 + intro::cosine_offset)), 100);
  EXPECT_EQ(intro::fixed_to_int(100 * at(1024)), 100);
  EXPECT_EQ(intro::fixed_to_int(0x8000), 1);   // a half goes up
  EXPECT_EQ(intro::fixed_to_int(-0x8000), 0);  // also towards plus infinity
  EXPECT_EQ(intro::fixed_to_int(-0x8001), -1);
}

TEST(RowTablesTest, OffsetsAndMasks) {
  EXPECT_EQ(intro::row_offsets_40.entries[199], 7960);
  EXPECT_EQ(intro::row_offsets_100.entries[639], 63900);
  EXPECT_EQ(intro::row_offsets_320.entries[199], 63680);
  EXPECT_EQ(intro::row_offsets_320.entries[1], 320);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(intro::bit_masks[k], 0x80 >> k);
}

}  // namespace
