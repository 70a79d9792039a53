// Map view arithmetic of the chart reader.
#include "engine/ch2/ch2_mapview.h"

#include <algorithm>
#include <cmath>

#include "engine/ch2/ch2_internal.h"
#include "engine/ch2/ch2_range.h"

namespace {

// The x extent of the map, taken between nv_AllAround values when it crosses the meridian.
S64 ExtentX(const MAPHEADER2& h) {
  // A right edge below the left one would make the plain difference negative, and with it the
  // metres per pixel and every x conversion built on this width.
  if (h.slRightInMercatorMeters < h.slLeftInMercatorMeters)
    return static_cast<S64>(nv_AllAround(h.slRightInMercatorMeters)) - nv_AllAround(h.slLeftInMercatorMeters);
  return static_cast<S64>(h.slRightInMercatorMeters) - h.slLeftInMercatorMeters;
}

// A size of 0 pixels stands for 512, so a scale of 4 gives 2048 absolute pixels.
S32 GcSize(FLOAT ele, SINT pixels) { return CH2_slFromDouble(ele * (pixels == 0 ? 512 : pixels)); }

}  // namespace

// A map without resolution leaves the old zoom untouched. The two zoom limit codes come back after
// the whole zoom has been stored, so the caller can still use it.
ERRORCODE ch2_CalcMapZoom(MAPCONTEXT2* map, SINT power, SINT width, SINT height) {
  const MAPHEADER2& h = map->sMapHeader;
  MAPZOOM2& z = map->sMapZoom;
  if (h.slResolutionX <= 0 || h.slResolutionY <= 0) return CH2_ERR_DIVISION;
  // A negative power is clamped to 0: the conversions shift by iScaling.
  const SINT p = std::max(power, 0);
  // From iMaxScale upwards the scale is held there and the requested width and height give way to
  // a 512-pixel square. ch2_CalcMapView recognises this scale and places the view at the map's
  // origin.
  if (p < h.iMaxScale) {
    z.iScaling = p;
    z.fEle = CH2_fSingle(std::ldexp(1.0, p));
    z.slGCSizeX = GcSize(z.fEle, width);
    z.slGCSizeY = GcSize(z.fEle, height);
  } else {
    z.iScaling = std::max(h.iMaxScale, 0);
    z.fEle = std::ldexp(1.0, z.iScaling);
    z.slGCSizeX = z.slGCSizeY = GcSize(z.fEle, 512);
  }
  z.slMsize = 256 << CH2_MAX_OVZ;
  z.fMmPixX = CH2_fSingle(static_cast<double>(ExtentX(h)) / h.slResolutionX);
  z.fMmPixY =
      CH2_fSingle(static_cast<double>(static_cast<S64>(h.slTopInMercatorMeters) - h.slBottomInMercatorMeters) /
                  h.slResolutionY);
  z.fCve = CH2_fSingle(h.slLeftInMercatorMeters * CH2_DEGREES_PER_METRE);
  z.fCvf = CH2_fSingle(z.fMmPixX * CH2_DEGREES_PER_METRE);
  z.fCvd = CH2_fSingle(h.slRightInMercatorMeters * CH2_DEGREES_PER_METRE);
  // The requested power is tested, not the one stored. With iMaxScale 10 and an sEnvLim sum of 8,
  // power 9 is applied as it is and still reports CH2_ZOOM_ABOVE_LIMIT.
  if (power > std::min(h.sEnvLim.iMaxOvz + h.sEnvLim.iMaxScale, h.iMaxScale)) return CH2_ZOOM_ABOVE_LIMIT;
  if (power < 0) return CH2_ZOOM_BELOW_ZERO;
  return ENG_SUCCESS;
}

ERRORCODE ch2_GetMapZoom(const MAPCONTEXT2* map, MAPZOOM2* zoom) {
  *zoom = map->sMapZoom;
  return ENG_SUCCESS;
}

