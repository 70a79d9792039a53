// The ping task's transducer, cone-angle and CHIRP reactions: detected and selected
// transducers, the items of each kind, the local mask, the report to clients, the settings of
// the new row, and the group and stream moves that CHIRP causes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/net/gmsg.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "net/t_sudp_in.h"
#include "sonar/history/t_n_history.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping.h"
#include "sonar/sonar_seams.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_net.h"
#include "sonar/ping/t_n_ping_settings.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/ping/t_n_ping_transducer.h"
#include "sonar/ping/u_ping.h"
#include "support/service_fixture.h"

namespace {

constexpr U32 CLIENT = 0x0A00A8C0;  // 192.168.0.10 as carried in a socket address
constexpr U32 SERVER = 0x0A01A8C0;  // 192.168.1.10

// One captured send. sssvAtSend holds the "SSSV" value at the moment of the call, which lets a
// test prove the order of report and reset.
struct Report {
  U32 to, id, sssvAtSend;
};
std::vector<Report> s_aReports;
void s_Sleep(U32) {}
// Replaces the asynchronous send. It reads the body as a transducer change whatever the id, so
// another message type sent through this seam would need its own branch. The id in the body must
// match s_db_TransducerSelect, so the selection has to be updated before clients are told.
BOOLEAN s_NoWaitAsync(MBOX, const GMSG_ADDRESS* to, GMSG_ID_TYPE id, const G_DATA_TYPE*, void* d, U64, U32) {
  U32 sssv = 99;
  H_DATABASE_bFetchU32(FCID("SSSV"), &sssv, nullptr, nullptr);
  const auto* body = static_cast<const sonarTransducerChangeType*>(d);
  EXPECT_EQ(body->u32TransducerId, s_db_TransducerSelect);
  s_aReports.push_back({to->uAddr.Socket.u32Address, static_cast<U32>(id), sssv});
  return TRUE;
}

class PingTransducer : public testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  // Database and ping state are reset first, because both outlive a single test. The mailboxes are
  // emptied last, so mail queued by the setup itself cannot show up in a test's expectations.
  void SetUp() override {
    H_DATABASE_vInit();
    T_N_PING_vResetForTest();
    U_PING_vResetForTest();
    // Static because SONAR_vSetSeams is given its address and the table is used after SetUp has
    // returned.
    static SONAR_SEAMS s = {};
    s.L_CLOCK_Sleep = s_Sleep;
    s.U_GMSG_bSendMsgNoWaitAsync = s_NoWaitAsync;
    SONAR_vSetSeams(&s);
    s_aReports.clear();
    Set("CCST", STATE_NORMAL_RUN);
    Empty();
  }
  void TearDown() override {
    // The client lists sit in a global array; a node left behind would receive reports in the next
    // test and upset its count.
    for (auto& head : sonarSourcesArray) U_PING_vAllDeleteClientNodes(&head);
    SONAR_vSetSeams(nullptr);
    Empty();
  }
  // The array reference takes exactly four characters plus the terminating null, so an identifier
  // of another length does not compile.
  static void Set(const char (&id)[5], U32 v) { H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL); }
  // Returns dflt for an item that is missing or not valid. A test that expects 0xDEAD therefore
  // asserts that nobody has written the item since the database was initialised.
  static U32 Get(const char (&id)[5], U32 dflt = 0xDEAD) {
    U32 v = dflt;
    BOOLEAN bValid = FALSE;
    if (!H_DATABASE_bFetchU32(FCID(id), &v, &bValid, nullptr) || !bValid) return dflt;
    return v;
  }
  // Writes the item and hands its notice to the ping task's reaction.
  static void Notice(const char (&id)[5], U32 v) {
    // The item is stored before the reaction runs, so a reaction that reads the database sees the
    // same value as the notice carries. A failed ASSERT_TRUE leaves just this helper; the calling
    // test goes on.
    Set(id, v);
    DB_DATA_TYPE d;
    d.u32Val = v;
    ASSERT_TRUE(T_N_PING_bTransducerNewData(FCID(id), d)) << id;
  }
  // The stream memberships sent to the receiver: "+" join or "-" leave, group and port.
  static std::vector<std::string> Memberships() {
    std::vector<std::string> out;
    while (void* m = L_MBOX_Receive(M_SUDPIN)) {
      const auto* r = static_cast<const MSG_SUDP_IN_REGISTER*>(m);
      EXPECT_EQ(r->header.Cmd, CMD_ID_SUDP_IN_REGISTER);
      EXPECT_EQ(r->mailBox, static_cast<unsigned>(M_NETPING));
      EXPECT_EQ(r->isRaw, 1u);
      EXPECT_EQ(r->isMultiPacket, 1u);
      out.push_back((r->doRegister ? "+" : "-") + std::string(r->mcastAddress) + ":" + std::to_string(r->port) +
                    " k" + std::to_string(r->uiSourceType));
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }
  static void Empty() {
    while (void* m = L_MBOX_Receive(M_PING)) H_MEMORY_vDumpMail(m);
    // Called for its draining; the result is dropped, though the field checks inside still apply
    // to the discarded mail.
    Memberships();
  }
  // Marks the three kinds as not taken from a network source, which makes the unit count them as
  // its own.
  static void LocalKinds() {
    for (U16 k : {SONAR_SOURCE_2D, SONAR_SOURCE_DI, SONAR_SOURCE_SI})
      U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, k);
  }
  static void Server(U16 kind) {
    GMSG_ADDRESS a;
    GMSG_vMakeSocketAddress(&a, SERVER, PING_SERVICE_PORT);
    U_PING_vSetServerAddress(a, kind);
  }
};

