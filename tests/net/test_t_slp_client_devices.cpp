// The connected-devices survey: head units and accessories from the "client" entries of the
// global directory (this unit, "MERAN"/"QAVO" units and models 46-48 left out, accessories 24
// and 49, model names below 70, "m2" and "modelstring" from 70), the item requests to each head
// unit in their order with a 300 ms wait after each, the answers' fields, the read functions'
// texts, the trolling motor, the gateway search and the radar. Waits, requests, the command
// seam, the ARP query, SLP and the radar are doubles; the requests are answered at once as a
// peer's item server would.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "core/net/u_service_directory.h"
#include "net/net_seams.h"
#include "net/t_fcidserver.h"
#include "net/t_slp_client_devices.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

// The sleep, request, command, SLP and radar doubles all append here, so the order of the strings
// is the order of the calls across those seams. The ARP double writes nothing.
std::vector<std::string> s_log;                   // "sleep 300", "ask SFVR 0x0ae70301", "run /bin/ping -c 3 X"
std::map<std::string, U32> s_answers;             // item -> value the peer answers (missing: none)
// The value holds six raw bytes, not text. An address without an entry makes the ARP double fail.
std::map<std::string, std::string> s_arp;         // address -> MAC bytes
std::vector<std::string> s_urls;                  // gateway search answers
bool s_radar = false;

// Unpacks an item id with the first character in the lowest byte, so the low byte 0x53 comes out
// as a leading 'S'. It is the inverse of Fcid() below.
std::string Id(FOURCHARID id) {
  return {static_cast<char>(id & 0xFF), static_cast<char>(id >> 8 & 0xFF), static_cast<char>(id >> 16 & 0xFF),
          static_cast<char>(id >> 24 & 0xFF)};
}
// Packs a run-time string, which lets SetUp loop over item names. "IPUF" becomes 0x46555049, first
// character lowest. The text needs at least four ASCII characters, as t[0] to t[3] are read
// without a length check.
FOURCHARID Fcid(const std::string& t) {
  return static_cast<U32>(t[0]) | static_cast<U32>(t[1]) << 8 | static_cast<U32>(t[2]) << 16 |
         static_cast<U32>(t[3]) << 24;
}

