// Whole-table operations: delete-all, backup and restore, route moves and compaction, the last
// route starting at a waypoint.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "core/store/h_database.h"
#include "board/navmath/nav_records.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_bulk.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/store/t_nav_twr_shared.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/manager/t_nav_group.h"
#include "support/nav_doubles.h"
#include "nav/task/t_nav_cursor.h"
#include "support/nav_seams_table.h"
#include "support/nav_task_doubles.h"
#include "support/navgen.h"

namespace {

WAYPOINT* s_bank(void) { return T_NAV_TWR_pBank0(); }

std::set<std::string> s_files(const char* folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(NAV_DOUBLES_Root() + "/" + folder)) names.insert(e.path().filename());
  return names;
}

U16 s_addWp(bool notShared, const char* name, S32 x = 100) {
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.bWpNotShared = notShared ? 1 : 0;
  w.u32DateTime = 5;
  w.pt = {x, 200};
  std::strncpy(w.sName, name, sizeof w.sName);
  return T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
}

ROUTE s_route(bool notShared, std::vector<U16> points, U32 date = 9, bool hide = false) {
  ROUTE r = {};
  r.nCount = static_cast<U32>(points.size());
  r.bRtNotShared = notShared ? 1 : 0;
  r.bHide = hide ? 1 : 0;
  r.u32DateTime = date;
  std::snprintf(r.sName, sizeof r.sName, "R%u", date);
  for (size_t i = 0; i < points.size(); i++) r.anWaypoint[i] = points[i];
  return r;
}

// The motor's delete-all recorded; the data manager and the menus are the real ones.
std::vector<std::string> s_calls;
NAV_SEAMS s_motorSeams(void) {
  NAV_SEAMS seams{};
  seams.U_VECTRO_vDeleteAllTWR = [] { s_calls.push_back("motor"); };
  return seams;
}
// The last saved route's "Route" hot menu taken out of the navigation views (one removal per
// view), as the menu task is told.
size_t s_routeMenuRemovals(void) {
  size_t n = 0;
  for (const std::string& m : NAV_TASK_DOUBLES_Menus()) n += m.rfind("hot- Route ", 0) == 0 ? 1 : 0;
  return n;
}
constexpr size_t NAV_VIEWS = 19;

class NavBulk : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_DOUBLES_vFreshStore(3);
    s_calls.clear();
    TEST_NAV_vAddSeams(s_motorSeams());
    NAV_TASK_DOUBLES_vWatchMenus();
  }
  void TearDown() override {
    TEST_NAV_vDropSeams(s_motorSeams());
    NAV_TASK_DOUBLES_Menus();
    H_DATABASE_vDeleteEntry(FCID("TMNU"));
    g_NavGroup.InputState = STATE_SLEEP;
    H_DATABASE_vDeleteEntry(FCID("CLRT"));
    T_NAV_TWR_bDisableShareLockSeperator(FALSE);
  }
};

// ---------------------------------------------------------------- routes
TEST_F(NavBulk, DeletingTheLastSavedRouteRemovesItsMenuAndAFreeRouteIsRefused) {
  for (U32 i = 0; i < 4; i++) {
    ROUTE r = s_route(false, {}, 10 + i);
    ASSERT_EQ(T_NAV_nAddRoute(&r), i);
  }
  H_DATABASE_bUpdateValueU32(FCID("CLRT"), 3, P_NORMAL);
  NAV_TASK_DOUBLES_Menus();
  EXPECT_TRUE(T_NAV_bDeleteRoute(2, FALSE));
  EXPECT_EQ(s_routeMenuRemovals(), 0u);
  EXPECT_TRUE(T_NAV_bDeleteRoute(3, FALSE));
  EXPECT_EQ(s_routeMenuRemovals(), NAV_VIEWS);
  EXPECT_FALSE(T_NAV_bDeleteRoute(3, FALSE));
  EXPECT_FALSE(T_NAV_bDeleteRoute(50, FALSE));
  EXPECT_EQ(s_files("routes"), (std::set<std::string>{"0", "1"}));
}