ERRORCODE ch2_SetMapZoom(MAPCONTEXT2* map, const MAPZOOM2* zoom) {
  map->sMapZoom = *zoom;
  return ENG_SUCCESS;
}

ERRORCODE ch2_ClearMapZoom(MAPCONTEXT2* map) {
  map->sMapZoom = MAPZOOM2{};
  // The scale factor must match iScaling 0, that is 2^0. A factor of 0 would make
  // ch2_SetScreenSize compute an empty graphic context.
  map->sMapZoom.fEle = 1.0;
  return ENG_SUCCESS;
}

// Uses the scale factor already in the zoom, so the zoom must be set first. Sizes below 512 are
// raised: at factor 4, a width of 800 gives 3200 and a width of 300 gives 2048. The stored view
// keeps its old corners until ch2_CalcMapView runs again.
ERRORCODE ch2_SetScreenSize(MAPCONTEXT2* map, SINT width, SINT height) {
  map->sMapZoom.slGCSizeX = CH2_slFromDouble(std::max(width, 512) * map->sMapZoom.fEle);
  map->sMapZoom.slGCSizeY = CH2_slFromDouble(std::max(height, 512) * map->sMapZoom.fEle);
  return ENG_SUCCESS;
}

// Inverts the range formula of ch2_CalcMapView and rounds to the nearest power of two. A range 6
// times the range at power 0 has log2 2.58 and gives power 3; 5 times has 2.32 and gives 2. The
// power is stored unclamped even when a limit code is returned.
ERRORCODE ch2_CalcScale(const MAPCONTEXT2* map, FLOAT range, SINT* power) {
  const MAPHEADER2& h = map->sMapHeader;
  const SINT limit = std::min(h.sEnvLim.iMaxScale + h.sEnvLim.iMaxOvz, h.iMaxScale);
  const S32 p = CH2_slFromDouble(std::floor(0.5 + std::log2(range / (h.fMinField * CH2_RANGE_FACTOR))));
  *power = p;
  if (p > limit) return CH2_ZOOM_ABOVE_LIMIT;
  if (p < 0) return CH2_ZOOM_BELOW_ZERO;
  return ENG_SUCCESS;
}

ERRORCODE ch2_CalcField(FLOAT y1, FLOAT y2, SINT power1, SINT power2, FLOAT* field) {
  // The negated comparisons also catch NaN, which a plain greater-than test would let through.
  if (!(std::fabs(y1) <= CH2_MAX_Y) || !(std::fabs(y2) <= CH2_MAX_Y)) {
    *field = 0;
    return CH2_ERR_LATITUDE;
  }
  // Inverse Mercator: the exponential and arctangent give a latitude on the sphere, and scaling
  // its tangent corrects it for the ellipsoid. The result is in radians.
  auto latitude = [](double y) {
    return std::atan(std::tan(2 * std::atan(std::exp(y * 1.5677942451917318e-7)) - 1.570796327) * 1.0067642927);
  };
  const double degrees = std::fabs(latitude(y2) * 57.29577951308 - latitude(y1) * 57.29577951308);
  // The difference is taken in 64 bits and clamped so that the cast to int cannot overflow. Powers
  // 3 and 1 divide the distance by 4. The factor 111136.2 is 60 nautical miles of 1852.27 m, one
  // degree of latitude.
  const S64 shift = std::clamp<S64>(S64{power1} - power2, -4000, 4000);
  *field = CH2_fSingle(degrees * 111136.2 / std::ldexp(1.0, static_cast<int>(shift)));
  return ENG_SUCCESS;
}

