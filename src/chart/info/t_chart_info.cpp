// The chart-info task: its menus, the nearest-site searches and the requests it serves.
#include "chart/info/t_chart_info.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/navmath/datum.h"
#include "chart/chart_seams.h"
#include "chart/task/t_chart.h"
#include "chart/info/t_nav_info_content.h"
#include "chart/info/t_nav_info_details.h"
#include "chart/info/t_nav_info_window.h"
#include "chart/sources/u_chart_cache.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "engine/ais_pool.h"
#include "engine/ch2/ch2_read.h"
#include "engine/nv/nv_math.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/store/t_nav_twr_scan.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"

// The navigation task's lake choice (t_nav_lakes), offered in the chart information menu.
void T_NAV_vSelectQBLake(void);

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Chart_Info = U_WSTRING_ENGLISH_TEXTS("Chart Info");
TABLE Port_Info = U_WSTRING_ENGLISH_TEXTS("Port Info");
TABLE Nearest_Port = U_WSTRING_ENGLISH_TEXTS("Nearest Port");
TABLE Nearest_Tide_Station = U_WSTRING_ENGLISH_TEXTS("Nearest Tide Station");
TABLE Nearest_Current_Station = U_WSTRING_ENGLISH_TEXTS("Nearest Current Station");
TABLE Nearest_Target_Vessel = U_WSTRING_ENGLISH_TEXTS("Nearest Target Vessel");
TABLE Biteplanner = U_WSTRING_ENGLISH_TEXTS("Biteplanner");
TABLE Port_Information = U_WSTRING_ENGLISH_TEXTS("Port Information");
TABLE Pilot_Book = U_WSTRING_ENGLISH_TEXTS("Pilot Book");
TABLE Panoramic_Photo = U_WSTRING_ENGLISH_TEXTS("Panoramic Photo");
TABLE Gps_Fix_Required = U_WSTRING_ENGLISH_TEXTS("GPS Fix required for this operation");
TABLE No_Port = U_WSTRING_ENGLISH_TEXTS("No Port information is available in this chart");
TABLE No_Tide = U_WSTRING_ENGLISH_TEXTS("No Tide Station information is available in this chart");
TABLE No_Current = U_WSTRING_ENGLISH_TEXTS("No Current Station information is available in this chart");
TABLE No_Vessel = U_WSTRING_ENGLISH_TEXTS("No target vessel information is available in this chart");
// Indexed by the number of the INFO_MENU_SELECTION value, so the order here must follow that
// enumeration.
const DB_TEXT_TABLE s_apNotes[4] = {No_Port, No_Tide, No_Current, No_Vessel};

constexpr S32 X_LIMIT = 20038300;
// Exactly twice X_LIMIT, so a wrap carries a point just past one edge to just inside the other:
// 20038301 becomes -20038299.
constexpr S32 X_WRAP = 40076600;
constexpr S32 Y_LIMIT = 15433198;

// The port menu's entries while it is open.
DB_TEXT_TABLE s_apPortMenu[3] = {};
// Set together with s_apPortMenu by T_CHART_INFO_vHandlePortInfoMenu; it must not exceed the
// array's 3 places.
U8 s_u8PortMenuCount = 0;

