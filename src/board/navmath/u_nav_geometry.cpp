// Integer navigation geometry and the screen conversions of the chart and radar views.
#include "board/navmath/u_nav_geometry.h"

#include <array>
#include <cmath>

#include "board/navmath/u_sine_series.h"

namespace {

// Entry i = round(65536 x sin(i degrees)), i = 0..90.
constexpr std::array<S32, 91> anSinTable = U_SINE_aScaledTable<91>(1);
// The table is computed at compile time, so these entries pin both ends of the range: a change to
// the series that shifts one of them stops the build.
static_assert(anSinTable[1] == 1144 && anSinTable[2] == 2287 && anSinTable[3] == 3430 &&
              anSinTable[88] == 65496 && anSinTable[89] == 65526 && anSinTable[90] == 65536);

// Mercator metres per kilometre by latitude band of 65536 m, band 0 at the equator.
constexpr U16 au16ScalingMMPerKm[256] = {
    1019, 1019, 1019, 1019, 1020, 1020, 1021, 1022, 1023, 1023, 1025, 1026, 1027, 1028, 1030, 1031,
    1033, 1035, 1037, 1039, 1041, 1043, 1046, 1048, 1051, 1054, 1057, 1060, 1063, 1066, 1069, 1072,
    1076, 1080, 1083, 1087, 1091, 1095, 1100, 1104, 1109, 1113, 1118, 1123, 1128, 1133, 1138, 1143,
    1149, 1154, 1160, 1166, 1172, 1178, 1184, 1190, 1197, 1203, 1210, 1217, 1224, 1231, 1238, 1245,
    1253, 1261, 1268, 1276, 1284, 1292, 1301, 1309, 1318, 1327, 1335, 1344, 1354, 1363, 1372, 1382,
    1392, 1402, 1412, 1422, 1432, 1443, 1453, 1464, 1475, 1486, 1497, 1509, 1520, 1532, 1544, 1556,
    1568, 1581, 1593, 1606, 1619, 1632, 1645, 1659, 1672, 1686, 1700, 1714, 1728, 1743, 1758, 1773,
    1788, 1803, 1818, 1834, 1850, 1866, 1882, 1898, 1915, 1932, 1949, 1966, 1984, 2001, 2019, 2037,
    2055, 2074, 2093, 2112, 2131, 2150, 2170, 2190, 2210, 2230, 2251, 2272, 2293, 2314, 2335, 2357,
    2379, 2401, 2424, 2447, 2470, 2493, 2517, 2540, 2565, 2589, 2614, 2639, 2664, 2689, 2715, 2741,
    2767, 2794, 2821, 2848, 2876, 2903, 2932, 2960, 2989, 3018, 3047, 3077, 3107, 3137, 3168, 3199,
    3231, 3262, 3294, 3327, 3359, 3393, 3426, 3460, 3494, 3529, 3564, 3599, 3635, 3671, 3707, 3744,
    3781, 3819, 3857, 3895, 3934, 3974, 4013, 4053, 4094, 4135, 4176, 4218, 4261, 4303, 4347, 4390,
    4434, 4479, 4524, 4570, 4616, 4662, 4709, 4757, 4805, 4853, 4902, 4952, 5002, 5053, 5104, 5155,
    5208, 5260, 5314, 5368, 5422, 5477, 5533, 5589, 5646, 5703, 5761, 5820, 5879, 5939, 5999, 6060,
    6122, 6184, 6247, 6311, 6375, 6440, 6506, 6572, 6640, 6707, 6776, 6845, 6915, 6986, 7057, 7129,
};

inline S32 s_nLimit(S64 value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<S32>(value);
}

inline S64 s_s64Limit(__int128 value) {
  if (value > INT64_MAX) return INT64_MAX;
  if (value < INT64_MIN) return INT64_MIN;
  return static_cast<S64>(value);
}

// Negating in unsigned arithmetic gives 2^63 for INT64_MIN, where -value would overflow.
inline U64 s_u64Abs(S64 value) { return value < 0 ? 0 - static_cast<U64>(value) : static_cast<U64>(value); }

// A context's factors as the engine fills them are within +-1024; anything larger is limited
// to 32 bits so that the products below stay within 128 bits.
inline S64 s_s64Factor(SLONG value) { return s_nLimit(static_cast<S64>(value)); }

// Folds the angle into 0..90 and uses sin(-a) = -sin(a) for negative ones. An angle of 210 reads
// entry 30 and returns -32768; -210 returns 32768. The 64-bit parameter leaves room for the 90
// degrees that the cosine adds.
S32 s_nSin64(S64 angle) {
  bool negative = angle < 0;
  S64 a = static_cast<S64>(s_u64Abs(angle) % 360);
  S32 value;
  if (a <= 90) {
    value = anSinTable[static_cast<size_t>(a)];
  } else if (a <= 180) {
    value = anSinTable[static_cast<size_t>(180 - a)];
  } else if (a <= 270) {
    value = -anSinTable[static_cast<size_t>(a - 180)];
  } else {
    value = -anSinTable[static_cast<size_t>(360 - a)];
  }
  return negative ? -value : value;
}

// (S x v + 0x80000) >> 20: a scale of pixels per metre x 2^20 applied with rounding.
inline S64 s_s64Scale(S64 scale, S64 value) {
  // The shift rounds halves upwards: with a scale of 2^19 (half a pixel per metre) 3 gives 2 and
  // -3 gives -1. The product is formed in 128 bits and limited only after the shift.
  return s_s64Limit((static_cast<__int128>(scale) * value + 0x80000) >> 20);
}

// A pixel plus the centre offset, limited to the S32 range.
inline S32 s_nOffset(S64 pixel, S32 offset) { return s_nLimit(s_s64Limit(static_cast<__int128>(pixel) + offset)); }

S32 s_nRadarScale(S32 coordinate, float fPixelsPerMMM) {
  float scaled = static_cast<float>(coordinate) * fPixelsPerMMM;
  // NaN and the limits are tested before the cast, because converting such a float to an integer
  // is undefined. The bound 2147483648 is a power of two and so exact in float, which INT32_MAX is
  // not.
  if (std::isnan(scaled)) return 0;
  if (scaled >= 2147483648.0f) return INT32_MAX;
  if (scaled <= -2147483648.0f) return INT32_MIN;
  return static_cast<S32>(scaled);
}

}  // namespace

