#include "board/host/areas/instruments_host.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/service/log_me.h"

namespace {

// Zeroed at start, so every call is the real one until a test sets hooks.
INSTHOST_HOOKS s_hooks = {};

// The RFCOMM address record of the kernel: family, the address with its bytes reversed,
// channel (10 bytes with the padding).
constexpr int BT_FAMILY = 31;  // AF_BLUETOOTH
constexpr int BT_PROTO_RFCOMM = 3;
constexpr int BT_PROTO_HCI = 1;

}  // namespace

void INSTHOST_vSetHooks(const INSTHOST_HOOKS* pHooks) { s_hooks = pHooks != nullptr ? *pHooks : INSTHOST_HOOKS{}; }
const INSTHOST_HOOKS& INSTHOST_Hooks(void) { return s_hooks; }

void INSTHOST_vSleepUs(U32 u32Us) {
  if (s_hooks.vSleepUs != nullptr) return s_hooks.vSleepUs(u32Us);
  usleep(u32Us);
}

BOOLEAN INSTHOST_bKernelVersion(char* pcOut, size_t nSize) {
  if (s_hooks.bKernelVersion != nullptr) return s_hooks.bKernelVersion(pcOut, nSize);
  struct utsname names;
  // A size of 0 is refused because it leaves no room even for the terminator.
  if (nSize == 0 || uname(&names) != 0) return FALSE;
  // Text that is too long is cut to nSize - 1 characters and still terminated.
  snprintf(pcOut, nSize, "%s", names.version);
  return TRUE;
}

int INSTHOST_iDatagramSocket(void) { return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }
void INSTHOST_vClose(int fd) { close(fd); }

int INSTHOST_iIcmpOpen(void) {
  if (s_hooks.iIcmpOpen != nullptr) return s_hooks.iIcmpOpen();
  return socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
}

ssize_t INSTHOST_IcmpSend(int fd, const void* pvData, size_t nSize, U32 u32Address) {
  if (s_hooks.IcmpSend != nullptr) return s_hooks.IcmpSend(fd, pvData, nSize, u32Address);
  struct sockaddr_in to {};
  to.sin_family = AF_INET;
  // The address is already in network order, so it is stored without htonl.
  to.sin_addr.s_addr = u32Address;
  return sendto(fd, pvData, nSize, 0, reinterpret_cast<struct sockaddr*>(&to), sizeof to);
}

int INSTHOST_iIcmpWait(int fd, U32 u32Ms) {
  if (s_hooks.iIcmpWait != nullptr) return s_hooks.iIcmpWait(fd, u32Ms);
  struct pollfd p {};
  p.fd = fd;
  p.events = POLLIN;
  int r;
  // A signal that interrupts poll must not look like a socket error, so the wait starts again.
  do {
    r = poll(&p, 1, static_cast<int>(u32Ms));
  } while (r < 0 && errno == EINTR);
  // An error or hang-up event also counts as 1; the following receive reports it.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

ssize_t INSTHOST_IcmpReceive(int fd, void* pvData, size_t nSize) {
  if (s_hooks.IcmpReceive != nullptr) return s_hooks.IcmpReceive(fd, pvData, nSize);
  // On a raw IPv4 socket the data begins with the IP header, and the ICMP message follows it.
  return recv(fd, pvData, nSize, 0);
}

void INSTHOST_vIcmpClose(int fd) {
  if (s_hooks.vIcmpClose != nullptr) return s_hooks.vIcmpClose(fd);
  close(fd);
}

U32 INSTHOST_u32ProcessId(void) {
  if (s_hooks.u32ProcessId != nullptr) return s_hooks.u32ProcessId();
  return static_cast<U32>(getpid());
}

int INSTHOST_iBtConnect(const U8 au8Address[6]) {
  if (s_hooks.iBtConnect != nullptr) return s_hooks.iBtConnect(au8Address);
  const int fd = socket(BT_FAMILY, SOCK_STREAM | SOCK_CLOEXEC, BT_PROTO_RFCOMM);
  if (fd < 0) return -1;
  // Bytes 0-1 hold the family, 2-7 the address, 8 the channel and 9 stays zero as padding.
  U8 au8Record[10] = {};
  const U16 u16Family = BT_FAMILY;
  memcpy(au8Record, &u16Family, sizeof u16Family);
  // Address 11:22:33:44:55:66 is stored as 66 55 44 33 22 11.
  for (int i = 0; i < 6; i++) au8Record[2 + i] = au8Address[5 - i];
  au8Record[8] = 1;
  if (connect(fd, reinterpret_cast<const struct sockaddr*>(au8Record), sizeof au8Record) != 0) {
    // close may overwrite errno, so the reason connect failed is kept for the caller.
    const int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

ssize_t INSTHOST_BtWrite(int fd, const void* pvData, size_t nSize) {
  if (s_hooks.BtWrite != nullptr) return s_hooks.BtWrite(fd, pvData, nSize);
  return write(fd, pvData, nSize);
}

ssize_t INSTHOST_BtRead(int fd, void* pvData, size_t nSize) {
  if (s_hooks.BtRead != nullptr) return s_hooks.BtRead(fd, pvData, nSize);
  return read(fd, pvData, nSize);
}

void INSTHOST_vBtClose(int fd) {
  if (s_hooks.vBtClose != nullptr) return s_hooks.vBtClose(fd);
  close(fd);
}

// One RSSI reading needs the local controller that holds the link. This board has no HCI
// layer of its own: a controller socket that cannot be opened fails the reading, and so does
// one that opens (the link's RSSI query is not available here).
BOOLEAN INSTHOST_bBtReadRssi(const U8 au8Address[6], S32* ps32Rssi) {
  if (s_hooks.bBtReadRssi != nullptr) return s_hooks.bBtReadRssi(au8Address, ps32Rssi);
  log_me("Starting btrssi\n");
  const int fd = socket(BT_FAMILY, SOCK_RAW | SOCK_CLOEXEC, BT_PROTO_HCI);
  if (fd < 0) {
    log_me("HCI device open failed: %s", strerror(errno));
    return FALSE;
  }
  close(fd);
  log_me("Read RSSI failed: no link query on this board");
  return FALSE;
}

int INSTHOST_iRandom(void) {
  if (s_hooks.iRandom != nullptr) return s_hooks.iRandom();
  return rand();
}
