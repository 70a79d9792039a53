/*
 * Surveys the equipment on the local Ethernet into one fixed table keyed by MAC text and serves
 * that table as display strings. A survey clears the found marks, takes in the client entries of
 * the service directory, questions the head units among them, adds motor, gateway and radar, and
 * finally turns found marks into alive marks. Answers do not return to the asking code:
 * T_SLP_CLIENT_vSetRemoteDeviceInfo stores them by IP address while the survey sleeps, so the lock
 * must be free during those waits. Readers by index copy an entry under the lock and format the
 * copy. A software version of 0 means no answer yet and turns their texts into dashes.
 */
#include "net/t_slp_client_devices.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "board/host/host_netif.h"
#include "board/host/hostcmd.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/log_me.h"
#include "core/net/u_service.h"
#include "core/net/u_service_directory.h"
#include "net/net_seams.h"
#include "net/t_ethernet.h"
#include "net/t_fcidserver.h"
#include "net/t_net_services.h"

namespace {

constexpr const char* MAC_NONE = "--:--:--:--:--:--";
constexpr const char* IP_NONE = "-.-.-.-";


// The list and the gateway address: the survey's thread and the item-server task.
std::recursive_mutex s_lock;
// Only the first s_u32ConnectedDevices slots are valid. Callers address devices by slot index, so
// a removal shifts the index of the devices behind it.
NET_DEVICE_INFO_FOR_BT s_ConnectedDeviceInfo[NET_DEVICE_MAX];
U32 s_u32ConnectedDevices = 0;
// 17 characters and the terminator; empty means that the last search found no gateway.
char s_cNMEA2KIP[18] = {};

// Bounded, terminated copy.
void s_vCopy(char* pcOut, size_t nSize, const char* pcIn) {
  if (nSize == 0) return;
  std::snprintf(pcOut, nSize, "%s", pcIn != nullptr ? pcIn : "");
}

// A dotted IPv4 text ("10.231.3.1"), first number into the highest byte.
BOOLEAN s_bDottedAddress(const char* pcText, U32* pu32Address) {
  if (pcText == nullptr || std::strlen(pcText) > 15) return FALSE;
  in_addr a{};
  if (inet_pton(AF_INET, pcText, &a) != 1) return FALSE;
  if (pu32Address != nullptr) *pu32Address = ntohl(a.s_addr);
  return TRUE;
}

// Six hex pairs separated by ":".
BOOLEAN s_bMacText(const char* pcText, U8 au8Mac[6]) {
  // Six pairs and five colons make 17 characters, so the fixed offsets below stay inside the text.
  if (pcText == nullptr || std::strlen(pcText) != 17) return FALSE;
  for (int i = 0; i < 6; i++) {
    U32 value = 0;
    for (int k = 0; k < 2; k++) {
      char c = pcText[i * 3 + k];
      // Both letter cases are accepted; 16 marks a character that is no hex digit.
      U32 digit = c >= '0' && c <= '9' ? static_cast<U32>(c - '0')
                  : c >= 'a' && c <= 'f' ? static_cast<U32>(c - 'a' + 10)
                  : c >= 'A' && c <= 'F' ? static_cast<U32>(c - 'A' + 10)
                                         : 16u;
      if (digit > 15) return FALSE;
      value = value * 16 + digit;
    }
    // Pair i starts at offset 3*i and its colon sits at 3*i+2, that is at 2, 5, 8, 11 and 14. The
    // last pair has none.
    if (i < 5 && pcText[i * 3 + 2] != ':') return FALSE;
    au8Mac[i] = static_cast<U8>(value);
  }
  return TRUE;
}

// A decimal attribute within 32 bits.
BOOLEAN s_bDecimal(const std::string& text, U32* pu32Value) {
  // The limit of 10 digits also keeps std::stoull from throwing: 9999999999 fits 64 bits and is
  // then refused by the 32-bit check. On failure the caller's value stays as it was, so callers
  // preset their default.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return FALSE;
  unsigned long long value = std::stoull(text);
  if (value > 0xFFFFFFFFull) return FALSE;
  *pu32Value = static_cast<U32>(value);
  return TRUE;
}

// Moves the parsed attribute into a std::string and frees the parser's buffer, so callers own
// nothing that needs freeing. On FALSE the string keeps its former content.
BOOLEAN s_bAttribute(const char* pcEntry, const char* pcKey, std::string* pValue) {
  char* pcValue = nullptr;
  if (!SERVICE_bParseAttribute(pcEntry, pcKey, &pcValue) || pcValue == nullptr) return FALSE;
  *pValue = pcValue;
  H_MEMORY_vFree(pcValue);
  return TRUE;
}

// TRUE needs a successful fetch, a valid item and a true value; an item that is not set counts as
// switched off.
BOOLEAN s_bItemBoolean(FOURCHARID id) {
  BOOLEAN b = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(id, &b, &bValid, nullptr) && bValid && b ? TRUE : FALSE;
}
// An absent or invalid item reads as 0, which callers cannot tell from a stored 0.
U32 s_u32Item(FOURCHARID id) {
  U32 u32 = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(id, &u32, &bValid, nullptr) && bValid ? u32 : 0;
}

// The index of the device with this MAC text, appended when missing; -1 when the list is full.
int s_nFindOrAdd(const char* pcMac, BOOLEAN* pbAdded) {
  log_me("[%d]%s: looking for mac %s", __LINE__, "T_SLP_CLIENT_vFindConnectedDevices", pcMac);
  if (pbAdded != nullptr) *pbAdded = FALSE;
  for (U32 i = 0; i < s_u32ConnectedDevices; i++) {
    // The key is compared as text, so upper and lower case hex digits make different devices.
    if (std::strcmp(s_ConnectedDeviceInfo[i].cMAC, pcMac) == 0) return static_cast<int>(i);
  }
  if (s_u32ConnectedDevices >= NET_DEVICE_MAX) return -1;
  NET_DEVICE_INFO_FOR_BT& e = s_ConnectedDeviceInfo[s_u32ConnectedDevices];
  // A slot freed by s_vRemove still holds its old content, so it is cleared before reuse. The new
  // entry starts as DEVICE_UNKNOWN and not found.
  e = NET_DEVICE_INFO_FOR_BT{};
  s_vCopy(e.cMAC, sizeof e.cMAC, pcMac);
  if (pbAdded != nullptr) *pbAdded = TRUE;
  // Returns the count before the increment: with 3 devices listed the new one gets index 3 and the
  // count becomes 4.
  return static_cast<int>(s_u32ConnectedDevices++);
}

// Closes the gap by moving the later entries down one place, which keeps their order. The caller
// holds s_lock and passes an index below the count.
void s_vRemove(U32 u32Index) {
  for (U32 i = u32Index; i + 1 < s_u32ConnectedDevices; i++) s_ConnectedDeviceInfo[i] = s_ConnectedDeviceInfo[i + 1];
  s_u32ConnectedDevices--;
}

// One "client" entry of the directory.
void s_vSurveyEntry(const char* pcEntry, U32 u32OwnMac) {
  std::string mac, name, model, address, value;
  if (!s_bAttribute(pcEntry, "macaddress", &mac)) return;
  U8 au8Mac[6];
  if (!s_bMacText(mac.c_str(), au8Mac)) {
    log_me("[%d]%s: bad mac %.20s", __LINE__, "T_SLP_CLIENT_vFindConnectedDevices", mac.c_str());
    return;
  }
  // Skips this unit's own entry. Only the last three MAC bytes are compared, since "SMAC" is used
  // as a 24-bit id: a MAC ending in 0A:0B:0C gives 0x0A0B0C.
  if ((static_cast<U32>(au8Mac[3]) << 16 | static_cast<U32>(au8Mac[4]) << 8 | au8Mac[5]) == u32OwnMac) return;
  BOOLEAN bName = s_bAttribute(pcEntry, "unitname", &name);
  // Units whose name contains one of these texts are kept off the list. An entry stored earlier
  // under the same MAC is taken out too, for instance after the unit was renamed.
  if (bName && (name.find("MERAN") != std::string::npos || name.find("QAVO") != std::string::npos)) {
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    for (U32 i = 0; i < s_u32ConnectedDevices; i++) {
      if (mac == s_ConnectedDeviceInfo[i].cMAC) s_vRemove(i);
    }
    return;
  }
  U32 u32Model = 0;
  if (s_bAttribute(pcEntry, "unitmodel", &model)) s_bDecimal(model, &u32Model);
  // Models 46 to 48 are listed with MAC, name and model number only. They may lack an address, and
  // as their type is not set here, a new one stays DEVICE_UNKNOWN and is never questioned.
  const BOOLEAN bNothingMore = u32Model >= 46 && u32Model <= 48 ? TRUE : FALSE;
  U32 u32Address = 0;
  BOOLEAN bAddress = s_bAttribute(pcEntry, "address", &address);
  if (!bNothingMore && (!bAddress || !s_bDottedAddress(address.c_str(), &u32Address))) {
    log_me("[%d]%s: bad address %.20s", __LINE__, "T_SLP_CLIENT_vFindConnectedDevices", address.c_str());
    return;
  }

  // Taken only after the attributes are parsed and checked, so a rejected entry leaves the list
  // untouched. It is held to the end because e refers into the shared array.
  std::lock_guard<std::recursive_mutex> guard(s_lock);
  int n = s_nFindOrAdd(mac.c_str(), nullptr);
  if (n < 0) return;
  NET_DEVICE_INFO_FOR_BT& e = s_ConnectedDeviceInfo[n];
  e.bFound = TRUE;
  // Without a "unitname" the name from an earlier survey stays.
  if (bName) s_vCopy(e.cUnitName, sizeof e.cUnitName, name.c_str());
  e.u32UnitModel = u32Model;
  e.cModel[0] = '\0';
  if (u32Model == 24 || u32Model == 49) {
    log_me("[%d]%s: add (accessory)", __LINE__, "T_SLP_CLIENT_vFindConnectedDevices");
    e.eDeviceType = DEVICE_ACCESSORY;
    if (u32Model == 24) {
      s_vCopy(e.cModel, sizeof e.cModel, "Orbiview");
    } else {
      s_vCopy(e.cModel, sizeof e.cModel, "ethernet switch");
      U32 u32Version = 0;
      if (s_bAttribute(pcEntry, "version", &value)) s_bDecimal(value, &u32Version);
      // The switch reports version and serial number in its directory entry, because the item
      // requests go to head units only. A missing or malformed version is stored as 0.
      e.u32SoftwareVersion = u32Version;
      if (s_bAttribute(pcEntry, "serialnum", &value)) s_vCopy(e.cSerial, sizeof e.cSerial, value.c_str());
    }
  } else if (bNothingMore) {
    return;
  } else {
    e.eDeviceType = DEVICE_CONTROL_HEAD;
    s_vCopy(e.cModel, sizeof e.cModel, "UNKNOWN");
    // Below 70 the number itself selects the model name. From 70 on the entry brings its own name
    // in "modelstring" and its number in "m2", which replaces the 70 or higher; without a usable
    // "m2" the number becomes 0. "UNKNOWN" remains when neither way gives a name.
    if (u32Model < 70) {
      const char* pcName = T_ETHERNET_vGetModelFromEnum(u32Model);
      if (pcName != nullptr) s_vCopy(e.cModel, sizeof e.cModel, pcName);
    } else {
      U32 u32M2 = 0;
      e.u32UnitModel = s_bAttribute(pcEntry, "m2", &value) && s_bDecimal(value, &u32M2) ? u32M2 : 0;
      if (s_bAttribute(pcEntry, "modelstring", &value)) s_vCopy(e.cModel, sizeof e.cModel, value.c_str());
    }
  }
  s_vCopy(e.cIP, sizeof e.cIP, address.c_str());
  e.u32IPAddress = u32Address;
}

// A device found by address and MAC outside the directory (motor, gateway, radar).
void s_vAddOther(const char* pcMac, const char* pcIP, U32 u32Address, const char* pcModel) {
  std::lock_guard<std::recursive_mutex> guard(s_lock);
  int n = s_nFindOrAdd(pcMac, nullptr);
  if (n < 0) return;
  NET_DEVICE_INFO_FOR_BT& e = s_ConnectedDeviceInfo[n];
  s_vCopy(e.cIP, sizeof e.cIP, pcIP);
  e.u32IPAddress = u32Address;
  s_vCopy(e.cModel, sizeof e.cModel, pcModel);
  e.bFound = TRUE;
}

// Sends one request and gives the peer NET_DEVICE_WAIT_MS to answer. Nothing is returned: the
// caller must not hold s_lock here, or the answer could not be stored, and reads the entry again
// afterwards.
void s_vAsk(FOURCHARID fcid, U32 u32IP) {
  T_FCIDSERVER_vRequestData(fcid, u32IP);
  NET_SEAM(L_CLOCK_Sleep)(NET_DEVICE_WAIT_MS);
}

// Step 3 for one head unit.
void s_vAskHeadUnit(U32 u32Index) {
  U32 u32IP = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    NET_DEVICE_INFO_FOR_BT& e = s_ConnectedDeviceInfo[u32Index];
    // Old values are wiped first, so a unit that no longer answers shows dashes and not its last
    // readings. The address is copied out for use without the lock.
    e.u32SoftwareVersion = e.u32SEDU = e.u32SEIU = e.u32SENU = 0;
    e.fVolt = 0.0f;
    e.u32Time = 0;
    e.bHasTemp = e.bHasSpeed = e.bBTRemote = e.bBTRemoteDongle = FALSE;
    e.u32GPSInternal = e.u32GPSExternal = 0;
    u32IP = e.u32IPAddress;
  }
  for (FOURCHARID item : {FCID("SFVR"), FCID("SEDU"), FCID("SEIU"), FCID("SENU"), FCID("IVLT"), FCID("SAGE")}) {
    s_vAsk(item, u32IP);
  }
  BOOLEAN bAskInternal = FALSE;
  {
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    NET_DEVICE_INFO_FOR_BT& e = s_ConnectedDeviceInfo[u32Index];
    // Must follow the waits for "SEDU", "SEIU" and "SENU", whose answers are its parts. Padding
    // gives 12 digits for parts within their widths: 1234, 5 and 67 become "001234050067".
    std::snprintf(e.cSerial, sizeof e.cSerial, "%06d%02d%04d", static_cast<int>(e.u32SEDU), static_cast<int>(e.u32SEIU),
                  static_cast<int>(e.u32SENU));
  }
  s_vAsk(FCID("GPSC"), u32IP);
  {
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    // The internal GPS is asked for only when no external one was reported. With it a unit takes
    // 12 requests, about 3.6 s of waiting; without it 11.
    bAskInternal = s_ConnectedDeviceInfo[u32Index].u32GPSExternal == 0 ? TRUE : FALSE;
  }
  if (bAskInternal) s_vAsk(FCID("IPFI"), u32IP);
  for (FOURCHARID item : {FCID("ITMP"), FCID("ISTW"), FCID("IBTR"), FCID("IBTD")}) s_vAsk(item, u32IP);
}

}  // namespace

