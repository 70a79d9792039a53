/*
 * Runs the ping task: a loop that serves its mailbox and, for each free-descriptor event, runs one
 * ping cycle chosen by the selected transducer. T_N_PING_vMain starts the task, then on each pass
 * decides between the real and the simulated front end before it waits, and T_N_PING_vServeWait
 * sends the result to T_N_PING_vHandleMessage or T_N_PING_vPingStep. The s_ variables below are
 * the state shared by message handling, the dispatcher and the ping cycles. CMD_ID_RUN_SYSTEM
 * applies the run state, without which the step only idles. CMD_ID_SHUTDOWN ends the loop, after
 * which messages are only received and released.
 */
#include "sonar/ping/t_n_ping.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/h_tick.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "core/net/u_gmsg.h"
#include "ui/alarm/u_alarm.h"
#include "sonar/frontend/h_coproc.h"
#include "sonar/ping/t_n_ping_cycles.h"
#include "sonar/ping/t_n_ping_imaging.h"
#include "sonar/ping/t_n_ping_transducer.h"
#include "sonar/ping/t_n_ping_director.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_mirror.h"
#include "sonar/ping/t_n_ping_pool.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/ping/t_n_ping_settings.h"
#include "sonar/ping/t_n_ping_net.h"
#include "sonar/ping/t_n_ping_peers.h"
#include "sonar/net/t_net_ping_receive.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/sonar_seams.h"

BOOLEAN s_bSystemPinging = FALSE;
BOOLEAN s_bBurnInMode = FALSE;
BOOLEAN s_bSonarEnabled = TRUE;
volatile BOOLEAN s_bInStandByMode = FALSE;
volatile BOOLEAN s_bSystemPausePinging = FALSE;
std::atomic<U32> s_u32LocalPingMask{0};
std::atomic<U32> s_u32ClientPingMask{0};
std::atomic<U32> s_u32NetworkPingMask{0};
U32 s_db_TransducerSelect = 15;
U32 s_u32MSSState = 0;
U32 s_u32SweepMode = 0;
BOOLEAN s_bSimulateCoprocessor = FALSE;
BOOLEAN s_bZeroAllPingDataBeforeSending = FALSE;
BOOLEAN s_bSwitchToLocalPing = FALSE;
BOOLEAN s_bPing2DNoDI = FALSE;
BOOLEAN s_bRecordingActive = FALSE;
U32 s_u32PlaybackMode = PLAYBACK_MODE_STOP;
// 11 lies just outside the range 1 to 10 that s_vPaceRecording acts on, so recording is not slowed
// until a lower value is set.
U32 s_u32MaxPingsPerSecond = 11;
BOOLEAN s_bSelectTvgView = TRUE;
BOOLEAN s_bAutoDepthRange = TRUE;
float s_db_MaximumDepthToPing = 0.0f;
UNIT_TYPE s_unitsDepth = U_FEET;
U32 s_u32TransmitPowerSetting = 0;
U32 s_u32TransmitCyclesSetting = 0;
U32 s_u32SelectedBeam = 255;
BOOLEAN s_bChirp2DOn = FALSE;
BOOLEAN s_bJiggingModeOn = FALSE;
U32 s_u32NoiseFilterValue = 0;
float s_fNetworkActualDepthToPing = 0.0f;
float s_fNetworkActualDepthToListen = 0.0f;
BOOLEAN s_bClientRegistered = FALSE;
U32 s_u32TimeStampOfLastPing = 0;

