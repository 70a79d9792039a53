// The chart engine's navigation mathematics and view-range snapping.
#include "engine/nv/nv_math.h"

#include <cmath>
#include <cstdint>

// Indexed by whole degrees of latitude: 88 entries for 0 to 87, and entry 60 is 0.4972.
// nv_DistCorrection takes its factor straight from here without interpolating, so the table must
// reach the highest latitude that s_bLatitudeOk lets through, after rounding.
const FLOAT KlatTable[NV_KLAT_ENTRIES] = {
    1.0015, 1.0013, 1.0008, 0.9999, 0.9988, 0.9974, 0.9957, 0.9936, 0.9913, 0.9886, 0.9857,
    0.9824, 0.9789, 0.975, 0.9709, 0.9664, 0.9617, 0.9567, 0.9513, 0.9457, 0.9398, 0.9336,
    0.9271, 0.9204, 0.9133, 0.906, 0.8984, 0.8905, 0.8824, 0.8739, 0.8653, 0.8563, 0.8471,
    0.8376, 0.8279, 0.8179, 0.8077, 0.7973, 0.7866, 0.7756, 0.7644, 0.753, 0.7414, 0.7295,
    0.7174, 0.7051, 0.6926, 0.6799, 0.6669, 0.6538, 0.6405, 0.6269, 0.6132, 0.5993, 0.5852,
    0.571, 0.5565, 0.542, 0.5272, 0.5123, 0.4972, 0.482, 0.4666, 0.4511, 0.4355, 0.4197, 0.4038,
    0.3878, 0.3716, 0.3554, 0.339, 0.3226, 0.306, 0.2894, 0.2726, 0.2558, 0.2389, 0.222, 0.2049,
    0.1878, 0.1707, 0.1535, 0.1362, 0.1189, 0.1016, 0.0842, 0.0668, 0.0493,
};

