// Chart orientation, speed ranges, auto range and vessel offset.
#include "chart/task/t_chart_orientation.h"

#include <cmath>
#include <mutex>

#include "board/util/u_convert.h"
#include "chart/task/t_chart.h"
#include "core/store/h_database.h"

namespace {

constexpr double PI = 3.14159265358979323846;
// The orientation's memory: the chart task's renders and the view task's chart panes both ask for
// the angle, and the chart task grabs the heading when Course-Up is chosen. All of it is held
// under s_orientationLock; inside it only the data store's reads are called.
std::mutex s_orientationLock;
// The last Course-Up angle taken from navigation, track following or "IPAH"; it is handed out
// again once those have ended.
S32 s_s32ChartOrientationAngle = 0;
// Set at the first sign of navigation and cleared only by the test reset. From then on Course-Up
// without guidance holds the last angle instead of using the boat's heading.
BOOLEAN s_bNavigationHappen = FALSE;
// Marks that the first usable heading has been taken; later headings do not replace it.
BOOLEAN s_bInstaneousHeading = FALSE;
float s_fInstaneousHeading = 0;
BOOLEAN s_bGrabInstaneousHeading = FALSE;  // the heading at the choice of Course-Up
float s_fGrabInstaneousHeading = 0;
// The last three speed ranges, newest first.
S32 s32LastSpeedRange[3] = {0, 0, 0};

bool s_bFloat(const char (&id)[5], float* p, BOOLEAN* pbValid = nullptr) {
  return H_DATABASE_bFetchFloat(FCID(id), p, pbValid, nullptr) == TRUE;
}
bool s_bU32(const char (&id)[5], U32* p, BOOLEAN* pbValid = nullptr) {
  return H_DATABASE_bFetchU32(FCID(id), p, pbValid, nullptr) == TRUE;
}
// The remainder by 3600 drops whole turns only, so the direction stays the same and the cast
// always fits: 3605.4 gives 5. Negative angles stay negative, and NaN or infinity gives 0.
S32 s_s32Round(float f) { return std::isfinite(f) ? static_cast<S32>(lrintf(std::fmod(f, 3600.0f))) : 0; }

double s_dRad(double deg) { return deg * PI / 180.0; }

}  // namespace

// The factor 3.6 turns metres per second into km/h, which the converter then turns into mph.
double T_CHART_dSpeedMph(float fMetresPerSecond) {
  return dGenericConvert(static_cast<double>(fMetresPerSecond) * 3.6, U_KPH, U_MPH);
}

void T_CHART_ORIENTATION_vOrientationChosen(U32 u32Orientation) {
  std::lock_guard<std::mutex> lock(s_orientationLock);
  // Leaving Course-Up drops the grabbed heading, so that the next choice of it takes a new one.
  if (u32Orientation != 2) {
    s_bGrabInstaneousHeading = FALSE;
    return;
  }
  // A repeated choice of Course-Up keeps the first grabbed heading.
  if (s_bGrabInstaneousHeading) return;
  float fHeading = 0, fHdc = 0;
  BOOLEAN bValid = FALSE;
  // "IHDG" decides whether there is a heading at all. Without a valid one nothing is grabbed, and
  // a later call with 2 can still do it. The value itself comes from "IHDC" when that can be read.
  if (s_bFloat("IHDG", &fHeading, &bValid) && bValid) {
    s_bGrabInstaneousHeading = TRUE;
    s_fGrabInstaneousHeading = s_bFloat("IHDC", &fHdc) ? fHdc : fHeading;
  }
}