void T_SLP_CLIENT_vResetDevices(void) {
  std::lock_guard<std::recursive_mutex> guard(s_lock);
  s_u32ConnectedDevices = 0;
  std::memset(s_ConnectedDeviceInfo, 0, sizeof s_ConnectedDeviceInfo);
  s_cNMEA2KIP[0] = '\0';
}

// Runs must not overlap: the found marks are shared, and a second run would clear those the first
// has set.
void T_SLP_CLIENT_vFindConnectedDevices(void) {
  {
    std::lock_guard<std::recursive_mutex> guard(s_lock);
    for (U32 i = 0; i < s_u32ConnectedDevices; i++) s_ConnectedDeviceInfo[i].bFound = FALSE;
  }
  // Head units and accessories: the "client" entries of the global directory, copied out.
  const U32 u32OwnMac = s_u32Item(FCID("SMAC"));
  std::vector<std::string> entries;
  if (ServiceDirectoryType* pGlobal = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory()) {
    ServiceDirectoryType* pClients =
        U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(pGlobal, "(service=client)", "(instance=base)", nullptr);
    // The match list is a separate object, so the global directory is given back before the
    // entries are read. The texts are copied as well, because they are parsed after the list is
    // freed.
    U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(pGlobal);
    for (U32 i = 0; i < U_SERVICE_DIRECTORY_u32GetNumberOfItems(pClients); i++) {
      const char* pcEntry = U_SERVICE_DIRECTORY_u32GetItem(pClients, i);
      if (pcEntry != nullptr) entries.emplace_back(pcEntry);
    }
    U_SERVICE_DIRECTORY_vFree(pClients);
  }
  for (const std::string& entry : entries) s_vSurveyEntry(entry.c_str(), u32OwnMac);

  // Every head unit found: its values from its item server.
  for (U32 i = 0; i < NET_DEVICE_MAX; i++) {
    BOOLEAN bAsk = FALSE;
    {
      std::lock_guard<std::recursive_mutex> guard(s_lock);
      if (i >= s_u32ConnectedDevices) break;
      bAsk = s_ConnectedDeviceInfo[i].eDeviceType == DEVICE_CONTROL_HEAD && s_ConnectedDeviceInfo[i].bFound;
    }
    if (bAsk) s_vAskHeadUnit(i);
  }

  // The trolling motor.
  const U32 u32MotorIP = s_u32Item(FCID("IPIP"));
  // "IPIP" holds the address with the first number in the highest byte, as the text below shows:
  // 0x0AE70301 becomes 10.231.3.1.
  if (s_bItemBoolean(FCID("IPUF")) && u32MotorIP != 0) {
    char acMac[20] = {}, acIP[20] = {};
    std::snprintf(acIP, sizeof acIP, "%u.%u.%u.%u", u32MotorIP >> 24 & 0xFF, u32MotorIP >> 16 & 0xFF,
                  u32MotorIP >> 8 & 0xFF, u32MotorIP & 0xFF);
    // The query writes placeholders over the text it was given when it fails; the list keeps
    // the address.
    char acQueried[20];
    std::memcpy(acQueried, acIP, sizeof acQueried);
    T_SLP_CLIENT_vFindDeviceMacByIP(acMac, u32MotorIP, acQueried, TRUE);
    s_vAddOther(acMac, acIP, u32MotorIP, "Vectro");
  }

  // The NMEA 2000 gateway, by its accessory service.
  if (s_bItemBoolean(FCID("SNID"))) {
    SLPHandle h = nullptr;
    if (NET_SEAM(SLPOpen)("en", SLP_FALSE, &h) == SLP_OK) {
      {
        std::lock_guard<std::recursive_mutex> guard(s_lock);
        // Cleared before the search, so a gateway that has gone does not come back with the
        // address of an earlier run.
        s_cNMEA2KIP[0] = '\0';
      }
      // The handle was opened as synchronous, so the callback has run for the results by the time
      // this returns and the address can be read at once. The lock is not held during the network
      // search.
      NET_SEAM(SLPFindSrvs)(h, "service:ethacc.quellwave", "", "", T_SLP_CLIENT_bSLPSearchCallback,
                                           nullptr);
      char acIP[20] = {};
      T_SLP_CLIENT_vGatewayAddress(acIP);
      if (acIP[0] != '\0') {
        char acMac[20] = {}, acQueried[20];
        std::memcpy(acQueried, acIP, sizeof acQueried);
        T_SLP_CLIENT_vFindDeviceMacByIP(acMac, 0, acQueried, TRUE);
        U32 u32Address = 0;
        // The URL may carry a host name instead of an address. Such a gateway is only logged,
        // since the list needs the numeric address.
        if (s_bDottedAddress(acIP, &u32Address)) {
          s_vAddOther(acMac, acIP, u32Address, "NMEA2K Gateway");
        } else {
          log_me("[%d]%s: gateway address %.17s is no IPv4 address", __LINE__, "T_SLP_CLIENT_vFindConnectedDevices",
                 acIP);
        }
      }
      NET_SEAM(SLPClose)(h);
    }
  }

  // The radar.
  if (s_bItemBoolean(FCID("IRDR"))) {
    // Only the low byte of "SRMC" is passed on as the radar model.
    const U32 u32Model = s_u32Item(FCID("SRMC")) & 0xFF;
    char acIP[16] = {}, acMac[18] = {};
    if (NET_SEAM(U_RADAR_bRadarIpAndMacAddress)(u32Model, acIP, acMac)) {
      acIP[sizeof acIP - 1] = '\0';
      acMac[sizeof acMac - 1] = '\0';
      log_me("[%d]%s: radar model %d IP %s MAC %s", __LINE__, "T_SLP_CLIENT_vFindConnectedDevices",
             static_cast<int>(u32Model), acIP, acMac);
      U32 u32Address = 0;
      if (s_bDottedAddress(acIP, &u32Address)) s_vAddOther(acMac, acIP, u32Address, "Radar");
    }
  }

  std::lock_guard<std::recursive_mutex> guard(s_lock);
  // The alive marks change only here, so readers see the result of the previous survey until this
  // one is complete.
  for (U32 i = 0; i < s_u32ConnectedDevices; i++) s_ConnectedDeviceInfo[i].bAlive = s_ConnectedDeviceInfo[i].bFound;
}

