// The network-message tasks and the network mailboxes, end to end: real sockets on
// 127.0.0.0/8 (in a network namespace of the program's own when it runs as root), the two
// tasks running, registrations owned by the test thread, and raw peers that write and read
// bytes written by hand. Request time-out ticks are driven by the test; one run in a fresh
// process keeps the real 250 ms timer.
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/net/gmsg.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/net/t_gmsg.h"
#include "core/net/u_gmsg.h"
#include "support/child_process.h"
#include "support/gmsg_net.h"
#include "support/gmsg_testing.h"
#include "support/service_fixture.h"
#include "support/thread_state.h"

namespace {

class PrivateNetwork : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string why;
    if (!TEST_NET_bPrivateNetwork(&why)) printf("note: %s\n", why.c_str());
    setenv("TOLVIN_NETIF", "lo", 1);
  }
};
const auto* const s_environment = ::testing::AddGlobalTestEnvironment(new PrivateNetwork);

struct THREE {
  U32 a;
  U32 b;
  U64 c;
};
const G_DATA_TYPE* const DT_THREE_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED64, nullptr};
const G_DATA_TYPE DT_THREE = DATATYPE_Record("DT_THREE", sizeof(THREE), DT_THREE_MEMBER_LIST);

constexpr GMSG_ID_TYPE ID_DATA = static_cast<GMSG_ID_TYPE>(0x190001);
constexpr GMSG_ID_TYPE ID_ANSWER = static_cast<GMSG_ID_TYPE>(0x190002);
constexpr GMSG_ID_TYPE ID_BUFFER = static_cast<GMSG_ID_TYPE>(0x190003);
constexpr GMSG_ID_TYPE ID_NO_ROW = static_cast<GMSG_ID_TYPE>(0x19000A);

std::string s_three(U32 a, U32 b, U64 c) { return TEST_LE32(1) + TEST_LE32(a) + TEST_LE32(b) + TEST_LE64(c); }

// A header written by hand, both addresses on 127.0.0.1 unless the source names another host.
std::string s_header(U32 id, U32 flags, U32 size, U32 srcPort, U32 dstPort, U64 token, U64 replyToken,
                     const char* srcIp = "7F 00 00 01") {
  const std::string ip = TEST_Hex("7F 00 00 01");
  return TEST_Hex("47 4D 53 47") + TEST_LE32(id) + TEST_LE32(flags) + TEST_LE32(size) + TEST_LE32(0) + TEST_Hex(srcIp) +
         TEST_LE32(srcPort) + TEST_LE32(0) + TEST_LE32(0) + TEST_LE32(0) + ip + TEST_LE32(dstPort) + TEST_LE32(0) +
         TEST_LE32(0) + TEST_LE64(token) + TEST_LE64(replyToken);
}

std::string s_message(U32 id, U32 flags, U32 srcPort, U32 dstPort, U64 token, U64 replyToken, const std::string& body,
                      const char* srcIp = "7F 00 00 01") {
  return s_header(id, flags, static_cast<U32>(body.size()), srcPort, dstPort, token, replyToken, srcIp) + body;
}

GMSG_ADDRESS s_address(U32 port) {
  GMSG_ADDRESS address;
  GMSG_vMakeSocketAddress(&address, TEST_NET_u32Loopback(), port);
  return address;
}

long s_msSince(std::chrono::steady_clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// A mailbox message nobody will look at: a received message still drops its hold.
void s_vDiscard(void* message) {
  if (static_cast<GENERIC_MESSAGE*>(message)->Cmd == CMD_ID_GMSG_RECEIVE) {
    U_GMSG_bSkipReceive(static_cast<MSG_GMSG_RECEIVE*>(message));
  }
  H_MEMORY_vDumpMail(message);
}

// What a handler of a test registration saw.
struct Seen {
  U32 id = 0;
  U32 flags = 0;
  BOOLEAN bReply = FALSE;
  U64 token = 0;
  GMSG_ADDRESS source = {};
  U32 size = 0;
  std::string raw;
  THREE body = {};
  GMSG_STATUS status = {};
  bool hasRequest = false;
  THREE request = {};
};

// A registration owned by the test thread: its mailbox is pumped by the test, which hands
// every received message to U_GMSG_bHandleReceive.
class Owner {
 public:
  Owner(MBOX mailbox, RESOURCE resource, SEMA sema, U16 port) : m_mailbox(mailbox), m_resource(resource), m_sema(sema), m_port(port) {
    m_table[0] = {ID_DATA, s_handler, &DT_THREE, this, nullptr};
    m_table[1] = {ID_ANSWER, s_handler, &DT_THREE, this, nullptr};
    m_table[2] = {ID_BUFFER, s_handler, &DT_BUFFER, this, nullptr};
    m_table[3] = {GMSG_ID_STATUS, s_handler, &DT_GMSG_STATUS, this, nullptr};
    m_table[4] = {GMSG_ID_RADAR_RECEIVE_DATA, s_handler, nullptr, this, nullptr};
    m_table[5] = {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr};
    // Notices an earlier owner of the mailbox left behind are not this owner's.
    while (void* stale = L_MBOX_Receive(m_mailbox)) s_vDiscard(stale);
  }
  ~Owner() {
    drain();
    if (m_registered) U_GMSG_bUnregisterMailbox(m_mailbox);
    // A removal that waited for a hold to be dropped completes a little later.
    while (pumpOne(100)) {
    }
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

  bool registerTcp() { return m_registered = U_GMSG_bRegisterMailbox(m_mailbox, m_resource, m_sema, m_table, m_port); }
  bool registerUdp(U32 group = 0) {
    return m_registered = U_GMSG_bRegisterMailboxMulticast(m_mailbox, m_resource, m_sema, m_table, m_port, TRUE, group);
  }
  GMSG_ADDRESS address() const { return s_address(m_port); }
  MBOX mailbox() const { return m_mailbox; }

  // Takes one mailbox message (waiting at most ms): a received message is handled, a
  // disconnect recorded. FALSE when none came.
  bool pumpOne(int ms) {
    void* message = L_MBOX_ReceiveWaitTicks(m_mailbox, static_cast<U32>(ms));
    if (message == nullptr) return false;
    auto* generic = static_cast<GENERIC_MESSAGE*>(message);
    if (generic->Cmd == CMD_ID_GMSG_RECEIVE) {
      U_GMSG_bHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(message));
    } else if (generic->Cmd == CMD_ID_GMSG_DISCONNECT) {
      disconnects.push_back(static_cast<MSG_GMSG_DISCONNECT*>(message)->Address);
    } else {
      others++;
    }
    H_MEMORY_vDumpMail(message);
    return true;
  }
  // Received messages taken from the mailbox without handling them (their holds stay).
  MSG_GMSG_RECEIVE* takeUnhandled(int ms) {
    void* message = L_MBOX_ReceiveWaitTicks(m_mailbox, static_cast<U32>(ms));
    if (message == nullptr) return nullptr;
    auto* generic = static_cast<GENERIC_MESSAGE*>(message);
    if (generic->Cmd == CMD_ID_GMSG_RECEIVE) return static_cast<MSG_GMSG_RECEIVE*>(message);
    if (generic->Cmd == CMD_ID_GMSG_DISCONNECT) disconnects.push_back(static_cast<MSG_GMSG_DISCONNECT*>(message)->Address);
    H_MEMORY_vDumpMail(message);
    return takeUnhandled(ms);
  }
  bool waitSeen(size_t n, int ms = 5000) {
    auto start = std::chrono::steady_clock::now();
    while (seen.size() < n && s_msSince(start) < ms) pumpOne(50);
    return seen.size() >= n;
  }
  bool waitDisconnects(size_t n, int ms = 5000) {
    auto start = std::chrono::steady_clock::now();
    while (disconnects.size() < n && s_msSince(start) < ms) pumpOne(50);
    return disconnects.size() >= n;
  }
  void drain() {
    while (pumpOne(30)) {
    }
  }

  std::vector<Seen> seen;
  std::vector<GMSG_ADDRESS> disconnects;
  int others = 0;
  BOOLEAN handles = TRUE;      // what the handlers answer
  bool replies = false;        // a request of ID_DATA is answered with ID_ANSWER {a+3, b+3, c+3}

 private:
  static BOOLEAN s_handler(MBOX mailbox, GMSG_INFO* info, void* param, void*) {
    auto* owner = static_cast<Owner*>(param);
    Seen s;
    const GMSG_HEADER* header = info->pMsgHeader;
    s.id = header->u32MsgId;
    s.flags = header->u32MsgFlags;
    s.bReply = info->bReply;
    s.token = header->u64Token;
    s.source = header->SrcAddress;
    s.size = header->u32MsgSize;
    if (info->pRawMsg != nullptr) s.raw.assign(static_cast<char*>(info->pRawMsg), header->u32MsgSize);
    if (info->pDataType == &DT_THREE && info->pStructMsg != nullptr) s.body = *static_cast<THREE*>(info->pStructMsg);
    if (info->pDataType == &DT_GMSG_STATUS && info->pStructMsg != nullptr) s.status = *static_cast<GMSG_STATUS*>(info->pStructMsg);
    if (info->bReply && info->pRequestDataType == &DT_THREE && info->pRequestMsg != nullptr) {
      s.hasRequest = true;
      s.request = *static_cast<THREE*>(info->pRequestMsg);
    }
    owner->seen.push_back(s);
    if (owner->replies && s.id == ID_DATA && (s.flags & GMSG_FLAG_REQUEST)) {
      THREE answer = {s.body.a + 3, s.body.b + 3, s.body.c + 3};
      EXPECT_TRUE(U_GMSG_bReply(mailbox, info, ID_ANSWER, &DT_THREE, &answer));
    }
    return owner->handles;
  }

  MBOX m_mailbox;
  RESOURCE m_resource;
  SEMA m_sema;
  U16 m_port;
  bool m_registered = false;
  GMSG_MAP_INFO m_table[6];
};

// The alarm and navigation registrations at their class base ports.
Owner* s_alarm(void) { return new Owner(M_ALARM, RES_ALARM, SEMA_GMSG_ALARM, SERVICE_PORT_Yv_ALARM_BASE); }
Owner* s_nav(void) { return new Owner(M_NAV, RES_NAV, SEMA_GMSG_NAV, SERVICE_PORT_Yv_NAV_BASE); }

// A raw TCP peer of a registration.
struct RawPeer {
  explicit RawPeer(U16 port) : fd(TEST_NET_nConnect(TEST_NET_u32Loopback(), port)) {}
  ~RawPeer() {
    if (fd >= 0) close(fd);
  }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;
  U16 localPort() const {
    struct sockaddr_in address = {};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<struct sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
  }
  int fd;
};

// The socket task has taken in what a peer sent: the bytes reached the unit's socket (the
// peer's send queue is empty, every byte acknowledged), which made the task ready to run, and
// the task is asleep again.
bool s_bSocketTaskTookIn(int peerFd) {
  int unsent = -1;
  if (ioctl(peerFd, SIOCOUTQ, &unsent) != 0 || unsent != 0) return false;
  return TEST_bThreadAsleep("GMSGSOCKETTASK");
}

// A listener whose backlog is full: connection attempts to it stay unanswered.
struct SilentPeer {
  SilentPeer() {
    port = TEST_NET_u16FreePort();
    listener = TEST_NET_nListen(TEST_NET_u32Loopback(), port, 0);
    for (int& filler : fillers) {
      filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      struct sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_port = htons(port);
      address.sin_addr.s_addr = TEST_NET_u32Loopback();
      connect(filler, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
    }
    // The first filler's connection is made (the accept queue is full); the others stay
    // unanswered as any later attempt will.
    EXPECT_TRUE(TEST_WaitFor("the first filler connected", [this] {
      struct pollfd p = {fillers[0], POLLOUT, 0};
      return poll(&p, 1, 0) == 1;
    }));
  }
  ~SilentPeer() {
    for (int filler : fillers) close(filler);
    close(listener);
  }
  U16 port = 0;
  int listener = -1;
  int fillers[3] = {-1, -1, -1};
};

// Accepts one connection on a listener within ms (-1: none).
int s_accept(int listener, int ms) {
  struct pollfd watch = {listener, POLLIN, 0};
  if (poll(&watch, 1, ms) <= 0) return -1;
  return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

class GmsgExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_GMSG_vStartTasks(true);
    TEST_NET_vSetAddressReady(true);
    U_GMSG_vForgetPeerLogs();
  }
};

}  // namespace

