// A small 3-vector for the scene renderer.
#pragma once

#include <algorithm>
#include <cmath>

namespace art {

// Three doubles with component-wise arithmetic. Multiplying or dividing two vectors also works per
// component; the scalar product is `dot`.
struct Vec3 {
  double x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(double a, double b, double c) : x(a), y(b), z(c) {}
  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
  constexpr Vec3 operator/(const Vec3& o) const { return {x / o.x, y / o.y, z / o.z}; }
  constexpr Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(double s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
};

constexpr double dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Order matters: x cross y gives +z, and swapping the arguments flips the sign.
constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const Vec3& a) {
  return std::sqrt(dot(a, a));
}
// The vector must not be zero, since the division would then yield NaN components.
inline Vec3 normalize(const Vec3& a) {
  return a / length(a);
}
// `t` is not clamped, so values outside 0..1 extrapolate.
inline Vec3 mix(const Vec3& a, const Vec3& b, double t) {
  return a + (b - a) * t;
}
inline double mix(double a, double b, double t) {
  return a + (b - a) * t;
}
inline double clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}
// With edges 0 and 10, v = 2.5 gives t = 0.25 and 0.0625 * 2.5 = 0.15625. The edges must differ;
// `a` above `b` gives a falling ramp.
inline double smoothstep(double a, double b, double v) {
  const double t = clamp01((v - a) / (b - a));
  return t * t * (3 - 2 * t);
}

}  // namespace art
