// The SLP client task: the attribute lists of every service, when registrations are made,
// refreshed and withdrawn, the discovery cycle into the global service directory, the network
// going down and up, the client monitor, navigation sharing and shutdown. Ticks run on the test
// thread with a scripted clock, scripted searches, a scripted link state and recorded
// registrations; discovery fills the real source lists; one test finds a real peer on 127.0.0.2
// through the SLP layer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/net/u_gmsg.h"
#include "net/net_seams.h"
#include "net/t_ethernet.h"
#include "net/t_ethernet_sources.h"
#include "net/t_slp_client.h"
#include "support/child_process.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

// The seams are plain function pointers with no context argument, so the scripted inputs and the
// recordings live in globals. SetUp sets every one of them back, which keeps a test independent of
// the ones run before it.
U32 s_now = 100000;
BOOLEAN s_bReady = TRUE;
BOOLEAN s_bNoTimer = FALSE;
BOOLEAN s_bRadarMaster = FALSE;
U32 s_sources = 0;
BOOLEAN s_temp[2] = {FALSE, FALSE};
int s_ended = 0;
std::vector<std::string> s_log;  // "reg client base 49152 <attributes>", "unreg ...", "search <type>"
// A type with no key here is answered by a successful search with no entries, not by a failed
// search. An empty string stands for an entry whose read succeeds but yields no attributes.
std::map<std::string, std::vector<std::string>> s_found;  // searched type -> attribute lists ("FAIL": read fails)
bool s_failRegister = false;

U32 s_clock(void) { return s_now; }
// The link: running while s_bReady; the address is the real one of the loopback interface.
BOOLEAN s_linkFlags(int, const char*, U32* pu32Flags) {
  // The flags are left unwritten on failure, so a caller may read them only after TRUE.
  if (!s_bReady) return FALSE;
  *pu32Flags = IFF_UP | IFF_RUNNING;
  return TRUE;
}
// The radar master's service alias is there while s_bRadarMaster; other interfaces are real.
BOOLEAN s_localAddress(void* pu32Address, const char* pcDevice) {
  // Only the alias name is intercepted. Any other interface is looked up for real, so with "lo"
  // the unit's own address comes out as 127.0.0.1.
  if (std::strcmp(pcDevice, "eth0:serv") != 0) return GSOCKET_bGetLocalAddress(pu32Address, pcDevice);
  if (!s_bRadarMaster) return FALSE;
  // The address is handed over in network byte order, the form the socket layer keeps it in, and
  // copied bytewise because the destination is an untyped pointer.
  const U32 u32Address = htonl(0x7F000001);
  std::memcpy(pu32Address, &u32Address, sizeof u32Address);
  return TRUE;
}
TIMER_INFO* s_allocate(void) { return s_bNoTimer ? nullptr : L_TIMER_Allocate(); }

// The copy comes from the H_MEMORY allocator rather than new or malloc, because the search result
// is handed to the code under test. The extra byte holds the terminating zero.
char* s_copy(const std::string& text) {
  auto* p = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(text.size() + 1)));
  std::memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

// Answers a search from s_found and records it in s_log. Each entry's URL field carries the
// scripted attribute list itself, so s_attributes can hand it back without a second table keyed by
// URL.
BOOLEAN s_search(SERVICE_HANDLE, SERVICE_SEARCH_INFO* pInfo, const char* pcType, const char*, U32, const char*,
                 SERVICE_SEARCH_SCOPE scope) {
  EXPECT_EQ(scope, SERVICE_SEARCH_GLOBAL);
  s_log.push_back(std::string("search ") + pcType);
  auto it = s_found.find(pcType);
  // The result is emptied before the lookup, so a type without a script leaves a count of 0 and a
  // null array instead of whatever an earlier search left there.
  pInfo->nCount = 0;
  pInfo->ServiceInfoArray = nullptr;
  if (it == s_found.end()) return TRUE;
  pInfo->ServiceInfoArray =
      static_cast<SERVICE_ENTRY*>(H_MEMORY_pvCalloc(static_cast<U32>(it->second.size()), sizeof(SERVICE_ENTRY)));
  for (const std::string& list : it->second) {
    // The count doubles as the write index. It ends equal to the number of scripted lists, which
    // is also the size the array was allocated with.
    SERVICE_ENTRY& e = pInfo->ServiceInfoArray[pInfo->nCount++];
    e.pcURL = s_copy(list);
  }
  return TRUE;
}

// The second half of the scripted discovery: it copies the list that s_search stored as the URL.
// For "FAIL" it returns without touching the output buffer, so a list from the previous read can
// still be in it.
BOOLEAN s_attributes(SERVICE_HANDLE, const SERVICE_ENTRY* pEntry, const char*, cAttrList* pOut) {
  if (std::strcmp(pEntry->pcURL, "FAIL") == 0) return FALSE;
  // The size is that of the whole cAttrList array behind the pointer, so a longer list is cut and
  // still terminated.
  std::snprintf(*pOut, sizeof *pOut, "%s", pEntry->pcURL);
  return TRUE;
}

