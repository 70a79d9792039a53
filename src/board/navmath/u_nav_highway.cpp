// Segment intersection, the box clip and the perspective highway view. Differences of S32
// coordinates need 33 bits and their products 66, so the line maths runs in 128 bits.
#include "board/navmath/u_nav_highway.h"

#include "board/navmath/u_nav_geometry.h"

namespace {

typedef __int128 S128;

// The parameter of the box clip: 2.30 fixed point.
constexpr S64 s_s64BoxOne = static_cast<S64>(1) << 30;
// The parameter of the intersection and the highway clip: 16.16 fixed point.
constexpr S64 s_s64One = 65536;

struct POINT64 {
  S64 x;
  S64 y;
};

inline S32 s_nLimit32(S128 value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<S32>(value);
}

inline S64 s_s64Min(S64 a, S64 b) { return a < b ? a : b; }
inline S64 s_s64Max(S64 a, S64 b) { return a > b ? a : b; }

// The intersection parameter along p1 to p2 with the line through p3 and p4, and the cross
// product, both limited to the S32 range.
S32 s_nIntersection(POINT64 p1, POINT64 p2, POINT64 p3, POINT64 p4, S32* pnCross) {
  S128 denominator = static_cast<S128>(p2.x - p1.x) * (p4.y - p3.y) - static_cast<S128>(p2.y - p1.y) * (p4.x - p3.x);
  if (pnCross != nullptr) *pnCross = s_nLimit32(denominator);
  if (denominator == 0) return U_NAV_PARALLEL;
  S128 numerator = static_cast<S128>(p4.x - p3.x) * (p1.y - p3.y) - static_cast<S128>(p4.y - p3.y) * (p1.x - p3.x);
  return s_nLimit32(numerator * s_s64One / denominator);
}

POINT64 s_pt64(const POINT& pt) { return POINT64{pt.x, pt.y}; }

// The box clip's crossing parameter of one axis, from a towards b, with the limit v: -1 when
// the limit lies behind the start, 2^30 + 1 beyond the end.
S64 s_s64AxisCrossing(S64 a, S64 b, S64 v) {
  S64 n = v - a;
  S64 d = b - a;
  if (d < 0) {
    n = -n;
    d = -d;
  }
  if (n < 0) return -1;
  if (n > d) return s_s64BoxOne + 1;
  return n * s_s64BoxOne / d;
}

// The enter and leave parameters of one axis.
void s_vClipAxis(S64 a, S64 b, S64 lower, S64 upper, S64* ps64Enter, S64* ps64Leave) {
  S64 leaveAt = b < a ? lower : upper;
  S64 enterAt = b < a ? upper : lower;
  *ps64Leave = s_s64Min(*ps64Leave, s_s64AxisCrossing(a, b, leaveAt));
  *ps64Enter = s_s64Max(*ps64Enter, s_s64AxisCrossing(a, b, enterAt));
}

inline S32 s_nLimitTo(S64 value, S32 lower, S32 upper) {
  if (value < lower) return lower;
  if (value > upper) return upper;
  return static_cast<S32>(value);
}

// Rounded to the nearest integer, halves away from zero.
S128 s_s128RoundedQuotient(S128 numerator, S128 denominator) {
  S128 half = denominator / 2;
  return (numerator >= 0 ? numerator + half : numerator - half) / denominator;
}

inline S32 s_nPixel(S32 offset, S128 value, S64 scale) {
  return s_nLimit32(offset + ((value * scale + 0x80000) >> 20));
}

// One edge of the highway clip. Entering: the edge's cross product with the segment has the
// sign given; the parameter then raises enter, otherwise it lowers leave. FALSE when nothing
// of the segment is left.
bool s_bClipEdge(POINT64 p0, POINT64 p1, POINT64 from, POINT64 to, bool bEnterWhenPositive, S64* ps64Enter,
                 S64* ps64Leave) {
  S32 cross;
  S32 t = s_nIntersection(p0, p1, from, to, &cross);
  if (t == U_NAV_PARALLEL) return true;
  if (bEnterWhenPositive ? cross > 0 : cross < 0) {
    *ps64Enter = s_s64Max(*ps64Enter, t);
  } else {
    *ps64Leave = s_s64Min(*ps64Leave, t);
  }
  return *ps64Enter < *ps64Leave;
}

}  // namespace

S32 U_NAV_s32LineSegmentIntersection(POINT pt1, POINT pt2, POINT pt3, POINT pt4, S32* ps32CrossProduct) {
  return s_nIntersection(s_pt64(pt1), s_pt64(pt2), s_pt64(pt3), s_pt64(pt4), ps32CrossProduct);
}

