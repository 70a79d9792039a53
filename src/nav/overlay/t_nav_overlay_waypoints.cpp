// Waypoints on chart-like views: the icon tables, one waypoint with its icon, its label cut to
// the space decluttering leaves, its casting rings and its proximity entry; the three target
// rings around the target waypoint and the grid around the grid waypoint. View task only.
#include "nav/overlay/t_nav_overlay_waypoints.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/devices/model.h"
#include "board/navmath/u_nav_geometry.h"
#include "board/navmath/u_nav_highway.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "engine/gr/gr_lines.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "gfx/view/u_view.h"
#include "nav/edit/t_nav_edit_draw.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/overlay/t_nav_overlay_common.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/task/t_nav_route.h"
#include "sonar/ping/t_n_ping.h"
#include "ui/info/t_info_box.h"
#include "ui/menu/t_menu_strings.h"

// Draws waypoints and their helpers by one path: fetch the waypoint from the store, make its
// position relative to the view centre, drop it if outside the clip limit, then convert to pixels
// with the chart or the radar scale. A single waypoint then gets its icon, casting rings,
// proximity entry and label, the last fitted to the width decluttering allows. The target rings
// and the grid share a STEP, which turns the scale-bar length into a drawing step, and both
// restore the pen when done. The icon tables are indexed by the icon number stored in the
// waypoint.
const ICON* const g_NAV_Icons_Large[NAV_ICON_COUNT] = {
    &Waypoint1_icon,  &Home1_icon,       &Cross1_icon,    &Fish1_icon,     &Duck1_icon,
    &Buoy1_icon,      &Anchor1_icon,     &Airport1_icon,  &Camp1_icon,     &Danger1_icon,
    &Gas1_icon,       &Rocks1_icon,      &Weed1_icon,     &Wreck1_icon,    &Phone1_icon,
    &Restaurant1_icon, &Beverage1_icon,  &Moor1_icon,     &Pier1_icon,     &Slip1_icon,
    &BoatRamp1_icon,  &Circle_icon,      &Diamond_icon,   &Flag_icon,      &Pattern_icon,
    &Shower_icon,     &Water_icon,       &timber_icon,    &Waypoint_recording_icon, &Waypoint_snapshot_icon,
    &MOB_icon,        &bad_ice_hole,     &bass,           &beach,          &beacon,
    &car,             &coast_guard,      &crack_in_ice,   &dam,            &drop_off,
    &Fine_Cross,      &good_catch,       &good_ice_hole,  &grass,          &gravel,
    &grouse,          &ice,              &information,    &lobster,        &mackeral,
    &mud,             &no_anchor,        &no_horn,        &panfish,        &picnic,
    &playground,      &redfish,          &reef_icon,      &restricted_area, &rock_pile,
    &sailfish,        &sand,             &sand_bar,       &striper,        &stump,
    &swim_area,       &thin_ice,         &trout,          &turkey,         &water_ski,
    &Bridge_icon,     &Keepfix_icon,     &Ice_walleye,    &Ice_pike,       &Ice_perch,
    &Ice_trout,       &Ice_crappie,      &Ice_fishing,    &Snowflake,      &Ice_shack,
    &Snowmobile,      &ATV,              &Waypoint_ice};

