#include "backdrop_scene.h"

#include <cstdint>
#include <thread>

#include "vec3.h"

namespace art {
namespace {

// --- Distance-field building blocks ---------------------------------------------

double smin(double a, double b, double k) {
  const double h = std::max(k - std::abs(a - b), 0.0) / k;
  return std::min(a, b) - h * h * k * 0.25;
}
double smax(double a, double b, double k) {
  return -smin(-a, -b, k);
}

double ellipsoid(const Vec3& p, const Vec3& r) {
  const double k0 = length(p / r);
  const double k1 = length(p / (r * r));
  return k0 * (k0 - 1.0) / k1;
}

double capsule(const Vec3& p, const Vec3& a, const Vec3& b, double r) {
  const Vec3 pa = p - a, ba = b - a;
  const double h = clamp01(dot(pa, ba) / dot(ba, ba));
  return length(pa - ba * h) - r;
}

double round_box(const Vec3& p, const Vec3& half, double r) {
  const Vec3 q(std::abs(p.x) - half.x + r, std::abs(p.y) - half.y + r, std::abs(p.z) - half.z + r);
  const Vec3 outside(std::max(q.x, 0.0), std::max(q.y, 0.0), std::max(q.z, 0.0));
  return length(outside) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0) - r;
}

// Value noise from an integer hash: deterministic on every machine.
double hash3(int x, int y, int z) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
               static_cast<uint32_t>(z) * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (h & 0xffffff) / double(0xffffff);
}

double noise(const Vec3& p) {
  const double fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
  const double ux = smoothstep(0, 1, p.x - fx), uy = smoothstep(0, 1, p.y - fy),
               uz = smoothstep(0, 1, p.z - fz);
  double v[2][2];
  for (int j = 0; j < 2; ++j)
    for (int k = 0; k < 2; ++k)
      v[j][k] = mix(hash3(ix, iy + j, iz + k), hash3(ix + 1, iy + j, iz + k), ux);
  return mix(mix(v[0][0], v[1][0], uy), mix(v[0][1], v[1][1], uy), uz);
}

double fbm(Vec3 p, int octaves) {
  double sum = 0, amplitude = 0.5;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * noise(p);
    p = p * 2.03 + Vec3(17.1, 5.3, 9.7);
    amplitude *= 0.5;
  }
  return sum;
}

// --- The scene (centimetres; y up, the camera looks towards -z) ----------------

enum Material { wall, floor_boards, mattress, pillow, blanket, skin, hair };

// The head's frame: it lies on its right side, crown towards -x, face
// towards the camera and tilted a little up.
struct HeadFrame {
  Vec3 centre{-51, 16.2, -31};
  Vec3 up, forward, side;
  HeadFrame() {
    forward = normalize(Vec3(0.05, 0.32, 1));
    up = normalize(Vec3(-1, -0.06, 0));
    up = normalize(up - forward * dot(up, forward));
    side = cross(up, forward);
  }
  Vec3 local(const Vec3& p) const {
    const Vec3 d = p - centre;
    return {dot(d, side), dot(d, up), dot(d, forward)};
  }
};
const HeadFrame head_frame;

