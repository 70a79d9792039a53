// The connection manager of the nine selectable sources over a directory of hand-written
// attribute lists: the state machine as a table (from, event -> to, messages to the consumer,
// group requests to the receive task, dialogs), the 5,000 / 60,000 ms edges, the legacy attempt,
// the instance filters, the stream ports and group checks, the lost reasons with the sweeping
// unit and the down-looking companion, the peer warning, and the transducer query. Dialogs,
// connections and dismissals are read from the Ethernet task's dialog slots and source lists,
// compared with what the expected calls leave there.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/net/u_service_directory.h"
#include "net/net_seams.h"
#include "net/t_ethernet_menu.h"
#include "net/t_ethernet_sources.h"
#include "net/t_slp_client.h"
#include "net/t_slp_client_connect.h"
#include "net/t_slp_client_lists.h"
#include "net/t_sudp_in.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

// Addresses stay in network byte order, the form in which they travel in the register messages and
// are compared below.
U32 s_ip(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

// The clock the connection manager sees moves only when a test assigns it. The start of 1,000,000
// leaves room to subtract the longest age in the table, 60,001 ms, without wrapping below zero.
U32 s_now = 1000000;
BOOLEAN s_bTransducer = FALSE;

U32 s_clock(void) { return s_now; }
BOOLEAN s_detected(void) { return s_bTransducer; }
BOOLEAN s_layer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                DB_TEXT_TABLE) {
  return TRUE;
}
BOOLEAN s_layerGone(LAYER_ID) { return TRUE; }
BOOLEAN s_keys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
BOOLEAN s_keysGone(MBOX, U32) { return TRUE; }
// This has static storage because NET_vSetSeams is given its address and a test changes a member
// after that call. It must stay alive until the seams are set back to null.
NET_SEAMS s_seams{};

// What the Ethernet task's side shows: each list's dialog slot and entries.
std::string s_world(void) {
  // The snapshot is plain text, so one string comparison covers every dialog slot and every list
  // entry, and a failure prints the difference in readable form.
  std::string out;
  for (U32 tab = 0; tab < ETH_LIST_TABS; tab++) {
    const ETH_DIALOG_CTRL* d = T_ETHERNET_pDialog(tab);
    out += "tab " + std::to_string(tab) + (d->bShown ? " shown '" : " hidden '") + d->sText1 + "' '" + d->sText2 + "'\n";
    for (const NETSOURCE_ITEM* e = T_ETHERNET_pList(tab)->pHeadItem; e != nullptr; e = e->pNextItem) {
      // snprintf cuts a line that would exceed 80 bytes, so a long source name shortens the
      // snapshot and does not overrun the buffer.
      char line[80];
      std::snprintf(line, sizeof line, "  %s %08x c3=%u%s\n", e->sourceName, e->id, e->eCol3Val,
                    e->bGrayed ? " grey" : "");
      out += line;
    }
  }
  return out;
}

// The lists before a case: the unit 0x21 in the 2D (greyed when bPeerGreyed), DI, SI and GPS
// lists, the unit 0x22 in the 2D list; the lost-2D question open, so that a dismissal shows.
void s_vSources(BOOLEAN bPeerGreyed) {
  // The table and the menu state are cleared first, so that entries and dialogs of the previous
  // case cannot survive into this one.
  T_ETHERNET_vInitTabTable();
  T_ETHERNET_vResetMenuState();
  T_ETHERNET_vAddNetSource("AFT", 60, 1, 0x10, 0x21, SONAR_SOURCE_2D, bPeerGreyed, FALSE, nullptr);
  T_ETHERNET_vAddNetSource("BOW", 60, 1, 0x10, 0x22, SONAR_SOURCE_2D, FALSE, FALSE, nullptr);
  T_ETHERNET_vAddNetSource("AFT", 60, 11, 0x10, 0x21, SONAR_SOURCE_DI, FALSE, FALSE, nullptr);
  T_ETHERNET_vAddNetSource("AFT", 60, 12, 0x10, 0x21, SONAR_SOURCE_SI, FALSE, FALSE, nullptr);
  T_ETHERNET_vAddNetSource("AFT", 0, 0, 1, 0x21, GPS_SOURCE, FALSE, FALSE, nullptr);
  // 10 is the dialog value of a lost 2D stream (entry 0 plus 10), and 0xFFFFFFFF names no unit. A
  // later dialog for the same stream with unit 0x21 therefore changes the text of the snapshot.
  T_ETHERNET_vShowDialog(10, 0xFFFFFFFF);
}

// What the lists and dialog slots show after these dialogs, on the lists before a case.
std::string s_worldAfter(const std::vector<std::pair<U32, U32>>& dialogs, BOOLEAN bPeerGreyed = FALSE) {
  // This rebuilds the live lists and so wipes what the code under test left there. Take the actual
  // s_world() into a variable before calling this for the expected value; two calls inside one
  // comparison have no fixed order of evaluation.
  s_vSources(bPeerGreyed);
  for (const auto& d : dialogs) T_ETHERNET_vShowDialog(d.first, d.second);
  return s_world();
}

// One register (TRUE) or unregister (FALSE) message to a consumer. For the sonar kinds ud carries
// the item id, and for GPS and temperature the top byte of the selection, for example 0x41 for
// 0x41000021.
struct Reg {
  BOOLEAN reg;
  U32 ip, port, ud, udLocal;
  bool operator==(const Reg& o) const {
    return reg == o.reg && ip == o.ip && port == o.port && ud == o.ud && udLocal == o.udLocal;
  }
};
// The test framework uses this to print mismatches. The address appears in hex as it is stored, so
// its bytes read in reverse on a little-endian machine.
std::ostream& operator<<(std::ostream& os, const Reg& r) {
  return os << "{" << int(r.reg) << " " << std::hex << r.ip << std::dec << " " << r.port << " " << r.ud << " "
            << r.udLocal << "}";
}
// One request to the receive task: reg is 1 to join and 0 to leave, and kind is the source type, 1
// to 4 for the 2D, DI, SI and 360 items.
struct Group {
  unsigned reg, port, kind;
  std::string text;
  bool operator==(const Group& o) const {
    return reg == o.reg && port == o.port && kind == o.kind && text == o.text;
  }
};
std::ostream& operator<<(std::ostream& os, const Group& g) {
  return os << "{" << g.reg << " " << g.port << " " << g.kind << " " << g.text << "}";
}

