// The navigation overlay frame of the chart panes, the popup chart's preview, the saved tracks
// of a view and the scale-bar tables.
#include "nav/overlay/t_nav_overlay.h"
#include "nav/overlay/t_nav_overlay_common.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "board/navmath/u_nav_geometry.h"
#include "board/navmath/u_nav_highway.h"
#include "engine/gr/gr_context.h"
#include "board/util/u_convert.h"
#include "chart/render/t_chart_placement.h"
#include "chart/sources/u_chart_generic.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "gfx/view/u_view.h"
#include "engine/nv/nv_math.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_bulk.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_services.h"
#include "ui/info/t_info_layers.h"
#include "unit/startup/main_start.h"


// The colour table (gfx/raster/color.h, whose motor colour names the recorded-track store also defines).
extern COLOR* const gCOLOR_pcolColorTable;

namespace {

// The unit texts of the scale bar.
const char* const s_acMetres[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("m");
const char* const s_acKilometres[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("km");
const char* const s_acNautical[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("nm");
const char* const s_acFeet[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("ft");
const char* const s_acStatute[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("sm");
// Captions for s_vNorthUp: orientation 0 takes N_up, 1 takes H_up or COG_up depending on whether a
// heading is valid, and 2 takes C_up.
const char* const N_up[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("N-up");
const char* const H_up[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("H-up");
const char* const COG_up[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("COG");
const char* const C_up[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("C-up");

#define M_ s_acMetres
#define KM s_acKilometres
#define NM s_acNautical
#define FT s_acFeet
#define SM s_acStatute

// Row i belongs to chart scale i + 8. A row holds the labels at one, two and three divisions,
// their unit text, and the length of one division in whole metres. Scale 16 is row 8: "1", "2",
// "3" km with 1000 m a division. Rows must stay in scale order, because the lookup is by position.
SCALE_BAR_LENGTHS s_aKilometres[18] = {
    {"5", "10", "15", M_, 5},          {"10", "20", "30", M_, 10},         {"15", "30", "45", M_, 15},
    {"25", "50", "75", M_, 25},        {"50", "100", "150", M_, 50},       {"100", "200", "300", M_, 100},
    {"250", "500", "750", M_, 250},    {"500", "1000", "1500", M_, 500},   {"1", "2", "3", KM, 1000},
    {"2", "4", "6", KM, 2000},         {"5", "10", "15", KM, 5000},        {"10", "20", "30", KM, 10000},
    {"15", "30", "45", KM, 15000},     {"25", "50", "75", KM, 25000},      {"50", "100", "150", KM, 50000},
    {"100", "200", "300", KM, 100000}, {"250", "500", "750", KM, 250000}, {"500", "1000", "1500", KM, 500000}};
SCALE_BAR_LENGTHS s_aNauticalMetres[18] = {
    {"5", "10", "15", M_, 5},        {"10", "20", "30", M_, 10},       {"15", "30", "45", M_, 15},
    {"25", "50", "75", M_, 25},      {"50", "100", "150", M_, 50},     {"100", "200", "300", M_, 100},
    {"250", "500", "750", M_, 250},  {"0.25", "0.5", "0.75", NM, 463}, {"0.5", "1", "1.5", NM, 926},
    {"1", "2", "3", NM, 1852},       {"2", "4", "6", NM, 3704},        {"5", "10", "15", NM, 9260},
    {"10", "20", "30", NM, 18520},   {"15", "30", "45", NM, 27780},    {"25", "50", "75", NM, 46300},
    {"50", "100", "150", NM, 92600}, {"100", "200", "300", NM, 185200}, {"250", "500", "750", NM, 463000}};
// Feet up to row 6, then the same nautical rows as the table above. Foot lengths are rounded to
// whole metres: 10 ft is 3.048 m and becomes 3, 200 ft is 60.96 m and becomes 61.
SCALE_BAR_LENGTHS s_aNauticalFeet[18] = {
    {"10", "20", "30", FT, 3},         {"20", "40", "60", FT, 6},        {"50", "100", "150", FT, 15},
    {"100", "200", "300", FT, 30},     {"200", "400", "600", FT, 61},    {"500", "1000", "1500", FT, 152},
    {"1000", "2000", "3000", FT, 305}, {"0.25", "0.5", "0.75", NM, 463}, {"0.5", "1", "1.5", NM, 926},
    {"1", "2", "3", NM, 1852},         {"2", "4", "6", NM, 3704},        {"5", "10", "15", NM, 9260},
    {"10", "20", "30", NM, 18520},     {"15", "30", "45", NM, 27780},    {"25", "50", "75", NM, 46300},
    {"50", "100", "150", NM, 92600},   {"100", "200", "300", NM, 185200}, {"250", "500", "750", NM, 463000}};
// Statute lengths are rounded from 1609.344 m: 0.25 sm becomes 402 and 0.5 sm becomes 805. From
// row 13 the steps (20, 50, 100, 150, 250) differ from the nautical ones, so the label columns
// cannot be shared between the tables.
SCALE_BAR_LENGTHS s_aStatuteFeet[18] = {
    {"10", "20", "30", FT, 3},         {"20", "40", "60", FT, 6},        {"50", "100", "150", FT, 15},
    {"100", "200", "300", FT, 30},     {"200", "400", "600", FT, 61},    {"500", "1000", "1500", FT, 152},
    {"1000", "2000", "3000", FT, 305}, {"0.25", "0.5", "0.75", SM, 402}, {"0.5", "1", "1.5", SM, 805},
    {"1", "2", "3", SM, 1609},         {"2", "4", "6", SM, 3219},        {"5", "10", "15", SM, 8047},
    {"10", "20", "30", SM, 16093},     {"20", "40", "60", SM, 32187},    {"50", "100", "150", SM, 80467},
    {"100", "200", "300", SM, 160934}, {"150", "300", "450", SM, 241402}, {"250", "500", "750", SM, 402336}};

#undef M_
#undef KM
#undef NM
#undef FT
#undef SM

T_NAV_OVERLAY_OBSERVER s_pfnObserver = nullptr;
// Waypoint index of the proximity flag being drawn, 0xFFFF outside such a draw. It exists because
// T_NAV_vDrawProximityFlag is passed a pixel position and a distance but no index.
U32 s_u32FlagSlot = 0xFFFF;

// Written by the navigation task, read by the view task without a lock.
std::atomic<THUMBNAIL_HEADER_TYPE*> s_pSnapshotThumbnailPreview{nullptr};
// One-shot request: raised when a preview is armed, and taken down by the first pane whose
// compare-exchange succeeds, so that several panes do not each register the layer.
std::atomic<BOOLEAN> s_bRegisterThumbnailLayer{FALSE};
NAV_VIEW_INFO s_SnapshotNVI;

// The proximity candidates of one pass (filled by the waypoint renderer) and their records.
S16 s_ProxTable[NAV_PROXIMITY_ENTRIES];
// Number of filled entries in s_ProxTable and also the next free position. It returns to zero with
// T_NAV_OVERLAY_vClearProximity at the start of an overlay pass.
U32 s_u32WPPCount = 0;
// Sort record of one candidate. Both distances are stored, so the same records can be ordered
// around the boat or around the view centre.
struct PROXIMITY {
  float fFromBoat, fFromCentre;
  POINT pt;
  U32 u32Index;
};
PROXIMITY s_aProximity[NAV_PROXIMITY_ENTRIES];

// Distance between two Mercator points in the internal distance unit; unreadable (not finite)
// counts as the farthest.
float s_fDistance(POINT from, POINT to) {
  FLOAT fCourse = 0, fNm = 0;
  POSITION a, b;
  // The course has to be worked out first, since nv_CalcDistance takes it together with the two
  // positions in degrees. Its result is in nautical miles and is converted afterwards.
  nv_RouteAngle(&from, &to, &fCourse);
  nv_MeterToDegr(&from, &a);
  nv_MeterToDegr(&to, &b);
  nv_CalcDistance(&a, &b, fCourse, &fNm);
  const double d = dConvertToInternal(fNm, D_DISTANCE, U_NAUT_MILES);
  // The infinity keeps the sort well defined: a NaN would compare as equal to all other distances
  // and leave qsort with an inconsistent order.
  return std::isfinite(d) ? static_cast<float>(d) : HUGE_VALF;
}
// Compares instead of returning a difference, because qsort wants an int: 0.7 - 0.3 cut to an int
// would be 0 and make two different distances look equal.
int s_nCompare(float a, float b) { return a < b ? -1 : a > b ? 1 : 0; }
int s_nByBoat(const void* a, const void* b) {
  return s_nCompare(static_cast<const PROXIMITY*>(a)->fFromBoat, static_cast<const PROXIMITY*>(b)->fFromBoat);
}
int s_nByCentre(const void* a, const void* b) {
  return s_nCompare(static_cast<const PROXIMITY*>(a)->fFromCentre, static_cast<const PROXIMITY*>(b)->fFromCentre);
}

// Declutter value of a waypoint, or 0 when there is no table, when bits 0x3000 are set or when the
// slot is out of range. Index 0x0005 reads entry 5; 0x1005 gives 0 instead of sharing the entry of
// slot 5.
S32 s_s32Declutter(const S32* pDeclutter, U32 u) {
  return pDeclutter != nullptr && (u & 0x3000) == 0 && (u & 0xFFF) < NAV_WAYPOINT_SLOTS ? pDeclutter[u & 0xFFF] : 0;
}

// A duplicate whose twin is a kept waypoint in no visible group: drawn itself (its twin is not).
bool s_bHiddenTwin(U32 u) {
  if (!T_NAV_TWR_bIsDuplicateWaypoint(u)) return false;
  const U32 twin = T_NAV_TWR_nGetDuplicateWaypointIndex(u);
  if (twin == 0xFFFF) return false;
  const WAYPOINT* p = T_NAV_pGetWaypoint(twin);
  // A free or temporary twin, or one in a visible group, does not count as hidden. The caller
  // turns the duplicate check off when this returns true, so that one of the pair still appears.
  return p != nullptr && p->u8Status != NAV_KIND_FREE && p->u8Status != NAV_KIND_TEMPORARY &&
         !T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(static_cast<U16>(twin));
}

bool s_bChartPlusChart(void) {
  const S32 v = static_cast<S32>(U_VIEW_eCurrentView());
  return v == 46 || v == 78;
}

// One saved track, loaded and released around the draw.
void s_vSavedTrack(NAV_VIEW_INFO* pNVI, S32 s32Index, BOOLEAN bRadar) {
  // The loaded track is valid until T_NAV_NVRAM_vReleaseTrack, so a successful load must reach the
  // release; a failed load has nothing to release. Both callers hold RES_NAV_DATA around this.
  TRACK* pTrack = T_NAV_NVRAM_pLoadTrack(s32Index);
  if (pTrack == nullptr) return;
  const U32 u32Style = T_NAV_nGetTrackStyle(static_cast<U32>(s32Index));
  const U32 u32Colour = T_NAV_nGetTrackColor(static_cast<U32>(s32Index));
  T_NAV_vRenderTrack(pNVI, pTrack, u32Style, u32Colour, FALSE, bRadar);
  T_NAV_NVRAM_vReleaseTrack();
  if (T_NAV_OVERLAY_bObserving()) {
    U32 n = 0, d = 0;
    // These counts belong to the most recent track render, so they must be fetched before another
    // track is drawn.
    T_NAV_vLastTrackCounts(&n, &d);
    T_NAV_OVERLAY_vReport("overlay track %d style %u colour %u points %u drawn %u", s32Index, u32Style, u32Colour, n, d);
  }
}

void s_vSavedTracks(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (U_CHART_GENERIC_bIsPOSMode()) return;
  // T_NAV_vDrawChartOverlay already holds this mutex when it gets here, while
  // T_NAV_vRenderSavedTracks does not. The code therefore relies on the lock being recursive, with
  // one unlock for each lock.
  L_MUTEX_LockWait(RES_NAV_DATA);
  const S64 s64Limit = T_NAV_s64ClipLimit1024(pNVI, bRadar);
  // The scan starts from -1 and carries its position in s32Index, which must not be changed inside
  // the loop.
  S32 s32Index = -1;
  TRACK_HEADER* pHeader = nullptr;
  POINT centre = pNVI->ptCenterMM;
  while (T_NAV_bScanVisibleTracks(&centre, static_cast<S32>(s64Limit), &s32Index, &pHeader)) {
    // Tracks without points are dropped on their header alone, which spares loading them.
    if (pHeader == nullptr || pHeader->u16Count == 0) continue;
    s_vSavedTrack(pNVI, s32Index, bRadar);
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void s_vRovelo(NAV_VIEW_INFO* pNVI, U32 u32Index, ROVELO* pRovelo) {
  T_NAV_vRenderRovelo(pNVI, pRovelo, TRUE, FALSE);
  T_NAV_OVERLAY_vReport("overlay rovelo %u points %u shown %u", u32Index, pRovelo->tHeader.nCount,
                        pRovelo->tHeader.u32DisplayedOnChart);
}

}  // namespace

// Lowest row the north-up group may use: the higher of the bitmap's clip bottom and the bottom
// bar. With a clip bottom of 0 and a bar of 40 rows the result is 40. A missing view or bitmap
// counts as clip bottom 0.
S32 T_NAV_OVERLAY_s32NupFloor(const NAV_VIEW_INFO* pNVI) {
  const S32 s32Bottom = pNVI != nullptr && pNVI->pBitmap != nullptr ? pNVI->pBitmap->s32ClipBottom : 0;
  return std::max(s32Bottom, T_INFO_s32BottomBarHeight());
}

namespace {

// The north-up indicator and its orientation text (off in the left pane of a chart + chart view).
void s_vNorthUp(NAV_VIEW_INFO* pNVI, BOOLEAN bLeftPane) {
  if (!T_NAV_OVERLAY_bFetchBool("SNUP") || (s_bChartPlusChart() && bLeftPane)) return;
  T_NAV_vRenderNupArrow(pNVI);
  U32 u32Orientation = 0;
  // An unreadable orientation counts as 0, so the caption falls back to N_up.
  if (!T_NAV_OVERLAY_bFetchU32("SCOR", &u32Orientation)) u32Orientation = 0;
  DB_TEXT_TABLE pText = nullptr;
  if (u32Orientation == 0) {
    pText = N_up;
  } else if (u32Orientation == 1) {
    float f = 0;
    BOOLEAN bValid = FALSE;
    // Heading-up needs a heading that can be fetched and is valid; otherwise the caption changes
    // to COG_up.
    pText = H_DATABASE_bFetchFloat(FCID("IHDC"), &f, &bValid, nullptr) && bValid ? H_up : COG_up;
  } else if (u32Orientation == 2) {
    pText = C_up;
  }
  // Any other orientation value leaves the arrow without a caption.
  if (pText == nullptr) return;
  U32 u32View = 0;
  // In these views the clip's left edge is left out of the horizontal position; elsewhere it is
  // added to the window width.
  const bool bNoLeft = T_NAV_OVERLAY_bFetchU32("CVEW", &u32View) && ((u32View >= 56 && u32View <= 59) || u32View == 61);
  const S32 bw = static_cast<S32>(G_ICON_u32GetWidth(&NupBox)), bh = static_cast<S32>(G_ICON_u32GetHeight(&NupBox));
  const S32 aw = static_cast<S32>(G_ICON_u32GetWidth(&NupArrow));
  // Measured back from the right edge and up from the floor. With a width of 800, clip left 0, a
  // 40 wide and 30 high box, a 20 wide arrow and floor 50, x is 800 - 40 - 10 - 4 = 746 and y is
  // 50 + 16 + 15 + 3 = 84.
  POINT at{pNVI->nWindowWidth + (bNoLeft ? 0 : pNVI->pBitmap->s32ClipLeft) - bw - aw / 2 - 4,
           T_NAV_OVERLAY_s32NupFloor(pNVI) + 16 + bh / 2 + 3};
  // A language without a text of its own falls back to entry 0. The report below uses entry 0 as
  // well, so its line is the same in any language.
  const char* pc = pText[nCurrentLanguage()] != nullptr ? pText[nCurrentLanguage()] : pText[0];
  const FONT_DEF* pFont = U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  T_NAV_OVERLAY_vReport("overlay nup %d %d %s", at.x, at.y, pText[0]);
  G_TRUETYPE_M_vPut(pNVI->pBitmap, pc, &at, gCOLOR_pcolColorTable[35], pFont);
}

}  // namespace

void T_NAV_OVERLAY_vSetObserver(T_NAV_OVERLAY_OBSERVER pfnObserver) { s_pfnObserver = pfnObserver; }

// The pointer is stored before the flag goes up, so the flag is not raised for a preview that is
// not in place yet; clearing goes the other way round. Only the pointer is kept, so the snapshot
// must stay valid until it is cleared or replaced. Null disarms.
void T_NAV_OVERLAY_vArmSnapshotPreview(THUMBNAIL_HEADER_TYPE* pSnapshot) {
  s_pSnapshotThumbnailPreview = pSnapshot;
  s_bRegisterThumbnailLayer = pSnapshot != nullptr ? TRUE : FALSE;
}
void T_NAV_OVERLAY_vClearSnapshotPreview(void) {
  s_bRegisterThumbnailLayer = FALSE;
  s_pSnapshotThumbnailPreview = nullptr;
}
THUMBNAIL_HEADER_TYPE* T_NAV_OVERLAY_pSnapshotPreview(void) { return s_pSnapshotThumbnailPreview.load(); }
const NAV_VIEW_INFO* T_NAV_OVERLAY_pSnapshotNVI(void) { return &s_SnapshotNVI; }
U32 T_NAV_OVERLAY_u32FlagSlot(void) { return s_u32FlagSlot; }
BOOLEAN T_NAV_OVERLAY_bObserving(void) { return s_pfnObserver != nullptr ? TRUE : FALSE; }

// Formats into a stack buffer and calls the observer at once on the drawing task, in many places
// with RES_NAV_DATA held. Lines are cut at 255 characters, and the text is gone once the observer
// returns, so it must copy what it wants to keep.
void T_NAV_OVERLAY_vReport(const char* pcFormat, ...) {
  if (s_pfnObserver == nullptr) return;
  char acLine[256];
  va_list args;
  va_start(args, pcFormat);
  std::vsnprintf(acLine, sizeof acLine, pcFormat, args);
  va_end(args);
  s_pfnObserver(acLine);
}

const SCALE_BAR_LENGTHS* T_NAV_pGetScaleBarTable(U32 u32Table) {
  switch (u32Table) {
    case 0: return s_aKilometres;
    case 1: return s_aNauticalMetres;
    case 2: return s_aNauticalFeet;
    case 3: return s_aStatuteFeet;
    default: return nullptr;
  }
}

// Maps scales 8 to 25 to rows 0 to 17, with null outside that range. Scale 15 is row 7: 500 m a
// division in kilometres, 0.25 nm in both nautical tables. Any unit other than the three tested
// gets the statute table. The result points into the shared table, not to a copy.
SCALE_BAR_LENGTHS* T_NAV_pGetScaleBarLengths(S32 nChartScale) {
  if (nChartScale < 8 || nChartScale > 25) return nullptr;
  const U32 u32Unit = H_DATABASE_CurrentUnits(D_DISTANCE);
  SCALE_BAR_LENGTHS* pTable = u32Unit == U_KM              ? s_aKilometres
                              : u32Unit == U_NAUT_MILES_FT ? s_aNauticalFeet
                              : u32Unit == U_NAUT_MILES_M  ? s_aNauticalMetres
                                                           : s_aStatuteFeet;
  return &pTable[nChartScale - 8];
}

void T_NAV_vRenderSavedTracks(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (pNVI == nullptr) return;
  s_vSavedTracks(pNVI, bRadar);
}

void T_NAV_OVERLAY_vClearProximity(void) {
  // -1 reads back as 0xFFFF through the U16 casts used when the flags are drawn.
  for (S16& e : s_ProxTable) e = static_cast<S16>(-1);
  s_u32WPPCount = 0;
}

// Candidates beyond the table size are dropped, in the order the renderer offers them and not by
// distance. The index is kept as 16 bits: 0x8001 is stored as a negative number and comes back as
// 0x8001 through the U16 cast.
void T_NAV_OVERLAY_vAddProximity(U32 u32Index) {
  if (s_u32WPPCount >= NAV_PROXIMITY_ENTRIES) return;
  s_ProxTable[s_u32WPPCount++] = static_cast<S16>(u32Index);
}

U32 T_NAV_OVERLAY_u32ProximityCount(void) { return s_u32WPPCount; }

// Resolves the collected indices, sorts them by distance and draws flags for the nearest ten. With
// an active cursor the distance is taken from the view centre, otherwise from the boat. It takes
// no lock itself; T_NAV_vDrawChartOverlay calls it with RES_NAV_DATA held.
void T_NAV_OVERLAY_vDrawProximityFlags(NAV_VIEW_INFO* pNVI, BOOLEAN bCursorActive) {
  if (pNVI == nullptr || s_u32WPPCount == 0) return;
  U32 n = 0;
  for (U32 i = 0; i < s_u32WPPCount && i < NAV_PROXIMITY_ENTRIES; i++) {
    const WAYPOINT* pWp = T_NAV_pGetWaypoint(static_cast<U16>(s_ProxTable[i]));
    // An index without a waypoint is skipped, and n advances only for stored records, so the part
    // to be sorted has no gaps.
    if (pWp == nullptr) continue;
    s_aProximity[n].pt = pWp->pt;
    s_aProximity[n].fFromBoat = s_fDistance(pNVI->ptBoatMM, pWp->pt);
    s_aProximity[n].fFromCentre = s_fDistance(pNVI->ptCenterMM, pWp->pt);
    s_aProximity[n].u32Index = static_cast<U16>(s_ProxTable[i]);
    n++;
  }
  std::qsort(s_aProximity, n, sizeof s_aProximity[0], bCursorActive ? s_nByCentre : s_nByBoat);
  if (n > 10) n = 10;
  // Runs from the farthest of the kept records to the nearest, so the nearest flag ends up on top.
  // With n = 3 it visits 2, 1, 0; with n = 0 the body does not run, although the counter is
  // unsigned.
  for (U32 i = n; i-- > 0;) {
    const PROXIMITY& r = s_aProximity[i];
    POINT px = T_NAV_ptRelative(pNVI, r.pt);
    U_NAV_vConvertMMToPixel(&px, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    // The printed distance is the one used for sorting, so the numbers on the flags agree with the
    // selection.
    const float f = bCursorActive ? r.fFromCentre : r.fFromBoat;
    T_NAV_OVERLAY_vReport("overlay proximity %u %d %d %.3f", r.u32Index, px.x, px.y, static_cast<double>(f));
    s_u32FlagSlot = r.u32Index;
    T_NAV_vDrawProximityFlag(pNVI, px, f);
    s_u32FlagSlot = 0xFFFF;
  }
}

// Draws on this chart the ground area that the perspective or 3D pane shows. It searches for the
// ground point behind the pane's corner and for the angle where the horizon leaves the pane,
// mirrors both to the left, joins them with an arc, and turns and shifts the shape onto the chart.
// The static buffers mean that two tasks must not run it at once.
void T_NAV_OVERLAY_vDrawViewOutline(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return;
  static NAV_VIEW_INFO s_tView;
  static tsDisplay s_tDisplay;  // the 3D chart's renderer state of its last frame
  // The outline takes 2k + 6 points. The angle search below cannot exceed 63 degrees, so k is at
  // most 7 and 20 of the 22 places are used.
  static POINT s_aOutline[2 * 8 + 6];
  s_tView = NAV_VIEW_INFO{};
  const SPLIT_WINDOW_TYPE eSplit = U_VIEW_eCurrentSplit();
  S32 s32Target = 0;
  if (!T_NAV_OVERLAY_bFetchS32("IBCR", &s32Target)) s32Target = 0;
  const BOOLEAN b3D = T_NAV_OVERLAY_bFetchBool("IBP3") ? TRUE : FALSE;
  POINT centre = pNVI->ptBoatMM;
  float fHeading = pNVI->fBoatHeading;
  S64 E = 0, H = 0;
  if (b3D) {
    // The 3D chart's copy of its last frame; without a valid one there is no outline.
    if (!NAV_SEAM(T_CHART_3D_bGetCopyOfActiveNVIAndDisplay)(&s_tView, &s_tDisplay)) return;
    s_tView.bRederudiRender = TRUE;
    s_tView.bOldEyes = FALSE;
    // Both lengths must be positive: the search below starts at half the eye offset, and the arc
    // uses the horizon as its radius.
    if (s_tView.nEyeOffsetMM <= 0 || s_tView.nHorizonMM <= 0) return;
    E = s_tView.nEyeOffsetMM;
    H = s_tView.nHorizonMM;
    centre = s_tView.ptOffsetCenterMM;
    fHeading = s_tView.fHeading;
  } else {
    s_tView.bRederudiRender = FALSE;
    s_tView.bOldEyes = FALSE;
    // Without the other pane's centre offset, eye offset and scale there is nothing to project
    // with, so no outline is drawn.
    if (!T_NAV_OVERLAY_bFetchS32("IBCX", &s_tView.CenterOffset.x) ||
        !T_NAV_OVERLAY_bFetchS32("IBCY", &s_tView.CenterOffset.y) ||
        !T_NAV_OVERLAY_bFetchS32("IBEO", &s_tView.nEyeOffsetMM) ||
        !T_NAV_OVERLAY_bFetchS32("IBPM", &s_tView.nPixelsPerMMM) || s_tView.nEyeOffsetMM <= 0 ||
        s_tView.nPixelsPerMMM <= 0)
      return;
    gr_ResetRotationContext(&s_tView.RotContext);
    E = s_tView.nEyeOffsetMM;
    // Here the horizon distance is derived as 14 eye offsets; the 3D branch reads it from the
    // copied view.
    H = 14 * E;
    S32 s32Lon = 0, s32Lat = 0;
    float f = 0;
    BOOLEAN bValid = FALSE;
    // In the left split window an active cursor moves the outline to the cursor's position and
    // heading. All of its values must be readable; otherwise the boat's position and heading stay
    // in use.
    if (eSplit == SPLIT_LEFT_WINDOW && T_NAV_OVERLAY_bFetchBool("ICAC") && T_NAV_OVERLAY_bFetchS32("ICLN", &s32Lon) &&
        T_NAV_OVERLAY_bFetchS32("ICLT", &s32Lat) && H_DATABASE_bFetchFloat(FCID("ICHD"), &f, &bValid, nullptr) &&
        bValid && std::isfinite(f)) {
      centre = POINT{s32Lon, s32Lat};
      fHeading = f;
    }
  }
  // A heading that is not finite would spoil the rotations below, so it is taken as north.
  if (!std::isfinite(fHeading)) fHeading = 0;
  const POINT rel = T_NAV_ptRelative(pNVI, centre);
  // The candidate points lie in the bird's-eye heading frame; the 3D projection takes them turned
  // to north (a point behind the camera comes back pinned to a corner of the view, as any point
  // beyond an edge; one the renderer cannot project at all, at the eye's own depth, stays as it
  // was).
  GP_ROTCONTEXT rot;
  gr_ResetRotationContext(&rot);
  if (b3D) gr_SetRotationAngle(&rot, -static_cast<double>(fHeading));
  U32 u32Projections = 0;
  auto project = [&](S64 x, S64 y) {
    POINT p{static_cast<S32>(x), static_cast<S32>(y)}, q{};
    U_NAV_vRotatePoint(&rot, &p, &q);
    if (b3D)
      NAV_SEAM(T_CHART_3D_vProjectPoint)(&q, 0, &s_tView.ptOffsetCenterMM, &s_tView.ptDataOrigin, &s_tDisplay);
    else
      U_NAV_vConvertMMToHighwayViewPixel(&q, 0, &s_tView.RotContext, &s_tView.CenterOffset, s_tView.nPixelsPerMMM,
                                         s_tView.nEyeOffsetMM);
    u32Projections++;
    return q;
  };
  // The ground point under the pane's bottom-right corner, by halving steps.
  S64 x = E / 2, y = -E / 2, step = E / 2;
  POINT p{};
  // Halving search on both axes together. It relies on the projected column growing with x and the
  // row with y. With E = 1000 it starts at (500, -500) and moves by 250, 125, 62 and so on down to
  // 1, so it ends after at most nine projections even without an exact hit.
  do {
    p = project(x, y);
    step /= 2;
    if (p.x != s32Target) x += p.x < s32Target ? step : -step;
    if (p.y != 0) y += p.y < 0 ? step : -step;
  } while (!(p.x == s32Target && p.y == 0) && step > 0);
  const U32 u32Corner = u32Projections;
  // The side angle where the horizon meets the pane's right edge.
  auto onArc = [&](S32 deg) {
    // The sine and cosine carry 16 fraction bits; adding 32768 before the shift rounds to nearest.
    // H is 64 bits wide, so the product has room. For H = 14000 and 30 degrees x is 7000; at 0
    // degrees the point is (0, H), straight ahead.
    return POINT{static_cast<S32>((H * U_NAV_nIntSin(deg) + 32768) >> 16),
                 static_cast<S32>((H * U_NAV_nIntCos(deg) + 32768) >> 16)};
  };
  // The same halving in whole degrees: from 32 by 16, 8, 4, 2 and 1. If each projection falls left
  // of the edge, it goes 48, 56, 60, 62, 63; the opposite case ends at 1.
  S32 a = 32, s32Step = 32;
  do {
    const POINT e = onArc(a);
    p = project(e.x, e.y);
    s32Step /= 2;
    if (p.x == s32Target) break;
    a += p.x < s32Target ? s32Step : -s32Step;
  } while (s32Step > 0);
  // Number of 8 degree steps that fit inside the side angle. With a = 37, k is 4, and the arc runs
  // through 37, 32, 24 and on to -32 and -37.
  const S32 k = a / 8;
  U32 n = 0;
  // The near corners come first: the left one is the right one with x negated, as the view is
  // taken to be symmetric about its heading.
  s_aOutline[n++] = POINT{static_cast<S32>(-x), static_cast<S32>(y)};
  s_aOutline[n++] = POINT{static_cast<S32>(x), static_cast<S32>(y)};
  s_aOutline[n++] = onArc(a);
  for (S32 j = k; j >= -k; j--) s_aOutline[n++] = onArc(8 * j);
  const POINT far = onArc(a);
  s_aOutline[n++] = POINT{-far.x, far.y};
  // Repeats the first point to close the line.
  s_aOutline[n++] = s_aOutline[0];
  // Until here the outline lies in the heading frame with its origin at the view centre. Both
  // modes now turn it by the heading and then move it by rel, the centre's place relative to this
  // chart.
  gr_ResetRotationContext(&rot);
  gr_SetRotationAngle(&rot, -static_cast<double>(fHeading));
  for (U32 i = 0; i < n; i++) {
    POINT q{};
    U_NAV_vRotatePoint(&rot, &s_aOutline[i], &q);
    s_aOutline[i] = POINT{q.x + rel.x, q.y + rel.y};
  }
  T_NAV_OVERLAY_vReport("overlay outline %u corner %lld %lld angle %d projections %u %u", n, static_cast<long long>(x),
                        static_cast<long long>(y), a, u32Corner, u32Projections - u32Corner);
  T_NAV_vRenderPolyLineMM(pNVI, s_aOutline, static_cast<int>(n), gCOLOR_pcolColorTable[32], 2, FALSE);
}

// Draws one chart pane from bottom to top, so the order of the calls decides what covers what. The
// shared navigation data is drawn under RES_NAV_DATA. The boat, north-up indicator, colour bar and
// preview hand-over follow after the unlock.
void T_NAV_vDrawChartOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  const BOOLEAN bCursorActive = T_NAV_OVERLAY_bFetchBool("ICAC") ? TRUE : FALSE;
  L_MUTEX_LockWait(RES_NAV_DATA);
  // Must come before the waypoints, whose renderer fills the table during this pass; leftovers
  // from another pane would otherwise get flags here.
  T_NAV_OVERLAY_vClearProximity();
  T_NAV_vRenderSocialFrames(pNVI, s_bChartPlusChart() ? bLeftPane : TRUE);
  // AIS targets.
  const bool bAis = T_NAV_OVERLAY_bFetchBool("SAIS");
  // Taken inside RES_NAV_DATA. Code needing both locks has to take them in this same order, or the
  // two tasks can block each other.
  L_MUTEX_LockWait(RES_AIS_DATA);
  if (bAis) {
    ais_DeviceInfo* pVessel = nullptr;
    for (S32 i = 0; NAV_SEAM(T_NMEA_bScanAisPoints)(i, &pVessel); i++) T_NAV_vRenderAIS(pNVI, pVessel, FALSE);
  }
  L_MUTEX_Unlock(RES_AIS_DATA);
  T_NAV_vRenderWaypointTarget(pNVI, FALSE);
  T_NAV_vRenderWaypointGrid(pNVI, FALSE);
  if (U_VIEW_eCurrentView() == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY && T_NAV_OVERLAY_bFetchBool("SPVO"))
    T_NAV_OVERLAY_vDrawViewOutline(pNVI);
  T_NAV_vRenderAlarmLimits(pNVI, FALSE);
  T_NAV_vRenderRoute(pNVI, FALSE);
  // Saved tracks, then the current track.
  s_vSavedTracks(pNVI, FALSE);
  U32 u32Style = 0, u32Colour = 0;
  if (!T_NAV_OVERLAY_bFetchU32("SNCP", &u32Style)) u32Style = 0;
  if (!T_NAV_OVERLAY_bFetchU32("SNCC", &u32Colour)) u32Colour = 0;
  TRACK* pCurrent = T_NAV_pGetCurrentTrackPtr();
  if (pCurrent != nullptr) {
    T_NAV_vRenderTrack(pNVI, pCurrent, u32Style, u32Colour, TRUE, FALSE);
    if (T_NAV_OVERLAY_bObserving()) {
      U32 n = 0, d = 0;
      T_NAV_vLastTrackCounts(&n, &d);
      T_NAV_OVERLAY_vReport("overlay current style %u colour %u points %u drawn %u", u32Style, u32Colour, n, d);
    }
  }
  // Saved routes, the route under the cursor highlighted, the route being travelled on top.
  S32* pDeclutter = T_NAV_TWR_pGetDeclutterWaypointTable(bLeftPane);
  // The position-hold waypoint, 0xFFFF for none. The waypoint loop passes over it so that it can
  // be drawn above the others later.
  U32 u32Hold = 0xFFFF;
  if (!T_NAV_OVERLAY_bFetchU32("IPSL", &u32Hold)) u32Hold = 0xFFFF;
  S32 s32Travelled = -1;
  if (!T_NAV_OVERLAY_bFetchS32("CCRT", &s32Travelled)) s32Travelled = -1;
  for (U32 u = 0; u < NAV_MAX_ROUTES; u++) {
    ROUTE* pRoute = T_NAV_pGetRoute(u);
    // Empty and hidden routes are left out, and so is the travelled one, which would otherwise be
    // drawn in the saved-route style too.
    if (pRoute == nullptr || pRoute->nCount == 0 || pRoute->bHide || static_cast<S32>(u) == s32Travelled) continue;
    T_NAV_vRenderSavedRoute(pRoute, pNVI, FALSE, FALSE);
  }
  U32 u32CursorWp = 0xFFFF;
  if (T_NAV_OVERLAY_bFetchU32("ICWP", &u32CursorWp) && u32CursorWp != 0xFFFF) {
    const S32 s32Route = T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(u32CursorWp);
    ROUTE* pRoute = s32Route >= 0 ? T_NAV_pGetRoute(static_cast<U32>(s32Route)) : nullptr;
    // This route may already have been drawn in the loop above; the second pass with TRUE puts the
    // highlighted form over it.
    if (pRoute != nullptr && pRoute->nCount > 0 && !pRoute->bHide && s32Travelled != 50)
      T_NAV_vRenderSavedRoute(pRoute, pNVI, FALSE, TRUE);
  }
  // Second call in this pass: the saved routes drawn since the first one may have covered the
  // active route.
  T_NAV_vRenderRoute(pNVI, FALSE);
  // Waypoints: the duplicate check is decided per waypoint (left out only while its twin shows).
  S32 s32Index = 0xFFFF;
  WAYPOINT* pWp = nullptr;
  while (T_NAV_bScanWaypoints(&s32Index, &pWp, FALSE)) {
    if (pWp == nullptr || pWp->u8Status == NAV_KIND_FREE || NAV_bIsGroupKind(pWp->u8Status) || pWp->bHide) continue;
    const U32 u = static_cast<U32>(s32Index);
    if (u == u32Hold) continue;
    // A local waypoint needs a visible group to be drawn; temporary ones are exempt from this
    // test.
    if (pWp->u8Status != NAV_KIND_TEMPORARY && T_NAV_TWR_bIsLocalWaypoint(u) &&
        !T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(u))
      continue;
    T_NAV_vRenderWaypoint(pNVI, u, s_s32Declutter(pDeclutter, u), s_bHiddenTwin(u) ? FALSE : TRUE, FALSE);
  }
  // Recorded tracks of the trolling motor, the move/copy preview, contour following.
  // The contour-following kinds are written under RES_NAV_DATA: read with what they draw.
  L_MUTEX_LockWait(RES_NAV_DATA);
  // Either of the two variables holding 3 is enough, so circle mode is drawn even if no motor was
  // ever connected.
  const bool bCircle = s_tFTCData.s32FtcType == 3 || s_CurrentFTCType == 3;
  if (NAV_SEAM(U_NAV_VECTRO_bIsVectroConnectedBefore)() || bCircle) {
    if (bCircle) {
      // The radius is refreshed before the circle is drawn, and only when both candidates have
      // points.
      if (s_tFtcSMXCandidate1.nTrackPoints > 0 && s_tFtcSMXCandidate2.nTrackPoints > 0)
        T_NAV_bUpdateCircleModeRaidus(CircleModePlanning.dCircleModeRadiusInMeter, TRUE, &CircleModePlanning, TRUE);
      if (pNVI->nChartScale < 13)
        T_NAV_VECTRO_vRenderContourSelectLowerScaleSMX(pNVI, FALSE);
      else
        T_NAV_vRenderContourCandidates(pNVI, FALSE);
      T_NAV_VECTRO_vRenderCircleMode(pNVI, FALSE);
    } else {
      T_NAV_vRenderContourCandidates(pNVI, FALSE);
    }
    for (U32 u = 0; u < NAV_MAX_ROVELOS; u++) {
      ROVELO* p = T_NAV_pGetRovelo(u);
      if (p == nullptr || p->tHeader.nCount == 0 || !T_NAV_bGetRoveloVisibility(u)) continue;
      s_vRovelo(pNVI, u, p);
    }
    if (s_tMoveCopyRovelo.tHeader.nCount > 0 && s_tMoveCopyRovelo.tHeader.u32Visible != 0) {
      T_NAV_vRenderRovelo(pNVI, &s_tMoveCopyRovelo, TRUE, FALSE);
      T_NAV_vRenderMoveCopyRoveloOffsetArrow(pNVI, FALSE);
    }
    // Tests s_CurrentFTCType alone, not bCircle: if only s_tFTCData holds 3, the circle and the
    // tracks below are both drawn.
    if (s_CurrentFTCType != 3) {
      const ROVELO* p = s_tNavRoveloData.pRovelo;
      if (p != nullptr && p->tHeader.nCount > 0) {
        // The type of the track being navigated selects its renderer. A regular one also needs a
        // waypoint in u16wpt, where 0xFFFF means none.
        if (s_tNavRoveloData.eRovlType == ROVELO_TYPE_FTC)
          T_NAV_VECTRO_vRenderFTCRovelo(pNVI, FALSE);
        else if (s_tNavRoveloData.eRovlType == ROVELO_TYPE_RECORDING)
          T_NAV_VECTRO_vRenderRecordingRovelo(pNVI, FALSE);
        else if (s_tNavRoveloData.eRovlType == ROVELO_TYPE_REGULAR && s_tNavRoveloData.u16wpt != 0xFFFF)
          T_NAV_vRenderRouteToRovelo(pNVI, FALSE);
      }
      if (s_tContourRovelo.tHeader.u32Visible != 0 && s_tContourRovelo.tHeader.nCount > 0)
        T_NAV_vRenderRovelo(pNVI, &s_tContourRovelo, FALSE, FALSE);
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  // The position-hold waypoint, last of all waypoints, hidden or not.
  if (u32Hold != 0xFFFF) T_NAV_vRenderWaypoint(pNVI, u32Hold, s_s32Declutter(pDeclutter, u32Hold), FALSE, FALSE);
  // Runs after the last waypoint render, when the candidate table is complete, and before the
  // unlock, because it looks the waypoints up again.
  T_NAV_OVERLAY_vDrawProximityFlags(pNVI, bCursorActive);
  if (bRenderCursorWaypoint) {
    T_NAV_vRenderCurosrRovelo(pNVI, FALSE);
    T_NAV_vRenderCursorWaypoint(pNVI, FALSE);
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  T_NAV_vRenderBoat(pNVI);
  s_vNorthUp(pNVI, bLeftPane);
  // The live-chart colour bar: the right pane of a chart + chart view by its own flag.
  if (s_bChartPlusChart() && !bLeftPane) {
    if (s_s32hasSoundmeshOnChartImageRight > 0) T_NAV_vRenderSMXColorBar(pNVI, TRUE);
  } else if (s_s32hasSoundmeshOnChartImageMain > 0) {
    T_NAV_vRenderSMXColorBar(pNVI, FALSE);
  }
  // The snapshot preview: this pane's context for the thumbnail layer, which the first such pane
  // registers on the current view.
  if (bRenderCursorWaypoint && s_pSnapshotThumbnailPreview.load() != nullptr) {
    // Only these fields are refreshed; the rest of s_SnapshotNVI, its bitmap pointer included, is
    // not set here.
    s_SnapshotNVI.GrContext = pNVI->GrContext;
    s_SnapshotNVI.RotContext = pNVI->RotContext;
    s_SnapshotNVI.CenterOffset = pNVI->CenterOffset;
    s_SnapshotNVI.ptCenterMM = pNVI->ptCenterMM;
    s_SnapshotNVI.nPixelsPerMMM = pNVI->nPixelsPerMMM;
    s_SnapshotNVI.bOldEyes = FALSE;
    BOOLEAN bRegister = TRUE;
    // Succeeds for one pane per arming: it swaps TRUE for FALSE in one step, so a second pane
    // finds FALSE and does not register the layer again.
    if (s_bRegisterThumbnailLayer.compare_exchange_strong(bRegister, FALSE))
      U_VIEW_bRegisterLayer(T_NAV_vDrawPreviewThumbnail, SNAPSHOT_THUMBNAIL_LAYER, U_VIEW_eCurrentView(), 0, 0, TRUE,
                            nullptr, nullptr, nullptr);
  }
}

// Draws the boat and then the listed items in list order, later ones on top. The list must end
// with 0xFFFF, as there is no length to stop at. The high bits of an entry tell its kind; entries
// matching no pattern are skipped.
void T_NAV_vDrawChartTwrSelected(NAV_VIEW_INFO* pNVI, U16* pTwrItemsSelected) {
  if (pNVI == nullptr || pTwrItemsSelected == nullptr) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vRenderBoat(pNVI);
  for (const U16* p = pTwrItemsSelected; *p != 0xFFFF; p++) {
    const U16 id = *p;
    if ((id & 0xC000) == 0) {
      // A waypoint: the whole label (declutter value 0).
      if ((id & 0xFFF) < NAV_WAYPOINT_SLOTS && T_NAV_pGetWaypoint(id) != nullptr) T_NAV_vRenderWaypoint(pNVI, id, 0, FALSE, FALSE);
    } else if ((id & 0x8800) == 0x8800 && !(id & 0x4000)) {
      // The range test uses the low 11 bits, but the lookup also keeps bits 0x3000: 0x8803 asks
      // for route 3, and 0x9803 passes the same test and asks for 0x1003.
      if ((id & 0x7FF) <= 49) {
        ROUTE* pRoute = T_NAV_pGetRoute(id & 0x37FF);
        if (pRoute != nullptr) T_NAV_vRenderRouteForPopupWindow(pRoute, pNVI);
      }
    } else if ((id & 0x8000) && !(id & 0x4000) && !(id & 0x0800) && (id & 0x3F) < 50 &&
               (id & 0x17C0) == T_NAV_GROUP_DATA_u16Getu7UnitID()) {
      // The low six bits are the track slot, and the unit bits must equal this unit's own: with a
      // unit value of 0, 0x8005 draws track 5. The track is loaded directly, without the scan for
      // visible tracks.
      s_vSavedTrack(pNVI, id & 0x3F, FALSE);
    } else if ((id & 0xCE00) == 0x4C00 && (id & 0x1FF) < 50) {
      // Entry 0x4C07 gives recorded track 7. Its visibility setting is not consulted here, unlike
      // in the full overlay.
      ROVELO* pR = T_NAV_pGetRovelo(id & 0x3F);
      if (pR != nullptr) T_NAV_vRenderRovelo(pNVI, pR, TRUE, FALSE);
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}
