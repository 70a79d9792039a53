// The layer list of the view task.
#include "gfx/view/t_view_list.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "gfx/view/t_view_frame.h"
#include "gfx/gfx_seams.h"
#include "gfx/text/u_wstring.h"

#define VIEW_ENGLISH_TEXT(text) U_WSTRING_ENGLISH_TEXTS(text)

namespace view_text {
TABLE Views = VIEW_ENGLISH_TEXT("Views");
TABLE Hidden = VIEW_ENGLISH_TEXT("Hidden");
TABLE Visible = VIEW_ENGLISH_TEXT("Visible");
TABLE Active_Pane = VIEW_ENGLISH_TEXT("Active Pane");
TABLE Left = VIEW_ENGLISH_TEXT("Left");
TABLE Right = VIEW_ENGLISH_TEXT("Right");
TABLE Upper = VIEW_ENGLISH_TEXT("Upper");
TABLE Lower = VIEW_ENGLISH_TEXT("Lower");
TABLE Middle = VIEW_ENGLISH_TEXT("Middle");
TABLE Split_Position = VIEW_ENGLISH_TEXT("Split Position");
TABLE Setup = VIEW_ENGLISH_TEXT("Setup");
TABLE Accessories = VIEW_ENGLISH_TEXT("Accessories");
TABLE Simulation_Playback_Messages = VIEW_ENGLISH_TEXT("/Simulation Playback Messages");
TABLE Screen_Snapshot_Waypoint = VIEW_ENGLISH_TEXT("Screen Snapshot Waypoint");
TABLE Off = VIEW_ENGLISH_TEXT("Off");
TABLE On = VIEW_ENGLISH_TEXT("On");
TABLE Playback_Paused = VIEW_ENGLISH_TEXT("Playback Paused");
TABLE Recording = VIEW_ENGLISH_TEXT("Recording");
TABLE Snapshot_and_Recording_View = VIEW_ENGLISH_TEXT("Snapshot and Recording View");
TABLE Playback = VIEW_ENGLISH_TEXT("Playback");
TABLE Simulation = VIEW_ENGLISH_TEXT("Simulation");
}  // namespace view_text

namespace {

LAYER_ITEM* s_pHead = nullptr;

// The view the unit was switched off in, awaited after start until a view is chosen (by a key or
// a menu): the first frames come before most views are registered and a view taken away at start
// (a transducer published again) is replaced, so the saved view is taken when it registers, as
// long as the view shown is only the one the list stepped on to. NO_VIEW_PRIORITY: none awaited.
// Written by the view key task, read on the view task's thread.
std::atomic<int> s_eAwaitedView{NO_VIEW_PRIORITY};
// The view the list itself stepped on to last in place of a missing one.
std::atomic<int> s_eSteppedOnTo{NO_VIEW_PRIORITY};
// Once a view was chosen (a key, a menu, the host), the chosen view that went missing (chosen
// before its owner registered it, or taken away while shown) is taken back when it comes, as
// long as the view shown is only the one the list stepped on to: the boater is not left in
// another view. NO_VIEW_PRIORITY: none. Written by the key tasks and the view task.
std::atomic<bool> s_bViewChosen{false};
std::atomic<int> s_eMissingChosenView{NO_VIEW_PRIORITY};

const DB_TEXT_TABLE s_aHiddenVisible[] = {view_text::Hidden, view_text::Visible};
const U32 s_au32HiddenVisible[] = {0, 1};
const DB_TEXT_TABLE s_aLeftRight[] = {view_text::Left, view_text::Right};
const DB_TEXT_TABLE s_aUpperLower[] = {view_text::Upper, view_text::Lower};
const U32 s_au32LeftRight[] = {SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW};
const DB_TEXT_TABLE s_aLeftMiddleRight[] = {view_text::Left, view_text::Middle, view_text::Right};
const U32 s_au32LeftMiddleRight[] = {SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW, SPLIT_REMOTE_WINDOW};
const U32 s_au32FullRemote[] = {SPLIT_FULL_WINDOW, SPLIT_REMOTE_WINDOW};
// The split position is a plain percentage: its one row has no unit (the row after it ends the
// table for menus that look for the end).
const MENU_LIMITS s_aSplitLimits[] = {{U_NONE, 20.0f, 80.0f, 10.0f}, {U_NONE, 0.0f, 0.0f, 0.0f}};

struct LIST_LOCK {
  LIST_LOCK() { L_MUTEX_LockWait(RES_VIEW_LIST); }
  ~LIST_LOCK() { L_MUTEX_Unlock(RES_VIEW_LIST); }
  LIST_LOCK(const LIST_LOCK&) = delete;
  LIST_LOCK& operator=(const LIST_LOCK&) = delete;
};

BOOLEAN s_bSelectable(const LAYER_ITEM* p) { return p->where_used == USED_BY_NONE && p->bCurrentDisplayMode; }

LAYER_ID s_eCurrentView(void) { return U_VIEW_eCurrentView(); }

void s_vWriteView(LAYER_ID layer, int line, const char* function) {
  log_me("[%d]%s: update CVEW to %d", line, function, static_cast<int>(layer));
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), layer, P_NORMAL);
}

