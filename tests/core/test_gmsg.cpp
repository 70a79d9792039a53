// The network message on its own: header and bodies against bytes written by hand, the
// growing block, reply tokens, reading from sockets (a stream socket pair and a UDP socket),
// the request list and dispatch through a handler table.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/net/gmsg.h"
#include "core/service/h_memory.h"
#include "core/net/u_gmsg.h"
#include "support/child_process.h"
#include "support/fuzz_seeds.h"
#include "support/gmsg_samples.h"
#include "support/gmsg_net.h"
#include "support/gmsg_testing.h"
#include "support/service_fixture.h"

namespace {

// Set up once before the first test. A missing private network is only noted and does not stop the
// run. The interface is chosen before the services start.
class PrivateNetwork : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string why;
    if (!TEST_NET_bPrivateNetwork(&why)) printf("note: %s\n", why.c_str());
    setenv("TOLVIN_NETIF", "lo", 1);
    TEST_vServiceInit();
  }
};
// Registered during static initialisation, so it is in place before the tests run. googletest
// takes ownership of the object, so nothing here deletes it.
const auto* const s_environment = ::testing::AddGlobalTestEnvironment(new PrivateNetwork);

// Takes 16 bytes in memory but 20 on the wire: a leading word of 1, then a, b and c in
// little-endian order without padding.
struct THREE {
  U32 a;
  U32 b;
  U64 c;
};
const G_DATA_TYPE* const DT_THREE_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED64, nullptr};
const G_DATA_TYPE DT_THREE = DATATYPE_Record("DT_THREE", sizeof(THREE), DT_THREE_MEMBER_LIST);

// 127.0.0.1 and 127.0.0.2 as the address queries give them, and as they stand on the wire.
const std::string s_ip1 = "7F 00 00 01";
const std::string s_ip2 = "7F 00 00 02";
// The address is held in network byte order, so on a little-endian machine its last part is the
// top byte: 0x0100007F + 0x01000000 = 0x0200007F, which is 127.0.0.2.
U32 s_u32Ip2(void) { return TEST_NET_u32Loopback() + 0x01000000; }

// Free blocks of every pool, numbered from 1. Tests compare a reading from before with one from
// after, so a block that was not given back shows as a difference.
std::vector<S32> s_poolsFree(void) {
  std::vector<S32> available;
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) available.push_back(H_MEMORY_s32PoolAvailable(pool));
  return available;
}

// A header written by hand: "GMSG", id, flags, size, source {0, 127.0.0.1, srcPort},
// destination {0, 127.0.0.2, dstPort}, token, reply token.
std::string s_header(U32 id, U32 flags, U32 size, U32 srcPort, U32 dstPort, U64 token, U64 replyToken) {
  return TEST_Hex("47 4D 53 47") + TEST_LE32(id) + TEST_LE32(flags) + TEST_LE32(size) + TEST_LE32(0) + TEST_Hex(s_ip1) +
         TEST_LE32(srcPort) + TEST_LE32(0) + TEST_LE32(0) + TEST_LE32(0) + TEST_Hex(s_ip2) + TEST_LE32(dstPort) +
         TEST_LE32(0) + TEST_LE32(0) + TEST_LE64(token) + TEST_LE64(replyToken);
}

// A connected stream socket pair: [0] for the code under test, [1] for the test's raw end.
struct SocketPair {
  SocketPair() {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    memset(&socket, 0, sizeof socket);
    socket.nSocket = fds[0];
    raw = fds[1];
  }
  ~SocketPair() {
    if (socket.nSocket >= 0) close(socket.nSocket);
    if (raw >= 0) close(raw);
  }
  GSOCKET socket;
  int raw;
};

// Dispatch records.
struct Seen {
  int calls = 0;
  THREE body = {};
  BOOLEAN bReply = FALSE;
};
Seen s_seen;
BOOLEAN s_returns = TRUE;

// Copies the record instead of keeping its pointer, because the message is freed after dispatch
// and the tests look at s_seen later. The returned s_returns lets a test play a handler that
// declines the message.
BOOLEAN s_handler(MBOX, GMSG_INFO* info, void* p1, void*) {
  s_seen.calls++;
  if (info->pStructMsg != nullptr) s_seen.body = *static_cast<THREE*>(info->pStructMsg);
  s_seen.bReply = info->bReply;
  EXPECT_EQ(p1, &s_seen);
  return s_returns;
}

// One row for id 0x190007, whose p1 the handler checks against &s_seen, and a row of zeros that
// ends the table.
GMSG_MAP_INFO s_table[] = {
    {static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_Yv_ALARM, 7)), s_handler, &DT_THREE, &s_seen, nullptr},
    {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr},
};

