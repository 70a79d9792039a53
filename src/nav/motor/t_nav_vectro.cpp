// The trolling motor's commands to the navigation task: the navigation copy of the motor's track,
// its temporary start waypoint, recordings, the motor's navigation origin, the autopilot heading
// menu and the shallow-path alarm. Everything the motor hands over is outside input: counts are
// held to 352 points, indexes to the track they index.
#include "nav/motor/t_nav_vectro.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "unit/power/t_battery.h"
#include "chart/task/t_chart.h"
#include "gfx/icons_generated.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/nav_seams.h"
#include "sonar/process/s_depthalarm.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

// Carries out the messages that start, reverse, record, synchronise and end a track, all acting on
// the one record held in s_tNavRoveloData. T_NAV_VECTRO_vExecuteVectroCmd takes the data block out
// of the message, passes it to the handler of its command and releases it afterwards, unless a
// contour notification has taken it over. A new track replaces the held one through
// T_NAV_VECTRO_vDropNavCopy, which also removes the temporary start waypoint. RES_NAV_DATA guards
// the held track, and handlers that already hold it call the drop, which locks again, so the lock
// must allow nested locking by one task. The heading menu and the shallow-path alarm work through
// callbacks that run when the user answers.
ST_NAV_ROVELO_DATA s_tNavRoveloData = {nullptr, FALSE, 0xFFFF, 0xFFFF, ROVELO_TYPE_NONE, FALSE, {0, 0}};
BOOLEAN s_bDisplayAPNewHeadingLine = FALSE;
namespace {
// Atomic because T_NAV_bIsVectroVersion3 reads it without taking a lock.
std::atomic<BOOLEAN> s_bVectroVer3{FALSE};  // "IP30"
}  // namespace

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Gps_Fix_Required = U_WSTRING_ENGLISH_TEXTS("GPS Fix required for this operation");
TABLE Out_Of_Waypoint_Memory = U_WSTRING_ENGLISH_TEXTS("No more waypoints can be saved. Out of waypoint memory.");
// This table is passed to the unregister, register, add-item and activate calls alike, so all of
// them mean the same floating menu.
TABLE Navigate_Rovelo = U_WSTRING_ENGLISH_TEXTS("Navigate Rovelo");
TABLE Adjust_Direction = U_WSTRING_ENGLISH_TEXTS("Adjust Direction");
TABLE Set_New_Heading = U_WSTRING_ENGLISH_TEXTS("Set New Heading");
TABLE Shallow_Path = U_WSTRING_ENGLISH_TEXTS("The selected path is below #. Do you want to continue?");
TABLE No_Text = U_WSTRING_ENGLISH_TEXTS("No");
TABLE Yes_Text = U_WSTRING_ENGLISH_TEXTS("Yes");

// Writes *pt only when both coordinates are present and valid; after FALSE the caller's point is
// unchanged and must not be used.
BOOLEAN s_bBoat(POINT* pt) {
  S32 x = 0, y = 0;
  BOOLEAN bx = FALSE, by = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILON"), &x, &bx, nullptr) || !bx) return FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y, &by, nullptr) || !by) return FALSE;
  pt->x = x;
  pt->y = y;
  return TRUE;
}

// Returns 0 when the clock item is missing or not valid, so a record stamped before the time is
// known carries the date 0.
U32 s_u32Now(void) {
  U32 u = 0;
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchU32(FCID("IDTM"), &u, &b, nullptr) && b ? u : 0;
}

// Only a waypoint that still has the temporary status is deleted, so a saved waypoint that
// happened to lie at the start position survives. The id is forgotten in either case.
void s_vDeleteTemporaryStart(void) {
  const U16 w = s_tNavRoveloData.u16wpt;
  if (w != 0xFFFF) {
    WAYPOINT* p = T_NAV_pGetWaypoint(w);
    if (p != nullptr && p->u8Status == NAV_KIND_TEMPORARY) T_NAV_bDeleteWaypoint(w, FALSE);
  }
  s_tNavRoveloData.u16wpt = 0xFFFF;
  s_tNavRoveloData.bValidBoatPos = FALSE;
}

