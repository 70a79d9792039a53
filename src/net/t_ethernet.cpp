/*
 * Runs the unit's Ethernet task: after one startup pass it waits on two semaphores, one for its
 * mailbox and one for the first-boot timer. Link and address events end up in a few atomic flags,
 * offered through small getters, and in four-character database items that tell their watchers.
 * The first ready address also fills the source lists and registers the network menus, under
 * RES_NET_DIALOG. Saved IP settings are written to the interfaces file, after which eth0 is taken
 * down and up. Startup has to publish the mailbox and set the item defaults before it builds on
 * saved values.
 */
#include "net/t_ethernet.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "board/host/hostcmd.h"
#include "board/host/hostfs.h"
#include "board/devices/model.h"
#include "unit/power/t_battery.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "gfx/icons_generated.h"
#include "gfx/view/u_view.h"
#include "net/t_ethernet_menu.h"
#include "net/net_seams.h"
#include "net/t_ethernet_sources.h"
#include "net/t_ethernet_setup_menu.h"
#include "net/t_net_services.h"
#include "net/t_slp_client_lists.h"
#include "unit/startup/t_startup_edit.h"
#include "gfx/text/u_wstring.h"

namespace eth_text {
// These tables serve as keys as well as labels: an item is unregistered by passing the same table
// it was registered with.
TABLE Network = U_WSTRING_ENGLISH_TEXTS("Network");
TABLE Network_Source_Setup = U_WSTRING_ENGLISH_TEXTS("Network Source Setup");
TABLE Share_Waypoints = U_WSTRING_ENGLISH_TEXTS("Share Waypoints");
TABLE Off = U_WSTRING_ENGLISH_TEXTS("Off");
TABLE On = U_WSTRING_ENGLISH_TEXTS("On");
TABLE DHCP_Error = U_WSTRING_ENGLISH_TEXTS("DHCP Error");
TABLE IP_Address_Conflict = U_WSTRING_ENGLISH_TEXTS("IP Address Conflict");
TABLE MAC_Address_Conflict = U_WSTRING_ENGLISH_TEXTS("MAC Address Conflict");
TABLE IP_Setup_Error = U_WSTRING_ENGLISH_TEXTS("IP Setup Error");
TABLE Ethernet_Connection_Fault = U_WSTRING_ENGLISH_TEXTS("Ethernet Connection Fault");
TABLE Fatal_Ethernet_Error = U_WSTRING_ENGLISH_TEXTS("Fatal Ethernet Error");
}  // namespace eth_text

namespace {

// Atomic, so the getters can be called from other tasks without taking a lock.
std::atomic<BOOLEAN> s_bInterfaceUp{FALSE};
std::atomic<BOOLEAN> s_bAddressReady{FALSE};
// Unlike the address flag, this one stays TRUE when the address goes away, so the menus survive a
// pulled cable. T_ETHERNET_vSetDefaults works it out anew.
std::atomic<BOOLEAN> s_bEthernetLinkFound{FALSE};
std::atomic<BOOLEAN> s_bMenusRegistered{FALSE};
std::atomic<U32> s_u32LocalPingMask{0}, s_u32NetworkPingMask{0};
std::atomic<S32> s_eCurrentView{-2};
TIMER_INFO* s_pSonarDefaultSettingTimer = nullptr;


// The unit-name item is labelled with the name itself; the label table points at this buffer.
char s_sSavedName[16] = {};
// The first language entry alone is set here; the remaining entries are null.
const char* s_saUnitName[DB_LANGUAGE_COUNT] = {s_sSavedName};

// Each prefix names three database items with the digits 0 to 2 appended, and each item holds four
// characters of a name: "SUN" stands for SUN0, SUN1 and SUN2.
const char* const s_sPrefix[ETH_SAVED_NAME_PREFIX_COUNT] = {"SEN", "SDI", "SSD", "SMS", "ST1",
                                                             "ST2", "ST3", "ST4", "SGN", "SUN"};

const char* const caNetworkDeviceNames_Vectro = "Vectro Link";
const char* const caNetworkDeviceNames_Unknown = "Unknown";

constexpr const char* INTERFACES_FILE = "/etc/network/interfaces";


void s_vRunIf(const char* verb) {
  const char* argv[] = {verb, "eth0", nullptr};
  NET_SEAM(HOST_CMD_iRun)(argv);
}

// The number reported is the one the caller passes, not the place of the call. As the function is
// marked noreturn, the reset must not come back.
[[noreturn]] void s_vFatal(int line, const char* text) {
  ERROR_error("./Working/SOURCE/t_ethernet", line, text);
  U_RESET_vReset(FALSE, FALSE);
}

// A missing or invalid item counts as FALSE, so callers need no separate check.
BOOLEAN s_bFetchTrue(const char* id) {
  BOOLEAN bValue = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(ETH_FCID(id), &bValue, &bValid, nullptr) && bValid && bValue;
}

// "SITP" exists and is TRUE and "CCST" reads and is not the in-line test state.
BOOLEAN s_bMayRememberNetwork(void) {
  BOOLEAN bTested = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("SITP"), &bTested, nullptr, nullptr) || !bTested) return FALSE;
  U32 u32State = 0;
  return H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr) && u32State != 9;
}

