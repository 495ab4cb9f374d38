/*
 * Turns a paletted picture into 32-bit pixels at the output size in two passes. The palette is
 * packed once per call, each source row is stretched to the width of the 4:3 area and kept in
 * wide_rows_, and those rows are then blended vertically into the caller's buffer. The tap tables
 * behind both passes are rebuilt only when the picture's size changes. Because scale writes these
 * members, calls on one scaler must not overlap.
 */
#include "host/video/screen_scaler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "host/outputs/picture_rgb.h"

namespace host {

namespace {

static_assert(std::endian::native == std::endian::little,
              "pixels are built as 32-bit words whose bytes are blue, green, red, FFh");

constexpr uint32_t weight_one = 1u << 16;
constexpr uint32_t opaque = 0xFF000000u;
constexpr uint32_t black = opaque;

uint32_t pack(uint32_t red, uint32_t green, uint32_t blue) {
  return opaque | red << 16 | green << 8 | blue;
}

// The weighted sum of up to a few pixels, each channel rounded.
uint32_t blend(const uint32_t* pixels, const int* index, const uint32_t* weight, int taps) {
  // Starting at half of one makes the shift round to nearest. With weights summing to 65536 a
  // channel reaches at most 255 * 65536 + 32768, so it fits 32 bits and cannot spill into its
  // neighbour.
  uint32_t red = weight_one / 2, green = weight_one / 2, blue = weight_one / 2;
  for (int t = 0; t < taps; ++t) {
    const uint32_t p = pixels[index[t]];
    red += (p >> 16 & 0xFF) * weight[t];
    green += (p >> 8 & 0xFF) * weight[t];
    blue += (p & 0xFF) * weight[t];
  }
  return pack(red >> 16, green >> 16, blue >> 16);
}

}  // namespace

Rect four_by_three_area(Size output) {
  Rect area{0, 0, output.width, output.height};
  // Cross-multiplying keeps the comparison in whole numbers, and 64 bits keep the products from
  // overflowing. An output of 1920x1080 compares 5760 with 4320, so the width becomes 4321 / 3 =
  // 1440 and x becomes 240.
  if (static_cast<int64_t>(output.width) * 3 > static_cast<int64_t>(output.height) * 4) {
    area.width = static_cast<int>((static_cast<int64_t>(output.height) * 4 + 1) / 3);
  } else {
    area.height = static_cast<int>((static_cast<int64_t>(output.width) * 3 + 2) / 4);
  }
  area.width = std::min(area.width, output.width);
  area.height = std::min(area.height, output.height);
  area.x = (output.width - area.width) / 2;
  area.y = (output.height - area.height) / 2;
  return area;
}

ScreenScaler::ScreenScaler(Size output) : output_(output), area_(four_by_three_area(output)) {}

ScreenScaler::Axis ScreenScaler::make_axis(int source_length, int output_length) {
  // Output pixel i covers [i S, (i + 1) S) and source pixel j [j D, (j + 1) D),
  // both in units of 1 / D of a source pixel.
  Axis axis;
  const int64_t s = source_length, d = output_length;
  for (int64_t i = 0; i < d; ++i) {
    axis.first_tap.push_back(static_cast<int>(axis.source.size()));
    const int64_t begin = i * s, end = (i + 1) * s;
    uint32_t given = 0;
    size_t heaviest = axis.weight.size();
    // Fitting 3 source pixels into 2, output 0 covers [0, 3) and overlaps pixel 0 by 2 and pixel 1
    // by 1. The weights round down to 43690 and 21845, and the missing 1 goes to pixel 0.
    for (int64_t j = begin / d; j * d < end; ++j) {
      const int64_t overlap = std::min(end, (j + 1) * d) - std::max(begin, j * d);
      const auto weight = static_cast<uint32_t>(overlap * weight_one / s);
      axis.source.push_back(static_cast<int>(j));
      axis.weight.push_back(weight);
      if (weight > axis.weight[heaviest]) heaviest = axis.weight.size() - 1;
      given += weight;
    }
    axis.weight[heaviest] += weight_one - given;  // what rounding down left over
  }
  // The closing entry lets the last output pixel get its tap count by the same subtraction as the
  // others.
  axis.first_tap.push_back(static_cast<int>(axis.source.size()));
  return axis;
}

void ScreenScaler::prepare(Size source) {
  // area_ is fixed at construction, so the source size alone decides the tables.
  if (source == source_) return;
  source_ = source;
  columns_ = make_axis(source.width, area_.width);
  rows_ = make_axis(source.height, area_.height);
  wide_rows_.assign(static_cast<size_t>(source.height) * area_.width, black);
}

void ScreenScaler::scale(const pc::Picture& picture, uint8_t* bgr0, ptrdiff_t stride) {
  auto output_row = [&](int y) { return reinterpret_cast<uint32_t*>(bgr0 + y * stride); };
  // With a source length of 0 make_axis would find no taps and index past its weights, so an empty
  // picture gives a black frame before prepare is reached.
  if (picture.width <= 0 || picture.height <= 0 || area_.width <= 0 || area_.height <= 0) {
    for (int y = 0; y < output_.height; ++y) std::fill_n(output_row(y), output_.width, black);
    return;
  }
  prepare({picture.width, picture.height});

  std::array<uint32_t, 256> colours;
  for (size_t i = 0; i < colours.size(); ++i) {
    const uint8_t* c = &picture.dac[i * 3];
    colours[i] =
        pack(dac_component_to_8bit(c[0]), dac_component_to_8bit(c[1]), dac_component_to_8bit(c[2]));
  }
  // A picture whose pixel vector is short of its size shows black for the
  // rest rather than reading past the vector.
  const size_t known = picture.pixels.size();
  std::vector<uint32_t> source_row(static_cast<size_t>(picture.width));
  for (int sy = 0; sy < picture.height; ++sy) {
    for (int sx = 0; sx < picture.width; ++sx) {
      const size_t at = static_cast<size_t>(sy) * picture.width + sx;
      source_row[sx] = at < known ? colours[picture.pixels[at]] : black;
    }
    uint32_t* wide = &wide_rows_[static_cast<size_t>(sy) * area_.width];
    for (int x = 0; x < area_.width; ++x) {
      const int first = columns_.first_tap[x];
      const int taps = columns_.first_tap[x + 1] - first;
      // A lone tap carries the full weight 65536, for which blend would return the same pixel, so
      // a copy is enough.
      wide[x] = taps == 1 ? source_row[columns_.source[first]]
                          : blend(source_row.data(), &columns_.source[first],
                                  &columns_.weight[first], taps);
    }
  }

  const size_t width = static_cast<size_t>(area_.width);
  std::vector<int> offsets;
  for (int y = 0; y < output_.height; ++y) {
    uint32_t* out = output_row(y);
    const int ay = y - area_.y;
    if (ay < 0 || ay >= area_.height) {
      std::fill_n(out, output_.width, black);
      continue;
    }
    std::fill_n(out, area_.x, black);
    std::fill(out + area_.x + area_.width, out + output_.width, black);
    uint32_t* inside = out + area_.x;
    const int first = rows_.first_tap[ay];
    const int taps = rows_.first_tap[ay + 1] - first;
    if (taps == 1) {
      std::memcpy(inside, &wide_rows_[rows_.source[first] * width], width * sizeof(uint32_t));
      continue;
    }
    // Blend the rows column by column: the taps' pixels sit one row apart.
    offsets.resize(static_cast<size_t>(taps));
    // Offsets are relative to column x, so one set serves the whole output row as the base pointer
    // advances.
    for (int t = 0; t < taps; ++t) offsets[t] = static_cast<int>(rows_.source[first + t] * width);
    for (size_t x = 0; x < width; ++x) {
      inside[x] = blend(wide_rows_.data() + x, offsets.data(), &rows_.weight[first], taps);
    }
  }
}

}  // namespace host
