// The SLP client's directory queries over a directory of hand-written attribute lists: the
// server of a source id, the unit of an address, the beams of a sonar server, the radar master
// (texts cut to 15 characters), the radar stream registration and the absent directory.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "unit/startup/t_startup.h"
#include "core/net/u_service_directory.h"
#include "net/t_slp_client_connect.h"
#include "net/t_sudp_in.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

U32 s_ip(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

// Every test installs its own directory, and TearDown sets the global one to null, so a test that
// forgets install runs against an absent directory and not against the entries of its predecessor.
class SlpQueries : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void TearDown() override { U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr); }
  // The entries go in one by one in the order given. That order matters to the tests that expect
  // the last of several matches to win.
  static void install(const std::vector<std::string>& entries) {
    ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
    for (const std::string& e : entries) U_SERVICE_DIRECTORY_bAddElement(d, e.c_str());
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
  }
};

TEST_F(SlpQueries, MacText) {
  // Six two-digit pairs, five colons and the terminator need exactly 18 bytes.
  char text[18];
  // Only the low 24 bits reach the text, behind the fixed 02:54:4c: the 0x40 on top of 0x40000021
  // vanishes and 00:00:21 remains. The second value shows that hex letters come out in lower case.
  T_SLP_CLIENT_vMacText(0x40000021, text);
  EXPECT_STREQ(text, "02:54:4c:00:00:21");
  T_SLP_CLIENT_vMacText(0x00ABCDEF, text);
  EXPECT_STREQ(text, "02:54:4c:ab:cd:ef");
}

TEST_F(SlpQueries, ServerOfASourceId) {
  install({
      "(service=gpsStream),(instance=base),(address=10.231.2.3),(port=50560),(macaddress=02:54:4c:00:00:21)",
      "(service=gpsStream),(instance=aux),(address=10.231.2.4),(port=50561),(macaddress=02:54:4c:00:00:21)",
      "(service=temperatureStream),(instance=base),(address=10.231.2.3),(macaddress=02:54:4c:00:00:21)",
      "(service=sonar360Stream),(instance=base),(port=50689),(macaddress=02:54:4c:00:00:22)",
  });
  // A null address means that the outputs are not checked for that row, and a null line means that
  // the log is not. The last two rows fail on one missing attribute each, yet still expect the
  // attribute that was present to be delivered and the missing one to read as zero.
  struct Case {
    const char* filter;
    U32 id;
    BOOLEAN result;
    const char* address;
    U32 port;
    const char* line;
  } cases[] = {
      // The last match wins; the user data byte does not take part.
      {"(service=gpsStream)", 0x01000021, TRUE, "10.231.2.4", 50561, nullptr},
      {"(service=gpsStream)", 0x00000022, FALSE, nullptr, 0, nullptr},
      {"(service=temperatureStream)", 0x21, FALSE, "10.231.2.3", 0,
       "T_SLP_CLIENT_bGetServerFromMAC: SERVICE_bParseAttribute port failed!\n"},
      {"(service=sonar360Stream)", 0x22, FALSE, "0.0.0.0", 50689,
       "T_SLP_CLIENT_bGetServerFromMAC: SERVICE_bParseAttribute unitname failed!\n"},
  };
  for (const Case& k : cases) {
    LogCapture log;
    U32 address = 0x12345678, port = 0x9999;
    EXPECT_EQ(T_SLP_CLIENT_bGetServerFromMAC(k.filter, k.id, &address, &port), k.result) << k.filter;
    if (k.address != nullptr) {
      EXPECT_EQ(address, s_ip(k.address)) << k.filter;
      EXPECT_EQ(port, k.port) << k.filter;
    }
    if (k.line != nullptr) {
      EXPECT_EQ(log.count(k.line), 1u) << k.filter;
    }
  }
}

TEST_F(SlpQueries, UnitOfAnAddress) {
  install({
      "(service=client),(instance=base),(address=10.231.2.3),(macaddress=02:54:4c:12:34:56)",
      "(service=client),(instance=base),(address=10.231.2.5),(macaddress=02:54:4c:zz:34:56)",
      "(service=client),(instance=base),(address=10.231.2.6)",
  });
  // The unit is the last three pairs of the MAC read as one number, so 12:34:56 becomes 0x123456.
  // 0xFFFFFFFF is the answer for a malformed MAC, a missing one and an unknown address alike.
  EXPECT_EQ(T_SLP_CLIENT_u32GetMACFromAddress(s_ip("10.231.2.3")), 0x123456u);
  EXPECT_EQ(T_SLP_CLIENT_u32GetMACFromAddress(s_ip("10.231.2.5")), 0xFFFFFFFFu) << "not six hex pairs";
  EXPECT_EQ(T_SLP_CLIENT_u32GetMACFromAddress(s_ip("10.231.2.6")), 0xFFFFFFFFu);
  EXPECT_EQ(T_SLP_CLIENT_u32GetMACFromAddress(s_ip("10.231.2.9")), 0xFFFFFFFFu);
  // Without a directory the caller gets the same 0xFFFFFFFF as for an unknown address; only the
  // log line tells the two apart.
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  LogCapture log;
  EXPECT_EQ(T_SLP_CLIENT_u32GetMACFromAddress(s_ip("10.231.2.3")), 0xFFFFFFFFu);
  EXPECT_EQ(log.count("T_SLP_CLIENT_u32GetMACFromAddress: U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory failed!\n"),
            1u);
}

