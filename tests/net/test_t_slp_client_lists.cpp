// The source lists from the directory over hand-written attribute lists: what the source lists
// hold afterwards, compared with what the sources described would leave there (the eleven lists,
// the sonar rules (10-to-26, common beams, transducer 2, side-looking 16 and the 360
// client, side-looking also as down-looking, removal), ids without a MAC, model 70 and "m2",
// the sweeping unit, the GPS fix indicator and its text in the Ethernet lists, and navigation
// sharing.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/net/u_service_directory.h"
#include "net/net_seams.h"
#include "net/t_ethernet_sources.h"
#include "net/t_slp_client.h"
#include "net/t_slp_client_connect.h"
#include "net/t_slp_client_lists.h"
#include "core/net/net_source_type.h"
#include "sonar/ping/u_ping.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

// One add or delete described as test data. s_listsOf replays it through the real list functions,
// so the tests compare the lists that result and not the calls that were made. A 'D' uses only id,
// col3 and kind; its other fields are filler.
struct Call {
  char op;  // 'A' add, 'D' delete
  std::string name;
  U32 model, col3, col4, id, kind;
  BOOLEAN chirp;
  // "-" stands for a null model text in the add call. Any other text, an empty one included, is
  // passed on as it is.
  std::string modelText;
  bool operator==(const Call& o) const {
    return op == o.op && name == o.name && model == o.model && col3 == o.col3 && col4 == o.col4 && id == o.id &&
           kind == o.kind && chirp == o.chirp && modelText == o.modelText;
  }
};

// An entry of the source lists: its tab and what it shows.
struct Entry {
  // The tab is part of the comparison, so a source that lands in the wrong list fails even when
  // its other fields are right. The shown fix text (col4Str) is not held here, which is why the
  // GPS test reads it from the list itself.
  U32 tab;
  std::string name, model;
  U32 eModel, col3, col4, id, kind;
  BOOLEAN chirp, greyed;
  bool operator==(const Entry& o) const {
    return tab == o.tab && name == o.name && model == o.model && eModel == o.eModel && col3 == o.col3 &&
           col4 == o.col4 && id == o.id && kind == o.kind && chirp == o.chirp && greyed == o.greyed;
  }
};
// gtest uses this to print entries when a comparison fails. The id is written in hex and the
// stream is set back to decimal at once, or the kind after it would come out in hex too.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "tab" << e.tab << "{" << e.name << " '" << e.model << "' m" << e.eModel << " c3=" << e.col3
            << " c4=" << e.col4 << " id=" << std::hex << e.id << std::dec << " k" << e.kind << " chirp"
            << int(e.chirp) << (e.greyed ? " grey" : "") << "}";
}

// Every entry of the nine lists, in tab and list order.
std::vector<Entry> s_lists(void) {
  std::vector<Entry> out;
  for (U32 tab = 0; tab < ETH_LIST_TABS; tab++) {
    for (const NETSOURCE_ITEM* e = T_ETHERNET_pList(tab)->pHeadItem; e != nullptr; e = e->pNextItem) {
      // The values are positional and must keep the field order of Entry. The names are copied
      // into strings, so a snapshot stays usable after the lists are cleared and filled again for
      // the expected side.
      out.push_back({tab, e->sourceName, e->modelStr, e->eModel, e->eCol3Val, e->eCol4Val, e->id, e->eType,
                     e->bChirpCapable, e->bGrayed});
    }
  }
  return out;
}

// What the described sources leave in the lists, after the entries of `before`.
std::vector<Entry> s_listsOf(const std::vector<Call>& before, const std::vector<Call>& calls) {
  // Clearing first makes the result depend on the given calls alone. It also wipes what the tested
  // code put there, so a test has to take its actual snapshot before it calls this function.
  T_ETHERNET_vInitTabTable();
  for (const std::vector<Call>* list : {&before, &calls}) {
    for (const Call& c : *list) {
      if (c.op == 'A') {
        T_ETHERNET_vAddNetSource(c.name.c_str(), c.model, c.col3, c.col4, c.id, c.kind, FALSE, c.chirp,
                                 c.modelText == "-" ? nullptr : c.modelText.c_str());
      } else {
        T_ETHERNET_vDeleteNetSource(c.id, c.col3, c.kind);
      }
    }
  }
  return s_lists();
}