// A message block holding a hand-written message, as another transport would hand it over.
void* s_block(const std::string& bytes) {
  void* block = H_MEMORY_pvMalloc(static_cast<U32>(std::max<size_t>(bytes.size(), 1)));
  memcpy(block, bytes.data(), bytes.size());
  return block;
}

}  // namespace

// ---- the header and bodies on the wire ----

TEST(GmsgWire, StatusReplyIs92BytesWrittenFieldByField) {
  GMSG_ADDRESS source, destination;
  // Ports go out as little-endian words, not in network order: 50752 is 0xC640 and appears below
  // as 40 C6 00 00.
  GMSG_vMakeSocketAddress(&source, TEST_NET_u32Loopback(), 50752);
  GMSG_vMakeSocketAddress(&destination, s_u32Ip2(), 50816);
  GMSG_STATUS status = {2, 0x190001, 0x1122334455667788ull};
  GMSG_INFO info;
  ASSERT_TRUE(GMSG_bCompose(&info, &source, &destination, GMSG_ID_STATUS, &DT_GMSG_STATUS, &status, 0x1122334455667788ull,
                            0x42, GMSG_FLAG_REPLY, FALSE, 0));
  // 4 bytes of leading word, two 32-bit fields and one 64-bit field make 20; with the 72-byte
  // header that gives the 92 bytes read from the socket.
  EXPECT_EQ(info.pMsgHeader->u32MsgSize, 20u);
  SocketPair pair;
  ASSERT_TRUE(GMSG_bSendSocket(&info, &pair.socket, FALSE));
  std::string expected = TEST_Hex(
      "47 4D 53 47  01 00 00 00  02 00 00 00  14 00 00 00"
      "00 00 00 00  7F 00 00 01  40 C6 00 00  00 00 00 00  00 00 00 00"
      "00 00 00 00  7F 00 00 02  80 C6 00 00  00 00 00 00  00 00 00 00"
      "88 77 66 55 44 33 22 11  42 00 00 00 00 00 00 00"
      "01 00 00 00  02 00 00 00  01 00 19 00  88 77 66 55 44 33 22 11");
  ASSERT_EQ(expected.size(), 92u);
  EXPECT_EQ(TEST_NET_Receive(pair.raw, 92, 2000), expected);
  GMSG_bFree(&info);
}

// Every field that is checked holds a value of its own, so swapped fields show. Writing the header
// back must give the same bytes, which also covers the fields not checked one by one.
TEST(GmsgWire, HeaderReadsFieldByField) {
  std::string wire = s_header(0x1A0003, 1, 0x20, 50752, 50816, 0x0102030405060708ull, 9);
  GMSG_HEADER header;
  GMSG_vHeaderFromWire(reinterpret_cast<const U8*>(wire.data()), &header);
  EXPECT_EQ(header.u32MsgSignature, GMSG_SIGNATURE);
  EXPECT_EQ(header.u32MsgId, 0x1A0003u);
  EXPECT_EQ(header.u32MsgFlags, 1u);
  EXPECT_EQ(header.u32MsgSize, 0x20u);
  EXPECT_EQ(header.SrcAddress.uAddr.Socket.u32Address, TEST_NET_u32Loopback());
  EXPECT_EQ(header.SrcAddress.uAddr.Socket.u32Port, 50752u);
  EXPECT_EQ(header.DstAddress.uAddr.Socket.u32Address, s_u32Ip2());
  EXPECT_EQ(header.u64Token, 0x0102030405060708ull);
  EXPECT_EQ(header.__u64ReplyToken, 9u);
  U8 back[GMSG_HEADER_SIZE];
  GMSG_vHeaderToWire(&header, back);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), sizeof back), wire);
}

TEST(GmsgWire, LargestBodyGoesOneByteMoreFails) {
  std::vector<S32> before = s_poolsFree();
  // A buffer body starts with a 4-byte word before its data, so 262068 data bytes make the largest
  // body of 262072. For the same reason the first data byte is found at offset 4.
  std::vector<U8> data(262072 - 4, 0x5A);
  C_BUFFER buffer = {static_cast<int>(data.size()), data.data()};
  GMSG_INFO info;
  ASSERT_TRUE(GMSG_bCompose(&info, nullptr, nullptr, static_cast<GMSG_ID_TYPE>(0x190002), &DT_BUFFER, &buffer, 0, 0, 0,
                            FALSE, 0));
  EXPECT_EQ(info.pMsgHeader->u32MsgSize, 262072u);
  EXPECT_EQ(static_cast<U8*>(info.pRawMsg)[4], 0x5A);
  GMSG_bFree(&info);
  data.push_back(0x5A);
  buffer.nSize++;
  TEST_LogCapture log;
  EXPECT_FALSE(GMSG_bCompose(&info, nullptr, nullptr, static_cast<GMSG_ID_TYPE>(0x190002), &DT_BUFFER, &buffer, 0, 0, 0,
                             FALSE, 0));
  EXPECT_EQ(log.count("GMSG_bSerialize: serialization error"), 1u);
  // Covers both composes: the freed message and the refused one must leave no block behind. No
  // GMSG_bFree follows the refusal.
  EXPECT_EQ(s_poolsFree(), before);
}

