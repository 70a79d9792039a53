/*
 * Connects the ping task to the settings database. vRegisterDatabaseItems writes defaults,
 * subscribes the mailbox M_PING and reads stored values back; afterwards vHandleNewData takes one
 * changed item at a time and copies it into the shared ping state. Run state changes pass from
 * there through T_N_PING_vApplyRunState to vUpdateSystemState, and 2D frequency limits through
 * T_N_PING_u32ModifyLimits. Several branches hold RES_SONAR_SHARE while they change the state,
 * view or beam, and some write items back to the database.
 */
#include "sonar/ping/t_n_ping_settings.h"
#include "sonar/ping/t_n_ping_transducer.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/l_clock.h"
#include "core/service/l_mutex.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "gfx/text/u_wstring.h"
#include "sonar/frontend/h_coproc.h"
#include "sonar/frontend/s_transducer.h"
#include "base/layer_id.h"
#include "sonar/ping/t_n_ping_director.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_net.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/sonar_seams.h"

namespace ping_settings_text {
// Each text has one table, because s_vKeepText compares the table's address and not its words.
TABLE SI_Range = U_WSTRING_ENGLISH_TEXTS("SI Range");
TABLE Sweep_Range = U_WSTRING_ENGLISH_TEXTS("Sweep Range");
TABLE Ping_Depth = U_WSTRING_ENGLISH_TEXTS("Ping Depth");
TABLE Ping_Depth_Side = U_WSTRING_ENGLISH_TEXTS("Ping Depth Side");
TABLE Chirp_Mode = U_WSTRING_ENGLISH_TEXTS("Chirp Mode");
}  // namespace ping_settings_text

// Frequency limits are held in kHz, including those of the 1200 kHz imaging items that arrive in
// MHz.
ChirpInfo s_ChirpSettings = {};
// Set whenever ELPM or ECPM arrives, even if the mask has the same value as before.
BOOLEAN s_bPingMaskChanged = FALSE;
U32 s_u32SIOrientation = 0;
U16 s_u16PPISectorStepFactor = 4;
U32 s_u32MaxDI = 0;
BOOLEAN s_bSelectImagingTvgView = TRUE;
BOOLEAN s_bSIBackgroundPinging = TRUE;
U32 s_u32DelayAfterLFBeamMS = 0;
float s_db_SideBeamRange = 10.0f;
BOOLEAN s_bPodIsBowMounted = FALSE;
U32 s_u32WaterType = 0;
// Set when a new playback mode turns the scroll direction, and cleared on every change of the
// system state.
BOOLEAN s_bNeedSeekPing = FALSE;
BOOLEAN s_bReverseScroll = FALSE;
U32 s_u32ConeAngleSelection = 0;