// The next selectable view after the current one, or from the head; with required not
// UNKNOWN_VIEW only a view of that id counts. Called under the resource.
LAYER_ID s_eNextView(LAYER_ID current, LAYER_ID required) {
  auto matches = [required](const LAYER_ITEM* p) {
    return s_bSelectable(p) && (required == UNKNOWN_VIEW || p->layer == required);
  };
  for (LAYER_ITEM* p = s_pHead; p != nullptr; p = p->next) {
    if (p->layer != current || !p->bCurrentDisplayMode) continue;
    for (LAYER_ITEM* q = p->next; q != nullptr; q = q->next)
      if (matches(q)) return q->layer;
    break;
  }
  for (LAYER_ITEM* q = s_pHead; q != nullptr; q = q->next)
    if (matches(q)) return q->layer;
  return NO_VIEW_PRIORITY;
}

void s_vSetNextPointers(LAYER_ITEM* pPrimary, LAYER_ITEM* pNext) {
  for (LAYER_ITEM* p = pPrimary; p != nullptr; p = p->pSplit) p->next = pNext;
}

void s_vRegisterSplitControls(const LAYER_ITEM* pItem) {
  const BOOLEAN bStacked = pItem->bHorizontalSplit;
  GFX_SEAM(U_MENU_bRegisterEvivereMenu)(pItem->layer, pItem->eSplit);
  GFX_SEAM(U_MENU_bRegisterHotSelectorMenu)(view_text::Active_Pane, nullptr, MENU_SELECT_ACTIVE_SIDE, FCID("CVAS"), 2,
                                               bStacked ? s_aUpperLower : s_aLeftRight, s_au32LeftRight, M_BASIC,
                                               pItem->layer, pItem->eSplit);
  GFX_SEAM(U_MENU_bRegisterHotSliderMenu)(view_text::Split_Position, nullptr, MENU_SET_SPLIT_LOCATION,
                                             pItem->fcidSplitControl, s_aSplitLimits,
                                             bStacked ? view_text::Upper : view_text::Left,
                                             bStacked ? view_text::Lower : view_text::Right, nullptr, M_BASIC,
                                             pItem->layer, pItem->eSplit);
  if (pItem->eSplit == SPLIT_REMOTE_WINDOW) GFX_SEAM(T_VECTRO_REMOTE_vResetSplitControls)();
}

void s_vUnregisterSplitControls(LAYER_ID layer, SPLIT_WINDOW_TYPE eSplit) {
  GFX_SEAM(U_MENU_bUnregisterHotMenuItem)(view_text::Split_Position, layer, eSplit);
  GFX_SEAM(U_MENU_bUnregisterHotMenuItem)(view_text::Active_Pane, layer, eSplit);
}

