// The converter refuses every kind of bad source with a message that names
// the file, and converts good ones exactly.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "asset_sources.h"
#include "png_io.h"
#include "tests/host/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class ConverterTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::string write_text(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }

  std::string write_indexed(const std::string& name, int w, int h, std::vector<uint8_t> pixels,
                            int colors) const {
    std::vector<art::Rgb> palette;
    for (int i = 0; i < colors; ++i)
      palette.push_back({static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i), 0});
    pixels.resize(static_cast<size_t>(w) * h, 0);
    std::string error;
    EXPECT_TRUE(art::write_indexed_png(path(name), w, h, pixels, palette, error)) << error;
    return path(name);
  }

  std::string write_rgb(const std::string& name, int w, int h, std::vector<uint8_t> rgb) const {
    rgb.resize(static_cast<size_t>(w) * h * 3, 0);
    std::string error;
    EXPECT_TRUE(art::write_rgb_png(path(name), w, h, rgb, error)) << error;
    return path(name);
  }

  // A folder of this test's own: the tests run as processes side by side.
  testing_support::ScratchFolder scratch_;
  const fs::path dir_ = scratch_.path();
};

// A failed load's message starts with the file's path and says why.
void expect_refusal(bool loaded, const std::string& error, const std::string& file,
                    const std::string& reason) {
  EXPECT_FALSE(loaded);
  EXPECT_EQ(error.rfind(file, 0), 0u) << error;
  EXPECT_NE(error.find(reason), std::string::npos) << error;
}