namespace {

// Local ping mask saved when the sonar is switched off, to be restored when it is switched on
// again; -1 means that none has been saved yet.
S32 s_s32LocalPingMaskSonarOff = -1;

// A limit in MHz carried as a float (any bit pattern from settings or peers) in kHz: not a
// number or not above 0 gives 0, and the result never passes the 32-bit range.
U32 s_u32KiloHertzFromMegaHertz(float f) {
  // The range is checked before the cast, since converting a double outside the U32 range is
  // undefined. A setting of 1.25 gives 1250.
  const double d = static_cast<double>(f) * 1000.0;
  if (!std::isfinite(d) || d <= 0.0) return 0;
  if (d >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<U32>(d);
}

// Ties an item to the field it fills. The pointer leads into s_ChirpSettings, which is reset by
// assignment and so keeps its address.
struct LimitItem {
  FOURCHARID id;
  U32* field;
  bool megaHertz;
};

// The imaging limit items and their fields; the 1200 kHz ones carry MHz.
const LimitItem* s_pImagingLimit(FOURCHARID id) {
  static const LimitItem table[] = {
      {FCID("SC2L"), &s_ChirpSettings.ImagingDI.u32Imaging262kHzLowLimit, false},
      {FCID("SC2U"), &s_ChirpSettings.ImagingDI.u32Imaging262kHzUpperLimit, false},
      {FCID("SC4L"), &s_ChirpSettings.ImagingDI.u32Imaging455kHzLowLimit, false},
      {FCID("SC4U"), &s_ChirpSettings.ImagingDI.u32Imaging455kHzUpperLimit, false},
      {FCID("SC8L"), &s_ChirpSettings.ImagingDI.u32Imaging800kHzLowLimit, false},
      {FCID("SC8U"), &s_ChirpSettings.ImagingDI.u32Imaging800kHzUpperLimit, false},
      {FCID("SC1L"), &s_ChirpSettings.ImagingDI.u32Imaging1200kHzLowLimit, true},
      {FCID("SC1U"), &s_ChirpSettings.ImagingDI.u32Imaging1200kHzUpperLimit, true},
      {FCID("SCBL"), &s_ChirpSettings.ImagingSI.u32Imaging262kHzLowLimit, false},
      {FCID("SCBU"), &s_ChirpSettings.ImagingSI.u32Imaging262kHzUpperLimit, false},
      {FCID("SCEL"), &s_ChirpSettings.ImagingSI.u32Imaging455kHzLowLimit, false},
      {FCID("SCEU"), &s_ChirpSettings.ImagingSI.u32Imaging455kHzUpperLimit, false},
      {FCID("SCFL"), &s_ChirpSettings.ImagingSI.u32Imaging800kHzLowLimit, false},
      {FCID("SCFU"), &s_ChirpSettings.ImagingSI.u32Imaging800kHzUpperLimit, false},
      {FCID("SCAL"), &s_ChirpSettings.ImagingSI.u32Imaging1200kHzLowLimit, true},
      {FCID("SCAU"), &s_ChirpSettings.ImagingSI.u32Imaging1200kHzUpperLimit, true},
      {FCID("SCTL"), &s_ChirpSettings.u32High455FreqLowLimit, false},
      {FCID("SCTU"), &s_ChirpSettings.u32High455FreqUpperLimit, false},
      {FCID("SCLL"), &s_ChirpSettings.u32LowFreqLowLimit, false},
      {FCID("SCLU"), &s_ChirpSettings.u32LowFreqUpperLimit, false},
      {FCID("SCML"), &s_ChirpSettings.u32MedFreqLowLimit, false},
      {FCID("SCMU"), &s_ChirpSettings.u32MedFreqUpperLimit, false},
      {FCID("SCHL"), &s_ChirpSettings.u32HighFreqLowLimit, false},
      {FCID("SCHU"), &s_ChirpSettings.u32HighFreqUpperLimit, false},
  };
  // A null result tells vHandleNewData that the item is not a limit and that the other branches
  // must be tried.
  for (const LimitItem& l : table) {
    if (l.id == id) return &l;
  }
  return nullptr;
}

// Only these six limits are clamped to the transducer's band; SCTL and SCTU are stored as they
// come.
BOOLEAN s_b2DLimit(FOURCHARID id) {
  return id == FCID("SCLL") || id == FCID("SCLU") || id == FCID("SCML") || id == FCID("SCMU") || id == FCID("SCHL") ||
         id == FCID("SCHU");
}

// Sends the frequency choice of an imaging kind to the other side: a server tells the clients
// of the kind its new choice, a client asks its server for one. CHIRP sources and the
// 1200 kHz frequency ("SSF1") take no part.
void s_vImagingFrequencyExchange(FOURCHARID id, U32 u32Value) {
  // Anything but the two DI items counts as SI, so the function must be called only with SDIF,
  // YDIF, SSIF or YSIF.
  const BOOLEAN bDI = id == FCID("SDIF") || id == FCID("YDIF");
  const U16 kind = bDI ? SONAR_SOURCE_DI : SONAR_SOURCE_SI;
  if (u32Value == FCID("SSF1")) return;
  if (id == FCID("SDIF") || id == FCID("SSIF")) {
    if (id == FCID("SSIF")) {
      log_me("[%d]%s: SSIF set to %c%c%c%c", __LINE__, __func__, u32Value >> 24, (u32Value >> 16) & 0xFF,
             (u32Value >> 8) & 0xFF, u32Value & 0xFF);
    }
    // The S items are the local choice. It is passed on only when the kind has a source entry and
    // local CHIRP is off.
    const BOOLEAN bChirp = bDI ? s_ChirpSettings.ImagingDI.bLocalChirpOn : s_ChirpSettings.ImagingSI.bLocalChirpOn;
    if (bChirp || sonarSourcesArray[kind] == nullptr) return;
    log_me("[%d]%s: SSSF = %c%c%c%c", __LINE__, __func__, u32Value >> 24, (u32Value >> 16) & 0xFF,
           (u32Value >> 8) & 0xFF, u32Value & 0xFF);
    T_N_PING_bUpdateDatabaseItem(FCID("SSSF"), u32Value, static_cast<NET_SOURCE_TYPE>(kind));
    return;
  }
  log_me("[%d]%s: %s set to %c%c%c%c", __LINE__, __func__, bDI ? "YDIF" : "YSIF", u32Value >> 24,
         (u32Value >> 16) & 0xFF, (u32Value >> 8) & 0xFF, u32Value & 0xFF);
  // The Y items take the client's way. The flag starts as FALSE, so a missing SCIC or SCJC counts
  // as a source without CHIRP.
  BOOLEAN bChirpSource = FALSE;
  H_DATABASE_bFetchBoolean(bDI ? FCID("SCIC") : FCID("SCJC"), &bChirpSource, nullptr, nullptr);
  if (bChirpSource || U_PING_eGetNetworkClientState(kind) != NETWORK_CLIENT_STATE_CONNECTED) return;
  GMSG_ADDRESS server;
  U_PING_vGetServerAddress(&server, kind);
  // A connected state alone is not enough: with address 0 there is no server to send the request
  // to.
  if (server.uAddr.Socket.u32Address == 0) return;
  log_me("[%d]%s: YSSF = %c%c%c%c", __LINE__, __func__, u32Value >> 24, (u32Value >> 16) & 0xFF,
         (u32Value >> 8) & 0xFF, u32Value & 0xFF);
  T_N_PING_bUpdateDatabaseDirect(FCID("YSSF"), u32Value, server.uAddr.Socket.u32Address);
}

// Deep-water mode on: the bottom search starts from the transducer's full range.
void s_vDeepWaterOn(void) {
  U_PING_vSetDeepWaterMode(TRUE);
  // fLocalFindDepthToPing leaves the mode once the count exceeds 4. Without this reset a count
  // left from earlier pings would end the mode at the next ping.
  U_PING_vSetDepthKnownCnt(0);
}

// Transducer rows whose band depends on the cone angle selection. Row 32 lies between the two
// ranges but is not one of them.
BOOLEAN s_bConeRow(U32 t) { return (t >= 28 && t <= 31) || (t >= 33 && t <= 35); }

void s_vWriteU32(const char (&id)[5], U32 v, U32 prio) { H_DATABASE_bUpdateValueU32(FCID(id), v, prio); }

// An item whose value a stronger writer holds (a stored setting) keeps that value but takes
// the text: readouts and menus show the item by it.
void s_vKeepText(FOURCHARID id, DATA_TYPE eType, DB_TEXT_TABLE pText) {
  DB_ATTRIBUTES held{};
  DB_DATA_TYPE value;
  value.u64Raw = 0;
  // Stops when the item cannot be fetched or already carries this table, so repeated calls cause
  // no further write.
  if (pText == nullptr || !H_DATABASE_bFetch(id, &value, nullptr, &held) || held.ppcText == pText) return;
  const DB_ATTRIBUTES wanted = {eType, pText, DB_NEVER_EXPIRES};
  H_DATABASE_vReadOrSetDefault(id, &value, P_DEFAULT_SETTING, &wanted);
}

void s_vWriteFloatDepth(const char (&id)[5], float v, U32 prio, DB_TEXT_TABLE pText = nullptr) {
  // This write may lose to a stronger writer and its text with it, which is why s_vKeepText
  // follows. With a null text that second step does nothing.
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, prio, D_DEPTH, pText, DB_NEVER_EXPIRES);
  s_vKeepText(FCID(id), D_DEPTH, pText);
}

// A default of depth written only when the item holds no valid value; the text either way.
void s_vWriteFloatDepthIfNone(const char (&id)[5], float v, DB_TEXT_TABLE pText) {
  float held = 0.0f;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchFloat(FCID(id), &held, &bValid, nullptr) && bValid) s_vKeepText(FCID(id), D_DEPTH, pText);
  else s_vWriteFloatDepth(id, v, P_DEFAULT_SETTING, pText);
}

