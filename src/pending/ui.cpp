// Task entries of the ui area that are not in this build yet.

#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_sema.h"
#include "core/log_me.h"
#include "core/t_startup_services.h"
#include "gfx/t_view_services.h"
#include "pending/pending.h"
#include "ui/t_menu.h"

namespace {
// The start-up task waits for the keyboard task's mailbox item: its placeholder publishes
// it and empties the mailbox.
[[noreturn]] void s_vPublishAndEmpty(const char* name, FOURCHARID item, MBOX mailbox, SEMA sema) {
  log_me("%s: not in this build", name);
  H_DATABASE_bUpdateEverythingU32(item, static_cast<U32>(mailbox), P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  const SEMA waitList[] = {sema, 0};
  for (;;) {
    L_SEMA_WaitMultiple(waitList);
    while (void* message = L_MBOX_Receive(mailbox)) H_MEMORY_vDumpMail(message);
  }
}
}  // namespace

void T_KEYBOARD_vMain(void) { s_vPublishAndEmpty("T_KEYBOARD_vMain", FCID("TKBD"), M_KEYB, SEMA_MBOX_KEYB); }
void T_INFO_vMain(void) { PENDING_vTaskNotInThisBuild("T_INFO_vMain"); }
void T_ALARM_vMain(void) { PENDING_vTaskNotInThisBuild("T_ALARM_vMain"); }
void T_MESSAGEBOX_vMain(void) { PENDING_vTaskNotInThisBuild("T_MESSAGEBOX_vMain"); }

// Key registrations: nothing is delivered.
BOOLEAN U_KEYBOARD_bRegisterKeys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) {
  PENDING_NOT_IN_THIS_BUILD("U_KEYBOARD_bRegisterKeys");
  return FALSE;
}
BOOLEAN U_KEYBOARD_bUnregisterKeys(MBOX, U32) {
  PENDING_NOT_IN_THIS_BUILD("U_KEYBOARD_bUnregisterKeys");
  return FALSE;
}
void T_KEYBOARD_vRestoreFactoryDefaults(void) { PENDING_NOT_IN_THIS_BUILD("T_KEYBOARD_vRestoreFactoryDefaults"); }

void T_MENU_vActivateQuickMenu(void) { PENDING_NOT_IN_THIS_BUILD("T_MENU_vActivateQuickMenu"); }

// Text.
void U_FONTS_vSelectFontSet(U32) { PENDING_NOT_IN_THIS_BUILD("U_FONTS_vSelectFontSet"); }

// The instrument readouts over the self-test view draw nothing.
void T_INFO_vDrawInfoLayer_Instrumentation_SonarView(BITMAP*, WINDOW_SPECIFICATION_POINTER) {
  PENDING_NOT_IN_THIS_BUILD("T_INFO_vDrawInfoLayer_Instrumentation_SonarView");
}

// What the view task asks of the menu task, the dialogs and the readout column.
void U_DIALOG_vDrawDialogGenericNotification(BITMAP*, const char*) {
  PENDING_NOT_IN_THIS_BUILD("U_DIALOG_vDrawDialogGenericNotification");
}
U32 T_INFO_u32XOrigin(void) {
  PENDING_NOT_IN_THIS_BUILD("T_INFO_u32XOrigin");
  return 0;
}

// The menu task's operations on the open menu (its drawing, keys and openings): the registry
// is kept, nothing opens and nothing is drawn.
void T_MENU_vUpdateActiveMenuList(void) { PENDING_NOT_IN_THIS_BUILD("T_MENU_vUpdateActiveMenuList"); }
void T_MENU_vDoRemoveMenus(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_MENU_vDoRemoveMenus"); }
void T_MENU_vHandleKeys(MSG_KEY_CHANGE*) { PENDING_NOT_IN_THIS_BUILD("T_MENU_vHandleKeys"); }
void T_MENU_vUpdateDisplayStrings(menu_item*, BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_MENU_vUpdateDisplayStrings"); }
void T_MENU_vActivateFloatingMenu(DB_TEXT_TABLE) { PENDING_NOT_IN_THIS_BUILD("T_MENU_vActivateFloatingMenu"); }
void T_MENU_vActivateSingleCenteredMenu(BOOLEAN) { PENDING_NOT_IN_THIS_BUILD("T_MENU_vActivateSingleCenteredMenu"); }
void T_MENU_vActivateInfoMenu(const MSG_ACTIVATE_INFO_MENU*) { PENDING_NOT_IN_THIS_BUILD("T_MENU_vActivateInfoMenu"); }
void T_MENU_vActivateSpecifiedHotMenu(U32) { PENDING_NOT_IN_THIS_BUILD("T_MENU_vActivateSpecifiedHotMenu"); }
void T_MENU_vRaiseLanguageModeWarning(U32) { PENDING_NOT_IN_THIS_BUILD("T_MENU_vRaiseLanguageModeWarning"); }
