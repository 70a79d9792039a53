// Segmented UDP streams: the packets a message is cut into (header bytes written out by hand),
// the send task's requests, the receive task's reassembly, its slots and groups, and a series
// through a loopback socket and the receive loop. Deliveries are recorded by a mailbox double.
#include <gtest/gtest.h>

#include <malloc.h>
#include <random>
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/net/u_gmsg.h"
#include "net/sudp_packet.h"
#include "net/net_seams.h"
#include "net/t_sudp_in.h"
#include "net/t_sudp_out.h"
#include "support/log_capture.h"
#include "support/net_address_double.h"
#include "support/service_fixture.h"

namespace {

struct Delivery {
  MBOX mailbox;   // where the message went
  CMD_ID cmd;
  MBOX target;    // network messages: the slot's mailbox
  std::vector<U8> bytes;
  U32 port;
  std::string group;
  BOOLEAN bIsRaw;
};
std::vector<Delivery> s_deliveries;

ERC s_send(MBOX mbox, void* pMessage, PRIORITY, SEMA) {
  auto* pHeader = static_cast<GENERIC_MESSAGE*>(pMessage);
  Delivery d{mbox, pHeader->Cmd, 0, {}, 0, "", FALSE};
  if (pHeader->Cmd == CMD_ID_SUDP_IN_RECEIVE) {
    auto* p = static_cast<MSG_SUDP_IN_RECEIVE*>(pMessage);
    d.bytes.assign(p->cpMessageBody, p->cpMessageBody + p->u32MessageLength);
    d.port = p->u32Port;
    d.group.assign(p->mcastAddress, strnlen(p->mcastAddress, 16));
    d.bIsRaw = TRUE;
    H_MEMORY_vFree(p->cpMessageBody);
  } else if (pHeader->Cmd == CMD_ID_GMSG_NEW_MESSAGE_EXT) {
    auto* p = static_cast<MSG_GMSG_NEW_MESSAGE_EXT*>(pMessage);
    d.target = p->Mailbox;
    d.bytes.assign(p->cpMessageBody, p->cpMessageBody + p->u32MessageLength);
    d.bIsRaw = p->bIsRaw;
    H_MEMORY_vFree(p->cpMessageBody);
  }
  H_MEMORY_vFree(pMessage);
  s_deliveries.push_back(std::move(d));
  return 0;
}
std::atomic<U32> s_sleepCalls{0};
void s_sleep(U32) { s_sleepCalls++; }
NET_SEAMS s_doubles(void) {
  NET_SEAMS seams{};
  seams.HOST_NETIF_bGetFlags = TEST_NET_bGetFlags;
  seams.HOST_NETIF_bGetAddress = TEST_NET_bGetAddress;
  seams.L_CLOCK_Sleep = s_sleep;
  seams.L_MBOX_Send = s_send;
  return seams;
}
const NET_SEAMS s_seams = s_doubles();

// 127.0.0.1 at a port.
sockaddr_in s_loopback(U16 port) {
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

// The intake's loop turned until a message is delivered (at most 20 s).
bool s_bLoopUntilDelivered() {
  return TEST_WaitFor([] {
    T_SUDP_IN_vLoopOnce();
    return !s_deliveries.empty();
  }, 20000);
}

// A port nobody uses now.
U16 s_freePort() {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

void s_put32(std::vector<U8>& v, size_t at, U32 x) {
  v[at] = static_cast<U8>(x);
  v[at + 1] = static_cast<U8>(x >> 8);
  v[at + 2] = static_cast<U8>(x >> 16);
  v[at + 3] = static_cast<U8>(x >> 24);
}
// A packet written out field by field: header little-endian, payload bytes (seq*7 + part + i).
std::vector<U8> s_packet(U32 seq, U32 part, U32 total, U32 length, size_t size = 1040) {
  std::vector<U8> v(size, 0);
  if (size >= 16) {
    s_put32(v, 0, seq);
    s_put32(v, 4, part);
    s_put32(v, 8, total);
    s_put32(v, 12, length);
  }
  for (size_t i = 16; i < size; i++) v[i] = static_cast<U8>(seq * 7 + part + i);
  return v;
}
// What a whole message of these packets holds.
std::vector<U8> s_message(U32 seq, U32 total, U32 length) {
  std::vector<U8> m;
  for (U32 part = 0; part < total; part++) {
    std::vector<U8> p = s_packet(seq, part, total, length);
    m.insert(m.end(), p.begin() + 16, p.end());
  }
  m.resize(length);
  return m;
}

GENERIC_MESSAGE* s_request(unsigned doRegister, unsigned port, unsigned mailbox, unsigned raw, unsigned series,
                           unsigned kind, const char* group, size_t groupBytes = 0) {
  auto* p = static_cast<MSG_SUDP_IN_REGISTER*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SUDP_IN_REGISTER)));
  p->header.Cmd = CMD_ID_SUDP_IN_REGISTER;
  p->doRegister = doRegister;
  p->port = port;
  p->mailBox = mailbox;
  p->isRaw = raw;
  p->isMultiPacket = series;
  p->uiSourceType = kind;
  std::memcpy(p->mcastAddress, group, groupBytes != 0 ? groupBytes : std::strlen(group) + 1);
  return &p->header;
}

