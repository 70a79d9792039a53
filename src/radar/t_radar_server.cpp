/*
 * Drives the radar scanner from a single task and shares its picture and settings with client
 * units. The main loop waits on two mailboxes and five timers and hands each event to a handler
 * that works on the file-level state. Setting changes arrive from the data store, update the local
 * copy, go to the scanner as commands and then to the registered clients. Scanner frames move the
 * radar state and are passed to the data task and to the clients' multicast group. Nothing runs
 * until the run-system command has set the system state and the unit has proved to be radar
 * master.
 */
#include "radar/t_radar_server.h"

#include <cmath>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/gen/service_tables.h"
#include "core/net/u_gmsg.h"
#include "core/net/u_networkdest.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "net/t_ethernet_address.h"
#include "radar/radar_msgs.h"
#include "radar/radar_net.h"
#include "radar/radar_seams.h"
#include "radar/t_radar.h"
#include "radar/t_radar_overlay.h"
#include "radar/u_radar_server.h"

namespace {

constexpr const char* kSource = "./Working/SOURCE/t_radar_server";

// The default tables hold one entry per range index, 0 to 16. T_RADAR_SERVER_vSetGainSTCDefaults
// copies a gain and STC pair into the working tables, which are then changed in place, so the
// defaults stay constant.
const RADAR_DEFAULT_TABLE s_GainTableDefaults_MDS1 = {
    {71, 82, 102, 102, 102, 102, 102, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128}};
const RADAR_DEFAULT_TABLE s_STCTableDefaults_MDS1 = {
    {26, 26, 20, 20, 20, 20, 20, 170, 175, 175, 175, 175, 175, 175, 175, 175, 175}};
const RADAR_DEFAULT_TABLE s_GainTableDefaults_MDS10 = {
    {153, 163, 173, 173, 173, 189, 189, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200}};
const RADAR_DEFAULT_TABLE s_STCTableDefaults_MDS10 = {
    {15, 26, 20, 20, 20, 20, 20, 170, 175, 175, 175, 175, 175, 175, 175, 175, 175}};
const RADAR_DEFAULT_TABLE s_GainTableDefaults_MDS9 = {
    {46, 46, 51, 56, 64, 64, 71, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128}};
const RADAR_DEFAULT_TABLE s_STCTableDefaults_MDS9 = {
    {13, 13, 13, 26, 26, 26, 26, 170, 175, 175, 175, 175, 175, 175, 175, 175, 175}};

// Fixed values that the set-up sequences send to the scanner. No store item changes them, unlike
// the variables below.
constexpr U32 s_u32SweepDataResolution = 512;
constexpr U32 s_u32SweepsPerRotation = 1024;
constexpr U32 s_u32VideoLevel = 4;
constexpr U32 s_u32SweepsPerPacket = 4;
constexpr U32 s_u32TransferMode = 34;
constexpr U32 s_u32ImageSize = 480;
constexpr U32 s_u32PulseWidth = 0;
constexpr U32 s_u32Heading = 72;
constexpr U32 s_u32Bearing = 0;
constexpr U32 s_u32TrailSetting = 0;
constexpr U32 s_u32EXP = 0;
constexpr U32 s_u32Broadcast = 0;
constexpr U32 s_u32AntennaSpeed = 0;
constexpr U32 s_u32DemoMode = 0;

// 0 until a model comes from the store, a scanner reply or the simulation. Much of the server
// depends on it: defaults and the burst to a new client are given only for a model that IsPulse
// accepts.
U32 s_u32ModelCode = 0;
// Indexes the two 17-entry tables, so the code that loads or converts it clamps it to 16.
U32 s_u32RangeIdx = 0;
// Travels to the clients and through new-data messages as the bit pattern of the float, not as a
// converted number.
float s_fRangeInNM = 0.125f;
// Highest range index the model allows; a requested range beyond it is pulled back to this index.
U32 s_u32MaxOperationRange = 13;
U32 s_u32Gain = 50;
U32 s_u32STC = 0;
U32 s_u32FTC = 0;
U32 s_u32IR = 0;
U32 s_u32CoarseTune = 0, s_u32FineTune = 0;
U32 s_u32MainBangSuppression = 0;
U32 s_u32TriggerDelay = 0;
U32 s_u32HeadingLineAdjustment = 0;
U32 s_u32SectorTransmissionOffStart = 0, s_u32SectorTransmissionOffEnd = 0;
// Mark which end of the blanked sector has arrived. The scanner gets the sector only when both are
// set, then both are cleared.
BOOLEAN s_bSectorTransmissionStartSet = FALSE, s_bSectorTransmissionEndSet = FALSE;
float s_fParkDegree = 0.0f;
U32 s_u32ParkPosition = 0;
U32 s_u32TimedTransmissionOn = 30, s_u32TimedTransmissionPause = 30;
BOOLEAN s_bTransmissionOn = FALSE;
// Also serves as the phase of the timed cycle: TRUE while transmitting, FALSE in the pause,
// although the cycle's timer is still armed then.
BOOLEAN s_bTimedTransmissionOn = FALSE;
// Compared with < as well as ==, so the order of the enumeration matters: states below
// RADAR_STATE_AUTO_TUNING_START are those from which tuning may start at once.
RADAR_STATE s_eRadarState = RADAR_STATE_NOT_PRESENT;
// Last value of CCST, read on the run-system command. 3 means a live scanner, 4 and 6 mean
// simulation.
U32 s_u32SystemState = 0;
U32 s_eCurrentView = 0;
RADAR_DEFAULT_TABLE s_GainTable = s_GainTableDefaults_MDS9;
RADAR_DEFAULT_TABLE s_STCTable = s_STCTableDefaults_MDS9;
// Gates new data, resets and client messages. It is set by the run-system command and cleared by
// shutdown or by a model that is not a pulse radar.
BOOLEAN s_bRunSystemFlag = FALSE;
// Starts TRUE because the main mailbox handler drops commands while it is FALSE, and the first
// run-system command must get through to find out the real role.
BOOLEAN s_bRadarMaster = TRUE;
BOOLEAN s_bSimulateRadarData = FALSE;
BOOLEAN s_bIgnoreScanner = FALSE;  // simulating: scanner datagrams are not read
FILE* s_pRadarPlaybackFile = nullptr;
// Second of the last '#' or '{' frame. 0 means there is nothing to time out: no reply yet, or the
// loss has already been reported.
U32 s_u32RadarLastResponse = 0;
// Second at which auto tune began; 0 means no time limit is running.
U32 s_u32AutoTuneStartTime = 0;
U32 s_u32RadarMulticastIpAddress = 0;
// Null until this unit has registered its ports as master; the functions that use it test for that
// first.
void* s_pNetworkDestinations = nullptr;
U32 s_u32RadarMasterIP = 0;
// Stays set when the master role is lost and when the task state is initialised again, so the
// ports are not registered twice.
BOOLEAN s_bPortsRegistered = FALSE;
// TRUE makes the next successful master check run the start-up steps. Losing the master role sets
// it again.
BOOLEAN s_bFirstActivation = TRUE;
// Sweep position carried from one picture frame to the next by the frame conversion; -1 means no
// sweep seen yet.
S32 s_s32LastSweep = -1;
U8 s_nSystemErrorMask = 0, s_nImageErrorMask = 0;
U8 s_SensorIP[4] = {}, s_SubnetMask[4] = {};

// The five timers by semaphore.
struct ServerTimer {
  SEMA sema;
  // Null means not running; the start and cancel functions rely on this alone.
  TIMER_INFO* pTimer;
  // Keeps the last delay used, even after the timer is cancelled.
  U32 u32Delay;
  const char* pcFailure;
};
ServerTimer s_aTimers[] = {
    {SEMA_TIMER_RADAR_WARMUP, nullptr, 0, "T_RADAR_SERVER_vStart Timer Warmup Timer- Out of timers"},
    {SEMA_TIMER_RADAR_HEARTBEAT, nullptr, 0, "T_RADAR_SERVER_vStartTimer Heartbeat TImer - Out of timers"},
    {SEMA_TIMER_RADAR_PLAYBACK, nullptr, 0, "T_RADAR_SERVER_vStart Timer Playback Timer- Out of timers"},
    {SEMA_TIMER_RADAR_SERVER_HB, nullptr, 0, "T_RADAR_SERVER_vStart Server network Timer- Out of timers"},
    {SEMA_TIMER_RADAR_XMIT, nullptr, 0, "T_RADAR_SERVER TImed Transmission - Out of timers"},
};

// Client blocks by handle (the table's user word is the handle, 1 to 20).
radarClientData* s_apClientBlocks[NETWORKDEST_SLOTS + 1] = {};

// Gives null for a semaphore that is not in the table. Callers that pass SEMA_TIMER_RADAR_XMIT use
// the result unchecked, so that entry must stay in the table.
ServerTimer* Timer(SEMA sema) {
  for (auto& t : s_aTimers)
    if (t.sema == sema) return &t;
  return nullptr;
}

// Callers go on to use the pointer whose absence they report, so this depends on the reset not
// coming back.
[[noreturn]] void Fatal(int line, const char* text) {
  ERROR_error(kSource, line, text);
  U_RESET_vReset(0, 0);
}

// A timer that already exists is left alone: its countdown is not restarted and a new period is
// not taken. Callers may therefore repeat the start freely, but must cancel first to change the
// period.
void T_RADAR_SERVER_vStartTimer(U32 u32DelayTime, U32 u32RunTime, int nSema) {
  ServerTimer* t = Timer(nSema);
  if (t == nullptr || t->pTimer != nullptr) return;
  t->pTimer = L_TIMER_Allocate();
  if (t->pTimer == nullptr) Fatal(__LINE__, t->pcFailure);
  L_TIMER_Start(t->pTimer, u32DelayTime, u32RunTime, nSema);
  t->u32Delay = u32DelayTime;
  log_me("kbz [%d] %s timer of semaphore %d: %u ms, then every %u ms", __LINE__, "T_RADAR_SERVER_vStartTimer", nSema,
         u32DelayTime, u32RunTime);
}

// May be called for a timer that is not running. Clearing the pointer is what lets a later start
// allocate a new timer.
void T_RADAR_SERVER_vCancelTimer(int nSema) {
  ServerTimer* t = Timer(nSema);
  if (t == nullptr || t->pTimer == nullptr) return;
  L_TIMER_Stop(t->pTimer);
  L_TIMER_Release(t->pTimer);
  t->pTimer = nullptr;
}

// Includes the master check timer, so after this the unit does not look at its role again until
// another run-system command.
void CancelAllTimers(void) {
  for (SEMA s : {SEMA_TIMER_RADAR_HEARTBEAT, SEMA_TIMER_RADAR_WARMUP, SEMA_TIMER_RADAR_PLAYBACK, SEMA_TIMER_RADAR_XMIT,
                 SEMA_TIMER_RADAR_SERVER_HB})
    T_RADAR_SERVER_vCancelTimer(s);
}

// Copies the bytes so that the value survives transport in an integer field: 0.125 becomes
// 0x3E000000, whereas a cast would give 0. BitsFloat reverses it.
U32 FloatBits(float f) {
  U32 u;
  std::memcpy(&u, &f, 4);
  return u;
}
float BitsFloat(U32 u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
bool IsPulse(U32 model) { return U_RADAR_SERVER_bIsPulsaRadar(model) != 0; }
bool Simulating(void) { return s_u32SystemState == 4 || s_u32SystemState == 6; }
// The views that show the radar picture; elsewhere the data task drops every spoke.
bool RadarPictureShown(void) { return s_eCurrentView == 160 || s_eCurrentView == 57; }
// Asking the table for its first entry is enough, so the walk stops there.
bool ClientLinked(void) {
  if (s_pNetworkDestinations == nullptr) return false;
  U32 u32Index = 0, u32User = 0;
  return U_NETWORKDEST_gapNext(s_pNetworkDestinations, &u32Index, &u32User) != nullptr;
}

// The simulation's recording plays (one record every 20 ms) only while it transmits and someone
// sees it: this unit shows a radar picture or a client unit is linked. Otherwise the timer rests
// and the recording waits where it stopped, so this task, the data task and the timer thread
// sleep.
void PacePlayback(void) {
  if (Simulating() && s_bTransmissionOn && (RadarPictureShown() || ClientLinked())) {
    T_RADAR_SERVER_vStartTimer(20, 20, SEMA_TIMER_RADAR_PLAYBACK);
  } else {
    T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_PLAYBACK);
  }
}

// The server's copy of an item, as it travels.
U32 CopyOf(FOURCHARID id) {
  for (U32 i = 0; i < 17; ++i) {
    if (id == U_RADAR_fcidTableItem('G', i)) return s_GainTable.Data[i];
    if (id == U_RADAR_fcidTableItem('S', i)) return s_STCTable.Data[i];
  }
  if (id == FCID("CRSE")) return s_eRadarState;
  if (id == FCID("SRMC")) return s_u32ModelCode;
  if (id == FCID("CRXM")) return s_bTransmissionOn ? 1 : 0;
  if (id == FCID("CRXT")) return s_bTimedTransmissionOn ? 1 : 0;
  if (id == FCID("SRIR")) return s_u32IR;
  if (id == FCID("SRHA")) return s_u32HeadingLineAdjustment;
  if (id == FCID("SRPP")) return FloatBits(s_fParkDegree);
  if (id == FCID("CRSC")) return s_u32STC;
  if (id == FCID("SRFC")) return s_u32FTC;
  if (id == FCID("CRRG")) return FloatBits(s_fRangeInNM);
  if (id == FCID("SRRI")) return s_u32RangeIdx;
  if (id == FCID("SRCT")) return s_u32CoarseTune;
  if (id == FCID("SRFT")) return s_u32FineTune;
  if (id == FCID("SRSB")) return s_u32SectorTransmissionOffStart;
  if (id == FCID("SRSE")) return s_u32SectorTransmissionOffEnd;
  if (id == FCID("SRTR")) return s_u32TimedTransmissionOn;
  if (id == FCID("SRTP")) return s_u32TimedTransmissionPause;
  if (id == FCID("SRTD")) return s_u32TriggerDelay;
  if (id == FCID("SRMB")) return s_u32MainBangSuppression;
  if (id == FCID("CRGN")) return s_u32Gain;
  return 0;
}

// Works on a copy of the address so that the port change does not alter the entry in the client
// table.
void SendSettingTo(const GMSG_ADDRESS* pClient, FOURCHARID id, U32 u32Value) {
  GMSG_ADDRESS Dst = *pClient;
  Dst.uAddr.Socket.u32Port = RADAR_CLIENT_PORT;
  RADAR_SETTING_CHANGE change = {CMD_ID_RADAR_SETTING_CHANGE, id, u32Value, TRUE};
  RADAR_NET_bSendSetting(&Dst, &change);
}

// One setting change of the item (the server's copy) to every client.
void T_RADAR_SERVER_vSendSettingsAll(FOURCHARID id) {
  if (s_pNetworkDestinations == nullptr) return;
  U32 u32Index = 0, u32User = 0;
  while (GMSG_ADDRESS* pAddr = U_NETWORKDEST_gapNext(s_pNetworkDestinations, &u32Index, &u32User)) {
    SendSettingTo(pAddr, id, CopyOf(id));
  }
}

// The local copy is set first because the message to the clients reads it. The state is stored
// under two items, CRSE and IRDR; the task registers for neither, so these writes do not come back
// as new data.
void T_RADAR_SERVER_vSetRadarState(RADAR_STATE eState) {
  s_eRadarState = eState;
  H_DATABASE_bUpdateValueU32(FCID("CRSE"), eState, P_NORMAL);
  T_RADAR_SERVER_vSendSettingsAll(FCID("CRSE"));
  H_DATABASE_bUpdateValueU32(FCID("IRDR"), eState, P_NORMAL);
}

void WriteTables(void) {
  for (U32 i = 0; i < 17; ++i) {
    H_DATABASE_bUpdateValueU32(U_RADAR_fcidTableItem('G', i), s_GainTable.Data[i], P_NORMAL);
    H_DATABASE_bUpdateValueU32(U_RADAR_fcidTableItem('S', i), s_STCTable.Data[i], P_NORMAL);
  }
}

// Replaces both tables only when the model differs, so a scanner that reports the same model again
// does not wipe the entries the user has tuned. A model other than the two tested gets the MDS9
// tables.
void T_RADAR_SERVER_vSetGainSTCDefaults(U32 u32SavedModel, U32 u32Model) {
  if (u32SavedModel == u32Model) return;
  if (u32Model == RADAR_MODEL_PULSA_6) {
    s_GainTable = s_GainTableDefaults_MDS1;
    s_STCTable = s_STCTableDefaults_MDS1;
  } else if (u32Model == RADAR_MODEL_PULSA_10) {
    s_GainTable = s_GainTableDefaults_MDS10;
    s_STCTable = s_STCTableDefaults_MDS10;
  } else {
    s_GainTable = s_GainTableDefaults_MDS9;
    s_STCTable = s_STCTableDefaults_MDS9;
  }
  WriteTables();
  // The extra clamp keeps the access inside the 17 entries whatever the index holds at this
  // moment.
  const U32 i = s_u32RangeIdx < 17 ? s_u32RangeIdx : 16;
  // Only the store is written; s_u32Gain and s_u32STC follow when these items come back through
  // T_RADAR_SERVER_vHandleNewData.
  H_DATABASE_bUpdateValueU32(FCID("CRGN"), s_GainTable.Data[i], P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("CRSC"), s_STCTable.Data[i], P_NORMAL);
}


// Loads the local copies from the store, then derives the rest. An item the store cannot supply
// leaves the current copy as it is. Range index, model and tables must come first, because range,
// gain, STC and the maximum range are worked out from them.
void T_RADAR_SERVER_vResetLocalItems(void) {
  auto fetch = [](const char* pc, U32* p) {
    U32 v;
    if (H_DATABASE_bFetchU32(U_RADAR_fcidOf(pc), &v, nullptr, nullptr)) *p = v;
  };
  fetch("SRRI", &s_u32RangeIdx);
  fetch("SRMC", &s_u32ModelCode);
  for (U32 i = 0; i < 17; ++i) {
    U32 v;
    if (H_DATABASE_bFetchU32(U_RADAR_fcidTableItem('G', i), &v, nullptr, nullptr)) s_GainTable.Data[i] = v;
    if (H_DATABASE_bFetchU32(U_RADAR_fcidTableItem('S', i), &v, nullptr, nullptr)) s_STCTable.Data[i] = v;
  }
  fetch("SRTR", &s_u32TimedTransmissionOn);
  fetch("SRTP", &s_u32TimedTransmissionPause);
  fetch("SRTD", &s_u32TriggerDelay);
  fetch("SRMB", &s_u32MainBangSuppression);
  fetch("SRHA", &s_u32HeadingLineAdjustment);
  fetch("SRCT", &s_u32CoarseTune);
  fetch("SRFT", &s_u32FineTune);
  fetch("SRSB", &s_u32SectorTransmissionOffStart);
  fetch("SRSE", &s_u32SectorTransmissionOffEnd);
  float f;
  if (H_DATABASE_bFetchFloat(FCID("SRPP"), &f, nullptr, nullptr)) s_fParkDegree = f;
  fetch("SRIR", &s_u32IR);
  fetch("SRFC", &s_u32FTC);
  // Must come before the table look-ups below, since the stored index is not checked elsewhere on
  // this path.
  if (s_u32RangeIdx > 16) s_u32RangeIdx = 16;
  s_fRangeInNM = U_RADAR_fConvertIdxToRange(static_cast<U8>(s_u32ModelCode), s_u32RangeIdx);
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), s_fRangeInNM, P_NORMAL);
  // Gain and STC are not read from their own items: the table entry for the current range wins and
  // is written back. With range index 3 and a table entry of 56, the gain becomes 56.
  s_u32Gain = s_GainTable.Data[s_u32RangeIdx];
  H_DATABASE_bUpdateValueU32(FCID("CRGN"), s_u32Gain, P_NORMAL);
  s_u32STC = s_STCTable.Data[s_u32RangeIdx];
  H_DATABASE_bUpdateValueU32(FCID("CRSC"), s_u32STC, P_NORMAL);
  s_u32ParkPosition = U_RADAR_u32ParkPosition(s_fParkDegree);
  s_u32MaxOperationRange = U_RADAR_u32MaxOperationalRange(s_u32ModelCode);
  U32 u32State;
  if (H_DATABASE_bFetchU32(FCID("CRSE"), &u32State, nullptr, nullptr)) s_eRadarState = static_cast<RADAR_STATE>(u32State);
}

