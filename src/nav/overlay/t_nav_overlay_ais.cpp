// AIS vessels, the alarm limits of navigation and the autopilot heading line on chart-like
// views. View task only (the label buffer is static).
#include "nav/overlay/t_nav_overlay_ais.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/navmath/u_nav_geometry.h"
#include "board/navmath/u_nav_highway.h"
#include "board/util/u_convert.h"
#include "core/service/h_tick.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_lines.h"
#include "engine/nv/nv_math.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_string.h"
#include "gfx/text/u_wstring.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "accessories/motor/t_vectro.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/overlay/t_nav_overlay_common.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_route.h"
#include "ui/info/t_info_box.h"

namespace {

// Draws AIS vessels with their course lines and alarm vectors, the drift, arrival and corridor
// limits of navigation, and the autopilot heading line. Vessels and limits mostly share one path:
// a Mercator point is made relative to the view centre, checked against the clip limit and turned
// into a pixel with the radar or the chart scale. The heading line works directly in pixels from
// the boat's position. Settings and live values are fetched by four-letter keys during the
// drawing. Lines go through the view's graphics context, whose pen position, colour and tool carry
// over from one helper to the next, so the order of the pen calls matters.
constexpr S64 LENGTH_CAP = 2048;
constexpr SINT PALETTE_LINE = 0;
constexpr SINT PALETTE_CPA = 9;
constexpr SINT PALETTE_LIMITS = 20;
constexpr U32 NAV_QZ_ORANGE = 16;
constexpr U32 COLOUR_LABEL = 101;

// One ship family; both icon arrays are indexed by the variant that T_NAV_u32AisVariant returns.
struct FAMILY {
  const char* pcName;
  const ICON* apIcons[3];  // normal, grey, red
  const ICON* apBirdsEye[3];
};
// The row order is fixed by the numbers T_NAV_u32AisFamily returns: row 0 is dredge and row 7 the
// unknown fallback.
const FAMILY s_aFamilies[8] = {
    {"dredge", {&dredge_boat_0, &dredge_boat_grey0, &dredge_boat_red0},
     {&dredge_boat_birds_eye, &dredge_boat_birds_eye_grey, &dredge_boat_birds_eye_red}},
    {"cargo", {&cargo_boat_0, &cargo_boat_grey0, &cargo_boat_red0},
     {&cargo_boat_birds_eye, &cargo_boat_birds_eye_grey, &cargo_boat_birds_eye_red}},
    {"passenger", {&passenger_boat_0, &passenger_boat_grey0, &passenger_boat_red0},
     {&passenger_boat_birds_eye, &passenger_boat_birds_eye_grey, &passenger_boat_birds_eye_red}},
    {"tug", {&tug_boat_0, &tug_boat_grey0, &tug_boat_red0},
     {&tug_boat_birds_eye, &tug_boat_birds_eye_grey, &tug_boat_birds_eye_red}},
    {"law", {&law_boat_0, &law_boat_grey0, &law_boat_red0},
     {&law_boat_birds_eye, &law_boat_birds_eye_grey, &law_boat_birds_eye_red}},
    {"tow", {&tow_boat_0, &tow_boat_grey0, &tow_boat_red0},
     {&tow_boat_birds_eye, &tow_boat_birds_eye_grey, &tow_boat_birds_eye_red}},
    {"sail", {&sail_boat_0, &sail_boat_grey0, &sail_boat_red0},
     {&sail_boat_birds_eye, &sail_boat_birds_eye_grey, &sail_boat_birds_eye_red}},
    {"unknown", {&unknown_boat_0, &unknown_boat_grey0, &unknown_boat_red0},
     {&unknown_boat_birds_eye, &unknown_boat_birds_eye_grey, &unknown_boat_birds_eye_red}},
};
const char* const s_apcVariants[3] = {"normal", "grey", "red"};

char s_acLabel[512];

// The chart scale s32Ppm is pixels per Mercator metre times 2^20 and is ignored on radar, which
// has its own float scale. A caller that shifted rel left must pass a scale shifted right by the
// same amount.
POINT s_ptPixel(const NAV_VIEW_INFO* pNVI, POINT rel, BOOLEAN bRadar, S32 s32Ppm) {
  if (bRadar)
    U_NAV_vConvertMMToRadarPixel(&rel, &pNVI->RotContext, &pNVI->CenterOffset, g_fNavRadarPixelsPerMM);
  else
    U_NAV_vConvertMMToPixel(&rel, &pNVI->RotContext, &pNVI->CenterOffset, s32Ppm);
  return rel;
}

// A distance in metres as a line length in pixels, limited to the cap (negative or longer: the cap).
S64 s_s64Length(const NAV_VIEW_INFO* pNVI, double dMetres, BOOLEAN bRadar) {
  // The range test comes before the cast because converting NaN or a huge double to an integer is
  // undefined.
  if (!std::isfinite(dMetres) || dMetres < 0 || dMetres > 1e12) return LENGTH_CAP;
  const S64 m = static_cast<S64>(dMetres);
  S64 len = 0;
  if (bRadar) {
    len = static_cast<S64>(static_cast<double>(m) * g_fNavRadarPixelsPerMM);
  } else {
    // The two shifts, 10 and 20, take out the 2^20 of the pixel scale and the 1024 of the latitude
    // scaling, with rounding at both. With 1000 m, a scale of 104858 (0.1 pixel per metre) and a
    // scaling of 1024, v is 102400 and len is 100.
    const S64 v = (m * pNVI->nPixelsPerMMM + 512) >> 10;
    len = (v * U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y) + (S64{1} << 19)) >> 20;
  }
  return len < 0 || len > LENGTH_CAP ? LENGTH_CAP : len;
}

