// The battery task.
#include "unit/power/t_battery.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "base/menu_priority.h"
#include "gfx/text/u_wstring.h"
#include "unit/unit_seams.h"

namespace battery_text {
TABLE Low_Voltage = U_WSTRING_ENGLISH_TEXTS("Low Voltage");
TABLE Voltage = U_WSTRING_ENGLISH_TEXTS("Voltage");
TABLE Low_Battery_Alarm = U_WSTRING_ENGLISH_TEXTS("Low Battery Alarm");
TABLE Alarms = U_WSTRING_ENGLISH_TEXTS("Alarms");
TABLE Off = U_WSTRING_ENGLISH_TEXTS("Off");
TABLE Volts_Suffix = U_WSTRING_ENGLISH_TEXTS("V");
TABLE Input_Voltage_High = U_WSTRING_ENGLISH_TEXTS("Input Voltage High");
}  // namespace battery_text

namespace {

using namespace battery_text;

const MENU_LIMITS alowBattLimits[2] = {{U_NONE, 8.0f, 13.5f, 0.5f}, {U_NONE, 0.0f, 0.0f, 0.0f}};

// Working copy of "SLBV", taken at the start and on each new-data message for it; at or below
// BATTERY_ALARM_OFF the alarm is disabled.
float s_fLowVoltageAlarmSetpoint = BATTERY_ALARM_OFF;
// The two alarm flags remember what was raised, so that a condition that lasts is reported once
// and not with every reading.
BOOLEAN s_bBatAlarmActive = FALSE;
BOOLEAN s_bHighVoltageActive = FALSE;
BOOLEAN s_bWaitingForShutdown = FALSE;
U32 s_u32AdcTimeOut = 0;
U32 s_u32AlarmMailbox = 0;
// With a steady input v the register settles where x = v + x * 12/13, which is x = 13v.
float fRegister = BATTERY_REGISTER_START;

[[noreturn]] void s_vFatal(int line, const char* text) {
  ERROR_error(__FILE__, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

// Looks the alarm mailbox up for each message and falls back on the last one found when the lookup
// fails.
void s_vPostAlarm(void* pMessage) {
  U32 u32Mailbox = 0;
  if (H_DATABASE_bFetchU32(FCID("TALR"), &u32Mailbox, nullptr, nullptr)) s_u32AlarmMailbox = u32Mailbox;
  L_MBOX_Send(static_cast<MBOX>(s_u32AlarmMailbox), pMessage, NORMAL_PRIORITY, 0);
}

void s_vRaise(U32 u32Slot, DB_TEXT_TABLE pText, TONE_SEQUENCE tone) {
  auto* pMessage = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
  pMessage->header.Cmd = CMD_ID_SET_ALARM;
  pMessage->Priority = u32Slot;
  pMessage->pMessageString = pText;
  pMessage->InitialToneID = tone;
  pMessage->ReminderToneID = TONE_USE_CUSTOM;
  s_vPostAlarm(pMessage);
}

void s_vClear(U32 u32Slot) {
  auto* pMessage = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
  pMessage->header.Cmd = CMD_ID_CLEAR_ALARM;
  pMessage->Priority = u32Slot;
  s_vPostAlarm(pMessage);
}

// Only the shutdown test uses the filtered voltage; the two alarms and "IVLT" follow the single
// reading.
void s_vSupply(U32 u32Raw) {
  const float fVolts = T_BATTERY_fVolts(u32Raw);
  // 0.9230769 is 12/13 and 0.07692308 is 1/13, so each reading counts for a thirteenth. From the
  // starting 13 V, steady readings of 7 V bring the filter to 8.03 V after 22 readings and to 7.95
  // V after 23, which is when the shutdown is asked for.
  fRegister = fVolts + fRegister * 0.9230769f;
  U32 u32Keyboard = 0;
  if (fRegister * 0.07692308f < BATTERY_SHUTDOWN_VOLTS &&
      H_DATABASE_bFetchU32(FCID("TKBD"), &u32Keyboard, nullptr, nullptr)) {
    auto* pMessage = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    pMessage->Cmd = CMD_ID_SHUTDOWN;
    L_MBOX_Send(static_cast<MBOX>(u32Keyboard), pMessage, NORMAL_PRIORITY, 0);
    // Set only once the request has gone out: while "TKBD" does not exist, the next low reading
    // tries again.
    s_bWaitingForShutdown = TRUE;
  }
  if (fVolts >= BATTERY_HIGH_VOLTS) {
    if (!s_bHighVoltageActive) {
      s_bHighVoltageActive = TRUE;
      s_vRaise(VOLTAGE_HIGH_WARNING, Input_Voltage_High, TONE_USE_CUSTOM);
    }
  } else if (s_bHighVoltageActive) {
    s_bHighVoltageActive = FALSE;
    s_vClear(VOLTAGE_HIGH_WARNING);
  }
  // A setpoint of 8.0 means off, hence the first test. A voltage above the setpoint re-arms the
  // flag without sending a clear message.
  if (s_fLowVoltageAlarmSetpoint > BATTERY_ALARM_OFF && fVolts <= s_fLowVoltageAlarmSetpoint) {
    if (!s_bBatAlarmActive) {
      s_bBatAlarmActive = TRUE;
      s_vRaise(LOW_BATTERY_ALARM, Low_Voltage, TONE_GENERAL_ALERT);
    }
  } else if (fVolts > s_fLowVoltageAlarmSetpoint) {
    s_bBatAlarmActive = FALSE;
  }
  // Twice the raw reading's time-out (1 s for none); a reading that never expires, or one
  // whose doubled time-out does not fit, gives a supply reading that never expires.
  const U32 u32TimeOut = s_u32AdcTimeOut == 0                       ? 1
                         : s_u32AdcTimeOut > DB_NEVER_EXPIRES / 2 ? DB_NEVER_EXPIRES
                                                                  : 2 * s_u32AdcTimeOut;
  H_DATABASE_bUpdateEverythingFloat(FCID("IVLT"), fVolts, P_NORMAL, D_VOLTAGE, Voltage, u32TimeOut);
}

}  // namespace

float T_BATTERY_fVolts(U32 u32Raw) {
  // Integer steps: the low six bits of the raw value are dropped and the rest becomes hundredths
  // of a volt, rounded down. A raw 32000 gives 500 * 227 + 7147 = 120647, so 1206 and 12.06 V; a
  // raw 0 gives 0.71 V.
  const U32 u32Hundredths = ((u32Raw / 64) * 227 + 7147) / 100;
  return static_cast<float>(u32Hundredths) * 0.01f;
}

BOOLEAN T_BATTERY_bWaitingForShutdown(void) { return s_bWaitingForShutdown; }
float T_BATTERY_fFilteredVolts(void) { return fRegister / 13.0f; }

void T_BATTERY_vReset(void) {
  s_fLowVoltageAlarmSetpoint = BATTERY_ALARM_OFF;
  s_bBatAlarmActive = FALSE;
  s_bHighVoltageActive = FALSE;
  s_bWaitingForShutdown = FALSE;
  s_u32AdcTimeOut = 0;
  fRegister = BATTERY_REGISTER_START;
}

void T_BATTERY_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_BATTERY_vMain", static_cast<long>(syscall(SYS_gettid)));
  if (H_DATABASE_bUpdateEverythingU32(FCID("TBAT"), M_BATTERY, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    s_vFatal(__LINE__, "Somebody else registered the Battery Task Maibox");
  }
  H_DATABASE_bRegisterForDataWithConditions(FCID("AD05"), M_BATTERY, TRUE, TRUE, TRUE);
  DB_ATTRIBUTES extras = {};
  // Waits without limit for "AD05", because its time-out is needed before the first reading is
  // handled; messages that arrive meanwhile stay in the mailbox until T_BATTERY_vMain reads it.
  L_TASK_Deactivate();
  while (!H_DATABASE_bFetch(FCID("AD05"), nullptr, nullptr, &extras)) UNIT_SEAM(L_CLOCK_Sleep)(1);
  L_TASK_Activate();
  s_u32AdcTimeOut = extras.u32TimeOut;
  DB_DATA_TYPE value = DB_VALUE_FLOAT(BATTERY_ALARM_OFF);
  const DB_ATTRIBUTES slbv = {D_VOLTAGE, Low_Voltage, DB_NEVER_EXPIRES};
  H_DATABASE_vReadOrSetDefault(FCID("SLBV"), &value, P_DEFAULT_SETTING, &slbv);
  s_fLowVoltageAlarmSetpoint = value.fVal;
  DB_DATA_TYPE bvlt = DB_VALUE_U32(FCID("IVLT"));
  const DB_ATTRIBUTES bvltExtras = {D_FCID, Voltage, DB_NEVER_EXPIRES};
  H_DATABASE_vReadOrSetDefault(FCID("BVLT"), &bvlt, P_DEFAULT_SETTING, &bvltExtras);
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("SLBV"), M_BATTERY, TRUE, TRUE, TRUE);
  while (!H_DATABASE_bFetchU32(FCID("TALR"), &s_u32AlarmMailbox, nullptr, nullptr)) UNIT_SEAM(L_CLOCK_Sleep)(1);
}

// Takes over the message and disposes of it on every path; it must not be null, as its command is
// read without a check. Once a shutdown has been requested, messages are dropped unhandled.
void T_BATTERY_vHandleMessage(void* pMessage) {
  const GENERIC_MESSAGE* pGeneric = static_cast<const GENERIC_MESSAGE*>(pMessage);
  if (!s_bWaitingForShutdown) {
    switch (pGeneric->Cmd) {
      case CMD_ID_RESET_POS:
        // Writes the database only; the working setpoint follows when the new-data message for
        // "SLBV" is handled.
        H_DATABASE_bUpdateValueFloat(FCID("SLBV"), BATTERY_ALARM_OFF, P_NORMAL);
        break;
      case CMD_ID_RUN_SYSTEM:
        UNIT_SEAM(U_MENU_bRegisterMainSliderMenu)(Low_Battery_Alarm, Alarms, MENU_LOW_BATT_ALARM, FCID("SLBV"),
                                                 alowBattLimits, Off, nullptr, Volts_Suffix, M_BASIC);
        break;
      case CMD_ID_NEW_DATA: {
        const MESSAGE_NEW_DATA* pData = static_cast<const MESSAGE_NEW_DATA*>(pMessage);
        if (pData->FourCharId == FCID("AD05")) {
          if (!pData->bValid) {
            log_me("[%d]%s: BATTERY_VOLTAGE_ADC data lost\n", __LINE__, __func__);
          } else {
            s_vSupply(pData->dbValue.u32Val);
          }
        } else if (pData->FourCharId == FCID("SLBV")) {
          s_fLowVoltageAlarmSetpoint = pData->dbValue.fVal;
          // Re-arms the alarm, so that the next reading is judged afresh against the new setpoint;
          // turning the alarm off also sends a clear message.
          s_bBatAlarmActive = FALSE;
          if (s_fLowVoltageAlarmSetpoint <= BATTERY_ALARM_OFF) s_vClear(LOW_BATTERY_ALARM);
        }
        break;
      }
      default:
        break;
    }
  }
  H_MEMORY_vDumpMail(pMessage);
}

void T_BATTERY_vMain(void) {
  T_BATTERY_vStart();
  const SEMA waitList[] = {SEMA_MBOX_BATT, 0};
  while (!s_bWaitingForShutdown) {
    L_SEMA_WaitMultiple(waitList);
    // One wake-up may stand for several messages, so this loop receives until the mailbox is
    // empty. It also stops at a shutdown request, leaving the rest to the last loop.
    while (!s_bWaitingForShutdown) {
      void* pMessage = L_MBOX_Receive(M_BATTERY);
      if (pMessage == nullptr) break;
      T_BATTERY_vHandleMessage(pMessage);
    }
  }
  // Keeps the mailbox from filling up while the unit goes down.
  for (;;) H_MEMORY_vDumpMail(L_MBOX_ReceiveWait(M_BATTERY));
}