// ---- registrations ----

TEST_F(GmsgExchange, RegistrationsListenAtTheirClassBasePorts) {
  std::unique_ptr<Owner> alarm(s_alarm()), nav(s_nav());
  ASSERT_TRUE(alarm->registerTcp());
  ASSERT_TRUE(nav->registerTcp());
  GMSG_ADDRESS own;
  ASSERT_TRUE(U_GMSG_bGetMailboxAddress(&own, M_ALARM));
  EXPECT_EQ(own.MsgAddressType, GMSG_ADDRESS_TYPE_SOCKET);
  EXPECT_EQ(own.uAddr.Socket.u32Address, TEST_NET_u32Loopback());
  EXPECT_EQ(own.uAddr.Socket.u32Port, 50752u);
  ASSERT_TRUE(U_GMSG_bGetMailboxAddress(&own, M_NAV));
  EXPECT_EQ(own.uAddr.Socket.u32Port, 50816u);
  RawPeer toAlarm(50752), toNav(50816);
  EXPECT_GE(toAlarm.fd, 0);
  EXPECT_GE(toNav.fd, 0);

  // The port is taken: a second registration on it fails and leaves nothing behind.
  TEST_LogCapture log;
  Owner other(M_NMEA, RES_NMEA, SEMA_GMSG_NMEA, 50752);
  EXPECT_FALSE(other.registerTcp());
  EXPECT_TRUE(log.has("GMSG_bInitSocketMailbox: failed to create TCP socket"));
  EXPECT_FALSE(U_GMSG_bGetMailboxAddress(nullptr, M_NMEA));
  // So is the mailbox.
  Owner twice(M_ALARM, RES_ALARM, SEMA_GMSG_ALARM, 50753);
  EXPECT_FALSE(twice.registerTcp());
  EXPECT_FALSE(U_GMSG_bUnregisterMailbox(M_NMEA));

  alarm.reset();
  EXPECT_FALSE(U_GMSG_bGetMailboxAddress(nullptr, M_ALARM));
  EXPECT_LT(TEST_NET_nConnect(TEST_NET_u32Loopback(), 50752), 0);
}

TEST_F(GmsgExchange, RequestReplyAndStatusReplies) {
  std::unique_ptr<Owner> alarm(s_alarm()), nav(s_nav());
  ASSERT_TRUE(alarm->registerTcp());
  ASSERT_TRUE(nav->registerTcp());
  nav->replies = true;
  GMSG_ADDRESS navAddress = nav->address();
  THREE request = {1, 2, 3};
  ASSERT_TRUE(U_GMSG_bRequest(M_ALARM, &navAddress, ID_DATA, &DT_THREE, &request, 77));
  request = {0, 0, 0};  // the sender's record is the sender's again
  ASSERT_TRUE(nav->waitSeen(1));
  EXPECT_EQ(nav->seen[0].flags, GMSG_FLAG_REQUEST);
  EXPECT_EQ(nav->seen[0].body.c, 3u);
  EXPECT_EQ(nav->seen[0].source.uAddr.Socket.u32Port, 50752u);
  ASSERT_TRUE(alarm->waitSeen(1));
  const Seen& reply = alarm->seen[0];
  EXPECT_EQ(reply.id, static_cast<U32>(ID_ANSWER));
  EXPECT_EQ(reply.flags, GMSG_FLAG_REPLY);
  EXPECT_TRUE(reply.bReply);
  EXPECT_EQ(reply.token, 77u);
  EXPECT_EQ(reply.body.a, 4u);
  ASSERT_TRUE(reply.hasRequest);
  EXPECT_EQ(reply.request.b, 2u);

  // No row for the id: answered with status 2, which carries the request back too.
  TEST_LogCapture log;
  request = {7, 8, 9};
  ASSERT_TRUE(U_GMSG_bRequest(M_ALARM, &navAddress, ID_NO_ROW, &DT_THREE, &request, 78));
  ASSERT_TRUE(nav->pumpOne(3000));
  ASSERT_TRUE(alarm->waitSeen(2));
  const Seen& status = alarm->seen[1];
  EXPECT_EQ(status.id, static_cast<U32>(GMSG_ID_STATUS));
  EXPECT_TRUE(status.bReply);
  EXPECT_EQ(status.status.u32MsgStatus, GMSG_STATUS_NOT_HANDLED);
  EXPECT_EQ(status.status.u32MsgId, static_cast<U32>(ID_NO_ROW));
  EXPECT_EQ(status.status.u64Token, 78u);
  ASSERT_TRUE(status.hasRequest);
  EXPECT_EQ(status.request.c, 9u);
  EXPECT_TRUE(log.has("Unhandled Message - Class: YvAlarm, Offset: 10"));
}

