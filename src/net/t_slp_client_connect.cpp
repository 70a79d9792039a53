/*
 * Looks up servers in the global service directory and keeps a connection state for each of the
 * nine selectable sources. A source item holds the chosen unit in its low 24 bits and user data in
 * its top byte. T_SLP_CLIENT_bManageNetworkConnection compares that item with the source's map
 * entry, leaves the old server and registers with the new one by mail. The answers come back
 * through T_SLP_CLIENT_vHandleConnectionReport, which moves the entry to connected or hands a loss
 * to T_SLP_CLIENT_vServerConnectionLostUI. The map is shared under one recursive lock, and the
 * plain directory lookups do not touch it.
 */
#include "net/t_slp_client_connect.h"

#include <arpa/inet.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/gen/service_tables.h"
#include "core/net/gsocket.h"
#include "core/service/h_tick.h"
#include "core/service/h_memory.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "core/net/u_service.h"
#include "core/net/u_service_directory.h"
#include "net/net_seams.h"
#include "net/t_ethernet_menu.h"
#include "net/t_ethernet_sources.h"
#include "net/t_net_services.h"
#include "net/t_slp_client.h"
#include "net/t_slp_client_lists.h"
#include "unit/startup/t_startup_edit.h"
#include "net/t_sudp_in.h"

namespace {

// The unit whose absence raises no dialog: the not-found case of
// T_SLP_CLIENT_vServerConnectionLostUI compares an entry's server with it. Atomic because the
// getter and setter take no lock.
std::atomic<U32> s_u32SweepingMac{0xFFFFAAAA};

// Indexed by sonar kind 0-3, in the same order as the first four rows of s_aDefaults.
const char* const s_apcSonarFilters[4] = {"(service=sonarChirpStream)", "(service=sonarDIChirpStream)",
                                          "(service=sonarSIChirpStream)", "(service=sonar360Stream)"};

// The entries of the global directory matching the filters (NULL-ended), a directory of the
// caller's own; nullptr without a global directory.
template <typename... Filters>
ServiceDirectoryType* s_pSelect(BOOLEAN* pbDirectory, const char* pcFirst, Filters... rest) {
  // The flag lets a caller tell a missing directory from a search without a match, since both
  // return nullptr. A non-null result belongs to the caller, who must free it.
  ServiceDirectoryType* pGlobal = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  *pbDirectory = pGlobal != nullptr;
  if (pGlobal == nullptr) return nullptr;
  ServiceDirectoryType* pFound =
      U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(pGlobal, pcFirst, rest..., static_cast<const char*>(nullptr));
  U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(pGlobal);
  // An empty result is freed and reported as nullptr, so callers may read item 0 or item n - 1
  // without checking the count.
  if (pFound != nullptr && U_SERVICE_DIRECTORY_u32GetNumberOfItems(pFound) == 0) {
    U_SERVICE_DIRECTORY_vFree(pFound);
    return nullptr;
  }
  return pFound;
}

// An attribute copied into 16 bytes: at most 15 characters and the terminator.
BOOLEAN s_bText16(const char* pcEntry, const char* pcKey, char acOut[16]) {
  char* pcValue = nullptr;
  // On a missing attribute acOut keeps what it held, so callers put their own default there. The
  // parsed value is a heap copy that has to be freed here.
  if (!SERVICE_bParseAttribute(pcEntry, pcKey, &pcValue)) return FALSE;
  std::snprintf(acOut, 16, "%s", pcValue);
  H_MEMORY_vFree(pcValue);
  return TRUE;
}

}  // namespace

// Strict decimal parsing: an empty value, a sign, a space or any other non-digit fails, and
// *pu32Value is then left unchanged.
BOOLEAN T_SLP_CLIENT_bDecimalAttribute(const char* pcEntry, const char* pcKey, U32* pu32Value) {
  char* pcValue = nullptr;
  if (!SERVICE_bParseAttribute(pcEntry, pcKey, &pcValue)) return FALSE;
  // Ten digits are enough for 4294967295, and the largest ten-digit number cannot overflow the
  // 64-bit sum. The range is therefore checked once, after the loop: 4294967296 passes the length
  // test and is refused there.
  BOOLEAN bOk = pcValue[0] != '\0' && std::strlen(pcValue) <= 10;
  U64 value = 0;
  for (const char* p = pcValue; bOk && *p != '\0'; p++) {
    if (*p < '0' || *p > '9') bOk = FALSE;
    value = value * 10 + static_cast<U64>(*p - '0');
  }
  H_MEMORY_vFree(pcValue);
  if (!bOk || value > 0xFFFFFFFFull) return FALSE;
  *pu32Value = static_cast<U32>(value);
  return TRUE;
}

// Only the low 24 bits of the source id are used, behind the fixed three-byte prefix. Id
// 0x4012ABCD ends in "12:ab:cd", the same as 0x0012ABCD, so an item can be passed without masking
// its user data. The text takes 17 characters plus the terminator.
void T_SLP_CLIENT_vMacText(U32 u32SourceId, char acOut[18]) {
  std::snprintf(acOut, 18, "%02x:%02x:%02x:%02x:%02x:%02x", ETH_MAC_PREFIX[0], ETH_MAC_PREFIX[1], ETH_MAC_PREFIX[2],
                (u32SourceId >> 16) & 0xFF, (u32SourceId >> 8) & 0xFF, u32SourceId & 0xFF);
}

