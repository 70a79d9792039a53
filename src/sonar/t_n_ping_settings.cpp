/*
 * Keeps the ping task's shared settings in step with the database. At startup
 * vRegisterDatabaseItems writes defaults, reads stored values and subscribes the M_PING mailbox;
 * from then on vHandleNewData takes each changed item and copies it into its variable or reacts to
 * it. A run state change passes through T_N_PING_vApplyRunState to vUpdateSystemState, which sets
 * simulation and playback before the sources are switched to local. Larger reactions hold
 * RES_SONAR_SHARE, while plain settings are single-word writes without a lock.
 */
#include "sonar/t_n_ping_settings.h"

#include <cmath>
#include <initializer_list>

#include "board/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/l_clock.h"
#include "core/l_mutex.h"
#include "core/l_queue.h"
#include "core/log_me.h"
#include "sonar/h_coproc.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_ping_int.h"
#include "sonar/t_n_ping_sched.h"
#include "sonar/t_n_ping_source.h"

namespace {

// Fed by SICA at startup and by YICA or SICA messages later. Values 1 and 2 have limits of their
// own; other values share one set.
U32 s_u32ConeAngleSelection = 0;
// Local ping mask saved when the sonar is switched off, to be restored when it is switched on; -1
// means that none has been saved yet.
S32 s_s32LocalPingMaskSonarOff = -1;

// Row 32 lies inside the span but is not a cone row.
BOOLEAN s_bConeRow(U32 t) { return (t >= 28 && t <= 31) || (t >= 33 && t <= 35); }

// The array reference accepts only a four-character literal plus its terminator, so an id of
// another length does not compile.
void s_vWriteU32(const char (&id)[5], U32 v, U32 prio) { H_DATABASE_bUpdateValueU32(FCID(id), v, prio); }

void s_vWriteFloatDepth(const char (&id)[5], float v, U32 prio) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, prio, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
}

void s_vSubscribe(const char (&id)[5], BOOLEAN bUpdated = FALSE) {
  H_DATABASE_bRegisterForDataWithConditions(FCID(id), M_PING, TRUE, bUpdated, FALSE);
}

// Returns dflt both when the fetch fails and when the value is not valid, so the caller cannot
// tell a default from a stored value.
BOOLEAN s_bBool(const char (&id)[5], BOOLEAN dflt) {
  BOOLEAN v = dflt, bValid = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID(id), &v, &bValid, nullptr) || !bValid) return dflt;
  return v;
}

// Row 30 with cone selection 1 gives 170, and with any other selection 210; a row without a cone,
// such as 5, gives 200.
U32 s_u32Csf2For(U32 t) {
  if (s_bConeRow(t) && t != 32) return s_u32ConeAngleSelection == 1 ? 170 : 210;
  return 200;
}

}  // namespace

