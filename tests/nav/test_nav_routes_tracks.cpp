// The route store and the saved-track store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/store/h_database.h"
#include "nav/store/t_nav_data.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "support/nav_doubles.h"
#include "support/navgen.h"

namespace {

using navgen::Bytes;

U16 s_addWaypoint(U8 kind, const char* name) {
  WAYPOINT w = {};
  w.u8Status = kind;
  w.u32DateTime = 3;
  std::strncpy(w.sName, name, sizeof w.sName);
  return T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
}

ROUTE s_route(std::vector<U16> points, U32 date = 1, bool notShared = false) {
  ROUTE r = {};
  r.nCount = static_cast<U32>(points.size()) & 0x3FFFFFFF;
  r.bRtNotShared = notShared;
  r.u32DateTime = date;
  std::strcpy(r.sName, "R");
  for (size_t i = 0; i < points.size(); i++) r.anWaypoint[i] = points[i];
  return r;
}

std::string s_routeFile(U32 n) { return NAV_DOUBLES_Root() + "/routes/" + std::to_string(n); }

class NavRoutes : public ::testing::Test {
 protected:
  void SetUp() override { NAV_DOUBLES_vFreshStore(); }
};

TEST_F(NavRoutes, NextSharedRouteMovesTheSeparator) {
  // Ten shared routes of their own names over waypoint 2 (above the root group's header and body).
  navgen::WriteFile(NAV_DOUBLES_Root() + "/wpts/2", navgen::File(147984, 2, 3, 2, navgen::Waypoint(1, 1, 0, 5, 0, 0, "P")));
  for (U16 i = 0; i < 10; i++) {
    navgen::WriteFile(s_routeFile(i),
                      navgen::File(147984, 3, 3, i, navgen::Route(1, false, false, 7, "S" + std::to_string(i), {2})));
  }
  T_NAV_vInitTracksWaypointsRoutes();
  ROUTE r = s_route({2});
  EXPECT_EQ(T_NAV_nAddRoute(&r), 10);
  S16 maxShare = 0, minLock = 0, sep = 0;
  T_NAV_TWR_vGetRouteSeparators(&maxShare, &minLock, &sep);
  EXPECT_EQ(maxShare, 10);
  EXPECT_EQ(sep, (10 + minLock) / 2);
  U32 clrt = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("CLRT"), &clrt, nullptr, nullptr));
  EXPECT_EQ(clrt, 10u);
  ROUTE notShared = s_route({2}, 1, true);
  EXPECT_EQ(T_NAV_nAddRoute(&notShared), 49);
}

TEST_F(NavRoutes, PeerPointsBecomeLocal) {
  const U16 local = s_addWaypoint(NAV_KIND_SAVED, "L");
  WAYPOINT peer = {};
  peer.u8Status = NAV_KIND_SAVED;
  std::strcpy(peer.sName, "PEER");
  const int peerIndex = T_NAV_TWR_nAddNetworkWaypoint(5, &peer, 1);
  ASSERT_EQ(peerIndex, 0x1005);
  ROUTE r = s_route({local, static_cast<U16>(peerIndex), local});
  ASSERT_TRUE(T_NAV_bSaveRoute(3, &r, FALSE));
  const U16 copy = r.anWaypoint[1];
  ASSERT_TRUE(T_NAV_TWR_bIsLocalWaypoint(copy));
  EXPECT_EQ(T_NAV_pGetWaypoint(copy)->u8Status, NAV_KIND_TEMPORARY);
  EXPECT_STREQ(T_NAV_pGetWaypoint(copy)->sName, "PEER");
  EXPECT_EQ(T_NAV_pGetRoute(3)->anWaypoint[1], copy);
  EXPECT_EQ(navgen::ReadFile(s_routeFile(3)).size(), 136u);
  // A peer's waypoint equal to a local one: the local one is reused.
  WAYPOINT same = *T_NAV_pGetWaypoint(local);
  ASSERT_EQ(T_NAV_TWR_nAddNetworkWaypoint(6, &same, 1), 0x1006);
  ROUTE again = s_route({0x1006});
  ASSERT_TRUE(T_NAV_bSaveRoute(4, &again, FALSE));
  EXPECT_EQ(again.anWaypoint[0], local);
}

TEST_F(NavRoutes, RefusedAndEmptyRoutes) {
  ROUTE bad = s_route({0xFFFF, 0});
  EXPECT_FALSE(T_NAV_bSaveRoute(2, &bad, FALSE));
  EXPECT_EQ(T_NAV_pGetRoute(2)->nCount, 0u);
  EXPECT_FALSE(navgen::Exists(s_routeFile(2)));
  ROUTE empty = s_route({}, 0);
  const U16 slot = T_NAV_u16RouteAdd(&empty);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(T_NAV_pGetRoute(0)->u32DateTime, 0u);
  EXPECT_FALSE(navgen::Exists(s_routeFile(0)));
  EXPECT_EQ(T_NAV_u16FindAvailableRoute(FALSE), 0);  // still free
}

