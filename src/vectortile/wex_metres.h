// Conversions between the chart engine's Mercator metres on the International ellipsoid
// ("TarvelMM", integer metres in a POINT), degrees, Web Mercator metres ("RavickMM") and view
// pixels. The degree/metre functions carry the chart engine's limits and result codes.
#pragma once

#include "base/types.h"
#include "engine/engine_types.h"
#include "vectortile/wex_transform.h"

constexpr ERRORCODE WEX_OK = 0x80000000u;
constexpr ERRORCODE WEX_LATITUDE_RANGE = 0x00002001u;   // latitude or y out of range (or not a number)
constexpr ERRORCODE WEX_LONGITUDE_RANGE = 0x00002002u;  // longitude or x out of range (or not a number)

// Degrees to TarvelMM: |lat| up to 86, |lon| up to 360 (wrapped into +-20038300 m). On a
// latitude error y becomes 0 and x is left; on a longitude error x becomes 0.
ERRORCODE fnv_DegrToMeter(const POSITION* ppos, POINT* ppoint);
// TarvelMM to degrees: |y| up to 15433198, |x| up to 20038300 (longitude clamped to +-180).
ERRORCODE fnv_MeterToDegr(const POINT* ppoint, POSITION* ppos);

namespace Tarvel {
namespace Util {
// TarvelMM to RavickMM; "can't convert Tarvel MM to Ravick MM" when the metres do not convert.
POINT TMMtoRMM(const POINT* tarvelMM);
// The same from doubles (truncated first), the result kept in doubles; "Can't convert TarvelMM
// to RavickMM".
KPoint TMMtoRMM(const KPoint* tarvelMM);
// RavickMM to TarvelMM; "can't convert Ravick MM to Tarvel MM".
POINT RMMtoTMM(const POINT* ravickMM);
KPoint RMMtoTMM(const KPoint* ravickMM);
// The bitmap pixel of a TarvelMM point in a view centred on (centerXMM, centerYMM) at pixel
// (centerXPixel, centerYPixel), rotated by rotationRad, at pixelsPerMMM; not rounded.
KPoint TMMtoBitmap(const KPoint* tarvelMM, int centerXMM, int centerYMM, int centerXPixel, int centerYPixel, double rotationRad,
                   int pixelsPerMMM);
}  // namespace Util
}  // namespace Tarvel