// Writes the defaults to the store and then reloads the local copies from it. It does nothing for
// a model that is not a pulse radar. The flag only selects the priority of the writes; the values
// are the same.
void T_RADAR_SERVER_vSetDefaults(BOOLEAN bSetFactoryDefaults) {
  if (!IsPulse(s_u32ModelCode)) return;
  const U32 prio = bSetFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  auto u32 = [prio](const char* pc, U32 v) {
    H_DATABASE_bUpdateEverythingU32(U_RADAR_fcidOf(pc), v, prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  };
  auto flt = [prio](const char* pc, float v) {
    H_DATABASE_bUpdateEverythingFloat(U_RADAR_fcidOf(pc), v, prio, D_FLOAT, nullptr, DB_NEVER_EXPIRES);
  };
  auto boo = [prio](const char* pc, BOOLEAN v) {
    H_DATABASE_bUpdateEverythingBoolean(U_RADAR_fcidOf(pc), v, prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  };
  log_me("kbz [%d] %s CRXM\n", __LINE__, "T_RADAR_SERVER_vSetDefaults");
  boo("CRXM", FALSE);
  boo("CRXT", FALSE);
  u32("SRTR", 30);
  u32("SRTP", 30);
  u32("SRTD", 166);
  u32("SRMB", 221);
  u32("CRGN", 128);
  u32("SRHA", 0);
  u32("CRAT", 0);
  u32("CRMT", 0);
  u32("SRCT", 0);
  u32("SRFT", 0);
  u32("SRSB", 0);
  u32("SRSE", 0);
  flt("SRPP", 0.0f);
  u32("SRIR", 0);
  u32("CRSC", 128);
  u32("SRFC", 0);
  flt("CRRG", 0.125f);
  u32("SRRI", 0);
  // A simulated model was set by the server itself and no scanner will report it again; a 0 here
  // would be read back by the reload below and lose it.
  if (!s_bSimulateRadarData) {
    log_me("kbz [%d] %s SRMC\n", __LINE__, "T_RADAR_SERVER_vSetDefaults");
    u32("SRMC", 0);
  }
  // Writes the working tables, not the constant defaults, so the model must have chosen them
  // beforehand.
  for (U32 i = 0; i < 17; ++i) {
    H_DATABASE_bUpdateEverythingU32(U_RADAR_fcidTableItem('G', i), s_GainTable.Data[i], prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(U_RADAR_fcidTableItem('S', i), s_STCTable.Data[i], prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  u32("IRDR", 0);
  // Also replaces the 128 written above for gain and STC. With the MDS1 tables and range index 0
  // read back, CRGN ends as 71 and CRSC as 26.
  T_RADAR_SERVER_vResetLocalItems();
  // Comes last because CRXM was set to FALSE above; a simulation is meant to go on transmitting
  // after its defaults are set.
  if (s_bSimulateRadarData) boo("CRXM", TRUE);
}

// Sends the scanner the complete set of operating values from the constants and local copies, so
// those copies must be up to date. It leaves the radar state at READY; a caller that wants another
// state has to set it afterwards.
void T_RADAR_SERVER_vSetupForTransmission(void) {
  U_RADAR_SERVER_vOnAutoGainPreset(11);
  U_RADAR_SERVER_vOnManualGainPreset(11);
  U_RADAR_SERVER_vOnAutoSTCPreset(0);
  U_RADAR_SERVER_vOnManualSTCPreset(0);
  U_RADAR_SERVER_vOnHarborSTCPreset(0);
  U_RADAR_SERVER_vOnSTCCurvePreset(4);
  U_RADAR_SERVER_vOnMainBangSuppression(s_u32MainBangSuppression);
  U_RADAR_SERVER_vOnUnknown1(6);
  U_RADAR_SERVER_vOnRadarData(s_u32SweepDataResolution, s_u32SweepsPerRotation, s_u32VideoLevel, s_u32SweepsPerPacket);
  U_RADAR_SERVER_vOnSetTransferMode(s_u32TransferMode);
  U_RADAR_SERVER_vOnSetImageSize(s_u32ImageSize);
  U_RADAR_SERVER_vOnSetPulseWidth(s_u32PulseWidth);
  U_RADAR_SERVER_vOnSetOpRange(s_u32RangeIdx);
  U_RADAR_SERVER_vOnManualTuneEnd();
  U_RADAR_SERVER_vOnSetIR(s_u32IR);
  U_RADAR_SERVER_vOnEXPOnOff(s_u32EXP);
  U_RADAR_SERVER_vOnDirectionMode(s_u32Heading);
  U_RADAR_SERVER_vOnBearing(s_u32Bearing);
  U_RADAR_SERVER_vOnTrailSetting(s_u32TrailSetting);
  U_RADAR_SERVER_vOnBroadcastSetting(s_u32Broadcast);
  U_RADAR_SERVER_vOnAutoGain(0);
  U_RADAR_SERVER_vOnAutoSTC_FTC(0);
  U_RADAR_SERVER_vOnSetGain(s_u32Gain);
  U_RADAR_SERVER_vOnSetSTC(s_u32STC);
  U_RADAR_SERVER_vOnSetFTC(s_u32FTC);
  U_RADAR_SERVER_vOnTriggerDelay(s_u32TriggerDelay);
  U_RADAR_SERVER_vOnHeadingLineAdjustment(s_u32HeadingLineAdjustment);
  T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
  // The last argument is the heading line adjustment taken backwards round a turn of 1024 steps:
  // an adjustment of 24 gives 1000. The adjustment must not exceed 1024, because the subtraction
  // is unsigned.
  U_RADAR_SERVER_vOnSectorTransmissionOff(s_u32SectorTransmissionOffStart, s_u32SectorTransmissionOffEnd,
                                          1024 - s_u32HeadingLineAdjustment);
}

// Configures a scanner that has just appeared or finished warming up. Callers set STANDBY first;
// the closing set-up step then moves the state on to READY.
void T_RADAR_SERVER_vPostWarmUpProcessing(void) {
  U_RADAR_SERVER_vOnRadarData(s_u32SweepDataResolution, s_u32SweepsPerRotation, s_u32VideoLevel, s_u32SweepsPerPacket);
  U_RADAR_SERVER_vOnSetTransferMode(s_u32TransferMode);
  U_RADAR_SERVER_vOnSetImageSize(s_u32ImageSize);
  U_RADAR_SERVER_vOnDefaultUnknown_62();
  U_RADAR_SERVER_vOnAntennaRotationSpeed(s_u32AntennaSpeed);
  U_RADAR_SERVER_vOnDemoMode(s_u32DemoMode);
  U_RADAR_SERVER_vOnBroadcastSetting(s_u32Broadcast);
  U_RADAR_SERVER_vOnDefaultUnknown_9b();
  U_RADAR_SERVER_vOnDefaultUnknown_fb();
  U_RADAR_SERVER_vOnDefaultUnknown_fc();
  U_RADAR_SERVER_vPresetValuesRequest();
  T_RADAR_SERVER_vSetupForTransmission();
}

// The start time is recorded only if the tune really started. The heartbeat timer and the 0xAB
// reply use it to declare failure after more than 20 seconds.
void StartAutoTune(void) {
  if (U_RADAR_SERVER_bAutoTuneStart()) {
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_AUTO_TUNE);
    s_u32AutoTuneStartTime = T_RADAR_u32Now();
  } else {
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
  }
}

// The receiver takes over the message when the send returns 0; otherwise it is still ours and must
// be freed here.
void PostSectorBlank(U32 u32Start, U32 u32End) {
  auto* pMsg = static_cast<MSG_SECTOR_BLANK_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_SECTOR_BLANK_DATA)));
  std::memset(pMsg, 0, sizeof *pMsg);
  pMsg->header.Cmd = CMD_ID_SECTOR_BLANK_DATA;
  pMsg->u32SectorBlankStart = u32Start;
  pMsg->u32SectorBlankEnd = u32End;
  if (RADAR_SEAM(L_MBOX_Send)(M_RADAR_DATA, pMsg, 3, 0) != 0) H_MEMORY_vFree(pMsg);
}

// Sends a heap copy because callers keep one static message and overwrite it with the next frame.
void PostRadarData(const MSG_RADAR_DATA* pSource) {
  auto* pMsg = static_cast<MSG_RADAR_DATA*>(H_MEMORY_pvMalloc(sizeof(MSG_RADAR_DATA)));
  std::memcpy(pMsg, pSource, sizeof *pMsg);
  if (RADAR_SEAM(L_MBOX_Send)(M_RADAR_DATA, pMsg, 3, 0) != 0) H_MEMORY_vFree(pMsg);
}

// A scanner frame to the clients' multicast group, while any client is registered.
void ForwardToClients(const U8* pu8Frame, U32 u32Len) {
  if (s_pNetworkDestinations == nullptr || u32Len == 0) return;
  U32 u32Index = 0, u32User = 0;
  // Checked before allocating, so without clients a frame costs no copy.
  if (U_NETWORKDEST_gapNext(s_pNetworkDestinations, &u32Index, &u32User) == nullptr) return;
  U8* pCopy = static_cast<U8*>(H_MEMORY_pvMallocNoWait(u32Len));
  // Picture frames keep coming, so one is dropped here when memory is short.
  if (pCopy == nullptr) return;
  std::memcpy(pCopy, pu8Frame, u32Len);
  // On success the copy belongs to the network side; it is freed here only on failure.
  if (!RADAR_NET_bForwardToGroup(pCopy, u32Len, s_u32RadarMulticastIpAddress)) H_MEMORY_vFree(pCopy);
}

void SetModelCode(U32 u32Model) {
  // Keeps the previous code for the comparison that decides whether the gain and STC tables are
  // replaced.
  const U32 u32Old = s_u32ModelCode;
  s_u32ModelCode = u32Model;
  H_DATABASE_bUpdateValueU32(FCID("SRMC"), u32Model, P_NORMAL);
  s_u32MaxOperationRange = U_RADAR_u32MaxOperationalRange(u32Model);
  T_RADAR_SERVER_vSetGainSTCDefaults(u32Old, u32Model);
}

// Handles a changed CRXM: 1 switches on, any other value switches off. With a live scanner the
// ACTIVE or READY state follows from the scanner's own replies; in simulation no one replies, so
// it is set here.
void HandleTransmission(U32 u32Value) {
  log_me("kbz [%d] %s CRXM\n", __LINE__, "T_RADAR_SERVER_vHandleNewData");
  if (u32Value == 1) {
    T_RADAR_SERVER_vSetupForTransmission();
    // Has to precede PacePlayback, which starts the playback timer only while this flag is TRUE.
    s_bTransmissionOn = TRUE;
    if (s_u32SystemState == 3) {
      U_RADAR_SERVER_vStartTransmission();
    } else if (Simulating()) {
      PacePlayback();
      // After the set-up call above, which leaves the state at READY.
      T_RADAR_SERVER_vSetRadarState(RADAR_STATE_ACTIVE);
    }
  } else {
    if (s_u32SystemState == 3) {
      U_RADAR_SERVER_bStopTransmission();
    } else if (Simulating()) {
      T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_PLAYBACK);
      T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
    }
    s_bTimedTransmissionOn = s_bTransmissionOn = FALSE;
    T_RADAR_vLoadStandbyMessageLayer(FALSE);
  }
  log_me("kbz [%d] %s CRXM\n", __LINE__, "T_RADAR_SERVER_vHandleNewData");
}