TEST(GmsgWire, ComposeFillsTheHeader) {
  THREE body = {1, 2, 3};
  GMSG_ADDRESS destination;
  GMSG_vMakeSocketAddress(&destination, s_u32Ip2(), 50816);
  GMSG_INFO info;
  ASSERT_TRUE(GMSG_bCompose(&info, nullptr, &destination, static_cast<GMSG_ID_TYPE>(0x1A0001), &DT_THREE, &body, 77, 5,
                            0, FALSE, 0));
  EXPECT_EQ(info.pMsgHeader->__u64ReplyToken, 5u);  // not a request: the given reply token
  EXPECT_EQ(info.pMsgHeader->u64Token, 77u);
  EXPECT_TRUE(GMSG_bAddressEqual(&info.pMsgHeader->DstAddress, &destination));
  // A null source leaves the address at 0 in the header.
  EXPECT_EQ(info.pMsgHeader->SrcAddress.uAddr.Socket.u32Address, 0u);
  // The message points at the caller's own record, so body has to outlive the use of info; the
  // packed copy is the separate pRawMsg.
  EXPECT_EQ(info.pStructMsg, &body);
  EXPECT_FALSE(info.bReceived);
  EXPECT_EQ(std::string(static_cast<char*>(info.pRawMsg), 20),
            TEST_Hex("01 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 00 00 00 00"));
  GMSG_bFree(&info);
  // A UDP message packs nothing and keeps the length.
  char raw[] = "hello";
  ASSERT_TRUE(GMSG_bCompose(&info, nullptr, &destination, GMSG_ID_DEFAULT_UNKNOWN, nullptr, raw, 0, 0, 0, TRUE, 5));
  EXPECT_EQ(info.u32UdpLength, 5u);
  EXPECT_EQ(info.pMsgHeader->u32MsgSize, 0u);
  GMSG_bFree(&info);
  // A message without a body.
  ASSERT_TRUE(GMSG_bCreate(&info, &destination, GMSG_ID_TEST, nullptr, nullptr, 0));
  // GMSG_bCreate takes no token from the caller and sets all 64 bits.
  EXPECT_EQ(info.pMsgHeader->u64Token, 0xFFFFFFFFFFFFFFFFull);
  EXPECT_TRUE(GMSG_bSerialize(&info));
  EXPECT_EQ(info.pMsgHeader->u32MsgSize, 0u);
  GMSG_bFree(&info);
}

TEST(GmsgWire, AddressEquality) {
  GMSG_ADDRESS a, b, queue;
  GMSG_vMakeSocketAddress(&a, TEST_NET_u32Loopback(), 50752);
  GMSG_vMakeSocketAddress(&b, TEST_NET_u32Loopback(), 50752);
  b.uAddr.Socket.u32Unused1 = 7;  // only address and port count
  EXPECT_TRUE(GMSG_bAddressEqual(&a, &b));
  GMSG_vMakeSocketAddress(&b, TEST_NET_u32Loopback(), 50753);
  EXPECT_FALSE(GMSG_bAddressEqual(&a, &b));
  memset(&queue, 0, sizeof queue);
  queue.MsgAddressType = GMSG_ADDRESS_TYPE_QUEUE;
  strcpy(queue.uAddr.Queue, "queue");
  // A queue address does not even equal itself, since the comparison accepts socket addresses
  // only.
  EXPECT_FALSE(GMSG_bAddressEqual(&queue, &queue));
}