TEST_F(PingTransducer, ANewTransducerInNormalRunPublishesItsKinds) {
  // "SMAC" and "ITXD" are written without a notice, so the "SSTS" reaction alone causes what is
  // checked below.
  Set("SMAC", 0x00123456);
  LocalKinds();
  Set("ITXD", 1);
  Notice("SSTS", 2);
  EXPECT_EQ(s_db_TransducerSelect, 2u);
  EXPECT_EQ(Get("YST1"), 2u);
  EXPECT_EQ(Get("YST2"), 2u);
  EXPECT_EQ(Get("YST3"), 2u);
  EXPECT_EQ(Get("ELPM"), 7u) << "2D, down-looking and side-looking from this unit";
  // A kind taken from the network does not count as provided.
  s_u32NetworkPingMask = 4;
  // The same row again is still processed, unlike a repeated "ITXD". Bits are 1 for 2D, 2 for
  // down-looking and 4 for side-looking: 7 without the network's 4 leaves 3.
  Notice("SSTS", 2);
  EXPECT_EQ(Get("ELPM"), 3u);
}

TEST_F(PingTransducer, DetectionNoticesThatRepeatOrReportNothingChangeNothing) {
  LocalKinds();
  Set("SSTS", 2);
  Notice("ITXD", 1);
  EXPECT_EQ(Get("YST1"), 2u);
  // The values 77, 5 and 9 are markers that no reaction would produce here; if one is gone, the
  // repeated notice was processed.
  Set("YST1", 77);
  Set("SSSV", 5);
  s_db_TransducerSelect = 9;
  Notice("ITXD", 1);  // the same transducer again
  EXPECT_EQ(Get("YST1"), 77u);
  EXPECT_EQ(Get("SSSV"), 5u);
  EXPECT_EQ(s_db_TransducerSelect, 9u);
  Notice("ITXD", 0);  // no transducer: only remembered
  EXPECT_EQ(Get("YST1"), 77u);
  EXPECT_EQ(s_db_TransducerSelect, 9u);
  // The 0 was stored as the last detection, so 1 now differs from it and row 2 is published over
  // the markers.
  Notice("ITXD", 1);  // 1 after 0 is news
  EXPECT_EQ(Get("YST1"), 2u);
  EXPECT_EQ(s_db_TransducerSelect, 2u);
}

// The first detection of a run is the transducer the unit was set up with: the display
// frequencies saved with it are kept over a restart (normal run and simulator, where the start
// reports a transducer by "ITXD" 1); a transducer detected later in the run is a new one.
TEST_F(PingTransducer, TheFirstDetectionOfARunKeepsTheSavedFrequencies) {
  for (const U32 state : {static_cast<U32>(STATE_NORMAL_RUN), static_cast<U32>(STATE_SIMULATION)}) {
    H_DATABASE_vInit();
    // Forgets earlier detections. Without this the second pass of the loop would treat its "ITXD"
    // 1 as a later detection and overwrite the saved frequencies.
    T_N_PING_vResetTransducerForTest();
    LocalKinds();
    Set("CCST", state);
    Set("SSTS", 15);
    s_db_TransducerSelect = 15;
    Set("SSSV", 0);
    // The value of "SDIF" is itself a four-character identifier. "SSF5" differs from the "SSF4"
    // that row 15 sets, so keeping and resetting can be told apart.
    Set("SDIF", FCID("SSF5"));
    Notice("ITXD", 1);
    EXPECT_EQ(Get("YST1"), 15u) << state;
    EXPECT_EQ(Get("SSSV"), 0u) << state;
    EXPECT_EQ(Get("SDIF"), FCID("SSF5")) << state;
    Notice("ITXD", 2);
    EXPECT_EQ(Get("SSSV"), 1u) << state << ": a transducer changed in the run takes its row's settings";
    EXPECT_EQ(Get("SDIF"), FCID("SSF4")) << state;
  }
}