// A record handed over by the motor: its count held to the table, its corners computed when
// missing.
void s_vTakeIn(ROVELO* p) {
  // The count is limited before the corners are computed, so that step too works with a count that
  // fits the table.
  if (p->tHeader.nCount > NAV_MAX_ROVELO_POINTS) p->tHeader.nCount = NAV_MAX_ROVELO_POINTS;
  if (p->tHeader.ptLowerLeft.x == 0 || p->tHeader.ptUpperRight.y == 0) T_NAV_VECTRO_vCalculateLLURPoints(p);
}

// Takes over the record in the message. From the assignment to pRovelo on, s_tNavRoveloData owns
// it, so a failure has to go through the drop, which frees it.
void s_vNavStarted(ROVL_NAV_START_MSG* pStart) {
  ROVELO* p = pStart->pRovelo;
  // The earlier track and its temporary start go first; overwriting the pointer and the id would
  // lose both.
  T_NAV_VECTRO_vDropNavCopy();
  s_vTakeIn(p);
  s_tNavRoveloData.pRovelo = p;
  s_tNavRoveloData.eRovlType = pStart->eRovlType;
  if (pStart->eRovlType == ROVELO_TYPE_REGULAR) {
    U16 w = 0xFFFF;
    POINT origin = p->tHeader.ptOriginPt;
    POINT boat;
    // An origin with either coordinate at 0 counts as not given, and the boat's position is used
    // instead. Without a position fix there is no start point and the navigation is refused.
    if (origin.x != 0 && origin.y != 0) {
      w = T_NAV_VECTRO_u16GetOrCreateWaypointIdAtPos(&origin);
      if (w == 0xFFFF) T_NAV_vSetNavUIError(Out_Of_Waypoint_Memory);
    } else if (s_bBoat(&boat)) {
      w = T_NAV_VECTRO_u16GetOrCreateWaypointIdAtPos(&boat);
      if (w == 0xFFFF) T_NAV_vSetNavUIError(Out_Of_Waypoint_Memory);
    } else {
      T_NAV_vSetNavUIError(Gps_Fix_Required);
    }
    // Each failed branch above has already set its own error text, so this shared exit only has to
    // give the track up.
    if (w == 0xFFFF) {
      T_NAV_VECTRO_vDropNavCopy();
      return;
    }
    s_tNavRoveloData.bToStart = pStart->bToStart;
    // The index must lie inside this track: with 40 points, 39 is kept and 40 becomes 0xFFFF,
    // which means no target point.
    s_tNavRoveloData.u32ClosestTP = pStart->nClosestTP < p->tHeader.nCount ? pStart->nClosestTP : 0xFFFF;
    s_tNavRoveloData.u16wpt = w;
  } else if (pStart->eRovlType == ROVELO_TYPE_FTC) {
    p->tHeader.u32Style = ROVELO_STYLE_WIDE_LINE;
    p->tHeader.u32Color = NAV_QZ_CONTOUR_COLOUR;
  }
}

// Keeps the held track and gives it a new start waypoint at the boat, as the way back begins
// there. If there is no position or no free waypoint, the whole track is dropped, not just the
// reversal.
void s_vNavReversed(ROVL_NAV_START_MSG* pStart) {
  if (s_tNavRoveloData.pRovelo == nullptr) return;
  // The old temporary start must go before u16wpt is overwritten, or nothing would remember to
  // delete it.
  s_vDeleteTemporaryStart();
  POINT boat;
  if (!s_bBoat(&boat)) {
    T_NAV_vSetNavUIError(Gps_Fix_Required);
    T_NAV_VECTRO_vDropNavCopy();
    return;
  }
  const U16 w = T_NAV_VECTRO_u16GetOrCreateWaypointIdAtPos(&boat);
  if (w == 0xFFFF) {
    T_NAV_vSetNavUIError(Out_Of_Waypoint_Memory);
    T_NAV_VECTRO_vDropNavCopy();
    return;
  }
  s_tNavRoveloData.u16wpt = w;
  s_tNavRoveloData.bToStart = pStart->bToStart;
  s_tNavRoveloData.u32ClosestTP =
      pStart->nClosestTP < s_tNavRoveloData.pRovelo->tHeader.nCount ? pStart->nClosestTP : 0xFFFF;
}

