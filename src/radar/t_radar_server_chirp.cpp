/*
 * Runs a task that drives a CHIRP radar scanner, or plays a recording in its place. Datagrams,
 * item notices and timer expiries all arrive in one loop and are handled one after another, so the
 * file-level state they share has no lock. Item changes become scanner commands; scanner reports
 * update that state and are written back to the database, whose notices return to the same task.
 * The copies are therefore set before the items are written, so that several handlers can
 * recognise the task's own writes and stay silent. A run message has to come first: until then
 * item changes are dropped, and received datagrams are skipped unless the system state is 3.
 */
#include "radar/t_radar_server_chirp.h"

#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/gen/service_tables.h"
#include "core/net/u_gmsg.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "radar/radar_msgs.h"
#include "radar/t_radar_overlay.h"
#include "radar/radar_net.h"
#include "radar/radar_seams.h"
#include "radar/t_radar.h"
#include "radar/u_radar_server_chirp.h"

namespace {

constexpr const char* kSource = "./Working/SOURCE/t_radar_server_chirp";
// The heartbeat timer checks once a second. With a last report at second 100, second 105 still
// passes and second 106 counts as silence.
constexpr U32 kSilenceSeconds = 6;

// Indexed by the mode value itself, so the order must follow QUANTUM_MODE. ModeName guards the
// bound of 11.
const char s_cRadarState[11][20] = {"Standby",    "Xmit",    "INVALID", "Power Down", "Timed Xmit",      "Sleep",
                                    "INVALID",    "Stalled", "INVALID", "INVALID",    "Self Test Failed"};

// The mode last reported by the scanner, or set directly in simulation. Sending a mode command
// does not change it.
QUANTUM_MODE s_eRadarState = QUANTUM_MODE_POWER_DOWN;
U32 s_u32ModelCode = 0;
// Counted from 0 here and in "SRRI"; the scanner counts from 1, so one is added on sending and
// subtracted on receiving.
U8 s_u8RangeIdx = 1;
float s_fRangeInNM = 0.0625f;
U8 s_u8TimedTransmissionScans = 30;
U8 s_u8TimedTransmissionStandbyMins = 3;
BOOLEAN s_bTimedTransmissionOn = FALSE;
BOOLEAN s_bTransmissionOn = FALSE;
// Last settings sent or reported. A notice whose value equals its copy sends nothing, which stops
// a scanner report from being echoed back as a command.
U8 s_u8Gain = 0, s_u8ColorGain = 0, s_u8STC = 0, s_u8FTC = 0, s_u8IR = 0;
U8 s_u8PresetMode = 0, s_u8TargetExpansionMode = 0;
CHIRP_PRESET_DATA s_PresetModeSettings = {};
S16 s_s16HeadingLineAdjustment = 0;
U8 s_u8StandbyRemainingMins = 0, s_u8StandbyRemainingSecs = 0;
// 0 means that nothing has been heard yet, or that the silence has already been dealt with.
U32 s_u32RadarLastResponse = 0;
// Group and port in force for the spoke mailbox; RegisterDataGroup changes them only after the new
// registration has succeeded.
U32 s_u32DataGroup = CHIRP_DEFAULT_DATA_GROUP;
U16 s_u16DataPort = CHIRP_DEFAULT_DATA_PORT;
BOOLEAN s_bRegistered = FALSE;
U32 s_u32AdaptorAddress = 0;  // as announced (first octet most significant)
BOOLEAN s_bRadarEverConnected = FALSE;
BOOLEAN s_bSimulateRadarDataChirp = FALSE;
FILE* s_pPlaybackFile = nullptr;
// Built once when the network interface is known, then sent again unchanged at each expiry of the
// join timer.
U8 s_au8JoinFrame[CHIRP_MEMBERSHIP_REPORT_BYTES] = {};
BOOLEAN s_bJoinSent = FALSE;
// Lets the choice between recording and real scanner be made once, at the first run after vInit.
BOOLEAN s_bFirstActivation = TRUE;
// Gate for item notices and factory resets: set by the run message, cleared by shutdown and by the
// arrival of another radar model.
BOOLEAN s_bRunSystemFlag = FALSE;
BOOLEAN s_bTaskRunning = FALSE;
// Copy of "CCST", taken only when a run message arrives. State 3 starts the heartbeat and lets
// datagrams through; 4 and 6 count as simulation.
U32 s_u32SystemState = 0;
U32 s_eCurrentView = 0;

// One slot per timer semaphore. pTimer is non-null exactly while that timer is allocated, and so
// doubles as the running flag.
struct ChirpTimer {
  SEMA sema;
  TIMER_INFO* pTimer;
  const char* pcFailure;
};
ChirpTimer s_aTimers[] = {
    {SEMA_TIMER_RADAR_CHIRP_HRTBEAT, nullptr, "T_RADAR_SERVER_CHIRP_vStartTimer Heartbeat Timer - Out of timers"},
    {SEMA_TIMER_RADAR_CHIRP_PLAYBK, nullptr, "T_RADAR_SERVER_CHIRP_vStart Timer Playback Timer- Out of timers"},
    {SEMA_TIMER_RADAR_CHIRP_JOIN, nullptr, "T_RADAR_SERVER_CHIRP_vStart Timer Join Timer- Out of timers"},
};

// Gives null for a semaphore outside the table; start, stop and the running query all treat that
// as nothing to do.
ChirpTimer* Timer(SEMA sema) {
  for (auto& t : s_aTimers)
    if (t.sema == sema) return &t;
  return nullptr;
}

// Callers rely on this not returning: after a failed allocation T_RADAR_SERVER_CHIRP_vStartTimer
// would otherwise go on to start a null timer.
[[noreturn]] void Fatal(int line, const char* text) {
  ERROR_error(kSource, line, text);
  U_RESET_vReset(0, 0);
}

// Times are in milliseconds: first the delay to the first expiry, then the period. Starting a
// running timer changes nothing, so repeated calls neither restart its delay nor leak a timer; new
// times need StopTimer first.
void T_RADAR_SERVER_CHIRP_vStartTimer(U32 u32DelayTime, U32 u32RunTime, int nSema) {
  ChirpTimer* t = Timer(nSema);
  if (t == nullptr || t->pTimer != nullptr) return;
  t->pTimer = L_TIMER_Allocate();
  if (t->pTimer == nullptr) Fatal(__LINE__, t->pcFailure);
  L_TIMER_Start(t->pTimer, u32DelayTime, u32RunTime, nSema);
}

void StopTimer(SEMA sema) {
  ChirpTimer* t = Timer(sema);
  if (t == nullptr || t->pTimer == nullptr) return;
  log_me("kbz [%d] %s sema=%d\n", __LINE__, "T_RADAR_SERVER_CHIRP_vStopTimer", static_cast<int>(sema));
  L_TIMER_Stop(t->pTimer);
  L_TIMER_Release(t->pTimer);
  // Clearing the pointer allows a later start and makes a second stop harmless.
  t->pTimer = nullptr;
}

void StopAllTimers(void) {
  for (SEMA s : {SEMA_TIMER_RADAR_CHIRP_HRTBEAT, SEMA_TIMER_RADAR_CHIRP_PLAYBK, SEMA_TIMER_RADAR_CHIRP_JOIN}) StopTimer(s);
}

// Packs the first character into the lowest byte, so "CRXM" gives 0x4D585243. It serves names held
// in variables, and needs at least four characters. The step through U8 keeps a character above
// 0x7F from spreading its sign bit over the others.
FOURCHARID Fcid(const char* pc) {
  return static_cast<FOURCHARID>(static_cast<U8>(pc[0])) | static_cast<FOURCHARID>(static_cast<U8>(pc[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(pc[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(pc[3])) << 24;
}
// Notices carry a float item as its raw 32 bits, so the value must be reinterpreted, not
// converted: 0x3D800000 gives 0.0625.
float BitsFloat(U32 u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
bool Simulating(void) { return s_u32SystemState == 4 || s_u32SystemState == 6; }
// The views that show the radar picture; elsewhere the data task drops every spoke.
bool RadarPictureShown(void) { return s_eCurrentView == 160 || s_eCurrentView == 57; }
bool Transmitting(QUANTUM_MODE m) { return m == QUANTUM_MODE_TRANSMITTING || m == QUANTUM_MODE_TIMED_TX; }
// Sleep counts here as well as both transmit modes: these are the modes from which a standby
// command is worth sending.
bool Awake(QUANTUM_MODE m) { return Transmitting(m) || m == QUANTUM_MODE_SLEEP; }
const char* ModeName(U32 m) { return m < 11 ? s_cRadarState[m] : "INVALID"; }
void NoteTime(void) { s_u32RadarLastResponse = T_RADAR_u32Now(); }
// The first octet is the most significant, so the top four bits decide: 0xE0000000 to 0xEFFFFFFF
// pass.
bool IsMulticast(U32 u32Group) { return (u32Group >> 28) == 0xE; }

// Only asks. s_eRadarState and "CRSE" follow when the scanner reports the new mode, so code after
// a call still sees the old one.
void SendMode(QUANTUM_MODE eMode, const char* pcFunction, int line) {
  log_me("kbz  [%d] %s sending radar state %s", line, pcFunction, ModeName(eMode));
  U_RADAR_SERVER_CHIRP_vSendQuantumMode(eMode);
}

// Takes over a mode that is already a fact and publishes it. An unchanged mode returns at once, so
// the regular status reports do not rewrite the items. Writing "CRXM" brings a notice back to
// HandleTransmission; as s_eRadarState is set first, that notice finds the scanner already in the
// wanted mode and sends no command.
void T_RADAR_SERVER_CHIRP_vSetRadarMode(QUANTUM_MODE eMode) {
  if (eMode == s_eRadarState) return;
  s_eRadarState = eMode;
  log_me("kbz [%d] %s updating CRSE to Q_%d\n", __LINE__, "T_RADAR_SERVER_CHIRP_vSetRadarMode", static_cast<int>(eMode));
  H_DATABASE_bUpdateValueU32(FCID("CRSE"), eMode, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("IRDR"), eMode != QUANTUM_MODE_POWER_DOWN ? 1 : 0, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), Transmitting(eMode) ? TRUE : FALSE, P_NORMAL);
  // The scanner can enter or leave timed transmission without being asked by this task, so "SRXT"
  // is brought into line. Standby leaves the setting alone, because timed transmission may still
  // be wanted at the next switch-on.
  if (eMode == QUANTUM_MODE_TIMED_TX && !s_bTimedTransmissionOn) {
    s_bTimedTransmissionOn = TRUE;
    H_DATABASE_bUpdateValueBoolean(FCID("SRXT"), TRUE, P_NORMAL);
  } else if (eMode == QUANTUM_MODE_TRANSMITTING && s_bTimedTransmissionOn) {
    s_bTimedTransmissionOn = FALSE;
    H_DATABASE_bUpdateValueBoolean(FCID("SRXT"), FALSE, P_NORMAL);
  }
}

void SetModelCode(U32 u32Model) {
  if (s_u32ModelCode != u32Model)
    log_me("kbz [%d] %s SRMC old=%d new=%d\n", __LINE__, "T_RADAR_SERVER_CHIRP_vSetModelCode",
           static_cast<int>(s_u32ModelCode), static_cast<int>(u32Model));
  // The copy goes first, so the notice of the "SRMC" write compares equal and does not look like a
  // change of model.
  s_u32ModelCode = u32Model;
  H_DATABASE_bUpdateValueU32(FCID("SRMC"), u32Model, P_NORMAL);
  U_RADAR_SERVER_CHIRP_vUpdateModelCode(u32Model);
}

// Loads the copies from the database. An item that cannot be fetched leaves its copy as it was.
void T_RADAR_SERVER_CHIRP_vResetLocalItems(void) {
  U32 v;
  auto fetch = [&v](const char* pc) { return H_DATABASE_bFetchU32(Fcid(pc), &v, nullptr, nullptr) != 0; };
  // An index beyond the CHIRP ranges is cut to the last one, which keeps it valid for the range
  // conversion below.
  if (fetch("SRRI")) s_u8RangeIdx = static_cast<U8>(v < RADAR_CHIRP_RANGE_COUNT ? v : RADAR_CHIRP_RANGE_COUNT - 1);
  if (fetch("SRMC")) s_u32ModelCode = v;
  if (fetch("SRTR")) s_u8TimedTransmissionScans = static_cast<U8>(v);
  if (fetch("SRTP")) s_u8TimedTransmissionStandbyMins = static_cast<U8>(v);
  if (fetch("SRHA")) s_s16HeadingLineAdjustment = static_cast<S16>(v);
  if (fetch("SRIR")) s_u8IR = static_cast<U8>(v);
  if (fetch("SRFC")) s_u8FTC = static_cast<U8>(v);
  BOOLEAN b = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("SRXT"), &b, nullptr, nullptr)) s_bTimedTransmissionOn = b;
  if (fetch("SRMO")) s_u8PresetMode = static_cast<U8>(v);
  // Has to follow the fetches of "SRMC" and "SRRI", since the same index stands for different
  // ranges on different models.
  s_fRangeInNM = U_RADAR_fConvertIdxToRange(static_cast<U8>(s_u32ModelCode), s_u8RangeIdx);
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), s_fRangeInNM, P_NORMAL);
  if (H_DATABASE_bFetchBoolean(FCID("SRCX"), &b, nullptr, nullptr)) s_bRadarEverConnected = b;
}

void CloseAndForgetPlayback(void) {
  if (s_pPlaybackFile != nullptr) fclose(s_pPlaybackFile);
  s_pPlaybackFile = nullptr;
}

// Runs at each heartbeat tick and turns a long silence into POWER_DOWN.
void T_RADAR_SERVER_CHIRP_vCheckHeartBeatResponse(void) {
  if (s_u32RadarLastResponse == 0 || T_RADAR_u32Now() - s_u32RadarLastResponse < kSilenceSeconds) return;
  // Must come before the mode is set below: Awake looks at the last reported mode, and after
  // POWER_DOWN it would never ask for standby.
  if (s_bTransmissionOn) {
    H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), FALSE, P_NORMAL);
    if (Awake(s_eRadarState)) SendMode(QUANTUM_MODE_STANDBY, "T_RADAR_SERVER_CHIRP_vCheckHeartBeatResponse", __LINE__);
  }
  log_me("kbz [%d] %s  state changed NOT_PRESENT", __LINE__, "T_RADAR_SERVER_CHIRP_vCheckHeartBeatResponse");
  T_RADAR_SERVER_CHIRP_vSetRadarMode(QUANTUM_MODE_POWER_DOWN);
  // Makes the silence count once; the check rests until NoteTime records the next report.
  s_u32RadarLastResponse = 0;
}