namespace {

// The engine's constants, each the double of the decimal form written here (pi and pi/2 to
// ten digits): stored navigation data and chart bounds depend on them exactly.
constexpr FLOAT kDegToRad = 0.017453292519944003;
// Half of kDegToRad, so that the sum of two latitudes times this is their mean in radians.
constexpr FLOAT kHalfDegToRad = 0.008726646259972002;
constexpr FLOAT kRadToDeg = 57.29577951308;
constexpr FLOAT kHalfPi = 1.570796327;
constexpr FLOAT kPi = 3.141592654;
constexpr FLOAT kTwoPi = 6.283185308;
// kLatReduction and kLatExpansion are reciprocals to the digits written. nv_DegrToMeter applies
// the first and nv_MeterToDegr undoes it with the second, so changing one alone breaks the round
// trip.
constexpr FLOAT kLatReduction = 0.9932811555305968;
constexpr FLOAT kLatExpansion = 1.0067642927;
constexpr FLOAT kRadius = 6378388.0;
constexpr FLOAT kInvRadius = 1.5677942451917318e-07;
// kRadius times kDegToRad, the metres of easting in one degree of longitude; kDegLonPerMetre is
// its reciprocal. A change of radius has to reach kInvRadius and both of these as well.
constexpr FLOAT kMetresPerDegLon = 111323.8715697006;
constexpr FLOAT kDegLonPerMetre = 8.982799339438115e-06;
constexpr FLOAT kOneSixtieth = 0.016666666666666666;
constexpr FLOAT kOne3600th = 0.0002777777777777778;
constexpr FLOAT kOneNinetieth = 0.011111111111111112;
constexpr FLOAT kInvLn2 = 1.4426950420544162;
constexpr FLOAT kEpsilon = 2.220446049250313e-16;

constexpr FLOAT kMaxLongitude = 180.0;
constexpr FLOAT kMaxAngle = 360.0;
constexpr FLOAT kMinTimeToGoSpeed = 0.1;  // knots
constexpr FLOAT kFuelFactor = 0.19;

// Range checks that a NaN fails.
bool s_bLatitudeOk(FLOAT lat) { return std::fabs(lat) <= NV_MAX_LATITUDE; }
bool s_bLongitudeOk(FLOAT lon) { return std::fabs(lon) <= kMaxLongitude; }
bool s_bAngleOk(FLOAT a) { return std::fabs(a) <= kMaxAngle; }
bool s_bNorthingOk(S32 y) { return y >= -NV_MAX_NORTHING && y <= NV_MAX_NORTHING; }
bool s_bEastingOk(S32 x) { return x >= -NV_MAX_EASTING && x <= NV_MAX_EASTING; }

// The rhumb-line distance in nautical miles between two checked positions for a known course.
FLOAT s_dRhumbDistance(const POSITION* from, const POSITION* to, FLOAT course) {
  // Courses within 5 degrees of 90 or 270 skip this branch, because their cosine is close to zero
  // and would blow up the latitude difference. Course 93 gives |87 - 90| = 3 and skips it; course
  // 0 gives 90 and stays.
  if (std::fabs(std::fabs(course - 180.0) - 90.0) > 5.0) {
    return std::fabs((to->lat - from->lat) * 60.0 / std::cos(course * kDegToRad));
  }
  // Within 5 degrees of east or west: the departure along the mean latitude.
  const FLOAT c = std::cos((from->lat + to->lat) * kHalfDegToRad);
  FLOAT lonFrom = std::fmod(from->lon, 360.0);
  if (lonFrom < 0.0) lonFrom += 360.0;
  FLOAT lonTo = std::fmod(to->lon, 360.0);
  if (lonTo < 0.0) lonTo += 360.0;
  // Both longitudes are in 0 to 360 by now, and the steps below choose the shorter way round. From
  // 179 to -179 is 179 to 181, a delta of 2 degrees and not 358.
  FLOAT delta = std::fmod(lonTo - lonFrom, 360.0);
  if (delta > 180.0) {
    delta -= 360.0;
  } else if (delta < -180.0) {
    delta += 360.0;
  }
  // Degrees of longitude times 60 are nautical miles only on the equator; the factor c shrinks
  // them to the mean latitude, and the sine turns the east-west part into the length along the
  // course.
  return std::fabs(delta * 60.0 / std::sin(course * kDegToRad) * c);
}

// Whole degrees and decimal minutes of one coordinate.
void s_vSplitDegrees(FLOAT value, FLOAT* deg, FLOAT* min) {
  FLOAT whole;
  // modf truncates towards zero and gives both parts the sign of the value: -5.5 becomes -5
  // degrees and -30 minutes.
  const FLOAT frac = std::modf(value, &whole);
  FLOAT minutes = frac * 60.0;
  // Carries a full 60 minutes into the degrees, so the minutes stay strictly between -60 and 60,
  // as nv_GeographicToMeters demands.
  if (minutes >= 60.0) {
    minutes = 0.0;
    whole += 1.0;
  } else if (minutes <= -60.0) {
    minutes = 0.0;
    whole -= 1.0;
  }
  *deg = whole;
  *min = minutes;
}

// The input checks shared by the position along a bearing and the centred square.
ERRORCODE s_eCheckPolar(const POINT* origin, FLOAT distance, FLOAT bearing) {
  if (!s_bNorthingOk(origin->y)) return NV_ERR_LATITUDE;
  if (!s_bEastingOk(origin->x)) return NV_ERR_LONGITUDE;
  if (!s_bAngleOk(bearing)) return NV_ERR_ANGLE;
  // Written as a negated range so that a NaN distance is refused too.
  if (!(distance >= 0.0 && distance <= NV_MAX_DISTANCE)) return NV_ERR_DISTANCE;
  return ENG_SUCCESS;
}

}  // namespace