// A null instance is written as "NULL", which keeps it apart from "base" and "aux" in the log and
// avoids building a string from a null pointer.
std::string s_describe(const char* what, const char* pcService, const char* pcInstance, const GMSG_ADDRESS* a) {
  return std::string(what) + " " + pcService + " " + (pcInstance ? pcInstance : "NULL") + " " +
         std::to_string(a->uAddr.Socket.u32Port);
}
BOOLEAN s_register(SERVICE_HANDLE, const char* pcService, const char* pcInstance, const GMSG_ADDRESS* a,
                   const char* pcAttributes) {
  // The line is written before the result is decided, so the "reg" counts in the tests are counts
  // of attempts.
  s_log.push_back(s_describe("reg", pcService, pcInstance, a) + " " + pcAttributes);
  return s_failRegister ? FALSE : TRUE;
}
BOOLEAN s_unregister(SERVICE_HANDLE, const char* pcService, const char* pcInstance, const GMSG_ADDRESS* a) {
  s_log.push_back(s_describe("unreg", pcService, pcInstance, a));
  return TRUE;
}
BOOLEAN s_tempPresent(int n) { return n >= 0 && n < 2 ? s_temp[n] : FALSE; }
U32 s_sonarSources(U8) { return s_sources; }
U32 s_timeout(void) { return 0; }
BOOLEAN s_activeClients(void) { return TRUE; }
// Counts the call and returns, where a real end of the task would not come back to the test
// thread. Code after the terminate call therefore still runs here.
ERC s_end(TASK) {
  s_ended++;
  return lsSUCCESS;
}

// The other areas: the link state, the radar master's address, the clock, timers, service
// discovery, the sensor, sonar, NMEA and ping tasks and the task's end.
const NET_SEAMS s_net = [] {
  NET_SEAMS seams{};
  seams.HOST_NETIF_bGetFlags = s_linkFlags;
  seams.GSOCKET_bGetLocalAddress = s_localAddress;
  seams.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = s_clock;
  seams.L_TIMER_Allocate = s_allocate;
  seams.SERVICE_bSearch = s_search;
  seams.SERVICE_bGetAttributes = s_attributes;
  seams.SERVICE_bRegister = s_register;
  seams.SERVICE_bUnregister = s_unregister;
  seams.T_TEMP_bIsSensorPresent = s_tempPresent;
  seams.S_TRANSDUCER_u32GetSonarSources = s_sonarSources;
  seams.T_NMEA_u32GetExternalDataTimeout = s_timeout;
  seams.T_N_PING_bActiveClients = s_activeClients;
  seams.L_TASK_Terminate = s_end;
  return seams;
}();

// Empties a mailbox and frees each message, so that a later check sees only what was posted after
// this point.
void s_drain(MBOX box) {
  while (void* m = L_MBOX_Receive(box)) H_MEMORY_vDumpMail(m);
}
// Returns the command of every waiting message in the order received, and empties the mailbox on
// the way. A second call therefore reports only new mail, which several tests use to show that
// nothing further was sent.
std::vector<S32> s_commands(MBOX box) {
  std::vector<S32> out;
  while (void* m = L_MBOX_Receive(box)) {
    out.push_back(static_cast<GENERIC_MESSAGE*>(m)->Cmd);
    H_MEMORY_vDumpMail(m);
  }
  return out;
}
// Stands in for the task's receive loop. Unlike s_drain it does not free the messages itself; they
// are passed to the task's handler.
void s_pump(void) {
  while (void* m = L_MBOX_Receive(M_SLPCLIENT)) T_SLP_CLIENT_vHandleMessage(static_cast<GENERIC_MESSAGE*>(m));
}
// The clock moves before the tick runs, so the first tick after SetUp sees 101000 and the n-th
// sees 100000 + n * 1000. Mail is not handled here; a test that needs it calls s_pump.
void s_tick(int n = 1) {
  for (int i = 0; i < n; i++) {
    s_now += 1000;
    T_SLP_CLIENT_vTick();
  }
}
// Matches only at the start of a line, so "reg" does not pick up the "unreg" lines. The log is
// left as it is, and a test that wants only later calls clears s_log itself.
std::vector<std::string> s_take(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : s_log)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}
size_t s_count(const std::string& prefix) { return s_take(prefix).size(); }

// Copies the entries out between obtain and release, so the caller can compare them after the
// directory has been given back or replaced. No directory at all and an empty one both give an
// empty result.
std::vector<std::string> s_directory(void) {
  std::vector<std::string> out;
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
  if (d == nullptr) return out;
  for (U32 i = 0; i < U_SERVICE_DIRECTORY_u32GetNumberOfItems(d); i++) out.push_back(U_SERVICE_DIRECTORY_u32GetItem(d, i));
  U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(d);
  return out;
}

