/*
 * Raw IPv4 sockets for tests that play the other end of a connection, plus a switchable answer to
 * whether the unit has an address. The connect, listen and UDP helpers hand out plain descriptors
 * that the caller must close, and the receive helpers wait in poll before they read, so a silent
 * peer costs a time-out and not a hang. Addresses are passed in network byte order, ports in host
 * byte order. The forced not-ready flag is the only state kept between calls; it is atomic, so one
 * thread can set it while another asks.
 */
#include "support/gmsg_net.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/net/gsocket.h"

namespace {

std::atomic<bool> s_bForcedNotReady{false};

struct sockaddr_in s_address(U32 u32Address, U16 u16Port) {
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(u16Port);
  address.sin_addr.s_addr = u32Address;
  return address;
}

// poll reports hang-ups and errors even though events does not ask for them, so true means that
// recv has something to return, not that data is there. A time-out and a failed poll both give
// false.
bool s_bWait(int fd, short events, int timeoutMs) {
  struct pollfd watch = {fd, events, 0};
  return poll(&watch, 1, timeoutMs) > 0;
}

}  // namespace

bool TEST_NET_bPrivateNetwork(std::string* pWhy) {
  if (geteuid() != 0) {
    if (pWhy != nullptr) *pWhy = "not root: the tests use the shared loopback interface";
    return false;
  }
  if (unshare(CLONE_NEWNET) != 0) {
    if (pWhy != nullptr) *pWhy = std::string("unshare(CLONE_NEWNET) failed: ") + strerror(errno);
    return false;
  }
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  struct ifreq request = {};
  strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  if (fd >= 0) close(fd);
  if (!up && pWhy != nullptr) *pWhy = std::string("cannot bring lo up: ") + strerror(errno);
  return up;
}

BOOLEAN TEST_NET_bIsAddressReady(void) {
  // The flag can only force FALSE; clearing it brings back the real query, not a fixed TRUE.
  if (s_bForcedNotReady.load()) return FALSE;
  U32 address = 0;
  return GSOCKET_bGetUnitAddress(&address);
}

void TEST_NET_vSetAddressReady(bool bReady) { s_bForcedNotReady.store(!bReady); }

U32 TEST_NET_u32Loopback(void) { return htonl(INADDR_LOOPBACK); }

int TEST_NET_nConnect(U32 u32Address, U16 u16Port) { return TEST_NET_nConnectFrom(0, u32Address, u16Port); }

int TEST_NET_nConnectFrom(U32 u32From, U32 u32Address, U16 u16Port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // With u32From 0 the kernel picks the source address; otherwise bind fixes the address and port
  // 0 leaves the port to the kernel.
  if (u32From != 0) {
    struct sockaddr_in local = s_address(u32From, 0);
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&local), sizeof local) != 0) {
      close(fd);
      return -1;
    }
  }
  struct sockaddr_in address = s_address(u32Address, u16Port);
  if (connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int TEST_NET_nListen(U32 u32Address, U16 u16Port, int nBacklog) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  // Lets a test listen again on a port whose earlier connections are still in TIME_WAIT; bind
  // would otherwise refuse it.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  struct sockaddr_in address = s_address(u32Address, u16Port);
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0 || listen(fd, nBacklog) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int TEST_NET_nUdp(U16 u16Port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct sockaddr_in address = s_address(TEST_NET_u32Loopback(), u16Port);
  if (bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool TEST_NET_bSend(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, so the loop goes on from sent. MSG_NOSIGNAL turns a
    // closed peer into an error return; the default SIGPIPE would end the test program.
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool TEST_NET_bSendTo(int fd, const std::string& bytes, U32 u32Address, U16 u16Port) {
  struct sockaddr_in address = s_address(u32Address, u16Port);
  return sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<struct sockaddr*>(&address), sizeof address) ==
         static_cast<ssize_t>(bytes.size());
}

std::string TEST_NET_Receive(int fd, size_t n, int timeoutMs) {
  std::string bytes;
  char buffer[65536];
  // The time-out starts afresh for each piece: with 5000 ms, a peer that sends one byte every 4 s
  // is still read to the end. The min below leaves bytes beyond n in the socket for the next call.
  while (bytes.size() < n && s_bWait(fd, POLLIN, timeoutMs)) {
    ssize_t got = recv(fd, buffer, std::min(sizeof buffer, n - bytes.size()), 0);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

std::string TEST_NET_ReceiveDatagram(int fd, int timeoutMs) {
  if (!s_bWait(fd, POLLIN, timeoutMs)) return "";
  // Larger than the biggest UDP payload over IPv4 (65507 bytes), so no datagram is cut short.
  char buffer[65536];
  ssize_t got = recv(fd, buffer, sizeof buffer, 0);
  return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "";
}

bool TEST_NET_bPeerClosed(int fd, int timeoutMs) {
  if (!s_bWait(fd, POLLIN, timeoutMs)) return false;
  char byte;
  // A peer that closes with bytes of ours unread resets the connection instead.
  ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno == ECONNRESET);
}

U16 TEST_NET_u16FreePort(void) {
  // Port 0 makes the kernel choose a free port, which getsockname then reads back. Nothing holds
  // the port once the socket is closed, so use it soon; 0 means that none was found.
  int fd = TEST_NET_nListen(TEST_NET_u32Loopback(), 0, 1);
  if (fd < 0) return 0;
  struct sockaddr_in address = {};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<struct sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}
