// The exports of a multi-selection.
#include "nav/manager/tree/t_nav_group_export.h"

#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_text.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_data.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/task/t_nav_maint.h"

namespace {

// Carries a finished multi-selection out of the list, to the card or to the motor. Each path
// starts with a question: Yes runs the export, No goes back to the multi-select. The card path
// only parks a count under the lock and posts a request; the card writer later calls in for the
// ids, and that fetch uses the count up. The motor path sorts the ids into two lists at once and
// hands them over in one call. After either answer of Yes the list returns to browsing with
// nothing selected.
NAV_GROUP_MANAGER& g = g_NavGroup;

struct LOCK : L_MUTEX_SCOPE {
  LOCK() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

NAV_GROUP_TEXT s_txtSaveToCard = U_WSTRING_ENGLISH_TEXTS(
    "Save tracks, waypoints and routes to MMC/SD, overwriting ALL tracks, waypoints and routes on the MMC/SD card.");
NAV_GROUP_TEXT s_txtOverwriteVectro = U_WSTRING_ENGLISH_TEXTS("Overwrite current data on Vectro with selected data?");

const char* s_tx(const NAV_GROUP_TEXT& t) { return t[nCurrentLanguage()]; }
void s_vGood(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD); }
void s_vBad(void) { NAV_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD); }

void s_vAsk(const NAV_GROUP_TEXT& text, void (*pNo)(void), void (*pYes)(void)) {
  NAV_SEAM(T_MESSAGEBOX_vSetupConfMessageWithTitle)(s_tx(text), pNo, pYes, TRUE, 0);
  s_vGood();
}

// Back to browsing with nothing selected, the shown directory listed again.
void s_vBrowse(void) {
  T_NAV_GROUP_vSwitchToBrowseMode();
  g.u16SelectedCount = 0;
  g.u16HighlightIndex = 0;
  g.InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_bEnterDirectory(g.u16CurrentGroupID, NAV_GROUP_NO_ITEM);
}

// The completion function is set again with the mode, so that finishing the multi-select a second
// time asks the same question. The selection count is left as it is.
void s_vResume(GROUP_MGR_MULTI_SELECT_MODE kind, void (*pDone)(void)) {
  LOCK lock;
  g.GroupMgrMode = MODE_MULTI_SELECT;
  g.FuncPtr_MultiSelectDone = pDone;
  g.GroupMultiSelectMode = kind;
  s_vGood();
}

}  // namespace

// ---------------------------------------------------------------- the card
void T_NAV_GROUP_vExportSelectedItems(void) {
  s_vAsk(s_txtSaveToCard, T_NAV_GROUP_vCancelExportSelectedItems, T_NAV_GROUP_vDoExportSelectedItems);
}

void T_NAV_GROUP_vCancelExportSelectedItems(void) {
  s_vResume(GROUP_MULTI_SELECT_EXPORT, T_NAV_GROUP_vExportSelectedItems);
}

// The selection is handed over before the request goes: the SD card task may fetch it the moment
// the request is posted, before this task runs again. The request is posted without the lock
// (its block may take a while to come).
void T_NAV_GROUP_vDoExportSelectedItems(void) {
  {
    LOCK lock;
    // Copied before s_vBrowse, which sets u16SelectedCount to 0. Only the count is parked; the
    // fetch reads the ids from u16SelectedIDs.
    g.u16SelectedForExportCount = g.u16SelectedCount;
    s_vBrowse();
  }
  T_NAV_vExportSelectNavData();
  s_vGood();
}

void T_NAV_GROUP_vExportSelectedDataItems(SELECT_EXPORT_DATA* pList) {
  if (pList == nullptr) return;
  LOCK lock;
  U32 n = g.u16SelectedForExportCount;
  if (n > NAV_GROUP_LIST_MAX) n = NAV_GROUP_LIST_MAX;
  // The record has fewer places than may wait: with 3,001 ids the last one is dropped and the log
  // tells of the cut.
  if (n > NAV_EXPORT_IDS_MAX) {
    log_me("export selection cut to %u of %u\n", static_cast<unsigned>(NAV_EXPORT_IDS_MAX), static_cast<unsigned>(n));
    n = NAV_EXPORT_IDS_MAX;
  }
  for (U32 i = 0; i < n; i++) pList->SelectedExportIDs[i] = g.u16SelectedIDs[i];
  pList->SelectedExportCount = static_cast<U16>(n);
  // Makes the fetch work once per export: a second call finds a count of 0 and returns an empty
  // list.
  g.u16SelectedForExportCount = 0;
}

// ---------------------------------------------------------------- the motor
void T_NAV_GROUP_vExportSelectedItemsToVectro(void) {
  s_vAsk(s_txtOverwriteVectro, T_NAV_GROUP_vCancelExportSelectedItemsToVectro,
         T_NAV_GROUP_vDoExportSelectedItemsToVectro);
}

void T_NAV_GROUP_vCancelExportSelectedItemsToVectro(void) {
  s_vResume(GROUP_MULTI_SELECT_EXPORT_TO_VECTRO, T_NAV_GROUP_vExportSelectedItemsToVectro);
}

void T_NAV_GROUP_vDoExportSelectedItemsToVectro(void) {
  LOCK lock;
  const U32 n = g.u16SelectedCount < NAV_GROUP_LIST_MAX ? g.u16SelectedCount : NAV_GROUP_LIST_MAX;
  // Each list is sized for the whole selection, since all ids may be of one kind. An empty
  // selection still asks for one entry, so null can only mean that no memory came.
  const U32 bytes = (n > 0 ? n : 1) * sizeof(U16);
  auto* waypoints = static_cast<U16*>(NAV_SEAM(H_MEMORY_pvMallocNoWait)(bytes));
  auto* rovelos = waypoints != nullptr ? static_cast<U16*>(NAV_SEAM(H_MEMORY_pvMallocNoWait)(bytes)) : nullptr;
  if (waypoints == nullptr || rovelos == nullptr) {
    if (waypoints != nullptr) NAV_SEAM(H_MEMORY_vFree)(waypoints);
    s_vBad();
  } else {
    U16 nW = 0, nR = 0;
    for (U32 i = 0; i < n; i++) {
      const U16 id = g.u16SelectedIDs[i];
      if (id < 0x4000 && NAV_u32Slot(id) < NAV_WAYPOINT_SLOTS) {
        waypoints[nW++] = id;
      } else if (NAV_bIsRoveloLink(id)) {
        // The motor list takes only the low six bits of the link, a number from 0 to 63.
        rovelos[nR++] = static_cast<U16>(id & 0x3F);
      } else {
        // Any other kind of id ends the sorting; what was gathered so far is then held against the
        // counters.
        break;
      }
    }
    if (nW == g.nWaypointsSelected && nR == g.nRovelosSelected) {
      // Both blocks go with this call and are not freed here; only the mismatch branch frees them.
      NAV_SEAM(U_VECTRO_vExportToVectro)(nW, waypoints, nR, rovelos);
      s_vGood();
    } else {
      log_me("Selection List doesn't match the counters\n");
      NAV_SEAM(H_MEMORY_vFree)(waypoints);
      NAV_SEAM(H_MEMORY_vFree)(rovelos);
      s_vBad();
    }
  }
  s_vBrowse();
}
