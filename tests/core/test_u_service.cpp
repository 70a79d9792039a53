// Service registration and search: the texts of a registration and a search, a registration
// answering a plain UDP SrvRqst with the bytes written out by hand, and two units on loopback
// (127.0.0.2 and 127.0.0.3) finding each other's services.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/service/h_memory.h"
#include "core/net/u_service.h"
#include "support/gmsg_net.h"
#include "support/service_fixture.h"
#include "support/slp_bytes.h"

namespace {

// Checks how services are named, registered and found over SLP, first as plain texts, then as UDP
// bytes, then between two units in one process. The settings below are made during static
// initialisation, ahead of main, so they are in place before a test opens a handle. The text tests
// compare strings built by the SERVICE_pcMake functions; the later tests register through one
// handle, search through a handle and read the entries back. Search results belong to the test,
// which gives them back with SERVICE_bFreeSearchInfo, and a registration is removed with the same
// name, instance and address that made it.
const bool s_bSettings = [] {
  // The port must stay equal to the 42712 that the plain UDP test sends its request to; changing
  // one without the other leaves that test without an answer.
  setenv("TOLVIN_SLP_PORT", "42712", 1);
  setenv("TOLVIN_SLP_WAIT_MS", "300", 1);
  setenv("TOLVIN_NETIF", "lo", 1);
  return true;
}();

U32 Ip(const char* dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  return a.s_addr;
}

// Copies the text before giving the pool block back, so a call can stand directly inside an
// EXPECT_EQ without leaking. A null result turns into "<null>", which keeps it distinct from the
// empty text that SERVICE_pcMakeFilter is expected to return.
std::string Take(char* pool) {
  std::string s = pool != nullptr ? pool : "<null>";
  H_MEMORY_vFree(pool);
  return s;
}

GMSG_ADDRESS SocketAddress(const char* dotted, U32 port) {
  GMSG_ADDRESS a;
  GMSG_vMakeSocketAddress(&a, Ip(dotted), port);
  return a;
}

// The address starts zeroed and at most the size of the queue field is copied. A 15-character name
// therefore keeps a zero byte after it, while a 16-character name fills the field and leaves no
// terminator.
GMSG_ADDRESS QueueAddress(const std::string& name) {
  GMSG_ADDRESS a{};
  a.MsgAddressType = GMSG_ADDRESS_TYPE_QUEUE;
  std::memcpy(a.uAddr.Queue, name.data(), std::min(name.size(), sizeof a.uAddr.Queue));
  return a;
}

// SetUpTestSuite runs once for each suite, and SlpDiscovery inherits it, so TEST_vServiceInit is
// called again in the same process when both suites run and has to bear that.
class ServiceLayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
};

}  // namespace

TEST_F(ServiceLayer, RegistrationAndSearchTexts) {
  const U32 unit = Ip("192.168.1.20");
  EXPECT_EQ(Take(SERVICE_pcMakeURL("client", "base", unit, 49152)), "service:client.quellwave://192.168.1.20:49152/base");
  // With no attributes of its own the list still ends in a comma, so that further pairs can be
  // appended directly, as the next check does with the unitname and unitmodel pairs.
  EXPECT_EQ(Take(SERVICE_pcMakeAttributes("client", "base", unit, "port", "49152", nullptr)),
            "(service=client),(instance=base),(address=192.168.1.20),(port=49152),");
  EXPECT_EQ(Take(SERVICE_pcMakeAttributes("client", "base", unit, "port", "49152", "(unitname=Helm),(unitmodel=7)")),
            "(service=client),(instance=base),(address=192.168.1.20),(port=49152),(unitname=Helm),(unitmodel=7)");
  // A null and an empty instance give the same URL: the path becomes the word NULL. The search
  // side has to turn that word back into a null pointer, which the discovery test checks.
  EXPECT_EQ(Take(SERVICE_pcMakeURL("client", nullptr, unit, 49152)), "service:client.quellwave://192.168.1.20:49152/NULL");
  EXPECT_EQ(Take(SERVICE_pcMakeURL("client", "", unit, 49152)), "service:client.quellwave://192.168.1.20:49152/NULL");
  // Port 50752 lies above 32767. Held in a signed 16-bit value it would print as -14784, so this
  // check guards the unsigned handling.
  EXPECT_EQ(Take(SERVICE_pcMakeURL("client", "base", unit, 50752)), "service:client.quellwave://192.168.1.20:50752/base");
  EXPECT_EQ(Take(SERVICE_pcMakeAttributes("client", nullptr, unit, "port", "50752", "")),
            "(service=client),(instance=NULL),(address=192.168.1.20),(port=50752),");
  // For a queue the pair is named queue instead of port and carries the name; the URL has no place
  // for it and shows port 0.
  EXPECT_EQ(Take(SERVICE_pcMakeAttributes("nav", "base", unit, "queue", "navq", "")),
            "(service=nav),(instance=base),(address=192.168.1.20),(queue=navq),");
  EXPECT_EQ(Take(SERVICE_pcMakeURL("nav", "base", unit, 0)), "service:nav.quellwave://192.168.1.20:0/base");
  // The terms present are joined inside one (&...) group. A null instance and an address of 0 add
  // no term.
  EXPECT_EQ(Take(SERVICE_pcMakeFilter("base", unit, nullptr)), "(&(instance=base)(address=192.168.1.20))");
  // With no terms the filter is an empty text, not an empty "(&)" group.
  EXPECT_EQ(Take(SERVICE_pcMakeFilter(nullptr, 0, nullptr)), "");
  EXPECT_EQ(Take(SERVICE_pcMakeFilter(nullptr, 0, "")), "");
  // A lone extra term is still wrapped in the group, so the result has the same shape whatever the
  // number of terms.
  EXPECT_EQ(Take(SERVICE_pcMakeFilter(nullptr, 0, "(unitmodel=7)")), "(&(unitmodel=7))");
  EXPECT_EQ(Take(SERVICE_pcMakeFilter("base", 0, "(port=1)")), "(&(instance=base)(port=1))");
}