// Needs the zoom from ch2_CalcMapZoom, because the context size and scale factor come from it. If
// a conversion fails, the fields set before it are already new while the later ones keep their old
// values.
ERRORCODE ch2_CalcMapView(MAPCONTEXT2* map, const POINT* centre, SINT margin, BOOL* centred) {
  const MAPHEADER2& h = map->sMapHeader;
  const MAPZOOM2& z = map->sMapZoom;
  MAPVIEW2& v = map->sMapView;
  S64 ox = 0, oy = 0;
  bool isCentred = false;
  // At the map's top scale the origin stays 0,0 whatever the centre, and the view is reported as
  // not centred.
  if (z.iScaling != h.iMaxScale) {
    const S64 wantX = static_cast<S64>(centre->x) - z.slGCSizeX / 2;
    const S64 wantY = static_cast<S64>(centre->y) - z.slGCSizeY / 2;
    // Keeps the context inside the map. With a resolution of 10000, a context of 4000 and a centre
    // at 9000, the wanted origin 7000 is held at 6000 and the view is not centred. A context
    // larger than the map starts at 0.
    ox = std::clamp<S64>(wantX, 0, std::max<S64>(static_cast<S64>(h.slResolutionX) - z.slGCSizeX, 0));
    oy = std::clamp<S64>(wantY, 0, std::max<S64>(static_cast<S64>(h.slResolutionY) - z.slGCSizeY, 0));
    isCentred = ox == wantX && oy == wantY;
  }
  if (centred) *centred = isCentred ? TRUE : FALSE;
  v.sPointScreenOrg = {CH2_slClamp64(ox), CH2_slClamp64(oy)};
  v.sPointMiddle = {CH2_slClamp64(ox + z.slGCSizeX / 2), CH2_slClamp64(oy + z.slGCSizeY / 2)};
  v.fRange = CH2_fSingle(z.fEle * h.fMinField * CH2_RANGE_FACTOR);
  // The margin is given in screen pixels and the corners are absolute: 10 pixels at scale factor 4
  // move each edge inwards by 40.
  const S64 m = CH2_slFromDouble(margin * z.fEle);
  v.sPointLeftBottom = {CH2_slClamp64(ox + m), CH2_slClamp64(oy + m)};
  v.sPointRightTop = {CH2_slClamp64(ox + z.slGCSizeX - m), CH2_slClamp64(oy + z.slGCSizeY - m)};
  ERRORCODE e = ch2_PixelToMeter(map, &v.sPointLeftBottom, &v.sLeftBottomInMM);
  if (ENG_bIsError(e)) return e;
  e = ch2_PixelToMeter(map, &v.sPointRightTop, &v.sRightTopInMM);
  if (ENG_bIsError(e)) return e;
  v.fGridStep = ch2_RoundGridStep(v.fRange);

  const POINT& lb = v.sLeftBottomInMM;
  const POINT& rt = v.sRightTopInMM;
  POINT middle;
  // A view across the equator takes the equator itself as its middle.
  middle.y = ((lb.y < 0) != (rt.y < 0)) ? 0 : static_cast<S32>((static_cast<S64>(lb.y) + rt.y) / 2);
  // A view across the zero meridian is centred on it. When the left edge is east and the right
  // edge west, the view crosses 180 degrees, where a plain average of 19000000 and -19000000 would
  // land at 0, on the far side of the globe.
  if (lb.x < 0 && rt.x >= 0)
    middle.x = 0;
  else if (lb.x >= 0 && rt.x < 0)
    middle.x = CH2_MAX_X - 1;
  else
    middle.x = static_cast<S32>((static_cast<S64>(lb.x) + rt.x) / 2);
  e = nv_MeterToDegr(&middle, &v.sGridMiddle);
  if (ENG_bIsError(e)) return e;
  // Must come before the rounding below, which turns the latitude from degrees into minutes.
  nv_DistCorrection(v.sGridMiddle.lat, &v.fGridKlat);
  if (v.fGridStep > 0) {
    // Rounds down to a multiple of the grid step in minutes: 10.3 degrees is 618 minutes, and a
    // step of 60 gives 600. Negative values go south or west, so -618 gives -660.
    v.sGridMiddle.lat = std::floor(v.sGridMiddle.lat * 60 / v.fGridStep) * v.fGridStep;
    v.sGridMiddle.lon = std::floor(v.sGridMiddle.lon * 60 / v.fGridStep) * v.fGridStep;
  }
  // The view is complete and already held inside the map when this code is returned.
  if (centre->x > h.slResolutionX || centre->y > h.slResolutionY) return CH2_OUTSIDE;
  return ENG_SUCCESS;
}

