// Port details: the port at the cursor and its pilot-book page.
#include "chart/t_nav_info_details.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chart/t_chart.h"
#include "chart/t_nav_info_content.h"
#include "chart/t_nav_info_window.h"
#include "chart/u_chart_cache.h"
#include "board/u_file.h"
#include "core/fs_utils.h"
#include "engine/ch2_attribute.h"
#include "engine/ch2_text.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "engine/ch2_read.h"
#include "engine/nv_math.h"
#include "gfx/layer_id.h"

// The ports database and the pilot-book browser (not in this build yet: placeholders answer
// nothing).
ERRORCODE bp_GetExternFileName(void* pTable, SINT nCode, SINT nKind, char* pcName, U32 u32Size);
// The returned URL is heap text owned by the caller: T_NAV_INFO_vOpenPilotBook frees it with
// H_MEMORY_vFree after the browser call.
char* T_HTML_psMakeURL(const char* pcScheme, const char* pcHost, S32 nDevice, const char* pcPath);
void T_HTML_vLoadURL(S32 nBrowser, const char* pcUrl, S32 nDevice, const char* pcMarina, S32 nFlags);
// The image toolkit (not in this build yet: a placeholder reads nothing).
BOOLEAN iitReadImageScaled(const char* pcPath, U16* pu16Pixels, U32 u32Width, U32 u32Height);
ERRORCODE bp_GetXF2ServiceData(void* pTable, SINT nCode, SINT nService, SINT nKind, U32* pu32UniqueId);
// The navigation task's flag for the pilot-book view it is switching to.
void T_NAV_vSetOpenPilotBook(BOOLEAN bOpen);