void s_vSignal(SEMA sema) { CHART_SEAM(L_SEMA_Signal)(sema); }
BOOLEAN s_bRegisterInfoAction(DB_TEXT_TABLE pEntry, DB_TEXT_TABLE pMenu, U32 u32Priority, void (*pfn)(void)) {
  return CHART_SEAM(U_MENU_bRegisterInfoActionMenu)(pEntry, pMenu, static_cast<MENU_PRIORITY>(u32Priority), pfn, FALSE,
                                                    M_BASIC);
}
// To the task's mailbox.
void s_vPost(void* pMessage) { L_MBOX_Send(M_CHART_INFO, pMessage, 3, static_cast<SEMA>(0)); }
// Under RES_AIS_DATA: the target nearest the point (no distance limit) and the cursor moved onto
// it; FALSE when there is none.
BOOLEAN s_bCursorToNearestAis(const POINT* pPoint) {
  // The lock is held until the cursor has been moved, because pTarget is still being read then.
  L_MUTEX_LockWait(RES_AIS_DATA);
  ais_DeviceInfo* pTarget = nullptr;
  const BOOLEAN b = CHART_SEAM(T_NAV_bFindNearbyAisTarget)(pPoint, 0, &pTarget) && pTarget != nullptr ? TRUE : FALSE;
  if (b) CHART_SEAM(T_NAV_vCursorToAisPoint)(pTarget);
  L_MUTEX_Unlock(RES_AIS_DATA);
  return b;
}
BOOLEAN s_bSearchForPhoto(POINT* pptChart, BOOLEAN bIsPortPos) {
  // The map and feature found are dropped: callers here only need to know whether a photo exists.
  MAPCONTEXT2 map{};
  FEATURECONTEXT2 feature{};
  return T_NAV_INFO_bSearchForPhoto(pptChart, &map, &feature, nullptr, bIsPortPos);
}
// No buffers are passed, as only the existence of an entry matters.
BOOLEAN s_bPilotBook(POINT* pptChart) { return T_NAV_INFO_bPortHasPilotBookEntry(pptChart, nullptr, 0, nullptr, 0, nullptr); }

