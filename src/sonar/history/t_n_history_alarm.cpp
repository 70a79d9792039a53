// The history task's 360-unit alarms and message clean-up.
#include "sonar/history/t_n_history_alarm.h"

#include <atomic>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "sonar/sonar_seams.h"
#include "ui/info/t_info_format.h"
#include "ui/dialog/t_messagebox.h"

namespace {

const T_INFO_TEXT Maintenance1(
    "The QM 360 unit is due for maintenance.  Please refer to your owner's manual for details.");
const T_INFO_TEXT Maintenance2(
    "The QM 360 unit has passed its required maintenance schedule.  Further use may cause damage to the unit.");
const T_INFO_TEXT Retraction("The 360 unit has not fully retracted. Check for obstructions and retract again.");
const T_INFO_TEXT Deployment("360 sonar deployed partially.  Please retract and re-deploy to reach requested depth.");
const T_INFO_TEXT Ok("OK");

// Starts FALSE and is only ever set TRUE here, so an acknowledgement lasts for the rest of the
// program run. Atomic, because the key callback that sets it and the code that asks for it may run
// on different tasks.
std::atomic<BOOLEAN> s_bMaintWarningAck{FALSE};

// The alarm task's mailbox, or 0 before it runs.
MBOX s_mAlarm() {
  U32 u = 0;
  BOOLEAN bValid = FALSE;
  // The fetch must succeed and the value must be marked valid; in either other case the result is
  // 0, which s_vSend takes as "no mailbox".
  return H_DATABASE_bFetchU32(FCID("TALR"), &u, &bValid, nullptr) && bValid ? static_cast<MBOX>(u) : 0;
}

// Takes over the message, which must come from H_MEMORY. It is freed here when there is no mailbox
// or the send reports an error; after a successful send it is no longer the caller's, so callers
// must not touch it after this call.
void s_vSend(void* pMessage) {
  const MBOX m = s_mAlarm();
  if (m == 0 || SONAR_SEAM(L_MBOX_Send)(m, pMessage, 3, 0) != 0) H_MEMORY_vFree(pMessage);
}

}  // namespace

namespace {
#define TEXT(name, text) const char* const name[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(text)
TEXT(Start_Pinging_Bow, "Orbiview is not pinging. Start pinging Orbiview?");
TEXT(Deploy_Retracted, "360 sonar unit is retracted.  Deploy 360 sonar?");
TEXT(Start_Pinging, "Start pinging 360 Sonar?");
TEXT(Deploy_360, "Deploy 360 Sonar?");
TEXT(Stopping_360, "Stopping 360");
TEXT(Retracting_360, "360 sonar unit is retracting");
TEXT(Paused_360, "360 Paused");
#undef TEXT
}  // namespace

// The list must hold exactly HISTORY_360_MESSAGES texts: a shorter one would still compile and
// leave null tables at the end for T_N_HISTORY_vClearMessage to walk into.
const DB_TEXT_TABLE g_apHistory360Messages[HISTORY_360_MESSAGES] = {
    Start_Pinging_Bow, Deploy_Retracted, Start_Pinging, Deploy_360, Stopping_360, Retracting_360, Paused_360,
};

// The text is chosen before anything is allocated, so an unknown slot leaves without a message to
// free.
void T_N_HISTORY_vAlarm(ALARM_PRIORITY eSlot) {
  DB_TEXT_TABLE pText = nullptr;
  switch (eSlot) {
    case MAINTENANCE_ALARM1: pText = Maintenance1; break;
    case MAINTENANCE_ALARM2: pText = Maintenance2; break;
    case RETRACTION_ALARM: pText = Retraction; break;
    case DEPLOYMENT_ALARM: pText = Deployment; break;
    default: return;
  }
  // Zeroed memory: the fields not set below stay 0 or null, which is what makes the plain alarms
  // have no right key.
  auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
  if (m == nullptr) return;
  m->header.Cmd = CMD_ID_SET_ALARM;
  m->Priority = static_cast<U32>(eSlot);
  m->pMessageString = pText;
  m->InitialToneID = TONE_ALARM_ALERT;
  m->ReminderToneID = TONE_USE_CUSTOM;  // with no custom tone: no reminder
  // Only the overdue warning is sent as an extended alarm, since it alone offers a key whose
  // callback records the acknowledgement.
  if (eSlot == MAINTENANCE_ALARM2) {
    m->header.Cmd = CMD_ID_SET_EXT_ALARM;
    m->bExtended = TRUE;
    m->pRightChoice = Ok;
    m->pFunctionCbRightKeyAction = T_N_HISTORY_vMaintenanceWarningAcknowledged;
  }
  s_vSend(m);
}

// Unlike T_N_HISTORY_vAlarm this does not check the slot: whatever priority is passed is sent on.
void T_N_HISTORY_vClearAlarm(ALARM_PRIORITY eSlot) {
  auto* m = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
  if (m == nullptr) return;
  m->header.Cmd = CMD_ID_CLEAR_ALARM;
  m->Priority = static_cast<U32>(eSlot);
  s_vSend(m);
}

void T_N_HISTORY_vClearMessage(void) {
  for (DB_TEXT_TABLE pText : g_apHistory360Messages) SONAR_SEAM(T_MESSAGEBOX_vRemoveAllMatching)(T_MESSAGEBOX_pcText(pText));
  // Signalled once after the loop, whether or not a box was found.
  SONAR_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
}

void T_N_HISTORY_vMaintenanceWarningAcknowledged(void) { s_bMaintWarningAck = TRUE; }
BOOLEAN T_N_HISTORY_bMaintenanceWarningAcknowledged(void) { return s_bMaintWarningAck; }
