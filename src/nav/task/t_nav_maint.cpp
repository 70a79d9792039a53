// The actions on the navigation data as a whole (see the header).
#include "nav/task/t_nav_maint.h"
#include "nav/nav_seams.h"

#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "unit/startup/t_startup_states.h"
#include "gfx/view/t_view_frame.h"
#include "gfx/view/t_view_list.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_twr_bulk.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Format_Nav = U_WSTRING_ENGLISH_TEXTS("Format Nav Directories");
TABLE Continue_Nav_Confirm = U_WSTRING_ENGLISH_TEXTS("Continue Format Nav Directories");
TABLE Chartplotter_save = U_WSTRING_ENGLISH_TEXTS(
    "Save tracks, waypoints and routes to MMC/SD, overwriting ALL tracks, waypoints and routes on the MMC/SD card.");
TABLE Delete_All_TW = U_WSTRING_ENGLISH_TEXTS("Delete All Saved Tracks and Waypoints");
TABLE Delete_Canceled_By_Nav = U_WSTRING_ENGLISH_TEXTS(
    "Some navigation data is being used for navigation and cannot be deleted.  Delete all has been canceled.");

// The export requests go out with this priority.
constexpr PRIORITY EXPORT_PRIORITY = static_cast<PRIORITY>(3);

const char* s_pcText(DB_TEXT_TABLE pText) {
  int nLang = nCurrentLanguage();
  if (nLang < 0 || nLang >= static_cast<int>(DB_LANGUAGE_COUNT)) nLang = 0;
  return pText[nLang] != nullptr ? pText[nLang] : pText[0];
}

void s_vNo(void) {}
void s_vWipeFlashYes(void) { T_NAV_bWipeFlash(); }

// The export requests come from menu and message-box actions, whose task never waits for ever
// on the pools: a request block is waited for at most this long, else the export is not asked.
constexpr U32 EXPORT_BLOCK_WAIT_MS = 500;

// Posts the command to the SD card task; nothing when its mailbox item is absent or no block
// came in time.
void s_vSendToCardTask(CMD_ID cmd) {
  U32 u32Mailbox = 0;
  if (!H_DATABASE_bFetchU32(FCID("TMMC"), &u32Mailbox, nullptr, nullptr)) {
    log_me("T_NAV: no SD card task; export command %d not sent\n", static_cast<int>(cmd));
    return;
  }
  auto* pMsg = static_cast<MSG_EXPORT_NAV_DATA*>(H_MEMORY_pvMallocWithin(sizeof(MSG_EXPORT_NAV_DATA), EXPORT_BLOCK_WAIT_MS));
  if (pMsg == nullptr) {
    log_me("T_NAV: no memory block within %u ms; export command %d not sent\n",
           static_cast<unsigned>(EXPORT_BLOCK_WAIT_MS), static_cast<int>(cmd));
    return;
  }
  std::memset(pMsg, 0, sizeof *pMsg);
  pMsg->Header.Cmd = cmd;
  if (L_MBOX_Send(static_cast<MBOX>(u32Mailbox), pMsg, EXPORT_PRIORITY, static_cast<SEMA>(0)) != 0) H_MEMORY_vFree(pMsg);
}

// The group-name, waypoint-name and route-name counters start again.
void s_vResetNameCounters(void) {
  H_DATABASE_bUpdateEverythingS32(FCID("SGID"), 1, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("SWCN"), 1, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("SRCN"), 1, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("SWID"), 0, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

bool s_bNavigating(void) {
  U32 u32Inip = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("INIP"), &u32Inip, &bValid, nullptr) && bValid && u32Inip != 0) return true;
  return U_NAV_VECTRO_bIsRoveloNavActive() != FALSE;
}

}  // namespace

void T_NAV_vWipeNav(void) {
  NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(s_pcText(Continue_Nav_Confirm), s_vNo, s_vWipeFlashYes, TRUE, 0);
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

BOOLEAN T_NAV_bWipeFlash(void) {
  static const FOURCHARID aKeep[] = {FCID("TVUE"), FCID("TDSP"), 0};
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  // The notice must be on the screen before the keyboard task goes and the flash is touched.
  NAV_SEAM(U_VIEW_bRegisterLayer)(T_NAV_vBusyFormatNoticeDisplay, CONFIRM_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                                   nullptr, nullptr);
  T_VIEW_vRequestExpeditedViewUpdate();
  NAV_SEAM(L_CLOCK_Sleep)(1000);  // a second
  NAV_SEAM(L_TASK_Terminate)(static_cast<TASK>(8));
  T_NAV_NVRAM_vErase();
  T_NAV_NVRAM_vInit();
  NAV_SEAM(U_SHUTDOWN_vShutdown)(aKeep);
  NAV_SEAM(lm_exit)(__FILE__, __LINE__, 5);
  return TRUE;
}

void T_NAV_vExportAllNavData(void) {
  NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(s_pcText(Chartplotter_save), s_vNo, T_NAV_vDoExportAllNavData,
                                                     TRUE, 0);
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vDoExportAllNavData(void) {
  // Requests made again before this answer do not stay queued.
  NAV_SEAM(T_MESSAGEBOX_vRemoveAllMatching)(s_pcText(Chartplotter_save));
  s_vSendToCardTask(CMD_ID_EXPORT_NAV_DATA);
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vExportSelectNavData(void) {
  NAV_SEAM(T_MESSAGEBOX_vRemoveAllMatching)(s_pcText(Chartplotter_save));
  s_vSendToCardTask(CMD_ID_EXPORT_SELECTED_NAV_DATA);
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vDeleteAllNavData(void) {
  // The counters stay reset whatever the answer.
  s_vResetNameCounters();
  if (s_bNavigating()) {
    T_NAV_vSetNavUINote(Delete_Canceled_By_Nav, nullptr, FALSE);
    NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(s_pcText(Delete_All_TW), s_vNo, T_NAV_vDoDeleteAllNavData, TRUE,
                                                     0);
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vDoDeleteAllNavData(void) {
  s_vResetNameCounters();
  T_NAV_vStartBusy();
  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  T_NAV_vStopBusy();
  NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
}

void T_NAV_MAINT_vRegisterMenu(void) {
  U_MENU_bRegisterMainActionMenu(Format_Nav, menu_text::Setup, MENU_WIPE_NAV_ALL, T_NAV_vWipeNav, FALSE, M_ADVANCED);
}
