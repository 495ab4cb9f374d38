// The built-in pictures, font, palettes and texts have the sizes, value
// ranges and table entries the program relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "intro/assets/assets.h"

namespace intro {
namespace {

bool lit(const MonoBitmap& bitmap, int x, int y) {
  return bitmap.bytes[y * mono_bitmap_row_bytes + x / 8] & (0x80 >> (x % 8));
}

TEST(BuiltLogos, EachFillsTheScreenWithOneWord) {
  static_assert(sizeof(MonoBitmap) == 8000);
  const MonoBitmap* logos[] = {&group_logo, &presents_logo, &honoree_logo};
  for (const MonoBitmap* logo : logos) {
    int left = 320, right = -1, top = 200, bottom = -1, count = 0;
    std::set<int> columns_with_ink;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (lit(*logo, x, y)) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
          columns_with_ink.insert(x);
          ++count;
        }
    // Lit on dark, across nearly the whole screen, with room round the edge.
    EXPECT_LE(left, 12);
    EXPECT_GE(right, 307);
    EXPECT_LE(top, 12);
    EXPECT_GE(bottom, 185);
    EXPECT_GT(left, 0);
    EXPECT_LT(right, 319);
    EXPECT_GT(top, 0);
    EXPECT_LT(bottom, 199);
    EXPECT_GT(count, 64000 / 5);
    EXPECT_LT(count, 64000 / 2);
    // Letters stand apart: some columns between them are dark top to bottom.
    EXPECT_LT(columns_with_ink.size(), static_cast<size_t>(right - left + 1 - 20));
  }
  EXPECT_NE(std::memcmp(&group_logo, &presents_logo, 8000), 0);
  EXPECT_NE(std::memcmp(&presents_logo, &honoree_logo, 8000), 0);
}

TEST(BuiltBackdrop, IndicesAndColoursAreInRange) {
  static_assert(sizeof(backdrop_picture) == 25000);
  static_assert(sizeof(backdrop_palette) == 192);
  std::set<int> used;
  for (uint8_t v : backdrop_picture) {
    EXPECT_LE(v, 63);
    used.insert(v);
  }
  for (uint8_t c : backdrop_palette) EXPECT_LE(c, 63);
  // A photograph of 64 colours uses (nearly) all of them.
  EXPECT_GE(used.size(), 60u);
}

struct ExpectedGlyph {
  uint8_t character;
  uint8_t width;
};

std::vector<ExpectedGlyph> expected_glyphs() {
  std::vector<ExpectedGlyph> g;
  for (char c = 'a'; c <= 'z'; ++c)
    g.push_back({static_cast<uint8_t>(c), static_cast<uint8_t>(c == 'i'                 ? 11
                                                               : (c == 'm' || c == 'w') ? 32
                                                                                        : 22)});
  g.push_back({0x91, 32});  // ae
  g.push_back({0x9b, 22});  // o slash
  g.push_back({0x86, 22});  // a ring
  for (const char* d = "1234567890"; *d; ++d)
    g.push_back({static_cast<uint8_t>(*d), static_cast<uint8_t>(*d == '1' ? 11 : 22)});
  g.push_back({'.', 8});
  g.push_back({',', 10});
  g.push_back({':', 8});
  g.push_back({'"', 12});
  g.push_back({'!', 11});
  g.push_back({'(', 12});
  g.push_back({')', 12});
  g.push_back({' ', 7});
  return g;
}

TEST(BuiltFont, GlyphTableHasTheCharactersWidthsAndCellsInOrder) {
  static_assert(sizeof(GlyphEntry) == 3);
  static_assert(sizeof(glyph_table) == 48 * 3);
  const std::vector<ExpectedGlyph> expected = expected_glyphs();
  ASSERT_EQ(expected.size(), 47u);
  for (size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(glyph_table[k].character, expected[k].character);
    EXPECT_EQ(glyph_table[k].width, expected[k].width);
    EXPECT_EQ(glyph_table[k].source_column, 4 * k);
  }
  EXPECT_EQ(glyph_table[47].character, 0);
}

uint8_t strip(int x, int y) {
  return font_strip[y * font_strip_width + x];
}

TEST(BuiltFont, InkValuesAndTheLoneColourOne) {
  static_assert(sizeof(font_strip) == 1504 * 32);
  int ones = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 1504; ++x) {
      const uint8_t v = strip(x, y);
      EXPECT_LE(v, 5);
      if (v != 1) continue;
      ++ones;
      for (int k = 0; k < 47; ++k) {
        const int first = glyph_table[k].source_column * 8;
        EXPECT_FALSE(x >= first && x < first + glyph_table[k].width)
            << "colour 1 at (" << x << ", " << y << ") is drawn with glyph " << k;
      }
    }
  EXPECT_EQ(ones, 1);
}