// A new primary item: its display item and split-control item.
void s_vAttachItems(LAYER_ITEM* pItem) {
  pItem->bCurrentDisplayMode = TRUE;
  if (pItem->fcidDisplay != 0) {
    // A display item that does not exist leaves the registration's default state.
    pItem->bCurrentDisplayMode = pItem->bDefault;
    U32 u32Value = 0;
    DB_ATTRIBUTES attributes{};
    if (H_DATABASE_bFetchU32(pItem->fcidDisplay, &u32Value, nullptr, &attributes)) {
      pItem->bCurrentDisplayMode = u32Value != 0 ? TRUE : FALSE;
      H_DATABASE_bRegisterForDataWithConditions(pItem->fcidDisplay, M_VIEW, TRUE, FALSE, FALSE);
      pItem->pString = attributes.ppcText;
    }
    if (pItem->pString != nullptr) {
      GFX_SEAM(U_MENU_bRegisterMainSelectorMenu)(pItem->pString, view_text::Views,
                                                    static_cast<MENU_PRIORITY>(pItem->layer), pItem->fcidDisplay, 2,
                                                    s_aHiddenVisible, s_au32HiddenVisible, M_BASIC);
      GFX_SEAM(GUI_vSetViewRegisteration)(pItem->layer, TRUE);
    } else {
      char acId[5];
      H_DATABASE_pcIdText(pItem->fcidDisplay, acId);
      log_me("!!!Error!!! Try to register menu with null pointer! %s,%u  %c%c%c%c\n", __FILE__,
             static_cast<unsigned>(__LINE__), acId[0], acId[1], acId[2], acId[3]);
    }
  }
  if (pItem->fcidSplitControl != 0) {
    S32 s32Value = 0;
    if (H_DATABASE_bFetchS32(pItem->fcidSplitControl, &s32Value, nullptr, nullptr)) {
      H_DATABASE_bRegisterForDataWithConditions(pItem->fcidSplitControl, M_VIEW, TRUE, FALSE, FALSE);
      pItem->s32SplitPercentage = s32Value;
    }
  }
}

// Whether a second registration of E's id joins E's chain.
BOOLEAN s_bJoinsChain(const LAYER_ITEM* pE, const LAYER_ITEM* pNew) {
  if (pNew->eSplit == SPLIT_FULL_WINDOW || pNew->eSplit == pE->eSplit) return FALSE;
  if (pNew->fcidSplitControl != pE->fcidSplitControl) return FALSE;
  for (const LAYER_ITEM* p = pE->pSplit; p != nullptr; p = p->pSplit)
    if (p->eSplit == pNew->eSplit || p->eSplit == SPLIT_FULL_WINDOW) return FALSE;
  return TRUE;
}

// A view that became selectable (registered, or its display item turned on, as the factory
// settings of a first start do): the chosen view that went missing, or while the saved view is
// awaited at start, the saved view or one nearer to it.
void s_vOfferStartView(const LAYER_ITEM* pItem) {
  if (!s_bSelectable(pItem)) return;
  const LAYER_ID current = s_eCurrentView();
  if (current == pItem->layer) return;
  // The chosen view that went missing is back.
  if (pItem->layer == s_eMissingChosenView.load()) {
    if (current == NO_VIEW_PRIORITY || current == s_eSteppedOnTo.load()) {
      s_eMissingChosenView.store(NO_VIEW_PRIORITY);
      s_vWriteView(pItem->layer, __LINE__, __func__);
      T_VIEW_vMarkViewChanged();
    }
    return;
  }
  const int awaited = s_eAwaitedView.load();
  if (awaited == NO_VIEW_PRIORITY) return;
  if (pItem->layer == awaited) {
    // The saved view registered late: it replaces a view the list only stepped on to.
    if (current == NO_VIEW_PRIORITY || current == s_eSteppedOnTo.load()) {
      s_vWriteView(pItem->layer, __LINE__, __func__);
      T_VIEW_vMarkViewChanged();
    }
    return;
  }
  // While the saved view has not come (a view of another transducer may never come), the view
  // the list stepped on to gives way to one nearer the saved view in the list's order: the
  // start ends in a view like the saved one, not in whatever view registered first (the review
  // view of the unit's own floor).
  if (current == s_eSteppedOnTo.load() && std::abs(pItem->layer - awaited) < std::abs(current - awaited)) {
    s_eSteppedOnTo.store(pItem->layer);
    s_vWriteView(pItem->layer, __LINE__, __func__);
    T_VIEW_vMarkViewChanged();
  }
}

}  // namespace