S32 U_NAV_nIntLog2_S64(S64 nVal) {
  U64 magnitude = s_u64Abs(nVal);
  S32 bit = 0;
  // Each shift drops one bit until the top bit is alone, so 1000 takes 9 steps; 0 and 1 never
  // enter the loop.
  while (magnitude > 1) {
    magnitude >>= 1;
    bit++;
  }
  return bit;
}

S32 U_NAV_nIntLog2(S32 nVal) { return U_NAV_nIntLog2_S64(nVal); }

S32 U_NAV_nIntSin(S32 nAngle) { return s_nSin64(nAngle); }

// Widened before the addition, since an angle near INT32_MAX plus 90 would overflow 32 bits.
S32 U_NAV_nIntCos(S32 nAngle) { return s_nSin64(static_cast<S64>(nAngle) + 90); }

void U_NAV_vRotatePoint64(const GP_ROTCONTEXT* pRotInfo, S64* ps64X, S64* ps64Y) {
  __int128 c = s_s64Factor(pRotInfo->IntCosAngle);
  __int128 s = s_s64Factor(pRotInfo->IntSinAngle);
  // Both coordinates are copied before either is written, because the y result needs the old x.
  __int128 x = *ps64X;
  __int128 y = *ps64Y;
  *ps64X = s_s64Limit((c * x - s * y + 512) >> 10);
  *ps64Y = s_s64Limit((c * y + s * x + 512) >> 10);
}

void U_NAV_vRotatePoint(const GP_ROTCONTEXT* pRotInfo, POINT* pptBefore, POINT* pptAfter) {
  S64 x = pptBefore->x;
  S64 y = pptBefore->y;
  U_NAV_vRotatePoint64(pRotInfo, &x, &y);
  pptAfter->x = s_nLimit(x);
  pptAfter->y = s_nLimit(y);
}

