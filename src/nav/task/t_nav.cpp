// The navigation task: its start, the wait list and the dispatch of every mailbox command and
// semaphore, the run system, the factory reset of the navigation settings, the long Go To
// (man overboard), the flash wipe and the task's network mailbox.
#include "nav/task/t_nav.h"
#include "nav/nav_seams.h"
#include "nav/task/t_nav_chartmenu.h"
#include "nav/task/t_nav_maint.h"
#include "nav/exchange/t_nav_newdata.h"
#include "nav/exchange/t_nav_share.h"
#include "nav/task/t_nav_smxmenu.h"

#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/h_tick.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "core/net/u_gmsg.h"
#include "gfx/view/t_view_frame.h"
#include "gfx/view/t_view_list.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_twr.h"
#include "net/t_ethernet_address.h"
#include "net/t_slp_client.h"
#include "base/menu_priority.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/t_menu_services.h"
#include "gfx/text/u_wstring.h"

// Runs as an endless loop: try the network registration, block on the wait list, then dispatch the
// semaphore that ended the wait. A mailbox wake-up takes queued messages one by one and picks a
// handler by command; the others go straight to a timer, key or GPS handler. Set-up comes in two
// stages: T_NAV_vInit before the loop, then menus, track scan and the hide-status timer when the
// run-system message arrives. Handlers run in turn on this one loop, so a slow one delays the
// rest.
TIMER_INFO* s_clkAutoZoom = nullptr;
TIMER_INFO* s_pUpdateHideStatusTimer = nullptr;
BOOLEAN s_bUpdateHideStatus = TRUE;

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Waypoint_Info = U_WSTRING_ENGLISH_TEXTS("Waypoint Info");
TABLE Chart_Info = U_WSTRING_ENGLISH_TEXTS("Chart Info");
TABLE View_Snapshot = U_WSTRING_ENGLISH_TEXTS("View Snapshot");

BOOLEAN bRegistered = FALSE;

// The zero entry ends the list, so a new semaphore goes before it. It also needs a case in
// T_NAV_vHandleSemaphore, or its wake-up falls to the default and does nothing.
const SEMA s_aWaitList[] = {SEMA_MBOX_NAV,         SEMA_TIMER_NAV,        SEMA_TIMER_WAYPOINT_TIMER,
                            SEMA_KEYBOARD_LONG_GOTO, SEMA_GPS_DETECTED,   SEMA_NAVI_AUTOZOOM_RESTORE,
                            SEMA_CURSOR_STOP,      static_cast<SEMA>(0)};

void s_vRunSystem(void) {
  U_MENU_bRegisterInfoActionMenu(Chart_Info, Waypoint_Info, MENU_CHART_INFO, T_NAV_vHandleInfo, FALSE, M_BASIC);
  U_MENU_bRegisterInfoActionMenu(View_Snapshot, Waypoint_Info, MENU_SNAPSHOT_INFO, T_NAV_vViewSnapshot, FALSE, M_BASIC);
  T_NAV_GOTO_vRegisterInfoMenu();
  T_VECTRO_vRegisterVectroGoTo_RouteMenu(FALSE);
  U32 u32State = 0;
  // The state is tested only after a successful fetch; a failed one starts no simulation.
  if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) &&
      (u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE))
    T_NAV_vInitSimulation();
  // The lock spans the whole scan, because the scan works through a pointer to the shared current
  // track.
  L_MUTEX_LockWait(RES_NAV_DATA);
  T_NAV_NVRAM_vScanCurrentTrack(T_NAV_pGetCurrentTrackPtr());
  L_MUTEX_Unlock(RES_NAV_DATA);
  T_NAV_TWR_vInitialScan();
  NAV_SEAM(L_TIMER_Start)(s_pUpdateHideStatusTimer, 500, 5000, SEMA_TIMER_WAYPOINT_TIMER);
  T_NAV_MAINT_vRegisterMenu();
}

// Settings return to their defaults in every state, but this function clears the track, waypoints
// and routes only in the simulation and point-of-sale states.
void s_vResetPosition(void) {
  T_NAV_vSetDefaultSettings(TRUE);
  U32 u32State = 0;
  if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) &&
      (u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE)) {
    L_MUTEX_LockWait(RES_NAV_DATA);
    U_NAV_vClearTrack(&T_NAV_pGetCurrentTrackPtr()->sHeader);
    T_NAV_vInitTracksWaypointsRoutes();
    // Released before the simulation starts, so T_NAV_vInitSimulation runs without this lock here,
    // as it does in s_vRunSystem.
    L_MUTEX_Unlock(RES_NAV_DATA);
    T_NAV_vInitSimulation();
    T_NAV_vResetInteractiveNavSim();
  }
}


}  // namespace

// The 32-bit result wraps after about 49.7 days. Measure intervals by unsigned subtraction, which
// survives the wrap: 5 - 4294967290 gives 11 ms.
U32 T_NAV_u32Millis(void) { return static_cast<U32>(NAV_SEAM(lm_gettime)(nullptr)); }

void T_NAV_vRegisterNetworkMailbox(void) {
  // Returns at once while the address is not ready; the loop calls again before its next wait, so
  // registration is retried at each wake-up until it has been done once.
  if (bRegistered || !NAV_SEAM(T_ETHERNET_bIsAddressReady)()) return;
  NAV_SEAM(U_GMSG_bRegisterMailbox)(M_NAV, RES_NAV, SEMA_GMSG_NAV, s_NAV_MsgMapInfo, NAV_NETWORK_PORT);
  T_NAV_SHARE_vStart();
  bRegistered = TRUE;
}