TEST_F(NavBulk, MoveRouteWithoutRoomChangesNothing) {
  const U16 w = s_addWp(false, "W");
  T_NAV_TWR_bDisableShareLockSeperator(TRUE);  // the tables filled to the brim
  for (U32 i = 0; i < 48; i++) {
    ROUTE r = s_route(false, {w}, 100 + i);
    ASSERT_EQ(T_NAV_u16RouteAdd(&r), i);
  }
  for (U32 i = 0; i < 2; i++) {
    ROUTE r = s_route(true, {}, 200 + i);
    ASSERT_NE(T_NAV_u16RouteAdd(&r), NAV_NO_INDEX);
  }
  T_NAV_TWR_bDisableShareLockSeperator(FALSE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  ROUTE before[50];
  for (U32 i = 0; i < 50; i++) before[i] = *T_NAV_pGetRoute(i);
  EXPECT_EQ(T_NAV_u16MoveRoute(48), NAV_NO_INDEX);
  for (U32 i = 0; i < 50; i++) EXPECT_EQ(std::memcmp(&before[i], T_NAV_pGetRoute(i), sizeof(ROUTE)), 0) << i;
}

TEST_F(NavBulk, MovedRouteKeepsItsGroupLinkThroughACollection) {
  const U16 w = s_addWp(false, "W");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), w));
  ROUTE gap = s_route(false, {w}, 1);
  ASSERT_EQ(T_NAV_u16RouteAdd(&gap), 0);
  ROUTE r = s_route(false, {w}, 2);
  ASSERT_EQ(T_NAV_u16RouteAdd(&r), 1);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), 0x8801));
  ASSERT_TRUE(T_NAV_bDeleteRoute(0, FALSE));
  // A shared route moves to the lowest free number: 0.
  ASSERT_EQ(T_NAV_u16MoveRoute(1), 0);
  EXPECT_EQ(T_NAV_pGetRoute(0)->u32DateTime, 2u);
  EXPECT_EQ(T_NAV_pGetRoute(1)->u32DateTime, 0u);
  EXPECT_EQ(s_files("routes"), (std::set<std::string>{"0"}));
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
  EXPECT_EQ(T_NAV_pGetRoute(0)->u32DateTime, 2u);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(0x8800));
}

TEST_F(NavBulk, CompactionMovesNotSharedRoutesAboveTheSharedHalf) {
  const U16 w = s_addWp(false, "W");
  ASSERT_NE(w, NAV_NO_INDEX);
  // The separators off: the not-shared route lands right after the shared ones.
  T_NAV_TWR_bDisableShareLockSeperator(TRUE);
  for (U32 i = 0; i < 47; i++) {
    ROUTE r = s_route(false, {w}, 100 + i);
    ASSERT_EQ(T_NAV_u16RouteAdd(&r), i);
  }
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  ROUTE locked = s_route(true, {}, 500);
  T_NAV_bSaveRoute(47, &locked, FALSE);
  T_NAV_TWR_bDisableShareLockSeperator(FALSE);
  T_NAV_TWR_vStatisticRouteStore(FALSE);
  EXPECT_EQ(T_NAV_pGetRoute(47)->u32DateTime, 0u);
  EXPECT_EQ(T_NAV_pGetRoute(49)->u32DateTime, 500u);
  EXPECT_EQ(T_NAV_s16GetMinLockRouteIndex(), 49);
  EXPECT_EQ(T_NAV_s16GetMaxShareRouteIndex(), 46);
}

