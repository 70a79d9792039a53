// The sonar service between head units: the message bodies and the stream record against
// bytes written out by hand, the server's client registry (requests, destinations, failed
// sends, depth wishes), transducer reports, the message-path ping and request withdrawal. The
// network message layer and the alarm peers are recording doubles behind the ping task's
// seams; handlers are called as the layer would, with a sender address and a read body.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/net/datatype.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/net/u_networkdest.h"
#include "sonar/net/ping_stream.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/net/t_net_ping_receive.h"
#include "sonar/ping/t_n_ping_peers.h"
#include "sonar/ping/t_n_ping_mirror.h"
#include "sonar/ping/t_n_ping_settings.h"
#include "sonar/ping/t_n_ping_source.h"
#include "ui/dialog/t_messagebox.h"
#include "net/t_slp_client.h"
#include "net/t_slp_client_connect.h"
#include <thread>
#include <atomic>
#include "sonar/ping/t_n_ping.h"
#include "sonar/sonar_seams.h"
#include "sonar/ping/t_n_ping_director.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_net.h"
#include "sonar/ping/t_n_ping_pool.h"
#include "sonar/ping/u_ping.h"
#include "support/service_fixture.h"
#include "support/wide_text.h"

namespace {

// The low byte holds the first octet and the top byte the last, so 0x0A00A8C0 ends in 0x0A = 10.
constexpr U32 CLIENT_A = 0x0A00A8C0;  // 192.168.0.10 as carried in a socket address
// Differs from CLIENT_A in the top byte alone (0x0B = 11), so a compare of the address alone tells
// the two units apart.
constexpr U32 CLIENT_B = 0x0B00A8C0;
constexpr U32 SERVER = 0x1400A8C0;

// One message that a test's code handed to the message layer: the destination is copied, and the
// body is held as the bytes that would travel, so that tests compare wire content and not structs.
struct Message {
  GMSG_ADDRESS to;
  U32 id;
  std::vector<U8> body;  // the packed body
};
std::vector<Message> s_aMessages;
std::vector<GMSG_ADDRESS> s_aDisconnects, s_aPeersAdded, s_aPeersRemoved;
struct Stream {
  GMSG_ADDRESS to;
  std::vector<U8> bytes;
};
std::vector<Stream> s_aStreams;
// The result of each send double. Sends are recorded whatever it says, so a test of a failed send
// still sees the attempt in s_aMessages or s_aStreams.
BOOLEAN s_bSendOk = TRUE;

// Packs the struct with the serializer named by its own data type, so the recorded body is what
// that type puts on the wire. The serializer allocates the buffer, given a budget of 1 << 20
// bytes, and it is freed here after the copy. A packing that yields nothing is still recorded,
// with an empty body, and the size checks in the tests then show it.
void s_vRecord(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, const G_DATA_TYPE* t, void* data) {
  void* packed = nullptr;
  int remaining = 1 << 20, size = 0;
  const int n = t->pfSerialize(data, &packed, &remaining, &size, t);
  std::vector<U8> bytes;
  if (n > 0) bytes.assign(static_cast<U8*>(packed), static_cast<U8*>(packed) + n);
  if (packed != nullptr) H_MEMORY_vFree(packed);
  s_aMessages.push_back({*to, static_cast<U32>(id), bytes});
}
// Both no-wait forms record into the same list. Tests therefore see one common order of messages,
// and do not depend on which of the two forms the code picked.
BOOLEAN s_NoWait(MBOX, const GMSG_ADDRESS* to, GMSG_ID_TYPE id, const G_DATA_TYPE* t, void* d, U64, U32) {
  s_vRecord(to, id, t, d);
  return s_bSendOk;
}
BOOLEAN s_NoWaitAsync(MBOX, const GMSG_ADDRESS* to, GMSG_ID_TYPE id, const G_DATA_TYPE* t, void* d, U64, U32) {
  s_vRecord(to, id, t, d);
  return s_bSendOk;
}
// The disconnect and alarm peer doubles succeed whatever s_bSendOk says; only the sends can be
// made to fail.
BOOLEAN s_Disconnect(MBOX, const GMSG_ADDRESS* a) {
  s_aDisconnects.push_back(*a);
  return TRUE;
}
BOOLEAN s_AddPeer(GMSG_ADDRESS* a) {
  s_aPeersAdded.push_back(*a);
  return TRUE;
}
BOOLEAN s_RemovePeer(GMSG_ADDRESS* a) {
  s_aPeersRemoved.push_back(*a);
  return TRUE;
}
// Stands in for the stream send, where the data is one flat buffer whose length comes in the
// alternative transport and not from a data type. The copy has to be made before the buffer is
// released.
BOOLEAN s_SendAlt(MBOX, const GMSG_ADDRESS* to, GMSG_ID_TYPE, const G_DATA_TYPE*, void* data, U64,
                  const GMSG_ALT_TRANSPORT* alt) {
  const U8* b = static_cast<const U8*>(data);
  s_aStreams.push_back({*to, std::vector<U8>(b, b + alt->u32DataLength)});
  // A refused buffer stays with the caller, who must release it. Freeing it here in both cases
  // would make that a double free.
  if (s_bSendOk) H_MEMORY_vFree(data);  // the sender owns a buffer it took
  return s_bSendOk;
}
// Answers transducer 26 for whatever server is asked about; StreamPingsWaitForTheConnection finds
// this number in "YST1".
U32 s_ServerTransducer(U32, U32, U32) { return 26; }
// Read by s_View at each call, so a test can switch the view between two pings without setting the
// seams again.
BOOLEAN s_bSweepView = FALSE;
// The view shown: the 360 view when the test wants a sweeping view.
LAYER_ID s_View(void) { return s_bSweepView ? SONAR_PPI_DISPLAY_VIEW_PRIORITY : static_cast<LAYER_ID>(0); }

// Starts from an all-null table and fills just the entries these tests need. A test that reaches
// another seam needs a double for it here.
SONAR_SEAMS s_vDoubles(void) {
  SONAR_SEAMS s = {};
  s.T_SLP_CLIENT_u32GetTransducerFromServerIP = s_ServerTransducer;
  s.U_GMSG_bSendMsgNoReplyAlt = s_SendAlt;
  s.U_GMSG_bSendMsgNoWait = s_NoWait;
  s.U_GMSG_bSendMsgNoWaitAsync = s_NoWaitAsync;
  s.U_GMSG_bDisconnect = s_Disconnect;
  s.U_ALARM_bAddPeer = s_AddPeer;
  s.U_ALARM_bRemovePeer = s_RemovePeer;
  s.U_VIEW_eCurrentView = s_View;
  return s;
}

// Packs a value with the standard serializer, past the doubles, for the byte comparisons. The
// expectation is non-fatal because an ASSERT cannot stand in a function that returns a value; on
// failure the range is cut to nothing, so the caller compares against an empty vector.
std::vector<U8> Pack(const G_DATA_TYPE* t, void* v) {
  void* packed = nullptr;
  int remaining = 1 << 20, size = 0;
  const int n = DATATYPE_nStandardSerializer(v, &packed, &remaining, &size, t);
  EXPECT_GT(n, 0) << t->pTypeId;
  std::vector<U8> bytes(static_cast<U8*>(packed), static_cast<U8*>(packed) + (n > 0 ? n : 0));
  H_MEMORY_vFree(packed);
  return bytes;
}

// Reads a little-endian word without a range check, so the caller makes sure that at + 3 is
// inside. A packed body opens with a four-byte version, which puts its first word field at 4, the
// second at 8 and the third at 12.
U32 Le32(const std::vector<U8>& b, size_t at) {
  return static_cast<U32>(b[at]) | static_cast<U32>(b[at + 1]) << 8 | static_cast<U32>(b[at + 2]) << 16 |
         static_cast<U32>(b[at + 3]) << 24;
}

// Gives each test an empty client registry, a full descriptor pool and the recording doubles, and
// drives the handlers directly on the test's own thread. The registry, masks and mailboxes are
// globals of the code under test, so what a test leaves behind has to be undone in TearDown or
// SetUp.
class PingNet : public testing::Test {
 protected:
  // The services and the descriptor queue are made once for the whole suite; the single tests only
  // empty and refill that queue.
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    vInitialisePingDescriptorQueue();
  }
  // Resets the stores first and then builds what the handlers work on: seams, an empty destination
  // list, a full pool and last the normal run state.
  void SetUp() override {
    H_DATABASE_vInit();
    T_N_PING_vResetForTest();
    T_N_PING_vResetNetForTest();
    U_PING_vResetForTest();
    // Static because SONAR_vSetSeams gets a pointer: the table must outlive this method, until
    // TearDown takes it out again.
    static const SONAR_SEAMS d = s_vDoubles();
    SONAR_vSetSeams(&d);
    s_aMessages.clear();
    s_aDisconnects.clear();
    s_aPeersAdded.clear();
    s_aPeersRemoved.clear();
    s_aStreams.clear();
    s_bSendOk = TRUE;
    s_bSweepView = FALSE;
    T_NET_PING_RECEIVE_vResetForTest();
    U_PING_vSetMSSDeployState(FALSE);
    // A new list for each test; TearDown frees it. Requests add their destinations to this list.
    s_pNetworkDestinations = U_NETWORKDEST_pvNew();
    Refill();
    U_PING_vSetSystemState(STATE_NORMAL_RUN);
  }
  // Mail is drained before the pool is refilled, so no queued ping message still names a
  // descriptor that is already free again. Then the client nodes and the destination list go, and
  // the masks return to 0, since later tests read the same globals.
  void TearDown() override {
    Drain();
    // Restores the full pool even when a test stopped at an ASSERT, or kept descriptors it had
    // drained.
    Refill();
    for (auto& head : sonarSourcesArray) U_PING_vAllDeleteClientNodes(&head);
    U_NETWORKDEST_pvFree(s_pNetworkDestinations);
    s_pNetworkDestinations = nullptr;
    s_u32ClientPingMask = 0;
    s_u32NetworkPingMask = 0;
    SONAR_vSetSeams(nullptr);
  }
  // Counts the free descriptors by taking them all out and putting them back. The queue is empty
  // for a moment, so nothing else may take a ping meanwhile.
  static size_t Free() {
    size_t n = 0;
    std::vector<PING_DESCRIPTOR*> all;
    PING_DESCRIPTOR* p = nullptr;
    while (L_QUEUE_Get(Q_PING, &p) == 0) all.push_back(p);
    for (PING_DESCRIPTOR* q : all) L_QUEUE_Put(Q_PING, &q);
    n = all.size();
    return n;
  }
  // Purges before filling, so that each pool descriptor stands in the queue exactly once even if a
  // test has already returned some of them.
  static void Refill() {
    L_QUEUE_Purge(Q_PING);
    for (U32 k = 0; k < PING_POOL_DESCRIPTORS; k++) {
      PING_DESCRIPTOR* p = T_N_PING_pGetPoolDescriptor(k);
      L_QUEUE_Put(Q_PING, &p);
    }
  }
  // Empties the process task's mailbox and returns the descriptors of the ping messages, in order
  // of arrival. Only the mail is released: the descriptors are still out of the pool, and a test
  // that counts free ones or goes on sending must put them back into Q_PING.
  static std::vector<PING_DESCRIPTOR*> Drain() {
    std::vector<PING_DESCRIPTOR*> got;
    while (void* m = L_MBOX_Receive(M_PROCESS)) {
      const GENERIC_MESSAGE* g = static_cast<GENERIC_MESSAGE*>(m);
      // The pointer is taken out before the mail is dumped, because the message is gone after
      // that.
      if (g->Cmd == CMD_ID_SONAR_PROCESS_PING) got.push_back(static_cast<PING_MESSAGE*>(m)->pReturnDescriptor);
      H_MEMORY_vDumpMail(m);
    }
    return got;
  }
  // Calls a handler as the network message layer does for a message from u32From.
  static void Deliver(GMSG_HANDLER_FP handler, U32 u32From, void* pBody) {
    // The source address is the only header field filled in, so whatever a handler decides about
    // the sender must come from there. Header and info live on this stack frame and are valid for
    // the call only.
    GMSG_HEADER header = {};
    GMSG_vMakeSocketAddress(&header.SrcAddress, u32From, PING_SERVICE_PORT);
    GMSG_INFO info = {};
    info.pMsgHeader = &header;
    info.pStructMsg = pBody;
    info.bReceived = TRUE;
    // Handlers answer TRUE for messages they ignore as well, such as a report from a unit that is
    // no server. Tests must look at state, mail or recorded messages to learn whether one had an
    // effect.
    EXPECT_TRUE(handler(M_PING, &info, nullptr, nullptr));
  }
  // Sends a registration (u32Register 1) or a withdrawal (0) as if from the given unit. Mind the
  // order: the struct takes register, limit, kind, while the arguments give the kind before the
  // limit. The default limit of 71000 equals PING_MAX_SAMPLES.
  static void Request(U32 u32From, U32 u32Register, U32 u32Kind, U32 u32Limit = 71000) {
    sonarRequestDataType r{u32Register, u32Limit, u32Kind};
    Deliver(T_N_PING_bHandleNewDataRequest, u32From, &r);
  }
  // Lists each destination as a pair of client address and block number in s_aPerClientData.
  static std::vector<std::pair<U32, U32>> Destinations() {
    std::vector<std::pair<U32, U32>> got;
    U32 index = 0, user = 0;
    while (const GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(s_pNetworkDestinations, &index, &user)) {
      // The iterator has already moved index past the entry it returned, so the entry's own place
      // is index - 1. The first destination is returned with index 1 and is block 0.
      got.emplace_back(a->uAddr.Socket.u32Address, index - 1);
    }
    return got;
  }
  // Walks one kind's client list without taking RES_SONAR_SHARE, so it is for tests in which no
  // second thread changes the lists.
  static size_t ListLength(U32 k) {
    size_t n = 0;
    for (const sonarRegisteredClientNode* p = sonarSourcesArray[k]; p != nullptr; p = p->next) n++;
    return n;
  }
  // Reads the published client mask. The start value 0xDEAD is no possible mask of four kinds, so
  // an item that was never stored cannot pass for 0.
  static U32 Ecpm() {
    U32 v = 0xDEAD;
    H_DATABASE_bFetchU32(FCID("ECPM"), &v, nullptr, nullptr);
    return v;
  }
  // Puts a kind into a given connection state as if the registration exchange had taken place.
  // Address and state are stored separately, and both are needed: handlers match the sender
  // against the address and act according to the state.
  static void SetServer(U16 k, U32 ip, NETWORK_CLIENT_STATE e) {
    GMSG_ADDRESS a;
    GMSG_vMakeSocketAddress(&a, ip, PING_SERVICE_PORT);
    U_PING_vSetServerAddress(a, k);
    U_PING_vSetNetworkClientState(e, k);
  }
};