// Angles run clockwise from the positive y axis, so x takes the sine and y the cosine. Both are
// scaled by 65536, and adding 32768 rounds to the nearest pixel: length 100 at 90 degrees moves x
// by 100 and y by 0.
POINT s_ptAlong(POINT p, S64 len, S32 deg) {
  return POINT{p.x + static_cast<S32>((len * U_NAV_nIntSin(deg) + 32768) >> 16),
               p.y + static_cast<S32>((len * U_NAV_nIntCos(deg) + 32768) >> 16)};
}

void s_vCentred(BITMAP* pb, const ICON* pIcon, POINT p) {
  const POINT c{p.x - static_cast<S32>(G_ICON_u32GetWidth(pIcon)) / 2, p.y - static_cast<S32>(G_ICON_u32GetHeight(pIcon)) / 2};
  G_ICON_vPut(pb, pIcon, &c);
}

// A red vector from a pixel along a direction, clipped to 0..2048, with the cross at its end.
POINT s_ptVector(NAV_VIEW_INFO* pNVI, POINT from, S64 len, S32 deg) {
  POINT a = from, e = s_ptAlong(from, len, deg);
  U_NAV_vClipLineToBox(&a, &e, 0, 2048);
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, PALETTE_CPA);
  gr_SetAbsPenPos(gc, a.x, a.y);
  gr_DrawAbsLine(gc, e.x, e.y);
  s_vCentred(pNVI->pBitmap, &red_x_icon, e);
  return e;
}

// ---- alarm limits

struct LIMITS {
  S64 L;
  S32 s32Ppm, s32Shift;
  U16 u16Scaling;
};

// The limit (metres) in Mercator metres at the view centre.
S32 s_s32LimitMM(float fLimit, U16 u16Scaling) {
  // A limit that is not finite becomes 0. The clamp keeps the cast to an integer defined, and the
  // cast drops fractions of a metre.
  const double d = std::isfinite(fLimit) ? std::clamp<double>(fLimit, -1e9, 1e9) : 0.0;
  // The scaling is 1024 where a Mercator metre equals a real one: 500 m with a scaling of 2048
  // gives 1000.
  return static_cast<S32>((static_cast<S64>(d) * u16Scaling) / 1024);
}

