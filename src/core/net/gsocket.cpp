// The socket layer over IPv4 BSD sockets. Waits for one socket use poll(), which has no limit
// on descriptor numbers; only the socket task's select() needs the FD_SETSIZE limit, which the
// network mailbox registry enforces.
#include "core/net/gsocket.h"

#include "board/host/host_netif.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "core/service/log_me.h"

namespace {

// Test seam: the fcntl used to switch O_NONBLOCK (null: the real one).
std::atomic<int (*)(int, int, int)> s_pfFcntl{nullptr};

// The hook is loaded once into a local, so the null test and the call use the same pointer even if
// another thread swaps it in between.
int s_fcntl(int fd, int cmd, int arg) {
  int (*hook)(int, int, int) = s_pfFcntl.load();
  return hook != nullptr ? hook(fd, cmd, arg) : fcntl(fd, cmd, arg);
}

bool s_bSetOption(int fd, int level, int name, int value) {
  return setsockopt(fd, level, name, &value, sizeof value) == 0;
}

// A stream or datagram socket with close-on-exec and keep-alive (and address reuse for a
// stream); -1 when none could be opened.
int s_nOpen(BOOLEAN bUdp) {
  // Asking for SOCK_CLOEXEC in the type sets the flag as the descriptor is created, so a fork and
  // exec in another thread cannot inherit it in between.
  int fd = socket(AF_INET, (bUdp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  s_bSetOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
  // Address reuse has to be set before the caller's bind() to count: it lets a listener take its
  // port again while old connections on it are still in TIME_WAIT.
  if (!bUdp) s_bSetOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
  return fd;
}

// The two arguments differ in byte order: the address is already in network order and is copied as
// is, the port is a host number and is swapped here. Port 80 (0x0050) goes out as the bytes 00 50.
// Port bits above 16 are dropped.
struct sockaddr_in s_sockaddr(U32 u32Address, U32 u32Port) {
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<U16>(u32Port));
  address.sin_addr.s_addr = u32Address;
  return address;
}

// The address is recorded even for a socket that is not bound, because GSOCKET_bConnect later
// takes its target from it.
void s_vFill(GSOCKET* pSocket, U32 u32Address, U16 u16Port, BOOLEAN bListen, int nBacklog, BOOLEAN bNonBlocking) {
  memset(pSocket, 0, sizeof *pSocket);
  // Zero is a valid descriptor number, so the cleared record needs -1 to mean "no socket" until an
  // open succeeds.
  pSocket->nSocket = -1;
  pSocket->Address.u32Address = u32Address;
  pSocket->Address.u32Port = u16Port;
  pSocket->nBacklog = nBacklog;
  pSocket->bListen = bListen;
  pSocket->bNonBlocking = bNonBlocking;
}

bool s_bInterfaceName(struct ifreq* request, const char* pDevice) {
  char name[IFNAMSIZ];
  if (!HOST_NETIF_bMapName(pDevice, name)) return false;
  memset(request, 0, sizeof *request);
  memcpy(request->ifr_name, name, strlen(name) + 1);
  return true;
}

}  // namespace

void GSOCKET_vSetFcntlForTest(int (*pfFcntl)(int fd, int cmd, int arg)) { s_pfFcntl.store(pfFcntl); }

// F_SETFL replaces the whole set of status flags, so the current ones are read first and only
// O_NONBLOCK is changed. The record's bNonBlocking follows only on success; on failure the socket
// stays open and the caller decides what to do with it.
BOOLEAN GSOCKET_bSetNonBlocking(GSOCKET* pSocket, BOOLEAN bNonBlocking) {
  int flags = s_fcntl(pSocket->nSocket, F_GETFL, 0);
  if (flags < 0 || s_fcntl(pSocket->nSocket, F_SETFL, bNonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) < 0) {
    log_me("GSOCKET_bSetNonBlocking: error setting O_NONBLOCK");
    return FALSE;
  }
  pSocket->bNonBlocking = bNonBlocking;
  return TRUE;
}

// A listening socket is bound to the address here; for any other socket the address is only the
// target kept for GSOCKET_bConnect. Each failure leaves nSocket at -1 with no descriptor open, so
// the caller has nothing to close.
BOOLEAN GSOCKET_bCreate(GSOCKET* pSocket, U32 u32Address, U16 u16Port, BOOLEAN bListen, int nBacklog,
                        BOOLEAN bNonBlocking) {
  s_vFill(pSocket, u32Address, u16Port, bListen, nBacklog, bNonBlocking);
  pSocket->nSocket = s_nOpen(FALSE);
  if (pSocket->nSocket < 0) {
    log_me("GSOCKET_bCreate: Error creating socket");
    return FALSE;
  }
  if (bListen) {
    struct sockaddr_in address = s_sockaddr(u32Address, u16Port);
    if (bind(pSocket->nSocket, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0 ||
        listen(pSocket->nSocket, nBacklog) != 0) {
      log_me("GSOCKET_bCreate: Error binding socket");
      close(pSocket->nSocket);
      pSocket->nSocket = -1;
      return FALSE;
    }
  }
  // A socket left blocking would stall the task that serves it: it is refused.
  if (!GSOCKET_bSetNonBlocking(pSocket, bNonBlocking)) {
    close(pSocket->nSocket);
    pSocket->nSocket = -1;
    return FALSE;
  }
  return TRUE;
}

// Differs from the stream version in that bListen means only "bind to this port": datagram sockets
// have no listen() step, and nBacklog is just recorded.
BOOLEAN GSOCKET_bCreateUdp(GSOCKET* pSocket, U32 u32Address, U16 u16Port, BOOLEAN bListen, int nBacklog,
                           BOOLEAN bNonBlocking) {
  s_vFill(pSocket, u32Address, u16Port, bListen, nBacklog, bNonBlocking);
  pSocket->nSocket = s_nOpen(TRUE);
  if (pSocket->nSocket < 0) {
    log_me("GSOCKET_bCreateUdp: Error creating socket");
    return FALSE;
  }
  if (bListen) {
    struct sockaddr_in address = s_sockaddr(u32Address, u16Port);
    if (bind(pSocket->nSocket, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
      log_me("GSOCKET_bCreateUdp: Error binding socket");
      GSOCKET_bClose(pSocket);
      return FALSE;
    }
  }
  if (!GSOCKET_bSetNonBlocking(pSocket, bNonBlocking)) {
    GSOCKET_bClose(pSocket);
    return FALSE;
  }
  return TRUE;
}

BOOLEAN GSOCKET_bSetBroadcastOptions(GSOCKET* pSocket) {
  // Without this option the system refuses a send to a broadcast address.
  s_bSetOption(pSocket->nSocket, SOL_SOCKET, SO_BROADCAST, 1);
  return TRUE;
}

BOOLEAN GSOCKET_bSetMulticastOptions(GSOCKET* pSocket, U32 u32McAddress, BOOLEAN bAdd) {
  U32 local = 0;
  if (!GSOCKET_bGetUnitAddress(&local)) {
    log_me("GSOCKET_bSetMulticastOptions: error getting locaL address");
    return FALSE;
  }
  s_bSetOption(pSocket->nSocket, SOL_SOCKET, SO_REUSEADDR, 1);
  char text[16];
  snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(u32McAddress >> 24), static_cast<int>(u32McAddress >> 16 & 0xFF),
           static_cast<int>(u32McAddress >> 8 & 0xFF), static_cast<int>(u32McAddress & 0xFF));
  log_me("vek [%d] %s Multicast address=%s\n", __LINE__, __func__, text);
  struct ip_mreq membership = {};
  membership.imr_multiaddr.s_addr = htonl(u32McAddress);
  membership.imr_interface.s_addr = local;
  if (setsockopt(pSocket->nSocket, IPPROTO_IP, bAdd ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &membership,
                 sizeof membership) != 0) {
    log_me("GSOCKET_bSetMulticastOptions: membership change for %s failed (errno=%d)", text, errno);
    return FALSE;
  }
  return TRUE;
}

BOOLEAN GSOCKET_bAccept(GSOCKET* pListenSocket, GSOCKET* pConnectSocket, BOOLEAN bNonBlocking) {
  if (!pListenSocket->bListen) {
    ERROR_error(__FILE__, __LINE__, "GSOCKET_bAccept: accept on non-listening socket");
    U_RESET_vReset(FALSE, FALSE);
  }
  struct sockaddr_in peer = {};
  socklen_t length = sizeof peer;
  // On Linux an accepted socket does not inherit O_NONBLOCK from its listener, so the mode is
  // requested here, together with close-on-exec. A non-blocking listener with no connection
  // waiting also ends in the failure branch.
  int fd = accept4(pListenSocket->nSocket, reinterpret_cast<struct sockaddr*>(&peer), &length,
                   SOCK_CLOEXEC | (bNonBlocking ? SOCK_NONBLOCK : 0));
  if (fd < 0) {
    log_me("GSOCKET_bAccept: socket accept failure\n");
    return FALSE;
  }
  s_bSetOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
  memset(pConnectSocket, 0, sizeof *pConnectSocket);
  pConnectSocket->nSocket = fd;
  // Stored the way s_sockaddr expects it: address in network order, port in host order. The memset
  // above leaves bListen false, which marks this as a connection and not a listener.
  pConnectSocket->Address.u32Address = peer.sin_addr.s_addr;
  pConnectSocket->Address.u32Port = ntohs(peer.sin_port);
  pConnectSocket->bNonBlocking = bNonBlocking;
  return TRUE;
}

// Connects to the address recorded in the socket. A blocking socket finishes inside connect(); a
// non-blocking one is waited for here, so the caller can be held for up to
// GSOCKET_CONNECT_WAIT_MS. On failure the descriptor is closed and nSocket becomes -1, so another
// attempt needs a newly created socket.
BOOLEAN GSOCKET_bConnect(GSOCKET* pSocket) {
  if (pSocket->bListen) {
    ERROR_error(__FILE__, __LINE__, "GSOCKET_bConnect: connect on listening socket");
    U_RESET_vReset(FALSE, FALSE);
  }
  struct sockaddr_in address = s_sockaddr(pSocket->Address.u32Address, pSocket->Address.u32Port);
  if (connect(pSocket->nSocket, reinterpret_cast<struct sockaddr*>(&address), sizeof address) == 0) return TRUE;
  bool connected = false;
  if (errno == EINPROGRESS) {
    struct pollfd watch = {pSocket->nSocket, POLLOUT, 0};
    int ret = poll(&watch, 1, GSOCKET_CONNECT_WAIT_MS);
    // poll() returns 0 when the wait runs out and -1 on an error; both count as a failed connect.
    if (ret <= 0) {
      log_me("GSOCKET_bConnect: select returns ret=%d (errno=%d)\r\n", ret, errno);
    } else if (!(watch.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      // Writable is not yet connected: a refused attempt shows as writable too; its pending
      // error tells them apart.
      int pending = 0;
      socklen_t length = sizeof pending;
      connected = getsockopt(pSocket->nSocket, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending == 0;
    }
  }
  if (connected) return TRUE;
  close(pSocket->nSocket);
  pSocket->nSocket = -1;
  log_me("GSOCKET_bConnect: socket connect failure");
  return FALSE;
}

// Returns the bytes taken, which may be fewer than asked; 0 when a non-blocking socket has no
// room, so the caller waits and sends the rest; -1 on a real error. MSG_NOSIGNAL turns a
// connection closed by the peer into an error return, where SIGPIPE would by default end the
// process.
int GSOCKET_nSend(GSOCKET* pSocket, const void* pData, int nDataLength) {
  ssize_t sent = send(pSocket->nSocket, pData, static_cast<size_t>(nDataLength), MSG_NOSIGNAL);
  if (sent >= 0) return static_cast<int>(sent);
  if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  log_me("GSOCKET_bSend: socket send failure");
  return -1;
}

// Sends two buffers as one stream without first copying them together. The result counts across
// both: with 72 and 1000 bytes, a return of 100 means the first is out and 28 bytes of the second,
// and the caller resumes from there. The casts only satisfy iovec's type; sendmsg does not write
// to the buffers.
int GSOCKET_nSendParts(GSOCKET* pSocket, const void* pFirst, int nFirst, const void* pSecond, int nSecond) {
  struct iovec parts[2] = {{const_cast<void*>(pFirst), static_cast<size_t>(nFirst)},
                           {const_cast<void*>(pSecond), static_cast<size_t>(nSecond)}};
  struct msghdr message = {};
  message.msg_iov = parts;
  // An empty second part is left out of the count, so pSecond is not used when nSecond is 0.
  message.msg_iovlen = nSecond > 0 ? 2 : 1;
  ssize_t sent = sendmsg(pSocket->nSocket, &message, MSG_NOSIGNAL);
  if (sent >= 0) return static_cast<int>(sent);
  if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  log_me("GSOCKET_bSend: socket send failure");
  return -1;
}

// A result of 0 has two meanings: nothing to read at the moment, or a stream the peer has closed.
// GSOCKET_nDataAvailable separates them, giving -1 with errno EAGAIN for the first and 0 for the
// second.
int GSOCKET_nReceive(GSOCKET* pSocket, void* pData, int nMaxData) {
  ssize_t received = recv(pSocket->nSocket, pData, static_cast<size_t>(nMaxData), 0);
  if (received >= 0) return static_cast<int>(received);
  if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  log_me("GSOCKET_nReceive: socket receive failure");
  return -1;
}

// Unlike GSOCKET_nReceive, an empty non-blocking socket gives -1 here and is logged. The rest of a
// datagram longer than nMaxData is discarded.
int GSOCKET_nReceiveFrom(GSOCKET* pSocket, void* pData, int nMaxData) {
  ssize_t received = recvfrom(pSocket->nSocket, pData, static_cast<size_t>(nMaxData), 0, nullptr, nullptr);
  if (received >= 0) return static_cast<int>(received);
  log_me("GSOCKET_nReceiveFrom: socket receive failure");
  return -1;
}

// MSG_TRUNC makes recv() report the datagram's real length even when the buffer is smaller, so a
// caller can detect a cut one. With nMaxData 4024 and a 5000-byte datagram, *pnFullLength becomes
// 5000 and the return value is 4024, the bytes actually in pData.
int GSOCKET_nReceiveDatagram(GSOCKET* pSocket, void* pData, int nMaxData, int* pnFullLength) {
  ssize_t full = recv(pSocket->nSocket, pData, static_cast<size_t>(nMaxData), MSG_TRUNC);
  if (full < 0) {
    log_me("GSOCKET_nReceiveFrom: socket receive failure");
    return -1;
  }
  if (pnFullLength != nullptr) *pnFullLength = static_cast<int>(full);
  return static_cast<int>(full < nMaxData ? full : nMaxData);
}

// Peeks: the bytes stay queued for the next receive, and MSG_DONTWAIT keeps the call from waiting
// even on a blocking socket. The raw recv() result is passed on without logging, so -1 with errno
// EAGAIN simply means no data yet.
int GSOCKET_nDataAvailable(GSOCKET* pSocket, void* pData, int nMaxData) {
  return static_cast<int>(recv(pSocket->nSocket, pData, static_cast<size_t>(nMaxData), MSG_PEEK | MSG_DONTWAIT));
}

int GSOCKET_nDataAvailableUdp(GSOCKET* pSocket, void* pData, int nMaxData) {
  return static_cast<int>(
      recvfrom(pSocket->nSocket, pData, static_cast<size_t>(nMaxData), MSG_PEEK | MSG_DONTWAIT, nullptr, nullptr));
}

// The field is cleared before close() because the system may hand the same number to another open
// at once; a stale copy would then act on someone else's descriptor.
BOOLEAN GSOCKET_bClose(GSOCKET* pSocket) {
  int fd = pSocket->nSocket;
  pSocket->nSocket = -1;
  if (close(fd) != 0) {
    log_me("GSOCKET_bClose: error closing socket");
    return FALSE;
  }
  return TRUE;
}

// Only opens the socket and works out the destination; it neither binds nor connects, and of
// pSocket it sets nothing but nSocket. A hostname takes precedence over u32IPaddress, and the
// first IPv4 address found is used. The socket is left in blocking mode.
BOOLEAN GSOCKET_bOpenSocket(GSOCKET* pSocket, struct sockaddr_in* pSockAddr, const char* hostname, U32 u32IPaddress,
                            U16 u16PortNumber, BOOLEAN bSetLinger, BOOLEAN bUdp) {
  U32 address = u32IPaddress;
  if (hostname != nullptr) {
    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    struct addrinfo* found = nullptr;
    if (getaddrinfo(hostname, nullptr, &hints, &found) != 0 || found == nullptr) {
      // getaddrinfo() reports failure through its return value, while perror() prints errno, so
      // errno is given a fitting value first.
      errno = EHOSTUNREACH;
      perror("gethostbyname()");
      return FALSE;
    }
    address = reinterpret_cast<struct sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
  }
  int fd = s_nOpen(bUdp);
  if (fd < 0) return FALSE;
  if (bSetLinger) {
    // Linger switched on with a time of zero makes close() drop unsent data and reset the
    // connection instead of ending it in the normal way.
    struct linger linger = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &linger, sizeof linger);
  }
  pSocket->nSocket = fd;
  if (pSockAddr != nullptr) *pSockAddr = s_sockaddr(address, u16PortNumber);
  return TRUE;
}

// The datagram socket carries no traffic; it only gives the interface query a descriptor to work
// on. *pu32Address is written only on success, and memcpy lets it point to an unaligned place.
BOOLEAN GSOCKET_bGetLocalAddress(void* pu32Address, const char* pDevice) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return FALSE;
  U32 u32Address = 0;
  BOOLEAN bFound = HOST_NETIF_bGetAddress(fd, pDevice, &u32Address);
  close(fd);
  if (!bFound) return FALSE;
  memcpy(pu32Address, &u32Address, 4);
  return TRUE;
}

// The name is mapped before the socket is opened, so an unknown device returns with nothing to
// close. The caller provides room for 6 bytes, which are left untouched on failure.
BOOLEAN GSOCKET_bGetMacAddress(U8* pcMacAddress, const char* pDevice) {
  struct ifreq request;
  if (!s_bInterfaceName(&request, pDevice)) return FALSE;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return FALSE;
  bool found = ioctl(fd, SIOCGIFHWADDR, &request) == 0;
  close(fd);
  if (!found) return FALSE;
  memcpy(pcMacAddress, request.ifr_hwaddr.sa_data, 6);
  return TRUE;
}

// An empty TOLVIN_NETIF counts as unset and gives the loopback interface. The variable is read on
// each call, and the returned text must not be freed or changed.
const char* GSOCKET_pcUnitInterface(void) {
  const char* name = getenv("TOLVIN_NETIF");
  return name != nullptr && name[0] != '\0' ? name : "lo";
}

BOOLEAN GSOCKET_bGetUnitAddress(U32* pu32Address) { return GSOCKET_bGetLocalAddress(pu32Address, GSOCKET_pcUnitInterface()); }