namespace {


// Set once by CMD_ID_SHUTDOWN. From then on ping steps return at once and messages are released
// without being acted on.
BOOLEAN s_bStopped = FALSE;

// Stands in for a cycle when nothing may be pinged. The descriptor is taken without waiting and
// the same one is put back, so the pool keeps its size; an empty pool is simply left alone. The
// ADC inputs are still read in normal run and burn-in.
void s_vIdle(void) {
  if (s_bSystemPausePinging) SONAR_SEAM(L_CLOCK_Sleep)(250);
  const SYSTEM_STATE e = U_PING_eGetSystemState();
  if (e == STATE_NORMAL_RUN || e == STATE_BURN_IN) H_COPROC_vReadAdcInputs();
  PING_DESCRIPTOR* p = nullptr;
  if (L_QUEUE_Get(Q_PING, &p) == 0) L_QUEUE_PutWait(Q_PING, &p);
  SONAR_SEAM(L_CLOCK_Sleep)(2);
}

// Holds only with s_u32MSSState at 2 and sweep mode 1 or 3, outside simulation and point of sale.
// Sweep mode 2, for example, gives FALSE.
BOOLEAN s_b360Condition(void) {
  const SYSTEM_STATE e = U_PING_eGetSystemState();
  return e != STATE_SIMULATION && e != STATE_POINT_OF_SALE && s_u32MSSState == 2 &&
         (s_u32SweepMode == 1 || s_u32SweepMode == 3);
}

BOOLEAN s_bSweepViewShows(void) { return T_N_HISTORY_bIsSweepingView(U_PING_layeridGetCurrentView()); }

BOOLEAN s_bSimOrPos(void) {
  const SYSTEM_STATE e = U_PING_eGetSystemState();
  return e == STATE_SIMULATION || e == STATE_POINT_OF_SALE;
}

void s_vImagingCycle(U32 t) {
  if (t == 26 || t == 31) {
    vPerformVexaImagingPing();
  } else {
    vPerformSideScanPing();
  }
}

// The cycle of the selected transducer; FALSE when nothing was done (transducer 16 outside
// simulation), so the loop simply waits for its next event.
BOOLEAN s_bRunCycle(void) {
  // Read once, so that the case taken and the choice made later in s_vImagingCycle rest on the
  // same transducer even if the setting changes meanwhile.
  const U32 t = s_db_TransducerSelect;
  switch (t) {
    case 1: case 4: case 11: case 19: case 20: case 21: case 22: case 23: case 24: case 27: case 29:
      if (s_b360Condition()) {
        if (s_bSweepViewShows()) SONAR_SEAM(L_CLOCK_Sleep)(125);
        // vPerformDIPing treats this flag as a reason to rebuild its command and clears it after
        // sending. vPerformDownBeamOnlyPing does not touch it, so here it stays set for a later
        // cycle.
        s_bSwitchToLocalPing = TRUE;
      }
      vPerformDownBeamOnlyPing();
      return TRUE;
    case 2: case 5: case 9: case 10: case 25: case 26: case 31: case 34: {
      // A client asking for bit 1 or bit 2 of the ping mask gets the imaging cycle whatever view
      // is shown locally. Client mask 1 alone still allows the down-beam choice below; client mask
      // 4 does not.
      if (!s_bSimOrPos() && !(s_u32ClientPingMask & 6)) {
        const BOOLEAN bLastSI = T_N_HISTORY_bGetNon360SIOrQuadViewLastVisited();
        if (s_b360Condition()) {
          s_bSwitchToLocalPing = TRUE;
          if (s_bSweepViewShows()) {
            SONAR_SEAM(L_CLOCK_Sleep)(125);
            vPerformDownBeamOnlyPing();
          } else if (T_N_PING_bMSSSI() && !bLastSI) {
            vPerformDownBeamOnlyPing();
          } else {
            s_vImagingCycle(t);
          }
          return TRUE;
        }
        // Reached when the 360 condition does not hold: the down beam still replaces imaging if
        // T_N_PING_bMSSSI holds and the last visited view was not one of the side imaging or quad
        // views.
        if (T_N_PING_bMSSSI() && !bLastSI) {
          vPerformDownBeamOnlyPing();
          return TRUE;
        }
      }
      s_vImagingCycle(t);
      return TRUE;
    }
    case 15: case 17: case 18: case 28: case 30: case 33: case 35:
      if (!s_bSimOrPos() && !(s_u32ClientPingMask & 2)) {
        if (s_b360Condition()) {
          if (s_bSweepViewShows()) {
            SONAR_SEAM(L_CLOCK_Sleep)(125);
            // Makes the next command that vPerformDIPing builds leave out the DI pulse. It is
            // cleared there once that command is sent.
            s_bPing2DNoDI = TRUE;
          } else if (T_N_PING_bMSSSI()) {
            s_bPing2DNoDI = TRUE;
          }
          // Forces the rebuild, so that s_bPing2DNoDI set just above takes effect even when no
          // other input of the DI command has changed.
          s_bSwitchToLocalPing = TRUE;
        } else {
          U32 yst3 = 0;
          if (H_DATABASE_bFetchU32(FCID("YST3"), &yst3, nullptr, nullptr) && yst3 == 16) s_bPing2DNoDI = TRUE;
        }
      }
      vPerformDIPing();
      return TRUE;
    case 16:
      if (s_bSimOrPos()) {
        vPerformSideScanPing();
        return TRUE;
      }
      return FALSE;
    default:
      s_vIdle();
      return TRUE;
  }
}

// Holds the cycle rate down while recording. With 4 pings per second the limit is 1000 / 4 = 250
// ms, so if 180 ms have passed it sleeps 70 ms. The lower bound of 1 also keeps the division away
// from zero.
void s_vPaceRecording(void) {
  if (s_bRecordingActive && s_u32MaxPingsPerSecond >= 1 && s_u32MaxPingsPerSecond <= 10) {
    const U32 limit = 1000 / s_u32MaxPingsPerSecond;
    const U32 elapsed = static_cast<U32>(SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)()) - s_u32TimeStampOfLastPing;
    if (elapsed < limit) SONAR_SEAM(L_CLOCK_Sleep)(limit - elapsed);
  }
  // Taken after the sleep, and also while not recording, so the first paced ping after recording
  // starts is measured from a real previous cycle.
  s_u32TimeStampOfLastPing = static_cast<U32>(SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)());
}

