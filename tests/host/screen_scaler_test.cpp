#include "host/video/screen_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host/outputs/picture_rgb.h"

namespace host {
namespace {

// Neighbouring pixels differ in every channel, and none is black.
pc::Picture pattern(int width, int height) {
  pc::Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.pixels[y * width + x] = static_cast<uint8_t>(1 + (x * 7 + y * 13) % 255);
    }
  }
  for (int i = 0; i < 256; ++i) {
    picture.dac[i * 3 + 0] = static_cast<uint8_t>(i & 63);
    picture.dac[i * 3 + 1] = static_cast<uint8_t>((i * 5) & 63);
    picture.dac[i * 3 + 2] = static_cast<uint8_t>(63 - (i & 63));
  }
  return picture;
}

std::vector<uint8_t> scaled(const pc::Picture& picture, Size output) {
  std::vector<uint8_t> bgr0(static_cast<size_t>(output.width) * output.height * 4, 0x55);
  ScreenScaler scaler(output);
  scaler.scale(picture, bgr0.data(), output.width * 4);
  return bgr0;
}

// Channel c (0 red, 1 green, 2 blue) of a source pixel, 8-bit.
double source_channel(const pc::Picture& picture, int x, int y, int c) {
  return dac_component_to_8bit(picture.dac[picture.pixels[y * picture.width + x] * 3u + c]);
}

// The share of source pixel j (of `source`) inside output pixel i (of `length`).
double coverage(int i, int length, int j, int source) {
  const double begin = static_cast<double>(i) * source / length;
  const double end = static_cast<double>(i + 1) * source / length;
  return std::max(0.0, std::min(end, j + 1.0) - std::max(begin, static_cast<double>(j)));
}

TEST(FourByThreeArea, FillsOrBoxesCentred) {
  struct Case {
    Size output;
    Rect area;
  };
  const Case cases[] = {
      {{1600, 1200}, {0, 0, 1600, 1200}},   {{1440, 1080}, {0, 0, 1440, 1080}},
      {{1920, 1080}, {240, 0, 1440, 1080}},  // wide: pillarboxed
      {{1600, 1600}, {0, 200, 1600, 1200}},  // tall: letterboxed
      {{1000, 1000}, {0, 125, 1000, 750}},  {{1282, 960}, {1, 0, 1280, 960}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(four_by_three_area(c.output), c.area) << c.output.width << "x" << c.output.height;
  }
}

TEST(ScreenScaler, AWholeRatioReplicatesEveryPixelExactly) {
  const pc::Picture picture = pattern(320, 200);
  for (const Size output : {Size{1600, 1200}, Size{3200, 2400}}) {
    const std::vector<uint8_t> out = scaled(picture, output);
    const int fx = output.width / 320, fy = output.height / 200;
    for (int y = 0; y < output.height; ++y) {
      for (int x = 0; x < output.width; ++x) {
        const uint8_t* p = &out[(static_cast<size_t>(y) * output.width + x) * 4];
        for (int c = 0; c < 3; ++c) {
          ASSERT_EQ(p[2 - c], source_channel(picture, x / fx, y / fy, c))
              << output.width << "x" << output.height << " at " << x << "," << y;
        }
        ASSERT_EQ(p[3], 0xFF);
      }
    }
  }
}

TEST(ScreenScaler, OtherRatiosWeighEachPixelByTheAreaItCovers) {
  struct Case {
    Size picture;
    Size output;
  };
  const Case cases[] = {
      {{320, 200}, {1440, 1080}},  // 4.5 x 5.4
      {{720, 400}, {1600, 1200}},  // text mode at the default size: 2.22 x 3
      {{720, 400}, {640, 480}},    // text mode shrunk
      {{320, 200}, {1920, 1080}},  // boxed
      {{320, 200}, {642, 482}},    // just over a whole ratio: an edge in nearly every pixel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture.width) + "x" + std::to_string(c.picture.height) + " to " +
                 std::to_string(c.output.width) + "x" + std::to_string(c.output.height));
    const pc::Picture picture = pattern(c.picture.width, c.picture.height);
    const std::vector<uint8_t> out = scaled(picture, c.output);
    const Rect area = four_by_three_area(c.output);
    int faults = 0;
    for (int y = 0; y < c.output.height && faults < 5; ++y) {
      for (int x = 0; x < c.output.width && faults < 5; ++x) {
        const uint8_t* p = &out[(static_cast<size_t>(y) * c.output.width + x) * 4];
        const int ax = x - area.x, ay = y - area.y;
        const bool inside = ax >= 0 && ay >= 0 && ax < area.width && ay < area.height;
        for (int ch = 0; ch < 3; ++ch) {
          double expected = 0;
          if (inside) {
            const int sx0 = ax * c.picture.width / area.width;
            const int sy0 = ay * c.picture.height / area.height;
            for (int sy = sy0; sy < std::min(c.picture.height, sy0 + 3); ++sy) {
              for (int sx = sx0; sx < std::min(c.picture.width, sx0 + 3); ++sx) {
                expected += coverage(ax, area.width, sx, c.picture.width) *
                            coverage(ay, area.height, sy, c.picture.height) *
                            source_channel(picture, sx, sy, ch);
              }
            }
            expected *= static_cast<double>(area.width) * area.height /
                        (static_cast<double>(c.picture.width) * c.picture.height);
          }
          // Rounded once per pass: within one step of the exact mean.
          if (std::abs(p[2 - ch] - expected) > 1.0 + 1e-6) {
            ADD_FAILURE() << "at " << x << "," << y << " channel " << ch << ": " << int{p[2 - ch]}
                          << " for " << expected;
            ++faults;
          }
        }
      }
    }
  }
}