TEST(BuiltFont, EveryGlyphsInkSitsInItsRowsFromTheLeftEdgeWithinItsWidth) {
  for (int k = 0; glyph_table[k].character != 0; ++k) {
    const GlyphEntry& g = glyph_table[k];
    SCOPED_TRACE(std::string("glyph '") + static_cast<char>(g.character) + "'");
    const int first = g.source_column * 8;
    int top = 32, bottom = -1, left = 32, right = -1, body = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const uint8_t v = strip(first + x, y);
        if (v == 0 || v == 1) continue;
        top = std::min(top, y), bottom = std::max(bottom, y);
        left = std::min(left, x), right = std::max(right, x);
        body += v == 5;
      }
    if (g.character == ' ') {
      EXPECT_EQ(bottom, -1) << "the space draws nothing";
      continue;
    }
    EXPECT_EQ(left, 0);
    // All of the drawing is drawn: nothing lies past the glyph's width.
    EXPECT_LT(right, g.width);
    EXPECT_GT(body, 0);
    const int expected_top = g.character == 0x86 ? 0 : 6;
    const int lowest = g.character == ',' ? 30 : 27;
    EXPECT_GE(top, expected_top);
    EXPECT_LE(bottom, lowest);
    if (g.character >= 'a' && g.character <= 'z') {
      EXPECT_EQ(top, 6);
      EXPECT_EQ(bottom, 27);
    }
    if (g.character == 0x86) EXPECT_EQ(top, 0);
    if (g.character == ',') EXPECT_EQ(bottom, 30);
  }
}

TEST(BuiltPalettes, HoldTheirColours) {
  const uint8_t ink[] = {63, 63, 63, 0,  0,  34, 56, 60, 63, 48, 56, 63,
                         40, 52, 63, 32, 48, 63, 0,  0,  0,  0,  0,  0};
  const uint8_t digits[] = {32, 0, 16, 47, 63, 63, 0, 32, 16, 63, 31, 47};
  const uint8_t gears[] = {0, 32, 16, 63, 31, 47, 0, 48, 24, 63, 15, 39};
  const uint8_t moire[] = {0, 16, 32, 63, 47, 31, 0, 24, 48, 63, 39, 15,
                           0, 24, 48, 63, 39, 15, 0, 32, 58, 63, 31, 5};
  static_assert(sizeof(ink) == sizeof(ink_palette) && sizeof(digits) == sizeof(digits_palette) &&
                sizeof(gears) == sizeof(gears_palette) && sizeof(moire) == sizeof(moire_palette));
  EXPECT_EQ(std::memcmp(ink, ink_palette, sizeof ink), 0);
  EXPECT_EQ(std::memcmp(digits, digits_palette, sizeof digits), 0);
  EXPECT_EQ(std::memcmp(gears, gears_palette, sizeof gears), 0);
  EXPECT_EQ(std::memcmp(moire, moire_palette, sizeof moire), 0);
}

std::vector<std::string> lines_of(const uint8_t* text) {
  std::vector<std::string> lines(1);
  for (const uint8_t* c = text; *c; ++c) {
    if (*c == 0x0a)
      lines.emplace_back();
    else
      lines.back() += static_cast<char>(*c);
  }
  return lines;
}

int width_of(const std::string& line) {
  int width = 0;
  for (char c : line) {
    const GlyphEntry* g = glyph_table;
    while (g->character != 0 && g->character != static_cast<uint8_t>(c)) ++g;
    EXPECT_NE(g->character, 0) << "no glyph for '" << c << "'";
    width += g->width;
  }
  return width;
}

TEST(BuiltTexts, SixLinesEachExactlyAsWritten) {
  const std::vector<std::string> expected[3] = {
      {" varnox is back!", "      this time to", "         celebrate:", "          quibbart",
       "       he is now 17", " happy birthday!"},
      {"el kodo and gfx:", "   ombrel", "das sound:", "   plaxen", "le piktur:", "   mudlo"},
      {"varnox greets:", "vek,olm,trb,jux,", "hq,wyd,abn and", "the rest of the", "scene, except",
       "you :)"},
  };
  const uint8_t* texts[3] = {page_text_1, page_text_2, page_text_3};
  const size_t typed[3] = {106, 62, 78};  // characters other than line feeds
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k + 1);
    const std::vector<std::string> lines = lines_of(texts[k]);
    EXPECT_EQ(lines, expected[k]);
    size_t characters = 0;
    for (const std::string& line : lines) {
      characters += line.size();
      EXPECT_LE(width_of(line), 320);
    }
    EXPECT_EQ(characters, typed[k]);
  }
  // The widest line of all.
  EXPECT_EQ(width_of(lines_of(page_text_3)[1]), 314);
  int widest = 0;
  for (const uint8_t* text : texts)
    for (const std::string& line : lines_of(text)) widest = std::max(widest, width_of(line));
  EXPECT_EQ(widest, 314);
}

}  // namespace
}  // namespace intro