ERRORCODE ch2_GetMapView(const MAPCONTEXT2* map, MAPVIEW2* view) {
  *view = map->sMapView;
  return ENG_SUCCESS;
}

ERRORCODE ch2_SetMapView(MAPCONTEXT2* map, const MAPVIEW2* view) {
  map->sMapView = *view;
  return ENG_SUCCESS;
}

ERRORCODE ch2_ClearMapView(MAPCONTEXT2* map) {
  map->sMapView = MAPVIEW2{};
  return ENG_SUCCESS;
}

// Takes the range and origin from the map view and the sizes from the zoom, so it must run again
// after either changes; the setters do not refresh it.
ERRORCODE ch2_CalcChartView(MAPCONTEXT2* map) {
  CHARTVIEW2& c = map->sChartView;
  // The level is the power of two nearest to the range, plus 3: 6 nautical miles round to 2^3 and
  // give level 6. The clamp keeps the infinite logarithm of a zero range finite.
  const double level = std::floor(0.5 + std::log2(map->sMapView.fRange));
  c.iZoomLevel = CH2_slFromDouble(std::clamp(level, -1e6, 1e6)) + 3;
  c.iScaling = map->sMapZoom.iScaling - CH2_MAX_OVZ;
  // The shift rounds a negative origin down, and the cast keeps its bit pattern, so a reader must
  // cast the word back to signed before doing arithmetic.
  c.ulViewOrigX = static_cast<UINT32>(map->sMapView.sPointScreenOrg.x >> CH2_MAX_OVZ);
  c.ulViewOrigY = static_cast<UINT32>(map->sMapView.sPointScreenOrg.y >> CH2_MAX_OVZ);
  c.ulViewSizeX = static_cast<UINT32>(map->sMapZoom.slGCSizeX >> CH2_MAX_OVZ);
  c.ulViewSizeY = static_cast<UINT32>(map->sMapZoom.slGCSizeY >> CH2_MAX_OVZ);
  return ENG_SUCCESS;
}

ERRORCODE ch2_ClearChartView(MAPCONTEXT2* map) {
  map->sChartView = CHARTVIEW2{};
  return ENG_SUCCESS;
}

// The result is stored even when CH2_OUTSIDE is returned. The two points must be different
// objects, because the pixel is read again after the metres are written.
ERRORCODE ch2_PixelToMeter(const MAPCONTEXT2* map, const POINT* pixel, POINT* metres) {
  const MAPHEADER2& h = map->sMapHeader;
  if (h.slResolutionX == 0 || h.slResolutionY == 0) return CH2_ERR_DIVISION;
  const S64 height = static_cast<S64>(h.slTopInMercatorMeters) - h.slBottomInMercatorMeters;
  const S64 y = h.slBottomInMercatorMeters + CH2_slRoundDiv(static_cast<S64>(pixel->y) * height, h.slResolutionY);
  S64 x = h.slLeftInMercatorMeters + CH2_slRoundDiv(static_cast<S64>(pixel->x) * ExtentX(h), h.slResolutionX);
  // Brings an x beyond the 180-degree meridian back by one full turn: 20100000 becomes -19976600.
  if (x > CH2_MAX_X) x -= CH2_TURN_X;
  if (x < -CH2_MAX_X) x += CH2_TURN_X;
  metres->x = CH2_slClamp64(x);
  metres->y = CH2_slClamp64(y);
  if (pixel->x < 0 || pixel->x > h.slResolutionX || pixel->y < 0 || pixel->y > h.slResolutionY) return CH2_OUTSIDE;
  return ENG_SUCCESS;
}