SLPBoolean T_SLP_CLIENT_bSLPSearchCallback(SLPHandle, const char* pcSrvURL, unsigned short, SLPError, void*) {
  if (pcSrvURL == nullptr) return SLP_TRUE;
  log_me("[%d]%s: srvurl %s", __LINE__, "T_SLP_CLIENT_bSLPSearchCallback", pcSrvURL);
  const char* pcStart = pcSrvURL;
  for (const char* p = std::strstr(pcSrvURL, "//"); p != nullptr; p = std::strstr(p + 1, "//")) pcStart = p + 2;
  size_t n = std::strcspn(pcStart, ":,");
  // Longer host texts are cut to 17 characters to leave room for the terminator.
  if (n > sizeof s_cNMEA2KIP - 1) n = sizeof s_cNMEA2KIP - 1;
  std::lock_guard<std::recursive_mutex> guard(s_lock);
  std::memcpy(s_cNMEA2KIP, pcStart, n);
  s_cNMEA2KIP[n] = '\0';
  return SLP_TRUE;
}

void T_SLP_CLIENT_vGatewayAddress(char acOut[18]) {
  std::lock_guard<std::recursive_mutex> guard(s_lock);
  // Copies all 18 bytes including the terminator, so the caller's buffer must have at least that
  // size.
  std::memcpy(acOut, s_cNMEA2KIP, sizeof s_cNMEA2KIP);
}