// Arms a single shot (run time 0). It reuses the timer it already holds, since
// T_RADAR_SERVER_vStartTimer would ignore a second start and the on and pause times can differ.
void ArmTimedTransmission(U32 u32Ms) {
  ServerTimer* t = Timer(SEMA_TIMER_RADAR_XMIT);
  if (t->pTimer == nullptr) {
    t->pTimer = L_TIMER_Allocate();
    if (t->pTimer == nullptr) Fatal(__LINE__, "T_RADAR_SERVER TImed Transmission - Out of timers");
  }
  if (L_TIMER_Start(t->pTimer, u32Ms, 0, SEMA_TIMER_RADAR_XMIT) == nullptr)
    Fatal(__LINE__, "T_RADAR_SERVER Timed Transmission - Out of timers");
  t->u32Delay = u32Ms;
}

// Begins or ends the timed cycle. Ending it only cancels the timer and clears the flag; the
// transmission itself is controlled through CRXM.
void T_RADAR_SERVER_vStartTimedTransmission(U32 u32Value) {
  if (u32Value == 1) {
    T_RADAR_SERVER_vSetupForTransmission();
    // Without a pause there is nothing to alternate, so it becomes a plain continuous transmission
    // with no timer.
    if (s_u32TimedTransmissionPause == 0) {
      T_RADAR_vToggleStartTransmission();
      return;
    }
    // The settings are in seconds and the timer in milliseconds: the default 30 becomes 30000.
    ArmTimedTransmission(s_u32TimedTransmissionOn * 1000);
    s_bTimedTransmissionOn = TRUE;
    T_RADAR_vToggleStartTransmission();
  } else {
    s_bTimedTransmissionOn = FALSE;
    T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_XMIT);
  }
}