S32 T_CHART_s32GetChartOrientationAngle(BOOLEAN bCursorActive) {
  std::lock_guard<std::mutex> lock(s_orientationLock);
  U32 u32Orientation = 0;
  const bool bHaveOrientation = s_bU32("SCOR", &u32Orientation);
  float fCursorHeading = 0;
  // An active cursor's heading goes before every orientation setting, and this return also leaves
  // the navigation memory below untouched.
  if (bCursorActive && s_bFloat("ICHH", &fCursorHeading)) return s_s32Round(fCursorHeading);
  BOOLEAN bMotor = FALSE;
  bool bTrackFollowing = false;
  U32 u32NavHeading = 0;
  // The two sources exclude each other: with "IPNO" set only the modes 1, 2 and 9 count as track
  // following and u32NavHeading stays 0; otherwise "IPAH" is read.
  if (H_DATABASE_bFetchBoolean(FCID("IPNO"), &bMotor, nullptr, nullptr) && bMotor) {
    U32 u32Mode = 0;
    s_bU32("IPMD", &u32Mode);
    bTrackFollowing = u32Mode == 1 || u32Mode == 2 || u32Mode == 9;
  } else {
    s_bU32("IPAH", &u32NavHeading);
  }
  U32 u32Navigating = 0;
  const bool bNavigating = s_bU32("INIP", &u32Navigating) && u32Navigating != 0;
  // This comes before the orientation is looked at, so navigation under another orientation is
  // remembered for Course-Up too.
  if (!s_bNavigationHappen && (bNavigating || bTrackFollowing || u32NavHeading != 0)) s_bNavigationHappen = TRUE;
  if (!bHaveOrientation) return 0;
  if (u32Orientation == 1) {
    float f = 0;
    BOOLEAN bValid = FALSE;
    // Orientation 1 follows the live heading: a valid "IHDC" first, then a valid "IHDG", else 0.
    if (s_bFloat("IHDC", &f, &bValid) && bValid) return s_s32Round(f);
    if (s_bFloat("IHDG", &f, &bValid) && bValid) return s_s32Round(f);
    return 0;
  }
  if (u32Orientation == 2) {
    // While guided, the angle is refreshed at each call and stored, so that the last one is there
    // when guidance ends.
    if (bNavigating || bTrackFollowing) {
      if (u32NavHeading == 0) {
        float fTrack = 0;
        s_bFloat("ITRK", &fTrack);
        s_s32ChartOrientationAngle = s_s32Round(fTrack);
      } else {
        // "IPAH" holds the heading plus one, which leaves 0 free for "none": 91 means 90 degrees
        // and 1 means north.
        s_s32ChartOrientationAngle = static_cast<S32>(u32NavHeading - 1);
      }
      return s_s32ChartOrientationAngle;
    }
    if (u32NavHeading != 0) {
      s_s32ChartOrientationAngle = static_cast<S32>(u32NavHeading - 1);
      return s_s32ChartOrientationAngle;
    }
    // Guidance has ended: the chart stays at the stored angle and does not swing to the heading.
    if (s_bNavigationHappen) return s_s32ChartOrientationAngle;
    float fHeading = 0;
    BOOLEAN bHeadingValid = FALSE;
    const bool bHeading = s_bFloat("IHDG", &fHeading, &bHeadingValid) && bHeadingValid;
    // A heading within 0.05 degrees of zero is not taken as the first one; the start value 0
    // stands for it until a larger one arrives.
    if (!s_bInstaneousHeading && bHeading && std::fabs(fHeading) >= 0.05f) {
      float fHdc = 0;
      s_fInstaneousHeading = s_bFloat("IHDC", &fHdc) ? fHdc : fHeading;
      s_bInstaneousHeading = TRUE;
    }
    // The heading grabbed when Course-Up was chosen goes before the first heading seen.
    const float fCandidate = s_bGrabInstaneousHeading ? s_fGrabInstaneousHeading : s_fInstaneousHeading;
    float fSpeed = 0;
    BOOLEAN bSpeedValid = FALSE;
    // Above about 0.6 m/s (2.16 km/h) the chart follows the live "IHDG". At or below that, or
    // without a valid speed or heading, it stays on the fixed candidate, so a drifting boat does
    // not turn it.
    if (s_bFloat("ISOG", &fSpeed, &bSpeedValid) && bSpeedValid && fSpeed * 3.6 > 2.1598230641613805 && bHeading) {
      return s_s32Round(fHeading);
    }
    return s_s32Round(fCandidate);
  }
  return 0;
}

S32 T_CHART_s32GetSpeedRange(float fSpeedOverGroundMPH) {
  // The negated test also sends NaN to range 0. The upper bounds are inclusive: 20 mph is range 1,
  // 49 is range 2 and 49.5 is range 3.
  if (!(fSpeedOverGroundMPH >= 6.0f)) return 0;
  if (fSpeedOverGroundMPH <= 20.0f) return 1;
  if (fSpeedOverGroundMPH <= 49.0f) return 2;
  return 3;
}

S32 T_CHART_s32GetAutoZoomScale(void) {
  float fSpeed = 0;
  s_bFloat("ISOG", &fSpeed);
  // Indexed by speed range, so 12 mph gives 13. Range 0, below 6 mph, gives 0 and not a scale
  // step.
  static const S32 s_aScale[4] = {0, 13, 14, 15};
  return s_aScale[T_CHART_s32GetSpeedRange(static_cast<float>(T_CHART_dSpeedMph(fSpeed)))];
}