class Sudp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    s_deliveries.clear();
    TEST_NET_vSetAddressReady(TRUE);
    NET_vSetSeams(&s_seams);
    T_SUDP_IN_vSetLocalAddress(htonl(INADDR_LOOPBACK));
    T_SUDP_IN_vResetSlots();
  }
  void TearDown() override {
    T_SUDP_IN_vResetSlots();
    NET_vSetSeams(nullptr);
  }
  static std::vector<sudpReceiverContextType> slots() {
    std::vector<sudpReceiverContextType> v(SUDP_SLOT_COUNT);
    T_SUDP_IN_vSnapshot(v.data());
    return v;
  }
  // Opens slot 0 (port of the test, no group) and returns its port.
  static U16 openSlot(unsigned raw, unsigned series) {
    U16 port = s_freePort();
    T_SUDP_IN_vHandleRequest(s_request(1, port, M_GMSG_TEST, raw, series, 1, "0"));
    EXPECT_GE(slots()[0].readSocket, 0);
    return port;
  }
  static void feed(const std::vector<U8>& datagram, U32 n = 0) {
    T_SUDP_IN_vHandleDatagram(0, datagram.data(), n != 0 ? n : static_cast<U32>(datagram.size()));
  }
};

// A socket on 127.0.0.1 that collects what the sender sends it.
struct Collector {
  int s;
  sockaddr_in address{};
  Collector() {
    s = socket(AF_INET, SOCK_DGRAM, 0);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t n = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &n);
  }
  ~Collector() { close(s); }
  // Every datagram that arrives before the line goes quiet for a moment after `count` arrived.
  std::vector<std::vector<U8>> take(size_t count) {
    std::vector<std::vector<U8>> out;
    std::vector<U8> buffer(4096);
    TEST_WaitFor([&] {
      ssize_t n;
      while ((n = recv(s, buffer.data(), buffer.size(), MSG_DONTWAIT)) >= 0) {
        out.emplace_back(buffer.begin(), buffer.begin() + n);
      }
      return out.size() >= count;
    });
    return out;
  }
};

TEST(SudpPacket, HeaderFieldsLittleEndianByHand) {
  const SUDP_PACKET_HEADER header = {0x01020304, 5, 0xA0B0C0D0, 71276};
  U8 bytes[16];
  SUDP_PACKET_vWriteHeader(&header, bytes);
  const U8 expected[16] = {0x04, 0x03, 0x02, 0x01, 0x05, 0, 0, 0, 0xD0, 0xC0, 0xB0, 0xA0, 0x6C, 0x16, 0x01, 0x00};
  EXPECT_EQ(0, std::memcmp(bytes, expected, 16));
  SUDP_PACKET_HEADER back{};
  SUDP_PACKET_vReadHeader(expected, &back);
  EXPECT_EQ(back.u32MessageSequence, 0x01020304u);
  EXPECT_EQ(back.u32PartSequence, 5u);
  EXPECT_EQ(back.u32TotalParts, 0xA0B0C0D0u);
  EXPECT_EQ(back.u32TotalLength, 71276u);
}

