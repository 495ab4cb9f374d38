// Writing the checked sources as the C++ data of the program: plain constant
// arrays of fixed-width integers in namespace intro, for intro/assets/assets.h.
#pragma once

#include <string>
#include <vector>

#include "asset_sources.h"

namespace art {

struct Logos {
  std::vector<uint8_t> group, presents, honoree;
};
struct PageTexts {
  std::vector<uint8_t> text[3];
};

std::string logos_cpp(const Logos& logos);
std::string backdrop_cpp(const Backdrop& backdrop);
std::string font_cpp(const std::vector<uint8_t>& strip, const std::vector<Glyph>& glyphs);
std::string palettes_cpp(const std::vector<Palette>& palettes);
std::string texts_cpp(const PageTexts& texts);
std::string shapes_cpp(const Shapes& shapes);

}  // namespace art
