/*
 * Builds a palette of 6-bit colours for a picture and maps the picture onto it. `choose_palette`
 * gets starting centres from `median_cut`, improves them by repeated assignment and averaging,
 * then sorts and rounds them. `dither` takes such a palette, scales it back to 0..1 and picks an
 * entry for each pixel while passing the error on to neighbours. Both measure closeness with
 * `distance2`, so a palette is applied by the same measure it was chosen by.
 */
#include "quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace art {
namespace {

using Color = std::array<double, 3>;

// Distances are taken with the components weighted as the eye weighs them.
constexpr Color weight = {0.30, 0.59, 0.11};

// The squared distance is enough for comparing. The weights add up to 1, so black to white gives
// 1.0, and a search may start from 1e9.
double distance2(const Color& a, const Color& b) {
  double d = 0;
  for (int i = 0; i < 3; ++i) d += weight[i] * (a[i] - b[i]) * (a[i] - b[i]);
  return d;
}

Color pixel(const ColorImage& image, size_t i) {
  return {image.rgb[i * 3], image.rgb[i * 3 + 1], image.rgb[i * 3 + 2]};
}

// Median cut: split the box with the widest weighted spread at its median.
std::vector<Color> median_cut(const std::vector<Color>& pixels, int colors) {
  std::vector<std::vector<Color>> boxes = {pixels};
  while (static_cast<int>(boxes.size()) < colors) {
    int best = -1, best_axis = 0;
    double best_spread = -1;
    for (size_t b = 0; b < boxes.size(); ++b) {
      // A single pixel cannot be split; skipping it also keeps both halves of every split
      // non-empty.
      if (boxes[b].size() < 2) continue;
      for (int axis = 0; axis < 3; ++axis) {
        double lo = 1e9, hi = -1e9;
        for (const Color& c : boxes[b]) lo = std::min(lo, c[axis]), hi = std::max(hi, c[axis]);
        // A box ranks by its extent and by the root of its pixel count. A green range of 0.5 over
        // 100 pixels scores 0.5 * 0.768 * 10 = 3.84 and is split before a red range of 0.8 over 25
        // pixels, which scores 0.8 * 0.548 * 5 = 2.19.
        const double spread =
            (hi - lo) * std::sqrt(weight[axis]) * std::sqrt(double(boxes[b].size()));
        if (spread > best_spread)
          best_spread = spread, best = static_cast<int>(b), best_axis = axis;
      }
    }
    // No box has two pixels left, so the result has fewer centres than asked for.
    if (best < 0) break;
    std::vector<Color>& box = boxes[best];
    std::sort(box.begin(), box.end(),
              [&](const Color& a, const Color& b) { return a[best_axis] < b[best_axis]; });
    // With five pixels the lower half keeps two and the upper gets three. The new box is appended
    // last because push_back may move the vector and leave `box` dangling.
    std::vector<Color> upper(box.begin() + box.size() / 2, box.end());
    box.resize(box.size() / 2);
    boxes.push_back(std::move(upper));
  }
  std::vector<Color> centres;
  for (const auto& box : boxes) {
    Color sum = {0, 0, 0};
    for (const Color& c : box)
      for (int i = 0; i < 3; ++i) sum[i] += c[i];
    for (int i = 0; i < 3; ++i) sum[i] /= static_cast<double>(box.size());
    centres.push_back(sum);
  }
  return centres;
}

// Halves round up: 0.5 * 63 = 31.5 becomes 32.
uint8_t to_6_bit(double v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 63));
}

}  // namespace