// Projects degrees to Mercator metres. The latitude comes first: if it fails, y is 0 and x is left
// untouched; if only the longitude fails, y is already valid and x is 0.
ERRORCODE nv_DegrToMeter(const POSITION* in, POINT* out) {
  if (!s_bLatitudeOk(in->lat)) {
    out->y = 0;
    return NV_ERR_LATITUDE;
  }
  // Flattens the latitude for the ellipsoid before the spherical Mercator formula on the next
  // line, where the equator gives tan(pi/4) = 1, a logarithm of 0 and so a northing of 0.
  const FLOAT psi = std::atan(kLatReduction * std::tan(in->lat * kDegToRad));
  out->y = static_cast<S32>(std::lrint(kRadius * std::log(std::tan((psi + kHalfPi) * 0.5))));
  if (!s_bLongitudeOk(in->lon)) {
    out->x = 0;
    return NV_ERR_LONGITUDE;
  }
  long x = std::lrint(in->lon * kMetresPerDegLon);
  // Rounding to whole metres at 180 degrees could step past the limit; the clamp keeps the result
  // acceptable to s_bEastingOk when it is converted back.
  if (x > NV_MAX_EASTING) x = NV_MAX_EASTING;
  if (x < -NV_MAX_EASTING) x = -NV_MAX_EASTING;
  out->x = static_cast<S32>(x);
  return ENG_SUCCESS;
}

ERRORCODE nv_MeterToDegr(const POINT* in, POSITION* out) {
  if (!s_bNorthingOk(in->y)) {
    out->lat = 0.0;
    return NV_ERR_LATITUDE;
  }
  // The equator is set directly because kHalfPi has only ten digits: the formula below would leave
  // about -1.2e-8 degrees instead of 0.
  if (in->y == 0) {
    out->lat = 0.0;
  } else {
    out->lat = std::atan(std::tan(2.0 * std::atan(std::exp(in->y * kInvRadius)) - kHalfPi) * kLatExpansion) *
               kRadToDeg;
  }
  if (!s_bEastingOk(in->x)) {
    out->lon = 0.0;
    return NV_ERR_LONGITUDE;
  }
  FLOAT lon = in->x * kDegLonPerMetre;
  if (lon > kMaxLongitude) lon = kMaxLongitude;
  if (lon < -kMaxLongitude) lon = -kMaxLongitude;
  out->lon = lon;
  return ENG_SUCCESS;
}

// Returns the course on the Mercator plane, where a line of constant course is straight, clockwise
// from north. Identical points give angle 0 with the code NV_SAME_POINTS.
ERRORCODE nv_RouteAngle(const POINT* from, const POINT* to, FLOAT* angle) {
  if (!s_bNorthingOk(from->y) || !s_bNorthingOk(to->y) || !s_bEastingOk(from->x) || !s_bEastingOk(to->x)) {
    *angle = 0.0;
    return NV_ERR_ROUTE_POINT;
  }
  S64 dx = static_cast<S64>(to->x) - from->x;
  if (dx > NV_MAX_EASTING || dx < -NV_MAX_EASTING) {
    // The way across the 180-degree meridian is shorter.
    dx = dx > 0 ? dx - NV_CIRCUMFERENCE : NV_CIRCUMFERENCE + dx;
  }
  const FLOAT fdx = static_cast<FLOAT>(dx);
  const FLOAT dy = static_cast<FLOAT>(static_cast<S64>(to->y) - from->y);
  // The inputs are whole metres, so these epsilon tests amount to tests for zero. A zero dy has to
  // be handled here, before the division by it.
  if (std::fabs(dy) < kEpsilon) {
    if (std::fabs(fdx) < kEpsilon) {
      *angle = 0.0;
      return NV_SAME_POINTS;
    }
    *angle = fdx > kEpsilon ? 90.0 : 270.0;
    return ENG_SUCCESS;
  }
  FLOAT a = std::atan(fdx / dy);
  // atan covers only half a turn, so the signs pick the quadrant. With dx and dy of 1 and -1, -45
  // becomes 135; with -1 and 1 it becomes 315. Due north becomes a whole turn, which nv_RoundTo360
  // folds back to about 0.
  if (dy < kEpsilon) {
    a += kPi;
  } else if (a < kEpsilon) {
    a += kTwoPi;
  }
  *angle = nv_RoundTo360(a * kRadToDeg);
  return ENG_SUCCESS;
}