// ---- Wire

TEST_F(PingNet, SmallBodiesPackAsWrittenByHand) {
  // Three words follow the version here. 71000 is 0x00011558, which goes out low byte first as 58
  // 15 01 00.
  sonarRequestDataType request{1, 71000, 2};
  // The item id travels as its four letters in reading order, with the first letter in the lowest
  // byte.
  controlChangeType change{FCID("YSMD"), 7, 1};
  // Floats go out as their IEEE 754 bits, low byte first: 4.0 is 0x40800000 and 12.5 is
  // 0x41480000.
  sonarPingDepthType depth{4.0f, 12.5f};
  sonarTransducerChangeType transducer{0x1F, 26};
  struct Case {
    const G_DATA_TYPE* type;
    void* value;
    std::vector<U8> bytes;
  } cases[] = {
      {&DT_SONAR_REQUEST_DATA, &request, {1, 0, 0, 0, 1, 0, 0, 0, 0x58, 0x15, 0x01, 0, 2, 0, 0, 0}},
      {&DT_CONTROL_CHANGE, &change, {1, 0, 0, 0, 'Y', 'S', 'M', 'D', 7, 0, 0, 0, 1, 0, 0, 0}},
      {&DT_SONAR_PING_DEPTH, &depth, {1, 0, 0, 0, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x48, 0x41}},
      {&DT_SONAR_TRANSDUCER_CHANGE, &transducer, {1, 0, 0, 0, 0x1F, 0, 0, 0, 26, 0, 0, 0}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(Pack(c.type, c.value), c.bytes) << c.type->pTypeId;
    // These types have no counted arrays, so the minimum length is also the exact length: 16 bytes
    // for the first two and 12 for the others.
    EXPECT_EQ(DATATYPE_nMinimumSerializedLength(c.type), static_cast<int>(c.bytes.size())) << c.type->pTypeId;
  }
}

// Checks the message form of a ping, where fields follow each other without padding, a count
// precedes the samples and the nested location has a version of its own. With three samples the
// body is 66 bytes, so 63 + n for n samples.
TEST_F(PingNet, PingDescriptorPacksAsWrittenByHandAndReadsBack) {
  U8 samples[PING_MAX_SAMPLES] = {0xAA, 0xBB, 0xCC};
  PING_DESCRIPTOR p = {};
  p.Beam = 4;
  p.u8AdcChannel = 1;
  p.u8TransmitCycles = 2;
  p.u8TransmitPower = 3;
  p.u32NumberOfSamples = 3;
  p.pu8RawSonarData = samples;
  p.bSimulated = TRUE;
  p.u32SamplePeriodMicroSeconds = 100;
  p.u16MilliSecondsBetweenPings = 0x0102;
  p.u16MilliSecondsBeforeNextPing = 0x0304;
  // Given a value other than zero so that the comparison would fail if the fish list did enter the
  // message form.
  p.SimulatedFishList.u8NumberOfTargets = 2;  // not carried
  p.Location = {TRUE, -2, 0x01020304};
  p.fDepthMetres = 12.5f;
  p.fDepthOffsetFeet = 1.0f;
  p.u8NoiseLevel = 5;
  p.u8PeakNoiseLevel = 6;
  p.u8Transducer = 26;
  p.u32TransmitFrequencyHertz = 455000;
  p.u32TimeStampMilliSeconds = 0x11223344;
  p.u8BandwidthControl = 2;
  p.u32PingIndex = 7;
  p.bReversePing = TRUE;
  p.u32PPIPositionInfo = 0xA0B0C0D0;
  p.bIsLocal = TRUE;  // not carried
  pingDescriptorNetType net;
  // The net struct is what the data type describes; the descriptor itself is never packed. Fields
  // without a place in it are lost at this step.
  T_N_PING_vDescriptorToNet(&p, &net);
  const std::vector<U8> expected = {
      1,    0,    0,    0,                          // version
      4,    1,    2,    3,                          // beam, ADC channel, cycles, power
      3,    0,    0,    0,    0xAA, 0xBB, 0xCC,     // the samples: count, bytes
      1,                                            // simulated
      100,  0,    0,    0,                          // sample period
      0x02, 0x01, 0x04, 0x03,                       // ms between, ms before next
      1,    0,    0,    0,    1,                    // location: version, valid
      0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01,  // longitude -2, latitude
      0x00, 0x00, 0x48, 0x41, 0x00, 0x00, 0x80, 0x3F,  // depth 12.5, offset 1.0
      5,    6,    26,                               // noise, peak noise, transducer
      0x58, 0xF1, 0x06, 0x00,                       // 455,000 Hz
      0x44, 0x33, 0x22, 0x11,                       // time stamp
      2,                                            // bandwidth control
      7,    0,    0,    0,                          // ping index
      1,                                            // reverse
      0xD0, 0xC0, 0xB0, 0xA0,                       // PPI position
  };
  const std::vector<U8> bytes = Pack(&DT_PING_DESCRIPTOR, &net);
  // Fatal on a difference, because the remaining steps read these same bytes back.
  ASSERT_EQ(bytes, expected);

  void* read = nullptr;
  int remaining = static_cast<int>(bytes.size()), size = 0;
  // The return value is the number of bytes used up, so equality with the body size shows that
  // nothing was left over. The result is allocated by the deserializer and released below through
  // the matching deallocator.
  ASSERT_EQ(DATATYPE_nStandardDeserializer(&read, const_cast<U8*>(bytes.data()), &remaining, &size,
                                           &DT_PING_DESCRIPTOR),
            static_cast<int>(bytes.size()));
  const auto* back = static_cast<const pingDescriptorNetType*>(read);
  EXPECT_EQ(back->Samples.nElements, 3);
  EXPECT_EQ(memcmp(back->Samples.pElements, samples, 3), 0);
  EXPECT_EQ(back->Location.s32LongitudeMM, -2);
  EXPECT_EQ(back->u32PPIPositionInfo, 0xA0B0C0D0u);
  EXPECT_EQ(back->fDepthOffsetFeet, 1.0f);
  DATATYPE_nStandardDeallocator(read, TRUE, &DT_PING_DESCRIPTOR);
  // Every shorter body is refused.
  for (size_t cut = 0; cut < bytes.size(); cut++) {
    // A refused body may still leave a partly built struct behind, so it is released whenever the
    // pointer was set. The cuts run from 0 to 65 bytes and end inside every field in turn.
    void* partial = nullptr;
    int left = static_cast<int>(cut), got = 0;
    EXPECT_LT(DATATYPE_nStandardDeserializer(&partial, const_cast<U8*>(bytes.data()), &left, &got,
                                             &DT_PING_DESCRIPTOR),
              0)
        << cut;
    if (partial != nullptr) DATATYPE_nStandardDeallocator(partial, TRUE, &DT_PING_DESCRIPTOR);
  }
}

// A ping with two fish and every field distinct, and its record written out by hand.
PING_DESCRIPTOR FishPing(U8* samples) {
  // Keeps the caller's sample pointer and does not copy the samples, so the array must live as
  // long as the returned ping.
  PING_DESCRIPTOR p = {};
  p.Beam = 1;
  p.u8AdcChannel = 2;
  p.u8TransmitCycles = 3;
  p.u8TransmitPower = 4;
  p.u32NumberOfSamples = 4;
  p.pu8RawSonarData = samples;
  p.bSimulated = TRUE;
  p.u32SamplePeriodMicroSeconds = 0x01020304;
  p.u16MilliSecondsBetweenPings = 0x0506;
  p.u16MilliSecondsBeforeNextPing = 0x0708;
  p.SimulatedFishList.u8NumberOfTargets = 2;
  p.SimulatedFishList.bSimulatedFishList = TRUE;
  // Only the second of the two targets is filled. Its bytes then show the spacing between targets,
  // which a filled first target would not.
  FISH_TARGET& f = p.SimulatedFishList.target[1];
  f.u32DepthInSamples = 0x0A0B0C0D;
  f.u8Size = 0x11;
  f.u8Peak = 0x12;
  f.beam = 0x13;
  f.bIgnoreThisFish = 1;
  f.bIdPlusThisFish = 1;
  f.criteria = {0x21, 0x22, 1, 0x31323334, 0x41424344, 0x51525354};
  f.pPreviousInstance = &p.SimulatedFishList.target[0];  // never written
  p.Location = {TRUE, -1, 0x7F000001};
  p.fDepthMetres = 2.0f;
  p.fDepthOffsetFeet = -1.0f;
  p.u8NoiseLevel = 0x61;
  p.u8PeakNoiseLevel = 0x62;
  p.u8Transducer = 0x63;
  p.u32TransmitFrequencyHertz = 83000;
  p.u32TimeStampMilliSeconds = 0xCAFEBABE;
  p.u8BandwidthControl = 0x64;
  p.u32PingIndex = 0x00010002;
  p.bReversePing = TRUE;
  p.u32PPIPositionInfo = 0x99887766;
  // Set so that the comparison with the record shows it is not carried: FishPingRecordByHand has
  // no byte for it.
  p.bIsLocal = TRUE;
  return p;
}

// The stream record keeps its fields at fixed, aligned places, unlike the packed message form, and
// has no version. It holds only the sample count; the samples follow after it.
std::vector<U8> FishPingRecordByHand(void) {
  // Starts from zero, so places that are not put below are expected to be 0, padding included.
  // Bytes 8 to 15 stay zero too: no sample pointer shows up in the record.
  std::vector<U8> b(PING_STREAM_DESCRIPTOR_BYTES, 0);
  // Copies bytes to an offset without checking the end, so offset plus length must stay within the
  // record.
  auto put = [&](size_t at, std::initializer_list<U8> v) { std::copy(v.begin(), v.end(), b.begin() + at); };
  put(0, {1, 2, 3, 4});
  put(4, {4, 0, 0, 0});
  put(16, {1});
  put(20, {0x04, 0x03, 0x02, 0x01});
  put(24, {0x06, 0x05, 0x08, 0x07});
  // Number of targets, then the mark of a simulated list. The targets start at 32 and take 32
  // bytes each, so six of them end at 224, which is where the location begins.
  put(28, {2, 1});
  put(64, {0x0D, 0x0C, 0x0B, 0x0A, 0x11, 0x12, 0x13, 1, 1});  // second target at 32 + 32
  // The criteria begin 12 bytes into the target, 64 + 12 = 76. Three single bytes are followed by
  // one of padding, so the first word falls on 80.
  put(76, {0x21, 0x22, 1});
  put(80, {0x34, 0x33, 0x32, 0x31, 0x44, 0x43, 0x42, 0x41, 0x54, 0x53, 0x52, 0x51});
  put(224, {1});
  put(228, {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x7F});
  // 2.0 is 0x40000000 and -1.0 is 0xBF800000, each low byte first.
  put(236, {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0xBF});
  put(244, {0x61, 0x62, 0x63});
  put(248, {0x38, 0x44, 0x01, 0x00});  // 83,000
  put(252, {0xBE, 0xBA, 0xFE, 0xCA});
  put(256, {0x64});
  put(260, {0x02, 0x00, 0x01, 0x00});
  put(264, {1});
  put(268, {0x66, 0x77, 0x88, 0x99});
  return b;
}

TEST_F(PingNet, StreamRecordWrittenAsByHandAndReadBack) {
  U8 samples[4] = {9, 8, 7, 6};
  const PING_DESCRIPTOR p = FishPing(samples);
  U8 record[PING_STREAM_DESCRIPTOR_BYTES];
  // The writer must set every byte of the record. One that it skipped, padding included, would
  // keep 0x5A and differ from the expected 0.
  memset(record, 0x5A, sizeof(record));
  // The sample count is an argument of its own and is what lands at offset 4, so a stream can
  // announce fewer samples than the descriptor holds.
  T_N_PING_vWritePingRecord(&p, 4, record);
  const std::vector<U8> expected = FishPingRecordByHand();
  ASSERT_EQ(std::vector<U8>(record, record + sizeof(record)), expected);

  // A stream body is the record directly followed by as many samples as the count says.
  std::vector<U8> body = expected;
  body.insert(body.end(), samples, samples + 4);
  std::vector<U8> own(PING_MAX_SAMPLES, 0);
  std::vector<U8> tvg(16, 0);
  PING_DESCRIPTOR q = {};
  q.pu8RawSonarData = own.data();
  q.pu8TvgdData = tvg.data();
  // Set beforehand to show that the reader clears it: a ping taken from the network is never
  // local, whatever the descriptor was used for earlier.
  q.bIsLocal = TRUE;
  ASSERT_EQ(T_N_PING_eReadPingRecord(body.data(), static_cast<U32>(body.size()), &q), PING_STREAM_READ_OK);
  EXPECT_EQ(q.pu8RawSonarData, own.data()) << "the receiver keeps its own buffers";
  EXPECT_EQ(q.pu8TvgdData, tvg.data());
  EXPECT_FALSE(q.bIsLocal);
  EXPECT_EQ(memcmp(own.data(), samples, 4), 0);
  EXPECT_EQ(q.SimulatedFishList.u8NumberOfTargets, 2);
  EXPECT_EQ(q.SimulatedFishList.target[1].criteria.u32ElongationUs, 0x51525354u);
  EXPECT_EQ(q.SimulatedFishList.target[1].pPreviousInstance, nullptr);
  // Everything the record carries reads back equal: written again, the same bytes.
  U8 again[PING_STREAM_DESCRIPTOR_BYTES];
  // Writing the read descriptor once more compares all carried fields in one step, so a field
  // added to the record is covered here without a further expectation.
  T_N_PING_vWritePingRecord(&q, q.u32NumberOfSamples, again);
  EXPECT_EQ(std::vector<U8>(again, again + sizeof(again)), expected);
}

// The reader must check a body completely before it writes anything into the descriptor or its
// sample buffer, since a half-filled descriptor would return to the pool with foreign values.
TEST_F(PingNet, StreamBodiesThatDoNotHoldTheirPingAreRefused) {
  U8 samples[4] = {9, 8, 7, 6};
  const PING_DESCRIPTOR p = FishPing(samples);
  std::vector<U8> body(PING_STREAM_DESCRIPTOR_BYTES + 4);
  T_N_PING_vWritePingRecord(&p, 4, body.data());
  memcpy(body.data() + PING_STREAM_DESCRIPTOR_BYTES, samples, 4);
  // Replaces the little-endian count at bytes 4 to 7 and leaves the length alone, so that the
  // count and the bytes present disagree.
  auto withCount = [&](U32 n) {
    std::vector<U8> b = body;
    for (U32 k = 0; k < 4; k++) b[4 + k] = static_cast<U8>(n >> (8 * k));
    return b;
  };
  // One sample more than a buffer holds. The body is also far too short for it, and the expected
  // answer is still TOO_MANY, so the limit has to be tested before the length.
  const std::vector<U8> huge = withCount(PING_MAX_SAMPLES + 1);
  // Adding the record size to this count in 32 bits would wrap round to one less than the record
  // size, which a four-sample body exceeds. The limit test before any sum keeps this out.
  const std::vector<U8> all = withCount(0xFFFFFFFF);
  const struct {
    const char* name;
    const U8* bytes;
    U32 length;
    PING_STREAM_READ result;
  } cases[] = {
      {"empty", body.data(), 0, PING_STREAM_READ_SHORT},
      {"275 bytes", body.data(), 275, PING_STREAM_READ_SHORT},
      {"one sample short", body.data(), PING_STREAM_DESCRIPTOR_BYTES + 3, PING_STREAM_READ_SHORT},
      {"71,001 samples", huge.data(), static_cast<U32>(huge.size()), PING_STREAM_READ_TOO_MANY},
      {"0xFFFFFFFF samples", all.data(), static_cast<U32>(all.size()), PING_STREAM_READ_TOO_MANY},
  };
  for (const auto& c : cases) {
    // 0x33 in the buffer and 0x77 in the beam mark the state before the call; either one changing
    // shows an early write.
    std::vector<U8> own(PING_MAX_SAMPLES, 0x33);
    PING_DESCRIPTOR q = {};
    q.pu8RawSonarData = own.data();
    q.Beam = 0x77;
    EXPECT_EQ(T_N_PING_eReadPingRecord(c.bytes, c.length, &q), c.result) << c.name;
    EXPECT_EQ(q.Beam, 0x77) << c.name << ": the descriptor is left alone";
    EXPECT_EQ(own[0], 0x33) << c.name;
  }
  // A fish count above 6 reads as 6.
  std::vector<U8> many = body;
  // Unlike a sample count that is too high, a fish count out of range does not refuse the ping. It
  // is cut to MAX_FISH_TARGETS, the size of the target array.
  many[PING_STREAM_FISH_LIST_AT] = 200;
  std::vector<U8> own(PING_MAX_SAMPLES, 0);
  PING_DESCRIPTOR q = {};
  q.pu8RawSonarData = own.data();
  ASSERT_EQ(T_N_PING_eReadPingRecord(many.data(), static_cast<U32>(many.size()), &q), PING_STREAM_READ_OK);
  EXPECT_EQ(q.SimulatedFishList.u8NumberOfTargets, MAX_FISH_TARGETS);
}

// ---- Service

TEST_F(PingNet, AClientOf360IsADestinationAndAlarmPeerOnly) {
  // The 360 kind is 3 and the mask bit of a kind is 1 << kind, so a 360 client would show as 8. It
  // enters neither a list nor the mask.
  Request(CLIENT_A, 1, SONAR_SOURCE_360);
  ASSERT_EQ(Destinations().size(), 1u);
  EXPECT_EQ(Destinations()[0].first, CLIENT_A);
  ASSERT_EQ(s_aPeersAdded.size(), 1u);
  EXPECT_EQ(s_aPeersAdded[0].uAddr.Socket.u32Address, CLIENT_A);
  for (U32 k = 0; k < 4; k++) EXPECT_EQ(sonarSourcesArray[k], nullptr) << k;
  EXPECT_EQ(s_u32ClientPingMask, 0u);
  EXPECT_TRUE(s_aMessages.empty()) << "no settings go to a 360 client";
}

TEST_F(PingNet, AClientRegisteringTwiceHoldsTwoDestinationsAndOneListNode) {
  // Destinations and list nodes are kept differently: each registration adds a destination with a
  // block of its own, while the list of a kind holds a client once.
  Request(CLIENT_A, 1, SONAR_SOURCE_2D, 71000);
  Request(CLIENT_A, 1, SONAR_SOURCE_2D, 2048);
  const auto d = Destinations();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_NE(d[0].second, d[1].second) << "each registration has a block of its own";
  EXPECT_EQ(s_aPerClientData[d[0].second].u32MaximumSampleCount, 71000u);
  EXPECT_EQ(s_aPerClientData[d[1].second].u32MaximumSampleCount, 2048u);
  EXPECT_EQ(ListLength(SONAR_SOURCE_2D), 1u);
  EXPECT_EQ(s_u32ClientPingMask, 1u);
  EXPECT_EQ(Ecpm(), 1u);

  // Leaves an uneven state on purpose: the list node and the mask bit go with the first
  // withdrawal, although the second destination, with its limit of 2048, still stands.
  Request(CLIENT_A, 0, SONAR_SOURCE_2D, 0);
  ASSERT_EQ(Destinations().size(), 1u) << "one withdrawal removes the first destination only";
  EXPECT_EQ(s_aPerClientData[Destinations()[0].second].u32MaximumSampleCount, 2048u);
  EXPECT_EQ(s_aPeersRemoved.size(), 1u);
  EXPECT_EQ(ListLength(SONAR_SOURCE_2D), 0u);
  EXPECT_EQ(s_u32ClientPingMask, 0u);
  EXPECT_EQ(Ecpm(), 0u);
}

TEST_F(PingNet, ClientMaskFollowsTheListsOfEachKind) {
  // DI is kind 1 and SI kind 2, so the mask is 2 + 4 = 6. A bit stays as long as its list has a
  // client: A's withdrawal leaves 6, B's from DI leaves 4.
  Request(CLIENT_A, 1, SONAR_SOURCE_DI);
  Request(CLIENT_B, 1, SONAR_SOURCE_DI);
  Request(CLIENT_B, 1, SONAR_SOURCE_SI);
  EXPECT_EQ(s_u32ClientPingMask, 6u);
  Request(CLIENT_A, 0, SONAR_SOURCE_DI, 0);
  EXPECT_EQ(s_u32ClientPingMask, 6u) << "B still takes DI";
  Request(CLIENT_B, 0, SONAR_SOURCE_DI, 0);
  EXPECT_EQ(s_u32ClientPingMask, 4u);
  EXPECT_EQ(Ecpm(), 4u);
  // A withdrawal from a unit that never registered changes nothing.
  Request(0x01010101, 0, SONAR_SOURCE_SI, 0);
  EXPECT_EQ(s_u32ClientPingMask, 4u);
  EXPECT_EQ(ListLength(SONAR_SOURCE_SI), 1u);
}

TEST_F(PingNet, DepthWishesOfClientsOnly) {
  Request(CLIENT_A, 1, SONAR_SOURCE_2D);
  // The wishes are globals, so they are set to a known start. The cases run in order, and an
  // ignored one expects the values of the last one taken, 55 and 60.
  s_fNetworkActualDepthToListen = 0.0f;
  s_fNetworkActualDepthToPing = 0.0f;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    U32 from;
    float listen, ping;
    float wantListen, wantPing;
  } cases[] = {
      {CLIENT_A, 4.0f, 30.0f, 10.0f, 30.0f},     // raised to 10 m
      {CLIENT_A, 55.0f, 60.0f, 55.0f, 60.0f},
      {CLIENT_B, 80.0f, 90.0f, 55.0f, 60.0f},    // no client: ignored
      {CLIENT_A, nan, 20.0f, 55.0f, 60.0f},      // not numbers: ignored
      {CLIENT_A, 20.0f, inf, 55.0f, 60.0f},
      {CLIENT_A, -inf, 20.0f, 55.0f, 60.0f},
  };
  for (const auto& c : cases) {
    sonarPingDepthType d{c.listen, c.ping};
    Deliver(T_N_PING_bHandleReceivePingDepth, c.from, &d);
    EXPECT_EQ(s_fNetworkActualDepthToListen, c.wantListen) << c.listen << " " << c.ping;
    EXPECT_EQ(s_fNetworkActualDepthToPing, c.wantPing) << c.listen << " " << c.ping;
  }
}