TEST_F(GmsgExchange, RawPeerSeesTheStatusReplyAsWrittenByHand) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  RawPeer raw(50752);
  const U32 peerPort = 40001;
  ASSERT_TRUE(TEST_NET_bSend(raw.fd, s_message(ID_NO_ROW, GMSG_FLAG_REQUEST, peerPort, 50752, 0x0102030405060708ull,
                                               0x1111, "")));
  ASSERT_TRUE(alarm->pumpOne(3000));
  // The answer travels back over the peer's own connection.
  std::string expected = TEST_Hex(
      "47 4D 53 47  01 00 00 00  02 00 00 00  14 00 00 00"
      "00 00 00 00  7F 00 00 01  40 C6 00 00  00 00 00 00  00 00 00 00"
      "00 00 00 00  7F 00 00 01  41 9C 00 00  00 00 00 00  00 00 00 00"
      "08 07 06 05 04 03 02 01  11 11 00 00 00 00 00 00"
      "01 00 00 00  02 00 00 00  0A 00 19 00  08 07 06 05 04 03 02 01");
  EXPECT_EQ(TEST_NET_Receive(raw.fd, 92, 3000), expected);
}

// Headers that name a source host other than the connection's: every answer goes back to the
// host the connection comes from (over its own connection), nothing connects to the named host,
// and the peer is logged once however often it does it.
TEST_F(GmsgExchange, AForgedSourceIsAnsweredAtTheRealPeerAndLoggedOnce) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  const U16 port = TEST_NET_u16FreePort();
  const int decoy = TEST_NET_nListen(htonl(0x7F000009), port, 8);
  ASSERT_GE(decoy, 0);
  TEST_LogCapture log;
  RawPeer raw(50752);
  // The first names the real host, so the connection's address is known before the forgeries.
  const char* sources[] = {"7F 00 00 01", "7F 00 00 09", "7F 00 00 09", "0A 00 00 09"};
  U64 token = 0x40;
  for (const char* source : sources) {
    token++;
    ASSERT_TRUE(TEST_NET_bSend(raw.fd, s_message(ID_NO_ROW, GMSG_FLAG_REQUEST, port, 50752, token, token + 0x100, "",
                                                 source)));
    ASSERT_TRUE(alarm->pumpOne(3000)) << source;
    const std::string reply = TEST_NET_Receive(raw.fd, 92, 3000);
    ASSERT_EQ(reply.size(), 92u) << source;
    EXPECT_EQ(reply.substr(40, 8), TEST_Hex("7F 00 00 01") + TEST_LE32(port)) << source;
    EXPECT_EQ(reply.substr(56, 8), TEST_LE64(token)) << source;
  }
  EXPECT_EQ(s_accept(decoy, 0), -1) << "the unit connected to the claimed host";
  EXPECT_EQ(log.count("names source"), 1u) << log.all();
  EXPECT_EQ(log.count("peer 127.0.0.1 names source 127.0.0.9, answered at 127.0.0.1"), 1u) << log.all();
  close(decoy);
}

// ---- requests that nobody answers ----

TEST_F(GmsgExchange, UnansweredRequestIsAnsweredWithStatus3After12Ticks) {
  std::unique_ptr<Owner> alarm(s_alarm()), nav(s_nav());
  ASSERT_TRUE(alarm->registerTcp());
  ASSERT_TRUE(nav->registerTcp());
  GMSG_ADDRESS navAddress = nav->address();
  THREE request = {5, 6, 7};
  ASSERT_TRUE(U_GMSG_bRequest(M_ALARM, &navAddress, ID_DATA, &DT_THREE, &request, 79));
  ASSERT_TRUE(nav->waitSeen(1));  // handled, never answered
  for (int tick = 0; tick < 11; tick++) TEST_GMSG_vTick();
  EXPECT_FALSE(alarm->pumpOne(300));
  EXPECT_TRUE(alarm->seen.empty());
  TEST_GMSG_vTick();
  ASSERT_TRUE(alarm->waitSeen(1));
  const Seen& status = alarm->seen[0];
  EXPECT_EQ(status.id, static_cast<U32>(GMSG_ID_STATUS));
  EXPECT_EQ(status.flags, GMSG_FLAG_REPLY);
  EXPECT_TRUE(status.bReply);
  EXPECT_EQ(status.token, 79u);
  EXPECT_EQ(status.status.u32MsgStatus, GMSG_STATUS_TIMEOUT);
  EXPECT_EQ(status.status.u32MsgId, static_cast<U32>(ID_DATA));
  EXPECT_EQ(status.status.u64Token, 79u);
  ASSERT_TRUE(status.hasRequest);
  EXPECT_EQ(status.request.a, 5u);
  // Reported once only.
  for (int tick = 0; tick < 3; tick++) TEST_GMSG_vTick();
  EXPECT_FALSE(alarm->pumpOne(200));
}

