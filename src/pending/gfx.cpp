// Task entries and calls of the gfx area that are not in this build yet.

#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_sema.h"
#include "core/log_me.h"
#include "core/t_startup_services.h"
#include "pending/pending.h"

// The start-up task waits for the view task's mailbox item: the placeholder publishes it and
// empties the mailbox, which acknowledges the synchronous layer registrations.
void T_VIEW_vMain(void) {
  log_me("%s: not in this build", "T_VIEW_vMain");
  H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  const SEMA waitList[] = {SEMA_MBOX_VIEW, 0};
  for (;;) {
    L_SEMA_WaitMultiple(waitList);
    while (void* message = L_MBOX_Receive(M_VIEW)) H_MEMORY_vDumpMail(message);
  }
}
void T_VIEWKEY_vMain(void) { PENDING_vTaskNotInThisBuild("T_VIEWKEY_vMain"); }

// The layer list's client calls: nothing is registered.
BOOLEAN U_VIEW_bRegisterLayer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                              DB_TEXT_TABLE, DB_TEXT_TABLE) {
  PENDING_NOT_IN_THIS_BUILD("U_VIEW_bRegisterLayer");
  return FALSE;
}
BOOLEAN U_VIEW_bUnRegisterLayer(LAYER_ID) {
  PENDING_NOT_IN_THIS_BUILD("U_VIEW_bUnRegisterLayer");
  return FALSE;
}

// TrueType text.
BOOLEAN G_TRUETYPE_bInit(void) {
  PENDING_NOT_IN_THIS_BUILD("G_TRUETYPE_bInit");
  return FALSE;
}
void G_TRUETYPE_vSelectFontSet(int) { PENDING_NOT_IN_THIS_BUILD("G_TRUETYPE_vSelectFontSet"); }