// The head in its own frame: x to the sleeper's left, y to the crown, z
// forward out of the face.
double head_distance(const Vec3& q) {
  const Vec3 m(std::abs(q.x), q.y, q.z);                              // the face is symmetric
  double d = ellipsoid(q - Vec3(0, 2.0, -1.0), Vec3(7.4, 9.6, 9.4));  // cranium
  d = smin(d, ellipsoid(q - Vec3(0, -3.6, 2.3), Vec3(6.0, 7.2, 6.6)), 3.0);       // face and jaw
  d = smin(d, ellipsoid(q - Vec3(0, -9.6, 4.6), Vec3(2.8, 1.9, 2.4)), 2.0);       // chin
  d = smin(d, ellipsoid(m - Vec3(3.9, 0.3, 5.2), Vec3(2.4, 2.0, 2.2)), 1.5);      // cheekbones
  d = smin(d, ellipsoid(q - Vec3(0, 3.4, 6.4), Vec3(5.4, 1.5, 2.0)), 1.5);        // brow
  d = smax(d, -ellipsoid(m - Vec3(3.0, 1.7, 7.7), Vec3(2.1, 1.3, 1.5)), 0.8);     // eye sockets
  d = smin(d, ellipsoid(m - Vec3(3.0, 1.55, 6.4), Vec3(1.75, 1.05, 1.25)), 0.4);  // shut lids
  d = smin(d, capsule(q, Vec3(0, 2.4, 7.6), Vec3(0, -1.3, 9.9), 0.85), 0.8);      // nose bridge
  d = smin(d, ellipsoid(q - Vec3(0, -1.7, 9.7), Vec3(1.2, 1.0, 1.0)), 0.6);       // nose tip
  d = smin(d, ellipsoid(m - Vec3(1.25, -2.1, 8.6), Vec3(0.9, 0.7, 0.8)), 0.5);    // nostrils
  d = smin(d, ellipsoid(q - Vec3(0, -4.3, 7.6), Vec3(2.2, 0.65, 1.0)), 0.6);      // upper lip
  d = smin(d, ellipsoid(q - Vec3(0, -5.35, 7.3), Vec3(1.9, 0.7, 0.95)), 0.6);     // lower lip
  d = smax(d, -ellipsoid(q - Vec3(0, -4.85, 8.6), Vec3(2.0, 0.12, 1.0)), 0.2);    // mouth
  d = smin(d, ellipsoid(m - Vec3(7.2, 0.2, -0.6), Vec3(1.1, 3.0, 2.0)), 0.8);     // ears
  d = smin(d, capsule(q, Vec3(0, -6.5, -1.5), Vec3(0, -17, -2.5), 4.8), 3.0);     // neck
  return d;
}

double hair_distance(const Vec3& q, const Vec3& world) {
  double d = ellipsoid(q - Vec3(0, 2.4, -1.3), Vec3(8.0, 10.2, 10.1));
  // The hairline: over the forehead, down by the temples, all round the back.
  d = smax(d, -(q.y - q.z + 2.2) * 0.707, 1.2);
  d = smax(d, -(q.y + 5.5), 1.0);
  // Hair spread on the pillow behind the crown.
  d = smin(d, ellipsoid(world - Vec3(-64, 12.0, -35), Vec3(8, 4.8, 10)), 3.0);
  // Strands.
  const double strands = fbm(Vec3(q.x * 0.9, q.y * 0.25, q.z * 0.9) * 2.0, 3);
  return d - 0.35 * strands;
}

double pillow_distance(const Vec3& p) {
  const Vec3 c(-62, 6.0, -40);
  const Vec3 q = p - c;
  double d = round_box(q, Vec3(31, 5.0, 22), 5.0);
  // Puffed in the middle, with a few soft creases.
  const double u = clamp01(1 - (q.x / 31) * (q.x / 31)), v = clamp01(1 - (q.z / 22) * (q.z / 22));
  d -= 3.2 * u * v;
  d -= 0.5 * fbm(p * 0.12, 3) + 0.25 * std::sin(q.x * 0.35 + q.z * 0.2 + 2 * fbm(p * 0.2, 2));
  // The head presses a hollow into it.
  const Vec3 h = head_frame.local(p);
  d = smax(d, -(ellipsoid(h - Vec3(-1.0, 1.0, -1.0), Vec3(8.2, 11.0, 10.5)) - 0.4), 3.5);
  return d;
}

double body_distance(const Vec3& p) {
  double d = ellipsoid(p - Vec3(-6, 13.5, -42), Vec3(27, 15, 13));        // chest
  d = smin(d, ellipsoid(p - Vec3(-26, 18, -39), Vec3(11, 12.5, 12)), 6);  // shoulder
  d = smin(d, ellipsoid(p - Vec3(43, 15, -43), Vec3(19, 17.5, 15)), 6);   // hips
  d = smin(d, capsule(p, Vec3(52, 12, -40), Vec3(92, 10, -18), 10), 6);   // thighs
  d = smin(d, capsule(p, Vec3(92, 10, -18), Vec3(140, 7, -38), 7), 5);    // shins
  return d;
}