void s_vRecStarted(const POINT* pStart) {
  T_NAV_VECTRO_vDropNavCopy();
  auto* p = static_cast<ROVELO*>(H_MEMORY_pvMallocNoWait(sizeof(ROVELO)));
  // The drop above has already emptied the holder, so after a failed allocation no track is held
  // and s_vRecAddPoint ignores the points that follow.
  if (p == nullptr) return;
  std::memset(p, 0, sizeof *p);
  p->tHeader.nCount = 1;
  p->aTrackPoints[0] = *pStart;
  // Both corners begin at the first point, so each added point can only widen the box. Corners
  // left at zero would stretch it to the map origin.
  p->tHeader.ptLowerLeft = p->tHeader.ptUpperRight = *pStart;
  p->tHeader.u32DateTime = s_u32Now();
  p->tHeader.u32Style = ROVELO_STYLE_WIDE_LINE;
  p->tHeader.u32Color = QZCOLOR_FUSCHIA;
  s_tNavRoveloData.pRovelo = p;
  s_tNavRoveloData.u32ClosestTP = 0xFFFF;
  s_tNavRoveloData.eRovlType = ROVELO_TYPE_RECORDING;
}

void s_vRecAddPoint(const POINT* pt) {
  ROVELO* p = s_tNavRoveloData.pRovelo;
  if (p == nullptr || s_tNavRoveloData.eRovlType != ROVELO_TYPE_RECORDING) return;
  // A full track ignores further points, and leaving before the corner update keeps the box around
  // the stored points only.
  if (p->tHeader.nCount >= NAV_MAX_ROVELO_POINTS) return;
  p->aTrackPoints[p->tHeader.nCount++] = *pt;
  POINT& ll = p->tHeader.ptLowerLeft;
  POINT& ur = p->tHeader.ptUpperRight;
  // A start at (10, 10) followed by (5, 20) gives the lower-left corner (5, 10) and the
  // upper-right corner (10, 20).
  if (pt->x < ll.x) ll.x = pt->x;
  if (pt->y < ll.y) ll.y = pt->y;
  if (pt->x > ur.x) ur.x = pt->x;
  if (pt->y > ur.y) ur.y = pt->y;
}

// Replaces the held track with a complete one from the motor and takes ownership of it. Later
// points are appended only if the message gives it the recording type.
void s_vRecSync(ROVL_NAV_START_MSG* pStart) {
  ROVELO* p = pStart->pRovelo;
  T_NAV_VECTRO_vDropNavCopy();
  s_vTakeIn(p);
  p->tHeader.u32Style = ROVELO_STYLE_WIDE_LINE;
  p->tHeader.u32Color = QZCOLOR_FUSCHIA;
  s_tNavRoveloData.pRovelo = p;
  s_tNavRoveloData.eRovlType = pStart->eRovlType;
  s_tNavRoveloData.u32ClosestTP = 0xFFFF;
}