// Registers the spoke mailbox for a group and port; FALSE keeps the old one.
bool RegisterDataGroup(U32 u32Group, U16 u16Port) {
  // Tested before the old registration is given up, so an unusable address leaves spoke reception
  // untouched.
  if (!IsMulticast(u32Group)) {
    log_me("kbz [%d] %s data group 0x%08x is not a multicast address: not joined", __LINE__,
           "T_RADAR_SERVER_CHIRP_bHandleDataRecieve", u32Group);
    return false;
  }
  // The mailbox is released from the old pair before it takes the new one. The statics still hold
  // the old pair at this point, which is what makes the way back below possible.
  RADAR_NET_bChirpMailbox(M_DATA_CHIRP_RADAR_SERVER, s_u32DataGroup, s_u16DataPort, FALSE);
  if (!RADAR_NET_bChirpMailbox(M_DATA_CHIRP_RADAR_SERVER, u32Group, u16Port, TRUE)) {
    // The old group stays.
    RADAR_NET_bChirpMailbox(M_DATA_CHIRP_RADAR_SERVER, s_u32DataGroup, s_u16DataPort, TRUE);
    return false;
  }
  log_me("kbz [%d] %s added radar data multicast\n", __LINE__, "T_RADAR_SERVER_CHIRP_bHandleDataRecieve");
  s_u32DataGroup = u32Group;
  s_u16DataPort = u16Port;
  return true;
}