// Reads the current value of each item before registering M_PING for it. The task thus starts from
// the present state, and a missing item leaves the variable at its earlier value.
void s_vRunSystem(void) {
  U32 state = 0;
  if (H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr)) {
    L_MUTEX_Lock(RES_SONAR_SHARE);
    T_N_PING_vApplyRunState(static_cast<SYSTEM_STATE>(state));
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    if (s_bSystemPinging) {
      H_COPROC_vInitialize();
      if (gpu8NonCachedDataBlock != nullptr) {
        // One receive is made at start and its result is not used. The block is zeroed first, the
        // usual spacing is kept, and the time is noted afterwards so that the first cycle's
        // receive also waits its 40 ms.
        memset(gpu8NonCachedDataBlock, 0, MULTI_TX_WIRE_SIZE);
        T_N_PING_vWaitPingSpacing();
        H_COPROC_s32Transfer(gpu8NonCachedDataBlock, COPROC_TRANSFER_BYTES, RECEIVE_FROM_COPROC);
        T_N_PING_vNoteFrontEndPing();
      }
    }
  }
  H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_PING, TRUE, FALSE, FALSE);
  U32 mode = 0;
  if (H_DATABASE_bFetchU32(FCID("CPSP"), &mode, nullptr, nullptr)) s_u32PlaybackMode = mode;
  H_DATABASE_bRegisterForDataWithConditions(FCID("CPSP"), M_PING, TRUE, FALSE, FALSE);
  BOOLEAN bRec = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("CSRE"), &bRec, nullptr, nullptr)) s_bRecordingActive = bRec;
  H_DATABASE_bRegisterForDataWithConditions(FCID("CSRE"), M_PING, TRUE, FALSE, FALSE);
}

void s_vDeleteAllClients(void) {
  L_MUTEX_Lock(RES_SONAR_SHARE);
  for (auto& head : sonarSourcesArray) U_PING_vAllDeleteClientNodes(&head);
  L_MUTEX_Unlock(RES_SONAR_SHARE);
}

}  // namespace


// The real front end is used only if a local or client ping bit is set, sonar is enabled and the
// state is neither simulation nor point of sale. In normal run with both masks 0, the front end is
// simulated and the data is marked to be zeroed; in STATE_SIMULATION it is simulated but the data
// is kept.
void T_N_PING_vDecideSimulation(void) {
  L_MUTEX_Lock(RES_SONAR_SHARE);
  const SYSTEM_STATE e = U_PING_eGetSystemState();
  const BOOLEAN bSimState = e == STATE_SIMULATION || e == STATE_POINT_OF_SALE;
  if ((s_u32LocalPingMask | s_u32ClientPingMask) != 0 && s_bSonarEnabled && !bSimState) {
    s_bSimulateCoprocessor = FALSE;
    s_bZeroAllPingDataBeforeSending = FALSE;
    H_COPROC_vSimulate(FALSE);
  } else {
    s_bSimulateCoprocessor = TRUE;
    s_bZeroAllPingDataBeforeSending = !bSimState;
    H_COPROC_vSimulate(TRUE);
  }
  // Repeated on every pass of the main loop, so in these two states "ISEN" becomes TRUE even if
  // the start-up detection had set it FALSE.
  if (bSimState) H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), TRUE, P_NORMAL);
  L_MUTEX_Unlock(RES_SONAR_SHARE);
}

