// art_convert SOURCES_DIR OUTPUT_DIR
//
// Reads the intro's art sources (assets-src/) and writes them as C++ data
// into OUTPUT_DIR. The build runs it; it stops at the first source that is
// wrong, with a message that names the file, and exits with status 1.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "asset_sources.h"
#include "emit_cpp.h"

namespace {

int fault(const std::string& message) {
  std::fprintf(stderr, "art_convert: %s\n", message.c_str());
  return 1;
}

// Writes `text` unless the file already holds it, so that an unchanged
// source does not make everything that uses the data build again.
bool write_if_changed(const std::string& path, const std::string& text, std::string& error) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream old;
      old << in.rdbuf();
      if (old.str() == text) return true;
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) {
    error = path + ": cannot write";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fault("usage: art_convert SOURCES_DIR OUTPUT_DIR");
  const std::string src = std::string(argv[1]) + "/";
  const std::string out = std::string(argv[2]) + "/";
  std::string error;

  art::Logos logos;
  if (!art::load_logo(src + "logos/group_logo.png", logos.group, error) ||
      !art::load_logo(src + "logos/presents_logo.png", logos.presents, error) ||
      !art::load_logo(src + "logos/honoree_logo.png", logos.honoree, error))
    return fault(error);

  art::Backdrop backdrop;
  if (!art::load_backdrop(src + "backdrop/backdrop_picture.png", backdrop, error))
    return fault(error);

  std::vector<uint8_t> strip;
  std::vector<art::Glyph> glyphs;
  if (!art::load_font_strip(src + "font/font_strip.png", strip, error) ||
      !art::load_glyph_table(src + "font/glyph_table.txt", glyphs, error))
    return fault(error);
  if (glyphs.size() != art::font_glyphs)
    return fault(src + "font/glyph_table.txt: lists " + std::to_string(glyphs.size()) +
                 " glyphs, the strip has 47 cells");

  std::vector<art::Palette> palettes;
  if (!art::load_palettes(src + "palettes.txt", palettes, error)) return fault(error);

  art::PageTexts texts;
  for (int k = 0; k < 3; ++k)
    if (!art::load_page_text(src + "text/page_text_" + std::to_string(k + 1) + ".txt", glyphs,
                             texts.text[k], error))
      return fault(error);

  art::Shapes shapes;
  if (!art::load_shapes(src + "shapes.txt", shapes, error)) return fault(error);

  const std::pair<const char*, std::string> files[] = {
      {"logos.cpp", art::logos_cpp(logos)},       {"backdrop.cpp", art::backdrop_cpp(backdrop)},
      {"font.cpp", art::font_cpp(strip, glyphs)}, {"palettes.cpp", art::palettes_cpp(palettes)},
      {"texts.cpp", art::texts_cpp(texts)},       {"shapes.cpp", art::shapes_cpp(shapes)},
  };
  for (const auto& [name, text] : files)
    if (!write_if_changed(out + name, text, error)) return fault(error);
  return 0;
}
