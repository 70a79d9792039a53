// The NMEA task's network side on the test thread: the GPS server's destinations and clients,
// the client of another unit's GPS, lost peers, the bodies, with the network layer recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/net/u_networkdest.h"
#include "core/net/u_server_monitor.h"
#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_net.h"
#include "net/t_slp_client.h"
#include "net/t_slp_client_connect.h"
#include "support/service_fixture.h"

namespace {

constexpr U32 CLIENT_A = 0x0200007F;  // 127.0.0.2, network byte order
constexpr U32 CLIENT_B = 0x0300007F;
constexpr U32 SERVER_A = 0x0400007F;
constexpr U32 SERVER_B = 0x0500007F;

// One recorded send. A string body fills text and leaves w0 and w1 at 0; a request body fills w0
// and w1 and leaves text empty.
struct Sent {
  bool bNoWait;
  U32 address;
  U32 id;
  std::string text;  // DT_STRING bodies
  U32 w0, w1;        // request bodies
};
// The doubles below are plain function pointers and cannot capture a fixture, so what they record
// lives in globals. SetUp clears each of them, which keeps one test's traffic out of the next.
std::vector<Sent> g_sent;
std::vector<U32> g_disconnects;
std::vector<U32> g_removedPeers;
std::vector<NETWORK_SERVER_CONNECTION_LOST_MESSAGE> g_lost;
std::vector<NETWORK_SERVER_CONNECT_MESSAGE> g_connects;
std::vector<std::string> g_posted;  // sentences posted to the NMEA task
std::vector<std::pair<U8, std::string>> g_transmitted;  // the receivers' set-up, by channel
// The result both send doubles return. A send is recorded even when this is false, so g_sent
// counts attempts, not successes.
bool g_bSendOk = true;
LAYER_ID g_view = CHART_VIEW_PRIORITY;

// Any body type other than DT_STRING is read as NMEA_REQUEST_DATA_TYPE; a test that makes the code
// send a third kind of body needs a branch of its own here. Strings are copied, so the record
// outlasts the sender's buffer.
void Record(bool bNoWait, const GMSG_ADDRESS* a, GMSG_ID_TYPE id, const G_DATA_TYPE* t, void* p) {
  Sent s{bNoWait, a->uAddr.Socket.u32Address, static_cast<U32>(id), "", 0, 0};
  if (t == &DT_STRING) {
    s.text = static_cast<const char*>(p);
  } else {
    s.w0 = static_cast<NMEA_REQUEST_DATA_TYPE*>(p)->registerFlag;
    s.w1 = static_cast<NMEA_REQUEST_DATA_TYPE*>(p)->source;
  }
  g_sent.push_back(s);
}
BOOLEAN NoReply(MBOX, const GMSG_ADDRESS* a, GMSG_ID_TYPE id, const G_DATA_TYPE* t, void* p, U64) {
  Record(false, a, id, t, p);
  return g_bSendOk;
}
// Differs from NoReply only in the flag it records and in holding the caller to a 250 ms limit.
BOOLEAN NoWait(MBOX, const GMSG_ADDRESS* a, GMSG_ID_TYPE id, const G_DATA_TYPE* t, void* p, U64, U32 ms) {
  EXPECT_EQ(ms, 250u);
  Record(true, a, id, t, p);
  return g_bSendOk;
}
BOOLEAN Register(MBOX, RESOURCE, SEMA, GMSG_MAP_INFO*, U16 port) {
  EXPECT_EQ(port, 50560);
  return TRUE;
}
BOOLEAN Disconnect(MBOX, const GMSG_ADDRESS* a) {
  g_disconnects.push_back(a->uAddr.Socket.u32Address);
  return TRUE;
}
// Stands in for the receiving task, so it owns the message: it copies what the tests look at and
// then frees the message. A sentence for the NMEA task is a second allocation, freed separately
// once its text is copied. Any other mailbox and command pair fails the test.
ERC Send(MBOX mbox, void* message, PRIORITY, SEMA) {
  auto* g = static_cast<GENERIC_MESSAGE*>(message);
  if (mbox == M_SLPCLIENT && g->Cmd == CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE) {
    g_lost.push_back(*static_cast<NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(message));
  } else if (mbox == M_SLPCLIENT && g->Cmd == CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE) {
    g_connects.push_back(*static_cast<NETWORK_SERVER_CONNECT_MESSAGE*>(message));
  } else if (mbox == M_NMEA && g->Cmd == CMD_ID_NETWORK_NMEA_MESSAGE) {
    auto* n = static_cast<NMEA_NETWORK_MESSAGE*>(message);
    g_posted.emplace_back(n->cpMessage);
    H_MEMORY_vFree(n->cpMessage);
  } else {
    ADD_FAILURE() << "unexpected message " << g->Cmd;
  }
  H_MEMORY_vFree(message);
  return 0;
}
BOOLEAN RemovePeer(GMSG_ADDRESS* a) {
  g_removedPeers.push_back(a->uAddr.Socket.u32Address);
  return TRUE;
}
LAYER_ID View(void) { return g_view; }
BOOLEAN Ready(void) { return TRUE; }
// A size of zero or less is recorded as an empty string, which keeps the end pointer from falling
// before the start.
BOOLEAN Transmit(U8 u8Channel, const char* pcData, int nSize) {
  g_transmitted.push_back({u8Channel, std::string(pcData, pcData + (nSize > 0 ? nSize : 0))});
  return TRUE;
}
// Replaces the module's sleep, so the tests run without real delays.
void NoPause(U32) {}

// Runs the NMEA network code on the test thread with the layers beneath it replaced. Deliver plays
// a message arriving from a peer, while Message and Register4Data play ones posted by other tasks;
// the tests then read the recorded globals and the module's counts.
class NmeaNet : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    g_sent.clear();
    g_disconnects.clear();
    g_removedPeers.clear();
    g_lost.clear();
    g_connects.clear();
    g_posted.clear();
    g_transmitted.clear();
    g_bSendOk = true;
    g_view = CHART_VIEW_PRIORITY;
    U_SERVER_MONITOR_vReset();
    T_NMEA_vResetNetwork();
    // Starts from an empty table, so a seam not assigned below is null rather than left over. The
    // table is a member because its address is handed over and has to stay valid until TearDown
    // clears it.
    net = INSTRUMENTS_SEAMS{};
    net.U_GMSG_bRegisterMailbox = Register;
    net.U_GMSG_bSendMsgNoReply = NoReply;
    net.U_GMSG_bSendMsgNoWait = NoWait;
    net.U_GMSG_bDisconnect = Disconnect;
    net.L_MBOX_Send = Send;
    net.U_ALARM_bRemovePeer = RemovePeer;
    net.U_VIEW_eCurrentView = View;
    net.T_ETHERNET_bIsAddressReady = Ready;
    net.U_UART_bTransmitData = Transmit;
    INSTRUMENTS_vSetSeams(&net);
    T_NMEA_vSetSleep(NoPause);
    // The network-message task runs: registrations are tried.
    H_DATABASE_bUpdateEverythingU32(FCID("TMSG"), M_GMSG, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    // Comes last, as it needs the doubles and the TMSG entry in place.
    T_NMEA_SetupNetworkInterface();
  }
  void TearDown() override {
    // The network state is reset while the doubles are still installed; only then are the seams
    // and the sleep given back.
    T_NMEA_vResetNetwork();
    INSTRUMENTS_vSetSeams(nullptr);
    T_NMEA_vSetSleep(nullptr);
    T_NMEA_vReset();
  }
  // Calls a handler directly. The sender is known only by the source address in the header, which
  // is how the handlers tell one client from another. Each handler is expected to return TRUE,
  // even for a request it ignores.
  static void Deliver(GMSG_HANDLER_FP pfn, U32 from, void* body) {
    GMSG_HEADER header{};
    GMSG_vMakeSocketAddress(&header.SrcAddress, from, NMEA_SERVICE_PORT);
    GMSG_INFO info{};
    info.pMsgHeader = &header;
    info.pStructMsg = body;
    EXPECT_TRUE(pfn(M_NMEA, &info, nullptr, nullptr));
  }
  // Flag 1 asks for the sentences of a source; flag 0 cancels, and the tests then pass 0 as the
  // source.
  static void Request(U32 from, U32 flag, U32 source) {
    NMEA_REQUEST_DATA_TYPE r{flag, source};
    Deliver(T_NMEA_bHandleNewDataRequest, from, &r);
  }
  // The disconnect and the server-monitor time-out share this message layout and differ only in
  // the command. The message is allocated from H_MEMORY and handed over, so it is not touched
  // after the call.
  static void Message(CMD_ID cmd, U32 address) {
    auto* m = static_cast<MSG_GMSG_DISCONNECT*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GMSG_DISCONNECT)));
    m->Header.Cmd = cmd;
    GMSG_vMakeSocketAddress(&m->Address, address, NMEA_SERVICE_PORT);
    T_NMEA_vHandleNetworkMessage(m);
  }
  // userData selects the source asked of the server: 1 leads to a request for source 7 and 0 to
  // one for source 6. userDataLocal matters when the registration fails, as it then picks the
  // local receiver.
  static void Register4Data(BOOLEAN bRegister, U32 ip, U32 userData, U32 userDataLocal) {
    auto* m = static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(NETWORK_REGISTER_4DATA_MESSAGE)));
    m->header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
    m->bRegister = bRegister;
    m->ip = ip;
    m->port = NMEA_SERVICE_PORT;
    m->userData = userData;
    m->userDataLocal = userDataLocal;
    T_NMEA_vHandleNetworkMessage(m);
  }
  static U32 SGPP(void) {
    U32 u = 0xFFFF;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SGPP"), &u, nullptr, nullptr));
    return u;
  }
  INSTRUMENTS_SEAMS net{};
};

