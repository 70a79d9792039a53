// The navigation info boxes: two-value and three-row route boxes, position, time, sunrise and
// moon-phase boxes, the motor's target text and the bird's-eye forwarding layer.
#include "nav/infobox/t_nav_infobox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "accessories/motor/t_vectro.h"
#include "base/layer_id.h"
#include "board/navmath/nav_records.h"
#include "board/navmath/u_nav_position.h"
#include "core/store/h_language.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/text/g_string.h"
#include "gfx/view/u_view.h"
#include "nav/infobox/astro_info.h"
#include "nav/nav_seams.h"
#include "nav/overlay/t_nav_overlay_waypoints.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_services.h"
#include "ui/dialog/u_datetime.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_format.h"
#include "ui/info/t_info_layers.h"
#include "ui/info/t_info_services.h"

namespace {

// Draws readout boxes of 158 by 98 pixels whose lower left corner is *ppt; y grows upward, so
// upper rows have the larger offsets. Values come from the database by four-character id, and the
// motor mode and navigation flags decide which ids are shown or replaced by "INVL". The two-value
// boxes end in T_NAV_INFOBOX_vRenderDualInfoBox2 and the NEXT and END boxes pass through
// s_vThreeRow to IBRF_vRender3RowWaypointInfoBox, while the position, time, sun and moon boxes
// paint themselves. The bar is painted first because separators, icons and text lie on top of it.
// Nothing is remembered between calls.
constexpr S32 BOX_W = 158;
constexpr S32 BOX_H = 98;
constexpr U32 COLOUR_TEXT = 35;
constexpr U32 COLOUR_SEPARATOR = 236;
// Values of the "IPMD" item as s_u32Mode returns them. A missing or invalid item reads as 0, which
// matches none of these.
constexpr U32 MODE_ROVELO_REV = 1;
constexpr U32 MODE_ROVELO_FWD = 2;
constexpr U32 MODE_KEEPFIX = 3;
constexpr U32 MODE_CONTOUR = 9;
// Marks "no waypoint" both in U16 results and in the wider U32 variables, so the two compare
// without conversion.
constexpr U16 NO_WAYPOINT = 0xFFFF;

const char* const NEXT[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("NEXT");
const char* const END[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("END");
// These two are used only for the 16-bit languages; IBRF_vAddAmPm writes "AM" and "PM" itself for
// the others.
const char* const am[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("am");
const char* const pm[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("pm");

void s_vActiveStr(char* pcBuffer) { NAV_SEAM(T_VECTRO_vGetActiveStr)(pcBuffer); }
U16 s_u16Keepfix(void) { return NAV_SEAM(T_VECTRO_u16GetKeepfixIndex)(); }
bool s_bPaused(void) { return NAV_SEAM(T_VECTRO_bIsNavigationPaused)() != FALSE; }

// A failed fetch, an invalid item and a stored FALSE all read as false. The array reference
// accepts only four-character literals, so an id of another length does not compile.
bool s_bBool(const char (&id)[5]) {
  BOOLEAN b = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, &bValid, nullptr) && bValid && b;
}
// Callers must not use *pu after a false result: s_u32Mode falls back to 0, the waypoint lookups
// to NO_WAYPOINT and the position box to format 0.
bool s_bU32(const char (&id)[5], U32* pu) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID(id), pu, &bValid, nullptr) && bValid;
}
bool s_bS32(const char (&id)[5], S32* ps) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(FCID(id), ps, &bValid, nullptr) && bValid;
}
U32 s_u32Mode(void) {
  U32 u = 0;
  return s_bU32("IPMD", &u) ? u : 0;
}
bool s_bNavigating(void) { return T_INFO_bFCIDNonZero(FCID("INIP")) != FALSE; }

// Picks the font family by language, so text must be measured and drawn with the same returned
// pointer. A size without its own case gets the size 44 font.
const FONT_DEF* s_pFont(U32 u32Size) {
  const bool bWide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  switch (u32Size) {
    case 9: return bWide ? arialuni_size9_font_def_ptr : myriad_pro_bold_size9_font_def_ptr;
    case 14: return bWide ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
    case 16: return bWide ? arialuni_size16_font_def_ptr : myriad_pro_bold_size16_font_def_ptr;
    case 17: return bWide ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
    case 26: return bWide ? arialuni_size26_font_def_ptr : myriad_pro_bold_size26_font_def_ptr;
    case 32: return bWide ? arialuni_size32_font_def_ptr : myriad_pro_bold_size32_font_def_ptr;
    default: return bWide ? arialuni_size44_font_def_ptr : myriad_pro_bold_size44_font_def_ptr;
  }
}

// Keeps an index inside the per-language text tables; an out-of-range language reads entry 0.
U32 s_u32Lang(U32 nLang) { return nLang < DB_LANGUAGE_COUNT ? nLang : 0; }

// The solid bar appears only in the sonar PPI view, and only where the caller allows it. The
// three-row box and the waypoint box pass true and stay semi-transparent in that view too.
void s_vBar(BITMAP* pBitmap, S32 x, S32 y, bool bAlwaysSemi) {
  const INFO_BOX_STYLE e = !bAlwaysSemi && U_VIEW_eCurrentView() == SONAR_PPI_DISPLAY_VIEW_PRIORITY
                               ? IBS_TORVA_DARK_GRAY_BAR
                               : IBS_SEMITRANSPARENT_TORVA_DARK_GRAY_BAR;
  T_INFO_vDrawInfoBar(pBitmap, BOX_W, BOX_H, x, y, e);
}

void s_vFill(BITMAP* pBitmap, S32 x, S32 y, U32 w, U32 h) {
  POINT at{x, y};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[COLOUR_SEPARATOR], &at, w, h);
}