// Must keep the order of g_NAV_Icons_Large entry by entry, since one icon number indexes both
// tables. An entry left out at the end would become a null pointer without a compile error.
const ICON* const g_NAV_Icons_Remote[NAV_ICON_COUNT] = {
    &Waypoint1_icon_remote,  &Home1_icon_remote,       &Cross1_icon_remote,    &Fish1_icon_remote,
    &Duck1_icon_remote,      &Buoy1_icon_remote,       &Anchor1_icon_remote,   &Airport1_icon_remote,
    &Camp1_icon_remote,      &Danger1_icon_remote,     &Gas1_icon_remote,      &Rocks1_icon_remote,
    &Weed1_icon_remote,      &Wreck1_icon_remote,      &Phone1_icon_remote,    &Restaurant1_icon_remote,
    &Beverage1_icon_remote,  &Moor1_icon_remote,       &Pier1_icon_remote,     &Slip1_icon_remote,
    &BoatRamp1_icon_remote,  &Circle_icon_remote,      &Diamond_icon_remote,   &Flag_icon_remote,
    &Pattern_icon_remote,    &Shower_icon_remote,      &Water_icon_remote,     &timber_icon_remote,
    &Waypoint_recording_icon_remote, &Waypoint_snapshot_icon_remote, &MOB_icon_remote, &bad_ice_hole_remote,
    &bass_remote,            &beach_remote,            &beacon_remote,         &car_remote,
    &coast_guard_remote,     &crack_in_ice_remote,     &dam_remote,            &drop_off_remote,
    &Fine_Cross_remote,      &good_catch_remote,       &good_ice_hole_remote,  &grass_remote,
    &gravel_remote,          &grouse_remote,           &ice_remote,            &information_remote,
    &lobster_remote,         &mackeral_remote,         &mud_remote,            &no_anchor_remote,
    &no_horn_remote,         &panfish_remote,          &picnic_remote,         &playground_remote,
    &redfish_remote,         &reef_icon_remote,        &restricted_area_remote, &rock_pile_remote,
    &sailfish_remote,        &sand_remote,             &sand_bar_remote,       &striper_remote,
    &stump_remote,           &swim_area_remote,        &thin_ice_remote,       &trout_remote,
    &turkey_remote,          &water_ski_remote,        &Bridge_icon_remote,    &Keepfix_icon_remote,
    &Ice_walleye_remote,     &Ice_pike_remote,         &Ice_perch_remote,      &Ice_trout_remote,
    &Ice_crappie_remote,     &Ice_fishing_remote,      &Snowflake_remote,      &Ice_shack_remote,
    &Snowmobile_remote,      &ATV_remote,              &Waypoint_ice_remote};