// The sources of a list tab by name, "(grey)" after a greyed one.
std::vector<std::string> s_sourcesOf(U32 tab) {
  std::vector<std::string> out;
  for (const NETSOURCE_ITEM* e = T_ETHERNET_pList(tab)->pHeadItem; e != nullptr; e = e->pNextItem) {
    out.push_back(std::string(e->sourceName) + (e->bGrayed ? " (grey)" : ""));
  }
  return out;
}
// Returns a pointer into the live list, not a copy, so it is to be used before the next tick can
// change that list.
const NETSOURCE_ITEM* s_source(U32 tab, const char* pcName) {
  for (const NETSOURCE_ITEM* e = T_ETHERNET_pList(tab)->pHeadItem; e != nullptr; e = e->pNextItem) {
    if (std::strcmp(e->sourceName, pcName) == 0) return e;
  }
  return nullptr;
}

// The attributes every service of this unit begins with. They follow from what SetUp stores: "BOW"
// from SUN0 and the model string from SMDL 494.
const std::string HEAD = "(unitname=BOW),(modelstring=TORVA 215 DI G INT),(unitmodel=70),(m2=94)";
// The last three bytes are the SMAC value from SetUp, 0x5710E1, written as 57:10:e1.
const std::string MAC = "(macaddress=02:54:4c:57:10:e1)";

std::string s_client(const char* address, const char* mac, const char* name = "PEER") {
  return std::string("(service=client),(instance=base),(address=") + address + "),(port=49152),(unitname=" + name +
         "),(modelstring=X),(unitmodel=70),(m2=94),(macaddress=" + mac + ")";
}

// Every test begins with a fresh database, a reset client, no service directory, empty source
// lists and empty mailboxes, and with the scripted seams installed. The task is not started here,
// because some tests must set items first or expect the start to fail.
class SlpClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    setenv("TOLVIN_SLP_PORT", "42731", 1);
    setenv("TOLVIN_SLP_WAIT_MS", "300", 1);
    setenv("TOLVIN_NETIF", "lo", 1);
  }
  void SetUp() override {
    H_DATABASE_vInit();
    T_SLP_CLIENT_vReset();
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
    T_ETHERNET_vInitTabTable();
    s_now = 100000;
    s_bReady = TRUE;
    s_bNoTimer = FALSE;
    s_bRadarMaster = FALSE;
    s_sources = 0;
    s_temp[0] = s_temp[1] = FALSE;
    s_ended = 0;
    s_log.clear();
    s_found.clear();
    s_failRegister = false;
    for (MBOX b : {M_SLPCLIENT, M_ETHERNET, M_SUDPIN, M_PING, M_WTEMP, M_NMEA, M_NAV}) s_drain(b);
    const char* name = "BOW";
    // Four characters are packed into one item, the first in the top byte: "BOW" becomes
    // 0x424F5700. The zero low byte ends the name, and SUN1 and SUN2 are cleared so nothing
    // follows it.
    H_DATABASE_bUpdateValueU32(FCID("SUN0"), static_cast<U32>(name[0]) << 24 | static_cast<U32>(name[1]) << 16 |
                                                 static_cast<U32>(name[2]) << 8, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SUN1"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SUN2"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), 494, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x5710E1, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    NET_vSetSeams(&s_net);
  }
  void TearDown() override {
    // The shutdown goes through the task's mailbox while the scripted seams are still installed,
    // so the withdrawals it causes land in s_log and not on the network. Only then are the seams
    // removed and the client reset.
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    m->Cmd = CMD_ID_SHUTDOWN;
    L_MBOX_Send(M_SLPCLIENT, m, NORMAL_PRIORITY, 0);
    s_pump();
    NET_vSetSeams(nullptr);
    T_SLP_CLIENT_vReset();
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
    for (MBOX b : {M_SLPCLIENT, M_ETHERNET, M_SUDPIN, M_PING, M_WTEMP, M_NMEA, M_NAV}) s_drain(b);
  }
  // Start, then the first tick (it only samples readiness) and the tick that brings the
  // network up and registers.
  static void up() {
    // After this the clock reads 102000, which is the time of the first registration that the
    // refresh test counts from.
    ASSERT_TRUE(T_SLP_CLIENT_bStart());
    s_pump();
    s_tick(2);
  }
};