ERRORCODE nv_GeoRouteAngle(const POSITION* from, const POSITION* to, FLOAT* angle) {
  POINT a, b;
  ERRORCODE e = nv_DegrToMeter(from, &a);
  if (ENG_bIsError(e)) {
    *angle = 0.0;
    return e;
  }
  e = nv_DegrToMeter(to, &b);
  if (ENG_bIsError(e)) {
    *angle = 0.0;
    return e;
  }
  return nv_RouteAngle(&a, &b, angle);
}

// The course is taken as given and not checked against the two positions; it should be the
// rhumb-line course between them, such as nv_GeoRouteAngle returns.
ERRORCODE nv_CalcDistance(const POSITION* from, const POSITION* to, FLOAT course, FLOAT* distance) {
  if (!s_bLatitudeOk(from->lat) || !s_bLatitudeOk(to->lat)) {
    *distance = 0.0;
    return NV_ERR_LATITUDE;
  }
  if (!s_bLongitudeOk(from->lon) || !s_bLongitudeOk(to->lon)) {
    *distance = 0.0;
    return NV_ERR_LONGITUDE;
  }
  if (!s_bAngleOk(course)) {
    *distance = 0.0;
    return NV_ERR_ANGLE;
  }
  *distance = s_dRhumbDistance(from, to, course);
  return ENG_SUCCESS;
}

ERRORCODE nv_CalcRngBrg(const POINT* from, const POINT* to, FLOAT variation, RANGEBEARING* out) {
  if (!s_bAngleOk(variation)) return NV_ERR_ANGLE;
  FLOAT angle = 0.0;
  ERRORCODE e = nv_RouteAngle(from, to, &angle);
  // The uncorrected course is stored before the remaining steps, so if a later conversion fails,
  // fBearing holds it and fDistance is unwritten.
  out->fBearing = angle;
  if (ENG_bIsError(e)) return e;
  POSITION a, b;
  e = nv_MeterToDegr(from, &a);
  if (ENG_bIsError(e)) return e;
  e = nv_MeterToDegr(to, &b);
  if (ENG_bIsError(e)) return e;
  // The distance needs the true course, so it is worked out before the variation is taken off. A
  // course of 10 with variation 15 gives -5, reported as 355.
  const FLOAT distance = s_dRhumbDistance(&a, &b, angle);
  FLOAT bearing = std::fmod(angle - variation, 360.0);
  if (bearing < 0.0) bearing += 360.0;
  out->fBearing = bearing;
  out->fDistance = distance;
  return e;
}

ERRORCODE nv_PolarToGeographic(POINT origin, FLOAT distance, FLOAT bearing, POINT* out) {
  ERRORCODE e = s_eCheckPolar(&origin, distance, bearing);
  if (e != ENG_SUCCESS) return e;
  POSITION p;
  e = nv_MeterToDegr(&origin, &p);
  if (ENG_bIsError(e)) return e;
  // Bearings are taken modulo a whole turn, so that -90 and 270, 360 and 0 agree.
  FLOAT b = nv_RoundTo360(bearing);
  // A tiny negative bearing can round up to exactly 360 in nv_RoundTo360; without this step the
  // quadrant q would be 4 and match no case below.
  if (b >= 360.0) b -= 360.0;
  // A is the angle from the east-west axis, 0 to 90 degrees, so its sine gives the north-south
  // part. Bearing 120 gives A = 30 and q = 1: half the arc southwards, the rest eastwards.
  const FLOAT A = std::fabs(std::fabs(b - 180.0) - 90.0) * kDegToRad;
  const SINT q = static_cast<SINT>(std::fabs(b * kOneNinetieth));
  const FLOAT arc = distance * kOneSixtieth;
  const FLOAT dLat = std::sin(A) * arc;
  POSITION target;
  target.lat = (q == 0 || q == 3) ? p.lat + dLat : p.lat - dLat;
  // The east-west part is divided by the cosine of the mean latitude, since a degree of longitude
  // shrinks away from the equator. That is why the target latitude must be known first.
  const FLOAT dLon = std::cos(A) * arc / std::cos((p.lat + target.lat) * kHalfDegToRad);
  target.lon = nv_Coangle((q == 0 || q == 1) ? p.lon + dLon : p.lon - dLon);
  return nv_DegrToMeter(&target, out);
}

