/*
 * Converts positions between WGS 84 and a local datum. Both public conversions go through one
 * shift routine, which looks up the datum's deltas, has the Molodensky formula turn them into
 * small angles at the input position, and adds or subtracts these. The formula works in radians
 * and gives the shift from local to WGS 84, so the sign alone selects the direction. The constant
 * table is the only shared data, and no call depends on an earlier one.
 */
#include "board/navmath/datum.h"

#include <algorithm>
#include <cmath>

// The first two numbers of a row give the local ellipsoid, the other three the origin shift. For
// _INTERNATIONAL, da = -251 means a = 6378137 + 251 = 6378388 m, and df = -0.14192702 means a
// flattening larger by 0.000014192702.
const GEODETIC_DATUM GeodeticDatum[DATUM_ROWS] = {
    {DATUM_WGS_84, _WGS_84, {0, 0, 0, 0, 0}},
    {DATUM_Chatham_1971, _INTERNATIONAL, {-251, -0.14192702, 175, -38, 113}},
    {DATUM_European_1950_mean, _INTERNATIONAL, {-251, -0.14192702, -87, -98, -121}},
    {DATUM_European_1979_mean, _INTERNATIONAL, {-251, -0.14192702, -86, -98, -119}},
    {DATUM_Ireland_1965, _MODIFIED_AIRY, {796.811, 0.11960023, 506, -122, 611}},
    {DATUM_Ordnance_Survey_of_Great_Britain_36, _AIRY, {573.604, 0.11960023, 375, -111, 431}},
    {DATUM_Rome_1940, _INTERNATIONAL, {-251, -0.14192702, -225, -65, 9}},
    {DATUM_Australian_Geodetic_1966, _AUSTRALIAN_NATIONAL, {-23, -0.00081204, -133, -48, 148}},
    {DATUM_Australian_Geodetic_1984, _AUSTRALIAN_NATIONAL, {-23, -0.00081204, -134, -48, 149}},
    {DATUM_Swiss_CH_1903, _BESSEL_1841, {739.845, 0.10037483, 674, 15, 405}},
    {DATUM_Bermuda_1957, _CLARKE_1866, {-69.4, -0.37264639, -73, 213, 296}},
    {DATUM_Cape_Canaveral_Mean, _CLARKE_1866, {-69.4, -0.37264639, -2, 151, 181}},
    {DATUM_Geodetic_Datum_1949, _INTERNATIONAL, {-251, -0.14192702, 84, -22, 209}},
    {DATUM_LC_5_Astro, _CLARKE_1866, {-69.4, -0.37264639, 42, 124, 147}},
    {DATUM_North_American_1927_Alaska, _CLARKE_1866, {-69.4, -0.37264639, -5, 135, 172}},
    {DATUM_North_American_1927_Bahamas, _CLARKE_1866, {-69.4, -0.37264639, -4, 154, 178}},
    {DATUM_North_American_1927_Canada_Mean, _CLARKE_1866, {-69.4, -0.37264639, -10, 158, 187}},
    {DATUM_North_American_1927_Canal_Zone, _CLARKE_1866, {-69.4, -0.37264639, 0, 125, 201}},
    {DATUM_North_American_1927_Carribean, _CLARKE_1866, {-69.4, -0.37264639, -3, 142, 183}},
    {DATUM_North_American_1927_Central_America, _CLARKE_1866, {-69.4, -0.37264639, 0, 125, 194}},
    {DATUM_North_American_1927_Cuba, _CLARKE_1866, {-69.4, -0.37264639, -9, 152, 178}},
    {DATUM_North_American_1927_Greenland, _CLARKE_1866, {-69.4, -0.37264639, 11, 114, 195}},
    {DATUM_North_American_1927_Mean, _CLARKE_1866, {-69.4, -0.37264639, -8, 160, 176}},
    {DATUM_North_American_1927_Mexico, _CLARKE_1866, {-69.4, -0.37264639, -12, 130, 190}},
    {DATUM_North_American_1927_San_Salvador, _CLARKE_1866, {-69.4, -0.37264639, 1, 140, 165}},
    {DATUM_North_American_1983, _GRS_1980, {0, -0.00000016, 0, 0, 0}},
    {DATUM_Old_Hawaiian_Mean, _CLARKE_1866, {-69.4, -0.37264639, 61, -285, -181}},
    {DATUM_Puerto_Rico, _CLARKE_1866, {-69.4, -0.37264639, 11, 72, -101}},
    {DATUM_South_American_1969_Mean, _SOUTH_AMERICAN_1969, {-23, -0.00081204, -57, 1, -41}},
    {DATUM_Tokyo_Mean, _BESSEL_1841, {739.845, 0.10037483, -148, 507, 685}},
    {NO_MORE_DATUMS, _WGS_84, {0, 0, 0, 0, 0}},
};

