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

TEST(WindowOverlay, ALineOfCellsForEachLineOfText) {
  Size size;
  const std::vector<uint8_t> rgba = render_overlay("moire  0:58.2\nI", size);
  ASSERT_EQ(size, (Size{13 * 8 + 8, 2 * 16 + 8}));
  ASSERT_EQ(rgba.size(), static_cast<size_t>(size.width) * size.height * 4);
  // The second line's "I" sits in the first cell under the first line, and
  // the rest of that line is band.
  auto lit_in = [&](int cell_x, int line) {
    int lit = 0;
    for (int y = 4 + line * 16; y < 4 + (line + 1) * 16; ++y) {
      for (int x = 4 + cell_x * 8; x < 4 + (cell_x + 1) * 8; ++x) {
        if (rgba[(static_cast<size_t>(y) * size.width + x) * 4] == 255) ++lit;
      }
    }
    return lit;
  };
  EXPECT_GT(lit_in(0, 1), 10);
  for (int cell = 1; cell < 13; ++cell) EXPECT_EQ(lit_in(cell, 1), 0) << cell;
  EXPECT_GT(lit_in(0, 0), 10);  // "m"
}

TEST(WindowOverlay, TheLineThatStaysSaysPausedAndRecording) {
  struct Case {
    bool paused;
    bool recording;
    const char* expected;
  };
  const Case cases[] = {{false, false, ""},
                        {true, false, "paused"},
                        {false, true, "recording"},
                        {true, true, "paused  recording"}};
  for (const Case& c : cases) EXPECT_EQ(status_text(c.paused, c.recording), c.expected);
}

TEST(WindowOverlay, F1sListNamesEveryKeyOfTheWindowAndFitsTheSmallestScreen) {
  const std::string& help = keys_help_text();
  for (const char* key : {"F1 ", "F2 ", "F4 ", "F5, F6", "F7, F8", "F9", "Pause", "F10", "F11",
                          "Alt+Enter", "F12", "Home", "other keys"}) {
    EXPECT_NE(help.find(key), std::string::npos) << key;
  }
  // The smallest window's screen is 320 pixels wide.
  Size size;
  render_overlay(help, size);
  EXPECT_LE(size.width, 320);
  EXPECT_LE(size.height, 240);
}

}  // namespace
}  // namespace host