[[noreturn]] void s_vFatal(int line, const char* text) {
  ERROR_error(__FILE__, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

// Reads a setting, with 0 for a missing one, so an absent chart offset leaves coordinates
// unshifted. The parameter type admits only four-character names plus the terminator.
S32 s_s32Item(const char (&id)[5]) {
  S32 v = 0;
  return H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr) ? v : 0;
}

// Takes 64 bits because a coordinate plus an offset may exceed 32 bits before it is wrapped. Both
// limits themselves are kept: 20038300 stays as it is.
S32 s_s32WrapX(S64 x) {
  while (x > X_LIMIT) x -= X_WRAP;
  while (x < -X_LIMIT) x += X_WRAP;
  return static_cast<S32>(x);
}

template <typename M>
M* s_pNew(CMD_ID cmd) {
  // Zeroed memory, so a field the sender leaves out reads as 0. The message belongs to the
  // receiver once posted; T_CHART_INFO_vMain releases it after handling.
  auto* p = static_cast<M*>(H_MEMORY_pvCalloc(1, sizeof(M)));
  p->header.Cmd = cmd;
  return p;
}

// Point and position are copied into the message, so callers may pass locals.
void s_vPostRequest(const POINT* pptMM, const POSITION* ppos, INFO_REQUEST_TYPE eType, BOOLEAN bIsPortPos) {
  auto* m = s_pNew<MSG_CHART_INFO_REQUEST>(CMD_ID_CHART_INFO_REQUEST);
  m->ptMM = *pptMM;
  m->pos = *ppos;
  m->request_type = eType;
  m->bIsPortPos = bIsPortPos;
  // Taken at posting time and handed to T_NAV_INFO_vBeginFill later, which ties the request to the
  // window of this moment. A caller that opens a window must therefore call T_NAV_INFO_vSetup
  // before posting.
  m->u32Generation = T_NAV_INFO_u32Generation();
  s_vPost(m);
}

// Menu callbacks only queue the selection; the search itself runs when the chart-info task takes
// the message from its mailbox.
void s_vPostMenu(INFO_MENU_SELECTION e) {
  auto* m = s_pNew<MSG_CHART_INFO_MENU>(CMD_ID_CHART_INFO_MENU);
  m->selection = e;
  s_vPost(m);
}
void s_vPostPortMenu(PORT_INFO_MENU_SELECTION e) {
  auto* m = s_pNew<MSG_PORT_INFO_MENU>(CMD_ID_PORT_INFO_MENU);
  m->selection = e;
  s_vPost(m);
}

// Registers each menu before its entries. The target vessel entry is not among them:
// T_CHART_INFO_vAddNearestTargetVessel adds it separately.
void s_vRunSystem(void) {
  CHART_SEAM(U_MENU_bRegisterInfoMenu)(Chart_Info);
  s_bRegisterInfoAction(Nearest_Port, Chart_Info, MENU_NEAREST_PORT, T_CHART_INFO_vChartInfoNearestPort);
  s_bRegisterInfoAction(Nearest_Tide_Station, Chart_Info, MENU_NEAREST_TIDE, T_CHART_INFO_vChartInfoNearestTide);
  s_bRegisterInfoAction(Nearest_Current_Station, Chart_Info, MENU_NEAREST_CURRENT,
                              T_CHART_INFO_vChartInfoNearestCurrent);
  s_bRegisterInfoAction(Biteplanner, Chart_Info, MENU_QB_LAKELIST, T_NAV_vSelectQBLake);
  CHART_SEAM(U_MENU_bRegisterInfoMenu)(Port_Info);
  s_bRegisterInfoAction(Port_Information, Port_Info, MENU_PORT_INFO_INFO, T_CHART_INFO_vPortInfoInfo);
  s_bRegisterInfoAction(Pilot_Book, Port_Info, MENU_PORT_INFO_PILOT, T_CHART_INFO_vPortInfoPilotBook);
  s_bRegisterInfoAction(Panoramic_Photo, Port_Info, MENU_PORT_INFO_PHOTO, T_CHART_INFO_vPortInfoPanoramicPhoto);
}

// The nearest site of a kind over every ports table: the strictly smallest distance, so that on
// equal distances the lower table index wins.
bool s_bNearestSite(const POINT& boat, S32 nQualifier, POINT* pSite) {
  POSITION boatDeg{};
  // The ports tables are searched in metres, but nv_CalcDistance needs both ends in degrees as
  // well.
  if (nv_MeterToDegr(&boat, &boatDeg) != ENG_SUCCESS) return false;
  bool bFound = false;
  FLOAT fBest = 0;
  // The ports tables stay while they are read: a reload waits for the search.
  struct SHARED {
    SHARED() { T_CHART_vLockChartDataShared(); }
    // Releasing in the destructor covers the normal return and also a CH2_READ_ESCAPE that leaves
    // the search for the caller's handler.
    ~SHARED() { T_CHART_vUnlockChartDataShared(); }
    SHARED(const SHARED&) = delete;
    SHARED& operator=(const SHARED&) = delete;
  } shared;
  for (S32 t = 0; t < CHART_MAX_CHARTS; t++) {
    void* table = g_pBluePagesTable[t];
    if (table == nullptr) continue;
    // The filters are set on each table before it is asked for its closest port. A table that
    // fails here or below is skipped, and the search goes on with the others.
    if (ENG_bIsError(T_NAV_INFO_eSetSiteFilters(table, nQualifier, 3, nullptr))) continue;
    SINT code = -1;
    // Each table offers at most one candidate; the distances computed below decide between tables.
    if (T_NAV_INFO_nClosestPortCodes(table, boat.x, boat.y, &code, 1) != 1) continue;
    POINT site{};
    POSITION siteDeg{};
    FLOAT fAngle = 0, fDist = 0;
    if (T_NAV_INFO_eGetPortCoord(table, static_cast<U32>(code), &site) != ENG_SUCCESS ||
        nv_MeterToDegr(&site, &siteDeg) != ENG_SUCCESS) {
      continue;
    }
    // A site at the boat has no bearing: its distance is 0.
    if ((site.x != boat.x || site.y != boat.y) &&
        (nv_RouteAngle(&boat, &site, &fAngle) != ENG_SUCCESS ||
         nv_CalcDistance(&boatDeg, &siteDeg, fAngle, &fDist) != ENG_SUCCESS)) {
      continue;
    }
    // bFound lets the first candidate in: fBest starts at 0, and no distance is smaller than that.
    if (!bFound || fDist < fBest) {
      bFound = true;
      fBest = fDist;
      *pSite = site;
    }
  }
  return bFound;
}

void s_vWriteS32(const char (&id)[5], S32 v, DATA_TYPE eType) {
  // Stored with its data type and without expiry, so the value holds until the next write.
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, eType, nullptr, DB_NEVER_EXPIRES);
}
void s_vWriteFloat(const char (&id)[5], float v, DATA_TYPE eType) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, eType, nullptr, DB_NEVER_EXPIRES);
}

