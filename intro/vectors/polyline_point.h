// One point of a polyline object's outline: the model point, fixed, and the
// rotated point that the rotation writes before the outline is drawn.
#pragma once

#include <stdint.h>

namespace intro {

struct PolylinePoint {
  int16_t x;   // model x, relative to the object's centre
  int16_t y;   // model y, relative to the object's centre, positive downwards
  int16_t rx;  // rotated x (scratch)
  int16_t ry;  // rotated y (scratch)
};

}  // namespace intro
