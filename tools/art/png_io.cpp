/*
 * Reads PNG files into PngImage and writes indexed or RGB ones, turning libpng's errors into a
 * false result and a message. A read checks the signature, lets `decode` run libpng into vectors
 * owned by `read_png`, and then builds the image from them. Both writers check sizes, build row
 * pointers into a copy of the pixels and pass them to `write_png`. Errors inside libpng store
 * their text in an ErrorSink and jump back to the setjmp of `decode` or `write_png`, which frees
 * the libpng structures.
 */
#include "png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace art {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors by longjmp; the message is kept for the caller.
struct ErrorSink {
  std::string message;
};

// libpng requires that an error handler does not return. The text is copied into the sink before
// the jump, so it can still be read once the libpng structures are gone.
void on_png_error(png_structp png, png_const_charp message) {
  auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
  if (sink) sink->message = message;
  png_longjmp(png, 1);
}

// An empty handler replaces libpng's default one, which prints warnings to stderr.
void on_png_warning(png_structp, png_const_charp) {}

// The libpng part of a read, kept free of objects with destructors between
// setjmp and any longjmp. Fills `raw` with one row after another, either
// palette indices (one byte each) or RGBA.
bool decode(std::FILE* file, ErrorSink& sink, png_uint_32& width, png_uint_32& height,
            bool& indexed, png_colorp& palette_out, int& palette_size, std::vector<uint8_t>& raw,
            std::vector<png_bytep>& rows, std::vector<png_color>& palette_copy) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, on_png_error, on_png_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // A libpng error in any call below comes back here with a nonzero value, so this branch is the
  // shared cleanup for all of them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  const int color_type = png_get_color_type(png, info);
  const int bit_depth = png_get_bit_depth(png, info);
  indexed = color_type == PNG_COLOR_TYPE_PALETTE;
  // The limit is checked before any buffer is sized. At four bytes per pixel the largest picture
  // takes 16384 * 16384 * 4 bytes, which is 1 GiB.
  if (width == 0 || height == 0 || width > 16384 || height > 16384) {
    sink.message = "unreasonable picture size";
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (indexed) {
    png_colorp palette = nullptr;
    palette_size = 0;
    png_get_PLTE(png, info, &palette, &palette_size);
    // The palette from png_get_PLTE belongs to the libpng structures and goes away with them, so
    // the caller gets a pointer into its own copy.
    palette_copy.assign(palette, palette + palette_size);
    palette_out = palette_copy.data();
    // Unpacks 1, 2 and 4-bit indices to one byte each without scaling their values.
    if (bit_depth < 8) png_set_packing(png);
    // With libpng's index check off, an index beyond the palette reaches the caller unchanged.
    png_set_check_for_invalid_index(png, 0);
  } else {
    // These steps bring every other kind to 8-bit RGBA: 16-bit samples lose their low byte, small
    // greys are scaled to 0..255, a tRNS chunk becomes alpha, and grey is repeated over three
    // channels. Pixels that still have no alpha get 0xff. The tests use the colour type stored in
    // the file, not the converted one.
    if (bit_depth == 16) png_set_strip_16(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA)
      png_set_gray_to_rgb(png);
    if (!(color_type & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  // Must follow the transformations and precede the row size, which then describes the converted
  // rows: ten 4-bit indices take 5 bytes in the file but 10 here.
  png_read_update_info(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  raw.resize(row_bytes * height);
  rows.resize(height);
  // The pointers are taken after `raw` has its final size, since a later resize could move the
  // storage under them.
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = raw.data() + y * row_bytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool write_png(const std::string& path, int width, int height, int color_type, int bit_depth,
               const std::vector<png_color>& palette, const std::vector<png_bytep>& rows,
               std::string& error) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    error = path + ": cannot open for writing";
    return false;
  }
  ErrorSink sink;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_png_error, on_png_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    error = path + ": out of memory";
    return false;
  }
  // The file and the sink are constructed before this point, so a jump back here skips neither
  // destructor, and the file is closed on return.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = path + ": " + sink.message;
    return false;
  }
  png_init_io(png, file.get());
  // Pictures are written as given; checking their values is the reader's job.
  png_set_check_for_invalid_index(png, 0);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               bit_depth, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (color_type == PNG_COLOR_TYPE_PALETTE)
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  // No time stamp or other varying chunk: the same picture gives the same file.
  png_write_info(png, info);
  // The rows hold one index per byte; packing squeezes them to the bit depth announced in the
  // header.
  if (bit_depth < 8) png_set_packing(png);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool read_png(const std::string& path, PngImage& image, std::string& error) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = path + ": cannot open";
    return false;
  }
  uint8_t signature[8] = {};
  if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    error = path + ": not a PNG file";
    return false;
  }
  // libpng reads the signature itself, so the eight bytes consumed by the check have to be offered
  // again.
  std::rewind(file.get());
  ErrorSink sink;
  png_uint_32 width = 0, height = 0;
  bool indexed = false;
  png_colorp palette = nullptr;
  int palette_size = 0;
  std::vector<uint8_t> raw;
  std::vector<png_bytep> rows;
  std::vector<png_color> palette_copy;
  if (!decode(file.get(), sink, width, height, indexed, palette, palette_size, raw, rows,
              palette_copy)) {
    // The sink stays empty when libpng could not even create its structures, hence the general
    // text.
    error = path + ": " + (sink.message.empty() ? "unreadable PNG" : sink.message);
    return false;
  }
  // Clears what an earlier read left in the image. This happens only after decoding succeeded, so
  // a failed read leaves the caller's image as it was.
  image = PngImage{};
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.indexed = indexed;
  const size_t pixels = static_cast<size_t>(width) * height;
  image.rgba.resize(pixels * 4);
  if (indexed) {
    for (int i = 0; i < palette_size; ++i)
      image.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    image.indices = std::move(raw);
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t index = image.indices[i];
      // An index beyond the palette is shown as black but kept in `indices`: with 16 entries,
      // index 20 gives 0, 0, 0 here and remains 20 there. Alpha is 0xff for every indexed pixel,
      // whatever transparency the file declares.
      const Rgb c = index < image.palette.size() ? image.palette[index] : Rgb{};
      image.rgba[i * 4 + 0] = c.r;
      image.rgba[i * 4 + 1] = c.g;
      image.rgba[i * 4 + 2] = c.b;
      image.rgba[i * 4 + 3] = 0xff;
    }
  } else {
    image.rgba = std::move(raw);
  }
  return true;
}