TEST_F(NavBulk, LastRouteStartingAtAWaypoint) {
  const U16 a = s_addWp(false, "A"), b = s_addWp(false, "B", 300);
  struct Case {
    const char* what;
    std::vector<ROUTE> routes;
    U32 waypoint;
    S32 expected;
  };
  const Case cases[] = {
      {"equal dates: the lower number", {s_route(false, {a, b}, 7), s_route(false, {a}, 7)}, a, 0},
      {"the newest wins", {s_route(false, {a, b}, 7), s_route(false, {a}, 8)}, a, 1},
      {"a hidden route never", {s_route(false, {a}, 7), s_route(false, {a}, 9, true)}, a, 0},
      {"starting elsewhere", {s_route(false, {b, a}, 7)}, a, -1},
      {"waypoint 0 and no route: none", {}, 0, -1},
      {"no waypoint", {s_route(false, {a}, 7)}, 0xFFFF, -1},
  };
  for (const Case& c : cases) {
    for (U32 i = 0; i < 50; i++) T_NAV_bDeleteRoute(i, FALSE);
    for (const ROUTE& r : c.routes) {
      ROUTE copy = r;
      T_NAV_u16RouteAdd(&copy);
    }
    EXPECT_EQ(T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(static_cast<S32>(c.waypoint)), c.expected) << c.what;
    char name[20] = {};
    EXPECT_EQ(T_NAV_TWR_bGetNameOfLastRouteStartingAt(c.waypoint, name), c.expected >= 0 ? TRUE : FALSE) << c.what;
    if (c.expected >= 0) {
      EXPECT_EQ(std::memcmp(name, T_NAV_pGetRoute(static_cast<U32>(c.expected))->sName, 20), 0) << c.what;
    }
  }
}