// Receives one answer and files it under the first entry with that IP address. Answers from
// unlisted addresses and unknown item codes are ignored. It takes s_lock itself and can run while
// the survey waits in s_vAsk.
void T_SLP_CLIENT_vSetRemoteDeviceInfo(FOURCHARID fcid, U32 u32IP, U32 u32Value) {
  log_me("[%d]%s: %c%c%c%c for 0x%x is %d", __LINE__, "T_SLP_CLIENT_vSetRemoteDeviceInfo",
         static_cast<char>(fcid & 0xFF), static_cast<char>(fcid >> 8 & 0xFF), static_cast<char>(fcid >> 16 & 0xFF),
         static_cast<char>(fcid >> 24 & 0xFF), u32IP, static_cast<int>(u32Value));
  std::lock_guard<std::recursive_mutex> guard(s_lock);
  NET_DEVICE_INFO_FOR_BT* e = nullptr;
  for (U32 i = 0; i < s_u32ConnectedDevices && e == nullptr; i++) {
    if (s_ConnectedDeviceInfo[i].u32IPAddress == u32IP) e = &s_ConnectedDeviceInfo[i];
  }
  if (e == nullptr) return;
  switch (fcid) {
    case FCID("SFVR"): e->u32SoftwareVersion = u32Value; break;
    case FCID("SEDU"): e->u32SEDU = u32Value; break;
    case FCID("SEIU"): e->u32SEIU = u32Value; break;
    case FCID("SENU"): e->u32SENU = u32Value; break;
    // The 32 bits are the float's own bit pattern, so they are copied and not converted:
    // 0x41480000 is 12.5 V.
    case FCID("IVLT"): std::memcpy(&e->fVolt, &u32Value, sizeof e->fVolt); break;
    // Arrives in seconds and is stored in whole hours, rounded down: 7300 becomes 2.
    case FCID("SAGE"): e->u32Time = u32Value / 3600; break;
    case FCID("GPSC"): e->u32GPSExternal = u32Value; break;
    case FCID("IPFI"): e->u32GPSInternal = u32Value; break;
    // For this and the next three flags only the low byte of the answer counts.
    case FCID("ITMP"): e->bHasTemp = static_cast<BOOLEAN>(u32Value & 0xFF); break;
    case FCID("ISTW"): e->bHasSpeed = static_cast<BOOLEAN>(u32Value & 0xFF); break;
    case FCID("IBTR"): e->bBTRemote = static_cast<BOOLEAN>(u32Value & 0xFF); break;
    case FCID("IBTD"): e->bBTRemoteDongle = static_cast<BOOLEAN>(u32Value & 0xFF); break;
    default: break;
  }
}

