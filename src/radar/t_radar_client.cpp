/*
 * Lets a unit without its own scanner follow the pulse radar of another unit, the master. A
 * periodic timer looks for the master's advertisement, joins its multicast group, registers with
 * it on a later tick and then watches that the master and the stream are still there. Settings
 * from the master go into file-static copies and then into the database; local database changes
 * that differ from these copies go back to the master. Sweep and sector frames are turned into
 * messages for the mailbox M_RADAR_DATA. The handlers run one after another in the task's loop, so
 * the shared statics carry no lock; the task must be initialised and then told to run before it
 * follows anything.
 */
#include "radar/t_radar_client.h"

#include <cstdio>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/gen/service_tables.h"
#include "core/net/u_gmsg.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "net/t_sudp_in.h"
#include "radar/radar_net.h"
#include "radar/radar_seams.h"
#include "radar/t_radar.h"
#include "radar/t_radar_overlay.h"
#include "radar/t_radar_server.h"

namespace {

constexpr const char* kSource = "./Working/SOURCE/t_radar_client";
// Both the first delay and the period of the heartbeat timer, so joining, registering and watching
// advance one step per 10 s.
constexpr U32 kNetworkTickMs = 10000;
constexpr U32 kReceptionWatchMs = 30000;

// The client's copies of the master's settings.
U32 s_u32ModelCode = 0;
U32 s_u32RangeIdx = 0;
float s_fRangeInNM = 0.125f;
U32 s_u32MaxOperationRange = 13;
U32 s_u32Gain = 50;
U32 s_u32STC = 0, s_u32FTC = 0, s_u32IR = 0;
U32 s_u32CoarseTune = 0, s_u32FineTune = 0, s_u32AutoTune = 0, s_u32ManualTune = 0;
U32 s_u32MainBangSuppression = 0, s_u32TriggerDelay = 0, s_u32HeadingLineAdjustment = 0;
U32 s_u32SectorTransmissionOffStart = 0, s_u32SectorTransmissionOffEnd = 0;
// The two sector edges arrive as separate settings. Each flag marks one as received, and both are
// cleared when the pair is posted.
BOOLEAN s_bSectorStartSet = FALSE, s_bSectorEndSet = FALSE;
float s_fParkDegree = 0.0f;
U32 s_u32ParkPosition = 0;
// In seconds; multiplied by 1000 where the timer is armed.
U32 s_u32TimedTransmissionOn = 30, s_u32TimedTransmissionPause = 30;
// Both flags flip with each phase of the timed cycle, so s_bTimedTransmissionOn is FALSE during a
// pause although the cycle's timer is still running.
BOOLEAN s_bTransmissionOn = FALSE, s_bTimedTransmissionOn = FALSE;
U32 s_eRadarState = RADAR_STATE_NOT_PRESENT;
U32 s_GainTable[17] = {}, s_STCTable[17] = {};

// Connection state.
U32 s_u32SystemState = 0;
BOOLEAN s_bRunSystemFlag = FALSE;
BOOLEAN s_bTaskRunning = FALSE;
U32 s_eCurrentView = 0;
U32 s_u32RadarServerIp = 0;
// Text of the joined group. It is needed again to leave the group, and it is compared with the
// current advertisement to notice a change of master.
char s_sMulticastIpAddress[24] = {};
U32 s_u32RadarMasterState = 0;
// Stays zero until a registration request has been sent successfully; while it is zero, no setting
// is sent to the master.
GMSG_ADDRESS s_RadarServerAddress = {};
// Means that the multicast group is joined. The registration request to the master is tracked
// separately by s_bRadarSync.
BOOLEAN s_bRegistered = FALSE;
BOOLEAN s_bMailboxRegistered = FALSE;
BOOLEAN s_bRadarSync = FALSE;
// Set when a master is given up. The next master found, or this unit becoming master itself,
// signals the restart semaphore once and clears it.
BOOLEAN s_bRadarRestartTransmissionMessage = FALSE;
// Millisecond tick of the last sweep frame or of transmission being switched on; 0 turns the
// reception watch off.
U32 s_u32RadarTransmissionReceived = 0;
S32 s_s32LastSweep = -1;

// One slot per timer semaphore. A null pTimer means no timer is allocated, which the code uses as
// "not running"; u32Delay keeps the last armed delay in ms even after a cancel.
struct ClientTimer {
  SEMA sema;
  TIMER_INFO* pTimer;
  U32 u32Delay;
};
ClientTimer s_aTimers[] = {{SEMA_TIMER_RADAR_CLIENT_XMIT, nullptr, 0}, {SEMA_TIMER_RADAR_CLIENT_HB, nullptr, 0}};

// Gives null for a semaphore outside the table. CancelTimer and ArmTimer use the result unchecked,
// so they must be called with one of the two listed semaphores.
ClientTimer* Timer(SEMA sema) {
  for (auto& t : s_aTimers)
    if (t.sema == sema) return &t;
  return nullptr;
}

// Callers carry on without a null check after this call, so it must not return; that rests on
// U_RESET_vReset.
[[noreturn]] void Fatal(int line, const char* text) {
  ERROR_error(kSource, line, text);
  U_RESET_vReset(0, 0);
}

// Does nothing when no timer is allocated, so it can be called repeatedly. Clearing the pointer
// makes the next ArmTimer allocate a new timer.
void CancelTimer(SEMA sema) {
  ClientTimer* t = Timer(sema);
  if (t->pTimer == nullptr) return;
  L_TIMER_Stop(t->pTimer);
  L_TIMER_Release(t->pTimer);
  t->pTimer = nullptr;
}

// Allocates (when needed) and starts the timer; a failure is fatal with the text.
void ArmTimer(SEMA sema, U32 u32Delay, U32 u32Period, const char* pcAllocFailure, const char* pcStartFailure) {
  ClientTimer* t = Timer(sema);
  // An allocated timer is reused, so arming again restarts it with the new delay instead of taking
  // a second one.
  if (t->pTimer == nullptr) {
    t->pTimer = L_TIMER_Allocate();
    if (t->pTimer == nullptr) Fatal(__LINE__, pcAllocFailure);
  }
  if (L_TIMER_Start(t->pTimer, u32Delay, u32Period, sema) == nullptr) Fatal(__LINE__, pcStartFailure);
  t->u32Delay = u32Delay;
}

// Floats travel as raw bits in a U32, and memcpy reinterprets them without breaking the aliasing
// rules: 0x3E000000 becomes 0.125. A cast would convert the number instead.
float BitsFloat(U32 u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
bool IsPulse(U32 model) { return U_RADAR_SERVER_bIsPulsaRadar(model) != 0; }
// Sweeps are passed on, and a silent stream is acted on, just in these two views.
bool InRadarView(void) { return s_eCurrentView == 160 || s_eCurrentView == 57; }

// The copy of a plain (U32) item of the list; nullptr for the others.
U32* PlainCopy(FOURCHARID id) {
  // Indices 0 to 16 match the 17 entries of the gain and STC tables, one for each range index.
  for (U32 i = 0; i < 17; ++i) {
    if (id == U_RADAR_fcidTableItem('G', i)) return &s_GainTable[i];
    if (id == U_RADAR_fcidTableItem('S', i)) return &s_STCTable[i];
  }
  struct Row {
    const char* pc;
    U32* p;
  };
  // Maps ids to the addresses of the static copies, so writing through the returned pointer
  // changes the copy itself. Float and Boolean items such as "CRRG" or "CRXM" must stay out,
  // because they need conversion or extra steps in the callers.
  static const Row kRows[] = {
      {"SRHA", &s_u32HeadingLineAdjustment}, {"SRFC", &s_u32FTC}, {"CRSC", &s_u32STC},
      {"SRTD", &s_u32TriggerDelay}, {"SRMB", &s_u32MainBangSuppression}, {"SRTR", &s_u32TimedTransmissionOn},
      {"SRTP", &s_u32TimedTransmissionPause}, {"SRCT", &s_u32CoarseTune}, {"SRFT", &s_u32FineTune},
      {"CRMT", &s_u32ManualTune}, {"CRAT", &s_u32AutoTune}, {"SRIR", &s_u32IR}, {"CRGN", &s_u32Gain},
      {"SRRI", &s_u32RangeIdx}, {"SRSB", &s_u32SectorTransmissionOffStart}, {"SRSE", &s_u32SectorTransmissionOffEnd},
  };
  for (const Row& r : kRows)
    if (id == U_RADAR_fcidOf(r.pc)) return r.p;
  return nullptr;
}

void PostSectorBlank(U32 u32Start, U32 u32End) {
  auto* pMsg = static_cast<MSG_SECTOR_BLANK_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_SECTOR_BLANK_DATA)));
  std::memset(pMsg, 0, sizeof *pMsg);
  pMsg->header.Cmd = CMD_ID_SECTOR_BLANK_DATA;
  pMsg->u32SectorBlankStart = u32Start;
  pMsg->u32SectorBlankEnd = u32End;
  // A non-zero result means the mailbox did not take the message, so it is still owned here and
  // must be freed.
  if (RADAR_SEAM(L_MBOX_Send)(M_RADAR_DATA, pMsg, 3, 0) != 0) H_MEMORY_vFree(pMsg);
}