double blanket_distance(const Vec3& p) {
  double d = body_distance(p) - 3.5;
  // Draped onto the mattress in front of and behind the body.
  const double drape = round_box(p - Vec3(60, 1.0, -40), Vec3(100, 3.2, 38), 3.0);
  d = smin(d, drape, 14);
  // Folds: long soft waves across the blanket, and the wobble of cloth.
  const double warp = 3.0 * fbm(p * 0.05, 2);
  const double loose = smoothstep(2, 12, p.y);  // flatter where it lies on the mattress
  d -= (1.5 * std::sin(p.x * 0.23 + p.z * 0.11 + warp) * smoothstep(36, 8, p.y) +
        1.0 * std::sin(p.x * 0.08 - p.z * 0.29 + warp * 1.3) +
        0.6 * std::sin(p.x * 0.5 + p.z * 0.42 + warp * 2.1) * smoothstep(32, 12, p.y)) *
       (0.35 + 0.65 * loose);
  d -= 0.5 * fbm(p * 0.09, 3);
  // Creases gathered where the blanket is pulled round the shoulder.
  const double gather = smoothstep(25, -25, p.x) * smoothstep(-2, 14, p.y);
  d -= gather * 0.9 * std::sin(p.y * 0.55 - p.x * 0.12 + 2.0 * fbm(p * 0.08, 2));
  // Pulled up to the neck: the edge runs over the shoulder, a little wavy.
  const double edge = p.x + 42 - 0.45 * (p.y - 15) - 2.0 * std::sin(p.y * 0.25 + p.z * 0.1);
  d = smax(d, -edge, 1.5);
  return d;
}

double mattress_distance(const Vec3& p) {
  double d = round_box(p - Vec3(0, -11, -53), Vec3(160, 11, 60), 4.0);
  d -= 0.15 * fbm(p * 0.4, 2);
  return d;
}

struct Hit {
  double distance;
  Material material;
};

Hit scene(const Vec3& p) {
  Hit hit{p.y + 24, floor_boards};
  const auto take = [&](double d, Material m) {
    if (d < hit.distance) hit = {d, m};
  };
  take(p.z + 118, wall);  // the wall behind the bed
  take(mattress_distance(p), mattress);
  take(pillow_distance(p), pillow);
  take(blanket_distance(p), blanket);
  // The head is evaluated only near it.
  const Vec3 h = head_frame.local(p);
  const double bound = length(h - Vec3(0, 0, 1)) - 20;
  if (bound < hit.distance) {
    take(head_distance(h), skin);
    take(hair_distance(h, p), hair);
  } else {
    take(bound + 1, skin);
  }
  return hit;
}

Vec3 normal_at(const Vec3& p) {
  constexpr double e = 0.02;
  const Vec3 k0(1, -1, -1), k1(-1, -1, 1), k2(-1, 1, -1), k3(1, 1, 1);
  return normalize(k0 * scene(p + k0 * e).distance + k1 * scene(p + k1 * e).distance +
                   k2 * scene(p + k2 * e).distance + k3 * scene(p + k3 * e).distance);
}

// --- Light --------------------------------------------------------------------------

const Vec3 sun_direction = normalize(Vec3(-0.8, 0.6, 0.45));  // a window up to the left
const Vec3 sun_color(1.75, 1.55, 1.30);
const Vec3 sky_color(0.20, 0.23, 0.30);
const Vec3 bounce_color(0.14, 0.12, 0.10);

double soft_shadow(const Vec3& origin, const Vec3& direction) {
  double shade = 1, t = 0.15;
  for (int i = 0; i < 96 && t < 200; ++i) {
    const double d = scene(origin + direction * t).distance;
    shade = std::min(shade, 5.0 * d / t);
    if (shade < 0.001) return 0;
    t += std::clamp(d, 0.2, 6.0);
  }
  return smoothstep(0, 1, shade);
}

double occlusion(const Vec3& p, const Vec3& n) {
  double occluded = 0, weight = 1;
  for (int i = 1; i <= 6; ++i) {
    const double h = 0.6 * i * i;
    occluded += weight * std::max(0.0, h - scene(p + n * h).distance) / h;
    weight *= 0.7;
  }
  return clamp01(1 - occluded * 0.45);
}

// --- Surfaces -------------------------------------------------------------------------

struct Surface {
  Vec3 albedo;
  double wrap = 0;   // light wrapping round the terminator (skin, cloth)
  double sheen = 0;  // grazing highlight of cloth
  double gloss = 0;  // a soft specular highlight
};