void s_sleep(U32 ms) { s_log.push_back("sleep " + std::to_string(ms)); }
// Logs the request, then delivers the answer from inside the same call. The value is therefore
// stored before the survey reaches the wait that follows. An item missing from s_answers is logged
// but never answered, which plays a silent peer.
void s_request(FOURCHARID id, U32 ip) {
  char text[32];
  std::snprintf(text, sizeof text, "ask %s 0x%08x", Id(id).c_str(), ip);
  s_log.push_back(text);
  auto it = s_answers.find(Id(id));
  if (it != s_answers.end()) T_SLP_CLIENT_vSetRemoteDeviceInfo(id, ip, it->second);
}
// Starts no process and always returns -1. MotorGatewayAndRadar still expects its devices, so a
// ping that returns -1 must not end the survey. The argv array has to end with a null pointer.
int s_run(const char* const argv[]) {
  std::string line = "run";
  for (int i = 0; argv[i] != nullptr; i++) line += std::string(" ") + argv[i];
  s_log.push_back(line);
  return -1;
}
// The item server's request as it leaves for the peer; the peer's answer comes straight back.
BOOLEAN s_send(MBOX box, const GMSG_ADDRESS*, GMSG_ID_TYPE id, const G_DATA_TYPE* type, void* data, U64, U32) {
  // These checks pin the message that carries each item request: its mailbox, id and data type.
  // The cast further down relies on that type, because the data arrives as a plain pointer.
  EXPECT_EQ(box, M_FCIDSERVER);
  EXPECT_EQ(id, GMSG_ID_FCID_REQUEST_DATA);
  EXPECT_EQ(type, &DT_FCID_REQUEST_DATA);
  const auto* request = static_cast<const fcidRequestDataType*>(data);
  s_request(request->fcid, request->u32IP);
  return TRUE;
}
BOOLEAN s_arpQuery(const char* unit, const char* ip, U8 mac[6]) {
  EXPECT_STREQ(unit, "eth0");
  auto it = s_arp.find(ip);
  if (it == s_arp.end()) return FALSE;
  std::memcpy(mac, it->second.data(), 6);
  return TRUE;
}
// Only the address of this byte is used, to give SLPOpen a handle that is not null.
U8 s_handle;
SLPError s_open(const char*, SLPBoolean, SLPHandle* h) {
  *h = reinterpret_cast<SLPHandle>(&s_handle);
  return SLP_OK;
}
// Calls the callback once per URL before returning, then once more with a null URL and
// SLP_LAST_CALL. The callback must accept that null and keep the address it already took, or the
// gateway would be lost at the end of each search.
SLPError s_find(SLPHandle h, const char* type, const char*, const char*, SLPSrvURLCallback* cb, void* cookie) {
  s_log.push_back(std::string("find ") + type);
  for (const std::string& u : s_urls) cb(h, u.c_str(), 65535, SLP_OK, cookie);
  cb(h, nullptr, 0, SLP_LAST_CALL, cookie);
  return SLP_OK;
}
void s_close(SLPHandle) {}
// Logs before looking at s_radar, so a query that fails still shows up. The caller's buffers must
// hold 11 bytes for the address and 18 for the MAC, terminators included.
BOOLEAN s_radarQuery(U32 model, char* ip, char* mac) {
  s_log.push_back("radar " + std::to_string(model));
  if (!s_radar) return FALSE;
  std::strcpy(ip, "10.231.3.9");
  std::strcpy(mac, "00:11:22:33:44:55");
  return TRUE;
}
NET_SEAMS s_doubles(void) {
  // Value initialization leaves each seam not set below at null.
  NET_SEAMS seams{};
  seams.L_CLOCK_Sleep = s_sleep;
  seams.U_GMSG_bSendMsgNoWaitAsync = s_send;
  seams.HOST_CMD_iRun = s_run;
  seams.HOST_NETIF_bArpQuery = s_arpQuery;
  seams.SLPOpen = s_open;
  seams.SLPFindSrvs = s_find;
  seams.SLPClose = s_close;
  seams.U_RADAR_bRadarIpAndMacAddress = s_radarQuery;
  return seams;
}
const NET_SEAMS s_seams = s_doubles();

// Builds a base client entry. The rest is appended straight after the unit name, so it has to
// bring its own leading comma, as in ",(unitmodel=24)". Tests that need another unit name or no
// MAC write the entry out in full.
std::string Client(const std::string& mac, const std::string& address, const std::string& rest) {
  return "(service=client),(instance=base),(address=" + address + "),(port=49152),(unitname=HELM)" + rest +
         ",(macaddress=" + mac + ")";
}

// Each test starts from an empty device list and empty doubles, while the service initialization
// runs once for the whole suite. A test publishes entries with Directory(), runs the survey and
// then reads the list by index.
class Survey : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    NET_vSetSeams(&s_seams);
    T_SLP_CLIENT_vResetDevices();
    s_log.clear();
    s_answers.clear();
    s_arp.clear();
    s_urls.clear();
    s_radar = false;
    // Database values outlive a test, and some tests switch these items on without switching them
    // back. With all three off, the motor, gateway and radar steps add nothing to the log or the
    // list.
    for (const char* b : {"IPUF", "SNID", "IRDR"}) H_DATABASE_bUpdateValueBoolean(Fcid(b), FALSE, P_NORMAL);
    // Stands for the last three bytes of this unit's own MAC. An entry ending in 00:00:a2 is
    // therefore recognized as the unit itself and left out.
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x0000A2, P_NORMAL);
  }
  // Takes the directory and the doubles away again, so that no later test runs against them.
  void TearDown() override {
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
    NET_vSetSeams(nullptr);
  }
  // Fills a new directory before making it the global one, replacing the one from an earlier call.
  // The result of adding an element is not checked, so a refused entry would only show up as a
  // missing device.
  static void Directory(const std::vector<std::string>& entries) {
    ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
    for (const std::string& e : entries) U_SERVICE_DIRECTORY_bAddElement(d, e.c_str());
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
  }
  // Returns a copy of one list entry. If the index is not listed, the expectation fails and names
  // the index, and the caller goes on with a zeroed entry.
  static NET_DEVICE_INFO_FOR_BT Entry(U32 i) {
    NET_DEVICE_INFO_FOR_BT e = {};
    EXPECT_TRUE(T_SLP_CLIENT_bDeviceEntry(i, &e)) << i;
    return e;
  }
};