// The registration (1) or unregistration (0) with this unit's "SMAC" to an address, port 50112.
BOOLEAN SendRequest(U32 u32Address, U32 u32Flag) {
  U32 u32Mac = 0;
  H_DATABASE_bFetchU32(FCID("SMAC"), &u32Mac, nullptr, nullptr);
  radarRequestDataType request = {u32Flag, u32Mac};
  GMSG_ADDRESS Dst;
  GMSG_vMakeSocketAddress(&Dst, u32Address, RADAR_SERVER_TCP_PORT);
  return RADAR_NET_bSendRequest(&Dst, &request);
}

// Needs the stored server address and returns FALSE without one. It leaves that address in place,
// so a caller that forgets the master must clear it after this call, not before.
BOOLEAN T_RADAR_CLIENT_bUnregisterForNetworkData(void) {
  if (s_u32RadarServerIp == 0) return FALSE;
  const BOOLEAN bSent = SendRequest(s_u32RadarServerIp, 0);
  log_me("kbz T_RADAR_CLIENT_bUnregisterForNetworkData %s", bSent ? "sent" : "failed");
  return bSent;
}

// Uses the stored group text, so it has to run before that text is replaced. Without a joined
// group it does nothing.
void LeaveGroup(void) {
  if (s_bRegistered) RADAR_NET_bClientGroup(s_sMulticastIpAddress, FALSE);
  s_bRegistered = FALSE;
}

// The master's radar is not shared (or the task shuts down): the master is told, the group left,
// both timers cancelled.
void StopFollowing(void) {
  T_RADAR_CLIENT_bUnregisterForNetworkData();
  LeaveGroup();
  CancelTimer(SEMA_TIMER_RADAR_CLIENT_XMIT);
  CancelTimer(SEMA_TIMER_RADAR_CLIENT_HB);
  // From here on, database changes and timer events are ignored until another CMD_ID_RUN_SYSTEM
  // arrives.
  s_bRunSystemFlag = FALSE;
}