TEST(SudpPacket, TwoThousandFiveHundredBytesAsSequenceSeven) {
  TEST_vServiceInit();
  Collector c;
  int out = socket(AF_INET, SOCK_DGRAM, 0);
  std::vector<U8> message(2500);
  for (size_t i = 0; i < message.size(); i++) message[i] = static_cast<U8>(i * 13 + 1);
  EXPECT_EQ(0, T_SUDP_OUT_s32SudpSend(message.data(), 2500, 7, out, &c.address));
  auto got = c.take(3);
  close(out);
  ASSERT_EQ(got.size(), 3u);
  const U8 headers[3][16] = {
      {0x07, 0, 0, 0, 0x00, 0, 0, 0, 0x03, 0, 0, 0, 0xC4, 0x09, 0, 0},
      {0x07, 0, 0, 0, 0x01, 0, 0, 0, 0x03, 0, 0, 0, 0xC4, 0x09, 0, 0},
      {0x07, 0, 0, 0, 0x02, 0, 0, 0, 0x03, 0, 0, 0, 0xC4, 0x09, 0, 0},
  };
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(got[i].size(), 1040u);
    EXPECT_EQ(0, std::memcmp(got[i].data(), headers[i], 16)) << i;
    const size_t payload = i < 2 ? 1024 : 452;
    EXPECT_EQ(0, std::memcmp(got[i].data() + 16, message.data() + i * 1024, payload)) << i;
  }
}

// Requests through the send task's handler: parts per length, the sequence used by an empty
// series, a single datagram of the exact length.
TEST(SudpPacket, SendRequests) {
  TEST_vServiceInit();
  Collector c;
  int out = socket(AF_INET, SOCK_DGRAM, 0);
  T_SUDP_OUT_vSetSocket(out);
  struct Case {
    U32 length;
    U32 series;
    std::vector<size_t> sizes;
  } cases[] = {{1024, 1, {1040}}, {1025, 1, {1040, 1040}}, {0, 1, {}}, {700, 0, {700}}, {1024, 1, {1040}}};
  U32 first = T_SUDP_OUT_u32NextSequence();
  U32 usedSeries = 0;
  for (const Case& k : cases) {
    auto* m = static_cast<MSG_SUDP_OUT_SEND*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SUDP_OUT_SEND)));
    m->Header.Cmd = CMD_ID_SUDP_OUT_SEND;
    m->ucpMessage = static_cast<U8*>(H_MEMORY_pvMalloc(k.length + 1));
    std::memset(m->ucpMessage, 0x5A, k.length + 1);
    m->u32MessageLength = k.length;
    m->u32Address = c.address.sin_addr.s_addr;
    m->u32Port = ntohs(c.address.sin_port);
    m->u32Raw = 1;
    m->u32MultiPacket = k.series;
    EXPECT_FALSE(T_SUDP_OUT_bHandleMessage(&m->Header));
    if (k.series != 0) usedSeries++;
    auto got = c.take(k.sizes.size());
    ASSERT_EQ(got.size(), k.sizes.size()) << k.length;
    for (size_t i = 0; i < got.size(); i++) {
      ASSERT_EQ(got[i].size(), k.sizes[i]);
      if (k.series == 0) continue;
      {
        SUDP_PACKET_HEADER h;
        SUDP_PACKET_vReadHeader(got[i].data(), &h);
        EXPECT_EQ(h.u32MessageSequence, first + usedSeries - 1);
        EXPECT_EQ(h.u32PartSequence, i);
        EXPECT_EQ(h.u32TotalLength, k.length);
      }
    }
  }
  // The empty series used its number: the last 1,024-byte series is first + 3.
  EXPECT_EQ(T_SUDP_OUT_u32NextSequence(), first + 4);
  T_SUDP_OUT_vSetSocket(-1);
  close(out);
}

TEST_F(Sudp, ReassemblyInOrderAndOutOfOrder) {
  openSlot(1, 1);
  for (std::vector<U32> order : {std::vector<U32>{0, 1, 2}, std::vector<U32>{0, 2, 1}}) {
    s_deliveries.clear();
    for (U32 part : order) feed(s_packet(4, part, 3, 2100));
    ASSERT_EQ(s_deliveries.size(), 1u);
    EXPECT_EQ(s_deliveries[0].mailbox, M_GMSG_TEST);
    EXPECT_EQ(s_deliveries[0].cmd, CMD_ID_SUDP_IN_RECEIVE);
    EXPECT_EQ(s_deliveries[0].bytes, s_message(4, 3, 2100));
    EXPECT_EQ(s_deliveries[0].port, static_cast<U32>(slots()[0].port));
    EXPECT_EQ(s_deliveries[0].group, "0");
  }
}