TEST_F(Survey, DirectoryEntriesByModel) {
  Directory({
      Client("02:54:4c:00:00:a2", "10.231.3.2", ",(unitmodel=70),(m2=94)"),  // this unit
      Client("02:54:4c:00:00:a1", "10.231.3.1", ",(unitmodel=70),(m2=94),(modelstring=TORVA 215 DI G INT)"),
      "(service=client),(instance=base),(address=10.231.3.4),(unitname=MERAN 3),(unitmodel=70),(macaddress=02:54:4c:00:00:b4)",
      "(service=client),(instance=base),(address=10.231.3.5),(unitname=xQAVOx),(unitmodel=70),(macaddress=02:54:4c:00:00:b5)",
      Client("02:54:4c:00:00:c1", "10.231.3.6", ",(unitmodel=24)"),
      Client("02:54:4c:00:00:c2", "10.231.3.7", ",(unitmodel=49),(version=1234),(serialnum=SW-0042)"),
      Client("02:54:4c:00:00:c3", "10.231.3.8", ",(unitmodel=47)"),
      Client("02:54:4c:00:00:c4", "10.231.3.10", ",(unitmodel=10)"),
      "(service=client),(instance=aux),(address=10.231.3.11),(unitmodel=70),(macaddress=02:54:4c:00:00:c5)",
      "(service=client),(instance=base),(address=10.231.3.12),(unitmodel=70)",  // no MAC
  });
  T_SLP_CLIENT_vFindConnectedDevices();
  // Five of the ten entries drop out: this unit, the two excluded names (xQAVOx shows that a match
  // inside the name is enough), the "aux" instance and the one without a MAC. The rest keep their
  // directory order. This is an assertion because the loop below reads all five.
  ASSERT_EQ(T_SLP_CLIENT_u32TotalConnectedDevices(), 5u);
  struct Expect {
    const char* mac;
    const char* ip;
    NET_DEVICE_TYPE type;
    U32 model;
    const char* text;
  } expected[] = {
      {"02:54:4c:00:00:a1", "10.231.3.1", DEVICE_CONTROL_HEAD, 94, "TORVA 215 DI G INT"},
      {"02:54:4c:00:00:c1", "10.231.3.6", DEVICE_ACCESSORY, 24, "Orbiview"},
      {"02:54:4c:00:00:c2", "10.231.3.7", DEVICE_ACCESSORY, 49, "ethernet switch"},
      {"02:54:4c:00:00:c3", "", DEVICE_UNKNOWN, 47, ""},  // nothing more read, not even the address
      {"02:54:4c:00:00:c4", "10.231.3.10", DEVICE_CONTROL_HEAD, 10, "Unknown"},
  };
  for (U32 i = 0; i < 5; i++) {
    NET_DEVICE_INFO_FOR_BT e = Entry(i);
    EXPECT_STREQ(e.cMAC, expected[i].mac);
    EXPECT_STREQ(e.cIP, expected[i].ip);
    EXPECT_EQ(e.eDeviceType, expected[i].type) << i;
    EXPECT_EQ(e.u32UnitModel, expected[i].model) << i;
    EXPECT_STREQ(e.cModel, expected[i].text);
    EXPECT_TRUE(e.bAlive);
  }
  EXPECT_EQ(Entry(2).u32SoftwareVersion, 1234u);
  EXPECT_STREQ(Entry(2).cSerial, "SW-0042");
  EXPECT_EQ(Entry(0).u32IPAddress, 0x0AE70301u);
  EXPECT_STREQ(Entry(0).cUnitName, "HELM");

  // A unit gone stays listed, no longer alive.
  Directory({Client("02:54:4c:00:00:c4", "10.231.3.10", ",(unitmodel=10)")});
  // The unit still present is matched to its old entry at index 4 instead of being added again, so
  // the count and the indexes stay as they were.
  T_SLP_CLIENT_vFindConnectedDevices();
  EXPECT_EQ(T_SLP_CLIENT_u32TotalConnectedDevices(), 5u);
  EXPECT_FALSE(T_SLP_CLIENT_bIsDeviceAlive(0));
  EXPECT_TRUE(T_SLP_CLIENT_bIsDeviceAlive(4));
}