// Finds the address and port of a unit's service by filter and unit number. With no match it
// returns FALSE and leaves both outputs alone; after a parse failure it returns FALSE with outputs
// already written, so callers must not rely on them then.
BOOLEAN T_SLP_CLIENT_bGetServerFromMAC(const char* pcFilter, U32 u32SourceId, U32* pu32Address, U32* pu32Port) {
  char acMac[18];
  T_SLP_CLIENT_vMacText(u32SourceId, acMac);
  char acMacFilter[40];
  std::snprintf(acMacFilter, sizeof acMacFilter, "(macaddress=%s)", acMac);
  BOOLEAN bDirectory = FALSE;
  ServiceDirectoryType* pFound = s_pSelect(&bDirectory, pcFilter, static_cast<const char*>(acMacFilter));
  if (pFound == nullptr) return FALSE;
  BOOLEAN bResult = TRUE;
  const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(pFound);
  // Every match is read and the last one decides the outputs, while a failure in any of them makes
  // the whole result FALSE.
  for (U32 i = 0; i < n; i++) {
    const char* pcEntry = U_SERVICE_DIRECTORY_u32GetItem(pFound, i);
    char acAddress[16] = "0.0.0.0";
    if (!s_bText16(pcEntry, "address", acAddress)) {
      log_me("T_SLP_CLIENT_bGetServerFromMAC: SERVICE_bParseAttribute unitname failed!\n");
      std::strcpy(acAddress, "0.0.0.0");
      bResult = FALSE;
    }
    // The address is handed on in network byte order. Text that is no dotted address gives 0
    // without changing the result.
    in_addr a{};
    *pu32Address = inet_pton(AF_INET, acAddress, &a) == 1 ? a.s_addr : 0;
    U32 u32Port = 0;
    // A number that parses but is no port, such as 70000, is treated like a missing one: port 0
    // and FALSE.
    if (!T_SLP_CLIENT_bDecimalAttribute(pcEntry, "port", &u32Port) || u32Port > 0xFFFF) {
      log_me("T_SLP_CLIENT_bGetServerFromMAC: SERVICE_bParseAttribute port failed!\n");
      u32Port = 0;
      bResult = FALSE;
    }
    *pu32Port = u32Port;
  }
  U_SERVICE_DIRECTORY_vFree(pFound);
  return bResult;
}

// The reverse lookup: from a network-order address to the unit's 24-bit number, taken from the
// first matching entry. 0xFFFFFFFF means no directory, no match or a malformed value, and it
// cannot be mistaken for a unit because real results stay below 0x1000000.
U32 T_SLP_CLIENT_u32GetMACFromAddress(U32 u32Address) {
  char acAddress[16];
  in_addr a{};
  a.s_addr = u32Address;
  inet_ntop(AF_INET, &a, acAddress, sizeof acAddress);
  char acFilter[32];
  std::snprintf(acFilter, sizeof acFilter, "(address=%s)", acAddress);
  BOOLEAN bDirectory = FALSE;
  ServiceDirectoryType* pFound = s_pSelect(&bDirectory, acFilter);
  if (!bDirectory) {
    log_me("T_SLP_CLIENT_u32GetMACFromAddress: U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory failed!\n");
    return 0xFFFFFFFF;
  }
  if (pFound == nullptr) return 0xFFFFFFFF;
  U32 u32Mac = 0xFFFFFFFF;
  char* pcValue = nullptr;
  if (SERVICE_bParseAttribute(U_SERVICE_DIRECTORY_u32GetItem(pFound, 0), "macaddress", &pcValue)) {
    // Six hex pairs separated by colons, nothing else.
    BOOLEAN bOk = std::strlen(pcValue) == 17;
    // Positions 2, 5, 8, 11 and 14 must hold colons and the others hex digits. The fixed offsets
    // used below depend on this check.
    for (int i = 0; bOk && i < 17; i++) {
      bOk = (i % 3 == 2) ? pcValue[i] == ':' : std::isxdigit(static_cast<unsigned char>(pcValue[i])) != 0;
    }
    // Offsets 9, 12 and 15 start the last three pairs, and strtoul stops at the colon. A value
    // ending in "12:ab:cd" gives 0x12ABCD; the first three pairs are not compared with the prefix.
    if (bOk) u32Mac = static_cast<U32>(std::strtoul(pcValue + 9, nullptr, 16) << 16 |
                                       std::strtoul(pcValue + 12, nullptr, 16) << 8 |
                                       std::strtoul(pcValue + 15, nullptr, 16));
    H_MEMORY_vFree(pcValue);
  }
  U_SERVICE_DIRECTORY_vFree(pFound);
  return u32Mac;
}

// Reads "transducer-beams" of the sonar service at this address and port. 0 stands for every
// failure as well as for an announced 0.
U32 T_SLP_CLIENT_u32GetSupportedBeams(U32 u32Address, U32 u32Port, U32 u32Index) {
  if (u32Index > 3) return 0;
  char acAddress[16];
  in_addr a{};
  a.s_addr = u32Address;
  inet_ntop(AF_INET, &a, acAddress, sizeof acAddress);
  char acAddressFilter[32], acPortFilter[24];
  std::snprintf(acAddressFilter, sizeof acAddressFilter, "(address=%s)", acAddress);
  std::snprintf(acPortFilter, sizeof acPortFilter, "(port=%u)", u32Port);
  BOOLEAN bDirectory = FALSE;
  ServiceDirectoryType* pFound = s_pSelect(&bDirectory, s_apcSonarFilters[u32Index],
                                           static_cast<const char*>(acAddressFilter),
                                           static_cast<const char*>(acPortFilter));
  if (!bDirectory) {
    log_me("T_SLP_CLIENT_bGetSupportedBeams: U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory failed!\n");
    return 0;
  }
  if (pFound == nullptr) {
    log_me("T_SLP_CLIENT_bGetSupportedBeams: U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes failed!\n");
    return 0;
  }
  U32 u32Beams = 0;
  // With several matches the last one counts. The subtraction cannot wrap because s_pSelect does
  // not return an empty directory.
  const char* pcLast = U_SERVICE_DIRECTORY_u32GetItem(pFound, U_SERVICE_DIRECTORY_u32GetNumberOfItems(pFound) - 1);
  if (!T_SLP_CLIENT_bDecimalAttribute(pcLast, "transducer-beams", &u32Beams)) {
    log_me("T_SLP_CLIENT_bGetSupportedBeams: SERVICE_bParseAttribute transducer-beams failed!\n");
    u32Beams = 0;
  }
  U_SERVICE_DIRECTORY_vFree(pFound);
  return u32Beams;
}

BOOLEAN T_SLP_CLIENT_bFindRadarMasterService(char acServer[16], char acMulticast[16], U32* pu32State) {
  BOOLEAN bDirectory = FALSE;
  ServiceDirectoryType* pFound = s_pSelect(&bDirectory, "(service=radarMaster)");
  if (pFound == nullptr) return FALSE;
  const char* pcEntry = U_SERVICE_DIRECTORY_u32GetItem(pFound, 0);
  if (!s_bText16(pcEntry, "multicastaddress", acMulticast)) {
    log_me("T_SLP_CLIENT_bFindRadarMasterService: SERVICE_bParseAttribute multicastaddress failed!\n");
    std::strcpy(acMulticast, "0.0.0.0");
  }
  if (!s_bText16(pcEntry, "address", acServer)) {
    log_me("T_SLP_CLIENT_bFindRadarMasterService: SERVICE_bParseAttribute address failed!\n");
    std::strcpy(acServer, "0.0.0.0");
  }
  BOOLEAN bResult = TRUE;
  char* pcState = nullptr;
  // Only the first six characters are compared, so any text starting with "Normal" means a normal
  // run and everything else counts as simulation.
  if (SERVICE_bParseAttribute(pcEntry, "unitState", &pcState)) {
    *pu32State = std::strncmp(pcState, "Normal", 6) == 0 ? STATE_NORMAL_RUN : STATE_SIMULATION;
    H_MEMORY_vFree(pcState);
  } else {
    log_me("T_SLP_CLIENT_bFindRadarMasterService: SERVICE_bParseAttribute unutState failed!\n");
    *pu32State = STATE_SIMULATION;
    bResult = FALSE;
  }
  U_SERVICE_DIRECTORY_vFree(pFound);
  return bResult;
}