// Sends nothing unless the model is a pulse radar and the master's address is known. The local
// copy is left alone here; it changes when the master sends the setting.
void T_RADAR_CLIENT_vSendSettingToRadarServer(FOURCHARID id, U32 u32Value, BOOLEAN bValid) {
  if (!IsPulse(s_u32ModelCode) || s_RadarServerAddress.uAddr.Socket.u32Address == 0) return;
  RADAR_SETTING_CHANGE change = {CMD_ID_RADAR_SETTING_CHANGE, id, u32Value, bValid};
  if (!RADAR_NET_bSendClientSetting(&s_RadarServerAddress, &change)) return;
  // The id holds its first character in the lowest byte, so it is unpacked from the low end for
  // the log.
  const char c0 = static_cast<char>(id), c1 = static_cast<char>(id >> 8), c2 = static_cast<char>(id >> 16),
             c3 = static_cast<char>(id >> 24);
  // These two items carry float bits, which would be meaningless printed as an integer.
  if (id == FCID("SRPP") || id == FCID("CRRG"))
    log_me("kbz T_RADAR_CLIENT_vSendSettingToRadarServer %c%c%c%c %f", c0, c1, c2, c3,
           static_cast<double>(BitsFloat(u32Value)));
  else
    log_me("kbz T_RADAR_CLIENT_vSendSettingToRadarServer %c%c%c%c %d", c0, c1, c2, c3, static_cast<int>(u32Value));
}

// Reloads the copies from the database, then derives range, gain, STC, park position and maximum
// range from them. The order matters: the range index and the tables must be loaded before the
// values looked up with them.
void T_RADAR_CLIENT_vResetLocalItems(void) {
  auto fetch = [](FOURCHARID id, U32* p) {
    U32 v;
    // An item that cannot be fetched keeps its previous copy.
    if (H_DATABASE_bFetchU32(id, &v, nullptr, nullptr)) *p = v;
  };
  fetch(FCID("SRRI"), &s_u32RangeIdx);
  fetch(FCID("SRMC"), &s_u32ModelCode);
  for (U32 i = 0; i < 17; ++i) {
    fetch(U_RADAR_fcidTableItem('G', i), &s_GainTable[i]);
    fetch(U_RADAR_fcidTableItem('S', i), &s_STCTable[i]);
  }
  for (const char* pc : {"SRTR", "SRTP", "SRTD", "SRMB", "SRHA", "SRCT", "SRFT", "SRSB", "SRSE", "SRIR", "SRFC"})
    fetch(U_RADAR_fcidOf(pc), PlainCopy(U_RADAR_fcidOf(pc)));
  float f;
  if (H_DATABASE_bFetchFloat(FCID("SRPP"), &f, nullptr, nullptr)) s_fParkDegree = f;
  // The tables end at index 16; a larger stored index would read past them.
  if (s_u32RangeIdx > 16) s_u32RangeIdx = 16;
  s_fRangeInNM = U_RADAR_fConvertIdxToRange(static_cast<U8>(s_u32ModelCode), s_u32RangeIdx);
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), s_fRangeInNM, P_NORMAL);
  // Gain and STC are taken from the entry for the current range and written back, so "CRGN" and
  // "CRSC" agree with the tables.
  s_u32Gain = s_GainTable[s_u32RangeIdx];
  H_DATABASE_bUpdateValueU32(FCID("CRGN"), s_u32Gain, P_NORMAL);
  s_u32STC = s_STCTable[s_u32RangeIdx];
  H_DATABASE_bUpdateValueU32(FCID("CRSC"), s_u32STC, P_NORMAL);
  s_u32ParkPosition = U_RADAR_u32ParkPosition(s_fParkDegree);
  s_u32MaxOperationRange = U_RADAR_u32MaxOperationalRange(s_u32ModelCode);
}

// Ends one phase of timed transmission and starts the other. With a pause of 30, a tick while
// transmitting shows the standby message, arms the timer for 30000 ms and clears both flags; the
// next tick removes the message, arms the on time and sets them.
void T_RADAR_CLIENT_vHandleTimedTransmissionTimer(void) {
  // A semaphore signal still pending after the timer was cancelled must not start the cycle again.
  if (Timer(SEMA_TIMER_RADAR_CLIENT_XMIT)->pTimer == nullptr) return;
  // Read before the flags flip, because the message, the delay and the new state all depend on the
  // phase that has just ended.
  const BOOLEAN bWasTransmitting = s_bTimedTransmissionOn;
  T_RADAR_vLoadStandbyMessageLayer(bWasTransmitting);
  ArmTimer(SEMA_TIMER_RADAR_CLIENT_XMIT, (bWasTransmitting ? s_u32TimedTransmissionPause : s_u32TimedTransmissionOn) * 1000,
           0, "T_RADAR_CLIENT_vStart Timed Transmission Timer- Out of timers",
           "T_RADAR_CLIENT Timed Transmission - Out of timers");
  s_bTimedTransmissionOn = s_bTransmissionOn = bWasTransmitting ? FALSE : TRUE;
}

}  // namespace