namespace {

// Turns a view range into a search distance, for ports and for photos alike: the factor is 5/128,
// so a range of 64 gives a limit of 2.5.
constexpr double RANGE_TO_LIMIT = 0.0390625;
// The value T_NAV_INFO_vOpenPilotBook writes to "CVEW", and the one it compares with so that a
// view already shown is not entered again.
constexpr S32 CHART_PLUS_PILOT_BOOK_VIEW = 50;

// Goes through the content seams, so a test that replaces the map context there is honoured here
// too. The outputs are written only on success.
BOOLEAN s_bRealMapContext(const POINT* pptMM, SINT* pChartId, float* pfRange) {
  MAPCONTEXT2 map{};
  if (!T_NAV_INFO_ContentSeams().bGetMapContext(CHART_FILETYPE_NV2, pptMM, &map, nullptr)) return FALSE;
  *pChartId = map.sMapHeader.iChartDeviceId;
  *pfRange = map.sMapView.fRange;
  return TRUE;
}
// Callers start with chart -1, which must not index the table. A slot is also null while no
// companion file is loaded for the chart, and callers take null as "no ports here".
void* s_pvRealCompanionTable(SINT nChartId) {
  return nChartId >= 0 && nChartId < CHART_MAX_CHARTS ? g_pBluePagesTable2[nChartId] : nullptr;
}
void s_vRealLeaveWindow(void) { T_NAV_INFO_vLeaveForPilotBook(); }
BOOLEAN s_bRealPhotoMap(const POINT* pptMM, MAPCONTEXT2* pMap, RESOURCECONTEXT2** ppRes) {
  return T_CHART_bGetCurrentMapContext(CHART_FILETYPE_PP, pptMM, pMap, ppRes);
}
ERRORCODE s_eRealFindPhotoPoint(MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature, SEARCHCONTEXT2* pSearch) {
  return ch2_FindPoint(pMap, 184, pFeature, pSearch, 1, 1, 1);
}
BOOLEAN s_bRealPortPhotoId(void* pTable, SINT nCode, U32* pu32UniqueId) {
  return bp_GetXF2ServiceData(pTable, nCode, 215, 1, pu32UniqueId) == ENG_SUCCESS ? TRUE : FALSE;
}
// The point is found through the photo chart's own map directory, which must be loaded. A missing
// resource context does not fail the search: *ppRes is then null, and s_eRealResourceText answers
// that with CH2_TEXT_NOT_FOUND.
BOOLEAN s_bRealFindPhotoById(S32 nPhotoChartId, U32 u32UniqueId, MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature,
                             RESOURCECONTEXT2** ppRes) {
  MAPDIRECTORY2* pDirectory = nullptr;
  if (!T_CHART_bGetMapDirectory(&pDirectory, nPhotoChartId) || pDirectory == nullptr) return FALSE;
  if (ch2_FindPointByID(nPhotoChartId, pDirectory, u32UniqueId, pMap, pFeature) != ENG_SUCCESS) return FALSE;
  T_CHART_bGetResourceContext(ppRes, nPhotoChartId);
  return TRUE;
}
ERRORCODE s_eRealResourceText(RESOURCECONTEXT2* pRes, UINT16 u16Id, UCHAR* pText, UINT16* pu16Length) {
  if (pRes == nullptr) return CH2_TEXT_NOT_FOUND;
  return ch2_GetResourceText(u16Id, pRes, pText, pu16Length);
}
// Fills pNames with the full paths of the files in a card folder whose names begin with the
// prefix, ignoring case, and returns how many it stored, at most u32Max. Zero also stands for a
// path that could not be built.
U32 s_u32RealFindFiles(U32 u32Slot, const char* pcFolder, const char* pcPrefix, char (*pNames)[128], U32 u32Max) {
  char* device = U_FILE_psCreateDeviceName("mmc", static_cast<int>(u32Slot));
  if (device == nullptr) return 0;
  char* folder = U_FILE_psComposeFileName(device, pcFolder);
  // The device name is needed only to compose the folder path, so it is freed before the null
  // check and no return has to remember it.
  H_MEMORY_vFree(device);
  if (folder == nullptr) return 0;
  U32 n = 0;
  TOLVIN_DIR* dir = FS_OpenDir(folder);
  const size_t prefix = std::strlen(pcPrefix);
  // The count is tested before a name is stored, so pNames[n] stays inside the caller's array.
  for (TOLVIN_DIRENT* e = FS_ReadDir(dir); e != nullptr && n < u32Max; e = FS_ReadDir(dir)) {
    char name[FS_NAME_SIZE] = {};
    FS_DirEnt2Name(e, name);
    if (strncasecmp(name, pcPrefix, prefix) != 0) continue;
    // snprintf returns the length it wanted to write: 127 characters fit with the terminator, 128
    // or more mean a cut path. Such a path is not counted, and the next match overwrites its slot.
    if (std::snprintf(pNames[n], 128, "%s", e->full_name) < 128) n++;
  }
  FS_CloseDir(dir);
  H_MEMORY_vFree(folder);
  return n;
}
// The entries are matched to the struct's fields by position, so a field added or moved there must
// be added or moved here.
const T_NAV_INFO_DETAILS_SEAMS s_realSeams = {
    s_bRealMapContext,     s_pvRealCompanionTable, bp_GetExternFileName,     U_CHART_CACHE_s32GetChartDevice,
    T_HTML_psMakeURL,      T_HTML_vLoadURL,        s_vRealLeaveWindow,       s_bRealPhotoMap,
    s_eRealFindPhotoPoint, U_CHART_CACHE_s32GetPPChartId, s_bRealPortPhotoId, s_bRealFindPhotoById,
    ch2_GetSpecificAttribute, s_eRealResourceText, s_u32RealFindFiles,      iitReadImageScaled,
};
// The working set: the functions below reach their neighbours through it, never through
// s_realSeams directly.
T_NAV_INFO_DETAILS_SEAMS s_seams = s_realSeams;

// strncpy writes no terminator when the source fills the buffer, so the last byte is set
// afterwards: "marina" into 4 bytes gives "mar". A null or zero-length destination means the
// caller does not want this output.
void s_vCopy(char* pDst, SINT nLength, const char* pSrc) {
  if (pDst == nullptr || nLength <= 0) return;
  std::strncpy(pDst, pSrc, static_cast<size_t>(nLength));
  pDst[nLength - 1] = '\0';
}

}  // namespace