// The limit of the first registered client applies to all: with 71000 and 2048 registered, both
// the stream and the ping for the own process task are cut to 71000.
TEST_F(PingNet, TheFirstClientsLimitCutsTheStreamAndTheLocalPing) {
  s_bSonarEnabled = TRUE;
  Request(CLIENT_A, 1, SONAR_SOURCE_2D, 71000);
  Request(CLIENT_B, 1, SONAR_SOURCE_2D, 2048);
  PING_DESCRIPTOR* p = nullptr;
  ASSERT_EQ(L_QUEUE_Get(Q_PING, &p), 0);
  p->Beam = BEAM_200KHZ;
  // Only the count says 80000; the buffer holds PING_MAX_SAMPLES bytes and no more are filled. The
  // limit is thus also what keeps the copy within the buffer.
  p->u32NumberOfSamples = 80000;
  memset(p->pu8RawSonarData, 0x42, PING_MAX_SAMPLES);
  // From here on the descriptor belongs to the director and must not be touched through p; it
  // comes back through the process task's mailbox.
  X_pingDataDirector(SONAR_SOURCE_2D, FALSE, NETWORK_SONAR_PROCESS, p);
  // Two clients, yet one stream send: the stream is not repeated per client.
  ASSERT_EQ(s_aStreams.size(), 1u);
  ASSERT_EQ(s_aStreams[0].bytes.size(), PING_STREAM_DESCRIPTOR_BYTES + 71000u);
  EXPECT_EQ(Le32(s_aStreams[0].bytes, 4), 71000u);
  EXPECT_EQ(s_aStreams[0].bytes.back(), 0x42);
  const auto pings = Drain();
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_EQ(pings[0]->u32NumberOfSamples, 71000u);
}

