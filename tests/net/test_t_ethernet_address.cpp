// The address queries every task calls (interface flags and addresses through a scripted
// ioctl on the host interface names), the multicast groups of the data sources and the
// address and MAC texts.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/ioctl.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "board/host/host_netif.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "net/t_ethernet_address.h"
#include "unit/startup/t_startup_edit.h"
#include "support/service_fixture.h"

namespace {

// Checks what the network code answers about its own address when the host interfaces are
// scripted. A test fills a map from interface name to flags and address, the fake ioctl answers
// from that map, and the test compares the returned texts, modes, groups and database items with a
// table. The fixture empties the map and database before a test, so a test must describe its
// interfaces before it asks anything. The two tests at the end do without the fixture: they set
// the interface variable themselves, and the last one reaches the real loopback.
struct FAKE_IF {
  bool hasFlags = false;
  short flags = 0;
  bool hasAddress = false;
  const char* address = "";
};
std::map<std::string, FAKE_IF> s_interfaces;
int s_ioctls = 0;

// Counts a call before looking at it, so failed queries count too. An unknown name, an unscripted
// flag or address and any other request give -1, as a failing ioctl does. Flags and address are
// switched separately, so a test can let one query succeed while the other fails on the same name.
int s_ioctl(int, unsigned long request, struct ifreq* pRequest) {
  s_ioctls++;
  auto it = s_interfaces.find(pRequest->ifr_name);
  if (it == s_interfaces.end()) return -1;
  if (request == SIOCGIFFLAGS) {
    if (!it->second.hasFlags) return -1;
    pRequest->ifr_flags = it->second.flags;
    return 0;
  }
  if (request == SIOCGIFADDR) {
    if (!it->second.hasAddress) return -1;
    struct sockaddr_in a {};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, it->second.address, &a.sin_addr);
    // ifr_addr is a generic sockaddr, so the IPv4 form is copied over it bytewise instead of being
    // written through a cast pointer.
    std::memcpy(&pRequest->ifr_addr, &a, sizeof a);
    return 0;
  }
  return -1;
}

// The start value 2 is neither TRUE nor FALSE, so a fetch that reports success without writing the
// value still fails the caller's comparison.
BOOLEAN s_ierd(void) {
  BOOLEAN b = 2;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("IERD"), &b, nullptr, nullptr));
  return b;
}

class EthernetAddress : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    setenv("TOLVIN_NETIF", "vnet7", 1);
  }
  // The map is emptied and the fake installed before the mode check, so whatever that check asks
  // finds no interface at all. Moving the check up would let it see the host's real interfaces.
  void SetUp() override {
    H_DATABASE_vInit();
    s_interfaces.clear();
    s_ioctls = 0;
    HOST_NETIF_vSetIoctlForTest(s_ioctl);
    T_ETHERNET_vCheckSystemDataMode();
  }
  void TearDown() override { HOST_NETIF_vSetIoctlForTest(nullptr); }
};

TEST_F(EthernetAddress, ReadinessNeedsARunningInterfaceAndAnAddress) {
  struct CASE {
    const char* what;
    FAKE_IF device, alias;
    bool ready;
    const char* text;  // of T_ETHERNET_vGetIPAddress, "" for FALSE
  } cases[] = {
      {"running with an address", {true, IFF_UP | IFF_RUNNING, true, "10.0.5.77"}, {}, true, "10.0.5.77"},
      {"running without an address", {true, IFF_UP | IFF_RUNNING, false, ""}, {}, false, ""},
      {"an address without running", {true, IFF_UP, true, "10.0.5.77"}, {}, false, "10.0.5.77"},
      {"only the link-local alias addressed",
       {true, IFF_UP | IFF_RUNNING, false, ""},
       {true, IFF_UP | IFF_RUNNING, true, "169.254.3.4"},
       true,
       "169.254.3.4"},
      {"no interface at all", {}, {}, false, ""},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    s_interfaces.clear();
    // A default FAKE_IF fails both queries, so storing it acts the same as leaving the name out of
    // the map.
    s_interfaces["vnet7"] = c.device;
    s_interfaces["vnet7:avahi"] = c.alias;
    T_ETHERNET_vCheckSystemDataMode();
    // Reset after the mode check so that the limit below covers the readiness query alone. Four
    // calls leave room for a flag and an address query on each of the two names.
    s_ioctls = 0;
    EXPECT_EQ(T_ETHERNET_bIsAddressReady(), c.ready ? TRUE : FALSE);
    EXPECT_LE(s_ioctls, 4);
    EXPECT_EQ(s_ierd(), c.ready ? TRUE : FALSE);
    EXPECT_EQ(T_ETHERNET_eSystemDataMode(), c.ready ? e_SystemNetworkMode : e_SystemStandaloneMode);
    // The junk shows that a FALSE answer still writes the buffer: it must come back as an empty
    // string. Sixteen bytes hold the longest dotted address, 15 characters, and its NUL.
    char text[16] = "junk";
    EXPECT_EQ(T_ETHERNET_vGetIPAddress(text), c.text[0] != '\0' ? TRUE : FALSE);
    EXPECT_STREQ(text, c.text);
  }
}