// Inverse of ch2_PixelToMeter. A coordinate beyond the Mercator limits sets the pixel to 0,0, a
// map without extent leaves it unchanged, and a point off the map still gets its pixel along with
// CH2_OUTSIDE.
ERRORCODE ch2_MeterToPixel(const MAPCONTEXT2* map, const POINT* metres, POINT* pixel) {
  const MAPHEADER2& h = map->sMapHeader;
  if (metres->y > CH2_MAX_Y || metres->y < -CH2_MAX_Y) {
    *pixel = {0, 0};
    return CH2_ERR_LATITUDE;
  }
  if (metres->x > CH2_MAX_X || metres->x < -CH2_MAX_X) {
    *pixel = {0, 0};
    return CH2_ERR_LONGITUDE;
  }
  const S64 height = static_cast<S64>(h.slTopInMercatorMeters) - h.slBottomInMercatorMeters;
  const S64 width = ExtentX(h);
  if (height == 0 || width == 0) return CH2_ERR_DIVISION;
  // The offset has to be measured on the same scale as ExtentX, or points on a map across the
  // meridian would be divided by a width that does not match.
  const S64 dx = h.slRightInMercatorMeters < h.slLeftInMercatorMeters
                     ? static_cast<S64>(nv_AllAround(metres->x)) - nv_AllAround(h.slLeftInMercatorMeters)
                     : static_cast<S64>(metres->x) - h.slLeftInMercatorMeters;
  const S64 py = CH2_slRoundDiv((static_cast<S64>(metres->y) - h.slBottomInMercatorMeters) * h.slResolutionY, height);
  const S64 px = CH2_slRoundDiv(dx * h.slResolutionX, width);
  pixel->x = CH2_slClamp64(px);
  pixel->y = CH2_slClamp64(py);
  if (px < 0 || px > h.slResolutionX || py < 0 || py > h.slResolutionY) return CH2_OUTSIDE;
  return ENG_SUCCESS;
}

// With iScaling 3 and an origin of 1000, screen pixel 10 becomes 1080. The limit of 31 on the
// shift keeps the product within 64 bits.
ERRORCODE ch2_AbsolutePixels(const MAPCONTEXT2* map, const POINT* relative, POINT* absolute) {
  const SINT s = std::clamp(map->sMapZoom.iScaling, 0, 31);
  const S64 f = S64{1} << s;
  absolute->x = CH2_slClamp64(relative->x * f + map->sMapView.sPointScreenOrg.x);
  absolute->y = CH2_slClamp64(relative->y * f + map->sMapView.sPointScreenOrg.y);
  return ENG_SUCCESS;
}

ERRORCODE ch2_RelativePixels(const MAPCONTEXT2* map, const POINT* absolute, POINT* relative) {
  const SINT s = std::clamp(map->sMapZoom.iScaling, 0, 62);
  // The shift rounds down, so with origin 1000 and iScaling 3 the absolute pixels 1080 to 1087 all
  // give 10, and 999 gives -1 rather than sharing pixel 0.
  relative->x = CH2_slClamp64((static_cast<S64>(absolute->x) - map->sMapView.sPointScreenOrg.x) >> s);
  relative->y = CH2_slClamp64((static_cast<S64>(absolute->y) - map->sMapView.sPointScreenOrg.y) >> s);
  return ENG_SUCCESS;
}

ERRORCODE ch2_DegrToPixel(const MAPCONTEXT2* map, const POSITION* degrees, POINT* pixel) {
  POINT metres;
  const ERRORCODE e = nv_DegrToMeter(degrees, &metres);
  if (ENG_bIsError(e)) return e;
  return ch2_MeterToPixel(map, &metres, pixel);
}

// A code from ch2_PixelToMeter that does not count as an error is not passed on; the caller gets
// the result of the second conversion.
ERRORCODE ch2_PixelToDegr(const MAPCONTEXT2* map, const POINT* pixel, POSITION* degrees) {
  POINT metres;
  const ERRORCODE e = ch2_PixelToMeter(map, pixel, &metres);
  if (ENG_bIsError(e)) return e;
  return nv_MeterToDegr(&metres, degrees);
}