// Handles an announcement from the scanner or from the wired adaptor. Only the scanner's counts as
// a sign of life for the silence check.
void HandleServiceInfo(const CHIRP_SERVICE_INFO& s, U32 u32Len) {
  log_me("kbz [%d] %s SERVICE_INFO len=%d serviceId=0x%0x   control 0x%0x:%d  data 0x%0x:%d\n", __LINE__,
         "T_RADAR_SERVER_CHIRP_bHandleDataRecieve", static_cast<int>(u32Len), s.u32ServiceID, s.u32ControlIpAddress,
         s.u16ControlPort, s.u32DataIpAddress, s.u16DataPort);
  if (s.u32ServiceID == CHIRP_SERVICE_SCANNER) {
    NoteTime();
    // Only a scanner thought to be off is raised to standby. In any other mode the announcement,
    // which carries no mode, must not overwrite what the scanner reported.
    if (s_eRadarState == QUANTUM_MODE_POWER_DOWN) {
      SetModelCode(RADAR_MODEL_CHIRP);
      T_RADAR_SERVER_CHIRP_vSetRadarMode(QUANTUM_MODE_STANDBY);
    }
    U_RADAR_SERVER_CHIRP_vUpdateQuantumControlInfo(s.u32ControlIpAddress, s.u16ControlPort);
    // Announcements repeat, so the mailbox is moved only when group or port differ. Before the
    // first registration nothing is moved.
    if (s_bRegistered && (s.u32DataIpAddress != s_u32DataGroup || s.u16DataPort != s_u16DataPort))
      RegisterDataGroup(s.u32DataIpAddress, s.u16DataPort);
  } else if (s.u32ServiceID == CHIRP_SERVICE_ADAPTOR) {
    // An announcement of the known adaptor without a port says nothing new.
    if (s.u16ControlPort == 0 && s.u32ControlIpAddress == s_u32AdaptorAddress) return;
    // Remembered so that a repeat without a port is dropped above. A new address without a port,
    // or the known address with one, still gets through.
    s_u32AdaptorAddress = s.u32ControlIpAddress;
    U_RADAR_SERVER_CHIRP_vUpdateQuantumWiredAdaptorInfo(s.u32ControlIpAddress, s.u16ControlPort);
  }
}

// Takes over a full status report. Each copy is set before its item is written, so the resulting
// notices for preset, interference rejection, gain, sea, colour gain and rain find equal values
// and send nothing back.
void HandleStatus(const CHIRP_STATUS& st) {
  NoteTime();
  // Goes first because it may switch s_bTimedTransmissionOn, which decides below whether this same
  // report updates the countdown.
  T_RADAR_SERVER_CHIRP_vSetRadarMode(static_cast<QUANTUM_MODE>(st.u8RadarMode));
  s_u8StandbyRemainingMins = st.u8StandbyRemainingMins;
  s_u8StandbyRemainingSecs = st.u8StandbyRemainingSecs;
  // The countdown is stored in seconds: 2 minutes and 30 seconds give 150. Without timed
  // transmission "CRTP" is left alone.
  if (s_bTimedTransmissionOn)
    H_DATABASE_bUpdateValueU32(FCID("CRTP"), st.u8StandbyRemainingMins * 60u + st.u8StandbyRemainingSecs, P_NORMAL);
  s_u8TimedTransmissionStandbyMins = st.u8StandbyTimeMins;
  H_DATABASE_bUpdateValueU32(FCID("SRTP"), st.u8StandbyTimeMins, P_NORMAL);
  s_u8TimedTransmissionScans = st.u8TransmitScans;
  H_DATABASE_bUpdateValueU32(FCID("SRTR"), st.u8TransmitScans, P_NORMAL);
  s_u8IR = st.u8InterferenceRejection;
  H_DATABASE_bUpdateValueU32(FCID("SRIR"), st.u8InterferenceRejection, P_NORMAL);
  s_s16HeadingLineAdjustment = st.s16BearingAlignment;
  // Widened through S32 to keep the sign: -5 is stored as 0xFFFFFFFB, and casting that back to S16
  // gives -5 again.
  H_DATABASE_bUpdateValueU32(FCID("SRHA"), static_cast<U32>(static_cast<S32>(st.s16BearingAlignment)), P_NORMAL);
  const CHIRP_RANGE_STATUS& r = st.aRange[0];
  // The scanner's index starts at 1, so 1 becomes 0 here. Index 0 or one beyond the table keeps
  // the previous range.
  if (r.u8RangeIndex >= 1 && r.u8RangeIndex <= RADAR_CHIRP_RANGE_COUNT) {
    s_u8RangeIdx = static_cast<U8>(r.u8RangeIndex - 1);
    H_DATABASE_bUpdateValueFloat(FCID("CRRG"), U_RADAR_fConvertIdxToRange(RADAR_MODEL_CHIRP, s_u8RangeIdx), P_NORMAL);
  }
  s_u8TargetExpansionMode = r.u8TargetExpansionMode;
  H_DATABASE_bUpdateValueU32(FCID("SRTE"), r.u8TargetExpansionMode, P_NORMAL);
  s_u8PresetMode = r.u8PresetMode;
  H_DATABASE_bUpdateValueU32(FCID("SRMO"), r.u8PresetMode, P_NORMAL);
  // Guards the index into aPreset. With a preset of 4 or more, the gain, sea, colour gain and rain
  // copies and their items keep their previous values.
  if (r.u8PresetMode < 4) {
    const CHIRP_PRESET_DATA& p = r.aPreset[r.u8PresetMode];
    s_PresetModeSettings = p;
    // Mode and value are folded into one number in which 0 means automatic, or off for rain. Gain
    // mode 1 with value 60 becomes 0; mode 0 with value 60 stays 60. Rain is the other way round:
    // its mode 0 is the one that gives 0.
    s_u8Gain = p.u8GainMode == 1 ? 0 : p.u8GainValue;
    s_u8STC = p.u8SeaMode == 1 ? 0 : p.u8SeaValue;
    s_u8ColorGain = p.u8ColorGainMode == 1 ? 0 : p.u8ColorGainValue;
    s_u8FTC = p.u8RainMode == 0 ? 0 : p.u8RainValue;
    H_DATABASE_bUpdateValueU32(FCID("CRGN"), s_u8Gain, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CRSC"), s_u8STC, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CRCO"), s_u8ColorGain, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SRFC"), s_u8FTC, P_NORMAL);
  }
  log_me("kbz [%d] %s STATUS mode=%d  timed transmit %d scans, %d mins, remaining %02d:%02d, preset=%d IR=%d, "
         "rangeidx=%d BearingAlign=%d  PresetMode=%d Gain=%d,%d,%d,%d\n",
         __LINE__, "T_RADAR_SERVER_CHIRP_bHandleDataRecieve", st.u8RadarMode, st.u8TransmitScans, st.u8StandbyTimeMins,
         st.u8StandbyRemainingMins, st.u8StandbyRemainingSecs, r.u8PresetMode, st.u8InterferenceRejection,
         r.u8RangeIndex, st.s16BearingAlignment, r.u8PresetMode, s_PresetModeSettings.u8GainMode,
         s_PresetModeSettings.u8GainValue, s_PresetModeSettings.u8SeaMode, s_PresetModeSettings.u8SeaValue);
}