TEST_F(PingNet, TheTwelfthConsecutiveFailedSendClosesTheClient) {
  Request(CLIENT_A, 1, SONAR_SOURCE_2D);
  Request(CLIENT_B, 1, SONAR_SOURCE_2D);
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, CLIENT_A, PING_SERVICE_PORT);
  // Eleven failures stay below the limit of twelve. After the success in between, eleven more
  // still close nothing, 22 failures in all; the next one is the twelfth in a row and does.
  for (int k = 0; k < 11; k++) T_N_PING_vCountClientSend(&a, FALSE);
  T_N_PING_vCountClientSend(&a, TRUE);  // a success restarts the count
  for (int k = 0; k < 11; k++) T_N_PING_vCountClientSend(&a, FALSE);
  EXPECT_TRUE(s_aDisconnects.empty());
  EXPECT_EQ(Destinations().size(), 2u);
  T_N_PING_vCountClientSend(&a, FALSE);
  ASSERT_EQ(s_aDisconnects.size(), 1u);
  EXPECT_EQ(s_aDisconnects[0].uAddr.Socket.u32Address, CLIENT_A);
  // Closing removes the client's destination at once, while the other client keeps its own.
  ASSERT_EQ(Destinations().size(), 1u);
  EXPECT_EQ(Destinations()[0].first, CLIENT_B);
  EXPECT_FALSE(T_N_PING_bLostClientFlag());
}

TEST_F(PingNet, TransducerReportsGoToEveryClientAndCountFailures) {
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 26, P_NORMAL);
  Request(CLIENT_A, 1, SONAR_SOURCE_2D);
  Request(CLIENT_B, 1, SONAR_SOURCE_SI);
  // Registering for 2D or SI already sends the saved settings to the client, so these messages are
  // cleared away before the reports are counted.
  s_aMessages.clear();
  T_N_PING_vSendTransducerChange();
  ASSERT_EQ(s_aMessages.size(), 2u);
  EXPECT_EQ(s_aMessages[0].to.uAddr.Socket.u32Address, CLIENT_A);
  EXPECT_EQ(s_aMessages[1].to.uAddr.Socket.u32Address, CLIENT_B);
  EXPECT_EQ(s_aMessages[0].id, static_cast<U32>(GMSG_ID_SONAR_TRANSDUCER_CHANGE));
  ASSERT_EQ(s_aMessages[0].body.size(), 12u);
  // The first word is the set of beams that belongs to the transducer, the second its id. The
  // receiver gets both and need not look up the beams.
  EXPECT_EQ(Le32(s_aMessages[0].body, 4), S_TRANSDUCER_u32GetBeamsForTransducer(26));
  EXPECT_EQ(Le32(s_aMessages[0].body, 8), 26u);
  s_bSendOk = FALSE;
  T_N_PING_vSendTransducerChange();
  // The successful report before this one left the count at 0, so a single failed round brings it
  // to 1. Reports and pings thus feed the same limit of twelve.
  EXPECT_EQ(T_N_PING_pFindClientData(CLIENT_A)->u32SendConsecutiveErrorCount, 1u);
}

TEST_F(PingNet, TransducerReportsTakenFromTheStoredServerOnly) {
  // Bit 0 stands for 2D. The report is read only while some kind comes from the network, which the
  // last part of the test shows by clearing the mask.
  s_u32NetworkPingMask = 1;
  SetServer(SONAR_SOURCE_2D, SERVER, NETWORK_CLIENT_STATE_REGISTER);
  H_DATABASE_bUpdateValueU32(FCID("YST1"), 5, P_NORMAL);
  sonarTransducerChangeType t{0x3, 28};
  Deliver(T_N_PING_bHandleTransducerChange, CLIENT_B, &t);
  U32 v = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("YST1"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 5u) << "a unit that serves nothing here changes nothing";
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_REGISTER);
  Deliver(T_N_PING_bHandleTransducerChange, SERVER, &t);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("YST1"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 28u);
  // The first report from the stored server also completes the registration: REGISTER becomes
  // CONNECTED. A report from another unit must not do this, or its data would be taken for the
  // server's.
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_CONNECTED);
  // Without a network kind the report is not looked at.
  s_u32NetworkPingMask = 0;
  t.u32TransducerId = 40;
  Deliver(T_N_PING_bHandleTransducerChange, SERVER, &t);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("YST1"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 28u);
}

TEST_F(PingNet, WithdrawingARequestForgetsTheServer) {
  SetServer(SONAR_SOURCE_DI, SERVER, NETWORK_CLIENT_STATE_CONNECTED);
  // Address 0 means that no server is stored. The withdrawal answers FALSE and sends nothing.
  EXPECT_FALSE(T_N_PING_vUnregisterForNetworkData(0, PING_SERVICE_PORT, SONAR_SOURCE_DI));
  EXPECT_TRUE(s_aMessages.empty());
  EXPECT_TRUE(T_N_PING_vUnregisterForNetworkData(SERVER, PING_SERVICE_PORT, SONAR_SOURCE_DI));
  ASSERT_EQ(s_aMessages.size(), 1u);
  EXPECT_EQ(s_aMessages[0].id, static_cast<U32>(GMSG_ID_SONAR_REQUEST_DATA));
  // Version 1, then register 0, limit 0 and kind 1: a withdrawal is the same message as a request
  // with the first field cleared.
  EXPECT_EQ(s_aMessages[0].body, (std::vector<U8>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(s_aMessages[0].to.uAddr.Socket.u32Address, SERVER);
  EXPECT_EQ(s_aPeersRemoved.size(), 1u);
  GMSG_ADDRESS a;
  U_PING_vGetServerAddress(&a, SONAR_SOURCE_DI);
  // Address and port both return to 0, so later messages from the old server no longer match the
  // kind.
  EXPECT_EQ(a.uAddr.Socket.u32Address, 0u);
  EXPECT_EQ(a.uAddr.Socket.u32Port, 0u);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_DI), NETWORK_CLIENT_STATE_DISCONNECTED);
}

// ---- The message-path ping

TEST_F(PingNet, MessagePathPingsReachTheProcessTaskWhenTheirKindIsConnected) {
  // One byte longer than a descriptor's buffer, so the case with PING_MAX_SAMPLES + 1 samples
  // names memory that really exists and tests only the handler's limit.
  std::vector<U8> samples(PING_MAX_SAMPLES + 1, 0x17);
  pingDescriptorNetType n = {};
  n.Beam = BEAM_DI;
  // The count is a signed number next to the pointer, so a peer's negative count can reach the
  // handler; one of the dropped cases below sends -1.
  n.Samples = {3, samples.data()};
  n.u32TransmitFrequencyHertz = 455000;
  n.u32PingIndex = 99;
  // Not a network kind here: dropped.
  Deliver(T_N_PING_bHandleDataRecieve, SERVER, &n);
  EXPECT_TRUE(Drain().empty());
  // Registered: the first ping connects the kind and goes on.
  SetServer(SONAR_SOURCE_DI, SERVER, NETWORK_CLIENT_STATE_REGISTER);
  Deliver(T_N_PING_bHandleDataRecieve, SERVER, &n);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_DI), NETWORK_CLIENT_STATE_CONNECTED);
  auto got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->Beam, BEAM_DI);
  EXPECT_EQ(got[0]->u32NumberOfSamples, 3u);
  EXPECT_EQ(got[0]->u32PingIndex, 99u);
  EXPECT_EQ(got[0]->pu8RawSonarData[2], 0x17);
  EXPECT_FALSE(got[0]->bIsLocal);
  // Returned to the pool, since Drain releases the mail only.
  L_QUEUE_Put(Q_PING, &got[0]);
  // Counts a peer may send that no buffer holds, and beams without an accumulator.
  const struct {
    BEAM beam;
    int count;
  } dropped[] = {{BEAM_DI, static_cast<int>(PING_MAX_SAMPLES) + 1}, {BEAM_DI, -1}, {5, 3}, {0x83, 3}};
  // DI was connected by the ping above and 2D is connected here, so the drops below cannot come
  // from the state of these two kinds, but from the count or the beam.
  SetServer(SONAR_SOURCE_2D, SERVER, NETWORK_CLIENT_STATE_CONNECTED);
  for (const auto& c : dropped) {
    n.Beam = c.beam;
    n.Samples = {c.count, samples.data()};
    Deliver(T_N_PING_bHandleDataRecieve, SERVER, &n);
    EXPECT_TRUE(Drain().empty()) << int(c.beam) << " " << c.count;
  }
}

// ---- The stream receive task

// A stream message on a group: the record of a ping of beam, frequency and transducer with n
// samples, the body cut to u32Length bytes when that is given.
MSG_SUDP_IN_RECEIVE StreamMessage(const char* group, BEAM beam, U32 hz, U8 transducer, U32 n = 16,
                                  U32 u32Length = 0xFFFFFFFF) {
  U8 samples[16] = {};
  PING_DESCRIPTOR p = {};
  p.Beam = beam;
  p.u32TransmitFrequencyHertz = hz;
  p.u8Transducer = transducer;
  // Every byte starts as 0x21 and the record is then written over the front, so the 16 samples
  // behind it read 0x21 at the other end.
  std::vector<U8> b(PING_STREAM_DESCRIPTOR_BYTES + 16, 0x21);
  // n is only what the record claims. The body always holds 16 samples, so any other n makes a
  // body whose count and length disagree.
  T_N_PING_vWritePingRecord(&p, n, b.data());
  (void)samples;
  // 0xFFFFFFFF stands for the whole body; 0 is a length a test wants to send.
  const U32 length = u32Length == 0xFFFFFFFF ? static_cast<U32>(b.size()) : u32Length;
  MSG_SUDP_IN_RECEIVE m = {};
  m.header.Cmd = CMD_ID_SUDP_IN_RECEIVE;
  // The body comes from the service's own memory because the handler frees it. An empty message
  // still gets one byte, so that there is a body to free in that case as well.
  m.cpMessageBody = static_cast<U8*>(H_MEMORY_pvMalloc(length > 0 ? length : 1));
  memcpy(m.cpMessageBody, b.data(), std::min<size_t>(length, b.size()));
  m.u32MessageLength = length;
  m.u32Port = 50880;
  strncpy(m.mcastAddress, group, sizeof(m.mcastAddress));
  return m;
}

TEST_F(PingNet, GroupsNameTheirKind) {
  // The second number of the group decides: 0 and 5 are 2D, 6 and 8 DI, 7 SI, 4 360. Number 2
  // alone leaves it to the transducer, with 28 and 15 giving DI and 26 giving SI. Other numbers
  // and incomplete groups give -1.
  const struct {
    const char* group;
    U8 transducer;
    S32 kind;
  } cases[] = {
      {"239.0.1.2", 0, SONAR_SOURCE_2D},   {"239.5.1.2", 0, SONAR_SOURCE_2D},  {"239.6.1.2", 0, SONAR_SOURCE_DI},
      {"239.8.1.2", 0, SONAR_SOURCE_DI},   {"239.7.1.2", 0, SONAR_SOURCE_SI},  {"239.4.1.2", 0, SONAR_SOURCE_360},
      {"239.2.1.2", 28, SONAR_SOURCE_DI},  {"239.2.1.2", 26, SONAR_SOURCE_SI}, {"239.2.1.2", 15, SONAR_SOURCE_DI},
      {"239.3.1.2", 0, -1},                {"239.1.1", 0, -1},                 {"", 0, -1},
      {"239.9.1.2", 0, -1},
  };
  for (const auto& c : cases) {
    // The function takes the message's field of sixteen characters, so a short name is copied into
    // a zeroed field of that size and not passed as the literal.
    char group[16] = {};
    strncpy(group, c.group, sizeof(group));
    EXPECT_EQ(T_NET_PING_RECEIVE_s32KindOfGroup(group, c.transducer), c.kind) << c.group;
  }
  // Sixteen characters without a terminator are read within the sixteen.
  const char full[16] = {'2', '3', '9', '.', '0', '.', '1', '0', '.', '2', '0', '0', '0', '0', '0', '0'};
  EXPECT_EQ(T_NET_PING_RECEIVE_s32KindOfGroup(full, 0), SONAR_SOURCE_2D);
}