TEST_F(ServiceLayer, BadArgumentsAreRefused) {
  SERVICE_SEARCH_INFO info{};
  SERVICE_HANDLE h = SERVICE_hOpenServiceHandle();
  ASSERT_NE(h, nullptr);
  // The service name is the one argument a search can't do without; a null instance and an address
  // of 0 are accepted elsewhere as wildcards.
  EXPECT_FALSE(SERVICE_bSearch(h, &info, nullptr, nullptr, 0, nullptr, SERVICE_SEARCH_GLOBAL));
  // The cast makes a scope outside the three named ones, which must be refused instead of falling
  // back to one of them.
  EXPECT_FALSE(SERVICE_bSearch(h, &info, "client", nullptr, 0, nullptr, static_cast<SERVICE_SEARCH_SCOPE>(3)));
  GMSG_ADDRESS other{};
  other.MsgAddressType = static_cast<GMSG_ADDRESS_TYPE>(2);
  EXPECT_FALSE(SERVICE_bRegister(h, "client", "base", &other, nullptr));
  // The address is well formed, so the refusal comes from the name having no registration.
  GMSG_ADDRESS unknown = SocketAddress("127.0.0.1", 40000);
  EXPECT_FALSE(SERVICE_bUnregister(h, "neverthere", nullptr, &unknown));
  char* value = nullptr;
  // The wanted pair is the second one, so the parser has to go past (a=1). The value comes back
  // without its name and brackets and is the caller's to free.
  EXPECT_TRUE(SERVICE_bParseAttribute("(a=1),(queue=navq),", "queue", &value));
  EXPECT_STREQ(value, "navq");
  EXPECT_TRUE(SERVICE_bFreeAttribute(value));
  EXPECT_FALSE(SERVICE_bParseAttribute("(a=1)", "queue", &value));
  SERVICE_vCloseServiceHandle(h);
}

