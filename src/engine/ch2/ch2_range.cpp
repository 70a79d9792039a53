// Ranges, distances and grid steps.
#include "engine/ch2/ch2_range.h"

#include <algorithm>
#include <cmath>

#include "engine/ch2/ch2_internal.h"
#include "engine/ch2/ch2_mapview.h"
#include "engine/nv/nv_math.h"

namespace {

// Grid steps in minutes of arc by trunc(log2(range)) + 3.
constexpr FLOAT kGridSteps[20] = {0.1, 0.1, 0.2, 0.5, 1, 2, 2, 5, 10, 20, 60, 60, 120, 300, 600, 1200, 1200, 2400, 2400, 2400};

// The power of two at or above v, by the engine's own formula.
FLOAT PowerOfTwoAbove(double v) { return CH2_fSingle(std::exp(std::ceil(std::log2(v)) * 0.69314718)); }

}  // namespace

// Rounding the exponent toward zero puts all ranges between 0.5 and 2 miles on index 3, a step of
// 0.5. A range of 12 has log2 3.58, so index 6 and a step of 2.
FLOAT ch2_RoundGridStep(FLOAT range) {
  if (!(std::fabs(range) > 0x1p-52)) return CH2_fSingle(kGridSteps[0]);
  const double l = std::trunc(std::log2(range));
  // A negative range gets this far, since only its size was tested, and its log2 is NaN, which
  // must not reach the cast to an index.
  if (std::isnan(l)) return CH2_fSingle(kGridSteps[0]);
  // The index is held inside the table: ranges of 2^17 miles and more take its last step.
  const double index = std::clamp(std::clamp(l, -3.0, 17.0) + 3, 0.0, 19.0);
  return CH2_fSingle(kGridSteps[static_cast<int>(index)]);
}

ERRORCODE ch2_RoundRange(FLOAT range, FLOAT* rounded) {
  *rounded = PowerOfTwoAbove(range);
  return ENG_SUCCESS;
}

// Takes the nearest multiple of step, halves going up: 2.3 with step 0.5 gives floor(5.1) * 0.5 =
// 2.5, and 2.25 gives 2.5 too.
ERRORCODE ch2_RoundToMileFrac(FLOAT value, FLOAT step, FLOAT* rounded) {
  if (!(step > 0)) {
    *rounded = 0;
    return CH2_ERR_STEP;
  }
  *rounded = CH2_fSingle(std::floor((value + step / 2) / step) * step);
  return ENG_SUCCESS;
}

// The ratio takes its sign from value alone: 10 over -4 gives 2.5.
ERRORCODE ch2_CalcRatio(FLOAT value, FLOAT divisor, FLOAT* ratio) {
  if (divisor == 0) {
    *ratio = 0;
    return CH2_ERR_DIVISION;
  }
  *ratio = CH2_fSingle(value / std::fabs(divisor));
  return ENG_SUCCESS;
}

namespace {

ERRORCODE MetreDistance(const POINT& a, const POINT& b, FLOAT* distance) {
  FLOAT course = 0;
  nv_RouteAngle(&a, &b, &course);
  POSITION pa, pb;
  ERRORCODE e = nv_MeterToDegr(&a, &pa);
  if (!ENG_bIsError(e)) e = nv_MeterToDegr(&b, &pb);
  if (ENG_bIsError(e)) {
    *distance = 0;
    return e;
  }
  return nv_CalcDistance(&pa, &pb, course, distance);
}

}  // namespace

ERRORCODE ch2_LinearDistance(const MAPCONTEXT2* map, const POINT* p1, const POINT* p2, BOOL inMetres,
                             FLOAT* distance) {
  POINT a = *p1, b = *p2;
  if (!inMetres) {
    ch2_PixelToMeter(map, p1, &a);
    ch2_PixelToMeter(map, p2, &b);
  }
  return MetreDistance(a, b, distance);
}

ERRORCODE ch2_AutoRange(const POINT* p1, const POINT* p2, FLOAT minimum, SINT size, FLOAT* range) {
  *range = 0;
  // The corners turn the diagonal into sides: p1 to corner1 runs north-south, the other two legs
  // east-west at p2's and p1's height. Both east-west legs are measured because equal Mercator
  // widths are different distances at different latitudes.
  const POINT corner1{p1->x, p2->y};
  const POINT corner2{p2->x, p1->y};
  FLOAT d1 = 0, d2 = 0, d3 = 0;
  ERRORCODE e = MetreDistance(*p1, corner1, &d1);
  if (ENG_bIsError(e)) return e;
  e = MetreDistance(corner1, *p2, &d2);
  if (ENG_bIsError(e)) return e;
  e = MetreDistance(*p1, corner2, &d3);
  if (ENG_bIsError(e)) return e;
  const double d = std::max({d1, d2, d3});
  if (!(d > 0x1p-52)) {
    *range = minimum;
    return CH2_NO_EXTENT;
  }
  const double h = CH2_fSingle(d / 2);
  double r = std::max(PowerOfTwoAbove(h), minimum);
  // With d = 20 and size 256, h is 10, r starts at 16 (for a smaller minimum) and s is 0.5; 10/16
  // exceeds 0.5, so r becomes 32, where 10/32 fits.
  const double s = CH2_fSingle(size / 512.0);
  // Doubling ends once the range is infinite; a size of 0 or less would double for ever.
  while (s < h / r && std::isfinite(r) && s > 0) r *= 2;
  *range = r;
  return ENG_SUCCESS;
}

// Edges are tried in the order left, right, bottom, top. In a view of 0 to 100 both ways, slope 1
// and intercept 20 give (0, 20) on the left, miss right and bottom, and end at (80, 100) on the
// top.
ERRORCODE ch2_ViewIntersection(const MAPCONTEXT2* map, FLOAT slope, FLOAT intercept, POINT* first, POINT* second) {
  const MAPVIEW2& v = map->sMapView;
  const S32 left = v.sPointLeftBottom.x, right = v.sPointRightTop.x;
  const S32 bottom = v.sPointLeftBottom.y, top = v.sPointRightTop.y;
  bool haveFirst = false;
  auto place = [&](POINT p) {
    if (haveFirst) {
      *second = p;
      return true;
    }
    *first = p;
    haveFirst = true;
    return false;
  };
  if (std::fabs(slope) < 5729.577893) {
    const S32 yl = CH2_slFromDouble(intercept + slope * left);
    if (yl >= bottom && yl <= top) place({left, yl});
    const S32 yr = CH2_slFromDouble(intercept + slope * right);
    if (yr >= bottom && yr <= top && place({right, yr})) return ENG_SUCCESS;
  }
  if (slope != 0) {
    const S32 xb = CH2_slFromDouble((bottom - intercept) / slope);
    if (xb >= left && xb <= right && place({xb, bottom})) return ENG_SUCCESS;
  }
  second->x = CH2_slFromDouble((top - intercept) / slope);
  second->y = top;
  return ENG_SUCCESS;
}
