#include "gfx/raster/g_arc.h"

#include <algorithm>
#include <iterator>
#include <cmath>

#include "gfx/image/g_image32.h"

namespace {

// Degrees to radians as the arc has always converted them (not the exact pi / 180).
constexpr double s_dDegreesToRadians = 0.017453;

bool s_bHolds(S64 test, ARC_CONDITIONS type, S64 start, S64 end) {
  switch (type) {
    case ENTIRELY_FILLED:
      return true;
    case STARTS_HERE:
      return test >= start;
    case ENDS_HERE:
      return test <= end;
    case ALL_HERE:
      return start <= test && test <= end;
    case STARTS_ENDS_HERE:
      return test >= start || test <= end;
    default:
      return false;
  }
}

// An angle reduced below 360 by whole turns. Below 2^27 this is exactly what subtracting 360
// one turn at a time gives (each such single-precision subtraction is exact); above, that
// subtraction rounds, and from about 2^33 on it no longer changes the value and would never
// end, so the exact remainder is taken instead.
float s_fReduce(float fAngle) { return (fAngle >= 360.0f) ? std::fmod(fAngle, 360.0f) : fAngle; }

S64 s_nTrunc(double d) { return static_cast<S64>(std::clamp(d, -4e18, 4e18)); }

}  // namespace

void arc_plot(BITMAP* pDest, S32 x, S32 y, S32 test_var, ARC_CONDITIONS type, COLOR color, S32 start_test,
              S32 end_test) {
  if (s_bHolds(test_var, type, start_test, end_test)) G_IMAGE32_vPutPixel64(pDest, x, y, color);
}

void G_ARC_vDraw(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Radius, float fStartAngle, float fEndAngle) {
  if (!(fStartAngle >= 0.0f) || !(fEndAngle >= 0.0f) || std::isinf(fStartAngle) || std::isinf(fEndAngle)) return;
  fStartAngle = s_fReduce(fStartAngle);
  fEndAngle = s_fReduce(fEndAngle);
  // The doubled radius must be a positive S32 (radii from 2^30 on draw nothing).
  if (u32Radius == 0 || 2 * static_cast<U64>(u32Radius) > 0x7FFFFFFFu) return;
  const S64 R = u32Radius;
  const S64 cx = pCenter->x;
  const S64 cy = pCenter->y;

  // Every point of the arc lies within two pixels of the radius: when the farthest corner of the
  // clip rectangle is nearer than that, nothing can be drawn and the stepping is left out.
  double dFar = 0;
  for (S64 x : {static_cast<S64>(pDest->s32ClipLeft), static_cast<S64>(pDest->s32ClipRight)}) {
    for (S64 y : {static_cast<S64>(pDest->s32ClipBottom), static_cast<S64>(pDest->s32ClipTop)}) {
      dFar = std::max(dFar, std::hypot(static_cast<double>(x - cx), static_cast<double>(y - cy)));
    }
  }
  if (dFar + 4.0 < static_cast<double>(R)) return;

  ARC_CONDITIONS aeOctant[8];
  std::fill(std::begin(aeOctant), std::end(aeOctant), NO_PART);
  int s = (static_cast<int>(fStartAngle) / 45) % 8;
  int e = (static_cast<int>(fEndAngle) / 45) % 8;
  if (s != e) {
    aeOctant[s] = STARTS_HERE;
    aeOctant[e] = ENDS_HERE;
    for (int k = (s + 1) % 8; k != e; k = (k + 1) % 8) aeOctant[k] = ENTIRELY_FILLED;
  } else if (fEndAngle < fStartAngle) {
    std::fill(std::begin(aeOctant), std::end(aeOctant), ENTIRELY_FILLED);
    aeOctant[s] = STARTS_ENDS_HERE;
  } else {
    aeOctant[s] = ALL_HERE;
  }

  const double dStart = fStartAngle * s_dDegreesToRadians;
  const double dEnd = fEndAngle * s_dDegreesToRadians;
  const S64 xs = s_nTrunc(cx + std::cos(dStart) * R);
  const S64 ys = s_nTrunc(cy + std::sin(dStart) * R);
  const S64 xe = s_nTrunc(cx + std::cos(dEnd) * R);
  const S64 ye = s_nTrunc(cy + std::sin(dEnd) * R);

  auto plot = [&](S64 x, S64 y, S64 test, int octant, S64 start, S64 end) {
    if (s_bHolds(test, aeOctant[octant], start, end)) G_IMAGE32_vPutPixel64(pDest, x, y, color);
  };
  S64 p = 0, q = 2 * R, sum = -2 * R, b = R;
  for (;;) {
    S64 a = p / 2;
    plot(cx + a, cy + b, -(cx + a), 1, -xs, -xe);
    plot(cx + a, cy - b, cx + a, 6, xs, xe);
    plot(cx - a, cy + b, -(cx - a), 2, -xs, -xe);
    plot(cx - a, cy - b, cx - a, 5, xs, xe);
    plot(cx + b, cy + a, cy + a, 0, ys, ye);
    plot(cx + b, cy - a, cy - a, 7, ys, ye);
    plot(cx - b, cy + a, -(cy + a), 3, -ys, -ye);
    plot(cx - b, cy - a, -(cy - a), 4, -ys, -ye);
    sum += 2 * p + 1;
    p += 1;
    if (sum > 0) {
      q -= 1;
      if (p > q) break;
      sum -= 2 * q + 1;
      b = q / 2;
    } else if (q < p) {
      break;
    }
  }
}