// Hands a spoke to the radar data task as a heap copy, since the caller's message is reused for
// the next spoke. If no memory is available the spoke is dropped.
void PostSpoke(const MSG_RADAR_DATA_CHIRP& m) {
  auto* pMsg = static_cast<MSG_RADAR_DATA_CHIRP*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_RADAR_DATA_CHIRP)));
  if (pMsg == nullptr) return;
  std::memcpy(pMsg, &m, sizeof m);
  // After a successful send the block belongs to the receiver. A nonzero result means it was not
  // taken, so it is freed here.
  if (RADAR_SEAM(L_MBOX_Send)(M_RADAR_DATA, pMsg, 3, 0) != 0) H_MEMORY_vFree(pMsg);
}

// Turns a checked spoke into a radar data message. The message is static and reused, so this must
// stay on the one task.
void HandleSpoke(const CHIRP_SPOKE& s) {
  NoteTime();
  static MSG_RADAR_DATA_CHIRP s_Msg;
  // Clears what a longer earlier spoke left behind, so that the bytes after the new data are zero.
  std::memset(&s_Msg, 0, sizeof s_Msg);
  s_Msg.header.Cmd = CMD_ID_RADAR_DATA_CHIRP;
  s_Msg.u32SweepPosition = s.u16Bearing;
  s_Msg.u32DataLen = s.u16DataLength;
  s_Msg.u32SweepsPerRevolution = s.u16SpokesPerScan;
  s_Msg.u32SweepsPerPacket = s.u8SpokesInPacket;
  // Range index and gain come from the server's own copies, not from the spoke.
  s_Msg.u32RangeIdx = s_u8RangeIdx;
  s_Msg.u32Gain = s_u8Gain;
  s_Msg.u32SamplesPerSweep = s.u16SamplesPerSpoke;
  s_Msg.u8BitsPerSample = s.u8BitsPerSample;
  s_Msg.u32SamplesForRange = s.u16InstrumentedRange;
  s_Msg.u8CompressionFormat = s.u8CompressionFormat;
  std::memcpy(s_Msg.u8Data, s.pu8Data, s.u16DataLength);  // at most 1,500 and within the datagram (checked)
  PostSpoke(s_Msg);
}

// The simulation's recording plays (one record every 10 ms) only while it transmits and a
// radar picture is on screen; in any other view the timer rests, so the task and the timer
// thread sleep.
void PacePlayback(void) {
  if (Simulating() && s_bTransmissionOn && RadarPictureShown()) {
    // The first record comes after one second. If playback is already running this does nothing,
    // so moving between the two picture views does not interrupt it.
    T_RADAR_SERVER_CHIRP_vStartTimer(1000, 10, SEMA_TIMER_RADAR_CHIRP_PLAYBK);
  } else {
    StopTimer(SEMA_TIMER_RADAR_CHIRP_PLAYBK);
  }
}

// Acts only when the request differs from s_bTransmissionOn, so repeated notices do nothing. With
// a scanner it sends a command and waits for the report; in simulation nobody would report, so the
// mode is set here directly.
void HandleTransmission(BOOLEAN bOn) {
  log_me("kbz [%d] %s Transmisison on/off %d, s_bTransmissionOn=%d", __LINE__, "T_RADAR_SERVER_CHIRP_vHandleNewData",
         static_cast<int>(bOn), static_cast<int>(s_bTransmissionOn));
  if (!bOn && s_bTransmissionOn) {
    s_bTransmissionOn = FALSE;
    if (s_u32SystemState == 3) {
      // If the scanner has already reported standby or power down, the switch-off came from that
      // report and no command is needed.
      if (Awake(s_eRadarState)) SendMode(QUANTUM_MODE_STANDBY, "T_RADAR_SERVER_CHIRP_vHandleNewData", __LINE__);
    } else if (Simulating()) {
      StopTimer(SEMA_TIMER_RADAR_CHIRP_PLAYBK);
      T_RADAR_SERVER_CHIRP_vSetRadarMode(QUANTUM_MODE_STANDBY);
    }
    T_RADAR_vLoadStandbyMessageLayer(FALSE);
    H_DATABASE_bUpdateValueU32(FCID("CRTP"), 0, P_NORMAL);
  } else if (bOn && !s_bTransmissionOn) {
    s_bTransmissionOn = TRUE;
    if (Simulating()) {
      // s_bTransmissionOn is already TRUE here. PacePlayback tests it, and the "CRXM" notice
      // caused by this mode change then finds nothing to do.
      T_RADAR_SERVER_CHIRP_vSetRadarMode(QUANTUM_MODE_TRANSMITTING);
      PacePlayback();
    } else if (s_bTimedTransmissionOn) {
      // Only from standby: when the scanner itself reported a transmit mode, the notice that leads
      // here must not send a command.
      if (s_eRadarState == QUANTUM_MODE_STANDBY) SendMode(QUANTUM_MODE_TIMED_TX, "T_RADAR_SERVER_CHIRP_vHandleNewData", __LINE__);
    } else if (s_eRadarState == QUANTUM_MODE_STANDBY || s_eRadarState == QUANTUM_MODE_TIMED_TX) {
      // Timed mode is included because the timed setting is off on this path, so a scanner still
      // in that mode has to change to continuous transmission.
      SendMode(QUANTUM_MODE_TRANSMITTING, "T_RADAR_SERVER_CHIRP_vHandleNewData", __LINE__);
    }
  }
}

// The four "value 0 is automatic (or off)" settings: the mode message, and the value when manual.
void SendModeAndValue(U8* pCopy, U32 v, void (*pfMode)(U8, U8), void (*pfValue)(U8, U8), U8 u8AutoMode,
                      U8 u8ManualMode) {
  // Covers both repeated notices and those caused by HandleStatus, which has already stored the
  // same value in the copy.
  if (static_cast<U8>(v) == *pCopy) return;
  *pCopy = static_cast<U8>(v);
  if (v == 0) {
    pfMode(0, u8AutoMode);
  } else {
    // The mode goes before the value. For gain (automatic 1, manual 0) a setting of 40 sends mode
    // 0 and then value 40, while a setting of 0 sends mode 1 alone.
    pfMode(0, u8ManualMode);
    pfValue(0, static_cast<U8>(v));
  }
}

}  // namespace

// The table ends with an entry of ID 0 without a handler; new messages go before it.
GMSG_MAP_INFO* T_RADAR_SERVER_CHIRP_pMsgMapInfo(void) {
  static GMSG_MAP_INFO s_CHIRP_RADAR_SERVER_MsgMapInfo[] = {
      {GMSG_ID_RADAR_RECEIVE_DATA, T_RADAR_SERVER_CHIRP_bHandleDataRecieve, nullptr, nullptr, nullptr},
      {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr},
  };
  return s_CHIRP_RADAR_SERVER_MsgMapInfo;
}

// Sends the command only from standby or a transmit mode; in sleep, or when already off, it just
// logs.
void T_RADAR_SERVER_CHIRP_vPowerDownRadar(void) {
  const QUANTUM_MODE eMode = s_eRadarState;
  log_me("kbz [%d] %s currentmode=%d  new mode=%d \n", __LINE__, "T_RADAR_SERVER_CHIRP_vPowerDownRadar",
         static_cast<int>(eMode), static_cast<int>(QUANTUM_MODE_POWER_DOWN));
  if (eMode == QUANTUM_MODE_STANDBY || Transmitting(eMode))
    SendMode(QUANTUM_MODE_POWER_DOWN, "T_RADAR_SERVER_CHIRP_vPowerDownRadar", __LINE__);
}

