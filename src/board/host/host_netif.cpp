#include "board/host/host_netif.h"

#include <arpa/inet.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<HOST_NETIF_IOCTL> s_pfIoctl{nullptr};

int s_ioctl(int fd, unsigned long request, struct ifreq* pRequest) {
  HOST_NETIF_IOCTL hook = s_pfIoctl.load();
  return hook != nullptr ? hook(fd, request, pRequest) : ioctl(fd, request, pRequest);
}

const char* s_pcHostInterface(void) {
  const char* name = std::getenv("TOLVIN_NETIF");
  return name != nullptr && name[0] != '\0' ? name : "lo";
}

// Fills the request's name; bDeviceOnly drops an alias label.
bool s_bRequest(const char* pcUnitName, struct ifreq* pRequest, bool bDeviceOnly) {
  char name[IFNAMSIZ];
  if (!HOST_NETIF_bMapName(pcUnitName, name)) return false;
  if (bDeviceOnly) {
    char* colon = std::strchr(name, ':');
    if (colon != nullptr) *colon = '\0';
  }
  std::memset(pRequest, 0, sizeof *pRequest);
  std::memcpy(pRequest->ifr_name, name, std::strlen(name) + 1);
  return true;
}

}  // namespace

BOOLEAN HOST_NETIF_bMapName(const char* pcUnitName, char acHostName[IFNAMSIZ]) {
  if (pcUnitName == nullptr) return FALSE;
  const char* host = pcUnitName;
  const char* label = nullptr;
  if (std::strcmp(pcUnitName, "eth0") == 0) {
    host = s_pcHostInterface();
  } else if (std::strncmp(pcUnitName, "eth0:", 5) == 0) {
    host = s_pcHostInterface();
    label = pcUnitName + 5;
  }
  size_t n = std::strlen(host);
  size_t total = n + (label != nullptr ? 1 + std::strlen(label) : 0);
  if (total >= IFNAMSIZ) return FALSE;
  std::memcpy(acHostName, host, n);
  if (label != nullptr) {
    acHostName[n] = ':';
    std::memcpy(acHostName + n + 1, label, std::strlen(label));
  }
  acHostName[total] = '\0';
  return TRUE;
}

BOOLEAN HOST_NETIF_bGetFlags(int fd, const char* pcUnitName, U32* pu32Flags) {
  struct ifreq request;
  if (fd < 0 || !s_bRequest(pcUnitName, &request, true)) return FALSE;
  if (s_ioctl(fd, SIOCGIFFLAGS, &request) != 0) return FALSE;
  *pu32Flags = static_cast<U16>(request.ifr_flags);
  return TRUE;
}

BOOLEAN HOST_NETIF_bGetAddress(int fd, const char* pcUnitName, U32* pu32Address) {
  struct ifreq request;
  if (fd < 0 || !s_bRequest(pcUnitName, &request, false)) return FALSE;
  if (s_ioctl(fd, SIOCGIFADDR, &request) != 0 || request.ifr_addr.sa_family != AF_INET) {
    // Host stand-in: with TOLVIN_RADAR_MASTER=1 and no label "<netif>:serv" on the host, the radar
    // master alias answers the unit's own address.
    const char* master = std::getenv("TOLVIN_RADAR_MASTER");
    if (pcUnitName != nullptr && std::strcmp(pcUnitName, "eth0:serv") == 0 && master != nullptr &&
        std::strcmp(master, "1") == 0)
      return HOST_NETIF_bGetAddress(fd, "eth0", pu32Address);
    return FALSE;
  }
  struct sockaddr_in address;
  std::memcpy(&address, &request.ifr_addr, sizeof address);
  std::memcpy(pu32Address, &address.sin_addr.s_addr, 4);
  return TRUE;
}

BOOLEAN HOST_NETIF_bGetNetmask(int fd, const char* pcUnitName, U32* pu32Mask) {
  struct ifreq request;
  if (fd < 0 || !s_bRequest(pcUnitName, &request, false)) return FALSE;
  if (s_ioctl(fd, SIOCGIFNETMASK, &request) != 0) return FALSE;
  struct sockaddr_in mask;
  std::memcpy(&mask, &request.ifr_netmask, sizeof mask);
  std::memcpy(pu32Mask, &mask.sin_addr.s_addr, 4);
  return TRUE;
}

BOOLEAN HOST_NETIF_bArpQuery(const char* pcUnitName, const char* pcIP, U8 au8Mac[6]) {
  arpreq request = {};
  auto* pAddress = reinterpret_cast<sockaddr_in*>(&request.arp_pa);
  pAddress->sin_family = AF_INET;
  char acDevice[IFNAMSIZ] = {};
  if (pcIP == nullptr || inet_pton(AF_INET, pcIP, &pAddress->sin_addr) != 1) return FALSE;
  if (!HOST_NETIF_bMapName(pcUnitName, acDevice)) return FALSE;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return FALSE;
  std::memcpy(request.arp_dev, acDevice, sizeof request.arp_dev);
  request.arp_dev[sizeof request.arp_dev - 1] = '\0';
  const BOOLEAN bOk = ::ioctl(fd, SIOCGARP, &request) == 0 && (request.arp_flags & ATF_COM) != 0 ? TRUE : FALSE;
  ::close(fd);
  if (bOk) std::memcpy(au8Mac, request.arp_ha.sa_data, 6);
  return bOk;
}

void HOST_NETIF_vSetIoctlForTest(HOST_NETIF_IOCTL pfIoctl) { s_pfIoctl.store(pfIoctl); }
