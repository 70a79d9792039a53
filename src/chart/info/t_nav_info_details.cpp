// Port details: the port at the cursor and its pilot-book page.
#include "chart/info/t_nav_info_details.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chart/chart_seams.h"
#include "chart/task/t_chart.h"
#include "chart/info/t_nav_info_content.h"
#include "chart/info/t_nav_info_window.h"
#include "chart/sources/u_chart_cache.h"
#include "board/util/u_file.h"
#include "core/store/fs_utils.h"
#include "engine/ch2/ch2_attribute.h"
#include "engine/ch2/ch2_text.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "engine/ch2/ch2_read.h"
#include "engine/nv/nv_math.h"
#include "engine/ports/bp.h"
#include "base/layer_id.h"
#include "board/navmath/u_nav_position.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "engine/ais_pool.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "pilotbook/t_html.h"
#include "ui/info/t_info_format.h"
#include "gfx/text/u_wstring.h"
#include "terrain/image/iit_toolkit.h"

// The navigation task's flag for the pilot-book view it is switching to.
void T_NAV_vSetOpenPilotBook(BOOLEAN bOpen);

namespace {

// A fraction of the view range used as a search radius, so the radius follows the zoom: at a range
// of 128 nm it gives 5 nm, at 12.8 nm it gives 0.5 nm. The port check and the photo search below
// share it.
constexpr double RANGE_TO_LIMIT = 0.0390625;
constexpr S32 CHART_PLUS_PILOT_BOOK_VIEW = 50;

// The chart at the point (the vendor chart's map context) and its view range (nm).
BOOLEAN s_bMapContext(const POINT* pptMM, SINT* pChartId, float* pfRange) {
  MAPCONTEXT2 map{};
  // The outputs are written only on success, so on failure the caller's own start values stay as
  // they were.
  if (!T_CHART_bGetCurrentMapContext(CHART_FILETYPE_NV2, pptMM, &map, nullptr)) return FALSE;
  *pChartId = map.sMapHeader.iChartDeviceId;
  *pfRange = map.sMapView.fRange;
  return TRUE;
}
// The chart's companion ports-and-services table, or none.
void* s_pvCompanionTable(SINT nChartId) {
  // The range test comes before the indexing, so a chart id of -1 yields nullptr instead of an
  // access outside the array. The entry itself can also be null, which is why the callers test the
  // result.
  return nChartId >= 0 && nChartId < CHART_MAX_CHARTS ? g_pBluePagesTable2[nChartId] : nullptr;
}
// The panoramic photo's size, then the whole photo scaled into the photo area (the caller
// holds RES_IIT). A photo that cannot be read is not present, so the next file is tried.
BOOLEAN s_bReadPhoto(const char* pcPath, U16* pu16Pixels, U32 u32Width, U32 u32Height) {
  ImageInfo info{};
  if (CHART_SEAM(iitGetImageInfo)(pcPath, &info) != 0) return FALSE;
  // The pixels are U16, two bytes each, so the area takes width * height * 2 bytes: 320 by 240
  // needs 153600. The pixel buffer must be at least that large.
  ItlImage target{reinterpret_cast<U8*>(pu16Pixels), static_cast<S32>(u32Width), static_cast<S32>(u32Height), 2,
                  u32Width * u32Height * 2};
  // The source covers the full photo and the destination the full area. The two need not have the
  // same proportions, so width and height can be scaled by different factors.
  const ItlRect source{0, 0, info.width, info.height};
  const ItlRect rect{0, 0, static_cast<S32>(u32Width), static_cast<S32>(u32Height)};
  return CHART_SEAM(iitReadImage)(pcPath, &target, &source, &rect) == 0 ? TRUE : FALSE;
}
// The port's panoramic photo: the first entity of its extended data of S-57 code 215.
BOOLEAN s_bPortPhotoId(void* pTable, SINT nCode, U32* pu32UniqueId) {
  static SERVICEDATA_INFO info;  // the chart-info task's alone
  const ERRORCODE e = CHART_SEAM(bp_GetXF2ServiceData)(static_cast<BPTABLE*>(pTable), nCode, 215, 1, &info);
  // BP_MORE is accepted as well as success because only the first entity is used. The entity count
  // has to be tested before XF2Data[0] is read, since a successful call can still deliver none.
  if ((e != ENG_SUCCESS && e != BP_MORE) || info.ServiceData.uNoOfEntites == 0) return FALSE;
  *pu32UniqueId = info.ServiceData.XF2Data[0].UniqueID;
  return TRUE;
}
// The port's external (pilot-book) file name; 0x80000000 only when it has exactly one.
ERRORCODE s_eExternFileName(void* pTable, SINT nCode, SINT nRestart, char* pcName, U32 u32Size) {
  EXTERNALFILENAME_INFO info{};
  const ERRORCODE e = CHART_SEAM(bp_GetExternFileName)(static_cast<BPTABLE*>(pTable), nCode, nRestart, &info);
  // The name is copied before the result is judged, so pcName is written and terminated on failure
  // too. Callers must go by the returned code, not by the text.
  T_NAV_INFO_vCopyTableText(pcName, u32Size, info.ExtFileName, BP_TEXT_BYTES - 1);
  return e;
}
// The photo point of the unique id in the chart's photo file.
BOOLEAN s_bFindPhotoById(S32 nPhotoChartId, U32 u32UniqueId, MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature,
                         RESOURCECONTEXT2** ppRes) {
  MAPDIRECTORY2* pDirectory = nullptr;
  if (!T_CHART_bGetMapDirectory(&pDirectory, nPhotoChartId) || pDirectory == nullptr) return FALSE;
  // The search fills pMap and pFeature for the photo chart, not for the chart under the cursor;
  // later attribute reads need this matching pair.
  if (CHART_SEAM(ch2_FindPointByID)(nPhotoChartId, pDirectory, u32UniqueId, pMap, pFeature) != ENG_SUCCESS) {
    return FALSE;
  }
  // The result is ignored on purpose of the return value: finding the point is enough for TRUE.
  // *ppRes can therefore still hold the caller's nullptr, a case s_eResourceText handles.
  T_CHART_bGetResourceContext(ppRes, nPhotoChartId);
  return TRUE;
}
ERRORCODE s_eResourceText(RESOURCECONTEXT2* pRes, UINT16 u16Id, UCHAR* pText, UINT16* pu16Length) {
  // A photo chart without a resource context is reported like a missing text, so the caller needs
  // only one failure path.
  if (pRes == nullptr) return CH2_TEXT_NOT_FOUND;
  return CHART_SEAM(ch2_GetResourceText)(u16Id, pRes, pText, pu16Length);
}
// Full names of the card folder's files whose bare names begin with the prefix (any case), at
// most u32Max of 128 bytes each.
U32 s_u32FindFiles(U32 u32Slot, const char* pcFolder, const char* pcPrefix, char (*pNames)[128], U32 u32Max) {
  // Both composed names are heap blocks owned by this function. The device name is needed only to
  // build the folder name and is released before that result is tested, so neither early return
  // leaks it.
  char* device = U_FILE_psCreateDeviceName("mmc", static_cast<int>(u32Slot));
  if (device == nullptr) return 0;
  char* folder = U_FILE_psComposeFileName(device, pcFolder);
  H_MEMORY_vFree(device);
  if (folder == nullptr) return 0;
  U32 n = 0;
  TOLVIN_DIR* dir = FS_OpenDir(folder);
  const size_t prefix = std::strlen(pcPrefix);
  // Entries are taken in directory order, without sorting, until the directory ends or the array
  // is full.
  for (TOLVIN_DIRENT* e = FS_ReadDir(dir); e != nullptr && n < u32Max; e = FS_ReadDir(dir)) {
    char name[FS_NAME_SIZE] = {};
    FS_DirEnt2Name(e, name);
    // The comparison uses the bare name, while the full name is what gets stored. Whatever follows
    // the prefix, including the extension, plays no part in the match.
    if (strncasecmp(name, pcPrefix, prefix) != 0) continue;
    // snprintf returns the length the text would have needed, so a full name of 128 or more
    // characters is not counted and the next match overwrites its slot. At 127 characters the name
    // and its terminator just fit.
    if (std::snprintf(pNames[n], 128, "%s", e->full_name) < 128) n++;
  }
  FS_CloseDir(dir);
  H_MEMORY_vFree(folder);
  return n;
}

void s_vCopy(char* pDst, SINT nLength, const char* pSrc) {
  // A null destination means the caller does not want the text. A length of zero or less must stop
  // here, because the cast to size_t would turn a negative one into a huge size.
  if (pDst == nullptr || nLength <= 0) return;
  std::strncpy(pDst, pSrc, static_cast<size_t>(nLength));
  // strncpy leaves no terminator when the source fills the buffer, so the last byte is forced:
  // with nLength 4, "abcdef" becomes "abc".
  pDst[nLength - 1] = '\0';
}

}  // namespace