// Posts a join or leave request for the radar group to the M_SUDPIN mailbox, naming the mailbox
// that is to get the data. TRUE does not tell whether the group was joined, since nothing waits
// for an answer.
BOOLEAN T_SLP_CLIENT_bRegisterForRadarMulticast(MBOX mailbox, const char* pcMulticast, U32 u32Port,
                                                BOOLEAN bRegister) {
  auto* p = static_cast<MSG_SUDP_IN_REGISTER*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SUDP_IN_REGISTER)));
  p->header.Cmd = CMD_ID_SUDP_IN_REGISTER;
  p->doRegister = bRegister ? 1 : 0;
  p->port = u32Port;
  p->mailBox = static_cast<unsigned>(mailbox);
  p->isRaw = 1;
  p->isMultiPacket = 1;
  p->uiSourceType = SUDP_KIND_RADAR;
  // A null group goes out as the text "0"; a longer text is cut to the size of the field.
  std::snprintf(p->mcastAddress, sizeof p->mcastAddress, "%s", pcMulticast != nullptr ? pcMulticast : "0");
  L_MBOX_Send(M_SUDPIN, p, NORMAL_PRIORITY, 0);
  return TRUE;
}

U32 T_SLP_CLIENT_u32GetSweepingMac(void) { return s_u32SweepingMac; }
void T_SLP_CLIENT_vSetSweepingMac(U32 u32SourceId) { s_u32SweepingMac = u32SourceId; }

// ---- Connections of the selectable sources

namespace {

// The item value for "nothing selected". It has to be compared before masking, because its low 24
// bits alone would look like unit 0xFFFFFF.
constexpr U32 NO_SOURCE = 0xFFFFFFFF;

// The second choice for sonar kinds 0-2, indexed like the map; kind 3 has none, so every use is
// guarded by the index.
const char* const s_apcLegacyFilters[3] = {"(service=sonar2DStream)", "(service=sonarDIStream)",
                                           "(service=sonarSIStream)"};

// The fixed part of a map entry: the database item with the selection, the mailbox that receives
// the register messages, the service to search for and the initial user data.
struct SelectorDefault {
  FOURCHARID item;
  MBOX mailbox;
  const char* filter;
  U32 pattern;
};
// The row order is a contract. The row number is the service number in connection reports, it
// yields the dialog numbers, and the code tests it directly: 0-3 are sonar, 4 is GPS and 5-8 are
// temperatures.
const SelectorDefault s_aDefaults[SLP_SELECTOR_COUNT] = {
    {FCID("SN2D"), M_PING, "(service=sonarChirpStream)", 0x00},
    {FCID("SNDI"), M_PING, "(service=sonarDIChirpStream)", 0x00},
    {FCID("SNSI"), M_PING, "(service=sonarSIChirpStream)", 0x00},
    {FCID("S360"), M_PING, "(service=sonar360Stream)", 0x00},
    {FCID("SNGP"), M_NMEA, "(service=gpsStream)", 0x00},
    {FCID("SNT1"), M_WTEMP, "(service=temperatureStream)", 0x00},
    {FCID("SNT2"), M_WTEMP, "(service=temperatureStream)", 0x40},
    {FCID("SNT3"), M_WTEMP, "(service=temperatureStream)", 0x80},
    {FCID("SNT4"), M_WTEMP, "(service=temperatureStream)", 0xC0},
};

// The map before the items are read: every kind unselected.
selectorServiceMapType s_unread(U32 m) {
  // The two dialog numbers follow from the row: row 4 gets 5 for not found and 14 for lost.
  // s_DialogServiceIndex undoes exactly this, so the two must change together.
  selectorServiceMapType e = {};
  e.u32Fcid = s_aDefaults[m].item;
  e.u32Mailbox = s_aDefaults[m].mailbox;
  e.serviceString = s_aDefaults[m].filter;
  e.u32ServerMac = NO_SOURCE;
  e.u32UserData = e.u32UserDataPattern = s_aDefaults[m].pattern;
  e.eClientState = CLIENT_STATE_UNSELECTED;
  e.eDialogEnumNotFound = m + 1;
  e.eDialogEnumLost = m + 10;
  e.pcRegisteredFilter = s_aDefaults[m].filter;
  return e;
}
// Built during static initialization from s_aDefaults, which therefore has to be defined above it
// in the same file.
selectorServiceMapType selectorServiceMap[SLP_SELECTOR_COUNT] = {s_unread(0), s_unread(1), s_unread(2),
                                                                  s_unread(3), s_unread(4), s_unread(5),
                                                                  s_unread(6), s_unread(7), s_unread(8)};
// The SLP client task changes the map; the host view reads it.
std::recursive_mutex s_mapLock;
// Keeps the peer check to a single run; only T_SLP_CLIENT_vResetConnections clears it.
BOOLEAN s_bPeerWarningDone = FALSE;
// The address found by the last successful T_SLP_CLIENT_bIsRadarMaster. A later failed check does
// not clear it.
std::atomic<U32> s_u32RadarMasterAddress{0};

// The map index of a source dialog (not found 1-9, lost 10-18); -1 for none.
int s_DialogServiceIndex(U32 eDialog) {
  if (eDialog >= 1 && eDialog <= 9) return static_cast<int>(eDialog - 1);
  if (eDialog >= 10 && eDialog <= 18) return static_cast<int>(eDialog - 10);
  return -1;
}

U32 s_u32Now(void) { return NET_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)(); }

// A fetch counts only when it succeeds and the value is also marked valid; callers must not use
// *pu32Value after FALSE.
BOOLEAN s_bItem(FOURCHARID item, U32* pu32Value) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(item, pu32Value, &bValid, nullptr) && bValid;
}