// Datagram scripts on a raw series slot: what is delivered and which lines are logged.
TEST_F(Sudp, ReassemblyScripts) {
  struct Step {
    U32 seq, part, total, length;
    size_t size;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::pair<U32, U32>> delivered;  // {seq, length}
    const char* line;
    size_t lines = 1;
  } cases[] = {
      {"first part lost", {{1, 1, 3, 3000, 1040}, {1, 2, 3, 3000, 1040}, {2, 0, 1, 10, 1040}}, {{2, 10}}, nullptr},
      {"interleaved",
       {{1, 0, 2, 2000, 1040}, {2, 0, 2, 2000, 1040}, {2, 1, 2, 2000, 1040}, {1, 1, 2, 2000, 1040}},
       {{2, 2000}},
       "sudpReceive: sequence mismatch!!\n"},
      {"part beyond total",
       {{1, 0, 2, 2000, 1040}, {1, 2, 2, 2000, 1040}, {1, 1, 2, 2000, 1040}},
       {},
       "sudpReceive: messagePartSequenceNumber >= messageTotalPartsCount!\n"},
      {"total zero", {{1, 0, 0, 0, 1040}}, {}, nullptr},
      {"other total", {{1, 0, 2, 2000, 1040}, {1, 1, 3, 2000, 1040}}, {}, nullptr},
      {"length beyond parts", {{1, 0, 1, 1025, 1040}}, {}, "sudpReceive: 1 parts of 1025 bytes refused"},
      {"short packet", {{1, 0, 1, 10, 1039}}, {}, "sudpReceive: got wrong sized packet. n = 1039\n"},
      {"repeat and a lost part", {{1, 0, 4, 4000, 1040}, {1, 1, 4, 4000, 1040}, {1, 1, 4, 4000, 1040},
                                  {1, 3, 4, 4000, 1040}}, {}, nullptr},
      {"repeat then whole", {{1, 0, 4, 4000, 1040}, {1, 1, 4, 4000, 1040}, {1, 1, 4, 4000, 1040},
                             {1, 2, 4, 4000, 1040}, {1, 3, 4, 4000, 1040}}, {{1, 4000}}, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    T_SUDP_IN_vResetSlots();
    openSlot(1, 1);
    s_deliveries.clear();
    LogCapture log;
    for (const Step& s : k.steps) feed(s_packet(s.seq, s.part, s.total, s.length, s.size));
    ASSERT_EQ(s_deliveries.size(), k.delivered.size());
    for (size_t i = 0; i < k.delivered.size(); i++) {
      U32 seq = k.delivered[i].first, length = k.delivered[i].second;
      EXPECT_EQ(s_deliveries[i].bytes, s_message(seq, (length + 1023) / 1024, length));
    }
    if (k.line != nullptr) {
      EXPECT_EQ(log.count(k.line), k.lines) << log.text();
    }
    // Whatever happened, the next whole message arrives.
    s_deliveries.clear();
    feed(s_packet(9, 0, 1, 5));
    EXPECT_EQ(s_deliveries.size(), 1u);
  }
}

// Series announcing sizes that do not fit: nothing delivered, nothing written out of bounds.
TEST_F(Sudp, HostileSeriesSizesAreRefused) {
  openSlot(1, 1);
  struct Case {
    U32 total, length;
  } cases[] = {{0, 0}, {1368, 1368 * 1024}, {0x400001, 2048}, {0xFFFFFFFF, 0xFFFFFFFF}, {1, 0}, {1, 1025},
               {3, 2048}};
  for (const Case& k : cases) {
    LogCapture log;
    feed(s_packet(1, 0, k.total, k.length));
    feed(s_packet(1, 1, k.total, k.length));
    EXPECT_TRUE(s_deliveries.empty()) << k.total << " " << k.length;
    EXPECT_EQ(slots()[0].state, SUDP_RECEIVE_WAIT_START);
    EXPECT_EQ(slots()[0].messageBuffer, nullptr);
  }
  // The largest series that fits is taken.
  feed(s_packet(2, 0, 1367, 1367 * 1024));
  EXPECT_EQ(slots()[0].state, SUDP_RECEIVE_READ_MESSAGE);
}

// Heap in use by the process (the sanitizer's count when it owns the heap).
size_t s_heapInUse(void) {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// A flood of 2,000 series parts: totals that lie, series begun and abandoned for new ones,
// repeats and strays. Nothing is sized by a lying total, the log stays short, the heap is back
// within 1 MB of where it was, and the slot takes the next whole message.
TEST_F(Sudp, AFloodOfLyingAndAbandonedSeriesLeavesNoGrowth) {
  openSlot(1, 1);
  feed(s_packet(1, 0, 1, 5));  // the first delivery's own allocations are not the flood's
  s_deliveries.clear();
  const size_t before = s_heapInUse();
  LogCapture log;
  std::mt19937 rng(7);
  for (U32 i = 0; i < 2000; i++) {
    switch (rng() % 4) {
      case 0:  // totals that cannot be true
        feed(s_packet(i, 0, 1 + rng() % 1400, rng()));
        break;
      case 1:  // a large series begun, then left for another
        feed(s_packet(100000 + i, 0, 1000, 1000 * 1024));
        break;
      case 2:  // a part of no series, or beyond its total
        feed(s_packet(rng(), 1 + rng() % 5, 3, 3000));
        break;
      default:  // a repeat of the part that began the series
        feed(s_packet(100000 + i - 1, 0, 1000, 1000 * 1024));
        break;
    }
  }
  EXPECT_TRUE(s_deliveries.empty());
  const size_t lines = log.count("refused (");
  EXPECT_GE(lines, 1u);
  EXPECT_LE(lines, 2u) << log.text();
  EXPECT_EQ(log.count("malloc failed"), 0u) << log.text();
  // Hundreds of series left unfinished are told in a line or two, not one each.
  const size_t dropped = log.count("sequence mismatch");
  EXPECT_GE(dropped, 1u);
  EXPECT_LE(dropped, 2u) << log.text();
  feed(s_packet(5, 0, 1, 7));
  EXPECT_EQ(s_deliveries.size(), 1u);
  s_deliveries.clear();
  const size_t after = s_heapInUse();
  EXPECT_LT(after, before + (1u << 20)) << before << " -> " << after;
}

// Datagrams longer than a packet: a series slot and a single-datagram slot drop them whole.
TEST_F(Sudp, LongDatagramsAreDropped) {
  for (unsigned series : {1u, 0u}) {
    T_SUDP_IN_vResetSlots();
    openSlot(1, series);
    s_deliveries.clear();
    for (U32 n : {1041u, 2000u}) {
      LogCapture log;
      feed(s_packet(1, 0, 1, 10), n);  // only 1,040 bytes were read, the datagram had n
      EXPECT_EQ(log.count("sudpReceive: got wrong sized packet. n = " + std::to_string(n) + "\n"), 1u);
    }
    EXPECT_TRUE(s_deliveries.empty());
  }
}

TEST_F(Sudp, SingleDatagramDeliveries) {
  U16 port = openSlot(1, 0);
  std::vector<U8> bytes = {1, 2, 3, 4, 5};
  feed(bytes);
  ASSERT_EQ(s_deliveries.size(), 1u);
  EXPECT_EQ(s_deliveries[0].mailbox, M_GMSG_TEST);
  EXPECT_EQ(s_deliveries[0].cmd, CMD_ID_SUDP_IN_RECEIVE);
  EXPECT_EQ(s_deliveries[0].bytes, bytes);
  EXPECT_EQ(s_deliveries[0].port, port);
  // Not raw: to the network message task, naming the slot's mailbox.
  T_SUDP_IN_vResetSlots();
  openSlot(0, 0);
  s_deliveries.clear();
  feed(bytes);
  ASSERT_EQ(s_deliveries.size(), 1u);
  EXPECT_EQ(s_deliveries[0].mailbox, M_GMSG);
  EXPECT_EQ(s_deliveries[0].cmd, CMD_ID_GMSG_NEW_MESSAGE_EXT);
  EXPECT_EQ(s_deliveries[0].target, M_GMSG_TEST);
  EXPECT_EQ(s_deliveries[0].bytes, bytes);
  EXPECT_FALSE(s_deliveries[0].bIsRaw);
  // A non-raw series goes the same way.
  T_SUDP_IN_vResetSlots();
  openSlot(0, 1);
  s_deliveries.clear();
  feed(s_packet(3, 0, 1, 700));
  ASSERT_EQ(s_deliveries.size(), 1u);
  EXPECT_EQ(s_deliveries[0].mailbox, M_GMSG);
  EXPECT_EQ(s_deliveries[0].bytes, s_message(3, 1, 700));
}

TEST_F(Sudp, SlotsByGroupAndKind) {
  U16 p1 = s_freePort(), p2 = s_freePort();
  T_SUDP_IN_vHandleRequest(s_request(1, p1, M_PING, 1, 1, 5, "239.5.2.3"));
  auto v = slots();
  ASSERT_GE(v[0].readSocket, 0);
  EXPECT_EQ(v[0].s32Registered, 0);
  EXPECT_STREQ(v[0].mcastAddress, "239.5.2.3");
  int firstSocket = v[0].readSocket;
  // The same group again: nothing.
  T_SUDP_IN_vHandleRequest(s_request(1, p2, M_PING, 1, 1, 5, "239.5.2.3"));
  v = slots();
  EXPECT_EQ(v[0].readSocket, firstSocket);
  EXPECT_LT(v[1].readSocket, 0);
  // Kind 5 on a new group replaces the old kind-5 slot.
  T_SUDP_IN_vHandleRequest(s_request(1, p2, M_PING, 1, 1, 5, "239.5.2.4"));
  v = slots();
  EXPECT_STREQ(v[0].mcastAddress, "239.5.2.4");
  EXPECT_EQ(v[0].port, p2);
  EXPECT_LT(v[1].readSocket, 0);
  // An unknown group unregistered closes the slot of its kind.
  T_SUDP_IN_vHandleRequest(s_request(1, p1, M_PING, 1, 1, 1, "239.1.2.3"));
  T_SUDP_IN_vHandleRequest(s_request(0, 0, 0, 0, 0, 5, "239.9.9.9"));
  v = slots();
  EXPECT_LT(v[0].readSocket, 0);
  EXPECT_STREQ(v[0].mcastAddress, "0.0.0.0");
  EXPECT_EQ(v[0].s32Registered, -1);
  EXPECT_STREQ(v[1].mcastAddress, "239.1.2.3");
  // After a reset no kind is left: such an unregistration closes nothing, and the loop joins
  // every open group again.
  auto* reset = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  reset->Cmd = CMD_ID_SUDP_IN_MULTICAST_RESET;
  T_SUDP_IN_vHandleRequest(reset);
  v = slots();
  EXPECT_EQ(v[1].s32Registered, -1);
  EXPECT_EQ(v[1].uiSourceType, 0u);
  T_SUDP_IN_vHandleRequest(s_request(0, 0, 0, 0, 0, 1, "239.9.9.9"));
  EXPECT_GE(slots()[1].readSocket, 0);
  T_SUDP_IN_vLoopOnce();
  EXPECT_EQ(slots()[1].s32Registered, 0);
  // The group named: closed.
  T_SUDP_IN_vHandleRequest(s_request(0, 0, 0, 0, 0, 0, "239.1.2.3"));
  EXPECT_LT(slots()[1].readSocket, 0);
}

TEST_F(Sudp, TenSlotsAtMostAndRequestsChecked) {
  for (int i = 0; i < 11; i++) {
    std::string group = "239.7.0." + std::to_string(i + 1);
    T_SUDP_IN_vHandleRequest(s_request(1, s_freePort(), M_PING, 1, 1, 10 + i, group.c_str()));
  }
  auto v = slots();
  for (const auto& s : v) EXPECT_GE(s.readSocket, 0);
  EXPECT_STREQ(v[9].mcastAddress, "239.7.0.10");
  T_SUDP_IN_vResetSlots();
  // Refused: mailbox 0 or 82, port 65536, group texts that are no multicast address or fill
  // all 16 bytes.
  const char sixteen[16] = {'2', '3', '9', '.', '1', '1', '1', '.', '1', '1', '1', '.', '1', '1', '1', '1'};
  struct Case {
    unsigned mailbox, port;
    const char* group;
    size_t bytes;
  } cases[] = {{0, 5000, "239.5.1.2", 0},   {82, 5000, "239.5.1.2", 0}, {M_PING, 65536, "239.5.1.2", 0},
               {M_PING, 5000, "239.5.1.2x", 0}, {M_PING, 5000, "10.0.0.1", 0}, {M_PING, 5000, sixteen, 16}};
  for (const Case& k : cases) {
    T_SUDP_IN_vHandleRequest(s_request(1, k.port, k.mailbox, 1, 1, 1, k.group, k.bytes));
    EXPECT_LT(slots()[0].readSocket, 0) << k.mailbox << " " << k.port;
  }
}

// A series of 70 packets through a loopback socket and the receive loop, with the requests of
// the mailbox served by the same loop.
TEST_F(Sudp, SeriesThroughTheLoop) {
  U16 port = s_freePort();
  T_SUDP_IN_vHandleRequest(s_request(1, port, M_GMSG_TEST, 1, 1, 1, "0"));
  std::vector<U8> message(71276);
  for (size_t i = 0; i < message.size(); i++) message[i] = static_cast<U8>(i * 31 + 7);
  int out = socket(AF_INET, SOCK_DGRAM, 0);
  int size = 1 << 20;
  setsockopt(slots()[0].readSocket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  sockaddr_in to = s_loopback(port);
  T_SUDP_OUT_s32SudpSend(message.data(), 71276, 12, out, &to);
  close(out);
  EXPECT_TRUE(s_bLoopUntilDelivered());
  ASSERT_EQ(s_deliveries.size(), 1u);
  EXPECT_EQ(s_deliveries[0].bytes, message);
  // A request posted to the mailbox is served by the loop.
  L_MBOX_Send(M_SUDPIN, s_request(0, 0, 0, 0, 0, 1, "0"), NORMAL_PRIORITY, 0);
  EXPECT_TRUE(TEST_WaitFor([] {
    T_SUDP_IN_vLoopOnce();
    return slots()[0].readSocket < 0;
  }, 20000));
}

// A flood on a slot: one pass of the loop reads a bounded number of datagrams and then serves
// the requests of the mailbox.
TEST_F(Sudp, FloodLeavesRequestsServed) {
  U16 port = openSlot(1, 1);
  int fd = slots()[0].readSocket;
  int size = 4 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  int out = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = s_loopback(port);
  std::vector<U8> junk = s_packet(1, 5, 9, 9000);  // a stray part: dropped quietly
  for (int i = 0; i < 1000; i++) sendto(out, junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(out);
  ASSERT_TRUE(TEST_WaitFor([&] {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval now = {0, 0};
    return select(fd + 1, &set, nullptr, nullptr, &now) == 1;
  }));
  L_MBOX_Send(M_SUDPIN, s_request(1, s_freePort(), M_PING, 1, 1, 2, "0"), NORMAL_PRIORITY, 0);
  T_SUDP_IN_vLoopOnce();
  EXPECT_GE(slots()[1].readSocket, 0) << "the request was served in the same pass";
  // The flood is still queued: the pass did not read it all.
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  timeval now = {0, 0};
  EXPECT_EQ(select(fd + 1, &set, nullptr, nullptr, &now), 1);
}

// With no slot open a pass looks at nothing and sleeps not at all: it waits on the mailbox until
// a request comes, serves it and returns; the next pass receives on the new slot.
TEST_F(Sudp, WithNoSlotOpenThePassWaitsForARequest) {
  ASSERT_LT(slots()[0].readSocket, 0);
  TEST_NET_vSetAddressReady(TRUE);
  s_sleepCalls = 0;
  std::atomic<bool> bDone{false};
  std::thread pass([&] {
    T_SUDP_IN_vLoopOnce();
    bDone = true;
  });
  EXPECT_FALSE(TEST_WaitFor([&] { return bDone.load(); }, 500)) << "the pass returned with nothing to do";
  EXPECT_EQ(TEST_NET_u32FlagQueries(), 0u);
  EXPECT_EQ(s_sleepCalls.load(), 0u);
  U16 port = s_freePort();
  L_MBOX_Send(M_SUDPIN, s_request(1, port, M_GMSG_TEST, 1, 0, 1, "0"), NORMAL_PRIORITY, 0);
  EXPECT_TRUE(TEST_WaitFor([&] { return bDone.load(); }, 20000));
  pass.join();
  ASSERT_GE(slots()[0].readSocket, 0);
  int out = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = s_loopback(port);
  const U8 datagram[3] = {1, 2, 3};
  sendto(out, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(out);
  EXPECT_TRUE(s_bLoopUntilDelivered());
  ASSERT_EQ(s_deliveries.size(), 1u);
  EXPECT_EQ(s_deliveries[0].bytes, std::vector<U8>({1, 2, 3}));
  EXPECT_GT(TEST_NET_u32FlagQueries(), 0u);
}

}  // namespace