// Ends the current phase and arms the other. With 30 seconds on and 60 pause, the first expiry
// stops the scanner and arms 60000 ms, and the next one starts it and arms 30000 ms.
void T_RADAR_SERVER_vHandleTimedTransmissionTimer(void) {
  // A signal raised just before the cycle was cancelled can still arrive; without this test it
  // would arm the cycle again.
  if (Timer(SEMA_TIMER_RADAR_XMIT)->pTimer == nullptr) return;
  const BOOLEAN bWasTransmitting = s_bTimedTransmissionOn;
  // Only a live scanner gets commands. In simulation the transmission flag changed at the end is
  // enough, because playback skips its tick while that flag is FALSE.
  if (s_u32SystemState == 3) {
    if (bWasTransmitting) {
      U_RADAR_SERVER_bStopTransmission();
      T_RADAR_vLoadStandbyMessageLayer(TRUE);
    } else {
      U_RADAR_SERVER_vStartTransmission();
      T_RADAR_vLoadStandbyMessageLayer(FALSE);
    }
  }
  ArmTimedTransmission((bWasTransmitting ? s_u32TimedTransmissionPause : s_u32TimedTransmissionOn) * 1000);
  s_bTimedTransmissionOn = s_bTransmissionOn = bWasTransmitting ? FALSE : TRUE;
}

// Keeps the scanner link alive and watches two time limits. Started with a 10 second period, it
// notices a silent scanner about 31 to 41 seconds after the last reply, because it needs more than
// 30 whole seconds.
void T_RADAR_SERVER_vHandleHeartBeatTimer(void) {
  U_RADAR_SERVER_vSendHeartBeat();
  const U32 now = T_RADAR_u32Now();
  if (s_u32RadarLastResponse != 0 && now - s_u32RadarLastResponse > 30) {
    // Stops the transmission before the state becomes NOT_PRESENT, so the clients first see READY
    // and then the loss.
    if (s_bTransmissionOn) {
      T_RADAR_vToggleStopTransmission();
      T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
    }
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_NOT_PRESENT);
    // Makes the loss be reported once; the watch resumes with the next '#' or '{' frame.
    s_u32RadarLastResponse = 0;
  }
  if (s_u32AutoTuneStartTime != 0 && s_eRadarState == RADAR_STATE_AUTO_TUNE && now - s_u32AutoTuneStartTime > 20) {
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_TUNE_FAIL);
    s_u32AutoTuneStartTime = 0;
  }
}

// The timer is started as a repeating one but is cancelled here, so it acts once per start. A live
// scanner that is still unknown is asked for its status, and its answer leads to STANDBY; a
// simulation begins transmitting.
void T_RADAR_SERVER_vHandleWarmupTimer(void) {
  log_me("kbz [%d] %s run state %u, radar state %d", __LINE__, "T_RADAR_SERVER_vHandleWarmupTimer", s_u32SystemState,
         static_cast<int>(s_eRadarState));
  T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_WARMUP);
  if (s_u32SystemState == 3) {
    if (s_eRadarState == RADAR_STATE_NOT_PRESENT) {
      U_RADAR_SERVER_vSendReadStatusMessage();
      U_RADAR_SERVER_vPresetValuesRequest();
    }
  } else if (Simulating()) {
    if (IsPulse(s_u32ModelCode)) T_RADAR_vToggleStartTransmission();
  }
}

// Clearing the pointer makes a second call harmless and stops playback, which tests it.
void CloseAndForgetPlayback(void) {
  if (s_pRadarPlaybackFile != nullptr) fclose(s_pRadarPlaybackFile);
  s_pRadarPlaybackFile = nullptr;
}

// Brings a new client up to date with 54 settings: 8 items, 17 STC entries, 12 more items and 17
// gain entries. State and model go first. CRAT and CRMT are left out because they are requests,
// not stored values.
void T_RADAR_SERVER_vSendNewClientBurst(const GMSG_ADDRESS* pClient) {
  static const char* const kBurst[] = {"CRSE", "SRMC", "CRXM", "CRXT", "SRIR", "SRHA", "SRPP", "CRSC"};
  static const char* const kMiddle[] = {"SRFC", "CRRG", "SRRI", "SRCT", "SRFT", "SRSB",
                                        "SRSE", "SRTR", "SRTP", "SRTD", "SRMB", "CRGN"};
  for (const char* pc : kBurst) SendSettingTo(pClient, U_RADAR_fcidOf(pc), CopyOf(U_RADAR_fcidOf(pc)));
  for (U32 i = 0; i < 17; ++i) SendSettingTo(pClient, U_RADAR_fcidTableItem('S', i), s_STCTable.Data[i]);
  for (const char* pc : kMiddle) SendSettingTo(pClient, U_RADAR_fcidOf(pc), CopyOf(U_RADAR_fcidOf(pc)));
  for (U32 i = 0; i < 17; ++i) SendSettingTo(pClient, U_RADAR_fcidTableItem('G', i), s_GainTable.Data[i]);
}

}  // namespace

// Connects message types with their handlers; the entry with id 0 ends the list. The scanner data
// has no type description, so its handler reads raw bytes, while the other two get a decoded
// structure.
GMSG_MAP_INFO* T_RADAR_SERVER_pMsgMapInfo(void) {
  static GMSG_MAP_INFO s_RADAR_SERVER_MsgMapInfo[] = {
      {GMSG_ID_RADAR_RECEIVE_DATA, T_RADAR_SERVER_bHandleDataRecieve, nullptr, nullptr, nullptr},
      {GMSG_ID_RADAR_SETTING_CHANGE, T_RADAR_SERVER_bHandleSettingChange, &DT_RADAR_SETTING_CHANGE, nullptr, nullptr},
      {GMSG_ID_RADAR_REQUEST_DATA, T_RADAR_SERVER_bHandleNewRegisterRequest, &DT_RADAR_REQUEST_DATA, nullptr, nullptr},
      {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr},
  };
  return s_RADAR_SERVER_MsgMapInfo;
}

