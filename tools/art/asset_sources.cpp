#include "asset_sources.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "png_io.h"

namespace art {

const PaletteKind known_palettes[4] = {
    {"ink_palette", 8},
    {"digits_palette", 4},
    {"gears_palette", 4},
    {"moire_palette", 8},
};

namespace {

bool fail(std::string& error, const std::string& path, const std::string& reason) {
  error = path + ": " + reason;
  return false;
}

bool fail_line(std::string& error, const std::string& path, int line, const std::string& reason) {
  error = path + ":" + std::to_string(line) + ": " + reason;
  return false;
}

bool check_size(const PngImage& image, int width, int height, const std::string& path,
                std::string& error) {
  if (image.width == width && image.height == height) return true;
  return fail(error, path,
              "is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                  " pixels, must be " + std::to_string(width) + "x" + std::to_string(height));
}

std::string at(int x, int y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

bool read_text(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(error, path, "cannot open");
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

// Splits a text into lines (without their line feeds) and strips comments.
std::vector<std::string> source_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> result;
  std::istringstream in(line);
  std::string token;
  while (in >> token) result.push_back(token);
  return result;
}

bool parse_int(const std::string& token, long& value) {
  if (token.empty()) return false;
  char* end = nullptr;
  value = std::strtol(token.c_str(), &end, 0);
  return *end == 0;
}

bool parse_point(const std::string& token, Point& point) {
  const size_t comma = token.find(',');
  if (comma == std::string::npos) return false;
  long x = 0, y = 0;
  if (!parse_int(token.substr(0, comma), x) || !parse_int(token.substr(comma + 1), y)) return false;
  if (x < -32768 || x > 32767 || y < -32768 || y > 32767) return false;
  point = {static_cast<int>(x), static_cast<int>(y)};
  return true;
}

}  // namespace

uint8_t next_cp865(const std::string& text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t first = byte(i);
  if (first < 0x80) {
    ++i;
    return first >= 0x20 && first < 0x7f ? first : 0;
  }
  // Two-byte sequences cover the Latin-1 letters code page 865 adds.
  if ((first & 0xe0) == 0xc0 && i + 1 < text.size() && (byte(i + 1) & 0xc0) == 0x80) {
    const unsigned code = ((first & 0x1fu) << 6) | (byte(i + 1) & 0x3fu);
    i += 2;
    switch (code) {
      case 0xe6:
        return 0x91;  // ae
      case 0xc6:
        return 0x92;  // AE
      case 0xf8:
        return 0x9b;  // o slash
      case 0xd8:
        return 0x9d;  // O slash
      case 0xe5:
        return 0x86;  // a ring
      case 0xc5:
        return 0x8f;  // A ring
      default:
        return 0;
    }
  }
  ++i;
  while (i < text.size() && (byte(i) & 0xc0) == 0x80) ++i;
  return 0;
}

bool load_logo(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  PngImage image;
  if (!read_png(path, image, error)) return false;
  if (!check_size(image, screen_width, screen_height, path, error)) return false;
  std::set<uint32_t> colors;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const Rgb c = image.rgb_at(x, y);
      colors.insert((uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b);
      if (colors.size() > 2)
        return fail(error, path, "has more than 2 colours (a third one at " + at(x, y) + ")");
    }
  bytes.assign(logo_bytes, 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const Rgb c = image.rgb_at(x, y);
      const int light = c.r * 299 + c.g * 587 + c.b * 114;
      if (light >= 128 * 1000) bytes[y * 40 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  return true;
}

bool load_backdrop(const std::string& path, Backdrop& backdrop, std::string& error) {
  PngImage image;
  if (!read_png(path, image, error)) return false;
  if (!check_size(image, backdrop_width, backdrop_height, path, error)) return false;
  if (!image.indexed) return fail(error, path, "must be an indexed (palette) PNG");
  if (image.palette.size() > backdrop_colors)
    return fail(error, path,
                "has " + std::to_string(image.palette.size()) + " colours, at most 64 allowed");
  backdrop.pixels = image.indices;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const int index = image.indices[y * image.width + x];
      if (index >= static_cast<int>(image.palette.size()))
        return fail(error, path,
                    "pixel " + at(x, y) + " has index " + std::to_string(index) +
                        ", out of range 0.." + std::to_string(image.palette.size() - 1));
    }
  backdrop.palette.assign(backdrop_colors * 3, 0);
  for (size_t i = 0; i < image.palette.size(); ++i) {
    backdrop.palette[i * 3 + 0] = reduce_8_to_6(image.palette[i].r);
    backdrop.palette[i * 3 + 1] = reduce_8_to_6(image.palette[i].g);
    backdrop.palette[i * 3 + 2] = reduce_8_to_6(image.palette[i].b);
  }
  return true;
}

bool load_font_strip(const std::string& path, std::vector<uint8_t>& pixels, std::string& error) {
  PngImage image;
  if (!read_png(path, image, error)) return false;
  if (!check_size(image, font_strip_width, font_strip_height, path, error)) return false;
  if (!image.indexed) return fail(error, path, "must be an indexed (palette) PNG");
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const int value = image.indices[y * image.width + x];
      if (value > font_max_value)
        return fail(
            error, path,
            "pixel " + at(x, y) + " has ink " + std::to_string(value) + ", out of range 0..5");
    }
  pixels = image.indices;
  return true;
}

bool load_glyph_table(const std::string& path, std::vector<Glyph>& glyphs, std::string& error) {
  std::string text;
  if (!read_text(path, text, error)) return false;
  glyphs.clear();
  std::set<int> seen;
  int line_number = 0;
  for (const std::string& line : source_lines(text)) {
    ++line_number;
    const std::vector<std::string> t = tokens(line);
    if (t.empty()) continue;
    if (t.size() != 2) return fail_line(error, path, line_number, "expected: character width");
    long code = 0;
    if (t[0] == "space") {
      code = ' ';
    } else if (t[0].size() > 2 && t[0][0] == '0' && (t[0][1] == 'x' || t[0][1] == 'X')) {
      if (!parse_int(t[0], code) || code < 1 || code > 255)
        return fail_line(error, path, line_number, "code " + t[0] + " out of range 1..255");
    } else {
      size_t i = 0;
      code = next_cp865(t[0], i);
      if (code == 0 || i != t[0].size())
        return fail_line(error, path, line_number,
                         "'" + t[0] + "' is not one character of code page 865");
    }
    long width = 0;
    if (!parse_int(t[1], width) || width < 1 || width > font_cell)
      return fail_line(error, path, line_number, "width " + t[1] + " out of range 1..32");
    if (!seen.insert(static_cast<int>(code)).second)
      return fail_line(error, path, line_number, "character '" + t[0] + "' listed twice");
    if (glyphs.size() == font_glyphs)
      return fail_line(error, path, line_number, "more glyphs than the 47 cells of the strip");
    glyphs.push_back({static_cast<uint8_t>(code), static_cast<uint8_t>(glyphs.size() * 4),
                      static_cast<uint8_t>(width)});
  }
  if (glyphs.empty()) return fail(error, path, "lists no glyph");
  return true;
}

bool load_palettes(const std::string& path, std::vector<Palette>& palettes, std::string& error) {
  std::string text;
  if (!read_text(path, text, error)) return false;
  palettes.clear();
  Palette* current = nullptr;
  int current_colors = 0;
  int line_number = 0;
  const auto close = [&](int line) {
    if (current && static_cast<int>(current->rgb.size()) != current_colors * 3)
      return fail_line(error, path, line,
                       current->name + " has " + std::to_string(current->rgb.size() / 3) +
                           " colours, must have " + std::to_string(current_colors));
    return true;
  };
  for (const std::string& line : source_lines(text)) {
    ++line_number;
    const std::vector<std::string> t = tokens(line);
    if (t.empty()) continue;
    if (t[0] == "palette") {
      if (!close(line_number)) return false;
      if (t.size() != 2) return fail_line(error, path, line_number, "expected: palette name");
      const PaletteKind* kind = nullptr;
      for (const PaletteKind& k : known_palettes)
        if (t[1] == k.name) kind = &k;
      if (!kind) return fail_line(error, path, line_number, "unknown palette " + t[1]);
      for (const Palette& p : palettes)
        if (p.name == t[1]) return fail_line(error, path, line_number, t[1] + " given twice");
      palettes.push_back({t[1], {}});
      current = &palettes.back();
      current_colors = kind->colors;
      continue;
    }
    if (!current) return fail_line(error, path, line_number, "colour before any palette line");
    if (t.size() != 3) return fail_line(error, path, line_number, "expected: red green blue");
    for (const std::string& component : t) {
      long value = 0;
      if (!parse_int(component, value) || value < 0 || value > 63)
        return fail_line(error, path, line_number,
                         "component " + component + " out of range 0..63");
      current->rgb.push_back(static_cast<uint8_t>(value));
    }
    if (static_cast<int>(current->rgb.size()) > current_colors * 3)
      return fail_line(
          error, path, line_number,
          current->name + " has more than " + std::to_string(current_colors) + " colours");
  }
  if (!close(line_number)) return false;
  for (const PaletteKind& k : known_palettes) {
    bool found = false;
    for (const Palette& p : palettes) found = found || p.name == k.name;
    if (!found) return fail(error, path, std::string("lacks ") + k.name);
  }
  return true;
}

int text_line_width(const std::vector<Glyph>& glyphs, const uint8_t* line, size_t length) {
  int width = 0;
  for (size_t i = 0; i < length; ++i)
    for (const Glyph& g : glyphs)
      if (g.character == line[i]) {
        width += g.width;
        break;
      }
  return width;
}

bool load_page_text(const std::string& path, const std::vector<Glyph>& glyphs,
                    std::vector<uint8_t>& text, std::string& error) {
  std::string source;
  if (!read_text(path, source, error)) return false;
  // The file ends with a line feed like any text file; the text does not.
  if (!source.empty() && source.back() == '\n') source.pop_back();
  text.clear();
  int line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < source.size();) {
    if (source[i] == '\n') {
      ++i;
      text.push_back(0x0a);
      ++line;
      line_start = text.size();
      if (line > page_lines)
        return fail_line(error, path, line, "more than 6 lines do not fit the page");
      continue;
    }
    const size_t start = i;
    const uint8_t code = next_cp865(source, i);
    bool has_glyph = false;
    for (const Glyph& g : glyphs) has_glyph = has_glyph || (code != 0 && g.character == code);
    if (!has_glyph)
      return fail_line(error, path, line,
                       "character '" + source.substr(start, i - start) + "' has no glyph");
    text.push_back(code);
    const int width = text_line_width(glyphs, text.data() + line_start, text.size() - line_start);
    if (width > screen_width)
      return fail_line(error, path, line,
                       "line is " + std::to_string(width) + " pixels wide, more than 320");
  }
  if (text.empty()) return fail(error, path, "is empty");
  return true;
}

const PointList* Shapes::find(const std::string& name) const {
  for (const PointList& list : lists)
    if (list.name == name) return &list;
  return nullptr;
}

bool load_shapes(const std::string& path, Shapes& shapes, std::string& error) {
  std::string text;
  if (!read_text(path, text, error)) return false;
  shapes = Shapes{};
  enum class Block { none, points, gear, objects } block = Block::none;
  int block_line = 0;
  std::set<std::string> names;

  // A finished point list: a gear quarter is completed first, then every
  // list must be closed and run clockwise on the screen (y down).
  const auto finish = [&]() {
    if (block == Block::gear) {
      std::vector<Point>& p = shapes.lists.back().points;
      const std::vector<Point> quarter = p;
      for (int turn = 1; turn < 4; ++turn)
        for (const Point& q : quarter) {
          Point r = q;
          for (int k = 0; k < turn; ++k) r = {-r.y, r.x};
          p.push_back(r);
        }
      if (!p.empty()) p.push_back(p.front());
    }
    if (block == Block::points || block == Block::gear) {
      const PointList& list = shapes.lists.back();
      if (list.points.size() < 2)
        return fail_line(error, path, block_line, list.name + " needs at least two points");
      if (!(list.points.front() == list.points.back()))
        return fail_line(error, path, block_line,
                         list.name + " is not closed: its last point must repeat its first");
      long twice_area = 0;
      for (size_t i = 0; i + 1 < list.points.size(); ++i)
        twice_area += long{list.points[i].x} * list.points[i + 1].y -
                      long{list.points[i + 1].x} * list.points[i].y;
      if (twice_area <= 0)
        return fail_line(error, path, block_line,
                         list.name + " does not run clockwise on the screen");
    }
    if (block == Block::objects && shapes.tables.back().objects.empty())
      return fail_line(error, path, block_line, shapes.tables.back().name + " has no object");
    return true;
  };

  int line_number = 0;
  for (const std::string& line : source_lines(text)) {
    ++line_number;
    const std::vector<std::string> t = tokens(line);
    if (t.empty()) continue;
    if (t[0] == "points" || t[0] == "gear" || t[0] == "objects") {
      if (!finish()) return false;
      if (t.size() != 2) return fail_line(error, path, line_number, "expected: " + t[0] + " name");
      if (!names.insert(t[1]).second)
        return fail_line(error, path, line_number, t[1] + " defined twice");
      block_line = line_number;
      if (t[0] == "objects") {
        block = Block::objects;
        shapes.tables.push_back({t[1], {}});
      } else {
        block = t[0] == "gear" ? Block::gear : Block::points;
        shapes.lists.push_back({t[1], {}});
      }
      continue;
    }
    if (block == Block::none)
      return fail_line(error, path, line_number, "data before any points, gear or objects line");
    if (block == Block::objects) {
      if (t.size() != 5)
        return fail_line(error, path, line_number, "expected: points x_offset y_offset angle step");
      ObjectEntry entry;
      entry.points = t[0];
      if (!shapes.find(t[0]))
        return fail_line(error, path, line_number, "unknown point list " + t[0]);
      long v[4] = {};
      for (int k = 0; k < 4; ++k)
        if (!parse_int(t[k + 1], v[k]) || v[k] < -32768 || v[k] > 32767)
          return fail_line(error, path, line_number,
                           "value " + t[k + 1] + " out of range -32768..32767");
      entry.x_offset = static_cast<int>(v[0]);
      entry.y_offset = static_cast<int>(v[1]);
      entry.angle = static_cast<int>(v[2]);
      entry.step = static_cast<int>(v[3]);
      shapes.tables.back().objects.push_back(entry);
      continue;
    }
    for (const std::string& token : t) {
      Point p;
      if (!parse_point(token, p))
        return fail_line(error, path, line_number,
                         "'" + token + "' is not a point x,y in range -32768..32767");
      shapes.lists.back().points.push_back(p);
    }
  }
  if (!finish()) return false;
  if (shapes.tables.empty()) return fail(error, path, "has no object table");
  return true;
}

}  // namespace art
