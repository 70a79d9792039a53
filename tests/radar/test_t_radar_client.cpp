// The radar client: finding and following the master through the three situations of the
// network tick, the settings mirrored from the master and the local changes sent to it, the
// stream frames turned into the data task's messages, and timed transmission. The master's
// advertisement, the unit's address, ports and group, the sends and the data task's mailbox are
// recording doubles; the view task's transmission calls are real, checked by the menu entries
// they post and the standby message; the network tick and the clock are driven by the test.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "net/t_sudp_in.h"
#include "radar/radar_msgs.h"
#include "radar/t_radar_client.h"
#include "radar/radar_seams.h"
#include "radar/t_radar.h"
#include "radar/t_radar_overlay.h"
#include "support/service_fixture.h"
#include "ui/menu/u_menu.h"

namespace {

struct Request {
  U32 address, port, flag, mac;
};
struct Change {
  U32 address, port, id, value;
};

// The advertisement the double answers with ("" = none) and this unit's state.
std::string g_server, g_group, g_own = "10.0.0.2";
bool g_master = false;
U32 g_nowMs = 50000;
std::vector<Request> g_requests;
std::vector<Change> g_changes;
std::vector<std::pair<std::string, bool>> g_groupCalls;
std::vector<bool> g_portCalls;
std::vector<SEMA> g_signals;
std::vector<std::pair<CMD_ID, U32>> g_posted;  // command and spoke position or sector start

BOOLEAN Find(char acServer[16], char acGroup[16], U32* pState) {
  if (g_server.empty()) return FALSE;
  std::snprintf(acServer, 16, "%s", g_server.c_str());
  std::snprintf(acGroup, 16, "%s", g_group.c_str());
  *pState = 3;
  return TRUE;
}
// This unit's "eth0" address, first octet in the first byte.
BOOLEAN Own(void* pAddress, const char* pcDevice) {
  EXPECT_STREQ(pcDevice, "eth0");
  in_addr a = {};
  if (g_own.empty() || inet_pton(AF_INET, g_own.c_str(), &a) != 1) return FALSE;
  std::memcpy(pAddress, &a.s_addr, 4);
  return TRUE;
}
BOOLEAN Master(void) { return g_master ? TRUE : FALSE; }
U32 MasterAddress(void) { return 0x0200000A; }
// The client's mailbox on its port, registered (true) or unregistered (false).
BOOLEAN PortOn(MBOX mbox, RESOURCE, SEMA, GMSG_MAP_INFO*, U16 u16Port) {
  EXPECT_EQ(mbox, M_RADAR_CLIENT);
  EXPECT_EQ(u16Port, RADAR_CLIENT_PORT);
  g_portCalls.push_back(true);
  return TRUE;
}
BOOLEAN PortOff(MBOX mbox) {
  EXPECT_EQ(mbox, M_RADAR_CLIENT);
  g_portCalls.push_back(false);
  return TRUE;
}
BOOLEAN Group(MBOX mbox, const char* pc, U32 u32Port, BOOLEAN b) {
  EXPECT_EQ(mbox, M_RADAR_CLIENT);
  EXPECT_EQ(u32Port, RADAR_MULTICAST_PORT);
  g_groupCalls.emplace_back(pc, b != 0);
  return TRUE;
}
// The registrations and setting changes to the master, from the client's mailbox.
BOOLEAN Send(MBOX mbox, const GMSG_ADDRESS* p, GMSG_ID_TYPE eId, const G_DATA_TYPE* pType, void* pData, U64) {
  EXPECT_EQ(mbox, M_RADAR_CLIENT);
  if (eId == GMSG_ID_RADAR_REQUEST_DATA) {
    EXPECT_EQ(pType, &DT_RADAR_REQUEST_DATA);
    const auto* r = static_cast<const radarRequestDataType*>(pData);
    g_requests.push_back({p->uAddr.Socket.u32Address, p->uAddr.Socket.u32Port, r->registerFlag, r->u32MacAddress});
    return TRUE;
  }
  EXPECT_EQ(eId, GMSG_ID_RADAR_SETTING_CHANGE);
  EXPECT_EQ(pType, &DT_RADAR_SETTING_CHANGE);
  const auto* c = static_cast<const RADAR_SETTING_CHANGE*>(pData);
  EXPECT_EQ(c->Cmd, CMD_ID_RADAR_SETTING_CHANGE);
  g_changes.push_back({p->uAddr.Socket.u32Address, p->uAddr.Socket.u32Port, c->FourCharId, c->dbValue});
  return TRUE;
}
ERC Signal(SEMA s) {
  g_signals.push_back(s);
  return 0;
}
U32 NowMs(void) { return g_nowMs; }
ERC Post(MBOX mbox, void* pMessage, PRIORITY, SEMA) {
  EXPECT_EQ(mbox, M_RADAR_DATA);
  const auto* h = static_cast<GENERIC_MESSAGE*>(pMessage);
  U32 a = h->Cmd == CMD_ID_RADAR_DATA ? static_cast<MSG_RADAR_DATA*>(pMessage)->u32SweepPosition
                                      : static_cast<MSG_SECTOR_BLANK_DATA*>(pMessage)->u32SectorBlankStart;
  g_posted.emplace_back(h->Cmd, a);
  H_MEMORY_vFree(pMessage);
  return 0;
}

RADAR_SEAMS MakeSeams() {
  RADAR_SEAMS s = {};
  s.T_SLP_CLIENT_bFindRadarMasterService = Find;
  s.GSOCKET_bGetLocalAddress = Own;
  s.T_SLP_CLIENT_bIsRadarMaster = Master;
  s.T_SLP_CLIENT_u32RadarMasterAddress = MasterAddress;
  s.U_GMSG_bRegisterMailbox = PortOn;
  s.U_GMSG_bUnregisterMailbox = PortOff;
  s.T_SLP_CLIENT_bRegisterForRadarMulticast = Group;
  s.U_GMSG_bSendMsgNoReply = Send;
  s.L_SEMA_Signal = Signal;
  s.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = NowMs;
  s.L_MBOX_Send = Post;
  return s;
}
const RADAR_SEAMS kSeams = MakeSeams();

// The entries the radar asked the menus to add since the last look, by their English titles:
// a start of transmission offers "Stop Radar Transmission", a stop "Start Transmission" (the
// test reads the menu task's mailbox).
std::vector<std::string> MenuEntries(void) {
  std::vector<std::string> titles;
  while (void* m = L_MBOX_Receive(M_MENU)) {
    if (static_cast<GENERIC_MESSAGE*>(m)->Cmd == CMD_ID_REGISTER_MENU_ITEM)
      titles.emplace_back(static_cast<MSG_ADD_MENU_ITEM*>(m)->descriptor.pMenuName[0]);
    H_MEMORY_vDumpMail(m);
  }
  return titles;
}
bool Offered(const std::vector<std::string>& titles, const char* pcTitle) {
  for (const std::string& t : titles)
    if (t == pcTitle) return true;
  return false;
}

U32 Bits(float f) {
  U32 u;
  std::memcpy(&u, &f, 4);
  return u;
}
U32 Item(const char (&id)[5]) {
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}
float ItemF(const char (&id)[5]) {
  float v = -1;
  H_DATABASE_bFetchFloat(FCID(id), &v, nullptr, nullptr);
  return v;
}
constexpr U32 kMasterIp = 0x0500000A;  // 10.0.0.5, first octet in the lowest byte

class RadarClient : public testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    RADAR_vSetSeams(&kSeams);
    // The menu entries the radar posts come to the menu task's mailbox, which the test reads.
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x123456, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CVEW"), 40, P_NORMAL);
    T_RADAR_CLIENT_vInit(FALSE);
    g_server = "10.0.0.5";
    g_group = "239.1.0.5";
    g_own = "10.0.0.2";
    g_master = false;
    g_nowMs = 50000;
    Clear();
  }
  void TearDown() override {
    T_RADAR_CLIENT_vInit(FALSE);
    T_RADAR_vLoadStandbyMessageLayer(FALSE);
    T_RADAR_vLoadSimMessageLayer(FALSE);
    MenuEntries();
    RADAR_vSetSeams(nullptr);
  }
  static void Clear() {
    g_requests.clear();
    g_changes.clear();
    g_groupCalls.clear();
    g_portCalls.clear();
    g_signals.clear();
    g_posted.clear();
    MenuEntries();
  }
  static void Run(U32 state) {
    H_DATABASE_bUpdateValueU32(FCID("CCST"), state, P_NORMAL);
    GENERIC_MESSAGE m = {};
    m.Cmd = CMD_ID_RUN_SYSTEM;
    T_RADAR_CLIENT_vHandleMessage(&m);
  }
  static void Tick() { T_RADAR_CLIENT_vHandleTimer(SEMA_TIMER_RADAR_CLIENT_HB); }
  static void FromMaster(const char (&id)[5], U32 v) {
    RADAR_SETTING_CHANGE c = {CMD_ID_RADAR_SETTING_CHANGE, FCID(id), v, TRUE};
    T_RADAR_CLIENT_vHandleSetting(&c);
  }
  static void Notice(const char (&id)[5], U32 v) {
    MESSAGE_NEW_DATA m = {};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = FCID(id);
    m.dbValue = DB_VALUE_U32(v);
    m.bValid = TRUE;
    T_RADAR_CLIENT_vHandleMessage(&m);
  }
  // Joined and registered with the master 10.0.0.5, whose radar is a model 6 pulse scanner.
  static void Following() {
    Run(3);
    Tick();
    FromMaster("SRMC", 6);
    Clear();
  }
  static std::vector<U8> Spoke(U8 number) {
    // '{' frame of one spoke of 8 samples (4 bytes): spokes in byte 37, samples 38-39, spokes a
    // turn 40-41, the spoke number 42-43 (little-endian).
    std::vector<U8> f(44 + 4, 0);
    f[0] = '{';
    f[37] = 1;
    f[38] = 8;
    f[41] = 4;  // 1024
    f[42] = number;
    return f;
  }
};