TEST(GmsgExchangeClock, UnansweredRequestTimesOutOnTheRealTimer) {
  ChildResult r = TEST_RunSelfTest("GmsgExchangeClock.DISABLED_RealTimer", 30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(GmsgExchangeClock, DISABLED_RealTimer) {
  TEST_GMSG_vStartTasks(false);
  std::unique_ptr<Owner> alarm(s_alarm()), nav(s_nav());
  ASSERT_TRUE(alarm->registerTcp());
  ASSERT_TRUE(nav->registerTcp());
  GMSG_ADDRESS navAddress = nav->address();
  THREE request = {1, 1, 1};
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(U_GMSG_bRequest(M_ALARM, &navAddress, ID_DATA, &DT_THREE, &request, 80));
  ASSERT_TRUE(nav->waitSeen(1));
  ASSERT_TRUE(alarm->waitSeen(1, 6000));
  long elapsed = s_msSince(start);
  EXPECT_EQ(alarm->seen[0].status.u32MsgStatus, GMSG_STATUS_TIMEOUT);
  // 12 ticks of 250 ms: 2.75 s to 3 s after the request was queued, and delivery on top.
  EXPECT_GE(elapsed, 2700);
  EXPECT_LE(elapsed, 3500);
  printf("status 3 after %ld ms\n", elapsed);
}

// ---- dispatch ----

TEST_F(GmsgExchange, LargestBodyBetweenTwoRegistrationsOfTheUnit) {
  std::unique_ptr<Owner> alarm(s_alarm()), nav(s_nav());
  ASSERT_TRUE(alarm->registerTcp());
  ASSERT_TRUE(nav->registerTcp());
  GMSG_ADDRESS navAddress = nav->address();
  std::vector<U8> data(GMSG_MAX_BODY - 4);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<U8>(i * 7);
  C_BUFFER buffer = {static_cast<int>(data.size()), data.data()};
  // The one task both writes it and, once written, reads it for the other registration.
  ASSERT_TRUE(U_GMSG_bSendMsgNoReply(M_ALARM, &navAddress, ID_BUFFER, &DT_BUFFER, &buffer, 3));
  ASSERT_TRUE(nav->waitSeen(1));
  EXPECT_EQ(nav->seen[0].size, GMSG_MAX_BODY);
  EXPECT_EQ(nav->seen[0].raw.substr(4), std::string(data.begin(), data.end()));
}

TEST_F(GmsgExchange, PlainUnhandledMessageOnlyLogs) {
  std::unique_ptr<Owner> alarm(s_alarm()), nav(s_nav());
  ASSERT_TRUE(alarm->registerTcp());
  ASSERT_TRUE(nav->registerTcp());
  GMSG_ADDRESS navAddress = nav->address();
  TEST_LogCapture log;
  ASSERT_TRUE(U_GMSG_bSendMsgNoReply(M_ALARM, &navAddress, static_cast<GMSG_ID_TYPE>(0x1A0009), nullptr, nullptr, 1));
  ASSERT_TRUE(nav->pumpOne(3000));
  EXPECT_TRUE(log.has("Unhandled Message - Class: YvNav, Offset: 9"));
  EXPECT_FALSE(alarm->pumpOne(300));
  EXPECT_TRUE(alarm->seen.empty());
  // A handler that answers FALSE counts as unhandled too.
  nav->handles = FALSE;
  THREE body = {1, 2, 3};
  ASSERT_TRUE(U_GMSG_bSendMsgNoReply(M_ALARM, &navAddress, ID_DATA, &DT_THREE, &body, 1));
  ASSERT_TRUE(nav->waitSeen(1));
  EXPECT_TRUE(log.waitFor("Unhandled Message - Class: YvAlarm, Offset: 1"));
}

TEST_F(GmsgExchange, UnmatchedReplyIsDeliveredAsAPlainMessage) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  TEST_LogCapture log;
  RawPeer raw(50752);
  ASSERT_TRUE(TEST_NET_bSend(raw.fd, s_message(ID_ANSWER, GMSG_FLAG_REPLY, 40002, 50752, 5, 0xDEAD, s_three(1, 2, 3))));
  ASSERT_TRUE(alarm->waitSeen(1));
  EXPECT_FALSE(alarm->seen[0].bReply);
  EXPECT_FALSE(alarm->seen[0].hasRequest);
  EXPECT_EQ(alarm->seen[0].body.b, 2u);
  EXPECT_TRUE(log.has("GMSG_bHandleReplies: unable to find request"));
  EXPECT_TRUE(log.has("GMSG_bHandleSynchronously: Got unmatched reply."));
}

TEST_F(GmsgExchange, FiveMessagesPerNoticeAndNoWatchWhileUnhandled) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  RawPeer raw(50752);
  std::string six;
  for (U32 i = 0; i < 6; i++) six += s_message(ID_DATA, 0, 40003, 50752, i, GMSG_NO_REPLY_TOKEN, s_three(i, 0, 0));
  ASSERT_TRUE(TEST_NET_bSend(raw.fd, six));
  std::vector<MSG_GMSG_RECEIVE*> held;
  for (int i = 0; i < 5; i++) {
    MSG_GMSG_RECEIVE* message = alarm->takeUnhandled(3000);
    ASSERT_NE(message, nullptr) << i;
    held.push_back(message);
  }
  // While those are unhandled the registration is not watched: the sixth stays on the socket.
  EXPECT_EQ(alarm->takeUnhandled(400), nullptr);
  for (MSG_GMSG_RECEIVE* message : held) {
    U_GMSG_bHandleReceive(message);
    H_MEMORY_vDumpMail(message);
  }
  ASSERT_TRUE(alarm->waitSeen(6));
  for (U32 i = 0; i < 6; i++) EXPECT_EQ(alarm->seen[i].token, i);
}

// ---- connections ----

TEST_F(GmsgExchange, PeerCloseTellsTheOwnerItsAddress) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  {
    RawPeer raw(50752);
    ASSERT_TRUE(TEST_NET_bSend(raw.fd, s_message(ID_DATA, 0, 40004, 50752, 1, GMSG_NO_REPLY_TOKEN, s_three(1, 1, 1))));
    ASSERT_TRUE(alarm->waitSeen(1));
  }
  ASSERT_TRUE(alarm->waitDisconnects(1));
  EXPECT_EQ(alarm->disconnects[0].uAddr.Socket.u32Address, TEST_NET_u32Loopback());
  EXPECT_EQ(alarm->disconnects[0].uAddr.Socket.u32Port, 40004u);
}

TEST_F(GmsgExchange, SilentPeerFailsAfterTheConnectWait) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  SilentPeer silent;
  GMSG_ADDRESS destination = s_address(silent.port);
  THREE body = {1, 2, 3};
  TEST_LogCapture log;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(U_GMSG_bSendMsgNoReply(M_ALARM, &destination, ID_DATA, &DT_THREE, &body, 1));
  EXPECT_GE(s_msSince(start), 240);
  EXPECT_TRUE(log.has("GSOCKET_bConnect: select returns ret=0"));
  EXPECT_TRUE(log.has("T_GMSG_vHandleSendMessage: Socket Node not found"));
}

TEST_F(GmsgExchange, UnregisterWithAQueuedMessageCompletesOnceItIsHandled) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  RawPeer raw(50752);
  ASSERT_TRUE(TEST_NET_bSend(raw.fd, s_message(ID_DATA, 0, 40005, 50752, 1, GMSG_NO_REPLY_TOKEN, s_three(1, 1, 1))));
  MSG_GMSG_RECEIVE* queued = alarm->takeUnhandled(3000);
  ASSERT_NE(queued, nullptr);
  // Gone from every lookup at once (the answer says it could not be freed yet) ...
  EXPECT_FALSE(U_GMSG_bUnregisterMailbox(M_ALARM));
  EXPECT_FALSE(U_GMSG_bGetMailboxAddress(nullptr, M_ALARM));
  // ... but its socket lives until the queued message is handled.
  Owner again(M_ALARM, RES_ALARM, SEMA_GMSG_ALARM, 50752);
  EXPECT_FALSE(again.registerTcp());
  U_GMSG_bHandleReceive(queued);
  H_MEMORY_vDumpMail(queued);
  EXPECT_TRUE(alarm->seen.empty());  // freed without dispatch
  EXPECT_TRUE(alarm->waitDisconnects(1));  // its connection went with it
  EXPECT_TRUE(again.registerTcp());
}

TEST_F(GmsgExchange, UnregisteringReleasesEverything) {
  auto poolsFree = [] {
    std::vector<S32> available;
    for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) available.push_back(H_MEMORY_s32PoolAvailable(pool));
    return available;
  };
  std::vector<S32> before = poolsFree();
  U16 port = TEST_NET_u16FreePort();
  int listener = TEST_NET_nListen(TEST_NET_u32Loopback(), port, 4);
  int peer = -1;
  {
    Owner alarm(M_ALARM, RES_ALARM, SEMA_GMSG_ALARM, 50752);
    ASSERT_TRUE(alarm.registerTcp());
    // A pending request with its body copy, and the connection it went out on.
    GMSG_ADDRESS destination = s_address(port);
    THREE body = {1, 2, 3};
    ASSERT_TRUE(U_GMSG_bRequest(M_ALARM, &destination, ID_DATA, &DT_THREE, &body, 1));
    peer = s_accept(listener, 1000);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(TEST_NET_Receive(peer, 92, 2000).size(), 92u);
  }
  EXPECT_TRUE(TEST_NET_bPeerClosed(peer));
  EXPECT_TRUE(TEST_WaitFor([&] {
    while (void* stray = L_MBOX_Receive(M_ALARM)) s_vDiscard(stray);
    return poolsFree() == before;
  }, 2000));
  close(peer);
  close(listener);
}

