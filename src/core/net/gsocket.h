// The socket layer: a thin layer over IPv4 BSD sockets for the network message layer and the
// networking modules (TCP and UDP sockets, broadcast and multicast options, accept and
// connect, non-blocking sends and receives, peeking, and the address queries of an interface).
// Every function logs its failures and reports them as FALSE or -1; accepting on a socket
// that does not listen and connecting a listening socket are programming errors that end the
// process.
//
// Where the unit asks for its own address ("eth0", then "eth0:avahi"), the host asks the
// interface named by TOLVIN_NETIF (default "lo"), so that everything stays on the machine.
#pragma once

#include <netinet/in.h>

#include "base/types.h"

// An IPv4 socket address: u32Address in network byte order (as the interface queries give
// it), u32Port a plain port number.
struct GSOCKET_ADDRESS {
  U32 u32Address;
  U32 u32Port;
  U32 u32Unused1;
  U32 u32Unused2;
};
constexpr U32 GSOCKET_ADDRESS_WIRE_SIZE = 16;
static_assert(sizeof(GSOCKET_ADDRESS) == GSOCKET_ADDRESS_WIRE_SIZE);

struct GSOCKET {
  int nSocket;
  // Listening or bound socket: the local address; connecting socket: the peer to connect to;
  // accepted socket: the peer's address and port.
  GSOCKET_ADDRESS Address;
  int nBacklog;
  BOOLEAN bListen;
  BOOLEAN bNonBlocking;
};

// How long a connection attempt may stay in progress.
constexpr int GSOCKET_CONNECT_WAIT_MS = 250;

BOOLEAN GSOCKET_bCreate(GSOCKET* pSocket, U32 u32Address, U16 u16Port, BOOLEAN bListen, int nBacklog,
                        BOOLEAN bNonBlocking);
BOOLEAN GSOCKET_bCreateUdp(GSOCKET* pSocket, U32 u32Address, U16 u16Port, BOOLEAN bListen, int nBacklog,
                           BOOLEAN bNonBlocking);
BOOLEAN GSOCKET_bSetNonBlocking(GSOCKET* pSocket, BOOLEAN bNonBlocking);
BOOLEAN GSOCKET_bSetBroadcastOptions(GSOCKET* pSocket);
// Joins (bAdd TRUE) or leaves the group u32McAddress (host order, first octet in the top
// byte: 239.1.2.3 is 0xEF010203) on the interface of the unit's own address.
BOOLEAN GSOCKET_bSetMulticastOptions(GSOCKET* pSocket, U32 u32McAddress, BOOLEAN bAdd);
BOOLEAN GSOCKET_bAccept(GSOCKET* pListenSocket, GSOCKET* pConnectSocket, BOOLEAN bNonBlocking);
// Connects to Address; a non-blocking connection may take GSOCKET_CONNECT_WAIT_MS. Every
// failure closes the descriptor.
BOOLEAN GSOCKET_bConnect(GSOCKET* pSocket);
// One send: the bytes sent, 0 when the socket would block, -1 on failure. A peer that has gone
// never raises SIGPIPE.
int GSOCKET_nSend(GSOCKET* pSocket, const void* pData, int nDataLength);
// As GSOCKET_nSend with the bytes of two places sent as one piece (a header and its body).
int GSOCKET_nSendParts(GSOCKET* pSocket, const void* pFirst, int nFirst, const void* pSecond, int nSecond);
// One receive: the bytes received, 0 when the socket would block or the peer has closed.
int GSOCKET_nReceive(GSOCKET* pSocket, void* pData, int nMaxData);
// One datagram without its source; -1 (logged) also when nothing is waiting.
int GSOCKET_nReceiveFrom(GSOCKET* pSocket, void* pData, int nMaxData);
// One datagram without its source, at most nMaxData bytes of it; *pnFullLength receives the
// datagram's own length, which is larger than the return value when it was cut. -1 (logged)
// when nothing is waiting or the receive failed.
int GSOCKET_nReceiveDatagram(GSOCKET* pSocket, void* pData, int nMaxData, int* pnFullLength);
// Peeks without blocking and without consuming: what the peek returns (-1 with errno set).
int GSOCKET_nDataAvailable(GSOCKET* pSocket, void* pData, int nMaxData);
int GSOCKET_nDataAvailableUdp(GSOCKET* pSocket, void* pData, int nMaxData);
BOOLEAN GSOCKET_bClose(GSOCKET* pSocket);
// The general opener: resolves hostname when given; a stream or datagram socket with
// close-on-exec and keep-alive (stream sockets also address reuse); SO_LINGER on with 0 s
// when asked; fills pSockAddr (when given) with the address and the port in network order.
BOOLEAN GSOCKET_bOpenSocket(GSOCKET* pSocket, struct sockaddr_in* pSockAddr, const char* hostname, U32 u32IPaddress,
                            U16 u16PortNumber, BOOLEAN bSetLinger, BOOLEAN bUdp);
// The IPv4 address (network byte order, 4 bytes at pu32Address) of the named interface;
// FALSE, output unchanged, when the interface has none.
BOOLEAN GSOCKET_bGetLocalAddress(void* pu32Address, const char* pDevice);
// The 6-byte hardware address of the named interface.
BOOLEAN GSOCKET_bGetMacAddress(U8* pcMacAddress, const char* pDevice);

// The unit's interface on the host: TOLVIN_NETIF, default "lo".
const char* GSOCKET_pcUnitInterface(void);
// The unit's own IPv4 address (network byte order): the address of the unit's interface.
BOOLEAN GSOCKET_bGetUnitAddress(U32* pu32Address);

// Test seam: replaces the fcntl used to switch O_NONBLOCK (null restores the real one).
void GSOCKET_vSetFcntlForTest(int (*pfFcntl)(int fd, int cmd, int arg));
