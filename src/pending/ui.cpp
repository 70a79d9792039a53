// Task entries of the ui area that are not in this build yet.

#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_sema.h"
#include "core/log_me.h"
#include "core/t_startup_services.h"
#include "pending/pending.h"

namespace {
// The start-up task waits for the mailbox items of the keyboard and menu tasks: their
// placeholders publish them and empty their mailboxes.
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
void T_MENU_vMain(void) { s_vPublishAndEmpty("T_MENU_vMain", FCID("TMNU"), M_MENU, SEMA_MBOX_MENU); }
void T_ALARM_vMain(void) { PENDING_vTaskNotInThisBuild("T_ALARM_vMain"); }
void T_MESSAGEBOX_vMain(void) { PENDING_vTaskNotInThisBuild("T_MESSAGEBOX_vMain"); }

// Text widening of the user-interface text functions: until they are built, the texts they
// would write stay empty (an 8-bit or a 16-bit terminator where the limit leaves room).
#include "core/types.h"
void U_WSTRING_vAscii2Unicode(char* pUnicode, const char* pASCII, U32 u32MaxLen, BOOLEAN bForceUnicode) {
  (void)pASCII;
  (void)bForceUnicode;
  PENDING_NOT_IN_THIS_BUILD("U_WSTRING_vAscii2Unicode");
  if (pUnicode == nullptr) return;
  pUnicode[0] = '\0';
  if (u32MaxLen != 1) pUnicode[1] = '\0';
}
void U_WSTRING_vAscii2UnicodeCat(char* pUnicode, const char* pASCII, U32 u32MaxLen) {
  (void)pUnicode;
  (void)pASCII;
  (void)u32MaxLen;
  PENDING_NOT_IN_THIS_BUILD("U_WSTRING_vAscii2UnicodeCat");
}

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

// Menu registrations: nothing is registered.
BOOLEAN U_MENU_bRegisterTab(DB_TEXT_TABLE, TAB_PRIORITY, const ICON*, MENU_USER_LEVEL) {
  PENDING_NOT_IN_THIS_BUILD("U_MENU_bRegisterTab");
  return FALSE;
}
BOOLEAN U_MENU_bRegisterMainSelectorMenu(DB_TEXT_TABLE, DB_TEXT_TABLE, MENU_PRIORITY, FOURCHARID, U32,
                                         const DB_TEXT_TABLE*, const U32*, MENU_USER_LEVEL) {
  PENDING_NOT_IN_THIS_BUILD("U_MENU_bRegisterMainSelectorMenu");
  return FALSE;
}
BOOLEAN U_MENU_bRegisterQuickSelectorMenu(DB_TEXT_TABLE, MENU_PRIORITY, FOURCHARID, U32, const DB_TEXT_TABLE*,
                                          const U32*, MENU_USER_LEVEL) {
  PENDING_NOT_IN_THIS_BUILD("U_MENU_bRegisterQuickSelectorMenu");
  return FALSE;
}
BOOLEAN U_MENU_bRegisterQuickVarStepSliderMenu(DB_TEXT_TABLE, MENU_PRIORITY, FOURCHARID, const MENU_LIMITS*,
                                               const MENU_STEP_LEVELS*, DB_TEXT_TABLE, DB_TEXT_TABLE, DB_TEXT_TABLE,
                                               MENU_USER_LEVEL) {
  PENDING_NOT_IN_THIS_BUILD("U_MENU_bRegisterQuickVarStepSliderMenu");
  return FALSE;
}
BOOLEAN U_MENU_bUnregisterQuickMenuItem(DB_TEXT_TABLE) {
  PENDING_NOT_IN_THIS_BUILD("U_MENU_bUnregisterQuickMenuItem");
  return FALSE;
}
void T_MENU_vActivateQuickMenu(void) { PENDING_NOT_IN_THIS_BUILD("T_MENU_vActivateQuickMenu"); }

// Text: 8-bit languages only.
void U_FONTS_vSelectFontSet(U32) { PENDING_NOT_IN_THIS_BUILD("U_FONTS_vSelectFontSet"); }
BOOLEAN U_WSTRING_bIsUnicodeLanguage(void) {
  PENDING_NOT_IN_THIS_BUILD("U_WSTRING_bIsUnicodeLanguage");
  return FALSE;
}

// The instrument readouts over the self-test view draw nothing.
void T_INFO_vDrawInfoLayer_Instrumentation_SonarView(BITMAP*, WINDOW_SPECIFICATION_POINTER) {
  PENDING_NOT_IN_THIS_BUILD("T_INFO_vDrawInfoLayer_Instrumentation_SonarView");
}