void T_NAV_vResetState(void) {
  // Lets the next pass before a wait register the mailbox again.
  bRegistered = FALSE;
  T_NAV_SHARE_vReset();
  s_bUpdateHideStatus = TRUE;
  T_NAV_CURSOR_vReset();
  T_NAV_TICK_vReset();
  T_NAV_ROUTE_vReset();
  T_NAV_GOTO_vReset();
  T_NAV_SIM_vReset();
  T_NAV_ALARM_vReset();
  void T_NAV_GPS_vReset(void);
  T_NAV_GPS_vReset();
  T_NAV_NEWDATA_vReset();
  T_NAV_SMXMENU_vReset();
  T_NAV_CHARTMENU_vReset();
}

void T_NAV_vBeforeWait(void) { T_NAV_vRegisterNetworkMailbox(); }

// The message block is released before this returns, so neither the caller nor a handler may keep
// a pointer into it.
void T_NAV_vHandleMessage(void* pMessage) {
  auto* pGeneric = static_cast<GENERIC_MESSAGE*>(pMessage);
  switch (pGeneric->Cmd) {
    case CMD_ID_SHUTDOWN:
      T_NAV_GROUP_vShutdown();
      T_NAV_vUnregisterForAllNetworkData();
      break;
    case CMD_ID_NEW_DATA:
      T_NAV_vHandleNewData(static_cast<MESSAGE_NEW_DATA*>(pMessage));
      break;
    case CMD_ID_RESET_POS:
      s_vResetPosition();
      break;
    case CMD_ID_KEY_CHANGE:
      T_NAV_vHandleKeys(static_cast<MSG_KEY_CHANGE*>(pMessage));
      break;
    case CMD_ID_RUN_SYSTEM:
      s_vRunSystem();
      break;
    case CMD_ID_NAV_VECTRO:
      T_NAV_VECTRO_vExecuteVectroCmd(pMessage);
      break;
    case CMD_ID_NAV_WIPE_FLASH:
      T_NAV_bWipeFlash();
      break;
    case CMD_ID_GMSG_RECEIVE:
      U_GMSG_bHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(pMessage));
      break;
    case CMD_ID_GMSG_DISCONNECT:
    case CMD_ID_SERVER_MONITOR_TIMEOUT:
      // Both commands are read through the same structure, so a monitor time-out message must
      // carry its address where a disconnect message does.
      T_NAV_SHARE_vPeerDisconnect(&static_cast<MSG_GMSG_DISCONNECT*>(pMessage)->Address);
      break;
    case CMD_ID_NETWORK_REGISTER_4DATA:
      log_me("Calling T_NAV_bHandleServerConnection\n");
      T_NAV_bHandleServerConnection(static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(pMessage));
      break;
    default:
      break;
  }
  // Each case leaves by break to reach this release; a return inside the switch would leak the
  // block.
  H_MEMORY_vDumpMail(pMessage);
}

void T_NAV_vDrainMailbox(void) {
  // Receives until the mailbox is empty, so messages that arrive during handling are taken in the
  // same wake-up.
  for (void* p = L_MBOX_Receive(M_NAV); p != nullptr; p = L_MBOX_Receive(M_NAV)) T_NAV_vHandleMessage(p);
}

void T_NAV_vHandleSemaphore(SEMA sema) {
  switch (sema) {
    case SEMA_MBOX_NAV:
      T_NAV_vDrainMailbox();
      break;
    case SEMA_TIMER_NAV:
      T_NAV_vHandleUpdateTimer();
      break;
    case SEMA_TIMER_WAYPOINT_TIMER:
      if (s_bUpdateHideStatus) {
        // Cleared before the check, so a request made while it runs is kept for the next timer
        // signal.
        s_bUpdateHideStatus = FALSE;
        T_NAV_GROUP_vCheckWaypointInVisibleGroup();
      }
      break;
    case SEMA_KEYBOARD_LONG_GOTO:
      T_NAV_MOB_vLongGoTo();
      break;
    case SEMA_GPS_DETECTED:
      T_NAV_vHandleGPSDetected();
      break;
    case SEMA_NAVI_AUTOZOOM_RESTORE:
      // Without an auto-zoom timer the signal is ignored and the stored value stays as it was.
      if (s_clkAutoZoom != nullptr) H_DATABASE_bUpdateValueBoolean(FCID("IAZR"), TRUE, 2);
      break;
    case SEMA_CURSOR_STOP:
      T_NAV_CURSOR_vOnSnapTimer();
      break;
    default:
      break;
  }
}

void T_NAV_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_NAV_vMain", static_cast<long>(syscall(SYS_gettid)));
  T_NAV_vInit();
  for (;;) {
    T_NAV_vBeforeWait();
    T_NAV_vHandleSemaphore(L_SEMA_WaitMultiple(s_aWaitList));
  }
}

// The "Waypoint Info" menu of a waypoint with a snapshot: "Chart Info" and "View Snapshot".
void T_NAV_vOpenWaypointInfoMenu(void) {
  // These are the same tables that s_vRunSystem registers under Waypoint_Info, so change both
  // places together.
  static const DB_TEXT_TABLE s_apEntries[2] = {Chart_Info, View_Snapshot};
  U_MENU_ActivateInfoMenu(Waypoint_Info, s_apEntries, 2, FALSE, nullptr);
}