void s_vText(BITMAP* pBitmap, S32 x, S32 y, const FONT_DEF* pFont, const char* pcText) {
  POINT at{x, y};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[COLOUR_TEXT], &at, pFont, pcText);
}
S32 s_s32Width(const FONT_DEF* pFont, const char* pcText) { return static_cast<S32>(G_STRING_u32GetWidth(pFont, pcText)); }
// A text 100 wide starts at x + 29. One wider than the box gets a negative offset and sticks out
// on both sides.
void s_vCentred(BITMAP* pBitmap, S32 x, S32 y, const FONT_DEF* pFont, const char* pcText) {
  s_vText(pBitmap, x + (BOX_W - s_s32Width(pFont, pcText)) / 2, y, pFont, pcText);
}

// At most n characters of a name (two bytes each in the 16-bit languages), terminated.
void s_vCut(char* pcText, size_t n) {
  // Only a terminator is written, whatever the text length, so the buffer must reach past the cut:
  // for n = 12 up to byte 25 in the 16-bit languages, otherwise up to byte 12. A shorter text
  // keeps its own earlier end.
  if (U_WSTRING_bIsUnicodeLanguage()) {
    pcText[2 * n] = pcText[2 * n + 1] = 0;
  } else {
    pcText[n] = 0;
  }
}

// The last point of the current route, or none.
U16 s_u16LastRoutePoint(void) {
  const ROUTE* p = T_NAV_pGetCurrentRoute();
  if (p == nullptr) return NO_WAYPOINT;
  // The count is capped at the array size before it is used as an index, and an empty route yields
  // NO_WAYPOINT.
  const U32 n = std::min<U32>(p->nCount, NAV_MAX_ROUTE_POINTS);
  return n == 0 ? NO_WAYPOINT : p->anWaypoint[n - 1];
}

// The motor's target: its name (buffer of 40 bytes, at most 12 characters) and icon number;
// TRUE when the target is a waypoint.
bool s_bTarget(char* pcText, U8* pu8Icon, BOOLEAN bFinal) {
  std::memset(pcText, 0, 40);
  U32 u32Wp = NO_WAYPOINT;
  if (s_bNavigating()) {
    U32 u = NO_WAYPOINT;
    u32Wp = bFinal ? s_u16LastRoutePoint() : (s_bU32("IDWP", &u) ? u : NO_WAYPOINT);
  } else {
    const U32 mode = s_u32Mode();
    if (mode == MODE_ROVELO_REV || mode == MODE_ROVELO_FWD || mode == MODE_CONTOUR) {
      char acMotor[64] = {};
      s_vActiveStr(acMotor);
      // Guarantees an end to the motor's text, however much of the buffer was filled.
      acMotor[sizeof acMotor - 1] = 0;
      // 24 bytes are 12 characters in the 16-bit languages; in the others s_vCut then shortens the
      // text to 12 bytes.
      std::memcpy(pcText, acMotor, 24);
      s_vCut(pcText, 12);
    } else if (mode == MODE_KEEPFIX) {
      u32Wp = s_u16Keepfix();
    }
  }
  // The index may be stale or come from the motor, so the waypoint must exist before its name and
  // icon are read.
  if (u32Wp != NO_WAYPOINT && T_NAV_pGetWaypoint(u32Wp) != nullptr) {
    T_NAV_vCopyWaypointName(u32Wp, pcText, 39);
    s_vCut(pcText, 12);
    if (pu8Icon != nullptr) *pu8Icon = T_NAV_u8GetWaypointIcon(u32Wp);
    return true;
  }
  return false;
}

