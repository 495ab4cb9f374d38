// textfont: writes pc/vga/text_font.cpp, the VGA's 8x16 text-mode font for
// code page 437, from the console fonts of Debian's console-setup-linux.
//
//   textfont OUTPUT.cpp [PRIMARY.psf.gz [SUPPLEMENT.psf.gz]]
//
// Every code page 437 character is looked up by its Unicode code point in the
// fonts' Unicode tables. Uni2-VGA16 is the primary font. It lacks 26 of the
// characters (most pictures of 01h-1Fh, 7Fh, B2h, DCh-DFh) and draws 31 more
// with a stand-in shared by several characters: the double and mixed box lines
// all come out as single lines, the triangles 1Eh/1Fh as the arrows 18h/19h.
// Those are taken from the supplement, FullGreek-VGA16 (drawn from the same
// source font, under the same licence), where each has a glyph of its own.
// What neither font has (00h, which is no character, and the triangles
// 10h/11h) is drawn below by hand. Same fonts in, same file out.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int glyph_rows = 16;
constexpr int code_count = 256;

const char* const default_primary = "/usr/share/consolefonts/Uni2-VGA16.psf.gz";
const char* const default_supplement = "/usr/share/consolefonts/FullGreek-VGA16.psf.gz";

// PSF version 1: two magic bytes, a mode byte, the glyph height in bytes.
constexpr uint8_t psf1_magic_0 = 0x36;
constexpr uint8_t psf1_magic_1 = 0x04;
constexpr uint8_t psf1_mode_512 = 0x01;        // 512 glyphs instead of 256
constexpr uint8_t psf1_mode_has_table = 0x02;  // a Unicode table follows the glyphs
constexpr int psf1_header_size = 4;
// Unicode table: per glyph, 16-bit little-endian code points, then FFFFh.
// After FFFEh come combining sequences, which are no single code point.
constexpr uint16_t psf1_separator = 0xFFFF;
constexpr uint16_t psf1_sequence_start = 0xFFFE;

using Glyph = std::array<uint8_t, glyph_rows>;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "textfont: %s\n", message.c_str());
  std::exit(1);
}

struct PsfFont {
  std::string path;
  std::vector<Glyph> glyphs;
  std::map<char32_t, int> glyph_of;  // code point -> first glyph listing it
};

std::vector<uint8_t> read_gzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) fail("cannot open " + path);
  std::vector<uint8_t> data;
  std::array<uint8_t, 4096> block{};
  for (;;) {
    const int got = gzread(file, block.data(), static_cast<unsigned>(block.size()));
    if (got < 0) fail("cannot decompress " + path);
    if (got == 0) break;
    data.insert(data.end(), block.begin(), block.begin() + got);
  }
  gzclose(file);
  return data;
}

PsfFont load_psf1(const std::string& path) {
  const std::vector<uint8_t> data = read_gzip(path);
  if (data.size() < psf1_header_size || data[0] != psf1_magic_0 || data[1] != psf1_magic_1) {
    fail(path + " is not a PSF version 1 font");
  }
  const uint8_t mode = data[2];
  if ((mode & psf1_mode_has_table) == 0) fail(path + " has no Unicode table");
  if (data[3] != glyph_rows) fail(path + " is not 16 lines high");
  const int count = (mode & psf1_mode_512) ? 512 : 256;
  const size_t table_start = psf1_header_size + static_cast<size_t>(count) * glyph_rows;
  if (data.size() < table_start) fail(path + " is truncated");

  PsfFont font;
  font.path = path;
  font.glyphs.resize(count);
  for (int g = 0; g < count; ++g) {
    std::memcpy(font.glyphs[g].data(), &data[psf1_header_size + g * glyph_rows], glyph_rows);
  }
  int glyph = 0;
  bool in_sequence = false;
  for (size_t at = table_start; at + 1 < data.size() && glyph < count; at += 2) {
    const uint16_t value = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
    if (value == psf1_separator) {
      ++glyph;
      in_sequence = false;
    } else if (value == psf1_sequence_start) {
      in_sequence = true;
    } else if (!in_sequence) {
      font.glyph_of.emplace(value, glyph);  // keeps the first glyph for a code point
    }
  }
  if (glyph != count) fail(path + ": Unicode table is truncated");
  return font;
}