TEST_F(NavRoutes, FiveNewestRoutesThroughAWaypoint) {
  const U16 wp = s_addWaypoint(NAV_KIND_SAVED, "X");
  const U32 dates[] = {50, 70, 10, 70, 90, 30, 60};
  U16 slots[7];
  for (int i = 0; i < 7; i++) {
    ROUTE r = s_route({0x200, wp}, dates[i]);
    slots[i] = T_NAV_u16RouteAdd(&r);
  }
  S32 list[5];
  EXPECT_EQ(T_NAV_vGetRoutesUsingWaypoint(wp, list), 5u);
  // 90, the first 70, the second 70, 60, 50
  const S32 expected[5] = {slots[4], slots[1], slots[3], slots[6], slots[0]};
  for (int k = 0; k < 5; k++) EXPECT_EQ(list[k], expected[k]) << k;
  EXPECT_EQ(T_NAV_vGetRoutesUsingWaypoint(0x201, list), 0u);
  EXPECT_EQ(list[0], -1);
}

TEST_F(NavRoutes, DeletionListStopsAt500) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);  // no files for 1,100 waypoints
  T_NAV_TWR_vResetWaypointDeletionList();
  std::vector<U16> routes;
  for (int r = 0; r < 11; r++) {
    std::vector<U16> points;
    for (int p = 0; p < 50; p++) points.push_back(s_addWaypoint(NAV_KIND_SAVED, "S"));
    ROUTE route = s_route(points);
    routes.push_back(T_NAV_u16RouteAdd(&route));
  }
  for (U16 r : routes) {
    T_NAV_pGetRoute(r)->bRtNotShared = 1;
    EXPECT_TRUE(T_NAV_bProcessRouteWaypoints(r, 0xFFFF));
  }
  EXPECT_EQ(T_NAV_TWR_u32WaypointDeletionCount(), 500u);
  // Every point of the moved routes is now a not-shared copy.
  const ROUTE* last = T_NAV_pGetRoute(routes.back());
  EXPECT_EQ(T_NAV_pGetWaypoint(last->anWaypoint[0])->bWpNotShared, 1);
}

class NavTracks : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_DOUBLES_vFreshStore();
    std::memset(&s_track, 0, sizeof s_track);
    U_NAV_vAddTrackPoint(&s_track, POINT{0, 0}, 0, FALSE);
    U_NAV_vAddTrackPoint(&s_track, POINT{5, 5}, 0, FALSE);
  }
  static TRACK s_track;
  U32 item(const char (&id)[5]) {
    U32 v = 0;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) << id;
    return v;
  }
};
TRACK NavTracks::s_track;

TEST_F(NavTracks, SlotsAndDefaultNames) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);  // 50 tracks of 128 KiB: not written
  for (U16 i = 0; i < 50; i++) ASSERT_EQ(T_NAV_nAddTrack(&s_track, 1, nullptr, FALSE), i);
  EXPECT_STREQ(T_NAV_pGetTrackHeader(0)->sName, "01");
  EXPECT_STREQ(T_NAV_pGetTrackHeader(49)->sName, "50");
  EXPECT_EQ(T_NAV_nAddTrack(&s_track, 1, nullptr, FALSE), 0xFFFF);
}

TEST_F(NavTracks, RandomColoursAndSettingBits) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SNRC"), 16, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SNDS"), 3, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SNDV"), 0, P_NORMAL);
  // The colour of each new track is the C library's next random number modulo 15: the numbers
  // a seed gives are drawn first, then the same seed is given to the adds.
  std::srand(10);
  std::vector<U32> colours;
  for (U32 i = 0; i < 50; i++) colours.push_back(static_cast<U32>(std::rand()) % 15);
  ASSERT_NE(std::count(colours.begin(), colours.end(), colours[0]), 50) << "the seed draws more than one colour";
  std::srand(10);
  for (U32 i = 0; i < 50; i++) {
    ASSERT_EQ(T_NAV_nAddTrack(&s_track, 1, nullptr, FALSE), i);
    EXPECT_EQ(T_NAV_nGetTrackColor(i), colours[i]) << i;
  }
  // Track 8: "SNS2" bits 0-3; track 49: "SNS7" bits 4-7 and "SNV2" bit 17.
  EXPECT_EQ(item("SNS2") & 0xF, 3u);
  EXPECT_EQ((item("SNS7") >> 4) & 0xF, 3u);
  EXPECT_EQ(item("SNS7") >> 8, 0u);  // tracks 50-55 do not exist
  EXPECT_EQ(item("SNV2") & (1u << 17), 0u);
  T_NAV_vSetTrackVisibility(49, TRUE);
  EXPECT_EQ(item("SNV2") & (1u << 17), 1u << 17);
}

