// Geometry of the lake-chart library.
#include "lakechart/card/cl_geo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/card/cl_grid.h"
#include "lakechart/card/cl_heap.h"

namespace {

// Converts points between latitude/longitude and UTM, and supplies the angle, distance and
// fixed-point trigonometry helpers that go with it. LLtoUTM is the forward projection. UTMtoLL
// starts from the closed series in inverseSeries and then corrects that start by calling LLtoUTM
// repeatedly until both directions agree. The DPOINT wrappers fix the ellipsoid to WGS 84 and swap
// the argument order, since a point holds longitude in x and latitude in y. A separate path
// applies a local correction read from a card file, keeping one cell in s_correction between
// calls.
struct Ellipsoid {
  const char* name;
  double radius;
  double eccSquared;
};

// Callers choose a row by number and CL_WGS84 is 23, the last row, so rows must keep their order.
// The second column is the equatorial radius in metres, the third the squared eccentricity.
const Ellipsoid s_ellipsoids[24] = {{"Placeholder", 0, 0},
                                    {"Airy", 6377563, 0.00667054},
                                    {"Australian National", 6378160, 0.006694542},
                                    {"Bessel 1841", 6377397, 0.006674372},
                                    {"Bessel 1841 (Nambia) ", 6377484, 0.006674372},
                                    {"Clarke 1866", 6378206, 0.006768658},
                                    {"Clarke 1880", 6378249, 0.006803511},
                                    {"Everest", 6377276, 0.006637847},
                                    {"Fischer 1960 (Mercury) ", 6378166, 0.006693422},
                                    {"Fischer 1968", 6378150, 0.006693422},
                                    {"GRS 1967", 6378160, 0.006694605},
                                    {"GRS 1980", 6378137, 0.00669438},
                                    {"Helmert 1906", 6378200, 0.006693422},
                                    {"Hough", 6378270, 0.00672267},
                                    {"International", 6378388, 0.00672267},
                                    {"Krassovsky", 6378245, 0.006693422},
                                    {"Modified Airy", 6377340, 0.00667054},
                                    {"Modified Everest", 6377304, 0.006637847},
                                    {"Modified Fischer 1960", 6378155, 0.006693422},
                                    {"South American 1969", 6378160, 0.006694542},
                                    {"WGS 60", 6378165, 0.006693422},
                                    {"WGS 66", 6378145, 0.006694542},
                                    {"WGS-72", 6378135, 0.006694318},
                                    {"WGS-84", 6378137, 0.00669438}};

constexpr double PI = 3.14159265358979323846;
constexpr double DEG2RAD = PI / 180.0;
constexpr double RAD2DEG = 180.0 / PI;
// Scale factor on the central meridian; both projection directions must use the same value or a
// round trip drifts.
constexpr double K0 = 0.9996;

// Accepts 1 to 23. Other numbers, including the zero-radius row 0, fall back to row 23, so later
// divisions by the radius never meet zero.
const Ellipsoid& ellipsoid(int i) { return s_ellipsoids[i >= 1 && i <= 23 ? i : 23]; }

// Series solution of the inverse projection. It finds the latitude whose meridian arc equals the
// northing, then corrects it by powers of the easting offset D. Accuracy falls as D grows, which
// is why UTMtoLL treats the result as a starting value.
void inverseSeries(const Ellipsoid& el, double northing, double easting, int zone, long hemisphere, double* lat,
                   double* lon) {
  const double a = el.radius, e2 = el.eccSquared;
  const double ep2 = e2 / (1 - e2);
  const double e1 = (1 - std::sqrt(1 - e2)) / (1 + std::sqrt(1 - e2));
  // Removes the 500000 m false easting, so x is signed: 400000 gives -100000, west of the central
  // meridian.
  const double x = easting - 500000.0;
  double y = northing;
  // A hemisphere below 1 means south, where northings carry an added 10000000 m; LLtoUTM adds the
  // same amount.
  if (hemisphere < 1) y -= 10000000.0;
  // Central meridian of the zone in degrees: zone 17 gives 17 * 6 - 183 = -81.
  const double lonOrigin = zone * 6.0 - 183.0;
  const double M = y / K0;
  const double mu = M / (a * (1 - e2 / 4 - 3 * e2 * e2 / 64 - 5 * e2 * e2 * e2 / 256));
  // mu is the latitude on a sphere with the same meridian length; the sine terms turn it into the
  // ellipsoidal latitude phi1.
  const double phi1 = mu + (3 * e1 / 2 - 27 * e1 * e1 * e1 / 32) * std::sin(2 * mu) +
                      (21 * e1 * e1 / 16 - 55 * e1 * e1 * e1 * e1 / 32) * std::sin(4 * mu) +
                      (151 * e1 * e1 * e1 / 96) * std::sin(6 * mu);
  const double s = std::sin(phi1), c = std::cos(phi1), t = std::tan(phi1);
  const double N1 = a / std::sqrt(1 - e2 * s * s);
  const double T1 = t * t;
  const double C1 = ep2 * c * c;
  const double R1 = a * (1 - e2) / std::pow(1 - e2 * s * s, 1.5);
  // Easting offset as a fraction of the radius of curvature N1, so the series below work on a
  // small pure number.
  const double D = x / (N1 * K0);
  double la = phi1 - (N1 * t / R1) * (D * D / 2 - (5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 9 * ep2) * D * D * D * D / 24 +
                                      (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 252 * ep2 - 3 * C1 * C1) * D * D * D *
                                          D * D * D / 720);
  // The division by the cosine of phi1 makes the longitude grow without limit near a pole; UTMtoLL
  // checks for that before using it.
  double lo = (D - (1 + 2 * T1 + C1) * D * D * D / 6 +
               (5 - 2 * C1 + 28 * T1 - 3 * C1 * C1 + 8 * ep2 + 24 * T1 * T1) * D * D * D * D * D / 120) /
              c;
  *lat = la * RAD2DEG;
  *lon = lonOrigin + lo * RAD2DEG;
}

}  // namespace