// Code page 437 as the IBM PC's character generator shows it: 00h-1Fh and 7Fh
// are pictures, not control characters. 00h has no code point (it is blank).
constexpr std::array<char32_t, code_count> cp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00h
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10h
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18h
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20h
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28h
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30h
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38h
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40h
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48h
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50h
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58h
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60h
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68h
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70h
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78h
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
};

// Glyphs drawn by hand, 8 dots a row, '#' lit, most significant bit leftmost,
// in the VGA's style: the picture on rows 1-11, rows 12-15 free, the tip of a
// triangle reaching the seventh dot like the font's arrows.
struct HandGlyph {
  uint8_t code;
  const char* name;
  std::array<const char*, glyph_rows> rows;
};

// clang-format off
const HandGlyph hand_drawn[] = {
    {0x00, "blank", {
        "........", "........", "........", "........",
        "........", "........", "........", "........",
        "........", "........", "........", "........",
        "........", "........", "........", "........"}},
    {0x10, "right-pointing triangle", {
        "........", "#.......", "##......", "###.....",
        "####....", "#####...", "#######.", "#####...",
        "####....", "###.....", "##......", "#.......",
        "........", "........", "........", "........"}},
    {0x11, "left-pointing triangle", {
        "........", "......#.", ".....##.", "....###.",
        "...####.", "..#####.", "#######.", "..#####.",
        "...####.", "....###.", ".....##.", "......#.",
        "........", "........", "........", "........"}},
};
// clang-format on

Glyph parse_hand_glyph(const HandGlyph& hand) {
  Glyph glyph{};
  for (int row = 0; row < glyph_rows; ++row) {
    const char* dots = hand.rows[row];
    if (std::strlen(dots) != 8) fail("hand-drawn glyph " + std::string(hand.name) + ": bad row");
    uint8_t bits = 0;
    for (int dot = 0; dot < 8; ++dot) {
      if (dots[dot] == '#') {
        bits = static_cast<uint8_t>(bits | (0x80 >> dot));
      } else if (dots[dot] != '.') {
        fail("hand-drawn glyph " + std::string(hand.name) + ": row holds other than '#' and '.'");
      }
    }
    glyph[row] = bits;
  }
  return glyph;
}

enum class Source { primary, supplement, hand };

struct Choice {
  Glyph glyph{};
  Source source = Source::hand;
};

// For each glyph of `font`, how many code page 437 characters it stands for.
std::map<int, int> cp437_users(const PsfFont& font) {
  std::map<int, int> users;
  for (int code = 1; code < code_count; ++code) {
    const auto found = font.glyph_of.find(cp437[code]);
    if (found != font.glyph_of.end()) ++users[found->second];
  }
  return users;
}

std::array<Choice, code_count> choose_glyphs(const PsfFont& primary, const PsfFont* supplement) {
  std::map<int, Glyph> hand;
  for (const HandGlyph& drawn : hand_drawn) hand[drawn.code] = parse_hand_glyph(drawn);

  const std::map<int, int> primary_users = cp437_users(primary);
  const std::map<int, int> supplement_users =
      supplement != nullptr ? cp437_users(*supplement) : std::map<int, int>{};

  std::array<Choice, code_count> chosen{};
  for (int code = 0; code < code_count; ++code) {
    const char32_t point = cp437[code];
    const auto in_primary = code == 0 ? primary.glyph_of.end() : primary.glyph_of.find(point);
    const bool have_primary = in_primary != primary.glyph_of.end();
    const bool primary_shared = have_primary && primary_users.at(in_primary->second) > 1;
    bool have_own_supplement = false;
    int supplement_glyph = 0;
    if (supplement != nullptr && code != 0) {
      const auto found = supplement->glyph_of.find(point);
      if (found != supplement->glyph_of.end() && supplement_users.at(found->second) == 1) {
        have_own_supplement = true;
        supplement_glyph = found->second;
      }
    }

    if (have_primary && !primary_shared) {
      chosen[code] = {primary.glyphs[in_primary->second], Source::primary};
    } else if (have_own_supplement) {
      chosen[code] = {supplement->glyphs[supplement_glyph], Source::supplement};
    } else if (hand.count(code) != 0) {
      chosen[code] = {hand[code], Source::hand};
    } else if (have_primary) {
      // Shared in every font (space and no-break space): the same blank is right.
      chosen[code] = {primary.glyphs[in_primary->second], Source::primary};
    } else {
      char message[64];
      std::snprintf(message, sizeof message, "no glyph for %02Xh (U+%04X)", code,
                    static_cast<unsigned>(point));
      fail(message);
    }
  }
  // A hand drawing that a font replaced is dead weight: say so.
  for (const HandGlyph& drawn : hand_drawn) {
    if (chosen[drawn.code].source != Source::hand) {
      std::fprintf(stderr, "textfont: note: hand-drawn %02Xh (%s) is not used\n", drawn.code,
                   drawn.name);
    }
  }
  return chosen;
}

