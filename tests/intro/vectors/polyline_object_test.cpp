// Turning an outline, drawing its edges a pixel per column, and the XOR fill
// that turns the edges into solid shapes on the screen.
#include "intro/vectors/polyline_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "intro/display/display.h"
#include "intro/display/hardware.h"
#include "intro/vectors/cycle_counts.h"
#include "intro/vectors/edge_drawing.h"
#include "intro/vectors/flush.h"
#include "tests/intro/vectors/plane_reader.h"
#include "tests/support/test_machine.h"

namespace {

using Pixel = std::pair<int, int>;
using vectors_testing::OneBitPicture;

struct Outline {
  std::vector<intro::PolylinePoint> points;
  intro::PolylineObject object{};
  Outline(std::initializer_list<std::pair<int16_t, int16_t>> model, int16_t angle = 0,
          int16_t x_offset = 0, int16_t y_offset = 0) {
    for (const auto& [x, y] : model) points.push_back({x, y, 0, 0});
    object = {angle, x_offset, y_offset, static_cast<uint16_t>(points.size() - 1), points.data()};
  }
};

const Outline square16() {
  return Outline{{-8, -8}, {8, -8}, {8, 8}, {-8, 8}, {-8, -8}};
}

class PolylineTest : public ::testing::Test {
 protected:
  void SetUp() override { intro::build_sine_table(display->sine_table); }
  void draw(Outline& outline) {
    intro::rotate_object(display->sine_table, outline.object);
    intro::draw_object_edges(display->draw_buffer, outline.object);
  }
  std::vector<Pixel> edge_pixels() const {
    return vectors_testing::picture_of(display->draw_buffer).lit_pixels();
  }
  std::unique_ptr<intro::DisplayState> display = std::make_unique<intro::DisplayState>();
};

TEST_F(PolylineTest, RotationTurnsClockwiseOnTheScreenToTheNearestWholePoint) {
  struct Case {
    int16_t x, y, angle, rx, ry;
  };
  const Case cases[] = {
      {10, 0, 1024, 0, 10},   {100, 0, 512, 71, 71},   {10, 0, -1024, 0, -10},
      {0, 10, 1024, -10, 0},  {-8, -8, 2048, 8, 8},    {100, 0, 0, 100, 0},
      {100, 0, 4096, 100, 0}, {100, 0, -4096, 100, 0}, {30, -40, 4096 + 512, 49, -7},
  };
  for (const Case& c : cases) {
    Outline outline{{{c.x, c.y}, {c.x, c.y}}, c.angle};
    intro::rotate_object(display->sine_table, outline.object);
    EXPECT_EQ(outline.points[0].rx, c.rx) << c.x << "," << c.y << " at " << c.angle;
    EXPECT_EQ(outline.points[0].ry, c.ry) << c.x << "," << c.y << " at " << c.angle;
    EXPECT_EQ(outline.points[1].rx, c.rx) << "the last point is turned too";
    EXPECT_EQ(outline.points[0].x, c.x) << "the model point never changes";
  }
}

TEST_F(PolylineTest, AnglesOneTurnApartDrawTheSameEdges) {
  std::vector<Pixel> drawn[3];
  const int16_t angles[] = {300, 300 + 4096, 300 - 4096};
  for (int i = 0; i < 3; ++i) {
    Outline outline{{{-26, 15}, {0, -30}, {26, 15}, {-26, 15}}, angles[i]};
    draw(outline);
    drawn[i] = edge_pixels();
    intro::clear_draw_buffer(*display);
  }
  EXPECT_FALSE(drawn[0].empty());
  EXPECT_EQ(drawn[1], drawn[0]);
  EXPECT_EQ(drawn[2], drawn[0]);
}

TEST_F(PolylineTest, EveryEdgeSetsOnePixelPerColumn) {
  struct Case {
    const char* name;
    Outline outline;
    std::set<Pixel> pixels;
  };
  auto row_of = [](int first, int last, int row) {
    std::set<Pixel> pixels;
    for (int column = first; column <= last; ++column) pixels.insert({column, row});
    return pixels;
  };
  Case cases[] = {
      {"rightwards", Outline{{0, 0}, {10, 0}}, row_of(160, 170, 100)},
      {"leftwards, a row lower", Outline{{10, 0}, {0, 0}}, row_of(160, 170, 101)},
      {"vertical down", Outline{{0, 0}, {0, 10}}, {{160, 100}, {160, 111}}},
      {"vertical up", Outline{{0, 10}, {0, 0}}, {{160, 110}, {160, 101}}},
      {"one column, five rows", Outline{{0, 0}, {1, 5}}, {{160, 100}, {161, 105}}},
      {"steep", Outline{{0, 0}, {3, -7}}, {{160, 100}, {161, 98}, {162, 95}, {163, 93}}},
      {"offsets move it", Outline{{{0, 0}, {2, 0}}, 0, -150, 90}, row_of(10, 12, 190)},
  };
  for (Case& c : cases) {
    draw(c.outline);
    const std::vector<Pixel> drawn = edge_pixels();
    EXPECT_EQ(std::set<Pixel>(drawn.begin(), drawn.end()), c.pixels) << c.name;
    intro::clear_draw_buffer(*display);
  }
}

TEST_F(PolylineTest, AnEdgeFromAnyColumnKeepsOnePixelPerColumnOnItsLine) {
  // Edges starting at every column of a byte: short ones that end inside
  // their first byte or just past it, and long ones that cross several bytes
  // of a row. One pixel in each column, on the line between the ends.
  struct Case {
    int16_t dx, dy;
  };
  const Case cases[] = {{1, 0}, {2, 1},   {5, -4},   {7, 3},   {8, -8},
                        {9, 0}, {37, 11}, {50, -23}, {70, 60}, {63, -63}};
  for (const Case& c : cases) {
    for (int16_t start = -8; start <= 0; ++start) {
      Outline outline{{{start, 0}, {static_cast<int16_t>(start + c.dx), c.dy}}};
      draw(outline);
      const std::vector<Pixel> drawn = edge_pixels();
      const int first = 160 + start;
      const int last = first + c.dx;
      std::vector<int> rows(last - first + 1, -1);
      for (const auto& [column, row] : drawn) {
        ASSERT_TRUE(column >= first && column <= last) << "column " << column;
        EXPECT_EQ(rows[column - first], -1) << "column " << column << " twice";
        rows[column - first] = row;
      }
      for (int k = 0; k <= c.dx; ++k) {
        // Within half a row of the exact line, give or take the rounding.
        const double exact = 100.0 + static_cast<double>(c.dy) * k / c.dx;
        EXPECT_NEAR(rows[k], exact, 0.5 + 1e-9)
            << c.dx << "," << c.dy << " from " << first << ", column " << first + k;
      }
      EXPECT_EQ(rows.front(), 100);
      EXPECT_EQ(rows.back(), 100 + c.dy);
      intro::clear_draw_buffer(*display);
    }
  }
}

TEST_F(PolylineTest, AnEdgeOfAnyLengthFromAnyColumnHasTheRowsOfItsFixedPointSteps) {
  // Every length up to three passes of sixteen columns and past, from every
  // column of a byte, rising, level and falling: the row of column k is the
  // first row plus k steps of the truncated 16.16 slope, rounded.
  const int rises[] = {0, 1, -1, 3, -7, 1000, -1000};  // per mille of the length
  for (int dx = 1; dx <= 50; ++dx) {
    for (int rise : rises) {
      const int dy = dx * rise / 1000;
      for (int16_t start = -8; start <= 0; ++start) {
        Outline outline{{{start, 0}, {static_cast<int16_t>(start + dx), static_cast<int16_t>(dy)}}};
        draw(outline);
        std::set<Pixel> expected;
        const uint32_t step = static_cast<uint32_t>(dy * 0x10000 / dx);
        for (int k = 0; k <= dx; ++k) {
          const uint32_t row = (100u << 16) + 0x8000u + static_cast<uint32_t>(k) * step;
          expected.insert({160 + start + k, static_cast<int>(row >> 16)});
        }
        const std::vector<Pixel> drawn = edge_pixels();
        ASSERT_EQ(std::set<Pixel>(drawn.begin(), drawn.end()), expected)
            << dx << "," << dy << " from " << 160 + start;
        intro::clear_draw_buffer(*display);
      }
    }
  }
}

TEST_F(PolylineTest, EdgesThatWouldLeaveTheScreenAreSkipped) {
  // Squares with one side off the screen: only the edges wholly on it go in,
  // and nothing is written outside the buffer's rows and columns.
  auto row_of = [](int first, int last, int row) {
    std::set<Pixel> pixels;
    for (int column = first; column <= last; ++column) pixels.insert({column, row});
    return pixels;
  };
  struct Case {
    int16_t x_offset, y_offset;
    std::set<Pixel> pixels;
  };
  const Case cases[] = {
      {-155, 0, {{13, 92}, {13, 109}}},   // only the right side
      {155, 0, {{307, 108}, {307, 93}}},  // only the left side
      {0, -95, row_of(152, 168, 14)},     // only the bottom
      {0, 92, row_of(152, 168, 184)},     // only the top
      {0, 300, {}},
  };
  for (const Case& c : cases) {
    Outline outline{{{-8, -8}, {8, -8}, {8, 8}, {-8, 8}, {-8, -8}}, 0, c.x_offset, c.y_offset};
    draw(outline);
    const std::vector<Pixel> drawn = edge_pixels();
    EXPECT_EQ(std::set<Pixel>(drawn.begin(), drawn.end()), c.pixels)
        << c.x_offset << "," << c.y_offset;
    intro::clear_draw_buffer(*display);
  }
}

// The flush on a machine in mode 0Dh, with `plane_mask` selected.
struct FlushRun {
  testing_support::TestMachine test;
  std::unique_ptr<intro::DisplayState> display = std::make_unique<intro::DisplayState>();
  OneBitPicture planes[4];
  int64_t flush_ns = 0;