TEST_F(Survey, HeadUnitItemsInOrderWithTheirWaits) {
  Directory({Client("02:54:4c:00:00:a1", "10.231.3.1", ",(unitmodel=70),(m2=94)")});
  // GPSC is left out on purpose: without an answer the survey still goes on to ask for IPFI. The
  // voltage travels as the bits of a float, and 0x41480000 is 1.5625 times 8, or 12.5.
  s_answers = {{"SFVR", 1900}, {"SEDU", 86},   {"SEIU", 3},    {"SENU", 1234}, {"IVLT", 0x41480000},
               {"SAGE", 7300}, {"IPFI", 2},    {"ITMP", 1},    {"ISTW", 0},    {"IBTR", 1}, {"IBTD", 0x100}};
  LogCapture log;
  T_SLP_CLIENT_vFindConnectedDevices();
  std::vector<std::string> expected;
  // Twelve items give 24 log lines. The wait follows GPSC too, although nobody answers it.
  for (const char* item : {"SFVR", "SEDU", "SEIU", "SENU", "IVLT", "SAGE", "GPSC", "IPFI", "ITMP", "ISTW", "IBTR",
                           "IBTD"}) {
    expected.push_back(std::string("ask ") + item + " 0x0ae70301");
    expected.push_back("sleep 300");
  }
  EXPECT_EQ(s_log, expected);
  NET_DEVICE_INFO_FOR_BT e = Entry(0);
  // The serial joins three answers padded with zeros: 86 as 000086, 3 as 03, then 1234.
  EXPECT_STREQ(e.cSerial, "000086031234");
  // 7300 divided by 3600 is 2, with the remainder dropped.
  EXPECT_EQ(e.u32Time, 2u);
  EXPECT_FLOAT_EQ(e.fVolt, 12.5f);
  EXPECT_EQ(e.u32GPSInternal, 2u);
  EXPECT_TRUE(e.bHasTemp);
  EXPECT_FALSE(e.bHasSpeed);
  EXPECT_TRUE(e.bBTRemote);
  EXPECT_FALSE(e.bBTRemoteDongle);  // the low byte only
  // The product's log line prints the address without a leading zero, unlike the double's own
  // "0x0ae70301".
  EXPECT_EQ(log.count("T_SLP_CLIENT_vSetRemoteDeviceInfo: SFVR for 0xae70301 is 1900"), 1u);
  char text[32];
  U32 version = 0;
  ASSERT_TRUE(T_SLP_CLIENT_bFindRemoteDeviceVersion(text, 0, &version));
  // The version counts in thousandths, so 1900 reads as 1.900.
  EXPECT_STREQ(text, "1.900");
  ASSERT_TRUE(T_SLP_CLIENT_bFindRemoteDeviceSerial(text, 0));
  EXPECT_STREQ(text, "000086031234");
  ASSERT_TRUE(T_SLP_CLIENT_bFindRemoteControlHeadVoltage(text, 0));
  EXPECT_STREQ(text, "12.5V");
  ASSERT_TRUE(T_SLP_CLIENT_bFindRemoteControlHeadTotalTime(text, 0));
  EXPECT_STREQ(text, "2 hrs");

  // An external GPS: the internal one is not asked for. A silent peer: placeholders.
  s_answers = {{"GPSC", 5}};
  s_log.clear();
  // The device keeps index 0, but its earlier answers must not survive a survey in which the peer
  // stays silent. Otherwise the old 1.900 would still be shown below.
  T_SLP_CLIENT_vFindConnectedDevices();
  EXPECT_EQ(std::count(s_log.begin(), s_log.end(), "ask IPFI 0x0ae70301"), 0);
  // Eleven items are left without IPFI, each with its wait: 11 times 2 is 22.
  EXPECT_EQ(s_log.size(), 22u);
  // TRUE says that the index is listed, not that a value is known. A silent device therefore
  // succeeds with placeholder text, whereas an index out of range returns FALSE.
  ASSERT_TRUE(T_SLP_CLIENT_bFindRemoteDeviceVersion(text, 0, &version));
  EXPECT_STREQ(text, "-.---");
  ASSERT_TRUE(T_SLP_CLIENT_bFindRemoteDeviceSerial(text, 0));
  EXPECT_STREQ(text, "------------");
  ASSERT_TRUE(T_SLP_CLIENT_bFindRemoteControlHeadVoltage(text, 0));
  EXPECT_STREQ(text, "-.-V");
  ASSERT_TRUE(T_SLP_CLIENT_bFindRemoteControlHeadTotalTime(text, 0));
  EXPECT_STREQ(text, "- hrs");
  // An answer for an address no device has changes nothing.
  T_SLP_CLIENT_vSetRemoteDeviceInfo(FCID("SFVR"), 0x0AE70399, 5);
  T_SLP_CLIENT_bFindRemoteDeviceVersion(text, 0, &version);
  EXPECT_EQ(version, 0u);
}