TEST_F(NavTracks, VisibilityDefaultsAndDeletion) {
  EXPECT_TRUE(T_NAV_bGetTrackVisibility(3));
  T_NAV_vSetTrackVisibility(3, FALSE);
  EXPECT_EQ(item("SNTV"), 0xFFFFFFF7u);
  ASSERT_EQ(T_NAV_nAddTrack(&s_track, 1, "A", FALSE), 0);
  T_NAV_vSetTrackVisibility(0, FALSE);
  ASSERT_TRUE(navgen::Exists(NAV_DOUBLES_Root() + "/tracks/0"));
  T_NAV_vDeleteTrack(0, FALSE);
  EXPECT_TRUE(T_NAV_bGetTrackVisibility(0));
  EXPECT_EQ(T_NAV_pGetTrackHeader(0)->u16Count, 0);
  EXPECT_FALSE(navgen::Exists(NAV_DOUBLES_Root() + "/tracks/0"));
}

TEST_F(NavTracks, LongNamesKeepNineteenCharacters) {
  ASSERT_EQ(T_NAV_nAddTrack(&s_track, 1, "ABCDEFGHIJKLMNOPQRSTUVWXY", FALSE), 0);
  EXPECT_STREQ(T_NAV_pGetTrackHeader(0)->sName, "ABCDEFGHIJKLMNOPQRS");
  T_NAV_vRenameTrack(0, "RENAMED");
  EXPECT_STREQ(T_NAV_pGetTrackHeader(0)->sName, "RENAMED");
  TRACK* loaded = T_NAV_NVRAM_pLoadTrack(0);
  EXPECT_STREQ(loaded->sHeader.sName, "RENAMED");
  EXPECT_EQ(loaded->sHeader.u16Count, 2);
  T_NAV_NVRAM_vReleaseTrack();
}

// Records from the PC link: slots, routes and saved tracks with a valid index are stored and
// written (forced); other types and indexes are not.
TEST_F(NavTracks, RecordsFromThePcLink) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
  T_NAV_vSetTrackVisibility(2, FALSE);
  // Records as the link sends them: header and record in exchange (big-endian) order; a record
  // stored without its conversion would land at a byte-swapped index with byte-swapped fields.
  auto send = [](U8 type, U16 index, const Bytes& record, bool exchangeOrder = true) {
    Bytes b = {type, 3, 0, 0, static_cast<U8>(index), static_cast<U8>(index >> 8), 0, 0};
    b.insert(b.end(), record.begin(), record.end());
    if (exchangeOrder) T_NAV_DATA_vHostToBigEndian(b.data());
    T_NAV_vConvertAndSaveItem(b.data(), static_cast<U32>(b.size()));
  };
  send(2, 5, navgen::Waypoint(1, 9, 0, 4, 1, 2, "PC"));
  send(3, 7, navgen::Route(1, false, false, 3, "PCR", {5}));
  send(3, 50, navgen::Route(1, false, false, 3, "BAD", {5}));
  send(4, 1, navgen::Rovelo(1, 1, "RV", 0, {}));
  send(1, 2, navgen::Track(2, 0, 6, 0, 0, 3, 4, 0, 0, 3, 4, "PCT", {{3, 4, 0}}));
  EXPECT_STREQ(T_NAV_pGetWaypoint(5)->sName, "PC");
  EXPECT_EQ(navgen::ReadFile(NAV_DOUBLES_Root() + "/wpts/5").size(), 36u);
  EXPECT_STREQ(T_NAV_pGetRoute(7)->sName, "PCR");
  EXPECT_TRUE(navgen::Exists(NAV_DOUBLES_Root() + "/routes/7"));
  EXPECT_FALSE(navgen::Exists(NAV_DOUBLES_Root() + "/routes/50"));
  EXPECT_EQ(T_NAV_TWR_pRoveloSlot(1)->tHeader.nCount, 0u);
  EXPECT_STREQ(T_NAV_pGetTrackHeader(2)->sName, "PCT");
  EXPECT_EQ(navgen::ReadFile(NAV_DOUBLES_Root() + "/tracks/2").size(), 131080u);
  EXPECT_TRUE(T_NAV_bGetTrackVisibility(2));
  // The fields arrived converted: the waypoint's position and date, the route's point and date,
  // the track's count and date.
  EXPECT_EQ(T_NAV_pGetWaypoint(5)->pt.x, 1);
  EXPECT_EQ(T_NAV_pGetWaypoint(5)->pt.y, 2);
  EXPECT_EQ(T_NAV_pGetWaypoint(5)->u32DateTime, 4u);
  EXPECT_EQ(T_NAV_pGetRoute(7)->nCount, 1u);
  EXPECT_EQ(T_NAV_pGetRoute(7)->anWaypoint[0], 5);
  EXPECT_EQ(T_NAV_pGetRoute(7)->u32DateTime, 3u);
  EXPECT_EQ(T_NAV_pGetTrackHeader(2)->u16Count, 2u);
  EXPECT_EQ(T_NAV_pGetTrackHeader(2)->u32DateTime, 6u);
  // A record left in host order is not taken as the slot it names.
  send(2, 6, navgen::Waypoint(1, 9, 0, 4, 1, 2, "NONE"), false);
  EXPECT_EQ(T_NAV_pGetWaypoint(6)->u8Status, NAV_KIND_FREE);
}

}  // namespace