// Transducer 26 has the 2D beams 0x3, the down-looking beams 0x700000 and the side-looking
// beams 0x2C00; model 494 supports 0x6DF17FFF.
TEST_F(SlpClient, AttributeListsOfEveryService) {
  // These items must be stored before up(), since the registration pass in its second tick reads
  // them. Only sensor 1 is reported present, hence a single temperature stream with source=1.
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("GPSI"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SSEN"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("ITXD"), 26, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 26, P_NORMAL);
  s_sources = 0x7;
  s_temp[1] = TRUE;
  up();
  const std::string mc = "(multicastaddress=239.";
  // The whole sequence is compared, so an additional registration or a changed order fails too. In
  // decimal, 0x700000 is 7340032, 0x2C00 is 11264 and the supported beams 0x6DF17FFF are
  // 1844543487.
  EXPECT_EQ(s_take("reg"),
            (std::vector<std::string>{
                "reg sonar2DStream base 50688 " + HEAD +
                    ",(transducer=26),(transducer-beams=3),(macaddress=02:54:4c:57:10:e1),(supported-beams=1844543487)," + mc +
                    "0.0.1)",
                "reg sonarDIStream base 50688 " + HEAD +
                    ",(transducer=26),(transducer-beams=7340032),(macaddress=02:54:4c:57:10:e1),(supported-beams=1844543487)," + mc +
                    "8.0.1)",
                "reg sonarSIStream base 50688 " + HEAD +
                    ",(transducer=26),(transducer-beams=11264),(macaddress=02:54:4c:57:10:e1),(supported-beams=1844543487)," + mc +
                    "2.0.1)",
                "reg gpsStream aux 50560 " + HEAD + "," + MAC + ",(type=1),(fix=1)",
                "reg temperatureStream aux 50624 " + HEAD + "," + MAC + ",(source=1)",
                "reg navigation base 50816 " + HEAD + "," + MAC,
                "reg client base 49152 " + HEAD + "," + MAC,
            }));
  EXPECT_TRUE(T_SLP_CLIENT_bServicesRegistered());
}

TEST_F(SlpClient, ImagingStreamsOnlyForTheirTransducers) {
  // The two sets overlap: 26 and 31 offer both imaging streams, 15 only the down-looking one and 5
  // only the side-looking one. The loop runs from 0 to 36 so that values outside both sets, on
  // either side, are covered as well.
  const std::vector<U32> di = {15, 17, 18, 26, 28, 30, 31, 33, 35};
  const std::vector<U32> si = {5, 9, 10, 16, 25, 26, 31, 34};
  H_DATABASE_bUpdateValueBoolean(FCID("SSEN"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("ITXD"), 1, P_NORMAL);
  s_sources = 0x7;
  up();
  for (U32 t = 0; t <= 36; t++) {
    SCOPED_TRACE(t);
    H_DATABASE_bUpdateValueU32(FCID("SSTS"), t, P_NORMAL);
    s_log.clear();
    // The pass is called directly, without a tick, so each transducer gets exactly one pass and
    // the counts cannot include a timed refresh.
    T_SLP_CLIENT_registerAllServices();
    bool wantDi = std::find(di.begin(), di.end(), t) != di.end();
    bool wantSi = std::find(si.begin(), si.end(), t) != si.end();
    EXPECT_EQ(s_count("reg sonarDIStream"), wantDi ? 1u : 0u);
    EXPECT_EQ(s_count("reg sonarSIStream"), wantSi ? 1u : 0u);
    // ITXD stays at 1 throughout while only SSTS changes, so the 2D stream must be registered in
    // every round whatever the imaging transducer is.
    EXPECT_EQ(s_count("reg sonar2DStream"), 1u);
  }
  // No transducer detected: no stream, and the registered ones are withdrawn.
  H_DATABASE_bUpdateValueU32(FCID("ITXD"), 0xFFFFFFFF, P_NORMAL);
  s_log.clear();
  T_SLP_CLIENT_registerAllServices();
  EXPECT_EQ(s_count("reg sonar"), 0u);
  EXPECT_EQ(s_count("unreg sonar2DStream base 50688"), 1u);
}

TEST_F(SlpClient, RadarMasterRefusedInRunStateNineRetriesEveryTick) {
  s_bRadarMaster = TRUE;
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 9, P_NORMAL);
  up();
  // One refused service leaves the whole pass unfinished, although the other services were
  // registered during it. That is why "client" serves as the counter of passes below.
  EXPECT_FALSE(T_SLP_CLIENT_bServicesRegistered());
  EXPECT_EQ(s_count("reg radarMaster"), 0u);
  size_t before = s_count("reg client");
  s_tick(3);
  EXPECT_EQ(s_count("reg client"), before + 3) << "the pass runs again on every tick";
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 4, P_NORMAL);
  s_tick();
  EXPECT_TRUE(T_SLP_CLIENT_bServicesRegistered());
  std::vector<std::string> radar = s_take("reg radarMaster");
  // The entire log is searched, so a single line also shows that none of the refused passes got as
  // far as registering the radar master.
  ASSERT_EQ(radar.size(), 1u);
  EXPECT_EQ(radar[0], "reg radarMaster base 50112 " + HEAD + "," + MAC +
                          ",(multicastaddress=239.1.0.1),(unitState=Simulation)");
}

