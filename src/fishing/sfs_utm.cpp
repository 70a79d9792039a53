// Geographic <-> UTM conversions of the fishing-area search engine.

#include "fishing/sfs_utm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Both lookups go by position and do not compare id, so each row must stay at the index its id
// gives. A row inserted in the middle would shift the later ones and move WGS-84 away from
// SFS_UTM_WGS84.
const Ellipsoid ellipsoid[SFS_UTM_ELLIPSOIDS] = {
    {0, "Placeholder", 0, 0},
    {1, "Airy", 6377563, 0.00667054},
    {2, "Australian National", 6378160, 0.006694542},
    {3, "Bessel 1841", 6377397, 0.006674372},
    {4, "Bessel 1841 (Nambia) ", 6377484, 0.006674372},
    {5, "Clarke 1866", 6378206, 0.006768658},
    {6, "Clarke 1880", 6378249, 0.006803511},
    {7, "Everest", 6377276, 0.006637847},
    {8, "Fischer 1960 (Mercury) ", 6378166, 0.006693422},
    {9, "Fischer 1968", 6378150, 0.006693422},
    {10, "GRS 1967", 6378160, 0.006694605},
    {11, "GRS 1980", 6378137, 0.00669438},
    {12, "Helmert 1906", 6378200, 0.006693422},
    {13, "Hough", 6378270, 0.00672267},
    {14, "International", 6378388, 0.00672267},
    {15, "Krassovsky", 6378245, 0.006693422},
    {16, "Modified Airy", 6377340, 0.00667054},
    {17, "Modified Everest", 6377304, 0.006637847},
    {18, "Modified Fischer 1960", 6378155, 0.006693422},
    {19, "South American 1969", 6378160, 0.006694542},
    {20, "WGS 60", 6378165, 0.006693422},
    {21, "WGS 66", 6378145, 0.006694542},
    {22, "WGS-72", 6378135, 0.006694318},
    {23, "WGS-84", 6378137, 0.00669438},
};

// Scale on the central meridian. The forward projection multiplies by it and the inverse divides
// by it, so both must use the same value.
constexpr double k0 = 0.9996;
// Keeps eastings positive west of the central meridian: a point 100 km west of it, measured on the
// grid, gets 400000.
constexpr double kFalseEasting = 500000.0;
constexpr double kFalseNorthingSouth = 10000000.0;
constexpr double kDeg2Rad = M_PI / 180.0;
constexpr double kRad2Deg = 180.0 / M_PI;
constexpr double kTileMapSize = 268435456.0;  // 256 << 20

// The ellipsoid of an index, WGS-84 for an index outside the table.
const Ellipsoid& ellipsoidOf(int id) {
  // Index 0 falls back to WGS-84 too, because the placeholder's zero radius would make the inverse
  // divide by zero.
  return (id > 0 && id < SFS_UTM_ELLIPSOIDS) ? ellipsoid[id] : ellipsoid[SFS_UTM_WGS84];
}

// The tile-pixel fallback of zone 0.
void tilePixelToLatLon(double dEasting, double dNorthing, double* pdLat, double* pdLon) {
  // Eastings wrap round the world: -100 becomes 268435356, and a value past the right edge starts
  // again from the left.
  double x = dEasting;
  if (x < 0) x += kTileMapSize;
  x = std::fmod(x, kTileMapSize);
  // The flip here undoes the one inside PixelXYToLatLong, so dNorthing acts as a row counted from
  // the north edge and larger values lie further south. Level 20 must agree with kTileMapSize.
  PixelXYToLatLong(x, kTileMapSize - dNorthing, 20, pdLat, pdLon);
}

}  // namespace

const Ellipsoid* SFS_UTM_pEllipsoid(int id) {
  // Unlike ellipsoidOf, this accepts index 0, so a caller can receive the placeholder row with its
  // zero radius.
  return (id >= 0 && id < SFS_UTM_ELLIPSOIDS) ? &ellipsoid[id] : nullptr;
}