BOOLEAN T_RADAR_CLIENT_bMakeIpFromString(const char* pcText, U32* pu32Address) {
  *pu32Address = 0;
  if (pcText == nullptr) return FALSE;
  U32 u32Result = 0, u32Part = 0, u32Digits = 0, u32Parts = 0;
  for (U32 i = 0;; ++i) {
    if (i >= 16) return FALSE;
    const char c = pcText[i];
    if (c >= '0' && c <= '9') {
      u32Part = u32Part * 10 + static_cast<U32>(c - '0');
      // Checked after every digit, so u32Part cannot grow large enough to overflow. Leading zeros
      // are read as decimal: "010" is 10.
      if (++u32Digits > 3 || u32Part > 255) return FALSE;
    } else if (c == '.' || c == '\0') {
      // Rejects an empty part, as in "1..2.3", and a fifth part, which would shift beyond 32 bits.
      if (u32Digits == 0 || u32Parts >= 4) return FALSE;
      u32Result |= u32Part << (8 * u32Parts);
      ++u32Parts;
      u32Part = u32Digits = 0;
      if (c == '\0') break;
    } else {
      return FALSE;
    }
  }
  // Catches texts that end early: "1.2.3" reaches the terminator with three parts.
  if (u32Parts != 4) return FALSE;
  *pu32Address = u32Result;
  return TRUE;
}

GMSG_MAP_INFO* T_RADAR_CLIENT_pMsgMapInfo(void) {
  // Static, so the returned pointer stays valid; the row with id 0 closes the table.
  static GMSG_MAP_INFO s_RADAR_CLIENT_MsgMapInfo[] = {
      {GMSG_ID_RADAR_SETTING_CHANGE, T_RADAR_CLIENT_bHandleSettingChange, &DT_RADAR_SETTING_CHANGE, nullptr, nullptr},
      {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr},
  };
  return s_RADAR_CLIENT_MsgMapInfo;
}