void s_vInterface(BOOLEAN bUp) {
  // Repeated events of the same kind end here, so the watchers of "IEIF" hear about changes only.
  if (s_bInterfaceUp.load() == bUp) return;
  s_bInterfaceUp.store(bUp);
  H_DATABASE_bUpdateValueBoolean(FCID("IEIF"), bUp, P_NORMAL);
}

// "IERD" to its watchers, once per change: the address query may have written it already.
void s_vAnnounceAddress(BOOLEAN bReady) {
  BOOLEAN bStored = FALSE, bValid = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("IERD"), &bStored, &bValid, nullptr) || !bValid || bStored != bReady) {
    H_DATABASE_bUpdateValueBoolean(FCID("IERD"), bReady, P_NORMAL);
  }
}

// Takes back the address but neither the menus nor the link-found flag.
void s_vAddressDown(void) {
  if (!s_bAddressReady.load()) return;
  s_bAddressReady.store(FALSE);
  s_vAnnounceAddress(FALSE);
}

void s_vAddressReady(void) {
  // T_ETHERNET_bIsSystemInNetworkMode comes through here whenever it finds an address, so the
  // repeated call has to be cheap and silent.
  if (s_bAddressReady.load()) return;
  s_bAddressReady.store(TRUE);
  s_vAnnounceAddress(TRUE);
  log_me("[%d]%s: address ready", __LINE__, "T_ETHERNET_vHandleEvent");
  if (!s_bEthernetLinkFound.load()) {
    // Set before the menus are built, because T_ETHERNET_vSetupNetworkMenus reads the flag and
    // would unregister everything while it is FALSE. The remembered "SFEF" lets the next start
    // build the menus before an address arrives.
    s_bEthernetLinkFound.store(TRUE);
    if (s_bMayRememberNetwork()) H_DATABASE_bUpdateValueBoolean(FCID("SFEF"), TRUE, P_NORMAL);
    T_ETHERNET_vSetupNetworkMenus();
  }
}

// The MAC tail: "SMAC" 1 asks for one made of the date code and serial number.
void s_vDeriveMacTail(void) {
  // Registered before the value is touched: later changes come back as new data, and
  // s_vHandleNewData then rewrites the interfaces file.
  H_DATABASE_bRegisterForDataWithConditions(FCID("SMAC"), M_ETHERNET, TRUE, FALSE, FALSE);
  U32 u32Mac = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SMAC"), &u32Mac, &bValid, nullptr) || !bValid) {
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0, P_DEFAULT_SETTING);
    return;
  }
  // Any other value is kept as it is, including a tail derived earlier.
  if (u32Mac != 1) return;
  U32 u32Serial = 0, u32Date = 0;
  BOOLEAN bSerialValid = FALSE, bDateValid = FALSE;
  BOOLEAN bSerial = H_DATABASE_bFetchU32(FCID("SENU"), &u32Serial, &bSerialValid, nullptr) && bSerialValid;
  BOOLEAN bDate = H_DATABASE_bFetchU32(FCID("SEDU"), &u32Date, &bDateValid, nullptr) && bDateValid;
  // Both numbers must be real: 0 and 0xFFFFFFFF are rejected for either, and a serial number of 1
  // as well.
  if (bSerial && bDate && u32Serial != 0 && u32Serial != 1 && u32Serial != 0xFFFFFFFF && u32Date != 0 &&
      u32Date != 0xFFFFFFFF) {
    // The low byte of the date code goes above the low 16 bits of the serial number. Date 123456
    // (0x1E240) and serial 1234 (0x04D2) give 0x4004D2.
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), ((u32Date & 0xFF) << 16) | (u32Serial & 0xFFFF), P_NORMAL);
  } else {
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0, P_DEFAULT_SETTING);
  }
}

void s_vWriteInterfacesFromItems(void) {
  // The address texts have room for 15 characters and the terminator, the MAC text for 17 and the
  // terminator.
  char address[16], mask[16], gateway[16], mac[18];
  T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPA"), address);
  T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPM"), mask);
  T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPG"), gateway);
  T_STARTUP_EDIT_vFormatMACAddress(mac);
  // A missing "SIPD" would read as static addressing. Startup gives it the default TRUE before the
  // first message is handled.
  T_ETHERNET_vHandleSaveNetworkInterfaceConfig(s_bFetchTrue("SIPD"), address, mask, gateway, mac);
}

