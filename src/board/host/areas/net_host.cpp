#include "board/host/areas/net_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Points at the caller's table without copying it, so the table must outlive its use here.
const NETHOST_HOOKS* s_pHooks = nullptr;

template <typename F>
F s_hook(F NETHOST_HOOKS::*member) {
  return s_pHooks != nullptr ? s_pHooks->*member : nullptr;
}

}  // namespace

void NETHOST_vSetHooks(const NETHOST_HOOKS* pHooks) { s_pHooks = pHooks; }

int NETHOST_nWaitReadable(int fd, U32 u32Ms) {
  if (auto hook = s_hook(&NETHOST_HOOKS::nWaitReadable)) return hook(fd, u32Ms);
  pollfd p = {fd, POLLIN | POLLPRI, 0};
  // Limited to the largest int, since a negative time-out would make poll wait forever.
  int r = ::poll(&p, 1, static_cast<int>(u32Ms > 0x7FFFFFFF ? 0x7FFFFFFF : u32Ms));
  if (r == 0) return 0;
  if (r < 0 || (p.revents & (POLLPRI | POLLNVAL)) != 0) return -1;
  return 1;
}

int NETHOST_nAccept(int listenFd) {
  if (auto hook = s_hook(&NETHOST_HOOKS::nAccept)) return hook(listenFd);
  // The accepted socket does not inherit O_NONBLOCK on Linux, so receives and sends on it block.
  return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

long NETHOST_nRecv(int fd, void* pBuffer, U32 u32Size) {
  if (auto hook = s_hook(&NETHOST_HOOKS::nRecv)) return hook(fd, pBuffer, u32Size);
  return ::recv(fd, pBuffer, u32Size, 0);
}

BOOLEAN NETHOST_bSendAll(int fd, const void* pBuffer, U32 u32Size) {
  if (auto hook = s_hook(&NETHOST_HOOKS::bSendAll)) return hook(fd, pBuffer, u32Size);
  const U8* p = static_cast<const U8*>(pBuffer);
  while (u32Size > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE. send may take
    // only part, so the loop goes on from the first unsent byte.
    ssize_t n = ::send(fd, p, u32Size, MSG_NOSIGNAL);
    if (n <= 0) return FALSE;
    p += n;
    u32Size -= static_cast<U32>(n);
  }
  return TRUE;
}

int NETHOST_nListen(U16 u16Port, int nBacklog) {
  if (auto hook = s_hook(&NETHOST_HOOKS::nListen)) return hook(u16Port, nBacklog);
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // Lets bind succeed while connections of an earlier listener on this port are still in
  // TIME_WAIT.
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(u16Port);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, nBacklog) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void NETHOST_vClose(int fd) {
  if (auto hook = s_hook(&NETHOST_HOOKS::vClose)) {
    hook(fd);
    return;
  }
  if (fd >= 0) ::close(fd);
}