bool write_indexed_png(const std::string& path, int width, int height,
                       const std::vector<uint8_t>& indices, const std::vector<Rgb>& palette,
                       std::string& error) {
  // An index is one byte, so more than 256 entries could not be addressed. The size test keeps the
  // row pointers below inside the data.
  if (palette.empty() || palette.size() > 256 ||
      indices.size() != static_cast<size_t>(width) * height) {
    error = path + ": bad picture for writing";
    return false;
  }
  // PNG allows only these four depths for a palette, so 5 colours take 4 bits and 17 take 8.
  const int bit_depth = palette.size() <= 2    ? 1
                        : palette.size() <= 4  ? 2
                        : palette.size() <= 16 ? 4
                                               : 8;
  std::vector<png_color> plte;
  for (const Rgb& c : palette) plte.push_back({c.r, c.g, c.b});
  // libpng takes pointers to non-const rows, so they point into a copy and the caller's data stays
  // untouched.
  std::vector<uint8_t> copy = indices;
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) rows[y] = copy.data() + static_cast<size_t>(y) * width;
  return write_png(path, width, height, PNG_COLOR_TYPE_PALETTE, bit_depth, plte, rows, error);
}

bool write_rgb_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                   std::string& error) {
  if (rgb.size() != static_cast<size_t>(width) * height * 3) {
    error = path + ": bad picture for writing";
    return false;
  }
  std::vector<uint8_t> copy = rgb;
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) rows[y] = copy.data() + static_cast<size_t>(y) * width * 3;
  return write_png(path, width, height, PNG_COLOR_TYPE_RGB, 8, {}, rows, error);
}

}  // namespace art