// halfSide is in nautical miles and becomes the same number of degrees in latitude and longitude:
// 30 gives 0.5 each way. The longitudes wrap, so around a centre at 179.8 the left corner is at
// 179.3 and the right one at -179.7; callers cannot rely on left x being below right x.
ERRORCODE nv_CenteredSquare(POINT centre, FLOAT halfSide, POINT* lowerLeft, POINT* upperRight) {
  ERRORCODE e = s_eCheckPolar(&centre, halfSide, 0.0);
  if (e != ENG_SUCCESS) return e;
  POSITION p;
  e = nv_MeterToDegr(&centre, &p);
  if (ENG_bIsError(e)) return e;
  const FLOAT s = halfSide * kOneSixtieth;
  const POSITION ll{p.lat - s, nv_Coangle(p.lon - s)};
  const POSITION ur{p.lat + s, nv_Coangle(p.lon + s)};
  e = nv_DegrToMeter(&ll, lowerLeft);
  if (e != ENG_SUCCESS) return e;
  return nv_DegrToMeter(&ur, upperRight);
}

ERRORCODE nv_MiddlePosition(const POSITION* a, const POSITION* b, POSITION* middle) {
  if (!s_bLatitudeOk(a->lat) || !s_bLatitudeOk(b->lat)) return NV_ERR_LATITUDE;
  if (!s_bLongitudeOk(a->lon) || !s_bLongitudeOk(b->lon)) return NV_ERR_LONGITUDE;
  middle->lat = (a->lat + b->lat) * 0.5;
  // The plain mean is right when both longitudes lie on one side of 0 or are at most half a turn
  // apart. Otherwise, 170 and -160 become 170 and 200, with the mean 185 wrapped to -175.
  if ((a->lon > kEpsilon && b->lon > kEpsilon) || (a->lon < kEpsilon && b->lon < kEpsilon) ||
      std::fabs(a->lon) + std::fabs(b->lon) <= 180.0) {
    middle->lon = (a->lon + b->lon) * 0.5;
  } else {
    // On either side of 0 and more than half a turn apart: the middle lies across 180.
    middle->lon = nv_Coangle((nv_RoundTo360(a->lon) + nv_RoundTo360(b->lon)) * 0.5);
  }
  return ENG_SUCCESS;
}

// Averages in degrees, not metres, because northing does not grow evenly with latitude: the mean
// of two northings is not the northing of the mean latitude.
ERRORCODE nv_MiddleMMPosition(const POINT* a, const POINT* b, POINT* middle) {
  POSITION pa, pb, pm;
  ERRORCODE e = nv_MeterToDegr(a, &pa);
  if (ENG_bIsError(e)) return e;
  e = nv_MeterToDegr(b, &pb);
  if (ENG_bIsError(e)) return e;
  e = nv_MiddlePosition(&pa, &pb, &pm);
  if (ENG_bIsError(e)) return e;
  return nv_DegrToMeter(&pm, middle);
}

ERRORCODE nv_MetersToGeographic(const POINT* in, GEOGRAPHIC_POSITION* out) {
  POSITION p;
  const ERRORCODE e = nv_MeterToDegr(in, &p);
  if (ENG_bIsError(e)) return e;
  s_vSplitDegrees(p.lat, &out->fLatDeg, &out->fLatMin);
  s_vSplitDegrees(p.lon, &out->fLonDeg, &out->fLonMin);
  // The fraction of a minute stays in the minutes, so the seconds are zero: 50.5125 degrees is
  // stored as 50 and 30.75.
  out->fLatSec = 0.0;
  out->fLonSec = 0.0;
  return e;
}