// Needs no fixture, since the serialisers work on the caller's buffer alone. Each call moves p and
// updates the sizes, so they are set again before the second one.
TEST(NmeaNetBodies, BytesOfTheSerialiser) {
  NMEA_REQUEST_DATA_TYPE request{1, 7};
  U8 out[32] = {};
  void* p = out;
  int remaining = sizeof(out), size = 0;
  ASSERT_EQ(DT_NMEA_REQUEST_DATA.pfSerialize(&request, &p, &remaining, &size, &DT_NMEA_REQUEST_DATA), 12);
  // The record's version word 1, then registerFlag and source, little-endian.
  EXPECT_EQ(std::vector<U8>(out, out + size), (std::vector<U8>{1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0}));
  char sentence[] = "GPGGA,1*4A";
  p = out;
  remaining = sizeof(out);
  size = 0;
  // Ten characters and the terminating zero make 11 bytes. The comparison below gives the length
  // explicitly, or the string constructor would stop at that zero.
  ASSERT_EQ(DT_DATASTR.pfSerialize(sentence, &p, &remaining, &size, &DT_DATASTR), 11);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 11), std::string("GPGGA,1*4A\0", 11));
  EXPECT_EQ(static_cast<U32>(GMSG_ID_NMEA_REQUEST_DATA), 0x160001u);
  EXPECT_EQ(static_cast<U32>(GMSG_ID_NMEA_SEND_DIAG_GPS_DATA), 0x160002u);
  EXPECT_EQ(static_cast<U32>(GMSG_ID_NMEA_SEND_CHART_GPS_DATA), 0x160003u);
  EXPECT_EQ(static_cast<U32>(GMSG_ID_NMEA_RECEIVE_DATA), 0x160004u);
}

