// Flash files: where saves go and when they are suppressed, what the start-up scan loads,
// deletes and keeps, the old-file repair, the saved-track buffer, and saves interrupted at
// every step.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "core/store/h_database.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "support/child_process.h"
#include "support/nav_doubles.h"
#include "support/navgen.h"

namespace {

using navgen::Bytes;

std::string s_path(const std::string& rel) { return NAV_DOUBLES_Root() + "/" + rel; }
size_t s_entries(const std::string& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(s_path(folder))) n++;
  return n;
}

Bytes s_wptFile(U16 index, U8 version, U8 status, U8 icon, const std::string& name, U32 word = 147984, U8 type = 2) {
  return navgen::File(word, type, version, index, navgen::Waypoint(status, icon, 10, 20, 30, 40, name));
}

WAYPOINT s_wp(const char* name) {
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.u32DateTime = 1;
  std::strncpy(w.sName, name, sizeof w.sName);
  return w;
}

class NavFlash : public ::testing::Test {
 protected:
  void SetUp() override { NAV_DOUBLES_vFreshStore(); }
};

TEST_F(NavFlash, SavesOutOfRangeWriteNothing) {
  WAYPOINT w = s_wp("X");
  ROUTE r = {};
  r.nCount = 1;
  const size_t groups = s_entries("wpts");  // the root group's header and bodies
  T_NAV_NVRAM_vSaveWaypoint(&w, 3000, TRUE);
  T_NAV_NVRAM_vSaveRoute(&r, 50, TRUE);
  EXPECT_EQ(s_entries("wpts"), groups);
  EXPECT_EQ(s_entries("routes"), 0u);
}

TEST_F(NavFlash, PointOfSaleWritesOnlyWhenForced) {
  WAYPOINT w = s_wp("X");
  struct Case {
    U32 state;  // 0: "CCST" absent
    BOOLEAN force;
    bool written;
  };
  for (const Case& c : {Case{6, FALSE, false}, Case{0, FALSE, false}, Case{6, TRUE, true}, Case{0, TRUE, true},
                        Case{4, FALSE, true}}) {
    std::filesystem::remove(s_path("wpts/1"));
    H_DATABASE_vDeleteEntry(FCID("CCST"));
    if (c.state != 0) H_DATABASE_bUpdateValueU32(FCID("CCST"), c.state, P_NORMAL);
    T_NAV_NVRAM_vSaveWaypoint(&w, 1, c.force);
    EXPECT_EQ(navgen::Exists(s_path("wpts/1")), c.written) << c.state << " " << int(c.force);
  }
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
  T_NAV_NVRAM_vDeleteWaypoint(1, FALSE);
  EXPECT_TRUE(navgen::Exists(s_path("wpts/1")));
  T_NAV_NVRAM_vDeleteWaypoint(1, TRUE);
  EXPECT_FALSE(navgen::Exists(s_path("wpts/1")));
}

TEST_F(NavFlash, ScanLoadsOnlyWholeFilesOfTheFolder) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool kept;
    U16 slot;
    bool loaded;
  };
  Bytes shortFile = s_wptFile(8, 3, 1, 1, "SHORT");
  shortFile.pop_back();
  Bytes longFile = s_wptFile(9, 3, 1, 1, "LONG");
  longFile.push_back(0);
  const Case cases[] = {
      {"5", s_wptFile(5, 3, 1, 1, "WORD", 147985), false, 5, false},
      {"6", s_wptFile(6, 3, 1, 1, "TYPE", 147984, 9), true, 6, false},
      {"7", navgen::File(147984, 4, 1, 7, navgen::Rovelo(3, 1, "TRK", 0, {})), true, 7, false},
      {"8", shortFile, false, 8, false},
      {"9", longFile, false, 9, false},
      {"10.tmp", s_wptFile(10, 3, 1, 1, "TEMP"), false, 10, false},
      {"11", s_wptFile(3000, 3, 1, 1, "RANGE"), false, 11, false},
      {"12", s_wptFile(12, 3, 0x81, 4, "GOOD"), true, 12, true},
  };
  for (const Case& c : cases) navgen::WriteFile(s_path(std::string("wpts/") + c.name), c.bytes);
  T_NAV_vInitTracksWaypointsRoutes();
  for (const Case& c : cases) {
    EXPECT_EQ(navgen::Exists(s_path(std::string("wpts/") + c.name)), c.kept) << c.name;
    EXPECT_EQ(T_NAV_pGetWaypoint(c.slot)->u8Status != NAV_KIND_FREE, c.loaded) << c.name;
  }
  EXPECT_STREQ(T_NAV_pGetWaypoint(12)->sName, "GOOD");
  EXPECT_EQ(T_NAV_pGetWaypoint(12)->bWpNotShared, 1);
}

