// Reading and writing the PNG files the art sources are kept in.
//
// Indexed pictures are read as their raw palette indices (no expansion), so
// that a converter can check the values a picture holds; every other kind is
// read as 8-bit RGBA.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct PngImage {
  int width = 0;
  int height = 0;
  bool indexed = false;
  std::vector<Rgb> palette;      // indexed pictures: the PLTE entries
  std::vector<uint8_t> indices;  // indexed pictures: one index per pixel, rows top to bottom
  std::vector<uint8_t> rgba;     // every picture: four bytes per pixel

  Rgb rgb_at(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

// Reads `path`. On failure returns false and puts a one-line reason in `error`.
bool read_png(const std::string& path, PngImage& image, std::string& error);

// Writes an indexed picture (one byte per pixel, palette of 1 to 256 colours),
// at the smallest bit depth that holds the palette.
bool write_indexed_png(const std::string& path, int width, int height,
                       const std::vector<uint8_t>& indices, const std::vector<Rgb>& palette,
                       std::string& error);

// Writes an 8-bit RGB picture (three bytes per pixel).
bool write_rgb_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                   std::string& error);

// A 6-bit DAC component as 8 bits (bit replication), and back (rounded).
inline uint8_t expand_6_to_8(int v6) {
  return static_cast<uint8_t>((v6 << 2) | (v6 >> 4));
}
inline uint8_t reduce_8_to_6(int v8) {
  return static_cast<uint8_t>((v8 * 63 + 127) / 255);
}

}  // namespace art