U32 T_SLP_CLIENT_u32TotalConnectedDevices(void) {
  std::lock_guard<std::recursive_mutex> guard(s_lock);
  return s_u32ConnectedDevices;
}

// The common way in for the readers by index: range check and copy happen under one lock, so an
// entry cannot change while it is being formatted. On FALSE the output is not written.
BOOLEAN T_SLP_CLIENT_bDeviceEntry(U32 u32Index, NET_DEVICE_INFO_FOR_BT* pOut) {
  std::lock_guard<std::recursive_mutex> guard(s_lock);
  if (u32Index >= s_u32ConnectedDevices || pOut == nullptr) return FALSE;
  *pOut = s_ConnectedDeviceInfo[u32Index];
  return TRUE;
}

// The four texts are required, only pu32UnitModel may be null. DEVICE_UNKNOWN does not prove a bad
// index, as motor, gateway and radar entries carry it too; the model text "NONE" marks an index
// out of range.
NET_DEVICE_TYPE T_SLP_CLIENT_vFindDeviceInfoByIndex(U32 u32Index, char* pcModel, char* pcMac, char* pcIP,
                                                    char* pcUnitName, U32* pu32UnitModel) {
  NET_DEVICE_INFO_FOR_BT e;
  if (!T_SLP_CLIENT_bDeviceEntry(u32Index, &e)) {
    s_vCopy(pcMac, 20, "00:00:00:00:00:00");
    s_vCopy(pcIP, 20, "0.0.0.0");
    s_vCopy(pcModel, 128, "NONE");
    s_vCopy(pcUnitName, 24, "UNKNOWN");
    if (pu32UnitModel != nullptr) *pu32UnitModel = 0;
    return DEVICE_UNKNOWN;
  }
  s_vCopy(pcIP, sizeof e.cIP, e.cIP);
  s_vCopy(pcMac, sizeof e.cMAC, e.cMAC);
  s_vCopy(pcModel, sizeof e.cModel, e.cModel);
  s_vCopy(pcUnitName, sizeof e.cUnitName, e.cUnitName);
  if (pu32UnitModel != nullptr) *pu32UnitModel = e.u32UnitModel;
  return e.eDeviceType;
}