// The three-row boxes (label NEXT or END).
void s_vThreeRow(BITMAP* pBitmap, POINT* ppt, U32 nLang, bool bFinal, bool bArrivalTime, const char (&top)[5],
                 const char (&bottom)[5]) {
  char acName[40] = {};
  U8 u8Icon = 0;
  FOURCHARID fcidTop = FCID(top), fcidBottom = FCID(bottom);
  if (!s_bBool("IPNO")) {
    U32 u32Wp = NO_WAYPOINT;
    if (s_bNavigating()) {
      U32 u = NO_WAYPOINT;
      u32Wp = bFinal ? s_u16LastRoutePoint() : (s_bU32("IDWP", &u) ? u : NO_WAYPOINT);
    }
    if (u32Wp != NO_WAYPOINT && T_NAV_pGetWaypoint(u32Wp) != nullptr) {
      T_NAV_vCopyWaypointName(u32Wp, acName, 39);
      s_vCut(acName, 8);
      u8Icon = T_NAV_u8GetWaypointIcon(u32Wp);
    } else {
      std::snprintf(acName, sizeof acName, "---");
    }
  } else {
    s_bTarget(acName, &u8Icon, bFinal ? TRUE : FALSE);
    // Two zero bytes are needed to end a 16-bit text, where 8 bytes hold four characters.
    acName[8] = acName[9] = 0;  // the motor text cut to 8 bytes
    const U32 mode = s_u32Mode();
    // Contour and keepfix blank both readouts in all four boxes. A pause blanks them too, except
    // in the final arrival-time box, which keeps "IETF" and "IDTF" while paused.
    if (mode == MODE_CONTOUR || mode == MODE_KEEPFIX || (!(bFinal && bArrivalTime) && s_bPaused()))
      fcidTop = fcidBottom = FCID("INVL");
  }
  const char* const* pLabel = bFinal ? END : NEXT;
  IBRF_vRender3RowWaypointInfoBox(pBitmap, ppt, nLang, pLabel[s_u32Lang(nLang)], acName, fcidTop, fcidBottom, u8Icon);
}

// The sunrise query of the sunrise and moon boxes: the boat's position and today's date.
bool s_bSunrise(U32* pu32Date, U32* pu32RiseH, U32* pu32RiseM, U32* pu32SetH, U32* pu32SetM) {
  float fLat = 0, fLon = 0;
  U32 u32Now = 0;
  if (!H_DATABASE_bFetchFloat(FCID("ILTD"), &fLat, nullptr, nullptr) ||
      !H_DATABASE_bFetchFloat(FCID("ILND"), &fLon, nullptr, nullptr) || !s_bU32("IDTM", &u32Now))
    return false;
  // "IDTM" is read as seconds since the Unix epoch.
  const time_t t = static_cast<time_t>(u32Now);
  struct tm tm = {};
  if (gmtime_r(&t, &tm) == nullptr) return false;
  pu32Date[0] = static_cast<U32>(tm.tm_year + 1900);
  pu32Date[1] = static_cast<U32>(tm.tm_mon + 1);
  pu32Date[2] = static_cast<U32>(tm.tm_mday);
  U32 r1h = 0, r1m = 0;
  // The last two outputs, r1h and r1m, are required by the call but not used.
  return ASTRO_bGetSunriseSunsetTimes(fLat, fLon, pu32Date[0], pu32Date[1], pu32Date[2], 0.0, pu32RiseH, pu32RiseM,
                                      pu32SetH, pu32SetM, &r1h, &r1m) != FALSE;
}

