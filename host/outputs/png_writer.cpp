#include "host/outputs/png_writer.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/outputs/output_file.h"
#include "host/outputs/picture_rgb.h"

namespace host {

bool write_picture_png(const std::string& path, const pc::Picture& picture, std::string& error) {
  if (picture.width <= 0 || picture.height <= 0) {
    error = "cannot write " + path + ": the picture is empty";
    return false;
  }
  std::vector<uint8_t> rgb;
  picture_to_rgb(picture, rgb);
  return write_rgb_png(path, picture.width, picture.height, rgb.data(), error);
}

bool write_rgb_png(const std::string& path, int width, int height, const uint8_t* rgb,
                   std::string& error) {
  OutputFile file;
  if (!file.open(path, error)) return false;

  // libpng's simplified interface reports faults through the image record
  // instead of longjmp, which would skip the destructors above.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const bool encoded =
      png_image_write_to_stdio(&image, file.stream(), 0, rgb, width * 3, nullptr) != 0;
  if (!encoded) {
    error = "cannot write " + path + ": " + image.message;
    png_image_free(&image);
    return false;  // the temporary file goes with `file`
  }
  return file.commit(error);
}

}  // namespace host