TEST(ScreenScaler, EdgesBlendInOneOutputPixelAtMost) {
  // Black and white columns: at 4.5 output pixels per column, every output
  // pixel is pure except one per edge that falls inside it.
  pc::Picture stripes;
  stripes.width = 320;
  stripes.height = 200;
  stripes.pixels.resize(320 * 200);
  for (size_t i = 0; i < stripes.pixels.size(); ++i) stripes.pixels[i] = (i % 320) % 2;
  stripes.dac[3] = stripes.dac[4] = stripes.dac[5] = 63;
  const std::vector<uint8_t> out = scaled(stripes, {1440, 1080});
  std::string row;
  for (int x = 0; x < 1440; ++x) {
    const uint8_t v = out[(1440 * 500 + x) * 4];
    row += v == 0 ? '.' : v == 255 ? '#' : '+';
  }
  // Pixel 4 straddles the edge at 4.5; the edge at 9 falls between pixels.
  EXPECT_EQ(row.substr(0, 18), "....+####....+####");
  EXPECT_EQ(row.find("++"), std::string::npos);
  EXPECT_EQ(out[(1440 * 500 + 4) * 4], 128);  // half and half
}

TEST(ScreenScaler, ShortOrEmptyPicturesComeOutBlackAroundWhatIsKnown) {
  pc::Picture short_picture = pattern(320, 200);
  short_picture.pixels.resize(320 * 100);  // the lower half is missing
  const std::vector<uint8_t> out = scaled(short_picture, {1600, 1200});
  EXPECT_NE(out[(1600 * 10 + 10) * 4 + 1], 0);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(out[(1600 * 1100 + 10) * 4 + c], 0);
  const std::vector<uint8_t> empty = scaled(pc::Picture{}, {64, 48});
  for (size_t i = 0; i < empty.size(); i += 4) {
    ASSERT_EQ(empty[i] | empty[i + 1] | empty[i + 2], 0) << i;
    ASSERT_EQ(empty[i + 3], 0xFF) << i;
  }
}

}  // namespace
}  // namespace host