TEST_F(RadarClient, TheThreeSituationsOfTheNetworkTick) {
  Run(3);
  // 1: found, port registered, group joined; nothing sent to the master yet.
  EXPECT_TRUE(T_RADAR_CLIENT_bJoined());
  EXPECT_FALSE(T_RADAR_CLIENT_bSynced());
  EXPECT_EQ(T_RADAR_CLIENT_u32ServerIp(), kMasterIp);
  EXPECT_EQ(g_portCalls, std::vector<bool>{true});
  ASSERT_EQ(g_groupCalls.size(), 1u);
  EXPECT_EQ(g_groupCalls[0], std::make_pair(std::string("239.1.0.5"), true));
  EXPECT_TRUE(g_requests.empty());
  EXPECT_TRUE(T_RADAR_CLIENT_bTimerRunning(SEMA_TIMER_RADAR_CLIENT_HB));
  EXPECT_EQ(T_RADAR_CLIENT_u32TimerDelay(SEMA_TIMER_RADAR_CLIENT_HB), 10000u);
  // 2: the registration {1, "SMAC"} to the master's port 50112, then situation 3 finds no change.
  Tick();
  ASSERT_EQ(g_requests.size(), 1u);
  EXPECT_EQ(g_requests[0].address, kMasterIp);
  EXPECT_EQ(g_requests[0].port, 50112u);
  EXPECT_EQ(g_requests[0].flag, 1u);
  EXPECT_EQ(g_requests[0].mac, 0x123456u);
  EXPECT_TRUE(T_RADAR_CLIENT_bSynced());
  EXPECT_EQ(g_groupCalls.size(), 1u);
  Tick();
  EXPECT_EQ(g_requests.size(), 1u) << "registered once";
  // 3: the advertisement goes: unregistration, port and group left, restart offered at the next find.
  g_server.clear();
  Tick();
  ASSERT_EQ(g_requests.size(), 2u);
  EXPECT_EQ(g_requests[1].flag, 0u);
  EXPECT_EQ(g_portCalls.back(), false);
  EXPECT_EQ(g_groupCalls.back(), std::make_pair(std::string("239.1.0.5"), false));
  EXPECT_FALSE(T_RADAR_CLIENT_bJoined());
  EXPECT_EQ(T_RADAR_CLIENT_u32ServerIp(), 0u);
  Tick();
  EXPECT_TRUE(g_signals.empty()) << "no master: nothing offered";
  g_server = "10.0.0.5";
  Tick();
  EXPECT_EQ(g_signals, std::vector<SEMA>{SEMA_RADAR_RESTART_TRANSMIT});
  EXPECT_TRUE(T_RADAR_CLIENT_bJoined());
}

