// Port details: the port at the cursor and its pilot-book page.
#include "chart/t_nav_info_details.h"

#include <cstdio>
#include <cstring>

#include "chart/t_chart.h"
#include "chart/t_nav_info_content.h"
#include "chart/t_nav_info_window.h"
#include "chart/u_chart_cache.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "engine/ch2_read.h"
#include "engine/nv_math.h"
#include "gfx/layer_id.h"

// The ports database and the pilot-book browser (not in this build yet: placeholders answer
// nothing).
ERRORCODE bp_GetExternFileName(void* pTable, SINT nCode, SINT nKind, char* pcName, U32 u32Size);
char* T_HTML_psMakeURL(const char* pcScheme, const char* pcHost, S32 nDevice, const char* pcPath);
void T_HTML_vLoadURL(S32 nBrowser, const char* pcUrl, S32 nDevice, const char* pcMarina, S32 nFlags);
// The navigation task's flag for the pilot-book view it is switching to.
void T_NAV_vSetOpenPilotBook(BOOLEAN bOpen);

namespace {

constexpr double RANGE_TO_LIMIT = 0.0390625;
constexpr S32 CHART_PLUS_PILOT_BOOK_VIEW = 50;

BOOLEAN s_bRealMapContext(const POINT* pptMM, SINT* pChartId, float* pfRange) {
  MAPCONTEXT2 map{};
  if (!T_NAV_INFO_ContentSeams().bGetMapContext(CHART_FILETYPE_NV2, pptMM, &map, nullptr)) return FALSE;
  *pChartId = map.sMapHeader.iChartDeviceId;
  *pfRange = map.sMapView.fRange;
  return TRUE;
}
void* s_pvRealCompanionTable(SINT nChartId) {
  return nChartId >= 0 && nChartId < CHART_MAX_CHARTS ? g_pBluePagesTable2[nChartId] : nullptr;
}
void s_vRealLeaveWindow(void) { T_NAV_INFO_vLeaveForPilotBook(); }
const T_NAV_INFO_DETAILS_SEAMS s_realSeams = {s_bRealMapContext, s_pvRealCompanionTable, bp_GetExternFileName,
                                              U_CHART_CACHE_s32GetChartDevice, T_HTML_psMakeURL, T_HTML_vLoadURL,
                                              s_vRealLeaveWindow};
T_NAV_INFO_DETAILS_SEAMS s_seams = s_realSeams;

void s_vCopy(char* pDst, SINT nLength, const char* pSrc) {
  if (pDst == nullptr || nLength <= 0) return;
  std::strncpy(pDst, pSrc, static_cast<size_t>(nLength));
  pDst[nLength - 1] = '\0';
}

}  // namespace

void T_NAV_INFO_vSetDetailsSeams(const T_NAV_INFO_DETAILS_SEAMS* pSeams) {
  s_seams = s_realSeams;
  if (pSeams == nullptr) return;
  if (pSeams->bGetMapContext != nullptr) s_seams.bGetMapContext = pSeams->bGetMapContext;
  if (pSeams->pvCompanionTable != nullptr) s_seams.pvCompanionTable = pSeams->pvCompanionTable;
  if (pSeams->eGetExternFileName != nullptr) s_seams.eGetExternFileName = pSeams->eGetExternFileName;
  if (pSeams->s32ChartDevice != nullptr) s_seams.s32ChartDevice = pSeams->s32ChartDevice;
  if (pSeams->psMakeURL != nullptr) s_seams.psMakeURL = pSeams->psMakeURL;
  if (pSeams->vLoadURL != nullptr) s_seams.vLoadURL = pSeams->vLoadURL;
  if (pSeams->vLeaveWindow != nullptr) s_seams.vLeaveWindow = pSeams->vLeaveWindow;
}