// This unit's 24-bit number, or 0 when the item cannot be read.
U32 s_u32Own(void) {
  U32 u32Own = 0;
  return s_bItem(FCID("SMAC"), &u32Own) ? u32Own : 0;
}

// For these kinds the register messages carry the item code as user data instead of the
// selection's top byte.
BOOLEAN s_bSonarItem(U32 m) { return m <= 3; }

void s_vMacFilter(U32 u32SourceId, char acOut[40]) {
  char acMac[18];
  T_SLP_CLIENT_vMacText(u32SourceId, acMac);
  std::snprintf(acOut, 40, "(macaddress=%s)", acMac);
}

// Asks a data task to join or leave a peer's stream. If no memory is free at once the request is
// dropped without notice; a lost registration is made up for because
// T_SLP_CLIENT_bManageNetworkConnection tries again after SLP_REGISTER_WAIT_MS.
void s_vSendRegister(MBOX mailbox, BOOLEAN bRegister, U32 u32Address, U32 u32Port, U32 u32UserData,
                     U32 u32UserDataLocal) {
  auto* p = static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(H_MEMORY_pvMallocNoWait(sizeof(NETWORK_REGISTER_4DATA_MESSAGE)));
  if (p == nullptr) return;
  std::memset(p, 0, sizeof *p);
  p->header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
  p->bRegister = bRegister;
  p->ip = u32Address;
  p->port = u32Port;
  p->userData = u32UserData;
  p->userDataLocal = u32UserDataLocal;
  L_MBOX_Send(mailbox, p, NORMAL_PRIORITY, 0);
}

// The server of the source in use: the entry's filter, for the sonar kinds 0-2 then the legacy
// filter; 0 and 0 when none is found.
void s_vServerInUse(U32 m, U32* pu32Address, U32* pu32Port) {
  const selectorServiceMapType& e = selectorServiceMap[m];
  *pu32Address = *pu32Port = 0;
  // A failed lookup may leave half a result behind, for instance an address with port 0, which is
  // why both outputs are zeroed again after each failure.
  if (T_SLP_CLIENT_bGetServerFromMAC(e.serviceString, e.u32ServerMac, pu32Address, pu32Port)) return;
  *pu32Address = *pu32Port = 0;
  if (m <= 2 && T_SLP_CLIENT_bGetServerFromMAC(s_apcLegacyFilters[m], e.u32ServerMac, pu32Address, pu32Port)) return;
  *pu32Address = *pu32Port = 0;
}

// One registration attempt with a service filter and an instance filter.
BOOLEAN s_bAttempt(U32 m, const char* pcFilter, const char* pcInstance, U32 u32Sel, U32 u32Ud, U32 u32Now) {
  selectorServiceMapType& e = selectorServiceMap[m];
  char acMacFilter[40];
  s_vMacFilter(u32Sel, acMacFilter);
  BOOLEAN bDirectory = FALSE;
  // This search only establishes that the wanted instance is announced, so its result is freed
  // unread. The lookup below delivers the address and port and does not filter by instance.
  ServiceDirectoryType* pFound =
      s_pSelect(&bDirectory, pcFilter, static_cast<const char*>(acMacFilter), pcInstance);
  if (pFound == nullptr) return FALSE;
  U_SERVICE_DIRECTORY_vFree(pFound);
  U32 u32Address = 0, u32Port = 0;
  if (!T_SLP_CLIENT_bGetServerFromMAC(pcFilter, u32Sel, &u32Address, &u32Port)) return FALSE;
  // With the network down no request is sent, yet the entry is updated as if it had been. The wait
  // for an answer then runs out and a new attempt follows.
  if (T_SLP_CLIENT_bNetworkIsUp()) {
    s_vSendRegister(e.u32Mailbox, TRUE, u32Address, u32Port, s_bSonarItem(m) ? e.u32Fcid : u32Ud, 0);
  }
  e.u32ServerMac = u32Sel;
  e.u32UserData = u32Ud;
  // Only these two states move on. A second attempt in the same call, with the legacy filter,
  // finds the entry already registering and leaves its state alone. The separate timeout state
  // remembers that a connection was lost before.
  if (e.eClientState == CLIENT_STATE_REMOTE_DISCONNECTED) {
    e.eClientState = CLIENT_STATE_REMOTE_REGISTER;
  } else if (e.eClientState == CLIENT_STATE_REMOTE_TIMEOUT) {
    e.eClientState = CLIENT_STATE_REMOTE_TIMEOUT_REGISTER;
  }
  e.u32RegistrationTime = u32Now;
  // Kept so that the group can be joined again with the same filter once the server answers. Only
  // the pointer is stored, so the filter must be a string that outlives the call, as the table
  // entries do.
  e.pcRegisteredFilter = pcFilter;
  // Leave first, then join: the pair has to end with the join. For items other than the four sonar
  // ones both calls do nothing.
  T_SLP_CLIENT_vRegisterForMulticast(e.u32Fcid, pcFilter, u32Sel, FALSE);
  T_SLP_CLIENT_vRegisterForMulticast(e.u32Fcid, pcFilter, u32Sel, TRUE);
  return TRUE;
}

void s_vShow(U32 eDialog, U32 u32Mac) { T_ETHERNET_vShowDialog(eDialog, u32Mac); }

}  // namespace


// Rebuilds the whole map from the database without sending anything, so servers in use are not
// told to stop.
void T_SLP_CLIENT_vReinitializeSelectorServiceMap(void) {
  std::lock_guard<std::recursive_mutex> lock(s_mapLock);
  U32 u32Own = 0;
  const BOOLEAN bOwn = s_bItem(FCID("SMAC"), &u32Own);
  for (U32 m = 0; m < SLP_SELECTOR_COUNT; m++) {
    selectorServiceMapType& e = selectorServiceMap[m];
    const SelectorDefault& d = s_aDefaults[m];
    e = s_unread(m);
    U32 u32Sel = NO_SOURCE;
    if (!s_bItem(d.item, &u32Sel)) {
      e.u32ServerMac = NO_SOURCE;
      e.eClientState = CLIENT_STATE_UNSELECTED;
      continue;
    }
    e.u32ServerMac = u32Sel;
    // Without this unit's own number a local selection cannot be told from a remote one, so the
    // entry stays unselected. With own number 0x12ABCD, selection 0x4012ABCD is local and
    // 0x40123456 is remote. The user data keeps its initial pattern here, so a selection with
    // another top byte is processed once more by T_SLP_CLIENT_bManageNetworkConnection.
    if (u32Sel == NO_SOURCE || !bOwn) {
      e.eClientState = CLIENT_STATE_UNSELECTED;
    } else if ((u32Sel & 0xFFFFFF) == u32Own) {
      e.eClientState = CLIENT_STATE_LOCAL;
    } else {
      e.eClientState = CLIENT_STATE_REMOTE_DISCONNECTED;
    }
  }
}