void s_vRovl(int nSub, void* pData) {
  auto* pStart = static_cast<ROVL_NAV_START_MSG*>(pData);
  switch (nSub) {
    case NAV_QZ_ROVL_NAV_STARTED:
    case NAV_QZ_ROVL_REC_SYNC:
      // A start or sync without a record is ignored before anything is dropped, so the track held
      // so far stays.
      if (pStart == nullptr || pStart->pRovelo == nullptr) break;
      L_MUTEX_LockWait(RES_NAV_DATA);
      if (nSub == NAV_QZ_ROVL_NAV_STARTED)
        s_vNavStarted(pStart);
      else
        s_vRecSync(pStart);
      L_MUTEX_Unlock(RES_NAV_DATA);
      break;
    case NAV_QZ_ROVL_NAV_REVERSED:
      if (pStart == nullptr) break;
      // The message carries no track; one that does is not ours to keep.
      if (pStart->pRovelo != nullptr && pStart->pRovelo != s_tNavRoveloData.pRovelo) H_MEMORY_vFree(pStart->pRovelo);
      L_MUTEX_LockWait(RES_NAV_DATA);
      s_vNavReversed(pStart);
      L_MUTEX_Unlock(RES_NAV_DATA);
      break;
    case NAV_QZ_ROVL_NAV_ENDED:
    case NAV_QZ_ROVL_REC_ENDED:
      // No lock is taken around this call because the drop takes it itself.
      T_NAV_VECTRO_vDropNavCopy();
      break;
    case NAV_QZ_ROVL_REC_STARTED:
      // For the two recording commands the block is a bare POINT, not a start message. The point
      // is copied, since the caller releases the block afterwards.
      if (pData == nullptr) break;
      L_MUTEX_LockWait(RES_NAV_DATA);
      s_vRecStarted(static_cast<POINT*>(pData));
      L_MUTEX_Unlock(RES_NAV_DATA);
      break;
    case NAV_QZ_ROVL_REC_ADD_POINT:
      if (pData == nullptr) break;
      L_MUTEX_LockWait(RES_NAV_DATA);
      s_vRecAddPoint(static_cast<POINT*>(pData));
      L_MUTEX_Unlock(RES_NAV_DATA);
      break;
    default:
      break;
  }
}

void s_vShowHeadingMenu(void) {
  U_MENU_vClearMenus();
  float f = 0.0f;
  H_DATABASE_bFetchFloat(FCID("IBRG"), &f, nullptr, nullptr);
  // The finite test comes before the cast because converting NaN or infinity to an integer is
  // undefined. The fraction is cut off, so 359.9 gives 359, and values outside 0 to 360 such as -5
  // become 0.
  S32 n = std::isfinite(f) ? static_cast<S32>(f) : 0;
  if (n < 0 || n > 360) n = 0;
  // Written before the menu item is registered, so the adjustment begins at the current value;
  // T_NAV_VECTRO_vOnSetNewAPHeading reads the same item back.
  H_DATABASE_bUpdateValueU32(FCID("IPAO"), static_cast<U32>(n), 2);
  // An earlier registration is removed first, so a repeated command does not add a second adjust
  // item to the old menu.
  U_MENU_bUnregisterFloatingMenu(Navigate_Rovelo);
  U_MENU_bRegisterFloatingMenu(Navigate_Rovelo, nullptr, T_NAV_VECTRO_vOnNewAPHeadingMenuExit, TRUE, "");
  U_MENU_bRegisterFloatingMenuAngleAdjustItem(Navigate_Rovelo, Adjust_Direction, nullptr,
                                              T_NAV_VECTRO_vOnSetNewAPHeading, MENU_ROVL_NAV_TO_START, FCID("IPAO"),
                                              0, 360, 1, TRUE, Set_New_Heading, &Radar_Check_icon_B, M_BASIC);
  U_MENU_ActivateFloatingMenu(Navigate_Rovelo);
  // Turned on once the menu is active; both ways out of the menu, accepting and leaving, turn it
  // off again.
  s_bDisplayAPNewHeadingLine = TRUE;
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

// The FTC commands that hand over a track: who owns it once we are done.
void s_vFtc(int nSub, void* pData) {
  // Leaving the switch with break releases the data block at the end, while return skips that
  // because the block has a new owner. A new sub-command must choose according to whether its
  // handler keeps the pointer.
  switch (nSub) {
    case NAV_QZ_FTC_START_1:
    case NAV_QZ_FTC_START_2:
      T_NAV_VECTRO_vStartFTC(nSub);
      break;
    case NAV_QZ_FTC_EXTEND:
      T_NAV_VECTRO_vExtendFTC();
      break;
    case NAV_QZ_FTC_REVERSE:
      T_NAV_VECTRO_vReverseFTC();
      break;
    case NAV_QZ_FTC_END:
      T_NAV_VECTRO_vEndFTC();
      break;
    case NAV_QZ_FTC_NOTIFY_START:
    case NAV_QZ_FTC_NOTIFY_EXTEND:
    case NAV_QZ_FTC_NOTIFY_NEW_OFFSET:
    case NAV_QZ_FTC_NOTIFY_REVERSE:
      if (pData == nullptr) break;
      T_NAV_VECTRO_vNotifyFTC(nSub, static_cast<ROVELO*>(pData));
      return;  // the record is ours now (or released there)
    case NAV_QZ_FTC_NOTIFY_END:
      // The end notification passes on no record, so a block that came with it is still released
      // below.
      T_NAV_VECTRO_vNotifyFTC(nSub, nullptr);
      break;
    default:
      break;
  }
  // A data block that no command takes is released.
  if (pData != nullptr) H_MEMORY_vFree(pData);
}

}  // namespace