// Writes the defaults to the database and then reloads the local copies from it. Does nothing
// unless the current model copy is a pulse radar.
void T_RADAR_CLIENT_vSetDefaults(BOOLEAN bSetFactoryDefaults) {
  if (!IsPulse(s_u32ModelCode)) return;
  // A factory reset writes with normal priority, the start-up call with the default-setting
  // priority.
  const U32 prio = bSetFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  auto u32 = [prio](FOURCHARID id, U32 v) {
    H_DATABASE_bUpdateEverythingU32(id, v, prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  };
  auto flt = [prio](FOURCHARID id, float v) {
    H_DATABASE_bUpdateEverythingFloat(id, v, prio, D_FLOAT, nullptr, DB_NEVER_EXPIRES);
  };
  H_DATABASE_bUpdateEverythingBoolean(FCID("CRXM"), FALSE, prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FCID("CRXT"), FALSE, prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  struct Row {
    const char* pc;
    U32 v;
  };
  static const Row kRows[] = {{"SRTR", 30}, {"SRTP", 30}, {"SRTD", 166}, {"SRMB", 221}, {"CRGN", 128},
                              {"SRHA", 0},  {"CRAT", 0},  {"CRMT", 0},   {"SRCT", 0},   {"SRFT", 0},
                              {"SRSB", 0},  {"SRSE", 0},  {"SRIR", 0},   {"CRSC", 128}, {"SRFC", 0}};
  for (const Row& r : kRows) {
    // The string_view compares characters, whereas comparing two char pointers would compare
    // addresses. "SRPP" is written separately because it is a float and does not fit the U32 rows.
    if (r.pc == std::string_view("SRIR")) flt(FCID("SRPP"), 0.0f);
    u32(U_RADAR_fcidOf(r.pc), r.v);
  }
  flt(FCID("CRRG"), 0.125f);
  u32(FCID("SRRI"), 0);
  u32(FCID("SRMC"), 0);
  // The table items are written from the present copies, so this call does not replace their
  // values with constants.
  for (U32 i = 0; i < 17; ++i) {
    u32(U_RADAR_fcidTableItem('G', i), s_GainTable[i]);
    u32(U_RADAR_fcidTableItem('S', i), s_STCTable[i]);
  }
  u32(FCID("IRDR"), 0);
  T_RADAR_CLIENT_vResetLocalItems();
}

// Each call advances the connection by one step. Without a joined group it searches for a master
// and joins; on the next call it registers; later calls check that the same master is still
// advertised and that sweeps arrive. It returns early at each obstacle and relies on the heartbeat
// to call it again.
void T_RADAR_CLIENT_vSetupNetworkInterface(void) {
  if (!s_bRegistered) {
    // Stops settings from going to an earlier master while the search is on.
    s_RadarServerAddress.uAddr.Socket.u32Address = 0;
    char acOwn[16] = {};
    // Without an own address the network is unusable, so a running transmission is stopped and the
    // scanner reported as not present.
    if (!RADAR_NET_bOwnAddressText(acOwn)) {
      if (s_u32SystemState == 3 && s_bTransmissionOn) {
        T_RADAR_vToggleStopTransmission();
        s_eRadarState = RADAR_STATE_NOT_PRESENT;
        H_DATABASE_bUpdateValueU32(FCID("CRSE"), RADAR_STATE_NOT_PRESENT, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("IRDR"), RADAR_STATE_NOT_PRESENT, P_NORMAL);
      }
      return;
    }
    U32 u32Own = 0;
    // A unit that is the master has nobody to follow: it records its own address, passes on a
    // pending restart and joins no group.
    if (RADAR_NET_bIsRadarMaster(&u32Own)) {
      s_u32RadarServerIp = u32Own;
      if (s_bRadarRestartTransmissionMessage) RADAR_SEAM(L_SEMA_Signal)(SEMA_RADAR_RESTART_TRANSMIT);
      s_bRadarRestartTransmissionMessage = FALSE;
      return;
    }
    char acServer[16] = {}, acGroup[16] = {};
    U32 u32State = 0;
    if (!RADAR_SEAM(T_SLP_CLIENT_bFindRadarMasterService)(acServer, acGroup, &u32State)) return;
    // Forces termination, since both texts are parsed and logged as strings below.
    acServer[15] = acGroup[15] = '\0';
    U32 u32Server = 0, u32Group = 0;
    // The first address part is in the low byte, so the mask tests for the multicast range 224 to
    // 239: 239 is 0xEF and passes, 192 is 0xC0 and is refused.
    if (!T_RADAR_CLIENT_bMakeIpFromString(acServer, &u32Server) || u32Server == 0 ||
        !T_RADAR_CLIENT_bMakeIpFromString(acGroup, &u32Group) || (u32Group & 0xF0u) != 0xE0u) {
      log_me("kbz T_RADAR_CLIENT_vSetupNetworkInterface advertisement with address %s group %s ignored", acServer,
             acGroup);
      return;
    }
    if (std::strcmp(acServer, acOwn) == 0) return;  // T_RADAR_CLIENT_bNotSelf
    std::snprintf(s_sMulticastIpAddress, sizeof s_sMulticastIpAddress, "%s", acGroup);
    s_u32RadarMasterState = u32State;
    if (s_bRadarRestartTransmissionMessage) RADAR_SEAM(L_SEMA_Signal)(SEMA_RADAR_RESTART_TRANSMIT);
    s_bRadarRestartTransmissionMessage = FALSE;
    if (!s_bMailboxRegistered) {
      if (RADAR_NET_bClientPort(TRUE)) {
        s_bMailboxRegistered = TRUE;
        log_me("kbz T_RADAR_CLIENT_vSetupNetworkInterface network interface setup");
      } else {
        log_me("kbz T_RADAR_CLIENT_vSetupNetworkInterface ethernet ready, network interfce not set up");
      }
    }
    s_u32RadarServerIp = u32Server;
    log_me("kbz T_RADAR_CLIENT_vSetupNetworkInterface found radar service serverip %s", acServer);
    // If joining fails, s_bRegistered stays FALSE and the next tick begins again with the search.
    if (RADAR_NET_bClientGroup(s_sMulticastIpAddress, TRUE)) {
      s_bRegistered = TRUE;
      log_me("kbz T_RADAR_CLIENT_vSetupNetworkInterface added multicast from radar master");
    }
    return;
  }
  if (!s_bRadarSync) {
    // T_RADAR_CLIENT_bRegisterForNetworkData(s_u32RadarServerIp, 50112)
    log_me("kbz T_RADAR_CLIENT_bRegisterForNetworkData");
    if (s_RadarServerAddress.uAddr.Socket.u32Address != 0) {
      const BOOLEAN bSent = SendRequest(s_RadarServerAddress.uAddr.Socket.u32Address, 0);
      log_me("kbz T_RADAR_CLIENT_bRegisterForNetworkData unregister %s", bSent ? "sent" : "failed");
    }
    log_me("kbz  T_RADAR_CLIENT_bRegisterForNetworkData dest address 0x%x:%d", s_u32RadarServerIp, RADAR_SERVER_TCP_PORT);
    if (SendRequest(s_u32RadarServerIp, 1)) {
      log_me("kbz T_RADAR_CLIENT_bRegisterForNetworkData register with master");
      GMSG_vMakeSocketAddress(&s_RadarServerAddress, s_u32RadarServerIp, RADAR_SERVER_TCP_PORT);
    }
    s_bRadarSync = TRUE;  // T_RADAR_CLIENT_vSync
  }
  U32 u32Own = 0;
  const BOOLEAN bMaster = RADAR_NET_bIsRadarMaster(&u32Own);
  char acServer[16] = {}, acGroup[16] = {};
  U32 u32State = 0;
  // The result is not tested: acGroup starts zeroed, so a search that fills in nothing fails the
  // comparison below and counts as a lost master.
  if (!bMaster) RADAR_SEAM(T_SLP_CLIENT_bFindRadarMasterService)(acServer, acGroup, &u32State);
  acGroup[15] = '\0';
  if (bMaster || std::strcmp(acGroup, s_sMulticastIpAddress) != 0) {
    log_me("kbz T_RADAR_CLIENT_vSetupNetworkInterface  unregistering multicast from %s", s_sMulticastIpAddress);
    // Unregistering needs the server address and leaving needs the group text, so both run before
    // the state is cleared. The next tick then searches afresh.
    T_RADAR_CLIENT_bUnregisterForNetworkData();
    RADAR_NET_bClientPort(FALSE);
    LeaveGroup();
    s_bMailboxRegistered = FALSE;
    s_bRadarSync = FALSE;
    s_u32RadarServerIp = 0;
    s_bRadarRestartTransmissionMessage = TRUE;
    return;
  }
  // Acts when transmission is on, a radar view is showing and no sweep came for over 30 s. The
  // unsigned subtraction survives a wrap of the tick counter: from 4294967290 to 4 gives 10.
  if (s_bTransmissionOn && s_u32RadarTransmissionReceived != 0 &&
      RADAR_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)() - s_u32RadarTransmissionReceived > kReceptionWatchMs && InRadarView()) {
    // Leaving and joining again renews the group membership while the registration with the master
    // stays as it is.
    RADAR_NET_bClientGroup(s_sMulticastIpAddress, FALSE);
    RADAR_NET_bClientGroup(s_sMulticastIpAddress, TRUE);
    // Restarts the watch, so a stream that stays silent causes a rejoin after another 30 s and not
    // on every 10 s tick.
    s_u32RadarTransmissionReceived = RADAR_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
  }
}

// Applies a setting sent by the master. The local copy is set before the database, because the
// database reports the change back to this task; T_RADAR_CLIENT_vHandleNewData then finds both
// equal and does not echo it to the master.
void T_RADAR_CLIENT_vHandleSetting(const RADAR_SETTING_CHANGE* pChange) {
  const FOURCHARID id = pChange->FourCharId;
  const U32 v = pChange->dbValue;
  if (U32* pCopy = PlainCopy(id)) {
    *pCopy = v;
    H_DATABASE_bUpdateValueU32(id, v, P_NORMAL);
    if (id == FCID("SRSB") || id == FCID("SRSE")) {
      (id == FCID("SRSB") ? s_bSectorStartSet : s_bSectorEndSet) = TRUE;
      // Posts once both edges are in, in either order. If "SRSB" comes twice before "SRSE", the
      // later start is used.
      if (s_bSectorStartSet && s_bSectorEndSet) {
        s_bSectorStartSet = s_bSectorEndSet = FALSE;
        PostSectorBlank(s_u32SectorTransmissionOffStart, s_u32SectorTransmissionOffEnd);
      }
    }
    return;
  }
  if (id == FCID("CRRG")) {
    s_fRangeInNM = BitsFloat(v);
    H_DATABASE_bUpdateValueFloat(id, s_fRangeInNM, P_NORMAL);
  } else if (id == FCID("SRPP")) {
    s_fParkDegree = BitsFloat(v);
    // 360 and 0 degrees are the same direction; one form is kept so that comparison and park
    // position agree.
    if (s_fParkDegree == 360.0f) s_fParkDegree = 0.0f;
    H_DATABASE_bUpdateValueFloat(id, s_fParkDegree, P_NORMAL);
    s_u32ParkPosition = U_RADAR_u32ParkPosition(s_fParkDegree);
  } else if (id == FCID("CRSE")) {
    s_eRadarState = v;
    H_DATABASE_bUpdateValueU32(FCID("CRSE"), v, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("IRDR"), v, P_NORMAL);
  } else if (id == FCID("SRMC")) {
    // A zero model code is ignored and the model known so far remains.
    if (v == 0) return;
    s_u32ModelCode = v;
    if (IsPulse(v)) {
      H_DATABASE_bUpdateValueU32(FCID("SRMC"), v, P_NORMAL);
      s_u32MaxOperationRange = U_RADAR_u32MaxOperationalRange(v);
    } else {
      log_me("kbz T_RADAR_CLIENT_bHandleSettingChange model %u of the master is not shared", v);
      // Just pulse radars are followed over this link, so any other model ends the connection and
      // the task stops reacting to changes.
      StopFollowing();
    }
  } else if (id == FCID("CRXM")) {
    log_me("kbz T_RADAR_CLIENT_bHandleSettingChange Transmisison on/off %d", static_cast<int>(v));
    if (v == 1) {
      s_bTransmissionOn = TRUE;
      T_RADAR_vToggleStartTransmission();
      if (s_u32RadarMasterState == 4 && s_u32SystemState == 3) T_RADAR_vLoadSimMessageLayer(TRUE);
      // Starts the reception watch at once, so a stream that never begins is noticed too.
      s_u32RadarTransmissionReceived = RADAR_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
    } else {
      s_u32RadarTransmissionReceived = 0;
      s_bTimedTransmissionOn = s_bTransmissionOn = FALSE;
      T_RADAR_vToggleStopTransmission();
      T_RADAR_vLoadStandbyMessageLayer(FALSE);
      T_RADAR_vLoadSimMessageLayer(FALSE);
    }
    if (static_cast<U32>(s_bTransmissionOn) != v) RADAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
    H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), s_bTransmissionOn, P_NORMAL);
  } else if (id == FCID("CRXT")) {
    log_me("kbz T_RADAR_CLIENT_bHandleSettingChange CRXT %d", static_cast<int>(v));
    if (v == 1) {
      s_bTimedTransmissionOn = s_bTransmissionOn = TRUE;
      // With a pause of 0 there is no second phase: no timer is armed and transmission stays on.
      if (s_u32TimedTransmissionPause != 0) {
        ArmTimer(SEMA_TIMER_RADAR_CLIENT_XMIT, s_u32TimedTransmissionOn * 1000, 0,
                 "T_RADAR_CLIENT_vStart Timed Transmission Timer- Out of timers",
                 "T_RADAR_CLIENT Timed Transmission - Out of timers");
        s_bTimedTransmissionOn = TRUE;
      }
      T_RADAR_vToggleStartTransmission();
    } else {
      // Ends the timed cycle but leaves s_bTransmissionOn as it is; "CRXM" decides about that.
      s_bTimedTransmissionOn = FALSE;
      CancelTimer(SEMA_TIMER_RADAR_CLIENT_XMIT);
    }
    H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), s_bTimedTransmissionOn, P_NORMAL);
    if (static_cast<U32>(s_bTimedTransmissionOn) != v) RADAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  }
}