// Draws an arc as chords of 5 degrees from a0 to a1 inclusive, so 0 to 360 gives 73 points and
// closes the circle. With bJoinFirst the first point is joined to the current pen position. pLast
// receives the last point drawn and is left alone if there was none. Calling it with a0 equal to
// a1 handles a single point, which the corridor sides use.
void s_vCircle(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, const LIMITS& k, POINT centre, S32 r, S32 a0, S32 a1,
               bool bJoinFirst, POINT* pLast) {
  GR_CONTEXT* gc = &pNVI->GrContext;
  const bool bSweep = bRadar && T_INFO_bIsMssSplit();
  bool bPrev = bJoinFirst;
  for (S32 a = a0; a <= a1; a += 5) {
    POINT q{};
    if (bSweep) {
      // On the split radar screen the point is scaled to pixels in floating point first, then
      // converted with a scale of 1, so the vertices are not rounded to whole metres before
      // scaling.
      const double rad = a * M_PI / 180.0;
      const double x = (centre.x + r * std::sin(rad)) * g_fNavRadarPixelsPerMM;
      const double y = (centre.y + r * std::cos(rad)) * g_fNavRadarPixelsPerMM;
      // Written as a negated test so that NaN fails it too; the bound also keeps the casts below
      // in range.
      if (!(std::fabs(x) < 1e6 && std::fabs(y) < 1e6)) {
        bPrev = false;
        continue;
      }
      q = POINT{static_cast<S32>(x), static_cast<S32>(y)};
      U_NAV_vConvertMMToRadarPixel(&q, &pNVI->RotContext, &pNVI->CenterOffset, 1.0f);
    } else {
      const S64 x = centre.x + ((static_cast<S64>(r) * U_NAV_nIntSin(a)) >> 16);
      const S64 y = centre.y + ((static_cast<S64>(r) * U_NAV_nIntCos(a)) >> 16);
      // A vertex outside the limit is dropped and lifts the pen, so the next visible vertex starts
      // a new stroke instead of a chord across the gap.
      if (x < -k.L || x > k.L || y < -k.L || y > k.L) {
        bPrev = false;
        continue;
      }
      q = s_ptPixel(pNVI, POINT{static_cast<S32>(x), static_cast<S32>(y)}, bRadar, k.s32Ppm);
    }
    if (bPrev)
      gr_DrawAbsLine(gc, q.x, q.y);
    else
      gr_SetAbsPenPos(gc, q.x, q.y);
    bPrev = true;
    if (pLast != nullptr) *pLast = q;
  }
}

// The shift goes through unsigned because left-shifting a negative value is not defined in older
// C++ standards; the bits come out as expected, for example -3 shifted by 2 gives -12.
POINT s_ptShift(POINT p, S32 sh) {
  return POINT{static_cast<S32>(static_cast<U32>(p.x) << sh), static_cast<S32>(static_cast<U32>(p.y) << sh)};
}

// Expects centre and r already shifted like k; the shift cancels against the reduced s32Ppm, so
// the reported radius is in real pixels.
void s_vReportLimit(NAV_VIEW_INFO* pNVI, const char* pcKind, POINT centre, S32 r, BOOLEAN bRadar, const LIMITS& k) {
  if (!T_NAV_OVERLAY_bObserving()) return;
  const POINT p = s_ptPixel(pNVI, centre, bRadar, k.s32Ppm);
  const S64 rpx = bRadar ? static_cast<S64>(r * g_fNavRadarPixelsPerMM) : (static_cast<S64>(r) * k.s32Ppm) >> 20;
  T_NAV_OVERLAY_vReport("overlay limit %s %d %d %lld", pcKind, p.x, p.y, static_cast<long long>(rpx));
}

}  // namespace

const ICON* T_NAV_pAisIcon(U32 u32ShipType, U32 u32Variant, BOOLEAN bBirdsEye, const char** ppcFamily) {
  const U32 f = T_NAV_u32AisFamily(u32ShipType);
  if (ppcFamily != nullptr) *ppcFamily = s_aFamilies[f].pcName;
  // An unknown variant falls back to the normal icon; the family needs no check because
  // T_NAV_u32AisFamily returns 0 to 7.
  const U32 v = u32Variant < 3 ? u32Variant : 0;
  return bBirdsEye ? s_aFamilies[f].apBirdsEye[v] : s_aFamilies[f].apIcons[v];
}

// Maps the AIS ship type to a row of s_aFamilies. The ranges do not overlap, so the order of the
// tests is free. Types not listed, such as 51 or 90 and above, end in row 7.
U32 T_NAV_u32AisFamily(U32 t) {
  if ((t >= 20 && t <= 29) || t == 33 || t == 34 || t == 38 || t == 39 || (t >= 54 && t <= 59)) return 0;
  if ((t >= 40 && t <= 49) || t == 53 || (t >= 70 && t <= 89)) return 1;
  if (t == 30 || t == 37 || (t >= 60 && t <= 69)) return 2;
  if (t == 50 || t == 52) return 3;
  if (t == 35) return 4;
  if (t == 31 || t == 32) return 5;
  if (t == 36) return 6;
  return 7;
}