void T_N_PING_vStart(void) {
  vRegisterDatabaseItems(FALSE);
  s_vDeleteAllClients();
  T_N_PING_vSubscribeMirroredItems();
  // Sonar views at start: a transducer found by the start-up detection and sonar switched on.
  U32 itxd = 0;
  // Starts FALSE, so a failed fetch counts as sonar switched off and "ISEN" is then written FALSE.
  BOOLEAN ssen = FALSE;
  const BOOLEAN bDetected = H_DATABASE_bFetchU32(FCID("ITXD"), &itxd, nullptr, nullptr) && itxd == 1;
  const BOOLEAN bEnabled = H_DATABASE_bFetchBoolean(FCID("SSEN"), &ssen, nullptr, nullptr) && ssen;
  H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), bDetected && bEnabled, P_NORMAL);
  vInitialisePingDescriptorQueue();
}

// Owns the message: whatever the branch, it is released at the end by H_MEMORY_vDumpMail, so a
// handler must not release it or keep a pointer to it. Only a null pointer returns early.
void T_N_PING_vHandleMessage(void* pMessage) {
  if (pMessage == nullptr) return;
  const GENERIC_MESSAGE* pGeneric = static_cast<const GENERIC_MESSAGE*>(pMessage);
  if (s_bStopped && pGeneric->Cmd == CMD_ID_GMSG_RECEIVE) {
    // Discarded, but its body and its hold on the registration are given back.
    U_GMSG_bSkipReceive(static_cast<MSG_GMSG_RECEIVE*>(pMessage));
  }
  if (!s_bStopped) {
    switch (pGeneric->Cmd) {
      case CMD_ID_NEW_DATA: {
        const MESSAGE_NEW_DATA* pData = static_cast<const MESSAGE_NEW_DATA*>(pMessage);
        // The change is offered for sending before vHandleNewData applies it locally. Keep this
        // order when adding work here.
        T_N_PING_bControlChangeSend(pData->FourCharId, pData->dbValue.u32Val, 0, nullptr);
        vHandleNewData(pData);
        break;
      }
      case CMD_ID_RUN_SYSTEM:
        s_vRunSystem();
        break;
      case CMD_ID_GMSG_RECEIVE:
        U_GMSG_bHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(pMessage));
        break;
      // A client's disconnect and its monitor timeout share one path, and the timeout message is
      // read as MSG_GMSG_DISCONNECT, so both must have that layout. The last argument is TRUE only
      // for the server's timeout.
      case CMD_ID_GMSG_DISCONNECT:
      case CMD_ID_CLIENT_MONITOR_TIMEOUT:
        T_N_PING_vSetLostClientFlag();
        T_N_PING_bHandlePeerDisconnect(static_cast<MSG_GMSG_DISCONNECT*>(pMessage), FALSE);
        break;
      case CMD_ID_SERVER_MONITOR_TIMEOUT:
        T_N_PING_bHandlePeerDisconnect(static_cast<MSG_GMSG_DISCONNECT*>(pMessage), TRUE);
        break;
      case CMD_ID_NETWORK_REGISTER_4DATA:
        T_NET_PING_RECEIVE_bHandleServerConnection(pMessage);
        break;
      case CMD_ID_RESET_POS:
        T_N_PING_vUnregisterAllSources();
        // Without a ready Ethernet address the clients are dropped as well and the three network
        // items are set to 0. With one, the clients stay registered.
        if (!SONAR_SEAM(T_ETHERNET_bIsAddressReady)()) {
          s_vDeleteAllClients();
          H_DATABASE_bUpdateValueU32(FCID("ENPM"), 0, P_NORMAL);
          H_DATABASE_bUpdateValueU32(FCID("ECPM"), 0, P_NORMAL);
          H_DATABASE_bUpdateValueU32(FCID("YST4"), 0, P_NORMAL);
        }
        vRegisterDatabaseItems(TRUE);
        break;
      case CMD_ID_SHUTDOWN:
        T_N_PING_vUnregisterAllSources();
        s_vDeleteAllClients();
        s_bStopped = TRUE;
        break;
      default:
        break;
    }
  }
  H_MEMORY_vDumpMail(pMessage);
}

// Runs at most one cycle. Standby counts as an empty mask, and normal run also needs a detected
// transducer, while simulation, point of sale and burn-in do not. A cycle that returns FALSE is
// not paced and leaves the time stamp as it was.
void T_N_PING_vPingStep(void) {
  if (s_bStopped) return;
  const U32 mask = s_bInStandByMode ? 0 : (s_u32LocalPingMask | s_u32ClientPingMask);
  if (!s_bSystemPinging || !s_bSonarEnabled || mask == 0) {
    s_vIdle();
    return;
  }
  const SYSTEM_STATE e = U_PING_eGetSystemState();
  if (!((e == STATE_NORMAL_RUN && SONAR_SEAM(T_STARTUP_bIsSonarTransducerDetected)()) || e == STATE_SIMULATION ||
        e == STATE_POINT_OF_SALE || e == STATE_BURN_IN)) {
    s_vIdle();
    return;
  }
  if (s_bRunCycle()) s_vPaceRecording();
}

