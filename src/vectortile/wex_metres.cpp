// Metre conversions between the chart engine's Mercator metres, degrees and Web Mercator metres.
#include "vectortile/wex_metres.h"

#include <cmath>
#include <cstdio>

#include "vectortile/wex_library.h"
#include "vectortile/wex_tile_id.h"

// Converts positions between the chart's Mercator metres and Web Mercator metres by way of
// degrees, since the two projections stretch latitude differently and no fixed factor links them.
// The fnv_ functions do the projection and report range errors as codes; the Util functions chain
// them with WebMercator and turn a failing code into a WexException. Latitude is handled before
// longitude, so after a longitude error the other coordinate is already converted.
ERRORCODE fnv_DegrToMeter(const POSITION* ppos, POINT* ppoint) {
  const double lat = ppos->lat, lon = ppos->lon;
  // A latitude that is not a number is out of range like one past 86 degrees.
  if (!(std::fabs(lat) <= 86.0)) {
    ppoint->y = 0;
    return WEX_LATITUDE_RANGE;
  }
  // Scaling the tangent reduces the latitude for the ellipsoid, so the spherical Mercator formula
  // can follow; fnv_MeterToDegr undoes it with the reciprocal, 1.0067642927.
  const double psi = std::atan(std::tan(lat * 0.017453292519944003) * 0.9932811555305968);
  ppoint->y = static_cast<PIXEL>(std::lrint(std::log(std::tan((psi + 1.570796327) * 0.5)) * 6378388.0));
  if (!(std::fabs(lon) <= 360.0)) {
    ppoint->x = 0;
    return WEX_LONGITUDE_RANGE;
  }
  long x = std::lrint(lon * 111323.8715697006);
  // One correction is enough: 360 degrees gives 40076594, which ends at -6.
  if (x > 20038300) x -= 40076600;
  else if (x < -20038300) x += 40076600;
  ppoint->x = static_cast<PIXEL>(x);
  return WEX_OK;
}

ERRORCODE fnv_MeterToDegr(const POINT* ppoint, POSITION* ppos) {
  const long y = ppoint->y, x = ppoint->x;
  // The limit lies near 79.9 degrees, so a y that fnv_DegrToMeter makes from a latitude closer to
  // 86 is refused here.
  if (y < -15433198 || y > 15433198) {
    ppos->lat = 0.0;
    return WEX_LATITUDE_RANGE;
  }
  // The rounded half pi below would turn y = 0 into a tiny negative latitude.
  if (y == 0) {
    ppos->lat = 0.0;
  } else {
    ppos->lat = std::atan(std::tan(2 * std::atan(std::exp(static_cast<double>(y) * 1.5677942451917318e-07)) - 1.570796327) *
                          1.0067642927) *
                57.29577951308;
  }
  if (x < -20038300 || x > 20038300) {
    ppos->lon = 0.0;
    return WEX_LONGITUDE_RANGE;
  }
  double lon = static_cast<double>(x) * 8.982799339438115e-06;
  // 20038300 m works out at about 180.00003 degrees, so the outermost metres need the clamp.
  if (lon > 180.0) lon = 180.0;
  else if (lon < -180.0) lon = -180.0;
  ppos->lon = lon;
  return WEX_OK;
}

namespace Tarvel {

POINT Util::TMMtoRMM(const POINT* tarvelMM) {
  POSITION pos{0.0, 0.0};
  if (fnv_MeterToDegr(tarvelMM, &pos) != WEX_OK) throw WexException("can't convert Tarvel MM to Ravick MM");
  return POINT{WexSaturatingInt(WebMercator::LonToX(pos.lon, true)), WexSaturatingInt(WebMercator::LatToY(pos.lat))};
}

KPoint Util::TMMtoRMM(const KPoint* tarvelMM) {
  const POINT p{WexSaturatingInt(tarvelMM->X), WexSaturatingInt(tarvelMM->Y)};
  POSITION pos{0.0, 0.0};
  if (fnv_MeterToDegr(&p, &pos) != WEX_OK) throw WexException("Can't convert TarvelMM to RavickMM");
  return KPoint(WebMercator::LonToX(pos.lon, true), WebMercator::LatToY(pos.lat));
}

POINT Util::RMMtoTMM(const POINT* ravickMM) {
  const POSITION pos{WebMercator::YToLat(ravickMM->y), WebMercator::XToLon(ravickMM->x)};
  POINT out{0, 0};
  if (fnv_DegrToMeter(&pos, &out) != WEX_OK) throw WexException("can't convert Ravick MM to Tarvel MM");
  return out;
}

KPoint Util::RMMtoTMM(const KPoint* ravickMM) {
  const POSITION pos{WebMercator::YToLat(ravickMM->Y), WebMercator::XToLon(ravickMM->X)};
  POINT out{0, 0};
  if (fnv_DegrToMeter(&pos, &out) != WEX_OK) throw WexException("can't convert Ravick MM to Tarvel MM");
  return KPoint(static_cast<double>(out.x), static_cast<double>(out.y));
}

KPoint Util::TMMtoBitmap(const KPoint* tarvelMM, int centerXMM, int centerYMM, int centerXPixel, int centerYPixel, double rotationRad,
                         int pixelsPerMMM) {
  // With pixelsPerMMM 1024 a pixel spans 1024 m, so without rotation a point 2048 m east of the
  // centre lands at centerXPixel + 2. Y is not flipped.
  const double metersPerPixel = 1048576.0 / pixelsPerMMM;
  const double dx = tarvelMM->X - centerXMM, dy = tarvelMM->Y - centerYMM;
  const double sinTheta = std::sin(rotationRad), cosTheta = std::cos(rotationRad);
  return KPoint((cosTheta * dx - sinTheta * dy) / metersPerPixel + centerXPixel,
                (sinTheta * dx + cosTheta * dy) / metersPerPixel + centerYPixel);
}

}  // namespace Tarvel

void WexFile_TarvelMMToRavickMM(const U_CHART_GENERIC_ChartInstance_RBTestChartData* /*inst*/, const POINT* ptTarvelMM,
                                POINT* ptRavickMM) {
  POSITION pos{0.0, 0.0};
  // TMMtoRMM repeats this conversion; running it here first makes the code available for the
  // printout. On failure *ptRavickMM is not written.
  const ERRORCODE code = fnv_MeterToDegr(ptTarvelMM, &pos);
  if (code != WEX_OK) {
    std::printf("TarvelMM To RavickMM ERRORCODE = %u\n", static_cast<unsigned>(code));
    std::fflush(stdout);
    throw Tarvel::WexException("Can't convert TarvelMM to RavickMM");
  }
  *ptRavickMM = Tarvel::Util::TMMtoRMM(ptTarvelMM);
}