BOOLEAN T_RADAR_CLIENT_bHandleSettingChange(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo != nullptr && pMsgInfo->pStructMsg != nullptr)
    T_RADAR_CLIENT_vHandleSetting(static_cast<const RADAR_SETTING_CHANGE*>(pMsgInfo->pStructMsg));
  return TRUE;
}

// Forwards a local change when it differs from the master's last known value. With a gain copy of
// 50, a local 60 is sent; when the master then sends 60, the copy is updated first and the
// resulting notice stops here.
void T_RADAR_CLIENT_vHandleNewData(U32 id, U32 v, BOOLEAN bValid) {
  if (id == FCID("CVEW")) {
    s_eCurrentView = v;
    return;
  }
  if (id == FCID("SRMC")) return;
  bool bChanged;
  if (id == FCID("CRXM") || id == FCID("CRXT")) {
    RADAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
    bChanged = v != static_cast<U32>(id == FCID("CRXM") ? s_bTransmissionOn : s_bTimedTransmissionOn);
  } else if (id == FCID("SRPP") || id == FCID("CRRG")) {
    // The bits are converted so that both sides are compared as floats.
    bChanged = BitsFloat(v) != (id == FCID("SRPP") ? s_fParkDegree : s_fRangeInNM);
  } else if (const U32* pCopy = PlainCopy(id)) {
    bChanged = v != *pCopy;
  } else {
    return;
  }
  if (bChanged) T_RADAR_CLIENT_vSendSettingToRadarServer(id, v, bValid);
}