TEST_F(PingTransducer, SettingsOfTheNewRow) {
  Set("ITXD", 1);
  // Expected settings for each row. A 0 in ssif or sdif and 0xDEAD in sssv or scft mean that the
  // item must stay unwritten; row 7 therefore changes none of them. sideRange tells whether "SSSR"
  // becomes valid.
  struct Case {
    U32 row, sssv, scft;
    FOURCHARID ssif, sdif;
    bool sideRange;
  };
  const Case cases[] = {
      {1, 1, 13, 0, 0, false},           {2, 1, 13, FCID("SSF4"), 0, true}, {34, 1, 13, FCID("SSF4"), 0, true},
      {15, 1, 13, 0, FCID("SSF4"), false}, {19, 0, 11, 0, 0, false},        {20, 0, 12, 0, 0, false},
      {26, 1, 13, FCID("SSF1"), FCID("SSF1"), true}, {33, 1, 13, 0, FCID("SSF1"), false},
      {7, 0xDEAD, 0xDEAD, 0, 0, false},
  };
  for (const Case& c : cases) {
    // A fresh database for each row; otherwise a setting written for the previous row would pass
    // for one of this row.
    H_DATABASE_vInit();
    Set("CCST", STATE_NORMAL_RUN);
    Set("ITXD", 1);
    s_db_TransducerSelect = 0;
    Notice("SSTS", c.row);
    EXPECT_EQ(Get("SSSV"), c.sssv) << c.row;
    EXPECT_EQ(Get("SCFT"), c.scft) << c.row;
    EXPECT_EQ(Get("SSIF", 0), c.ssif) << c.row;
    EXPECT_EQ(Get("SDIF", 0), c.sdif) << c.row;
    float sssr = 0.0f;
    BOOLEAN bValid = FALSE;
    H_DATABASE_bFetchFloat(FCID("SSSR"), &sssr, &bValid, nullptr);
    EXPECT_EQ(bValid != FALSE, c.sideRange) << c.row;
    if (c.sideRange) {
      EXPECT_FLOAT_EQ(sssr, 30.0f) << "30 m outside the domestic models";
    }
  }
  // In playback a new row leaves the settings alone.
  H_DATABASE_vInit();
  // Row 19 gives "SSSV" 0 in normal run, so the untouched 0xDEAD below shows that playback skipped
  // the settings.
  Set("CCST", STATE_PLAYBACK);
  Set("ITXD", 1);
  Notice("SSTS", 19);
  EXPECT_EQ(Get("SSSV"), 0xDEADu);
}

TEST_F(PingTransducer, ClientsGetTheReportBeforeTheRowsSettings) {
  LocalKinds();
  Set("ITXD", 1);
  // Row 19 resets "SSSV" to 0. The 5 stored here is what the send must still see if the report
  // goes out first.
  Set("SSSV", 5);
  U_PING_vAddClientNode(&sonarSourcesArray[SONAR_SOURCE_DI], CLIENT);
  Notice("SSTS", 19);
  ASSERT_EQ(s_aReports.size(), 1u);
  EXPECT_EQ(s_aReports[0].to, CLIENT);
  EXPECT_EQ(s_aReports[0].id, static_cast<U32>(GMSG_ID_SONAR_TRANSDUCER_CHANGE));
  EXPECT_EQ(s_aReports[0].sssvAtSend, 5u) << "sent before the reset";
  EXPECT_EQ(Get("SSSV"), 0u);
}

TEST_F(PingTransducer, SimulationPublishesTheDefaultTransducer) {
  Set("CCST", STATE_SIMULATION);
  Set("ITXD", 1);
  // Row 0 selects nothing, so simulation falls back to the default, 15. That row has no
  // side-looking kind, hence "YST3" 0 below.
  Notice("SSTS", 0);
  const U32 t = S_TRANSDUCER_u32GetDefaultTransducer();
  ASSERT_EQ(t, 15u);
  EXPECT_EQ(Get("YST1"), 15u);
  EXPECT_EQ(Get("YST2"), 15u);
  EXPECT_EQ(Get("YST3"), 0u);
  EXPECT_EQ(Get("ELPM"), 0xDEADu) << "the local mask is not rebuilt in simulation";
  // A side-looking transducer without a down-looking kind serves both imaging items.
  Notice("SSTS", 9);
  EXPECT_EQ(Get("YST3"), 9u);
  EXPECT_EQ(Get("YST2"), 9u);
}