// Serves the "Chart Info" entries: checks the boat's position, searches in the chart frame, moves
// the cursor onto the site found and then asks for its information. A vessel takes a shorter way,
// and a port goes on through T_CHART_INFO_vHandlePortInfoMenu.
void s_vChartInfoMenu(INFO_MENU_SELECTION eSelection) {
  const U32 sel = static_cast<U32>(eSelection);
  // Keeps sel within s_apNotes; a negative selection turns into a large unsigned number and is
  // refused too.
  if (sel > 3) return;
  S32 lat = 0, lon = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLat, nullptr) || !bLat ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLon, nullptr) || !bLon) {
    CHART_SEAM(T_NAV_vSetNavUIError)(Gps_Fix_Required);
    s_vSignal(SEMA_KEYCLICK_BAD);
    log_me("[%d] %s no gps fix\n", 630, "T_CHART_INFO_vChartInfoMenu");
    return;
  }
  // x is the longitude and y the latitude. This navigation-frame point is kept for the distance
  // and bearing, while the search uses the chart-frame copy.
  const POINT navBoat{lon, lat};
  POINT boat{};
  T_CHART_INFO_vToChartFrame(&navBoat, &boat);
  (void)U_CHART_CACHE_pJumpBuffer();
  // Remembers that the window was opened before the search, so that an unsuccessful search can
  // close it again.
  bool bOpened = false;
  try {
    s_vSignal(SEMA_KEYCLICK_GOOD);
    if (eSelection == INFO_MENU_NEAREST_VESSEL) {
      // FALSE stands for AIS switched off as well as for no target found; both show the same note.
      // On success the cursor has already been moved, and no information request is posted.
      if (!T_CHART_INFO_bHandleAisInfoMenu(&boat)) {
        CHART_SEAM(T_NAV_vSetNavUINote)(No_Vessel, nullptr, FALSE);
        s_vSignal(SEMA_KEYCLICK_BAD);
      }
      return;
    }
    // For a port nothing is opened yet, because T_CHART_INFO_vHandlePortInfoMenu may show a menu
    // instead of the window.
    if (eSelection != INFO_MENU_NEAREST_PORT) {
      T_NAV_INFO_vSetup(FALSE, TRUE);
      bOpened = true;
    }
    // The vessel case has already returned, so the last value can only mean the current station.
    const S32 q = eSelection == INFO_MENU_NEAREST_PORT ? 1 : (eSelection == INFO_MENU_NEAREST_TIDE ? 5 : 6);
    POINT site{};
    if (!s_bNearestSite(boat, q, &site)) {
      if (bOpened) T_NAV_INFO_vReset();
      CHART_SEAM(T_NAV_vSetNavUINote)(s_apNotes[sel], nullptr, FALSE);
      s_vSignal(SEMA_KEYCLICK_BAD);
      return;
    }
    POINT navSite{};
    // The site comes from the charts in their own frame; the cursor items below hold
    // navigation-frame coordinates, so the chart offsets are taken off first.
    T_CHART_INFO_vToNavigationFrame(&site, &navSite);
    CHART_SEAM(T_NAV_vMakeCursorActive)();
    float fHeading = 0;
    BOOLEAN bHeading = FALSE;
    // Without a valid heading, "ICHD" keeps its earlier value.
    if (H_DATABASE_bFetchFloat(FCID("IHDG"), &fHeading, &bHeading, nullptr) && bHeading) {
      s_vWriteFloat("ICHD", fHeading, D_HEADING);
    }
    // These cursor items are also the hand-over to s_vPortInfoMenu, which reads them back when a
    // port menu entry is chosen.
    s_vWriteS32("ICLT", navSite.y, D_POSITION_LAT_MM);
    s_vWriteS32("ICLN", navSite.x, D_POSITION_LON_MM);
    POSITION siteDeg{};
    nv_MeterToDegr(&navSite, &siteDeg);
    U32 u32Datum = 0;
    // Only the degrees are shifted to the chosen datum; the metres in navSite stay as they are.
    // Without the setting the degrees remain unshifted.
    if (H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum, nullptr, nullptr)) {
      double dLat = siteDeg.lat, dLon = siteDeg.lon;
      WGS84_2_Datum(siteDeg.lat, siteDeg.lon, &dLat, &dLon, static_cast<DATUM_PLANE>(u32Datum));
      siteDeg = POSITION{dLat, dLon};
    }
    s_vWriteFloat("ICTD", static_cast<float>(siteDeg.lat), D_POSITION_LAT);
    s_vWriteFloat("ICND", static_cast<float>(siteDeg.lon), D_POSITION_LON);
    // A copy, because the call takes a pointer to a non-const point and navBoat is const.
    POINT nb = navBoat;
    CHART_SEAM(T_NAV_vUpdateCursorDistAndBearing)(&nb, &navSite);
    if (eSelection == INFO_MENU_NEAREST_PORT) {
      T_CHART_INFO_vHandlePortInfoMenu(&navSite, &siteDeg);
    } else {
      s_vPostRequest(&navSite, &siteDeg, INFO_REQUEST_INFO, FALSE);
    }
  } catch (const CH2_READ_ESCAPE&) {
    // An escape from reading the charts is reported to the user like a search without a result.
    CHART_SEAM(T_NAV_vSetNavUINote)(s_apNotes[sel], nullptr, FALSE);
    s_vSignal(SEMA_KEYCLICK_BAD);
  }
}