TEST_F(SlpClient, RefreshAfterFifteenSecondsAndOneTick) {
  up();
  ASSERT_EQ(s_count("reg client"), 1u);
  // Registered at the tick of time T: the tick at T + 16 s finds more than 15 s passed and
  // asks for the refresh, which the next tick sends.
  s_tick(15);
  // The clock now reads 117000, exactly 15 s after the registration at 102000, and the limit has
  // to be exceeded. The tick at 118000 asks for the refresh and the one at 119000 sends it.
  EXPECT_EQ(s_count("reg client"), 1u);
  s_tick();
  EXPECT_EQ(s_count("reg client"), 1u);
  s_tick();
  EXPECT_EQ(s_count("reg client"), 2u);
}

// A GPS, a sonar and a temperature source of other units, in the attribute lists they register.
const std::string MAST_GPS = "(service=gpsStream),(instance=base),(unitname=MAST),(modelstring=X),(unitmodel=70),"
                             "(m2=94),(macaddress=02:54:4c:00:00:05),(type=0),(fix=2)";
std::string s_keel(const char* model, U32 beams) {
  return std::string("(service=sonar2DStream),(instance=base),(unitname=KEEL),(modelstring=") + model +
         "),(unitmodel=70),(m2=94),(macaddress=02:54:4c:00:00:04),(transducer=1),(transducer-beams=" +
         std::to_string(beams) + ")";
}
const std::string FORE_TEMP = "(service=temperatureStream),(instance=base),(unitname=FORE),(modelstring=X),"
                              "(unitmodel=70),(m2=94),(macaddress=02:54:4c:00:00:06),(source=0)";

// Follows one cycle tick by tick, then runs whole cycles of eleven ticks against changed scripts
// to see how the directory and the source lists take over the differences.
TEST_F(SlpClient, DiscoveryCycleOfElevenTicks) {
  // Of these three clients only the first may reach the directory: the second cannot be read and
  // the third has no attributes.
  s_found["client"] = {s_client("127.0.0.2", "02:54:4c:00:00:02"), "FAIL", ""};
  s_found["gpsStream"] = {MAST_GPS};
  s_found["sonar2DStream"] = {"(service=sonar2DStream),(chirpcapable=1)", s_keel("X", 3)};
  ASSERT_TRUE(T_SLP_CLIENT_bStart());
  s_pump();
  s_tick();  // samples readiness
  for (int i = 1; i <= 10; i++) {
    s_tick();
    // Ticks 1 to 9 make one search each. The tenth makes its own and then the three legacy sonar
    // searches, which gives 10 + 3 = 13.
    EXPECT_EQ(s_count("search"), static_cast<size_t>(i == 10 ? 13 : i)) << "tick " << i;
    // Results are gathered out of sight until the cycle is complete, so readers never see a
    // half-filled directory.
    EXPECT_TRUE(s_directory().empty());
    EXPECT_TRUE(s_sourcesOf(8).empty()) << "tick " << i;
  }
  std::vector<std::string> searched = s_take("search");
  EXPECT_EQ(searched[0], "search sonarChirpStream");
  EXPECT_EQ(searched[9], "search braskMaster");
  EXPECT_EQ(searched[10], "search sonar2DStream");
  EXPECT_EQ(searched[12], "search sonarSIStream");
  s_tick();
  // The eleventh tick publishes the result. The sonar entry marked chirpcapable=1 is absent as
  // well: the legacy search found it but it is not taken over.
  EXPECT_EQ(s_directory(), (std::vector<std::string>{MAST_GPS, s_client("127.0.0.2", "02:54:4c:00:00:02"),
                                                     s_keel("X", 3)}));
  // The cycle's new sources are in their lists: the GPS, the 2D sonar; no temperature.
  EXPECT_EQ(s_sourcesOf(8), std::vector<std::string>{"MAST"});
  EXPECT_EQ(s_sourcesOf(0), std::vector<std::string>{"KEEL"});
  EXPECT_TRUE(s_sourcesOf(4).empty());
  // The next cycle: the GPS gone, the sonar's list changed, a temperature source new. The
  // changed sonar is withdrawn before it is added again, so it stays in its list, not greyed.
  s_found.erase("gpsStream");
  s_found["sonar2DStream"] = {s_keel("Y", 1)};
  s_found["temperatureStream"] = {FORE_TEMP};
  s_tick(11);
  // A source that disappears stays in its list and is only greyed, while the directory drops it at
  // once.
  EXPECT_EQ(s_sourcesOf(8), std::vector<std::string>{"MAST (grey)"});
  EXPECT_EQ(s_sourcesOf(0), std::vector<std::string>{"KEEL"});
  const NETSOURCE_ITEM* pKeel = s_source(0, "KEEL");
  ASSERT_NE(pKeel, nullptr);
  // The model string went from X to Y, which shows that the entry holds the new attributes and was
  // not merely kept.
  EXPECT_STREQ(pKeel->modelStr, "Y");
  EXPECT_EQ(pKeel->eCol4Val, 1u);
  EXPECT_EQ(s_sourcesOf(4), std::vector<std::string>{"FORE"});
  // The client, the changed sonar and the new temperature source; the GPS is no longer among them.
  EXPECT_EQ(s_directory().size(), 3u);
  // A cycle that finds nothing keeps the directory and the lists.
  s_found.clear();
  LogCapture log;
  s_tick(11);
  EXPECT_EQ(s_directory().size(), 3u);
  EXPECT_EQ(log.count("T_SLP_CLIENT_updateServicesFSM: no services found."), 1u);
  EXPECT_EQ(s_sourcesOf(8), std::vector<std::string>{"MAST (grey)"});
  EXPECT_EQ(s_sourcesOf(0), std::vector<std::string>{"KEEL"});
  EXPECT_EQ(s_sourcesOf(4), std::vector<std::string>{"FORE"});
}

