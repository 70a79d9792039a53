// The host side of networking: the link monitor's reading of rtnetlink messages (bytes written
// out by hand) and the `net` verb (the dump's lines, events posted to the Ethernet task, bad
// arguments).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/host/hostctl.h"
#include "net/host/net_ctl.h"
#include "net/host/net_link.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/net/u_service_directory.h"
#include "net/t_ethernet.h"
#include "net/t_ethernet_sources.h"
#include "net/t_slp_client.h"
#include "net/t_slp_client_connect.h"
#include "net/t_slp_client_lists.h"
#include "net/t_sudp_in.h"
#include "support/fuzz_seeds.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Both writers put the low byte first, which is how a little-endian host lays out the integers of
// an rtnetlink message: 0x0010 becomes 10 00.
void s_le16(Bytes& b, uint16_t v) {
  b.push_back(v & 0xFF);
  b.push_back(v >> 8);
}
void s_le32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back((v >> (8 * i)) & 0xFF);
}

// RTM_NEWLINK (16) / RTM_DELLINK (17): the 16-byte message header (length, type, flags,
// sequence, port id), then ifinfomsg (family, pad, device type, index, flags, change mask).
Bytes s_link(uint16_t type, uint32_t index, uint32_t flags, uint32_t length = 32) {
  Bytes b;
  // The default of 32 is the 16-byte header plus the 16-byte ifinfomsg. The buffer is 32 bytes
  // long whatever length says, so a caller can pass another value to make the header disagree with
  // the bytes that follow.
  s_le32(b, length);
  s_le16(b, type);
  s_le16(b, 0);
  s_le32(b, 7);
  s_le32(b, 0);
  b.push_back(0);  // AF_UNSPEC
  b.push_back(0);
  s_le16(b, 1);  // ARPHRD_ETHER
  s_le32(b, index);
  s_le32(b, flags);
  s_le32(b, 0xFFFFFFFF);
  return b;
}

// RTM_DELADDR (21): header, then ifaddrmsg (family, prefix length, flags, scope, index).
Bytes s_deladdr(uint32_t index, uint8_t family = 2) {
  Bytes b;
  // 16 bytes of header and 8 of ifaddrmsg. Family 2 is AF_INET; a caller passes 10, AF_INET6, for
  // an address the parser must ignore.
  s_le32(b, 24);
  s_le16(b, 21);
  s_le16(b, 0);
  s_le32(b, 8);
  s_le32(b, 0);
  b.push_back(family);
  b.push_back(24);
  b.push_back(0);
  b.push_back(0);
  s_le32(b, index);
  return b;
}

// The parser asks through a plain function pointer without arguments whether an address remains,
// so the answer has to sit in a variable that the test sets before each parse.
BOOLEAN s_bAddressLeft = FALSE;
BOOLEAN s_hasAddress(void) { return s_bAddressLeft; }

// Runs the parser as the monitor of interface index 5. A length of 0 stands for the whole buffer;
// a smaller one presents a cut-off read. The running flag is both input and output, so a caller
// that keeps it carries the link state from one call to the next.
std::vector<U32> s_parse(const Bytes& b, BOOLEAN* running, size_t length = 0) {
  NET_LINK_EVENTS events{};
  NET_LINK_vParse(b.data(), length != 0 ? length : b.size(), 5, running, s_hasAddress, &events);
  return std::vector<U32>(events.au32Event, events.au32Event + events.u32Count);
}