// Brings a transmitting or sleeping scanner to standby. In other modes nothing is sent, although
// the log line still names standby as the new mode.
void T_RADAR_SERVER_CHIRP_vConnectToRadar(void) {
  const QUANTUM_MODE eMode = s_eRadarState;
  log_me("kbz [%d] %s currentmode=%d  new mode=%d \n", __LINE__, "T_RADAR_SERVER_CHIRP_vConnectToRadar",
         static_cast<int>(eMode), static_cast<int>(QUANTUM_MODE_STANDBY));
  if (Awake(eMode)) SendMode(QUANTUM_MODE_STANDBY, "T_RADAR_SERVER_CHIRP_vConnectToRadar", __LINE__);
}

// Writes the default items, then reloads the copies from them. TRUE also resets the scanner
// itself, FALSE touches only the items.
void T_RADAR_SERVER_CHIRP_vSetDefaults(BOOLEAN bSetFactoryDefaults) {
  // Until the model is known to be CHIRP the items are left alone, because some of them are shared
  // with the pulse server.
  if (s_u32ModelCode != RADAR_MODEL_CHIRP) return;
  H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), FALSE, P_NORMAL);
  // In simulation there is no scanner to reset, so only the items change.
  if (bSetFactoryDefaults && !s_bSimulateRadarDataChirp) {
    U_RADAR_SERVER_CHIRP_vSendQuantumColorGainMode(0, 1);
    U_RADAR_SERVER_CHIRP_vSendQuantumScannerCommand(QUANTUM_SCANNER_COMMAND_RESET_FACTORY_DEFAULTS);
  }
  // A requested reset writes with the priority of ordinary changes, a start with the one for
  // default settings.
  const U32 prio = bSetFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  auto u32 = [prio](const char* pc, U32 v) {
    H_DATABASE_bUpdateEverythingU32(Fcid(pc), v, prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  };
  auto boo = [prio](const char* pc, BOOLEAN v) {
    H_DATABASE_bUpdateEverythingBoolean(Fcid(pc), v, prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  };
  u32("SRMO", 0);
  boo("CRXM", FALSE);
  boo("SRXT", FALSE);
  u32("CRTP", 0);
  u32("SRTR", 30);
  u32("SRTP", 3);
  u32("SRHA", 0);
  u32("SRIR", 0);
  H_DATABASE_bUpdateEverythingFloat(FCID("CRRG"), 0.0625f, prio, D_FLOAT, nullptr, DB_NEVER_EXPIRES);
  u32("SRRI", 0);
  u32("SRMC", s_bSimulateRadarDataChirp ? RADAR_MODEL_CHIRP : 0);
  u32("IRDR", s_bSimulateRadarDataChirp ? 1 : 0);
  boo("SRCX", FALSE);
  // Reads back what the database now holds, so the copies match the items even where a default was
  // not taken over.
  T_RADAR_SERVER_CHIRP_vResetLocalItems();
  // Transmission was switched off twice above; in simulation it is switched on again so that
  // playback goes on.
  if (s_bSimulateRadarDataChirp) H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);
}

// Called at each run message and each heartbeat tick. The flags make each step happen once, and a
// step whose flag is still FALSE is tried again on the next call.
void T_RADAR_SERVER_CHIRP_vHandleRunSystem(void) {
  if (!s_bJoinSent) {
    U8 au8Mac[6] = {};
    U32 u32Ipv4 = 0;
    // Without a usable interface s_bJoinSent stays FALSE, so the frame is attempted again at the
    // next call.
    if (!RADAR_NET_bJoinInterface(au8Mac, &u32Ipv4)) {
      log_me("[%d] %s Packet creation failed", __LINE__, "T_RADAR_SERVER_CHIRP_bHandleRunSystem");
    } else {
      U_RADAR_SERVER_CHIRP_vBuildMembershipReport(au8Mac, u32Ipv4, s_au8JoinFrame);
      if (!RADAR_NET_bSendRawFrame(s_au8JoinFrame, sizeof s_au8JoinFrame))
        log_me("[%d] %s JOIN Send Failed !!!\n", __LINE__, "T_RADAR_SERVER_CHIRP_bHandleRunSystem");
      // Started even if the first send failed: the timer repeats the frame every 63 seconds.
      T_RADAR_SERVER_CHIRP_vStartTimer(63000, 63000, SEMA_TIMER_RADAR_CHIRP_JOIN);
      s_bJoinSent = TRUE;
    }
  }
  if (!s_bRegistered) {
    // If the announcement mailbox cannot be registered, s_bRegistered stays FALSE and the whole
    // step is repeated later.
    if (RADAR_NET_bChirpMailbox(M_CHIRP_RADAR_SERVER, CHIRP_ANNOUNCE_GROUP, CHIRP_ANNOUNCE_PORT, TRUE)) {
      log_me("kbz [%d] %s added radar device multicast %s \n", __LINE__, "T_RADAR_SERVER_CHIRP_bHandleRunSystem",
             "224.0.0.1");
      if (RADAR_NET_bChirpMailbox(M_DATA_CHIRP_RADAR_SERVER, s_u32DataGroup, s_u16DataPort, TRUE))
        log_me("kbz [%d] %s added radar data multicast \n", __LINE__, "T_RADAR_SERVER_CHIRP_bHandleRunSystem");
      s_bRegistered = TRUE;
    }
  }
  if (s_bFirstActivation) {
    s_bFirstActivation = FALSE;
    T_RADAR_SERVER_CHIRP_vResetLocalItems();
    if (Simulating() && U_RADAR_bUseQuantumSimulation()) {
      s_bSimulateRadarDataChirp = TRUE;
      U_RADAR_SERVER_CHIRP_vUpdateSimulationMode(TRUE);
      CloseAndForgetPlayback();
      // The file may be absent. The pointer is then null, and each playback tick returns without a
      // spoke.
      s_pPlaybackFile = RADAR_SEAM(HOSTFS_fopen)("ChirpRadarRecording", "rb");
      // Has to come before T_RADAR_SERVER_CHIRP_vSetDefaults, which returns at once for any other
      // model.
      SetModelCode(RADAR_MODEL_CHIRP);
      T_RADAR_SERVER_CHIRP_vSetDefaults(FALSE);
      T_RADAR_SERVER_CHIRP_vSetRadarMode(QUANTUM_MODE_STANDBY);
      // Must follow the change to standby, which writes "CRXM" as FALSE. The notice of this write
      // reaches HandleTransmission, which starts playback.
      H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);  // T_RADAR_vStartChirpTransmit
    } else {
      s_bSimulateRadarDataChirp = FALSE;
      U_RADAR_SERVER_CHIRP_vUpdateSimulationMode(FALSE);
    }
  }
}

// Plays one record per tick. TRUE means that a record was read, not that the data task accepted
// it.
BOOLEAN T_RADAR_SERVER_CHIRP_bSimulateRadar(void) {
  if (!s_bSimulateRadarDataChirp || !s_bTransmissionOn || s_pPlaybackFile == nullptr) return FALSE;
  static MSG_RADAR_DATA_CHIRP s_Msg;
  BOOLEAN bEnd = FALSE;
  if (!RADAR_MSGS_bReadChirpRecord(s_pPlaybackFile, &s_Msg, &bEnd)) {
    // At the end the recording starts over. This tick delivers nothing; the next one reads the
    // first record.
    if (bEnd) {
      clearerr(s_pPlaybackFile);
      rewind(s_pPlaybackFile);
    } else if (ferror(s_pPlaybackFile)) {
      H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), FALSE, P_NORMAL);  // T_RADAR_vStopChirpTransmit
      CloseAndForgetPlayback();
    }
    return FALSE;
  }
  // The recorded range and gain are published as items, as a scanner's report would be. Their
  // notices then update the server's copies.
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), U_RADAR_fConvertIdxToRange(RADAR_MODEL_CHIRP, s_Msg.u32RangeIdx), P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("CRGN"), s_Msg.u32Gain, P_NORMAL);
  s_Msg.header.Cmd = CMD_ID_RADAR_DATA_CHIRP;
  // The message carries the server's current copies instead of the recorded values, just as a live
  // spoke does in HandleSpoke.
  s_Msg.u32RangeIdx = s_u8RangeIdx;
  s_Msg.u32Gain = s_u8Gain;
  PostSpoke(s_Msg);
  return TRUE;
}