// Clears the pointer in the same locked section as the free, so no reader under the lock sees a
// released track. The type and the closest-point index keep their old values, so neither shows
// that a track is held; only pRovelo does.
void T_NAV_VECTRO_vDropNavCopy(void) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  if (s_tNavRoveloData.pRovelo != nullptr) H_MEMORY_vFree(s_tNavRoveloData.pRovelo);
  s_tNavRoveloData.pRovelo = nullptr;
  s_vDeleteTemporaryStart();
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void T_NAV_VECTRO_vCheckClosestPoint(void) {
  // A target point left from an earlier track, or beyond the one handed over, is none: the
  // overlay draws to that point of the held track.
  L_MUTEX_LockWait(RES_NAV_DATA);
  const ROVELO* p = s_tNavRoveloData.pRovelo;
  // An index of 300 left from a long track becomes 0xFFFF once a track of 40 points is held.
  // Without a held track the index is left alone.
  if (p != nullptr && s_tNavRoveloData.u32ClosestTP != 0xFFFF && s_tNavRoveloData.u32ClosestTP >= p->tHeader.nCount)
    s_tNavRoveloData.u32ClosestTP = 0xFFFF;
  L_MUTEX_Unlock(RES_NAV_DATA);
}

// Runs one message to its end. The closest-point check follows each contour and track command
// because either may have swapped the held track.
void T_NAV_VECTRO_vExecuteVectroCmd(void* pMessage) {
  auto* pMsg = static_cast<NAV_VECTRO_DATA_MSG*>(pMessage);
  if (pMsg == nullptr) return;
  void* pData = pMsg->pData;
  // The message lets go of the block here, so code that later cleans up the message cannot release
  // it a second time.
  pMsg->pData = nullptr;
  switch (pMsg->eIpCmd) {
    case NAV_VECTRO_FTC:
      s_vFtc(pMsg->eIpSubCmd, pData);
      T_NAV_VECTRO_vCheckClosestPoint();
      // Returns past the final free, as s_vFtc has already released the block or handed it over.
      return;
    case NAV_VECTRO_ROVL:
      // The record a start or sync hands over is kept (or released by the drop); the data block
      // itself is released below.
      s_vRovl(pMsg->eIpSubCmd, pData);
      T_NAV_VECTRO_vCheckClosestPoint();
      break;
    case NAV_VECTRO_MENU:
      if (pMsg->eIpSubCmd == NAV_QZ_MENU_SHOW_AP_OFFSET) s_vShowHeadingMenu();
      break;
    default:
      break;
  }
  if (pData != nullptr) H_MEMORY_vFree(pData);
}

// The origin and its time are renewed on each call, while the navigation start time changes only
// on request and then equals the origin's time.
void T_NAV_vUpdateVectroOWT(POINT* ptNewOWT, BOOLEAN bInitStartTime) {
  if (ptNewOWT == nullptr) return;
  s_ptOWT = *ptNewOWT;
  s_u32TimeOWT = s_u32Now();
  if (bInitStartTime) s_u32NavStartTime = s_u32TimeOWT;
}

// Returns the held track of whatever type, or null. The next drop frees it, so a caller needs
// RES_NAV_DATA for as long as it uses the pointer.
ROVELO* T_NAV_VECTRO_vGetRecordedRovl(void) { return s_tNavRoveloData.pRovelo; }