// Subscribed on change, and also on every update when bUpdated (conditions: changed, invalid,
// updated).
void s_vSubscribe(const char (&id)[5], BOOLEAN bUpdated = FALSE) {
  H_DATABASE_bRegisterForDataWithConditions(FCID(id), M_PING, TRUE, FALSE, bUpdated);
}

// The default also covers an item that exists but is marked invalid, so the caller gets a usable
// value either way.
BOOLEAN s_bBool(const char (&id)[5], BOOLEAN dflt) {
  BOOLEAN v = dflt, bValid = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID(id), &v, &bValid, nullptr) || !bValid) return dflt;
  return v;
}

// Row 29 with cone selection 1 gives 170, with any other selection 210; a row without a cone
// choice gives 200.
U32 s_u32Csf2For(U32 t) {
  if (s_bConeRow(t) && t != 32) return s_u32ConeAngleSelection == 1 ? 170 : 210;
  return 200;
}

// The chosen network source of each kind, restored from its item (0xFFFFFFFF where none was
// chosen); then the kinds of a detected transducer go back to it, except in burn-in.
void s_vRestoreNetworkSources(void) {
  // Held over both steps, so other holders of the lock do not see sources that are restored but
  // not yet switched back to the local transducer.
  L_MUTEX_Lock(RES_SONAR_SHARE);
  static const struct {
    FOURCHARID id;
    U16 kind;
  } sources[] = {{FCID("SN2D"), SONAR_SOURCE_2D},
                 {FCID("SNSI"), SONAR_SOURCE_SI},
                 {FCID("SNDI"), SONAR_SOURCE_DI},
                 {FCID("S360"), SONAR_SOURCE_360}};
  for (const auto& src : sources) {
    U32 v = 0xFFFFFFFF;
    BOOLEAN bValid = FALSE;
    // Set again after a failed or invalid fetch, because the fetch may have changed v.
    if (!H_DATABASE_bFetchU32(src.id, &v, &bValid, nullptr) || !bValid) v = 0xFFFFFFFF;
    T_N_PING_vUpdateSonarSource(v, src.kind);
  }
  // Must follow the loop, since the restored network choice would otherwise replace the local one.
  // The 360 source is left as restored.
  if (SONAR_SEAM(T_STARTUP_bIsSonarTransducerDetected)() && U_PING_eGetSystemState() != STATE_BURN_IN) {
    T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_2D);
    T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_SI);
    T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_DI);
  }
  L_MUTEX_Unlock(RES_SONAR_SHARE);
}

}  // namespace

