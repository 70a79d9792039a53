// The speed task: paddle-wheel water speed, boat speed and the trip log.
#include "instruments/sensors/t_speed.h"

#include <atomic>
#include <cstdlib>
#include <type_traits>
#include <sys/syscall.h>
#include <unistd.h>

#include "board/devices/h_speed.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/h_tick.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "instruments/instruments_seams.h"
#include "unit/startup/t_startup.h"
#include "unit/startup/t_startup_states.h"
#include "base/menu_priority.h"
#include "ui/info/t_info_layers.h"
#include "ui/info/u_info.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

namespace {

// Period of the timer that paces the polls. The trip log measures the real time between polls, so
// a late poll does not distort it.
constexpr U32 POLL_MS = 1000;
// Expiry given to "ISTW", which is refreshed only by accepted paddle-wheel readings.
constexpr U32 WATER_SPEED_TIMEOUT_S = 4;
// Expiry given to "ISPD", which a poll leaves untouched when neither GPS nor the paddle wheel has
// a speed.
constexpr U32 BOAT_SPEED_TIMEOUT_S = 2;
constexpr U32 SPEED_READOUT_WINDOW = 4;

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Speed_Calibration = U_WSTRING_ENGLISH_TEXTS("Speed Calibration");
TABLE Units_Speed = U_WSTRING_ENGLISH_TEXTS("Units - Speed");
TABLE Units_Distance = U_WSTRING_ENGLISH_TEXTS("Units - Distance");
TABLE Triplog_Reset = U_WSTRING_ENGLISH_TEXTS("Triplog Reset");
TABLE Water_Speed = U_WSTRING_ENGLISH_TEXTS("Water Speed");
TABLE Speed = U_WSTRING_ENGLISH_TEXTS("Speed");
TABLE Triplog = U_WSTRING_ENGLISH_TEXTS("Triplog");
TABLE kph = U_WSTRING_ENGLISH_TEXTS("kph");
TABLE mph = U_WSTRING_ENGLISH_TEXTS("mph");
TABLE kts = U_WSTRING_ENGLISH_TEXTS("kts");
TABLE Meters_Kilometers = U_WSTRING_ENGLISH_TEXTS("Meters/Kilometers");
TABLE Meters_Nautical_Miles = U_WSTRING_ENGLISH_TEXTS("Meters/Nautical Miles");
TABLE Feet_Statute_Miles = U_WSTRING_ENGLISH_TEXTS("Feet/Statute Miles");
TABLE Feet_Nautical_Miles = U_WSTRING_ENGLISH_TEXTS("Feet/Nautical Miles");
TABLE Percent = U_WSTRING_ENGLISH_TEXTS("%");

// The function is stored in the database as a void pointer, and that cast would hide a wrong
// signature. This check turns a mismatch into a build error.
static_assert(std::is_same_v<decltype(&IBRF_vRenderTripLogInfoBox), T_INFO_BOX_DRAW_FUNCTION>,
              "the trip-log readout is drawn as a readout draw function");

// The trip log's stopwatch.
U32 s_u32Millis(void) { return static_cast<U32>(INSTRUMENTS_SEAM(L_CLOCK_qwGetTimeInMillis)()); }

// Correction in percent, a local copy of "SCAS" that new-data messages keep current.
S32 s_s32SpeedCalibration = 0;
// Running total of speed times seconds, so its unit follows from the unit of the speed.
float s_fTimeLogDistance = 0.0f;
U32 s_u32TimeLogTime = 0;
// Milliseconds not yet counted as a whole second; below 1000 after each completed update of the
// log.
U32 s_nExcessTicks = 0;
// Stopwatch value at the last update of the trip log.
U32 s_nTicks = 0;
BOOLEAN s_bPOS_mode = FALSE;
BOOLEAN s_bInlinetest_mode = FALSE;
// Set by a valid reading and cleared by an invalid one, so that water speed is published only from
// the second valid reading in a row.
BOOLEAN s_bFirstPaddleWheelDetected = FALSE;
BOOLEAN s_bWaterSpeedDetected = FALSE;
BOOLEAN s_bSpeedDetected = FALSE;
BOOLEAN s_bSystemRunning = FALSE;
// Start value and lower bound of the made-up speed used at the point of sale.
float s_fSimulatedSpeed = 4.0f;
TIMER_INFO* s_pSpeedTimer = nullptr;
// A trip-log reset asked for by the menu task, applied by the next poll before it adds.
std::atomic<bool> s_bResetRequested{false};

// Startup passes P_DEFAULT_SETTING, while a point-of-sale reset passes P_NORMAL to write the same
// default values again.
void s_vDeclareSettings(U32 u32Priority) {
  H_DATABASE_bUpdateEverythingS32(FCID("SCAS"), 0, u32Priority, D_PERCENT, Speed_Calibration, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SUSP"), U_MPH, u32Priority, D_UNITS, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SUDS"), U_STAT_MILES, u32Priority, D_UNITS, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SFSP"), FALSE, u32Priority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// The leftover milliseconds count too: a distance of 30 over 10 s and 500 ms gives 30 / 10.5,
// about 2.86. Until a whole second has been logged the result is 0, which also avoids dividing by
// zero.
float s_fAverage(void) {
  const float fTime = static_cast<float>(s_u32TimeLogTime) + static_cast<float>(s_nExcessTicks) * 0.001f;
  return s_u32TimeLogTime == 0 ? 0.0f : s_fTimeLogDistance / fTime;
}

// Called once, by the first poll that has a speed, so the menus and readouts do not appear before
// there is something to show. It also loads the stored trip log that later polls add to.
void s_vSetUpSpeedFeatures(float fSpeed) {
  static const DB_TEXT_TABLE s_speedUnits[] = {kph, mph, kts};
  static const U32 s_speedValues[] = {U_KPH, U_MPH, U_KNOTS};
  static const DB_TEXT_TABLE s_distanceUnits[] = {Meters_Kilometers, Meters_Nautical_Miles, Feet_Statute_Miles,
                                                  Feet_Nautical_Miles};
  static const U32 s_distanceValues[] = {U_KM, U_NAUT_MILES_M, U_STAT_MILES, U_NAUT_MILES_FT};
  U_MENU_bRegisterMainSelectorMenu(Units_Speed, menu_text::Setup, MENU_UNITS_SPEED, FCID("SUSP"), 3, s_speedUnits,
                                   s_speedValues, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(Units_Distance, menu_text::Setup, MENU_UNITS_DISTANCE, FCID("SUDS"), 4,
                                   s_distanceUnits, s_distanceValues, M_BASIC);
  U_MENU_bRegisterMainActionMenu(Triplog_Reset, menu_text::Setup, MENU_RESET_TRIP_LOG, T_SPEED_vResetTripLog, TRUE,
                                 M_ADVANCED);
  H_DATABASE_bUpdateEverythingVoidPointer(FCID("BTLX"), reinterpret_cast<void*>(&IBRF_vRenderTripLogInfoBox), P_NORMAL,
                                          D_POINTER, Triplog, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("BSPD"), FCID("ISPD"), P_NORMAL, D_FCID, Speed, DB_NEVER_EXPIRES);
  // "SFSP" records that the speed readout has been placed, so later starts leave the user's layout
  // alone; point-of-sale mode places it every time. The flag is set only if placing succeeds, so a
  // failure is tried again at the next start.
  BOOLEAN bShown = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SFSP"), &bShown, nullptr, nullptr);
  if (s_bPOS_mode || !bShown) {
    if (INSTRUMENTS_SEAM(U_INFO_bDisplayInInfoBox)(FCID("BSPD"), SPEED_READOUT_WINDOW)) {
      H_DATABASE_bUpdateValueBoolean(FCID("SFSP"), TRUE, P_NORMAL);
    }
  }
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  // The stopwatch starts here, so time before the first speed is not added to the trip.
  s_nTicks = s_u32Millis();
  H_DATABASE_bUpdateEverythingFloat(FCID("ISPD"), fSpeed, P_NORMAL, D_SPEED, nullptr, BOAT_SPEED_TIMEOUT_S);
  s_nExcessTicks = 0;
  // Stored totals carry on from the previous run. If an item is missing, its total starts at zero
  // and the item is created for the later value updates.
  if (!H_DATABASE_bFetchFloat(FCID("STLD"), &s_fTimeLogDistance, nullptr, nullptr)) {
    s_fTimeLogDistance = 0.0f;
    H_DATABASE_bUpdateEverythingFloat(FCID("STLD"), 0.0f, P_NORMAL, D_DISTANCE, nullptr, DB_NEVER_EXPIRES);
  }
  if (!H_DATABASE_bFetchU32(FCID("STLT"), &s_u32TimeLogTime, nullptr, nullptr)) {
    s_u32TimeLogTime = 0;
    H_DATABASE_bUpdateEverythingU32(FCID("STLT"), 0, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  }
  H_DATABASE_bUpdateEverythingFloat(FCID("ITLS"), s_fAverage(), P_NORMAL, D_SPEED, nullptr, DB_NEVER_EXPIRES);
}

// Opens the gate for polling and picks the special modes from the state at that moment. Repeated
// run messages return at once.
void s_vRunSystem(void) {
  if (s_bSystemRunning) return;
  U32 u32State = 0;
  H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr);
  if (u32State == STATE_POINT_OF_SALE) s_bPOS_mode = TRUE;
  if (u32State == STATE_INLINE_TEST) s_bInlinetest_mode = TRUE;
  s_bSystemRunning = TRUE;
  // A later change to the point-of-sale state then arrives as a new-data message and is picked up
  // in T_SPEED_vHandleMessage.
  H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_SPEED, TRUE, FALSE, FALSE);
}

}  // namespace

void T_SPEED_vResetTripLog(void) {
  // The running totals belong to the speed task, so only a flag is set here. Zeroing the database
  // items alone would not last, because the next poll writes its own totals over them.
  s_bResetRequested.store(true);
  H_DATABASE_bUpdateValueFloat(FCID("STLD"), 0.0f, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("STLT"), 0, P_NORMAL);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// One poll reads the paddle wheel, publishes water speed, chooses the boat speed and adds to the
// trip log. During playback it does nothing, so recorded values are not overwritten by live ones.
void T_SPEED_vPoll(void) {
  U32 u32State = 0;
  if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) && u32State == STATE_PLAYBACK) return;
  float fReading = 0.0f;
  BOOLEAN bValid = INSTRUMENTS_SEAM(H_SPEED_bGetSpeed)(&fReading);
  // Without a real reading, point-of-sale mode makes one up by a random step. A result outside 4.0
  // to 9.9 restarts at 4.0: 9.5 plus 1.25 is 10.75, so 4.0 is used.
  if (!bValid && s_bPOS_mode) {
    static const float s_afSteps[] = {1.25f, 1.0f, 0.75f, 0.5f, 0.25f, -0.25f, -0.5f, -0.75f, -1.0f, -1.25f};
    s_fSimulatedSpeed += s_afSteps[rand() % 10];
    if (s_fSimulatedSpeed > 9.9f || s_fSimulatedSpeed < 4.0f) s_fSimulatedSpeed = 4.0f;
    fReading = s_fSimulatedSpeed;
    bValid = TRUE;
  }
  // The inline test skips the wait for a second reading, so its first valid one is published.
  if (s_bInlinetest_mode) s_bFirstPaddleWheelDetected = TRUE;
  float fWater = 0.0f;
  if (bValid) {
    // A calibration of 10 turns a reading of 5.0 into 5.5, and -20 turns it into 4.0.
    fWater = fReading + static_cast<float>(s_s32SpeedCalibration) * 0.01f * fReading;
    if (s_bFirstPaddleWheelDetected) {
      // The calibration menu and water readout are registered with the first published value, so a
      // unit without a paddle wheel does not offer them.
      if (!s_bWaterSpeedDetected) {
        static const MENU_LIMITS s_limits[] = {{static_cast<UNIT_TYPE>(0), -20.0f, 20.0f, 1.0f},
                                               {static_cast<UNIT_TYPE>(0), 0.0f, 0.0f, 0.0f}};
        U_MENU_bRegisterMainProgBarMenu(Speed_Calibration, menu_text::Setup, MENU_SPEED_CALIBRATION, FCID("SCAS"),
                                        s_limits, nullptr, nullptr, Percent, M_ADVANCED);
        H_DATABASE_bUpdateEverythingU32(FCID("BSTW"), FCID("ISTW"), P_NORMAL, D_FCID, Water_Speed, DB_NEVER_EXPIRES);
        L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
        H_DATABASE_bUpdateEverythingFloat(FCID("ISTW"), fWater, P_NORMAL, D_SPEED, nullptr, WATER_SPEED_TIMEOUT_S);
        s_bWaterSpeedDetected = TRUE;
      } else {
        H_DATABASE_bUpdateValueFloat(FCID("ISTW"), fWater, P_NORMAL);
      }
    } else {
      // This first reading after a gap is not published as water speed, but it can still serve as
      // the boat speed below.
      s_bFirstPaddleWheelDetected = TRUE;
    }
  } else {
    s_bFirstPaddleWheelDetected = FALSE;
  }
  float fSpeed = 0.0f;
  BOOLEAN bGpsValid = FALSE;
  // A valid GPS speed takes precedence over the paddle wheel. With neither, the poll ends here and
  // the boat speed and trip log stay unchanged.
  if (!(H_DATABASE_bFetchFloat(FCID("ISOG"), &fSpeed, &bGpsValid, nullptr) && bGpsValid)) {
    if (!bValid) return;
    fSpeed = fWater;
  }
  if (!s_bSpeedDetected) {
    s_bSpeedDetected = TRUE;
    s_vSetUpSpeedFeatures(fSpeed);
    return;
  }
  const U32 u32Now = s_u32Millis();
  const U32 u32Elapsed = H_TICK_u32ElapsedTime(s_nTicks, u32Now);
  s_nTicks = u32Now;
  // The exchange reads and clears the flag in one step, so a request made at the same moment is
  // not lost. It comes before the addition so that the new trip includes this interval.
  if (s_bResetRequested.exchange(false)) {
    s_fTimeLogDistance = 0.0f;
    s_u32TimeLogTime = 0;
  }
  // The elapsed time is in milliseconds: a speed of 5.0 over 1000 ms adds 5.0.
  s_fTimeLogDistance += fSpeed * 0.001f * static_cast<float>(u32Elapsed);
  s_nExcessTicks += u32Elapsed;
  // With 400 ms left over and 1003 ms elapsed, one second is counted and 403 ms remain. The loop
  // also covers gaps of several seconds.
  while (s_nExcessTicks >= 1000) {
    s_nExcessTicks -= 1000;
    s_u32TimeLogTime++;
  }
  H_DATABASE_bUpdateValueFloat(FCID("ISPD"), fSpeed, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("STLD"), s_fTimeLogDistance, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("STLT"), s_u32TimeLogTime, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("ITLS"), s_fAverage(), P_NORMAL);
}