BOOLEAN T_N_PING_bStopped(void) { return s_bStopped; }

// Empties the whole mailbox on one mailbox event, but runs a single ping step per queue event. Any
// other result of the wait means the kernel state is broken and leads to a reset.
void T_N_PING_vServeWait(SEMA got) {
  if (got == SEMA_MBOX_PING) {
    while (void* pMessage = L_MBOX_Receive(M_PING)) T_N_PING_vHandleMessage(pMessage);
  } else if (got == SEMA_PING_QNE) {
    T_N_PING_vPingStep();
  } else {
    ERROR_error(__FILE__, __LINE__, "RTXC Fault");
    U_RESET_vReset(FALSE, FALSE);
  }
}

void T_N_PING_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_N_PING_vMain", static_cast<long>(syscall(SYS_gettid)));
  T_N_PING_vStart();
  L_TASK_SetPriority(TASK_PINGTASK, static_cast<PRIORITY>(L_TASK_GetPriority(TASK_PINGTASK) - 5));
  // The task is deactivated for as long as the poll for "TSMG" lasts, every 5 ms, and activated
  // again before the multicast addresses are fetched.
  L_TASK_Deactivate();
  while (!H_DATABASE_bFetch(FCID("TSMG"), nullptr, nullptr, nullptr)) SONAR_SEAM(L_CLOCK_Sleep)(5);
  L_TASK_Activate();
  T_N_PING_vFetchMulticastAddresses();
  const SEMA waitList[] = {SEMA_MBOX_PING, SEMA_PING_QNE, 0};
  while (!s_bStopped) {
    T_N_PING_vRegisterNetworkOnce();
    // Decided before each wait, so a setting changed by a mailbox message reaches the front end
    // choice before the next event is served.
    T_N_PING_vDecideSimulation();
    T_N_PING_vServeWait(L_SEMA_WaitMultiple(waitList));
  }
  // Entered after shutdown and not left again. Messages still arriving are received here so that
  // their memory, and the hold of a received network message, are given back.
  for (;;) T_N_PING_vHandleMessage(L_MBOX_ReceiveWait(M_PING));
}

void T_N_PING_vResetForTest(void) {
  s_bSystemPinging = FALSE;
  s_bBurnInMode = FALSE;
  s_bSonarEnabled = TRUE;
  s_bInStandByMode = FALSE;
  s_bSystemPausePinging = FALSE;
  s_u32LocalPingMask = 0;
  s_u32ClientPingMask = 0;
  s_u32NetworkPingMask = 0;
  s_db_TransducerSelect = 15;
  s_u32MSSState = 0;
  s_u32SweepMode = 0;
  s_bSimulateCoprocessor = FALSE;
  s_bZeroAllPingDataBeforeSending = FALSE;
  s_bSwitchToLocalPing = FALSE;
  s_bPing2DNoDI = FALSE;
  s_bRecordingActive = FALSE;
  s_u32PlaybackMode = PLAYBACK_MODE_STOP;
  s_u32MaxPingsPerSecond = 11;
  s_bSelectTvgView = TRUE;
  s_bAutoDepthRange = TRUE;
  s_db_MaximumDepthToPing = 0.0f;
  s_unitsDepth = U_FEET;
  s_u32TransmitPowerSetting = 0;
  s_u32TransmitCyclesSetting = 0;
  s_bChirp2DOn = FALSE;
  s_bJiggingModeOn = FALSE;
  s_u32NoiseFilterValue = 0;
  s_fNetworkActualDepthToPing = 0.0f;
  s_fNetworkActualDepthToListen = 0.0f;
  s_bClientRegistered = FALSE;
  s_u32TimeStampOfLastPing = 0;
  // Without this a shutdown handled in one test would make all later messages and ping steps do
  // nothing.
  s_bStopped = FALSE;
  s_pNetworkDestinations = nullptr;
  T_N_PING_vResetNetForTest();
  T_N_PING_vResetSettingsForTest();
  T_N_PING_vResetSourcesForTest();
  T_N_PING_vResetCyclesForTest();
  T_N_PING_vResetImagingForTest();
  T_N_PING_vResetTransducerForTest();
  T_N_PING_vResetDepthSearch();
  U_PING_vResetForTest();
}