// Works from the cursor items alone, since the menu message carries only the selection. When one
// of them is missing or invalid it returns without a click or a note.
void s_vPortInfoMenu(PORT_INFO_MENU_SELECTION eSelection) {
  (void)U_CHART_CACHE_pJumpBuffer();
  try {
    S32 lat = 0, lon = 0;
    BOOLEAN bLat = FALSE, bLon = FALSE;
    if (!H_DATABASE_bFetchS32(FCID("ICLT"), &lat, &bLat, nullptr) || !bLat ||
        !H_DATABASE_bFetchS32(FCID("ICLN"), &lon, &bLon, nullptr) || !bLon) {
      return;
    }
    POINT cursor{lon, lat}, chart{};
    T_CHART_INFO_vToChartFrame(&cursor, &chart);
    s_vSignal(SEMA_KEYCLICK_GOOD);
    if (eSelection == PORT_INFO_MENU_INFO) {
      float fLat = 0, fLon = 0;
      BOOLEAN b1 = FALSE, b2 = FALSE;
      // The degrees are read back rather than computed from the metres, because s_vChartInfoMenu
      // stored them already shifted to the user's datum.
      if (!H_DATABASE_bFetchFloat(FCID("ICTD"), &fLat, &b1, nullptr) || !b1 ||
          !H_DATABASE_bFetchFloat(FCID("ICND"), &fLon, &b2, nullptr) || !b2) {
        return;
      }
      const POSITION pos{static_cast<double>(fLat), static_cast<double>(fLon)};
      T_NAV_INFO_vSetup(FALSE, TRUE);
      s_vPostRequest(&cursor, &pos, INFO_REQUEST_INFO, FALSE);
      return;
    }
    POINT port{};
    POSITION portDeg{};
    SINT code = -1;
    // The pilot book and the photo belong to the port itself, so the requests below carry the
    // port's coordinates and not the cursor's.
    if (!T_NAV_INFO_bGetPortAtCursor(&chart, &port, &code) || nv_MeterToDegr(&port, &portDeg) != ENG_SUCCESS) return;
    if (eSelection == PORT_INFO_MENU_PILOT_BOOK) {
      s_vPostRequest(&port, &portDeg, INFO_REQUEST_PILOT_BOOK, FALSE);
    } else if (eSelection == PORT_INFO_MENU_PANORAMIC_PHOTO) {
      T_NAV_INFO_vSetup(TRUE, TRUE);
      // The final TRUE marks the position as that of a port; the photo lookup receives it as
      // bIsPortPos.
      s_vPostRequest(&port, &portDeg, INFO_REQUEST_PANORAMIC_PHOTO, TRUE);
    }
  } catch (const CH2_READ_ESCAPE&) {
    // The chart went away: the port handlers end silently.
  }
}

}  // namespace