// bForce raises the priority of most defaults from P_DEFAULT_SETTING to P_NORMAL, so that they can
// replace values a plain default would leave alone. Items written with P_NORMAL directly are set
// in both cases. Values that may survive the default are read back into the shared state, not
// assumed.
void vRegisterDatabaseItems(BOOLEAN bForce) {
  const U32 P = bForce ? P_NORMAL : P_DEFAULT_SETTING;
  s_vWriteU32("CSFL", 83, P);
  s_vWriteU32("CSF2", 200, P);
  for (FOURCHARID id : {FCID("SSCL"), FCID("SSSF"), FCID("SDIF"), FCID("SSIF"), FCID("CVEW")}) {
    H_DATABASE_bRegisterForDataWithConditions(id, M_PING, TRUE, FALSE, FALSE);
  }
  s_vWriteU32("SSW1", 0, P);
  s_vWriteU32("SSW2", 0, P);
  s_vWriteU32("SSW3", 0, P);
  H_DATABASE_bUpdateValueBoolean(FCID("SSEN"), TRUE, P);
  H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), TRUE, P);
  // Read back instead of set to TRUE, because a stored setting may have outlasted the default
  // written above.
  s_bSonarEnabled = s_bBool("SSEN", TRUE);
  s_vSubscribe("SSEN");
  s_db_MaximumDepthToPing = 0.0f;
  s_vWriteFloatDepth("SSMD", 0.0f, P);
  s_vWriteFloatDepth("YSMD", 0.0f, P);
  s_vSubscribe("SSMD");
  s_vSubscribe("SSSV");
  s_u32TransmitCyclesSetting = 0;
  s_u32TransmitPowerSetting = 0;
  s_vWriteU32("SSTC", 0, P);
  s_vWriteU32("SSTP", 0, P);
  s_vSubscribe("SSTC");
  s_vSubscribe("SSTP");
  s_unitsDepth = U_FEET;
  H_DATABASE_bUpdateEverythingU32(FCID("SUDP"), U_FEET, P_UNOWNED, D_UNITS, nullptr, DB_NEVER_EXPIRES);
  s_vSubscribe("SUDP");
  // Must be known before CSF2 is worked out further down, as that value depends on the transducer
  // row.
  s_db_TransducerSelect = T_N_PING_u32SelectedTransducer();
  s_vSubscribe("SSTS");
  s_vSubscribe("SSES");
  // The side and sweep ranges' first-start values are the history task's (100 ft or 30 m by
  // model), whichever task starts first: 10 m goes in only where no value is held yet.
  s_vWriteFloatDepthIfNone("SSSR", 10.0f, ping_settings_text::SI_Range);
  s_vWriteFloatDepthIfNone("SASR", 10.0f, ping_settings_text::Sweep_Range);
  s_vSubscribe("SSSR");
  s_vSubscribe("SASR");
  s_vWriteU32("SSF5", 812, P);
  s_vWriteU32("SSF4", 462, P);
  s_vWriteU32("SSF3", 262, P);
  s_vWriteU32("SSF1", 1210, P);
  log_me("[%d]%s: update SDIF & SSIF to SSSF with priority %d", __LINE__, __func__, static_cast<int>(P));
  // Local choices and their network counterparts start from the same frequency, SSF4, so neither
  // side begins with a difference to settle.
  for (FOURCHARID id : {FCID("SSSF"), FCID("YSSF"), FCID("SDIF"), FCID("YDIF"), FCID("SSIF"), FCID("YSIF")}) {
    H_DATABASE_bUpdateValueU32(id, FCID("SSF4"), P);
  }
  s_vWriteFloatDepth("CSPD", 0.0f, P_NORMAL, ping_settings_text::Ping_Depth);
  s_vWriteFloatDepth("CSSD", 0.0f, P_NORMAL, ping_settings_text::Ping_Depth_Side);
  s_vWriteFloatDepth("CSIR", 0.0f, P_NORMAL);
  s_vSubscribe("SJIG");
  s_vSubscribe("YJIG");
  s_bJiggingModeOn = s_bBool("SJIG", FALSE);
  DB_DATA_TYPE rate = DB_VALUE_U32(11);
  const DB_ATTRIBUTES rateExtras = {D_UNKNOWN, nullptr, DB_NEVER_EXPIRES};
  // Goes in with 11 and comes back with the value in force, which is then used as the ping rate
  // limit.
  H_DATABASE_vReadOrSetDefault(FCID("SRPS"), &rate, P_NORMAL, &rateExtras);
  s_u32MaxPingsPerSecond = rate.u32Val;
  s_vSubscribe("SRPS");
  s_bRecordingActive = FALSE;
  s_bNeedSeekPing = FALSE;
  s_bReverseScroll = FALSE;
  // The playback flag is changed under the lock here, as it is when the run state changes through
  // CCST.
  L_MUTEX_Lock(RES_SONAR_SHARE);
  U_PING_vSetPlayback(FALSE);
  L_MUTEX_Unlock(RES_SONAR_SHARE);
  s_u32PlaybackMode = PLAYBACK_MODE_STOP;
  T_N_PING_vSetSonarViewEnable();
  s_vSubscribe("YICA");
  T_N_PING_vRegisterTransducerItems();
  s_bSelectTvgView = s_bBool("STVG", TRUE);
  s_vSubscribe("STVG");
  s_vSubscribe("CCST");
  s_vSubscribe("SISF");
  s_bSelectImagingTvgView = s_bBool("SISF", TRUE);
  // Stays 0 when SICA is missing, and the selection then keeps its present value.
  U32 cone = 0;
  if (H_DATABASE_bFetchU32(FCID("SICA"), &cone, nullptr, nullptr)) s_u32ConeAngleSelection = cone;
  // Replaces the general 200 written at the start. It has to come after both the transducer row
  // and the cone selection are read, because s_u32Csf2For uses them.
  s_vWriteU32("CSF2", s_u32Csf2For(s_db_TransducerSelect), P_NORMAL);
  s_vSubscribe("YSPS");
  // Registered for change, invalid and update alike: a heartbeat that repeats its value must still
  // arrive.
  H_DATABASE_bRegisterForDataWithConditions(FCID("YHBT"), M_PING, TRUE, TRUE, TRUE);
  s_vWriteU32("SSPS", 4, P_NORMAL);
  s_vWriteU32("SSPA", 360, P_NORMAL);
  s_vSubscribe("MSSS");
  s_vSubscribe("YSPL", TRUE);
  s_vSubscribe("YBMT");
  H_DATABASE_bUpdateEverythingS32(FCID("YMSO"), 0, P, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SCFE"), FALSE, P_NORMAL, D_UNKNOWN, ping_settings_text::Chirp_Mode,
                                      DB_NEVER_EXPIRES);
  s_vKeepText(FCID("SCFE"), D_UNKNOWN, ping_settings_text::Chirp_Mode);
  H_DATABASE_bUpdateValueBoolean(FCID("SCIE"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SCJE"), FALSE, P_NORMAL);
  s_ChirpSettings.bLocalChirpOn = FALSE;
  s_ChirpSettings.ImagingDI.bLocalChirpOn = FALSE;
  s_ChirpSettings.ImagingSI.bLocalChirpOn = FALSE;
  H_DATABASE_bUpdateValueBoolean(FCID("SSIA"), TRUE, P);
  H_DATABASE_bUpdateValueBoolean(FCID("YSIA"), TRUE, P);
  s_vSubscribe("SSIA");
  s_bSIBackgroundPinging = s_bBool("SSIA", TRUE);
  s_vWriteU32("YSIO", 0, P);
  s_vWriteU32("SSIO", 0, P);
  U32 orientation = 0;
  if (H_DATABASE_bFetchU32(FCID("SSIO"), &orientation, nullptr, nullptr)) s_u32SIOrientation = orientation;
  s_vSubscribe("YSIO");
  s_vRestoreNetworkSources();
  // The three masks are reported on every update, so writing the same mask again still sets
  // s_bPingMaskChanged where the handler does so.
  s_vSubscribe("ECPM", TRUE);
  s_vSubscribe("ENPM", TRUE);
  s_vSubscribe("ELPM", TRUE);
  s_vSubscribe("YSWA");
  s_vSubscribe("YSLD");
  s_vSubscribe("CLDC");
  // Publishes the delay currently in use, so the item and the variable agree before the
  // subscription starts.
  s_vWriteU32("SLFD", s_u32DelayAfterLFBeamMS, P_NORMAL);
  s_vSubscribe("SLFD");
  H_DATABASE_bUpdateValueBoolean(FCID("CSIC"), FALSE, P_NORMAL);
  s_vSubscribe("CSIC");
  s_vSubscribe("YSNF");
  U32 nf = 0;
  if (H_DATABASE_bFetchU32(FCID("YSNF"), &nf, nullptr, nullptr)) s_u32NoiseFilterValue = nf;
  // Makes this task's mailbox known to other tasks through the database.
  H_DATABASE_bUpdateEverythingU32(FCID("TPNG"), M_PING, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  // Stays last: the items must be subscribed before their current values can be sent to M_PING,
  // from where vHandleNewData fills what was not read back above.
  H_DATABASE_vSendMailboxAllRegisteredItems(M_PING);
}

// Fits a 2D limit to the band of the selected transducer. Lower limits can only be raised and
// upper limits only cut: for row 4, SCLL 30 becomes 40 and SCLU 70 becomes 60, while SCLL 45
// stays. Rows that a branch does not list, and other items, get v back unchanged.
U32 T_N_PING_u32ModifyLimits(FOURCHARID fcid, U32 v) {
  const U32 t = s_db_TransducerSelect;
  auto in = [t](std::initializer_list<U32> rows) {
    for (U32 r : rows) {
      if (r == t) return true;
    }
    return false;
  };
  // Both helpers refer to v but return the new value without changing it, so the final return
  // still gives the caller's value.
  auto raise = [&v](U32 lo) { return v < lo ? lo : v; };
  auto cut = [&v](U32 hi) { return v > hi ? hi : v; };
  const BOOLEAN cone = s_bConeRow(t);
  if (fcid == FCID("SCLL")) {
    if (in({4, 5, 8, 18, 25})) return raise(40);
    if (in({19, 22, 23})) return raise(28);
  } else if (fcid == FCID("SCLU")) {
    // The upper ends differ by group: 60 kHz for the first rows, 75 for rows 19, 22 and 23.
    if (in({4, 5, 8, 18, 25})) return cut(60);
    if (in({19, 22, 23})) return cut(75);
  } else if (fcid == FCID("SCML")) {
    if (in({1, 2, 9, 10, 11, 17, 20, 23, 24, 26})) return raise(75);
  } else if (fcid == FCID("SCMU")) {
    if (in({1, 2, 9, 10, 11, 17, 26})) return cut(95);
    if (in({20, 23, 24})) return cut(155);
  } else if (fcid == FCID("SCHL")) {
    if (in({1, 2, 9, 10, 11, 17, 26})) return raise(175);
    if (in({4, 5, 8, 18, 25})) return raise(180);
    if (t == 15) return raise(185);
    if (in({21, 22, 24})) return raise(130);
    // The lower end follows the cone selection: 130 for 1, 170 for 2 and 140 for anything else.
    // The upper limits below are paired with these as 210, 250 and 240.
    if (cone) return raise(s_u32ConeAngleSelection == 1 ? 130 : s_u32ConeAngleSelection == 2 ? 170 : 140);
  } else if (fcid == FCID("SCHU")) {
    // 0 means that the row has no ceiling, in which case nothing is logged and v passes through.
    U32 hi = 0;
    if (in({1, 2, 9, 10, 11, 15, 17, 26})) hi = 225;
    else if (in({4, 5, 8, 18, 25})) hi = 220;
    else if (in({21, 22, 24})) hi = 250;
    else if (cone) hi = s_u32ConeAngleSelection == 1 ? 210 : s_u32ConeAngleSelection == 2 ? 250 : 240;
    if (hi != 0) {
      log_me("[%d]%s: SCHU max %d", __LINE__, __func__, static_cast<int>(hi));
      return cut(hi);
    }
  }
  return v;
}

// Leaves the old state first, then prepares the new one, and records it last. Until that final
// call U_PING_eGetSystemState still answers with the old state, also for the functions called from
// here. The same state again does nothing, so an open playback file is not closed by a repeat.
void vUpdateSystemState(SYSTEM_STATE eNew) {
  const SYSTEM_STATE eOld = U_PING_eGetSystemState();
  if (eNew == eOld) return;
  if (eOld == STATE_PLAYBACK) {
    T_MMC_bOpenPlaybackFile(FALSE, nullptr);
    // The clean-up runs only on the way to normal run; a change from playback to simulation closes
    // the file and leaves this out.
    if (eNew == STATE_NORMAL_RUN) T_MMC_vCleanupDatabaseAfterPlayback();
    U32 ssqs = 0;
    BOOLEAN bValid = FALSE;
    // Puts the sweep step back to the value kept in SSQS when playback ends.
    if (H_DATABASE_bFetchU32(FCID("SSQS"), &ssqs, &bValid, nullptr)) s_vWriteU32("SSPS", ssqs, P_NORMAL);
  }
  if (eNew == STATE_SIMULATION || eNew == STATE_POINT_OF_SALE) {
    H_COPROC_vSimulate(TRUE);
    U_PING_vSetPlayback(FALSE);
    // Sets the two depth items to zero, so no reading from the former state is shown in the new
    // one.
    s_vWriteFloatDepth("IDE2", 0.0f, P_NORMAL);
    s_vWriteFloatDepth("IDE8", 0.0f, P_NORMAL);
  } else if (eNew == STATE_PLAYBACK) {
    H_COPROC_vSimulate(FALSE);
    U_PING_vSetPlayback(TRUE);
    s_vWriteFloatDepth("IDE2", 0.0f, P_NORMAL);
    s_vWriteFloatDepth("IDE8", 0.0f, P_NORMAL);
    s_vWriteFloatDepth("CSBP", 0.0f, P_NORMAL);
  } else {
    H_COPROC_vSimulate(FALSE);
    U_PING_vSetPlayback(FALSE);
  }
  // A seek or reverse scroll belongs to the playback that was running and must not carry over into
  // the next state.
  s_bNeedSeekPing = FALSE;
  s_bReverseScroll = FALSE;
  T_N_PING_vSetSonarViewEnable();
  U_PING_vSetSystemState(eNew);
}

// Records the state, sets the pinging flags and, where a local transducer may be used, brings the
// 2D, SI and DI sources back to it. The handler calls it under RES_SONAR_SHARE.
void T_N_PING_vApplyRunState(SYSTEM_STATE e) {
  BOOLEAN sfef = FALSE, bValid = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("SFEF"), &sfef, &bValid, nullptr) || !bValid) sfef = FALSE;
  // Has to come before bShouldSystemPing, which reads the recorded state and not the argument.
  vUpdateSystemState(e);
  s_bSystemPinging = bShouldSystemPing();
  s_bBurnInMode = e == STATE_BURN_IN;
  const BOOLEAN bSim = e == STATE_SIMULATION || e == STATE_POINT_OF_SALE;
  // Simulation and point of sale go on regardless of the network. Burn-in and normal run go on
  // only when SFEF is not set; other states, such as playback, end here with their sources
  // untouched.
  if (!(bSim || (!sfef && (e == STATE_BURN_IN || e == STATE_NORMAL_RUN)))) return;
  s_bSystemPinging = bShouldSystemPing();
  s_db_TransducerSelect = T_N_PING_u32SelectedTransducer();
  // Normal run needs a detected transducer before its sources become local. The other states that
  // get this far set ITXD to 1 and go on without that test.
  if (e != STATE_NORMAL_RUN) {
    H_DATABASE_bUpdateValueU32(FCID("ITXD"), 1, P_NORMAL);
  } else if (!SONAR_SEAM(T_STARTUP_bIsSonarTransducerDetected)()) {
    return;
  }
  T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_2D);
  T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_SI);
  T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_DI);
  T_N_PING_vSetSonarViewEnable();
}