// Tokens are counted per process and other tests here compose requests too, so the exact first
// values can be checked only in a child that has made none yet.
TEST(GmsgWire, ReplyTokensStartAtOneAndStayUnique) {
  ChildResult r = TEST_RunSelfTest("GmsgWire.DISABLED_ReplyTokensOfAFreshProcess", 60000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(GmsgWire, DISABLED_ReplyTokensOfAFreshProcess) {
  THREE body = {1, 2, 3};
  // Returns the token the message was given and frees the message, so thousands of calls do not
  // use up the pools.
  auto compose = [&body](U32 flags) {
    GMSG_INFO info;
    EXPECT_TRUE(GMSG_bCompose(&info, nullptr, nullptr, static_cast<GMSG_ID_TYPE>(0x1A0001), &DT_THREE, &body, 0,
                              GMSG_NO_REPLY_TOKEN, flags, FALSE, 0));
    U64 token = info.pMsgHeader->__u64ReplyToken;
    GMSG_bFree(&info);
    return token;
  };
  EXPECT_EQ(compose(0), GMSG_NO_REPLY_TOKEN);  // only requests take a token
  EXPECT_EQ(compose(GMSG_FLAG_REQUEST), 1u);
  constexpr int THREADS = 4, REQUESTS = 10000;
  // Sized before the threads start, and each thread appends only to its own list, so the lists
  // need no lock.
  std::vector<std::vector<U64>> tokens(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; t++) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < REQUESTS; i++) tokens[t].push_back(compose(GMSG_FLAG_REQUEST));
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<U64> all;
  for (const auto& list : tokens) {
    // Within one thread the tokens must rise; across threads they may interleave. A token given
    // out twice would make the set smaller than 4 * 10000.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    all.insert(list.begin(), list.end());
  }
  EXPECT_EQ(all.size(), static_cast<size_t>(THREADS * REQUESTS));
  // Token 1 went to the single request above, so the threads get 2 to 40001 without a gap.
  EXPECT_EQ(*all.begin(), 2u);
  EXPECT_EQ(*all.rbegin(), static_cast<U64>(THREADS * REQUESTS + 1));
}

// ---- reading from a socket ----

TEST(GmsgReceive, MessageWithoutBodyHasNoRawBody) {
  SocketPair pair;
  ASSERT_TRUE(TEST_NET_bSend(pair.raw, s_header(0x1A0004, 0, 0, 40000, 50816, 3, 4)));
  GMSG_INFO info;
  ASSERT_TRUE(GMSG_bMsgAvailable(&pair.socket, nullptr));
  ASSERT_TRUE(GMSG_bReceiveSocket(&pair.socket, &info));
  EXPECT_TRUE(info.bReceived);
  EXPECT_FALSE(info.bReply);
  // With no body on the wire the raw pointer must be null, so later code can tell an absent body
  // by the pointer.
  EXPECT_EQ(info.pRawMsg, nullptr);
  EXPECT_EQ(info.pMsgHeader->u32MsgId, 0x1A0004u);
  EXPECT_EQ(info.pMsgHeader->SrcAddress.uAddr.Socket.u32Port, 40000u);
  GMSG_bFree(&info);
}

TEST(GmsgReceive, MessageWithBodyInSeveralPieces) {
  SocketPair pair;
  std::string message = s_header(0x1A0005, 0, 20, 40000, 50816, 3, 4) +
                        TEST_Hex("01 00 00 00 0A 00 00 00 0B 00 00 00 0C 00 00 00 00 00 00 00");
  // The rest is sent once the receiver has taken the first 80 bytes, so that the body surely
  // arrives in two pieces.
  std::thread writer([&] {
    TEST_NET_bSend(pair.raw, message.substr(0, 80));
    EXPECT_TRUE(TEST_WaitFor("the first piece to be read", [&] {
      // FIONREAD gives the bytes still unread at the receiving end; 0 means the first piece has
      // been taken. The -1 start keeps a failed call from looking like that.
      int pending = -1;
      return ioctl(pair.socket.nSocket, FIONREAD, &pending) == 0 && pending == 0;
    }));
    TEST_NET_bSend(pair.raw, message.substr(80));
  });
  GMSG_INFO info;
  ASSERT_TRUE(GMSG_bReceiveSocket(&pair.socket, &info));
  writer.join();
  ASSERT_NE(info.pRawMsg, nullptr);
  EXPECT_EQ(std::string(static_cast<char*>(info.pRawMsg), 20), message.substr(72));
  // Receiving keeps the body as it came from the wire; only parsing against a descriptor produces
  // the record in pStructMsg.
  ASSERT_TRUE(GMSG_bParse(&info, &DT_THREE));
  EXPECT_EQ(static_cast<THREE*>(info.pStructMsg)->b, 0x0Bu);
  GMSG_bFree(&info);
}

// One malformed stream: a description for failure messages, the bytes to send, and a piece of the
// log line that the refusal must leave.
struct BadStream {
  const char* what;
  std::string bytes;
  const char* log;
};

class GmsgBadStream : public ::testing::TestWithParam<BadStream> {};

TEST_P(GmsgBadStream, IsRefusedAndReleased) {
  const BadStream& bad = GetParam();
  std::vector<S32> before = s_poolsFree();
  SocketPair pair;
  TEST_NET_bSend(pair.raw, bad.bytes);
  // Closing the writing side ends the stream, so a receiver waiting for bytes that were promised
  // but not sent sees the end instead of blocking for ever.
  shutdown(pair.raw, SHUT_WR);
  TEST_LogCapture log;
  GMSG_INFO info;
  EXPECT_FALSE(GMSG_bReceiveSocket(&pair.socket, &info)) << bad.what;
  // A refused receive leaves a null header in info, and the pool check below shows that the caller
  // has nothing left to free.
  EXPECT_EQ(info.pMsgHeader, nullptr);
  EXPECT_TRUE(log.has(bad.log)) << bad.what << "\n" << log.all();
  EXPECT_EQ(s_poolsFree(), before) << bad.what;
}

// The sizes sit at the limits: 262073 is one byte above the largest body, and 0xFFFFFFF0 must be
// turned down before any allocation. The cut header has 30 of 72 bytes, the short body 12 of 20.
// Cases are named by number, because the descriptions contain spaces, which a test name cannot
// hold.
INSTANTIATE_TEST_SUITE_P(
    Table, GmsgBadStream,
    ::testing::Values(
        BadStream{"wrong signature", "GMSX" + s_header(1, 0, 0, 1, 2, 3, 4).substr(4), "GMSG_nReceiveSocket: msg header signature error"},
        BadStream{"header cut short", s_header(1, 0, 0, 1, 2, 3, 4).substr(0, 30), "GMSG_nReceiveSocket: msg header size error"},
        BadStream{"body larger than any sender makes", s_header(0x1A0001, 0, 262073, 1, 2, 3, 4) + std::string(100, 'x'),
                  "GMSG_nReceiveSocket: msg size 262073 above the largest body 262072"},
        BadStream{"size that would be fatal to allocate", s_header(0x1A0001, 0, 0xFFFFFFF0u, 1, 2, 3, 4),
                  "above the largest body"},
        BadStream{"body that ends early", s_header(0x1A0001, 0, 20, 1, 2, 3, 4) + std::string(12, 'x'),
                  "GMSG_nReceiveSocket: receive = 12, msg size = 20"}),
    [](const ::testing::TestParamInfo<BadStream>& info) { return "Case" + std::to_string(info.index); });

TEST(GmsgReceive, DatagramArrivesWithItsLengthAndOversizedOnesAreDropped) {
  U16 port = TEST_NET_u16FreePort();
  GSOCKET udp;
  ASSERT_TRUE(GSOCKET_bCreateUdp(&udp, TEST_NET_u32Loopback(), port, TRUE, 0, TRUE));
  int sender = TEST_NET_nUdp(0);
  std::string payload = "radar bytes";
  // Four datagrams are queued before the first is read: one byte too long, the longest accepted,
  // an empty one and an ordinary one. The reads below depend on this order.
  ASSERT_TRUE(TEST_NET_bSendTo(sender, std::string(4025, 'L'), TEST_NET_u32Loopback(), port));
  ASSERT_TRUE(TEST_NET_bSendTo(sender, std::string(4024, 'F'), TEST_NET_u32Loopback(), port));
  ASSERT_TRUE(TEST_NET_bSendTo(sender, "", TEST_NET_u32Loopback(), port));
  ASSERT_TRUE(TEST_NET_bSendTo(sender, payload, TEST_NET_u32Loopback(), port));
  EXPECT_TRUE(TEST_WaitFor("the datagrams to arrive", [&] {
    struct pollfd p = {udp.nSocket, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }));
  TEST_LogCapture log;
  GMSG_INFO info;
  EXPECT_FALSE(GMSG_bReceiveUDPSocket(&udp, &info));  // 4,025 bytes would arrive cut
  EXPECT_TRUE(log.has("GMSG_nReceiveUDPSocket: datagram of 4025 bytes is longer than 4024, dropped"));
  // The refused datagram has been taken off the queue, so this read gets the next one and not the
  // same one again.
  ASSERT_TRUE(GMSG_bReceiveUDPSocket(&udp, &info));
  EXPECT_EQ(info.pMsgHeader->u32MsgSize, 4024u);
  GMSG_bFree(&info);
  EXPECT_FALSE(GMSG_bReceiveUDPSocket(&udp, &info));  // empty
  EXPECT_TRUE(log.has("GMSG_nReceiveSocket: msg body receive size error"));
  ASSERT_TRUE(GMSG_bReceiveUDPSocket(&udp, &info));
  // A datagram carries no message header, so the receiver makes one up: a fixed id, the signature,
  // the payload length as size, and zero flags and token.
  EXPECT_EQ(info.pMsgHeader->u32MsgId, 0xF0001u);
  EXPECT_EQ(info.pMsgHeader->u32MsgSize, payload.size());
  EXPECT_EQ(info.pMsgHeader->u32MsgFlags, 0u);
  EXPECT_EQ(info.pMsgHeader->u64Token, 0u);
  EXPECT_EQ(info.pMsgHeader->u32MsgSignature, GMSG_SIGNATURE);
  EXPECT_EQ(std::string(static_cast<char*>(info.pRawMsg), payload.size()), payload);
  GMSG_bFree(&info);
  EXPECT_FALSE(GMSG_bReceiveUDPSocket(&udp, &info));  // nothing waiting
  EXPECT_TRUE(log.has("GMSG_nReceiveUDPSocket: msg receive error"));
  close(sender);
  GSOCKET_bClose(&udp);
}

TEST(GmsgReceive, AdapterTakesAWholeMessageBlock) {
  std::vector<S32> before = s_poolsFree();
  std::string message = s_header(0x1A0006, 0, 20, 40000, 50816, 3, 4) +
                        TEST_Hex("01 00 00 00 0A 00 00 00 0B 00 00 00 0C 00 00 00 00 00 00 00");
  GMSG_INFO info;
  ASSERT_TRUE(GMSG_bReceiveSocketAdapter(s_block(message), static_cast<U32>(message.size()), &info));
  EXPECT_EQ(info.pMsgHeader->u32MsgId, 0x1A0006u);
  // The body is not copied: it points into the same block, right behind the 72-byte header, and so
  // lives only as long as the message.
  EXPECT_EQ(info.pRawMsg, reinterpret_cast<U8*>(info.pMsgHeader) + 72);
  GMSG_bFree(&info);
  std::string empty = s_header(0x1A0006, 0, 0, 40000, 50816, 3, 4);
  ASSERT_TRUE(GMSG_bReceiveSocketAdapter(s_block(empty), static_cast<U32>(empty.size()), &info));
  EXPECT_EQ(info.pRawMsg, nullptr);
  GMSG_bFree(&info);

  TEST_LogCapture log;
  std::string wrong = "XMSG" + message.substr(4);
  EXPECT_FALSE(GMSG_bReceiveSocketAdapter(s_block(wrong), static_cast<U32>(wrong.size()), &info));
  EXPECT_TRUE(log.has("GMSG_nReceiveSocketAdapter: msg header signature error"));
  // A size beyond the block, and a block shorter than a header: refused, the block released.
  EXPECT_FALSE(GMSG_bReceiveSocketAdapter(s_block(message), 80, &info));
  EXPECT_FALSE(GMSG_bReceiveSocketAdapter(s_block(message), 40, &info));
  EXPECT_EQ(s_poolsFree(), before);
}

// ---- dispatch through a handler table ----

class GmsgDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&m_mailbox, 0, sizeof m_mailbox);
    m_mailbox.RtxcMailbox = M_ALARM;  // not registered: replies are not sent
    m_mailbox.pMsgMapInfoArray = s_table;
    s_seen = Seen();
    s_returns = TRUE;
    m_before = s_poolsFree();
  }
  void TearDown() override { EXPECT_EQ(s_poolsFree(), m_before); }
  void dispatch(const std::string& message) {
    GMSG_INFO info;
    ASSERT_TRUE(GMSG_bReceiveSocketAdapter(s_block(message), static_cast<U32>(message.size()), &info));
    // The result is TRUE even for messages that no handler accepts; those show in the log, not in
    // the return value.
    EXPECT_TRUE(GMSG_bHandleMsg(&m_mailbox, &info));
    GMSG_bFree(&info);
  }
  GMSG_MAILBOX m_mailbox;
  std::vector<S32> m_before;
};