Surface face_surface(const Vec3& q) {
  Surface s;
  s.albedo = Vec3(0.62, 0.39, 0.29);
  s.wrap = 0.45;
  s.gloss = 0.12;
  const double side = q.x < 0 ? -1 : 1;
  const double ex = q.x - side * 3.0;
  // Rosy cheeks, nose and ears.
  const double cheek = std::exp(-(ex * ex + (q.y + 1.2) * (q.y + 1.2)) / 5.0);
  const double nose = std::exp(-(q.x * q.x + (q.y + 1.6) * (q.y + 1.6)) / 2.0) * (q.z > 7 ? 1 : 0);
  s.albedo = mix(s.albedo, Vec3(0.62, 0.30, 0.24), 0.35 * cheek + 0.25 * nose);
  if (q.z > 5.5) {
    // Lips.
    const double lx = q.x / 2.1;
    const double lip = smoothstep(0.45, 0.0, std::abs(q.y + 4.85) / 1.1 - (1 - lx * lx) * 0.5) *
                       smoothstep(1.0, 0.75, std::abs(lx));
    s.albedo = mix(s.albedo, Vec3(0.50, 0.22, 0.20), lip);
    // The line of the closed mouth.
    s.albedo = s.albedo * (1 - 0.6 * smoothstep(0.22, 0.0, std::abs(q.y + 4.82)) *
                                   smoothstep(2.0, 1.2, std::abs(q.x)));
  }
  if (q.z > 4.0 && std::abs(ex) < 2.6) {
    // Brows, arched over the eyes.
    const double t = ex / 2.4;
    const double brow_y = 3.7 + 0.45 * (1 - t * t) - 0.15 * side * t;
    const double brow =
        smoothstep(0.45, 0.15, std::abs(q.y - brow_y)) * smoothstep(1.0, 0.8, std::abs(t));
    s.albedo = mix(s.albedo, Vec3(0.09, 0.055, 0.035), 0.85 * brow);
    // The lash line of the shut eye, curving down.
    const double u = ex / 1.75;
    const double lash_y = 1.25 - 0.30 * (1 - u * u);
    const double lash =
        smoothstep(0.26, 0.06, std::abs(q.y - lash_y)) * smoothstep(1.05, 0.85, std::abs(u));
    s.albedo = mix(s.albedo, Vec3(0.04, 0.025, 0.02), 0.95 * lash);
  }
  return s;
}

Surface surface_at(const Vec3& p, Material m) {
  Surface s;
  switch (m) {
    case wall: {
      s.albedo = Vec3(0.30, 0.29, 0.27) * (0.92 + 0.08 * fbm(p * 0.05, 2));
      break;
    }
    case floor_boards: {
      const double board = std::floor(p.z / 14);
      const double grain = fbm(Vec3(p.x * 0.02, board * 7.3, p.z * 0.6), 3);
      s.albedo =
          Vec3(0.30, 0.18, 0.10) * (0.7 + 0.5 * grain) * (0.85 + 0.3 * hash3(int(board), 3, 1));
      s.gloss = 0.2;
      break;
    }
    case mattress: {
      if (p.y > -5.5) {
        // The fitted sheet over the top and round the edge.
        s.albedo = Vec3(0.58, 0.58, 0.57) * (0.95 + 0.05 * fbm(p * 0.3, 2));
      } else {
        // Ticking: stripes along the mattress, and quilting seams.
        const double stripe = std::fmod(p.y + 100, 2.6) / 2.6;
        const bool blue = stripe < 0.33;
        s.albedo = blue ? Vec3(0.20, 0.27, 0.45) : Vec3(0.66, 0.66, 0.62);
        if (std::abs(p.y + 20.5) < 0.6) s.albedo = Vec3(0.25, 0.28, 0.40);  // piping
      }
      s.sheen = 0.15;
      s.wrap = 0.2;
      break;
    }
    case pillow: {
      s.albedo = Vec3(0.64, 0.62, 0.58) * (0.96 + 0.04 * fbm(p * 0.6, 2));
      s.wrap = 0.3;
      s.sheen = 0.2;
      break;
    }
    case blanket: {
      // A checked wool blanket: dark blue, with lighter threads both ways.
      const auto thread = [](double v, double period) {
        const double f = v / period - std::floor(v / period);
        return smoothstep(0.09, 0.0, std::abs(f - 0.5));
      };
      const double check =
          std::max(thread(p.x + 0.3 * p.z, 7.0), 0.3 * thread(p.z - 0.35 * p.x, 9.0));
      s.albedo = mix(Vec3(0.035, 0.05, 0.095), Vec3(0.30, 0.26, 0.18), 0.6 * check) *
                 (0.9 + 0.2 * fbm(p * 0.25, 2));
      // The cut edge at the neck shows the lighter lining.
      const double edge = p.x + 42 - 0.45 * (p.y - 15) - 2.0 * std::sin(p.y * 0.25 + p.z * 0.1);
      s.albedo = mix(s.albedo, Vec3(0.50, 0.48, 0.45), smoothstep(2.0, 0.3, edge));
      s.wrap = 0.35;
      s.sheen = 0.35;
      break;
    }
    case skin:
      return face_surface(head_frame.local(p));
    case hair: {
      const Vec3 q = head_frame.local(p);
      const double strands = fbm(Vec3(q.x * 3, q.y * 0.4, q.z * 3), 3);
      s.albedo = Vec3(0.075, 0.045, 0.028) * (0.7 + 0.7 * strands);
      s.gloss = 0.35;
      break;
    }
  }
  return s;
}