BOOLEAN T_CHART_bCrossSpeedRange(void) {
  BOOLEAN bAutoZoom = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("SAZM"), &bAutoZoom, nullptr, nullptr) || !bAutoZoom) return FALSE;
  float fSpeed = 0;
  s_bFloat("ISOG", &fSpeed);
  const S32 r = T_CHART_s32GetSpeedRange(static_cast<float>(T_CHART_dSpeedMph(fSpeed)));
  S32* h = s32LastSpeedRange;
  // A change counts at the third reading in a row in the new range, and only to a neighbouring
  // range. From 0,0,0 the readings 1,1,1 give 1,0,0, then 1,1,0, then TRUE. The history is then
  // filled with 1, so the change is reported once. A jump from 0 to 2 returns FALSE throughout.
  if (r == h[0] && h[0] == h[1] && (h[0] == h[2] + 1 || h[0] == h[2] - 1)) {
    const S32 old = h[0];
    h[0] = r;
    h[1] = h[2] = old;
    return TRUE;
  }
  h[2] = h[1];
  h[1] = h[0];
  h[0] = r;
  return FALSE;
}

S32 T_CHART_sGetAutoRangeScale(const POINT* pptBoatMM, const POINT* pptWaypoint, U32 xSize, U32 ySize) {
  // Gives the scale step for one axis; a longer distance gives a higher step. With 800 pixels and
  // a distance of 100000, q is 838860800 / 100000 = 8388, whose log2 rounds down to 13, so the
  // step is 32 - 13 = 19.
  auto axis = [](S64 d, U32 size) -> S32 {
    U64 diff = static_cast<U64>(d < 0 ? -d : d);
    // Keeps the division below from dividing by zero when boat and waypoint share a coordinate.
    if (diff == 0) diff = 1;
    if (diff > 0xFFFFFFFFu) diff = 0xFFFFFFFFu;
    // Unsigned 32-bit arithmetic, as the scale table was made with.
    const U32 q = static_cast<U32>(size << 20) / static_cast<U32>(diff);
    // Guards the logarithm against q = 0; for q = 1 the formula would give 32 as well.
    if (q < 2) return 32;
    return 32 - static_cast<S32>(std::floor(std::log2(static_cast<double>(q))));
  };
  const S32 sx = axis(static_cast<S64>(pptWaypoint->x) - pptBoatMM->x, xSize);
  const S32 sy = axis(static_cast<S64>(pptWaypoint->y) - pptBoatMM->y, ySize);
  // The higher step of the two is the one at which both axes fit.
  S32 s = sx > sy ? sx : sy;
  if (s < 8) s = 8;
  if (s > 25) s = 25;
  // After the clamp to 8-25, steps 8 and 9 become 10, steps 10-18 go up by one and 19-25 stay. The
  // result is thus 10 to 25, and both 18 and 19 give 19.
  if (s <= 9) return 10;
  if (s <= 18) return s + 1;
  return s;
}

