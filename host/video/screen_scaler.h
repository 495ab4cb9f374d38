// The machine's screen as a monitor shows it, at a chosen output size: the
// picture fills the largest 4:3 area that fits (centred, black around it),
// whatever its own size, so 320x200 pixels come out 1.2 times taller than
// wide and 720x400 text dots 1.35 times.
//
// Each output pixel takes the colours of the picture pixels under it,
// weighted by how much of it each covers. Where the ratio is whole (1600x1200
// from 320x200: 5x6 per pixel) that is plain replication and every pixel is
// exact; elsewhere a pixel edge that falls inside an output pixel blends
// there, so all pixels keep the same size and stay sharp to one output pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/video/geometry.h"
#include "pc/vga/vga.h"

namespace host {

// The largest 4:3 area inside `output`, centred.
Rect four_by_three_area(Size output);

class ScreenScaler {
 public:
  explicit ScreenScaler(Size output);
  Size output() const { return output_; }

  // Writes the picture's colours into `bgr0`: output().height rows of
  // output().width pixels, `stride` bytes apart, each pixel the bytes blue,
  // green, red and FFh.
  void scale(const pc::Picture& picture, uint8_t* bgr0, ptrdiff_t stride);

 private:
  // For each output pixel along one axis, the source pixels it covers and
  // their weights (16.16 fixed point, summing to exactly 1).
  struct Axis {
    std::vector<int> first_tap;  // per output pixel, then one past the end
    std::vector<int> source;
    std::vector<uint32_t> weight;
  };
  static Axis make_axis(int source_length, int output_length);
  void prepare(Size source);

  Size output_;
  Rect area_;
  Size source_;
  Axis columns_;
  Axis rows_;
  // The source rows scaled to the area's width.
  std::vector<uint32_t> wide_rows_;
};

}  // namespace host