TEST_F(GmsgDispatch, RowWithADescriptorGetsTheRecord) {
  dispatch(s_header(0x190007, 0, 20, 1, 2, 3, 4) + TEST_Hex("01 00 00 00 0A 00 00 00 0B 00 00 00 0C 00 00 00 00 00 00 00"));
  EXPECT_EQ(s_seen.calls, 1);
  EXPECT_EQ(s_seen.body.a, 0x0Au);
  EXPECT_EQ(s_seen.body.c, 0x0Cu);
}

TEST_F(GmsgDispatch, BodyThatIsNotARecordReachesNoHandler) {
  TEST_LogCapture log;
  // Three bodies that do not fit the descriptor: 8 bytes where 20 are needed, none at all, and a
  // full-length one whose leading word is 2 instead of 1. Each is logged as unhandled and the
  // handler is not called.
  dispatch(s_header(0x190007, GMSG_FLAG_REQUEST, 8, 1, 2, 3, 4) + TEST_Hex("01 00 00 00 0A 00 00 00"));
  dispatch(s_header(0x190007, 0, 0, 1, 2, 3, 4));
  dispatch(s_header(0x190007, 0, 20, 1, 2, 3, 4) + TEST_Hex("02 00 00 00 0A 00 00 00 0B 00 00 00 0C 00 00 00 00 00 00 00"));
  EXPECT_EQ(s_seen.calls, 0);
  EXPECT_EQ(log.count("Unhandled Message - Class: YvAlarm, Offset: 7"), 3u);
}