// An active alarm wins over age, so a vessel not heard for long still shows red while its alarm
// lasts. If the current time cannot be fetched, the vessel counts as fresh.
U32 T_NAV_u32AisVariant(const ais_DeviceInfo* pVessel) {
  if (pVessel->bAisAlarmActive) return 2;
  U32 u32Now = 0;
  if (T_NAV_OVERLAY_bFetchU32("IDTM", &u32Now) && H_TICK_u32ElapsedTime(pVessel->ReceiveLastTime, u32Now) > 659)
    return 1;
  return 0;
}

// Gives the call sign, or the MMSI in decimal when the call sign is empty. The size must be at
// least 1, since the terminator is written in either case.
void T_NAV_vAisLabel(const ais_DeviceInfo* pVessel, char* pcOut, size_t size) {
  const UCHAR* cs = pVessel->aisInfo.CallSign;
  if (cs[0] != 0) {
    size_t n = 0;
    // The call sign may fill its array without a terminator, so the array size bounds the loop as
    // well; n + 1 keeps room for the terminator in the output.
    while (n < AIS_CALLSIGN_SIZE && cs[n] != 0 && n + 1 < size) {
      pcOut[n] = static_cast<char>(cs[n]);
      n++;
    }
    pcOut[n] = '\0';
  } else {
    std::snprintf(pcOut, size, "%ld", static_cast<long>(pVessel->aisInfo.MMSI));
  }
}