TEST_F(SlpClient, FailedReadNeverAddsThePreviousList) {
  // The legacy search: the second entry's read fails; only the first is added.
  s_found["sonarDIStream"] = {"(service=sonarDIStream),(a=1)", "FAIL"};
  ASSERT_TRUE(T_SLP_CLIENT_bStart());
  s_pump();
  // One tick samples readiness and eleven make up a full cycle.
  s_tick(12);
  // The failed read leaves the first list in the scripted output, so a missing check of the result
  // would show up here as the same entry twice.
  EXPECT_EQ(s_directory(), std::vector<std::string>{"(service=sonarDIStream),(a=1)"});
}

TEST_F(SlpClient, NetworkDownAndUpAgain) {
  up();
  s_found["client"] = {s_client("127.0.0.2", "02:54:4c:00:00:02")};
  s_tick(11);
  ASSERT_EQ(s_directory().size(), 1u);
  // Thirteen ticks with the network up have produced just one event. Reading it also empties the
  // mailbox for the checks after the return.
  EXPECT_EQ(s_commands(M_ETHERNET), std::vector<S32>{CMD_ID_ETHERNET_EVENT});
  s_bReady = FALSE;
  s_tick();
  EXPECT_FALSE(T_SLP_CLIENT_bNetworkIsUp());
  EXPECT_EQ(s_commands(M_SUDPIN), std::vector<S32>{CMD_ID_SUDP_IN_MULTICAST_RESET});
  // The count is taken after the tick that noticed the loss, so the three following ticks are
  // measured against it.
  size_t registered = s_count("reg");
  s_tick(3);
  EXPECT_EQ(s_count("reg"), registered) << "nothing is registered while the network is down";
  EXPECT_EQ(s_directory().size(), 1u) << "the directory stays until the network returns";
  s_bReady = TRUE;
  s_tick();
  EXPECT_TRUE(s_directory().empty()) << "cleared when the network returns";
  std::vector<S32> events;
  while (void* m = L_MBOX_Receive(M_ETHERNET)) {
    // The event is read from the longer message type, since the command alone does not tell which
    // Ethernet event it is. As the mailbox was emptied earlier, the result also shows that going
    // down posted nothing here.
    events.push_back(static_cast<S32>(static_cast<MSG_ETHERNET_EVENT*>(m)->eEvent));
    H_MEMORY_vDumpMail(m);
  }
  EXPECT_EQ(events, std::vector<S32>{ETHERNET_EVENT_ADDRESS_READY});
  s_tick(3);
  EXPECT_TRUE(s_commands(M_ETHERNET).empty()) << "one ready event per rise";
}