// Takes one database message and applies it. The item is offered to the transducer code first,
// then to the limit table, then to the chain of single items; an item that none of them knows is
// ignored.
void vHandleNewData(const MESSAGE_NEW_DATA* pData) {
  if (pData == nullptr) return;
  const FOURCHARID id = pData->FourCharId;
  // The value is a union, so the item decides which member may be read: fVal for ranges and
  // depths, u32Val for masks, flags and choices.
  const DB_DATA_TYPE v = pData->dbValue;
  if (T_N_PING_bTransducerNewData(id, v)) return;
  if (const LimitItem* pLimit = s_pImagingLimit(id)) {
    *pLimit->field = pLimit->megaHertz ? s_u32KiloHertzFromMegaHertz(v.fVal) : v.u32Val;
    // The field has already taken the value as it came. A 2D limit outside the band is also
    // written back clamped: with row 15, SCHL 150 puts 185 into the database. A value inside the
    // band causes no write.
    if (s_b2DLimit(id)) {
      const U32 clamped = T_N_PING_u32ModifyLimits(id, v.u32Val);
      if (clamped != v.u32Val) H_DATABASE_bUpdateValueU32(id, clamped, P_NORMAL);
    }
  } else if (id == FCID("SSTP")) {
    s_u32TransmitPowerSetting = v.u32Val;
  } else if (id == FCID("SSTC")) {
    s_u32TransmitCyclesSetting = v.u32Val;
  } else if (id == FCID("SUDP")) {
    s_unitsDepth = static_cast<UNIT_TYPE>(v.u32Val);
  } else if (id == FCID("SRPS")) {
    s_u32MaxPingsPerSecond = v.u32Val;
  } else if (id == FCID("YSIO")) {
    s_u32SIOrientation = v.u32Val;
  } else if (id == FCID("YSPL")) {
    s_u32SweepMode = v.u32Val;
  } else if (id == FCID("SSPS") || id == FCID("YSPS")) {
    // Local and network step settings share this variable, so the one that arrived last applies.
    s_u16PPISectorStepFactor = static_cast<U16>(v.u32Val & 0xFFFF);
  } else if (id == FCID("ENPM")) {
    s_u32NetworkPingMask = v.u32Val;
  } else if (id == FCID("YMDI")) {
    s_u32MaxDI = v.u32Val;
  } else if (id == FCID("STVG")) {
    s_bSelectTvgView = v.u32Val != 0;
  } else if (id == FCID("SISF")) {
    s_bSelectImagingTvgView = v.u32Val != 0;
  } else if (id == FCID("YJIG")) {
    s_bJiggingModeOn = v.u32Val != 0;
  } else if (id == FCID("YSNF")) {
    s_u32NoiseFilterValue = v.u32Val;
  } else if (id == FCID("YSIA")) {
    s_bSIBackgroundPinging = v.u32Val != 0;
  } else if (id == FCID("SLFD")) {
    s_u32DelayAfterLFBeamMS = v.u32Val;
  } else if (id == FCID("SSCG")) {
    s_ChirpSettings.u32ChirpGain = v.u32Val;
  } else if (id == FCID("ELPM")) {
    s_u32LocalPingMask = v.u32Val;
    s_bPingMaskChanged = TRUE;
  } else if (id == FCID("ECPM")) {
    s_u32ClientPingMask = v.u32Val;
    s_bPingMaskChanged = TRUE;
  } else if (id == FCID("SSSR")) {
    s_db_SideBeamRange = v.fVal;
  } else if (id == FCID("YMSS") || id == FCID("MSSS")) {
    s_u32MSSState = v.u32Val;
    // Only the state value 2 counts as deployed.
    U_PING_vSetMSSDeployState(v.u32Val == 2);
  } else if (id == FCID("YBMT")) {
    // 255 leaves the mounting as it was last known.
    if (v.u32Val != 255) s_bPodIsBowMounted = static_cast<BOOLEAN>(v.u32Val & 0xFF);
  } else if (id == FCID("CSRE")) {
    const BOOLEAN bWas = s_bRecordingActive;
    s_bRecordingActive = v.u32Val != 0;
    // Stamped only when recording goes from off to on; a repeated CSRE while recording does not
    // move the time.
    if (s_bRecordingActive && !bWas) s_u32TimeStampOfLastPing = static_cast<U32>(SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)());
  } else if (id == FCID("YMSD")) {
    H_DATABASE_bUpdateValue(FCID("SMDD"), v, P_NORMAL);
    // Signalled after SMDD is written, so the store task finds the new value when it wakes.
    L_SEMA_Signal(SEMA_NVRAM_UPDATE);
  } else if (id == FCID("CLDC")) {
    // Takes the request back once it is seen. The item is subscribed on change only, so writing
    // FALSE again does not keep messages going.
    H_DATABASE_bUpdateValueBoolean(FCID("CLDC"), FALSE, P_NORMAL);
  } else if (id == FCID("YSLD")) {
    // Judged in the depth units held at this moment; a later change of SUDP does not repeat the
    // test.
    s_bAutoDepthRange = T_N_PING_bAutoDepthRange(v.fVal, s_unitsDepth);
  } else if (id == FCID("SSMD")) {
    const float f = v.fVal;
    // 0.6096 m is two feet. Smaller, negative or non-finite values become 0, which
    // fLocalFindDepthToPing treats as no limit and replaces by the transducer's full range.
    s_db_MaximumDepthToPing = (std::isfinite(f) && f >= 0.6096f) ? f : 0.0f;
  } else if (id == FCID("YHBT") || id == FCID("MHBT")) {
    T_N_PING_vHeartbeat();
  } else if (id == FCID("SDIF") || id == FCID("SSIF") || id == FCID("YDIF") || id == FCID("YSIF")) {
    s_vImagingFrequencyExchange(id, v.u32Val);
  } else if (id == FCID("SSSV")) {
    L_MUTEX_Lock(RES_SONAR_SHARE);
    // While 2D CHIRP is on, the beam is set by YCFT, so SSSV does not change it. The deep-water
    // test below uses the beam actually in force, not the one in the message.
    if (!s_bChirp2DOn) U_PING_vSetBeamSelected(static_cast<BEAM>(v.u32Val));
    const BEAM beam = U_PING_beamGetBeamSelected();
    if (s_u32WaterType == WATER_SALT_DEEP && (beam == 0 || beam == 5)) s_vDeepWaterOn();
    L_MUTEX_Unlock(RES_SONAR_SHARE);
  } else if (id == FCID("YCFT")) {
    s_ChirpSettings.u32ChirpType = v.u32Val;
    // With 2D CHIRP on, the CHIRP type itself serves as the beam. Otherwise the beam comes from
    // YSSV, or stays as selected if that item cannot be fetched.
    U32 beam = v.u32Val;
    if (!s_bChirp2DOn) {
      beam = U_PING_beamGetBeamSelected();
      H_DATABASE_bFetchU32(FCID("YSSV"), &beam, nullptr, nullptr);
    }
    U_PING_vSetBeamSelected(static_cast<BEAM>(beam));
  } else if (id == FCID("CVEW")) {
    L_MUTEX_Lock(RES_SONAR_SHARE);
    U_PING_vSetCurrentView(static_cast<LAYER_ID>(v.s32Val));
    // In deep salt water these two views start the deep-water search also for beam 1, which the
    // SSSV branch does not do.
    if (s_u32WaterType == WATER_SALT_DEEP &&
        (v.s32Val == SONAR_DUAL_BEAM_VIEW_PRIORITY || v.s32Val == SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY) &&
        U_PING_beamGetBeamSelected() == 1) {
      s_vDeepWaterOn();
    }
    L_MUTEX_Unlock(RES_SONAR_SHARE);
  } else if (id == FCID("YSWA")) {
    s_u32WaterType = v.u32Val & 0xFFFF;
    if (s_u32WaterType == WATER_SALT_DEEP) s_vDeepWaterOn();
  } else if (id == FCID("SSEN")) {
    s_bSonarEnabled = v.u32Val != 0;
    L_MUTEX_Lock(RES_SONAR_SHARE);
    const SYSTEM_STATE e = U_PING_eGetSystemState();
    // In state 0 the masks are left alone; only the enable flag and the views are brought up to
    // date.
    if (static_cast<U32>(e) != 0) {
      if (!s_bSonarEnabled) {
        // Saved before ELPM is set to 0, since that write comes back as a message and clears
        // s_u32LocalPingMask.
        s_s32LocalPingMaskSonarOff = static_cast<S32>(s_u32LocalPingMask);
        H_DATABASE_bUpdateValueU32(FCID("ELPM"), 0, P_NORMAL);
      } else {
        // An empty mask and the -1 start value are not restored. Simulation and point of sale keep
        // the mask they have.
        if (s_s32LocalPingMaskSonarOff != 0 && s_s32LocalPingMaskSonarOff != -1 && e != STATE_POINT_OF_SALE &&
            e != STATE_SIMULATION) {
          H_DATABASE_bUpdateValueU32(FCID("ELPM"), static_cast<U32>(s_s32LocalPingMaskSonarOff), P_NORMAL);
        }
        // Gives a paused system 250 ms before its inputs are read and the ping task is woken.
        if (s_bSystemPausePinging) SONAR_SEAM(L_CLOCK_Sleep)(250);
        if (e == STATE_NORMAL_RUN || e == STATE_BURN_IN) H_COPROC_vReadAdcInputs();
        PING_DESCRIPTOR* p = nullptr;
        // Putting the descriptor straight back signals SEMA_PING_QNE and so wakes the ping task.
        // If the queue is empty, nothing is taken and nothing is put.
        if (L_QUEUE_Get(Q_PING, &p) == 0) L_QUEUE_PutWait(Q_PING, &p);
        SONAR_SEAM(L_CLOCK_Sleep)(2);
      }
    }
    T_N_PING_vSetSonarViewEnable();
    L_MUTEX_Unlock(RES_SONAR_SHARE);
  } else if (id == FCID("CCST")) {
    L_MUTEX_Lock(RES_SONAR_SHARE);
    // Runs under the lock, so that the state, the playback flag and the source switches change
    // together for other holders.
    T_N_PING_vApplyRunState(static_cast<SYSTEM_STATE>(v.u32Val));
    L_MUTEX_Unlock(RES_SONAR_SHARE);
  } else if (id == FCID("CPSP")) {
    // A repeated mode is dropped, so the process task gets one message per change and no needless
    // seek is asked for.
    if (v.u32Val != s_u32PlaybackMode) {
      auto* pMsg = static_cast<MSG_NEW_PLAYBACK_STATE*>(H_MEMORY_pvMalloc(sizeof(MSG_NEW_PLAYBACK_STATE)));
      memset(pMsg, 0, sizeof(*pMsg));
      pMsg->Header.Cmd = CMD_ID_NEW_PLAYBACK_STATE;
      pMsg->u32PlaybackMode = v.u32Val;
      // The message belongs to the receiver from here on and is not used again in this function.
      L_MBOX_Send(M_PROCESS, pMsg, 3, 0);
      const BOOLEAN bReverse = T_N_HISTORY_bReverseScrollForMode(v.u32Val, s_bReverseScroll);
      // Compared before s_bReverseScroll takes its new value, as the turn could not be seen
      // afterwards. END_FILL may change the direction without asking for a seek.
      if (bReverse != s_bReverseScroll && v.u32Val != PLAYBACK_MODE_END_FILL) s_bNeedSeekPing = TRUE;
      s_bReverseScroll = bReverse;
      s_u32PlaybackMode = v.u32Val;
      // Must follow the new mode, because in playback bShouldSystemPing decides by
      // s_u32PlaybackMode: a change from mode 1 to mode 2 turns pinging off.
      s_bSystemPinging = bShouldSystemPing();
    }
  } else if (id == FCID("SICA")) {
    s_u32ConeAngleSelection = v.u32Val;
  }
}

// Repeats the initial values from the top, so a default changed there has to be changed here too.
// Ping state defined elsewhere, such as the masks and the transducer row, is not reset.
void T_N_PING_vResetSettingsForTest(void) {
  s_ChirpSettings = ChirpInfo{};
  s_u32SIOrientation = 0;
  s_u16PPISectorStepFactor = 4;
  s_u32MaxDI = 0;
  s_bSelectImagingTvgView = TRUE;
  s_bSIBackgroundPinging = TRUE;
  s_u32DelayAfterLFBeamMS = 0;
  s_db_SideBeamRange = 10.0f;
  s_bPodIsBowMounted = FALSE;
  s_u32WaterType = 0;
  s_bNeedSeekPing = FALSE;
  s_bReverseScroll = FALSE;
  s_u32ConeAngleSelection = 0;
  s_s32LocalPingMaskSonarOff = -1;
  s_bPingMaskChanged = FALSE;
}