Bytes s_cat(const Bytes& a, const Bytes& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// The steps form one sequence and cannot be reordered, because each starts from the running state
// the one before left. The first turns it on and gives 11, the second finds it on and gives
// nothing, and the fourth turns it off and gives 12. Removal counts as loss even though the
// RTM_DELLINK message still carries the RUNNING flag.
TEST(NetLink, RunningChangesAndLostAddresses) {
  const uint32_t UP = 0x1, RUNNING = 0x40;
  BOOLEAN running = FALSE;
  struct STEP {
    const char* what;
    Bytes bytes;
    BOOLEAN addressLeft;
    std::vector<U32> events;
  } steps[] = {
      {"running", s_link(16, 5, UP | RUNNING), FALSE, {11}},
      {"running again", s_link(16, 5, UP | RUNNING), FALSE, {}},
      {"another interface", s_link(16, 6, UP), FALSE, {}},
      {"carrier lost", s_link(16, 5, UP), FALSE, {12}},
      {"up and down in one buffer", s_cat(s_link(16, 5, UP | RUNNING), s_link(16, 5, UP)), FALSE, {11, 12}},
      {"running, then removed", s_cat(s_link(16, 5, UP | RUNNING), s_link(17, 5, UP | RUNNING)), FALSE, {11, 12}},
      {"last address gone", s_deladdr(5), FALSE, {4}},
      {"an address is left", s_deladdr(5), TRUE, {}},
      {"another interface's address", s_deladdr(6), FALSE, {}},
      {"an IPv6 address", s_deladdr(5, 10), FALSE, {}},
  };
  for (const STEP& s : steps) {
    SCOPED_TRACE(s.what);
    s_bAddressLeft = s.addressLeft;
    EXPECT_EQ(s_parse(s.bytes, &running), s.events);
  }
}

TEST(NetLink, MessagesAreReadWithinTheBytesReceived) {
  BOOLEAN running = FALSE;
  Bytes whole = s_link(16, 5, 0x41);
  // A length beyond the bytes received, a length shorter than the header, a body shorter than
  // ifinfomsg, and a buffer cut inside the second message.
  EXPECT_TRUE(s_parse(s_link(16, 5, 0x41, 64), &running).empty());
  // The lengths trace the three bounds: 64 exceeds the 32 bytes present, 8 is less than the
  // 16-byte header, and 24 leaves only 8 of the 16 bytes of ifinfomsg.
  EXPECT_TRUE(s_parse(s_link(16, 5, 0x41, 8), &running).empty());
  EXPECT_TRUE(s_parse(s_link(16, 5, 0x41, 24), &running).empty());
  EXPECT_TRUE(s_parse(whole, &running, 31).empty());
  // All four rejected messages carry UP and RUNNING (0x41), so a flag still off shows that none of
  // them was applied even in part.
  EXPECT_FALSE(running);
  // Of the 64 bytes 63 are offered. The first message is complete and gives 11; the second, one
  // byte short, would have added 12 had it been read.
  Bytes two = s_cat(whole, s_link(16, 5, 0x1));
  EXPECT_EQ(s_parse(two, &running, two.size() - 1), std::vector<U32>{11});
}

// The tab row and the nine connections of a unit with no sources and no selection.
const std::string kNoConnections =
    "tabs 9\n"
    "conn 0 SN2D 0 ffffffff 0\n"
    "conn 1 SNDI 0 ffffffff 0\n"
    "conn 2 SNSI 0 ffffffff 0\n"
    "conn 3 S360 0 ffffffff 0\n"
    "conn 4 SNGP 0 ffffffff 0\n"
    "conn 5 SNT1 0 ffffffff 0\n"
    "conn 6 SNT2 0 ffffffff 64\n"
    "conn 7 SNT3 0 ffffffff 128\n"
    "conn 8 SNT4 0 ffffffff 192\n";

class NetVerb : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so the environment outlives each test: one that points
  // TOLVIN_NETIF elsewhere must set it back to lo, which gives the dump its own address 127.0.0.1.
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    setenv("TOLVIN_NETIF", "lo", 1);
    NET_CTL_vStart();
  }
  // Gives each test an empty database, no global directory and an empty Ethernet mailbox. The
  // source lists, the connections and the other mailboxes are not reset here; tests that use them
  // clear them themselves.
  void SetUp() override {
    H_DATABASE_vInit();
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
    while (void* m = L_MBOX_Receive(M_ETHERNET)) H_MEMORY_vDumpMail(m);
  }
  void TearDown() override { U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr); }
};