namespace {

constexpr double DEG_TO_RAD = 0.017453292519943295;
constexpr double RAD_TO_DEG = 57.29577951308232;
constexpr double WGS84_A = 6378137.0;
constexpr double WGS84_F = 0.00335281066474748;

// These four skip the whole calculation, so even the longitude comes back as given: 190 stays 190,
// while a datum that merely has no row turns it into -170.
bool s_bUnchanged(DATUM_PLANE dp) {
  return dp == DATUM_WGS_84 || dp == DATUM_Ghana || dp == DATUM_Montjong_Lowe || dp == DATUM_Sierra_Leone_1960;
}

// The datum's row, or the terminator's zero deltas.
const ELLIPSOID_DELTAS& s_deltas(DATUM_PLANE dp) {
  // The terminator, 124, is above DATUM_Zanderij, 123, and so ends the search for a datum without
  // a row: 49 passes rows 0 to 29 and stops at index 30.
  U32 i = 0;
  while (GeodeticDatum[i].datum != dp && GeodeticDatum[i].datum <= DATUM_Zanderij) i++;
  return GeodeticDatum[i].deltas;
}

// A sign of +1 goes from local to WGS 84, -1 the other way. The shift is taken at the input
// position in both directions, so a round trip comes back close to the start but not exactly to
// it.
void s_vShift(DATUM_PLANE dp, double latDeg, double lonDeg, double sign, double* pLatDeg, double* pLonDeg) {
  if (s_bUnchanged(dp)) {
    *pLatDeg = latDeg;
    *pLonDeg = lonDeg;
    return;
  }
  const DATUM_INFO info = {s_deltas(dp), nullptr};
  const GEODETIC_POSITION at = {latDeg * DEG_TO_RAD, lonDeg * DEG_TO_RAD, 0};
  POSITION_DELTAS shift;
  datum_Molodensky(&info, &at, &shift);
  // Near a pole the longitude shift divides by a cosine close to 0 and runs away (1e13 degrees
  // at 90 degrees): the latitude stays within the poles and the longitude is brought back into
  // -180..180 whatever the shift; a shift that is no number leaves the longitude as it was.
  double lat = (at.lat + sign * shift.d_phi) * RAD_TO_DEG;
  if (!std::isfinite(lat)) lat = latDeg;
  *pLatDeg = std::clamp(lat, -90.0, 90.0);
  double lon = (at.lon + sign * shift.d_lambda) * RAD_TO_DEG;
  if (!std::isfinite(lon)) lon = lonDeg;
  // The remainder lies in -180 to 180 with both ends possible; the next step turns -180 into 180,
  // so that the meridian has one value. 190 gives -170, and 540 gives -180 and then 180.
  lon = std::remainder(lon, 360.0);
  if (lon <= -180) lon += 360;
  *pLonDeg = lon;
}

}  // namespace

// Rebuilds the local ellipsoid from the deltas, then projects the origin shift onto north, east
// and up at the input. For Rome 1940 at latitude and longitude 0, d_phi is 9 / rm, d_lambda is -65
// / 6378388 = -0.0000102 radians, and dh is -225 + 251 = 26 m.
void datum_Molodensky(const DATUM_INFO* pDatum, const GEODETIC_POSITION* pInput, POSITION_DELTAS* pOutput) {
  const ELLIPSOID_DELTAS& d = pDatum->deltas;
  const double a = WGS84_A - d.da;
  const double f = WGS84_F - d.df * 1e-4;
  const double df = d.df * 1e-4;
  const double e2 = (2 - f) * f;
  const double b = (1 - f) * a;
  const double sinPhi = std::sin(pInput->lat), cosPhi = std::cos(pInput->lat);
  const double sinLam = std::sin(pInput->lon), cosLam = std::cos(pInput->lon);
  const double w = 1 - e2 * sinPhi * sinPhi;
  // The radii of curvature, rn east-west and rm along the meridian, turn metres into angles; at
  // the equator rn equals a.
  const double rn = a / std::sqrt(w);
  const double rm = a * (1 - e2) / std::pow(w, 1.5);
  const double h = pInput->alt;
  pOutput->d_phi = (-d.dx * sinPhi * cosLam - d.dy * sinPhi * sinLam + d.dz * cosPhi +
                    d.da * e2 * sinPhi * cosPhi * rn / a + df * (rm * a / b + rn * b / a) * sinPhi * cosPhi) /
                   (rm + h);
  // Circles of latitude shrink with cosPhi, so the same metres east make a larger angle near a
  // pole.
  pOutput->d_lambda = (-d.dx * sinLam + d.dy * cosLam) / ((rn + h) * cosPhi);
  pOutput->dh = d.dx * cosPhi * cosLam + d.dy * cosPhi * sinLam + d.dz * sinPhi - d.da * a / rn +
                df * (b / a) * rn * sinPhi * sinPhi;
}

void WGS84_2_Datum(double WLatDeg, double WLonDeg, double* pLatDeg, double* pLonDeg, DATUM_PLANE dp) {
  s_vShift(dp, WLatDeg, WLonDeg, -1, pLatDeg, pLonDeg);
}

void Datum_2_WGS84(DATUM_PLANE dp, double WLatDeg, double WLonDeg, double* pLatDeg, double* pLonDeg) {
  s_vShift(dp, WLatDeg, WLonDeg, +1, pLatDeg, pLonDeg);
}