TEST_F(NmeaNet, EachClientGetsItsSourcesSentences) {
  char internal[] = "GPRMC,internal";
  char external[] = "GPRMC,external";
  EXPECT_FALSE(T_NMEA_bSendToNetworkDestinations(internal, ID_INTERNAL_GPS));  // nobody asked yet
  Request(CLIENT_A, 1, ID_INTERNAL_GPS);
  Request(CLIENT_B, 1, ID_EXTERNAL_GPS);
  EXPECT_TRUE(T_NMEA_bSendToNetworkDestinations(internal, ID_INTERNAL_GPS));
  EXPECT_TRUE(T_NMEA_bSendToNetworkDestinations(external, ID_EXTERNAL_GPS));
  // Two sends for three calls: the call before any request sent nothing, and each later sentence
  // went to one client only.
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0].address, CLIENT_A);
  EXPECT_EQ(g_sent[0].text, "GPRMC,internal");
  EXPECT_EQ(g_sent[0].id, static_cast<U32>(GMSG_ID_NMEA_RECEIVE_DATA));
  EXPECT_TRUE(g_sent[0].bNoWait);
  EXPECT_EQ(g_sent[1].address, CLIENT_B);
  EXPECT_EQ(g_sent[1].text, "GPRMC,external");
}

TEST_F(NmeaNet, RequestsCancelsAndDisconnectsEachTakeOneEntry) {
  Request(CLIENT_A, 1, ID_INTERNAL_GPS);
  // A repeated request is not merged with the first but adds a second entry. The cancel then takes
  // one of the two and the disconnect the other.
  Request(CLIENT_A, 1, ID_INTERNAL_GPS);
  EXPECT_EQ(T_NMEA_u32DestinationCount(), 2u);
  Request(CLIENT_A, 0, 0);
  EXPECT_EQ(T_NMEA_u32DestinationCount(), 1u);
  Request(CLIENT_B, 0, 0);  // not a destination: nothing changes
  EXPECT_EQ(T_NMEA_u32DestinationCount(), 1u);
  Message(CMD_ID_GMSG_DISCONNECT, CLIENT_A);
  EXPECT_EQ(T_NMEA_u32DestinationCount(), 0u);
  // One removal, from the disconnect: cancelling a request does not remove the alarm peer.
  EXPECT_EQ(g_removedPeers, std::vector<U32>{CLIENT_A});
}