TEST_F(GmsgDispatch, UnhandledAndUnknownIdsAreLoggedWithTheirClass) {
  TEST_LogCapture log;
  // The handler runs but declines, so the message goes on to the default handler and is logged
  // like one without a row.
  s_returns = FALSE;
  dispatch(s_header(0x190007, 0, 20, 1, 2, 3, 4) + TEST_Hex("01 00 00 00 0A 00 00 00 0B 00 00 00 0C 00 00 00 00 00 00 00"));
  EXPECT_EQ(s_seen.calls, 1);
  dispatch(s_header(0x1A0009, 0, 0, 1, 2, 3, 4));        // no row: the default handler
  dispatch(s_header(0x1F0001, 0, 0, 1, 2, 3, 4));        // class 31: beyond the class table
  // The upper 16 bits of an id give the class and the lower 16 the offset, so this is class
  // 0xFFFF, offset 2. A class beyond the table must give "Unknown" and not index past its end.
  dispatch(s_header(0xFFFF0002, 0, 0, 1, 2, 3, 4));
  std::vector<std::string> lines = log.texts();
  std::vector<std::string> expected = {"Unhandled Message - Class: YvAlarm, Offset: 7",
                                       "Unhandled Message - Class: YvNav, Offset: 9",
                                       "Unhandled Message - Class: Unknown, Offset: 1",
                                       "Unhandled Message - Class: Unknown, Offset: 2"};
  // The whole log is compared, so an extra line or a different order also fails.
  EXPECT_EQ(lines, expected);
}