TEST_F(PingNet, StreamPingsBecomePingsOfTheirKind) {
  // All four kinds are connected, so a dropped case has its reason in the beam, view, pod or
  // imaging state and not in the connection.
  for (U16 k = 0; k < 4; k++) SetServer(k, SERVER, NETWORK_CLIENT_STATE_CONNECTED);
  U_PING_vSetMSSDeployState(TRUE);
  // One row per rule of the mapping. The kind comes from the group, and the beam is then recoded
  // for it: on a DI group beam 1 becomes BEAM_DI, and on a 2D group beam 1 becomes BEAM_LF at 455
  // kHz but BEAM_200KHZ at 83 kHz. Beams with the top bit set, such as 0x82 and 0x83, pass only
  // with imaging on.
  const struct {
    const char* name;
    const char* group;
    BEAM beam;
    U32 hz;
    U8 transducer;
    BOOLEAN pod, sweep, vexa;
    int beamOut;  // -1: dropped
  } cases[] = {
      {"DI code 6, beam 1", "239.6.1.2", 1, 455000, 0, TRUE, FALSE, FALSE, BEAM_DI},
      {"code 2, row 28: DI", "239.2.1.2", 2, 455000, 28, TRUE, FALSE, FALSE, BEAM_DI},
      {"code 2, row 26: SI", "239.2.1.2", 2, 455000, 26, TRUE, FALSE, FALSE, BEAM_SI_LEFT},
      {"2D at 455 kHz", "239.0.1.2", 1, 455000, 0, TRUE, FALSE, FALSE, BEAM_LF},
      {"2D at 83 kHz", "239.0.1.2", 1, 83000, 0, TRUE, FALSE, FALSE, BEAM_200KHZ},
      {"2D beam 5", "239.0.1.2", 5, 83000, 0, TRUE, FALSE, FALSE, -1},
      {"DI 0x83 without imaging", "239.6.1.2", 0x83, 455000, 0, TRUE, FALSE, FALSE, -1},
      {"DI 0x83 with imaging", "239.6.1.2", 0x83, 455000, 0, TRUE, FALSE, TRUE, BEAM_DI},
      {"SI 0x82 with imaging", "239.7.1.2", 0x82, 455000, 0, TRUE, FALSE, TRUE, BEAM_SI_RIGHT},
      {"SI 0x82 without imaging", "239.7.1.2", 0x82, 455000, 0, TRUE, FALSE, FALSE, -1},
      {"SI in a sweeping view", "239.7.1.2", 2, 455000, 0, TRUE, TRUE, FALSE, -1},
      {"360, sweeping view", "239.4.1.2", 0, 455000, 0, TRUE, TRUE, FALSE, 0},
      {"360, pod retracted", "239.4.1.2", 0, 455000, 0, FALSE, TRUE, FALSE, -1},
      {"360, other view", "239.4.1.2", 0, 455000, 0, TRUE, FALSE, FALSE, -1},
      {"no kind", "239.3.1.2", 0, 83000, 0, TRUE, FALSE, FALSE, -1},
  };
  for (const auto& c : cases) {
    U_PING_vSetMSSDeployState(c.pod);
    // The view is held in two places: the seam is asked directly, and U_PING stores a copy for the
    // director. Both have to be set, or one part of the path would judge by the view of the case
    // before.
    s_bSweepView = c.sweep;
    U_PING_vSetCurrentView(s_View());  // the view the director sees
    T_NET_PING_RECEIVE_vResetForTest();
    // Comes after the reset, so that the reset cannot undo it.
    T_NET_PING_RECEIVE_vSetVexaImagingForTest(c.vexa);
    MSG_SUDP_IN_RECEIVE m = StreamMessage(c.group, c.beam, c.hz, c.transducer);
    T_NET_PING_RECEIVE_vHandleStreamPing(&m);
    // The handler owns the body and releases it on every path, dropped pings included. The cleared
    // pointer is how the test can tell.
    EXPECT_EQ(m.cpMessageBody, nullptr) << c.name << ": the body is freed";
    auto got = Drain();
    if (c.beamOut < 0) {
      EXPECT_TRUE(got.empty()) << c.name;
    } else {
      ASSERT_EQ(got.size(), 1u) << c.name;
      EXPECT_EQ(got[0]->Beam, c.beamOut) << c.name;
      EXPECT_EQ(got[0]->u32NumberOfSamples, 16u) << c.name;
      EXPECT_EQ(got[0]->pu8RawSonarData[15], 0x21) << c.name;
      L_QUEUE_Put(Q_PING, &got[0]);
    }
    // A dropped ping must return the descriptor it had taken. A loss here would add up until the
    // pool ran dry.
    EXPECT_EQ(Free(), PING_POOL_DESCRIPTORS) << c.name << ": the descriptor is back";
  }
}

TEST_F(PingNet, StreamPingsWaitForTheConnection) {
  // REGISTER means the request is sent but the server has not answered yet. Stream pings in this
  // state publish the server's transducer but are not processed, and they do not connect the kind,
  // unlike the pings of the message path.
  SetServer(SONAR_SOURCE_2D, SERVER, NETWORK_CLIENT_STATE_REGISTER);
  MSG_SUDP_IN_RECEIVE m = StreamMessage("239.0.1.2", 1, 83000, 0);
  T_NET_PING_RECEIVE_vHandleStreamPing(&m);
  EXPECT_TRUE(Drain().empty());
  U32 v = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("YST1"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 26u) << "the server's transducer is published";
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_REGISTER);
  // The server's first message connects the kind; the stream then goes on.
  sonarTransducerChangeType t{3, 26};
  // Without this bit the transducer report would be ignored and the kind would stay at REGISTER.
  s_u32NetworkPingMask = 1;
  Deliver(T_N_PING_bHandleTransducerChange, SERVER, &t);
  // Built anew, because the handler has freed the first message's body.
  m = StreamMessage("239.0.1.2", 1, 83000, 0);
  T_NET_PING_RECEIVE_vHandleStreamPing(&m);
  auto got = Drain();
  ASSERT_EQ(got.size(), 1u);
  L_QUEUE_Put(Q_PING, &got[0]);
}

TEST_F(PingNet, StreamBodiesThatDoNotHoldTheirPingAreDropped) {
  SetServer(SONAR_SOURCE_2D, SERVER, NETWORK_CLIENT_STATE_CONNECTED);
  const struct {
    const char* name;
    U32 n, length;
  } cases[] = {
      {"empty", 16, 0},
      {"275 bytes", 16, 275},
      {"one sample short", 16, PING_STREAM_DESCRIPTOR_BYTES + 15},
      {"71,001 samples", PING_MAX_SAMPLES + 1, PING_STREAM_DESCRIPTOR_BYTES + 16},
      {"0xFFFFFFFF samples", 0xFFFFFFFF, PING_STREAM_DESCRIPTOR_BYTES + 16},
  };
  // The lengths are tested through the whole handler here, where refusing also has to free the
  // body, return the descriptor and count the drop.
  for (const auto& c : cases) {
    MSG_SUDP_IN_RECEIVE m = StreamMessage("239.0.1.2", 1, 83000, 0, c.n, c.length);
    T_NET_PING_RECEIVE_vHandleStreamPing(&m);
    EXPECT_EQ(m.cpMessageBody, nullptr) << c.name;
    EXPECT_TRUE(Drain().empty()) << c.name;
    EXPECT_EQ(Free(), PING_POOL_DESCRIPTORS) << c.name;
  }
  // Counted since the reset in SetUp, one for each of the five cases.
  EXPECT_EQ(T_NET_PING_RECEIVE_u32DroppedPings(), 5u);
}

TEST_F(PingNet, NoFreeDescriptorLosesThePing) {
  SetServer(SONAR_SOURCE_2D, SERVER, NETWORK_CLIENT_STATE_CONNECTED);
  // Takes every descriptor out, as when the process task lags behind. The handler must not wait
  // for one: it frees the body, counts the ping as dropped and goes on.
  std::vector<PING_DESCRIPTOR*> taken;
  PING_DESCRIPTOR* p = nullptr;
  while (L_QUEUE_Get(Q_PING, &p) == 0) taken.push_back(p);
  MSG_SUDP_IN_RECEIVE m = StreamMessage("239.0.1.2", 1, 83000, 0);
  T_NET_PING_RECEIVE_vHandleStreamPing(&m);
  EXPECT_EQ(m.cpMessageBody, nullptr);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(T_NET_PING_RECEIVE_u32DroppedPings(), 1u);
  for (PING_DESCRIPTOR* q : taken) L_QUEUE_Put(Q_PING, &q);
}

TEST_F(PingNet, EveryTwelfthStream2DPingSendsDepthWishes) {
  SetServer(SONAR_SOURCE_2D, SERVER, NETWORK_CLIENT_STATE_CONNECTED);
  // Wishes follow the twelfth and the twenty-fourth ping: (k + 1) / 12 is 0 up to k = 10, 1 from k
  // = 11 and 2 at k = 23.
  for (int k = 0; k < 24; k++) {
    MSG_SUDP_IN_RECEIVE m = StreamMessage("239.0.1.2", 1, 83000, 0);
    T_NET_PING_RECEIVE_vHandleStreamPing(&m);
    // Each descriptor goes back at once, so 24 pings do not use up the pool and the count is not
    // disturbed by drops.
    for (PING_DESCRIPTOR* q : Drain()) L_QUEUE_Put(Q_PING, &q);
    EXPECT_EQ(s_aMessages.size(), static_cast<size_t>((k + 1) / 12)) << k;
  }
  ASSERT_EQ(s_aMessages.size(), 2u);
  EXPECT_EQ(s_aMessages[0].id, static_cast<U32>(GMSG_ID_SONAR_PING_DEPTH_DATA));
  EXPECT_EQ(s_aMessages[0].to.uAddr.Socket.u32Address, SERVER);
  EXPECT_EQ(s_aMessages[0].body.size(), 12u);
  EXPECT_NE(T_NET_PING_RECEIVE_u32LastUpdateTick(SONAR_SOURCE_2D), 0u);
}

// ---- Peer loss

struct Mailed {
  // The losses reported to M_SLPCLIENT, and the stream registrations or removals sent to M_SUDPIN.
  std::vector<NETWORK_SERVER_CONNECTION_LOST_MESSAGE> losses;
  std::vector<MSG_SUDP_IN_REGISTER> streams;
};
// Empties both mailboxes and copies out the messages of the two expected kinds before each mail is
// released. Tests also call it first, with the result unused, to drop mail left by earlier tests,
// as SetUp does not empty these boxes.
Mailed TakeMail(void) {
  Mailed got;
  while (void* m = L_MBOX_Receive(M_SLPCLIENT)) {
    if (static_cast<GENERIC_MESSAGE*>(m)->Cmd == CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE)
      got.losses.push_back(*static_cast<NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(m));
    H_MEMORY_vDumpMail(m);
  }
  while (void* m = L_MBOX_Receive(M_SUDPIN)) {
    if (static_cast<GENERIC_MESSAGE*>(m)->Cmd == CMD_ID_SUDP_IN_REGISTER)
      got.streams.push_back(*static_cast<MSG_SUDP_IN_REGISTER*>(m));
    H_MEMORY_vDumpMail(m);
  }
  return got;
}

// Builds the notice by which the ping task learns of a lost peer. It names only an address; the
// handler finds out for itself whether that is a server, a client or both.
MSG_GMSG_DISCONNECT Disconnect(U32 ip) {
  MSG_GMSG_DISCONNECT m = {};
  m.Header.Cmd = CMD_ID_GMSG_DISCONNECT;
  m.Mailbox = M_PING;
  GMSG_vMakeSocketAddress(&m.Address, ip, PING_SERVICE_PORT);
  return m;
}