// Sorts a datagram by its message code. Each reader checks the length first, and a datagram it
// refuses changes no state and does not count as a sign of life.
void T_RADAR_SERVER_CHIRP_vHandleDatagram(const U8* p, U32 n) {
  U32 u32Code = 0;
  if (!U_RADAR_SERVER_CHIRP_bCode(p, n, &u32Code)) return;
  switch (u32Code) {
    case CHIRP_MSG_SERVICE_INFO: {
      CHIRP_SERVICE_INFO s;
      if (U_RADAR_SERVER_CHIRP_bReadServiceInfo(p, n, &s)) HandleServiceInfo(s, n);
      break;
    }
    case CHIRP_MSG_UNIT_INFO: {
      CHIRP_UNIT_INFO u;
      if (!U_RADAR_SERVER_CHIRP_bReadUnitInfo(p, n, &u)) break;
      log_me("kbz [%d] %s UNIT_INFO  ip=0x%0x sw=%d model=%d name=%s\n", __LINE__,
             "T_RADAR_SERVER_CHIRP_bHandleDataRecieve", u.u32IpAddress, static_cast<int>(u.u32SoftwareVersion),
             static_cast<int>(u.u32UnitType), u.cName);
      // Other units announce themselves with the same message; only a scanner may set the model,
      // the mode and the time of the last response.
      if (u.u32UnitType == CHIRP_UNIT_TYPE_SCANNER) {
        NoteTime();
        SetModelCode(RADAR_MODEL_CHIRP);
        if (s_eRadarState == QUANTUM_MODE_POWER_DOWN) T_RADAR_SERVER_CHIRP_vSetRadarMode(QUANTUM_MODE_STANDBY);
      }
      break;
    }
    // Needs no content: its arrival alone keeps the silence check from firing.
    case CHIRP_MSG_HEARTBEAT:
      NoteTime();
      break;
    case CHIRP_MSG_ATTRIBUTES: {
      CHIRP_ATTRIBUTES a;
      if (!U_RADAR_SERVER_CHIRP_bReadAttributes(p, n, &a)) break;
      NoteTime();
      const U8* s = a.au8SerialNumber;
      log_me("kbz [%d] %s ATTRIBUTES_INFO serial#=%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x,%x\n", __LINE__,
             "T_RADAR_SERVER_CHIRP_bHandleDataRecieve", s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9],
             s[10], s[11], s[12], s[13], s[14], s[15]);
      U_RADAR_SERVER_CHIRP_vUpdateSerialNumber(a.au8SerialNumber);
      U_RADAR_SERVER_CHIRP_vUpdateMacAddress(a.au8MacAddress);
      break;
    }
    case CHIRP_MSG_STATUS: {
      static CHIRP_STATUS s_Status;
      if (U_RADAR_SERVER_CHIRP_bReadStatus(p, n, &s_Status)) HandleStatus(s_Status);
      break;
    }
    case CHIRP_MSG_SPOKE: {
      CHIRP_SPOKE s;
      if (U_RADAR_SERVER_CHIRP_bReadSpoke(p, n, &s)) {
        HandleSpoke(s);
      } else {
        static U32 s_u32Refused = 0;
        // Only the first refusal is logged, since spokes arrive in quick succession and would
        // flood the log.
        if (s_u32Refused++ == 0)
          log_me("kbz [%d] %s spoke of %u bytes refused (length beyond 1,500 bytes, the datagram or its samples)",
                 __LINE__, "T_RADAR_SERVER_CHIRP_bHandleDataRecieve", n);
      }
      break;
    }
    case CHIRP_MSG_RADAR_MODE: {
      U8 u8Mode = 0;
      if (!U_RADAR_SERVER_CHIRP_bReadRadarMode(p, n, &u8Mode)) break;
      NoteTime();
      log_me("kbz [%d] %s RADAR_MODE  Radar mode = %d\n", __LINE__, "T_RADAR_SERVER_CHIRP_bHandleDataRecieve", u8Mode);
      // Unlike SendMode this is the scanner's own word, so the mode is taken over and published.
      T_RADAR_SERVER_CHIRP_vSetRadarMode(static_cast<QUANTUM_MODE>(u8Mode));
      break;
    }
    case CHIRP_MSG_NVM_READ_RESPONSE: {
      CHIRP_NVM_RESPONSE r;
      if (!U_RADAR_SERVER_CHIRP_bReadNvmResponse(p, n, &r)) break;
      char acText[128];
      // Cut to 127 characters and a terminator if the text is longer.
      std::snprintf(acText, sizeof acText, "Device:0x%08x Id:0x%08x Instance:0x%02x len:%d code:%s", r.u32Device,
                    r.u32ObjectId, r.u8Instance, r.u8Length, r.acText);
      log_me("kbz [%d] %s MESSAGE_CODE_READ_RESPONSE_NVM %s\n", __LINE__, "T_RADAR_SERVER_CHIRP_bHandleDataRecieve",
             acText);
      RADAR_NET_vShowConfirmation(acText);
      break;
    }
    case CHIRP_MSG_WA_STATUS:
      log_me("kbz [%d] %s WIRED STATUS\n", __LINE__, "T_RADAR_SERVER_CHIRP_bHandleDataRecieve");
      break;
    default:
      break;
  }
}

// Adapter between the network layer and T_RADAR_SERVER_CHIRP_vHandleDatagram. It returns TRUE even
// for an incomplete message, which is simply dropped.
BOOLEAN T_RADAR_SERVER_CHIRP_bHandleDataRecieve(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pRawMsg == nullptr || pMsgInfo->pMsgHeader == nullptr) return TRUE;
  U32 u32Len = pMsgInfo->pMsgHeader->u32MsgSize;
  // The readers trust the length they are given, so it is capped at the largest datagram.
  if (u32Len > GMSG_UDP_MAX) u32Len = GMSG_UDP_MAX;
  T_RADAR_SERVER_CHIRP_vHandleDatagram(static_cast<const U8*>(pMsgInfo->pRawMsg), u32Len);
  return TRUE;
}