BOOLEAN T_VIEW_bHandleRegisterLayer(MSG_REGISTER_LAYER* pMessage) {
  auto* pItem = static_cast<LAYER_ITEM*>(H_MEMORY_pvCalloc(1, sizeof(LAYER_ITEM)));
  pItem->layer = pMessage->layer;
  pItem->where_used = pMessage->where_used;
  pItem->pDrawFunction = pMessage->pDrawFunction;
  pItem->fcidDisplay = pMessage->fcidDisplayFlag;
  pItem->bDefault = pMessage->bDisplay;
  pItem->user = pMessage->user;
  pItem->pPlaybackString = pMessage->pPlaybackString;
  pItem->pSimString = pMessage->pSimString;
  pItem->pPOSString = pMessage->pPOSString;
  pItem->eSplit = pMessage->eLocation;
  pItem->fcidSplitControl = pMessage->fcidSplitControl;
  pItem->bHorizontalSplit = pMessage->bHorizontalSplit;
  BOOLEAN bKept = FALSE;
  {
    LIST_LOCK lock;
    LAYER_ITEM* pPrevious = nullptr;
    LAYER_ITEM* pAt = s_pHead;
    while (pAt != nullptr && pAt->layer < pItem->layer) {
      pPrevious = pAt;
      pAt = pAt->next;
    }
    if (pAt == nullptr || pAt->layer != pItem->layer) {
      pItem->next = pAt;
      if (pPrevious == nullptr) {
        s_pHead = pItem;
      } else {
        s_vSetNextPointers(pPrevious, pItem);
      }
      s_vAttachItems(pItem);
      bKept = TRUE;
    } else if (s_bJoinsChain(pAt, pItem)) {
      LAYER_ITEM* pLast = pAt;
      while (pLast->pSplit != nullptr) pLast = pLast->pSplit;
      pItem->next = pLast->next;
      pItem->where_used = pLast->where_used;
      pItem->fcidDisplay = pLast->fcidDisplay;
      pItem->bDefault = pLast->bDefault;
      pItem->bCurrentDisplayMode = pLast->bCurrentDisplayMode;
      pItem->s32SplitPercentage = pLast->s32SplitPercentage;
      pItem->pString = pLast->pString;
      pItem->bHorizontalSplit = pLast->bHorizontalSplit;
      pLast->pSplit = pItem;
      bKept = TRUE;
    }
    if (pItem->eSplit != SPLIT_FULL_WINDOW) s_vRegisterSplitControls(pItem);
  }
  if (!bKept) {
    H_MEMORY_vFree(pItem);
  } else if (pItem->pSplit == nullptr) {
    s_vOfferStartView(pItem);
  }
  pMessage->flag = bKept;
  return bKept;
}