TEST_F(ConverterTest, RefusesBadPictures) {
  std::vector<uint8_t> three_colors = {0, 0, 0, 255, 255, 255, 255, 0, 0};
  std::vector<uint8_t> ink_six(8, 0);
  ink_six.push_back(6);
  std::vector<uint8_t> index_forty(50, 0);
  index_forty.push_back(40);

  struct Case {
    const char* what;
    std::function<std::string()> make;  // writes the file, returns its path
    std::function<bool(const std::string&, std::string&)> load;
    const char* reason;
  };
  std::vector<uint8_t> bytes;
  art::Backdrop backdrop;
  const auto logo = [&](const std::string& p, std::string& e) {
    return art::load_logo(p, bytes, e);
  };
  const auto photo = [&](const std::string& p, std::string& e) {
    return art::load_backdrop(p, backdrop, e);
  };
  const auto font = [&](const std::string& p, std::string& e) {
    return art::load_font_strip(p, bytes, e);
  };
  const Case cases[] = {
      {"logo of the wrong size", [&] { return write_indexed("a.png", 319, 200, {}, 2); }, logo,
       "is 319x200 pixels, must be 320x200"},
      {"logo of three colours", [&] { return write_rgb("b.png", 320, 200, three_colors); }, logo,
       "more than 2 colours (a third one at (2, 0))"},
      {"photograph of the wrong size", [&] { return write_indexed("c.png", 200, 124, {}, 64); },
       photo, "must be 200x125"},
      {"photograph not indexed", [&] { return write_rgb("d.png", 200, 125, {}); }, photo,
       "must be an indexed"},
      {"photograph of 65 colours", [&] { return write_indexed("e.png", 200, 125, {}, 65); }, photo,
       "has 65 colours, at most 64 allowed"},
      {"photograph index past its palette",
       [&] { return write_indexed("f.png", 200, 125, index_forty, 32); }, photo,
       "pixel (50, 0) has index 40, out of range 0..31"},
      {"font strip of the wrong size", [&] { return write_indexed("g.png", 1503, 32, {}, 6); },
       font, "must be 1504x32"},
      {"font strip not indexed", [&] { return write_rgb("h.png", 1504, 32, {}); }, font,
       "must be an indexed"},
      {"font ink out of range", [&] { return write_indexed("i.png", 1504, 32, ink_six, 8); }, font,
       "pixel (8, 0) has ink 6, out of range 0..5"},
      {"not a PNG at all", [&] { return write_text("j.png", "GIF89a"); }, logo, "not a PNG file"},
      {"missing file", [&] { return path("nothing.png"); }, photo, "cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = c.make();
    std::string error;
    expect_refusal(c.load(file, error), error, file, c.reason);
  }
}

const char* const good_palettes =
    "palette ink_palette\n63 63 63\n0 0 34\n56 60 63\n48 56 63\n40 52 63\n32 48 63\n0 0 0\n0 0 0\n"
    "palette digits_palette\n1 2 3\n4 5 6\n7 8 9\n10 11 12\n"
    "palette gears_palette\n1 2 3\n4 5 6\n7 8 9\n10 11 12\n"
    "palette moire_palette\n0 0 0\n1 1 1\n2 2 2\n3 3 3\n4 4 4\n5 5 5\n6 6 6\n7 7 7\n";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST_F(ConverterTest, RefusesBadTexts) {
  std::vector<art::Glyph> glyphs;
  std::vector<art::Palette> palettes;
  std::vector<uint8_t> text;
  art::Shapes shapes;
  // Glyphs for page texts: a b c of width 22, the space 7, "m" of width 32.
  const std::vector<art::Glyph> abc = {
      {'a', 0, 22}, {'b', 4, 22}, {'c', 8, 22}, {' ', 12, 7}, {'m', 16, 32}};
  const auto glyph_table = [&](const std::string& p, std::string& e) {
    return art::load_glyph_table(p, glyphs, e);
  };
  const auto palette_file = [&](const std::string& p, std::string& e) {
    return art::load_palettes(p, palettes, e);
  };
  const auto page = [&](const std::string& p, std::string& e) {
    return art::load_page_text(p, abc, text, e);
  };
  const auto shape_file = [&](const std::string& p, std::string& e) {
    return art::load_shapes(p, shapes, e);
  };
  const std::string square = "points sq\n -8,-8 8,-8 8,8 -8,8 -8,-8\n";
  const std::string table = "objects things\n sq 0 0 0 6\n";
  struct Case {
    const char* what;
    std::string text;
    std::function<bool(const std::string&, std::string&)> load;
    const char* reason;
  };
  const Case cases[] = {
      {"palette component above 63", replaced(good_palettes, "56 60 63", "56 64 63"), palette_file,
       ":4: component 64 out of range 0..63"},
      {"palette component negative", replaced(good_palettes, "4 5 6", "4 -5 6"), palette_file,
       "component -5 out of range"},
      {"palette one colour short",
       replaced(good_palettes, "0 0 0\n0 0 0\npalette", "0 0 0\npalette"), palette_file,
       "ink_palette has 7 colours, must have 8"},
      {"palette one colour too many",
       replaced(good_palettes, "10 11 12\npalette gears", "10 11 12\n1 1 1\npalette gears"),
       palette_file, "digits_palette has more than 4 colours"},
      {"palette of an unknown name", std::string(good_palettes) + "palette sky_palette\n",
       palette_file, "unknown palette sky_palette"},
      {"glyph wider than a cell", "a 22\nb 33\n", glyph_table, ":2: width 33 out of range 1..32"},
      {"glyph listed twice", "a 22\nb 22\na 11\n", glyph_table, ":3: character 'a' listed twice"},
      {"glyph of two characters", "ab 22\n", glyph_table, "not one character of code page 865"},
      {"too many glyphs",
       [] {
         std::string t;
         for (int i = 0; i < 48; ++i) t += "0x" + std::to_string(20 + i) + " 22\n";
         return t;
       }(),
       glyph_table, ":48: more glyphs than the 47 cells"},
      {"text character without a glyph", "abc\nabQ\n", page, ":2: character 'Q' has no glyph"},
      {"text upper-case letter", "Abc\n", page, ":1: character 'A' has no glyph"},
      {"text line wider than the screen", "mmmmmmmmmm a\n", page,
       ":1: line is 327 pixels wide, more than 320"},
      {"text of seven lines", "a\nb\nc\na\nb\nc\na\n", page, ":7: more than 6 lines"},
      {"outline not closed", "points sq\n -8,-8 8,-8 8,8 -8,8\n" + table, shape_file,
       "sq is not closed"},
      {"outline anticlockwise", "points sq\n -8,-8 -8,8 8,8 8,-8 -8,-8\n" + table, shape_file,
       "sq does not run clockwise"},
      {"point out of range", "points sq\n -8,-8 40000,-8 8,8 -8,8 -8,-8\n" + table, shape_file,
       "'40000,-8' is not a point"},
      {"object of an unknown outline", square + "objects things\n round 0 0 0 6\n", shape_file,
       "unknown point list round"},
      {"object value out of range", square + "objects things\n sq 0 0 70000 6\n", shape_file,
       "value 70000 out of range"},
      {"no object table", square, shape_file, "has no object table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = write_text("source.txt", c.text);
    std::string error;
    expect_refusal(c.load(file, error), error, file, c.reason);
  }
  // A palette left out.
  const std::string file = write_text(
      "short.txt",
      std::string(good_palettes).substr(0, std::string(good_palettes).find("palette moire")));
  std::string error;
  expect_refusal(art::load_palettes(file, palettes, error), error, file, "lacks moire_palette");
}

TEST_F(ConverterTest, LogoBitsRunFromTheLeftmostPixelInTheTopBit) {
  std::vector<uint8_t> pixels(320 * 200, 0);
  pixels[1 * 320 + 9] = 1;      // byte 41, second pixel
  pixels[199 * 320 + 319] = 1;  // the last bit of the last byte
  const std::string file = write_indexed("logo.png", 320, 200, pixels, 2);  // colour 1 is (3, 1, 0)
  std::vector<uint8_t> bytes;
  std::string error;
  // Colour 1 of this palette is dark, so nothing is lit: light pixels are lit.
  ASSERT_TRUE(art::load_logo(file, bytes, error)) << error;
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 8000);
  std::string error2;
  ASSERT_TRUE(art::write_indexed_png(file, 320, 200, pixels, {{0, 0, 0}, {255, 255, 255}}, error2));
  ASSERT_TRUE(art::load_logo(file, bytes, error)) << error;
  ASSERT_EQ(bytes.size(), 8000u);
  EXPECT_EQ(bytes[41], 0x40);
  EXPECT_EQ(bytes[7999], 0x01);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 7998);
}