// The discovery client looks once a second and the stream receiver every 100 ms: "IERD" reaches
// its watchers once per change of the answer, not once per look.
TEST_F(EthernetAddress, AddressItemNoticedOncePerChange) {
  constexpr MBOX WATCH_BOX = 70;  // a mailbox nobody else uses here
  // Empties the mailbox and returns the values in order of arrival. The value is copied out before
  // the mail is given back, because the mail must not be read after that. The mask keeps the low
  // byte, where the boolean is.
  auto notices = [] {
    std::vector<U32> out;
    while (void* m = L_MBOX_Receive(WATCH_BOX)) {
      out.push_back(static_cast<const MESSAGE_NEW_DATA*>(m)->dbValue.u32Val & 0xFF);
      H_MEMORY_vDumpMail(m);
    }
    return out;
  };
  s_interfaces["vnet7"] = {true, IFF_UP | IFF_RUNNING, true, "10.0.5.77"};
  ASSERT_TRUE(T_ETHERNET_bIsAddressReady());
  H_DATABASE_bRegisterForDataWithConditions(FCID("IERD"), WATCH_BOX, FALSE, FALSE, TRUE);
  // Drops whatever the registration itself may have posted, so that the lists below hold changes
  // alone. The address was made ready before registering, so the item is already TRUE here.
  notices();
  for (int i = 0; i < 5; i++) EXPECT_TRUE(T_ETHERNET_bIsAddressReady());
  EXPECT_EQ(notices(), std::vector<U32>{}) << "unchanged: no notice";
  s_interfaces["vnet7"].flags = IFF_UP;  // the cable pulled
  // The address stays and just the running flag is gone. The first look changes the item to FALSE
  // and the four others find it unchanged, hence a single 0.
  for (int i = 0; i < 5; i++) EXPECT_FALSE(T_ETHERNET_bIsAddressReady());
  EXPECT_EQ(notices(), std::vector<U32>{0});
  s_interfaces["vnet7"].flags = IFF_UP | IFF_RUNNING;
  for (int i = 0; i < 5; i++) EXPECT_TRUE(T_ETHERNET_bIsAddressReady());
  EXPECT_EQ(notices(), std::vector<U32>{1});
  H_DATABASE_vUnregisterMailbox(FCID("IERD"), WATCH_BOX);
}

TEST_F(EthernetAddress, AliasAnswersFlagQueriesWithItsDevicesFlags) {
  // The flag query of "eth0:avahi" reaches the device: only "vnet7" answers flags here.
  s_interfaces["vnet7"] = {true, IFF_UP | IFF_RUNNING, false, ""};
  // With hasFlags false, a flag query under the alias name would fail, so readiness here has to
  // combine the flags of "vnet7" with the address of the alias.
  s_interfaces["vnet7:avahi"] = {false, 0, true, "169.254.9.9"};
  EXPECT_TRUE(T_ETHERNET_bIsAddressReady());
}