// Reuses a waypoint already at the position and otherwise adds a temporary one, which
// s_vDeleteTemporaryStart recognises by its status. Callers treat the result 0xFFFF as waypoint
// memory being full.
U16 T_NAV_VECTRO_u16GetOrCreateWaypointIdAtPos(POINT* ptPosMM) {
  const U16 found = T_NAV_nFindWaypointAtPosition(*ptPosMM, FALSE);
  if (found != 0xFFFF) return found;
  WAYPOINT wp;
  std::memset(&wp, 0, sizeof wp);
  wp.u8Status = NAV_KIND_TEMPORARY;
  float fDepth = 0.0f;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchFloat(FCID("IDEP"), &fDepth, &bValid, nullptr) && bValid && std::isfinite(fDepth) &&
      fDepth > 0.0f) {
    // The depth is stored in hundredths, and the cap of 655.35 gives 65535, the largest U16.
    // Rounding matters: 3.27 as a float lies just below 3.27, and cutting off would store 326
    // instead of 327. Without a valid positive depth the field stays 0.
    const double d = fDepth > 655.35f ? 655.35 : static_cast<double>(fDepth);
    wp.u16Depth = static_cast<U16>(std::lround(d * 100.0));
  }
  wp.u32DateTime = 0;
  wp.pt = *ptPosMM;
  return T_NAV_nAddWaypoint(&wp, TRUE);
}

// Runs when the user accepts the menu's value: the adjusted heading is read back from "IPAO" and
// sent to the autopilot. Leaving the menu otherwise only removes the line.
void T_NAV_VECTRO_vOnSetNewAPHeading(void) {
  U32 u = 0;
  H_DATABASE_bFetchU32(FCID("IPAO"), &u, nullptr, nullptr);
  NAV_SEAM(U_VECTRO_vAdjustAutoPilot)(u);
  s_bDisplayAPNewHeadingLine = FALSE;
}

void T_NAV_VECTRO_vOnNewAPHeadingMenuExit(void) { s_bDisplayAPNewHeadingLine = FALSE; }

BOOLEAN T_NAV_bIsVectroVersion3(void) { return s_bVectroVer3.load(); }

void T_NAV_VECTRO_vSetVersion3(U32 u32Value) {
  static std::atomic<bool> s_bLogged{false};
  // The exchange is reached only for a value above 1 and yields false just the first time, so
  // repeated bad values log a single line. A 2 is logged once and still gives FALSE.
  if (u32Value > 1 && !s_bLogged.exchange(true))
    log_me("navigation: motor protocol item IP30 = %u is neither 0 nor 1, taken as not version 3",
           static_cast<unsigned>(u32Value));
  s_bVectroVer3 = u32Value == 1 ? TRUE : FALSE;
}

void T_NAV_VECTRO_vFetchVersion3(void) {
  U32 u = 0;
  // A missing item counts as 0 and so as not version 3, without a log line.
  if (!H_DATABASE_bFetchU32(FCID("IP30"), &u, nullptr, nullptr)) u = 0;
  T_NAV_VECTRO_vSetVersion3(u);
}

void T_NAV_VECTRO_vReset(void) {
  // The track is freed before the assignment below, which overwrites the only pointer to it.
  if (s_tNavRoveloData.pRovelo != nullptr) H_MEMORY_vFree(s_tNavRoveloData.pRovelo);
  s_tNavRoveloData = ST_NAV_ROVELO_DATA{nullptr, FALSE, 0xFFFF, 0xFFFF, ROVELO_TYPE_NONE, FALSE, {0, 0}};
  s_bDisplayAPNewHeadingLine = FALSE;
  s_bVectroVer3 = FALSE;
  T_NAV_VECTRO_vResetFTC();
  T_NAV_VECTRO_vResetCircle();
  T_NAV_VECTRO_vResetCursorRovelo();
}

// ---- The shallow-path alarm