TEST_F(RadarClient, TheGroupOfAFreshLookUpChangingDropsTheMaster) {
  Following();
  g_group = "239.1.0.9";
  Tick();
  EXPECT_FALSE(T_RADAR_CLIENT_bJoined());
  ASSERT_EQ(g_requests.size(), 1u);
  EXPECT_EQ(g_requests[0].flag, 0u);
  Tick();
  EXPECT_EQ(g_groupCalls.back(), std::make_pair(std::string("239.1.0.9"), true));
}

TEST_F(RadarClient, OnTheMasterNeitherRegistrationNorJoinAndTheRestartAtMostOnce) {
  g_master = true;
  Run(3);
  Tick();
  EXPECT_TRUE(g_requests.empty());
  EXPECT_TRUE(g_groupCalls.empty());
  EXPECT_TRUE(g_signals.empty()) << "no earlier master";
  EXPECT_EQ(T_RADAR_CLIENT_u32ServerIp(), 0x0200000Au);
  // A client of another master that becomes master itself: dropped, then one restart signal.
  T_RADAR_CLIENT_vInit(FALSE);
  g_master = false;
  Following();
  g_master = true;
  Tick();  // situation 3: this unit became master
  EXPECT_FALSE(T_RADAR_CLIENT_bJoined());
  Tick();
  Tick();
  EXPECT_EQ(g_signals, std::vector<SEMA>{SEMA_RADAR_RESTART_TRANSMIT});
}