// Empties the Ethernet mailbox and returns the event words in the order received. The word is
// copied out before the mail is given back, since the mail must not be read after that.
std::vector<U32> s_events(void) {
  std::vector<U32> out;
  while (void* m = L_MBOX_Receive(M_ETHERNET)) {
    out.push_back(static_cast<MSG_ETHERNET_EVENT*>(m)->eEvent);
    H_MEMORY_vDumpMail(m);
  }
  return out;
}

TEST_F(NetVerb, EventPostsAnyWordAndRefusesBadArguments) {
  LogCapture log;
  EXPECT_TRUE(HOSTCTL_bExecuteLine("net event 3")) << "no Ethernet task yet: logged";
  EXPECT_TRUE(s_events().empty());
  EXPECT_EQ(log.count("host control: net event: no Ethernet task"), 1u);
  // The verb finds its target through the "TETH" entry, which names the mailbox. Until it exists a
  // well-formed event is accepted and logged but nothing is posted, as the checks above show.
  H_DATABASE_bUpdateEverythingU32(FCID("TETH"), M_ETHERNET, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  for (const char* line : {"net event 3", "net event 0", "net event 4294967295", "net event 12"}) {
    EXPECT_TRUE(HOSTCTL_bExecuteLine(line)) << line;
  }
  EXPECT_EQ(s_events(), (std::vector<U32>{3, 0, 0xFFFFFFFF, 12}));
  // 4294967296 is one past the largest U32, where 4294967295 was still accepted. Signs, hex
  // prefixes, missing or extra words and unknown subcommands are refused too, and the eight lines
  // must give eight log entries and no event.
  for (const char* line : {"net event 4294967296", "net event -1", "net event 0x3", "net event", "net event 3 4",
                           "net", "net dance 3", "net dump"}) {
    EXPECT_FALSE(HOSTCTL_bExecuteLine(line)) << line;
  }
  EXPECT_TRUE(s_events().empty());
  EXPECT_EQ(log.count("host control: net needs"), 8u);
}

TEST_F(NetVerb, DumpListsOwnStateServicesAndPeers) {
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x5710E1, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("IERD"), TRUE, P_NORMAL);
  // A name is packed four characters to a word, high byte first: 0x48 is the H. The zero bytes
  // after " 2" end it.
  H_DATABASE_bUpdateValueU32(FCID("SUN0"), 0x48454C4D, P_NORMAL);  // "HELM" and then
  H_DATABASE_bUpdateValueU32(FCID("SUN1"), 0x20320000, P_NORMAL);  // " 2": a name with a blank
  H_DATABASE_bUpdateValueU32(FCID("SUN2"), 0, P_NORMAL);
  const std::string own =
      "(service=client),(instance=base),(address=127.0.0.1),(port=49152),(unitname=HELM 2),(macaddress=02:54:4c:57:10:e1)";
  const std::string peer =
      "(service=client),(instance=base),(address=10.231.1.2),(port=49152),(unitname=BOW),(macaddress=02:54:4c:00:00:02)";
  const std::string aux = "(service=client),(instance=aux),(address=10.231.1.3),(macaddress=02:54:4c:00:00:03)";
  const std::string bare = "(service=client),(instance=base)";
  const std::string nav = "(service=navigation),(instance=base),(address=10.231.1.2),(macaddress=02:54:4c:00:00:02)";
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  // The service lines are expected in the order of adding. Of the five entries only two become
  // peers: own has this unit's MAC address, nav is another service and aux another instance. The
  // bare entry still counts, with a dash for each field it lacks.
  for (const std::string* e : {&own, &nav, &peer, &aux, &bare}) U_SERVICE_DIRECTORY_bAddElement(d, e->c_str());
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
  std::string expected = "own 127.0.0.1 02:54:4c:57:10:e1 1 - HELM 2\n"
                         "service " + own + "\n" +
                         "service " + nav + "\n" +
                         "service " + peer + "\n" +
                         "service " + aux + "\n" +
                         "service " + bare + "\n" +
                         "peer 02:54:4c:00:00:02 10.231.1.2 BOW\n"
                         "peer - - -\n" + kNoConnections;
  EXPECT_EQ(NET_CTL_sDumpText(), expected);
  // mkdtemp writes the folder's name over the X characters, so this must be a writable array and
  // not a pointer to a literal.
  char dir[] = "/tmp/net_dumpXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/view.txt";
  ASSERT_TRUE(HOSTCTL_bExecuteLine(("net dump " + path).c_str()));
  FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string text;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  EXPECT_EQ(text, expected);
  EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0) << "written through FILE.tmp and a rename";
  // The view file has to go before the rmdir at the end, which removes only an empty folder.
  std::remove(path.c_str());
  // An unwritable place is logged.
  LogCapture log;
  EXPECT_FALSE(HOSTCTL_bExecuteLine(("net dump " + std::string(dir) + "/missing/view.txt").c_str()));
  EXPECT_EQ(log.count("host control: net dump: cannot write"), 1u);
  rmdir(dir);
}

