// The alarm task's peers over the loopback network: a gmsg peer double on 127.0.0.N:50752,
// added with U_ALARM_bAddPeer, receives the clear of an acknowledged alarm; the peer table
// refuses duplicates and a 21st address. Runs in a network namespace of its own when the
// process may make one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "unit/startup/t_startup.h"
#include "core/net/u_gmsg.h"
#include "support/alarm_doubles.h"
#include "support/gmsg_net.h"
#include "support/gmsg_testing.h"
#include "support/ui_canvas.h"
#include "ui/alarm/t_alarm.h"
#include "ui/alarm/u_alarm.h"

namespace {

// Runs the alarm task's code on the test's own thread and checks what it sends to peers over
// loopback sockets. The suite set-up starts the network side once, and its alarm state is shared
// by every case. Requests to add or remove a peer wait in the alarm mailbox until s_vDrain handles
// them, while alarm, key and disconnect messages go straight to the message handler. TearDown
// empties the peer table so that the next case starts without peers.
class PrivateNetwork : public ::testing::Environment {
 public:
  // Global environments are set up before any suite, so the interface name is in place when
  // SetUpTestSuite starts the network tasks. Without a private namespace the tests still run, with
  // a note.
  void SetUp() override {
    std::string why;
    if (!TEST_NET_bPrivateNetwork(&why)) printf("note: %s\n", why.c_str());
    setenv("TOLVIN_NETIF", "lo", 1);
  }
};
// GoogleTest takes ownership of the environment and deletes it, so it must come from new and never
// be freed here.
const auto* const s_environment = ::testing::AddGlobalTestEnvironment(new PrivateNetwork);

int s_nCancel = 0;
void s_vCancel(void) { s_nCancel++; }
// Only the first language has a text; the remaining entries are null.
const char* const Depth_Text[DB_LANGUAGE_COUNT] = {"Shallow Water Alarm"};

// Needed after U_ALARM_bAddPeer or U_ALARM_bRemovePeer, before the peer table is looked at.
void s_vDrain(void) { T_ALARM_vHandleSemaphore(SEMA_MBOX_ALARM); }

class AlarmPeers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_GMSG_vStartTasks(false);
    TEST_UI_vInit();
    TEST_ALARM_vInstallDoubles();
    T_ALARM_vReset();
    TEST_TONE_vPublish();
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_NORMAL_RUN, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_ALARM_vStart();
    // No network mailbox until the interface has an address.
    T_ALARM_vBeforeWait();
    GMSG_ADDRESS own = {};
    EXPECT_FALSE(U_GMSG_bGetMailboxAddress(&own, M_ALARM));
    TEST_AlarmRecord().bAddressReady = TRUE;
    T_ALARM_vBeforeWait();
  }
  void TearDown() override {
    GMSG_ADDRESS peers[32];
    const U32 n = T_ALARM_u32Peers(peers, 32);
    // The peers are copied out first, so removals cannot disturb the loop. T_ALARM_u32Peers
    // returns the table's count even when the buffer is smaller, hence the second bound.
    for (U32 i = 0; i < n && i < 32; i++) U_ALARM_bRemovePeer(&peers[i]);
    s_vDrain();
    TEST_TONE_Take();
  }
};

TEST_F(AlarmPeers, NetworkMailboxListensOnThePeerPort) {
  GMSG_ADDRESS own = {};
  ASSERT_TRUE(U_GMSG_bGetMailboxAddress(&own, M_ALARM));
  EXPECT_EQ(own.uAddr.Socket.u32Port, 50752u);
}