// Gives two independent results: the name of the position's own zone, and coordinates in the zone
// asked for. Points on both sides of a zone border can thus share one grid. Longitude -93.3 lies
// in zone 15, whose central meridian is 6 * 15 - 183 = -93.
int LLtoUTM(int ReferenceEllipsoid, double Lat, double Long, double* pUTMNorthing, double* pUTMEasting,
            int ZoneNumber, char* cUTMZoneActual) {
  const Ellipsoid& e = ellipsoidOf(ReferenceEllipsoid);
  const double a = e.EquatorialRadius;
  const double eccSquared = e.eccentricitySquared;

  // Longitude into -180..180.
  const double LongTemp = Long - 360.0 * static_cast<int>((Long + 180) / 360);

  // The position's own zone, with the exceptions of southern Norway and Svalbard.
  int ownZone = static_cast<int>((LongTemp + 180) / 6) + 1;
  // Zone 32 is widened westwards here: latitude 60, longitude 5 would otherwise count as zone 31.
  if (Lat >= 56.0 && Lat < 64.0 && LongTemp >= 3.0 && LongTemp < 12.0) ownZone = 32;
  // In this band zones 32, 34 and 36 are not used; longitude 10 gives 33 instead of 32.
  if (Lat >= 72.0 && Lat < 84.0) {
    if (LongTemp >= 0.0 && LongTemp < 9.0)
      ownZone = 31;
    else if (LongTemp >= 9.0 && LongTemp < 21.0)
      ownZone = 33;
    else if (LongTemp >= 21.0 && LongTemp < 33.0)
      ownZone = 35;
    else if (LongTemp >= 33.0 && LongTemp < 42.0)
      ownZone = 37;
  }
  // The clamp holds the number to two digits, so with the band letter and the terminator it fits
  // the five bytes a caller must provide.
  if (cUTMZoneActual != nullptr) std::snprintf(cUTMZoneActual, 5, "%d%c", std::clamp(ownZone, 0, 99), UTMLetterDesignator(Lat));

  // Projected into the zone asked for.
  const double LongOrigin = 6.0 * ZoneNumber - 183.0;
  const double LatRad = Lat * kDeg2Rad;
  const double LongRad = LongTemp * kDeg2Rad;
  const double LongOriginRad = LongOrigin * kDeg2Rad;
  const double eccPrimeSquared = eccSquared / (1 - eccSquared);

  // N is the ellipsoid's radius of curvature across the meridian. A, the longitude difference
  // scaled by the cosine of the latitude, is the variable of both series below, so precision drops
  // as the position moves away from the central meridian.
  const double N = a / std::sqrt(1 - eccSquared * std::sin(LatRad) * std::sin(LatRad));
  const double T = std::tan(LatRad) * std::tan(LatRad);
  const double C = eccPrimeSquared * std::cos(LatRad) * std::cos(LatRad);
  const double A = std::cos(LatRad) * (LongRad - LongOriginRad);
  const double e2 = eccSquared, e4 = e2 * e2, e6 = e4 * e2;
  // Length of the meridian arc from the equator to the latitude; it is negative in the south.
  const double M = a * ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * LatRad -
                        (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * LatRad) +
                        (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * LatRad) - (35 * e6 / 3072) * std::sin(6 * LatRad));

  *pUTMEasting = k0 * N *
                     (A + (1 - T + C) * A * A * A / 6 +
                      (5 - 18 * T + T * T + 72 * C - 58 * eccPrimeSquared) * A * A * A * A * A / 120) +
                 kFalseEasting;
  // Northing uses even powers of A and easting odd ones, because the grid is symmetric about the
  // central meridian.
  double northing =
      k0 * (M + N * std::tan(LatRad) *
                    (A * A / 2 + (5 - T + 9 * C + 4 * C * C) * A * A * A * A / 24 +
                     (61 - 58 * T + T * T + 600 * C - 330 * eccPrimeSquared) * A * A * A * A * A * A / 720));
  // The hemisphere comes from the latitude's sign, not from ZoneNumber. A point 1000 m south of
  // the equator gets 9999000; latitude 0 counts as northern.
  if (Lat < 0) northing += kFalseNorthingSouth;
  *pUTMNorthing = northing;
  return 0;
}