// Brings one source in line with its database item and is meant to be called repeatedly, as each
// call takes at most a step or two. TRUE means settled, still waiting for an answer, or newly
// requested. FALSE means a bad index, an unreadable item or a service that was not found.
BOOLEAN T_SLP_CLIENT_bManageNetworkConnection(U32 m) {
  std::lock_guard<std::recursive_mutex> lock(s_mapLock);
  if (m >= SLP_SELECTOR_COUNT) return FALSE;
  selectorServiceMapType& e = selectorServiceMap[m];
  const U32 u32Own = s_u32Own();
  U32 u32Sel = NO_SOURCE;
  if (!s_bItem(e.u32Fcid, &u32Sel)) return FALSE;
  // Selection 0x4012ABCD splits into user data 0x40 and unit 0x12ABCD.
  const U32 u32Ud = u32Sel >> 24;
  const U32 u32Now = s_u32Now();
  // Nothing to do only if both the selection and its user data are unchanged and the state is a
  // resting one. The other remote states must go on to the timers below even when the selection is
  // the same.
  if (u32Sel == e.u32ServerMac && u32Ud == e.u32UserData &&
      (e.eClientState == CLIENT_STATE_UNSELECTED || e.eClientState == CLIENT_STATE_LOCAL ||
       e.eClientState == CLIENT_STATE_REMOTE_CONNECTED)) {
    return TRUE;
  }
  // Nothing selected, or this unit itself: the peer's stream is given up and no new registration
  // is needed.
  if (u32Sel == NO_SOURCE || (u32Sel & 0xFFFFFF) == u32Own) {
    U32 u32Address = 0, u32Port = 0;
    // Must run before the entry is overwritten below, since it finds the old server through
    // u32ServerMac. If that server is no longer announced, the leave message goes out with address
    // and port 0.
    s_vServerInUse(m, &u32Address, &u32Port);
    // A leave message carries the old user data, or the item code for sonar, and next to it the
    // top byte of the new selection.
    s_vSendRegister(e.u32Mailbox, FALSE, u32Address, u32Port, s_bSonarItem(m) ? e.u32Fcid : e.u32UserData, u32Ud);
    T_SLP_CLIENT_vRegisterForMulticast(e.u32Fcid, e.serviceString, e.u32ServerMac, FALSE);
    e.u32UserData = u32Ud;
    e.u32ServerMac = u32Sel;
    e.eClientState = u32Sel != NO_SOURCE ? CLIENT_STATE_LOCAL : CLIENT_STATE_UNSELECTED;
    return TRUE;
  }
  // From here on the selection is a remote unit. Each case either returns to wait or ends in a
  // state from which the attempt below may start.
  switch (e.eClientState) {
    case CLIENT_STATE_UNSELECTED:
    case CLIENT_STATE_LOCAL:
      e.eClientState = CLIENT_STATE_REMOTE_DISCONNECTED;
      e.u32ConnectionLostTime = u32Now;
      break;
    // An unchanged selection has already returned above, so a connected entry gets here only when
    // the unit or the user data changed. The old server is left before the new one is tried.
    case CLIENT_STATE_REMOTE_CONNECTED: {
      U32 u32Address = 0, u32Port = 0;
      if (T_SLP_CLIENT_bGetServerFromMAC(e.serviceString, e.u32ServerMac, &u32Address, &u32Port)) {
        s_vSendRegister(e.u32Mailbox, FALSE, u32Address, u32Port, s_bSonarItem(m) ? e.u32Fcid : e.u32UserData, u32Ud);
        T_SLP_CLIENT_vRegisterForMulticast(e.u32Fcid, e.serviceString, e.u32ServerMac, FALSE);
      }
      e.eClientState = CLIENT_STATE_REMOTE_DISCONNECTED;
      e.u32ConnectionLostTime = u32Now;
      break;
    }
    case CLIENT_STATE_REMOTE_REGISTER:
    case CLIENT_STATE_REMOTE_TIMEOUT_REGISTER:
      // A request is pending: the answer has SLP_REGISTER_WAIT_MS to arrive, and a selection
      // changed meanwhile waits as well.
      if (H_TICK_u32ElapsedTime(e.u32RegistrationTime, u32Now) <= SLP_REGISTER_WAIT_MS) return TRUE;
      if (e.eClientState == CLIENT_STATE_REMOTE_REGISTER) {
        e.eClientState = CLIENT_STATE_REMOTE_DISCONNECTED;
        break;
      }
      // A failed retry goes back to the timeout state and falls through, so the time since the
      // loss is checked in the same call.
      e.eClientState = CLIENT_STATE_REMOTE_TIMEOUT;
      [[fallthrough]];
    case CLIENT_STATE_REMOTE_TIMEOUT:
      // The loss time is not renewed by retries. Once it is more than SLP_LOST_RETRY_MS ago, the
      // entry is treated as an ordinary disconnected one. An attempt follows in either case.
      if (H_TICK_u32ElapsedTime(e.u32ConnectionLostTime, u32Now) > SLP_LOST_RETRY_MS) {
        e.eClientState = CLIENT_STATE_REMOTE_DISCONNECTED;
      }
      break;
    default:
      break;
  }
  // Sonar always uses the base instance. GPS uses it only for user data 0, while the temperatures
  // go by the lowest bit: 0x40 selects base and 0x41 selects aux.
  const char* pcInstance = "(instance=base)";
  if (m == 4) {
    pcInstance = u32Ud == 0 ? "(instance=base)" : "(instance=aux)";
  } else if (m >= 5) {
    pcInstance = (u32Ud & 1) != 0 ? "(instance=aux)" : "(instance=base)";
  }
  // For kinds 0-2 the legacy service is tried too, whether or not the first attempt succeeded, but
  // only the first attempt decides the result.
  BOOLEAN bResult = s_bAttempt(m, e.serviceString, pcInstance, u32Sel, u32Ud, u32Now);
  if (m <= 2) s_bAttempt(m, s_apcLegacyFilters[m], "(instance=base)", u32Sel, u32Ud, u32Now);
  return bResult;
}