ERRORCODE nv_GeographicToMeters(POINT* out, const GEOGRAPHIC_POSITION* in) {
  if (!(std::fabs(in->fLatMin) < 60.0) || !(std::fabs(in->fLatSec) < 60.0)) return NV_ERR_LATITUDE;
  if (!(std::fabs(in->fLonMin) < 60.0) || !(std::fabs(in->fLonSec) < 60.0)) return NV_ERR_LONGITUDE;
  // Each part is added with its own sign, matching what s_vSplitDegrees produces: -5.5 must come
  // in as -5 and -30, while -5 and +30 would mean -4.5. The range of the sum is left to
  // nv_DegrToMeter.
  const POSITION p{in->fLatSec * kOne3600th + in->fLatMin * kOneSixtieth + in->fLatDeg,
                   in->fLonSec * kOne3600th + in->fLonMin * kOneSixtieth + in->fLonDeg};
  return nv_DegrToMeter(&p, out);
}

ERRORCODE nv_SessToDecm(SINT degrees, SINT minutes, SINT seconds, FLOAT* value) {
  // One negative part makes the whole value negative, unlike in nv_GeographicToMeters: -5, 30, 0
  // gives -5.5, and 0, -30, 0 gives -0.5, which degrees alone could not express.
  const bool bNegative = degrees < 0 || minutes < 0 || seconds < 0;
  // Widened before negating, since the lowest SINT has no positive counterpart in its own type.
  const S64 d = degrees < 0 ? -static_cast<S64>(degrees) : degrees;
  const S64 m = minutes < 0 ? -static_cast<S64>(minutes) : minutes;
  const S64 s = seconds < 0 ? -static_cast<S64>(seconds) : seconds;
  if (d > 360 || m > 59 || s > 59 || (d == 360 && (m != 0 || s != 0))) {
    *value = 0.0;
    return NV_ERR_ANGLE;
  }
  const FLOAT v = static_cast<FLOAT>(s) * kOne3600th + static_cast<FLOAT>(m) * kOneSixtieth + static_cast<FLOAT>(d);
  *value = bNegative ? -v : v;
  return ENG_SUCCESS;
}

ERRORCODE nv_CalcTimeToGo(const FLOAT* distance, FLOAT speed, TIMETOGO* out) {
  // Cleared first, so the early returns below leave a time of zero.
  out->lHours = 0;
  out->cMinutes = 0;
  out->cSeconds = 0;
  if (!(std::fabs(speed) >= kMinTimeToGoSpeed)) return NV_SPEED_TOO_LOW;
  const FLOAT d = *distance;
  if (!(d >= 0.0) || std::isinf(d)) return NV_ERR_DISTANCE;
  if (d <= kEpsilon) return ENG_SUCCESS;
  const FLOAT t = d / std::fabs(speed);
  // Tested before the cast to whole hours, which is undefined for values out of range.
  if (t >= static_cast<FLOAT>(INT32_MAX)) {
    // More hours than the record can hold: the largest time it can show.
    out->lHours = INT32_MAX;
    out->cMinutes = 59;
    out->cSeconds = 59;
  } else {
    FLOAT hours;
    // Each step splits off the whole part and scales the rest by 60, and fractions of a second are
    // dropped. 10 miles at 4 knots is 2.5 hours: 2 h, 30 min, 0 s.
    const FLOAT m = std::modf(t, &hours) * 60.0;
    FLOAT minutes;
    const FLOAT secs = std::modf(m, &minutes) * 60.0;
    SLONG lHours = static_cast<SLONG>(hours);
    SINT nMinutes = static_cast<SINT>(minutes);
    SINT nSeconds = static_cast<SINT>(secs);
    if (nSeconds > 59) {
      nSeconds = 0;
      ++nMinutes;
    }
    if (nMinutes > 59) {
      nMinutes = 0;
      ++lHours;
    }
    out->lHours = lHours;
    out->cMinutes = static_cast<SCHAR>(nMinutes);
    out->cSeconds = static_cast<SCHAR>(nSeconds);
  }
  // An overlong distance is only a condition: the time has been filled in all the same.
  return d > NV_MAX_DISTANCE ? NV_DISTANCE_TOO_LONG : ENG_SUCCESS;
}

