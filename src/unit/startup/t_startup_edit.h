// The address and MAC texts of the unit: the formatters the Ethernet task, the SLP client and
// the system status view use.
#pragma once

#include "core/store/h_database.h"
#include "core/service/l_sema.h"
#include "base/types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "ui/keys/u_keyboard.h"

// CMD_ID_SAVE_IP_SETUP to the Ethernet task: the address form as the editor closed it.
struct MSG_SAVE_IP_SETUP {
  GENERIC_MESSAGE header;  // CMD_ID_SAVE_IP_SETUP
  BOOLEAN bChanged;
  BOOLEAN bDynamic;
  char sIPAddress[17];
  char sSubnetMask[17];
  char sDefaultGateway[17];
};

// The fixed vendor prefix of the unit's MAC address; "SMAC" holds the other three bytes.
constexpr U8 ETH_MAC_PREFIX[3] = {0x02, 0x54, 0x4c};

// The item's IPv4 value (first octet in bits 31-24) as "%03d.%03d.%03d.%03d" (16 bytes); an
// absent item formats as 0.
void T_STARTUP_EDIT_vFormatAddress(FOURCHARID fcid, char* sAddress);
// The same as "%d.%d.%d.%d".
void T_STARTUP_EDIT_vFormatAddressLinux(FOURCHARID fcid, char* sAddress);
// The unit's MAC as "%02x:%02x:%02x:%02x:%02x:%02x" (18 bytes): the prefix, then bits 23-16,
// 15-8 and 7-0 of "SMAC".
void T_STARTUP_EDIT_vFormatMACAddress(char* sAddress);

// ---- The IP address editor (on the start-up task's thread, mailbox 17)

constexpr LAYER_ID STARTUP_EDIT_LAYER = static_cast<LAYER_ID>(315);
constexpr LAYER_ID STARTUP_CONF_LAYER = static_cast<LAYER_ID>(316);

enum STARTUP_EDIT_STATE : U32 { STARTUP_EDIT_NONE = 0, STARTUP_EDIT_IPADDRESS = 1 };
enum IPA_EDIT_STATE : U32 {
  IPA_EDIT_NONE = 0,
  IPA_EDIT_MODE = 1,
  IPA_EDIT_MODE_VALUE = 2,
  IPA_EDIT_ADDR = 3,
  IPA_EDIT_ADDR_VALUE = 4,
  IPA_EDIT_MASK = 5,
  IPA_EDIT_MASK_VALUE = 6,
  IPA_EDIT_GATE = 7,
  IPA_EDIT_GATE_VALUE = 8,
  IPA_EDIT_SAVE = 9,
  IPA_EDIT_STATE_COUNT = 10,
};

struct IP_ADDRESS_EDIT {
  IPA_EDIT_STATE eState;
  U32 nMode;  // 1 Dynamic, 0 Static
  S32 nPosition;
  char sIPAddress[34];
  char sSubnetMask[34];
  char sDefaultGateway[34];
  BOOLEAN bDirty;
};

typedef void (*STARTUP_EDIT_ACTION)(void);

void T_STARTUP_EDIT_vIPAddressSetup(void);
// Offer a key to the save question, then to the editor; TRUE when it was taken.
BOOLEAN T_STARTUP_EDIT_bHandleConfKeys(MSG_KEY_CHANGE* pMessage);
BOOLEAN T_STARTUP_EDIT_bHandleKeys(MSG_KEY_CHANGE* pMessage);
// Closes the editor if open.
void T_STARTUP_EDIT_vResetState(void);
void T_STARTUP_EDIT_vEditCancel(void);
void T_STARTUP_EDIT_vEditSave(void);
BOOLEAN T_STARTUP_EDIT_bEditSave(void);
void T_STARTUP_EDIT_vConfirmationSetup(const char* pStatement, STARTUP_EDIT_ACTION pYes, STARTUP_EDIT_ACTION pNo);
void T_STARTUP_EDIT_vRenderIPAddressSetup(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_STARTUP_EDIT_vRenderConf(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);

// State for tests.
STARTUP_EDIT_STATE T_STARTUP_EDIT_eState(void);
const IP_ADDRESS_EDIT* T_STARTUP_EDIT_pEdit(void);
// The first pending question, null when none.
const char* T_STARTUP_EDIT_pcQuestion(void);