TEST_F(PingNet, AServerOfTwoKindsIsLostTwice) {
  TakeMail();
  // Bits 1 and 2, so DI and SI. One kind is connected and the other still registering, and a loss
  // must clear both states.
  s_u32NetworkPingMask = 2 | 4;
  H_DATABASE_bUpdateValueU32(FCID("ENPM"), 6, P_NORMAL);
  SetServer(SONAR_SOURCE_DI, SERVER, NETWORK_CLIENT_STATE_CONNECTED);
  SetServer(SONAR_SOURCE_SI, SERVER, NETWORK_CLIENT_STATE_REGISTER);
  MSG_GMSG_DISCONNECT m = Disconnect(SERVER);
  // TRUE stands for a monitor time-out, FALSE for a disconnect the message layer has reported. The
  // reason in the loss message follows from it.
  EXPECT_TRUE(T_N_PING_bHandlePeerDisconnect(&m, TRUE));
  const Mailed got = TakeMail();
  ASSERT_EQ(got.losses.size(), 2u);
  // The source number in a loss message is 10 plus the kind: 10 for 2D, 11 for DI and 12 for SI.
  EXPECT_EQ(got.losses[0].u32SourceEnum, 11u);
  EXPECT_EQ(got.losses[1].u32SourceEnum, 12u);
  EXPECT_EQ(got.losses[0].eConnectionLostReason, static_cast<U32>(CONNECTION_LOST_TIMEOUT));
  ASSERT_EQ(s_aMessages.size(), 2u) << "two withdrawals";
  // The fourth word of a request is the kind, so DI is withdrawn first and then SI.
  EXPECT_EQ(Le32(s_aMessages[0].body, 12), 1u);
  EXPECT_EQ(Le32(s_aMessages[1].body, 12), 2u);
  ASSERT_EQ(got.streams.size(), 2u);
  // The stream side counts kinds from 1, so DI (kind 1) is 2 here and SI is 3. doRegister 0 means
  // the stream is given up.
  EXPECT_EQ(got.streams[0].uiSourceType, 2u);
  EXPECT_EQ(got.streams[1].uiSourceType, 3u);
  EXPECT_EQ(got.streams[0].doRegister, 0u);
  EXPECT_EQ(got.streams[0].port, 50880u);
  EXPECT_STREQ(got.streams[0].mcastAddress, "239.0.0.20");
  EXPECT_EQ(s_u32NetworkPingMask, 0u);
  U32 v = 1;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("YST3"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 0u);
  ASSERT_EQ(s_aDisconnects.size(), 1u) << "a monitor time-out closes the connection after the clean-up";
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_DI), NETWORK_CLIENT_STATE_DISCONNECTED);
}

TEST_F(PingNet, AReportedDisconnectIsNotClosedAgain) {
  TakeMail();
  s_u32NetworkPingMask = 1;
  SetServer(SONAR_SOURCE_2D, SERVER, NETWORK_CLIENT_STATE_CONNECTED);
  MSG_GMSG_DISCONNECT m = Disconnect(SERVER);
  T_N_PING_bHandlePeerDisconnect(&m, FALSE);
  const Mailed got = TakeMail();
  ASSERT_EQ(got.losses.size(), 1u);
  EXPECT_EQ(got.losses[0].u32SourceEnum, 10u);
  // The layer has closed this connection already, so no second disconnect may follow.
  EXPECT_EQ(got.losses[0].eConnectionLostReason, static_cast<U32>(CONNECTION_LOST_DISCONNECT));
  EXPECT_TRUE(s_aDisconnects.empty());
  // Nothing is left to lose: an unknown or repeated address changes nothing.
  T_N_PING_bHandlePeerDisconnect(&m, TRUE);
  // A forgotten server is stored as address 0, so a notice with address 0 would match every kind
  // without a server unless it is ruled out.
  MSG_GMSG_DISCONNECT zero = Disconnect(0);
  T_N_PING_bHandlePeerDisconnect(&zero, TRUE);
  EXPECT_TRUE(TakeMail().losses.empty());
  EXPECT_TRUE(s_aDisconnects.empty());
}

TEST_F(PingNet, ALostClientLeavesEveryListAndDestination) {
  Request(CLIENT_A, 1, SONAR_SOURCE_2D);
  Request(CLIENT_A, 1, SONAR_SOURCE_DI);
  Request(CLIENT_B, 1, SONAR_SOURCE_DI);
  // 2D is bit 0 and DI is bit 1, 1 + 2 = 3.
  ASSERT_EQ(s_u32ClientPingMask, 3u);
  // The flag says that the loss concerns a client. Without it the handler leaves the client lists
  // alone, as ServerAndClientAtOneAddress shows, so it is set before each such notice.
  T_N_PING_vSetLostClientFlag();
  MSG_GMSG_DISCONNECT m = Disconnect(CLIENT_A);
  T_N_PING_bHandlePeerDisconnect(&m, FALSE);
  EXPECT_EQ(ListLength(SONAR_SOURCE_2D), 0u);
  EXPECT_EQ(ListLength(SONAR_SOURCE_DI), 1u);
  EXPECT_EQ(s_u32ClientPingMask, 2u) << "DI keeps B";
  ASSERT_EQ(Destinations().size(), 1u) << "both of A's destinations go";
  EXPECT_EQ(Destinations()[0].first, CLIENT_B);
  // The client had two destinations but is taken off the alarm peers once.
  ASSERT_EQ(s_aPeersRemoved.size(), 1u);
  m = Disconnect(CLIENT_B);
  T_N_PING_vSetLostClientFlag();
  T_N_PING_bHandlePeerDisconnect(&m, FALSE);
  EXPECT_EQ(s_u32ClientPingMask, 0u);
  EXPECT_EQ(Ecpm(), 0u);
  EXPECT_FALSE(T_N_PING_bActiveClients());
}

// Two units may serve each other, so one address can be server and client at the same time. A
// time-out without the client flag ends only the server side and leaves the client in its list; a
// disconnect with the flag set ends both.
TEST_F(PingNet, ServerAndClientAtOneAddress) {
  TakeMail();
  const struct {
    BOOLEAN timeout;
    size_t losses;
    size_t clientsLeft;
  } cases[] = {{TRUE, 1, 1}, {FALSE, 1, 0}};
  for (const auto& c : cases) {
    // Set in each round, since the loss of the server clears the mask along with the stored
    // address.
    s_u32NetworkPingMask = 1;
    SetServer(SONAR_SOURCE_2D, SERVER, NETWORK_CLIENT_STATE_CONNECTED);
    Request(SERVER, 1, SONAR_SOURCE_SI);
    if (!c.timeout) T_N_PING_vSetLostClientFlag();
    MSG_GMSG_DISCONNECT m = Disconnect(SERVER);
    T_N_PING_bHandlePeerDisconnect(&m, c.timeout);
    EXPECT_EQ(TakeMail().losses.size(), c.losses) << c.timeout;
    EXPECT_EQ(ListLength(SONAR_SOURCE_SI), c.clientsLeft) << c.timeout;
    // Takes out the client that the time-out round leaves behind, so that both rounds start alike.
    Request(SERVER, 0, SONAR_SOURCE_SI, 0);
  }
}

// Two threads change the DI and SI lists at once, one clearing them without pause and one
// registering and withdrawing. RES_SONAR_SHARE has to cover every change, or a walk could follow a
// freed node.
TEST_F(PingNet, ImagingListResetsRaceRegistrations) {
  std::atomic<bool> stop{false};
  std::thread slp([&] {
    while (!stop.load()) T_N_PING_vReset2DAdvClients();
  });
  // Seven addresses in turn, alternating between DI and SI, with every third round withdrawing
  // what it has just added. Lists thus grow, shrink and are cleared in changing order.
  for (U32 k = 0; k < 400; k++) {
    Request(0x01000000 + (k % 7), 1, SONAR_SOURCE_DI + (k % 2), 0);
    if (k % 3 == 0) Request(0x01000000 + (k % 7), 0, SONAR_SOURCE_DI + (k % 2), 0);
    // Every walk sees whole lists: each node's address is one of the registering units.
    L_MUTEX_Lock(RES_SONAR_SHARE);
    for (U32 kind = SONAR_SOURCE_DI; kind <= SONAR_SOURCE_SI; kind++) {
      size_t n = 0;
      for (const sonarRegisteredClientNode* p = sonarSourcesArray[kind]; p != nullptr; p = p->next, n++) {
        // The mask drops the low three bits, so 0x01000000 to 0x01000006 all pass, while the
        // content of a node already freed or reused would hardly do so.
        ASSERT_EQ(p->u32ClientAddress & 0xFFFFFFF8, 0x01000000u);
        // A client stands in a list once, so there are at most seven nodes. The bound also ends
        // the walk if a broken link made the list circular.
        ASSERT_LE(n, 7u);
      }
    }
    L_MUTEX_Unlock(RES_SONAR_SHARE);
  }
  stop = true;
  // The thread must have ended before the last reset, so that the empty lists checked below are
  // the result of that reset alone.
  slp.join();
  T_N_PING_vReset2DAdvClients();
  EXPECT_EQ(sonarSourcesArray[SONAR_SOURCE_DI], nullptr);
  EXPECT_EQ(sonarSourcesArray[SONAR_SOURCE_SI], nullptr);
}

// ---- Registering with a server

TEST_F(PingNet, RegisteringWithAServer) {
  // Discards leftover mail, so the loss counted after the failed send belongs to this test.
  TakeMail();
  // An unknown key sends nothing.
  EXPECT_FALSE(T_NET_PING_RECEIVE_bRegisterForNetworkData(SERVER, PING_SERVICE_PORT, FCID("SNXX")));
  EXPECT_TRUE(s_aMessages.empty());
  // A failed send is reported as a failed registration; the kind's state stays.
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, SONAR_SOURCE_DI);
  s_bSendOk = FALSE;
  EXPECT_FALSE(T_NET_PING_RECEIVE_bRegisterForNetworkData(SERVER, PING_SERVICE_PORT, FCID("SNDI")));
  Mailed got = TakeMail();
  // The failure is returned and also mailed to M_SLPCLIENT with its own reason, so the task there
  // learns of it even though there was no connection to lose.
  ASSERT_EQ(got.losses.size(), 1u);
  EXPECT_EQ(got.losses[0].u32SourceEnum, 11u);
  EXPECT_EQ(got.losses[0].eConnectionLostReason, static_cast<U32>(CONNECTION_LOST_REG_FAILED));
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_DI), NETWORK_CLIENT_STATE_DISCONNECTED);
  // A sent request: {1, 71000, kind}, the server stored, the kind registering.
  s_bSendOk = TRUE;
  s_aMessages.clear();
  EXPECT_TRUE(T_NET_PING_RECEIVE_bRegisterForNetworkData(SERVER, PING_SERVICE_PORT, FCID("SNDI")));
  ASSERT_EQ(s_aMessages.size(), 1u);
  EXPECT_EQ(s_aMessages[0].id, static_cast<U32>(GMSG_ID_SONAR_REQUEST_DATA));
  // Register 1, the full buffer size of 71000 as limit, and kind 1. The state goes to REGISTER
  // only; CONNECTED needs a message from the server.
  EXPECT_EQ(s_aMessages[0].body, (std::vector<U8>{1, 0, 0, 0, 1, 0, 0, 0, 0x58, 0x15, 0x01, 0, 1, 0, 0, 0}));
  EXPECT_EQ(s_aMessages[0].to.uAddr.Socket.u32Port, PING_SERVICE_PORT);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_DI), NETWORK_CLIENT_STATE_REGISTER);
  GMSG_ADDRESS a;
  U_PING_vGetServerAddress(&a, SONAR_SOURCE_DI);
  EXPECT_EQ(a.uAddr.Socket.u32Address, SERVER);
  EXPECT_EQ(TakeMail().losses.size(), 0u);
  // Another server for the kind: the first is withdrawn before the new request.
  s_aMessages.clear();
  EXPECT_TRUE(T_NET_PING_RECEIVE_bRegisterForNetworkData(CLIENT_B, PING_SERVICE_PORT, FCID("SNDI")));
  // The order matters: the old server gets its withdrawal while its address is still stored, and
  // the new address replaces it afterwards.
  ASSERT_EQ(s_aMessages.size(), 2u);
  EXPECT_EQ(s_aMessages[0].to.uAddr.Socket.u32Address, SERVER);
  EXPECT_EQ(Le32(s_aMessages[0].body, 4), 0u);
  EXPECT_EQ(s_aMessages[1].to.uAddr.Socket.u32Address, CLIENT_B);
  EXPECT_EQ(Le32(s_aMessages[1].body, 4), 1u);
  // Withdrawing: address 0 does nothing; a failed send keeps the server.
  EXPECT_FALSE(T_NET_PING_RECEIVE_vUnregisterForNetworkData(0, PING_SERVICE_PORT, FCID("SNDI")));
  s_bSendOk = FALSE;
  // The server is forgotten only after the withdrawal could be sent. Until then the address stays,
  // so that a later attempt still knows whom to tell.
  EXPECT_FALSE(T_NET_PING_RECEIVE_vUnregisterForNetworkData(CLIENT_B, PING_SERVICE_PORT, FCID("SNDI")));
  U_PING_vGetServerAddress(&a, SONAR_SOURCE_DI);
  EXPECT_EQ(a.uAddr.Socket.u32Address, CLIENT_B);
  s_bSendOk = TRUE;
  EXPECT_TRUE(T_NET_PING_RECEIVE_vUnregisterForNetworkData(CLIENT_B, PING_SERVICE_PORT, FCID("SNDI")));
  U_PING_vGetServerAddress(&a, SONAR_SOURCE_DI);
  EXPECT_EQ(a.uAddr.Socket.u32Address, 0u);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_DI), NETWORK_CLIENT_STATE_DISCONNECTED);
}