namespace {

// The zero-based position of MOB_icon in both icon tables; inserting an icon before it means
// changing this number too.
constexpr U32 MOB_ICON = 30;
constexpr SINT COLOUR_RINGS = 23;
constexpr U32 COLOUR_LABEL_BOX = 238;
constexpr U32 COLOUR_LABEL_TEXT = 35;
constexpr U32 COLOUR_BLACK = 32;
constexpr U32 COLOUR_SWEEP_DARK = 101;
// Counts bytes, not letters: in a Unicode language the ten bytes hold five two-byte characters.
constexpr S32 NAME_CHARS = 10;

// Asked for anew on each use, so a language change takes effect at once. Measuring and drawing
// must use the same font, or boxes and cut names would not fit their text.
const FONT_DEF* s_pFont(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}

// The point is taken by value because the converters work in place. The chart scale is a separate
// argument so that callers with a STEP can pass its reduced scale; the radar branch ignores it.
POINT s_ptPixel(const NAV_VIEW_INFO* pNVI, POINT rel, BOOLEAN bRadar, S32 s32Ppm) {
  if (bRadar)
    U_NAV_vConvertMMToRadarPixel(&rel, &pNVI->RotContext, &pNVI->CenterOffset, g_fNavRadarPixelsPerMM);
  else
    U_NAV_vConvertMMToPixel(&rel, &pNVI->RotContext, &pNVI->CenterOffset, s32Ppm);
  return rel;
}

// Excludes the limit itself; used for the waypoint's own position.
bool s_bOpenInside(const POINT& p, S64 L) { return -L < p.x && p.x < L && -L < p.y && p.y < L; }
// Includes the limit, because a grid line clipped to the box ends exactly on it and would
// otherwise be rejected.
bool s_bClosedInside(const POINT& p, S64 L) { return -L <= p.x && p.x <= L && -L <= p.y && p.y <= L; }

// A label box and its text (the rings' and the grid's step labels).
void s_vStepLabel(NAV_VIEW_INFO* pNVI, U32 k, S32 x, S32 y, const char* pcText) {
  // A step without text gets neither a box nor a report line.
  if (pcText == nullptr) return;
  char acText[64];
  // Copied because the widening below rewrites the text in place; text beyond 63 characters is
  // cut.
  std::snprintf(acText, sizeof acText, "%s", pcText);
  if (U_WSTRING_bIsUnicodeLanguage()) U_WSTRING_vReplaceNarrowWithWide(acText);
  const FONT_DEF* pFont = s_pFont();
  const S32 w = static_cast<S32>(G_TRUETYPE_M_u32GetWidth(acText, pFont));
  // The text gets a margin of 4 pixels on both sides, and the box is centred 8 pixels to the right
  // of x. With w = 20 the box starts at x - 6, is 28 wide, and the text starts at x - 2.
  POINT box{x + 4 - w / 2, y - 3};
  G_BOX_vDrawFilled(pNVI->pBitmap, gCOLOR_pcolColorTable[COLOUR_LABEL_BOX], &box, static_cast<U32>(w + 8), 19);
  POINT at{box.x + 4, box.y + 4};
  G_STRING_vPut(pNVI->pBitmap, gCOLOR_pcolColorTable[COLOUR_LABEL_TEXT], &at, pFont, acText);
  // Reports the narrow text it was given, not the widened copy.
  T_NAV_OVERLAY_vReport("overlay ringlabel %u %d %d %s", k, x, y, pcText);
}

// Expects k from 1 to 3; any value other than 1 or 2 yields the third text.
const char* s_pcStepText(const SCALE_BAR_LENGTHS* pRow, U32 k) {
  return k == 1 ? pRow->sNumber : k == 2 ? pRow->sNumber2 : pRow->sNumber3;
}

// The step of the rings and the grid: the scale-bar step in Mercator metres, with the shift
// that keeps products within 32 bits at large scales.
struct STEP {
  const SCALE_BAR_LENGTHS* pRow;
  // The step, L and target carry the same left shift and s32Ppm the matching right shift, so a
  // product of length and scale, shifted right by 20, still gives pixels. Do not mix these with
  // unshifted lengths or with nPixelsPerMMM.
  S32 s32Step, s32Ppm, s32Shift;
  S64 L;
  POINT target;  // relative and shifted
  POINT pixel;   // the target's pixel
};

// Fails when the chart scale has no scale-bar row; callers must then draw nothing, as the STEP is
// not filled in.
bool s_bStep(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, POINT ptMM, STEP* p) {
  p->pRow = T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
  if (p->pRow == nullptr) return false;
  // Stretches the ground length by the factor for the latitude of the view centre, where 1024
  // means no stretch: 1000 metres with a factor of 2048 give 2000. The product is 64-bit, so it
  // cannot overflow before the division.
  p->s32Step = static_cast<S32>((static_cast<S64>(p->pRow->nMeters) * U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) / 1024);
  p->target = T_NAV_ptRelative(pNVI, ptMM);
  // Must come before the shift below, since it uses the unshifted target with the full scale.
  p->pixel = s_ptPixel(pNVI, p->target, bRadar, pNVI->nPixelsPerMMM);
  p->L = T_NAV_s64ClipLimit1024(pNVI, bRadar);
  p->s32Ppm = pNVI->nPixelsPerMMM;
  p->s32Shift = 0;
  // Example: a scale of 131072 has log2 17, so sh is 2; the scale becomes 32768 and a step of 100
  // becomes 400. Both products shifted right by 20 give 12 pixels. The radar scale is a float and
  // needs no shift.
  if (!bRadar && p->s32Ppm > 65535) {
    const S32 sh = U_NAV_nIntLog2(p->s32Ppm) - 15;
    p->s32Shift = sh;
    // Shifted as unsigned because a left shift of a negative signed value is undefined before
    // C++20; the target coordinates can be negative.
    p->s32Step = static_cast<S32>(static_cast<U32>(p->s32Step) << sh);
    p->L <<= sh;
    p->target.x = static_cast<S32>(static_cast<U32>(p->target.x) << sh);
    p->target.y = static_cast<S32>(static_cast<U32>(p->target.y) << sh);
    p->s32Ppm >>= sh;
  }
  return true;
}

// r x sin(a) (or cos) with 16-bit fractions, a radius of 32768 or more shifted first.
S32 s_s32Scaled(S32 r, S32 s32Trig) {
  // The bits taken from the radius are given back by the smaller final shift. For r = 40001, rs is
  // 1: the radius becomes 20000, and with a sine of 65536 the result is 40000, so the cost is the
  // lowest bit.
  if (r >= 32768) {
    const S32 rs = U_NAV_nIntLog2(r) - 14;
    return static_cast<S32>((static_cast<S64>(r >> rs) * s32Trig) >> (16 - rs));
  }
  return static_cast<S32>((static_cast<S64>(r) * s32Trig) >> 16);
}

// Changes the pen of the shared context, so each caller ends with T_NAV_OVERLAY_vPenRestore.
void s_vPen(GR_CONTEXT* gc, SINT colour) {
  gr_SetColor(gc, colour);
  gr_SetDrawingTool(gc, BRUSH);
  gr_SetPixelSize(gc, 2);
}

// The label text of a waypoint (step 7), at most 10 characters of the name; empty for none.
void s_vLabel(const NAV_VIEW_INFO* pNVI, const WAYPOINT* pWp, S32 s32Declutter, bool bDeclutter, BOOLEAN bRadar,
              U32 u32IconWidth, char* pcOut, size_t size) {
  // Clearing the whole buffer leaves a terminator behind the text for one-byte and two-byte
  // characters alike.
  std::memset(pcOut, 0, size);
  // The two extra zero bytes end the name even when all ten bytes are in use, in narrow or wide
  // form.
  char acName[NAME_CHARS + 2] = {};
  std::memcpy(acName, pWp->sName, NAME_CHARS);
  // With decluttering on, -1 means no label at all; with it off, the same -1 still gets the full
  // name further down.
  if (bDeclutter && s32Declutter == -1) return;
  // Free width in pixels. On a chart the scale has 20 fraction bits: a distance of 1000 at scale
  // 65536 gives 62 pixels.
  S64 s64Free = 0;
  if (bRadar)
    s64Free = static_cast<S64>(static_cast<double>(s32Declutter) * g_fNavRadarPixelsPerMM);
  else
    s64Free = (static_cast<S64>(s32Declutter) * pNVI->nPixelsPerMMM) >> 20;
  const FONT_DEF* pFont = s_pFont();
  // A free width below one pixel counts as "no limit" here, not as "no room".
  if (!bDeclutter || s64Free < 1) {
    std::memcpy(pcOut, acName, sizeof acName);
    return;
  }
  const S64 s64Name = T_NAV_EDIT_u32GetWidthWaypointName(pFont, acName);
  // The icon takes its share of the free width first; a name that fits exactly is kept whole.
  if (s64Name + u32IconWidth <= s64Free) {
    std::memcpy(pcOut, acName, sizeof acName);
    return;
  }
  const bool bWide = U_WSTRING_bIsUnicodeLanguage();
  char acDots[8] = "...";
  if (bWide) U_WSTRING_vReplaceNarrowWithWide(acDots);
  const S64 s64Dots = G_TRUETYPE_M_u32GetWidth(acDots, pFont);
  // When not even the dots fit beside the icon, the label stays empty.
  if (!(s64Dots + u32IconWidth < s64Free)) return;
  // Room left for the letters. With 100 free, an icon of 20 and dots of 9 it is 71; letters 12
  // wide stop after five, since 60 + 12 is not below 71, and the dots follow.
  const S64 s64Limit = s64Free - u32IconWidth - s64Dots;
  S64 s64Sum = 0;
  size_t n = 0;
  if (!bWide) {
    for (S32 i = 0; i < NAME_CHARS && acName[i] != '\0'; i++) {
      // Letters are measured one by one as one-letter strings, so the loop can stop at the first
      // that does not fit.
      const char acOne[2] = {acName[i], '\0'};
      const S64 w = G_TRUETYPE_M_u32GetWidth(acOne, pFont);
      if (!(s64Sum + w < s64Limit)) break;
      s64Sum += w;
      pcOut[n++] = acName[i];
    }
    std::snprintf(pcOut + n, size - n, "...");
    return;
  }
  const bool bPreset = MODEL_bInternationalModel4() && nCurrentLanguage() != LANGUAGE_JAPANESE;
  for (S32 i = 0; i < NAME_CHARS / 2; i++) {
    // Read as unsigned so that bytes from 0x80 up do not turn negative when the pair is combined
    // into one 16-bit code.
    const U8 hi = static_cast<U8>(acName[2 * i]), lo = static_cast<U8>(acName[2 * i + 1]);
    if (hi == 0 && lo == 0) break;
    S64 w = 0;
    if (i == 0 && bPreset) {
      w = T_NAV_EDIT_u32GetWidthChineseWypt(pFont, static_cast<U16>(hi * 256 + lo));
    } else {
      const char acOne[4] = {0, static_cast<char>(lo), 0, 0};
      w = G_TRUETYPE_M_u32GetWidth(acOne, pFont);
    }
    if (!(s64Sum + w < s64Limit)) break;
    s64Sum += w;
    pcOut[n++] = static_cast<char>(hi);
    pcOut[n++] = static_cast<char>(lo);
  }
  // Wide dots are byte pairs with the high byte first; the bound keeps the last bytes of the
  // cleared buffer as terminator.
  for (int k = 0; k < 3 && n + 2 < size; k++) {
    pcOut[n++] = 0;
    pcOut[n++] = '.';
  }
}

}  // namespace