// Dispatches on the first byte: '{' is a sweep, '#' may hold a sector blank, '&' is dropped
// silently and others are logged. The frame stays the caller's, so whatever is passed on is
// copied.
void T_RADAR_CLIENT_vHandleStreamFrame(const U8* f, U32 n) {
  if (f == nullptr || n == 0) return;
  if (f[0] == '{') {
    // Noted before the view check, so sweeps arriving in other views keep the watch quiet and
    // returning to a radar view does not trigger a rejoin.
    s_u32RadarTransmissionReceived = RADAR_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
    if (!InRadarView()) return;
    // Decoding goes into this static buffer first, so a heap message is allocated just for
    // accepted frames.
    static MSG_RADAR_DATA s_Msg;
    if (RADAR_MSGS_eFrameToRadarData(f, n, &s_s32LastSweep, s_u32RangeIdx, s_u32Gain, &s_Msg) != RADAR_FRAME_ACCEPTED)
      return;
    auto* pMsg = static_cast<MSG_RADAR_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_RADAR_DATA)));
    std::memcpy(pMsg, &s_Msg, sizeof *pMsg);
    if (RADAR_SEAM(L_MBOX_Send)(M_RADAR_DATA, pMsg, 3, 0) != 0) H_MEMORY_vFree(pMsg);
  } else if (f[0] == '#') {
    U32 u32Start = 0, u32End = 0;
    // The length is tested before the second byte is read. Unlike sweeps, sector frames are
    // handled in every view.
    if (n >= 2 && f[1] == 0x9C &&
        RADAR_MSGS_bParseSectorBlank(f, n, static_cast<S32>(s_u32HeadingLineAdjustment), &u32Start, &u32End))
      PostSectorBlank(u32Start, u32End);
  } else if (f[0] != '&') {
    log_me("kbz T_RADAR_CLIENT_bHandleReceiveSUDP message type not handled 0x%02x", f[0]);
  }
}

void T_RADAR_CLIENT_vHandleTimer(SEMA sema) {
  if (sema == SEMA_TIMER_RADAR_CLIENT_XMIT) {
    T_RADAR_CLIENT_vHandleTimedTransmissionTimer();
  } else if (sema == SEMA_TIMER_RADAR_CLIENT_HB) {
    if (s_bRunSystemFlag && s_u32SystemState == 3) T_RADAR_CLIENT_vSetupNetworkInterface();
  }
}

// Puts the task back to its start state and leaves it waiting for CMD_ID_RUN_SYSTEM. With
// bPublishMailbox FALSE, neither the mailbox nor the item registrations are made, so the steps can
// be driven directly.
void T_RADAR_CLIENT_vInit(BOOLEAN bPublishMailbox) {
  if (bPublishMailbox &&
      H_DATABASE_bUpdateEverythingU32(FCID("TRDC"), M_RADAR_CLIENT, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES))
    Fatal(__LINE__, "Somebody else registered the RadarClient Task Maibox");
  // Cancelled before the state is reset, so a repeated call leaves no timer of the earlier run
  // active.
  CancelTimer(SEMA_TIMER_RADAR_CLIENT_XMIT);
  CancelTimer(SEMA_TIMER_RADAR_CLIENT_HB);
  s_u32ModelCode = 0;
  s_u32RangeIdx = 0;
  s_fRangeInNM = 0.125f;
  s_u32Gain = 50;
  s_u32TimedTransmissionOn = s_u32TimedTransmissionPause = 30;
  s_bTransmissionOn = s_bTimedTransmissionOn = FALSE;
  s_eRadarState = RADAR_STATE_NOT_PRESENT;
  s_u32SystemState = 0;
  s_eCurrentView = 0;
  s_u32RadarServerIp = 0;
  s_sMulticastIpAddress[0] = '\0';
  s_u32RadarMasterState = 0;
  std::memset(&s_RadarServerAddress, 0, sizeof s_RadarServerAddress);
  s_bRegistered = s_bMailboxRegistered = s_bRadarSync = FALSE;
  s_bRadarRestartTransmissionMessage = FALSE;
  s_u32RadarTransmissionReceived = 0;
  s_bSectorStartSet = s_bSectorEndSet = FALSE;
  s_s32LastSweep = -1;
  T_RADAR_CLIENT_vSetDefaults(FALSE);
  s_bRunSystemFlag = FALSE;
  if (bPublishMailbox) {
    static const char* const kItems[] = {"CVEW", "CRXM", "CRXT", "SRTR", "SRTP", "SRTD", "SRMB",
                                         "CRGN", "SRHA", "CRAT", "CRMT", "SRCT", "SRFT", "SRSB",
                                         "SRSE", "SRPP", "SRIR", "CRSC", "SRFC", "CRRG", "SRMC"};
    for (const char* pc : kItems) {
      const BOOLEAN bEvery = (U_RADAR_fcidOf(pc) == FCID("SRSB") || U_RADAR_fcidOf(pc) == FCID("SRSE") || U_RADAR_fcidOf(pc) == FCID("SRMC"));
      H_DATABASE_bRegisterForDataWithConditions(U_RADAR_fcidOf(pc), M_RADAR_CLIENT, TRUE, FALSE, bEvery);
    }
  }
  s_bTaskRunning = TRUE;
}