// The dialog number selects the map entry and the reason selects the state change; a number
// outside 1-18 is ignored. pAddress may be null, in which case the faulty address is 0.
void T_SLP_CLIENT_vServerConnectionLostUI(U32 eDialog, const GMSG_ADDRESS* pAddress, U32 eReason) {
  std::lock_guard<std::recursive_mutex> lock(s_mapLock);
  const int index = s_DialogServiceIndex(eDialog);
  if (index < 0) return;
  selectorServiceMapType& e = selectorServiceMap[index];
  const U32 u32Fault = pAddress != nullptr ? pAddress->uAddr.Socket.u32Address : 0;
  switch (eReason) {
    case CONNECTION_LOST_NOT_FOUND:
      // Only the dialog is suppressed for the sweeping unit; its entry becomes disconnected like
      // any other.
      if (e.u32ServerMac != T_SLP_CLIENT_u32GetSweepingMac()) s_vShow(eDialog, NO_SOURCE);
      e.eClientState = CLIENT_STATE_REMOTE_DISCONNECTED;
      break;
    case CONNECTION_LOST_REG_FAILED:
      // A refused registration shows no dialog. It leaves the loss time alone, so the retry period
      // still counts from the earlier loss.
      if (e.eClientState == CLIENT_STATE_REMOTE_REGISTER || e.eClientState == CLIENT_STATE_REMOTE_TIMEOUT_REGISTER) {
        e.eClientState = CLIENT_STATE_REMOTE_TIMEOUT;
      }
      break;
    case CONNECTION_LOST_TIMEOUT:
      // Counts only for a live connection, so a late or repeated report neither shows a second
      // dialog nor disturbs a registration under way.
      if (e.eClientState == CLIENT_STATE_REMOTE_CONNECTED) {
        s_vShow(eDialog, T_SLP_CLIENT_u32GetMACFromAddress(u32Fault));
        e.eClientState = CLIENT_STATE_REMOTE_DISCONNECTED;
      }
      break;
    case CONNECTION_LOST_DISCONNECT: {
      // These states have no remote stream to lose, so the report is dropped.
      if (e.eClientState == CLIENT_STATE_UNSELECTED || e.eClientState == CLIENT_STATE_LOCAL ||
          e.eClientState == CLIENT_STATE_REMOTE_DISCONNECTED) {
        break;
      }
      // A fresh local external GPS keeps the position while the peer's stream is gone.
      if (index == 4 && e.eClientState == CLIENT_STATE_REMOTE_CONNECTED &&
          T_SLP_CLIENT_bLocalSourceIsAvailable(4)) {
        break;
      }
      const U32 u32Now = s_u32Now();
      const U32 u32Mac = T_SLP_CLIENT_u32GetMACFromAddress(u32Fault);
      e.eClientState = CLIENT_STATE_REMOTE_TIMEOUT;
      e.u32ConnectionLostTime = u32Now;
      s_vShow(eDialog, u32Mac);
      // The down-looking stream comes from the same unit: it is gone as well.
      selectorServiceMapType& di = selectorServiceMap[1];
      // Index 1 is excluded because it has just been handled itself. The whole server word is
      // compared, top byte included, so 0x4012ABCD does not match 0x0012ABCD.
      if (index != 1 && e.u32ServerMac == di.u32ServerMac) {
        di.eClientState = CLIENT_STATE_REMOTE_TIMEOUT;
        di.u32ConnectionLostTime = u32Now;
        s_vShow(di.eDialogEnumLost, u32Mac);
      }
      break;
    }
    default:
      break;
  }
}

// One check, once the timer has reached SLP_PEER_WARNING_MS, which gives discovery time to fill
// the directory. It then warns about every selected source whose unit announces no matching
// service.
void T_SLP_CLIENT_vCheckForPeersAndWarn(void) {
  std::lock_guard<std::recursive_mutex> lock(s_mapLock);
  if (s_bPeerWarningDone || s_u32Now() < SLP_PEER_WARNING_MS) return;
  s_bPeerWarningDone = TRUE;
  const U32 u32Own = s_u32Own();
  for (U32 m = 0; m < SLP_SELECTOR_COUNT; m++) {
    const selectorServiceMapType& e = selectorServiceMap[m];
    U32 u32Sel = NO_SOURCE;
    if (!s_bItem(s_aDefaults[m].item, &u32Sel) || u32Sel == NO_SOURCE) continue;
    const U32 u32Mac = u32Sel & 0xFFFFFF;
    // This unit needs no directory entry when its own transducer is detected; otherwise it is
    // looked up like any peer.
    if (u32Mac == u32Own && NET_SEAM(T_STARTUP_bIsSonarTransducerDetected)()) continue;
    U32 u32Address = 0, u32Port = 0;
    if (T_SLP_CLIENT_bGetServerFromMAC(s_aDefaults[m].filter, u32Mac, &u32Address, &u32Port)) continue;
    // The down-looking source is also satisfied when SNSI names the same unit and that unit
    // announces the service of row 2.
    if (m == 1) {
      U32 u32Si = NO_SOURCE;
      if (s_bItem(FCID("SNSI"), &u32Si) && u32Si == u32Mac &&
          T_SLP_CLIENT_bGetServerFromMAC(s_aDefaults[2].filter, u32Mac, &u32Address, &u32Port)) {
        continue;
      }
    }
    if (m == 4) {
      U32 u32Gps = 0;
      if (s_bItem(FCID("SGPP"), &u32Gps) && u32Gps == 10) continue;
    }
    // A null address is enough here because the not-found case does not use it.
    T_SLP_CLIENT_vServerConnectionLostUI(e.eDialogEnumNotFound != 0 ? e.eDialogEnumNotFound : m + 1, nullptr,
                                         CONNECTION_LOST_NOT_FOUND);
  }
}