TEST_F(ConverterTest, PaletteColoursComeBackAsTheirSixBitValues) {
  for (int v = 0; v < 64; ++v) EXPECT_EQ(art::reduce_8_to_6(art::expand_6_to_8(v)), v);
  // A photograph's palette of fewer than 64 colours is padded with black.
  const std::string file = write_indexed("photo.png", 200, 125, {3, 2, 1}, 4);
  art::Backdrop backdrop;
  std::string error;
  ASSERT_TRUE(art::load_backdrop(file, backdrop, error)) << error;
  ASSERT_EQ(backdrop.palette.size(), 192u);
  EXPECT_EQ(backdrop.palette[3 * 3 + 0], art::reduce_8_to_6(9));
  EXPECT_EQ(backdrop.palette[3 * 3 + 1], art::reduce_8_to_6(3));
  EXPECT_EQ(backdrop.palette[63 * 3 + 0], 0);
  EXPECT_EQ(backdrop.pixels[0], 3);
  EXPECT_EQ(backdrop.pixels[2], 1);
}

TEST_F(ConverterTest, TextsAreCodePage865AndKeepTheirLeadingSpaces) {
  const std::vector<art::Glyph> glyphs = {
      {'a', 0, 22}, {0x91, 4, 32}, {0x9b, 8, 22}, {0x86, 12, 22}, {' ', 16, 7}};
  const std::string file = write_text("page.txt", "  a\xc3\xa6\n\xc3\xb8\xc3\xa5 \n");
  std::vector<uint8_t> text;
  std::string error;
  ASSERT_TRUE(art::load_page_text(file, glyphs, text, error)) << error;
  EXPECT_EQ(text, (std::vector<uint8_t>{' ', ' ', 'a', 0x91, 0x0a, 0x9b, 0x86, ' '}));
}

TEST_F(ConverterTest, GearQuartersAreTurnedThreeTimesAndClosed) {
  const std::string file = write_text("gear.txt", "gear g\n 10,0 7,7 0,9\nobjects t\n g 0 0 0 1\n");
  art::Shapes shapes;
  std::string error;
  ASSERT_TRUE(art::load_shapes(file, shapes, error)) << error;
  const std::vector<art::Point> expected = {{10, 0}, {7, 7},   {0, 9},   {0, 10}, {-7, 7},
                                            {-9, 0}, {-10, 0}, {-7, -7}, {0, -9}, {0, -10},
                                            {7, -7}, {9, 0},   {10, 0}};
  ASSERT_EQ(shapes.lists.size(), 1u);
  EXPECT_EQ(shapes.lists[0].points, expected);
}

// The build's own run: good sources convert, and a bad one stops the build
// with the file named on standard error.
int run_converter(const fs::path& sources, const fs::path& out, const fs::path& log) {
  const std::string command = std::string("\"") + ART_CONVERT_PATH + "\" \"" + sources.string() +
                              "\" \"" + out.string() + "\" 2>\"" + log.string() + "\"";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_all(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ConverterTest, TheBuildStopsAtABadSourceAndNamesIt) {
  const fs::path sources = dir_ / "assets-src";
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  fs::copy(ART_SOURCES_DIR, sources, fs::copy_options::recursive);
  ASSERT_EQ(run_converter(sources, out, dir_ / "log"), 0) << read_all(dir_ / "log");
  for (const char* name :
       {"logos.cpp", "backdrop.cpp", "font.cpp", "palettes.cpp", "texts.cpp", "shapes.cpp"})
    EXPECT_TRUE(fs::exists(out / name)) << name;

  const fs::path broken = sources / "backdrop" / "backdrop_picture.png";
  write_indexed("small.png", 100, 100, {}, 64);
  fs::copy_file(path("small.png"), broken, fs::copy_options::overwrite_existing);
  EXPECT_EQ(run_converter(sources, out, dir_ / "log"), 1);
  const std::string message = read_all(dir_ / "log");
  EXPECT_NE(message.find(broken.string() + ": is 100x100 pixels"), std::string::npos) << message;
}

}  // namespace