TEST_F(NmeaNet, RefusedRequestsGiveTheirRecordsBack) {
  std::vector<S32> before;
  for (U32 p = 1; p <= H_MEMORY_POOLS; p++) before.push_back(H_MEMORY_s32PoolAvailable(p));
  for (int i = 0; i < 25; i++) Request(CLIENT_A + static_cast<U32>(i << 24), 1, ID_INTERNAL_GPS);
  EXPECT_EQ(T_NMEA_u32DestinationCount(), 20u);
  // The last five cancels match no entry. Pools are numbered from 1, hence before[p - 1] in the
  // comparison, which would show a record kept by a refused request.
  for (int i = 0; i < 25; i++) Request(CLIENT_A + static_cast<U32>(i << 24), 0, 0);
  EXPECT_EQ(T_NMEA_u32DestinationCount(), 0u);
  for (U32 p = 1; p <= H_MEMORY_POOLS; p++) EXPECT_EQ(H_MEMORY_s32PoolAvailable(p), before[p - 1]) << "pool " << p;
}

TEST_F(NmeaNet, DiagnosticViewOfAClientSwitchesTheReceiversSentenceSet) {
  NMEA_PORT_INFO* pPort = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  ASSERT_NE(pPort, nullptr);
  ASSERT_EQ(pPort->ePortType, NMEA_PORT_TYPE_SERIAL);
  pPort->eGPSType = GPS_TYPE_UBLOX;  // a receiver whose sentence set is set up
  const U8 u8Channel = pPort->pSerialInfo->u8Port;
  // Counts the transmissions on the internal receiver's channel. Comparing this with the size of
  // the whole list shows that no other channel was written to.
  auto sentOnPort = [&] {
    size_t n = 0;
    for (const auto& t : g_transmitted) n += t.first == u8Channel ? 1 : 0;
    return n;
  };
  Request(CLIENT_A, 1, ID_INTERNAL_GPS);
  // The second client never asks for the diagnostic set, so one client's wish is enough to switch
  // the receiver that both share.
  Request(CLIENT_B, 1, ID_INTERNAL_GPS);
  char empty[] = "";
  Deliver(T_NMEA_bHandleDiagGPSData, CLIENT_A, empty);
  EXPECT_TRUE(T_NMEA_bDestinationWantsDiag(ID_INTERNAL_GPS));
  EXPECT_FALSE(T_NMEA_bDestinationWantsDiag(ID_EXTERNAL_GPS));
  // The internal receiver was set up for the diagnostic set, on its own channel only.
  EXPECT_EQ(pPort->eSentenceRate, NMEA_SENTENCE_RATE_DIAG);
  const size_t afterDiag = sentOnPort();
  EXPECT_GT(afterDiag, 0u);
  EXPECT_EQ(afterDiag, g_transmitted.size());
  // With no client left that wants the diagnostic set, the receiver goes back to the chart set,
  // and that is transmitted again.
  Deliver(T_NMEA_bHandleChartGPSData, CLIENT_A, empty);
  EXPECT_FALSE(T_NMEA_bDestinationWantsDiag(ID_INTERNAL_GPS));
  EXPECT_EQ(pPort->eSentenceRate, NMEA_SENTENCE_RATE_CHART);
  const size_t afterChart = sentOnPort();
  EXPECT_GT(afterChart, afterDiag);
  Deliver(T_NMEA_bHandleDiagGPSData, SERVER_A, empty);  // not a destination
  EXPECT_EQ(pPort->eSentenceRate, NMEA_SENTENCE_RATE_CHART);
  EXPECT_EQ(g_transmitted.size(), afterChart);
}