TEST_F(SlpClient, ClientMonitorReportsASilentPeerOnce) {
  ASSERT_TRUE(T_SLP_CLIENT_bStart());
  s_pump();
  s_tick();
  std::vector<std::string> clients;
  for (int i = 0; i < 10; i++) {
    clients.push_back(s_client(("127.0.0." + std::to_string(i + 2)).c_str(), "02:54:4c:00:00:02"));
  }
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  for (const std::string& c : clients) U_SERVICE_DIRECTORY_bAddElement(d, c.c_str());
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
  T_SLP_CLIENT_vUpdateClients();
  const CLIENT_MONITOR_TYPE* list = T_SLP_CLIENT_pClientMonitor();
  int active = 0;
  for (U32 i = 0; i < SLP_CLIENT_MONITOR_SIZE; i++) active += list[i].bActive ? 1 : 0;
  EXPECT_EQ(active, 9) << "a tenth peer is not tracked";
  // Peer 127.0.0.2 stays, the others fall silent.
  ServiceDirectoryType* e = U_SERVICE_DIRECTORY_pNew();
  U_SERVICE_DIRECTORY_bAddElement(e, clients[0].c_str());
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(e);
  // The peers were first seen at 101000, so the clock now reads 141000. At this update the kept
  // peer is seen again, while the other eight are exactly at the limit, which does not count as
  // exceeded.
  s_now += SLP_CLIENT_MONITOR_TIMEOUT_MS;
  T_SLP_CLIENT_vUpdateClients();
  EXPECT_TRUE(s_commands(M_PING).empty()) << "exactly 40 s is not yet silence";
  s_now += 1;
  for (MBOX b : {M_PING, M_WTEMP, M_NMEA}) s_drain(b);
  LogCapture log;
  T_SLP_CLIENT_vUpdateClients();
  // Peers 127.0.0.3-10 have been silent for more than 40 s; the kept peer was seen again.
  EXPECT_EQ(s_commands(M_PING), std::vector<S32>(8, CMD_ID_CLIENT_MONITOR_TIMEOUT));
  EXPECT_EQ(s_commands(M_WTEMP).size(), 8u);
  EXPECT_EQ(s_commands(M_NMEA).size(), 8u);
  // The kept peer was last seen at 141001 and the clock now reads 181002, one millisecond past its
  // limit. The seven other peers still missing were reported before and must not be reported
  // again.
  s_now += SLP_CLIENT_MONITOR_TIMEOUT_MS + 1;
  ServiceDirectoryType* f = U_SERVICE_DIRECTORY_pNew();
  U_SERVICE_DIRECTORY_bAddElement(f, clients[1].c_str());
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(f);
  T_SLP_CLIENT_vUpdateClients();
  // Now peer 0 is silent (reported); peer 1, reported before, is back in its old entry.
  EXPECT_EQ(s_commands(M_PING).size(), 1u);
  EXPECT_EQ(s_commands(M_WTEMP).size(), 1u);
  EXPECT_EQ(s_commands(M_NMEA).size(), 1u);
  // The directory and the clock are unchanged, so a repeated report could come only from the entry
  // not remembering that it was already reported.
  T_SLP_CLIENT_vUpdateClients();
  EXPECT_TRUE(s_commands(M_PING).empty()) << "reported once";
}

TEST_F(SlpClient, SilentPeerGoesToPingTemperatureAndNmeaInOrder) {
  ASSERT_TRUE(T_SLP_CLIENT_bStart());
  s_pump();
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  U_SERVICE_DIRECTORY_bAddElement(d, s_client("127.0.0.9", "02:54:4c:00:00:09").c_str());
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
  T_SLP_CLIENT_vUpdateClients();
  // Removing the directory altogether counts as the peer being absent; the monitor must still
  // notice the timeout without one.
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  s_now += SLP_CLIENT_MONITOR_TIMEOUT_MS + 1;
  T_SLP_CLIENT_vUpdateClients();
  // Each of the three mailboxes holds one timeout with the peer's address; the messages were
  // posted in this order (the mailboxes' own order cannot show it, the send order can).
  for (MBOX b : {M_PING, M_WTEMP, M_NMEA}) {
    void* m = L_MBOX_Receive(b);
    ASSERT_NE(m, nullptr) << b;
    const auto* lost = static_cast<MSG_GMSG_DISCONNECT*>(m);
    EXPECT_EQ(lost->Header.Cmd, CMD_ID_CLIENT_MONITOR_TIMEOUT);
    EXPECT_EQ(lost->Address.uAddr.Socket.u32Port, 49152u);
    const U8* a = reinterpret_cast<const U8*>(&lost->Address.uAddr.Socket.u32Address);
    EXPECT_EQ(a[0], 127);
    EXPECT_EQ(a[3], 9);
    H_MEMORY_vDumpMail(m);
  }
}

TEST_F(SlpClient, SharingOffWithdrawsNavigationAndTellsTheNavigationTask) {
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, P_NORMAL);
  up();
  EXPECT_EQ(s_count("reg navigation base 50816"), 1u);
  s_log.clear();
  // No tick follows: the changed item reaches the task as mail, and s_pump alone carries out the
  // withdrawal.
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), FALSE, P_NORMAL);
  s_pump();
  // Both instances are withdrawn although only "base" had been registered, so the task need not
  // know which one was in use.
  EXPECT_EQ(s_take("unreg"), (std::vector<std::string>{"unreg navigation base 50816", "unreg navigation aux 50816"}));
  void* m = L_MBOX_Receive(M_NAV);
  ASSERT_NE(m, nullptr);
  const auto* r = static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(m);
  EXPECT_EQ(r->header.Cmd, CMD_ID_NETWORK_REGISTER_4DATA);
  EXPECT_EQ(r->bRegister, FALSE);
  // The OR is zero only if each of the four fields is zero, so one check covers them all.
  EXPECT_EQ(r->ip | r->port | r->userData | r->userDataLocal, 0u);
  H_MEMORY_vDumpMail(m);
  s_log.clear();
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, P_NORMAL);
  s_pump();
  EXPECT_EQ(s_count("reg navigation base 50816"), 1u) << "registered again at once";
}

