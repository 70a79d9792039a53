// The source dialogs: a source of a tab was lost or is not found; the question offers this
// unit's own source, the one other source, any other source, or to turn the kind off. Nine
// slots, one per source tab; the first shown slot is drawn and answered first.
#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "unit/startup/t_startup.h"
#include "gfx/text/g_truetype.h"
#include "net/t_ethernet.h"
#include "net/t_ethernet_menu.h"
#include "net/net_seams.h"
#include "net/t_ethernet_setup_menu.h"
#include "net/t_net_services.h"
#include "ui/dialog/u_dialog.h"
#include "gfx/text/u_wstring.h"

namespace eth_text {
TABLE Switch_To_Local = U_WSTRING_ENGLISH_TEXTS("Switch to Local?");
TABLE Turn_Off = U_WSTRING_ENGLISH_TEXTS("Turn Off");
// The '#' is a placeholder: T_ETHERNET_vShowDialog puts the offered source's name in its place, so
// a translation should keep it.
TABLE Switch_To_One = U_WSTRING_ENGLISH_TEXTS("Switch to #?");
TABLE Switch_To_Other = U_WSTRING_ENGLISH_TEXTS("Switch to a different source?");
}  // namespace eth_text

namespace {

// Holds RES_NET_DIALOG for a scope. Functions here call others that lock again on the same thread,
// such as T_ETHERNET_vUpdateKeyRegistration, so the mutex has to allow nested locking by its
// owner.
struct Lock {
  Lock() { L_MUTEX_LockWait(RES_NET_DIALOG); }
  ~Lock() { L_MUTEX_Unlock(RES_NET_DIALOG); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

struct DIALOG_MSG_TYPE {
  int nIndex;
  const char* psMsg;
};
// Indexed by dialog type, with row 0 as a filler because types start at 1. The first nine rows are
// "not found", the next nine "lost"; nIndex is the tab, whose order differs from that of the
// types. Types 5 and 14, for example, both lead to GPS, tab 8.
const DIALOG_MSG_TYPE s_DialogMessageArray[ETH_DIALOG_TYPES + 1] = {
    {-1, ""},
    {0, "2D Sonar Source not found."},
    {1, "DI Sonar Source not found."},
    {2, "SI Sonar Source not found."},
    {3, "360 Sonar Source not found."},
    {8, "GPS Source not found."},
    {4, "TEMP1 Source not found."},
    {5, "TEMP2 Source not found."},
    {6, "TEMP3 Source not found."},
    {7, "TEMP4 Source not found."},
    {0, "2D Sonar Source lost."},
    {1, "DI Sonar Source lost."},
    {2, "SI Sonar Source lost."},
    {3, "360 Sonar Source lost."},
    {8, "GPS Source lost."},
    {4, "TEMP1 Source lost."},
    {5, "TEMP2 Source lost."},
    {6, "TEMP3 Source lost."},
    {7, "TEMP4 Source lost."},
};

ETH_DIALOG_CTRL s_DialogCtrl[ETH_LIST_TABS] = {};

// A language without a text of its own falls back to entry 0.
const char* s_pcText(const char* const* table) {
  int lang = nCurrentLanguage();
  return table[lang] != nullptr ? table[lang] : table[0];
}

void s_vCloseDialogLayer(void) {
  ETH_NET_SETUP_MENU_CTRL* m = T_ETHERNET_pMenuCtrl();
  // The state has to be hidden before the key update, which reads it and releases the keys only if
  // no menu is open either.
  m->eNetDialogState = NET_DIALOG_HIDDEN;
  T_ETHERNET_vUpdateKeyRegistration();
  NET_SEAM(U_VIEW_bUnRegisterLayer)(ETHERNET_CONFIRM_LAYER);
}

// The lowest tab wins, so a waiting 2D question is answered before a GPS one; -1 means that none
// waits.
S32 s_firstShown(void) {
  for (U32 i = 0; i < ETH_LIST_TABS; i++)
    if (s_DialogCtrl[i].bShown) return static_cast<S32>(i);
  return -1;
}

}  // namespace

void T_ETHERNET_vResetDialogs(void) {
  Lock lock;
  for (ETH_DIALOG_CTRL& d : s_DialogCtrl) {
    d.bShown = FALSE;
    d.bConfirmed = FALSE;
  }
}

const ETH_DIALOG_CTRL* T_ETHERNET_pDialog(U32 tab) { return tab < ETH_LIST_TABS ? &s_DialogCtrl[tab] : nullptr; }

S32 T_ETHERNET_s32DialogTab(U32 eDialogType) {
  return eDialogType >= 1 && eDialogType <= ETH_DIALOG_TYPES ? s_DialogMessageArray[eDialogType].nIndex : -1;
}

// Prepares the question of one tab: drops the faulted unit's sources, counts what remains, words
// the offer to match and opens the layer if it is not up yet. A type outside the table is ignored.
void T_ETHERNET_vShowDialog(U32 eDialogType, U32 u32FaultedMacAddress) {
  S32 tab = T_ETHERNET_s32DialogTab(eDialogType);
  if (tab < 0) return;
  Lock lock;
  ETH_DIALOG_CTRL& d = s_DialogCtrl[tab];
  std::snprintf(d.sText1, sizeof d.sText1, "%s", s_DialogMessageArray[eDialogType].psMsg);
  // 0xFFFFFFFF stands for "no faulted unit". Otherwise only the low 24 bits are compared, so
  // 0x12ABCDEF and 0x00ABCDEF name the same unit.
  if (u32FaultedMacAddress != 0xFFFFFFFF) {
    for (NETSOURCE_ITEM* e = T_ETHERNET_pList(static_cast<U32>(tab))->pHeadItem; e != nullptr; e = e->pNextItem) {
      if (e->bGrayed || (e->id & 0xFFFFFF) != (u32FaultedMacAddress & 0xFFFFFF)) continue;
      log_me("[%d]%s: call T_ETHERNET_vDeleteNetSource(%d)", __LINE__, "T_ETHERNET_vFaultedEthernetSource",
             static_cast<int>(e->eType));
      T_ETHERNET_vDeleteNetSource(e->id, e->eCol3Val, e->eType);
    }
  }
  BOOLEAN bLocal = FALSE;
  U32 id = 0xFFFFFFFF, col3 = 0;
  int count = T_ETHERNET_nGetSourceCount(tab, &bLocal, &id, &col3);
  // Kept with the question so that a later Yes in T_ETHERNET_vHandleNetworkDialog looks for the
  // source that was counted here, not for whatever heads the list by then.
  d.u32UniqueID = id;
  d.u32Col3Value = col3;
  // One byte more than the 16 copied below, so the name stays terminated even when it fills them
  // all.
  char offered[17] = {};
  if (count == 1 || (!T_STARTUP_bIsSonarTransducerDetected() && tab > 3)) {
    for (NETSOURCE_ITEM* e = T_ETHERNET_pList(static_cast<U32>(tab))->pHeadItem; e != nullptr; e = e->pNextItem) {
      if (!e->bGrayed) {
        std::memcpy(offered, e->sourceName, 16);
        break;
      }
    }
  }
  // An own source goes before the count: even with three others on the network the offer is the
  // local one.
  if (bLocal) {
    std::snprintf(d.sText2, sizeof d.sText2, "%s", s_pcText(eth_text::Switch_To_Local));
  } else if (count == 0) {
    std::snprintf(d.sText2, sizeof d.sText2, "%s", s_pcText(eth_text::Turn_Off));
    // Called as soon as the question is raised, not on the answer.
    T_ETHERNET_vSetNoSourceActive(static_cast<U32>(tab));
  } else if (count == 1) {
    const char* pattern = s_pcText(eth_text::Switch_To_One);
    const char* hash = std::strchr(pattern, '#');
    // For "Switch to #?" this is 10, so a source named HELM gives "Switch to HELM?". A pattern
    // without '#' is taken whole and the name follows it.
    int before = hash != nullptr ? static_cast<int>(hash - pattern) : static_cast<int>(std::strlen(pattern));
    std::snprintf(d.sText2, sizeof d.sText2, "%.*s%s%s", before, pattern, offered, hash != nullptr ? hash + 1 : "");
  } else {
    std::snprintf(d.sText2, sizeof d.sText2, "%s", s_pcText(eth_text::Switch_To_Other));
  }
  // An answered question stays closed when the same fault is reported again, until
  // T_ETHERNET_vDismissDialogByMessage or T_ETHERNET_vResetDialogs clears bConfirmed.
  if (!d.bConfirmed) d.bShown = TRUE;
  ETH_NET_SETUP_MENU_CTRL* m = T_ETHERNET_pMenuCtrl();
  if (m->eNetDialogState == NET_DIALOG_HIDDEN) {
    m->eNetDialogState = NET_DIALOG_SHOWN;
    T_ETHERNET_vUpdateKeyRegistration();
    NET_SEAM(U_VIEW_bRegisterLayer)(T_ETHERNET_vDrawDialogMenu, ETHERNET_CONFIRM_LAYER, USED_BY_ALL, 0, 0, TRUE,
                                    nullptr, nullptr, nullptr);
  }
}

void T_ETHERNET_vDrawDialogMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  Lock lock;
  if (T_ETHERNET_pMenuCtrl()->eNetDialogState != NET_DIALOG_SHOWN) return;
  S32 slot = s_firstShown();
  // Dismissing by message clears a slot but leaves the layer up; the next draw then closes it
  // here.
  if (slot < 0) {
    s_vCloseDialogLayer();
    return;
  }
  const ETH_DIALOG_CTRL& d = s_DialogCtrl[slot];
  U_DIALOG_vDraw2SentenceDialogWithConfirm(pBitmap, s_pcText(eth_text::Confirm), d.sText1, d.sText2,
                                           &myriad_pro_fonts[0][17], s_pcText(eth_text::No),
                                           s_pcText(eth_text::Yes), JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE,
                                           TRUE);
}

// Both strings are left untouched when the answer is FALSE.
BOOLEAN T_ETHERNET_bShownQuestion(std::string* pFirst, std::string* pSecond) {
  Lock lock;
  if (T_ETHERNET_pMenuCtrl()->eNetDialogState != NET_DIALOG_SHOWN) return FALSE;
  const S32 slot = s_firstShown();
  if (slot < 0) return FALSE;
  const ETH_DIALOG_CTRL& d = s_DialogCtrl[slot];
  pFirst->assign(d.sText1, strnlen(d.sText1, sizeof d.sText1));
  pSecond->assign(d.sText2, strnlen(d.sText2, sizeof d.sText2));
  return TRUE;
}

// Applies the answer to the first shown slot, the same one that is drawn. Yes selects a source or
// opens the setup; No changes no source.
void T_ETHERNET_vHandleNetworkDialog(BOOLEAN bResp) {
  Lock lock;
  S32 slot = s_firstShown();
  if (slot < 0) {
    s_vCloseDialogLayer();
    return;
  }
  ETH_DIALOG_CTRL& d = s_DialogCtrl[slot];
  if (bResp) {
    NETSOURCE_ITEM* chosen = nullptr;
    for (NETSOURCE_ITEM* e = T_ETHERNET_pList(static_cast<U32>(slot))->pHeadItem; e != nullptr; e = e->pNextItem) {
      // Without a stored id the first source that is not grayed is taken. With one, the low 24
      // bits must match, and for types above 3 the third-column value too, which tells apart
      // entries sharing an id.
      if (d.u32UniqueID == 0xFFFFFFFF) {
        if (!e->bGrayed) {
          chosen = e;
          break;
        }
      } else if ((e->id & 0xFFFFFF) == (d.u32UniqueID & 0xFFFFFF) && (e->eType <= 3 || e->eCol3Val == d.u32Col3Value)) {
        chosen = e;
        break;
      }
    }
    // With no stored id the pick is only a start, so the setup follows it; if nothing is
    // available, Yes does nothing more. A stored source that has meanwhile left the list leads to
    // the setup alone.
    if (d.u32UniqueID == 0xFFFFFFFF) {
      if (chosen != nullptr) {
        T_ETHERNET_bSelectNetSource(slot, chosen, FALSE);
        T_ETHERNET_vNetworkSourceSetup();
      }
    } else if (chosen != nullptr) {
      T_ETHERNET_bSelectNetSource(slot, chosen, FALSE);
    } else {
      T_ETHERNET_vNetworkSourceSetup();
    }
  }
  // Set for No as well, so a declined question is not asked again at once.
  d.bConfirmed = TRUE;
  d.bShown = FALSE;
  // Other waiting slots keep the layer open, and the next one is drawn in its turn.
  if (s_firstShown() < 0) s_vCloseDialogLayer();
}

void T_ETHERNET_vDismissDialogByMessage(U32 eDialogType) {
  S32 tab = T_ETHERNET_s32DialogTab(eDialogType);
  if (tab < 0) return;
  Lock lock;
  s_DialogCtrl[tab].bConfirmed = FALSE;
  s_DialogCtrl[tab].bShown = FALSE;
}