// Removes the matching client, then adds it again if asked. When registering, the same hardware
// address also counts as a match, so a unit that returns under a new network address replaces its
// old entry. Removing an unknown client still returns TRUE; FALSE means no room.
BOOLEAN T_RADAR_SERVER_bRegisterNetworkDestination(void* pTable, const GMSG_ADDRESS* pSource, BOOLEAN bRegister,
                                                   U32 u32MacAddress) {
  U32 u32Index = 0, u32User = 0;
  while (GMSG_ADDRESS* pAddr = U_NETWORKDEST_gapNext(pTable, &u32Index, &u32User)) {
    radarClientData* pBlock = u32User <= NETWORKDEST_SLOTS ? s_apClientBlocks[u32User] : nullptr;
    const bool bSameMac = bRegister && pBlock != nullptr && pBlock->u32MacAddress == u32MacAddress;
    if (GMSG_bAddressEqual(pAddr, pSource) || bSameMac) {
      // pAddr points to the entry that is about to be removed, so the call gets a copy.
      const GMSG_ADDRESS Old = *pAddr;
      U_NETWORKDEST_bRegisterNetworkDestination(pTable, &Old, FALSE, 0xFFFFFFFFu);
      if (pBlock != nullptr) {
        H_MEMORY_vFree(pBlock);
        s_apClientBlocks[u32User] = nullptr;
      }
      // Stops at the first match: the table has just changed under the walk.
      break;
    }
  }
  if (!bRegister) return TRUE;
  // Handles start at 1, which leaves 0 free to mean that none was found. The lowest free one is
  // taken: with 1 and 3 in use, the new client gets 2.
  U32 u32Handle = 0;
  for (U32 h = 1; h <= NETWORKDEST_SLOTS; ++h)
    if (s_apClientBlocks[h] == nullptr) {
      u32Handle = h;
      break;
    }
  if (u32Handle == 0) return FALSE;
  auto* pBlock = static_cast<radarClientData*>(H_MEMORY_pvMalloc(sizeof(radarClientData)));
  pBlock->u32MacAddress = u32MacAddress;
  if (!U_NETWORKDEST_bRegisterNetworkDestination(pTable, pSource, TRUE, u32Handle)) {
    H_MEMORY_vFree(pBlock);  // all 20 entries used: the client is not recorded
    return FALSE;
  }
  // Recorded only after the table has accepted the client, so a handle in use has both a block and
  // an entry.
  s_apClientBlocks[u32Handle] = pBlock;
  return TRUE;
}

// Before the ports are registered there is no table and the request is dropped. A repeated
// registration gets the full burst again, which also lets a client refresh its settings.
void T_RADAR_SERVER_vHandleRegistration(const GMSG_ADDRESS* pSource, U32 u32RegisterFlag, U32 u32MacAddress) {
  if (s_pNetworkDestinations == nullptr) return;
  const BOOLEAN bRegister = u32RegisterFlag == 1 ? TRUE : FALSE;
  T_RADAR_SERVER_bRegisterNetworkDestination(s_pNetworkDestinations, pSource, bRegister,
                                             bRegister ? u32MacAddress : 0xFFFFFFFFu);
  if (bRegister && IsPulse(s_u32ModelCode)) T_RADAR_SERVER_vSendNewClientBurst(pSource);
  // The number of clients may have changed between none and some, which decides whether a
  // simulation has to play.
  PacePlayback();
}

// Takes a client's change without touching the local copies. Transmission requests go through the
// view task's calls and the rest into the store, from where they return as new data, so remote and
// local changes follow one path.
void T_RADAR_SERVER_vHandleSetting(const RADAR_SETTING_CHANGE* pChange) {
  const FOURCHARID id = pChange->FourCharId;
  if (id == FCID("CRXM")) {
    log_me("kbz [%d] %s CRXM\n", __LINE__, "T_RADAR_SERVER_bHandleSettingChange");
    if (pChange->dbValue == 1)
      T_RADAR_vToggleStartTransmission();
    else
      T_RADAR_vToggleStopTransmission();
    return;
  }
  if (id == FCID("CRXT")) {
    // Only the value 1 acts here; a client ends the timed mode by another setting.
    if (pChange->dbValue == 1) T_RADAR_vToggleTimedTransmission();
    return;
  }
  // Only the items that travel between units are taken.
  static const char* const kItems[] = {"CRSE", "SRMC", "SRIR", "SRHA", "SRPP", "CRSC", "SRFC", "CRRG",
                                       "SRRI", "SRCT", "SRFT", "SRSB", "SRSE", "SRTR", "SRTP", "SRTD",
                                       "SRMB", "CRGN", "CRAT", "CRMT"};
  bool bKnown = false;
  for (const char* pc : kItems) bKnown = bKnown || id == U_RADAR_fcidOf(pc);
  for (U32 i = 0; i < 17; ++i) bKnown = bKnown || id == U_RADAR_fcidTableItem('G', i) || id == U_RADAR_fcidTableItem('S', i);
  if (!bKnown) return;
  // These two travel as float bit patterns and must be turned back before they go to the store.
  if (id == FCID("SRPP") || id == FCID("CRRG"))
    H_DATABASE_bUpdateValueFloat(id, BitsFloat(pChange->dbValue), P_NORMAL);
  else
    H_DATABASE_bUpdateValueU32(id, pChange->dbValue, P_NORMAL);
}

// Acts on a changed store item. The usual order is local copy, command to the scanner, message to
// the clients; the copy must come first because the client message is read from it.
void T_RADAR_SERVER_vHandleNewData(U32 id, U32 v) {
  if (id == FCID("CVEW")) {
    s_eCurrentView = v;
    PacePlayback();
  } else if (id == FCID("CRGN") || id == FCID("CRSC")) {
    const bool bGain = id == FCID("CRGN");
    const U32 i = s_u32RangeIdx < 17 ? s_u32RangeIdx : 16;
    if (bGain) {
      s_u32Gain = v;
      U_RADAR_SERVER_vOnSetGain(v);
      s_GainTable.Data[i] = v;
    } else {
      s_u32STC = v;
      U_RADAR_SERVER_vOnSetSTC(v);
      s_STCTable.Data[i] = v;
    }
    T_RADAR_SERVER_vSendSettingsAll(id);
    // The table entry is changed along with the setting, so the value returns with its range. A
    // gain of 90 set at index 3 is stored in entry 3 and written to CRGN again when the user comes
    // back to that range.
    const FOURCHARID table = U_RADAR_fcidTableItem(bGain ? 'G' : 'S', i);
    H_DATABASE_bUpdateValueU32(table, v, P_NORMAL);
    T_RADAR_SERVER_vSendSettingsAll(table);
  } else if (id == FCID("SRFC")) {
    s_u32FTC = v;
    U_RADAR_SERVER_vOnSetFTC(v);
    T_RADAR_SERVER_vSendSettingsAll(id);
  } else if (id == FCID("SRIR")) {
    s_u32IR = v;
    U_RADAR_SERVER_vOnSetIR(v);
    T_RADAR_SERVER_vSendSettingsAll(id);
  } else if (id == FCID("SRMB")) {
    s_u32MainBangSuppression = v;
    U_RADAR_SERVER_vOnMainBangSuppression(v);
    T_RADAR_SERVER_vSendSettingsAll(id);
  } else if (id == FCID("SRTD")) {
    s_u32TriggerDelay = v;
    U_RADAR_SERVER_vOnTriggerDelay(v);
    T_RADAR_SERVER_vSendSettingsAll(id);
  } else if (id == FCID("SRHA")) {
    s_u32HeadingLineAdjustment = v;
    U_RADAR_SERVER_vOnHeadingLineAdjustment(v);
    // The sector command carries the heading line adjustment, so it has to be repeated whenever
    // that changes.
    U_RADAR_SERVER_vOnSectorTransmissionOff(s_u32SectorTransmissionOffStart, s_u32SectorTransmissionOffEnd, 1024 - v);
    T_RADAR_SERVER_vSendSettingsAll(id);
  } else if (id == FCID("SRSB") || id == FCID("SRSE")) {
    if (id == FCID("SRSB")) {
      s_u32SectorTransmissionOffStart = v;
      s_bSectorTransmissionStartSet = TRUE;
    } else {
      s_u32SectorTransmissionOffEnd = v;
      s_bSectorTransmissionEndSet = TRUE;
    }
    // One end alone would describe a sector mixing old and new values. After SRSB only the clients
    // are told; when SRSE follows, the scanner and the data task get the pair and the wait begins
    // anew.
    if (s_bSectorTransmissionStartSet && s_bSectorTransmissionEndSet) {
      U_RADAR_SERVER_vOnSectorTransmissionOff(s_u32SectorTransmissionOffStart, s_u32SectorTransmissionOffEnd,
                                              1024 - s_u32HeadingLineAdjustment);
      s_bSectorTransmissionStartSet = s_bSectorTransmissionEndSet = FALSE;
      PostSectorBlank(s_u32SectorTransmissionOffStart, s_u32SectorTransmissionOffEnd);
    }
    T_RADAR_SERVER_vSendSettingsAll(id);
  } else if (id == FCID("CRRG")) {
    s_fRangeInNM = BitsFloat(v);
    T_RADAR_SERVER_vSendSettingsAll(id);
    s_u32RangeIdx = U_RADAR_SERVER_u32ConvertRangeToIdx(s_fRangeInNM);
    // With a maximum of 13, a range that converts to index 15 is set as 13. The next line also
    // keeps the index inside the tables if the maximum itself is larger than 16.
    if (s_u32RangeIdx >= s_u32MaxOperationRange) s_u32RangeIdx = s_u32MaxOperationRange;
    if (s_u32RangeIdx > 16) s_u32RangeIdx = 16;
    U_RADAR_SERVER_vOnSetOpRange(s_u32RangeIdx);
    H_DATABASE_bUpdateValueU32(FCID("SRRI"), s_u32RangeIdx, P_NORMAL);
    T_RADAR_SERVER_vSendSettingsAll(FCID("SRRI"));
    // Each range has its own gain and STC. They are written to the store and reach the scanner as
    // new data of their own, after the index has changed.
    H_DATABASE_bUpdateValueU32(FCID("CRGN"), s_GainTable.Data[s_u32RangeIdx], P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CRSC"), s_STCTable.Data[s_u32RangeIdx], P_NORMAL);
  } else if (id == FCID("SRPP")) {
    s_fParkDegree = BitsFloat(v);
    // 0 and 360 degrees are the same direction; only 0 is kept.
    if (s_fParkDegree == 360.0f) s_fParkDegree = 0.0f;
    s_u32ParkPosition = U_RADAR_u32ParkPosition(s_fParkDegree);
    U_RADAR_SERVER_vOnParkPosition(s_u32ParkPosition);
    T_RADAR_SERVER_vSendSettingsAll(id);
  } else if (id == FCID("SRTR") || id == FCID("SRTP")) {
    (id == FCID("SRTR") ? s_u32TimedTransmissionOn : s_u32TimedTransmissionPause) = v;
    T_RADAR_SERVER_vSendSettingsAll(id);
  } else if (id == FCID("SRCT") || id == FCID("SRFT")) {
    (id == FCID("SRCT") ? s_u32CoarseTune : s_u32FineTune) = v;
    // The tuning value is enclosed between the start and end of manual tuning. The state stays
    // TUNING_DONE until the scanner's 'A' reply with 0x22 returns it to READY.
    U_RADAR_SERVER_vManualTuneStart();
    if (id == FCID("SRCT"))
      U_RADAR_SERVER_vOnCoarseTuneSet(v);
    else
      U_RADAR_SERVER_vOnFineTuneSet(v);
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_TUNING_DONE);
    U_RADAR_SERVER_vOnManualTuneEnd();
    T_RADAR_SERVER_vSendSettingsAll(id);
  } else if (id == FCID("CRAT")) {
    if (v == 1) {
      // Tuning waits for the transmission to end: the START state only marks the wish, and the
      // scanner's stop reply then calls StartAutoTune. When not transmitting, tuning starts at
      // once; a request during tuning is ignored.
      if (s_eRadarState == RADAR_STATE_ACTIVE) {
        T_RADAR_vToggleStopTransmission();
        T_RADAR_SERVER_vSetRadarState(RADAR_STATE_AUTO_TUNING_START);
      } else if (s_eRadarState < RADAR_STATE_AUTO_TUNING_START) {
        T_RADAR_SERVER_vSetRadarState(RADAR_STATE_AUTO_TUNING_START);
        StartAutoTune();
      }
    }
    RADAR_SETTING_CHANGE c = {CMD_ID_RADAR_SETTING_CHANGE, id, v, TRUE};
    U32 u32Index = 0, u32User = 0;
    while (s_pNetworkDestinations != nullptr) {
      GMSG_ADDRESS* pAddr = U_NETWORKDEST_gapNext(s_pNetworkDestinations, &u32Index, &u32User);
      if (pAddr == nullptr) break;
      SendSettingTo(pAddr, id, c.dbValue);
    }
  } else if (id == FCID("CRMT")) {
    if (v == 1) {
      // Same waiting scheme as for auto tune: from ACTIVE the stop reply later changes
      // MANUAL_TUNING_START to MANUAL_TUNE, otherwise manual tuning begins directly.
      if (s_eRadarState == RADAR_STATE_ACTIVE) {
        T_RADAR_vToggleStopTransmission();
        T_RADAR_SERVER_vSetRadarState(RADAR_STATE_MANUAL_TUNING_START);
      } else {
        T_RADAR_SERVER_vSetRadarState(RADAR_STATE_MANUAL_TUNE);
      }
    }
    U32 u32Index = 0, u32User = 0;
    while (s_pNetworkDestinations != nullptr) {
      GMSG_ADDRESS* pAddr = U_NETWORKDEST_gapNext(s_pNetworkDestinations, &u32Index, &u32User);
      if (pAddr == nullptr) break;
      SendSettingTo(pAddr, id, v);
    }
  } else if (id == FCID("CRXM")) {
    HandleTransmission(v);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    T_RADAR_SERVER_vSendSettingsAll(id);
  } else if (id == FCID("CRXT")) {
    T_RADAR_SERVER_vStartTimedTransmission(v);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    T_RADAR_SERVER_vSendSettingsAll(id);
  } else if (id == FCID("SRMC")) {
    log_me("kbz [%d] %s SRMC=%d\n", __LINE__, "T_RADAR_SERVER_vHandleNewData", static_cast<int>(v));
    T_RADAR_SERVER_vSendSettingsAll(id);
    if (v != 0 && IsPulse(v)) {
      s_u32ModelCode = v;
      T_RADAR_SERVER_vSetDefaults(FALSE);
    } else if (v != 0) {
      CancelAllTimers();
      s_bRunSystemFlag = FALSE;
    }
  }
}