TEST_F(SlpClient, ShutdownWithdrawsTenTypesTwice) {
  up();
  s_log.clear();
  // The message is allocated from H_MEMORY because it passes to the receiver through the mailbox;
  // the test does not free it.
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_SHUTDOWN;
  L_MBOX_Send(M_SLPCLIENT, m, NORMAL_PRIORITY, 0);
  s_pump();
  std::vector<std::string> expected;
  for (U32 i = 0; i < SERVICE_TYPE_COUNT; i++) {
    // Withdrawal does not depend on what was registered: every service type is expected for both
    // instances, in table order, even though up() registered only a few of them.
    for (const char* instance : {"base", "aux"}) {
      expected.push_back(std::string("unreg ") + serviceNames[i] + " " + instance + " " + std::to_string(servicePorts[i]));
    }
  }
  EXPECT_EQ(s_take("unreg"), expected);
  EXPECT_TRUE(T_SLP_CLIENT_bShutDown());
  // Mail is disposed of from now on.
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, P_NORMAL);
  // The log is cleared after the item has changed but before the mail is handled, so any line
  // found afterwards could only come from handling it.
  s_log.clear();
  s_pump();
  EXPECT_TRUE(s_log.empty());
}

TEST_F(SlpClient, IceFishingEndsTheTask) {
  H_DATABASE_bUpdateValueBoolean(FCID("SICE"), TRUE, P_NORMAL);
  EXPECT_FALSE(T_SLP_CLIENT_bStart());
  EXPECT_EQ(s_ended, 1);
  U32 v = 0;
  // The start gave up before publishing TSLC, so other code cannot find a mailbox for a task that
  // has ended.
  EXPECT_FALSE(H_DATABASE_bFetchU32(FCID("TSLC"), &v, nullptr, nullptr));
}

TEST_F(SlpClient, NoTimerIsFatal) {
  // The fatal error ends the process, so it runs in a child. Were the start to return, _exit(0)
  // would give status 0 instead of 10 and the test would fail.
  ChildResult r = TEST_RunInChild([] {
    s_bNoTimer = TRUE;
    T_SLP_CLIENT_bStart();
    _exit(0);
  });
  EXPECT_EQ(r.status, 10) << r.out << r.err;
  EXPECT_NE(r.out.find("No timers available"), std::string::npos) << r.out;
}

// A real peer: an SLP responder of the test process on 127.0.0.2 registers its "client"; the
// task's discovery over the SLP layer puts it, and this unit's own "client", into the
// directory.
TEST_F(SlpClient, FindsARealPeerOverSlp) {
  SLPHandle peer = nullptr;
  ASSERT_EQ(SLP_eOpenAt("127.0.0.2", &peer), SLP_OK);
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, htonl(0x7F000002), 49152);
  ASSERT_TRUE(SERVICE_bRegister(peer, "client", "base", &a,
                                "(unitname=HELM),(modelstring=X),(unitmodel=70),(m2=94),(macaddress=02:54:4c:00:00:02)"));
  // Clearing these members brings back the real address lookup, search and registration, while the
  // clock, the link state and the sensors stay scripted. It is static because only its address is
  // installed.
  static const NET_SEAMS realDiscovery = [] {
    NET_SEAMS seams = s_net;
    seams.GSOCKET_bGetLocalAddress = nullptr;
    seams.SERVICE_bSearch = nullptr;
    seams.SERVICE_bGetAttributes = nullptr;
    seams.SERVICE_bRegister = nullptr;
    seams.SERVICE_bUnregister = nullptr;
    return seams;
  }();
  NET_vSetSeams(&realDiscovery);
  ASSERT_TRUE(T_SLP_CLIENT_bStart());
  s_pump();
  // One tick for readiness, eleven for the cycle and one to spare. The unit registers its own
  // "client" in the second tick, early enough for the same cycle to find it.
  s_tick(13);
  std::vector<std::string> dir = s_directory();
  std::string peerEntry =
      "(service=client),(instance=base),(address=127.0.0.2),(port=49152),(unitname=HELM),(modelstring=X),"
      "(unitmodel=70),(m2=94),(macaddress=02:54:4c:00:00:02)";
  std::string ownEntry = "(service=client),(instance=base),(address=127.0.0.1),(port=49152)," + HEAD + "," + MAC;
  // The entries are looked up one by one, so the test does not depend on their order or on what
  // else the directory holds.
  EXPECT_NE(std::find(dir.begin(), dir.end(), peerEntry), dir.end());
  EXPECT_NE(std::find(dir.begin(), dir.end(), ownEntry), dir.end());
  // With the recording seams back in place, the shutdown in TearDown withdraws its services into
  // s_log instead of through the SLP layer.
  NET_vSetSeams(&s_net);
  SLPClose(peer);
}

}  // namespace