TEST_F(AlarmPeers, AcknowledgedAlarmIsClearedOnThePeer) {
  TEST_GmsgPeer peer(7, ALARM_PEER_PORT);
  ASSERT_TRUE(peer.listening());
  GMSG_ADDRESS address = peer.address();
  address.uAddr.Socket.u32Port = 1234;  // the alarm task sets the peer port itself
  ASSERT_TRUE(U_ALARM_bAddPeer(&address));
  s_vDrain();
  ASSERT_EQ(T_ALARM_u32Peers(nullptr, 0), 1u);

  auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
  m->header.Cmd = CMD_ID_SET_ALARM;
  m->Priority = DEPTH_ALARM;
  m->pMessageString = Depth_Text;
  m->InitialToneID = TONE_ALARM_ALERT;
  m->pFunctionAlarmCancel = s_vCancel;
  T_ALARM_vHandleMessage(m);
  auto* key = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
  key->header.Cmd = CMD_ID_KEY_CHANGE;
  key->key = KEY_BIT_EXIT;
  key->state = KEY_DOWN;
  key->cursor = CURSOR_UP;
  // The EXIT press acknowledges the alarm raised above: its cancel function runs once and the
  // clear goes out to the peer.
  T_ALARM_vHandleMessage(key);
  EXPECT_EQ(s_nCancel, 1);

  GMSG_HEADER header = {};
  std::string body;
  ASSERT_TRUE(peer.receive(&header, &body));
  EXPECT_EQ(header.u32MsgId, 1638401u);
  EXPECT_EQ(header.u32MsgSignature, GMSG_SIGNATURE);
  // The descriptor's version (1), then activate 0 and the slot 3, little-endian words.
  EXPECT_EQ(body, TEST_Hex("01 00 00 00  00 00 00 00  03 00 00 00"));
}

TEST_F(AlarmPeers, LocalClearIsForwardedAndOutOfRangeClearIsNot) {
  TEST_GmsgPeer peer(8, ALARM_PEER_PORT);
  ASSERT_TRUE(peer.listening());
  GMSG_ADDRESS address = peer.address();
  U_ALARM_bAddPeer(&address);
  s_vDrain();
  auto clear = [](U32 slot) {
    auto* c = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
    c->header.Cmd = CMD_ID_CLEAR_ALARM;
    c->Priority = slot;
    T_ALARM_vHandleMessage(c);
  };
  // Sent first on purpose: if it were forwarded, the peer would receive it first, with E8 03 00 00
  // (1000) as the last word instead of 1C 00 00 00 (28).
  clear(1000);  // never forwarded
  clear(NAV_ARRIVAL_ALARM);  // a free slot: still forwarded
  GMSG_HEADER header = {};
  std::string body;
  ASSERT_TRUE(peer.receive(&header, &body));
  EXPECT_EQ(body, TEST_Hex("01 00 00 00  00 00 00 00  1C 00 00 00"));
}

TEST_F(AlarmPeers, PeerTableRefusesDuplicatesAndAFullTable) {
  GMSG_ADDRESS address = {};
  address.MsgAddressType = GMSG_ADDRESS_TYPE_SOCKET;
  for (U32 i = 0; i < 25; i++) {
    // Adds 20 to 44 to the top byte, which gives 25 different addresses, five more than the table
    // holds.
    address.uAddr.Socket.u32Address = TEST_NET_u32Loopback() + (0x01000000u * (20 + i));
    U_ALARM_bAddPeer(&address);
    U_ALARM_bAddPeer(&address);
  }
  s_vDrain();
  GMSG_ADDRESS peers[32];
  EXPECT_EQ(T_ALARM_u32Peers(peers, 32), 20u);
  // The requests carried port 0, so the port found here was filled in by the alarm task.
  for (U32 i = 0; i < 20; i++) EXPECT_EQ(peers[i].uAddr.Socket.u32Port, 50752u);
  // A disconnect removes its address.
  auto* d = static_cast<MSG_GMSG_DISCONNECT*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GMSG_DISCONNECT)));
  d->Header.Cmd = CMD_ID_GMSG_DISCONNECT;
  d->Mailbox = M_ALARM;
  d->Address = peers[4];
  T_ALARM_vHandleMessage(d);
  EXPECT_EQ(T_ALARM_u32Peers(nullptr, 0), 19u);
}

}  // namespace