// The 360 unit serving as side-looking source ("YST3" 16): withdrawing "S360" also withdraws
// the side-looking request from it and puts the 360 menu controls back.
TEST_F(PingNet, Withdrawing360AlsoWithdrawsTheSideSourceItServes) {
  H_DATABASE_bUpdateValueU32(FCID("YST3"), 16, P_NORMAL);
  // The same server stands for both kinds; withdrawing the side source depends on "YST3" as well
  // as on this.
  SetServer(SONAR_SOURCE_SI, SERVER, NETWORK_CLIENT_STATE_CONNECTED);
  SetServer(SONAR_SOURCE_360, SERVER, NETWORK_CLIENT_STATE_CONNECTED);
  for (const char* id : {"YISR", "YISS", "YASS", "YQSO", "YQSS", "YQSR"}) {
    // The cast gives the pointer back the array type FCID works on: four letters and the
    // terminator. It holds only for names of exactly four letters, here and in the other tables.
    // The value 5 differs from all the reset values, so a control that was not put back shows.
    H_DATABASE_bUpdateValueU32(FCID(*reinterpret_cast<const char(*)[5]>(id)), 5, P_NORMAL);
  }
  H_DATABASE_bUpdateValueU32(FCID("YSPL"), 3, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("YMDR"), TRUE, P_NORMAL);
  NETWORK_REGISTER_4DATA_MESSAGE m = {};
  m.header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
  m.bRegister = FALSE;
  m.ip = SERVER;
  m.port = PING_SERVICE_PORT;
  m.userData = FCID("S360");
  s_aMessages.clear();
  EXPECT_TRUE(T_NET_PING_RECEIVE_bHandleServerConnection(&m));
  ASSERT_EQ(s_aMessages.size(), 2u) << "the 360 request, then the side-looking one";
  for (size_t i = 0; i < 2; i++) {
    EXPECT_EQ(s_aMessages[i].to.uAddr.Socket.u32Address, SERVER);
    EXPECT_EQ(s_aMessages[i].id, static_cast<U32>(GMSG_ID_SONAR_REQUEST_DATA));
  }
  // Register 0 and limit 0 in both bodies, with kind 3 for the 360 source and then kind 2 for the
  // side-looking one.
  EXPECT_EQ(s_aMessages[0].body, (std::vector<U8>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(s_aMessages[1].body, (std::vector<U8>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
  const struct {
    const char* id;
    U32 value;
  } items[] = {{"YISR", 0}, {"YISS", 0}, {"YASS", 0}, {"YQSO", 0}, {"YQSS", 0xFFFFFFFF}, {"YQSR", 0xFFFFFFFF},
               {"YSPL", 1}, {"YMDR", 0}};
  for (const auto& it : items) {
    // A start value that none of the rows expects, so an item missing from the store fails the
    // comparison.
    U32 v = 0xDEADBEEF;
    H_DATABASE_bFetchU32(FCID(*reinterpret_cast<const char(*)[5]>(it.id)), &v, nullptr, nullptr);
    EXPECT_EQ(v, it.value) << it.id;
  }
  for (U16 k : {SONAR_SOURCE_SI, SONAR_SOURCE_360}) {
    GMSG_ADDRESS a;
    U_PING_vGetServerAddress(&a, k);
    EXPECT_EQ(a.uAddr.Socket.u32Address, 0u) << k;
    EXPECT_EQ(U_PING_eGetNetworkClientState(k), NETWORK_CLIENT_STATE_DISCONNECTED) << k;
  }
}

// ---- Mirrored settings

U32 Item(const char (&id)[5]) {
  // Gives 0xDEADBEEF for an item that is not in the store, which no test here expects as a value.
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}
// Writes out a control change by hand: version 1, the four letters of the item, then value and
// advise as little-endian words, 16 bytes in all.
std::vector<U8> ChangeBytes(const char (&id)[5], U32 value, U32 advise) {
  std::vector<U8> b = {1, 0, 0, 0};
  b.insert(b.end(), id, id + 4);
  for (U32 w : {value, advise}) {
    for (int k = 0; k < 4; k++) b.push_back(static_cast<U8>(w >> (8 * k)));
  }
  return b;
}

TEST_F(PingNet, MirrorTableRows) {
  // Each row pairs a menu control ("Y...") with its saved setting, and either name finds the row.
  // The kinds are a mask of 1 << kind: 6 is DI and SI, 3 is 2D and DI, 8 is 360. An id outside the
  // table gives -1.
  const struct {
    const char* id;
    int row;
    U32 kinds;
  } cases[] = {{"YSSR", 0, 6}, {"SSSR", 0, 6}, {"SSMD", 5, 3}, {"YSSF", 15, 6}, {"MSSD", 36, 8},
               {"YBMT", 57, 8}, {"SMDI", 81, 2}, {"YSIA", 84, 6}, {"ZZZZ", -1, 0}};
  for (const auto& c : cases) {
    const S32 r = T_N_PING_s32MirrorRow(FCID(*reinterpret_cast<const char(*)[5]>(c.id)));
    EXPECT_EQ(r, c.row) << c.id;
    if (r >= 0) {
      EXPECT_EQ(s_fcidTranslateTable[r].u32SonarSources, c.kinds) << c.id;
    }
  }
  // Every item stands in one row only.
  for (U32 r = 0; r < PING_MIRROR_ROWS; r++) {
    // A name that stood in two rows would be found in only one of them, and the check would fail
    // for the other. Code that sends and receives relies on this one answer.
    EXPECT_EQ(T_N_PING_s32MirrorRow(s_fcidTranslateTable[r].fcidUIControl), static_cast<S32>(r));
    EXPECT_EQ(T_N_PING_s32MirrorRow(s_fcidTranslateTable[r].fcidSavedSetting), static_cast<S32>(r));
  }
}

TEST_F(PingNet, AServersChangeGoesToEveryClient) {
  // Makes this unit the source of 2D. A local change is then stored under the saved name and sent
  // to the clients under that name, "SSMD", with advise 1.
  s_u32LocalPingMask = 1;
  Request(CLIENT_A, 1, SONAR_SOURCE_2D);
  Request(CLIENT_B, 1, SONAR_SOURCE_2D);
  s_aMessages.clear();
  T_N_PING_bControlChangeSend(FCID("YSMD"), 3, 0, nullptr);
  EXPECT_EQ(Item("SSMD"), 3u);
  ASSERT_EQ(s_aMessages.size(), 2u) << "nothing goes to a server";
  EXPECT_EQ(s_aMessages[0].to.uAddr.Socket.u32Address, CLIENT_A);
  EXPECT_EQ(s_aMessages[1].to.uAddr.Socket.u32Address, CLIENT_B);
  EXPECT_EQ(s_aMessages[0].id, static_cast<U32>(GMSG_ID_SONAR_CONTROL_CHANGE));
  EXPECT_EQ(s_aMessages[0].body, ChangeBytes("SSMD", 3, 1));
  // A client's change: applied on both items, passed on to the other client only.
  s_aMessages.clear();
  // A client sends the menu name with advise 0. The server takes the value into both items and
  // announces the saved one.
  controlChangeType c{FCID("YSMD"), 4, 0};
  Deliver(T_N_PING_bHandleControlChangeRecieve, CLIENT_A, &c);
  EXPECT_EQ(Item("SSMD"), 4u);
  EXPECT_EQ(Item("YSMD"), 4u);
  // The sender is left out, as it already has the value; an echo could set off another change
  // there.
  ASSERT_EQ(s_aMessages.size(), 1u);
  EXPECT_EQ(s_aMessages[0].to.uAddr.Socket.u32Address, CLIENT_B);
  EXPECT_EQ(s_aMessages[0].body, ChangeBytes("SSMD", 4, 1));
  // A unit that is neither server nor client changes nothing.
  s_aMessages.clear();
  // The address is neither a stored server nor in a client list, so the value 9 must not reach the
  // store.
  c.value = 9;
  Deliver(T_N_PING_bHandleControlChangeRecieve, 0x01010101, &c);
  EXPECT_EQ(Item("SSMD"), 4u);
  EXPECT_TRUE(s_aMessages.empty());
}

TEST_F(PingNet, AClientsChangeGoesToItsServerOnly) {
  s_u32LocalPingMask = 0;
  // 2D comes from the network and nothing is local, which makes this unit a client. Its menu
  // change goes out as "YSMD" with advise 0, and the server decides what is saved.
  s_u32NetworkPingMask = 1;
  SetServer(SONAR_SOURCE_2D, SERVER, NETWORK_CLIENT_STATE_CONNECTED);
  // Set apart from the values sent later, so that a write to the client's own saved setting would
  // show.
  H_DATABASE_bUpdateValueU32(FCID("SSMD"), 1, P_NORMAL);
  T_N_PING_bControlChangeSend(FCID("YSMD"), 5, 0, nullptr);
  ASSERT_EQ(s_aMessages.size(), 1u);
  EXPECT_EQ(s_aMessages[0].to.uAddr.Socket.u32Address, SERVER);
  EXPECT_EQ(s_aMessages[0].body, ChangeBytes("YSMD", 5, 0));
  // The server's change arrives: only the menu control follows.
  s_aMessages.clear();
  controlChangeType c{FCID("SSMD"), 6, 1};
  Deliver(T_N_PING_bHandleControlChangeRecieve, SERVER, &c);
  EXPECT_EQ(Item("YSMD"), 6u);
  EXPECT_EQ(Item("SSMD"), 1u) << "the client's own saved setting stays";
  EXPECT_TRUE(s_aMessages.empty()) << "advise 1: nothing is passed on";
}

// Depth units from another unit: a domestic model (496) takes metres (10) as feet (11); an
// international one (494) keeps them, and other units pass unchanged.
TEST_F(PingNet, ADomesticUnitTakesDepthUnitsOfMetresAsFeet) {
  const struct {
    U32 model, value, applied;
  } cases[] = {{496, 10, 11}, {494, 10, 10}, {496, 12, 12}};
  s_u32LocalPingMask = 0;
  s_u32NetworkPingMask = 1;
  SetServer(SONAR_SOURCE_2D, SERVER, NETWORK_CLIENT_STATE_CONNECTED);
  for (const auto& c : cases) {
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), c.model, P_NORMAL);
    // Put to 0 before each case, so the result of the case before cannot stand in for a change
    // that was not applied.
    H_DATABASE_bUpdateValueU32(FCID("YUDP"), 0, P_NORMAL);
    controlChangeType m{FCID("SUDP"), c.value, 1};
    Deliver(T_N_PING_bHandleControlChangeRecieve, SERVER, &m);
    EXPECT_EQ(Item("YUDP"), c.applied) << c.model << " " << c.value;
  }
}

// The menu's change of a mirrored control reaches the unit's own saved setting and asks the
// settings task for a save at once (the depth units were lost to a restart before the ten-minute
// save); a value that is already stored, or a client's control, asks for none.
TEST_F(PingNet, ALocalChangeOfASavedSettingAsksForASave) {
  s_u32LocalPingMask = 3;
  H_DATABASE_bUpdateValueU32(FCID("SUDP"), 11, P_NORMAL);
  // Takes away signals left from before. Each wait below then reports only what the call just
  // before it caused.
  while (L_SEMA_WaitTicks(SEMA_NVRAM_UPDATE, 0) == 0) {
  }
  T_N_PING_bControlChangeSend(FCID("YUDP"), 12, 0, nullptr);
  EXPECT_EQ(Item("SUDP"), 12u);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_NVRAM_UPDATE, 0), 0) << "the fathoms must be saved soon";
  // The same value again: the saved setting already holds 12, so no save is asked for and the
  // memory is not written without need.
  T_N_PING_bControlChangeSend(FCID("YUDP"), 12, 0, nullptr);
  EXPECT_NE(L_SEMA_WaitTicks(SEMA_NVRAM_UPDATE, 0), 0) << "nothing changed";
  s_u32LocalPingMask = 0;
  s_u32NetworkPingMask = 1;
  T_N_PING_bControlChangeSend(FCID("YUDP"), 10, 0, nullptr);
  EXPECT_EQ(Item("SUDP"), 12u);
  EXPECT_NE(L_SEMA_WaitTicks(SEMA_NVRAM_UPDATE, 0), 0) << "a client keeps its own setting";
  // No source of the row's kinds at all (the sonar turned off): the change is the unit's own.
  s_u32NetworkPingMask = 4;
  // The network mask names only SI, which is not among the kinds of this control's row. With
  // neither a local nor a network source for it, the change is stored as on a unit that owns the
  // sonar.
  T_N_PING_bControlChangeSend(FCID("YUDP"), 10, 0, nullptr);
  EXPECT_EQ(Item("SUDP"), 10u);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_NVRAM_UPDATE, 0), 0);
  s_u32NetworkPingMask = 0;
}