// Reading empties the mailbox and gives each message back, so a second call returns an empty list.
// Call it once per case and compare the whole result, which also checks the order of the messages.
std::vector<Reg> s_regs(MBOX mbox) {
  std::vector<Reg> out;
  while (void* m = L_MBOX_Receive(mbox)) {
    auto* p = static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(m);
    EXPECT_EQ(p->header.Cmd, CMD_ID_NETWORK_REGISTER_4DATA);
    out.push_back({p->bRegister, p->ip, p->port, p->userData, p->userDataLocal});
    H_MEMORY_vDumpMail(m);
  }
  return out;
}

// The fields that are the same in every request are checked here, so the tables need to list only
// those that differ. Like s_regs, this consumes the queue.
std::vector<Group> s_groups(void) {
  std::vector<Group> out;
  while (void* m = L_MBOX_Receive(M_SUDPIN)) {
    auto* p = static_cast<MSG_SUDP_IN_REGISTER*>(m);
    EXPECT_EQ(p->header.Cmd, CMD_ID_SUDP_IN_REGISTER);
    EXPECT_EQ(p->mailBox, 69u);
    EXPECT_EQ(p->isRaw, 1u);
    EXPECT_EQ(p->isMultiPacket, 1u);
    // strnlen keeps the read within 16 bytes even if the text field holds no terminator.
    out.push_back({p->doRegister, p->port, p->uiSourceType, std::string(p->mcastAddress, strnlen(p->mcastAddress, 16))});
    H_MEMORY_vDumpMail(m);
  }
  return out;
}

// The MAC ends in 00:00:21, which makes this unit 0x21. Its 239.5 group leads to port 50884 for
// the 2D item, and the beams value 24576 is 0x6000, which the transducer test relies on.
const char* const kPeer21 =
    "(service=sonarChirpStream),(instance=base),(address=10.231.2.3),(port=50688),"
    "(macaddress=02:54:4c:00:00:21),(multicastaddress=239.5.2.3),(transducer=10),(transducer-beams=24576)";
const char* const kPeer22 =
    "(service=sonarChirpStream),(instance=base),(address=10.231.2.4),(port=50688),"
    "(macaddress=02:54:4c:00:00:22),(multicastaddress=239.5.2.4)";