BOOLEAN T_VIEW_bHandleUnregisterLayer(MSG_UNREGISTER_LAYER* pMessage) {
  LIST_LOCK lock;
  LAYER_ITEM* pPrevious = nullptr;
  LAYER_ITEM* pPrimary = s_pHead;
  while (pPrimary != nullptr && pPrimary->layer != pMessage->layer) {
    pPrevious = pPrimary;
    pPrimary = pPrimary->next;
  }
  pMessage->flag = FALSE;
  if (pPrimary == nullptr) return FALSE;
  LAYER_ITEM* pRemoved = nullptr;
  if (pPrimary->eSplit == pMessage->eLocation) {
    pRemoved = pPrimary;
    LAYER_ITEM* pReplacement = pPrimary->pSplit != nullptr ? pPrimary->pSplit : pPrimary->next;
    if (pPrevious == nullptr) {
      s_pHead = pReplacement;
    } else {
      s_vSetNextPointers(pPrevious, pReplacement);
    }
    if (pPrimary->pSplit == nullptr && pPrimary->fcidDisplay != 0 && pPrimary->pString != nullptr) {
      GFX_SEAM(U_MENU_bUnregisterMainMenuItem)(pPrimary->pString, view_text::Views);
      GFX_SEAM(GUI_vSetViewRegisteration)(pPrimary->layer, FALSE);
    }
  } else {
    for (LAYER_ITEM* p = pPrimary; p->pSplit != nullptr; p = p->pSplit) {
      if (p->pSplit->eSplit == pMessage->eLocation) {
        pRemoved = p->pSplit;
        p->pSplit = pRemoved->pSplit;
        break;
      }
    }
    if (pRemoved == nullptr) return FALSE;
  }
  if (pRemoved->eSplit != SPLIT_FULL_WINDOW) s_vUnregisterSplitControls(pRemoved->layer, pRemoved->eSplit);
  H_MEMORY_vFree(pRemoved);
  pMessage->flag = TRUE;
  T_VIEW_vReplaceMissingView(pMessage->layer);
  return TRUE;
}

BOOLEAN T_VIEW_bHandleListItemChange(FOURCHARID FourCharId, DB_DATA_TYPE dbValue) {
  for (LAYER_ITEM* p = s_pHead; p != nullptr; p = p->next) {
    if (p->fcidDisplay == FourCharId) {
      for (LAYER_ITEM* q = p; q != nullptr; q = q->pSplit) q->bCurrentDisplayMode = dbValue.u32Val != 0 ? TRUE : FALSE;
      s_vOfferStartView(p);
      return TRUE;
    }
  }
  for (LAYER_ITEM* p = s_pHead; p != nullptr; p = p->next) {
    if (p->fcidSplitControl == FourCharId) {
      for (LAYER_ITEM* q = p; q != nullptr; q = q->pSplit) q->s32SplitPercentage = dbValue.s32Val;
      return TRUE;
    }
  }
  return FALSE;
}

void T_VIEW_vRestoreDisplayDefaults(void) {
  LIST_LOCK lock;
  for (LAYER_ITEM* p = s_pHead; p != nullptr; p = p->next)
    if (p->fcidDisplay != 0) H_DATABASE_bUpdateValueBoolean(p->fcidDisplay, p->bDefault, P_NORMAL);
}

LAYER_ITEM* T_VIEW_pListHead(void) { return s_pHead; }

LAYER_ITEM* T_VIEW_pFindDisplayedLayer(LAYER_ID layer) {
  for (LAYER_ITEM* p = s_pHead; p != nullptr; p = p->next)
    if (p->layer == layer && p->bCurrentDisplayMode) return p;
  return nullptr;
}

void T_VIEW_vListClear(void) {
  LIST_LOCK lock;
  LAYER_ITEM* p = s_pHead;
  while (p != nullptr) {
    LAYER_ITEM* pNext = p->next;
    for (LAYER_ITEM* q = p->pSplit; q != nullptr;) {
      LAYER_ITEM* pPartner = q->pSplit;
      H_MEMORY_vFree(q);
      q = pPartner;
    }
    H_MEMORY_vFree(p);
    p = pNext;
  }
  s_pHead = nullptr;
  s_eAwaitedView.store(NO_VIEW_PRIORITY);
  s_eSteppedOnTo.store(NO_VIEW_PRIORITY);
  s_bViewChosen.store(false);
  s_eMissingChosenView.store(NO_VIEW_PRIORITY);
}