// The beams every transducer model supports in these tests: bits 4 to 7, 13 and 14. Beams 0x8010
// share 0x10 with it and are listed, while 0x8000 shares nothing and is not.
U32 s_beams(void) { return 0x60F0; }
// NET_vSetSeams is given the address of this object, so it has static storage and outlasts SetUp.
NET_SEAMS s_seams{};

// The address stays in network byte order, as inet_pton writes it, which is the order the
// navigation message is compared in.
U32 s_ip(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a.s_addr;
}

// The caller owns the directory and has to release it with U_SERVICE_DIRECTORY_vFree.
ServiceDirectoryType* s_directory(const std::vector<std::string>& entries) {
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  for (const std::string& e : entries) U_SERVICE_DIRECTORY_bAddElement(d, e.c_str());
  return d;
}

// Builds the attribute list of a peer whose MAC gives id 0x21. Beams are written in decimal, so
// 0x2010 becomes 8208. The extra text goes last, so an attribute repeated there comes after the
// built-in one: an extra unitmodel=70 does not displace the 60.
std::string sonar(const char* service, U32 transducer, U32 beams, const char* extra = "") {
  return std::string("(service=") + service + "),(instance=base),(address=10.231.2.3),(port=50688),(unitname=AFT)," +
         "(unitmodel=60),(macaddress=02:54:4c:00:00:21),(transducer=" + std::to_string(transducer) +
         "),(transducer-beams=" + std::to_string(beams) + ")" + extra;
}

class Lists : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    // Starting from an empty table keeps a double set by an earlier test from lingering; only the
    // beam query is replaced.
    s_seams = NET_SEAMS{};
    s_seams.S_TRANSDUCER_u32GetBeamsSupportedByModel = s_beams;
    NET_vSetSeams(&s_seams);
    // The first argument is the network being up, the second is sharing being on, as the
    // navigation test passes them.
    T_SLP_CLIENT_vSetNetworkState(TRUE, TRUE);
    T_ETHERNET_vInitTabTable();
    // A start value that no MAC in these tests produces, so a later 0x2A can only have come from
    // the update.
    T_SLP_CLIENT_vSetSweepingMac(0xFFFFAAAA);
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_INIT, SONAR_SOURCE_360);
    // 0x12 matches the MAC ending of the second navigation entry in NavigationSharing, for which
    // that test expects no registration.
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x12, P_NORMAL);
    // The selected side-looking unit is the peer: its down-looking pictures are listed.
    H_DATABASE_bUpdateValueU32(FCID("SNSI"), 0x21, P_NORMAL);
    while (void* p = L_MBOX_Receive(M_NAV)) H_MEMORY_vDumpMail(p);
  }
  // Takes the double out and leaves network state and lists empty, so that suites run later in the
  // same process do not inherit them.
  void TearDown() override {
    NET_vSetSeams(nullptr);
    T_SLP_CLIENT_vSetNetworkState(FALSE, FALSE);
    T_ETHERNET_vInitTabTable();
  }
  // The directory is freed before anyone looks at the lists, so the entries have to stand on their
  // own once the update returns.
  static void run(const std::vector<std::string>& entries, BOOLEAN bAdded) {
    ServiceDirectoryType* d = s_directory(entries);
    T_SLP_CLIENT_vUpdateMenus(d, bAdded);
    U_SERVICE_DIRECTORY_vFree(d);
  }
  // The lists after the directory's entries came (or went, after the entries of `before`).
  static std::vector<Entry> listsAfter(const std::vector<Call>& before, const std::vector<std::string>& entries,
                                       BOOLEAN bAdded) {
    // Called for its effect only: it clears the lists and puts the entries of `before` in them.
    // The returned snapshot is not needed.
    s_listsOf(before, {});
    run(entries, bAdded);
    return s_lists();
  }
};