// Sorts changed items by id. Those in the first group are handled at any time. The source items
// are ignored until a link was found, since T_ETHERNET_vSetupNetworkMenus then builds all the
// local lists in one go.
void s_vHandleNewData(const MESSAGE_NEW_DATA* pData) {
  FOURCHARID id = pData->FourCharId;
  if (id == FCID("YCFE") || id == FCID("YCIE") || id == FCID("YCJE")) {
    // Maps the item to the kind number: YCFE is 0, YCIE is 1 and YCJE is 2. The flag is stored
    // before the display strings are refreshed, so they can take it into account.
    U32 kind = id == FCID("YCFE") ? 0 : id == FCID("YCIE") ? 1 : 2;
    T_ETHERNET_vSetChirpFlag(kind, static_cast<BOOLEAN>(pData->dbValue.u32Val & 0xFF));
    T_ETHERNET_vUpdateDisplayStrings();
  } else if (id == FCID("SLNG")) {
    T_ETHERNET_vUpdateDisplayStrings();
  } else if (id == FCID("SMAC")) {
    s_vWriteInterfacesFromItems();
  } else if (id == FCID("ELPM")) {
    s_u32LocalPingMask.store(pData->dbValue.u32Val);
  } else if (id == FCID("ENPM")) {
    s_u32NetworkPingMask.store(pData->dbValue.u32Val);
  } else if (id == FCID("CVEW")) {
    // The view is asked for afresh, so a message that waited in the mailbox cannot bring back an
    // older view.
    s_eCurrentView.store(U_VIEW_eCurrentView());
  } else if (s_bEthernetLinkFound.load()) {
    if (id == FCID("ITXD") || id == FCID("SSEN")) {
      T_ETHERNET_vSetupLocalSonarSources();
    } else if (id == FCID("IFTS") || id == FCID("IFTA")) {
      T_ETHERNET_vSetupLocalTempSources();
      U32 u32Tabs = 0;
      H_DATABASE_bFetchU32(FCID("ITMC"), &u32Tabs, nullptr, nullptr);
      // The temperature tabs are entries 4 to 7 of the tab table, hence the limit of 4. With
      // "ITMC" at 2, tabs 4 and 5 are looked at; if it cannot be read the count stays 0 and none
      // is.
      for (U32 i = 0; i < u32Tabs && i < 4; i++) {
        U32 u32Saved = 0xFFFFFFFF;
        // 0xFFFFFFFF marks a tab without a saved selection. A default is chosen only then or when
        // the item is missing, so a user's choice is not replaced.
        if (!H_DATABASE_bFetchU32(T_ETHERNET_pTab(4 + i)->fcid, &u32Saved, nullptr, nullptr) || u32Saved == 0xFFFFFFFF) {
          T_ETHERNET_vSetDefaultTemp(static_cast<U8>(4 + i));
        }
      }
    } else if (id == FCID("GPSE") || id == FCID("GPSI") || id == FCID("UGPS")) {
      // The list is rebuilt before a default is looked for, and as with the temperatures a saved
      // choice stays.
      T_ETHERNET_vSetupLocalGPSSources();
      U32 u32Saved = 0xFFFFFFFF;
      if (!H_DATABASE_bFetchU32(FCID("SNGP"), &u32Saved, nullptr, nullptr) || u32Saved == 0xFFFFFFFF) {
        T_ETHERNET_vSetDefaultGPS();
      }
    }
  }
}

void s_vHandleSave(const MSG_SAVE_IP_SETUP* pSave) {
  // A save without a change carries texts the editor never set: nothing reaches the file.
  if (!pSave->bChanged) return;
  char address[17], mask[17], gateway[17], mac[18];
  // The precision stops the copy after 16 characters even if the field has no terminator, and the
  // 17th byte holds the one written here.
  std::snprintf(address, sizeof address, "%.16s", pSave->sIPAddress);
  std::snprintf(mask, sizeof mask, "%.16s", pSave->sSubnetMask);
  std::snprintf(gateway, sizeof gateway, "%.16s", pSave->sDefaultGateway);
  T_STARTUP_EDIT_vFormatMACAddress(mac);
  // Whether the address is dynamic comes from the setup menu's state, not from the message.
  T_ETHERNET_vHandleSaveNetworkInterfaceConfig(T_ETHERNET_bIsDynamic(), address, mask, gateway, mac);
}

void s_vShutdown(void) {
  if (s_pSonarDefaultSettingTimer != nullptr) {
    L_TIMER_Stop(s_pSonarDefaultSettingTimer);
    L_TIMER_Release(s_pSonarDefaultSettingTimer);
    // Cleared after the release, so a late tick in T_ETHERNET_vFirstBootTick returns at once and a
    // second shutdown does not release the timer twice.
    s_pSonarDefaultSettingTimer = nullptr;
  }
  T_ETHERNET_vFirstBootStop();
}

}  // namespace


BOOLEAN T_ETHERNET_bInterfaceUp(void) { return s_bInterfaceUp.load(); }
BOOLEAN T_ETHERNET_bAddressReadyFlag(void) { return s_bAddressReady.load(); }
BOOLEAN T_ETHERNET_bLinkFound(void) { return s_bEthernetLinkFound.load(); }
U32 T_ETHERNET_u32LocalPingMask(void) { return s_u32LocalPingMask.load(); }
U32 T_ETHERNET_u32NetworkPingMask(void) { return s_u32NetworkPingMask.load(); }
TIMER_INFO* T_ETHERNET_pFirstBootTimer(void) { return s_pSonarDefaultSettingTimer; }

// Clears the task's state in memory only: no database item is written and no menu is unregistered.
void T_ETHERNET_vReset(void) {
  s_bInterfaceUp.store(FALSE);
  s_bAddressReady.store(FALSE);
  s_bEthernetLinkFound.store(FALSE);
  s_bMenusRegistered.store(FALSE);
  s_u32LocalPingMask.store(0);
  s_u32NetworkPingMask.store(0);
  s_pSonarDefaultSettingTimer = nullptr;
  std::memset(s_sSavedName, 0, sizeof s_sSavedName);
}

const char* T_ETHERNET_pcNamePrefix(U32 which) {
  return which < ETH_SAVED_NAME_PREFIX_COUNT ? s_sPrefix[which] : nullptr;
}