// Copies at most u8Max entries but returns the full count, so a result above u8Max tells the
// caller that entries were left out. With a null pEntries only the count is given.
U8 T_CHART_INFO_u8PortMenuEntries(DB_TEXT_TABLE* pEntries, U8 u8Max) {
  for (U8 i = 0; i < s_u8PortMenuCount && i < u8Max && pEntries != nullptr; i++) pEntries[i] = s_apPortMenu[i];
  return s_u8PortMenuCount;
}

// Adds the offsets "SCON" and "SCOT", wraps x and limits y to Y_LIMIT. With "SCON" at 500, x
// 20038000 becomes 20038500, which wraps to -20038100. A null pointer leaves the output untouched.
void T_CHART_INFO_vToChartFrame(const POINT* pNav, POINT* pChart) {
  if (pNav == nullptr || pChart == nullptr) return;
  const S64 x = static_cast<S64>(pNav->x) + s_s32Item("SCON");
  S64 y = static_cast<S64>(pNav->y) + s_s32Item("SCOT");
  if (y > Y_LIMIT) y = Y_LIMIT;
  if (y < -Y_LIMIT) y = -Y_LIMIT;
  *pChart = POINT{s_s32WrapX(x), static_cast<S32>(y)};
}

// Takes the offsets off again: with "SCON" at 500, x -20038100 becomes -20038600 and wraps back to
// 20038000. Here y is limited only to the 32-bit range, so a y cut at Y_LIMIT on the way in does
// not regain its old value.
void T_CHART_INFO_vToNavigationFrame(const POINT* pChart, POINT* pNav) {
  if (pNav == nullptr || pChart == nullptr) return;
  const S64 x = static_cast<S64>(pChart->x) - s_s32Item("SCON");
  const S64 y = static_cast<S64>(pChart->y) - s_s32Item("SCOT");
  *pNav = POINT{s_s32WrapX(x), static_cast<S32>(std::clamp<S64>(y, INT32_MIN, INT32_MAX))};
}

void T_CHART_INFO_vChartInfoNearestPort(void) { s_vPostMenu(INFO_MENU_NEAREST_PORT); }
void T_CHART_INFO_vChartInfoNearestTide(void) { s_vPostMenu(INFO_MENU_NEAREST_TIDE); }
void T_CHART_INFO_vChartInfoNearestCurrent(void) { s_vPostMenu(INFO_MENU_NEAREST_CURRENT); }
void T_CHART_INFO_vChartInfoNearestTargetVessel(void) { s_vPostMenu(INFO_MENU_NEAREST_VESSEL); }
void T_CHART_INFO_vPortInfoInfo(void) { s_vPostPortMenu(PORT_INFO_MENU_INFO); }
void T_CHART_INFO_vPortInfoPilotBook(void) { s_vPostPortMenu(PORT_INFO_MENU_PILOT_BOOK); }
void T_CHART_INFO_vPortInfoPanoramicPhoto(void) { s_vPostPortMenu(PORT_INFO_MENU_PANORAMIC_PHOTO); }

const T_CHART_INFO_MENU_TEXTS& T_CHART_INFO_MenuTexts(void) {
  // Filled by position, so the order must match the members of T_CHART_INFO_MENU_TEXTS.
  static const T_CHART_INFO_MENU_TEXTS texts = {Chart_Info,           Biteplanner,             Nearest_Port,
                                                Nearest_Tide_Station, Nearest_Current_Station, Nearest_Target_Vessel};
  return texts;
}

void T_CHART_INFO_vAddNearestTargetVessel(void) {
  // Goes under the "Chart Info" menu that s_vRunSystem registers.
  s_bRegisterInfoAction(Nearest_Target_Vessel, Chart_Info, MENU_NEAREST_VESSEL,
                              T_CHART_INFO_vChartInfoNearestTargetVessel);
}