// Draws one vessel: icon, course line, alarm vectors, then label. A vessel without a usable
// position or outside the clip limit draws nothing, and that includes the own boat's alarm vector.
void T_NAV_vRenderAIS(NAV_VIEW_INFO* pNVI, ais_DeviceInfo* pVessel, BOOLEAN bRadar) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pVessel == nullptr) return;
  const aisTargetINFO& a = pVessel->aisInfo;
  const bool bAlarm = pVessel->bAisAlarmActive != FALSE;
  const U32 u32Variant = T_NAV_u32AisVariant(pVessel);
  const char* pcFamily = "";
  const ICON* pIcon = T_NAV_pAisIcon(a.ShipType, u32Variant, FALSE, &pcFamily);
  if (!std::isfinite(a.Latitude) || !std::isfinite(a.Longitude)) return;
  POSITION pos{a.Latitude, a.Longitude};
  POINT mm{};
  // 0x80000000 is the conversion's success value; anything else means there is no position to
  // draw.
  if (nv_DegrToMeter(&pos, &mm) != 0x80000000u) return;
  const POINT rel = T_NAV_ptRelative(pNVI, mm);
  const S64 L = T_NAV_s64ClipLimit1024(pNVI, bRadar);
  if (!(-L < rel.x && rel.x < L && -L < rel.y && rel.y < L)) return;
  const POINT P = s_ptPixel(pNVI, rel, bRadar, pNVI->nPixelsPerMMM);
  BITMAP* pb = pNVI->pBitmap;
  GR_CONTEXT* gc = &pNVI->GrContext;
  const S32 w = static_cast<S32>(G_ICON_u32GetWidth(pIcon)), h = static_cast<S32>(G_ICON_u32GetHeight(pIcon));
  const bool bCourse = a.validityFlag[COG_FLAG_INDEX] && std::isfinite(a.Cog) && std::isfinite(a.Sog);
  const double dTcpa = std::isfinite(a.TCPA) ? a.TCPA : 0.0;
  S32 s32Turn = -1;
  if (bCourse) {
    // The course relative to the chart, brought into 0 to 360. The inner fmod can be negative: 10
    // - 350 gives -340, and adding 360 makes it 20.
    const double c = std::fmod(std::fmod(a.Cog - pNVI->nChartRotation, 360.0) + 360.0, 360.0);
    // The nearest 10-degree sector: 20 gives 25 x 0.1, so 2, and 357 wraps to 2 x 0.1, so sector
    // 0. The icon turns in these steps while the line below uses whole degrees, so the two can
    // differ by up to about 5 degrees.
    const S32 t = static_cast<S32>(std::fmod(c + 365.0, 360.0) * 0.1);
    s32Turn = t;
    const POINT centre{w / 2, h / 2};
    G_ICON_vPutRotatedAngle(pb, pIcon, &P, &centre, (36 - t) * 10.0 * M_PI / 180.0);
    // The remainder is needed because 359.6 rounds to 360.
    const S32 deg = static_cast<S32>(std::lround(c)) % 360;
    S32 s32Stcl = 300;
    if (!T_NAV_OVERLAY_bFetchS32("STCL", &s32Stcl)) s32Stcl = 300;
    POINT E = P;
    if (s32Stcl != 0) {
      // Knots to metres per second, times the line's time in seconds: 10 knots over 300 s is about
      // 1543 m. A setting of 0 skips the line and leaves the circle on the vessel.
      const S64 len = s_s64Length(pNVI, a.Sog * 0.5144444444444445 * s32Stcl, bRadar);
      E = s_ptAlong(P, len, deg);
      POINT p0 = P;
      U_NAV_vClipLineToBox(&p0, &E, -1024, 1024);
      gr_SetColor(gc, PALETTE_LINE);
      gr_SetDrawingTool(gc, STD_PEN);
      gr_SetAbsPenPos(gc, p0.x, p0.y);
      gr_DrawAbsLine(gc, E.x, E.y);
    }
    s_vCentred(pb, &AIS_circle, E);
    T_NAV_OVERLAY_vReport("overlay aisline %lu %d %d", static_cast<unsigned long>(a.MMSI), E.x, E.y);
    if (bAlarm) {
      // TCPA is in minutes, as 30.87 is the metres one knot covers in a minute. A closest approach
      // that is past or unknown gives length 0, with the cross on the vessel.
      const S64 len = dTcpa > 0 ? s_s64Length(pNVI, dTcpa * a.Sog * 30.866666666666667, bRadar) : 0;
      const POINT X = s_ptVector(pNVI, P, len, deg);
      T_NAV_OVERLAY_vReport("overlay cpa %lu %d %d", static_cast<unsigned long>(a.MMSI), X.x, X.y);
    }
  } else {
    const POINT corner{P.x - w / 2 - 1, P.y - h / 2};
    G_ICON_vPut(pb, pIcon, &corner);
  }
  // The matching vector for the own boat, over the same TCPA, so the two crosses show where both
  // vessels will be at the closest approach.
  if (bAlarm) {
    const POINT b = T_NAV_ptRelative(pNVI, pNVI->ptBoatMM);
    if (-L < b.x && b.x < L && -L < b.y && b.y < L) {
      const POINT B = s_ptPixel(pNVI, b, bRadar, pNVI->nPixelsPerMMM);
      const double dHeading = std::isfinite(pNVI->fBoatHeading) ? pNVI->fBoatHeading : 0.0;
      const S32 hdg = static_cast<S32>(std::lround(std::fmod(std::fmod(dHeading - pNVI->nChartRotation, 360.0) + 360.0, 360.0)));
      float fSog = 0;
      double dKnots = T_NAV_OVERLAY_bFetchFloat("ISOG", &fSog) && std::isfinite(fSog)
                          ? dConvertFromInternal(fSog, D_SPEED, U_KNOTS)
                          : 0.0;
      if (!std::isfinite(dKnots)) dKnots = 0;
      S64 len = dTcpa > 0 ? s_s64Length(pNVI, dTcpa * dKnots * 30.866666666666667, bRadar) : 0;
      // Must follow the length calculation: a negative speed would have given the full cap there,
      // and this turns it into 0 as well.
      if (dKnots < 0.25) len = 0;
      const POINT X = s_ptVector(pNVI, B, len, hdg);
      T_NAV_OVERLAY_vReport("overlay ownvector %d %d", X.x, X.y);
    }
  }
  s_acLabel[0] = '\0';
  if (T_NAV_OVERLAY_bFetchBool("SLBL") && pNVI->nChartScale <= 17) {
    // Limited to half of s_acLabel, so that the text still fits once it is widened in place to two
    // bytes a character.
    T_NAV_vAisLabel(pVessel, s_acLabel, 256);
    char acReport[32];
    std::snprintf(acReport, sizeof acReport, "%.31s", s_acLabel);
    if (U_WSTRING_bIsUnicodeLanguage()) U_WSTRING_vReplaceNarrowWithWide(s_acLabel);
    POINT at{P.x + w / 2 + 1, P.y - 9};
    const FONT_DEF* pFont =
        U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
    G_STRING_vPut(pb, gCOLOR_pcolColorTable[COLOUR_LABEL], &at, pFont, s_acLabel);
    // Puts the narrow text back for the report, because the buffer may now hold wide characters.
    std::snprintf(s_acLabel, sizeof s_acLabel, "%s", acReport);
  } else {
    std::snprintf(s_acLabel, sizeof s_acLabel, "-");
  }
  if (T_NAV_OVERLAY_bObserving()) {
    char acTurn[12] = "-";
    if (s32Turn >= 0) std::snprintf(acTurn, sizeof acTurn, "%d", s32Turn);
    T_NAV_OVERLAY_vReport("overlay ais %lu %d %d family %s variant %s turn %s label %s",
                          static_cast<unsigned long>(a.MMSI), P.x, P.y, pcFamily, s_apcVariants[u32Variant], acTurn,
                          s_acLabel);
  }
}

