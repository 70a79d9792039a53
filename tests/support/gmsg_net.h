// Network fixtures of the network message tests: a private network namespace, the double of
// the Ethernet task's address question, and a raw TCP/UDP peer on 127.0.0.0/8. Nothing here
// ever talks to an address outside the loopback network.
#pragma once

#include <string>

#include "base/types.h"

// Moves the calling thread (and every thread it starts later) into a network namespace of its
// own with the loopback interface up, when the process may (root). Call it before any thread
// is started. FALSE, with the reason in *pWhy, when it cannot: the tests then run on the
// shared loopback interface.
bool TEST_NET_bPrivateNetwork(std::string* pWhy);

// The double of T_ETHERNET_bIsAddressReady: the unit's interface (TOLVIN_NETIF) has an IPv4
// address, unless a test asked for FALSE.
BOOLEAN TEST_NET_bIsAddressReady(void);
void TEST_NET_vSetAddressReady(bool bReady);

// 127.0.0.1 in network byte order, as the unit's address queries give it.
U32 TEST_NET_u32Loopback(void);

// A raw peer: plain blocking sockets with a receive time-out.
int TEST_NET_nConnect(U32 u32Address, U16 u16Port);          // -1 on failure
// The same from the loopback host u32From (network byte order, any port), as a peer of that
// address connects.
int TEST_NET_nConnectFrom(U32 u32From, U32 u32Address, U16 u16Port);
int TEST_NET_nListen(U32 u32Address, U16 u16Port, int nBacklog);  // -1 on failure
int TEST_NET_nUdp(U16 u16Port);                               // bound to 127.0.0.1:port (0: any)
bool TEST_NET_bSend(int fd, const std::string& bytes);
bool TEST_NET_bSendTo(int fd, const std::string& bytes, U32 u32Address, U16 u16Port);
// Exactly n bytes, or what arrived before timeoutMs passed or the peer closed.
std::string TEST_NET_Receive(int fd, size_t n, int timeoutMs = 5000);
// One datagram (empty after timeoutMs).
std::string TEST_NET_ReceiveDatagram(int fd, int timeoutMs = 5000);
// TRUE when the peer closed the connection (end of file or reset) within timeoutMs.
bool TEST_NET_bPeerClosed(int fd, int timeoutMs = 5000);
// A port on 127.0.0.1 that nothing listens on right now.
U16 TEST_NET_u16FreePort(void);