// The caller's buffer must hold 13 bytes: 12 characters and the terminator. An unknown index
// leaves an empty string.
void T_ETHERNET_vGetUnitName(char* unitName, U32 which) {
  std::memset(unitName, 0, 13);
  const char* prefix = T_ETHERNET_pcNamePrefix(which);
  if (prefix == nullptr) return;
  for (int i = 0; i < 3; i++) {
    char id[5];
    std::snprintf(id, sizeof id, "%s%d", prefix, i);
    U32 u32Word = 0;
    H_DATABASE_bFetchU32(ETH_FCID(id), &u32Word, nullptr, nullptr);
    // The first character sits in the highest byte: 0x41424344 unpacks to "ABCD". An item that
    // cannot be read leaves the word 0, and the name ends at that point.
    for (int k = 0; k < 4; k++) unitName[i * 4 + k] = static_cast<char>((u32Word >> (24 - 8 * k)) & 0xFF);
  }
  unitName[12] = '\0';
}

const char* T_ETHERNET_vGetModelFromEnum(U32 eModel) {
  if (eModel == NET_NAME_ENUM_VECTRO_LINK) return caNetworkDeviceNames_Vectro;
  return caNetworkDeviceNames_Unknown;
}

// Rewrites the whole file and restarts eth0 with it. If the file cannot be opened, the interface
// is left running as it was. With bDynamic set, the address, mask and gateway are not used, but
// the MAC address is.
void T_ETHERNET_vHandleSaveNetworkInterfaceConfig(BOOLEAN bDynamic, const char* cpIPAddress, const char* cpNetMask,
                                                  const char* cpNetGateway, const char* cpMacAddress) {
  FILE* file = HOSTFS_fopen(INTERFACES_FILE, "w");
  if (file == nullptr) return;
  std::fputs("# /etc/network/interfaces -- configuration file ofr ifup/ifdown -- written by Tolvin application.\n",
             file);
  std::fputs("auto lo\n", file);
  std::fputs("iface lo inet loopback\n", file);
  std::fputs("\n", file);
  std::fputs("auto eth0\n", file);
  if (bDynamic) {
    std::fputs("iface eth0 inet dhcp\n", file);
  } else {
    std::fputs("iface eth0 inet static\n", file);
    std::fprintf(file, "\taddress %s\n", cpIPAddress);
    std::fprintf(file, "\tnetmask %s\n", cpNetMask);
    std::fprintf(file, "\tgateway %s\n", cpNetGateway);
  }
  std::fprintf(file, "\thwaddress ether %s\n", cpMacAddress);
  // The two aliases keep their fixed addresses in both modes, so eth0 answers on them even while
  // it has no address from DHCP.
  std::fputs("auto eth0:radar\n", file);
  std::fputs("iface eth0:radar inet static\n", file);
  std::fprintf(file, "\taddress %s\n", "192.168.0.2");
  std::fprintf(file, "\tnetmask %s\n", "255.255.0.0");
  std::fprintf(file, "\tnetwork %s\n", "192.168.0.0");
  std::fprintf(file, "\tbroadcast %s\n", "192.168.255.255");
  std::fputs("auto eth0:Riroved\n", file);
  std::fputs("iface eth0:Riroved inet static\n", file);
  std::fprintf(file, "\taddress %s\n", "192.168.31.2");
  std::fprintf(file, "\tnetmask %s\n", "255.255.255.0");
  std::fprintf(file, "\tnetwork %s\n", "192.168.31.0");
  // Closing writes out the buffered text, which has to be in the file before the commands below
  // read it.
  std::fclose(file);
  s_vRunIf("/sbin/ifdown");
  s_vRunIf("/sbin/ifup");
}

// The priority also picks the text, and an unlisted value gets the fatal one. The message is
// allocated because the mailbox receives its pointer and uses it after this call has returned.
void T_ETHERNET_vAlarm(U32 ePriority) {
  auto* pAlarm = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
  pAlarm->header.Cmd = CMD_ID_SET_ALARM;
  pAlarm->Priority = ePriority;
  pAlarm->bExtended = FALSE;
  switch (ePriority) {
    case DHCP_ERROR_ALARM:
      pAlarm->pMessageString = eth_text::DHCP_Error;
      break;
    case IP_ADDRESS_CONFLICT_ALARM:
      pAlarm->pMessageString = eth_text::IP_Address_Conflict;
      break;
    case MAC_ADDRESS_CONFLICT_ALARM:
      pAlarm->pMessageString = eth_text::MAC_Address_Conflict;
      break;
    case IP_SETUP_ERROR_ALARM:
      pAlarm->pMessageString = eth_text::IP_Setup_Error;
      break;
    case ETHERNET_CONNECTION_FAULT_ALARM:
      pAlarm->pMessageString = eth_text::Ethernet_Connection_Fault;
      break;
    default:
      pAlarm->pMessageString = eth_text::Fatal_Ethernet_Error;
      break;
  }
  pAlarm->InitialToneID = TONE_GENERAL_ALERT;
  pAlarm->ReminderToneID = TONE_USE_CUSTOM;
  L_MBOX_Send(M_ALARM, pAlarm, NORMAL_PRIORITY, 0);
}