TEST_F(Survey, OutOfRangeAndUnmatchedReads) {
  // No survey has run, so index 0 is already out of range. The starting values differ from every
  // default, which shows whether a function wrote to its outputs or left them alone.
  char model[128] = "x", mac[20] = "x", ip[20] = "x", name[24] = "x", text[32] = "keep";
  U32 number = 7, version = 7;
  EXPECT_EQ(T_SLP_CLIENT_vFindDeviceInfoByIndex(0, model, mac, ip, name, &number), DEVICE_UNKNOWN);
  EXPECT_STREQ(mac, "00:00:00:00:00:00");
  EXPECT_STREQ(ip, "0.0.0.0");
  EXPECT_STREQ(model, "NONE");
  EXPECT_STREQ(name, "UNKNOWN");
  EXPECT_EQ(number, 0u);
  // Unlike the lookup by index above, which fills in defaults, these four must leave the caller's
  // text and version untouched when they return FALSE.
  EXPECT_FALSE(T_SLP_CLIENT_bFindRemoteDeviceVersion(text, 0, &version));
  EXPECT_FALSE(T_SLP_CLIENT_bFindRemoteDeviceSerial(text, 0));
  EXPECT_FALSE(T_SLP_CLIENT_bFindRemoteControlHeadVoltage(text, 0));
  EXPECT_FALSE(T_SLP_CLIENT_bFindRemoteControlHeadTotalTime(text, 0));
  EXPECT_STREQ(text, "keep");
  EXPECT_EQ(version, 7u);
  EXPECT_FALSE(T_SLP_CLIENT_bIsDeviceAlive(0));
  BOOLEAN flags[4] = {TRUE, TRUE, TRUE, TRUE};
  T_SLP_CLIENT_vFindRemoteSerialDevices(0, &flags[0], &flags[1], &flags[2], &flags[3]);
  for (BOOLEAN f : flags) EXPECT_FALSE(f);
  U32 in = 5, ex = 5;
  T_SLP_CLIENT_vFindRemoteGPS(0, &in, &ex);
  EXPECT_EQ(in + ex, 0u);
  // A name that is not listed yields dashes, while an index out of range yields zeros. Callers see
  // two different sets of placeholders.
  T_SLP_CLIENT_vFindDeviceInfoByName("Radar", mac, ip);
  EXPECT_STREQ(mac, "--:--:--:--:--:--");
  EXPECT_STREQ(ip, "-.-.-.-");
}