// Names through a move and the last-route copy, written out byte by byte: an 8-bit route name
// that fills its 20 bytes and a waypoint name that fills its 12, both without a terminator; a
// 16-bit (big-endian) route name in a 16-bit language, once terminated and once filling the
// field. The copy hands over exactly the 20 bytes and writes nothing past them.
TEST_F(NavBulk, NamesSurviveAMoveAndTheLastRouteCopyWhole) {
  struct Case {
    const char* what;
    U32 language;
    std::vector<U8> routeName;  // 20 bytes
    std::vector<U8> wpName;     // 12 bytes
    std::vector<U8> wpAfter;    // the waypoint's name after the copy
    std::vector<U8> copied;     // what the copy hands over (empty: the route name itself)
  };
  const std::vector<U8> full8 = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                                 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T'};
  const std::vector<U8> wp8 = {'W', 'A', 'Y', 'P', 'O', 'I', 'N', 'T', '1', '2', '3', '4'};
  const std::vector<U8> kana = {0x30, 0xA2, 0x30, 0xA4, 0x30, 0xA6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<U8> kanaFull = {0x30, 0xA2, 0x30, 0xA4, 0x30, 0xA6, 0x30, 0xA8, 0x30, 0xAA,
                                    0x30, 0xAB, 0x30, 0xAD, 0x30, 0xAF, 0x30, 0xB1, 0x30, 0xB3};
  const std::vector<U8> wp2 = {'W', 'P', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<U8> wp2Wide = {0, 'W', 0, 'P', 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<U8> stale(20, 'X'), staleCopied(20, 0);
  stale[0] = staleCopied[0] = 'A';
  stale[1] = staleCopied[1] = 'B';
  stale[2] = 0;
  const Case cases[] = {
      {"8-bit names filling their fields", 0, full8, wp8, wp8, {}},
      {"bytes after the terminator are not handed over", 0, stale, wp8, wp8, staleCopied},
      {"a 16-bit name", 22, kana, wp2, wp2Wide, {}},
      {"a 16-bit name filling its field", 24, kanaFull, wp2, wp2Wide, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), c.language, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = 5;
    w.pt = {100, 200};
    std::memcpy(w.sName, c.wpName.data(), sizeof w.sName);
    const U16 wp = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    ASSERT_NE(wp, NAV_NO_INDEX) << c.what;
    ROUTE gap = s_route(false, {wp}, 1);
    ASSERT_EQ(T_NAV_u16RouteAdd(&gap), 0) << c.what;
    ROUTE r = s_route(false, {wp}, 2);
    std::memcpy(r.sName, c.routeName.data(), sizeof r.sName);
    ASSERT_EQ(T_NAV_u16RouteAdd(&r), 1) << c.what;
    ASSERT_TRUE(T_NAV_bDeleteRoute(0, FALSE)) << c.what;
    ASSERT_EQ(T_NAV_u16MoveRoute(1), 0) << c.what;
    EXPECT_EQ(std::vector<U8>(T_NAV_pGetRoute(0)->sName, T_NAV_pGetRoute(0)->sName + 20), c.routeName) << c.what;
    U8 out[24];
    std::memset(out, 0x7E, sizeof out);
    ASSERT_TRUE(T_NAV_TWR_bGetNameOfLastRouteStartingAt(wp, reinterpret_cast<char*>(out))) << c.what;
    EXPECT_EQ(std::vector<U8>(out, out + 20), c.copied.empty() ? c.routeName : c.copied) << c.what;
    EXPECT_EQ(std::vector<U8>(out + 20, out + 24), std::vector<U8>(4, 0x7E)) << c.what << ": written past the name";
    const WAYPOINT* after = T_NAV_pGetWaypoint(wp);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(std::vector<U8>(after->sName, after->sName + 12), c.wpAfter) << c.what;
  }
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// ---------------------------------------------------------------- delete all
// The data manager open on its list with an entry highlighted and no instruction text yet.
void s_vOpenDataManager(void) {
  T_NAV_GROUP_vResetState();
  g_NavGroup.InputState = STATE_ITEM_LIST;
  g_NavGroup.u16HighlightIndex = 5;
  g_NavGroup.strInstructionText[0] = '\0';
}
// Its data refreshed: the default group's listing, nothing highlighted, its instruction text.
bool s_bDataManagerRefreshed(void) {
  return g_NavGroup.u16HighlightIndex == NAV_GROUP_NO_ITEM && g_NavGroup.strInstructionText[0] != '\0';
}

// Delete-all refreshes the data manager's data only while the manager is open.
TEST_F(NavBulk, DeleteAllRefreshesAnOpenDataManagerOnly) {
  for (const bool open : {false, true}) {
    SetUp();
    s_addWp(false, "W");
    s_vOpenDataManager();
    if (!open) g_NavGroup.InputState = STATE_SLEEP;
    T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
    EXPECT_EQ(s_bDataManagerRefreshed(), open) << open;
    EXPECT_EQ(g_NavGroup.u16HighlightIndex, open ? NAV_GROUP_NO_ITEM : 5) << open;
  }
}

TEST_F(NavBulk, DeleteAllLeavesTheRebuiltRootOnly) {
  const U16 w = s_addWp(false, "W"), v = s_addWp(true, "V");
  ASSERT_NE(v, NAV_NO_INDEX);
  ROUTE r = s_route(false, {w});
  ASSERT_EQ(T_NAV_nAddRoute(&r), 0);
  TRACK track = {};
  U_NAV_vAddTrackPoint(&track, POINT{1, 2}, 0, FALSE);
  U_NAV_vAddTrackPoint(&track, POINT{5, 9}, 0, FALSE);
  ASSERT_EQ(T_NAV_nAddTrack(&track, 3, "T", FALSE), 0);
  T_NAV_vSetTrackVisibility(0, FALSE);
  H_DATABASE_bUpdateValueS32(FCID("SWID"), 12, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("SIID"), 4, P_NORMAL);
  s_vOpenDataManager();
  NAV_TASK_DOUBLES_Menus();
  g_navSeams.calls.clear();
  g_navShared.calls.clear();
  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  EXPECT_EQ(s_files("wpts"), (std::set<std::string>{"0", "1", "2999"}));
  EXPECT_TRUE(s_files("routes").empty());
  EXPECT_TRUE(s_files("tracks").empty());
  EXPECT_TRUE(s_files("rovelos").empty());
  S32 swid = -1, siid = -1;
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("SWID"), &swid, nullptr, nullptr));
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("SIID"), &siid, nullptr, nullptr));
  EXPECT_EQ(swid, 0);
  EXPECT_EQ(siid, 0);
  EXPECT_TRUE(T_NAV_bGetTrackVisibility(0));
  // The peers are told once, of the whole own table deleted; nothing was held back meanwhile.
  EXPECT_EQ(g_navShared.calls, std::vector<std::string>{"delete 0 3000"});
  EXPECT_EQ(s_calls, std::vector<std::string>{"motor"});
  EXPECT_TRUE(s_bDataManagerRefreshed());
  EXPECT_EQ(s_routeMenuRemovals(), NAV_VIEWS);
  for (U32 s = 2; s < 2999; s++) ASSERT_EQ(s_bank()[s].u8Status, NAV_KIND_FREE) << s;
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetRootGroup(), 0xC000);
  // The next start finds the same root and nothing else.
  NAV_DOUBLES_vRestart();
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetRootGroup(), 0xC000);
  EXPECT_EQ(s_files("wpts"), (std::set<std::string>{"0", "1", "2999"}));
}