// Turns a network event into flags, items and alarms. The failure events mark the interface down
// before the alarm goes out, except the connection fault, which leaves the interface flag alone.
void T_ETHERNET_vHandleEvent(U32 u32Event) {
  switch (u32Event) {
    case ETHERNET_EVENT_DHCP_UP:
      s_vInterface(TRUE);
      break;
    case ETHERNET_EVENT_DHCP_DOWN: {
      s_vInterface(FALSE);
      BOOLEAN bDhcp = TRUE, bValid = FALSE;
      // Losing DHCP means nothing to a unit with a static address, so its interface is reported up
      // again. If "SIPD" is missing or invalid, dynamic addressing is assumed and the interface
      // stays down.
      if (H_DATABASE_bFetchBoolean(FCID("SIPD"), &bDhcp, &bValid, nullptr) && bValid && !bDhcp) s_vInterface(TRUE);
      break;
    }
    case ETHERNET_EVENT_ADDRESS_READY:
      s_vAddressReady();
      break;
    // A lost link takes away the address but does not mark the interface down.
    case ETHERNET_EVENT_ADDRESS_DOWN:
    case ETHERNET_EVENT_NETLINK_DOWN:
      s_vAddressDown();
      break;
    case ETHERNET_EVENT_NETLINK_UP:
      // The discovery client announces the address when its once-a-second look sees the network
      // come up; a link that was down for less than a second never looks down to it. The link
      // coming back with its address is the announcement then.
      if (!s_bAddressReady.load() && T_ETHERNET_bIsAddressReady()) {
        s_vAddressReady();
      }
      break;
    case ETHERNET_EVENT_DHCP_ERROR:
      s_vInterface(FALSE);
      T_ETHERNET_vAlarm(DHCP_ERROR_ALARM);
      break;
    case ETHERNET_EVENT_IP_CONFLICT:
      s_vInterface(FALSE);
      T_ETHERNET_vAlarm(IP_ADDRESS_CONFLICT_ALARM);
      break;
    case ETHERNET_EVENT_MAC_CONFLICT:
      s_vInterface(FALSE);
      T_ETHERNET_vAlarm(MAC_ADDRESS_CONFLICT_ALARM);
      break;
    case ETHERNET_EVENT_SETUP_ERROR:
      s_vInterface(FALSE);
      T_ETHERNET_vAlarm(IP_SETUP_ERROR_ALARM);
      break;
    case ETHERNET_EVENT_CONNECTION_FAULT:
      T_ETHERNET_vAlarm(ETHERNET_CONNECTION_FAULT_ALARM);
      break;
    case ETHERNET_EVENT_FATAL_ERROR:
      s_vInterface(FALSE);
      T_ETHERNET_vAlarm(FATAL_ETHERNET_ERROR_ALARM);
      break;
    default:
      break;
  }
}

// More than a query: it first brings the address flag in line with the real state. That may tell
// watchers and, the first time an address is seen, build the menus under RES_NET_DIALOG.
BOOLEAN T_ETHERNET_bIsSystemInNetworkMode(void) {
  if (T_ETHERNET_bIsAddressReady()) {
    s_vAddressReady();
  } else {
    s_vAddressDown();
  }
  return T_ETHERNET_eSystemDataMode() == e_SystemNetworkMode;
}

void T_ETHERNET_vFirstStart(void) { H_DATABASE_bUpdateValueU32(FCID("SSFB"), 31, P_NORMAL); }

// Null removes the item; any other text becomes its label. The pointer is kept, not a copy, so the
// text must live as long as the item is registered.
void T_ETHERNET_vRegisterUnitNameItem(const char* pcLabel) {
  if (pcLabel == nullptr) {
    NET_SEAM(U_MENU_bUnregisterMainMenuItem)(s_saUnitName, eth_text::Network);
    return;
  }
  s_saUnitName[0] = pcLabel;
  NET_SEAM(U_MENU_bRegisterMainActionMenu)(
      s_saUnitName, eth_text::Network, MENU_UNIT_NAME, T_ETHERNET_vUnitNameSetup, FALSE, M_BASIC);
}

void T_ETHERNET_vRegisterNetworkMenus(BOOLEAN bNetworkEnable) {
  // Static, so that both tables outlive this call, whatever the menu keeps of them.
  static const DB_TEXT_TABLE s_choices[2] = {eth_text::Off, eth_text::On};
  static const U32 s_values[2] = {0, 1};
  if (bNetworkEnable) {
    // The name is read before the item is registered, because the label points at this buffer.
    T_ETHERNET_vGetUnitName(s_sSavedName, THIS_UNIT_NAME);
    s_saUnitName[0] = s_sSavedName;
    NET_SEAM(U_MENU_bRegisterTab)(eth_text::Network, NETWORK_TAB_PRIORITY, &NetworkTab_icon,
                                                      M_BASIC);
    NET_SEAM(U_MENU_bRegisterMainActionMenu)(
        s_saUnitName, eth_text::Network, MENU_UNIT_NAME, T_ETHERNET_vUnitNameSetup, FALSE, M_BASIC);
    NET_SEAM(U_MENU_bRegisterMainActionMenu)(
        eth_text::Network_Source_Setup, eth_text::Network, MENU_NETWORK_SOURCE_SETUP, T_ETHERNET_vNetworkSourceSetup,
        FALSE, M_BASIC);
    // The selector works directly on item "SEND", with 0 for Off and 1 for On.
    NET_SEAM(U_MENU_bRegisterMainSelectorMenu)(
        eth_text::Share_Waypoints, eth_text::Network, MENU_SHARE_NAVIGATION_DATA, FCID("SEND"), 2, s_choices, s_values,
        M_BASIC);
    s_bMenusRegistered.store(TRUE);
  } else {
    auto unregisterItem = NET_SEAM(U_MENU_bUnregisterMainMenuItem);
    // Taken apart in the opposite order to the build: the items go before the tab that holds them.
    unregisterItem(s_saUnitName, eth_text::Network);
    unregisterItem(eth_text::Network_Source_Setup, eth_text::Network);
    unregisterItem(eth_text::Share_Waypoints, eth_text::Network);
    NET_SEAM(U_MENU_bUnregisterTab)(eth_text::Network);
    s_bMenusRegistered.store(FALSE);
  }
}

