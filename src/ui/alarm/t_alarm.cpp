// The alarm task.
#include "ui/alarm/t_alarm.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "core/store/run_state.h"
#include "ui/menu/menu_texts.h"
#include "core/net/u_gmsg.h"
#include "core/net/u_networkdest.h"
#include "base/layer_id.h"
#include "base/menu_priority.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/u_fonts.h"
#include "gfx/text/u_wstring.h"
#include "gfx/view/u_view.h"
#include "ui/ui_seams.h"

namespace alarm_text {
// The extern declaration in t_alarm.h gives these tables external linkage; a const array at
// namespace scope would otherwise be private to this file.
TABLE Lost_Source = U_WSTRING_ENGLISH_TEXTS("Lost Source");
TABLE Confirm = U_WSTRING_ENGLISH_TEXTS("Confirm:");
// The three NMEA2K tables name the submenus when they are registered, serve as the parent of the
// sliders and selectors, and name the same submenus again at removal. Use the same table in all
// three places.
TABLE NMEA2K_Depth = U_WSTRING_ENGLISH_TEXTS("NMEA2K Depth");
TABLE NMEA2K_Engine = U_WSTRING_ENGLISH_TEXTS("NMEA2K Engine");
TABLE NMEA2K_Environment = U_WSTRING_ENGLISH_TEXTS("NMEA2K Environment");
}  // namespace alarm_text

// One entry per field of NETWORK_ALARM_MESSAGE, in order: activate, then priority. The null
// pointer ends the list, so a new field needs its entry before it.
const G_DATA_TYPE* const DT_NETWORK_ALARM_MESSAGE_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_NETWORK_ALARM_MESSAGE =
    DATATYPE_Record("DT_NETWORK_ALARM_MESSAGE", sizeof(NETWORK_ALARM_MESSAGE), DT_NETWORK_ALARM_MESSAGE_MEMBER_LIST);