Vec3 shade(const Vec3& p, const Vec3& view, Material m) {
  const Vec3 n = normal_at(p);
  const Surface s = surface_at(p, m);
  const double ao = occlusion(p, n);
  const double ndl = dot(n, sun_direction);
  const double diffuse = std::max(0.0, (ndl + s.wrap) / (1 + s.wrap));
  const double shadow = diffuse > 0 ? soft_shadow(p + n * 0.1, sun_direction) : 0;
  Vec3 light = sun_color * (diffuse * shadow);
  if (m == skin) {
    // Light scattered under the skin reddens the shadow's edge.
    light +=
        Vec3(0.25, 0.06, 0.03) * (smoothstep(-0.4, 0.2, ndl) * smoothstep(0.6, 0.0, ndl) * shadow);
  }
  light += sky_color * (ao * (0.6 + 0.4 * n.y));
  light += bounce_color * (ao * (0.5 - 0.5 * n.y));
  Vec3 color = s.albedo * light;
  const double grazing = std::pow(1 - clamp01(dot(n, -view)), 3);
  color += sun_color * (s.sheen * grazing * 0.25 * shadow * std::max(0.0, ndl + 0.3)) * s.albedo;
  if (s.gloss > 0) {
    const Vec3 half = normalize(sun_direction - view);
    color += sun_color * (s.gloss * 0.25 * std::pow(std::max(0.0, dot(n, half)), 24) * shadow);
  }
  return color;
}

// --- Camera ---------------------------------------------------------------------------

const Vec3 camera_position(-14, 44, 112);
const Vec3 camera_target(-22, 9, -32);
constexpr double camera_vertical_fov = 0.43;  // radians

Vec3 trace(const Vec3& origin, const Vec3& direction) {
  double t = 1;
  for (int i = 0; i < 400 && t < 600; ++i) {
    const Vec3 p = origin + direction * t;
    const Hit hit = scene(p);
    if (hit.distance < 0.002 * t) return shade(p, direction, hit.material);
    t += hit.distance * 0.6;
  }
  return Vec3(0.3, 0.3, 0.3);
}

}  // namespace

std::vector<float> render_backdrop_scene(int width, int height, int samples, int threads) {
  std::vector<float> image(static_cast<size_t>(width) * height * 3, 0.0f);
  const Vec3 forward = normalize(camera_target - camera_position);
  const Vec3 right = normalize(cross(forward, Vec3(0, 1, 0)));
  const Vec3 up = cross(right, forward);
  const double half_height = std::tan(camera_vertical_fov / 2);
  const double half_width = half_height * width / height;
  const auto render_rows = [&](int first) {
    for (int y = first; y < height; y += threads)
      for (int x = 0; x < width; ++x) {
        Vec3 sum;
        for (int sy = 0; sy < samples; ++sy)
          for (int sx = 0; sx < samples; ++sx) {
            const double u = ((x + (sx + 0.5) / samples) / width * 2 - 1) * half_width;
            const double v = (1 - (y + (sy + 0.5) / samples) / height * 2) * half_height;
            sum += trace(camera_position, normalize(forward + right * u + up * v));
          }
        sum = sum / double(samples * samples);
        float* out = &image[(static_cast<size_t>(y) * width + x) * 3];
        out[0] = static_cast<float>(sum.x);
        out[1] = static_cast<float>(sum.y);
        out[2] = static_cast<float>(sum.z);
      }
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) workers.emplace_back(render_rows, i);
  for (std::thread& w : workers) w.join();
  return image;
}

}  // namespace art