void T_ETHERNET_vSetupNetworkMenus(void) {
  // T_ETHERNET_vSetDefaults calls this with RES_NET_DIALOG already held, so the mutex has to allow
  // one task to lock it twice.
  L_MUTEX_LockWait(RES_NET_DIALOG);
  if (!s_bEthernetLinkFound.load()) {
    T_ETHERNET_vRegisterNetworkMenus(FALSE);
  } else {
    // The local sources are listed before the saved selections are restored, and the menus come
    // last, so they open onto complete lists.
    T_ETHERNET_vSetupLocalSonarSources();
    T_ETHERNET_vSetupLocalTempSources();
    T_ETHERNET_vSetupLocalGPSSources();
    T_ETHERNET_vRestoreSavedSources();
    T_ETHERNET_vRegisterNetworkMenus(TRUE);
  }
  L_MUTEX_Unlock(RES_NET_DIALOG);
}

// Runs at startup with FALSE and on a factory reset with TRUE. The priority p makes the
// difference: P_NORMAL overwrites the stored settings, while P_DEFAULT_SETTING supplies a value to
// fall back on. The numbered steps depend on their order, as the link-found flag from step 2
// decides about the menus in step 9.
void T_ETHERNET_vSetDefaults(BOOLEAN bForceFactoryDefaults) {
  L_MUTEX_LockWait(RES_NET_DIALOG);
  const U32 p = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
  // 1. The default unit name: date code, line number and serial, 12 characters kept. The
  // numbers are signed, as in every other serial-number text of the unit, so the unset value
  // 0xFFFFFFFF of an unserialised unit reads -1 in each field ("-00001-1-001").
  U32 u32Date = 0, u32Line = 0, u32Serial = 0;
  H_DATABASE_bFetchU32(FCID("SEDU"), &u32Date, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("SEIU"), &u32Line, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("SENU"), &u32Serial, nullptr, nullptr);
  // Room for three signed 32-bit numbers of up to 11 characters each, and the terminator.
  char name[3 * 11 + 1] = {};
  std::snprintf(name, sizeof name, "%06d%02d%04d", static_cast<int>(u32Date), static_cast<int>(u32Line),
                static_cast<int>(u32Serial));
  U32 words[3] = {};
  for (int i = 0; i < 12; i++) words[i / 4] |= static_cast<U32>(static_cast<U8>(name[i])) << (24 - 8 * (i % 4));
  U32 u32Set = 0;
  H_DATABASE_bFetchU32(FCID("SSET"), &u32Set, nullptr, nullptr);
  const FOURCHARID ids[3] = {FCID("SUN0"), FCID("SUN1"), FCID("SUN2")};
  for (int i = 0; i < 3; i++) {
    // While "SSET" is 0 the generated name also becomes the current one. Otherwise it changes only
    // the default and the current name stays.
    if (u32Set == 0) H_DATABASE_bUpdateValueU32(ids[i], words[i], P_NORMAL);
    H_DATABASE_bUpdateValueU32(ids[i], words[i], P_DEFAULT_SETTING);
  }
  // 2. Whether a network was found before.
  H_DATABASE_bUpdateValueBoolean(FCID("SFEF"), FALSE, p);
  BOOLEAN bFound = FALSE, bValid = FALSE;
  // Read back after the write above: at a normal start a remembered TRUE survives the default, and
  // after a factory reset the answer is FALSE.
  s_bEthernetLinkFound.store(H_DATABASE_bFetchBoolean(FCID("SFEF"), &bFound, &bValid, nullptr) && bValid && bFound);
  // 3.
  H_DATABASE_bUpdateValueU32(FCID("ITMC"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, p);
  // 4. The menu and dialog state.
  T_ETHERNET_vResetMenuState();
  // 5-6. The tab table and the emptied source lists.
  T_ETHERNET_vInitTabTable();
  // 7. A factory reset forgets every saved selection.
  if (bForceFactoryDefaults) {
    // Sets the same "nothing saved" mark that s_vHandleNewData tests for. The capability item is
    // cleared for the first four tabs only.
    for (U32 tab = 0; tab < 9; tab++) {
      const ETH_TAB_MENU_CTRL* t = T_ETHERNET_pTab(tab);
      H_DATABASE_bUpdateValueU32(t->fcid, 0xFFFFFFFF, P_NORMAL);
      H_DATABASE_bUpdateValueU32(t->info, 0xFFFFFFFF, P_NORMAL);
      if (tab < 4) H_DATABASE_bUpdateValueU32(t->capabilitiesFcid, 0, P_NORMAL);
    }
  }
  // 8.
  if (s_bEthernetLinkFound.load() || T_ETHERNET_bIsAddressReady()) {
    // An address that is present now counts as a found network even if none was remembered. This
    // also puts back "SFEF" after a factory reset has just cleared it.
    s_bEthernetLinkFound.store(TRUE);
    if (s_bMayRememberNetwork()) H_DATABASE_bUpdateValueBoolean(FCID("SFEF"), TRUE, P_NORMAL);
  }
  // 9.
  T_ETHERNET_vSetupNetworkMenus();
  NET_SEAM(T_ETHBCAST_vRestoreDefault)();
  if (bForceFactoryDefaults) H_DATABASE_bUpdateValueBoolean(FCID("SGPD"), FALSE, P_NORMAL);
  L_MUTEX_Unlock(RES_NET_DIALOG);
  // 10. The lists were emptied: the sources other units already offer go back in (after the
  // restored selections, as when they are found), outside the lists' lock.
  if (s_bEthernetLinkFound.load()) T_SLP_CLIENT_vReenterDirectorySources();
}

// Prepares the task and returns FALSE if it is not to run. The mailbox is published first, then
// the defaults are written, then the registrations are made, and last comes the state built on
// them.
BOOLEAN T_ETHERNET_bStart(void) {
  // The menus' and dialogs' draws read the task's menu state: they draw under RES_NET_DIALOG.
  for (DRAW_FUNCTION* pfnDraw : {T_ETHERNET_vDrawDialogMenu, T_ETHERNET_vDrawNetSourceMenu, T_ETHERNET_vDrawEditUnitName})
    U_VIEW_bNameDrawLock(pfnDraw, RES_NET_DIALOG);
  BOOLEAN bTested = FALSE;
  BOOLEAN bHaveTested = H_DATABASE_bFetchBoolean(FCID("SITP"), &bTested, nullptr, nullptr);
  // When both "SITP" and "SICE" are TRUE, eth0 is taken down and the task ends itself. The FALSE
  // keeps T_ETHERNET_vMain out of its loop should the terminate call return.
  if (bHaveTested && bTested && s_bFetchTrue("SICE")) {
    s_vRunIf("/sbin/ifdown");
    NET_SEAM(L_TASK_Terminate)(0);
    return FALSE;
  }
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_ETHERNET_vMain", static_cast<long>(syscall(SYS_gettid)));
  // Publishes the mailbox under "TETH". A TRUE result is taken to mean that another owner is
  // registered, and the unit is reset rather than run with two.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TETH"), M_ETHERNET, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    s_vFatal(860, "Somebody else registered the Ethernet Task Maibox");
  }
  H_DATABASE_bUpdateValueBoolean(FCID("IELK"), FALSE, P_DEFAULT_SETTING);
  H_DATABASE_bUpdateValueBoolean(FCID("IEIF"), FALSE, P_DEFAULT_SETTING);
  H_DATABASE_bUpdateValueBoolean(FCID("IERD"), FALSE, P_DEFAULT_SETTING);
  H_DATABASE_bUpdateValueBoolean(FCID("SSET"), FALSE, P_DEFAULT_SETTING);
  s_vDeriveMacTail();
  H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), TRUE, P_DEFAULT_SETTING);
  H_DATABASE_bUpdateValueU32(FCID("SIPA"), 0, P_DEFAULT_SETTING);
  H_DATABASE_bUpdateValueU32(FCID("SIPM"), 0, P_DEFAULT_SETTING);
  H_DATABASE_bUpdateValueU32(FCID("SIPG"), 0, P_DEFAULT_SETTING);
  // The flags start from the saved items SCFE, SCIE and SCJE, FALSE where one cannot be read.
  // Later changes arrive through YCFE, YCIE and YCJE, which are registered below.
  BOOLEAN b2D = FALSE, bDI = FALSE, bSI = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SCFE"), &b2D, nullptr, nullptr);
  H_DATABASE_bFetchBoolean(FCID("SCIE"), &bDI, nullptr, nullptr);
  H_DATABASE_bFetchBoolean(FCID("SCJE"), &bSI, nullptr, nullptr);
  T_ETHERNET_vSetChirpFlags(b2D, bDI, bSI);
  for (const char* id : {"YCFE", "YCIE", "YCJE"}) {
    H_DATABASE_bRegisterForDataWithConditions(ETH_FCID(id), M_ETHERNET, TRUE, FALSE, FALSE);
  }
  for (const char* id : {"MST1", "MST2", "MST3", "MST4"}) H_DATABASE_bUpdateValueU32(ETH_FCID(id), 0, P_NORMAL);
  // The first-boot timer belongs to this task: only its owner may stop or release it.
  s_pSonarDefaultSettingTimer = L_TIMER_Allocate();
  // Blocks until the temperature side signals, so the sources are not registered or listed before
  // that.
  NET_SEAM(L_SEMA_Wait)(SEMA_TEMP_INIT);
  for (const char* id : {"GPSE", "GPSI", "ITXD", "SSEN", "IFTS", "IFTA", "SLNG"}) {
    H_DATABASE_bRegisterForDataWithConditions(ETH_FCID(id), M_ETHERNET, TRUE, FALSE, FALSE);
  }
  for (const char* id : {"ELPM", "ENPM", "UGPS"}) {
    H_DATABASE_bRegisterForDataWithConditions(ETH_FCID(id), M_ETHERNET, TRUE, FALSE, TRUE);
  }
  U32 u32Mask = 0;
  // Reads the present mask, so that it does not stay 0 until the first change is reported.
  if (H_DATABASE_bFetchU32(FCID("ELPM"), &u32Mask, nullptr, nullptr)) s_u32LocalPingMask.store(u32Mask);
  u32Mask = 0;
  if (H_DATABASE_bFetchU32(FCID("ENPM"), &u32Mask, nullptr, nullptr)) s_u32NetworkPingMask.store(u32Mask);
  T_ETHERNET_vSetDefaults(FALSE);
  // Read again, because T_ETHERNET_vSetDefaults may just have written a new name.
  T_ETHERNET_vGetUnitName(s_sSavedName, THIS_UNIT_NAME);
  U32 u32Local = 0;
  if (s_bFetchTrue("SSEN") &&
      NET_SEAM(T_STARTUP_bIsSonarTransducerDetected)()) {
    static const U32 bits[3] = {1, 2, 4};
    for (U32 kind = 0; kind < 3; kind++) {
      // Each kind that switches to the local sonar adds its bit: kinds 0 and 2 give 1 + 4 = 5.
      if (NET_SEAM(T_N_PING_vSwitchToLocalSonar)(kind)) u32Local |= bits[kind];
    }
  }
  // Replaces the mask read from "ELPM" above. It is 0 when "SSEN" is not TRUE or no transducer is
  // detected.
  s_u32LocalPingMask.store(u32Local);
  // Registered before the view is read, so a change between the two steps still arrives as a
  // message.
  H_DATABASE_bRegisterForDataWithConditions(FCID("CVEW"), M_ETHERNET, TRUE, FALSE, FALSE);
  s_eCurrentView.store(U_VIEW_eCurrentView());
  return TRUE;
}