TEST_F(NavFlash, OldPositionHoldWaypointsGetTheirIcon) {
  navgen::WriteFile(s_path("wpts/3"), s_wptFile(3, 2, 1, 31, "KF007"));
  navgen::WriteFile(s_path("wpts/4"), s_wptFile(4, 3, 1, 31, "KF007"));
  navgen::WriteFile(s_path("wpts/5"), s_wptFile(5, 2, 1, 31, "ICE"));
  T_NAV_vInitTracksWaypointsRoutes();
  EXPECT_EQ(T_NAV_pGetWaypoint(3)->u8Icon, 71);
  EXPECT_EQ(T_NAV_pGetWaypoint(4)->u8Icon, 31);
  EXPECT_EQ(T_NAV_pGetWaypoint(5)->u8Icon, 31);
  EXPECT_EQ(navgen::ReadFile(s_path("wpts/3")), s_wptFile(3, 3, 1, 71, "KF007"));
  EXPECT_EQ(navgen::ReadFile(s_path("wpts/4")), s_wptFile(4, 3, 1, 31, "KF007"));
  EXPECT_EQ(navgen::ReadFile(s_path("wpts/5")), s_wptFile(5, 3, 1, 31, "ICE"));
}

TEST_F(NavFlash, LoadTrackGivesTheEmptyTrackForBadFiles) {
  auto track = [](U16 count, U16 first) {
    return navgen::Track(count, first, 1, 0, 0, 0, 0, 0, 0, 0, 0, "T", {{1, 1, 1}});
  };
  struct Case {
    const char* what;
    Bytes bytes;
    U16 count;
  };
  Bytes cut = navgen::File(147984, 1, 3, 5, track(2, 0));
  cut.resize(70000);
  const Case cases[] = {
      {"good", navgen::File(147984, 1, 3, 5, track(2, 0)), 2},
      {"missing", {}, 0},
      {"word", navgen::File(147985, 1, 3, 5, track(2, 0)), 0},
      {"type", navgen::File(147984, 2, 3, 5, track(2, 0)), 0},
      {"index", navgen::File(147984, 1, 3, 6, track(2, 0)), 0},
      {"length", cut, 0},
      {"count", navgen::File(147984, 1, 3, 5, track(21837, 0)), 0},
      {"first delta", navgen::File(147984, 1, 3, 5, track(2, 21835)), 0},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(s_path("tracks/5"));
    if (!c.bytes.empty()) navgen::WriteFile(s_path("tracks/5"), c.bytes);
    TRACK* t = T_NAV_NVRAM_pLoadTrack(5);
    EXPECT_EQ(t->sHeader.u16Count, c.count) << c.what;
    T_NAV_NVRAM_vReleaseTrack();
  }
}

