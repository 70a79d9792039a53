// The Ethernet task (40 "ETHERNETTASK", mailbox 45 in "TETH"): it writes the unit's network
// interfaces file and restarts "eth0" through the command seam, keeps "IEIF" (interface up)
// and "IERD" (address ready), raises the Ethernet alarms, derives the MAC tail "SMAC", seeds
// the address settings and the unit name, and registers the "Network" menu once the unit has
// found a network. The address queries that other tasks call live in t_ethernet_address.
#pragma once

#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_timer.h"
#include "base/types.h"
#include "net/t_ethernet_address.h"
#include "unit/startup/t_startup_edit.h"  // MSG_SAVE_IP_SETUP
#include "ui/alarm/t_alarm.h"  // the Ethernet alarm slots
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"
#include "gfx/view/u_view.h"
#include "core/service/l_sema.h"

enum ETHERNET_EVENT : U32 {
  ETHERNET_EVENT_DHCP_UP = 1,
  ETHERNET_EVENT_DHCP_DOWN = 2,
  ETHERNET_EVENT_ADDRESS_READY = 3,
  ETHERNET_EVENT_ADDRESS_DOWN = 4,
  ETHERNET_EVENT_DHCP_ERROR = 5,
  ETHERNET_EVENT_IP_CONFLICT = 6,
  ETHERNET_EVENT_MAC_CONFLICT = 7,
  ETHERNET_EVENT_SETUP_ERROR = 8,
  ETHERNET_EVENT_CONNECTION_FAULT = 9,
  ETHERNET_EVENT_FATAL_ERROR = 10,
  ETHERNET_EVENT_NETLINK_UP = 11,
  ETHERNET_EVENT_NETLINK_DOWN = 12,
  MAX_ETHERNET_EVENT = 13,
};

struct MSG_ETHERNET_EVENT {
  GENERIC_MESSAGE header;  // CMD_ID_ETHERNET_EVENT
  U32 eEvent;              // ETHERNET_EVENT; any value may arrive
};

// Which stored 12-character name: the selected source of a tab, or the unit's own name.
enum ETH_SAVED_NAME_PREFIX : U32 {
  SONAR_SOURCE_NAME_2D = 0,
  SONAR_SOURCE_NAME_DI = 1,
  SONAR_SOURCE_NAME_SI = 2,
  SONAR_SOURCE_NAME_360 = 3,
  TEMP1_SOURCE_NAME = 4,
  TEMP2_SOURCE_NAME = 5,
  TEMP3_SOURCE_NAME = 6,
  TEMP4_SOURCE_NAME = 7,
  GPS_SOURCE_NAME = 8,
  THIS_UNIT_NAME = 9,
  ETH_SAVED_NAME_PREFIX_COUNT = 10,
};

// This unit's network model number: from 70 on it travels as "(unitmodel=70),(m2=N)".
constexpr U32 eModelNetworkName = 94;
// Names of the network models this build knows.
constexpr U32 NET_NAME_ENUM_VECTRO_LINK = 101;
constexpr U32 NET_NAME_ENUM_UNKNOWN = 102;

// An item id from a text of four characters (the first in the low byte, as FCID).
inline FOURCHARID ETH_FCID(const char* text) {
  FOURCHARID id = 0;
  for (int i = 0; i < 4 && text[i] != '\0'; i++) id |= static_cast<FOURCHARID>(static_cast<U8>(text[i])) << (8 * i);
  return id;
}

// ---- The task

void T_ETHERNET_vMain(void);
// The start sequence (up to the loop); returns FALSE when the task ended itself (ice fishing).
BOOLEAN T_ETHERNET_bStart(void);
// One message of mailbox 45 (finished with H_MEMORY_vDumpMail).
void T_ETHERNET_vHandleMessage(GENERIC_MESSAGE* pMessage);
// The first-boot semaphore: starts the task's timer while a deadline is armed, checks the
// deadlines, stops the timer when none is left.
void T_ETHERNET_vFirstBootTick(void);
// One link or address event.
void T_ETHERNET_vHandleEvent(U32 u32Event);

void T_ETHERNET_vHandleSaveNetworkInterfaceConfig(BOOLEAN bDynamic, const char* cpIPAddress, const char* cpNetMask,
                                                  const char* cpNetGateway, const char* cpMacAddress);
void T_ETHERNET_vAlarm(U32 ePriority);
void T_ETHERNET_vSetDefaults(BOOLEAN bForceFactoryDefaults);
void T_ETHERNET_vFirstStart(void);
// Runs T_ETHERNET_bIsAddressReady and applies its answer as an address event; TRUE in
// network mode.
BOOLEAN T_ETHERNET_bIsSystemInNetworkMode(void);

// ---- Unit name and the "Network" menu

// A stored 12-character name (for THIS_UNIT_NAME the unit name), terminated (13 bytes).
void T_ETHERNET_vGetUnitName(char* unitName, U32 which);
// The three-letter prefix of a stored name ("SEN" .. "SUN"); null for a bad index.
const char* T_ETHERNET_pcNamePrefix(U32 which);
// Registers (TRUE) or removes (FALSE) the "Network" tab with its three items.
void T_ETHERNET_vRegisterNetworkMenus(BOOLEAN bNetworkEnable);
// Sets the network menus up once a network was found, else removes them.
void T_ETHERNET_vSetupNetworkMenus(void);
// Points the unit-name item's label at a name and registers the item again; null removes it.
void T_ETHERNET_vRegisterUnitNameItem(const char* pcLabel);
// Display name of a peer's model (model ids above the table: "Unknown").
const char* T_ETHERNET_vGetModelFromEnum(U32 eModel);

// ---- State for the host view and tests

BOOLEAN T_ETHERNET_bInterfaceUp(void);
BOOLEAN T_ETHERNET_bAddressReadyFlag(void);
BOOLEAN T_ETHERNET_bLinkFound(void);
U32 T_ETHERNET_u32LocalPingMask(void);
U32 T_ETHERNET_u32NetworkPingMask(void);
// Forgets the module state (tests).
void T_ETHERNET_vReset(void);

// The first-boot timer; owned by the Ethernet task.
TIMER_INFO* T_ETHERNET_pFirstBootTimer(void);

// Text tables of the "Network" menu.
namespace eth_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
extern TABLE Network, Network_Source_Setup, Share_Waypoints, Off, On;
extern TABLE DHCP_Error, IP_Address_Conflict, MAC_Address_Conflict, IP_Setup_Error, Ethernet_Connection_Fault,
    Fatal_Ethernet_Error;
extern TABLE Edit_Unit_Name, Confirm, Save_Changes, No, Yes, Press, To_Save;
extern TABLE Switch_To_Local, Turn_Off, Switch_To_One, Switch_To_Other;
}  // namespace eth_text