// Sorts a datagram by its first byte: '#' for replies, '$' or '&' for notices, '{' for picture
// data. The length is tested before a byte is read, and short frames are ignored. Replies and
// picture data count as signs of life for the heartbeat's 30 second limit; notices do not.
void T_RADAR_SERVER_vHandleScannerFrame(const U8* f, U32 n) {
  if (n == 0) return;
  const U32 now = T_RADAR_u32Now();
  if (f[0] == '#') {
    s_u32RadarLastResponse = now;
    if (n < 2) return;
    switch (f[1]) {
      case 'r':
        if (n < 3) break;
        log_me("kbz [%d] %s SRMC\n", __LINE__, "T_RADAR_SERVER_bHandleDataRecieve");
        SetModelCode(f[2]);
        break;
      case 't':
        if (n < 3) break;
        // 0x11 reports transmission on and 0x00 off. The stop is also the moment a waiting auto or
        // manual tune can go on.
        if (f[2] == 0x11) {
          T_RADAR_SERVER_vSetRadarState(RADAR_STATE_ACTIVE);
        } else if (f[2] == 0x00) {
          if (s_eRadarState == RADAR_STATE_AUTO_TUNING_START)
            StartAutoTune();
          else if (s_eRadarState == RADAR_STATE_MANUAL_TUNING_START)
            T_RADAR_SERVER_vSetRadarState(RADAR_STATE_MANUAL_TUNE);
          else
            T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
        }
        break;
      case 'A':
        if (n >= 3 && f[2] == 0x22 && s_eRadarState == RADAR_STATE_TUNING_DONE)
          T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
        break;
      case 0x9A:
        if (n < 5) break;
        // Configures the scanner only on its first appearance; later status replies just refresh
        // the error masks.
        if ((f[2] & 1) && s_eRadarState == RADAR_STATE_NOT_PRESENT) {
          T_RADAR_SERVER_vSetRadarState(RADAR_STATE_STANDBY);
          T_RADAR_SERVER_vPostWarmUpProcessing();
        }
        s_nSystemErrorMask = f[3];
        s_nImageErrorMask = f[4];
        break;
      case 0x9C: {
        U32 u32Start, u32End;
        // Only a frame that parses is passed on, and the clients get its original bytes.
        if (RADAR_MSGS_bParseSectorBlank(f, n, static_cast<S32>(s_u32HeadingLineAdjustment), &u32Start, &u32End)) {
          PostSectorBlank(u32Start, u32End);
          ForwardToClients(f, n);
        }
        break;
      }
      case 0xA7:
        if (n >= 8) U_RADAR_SERVER_vUpdateMacAddress(f + 2);
        break;
      case 0xA9:
        if (n >= 6) {
          std::memcpy(s_SensorIP, f + 2, 4);
          // First octet most significant: octets 1, 2, 3, 4 give 0x01020304.
          U_RADAR_SERVER_vUpdateIpAddress(static_cast<U32>(f[2]) << 24 | static_cast<U32>(f[3]) << 16 |
                                          static_cast<U32>(f[4]) << 8 | f[5]);
        }
        break;
      case 0xFD:
        if (n >= 6) std::memcpy(s_SubnetMask, f + 2, 4);
        break;
      case 0xAB: {
        // This reply also shows that the scanner is there, so it can be the first sign that starts
        // the configuration.
        if (s_eRadarState == RADAR_STATE_NOT_PRESENT) {
          T_RADAR_SERVER_vSetRadarState(RADAR_STATE_STANDBY);
          T_RADAR_SERVER_vPostWarmUpProcessing();
        }
        BOOLEAN bTimed = FALSE, bValid = FALSE;
        H_DATABASE_bFetchBoolean(FCID("CRXT"), &bTimed, &bValid, nullptr);
        if (s_eRadarState == RADAR_STATE_ACTIVE) {
          // This reply during ACTIVE is treated as the end of transmission, unless the timed mode
          // is on, where stops belong to the cycle.
          if (!(bValid && bTimed)) {
            T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
            T_RADAR_vToggleStopTransmission();
          }
        } else if (s_u32AutoTuneStartTime != 0) {
          // Same limit as in the heartbeat handler, so a failed tune can be noticed between two
          // heartbeats.
          if (s_eRadarState == RADAR_STATE_AUTO_TUNE && now - s_u32AutoTuneStartTime > 20) {
            T_RADAR_SERVER_vSetRadarState(RADAR_STATE_TUNE_FAIL);
            s_u32AutoTuneStartTime = 0;
          }
        } else if (s_eRadarState == RADAR_STATE_AUTO_TUNING_START) {
          StartAutoTune();
        } else if (s_eRadarState == RADAR_STATE_MANUAL_TUNING_START) {
          T_RADAR_SERVER_vSetRadarState(RADAR_STATE_MANUAL_TUNE);
        }
        break;
      }
      default:
        break;
    }
    return;
  }
  if (f[0] == '$' || f[0] == '&') {
    if (n < 3) return;
    switch (f[1]) {
      // 0x11 means warm-up is over: it is acknowledged and the scanner configured. 0xA5 changes
      // nothing, and any other value is taken as still warming up.
      case 'a':
        if (f[2] == 0x11) {
          U_RADAR_SERVER_vWarmupACK();
          T_RADAR_SERVER_vSetRadarState(RADAR_STATE_STANDBY);
          T_RADAR_SERVER_vPostWarmUpProcessing();
        } else if (f[2] != 0xA5) {
          T_RADAR_SERVER_vSetRadarState(RADAR_STATE_WARMING_UP);
        }
        break;
      case 'e':
        // The bits are added to the masks and stay until a 0x9A reply replaces both; a picture
        // frame handled for display replaces the image mask as well.
        switch (f[2]) {
          case 'A': s_nImageErrorMask |= 0x1; break;
          case 'S': s_nImageErrorMask |= 0x2; break;
          case 'T': s_nImageErrorMask |= 0x4; break;
          case 's': s_nImageErrorMask |= 0x8; break;
          case 'r': s_nSystemErrorMask |= 0x1; break;
          case 'R': s_nSystemErrorMask |= 0x2; break;
          case 'D': s_nSystemErrorMask |= 0x10; break;
          default: break;
        }
        break;
      case 'A':
        if (f[2] == '3') {
          // Cleared first so that the time limit cannot turn a finished tune into a failure.
          s_u32AutoTuneStartTime = 0;
          T_RADAR_SERVER_vSetRadarState(RADAR_STATE_TUNING_DONE);
          U_RADAR_SERVER_vAutoTuneDone(f[2]);
          T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
        }
        break;
      default:
        break;
    }
    return;
  }
  if (f[0] == '{') {
    s_u32RadarLastResponse = now;
    // Incoming picture data proves that the scanner transmits, whatever state was recorded, but it
    // must not override a tune in progress.
    if (s_eRadarState < RADAR_STATE_AUTO_TUNING_START) T_RADAR_SERVER_vSetRadarState(RADAR_STATE_ACTIVE);
    else if (s_eRadarState == RADAR_STATE_AUTO_TUNE) s_u32AutoTuneStartTime = 0;
    // Clients get the frame whatever this unit is showing; the conversion below is done only for a
    // view that displays the picture.
    ForwardToClients(f, n);
    if (s_eCurrentView == 160 || s_eCurrentView == 57) {
      if (n > 15) s_nImageErrorMask = f[15];
      static MSG_RADAR_DATA s_Msg;
      if (RADAR_MSGS_eFrameToRadarData(f, n, &s_s32LastSweep, s_u32RangeIdx, s_u32Gain, &s_Msg) ==
          RADAR_FRAME_ACCEPTED)
        PostRadarData(&s_Msg);
    }
  }
}