// Turns one item notice into scanner commands. v holds the item's raw 32 bits, so signed and float
// items are converted in their branches.
void T_RADAR_SERVER_CHIRP_vHandleNewData(U32 id, U32 v) {
  if (id == FCID("CVEW")) {
    s_eCurrentView = v;
    // The view decides whether playback runs, so entering or leaving a picture view starts or
    // stops its timer.
    PacePlayback();
  } else if (id == FCID("CRHA")) {
    // The low 16 bits carry the signed angle: 0xFFFFFFFB becomes -5.
    U_RADAR_SERVER_CHIRP_vSendQuantumBearingAlignment(static_cast<S16>(v));
  } else if (id == FCID("SRFC")) {
    SendModeAndValue(&s_u8FTC, v, U_RADAR_SERVER_CHIRP_vSendQuantumRainMode, U_RADAR_SERVER_CHIRP_vSendQuantumRainValue,
                     0, 1);
  } else if (id == FCID("CRSC")) {
    SendModeAndValue(&s_u8STC, v, U_RADAR_SERVER_CHIRP_vSendQuantumSeaMode, U_RADAR_SERVER_CHIRP_vSendQuantumSeaValue, 1,
                     0);
  } else if (id == FCID("CRGN")) {
    SendModeAndValue(&s_u8Gain, v, U_RADAR_SERVER_CHIRP_vSendQuantumGainMode, U_RADAR_SERVER_CHIRP_vSendQuantumGainValue,
                     1, 0);
  } else if (id == FCID("CRCO")) {
    SendModeAndValue(&s_u8ColorGain, v, U_RADAR_SERVER_CHIRP_vSendQuantumColorGainMode,
                     U_RADAR_SERVER_CHIRP_vSendQuantumColorGainValue, 1, 0);
  } else if (id == FCID("SRMO")) {
    // Also absorbs the notice of the preset that HandleStatus has just stored.
    if (static_cast<U8>(v) == s_u8PresetMode) return;
    s_u8PresetMode = static_cast<U8>(v);
    log_me("kbz [%d] %s SRMO Preset mode changed to %d\n", __LINE__, "T_RADAR_SERVER_CHIRP_vHandleNewData",
           static_cast<int>(v));
    U_RADAR_SERVER_CHIRP_vSendQuantumPresetMode(0, s_u8PresetMode);
  } else if (id == FCID("SRTP")) {
    s_u8TimedTransmissionStandbyMins = static_cast<U8>(v);
    // The command carries both parameters, so the unchanged one is filled in from its copy.
    U_RADAR_SERVER_CHIRP_vSendQuantumTimedTransmitParameters(s_u8TimedTransmissionStandbyMins, s_u8TimedTransmissionScans);
  } else if (id == FCID("SRTR")) {
    s_u8TimedTransmissionScans = static_cast<U8>(v);
    U_RADAR_SERVER_CHIRP_vSendQuantumTimedTransmitParameters(s_u8TimedTransmissionStandbyMins, s_u8TimedTransmissionScans);
  } else if (id == FCID("SRIR")) {
    if (static_cast<U8>(v) == s_u8IR) return;
    s_u8IR = static_cast<U8>(v);
    log_me("kbz [%d] %s sending IR= %d\n", __LINE__, "T_RADAR_SERVER_CHIRP_vHandleNewData", static_cast<int>(v));
    U_RADAR_SERVER_CHIRP_vSendQuantumInterferenceRejection(s_u8IR);
  } else if (id == FCID("CRRG")) {
    // Until a CHIRP scanner is known (announced, or simulated) the range items belong to the pulse
    // server: "CRRG" is a pulse range and "SRRI" its pulse index, which a CHIRP index written over
    // it would turn into another range on the pulse scanner.
    if (s_u32ModelCode != RADAR_MODEL_CHIRP) return;
    s_fRangeInNM = BitsFloat(v);
    const U32 u32Idx = U_RADAR_SERVER_CHIRP_u8ConvertRangeToIdx(s_fRangeInNM);
    log_me("kbz [%d] %s CRRG RangeInNM %f   rangeIdx %d", __LINE__, "T_RADAR_SERVER_CHIRP_vHandleNewData",
           static_cast<double>(s_fRangeInNM), static_cast<int>(u32Idx));
    if (u32Idx >= RADAR_CHIRP_RANGE_COUNT) return;  // not a CHIRP range: nothing to send or store
    s_u8RangeIdx = static_cast<U8>(u32Idx);
    // The scanner counts from 1: index 4 is sent as 5, while "SRRI" keeps 4.
    U_RADAR_SERVER_CHIRP_vSendQuantumRadarRange(0, static_cast<U8>(u32Idx + 1));
    H_DATABASE_bUpdateValueU32(FCID("SRRI"), u32Idx, P_NORMAL);
  } else if (id == FCID("CRXM")) {
    // The task writes "CRXM" itself at every mode change, so notices of older writes can still
    // be queued behind the newest: the item as it stands now is the request (acting on each old
    // value in turn would switch playback on and off for ever, each switch writing the next).
    BOOLEAN bNow = v != 0 ? TRUE : FALSE, bValid = FALSE;
    BOOLEAN bStored = FALSE;
    // The notice's own value is used only if the item cannot be fetched or is not valid.
    if (H_DATABASE_bFetchBoolean(FCID("CRXM"), &bStored, &bValid, nullptr) && bValid) bNow = bStored;
    HandleTransmission(bNow);
    RADAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  } else if (id == FCID("SRXT")) {
    if (v != 0) {
      s_bTimedTransmissionOn = TRUE;
      // A scanner that is already transmitting is sent to standby first and then to timed mode. In
      // standby only the setting is stored; HandleTransmission uses it at the next switch-on.
      if (s_eRadarState == QUANTUM_MODE_TRANSMITTING) {
        SendMode(QUANTUM_MODE_STANDBY, "T_RADAR_SERVER_CHIRP_vHandleNewData", __LINE__);
        SendMode(QUANTUM_MODE_TIMED_TX, "T_RADAR_SERVER_CHIRP_vHandleNewData", __LINE__);
      }
    } else {
      s_bTimedTransmissionOn = FALSE;
      // With the timed setting gone, a scanner in timed mode continues with plain transmission.
      // The countdown is cleared in either case.
      if (s_eRadarState == QUANTUM_MODE_TIMED_TX)
        SendMode(QUANTUM_MODE_TRANSMITTING, "T_RADAR_SERVER_CHIRP_vHandleNewData", __LINE__);
      H_DATABASE_bUpdateValueU32(FCID("CRTP"), 0, P_NORMAL);
    }
    RADAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  } else if (id == FCID("SRMC")) {
    // Another known model means that a different server is in charge. 0 means no model yet and
    // does not stop this one. After the stop, notices are ignored until the next run message.
    if (v != 0 && v != s_u32ModelCode && v != RADAR_MODEL_CHIRP) {
      log_me("kbz [%d] %s model %d: the CHIRP server rests", __LINE__, "T_RADAR_SERVER_CHIRP_vHandleNewData",
             static_cast<int>(v));
      StopAllTimers();
      s_bRunSystemFlag = FALSE;
    }
  }
}

void T_RADAR_SERVER_CHIRP_vHandleTimer(SEMA sema) {
  if (sema == SEMA_TIMER_RADAR_CHIRP_HRTBEAT) {
    // Repeats any start-up step that has not succeeded yet, such as joining before the network was
    // up.
    T_RADAR_SERVER_CHIRP_vHandleRunSystem();
    U_RADAR_SERVER_CHIRP_vSendQuantumHeartBeat();
    // Comes after the heartbeat is sent, but judges earlier reports: an answer to this heartbeat
    // can only count at a later tick.
    T_RADAR_SERVER_CHIRP_vCheckHeartBeatResponse();
  } else if (sema == SEMA_TIMER_RADAR_CHIRP_PLAYBK) {
    T_RADAR_SERVER_CHIRP_bSimulateRadar();
  } else if (sema == SEMA_TIMER_RADAR_CHIRP_JOIN) {
    if (!RADAR_NET_bSendRawFrame(s_au8JoinFrame, sizeof s_au8JoinFrame))
      log_me("[%d] %s JOIN Send Failed !!!\n", __LINE__, "T_RADAR_SERVER_CHIRP_vHandleJoinTimer");
  }
}

