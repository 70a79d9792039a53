// WMM2015 point calculation: geodetic to spherical coordinates on the WGS 84 ellipsoid, the
// Schmidt quasi-normalised associated Legendre functions and their derivatives by recursion,
// the time-adjusted coefficients, the field's radial, theta and phi components (with the
// special recursion at the geographic poles), and their rotation to the geodetic frame.
//
// The working arrays are the call's own, so calls from several tasks do not share state.
#include "board/navmath/u_magvar.h"

#include <cmath>

#include "board/u_magvar_wmm2015.h"

namespace {

constexpr int s_nMaxOrder = 12;
constexpr int s_nSize = s_nMaxOrder + 1;

static_assert(U_MAGVAR_dModelEpoch == 2015.0, "the time base below counts from 2015.0");

// Years per second (one year = 31,556,925.97 s); 45 years from 1970 to the epoch.
constexpr double s_dYearsPerSecond = 3.168876464081849e-8;
constexpr double s_dEpochYears = 45.0;
constexpr double s_dModelLife = 5.0;
constexpr double s_dDegreesToRadians = 0.017453292519944444;
constexpr double s_dRadiansToDegrees = 57.29577951307855;

// WGS 84 in kilometres: a = 6378.137, b = 6356.7523142; the reference radius 6371.2.
constexpr double s_dA2 = 40680631.59076899;
constexpr double s_dB2 = 40408299.98408706;
constexpr double s_dC2 = 272331.6066819355;  // a^2 - b^2
constexpr double s_dA4 = 1654913786623872.3;
constexpr double s_dC4 = 22083079019902.25;  // a^4 - b^4
constexpr double s_dRe = 6371.2;

// The recursion factors k[m][n] = ((n - 1)^2 - m^2) / ((2n - 1)(2n - 3)), k[1][1] = 0.
struct RECURSION {
  double k[s_nSize][s_nSize];
};

constexpr RECURSION s_MakeRecursion() {
  RECURSION r{};
  for (int n = 1; n <= s_nMaxOrder; n++) {
    for (int m = 0; m <= n; m++) {
      r.k[m][n] = static_cast<double>((n - 1) * (n - 1) - m * m) / static_cast<double>((2 * n - 1) * (2 * n - 3));
    }
  }
  r.k[1][1] = 0.0;
  return r;
}

constexpr RECURSION s_Recursion = s_MakeRecursion();

}  // namespace

void U_MAGVAR_vField(double alt, double lat, double lon, U32 u32time, double* pdNorth, double* pdEast,
                     double* pdDown) {
  const double(&k)[s_nSize][s_nSize] = s_Recursion.k;
  double dt = u32time * s_dYearsPerSecond - s_dEpochYears;
  if (dt < 0.0) dt = 0.0;
  if (dt > s_dModelLife) dt = s_dModelLife;

  double rlon = lon * s_dDegreesToRadians;
  double rlat = lat * s_dDegreesToRadians;
  double srlon = std::sin(rlon);
  double srlat = std::sin(rlat);
  double crlon = std::cos(rlon);
  double crlat = std::cos(rlat);
  double srlat2 = srlat * srlat;
  double crlat2 = crlat * crlat;

  double sp[s_nSize] = {};
  double cp[s_nSize] = {};
  sp[0] = 0.0;
  cp[0] = 1.0;
  sp[1] = srlon;
  cp[1] = crlon;
  for (int m = 2; m <= s_nMaxOrder; m++) {
    sp[m] = sp[1] * cp[m - 1] + cp[1] * sp[m - 1];
    cp[m] = cp[1] * cp[m - 1] - sp[1] * sp[m - 1];
  }

  // Geodetic to spherical: radius r, geocentric colatitude (ct, st), rotation (ca, sa).
  double q = std::sqrt(s_dA2 - s_dC2 * srlat2);
  double q1 = alt * q;
  double q2 = ((q1 + s_dA2) / (q1 + s_dB2)) * ((q1 + s_dA2) / (q1 + s_dB2));
  double ct = srlat / std::sqrt(q2 * crlat2 + srlat2);
  double st = std::sqrt(1.0 - ct * ct);
  double r2 = alt * alt + 2.0 * q1 + (s_dA4 - s_dC4 * srlat2) / (q * q);
  double r = std::sqrt(r2);
  double d = std::sqrt(s_dA2 * crlat2 + s_dB2 * srlat2);
  double ca = (alt + d) / r;
  double sa = s_dC2 * crlat * srlat / (r * d);

  double p[s_nSize][s_nSize] = {};
  double dp[s_nSize][s_nSize] = {};
  double pp[s_nSize] = {};
  p[0][0] = 1.0;
  dp[0][0] = 0.0;
  pp[0] = 1.0;

  double aor = s_dRe / r;
  double ar = aor * aor;
  double br = 0.0, bt = 0.0, bp = 0.0, bpp = 0.0;
  for (int n = 1; n <= s_nMaxOrder; n++) {
    ar = ar * aor;
    for (int m = 0; m <= n; m++) {
      if (n == m) {
        p[m][n] = st * p[m - 1][n - 1];
        dp[m][n] = st * dp[m - 1][n - 1] + ct * p[m - 1][n - 1];
      } else if (n == 1 && m == 0) {
        p[m][n] = ct * p[m][n - 1];
        dp[m][n] = ct * dp[m][n - 1] - st * p[m][n - 1];
      } else {
        double p2 = m > n - 2 ? 0.0 : p[m][n - 2];
        double dp2 = m > n - 2 ? 0.0 : dp[m][n - 2];
        p[m][n] = ct * p[m][n - 1] - k[m][n] * p2;
        dp[m][n] = ct * dp[m][n - 1] - st * p[m][n - 1] - k[m][n] * dp2;
      }
      double gnm = c[m][n] + dt * cd[m][n];
      double hnm = m != 0 ? c[n][m - 1] + dt * cd[n][m - 1] : 0.0;
      double par = ar * p[m][n];
      double temp1 = gnm * cp[m] + hnm * sp[m];
      double temp2 = gnm * sp[m] - hnm * cp[m];
      bt = bt - ar * temp1 * dp[m][n];
      bp += m * temp2 * par;
      br += (n + 1) * temp1 * par;
      // At the geographic poles the phi component comes from its own recursion.
      if (st == 0.0 && m == 1) {
        pp[n] = n == 1 ? pp[n - 1] : ct * pp[n - 1] - k[m][n] * pp[n - 2];
        bpp += m * temp2 * ar * pp[n];
      }
    }
  }
  bp = st == 0.0 ? bpp : bp / st;

  *pdNorth = -bt * ca - br * sa;
  *pdEast = bp;
  *pdDown = bt * sa - br * ca;
}

double dMagneticVariation(double alt, double lat, double lon, U32 u32time) {
  double north, east, down;
  U_MAGVAR_vField(alt, lat, lon, u32time, &north, &east, &down);
  return std::atan2(east, north) * s_dRadiansToDegrees;
}