// Only posts the request; opening the window with T_NAV_INFO_vSetup is left to the caller and has
// to come first.
void T_CHART_INFO_vRequest(POINT* pptMM, POSITION* ppos) {
  if (pptMM == nullptr || ppos == nullptr) return;
  s_vPostRequest(pptMM, ppos, INFO_REQUEST_INFO, FALSE);
}
void T_CHART_INFO_vRequest(POSITION* ppos) {
  if (ppos == nullptr) return;
  POINT p{};
  // A position that cannot be converted to metres is dropped without a message.
  if (nv_DegrToMeter(ppos, &p) != ENG_SUCCESS) return;
  s_vPostRequest(&p, ppos, INFO_REQUEST_INFO, FALSE);
}
void T_CHART_INFO_vRequestPilotBook(POINT* pptMM, POSITION* ppos) {
  if (pptMM == nullptr || ppos == nullptr) return;
  s_vPostRequest(pptMM, ppos, INFO_REQUEST_PILOT_BOOK, FALSE);
}
void T_CHART_INFO_vRequestPanoramicPhoto(POINT* pptMM, POSITION* ppos, BOOLEAN bIsPortPos) {
  if (pptMM == nullptr || ppos == nullptr) return;
  s_vPostRequest(pptMM, ppos, INFO_REQUEST_PANORAMIC_PHOTO, bIsPortPos);
}

// Takes a navigation-frame position and chooses what to show. A port with a pilot book or photo
// gets a menu, and one without gets the information window. Away from a port a nearby photo is
// opened directly, and failing that the information window.
void T_CHART_INFO_vHandlePortInfoMenu(POINT* pptMM, POSITION* ppos) {
  if (pptMM == nullptr || ppos == nullptr) return;
  POINT chart{};
  T_CHART_INFO_vToChartFrame(pptMM, &chart);
  POSITION chartDeg{};
  if (nv_MeterToDegr(&chart, &chartDeg) != ENG_SUCCESS) return;
  (void)U_CHART_CACHE_pJumpBuffer();
  try {
    POINT port{};
    SINT code = -1;
    if (T_NAV_INFO_bGetPortAtCursor(&chart, &port, &code)) {
      // Both questions are asked before the test, because the menu is built from both answers.
      const BOOLEAN bPilot = s_bPilotBook(&chart);
      const BOOLEAN bPhoto = s_bSearchForPhoto(&chart, TRUE);
      if (bPilot || bPhoto) {
        log_me("bPhotoAvailable\n");
        U8 n = 0;
        // Port information is always the first entry, so the menu has two or three entries and
        // fits the array.
        s_apPortMenu[n++] = Port_Information;
        if (bPilot) s_apPortMenu[n++] = Pilot_Book;
        if (bPhoto) s_apPortMenu[n++] = Panoramic_Photo;
        s_u8PortMenuCount = n;
        // Nothing is posted here: the chosen entry's callback posts its own message later. The
        // array is static, so it outlives this call.
        CHART_SEAM(U_MENU_ActivateInfoMenu)(Port_Info, s_apPortMenu, n, FALSE, nullptr);
        return;
      }
      T_NAV_INFO_vSetup(FALSE, TRUE);
      s_vPostRequest(pptMM, ppos, INFO_REQUEST_INFO, FALSE);
      return;
    }
    if (s_bSearchForPhoto(&chart, FALSE)) {
      T_NAV_INFO_vSetup(TRUE, TRUE);
      // A photo point found without a port is requested with chart-frame metres and the degrees
      // computed from them, unlike the information requests, which pass on the caller's values.
      s_vPostRequest(&chart, &chartDeg, INFO_REQUEST_PANORAMIC_PHOTO, FALSE);
      return;
    }
    T_NAV_INFO_vSetup(FALSE, TRUE);
    s_vPostRequest(pptMM, ppos, INFO_REQUEST_INFO, FALSE);
  } catch (const CH2_READ_ESCAPE&) {
    // The chart went away: nothing more happens.
  }
}