// Each call starts again from the real set, so replacements from an earlier call do not linger;
// null restores everything.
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
  if (pSeams->bGetPhotoMap != nullptr) s_seams.bGetPhotoMap = pSeams->bGetPhotoMap;
  if (pSeams->eFindPhotoPoint != nullptr) s_seams.eFindPhotoPoint = pSeams->eFindPhotoPoint;
  if (pSeams->s32PhotoChartId != nullptr) s_seams.s32PhotoChartId = pSeams->s32PhotoChartId;
  if (pSeams->bPortPhotoId != nullptr) s_seams.bPortPhotoId = pSeams->bPortPhotoId;
  if (pSeams->bFindPhotoById != nullptr) s_seams.bFindPhotoById = pSeams->bFindPhotoById;
  if (pSeams->eAttribute != nullptr) s_seams.eAttribute = pSeams->eAttribute;
  if (pSeams->eResourceText != nullptr) s_seams.eResourceText = pSeams->eResourceText;
  if (pSeams->u32FindFiles != nullptr) s_seams.u32FindFiles = pSeams->u32FindFiles;
  if (pSeams->bReadImage != nullptr) s_seams.bReadImage = pSeams->bReadImage;
}

// Takes the chart under the cursor, asks its companion table for the single nearest port, and
// accepts it only if it lies within the limit for the current range. The outputs may be null and
// are written only on success.
BOOLEAN T_NAV_INFO_bGetPortAtCursor(POINT* pptCursor, POINT* pptPort, SINT* pPortCode) {
  if (pptCursor == nullptr) return FALSE;
  SINT chart = -1;
  float fRange = 0;
  if (!s_seams.bGetMapContext(pptCursor, &chart, &fRange)) return FALSE;
  void* table = s_seams.pvCompanionTable(chart);
  const T_NAV_INFO_CONTENT_SEAMS& bp = T_NAV_INFO_ContentSeams();
  // The site filters belong to the table, so they are set before each nearest-port query; if they
  // cannot be set, no port is reported.
  if (table == nullptr || bp.eSetSiteFilters(table, 1, 3, nullptr) != ENG_SUCCESS) return FALSE;
  SINT code = -1;
  if (bp.nClosestPortCodes(table, pptCursor->x, pptCursor->y, &code, 1) != 1) return FALSE;
  POINT port{};
  if (bp.eGetPortCoord(table, static_cast<U32>(code), &port) != ENG_SUCCESS) return FALSE;
  // An exact hit skips the distance test. It is therefore accepted even at range 0, where
  // "strictly closer than 0" could never hold.
  if (port.x != pptCursor->x || port.y != pptCursor->y) {
    POSITION from{}, to{};
    FLOAT fAngle = 0, fDist = 0;
    // The angle comes from the metre points and the distance from the degree positions plus that
    // angle, so the order of the calls matters. With a range of 2 the limit is 0.078125, and a
    // port at exactly that distance is refused. The negated comparison also refuses a distance
    // that is not a number.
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

// Finds the port, then reads its external file name from the chart's companion table. The file
// name decides the result; the marina name is an extra.
BOOLEAN T_NAV_INFO_bPortHasPilotBookEntry(POINT* pptMM, char* pFilename, SINT nFilenameLength, char* pMarina,
                                          SINT nMarinaLength, SINT* pChartId) {
  SINT code = -1;
  if (!T_NAV_INFO_bGetPortAtCursor(pptMM, nullptr, &code)) return FALSE;
  SINT chart = -1;
  float fRange = 0;
  // T_NAV_INFO_bGetPortAtCursor does not hand back its chart, so the context is read again for the
  // table and for pChartId.
  if (!s_seams.bGetMapContext(pptMM, &chart, &fRange)) return FALSE;
  void* table = s_seams.pvCompanionTable(chart);
  // One byte longer than the size given to the table call, so the terminator written afterwards is
  // in bounds even if the call fills its whole size.
  char name[NAV_INFO_PILOT_BUFFER + 1] = {};
  if (table == nullptr || s_seams.eGetExternFileName(table, code, 1, name, NAV_INFO_PILOT_BUFFER) != ENG_SUCCESS) {
    return FALSE;
  }
  name[NAV_INFO_PILOT_BUFFER] = '\0';
  s_vCopy(pFilename, nFilenameLength, name);
  if (pChartId != nullptr) *pChartId = chart;
  if (pMarina != nullptr && nMarinaLength > 0) {
    char marina[NAV_INFO_PILOT_BUFFER + 1] = {};
    // A port without a readable name still has its page: the marina becomes an empty text and the
    // result stays TRUE.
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
  // Engine reads leave by CH2_READ_ESCAPE when the chart disappears. Catching it here lets the
  // retrieving flag at the end be cleared on that way out too.
  try {
    SINT chart = -1;
    if (pptMM != nullptr && T_NAV_INFO_bPortHasPilotBookEntry(pptMM, file, 126, marina, 126, &chart)) {
      for (char* p = file; *p != '\0'; p++) {
        if (*p == '\\') *p = '/';
      }
      // Any device number other than 0 is taken as the second card.
      const S32 device = s_seams.s32ChartDevice(chart) != 0 ? HTML_DEVICE_MMC1 : HTML_DEVICE_MMC0;
      // The format puts no separator after "pb", so it has to come from the stored name:
      // "\x\y.htm" becomes "vendor/charts/pb/x/y.htm".
      std::snprintf(path, sizeof path, "vendor/charts/pb%s", file);
      char* url = s_seams.psMakeURL("file", nullptr, device, path);
      if (url != nullptr) {
        s_seams.vLoadURL(0, url, device, marina, 0);
      }
      BOOLEAN bHome = FALSE, bValid = FALSE;
      S32 view = -1;
      H_DATABASE_bFetchS32(FCID("CVEW"), &view, nullptr, nullptr);
      // The view changes only for a valid, set "IPPB". If "CVEW" cannot be read, view stays -1,
      // which differs from 50, so the switch is made.
      if (H_DATABASE_bFetchBoolean(FCID("IPPB"), &bHome, &bValid, nullptr) && bValid && bHome &&
          view != CHART_PLUS_PILOT_BOOK_VIEW) {
        // Set before "CVEW" is written, so whoever reacts to the new view already finds the flag.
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
  // Reached with a null point, without a port and after an escape alike; otherwise the window
  // would go on showing that data is being fetched.
  T_NAV_INFO_vSetRetrievingData(FALSE);
}

// Two searches with one result. A port position goes through the port's photo id in the companion
// table; another point searches the photo map around it. On success the map and feature contexts
// describe the photo's point.
BOOLEAN T_NAV_INFO_bSearchForPhoto(POINT* pptMM, MAPCONTEXT2* pMapContext, FEATURECONTEXT2* pFeatureContext,
                                   RESOURCECONTEXT2** pResourceContext, BOOLEAN bIsPortPos) {
  if (pptMM == nullptr || pMapContext == nullptr || pFeatureContext == nullptr) return FALSE;
  RESOURCECONTEXT2* pRes = nullptr;
  if (bIsPortPos) {
    SINT chart = -1;
    float fRange = 0;
    if (!s_seams.bGetMapContext(pptMM, &chart, &fRange)) return FALSE;
    const S32 photos = s_seams.s32PhotoChartId(chart);
    void* table = s_seams.pvCompanionTable(chart);
    POINT port{};
    SINT code = -1;
    U32 id = 0;
    // The order counts: the port lookup fills code, the photo id is read with that code, and the
    // point is found with that id. Unlike the cursor test, the point must be exactly the port's
    // position, not merely near it.
    if (photos == -1 || table == nullptr || !T_NAV_INFO_bGetPortAtCursor(pptMM, &port, &code) ||
        port.x != pptMM->x || port.y != pptMM->y || !s_seams.bPortPhotoId(table, code, &id) ||
        !s_seams.bFindPhotoById(photos, id, pMapContext, pFeatureContext, &pRes)) {
      return FALSE;
    }
  } else {
    // Must come first, because it fills the range from which the search distance below is
    // computed.
    if (!s_seams.bGetPhotoMap(pptMM, pMapContext, &pRes)) return FALSE;
    SEARCHCONTEXT2 search{};
    search.sCriteria.ucS57Type = 215;
    search.sCriteria.usVALFLAG = 2;
    search.sCriteria.lLatitudeCoordinates = pptMM->y;
    search.sCriteria.lLongitudeCoordinates = pptMM->x;
    search.sCriteria.fMaxDistance = static_cast<FLOAT>(pMapContext->sMapView.fRange * RANGE_TO_LIMIT);
    if (s_seams.eFindPhotoPoint(pMapContext, pFeatureContext, &search) != ENG_SUCCESS) return FALSE;
  }
  if (pResourceContext != nullptr) *pResourceContext = pRes;
  return TRUE;
}

// Finds the photo's point, builds a file prefix and a folder from its attributes, then tries the
// matching files on both cards until one is read.
void T_NAV_INFO_vOpenPanoramicPhoto(POINT* pptMM, POSITION* ppos, BOOLEAN bIsPortPos) {
  (void)ppos;
  (void)U_CHART_CACHE_pJumpBuffer();
  try {
    MAPCONTEXT2 map{};
    FEATURECONTEXT2 feature{};
    RESOURCECONTEXT2* pRes = nullptr;
    ATTRIBUTEINFO2 a{};
    if (pptMM != nullptr && T_NAV_INFO_bSearchForPhoto(pptMM, &map, &feature, &pRes, bIsPortPos) &&
        !ENG_bIsError(s_seams.eAttribute(&map, &feature, &a, 213))) {
      // The file-name prefix: the photo's number.
      char prefix[16] = {};
      std::snprintf(prefix, sizeof prefix, "%u", static_cast<unsigned>(a.uAttributeValue.UnSignedInteger));
      // The folder: a text of the photo file, "\" written "/"; the card root without one.
      char folder[NAV_INFO_PILOT_BUFFER + 1] = {};
      ATTRIBUTEINFO2 f{};
      // Three outcomes: an error stops the search; success means a folder text is read; any other
      // code leaves bOk true and the folder empty, which selects the card root.
      const ERRORCODE e = s_seams.eAttribute(&map, &feature, &f, 214);
      bool bOk = !ENG_bIsError(e);
      if (e == ENG_SUCCESS) {
        // Goes in as the room for text and comes back as the text's length. The clamp below keeps
        // the terminator within the 128 bytes.
        UINT16 length = NAV_INFO_PILOT_BUFFER;
        bOk = s_seams.eResourceText(pRes, static_cast<UINT16>(f.uAttributeValue.UnSignedInteger),
                                    reinterpret_cast<UCHAR*>(folder), &length) == ENG_SUCCESS;
        folder[std::min<UINT16>(length, NAV_INFO_PILOT_BUFFER)] = '\0';
        for (char* p = folder; *p != '\0'; p++) {
          if (*p == '\\') *p = '/';
        }
      }
      // Four names of 128 bytes, matching the limit of 4 passed below and the row size of the
      // search. Being static, it would be overwritten by a second caller.
      static char names[4][128];  // the chart-info task's alone
      for (U32 slot = 0; bOk && slot < 2; slot++) {
        BOOLEAN bCard = FALSE;
        if (!H_DATABASE_bFetchBoolean(slot == 0 ? FCID("CSD0") : FCID("CSD1"), &bCard, nullptr, nullptr) || !bCard) {
          continue;
        }
        const U32 n = s_seams.u32FindFiles(slot, folder, prefix, names, 4);
        // The first image that is read ends the attempts, also for the second card, as does
        // leaving photo mode meanwhile.
        for (U32 k = 0; k < n && T_NAV_INFO_bPhotoMode() && !T_NAV_INFO_bPhotoPresent(); k++) {
          T_NAV_INFO_bReadPhoto(names[k], s_seams.bReadImage);
        }
      }
    }
  } catch (const CH2_READ_ESCAPE&) {
    // The chart went away: no photo.
  }
  T_NAV_INFO_vSetRetrievingData(FALSE);
}