TEST_F(Survey, FortyDevicesAtMost) {
  std::vector<std::string> entries;
  for (int i = 0; i < 41; i++) {
    char mac[18], ip[16];
    std::snprintf(mac, sizeof mac, "02:54:4c:00:01:%02x", i);
    std::snprintf(ip, sizeof ip, "10.231.4.%d", i + 1);
    entries.push_back(Client(mac, ip, ",(unitmodel=24)"));
  }
  Directory(entries);
  T_SLP_CLIENT_vFindConnectedDevices();
  EXPECT_EQ(T_SLP_CLIENT_u32TotalConnectedDevices(), 40u);
  // The last entry kept is number 39, hexadecimal 27. The one ending in 28 finds the list full and
  // is dropped.
  EXPECT_STREQ(Entry(39).cMAC, "02:54:4c:00:01:27");
}

TEST_F(Survey, PeerTextsAreBoundedAndCheckedBeforeUse) {
  // Directory entries hold up to 512 characters: each long value in an entry of its own.
  const std::string longText(300, 'Q');
  Directory({
      Client("02:54:4c:00:00:d1", "10.231.3.20", ",(unitmodel=70),(m2=" + longText.substr(0, 12) + "),(modelstring=" + longText + ")"),
      "(service=client),(instance=base),(address=10.231.3.19),(unitname=" + longText +
          "),(unitmodel=10),(macaddress=02:54:4c:00:00:d0)",
      Client(longText, "10.231.3.21", ",(unitmodel=24)"),                 // not a MAC
      Client("02:54:4c:00:00:d3", longText, ",(unitmodel=24)"),           // not an address
      Client("02:54:4c:00:00:d4", "10.231.3.256", ",(unitmodel=24)"),     // not an address
      Client("02:54:4c:00:00:d5", "-f", ",(unitmodel=24)"),               // not an address
      Client("02:54:4c:00:00:d6", "10.231.3.22", ",(unitmodel=49),(serialnum=" + longText + ")"),
  });
  T_SLP_CLIENT_vFindConnectedDevices();
  // Of seven entries, the four with a malformed MAC or address are left out entirely. The other
  // three stay, with their long texts cut.
  ASSERT_EQ(T_SLP_CLIENT_u32TotalConnectedDevices(), 3u);
  NET_DEVICE_INFO_FOR_BT e = Entry(0);
  // Each limit is one less than the field's size, leaving room for the terminator: 127 characters
  // for the model, 23 for the unit name and 31 for the serial.
  EXPECT_EQ(std::strlen(e.cModel), 127u);
  EXPECT_EQ(e.u32UnitModel, 0u);  // "m2" no decimal within 32 bits
  EXPECT_EQ(std::strlen(Entry(1).cUnitName), 23u);
  EXPECT_EQ(std::strlen(Entry(2).cSerial), 31u);
}