void U_NAV_vConvertMMToPixel(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, const POINT* pCenterOffset,
                             S32 nPixelsPerMMM) {
  S64 x = pPoint->x;
  S64 y = pPoint->y;
  S64 scale = nPixelsPerMMM;
  // Large scales: the metres take four more bits and the scale four fewer.
  if (scale > 65536) {
    // The rotation rounds to whole units, so multiplying by 16 first keeps sixteenths of a metre.
    // The scaled result stays the same apart from the scale's dropped low bits: 5 m at 2^20
    // becomes 80 at 65536, still 5 pixels.
    x *= 16;
    y *= 16;
    scale >>= 4;
  }
  // The rotation turns about the view centre, so it has to come before the offset moves the
  // origin.
  if (pRotContext != nullptr) U_NAV_vRotatePoint64(pRotContext, &x, &y);
  pPoint->x = s_nOffset(s_s64Scale(scale, x), pCenterOffset->x);
  pPoint->y = s_nOffset(s_s64Scale(scale, y), pCenterOffset->y);
}

void U_NAV_vConvertMMToPixelNoRotation(POINT* pPoint, const POINT* pCenterOffset, S32 nPixelsPerMMM) {
  U_NAV_vConvertMMToPixel(pPoint, nullptr, pCenterOffset, nPixelsPerMMM);
}

void U_NAV_vConvertMMToRadarPixel(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, const POINT* pCenterOffset,
                                  float fPixelsPerMMM) {
  if (pRotContext != nullptr) U_NAV_vRotatePoint(pRotContext, pPoint, pPoint);
  U_NAV_vConvertMMToRadarPixelNoRotation(pPoint, pCenterOffset, fPixelsPerMMM);
}

void U_NAV_vConvertMMToRadarPixelNoRotation(POINT* pPoint, const POINT* pCenterOffset, float fPixelsPerMMM) {
  pPoint->x = s_nOffset(s_nRadarScale(pPoint->x, fPixelsPerMMM), pCenterOffset->x);
  pPoint->y = s_nOffset(s_nRadarScale(pPoint->y, fPixelsPerMMM), pCenterOffset->y);
}

BOOLEAN U_NAV_bDistanceLessThanOrEqual(POINT ptMM, S32 nThresholdMM) {
  S64 threshold = nThresholdMM;
  S64 x = static_cast<S64>(s_u64Abs(ptMM.x));
  S64 y = static_cast<S64>(s_u64Abs(ptMM.y));
  // Also rejects a negative threshold, as x and y are at least 0. Past this test neither side
  // exceeds the threshold, which the shift below relies on.
  if (x > threshold || y > threshold) return FALSE;
  if (x + y <= threshold) return TRUE;
  // Both sides brought to 15 bits, so that the squares fit in 32 bits.
  if (threshold > 32767) {
    // The shift brings the threshold into 16384..32767. For 100000 it is 16 - 14 = 2: the vector
    // (80000, 60000) becomes 20000 and 15000 against 25000, and 625000000 on both sides gives
    // TRUE.
    S32 shift = U_NAV_nIntLog2(nThresholdMM) - 14;
    threshold >>= shift;
    x >>= shift;
    y >>= shift;
  }
  return threshold * threshold >= x * x + y * y ? TRUE : FALSE;
}

U16 U_NAV_u16ScalingMMPerKm(S32 nLatMM) {
  // Adding half a band picks the nearest multiple of 65536, so entry 1 serves 32768..98303 m. The
  // absolute value makes south mirror north, and whatever lies beyond the table takes its last
  // entry.
  U64 band = (s_u64Abs(nLatMM) + 32768) >> 16;
  return au16ScalingMMPerKm[band > 255 ? 255 : band];
}

S16 U_NAV_nHeadingDiff(U16 nHeading1, U16 nHeading2) {
  // The remainder keeps the sign and lies in -359..359, so one correction is enough: 350 and 10
  // give 340, then -20. Opposite headings give 180 in either order, since -180 is moved up as
  // well.
  S32 difference = (static_cast<S32>(nHeading1) - static_cast<S32>(nHeading2)) % 360;
  if (difference > 180) difference -= 360;
  if (difference <= -180) difference += 360;
  return static_cast<S16>(difference);
}

U16 U_NAV_nHeadingSum(U16 nHeading, S16 nOffset) {
  S32 sum = (static_cast<S32>(nHeading) + nOffset) % 360;
  if (sum < 0) sum += 360;
  return static_cast<U16>(sum);
}
