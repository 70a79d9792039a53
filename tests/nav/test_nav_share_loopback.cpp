// Waypoint sharing between this unit's navigation mailbox (the real network message tasks on
// 127.0.0.1:50816) and a peer double on 127.0.0.3:50816 that speaks the protocol with bodies
// written by hand. Run in a network namespace of its own when the process may.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/net/u_gmsg.h"
#include "core/net/u_networkdest.h"
#include "nav/task/t_nav.h"
#include "nav/exchange/t_nav_network.h"
#include "nav/exchange/t_nav_share.h"
#include "nav/store/t_nav_twr.h"
#include "support/gmsg_net.h"
#include "support/gmsg_testing.h"
#include "support/nav_doubles.h"
#include "support/nav_seams_table.h"
#include "support/nav_peer.h"
#include "support/service_fixture.h"

namespace {

// A waypoint of a peer's bank as the other tasks read it: copied under the store's lock (the
// network task writes the banks under it).
WAYPOINT s_BankWaypoint(int nBank, int nSlot) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  const WAYPOINT w = T_NAV_TWR_pBank(nBank)[nSlot];
  L_MUTEX_Unlock(RES_NAV_DATA);
  return w;
}

class PrivateNetwork : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string why;
    if (!TEST_NET_bPrivateNetwork(&why)) printf("note: %s\n", why.c_str());
    setenv("TOLVIN_NETIF", "lo", 1);
  }
};
const auto* const s_environment = ::testing::AddGlobalTestEnvironment(new PrivateNetwork);

const U32 kUnit = htonl(INADDR_LOOPBACK);

BOOLEAN s_ownAddress(void* p, const char* device) {
  if (std::strcmp(device, "eth0") != 0) return FALSE;
  std::memcpy(p, &kUnit, 4);
  return TRUE;
}
NAV_SEAMS s_addressSeams(void) {
  NAV_SEAMS seams{};
  seams.GSOCKET_bGetLocalAddress = s_ownAddress;
  return seams;
}

std::string s_request(U32 flag) { return TEST_LE32(1) + TEST_LE32(flag) + TEST_LE32(0); }
std::string s_status(U32 status, U32 id) { return TEST_LE32(1) + TEST_LE32(status) + TEST_LE32(id) + TEST_LE64(0); }
// A saved waypoint "PEER" at (16, -2), 28 bytes.
const char* const kRecordHex =
    "01 05 00 00 00 00 00 00 10 00 00 00 FE FF FF FF 50 45 45 52 00 00 00 00 00 00 00 00";

size_t s_count(const std::vector<NavPeerMessage>& ms, U32 id) {
  size_t n = 0;
  for (const NavPeerMessage& m : ms) n += m.header.u32MsgId == id ? 1 : 0;
  return n;
}
const NavPeerMessage* s_last(const std::vector<NavPeerMessage>& ms, U32 id) {
  const NavPeerMessage* found = nullptr;
  for (const NavPeerMessage& m : ms)
    if (m.header.u32MsgId == id) found = &m;
  return found;
}

int s_destinations(void) {
  int n = 0;
  U32 index = 0, user = 0;
  while (U_NETWORKDEST_gapNext(T_NAV_SHARE_pvDestinations(), &index, &user) != nullptr) n++;
  return n;
}

// The navigation mailbox's messages handed to the handlers, as the task loop does.
class NavShareLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_DOUBLES_vFreshStore();
    TEST_GMSG_vStartTasks(false);
    T_NAV_NETWORK_vReset();
    TEST_NAV_vAddSeams(s_addressSeams());
    // The real message layer: none of its calls doubled.
    TEST_NAV_vDropSeams([] {
      NAV_SEAMS s{};
      s.U_GMSG_bSendMsgNoReply = U_GMSG_bSendMsgNoReply;
      s.U_GMSG_bRequest = U_GMSG_bRequest;
      s.U_GMSG_bReplyWithStatus = U_GMSG_bReplyWithStatus;
      s.U_GMSG_bDisconnect = U_GMSG_bDisconnect;
      return s;
    }());
    T_NAV_SHARE_vReset();
    H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, 2);
    ASSERT_TRUE(U_GMSG_bRegisterMailbox(M_NAV, RES_NAV, SEMA_GMSG_NAV, s_NAV_MsgMapInfo, NAV_NETWORK_PORT));
    T_NAV_SHARE_vStart();
    m_pump = std::thread([this] {
      while (!m_stop) {
        void* p = L_MBOX_ReceiveWaitTicks(M_NAV, 50);
        if (p == nullptr) continue;
        if (static_cast<GENERIC_MESSAGE*>(p)->Cmd == CMD_ID_GMSG_RECEIVE)
          U_GMSG_bHandleReceive(static_cast<MSG_GMSG_RECEIVE*>(p));
        H_MEMORY_vDumpMail(p);
      }
    });
  }
  void TearDown() override {
    m_stop = true;
    m_pump.join();
    U_GMSG_bUnregisterMailbox(M_NAV);
    T_NAV_SHARE_vReset();
    T_NAV_NETWORK_vReset();
    TEST_NAV_vDropSeams(s_addressSeams());
  }
  std::atomic<bool> m_stop{false};
  std::thread m_pump;
};