TEST_F(Lists, ElevenListsInOrder) {
  // The directory holds them in reverse order; the lists run in their own order.
  const std::vector<Entry> got = listsAfter({}, {
          "(service=temperatureStream),(instance=aux),(unitname=T),(macaddress=02:54:4c:00:00:21),(source=1)",
          "(service=temperatureStream),(instance=base),(unitname=T),(macaddress=02:54:4c:00:00:21),(source=0)",
          "(service=gpsStream),(instance=aux),(unitname=G),(macaddress=02:54:4c:00:00:21),(type=1),(fix=4)",
          "(service=gpsStream),(instance=base),(unitname=G),(macaddress=02:54:4c:00:00:21),(type=0),(fix=5)",
          sonar("sonar360Stream", 20, 0x10),
          sonar("sonarSIStream", 12, 0x20),
          sonar("sonarSIChirpStream", 12, 0x40),
          sonar("sonarDIStream", 11, 0x10),
          sonar("sonarDIChirpStream", 11, 0x20),
          sonar("sonar2DStream", 1, 0x10),
          sonar("sonarChirpStream", 1, 0x40),
      },
      TRUE);
  // Eleven directory entries give thirteen sources, because each of the two side-looking entries
  // is listed as down-looking as well. The instance sits in the top byte of the id: base gives
  // 0x00000021, aux 0x01000021. For GPS the fourth column is the fix indicator, so fix=5 gives 1
  // and fix=4 gives 2.
  const std::vector<Call> sources = {
      {'A', "AFT", 60, 1, 0x40, 0x21, SONAR_SOURCE_2D, TRUE, "-"},
      {'A', "AFT", 60, 1, 0x10, 0x21, SONAR_SOURCE_2D, FALSE, "-"},
      {'A', "AFT", 60, 11, 0x20, 0x21, SONAR_SOURCE_DI, TRUE, "-"},
      {'A', "AFT", 60, 11, 0x10, 0x21, SONAR_SOURCE_DI, FALSE, "-"},
      {'A', "AFT", 60, 12, 0x40, 0x21, SONAR_SOURCE_SI, TRUE, "-"},
      {'A', "AFT", 60, 12, 0x40, 0x21, SONAR_SOURCE_DI, TRUE, "-"},
      {'A', "AFT", 60, 12, 0x20, 0x21, SONAR_SOURCE_SI, FALSE, "-"},
      {'A', "AFT", 60, 12, 0x20, 0x21, SONAR_SOURCE_DI, FALSE, "-"},
      {'A', "AFT", 60, 20, 0x10, 0x21, SONAR_SOURCE_360, FALSE, "-"},
      {'A', "G", 0, 0, 1, 0x00000021, GPS_SOURCE, FALSE, "-"},
      {'A', "G", 0, 1, 2, 0x01000021, GPS_SOURCE, FALSE, "-"},
      {'A', "T", 0, 0, 0, 0x00000021, TEMP_SOURCE, FALSE, "-"},
      {'A', "T", 0, 1, 0, 0x01000021, TEMP_SOURCE, FALSE, "-"},
  };
  const std::vector<Entry> expected = s_listsOf({}, sources);
  EXPECT_EQ(got, expected);
  EXPECT_GE(got.size(), sources.size());  // the temperature sources are in all four temperature lists
}