const ICON* T_NAV_pWaypointIcon(U32 u32Icon, BOOLEAN bLocal) {
  // A number outside the tables falls back to entry 0, so a bad stored icon still draws and the
  // lookup stays in range.
  const U32 u = u32Icon < NAV_ICON_COUNT ? u32Icon : 0;
  return bLocal ? g_NAV_Icons_Large[u] : g_NAV_Icons_Remote[u];
}

void T_NAV_vRenderWaypointIcon(NAV_VIEW_INFO* pNVI, U32 u32Icon, BOOLEAN bLocal, S32 x, S32 y) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  // The position is the top left corner of the icon, unlike T_NAV_vRenderWaypoint, which centres
  // its icon on the waypoint.
  const POINT corner{x, y};
  G_ICON_vPut(pNVI->pBitmap, T_NAV_pWaypointIcon(u32Icon, bLocal), &corner);
}

void T_NAV_vRenderWaypoint(NAV_VIEW_INFO* pNVI, U32 u32Index, S32 s32Declutter, BOOLEAN bDuplicateCheck,
                           BOOLEAN bRadar) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  const WAYPOINT* pWp = T_NAV_pGetWaypoint(u32Index);
  // An index without a waypoint and a status outside the range from NAV_KIND_SAVED to NAV_KIND_MOB
  // are both skipped.
  if (pWp == nullptr || pWp->u8Status < NAV_KIND_SAVED || pWp->u8Status > NAV_KIND_MOB) return;
  const POINT rel = T_NAV_ptRelative(pNVI, pWp->pt);
  // Ends here for points outside the clip limit, before any drawing or proximity entry, so such
  // waypoints are not added to the proximity list.
  if (!s_bOpenInside(rel, T_NAV_s64ClipLimit1024(pNVI, bRadar))) return;
  if (bDuplicateCheck && T_NAV_TWR_bIsDuplicateWaypoint(u32Index)) return;
  // Either of the bits 0x1000 and 0x2000 in the index selects the remote icons: 0x0005 is local,
  // 0x1005 is not.
  const BOOLEAN bLocal = (u32Index & 0x3000) == 0 ? TRUE : FALSE;
  const bool bDeclutter = T_NAV_OVERLAY_bFetchBool("SNWD");
  const ICON* pIcon = nullptr;
  char acIcon[8];
  // The small dot needs decluttering on, no space left (-1) and an icon other than MOB, so a MOB
  // waypoint keeps its own icon in a crowd, though it loses its label.
  const bool bDot = bDeclutter && pWp->u8Icon != MOB_ICON && s32Declutter == -1;
  if (bDot) {
    pIcon = bLocal ? &Waypoint_dctr_icon : &Waypoint_dctr_remote_icon;
    std::snprintf(acIcon, sizeof acIcon, "dctr");
  } else {
    pIcon = T_NAV_pWaypointIcon(pWp->u8Icon, bLocal);
    std::snprintf(acIcon, sizeof acIcon, "%u", pWp->u8Icon < NAV_ICON_COUNT ? pWp->u8Icon : 0u);
  }
  ROUTE* pCurrent = T_NAV_pGetCurrentRoute();
  // The first waypoint of the current route gets the start icon in place of the dot or its own
  // icon. This must come before the size is read, as centring and label position depend on the
  // final icon.
  if (pCurrent != nullptr && pCurrent->nCount > 0 && pCurrent->anWaypoint[0] == u32Index) {
    pIcon = &WaypointStart_icon;
    std::snprintf(acIcon, sizeof acIcon, "start");
  }
  const POINT px = s_ptPixel(pNVI, rel, bRadar, pNVI->nPixelsPerMMM);
  const S32 w = static_cast<S32>(G_ICON_u32GetWidth(pIcon)), h = static_cast<S32>(G_ICON_u32GetHeight(pIcon));
  // For a 16 x 16 icon at pixel (100, 50) the corner is (93, 42) and the centre below becomes
  // (101, 50).
  const POINT corner{px.x - w / 2 + 1, px.y - h / 2};
  G_ICON_vPut(pNVI->pBitmap, pIcon, &corner);
  POINT centre{corner.x + w / 2, corner.y + h / 2};
  // The rings follow the drawn icon, including its one-pixel shift, and not the exact waypoint
  // pixel. Radar views and waypoints without space get none.
  if (!bRadar && s32Declutter != -1) T_NAV_vDrawCastingRings(pNVI, &centre);
  float fSpeed = 0;
  // An unreadable speed does not block the entry; a readable one above 15 does.
  if (T_NAV_OVERLAY_bFetchBool("SNWP") && pNVI->nChartScale <= 16 &&
      (!T_NAV_OVERLAY_bFetchFloat("ISPD", &fSpeed) || fSpeed <= 15.0f))
    T_NAV_OVERLAY_vAddProximity(u32Index);
  char acLabel[24];
  s_vLabel(pNVI, pWp, s32Declutter, bDeclutter, bRadar, static_cast<U32>(w), acLabel, sizeof acLabel);
  bool bDrawn = false;
  // Two bytes are tested because wide text can begin with a zero byte: a wide "A" is 00 41.
  if (acLabel[0] != '\0' || acLabel[1] != '\0') {
    POINT at{centre.x + w / 2 + 1, centre.y - 9};
    const FONT_DEF* pFont = s_pFont();
    if (!bRadar) {
      U32 u32Palette = 0;
      // Palette 1 swaps the colours: black text on a light halo in place of light on black.
      const bool bP1 = T_NAV_OVERLAY_bFetchU32("SPAL", &u32Palette) && u32Palette == 1;
      const COLOR text = gCOLOR_pcolColorTable[bP1 ? COLOUR_BLACK : COLOUR_LABEL_TEXT];
      const COLOR halo = gCOLOR_pcolColorTable[bP1 ? COLOUR_LABEL_TEXT : COLOUR_BLACK];
      // The halo is the label drawn four times, one pixel off along the diagonals. It must come
      // before the label itself, which would otherwise be covered.
      const S32 d[4][2] = {{-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
      for (const auto& o : d) {
        // A fresh point for each call, since the function takes a pointer and could change it.
        POINT a{at.x + o[0], at.y + o[1]};
        T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, halo, &a, pFont, acLabel);
      }
      POINT a = at;
      T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, text, &a, pFont, acLabel);
      bDrawn = true;
    } else {
      U32 u32Cursor = 0xFFFF;
      const bool bCursor = T_NAV_OVERLAY_bFetchU32("ICWP", &u32Cursor) && u32Cursor == u32Index;
      // On a radar view the label is left out when the waypoint is the one in "ICWP" and
      // T_INFO_bIsMssView holds.
      if (!(bCursor && T_INFO_bIsMssView())) {
        U32 u32Scheme = 0;
        // The scheme is fetched just for a sweeping view; in other radar views the normal label
        // colour stays.
        const bool bDark = T_N_HISTORY_bIsSweepingView(U_VIEW_eCurrentView()) &&
                           T_NAV_OVERLAY_bFetchU32("SMSC", &u32Scheme) && u32Scheme == 2;
        POINT a = at;
        T_NAV_EDIT_vRenderWyptRteTrkName(
            pNVI->pBitmap, gCOLOR_pcolColorTable[bDark ? COLOUR_SWEEP_DARK : COLOUR_LABEL_TEXT], &a, pFont, acLabel);
        bDrawn = true;
      }
    }
  }
  if (T_NAV_OVERLAY_bObserving()) {
    char acText[32] = "-";
    if (bDrawn) {
      // 16-bit text reported as its low bytes.
      if (U_WSTRING_bIsUnicodeLanguage()) {
        // Stops at the first pair of zero bytes, so the report shows the low byte of each
        // character.
        size_t n = 0;
        for (size_t i = 0; i + 1 < sizeof acLabel && (acLabel[i] != 0 || acLabel[i + 1] != 0); i += 2)
          acText[n++] = acLabel[i + 1];
        acText[n] = '\0';
      } else {
        std::snprintf(acText, sizeof acText, "%s", acLabel);
      }
    }
    // Gives the exact waypoint pixel, not the shifted icon centre; a label that was not drawn is
    // reported as "-".
    T_NAV_OVERLAY_vReport("overlay waypoint %u %d %d icon %s label %s", u32Index, px.x, px.y, acIcon, acText);
  }
}

