// The socket layer on 127.0.0.0/8 (in a network namespace of the test's own when it runs as
// root).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/net/gsocket.h"
#include "support/child_process.h"
#include "support/gmsg_net.h"
#include "support/gmsg_testing.h"
#include "support/service_fixture.h"

namespace {

// googletest calls SetUp once, before the first test, so all tests share one network setting. A
// false answer from the helper is only printed as a note and the tests still run, on whatever
// network the process already has.
class PrivateNetwork : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string why;
    if (!TEST_NET_bPrivateNetwork(&why)) printf("note: %s\n", why.c_str());
    setenv("TOLVIN_NETIF", "lo", 1);
  }
};
// The object is registered while statics are initialised, before any test can run. googletest
// takes ownership of it, so it must not be deleted here; the pointer exists only to give the call
// an initialiser to run in.
const auto* const s_environment = ::testing::AddGlobalTestEnvironment(new PrivateNetwork);

// F_GETFD fails on a descriptor that is not open. The answer is about the number only: if another
// open had taken the same number meanwhile, this would report it as open.
bool s_bOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// What the kernel has for a socket now (no waiting): events of poll.
short s_events(int fd, short wanted) {
  struct pollfd p = {fd, wanted, 0};
  // The time-out of 0 makes poll answer at once. POLLERR and POLLHUP can come back without being
  // asked for, which is why the callers mask the result with the bit they want instead of testing
  // it against zero.
  return poll(&p, 1, 0) == 1 ? p.revents : 0;
}

// A listener on 127.0.0.1 that accepts nothing and whose backlog is full: a further
// connection attempt stays unanswered.
struct SilentPeer {
  SilentPeer() {
    port = TEST_NET_u16FreePort();
    listener = TEST_NET_nListen(TEST_NET_u32Loopback(), port, 0);
    // The fillers are non-blocking so that connect returns while the attempt is still under way. A
    // blocking one would hold up this constructor at the second filler, which nobody answers.
    for (int& filler : fillers) {
      filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      struct sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_port = htons(port);
      // The loopback helper already gives the address in network byte order, so it goes in
      // unconverted, while the port is in host order and needs htons.
      address.sin_addr.s_addr = TEST_NET_u32Loopback();
      connect(filler, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
    }
    // The first filler's connection is made (the accept queue is full); the others stay
    // unanswered as any later attempt will.
    EXPECT_TRUE(TEST_WaitFor("the first filler connected", [this] { return (s_events(fillers[0], POLLOUT) & POLLOUT) != 0; }));
  }
  // The queue stays full only while the fillers and the listener are open, so a SilentPeer must
  // outlive the connection attempt it is meant to leave unanswered.
  ~SilentPeer() {
    for (int filler : fillers) close(filler);
    close(listener);
  }
  U16 port = 0;
  int listener = -1;
  int fillers[3] = {-1, -1, -1};
};

}  // namespace