// Puts the task into its starting state and can be called again. FALSE leaves out the mailbox item
// and the subscriptions.
void T_RADAR_SERVER_CHIRP_vInit(BOOLEAN bPublishMailbox) {
  if (bPublishMailbox) {
    log_me("kbz [%d]%s: LWP ID %ld", __LINE__, "T_RADAR_SERVER_CHIRP_vMain", static_cast<long>(syscall(SYS_gettid)));
    // A nonzero result is taken to mean that the item already had an owner; two servers on one
    // mailbox item cannot work, so the system is reset.
    if (H_DATABASE_bUpdateEverythingU32(FCID("TRCS"), M_CHIRP_RADAR_SERVER, P_NORMAL, D_MAILBOX, nullptr,
                                        DB_NEVER_EXPIRES))
      Fatal(__LINE__, "Somebody else registered the RadarServer Task Maibox");
  }
  // Timers and file are released before the state is reset, so a repeated start leaks neither.
  StopAllTimers();
  CloseAndForgetPlayback();
  // Assigned directly instead of through T_RADAR_SERVER_CHIRP_vSetRadarMode, so that a start does
  // not write the mode items.
  s_eRadarState = QUANTUM_MODE_POWER_DOWN;
  s_u32ModelCode = 0;
  s_u8RangeIdx = 1;
  s_fRangeInNM = 0.0625f;
  s_u8TimedTransmissionScans = 30;
  s_u8TimedTransmissionStandbyMins = 3;
  s_bTimedTransmissionOn = s_bTransmissionOn = FALSE;
  s_u8Gain = s_u8ColorGain = s_u8STC = s_u8FTC = s_u8IR = s_u8PresetMode = s_u8TargetExpansionMode = 0;
  s_s16HeadingLineAdjustment = 0;
  s_u32RadarLastResponse = 0;
  s_u32DataGroup = CHIRP_DEFAULT_DATA_GROUP;
  s_u16DataPort = CHIRP_DEFAULT_DATA_PORT;
  s_bRegistered = s_bJoinSent = FALSE;
  s_u32AdaptorAddress = 0;
  s_bRadarEverConnected = FALSE;
  s_bSimulateRadarDataChirp = FALSE;
  s_bFirstActivation = TRUE;
  s_u32SystemState = 0;
  s_eCurrentView = 0;
  T_RADAR_SERVER_CHIRP_vSetDefaults(FALSE);
  s_bRunSystemFlag = FALSE;
  if (bPublishMailbox) {
    for (const char* pc : {"CVEW", "CRXM", "SRXT", "SRTR", "SRTP", "CRGN", "SRHA", "CRHA", "SRFT", "SRIR", "CRSC", "SRFC",
                           "CRCO", "CRRG", "SRMO"})
      H_DATABASE_bRegisterForDataWithConditions(Fcid(pc), M_CHIRP_RADAR_SERVER, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(FCID("SRMC"), M_CHIRP_RADAR_SERVER, TRUE, FALSE, TRUE);
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  }
  s_bTaskRunning = TRUE;
}

// Handles one message without freeing it; the caller releases it afterwards, so no handler may
// keep a pointer into it.
void T_RADAR_SERVER_CHIRP_vHandleMessage(MBOX Mailbox, void* pMessage) {
  const auto* pHeader = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (pHeader->Cmd) {
    case CMD_ID_SHUTDOWN:
      StopAllTimers();
      s_bRunSystemFlag = FALSE;
      break;
    case CMD_ID_NEW_DATA:
      // Before the run message and after a shutdown the notices are dropped, not stored. The first
      // run fetches most settings afresh.
      if (s_bRunSystemFlag) {
        const auto* pNew = static_cast<const MESSAGE_NEW_DATA*>(pMessage);
        T_RADAR_SERVER_CHIRP_vHandleNewData(pNew->FourCharId, pNew->dbValue.u32Val);
      }
      break;
    case CMD_ID_RESET_POS:
      if (s_bRunSystemFlag) T_RADAR_SERVER_CHIRP_vSetDefaults(TRUE);
      break;
    case CMD_ID_RUN_SYSTEM: {
      s_bRunSystemFlag = TRUE;
      U32 u32State = 0;
      if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr)) {
        // State and view are taken before T_RADAR_SERVER_CHIRP_vHandleRunSystem, which asks
        // Simulating, and before the "CRXM" notice that makes PacePlayback look at the view.
        s_u32SystemState = u32State;
        U32 u32View = 0;
        if (H_DATABASE_bFetchU32(FCID("CVEW"), &u32View, nullptr, nullptr)) s_eCurrentView = u32View;
        T_RADAR_SERVER_CHIRP_vHandleRunSystem();
        // Only state 3 has a scanner to watch. A repeated run message leaves a running heartbeat
        // timer as it is.
        if (u32State == 3) T_RADAR_SERVER_CHIRP_vStartTimer(1000, 1000, SEMA_TIMER_RADAR_CHIRP_HRTBEAT);
      }
      break;
    }
    case CMD_ID_GMSG_RECEIVE:
      if (s_bTaskRunning && s_u32SystemState == 3) {
        // Only the announcement mailbox counts as proof of a radar. The flag keeps "SRCX" from
        // being written for each datagram.
        if (Mailbox == M_CHIRP_RADAR_SERVER && !s_bRadarEverConnected) {
          s_bRadarEverConnected = TRUE;
          H_DATABASE_bUpdateValueBoolean(FCID("SRCX"), TRUE, P_NORMAL);
        }
        U_GMSG_bHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(const_cast<void*>(pMessage)));
      } else {
        // In other states the datagram is skipped, so real scanner data cannot mix with a
        // recording.
        U_GMSG_bSkipReceive(static_cast<MSG_GMSG_RECEIVE*>(const_cast<void*>(pMessage)));
      }
      break;
    default:
      break;
  }
}

// The task's endless loop: it sleeps until one of five semaphores fires, two for mailboxes and
// three for timers. The 0 ends the wait list.
void T_RADAR_SERVER_CHIRP_vMain(void) {
  T_RADAR_SERVER_CHIRP_vInit(TRUE);
  static const SEMA waitList[] = {SEMA_MBOX_CHIRP_RADAR_SERVER, SEMA_DATA_CHIRP_RADAR_SERVER,
                                  SEMA_TIMER_RADAR_CHIRP_HRTBEAT, SEMA_TIMER_RADAR_CHIRP_PLAYBK,
                                  SEMA_TIMER_RADAR_CHIRP_JOIN,    0};
  for (;;) {
    const SEMA fired = L_SEMA_WaitMultiple(waitList);
    if (fired == SEMA_MBOX_CHIRP_RADAR_SERVER || fired == SEMA_DATA_CHIRP_RADAR_SERVER) {
      const MBOX mbox = fired == SEMA_MBOX_CHIRP_RADAR_SERVER ? M_CHIRP_RADAR_SERVER : M_DATA_CHIRP_RADAR_SERVER;
      // Empties the mailbox before waiting again, so messages that arrive meanwhile are handled in
      // the same pass.
      while (void* pMessage = L_MBOX_Receive(mbox)) {
        T_RADAR_SERVER_CHIRP_vHandleMessage(mbox, pMessage);
        H_MEMORY_vDumpMail(pMessage);
      }
    } else {
      T_RADAR_SERVER_CHIRP_vHandleTimer(fired);
    }
  }
}

// The reported mode, which can lag behind the last command sent.
QUANTUM_MODE T_RADAR_SERVER_CHIRP_eMode(void) { return s_eRadarState; }
// Also FALSE for a semaphore that is not one of this task's timers.
BOOLEAN T_RADAR_SERVER_CHIRP_bTimerRunning(SEMA sema) {
  ChirpTimer* t = Timer(sema);
  return t != nullptr && t->pTimer != nullptr ? TRUE : FALSE;
}
BOOLEAN T_RADAR_SERVER_CHIRP_bRunSystem(void) { return s_bRunSystemFlag; }
BOOLEAN T_RADAR_SERVER_CHIRP_bJoinSent(void) { return s_bJoinSent; }
U32 T_RADAR_SERVER_CHIRP_u32DataGroup(void) { return s_u32DataGroup; }
U16 T_RADAR_SERVER_CHIRP_u16DataPort(void) { return s_u16DataPort; }