TEST_F(PingTransducer, ConeAngleAndTheLocal2DChirpChooseCsf2) {
  // The same cone can give different results by row: cone 1 is 170 on row 30 but 200 on row 32.
  // CHIRP lifts row 30 from 170 to 200.
  struct Case {
    U32 row, cone;
    BOOLEAN chirp;
    U32 csf2;
  };
  const Case cases[] = {{30, 1, FALSE, 170}, {30, 1, TRUE, 200}, {28, 0, FALSE, 210}, {35, 2, FALSE, 210},
                        {31, 7, FALSE, 200}, {32, 1, FALSE, 200}, {27, 1, FALSE, 200}, {15, 0, FALSE, 200}};
  for (const Case& c : cases) {
    EXPECT_EQ(T_N_PING_u32ConeAngleCsf2(c.row, c.cone, c.chirp), c.csf2) << c.row << "/" << c.cone;
  }
  // The cone notice carries no row; the reaction takes it from this selection.
  s_db_TransducerSelect = 30;
  Notice("YICA", 1);
  EXPECT_EQ(Get("CSF2"), 170u);
  Notice("SCFE", 1);
  EXPECT_EQ(Get("CSF2"), 200u);
  EXPECT_TRUE(s_bChirp2DOn);
  // Zero means that no group has been formed, so the code is checked only for a real address. With
  // the first octet in the lowest byte, the second octet is bits 8 to 15.
  const U32 group = s_au32MulticastAddress[SONAR_SOURCE_2D];
  if (group != 0) {
    EXPECT_EQ((group >> 8) & 0xFF, 5u) << "the 2D CHIRP group code";
  }
  Notice("SCFE", 0);
  EXPECT_EQ(Get("CSF2"), 170u);
  EXPECT_TRUE(Memberships().empty()) << "not a client: no stream moves";
}

TEST_F(PingTransducer, ChirpOfTheSourceMovesTheClientsStreams) {
  Server(SONAR_SOURCE_2D);
  Notice("YCFE", 1);
  EXPECT_EQ(Memberships(), (std::vector<std::string>{"-239.0.1.10:50880 k1", "+239.5.1.10:50884 k1"}));
  Notice("YCFE", 0);
  EXPECT_EQ(Memberships(), (std::vector<std::string>{"-239.5.1.10:50884 k1", "+239.0.1.10:50880 k1"}));
  // Down-looking: only while taken from the network; the CHIRP-off group by "YST2".
  Server(SONAR_SOURCE_DI);
  // A server is known, but the down-looking bit, 2, is not yet in the network mask, so no stream
  // moves.
  Notice("YCIE", 1);
  EXPECT_TRUE(Memberships().empty());
  s_u32NetworkPingMask = 2;
  Set("YST2", 15);
  Notice("YCIE", 1);
  EXPECT_EQ(Memberships(), (std::vector<std::string>{"-239.2.1.10:50882 k2", "+239.6.1.10:50885 k2"}));
  // With CHIRP off, row 15 uses group 2 on port 50882, while rows 31 and 26 use group 8 on port
  // 50887.
  Set("YST2", 31);
  Notice("YCIE", 0);
  EXPECT_EQ(Memberships(), (std::vector<std::string>{"-239.6.1.10:50885 k2", "+239.8.1.10:50887 k2"}));
  Set("YST2", 26);
  Notice("SCIE", 1);  // the local flag changes nothing of the source's stream
  EXPECT_EQ(Memberships(), (std::vector<std::string>{"-239.6.1.10:50885 k2", "+239.8.1.10:50887 k2"}));
  // Side-looking leaves group 2 although "YST2" is still 26: its CHIRP-off group does not follow
  // that item.
  Server(SONAR_SOURCE_SI);
  s_u32NetworkPingMask = 4;
  Notice("YCJE", 1);
  EXPECT_EQ(Memberships(), (std::vector<std::string>{"-239.2.1.10:50882 k3", "+239.7.1.10:50886 k3"}));
}

TEST_F(PingTransducer, DownLookingChirpInCompositeModeAlsoSwitchesTheSide) {
  Set("YST2", 9);
  // The mode is stored state and the call takes no row, so it has to be repeated after "YST2"
  // changes.
  T_N_HISTORY_vSetCompositeDIMode();
  ASSERT_TRUE(T_N_HISTORY_bGetCompositeDIMode());
  Notice("SCIE", 1);
  EXPECT_EQ(Get("SCJE"), 1u);
  EXPECT_TRUE(s_ChirpSettings.ImagingSI.bLocalChirpOn);
  Set("YST2", 15);
  T_N_HISTORY_vSetCompositeDIMode();
  // Clears the 1 left by the first half, so a 1 found below could come only from the second
  // notice.
  Set("SCJE", 0);
  Notice("SCIE", 1);
  EXPECT_EQ(Get("SCJE"), 0u);
}

}  // namespace