BOOLEAN T_VIEW_bIsLayerActive(LAYER_ID layer) {
  LIST_LOCK lock;
  for (LAYER_ITEM* p = s_pHead; p != nullptr; p = p->next)
    if (p->layer == layer) return TRUE;
  return FALSE;
}

void T_VIEW_vSetBackgroundLayer(LAYER_ID layer) {
  s_vWriteView(layer, __LINE__, __func__);
  T_VIEW_vMarkViewChanged();
}

void T_VIEW_vSetSpcifiedBackgroundLayer(LAYER_ID layerindex) {
  T_VIEW_vEndStartViewWait();
  LAYER_ID eView;
  {
    LIST_LOCK lock;
    eView = s_eNextView(s_eCurrentView(), layerindex);
  }
  s_vWriteView(eView, __LINE__, __func__);
}

void T_VIEW_vSetNextBackgroundLayer(void) {
  LAYER_ID eView;
  {
    LIST_LOCK lock;
    eView = s_eNextView(s_eCurrentView(), UNKNOWN_VIEW);
  }
  log_me("[%d]%s: call T_VIEWKEY_vSetBackgroundLayer(%d)", __LINE__, __func__, static_cast<int>(eView));
  s_vWriteView(eView, __LINE__, __func__);
}

void T_VIEW_vReplaceMissingView(LAYER_ID gone) {
  LAYER_ID eView;
  {
    LIST_LOCK lock;
    eView = s_eNextView(gone, UNKNOWN_VIEW);
  }
  if (H_DATABASE_bUpdateValueS32IfStill(FCID("CVEW"), gone, eView, P_NORMAL)) {
    s_eSteppedOnTo.store(eView);
    // The first of a row of missing views is the one chosen.
    int none = NO_VIEW_PRIORITY;
    if (s_bViewChosen.load() && gone != NO_VIEW_PRIORITY) s_eMissingChosenView.compare_exchange_strong(none, gone);
    log_me("[%d]%s: call T_VIEWKEY_vSetBackgroundLayer(%d)", __LINE__, __func__, static_cast<int>(eView));
    log_me("[%d]%s: update CVEW to %d", __LINE__, __func__, static_cast<int>(eView));
  }
}

void T_VIEW_vAwaitStartView(LAYER_ID layer) {
  s_eSteppedOnTo.store(NO_VIEW_PRIORITY);
  s_bViewChosen.store(false);
  s_eMissingChosenView.store(NO_VIEW_PRIORITY);
  s_eAwaitedView.store(layer);
}

void T_VIEW_vEndStartViewWait(void) {
  s_eAwaitedView.store(NO_VIEW_PRIORITY);
  s_eMissingChosenView.store(NO_VIEW_PRIORITY);
  s_bViewChosen.store(true);
}

LAYER_ID T_VIEW_eAwaitedStartView(void) { return static_cast<LAYER_ID>(s_eAwaitedView.load()); }

LAYER_ID T_VIEW_ePreviousBackgroundLayer(void) {
  LIST_LOCK lock;
  const LAYER_ID current = s_eCurrentView();
  LAYER_ID eBefore = NO_VIEW_PRIORITY;
  LAYER_ID eLast = NO_VIEW_PRIORITY;
  BOOLEAN bFound = FALSE;
  for (LAYER_ITEM* p = s_pHead; p != nullptr; p = p->next) {
    if (!bFound && p->layer == current) {
      bFound = TRUE;
      eBefore = eLast;
    }
    if (s_bSelectable(p)) eLast = p->layer;
  }
  return (bFound && eBefore != NO_VIEW_PRIORITY) ? eBefore : eLast;
}