TEST_F(NmeaNet, RegisteringWithAnotherServerLeavesTheFirst) {
  // The view decides which sentence set is asked for after registering: here the diagnostic one,
  // id 0x160002.
  g_view = DIAGNOSTIC_GPS_CARTOGRAPHY;
  Register4Data(TRUE, SERVER_A, 1, 0);
  EXPECT_TRUE(T_NMEA_bUsingNetworkServer());
  EXPECT_EQ(SGPP(), static_cast<U32>(ID_AUTO_SELECT));
  ASSERT_EQ(g_connects.size(), 1u);
  EXPECT_EQ(g_connects[0].eService, SERVICE_SEL_GPS);
  Register4Data(TRUE, SERVER_B, 0, 0);
  // Two sends for the first registration, a request and a mode. The second registration adds
  // three: a cancel to the first server, with flag and source 0, then the request and the mode to
  // the new one. The cancel has to come before the new request.
  ASSERT_EQ(g_sent.size(), 5u);
  const struct {
    U32 address, id, w0, w1;
  } expected[] = {{SERVER_A, 0x160001, 1, 7}, {SERVER_A, 0x160002, 0, 0}, {SERVER_A, 0x160001, 0, 0},
                  {SERVER_B, 0x160001, 1, 6}, {SERVER_B, 0x160002, 0, 0}};
  for (size_t i = 0; i < 5; i++) {
    EXPECT_EQ(g_sent[i].address, expected[i].address) << i;
    EXPECT_EQ(g_sent[i].id, expected[i].id) << i;
    EXPECT_EQ(g_sent[i].w0, expected[i].w0) << i;
    EXPECT_EQ(g_sent[i].w1, expected[i].w1) << i;
    EXPECT_FALSE(g_sent[i].bNoWait) << i;
  }
  // The view changes: the chart set is asked for.
  g_view = CHART_VIEW_PRIORITY;
  T_NMEA_vSendDataModeRequest();
  EXPECT_EQ(g_sent.back().id, 0x160003u);
  // A server-monitor time-out of another address changes nothing; the server's is reported.
  Message(CMD_ID_SERVER_MONITOR_TIMEOUT, SERVER_A);
  EXPECT_TRUE(T_NMEA_bUsingNetworkServer());
  EXPECT_TRUE(g_lost.empty());
  Message(CMD_ID_SERVER_MONITOR_TIMEOUT, SERVER_B);
  EXPECT_FALSE(T_NMEA_bUsingNetworkServer());
  ASSERT_EQ(g_lost.size(), 1u);
  EXPECT_EQ(g_lost[0].u32SourceEnum, DIA_GPS_SOURCE_LOST);
  EXPECT_EQ(g_lost[0].eConnectionLostReason, static_cast<U32>(CONNECTION_LOST_TIMEOUT));
  // Only the timed-out server is disconnected. Leaving the first server sent it a cancel but made
  // no disconnect call.
  EXPECT_EQ(g_disconnects, std::vector<U32>{SERVER_B});
}