// Inverts LLtoUTM in two steps: it finds the latitude on the central meridian whose arc length
// matches the northing, then corrects that latitude and the longitude by series in the easting's
// offset.
void UTMtoLL(int ReferenceEllipsoid, double UTMNorthing, double UTMEasting, int iUTMZone, int NorthernHemisphere,
             double* pLat, double* pLong) {
  const Ellipsoid& el = ellipsoidOf(ReferenceEllipsoid);
  const double a = el.EquatorialRadius;
  const double eccSquared = el.eccentricitySquared;
  const double eccPrimeSquared = eccSquared / (1 - eccSquared);
  const double e1 = (1 - std::sqrt(1 - eccSquared)) / (1 + std::sqrt(1 - eccSquared));

  const double x = UTMEasting - kFalseEasting;
  double y = UTMNorthing;
  // Must remove exactly what LLtoUTM added, so the caller has to know the hemisphere: the northing
  // alone does not tell it.
  if (!NorthernHemisphere) y -= kFalseNorthingSouth;

  const double LongOrigin = 6.0 * iUTMZone - 183.0;
  const double e2 = eccSquared, e4 = e2 * e2, e6 = e4 * e2;
  const double M = y / k0;
  // The arc length as an angle on a sphere of equal meridian length; the sine terms below turn it
  // into the ellipsoid's latitude phi1Rad.
  const double mu = M / (a * (1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256));
  const double phi1Rad = mu + (3 * e1 / 2 - 27 * e1 * e1 * e1 / 32) * std::sin(2 * mu) +
                         (21 * e1 * e1 / 16 - 55 * e1 * e1 * e1 * e1 / 32) * std::sin(4 * mu) +
                         (151 * e1 * e1 * e1 / 96) * std::sin(6 * mu);

  // The curvature radii and the T1 and C1 terms are taken at phi1Rad, since the true latitude is
  // not known yet.
  const double s = std::sin(phi1Rad);
  const double N1 = a / std::sqrt(1 - eccSquared * s * s);
  const double T1 = std::tan(phi1Rad) * std::tan(phi1Rad);
  const double C1 = eccPrimeSquared * std::cos(phi1Rad) * std::cos(phi1Rad);
  const double R1 = a * (1 - eccSquared) / std::pow(1 - eccSquared * s * s, 1.5);
  const double D = x / (N1 * k0);

  const double lat =
      phi1Rad - (N1 * std::tan(phi1Rad) / R1) *
                    (D * D / 2 - (5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 9 * eccPrimeSquared) * D * D * D * D / 24 +
                     (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 252 * eccPrimeSquared - 3 * C1 * C1) * D * D * D * D * D *
                         D / 720);
  const double lon = (D - (1 + 2 * T1 + C1) * D * D * D / 6 +
                      (5 - 2 * C1 + 28 * T1 - 3 * C1 * C1 + 8 * eccPrimeSquared + 24 * T1 * T1) * D * D * D * D * D / 120) /
                     std::cos(phi1Rad);
  *pLat = lat * kRad2Deg;
  *pLong = LongOrigin + lon * kRad2Deg;
}

void ConvertUTMtoLatLonDouble(double dUtmX, double dUtmY, double* pdLat, double* pdLong, int iUTMZone) {
  if (iUTMZone == 0) {
    tilePixelToLatLon(dUtmX, dUtmY, pdLat, pdLong);
    return;
  }
  // UTMtoLL takes northing before easting, hence the swapped order. Zone -33 is passed as zone 33
  // with the southern flag.
  UTMtoLL(SFS_UTM_WGS84, dUtmY, dUtmX, std::abs(iUTMZone), iUTMZone > 0 ? 1 : 0, pdLat, pdLong);
}

void ConvertLatLontoUtmDouble(double dLat, double dLong, int iUTMZone, double* pdUtmX, double* pdUtmY) {
  if (iUTMZone == 0) return;
  char acZone[8];
  // The zone's sign is dropped because LLtoUTM takes the hemisphere from dLat. The zone text is
  // not used.
  LLtoUTM(SFS_UTM_WGS84, dLat, dLong, pdUtmY, pdUtmX, std::abs(iUTMZone), acZone);
}

void ConvertUTMtoLatLon(Dbl_Point* pPoint, int iUTMZone) {
  // The point is both input and output, so results go through locals; longitude then lands in x
  // although the conversion delivers latitude first.
  double lat = 0, lon = 0;
  ConvertUTMtoLatLonDouble(pPoint->x, pPoint->y, &lat, &lon, iUTMZone);
  pPoint->x = lon;
  pPoint->y = lat;
}

void PixelXYToLatLong(double pixelX, double pixelY, unsigned levelOfDetail, double* latitude, double* longitude) {
  // The cap keeps the shifted value within 64 bits: 256 << 54 is 2 to the power 62.
  const double mapSize = static_cast<double>(256ull << (levelOfDetail > 54 ? 54 : levelOfDetail));
  // pixelY counts up from the south edge, so 0 becomes the last row. Positions off the map are
  // held at its edge. A yFlipped of half the map size gives exp(0) = 1 and so latitude 0.
  const double yFlipped = std::fmin(std::fmax(mapSize - pixelY - 1, 0.0), mapSize - 1);
  const double x = std::fmin(std::fmax(pixelX, 0.0), mapSize - 1);
  *latitude = 90.0 - std::atan(std::exp((yFlipped / mapSize - 0.5) * 2 * M_PI)) * 360.0 / M_PI;
  *longitude = (x / mapSize - 0.5) * 360.0;
}