TEST_F(RadarClient, AdvertisementsThatAreNoMaster) {
  struct Case {
    const char* server;
    const char* group;
  };
  const Case cases[] = {
      {"10.0.0.2", "239.1.0.2"},   // this unit's own address
      {"10.0.0.256", "239.1.0.5"}, // malformed address
      {"10.0.0", "239.1.0.5"},     {"10.0.0.5", "10.1.0.5"},  // group not multicast
      {"10.0.0.5", "239.1.0"},     {"1a.0.0.5", "239.1.0.5"},
  };
  Run(3);
  for (const Case& c : cases) {
    T_RADAR_CLIENT_vInit(FALSE);
    Clear();
    g_server = c.server;
    g_group = c.group;
    Run(3);
    Tick();
    EXPECT_FALSE(T_RADAR_CLIENT_bJoined()) << c.server << " " << c.group;
    EXPECT_TRUE(g_groupCalls.empty()) << c.server;
    EXPECT_TRUE(g_requests.empty()) << c.server;
  }
}

TEST_F(RadarClient, NoOwnAddressShowsATransmittingRadarAsNotPresent) {
  Following();
  // Leave the group first (advertisement gone), then lose the address while transmitting.
  FromMaster("CRXM", 1);
  g_server.clear();
  Tick();
  g_own.clear();
  Clear();
  Tick();
  EXPECT_TRUE(Offered(MenuEntries(), "Start Transmission")) << "transmission stopped";
  EXPECT_EQ(Item("CRXM"), 0u);
  EXPECT_EQ(Item("CRSE"), 0u);
  EXPECT_EQ(Item("IRDR"), 0u);
}

TEST_F(RadarClient, ModelCodesFromTheMaster) {
  Following();
  FromMaster("SRMC", 0);
  EXPECT_EQ(Item("SRMC"), 6u) << "0 changes nothing";
  EXPECT_TRUE(g_requests.empty());
  FromMaster("CRXT", 1);  // arms the timed-transmission timer
  ASSERT_TRUE(T_RADAR_CLIENT_bTimerRunning(SEMA_TIMER_RADAR_CLIENT_XMIT));
  FromMaster("SRMC", 83);
  ASSERT_EQ(g_requests.size(), 1u);
  EXPECT_EQ(g_requests[0].flag, 0u);
  EXPECT_EQ(g_requests[0].address, kMasterIp);
  EXPECT_EQ(g_groupCalls.back(), std::make_pair(std::string("239.1.0.5"), false));
  EXPECT_FALSE(T_RADAR_CLIENT_bTimerRunning(SEMA_TIMER_RADAR_CLIENT_XMIT));
  EXPECT_FALSE(T_RADAR_CLIENT_bTimerRunning(SEMA_TIMER_RADAR_CLIENT_HB));
  EXPECT_FALSE(T_RADAR_CLIENT_bRunSystem());
  Notice("CRGN", 17);
  EXPECT_TRUE(g_changes.empty()) << "the client's work ended";
}