BOOLEAN T_RADAR_SERVER_bHandleDataRecieve(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pRawMsg == nullptr || pMsgInfo->pMsgHeader == nullptr) return TRUE;
  U32 u32Len = pMsgInfo->pMsgHeader->u32MsgSize;
  // Limits the stated size to the largest datagram before the frame handler trusts it as the
  // number of bytes it may read.
  if (u32Len > GMSG_UDP_MAX) u32Len = GMSG_UDP_MAX;
  T_RADAR_SERVER_vHandleScannerFrame(static_cast<const U8*>(pMsgInfo->pRawMsg), u32Len);
  return TRUE;
}

BOOLEAN T_RADAR_SERVER_bHandleSettingChange(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo != nullptr && pMsgInfo->pStructMsg != nullptr)
    T_RADAR_SERVER_vHandleSetting(static_cast<const RADAR_SETTING_CHANGE*>(pMsgInfo->pStructMsg));
  return TRUE;
}

BOOLEAN T_RADAR_SERVER_bHandleNewRegisterRequest(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr || pMsgInfo->pMsgHeader == nullptr) return TRUE;
  const auto* pReq = static_cast<const radarRequestDataType*>(pMsgInfo->pStructMsg);
  // The client is known by the source address in the message header, not by anything in the
  // request.
  T_RADAR_SERVER_vHandleRegistration(&pMsgInfo->pMsgHeader->SrcAddress, pReq->registerFlag, pReq->u32MacAddress);
  return TRUE;
}

// Reads up to one usable record: a 4-byte tag, then a block of fixed size. FALSE with *pbEnd set
// means the end of the file; FALSE without it means a wrong tag or a read error, which the caller
// tells apart with ferror.
BOOLEAN T_RADAR_SERVER_bReadPlaybackRecord(FILE* pFile, MSG_RADAR_DATA* pMsg, BOOLEAN* pbEnd) {
  static U8 s_au8Record[RADAR_DATA_RECORD_SIZE];
  *pbEnd = FALSE;
  for (;;) {
    U8 au8Tag[4];
    const size_t nTag = fread(au8Tag, 1, 4, pFile);
    if (nTag < 4) {
      *pbEnd = feof(pFile) ? TRUE : FALSE;
      return FALSE;
    }
    // A wrong tag uses up 4 bytes per call, so reading can find the next record after stray bytes:
    // 12 of them cost three ticks, or 60 ms at the 20 ms pace.
    if (std::memcmp(au8Tag, RADAR_RECORD_TAG, 4) != 0) return FALSE;  // the next tick reads on
    if (fread(s_au8Record, 1, RADAR_DATA_RECORD_SIZE, pFile) != RADAR_DATA_RECORD_SIZE) {
      *pbEnd = feof(pFile) ? TRUE : FALSE;
      return FALSE;
    }
    RADAR_MSGS_vReadRadarData(s_au8Record, pMsg);
    // The length comes from the file and is later used for copying and forwarding, so it must
    // cover the frame header and fit the data buffer. A bad record is skipped within the same
    // call.
    if (pMsg->u32DataLen < RADAR_FRAME_HEADER_SIZE || pMsg->u32DataLen > RADAR_DATA_BYTES) {
      log_me("kbz [%d] %s record with %u data bytes skipped", __LINE__, "T_RADAR_SERVER_vSimulateRadar",
             pMsg->u32DataLen);
      continue;
    }
    return TRUE;
  }
}

// Plays one record per timer tick and returns TRUE only if one was sent. At the end of the file it
// goes back to the start, and the next tick plays the first record again; a read error stops the
// transmission and closes the file.
BOOLEAN T_RADAR_SERVER_bSimulateRadar(void) {
  if (!s_bSimulateRadarData || !s_bTransmissionOn || s_pRadarPlaybackFile == nullptr) return FALSE;
  static MSG_RADAR_DATA s_Msg;
  BOOLEAN bEnd = FALSE;
  if (!T_RADAR_SERVER_bReadPlaybackRecord(s_pRadarPlaybackFile, &s_Msg, &bEnd)) {
    if (bEnd) {
      clearerr(s_pRadarPlaybackFile);
      rewind(s_pRadarPlaybackFile);
    } else if (ferror(s_pRadarPlaybackFile)) {
      T_RADAR_vToggleStopTransmission();
      CloseAndForgetPlayback();
    }
    return FALSE;
  }
  // The recorded range and gain go to the store like a user's change and reach the server's copies
  // later as new data.
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), U_RADAR_fConvertIdxToRange(static_cast<U8>(s_u32ModelCode), s_Msg.u32RangeIdx),
                               P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("CRGN"), s_Msg.u32Gain, P_NORMAL);
  ForwardToClients(RADAR_pu8Data(&s_Msg), s_Msg.u32DataLen);
  // The local message carries the server's current values instead of the recorded ones, as a live
  // frame would.
  s_Msg.u32RangeIdx = s_u32RangeIdx;
  s_Msg.u32Gain = s_u32Gain;
  PostRadarData(&s_Msg);
  return TRUE;
}

// Checks whether this unit is master and starts or stops the server's work to match. It is called
// by the run-system command and again every 10 seconds, so its steps must bear repeating: ports
// are registered once, and start-up runs once per activation.
BOOLEAN T_RADAR_SERVER_bHandleRunSystem(void) {
  U32 u32Address = 0;
  BOOLEAN bMaster = RADAR_NET_bIsRadarMaster(&u32Address);
  if (bMaster) s_u32RadarMasterIP = u32Address;
  if (bMaster && !s_bPortsRegistered) {
    if (!RADAR_NET_bRegisterServerPorts()) {
      log_me("kbz [%d] %s radar master, but the scanner port is not registered yet", __LINE__,
             "T_RADAR_SERVER_bHandleRunSystem");
      // Treated as not being master for now; the periodic check tries the port again.
      bMaster = FALSE;
    } else {
      log_me("kbz [%d] %s radar master: scanner port %u and unit port %u registered", __LINE__,
             "T_RADAR_SERVER_bHandleRunSystem", RADAR_SCANNER_PORT, RADAR_SERVER_TCP_PORT);
      T_ETHERNET_vGetMulticastIpAddress(RADAR_SOURCE, &s_u32RadarMulticastIpAddress);
      s_bPortsRegistered = TRUE;
      if (s_pNetworkDestinations == nullptr) s_pNetworkDestinations = U_NETWORKDEST_pvNew();
      U32 v;
      if (H_DATABASE_bFetchU32(FCID("CVEW"), &v, nullptr, nullptr)) s_eCurrentView = v;
    }
  }
  if (!bMaster) {
    // The master check timer is left running, because it is the way back when this unit becomes
    // master later.
    T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_HEARTBEAT);
    T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_WARMUP);
    T_RADAR_SERVER_vCancelTimer(SEMA_TIMER_RADAR_PLAYBACK);
    s_bFirstActivation = TRUE;
    return FALSE;
  }
  if (s_bFirstActivation) {
    T_RADAR_SERVER_vResetLocalItems();
    // A live scanner gets a heartbeat every 10 seconds and, after 5 seconds, a status request if
    // it has not shown itself by then.
    if (s_u32SystemState == 3) {
      T_RADAR_SERVER_vStartTimer(10000, 10000, SEMA_TIMER_RADAR_HEARTBEAT);
      T_RADAR_SERVER_vStartTimer(5000, 5000, SEMA_TIMER_RADAR_WARMUP);
    } else if (Simulating() && U_RADAR_bUsePulsaSimulation()) {
      SetModelCode(RADAR_MODEL_PULSA_6);
      T_RADAR_SERVER_vSetRadarState(RADAR_STATE_STANDBY);
      s_bSimulateRadarData = TRUE;
      CloseAndForgetPlayback();
      // If the recording cannot be opened the pointer is null and playback ticks do nothing.
      s_pRadarPlaybackFile = RADAR_SEAM(HOSTFS_fopen)("RadarRecording", "rb");
      T_RADAR_SERVER_vSetRadarState(RADAR_STATE_READY);
      // The 0 given as saved model differs from 6, so the default tables are loaded even when the
      // store already held this model and SetModelCode left the tables alone.
      T_RADAR_SERVER_vSetGainSTCDefaults(0, 6);
      T_RADAR_SERVER_vStartTimer(5000, 5000, SEMA_TIMER_RADAR_WARMUP);
    }
    s_bFirstActivation = FALSE;
  }
  return TRUE;
}

void T_RADAR_SERVER_vHandleTimer(SEMA sema) {
  switch (sema) {
    case SEMA_TIMER_RADAR_WARMUP:
      T_RADAR_SERVER_vHandleWarmupTimer();
      break;
    case SEMA_TIMER_RADAR_HEARTBEAT:
      T_RADAR_SERVER_vHandleHeartBeatTimer();
      break;
    case SEMA_TIMER_RADAR_PLAYBACK:
      T_RADAR_SERVER_bSimulateRadar();
      break;
    case SEMA_TIMER_RADAR_XMIT:
      T_RADAR_SERVER_vHandleTimedTransmissionTimer();
      break;
    case SEMA_TIMER_RADAR_SERVER_HB:
      // The result decides whether messages are handled at all until the next check.
      s_bRadarMaster = T_RADAR_SERVER_bHandleRunSystem();
      break;
    default:
      break;
  }
}