TEST_F(SlpQueries, SupportedBeams) {
  install({
      "(service=sonarChirpStream),(address=10.231.2.3),(port=50688),(transducer-beams=15)",
      "(service=sonarChirpStream),(address=10.231.2.3),(port=50688),(transducer-beams=4294967295)",
      "(service=sonarDIChirpStream),(address=10.231.2.3),(port=50690),(transducer-beams=4294967296)",
  });
  // The third argument picks the service: 0 goes with the sonarChirpStream entries and 1 with
  // sonarDIChirpStream. Two entries share this address and port, and the later 4294967295 beats
  // the 15. It is also the largest value that fits 32 bits.
  EXPECT_EQ(T_SLP_CLIENT_u32GetSupportedBeams(s_ip("10.231.2.3"), 50688, 0), 0xFFFFFFFFu) << "the last match";
  {
    LogCapture log;
    // 4294967296 is one more than 32 bits can hold. It counts as a parse failure with result 0 and
    // is not wrapped or clamped.
    EXPECT_EQ(T_SLP_CLIENT_u32GetSupportedBeams(s_ip("10.231.2.3"), 50690, 1), 0u) << "beyond 32 bits";
    EXPECT_EQ(log.count("T_SLP_CLIENT_bGetSupportedBeams: SERVICE_bParseAttribute transducer-beams failed!\n"), 1u);
  }
  {
    LogCapture log;
    EXPECT_EQ(T_SLP_CLIENT_u32GetSupportedBeams(s_ip("10.231.2.3"), 50688, 2), 0u);
    EXPECT_EQ(log.count("T_SLP_CLIENT_bGetSupportedBeams: U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes failed!\n"),
              1u);
  }
  EXPECT_EQ(T_SLP_CLIENT_u32GetSupportedBeams(s_ip("10.231.2.3"), 50688, 4), 0u);
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  LogCapture log;
  EXPECT_EQ(T_SLP_CLIENT_u32GetSupportedBeams(s_ip("10.231.2.3"), 50688, 0), 0u);
  EXPECT_EQ(log.count("T_SLP_CLIENT_bGetSupportedBeams: U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory failed!\n"), 1u);
}

TEST_F(SlpQueries, RadarMaster) {
  struct Case {
    const char* entry;
    BOOLEAN result;
    const char* server;
    const char* multicast;
    U32 state;
  } cases[] = {
      {"(service=radarMaster),(address=10.231.2.3),(multicastaddress=239.7.2.3),(unitState=Normal run)", TRUE,
       "10.231.2.3", "239.7.2.3", STATE_NORMAL_RUN},
      {"(service=radarMaster),(address=10.231.2.3),(multicastaddress=239.7.2.3),(unitState=Simulation)", TRUE,
       "10.231.2.3", "239.7.2.3", STATE_SIMULATION},
      {"(service=radarMaster),(address=10.231.2.3),(multicastaddress=239.7.2.3)", FALSE, "10.231.2.3", "239.7.2.3",
       STATE_SIMULATION},
      // Twenty characters: fifteen kept and the terminator.
      {"(service=radarMaster),(address=10.231.222.333.444),(unitState=Normal)", TRUE, "10.231.222.333.", "0.0.0.0",
       STATE_NORMAL_RUN},
  };
  for (const Case& k : cases) {
    install({k.entry});
    // The arrays are one byte longer than the 16 bytes the query may fill. With everything preset
    // to 'X', the byte at index 16 of the server text reveals a write past the end.
    char server[17], multicast[17];
    std::memset(server, 'X', sizeof server);
    std::memset(multicast, 'X', sizeof multicast);
    U32 state = 99;
    EXPECT_EQ(T_SLP_CLIENT_bFindRadarMasterService(server, multicast, &state), k.result) << k.entry;
    EXPECT_STREQ(server, k.server);
    EXPECT_STREQ(multicast, k.multicast);
    EXPECT_EQ(server[16], 'X') << "nothing written beyond 16 bytes";
    EXPECT_EQ(state, k.state);
  }
  install({"(service=client),(address=10.231.2.3)"});
  char server[16], multicast[16];
  U32 state = 0;
  EXPECT_FALSE(T_SLP_CLIENT_bFindRadarMasterService(server, multicast, &state));
}

TEST_F(SlpQueries, RadarMulticastRequest) {
  while (void* m = L_MBOX_Receive(M_SUDPIN)) H_MEMORY_vDumpMail(m);
  // The mailbox was emptied just before, so the next message received must be the one this call
  // posts.
  EXPECT_TRUE(T_SLP_CLIENT_bRegisterForRadarMulticast(M_PING, "239.7.2.3", 50884, TRUE));
  auto* r = static_cast<MSG_SUDP_IN_REGISTER*>(L_MBOX_Receive(M_SUDPIN));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->header.Cmd, CMD_ID_SUDP_IN_REGISTER);
  EXPECT_EQ(r->doRegister, 1u);
  EXPECT_EQ(r->port, 50884u);
  EXPECT_EQ(r->mailBox, static_cast<unsigned>(M_PING));
  EXPECT_EQ(r->isRaw, 1u);
  EXPECT_EQ(r->isMultiPacket, 1u);
  // The radar registers as source type 5; the sonar kinds in the connection manager's tests use 1
  // to 4.
  EXPECT_EQ(r->uiSourceType, 5u);
  EXPECT_STREQ(r->mcastAddress, "239.7.2.3");
  // A received mail belongs to the receiver and has to be given back, so this comes after the last
  // read through r.
  H_MEMORY_vDumpMail(r);
  EXPECT_EQ(T_SLP_CLIENT_u32GetSweepingMac(), 0xFFFFAAAAu);
}

}  // namespace