ERRORCODE nv_DieselConsumption(FLOAT distance, FLOAT speed, FLOAT power, FLOAT* out) {
  if (!(distance >= 0.0) || std::isinf(distance)) {
    *out = 0.0;
    return NV_ERR_DISTANCE;
  }
  ERRORCODE code;
  if (!(std::fabs(speed) >= kEpsilon)) {
    // No speed: no meaningful consumption; the condition tells the caller.
    *out = 0.0;
    code = NV_SPEED_TOO_LOW;
  } else if (!(power >= kEpsilon) || std::isinf(power)) {
    *out = 0.0;
    return NV_ERR_POWER;
  } else {
    *out = std::floor(0.5 + power * kFuelFactor * distance / std::fabs(speed));
    code = ENG_SUCCESS;
  }
  // The result is rounded to a whole number: power 100 over 50 miles at speed 10 gives 100 x 0.19
  // x 50 / 10 = 95. An overlong distance takes precedence over NV_SPEED_TOO_LOW, but a bad power
  // has already returned.
  return distance > NV_MAX_DISTANCE ? NV_DISTANCE_TOO_LONG : code;
}

ERRORCODE nv_CalcAppWind(FLOAT angle, FLOAT speed, FLOAT heading, FLOAT ownSpeed, FLOAT* outSpeed, FLOAT* outAngle,
                         FLOAT* outDirection) {
  FLOAT theta = std::trunc(angle);
  // Turns the angle into a signed one from the bow, so 350 becomes -10.
  if (theta > 180.0) theta -= 360.0;
  if (speed < kEpsilon) {
    *outSpeed = ownSpeed;
    *outAngle = 0.0;
    *outDirection = heading;
  } else if (ownSpeed <= kEpsilon) {
    *outSpeed = speed;
    *outAngle = theta;
    *outDirection = std::fmod(theta + heading + 360.0, 360.0);
  } else {
    // Adds own speed to the wind as components along and across the bow. Own speed 3 with wind 4
    // at 90 degrees gives 3 and 4: speed 5, angle 53, and with heading 300 a direction of 353.
    const FLOAT along = ownSpeed + std::cos(theta * kDegToRad) * speed;
    const FLOAT across = std::sin(theta * kDegToRad) * speed;
    *outSpeed = std::sqrt(along * along + across * across);
    // The angle of the sum vector from the bow, to the nearest whole degree, in (-180, 180].
    FLOAT a = std::round(std::atan2(across, along) * kRadToDeg);
    if (a <= -180.0) a += 360.0;
    *outAngle = a;
    *outDirection = std::fmod(heading + 360.0 + *outAngle, 360.0);
  }
  return ENG_SUCCESS;
}

ERRORCODE nv_DistCorrection(FLOAT latitude, FLOAT* factor) {
  if (!s_bLatitudeOk(latitude)) {
    *factor = 0.0;
    return NV_ERR_LATITUDE;
  }
  *factor = KlatTable[static_cast<SINT>(std::fabs(latitude) + 0.5)];
  return ENG_SUCCESS;
}

// Gives the power of two nearest on the logarithmic scale, not the next one up or down: 5 gives 2
// (from 2.32) and 6 gives 3 (from 2.58). Zero and negative n give 0.
ERRORCODE nv_ExpOfTwo(SINT n, SINT* exponent) {
  *exponent = n <= 0 ? 0 : static_cast<SINT>(std::floor(0.5 + std::log(static_cast<FLOAT>(n)) * kInvLn2));
  return ENG_SUCCESS;
}

FLOAT nv_RoundTo360(FLOAT angle) {
  const FLOAT r = std::fmod(angle, 360.0);
  return r < 0.0 ? r + 360.0 : r;
}

// Folds an angle into -180 to 180, both ends kept as they are: 190 becomes -170, while 180 and
// -180 stay distinct.
FLOAT nv_Coangle(FLOAT angle) {
  const FLOAT r = std::fmod(angle, 360.0);
  if (r > 180.0) return r - 360.0;
  if (r < -180.0) return r + 360.0;
  return r;
}