void U_NAV_vClipLineToBox(POINT* ppt0, POINT* ppt1, S32 nLowerLimit, S32 nUpperLimit) {
  S64 x0 = ppt0->x, y0 = ppt0->y, x1 = ppt1->x, y1 = ppt1->y;
  S64 enter = 0;
  S64 leave = s_s64BoxOne;
  if (x0 != x1) s_vClipAxis(x0, x1, nLowerLimit, nUpperLimit, &enter, &leave);
  if (y0 != y1) s_vClipAxis(y0, y1, nLowerLimit, nUpperLimit, &enter, &leave);
  S64 newX0 = x0, newY0 = y0, newX1 = x1, newY1 = y1;
  // One step past the entry and one short of the exit keep the ends just inside.
  if (enter != 0) {
    newX0 = x0 + (((enter + 1) * (x1 - x0)) >> 30);
    newY0 = y0 + (((enter + 1) * (y1 - y0)) >> 30);
  }
  if (leave != s_s64BoxOne) {
    newX1 = x0 + (((leave - 1) * (x1 - x0)) >> 30);
    newY1 = y0 + (((leave - 1) * (y1 - y0)) >> 30);
  }
  ppt0->x = s_nLimitTo(newX0, nLowerLimit, nUpperLimit);
  ppt0->y = s_nLimitTo(newY0, nLowerLimit, nUpperLimit);
  ppt1->x = s_nLimitTo(newX1, nLowerLimit, nUpperLimit);
  ppt1->y = s_nLimitTo(newY1, nLowerLimit, nUpperLimit);
}

void U_NAV_vConvertMMToHighwayViewPixel(POINT* pPoint, S32 nAltitude, GP_ROTCONTEXT* pRotContext,
                                        POINT* pCenterOffset, S32 nPixelsPerMMM, S32 nEyeOffsetMM) {
  S64 x = pPoint->x, y = pPoint->y;
  S64 eye = nEyeOffsetMM, altitude = nAltitude, scale = nPixelsPerMMM;
  // Large scales: the metres take four more bits and the scale four fewer.
  if (scale > 0x40000) {
    x *= 16;
    y *= 16;
    eye *= 16;
    altitude *= 16;
    scale /= 16;
  }
  if (pRotContext != nullptr) U_NAV_vRotatePoint64(pRotContext, &x, &y);
  if (y <= -eye) {
    pPoint->x = 0;
    pPoint->y = 0;
    return;
  }
  S128 depth = static_cast<S128>(eye) + y;
  S128 across = s_s128RoundedQuotient(static_cast<S128>(eye) * x, depth);
  S128 down = -s_s128RoundedQuotient(static_cast<S128>(eye) * (eye / 2 - altitude), depth);
  // A point just ahead of the eye projects far outside any screen; keep the products bounded.
  const S128 bound = static_cast<S128>(1) << 80;
  if (across > bound) across = bound;
  if (across < -bound) across = -bound;
  if (down > bound) down = bound;
  if (down < -bound) down = -bound;
  pPoint->x = s_nPixel(pCenterOffset->x, across, scale);
  pPoint->y = s_nPixel(pCenterOffset->y, down, scale);
}

BOOLEAN U_NAV_bClipLineToHighwayView(POINT* ppt0, POINT* ppt1, GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM) {
  POINT64 r0 = s_pt64(*ppt0);
  POINT64 r1 = s_pt64(*ppt1);
  if (pRotContext != nullptr) {
    U_NAV_vRotatePoint64(pRotContext, &r0.x, &r0.y);
    U_NAV_vRotatePoint64(pRotContext, &r1.x, &r1.y);
  }
  const S64 e = nEyeOffsetMM;
  const POINT64 eye{0, -e};
  const POINT64 nearLeft{-(e / 4), -(e / 2)};
  const POINT64 nearRight{e / 4, -(e / 2)};
  const POINT64 farLeft{-(e * 2220 / 1024), e * 3415 / 1024};
  const POINT64 farRight{e * 2220 / 1024, e * 3415 / 1024};
  S64 enter = 0;
  S64 leave = s_s64One;

  // The right side of the wedge, from the eye: entering across it enters the view; leaving
  // it at or before the start means the segment is wholly outside.
  S32 cross;
  S32 t = s_nIntersection(r0, r1, eye, nearRight, &cross);
  if (t != U_NAV_PARALLEL) {
    if (cross < 0) {
      enter = s_s64Max(t, 0);
      if (enter > s_s64One - 1) return FALSE;
    } else {
      if (t <= 0) return FALSE;
      leave = s_s64Min(t, s_s64One);
    }
  }
  // The left side of the wedge, from the eye.
  if (!s_bClipEdge(r0, r1, eye, nearLeft, true, &enter, &leave)) return FALSE;
  // The near line, left to right.
  if (!s_bClipEdge(r0, r1, nearLeft, nearRight, false, &enter, &leave)) return FALSE;
  // The two sides again through the far corners, each taken from the eye outwards on the
  // left and inwards on the right, the directions in which the tests above read them.
  if (!s_bClipEdge(r0, r1, eye, farLeft, true, &enter, &leave)) return FALSE;
  if (!s_bClipEdge(r0, r1, farRight, eye, true, &enter, &leave)) return FALSE;

  S64 x0 = ppt0->x, y0 = ppt0->y, dx = static_cast<S64>(ppt1->x) - x0, dy = static_cast<S64>(ppt1->y) - y0;
  if (enter != 0) {
    ppt0->x = static_cast<S32>(x0 + (enter + 1) * dx / s_s64One);
    ppt0->y = static_cast<S32>(y0 + (enter + 1) * dy / s_s64One);
  }
  if (leave != s_s64One) {
    ppt1->x = static_cast<S32>(x0 + (leave - 1) * dx / s_s64One);
    ppt1->y = static_cast<S32>(y0 + (leave - 1) * dy / s_s64One);
  }
  return TRUE;
}