// Finds the first entry whose model text matches exactly, such as "Vectro" or "Radar", whether or
// not it is still alive. No match or a null name gives the dashed texts.
void T_SLP_CLIENT_vFindDeviceInfoByName(const char* pcModel, char* pcMac, char* pcIP) {
  std::lock_guard<std::recursive_mutex> guard(s_lock);
  for (U32 i = 0; pcModel != nullptr && i < s_u32ConnectedDevices; i++) {
    if (std::strcmp(s_ConnectedDeviceInfo[i].cModel, pcModel) == 0) {
      s_vCopy(pcMac, 20, s_ConnectedDeviceInfo[i].cMAC);
      s_vCopy(pcIP, 20, s_ConnectedDeviceInfo[i].cIP);
      return;
    }
  }
  s_vCopy(pcMac, 20, MAC_NONE);
  s_vCopy(pcIP, 20, IP_NONE);
}

BOOLEAN T_SLP_CLIENT_bFindRemoteDeviceVersion(char* pcText, U32 u32Index, U32* pu32Version) {
  NET_DEVICE_INFO_FOR_BT e;
  if (!T_SLP_CLIENT_bDeviceEntry(u32Index, &e)) return FALSE;
  if (pu32Version != nullptr) *pu32Version = e.u32SoftwareVersion;
  // A head unit's version is also 0 for the moment in which a survey asks it again. The dashes
  // still come with TRUE; FALSE is kept for a bad index.
  if (e.u32SoftwareVersion == 0) {
    s_vCopy(pcText, 32, "-.---");
  } else {
    // The version counts in thousandths: 5340 is shown as "5.340".
    std::snprintf(pcText, 32, "%4.3f", e.u32SoftwareVersion * 0.001);
  }
  return TRUE;
}