TEST_F(Lists, SonarRules) {
  struct Case {
    const char* what;
    std::string entry;
    BOOLEAN bAdded;
    BOOLEAN b360Client;
    std::vector<Call> calls;
  } cases[] = {
      {"10 with bit 13 becomes 26 (SI only)", sonar("sonarSIChirpStream", 10, 0x2010), TRUE, FALSE,
       {{'A', "AFT", 60, 26, 0x2010, 0x21, SONAR_SOURCE_SI, TRUE, "-"}}},
      {"10 without bits 13, 14 stays", sonar("sonarSIChirpStream", 10, 0x8010), TRUE, FALSE,
       {{'A', "AFT", 60, 10, 0x8010, 0x21, SONAR_SOURCE_SI, TRUE, "-"},
        {'A', "AFT", 60, 10, 0x8010, 0x21, SONAR_SOURCE_DI, TRUE, "-"}}},
      {"no common beam", sonar("sonarChirpStream", 1, 0x8000), TRUE, FALSE, {}},
      {"transducer 2", sonar("sonarChirpStream", 2, 0x10), TRUE, FALSE, {}},
      {"SI 16 without the 360 client", sonar("sonarSIChirpStream", 16, 0x10), TRUE, FALSE, {}},
      {"SI 16 with the 360 client", sonar("sonarSIChirpStream", 16, 0x10), TRUE, TRUE,
       {{'A', "AFT", 60, 16, 0x10, 0x21, SONAR_SOURCE_SI, FALSE, "-"}}},
      {"SI in the SI-only set", sonar("sonarSIChirpStream", 35, 0x10), TRUE, FALSE,
       {{'A', "AFT", 60, 35, 0x10, 0x21, SONAR_SOURCE_SI, TRUE, "-"}}},
      {"SI outside the set", sonar("sonarSIChirpStream", 34, 0x10), TRUE, FALSE,
       {{'A', "AFT", 60, 34, 0x10, 0x21, SONAR_SOURCE_SI, TRUE, "-"},
        {'A', "AFT", 60, 34, 0x10, 0x21, SONAR_SOURCE_DI, TRUE, "-"}}},
      {"removing SI removes DI", sonar("sonarSIChirpStream", 12, 0x10), FALSE, FALSE,
       {{'D', "", 0, 12, 0, 0x21, SONAR_SOURCE_SI, FALSE, ""}, {'D', "", 0, 12, 0, 0x21, SONAR_SOURCE_DI, FALSE, ""}}},
      {"removing SI 26 leaves DI", sonar("sonarSIChirpStream", 10, 0x2000), FALSE, FALSE,
       {{'D', "", 0, 26, 0, 0x21, SONAR_SOURCE_SI, FALSE, ""}}},
      {"removing SI 31 leaves DI", sonar("sonarSIChirpStream", 31, 0x10), FALSE, FALSE,
       {{'D', "", 0, 31, 0, 0x21, SONAR_SOURCE_SI, FALSE, ""}}},
      {"model 70 reads m2", sonar("sonarChirpStream", 1, 0x10, ",(unitmodel=70),(m2=88)"), TRUE, FALSE,
       {{'A', "AFT", 60, 1, 0x10, 0x21, SONAR_SOURCE_2D, TRUE, "-"}}},
      {"model text", sonar("sonar2DStream", 1, 0x10, ",(modelstring=Echo 9)"), TRUE, FALSE,
       {{'A', "AFT", 60, 1, 0x10, 0x21, SONAR_SOURCE_2D, FALSE, "Echo 9"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Set for every case, not only where it matters, so the connected state of one case cannot
    // carry over into the next.
    U_PING_vSetNetworkClientState(k.b360Client ? NETWORK_CLIENT_STATE_CONNECTED : NETWORK_CLIENT_STATE_INIT,
                                  SONAR_SOURCE_360);
    // A removal finds the unit's side-looking and down-looking entries listed.
    std::vector<Call> before;
    if (!k.bAdded) {
      for (U32 kind : {SONAR_SOURCE_SI, SONAR_SOURCE_DI}) {
        // The transducer is taken from the first expected call, so a removal case must describe at
        // least one. It is the number after conversion: the entry says 10 with bit 13, the listed
        // unit has 26.
        before.push_back({'A', "AFT", 60, k.calls.front().col3, 0x10, 0x21, kind, TRUE, "-"});
      }
    }
    const std::vector<Entry> got = listsAfter(before, {k.entry}, k.bAdded);
    EXPECT_EQ(got, s_listsOf(before, k.calls));
    // Checks the count apart from the replay. Each added source makes exactly one entry here;
    // after a removal the count stays that of `before`, so a removal has to show in the compared
    // fields and not in the length.
    EXPECT_EQ(got.size(), before.size() + (k.bAdded ? k.calls.size() : 0));
  }
}

TEST_F(Lists, UnitModelIdsAndTheSweepingUnit) {
  // The first "unitmodel" in the list is the one read: 70 makes "m2" the model.
  const std::vector<Entry> gps = listsAfter(
      {},
      {"(service=gpsStream),(instance=base),(unitname=AFT),(unitmodel=70),(m2=88),(macaddress=02:54:4c:00:00:21),"
       "(type=0),(fix=5)",
       "(service=gpsStream),(instance=aux),(unitmodel=70),(type=0),(fix=5)",
       "(service=gpsStream),(instance=base),(unitname=BAD),(macaddress=02:54:4c:zz:00:21),(type=0),(fix=5)"},
      TRUE);
  // The base list comes before the aux list, so the third entry, BAD, is expected ahead of the
  // second.
  EXPECT_EQ(gps, s_listsOf({}, {
                                   {'A', "AFT", 88, 0, 1, 0x00000021, GPS_SOURCE, FALSE, "-"},
                                   // A MAC that is not six hex pairs leaves the instance only.
                                   {'A', "BAD", 0, 0, 1, 0x00000000, GPS_SOURCE, FALSE, "-"},
                                   // The aux list: no MAC, no name, model 70 without "m2".
                                   {'A', "Unknown", 0, 0, 1, 0x01000000, GPS_SOURCE, FALSE, "-"},
                               }));
  // Guards the indexing below. The plain values that follow do not depend on the replay, which
  // goes through the same list code as the tested path.
  ASSERT_FALSE(gps.empty());
  EXPECT_EQ(gps[0].name, "AFT");
  EXPECT_EQ(gps[0].eModel, 88u);
  EXPECT_EQ(gps[0].id, 0x21u);
  // A sonar unit of model 24 becomes the sweeping unit and sets "IMSS".
  H_DATABASE_bUpdateValueU32(FCID("IMSS"), 0, P_NORMAL);
  // The beams are decimal 16, or 0x10, which the double supports; without a common beam the unit
  // would not be listed.
  const std::vector<Entry> sweeping = listsAfter(
      {},
      {"(service=sonarChirpStream),(instance=base),(unitmodel=24),(macaddress=02:54:4c:00:00:2a),(transducer=1),"
       "(transducer-beams=16)"},
      TRUE);
  EXPECT_EQ(T_SLP_CLIENT_u32GetSweepingMac(), 0x2Au);
  U32 imss = 0;
  BOOLEAN valid = FALSE;
  // "IMSS" was set to 0 just before, so a 1 read here was written by the update.
  H_DATABASE_bFetchU32(FCID("IMSS"), &imss, &valid, nullptr);
  EXPECT_EQ(imss, 1u);
  ASSERT_EQ(sweeping.size(), 1u);
  EXPECT_EQ(sweeping[0].id, 0x2Au);
  EXPECT_EQ(sweeping[0].kind, static_cast<U32>(SONAR_SOURCE_2D));
}

TEST_F(Lists, GpsFixIndicatorFromThePublishedFixType) {
  struct Case {
    const char* fix;
    U32 indicator;
  } cases[] = {{"1", 0}, {"2", 1}, {"3", 1}, {"4", 2}, {"5", 1}, {"0", 0}, {"6", 0}, {"x", 0}};
  for (const Case& k : cases) {
    const std::string entry = std::string("(service=gpsStream),(fix=") + k.fix + ")";
    EXPECT_EQ(T_SLP_CLIENT_vGetGPSFix(entry.c_str()), k.indicator) << k.fix;
  }
  // The capture starts after the table above, so the count covers only the call with no fix
  // attribute.
  LogCapture log;
  EXPECT_EQ(T_SLP_CLIENT_vGetGPSFix("(service=gpsStream)"), 0u);
  EXPECT_EQ(log.count("T_SLP_CLIENT_vGetGPSFix: SERVICE_bParseAttribute fix failed!\n"), 1u);

  // Through the lists: three peers without fix, with fix and with an enhanced fix.
  T_ETHERNET_vInitTabTable();
  run({"(service=gpsStream),(instance=base),(unitname=NOFIX),(unitmodel=60),(macaddress=02:54:4c:00:00:31),"
       "(type=0),(fix=1)",
       "(service=gpsStream),(instance=base),(unitname=FIX),(unitmodel=60),(macaddress=02:54:4c:00:00:32),"
       "(type=0),(fix=5)",
       "(service=gpsStream),(instance=base),(unitname=ENH),(unitmodel=60),(macaddress=02:54:4c:00:00:33),"
       "(type=0),(fix=4)"},
      TRUE);
  std::vector<std::string> texts;
  // Searching name by name fixes the order of the texts whatever the list order is, and a name
  // listed twice would make the result too long. The chain for ENH is fix=4, indicator 2,
  // "Enhanced".
  for (const char* name : {"NOFIX", "FIX", "ENH"}) {
    for (NETSOURCE_ITEM* e = T_ETHERNET_pList(8)->pHeadItem; e != nullptr; e = e->pNextItem) {
      if (std::strcmp(e->sourceName, name) == 0) texts.push_back(e->col4Str);
    }
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"No Fix", "Fix", "Enhanced"}));
  T_ETHERNET_vInitTabTable();
}

TEST_F(Lists, NavigationSharing) {
  // Only the first entry may lead to a message. The others differ from it in one decisive point
  // each: the MAC ending stored in "SMAC", the aux instance, and no address.
  const std::vector<std::string> entries = {
      "(service=navigation),(instance=base),(address=10.231.2.3),(port=50816),(macaddress=02:54:4c:00:00:21)",
      "(service=navigation),(instance=base),(address=10.231.2.1),(port=50816),(macaddress=02:54:4c:00:00:12)",
      "(service=navigation),(instance=aux),(address=10.231.2.4),(port=50816),(macaddress=02:54:4c:00:00:22)",
      "(service=navigation),(instance=base),(port=50816),(macaddress=02:54:4c:00:00:23)",
  };
  struct Case {
    BOOLEAN share, up, added;
    // Adding needs both sharing and the network. Removing with the network down still sends its
    // message, so a registration can be withdrawn after the link is lost.
    size_t messages;
  } cases[] = {
      {TRUE, TRUE, TRUE, 1}, {TRUE, FALSE, TRUE, 0}, {TRUE, FALSE, FALSE, 1}, {FALSE, TRUE, TRUE, 0},
  };
  for (const Case& k : cases) {
    // The argument order is up, then share, the reverse of the fields in Case.
    T_SLP_CLIENT_vSetNetworkState(k.up, k.share);
    ServiceDirectoryType* d = s_directory(entries);
    T_SLP_CLIENT_vUpdateNavigationSharing(d, k.added);
    U_SERVICE_DIRECTORY_vFree(d);
    std::vector<NETWORK_REGISTER_4DATA_MESSAGE> got;
    while (void* m = L_MBOX_Receive(M_NAV)) {
      // The message is copied before its mail is given back, since the checks below run after
      // that. Draining the box also leaves it empty for the next case.
      got.push_back(*static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(m));
      H_MEMORY_vDumpMail(m);
    }
    // An assertion and not an expectation, because got[0] is read next.
    ASSERT_EQ(got.size(), k.messages) << int(k.share) << int(k.up) << int(k.added);
    if (k.messages == 1) {
      EXPECT_EQ(got[0].header.Cmd, CMD_ID_NETWORK_REGISTER_4DATA);
      EXPECT_EQ(got[0].bRegister, k.added);
      EXPECT_EQ(got[0].ip, s_ip("10.231.2.3"));
      EXPECT_EQ(got[0].port, 50816u);
      EXPECT_EQ(got[0].userData, 0u);
      EXPECT_EQ(got[0].userDataLocal, 0u);
    }
  }
}

}  // namespace