TEST_F(GmsgExchange, SendWithoutWaitAndAsynchronousSend) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  THREE body = {1, 2, 3};
  SilentPeer silent;
  GMSG_ADDRESS unreachable = s_address(silent.port);
  // Posted: returns before the task even tries to connect.
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(U_GMSG_bSendMsgNoWait(M_ALARM, &unreachable, ID_DATA, &DT_THREE, &body, 1, 500));
  EXPECT_LT(s_msSince(start), 150);
  // Waits for the result of the write.
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(U_GMSG_bSendMsgNoWaitAsync(M_ALARM, &unreachable, ID_DATA, &DT_THREE, &body, 1, 500));
  EXPECT_GE(s_msSince(start), 240);
  U16 port = TEST_NET_u16FreePort();
  int listener = TEST_NET_nListen(TEST_NET_u32Loopback(), port, 4);
  GMSG_ADDRESS reachable = s_address(port);
  EXPECT_TRUE(U_GMSG_bSendMsgNoWaitAsync(M_ALARM, &reachable, ID_DATA, &DT_THREE, &body, 0x55, 500));
  int peer = s_accept(listener, 0);  // already there: written before the call returned
  ASSERT_GE(peer, 0);
  std::string got = TEST_NET_Receive(peer, 92, 0);
  EXPECT_EQ(got, s_message(ID_DATA, 0, 50752, port, 0x55, GMSG_NO_REPLY_TOKEN, s_three(1, 2, 3)));
  close(peer);
  close(listener);
}

TEST_F(GmsgExchange, InterfaceWithoutAddressAnswersSendsFalseAtOnce) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  U16 port = TEST_NET_u16FreePort();
  int listener = TEST_NET_nListen(TEST_NET_u32Loopback(), port, 4);
  GMSG_ADDRESS destination = s_address(port);
  THREE body = {1, 2, 3};
  TEST_NET_vSetAddressReady(false);
  auto start = std::chrono::steady_clock::now();
  BOOLEAN sent = U_GMSG_bSendMsgNoReply(M_ALARM, &destination, ID_DATA, &DT_THREE, &body, 1);
  long elapsed = s_msSince(start);
  TEST_NET_vSetAddressReady(true);
  EXPECT_FALSE(sent);
  EXPECT_LT(elapsed, 150);
  EXPECT_LT(s_accept(listener, 100), 0);  // no socket was touched
  close(listener);
}

TEST_F(GmsgExchange, DisconnectWithAndWithoutAConnection) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  U16 port = TEST_NET_u16FreePort();
  int listener = TEST_NET_nListen(TEST_NET_u32Loopback(), port, 4);
  GMSG_ADDRESS peer = s_address(port);
  EXPECT_FALSE(U_GMSG_bDisconnect(M_ALARM, &peer));
  EXPECT_FALSE(U_GMSG_bDisconnect(M_NMEA, &peer));  // no registration
  THREE body = {1, 2, 3};
  ASSERT_TRUE(U_GMSG_bSendMsgNoReply(M_ALARM, &peer, ID_DATA, &DT_THREE, &body, 1));
  int accepted = s_accept(listener, 1000);
  ASSERT_GE(accepted, 0);
  EXPECT_TRUE(U_GMSG_bDisconnect(M_ALARM, &peer));
  ASSERT_TRUE(alarm->waitDisconnects(1));
  EXPECT_TRUE(GMSG_bAddressEqual(&alarm->disconnects[0], &peer));
  TEST_NET_Receive(accepted, 92, 1000);
  EXPECT_TRUE(TEST_NET_bPeerClosed(accepted));
  EXPECT_FALSE(U_GMSG_bDisconnect(M_ALARM, &peer));  // already gone
  close(accepted);
  close(listener);
}

TEST(GmsgExchangeShutdown, EveryOwnerGetsOneDisconnectPerConnection) {
  ChildResult r = TEST_RunSelfTest("GmsgExchangeShutdown.DISABLED_Shutdown", 30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(GmsgExchangeShutdown, DISABLED_Shutdown) {
  TEST_GMSG_vStartTasks(true);
  TEST_NET_vSetAddressReady(true);
  std::unique_ptr<Owner> alarm(s_alarm()), nav(s_nav());
  ASSERT_TRUE(alarm->registerTcp());
  ASSERT_TRUE(nav->registerTcp());
  // alarm -> nav: a connection on each side; a raw peer -> alarm: a second one of alarm's.
  GMSG_ADDRESS navAddress = nav->address();
  THREE body = {1, 2, 3};
  ASSERT_TRUE(U_GMSG_bSendMsgNoReply(M_ALARM, &navAddress, ID_DATA, &DT_THREE, &body, 1));
  ASSERT_TRUE(nav->waitSeen(1));
  RawPeer raw(50752);
  ASSERT_TRUE(TEST_NET_bSend(raw.fd, s_message(ID_DATA, 0, 40006, 50752, 1, GMSG_NO_REPLY_TOKEN, s_three(1, 1, 1))));
  ASSERT_TRUE(alarm->waitSeen(1));
  auto* shutdown = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  memset(shutdown, 0, sizeof *shutdown);
  shutdown->Cmd = CMD_ID_SHUTDOWN;
  ASSERT_EQ(L_MBOX_Send(M_GMSG, shutdown, NORMAL_PRIORITY, 0), 0);
  ASSERT_TRUE(TEST_WaitFor([] { return !U_GMSG_bGetMailboxAddress(nullptr, M_ALARM); }));
  ASSERT_TRUE(alarm->waitDisconnects(2));
  ASSERT_TRUE(nav->waitDisconnects(1));
  alarm->drain();
  nav->drain();
  EXPECT_EQ(alarm->disconnects.size(), 2u);
  EXPECT_EQ(nav->disconnects.size(), 1u);
  EXPECT_FALSE(U_GMSG_bGetMailboxAddress(nullptr, M_NAV));
  EXPECT_TRUE(TEST_NET_bPeerClosed(raw.fd));
  fflush(stdout);
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

// ---- UDP and the stream sender ----

TEST_F(GmsgExchange, UdpMailboxSendsAndReceivesPlainDatagrams) {
  U16 port = TEST_NET_u16FreePort();
  Owner udp(M_ALARM, RES_ALARM, SEMA_GMSG_ALARM, port);
  ASSERT_TRUE(udp.registerUdp());
  GMSG_ADDRESS own;
  ASSERT_TRUE(U_GMSG_bGetMailboxAddress(&own, M_ALARM));
  EXPECT_EQ(own.uAddr.Socket.u32Address, 0u);
  EXPECT_EQ(own.uAddr.Socket.u32Port, port);
  int peer = TEST_NET_nUdp(0);
  struct sockaddr_in local = {};
  socklen_t length = sizeof local;
  getsockname(peer, reinterpret_cast<struct sockaddr*>(&local), &length);
  GMSG_ADDRESS peerAddress = s_address(ntohs(local.sin_port));
  // Exactly the given bytes, no header, whatever id and descriptor are given.
  THREE ignored = {9, 9, 9};
  char bytes[] = "hello, udp";
  EXPECT_TRUE(U_GMSG_bSendUdpMsgNoReply(M_ALARM, &peerAddress, ID_DATA, &DT_THREE, bytes, 0, 10));
  EXPECT_EQ(TEST_NET_ReceiveDatagram(peer), "hello, udp");
  (void)ignored;

  TEST_LogCapture log;
  ASSERT_TRUE(TEST_NET_bSendTo(peer, std::string(5000, 'x'), TEST_NET_u32Loopback(), port));
  ASSERT_TRUE(TEST_NET_bSendTo(peer, "", TEST_NET_u32Loopback(), port));
  ASSERT_TRUE(TEST_NET_bSendTo(peer, "datagram", TEST_NET_u32Loopback(), port));
  ASSERT_TRUE(udp.waitSeen(1));
  EXPECT_EQ(udp.seen[0].id, 0xF0001u);
  EXPECT_EQ(udp.seen[0].size, 8u);
  EXPECT_EQ(udp.seen[0].raw, "datagram");
  EXPECT_TRUE(log.has("GMSG_nReceiveUDPSocket: datagram of 5000 bytes is longer than 4024, dropped"));
  close(peer);
}

TEST_F(GmsgExchange, MulticastRegistrationFailsWhenTheGroupCannotBeJoined) {
  U16 port = TEST_NET_u16FreePort();
  TEST_LogCapture log;
  Owner notAGroup(M_ALARM, RES_ALARM, SEMA_GMSG_ALARM, port);
  EXPECT_FALSE(notAGroup.registerUdp(0x0A000001));
  EXPECT_TRUE(log.has("GMSG_bInitSocketMailbox: failed to join the multicast group, registration refused"));
  int probe = TEST_NET_nUdp(port);  // the socket was closed: the port is free
  EXPECT_GE(probe, 0);
  if (probe >= 0) close(probe);
  Owner group(M_ALARM, RES_ALARM, SEMA_GMSG_ALARM, port);
  EXPECT_TRUE(group.registerUdp(0xEF010203));
  EXPECT_TRUE(log.has("Multicast address=239.1.2.3"));
}

TEST_F(GmsgExchange, StreamSenderGetsTheMessage) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  GMSG_ADDRESS destination = s_address(40010);
  auto* raw = static_cast<U8*>(H_MEMORY_pvMalloc(16));
  memcpy(raw, "raw bytes", 9);
  GMSG_ALT_TRANSPORT rawTransport = {TRUE, 9, 1};
  ASSERT_TRUE(U_GMSG_bSendMsgNoReplyAlt(M_ALARM, &destination, ID_DATA, nullptr, raw, 0, &rawTransport));
  auto* sent = static_cast<MSG_SUDP_OUT_SEND*>(L_MBOX_ReceiveWaitTicks(M_SUDPOUT, 1000));
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->Header.Cmd, CMD_ID_SUDP_OUT_SEND);
  EXPECT_EQ(sent->ucpMessage, raw);
  EXPECT_EQ(sent->u32MessageLength, 9u);
  EXPECT_EQ(sent->u32Address, TEST_NET_u32Loopback());
  EXPECT_EQ(sent->u32Port, 40010u);
  EXPECT_EQ(sent->u32Raw, 1u);
  EXPECT_EQ(sent->u32MultiPacket, 1u);
  H_MEMORY_vFree(sent->ucpMessage);
  H_MEMORY_vDumpMail(sent);

  THREE body = {1, 2, 3};
  GMSG_ALT_TRANSPORT composed = {FALSE, 0, 0};
  ASSERT_TRUE(U_GMSG_bSendMsgNoReplyAlt(M_ALARM, &destination, ID_DATA, &DT_THREE, &body, 0x66, &composed));
  sent = static_cast<MSG_SUDP_OUT_SEND*>(L_MBOX_ReceiveWaitTicks(M_SUDPOUT, 1000));
  ASSERT_NE(sent, nullptr);
  ASSERT_EQ(sent->u32MessageLength, 92u);
  std::string expected = TEST_Hex("47 4D 53 47") + TEST_LE32(ID_DATA) + TEST_LE32(0) + TEST_LE32(20) +
                         std::string(20, '\0') + TEST_LE32(0) + TEST_Hex("7F 00 00 01") + TEST_LE32(40010) +
                         std::string(8, '\0') + TEST_LE64(0x66) + TEST_LE64(GMSG_NO_REPLY_TOKEN) + s_three(1, 2, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sent->ucpMessage), 92), expected);
  H_MEMORY_vFree(sent->ucpMessage);
  H_MEMORY_vDumpMail(sent);
  // Not registered: FALSE, and the bytes stay the caller's.
  raw = static_cast<U8*>(H_MEMORY_pvMalloc(16));
  EXPECT_FALSE(U_GMSG_bSendMsgNoReplyAlt(M_NMEA, &destination, ID_DATA, nullptr, raw, 0, &rawTransport));
  EXPECT_EQ(L_MBOX_ReceiveWaitTicks(M_SUDPOUT, 100), nullptr);
  H_MEMORY_vFree(raw);
}