// A service registered with SERVICE_bRegister answers a SrvRqst from a plain UDP socket.
TEST_F(ServiceLayer, RegisteredServiceAnswersAPlainSrvRqst) {
  SERVICE_HANDLE h = SERVICE_hOpenServiceHandle();
  ASSERT_NE(h, nullptr);
  GMSG_ADDRESS address = SocketAddress("127.0.0.1", 49152);
  ASSERT_TRUE(SERVICE_bRegister(h, "client", "base", &address, nullptr));
  // The request goes through a bare socket and not through SERVICE_bSearch, so a mistake shared by
  // the sending and receiving sides of the library can't hide itself.
  int fd = TEST_NET_nUdp(0);
  ASSERT_GE(fd, 0);
  // The length byte 48 hex is 72: 16 header bytes, 2 for the empty responder list, 2+24 for the
  // type, 2+7 for DEFAULT, 2+15 for the filter and 2 for the empty last field. Changing a text
  // means changing its own length and this total.
  const std::string request = TEST_SLP_Hex("02 01 00 00 48 00 00 00 00 00 12 34 00 02 65 6E 00 00 00 18") +
                              "service:client.quellwave" + TEST_SLP_Hex("00 07") + "DEFAULT" + TEST_SLP_Hex("00 0F") +
                              "(instance=base)" + TEST_SLP_Hex("00 00");
  ASSERT_TRUE(TEST_NET_bSendTo(fd, request, Ip("127.0.0.1"), 42712));
  // SrvRply: 16 header bytes, error 0, one entry: reserved, lifetime 65535, 47-byte URL, no
  // authentication blocks; 73 bytes.
  const std::string expected = TEST_SLP_Hex("02 02 00 00 49 00 00 00 00 00 12 34 00 02 65 6E 00 00 00 01 00 FF FF 00 2F") +
                               "service:client.quellwave://127.0.0.1:49152/base" + TEST_SLP_Hex("00");
  // The whole datagram is compared, including the request's transaction number 12 34, which the
  // reply has to repeat.
  EXPECT_EQ(TEST_NET_ReceiveDatagram(fd, 5000), expected);
  close(fd);
  // The first call removes the registration and the second finds nothing to remove, so repeating
  // it reports false.
  EXPECT_TRUE(SERVICE_bUnregister(h, "client", "base", &address));
  EXPECT_FALSE(SERVICE_bUnregister(h, "client", "base", &address));
  SERVICE_vCloseServiceHandle(h);
}

namespace {

// Two units in one process: A on 127.0.0.2, B on 127.0.0.3.
class SlpDiscovery : public ServiceLayer {
 protected:
  // A failed ASSERT here keeps the test body from running, but TearDown still runs. If the first
  // open fails, both handles reach it as the nulls they were initialised with.
  void SetUp() override {
    ASSERT_EQ(SLP_eOpenAt("127.0.0.2", &a), SLP_OK);
    ASSERT_EQ(SLP_eOpenAt("127.0.0.3", &b), SLP_OK);
  }
  void TearDown() override {
    SERVICE_vCloseServiceHandle(a);
    SERVICE_vCloseServiceHandle(b);
  }
  SERVICE_HANDLE a = nullptr;
  SERVICE_HANDLE b = nullptr;
};

}  // namespace