BOOLEAN T_CHART_INFO_bHandleAisInfoMenu(POINT* pptMM) {
  if (pptMM == nullptr) return FALSE;
  (void)U_CHART_CACHE_pJumpBuffer();
  try {
    BOOLEAN bAis = FALSE;
    // A missing "SAIS" setting counts as switched off.
    if (!H_DATABASE_bFetchBoolean(FCID("SAIS"), &bAis, nullptr, nullptr) || !bAis) return FALSE;
    return s_bCursorToNearestAis(pptMM);
  } catch (const CH2_READ_ESCAPE&) {
    return FALSE;
  }
}

void T_CHART_INFO_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", 194, "T_CHART_INFO_vMain", static_cast<long>(syscall(SYS_gettid)));
  // TRUE is taken to mean that "TCIN" was there already, so another task holds the name and the
  // unit is reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TCIN"), M_CHART_INFO, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    s_vFatal(276, "Somebody else registered the Chart Info Task Mailbox");
  }
  // Changes of "SPAL" arrive as CMD_ID_NEW_DATA in this mailbox and make the graph redraw.
  H_DATABASE_bRegisterForDataWithConditions(FCID("SPAL"), M_CHART_INFO, TRUE, FALSE, FALSE);
}

// The command in the common header decides which message type the pointer is cast to, so each
// sender must pair the two correctly. Unknown commands are ignored, and the message is not
// released here.
void T_CHART_INFO_vHandleMessage(void* pMessage) {
  if (pMessage == nullptr) return;
  const auto* g = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (g->Cmd) {
    case CMD_ID_NEW_DATA: {
      const auto* m = static_cast<const MESSAGE_NEW_DATA*>(pMessage);
      if (m->FourCharId == FCID("SPAL")) T_NAV_INFO_vRedrawGraph();
      break;
    }
    case CMD_ID_RUN_SYSTEM: s_vRunSystem(); break;
    case CMD_ID_CHART_INFO_MENU:
      s_vChartInfoMenu(static_cast<const MSG_CHART_INFO_MENU*>(pMessage)->selection);
      break;
    case CMD_ID_PORT_INFO_MENU:
      s_vPortInfoMenu(static_cast<const MSG_PORT_INFO_MENU*>(pMessage)->selection);
      break;
    case CMD_ID_CHART_INFO_REQUEST: {
      auto* m = static_cast<MSG_CHART_INFO_REQUEST*>(pMessage);
      // The lookup fills only the window it was asked for.
      T_NAV_INFO_vBeginFill(m->u32Generation);
      if (m->request_type == INFO_REQUEST_PILOT_BOOK) {
        T_NAV_INFO_vOpenPilotBook(&m->ptMM);
      } else if (m->request_type == INFO_REQUEST_PANORAMIC_PHOTO) {
        T_NAV_INFO_vOpenPanoramicPhoto(&m->ptMM, &m->pos, m->bIsPortPos);
      } else {
        // Any request type other than the two above ends up as an information request.
        T_NAV_INFO_vFill(&m->ptMM, &m->pos);
      }
      // Closes the fill begun above for all three request types.
      T_NAV_INFO_vEndFill();
      break;
    }
    default: break;
  }
}

void T_CHART_INFO_vMain(void) {
  T_CHART_INFO_vStart();
  // The zero entry ends the list.
  const SEMA waitList[] = {SEMA_MBOX_CHART_INFO, static_cast<SEMA>(0)};
  for (;;) {
    if (L_SEMA_WaitMultiple(waitList) != SEMA_MBOX_CHART_INFO) continue;
    // Empties the mailbox at each wake-up, so messages that came in during handling are served
    // before the next wait.
    for (void* p = L_MBOX_Receive(M_CHART_INFO); p != nullptr; p = L_MBOX_Receive(M_CHART_INFO)) {
      T_CHART_INFO_vHandleMessage(p);
      // Released right after handling, so a handler must copy whatever it wants to keep.
      H_MEMORY_vDumpMail(p);
    }
  }
}