void T_SPEED_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_SPEED_vMain", static_cast<long>(syscall(SYS_gettid)));
  // A failed update is accepted if the item already holds this task's mailbox; any other outcome
  // is reported as an error.
  if (!H_DATABASE_bUpdateEverythingU32(FCID("TSPD"), M_SPEED, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    U32 u32Owner = 0;
    if (!H_DATABASE_bFetchU32(FCID("TSPD"), &u32Owner, nullptr, nullptr) || u32Owner != M_SPEED) {
      ERROR_error(__FILE__, __LINE__, "Somebody else registered the Speed Task Maibox");
    }
  }
  s_vDeclareSettings(P_DEFAULT_SETTING);
  S32 s32Calibration = 0;
  // Read after the defaults are declared, so a calibration kept in the database is used from the
  // first poll.
  s_s32SpeedCalibration = H_DATABASE_bFetchS32(FCID("SCAS"), &s32Calibration, nullptr, nullptr) ? s32Calibration : 0;
  H_DATABASE_bRegisterForDataWithConditions(FCID("SCAS"), M_SPEED, TRUE, FALSE, FALSE);
  INSTRUMENTS_SEAM(H_SPEED_vInit)();
  // A repeated start reuses the timer it already has instead of allocating a second one.
  if (s_pSpeedTimer == nullptr) s_pSpeedTimer = L_TIMER_Allocate();
  if (s_pSpeedTimer != nullptr) L_TIMER_Start(s_pSpeedTimer, POLL_MS, POLL_MS, SEMA_TIMER_SPEED);
}

