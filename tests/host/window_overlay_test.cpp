#include "host/window/window_overlay.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(WindowOverlay, NamesTheSceneAndTheTimeOfAFrame) {
  const Timeline timeline({{"title", 30}, {"moire", 3751}});
  struct Case {
    int64_t frame;
    bool paused;
    const char* expected;
  };
  const Case cases[] = {
      {0, false, "start  0:00.0"},
      {30, false, "title  0:00.4"},
      {3751, true, "paused  moire  0:53.5"},
      {first_frame_at(61'250'000'000), false, "moire  1:01.2"},
  };
  for (const Case& c : cases) EXPECT_EQ(overlay_text(&timeline, c.frame, c.paused), c.expected);
  EXPECT_EQ(overlay_text(nullptr, 30, false), "start  0:00.4");
}

TEST(WindowOverlay, ShowsASecondThenFadesOverHalfASecond) {
  struct Case {
    double ms;
    int alpha;
  };
  const Case cases[] = {{0, 255}, {1000, 255}, {1250, 127}, {1500, 0}, {5000, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(overlay_alpha(c.ms), c.alpha) << c.ms;
}

TEST(WindowOverlay, LettersInThePcsFontOnADarkBand) {
  Size size;
  const std::vector<uint8_t> rgba = render_overlay("I", size);
  ASSERT_EQ(size, (Size{8 + 8, 16 + 8}));
  ASSERT_EQ(rgba.size(), 16u * 24 * 4);
  int lit = 0, band = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    if (rgba[i] == 255 && rgba[i + 3] == 255) ++lit;
    if (rgba[i] == 0 && rgba[i + 3] == 160) ++band;
  }
  EXPECT_GT(lit, 10);  // the letter's dots
  EXPECT_EQ(lit + band, 16 * 24);
  // The margin is band only.
  for (int x = 0; x < size.width; ++x) EXPECT_EQ(rgba[x * 4], 0) << x;
}

}  // namespace
}  // namespace host