TEST_F(Survey, MotorGatewayAndRadar) {
  H_DATABASE_bUpdateValueBoolean(FCID("IPUF"), TRUE, P_NORMAL);
  // This value is where the motor's address comes from: 0x0AE70305 is pinged as 10.231.3.5.
  H_DATABASE_bUpdateValueU32(FCID("IPIP"), 0x0AE70305, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SNID"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("IRDR"), TRUE, P_NORMAL);
  // Only the low part reaches the radar query, so 0x1206 is asked for as model 6.
  H_DATABASE_bUpdateValueU32(FCID("SRMC"), 0x1206, P_NORMAL);
  // The explicit length makes the string exactly six bytes, which is what the ARP double copies.
  s_arp = {{"10.231.3.5", std::string("\x02\x54\x4c\xab\xcd\xef", 6)}};
  s_urls = {"service:ethacc.quellwave:0950:00001234://10.231.3.3,50002"};
  s_radar = true;
  T_SLP_CLIENT_vFindConnectedDevices();
  // The motor comes first, then the gateway search and its ping, then the radar. The radar is not
  // pinged, since its query returns both address and MAC. No waits appear because no head unit is
  // listed.
  EXPECT_EQ(s_log, (std::vector<std::string>{"run /bin/ping -c 3 10.231.3.5", "find service:ethacc.quellwave",
                                             "run /bin/ping -c 3 10.231.3.3", "radar 6"}));
  ASSERT_EQ(T_SLP_CLIENT_u32TotalConnectedDevices(), 3u);
  EXPECT_STREQ(Entry(0).cMAC, "02:54:4C:AB:CD:EF");  // upper case from ARP
  EXPECT_STREQ(Entry(0).cModel, "Vectro");
  EXPECT_STREQ(Entry(0).cIP, "10.231.3.5");
  // A failed ARP query does not drop the gateway; it is listed with a placeholder MAC.
  EXPECT_STREQ(Entry(1).cMAC, "--:--:--:--:--:--");  // no ARP entry for the gateway
  EXPECT_STREQ(Entry(1).cIP, "10.231.3.3");
  EXPECT_STREQ(Entry(1).cModel, "NMEA2K Gateway");
  EXPECT_STREQ(Entry(2).cModel, "Radar");
  EXPECT_EQ(Entry(2).u32IPAddress, 0x0AE70309u);
  char mac[20], ip[20];
  T_SLP_CLIENT_vFindDeviceInfoByName("Radar", mac, ip);
  EXPECT_STREQ(mac, "00:11:22:33:44:55");
  EXPECT_STREQ(ip, "10.231.3.9");
}

// The host starts after the last "//", or at the beginning if there is none, and ends at a comma
// or colon. At most 17 characters are kept, which cuts the 24 digits short. The callback does not
// judge the text: "-f" is stored as it is and refused only where the address is used.
TEST_F(Survey, SearchCallbackTakesTheHostPartAndNoPeerTextReachesACommand) {
  struct Case {
    const char* url;
    const char* address;
  } cases[] = {
      {"service:ethacc.quellwave:0950:1://10.231.3.3,50002", "10.231.3.3"},
      {"service:ethacc.quellwave://10.231.3.4:50002/x", "10.231.3.4"},
      {"a//b//10.1.2.3", "10.1.2.3"},
      {"10.9.8.7", "10.9.8.7"},
      {"service:x://123456789012345678901234", "12345678901234567"},
      {"service:ethacc.quellwave://-f,1", "-f"},
  };
  for (const Case& c : cases) {
    // SLP_TRUE asks the library to go on delivering results, so it is expected even for the
    // closing call without a URL.
    EXPECT_EQ(T_SLP_CLIENT_bSLPSearchCallback(nullptr, c.url, 0, SLP_OK, nullptr), SLP_TRUE);
    char out[18];
    T_SLP_CLIENT_vGatewayAddress(out);
    EXPECT_STREQ(out, c.address) << c.url;
  }
  EXPECT_EQ(T_SLP_CLIENT_bSLPSearchCallback(nullptr, nullptr, 0, SLP_LAST_CALL, nullptr), SLP_TRUE);
  // "-f" would be an option of ping: no command, no query, the placeholders.
  char mac[20] = {}, ip[20] = "-f";
  // The address buffer is both input and output: the rejected "-f" is overwritten with the
  // placeholder.
  T_SLP_CLIENT_vFindDeviceMacByIP(mac, 0, ip, TRUE);
  EXPECT_TRUE(s_log.empty());
  EXPECT_STREQ(mac, "--:--:--:--:--:--");
  EXPECT_STREQ(ip, "-.-.-.-");
  // The gateway survey with that URL lists nothing.
  H_DATABASE_bUpdateValueBoolean(FCID("SNID"), TRUE, P_NORMAL);
  s_urls = {"service:ethacc.quellwave://-f,1"};
  T_SLP_CLIENT_vFindConnectedDevices();
  // The search itself runs, but no ping follows it, so the bad address was stopped before the
  // command.
  EXPECT_EQ(s_log, std::vector<std::string>{"find service:ethacc.quellwave"});
  EXPECT_EQ(T_SLP_CLIENT_u32TotalConnectedDevices(), 0u);
}

}  // namespace