TEST(GmsgDispatchNames, ServiceClassNames) {
  EXPECT_STREQ(GMSG_pcServiceClassName(0x00010), "Default");
  EXPECT_STREQ(GMSG_pcServiceClassName(0x120001), "Socketserver");
  EXPECT_STREQ(GMSG_pcServiceClassName(0x1E0001), "FCID_Server");
  EXPECT_STREQ(GMSG_pcServiceClassName(0x1F0000), "Unknown");
  // The bases lie 64 ports apart per class: 0x19 has 50752, 0x1A has 50816, and 0x1E, five classes
  // on, has 50752 + 5 * 64 = 51072.
  EXPECT_EQ(SERVICE_PORT_Yv_ALARM_BASE, 50752u);
  EXPECT_EQ(SERVICE_PORT_Yv_NAV_BASE, 50816u);
  EXPECT_EQ(SERVICE_PORT_Yv_FCID_BASE, 51072u);
  EXPECT_EQ(SERVICE_PORT_VECTRO_BASE, 50944u);
}

// ---- pending requests ----

TEST(GmsgRequests, AddMatchTimeOutAndDelete) {
  std::vector<S32> before = s_poolsFree();
  GMSG_MAILBOX mailbox;
  memset(&mailbox, 0, sizeof mailbox);
  mailbox.MsgRequestInfo.RequestMutex = RES_GMSG_TEST;
  GMSG_REQUEST_INFO* requests = &mailbox.MsgRequestInfo;
  THREE body = {4, 5, 6};
  GMSG_INFO request;
  ASSERT_TRUE(GMSG_bCompose(&request, nullptr, nullptr, static_cast<GMSG_ID_TYPE>(0x1A0001), &DT_THREE, &body, 99, 0,
                            GMSG_FLAG_REQUEST, FALSE, 0));
  // Kept here because the message is freed before the reply is built, and this token is what finds
  // the request again.
  U64 token = request.pMsgHeader->__u64ReplyToken;
  ASSERT_TRUE(GMSG_bHandleRequests(requests, &request));
  TEST_LogCapture log;
  EXPECT_FALSE(GMSG_bHandleRequests(requests, &request));
  EXPECT_TRUE(log.has("GMSG_bAddRequest: token not unique."));
  EXPECT_TRUE(log.has("GMSG_bCommonSend: add request fail"));
  // The entry in the list outlives the message it was made from: it is still found by its token
  // below.
  GMSG_bFree(&request);

  GMSG_REQUEST_NODE* node = GMSG_pFindRequest(requests, token);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->MsgRequest.s32RequestTimeout, 12);
  EXPECT_EQ(node->MsgRequest.u64Token, 99u);
  // The timeout starts at 12 and each call counts as one tick, so after 11 calls nothing has
  // expired and the 12th makes the request due.
  for (int tick = 0; tick < 11; tick++) {
    GMSG_bMessageTimeout(&mailbox);
    EXPECT_EQ(GMSG_pFindExpiredRequest(requests), nullptr) << tick;
  }
  GMSG_bMessageTimeout(&mailbox);
  EXPECT_EQ(GMSG_pFindExpiredRequest(requests), node);
  // Finding an expired request sets its timeout to -1, which keeps it from being reported again.
  // It stays in the list, so a late reply can still match it.
  EXPECT_EQ(node->MsgRequest.s32RequestTimeout, -1);
  EXPECT_EQ(GMSG_pFindExpiredRequest(requests), nullptr);  // reported once

  // The reply matches by its reply token and brings the request's body back.
  std::string reply = s_header(0x1A0002, GMSG_FLAG_REPLY, 0, 1, 2, 99, token);
  GMSG_INFO received;
  ASSERT_TRUE(GMSG_bReceiveSocketAdapter(s_block(reply), 72, &received));
  EXPECT_TRUE(GMSG_bHandleReplies(requests, &received));
  EXPECT_TRUE(received.bReply);
  ASSERT_NE(received.pRequestMsg, nullptr);
  EXPECT_EQ(static_cast<THREE*>(received.pRequestMsg)->c, 6u);
  EXPECT_EQ(received.pRequestDataType, &DT_THREE);
  // A matched request leaves the list, and its body passes to the received message; freeing that
  // message releases it too, as the pool check at the end shows.
  EXPECT_EQ(requests->pHead, nullptr);
  GMSG_bFree(&received);
  // Nothing matches any more.
  ASSERT_TRUE(GMSG_bReceiveSocketAdapter(s_block(reply), 72, &received));
  EXPECT_FALSE(GMSG_bHandleReplies(requests, &received));
  EXPECT_FALSE(received.bReply);
  EXPECT_TRUE(log.has("GMSG_bHandleReplies: unable to find request"));
  GMSG_bFree(&received);
  // A node that was never added must be refused by a search of the list, not unlinked on trust in
  // its pointers.
  GMSG_REQUEST_NODE stranger = {};
  EXPECT_FALSE(GMSG_bDeleteRequest(requests, &stranger));
  EXPECT_TRUE(log.has("GMSG_bDeleteRequest: Node not found."));
  EXPECT_FALSE(GMSG_bDeleteRequestByToken(requests, token));
  EXPECT_EQ(s_poolsFree(), before);
}