// One sunrise or sunset row: the local time ending with its suffix at x + 155.
void s_vSunTime(BITMAP* pBitmap, S32 x, S32 y, const U32* pu32Date, U32 u32Hour, U32 u32Minute) {
  struct tm tm = {};
  tm.tm_year = static_cast<int>(pu32Date[0]) - 1900;
  tm.tm_mon = static_cast<int>(pu32Date[1]) - 1;
  tm.tm_mday = static_cast<int>(pu32Date[2]);
  tm.tm_hour = static_cast<int>(u32Hour);
  tm.tm_min = static_cast<int>(u32Minute);
  // The hour and minute are taken as UTC, and timegm carries any excess into the date: 25:10 on 10
  // March becomes 01:10 on 11 March.
  const time_t t = timegm(&tm);
  char acTime[60] = {}, acSuffix[20] = {};
  BOOLEAN bBlink = FALSE;
  T_INFO_vFormatTime(t, FALSE, FALSE, acTime, nullptr, &bBlink);
  U32 u32Format = 0;
  // Format 4 is the 24-hour display, which has no suffix. In the other formats the local hour is
  // worked out here just to choose between AM and PM; the digits come from T_INFO_vFormatTime.
  if (s_bU32("SITF", &u32Format) && u32Format != 4) {
    time_t local = t;
    S32 s32Zone = 0;
    U32 u32Dst = 0;
    // The zone is in minutes and is accepted only within a day either way; daylight saving adds an
    // hour. With zone -300 and saving on, the shift is -18000 + 3600 = -14400 s, so 13:10 UTC
    // becomes 09:10 and gets AM. If either setting is missing or the zone is out of range, the UTC
    // hour decides.
    if (s_bS32("SLTZ", &s32Zone) && s_bU32("SDST", &u32Dst) && s32Zone >= -24 * 60 && s32Zone <= 24 * 60)
      local += 60 * static_cast<time_t>(s32Zone) + (u32Dst != 0 ? 3600 : 0);
    struct tm lt = {};
    if (gmtime_r(&local, &lt) != nullptr) {
      IBRF_vAddAmPm(acSuffix, &lt);
    }
  }
  const FONT_DEF* pTime = s_pFont(26);
  const FONT_DEF* pSuffix = s_pFont(16);
  // Two bytes are tested because a 16-bit character may have a zero first byte.
  const S32 wTime = s_s32Width(pTime, acTime), wSuffix = acSuffix[0] != 0 || acSuffix[1] != 0 ? s_s32Width(pSuffix, acSuffix) : 0;
  // Time and suffix are right-aligned as one piece: widths 70 and 20 start at x + 65 and end at x
  // + 155.
  const S32 start = x + 155 - wTime - wSuffix;
  s_vText(pBitmap, start, y, pTime, acTime);
  if (wSuffix > 0) s_vText(pBitmap, start + wTime, y, pSuffix, acSuffix);
}

}  // namespace


// The buffer is cleared before anything is tested, so pcText must be a real 20-byte buffer even
// when pTime is null. Hour 12 counts as PM and hour 0 as AM.
void IBRF_vAddAmPm(char* pcText, const struct tm* pTime) {
  std::memset(pcText, 0, 20);
  U32 u32Format = 0;
  if (pTime == nullptr || !s_bU32("SITF", &u32Format) || u32Format == 4) return;
  const bool bPm = pTime->tm_hour >= 12;
  if (U_WSTRING_bIsUnicodeLanguage()) {
    const char* p = (bPm ? pm : am)[s_u32Lang(static_cast<U32>(nCurrentLanguage()))];
    // Copies byte pairs and stops only when both bytes are zero, since one zero byte can belong to
    // a character. The last pair copied is at 16 and 17, which leaves bytes 18 and 19 zero as the
    // terminator.
    for (size_t i = 0; i + 2 < 20 && (p[i] != 0 || p[i + 1] != 0); i += 2) {
      pcText[i] = p[i];
      pcText[i + 1] = p[i + 1];
    }
  } else {
    std::snprintf(pcText, 20, "%s", bPm ? "PM" : "AM");
  }
}

// Either output may be null. pText needs 13 bytes, and *ppIcon becomes null whenever the name is
// the motor's own text or empty, so callers must test it before drawing.
void T_NAV_INFOBOX_vGetVectroActiveStr(char* pText, const ICON** ppIcon, BOOLEAN bFinal) {
  char acName[40] = {};
  U8 u8Icon = 0;
  const bool bIcon = s_bTarget(acName, &u8Icon, bFinal);
  if (pText != nullptr) {
    std::memcpy(pText, acName, 12);
    pText[12] = 0;
  }
  if (ppIcon != nullptr) *ppIcon = bIcon ? T_NAV_pWaypointIcon(u8Icon, TRUE) : nullptr;
}