void T_ETHERNET_vFirstBootTick(void) {
  // Nothing to do without an armed deadline, or once the shutdown has released the timer.
  if (!T_ETHERNET_bFirstBootActive() || s_pSonarDefaultSettingTimer == nullptr) return;
  // A source list armed a deadline: the timer (this task's) ticks every second until none is.
  if (L_TIMER_GetRemaining(s_pSonarDefaultSettingTimer) == 0) {
    L_TIMER_Start(s_pSonarDefaultSettingTimer, 1000, 1000, SEMA_XDUCER_DETECT_FIRSTBOOT);
  }
  if (!T_ETHERNET_bFirstBootCheck()) L_TIMER_Stop(s_pSonarDefaultSettingTimer);
}

// Handles one message and gives its memory back at the end, for unknown commands too. The handlers
// must therefore not keep the pointer or anything inside it.
void T_ETHERNET_vHandleMessage(GENERIC_MESSAGE* pMessage) {
  switch (pMessage->Cmd) {
    case CMD_ID_SHUTDOWN:
      s_vShutdown();
      break;
    case CMD_ID_NEW_DATA:
      s_vHandleNewData(reinterpret_cast<MESSAGE_NEW_DATA*>(pMessage));
      break;
    case CMD_ID_RESET_POS:
      H_DATABASE_bUpdateValueU32(FCID("SNID"), 0, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("SSFB"), 31, P_NORMAL);
      // The full factory reset: the forced defaults overwrite stored settings and forget the saved
      // sources.
      T_ETHERNET_vSetDefaults(TRUE);
      break;
    case CMD_ID_KEY_CHANGE:
      T_ETHERNET_vHandleKeys(reinterpret_cast<MSG_KEY_CHANGE*>(pMessage));
      break;
    case CMD_ID_ETHERNET_EVENT:
      T_ETHERNET_vHandleEvent(reinterpret_cast<MSG_ETHERNET_EVENT*>(pMessage)->eEvent);
      break;
    case CMD_ID_SAVE_IP_SETUP:
      s_vHandleSave(reinterpret_cast<MSG_SAVE_IP_SETUP*>(pMessage));
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
}

void T_ETHERNET_vMain(void) {
  if (!T_ETHERNET_bStart()) return;
  // The trailing 0 ends the list.
  static const SEMA waitList[] = {SEMA_MBOX_ETHERNET, SEMA_XDUCER_DETECT_FIRSTBOOT, 0};
  for (;;) {
    SEMA sema = L_SEMA_WaitMultiple(waitList);
    if (sema == SEMA_MBOX_ETHERNET) {
      // Empties the mailbox on each wake-up, so messages that piled up are handled in one go. A
      // wake-up that finds it already empty does no harm, since the null result ends the loop.
      while (void* pMessage = L_MBOX_Receive(M_ETHERNET)) {
        T_ETHERNET_vHandleMessage(static_cast<GENERIC_MESSAGE*>(pMessage));
      }
    } else if (sema == SEMA_XDUCER_DETECT_FIRSTBOOT) {
      T_ETHERNET_vFirstBootTick();
    }
  }
}