namespace {
// The text and its table are static because the alarm message carries only a pointer, which is
// read after this call has returned.
char s_acShallowText[256];
const char* s_apcShallow[DB_LANGUAGE_COUNT];

// Builds the text on first use and returns the same table from then on. Every language entry
// points to the one text made from entry 0.
DB_TEXT_TABLE s_pShallowText(void) {
  if (s_acShallowText[0] == '\0') {
    const char* pc = Shallow_Path[0];
    const char* pHash = std::strchr(pc, '#');
    // The value goes in only when there is exactly one '#'. The text then reads "The selected path
    // is below 5ft. Do you want to continue?"; with no mark or several it is used unchanged.
    if (pHash != nullptr && std::strchr(pHash + 1, '#') == nullptr) {
      std::snprintf(s_acShallowText, sizeof s_acShallowText, "%.*s%d%s%s", static_cast<int>(pHash - pc), pc, 5, "ft",
                    pHash + 1);
    } else {
      std::snprintf(s_acShallowText, sizeof s_acShallowText, "%s", pc);
    }
    for (const char*& p : s_apcShallow) p = s_acShallowText;
  }
  return s_apcShallow;
}
}  // namespace

void T_NAV_VECTRO_vPlayWaterDepthAlarmSound(const BOOLEAN bAlarmOn) {
  U32 u32Mbox = 0;
  // Without the alarm task's mailbox number nothing is allocated, so no message is left without a
  // receiver.
  if (!H_DATABASE_bFetchU32(FCID("TALR"), &u32Mbox, nullptr, nullptr)) return;
  if (bAlarmOn) {
    auto* p = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(ALARM_SET_MESSAGE)));
    std::memset(p, 0, sizeof *p);
    p->header.Cmd = CMD_ID_SET_EXT_ALARM;
    // The clear message below names the same priority, which ties it to the alarm raised here.
    p->Priority = NAV_SHALLOW_PATH_ALARM;
    p->bExtended = TRUE;
    p->pMessageString = s_pShallowText();
    p->pLeftChoice = No_Text;
    p->pRightChoice = Yes_Text;
    // The left key shows No and cancels the following, the right key shows Yes and continues.
    // Texts and callbacks must be swapped together.
    p->pFunctionCbLeftKeyAction = T_NAV_VECTRO_vCancelFTCNavReqFromUser;
    p->pFunctionCbRightKeyAction = T_NAV_VECTRO_vContinueFTCNavReqFromUser;
    p->InitialToneID = TONE_USE_CUSTOM;
    p->pInitialCustomTone = &g_tDepthAlarmTone;
    p->ReminderToneID = TONE_USE_CUSTOM;
    p->pReminderCustomTone = &g_tDepthAlarmReminderTone;
    L_MBOX_Send(static_cast<MBOX>(u32Mbox), p, 3, 0);
  } else {
    auto* p = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(ALARM_CLEAR_MESSAGE)));
    std::memset(p, 0, sizeof *p);
    p->header.Cmd = CMD_ID_CLEAR_ALARM;
    p->Priority = NAV_SHALLOW_PATH_ALARM;
    L_MBOX_Send(static_cast<MBOX>(u32Mbox), p, 3, 0);
  }
}

// The alarm is cleared in any case, but the motor is stopped only if it is still in contour mode.
// If the mode has changed while the question was open, the newer mode is left running.
void T_NAV_VECTRO_vCancelFTCNavReqFromUser(void) {
  T_NAV_VECTRO_vPlayWaterDepthAlarmSound(FALSE);
  U32 u = 0;
  BOOLEAN b = FALSE;
  if (H_DATABASE_bFetchU32(FCID("IPMD"), &u, &b, nullptr) && u == VECTRO_CONTOUR_MODE) {
    NAV_SEAM(U_VECTRO_vStopGoto)();
    H_DATABASE_bUpdateValueBoolean(FCID("IPRP"), FALSE, 2);
  }
}

// Accepting the shallow path needs no action here, since the following was not interrupted by the
// question.
void T_NAV_VECTRO_vContinueFTCNavReqFromUser(void) {}

