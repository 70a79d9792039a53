/*
 * Paints a land and water picture pixel by pixel from arithmetic alone, so the same size and seed
 * give the same bytes. An integer hash feeds a smooth noise, and the noise bends the shore line
 * and places the trees. Each pixel's distance from that shore picks water, sand or field, then
 * roads are laid over the land and a little grain is added. Nothing is kept between calls.
 */
#include "support/aerial_synth.h"

#include <algorithm>
#include <cmath>

namespace {

// Unsigned arithmetic wraps by definition, so negative coordinates and large products are fine
// here.
U32 Hash(S32 x, S32 y, U32 seed) {
  U32 h = static_cast<U32>(x) * 374761393u + static_cast<U32>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
// Smooth value noise in 0..1 at cell size `cell`.
double Noise(double x, double y, double cell, U32 seed) {
  const double fx = x / cell, fy = y / cell;
  // Floor, not truncation, keeps tx and ty in 0..1 for negative coordinates too.
  const S32 ix = static_cast<S32>(std::floor(fx)), iy = static_cast<S32>(std::floor(fy));
  const double tx = fx - ix, ty = fy - iy;
  auto v = [&](S32 a, S32 b) { return (Hash(a, b, seed) & 0xFFFF) / 65535.0; };
  // The eased weights are flat at both ends, which hides the cell borders: 0.25 becomes 0.15625.
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const double top = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * sx;
  const double bottom = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * sx;
  return top + (bottom - top) * sy;
}

}  // namespace

std::vector<U8> TEST_IMG_Synth(S32 w, S32 h, U32 seed) {
  struct {
    S32 w, h;
    std::vector<U8> bytes;
  } p{w, h, std::vector<U8>(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0)};
  const U8 crops[6][3] = {{96, 128, 52}, {142, 150, 70}, {180, 160, 96}, {120, 104, 70}, {80, 112, 48}, {160, 170, 90}};
  for (S32 y = 0; y < p.h; y++) {
    for (S32 x = 0; x < p.w; x++) {
      U8* px = &p.bytes[(static_cast<size_t>(y) * p.w + x) * 3];
      // The shore: a wavy line across the picture; water beyond, sand along it.
      const double shore = p.w * 0.72 + (Noise(0, y, 90, seed + 7) - 0.5) * p.w * 0.25 - y * 0.08;
      // Negative on land, above 0 to 14 on sand, beyond 14 in water.
      const double d = x - shore;
      // One value from -8 to 7 serves all three channels, so it changes brightness and hardly the
      // hue.
      const double grain = static_cast<int>(Hash(x, y, seed) & 15) - 8;
      double r, g, b;
      if (d > 14) {
        // Full depth comes a fifth of the width past the sand: 40 pixels for a width of 200.
        const double deep = std::min(1.0, (d - 14) / (p.w * 0.2));
        r = 40 - 25 * deep;
        g = 110 - 40 * deep;
        b = 150 - 20 * deep;
      } else if (d > 0) {
        r = 222;
        g = 206;
        b = 160;
      } else {
        // Fields in a tilted grid, each of one crop; tree cover where the noise is high.
        const double u = x * 0.96 + y * 0.28, v = y * 0.96 - x * 0.28;
        const S32 fx = static_cast<S32>(std::floor(u / 70)), fy = static_cast<S32>(std::floor(v / 50));
        const U8* c = crops[Hash(fx, fy, seed + 3) % 6];
        r = c[0];
        g = c[1];
        b = c[2];
        // 7000 is a multiple of both 70 and 50, so it keeps fmod's argument positive without
        // moving the grid. Only the low side of each cell is near 0, so a hedge is drawn once per
        // border.
        const double edge = std::min(std::fmod(u + 7000, 70.0), std::fmod(v + 7000, 50.0));
        if (edge < 2) r = g = b = 70;  // hedges
        if (Noise(x, y, 40, seed + 11) + 0.3 * Noise(x, y, 9, seed + 12) > 0.95) {
          r = 34;
          g = 70;
          b = 36;
        }
      }
      // Two roads: a straight one and one along the shore.
      const double road1 = std::fabs(y - (p.h * 0.35 + (x - p.w * 0.5) * 0.3));
      const double road2 = std::fabs(d + 30);
      // The test on d ends the straight road at the shore; the other runs 30 pixels inland. Both
      // cover hedges and trees.
      if ((road1 < 3 || road2 < 2.5) && d < 0) r = g = b = 128;
      px[0] = static_cast<U8>(std::clamp(r + grain, 0.0, 255.0));
      px[1] = static_cast<U8>(std::clamp(g + grain, 0.0, 255.0));
      px[2] = static_cast<U8>(std::clamp(b + grain, 0.0, 255.0));
    }
  }
  return p.bytes;
}