// Goes from the cursor to the chart there, to that chart's companion table, to the nearest port in
// it, and accepts the port only if it lies close enough for the current view range. Both outputs
// are optional and are written only when the result is TRUE.
BOOLEAN T_NAV_INFO_bGetPortAtCursor(POINT* pptCursor, POINT* pptPort, SINT* pPortCode) {
  if (pptCursor == nullptr) return FALSE;
  SINT chart = -1;
  float fRange = 0;
  if (!s_bMapContext(pptCursor, &chart, &fRange)) return FALSE;
  void* table = s_pvCompanionTable(chart);
  // The site filter has to be set before the nearest-port search, which works on the same table. A
  // chart without a companion table has no ports to offer.
  if (table == nullptr || T_NAV_INFO_eSetSiteFilters(table, 1, 3, nullptr) != ENG_SUCCESS) return FALSE;
  SINT code = -1;
  if (T_NAV_INFO_nClosestPortCodes(table, pptCursor->x, pptCursor->y, &code, 1) != 1) return FALSE;
  POINT port{};
  if (T_NAV_INFO_eGetPortCoord(table, static_cast<U32>(code), &port) != ENG_SUCCESS) return FALSE;
  // A point exactly on the port is accepted at once. Otherwise the distance needs both points in
  // degrees and the angle between them, and a failure in any of these conversions counts as no
  // port. The limit itself is excluded: at a range of 128 nm a port at 4.9 nm passes and one at 5
  // nm does not.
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

// Finds the port first, then looks up its external file name, and returns TRUE only if that name
// is available. pFilename, pMarina and pChartId are each optional, so the function also serves as
// a plain yes-or-no test.
BOOLEAN T_NAV_INFO_bPortHasPilotBookEntry(POINT* pptMM, char* pFilename, SINT nFilenameLength, char* pMarina,
                                          SINT nMarinaLength, SINT* pChartId) {
  SINT code = -1;
  if (!T_NAV_INFO_bGetPortAtCursor(pptMM, nullptr, &code)) return FALSE;
  SINT chart = -1;
  float fRange = 0;
  // T_NAV_INFO_bGetPortAtCursor does not hand out the chart, so the chart is determined again from
  // the same point. The port code has a meaning only together with the table of that chart.
  if (!s_bMapContext(pptMM, &chart, &fRange)) return FALSE;
  void* table = s_pvCompanionTable(chart);
  // One byte longer than the size given to the copy, so the terminator written at index
  // NAV_INFO_PILOT_BUFFER below stays inside the array.
  char name[NAV_INFO_PILOT_BUFFER + 1] = {};
  if (table == nullptr || s_eExternFileName(table, code, 1, name, NAV_INFO_PILOT_BUFFER) != ENG_SUCCESS) {
    return FALSE;
  }
  name[NAV_INFO_PILOT_BUFFER] = '\0';
  s_vCopy(pFilename, nFilenameLength, name);
  if (pChartId != nullptr) *pChartId = chart;
  if (pMarina != nullptr && nMarinaLength > 0) {
    char marina[NAV_INFO_PILOT_BUFFER + 1] = {};
    // The port name is an extra: if it cannot be read, the marina text becomes empty and the entry
    // still counts as found.
    if (T_NAV_INFO_eGetPortName(table, code, marina, NAV_INFO_PILOT_BUFFER) != ENG_SUCCESS) {
      marina[0] = '\0';
    }
    marina[NAV_INFO_PILOT_BUFFER] = '\0';
    s_vCopy(pMarina, nMarinaLength, marina);
  }
  return TRUE;
}

// Resolves the port's page, loads it through the HTML module and, if the settings call for it,
// switches to the combined chart and pilot-book view. A null position, a port without a page and a
// chart read that is broken off all end at the last statement, which takes the retrieving state
// off the window.
void T_NAV_INFO_vOpenPilotBook(POINT* pptMM) {
  static constexpr char PILOT_BOOK_FOLDER[] = "vendor/charts/pb";
  char file[NAV_INFO_PILOT_BUFFER] = {}, marina[NAV_INFO_PILOT_BUFFER] = {};
  // The folder and the longest name file can hold always fit, with the terminator.
  char path[sizeof PILOT_BOOK_FOLDER - 1 + sizeof file] = {};
  (void)U_CHART_CACHE_pJumpBuffer();
  try {
    SINT chart = -1;
    if (pptMM != nullptr && T_NAV_INFO_bPortHasPilotBookEntry(pptMM, file, 126, marina, 126, &chart)) {
      for (char* p = file; *p != '\0'; p++) {
        // The table's name may use backslashes as separators, while the path built from it uses
        // forward slashes.
        if (*p == '\\') *p = '/';
      }
      // The page is loaded from the card that holds the chart: chart device 0 selects MMC0, any
      // other value MMC1.
      const S32 device = U_CHART_CACHE_s32GetChartDevice(chart) != 0 ? HTML_DEVICE_MMC1 : HTML_DEVICE_MMC0;
      // Nothing is inserted between folder and name, so the name has to bring its own leading
      // separator: "\a\b.htm" has become "/a/b.htm" and gives "vendor/charts/pb/a/b.htm".
      std::snprintf(path, sizeof path, "%s%s", PILOT_BOOK_FOLDER, file);
      char* url = CHART_SEAM(T_HTML_psMakeURL)("file", nullptr, device, path);
      if (url != nullptr) {
        CHART_SEAM(T_HTML_vLoadURL)(0, url, device, marina, 0);
      }
      BOOLEAN bHome = FALSE, bValid = FALSE;
      // The start value differs from the pilot-book view, so if CVEW cannot be fetched the current
      // view counts as a different one.
      S32 view = -1;
      H_DATABASE_bFetchS32(FCID("CVEW"), &view, nullptr, nullptr);
      // The switch needs an IPPB value that was fetched, is valid and is TRUE. If the combined
      // view is already showing, none of the view settings are written again.
      if (H_DATABASE_bFetchBoolean(FCID("IPPB"), &bHome, &bValid, nullptr) && bValid && bHome &&
          view != CHART_PLUS_PILOT_BOOK_VIEW) {
        // The flag is set before the view values are written, so it is already in place when the
        // change of CVEW can be noticed.
        T_NAV_vSetOpenPilotBook(TRUE);
        H_DATABASE_bUpdateEverythingBoolean(FCID("SVCH"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingS32(FCID("CVAS"), 3, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), CHART_PLUS_PILOT_BOOK_VIEW, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NEVER_EXPIRES);
        T_NAV_INFO_vLeaveForPilotBook();
      }
      // The URL text is a heap block owned here, and it may be released only after T_HTML_vLoadURL
      // has returned.
      if (url != nullptr) H_MEMORY_vFree(url);
    }
  } catch (const CH2_READ_ESCAPE&) {
    // The chart went away: nothing is opened.
  }
  T_NAV_INFO_vSetRetrievingData(FALSE);
}

// Finds the photo point in one of two ways: through the port's own photo id when the position is a
// port, or by a search around the position otherwise. The map and feature contexts belong together
// and are meaningful only on TRUE; they may have been partly filled before a FALSE.
BOOLEAN T_NAV_INFO_bSearchForPhoto(POINT* pptMM, MAPCONTEXT2* pMapContext, FEATURECONTEXT2* pFeatureContext,
                                   RESOURCECONTEXT2** pResourceContext, BOOLEAN bIsPortPos) {
  if (pptMM == nullptr || pMapContext == nullptr || pFeatureContext == nullptr) return FALSE;
  RESOURCECONTEXT2* pRes = nullptr;
  if (bIsPortPos) {
    SINT chart = -1;
    float fRange = 0;
    if (!s_bMapContext(pptMM, &chart, &fRange)) return FALSE;
    const S32 photos = U_CHART_CACHE_s32GetPPChartId(chart);
    void* table = s_pvCompanionTable(chart);
    POINT port{};
    SINT code = -1;
    U32 id = 0;
    // The order matters, as each test supplies what the next one needs: port and code, then the
    // photo id, then the photo point. The position must equal the port's coordinates exactly, so
    // callers pass the point obtained from T_NAV_INFO_bGetPortAtCursor, not the raw cursor; one
    // unit of difference gives FALSE.
    if (photos == -1 || table == nullptr || !T_NAV_INFO_bGetPortAtCursor(pptMM, &port, &code) ||
        port.x != pptMM->x || port.y != pptMM->y || !s_bPortPhotoId(table, code, &id) ||
        !s_bFindPhotoById(photos, id, pMapContext, pFeatureContext, &pRes)) {
      return FALSE;
    }
  } else {
    // Here the photo file's own map context is taken directly at the point, since no port table is
    // involved.
    if (!T_CHART_bGetCurrentMapContext(CHART_FILETYPE_PP, pptMM, pMapContext, &pRes)) return FALSE;
    SEARCHCONTEXT2 search{};
    search.sCriteria.ucS57Type = 215;
    search.sCriteria.usVALFLAG = 2;
    // In this frame y carries the latitude and x the longitude.
    search.sCriteria.lLatitudeCoordinates = pptMM->y;
    search.sCriteria.lLongitudeCoordinates = pptMM->x;
    // The same share of the view range as for ports, but taken from the range of the photo map: 64
    // nm gives a radius of 2.5 nm.
    search.sCriteria.fMaxDistance = static_cast<FLOAT>(pMapContext->sMapView.fRange * RANGE_TO_LIMIT);
    if (CHART_SEAM(ch2_FindPoint)(pMapContext, 184, pFeatureContext, &search, 1, 1, 1) != ENG_SUCCESS) return FALSE;
  }
  if (pResourceContext != nullptr) *pResourceContext = pRes;
  return TRUE;
}

// Finds the photo point, reads its number and folder from two attributes, then tries matching
// files on the cards until one is shown. Whatever happens, including a chart read that is broken
// off, the retrieving state is ended by the last statement.
void T_NAV_INFO_vOpenPanoramicPhoto(POINT* pptMM, POSITION* ppos, BOOLEAN bIsPortPos) {
  (void)ppos;
  (void)U_CHART_CACHE_pJumpBuffer();
  try {
    MAPCONTEXT2 map{};
    FEATURECONTEXT2 feature{};
    RESOURCECONTEXT2* pRes = nullptr;
    ATTRIBUTEINFO2 a{};
    if (pptMM != nullptr && T_NAV_INFO_bSearchForPhoto(pptMM, &map, &feature, &pRes, bIsPortPos) &&
        !ENG_bIsError(CHART_SEAM(ch2_GetSpecificAttribute)(&map, &feature, &a, 213))) {
      // The file-name prefix: the photo's number.
      char prefix[16] = {};
      std::snprintf(prefix, sizeof prefix, "%u", static_cast<unsigned>(a.uAttributeValue.UnSignedInteger));
      // The folder: a text of the photo file, "\" written "/"; the card root without one.
      char folder[NAV_INFO_PILOT_BUFFER + 1] = {};
      ATTRIBUTEINFO2 f{};
      const ERRORCODE e = CHART_SEAM(ch2_GetSpecificAttribute)(&map, &feature, &f, 214);
      // Three outcomes are told apart: an error stops the search, success means a folder text must
      // be read, and any other code leaves the folder empty, which selects the card root.
      bool bOk = !ENG_bIsError(e);
      if (e == ENG_SUCCESS) {
        // Passed in as the room available and read back as the length of the text. The array has
        // one byte more than this room, and the std::min below keeps the terminator inside it.
        UINT16 length = NAV_INFO_PILOT_BUFFER;
        bOk = s_eResourceText(pRes, static_cast<UINT16>(f.uAttributeValue.UnSignedInteger),
                                    reinterpret_cast<UCHAR*>(folder), &length) == ENG_SUCCESS;
        folder[std::min<UINT16>(length, NAV_INFO_PILOT_BUFFER)] = '\0';
        for (char* p = folder; *p != '\0'; p++) {
          if (*p == '\\') *p = '/';
        }
      }
      static char names[4][128];  // the chart-info task's alone
      for (U32 slot = 0; bOk && slot < 2; slot++) {
        BOOLEAN bCard = FALSE;
        // A slot is searched only when its card flag could be fetched and is TRUE; otherwise the
        // other slot still gets its turn.
        if (!H_DATABASE_bFetchBoolean(slot == 0 ? FCID("CSD0") : FCID("CSD1"), &bCard, nullptr, nullptr) || !bCard) {
          continue;
        }
        const U32 n = s_u32FindFiles(slot, folder, prefix, names, 4);
        // Both conditions are asked again before each file, so the loop ends as soon as a photo is
        // present or the window leaves photo mode. The present check also keeps files on the
        // second card from replacing a photo found on the first.
        for (U32 k = 0; k < n && T_NAV_INFO_bPhotoMode() && !T_NAV_INFO_bPhotoPresent(); k++) {
          // The window calls s_bReadPhoto back with its own pixel buffer and size, so the decoder
          // never has to know where the photo area is kept.
          T_NAV_INFO_bReadPhoto(names[k], s_bReadPhoto);
        }
      }
    }
  } catch (const CH2_READ_ESCAPE&) {
    // The chart went away: no photo.
  }
  T_NAV_INFO_vSetRetrievingData(FALSE);
}

// ---- Vessel details

namespace {

// One text pointer for each language; VESSEL_LINES picks the entry with the current language
// number.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Target_Information = U_WSTRING_ENGLISH_TEXTS("Target Information");
TABLE Name = U_WSTRING_ENGLISH_TEXTS("Name");
TABLE Ship_type = U_WSTRING_ENGLISH_TEXTS("Ship type");
TABLE Ship_Dimension = U_WSTRING_ENGLISH_TEXTS("Ship Dimension / vessel length");
TABLE Bow = U_WSTRING_ENGLISH_TEXTS("Bow");
TABLE Stern = U_WSTRING_ENGLISH_TEXTS("Stern");
TABLE Port = U_WSTRING_ENGLISH_TEXTS("Port");
TABLE Starboard = U_WSTRING_ENGLISH_TEXTS("Starboard");
TABLE Speed = U_WSTRING_ENGLISH_TEXTS("Speed");
TABLE Course = U_WSTRING_ENGLISH_TEXTS("Course");
TABLE Position = U_WSTRING_ENGLISH_TEXTS("Position");
TABLE Latitude = U_WSTRING_ENGLISH_TEXTS("Latitude");
TABLE Longitude = U_WSTRING_ENGLISH_TEXTS("Longitude");
TABLE MMSI = U_WSTRING_ENGLISH_TEXTS("MMSI");
TABLE Position_Accuracy = U_WSTRING_ENGLISH_TEXTS("Position Accuracy");
TABLE Lower_Ten_Meters = U_WSTRING_ENGLISH_TEXTS("Lower Ten Meters");
TABLE Greater_Ten_Meters = U_WSTRING_ENGLISH_TEXTS("Greater Ten Meters");
TABLE Rotation = U_WSTRING_ENGLISH_TEXTS("Rotation");
TABLE Heading_True = U_WSTRING_ENGLISH_TEXTS("Heading True");
TABLE Navigation_Status = U_WSTRING_ENGLISH_TEXTS("Navigation Status");
TABLE Underway = U_WSTRING_ENGLISH_TEXTS("Underway using engine");
TABLE At_Anchor = U_WSTRING_ENGLISH_TEXTS("At Anchor");
TABLE Not_Under_Command = U_WSTRING_ENGLISH_TEXTS("Not Under Command");
TABLE Restricted_Man = U_WSTRING_ENGLISH_TEXTS("Restricted Man");
TABLE Constrained = U_WSTRING_ENGLISH_TEXTS("Constrained By Draught");
TABLE Moored = U_WSTRING_ENGLISH_TEXTS("Moored");
TABLE Aground = U_WSTRING_ENGLISH_TEXTS("Aground");
TABLE Fishing = U_WSTRING_ENGLISH_TEXTS("Engaged In Fishing");
// Indexed directly by the reported navigation status, so the order is fixed: 0 is Underway, 5 is
// Moored, 7 is Fishing. The caller must rule out values above 7 first.
const DB_TEXT_TABLE s_apStatus[8] = {Underway, At_Anchor, Not_Under_Command, Restricted_Man,
                                     Constrained, Moored,  Aground,           Fishing};
TABLE TCPA = U_WSTRING_ENGLISH_TEXTS("TCPA");
TABLE IMO = U_WSTRING_ENGLISH_TEXTS("IMO");
TABLE Registration = U_WSTRING_ENGLISH_TEXTS("Registration");
TABLE Call_sign = U_WSTRING_ENGLISH_TEXTS("Call sign");
TABLE Destination = U_WSTRING_ENGLISH_TEXTS("Destination");
TABLE Draught = U_WSTRING_ENGLISH_TEXTS("Draught");
TABLE Last_Message = U_WSTRING_ENGLISH_TEXTS("Last Message");
TABLE Time_stamp = U_WSTRING_ENGLISH_TEXTS("Time stamp");

constexpr U32 VESSEL_TEXT = 192;  // room for a 16-bit label or value of the window

// Texts of the vessel lines in the form of the current language: a text-table text with an
// 8-bit tail, or 8-bit text widened in a 16-bit language.
struct VESSEL_LINES {
  U32 u32Lang;
  NAV_FORMAT_ENUM eFormat;
  // Decides the size of a character in every buffer here: two bytes when set, one otherwise. All
  // lengths in the methods below are in bytes and so depend on it.
  bool bWide;
  // Stays set once the window has refused a line. The add methods then do nothing, so the caller
  // can run through its whole list without testing each result.
  bool bRefused;

  // pOut must have VESSEL_TEXT bytes. Clearing all of it first gives the text a terminator of
  // either width, and the two bytes held back when widening keep room for the 16-bit one.
  void vNarrow(char* pOut, const char* pText) const {
    std::memset(pOut, 0, VESSEL_TEXT);
    if (bWide) {
      U_WSTRING_vWidenNarrowText(pOut, pText, VESSEL_TEXT - 2);
    } else {
      std::snprintf(pOut, VESSEL_TEXT, "%s", pText != nullptr ? pText : "");
    }
  }
  // Builds head, table text and tail one after the other in pOut, which must have VESSEL_TEXT
  // bytes. In a 16-bit language the head " " with "Bow" puts the text at byte 2 and the tail at
  // byte 8.
  void vLabel(char* pOut, const char* pHead, DB_TEXT_TABLE pText, const char* pTail) const {
    char tail[VESSEL_TEXT];
    std::memset(pOut, 0, VESSEL_TEXT);
    vNarrow(pOut, pHead);
    // The string length counts characters, so it is doubled in a 16-bit language to get the byte
    // offset for the next part.
    const U32 used = U_WSTRING_u32w_strlen(pOut, bWide ? TRUE : FALSE) * (bWide ? 2 : 1);
    U_WSTRING_vw_strncpy(pOut + used, pText[u32Lang % DB_LANGUAGE_COUNT], VESSEL_TEXT - 2 - used, bWide ? TRUE : FALSE);
    vNarrow(tail, pTail);
    const U32 used2 = U_WSTRING_u32w_strlen(pOut, bWide ? TRUE : FALSE) * (bWide ? 2 : 1);
    const U32 n = U_WSTRING_u32w_strlen(tail, bWide ? TRUE : FALSE) * (bWide ? 2 : 1);
    // A tail that does not fit with a two-byte terminator is left out whole, not cut. A widened ":
    // " takes 4 bytes and so fits behind at most 186 bytes. The terminator itself comes from the
    // clearing at the start.
    if (used2 + n + 2 <= VESSEL_TEXT) std::memcpy(pOut + used2, tail, n);
  }
  // One line: no label when pText is null; the value from a text table or 8-bit text.
  void vAdd(const char* pHead, DB_TEXT_TABLE pText, const char* pTail, DB_TEXT_TABLE pValueText, const char* pValue) {
    if (bRefused) return;
    char label[VESSEL_TEXT], value[VESSEL_TEXT];
    if (pText != nullptr) vLabel(label, pHead, pText, pTail);
    // A table text takes precedence over pValue, which is then not looked at; callers pass nullptr
    // for the one they do not use.
    if (pValueText != nullptr) {
      std::memset(value, 0, sizeof value);
      U_WSTRING_vw_strncpy(value, pValueText[u32Lang % DB_LANGUAGE_COUNT], VESSEL_TEXT - 2, bWide ? TRUE : FALSE);
    } else {
      vNarrow(value, pValue);
    }
    if (!T_NAV_INFO_bAddChartInfoLine(pText != nullptr ? label : nullptr, value, FALSE, 0)) bRefused = true;
  }
  // A line with no separate value: the composed label text is handed to the window as the value,
  // without a label.
  void vAddText(DB_TEXT_TABLE pText, const char* pTail) {
    if (bRefused) return;
    char value[VESSEL_TEXT];
    vLabel(value, "", pText, pTail);
    if (!T_NAV_INFO_bAddChartInfoLine(nullptr, value, FALSE, 0)) bRefused = true;
  }
};

// A fixed-size text field of the record, terminated within its size.
void s_vField(char* pOut, U32 u32Size, const UCHAR* pField, U32 u32FieldSize) {
  U32 n = 0;
  // A field filled to its last byte has no terminator, so the field size bounds the loop as well
  // as the first zero. The output bound keeps one byte for the terminator: with u32Size 12 at most
  // 11 characters are copied.
  while (n < u32FieldSize && n + 1 < u32Size && pField[n] != 0) {
    pOut[n] = static_cast<char>(pField[n]);
    n++;
  }
  pOut[n] = '\0';
}

}  // namespace

// Writes the vessel's lines in a fixed order, showing "---" for most items whose validity flag is
// not set. The window's language and format are read once at the start, so all lines use the same
// form.
void T_NAV_INFO_vFillVessel(ais_DeviceInfo* pAisInfo) {
  if (pAisInfo == nullptr || !T_NAV_INFO_bIsOpen()) return;
  const aisTargetINFO& a = pAisInfo->aisInfo;
  // Held from here until every line is in, so the list is built as one unit. There is no return in
  // between; a new early exit would have to unlock first.
  L_MUTEX_LockWait(RES_NAV_INFO);
  VESSEL_LINES v{};
  T_NAV_INFO_vGetFormat(&v.eFormat, &v.u32Lang);
  v.bWide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  T_NAV_INFO_vSetTitle(Target_Information);
  auto flag = [&a](enValFlagIndex i) { return a.validityFlag[i] != 0; };
  const char* none = "---";
  char text[VESSEL_TEXT];
  // Each call writes into the same text buffer, so a result is good only until the next call. That
  // works because vAdd copies the value before it returns. The value goes through a variadic call,
  // so its type must match the format, hence the casts to int and long at the call sites.
  auto fmt = [&text](const char* pFormat, auto value) {
    std::snprintf(text, sizeof text, pFormat, value);
    return text;
  };

  v.vAddText(Target_Information, ": ");
  char name[24] = {};
  s_vField(name, sizeof name, a.Name, sizeof a.Name);
  // The name must be flagged valid and also be non-empty; a valid but blank name is shown as
  // "---".
  v.vAdd("", Name, ": ", nullptr, flag(NAME_FLAG_INDEX) && name[0] != '\0' ? name : none);
  if (flag(SHIPTYPE_FLAG_INDEX)) {
    char type[VESSEL_TEXT] = {};
    T_NMEA_vGetShipTypeStr(a.ShipType, v.u32Lang, type);
    // The ship-type text is already in the window's language form.
    if (!v.bRefused) {
      // Added straight to the window because vAdd would treat the type text as 8-bit and widen it
      // a second time. The refusal flag therefore has to be tested and set by hand.
      char label[VESSEL_TEXT];
      v.vLabel(label, "", Ship_type, ": ");
      if (!T_NAV_INFO_bAddChartInfoLine(label, type, FALSE, 0)) v.bRefused = true;
    }
  } else {
    v.vAdd("", Ship_type, ": ", nullptr, none);
  }
  const bool bDim = flag(SHIPDIM_FLAG_INDEX);
  // Without valid dimensions this single line ends in "---" and the four lines below are left out;
  // with them it serves as their heading.
  v.vAddText(Ship_Dimension, bDim ? ": " : ": ---");
  if (bDim) {
    v.vAdd(" ", Bow, "", nullptr, fmt("%d", static_cast<int>(a.ShipDimension.DimBow_A)));
    v.vAdd(" ", Stern, "", nullptr, fmt("%d", static_cast<int>(a.ShipDimension.DimStern_B)));
    v.vAdd(" ", Port, "", nullptr, fmt("%d", static_cast<int>(a.ShipDimension.DimPort_C)));
    v.vAdd(" ", Starboard, "", nullptr, fmt("%d", static_cast<int>(a.ShipDimension.DimStarboard_D)));
  }
  v.vAdd("", Speed, ": ", nullptr, flag(SOG_FLAG_INDEX) ? fmt("%f", a.Sog) : none);
  v.vAdd("", Course, ": ", nullptr, flag(COG_FLAG_INDEX) ? fmt("%f", a.Cog) : none);
  v.vAddText(Position, ": ");
  char lat[96] = {}, lon[96] = {};
  if (flag(SHIPPOS_FLAG_INDEX)) {
    U_NAV_vFormatPosition(D_POSITION_LAT, a.Latitude, lat, v.eFormat, v.u32Lang, IPS_SPACE);
    U_NAV_vFormatPosition(D_POSITION_LON, a.Longitude, lon, v.eFormat, v.u32Lang, IPS_SPACE);
  }
  // The formatted position is already in the window's language form.
  for (int k = 0; k < 2 && !v.bRefused; k++) {
    char label[VESSEL_TEXT], value[VESSEL_TEXT];
    v.vLabel(label, " ", k == 0 ? Latitude : Longitude, ": ");
    if (flag(SHIPPOS_FLAG_INDEX)) {
      // Both arrays are 96 bytes, so one size serves either. The whole array is copied because
      // 16-bit text can contain zero bytes, where an 8-bit string copy would stop early.
      std::memcpy(value, k == 0 ? lat : lon, sizeof lat);
    } else {
      v.vNarrow(value, none);
    }
    if (!T_NAV_INFO_bAddChartInfoLine(label, value, FALSE, 0)) v.bRefused = true;
  }
  v.vAdd("", MMSI, ": ", nullptr, fmt("%ld", static_cast<long>(a.MMSI)));
  if (flag(POSACC_FLAG_INDEX)) {
    v.vAdd("", Position_Accuracy, ": ", a.PosAccuracy != 0 ? Lower_Ten_Meters : Greater_Ten_Meters, nullptr);
  } else {
    v.vAdd("", Position_Accuracy, ": ", nullptr, none);
  }
  // The direction comes from the Right flag and not from a sign: a value of 3.5 with Right set is
  // shown as 3.50, the degree sign and "Right".
  v.vAdd("", Rotation, ": ", nullptr,
         flag(ROT_FLAG_INDEX) ? fmt(a.Rot.Right ? "%6.2f\xBA Right" : "%6.2f\xBA Left", a.Rot.Value) : none);
  v.vAdd("", Heading_True, ": ", nullptr, flag(TRUEHEAD_FLAG_INDEX) ? fmt("%d", static_cast<int>(a.TrueHeading)) : none);
  // The range test protects the eight-entry table; a status of 8 or more is shown as "---", just
  // like one without a valid flag.
  if (flag(NAVSTATUS_FLAG_INDEX) && a.NavStatus <= 7) {
    v.vAdd("", Navigation_Status, ": ", s_apStatus[a.NavStatus], nullptr);
  } else {
    v.vAdd("", Navigation_Status, ": ", nullptr, none);
  }
  v.vAdd("", TCPA, ": ", nullptr, fmt("%f", a.TCPA));
  v.vAdd("", IMO, ": ", nullptr, flag(IMO_FLAG_INDEX) ? fmt("%ld", static_cast<long>(a.IMO)) : none);
  char country[64] = {};
  std::snprintf(country, sizeof country, "%s", GetRegInfoFromMMSI(static_cast<int>(a.MMSI)));
  v.vAdd("", Registration, ": ", nullptr, country);
  char callSign[12] = {}, destination[24] = {};
  s_vField(callSign, sizeof callSign, a.CallSign, sizeof a.CallSign);
  s_vField(destination, sizeof destination, a.Destination, sizeof a.Destination);
  v.vAdd("", Call_sign, ": ", nullptr, flag(CALLSIGN_FLAG_INDEX) ? callSign : none);
  v.vAdd("", Destination, ": ", nullptr, flag(DEST_FLAG_INDEX) ? destination : none);
  v.vAdd("", Draught, ": ", nullptr, flag(DRAUGHT_FLAG_INDEX) ? fmt("%f", a.Draught) : none);
  v.vAdd("", Last_Message, ": ", nullptr, flag(LASTMSG_FLAG_INDEX) ? fmt("%d", static_cast<int>(a.LastMsg)) : none);
  // The report's second within the minute of the last reception.
  const S64 t = static_cast<S64>(pAisInfo->ReceiveLastTime) + a.TimeStamp_UTCsec - pAisInfo->ReceiveLastTime % 60;
  char time[64] = {}, date[64] = {};
  T_INFO_vFormatTime(static_cast<time_t>(t), FALSE, TRUE, time, date, nullptr);
  if (!v.bRefused) {
    char label[VESSEL_TEXT];
    v.vLabel(label, "", Time_stamp, ": ");
    // This is the last line, so a refusal needs no record here.
    T_NAV_INFO_bAddChartInfoLine(label, time, FALSE, 0);
  }
  L_MUTEX_Unlock(RES_NAV_INFO);
}