TEST_F(RadarClient, ALocalGainEqualToTheMastersIsNotSentAnotherOnceAndTheEchoNotAgain) {
  Following();
  FromMaster("CRGN", 90);
  EXPECT_EQ(Item("CRGN"), 90u);
  Notice("CRGN", 90);  // the notice of the master's own write
  EXPECT_TRUE(g_changes.empty());
  Notice("CRGN", 40);
  ASSERT_EQ(g_changes.size(), 1u);
  EXPECT_EQ(g_changes[0].address, kMasterIp);
  EXPECT_EQ(g_changes[0].port, 50112u);
  EXPECT_EQ(g_changes[0].id, FCID("CRGN"));
  EXPECT_EQ(g_changes[0].value, 40u);
  FromMaster("CRGN", 40);  // the echo
  Notice("CRGN", 40);
  EXPECT_EQ(g_changes.size(), 1u);
  // Floats compare as floats; "SRMC" is never forwarded.
  Notice("CRRG", Bits(0.125f));
  EXPECT_EQ(g_changes.size(), 1u) << "the copy is the default 0.125";
  Notice("CRRG", Bits(0.25f));
  Notice("SRMC", 10);
  ASSERT_EQ(g_changes.size(), 2u);
  EXPECT_EQ(g_changes[1].value, Bits(0.25f));
}

TEST_F(RadarClient, NothingIsSentWhileTheMastersRadarIsNotAPulseRadar) {
  Run(3);
  Tick();
  Notice("CRGN", 40);
  EXPECT_TRUE(g_changes.empty()) << "model code 0";
}

TEST_F(RadarClient, SettingsFromTheMaster) {
  Following();
  FromMaster("CRSE", 10);
  EXPECT_EQ(Item("CRSE"), 10u);
  EXPECT_EQ(Item("IRDR"), 10u);
  FromMaster("SRPP", Bits(360.0f));
  EXPECT_EQ(ItemF("SRPP"), 0.0f);
  FromMaster("CRRG", Bits(0.75f));
  EXPECT_EQ(ItemF("CRRG"), 0.75f);
  FromMaster("SG03", 77);
  EXPECT_EQ(Item("SG03"), 77u);
  FromMaster("SRSB", 100);
  EXPECT_TRUE(g_posted.empty()) << "one limit";
  FromMaster("SRSE", 200);
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0], std::make_pair(CMD_ID_SECTOR_BLANK_DATA, 100u));
  H_DATABASE_bUpdateValueU32(FCID("QQQQ"), 5, P_NORMAL);
  FromMaster("QQQQ", 9);
  EXPECT_EQ(Item("QQQQ"), 5u) << "not an item of the list";
  EXPECT_TRUE(g_changes.empty());
}

TEST_F(RadarClient, TransmissionFromTheMaster) {
  Following();
  MenuEntries();
  FromMaster("CRXM", 1);
  EXPECT_EQ(Item("CRXM"), 1u);
  EXPECT_EQ(T_RADAR_CLIENT_u32TransmissionReceived(), g_nowMs);
  EXPECT_TRUE(Offered(MenuEntries(), "Stop Radar Transmission")) << "transmission started";
  FromMaster("CRXM", 0);
  EXPECT_EQ(Item("CRXM"), 0u);
  EXPECT_EQ(T_RADAR_CLIENT_u32TransmissionReceived(), 0u);
  // The pause 0: timed transmission on, no timer.
  FromMaster("SRTP", 0);
  FromMaster("CRXT", 1);
  EXPECT_FALSE(T_RADAR_CLIENT_bTimerRunning(SEMA_TIMER_RADAR_CLIENT_XMIT));
  EXPECT_EQ(Item("CRXT"), 1u);
  FromMaster("CRXT", 0);
  // With a pause: the timer alternates, the standby message follows.
  FromMaster("SRTP", 20);
  FromMaster("SRTR", 15);
  FromMaster("CRXT", 1);
  ASSERT_TRUE(T_RADAR_CLIENT_bTimerRunning(SEMA_TIMER_RADAR_CLIENT_XMIT));
  EXPECT_EQ(T_RADAR_CLIENT_u32TimerDelay(SEMA_TIMER_RADAR_CLIENT_XMIT), 15000u);
  ASSERT_FALSE(T_RADAR_OVERLAY_bStandbyShown());
  T_RADAR_CLIENT_vHandleTimer(SEMA_TIMER_RADAR_CLIENT_XMIT);
  EXPECT_EQ(T_RADAR_CLIENT_u32TimerDelay(SEMA_TIMER_RADAR_CLIENT_XMIT), 20000u);
  EXPECT_TRUE(T_RADAR_OVERLAY_bStandbyShown()) << "the standby message while the scanner rests";
  T_RADAR_CLIENT_vHandleTimer(SEMA_TIMER_RADAR_CLIENT_XMIT);
  EXPECT_EQ(T_RADAR_CLIENT_u32TimerDelay(SEMA_TIMER_RADAR_CLIENT_XMIT), 15000u);
  EXPECT_FALSE(T_RADAR_OVERLAY_bStandbyShown()) << "gone when it transmits again";
}