TEST_F(NetVerb, DumpWithoutAddressOrItems) {
  // An interface that does not exist has no address, hence the dash. With a freshly initialised
  // database the last three MAC bytes are zero and the name is empty, which leaves the blank at
  // the end of the line.
  setenv("TOLVIN_NETIF", "no-such-if0", 1);
  EXPECT_EQ(NET_CTL_sDumpText(), "own - 02:54:4c:00:00:00 - - \n" + kNoConnections);
  setenv("TOLVIN_NETIF", "lo", 1);
}

}  // namespace

namespace {

// The fuzz target's seeds through the same path: the directory, the client monitor and the
// dump.
TEST_F(NetVerb, DirectorySeedsThroughMonitorAndDump) {
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x5710E1, P_NORMAL);
  std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_net_directory");
  ASSERT_FALSE(seeds.empty());
  for (const FuzzSeed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
    size_t at = 0;
    // The comparison includes the end of the seed, so an empty seed or one ending in a newline
    // also adds an empty element. For "a\n" the pieces are "a" and "", then the position is 3 and
    // the loop ends.
    while (at <= seed.bytes.size()) {
      size_t end = seed.bytes.find('\n', at);
      if (end == std::string::npos) end = seed.bytes.size();
      // A line is cut to 511 bytes, and passing it as a C string also ends it at the first zero
      // byte inside it.
      U_SERVICE_DIRECTORY_bAddElement(d, seed.bytes.substr(at, std::min<size_t>(end - at, 511)).c_str());
      at = end + 1;
    }
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
    // Clears the clients tracked for the previous seed, so that the count below belongs to this
    // seed alone.
    T_SLP_CLIENT_vReset();
    T_SLP_CLIENT_vUpdateClients();
    std::string dump = NET_CTL_sDumpText();
    if (seed.name == "two-units") {
      EXPECT_NE(dump.find("\npeer 02:54:4c:57:10:5a 10.231.1.1 HELM\n"), std::string::npos) << dump;
      // Equal positions mean that at most one line ends in BOW.
      EXPECT_EQ(dump.find("BOW\n"), dump.rfind("BOW\n")) << "its own client is no peer";
    }
    int tracked = 0;
    for (U32 i = 0; i < SLP_CLIENT_MONITOR_SIZE; i++) tracked += T_SLP_CLIENT_pClientMonitor()[i].bActive ? 1 : 0;
    EXPECT_LE(tracked, 9);
    if (seed.name == "many-peers") {
      // This seed has to fill the monitor to its limit of nine, so the bound above is really
      // reached.
      EXPECT_EQ(tracked, 9);
    }
    for (MBOX b : {M_PING, M_WTEMP, M_NMEA}) {
      while (void* m = L_MBOX_Receive(b)) H_MEMORY_vDumpMail(m);
    }
  }
}

}  // namespace

