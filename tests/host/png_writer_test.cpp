#include "host/outputs/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/outputs/picture_rgb.h"
#include "tests/host/scratch_folder.h"

namespace host {
namespace {

namespace fs = std::filesystem;

using testing_support::ScratchFolder;

struct DecodedPng {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

bool read_png(const fs::path& path, DecodedPng& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

// Every pixel a function of its place, over a palette that uses the full
// 6-bit range of every component.
pc::Picture test_picture(int width, int height) {
  pc::Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.pixels[y * width + x] = static_cast<uint8_t>(x + 3 * y);
  }
  for (int i = 0; i < 256; ++i) {
    picture.dac[i * 3 + 0] = static_cast<uint8_t>(i & 63);
    picture.dac[i * 3 + 1] = static_cast<uint8_t>(63 - (i & 63));
    picture.dac[i * 3 + 2] = static_cast<uint8_t>(i >> 2);
  }
  return picture;
}

TEST(PictureToRgb, SpreadsSixBitComponentsOverTheFullRange) {
  struct Case {
    uint8_t six_bit;
    uint8_t eight_bit;
  };
  for (const Case c :
       {Case{0, 0}, Case{1, 4}, Case{16, 65}, Case{32, 130}, Case{62, 251}, Case{63, 255}}) {
    pc::Picture picture;
    picture.width = 1;
    picture.height = 1;
    picture.pixels = {7};
    picture.dac[7 * 3 + 0] = c.six_bit;
    picture.dac[7 * 3 + 1] = 63;
    picture.dac[7 * 3 + 2] = 0;
    std::vector<uint8_t> rgb;
    picture_to_rgb(picture, rgb);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{c.eight_bit, 255, 0})) << int{c.six_bit};
  }
}

TEST(PictureToRgb, PixelsInRowOrderAndMissingPixelsBlack) {
  pc::Picture picture;
  picture.width = 3;
  picture.height = 2;
  picture.pixels = {1, 0, 0, 2};  // two short of 3x2
  const uint8_t red[] = {63, 0, 0}, blue[] = {0, 0, 63};
  std::copy(red, red + 3, &picture.dac[1 * 3]);
  std::copy(blue, blue + 3, &picture.dac[2 * 3]);
  picture.dac[0] = 16;  // entry 0 dark red, to tell it from the black of missing pixels
  std::vector<uint8_t> rgb(7, 0xAA);
  picture_to_rgb(picture, rgb);
  EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 0, 0, 65, 0, 0, 65, 0, 0,   // row 0
                                       0, 0, 255, 0, 0, 0, 0, 0, 0}));  // row 1
}

TEST(WritePicturePng, RoundTripsAtTheNativeSize) {
  ScratchFolder folder;
  for (const auto& [width, height] : {std::pair{320, 200}, std::pair{720, 400}}) {
    const pc::Picture picture = test_picture(width, height);
    const fs::path path = folder.path() / ("shot" + std::to_string(width) + ".png");
    std::string error;
    ASSERT_TRUE(write_picture_png(path.string(), picture, error)) << error;
    EXPECT_TRUE(error.empty());

    DecodedPng decoded;
    ASSERT_TRUE(read_png(path, decoded));
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    std::vector<uint8_t> expected;
    picture_to_rgb(picture, expected);
    EXPECT_TRUE(decoded.rgb == expected) << width << "x" << height;
  }
  // Only the finished files: no temporary left beside them.
  std::vector<std::string> names = folder.entries();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"shot320.png", "shot720.png"}));
}

TEST(WritePicturePng, ReplacesAnExistingFileWhole) {
  ScratchFolder folder;
  const fs::path path = folder.path() / "frame.png";
  std::ofstream(path) << std::string(1'000'000, 'x');
  std::string error;
  ASSERT_TRUE(write_picture_png(path.string(), test_picture(320, 200), error)) << error;
  DecodedPng decoded;
  EXPECT_TRUE(read_png(path, decoded));
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"frame.png"});
}

TEST(WritePicturePng, FailsWithAMessageAndLeavesNothingBehind) {
  ScratchFolder folder;
  fs::create_directory(folder.path() / "taken.png");
  struct Case {
    const char* name;
    fs::path path;
    std::vector<std::string> left;  // what the scratch folder holds afterwards
  };
  const Case cases[] = {
      {"folder that does not exist", folder.path() / "missing" / "shot.png", {"taken.png"}},
      {"path is a folder", folder.path() / "taken.png", {"taken.png"}},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(write_picture_png(c.path.string(), test_picture(320, 200), error)) << c.name;
    EXPECT_NE(error.find(c.path.string()), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    EXPECT_GT(error.size(), c.path.string().size() + 10) << c.name << ": the fault is named";
    EXPECT_EQ(folder.entries(), c.left) << c.name;
    EXPECT_FALSE(fs::exists(c.path.parent_path() / "missing")) << c.name;
  }
  EXPECT_TRUE(fs::is_directory(folder.path() / "taken.png"));
  EXPECT_TRUE(fs::is_empty(folder.path() / "taken.png"));
}

TEST(WritePicturePng, RefusesAnEmptyPicture) {
  ScratchFolder folder;
  std::string error;
  EXPECT_FALSE(write_picture_png((folder.path() / "empty.png").string(), pc::Picture{}, error));
  EXPECT_NE(error.find("empty.png"), std::string::npos) << error;
  EXPECT_TRUE(folder.entries().empty());
}

}  // namespace
}  // namespace host