TEST_F(RadarClient, StreamFrames) {
  Following();
  const std::vector<U8> f = Spoke(3);
  g_nowMs = 61000;
  T_RADAR_CLIENT_vHandleStreamFrame(f.data(), static_cast<U32>(f.size()));
  EXPECT_TRUE(g_posted.empty()) << "view 40 is no radar view";
  EXPECT_EQ(T_RADAR_CLIENT_u32TransmissionReceived(), 61000u);
  Notice("CVEW", 160);
  const std::vector<U8> g = Spoke(4);
  T_RADAR_CLIENT_vHandleStreamFrame(g.data(), static_cast<U32>(g.size()));
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0], std::make_pair(CMD_ID_RADAR_DATA, 4u));
  // A frame one byte shorter than its header says is dropped.
  T_RADAR_CLIENT_vHandleStreamFrame(g.data(), static_cast<U32>(g.size() - 1));
  EXPECT_EQ(g_posted.size(), 1u);
  // The sector report, shifted by the heading-line copy; '&' and other frames dropped.
  FromMaster("SRHA", 0);
  const U8 sector[] = {'#', 0x9C, 0x00, 0x64, 0x00, 0xC8, 0x0D};
  T_RADAR_CLIENT_vHandleStreamFrame(sector, sizeof sector);
  const U8 other[] = {'#', 0x9A, 0};
  T_RADAR_CLIENT_vHandleStreamFrame(other, sizeof other);
  const U8 amp[] = {'&', 0x20, 0};
  T_RADAR_CLIENT_vHandleStreamFrame(amp, sizeof amp);
  const U8 odd[] = {'!'};
  T_RADAR_CLIENT_vHandleStreamFrame(odd, sizeof odd);
  ASSERT_EQ(g_posted.size(), 2u);
  EXPECT_EQ(g_posted[1].first, CMD_ID_SECTOR_BLANK_DATA);
}

TEST_F(RadarClient, ThirtySilentSecondsWhileTransmittingInARadarViewRejoinOnce) {
  Following();
  Tick();  // registered
  Notice("CVEW", 57);
  FromMaster("CRXM", 1);  // reception time 50,000
  g_groupCalls.clear();
  g_nowMs = 80000;
  Tick();
  EXPECT_TRUE(g_groupCalls.empty()) << "30 s exactly";
  g_nowMs = 80001;
  Tick();
  ASSERT_EQ(g_groupCalls.size(), 2u);
  EXPECT_FALSE(g_groupCalls[0].second);
  EXPECT_TRUE(g_groupCalls[1].second);
  EXPECT_EQ(T_RADAR_CLIENT_u32TransmissionReceived(), 80001u);
  g_nowMs = 90000;
  Tick();
  EXPECT_EQ(g_groupCalls.size(), 2u) << "once per 30 s";
  // Out of the radar views nothing is rejoined.
  Notice("CVEW", 40);
  g_nowMs = 200000;
  Tick();
  EXPECT_EQ(g_groupCalls.size(), 2u);
}

TEST_F(RadarClient, OtherRunStatesIgnoreTheNetwork) {
  Run(4);
  EXPECT_FALSE(T_RADAR_CLIENT_bRunSystem());
  EXPECT_FALSE(T_RADAR_CLIENT_bTimerRunning(SEMA_TIMER_RADAR_CLIENT_HB));
  EXPECT_TRUE(g_groupCalls.empty());
  auto* pBody = static_cast<U8*>(H_MEMORY_pvMalloc(48));
  std::memset(pBody, 0, 48);
  pBody[0] = '{';
  MSG_SUDP_IN_RECEIVE m = {};
  m.header.Cmd = CMD_ID_SUDP_IN_RECEIVE;
  m.cpMessageBody = pBody;
  m.u32MessageLength = 48;
  T_RADAR_CLIENT_vHandleMessage(&m);  // the body is freed (ASan would tell)
  EXPECT_EQ(m.cpMessageBody, nullptr);
  EXPECT_EQ(T_RADAR_CLIENT_u32TransmissionReceived(), 0u);
}

}  // namespace