TEST_F(SlpDiscovery, ServicesAreFoundGloballyByAddressAndLocally) {
  GMSG_ADDRESS address = SocketAddress("127.0.0.2", 49152);
  ASSERT_TRUE(SERVICE_bRegister(a, "client", "base", &address, "(unitname=Helm),"));
  GMSG_ADDRESS gps = SocketAddress("127.0.0.2", 50752);
  ASSERT_TRUE(SERVICE_bRegister(a, "gpsStream", nullptr, &gps, nullptr));

  // Three ways to reach the same registration. The address counts for the address scope; the
  // global and local rows pass 0. The last row searches from A itself, as the service is local
  // there.
  struct Case {
    const char* name;
    SERVICE_HANDLE* ph;
    U32 address;
    SERVICE_SEARCH_SCOPE scope;
  } cases[] = {{"global from B", &b, 0, SERVICE_SEARCH_GLOBAL},
               {"address scope from B", &b, Ip("127.0.0.2"), SERVICE_SEARCH_ADDRESS},
               {"local scope on A", &a, 0, SERVICE_SEARCH_LOCAL}};
  for (const Case& c : cases) {
    SERVICE_SEARCH_INFO info{};
    ASSERT_TRUE(SERVICE_bSearch(*c.ph, &info, "client", "base", c.address, nullptr, c.scope)) << c.name;
    // The gpsStream service registered above must not show up here, so exactly one entry is
    // expected; the checks below can then use index 0.
    ASSERT_EQ(info.nCount, 1) << c.name;
    const SERVICE_ENTRY& e = info.ServiceInfoArray[0];
    EXPECT_STREQ(e.pcURL, "service:client.quellwave://127.0.0.2:49152/base");
    EXPECT_STREQ(e.pcService, "client");
    EXPECT_STREQ(e.pcInstance, "base");
    EXPECT_EQ(e.MsgAddress.MsgAddressType, GMSG_ADDRESS_TYPE_SOCKET);
    EXPECT_EQ(e.MsgAddress.uAddr.Socket.u32Address, Ip("127.0.0.2"));
    EXPECT_EQ(e.MsgAddress.uAddr.Socket.u32Port, 49152u);
    // Freed inside the loop, because the next pass starts with a new zeroed info and would lose
    // this one's entries.
    EXPECT_TRUE(SERVICE_bFreeSearchInfo(&info));
  }
  // B's own address holds nothing; a search for another instance finds nothing.
  SERVICE_SEARCH_INFO info{};
  // Finding nothing is a success with a count of 0, not a failure. A and B share a process, so
  // this also shows that the local scope goes by the unit's address and not by the process.
  ASSERT_TRUE(SERVICE_bSearch(b, &info, "client", nullptr, 0, nullptr, SERVICE_SEARCH_LOCAL));
  EXPECT_EQ(info.nCount, 0);
  ASSERT_TRUE(SERVICE_bSearch(b, &info, "client", "bow", 0, nullptr, SERVICE_SEARCH_GLOBAL));
  EXPECT_EQ(info.nCount, 0);
  // The NULL instance; the unsigned port.
  ASSERT_TRUE(SERVICE_bSearch(b, &info, "gpsStream", nullptr, 0, nullptr, SERVICE_SEARCH_GLOBAL));
  ASSERT_EQ(info.nCount, 1);
  EXPECT_STREQ(info.ServiceInfoArray[0].pcURL, "service:gpsStream.quellwave://127.0.0.2:50752/NULL");
  // The URL keeps the word NULL, while the entry gives a null pointer, matching what was passed at
  // registration.
  EXPECT_EQ(info.ServiceInfoArray[0].pcInstance, nullptr);
  EXPECT_EQ(info.ServiceInfoArray[0].MsgAddress.uAddr.Socket.u32Port, 50752u);

  // Attributes by name and all.
  cAttrList list;
  // Asking for one name gives that pair without a trailing comma, whereas the empty name gives the
  // full list with its comma. Both calls read the found entry, so info is freed after them.
  ASSERT_TRUE(SERVICE_bGetAttributes(b, &info.ServiceInfoArray[0], "port", &list));
  EXPECT_STREQ(list, "(port=50752)");
  ASSERT_TRUE(SERVICE_bGetAttributes(b, &info.ServiceInfoArray[0], "", &list));
  EXPECT_STREQ(list, "(service=gpsStream),(instance=NULL),(address=127.0.0.2),(port=50752),");
  SERVICE_bFreeSearchInfo(&info);

  // Types.
  SERVICE_TYPE_INFO types{};
  ASSERT_TRUE(SERVICE_bGetServiceTypeInfo(b, &types));
  // The names are copied into strings so that they can be sorted; the order in which types arrive
  // is not part of the check. The types come back without the .quellwave suffix that the URLs
  // carry.
  std::vector<std::string> names(types.pcServiceTypes, types.pcServiceTypes + types.nCount);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"service:client", "service:gpsStream"}));
  EXPECT_TRUE(SERVICE_bFreeServiceTypeInfo(&types));

  // Deregistered: gone.
  ASSERT_TRUE(SERVICE_bUnregister(a, "client", "base", &address));
  ASSERT_TRUE(SERVICE_bUnregister(a, "gpsStream", nullptr, &gps));
  // The search runs from B, so it shows that the removal on A is visible to another unit and not
  // just to A's own handle.
  ASSERT_TRUE(SERVICE_bSearch(b, &info, "client", nullptr, 0, nullptr, SERVICE_SEARCH_GLOBAL));
  EXPECT_EQ(info.nCount, 0);
  SERVICE_bFreeSearchInfo(&info);
}