TEST_F(EthernetAddress, MulticastGroupsOfEachSource) {
  s_interfaces["vnet7"] = {true, IFF_UP | IFF_RUNNING, true, "10.0.5.77"};
  struct CASE {
    NET_SOURCE_TYPE source;
    const char* chirpItem;  // set TRUE first, or null
    U32 ssts;               // "SSTS" when non-zero
    const char* group;
  } cases[] = {
      {SONAR_SOURCE_2D, nullptr, 0, "239.0.5.77"},        {SONAR_SOURCE_CHIRP, nullptr, 0, "239.0.5.77"},
      {SONAR_SOURCE_2D, "SCFE", 0, "239.5.5.77"},         {SONAR_SOURCE_DI, nullptr, 0, "239.2.5.77"},
      {SONAR_SOURCE_DI, "SCIE", 0, "239.6.5.77"},         {SONAR_SOURCE_DI, nullptr, 26, "239.8.5.77"},
      {SONAR_SOURCE_CHIRP_DI, nullptr, 31, "239.8.5.77"}, {SONAR_SOURCE_DI, "SCIE", 31, "239.6.5.77"},
      {SONAR_SOURCE_DI, nullptr, 25, "239.2.5.77"},       {SONAR_SOURCE_SI, nullptr, 0, "239.2.5.77"},
      {SONAR_SOURCE_SI, "SCJE", 0, "239.7.5.77"},         {SONAR_SOURCE_CHIRP_SI, "SCJE", 0, "239.7.5.77"},
      {SONAR_SOURCE_360, nullptr, 0, "239.4.5.77"},       {RADAR_SOURCE, nullptr, 0, "239.1.5.77"},
      {GPS_SOURCE, nullptr, 0, "239.9.5.77"},             {TEMP_SOURCE, nullptr, 0, "239.9.5.77"},
      {STATUS_SOURCE, nullptr, 0, "239.9.5.77"},          {static_cast<NET_SOURCE_TYPE>(77), nullptr, 0, "239.9.5.77"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + (c.chirpItem ? std::string(" ") + c.chirpItem : "") + " " +
                 std::to_string(c.ssts));
    // A fresh database per case keeps an "SSTS" value from reaching the next case, since it is
    // written just when non-zero.
    H_DATABASE_vInit();
    for (FOURCHARID id : {FCID("SCFE"), FCID("SCIE"), FCID("SCJE")}) {
      // Packs the item name as FCID does, first character in the lowest byte: "SCFE" becomes
      // 0x45464353. The two items not named are written FALSE.
      BOOLEAN bOn = c.chirpItem != nullptr && id == (static_cast<FOURCHARID>(c.chirpItem[0]) |
                                                      static_cast<FOURCHARID>(c.chirpItem[1]) << 8 |
                                                      static_cast<FOURCHARID>(c.chirpItem[2]) << 16 |
                                                      static_cast<FOURCHARID>(c.chirpItem[3]) << 24);
      H_DATABASE_bUpdateValueBoolean(id, bOn, P_NORMAL);
    }
    if (c.ssts != 0) H_DATABASE_bUpdateValueU32(FCID("SSTS"), c.ssts, P_NORMAL);
    U32 group = 0;
    T_ETHERNET_vGetMulticastIpAddress(c.source, &group);
    const U8* b = reinterpret_cast<const U8*>(&group);
    EXPECT_EQ(b[0], 239);  // first octet in the lowest-addressed byte
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    EXPECT_STREQ(text, c.group);
  }
}

TEST_F(EthernetAddress, MulticastGroupWithoutAddressIsZero) {
  s_interfaces["vnet7"] = {true, IFF_UP | IFF_RUNNING, false, ""};
  // Starts non-zero so that the zero expected below must have been written by the call.
  U32 group = 0x12345678;
  T_ETHERNET_vGetMulticastIpAddress(SONAR_SOURCE_2D, &group);
  EXPECT_EQ(group, 0u);
}