// A menu writes its control like any item; the change notice reaches the ping task's mailbox and
// the task's own handling sends it on. Both columns of a row are watched, items outside the
// table are not.
TEST_F(PingNet, MenuChangesReachTheTaskAndGoToTheServer) {
  // Registers the ping task for notices of both columns of the table. Mail already waiting is
  // dropped next, so the counts start from none.
  T_N_PING_vSubscribeMirroredItems();
  while (void* p = L_MBOX_Receive(M_PING)) H_MEMORY_vDumpMail(p);
  const struct {
    const char* id;
    bool noticed;
  } cases[] = {{"YSMD", true}, {"SSMD", true}, {"YSSR", true}, {"SSSR", true}, {"YCF3", true},
               {"MS01", true},  {"YSIA", true}, {"SSIA", true}, {"YST1", false}, {"ZQZQ", false}};
  for (const auto& c : cases) {
    const FOURCHARID id = FCID(*reinterpret_cast<const char(*)[5]>(c.id));
    H_DATABASE_bUpdateValueU32(id, 7, P_NORMAL);
    int notices = 0;
    while (void* p = L_MBOX_Receive(M_PING)) {
      const MESSAGE_NEW_DATA* m = static_cast<const MESSAGE_NEW_DATA*>(p);
      // Checks command and item together, since other mail may be in the same box. One write must
      // give exactly one notice, even though both names of a row are watched.
      notices += m->Header.Cmd == CMD_ID_NEW_DATA && m->FourCharId == id;
      H_MEMORY_vDumpMail(p);
    }
    EXPECT_EQ(notices, c.noticed ? 1 : 0) << c.id;
  }
  // A client of 2D: the menu's depth change goes to the server through the task's mailbox.
  s_u32LocalPingMask = 0;
  s_u32NetworkPingMask = 1;
  SetServer(SONAR_SOURCE_2D, SERVER, NETWORK_CLIENT_STATE_CONNECTED);
  s_aMessages.clear();
  H_DATABASE_bUpdateValueU32(FCID("YSMD"), 12, P_NORMAL);
  while (void* p = L_MBOX_Receive(M_PING)) T_N_PING_vHandleMessage(p);  // the task finishes each
  ASSERT_EQ(s_aMessages.size(), 1u);
  EXPECT_EQ(s_aMessages[0].to.uAddr.Socket.u32Address, SERVER);
  EXPECT_EQ(s_aMessages[0].id, static_cast<U32>(GMSG_ID_SONAR_CONTROL_CHANGE));
  EXPECT_EQ(s_aMessages[0].body, ChangeBytes("YSMD", 12, 0));
}

TEST_F(PingNet, BeamSelectionIsRecodedBothWays) {
  // The menu's 5 is 4 on the wire, and 0 is sent as 2 only when the transducer is 15; other values
  // pass as they are. The transducer therefore has to be known when sending.
  const struct {
    U32 value, transducer, sent;
  } sends[] = {{5, 26, 4}, {0, 15, 2}, {0, 26, 0}, {1, 15, 1}};
  for (const auto& c : sends) {
    EXPECT_EQ(T_N_PING_u32EncodeBeamSelection(FCID("YSSV"), c.value, c.transducer), c.sent);
    EXPECT_EQ(T_N_PING_u32EncodeBeamSelection(FCID("YSMD"), c.value, c.transducer), c.value) << "other items";
  }
  s_u32NetworkPingMask = 1;
  SetServer(SONAR_SOURCE_2D, SERVER, NETWORK_CLIENT_STATE_CONNECTED);
  const struct {
    // The reverse needs no transducer: 4 gives 5 and 2 gives 0, so a 0 sent as 2 arrives as 0
    // again.
    U32 received, applied;
  } receives[] = {{4, 5}, {2, 0}, {1, 1}};
  for (const auto& c : receives) {
    controlChangeType m{FCID("SSSV"), c.received, 1};
    Deliver(T_N_PING_bHandleControlChangeRecieve, SERVER, &m);
    EXPECT_EQ(Item("YSSV"), c.applied) << c.received;
  }
  H_DATABASE_bUpdateValueU32(FCID("YST1"), 15, P_NORMAL);
  T_N_PING_bControlChangeSend(FCID("YSSV"), 0, 0, nullptr);
  // The three received changes had advise 1 and were not passed on, so the only message is the one
  // sent here.
  ASSERT_EQ(s_aMessages.size(), 1u);
  EXPECT_EQ(s_aMessages[0].body, ChangeBytes("YSSV", 2, 0));
}

TEST_F(PingNet, MenuControlsLoadFromTheSavedSettings) {
  H_DATABASE_bUpdateValueU32(FCID("MSSS"), 7, P_NORMAL);
  // A control without a saved setting behind it must not keep its old value: the 9 becomes 0.
  // "YBMT" is the exception and becomes 255, which tells an unknown mounting apart from a saved
  // one.
  H_DATABASE_bUpdateValueU32(FCID("YSPS"), 9, P_NORMAL);
  T_N_PING_vUpdateLocalDatabaseItems(SONAR_SOURCE_360);
  EXPECT_EQ(Item("YMSS"), 7u);
  EXPECT_EQ(Item("YBMT"), 255u) << "no saved pod mounting";
  EXPECT_EQ(Item("YSPS"), 0u) << "no saved value: 0";
  H_DATABASE_bUpdateValueU32(FCID("MBMT"), 1, P_NORMAL);
  T_N_PING_vUpdateLocalDatabaseItems(SONAR_SOURCE_360);
  EXPECT_EQ(Item("YBMT"), 1u);
  // A registering client gets the saved settings of its kind, "SSSV" recoded.
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 15, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SSSV"), 0, P_NORMAL);
  Request(CLIENT_A, 1, SONAR_SOURCE_2D);
  ASSERT_FALSE(s_aMessages.empty());
  bool sawBeam = false;
  for (const Message& m : s_aMessages) {
    EXPECT_EQ(Le32(m.body, 12), 1u) << "advise 1";
    // Word 1 of the body is the item and word 3 is advise. The item must be the saved name of a
    // row whose kinds include 2D (bit 0), so settings of other kinds are not sent to this client.
    const S32 r = T_N_PING_s32MirrorRow(Le32(m.body, 4));
    ASSERT_GE(r, 0);
    EXPECT_EQ(s_fcidTranslateTable[r].fcidSavedSetting, Le32(m.body, 4));
    EXPECT_NE(s_fcidTranslateTable[r].u32SonarSources & 1u, 0u);
    if (Le32(m.body, 4) == FCID("SSSV")) {
      sawBeam = true;
      EXPECT_EQ(m.body, ChangeBytes("SSSV", 2, 1));
    }
  }
  EXPECT_TRUE(sawBeam);
}

// Once per language, in the language's text form (16-bit in language 24: the box measures and
// copies its statement so), and removed by the same text.
TEST_F(PingNet, TheChirpWarningShowsOnce) {
  const std::string english =
      "Non-TORVA networked units that are not CHIRP capable cannot receive 2D sonar and depth data from CHIRP units "
      "when CHIRP Mode is on.";
  for (U32 language : {0u, 24u}) {
    const TEST_LANGUAGE chosen(language);
    s_ChirpSettings.bSourceChirpOn = FALSE;
    // The stored mark that the warning was given. It is cleared for each language, as the first
    // round leaves it set.
    H_DATABASE_bUpdateValueBoolean(FCID("SCDW"), FALSE, P_NORMAL);
    T_MESSAGEBOX_vReset();
    T_N_PING_bControlChangeSend(FCID("YCFE"), 1, 0, nullptr);
    BOOLEAN shown = FALSE;
    ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("SCDW"), &shown, nullptr, nullptr));
    EXPECT_TRUE(shown);
    ASSERT_EQ(T_MESSAGEBOX_u32ConfCount(), 1u) << language;
    MESSAGEBOX_CONF_NODE box;
    ASSERT_TRUE(T_MESSAGEBOX_bFrontConf(&box));
    // The statement's bytes with the terminator of its form.
    const std::string expected =
        language == 24 ? TEST_WideText(english) + std::string(2, '\0') : english + std::string(1, '\0');
    // Compares a fixed number of bytes, terminator included. The 16-bit text has zero bytes
    // between its letters, so a comparison as a C string would end after the first one.
    EXPECT_EQ(std::string(box.pStatement, expected.size()), expected) << language;
    // The same change again must not add a second box, because "SCDW" is now set.
    T_N_PING_bControlChangeSend(FCID("YCFE"), 1, 0, nullptr);
    EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 1u);
    // The box is found again by its text, so the removal has to build the same form of the text as
    // the display did; the count of 0 shows that it matched.
    T_N_PING_vClearMessage();
    EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), 0u) << language;
  }
}

TEST_F(PingNet, ImagingFrequenciesFromServerAndClients) {
  SetServer(SONAR_SOURCE_DI, SERVER, NETWORK_CLIENT_STATE_CONNECTED);
  H_DATABASE_bUpdateValueU32(FCID("YDIF"), FCID("SSF1"), P_NORMAL);
  // The cases build on each other: the first moves "YDIF" from SSF1 to SSF3, and the next two
  // expect it to stay there. The value is itself an item name, not a number of hertz, so an
  // unknown name such as "ABCD" is ignored.
  const struct {
    const char* name;
    U32 from;
    FOURCHARID fcid;
    U32 value;
    BOOLEAN scic;
    const char* item;
    U32 want;
  } cases[] = {
      {"from the DI server", SERVER, FCID("SSSF"), FCID("SSF3"), FALSE, "YDIF", FCID("SSF3")},
      {"CHIRP-capable source", SERVER, FCID("SSSF"), FCID("SSF4"), TRUE, "YDIF", FCID("SSF3")},
      {"no frequency", SERVER, FCID("SSSF"), FCID("ABCD"), FALSE, "YDIF", FCID("SSF3")},
      {"from a DI client", CLIENT_A, FCID("YSSF"), FCID("SSF5"), FALSE, "SDIF", FCID("SSF5")},
      {"from an SI client", CLIENT_B, FCID("YSSF"), FCID("SSF4"), FALSE, "SSIF", FCID("SSF4")},
  };
  // Registered before the cases run, because a client's kind decides where its "YSSF" goes: from
  // the DI client into "SDIF", from the SI client into "SSIF".
  Request(CLIENT_A, 1, SONAR_SOURCE_DI);
  Request(CLIENT_B, 1, SONAR_SOURCE_SI);
  for (const auto& c : cases) {
    H_DATABASE_bUpdateValueBoolean(FCID("SCIC"), c.scic, P_NORMAL);
    // Advise follows the sender's role, as in the other tests: 1 with the saved name from a
    // server, 0 with the menu name from a client.
    controlChangeType m{c.fcid, c.value, c.fcid == FCID("SSSF") ? 1u : 0u};
    Deliver(T_N_PING_bHandleControlChangeRecieve, c.from, &m);
    EXPECT_EQ(Item(*reinterpret_cast<const char(*)[5]>(c.item)), c.want) << c.name;
  }
}

}  // namespace