TEST_F(NavShareLoopback, ThePeerRegistersIsServedRegistersBackAndUnregisters) {
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.pt = {100, 200};
  std::memcpy(w.sName, "OWN", 3);
  ASSERT_NE(T_NAV_u16WaypointAdd(&w, FALSE, FALSE), NAV_NO_INDEX);
  const int n = T_NAV_TWR_nGetMaxUsedWaypointIndex(0);
  NavPeer peer(3);
  ASSERT_TRUE(peer.listening());

  // The request {1, 0}: status 0x1A0000, the whole table as one add slice, a registration back.
  ASSERT_TRUE(peer.send(kUnit, GMSG_ID_NAV_REQUEST_DATA, GMSG_FLAG_REQUEST, s_request(1), 0x51));
  ASSERT_TRUE(TEST_WaitFor("status, slice and registration", [&] {
    const auto ms = peer.received();
    return s_count(ms, GMSG_ID_STATUS) == 1 && s_count(ms, GMSG_ID_NAV_RECEIVE_DATA) == 1 &&
           s_count(ms, GMSG_ID_NAV_REQUEST_DATA) == 1;
  }));
  auto ms = peer.received();
  const NavPeerMessage* status = s_last(ms, GMSG_ID_STATUS);
  ASSERT_EQ(status->body.size(), 20u);
  EXPECT_EQ(status->body.substr(0, 12), TEST_Hex("01 00 00 00 00 00 1A 00 01 00 1A 00"));
  EXPECT_EQ(status->header.__u64ReplyToken, 0x51u);
  const NavPeerMessage* slice = s_last(ms, GMSG_ID_NAV_RECEIVE_DATA);
  ASSERT_EQ(slice->body.size(), 20u + 28u * static_cast<size_t>(n));
  EXPECT_EQ(slice->body.substr(0, 20), TEST_LE32(1) + TEST_LE32(0) + TEST_LE32(0) + TEST_LE32(n) + TEST_LE32(n));
  const NavPeerMessage* back = s_last(ms, GMSG_ID_NAV_REQUEST_DATA);
  EXPECT_EQ(back->body, TEST_Hex("01 00 00 00 01 00 00 00 00 00 00 00"));
  EXPECT_EQ(back->header.u32MsgFlags & GMSG_FLAG_REQUEST, GMSG_FLAG_REQUEST);
  EXPECT_EQ(s_destinations(), 1);

  // Accepting it gives the peer a bank, which takes the peer's slice.
  ASSERT_TRUE(peer.send(kUnit, GMSG_ID_STATUS, GMSG_FLAG_REPLY, s_status(0x1A0000, GMSG_ID_NAV_REQUEST_DATA),
                        back->header.__u64ReplyToken));
  ASSERT_TRUE(TEST_WaitFor("a bank for the peer", [&] { return T_NAV_NETWORK_nGetPeer(peer.ip()) == 1; }));
  const std::string record = TEST_Hex(kRecordHex);
  ASSERT_TRUE(peer.send(kUnit, GMSG_ID_NAV_RECEIVE_DATA, 0,
                        TEST_LE32(1) + TEST_LE32(0) + TEST_LE32(7) + TEST_LE32(1) + TEST_LE32(1) + record,
                        GMSG_NO_REPLY_TOKEN));
  ASSERT_TRUE(TEST_WaitFor("the peer's waypoint stored",
                           [] { return s_BankWaypoint(1, 7).u8Status == NAV_KIND_SAVED; }));
  EXPECT_EQ(std::string(s_BankWaypoint(1, 7).sName), "PEER");

  // A change of the own table reaches the peer as a slice.
  std::memcpy(w.sName, "TWO", 3);
  const U16 slot = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
  ASSERT_NE(slot, NAV_NO_INDEX);
  ASSERT_TRUE(TEST_WaitFor("the change as a slice",
                           [&] { return s_count(peer.received(), GMSG_ID_NAV_RECEIVE_DATA) == 2; }));
  ms = peer.received();
  EXPECT_EQ(s_last(ms, GMSG_ID_NAV_RECEIVE_DATA)->body.substr(0, 20),
            TEST_LE32(1) + TEST_LE32(0) + TEST_LE32(slot) + TEST_LE32(1) + TEST_LE32(1));

  // Unregistering: status 0x1A0001, the bank freed, no destination left.
  ASSERT_TRUE(peer.send(kUnit, GMSG_ID_NAV_REQUEST_DATA, 0, s_request(0), GMSG_NO_REPLY_TOKEN));
  ASSERT_TRUE(TEST_WaitFor("the refusal", [&] { return s_count(peer.received(), GMSG_ID_STATUS) == 2; }));
  EXPECT_EQ(s_last(peer.received(), GMSG_ID_STATUS)->body.substr(4, 4), TEST_Hex("01 00 1A 00"));
  ASSERT_TRUE(TEST_WaitFor("the bank freed", [&] { return T_NAV_NETWORK_nGetPeer(peer.ip()) == -1; }));
  EXPECT_EQ(s_destinations(), 0);
  EXPECT_EQ(s_BankWaypoint(1, 7).u8Status, NAV_KIND_FREE);
}

}  // namespace