TEST_F(NmeaNet, FailedRegistrationChoosesTheLocalReceiver) {
  // Every send fails, so registering falls back at once. userData stays 1 throughout, which shows
  // that the choice rests on userDataLocal: 1 gives the internal receiver, 0 and 255 the external
  // one.
  g_bSendOk = false;
  const struct {
    U32 userDataLocal, sgpp;
  } cases[] = {{255, ID_EXTERNAL_GPS}, {0, ID_EXTERNAL_GPS}, {1, ID_INTERNAL_GPS}};
  for (const auto& c : cases) {
    g_lost.clear();
    Register4Data(TRUE, SERVER_A, 1, c.userDataLocal);
    EXPECT_FALSE(T_NMEA_bUsingNetworkServer());
    EXPECT_EQ(SGPP(), c.sgpp) << c.userDataLocal;
    ASSERT_EQ(g_lost.size(), 1u);
    EXPECT_EQ(g_lost[0].eConnectionLostReason, static_cast<U32>(CONNECTION_LOST_REG_FAILED));
    // Starts at 1 so that the 0 expected below has to come from the database.
    U32 u = 1;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("GPSC"), &u, nullptr, nullptr));
    EXPECT_EQ(u, 0u);
  }
}

TEST_F(NmeaNet, TwelfthFailedSendRemovesAndTheNextFailureTheNext) {
  Request(CLIENT_A, 1, ID_INTERNAL_GPS);
  Request(CLIENT_B, 1, ID_EXTERNAL_GPS);
  g_bSendOk = false;
  char sentence[] = "GPGGA";
  for (int i = 1; i <= 11; i++) T_NMEA_bSendToNetworkDestinations(sentence, ID_INTERNAL_GPS);
  EXPECT_EQ(T_NMEA_u32DestinationCount(), 2u);
  T_NMEA_bSendToNetworkDestinations(sentence, ID_INTERNAL_GPS);
  EXPECT_EQ(T_NMEA_u32DestinationCount(), 1u);
  EXPECT_EQ(g_disconnects, std::vector<U32>{CLIENT_A});
  // Failures are counted across destinations and the count is not cleared by a removal. The first
  // client goes at failure 12; failure 13 is the second client's first, and removes it at once.
  T_NMEA_bSendToNetworkDestinations(sentence, ID_EXTERNAL_GPS);
  EXPECT_EQ(T_NMEA_u32DestinationCount(), 0u);
  EXPECT_EQ(g_disconnects, (std::vector<U32>{CLIENT_A, CLIENT_B}));
}

TEST_F(NmeaNet, AFailingDestinationGoesWithItsOwnRecord) {
  // One client asked for both sources; only the entry whose sends fail goes.
  Request(CLIENT_A, 1, ID_INTERNAL_GPS);
  Request(CLIENT_A, 1, ID_EXTERNAL_GPS);
  g_bSendOk = false;
  char sentence[] = "GPGGA";
  // Both entries have the same address, so a removal that went by address alone could take the
  // internal receiver's entry instead.
  for (int i = 0; i < 12; i++) T_NMEA_bSendToNetworkDestinations(sentence, ID_EXTERNAL_GPS);
  EXPECT_EQ(T_NMEA_u32DestinationCount(), 1u);
  EXPECT_EQ(T_NMEA_u32ClientRecordCount(), 1u);
  g_bSendOk = true;
  // The twelve failed attempts were recorded too and would spoil the count below.
  g_sent.clear();
  T_NMEA_bSendToNetworkDestinations(sentence, ID_INTERNAL_GPS);
  T_NMEA_bSendToNetworkDestinations(sentence, ID_EXTERNAL_GPS);
  ASSERT_EQ(g_sent.size(), 1u);  // the internal receiver's entry is the one left
  EXPECT_EQ(g_sent[0].address, CLIENT_A);
}

TEST_F(NmeaNet, ReceivedSentencesAreCutToWhatTheParserKeeps) {
  std::string longText(100000, 'A');
  Deliver(T_NMEA_bHandleDataRecieve, SERVER_A, longText.data());
  char shortText[] = "GPGGA,123519*47";
  Deliver(T_NMEA_bHandleDataRecieve, SERVER_A, shortText);
  ASSERT_EQ(g_posted.size(), 2u);
  // The 100000 characters arrive as 149, while the 15-character sentence passes whole.
  EXPECT_EQ(g_posted[0], std::string(149, 'A'));
  EXPECT_EQ(g_posted[1], "GPGGA,123519*47");
}

}  // namespace