class Connections : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    // The table is rebuilt for each test, so a seam that one test adds does not leak into the
    // next.
    s_seams = NET_SEAMS{};
    s_seams.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = s_clock;
    s_seams.T_STARTUP_bIsSonarTransducerDetected = s_detected;
    s_seams.U_VIEW_bRegisterLayer = s_layer;
    s_seams.U_VIEW_bUnRegisterLayer = s_layerGone;
    s_seams.U_KEYBOARD_bRegisterKeys = s_keys;
    s_seams.U_KEYBOARD_bUnregisterKeys = s_keysGone;
    NET_vSetSeams(&s_seams);
    // Register messages are sent only while the network is up, so most cases need it up from the
    // start.
    T_SLP_CLIENT_vSetNetworkState(TRUE, FALSE);
    T_SLP_CLIENT_vSetLocalSourceAvailable(4, FALSE);
    // "SMAC" holds this unit's own id. A selection whose low bytes equal 0x12 is therefore local,
    // and other ids such as 0x21 are peers.
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x12, P_NORMAL);
    // 0xFFFFFFFF in a source item means that nothing is selected. All nine are set so that a test
    // has to write only the items it is about.
    for (const char* id : {"SN2D", "SNDI", "SNSI", "S360", "SNGP", "SNT1", "SNT2", "SNT3", "SNT4"}) {
      H_DATABASE_bUpdateValueU32(FCID_of(id), 0xFFFFFFFF, P_NORMAL);
    }
    H_DATABASE_bUpdateValueU32(FCID("SGPP"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("YST2"), 0, P_NORMAL);
    T_SLP_CLIENT_vSetSweepingMac(0xFFFFAAAA);
    T_SLP_CLIENT_vResetConnections();
    s_now = 1000000;
    s_bTransducer = FALSE;
    // Draining comes last, so that messages caused by the setup steps above are not counted as
    // results of the test.
    vDrain();
  }
  void TearDown() override {
    vDrain();
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
    T_ETHERNET_vResetMenuState();
    T_ETHERNET_vInitTabTable();
    T_SLP_CLIENT_vSetNetworkState(FALSE, FALSE);
    NET_vSetSeams(nullptr);
  }
  // The first character lands in the lowest byte: "SN2D" is 53 4E 32 44 in ASCII and gives
  // 0x44324E53. The casts to U8 keep a character with its top bit set from spreading sign bits
  // over the other bytes.
  static FOURCHARID FCID_of(const char* id) {
    return static_cast<FOURCHARID>(static_cast<U8>(id[0])) | static_cast<FOURCHARID>(static_cast<U8>(id[1])) << 8 |
           static_cast<FOURCHARID>(static_cast<U8>(id[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(id[3])) << 24;
  }
  static void vDrain() {
    for (MBOX m : {M_PING, M_NMEA, M_WTEMP, M_SUDPIN, M_NAV}) {
      while (void* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
    }
  }
  static void install(const std::vector<std::string>& entries) {
    ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
    for (const std::string& e : entries) U_SERVICE_DIRECTORY_bAddElement(d, e.c_str());
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
  }
  // The entry is copied out and the copy is zeroed beforehand. A bad index fails the expectation
  // here, so the state returned after that means nothing.
  static CLIENT_STATE_TYPE state(U32 m) {
    selectorServiceMapType e{};
    EXPECT_TRUE(T_SLP_CLIENT_bSelectorEntry(m, &e));
    return e.eClientState;
  }
  // This delivers the report as the consumer task would, but by a direct call. A connect report
  // carries the plain entry index and ignores the address, which may then be null; a lost report
  // carries the index plus 10 and needs an address text.
  static void report(U32 cmd, U32 m, U32 reason, const char* address) {
    if (cmd == CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE) {
      NETWORK_SERVER_CONNECT_MESSAGE msg{};
      msg.header.Cmd = CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE;
      msg.eService = m;
      T_SLP_CLIENT_vHandleConnectionReport(&msg.header);
    } else {
      NETWORK_SERVER_CONNECTION_LOST_MESSAGE msg{};
      msg.header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE;
      msg.u32SourceEnum = m + 10;
      GMSG_vMakeSocketAddress(&msg.sServerAddress, s_ip(address), 50688);
      msg.eConnectionLostReason = reason;
      T_SLP_CLIENT_vHandleConnectionReport(&msg.header);
    }
  }
};

// As an item value this means no selection; as the second argument of a dialog it means no unit.
constexpr U32 NONE = 0xFFFFFFFF;
constexpr U32 SN2D = 0x44324E53;  // "SN2D" as the item id

enum Event : U32 { TICK, CONNECT, REG_FAILED, TIMED_OUT, DISCONNECT, NOT_FOUND };

TEST_F(Connections, TransitionTable) {
  // Each row starts one entry in a given state, applies one event and lists everything that may
  // come out of it. regAgo and lostAgo are ages in milliseconds, and connected counts the calls
  // that mark unit 0x21 as connected in the expected lists.
  struct Case {
    const char* what;
    CLIENT_STATE_TYPE from;
    U32 server;
    U32 regAgo, lostAgo;
    Event event;
    U32 sel;  // the item's value (TICK)
    CLIENT_STATE_TYPE to;
    std::vector<Reg> regs;
    std::vector<Group> groups;
    std::vector<std::pair<U32, U32>> dialogs;
    size_t connected;
  };
  const U32 ip3 = s_ip("10.231.2.3"), ip4 = s_ip("10.231.2.4");
  // Joining a group is expected as a leave followed by a join of the same group. A change from
  // unit 0x22 to 0x21 thus gives three requests: leave the old group, leave the new one, join the
  // new one.
  const Group leave3{0, 50884, 1, "239.5.2.3"}, join3{1, 50884, 1, "239.5.2.3"};
  const Group leave4{0, 50884, 1, "239.5.2.4"};
  // The limits are exclusive: an attempt is still pending at 5,000 ms and given up at 5,001, and a
  // timeout turns into disconnected at 60,001. These rows use unit 0x23, which has no directory
  // entry, so a tick cannot find a server and only the clock can change the state. An attempt that
  // began in a timeout falls back to the timeout and not to disconnected.
  const Case cases[] = {
      {"steady, nothing selected", CLIENT_STATE_UNSELECTED, NONE, 0, 0, TICK, NONE, CLIENT_STATE_UNSELECTED, {}, {}, {}, 0},
      {"steady, connected", CLIENT_STATE_REMOTE_CONNECTED, 0x21, 0, 0, TICK, 0x21, CLIENT_STATE_REMOTE_CONNECTED, {}, {}, {}, 0},
      {"connected -> none", CLIENT_STATE_REMOTE_CONNECTED, 0x21, 0, 0, TICK, NONE, CLIENT_STATE_UNSELECTED,
       {{FALSE, ip3, 50688, SN2D, 0xFF}}, {leave3}, {}, 0},
      {"connected -> this unit", CLIENT_STATE_REMOTE_CONNECTED, 0x21, 0, 0, TICK, 0x12, CLIENT_STATE_LOCAL,
       {{FALSE, ip3, 50688, SN2D, 0}}, {leave3}, {}, 0},
      {"local -> peer", CLIENT_STATE_LOCAL, 0x12, 0, 0, TICK, 0x21, CLIENT_STATE_REMOTE_REGISTER,
       {{TRUE, ip3, 50688, SN2D, 0}}, {leave3, join3}, {}, 0},
      {"connected -> other peer", CLIENT_STATE_REMOTE_CONNECTED, 0x22, 0, 0, TICK, 0x21, CLIENT_STATE_REMOTE_REGISTER,
       {{FALSE, ip4, 50688, SN2D, 0}, {TRUE, ip3, 50688, SN2D, 0}}, {leave4, leave3, join3}, {}, 0},
      {"disconnected, found", CLIENT_STATE_REMOTE_DISCONNECTED, 0x21, 0, 0, TICK, 0x21, CLIENT_STATE_REMOTE_REGISTER,
       {{TRUE, ip3, 50688, SN2D, 0}}, {leave3, join3}, {}, 0},
      {"disconnected, not found", CLIENT_STATE_REMOTE_DISCONNECTED, 0x23, 0, 0, TICK, 0x23,
       CLIENT_STATE_REMOTE_DISCONNECTED, {}, {}, {}, 0},
      {"timeout, found", CLIENT_STATE_REMOTE_TIMEOUT, 0x21, 0, 1000, TICK, 0x21, CLIENT_STATE_REMOTE_TIMEOUT_REGISTER,
       {{TRUE, ip3, 50688, SN2D, 0}}, {leave3, join3}, {}, 0},
      {"register, 5000 ms", CLIENT_STATE_REMOTE_REGISTER, 0x23, 5000, 0, TICK, 0x23, CLIENT_STATE_REMOTE_REGISTER, {}, {}, {}, 0},
      {"register, 5001 ms", CLIENT_STATE_REMOTE_REGISTER, 0x23, 5001, 0, TICK, 0x23, CLIENT_STATE_REMOTE_DISCONNECTED, {}, {}, {}, 0},
      {"timeout-register, 5000 ms", CLIENT_STATE_REMOTE_TIMEOUT_REGISTER, 0x23, 5000, 1000, TICK, 0x23,
       CLIENT_STATE_REMOTE_TIMEOUT_REGISTER, {}, {}, {}, 0},
      {"timeout-register, 5001 ms", CLIENT_STATE_REMOTE_TIMEOUT_REGISTER, 0x23, 5001, 1000, TICK, 0x23,
       CLIENT_STATE_REMOTE_TIMEOUT, {}, {}, {}, 0},
      {"timeout, 60000 ms", CLIENT_STATE_REMOTE_TIMEOUT, 0x23, 0, 60000, TICK, 0x23, CLIENT_STATE_REMOTE_TIMEOUT, {}, {}, {}, 0},
      {"timeout, 60001 ms", CLIENT_STATE_REMOTE_TIMEOUT, 0x23, 0, 60001, TICK, 0x23, CLIENT_STATE_REMOTE_DISCONNECTED, {}, {}, {}, 0},
      {"register, connect report", CLIENT_STATE_REMOTE_REGISTER, 0x21, 0, 0, CONNECT, 0, CLIENT_STATE_REMOTE_CONNECTED,
       {}, {leave3, join3}, {}, 1},
      {"timeout-register, connect report", CLIENT_STATE_REMOTE_TIMEOUT_REGISTER, 0x21, 0, 0, CONNECT, 0,
       CLIENT_STATE_REMOTE_CONNECTED, {}, {leave3, join3}, {}, 1},
      {"disconnected, connect report", CLIENT_STATE_REMOTE_DISCONNECTED, 0x21, 0, 0, CONNECT, 0,
       CLIENT_STATE_REMOTE_DISCONNECTED, {}, {}, {}, 0},
      {"register, registration failed", CLIENT_STATE_REMOTE_REGISTER, 0x21, 0, 0, REG_FAILED, 0,
       CLIENT_STATE_REMOTE_TIMEOUT, {}, {}, {}, 0},
      {"connected, registration failed", CLIENT_STATE_REMOTE_CONNECTED, 0x21, 0, 0, REG_FAILED, 0,
       CLIENT_STATE_REMOTE_CONNECTED, {}, {}, {}, 0},
      {"connected, time-out", CLIENT_STATE_REMOTE_CONNECTED, 0x21, 0, 0, TIMED_OUT, 0,
       CLIENT_STATE_REMOTE_DISCONNECTED, {}, {}, {{10, 0x21}}, 0},
      {"register, time-out", CLIENT_STATE_REMOTE_REGISTER, 0x21, 0, 0, TIMED_OUT, 0, CLIENT_STATE_REMOTE_REGISTER, {}, {}, {}, 0},
      {"connected, disconnect", CLIENT_STATE_REMOTE_CONNECTED, 0x21, 0, 0, DISCONNECT, 0, CLIENT_STATE_REMOTE_TIMEOUT,
       {}, {}, {{10, 0x21}}, 0},
      {"register, disconnect", CLIENT_STATE_REMOTE_REGISTER, 0x21, 0, 0, DISCONNECT, 0, CLIENT_STATE_REMOTE_TIMEOUT,
       {}, {}, {{10, 0x21}}, 0},
      {"disconnected, disconnect", CLIENT_STATE_REMOTE_DISCONNECTED, 0x21, 0, 0, DISCONNECT, 0,
       CLIENT_STATE_REMOTE_DISCONNECTED, {}, {}, {}, 0},
      {"local, disconnect", CLIENT_STATE_LOCAL, 0x12, 0, 0, DISCONNECT, 0, CLIENT_STATE_LOCAL, {}, {}, {}, 0},
      {"connected, not found", CLIENT_STATE_REMOTE_CONNECTED, 0x21, 0, 0, NOT_FOUND, 0,
       CLIENT_STATE_REMOTE_DISCONNECTED, {}, {}, {{1, NONE}}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    install({kPeer21, kPeer22});
    // Ages become absolute times here: 60,001 ms ago is 939,999 on the clock of 1,000,000. The
    // shift by 24 hands over the user data byte, which is 0 for the units in this table and 0xFF
    // for NONE.
    T_SLP_CLIENT_vSetSelectorEntry(0, k.from, k.server, k.server >> 24, s_now - k.regAgo, s_now - k.lostAgo);
    // Only a tick compares the item with the entry. For the reports the item simply agrees with
    // the entry's server.
    H_DATABASE_bUpdateValueU32(FCID("SN2D"), k.event == TICK ? k.sel : k.server, P_NORMAL);
    // The lists and dialogs the case's dialogs, connections and (after a connect report) the
    // lost-2D question's dismissal leave; a connection shows on a greyed entry of its unit.
    const BOOLEAN bPeerGreyed = k.event == CONNECT ? TRUE : FALSE;
    // The returned text is not needed here. The call is made for its effect: it lays down the
    // starting lists and shows the expected dialogs, and the next two steps add the connection and
    // the dismissal before the snapshot is taken.
    s_worldAfter(k.dialogs, bPeerGreyed);
    for (size_t i = 0; i < k.connected; i++) T_ETHERNET_vNetsourceConnected(SN2D, 0x21);
    if (k.event == CONNECT) T_ETHERNET_vDismissDialogByMessage(10);
    const std::string expected = s_world();
    // Building the expected picture has changed the live lists, so they are set up afresh before
    // the event. The drain after it removes mail left over from that work.
    s_vSources(bPeerGreyed);
    vDrain();
    switch (k.event) {
      case TICK:
        T_SLP_CLIENT_bManageNetworkConnection(0);
        break;
      case CONNECT:
        report(CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE, 0, 0, nullptr);
        break;
      case REG_FAILED:
        report(CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE, 0, CONNECTION_LOST_REG_FAILED, "10.231.2.3");
        break;
      case TIMED_OUT:
        report(CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE, 0, CONNECTION_LOST_TIMEOUT, "10.231.2.3");
        break;
      case DISCONNECT:
        report(CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE, 0, CONNECTION_LOST_DISCONNECT, "10.231.2.3");
        break;
      case NOT_FOUND: {
        // The not-found reason numbers entries from 1, so entry 0 is 1 here. The report helper
        // adds 10 and would give the value used for the other reasons. The server address stays
        // zero, since no server was found.
        NETWORK_SERVER_CONNECTION_LOST_MESSAGE msg{};
        msg.header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE;
        msg.u32SourceEnum = 1;
        msg.eConnectionLostReason = CONNECTION_LOST_NOT_FOUND;
        T_SLP_CLIENT_vHandleConnectionReport(&msg.header);
        break;
      }
    }
    EXPECT_EQ(state(0), k.to);
    EXPECT_EQ(s_regs(M_PING), k.regs);
    EXPECT_EQ(s_groups(), k.groups);
    EXPECT_EQ(s_world(), expected);
  }
}

// With the network down the state still advances to register, but no message goes out. Leaving a
// server is different: the unregister message is sent although the network is still down.
TEST_F(Connections, RegistrationWaitsForTheNetworkUnregistrationDoesNot) {
  install({kPeer21});
  T_SLP_CLIENT_vSetNetworkState(FALSE, FALSE);
  H_DATABASE_bUpdateValueU32(FCID("SN2D"), 0x21, P_NORMAL);
  EXPECT_TRUE(T_SLP_CLIENT_bManageNetworkConnection(0));
  EXPECT_EQ(state(0), CLIENT_STATE_REMOTE_REGISTER);
  EXPECT_TRUE(s_regs(M_PING).empty());
  // The entry is forced to connected so that clearing the selection has a server to leave.
  T_SLP_CLIENT_vSetSelectorEntry(0, CLIENT_STATE_REMOTE_CONNECTED, 0x21, 0, 0, 0);
  H_DATABASE_bUpdateValueU32(FCID("SN2D"), NONE, P_NORMAL);
  T_SLP_CLIENT_bManageNetworkConnection(0);
  EXPECT_EQ(s_regs(M_PING), (std::vector<Reg>{{FALSE, s_ip("10.231.2.3"), 50688, SN2D, 0xFF}}));
}

TEST_F(Connections, LegacyAttemptForTheFirstThreeKinds) {
  // The directory of each row holds just one service under its older name. The first three kinds
  // must try their stream service, fail, and then find this one; the 360 kind finds its entry on
  // the first attempt.
  struct Case {
    U32 m;
    const char* item;
    const char* entry;
    Group join;
  } cases[] = {
      {0, "SN2D", "(service=sonar2DStream),(instance=base),(address=10.231.2.6),(port=50688),"
                  "(macaddress=02:54:4c:00:00:26),(multicastaddress=239.0.2.6)", {1, 50880, 1, "239.0.2.6"}},
      {1, "SNDI", "(service=sonarDIStream),(instance=base),(address=10.231.2.6),(port=50688),"
                  "(macaddress=02:54:4c:00:00:26),(multicastaddress=239.0.2.6)", {1, 50882, 2, "239.0.2.6"}},
      {2, "SNSI", "(service=sonarSIStream),(instance=base),(address=10.231.2.6),(port=50688),"
                  "(macaddress=02:54:4c:00:00:26),(multicastaddress=239.0.2.6)", {1, 50882, 3, "239.0.2.6"}},
      // The 360 sonar has no legacy service.
      {3, "S360", "(service=sonar360Stream),(instance=base),(address=10.231.2.6),(port=50688),"
                  "(macaddress=02:54:4c:00:00:26),(multicastaddress=239.0.2.6)", {1, 50883, 4, "239.0.2.6"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.item);
    install({k.entry});
    H_DATABASE_bUpdateValueU32(FCID_of(k.item), 0x26, P_NORMAL);
    vDrain();
    // For kinds 0 to 2 the return value reports only the failed first attempt and is FALSE,
    // although the state and both messages show that the second one succeeded. A caller cannot use
    // the result to tell whether a registration is under way.
    EXPECT_EQ(T_SLP_CLIENT_bManageNetworkConnection(k.m), k.m == 3) << "the legacy outcome is not the result";
    EXPECT_EQ(state(k.m), CLIENT_STATE_REMOTE_REGISTER);
    EXPECT_EQ(s_regs(M_PING), (std::vector<Reg>{{TRUE, s_ip("10.231.2.6"), 50688, FCID_of(k.item), 0}}));
    // The leave request differs from the join only in its first field, so it is derived and not
    // written out per row.
    Group leave = k.join;
    leave.reg = 0;
    EXPECT_EQ(s_groups(), (std::vector<Group>{leave, k.join}));
  }
  // A 360 entry under a legacy-looking name is not looked for.
  T_SLP_CLIENT_vResetConnections();
  // This unit offers 2D data only. The 360 item must not pick it up, so the entry ends
  // disconnected and the call returns FALSE.
  install({"(service=sonar2DStream),(instance=base),(address=10.231.2.6),(port=50688),(macaddress=02:54:4c:00:00:27)"});
  H_DATABASE_bUpdateValueU32(FCID("S360"), 0x27, P_NORMAL);
  vDrain();
  EXPECT_FALSE(T_SLP_CLIENT_bManageNetworkConnection(3));
  EXPECT_EQ(state(3), CLIENT_STATE_REMOTE_DISCONNECTED);
}

TEST_F(Connections, InstanceFilters) {
  const std::string gpsBase =
      "(service=gpsStream),(instance=base),(address=10.231.2.3),(port=50560),(macaddress=02:54:4c:00:00:21)";
  const std::string gpsAux =
      "(service=gpsStream),(instance=aux),(address=10.231.2.3),(port=50561),(macaddress=02:54:4c:00:00:21)";
  const std::string tempBase =
      "(service=temperatureStream),(instance=base),(address=10.231.2.3),(port=50624),(macaddress=02:54:4c:00:00:21)";
  const std::string tempAux =
      "(service=temperatureStream),(instance=aux),(address=10.231.2.3),(port=50625),(macaddress=02:54:4c:00:00:21)";
  // The top byte of the selection chooses the instance. In these rows 0x00 and 0xC0 want the base
  // entry, 0x01 and 0x41 the aux one. An empty regs list means that the unit is in the directory
  // but not with the wanted instance, so nothing may be sent.
  struct Case {
    U32 m;
    const char* item;
    U32 sel;
    std::vector<std::string> entries;
    MBOX mbox;
    std::vector<Reg> regs;
  } cases[] = {
      {4, "SNGP", 0x00000021, {gpsBase}, M_NMEA, {{TRUE, s_ip("10.231.2.3"), 50560, 0, 0}}},
      {4, "SNGP", 0x01000021, {gpsBase}, M_NMEA, {}},
      // Both entries match the MAC: the server is the last of them (the aux port).
      {4, "SNGP", 0x01000021, {gpsBase, gpsAux}, M_NMEA, {{TRUE, s_ip("10.231.2.3"), 50561, 1, 0}}},
      {5, "SNT1", 0x00000021, {tempAux}, M_WTEMP, {}},
      {5, "SNT1", 0x00000021, {tempBase}, M_WTEMP, {{TRUE, s_ip("10.231.2.3"), 50624, 0, 0}}},
      {6, "SNT2", 0x41000021, {tempBase}, M_WTEMP, {}},
      {6, "SNT2", 0x41000021, {tempAux}, M_WTEMP, {{TRUE, s_ip("10.231.2.3"), 50625, 0x41, 0}}},
      {8, "SNT4", 0xC0000021, {tempBase}, M_WTEMP, {{TRUE, s_ip("10.231.2.3"), 50624, 0xC0, 0}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.item) + " " + std::to_string(k.sel));
    // Several rows use the same entry. Without the reset the state left by one row would decide
    // what the next one sends.
    T_SLP_CLIENT_vResetConnections();
    install(k.entries);
    H_DATABASE_bUpdateValueU32(FCID_of(k.item), k.sel, P_NORMAL);
    vDrain();
    T_SLP_CLIENT_bManageNetworkConnection(k.m);
    // The user data in the message is the selection shifted down by 24 bits, for example
    // 0xC0000021 gives 0xC0.
    EXPECT_EQ(s_regs(k.mbox), k.regs);
    EXPECT_TRUE(s_groups().empty()) << "only the sonar kinds join groups";
  }
}

TEST_F(Connections, StreamPortsAndGroupChecks) {
  // The port depends on the item, the group and, for DI, the "YST2" value. A DI group in 239.0
  // goes to 50887 with 26 or 31 but to 50882 with 10, while a 239.6 group goes to 50885 even with
  // 26. The 360 item takes 50883 also for a 239.5 group. The last row has 15 characters and is
  // refused all the same.
  struct Case {
    const char* item;
    const char* group;
    U32 yst2;
    std::vector<Group> expected;
  } cases[] = {
      {"SN2D", "239.0.2.3", 0, {{1, 50880, 1, "239.0.2.3"}}},
      {"SN2D", "239.5.1.2", 0, {{1, 50884, 1, "239.5.1.2"}}},
      {"SNDI", "239.0.2.3", 26, {{1, 50887, 2, "239.0.2.3"}}},
      {"SNDI", "239.0.2.3", 31, {{1, 50887, 2, "239.0.2.3"}}},
      {"SNDI", "239.0.2.3", 10, {{1, 50882, 2, "239.0.2.3"}}},
      {"SNDI", "239.6.2.3", 26, {{1, 50885, 2, "239.6.2.3"}}},
      {"SNSI", "239.0.2.3", 0, {{1, 50882, 3, "239.0.2.3"}}},
      {"SNSI", "239.7.2.3", 0, {{1, 50886, 3, "239.7.2.3"}}},
      {"S360", "239.5.2.3", 0, {{1, 50883, 4, "239.5.2.3"}}},
      {"SNGP", "239.0.2.3", 0, {}},
      // Only a dotted multicast group of at most 15 characters is passed on.
      {"SN2D", "239.5.1.2x", 0, {}},
      {"SN2D", "10.0.0.1", 0, {}},
      {"SN2D", "239.255.255.2555", 0, {}},
      {"SN2D", "239.005.001.002", 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.item) + " " + k.group);
    // Every row uses the same service name, so the item, the group and "YST2" are the only things
    // that can change the outcome.
    install({std::string("(service=sonarChirpStream),(macaddress=02:54:4c:00:00:21),(multicastaddress=") + k.group +
             ")"});
    H_DATABASE_bUpdateValueU32(FCID("YST2"), k.yst2, P_NORMAL);
    vDrain();
    LogCapture log;
    // Called directly with TRUE, this posts a single join. The leave that precedes a join in the
    // state table comes from the connection manager's own extra call.
    T_SLP_CLIENT_vRegisterForMulticast(FCID_of(k.item), "(service=sonarChirpStream)", 0x21, TRUE);
    EXPECT_EQ(s_groups(), k.expected);
    const bool bItemTakesPart = std::string(k.item) != "SNGP";
    // A refused group logs one line. The GPS item expects no requests either but also no line,
    // because it is turned away before any address is looked up.
    EXPECT_EQ(log.count("T_SLP_CLIENT_bGetMulticastAddressFromMAC: SERVICE_bParseAttribute multicastaddress failed!\n"),
              bItemTakesPart && k.expected.empty() ? 1u : 0u);
  }
  // Another unit's entry is not taken.
  install({"(service=sonarChirpStream),(macaddress=02:54:4c:00:00:22),(multicastaddress=239.0.2.3)"});
  vDrain();
  T_SLP_CLIENT_vRegisterForMulticast(FCID("SN2D"), "(service=sonarChirpStream)", 0x21, TRUE);
  EXPECT_TRUE(s_groups().empty());
}

TEST_F(Connections, LostReasons) {
  install({kPeer21});
  // Not found: the sweeping unit gets no dialog.
  T_SLP_CLIENT_vSetSweepingMac(0x21);
  T_SLP_CLIENT_vSetSelectorEntry(0, CLIENT_STATE_REMOTE_REGISTER, 0x21, 0, s_now, 0);
  // This both lays down the lists and keeps their text, so it has to run before the report.
  const std::string untouched = s_worldAfter({});
  // The not-found value 1 stands for entry 0, and the address may be null for this reason.
  T_SLP_CLIENT_vServerConnectionLostUI(1, nullptr, CONNECTION_LOST_NOT_FOUND);
  EXPECT_EQ(state(0), CLIENT_STATE_REMOTE_DISCONNECTED);
  EXPECT_EQ(s_world(), untouched);
  T_SLP_CLIENT_vSetSweepingMac(0xFFFFAAAA);
  // The down-looking stream from the same unit is lost with the 2D stream.
  T_SLP_CLIENT_vSetSelectorEntry(0, CLIENT_STATE_REMOTE_CONNECTED, 0x21, 0, 0, 0);
  T_SLP_CLIENT_vSetSelectorEntry(1, CLIENT_STATE_REMOTE_CONNECTED, 0x21, 0, 0, 0);
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, s_ip("10.231.2.3"), 50688);
  // The clock moves on so that the lost time stored for the DI entry can be told from the 0 it was
  // set to.
  s_now = 2000000;
  s_vSources(FALSE);
  // Only the 2D stream is reported, as entry 0 plus 10. The DI entry has the same server 0x21 and
  // must follow it into the timeout, with a dialog and a lost time of its own.
  T_SLP_CLIENT_vServerConnectionLostUI(10, &a, CONNECTION_LOST_DISCONNECT);
  EXPECT_EQ(state(0), CLIENT_STATE_REMOTE_TIMEOUT);
  EXPECT_EQ(state(1), CLIENT_STATE_REMOTE_TIMEOUT);
  // The result is saved first, because s_worldAfter overwrites the lists it would be compared
  // with.
  std::string got = s_world();
  EXPECT_EQ(got, s_worldAfter({{10, 0x21}, {11, 0x21}}));
  selectorServiceMapType di{};
  T_SLP_CLIENT_bSelectorEntry(1, &di);
  EXPECT_EQ(di.u32ConnectionLostTime, 2000000u);
  // Another unit's DI stays.
  T_SLP_CLIENT_vSetSelectorEntry(0, CLIENT_STATE_REMOTE_CONNECTED, 0x21, 0, 0, 0);
  T_SLP_CLIENT_vSetSelectorEntry(1, CLIENT_STATE_REMOTE_CONNECTED, 0x22, 0, 0, 0);
  s_vSources(FALSE);
  T_SLP_CLIENT_vServerConnectionLostUI(10, &a, CONNECTION_LOST_DISCONNECT);
  EXPECT_EQ(state(1), CLIENT_STATE_REMOTE_CONNECTED);
  got = s_world();
  EXPECT_EQ(got, s_worldAfter({{10, 0x21}}));
  // The GPS keeps its connection while a local external GPS is fresh.
  s_vSources(FALSE);
  for (BOOLEAN bLocal : {TRUE, FALSE}) {
    T_SLP_CLIENT_vSetLocalSourceAvailable(4, bLocal);
    T_SLP_CLIENT_vSetSelectorEntry(4, CLIENT_STATE_REMOTE_CONNECTED, 0x21, 0, 0, 0);
    // 14 is entry 4, the GPS, plus 10. The same report is sent on both passes, so the difference
    // in the state comes from the local source flag alone.
    T_SLP_CLIENT_vServerConnectionLostUI(14, &a, CONNECTION_LOST_DISCONNECT);
    EXPECT_EQ(state(4), bLocal ? CLIENT_STATE_REMOTE_CONNECTED : CLIENT_STATE_REMOTE_TIMEOUT);
  }
  got = s_world();
  EXPECT_EQ(got, s_worldAfter({{14, 0x21}}));
  // Dialog values outside 1-18 name no entry.
  const std::string before = s_worldAfter({});
  T_SLP_CLIENT_vServerConnectionLostUI(0, &a, CONNECTION_LOST_NOT_FOUND);
  T_SLP_CLIENT_vServerConnectionLostUI(19, &a, CONNECTION_LOST_NOT_FOUND);
  EXPECT_EQ(s_world(), before);
}

TEST_F(Connections, PeerWarningOnceAt150Seconds) {
  install({kPeer21});
  H_DATABASE_bUpdateValueU32(FCID("SN2D"), 0x25, P_NORMAL);  // not on the network
  H_DATABASE_bUpdateValueU32(FCID("SNDI"), 0x21, P_NORMAL);  // found under the 2D filter only: warned
  H_DATABASE_bUpdateValueU32(FCID("SNSI"), 0x12, P_NORMAL);  // this unit, no transducer: warned
  H_DATABASE_bUpdateValueU32(FCID("SNGP"), 0x25, P_NORMAL);
  // The warning is due at 150,000 ms inclusive, so one millisecond earlier nothing may appear and
  // the later call must still be able to warn.
  s_now = 149999;
  std::string before = s_worldAfter({});
  T_SLP_CLIENT_vCheckForPeersAndWarn();
  EXPECT_EQ(s_world(), before);
  s_now = 150000;
  T_SLP_CLIENT_vCheckForPeersAndWarn();
  const std::string got = s_world();
  // The dialog values are the entry indexes plus 1: entries 0, 1, 2 and 4 give 1, 2, 3 and 5. None
  // of them names a unit.
  EXPECT_EQ(got, s_worldAfter({{1, NONE}, {2, NONE}, {3, NONE}, {5, NONE}}));
  s_now = 300000;
  // Laying the lists down again clears the dialogs of the first warning, so a repeated one would
  // show as a difference.
  before = s_worldAfter({});
  T_SLP_CLIENT_vCheckForPeersAndWarn();
  EXPECT_EQ(s_world(), before) << "once in the life of the task";

  // "SGPP" 10 keeps the GPS quiet; a detected transducer keeps this unit's own sonar quiet; a
  // down-looking source served by the side-looking stream of the "SNSI" unit is not warned.
  T_SLP_CLIENT_vResetConnections();
  // The only service is the side-looking stream of unit 0x21. "SNSI" finds it directly, and "SNDI"
  // selects the same unit and so counts as served too.
  install({"(service=sonarSIChirpStream),(instance=base),(address=10.231.2.3),(port=50688),"
           "(macaddress=02:54:4c:00:00:21)"});
  H_DATABASE_bUpdateValueU32(FCID("SGPP"), 10, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SN2D"), NONE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SNDI"), 0x21, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SNSI"), 0x21, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("S360"), 0x12, P_NORMAL);
  s_bTransducer = TRUE;
  before = s_worldAfter({});
  T_SLP_CLIENT_vCheckForPeersAndWarn();
  EXPECT_EQ(s_world(), before);
}

TEST_F(Connections, TransducerOfAServer) {
  install({
      kPeer21,
      "(service=sonar2DStream),(instance=base),(address=10.231.2.5),(port=50688),(transducer=10),"
      "(transducer-beams=24576)",
      "(service=sonarDIStream),(instance=base),(address=10.231.2.5),(port=50688),(transducer=7)",
      "(service=sonar2DStream),(instance=base),(address=10.231.2.7),(port=50688)",
  });
  // A row with a legacyItem expects the older service to answer: the chirp item must then read
  // FALSE and the legacy one FALSE as well. A row without one expects the chirp item to read TRUE.
  struct Case {
    const char* address;
    U32 m;
    U32 transducer;
    const char* chirpItem;  // written TRUE, or FALSE with the legacy note
    const char* legacyItem;
  } cases[] = {
      // The stream: the 10-to-26 rule (the model's beams meet 0x6000).
      {"10.231.2.3", 0, 26, "SCHC", nullptr},
      // The legacy 2D stream reads the number as it is.
      {"10.231.2.5", 0, 10, "SCHC", "YCFE"},
      {"10.231.2.5", 1, 7, "SCIC", "YCIE"},
      {"10.231.2.7", 0, 0, "SCHC", "YCFE"},
  };
  s_seams.S_TRANSDUCER_u32GetBeamsSupportedByModel = [] { return U32{0x6000}; };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.address) + " " + std::to_string(k.m));
    // Each item is first set to the opposite of what the row expects, so the check passes only if
    // the query really writes it.
    H_DATABASE_bUpdateValueBoolean(FCID_of(k.chirpItem), k.legacyItem != nullptr, P_NORMAL);
    if (k.legacyItem != nullptr) H_DATABASE_bUpdateValueBoolean(FCID_of(k.legacyItem), TRUE, P_NORMAL);
    EXPECT_EQ(T_SLP_CLIENT_u32GetTransducerFromServerIP(s_ip(k.address), 50688, k.m), k.transducer);
    // The 2 is neither TRUE nor FALSE, so a fetch that delivers nothing cannot pass as a result.
    BOOLEAN b = 2, valid = FALSE;
    H_DATABASE_bFetchBoolean(FCID_of(k.chirpItem), &b, &valid, nullptr);
    EXPECT_EQ(b, k.legacyItem == nullptr ? TRUE : FALSE);
    if (k.legacyItem != nullptr) {
      H_DATABASE_bFetchBoolean(FCID_of(k.legacyItem), &b, &valid, nullptr);
      EXPECT_EQ(b, FALSE);
    }
  }
  s_seams.S_TRANSDUCER_u32GetBeamsSupportedByModel = nullptr;
  // An unknown address, a kind without transducer data (3, the 360 sonar) and an entry without the
  // attribute all give 0. Zero is thus the answer for "not known", and only the log separates the
  // causes.
  EXPECT_EQ(T_SLP_CLIENT_u32GetTransducerFromServerIP(s_ip("10.231.2.9"), 50688, 0), 0u);
  EXPECT_EQ(T_SLP_CLIENT_u32GetTransducerFromServerIP(s_ip("10.231.2.3"), 50688, 3), 0u);
  LogCapture log;
  EXPECT_EQ(T_SLP_CLIENT_u32GetTransducerFromServerIP(s_ip("10.231.2.7"), 50688, 0), 0u);
  EXPECT_EQ(log.count("T_SLP_CLIENT_u32GetTransducerFromServerIP: SERVICE_bParseAttribute transducer failed!\n"), 1u);
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  EXPECT_EQ(T_SLP_CLIENT_u32GetTransducerFromServerIP(s_ip("10.231.2.3"), 50688, 0), 0u);
  EXPECT_EQ(log.count("T_SLP_CLIENT_u32GetTransducerFromServerIP: U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory "
                      "failed!\n"),
            1u);
}