void T_NAV_INFOBOX_vRenderDualInfoBox2(BITMAP* pBitmap, POINT* ppt, U32 nLang, FOURCHARID fcidUpper,
                                       FOURCHARID fcidLower) {
  if (pBitmap == nullptr || ppt == nullptr) return;
  if (!s_bNavigating() && !s_bBool("IPNO")) return;
  const S32 x = ppt->x, y = ppt->y;
  s_vBar(pBitmap, x, y, false);
  // The separator fills y + 50 to y + 52. The upper readout takes the 46 pixels above it, up to
  // the box height of 98, and the lower one the 51 pixels ending at y + 50.
  s_vFill(pBitmap, x + 4, y + 50, 152, 2);
  T_INFO_nDrawInfoBox(pBitmap, BOX_W, 46, x, y + 52, fcidUpper, s_pFont(26), s_pFont(14), IBS_NONE, JUSTIFY_LEFT, nLang);
  T_INFO_nDrawInfoBox(pBitmap, BOX_W, 51, x, y - 1, fcidLower, s_pFont(26), s_pFont(14), IBS_NONE, JUSTIFY_LEFT, nLang);
}

void IBRF_vRender3RowWaypointInfoBox(BITMAP* pBitmap, POINT* ppt, U32 nLang, const char* pcLabel, const char* pcName,
                                     FOURCHARID fcidTop, FOURCHARID fcidBottom, U8 u8Icon) {
  if (pBitmap == nullptr || ppt == nullptr) return;
  const S32 x = ppt->x, y = ppt->y;
  const U32 mode = s_u32Mode();
  const ICON* pIcon = T_NAV_pWaypointIcon(u8Icon, TRUE);
  // The motor mode overrides the waypoint's icon: the rovelo modes have their own, and contour
  // shows none. The mode is read afresh here, so this also holds for callers that pass u8Icon
  // themselves.
  if (mode == MODE_ROVELO_FWD) pIcon = &roveloEnd_icon;
  if (mode == MODE_ROVELO_REV) pIcon = &roveloStart_icon;
  if (mode == MODE_CONTOUR) pIcon = nullptr;
  s_vBar(pBitmap, x, y, true);
  // The two lines, each 2 high, split the box into rows that meet at y + 31 to 33 and y + 65 to
  // 67.
  s_vFill(pBitmap, x + 2, y + 65, 154, 2);
  s_vFill(pBitmap, x + 2, y + 31, 154, 2);
  T_INFO_nDrawInfoBox(pBitmap, BOX_W, 31, x + 2, y + 67, fcidTop, s_pFont(26), s_pFont(14), IBS_NONE, JUSTIFY_LEFT, nLang);
  if (pIcon != nullptr) {
    // y + 49 is the middle of the centre row, so an icon 24 high runs from y + 37 to y + 61.
    POINT at{x + 2, y + 49 - static_cast<S32>(G_ICON_u32GetHeight(pIcon)) / 2};
    G_ICON_vPut(pBitmap, pIcon, &at);
  }
  if (pcLabel != nullptr) {
    const FONT_DEF* f = s_pFont(9);
    // Label and name are both right-aligned at x + 156. The label hangs from the upper separator,
    // so its y depends on the font height, while the name sits at a fixed height below it.
    s_vText(pBitmap, x + 156 - s_s32Width(f, pcLabel), y + 67 - static_cast<S32>(G_FONTS_u32GetHeight(f)), f, pcLabel);
  }
  if (pcName != nullptr) {
    const FONT_DEF* f = s_pFont(14);
    s_vText(pBitmap, x + 156 - s_s32Width(f, pcName), y + 37, f, pcName);
  }
  T_INFO_nDrawInfoBox(pBitmap, BOX_W, 32, x + 2, y - 1, fcidBottom, s_pFont(26), s_pFont(14), IBS_NONE, JUSTIFY_LEFT,
                      nLang);
}

void IBRF_vRenderCrossTrackOverErrorDistanceToGoInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32 nLang) {
  // Contour mode shows "IDST" in place of the distance to go. The unnamed parameter is the
  // direction, which IBRF_vRenderWayPointOverTimeToGoInfoBox does use.
  T_NAV_INFOBOX_vRenderDualInfoBox2(pBitmap, ppt, nLang, FCID("IXTE"), s_u32Mode() == MODE_CONTOUR ? FCID("IDST") : FCID("IDTG"));
}