// ---- the seeds of the fuzz targets ----

TEST(GmsgFuzzSeeds, ValuesReadWholeAndMalformedBodiesAreRefused) {
  std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_datatype_deserialize");
  ASSERT_GE(seeds.size(), gmsg_samples::SAMPLE_TYPE_COUNT);
  int values = 0;
  for (const FuzzSeed& seed : seeds) {
    ASSERT_FALSE(seed.bytes.empty()) << seed.name;
    // The first byte of a seed picks the sample type, modulo the number of types, and the rest is
    // the body. So any first byte selects a valid type.
    const G_DATA_TYPE* type = gmsg_samples::SAMPLE_TYPES[static_cast<U8>(seed.bytes[0]) % gmsg_samples::SAMPLE_TYPE_COUNT].type;
    std::string body = seed.bytes.substr(1);
    int remaining = static_cast<int>(body.size()), size = 0;
    void* value = nullptr;
    int n = type->pfDeserialize(&value, body.empty() ? nullptr : body.data(), &remaining, &size, type);
    if (seed.name.rfind("value-", 0) == 0) {
      // The result is the number of bytes consumed; a well-formed value must use up its body to
      // the last byte. Refusals give a negative number.
      EXPECT_EQ(n, static_cast<int>(body.size())) << seed.name;
      values++;
    } else {
      EXPECT_LT(n, 0) << seed.name;
    }
    // Also called after a refusal, since reading may have built part of the value before it
    // failed. value starts as null for the case where nothing was built.
    type->pfDeallocate(value, TRUE, type);
  }
  EXPECT_EQ(values, static_cast<int>(gmsg_samples::SAMPLE_TYPE_COUNT));  // one value of every sample
}

TEST(GmsgFuzzSeeds, MessagesAreWholeExceptTheBrokenOnes) {
  std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_gmsg_receive");
  ASSERT_FALSE(seeds.empty());
  // The seeds that must be refused, by name. A new malformed seed has to be added here, or the
  // test expects it to be accepted.
  const std::set<std::string> broken = {"wrong-signature", "size-beyond-bytes", "cut-header"};
  for (const FuzzSeed& seed : seeds) {
    GMSG_INFO info;
    BOOLEAN whole = GMSG_bReceiveSocketAdapter(s_block(seed.bytes), static_cast<U32>(seed.bytes.size()), &info);
    EXPECT_EQ(whole, broken.count(seed.name) == 0 ? TRUE : FALSE) << seed.name;
    // The adapter has already released the block of a refused message, so there is nothing to free
    // on this path.
    if (!whole) continue;
    EXPECT_EQ(info.pMsgHeader->u32MsgSize, seed.bytes.size() - GMSG_HEADER_SIZE) << seed.name;
    GMSG_bFree(&info);
  }
}
