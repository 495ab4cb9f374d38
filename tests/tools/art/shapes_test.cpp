// The vector scenes' outlines and object tables: the points as designed, the
// gears built from their quarters, and the objects on the screen at every
// angle, turning without the gears running into each other.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "intro/assets/assets.h"

namespace intro {
namespace {

using Points = std::vector<std::pair<int, int>>;

Points model_points(const PolylinePoint* points, int count) {
  Points result;
  for (int i = 0; i < count; ++i) {
    result.push_back({points[i].x, points[i].y});
    EXPECT_EQ(points[i].rx, 0);
    EXPECT_EQ(points[i].ry, 0);
  }
  return result;
}

TEST(BuiltShapes, OutlinesHoldTheirPoints) {
  struct Case {
    const char* name;
    const PolylinePoint* points;
    int count;
    Points expected;
  };
  const Case cases[] = {
      {"the 1", digit1_points, 5, {{-50, -70}, {-30, -70}, {-30, 70}, {-50, 70}, {-50, -70}}},
      {"the 7",
       digit7_points,
       11,
       {{-20, -70},
        {50, -70},
        {50, -10},
        {25, 10},
        {25, 70},
        {5, 70},
        {5, 0},
        {30, -20},
        {30, -50},
        {-20, -50},
        {-20, -70}}},
      {"L", large_triangle_points, 4, {{0, -30}, {26, 15}, {-26, 15}, {0, -30}}},
      {"S", small_triangle_points, 4, {{0, -10}, {9, 5}, {-9, 5}, {0, -10}}},
      {"Q16", square16_points, 5, {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}, {-8, -8}}},
      {"Q12", square12_points, 5, {{-6, -6}, {6, -6}, {6, 6}, {-6, 6}, {-6, -6}}},
      {"Q8", square8_points, 5, {{-4, -4}, {4, -4}, {4, 4}, {-4, 4}, {-4, -4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(model_points(c.points, c.count), c.expected);
  }
}

TEST(BuiltShapes, GearsAreTheirQuarterTurnedFourTimesAndClosed) {
  struct Case {
    const char* name;
    const PolylinePoint* points;
    int count;
    Points quarter;
  };
  const Case cases[] = {
      {"G16",
       gear16_points,
       65,
       {{80, 0},
        {79, 13},
        {69, 11},
        {65, 27},
        {74, 31},
        {68, 42},
        {60, 37},
        {49, 49},
        {57, 57},
        {47, 65},
        {41, 57},
        {27, 65},
        {31, 74},
        {19, 78},
        {16, 68},
        {0, 70}}},
      {"G12",
       gear12_points,
       49,
       {{60, 0},
        {59, 12},
        {49, 10},
        {43, 25},
        {52, 30},
        {45, 40},
        {37, 33},
        {25, 43},
        {30, 52},
        {19, 57},
        {15, 48},
        {0, 50}}},
      {"G8",
       gear8_points,
       33,
       {{40, 0}, {38, 12}, {29, 9}, {21, 21}, {28, 28}, {18, 36}, {14, 27}, {0, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Points points = model_points(c.points, c.count);
    const size_t n = c.quarter.size();
    ASSERT_EQ(points.size(), 4 * n + 1);
    for (size_t turn = 0; turn < 4; ++turn)
      for (size_t k = 0; k < n; ++k) {
        std::pair<int, int> p = c.quarter[k];
        for (size_t t = 0; t < turn; ++t) p = {-p.second, p.first};
        EXPECT_EQ(points[turn * n + k], p) << "turn " << turn << ", point " << k;
      }
    EXPECT_EQ(points.back(), points.front());
  }
}

TEST(BuiltShapes, ObjectTablesPlaceAndTurnTheShapes) {
  struct Expected {
    const PolylinePoint* points;
    int edges, x_offset, y_offset, angle, step;
  };
  const Expected digits[] = {
      {digit1_points, 4, 0, 0, 0, 6},
      {digit7_points, 10, 0, 0, 0, 6},
      {large_triangle_points, 3, -120, -50, 0, 9},
      {small_triangle_points, 3, -120, -50, 0, -9},
      {large_triangle_points, 3, -120, 50, 0, -9},
      {small_triangle_points, 3, -120, 50, 0, 9},
      {large_triangle_points, 3, 120, -50, 0, -9},
      {small_triangle_points, 3, 120, -50, 0, 9},
      {large_triangle_points, 3, 120, 50, 0, 9},
      {small_triangle_points, 3, 120, 50, 0, -9},
  };
  const Expected gears[] = {
      {gear16_points, 64, -69, 14, 8, 12},    {square16_points, 4, -69, 14, 8, 12},
      {gear12_points, 48, 60, -30, 208, -16}, {square12_points, 4, 60, -30, 208, -16},
      {gear8_points, 32, 100, 55, 56, 24},    {square8_points, 4, 100, 55, 56, 24},
  };
  const auto check = [](const VectorObjectEntry* table, const Expected* expected, int count) {
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(table[i].points, expected[i].points);
      EXPECT_EQ(table[i].edge_count, expected[i].edges);
      EXPECT_EQ(table[i].x_offset, expected[i].x_offset);
      EXPECT_EQ(table[i].y_offset, expected[i].y_offset);
      EXPECT_EQ(table[i].angle, expected[i].angle);
      EXPECT_EQ(table[i].step, expected[i].step);
    }
  };
  check(digits_objects, digits, digits_object_count);
  check(gears_objects, gears, gears_object_count);
}

// The program's rotation: a 4096-step sine table expanded from 1024 steps,
// products rounded half up.
class Rotation {
 public:
  Rotation() {
    int32_t source[1281];
    for (int i = 0; i <= 1280; ++i)
      source[i] = static_cast<int32_t>(std::lround(65536 * std::sin(2 * M_PI * i / 1024)));
    for (int i = 0; i < 1280; ++i) {
      const int32_t q = (source[i + 1] - source[i]) >> 2;
      for (int k = 0; k < 4; ++k) table_[4 * i + k] = source[i] + k * q;
    }
  }
  std::pair<int, int> turn(int x, int y, int angle) const {
    const int a = angle & 0xfff;
    const int32_t s = table_[a], c = table_[a + 1024];
    return {static_cast<int16_t>((c * x - s * y + 0x8000) >> 16),
            static_cast<int16_t>((s * x + c * y + 0x8000) >> 16)};
  }

 private:
  int32_t table_[5120];
};

TEST(BuiltShapes, EveryObjectStaysInsideTheScreenAtEveryAngle) {
  const Rotation rotation;
  const auto check = [&](const VectorObjectEntry* table, int count) {
    for (int i = 0; i < count; ++i) {
      const VectorObjectEntry& o = table[i];
      int left = 1000, right = -1000, top = 1000, bottom = -1000;
      for (int angle = 0; angle < 4096; ++angle)
        for (int k = 0; k <= o.edge_count; ++k) {
          const auto [rx, ry] = rotation.turn(o.points[k].x, o.points[k].y, angle);
          left = std::min(left, rx + 160 + o.x_offset);
          right = std::max(right, rx + 160 + o.x_offset);
          top = std::min(top, ry + 100 + o.y_offset);
          bottom = std::max(bottom, ry + 101 + o.y_offset);  // leftward edges go a row lower
        }
      SCOPED_TRACE(i);
      EXPECT_GE(left, 10);
      EXPECT_LE(right, 310);
      EXPECT_GE(top, 10);
      EXPECT_LE(bottom, 196);
    }
  };
  check(digits_objects, digits_object_count);
  check(gears_objects, gears_object_count);
}

struct Polygon {
  std::vector<std::pair<double, double>> points;
  double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
  bool contains(double x, double y) const {
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const auto [xi, yi] = points[i];
      const auto [xj, yj] = points[j];
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
  }
};

TEST(BuiltShapes, GearsMeshWithoutOverlappingThroughAPass) {
  const Rotation rotation;
  const int gears[] = {0, 2, 4};  // the gear outlines of gears_objects
  for (int frame = 0; frame < 1120; ++frame) {
    Polygon outline[3];
    for (int g = 0; g < 3; ++g) {
      const VectorObjectEntry& o = gears_objects[gears[g]];
      const int angle = static_cast<int16_t>(o.angle + o.step * frame);
      for (int k = 0; k < o.edge_count; ++k) {
        const auto [rx, ry] = rotation.turn(o.points[k].x, o.points[k].y, angle);
        const double x = rx + 160 + o.x_offset, y = ry + 100 + o.y_offset;
        outline[g].points.push_back({x, y});
        outline[g].left = std::min(outline[g].left, x),
        outline[g].right = std::max(outline[g].right, x);
        outline[g].top = std::min(outline[g].top, y),
        outline[g].bottom = std::max(outline[g].bottom, y);
      }
    }
    for (int a = 0; a < 3; ++a)
      for (int b = a + 1; b < 3; ++b) {
        const Polygon& p = outline[a];
        const Polygon& q = outline[b];
        int shared = 0;
        for (int y = static_cast<int>(std::max(p.top, q.top)); y <= std::min(p.bottom, q.bottom);
             ++y)
          for (int x = static_cast<int>(std::max(p.left, q.left)); x <= std::min(p.right, q.right);
               ++x)
            shared += p.contains(x + 0.5, y + 0.5) && q.contains(x + 0.5, y + 0.5);
        ASSERT_EQ(shared, 0) << "gears " << a << " and " << b << " overlap in frame " << frame;
      }
  }
}

}  // namespace
}  // namespace intro