BOOLEAN T_SLP_CLIENT_bFindRemoteDeviceSerial(char* pcText, U32 u32Index) {
  NET_DEVICE_INFO_FOR_BT e;
  if (!T_SLP_CLIENT_bDeviceEntry(u32Index, &e)) return FALSE;
  // Depends on the version and not on cSerial, because a silent head unit still gets a serial text
  // built from zeros.
  s_vCopy(pcText, 32, e.u32SoftwareVersion != 0 ? e.cSerial : "------------");
  return TRUE;
}

BOOLEAN T_SLP_CLIENT_bFindRemoteControlHeadVoltage(char* pcText, U32 u32Index) {
  NET_DEVICE_INFO_FOR_BT e;
  if (!T_SLP_CLIENT_bDeviceEntry(u32Index, &e)) return FALSE;
  if (e.u32SoftwareVersion == 0) {
    s_vCopy(pcText, 32, "-.-V");
  } else {
    std::snprintf(pcText, 32, "%.1fV", static_cast<double>(e.fVolt));
  }
  return TRUE;
}

BOOLEAN T_SLP_CLIENT_bFindRemoteControlHeadTotalTime(char* pcText, U32 u32Index) {
  NET_DEVICE_INFO_FOR_BT e;
  if (!T_SLP_CLIENT_bDeviceEntry(u32Index, &e)) return FALSE;
  if (e.u32SoftwareVersion == 0) {
    s_vCopy(pcText, 32, "- hrs");
  } else {
    std::snprintf(pcText, 32, "%d hrs", static_cast<int>(e.u32Time));
  }
  return TRUE;
}