void T_NAV_vRenderWaypointTarget(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  U32 u32Slot = 0xFFFF;
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || !T_NAV_OVERLAY_bFetchU32("ITWP", &u32Slot) || u32Slot == 0xFFFF)
    return;
  const WAYPOINT* pWp = T_NAV_pGetWaypoint(u32Slot);
  if (pWp == nullptr || pWp->u8Status < NAV_KIND_SAVED || pWp->u8Status > NAV_KIND_MOB) return;  // no waypoint there
  STEP s{};
  // Leaves before the pen is changed, so nothing needs restoring on this path.
  if (!s_bStep(pNVI, bRadar, pWp->pt, &s)) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  s_vPen(gc, COLOUR_RINGS);
  T_NAV_OVERLAY_vReport("overlay rings %u %d %d %d", u32Slot, s.pixel.x, s.pixel.y,
                        static_cast<S32>((static_cast<S64>(s.s32Step) * s.s32Ppm) >> 20));
  for (U32 k = 1; k <= 3; k++) {
    const S32 r = static_cast<S32>(k * static_cast<U32>(s.s32Step));
    bool bPrev = false, bAny = false;
    // Steps of 5 degrees give 72 segments; 360 repeats the point of 0 so that the ring closes.
    for (S32 a = 0; a <= 360; a += 5) {
      const POINT p{s.target.x + s_s32Scaled(r, U_NAV_nIntSin(a)), s.target.y + s_s32Scaled(r, U_NAV_nIntCos(a))};
      // A point outside breaks the line, and the next point inside starts a new one with a pen
      // move. A ring partly in range is thus drawn as arcs instead of chords across the gap.
      if (!s_bClosedInside(p, s.L)) {
        bPrev = false;
        continue;
      }
      const POINT q = s_ptPixel(pNVI, p, bRadar, s.s32Ppm);
      if (bPrev)
        gr_DrawAbsLine(gc, q.x, q.y);
      else
        gr_SetAbsPenPos(gc, q.x, q.y);
      bPrev = bAny = true;
    }
    // A ring without a single point in range gets no label either.
    if (!bAny) continue;
    // The radius in pixels, needed for the label; the shifts in r and s32Ppm cancel out. With r =
    // 800 and a scale of 32768 it is 25.
    S32 rpx = 0;
    if (bRadar)
      rpx = static_cast<S32>(static_cast<float>(r) * g_fNavRadarPixelsPerMM);
    else
      rpx = static_cast<S32>((static_cast<S64>(r) * s.s32Ppm) >> 20);
    // Straight above the target on the screen, whatever the rotation of the view.
    const S32 x = s.pixel.x, y = s.pixel.y - rpx;
    const BITMAP* b = pNVI->pBitmap;
    // The 32-pixel margin keeps labels whose anchor is just off the bitmap but whose box may still
    // reach into it.
    if (x >= -32 && x <= b->pixels_wide + 32 && y >= -32 && y <= b->pixels_high + 32)
      s_vStepLabel(pNVI, k, x, y, s_pcStepText(s.pRow, k));
  }
  T_NAV_OVERLAY_vPenRestore(gc);
}