TEST(Gsocket, ListensOnAPortWhoseConnectionsAreStillClosing) {
  U16 port = TEST_NET_u16FreePort();
  GSOCKET server;
  // The fourth argument asks for a listener and the last one for a non-blocking socket, as the
  // checks on the socket `again` below show.
  ASSERT_TRUE(GSOCKET_bCreate(&server, TEST_NET_u32Loopback(), port, TRUE, 4, FALSE));
  int client = TEST_NET_nConnect(TEST_NET_u32Loopback(), port);
  ASSERT_GE(client, 0);
  GSOCKET accepted;
  ASSERT_TRUE(GSOCKET_bAccept(&server, &accepted, FALSE));
  EXPECT_EQ(accepted.Address.u32Address, TEST_NET_u32Loopback());
  EXPECT_FALSE(accepted.bListen);
  // The server side closes first: its end of the connection stays in TIME_WAIT on the port.
  GSOCKET_bClose(&accepted);
  // The client is closed only after it has seen the server's close. In the other order the client
  // would be the active closer, TIME_WAIT would be on its port, and the test would prove nothing.
  EXPECT_TRUE(TEST_NET_bPeerClosed(client));
  close(client);
  GSOCKET_bClose(&server);

  // This is the control: a socket without SO_REUSEADDR cannot bind while the old connection
  // lingers on the port. Without this failure, the success of GSOCKET_bCreate afterwards could
  // simply mean that the port was free.
  int plain = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = TEST_NET_u32Loopback();
  EXPECT_NE(bind(plain, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0) << "the port is not closing";
  close(plain);

  GSOCKET again;
  EXPECT_TRUE(GSOCKET_bCreate(&again, TEST_NET_u32Loopback(), port, TRUE, 4, TRUE));
  EXPECT_TRUE(again.bListen);
  EXPECT_TRUE(again.bNonBlocking);
  EXPECT_EQ(again.Address.u32Port, port);
  GSOCKET_bClose(&again);
}

TEST(Gsocket, ConnectTimeOutLogsClosesAndFails) {
  SilentPeer silent;
  GSOCKET socket;
  ASSERT_TRUE(GSOCKET_bCreate(&socket, TEST_NET_u32Loopback(), silent.port, FALSE, 0, TRUE));
  // The descriptor is noted now because a failed connect sets nSocket to -1, and the test still
  // has to ask whether the kernel's descriptor was closed.
  int fd = socket.nSocket;
  TEST_LogCapture log;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(GSOCKET_bConnect(&socket));
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // The lower bound shows that the call really waited for an answer, the upper one that it gave up
  // by itself and did not sit through the kernel's own, much longer, connect time-out.
  EXPECT_GE(elapsed, 240);
  EXPECT_LT(elapsed, 3000);
  std::vector<std::string> lines = log.texts();
  ASSERT_EQ(lines.size(), 2u) << log.all();
  // select returns 0 when its time runs out with no descriptor ready. errno has no defined value
  // in that case, so the pattern accepts any number.
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(GSOCKET_bConnect: select returns ret=0 \(errno=\d+\)\r\n)"))) << lines[0];
  EXPECT_EQ(lines[1], "GSOCKET_bConnect: socket connect failure");
  EXPECT_EQ(socket.nSocket, -1);
  EXPECT_FALSE(s_bOpen(fd));
}

TEST(Gsocket, RefusedConnectionFails) {
  GSOCKET socket;
  // Nothing listens on the free port, so the kernel refuses the connection at once, in contrast to
  // the silent peer above.
  ASSERT_TRUE(GSOCKET_bCreate(&socket, TEST_NET_u32Loopback(), TEST_NET_u16FreePort(), FALSE, 0, TRUE));
  TEST_LogCapture log;
  EXPECT_FALSE(GSOCKET_bConnect(&socket));
  EXPECT_EQ(log.count("GSOCKET_bConnect: socket connect failure"), 1u);
  EXPECT_EQ(socket.nSocket, -1);
}

TEST(Gsocket, ReceivingWithNothingWaiting) {
  U16 port = TEST_NET_u16FreePort();
  GSOCKET server;
  ASSERT_TRUE(GSOCKET_bCreate(&server, TEST_NET_u32Loopback(), port, TRUE, 4, TRUE));
  int client = TEST_NET_nConnect(TEST_NET_u32Loopback(), port);
  GSOCKET accepted;
  ASSERT_TRUE(GSOCKET_bAccept(&server, &accepted, TRUE));
  char buffer[16];
  TEST_LogCapture log;
  // A result of 0 has two meanings here: nothing is waiting, or, further down, the peer has
  // closed. A caller cannot tell them apart from the return value. GSOCKET_nDataAvailable gives -1
  // for the first case, and neither call logs anything.
  EXPECT_EQ(GSOCKET_nReceive(&accepted, buffer, sizeof buffer), 0);
  EXPECT_EQ(GSOCKET_nDataAvailable(&accepted, buffer, sizeof buffer), -1);
  EXPECT_TRUE(log.texts().empty());
  ASSERT_TRUE(TEST_NET_bSend(client, "abc"));
  EXPECT_TRUE(TEST_WaitFor("the bytes to arrive", [&] { return (s_events(accepted.nSocket, POLLIN) & POLLIN) != 0; }));
  EXPECT_EQ(GSOCKET_nDataAvailable(&accepted, buffer, sizeof buffer), 3);  // peeked, still there
  EXPECT_EQ(GSOCKET_nReceive(&accepted, buffer, sizeof buffer), 3);
  close(client);
  // POLLRDHUP must be asked for by name. Waiting for it ensures that the 0 checked next comes from
  // the close and not merely from an empty socket.
  EXPECT_TRUE(TEST_WaitFor("the peer's close to arrive",
                           [&] { return (s_events(accepted.nSocket, POLLRDHUP) & POLLRDHUP) != 0; }));
  EXPECT_EQ(GSOCKET_nReceive(&accepted, buffer, sizeof buffer), 0);  // the peer has closed
  // A send to a peer that has gone fails without raising SIGPIPE.
  EXPECT_TRUE(TEST_WaitFor("a send to the closed peer to fail", [&] { return GSOCKET_nSend(&accepted, "x", 1) <= 0; }));
  GSOCKET_bClose(&accepted);
  GSOCKET_bClose(&server);

  GSOCKET udp;
  ASSERT_TRUE(GSOCKET_bCreateUdp(&udp, TEST_NET_u32Loopback(), 0, TRUE, 0, TRUE));
  // Unlike the stream receive, which returns 0 quietly, the datagram receive reports an empty
  // socket as -1 and logs a failure.
  EXPECT_EQ(GSOCKET_nReceiveFrom(&udp, buffer, sizeof buffer), -1);
  EXPECT_EQ(log.count("GSOCKET_nReceiveFrom: socket receive failure"), 1u);
  GSOCKET_bClose(&udp);
}

TEST(Gsocket, DatagramReceiveTellsTheFullLength) {
  U16 port = TEST_NET_u16FreePort();
  GSOCKET udp;
  ASSERT_TRUE(GSOCKET_bCreateUdp(&udp, TEST_NET_u32Loopback(), port, TRUE, 0, TRUE));
  int sender = TEST_NET_nUdp(0);
  ASSERT_TRUE(TEST_NET_bSendTo(sender, std::string(100, 'a'), TEST_NET_u32Loopback(), port));
  EXPECT_TRUE(TEST_WaitFor("the datagram to arrive", [&] { return (s_events(udp.nSocket, POLLIN) & POLLIN) != 0; }));
  char buffer[40];
  int full = 0;
  // The 100-byte datagram meets a 40-byte buffer: 40 is what was copied, and `full` tells the
  // caller that 60 bytes were cut off. The kernel drops the remainder, so a second receive would
  // not deliver it.
  EXPECT_EQ(GSOCKET_nReceiveDatagram(&udp, buffer, sizeof buffer, &full), 40);
  EXPECT_EQ(full, 100);
  close(sender);
  GSOCKET_bClose(&udp);
}

TEST(Gsocket, JoiningAGroupLogsItsAddress) {
  GSOCKET udp;
  ASSERT_TRUE(GSOCKET_bCreateUdp(&udp, 0, TEST_NET_u16FreePort(), TRUE, 0, TRUE));
  TEST_LogCapture log;
  BOOLEAN joined = GSOCKET_bSetMulticastOptions(&udp, 0xEF010203, TRUE);
  std::vector<std::string> lines = log.texts();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(vek \[\d+\] GSOCKET_bSetMulticastOptions Multicast address=239\.1\.2\.3\n)")))
      << lines[0];
  if (joined) {
    EXPECT_TRUE(GSOCKET_bSetMulticastOptions(&udp, 0xEF010203, FALSE));
  }
  // Not a group address: the membership change fails.
  EXPECT_FALSE(GSOCKET_bSetMulticastOptions(&udp, 0x0A000001, TRUE));
  GSOCKET_bClose(&udp);
}

TEST(Gsocket, LocalAddressOfAnInterface) {
  U32 address = 0x5A5A5A5A;
  ASSERT_TRUE(GSOCKET_bGetLocalAddress(&address, "lo"));
  EXPECT_EQ(address, TEST_NET_u32Loopback());
  address = 0x5A5A5A5A;
  EXPECT_FALSE(GSOCKET_bGetLocalAddress(&address, "tolvin-none0"));
  // At 32 characters this name cannot fit an interface name field, which on Linux holds 16 bytes
  // with the terminator. It has to be refused, with the marker value in `address` left as it was.
  EXPECT_FALSE(GSOCKET_bGetLocalAddress(&address, "a-name-longer-than-any-interface"));
  EXPECT_EQ(address, 0x5A5A5A5Au);
  // The bytes start as 1 so that the zeros found afterwards must have been written by the call.
  U8 mac[6] = {1, 1, 1, 1, 1, 1};
  EXPECT_TRUE(GSOCKET_bGetMacAddress(mac, "lo"));
  EXPECT_EQ(mac[0] | mac[1] | mac[2] | mac[3] | mac[4] | mac[5], 0);  // the loopback's is all zero
}

TEST(Gsocket, InterfaceWithoutAddressLeavesTheOutputAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace of its own";
  // A fresh namespace: its loopback interface exists but has no address yet.
  ChildResult r = TEST_RunInChild([] {
    // The namespace is changed in a child so that the test program keeps its own. Exit status 3
    // means no namespace could be made, 1 that an address was reported although there is none, 2
    // that the call failed but overwrote its output.
    if (unshare(CLONE_NEWNET) != 0) _exit(3);
    U32 address = 0x5A5A5A5A;
    if (GSOCKET_bGetLocalAddress(&address, "lo")) _exit(1);
    _exit(address == 0x5A5A5A5A ? 0 : 2);
  });
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

namespace {
// Stands in for fcntl and fails only the setting of flags; other commands reach the real call, so
// the socket code gets as far as making the socket non-blocking.
int s_failingFcntl(int fd, int cmd, int arg) {
  if (cmd == F_SETFL) {
    errno = EINVAL;
    return -1;
  }
  return fcntl(fd, cmd, arg);
}
}  // namespace

TEST(Gsocket, SocketThatCannotBeMadeNonBlockingIsRefused) {
  U16 port = TEST_NET_u16FreePort();
  TEST_LogCapture log;
  GSOCKET_vSetFcntlForTest(s_failingFcntl);
  GSOCKET tcp, udp;
  BOOLEAN created = GSOCKET_bCreate(&tcp, TEST_NET_u32Loopback(), port, TRUE, 4, TRUE);
  BOOLEAN createdUdp = GSOCKET_bCreateUdp(&udp, TEST_NET_u32Loopback(), port, TRUE, 0, TRUE);
  // The real fcntl is put back before anything is checked, because the creation at the end of this
  // test and the tests that follow need it.
  GSOCKET_vSetFcntlForTest(nullptr);
  EXPECT_FALSE(created);
  EXPECT_FALSE(createdUdp);
  EXPECT_EQ(tcp.nSocket, -1);
  EXPECT_EQ(udp.nSocket, -1);
  EXPECT_EQ(log.count("GSOCKET_bSetNonBlocking: error setting O_NONBLOCK"), 2u);
  // Both descriptors were closed: the port is free again.
  EXPECT_TRUE(GSOCKET_bCreate(&tcp, TEST_NET_u32Loopback(), port, TRUE, 4, TRUE));
  GSOCKET_bClose(&tcp);
}

TEST(Gsocket, BindFailureIsLoggedAndClosed) {
  U16 port = TEST_NET_u16FreePort();
  GSOCKET first, second;
  ASSERT_TRUE(GSOCKET_bCreate(&first, TEST_NET_u32Loopback(), port, TRUE, 4, TRUE));
  TEST_LogCapture log;
  EXPECT_FALSE(GSOCKET_bCreate(&second, TEST_NET_u32Loopback(), port, TRUE, 4, TRUE));
  EXPECT_EQ(second.nSocket, -1);
  EXPECT_EQ(log.count("GSOCKET_bCreate: Error binding socket"), 1u);
  GSOCKET udpFirst, udpSecond;
  // TCP and UDP ports are separate number spaces, so the first UDP socket can bind the number that
  // the TCP listener still holds. Only the second UDP socket collides.
  ASSERT_TRUE(GSOCKET_bCreateUdp(&udpFirst, TEST_NET_u32Loopback(), port, TRUE, 0, TRUE));
  EXPECT_FALSE(GSOCKET_bCreateUdp(&udpSecond, TEST_NET_u32Loopback(), port, TRUE, 0, TRUE));
  EXPECT_EQ(log.count("GSOCKET_bCreateUdp: Error binding socket"), 1u);
  GSOCKET_bClose(&udpFirst);
  GSOCKET_bClose(&first);
}

TEST(Gsocket, ProgrammingErrorsEndTheProcess) {
  // The error ends the process, so it is provoked in a child. If GSOCKET_bAccept returned,
  // _exit(0) would give status 0 and the check for 10 would fail.
  ChildResult accept = TEST_RunInChild([] {
    GSOCKET plain, out;
    GSOCKET_bCreate(&plain, TEST_NET_u32Loopback(), 0, FALSE, 0, TRUE);
    GSOCKET_bAccept(&plain, &out, TRUE);
    _exit(0);
  });
  EXPECT_EQ(accept.status, 10);
  EXPECT_NE(accept.out.find("GSOCKET_bAccept: accept on non-listening socket"), std::string::npos) << accept.out;
  ChildResult connect = TEST_RunInChild([] {
    GSOCKET listening;
    GSOCKET_bCreate(&listening, TEST_NET_u32Loopback(), TEST_NET_u16FreePort(), TRUE, 1, TRUE);
    GSOCKET_bConnect(&listening);
    _exit(0);
  });
  EXPECT_EQ(connect.status, 10);
  EXPECT_NE(connect.out.find("GSOCKET_bConnect: connect on listening socket"), std::string::npos) << connect.out;
}

TEST(Gsocket, OpenSocketFillsTheAddress) {
  GSOCKET socket = {};
  struct sockaddr_in address = {};
  ASSERT_TRUE(GSOCKET_bOpenSocket(&socket, &address, nullptr, TEST_NET_u32Loopback(), 50752, TRUE, FALSE));
  EXPECT_EQ(address.sin_family, AF_INET);
  // 50752 is 0xC640, whose two bytes differ, so a port stored without conversion would show on a
  // little-endian machine as 16582 (0x40C6).
  EXPECT_EQ(address.sin_port, htons(50752));
  EXPECT_EQ(address.sin_addr.s_addr, TEST_NET_u32Loopback());
  struct linger linger = {};
  socklen_t length = sizeof linger;
  getsockopt(socket.nSocket, SOL_SOCKET, SO_LINGER, &linger, &length);
  // Linger switched on with a time of 0 makes close discard unsent data and reset the connection
  // instead of closing it in the orderly way.
  EXPECT_EQ(linger.l_onoff, 1);
  EXPECT_EQ(linger.l_linger, 0);
  GSOCKET_bClose(&socket);
  EXPECT_FALSE(GSOCKET_bClose(&socket));  // closing twice fails and says so
}