// One full turn in 512 steps with 256 standing for 1.0: the peak is at index 128 and the trough at
// 384. FxSin and FxCos depend on both the length and this scale.
const S32 m_sinTable[512] = {
    0, 3, 6, 9, 12, 15, 18, 21, 25, 28, 31, 34, 37, 40, 43, 46,
    49, 53, 56, 59, 62, 65, 68, 71, 74, 77, 80, 83, 86, 89, 92, 95,
    97, 100, 103, 106, 109, 112, 115, 117, 120, 123, 126, 128, 131, 134, 136, 139,
    142, 144, 147, 149, 152, 155, 157, 159, 162, 164, 167, 169, 171, 174, 176, 178,
    181, 183, 185, 187, 189, 191, 193, 195, 197, 199, 201, 203, 205, 207, 209, 211,
    212, 214, 216, 217, 219, 221, 222, 224, 225, 227, 228, 230, 231, 232, 234, 235,
    236, 237, 238, 239, 241, 242, 243, 244, 244, 245, 246, 247, 248, 249, 249, 250,
    251, 251, 252, 252, 253, 253, 254, 254, 254, 255, 255, 255, 255, 255, 255, 255,
    256, 255, 255, 255, 255, 255, 255, 255, 254, 254, 254, 253, 253, 252, 252, 251,
    251, 250, 249, 249, 248, 247, 246, 245, 244, 244, 243, 242, 241, 239, 238, 237,
    236, 235, 234, 232, 231, 230, 228, 227, 225, 224, 222, 221, 219, 217, 216, 214,
    212, 211, 209, 207, 205, 203, 201, 199, 197, 195, 193, 191, 189, 187, 185, 183,
    181, 178, 176, 174, 171, 169, 167, 164, 162, 159, 157, 155, 152, 149, 147, 144,
    142, 139, 136, 134, 131, 128, 126, 123, 120, 117, 115, 112, 109, 106, 103, 100,
    97, 95, 92, 89, 86, 83, 80, 77, 74, 71, 68, 65, 62, 59, 56, 53,
    49, 46, 43, 40, 37, 34, 31, 28, 25, 21, 18, 15, 12, 9, 6, 3,
    0, -3, -6, -9, -12, -15, -18, -21, -25, -28, -31, -34, -37, -40, -43, -46,
    -49, -53, -56, -59, -62, -65, -68, -71, -74, -77, -80, -83, -86, -89, -92, -95,
    -97, -100, -103, -106, -109, -112, -115, -117, -120, -123, -126, -128, -131, -134, -136, -139,
    -142, -144, -147, -149, -152, -155, -157, -159, -162, -164, -167, -169, -171, -174, -176, -178,
    -181, -183, -185, -187, -189, -191, -193, -195, -197, -199, -201, -203, -205, -207, -209, -211,
    -212, -214, -216, -217, -219, -221, -222, -224, -225, -227, -228, -230, -231, -232, -234, -235,
    -236, -237, -238, -239, -241, -242, -243, -244, -244, -245, -246, -247, -248, -249, -249, -250,
    -251, -251, -252, -252, -253, -253, -254, -254, -254, -255, -255, -255, -255, -255, -255, -255,
    -256, -255, -255, -255, -255, -255, -255, -255, -254, -254, -254, -253, -253, -252, -252, -251,
    -251, -250, -249, -249, -248, -247, -246, -245, -244, -244, -243, -242, -241, -239, -238, -237,
    -236, -235, -234, -232, -231, -230, -228, -227, -225, -224, -222, -221, -219, -217, -216, -214,
    -212, -211, -209, -207, -205, -203, -201, -199, -197, -195, -193, -191, -189, -187, -185, -183,
    -181, -178, -176, -174, -171, -169, -167, -164, -162, -159, -157, -155, -152, -149, -147, -144,
    -142, -139, -136, -134, -131, -128, -126, -123, -120, -117, -115, -112, -109, -106, -103, -100,
    -97, -95, -92, -89, -86, -83, -80, -77, -74, -71, -68, -65, -62, -59, -56, -53,
    -49, -46, -43, -40, -37, -34, -31, -28, -25, -21, -18, -15, -12, -9, -6, -3,
};