// ---- bad input from a raw peer ----

TEST_F(GmsgExchange, HeaderInTwoWritesIsDelivered) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  RawPeer raw(50752);
  std::string message = s_message(ID_DATA, 0, 40011, 50752, 1, GMSG_NO_REPLY_TOKEN, s_three(4, 5, 6));
  ASSERT_TRUE(TEST_NET_bSend(raw.fd, message.substr(0, 40)));
  EXPECT_TRUE(TEST_WaitFor("the first piece taken in", [&] { return s_bSocketTaskTookIn(raw.fd); }));
  ASSERT_TRUE(TEST_NET_bSend(raw.fd, message.substr(40)));
  ASSERT_TRUE(alarm->waitSeen(1));
  EXPECT_EQ(alarm->seen[0].body.b, 5u);
  EXPECT_TRUE(alarm->disconnects.empty());
}

TEST_F(GmsgExchange, IncompleteHeaderThenCloseEndsTheConnection) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  TEST_LogCapture log;
  {
    RawPeer raw(50752);
    ASSERT_TRUE(TEST_NET_bSend(raw.fd, s_header(ID_DATA, 0, 0, 40012, 50752, 1, 2).substr(0, 30)));
    EXPECT_TRUE(TEST_WaitFor("the 30 bytes taken in", [&] { return s_bSocketTaskTookIn(raw.fd); }));
  }
  ASSERT_TRUE(alarm->waitDisconnects(1));
  EXPECT_TRUE(alarm->seen.empty());
  EXPECT_TRUE(log.has("30 of 72 header bytes"));
}

namespace {
std::atomic<S64> s_clockOffset{0};
S64 s_shiftedClock(void) { return static_cast<S64>(L_CLOCK_qwGetTimeInMillis()) + s_clockOffset.load(); }
}  // namespace

// A transfer that stops half way is kept while it may still come and closed once nothing more
// came for its wait (the clock shifted past it): a header cut short, a body cut short.
TEST_F(GmsgExchange, TransfersThatStopAreClosedAfterTheirWait) {
  struct CASE {
    std::string bytes;
    const char* logged;
  };
  const std::vector<CASE> cases = {
      {s_header(ID_DATA, 0, 0, 40013, 50752, 1, 2).substr(0, 50), "50 of 72 header bytes"},
      {s_message(ID_DATA, 0, 40019, 50752, 1, GMSG_NO_REPLY_TOKEN, s_three(1, 1, 1)).substr(0, GMSG_HEADER_SIZE + 10),
       "10 of 20 body bytes, nothing more for"},
  };
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  size_t disconnects = 0;
  for (const CASE& c : cases) {
    TEST_LogCapture log;
    s_clockOffset.store(0);
    L_CLOCK_vSetRawSource(s_shiftedClock);
    RawPeer raw(50752);
    ASSERT_TRUE(TEST_NET_bSend(raw.fd, c.bytes));
    // The task has noted when the transfer began before the clock jumps.
    EXPECT_TRUE(TEST_WaitFor("the bytes taken in", [&] { return s_bSocketTaskTookIn(raw.fd); })) << c.logged;
    EXPECT_FALSE(TEST_NET_bPeerClosed(raw.fd, 100)) << c.logged;  // kept while it may still come
    s_clockOffset.store(GMSG_IO_WAIT_MS);
    const bool closed = TEST_NET_bPeerClosed(raw.fd, 3000);
    L_CLOCK_vSetRawSource(nullptr);
    EXPECT_TRUE(closed) << c.logged;
    EXPECT_TRUE(log.has(c.logged)) << log.all();
    ASSERT_TRUE(alarm->waitDisconnects(++disconnects));
  }
  EXPECT_TRUE(alarm->seen.empty());
}

// With registrations and an open connection but no traffic, the socket task sleeps in its wait:
// it wakes for a change or once a second, not on a short poll (it woke 133 times a second).
TEST_F(GmsgExchange, AnIdleSocketTaskSleeps) {
  std::unique_ptr<Owner> alarm(s_alarm()), nav(s_nav());
  ASSERT_TRUE(alarm->registerTcp());
  ASSERT_TRUE(nav->registerTcp());
  RawPeer raw(50752);
  ASSERT_TRUE(TEST_NET_bSend(raw.fd, s_message(ID_DATA, 0, 40020, 50752, 1, GMSG_NO_REPLY_TOKEN, s_three(1, 1, 1))));
  ASSERT_TRUE(alarm->waitSeen(1));
  EXPECT_TRUE(TEST_WaitFor("the socket task asleep", [] { return TEST_bThreadAsleep("GMSGSOCKETTASK"); }));
  // Two more wakes with nothing to do take at least the idle time-out once (a busy machine only
  // makes them later); with a 7.5 ms poll they would come within 15 ms.
  const U32 before = T_GMSG_u32SocketWakes();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(TEST_WaitFor("two more wakes of the socket task", [&] { return T_GMSG_u32SocketWakes() - before >= 2; }, 10000));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(T_GMSG_IDLE_S * 1000 - 100));
  // And it still hears at once what comes.
  ASSERT_TRUE(TEST_NET_bSend(raw.fd, s_message(ID_DATA, 0, 40020, 50752, 2, GMSG_NO_REPLY_TOKEN, s_three(2, 2, 2))));
  ASSERT_TRUE(alarm->waitSeen(2, 900));
}