TEST_F(NavBulk, DeleteAllDeletesRouteFilesOnlyOfRoutesWithPoints) {
  // No waypoint, so the flash is not erased as a whole: the route files go one by one.
  ROUTE empty = s_route(false, {}, 4), full = s_route(false, {}, 5);
  ASSERT_EQ(T_NAV_u16RouteAdd(&empty), 0);
  full.nCount = 1;
  full.anWaypoint[0] = 0;
  T_NAV_bSaveRoute(1, &full, FALSE);
  ASSERT_EQ(s_files("routes"), (std::set<std::string>{"0", "1"}));
  const U16 g = T_NAV_nAllocGroupSlot(FALSE);
  GROUP_SLOT slot = {};
  slot.header.u8Status = NAV_KIND_GROUP_HEADER;
  slot.header.u16ParentIndex = 0xC000;
  slot.header.u16FirstBodyIndex = 0xFFFF;
  ASSERT_TRUE(T_NAV_bSetGroupSlot(g, &slot));
  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  EXPECT_EQ(s_files("routes"), (std::set<std::string>{"0"}));
  EXPECT_EQ(T_NAV_pGetRoute(0)->u32DateTime, 0u);
  // A group slot's file goes with it even though the flash was not erased.
  EXPECT_EQ(s_files("wpts"), (std::set<std::string>{"0", "1", "2999"}));
}

TEST_F(NavBulk, KeepNetworkVariantKeepsWaypointsInMemoryOnly) {
  const U16 w = s_addWp(false, "W");
  ROUTE r = s_route(false, {w});
  ASSERT_EQ(T_NAV_nAddRoute(&r), 0);
  T_NAV_vDeleteAllTracksWaypointsRoutesForKeepDataOnNetwork(FALSE);
  EXPECT_TRUE(s_files("wpts").empty());
  EXPECT_TRUE(s_files("routes").empty());
  EXPECT_EQ(s_bank()[w].u8Status, NAV_KIND_SAVED);
  EXPECT_EQ(T_NAV_pGetRoute(0)->u32DateTime, 0u);
}

// ---------------------------------------------------------------- backup and restore
TEST_F(NavBulk, BackupOnceRestoreThenBackupAgain) {
  const U16 w = s_addWp(false, "W");
  ROUTE r = s_route(false, {w});
  ASSERT_EQ(T_NAV_nAddRoute(&r), 0);
  EXPECT_TRUE(T_NAV_bBackupAllWaypointsRoutes());
  EXPECT_FALSE(T_NAV_bBackupAllWaypointsRoutes());
  const U16 later = s_addWp(false, "X", 700);
  ROUTE r2 = s_route(false, {later});
  ASSERT_EQ(T_NAV_nAddRoute(&r2), 1);
  WAYPOINT changed = *T_NAV_pGetWaypoint(w);
  changed.pt.x = 1;
  T_NAV_vSaveWaypoint(w, &changed, FALSE, FALSE);
  EXPECT_TRUE(T_NAV_bRestoreAllWaypointsRoutes());
  EXPECT_EQ(s_bank()[w].pt.x, 100);
  EXPECT_EQ(s_bank()[later].u8Status, NAV_KIND_FREE);
  EXPECT_EQ(T_NAV_pGetRoute(1)->u32DateTime, 0u);
  EXPECT_EQ(s_files("routes"), (std::set<std::string>{"0"}));
  EXPECT_EQ(s_files("wpts").count(std::to_string(later)), 0u);
  EXPECT_FALSE(T_NAV_bRestoreAllWaypointsRoutes());
  EXPECT_TRUE(T_NAV_bBackupAllWaypointsRoutes());
  EXPECT_TRUE(T_NAV_bRestoreAllWaypointsRoutes());
}

}  // namespace