BOOLEAN T_NAV_INFO_bGetPortAtCursor(POINT* pptCursor, POINT* pptPort, SINT* pPortCode) {
  if (pptCursor == nullptr) return FALSE;
  SINT chart = -1;
  float fRange = 0;
  if (!s_seams.bGetMapContext(pptCursor, &chart, &fRange)) return FALSE;
  void* table = s_seams.pvCompanionTable(chart);
  const T_NAV_INFO_CONTENT_SEAMS& bp = T_NAV_INFO_ContentSeams();
  if (table == nullptr || bp.eSetSiteFilters(table, 1, 3, nullptr) != ENG_SUCCESS) return FALSE;
  SINT code = -1;
  if (bp.nClosestPortCodes(table, pptCursor->x, pptCursor->y, &code, 1) != 1) return FALSE;
  POINT port{};
  if (bp.eGetPortCoord(table, static_cast<U32>(code), &port) != ENG_SUCCESS) return FALSE;
  if (port.x != pptCursor->x || port.y != pptCursor->y) {
    POSITION from{}, to{};
    FLOAT fAngle = 0, fDist = 0;
    if (nv_MeterToDegr(pptCursor, &from) != ENG_SUCCESS || nv_MeterToDegr(&port, &to) != ENG_SUCCESS ||
        nv_RouteAngle(pptCursor, &port, &fAngle) != ENG_SUCCESS ||
        nv_CalcDistance(&from, &to, fAngle, &fDist) != ENG_SUCCESS || !(fDist < fRange * RANGE_TO_LIMIT)) {
      return FALSE;
    }
  }
  if (pptPort != nullptr) *pptPort = port;
  if (pPortCode != nullptr) *pPortCode = code;
  return TRUE;
}

BOOLEAN T_NAV_INFO_bPortHasPilotBookEntry(POINT* pptMM, char* pFilename, SINT nFilenameLength, char* pMarina,
                                          SINT nMarinaLength, SINT* pChartId) {
  SINT code = -1;
  if (!T_NAV_INFO_bGetPortAtCursor(pptMM, nullptr, &code)) return FALSE;
  SINT chart = -1;
  float fRange = 0;
  if (!s_seams.bGetMapContext(pptMM, &chart, &fRange)) return FALSE;
  void* table = s_seams.pvCompanionTable(chart);
  char name[NAV_INFO_PILOT_BUFFER + 1] = {};
  if (table == nullptr || s_seams.eGetExternFileName(table, code, 1, name, NAV_INFO_PILOT_BUFFER) != ENG_SUCCESS) {
    return FALSE;
  }
  name[NAV_INFO_PILOT_BUFFER] = '\0';
  s_vCopy(pFilename, nFilenameLength, name);
  if (pChartId != nullptr) *pChartId = chart;
  if (pMarina != nullptr && nMarinaLength > 0) {
    char marina[NAV_INFO_PILOT_BUFFER + 1] = {};
    if (T_NAV_INFO_ContentSeams().eGetPortName(table, code, marina, NAV_INFO_PILOT_BUFFER) != ENG_SUCCESS) {
      marina[0] = '\0';
    }
    marina[NAV_INFO_PILOT_BUFFER] = '\0';
    s_vCopy(pMarina, nMarinaLength, marina);
  }
  return TRUE;
}

void T_NAV_INFO_vOpenPilotBook(POINT* pptMM) {
  char file[NAV_INFO_PILOT_BUFFER] = {}, path[NAV_INFO_PILOT_BUFFER] = {}, marina[NAV_INFO_PILOT_BUFFER] = {};
  (void)U_CHART_CACHE_pJumpBuffer();
  try {
    SINT chart = -1;
    if (pptMM != nullptr && T_NAV_INFO_bPortHasPilotBookEntry(pptMM, file, 126, marina, 126, &chart)) {
      for (char* p = file; *p != '\0'; p++) {
        if (*p == '\\') *p = '/';
      }
      const S32 device = s_seams.s32ChartDevice(chart) != 0 ? HTML_DEVICE_MMC1 : HTML_DEVICE_MMC0;
      std::snprintf(path, sizeof path, "vendor/charts/pb%s", file);
      char* url = s_seams.psMakeURL("file", nullptr, device, path);
      if (url != nullptr) {
        s_seams.vLoadURL(0, url, device, marina, 0);
      }
      BOOLEAN bHome = FALSE, bValid = FALSE;
      S32 view = -1;
      H_DATABASE_bFetchS32(FCID("CVEW"), &view, nullptr, nullptr);
      if (H_DATABASE_bFetchBoolean(FCID("IPPB"), &bHome, &bValid, nullptr) && bValid && bHome &&
          view != CHART_PLUS_PILOT_BOOK_VIEW) {
        T_NAV_vSetOpenPilotBook(TRUE);
        H_DATABASE_bUpdateEverythingBoolean(FCID("SVCH"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingS32(FCID("CVAS"), 3, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), CHART_PLUS_PILOT_BOOK_VIEW, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NEVER_EXPIRES);
        s_seams.vLeaveWindow();
      }
      if (url != nullptr) H_MEMORY_vFree(url);
    }
  } catch (const CH2_READ_ESCAPE&) {
    // The chart went away: nothing is opened.
  }
  T_NAV_INFO_vSetRetrievingData(FALSE);
}
