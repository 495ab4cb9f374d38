#include "host/window/window_overlay.h"

#include <algorithm>
#include <cstdio>

#include "pc/vga/text_font.h"

namespace host {

namespace {
constexpr int glyph_width = 8;
constexpr int glyph_height = 16;
constexpr int margin = 4;
constexpr uint8_t band_alpha = 160;  // the dark band behind the letters
constexpr double full_ms = 1000;
constexpr double fade_ms = 500;
}  // namespace

std::string show_time(int64_t t_ns) {
  const int64_t tenths = t_ns / 100'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%lld", static_cast<long long>(tenths / 600),
                static_cast<long long>(tenths / 10 % 60), static_cast<long long>(tenths % 10));
  return text;
}

std::string overlay_text(const Timeline* timeline, int64_t frame, bool paused) {
  std::string text = paused ? "paused  " : "";
  const Scene* scene = timeline ? timeline->scene_at(frame) : nullptr;
  text += scene ? std::string(scene->name) : "start";
  return text + "  " + show_time(frame_start_ns(frame));
}

std::string status_text(bool paused, bool recording) {
  if (paused && recording) return "paused  recording";
  if (paused) return "paused";
  return recording ? "recording" : "";
}

const std::string& keys_help_text() {
  static const std::string text =
      "F1          these keys, and away\n"
      "F11         full screen; Alt+Enter too\n"
      "F2          fill the window at 4:3, or\n"
      "            whole multiples of pixels\n"
      "F12         screenshot\n"
      "F10         start or stop recording\n"
      "Pause, F9   pause and resume\n"
      "F4          while paused: one frame on\n"
      "F5, F6      10 s back, 10 s on\n"
      "F7, F8      scene's start, next scene\n"
      "Home        the show from the title\n"
      "other keys  end the show, as on the PC";
  return text;
}

std::vector<uint8_t> render_overlay(const std::string& text, Size& size) {
  std::vector<std::string> lines(1);
  for (const char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  size = {static_cast<int>(longest) * glyph_width + 2 * margin,
          static_cast<int>(lines.size()) * glyph_height + 2 * margin};
  std::vector<uint8_t> rgba(static_cast<size_t>(size.width) * size.height * 4, 0);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = band_alpha;
  for (size_t l = 0; l < lines.size(); ++l) {
    for (size_t c = 0; c < lines[l].size(); ++c) {
      const uint8_t* glyph = pc::vga::text_font_8x16[static_cast<unsigned char>(lines[l][c])];
      for (int row = 0; row < glyph_height; ++row) {
        for (int dot = 0; dot < glyph_width; ++dot) {
          if (!(glyph[row] & (0x80 >> dot))) continue;
          const size_t x = margin + c * glyph_width + dot;
          const size_t y = margin + l * glyph_height + row;
          uint8_t* pixel = &rgba[(y * size.width + x) * 4];
          pixel[0] = pixel[1] = pixel[2] = pixel[3] = 255;
        }
      }
    }
  }
  return rgba;
}

uint8_t overlay_alpha(double shown_ms) {
  if (shown_ms < 0) return 0;
  if (shown_ms <= full_ms) return 255;
  if (shown_ms >= full_ms + fade_ms) return 0;
  return static_cast<uint8_t>(255 * (1 - (shown_ms - full_ms) / fade_ms));
}

}  // namespace host