TEST_F(NavFlash, StartUpMendsRoutesAndRecordedTrackNames) {
  // Recorded track 4 in the root group, as every recorded track of a unit is (the start deletes
  // one that no group reaches); its file then replaced by the record to mend.
  ROVELO seed = {};
  seed.tHeader.nCount = 1;
  seed.tHeader.u32DateTime = 5;
  std::strcpy(seed.tHeader.sName, "SEED");
  ASSERT_TRUE(T_NAV_bSaveRovelo(4, &seed, TRUE));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), 0x4C04));
  navgen::WriteFile(s_path("routes/1"), navgen::File(147984, 3, 3, 1, navgen::Route(0, false, false, 77, "DATED", {})));
  navgen::WriteFile(s_path("routes/2"), navgen::File(147984, 3, 3, 2, navgen::Route(0, false, false, 0, "BARE", {})));
  navgen::WriteFile(s_path("rovelos/4"),
                    navgen::File(147984, 4, 1, 4, navgen::Rovelo(2, 5, "ABCDEFGHIJKLMN", 0x0000600000000001ull, {{1, 2}})));
  T_NAV_vInitTracksWaypointsRoutes();
  EXPECT_EQ(T_NAV_pGetRoute(1)->u32DateTime, 77u);
  EXPECT_STREQ(T_NAV_pGetRoute(1)->sName, "DATED");
  EXPECT_EQ(T_NAV_pGetRoute(2)->sName[0], 0);
  EXPECT_STREQ(T_NAV_TWR_pRoveloSlot(4)->tHeader.sName, "ABCDEFGHIJK");
  EXPECT_EQ(g_navSeams.count("uid"), 1u);  // the id was cleared with the name: a new one is asked for
  const Bytes file = navgen::ReadFile(s_path("rovelos/4"));
  ASSERT_EQ(file.size(), 3080u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()) + 16, 12), std::string("ABCDEFGHIJK\0", 12));
}

// A save stopped after each of its steps and then killed leaves the old or the new record,
// whole, and no temporary file once the store has started again.
TEST_F(NavFlash, InterruptedSavesLeaveOldOrNew) {
  for (int step = NAV_STEP_WRITTEN; step <= NAV_STEP_RENAMED; step++) {
    NAV_DOUBLES_vFreshStore();
    WAYPOINT old = s_wp("OLD");
    T_NAV_vSaveWaypoint(7, &old, FALSE, FALSE);
    ChildResult r = TEST_RunInChild([step] {
      static int s_step;
      s_step = step;
      const T_NAV_NVRAM_STEP_FN step = [](T_NAV_NVRAM_STEP e, const char*) {
        if (e == s_step) ::kill(::getpid(), SIGKILL);
      };
      T_NAV_NVRAM_vSetStepObserver(step);
      WAYPOINT fresh = s_wp("NEW");
      T_NAV_vSaveWaypoint(7, &fresh, FALSE, FALSE);
      _exit(3);
    });
    EXPECT_EQ(r.signal, SIGKILL) << step;
    T_NAV_vInitTracksWaypointsRoutes();
    const std::string name = T_NAV_pGetWaypoint(7)->sName;
    EXPECT_TRUE(name == (step == NAV_STEP_RENAMED ? "NEW" : "OLD")) << step << " " << name;
    EXPECT_EQ(navgen::ReadFile(s_path("wpts/7")).size(), 36u);
    EXPECT_FALSE(navgen::Exists(s_path("wpts/7.tmp"))) << step;
  }
}


