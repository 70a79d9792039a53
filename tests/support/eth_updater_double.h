// A scripted stand-in for everything the accessory updater touches outside itself: sockets
// (connections whose incoming bytes are scripted and whose outgoing bytes are recorded), the
// clock and sleeps (a virtual clock moved by every wait), SLP (registrations recorded, search
// answers scripted), the trolling-motor task, the view, the keyboard and the timer. Used by
// the updater's tests and its fuzz target.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "board/host/areas/net_host.h"
#include "net/t_eth_updater.h"

struct TEST_EthConn {
  std::string in;               // bytes the peer sends, all available at once
  size_t pos = 0;
  size_t chunk = 0;             // at most this many bytes per read (0: any)
  bool closeAtEnd = true;       // after the script: end of file (true) or silence (false)
  std::string out;              // bytes the unit sent
  std::vector<std::string> trace;  // "S<n>" per send, "R<n>" per read, in order
  bool closed = false;
};

struct TEST_EthWorld {
  U32 now = 1000000;
  std::vector<U32> sleeps;       // requested sleeps
  std::vector<U32> waits;        // requested readable waits
  std::vector<TEST_EthConn> conns;  // accepted in order, one per accept
  size_t accepted = 0;
  int listens = 0;
  std::vector<U16> listenPorts;
  std::vector<std::string> registered, deregistered, searched;
  std::vector<std::string> foundUrls;  // answers to every search of the client types
  bool slpFails = false;
  bool haveAddress = true;
  std::vector<std::string> calls;      // "request 1414267137 50945", "query 1 0", "layer+", "layer-", "keys+ 65519", ...
  std::vector<std::pair<U32, U32>> timers;
  std::vector<SEMA> signals;
  U16 motorVersion = 0, remoteVersion = 0;
  bool motorSimulated = false;
};

// The world the installed seams act on (one per process).
TEST_EthWorld& TEST_EthWorldNow(void);
// The host's networking calls the double installs (the scripted sockets and waits).
const NETHOST_HOOKS& TEST_EthHooks(void);
// Empties the world and installs the seams and the host hooks; the updater's state is reset too.
void TEST_EthInstall(void);
// The fd the double gives the n-th accepted connection, and its listening socket.
constexpr int TEST_ETH_LISTEN_FD = 900;
constexpr int TEST_ETH_CONN_FD = 1000;

// 8-byte words and 12-byte motor messages as the peer writes them.
std::string TEST_EthWord(const char* word, U32 value);
std::string TEST_VectroMsg(U8 id, U8 part, U16 version, U32 length);
