#include "net/t_slp_client_connect.h"

#include <arpa/inet.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/h_memory.h"
#include "core/log_me.h"
#include "core/t_startup.h"
#include "core/u_service.h"
#include "core/u_service_directory.h"
#include "net/t_startup_edit.h"
#include "net/t_sudp_in.h"

namespace {

std::atomic<U32> s_u32SweepingMac{0xFFFFAAAA};

const char* const s_apcSonarFilters[4] = {"(service=sonarChirpStream)", "(service=sonarDIChirpStream)",
                                          "(service=sonarSIChirpStream)", "(service=sonar360Stream)"};

// The entries of the global directory matching the filters (NULL-ended), a directory of the
// caller's own; nullptr without a global directory.
template <typename... Filters>
ServiceDirectoryType* s_pSelect(BOOLEAN* pbDirectory, const char* pcFirst, Filters... rest) {
  ServiceDirectoryType* pGlobal = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  *pbDirectory = pGlobal != nullptr;
  if (pGlobal == nullptr) return nullptr;
  ServiceDirectoryType* pFound =
      U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(pGlobal, pcFirst, rest..., static_cast<const char*>(nullptr));
  U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(pGlobal);
  if (pFound != nullptr && U_SERVICE_DIRECTORY_u32GetNumberOfItems(pFound) == 0) {
    U_SERVICE_DIRECTORY_vFree(pFound);
    return nullptr;
  }
  return pFound;
}

// A decimal attribute of at most 10 digits within 32 bits.
BOOLEAN s_bDecimal(const char* pcEntry, const char* pcKey, U32* pu32Value) {
  char* pcValue = nullptr;
  if (!SERVICE_bParseAttribute(pcEntry, pcKey, &pcValue)) return FALSE;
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

// An attribute copied into 16 bytes: at most 15 characters and the terminator.
BOOLEAN s_bText16(const char* pcEntry, const char* pcKey, char acOut[16]) {
  char* pcValue = nullptr;
  if (!SERVICE_bParseAttribute(pcEntry, pcKey, &pcValue)) return FALSE;
  std::snprintf(acOut, 16, "%s", pcValue);
  H_MEMORY_vFree(pcValue);
  return TRUE;
}

}  // namespace

void T_SLP_CLIENT_vMacText(U32 u32SourceId, char acOut[18]) {
  std::snprintf(acOut, 18, "%02x:%02x:%02x:%02x:%02x:%02x", ETH_MAC_PREFIX[0], ETH_MAC_PREFIX[1], ETH_MAC_PREFIX[2],
                (u32SourceId >> 16) & 0xFF, (u32SourceId >> 8) & 0xFF, u32SourceId & 0xFF);
}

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
  for (U32 i = 0; i < n; i++) {
    const char* pcEntry = U_SERVICE_DIRECTORY_u32GetItem(pFound, i);
    char acAddress[16] = "0.0.0.0";
    if (!s_bText16(pcEntry, "address", acAddress)) {
      log_me("T_SLP_CLIENT_bGetServerFromMAC: SERVICE_bParseAttribute unitname failed!\n");
      std::strcpy(acAddress, "0.0.0.0");
      bResult = FALSE;
    }
    in_addr a{};
    *pu32Address = inet_pton(AF_INET, acAddress, &a) == 1 ? a.s_addr : 0;
    U32 u32Port = 0;
    if (!s_bDecimal(pcEntry, "port", &u32Port) || u32Port > 0xFFFF) {
      log_me("T_SLP_CLIENT_bGetServerFromMAC: SERVICE_bParseAttribute port failed!\n");
      u32Port = 0;
      bResult = FALSE;
    }
    *pu32Port = u32Port;
  }
  U_SERVICE_DIRECTORY_vFree(pFound);
  return bResult;
}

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
    for (int i = 0; bOk && i < 17; i++) {
      bOk = (i % 3 == 2) ? pcValue[i] == ':' : std::isxdigit(static_cast<unsigned char>(pcValue[i])) != 0;
    }
    if (bOk) u32Mac = static_cast<U32>(std::strtoul(pcValue + 9, nullptr, 16) << 16 |
                                       std::strtoul(pcValue + 12, nullptr, 16) << 8 |
                                       std::strtoul(pcValue + 15, nullptr, 16));
    H_MEMORY_vFree(pcValue);
  }
  U_SERVICE_DIRECTORY_vFree(pFound);
  return u32Mac;
}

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
  const char* pcLast = U_SERVICE_DIRECTORY_u32GetItem(pFound, U_SERVICE_DIRECTORY_u32GetNumberOfItems(pFound) - 1);
  if (!s_bDecimal(pcLast, "transducer-beams", &u32Beams)) {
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
  std::snprintf(p->mcastAddress, sizeof p->mcastAddress, "%s", pcMulticast != nullptr ? pcMulticast : "0");
  L_MBOX_Send(M_SUDPIN, p, NORMAL_PRIORITY, 0);
  return TRUE;
}

U32 T_SLP_CLIENT_u32GetSweepingMac(void) { return s_u32SweepingMac; }
void T_SLP_CLIENT_vSetSweepingMac(U32 u32SourceId) { s_u32SweepingMac = u32SourceId; }
