// The VGA's text-mode font, its text-screen picture and the colour tables the
// BIOS mode sets load.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "pc/vga/default_palettes.h"
#include "pc/vga/text_font.h"
#include "pc/vga/text_screen.h"

namespace pc::vga {
namespace {

using Rows = std::array<uint8_t, 16>;

constexpr uint8_t letter_a = 0x41;

Rows glyph(uint8_t code) {
  Rows rows{};
  for (int i = 0; i < 16; ++i) rows[i] = text_font_8x16[code][i];
  return rows;
}

// ---------------------------------------------------------------------------
// Font

TEST(TextFont, TellingGlyphs) {
  struct Case {
    uint8_t code;
    Rows rows;
  };
  const Case cases[] = {
      // 'A': the VGA's pointed apex, crossbar on row 7, body on rows 2-11.
      {0x41, {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
      // Full block: every dot of every row.
      {0xDB,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF}},
      // Single horizontal line on row 7, double on rows 6 and 8.
      {0xC4, {0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0xCD, {0, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0}},
      // Drawn by hand: the right-pointing triangle.
      {0x10, {0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFE, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0, 0, 0, 0}},
      {0x11, {0x00, 0x02, 0x06, 0x0E, 0x1E, 0x3E, 0xFE, 0x3E, 0x1E, 0x0E, 0x06, 0x02, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glyph(c.code), c.rows) << "character " << std::hex << int(c.code);
  }
}

TEST(TextFont, OnlyTheBlanksAreBlankAndStandInsAreDistinct) {
  for (int code = 0; code < 256; ++code) {
    bool lit = false;
    for (uint8_t row : glyph(static_cast<uint8_t>(code))) lit = lit || row != 0;
    const bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
    EXPECT_EQ(lit, !blank) << "character " << std::hex << code;
  }
  // Characters a console font may draw with one shared stand-in glyph.
  const std::pair<uint8_t, uint8_t> distinct[] = {
      {0x18, 0x1E}, {0x19, 0x1F}, {0xB3, 0xBA}, {0xC4, 0xCD}, {0xC5, 0xCE}, {0xC5, 0xD7},
      {0xC5, 0xD8}, {0xDA, 0xC9}, {0xDA, 0xD5}, {0xDA, 0xD6}, {0xB4, 0xB9}, {0xD9, 0xBC},
  };
  for (const auto& [a, b] : distinct) {
    EXPECT_NE(glyph(a), glyph(b)) << std::hex << int(a) << " and " << int(b);
  }
}

// ---------------------------------------------------------------------------
// Text screen

class TextScreen : public ::testing::Test {
 protected:
  TextScreen() : cells(text_cells_bytes), pixels(text_screen_width * text_screen_height, 0xEE) {
    for (int i = 0; i < text_columns * text_rows; ++i)
      put(i % text_columns, i / text_columns, 0x20, 0x07);
  }

  void put(int column, int row, uint8_t character, uint8_t attribute) {
    cells[2 * (row * text_columns + column)] = character;
    cells[2 * (row * text_columns + column) + 1] = attribute;
  }
  void render(uint64_t frame) { render_text_screen(cells.data(), cursor, frame, pixels.data()); }
  uint8_t at(int x, int y) const { return pixels[y * text_screen_width + x]; }
  // Dot (dx, line) of a cell.
  uint8_t dot(int column, int row, int dx, int line) const {
    return at(column * text_cell_width + dx, row * text_cell_height + line);
  }
  bool cell_is(int column, int row, uint8_t colour) const {
    for (int line = 0; line < text_cell_height; ++line) {
      for (int dx = 0; dx < text_cell_width; ++dx) {
        if (dot(column, row, dx, line) != colour) return false;
      }
    }
    return true;
  }

  std::vector<uint8_t> cells;
  std::vector<uint8_t> pixels;
  TextCursor cursor{0, 0, 13, 14, false};
};

TEST_F(TextScreen, BlankScreenIsBackgroundEverywhere) {
  render(0);
  for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], 0) << "pixel " << i;
}

TEST_F(TextScreen, GlyphDotsLandInTheirCell) {
  put(3, 2, letter_a, 0x07);
  put(79, 24, letter_a, 0x07);  // the last cell reaches the last pixel
  render(0);
  for (const auto& [column, row] : {std::pair{3, 2}, std::pair{79, 24}}) {
    for (int line = 0; line < text_cell_height; ++line) {
      for (int dx = 0; dx < 8; ++dx) {
        const bool lit = (text_font_8x16[letter_a][line] & (0x80 >> dx)) != 0;
        ASSERT_EQ(dot(column, row, dx, line), lit ? 7 : 0) << "line " << line << " dot " << dx;
      }
      ASSERT_EQ(dot(column, row, 8, line), 0) << "ninth dot, line " << line;
    }
  }
  EXPECT_TRUE(cell_is(4, 2, 0));
  EXPECT_TRUE(cell_is(3, 3, 0));
}

TEST_F(TextScreen, NinthDotRepeatsTheEighthOnlyForC0hToDFh) {
  struct Case {
    uint8_t code;
    bool repeats;
  };
  const Case cases[] = {
      {0xC0, true},  {0xC4, true},  {0xCD, true},  {0xDB, true},  {0xDF, true},
      {0xB0, false}, {0xB2, false}, {0x5F, false}, {0xEC, false}, {0x01, false},
  };
  for (const Case& c : cases) {
    put(10, 5, c.code, 0x1F);  // bright white on blue: DAC 3Fh on 01h
    render(0);
    bool eighth_ever_lit = false;
    for (int line = 0; line < text_cell_height; ++line) {
      const bool eighth_lit = (text_font_8x16[c.code][line] & 0x01) != 0;
      eighth_ever_lit = eighth_ever_lit || eighth_lit;
      EXPECT_EQ(dot(10, 5, 8, line), c.repeats && eighth_lit ? 0x3F : 0x01)
          << "character " << std::hex << int(c.code) << " line " << std::dec << line;
    }
    EXPECT_TRUE(eighth_ever_lit) << "character " << std::hex << int(c.code) << " proves nothing";
  }
}

TEST_F(TextScreen, AttributeColoursGoThroughTheTextPalette) {
  struct Case {
    uint8_t attribute;
    uint8_t foreground;
    uint8_t background;
  };
  const Case cases[] = {
      {0x07, 0x07, 0x00}, {0x1F, 0x3F, 0x01}, {0x06, 0x14, 0x00}, {0x6E, 0x3E, 0x14},
      {0x78, 0x38, 0x07}, {0x4C, 0x3C, 0x04}, {0x25, 0x05, 0x02}, {0x70, 0x00, 0x07},
  };
  for (const Case& c : cases) {
    put(0, 0, 0xDD, c.attribute);  // left half block: dots 0-3 lit, 4-7 not
    render(0);
    for (int line = 0; line < text_cell_height; ++line) {
      EXPECT_EQ(dot(0, 0, 0, line), c.foreground) << std::hex << int(c.attribute);
      EXPECT_EQ(dot(0, 0, 7, line), c.background) << std::hex << int(c.attribute);
    }
  }
}

TEST_F(TextScreen, BlinkingCharactersShowForSixteenFramesInThirtyTwo) {
  put(1, 1, 0xDB, 0x8E);  // blinking yellow on black
  put(2, 1, 0xDB, 0x0E);  // steady yellow
  put(3, 1, 0xDB, 0xF0);  // blinking black on grey: bit 7 is no bright background
  struct Case {
    uint64_t frame;
    bool shown;
  };
  const Case cases[] = {{0, true},  {15, true}, {16, false}, {31, false},
                        {32, true}, {47, true}, {48, false}, {1000000, true}};
  for (const Case& c : cases) {
    render(c.frame);
    EXPECT_TRUE(cell_is(1, 1, c.shown ? 0x3E : 0x00)) << "frame " << c.frame;
    EXPECT_TRUE(cell_is(2, 1, 0x3E)) << "frame " << c.frame;
    EXPECT_TRUE(cell_is(3, 1, c.shown ? 0x00 : 0x07)) << "frame " << c.frame;
  }
}

TEST_F(TextScreen, CursorBlinksEveryEightFramesOnItsScanLines) {
  put(5, 10, letter_a, 0x1E);
  cursor = {5, 10, 13, 14, true};
  struct Case {
    uint64_t frame;
    bool shown;
  };
  for (const Case c : {Case{0, true}, Case{7, true}, Case{8, false}, Case{15, false},
                       Case{16, true}, Case{24, false}}) {
    render(c.frame);
    for (int line = 0; line < text_cell_height; ++line) {
      const bool cursor_line = c.shown && (line == 13 || line == 14);
      for (int dx = 0; dx < text_cell_width; ++dx) {
        const bool lit = dx < 8 && (text_font_8x16[letter_a][line] & (0x80 >> dx)) != 0;
        const uint8_t expected = cursor_line || lit ? 0x3E : 0x01;
        ASSERT_EQ(dot(5, 10, dx, line), expected)
            << "frame " << c.frame << " line " << line << " dot " << dx;
      }
    }
  }
}

TEST_F(TextScreen, CursorShapesAndPlacesThatShowLittleOrNothing) {
  struct Case {
    const char* what;
    TextCursor cursor;
    int first_line;  // lines drawn in the cell at (7, 3); -1 for none
    int last_line;
  };
  const Case cases[] = {
      {"disabled", {7, 3, 13, 14, false}, -1, -1},
      {"start after end", {7, 3, 14, 13, true}, -1, -1},
      {"block", {7, 3, 0, 15, true}, 0, 15},
      {"end past the cell", {7, 3, 12, 31, true}, 12, 15},
      {"start past the cell", {7, 3, 16, 20, true}, -1, -1},
      {"column off screen", {80, 3, 0, 15, true}, -1, -1},
      {"row off screen", {7, 25, 0, 15, true}, -1, -1},
  };
  for (const Case& c : cases) {
    cursor = c.cursor;
    render(0);
    for (int line = 0; line < text_cell_height; ++line) {
      const bool drawn = line >= c.first_line && line <= c.last_line && c.first_line >= 0;
      for (int dx = 0; dx < text_cell_width; ++dx) {
        ASSERT_EQ(dot(7, 3, dx, line), drawn ? 7 : 0) << c.what << " line " << line;
      }
    }
    // Nothing leaks into the cell below or beside it.
    EXPECT_TRUE(cell_is(7, 4, 0)) << c.what;
    EXPECT_TRUE(cell_is(8, 3, 0)) << c.what;
  }
}

TEST_F(TextScreen, CursorKeepsTheForegroundOverABlinkingCharacter) {
  put(0, 0, ' ', 0x9C);  // blinking bright red on blue, in its off phase at frame 16
  cursor = {0, 0, 15, 15, true};
  render(16);
  for (int dx = 0; dx < text_cell_width; ++dx) EXPECT_EQ(dot(0, 0, dx, 15), 0x3C);
  EXPECT_EQ(dot(0, 0, 0, 14), 0x01);
}

// ---------------------------------------------------------------------------
// Default palettes

using Rgb = std::array<uint8_t, 3>;
Rgb rgb(const uint8_t (&entry)[3]) {
  return {entry[0], entry[1], entry[2]};
}

TEST(DefaultPalettes, Mode13hTellingEntries) {
  struct Case {
    int index;
    Rgb colour;
  };
  const Case cases[] = {
      {0, {0x00, 0x00, 0x00}},
      {1, {0x00, 0x00, 0x2A}},
      {6, {0x2A, 0x15, 0x00}},
      {7, {0x2A, 0x2A, 0x2A}},
      {8, {0x15, 0x15, 0x15}},
      {9, {0x15, 0x15, 0x3F}},
      {14, {0x3F, 0x3F, 0x15}},
      {15, {0x3F, 0x3F, 0x3F}},
      // The wheels, each from its blue entry; then a few steps inside them.
      {32, {0x00, 0x00, 0x3F}},
      {56, {0x1F, 0x1F, 0x3F}},
      {80, {0x2D, 0x2D, 0x3F}},
      {104, {0x00, 0x00, 0x1C}},
      {128, {0x0E, 0x0E, 0x1C}},
      {152, {0x14, 0x14, 0x1C}},
      {176, {0x00, 0x00, 0x10}},
      {200, {0x08, 0x08, 0x10}},
      {224, {0x0B, 0x0B, 0x10}},
      {33, {0x10, 0x00, 0x3F}},
      {34, {0x1F, 0x00, 0x3F}},
      {35, {0x2F, 0x00, 0x3F}},
      {40, {0x3F, 0x00, 0x00}},
      {44, {0x3F, 0x3F, 0x00}},
      {55, {0x00, 0x10, 0x3F}},
      {81, {0x31, 0x2D, 0x3F}},
      {83, {0x3A, 0x2D, 0x3F}},
      {129, {0x11, 0x0E, 0x1C}},
      {131, {0x18, 0x0E, 0x1C}},
      {226, {0x0D, 0x0B, 0x10}},
      {227, {0x0F, 0x0B, 0x10}},
      {247, {0x0B, 0x0C, 0x10}},
  };
  for (const Case& c : cases) EXPECT_EQ(rgb(mode_13h_dac[c.index]), c.colour) << c.index;
}

TEST(DefaultPalettes, Mode13hGreyRampAndBlackTail) {
  const uint8_t ramp[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                            0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(rgb(mode_13h_dac[16 + i]), (Rgb{ramp[i], ramp[i], ramp[i]})) << 16 + i;
  }
  for (int i = 248; i < 256; ++i) EXPECT_EQ(rgb(mode_13h_dac[i]), (Rgb{0, 0, 0})) << i;
}

// Every wheel walks blue -> magenta -> red -> yellow -> green -> cyan -> blue:
// six legs of four entries, one component moving monotonically per leg, the
// others pinned at the wheel's largest and smallest value.
TEST(DefaultPalettes, Mode13hWheelsWalkTheHueCircle) {
  const uint8_t largest[3] = {0x3F, 0x1C, 0x10};
  const uint8_t smallest[3][3] = {{0x00, 0x1F, 0x2D}, {0x00, 0x0E, 0x14}, {0x00, 0x08, 0x0B}};
  // Per leg: the moving component, whether it rises, and which of the other
  // two sit at the top.
  struct Leg {
    int moving;
    bool rises;
    bool top[3];
  };
  const Leg legs[6] = {
      {0, true, {false, false, true}}, {2, false, {true, false, false}},
      {1, true, {true, false, false}}, {0, false, {false, true, false}},
      {2, true, {false, true, false}}, {1, false, {false, false, true}},
  };
  for (int brightness = 0; brightness < 3; ++brightness) {
    for (int saturation = 0; saturation < 3; ++saturation) {
      const int first = 32 + 24 * (3 * brightness + saturation);
      const uint8_t hi = largest[brightness];
      const uint8_t lo = smallest[brightness][saturation];
      for (int leg = 0; leg < 6; ++leg) {
        int previous = legs[leg].rises ? -1 : 256;
        for (int step = 0; step < 4; ++step) {
          const int index = first + 4 * leg + step;
          const Rgb colour = rgb(mode_13h_dac[index]);
          for (int component = 0; component < 3; ++component) {
            if (component == legs[leg].moving) continue;
            EXPECT_EQ(colour[component], legs[leg].top[component] ? hi : lo) << index;
          }
          const int moving = colour[legs[leg].moving];
          EXPECT_GE(moving, lo) << index;
          EXPECT_LE(moving, hi) << index;
          EXPECT_TRUE(legs[leg].rises ? moving > previous : moving < previous) << index;
          previous = moving;
        }
      }
    }
  }
}

// The same 16 colours on screen in all three modes: mode 13h shows DAC 0-15
// directly, mode 0Dh and text mode through their attribute palettes.
TEST(DefaultPalettes, SixteenColoursAgreeAcrossModes) {
  for (int value = 0; value < 16; ++value) {
    const Rgb expected = rgb(mode_13h_dac[value]);
    EXPECT_EQ(rgb(mode_0dh_dac[mode_0dh_attribute_palette[value]]), expected) << value;
    EXPECT_EQ(rgb(text_mode_dac[text_attribute_palette[value]]), expected) << value;
  }
  const uint8_t text_palette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  const uint8_t planar_palette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                      0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(text_attribute_palette[i], text_palette[i]) << i;
    EXPECT_EQ(mode_0dh_attribute_palette[i], planar_palette[i]) << i;
  }
}

TEST(DefaultPalettes, Mode0DhTableRepeatsTheDarkAndBrightEights) {
  for (int i = 0; i < 64; ++i) {
    const int cga = (i & 7) | ((i & 0x10) != 0 ? 8 : 0);
    EXPECT_EQ(rgb(mode_0dh_dac[i]), rgb(mode_13h_dac[cga])) << i;
  }
  EXPECT_EQ(rgb(mode_0dh_dac[8]), (Rgb{0x00, 0x00, 0x00}));  // not dark grey: see 10h
  EXPECT_EQ(rgb(mode_0dh_dac[0x16]), (Rgb{0x3F, 0x3F, 0x15}));
}

TEST(DefaultPalettes, TextModeTableIsTheEgaRgbLayout) {
  struct Case {
    int index;
    Rgb colour;
  };
  const Case cases[] = {
      {0x01, {0x00, 0x00, 0x2A}}, {0x02, {0x00, 0x2A, 0x00}}, {0x04, {0x2A, 0x00, 0x00}},
      {0x08, {0x00, 0x00, 0x15}}, {0x10, {0x00, 0x15, 0x00}}, {0x20, {0x15, 0x00, 0x00}},
      {0x06, {0x2A, 0x2A, 0x00}},  // the EGA's own dark yellow; brown is 14h
      {0x14, {0x2A, 0x15, 0x00}}, {0x24, {0x3F, 0x00, 0x00}}, {0x2D, {0x3F, 0x00, 0x3F}},
      {0x38, {0x15, 0x15, 0x15}}, {0x3F, {0x3F, 0x3F, 0x3F}}, {0x1B, {0x00, 0x3F, 0x3F}},
  };
  for (const Case& c : cases) EXPECT_EQ(rgb(text_mode_dac[c.index]), c.colour) << c.index;
}

}  // namespace
}  // namespace pc::vga