namespace {

using alarm_text::TABLE;

TABLE Shallow_Water = U_WSTRING_ENGLISH_TEXTS("NMEA2K Shallow Water Alarm");
TABLE Deep_Water = U_WSTRING_ENGLISH_TEXTS("NMEA2K Deep Water Alarm");
TABLE Temperature_Air = U_WSTRING_ENGLISH_TEXTS("NMEA2K Temperature Alarm (Air)");
TABLE Temperature_Water = U_WSTRING_ENGLISH_TEXTS("NMEA2K Temperature Alarm (Water)");
TABLE Total_Fuel = U_WSTRING_ENGLISH_TEXTS("Total Fuel Alarm");
TABLE Check_Engine = U_WSTRING_ENGLISH_TEXTS("Check Engine Alarm");
TABLE Over_Temperature = U_WSTRING_ENGLISH_TEXTS("Engine Over Temperature Alarm");
TABLE Low_Oil_Pressure = U_WSTRING_ENGLISH_TEXTS("Engine Low Oil Pressure Alarm");
TABLE Low_Oil_Level = U_WSTRING_ENGLISH_TEXTS("Engine Low Oil Level Alarm");
TABLE Low_Fuel_Pressure = U_WSTRING_ENGLISH_TEXTS("Engine Low Fuel Pressure Alarm");
TABLE Low_System_Voltage = U_WSTRING_ENGLISH_TEXTS("Engine Low System Voltage Alarm");
TABLE Low_Coolant_Level = U_WSTRING_ENGLISH_TEXTS("Engine Low Coolant Level Alarm");
TABLE Water_Flow = U_WSTRING_ENGLISH_TEXTS("Engine Water Flow Alarm");
TABLE Charge_Indicator = U_WSTRING_ENGLISH_TEXTS("Engine Charge Indicator Alarm");
TABLE Off = U_WSTRING_ENGLISH_TEXTS("Off");
TABLE On = U_WSTRING_ENGLISH_TEXTS("On");
TABLE Percent = U_WSTRING_ENGLISH_TEXTS("%");

// One row per unit, with U_NONE last. The depth rows start at 0, the value that s_vRestoreDefaults
// writes to "SDA1" and "SDA2".
const MENU_LIMITS DepthAlarmLimits[] = {
    {U_FEET, 0.0f, 100.0f, 1.0f}, {U_METRES, 0.0f, 30.0f, 0.5f}, {U_FATHOMS, 0.0f, 50.0f, 0.1f}, {U_NONE, 1.0f, 10.0f, 1.0f}};
// The Fahrenheit and Celsius rows both start at -41, the default of "SATP". Change the default in
// s_vRestoreDefaults and s_vAddNmeaMenus together with these rows.
const MENU_LIMITS EnvironmentSTAlarmLimits[] = {
    {U_FAHRENHEIT, -41.0f, 140.0f, 1.0f}, {U_CELSIUS, -41.0f, 60.0f, 1.0f}, {U_NONE, -1.0f, 100.0f, 1.0f}};
// The two temperature rows start at the same point, 32 °F being 0 °C, and 0 is the default of
// "SWTP".
const MENU_LIMITS EnvironmentWaterSTAlarmLimits[] = {
    {U_FAHRENHEIT, 32.0f, 120.0f, 1.0f}, {U_CELSIUS, 0.0f, 50.0f, 1.0f}, {U_NONE, -1.0f, 100.0f, 1.0f}};
const MENU_LIMITS EngineTotalFuelAlarmLimits[] = {{U_NONE, 0.0f, 100.0f, 1.0f}};

const DB_TEXT_TABLE s_offOn[] = {Off, On};
// Parallel to s_offOn: choice 0 (Off) stores 0 and choice 1 (On) stores 1. The selector
// registration passes 2 as the count for both arrays.
const U32 s_offOnValues[] = {0, 1};

// Ties an engine alarm's menu text to its place in the menu and to the database item that holds
// its on/off setting.
struct ENGINE_SELECTOR {
  DB_TEXT_TABLE pName;
  MENU_PRIORITY priority;
  FOURCHARID fcid;
};
// Drives three loops: adding the selectors, removing them and restoring their items to 0. A new
// on/off engine alarm needs just a row here. "SAI1" is not in the table because total fuel is a
// percentage slider, handled by its own calls.
const ENGINE_SELECTOR s_engineSelectors[] = {
    {Check_Engine, MENU_ENGINE_GROUP_CHECK_ENGINE, FCID("SAI2")},
    {Over_Temperature, MENU_ENGINE_GROUP_OVER_TEMPERATURE, FCID("SAI4")},
    {Low_Oil_Pressure, MENU_ENGINE_GROUP_LOW_OIL_PRESSURE, FCID("SAI5")},
    {Low_Oil_Level, MENU_ENGINE_GROUP_LOW_OIL_LEVEL, FCID("SAI6")},
    {Low_Fuel_Pressure, MENU_ENGINE_GROUP_LOW_FUEL_PRESSURE, FCID("SAI7")},
    {Low_System_Voltage, MENU_ENGINE_GROUP_LOW_SYSTEM_VOLTAGE, FCID("SAI8")},
    {Low_Coolant_Level, MENU_ENGINE_GROUP_LOW_COOLANT_LEVEL, FCID("SAI9")},
    {Water_Flow, MENU_ENGINE_GROUP_WATER_FLOW, FCID("SAIA")},
    {Charge_Indicator, MENU_ENGINE_GROUP_CHARGE_INDICATOR, FCID("SAIC")},
};

// ---- State. The list, the count and the shown slot are guarded by RES_ALARMLIST.
ALARM_SET_MESSAGE* pAlarmSetMessageList[NUMBER_OF_SUPPORTED_ALARMS] = {};
// Equals the number of occupied slots. Going from 0 to 1 registers the layer and the keys, and
// going back to 0 releases them, so a wrong count would leave the keys taken or the alarm undrawn.
U32 s_u32ActiveAlarmsInList = 0;
// -1 when no alarm is shown. vGetHighestPriorityAlarm compares its choice with this value to tell
// a new alarm from one already on screen, so it must be reset whenever the shown slot empties for
// good.
S32 s_CurrentAlarmMessageBeingDisplayed = -1;
TIMER_INFO* s_pReminderToneTimer = nullptr;
MBOX s_ToneMailbox = static_cast<MBOX>(0);
void* networkDestinations = nullptr;  // the alarm task's thread only
// Set once the mailbox registration succeeds, which turns T_ALARM_vBeforeWait into an immediate
// return.
BOOLEAN s_bNetworkRegistered = FALSE;
// Atomic because it is read without RES_ALARMLIST, for example at the top of
// T_ALARM_bHandleDataRecieve. While it is false, alarm, key and peer messages are released without
// effect.
std::atomic<bool> s_bEnabled{false};
// Remembers what T_ALARM_vRegisterMenu did last, so that repeated data messages neither register
// the menus twice nor remove them twice.
BOOLEAN s_bNmeaMenusAdded = FALSE;

// Maps the message id to its handler and to the record type of the body. The row with id 0 ends
// the table and must stay last.
GMSG_MAP_INFO s_ALARM_MsgMapInfo[] = {
    {GMSG_ID_ALARM_RECEIVE_DATA, T_ALARM_bHandleDataRecieve, &DT_NETWORK_ALARM_MESSAGE, nullptr, nullptr},
    {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr},
};

// Callers place no return after this call and rely on the reset not coming back.
[[noreturn]] void s_vFatal(int line, const char* text) {
  ERROR_error(__FILE__, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

// Holds RES_ALARMLIST for the length of a scope, so the early returns below release it too.
// Copying is deleted because a second destructor would unlock the mutex twice.
struct ListLock {
  ListLock() { L_MUTEX_LockWait(RES_ALARMLIST); }
  ~ListLock() { L_MUTEX_Unlock(RES_ALARMLIST); }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;
};

// Accepts 0 to 79. The value -1 for "none shown" fails here, so the shown slot can be tested
// directly before it is used as an index.
bool s_bValidSlot(S32 s32Slot) { return s32Slot >= 0 && s32Slot < NUMBER_OF_SUPPORTED_ALARMS; }

// "No tone" is the pair TONE_USE_CUSTOM with a null burst pointer; either a standard tone or a
// custom table counts as a tone. vGetHighestPriorityAlarm writes this pair once the initial tone
// has been played.
bool s_bHasInitialTone(const ALARM_SET_MESSAGE* m) {
  return m->InitialToneID != TONE_USE_CUSTOM || m->pInitialCustomTone != nullptr;
}
bool s_bHasReminderTone(const ALARM_SET_MESSAGE* m) {
  return m->ReminderToneID != TONE_USE_CUSTOM || m->pReminderCustomTone != nullptr;
}

void s_vSignal(SEMA sema) { UI_SEAM(L_SEMA_Signal)(sema); }

// Posts the request to the tone task's mailbox without waiting for the sound. The message carries
// just the pointer to a custom burst table, so that table must outlive the alarm message it came
// from. If the allocation fails the tone is skipped and the alarm is still shown.
void s_vPlayTone(TONE_SEQUENCE eTone, const TONE_BURST* pCustom) {
  auto* pMsg = static_cast<MSG_PLAY_TONE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_PLAY_TONE)));
  if (pMsg == nullptr) return;
  pMsg->header.Cmd = CMD_ID_PLAY_TONE;
  pMsg->u32Priority = 0;
  pMsg->StandardToneID = eTone;
  pMsg->pCustomTone = pCustom;
  pMsg->bAlarmTone = TRUE;
  L_MBOX_Send(s_ToneMailbox, pMsg, NORMAL_PRIORITY, 0);
}

// Every start of the reminder timer waits at least ALARM_MIN_REMINDER_MS: a tone whose length
// is reported as 0 would otherwise re-arm at once and flood the tone task.
void s_vStartReminder(U32 u32DelayMs) {
  if (s_pReminderToneTimer == nullptr) return;
  // A length of 0 becomes 100 ms, while the usual 1000 ms passes unchanged.
  if (u32DelayMs < ALARM_MIN_REMINDER_MS) u32DelayMs = ALARM_MIN_REMINDER_MS;
  UI_SEAM(L_TIMER_Start)(s_pReminderToneTimer, u32DelayMs, 0, SEMA_TIMER_ALARM);
}
void s_vStopReminder(void) {
  if (s_pReminderToneTimer != nullptr) UI_SEAM(L_TIMER_Stop)(s_pReminderToneTimer);
}