BOOLEAN T_CHART_bGetVesselOffsetAngle(BOOLEAN bCourseUp, float fBoatHeading, BOOLEAN bLeftPane,
                                      float* fVesselOffsetAngle) {
  if (bCourseUp) return FALSE;
  const FOURCHARID fcidLast = bLeftPane ? FCID("OLLC") : FCID("OMLC");
  const FOURCHARID fcidPrev = bLeftPane ? FCID("OLPC") : FCID("OMPC");
  const FOURCHARID fcidCount = bLeftPane ? FCID("OLCC") : FCID("OMCC");
  // The smaller angle between two headings in whole degrees, 0 to 180: 350 and 10 give 340, then
  // 20. A value that is not finite counts as 180, which fails the closeness tests below.
  auto d = [](float a, float b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return 180;
    const S64 ia = static_cast<S64>(std::fmod(a, 3600.0f)), ib = static_cast<S64>(std::fmod(b, 3600.0f));
    S64 diff = (ia - ib) % 360;
    if (diff < 0) diff += 360;
    return static_cast<int>(diff > 180 ? 360 - diff : diff);
  };
  // The start value lies below the -360 limit of the next test, so it cannot pass for a stored
  // angle.
  float fLast = -380.0f;
  if (H_DATABASE_bFetchFloat(fcidLast, &fLast, nullptr, nullptr) && fLast > -360.0f) {
    float fPrev = 0;
    H_DATABASE_bFetchFloat(fcidPrev, &fPrev, nullptr, nullptr);
    // Only when both stored angles are within 15 degrees of the heading is the last one kept,
    // which steadies the offset against small heading changes.
    if (d(fPrev, fBoatHeading) < 15 && d(fLast, fBoatHeading) < 15) {
      S32 nCount = 0;
      H_DATABASE_bFetchS32(fcidCount, &nCount, nullptr, nullptr);
      if (nCount < INT32_MAX) nCount++;
      H_DATABASE_bUpdateEverythingS32(fcidCount, nCount, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
      // From the 10000th kept call on, the old angle survives only if it matches the heading to
      // the whole degree; otherwise the heading is taken and the count starts again at 0.
      if (nCount < 10000 || d(fLast, fBoatHeading) < 1) {
        *fVesselOffsetAngle = fLast;
        return TRUE;
      }
    }
  }
  *fVesselOffsetAngle = fBoatHeading;
  H_DATABASE_bUpdateEverythingS32(fcidCount, 0, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  return TRUE;
}

BOOLEAN T_CHART_bGetVesselOffsetPixelDistance(NAV_VIEW_INFO* pNVI, float* fOffsetPixelX, float* fOffsetPixelY,
                                              BOOLEAN bLeftPane) {
  // The width is a divisor further down, so an empty window ends here with the outputs untouched.
  if (pNVI->nWindowWidth < 1 || pNVI->nWindowHeight < 1) return FALSE;
  U32 u32On = 0;
  float fOffsetSpeed = 0, fSpeed = 0;
  BOOLEAN bOnValid = FALSE, bOffsetSpeedValid = FALSE, bSpeedValid = FALSE;
  if (!s_bU32("SVOS", &u32On, &bOnValid) || !bOnValid || !s_bFloat("SNOS", &fOffsetSpeed, &bOffsetSpeedValid) ||
      !bOffsetSpeedValid || !s_bFloat("ISOG", &fSpeed, &bSpeedValid) || !bSpeedValid || u32On != 1) {
    return FALSE;
  }
  bool bShown = fOffsetSpeed <= fSpeed;
  if (!bShown) {
    float fx = 0, fy = 0;
    s_bFloat(bLeftPane ? "OSXL" : "OSXS", &fx);
    s_bFloat(bLeftPane ? "OSYL" : "OSYS", &fy);
    // Hysteresis: an offset already on display, seen by its stored non-zero x or y, stays until
    // the speed is 1 mph or more below the threshold. With a threshold of 10 mph it comes on at 10
    // and goes off at 9.
    bShown = (fx != 0 || fy != 0) && (fOffsetSpeed - fSpeed) * 2.2369362920544025 < 1.0;
  }
  const double w = pNVI->nWindowWidth, hgt = pNVI->nWindowHeight;
  // Whole-number thirds of the window, 266 for a width of 800. When the offset is not shown both
  // are 0, and the function still returns TRUE with a zero offset.
  const double a = bShown ? pNVI->nWindowWidth / 3 : 0;
  const double b = bShown ? pNVI->nWindowHeight / 3 : 0;
  double theta = std::fmod(static_cast<double>(pNVI->nChartRotation) - pNVI->fBoatHeading + 90.0, 360.0);
  if (!std::isfinite(theta)) theta = 90.0;
  if (theta < 0) theta += 360.0;
  // The angle from the window's centre to its corner; it decides whether the ray at theta meets a
  // vertical or a horizontal side.
  const double alpha = std::atan(hgt / w) * 180.0 / PI;
  auto tn = [](double deg) { return std::tan(s_dRad(deg)); };
  double x, y;
  // The point where the ray at theta meets a rectangle of half-width a and half-height b. Chart
  // rotation equal to the heading gives theta 90, so x = 0 and y = b. The tangent is taken from
  // the nearest axis in each branch, which keeps it finite.
  if (theta < alpha) { x = a; y = a * tn(theta); }
  else if (theta <= 90) { x = b * tn(90 - theta); y = b; }
  else if (theta < 180 - alpha) { x = -b * tn(theta - 90); y = b; }
  else if (theta <= 180) { x = -a; y = a * tn(180 - theta); }
  else if (theta < 180 + alpha) { x = -a; y = -a * tn(theta - 180); }
  else if (theta <= 270) { x = -b * tn(270 - theta); y = -b; }
  else if (theta < 360 - alpha) { x = b * tn(theta - 270); y = -b; }
  else { x = a; y = -a * tn(360 - theta); }
  // Turns the point back by the chart's rotation, so the offset is in the frame of the unrotated
  // chart.
  const double rho = s_dRad(-static_cast<double>(pNVI->nChartRotation));
  *fOffsetPixelX = static_cast<float>(x * std::cos(rho) - y * std::sin(rho));
  *fOffsetPixelY = static_cast<float>(x * std::sin(rho) + y * std::cos(rho));
  return TRUE;
}

void T_CHART_ORIENTATION_vResetForTest(void) {
  std::lock_guard<std::mutex> lock(s_orientationLock);
  s_bGrabInstaneousHeading = FALSE;
  s_fGrabInstaneousHeading = 0;
  s_s32ChartOrientationAngle = 0;
  s_bNavigationHappen = FALSE;
  s_bInstaneousHeading = FALSE;
  s_fInstaneousHeading = 0;
  s32LastSpeedRange[0] = s32LastSpeedRange[1] = s32LastSpeedRange[2] = 0;
}