// Returns the task to its starting state. With FALSE it skips publishing the mailboxes and
// registering for items, so the state can be reset without claiming them again.
void T_RADAR_SERVER_vInit(BOOLEAN bPublishMailboxes) {
  if (bPublishMailboxes) {
    log_me("[%d]%s: LWP ID %ld", __LINE__, "T_RADAR_SERVER_vMain", static_cast<long>(syscall(SYS_gettid)));
    // A non-zero result means that the mailbox item could not be claimed; running on without it
    // would leave other tasks unable to reach this one.
    if (H_DATABASE_bUpdateEverythingU32(FCID("TRDS"), M_RADAR_SERVER, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES))
      Fatal(__LINE__, "Somebody else registered the RadarServer Task Maibox");
    if (H_DATABASE_bUpdateEverythingU32(FCID("TRDT"), M_RADAR_SERVER_TCP, P_NORMAL, D_MAILBOX, nullptr,
                                        DB_NEVER_EXPIRES))
      Fatal(__LINE__, "Somebody else registered the RadarServer TCP Task Maibox");
  }
  CancelAllTimers();
  CloseAndForgetPlayback();
  s_u32ModelCode = 0;
  s_u32RangeIdx = 0;
  s_fRangeInNM = 0.125f;
  s_u32Gain = 50;
  s_u32TimedTransmissionOn = s_u32TimedTransmissionPause = 30;
  s_bTransmissionOn = s_bTimedTransmissionOn = FALSE;
  s_eRadarState = RADAR_STATE_NOT_PRESENT;
  s_u32SystemState = 0;
  s_eCurrentView = 0;
  s_bRadarMaster = TRUE;
  s_bSimulateRadarData = FALSE;
  s_bIgnoreScanner = FALSE;
  s_u32RadarLastResponse = 0;
  s_u32AutoTuneStartTime = 0;
  s_bFirstActivation = TRUE;
  s_s32LastSweep = -1;
  s_bSectorTransmissionStartSet = s_bSectorTransmissionEndSet = FALSE;
  if (s_pNetworkDestinations != nullptr) {
    U32 u32Index = 0, u32User = 0;
    while (GMSG_ADDRESS* pAddr = U_NETWORKDEST_gapNext(s_pNetworkDestinations, &u32Index, &u32User)) {
      // The removal erases the entry pAddr points to, so it works from a copy. Going through the
      // register function also frees the client's block.
      const GMSG_ADDRESS Old = *pAddr;
      T_RADAR_SERVER_bRegisterNetworkDestination(s_pNetworkDestinations, &Old, FALSE, 0xFFFFFFFFu);
    }
  }
  T_RADAR_SERVER_vSetDefaults(FALSE);
  s_bRunSystemFlag = FALSE;
  if (bPublishMailboxes) {
    // Items the server only writes, such as CRSE, SRRI and the table entries, are not in the list,
    // so changes to them do not arrive as new data.
    static const char* const kItems[] = {"CVEW", "CRXM", "CRXT", "SRTR", "SRTP", "SRTD", "SRMB",
                                         "CRGN", "SRHA", "CRAT", "CRMT", "SRCT", "SRFT", "SRSB",
                                         "SRSE", "SRPP", "SRIR", "CRSC", "SRFC", "CRRG", "SRMC"};
    for (const char* pc : kItems) {
      const BOOLEAN bEvery = (U_RADAR_fcidOf(pc) == FCID("SRSB") || U_RADAR_fcidOf(pc) == FCID("SRSE") || U_RADAR_fcidOf(pc) == FCID("SRMC"));
      H_DATABASE_bRegisterForDataWithConditions(U_RADAR_fcidOf(pc), M_RADAR_SERVER, TRUE, FALSE, bEvery);
    }
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  }
}

// Handles one message but does not free it; the main loop does. A network receive message is
// either handled or explicitly skipped, never just ignored, in whatever state the server is.
void T_RADAR_SERVER_vHandleMessage(MBOX Mailbox, void* pMessage) {
  const auto* pHeader = static_cast<const GENERIC_MESSAGE*>(pMessage);
  if (Mailbox == M_RADAR_SERVER_TCP) {
    if (pHeader->Cmd == CMD_ID_GMSG_RECEIVE) {
      if (s_bRunSystemFlag && s_bRadarMaster)
        U_GMSG_bHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(pMessage));
      else
        U_GMSG_bSkipReceive(static_cast<MSG_GMSG_RECEIVE*>(pMessage));
    }
    return;
  }
  // Without the master role the other commands are dropped too; the periodic master check is what
  // opens this path again.
  if (!s_bRadarMaster) {
    if (pHeader->Cmd == CMD_ID_GMSG_RECEIVE) U_GMSG_bSkipReceive(static_cast<MSG_GMSG_RECEIVE*>(pMessage));
    return;
  }
  switch (pHeader->Cmd) {
    case CMD_ID_SHUTDOWN:
      CancelAllTimers();
      s_bRunSystemFlag = FALSE;
      break;
    case CMD_ID_NEW_DATA:
      if (s_bRunSystemFlag) {
        const auto* pNew = static_cast<const MESSAGE_NEW_DATA*>(pMessage);
        T_RADAR_SERVER_vHandleNewData(pNew->FourCharId, pNew->dbValue.u32Val);
      }
      break;
    case CMD_ID_RESET_POS:
      if (s_bRunSystemFlag) {
        // Stores the factory values, then restarts from them: a simulation starts transmitting
        // again through the warm-up timer, and a live scanner is asked for its preset values.
        T_RADAR_SERVER_vSetDefaults(TRUE);
        if (Simulating())
          T_RADAR_SERVER_vStartTimer(5000, 5000, SEMA_TIMER_RADAR_WARMUP);
        else
          U_RADAR_SERVER_vPresetValuesRequest();
      }
      break;
    case CMD_ID_RUN_SYSTEM: {
      U32 u32State = 0;
      H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr);
      // Must be set before the master check below, whose start-up steps choose between live
      // scanner and simulation by it.
      s_u32SystemState = u32State;
      if (u32State == 3 || U_RADAR_bUsePulsaSimulation()) {
        if (u32State != 3) s_bIgnoreScanner = TRUE;
        s_bRunSystemFlag = TRUE;
        s_bRadarMaster = T_RADAR_SERVER_bHandleRunSystem();
        // Started whether or not the unit is master now, so that a later change of role or a port
        // that failed is picked up.
        T_RADAR_SERVER_vStartTimer(10000, 10000, SEMA_TIMER_RADAR_SERVER_HB);
      }
      break;
    }
    case CMD_ID_GMSG_RECEIVE:
      if (!s_bIgnoreScanner && s_u32SystemState == 3)
        U_GMSG_bHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(pMessage));
      else
        U_GMSG_bSkipReceive(static_cast<MSG_GMSG_RECEIVE*>(pMessage));
      break;
    default:
      break;
  }
}

void T_RADAR_SERVER_vMain(void) {
  T_RADAR_SERVER_vInit(TRUE);
  // The 0 ends the list for the wait call.
  static const SEMA waitList[] = {SEMA_MBOX_RADAR_SERVER,     SEMA_MBOX_RADAR_SERVER_TCP, SEMA_TIMER_RADAR_WARMUP,
                                  SEMA_TIMER_RADAR_HEARTBEAT, SEMA_TIMER_RADAR_PLAYBACK,  SEMA_TIMER_RADAR_XMIT,
                                  SEMA_TIMER_RADAR_SERVER_HB, 0};
  for (;;) {
    const SEMA fired = L_SEMA_WaitMultiple(waitList);
    if (fired == SEMA_MBOX_RADAR_SERVER || fired == SEMA_MBOX_RADAR_SERVER_TCP) {
      const MBOX mbox = fired == SEMA_MBOX_RADAR_SERVER ? M_RADAR_SERVER : M_RADAR_SERVER_TCP;
      // Empties the mailbox on each wake-up, so messages that queued up behind one signal are not
      // left waiting.
      while (void* pMessage = L_MBOX_Receive(mbox)) {
        T_RADAR_SERVER_vHandleMessage(mbox, pMessage);
        // The message is gone after this, so a handler must copy whatever it wants to keep.
        H_MEMORY_vDumpMail(pMessage);
      }
    } else {
      T_RADAR_SERVER_vHandleTimer(fired);
    }
  }
}

RADAR_STATE T_RADAR_SERVER_eState(void) { return s_eRadarState; }
// Reports whether a timer is held. A single shot that has expired still counts until it is
// cancelled.
BOOLEAN T_RADAR_SERVER_bTimerRunning(SEMA sema) {
  ServerTimer* t = Timer(sema);
  return t != nullptr && t->pTimer != nullptr ? TRUE : FALSE;
}
// Last delay in milliseconds, also after a cancel; 0 if the timer was never started or the
// semaphore is unknown.
U32 T_RADAR_SERVER_u32TimerDelay(SEMA sema) {
  ServerTimer* t = Timer(sema);
  return t != nullptr ? t->u32Delay : 0;
}
// Counts by walking the table on each call, so there is no separate counter to keep in step with
// registrations.
U32 T_RADAR_SERVER_u32ClientCount(void) {
  if (s_pNetworkDestinations == nullptr) return 0;
  U32 u32Index = 0, u32User = 0, n = 0;
  while (U_NETWORKDEST_gapNext(s_pNetworkDestinations, &u32Index, &u32User) != nullptr) {
    ++n;
  }
  return n;
}
BOOLEAN T_RADAR_SERVER_bRunSystem(void) { return s_bRunSystemFlag; }
U32 T_RADAR_SERVER_u32RangeIdx(void) { return s_u32RangeIdx; }
U32 T_RADAR_SERVER_u32ParkPosition(void) { return s_u32ParkPosition; }
float T_RADAR_SERVER_fParkDegree(void) { return s_fParkDegree; }