ERRORCODE ch2_GeographicToPixel(const MAPCONTEXT2* map, const GEOGRAPHIC_POSITION* geographic, POINT* pixel) {
  POINT metres;
  const ERRORCODE e = nv_GeographicToMeters(&metres, geographic);
  if (ENG_bIsError(e)) return e;
  return ch2_MeterToPixel(map, &metres, pixel);
}

ERRORCODE ch2_PixelToGeographic(const MAPCONTEXT2* map, const POINT* pixel, GEOGRAPHIC_POSITION* geographic) {
  POINT metres;
  const ERRORCODE e = ch2_PixelToMeter(map, pixel, &metres);
  if (ENG_bIsError(e)) return e;
  return nv_MetersToGeographic(&metres, geographic);
}

// At most one x code and one y code apply when the rectangle's limits are in order, so the sum
// works as a bit mask: 5 is right and above, 0 is inside. Two points whose codes share a bit lie
// beyond the same edge.
SINT ch2_CheckPointAgainstRect(S64 x, S64 y, S64 xmin, S64 ymin, S64 xmax, S64 ymax) {
  SINT code = 0;
  if (x > xmax) code += 4;
  if (x < xmin) code += 8;
  if (y > ymax) code += 1;
  if (y < ymin) code += 2;
  return code;
}

SINT ch2_CheckPointAgainstRectInMeter(S64 x, S64 y, S64 xmin, S64 ymin, S64 xmax, S64 ymax) {
  if (xmax < xmin) {
    // The clamp makes the narrowing to SLONG harmless for far-off values. All three x values must
    // be converted together to stay comparable.
    x = nv_AllAround(static_cast<SLONG>(std::clamp<S64>(x, -0x7FFFFFFF, 0x7FFFFFFF)));
    xmin = nv_AllAround(static_cast<SLONG>(std::clamp<S64>(xmin, -0x7FFFFFFF, 0x7FFFFFFF)));
    xmax = nv_AllAround(static_cast<SLONG>(std::clamp<S64>(xmax, -0x7FFFFFFF, 0x7FFFFFFF)));
  }
  return ch2_CheckPointAgainstRect(x, y, xmin, ymin, xmax, ymax);
}

// The point and margin are in absolute pixels. The margin adds to the one ch2_CalcMapView already
// took off the corners, and a negative margin widens the box.
ERRORCODE ch2_IsPointInsideView(const MAPCONTEXT2* map, const POINT* point, SINT margin, BOOL* inside) {
  const MAPVIEW2& v = map->sMapView;
  const S64 m = margin;
  *inside = (point->x >= v.sPointLeftBottom.x + m && point->x <= v.sPointRightTop.x - m &&
             point->y >= v.sPointLeftBottom.y + m && point->y <= v.sPointRightTop.y - m)
                ? TRUE
                : FALSE;
  return ENG_SUCCESS;
}

// Reports outside only when both ends lie beyond the same edge. For a box from 0 to 100, a segment
// from (-50, 20) to (20, -50) misses the corner and still gives FALSE, so FALSE does not prove
// that the segment is visible.
ERRORCODE ch2_IsSegmentOutsideView(const MAPCONTEXT2* map, const POINT* p1, const POINT* p2, SINT margin,
                                   BOOL* outside) {
  const MAPVIEW2& v = map->sMapView;
  const S64 m = margin;
  const S64 left = v.sPointLeftBottom.x + m, right = v.sPointRightTop.x - m;
  const S64 bottom = v.sPointLeftBottom.y + m, top = v.sPointRightTop.y - m;
  *outside = ((p1->x < left && p2->x < left) || (p1->x > right && p2->x > right) ||
              (p1->y < bottom && p2->y < bottom) || (p1->y > top && p2->y > top))
                 ? TRUE
                 : FALSE;
  return ENG_SUCCESS;
}
