// The navigation overlay frame of the chart panes, the popup chart's preview, the saved tracks
// of a view and the scale-bar tables.
#include "nav/overlay/t_nav_overlay.h"

#include <cstdarg>
#include <cstdio>

#include "chart/sources/u_chart_generic.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "gfx/view/u_view.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_services.h"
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
const char* const N_up[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("N-up");
const char* const H_up[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("H-up");
const char* const COG_up[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("COG");
const char* const C_up[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("C-up");

#define M_ s_acMetres
#define KM s_acKilometres
#define NM s_acNautical
#define FT s_acFeet
#define SM s_acStatute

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
SCALE_BAR_LENGTHS s_aNauticalFeet[18] = {
    {"10", "20", "30", FT, 3},         {"20", "40", "60", FT, 6},        {"50", "100", "150", FT, 15},
    {"100", "200", "300", FT, 30},     {"200", "400", "600", FT, 61},    {"500", "1000", "1500", FT, 152},
    {"1000", "2000", "3000", FT, 305}, {"0.25", "0.5", "0.75", NM, 463}, {"0.5", "1", "1.5", NM, 926},
    {"1", "2", "3", NM, 1852},         {"2", "4", "6", NM, 3704},        {"5", "10", "15", NM, 9260},
    {"10", "20", "30", NM, 18520},     {"15", "30", "45", NM, 27780},    {"25", "50", "75", NM, 46300},
    {"50", "100", "150", NM, 92600},   {"100", "200", "300", NM, 185200}, {"250", "500", "750", NM, 463000}};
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

bool s_bBool(const char (&id)[5]) {
  BOOLEAN b = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, &bValid, nullptr) && bValid && b;
}
bool s_bU32(const char (&id)[5], U32* pu) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID(id), pu, &bValid, nullptr) && bValid;
}

bool s_bChartPlusChart(void) {
  const S32 v = static_cast<S32>(U_VIEW_eCurrentView());
  return v == 46 || v == 78;
}

// One saved track, loaded and released around the draw.
void s_vSavedTrack(NAV_VIEW_INFO* pNVI, S32 s32Index, BOOLEAN bRadar) {
  TRACK* pTrack = T_NAV_NVRAM_pLoadTrack(s32Index);
  if (pTrack == nullptr) return;
  const U32 u32Style = T_NAV_nGetTrackStyle(static_cast<U32>(s32Index));
  const U32 u32Colour = T_NAV_nGetTrackColor(static_cast<U32>(s32Index));
  T_NAV_vRenderTrack(pNVI, pTrack, u32Style, u32Colour, FALSE, bRadar);
  T_NAV_NVRAM_vReleaseTrack();
  if (T_NAV_OVERLAY_bObserving()) {
    U32 n = 0, d = 0;
    T_NAV_vLastTrackCounts(&n, &d);
    T_NAV_OVERLAY_vReport("overlay track %d style %u colour %u points %u drawn %u", s32Index, u32Style, u32Colour, n, d);
  }
}

void s_vSavedTracks(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
  if (U_CHART_GENERIC_bIsPOSMode()) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  const S64 s64Limit = T_NAV_s64ClipLimit1024(pNVI, bRadar);
  S32 s32Index = -1;
  TRACK_HEADER* pHeader = nullptr;
  POINT centre = pNVI->ptCenterMM;
  while (T_NAV_bScanVisibleTracks(&centre, static_cast<S32>(s64Limit), &s32Index, &pHeader)) {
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

// The north-up indicator and its orientation text (off in the left pane of a chart + chart view).
void s_vNorthUp(NAV_VIEW_INFO* pNVI, BOOLEAN bLeftPane) {
  if (!s_bBool("SNUP") || (s_bChartPlusChart() && bLeftPane)) return;
  T_NAV_vRenderNupArrow(pNVI);
  U32 u32Orientation = 0;
  if (!s_bU32("SCOR", &u32Orientation)) u32Orientation = 0;
  DB_TEXT_TABLE pText = nullptr;
  if (u32Orientation == 0) {
    pText = N_up;
  } else if (u32Orientation == 1) {
    float f = 0;
    BOOLEAN bValid = FALSE;
    pText = H_DATABASE_bFetchFloat(FCID("IHDC"), &f, &bValid, nullptr) && bValid ? H_up : COG_up;
  } else if (u32Orientation == 2) {
    pText = C_up;
  }
  if (pText == nullptr) return;
  U32 u32View = 0;
  const bool bNoLeft = s_bU32("CVEW", &u32View) && ((u32View >= 56 && u32View <= 59) || u32View == 61);
  const S32 bw = static_cast<S32>(G_ICON_u32GetWidth(&NupBox)), bh = static_cast<S32>(G_ICON_u32GetHeight(&NupBox));
  const S32 aw = static_cast<S32>(G_ICON_u32GetWidth(&NupArrow));
  POINT at{pNVI->nWindowWidth + (bNoLeft ? 0 : pNVI->pBitmap->s32ClipLeft) - bw - aw / 2 - 4,
           pNVI->pBitmap->s32ClipBottom + 16 + bh / 2 + 3};
  const char* pc = pText[nCurrentLanguage()] != nullptr ? pText[nCurrentLanguage()] : pText[0];
  const FONT_DEF* pFont = U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  T_NAV_OVERLAY_vReport("overlay nup %d %d %s", at.x, at.y, pText[0]);
  G_TRUETYPE_M_vPut(pNVI->pBitmap, pc, &at, gCOLOR_pcolColorTable[35], pFont);
}

}  // namespace

void T_NAV_OVERLAY_vSetObserver(T_NAV_OVERLAY_OBSERVER pfnObserver) { s_pfnObserver = pfnObserver; }
BOOLEAN T_NAV_OVERLAY_bObserving(void) { return s_pfnObserver != nullptr ? TRUE : FALSE; }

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

void T_NAV_vDrawChartOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  // Rings and grids, alarm limits and the route being travelled: drawn by their own renderers.
  T_NAV_vRenderWaypointTarget(pNVI, FALSE);
  T_NAV_vRenderWaypointGrid(pNVI, FALSE);
  T_NAV_vRenderAlarmLimits(pNVI, FALSE);
  T_NAV_vRenderRoute(pNVI, FALSE);
  // Saved tracks, then the current track.
  s_vSavedTracks(pNVI, FALSE);
  U32 u32Style = 0, u32Colour = 0;
  if (!s_bU32("SNCP", &u32Style)) u32Style = 0;
  if (!s_bU32("SNCC", &u32Colour)) u32Colour = 0;
  TRACK* pCurrent = T_NAV_pGetCurrentTrackPtr();
  if (pCurrent != nullptr) {
    T_NAV_vRenderTrack(pNVI, pCurrent, u32Style, u32Colour, TRUE, FALSE);
    if (T_NAV_OVERLAY_bObserving()) {
      U32 n = 0, d = 0;
      T_NAV_vLastTrackCounts(&n, &d);
      T_NAV_OVERLAY_vReport("overlay current style %u colour %u points %u drawn %u", u32Style, u32Colour, n, d);
    }
  }
  T_NAV_vRenderRoute(pNVI, FALSE);
  // Recorded tracks of the trolling motor, the move/copy preview.
  if (U_NAV_VECTRO_bIsVectroConnectedBefore() || s_CurrentFTCType == 3) {
    L_MUTEX_LockWait(RES_NAV_DATA);
    for (U32 u = 0; u < NAV_MAX_ROVELOS; u++) {
      ROVELO* p = T_NAV_pGetRovelo(u);
      if (p == nullptr || p->tHeader.nCount == 0 || !T_NAV_bGetRoveloVisibility(u)) continue;
      s_vRovelo(pNVI, u, p);
    }
    if (s_tMoveCopyRovelo.tHeader.nCount > 0 && s_tMoveCopyRovelo.tHeader.u32Visible != 0) {
      T_NAV_vRenderRovelo(pNVI, &s_tMoveCopyRovelo, TRUE, FALSE);
      T_NAV_vRenderMoveCopyRoveloOffsetArrow(pNVI, FALSE);
    }
    if (s_CurrentFTCType != 3) {
      const ROVELO* p = s_tNavRoveloData.pRovelo;
      if (p != nullptr && p->tHeader.nCount > 0) {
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
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  if (bRenderCursorWaypoint) T_NAV_vRenderCursorWaypoint(pNVI, FALSE);
  L_MUTEX_Unlock(RES_NAV_DATA);
  T_NAV_vRenderBoat(pNVI);
  s_vNorthUp(pNVI, bLeftPane);
}

void T_NAV_vDrawChartTwrSelected(NAV_VIEW_INFO* pNVI, U16* pTwrItemsSelected) {
  if (pNVI == nullptr || pTwrItemsSelected == nullptr) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_vRenderBoat(pNVI);
  for (const U16* p = pTwrItemsSelected; *p != 0xFFFF; p++) {
    const U16 id = *p;
    if ((id & 0xC000) == 0 && (id & 0xFFF) < 3000) {
      T_NAV_vRenderWaypoint(pNVI, id, 0, FALSE, FALSE);
    } else if ((id & 0x8000) && !(id & 0x4000) && !(id & 0x0800) && (id & 0x3F) < 50 &&
               (id & 0x17C0) == T_NAV_GROUP_DATA_u16Getu7UnitID()) {
      s_vSavedTrack(pNVI, id & 0x3F, FALSE);
    } else if ((id & 0xCE00) == 0x4C00 && (id & 0x1FF) < 50) {
      ROVELO* pR = T_NAV_pGetRovelo(id & 0x3F);
      if (pR != nullptr) T_NAV_vRenderRovelo(pNVI, pR, TRUE, FALSE);
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}