// A change's list as written by hand: stopped right after the list is in place, the folder holds
// the two temporary records and the list; the next start finishes the change. Lists that are not
// whole (no end, a wrong count, a folder or index out of range, a stray word) are deleted and the
// change counts as not made.
TEST_F(NavFlash, AChangeListIsWrittenAsTextAndFinishedAtStart) {
  NAV_DOUBLES_vFreshStore();
  WAYPOINT old = s_wp("OLD");
  T_NAV_vSaveWaypoint(7, &old, FALSE, FALSE);
  ChildResult r = TEST_RunInChild([] {
    const T_NAV_NVRAM_STEP_FN step = [](T_NAV_NVRAM_STEP e, const char* path) {
      if (e == NAV_STEP_RENAMED && std::string(path).find("nav.change") != std::string::npos) ::kill(::getpid(), SIGKILL);
    };
    T_NAV_NVRAM_vSetStepObserver(step);
    {
      const T_NAV_NVRAM_CHANGE change;
      WAYPOINT fresh = s_wp("NEW");
      T_NAV_vSaveWaypoint(7, &fresh, FALSE, FALSE);
      T_NAV_vSaveWaypoint(3, &fresh, FALSE, FALSE);
      T_NAV_NVRAM_vDeleteRoute(4, FALSE);
    }
    _exit(3);
  });
  EXPECT_EQ(r.signal, SIGKILL);
  const std::string list = "tolvin nav change 1\nwpts 7 save\nwpts 3 save\nroutes 4 delete\nend 3\n";
  const Bytes text = navgen::ReadFile(s_path("nav.change"));
  EXPECT_EQ(std::string(text.begin(), text.end()), list);
  EXPECT_TRUE(navgen::Exists(s_path("wpts/7.tmp")));
  EXPECT_EQ(navgen::ReadFile(s_path("wpts/7.tmp")).size(), 36u);
  navgen::WriteFile(s_path("routes/4"), navgen::File(147984, 3, 3, 4, navgen::Route(1, false, false, 5, "GONE", {0})));
  T_NAV_vInitTracksWaypointsRoutes();
  EXPECT_STREQ(T_NAV_pGetWaypoint(7)->sName, "NEW");
  EXPECT_STREQ(T_NAV_pGetWaypoint(3)->sName, "NEW");
  EXPECT_EQ(T_NAV_pGetRoute(4)->u32DateTime, 0u);
  EXPECT_FALSE(navgen::Exists(s_path("nav.change")));
  EXPECT_FALSE(navgen::Exists(s_path("wpts/3.tmp")));

  const char* broken[] = {
      "tolvin nav change 1\nwpts 7 save\n",                     // no end
      "tolvin nav change 1\nwpts 7 save\nend 2\n",              // a wrong count
      "tolvin nav change 1\nwpts 3000 save\nend 1\n",           // an index out of range
      "tolvin nav change 1\ncr_track 1 save\nend 1\n",          // not a record folder
      "tolvin nav change 1\nwpts 7 save now\nend 1\n",          // a stray word
      "tolvin nav change 2\nwpts 7 save\nend 1\n",              // another head
      "tolvin nav change 1\nwpts 7 save\nend 1\nwpts 3 save\n", // lines after the end
  };
  for (const char* bad : broken) {
    WAYPOINT keep = s_wp("KEEP");
    T_NAV_vSaveWaypoint(7, &keep, FALSE, FALSE);
    WAYPOINT other = s_wp("OTHER");
    navgen::Bytes record(28);
    NAV_vWaypointToBytes(&other, record.data());
    navgen::WriteFile(s_path("wpts/7.tmp"), navgen::File(147984, 2, 3, 7, record));
    navgen::WriteFile(s_path("nav.change"), navgen::Bytes(bad, bad + std::strlen(bad)));
    T_NAV_vInitTracksWaypointsRoutes();
    EXPECT_STREQ(T_NAV_pGetWaypoint(7)->sName, "KEEP") << bad;
    EXPECT_FALSE(navgen::Exists(s_path("nav.change"))) << bad;
    EXPECT_FALSE(navgen::Exists(s_path("wpts/7.tmp"))) << bad;
  }
}

// What is published about a record made in a change (the last waypoint made) is never ahead of
// the record: inside the change it waits for the end, outside one it is at once.
TEST_F(NavFlash, TheLastWaypointIsPublishedOnceItsRecordIsInPlace) {
  H_DATABASE_bUpdateValueU32(FCID("CLWC"), 65535, P_NORMAL);
  const auto clwc = [] {
    U32 u = 0;
    return H_DATABASE_bFetchU32(FCID("CLWC"), &u, nullptr, nullptr) ? u : 0xFFFFFFFFu;
  };
  U16 slot = NAV_NO_INDEX;
  {
    const T_NAV_NVRAM_CHANGE change;
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
    WAYPOINT w = s_wp("MARK");
    slot = T_NAV_nAddWaypoint(&w, TRUE);
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
    ASSERT_NE(slot, NAV_NO_INDEX);
    EXPECT_EQ(clwc(), 65535u);
    EXPECT_FALSE(navgen::Exists(s_path("wpts/" + std::to_string(slot))));
  }
  EXPECT_EQ(clwc(), slot);
  EXPECT_EQ(navgen::ReadFile(s_path("wpts/" + std::to_string(slot))).size(), 36u);

  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
  WAYPOINT w = s_wp("NEXT");
  const U16 next = T_NAV_nAddWaypoint(&w, TRUE);
  T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
  EXPECT_EQ(clwc(), next);
}

}  // namespace