namespace {

TEST_F(NetVerb, DumpListsTheSourcesInTabAndListOrder) {
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x5710E1, P_NORMAL);
  // The selections are set to an id that none of the sources added below has, so the only selected
  // source is the one the test picks.
  for (const char* id : {"SN2D", "SNDI", "SNSI", "S360", "SNGP", "SNT1", "SNT2", "SNT3", "SNT4"}) {
    H_DATABASE_bUpdateValueU32(ETH_FCID(id), 0x123456, P_NORMAL);
  }
  T_ETHERNET_vInitTabTable();
  T_ETHERNET_vAddNetSource("BOW", 94, 20, 1, 0x000B0B, SONAR_SOURCE_2D, FALSE, FALSE, "X");
  T_ETHERNET_vAddNetSource("AFT", 200, 26, 48, 0x000AF7, SONAR_SOURCE_2D, TRUE, FALSE, "X");
  T_ETHERNET_vAddNetSource("BOW", 94, 1, 2, 0x1000B0B, GPS_SOURCE, FALSE, FALSE, "X");
  // The list is sorted by name, so AFT comes first though it was added second, and the item after
  // the head is BOW. It shows as "as" below, while AFT, added with TRUE, shows as "g-".
  ASSERT_TRUE(T_ETHERNET_bSelectNetSource(0, T_ETHERNET_pList(0)->pHeadItem->pNextItem, FALSE));
  std::string dump = NET_CTL_sDumpText();
  size_t at = dump.find("source ");
  size_t end = dump.find("conn ");
  ASSERT_NE(at, std::string::npos) << dump;
  ASSERT_NE(end, std::string::npos) << dump;
  // The sources, then the tab row: the 2D and GPS tabs hold entries.
  EXPECT_EQ(dump.substr(at, end - at),
            "source 0 00000af7 g- 26 48 102 AFT\n"
            "source 0 00000b0b as 20 1 94 BOW\n"
            "source 8 01000b0b a- 1 2 94 BOW\n"
            "tabs 9 0 8\n");
  // The source lists live outside the database and the fixture does not empty them, so entries
  // left here would show up in the next test's dump.
  T_ETHERNET_vRemoveAllNetSources();
}

}  // namespace