// Takes over the message and frees it at the end whatever the command, so the caller must not use
// it afterwards.
void T_SPEED_vHandleMessage(void* pMessage) {
  const auto* pGeneric = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (pGeneric->Cmd) {
    case CMD_ID_SHUTDOWN:
      // Stopping the timer ends the polls, while the task goes on serving its mailbox. Clearing
      // the pointer keeps a second shutdown from releasing the timer twice.
      if (s_pSpeedTimer != nullptr) {
        L_TIMER_Stop(s_pSpeedTimer);
        L_TIMER_Release(s_pSpeedTimer);
        s_pSpeedTimer = nullptr;
      }
      break;
    case CMD_ID_NEW_DATA: {
      const auto* pData = static_cast<const MESSAGE_NEW_DATA*>(pMessage);
      if (pData->FourCharId == FCID("SCAS")) s_s32SpeedCalibration = pData->dbValue.s32Val;
      if (pData->FourCharId == FCID("CCST") && pData->dbValue.u32Val == STATE_POINT_OF_SALE) s_bPOS_mode = TRUE;
      break;
    }
    case CMD_ID_RESET_POS:
      s_vDeclareSettings(P_NORMAL);
      break;
    case CMD_ID_RUN_SYSTEM:
      s_vRunSystem();
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
}

void T_SPEED_vMain(void) {
  T_SPEED_vStart();
  // The zero entry marks the end of the list.
  const SEMA waitList[] = {SEMA_MBOX_SPEED, SEMA_TIMER_SPEED, static_cast<SEMA>(0)};
  for (;;) {
    const SEMA sema = L_SEMA_WaitMultiple(waitList);
    if (sema == SEMA_MBOX_SPEED) {
      while (void* pMessage = L_MBOX_Receive(M_SPEED)) T_SPEED_vHandleMessage(pMessage);
    } else if (sema == SEMA_TIMER_SPEED) {
      // Ticks are ignored until a run message arrives, except in the inline test, which starts
      // polling from the state alone.
      if (!s_bSystemRunning) {
        U32 u32State = 0;
        if (H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) && u32State == STATE_INLINE_TEST) {
          s_bInlinetest_mode = TRUE;
          s_bSystemRunning = TRUE;
        }
      }
      if (s_bSystemRunning) T_SPEED_vPoll();
    }
  }
}

// Returns the task's own variables to their load-time values and gives back the timer, so that
// T_SPEED_vStart can run afresh. Database items, including the stored trip log, are left as they
// are.
void T_SPEED_vReset(void) {
  if (s_pSpeedTimer != nullptr) {
    L_TIMER_Stop(s_pSpeedTimer);
    L_TIMER_Release(s_pSpeedTimer);
    s_pSpeedTimer = nullptr;
  }
  s_s32SpeedCalibration = 0;
  s_fTimeLogDistance = 0.0f;
  s_u32TimeLogTime = 0;
  s_nExcessTicks = 0;
  s_nTicks = 0;
  s_bPOS_mode = s_bInlinetest_mode = s_bFirstPaddleWheelDetected = FALSE;
  s_bWaterSpeedDetected = s_bSpeedDetected = s_bSystemRunning = FALSE;
  s_fSimulatedSpeed = 4.0f;
  s_bResetRequested.store(false);
}