void IBRF_vRenderTimeToGoOverSpeedInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32 nLang) {
  // As in the cross-track box, contour mode replaces the to-go value, here with "IETM".
  T_NAV_INFOBOX_vRenderDualInfoBox2(pBitmap, ppt, nLang, s_u32Mode() == MODE_CONTOUR ? FCID("IETM") : FCID("ITTG"), FCID("ISPD"));
}

void IBRF_vRenderDistanceTraveledOverElapsedTimeInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32 nLang) {
  // Keepfix or a pause blanks only the distance; "IETM" stays on show.
  const bool bEmpty = s_u32Mode() == MODE_KEEPFIX || s_bPaused();
  T_NAV_INFOBOX_vRenderDualInfoBox2(pBitmap, ppt, nLang, bEmpty ? FCID("INVL") : FCID("IDST"), FCID("IETM"));
}

void IBRF_vRenderCourseMadeGoodOverSpeedMadeGoodInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32 nLang) {
  const U32 mode = s_u32Mode();
  FOURCHARID upper = FCID("ICMG"), lower = FCID("ISMG");
  // This test comes before the pause test, so in the rovelo and contour modes a pause does not
  // blank "ISMG". In the remaining modes a pause blanks both values, as keepfix does at any time.
  if (mode == MODE_ROVELO_REV || mode == MODE_ROVELO_FWD || mode == MODE_CONTOUR) {
    upper = FCID("INVL");
  } else if (mode == MODE_KEEPFIX || s_bPaused()) {
    upper = lower = FCID("INVL");
  }
  T_NAV_INFOBOX_vRenderDualInfoBox2(pBitmap, ppt, nLang, upper, lower);
}

void IBRF_vRenderCurrentTrackOverCourseMadeGoodInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32 nLang) {
  // Any nonzero mode blanks both readouts, including values without a constant here. A missing
  // "IPMD" reads as 0 and leaves them shown.
  const bool bMotor = s_u32Mode() != 0;
  T_NAV_INFOBOX_vRenderDualInfoBox2(pBitmap, ppt, nLang, bMotor ? FCID("INVL") : FCID("ITRK"),
                                    bMotor ? FCID("INVL") : FCID("ICMG"));
}

void IBRF_vRenderDistanceToGoOverTimeToGoInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32 nLang) {
  // The time id goes to the top row and the distance id to the bottom one, the reverse of the
  // order in the function name. The same holds for the three wrappers that follow.
  s_vThreeRow(pBitmap, ppt, nLang, false, false, "ITTG", "IDTG");
}
void IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32 nLang) {
  s_vThreeRow(pBitmap, ppt, nLang, false, true, "IETA", "IDTG");
}
void IBRF_vRenderDistanceToGoOverTimeToGoFinalInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32 nLang) {
  s_vThreeRow(pBitmap, ppt, nLang, true, false, "ITTF", "IDTF");
}
void IBRF_vRenderDistanceToGoOverEstimatedTimeArrivalFinalInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32 nLang) {
  s_vThreeRow(pBitmap, ppt, nLang, true, true, "IETF", "IDTF");
}

void IBRF_vRenderWayPointOverTimeToGoInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang) {
  if (pBitmap == nullptr || ppt == nullptr) return;
  const S32 x = ppt->x, y = ppt->y;
  char acName[40] = {};
  // Unlike the two-value boxes, this one is drawn even when no navigation runs; the name is then
  // "---".
  if (s_bBool("IPNO")) {
    U8 u8Icon = 0;
    s_bTarget(acName, &u8Icon, FALSE);
    acName[8] = acName[9] = 0;
  } else {
    U32 u = NO_WAYPOINT;
    if (s_bNavigating() && s_bU32("IDWP", &u) && u != NO_WAYPOINT && T_NAV_pGetWaypoint(u) != nullptr) {
      T_NAV_vCopyWaypointName(u, acName, 39);
      s_vCut(acName, 8);
    } else {
      std::snprintf(acName, sizeof acName, "---");
    }
  }
  s_vBar(pBitmap, x, y, true);
  const FONT_DEF* f = s_pFont(14);
  s_vText(pBitmap, x + 156 - s_s32Width(f, acName), y + 102 - static_cast<S32>(G_FONTS_u32GetHeight(f)), f, acName);
  // The icon is fixed at number 0; the one s_bTarget returns is not drawn.
  const ICON* pIcon = T_NAV_pWaypointIcon(0, TRUE);
  POINT at{x + 2, y + 74 - static_cast<S32>(G_ICON_u32GetHeight(pIcon)) / 2};
  G_ICON_vPut(pBitmap, pIcon, &at);
  s_vFill(pBitmap, x + 4, y + 50, 152, 2);
  T_INFO_nDrawInfoBox(pBitmap, 156, 51, x, y - 1, FCID("ITTG"), s_pFont(32), s_pFont(14), IBS_NONE, JUSTIFY_LEFT, nLang);
  // With direction 1 the caller's point moves one box width to the right, so the next box lands
  // beside this one. The other box functions here leave *ppt unchanged.
  if (eDirection == 1) ppt->x += BOX_W;
}