// Looks up the multicast group of a sonar service and asks the M_SUDPIN mailbox to join or leave
// it. Other items return at once, so callers need not check the kind. If the service, its group or
// memory is missing, no request is sent.
void T_SLP_CLIENT_vRegisterForMulticast(FOURCHARID item, const char* pcFilter, U32 u32SourceId, BOOLEAN bRegister) {
  unsigned kind = SUDP_KIND_NONE;
  if (item == FCID("SN2D")) kind = SUDP_KIND_2D;
  if (item == FCID("SNDI")) kind = SUDP_KIND_DI;
  if (item == FCID("SNSI")) kind = SUDP_KIND_SI;
  if (item == FCID("S360")) kind = SUDP_KIND_360;
  if (kind == SUDP_KIND_NONE) return;
  char acMacFilter[40];
  s_vMacFilter(u32SourceId, acMacFilter);
  BOOLEAN bDirectory = FALSE;
  ServiceDirectoryType* pFound = s_pSelect(&bDirectory, pcFilter, static_cast<const char*>(acMacFilter));
  if (pFound == nullptr) return;
  // Only a dotted multicast group of at most 15 characters is passed on.
  char acGroup[16] = {};
  U32 u32Group = 0;
  char* pcValue = nullptr;
  BOOLEAN bGroup = SERVICE_bParseAttribute(U_SERVICE_DIRECTORY_u32GetItem(pFound, 0), "multicastaddress", &pcValue);
  if (bGroup) {
    // acGroup starts zeroed and at most 15 of its 16 bytes are filled, so the text stays
    // terminated.
    bGroup = std::strlen(pcValue) <= 15;
    if (bGroup) std::memcpy(acGroup, pcValue, std::strlen(pcValue));
    H_MEMORY_vFree(pcValue);
  }
  U_SERVICE_DIRECTORY_vFree(pFound);
  if (!bGroup || !T_SUDP_IN_bParseGroup(acGroup, &u32Group)) {
    log_me("T_SLP_CLIENT_bGetMulticastAddressFromMAC: SERVICE_bParseAttribute multicastaddress failed!\n");
    return;
  }
  const U32 u32Second = (u32Group >> 8) & 0xFF;  // network order: the second number
  unsigned port = 50880;
  switch (kind) {
    case SUDP_KIND_2D:
      port = u32Second == 5 ? 50884 : 50880;
      break;
    case SUDP_KIND_DI: {
      U32 u32Yst2 = 0;
      BOOLEAN bValid = FALSE;
      // An unreadable or invalid YST2 counts as not wide.
      BOOLEAN bWide = H_DATABASE_bFetchU32(FCID("YST2"), &u32Yst2, &bValid, nullptr) && bValid &&
                      (u32Yst2 == 26 || u32Yst2 == 31);
      // The group decides first: with second number 6 the port is 50885 whatever YST2 holds.
      // Otherwise YST2 chooses between 50887 and 50882, the latter also being the default of the
      // SI kind.
      port = u32Second == 6 ? 50885 : (bWide ? 50887 : 50882);
      break;
    }
    case SUDP_KIND_SI:
      port = u32Second == 7 ? 50886 : 50882;
      break;
    default:
      port = 50883;
      break;
  }
  auto* p = static_cast<MSG_SUDP_IN_REGISTER*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_SUDP_IN_REGISTER)));
  if (p == nullptr) return;
  std::memset(p, 0, sizeof *p);
  p->header.Cmd = CMD_ID_SUDP_IN_REGISTER;
  p->doRegister = bRegister ? 1 : 0;
  p->port = port;
  p->mailBox = M_NETPING;
  p->isRaw = 1;
  p->isMultiPacket = 1;
  p->uiSourceType = kind;
  // Copies as many bytes as the message field holds, so acGroup must never be smaller than
  // mcastAddress.
  std::memcpy(p->mcastAddress, acGroup, sizeof p->mcastAddress);
  L_MBOX_Send(M_SUDPIN, p, NORMAL_PRIORITY, 0);
}

// Applies the answers of the data tasks to the map. The index comes from the message and is
// checked before it is used.
void T_SLP_CLIENT_vHandleConnectionReport(const GENERIC_MESSAGE* pMessage) {
  std::lock_guard<std::recursive_mutex> lock(s_mapLock);
  switch (pMessage->Cmd) {
    case CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE: {
      const auto* p = reinterpret_cast<const NETWORK_SERVER_CONNECT_MESSAGE*>(pMessage);
      if (p->eService >= SLP_SELECTOR_COUNT) return;
      selectorServiceMapType& e = selectorServiceMap[p->eService];
      // Only an entry waiting for an answer becomes connected. A report in any other state just
      // closes the lost dialog, so a late answer cannot revive a source that was deselected
      // meanwhile.
      if (e.eClientState == CLIENT_STATE_REMOTE_REGISTER || e.eClientState == CLIENT_STATE_REMOTE_TIMEOUT_REGISTER) {
        e.eClientState = CLIENT_STATE_REMOTE_CONNECTED;
        T_ETHERNET_vNetsourceConnected(e.u32Fcid, e.u32ServerMac);
        if (p->eService <= 3) {
          // The group is left and joined anew with the filter of the last successful attempt,
          // which may be the legacy one.
          T_SLP_CLIENT_vRegisterForMulticast(e.u32Fcid, e.pcRegisteredFilter, e.u32ServerMac, FALSE);
          T_SLP_CLIENT_vRegisterForMulticast(e.u32Fcid, e.pcRegisteredFilter, e.u32ServerMac, TRUE);
        }
      }
      T_ETHERNET_vDismissDialogByMessage(e.eDialogEnumLost);
      return;
    }
    // Only closes the dialog; the connection state does not change.
    case CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE: {
      const auto* p = reinterpret_cast<const NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE*>(pMessage);
      if (p->eServiceSel >= SLP_SELECTOR_COUNT) return;
      T_ETHERNET_vDismissDialogByMessage(selectorServiceMap[p->eServiceSel].eDialogEnumLost);
      return;
    }
    case CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE: {
      const auto* p = reinterpret_cast<const NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(pMessage);
      // u32SourceEnum is a dialog number here, not a map index; the called function checks its
      // range.
      T_SLP_CLIENT_vServerConnectionLostUI(p->u32SourceEnum, &p->sServerAddress, p->eConnectionLostReason);
      return;
    }
    default:
      return;
  }
}

// Reads the address and port from one given entry without using the directory. Both outputs are
// always written, with 0 for a value that cannot be read.
BOOLEAN T_SLP_CLIENT_bGetServerFromMACFromItem(const char* pcEntry, U32* pu32Address, U32* pu32Port) {
  char acAddress[16] = "0.0.0.0";
  BOOLEAN bResult = TRUE;
  if (!s_bText16(pcEntry, "address", acAddress)) {
    log_me("T_SLP_CLIENT_bGetServerFromMACFromItem: SERVICE_bParseAttribute address failed!\n");
    std::strcpy(acAddress, "0.0.0.0");
    bResult = FALSE;
  }
  in_addr a{};
  *pu32Address = inet_pton(AF_INET, acAddress, &a) == 1 ? a.s_addr : 0;
  U32 u32Port = 0;
  if (!T_SLP_CLIENT_bDecimalAttribute(pcEntry, "port", &u32Port) || u32Port > 0xFFFF) {
    u32Port = 0;
    bResult = FALSE;
  }
  *pu32Port = u32Port;
  return bResult;
}