std::string code_list(const std::array<Choice, code_count>& chosen, Source source) {
  std::string list;
  int on_line = 0;
  for (int code = 0; code < code_count; ++code) {
    if (chosen[code].source != source) continue;
    char item[8];
    std::snprintf(item, sizeof item, "%02Xh", code);
    if (on_line == 16) {
      list += "\n//  ";
      on_line = 0;
    }
    list += " ";
    list += item;
    ++on_line;
  }
  return list.empty() ? " none" : list;
}

std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void write_font(const std::string& output, const std::array<Choice, code_count>& chosen,
                const PsfFont& primary, const PsfFont* supplement) {
  FILE* out = std::fopen(output.c_str(), "w");
  if (out == nullptr) fail("cannot write " + output);
  const std::string primary_name = base_name(primary.path);
  const std::string fonts =
      supplement != nullptr ? primary_name + " and " + base_name(supplement->path) : primary_name;
  std::fprintf(out,
               "// Generated by tools/textfont (see its README); do not edit by hand.\n"
               "//\n"
               "// The VGA's 8x16 text-mode font for code page 437: 16 rows a glyph, one byte\n"
               "// a row, most significant bit leftmost. The glyphs are looked up by the\n"
               "// characters' Unicode code points in the console fonts\n"
               "// %s (Debian console-setup-linux,\n"
               "// drawn from u_vga16.bdf by Dmitry Bolkhovityanov; licence in\n"
               "// pc/vga/FONT-LICENSE.md); the few that neither has are drawn in the tool.\n"
               "//\n"
               "// From %s:\n//  %s\n",
               fonts.c_str(), primary_name.c_str(), code_list(chosen, Source::primary).c_str());
  if (supplement != nullptr) {
    std::fprintf(out, "// From %s:\n//  %s\n", base_name(supplement->path).c_str(),
                 code_list(chosen, Source::supplement).c_str());
  }
  std::fprintf(out,
               "// Drawn by hand:\n//  %s\n\n"
               "#include \"pc/vga/text_font.h\"\n\n"
               "namespace pc::vga {\n\n"
               "// clang-format off\n"
               "const uint8_t text_font_8x16[256][16] = {\n",
               code_list(chosen, Source::hand).c_str());
  for (int code = 0; code < code_count; ++code) {
    std::fprintf(out, "  {");
    for (int row = 0; row < glyph_rows; ++row) {
      std::fprintf(out, "0x%02X%s", chosen[code].glyph[row], row + 1 < glyph_rows ? "," : "");
    }
    const char32_t point = cp437[code];
    if (point > 0x20 && point < 0x7F) {
      // Quoted, so that a backslash cannot end the line and swallow the next.
      std::fprintf(out, "},  // %02Xh '%c'\n", code, static_cast<char>(point));
    } else {
      std::fprintf(out, "},  // %02Xh U+%04X\n", code, static_cast<unsigned>(point));
    }
  }
  std::fprintf(out, "};\n// clang-format on\n\n}  // namespace pc::vga\n");
  if (std::fclose(out) != 0) fail("cannot write " + output);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: textfont OUTPUT.cpp [PRIMARY.psf.gz [SUPPLEMENT.psf.gz]]\n");
    return 2;
  }
  const PsfFont primary = load_psf1(argc > 2 ? argv[2] : default_primary);
  const PsfFont supplement = load_psf1(argc > 3 ? argv[3] : default_supplement);
  const std::array<Choice, code_count> chosen = choose_glyphs(primary, &supplement);
  write_font(argv[1], chosen, primary, &supplement);
  return 0;
}