void IBRF_vRenderPositionInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32 nLang) {
  if (pBitmap == nullptr || ppt == nullptr) return;
  float fLat = 0, fLon = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  // Without a latitude item not even the bar is drawn. A failed longitude fetch is let through,
  // because bLon then stays FALSE and the test further down handles it.
  if (!H_DATABASE_bFetchFloat(FCID("ILTD"), &fLat, &bLat, nullptr)) return;
  H_DATABASE_bFetchFloat(FCID("ILND"), &fLon, &bLon, nullptr);
  const S32 x = ppt->x, y = ppt->y;
  U32 u32Format = 0;
  if (!s_bU32("SIPF", &u32Format)) u32Format = 0;
  s_vBar(pBitmap, x, y, false);
  const bool bBlink = T_INFO_bBlinkState() != FALSE;
  const FONT_DEF* f = s_pFont(16);
  char acText[128] = {};
  // A value that is not a number is shown as invalid.
  if (!((bLat && std::isfinite(fLat)) || bBlink) || !std::isfinite(fLat)) return;
  U_NAV_vFormatPosition(D_POSITION_LAT, fLat, acText, static_cast<NAV_FORMAT_ENUM>(u32Format), nLang, IPS_SPACE);
  s_vCentred(pBitmap, x, y + 57, f, acText);
  if (!((bLon && std::isfinite(fLon)) || bBlink) || !std::isfinite(fLon)) return;
  std::memset(acText, 0, sizeof acText);
  U_NAV_vFormatPosition(D_POSITION_LON, fLon, acText, static_cast<NAV_FORMAT_ENUM>(u32Format), nLang, IPS_SPACE);
  s_vCentred(pBitmap, x, y + 49 - static_cast<S32>(G_FONTS_u32GetHeight(f)), f, acText);
}

void IBRF_vRenderTimeDateInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32) {
  U32 u32Now = 0;
  // Until "IDTM" is valid nothing is painted, not even the bar.
  if (pBitmap == nullptr || ppt == nullptr || !s_bU32("IDTM", &u32Now)) return;
  const S32 x = ppt->x, y = ppt->y;
  char acTime[60] = {}, acDate[60] = {};
  BOOLEAN bBlink = FALSE;
  T_INFO_vFormatTime(static_cast<time_t>(u32Now), TRUE, TRUE, acTime, acDate, &bBlink);
  s_vBar(pBitmap, x, y, false);
  s_vFill(pBitmap, x + 18, y + 48, 120, 2);
  s_vCentred(pBitmap, x, y + 63, s_pFont(17), acTime);
  s_vCentred(pBitmap, x, y + 15, s_pFont(17), acDate);
}

void IBRF_vRenderTimeOnlyInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32 nLang) {
  U32 u32Now = 0;
  if (pBitmap == nullptr || ppt == nullptr || !s_bU32("IDTM", &u32Now)) return;
  const S32 x = ppt->x, y = ppt->y;
  char acTime[60] = {};
  BOOLEAN bBlink = FALSE;
  T_INFO_vFormatTime(static_cast<time_t>(u32Now), FALSE, FALSE, acTime, nullptr, &bBlink);
  s_vBar(pBitmap, x, y, false);
  // The large digits use the size that s_pFont serves from its default case.
  s_vCentred(pBitmap, x, y + 4, s_pFont(44), acTime);
  const FONT_DEF* f = s_pFont(17);
  s_vText(pBitmap, x + 5, y + 101 - static_cast<S32>(G_FONTS_u32GetCoreHeight(f)), f, datetime_text::Time[s_u32Lang(nLang)]);
}

void IBRF_vRenderSunriseSunsetInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32) {
  if (pBitmap == nullptr || ppt == nullptr) return;
  U32 date[3] = {}, rh = 0, rm = 0, sh = 0, sm = 0;
  if (!s_bSunrise(date, &rh, &rm, &sh, &sm)) return;
  const S32 x = ppt->x, y = ppt->y;
  s_vBar(pBitmap, x, y, false);
  const ICON* pIcon = &SunriseSunset_icon;
  const S32 w = static_cast<S32>(G_ICON_u32GetWidth(pIcon)), h = static_cast<S32>(G_ICON_u32GetHeight(pIcon));
  // The line runs from the icon to x + 156: an icon 40 wide gives a start at x + 48 and a length
  // of 108. Without the lower limit of 0, a very wide icon would give a negative length that turns
  // huge when cast to U32.
  s_vFill(pBitmap, x + w + 8, y + 50, static_cast<U32>(std::max(0, 155 - w - 8 + 1)), 2);
  POINT at{x + 4, y + (BOX_H - h) / 2};
  G_ICON_vPut(pBitmap, pIcon, &at);
  // Sunrise goes in the upper half and sunset in the lower one.
  s_vSunTime(pBitmap, x, y + 56, date, rh, rm);
  s_vSunTime(pBitmap, x, y + 4, date, sh, sm);
}

void IBRF_vRenderMoonPhaseInfoBox(BITMAP* pBitmap, POINT* ppt, U32, U32) {
  if (pBitmap == nullptr || ppt == nullptr) return;
  U32 date[3] = {}, rh = 0, rm = 0, sh = 0, sm = 0;
  // Only the date is used here, but a failed sunrise query still suppresses the whole moon box.
  if (!s_bSunrise(date, &rh, &rm, &sh, &sm)) return;
  float fLat = 0, fLon = 0;
  // The results are not checked because s_bSunrise has just fetched the same two items
  // successfully.
  H_DATABASE_bFetchFloat(FCID("ILTD"), &fLat, nullptr, nullptr);
  H_DATABASE_bFetchFloat(FCID("ILND"), &fLon, nullptr, nullptr);
  // Holds month and day pairs in the order new moon, full moon, first quarter, last quarter. This
  // differs from the screen order, so the cell table below picks its pairs out of sequence.
  U32 d[8] = {};
  if (!ASTRO_bGetMoonPhaseDates(fLat, fLon, date[0], date[1], date[2], 0.0, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5],
                                &d[6], &d[7]))
    return;
  const S32 x = ppt->x, y = ppt->y;
  s_vBar(pBitmap, x, y, false);
  s_vFill(pBitmap, x + 4, y + 48, 152, 2);
  s_vFill(pBitmap, x + 78, y + 3, 2, 91);
  // New moon top left, first quarter top right, full moon bottom left, third quarter bottom right.
  struct Cell {
    const ICON* pIcon;
    U32 month, day;
    S32 col;
    bool bUpper;
  } cells[4] = {{&MoonNew_icon, d[0], d[1], 0, true},
                {&MoonFirstQuarter_icon, d[4], d[5], 79, true},
                {&MoonFull_icon, d[2], d[3], 0, false},
                {&MoonLastQuarter_icon, d[6], d[7], 79, false}};
  const FONT_DEF* f = s_pFont(16);
  for (const Cell& c : cells) {
    const S32 w = static_cast<S32>(G_ICON_u32GetWidth(c.pIcon)), h = static_cast<S32>(G_ICON_u32GetHeight(c.pIcon));
    // Icons are centred in a column 79 wide and hang from a common top edge, so their heights may
    // differ: one 30 high in the upper row starts at y + 64, above its date at y + 54.
    POINT at{x + c.col + (79 - w) / 2, y + (c.bUpper ? 94 : 44) - h};
    G_ICON_vPut(pBitmap, c.pIcon, &at);
    char acDate[24] = {};
    // The remainders hold each number to two digits, so the text is five characters long whatever
    // was returned.
    std::snprintf(acDate, sizeof acDate, "%02u/%02u", c.month % 100, c.day % 100);
    const S32 tw = s_s32Width(f, acDate);
    // A date 39 wide is shifted by 20 to centre it; one as wide as the column or wider starts at
    // the column's edge instead of running into its left neighbour.
    s_vText(pBitmap, x + c.col + (tw < 79 ? (79 - tw) / 2 : 0), y + (c.bUpper ? 54 : 3), f, acDate);
  }
}

// Shares the track chart view's layer outright, so a change to that layer shows up in this view as
// well.
void T_NAV_INFOBOX_vDrawInfoLayer_Instrumentation_BigDigitsViews(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
  T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(pBitmap, pWindow);
}