BOOLEAN T_SLP_CLIENT_bIsDeviceAlive(U32 u32Index) {
  NET_DEVICE_INFO_FOR_BT e;
  // FALSE covers both an index out of range and a listed device that the last survey did not find.
  return T_SLP_CLIENT_bDeviceEntry(u32Index, &e) ? e.bAlive : FALSE;
}

void T_SLP_CLIENT_vFindRemoteSerialDevices(U32 u32Index, BOOLEAN* pbHasTemp, BOOLEAN* pbHasSpeed, BOOLEAN* pbBTRemote,
                                           BOOLEAN* pbBTRemoteDongle) {
  NET_DEVICE_INFO_FOR_BT e = {};
  // A bad index gives FALSE in every flag, the same as a unit without these sensors. Each output
  // pointer may be null.
  const BOOLEAN bIn = T_SLP_CLIENT_bDeviceEntry(u32Index, &e);
  if (pbHasTemp != nullptr) *pbHasTemp = bIn ? e.bHasTemp : FALSE;
  if (pbHasSpeed != nullptr) *pbHasSpeed = bIn ? e.bHasSpeed : FALSE;
  if (pbBTRemote != nullptr) *pbBTRemote = bIn ? e.bBTRemote : FALSE;
  if (pbBTRemoteDongle != nullptr) *pbBTRemoteDongle = bIn ? e.bBTRemoteDongle : FALSE;
}

void T_SLP_CLIENT_vFindRemoteGPS(U32 u32Index, U32* pu32Internal, U32* pu32External) {
  NET_DEVICE_INFO_FOR_BT e = {};
  const BOOLEAN bIn = T_SLP_CLIENT_bDeviceEntry(u32Index, &e);
  if (pu32Internal != nullptr) *pu32Internal = bIn ? e.u32GPSInternal : 0;
  if (pu32External != nullptr) *pu32External = bIn ? e.u32GPSExternal : 0;
}

void T_SLP_CLIENT_vFindDeviceMacByIP(char* pcMac, U32 u32IP, char* pcIP, BOOLEAN bTextGiven) {
  if (pcMac == nullptr || pcIP == nullptr) return;
  if (!bTextGiven && u32IP != 0) {
    std::snprintf(pcIP, 20, "%u.%u.%u.%u", u32IP >> 24 & 0xFF, u32IP >> 16 & 0xFF, u32IP >> 8 & 0xFF, u32IP & 0xFF);
  }
  // Ends the text for certain before it is logged and checked, so pcIP must have 20 bytes. With
  // bTextGiven FALSE and an address of 0 the text already in pcIP is used.
  pcIP[19] = '\0';
  log_me("[%d]%s: pIP %s", __LINE__, "T_SLP_CLIENT_vFindDeviceMacByIP", pcIP);
  // Only a dotted address goes on a command line or into the query: a peer's text such as
  // "-f" would be read by ping as an option.
  if (!s_bDottedAddress(pcIP, nullptr)) {
    s_vCopy(pcMac, 20, MAC_NONE);
    s_vCopy(pcIP, 20, IP_NONE);
    return;
  }
  const char* const argv[] = {"/bin/ping", "-c", "3", pcIP, nullptr};
  // The ping is there to make the host resolve the address, which fills the ARP table for the
  // query below. Its result is ignored, because a device may leave pings unanswered and still be
  // resolved.
  NET_SEAM(HOST_CMD_iRun)(argv);
  U8 au8Mac[6] = {};
  if (!NET_SEAM(HOST_NETIF_bArpQuery)("eth0", pcIP, au8Mac)) {
    s_vCopy(pcMac, 20, MAC_NONE);
    s_vCopy(pcIP, 20, IP_NONE);
    return;
  }
  // Written in upper case, and this spelling becomes the list key in s_vAddOther.
  std::snprintf(pcMac, 20, "%02X:%02X:%02X:%02X:%02X:%02X", au8Mac[0], au8Mac[1], au8Mac[2], au8Mac[3], au8Mac[4],
                au8Mac[5]);
}