// A body on its way holds up no other connection: the part that came waits with its
// connection while messages of other peers are delivered, and the rest completes it.
TEST_F(GmsgExchange, HalfSentBodyHoldsUpNoOtherPeer) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  RawPeer slow(50752), quick(50752);
  const std::string first = s_message(ID_DATA, 0, 40017, 50752, 1, GMSG_NO_REPLY_TOKEN, s_three(7, 8, 9));
  ASSERT_TRUE(TEST_NET_bSend(slow.fd, first.substr(0, GMSG_HEADER_SIZE + 10)));
  EXPECT_TRUE(TEST_WaitFor("the header and 10 body bytes taken in", [&] { return s_bSocketTaskTookIn(slow.fd); }));
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(TEST_NET_bSend(quick.fd, s_message(ID_DATA, 0, 40018, 50752, 2, GMSG_NO_REPLY_TOKEN, s_three(1, 2, 3))));
  ASSERT_TRUE(alarm->waitSeen(1));
  // Waiting for the rest of the first body held every mailbox for GMSG_IO_WAIT_MS (5 s).
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(GMSG_IO_WAIT_MS - 1000));
  EXPECT_EQ(alarm->seen[0].token, 2u);
  ASSERT_TRUE(TEST_NET_bSend(slow.fd, first.substr(GMSG_HEADER_SIZE + 10)));
  ASSERT_TRUE(alarm->waitSeen(2));
  EXPECT_EQ(alarm->seen[1].token, 1u);
  EXPECT_EQ(alarm->seen[1].body.a, 7u);
  EXPECT_EQ(alarm->seen[1].body.b, 8u);
  EXPECT_EQ(alarm->seen[1].body.c, 9u);
  EXPECT_TRUE(alarm->disconnects.empty());
}

// A peer's bad traffic is told at most five lines a minute; another peer has its own lines, and
// what was held back is counted in the peer's first line of the next minute.
TEST_F(GmsgExchange, PeerLinesAreLimitedPerMinute) {
  TEST_LogCapture log;
  s_clockOffset.store(0);
  L_CLOCK_vSetRawSource(s_shiftedClock);
  const U32 a = htonl(0x0A000001), b = htonl(0x0A000002);
  for (int i = 0; i < 8; i++) U_GMSG_vLogPeer(a, "bad thing %d", i);
  U_GMSG_vLogPeer(b, "bad thing of b");
  EXPECT_EQ(log.count("(peer 10.0.0.1)"), GMSG_PEER_LOG_LINES);
  EXPECT_TRUE(log.has("bad thing 4 (peer 10.0.0.1)"));
  EXPECT_FALSE(log.has("bad thing 5"));
  EXPECT_TRUE(log.has("bad thing of b (peer 10.0.0.2)"));
  s_clockOffset.store(static_cast<S64>(GMSG_PEER_LOG_WINDOW_MS));
  U_GMSG_vLogPeer(a, "bad thing again");
  L_CLOCK_vSetRawSource(nullptr);
  EXPECT_TRUE(log.has("bad thing again (peer 10.0.0.1; 3 more such lines of it were not logged in the minute before)"))
      << log.all();
}

TEST_F(GmsgExchange, BadHeadersCloseOnlyTheirConnection) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  RawPeer good(50752);
  ASSERT_TRUE(TEST_NET_bSend(good.fd, s_message(ID_DATA, 0, 40014, 50752, 1, GMSG_NO_REPLY_TOKEN, s_three(1, 1, 1))));
  ASSERT_TRUE(alarm->waitSeen(1));
  TEST_LogCapture log;
  RawPeer wrongSignature(50752), tooLarge(50752);
  ASSERT_TRUE(TEST_NET_bSend(wrongSignature.fd, "GMSX" + s_header(ID_DATA, 0, 0, 40015, 50752, 1, 2).substr(4)));
  ASSERT_TRUE(TEST_NET_bSend(tooLarge.fd, s_header(ID_DATA, 0, 262073, 40016, 50752, 1, 2) + std::string(1000, 'x')));
  EXPECT_TRUE(TEST_NET_bPeerClosed(wrongSignature.fd));
  EXPECT_TRUE(TEST_NET_bPeerClosed(tooLarge.fd));
  EXPECT_TRUE(log.has("GMSG_nReceiveSocket: msg header signature error"));
  EXPECT_TRUE(log.has("GMSG_nReceiveSocket: msg size 262073 above the largest body 262072"));
  EXPECT_EQ(alarm->seen.size(), 1u);
  // The first connection still works.
  ASSERT_TRUE(TEST_NET_bSend(good.fd, s_message(ID_DATA, 0, 40014, 50752, 2, GMSG_NO_REPLY_TOKEN, s_three(2, 2, 2))));
  ASSERT_TRUE(alarm->waitSeen(2));
  EXPECT_EQ(alarm->seen[1].token, 2u);
}

TEST_F(GmsgExchange, BodiesThatAreNotTheirRecordsAreAnsweredWithStatus2) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  RawPeer raw(50752);
  TEST_LogCapture log;
  struct Bad {
    U32 id;
    std::string body;
  };
  const Bad bad[] = {
      {ID_DATA, TEST_LE32(1) + TEST_LE32(5)},                        // shorter than the record
      {ID_DATA, TEST_LE32(3) + TEST_LE32(5) + TEST_LE32(6) + TEST_LE64(7)},  // another version
      {ID_BUFFER, TEST_LE32(0x10000) + "abc"},                      // buffer larger than the bytes left
      {ID_BUFFER, TEST_LE32(0xFFFFFFF0)},                           // size that would be fatal
  };
  U64 token = 100;
  for (const Bad& b : bad) {
    ASSERT_TRUE(TEST_NET_bSend(raw.fd, s_message(b.id, GMSG_FLAG_REQUEST, 40017, 50752, token, token, b.body)));
    ASSERT_TRUE(alarm->pumpOne(3000));
    std::string status = TEST_NET_Receive(raw.fd, 92, 3000);
    ASSERT_EQ(status.size(), 92u) << token;
    EXPECT_EQ(status.substr(72), TEST_LE32(1) + TEST_LE32(2) + TEST_LE32(b.id) + TEST_LE64(token)) << token;
    EXPECT_EQ(status.substr(64, 8), TEST_LE64(token));
    token++;
  }
  EXPECT_TRUE(alarm->seen.empty());
  EXPECT_EQ(log.count("Unhandled Message - Class: YvAlarm"), 4u);
  // An id of class 31 or above has no class name.
  ASSERT_TRUE(TEST_NET_bSend(raw.fd, s_message(0x200003, 0, 40017, 50752, 1, GMSG_NO_REPLY_TOKEN, "")));
  ASSERT_TRUE(alarm->pumpOne(3000));
  EXPECT_TRUE(log.has("Unhandled Message - Class: Unknown, Offset: 3"));
}