// Does not free the message itself; T_RADAR_CLIENT_vMain does so after the call.
void T_RADAR_CLIENT_vHandleMessage(void* pMessage) {
  auto* pHeader = static_cast<GENERIC_MESSAGE*>(pMessage);
  switch (pHeader->Cmd) {
    case CMD_ID_SHUTDOWN:
      // T_RADAR_CLIENT_vHandleShutdown
      StopFollowing();
      break;
    case CMD_ID_NEW_DATA:
      // Changes that come before the run message are dropped, which is why CMD_ID_RUN_SYSTEM
      // fetches what it needs itself.
      if (s_bRunSystemFlag) {
        const auto* pNew = static_cast<const MESSAGE_NEW_DATA*>(pMessage);
        T_RADAR_CLIENT_vHandleNewData(pNew->FourCharId, pNew->dbValue.u32Val, pNew->bValid);
      }
      break;
    case CMD_ID_RESET_POS:
      if (s_bRunSystemFlag) T_RADAR_CLIENT_vSetDefaults(TRUE);
      break;
    case CMD_ID_RUN_SYSTEM: {
      s_bRunSystemFlag = TRUE;
      U32 u32State = 0;
      H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr);
      s_u32SystemState = u32State;
      if (u32State == 3) {
        U32 v;
        // Earlier "CVEW" notices were ignored, so the view has to be read here or sweeps would be
        // judged by an outdated one.
        if (H_DATABASE_bFetchU32(FCID("CVEW"), &v, nullptr, nullptr)) s_eCurrentView = v;
        T_RADAR_CLIENT_vSetupNetworkInterface();
        // A repeated run message keeps the running heartbeat and its phase.
        if (Timer(SEMA_TIMER_RADAR_CLIENT_HB)->pTimer == nullptr)
          ArmTimer(SEMA_TIMER_RADAR_CLIENT_HB, kNetworkTickMs, kNetworkTickMs,
                   "T_RADAR_CLIENT_vStart Timer Client Network Timer- Out of timers",
                   "T_RADAR_CLIENT_vStart Timer Client Network Timer- Out of timers");
      } else {
        s_bRunSystemFlag = FALSE;
        s_bTaskRunning = FALSE;
      }
      break;
    }
    case CMD_ID_GMSG_RECEIVE:
      if (s_bTaskRunning)
        U_GMSG_bHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(pMessage));
      else
        U_GMSG_bSkipReceive(static_cast<MSG_GMSG_RECEIVE*>(pMessage));
      break;
    case CMD_ID_SUDP_IN_RECEIVE: {
      auto* pReceive = static_cast<MSG_SUDP_IN_RECEIVE*>(pMessage);
      if (s_bTaskRunning && pReceive->cpMessageBody != nullptr)
        T_RADAR_CLIENT_vHandleStreamFrame(pReceive->cpMessageBody, pReceive->u32MessageLength);
      // The body is a separate allocation and is freed here whether the frame was used or not.
      // Clearing the pointer keeps the message from carrying a dangling one.
      if (pReceive->cpMessageBody != nullptr) H_MEMORY_vFree(pReceive->cpMessageBody);
      pReceive->cpMessageBody = nullptr;
      break;
    }
    default:
      break;
  }
}

void T_RADAR_CLIENT_vMain(void) {
  T_RADAR_CLIENT_vInit(TRUE);
  static const SEMA waitList[] = {SEMA_MBOX_RADAR_CLIENT, SEMA_TIMER_RADAR_CLIENT_XMIT, SEMA_TIMER_RADAR_CLIENT_HB, 0};
  for (;;) {
    const SEMA fired = L_SEMA_WaitMultiple(waitList);
    if (fired == SEMA_MBOX_RADAR_CLIENT) {
      // Drains the mailbox before waiting again, so messages queued while another was being
      // handled are taken in the same pass.
      while (void* pMessage = L_MBOX_Receive(M_RADAR_CLIENT)) {
        T_RADAR_CLIENT_vHandleMessage(pMessage);
        H_MEMORY_vDumpMail(pMessage);
      }
    } else {
      T_RADAR_CLIENT_vHandleTimer(fired);
    }
  }
}

BOOLEAN T_RADAR_CLIENT_bJoined(void) { return s_bRegistered; }
BOOLEAN T_RADAR_CLIENT_bSynced(void) { return s_bRadarSync; }
BOOLEAN T_RADAR_CLIENT_bRunSystem(void) { return s_bRunSystemFlag; }
BOOLEAN T_RADAR_CLIENT_bTimerRunning(SEMA sema) {
  ClientTimer* t = Timer(sema);
  return t != nullptr && t->pTimer != nullptr ? TRUE : FALSE;
}
// The last armed delay in ms, also after the timer was cancelled; 0 if it was never armed or the
// semaphore is unknown.
U32 T_RADAR_CLIENT_u32TimerDelay(SEMA sema) {
  ClientTimer* t = Timer(sema);
  return t != nullptr ? t->u32Delay : 0;
}
U32 T_RADAR_CLIENT_u32ServerIp(void) { return s_u32RadarServerIp; }
U32 T_RADAR_CLIENT_u32TransmissionReceived(void) { return s_u32RadarTransmissionReceived; }