// Queue names fill the 16-byte queue field with their terminator: 15 characters are found,
// 16 are refused as an unparsable entry (left for the caller to free).
TEST_F(SlpDiscovery, QueueAddressesAreFoundWithinTheQueueField) {
  // 15 characters and the terminator make exactly 16 bytes.
  GMSG_ADDRESS fits = QueueAddress("queue-fifteen15");
  ASSERT_TRUE(SERVICE_bRegister(a, "qfits", nullptr, &fits, nullptr));
  SERVICE_SEARCH_INFO info{};
  ASSERT_TRUE(SERVICE_bSearch(b, &info, "qfits", nullptr, 0, nullptr, SERVICE_SEARCH_GLOBAL));
  ASSERT_EQ(info.nCount, 1);
  EXPECT_STREQ(info.ServiceInfoArray[0].pcURL, "service:qfits.quellwave://127.0.0.2:0/NULL");
  EXPECT_EQ(info.ServiceInfoArray[0].MsgAddress.MsgAddressType, GMSG_ADDRESS_TYPE_QUEUE);
  EXPECT_STREQ(info.ServiceInfoArray[0].MsgAddress.uAddr.Queue, "queue-fifteen15");
  SERVICE_bFreeSearchInfo(&info);

  GMSG_ADDRESS full = QueueAddress("queue-sixteen-16");
  // Registering the overlong name succeeds; the refusal comes later, when the searching side tries
  // to turn the entry into an address.
  ASSERT_TRUE(SERVICE_bRegister(a, "qlong", nullptr, &full, nullptr));
  EXPECT_FALSE(SERVICE_bSearch(b, &info, "qlong", nullptr, 0, nullptr, SERVICE_SEARCH_GLOBAL));
  // The count stays 1 although the search returned false, so a caller has to free the info after a
  // failed search too.
  EXPECT_EQ(info.nCount, 1);
  EXPECT_TRUE(SERVICE_bFreeSearchInfo(&info));
  SERVICE_bUnregister(a, "qfits", nullptr, &fits);
  SERVICE_bUnregister(a, "qlong", nullptr, &full);
}

// An attribute list of 511 characters fits the caller's 512-byte entry; 512 are refused.
TEST_F(SlpDiscovery, AttributeListsAreBoundedByTheCallersEntry) {
  GMSG_ADDRESS address = SocketAddress("127.0.0.2", 1);
  // The fixed part is built by the same function that registration texts are checked against, so
  // the padding below follows its length, 59 characters here.
  const std::string base = Take(SERVICE_pcMakeAttributes("pad", nullptr, Ip("127.0.0.2"), "port", "1", ""));
  for (size_t total : {size_t{511}, size_t{512}}) {
    // The 4 stands for "(x=" and ")". For a total of 511 that gives 511 - 59 - 4 = 448 letters,
    // and 449 for 512.
    std::string own = "(x=" + std::string(total - base.size() - 4, 'a') + ")";
    ASSERT_TRUE(SERVICE_bRegister(a, "pad", nullptr, &address, own.c_str()));
    SERVICE_SEARCH_INFO info{};
    ASSERT_TRUE(SERVICE_bSearch(b, &info, "pad", nullptr, 0, nullptr, SERVICE_SEARCH_GLOBAL));
    // The second pass registers the same address without removing the first registration. A count
    // of 1 then means the new attributes replaced the old ones instead of adding an entry.
    ASSERT_EQ(info.nCount, 1);
    cAttrList list;
    // The fill makes an untouched buffer recognisable: after the refusal the first byte must still
    // be z, so no cut-off list was written.
    std::memset(list, 'z', sizeof list);
    if (total == 511) {
      ASSERT_TRUE(SERVICE_bGetAttributes(b, &info.ServiceInfoArray[0], "", &list));
      EXPECT_EQ(std::strlen(list), 511u);
      EXPECT_EQ(std::string(list), base + own);
    } else {
      EXPECT_FALSE(SERVICE_bGetAttributes(b, &info.ServiceInfoArray[0], "", &list));
      EXPECT_EQ(list[0], 'z');
    }
    SERVICE_bFreeSearchInfo(&info);
  }
  SERVICE_bUnregister(a, "pad", nullptr, &address);
}

// A URL whose host is not a dotted IPv4 text makes the search fail; the entry found stays for
// the caller to free.
TEST_F(SlpDiscovery, HostThatIsNotADottedAddressFailsTheSearch) {
  SLPError err = SLP_OK;
  const char* url = "service:named.quellwave://unit.local:49152/base";
  // Registered through SLPReg directly, because SERVICE_bRegister takes a binary address and so
  // can't put a host name into the URL.
  ASSERT_EQ(SLPReg(a, url, 65535, "", "(instance=base),", SLP_TRUE, SERVICE_vRegCallback, &err), SLP_OK);
  SERVICE_SEARCH_INFO info{};
  EXPECT_FALSE(SERVICE_bSearch(b, &info, "named", nullptr, 0, nullptr, SERVICE_SEARCH_GLOBAL));
  ASSERT_EQ(info.nCount, 1);
  EXPECT_STREQ(info.ServiceInfoArray[0].pcURL, url);
  EXPECT_TRUE(SERVICE_bFreeSearchInfo(&info));
  // Freeing also sets the count back to 0, so the info no longer claims entries it has lost.
  EXPECT_EQ(info.nCount, 0);
  SLPDereg(a, url, SERVICE_vRegCallback, &err);
}