LAYER_ID T_VIEW_GetSelectableView(const char* selectableView) {
  static BOOLEAN s_bListed = FALSE;
  LIST_LOCK lock;
  if (!s_bListed) {
    s_bListed = TRUE;
    for (LAYER_ITEM* p = s_pHead; p != nullptr; p = p->next) {
      if (p->fcidDisplay == 0) continue;
      if (p->pString == nullptr) {
        log_me("pmp - View %d, NULL", static_cast<int>(p->layer));
      } else {
        log_me("pmp - View %d, %s", static_cast<int>(p->layer), p->pString[0]);
      }
    }
  }
  int nLanguage = nCurrentLanguage();
  if (nLanguage < 0 || nLanguage >= static_cast<int>(DB_LANGUAGE_COUNT)) nLanguage = 0;
  for (LAYER_ITEM* p = s_pHead; p != nullptr; p = p->next) {
    if (p->fcidDisplay == 0) continue;
    if (p->pString == nullptr) {
      log_me("pmp - layer %d", static_cast<int>(p->layer));
      continue;
    }
    char acName[44];
    const char* pcText = p->pString[nLanguage] != nullptr ? p->pString[nLanguage] : "";
    std::strncpy(acName, pcText, sizeof(acName) - 1);
    acName[sizeof(acName) - 1] = '\0';
    for (char* pc = acName; *pc != '\0'; ++pc) *pc = static_cast<char>(std::toupper(static_cast<unsigned char>(*pc)));
    if (std::strcmp(acName, selectableView) == 0) {
      H_DATABASE_bUpdateValueBoolean(p->fcidDisplay, TRUE, P_NORMAL);
      return p->layer;
    }
  }
  return UNKNOWN_VIEW;
}

void T_VIEW_vResetSplitControls(LAYER_ID eView, BOOLEAN bSplit, FOURCHARID) {
  const BOOLEAN bRemote = T_VIEW_bIsVectroVirtualRemoteView();
  auto selector = [](LAYER_ID view, SPLIT_WINDOW_TYPE pane, U32 count, const DB_TEXT_TABLE* texts, const U32* values) {
    GFX_SEAM(U_MENU_bRegisterHotSelectorMenu)(view_text::Active_Pane, nullptr, MENU_SELECT_ACTIVE_SIDE,
                                                 FCID("CVAS"), count, texts, values, M_BASIC, view, pane);
  };
  if (bSplit) {
    GFX_SEAM(U_MENU_bUnregisterHotMenuItem)(view_text::Active_Pane, eView, SPLIT_RIGHT_WINDOW);
    GFX_SEAM(U_MENU_bUnregisterHotMenuItem)(view_text::Active_Pane, eView, SPLIT_LEFT_WINDOW);
    GFX_SEAM(U_MENU_bUnregisterHotMenuItem)(view_text::Active_Pane, VECTRO_REMOTE_VIEW_PRIORITY,
                                               SPLIT_REMOTE_WINDOW);
    if (!bRemote) {
      selector(eView, SPLIT_RIGHT_WINDOW, 2, s_aLeftRight, s_au32LeftRight);
      selector(eView, SPLIT_LEFT_WINDOW, 2, s_aLeftRight, s_au32LeftRight);
    } else {
      selector(eView, SPLIT_RIGHT_WINDOW, 3, s_aLeftMiddleRight, s_au32LeftMiddleRight);
      selector(eView, SPLIT_LEFT_WINDOW, 3, s_aLeftMiddleRight, s_au32LeftMiddleRight);
      selector(VECTRO_REMOTE_VIEW_PRIORITY, SPLIT_REMOTE_WINDOW, 3, s_aLeftMiddleRight, s_au32LeftMiddleRight);
    }
  } else {
    GFX_SEAM(U_MENU_bUnregisterHotMenuItem)(view_text::Active_Pane, eView, SPLIT_FULL_WINDOW);
    s_vUnregisterSplitControls(VECTRO_REMOTE_VIEW_PRIORITY, SPLIT_REMOTE_WINDOW);
    if (bRemote) {
      selector(eView, SPLIT_FULL_WINDOW, 2, s_aLeftRight, s_au32FullRemote);
      selector(VECTRO_REMOTE_VIEW_PRIORITY, SPLIT_REMOTE_WINDOW, 2, s_aLeftRight, s_au32FullRemote);
    }
  }
}
