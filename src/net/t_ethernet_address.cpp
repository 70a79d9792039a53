/*
 * Answers the address questions by asking the interface anew through a short-lived socket, and
 * publishes readiness in the database. The state kept here is the data mode and three CHIRP flags,
 * held in atomics so that callers on different threads need no lock. The readiness query can raise
 * the mode to network, but it falls back only through T_ETHERNET_vCheckSystemDataMode. A multicast
 * group combines the unit's own address with an octet chosen from the source and the CHIRP flags.
 */
#include "net/t_ethernet_address.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "board/host/host_netif.h"
#include "net/net_seams.h"
#include "core/store/h_database.h"

namespace {

std::atomic<U32> s_eSystemDataMode{e_SystemStandaloneMode};
// Each flag is atomic by itself, not the three together, so a reader may see a mix of old and new
// flags during an update.
std::atomic<BOOLEAN> s_bChirpOn{FALSE}, s_bImagingDIChirpOn{FALSE}, s_bImagingSIChirpOn{FALSE};

const char* const UNIT_INTERFACE = "eth0";
const char* const LINK_LOCAL_ALIAS = "eth0:avahi";

int s_iSocket(void) { return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

// The first address of "eth0" or "eth0:avahi" through one socket.
BOOLEAN s_bOwnAddress(U32* pu32Address) {
  int fd = s_iSocket();
  if (fd < 0) return FALSE;
  BOOLEAN bFound = NET_SEAM(HOST_NETIF_bGetAddress)(fd, UNIT_INTERFACE, pu32Address) ||
                   NET_SEAM(HOST_NETIF_bGetAddress)(fd, LINK_LOCAL_ALIAS, pu32Address);
  close(fd);
  return bFound;
}

BOOLEAN s_bItemTrue(FOURCHARID id) {
  BOOLEAN bValue = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(id, &bValue, &bValid, nullptr) && bValid && bValue;
}

}  // namespace

BOOLEAN T_ETHERNET_bIsAddressReady(void) {
  U32 u32Flags = 0;
  BOOLEAN bRunning = FALSE;
  int fd = s_iSocket();
  if (fd >= 0) {
    // The alias's flags count only when those of "eth0" cannot be read: an "eth0" that reads as
    // not running settles the answer.
    if (NET_SEAM(HOST_NETIF_bGetFlags)(fd, UNIT_INTERFACE, &u32Flags) || NET_SEAM(HOST_NETIF_bGetFlags)(fd, LINK_LOCAL_ALIAS, &u32Flags)) {
      bRunning = (u32Flags & IFF_RUNNING) != 0;
    }
    close(fd);
  }
  U32 u32Address = 0;
  // The address is looked up only on a running interface, so one still configured on an idle link
  // does not make the unit ready.
  BOOLEAN bReady = bRunning && s_bOwnAddress(&u32Address);
  if (bReady) s_eSystemDataMode.store(e_SystemNetworkMode);
  // "IERD" is written when it changes only: the tasks that poll this every 100 ms to 1 s would
  // otherwise send its watchers a notice on every look.
  BOOLEAN bStored = FALSE, bValid = FALSE;
  // A missing or invalid item counts as a change, so the first answer is stored even when it is
  // FALSE.
  if (!H_DATABASE_bFetchBoolean(FCID("IERD"), &bStored, &bValid, nullptr) || !bValid || bStored != bReady) {
    H_DATABASE_bUpdateValueBoolean(FCID("IERD"), bReady, P_NORMAL);
  }
  return bReady;
}

BOOLEAN T_ETHERNET_vGetIPAddress(char* pcIPAddress) {
  pcIPAddress[0] = '\0';
  U32 u32Address = 0;
  if (!s_bOwnAddress(&u32Address)) return FALSE;
  in_addr a{};
  a.s_addr = u32Address;
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &a, text, sizeof text) == nullptr) return FALSE;
  std::snprintf(pcIPAddress, 16, "%s", text);
  return TRUE;
}