namespace {

// ---------------------------------------------------------------- recorded tracks
TEST_F(NavBulk, DeletingARecordedTrackAndTheCollectorsUseOfIt) {
  // Two recorded tracks on flash; the next start loads them.
  for (U32 i : {3u, 4u}) {
    navgen::WriteFile(NAV_DOUBLES_Root() + "/rovelos/" + std::to_string(i),
                      navgen::File(147984, 4, 1, static_cast<U16>(i),
                                   navgen::Rovelo(2, 9, "RT" + std::to_string(i), 0x0006000000000001ull, {{1, 2}, {3, 4}})));
  }
  // With the motor's list kept ("IPUF"), the start's collection lists them instead of deleting
  // the records; their flash copies go at once (a motor that never answers cannot keep them).
  H_DATABASE_bUpdateValueBoolean(FCID("IPUF"), TRUE, P_NORMAL);
  NAV_DOUBLES_vRestart();
  H_DATABASE_vDeleteEntry(FCID("IPUF"));
  ASSERT_EQ(T_NAV_TWR_pRoveloSlot(3)->tHeader.nCount, 2u);
  ASSERT_EQ(T_NAV_TWR_pRoveloSlot(4)->tHeader.nCount, 2u);
  EXPECT_TRUE(s_files("rovelos").empty());
  // Saved again for what follows: a deletion takes its file.
  for (U16 i : {3, 4}) T_NAV_NVRAM_vSaveRovelo(T_NAV_TWR_pRoveloSlot(i), i, FALSE);
  ASSERT_EQ(s_files("rovelos"), (std::set<std::string>{"3", "4"}));
  // The menus' copy of a header: the 256 bytes as loaded; nothing above 49.
  ROVELO_HEADER copy;
  std::memset(&copy, 0xAB, sizeof copy);
  T_NAV_vCopyRoveloHeader(3, &copy);
  EXPECT_EQ(std::memcmp(&copy, &T_NAV_TWR_pRoveloSlot(3)->tHeader, sizeof copy), 0);
  EXPECT_EQ(copy.u32DateTime, 9u);
  std::memset(&copy, 0xAB, sizeof copy);
  T_NAV_vCopyRoveloHeader(50, &copy);
  EXPECT_EQ(copy.u32DateTime, 0xABABABABu);
  struct Case {
    U32 index;
    BOOLEAN expected;
  };
  NAV_SEAMS motor{};
  motor.U_NAV_VECTRO_bIsVectroConnectedBefore = [] { return BOOLEAN{TRUE}; };
  TEST_NAV_vAddSeams(motor);
  for (const Case& c : {Case{3, TRUE}, Case{3, FALSE}, Case{7, FALSE}, Case{50, FALSE}}) {
    // The "Cursor To" hot menu is refreshed in every case: taken away before, it is back after
    // (a recorded track is left and the motor was known before).
    T_NAV_vUnregister_CursorTo_Waypoint_Menu();
    EXPECT_EQ(T_NAV_bDeleteRovelo(c.index, FALSE), c.expected) << c.index;
    EXPECT_TRUE(T_NAV_bCursorToWaypointMenuCreated()) << c.index;
  }
  T_NAV_vUnregister_CursorTo_Waypoint_Menu();
  TEST_NAV_vDropSeams(motor);
  EXPECT_EQ(T_NAV_TWR_pRoveloSlot(3)->tHeader.nCount, 0u);
  EXPECT_EQ(std::string(T_NAV_TWR_pRoveloSlot(3)->tHeader.sName), "RT3");  // the rest of the header stays
  EXPECT_EQ(s_files("rovelos"), (std::set<std::string>{"4"}));
  // The collector deletes an unreferenced recorded track when no motor list is kept.
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
  EXPECT_EQ(T_NAV_TWR_pRoveloSlot(4)->tHeader.nCount, 0u);
  EXPECT_TRUE(s_files("rovelos").empty());
}

}  // namespace
