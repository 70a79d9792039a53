/*
 * Answers interface queries from the host's own network devices and logs frames instead of sending
 * them. Both functions first turn the unit's interface name into the host's through
 * HOST_NETIF_bMapName and fail when that fails. No state is kept: the socket and the log file are
 * opened and closed within each call.
 */
#include "board/host/raw_packet.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <net/if.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board/host/host_netif.h"
#include "board/host/hostfs.h"

BOOLEAN RAW_PACKET_bInterface(const char* pcUnitName, U8 au8Mac[6], U32* pu32Ipv4, int* pnIndex) {
  char acHost[IFNAMSIZ];
  if (!HOST_NETIF_bMapName(pcUnitName, acHost)) return FALSE;
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return FALSE;
  // Asked with the full unit name, since an alias can have an IPv4 address of its own.
  BOOLEAN bOk = HOST_NETIF_bGetAddress(fd, pcUnitName, pu32Ipv4);
  if (bOk) {
    // The hardware address and index are the device's (an alias "dev:label" has none of its own).
    struct ifreq request;
    std::memset(&request, 0, sizeof request);
    std::snprintf(request.ifr_name, sizeof request.ifr_name, "%s", acHost);
    if (char* pcColon = std::strchr(request.ifr_name, ':')) *pcColon = '\0';
    bOk = ioctl(fd, SIOCGIFHWADDR, &request) == 0 ? TRUE : FALSE;
    if (bOk) std::memcpy(au8Mac, request.ifr_hwaddr.sa_data, 6);
    const unsigned index = if_nametoindex(request.ifr_name);
    if (index == 0) bOk = FALSE;
    *pnIndex = static_cast<int>(index);
  }
  close(fd);
  return bOk;
}

BOOLEAN RAW_PACKET_bSend(const char* pcUnitName, const U8* pu8Frame, U32 u32Len) {
  char acHost[IFNAMSIZ];
  if (!HOST_NETIF_bMapName(pcUnitName, acHost)) return FALSE;
  const std::string dir = std::string(HOSTFS_pcBoardRoot()) + "/host";
  // The result is not checked: the folder may exist already, and a real failure shows in the
  // fopen.
  mkdir(dir.c_str(), 0755);
  FILE* pFile = std::fopen((dir + "/packets.log").c_str(), "a");
  if (pFile == nullptr) return FALSE;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Milliseconds of the monotonic clock: 12 s and 345678901 ns give 12345.
  std::fprintf(pFile, "%lld %s ", static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000, acHost);
  for (U32 i = 0; i < u32Len; ++i) std::fprintf(pFile, "%02x", pu8Frame[i]);
  std::fputc('\n', pFile);
  return std::fclose(pFile) == 0 ? TRUE : FALSE;
}