// Finds the transducer of the sonar at an address and port, trying the chirp service first and the
// legacy one after it. It also writes to the database which of the two was found, so it is not a
// pure query. With neither found it returns 0 and leaves the database as it was.
U32 T_SLP_CLIENT_u32GetTransducerFromServerIP(U32 u32Address, U32 u32Port, U32 u32Index) {
  if (u32Index > 2) return 0;
  char acAddress[16];
  in_addr a{};
  a.s_addr = u32Address;
  inet_ntop(AF_INET, &a, acAddress, sizeof acAddress);
  char acAddressFilter[32], acPortFilter[24];
  std::snprintf(acAddressFilter, sizeof acAddressFilter, "(address=%s)", acAddress);
  std::snprintf(acPortFilter, sizeof acPortFilter, "(port=%u)", u32Port);
  static const FOURCHARID s_chirp[3] = {FCID("SCHC"), FCID("SCIC"), FCID("SCJC")};
  static const FOURCHARID s_legacyNote[3] = {FCID("YCFE"), FCID("YCIE"), FCID("YCJE")};
  BOOLEAN bDirectory = FALSE;
  ServiceDirectoryType* pFound = s_pSelect(&bDirectory, s_apcSonarFilters[u32Index],
                                           static_cast<const char*>(acAddressFilter),
                                           static_cast<const char*>(acPortFilter));
  if (!bDirectory) {
    log_me("T_SLP_CLIENT_u32GetTransducerFromServerIP: U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory failed!\n");
    return 0;
  }
  U32 u32Transducer = 0;
  if (pFound != nullptr) {
    const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(pFound);
    // With several matches the last one counts, here and in the legacy branch.
    u32Transducer = T_SLP_CLIENT_vGetSonarTransducerId(U_SERVICE_DIRECTORY_u32GetItem(pFound, n - 1));
    U_SERVICE_DIRECTORY_vFree(pFound);
    H_DATABASE_bUpdateValueBoolean(s_chirp[u32Index], TRUE, P_NORMAL);
  } else {
    pFound = s_pSelect(&bDirectory, s_apcLegacyFilters[u32Index], static_cast<const char*>(acAddressFilter),
                       static_cast<const char*>(acPortFilter));
    if (pFound == nullptr) return 0;
    const U32 n = U_SERVICE_DIRECTORY_u32GetNumberOfItems(pFound);
    const char* pcLast = U_SERVICE_DIRECTORY_u32GetItem(pFound, n - 1);
    // The legacy service of kind 0 carries the id as a plain decimal attribute; the other two
    // kinds go through the same helper as the chirp services.
    if (u32Index == 0) {
      if (!T_SLP_CLIENT_bDecimalAttribute(pcLast, "transducer", &u32Transducer)) {
        log_me("T_SLP_CLIENT_u32GetTransducerFromServerIP: SERVICE_bParseAttribute transducer failed!\n");
        u32Transducer = 0;
      }
    } else {
      u32Transducer = T_SLP_CLIENT_vGetSonarTransducerId(pcLast);
    }
    U_SERVICE_DIRECTORY_vFree(pFound);
    H_DATABASE_bUpdateValueBoolean(s_chirp[u32Index], FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(s_legacyNote[u32Index], FALSE, P_NORMAL);
  }
  // Comes after the flags above have been written, so that the menu update can see them.
  S_TRANSDUCER_vUpdateChirpConfigMenu();
  return u32Transducer;
}

// A local source counts as connected, while one still registering does not. Code 0 never matches,
// and an unknown item gives FALSE.
BOOLEAN T_SLP_CLIENT_bIsConnected(FOURCHARID item) {
  std::lock_guard<std::recursive_mutex> lock(s_mapLock);
  for (const selectorServiceMapType& e : selectorServiceMap) {
    if (e.u32Fcid == item && e.u32Fcid != 0) {
      return e.eClientState == CLIENT_STATE_LOCAL || e.eClientState == CLIENT_STATE_REMOTE_CONNECTED;
    }
  }
  return FALSE;
}

// This unit is the radar master exactly when the interface alias "eth0:serv" has an address, which
// is stored for T_SLP_CLIENT_u32RadarMasterAddress.
BOOLEAN T_SLP_CLIENT_bIsRadarMaster(void) {
  U32 u32Address = 0;
  if (!NET_SEAM(GSOCKET_bGetLocalAddress)(&u32Address, "eth0:serv")) return FALSE;
  s_u32RadarMasterAddress = u32Address;
  return TRUE;
}
U32 T_SLP_CLIENT_u32RadarMasterAddress(void) { return s_u32RadarMasterAddress; }

// Hands out a copy made under the lock, so the caller can read it without locking while the task
// goes on changing the map.
BOOLEAN T_SLP_CLIENT_bSelectorEntry(U32 u32Index, selectorServiceMapType* pOut) {
  std::lock_guard<std::recursive_mutex> lock(s_mapLock);
  if (u32Index >= SLP_SELECTOR_COUNT) return FALSE;
  *pOut = selectorServiceMap[u32Index];
  return TRUE;
}

// Overwrites only the changing fields. The item, mailbox, filters and dialog numbers stay, and no
// message is sent.
void T_SLP_CLIENT_vSetSelectorEntry(U32 u32Index, CLIENT_STATE_TYPE eState, U32 u32ServerMac, U32 u32UserData,
                                    U32 u32RegistrationTime, U32 u32ConnectionLostTime) {
  std::lock_guard<std::recursive_mutex> lock(s_mapLock);
  if (u32Index >= SLP_SELECTOR_COUNT) return;
  selectorServiceMapType& e = selectorServiceMap[u32Index];
  e.eClientState = eState;
  e.u32ServerMac = u32ServerMac;
  e.u32UserData = u32UserData;
  e.u32RegistrationTime = u32RegistrationTime;
  e.u32ConnectionLostTime = u32ConnectionLostTime;
}

// The lock is taken again inside the function called here, which works only because the mutex is
// recursive.
void T_SLP_CLIENT_vResetConnections(void) {
  std::lock_guard<std::recursive_mutex> lock(s_mapLock);
  s_bPeerWarningDone = FALSE;
  T_SLP_CLIENT_vReinitializeSelectorServiceMap();
}