void T_NAV_vRenderWaypointGrid(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  U32 u32Slot = 0xFFFF;
  float fAngle = 0;
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || !T_NAV_OVERLAY_bFetchU32("IGWP", &u32Slot) || u32Slot == 0xFFFF)
    return;
  const WAYPOINT* pWp = T_NAV_pGetWaypoint(u32Slot);
  // Without a readable angle the grid is not drawn at all, whereas a stored value that is not
  // finite is replaced by 0 below, which keeps the rotation and the rounding in the report
  // defined.
  if (pWp == nullptr || pWp->u8Status < NAV_KIND_SAVED || pWp->u8Status > NAV_KIND_MOB ||
      !T_NAV_OVERLAY_bFetchFloat("SNGA", &fAngle))
    return;
  if (!std::isfinite(fAngle)) fAngle = 0;
  STEP s{};
  if (!s_bStep(pNVI, bRadar, pWp->pt, &s)) return;
  GP_ROTCONTEXT rot;
  gr_ResetRotationContext(&rot);
  gr_SetRotationAngle(&rot, static_cast<double>(fAngle));
  GR_CONTEXT* gc = &pNVI->GrContext;
  s_vPen(gc, COLOUR_RINGS);
  T_NAV_OVERLAY_vReport("overlay grid %u %d %d %d %d", u32Slot, s.pixel.x, s.pixel.y,
                        static_cast<S32>((static_cast<S64>(s.s32Step) * s.s32Ppm) >> 20),
                        static_cast<S32>(std::lround(fAngle)));
  const S32 d = s.s32Step;
  // The clipper takes 32-bit limits, and L can outgrow them after the shift in s_bStep, so it is
  // capped.
  const S32 s32L = static_cast<S32>(std::min<S64>(s.L, INT32_MAX));
  // Rotates around the origin first and then moves to the target. In the other order the grid
  // would turn around the view centre instead of the waypoint.
  auto place = [&](S32 x, S32 y) {
    POINT p{x, y}, q{};
    U_NAV_vRotatePoint(&rot, &p, &q);
    return POINT{q.x + s.target.x, q.y + s.target.y};
  };
  auto line = [&](POINT a, POINT b) {
    // Clipping keeps the visible part of a long line, where a plain test of its ends would drop
    // it. A line with an end still outside afterwards is skipped.
    U_NAV_vClipLineToBox(&a, &b, -s32L, s32L);
    if (!s_bClosedInside(a, s.L) || !s_bClosedInside(b, s.L)) return;
    const POINT pa = s_ptPixel(pNVI, a, bRadar, s.s32Ppm), pb = s_ptPixel(pNVI, b, bRadar, s.s32Ppm);
    gr_SetAbsPenPos(gc, pa.x, pa.y);
    gr_DrawAbsLine(gc, pb.x, pb.y);
  };
  // Seven lines each way make a square of six by six cells with the waypoint at the middle
  // crossing. With a step of 100, k = 3 draws from (-300, 300) to (300, 300) before rotation.
  for (S32 k = 3; k >= -3; k--) {
    line(place(-3 * d, k * d), place(3 * d, k * d));
    line(place(k * d, -3 * d), place(k * d, 3 * d));
  }
  // Labels sit on the negative half of the grid's own y axis and therefore turn with the grid: k =
  // -2 lies two steps out and shows the second text.
  for (S32 k = -1; k >= -3; k--) {
    const POINT p = place(0, k * d);
    // Skips just this label, as a nearer or farther one may still be in range.
    if (!s_bClosedInside(p, s.L)) continue;
    const POINT q = s_ptPixel(pNVI, p, bRadar, s.s32Ppm);
    s_vStepLabel(pNVI, static_cast<U32>(-k), q.x, q.y, s_pcStepText(s.pRow, static_cast<U32>(-k)));
  }
  T_NAV_OVERLAY_vPenRestore(gc);
}
