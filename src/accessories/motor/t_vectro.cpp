// The trolling-motor link task: start, items, loop, tick, SLP advertisement, registration,
// software versions, the challenge, found and lost, navigation allowed and the lockouts, and
// the change notices of its items.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

#include "accessories/motor/t_vectro.h"
#include "accessories/accessories_seams.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_sim.h"
#include "accessories/motor/u_qzcrypt.h"
#include "accessories/motor/u_vectro.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "instruments/nmea/t_nmea_compass.h"
#include "instruments/nmea/t_nmea_gps.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_travel.h"
#include "nav/task/t_nav_services.h"
#include "nav/task/t_nav_mark.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "accessories/motor/t_vectro_query.h"
#include "accessories/motor/t_vectro_record.h"
#include "ui/menu/t_menu_open.h"
#include "net/t_ethernet.h"
#include "net/t_ethernet_sources.h"

namespace {

// Runs the task that keeps a trolling motor linked and in step with the database. T_VECTRO_vStart
// prepares the items and subscriptions, then T_VECTRO_vMain waits for the one-second tick, the
// steer and trim repeat, or mail. Database changes become commands or configuration items for the
// motor, while network mail is handed to the message layer. The tick advertises the service, drops
// a silent motor and drives the simulator. Nearly all state is in s_tLink; link changes go through
// T_VECTRO_vHandleUnitFound, and permission to navigate is worked out in
// T_VECTRO_bCheckNavAllowed.
VECTRO_LINK s_tLink;
// Null until T_VECTRO_vStartTick first allocates it; this file then keeps it for good.
TIMER_INFO* s_pVectroTimer = nullptr;
// Exists only while the repeat runs: T_VECTRO_vStopContinue releases it and sets it back to null.
TIMER_INFO* s_pVectroContinueTimer = nullptr;
int s_nLastSlpError = 0;  // the failure last logged, so that a lasting one is logged once

constexpr U32 P_MOTOR = P_NORMAL;  // priority 2
// Counted in one-second ticks, so a motor is given up after about 20 seconds in which nothing
// zeroes the counter.
constexpr U32 SILENT_TICKS = 20;
// Also in one-second ticks; compass data counts as lost on the fifth tick without the counter
// being zeroed.
constexpr U32 COMPASS_TICKS = 5;
constexpr U32 NOTE_SECONDS = 5;

// The items the task subscribes to.
const char* const s_apcSubscribed[] = {"CCST", "ISLP", "IERD", "IPRP", "IPPT", "SATO", "SIAA", "SIAP",
                                       "SINC", "SIOC", "SINE", "SIAU", "SIID", "SWID", "ICAC", "ICWP",
                                       "CTRE", "IPFI", "IPCA", "IPCT", "IPFO", "STIF", "SGPP",
                                       // the back-track distance is one of the settings kept in step
                                       "SIBT"};

// Packs the first character into the low byte, so "SINE" becomes 0x454E4953. The result must equal
// FCID of the same text, because items subscribed through here are matched against FCID case
// labels. Going through U8 keeps a character above 0x7F from sign-extending into the other bytes.
// The text must have at least four characters.
FOURCHARID s_id(const char* p) {
  return static_cast<FOURCHARID>(static_cast<U8>(p[0])) | static_cast<FOURCHARID>(static_cast<U8>(p[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(p[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(p[3])) << 24;
}

// Whatever value the database settles on is not handed back, so a caller that needs it fetches the
// item afterwards, as T_VECTRO_vStart does for SINC.
void s_vDeclare(FOURCHARID id, DB_DATA_TYPE value, DATA_TYPE type) {
  DB_ATTRIBUTES attributes{type, nullptr, DB_NEVER_EXPIRES};
  H_DATABASE_vReadOrSetDefault(id, &value, P_MOTOR, &attributes);
}
// The array reference takes only literals of exactly four characters plus the terminator, so a
// mistyped identifier length fails to compile.
void s_vDeclareU32(const char (&id)[5], U32 v) { s_vDeclare(FCID(id), DB_VALUE_U32(v), D_UNKNOWN); }
void s_vDeclareFloat(const char (&id)[5], float v, DATA_TYPE type) { s_vDeclare(FCID(id), DB_VALUE_FLOAT(v), type); }

float s_fFeet(double feet) { return static_cast<float>(dConvertToInternal(feet, D_DISTANCE, U_FEET)); }
float s_fMph(double mph) { return static_cast<float>(dConvertToInternal(mph, D_SPEED, U_MPH)); }

// Moves the priority between two values. Choosing P_VECTRO_GPS raises it to the override; another
// choice lowers it again, but only if it was raised, so unrelated changes of SGPP do nothing and
// log nothing.
void s_vSetGpsPriority(U32 u32Sgpp, const char* pcFunction) {
  if (u32Sgpp == P_VECTRO_GPS) {
    s_tLink.eVectroGpsPriority = P_SELECTED_GPS_OVERRIDE;
    log_me("[%d]%s: GPS Priority set to QZ - %d", __LINE__, pcFunction, static_cast<int>(s_tLink.eVectroGpsPriority));
  } else if (s_tLink.eVectroGpsPriority == P_SELECTED_GPS_OVERRIDE) {
    s_tLink.eVectroGpsPriority = P_VECTRO_GPS;
    log_me("[%d]%s: QZ GPS Priority reset - %d", __LINE__, pcFunction, static_cast<int>(s_tLink.eVectroGpsPriority));
  }
}

void s_vSendCommand(VECTRO_CMD eCmd, U32 u32Param) { T_VECTRO_vSendGmsgCmd(eCmd, u32Param, 0); }

// Both views of the value are read up front, and the item's identifier decides which one has
// meaning. Items that mirror link state update s_tLink as well as informing the motor.
void s_vHandleNewData(const MESSAGE_NEW_DATA* m) {
  const U32 u = m->dbValue.u32Val;
  const float f = m->dbValue.fVal;
  switch (m->FourCharId) {
    case FCID("IPMH"):
      s_tLink.s32MotorHeading = m->dbValue.s32Val;
      break;
    case FCID("SIID"):
    case FCID("SWID"):
      // These two are passed on only while navigation is allowed, unlike the settings below, which
      // go out regardless.
      if (s_tLink.bNavAllowed) T_VECTRO_vSetConfigItem(m->FourCharId, u);
      break;
    case FCID("SIAA"):
    case FCID("SIOC"):
      T_VECTRO_vSetConfigItem(m->FourCharId, u);
      break;
    case FCID("SINC"):
      s_tLink.eArrivalMode = u;
      T_VECTRO_vSetConfigItem(m->FourCharId, u);
      break;
    case FCID("SATO"):
      // Only the low byte counts for on/off items, so the upper bytes are masked off before
      // sending.
      T_VECTRO_vSetConfigItem(m->FourCharId, u & 0xFF);
      break;
    case FCID("SIAP"):
      s_tLink.bAutoPropOn = static_cast<BOOLEAN>(u & 0xFF);
      T_VECTRO_vSetConfigItem(m->FourCharId, u & 0xFF);
      break;
    case FCID("SIAU"):
      T_VECTRO_vSetConfigItem(m->FourCharId, u & 0xFF);
      // Only switching on starts an upload; switching off merely sends the setting.
      if ((u & 0xFF) != 0) T_VECTRO_vStartAutoUpload();
      break;
    case FCID("SIBT"):
      // Sent as thousandths of the internal unit with the rest cut off, so 1.5 becomes 1500.
      T_VECTRO_vSetConfigItem(m->FourCharId, static_cast<U32>(static_cast<double>(f) * 1000.0));
      break;
    case FCID("IPFO"): {
      const double tenths = dConvertFromInternal(f, D_DISTANCE, U_FEET) * 10.0;
      // Tenths of a foot, rounded, and possibly negative: -2.5 ft gives -25, sent as 0xFFFFFFE7.
      // The step through S32 is needed because converting a negative double straight to an
      // unsigned type is undefined.
      T_VECTRO_vSetConfigItem(m->FourCharId, static_cast<U32>(static_cast<S32>(std::round(tenths))));
      break;
    }
    case FCID("IPCT"): {
      // Tenths of a mile per hour, rounded by adding one half: 2.5 gives 25, and 2.52 also gives
      // 25. Comparing the rounded values keeps changes too small for the motor to see off the
      // link.
      const U32 t = static_cast<U32>(dConvertFromInternal(f, D_SPEED, U_MPH) * 10.0 + 0.5);
      if (t != s_tLink.u32CruiseControlTargetSpeed) {
        s_tLink.u32CruiseControlTargetSpeed = t;
        T_VECTRO_vSetConfigItem(m->FourCharId, t);
      }
      break;
    }
    case FCID("IPCA"):
      // Acts only on a real change, so a notice that repeats the state already held sends no
      // command.
      if (static_cast<BOOLEAN>(u & 0xFF) != s_tLink.bCruiseControlActive) {
        s_tLink.bCruiseControlActive = static_cast<BOOLEAN>(u & 0xFF);
        s_vSendCommand(QZ_CMD_SET_CRUISE, u);
      }
      break;
    case FCID("IPRP"):
      // With a simulated motor holding a keepfix, touching the propeller cancels the keepfix
      // instead of sending a command. The thrust item below follows the same rule.
      if (s_tLink.bSimulatedVectro && s_tLink.bKeepfixActive) {
        T_VECTRO_vStatusChange(VECTRO_STATUS_KEEPFIX_CANCEL, 0);
      } else {
        s_vSendCommand(QZ_CMD_SET_PROP, u & 0xFF);
      }
      break;
    case FCID("IPPT"): {
      // Thrust travels in half units: 37.5 becomes 75. In the default rounding mode nearbyint
      // takes ties to the even number, so 12.25 gives 24.
      const U32 t = static_cast<U32>(std::nearbyint(static_cast<double>(f) * 2.0));
      if (s_tLink.bSimulatedVectro && s_tLink.bKeepfixActive) {
        T_VECTRO_vStatusChange(VECTRO_STATUS_KEEPFIX_CANCEL, 0);
      } else {
        s_tLink.u8PropThrust = static_cast<U8>(t);
        s_vSendCommand(QZ_CMD_SET_THRUST, t);
      }
      break;
    }
    case FCID("SINE"):
      s_tLink.bNavEnabled = static_cast<BOOLEAN>(u & 0xFF);
      if (s_tLink.bUnitFound && !s_tLink.bSimulatedVectro && s_tLink.bNavEnabled) {
        // Raised before the sync, because while it stands T_VECTRO_bCheckNavAllowed does not send
        // its own IPNE item.
        s_tLink.bStartUp = TRUE;
        T_VECTRO_vVectroConfigSync();
      }
      // True only when the permission has just changed. A real motor that became allowed is told
      // to sync navigation; losing permission, or a change on a simulated motor, is reported as
      // cancelled navigation.
      if (T_VECTRO_bCheckNavAllowed()) {
        if (s_tLink.bNavAllowed && !s_tLink.bSimulatedVectro) {
          s_vSendCommand(QZ_CMD_SYNC_NAVIGATION, 1);
        } else {
          T_VECTRO_vStatusChange(VECTRO_STATUS_NAVIGATION_CANCELLED, 0);
        }
      }
      break;
    case FCID("CCST"):
      s_tLink.u32SystemState = u;
      // State 6 also switches the stored setting off; other states take the flag back from the
      // database.
      if (u == 6) {
        H_DATABASE_bUpdateEverythingBoolean(FCID("SINE"), FALSE, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        s_tLink.bNavEnabled = FALSE;
      } else {
        s_tLink.bNavEnabled = static_cast<BOOLEAN>(T_VECTRO_u32FetchU32(FCID("SINE"), 0) & 0xFF);
      }
      log_me("motor link: run state %u%s", static_cast<unsigned>(u),
             s_tLink.bUnitFound ? " (a motor is linked)" : "");
      // The simulator steps in for states 4 and 6 only if no motor, real or simulated, is present.
      if ((u == 4 || u == 6) && !s_tLink.bUnitFound && !s_tLink.bSimulatedVectro) T_VECTRO_vStartSimulator();
      break;
    case FCID("IERD"):
      // Zero is treated as loss of the link. Other values do nothing, since a motor counts as
      // found only through its own registration.
      if (u == 0) T_VECTRO_vHandleUnitFound(FALSE);
      break;
    case FCID("CTRE"):
      s_tLink.bRegisterBackTrack = (u != 0 && s_tLink.bNavAllowed) ? TRUE : FALSE;
      break;
    case FCID("ICAC"):
      s_tLink.bCursorActive = static_cast<BOOLEAN>(u != 0);
      break;
    case FCID("ICWP"):
      s_tLink.bMarkKeepfixMenu = u == 0xFFFF ? s_tLink.bNavAllowed.load() : FALSE;
      break;
    case FCID("STIF"):
      T_VECTRO_vRegisterArrivalMenu(u != 0 ? TRUE : FALSE);
      break;
    case FCID("SGPP"):
      s_vSetGpsPriority(u, "T_VECTRO_vHandleNewData");
      break;
    case FCID("IPFI"): {
      // The remote offers recording only with a position fix (a GGA fix quality, 0 to 8); any
      // other value counts as no fix.
      static std::atomic<bool> s_bLogged{false};
      // The exchange sets the flag and returns its old value in one step, so the message appears
      // once per program run.
      if (u > 8 && !s_bLogged.exchange(true))
        log_me("motor link: fix item IPFI = %u is no fix quality, taken as no fix", static_cast<unsigned>(u));
      const BOOLEAN bShow = u != 0 && u <= 8 && s_tLink.bNavAllowed ? TRUE : FALSE;
      T_VECTRO_REMOTE_vRoveloRecordMenu(bShow, bShow);
      break;
    }
    default:  // "ISLP", anything else
      break;
  }
}

// In a Unicode language the message is skipped instead of handled. T_VECTRO_vHandleUnitFound
// refuses new motors under the same condition, and the two must agree.
void s_vHandleReceive(MSG_GMSG_RECEIVE* m) {
  if (ACCESSORIES_SEAM(U_WSTRING_bIsUnicodeLanguage)()) {
    ACCESSORIES_SEAM(U_GMSG_bSkipReceive)(m);
    return;
  }
  ACCESSORIES_SEAM(U_GMSG_bHandleReceive)(m);
}

// Shared by the heading timeout and the loss of the motor. The flag and its item are cleared
// before the compass menus are updated.
void s_vLoseCompass(void) {
  s_tLink.bVectroCompassData = FALSE;
  H_DATABASE_bUpdateEverythingBoolean(FCID("IPCD"), FALSE, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  ACCESSORIES_SEAM(T_NMEA_vUpdateNavCompassMenus)();
}

}  // namespace

// Gives out the live record, not a copy, so a write through it changes what the task does next.
VECTRO_LINK& T_VECTRO_Link(void) { return s_tLink; }

// The one-second tick, and the 250 ms steer/trim repeat (started or restarted, and stopped).
void T_VECTRO_vStartTick(void) {
  // If no timer can be had, the pointer stays null and the next call tries again.
  if (s_pVectroTimer == nullptr) s_pVectroTimer = ACCESSORIES_SEAM(L_TIMER_Allocate)();
  if (s_pVectroTimer != nullptr) ACCESSORIES_SEAM(L_TIMER_Start)(s_pVectroTimer, 1000, 1000, SEMA_TIMER_VECTRO);
}
void T_VECTRO_vStartContinue(void) {
  if (s_pVectroContinueTimer == nullptr) s_pVectroContinueTimer = ACCESSORIES_SEAM(L_TIMER_Allocate)();
  if (s_pVectroContinueTimer != nullptr)
    ACCESSORIES_SEAM(L_TIMER_Start)(s_pVectroContinueTimer, 250, 250, SEMA_TIMER_VECTRO_CONTINUE);
}
void T_VECTRO_vStopContinue(void) {
  // A second stop ends here, since the first one cleared the pointer; the next start allocates a
  // fresh timer.
  if (s_pVectroContinueTimer == nullptr) return;
  ACCESSORIES_SEAM(L_TIMER_Stop)(s_pVectroContinueTimer);
  ACCESSORIES_SEAM(L_TIMER_Release)(s_pVectroContinueTimer);
  s_pVectroContinueTimer = nullptr;
}

const char* const Save_Current_Rovelo[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Save Current Rovelo?");

const char* T_VECTRO_pcBoxText(DB_TEXT_TABLE pTable) {
  return T_MESSAGEBOX_pcText(pTable, ACCESSORIES_SEAM(U_WSTRING_bIsUnicodeLanguage)());
}

// The default is returned only when the fetch itself fails. The valid flag is not consulted, so
// callers cannot tell a stored value from a default.
U32 T_VECTRO_u32FetchU32(FOURCHARID id, U32 u32Default) {
  U32 v = u32Default;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(id, &v, &bValid, nullptr)) return u32Default;
  return v;
}
// A failed fetch gives the default and reports it as not valid. pbValid may be null when the
// caller does not care.
float T_VECTRO_fFetchFloat(FOURCHARID id, float fDefault, BOOLEAN* pbValid) {
  float v = fDefault;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(id, &v, &bValid, nullptr)) {
    bValid = FALSE;
    v = fDefault;
  }
  if (pbValid != nullptr) *pbValid = bValid;
  return v;
}
void T_VECTRO_vSubscribe(FOURCHARID id) { H_DATABASE_bRegisterForDataWithConditions(id, M_VECTRO, TRUE, FALSE, FALSE); }
// For values that came from the motor or from this task: leaving out the own mailbox keeps the
// write from returning as a change notice and being sent to the motor again.
void T_VECTRO_vWriteQuietU32(FOURCHARID id, U32 u32Value) {
  H_DATABASE_bUpdateValueU32Except(id, u32Value, P_MOTOR, M_VECTRO);
}
// Gets the same effect as the U32 version by leaving the item's subscribers during the write and
// joining again afterwards. The task rejoins only if it was subscribed before, so the call never
// adds a subscription.
void T_VECTRO_vWriteQuietFloat(FOURCHARID id, float fValue) {
  MBOX subscribers[16];
  const U32 n = H_DATABASE_u32Subscribers(id, subscribers, 16);
  BOOLEAN bSubscribed = FALSE;
  // The second bound keeps a returned count above 16 from reading past the array.
  for (U32 i = 0; i < n && i < 16; i++) {
    if (subscribers[i] == M_VECTRO) bSubscribed = TRUE;
  }
  if (bSubscribed) H_DATABASE_vUnregisterMailbox(id, M_VECTRO);
  H_DATABASE_bUpdateValueFloat(id, fValue, P_MOTOR);
  if (bSubscribed) T_VECTRO_vSubscribe(id);
}
void T_VECTRO_vReply(GMSG_INFO* pMsgInfo, U32 eMsgId, const G_DATA_TYPE* pDataType, void* pData) {
  ACCESSORIES_SEAM(U_GMSG_bReply)(M_VECTRO, pMsgInfo, static_cast<GMSG_ID_TYPE>(eMsgId), pDataType, pData);
}
void T_VECTRO_vReplyAck(GMSG_INFO* pMsgInfo, U32 eMsgId, U32 u32Status) {
  U32 u = u32Status;
  T_VECTRO_vReply(pMsgInfo, eMsgId, &DT_UNSIGNED32, &u);
}

// ---- start, loop ----

void T_VECTRO_vReset(void) {
  // The buffers are owned by the link record and must be freed before their pointers are cleared;
  // this one is set to null further down.
  if (s_tLink.pu8Screenshot != nullptr) H_MEMORY_vFree(s_tLink.pu8Screenshot);
  if (s_tLink.pKeptContour != nullptr) H_MEMORY_vFree(s_tLink.pKeptContour);
  s_tLink.pKeptContour = nullptr;
  T_VECTRO_vQueryReset();
  T_VECTRO_vCmdReset();
  s_tLink.bSendSteerContinue = false;
  s_tLink.bSendTrimContinue = false;
  s_tLink.bContinueTimer = false;
  s_tLink.eSteerCmd = 0;
  // Every plain field back to zero (the atomics above keep their own reset).
  VECTRO_LINK& L = s_tLink;
  L.bUnitFound = L.bPreviouslyFound = L.bFirstTimeFound = L.bStartUp = FALSE;
  T_VECTRO_vSetSimulated(FALSE);
  L.bNavEnabled = L.bNavAllowed = L.bNavSyncRequested = L.bInPropLockout = L.bInCmdLockout = FALSE;
  L.sVectroAddress = GMSG_ADDRESS{};
  L.bServiceRegistered = FALSE;
  L.u32RegisteredIP = L.u32TimeoutCounter = L.u32HeadingTimeout = 0;
  L.bVectroCompassData = FALSE;
  L.u16VectroSwVersion = L.u16RemoteSwVersion = 0;
  // One of the fields that does not go back to zero: 2 is the version assumed until a motor is
  // known, and the lost path returns to it too.
  L.u32VectroVersion = 2;
  L.u32SupportedFeatures = 0;
  L.bVectroGpsSharing = FALSE;
  L.eVectroGpsPriority = P_VECTRO_GPS;
  L.u32GpsFix = 0;
  L.eMotorType = L.eMotorState = 0;
  L.u8TrimPosition = L.u8AllUpTrimPos = L.u8LockoutTrimPos = 0;
  L.u32SystemState = 0;
  L.eArrivalMode = 0;
  L.bAutoPropOn = L.bCruiseControlActive = L.bHighSpeedBypassActive = FALSE;
  L.u32CruiseControlTargetSpeed = 0;
  L.u8PropThrust = 0;
  L.s32MotorHeading = 0;
  L.bCursorActive = L.bRegisterBackTrack = L.bMarkKeepfixMenu = L.bBackTrackAllowed = FALSE;
  L.pu8Screenshot = nullptr;
  L.u32ScreenshotLength = L.u32ScreenshotReceived = 0;
  L.bFFrecord = FALSE;
  T_VECTRO_vStatusReset();
  T_VECTRO_vSimReset();
  L.eShaftLength = 0;
  U_QZCRYPT_vReset();
}

// The order matters: clear the state, claim the mailbox, create the items, copy stored values into
// s_tLink, and only then subscribe. It must finish before the loop waits, since it ties the
// mailbox to the semaphore used there.
void T_VECTRO_vStart(void) {
  T_VECTRO_vReset();
  s_tLink.bServiceRegistered = FALSE;
  L_MBOX_DefineSema(M_VECTRO, SEMA_MBOX_VECTRO);
  // A TRUE result is taken to mean that another task already holds this mailbox item, and the unit
  // is reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TIP2"), M_VECTRO, P_MOTOR, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the VECTRO Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  H_DATABASE_bUpdateEverythingU32(FCID("IPIP"), 0, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  s_vDeclareU32("IDWP", 0xFFFF);
  s_vDeclareU32("IPSL", 0xFFFF);
  s_vDeclareFloat("ITRK", 0.0f, D_HEADING);
  // These items all start at zero with no particular unit, so they share one loop; items with
  // another default or a unit are declared separately.
  for (const char* id : {"IPAH", "IPAO", "IPCA", "IPCD", "IPNE", "IPMD", "IPMH", "IPMS", "IPMT", "IPNO", "IPPL",
                         "IPPT", "IPRA", "IPRP", "IPUF", "SIAU", "SIID", "SINE", "SIUF", "SIAP", "IPHS", "IPJG",
                         "IPVR", "IP30", "STIF"}) {
    s_vDeclare(s_id(id), DB_VALUE_U32(0), D_UNKNOWN);
  }
  s_vDeclareFloat("IPFO", 0.0f, D_DISTANCE);
  s_vDeclareFloat("SPCR", 0.0f, D_DISTANCE);
  s_vDeclareFloat("SPCN", 0.0f, D_DISTANCE);
  s_vDeclareU32("SATO", 1);
  // Defaults to the time at which the item is first declared.
  s_vDeclareU32("SICT", T_VECTRO_u32FetchU32(FCID("IDTM"), 0));
  s_vDeclareU32("SIHL", 1);
  s_vDeclareU32("SINC", 1);
  s_vDeclareFloat("SIAA", s_fFeet(50.0), D_DISTANCE);
  s_vDeclareFloat("SIOC", s_fFeet(50.0), D_DISTANCE);
  s_vDeclareFloat("SIBT", s_fFeet(528.0), D_DISTANCE);
  s_vDeclareFloat("IPCT", s_fMph(2.5), D_SPEED);
  // Read back instead of assumed, because the item may already hold a stored value other than the
  // default.
  s_tLink.eArrivalMode = T_VECTRO_u32FetchU32(FCID("SINC"), 1);
  s_tLink.bAutoPropOn = static_cast<BOOLEAN>(T_VECTRO_u32FetchU32(FCID("SIAP"), 0) & 0xFF);
  // Uses the same rounding as the IPCT notice, 2.5 giving 25, so a first notice with an unchanged
  // speed sends nothing.
  s_tLink.u32CruiseControlTargetSpeed = static_cast<U32>(
      dConvertFromInternal(T_VECTRO_fFetchFloat(FCID("IPCT"), s_fMph(2.5), nullptr), D_SPEED, U_MPH) * 10.0 + 0.5);
  s_tLink.u32VectroVersion = 2;
  // Runs before the subscriptions below, so these writes do not come back as change notices.
  T_VECTRO_vSetDefaults(FALSE);
  for (const char* id : {"CCST", "ISLP", "IERD", "IPRP", "IPPT"}) T_VECTRO_vSubscribe(s_id(id));
  // Remembers across restarts that a motor was linked before, which decides whether the next one
  // gets first-time treatment.
  s_tLink.bPreviouslyFound = static_cast<BOOLEAN>(T_VECTRO_u32FetchU32(FCID("SIUF"), 0) & 0xFF);
  s_tLink.bNavEnabled = static_cast<BOOLEAN>(T_VECTRO_u32FetchU32(FCID("SINE"), 0) & 0xFF);
  // Starts at 5 because the first five entries of the table were subscribed just above. Reordering
  // the table would leave some items out and subscribe others twice.
  for (size_t i = 5; i < sizeof s_apcSubscribed / sizeof s_apcSubscribed[0]; i++) {
    T_VECTRO_vSubscribe(s_id(s_apcSubscribed[i]));
  }
  // The choice may have been stored before the task subscribed, so it is applied here by hand.
  if (T_VECTRO_u32FetchU32(FCID("SGPP"), 0) == P_VECTRO_GPS) s_vSetGpsPriority(P_VECTRO_GPS, "T_VECTRO_vInit");
  U_QZCRYPT_vInit();
}

void T_VECTRO_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_VECTRO_vMain", static_cast<long>(syscall(SYS_gettid)));
  T_VECTRO_vStart();
  // The zero entry ends the list for the wait call.
  static const SEMA s_waitList[] = {SEMA_TIMER_VECTRO, SEMA_TIMER_VECTRO_CONTINUE, SEMA_MBOX_VECTRO,
                                    static_cast<SEMA>(0)};
  T_VECTRO_vSimulatorTaskRuns(TRUE);
  for (;;) {
    const SEMA fired = L_SEMA_WaitMultiple(s_waitList);
    if (fired == SEMA_TIMER_VECTRO) {
      T_VECTRO_vTick();
    } else if (fired == SEMA_TIMER_VECTRO_CONTINUE) {
      T_VECTRO_vContinueTick();
    } else if (fired == SEMA_MBOX_VECTRO) {
      // Empties the mailbox on each wake-up, so several messages behind one signal are all
      // handled.
      while (void* m = L_MBOX_Receive(M_VECTRO)) {
        if (static_cast<GENERIC_MESSAGE*>(m)->Cmd == CMD_ID_SHUTDOWN) {
          T_VECTRO_vSimulatorTaskRuns(FALSE);
          // The shutdown message never reaches T_VECTRO_vHandleMessage, so it is freed here. Mail
          // still waiting behind it is not read.
          H_MEMORY_vDumpMail(m);
          L_TASK_Terminate(TASK_VECTROTASK);
          return;
        }
        T_VECTRO_vHandleMessage(m);
      }
    }
  }
}

// Owns the message and frees it at the end, except on the network path, which returns early. A new
// case must keep to this, or the message is leaked or freed twice.
void T_VECTRO_vHandleMessage(void* pMessage) {
  auto* g = static_cast<GENERIC_MESSAGE*>(pMessage);
  switch (g->Cmd) {
    case CMD_ID_NEW_DATA:
      s_vHandleNewData(static_cast<MESSAGE_NEW_DATA*>(pMessage));
      break;
    case CMD_ID_RESET_POS:
      // A reset forces factory values over the current ones, unlike the call at start.
      T_VECTRO_vSetDefaults(TRUE);
      break;
    case CMD_ID_RUN_SYSTEM: {
      // The tick begins only now, so there is no advertising, timeout or simulator step before the
      // system runs.
      T_VECTRO_vStartTick();
      // A run state chosen before the task listened brings no change notice: take it here.
      const U32 u = T_VECTRO_u32FetchU32(FCID("CCST"), 0);
      s_tLink.u32SystemState = u;
      if ((u == 4 || u == 6) && !s_tLink.bUnitFound && !s_tLink.bSimulatedVectro) T_VECTRO_vStartSimulator();
      break;
    }
    case CMD_ID_GMSG_RECEIVE:
      s_vHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(pMessage));
      return;  // the network layer frees the message
    case CMD_ID_VECTRO:
      T_VECTRO_vHandleVECTROcmd(static_cast<VECTRO_DATA_MSG*>(pMessage));
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
}

// The two flags are independent, so one tick may repeat both a steer and a trim command.
void T_VECTRO_vContinueTick(void) {
  if (s_tLink.bSendSteerContinue) U_VECTRO_vSendSteerContinue();
  if (s_tLink.bSendTrimContinue) U_VECTRO_vSendTrimContinue();
}

void T_VECTRO_vTick(void) {
  if (s_tLink.bUnitFound) {
    if (!s_tLink.bSimulatedVectro) {
      // The counter goes up before the test, so the twentieth tick in a row drops the motor. The
      // link state is cleared first and the connection closed after it.
      if (++s_tLink.u32TimeoutCounter >= SILENT_TICKS) {
        T_VECTRO_vHandleUnitFound(FALSE);
        ACCESSORIES_SEAM(U_GMSG_bDisconnect)(M_VECTRO, &s_tLink.sVectroAddress);
      } else if (s_tLink.bVectroCompassData && ++s_tLink.u32HeadingTimeout >= COMPASS_TICKS) {
        s_vLoseCompass();
      }
    } else {
      // A simulated motor sends no traffic, so its counter is held at zero and it never times out.
      s_tLink.u32TimeoutCounter = 0;
    }
  }
  if (s_tLink.bRecordActive && s_tLink.bFFrecord) T_VECTRO_vRecordTick();
  if (s_tLink.bRecordActive || s_tLink.bKeepfixActive || s_tLink.bFTContourActive) {
    const U32 now = T_VECTRO_u32FetchU32(FCID("IDTM"), 0);
    // Recording, keepfix and contour following share one start time. Start 940 and now 1000 give
    // 60; a clock set back behind the start gives a negative number through the signed cast.
    H_DATABASE_bUpdateEverythingS32(FCID("IETM"), static_cast<S32>(now - s_tLink.u32ActiveStartTime), P_MOTOR,
                                    D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  if (s_tLink.bSimulatedVectro) T_VECTRO_vSimTick();
  // Called on every tick without a simulated motor, so a failed attempt or a changed address is
  // dealt with within about a second.
  if (!s_tLink.bSimulatedVectro) T_VECTRO_vRegisterVectroService();
}

// ---- SLP ----

namespace {
void T_VECTRO_vSLPRegisterCallback(SLPHandle, SLPError errCode, void* pvCookie) {
  if (pvCookie != nullptr) *static_cast<SLPError*>(pvCookie) = errCode;
}
}  // namespace

// Advertises the motor service and opens its mailbox for the current address. The service counts
// as registered only when both succeed, and until then each tick starts again from the beginning.
void T_VECTRO_vRegisterVectroService(void) {
  U32 u32Address = 0;
  // The alias is asked only if the plain interface has no address.
  if (!ACCESSORIES_SEAM(GSOCKET_bGetLocalAddress)(&u32Address, "eth0") &&
      !ACCESSORIES_SEAM(GSOCKET_bGetLocalAddress)(&u32Address, "eth0:avahi")) {
    return;
  }
  if (u32Address == 0) return;
  // The usual way out: nothing to do while the address stays the same.
  if (s_tLink.bServiceRegistered && s_tLink.u32RegisteredIP == u32Address) return;
  auto* pcUrl = static_cast<char*>(H_MEMORY_pvMallocNoWait(256));
  if (pcUrl == nullptr) {
    log_me("%s: Out of Memory\r", "T_VECTRO_vRegisterVectroService");
    return;
  }
  // The address has changed, so the old mailbox registration is dropped first. Clearing the flag
  // at once means that a failure further down is retried on the next tick.
  if (s_tLink.bServiceRegistered) {
    ACCESSORIES_SEAM(U_GMSG_bUnregisterMailbox)(M_VECTRO);
    s_tLink.bServiceRegistered = FALSE;
  }
  const U8* a = reinterpret_cast<const U8*>(&u32Address);  // network order: first octet first
  snprintf(pcUrl, 256, "service:Vectro.%s://%u.%u.%u.%u:%d", "quellwave", a[0], a[1], a[2], a[3], VECTRO_TCP_PORT);
  SLPHandle h = nullptr;
  const SLPError open = ACCESSORIES_SEAM(SLPOpen)("en", SLP_FALSE, &h);
  if (open != SLP_OK) {
    // Logs only when the error differs from the last one, since this would otherwise repeat every
    // second.
    if (s_nLastSlpError != open) log_me("motor link: service discovery cannot be opened (%d)", static_cast<int>(open));
    s_nLastSlpError = open;
    H_MEMORY_vFree(pcUrl);
    return;
  }
  auto* pcAttrs = static_cast<char*>(H_MEMORY_pvMallocNoWait(64));
  SLPError cookie = SLP_OK;
  // Preset to a failure, so that running out of memory for the attributes takes the same path as a
  // refused registration.
  SLPError rc = SLP_MEMORY_ALLOC_FAILED;
  if (pcAttrs != nullptr) {
    snprintf(pcAttrs, 64, "(SupportsOstrane=true),(SupportedFeatures=%08x)", 7u);
    rc = ACCESSORIES_SEAM(SLPReg)(h, pcUrl, 0xFFFF, "", pcAttrs, SLP_TRUE, T_VECTRO_vSLPRegisterCallback, &cookie);
  }
  ACCESSORIES_SEAM(SLPClose)(h);
  // The mailbox is opened only after the advertisement was accepted; the && skips it otherwise.
  if (rc == SLP_OK &&
      ACCESSORIES_SEAM(U_GMSG_bRegisterMailbox)(M_VECTRO, RES_GMSG_VECTRO, SEMA_GMSG_VECTRO, s_VECTRO_MsgMapInfo,
                                                VECTRO_TCP_PORT)) {
    s_tLink.bServiceRegistered = TRUE;
    s_tLink.u32RegisteredIP = u32Address;
    log_me("motor link: advertised as %s", pcUrl);
    s_nLastSlpError = 0;
  } else {
    if (s_nLastSlpError != rc) {
      log_me("motor link: advertising %s failed (%d), tried again every second", pcUrl, static_cast<int>(rc));
    }
    s_nLastSlpError = rc;
  }
  if (pcAttrs != nullptr) H_MEMORY_vFree(pcAttrs);
  H_MEMORY_vFree(pcUrl);
}

// ---- defaults, found and lost, lockouts ----

void T_VECTRO_vSetDefaults(BOOLEAN bForceFactoryDefaults) {
  // Forced defaults go in at the priority this task uses for its own values, the others at
  // P_DEFAULT_SETTING. In the unforced case the copies in s_tLink are left alone, because a stored
  // setting may still stand.
  const U32 prio = bForceFactoryDefaults ? P_MOTOR : P_DEFAULT_SETTING;
  H_DATABASE_bUpdateEverythingFloat(FCID("SIAA"), s_fFeet(50.0), prio, D_DISTANCE, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("SIOC"), s_fFeet(50.0), prio, D_DISTANCE, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SIAP"), FALSE, prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  if (bForceFactoryDefaults) s_tLink.bAutoPropOn = FALSE;
  H_DATABASE_bUpdateEverythingFloat(FCID("SIBT"), s_fFeet(528.0), prio, D_DISTANCE, nullptr, DB_NEVER_EXPIRES);
  const U32 state = T_VECTRO_u32FetchU32(FCID("CCST"), 0);
  // Navigation defaults to on only with a motor linked and outside states 4 and 6, the same two
  // states that start the simulator.
  const BOOLEAN bNav = (state == 4 || state == 6) ? FALSE : s_tLink.bUnitFound.load();
  H_DATABASE_bUpdateEverythingU32(FCID("SINE"), bNav, prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  if (bForceFactoryDefaults) s_tLink.bNavEnabled = bNav;
  // A forced reset without a motor also forgets that one was ever linked, so the next motor is
  // treated as the first and its settings menus are removed until then. A linked motor keeps its
  // history.
  if (bForceFactoryDefaults && !s_tLink.bUnitFound) {
    H_DATABASE_bUpdateEverythingU32(FCID("SIUF"), FALSE, prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("STIF"), FALSE, prio, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    if (s_tLink.bPreviouslyFound) {
      s_tLink.bPreviouslyFound = FALSE;
      T_VECTRO_vRemoveSettingsMenus();
    }
  }
  H_DATABASE_bUpdateEverythingU32(FCID("SICT"), T_VECTRO_u32FetchU32(FCID("IDTM"), 0), prio, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
}

// Navigation needs a linked motor, the setting switched on and neither lockout. Callers must run
// this after changing one of those four flags. The result says whether the permission changed, not
// whether navigation is allowed.
BOOLEAN T_VECTRO_bCheckNavAllowed(void) {
  const BOOLEAN bAllowed =
      (s_tLink.bUnitFound && s_tLink.bNavEnabled && !s_tLink.bInPropLockout && !s_tLink.bInCmdLockout) ? TRUE : FALSE;
  if (bAllowed == s_tLink.bNavAllowed) return FALSE;
  // Stored before the menus are rebuilt and the items written, so code called from here sees the
  // new state.
  s_tLink.bNavAllowed = bAllowed;
  H_DATABASE_bUpdateEverythingU32(FCID("IPNE"), bAllowed, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_VECTRO_vSetupDynamicMenuItems();
  if (bAllowed) {
    // Left out during start-up, when the configuration sync brings the motor up to date instead.
    if (!s_tLink.bStartUp) T_VECTRO_vSetConfigItem(FCID("IPNE"), 1);
    // Navigation already running is ended when the motor becomes available. Only if there was none
    // is a pending recording confirmed.
    if (T_VECTRO_u32FetchU32(FCID("INIP"), 0) != 0) {
      ACCESSORIES_SEAM(T_NAV_vEndNavigationNow)();
    } else if (s_tLink.bFFrecord) {
      T_VECTRO_vRecordConfirmation(POSTREC_JUST_CONFIRM, FALSE);
    }
  } else {
    T_VECTRO_vSetConfigItem(FCID("IPNE"), 0);
  }
  // SNNE holds the opposite of IPNE, so the two must be written together.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SNNE"), bAllowed ? FALSE : TRUE, P_MOTOR, D_UNKNOWN, nullptr,
                                      DB_NEVER_EXPIRES);
  return TRUE;
}

void T_VECTRO_vSetPropLockout(BOOLEAN b) {
  if (b == s_tLink.bInPropLockout) return;
  s_tLink.bInPropLockout = b;
  H_DATABASE_bUpdateEverythingU32(FCID("IPPL"), b, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_VECTRO_bCheckNavAllowed();
}

void T_VECTRO_vSetCmdLockout(BOOLEAN b) {
  if (b == s_tLink.bInCmdLockout) return;
  s_tLink.bInCmdLockout = b;
  // IPPL serves both lockouts. Lifting the command lockout while the propeller lockout stands
  // leaves the item TRUE.
  H_DATABASE_bUpdateEverythingU32(FCID("IPPL"), b ? TRUE : s_tLink.bInPropLockout, P_MOTOR, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
  T_VECTRO_bCheckNavAllowed();
}

// The one place where a motor becomes linked or lost. Each direction sets bUnitFound first,
// because the permission check and the menus depend on it, and writes the IPUF item only after the
// menus are done.
void T_VECTRO_vHandleUnitFound(BOOLEAN bFound) {
  // No change of state, as when a linked motor registers again: only the start-up phase is ended.
  if (bFound == s_tLink.bUnitFound) {
    s_tLink.bStartUp = FALSE;
    return;
  }
  if (bFound) {
    if (ACCESSORIES_SEAM(U_WSTRING_bIsUnicodeLanguage)()) return;
    s_tLink.bUnitFound = TRUE;
    if (!s_tLink.bPreviouslyFound) {
      // Quietly: its notice would run the configuration sync a second time.
      s_tLink.bNavEnabled = TRUE;
      T_VECTRO_vWriteQuietU32(FCID("SINE"), TRUE);
    }
    T_VECTRO_bCheckNavAllowed();
    s_tLink.u32TimeoutCounter = 0;
    ACCESSORIES_SEAM(T_NAV_ALARM_vSetNavUIRawNoteWithTimeout)("Vectro Connected", NOTE_SECONDS);
    if (!s_tLink.bPreviouslyFound) {
      s_tLink.bPreviouslyFound = TRUE;
      // Tells a first link in this run apart from bPreviouslyFound, which is backed by the stored
      // SIUF item.
      s_tLink.bFirstTimeFound = TRUE;
      H_DATABASE_bUpdateEverythingU32(FCID("SIUF"), TRUE, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    }
    T_VECTRO_vRegisterSettingsMenus(TRUE);
    T_VECTRO_vSetupDynamicMenuItems();
    H_DATABASE_bUpdateEverythingU32(FCID("IPUF"), TRUE, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    // With navigation on, the sync carries the settings over and start-up goes on; otherwise there
    // is nothing to wait for and it ends here.
    if (s_tLink.bNavEnabled) {
      T_VECTRO_vVectroConfigSync();
    } else {
      s_tLink.bStartUp = FALSE;
    }
    return;
  }
  s_tLink.bUnitFound = FALSE;
  T_VECTRO_bCheckNavAllowed();
  ACCESSORIES_SEAM(T_NAV_ALARM_vSetNavUIRawNoteWithTimeout)("Vectro Disconnected", NOTE_SECONDS);
  T_VECTRO_vStatusChange(VECTRO_STATUS_DISCONNECTED, 0);
  H_DATABASE_bUpdateEverythingU32(FCID("IPMS"), 0, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // Zero stands for a version not yet known; it is filled in again when the next motor answers the
  // version queries.
  s_tLink.u16VectroSwVersion = 0;
  s_tLink.u16RemoteSwVersion = 0;
  s_tLink.bNavSyncRequested = FALSE;
  for (const char* id : {"IP30", "IPJG", "IPVR"}) {
    H_DATABASE_bUpdateEverythingU32(s_id(id), FALSE, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  s_tLink.u32VectroVersion = 2;
  s_tLink.u32GpsFix = 0;
  ACCESSORIES_SEAM(T_ETHERNET_vAddNetSource)("Vectro Link", NET_NAME_ENUM_VECTRO_LINK, 1, 0, s_tLink.u32RegisteredIP,
                                             GPS_SOURCE, FALSE, FALSE, "Vectro");
  s_vLoseCompass();
  // The settings menus of a known motor are registered again with FALSE rather than removed, which
  // happens only on a forced reset.
  if (s_tLink.bPreviouslyFound) T_VECTRO_vRegisterSettingsMenus(FALSE);
  T_VECTRO_vSetupDynamicMenuItems();
  H_DATABASE_bUpdateEverythingU32(FCID("IPUF"), FALSE, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  s_tLink.bStartUp = FALSE;
}

// Closes the connection as well as marking the motor lost; T_VECTRO_vTurnOffVectro does only the
// latter.
void T_VECTRO_vForceDisconnect(void) {
  T_VECTRO_vHandleUnitFound(FALSE);
  ACCESSORIES_SEAM(U_GMSG_bDisconnect)(M_VECTRO, &s_tLink.sVectroAddress);
}
void T_VECTRO_vTurnOffVectro(void) { T_VECTRO_vHandleUnitFound(FALSE); }

// ---- handlers of the link ----

BOOLEAN T_VECTRO_bGmsgStatus(MBOX, GMSG_INFO*, void*, void*) { return TRUE; }
// Acknowledgements are accepted without further action.
BOOLEAN T_VECTRO_bGmsgAck(MBOX, GMSG_INFO*, void*, void*) { return TRUE; }

// First contact from a motor. It stores the address, acknowledges, asks for both software versions
// and then splits by link version: newer motors are asked to initialise, and older ones are marked
// found at once.
BOOLEAN T_VECTRO_bGmsgVectroRegister(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* body = static_cast<const GMSG_VECTRO_REGISTER*>(pMsgInfo->pStructMsg);
  if (body == nullptr || pMsgInfo->pMsgHeader == nullptr) return TRUE;
  const U32 u32Net = pMsgInfo->pMsgHeader->SrcAddress.uAddr.Socket.u32Address;  // network order
  // A network-order word read on a little-endian processor has its first octet in the low byte, so
  // 0x04030201 turns into 0x01020304 for the item.
  const U32 u32Host = __builtin_bswap32(u32Net);  // first octet in the high byte
  H_DATABASE_bUpdateEverythingU32(FCID("IPIP"), u32Host, P_MOTOR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // Later requests go to the port named in the message body, not to the port the message came
  // from.
  GMSG_vMakeSocketAddress(&s_tLink.sVectroAddress, u32Net, body->u32tcpPort);
  T_VECTRO_vReplyAck(pMsgInfo, GMSG_ID_VECTRO_REGISTER_ACK, VECTRO_LINK_VERSION);
  GMSG_VECTRO_SWUPD query{VECTRO_SWUPD_HAVE_VERSION, VECTRO_FILE_REMOTE, 0xFFFF};
  T_VECTRO_vSendGmsgRequest(GMSG_ID_VECTRO_SWUPDATE, &DT_VECTRO_SWUPD, &query);
  // The same structure is sent twice, with only the file changed, so the remote is asked first and
  // then the controller.
  query.u8FileId = VECTRO_FILE_CONTROLLER;
  T_VECTRO_vSendGmsgRequest(GMSG_ID_VECTRO_SWUPDATE, &DT_VECTRO_SWUPD, &query);
  // Must be set before the motor is marked found, so that the permission check leaves the settings
  // to the sync.
  s_tLink.bStartUp = TRUE;
  // The link version sits in the upper half: 0x00030001 counts as 3. On this path the motor is not
  // marked found here.
  if ((body->u32version >> 16) > VECTRO_OLD_LINK_VERSION) {
    U32 zero = 0;
    T_VECTRO_vSendGmsgRequest(GMSG_ID_VCTR_MOTOR_INIT, &DT_UNSIGNED32, &zero);
    return TRUE;
  }
  // An older motor is not asked for its type or lockouts, so stale values from an earlier motor
  // are cleared.
  s_tLink.eMotorType = QZ_MT_UNKNOWN;
  s_tLink.bInPropLockout = FALSE;
  s_tLink.bInCmdLockout = FALSE;
  // Concerns a motor that registers again while still linked. The call below would only end
  // start-up in that case, so the outstanding sync is sent here.
  if (s_tLink.bUnitFound && s_tLink.bNavSyncRequested && s_tLink.bNavAllowed) {
    T_VECTRO_vSendGmsgCmd(QZ_CMD_SYNC_NAVIGATION, 1, 0);
  }
  T_VECTRO_vHandleUnitFound(TRUE);
  return TRUE;
}

BOOLEAN T_VECTRO_bGmsgSwUpdate(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  const auto* body = static_cast<const GMSG_VECTRO_SWUPD*>(pMsgInfo->pStructMsg);
  if (body == nullptr || body->u8SubCmd != VECTRO_SWUPD_HAVE_VERSION) return TRUE;
  if (body->u8FileId == VECTRO_FILE_CONTROLLER) {
    s_tLink.u16VectroSwVersion = body->u16Version;
  } else if (body->u8FileId == VECTRO_FILE_REMOTE) {
    // A reported 0 is stored as 1, because 0 already means that the version is not known.
    s_tLink.u16RemoteSwVersion = body->u16Version != 0 ? body->u16Version : 1;
  }
  return TRUE;
}

// Answers the motor's challenge in place: the received block is decrypted, changed, encrypted
// again and sent back. The key and the vector for later data are taken from the block before it is
// altered.
BOOLEAN T_VECTRO_bGmsgAuthenticate(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  auto* block = static_cast<QZCRYPT_AUTH*>(pMsgInfo->pStructMsg);
  if (block == nullptr) return TRUE;
  U_QZCRYPT_vDecryptAuth(block);
  U_QZCRYPT_vSetDataKey(block->au8Key);
  U_QZCRYPT_vSetIVector(block->au8Random);
  // Input and output are the same buffer, so the response replaces the challenge.
  U_QZCRYPT_vCalculateResponse(block->au8Chal, block->au8Chal);
  const U32 w = static_cast<U32>(block->au8Random[0]) | static_cast<U32>(block->au8Random[1]) << 8 |
                static_cast<U32>(block->au8Random[2]) << 16 | static_cast<U32>(block->au8Random[3]) << 24;
  // The first four random bytes form a little-endian counter that goes back raised by one: FF 00
  // 00 00 becomes 00 01 00 00, and FF FF FF FF wraps to zeros. The vector set above keeps the
  // value from before the step.
  const U32 next = w + 1;
  for (int i = 0; i < 4; i++) block->au8Random[i] = static_cast<U8>(next >> (8 * i));
  U_QZCRYPT_vEncryptAuth(block);
  // A simulated motor has nobody to reply to, but the key set-up and the end of start-up still
  // take place.
  if (!s_tLink.bSimulatedVectro) T_VECTRO_vReply(pMsgInfo, GMSG_ID_VECTRO_AUTH, &DT_VECTRO_AUTH, block);
  s_tLink.bStartUp = FALSE;
  return TRUE;
}

// ---- what tests look at ----

void T_VECTRO_vView(VECTRO_LINK_VIEW* v) {
  const VECTRO_LINK& L = s_tLink;
  *v = VECTRO_LINK_VIEW{};
  v->bUnitFound = L.bUnitFound;
  v->bStartUp = L.bStartUp;
  v->bNavAllowed = L.bNavAllowed;
  v->bNavEnabled = L.bNavEnabled;
  v->bFirstTimeFound = L.bFirstTimeFound;
  v->bPreviouslyFound = L.bPreviouslyFound;
  v->bServiceRegistered = L.bServiceRegistered;
  v->bInPropLockout = L.bInPropLockout;
  v->bInCmdLockout = L.bInCmdLockout;
  v->bNavSyncRequested = L.bNavSyncRequested;
  v->bVectroCompassData = L.bVectroCompassData;
  v->bVectroGpsSharing = L.bVectroGpsSharing;
  v->bSendSteerContinue = L.bSendSteerContinue ? TRUE : FALSE;
  v->bSendTrimContinue = L.bSendTrimContinue ? TRUE : FALSE;
  v->bContinueTimer = L.bContinueTimer ? TRUE : FALSE;
  v->u32RegisteredIP = L.u32RegisteredIP;
  v->u32TimeoutCounter = L.u32TimeoutCounter;
  v->u32HeadingTimeout = L.u32HeadingTimeout;
  v->u32VectroVersion = L.u32VectroVersion;
  v->u32SupportedFeatures = L.u32SupportedFeatures;
  v->eVectroGpsPriority = L.eVectroGpsPriority;
  v->u32CruiseControlTargetSpeed = L.u32CruiseControlTargetSpeed;
  v->u32ActiveMode = L.eActiveMode;
  v->eSteerCmd = L.eSteerCmd;
  v->eRecordConfirmation = L.eRecordConfirmation;
  v->u8PropThrust = L.u8PropThrust;
  v->u8TrimPosition = L.u8TrimPosition;
  v->u8AllUpTrimPos = L.u8AllUpTrimPos;
  v->s32MotorHeading = L.s32MotorHeading;
  v->sVectroAddress = L.sVectroAddress;
  v->u32ScreenshotLength = L.u32ScreenshotLength;
  v->u32ScreenshotReceived = L.u32ScreenshotReceived;
  // Shows only whether a buffer exists, so the pointer itself stays with the link record.
  v->bScreenshotBuffer = L.pu8Screenshot != nullptr ? TRUE : FALSE;
}

// Sets the two positions directly, without writing an item or sending a command.
void T_VECTRO_vTestSetTrim(U8 u8Trim, U8 u8AllUp) {
  s_tLink.u8TrimPosition = u8Trim;
  s_tLink.u8AllUpTrimPos = u8AllUp;
}
// Changes only the flag; the start time is left as it is, so the elapsed time written by the tick
// counts from the earlier value.
void T_VECTRO_vTestSetRecording(BOOLEAN bRecording) { s_tLink.bRecordActive = bRecording; }