// Counterpart of s_vRegisterLayerAndKeys; the layer and the key mask must be the same in both.
void s_vReleaseLayerAndKeys(void) {
  UI_SEAM(U_VIEW_bUnRegisterLayer)(ALARM_LAYER);
  U_KEYBOARD_bUnregisterKeys(M_ALARM, ALARM_KEYS);
}

// Writes 0 on each call: once at the start and at the end of every s_vRemoveSlot, even when the
// slot was already empty.
void s_vWriteHach(void) {
  H_DATABASE_bUpdateEverythingS32(FCID("HACH"), 0, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
}

// Declared early because s_vRemoveSlot needs it and stands above its definition.
void vGetHighestPriorityAlarm(void);

// Empties slot P (the lock is held): the common step of every ending.
void s_vRemoveSlot(S32 P) {
  // An empty slot or an invalid number such as -1 skips the removal but still reaches the "HACH"
  // write below.
  if (s_bValidSlot(P) && pAlarmSetMessageList[P] != nullptr) {
    H_MEMORY_vFree(pAlarmSetMessageList[P]);
    pAlarmSetMessageList[P] = nullptr;
    // The timer belongs to the shown alarm. Ending an alarm that waits in a less important slot
    // must leave the running reminder alone.
    if (P == s_CurrentAlarmMessageBeingDisplayed) s_vStopReminder();
    // The count is unsigned, so taking 1 from 0 would wrap to a huge number and the layer would
    // never be released.
    if (s_u32ActiveAlarmsInList > 0) --s_u32ActiveAlarmsInList;
    if (s_u32ActiveAlarmsInList == 0) {
      s_CurrentAlarmMessageBeingDisplayed = -1;
      s_vReleaseLayerAndKeys();
      s_vSignal(SEMA_VIEW_UPDATE);
    } else {
      // With slots 5 and 13 occupied and 5 shown, removing 5 brings up 13. Removing 13 instead
      // finds 5 still the lowest, and the call returns without touching its tones.
      vGetHighestPriorityAlarm();
    }
  }
  s_vWriteHach();
}

U32 s_u32ToneLength(TONE_SEQUENCE eTone, const TONE_BURST* pCustom) {
  return UI_SEAM(T_TONE_u32CalculateToneLength)(eTone, pCustom);
}

// Chooses the shown alarm: the lowest occupied slot (the lock is held).
void vGetHighestPriorityAlarm(void) {
  S32 s32First = -1;
  for (S32 i = 0; i < NUMBER_OF_SUPPORTED_ALARMS; ++i) {
    if (pAlarmSetMessageList[i] != nullptr) {
      s32First = i;
      break;
    }
  }
  // With no occupied slot left, the whole display state is put back to idle: no shown slot, a
  // count of 0, no layer, no keys and no timer.
  if (s32First < 0) {
    s_CurrentAlarmMessageBeingDisplayed = -1;
    s_u32ActiveAlarmsInList = 0;
    s_vReleaseLayerAndKeys();
    s_vSignal(SEMA_VIEW_UPDATE);
    s_vStopReminder();
    return;
  }
  // The same alarm stays on top when a less important one is raised or ended. Returning here keeps
  // its reminder rhythm and avoids a needless redraw.
  if (s32First == s_CurrentAlarmMessageBeingDisplayed) return;
  s_CurrentAlarmMessageBeingDisplayed = s32First;
  // The timer may still be running for the alarm that was shown before; it must not sound the new
  // alarm's reminder early.
  s_vStopReminder();
  ALARM_SET_MESSAGE* m = pAlarmSetMessageList[s32First];
  if (s_bHasInitialTone(m)) {
    s_vPlayTone(m->InitialToneID, m->pInitialCustomTone);
    if (s_bHasReminderTone(m)) {
      // The first reminder waits until the initial tone has ended plus one second: an initial tone
      // of 400 ms gives 1400 ms. The countdown timer's alarm waits for the length of its reminder
      // tone instead, with no added second.
      const U32 u32Delay = s32First == TIMER_ALARM
                               ? s_u32ToneLength(m->ReminderToneID, m->pReminderCustomTone)
                               : s_u32ToneLength(m->InitialToneID, m->pInitialCustomTone) + 1000;
      s_vStartReminder(u32Delay);
    }
    // Marks the initial tone as played. If a more important alarm covers this one and then ends,
    // this alarm returns through the branch below and starts its reminder after 1000 ms without
    // repeating the initial tone. This must come after the length calculation above, which still
    // reads both fields.
    m->InitialToneID = TONE_USE_CUSTOM;
    m->pInitialCustomTone = nullptr;
  } else if (s_bHasReminderTone(m)) {
    s_vStartReminder(1000);
  }
  s_vSignal(SEMA_VIEW_UPDATE);
}

// Sends {0, P} to every alarm peer; nothing is awaited.
void s_vSendNetworkClear(S32 P) {
  // The table exists only after T_ALARM_vBeforeWait has registered the network mailbox; until then
  // there is nobody to tell.
  if (networkDestinations == nullptr) return;
  U32 u32Index = 0;
  while (GMSG_ADDRESS* pAddress = U_NETWORKDEST_gapNext(networkDestinations, &u32Index, nullptr)) {
    // A P of -1 travels as 0xFFFFFFFF, which the receiving handler drops because it is not below
    // 80.
    NETWORK_ALARM_MESSAGE body = {0, static_cast<U32>(P)};
    U_GMSG_bSendMsgNoReply(M_ALARM, pAddress, GMSG_ID_ALARM_RECEIVE_DATA, &DT_NETWORK_ALARM_MESSAGE, &body, 0);
  }
}

// Called when the first alarm arrives, with the lock held. vDrawCurrentAlarm takes the same lock,
// so it cannot draw before the slot and the shown number are set.
void s_vRegisterLayerAndKeys(void) {
  UI_SEAM(U_VIEW_bRegisterLayer)(vDrawCurrentAlarm, ALARM_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  U_KEYBOARD_bRegisterKeys(M_ALARM, ALARM_KEYS, KEY_DOWN, FALSE, FALSE, CURSOR_8, REGISTER_ALARM);
}

// Takes ownership of the message: it is either freed here or stored in its slot, where
// s_vRemoveSlot, the shutdown or the reset frees it later. The caller must not touch it
// afterwards.
void s_vRaise(ALARM_SET_MESSAGE* pMsg) {
  // A priority above the signed range turns negative here, so 0xFFFFFFFF becomes -1 and is refused
  // by the range check.
  const S32 P = static_cast<S32>(pMsg->Priority);
  if (!s_bValidSlot(P)) {
    log_me("Alarm: slot %d out of range, alarm dropped", P);
    H_MEMORY_vFree(pMsg);
    return;
  }
  U32 u32State = 0;
  const BOOLEAN bHaveState = H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr);
  // Without a known run state the alarm is dropped silently. In the inline test it is dropped as
  // well, but its cancel function runs first so that the sender learns the alarm is over.
  if (!bHaveState || u32State == STATE_INLINE_TEST) {
    if (bHaveState && pMsg->pFunctionAlarmCancel != nullptr) pMsg->pFunctionAlarmCancel();
    H_MEMORY_vFree(pMsg);
    return;
  }
  ListLock lock;
  // A slot holds one alarm, so a new one replaces the old, whose cancel function must be called
  // before its message is freed. The removal also moves the shown slot away from P, so the choice
  // at the end sees a change and plays the new alarm's tone even though the slot number is the
  // same.
  if (pAlarmSetMessageList[P] != nullptr) {
    if (pAlarmSetMessageList[P]->pFunctionAlarmCancel != nullptr) pAlarmSetMessageList[P]->pFunctionAlarmCancel();
    s_vRemoveSlot(P);
  }
  // The command decides whether the alarm is extended, whatever the sender put in the field. Plain
  // alarms lose their choices and key actions here, so leftover pointers in the message are never
  // drawn or called.
  pMsg->bExtended = pMsg->header.Cmd == CMD_ID_SET_EXT_ALARM ? TRUE : FALSE;
  if (!pMsg->bExtended) {
    pMsg->pLeftChoice = nullptr;
    pMsg->pRightChoice = nullptr;
    pMsg->pFunctionCbLeftKeyAction = nullptr;
    pMsg->pFunctionCbRightKeyAction = nullptr;
  }
  pAlarmSetMessageList[P] = pMsg;
  // Tested before the count goes up. Replacing the sole alarm passes through 0 in s_vRemoveSlot,
  // which released the layer and keys, so they are registered again here.
  if (s_u32ActiveAlarmsInList == 0) s_vRegisterLayerAndKeys();
  ++s_u32ActiveAlarmsInList;
  vGetHighestPriorityAlarm();
}

// Ends an alarm at the request of a task, without calling the alarm's cancel function. The peers
// are told even if the slot is empty here, since they may still show that alarm.
void s_vClear(const ALARM_CLEAR_MESSAGE* pMsg) {
  const S32 P = static_cast<S32>(pMsg->Priority);
  // -1 is let through although it names no slot: s_vRemoveSlot then just writes "HACH", and the
  // peers ignore the number they receive.
  if (P != -1 && !s_bValidSlot(P)) {
    log_me("Alarm: clear of slot %d out of range ignored", P);
    return;
  }
  {
    // The inner scope releases the lock before the network send, so drawing does not wait for the
    // network.
    ListLock lock;
    s_vRemoveSlot(P);
  }
  s_vSendNetworkClear(P);
}

// Runs at each expiry of the reminder timer and starts the timer again itself, which is what makes
// the reminder repeat.
void s_vReminder(void) {
  ListLock lock;
  const S32 S = s_CurrentAlarmMessageBeingDisplayed;
  // The timer's semaphore may have been signalled just before the alarm ended, so the shown slot
  // is checked again under the lock.
  if (!s_bValidSlot(S) || pAlarmSetMessageList[S] == nullptr) return;
  const ALARM_SET_MESSAGE* m = pAlarmSetMessageList[S];
  if (!s_bHasReminderTone(m)) return;
  BOOLEAN bStandby = FALSE;
  // An alarm has to be visible, so standby is switched off before the reminder sounds. If "CSBM"
  // cannot be read, the display is left as it is.
  if (H_DATABASE_bFetchBoolean(FCID("CSBM"), &bStandby, nullptr, nullptr) && bStandby)
    UI_SEAM(T_DISPLAY_vStandbyMode)(FALSE);
  s_vPlayTone(m->ReminderToneID, m->pReminderCustomTone);
  // The next reminder is due as soon as this one has played: a 600 ms tone repeats every 600 ms,
  // and a reported length of 0 gives 100 ms.
  s_vStartReminder(s_u32ToneLength(m->ReminderToneID, m->pReminderCustomTone));
}

// Empties the list without calling cancel functions and without telling the peers. One ascending
// pass is enough because s_vRemoveSlot adds nothing to the list.
void s_vClearAll(void) {
  {
    ListLock lock;
    for (S32 i = 0; i < NUMBER_OF_SUPPORTED_ALARMS; ++i) {
      if (pAlarmSetMessageList[i] != nullptr) s_vRemoveSlot(i);
    }
  }
  s_vSignal(SEMA_VIEW_UPDATE);
}

// The cursor direction counts only if the changed key is the cursor itself.
bool s_bLeftOrRight(const MSG_KEY_CHANGE* pKey) {
  return pKey->key == KEY_BIT_CURSOR && (pKey->cursor == CURSOR_EAST || pKey->cursor == CURSOR_WEST);
}

// Sends a key to the owner of what is on screen, in a fixed order: speed alarm, countdown timer,
// extended alarm, plain alarm. The shown slot is copied under the lock, which is then released,
// because the speed alarm and timer handlers are called without it.
void s_vKey(const MSG_KEY_CHANGE* pKey) {
  S32 S = -1;
  BOOLEAN bExtended = FALSE;
  {
    ListLock lock;
    S = s_CurrentAlarmMessageBeingDisplayed;
    if (s_bValidSlot(S) && pAlarmSetMessageList[S] != nullptr) bExtended = pAlarmSetMessageList[S]->bExtended;
  }
  if (S == SPEED_ALARM) {
    // Right hands the key to the speed alarm's own handler and ends the alarm. Left calls the
    // cancel function and ends it. Other keys get the bad click and leave the alarm up.
    if (pKey->cursor == CURSOR_EAST) {
      UI_SEAM(S_SPEEDALARM_bHandleKeys)();
      s_vSignal(SEMA_KEYCLICK_GOOD);
      {
        ListLock lock;
        s_vRemoveSlot(S);
      }
      s_vSendNetworkClear(SPEED_ALARM);
    } else if (pKey->cursor == CURSOR_WEST) {
      s_vSignal(SEMA_KEYCLICK_GOOD);
      {
        ListLock lock;
        const S32 shown = s_CurrentAlarmMessageBeingDisplayed;
        if (s_bValidSlot(shown) && pAlarmSetMessageList[shown] != nullptr) {
          if (pAlarmSetMessageList[shown]->pFunctionAlarmCancel != nullptr)
            pAlarmSetMessageList[shown]->pFunctionAlarmCancel();
        }
        // The shown slot is read again in case the cancel function changed the list; the earlier
        // number could then name an empty slot or another alarm.
        const S32 still = s_CurrentAlarmMessageBeingDisplayed;
        if (s_bValidSlot(still) && pAlarmSetMessageList[still] != nullptr) s_vRemoveSlot(still);
      }
      s_vSendNetworkClear(SPEED_ALARM);
    } else {
      s_vSignal(SEMA_KEYCLICK_BAD);
    }
    return;
  }
  // The set-up dialog gets keys only while no alarm is shown, so an alarm that comes up over it is
  // answered first. Keys are dropped here if neither timer dialog is open.
  if (S == TIMER_ALARM || (S < 0 && T_ALARM_bTimerSetupOpen())) {
    if (T_ALARM_bTimerDialogOpen()) T_ALARM_vHandleTimerKeys(pKey);
    return;
  }
  // An extended alarm asks a question, so a key other than left or right must not dismiss it.
  if (S >= 0 && bExtended && !s_bLeftOrRight(pKey)) {
    s_vSignal(SEMA_KEYCLICK_BAD);
    return;
  }
  s_vSignal(SEMA_KEYCLICK_GOOD);
  if (S < 0) return;
  {
    ListLock lock;
    const S32 shown = s_CurrentAlarmMessageBeingDisplayed;
    if (s_bValidSlot(shown) && pAlarmSetMessageList[shown] != nullptr) {
      ALARM_SET_MESSAGE* m = pAlarmSetMessageList[shown];
      void (*pfAction)(void) = nullptr;
      // A plain alarm is acknowledged by whichever key arrives and runs its cancel function. An
      // extended one runs the action of the chosen side.
      if (!m->bExtended) {
        pfAction = m->pFunctionAlarmCancel;
      } else if (pKey->cursor == CURSOR_WEST) {
        pfAction = m->pFunctionCbLeftKeyAction;
      } else if (pKey->cursor == CURSOR_EAST) {
        pfAction = m->pFunctionCbRightKeyAction;
      }
      // The action runs on the alarm task with RES_ALARMLIST held. A null action is allowed: the
      // alarm is then simply removed.
      if (pfAction != nullptr) pfAction();
      const S32 still = s_CurrentAlarmMessageBeingDisplayed;
      if (s_bValidSlot(still) && pAlarmSetMessageList[still] != nullptr) s_vRemoveSlot(still);
    }
  }
  s_vSendNetworkClear(S);
}

// Runs on the alarm task's thread, which alone uses networkDestinations; that is why the table
// needs no lock.
void s_vPeer(ALARM_NETWORK_PEER_ADD_MSG* pMsg) {
  if (networkDestinations == nullptr) {
    log_me("Alarm: peer change before the network mailbox exists, ignored");
    return;
  }
  // Works on a copy, because the port is replaced: peers are reached at ALARM_PEER_PORT (50752)
  // whatever port the message carries.
  GMSG_ADDRESS address = pMsg->gmsgAddress;
  address.uAddr.Socket.u32Port = ALARM_PEER_PORT;
  U_NETWORKDEST_bRegisterNetworkDestination(networkDestinations, &address, pMsg->bAdd ? TRUE : FALSE,
                                            pMsg->bAdd ? 0 : 0xFFFFFFFF);
}

// Frees the slots directly instead of through s_vRemoveSlot, which would bring up the next alarm
// and sound its tone after each removal.
void s_vShutdown(void) {
  ListLock lock;
  for (S32 i = 0; i < NUMBER_OF_SUPPORTED_ALARMS; ++i) {
    if (pAlarmSetMessageList[i] != nullptr) {
      H_MEMORY_vFree(pAlarmSetMessageList[i]);
      pAlarmSetMessageList[i] = nullptr;
    }
  }
  s_u32ActiveAlarmsInList = 0;
  s_CurrentAlarmMessageBeingDisplayed = -1;
  s_vStopReminder();
  s_bEnabled = false;
}

// These values must agree with the defaults that s_vAddNmeaMenus passes to s_vWriteBackFloat: 0
// for both depths, -41 for air and 0 for water.
void s_vRestoreDefaults(void) {
  T_ALARM_vResetTimer();
  H_DATABASE_bUpdateEverythingFloat(FCID("SDA1"), 0.0f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("SDA2"), 0.0f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("SATP"), -41.0f, P_NORMAL, D_TEMPERATURE, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("SWTP"), 0.0f, P_NORMAL, D_TEMPERATURE, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("SAI1"), 0.0f, P_NORMAL, D_PERCENT, nullptr, DB_NEVER_EXPIRES);
  for (const ENGINE_SELECTOR& row : s_engineSelectors) {
    H_DATABASE_bUpdateEverythingU32(row.fcid, 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
  }
  T_ALARM_vRegisterMenu();
}

// Writes an item back with its current value and its data type (the sliders read the type); a
// missing or invalid item gets its default (its "Off" end), never 0: 0 °C is a live air
// temperature threshold.
void s_vWriteBackFloat(FOURCHARID fcid, DATA_TYPE eType, float fDefault) {
  float fValue = fDefault;
  BOOLEAN bValid = FALSE;
  // The default is assigned again because the fetch may have put an invalid value into fValue.
  if (!H_DATABASE_bFetchFloat(fcid, &fValue, &bValid, nullptr) || !bValid) fValue = fDefault;
  H_DATABASE_bUpdateEverythingFloat(fcid, fValue, P_NORMAL, eType, nullptr, DB_NEVER_EXPIRES);
}

// The menu task reads a registration's choice list later, on its own thread, and keeps it:
// each list lives as long as the process.
const DB_TEXT_TABLE s_engineChoices[1] = {alarm_text::NMEA2K_Engine};
const DB_TEXT_TABLE s_environmentChoices[1] = {alarm_text::NMEA2K_Environment};
const DB_TEXT_TABLE s_depthChoices[1] = {alarm_text::NMEA2K_Depth};

// The single entry of pChoices is both the title of the item and its whole choice list, hence the
// count of 1.
void s_vAddSubMenuItem(const DB_TEXT_TABLE* pChoices, MENU_PRIORITY priority) {
  U_MENU_bRegisterMainSubMenu(pChoices[0], menu_text::Alarms, priority, pChoices, pChoices, nullptr, 1, M_BASIC);
}

// The three submenus come first because the sliders and selectors name them as their parent. Each
// float item except "SAI1" is written back before its slider is registered, so that the slider
// finds a value and a type.
void s_vAddNmeaMenus(void) {
  s_vAddSubMenuItem(s_engineChoices, MENU_ENGINE_GROUP);
  s_vAddSubMenuItem(s_environmentChoices, MENU_ENVIRONMENT_GROUP);
  s_vAddSubMenuItem(s_depthChoices, MENU_SONAR_GROUP);
  s_vWriteBackFloat(FCID("SDA1"), D_DEPTH, 0.0f);
  s_vWriteBackFloat(FCID("SDA2"), D_DEPTH, 0.0f);
  U_MENU_bRegisterSubMenuSliderMenu(Shallow_Water, alarm_text::NMEA2K_Depth, nullptr, MENU_SONAR_GROUP_SHALLOW_WATER2,
                                    FCID("SDA1"), DepthAlarmLimits, Off, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(Deep_Water, alarm_text::NMEA2K_Depth, nullptr, MENU_SONAR_GROUP_DEEP_WATER2,
                                    FCID("SDA2"), DepthAlarmLimits, Off, nullptr, nullptr, M_BASIC);
  s_vWriteBackFloat(FCID("SATP"), D_TEMPERATURE, -41.0f);
  s_vWriteBackFloat(FCID("SWTP"), D_TEMPERATURE, 0.0f);
  U_MENU_bRegisterSubMenuSliderMenu(Temperature_Air, alarm_text::NMEA2K_Environment, nullptr,
                                    MENU_ENVIRONMENT_GROUP_ST_HIGH1, FCID("SATP"), EnvironmentSTAlarmLimits, Off,
                                    nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(Temperature_Water, alarm_text::NMEA2K_Environment, nullptr,
                                    MENU_ENVIRONMENT_GROUP_ST_HIGH2, FCID("SWTP"), EnvironmentWaterSTAlarmLimits, Off,
                                    nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(Total_Fuel, alarm_text::NMEA2K_Engine, nullptr, MENU_ENGINE_GROUP_TOTAL_FUEL,
                                    FCID("SAI1"), EngineTotalFuelAlarmLimits, Off, nullptr, Percent, M_BASIC);
  for (const ENGINE_SELECTOR& row : s_engineSelectors) {
    U_MENU_bRegisterSubMenuSelectorMenu(row.pName, alarm_text::NMEA2K_Engine, nullptr, row.priority, row.fcid, 2,
                                        s_offOn, s_offOnValues, M_BASIC);
  }
}

void s_vRemoveNmeaMenus(void) {
  U_MENU_bUnregisterMainMenuItem(alarm_text::NMEA2K_Depth, menu_text::Alarms);
  U_MENU_bUnregisterMainMenuItem(alarm_text::NMEA2K_Engine, menu_text::Alarms);
  U_MENU_bUnregisterMainMenuItem(alarm_text::NMEA2K_Environment, menu_text::Alarms);
  U_MENU_bUnregisterSubMenuItem(alarm_text::NMEA2K_Engine, Total_Fuel);
  for (const ENGINE_SELECTOR& row : s_engineSelectors) U_MENU_bUnregisterSubMenuItem(alarm_text::NMEA2K_Engine, row.pName);
}

// Room for an English entry widened for a 16-bit language: 512 characters of two bytes each
// and the 16-bit zero, which the zeroed last two bytes keep even when the text is cut.
struct TEXT_ROOM {
  char acBytes[1026] = {};
};

// The table's entry in the current language. A language without an entry shows the English
// one, widened into the room while a 16-bit language is active so that it reads in that form.
const char* s_pcText(DB_TEXT_TABLE pTable, TEXT_ROOM& room) {
  // A null table stands for an absent choice, such as the left choice of an alarm that has none,
  // and is handed on as null.
  if (pTable == nullptr) return nullptr;
  const int nLang = nCurrentLanguage();
  // The language number is checked against the table size first; a number out of range is treated
  // like a language without an entry.
  const char* pText = (nLang >= 0 && nLang < static_cast<int>(DB_LANGUAGE_COUNT)) ? pTable[nLang] : nullptr;
  if (pText != nullptr) return pText;
  if (!U_WSTRING_bIsUnicodeLanguage() || pTable[0] == nullptr) return pTable[0];
  // The limit of 1024 bytes leaves the last two bytes of the zeroed room untouched as the
  // terminator. The returned pointer refers to the caller's room, which must live until the text
  // has been drawn.
  U_WSTRING_vWidenNarrowText(room.acBytes, pTable[0], sizeof(room.acBytes) - 2);
  return room.acBytes;
}

}  // namespace

// Called on every data message, so it acts just when the wish changes. An "SNID" that cannot be
// read stays 0 and does not ask for the menus by itself. With "SNID" at 0 the menus still appear
// in simulation and at the point of sale.
void T_ALARM_vRegisterMenu(void) {
  U32 u32Snid = 0;
  U32 u32State = 0;
  H_DATABASE_bFetchU32(FCID("SNID"), &u32Snid, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr);
  const bool bWanted = u32Snid != 0 || u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE;
  if (bWanted && !s_bNmeaMenusAdded) {
    s_bNmeaMenusAdded = TRUE;
    s_vAddNmeaMenus();
  } else if (!bWanted && s_bNmeaMenusAdded) {
    s_bNmeaMenusAdded = FALSE;
    s_vRemoveNmeaMenus();
  }
}

void vDrawCurrentAlarm(BITMAP* pBmp, WINDOW_SPECIFICATION* psWindowSpec) {
  ListLock lock;
  const S32 S = s_CurrentAlarmMessageBeingDisplayed;
  // The alarm can end between the redraw request and this call; nothing is drawn then.
  if (!s_bValidSlot(S) || pAlarmSetMessageList[S] == nullptr) return;
  if (S == SPEED_ALARM) {
    S_SPEEDALARM_vRender(pBmp, psWindowSpec);
    return;
  }
  const ALARM_SET_MESSAGE* m = pAlarmSetMessageList[S];
  // One room per text: a dialog may need up to four widened strings at the same time, and a shared
  // buffer would overwrite the earlier ones.
  TEXT_ROOM textRoom, titleRoom, leftRoom, rightRoom;
  const char* pText = s_pcText(m->pMessageString, textRoom);
  if (pText == nullptr) return;
  const FONT_DEF* pFont = U_FONTS_pRegularFont(17);
  // Slots 33 to 45 report a lost data source and get their own title. This test comes before the
  // extended one, so such an alarm is drawn without choices.
  if (S >= DATASOURCE_ALARM_ENGINE && S <= DATASOURCE_ALARM_TANK2) {
    U_DIALOG_vDrawDialogWithConfirm(pBmp, s_pcText(alarm_text::Lost_Source, titleRoom), pText, pFont, nullptr,
                                    nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, FALSE, FALSE, FALSE, 0);
  } else if (m->bExtended) {
    // The last two texts are the choices, and the flags further on are TRUE only for a side that
    // has an action to run.
    U_DIALOG_vDrawDialogWithConfirm(pBmp, s_pcText(alarm_text::Confirm, titleRoom), pText, pFont,
                                    s_pcText(m->pLeftChoice, leftRoom), s_pcText(m->pRightChoice, rightRoom),
                                    JUSTIFICATION_CENTER, JUSTIFICATION_CENTER,
                                    m->pFunctionCbLeftKeyAction != nullptr ? TRUE : FALSE,
                                    m->pFunctionCbRightKeyAction != nullptr ? TRUE : FALSE, FALSE, 0);
  } else {
    U_DIALOG_vDrawDialogAlarm(pBmp, pText);
  }
}

// Handles a clear from a peer. It returns TRUE for ignored messages as well. The slot is emptied
// without calling the cancel function and without sending the clear on to other peers.
BOOLEAN T_ALARM_bHandleDataRecieve(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
  if (pMsgInfo == nullptr || pMsgInfo->pStructMsg == nullptr || !s_bEnabled) return TRUE;
  const auto* pBody = static_cast<const NETWORK_ALARM_MESSAGE*>(pMsgInfo->pStructMsg);
  // The comparison is unsigned, so the 0xFFFFFFFF that a peer sends for slot -1 is dropped before
  // it can become an index.
  if (pBody->activate != 0 || pBody->priority >= static_cast<U32>(NUMBER_OF_SUPPORTED_ALARMS)) return TRUE;
  const S32 P = static_cast<S32>(pBody->priority);
  ListLock lock;
  if (pAlarmSetMessageList[P] != nullptr) s_vRemoveSlot(P);
  return TRUE;
}

// Sets up what the handlers depend on, in order: the task's own mailbox entry, the tone mailbox,
// the reminder timer and the data registrations. Alarms are accepted only after that.
void T_ALARM_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_ALARM_vMain", static_cast<long>(syscall(SYS_gettid)));
  // The alarm layer's draw reads the alarm slots: it draws under RES_ALARMLIST.
  U_VIEW_bNameDrawLock(vDrawCurrentAlarm, RES_ALARMLIST);
  // A true result is taken to mean that "TALR" already has an owner. Two alarm tasks cannot share
  // it, so the unit is reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    s_vFatal(__LINE__, "Somebody else registered the Alarm Task Maibox");
  }
  s_vWriteHach();
  // The tone task publishes its mailbox as "TTON". The start waits for it without a limit, because
  // s_vPlayTone has nowhere to send before that.
  U32 u32Tone = 0;
  while (!H_DATABASE_bFetchU32(FCID("TTON"), &u32Tone, nullptr, nullptr)) L_CLOCK_Sleep(1);
  s_ToneMailbox = static_cast<MBOX>(u32Tone);
  T_ALARM_vRegisterTimerMenus();
  // The timer survives T_ALARM_vReset, so a second start reuses it instead of allocating another.
  if (s_pReminderToneTimer == nullptr) s_pReminderToneTimer = L_TIMER_Allocate();
  if (s_pReminderToneTimer == nullptr) s_vFatal(__LINE__, "Unable to allocate an Alarm Timer");
  // Changes of these two items decide whether the NMEA 2000 menus are wanted;
  // T_ALARM_vHandleMessage answers new data by calling T_ALARM_vRegisterMenu.
  H_DATABASE_bRegisterForDataWithConditions(FCID("SNID"), M_ALARM, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CCST"), M_ALARM, TRUE, FALSE, FALSE);
  L_SEMA_SetPending(SEMA_CLEAR_ALARMS);
  T_ALARM_vLoadTimerSetting();
  // Must stay last: from here on s_vRaise may play tones and start the timer, which need the
  // mailbox and the timer obtained above.
  s_bEnabled = true;
}

// Tried before each wait until it succeeds, so the alarm task works locally while the network
// address is not ready. A failed registration leaves the flag FALSE and is tried again after the
// next wake-up.
void T_ALARM_vBeforeWait(void) {
  if (s_bNetworkRegistered) return;
  if (!UI_SEAM(T_ETHERNET_bIsAddressReady)()) return;
  if (U_GMSG_bRegisterMailbox(M_ALARM, RES_ALARM, SEMA_GMSG_ALARM, s_ALARM_MsgMapInfo, ALARM_PEER_PORT)) {
    s_bNetworkRegistered = TRUE;
    // Created only once the mailbox exists. The null pointer until then is what s_vPeer and
    // s_vSendNetworkClear test.
    if (networkDestinations == nullptr) networkDestinations = U_NETWORKDEST_pvNew();
  }
}

// Owns each message it is given and releases it at the end, except an alarm accepted for s_vRaise,
// which takes it over. A new command that keeps its message must return early in the same way.
void T_ALARM_vHandleMessage(void* pMessage) {
  auto* pGeneric = static_cast<GENERIC_MESSAGE*>(pMessage);
  // Read once, so that one message is handled under one answer even if the flag changes meanwhile.
  const bool bEnabled = s_bEnabled;
  switch (pGeneric->Cmd) {
    case CMD_ID_SHUTDOWN:
      s_vShutdown();
      break;
    case CMD_ID_NEW_DATA:
    case CMD_ID_RUN_SYSTEM:
      T_ALARM_vRegisterMenu();
      break;
    case CMD_ID_RESET_POS:
      s_vRestoreDefaults();
      break;
    case CMD_ID_KEY_CHANGE:
      if (bEnabled) s_vKey(static_cast<const MSG_KEY_CHANGE*>(pMessage));
      break;
    case CMD_ID_SET_ALARM:
    case CMD_ID_SET_EXT_ALARM:
      // A disabled task falls through to the break, and the message is released below like any
      // other.
      if (bEnabled) {
        s_vRaise(static_cast<ALARM_SET_MESSAGE*>(pMessage));  // keeps or frees the message
        return;
      }
      break;
    case CMD_ID_CLEAR_ALARM:
      if (bEnabled) s_vClear(static_cast<const ALARM_CLEAR_MESSAGE*>(pMessage));
      break;
    case CMD_ID_GMSG_RECEIVE:
      // A network message has to be taken up even while the task is disabled, so it is skipped
      // explicitly instead of being ignored.
      if (bEnabled) {
        U_GMSG_bHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(pMessage));
      } else {
        U_GMSG_bSkipReceive(static_cast<MSG_GMSG_RECEIVE*>(pMessage));
      }
      break;
    case CMD_ID_GMSG_DISCONNECT:
      // A peer that disconnects is removed with the same arguments that s_vPeer uses for a
      // removal.
      if (bEnabled && networkDestinations != nullptr) {
        U_NETWORKDEST_bRegisterNetworkDestination(
            networkDestinations, &static_cast<const MSG_GMSG_DISCONNECT*>(pMessage)->Address, FALSE, 0xFFFFFFFF);
      }
      break;
    case CMD_ID_ALARM_ADD_PEER:
      if (bEnabled) s_vPeer(static_cast<ALARM_NETWORK_PEER_ADD_MSG*>(pMessage));
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
}

// Serves one wake-up. The mailbox is emptied completely, since several messages may be waiting
// behind a single signal.
void T_ALARM_vHandleSemaphore(SEMA sema) {
  switch (sema) {
    case SEMA_MBOX_ALARM:
      while (void* pMessage = L_MBOX_Receive(M_ALARM)) T_ALARM_vHandleMessage(pMessage);
      break;
    case SEMA_TIMER_ALARM:
      if (s_bEnabled) s_vReminder();
      break;
    case SEMA_CLEAR_ALARMS:
      s_vClearAll();
      break;
    default:
      // Reached only if a semaphore was added to the wait list without a case here.
      s_vFatal(__LINE__, "Invalid event");
  }
}

void T_ALARM_vMain(void) {
  T_ALARM_vStart();
  // The zero entry ends the list. Each semaphore named here needs its case in
  // T_ALARM_vHandleSemaphore.
  const SEMA waitList[] = {SEMA_MBOX_ALARM, SEMA_TIMER_ALARM, SEMA_CLEAR_ALARMS, static_cast<SEMA>(0)};
  for (;;) {
    T_ALARM_vBeforeWait();
    T_ALARM_vHandleSemaphore(L_SEMA_WaitMultiple(waitList));
  }
}

S32 T_ALARM_s32ShownSlot(void) {
  ListLock lock;
  return s_CurrentAlarmMessageBeingDisplayed;
}
U32 T_ALARM_u32ActiveAlarms(void) {
  ListLock lock;
  return s_u32ActiveAlarmsInList;
}
BOOLEAN T_ALARM_bSlotOccupied(S32 s32Slot) {
  ListLock lock;
  // The range test comes first, so a bad slot number is answered with FALSE and never used as an
  // index.
  return s_bValidSlot(s32Slot) && pAlarmSetMessageList[s32Slot] != nullptr ? TRUE : FALSE;
}
BOOLEAN T_ALARM_bEnabled(void) { return s_bEnabled ? TRUE : FALSE; }

// Returns the number of peers in the table, not the number copied: with 5 peers and room for 2 it
// fills 2 entries and returns 5. A null pAddresses just counts.
U32 T_ALARM_u32Peers(GMSG_ADDRESS* pAddresses, U32 u32Max) {
  if (networkDestinations == nullptr) return 0;
  U32 u32Index = 0, n = 0;
  while (GMSG_ADDRESS* pAddress = U_NETWORKDEST_gapNext(networkDestinations, &u32Index, nullptr)) {
    if (n < u32Max && pAddresses != nullptr) pAddresses[n] = *pAddress;
    ++n;
  }
  return n;
}

// Clears the variables without unregistering menus, layer or keys, and keeps the timer and the
// tone mailbox.
void T_ALARM_vReset(void) {
  ListLock lock;
  for (ALARM_SET_MESSAGE*& p : pAlarmSetMessageList) {
    if (p != nullptr) H_MEMORY_vFree(p);
    p = nullptr;
  }
  s_u32ActiveAlarmsInList = 0;
  s_CurrentAlarmMessageBeingDisplayed = -1;
  s_bEnabled = false;
  s_bNmeaMenusAdded = FALSE;
  if (networkDestinations != nullptr) {
    U_NETWORKDEST_pvFree(networkDestinations);
    networkDestinations = nullptr;
  }
  // Has to go back to FALSE together with the freed table, because T_ALARM_vBeforeWait creates a
  // new one only on the path this flag opens.
  s_bNetworkRegistered = FALSE;
}
