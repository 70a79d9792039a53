// The Ethernet menu layer: the unit-name editor, the key map of the whole layer (the editor
// and the navigation of the source setup menu) and the source dialogs. Everything runs under
// RES_NET_DIALOG; keys arrive on the Ethernet task's mailbox.
#pragma once

#include <string>

#include "base/types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "net/t_ethernet_sources.h"
#include "ui/keys/u_keyboard.h"

constexpr LAYER_ID ETHERNET_MENU_LAYER = static_cast<LAYER_ID>(289);
constexpr LAYER_ID ETHERNET_CONFIRM_LAYER = static_cast<LAYER_ID>(290);

enum ETH_MENU_STATE : U32 {
  ETH_MENU_NONE = 0,
  UNIT_EDIT_NONE = 1,
  UNIT_EDIT_NAME = 2,
  UNIT_EDIT_SAVE = 3,
  TAB_SELECT = 4,
  NET_SOURCE_SELECT = 5,
  NET_SOURCE_SAVE = 6,
};
enum NET_DIALOG_STATE : U32 { NET_DIALOG_HIDDEN = 0, NET_DIALOG_SHOWN = 1 };

constexpr U32 ETH_NAME_CELLS = 15;
constexpr U32 ETH_DIALOG_TYPES = 18;

struct ETH_NET_SETUP_MENU_CTRL {
  ETH_MENU_STATE eEthMenuState;
  NET_DIALOG_STATE eNetDialogState;
  S8 activeTab;
  BOOLEAN bDataChanged;
  BOOLEAN bConfirm;
  NETSOURCE_ITEM* pActiveItem;
  BOOLEAN bKeysRegistered;
};

struct ETH_UNIT_NAME_MENU_CTRL {
  S32 nPosition;
  char sName[16];
  char sSavedName[16];
  U32 nLang;
  BOOLEAN bNameChanged;
  BOOLEAN bConfirm;
};

struct ETH_DIALOG_CTRL {
  char sText1[256];
  char sText2[256];
  U32 u32UniqueID;
  U32 u32Col3Value;
  BOOLEAN bShown;
  BOOLEAN bConfirmed;
};

// The menu state (read by the source setup menu's drawing under the lock).
ETH_NET_SETUP_MENU_CTRL* T_ETHERNET_pMenuCtrl(void);
ETH_UNIT_NAME_MENU_CTRL* T_ETHERNET_pUnitNameCtrl(void);
const ETH_DIALOG_CTRL* T_ETHERNET_pDialog(U32 tab);
// Every dialog slot unanswered and hidden.
void T_ETHERNET_vResetDialogs(void);
// Status tab scrolling.
U8 T_ETHERNET_u8StatusTopItem(void);

// The network menu's reset (the defaults): no menu, no dialog, tab 9, keys released, layers
// removed, every dialog unanswered, nine status rows from row 0.
void T_ETHERNET_vResetMenuState(void);
// One key (CMD_ID_KEY_CHANGE on mailbox 45).
void T_ETHERNET_vHandleKeys(const MSG_KEY_CHANGE* pKey);
// Registers or releases the layer's keys as the menu and dialog state need.
void T_ETHERNET_vUpdateKeyRegistration(void);

void T_ETHERNET_vUnitNameSetup(void);
void T_ETHERNET_vDrawEditUnitName(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_ETHERNET_vPropagateUnitName(void);
void T_ETHERNET_vRemoveEthMenus(void);

void T_ETHERNET_vShowDialog(U32 eDialogType, U32 u32FaultedMacAddress);
void T_ETHERNET_vDrawDialogMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_ETHERNET_vHandleNetworkDialog(BOOLEAN bResp);
// The source question shown now (the one drawn and answered first): TRUE with its two sentences
// while the question takes the keys; FALSE when none is shown.
BOOLEAN T_ETHERNET_bShownQuestion(std::string* pFirst, std::string* pSecond);
void T_ETHERNET_vDismissDialogByMessage(U32 eDialogType);
// The tab of a dialog type (1-18); -1 for another value.
S32 T_ETHERNET_s32DialogTab(U32 eDialogType);