TEST_F(EthernetAddress, DynamicOnlyWhenTheItemIsValidAndTrue) {
  EXPECT_FALSE(T_ETHERNET_bIsDynamic());
  H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), FALSE, P_NORMAL);
  EXPECT_FALSE(T_ETHERNET_bIsDynamic());
  H_DATABASE_bUpdateEverythingBoolean(FCID("SIPD"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  EXPECT_TRUE(T_ETHERNET_bIsDynamic());
  // Addresses are numbers with the first octet in the top byte: 0x0A00054D is 10, 0, 5, 77. The
  // first argument ends up in "SIPA" and the third in "SIPG".
  T_ETHERNET_vUpdateDynamicAddress(0x0A00054D, 0xFFFFFF00, 0x0A000501);
  char text[16];
  T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPA"), text);
  EXPECT_STREQ(text, "10.0.5.77");
  T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPG"), text);
  EXPECT_STREQ(text, "10.0.5.1");
}

TEST_F(EthernetAddress, AddressAndMacTexts) {
  // Sized for the longest text here, a MAC address of 17 characters and its NUL.
  char text[18];
  T_STARTUP_EDIT_vFormatAddress(FCID("SIPA"), text);
  EXPECT_STREQ(text, "000.000.000.000");
  T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPA"), text);
  EXPECT_STREQ(text, "0.0.0.0");
  T_STARTUP_EDIT_vFormatMACAddress(text);
  EXPECT_STREQ(text, "02:54:4c:00:00:00");
  // C0, A8, 01 and 14 are 192, 168, 1 and 20. The plain form pads each octet to three digits, the
  // Linux form does not.
  H_DATABASE_bUpdateValueU32(FCID("SIPA"), 0xC0A80114, P_NORMAL);
  T_STARTUP_EDIT_vFormatAddress(FCID("SIPA"), text);
  EXPECT_STREQ(text, "192.168.001.020");
  T_STARTUP_EDIT_vFormatAddressLinux(FCID("SIPA"), text);
  EXPECT_STREQ(text, "192.168.1.20");
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x5604D2, P_NORMAL);
  T_STARTUP_EDIT_vFormatMACAddress(text);
  EXPECT_STREQ(text, "02:54:4c:56:04:d2");
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0xFFFFFFFF, P_NORMAL);
  T_STARTUP_EDIT_vFormatMACAddress(text);
  EXPECT_STREQ(text, "02:54:4c:ff:ff:ff") << "only the low three bytes are used";
}

TEST(HostNetif, UnitNamesMapOntoTheHostInterface) {
  // IFNAMSIZ is 16 with the NUL, so 15 characters fit. ":avahi" makes 17 and is refused, ":se"
  // makes 14 and passes.
  setenv("TOLVIN_NETIF", "abcdefghijk", 1);  // 11 characters: "eth0" fits, "eth0:avahi" does not
  struct CASE {
    const char* unit;
    const char* host;  // null: no name
  } cases[] = {
      {"eth0", "abcdefghijk"}, {"eth0:avahi", nullptr}, {"eth0:se", "abcdefghijk:se"},
      {"lo", "lo"},            {"eth1", "eth1"},
  };
  for (const CASE& c : cases) {
    char name[IFNAMSIZ] = "x";
    BOOLEAN ok = HOST_NETIF_bMapName(c.unit, name);
    EXPECT_EQ(ok, c.host != nullptr ? TRUE : FALSE) << c.unit;
    if (c.host != nullptr) {
      EXPECT_STREQ(name, c.host) << c.unit;
    }
  }
  unsetenv("TOLVIN_NETIF");
  char name[IFNAMSIZ];
  ASSERT_TRUE(HOST_NETIF_bMapName("eth0:avahi", name));
  EXPECT_STREQ(name, "lo:avahi");
  setenv("TOLVIN_NETIF", "vnet7", 1);
}

TEST(HostNetif, RealLoopbackAnswersThroughTheUnitName) {
  const char* old = getenv("TOLVIN_NETIF");
  // Copied before the next setenv, which may invalidate the pointer that getenv returned.
  std::string keep = old != nullptr ? old : "";
  setenv("TOLVIN_NETIF", "lo", 1);
  char text[16];
  ASSERT_TRUE(T_ETHERNET_bIsAddressReady());
  ASSERT_TRUE(T_ETHERNET_vGetIPAddress(text));
  EXPECT_STREQ(text, "127.0.0.1");
  setenv("TOLVIN_NETIF", keep.c_str(), 1);
}

}  // namespace