// Maps the angle to a table index: 402 (a quarter turn) gives q = 402 * 65536 / 804 = 32768, then
// i = 128, and the table holds 256, which is 1.0.
S32 FxSin(S32 a) {
  // Keeping only a signed 16-bit angle lets the product below fit in 32 bits: 32767 * 65536 =
  // 2147418112.
  const S32 a16 = static_cast<S16>(a & 0xFFFF);
  const S32 q = (a16 * 65536) / 804;  // towards zero
  // For an angle of -1, q is -81 and the shift gives -1, which wraps to index 511 and yields -3;
  // an angle of 1 gives index 0.
  S32 i = q >> 8;                      // rounds down
  // The remainder of a negative number is negative or zero in C++, so 512 is added and the
  // remainder taken again to land in 0..511.
  i = ((i % 512) + 512) % 512;
  return m_sinTable[i];
}

S32 FxCos(S32 a) {
  const S32 a16 = static_cast<S16>(a & 0xFFFF);
  const S32 q = (a16 * 65536) / 804;
  // Cosine is sine a quarter turn ahead, and a quarter of the table is 128 entries.
  S32 i = (q >> 8) + 128;
  i = ((i % 512) + 512) % 512;
  return m_sinTable[i];
}

// The input has 8 fraction bits, so its integer root carries only 4; multiplying by 16 restores 8.
// For 4.0, stored as 1024, the root is 32 and the result 512, which is 2.0.
S32 FxSqrt(U32 a) {
  // The floating-point root is only a first guess. The two loops move it to the largest r with r *
  // r <= a, using 64-bit products because (r + 1) squared can reach 2^32.
  U32 r = static_cast<U32>(std::sqrt(static_cast<double>(a)));
  while (static_cast<U64>(r) * r > a) r--;
  while (static_cast<U64>(r + 1) * (r + 1) <= a) r++;
  return static_cast<S32>(r * 16);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The cast does not check range, so
// callers must pass values that fit an int.
int ININT(double x) { return static_cast<int>(x < 0 ? x - 0.5 : x + 0.5); }
// Zero counts as positive and gives 1.
int iSign(const double* p) { return *p < 0 ? -1 : 1; }
// Each integer division drops its remainder, so angles fall on 1/256 of a half turn: 90 gives 128
// and then 402, while 1 gives 1 and then 3.
S32 ClFxAngle(int degrees) { return (degrees * 256 / 180) * 804 / 256; }

// Brings an angle into 0 to 2 pi, with the upper end possible: exactly -2 pi leaves a zero
// remainder and returns 2 pi. NaN fails both comparisons and returns 0.
double BTWNTWOPI(double a) {
  if (a < 0) return std::fmod(a, 2 * PI) + 2 * PI;
  if (a > 0) return std::fmod(a, 2 * PI);
  return 0;
}
double LTWOPI(double a) { return BTWNTWOPI(a); }

// Signed shortest turn from a to b. One correction is enough only when the inputs differ by at
// most a full turn, as BTWNTWOPI results do. From 350 to 10 degrees the difference -340 becomes
// +20.
double DeltaAZ(double a, double b) {
  double d = b - a;
  if (d > PI) d -= 2 * PI;
  else if (d < -PI) d += 2 * PI;
  return d;
}

double LDIST(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }
// Angles run counter-clockwise from the +x axis, not clockwise from north: a point straight up in
// y gives pi / 2.
double LGETAZ(double x1, double y1, double x2, double y2) { return BTWNTWOPI(std::atan2(y2 - y1, x2 - x1)); }
// Rounding can return 360 as well as 0, since 359.6 rounds up; code that indexes by degree must
// allow for it.
int GetAZMInDegrees(double x1, double y1, double x2, double y2) {
  return ININT(LGETAZ(x1, y1, x2, y2) * 57.29577951308232);
}
double distpd(const DPOINT* p, const DPOINT* q) { return LDIST(p->x, p->y, q->x, q->y); }
double distp(S32 x1, S32 y1, S32 x2, S32 y2) { return LDIST(x1, y1, x2, y2); }
double getazm(S32 x1, S32 y1, S32 x2, S32 y2) { return LGETAZ(x1, y1, x2, y2); }
double getazmd(const DPOINT* p, const DPOINT* q) { return LGETAZ(p->x, p->y, q->x, q->y); }

void inewpt(CL_POINT* out, S32 x, S32 y, int, double angle, double distance) {
  out->x = ININT(x + std::cos(angle) * distance);
  out->y = ININT(y + std::sin(angle) * distance);
}

void dnewpt(DPOINT* out, const DPOINT* p, double angle, double distance) {
  const DPOINT from = *p;  // out may be p
  out->x = from.x + std::cos(angle) * distance;
  out->y = from.y + std::sin(angle) * distance;
}

// Bands are 8 degrees high from -80 upward, so latitude 0 gives index 10, 'N'. Latitudes outside
// -80..84 give 'Z'.
char UTMLetterDesignator(double lat) {
  if (lat > 84 || lat < -80) return 'Z';
  static const char letters[] = "CDEFGHJKLMNPQRSTUVWX";
  int i = static_cast<int>(std::floor((lat + 80) / 8));
  // The last band, X, runs from 72 to 84; without this cap latitude 80 would give index 20, past
  // the last letter.
  if (i > 19) i = 19;
  return letters[i];
}

// Projects into the zone passed in, even when the point lies in another one, so points across a
// zone border share one plane. The zone the point really lies in goes only to zoneText. The return
// value is always 0.
int LLtoUTM(int ellipsoidIndex, double lat, double lon, double* northing, double* easting, int zone, char zoneText[8],
            long hemisphere) {
  const Ellipsoid& el = ellipsoid(ellipsoidIndex);
  const double a = el.radius, e2 = el.eccSquared;
  const double ep2 = e2 / (1 - e2);
  // Wraps longitudes from 180 upward by whole turns: 190 becomes -170 and 180 becomes -180.
  const double lonTemp = (lon + 180) - static_cast<int>((lon + 180) / 360) * 360 - 180;
  int here = static_cast<int>((lonTemp + 180) / 6) + 1;
  // Widened zone 32 off south-west Norway: latitude 60, longitude 5 would otherwise count as zone
  // 31.
  if (lat >= 56.0 && lat < 64.0 && lonTemp >= 3.0 && lonTemp < 12.0) here = 32;
  // Around Svalbard only the odd zones 31 to 37 are used, each widened to cover the missing even
  // ones.
  if (lat >= 72.0 && lat < 84.0) {
    if (lonTemp >= 0.0 && lonTemp < 9.0) here = 31;
    else if (lonTemp >= 9.0 && lonTemp < 21.0) here = 33;
    else if (lonTemp >= 21.0 && lonTemp < 33.0) here = 35;
    else if (lonTemp >= 33.0 && lonTemp < 42.0) here = 37;
  }
  // The clamp holds the number to two digits, so number, letter and terminator fit in the 8 bytes.
  if (zoneText != nullptr) std::snprintf(zoneText, 8, "%d%c", std::clamp(here, 0, 99), UTMLetterDesignator(lat));
  const double latRad = lat * DEG2RAD;
  const double lonRad = lonTemp * DEG2RAD;
  const double lonOriginRad = (zone * 6.0 - 183.0) * DEG2RAD;
  const double s = std::sin(latRad), c = std::cos(latRad), t = std::tan(latRad);
  const double N = a / std::sqrt(1 - e2 * s * s);
  const double T = t * t;
  const double C = ep2 * c * c;
  // Distance from the central meridian in radians, shrunk by the cosine of the latitude; the
  // easting and northing series are powers of it.
  const double A = c * (lonRad - lonOriginRad);
  // Length of the meridian from the equator to this latitude, in metres.
  const double M = a * ((1 - e2 / 4 - 3 * e2 * e2 / 64 - 5 * e2 * e2 * e2 / 256) * latRad -
                        (3 * e2 / 8 + 3 * e2 * e2 / 32 + 45 * e2 * e2 * e2 / 1024) * std::sin(2 * latRad) +
                        (15 * e2 * e2 / 256 + 45 * e2 * e2 * e2 / 1024) * std::sin(4 * latRad) -
                        (35 * e2 * e2 * e2 / 3072) * std::sin(6 * latRad));
  *easting = K0 * N * (A + (1 - T + C) * A * A * A / 6 + (5 - 18 * T + T * T + 72 * C - 58 * ep2) * A * A * A * A * A / 120) +
             500000.0;
  *northing = K0 * (M + N * t * (A * A / 2 + (5 - T + 9 * C + 4 * C * C) * A * A * A * A / 24 +
                                (61 - 58 * T + T * T + 600 * C - 330 * ep2) * A * A * A * A * A * A / 720));
  if (hemisphere < 1) *northing += 10000000.0;
  return 0;
}

// Inverts LLtoUTM by Newton steps from the series start, so the answer matches this code's own
// forward projection, also far from the central meridian.
void UTMtoLL(int ellipsoidIndex, double northing, double easting, int zone, long hemisphere, double* latitude,
             double* longitude) {
  const Ellipsoid& el = ellipsoid(ellipsoidIndex);
  double lat = 0, lon = 0;
  inverseSeries(el, northing, easting, zone, hemisphere, &lat, &lon);
  const double cm = zone * 6.0 - 183.0;
  bool refine = true;
  // A start that is not finite or lies over 70 degrees from the meridian is useless to Newton, so
  // it is replaced by latitude 60 or -60 on the meridian itself.
  if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lon - cm) > 70) {
    lat = hemisphere >= 1 ? 60 : -60;
    lon = cm;
  } else if (lat > 90 || lat < -90 || (hemisphere >= 1 && lat < -45) || (hemisphere < 1 && lat > 45)) {
    // A latitude past a pole, or deep in the wrong hemisphere, is returned as the series gave it.
    refine = false;
  }
  // Longitudes beyond 180 are not refined, because LLtoUTM would wrap them: in zone 60, with
  // meridian 177, 181 would turn into -179 and lie 356 degrees away.
  if (refine && lat >= -90 && lon >= -180 && lon <= 180) {
    for (int round = 0; round < 8; round++) {
      double n0, e0, n1, e1, n2, e2;
      LLtoUTM(ellipsoidIndex, lat, lon, &n0, &e0, zone, nullptr, hemisphere);
      const double dn = northing - n0, de = easting - e0;
      // Stops once the projected position is within 5 cm of the target; otherwise eight rounds
      // bound the work.
      if (std::hypot(dn, de) < 0.05) break;
      // Two probes, each 0.001 degree away, give the slopes of northing and easting by finite
      // differences.
      LLtoUTM(ellipsoidIndex, lat + 0.001, lon, &n1, &e1, zone, nullptr, hemisphere);
      LLtoUTM(ellipsoidIndex, lat, lon + 0.001, &n2, &e2, zone, nullptr, hemisphere);
      // d(n, e) = J (dlat, dlon)
      const double a11 = (n1 - n0) / 0.001, a12 = (n2 - n0) / 0.001;
      const double a21 = (e1 - e0) / 0.001, a22 = (e2 - e0) / 0.001;
      const double det = a11 * a22 - a12 * a21;
      // With no usable determinant the step cannot be solved, and the current estimate is kept.
      if (det == 0 || !std::isfinite(det)) break;
      // Cramer's rule for the 2 by 2 system. Both corrections use the same dn and de, measured
      // before either coordinate moves.
      lat += (dn * a22 - a12 * de) / det;
      lon += (a11 * de - a21 * dn) / det;
      // Keeps an overshooting step inside the poles and within 90 degrees of the meridian, so the
      // next round starts from a usable place.
      if (lat > 90) lat = 90;
      if (lat < -90) lat = -90;
      if (lon > cm + 90) lon = cm + 90;
      if (lon < cm - 90) lon = cm - 90;
    }
  }
  *latitude = lat;
  *longitude = lon;
}