TEST_F(Connections, MapFromTheItemsAndIsConnected) {
  H_DATABASE_bUpdateValueU32(FCID("SN2D"), 0x12, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SNDI"), 0x21, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SNT3"), 0x80000012, P_NORMAL);
  // The items are written first because the map is built from their values at this moment: own id
  // gives local, a peer starts as disconnected until a search finds it, and 0xFFFFFFFF gives
  // unselected.
  T_SLP_CLIENT_vReinitializeSelectorServiceMap();
  EXPECT_EQ(state(0), CLIENT_STATE_LOCAL);
  EXPECT_EQ(state(1), CLIENT_STATE_REMOTE_DISCONNECTED);
  EXPECT_EQ(state(2), CLIENT_STATE_UNSELECTED);
  // 0x80000012 is this unit with user data 0x80. The top byte is left out of the comparison with
  // "SMAC", so the entry is local.
  EXPECT_EQ(state(7), CLIENT_STATE_LOCAL);
  selectorServiceMapType e{};
  T_SLP_CLIENT_bSelectorEntry(7, &e);
  EXPECT_EQ(e.u32UserData, 0x80u) << "the pattern";
  EXPECT_EQ(e.u32Mailbox, M_WTEMP);
  // A local source counts as connected, a disconnected peer does not, and an item that is no
  // source selection, such as "SMAC", gives FALSE.
  EXPECT_TRUE(T_SLP_CLIENT_bIsConnected(FCID("SN2D")));
  EXPECT_FALSE(T_SLP_CLIENT_bIsConnected(FCID("SNDI")));
  T_SLP_CLIENT_vSetSelectorEntry(1, CLIENT_STATE_REMOTE_CONNECTED, 0x21, 0, 0, 0);
  EXPECT_TRUE(T_SLP_CLIENT_bIsConnected(FCID("SNDI")));
  EXPECT_FALSE(T_SLP_CLIENT_bIsConnected(FCID("SMAC")));
}

}  // namespace