std::vector<uint8_t> choose_palette(const ColorImage& image, int colors,
                                    const std::vector<double>& importance) {
  const size_t n = static_cast<size_t>(image.width) * image.height;
  std::vector<Color> pixels(n);
  for (size_t i = 0; i < n; ++i) pixels[i] = pixel(image, i);
  const auto weight_of = [&](size_t i) { return importance.empty() ? 1.0 : importance[i]; };
  // The median cut starts from the pixels, the important ones repeated.
  std::vector<Color> start;
  // The weight is rounded to a number of copies: 2.6 gives three and 0.4 gives none. If every
  // pixel drops out, the plain pixels are used instead.
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < static_cast<int>(std::lround(weight_of(i))); ++k)
      start.push_back(pixels[i]);
  std::vector<Color> centres = median_cut(start.empty() ? pixels : start, colors);
  std::vector<int> owner(n, 0);
  // A fixed number of k-means rounds, with no test for convergence. A pixel equally near two
  // centres goes to the one with the lower index.
  for (int round = 0; round < 24; ++round) {
    for (size_t i = 0; i < n; ++i) {
      double best = 1e9;
      for (size_t c = 0; c < centres.size(); ++c) {
        const double d = distance2(pixels[i], centres[c]);
        if (d < best) best = d, owner[i] = static_cast<int>(c);
      }
    }
    std::vector<Color> sum(centres.size(), {0, 0, 0});
    std::vector<double> count(centres.size(), 0);
    // Here the exact weights count, not the rounded copies, so a pixel left out of the start can
    // still pull its centre.
    for (size_t i = 0; i < n; ++i) {
      for (int k = 0; k < 3; ++k) sum[owner[i]][k] += pixels[i][k] * weight_of(i);
      count[owner[i]] += weight_of(i);
    }
    for (size_t c = 0; c < centres.size(); ++c)
      if (count[c] > 0)
        for (int k = 0; k < 3; ++k) centres[c][k] = sum[c][k] / count[c];
  }
  std::sort(centres.begin(), centres.end(), [](const Color& a, const Color& b) {
    return a[0] * weight[0] + a[1] * weight[1] + a[2] * weight[2] <
           b[0] * weight[0] + b[1] * weight[1] + b[2] * weight[2];
  });
  // Zeros fill up the table when there are fewer centres than `colors`, so the caller can rely on
  // at least `colors` * 3 components.
  std::vector<uint8_t> palette;
  for (const Color& c : centres)
    for (int k = 0; k < 3; ++k) palette.push_back(to_6_bit(c[k]));
  while (static_cast<int>(palette.size()) < colors * 3) palette.push_back(0);
  return palette;
}

std::vector<uint8_t> dither(const ColorImage& image, const std::vector<uint8_t>& palette,
                            double strength) {
  const int w = image.width, h = image.height;
  const size_t colors = palette.size() / 3;
  std::vector<Color> entries(colors);
  for (size_t c = 0; c < colors; ++c)
    for (int k = 0; k < 3; ++k) entries[c][k] = palette[c * 3 + k] / 63.0;
  // A working copy, because it collects the error passed on by pixels already done.
  std::vector<Color> work(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < work.size(); ++i) work[i] = pixel(image, i);
  std::vector<uint8_t> out(work.size(), 0);
  for (int y = 0; y < h; ++y) {
    // Odd rows run from right to left, so the error does not drift to the same side in every row.
    const bool reverse = y % 2 == 1;
    for (int step = 0; step < w; ++step) {
      const int x = reverse ? w - 1 - step : step;
      const size_t i = static_cast<size_t>(y) * w + x;
      Color want = work[i];
      // Collected error can push a component outside 0..1; clipping it before the match keeps the
      // excess from being handed on and growing.
      for (double& v : want) v = std::clamp(v, 0.0, 1.0);
      size_t best = 0;
      double best_d = 1e9;
      for (size_t c = 0; c < colors; ++c) {
        const double d = distance2(want, entries[c]);
        if (d < best_d) best_d = d, best = c;
      }
      // The index is stored in one byte, so the palette may hold at most 256 colours.
      out[i] = static_cast<uint8_t>(best);
      Color error;
      // If 0.50 is wanted, the entry has 0.40 and `strength` is 0.8, the error is 0.08 and the
      // next pixel in the row receives 0.08 * 7 / 16 = 0.035.
      for (int k = 0; k < 3; ++k) error[k] = (want[k] - entries[best][k]) * strength;
      const int dir = reverse ? -1 : 1;
      // `dx` counts in the direction of travel, so the pattern is mirrored on reversed rows and
      // touches only pixels not yet visited. The four shares add up to 16/16; a share that falls
      // outside the picture is dropped.
      const auto spread = [&](int dx, int dy, double share) {
        const int nx = x + dx * dir, ny = y + dy;
        if (nx < 0 || nx >= w || ny >= h) return;
        for (int k = 0; k < 3; ++k) work[static_cast<size_t>(ny) * w + nx][k] += error[k] * share;
      };
      spread(1, 0, 7.0 / 16);
      spread(-1, 1, 3.0 / 16);
      spread(0, 1, 5.0 / 16);
      spread(1, 1, 1.0 / 16);
    }
  }
  return out;
}

}  // namespace art