void T_ETHERNET_vGetMulticastIpAddress(NET_SOURCE_TYPE eSource, U32* pu32MulticastIPAddress) {
  *pu32MulticastIPAddress = 0;
  BOOLEAN bValue = FALSE;
  // A failed fetch keeps the flag that was last set, here or by the setters below.
  if (H_DATABASE_bFetchBoolean(FCID("SCFE"), &bValue, nullptr, nullptr)) s_bChirpOn.store(bValue);
  bValue = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("SCIE"), &bValue, nullptr, nullptr)) s_bImagingDIChirpOn.store(bValue);
  bValue = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("SCJE"), &bValue, nullptr, nullptr)) s_bImagingSIChirpOn.store(bValue);
  char text[16];
  if (!T_ETHERNET_vGetIPAddress(text)) return;
  unsigned o1 = 0, o2 = 0, o3 = 0, o4 = 0;
  if (std::sscanf(text, "%u.%u.%u.%u", &o1, &o2, &o3, &o4) != 4) return;
  U32 k = 9;
  switch (eSource) {
    case SONAR_SOURCE_2D:
    case SONAR_SOURCE_CHIRP:
      k = s_bChirpOn.load() ? 5 : 0;
      break;
    case SONAR_SOURCE_DI:
    case SONAR_SOURCE_CHIRP_DI: {
      U32 u32Transducer = 0;
      BOOLEAN bHave = H_DATABASE_bFetchU32(FCID("SSTS"), &u32Transducer, nullptr, nullptr);
      // CHIRP wins over the transducer type; when "SSTS" cannot be fetched the octet is 2, which
      // SI without CHIRP uses too.
      k = s_bImagingDIChirpOn.load() ? 6 : (bHave && (u32Transducer == 26 || u32Transducer == 31)) ? 8 : 2;
      break;
    }
    case SONAR_SOURCE_SI:
    case SONAR_SOURCE_CHIRP_SI:
      k = s_bImagingSIChirpOn.load() ? 7 : 2;
      break;
    case SONAR_SOURCE_360:
      k = 4;
      break;
    case RADAR_SOURCE:
      k = 1;
      break;
    default:
      k = 9;
      break;
  }
  // With own octets o3 = 1 and o4 = 20, 2D gives the bytes 239, 0, 1, 20, and with CHIRP 239, 5,
  // 1, 20. Copying bytes keeps this order whatever the CPU's endianness.
  U8 bytes[4] = {239, static_cast<U8>(k), static_cast<U8>(o3), static_cast<U8>(o4)};
  std::memcpy(pu32MulticastIPAddress, bytes, 4);
}

BOOLEAN T_ETHERNET_bIsDynamic(void) { return s_bItemTrue(FCID("SIPD")); }

void T_ETHERNET_vUpdateDynamicAddress(U32 u32IPAddress, U32 u32SubnetMask, U32 u32Gateway) {
  H_DATABASE_bUpdateValueU32(FCID("SIPA"), u32IPAddress, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SIPM"), u32SubnetMask, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SIPG"), u32Gateway, P_NORMAL);
}

void T_ETHERNET_vCheckSystemDataMode(void) {
  // This must come first, since the query below can raise the mode but not lower it.
  s_eSystemDataMode.store(e_SystemStandaloneMode);
  T_ETHERNET_bIsAddressReady();
}

BOOLEAN T_ETHERNET_bIsSystemInStandaloneMode(void) {
  return s_eSystemDataMode.load() == e_SystemStandaloneMode;
}

E_SYSTEM_DATA_MODE T_ETHERNET_eSystemDataMode(void) {
  return static_cast<E_SYSTEM_DATA_MODE>(s_eSystemDataMode.load());
}

void T_ETHERNET_vSetChirpFlags(BOOLEAN b2D, BOOLEAN bDI, BOOLEAN bSI) {
  s_bChirpOn.store(b2D);
  s_bImagingDIChirpOn.store(bDI);
  s_bImagingSIChirpOn.store(bSI);
}

// Kind 0 is 2D, 1 is DI and 2 is SI; other kinds change nothing.
void T_ETHERNET_vSetChirpFlag(U32 u32Kind, BOOLEAN bOn) {
  if (u32Kind == 0) s_bChirpOn.store(bOn);
  if (u32Kind == 1) s_bImagingDIChirpOn.store(bOn);
  if (u32Kind == 2) s_bImagingSIChirpOn.store(bOn);
}
