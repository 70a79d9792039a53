// The host calls of the networking tasks that are no socket layer of their own: a readable
// wait, a listening TCP socket, accept, receive, a whole send and close, as the accessory
// updater uses them. Tests put scripted connections in their place through NETHOST_vSetHooks.
#pragma once

#include "base/types.h"

// Waits at most u32Ms for fd to be readable: 1 readable (data, end of file or an error: the
// read tells), 0 time-out, -1 exception or error.
int NETHOST_nWaitReadable(int fd, U32 u32Ms);
// A connection waiting on the listening socket, or -1 when none waits (it is non-blocking).
int NETHOST_nAccept(int listenFd);
long NETHOST_nRecv(int fd, void* pBuffer, U32 u32Size);
// Sends all of the buffer; FALSE when the peer is gone.
BOOLEAN NETHOST_bSendAll(int fd, const void* pBuffer, U32 u32Size);
// A non-blocking TCP socket listening on any address; -1 on failure.
int NETHOST_nListen(U16 u16Port, int nBacklog);
void NETHOST_vClose(int fd);

// Stand-ins for the calls above (tests); nullptr, or a null member, means the real call.
struct NETHOST_HOOKS {
  int (*nWaitReadable)(int fd, U32 u32Ms);
  int (*nAccept)(int listenFd);
  long (*nRecv)(int fd, void* pBuffer, U32 u32Size);
  BOOLEAN (*bSendAll)(int fd, const void* pBuffer, U32 u32Size);
  int (*nListen)(U16 u16Port, int nBacklog);
  void (*vClose)(int fd);
};
void NETHOST_vSetHooks(const NETHOST_HOOKS* pHooks);