void T_NAV_vRenderAlarmLimits(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  LIMITS k{T_NAV_s64ClipLimit1024(pNVI, bRadar), pNVI->nPixelsPerMMM, 0, U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)};
  // At close zoom, whole-metre vertices would make the circles visibly jagged. Moving bits from
  // the scale to the coordinates gives fractions of a metre: at 16 pixels per metre the scale is
  // 2^24, the shift 9, the new scale 32768, and vertices fall on 1/512 m.
  if (!bRadar && k.s32Ppm > 65535) {
    k.s32Shift = U_NAV_nIntLog2(k.s32Ppm) - 15;
    k.L <<= k.s32Shift;
    k.s32Ppm >>= k.s32Shift;
  }
  const S32 sh = k.s32Shift;
  auto pen = [&](SINT palette) {
    gr_SetColor(gc, palette);
    gr_SetDrawingTool(gc, BRUSH);
    gr_SetPixelSize(gc, 2);
  };
  auto restore = [&]() {
    gr_SetDrawingTool(gc, STD_PEN);
    gr_SetPixelSize(gc, 1);
  };
  // Drift circle.
  float fDrift = 0;
  S32 s32Lat = 0, s32Lon = 0;
  // The drift circle does not depend on a route, so it is drawn before the checks that can end the
  // function. The comparison with 0 also rejects NaN.
  if (T_NAV_OVERLAY_bFetchFloat("CNDA", &fDrift) && fDrift > 0 && T_NAV_OVERLAY_bFetchS32("IDLT", &s32Lat) &&
      T_NAV_OVERLAY_bFetchS32("IDLN", &s32Lon)) {
    const S32 r = s_s32LimitMM(fDrift, k.u16Scaling);
    const POINT c = s_ptShift(T_NAV_ptRelative(pNVI, POINT{s32Lon, s32Lat}), sh);
    pen(PALETTE_LIMITS);
    s_vCircle(pNVI, bRadar, k, c, static_cast<S32>(static_cast<U32>(r) << sh), 0, 360, false, nullptr);
    restore();
    s_vReportLimit(pNVI, "drift", c, static_cast<S32>(static_cast<U32>(r) << sh), bRadar, k);
  }
  // Which limits apply.
  BOOLEAN bMotorValid = FALSE, bMotor = FALSE;
  const bool bMotorNav = H_DATABASE_bFetchBoolean(FCID("IPNO"), &bMotor, &bMotorValid, nullptr) && bMotorValid && bMotor;
  U32 u32Mode = 0;
  const bool bTrack = bMotorNav && T_NAV_OVERLAY_bFetchU32("IPMD", &u32Mode) && (u32Mode == 1 || u32Mode == 2);
  U32 u32Inip = 0;
  if (!T_NAV_OVERLAY_bFetchU32("INIP", &u32Inip)) u32Inip = 0;
  const ROUTE* pCur = T_NAV_pGetCurrentRoute();
  const U32 u32Count = pCur != nullptr ? std::min<U32>(pCur->nCount, NAV_MAX_ROUTE_POINTS) : 0;
  bool bArrival = true;
  bool bMotorColour = false;
  float fOff = 0, fArr = 0;
  bool bRead = false;
  if (bMotorNav) {
    bRead = T_NAV_OVERLAY_bFetchFloat("SIOC", &fOff) && T_NAV_OVERLAY_bFetchFloat("SIAA", &fArr);
    bMotorColour = true;
    // Without a track mode, the motor's arrival circle applies just to the last route point: with
    // 5 points, INIP must be 4.
    if (!bTrack) bArrival = u32Count == u32Inip + 1;
  } else {
    bRead = T_NAV_OVERLAY_bFetchFloat("SNAO", &fOff) && T_NAV_OVERLAY_bFetchFloat("SNAA", &fArr);
  }
  // INIP is the index of the leg's destination and INIP - 1 its origin, so 0 means no leg; a motor
  // track needs none because it supplies its own end point.
  if (s_u16MOBWaypoint != 0xFFFF || !bRead || (u32Inip == 0 && !bTrack)) {
    restore();
    return;
  }
  const bool bCcnc = T_NAV_OVERLAY_bFetchBool("CCNC");
  pen(PALETTE_LIMITS);
  if (bArrival && !bCcnc && fArr != 0) {
    POINT dest{};
    bool bCentre = false;
    if (bTrack) {
      T_VECTRO_vGetRoveloEndPt(&dest);
      bCentre = true;
    } else if (pCur != nullptr && u32Inip < u32Count) {
      const WAYPOINT* p = T_NAV_pGetWaypoint(pCur->anWaypoint[u32Inip]);
      // A route can refer to a slot whose status is not that of a usable waypoint; then no circle
      // is drawn.
      if (p != nullptr && p->u8Status >= NAV_KIND_SAVED && p->u8Status <= NAV_KIND_MOB) {
        dest = p->pt;
        bCentre = true;
      }
    }
    if (bCentre) {
      if (bMotorColour) T_NAV_OVERLAY_vPenColour(gc, COLOR_vGetVectroColorDef(NAV_QZ_ORANGE));
      const S32 r = static_cast<S32>(static_cast<U32>(s_s32LimitMM(fArr, k.u16Scaling)) << sh);
      const POINT c = s_ptShift(T_NAV_ptRelative(pNVI, dest), sh);
      s_vCircle(pNVI, bRadar, k, c, r, 0, 360, false, nullptr);
      gr_SetColor(gc, PALETTE_LIMITS);
      s_vReportLimit(pNVI, "arrival", c, r, bRadar, k);
    }
  }
  // The corridor is two half circles joined by two straight sides, and is not drawn while the
  // motor navigates. It needs both ends of the leg, hence INIP of at least 1.
  if (fOff != 0 && !bCcnc && !bMotorNav && pCur != nullptr && u32Inip >= 1 && u32Inip < u32Count) {
    const WAYPOINT* pO = T_NAV_pGetWaypoint(pCur->anWaypoint[u32Inip - 1]);
    const WAYPOINT* pD = T_NAV_pGetWaypoint(pCur->anWaypoint[u32Inip]);
    auto isWp = [](const WAYPOINT* p) { return p != nullptr && p->u8Status >= NAV_KIND_SAVED && p->u8Status <= NAV_KIND_MOB; };
    if (isWp(pO) && isWp(pD)) {
      // After a recalculation the leg starts from the stored origin and not from the previous
      // waypoint.
      const POINT O = s_ptShift(T_NAV_ptRelative(pNVI, s_bRecalculate ? s_ptRecalculateOrigin : pO->pt), sh);
      const POINT D = s_ptShift(T_NAV_ptRelative(pNVI, pD->pt), sh);
      const S32 r = static_cast<S32>(static_cast<U32>(s_s32LimitMM(fOff, k.u16Scaling)) << sh);
      float fTrack = 0;
      if (!T_NAV_OVERLAY_bFetchFloat("ITRK", &fTrack) || !std::isfinite(fTrack) || std::fabs(fTrack) > 1e6f) fTrack = 0;
      const S32 T = static_cast<S32>(fTrack);
      // The half circle at D faces along the track and the one at O faces back. For a track of 30
      // degrees they run from -60 to 120 and from 120 to 300, so their ends meet the sides.
      s_vCircle(pNVI, bRadar, k, D, r, T - 90, T + 90, false, nullptr);
      s_vCircle(pNVI, bRadar, k, O, r, T + 90, T + 270, false, nullptr);
      const bool bSweep = bRadar && T_INFO_bIsMssSplit();
      for (S32 a : {T - 90, T + 90}) {
        if (bSweep) {
          // The first call places the pen at the side's start, and the second joins its single
          // point to it, so the side uses the same floating-point conversion as the arcs.
          s_vCircle(pNVI, bRadar, k, O, r, a, a, false, nullptr);
          POINT last{};
          s_vCircle(pNVI, bRadar, k, D, r, a, a, true, &last);
          continue;
        }
        POINT p0{O.x + static_cast<S32>((static_cast<S64>(r) * U_NAV_nIntSin(a)) >> 16),
                 O.y + static_cast<S32>((static_cast<S64>(r) * U_NAV_nIntCos(a)) >> 16)};
        POINT p1{D.x + static_cast<S32>((static_cast<S64>(r) * U_NAV_nIntSin(a)) >> 16),
                 D.y + static_cast<S32>((static_cast<S64>(r) * U_NAV_nIntCos(a)) >> 16)};
        // The shifted limit can exceed 32 bits, while the clip box takes S32.
        const S32 s32L = static_cast<S32>(std::min<S64>(k.L, INT32_MAX));
        U_NAV_vClipLineToBox(&p0, &p1, -s32L, s32L);
        auto in = [&](POINT p) { return -k.L <= p.x && p.x <= k.L && -k.L <= p.y && p.y <= k.L; };
        // An end still outside after clipping means the side has no part to draw within the limit.
        if (!in(p0) || !in(p1)) continue;
        const POINT q0 = s_ptPixel(pNVI, p0, bRadar, k.s32Ppm), q1 = s_ptPixel(pNVI, p1, bRadar, k.s32Ppm);
        gr_SetAbsPenPos(gc, q0.x, q0.y);
        gr_DrawAbsLine(gc, q1.x, q1.y);
      }
      s_vReportLimit(pNVI, "corridor", D, r, bRadar, k);
    }
  }
  restore();
}