void vRegisterDatabaseItems(BOOLEAN bForce) {
  // bForce only affects the writes that pass P; the others below keep their fixed priority in both
  // cases.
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
  // Read back instead of assumed TRUE, so the variable follows what the database holds after the
  // write above.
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
  s_db_TransducerSelect = T_N_PING_u32SelectedTransducer();
  s_vSubscribe("SSTS");
  s_vSubscribe("SSES");
  s_vWriteFloatDepth("SSSR", 10.0f, P_DEFAULT_SETTING);
  s_vWriteFloatDepth("SASR", 10.0f, P_DEFAULT_SETTING);
  s_vSubscribe("SSSR");
  s_vSubscribe("SASR");
  s_vWriteU32("SSF5", 812, P);
  s_vWriteU32("SSF4", 462, P);
  s_vWriteU32("SSF3", 262, P);
  s_vWriteU32("SSF1", 1210, P);
  log_me("[%d]%s: update SDIF & SSIF to SSSF with priority %d", __LINE__, __func__, static_cast<int>(P));
  for (FOURCHARID id : {FCID("SSSF"), FCID("YSSF"), FCID("SDIF"), FCID("YDIF"), FCID("SSIF"), FCID("YSIF")}) {
    // The value stored is the item code SSF4 itself, not the 462 written under it: these items
    // name the item that holds the number.
    H_DATABASE_bUpdateValueU32(id, FCID("SSF4"), P);
  }
  s_vWriteFloatDepth("CSPD", 0.0f, P_NORMAL);
  s_vWriteFloatDepth("CSSD", 0.0f, P_NORMAL);
  s_vWriteFloatDepth("CSIR", 0.0f, P_NORMAL);
  s_vSubscribe("SJIG");
  s_vSubscribe("YJIG");
  s_bJiggingModeOn = s_bBool("SJIG", FALSE);
  DB_DATA_TYPE rate = DB_VALUE_U32(11);
  const DB_ATTRIBUTES rateExtras = {D_UNKNOWN, nullptr, DB_NEVER_EXPIRES};
  // The 11 is only the default offered; the limit is taken from rate after the call, so a stored
  // value wins.
  H_DATABASE_vReadOrSetDefault(FCID("SRPS"), &rate, P_NORMAL, &rateExtras);
  s_u32MaxPingsPerSecond = rate.u32Val;
  s_vSubscribe("SRPS");
  s_bRecordingActive = FALSE;
  U_PING_vSetPlayback(FALSE);
  s_u32PlaybackMode = PLAYBACK_MODE_STOP;
  T_N_PING_vSetSonarViewEnable();
  s_vSubscribe("YICA");
  s_bSelectTvgView = s_bBool("STVG", TRUE);
  s_vSubscribe("STVG");
  s_vSubscribe("CCST");
  s_vSubscribe("SISF");
  U32 cone = 0;
  // A failed fetch keeps the earlier selection. This has to precede the CSF2 write below, which
  // depends on both the cone selection and the transducer row read above.
  if (H_DATABASE_bFetchU32(FCID("SICA"), &cone, nullptr, nullptr)) s_u32ConeAngleSelection = cone;
  s_vWriteU32("CSF2", s_u32Csf2For(s_db_TransducerSelect), P_NORMAL);
  s_vWriteU32("SSPS", 4, P_NORMAL);
  s_vWriteU32("SSPA", 360, P_NORMAL);
  s_vSubscribe("MSSS");
  s_vSubscribe("YSPL", TRUE);
  H_DATABASE_bUpdateValueBoolean(FCID("SCFE"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SCIE"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SCJE"), FALSE, P_NORMAL);
  s_bChirp2DOn = FALSE;
  s_vSubscribe("ECPM", TRUE);
  s_vSubscribe("ENPM", TRUE);
  s_vSubscribe("ELPM", TRUE);
  s_vSubscribe("YSWA");
  s_vSubscribe("YSLD");
  s_vSubscribe("YSNF");
  U32 nf = 0;
  if (H_DATABASE_bFetchU32(FCID("YSNF"), &nf, nullptr, nullptr)) s_u32NoiseFilterValue = nf;
  H_DATABASE_bUpdateEverythingU32(FCID("TPNG"), M_PING, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  // Comes after the last subscription, so that it covers the items registered above.
  H_DATABASE_vSendMailboxAllRegisteredItems(M_PING);
}

// Holds one limit inside the range of the selected transducer row: lower limits (SCLL, SCML, SCHL)
// are raised to a minimum, upper ones (SCLU, SCMU, SCHU) are cut to a maximum. With row 4, an SCLL
// of 35 becomes 40 and an SCLU of 70 becomes 60, while an SCML passes unchanged because row 4 has
// no case there.
U32 T_N_PING_u32ModifyLimits(FOURCHARID fcid, U32 v) {
  const U32 t = s_db_TransducerSelect;
  auto in = [t](std::initializer_list<U32> rows) {
    for (U32 r : rows) {
      if (r == t) return true;
    }
    return false;
  };
  auto raise = [&v](U32 lo) { return v < lo ? lo : v; };
  auto cut = [&v](U32 hi) { return v > hi ? hi : v; };
  const BOOLEAN cone = s_bConeRow(t);
  if (fcid == FCID("SCLL")) {
    if (in({4, 5, 8, 18, 25})) return raise(40);
    if (in({19, 22, 23})) return raise(28);
  } else if (fcid == FCID("SCLU")) {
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
    // The minimum depends on the cone selection: row 29 with selection 2 raises 150 to 170, but
    // with selection 0 the same 150 stays, as the minimum is 140.
    if (cone) return raise(s_u32ConeAngleSelection == 1 ? 130 : s_u32ConeAngleSelection == 2 ? 170 : 140);
  } else if (fcid == FCID("SCHU")) {
    // Zero marks a row without a maximum; the value then falls through unchanged instead of being
    // cut to 0.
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

// Carries out the change from the old state to eNew, first undoing playback if that is being left.
// The new state is stored last, so code called in between still reads the old one from
// U_PING_eGetSystemState.
void vUpdateSystemState(SYSTEM_STATE eNew) {
  const SYSTEM_STATE eOld = U_PING_eGetSystemState();
  if (eNew == eOld) return;
  if (eOld == STATE_PLAYBACK) {
    T_MMC_bOpenPlaybackFile(FALSE, nullptr);
    // The cleanup runs only on the way to normal run; leaving playback for another state closes
    // the file and goes on.
    if (eNew == STATE_NORMAL_RUN) T_MMC_vCleanupDatabaseAfterPlayback();
    U32 ssqs = 0;
    BOOLEAN bValid = FALSE;
    if (H_DATABASE_bFetchU32(FCID("SSQS"), &ssqs, &bValid, nullptr)) s_vWriteU32("SSPS", ssqs, P_NORMAL);
  }
  if (eNew == STATE_SIMULATION || eNew == STATE_POINT_OF_SALE) {
    H_COPROC_vSimulate(TRUE);
    U_PING_vSetPlayback(FALSE);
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
  // Must follow the playback flag set above, because the view is switched on whenever that flag is
  // set.
  T_N_PING_vSetSonarViewEnable();
  U_PING_vSetSystemState(eNew);
}

// Enters state e and, where the unit may use its own sonar, switches the 2D, SI and DI sources to
// local. Simulation and point of sale always get that far; burn-in and normal run only while SFEF
// is not set, and normal run also needs a detected transducer.
void T_N_PING_vApplyRunState(SYSTEM_STATE e) {
  BOOLEAN sfef = FALSE, bValid = FALSE;
  // A missing or invalid SFEF counts as not set.
  if (!H_DATABASE_bFetchBoolean(FCID("SFEF"), &sfef, &bValid, nullptr) || !bValid) sfef = FALSE;
  vUpdateSystemState(e);
  s_bSystemPinging = bShouldSystemPing();
  s_bBurnInMode = e == STATE_BURN_IN;
  const BOOLEAN bSim = e == STATE_SIMULATION || e == STATE_POINT_OF_SALE;
  if (!(bSim || (!sfef && (e == STATE_BURN_IN || e == STATE_NORMAL_RUN)))) return;
  s_bSystemPinging = bShouldSystemPing();
  s_db_TransducerSelect = T_N_PING_u32SelectedTransducer();
  if (e != STATE_NORMAL_RUN) {
    // Outside normal run no detection is asked for; the nonzero ITXD lets
    // T_N_PING_vSetSonarViewEnable accept the local sources.
    H_DATABASE_bUpdateValueU32(FCID("ITXD"), 1, P_NORMAL);
  } else if (!PING_SEAMS.T_STARTUP_bIsSonarTransducerDetected()) {
    return;
  }
  T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_2D);
  T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_SI);
  T_N_PING_vSwitchToLocalSonar(SONAR_SOURCE_DI);
  // Repeated here because the switches above changed the client states it examines, and
  // vUpdateSystemState skips its own call when the state is unchanged.
  T_N_PING_vSetSonarViewEnable();
}

// Dispatches one changed database item by its id; an id without a branch is ignored.
void vHandleNewData(const MESSAGE_NEW_DATA* pData) {
  const FOURCHARID id = pData->FourCharId;
  const DB_DATA_TYPE v = pData->dbValue;
  if (id == FCID("SSTP")) {
    s_u32TransmitPowerSetting = v.u32Val;
  } else if (id == FCID("SSTC")) {
    s_u32TransmitCyclesSetting = v.u32Val;
  } else if (id == FCID("SUDP")) {
    s_unitsDepth = static_cast<UNIT_TYPE>(v.u32Val);
  } else if (id == FCID("SRPS")) {
    s_u32MaxPingsPerSecond = v.u32Val;
  } else if (id == FCID("YSPL")) {
    s_u32SweepMode = v.u32Val;
  } else if (id == FCID("ENPM")) {
    s_u32NetworkPingMask = v.u32Val;
  } else if (id == FCID("STVG")) {
    s_bSelectTvgView = v.u32Val != 0;
  } else if (id == FCID("YJIG")) {
    s_bJiggingModeOn = v.u32Val != 0;
  } else if (id == FCID("YSNF")) {
    s_u32NoiseFilterValue = v.u32Val;
  } else if (id == FCID("ELPM")) {
    s_u32LocalPingMask = v.u32Val;
  } else if (id == FCID("ECPM")) {
    s_u32ClientPingMask = v.u32Val;
  } else if (id == FCID("YMSS") || id == FCID("MSSS")) {
    s_u32MSSState = v.u32Val;
    U_PING_vSetMSSDeployState(v.u32Val == 2);
  } else if (id == FCID("CSRE")) {
    const BOOLEAN bWas = s_bRecordingActive;
    s_bRecordingActive = v.u32Val != 0;
    // Only the change from off to on restarts the time stamp; a repeated "on" leaves the ping rate
    // timing alone.
    if (s_bRecordingActive && !bWas) s_u32TimeStampOfLastPing = PING_SEAMS.u32Millis();
  } else if (id == FCID("CLDC")) {
    H_DATABASE_bUpdateValueBoolean(FCID("CLDC"), FALSE, P_NORMAL);
  } else if (id == FCID("YSLD")) {
    // Judged with the units in force now, so a later SUDP change does not by itself re-evaluate
    // it.
    s_bAutoDepthRange = T_N_PING_bAutoDepthRange(v.fVal, s_unitsDepth);
  } else if (id == FCID("SSMD")) {
    const float f = v.fVal;
    // NaN, infinity and anything below 0.6096 become 0, the startup value: 0.5 gives 0, while
    // 0.6096 is kept.
    s_db_MaximumDepthToPing = (std::isfinite(f) && f >= 0.6096f) ? f : 0.0f;
  } else if (id == FCID("CVEW")) {
    L_MUTEX_Lock(RES_SONAR_SHARE);
    U_PING_vSetCurrentView(static_cast<LAYER_ID>(v.s32Val));
    L_MUTEX_Unlock(RES_SONAR_SHARE);
  } else if (id == FCID("SSSV")) {
    L_MUTEX_Lock(RES_SONAR_SHARE);
    // While 2D chirp is on, the beam selection is left as it is.
    if (!s_bChirp2DOn) U_PING_vSetBeamSelected(static_cast<BEAM>(v.u32Val));
    L_MUTEX_Unlock(RES_SONAR_SHARE);
  } else if (id == FCID("SSEN")) {
    s_bSonarEnabled = v.u32Val != 0;
    L_MUTEX_Lock(RES_SONAR_SHARE);
    const SYSTEM_STATE e = U_PING_eGetSystemState();
    if (static_cast<U32>(e) != 0) {
      if (!s_bSonarEnabled) {
        // The mask is saved before ELPM is zeroed. A mask of 5 is kept here, and switching on
        // again writes 5 back to ELPM.
        s_s32LocalPingMaskSonarOff = static_cast<S32>(s_u32LocalPingMask);
        H_DATABASE_bUpdateValueU32(FCID("ELPM"), 0, P_NORMAL);
      } else {
        // Nothing is restored when no mask was saved (-1), when the saved mask was empty, or in
        // the two simulated states.
        if (s_s32LocalPingMaskSonarOff != 0 && s_s32LocalPingMaskSonarOff != -1 && e != STATE_POINT_OF_SALE &&
            e != STATE_SIMULATION) {
          H_DATABASE_bUpdateValueU32(FCID("ELPM"), static_cast<U32>(s_s32LocalPingMaskSonarOff), P_NORMAL);
        }
        if (s_bSystemPausePinging) PING_SEAMS.vSleepMs(250);
        if (e == STATE_NORMAL_RUN || e == STATE_BURN_IN) PING_SEAMS.H_COPROC_vReadAdcInputs();
        PING_DESCRIPTOR* p = nullptr;
        // The descriptor taken is put straight back, so the queue does not lose it.
        if (L_QUEUE_Get(Q_PING, &p) == 0) L_QUEUE_PutWait(Q_PING, &p);
        PING_SEAMS.vSleepMs(2);
      }
    }
    // Also reads SSEN again from the database, so s_bSonarEnabled ends up with the database's
    // value.
    T_N_PING_vSetSonarViewEnable();
    L_MUTEX_Unlock(RES_SONAR_SHARE);
  } else if (id == FCID("CCST")) {
    L_MUTEX_Lock(RES_SONAR_SHARE);
    // The lock spans the whole state change, so other holders of it do not see the sources half
    // switched.
    T_N_PING_vApplyRunState(static_cast<SYSTEM_STATE>(v.u32Val));
    L_MUTEX_Unlock(RES_SONAR_SHARE);
  } else if (id == FCID("CPSP")) {
    if (v.u32Val != s_u32PlaybackMode) {
      s_u32PlaybackMode = v.u32Val;
      s_bSystemPinging = bShouldSystemPing();
    }
  } else if (id == FCID("SSTS")) {
    // Transducer changes are handled in full by the transducer reaction; the cycles follow the
    // new row at once.
    s_db_TransducerSelect = v.u32Val;
  } else if (id == FCID("YICA") || id == FCID("SICA")) {
    s_u32ConeAngleSelection = v.u32Val;
  } else if (id == FCID("SCLL") || id == FCID("SCLU") || id == FCID("SCML") || id == FCID("SCMU") ||
             id == FCID("SCHL") || id == FCID("SCHU")) {
    const U32 clamped = T_N_PING_u32ModifyLimits(id, v.u32Val);
    // Written back only when the clamp changed something. A clamped value passes the same limits
    // unchanged, so its own update message would not cause another write.
    if (clamped != v.u32Val) H_DATABASE_bUpdateValueU32(id, clamped, P_NORMAL);
  }
}