  template <typename Draw>
  void run(uint8_t plane_mask, Draw draw, uint8_t fill_before = 0x00) {
    intro::build_sine_table(display->sine_table);
    test.run([&] {
      intro::set_video_mode(intro::mode::planar);
      intro::select_planes(0x0F);
      for (int i = 0; i < intro::mono_bitmap_bytes; ++i) {
        face::video_write(static_cast<uint16_t>(i), fill_before);
      }
      intro::select_planes(plane_mask);
      draw(*display);
      const int64_t before = test.machine->clock().now_ns();
      intro::flush_draw_buffer(*display);
      flush_ns = test.machine->clock().now_ns() - before;
      for (int p = 0; p < 4; ++p) planes[p] = vectors_testing::read_plane(p);
    });
  }
};

void draw_outline(intro::DisplayState& display, Outline outline) {
  intro::rotate_object(display.sine_table, outline.object);
  intro::draw_object_edges(display.draw_buffer, outline.object);
}

TEST(FlushTest, TheSquareFillsButItsUpwardLeftSideShowsOnlyItsEnds) {
  FlushRun flush;
  flush.run(2, [](intro::DisplayState& display) { draw_outline(display, square16()); });
  std::set<Pixel> expected;
  for (int column = 153; column <= 168; ++column) {
    for (int row = 92; row <= 108; ++row) expected.insert({column, row});
  }
  expected.insert({152, 92});
  expected.insert({152, 108});
  const std::vector<Pixel> lit = flush.planes[1].lit_pixels();
  EXPECT_EQ(std::set<Pixel>(lit.begin(), lit.end()), expected);
  EXPECT_TRUE(vectors_testing::picture_of(flush.display->draw_buffer).lit_pixels().empty());
  for (int p : {0, 2, 3}) EXPECT_TRUE(flush.planes[p].lit_pixels().empty()) << "plane " << p;
}

TEST(FlushTest, AnEmptyFlushZeroesTheSelectedPlanesInOneBlock) {
  FlushRun flush;
  flush.run(
      2 | 4, [](intro::DisplayState&) {}, 0xFF);
  EXPECT_TRUE(flush.planes[1].lit_pixels().empty());
  EXPECT_TRUE(flush.planes[2].lit_pixels().empty());
  EXPECT_EQ(flush.planes[0].lit_pixels().size(), 64000u) << "planes not selected are kept";
  EXPECT_EQ(flush.planes[3].lit_pixels().size(), 64000u);
  EXPECT_TRUE(vectors_testing::picture_of(flush.display->draw_buffer).lit_pixels().empty());
  // 8000 bytes as one block copy: 2000 stores of 32 bits, not 8000 contacts,
  // and the processor's time for the fill loop and the clear.
  const pc::CostModel& costs = flush.test.machine->costs();
  EXPECT_EQ(flush.flush_ns, 2000 * costs.video_dword_write_ns +
                                2000 * (intro::flush_word_cycles + intro::clear_word_cycles) *
                                    costs.cpu_cycle_ps / 1000);
}

// Edge pixels in every byte of the buffer, first and last row and column
// included: the fill is the column parity everywhere, whichever words of a
// row are taken together.
TEST(FlushTest, EveryColumnAndRowFillsToItsColumnParity) {
  intro::MonoBitmap edges;
  uint32_t seed = 12345;
  for (uint8_t& byte : edges.bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  FlushRun flush;
  flush.run(8, [&](intro::DisplayState& display) { display.draw_buffer = edges; });
  EXPECT_EQ(flush.planes[3].bytes, vectors_testing::xor_filled(edges).bytes);
  EXPECT_TRUE(vectors_testing::picture_of(flush.display->draw_buffer).lit_pixels().empty());
}

TEST(FlushTest, OverlappingShapesLeaveTheirOverlapUnlit) {
  FlushRun flush;
  flush.run(2, [](intro::DisplayState& display) {
    draw_outline(display, Outline{{{-8, -8}, {8, -8}, {8, 8}, {-8, 8}, {-8, -8}}, 0, -5, -3});
    draw_outline(display, Outline{{{-8, -8}, {8, -8}, {8, 8}, {-8, 8}, {-8, -8}}, 0, 5, 3});
  });
  const OneBitPicture& shapes = flush.planes[1];
  struct Probe {
    int column, row;
    bool lit;
  };
  // At column 160 the left square spans rows 89 to 105, the right one 95
  // to 111. (Where two edges share a pixel it counts once: the squares are
  // moved apart vertically so that their edges do not meet.)
  const Probe probes[] = {
      {150, 100, true},   // the left square alone
      {160, 100, false},  // both squares
      {170, 100, true},   // the right square alone
      {160, 92, true},    // the left square above the overlap
      {160, 108, true},   // the right square below it
      {160, 88, false},   // above both
      {160, 112, false},  // below both
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(shapes.lit(p.column, p.row), p.lit) << p.column << "," << p.row;
  }
  // The fill equals the column parity of the edges, whatever the word size.
  intro::DisplayState& display = *flush.display;
  draw_outline(display, Outline{{{-8, -8}, {8, -8}, {8, 8}, {-8, 8}, {-8, -8}}, 0, -5, -3});
  draw_outline(display, Outline{{{-8, -8}, {8, -8}, {8, 8}, {-8, 8}, {-8, -8}}, 0, 5, 3});
  EXPECT_EQ(vectors_testing::xor_filled(display.draw_buffer).bytes, shapes.bytes);
}

}  // namespace
