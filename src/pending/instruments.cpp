// Task entries of the instruments area that are not in this build yet.

#include "core/gen/task_entries.h"
#include "pending/pending.h"

void T_SPEED_vMain(void) { PENDING_vTaskNotInThisBuild("T_SPEED_vMain"); }
void T_NMEA_vMain(void) { PENDING_vTaskNotInThisBuild("T_NMEA_vMain"); }
void T_PCC_vMain(void) { PENDING_vTaskNotInThisBuild("T_PCC_vMain"); }
void T_TEMP_vMain(void) { PENDING_vTaskNotInThisBuild("T_TEMP_vMain"); }
void T_INLINETEST_vMain(void) { PENDING_vTaskNotInThisBuild("T_INLINETEST_vMain"); }
void T_SOUND_vMain(void) { PENDING_vTaskNotInThisBuild("T_SOUND_vMain"); }
void T_XDUCERID_vMain(void) { PENDING_vTaskNotInThisBuild("T_XDUCERID_vMain"); }

// The tone task: publishes its mailbox in "TTON" (the alarm task waits for it) and disposes of
// every message unread; no tone is played and every tone has the length 0.
#include "core/gen/service_tables.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_sema.h"
#include "ui/t_alarm.h"

void T_TONE_vMain(void) {
  PENDING_NOT_IN_THIS_BUILD("T_TONE_vMain");
  H_DATABASE_bUpdateEverythingU32(FCID("TTON"), M_TONE, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  const SEMA waitList[] = {SEMA_MBOX_TONE, static_cast<SEMA>(0)};
  for (;;) {
    L_SEMA_WaitMultiple(waitList);
    while (void* pMessage = L_MBOX_Receive(M_TONE)) H_MEMORY_vDumpMail(pMessage);
  }
}
U32 T_TONE_u32CalculateToneLength(TONE_SEQUENCE, const TONE_BURST*) {
  PENDING_NOT_IN_THIS_BUILD("T_TONE_u32CalculateToneLength");
  return 0;
}