TEST_F(GmsgExchange, ConnectionFloodIsCapped) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  RawPeer first(50752);
  ASSERT_TRUE(TEST_NET_bSend(first.fd, s_message(ID_DATA, 0, 40018, 50752, 1, GMSG_NO_REPLY_TOKEN, s_three(1, 1, 1))));
  ASSERT_TRUE(alarm->waitSeen(1));
  TEST_LogCapture log;
  // In batches the listen backlog holds, each accepted before the next comes.
  std::vector<std::unique_ptr<RawPeer>> flood;
  for (int i = 0; i < GMSG_MAX_CONNECTIONS + 6; i++) {
    flood.push_back(std::make_unique<RawPeer>(50752));
    if (i % 10 == 9) {
      // Connected peers made the socket task ready to run; asleep again, it has accepted them.
      EXPECT_TRUE(TEST_WaitFor("the batch accepted", [] { return TEST_bThreadAsleep("GMSGSOCKETTASK"); }));
    }
  }
  const std::string refused = "64 connections on port 50752 already, connection closed";
  const auto closedPeers = [&] {
    int closed = 0;
    for (auto& peer : flood) closed += TEST_NET_bPeerClosed(peer->fd, 0) ? 1 : 0;
    return closed;
  };
  ASSERT_TRUE(TEST_WaitFor([&] { return closedPeers() >= 7; }));
  EXPECT_EQ(closedPeers(), 7);  // 63 of the flood join the first connection; 7 are closed at once
  // All seven come from one host: its lines are limited.
  EXPECT_EQ(log.count(refused), GMSG_PEER_LOG_LINES);
  ASSERT_TRUE(TEST_NET_bSend(first.fd, s_message(ID_DATA, 0, 40018, 50752, 2, GMSG_NO_REPLY_TOKEN, s_three(2, 2, 2))));
  ASSERT_TRUE(alarm->waitSeen(2));
  flood.clear();
  ASSERT_TRUE(alarm->waitDisconnects(63));
}

TEST_F(GmsgExchange, DescriptorBeyondTheSelectSetIsClosed) {
  std::unique_ptr<Owner> alarm(s_alarm());
  ASSERT_TRUE(alarm->registerTcp());
  // Fill the descriptor table so that the next accepted connection gets one at FD_SETSIZE or
  // above.
  std::vector<int> fillers;
  int filler;
  while ((filler = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0 && filler < FD_SETSIZE + 8) fillers.push_back(filler);
  if (filler >= 0) fillers.push_back(filler);
  std::vector<int> spare;
  for (int i = 0; i < 4 && !fillers.empty(); i++) {
    int fd = fillers.back();
    if (fd < FD_SETSIZE) break;
    spare.push_back(fd);
    fillers.pop_back();
  }
  for (int fd : spare) close(fd);  // a few numbers above FD_SETSIZE are free again
  TEST_LogCapture log;
  RawPeer raw(50752);
  bool closed = TEST_NET_bPeerClosed(raw.fd);
  for (int fd : fillers) close(fd);
  if (spare.empty()) GTEST_SKIP() << "could not open descriptors up to FD_SETSIZE";
  EXPECT_TRUE(closed);
  EXPECT_TRUE(log.has("is beyond what the socket task watches, connection closed"));
  RawPeer fine(50752);
  ASSERT_TRUE(TEST_NET_bSend(fine.fd, s_message(ID_DATA, 0, 40019, 50752, 1, GMSG_NO_REPLY_TOKEN, s_three(1, 1, 1))));
  EXPECT_TRUE(alarm->waitSeen(1));
}

// ---- the tasks themselves ----

TEST(GmsgTasks, StartPublishTickIdleAndEnd) {
  ChildResult r = TEST_RunSelfTest("GmsgTasks.DISABLED_Start", 30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(GmsgTasks, DISABLED_Start) {
  TEST_LogCapture log;
  TEST_vServiceInit();
  H_DATABASE_vInit();
  L_MBOX_DefineSema(M_GMSG, SEMA_MBOX_GMSG);
  T_GMSG_vSetAddressReadyCheck(TEST_NET_bIsAddressReady);
  ASSERT_EQ(L_TASK_Start(TASK_GMSGSOCKETTASK), 0);
  ASSERT_EQ(L_TASK_Start(TASK_GMSGTESTTASK), 0);
  ASSERT_EQ(L_TASK_Start(TASK_GMSGTASK), 0);
  ASSERT_TRUE(log.waitFor("T_GMSG_vMain: LWP ID"));
  bool startLine = false;
  for (const std::string& line : log.texts()) startLine |= std::regex_match(line, std::regex(R"(\[\d+\]T_GMSG_vMain: LWP ID \d+)"));
  EXPECT_TRUE(startLine) << log.all();
  U32 mailbox = 0;
  DB_ATTRIBUTES attributes = {};
  ASSERT_TRUE(TEST_WaitFor([&] { return H_DATABASE_bFetchU32(FCID("TMSG"), &mailbox, nullptr, &attributes) == TRUE; }));
  EXPECT_EQ(mailbox, 53u);
  EXPECT_EQ(attributes.DataType, D_MAILBOX);
  EXPECT_EQ(attributes.u32TimeOut, 0xFFFFFFFFu);
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(FCID("TMSG"), 99, 3));   // a weaker writer is refused
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(FCID("TMSG"), 53, 2));  // the task's own priority
  // The tick every 250 ms: ticks keep coming, and four of them take at least two periods (the
  // first may have been due up to a period before the count was read; a loaded machine may
  // only make them later, never sooner).
  const auto start = std::chrono::steady_clock::now();
  const U32 ticks = T_GMSG_u32TicksServed();
  EXPECT_TRUE(TEST_WaitFor("four ticks", [&] { return T_GMSG_u32TicksServed() - ticks >= 4; }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(480));
  // The socket task idles until the first registration.
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_GMSG_SELECT), TASK_GMSGSOCKETTASK);
  {
    std::unique_ptr<Owner> alarm(s_alarm());
    ASSERT_TRUE(alarm->registerTcp());
    EXPECT_TRUE(TEST_WaitFor([] { return L_SEMA_GetWaitingTaskID(SEMA_GMSG_SELECT) != TASK_GMSGSOCKETTASK; }));
  }
  // With nothing left to watch it idles again.
  EXPECT_TRUE(TEST_WaitFor([] { return L_SEMA_GetWaitingTaskID(SEMA_GMSG_SELECT) == TASK_GMSGSOCKETTASK; }));
  // The test task has ended: the dump shows it without a thread.
  L_TASK_Debug();
  std::string dump = log.all();
  EXPECT_TRUE(std::regex_search(dump, std::regex(R"(46 GMSGTASK: .*pthread ID #[1-9]\d*)"))) << dump;
  EXPECT_TRUE(std::regex_search(dump, std::regex(R"(47 GMSGSOCKETTASK: .*pthread ID #[1-9]\d*)")));
  EXPECT_TRUE(std::regex_search(dump, std::regex(R"(48 GMSGTESTTASK: .*pthread ID #0 )")));
  fflush(stdout);
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(GmsgTasks, ASecondOwnerOfTheMailboxItemEndsTheProcess) {
  ChildResult r = TEST_RunSelfTest("GmsgTasks.DISABLED_TakenItem", 30000);
  EXPECT_EQ(r.status, 10) << r.out << r.err;
  EXPECT_NE(r.out.find("Somebody else registered the GMSG Task Maibox"), std::string::npos) << r.out;
}

TEST(GmsgTasks, DISABLED_TakenItem) {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  L_MBOX_DefineSema(M_GMSG, SEMA_MBOX_GMSG);
  H_DATABASE_bUpdateEverythingU32(FCID("TMSG"), 7, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  L_TASK_Start(TASK_GMSGTASK);
  sleep(25);  // the deadline for the task to end the process (the parent waits 30 s)
  _exit(0);
}

TEST(GmsgTasks, TheUnitsInterruptDumpShowsTheTasks) {
  const char* bin = getenv("TOLVIN_BIN");
  if (bin == nullptr || access(bin, X_OK) != 0) GTEST_SKIP() << "the unit's program is not built";
  const char* board = getenv("TOLVIN_BOARD");
  std::string folder = std::string(board != nullptr ? board : "board") + "-unit";
  // Interrupted once every task has started (the last one has logged its first line).
  ChildResult r = TEST_RunProgramUntil({bin}, {"TOLVIN_BOARD=" + folder, "TOLVIN_NO_FB=1", "TOLVIN_NO_EGL=1"},
                                       " BRASKNETWORKTASK ", SIGINT);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(46 GMSGTASK \[\d+\]T_GMSG_vMain: LWP ID \d+)"))) << r.out;
  EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(46 GMSGTASK: .*pthread ID #[1-9]\d*)"))) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(47 GMSGSOCKETTASK: .*pthread ID #[1-9]\d*)")));
  EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(48 GMSGTESTTASK: .*pthread ID #0 )")));
}