int ConvertLatLontoUTM(DPOINT* point, int zone, char zoneText[8], long hemisphere) {
  double northing = 0, easting = 0;
  LLtoUTM(CL_WGS84, point->y, point->x, &northing, &easting, zone, zoneText, hemisphere);
  point->x = easting;
  point->y = northing;
  return 0;
}

void ConvertUTMtoLatLon(DPOINT* point, int zone, long hemisphere) {
  double latitude = 0, longitude = 0;
  UTMtoLL(CL_WGS84, point->y, point->x, zone, hemisphere, &latitude, &longitude);
  point->x = longitude;
  point->y = latitude;
}

int Convert_Geodetic_To_UTM(double latitude, double longitude, int zone, int* zoneNumber, int, double* easting,
                            double* northing, long hemisphere) {
  char text[8] = "";
  LLtoUTM(CL_WGS84, latitude, longitude, northing, easting, zone, text, hemisphere);
  // The text looks like "17T"; atoi stops at the letter and returns 17, the zone the point lies
  // in, which may differ from the zone used for the coordinates.
  if (zoneNumber != nullptr) *zoneNumber = std::atoi(text);
  return 0;
}

namespace {

// The cell of the grid correction file held in memory.
struct CORRECTION_CELL {
  // False until a record has been read in full; ConvertUTMtoLatLon_grid does nothing without a
  // held cell unless told to reload.
  bool held;
  // Inclusive bounds, the base point subtracted before the transform, then per output axis a
  // constant a, a factor b for the same axis and a factor c for the other axis.
  double xMin, yMin, xMax, yMax, basX, basY, a1, b1, c1, a2, b2, c2;
};
CORRECTION_CELL s_correction;

constexpr int CORRECTION_HEADER_BYTES = 100;
constexpr int CORRECTION_RECORD_MAX = 4096;

bool s_bInCell(const CORRECTION_CELL& c, const DPOINT* p) {
  return p->x >= c.xMin && p->x <= c.xMax && p->y >= c.yMin && p->y <= c.yMax;
}

// Reads the cell of the file that holds the point into s_correction; false when the file is
// missing or malformed or the point lies outside its cells.
bool s_bLoadCorrectionCell(const DPOINT* p) {
  char name[200];
  // The folder and file name are joined directly, so QSVPath must end in its own separator.
  std::snprintf(name, sizeof name, "%sLLTRAN.txt", QSVPath);
  FILE* f = db_fopen(name, "rb");
  if (f == nullptr) return false;
  // The extra zeroed byte terminates the text for sscanf, as fread adds no terminator.
  char header[CORRECTION_HEADER_BYTES + 1] = {};
  bool ok = std::fread(header, 1, CORRECTION_HEADER_BYTES, f) == CORRECTION_HEADER_BYTES;
  int n = 0, length = 0;
  double width = 0, height = 0, x0 = 0, y0 = 0;
  ok = ok && std::sscanf(header, "%i %i %lf %lf %lf %lf", &n, &length, &width, &height, &x0, &y0) == 6;
  // Checked before use: the sizes divide below, and a record must be longer than the 2 bytes
  // skipped when parsing.
  ok = ok && n >= 0 && length > 2 && length <= CORRECTION_RECORD_MAX && width > 0 && height > 0 &&
       std::isfinite(width) && std::isfinite(height) && std::isfinite(x0) && std::isfinite(y0);
  double column = 0, row = 0;
  if (ok) {
    column = std::trunc((p->x - x0) / width);
    row = std::trunc((p->y - y0) / height);
    // The range is tested while the values are still doubles, so the integer conversions below
    // cannot overflow.
    ok = std::isfinite(column) && std::isfinite(row) && column >= 0 && row >= 0 && column <= n && row <= n;
  }
  char* record = nullptr;
  if (ok) {
    const long long cell = static_cast<long long>(column) + static_cast<long long>(row) * n;
    // Records have a fixed length and follow the header row by row. With n = 10 and length = 120,
    // column 3 of row 2 is cell 23, at byte 100 + 2760 = 2860.
    const long long offset = CORRECTION_HEADER_BYTES + cell * length;
    record = static_cast<char*>(cl_trymalloc(static_cast<size_t>(length) + 1));
    // fseek takes a long, which may be 32 bits wide, hence the limit on the offset.
    ok = record != nullptr && offset <= 0x7FFFFFFFLL && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
         std::fread(record, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length);
  }
  db_fclose(f);
  if (ok) {
    record[length] = '\0';
    CORRECTION_CELL c{};
    double unused = 0;
    // Parses into a local cell, so a bad record leaves the previously held cell untouched. A
    // thirteenth number is read if present but not required.
    ok = std::sscanf(record + 2, "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &c.xMin, &c.yMin, &c.xMax,
                     &c.yMax, &c.basX, &c.basY, &c.a1, &c.b1, &c.c1, &c.a2, &c.b2, &c.c2, &unused) >= 12;
    if (ok) {
      c.held = true;
      s_correction = c;
    }
  }
  if (record != nullptr) cl_free(record);
  return ok;
}

}  // namespace

// With reload 0 the file is opened only when a held cell does not contain the point, so the first
// call for a card must pass a nonzero reload.
void ConvertUTMtoLatLon_grid(DPOINT* p, int reload) {
  if (reload == 0) {
    if (!s_correction.held) return;
    if (!s_bInCell(s_correction, p)) {
      if (!s_bLoadCorrectionCell(p)) return;
    }
  } else if (!s_bLoadCorrectionCell(p)) {
    return;
  }
  const CORRECTION_CELL& c = s_correction;
  // The cell was picked from the header's spacing, but the bounds come from the record itself, so
  // the point is tested against them before it is changed.
  if (!s_bInCell(c, p)) return;
  // Copies are needed because p->x is overwritten before p->y is computed from both old values.
  const double x = p->x, y = p->y;
  p->x = (y - c.basY) * c.c1 + (x - c.basX) * c.b1 + c.a1;
  p->y = (x - c.basX) * c.c2 + (y - c.basY) * c.b2 + c.a2;
}

// Clears held too, so calls with reload 0 leave points unchanged until a reload succeeds.
void ClGridCorrectionReset(void) { s_correction = CORRECTION_CELL{}; }