namespace {

// A peer's GPS and temperature streams through the lists from the directory into the dump:
// the temperature fills the four temperature tabs (ids with the tab in bits 30-31), the GPS
// base and aux their tab with the fix indicator (equal names: the larger type first); when the peer withdraws the temperature the
// next cycle greys the four entries and the tabs stay.
TEST_F(NetVerb, PeerStreamsInTheSourceLines) {
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x12, P_NORMAL);
  T_ETHERNET_vInitTabTable();
  const std::string unit = "(address=10.231.2.3),(unitname=AFT),(unitmodel=70),(m2=88),(macaddress=02:54:4c:00:00:21)";
  const std::string temperature = "(service=temperatureStream),(instance=base),(port=50624)," + unit + ",(source=0)";
  const std::vector<std::string> entries = {
      "(service=gpsStream),(instance=base),(port=50560)," + unit + ",(type=0),(fix=5)",
      "(service=gpsStream),(instance=aux),(port=50560)," + unit + ",(type=1),(fix=4)",
      temperature,
  };
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  for (const std::string& e : entries) U_SERVICE_DIRECTORY_bAddElement(d, e.c_str());
  T_SLP_CLIENT_vUpdateMenus(d, TRUE);
  // This directory was never made the global one, so the test frees it. The dumps that follow
  // still show the entries, so the lists do not depend on it.
  U_SERVICE_DIRECTORY_vFree(d);
  // Cuts out the source and tab lines. When either mark is missing it returns the whole dump, so
  // the failed comparison prints it.
  auto sources = [] {
    std::string dump = NET_CTL_sDumpText();
    size_t at = dump.find("source ");
    size_t end = dump.find("conn ");
    return at == std::string::npos || end == std::string::npos ? dump : dump.substr(at, end - at);
  };
  // The low 24 bits of an id are the end of the peer's MAC address, 0x21. Temperature tab 5 adds 1
  // << 30 and gives 40000021; GPS type 1 adds 1 << 24 and gives 01000021. The GPS lines end their
  // numbers with type, indicator and m2: fix=4 shows as 2, fix=5 as 1.
  EXPECT_EQ(sources(),
            "source 4 00000021 a- 0 0 88 AFT\n"
            "source 5 40000021 a- 0 0 88 AFT\n"
            "source 6 80000021 a- 0 0 88 AFT\n"
            "source 7 c0000021 a- 0 0 88 AFT\n"
            "source 8 01000021 a- 1 2 88 AFT\n"
            "source 8 00000021 a- 0 1 88 AFT\n"
            "tabs 9 4 8\n");
  // The second directory holds only what was withdrawn, and FALSE marks it as a removal. The GPS
  // streams are not in it and must stay as they are.
  ServiceDirectoryType* removed = U_SERVICE_DIRECTORY_pNew();
  U_SERVICE_DIRECTORY_bAddElement(removed, temperature.c_str());
  T_SLP_CLIENT_vUpdateMenus(removed, FALSE);
  U_SERVICE_DIRECTORY_vFree(removed);
  EXPECT_EQ(sources(),
            "source 4 00000021 g- 0 0 88 AFT\n"
            "source 5 40000021 g- 0 0 88 AFT\n"
            "source 6 80000021 g- 0 0 88 AFT\n"
            "source 7 c0000021 g- 0 0 88 AFT\n"
            "source 8 01000021 a- 1 2 88 AFT\n"
            "source 8 00000021 a- 0 1 88 AFT\n"
            "tabs 9 4 8\n");
  T_ETHERNET_vRemoveAllNetSources();
}

// A selected peer's 2D stream: the connection line shows the registration and the request to
// join the stream's group goes to the receive task.
TEST_F(NetVerb, ConnectionLineOfASelectedPeer) {
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x12, P_NORMAL);
  // The selection is the last three bytes of the peer's MAC address, which is how connection 0
  // finds that peer's stream in the directory.
  H_DATABASE_bUpdateValueU32(FCID("SN2D"), 0x21, P_NORMAL);
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  U_SERVICE_DIRECTORY_bAddElement(d, "(service=sonarChirpStream),(instance=base),(address=10.231.2.3),(port=50688),"
                                     "(macaddress=02:54:4c:00:00:21),(multicastaddress=239.5.2.3)");
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
  T_SLP_CLIENT_vResetConnections();
  while (void* m = L_MBOX_Receive(M_PING)) H_MEMORY_vDumpMail(m);
  while (void* m = L_MBOX_Receive(M_SUDPIN)) H_MEMORY_vDumpMail(m);
  T_SLP_CLIENT_bManageNetworkConnection(0);
  const std::string dump = NET_CTL_sDumpText();
  EXPECT_NE(dump.find("\nconn 0 SN2D 3 00000021 0\n"), std::string::npos) << dump;
  U32 joins = 0;
  while (void* m = L_MBOX_Receive(M_SUDPIN)) {
    // Adds the flag rather than counting mails, so a request to leave a group adds nothing and the
    // sum of 1 means exactly one join.
    joins += static_cast<MSG_SUDP_IN_REGISTER*>(m)->doRegister;
    H_MEMORY_vDumpMail(m);
  }
  EXPECT_EQ(joins, 1u);
  while (void* m = L_MBOX_Receive(M_PING)) H_MEMORY_vDumpMail(m);
  // 0xFFFFFFFF is the value an unselected connection shows. It is stored before the reset so that
  // the connections, which the fixture does not clear, are left without a selected peer.
  H_DATABASE_bUpdateValueU32(FCID("SN2D"), 0xFFFFFFFF, P_NORMAL);
  T_SLP_CLIENT_vResetConnections();
}

}  // namespace