FLOAT nv_MagHead(FLOAT heading, FLOAT variation) {
  const FLOAT r = std::fmod(heading - variation, 360.0);
  return r < 0.0 ? r + 360.0 : r;
}

FLOAT nv_TrueHead(FLOAT heading, FLOAT variation) {
  const FLOAT r = std::fmod(heading + variation, 360.0);
  return r < 0.0 ? r + 360.0 : r;
}

SLONG nv_AllAround(SLONG easting) {
  const U64 u64Turn = NV_CIRCUMFERENCE;
  // Negated in unsigned arithmetic, so even the lowest SLONG yields its magnitude without
  // overflow.
  U64 m = easting < 0 ? U64{0} - static_cast<U64>(easting) : static_cast<U64>(easting);
  if (m >= u64Turn) m = m <= 2 * u64Turn - 1 ? m - u64Turn : m % u64Turn;
  // A negative easting is counted back from a full turn, so -1 becomes NV_CIRCUMFERENCE - 1. A
  // negative whole number of turns gives NV_CIRCUMFERENCE itself, where a positive one gives 0.
  return easting >= 0 ? static_cast<SLONG>(m) : static_cast<SLONG>(u64Turn - m);
}

// A set flag converts feet to metres, a clear one metres to feet; nv_FathomsMeters follows the
// same sense.
FLOAT nv_FeetMeters(FLOAT value, BOOL flag) {
  return value * (flag ? 0.3048000000012192 : 3.280839895);
}

FLOAT nv_FathomsMeters(FLOAT value, BOOL flag) {
  return value * (flag ? 1.8280867578532185 : 0.54701999);
}

// The flag runs the other way from nv_FeetMeters: set converts kilometres to nautical miles, clear
// nautical miles to kilometres, so 10 with a clear flag gives about 18.52.
FLOAT nv_NMilesKilometers(FLOAT value, BOOL flag) {
  return value * (flag ? 0.5398780945933315 : 1.8522700032);
}

// A set flag converts statute miles to nautical miles, a clear one nautical to statute.
FLOAT nv_NMilesTMiles(FLOAT value, BOOL flag) {
  return value * (flag ? 0.8686663045037588 : 1.1511900425);
}

// A set flag converts litres to US gallons, a clear one gallons to litres.
FLOAT nv_LitersGallons(FLOAT value, BOOL flag) {
  return value * (flag ? 0.26420009458363386 : 3.78501);
}

ERRORCODE ctk2r_GetViewRange(MAPCONTEXT2* map, FLOAT* range) {
  if (map->sMapHeader.iMapId == -1) return CTK_ERR_NO_MAP;
  const FLOAT v = map->sMapView.fRange;
  // The range steps below one mile, each with the band it takes.
  static constexpr FLOAT kSteps[][2] = {
      {0.03125, 0.015625}, {0.0625, 0.03125}, {0.125, 0.0625}, {0.25, 0.0625}, {0.5, 0.0625}, {1.0, 0.0625},
  };
  // Some bands overlap, and the first match wins, so the order of the steps matters: 0.04 lies in
  // the first two bands and becomes 0.03125.
  for (const auto& step : kSteps) {
    if (std::fabs(v - step[0]) <= step[1]) {
      *range = step[0];
      return ENG_SUCCESS;
    }
  }
  // Values outside the bands go to the nearest whole mile: 0.7 becomes 1 and 2.4 becomes 2. Only
  // values below 0.5 reach the branches after it.
  const FLOAT r = std::floor(v + 0.5);
  if (r > 0.0) {
    *range = r;
  } else if (v > 0.3125) {
    // Between the bands of 0.25 and 0.5: the nearer step (a range of 0 would divide by zero).
    *range = v < 0.375 ? 0.25 : 0.5;
  } else {
    // Below the smallest band, 0 and negative included: the smallest step.
    *range = 0.03125;
  }
  return ENG_SUCCESS;
}