void T_NAV_vRenderHeadingLine(NAV_VIEW_INFO* pNVI, U32 nAPHeading, POINT ptBoat, S32 nBowSpaceLength,
                              U32 u32QZColorIndex) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  // The heading is widened to signed 64 bits first, as an unsigned subtraction would wrap: 10 -
  // 350 must give -340, which becomes 20.
  const S32 deg = static_cast<S32>(((static_cast<S64>(nAPHeading) - pNVI->nChartRotation) % 360 + 360) % 360);
  const S64 s = U_NAV_nIntSin(deg), c = U_NAV_nIntCos(deg);
  const S32 width = pNVI->nWindowWidth - (pNVI->pBitmap->s32ClipLeft == 0 ? 160 : 0);
  const S64 m = std::min<S64>(width, static_cast<S64>(pNVI->nWindowHeight) * 9 / 10);
  GR_CONTEXT* gc = &pNVI->GrContext;
  T_NAV_OVERLAY_vPenColour(gc, COLOR_vGetVectroColorDef(u32QZColorIndex));
  gr_SetDrawingTool(gc, BRUSH);
  gr_SetPixelSize(gc, 2);
  // The line starts nBowSpaceLength pixels ahead of the boat's position, which leaves a gap for
  // the symbol.
  const S32 x0 = ptBoat.x + static_cast<S32>((nBowSpaceLength * s + 32768) >> 16);
  const S32 y0 = ptBoat.y + static_cast<S32>((nBowSpaceLength * c + 32768) >> 16);
  // The far end lies 30/12, or 2.5, times m from the boat: a window 800 wide and 480 high with a
  // non-zero left clip gives m = 432 and a distance of 1080 pixels.
  const S32 x1 = ptBoat.x + static_cast<S32>(((30 * m * s + 32768) >> 16) / 12);
  const S32 y1 = ptBoat.y + static_cast<S32>(((30 * m * c + 32768) >> 16) / 12);
  gr_SetAbsPenPos(gc, x0, y0);
  gr_DrawAbsLine(gc, x1, y1);
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetPixelSize(gc, 1);
  T_NAV_OVERLAY_vReport("overlay heading %d %d %d %d %d", deg, x0, y0, x1, y1);
}
