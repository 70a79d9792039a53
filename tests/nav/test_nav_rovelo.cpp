// The recorded-track store: adds and saves, finding and comparing, attributes, closest points,
// the searches near the cursor and the back-track.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/task/t_nav_cursor.h"
#include "support/nav_doubles.h"
#include "support/nav_seams_table.h"
#include "support/navgen.h"

namespace {

ROVELO s_track(const char* name, U32 date, const std::vector<POINT>& points) {
  ROVELO r;
  std::memset(&r, 0, sizeof r);
  std::strncpy(r.tHeader.sName, name, sizeof r.tHeader.sName);
  r.tHeader.u32DateTime = date;
  r.tHeader.nCount = static_cast<U32>(points.size());
  for (size_t i = 0; i < points.size(); i++) r.aTrackPoints[i] = points[i];
  return r;
}

// A shown track (visible and in the chart view) in slot n.
void s_shown(U32 n, const std::vector<POINT>& points) {
  ROVELO r = s_track("S", 9, points);
  r.tHeader.u32Visible = 1;
  r.tHeader.u32DisplayedOnChart = 1;
  *T_NAV_TWR_pRoveloSlot(n) = r;
}

bool s_exists(U32 n) { return std::filesystem::exists(NAV_DOUBLES_Root() + "/rovelos/" + std::to_string(n)); }

class NavRovelo : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_DOUBLES_vFreshStore();
    for (FOURCHARID id : {FCID("ILAT"), FCID("ILON"), FCID("SIID"), FCID("SIBT")}) H_DATABASE_vDeleteEntry(id);
  }
  void TearDown() override {
    for (FOURCHARID id : {FCID("ILAT"), FCID("ILON"), FCID("SIID"), FCID("SIBT"), FCID("IDTM")})
      H_DATABASE_vDeleteEntry(id);
  }
};

TEST_F(NavRovelo, AddsTakeTheLowestFreeSlot) {
  S32& maxUsed = *T_NAV_TWR_pState()->pnMaxUsedRoveloIndex;
  // With a motor known before, each add refreshes the "Cursor To" hot menu: taken away before
  // each, it is back after it.
  NAV_SEAMS motor{};
  motor.U_NAV_VECTRO_bIsVectroConnectedBefore = [] { return BOOLEAN{TRUE}; };
  TEST_NAV_vAddSeams(motor);
  ROVELO a = s_track("A", 5, {{1, 2}});
  T_NAV_vUnregister_CursorTo_Waypoint_Menu();
  EXPECT_EQ(T_NAV_u16RoveloAdd(&a), 0);
  EXPECT_TRUE(T_NAV_bCursorToWaypointMenuCreated());
  T_NAV_vUnregister_CursorTo_Waypoint_Menu();
  EXPECT_EQ(T_NAV_u16RoveloAdd(&a), 1);
  EXPECT_TRUE(T_NAV_bCursorToWaypointMenuCreated());
  T_NAV_vUnregister_CursorTo_Waypoint_Menu();
  TEST_NAV_vDropSeams(motor);
  EXPECT_EQ(maxUsed, 2);
  // A date of 0 is taken from "IDTM"; a given date stays.
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 777, P_NORMAL);
  ROVELO undated = s_track("U", 0, {{3, 4}});
  EXPECT_EQ(T_NAV_u16RoveloAdd(&undated), 2);
  EXPECT_EQ(maxUsed, 3);
  EXPECT_EQ(T_NAV_TWR_pRoveloSlot(2)->tHeader.u32DateTime, 777u);
  EXPECT_EQ(T_NAV_TWR_pRoveloSlot(0)->tHeader.u32DateTime, 5u);
  EXPECT_TRUE(s_exists(2));
  // A record without points is copied but leaves its slot free.
  ROVELO empty = s_track("E", 5, {});
  EXPECT_EQ(T_NAV_u16RoveloAdd(&empty), 3);
  EXPECT_EQ(T_NAV_u16FindAvailableRovelo(), 3);
  EXPECT_EQ(maxUsed, 3);
  EXPECT_FALSE(s_exists(3));
  EXPECT_EQ(T_NAV_TWR_u16GetRoveloCount(), 3);
  for (U32 i = 3; i < NAV_MAX_ROVELOS; i++) ASSERT_EQ(T_NAV_u16RoveloAdd(&a), i);
  EXPECT_EQ(T_NAV_u16RoveloAdd(&a), NAV_NO_INDEX);
  EXPECT_EQ(maxUsed, 50);
  // The high mark stays after a delete; the computed one follows the table.
  EXPECT_TRUE(T_NAV_bDeleteRovelo(49, FALSE));
  EXPECT_EQ(maxUsed, 50);
  EXPECT_EQ(T_NAV_TWR_u16GetMaxUsedRovelo(), 49);
}

TEST_F(NavRovelo, SavesFromTheMotorAndFromCopies) {
  ROVELO r = s_track("M", 5, {{1, 2}, {3, 4}});
  EXPECT_EQ(T_NAV_u16SaveRoveloFromVectro(&r), 0);
  EXPECT_EQ(r.tHeader.u32Style, 1u);
  EXPECT_EQ(r.tHeader.u32Color, 23u);
  EXPECT_EQ(NAV_DOUBLES_nInGroup(0x4C00), 1u);  // in the default group once
  ROVELO copy = s_track("C", 5, {{1, 2}});
  copy.tHeader.u32Color = 3;
  EXPECT_EQ(T_NAV_u16SaveRoveloFromCopyMove(&copy), 1);
  EXPECT_EQ(T_NAV_TWR_pRoveloSlot(1)->tHeader.u32Color, 3u);
  EXPECT_EQ(NAV_DOUBLES_nInGroup(0x4C01), 1u);
  ROUTE route = {};
  route.u32DateTime = 4;
  const U16 n = T_NAV_u16SaveRouteFromVectro(&route);
  ASSERT_NE(n, NAV_NO_INDEX);
  U32 clrt = 0xFFFF;
  H_DATABASE_bFetchU32(FCID("CLRT"), &clrt, nullptr, nullptr);
  EXPECT_EQ(clrt, n);
  EXPECT_EQ(NAV_DOUBLES_nInGroup(static_cast<U16>(0x8800 + n)), 1u);
  // Overwriting a slot: counted once, written when it has points; slot 50 refused.
  EXPECT_TRUE(T_NAV_bSaveRovelo(7, &r, FALSE));
  EXPECT_TRUE(s_exists(7));
  EXPECT_EQ(T_NAV_TWR_u16GetRoveloCount(), 3);
  EXPECT_TRUE(T_NAV_bSaveRovelo(7, &r, FALSE));
  EXPECT_EQ(T_NAV_TWR_u16GetRoveloCount(), 3);
  // Overwritten by a record without points, the slot is free again and counted off.
  ROVELO empty = s_track("E", 5, {});
  EXPECT_TRUE(T_NAV_bSaveRovelo(7, &empty, FALSE));
  EXPECT_EQ(T_NAV_TWR_u16GetRoveloCount(), 2);
  EXPECT_EQ(T_NAV_u16FindAvailableRovelo(), 2);
  EXPECT_FALSE(T_NAV_bSaveRovelo(50, &r, FALSE));
  EXPECT_EQ(T_NAV_pGetRovelo(50), nullptr);
  EXPECT_EQ(T_NAV_pGetRoveloHeader(0x10007), &T_NAV_TWR_pRoveloSlot(7)->tHeader);  // low 16 bits
}

TEST_F(NavRovelo, FindingAndComparing) {
  ROVELO a = s_track("ABCDEFGHIJKL", 5, {{1, 2}, {3, 4}});  // a name without terminator
  a.tHeader.u64UID = 0x0006000000000042ull;
  *T_NAV_TWR_pRoveloSlot(4) = a;
  *T_NAV_TWR_pState()->pnMaxUsedRoveloIndex = 5;
  ROVELO b = a;
  b.tHeader.pad1 = 0x41414141;  // bytes after the name field are not part of the name
  EXPECT_EQ(T_NAV_u16FindRovelo(&b), 4);
  EXPECT_TRUE(T_NAV_bCompareRovelos(&a, &b));
  b.tHeader.sName[11] = 'X';  // a difference in the field's last byte
  EXPECT_EQ(T_NAV_u16FindRovelo(&b), NAV_NO_INDEX);
  EXPECT_FALSE(T_NAV_bCompareRovelos(&a, &b));
  // The same points under another name and date.
  EXPECT_EQ(T_NAV_u16FindRoveloTrackPoints(&b), 4);
  b.tHeader.u32DateTime = 6;
  EXPECT_EQ(T_NAV_u16FindRoveloTrackPoints(&b), 4);
  b.aTrackPoints[1].y = 5;
  EXPECT_EQ(T_NAV_u16FindRoveloTrackPoints(&b), NAV_NO_INDEX);
  // Only below the high mark.
  *T_NAV_TWR_pState()->pnMaxUsedRoveloIndex = 4;
  EXPECT_EQ(T_NAV_u16FindRoveloTrackPoints(&a), NAV_NO_INDEX);
  EXPECT_EQ(T_NAV_u16FindRoveloByUid(0x0006000000000042ull), 4);
  EXPECT_EQ(T_NAV_u16FindRoveloByUid(1), NAV_NO_INDEX);
  // A count beyond 352 compares at most 352 points.
  a.tHeader.nCount = 0xFFFFFFFF;
  *T_NAV_TWR_pRoveloSlot(4) = a;
  EXPECT_EQ(T_NAV_u16FindRovelo(&a), 4);

  // The list by name, and the exist test (count and date).
  *T_NAV_TWR_pRoveloSlot(9) = s_track("AAA", 0, {{0, 0}});
  *T_NAV_TWR_pRoveloSlot(2) = s_track("B", 1, {{0, 0}});
  U16 list[NAV_MAX_ROVELOS];
  U32 count = 0;
  T_NAV_vGetRovelos(&count, list);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(std::vector<U16>(list, list + 3), (std::vector<U16>{9, 4, 2}));
  EXPECT_TRUE(T_NAV_TWR_bRoveloExist());
  T_NAV_TWR_pRoveloSlot(2)->tHeader.nCount = 0;
  T_NAV_TWR_pRoveloSlot(4)->tHeader.nCount = 0;
  EXPECT_FALSE(T_NAV_TWR_bRoveloExist());
}

TEST_F(NavRovelo, Attributes) {
  *T_NAV_TWR_pRoveloSlot(3) = s_track("A", 1, {{5, -7}, {-2, 9}, {4, 4}});
  T_NAV_bSetRoveloStyle(3, 5);
  EXPECT_EQ(T_NAV_TWR_pRoveloSlot(3)->tHeader.u32Style, 1u);
  T_NAV_TWR_pRoveloSlot(3)->tHeader.u32Style = 7;
  EXPECT_EQ(T_NAV_nGetRoveloStyle(3), 0u);
  T_NAV_bSetRoveloColor(3, 99);
  EXPECT_EQ(T_NAV_nGetRoveloColor(3), 99u);
  T_NAV_vSetRoveloVisibility(3, 7);
  EXPECT_EQ(T_NAV_TWR_pRoveloSlot(3)->tHeader.u32Visible, 1u);
  EXPECT_TRUE(T_NAV_bGetRoveloVisibility(3));
  EXPECT_FALSE(T_NAV_bGetRoveloVisibility(50));
  EXPECT_EQ(T_NAV_nGetRoveloStyle(50), 0u);
  EXPECT_EQ(T_NAV_nGetRoveloColor(50), 0u);
  T_NAV_VECTRO_vCalculateLLURPoints(T_NAV_TWR_pRoveloSlot(3));
  const ROVELO_HEADER& h = T_NAV_TWR_pRoveloSlot(3)->tHeader;
  EXPECT_EQ(h.ptLowerLeft.x, -2);
  EXPECT_EQ(h.ptLowerLeft.y, -7);
  EXPECT_EQ(h.ptUpperRight.x, 5);
  EXPECT_EQ(h.ptUpperRight.y, 9);
  // A long name is cut to the field and terminated.
  T_NAV_vRenameRovelo(3, "A-NAME-OF-TWENTY-CHARS");
  EXPECT_EQ(std::string(h.sName, 11), "A-NAME-OF-T");
  EXPECT_EQ(h.sName[11], 0);
  EXPECT_EQ(h.pad1, 0u);
}

TEST_F(NavRovelo, ClosestPoints) {
  // Boat at 0, 0 (the items absent). Points 1 and 2 are the same place: the lower index wins.
  ROVELO& r = *T_NAV_TWR_pRoveloSlot(0);
  r = s_track("C", 1, {{0, 5000}, {0, -1000}, {0, -1000}, {3000, 0}});
  T_NAV_vSetRoveloClosest(0);
  EXPECT_EQ(r.tHeader.u32ClosestTP, 1u);
  EXPECT_TRUE(r.tHeader.u32ClosestBRG == 179u || r.tHeader.u32ClosestBRG == 180u) << r.tHeader.u32ClosestBRG;
  EXPECT_GE(r.tHeader.u32ClosestDTG, 990u);
  EXPECT_LE(r.tHeader.u32ClosestDTG, 1010u);
  // From the boat elsewhere, and from a given position.
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 3000, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 100, P_NORMAL);
  U32 brg = 0, dtg = 0;
  EXPECT_EQ(T_NAV_u32FindClosestRoveloPoint(&r, &brg, &dtg), 3u);
  EXPECT_TRUE(brg == 179u || brg == 180u) << brg;
  EXPECT_LE(dtg, 100u);
  const POINT north = {0, 4000};
  EXPECT_EQ(T_NAV_u32FindClosestRoveloPoint2Pos(&north, &r, &brg, &dtg), 0u);
  // A one-point track answers 0; a free slot index 0, bearing 0 and distance 0xFFFFFFFF.
  ROVELO& one = *T_NAV_TWR_pRoveloSlot(1);
  one = s_track("O", 1, {{-500, -500}});
  T_NAV_vSetRoveloClosest(1);
  EXPECT_EQ(one.tHeader.u32ClosestTP, 0u);
  ROVELO& freeSlot = *T_NAV_TWR_pRoveloSlot(2);
  freeSlot.tHeader.u32ClosestTP = 9;
  freeSlot.tHeader.u32ClosestBRG = 9;
  T_NAV_vSetRoveloClosest(2);
  EXPECT_EQ(freeSlot.tHeader.u32ClosestTP, 0u);
  EXPECT_EQ(freeSlot.tHeader.u32ClosestBRG, 0u);
  EXPECT_EQ(freeSlot.tHeader.u32ClosestDTG, 0xFFFFFFFFu);
  // The "all" forms leave free slots alone; slot 50 is refused and writes nothing.
  freeSlot.tHeader.u32ClosestTP = 9;
  T_NAV_vSetAllRoveloClosest2Pos(&north);
  EXPECT_EQ(freeSlot.tHeader.u32ClosestTP, 9u);
  EXPECT_EQ(r.tHeader.u32ClosestTP, 0u);
  std::vector<U8> before(reinterpret_cast<U8*>(T_NAV_TWR_pRoveloSlot(0)),
                         reinterpret_cast<U8*>(T_NAV_TWR_pRoveloSlot(49) + 1));
  T_NAV_vSetRoveloClosest(50);
  T_NAV_vSetRoveloClosest(0xFFFFFFFF);
  EXPECT_EQ(before, std::vector<U8>(reinterpret_cast<U8*>(T_NAV_TWR_pRoveloSlot(0)),
                                    reinterpret_cast<U8*>(T_NAV_TWR_pRoveloSlot(49) + 1)));
}

TEST_F(NavRovelo, TrackNearThePosition) {
  s_shown(2, {{5000, 5000}, {40, 0}});  // nearest point 40 m away
  s_shown(5, {{10, 0}});                // nearer, but later
  s_shown(1, {{30, 0}});
  T_NAV_TWR_pRoveloSlot(1)->tHeader.u32Visible = 0;  // hidden
  s_shown(0, {{20, 0}});
  T_NAV_TWR_pRoveloSlot(0)->tHeader.u32DisplayedOnChart = 0;  // not in the chart view
  EXPECT_EQ(T_NAV_nFindNearbyRovelo(POINT{0, 0}, 10, 50), 2);
  EXPECT_EQ(T_NAV_TWR_pRoveloSlot(2)->tHeader.u32ClosestTP, 1u);
  EXPECT_EQ(T_NAV_nFindNearbyRovelo(POINT{0, 0}, 20, 30), 5);
  EXPECT_EQ(T_NAV_nFindNearbyRovelo(POINT{0, 0}, 5, 5), NAV_NO_INDEX);
}

TEST_F(NavRovelo, TrackEndAheadOfTheCursor) {
  // Cursor at 0, 0 looking north (0 degrees): 200 m ahead, 50 m to each side.
  s_shown(0, {{0, -100}, {10, 150}});  // start behind; its end ahead is taken
  s_shown(1, {{0, 0}, {60, 10}});      // start on the cursor, end beside the rectangle
  s_shown(2, {{100, 0}, {-100, 0}});   // both exactly beside (ahead 0)
  POINT near = {};
  EXPECT_EQ(T_NAV_nFindNearbyRoveloStartEnd(POINT{0, 0}, 50, 200, 0, &near), 0);
  EXPECT_EQ(near.x, 10);
  EXPECT_EQ(near.y, 150);
  s_shown(3, {{5, 120}, {0, 20}});  // start ahead and nearer: taken before its end is looked at
  EXPECT_EQ(T_NAV_nFindNearbyRoveloStartEnd(POINT{0, 0}, 50, 200, 0, &near), 3);
  EXPECT_EQ(near.y, 120);
  // Looking east, the end of track 1 lies 60 m ahead and 10 m to the left.
  EXPECT_EQ(T_NAV_nFindNearbyRoveloStartEnd(POINT{0, 0}, 50, 200, 90, &near), 1);
  EXPECT_EQ(near.x, 60);
  // Offsets of 16,384 m and more go through the scaled products: ahead and across as before.
  for (U32 i = 0; i < 4; i++) T_NAV_TWR_pRoveloSlot(i)->tHeader.nCount = 0;
  s_shown(10, {{-30000, -90000}, {-40000, 90000}});  // start behind; end ahead, 40 km left
  s_shown(11, {{25000, 80000}, {0, 0}});             // 25 km right of the line
  EXPECT_EQ(T_NAV_nFindNearbyRoveloStartEnd(POINT{0, 0}, 30000, 100000, 0, &near), 11);
  EXPECT_EQ(T_NAV_nFindNearbyRoveloStartEnd(POINT{0, 0}, 20000, 100000, 0, &near), NAV_NO_INDEX);
  EXPECT_EQ(T_NAV_nFindNearbyRoveloStartEnd(POINT{0, 0}, 45000, 100000, 0, &near), 11);  // nearer than 10's end
  EXPECT_EQ(T_NAV_nFindNearbyRoveloStartEnd(POINT{0, 0}, 45000, 100000, 180, &near), 10);
  EXPECT_EQ(near.y, -90000);
  // Extreme values neither overflow nor wrap into a match.
  s_shown(12, {{INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}});
  EXPECT_EQ(T_NAV_nFindNearbyRoveloStartEnd(POINT{INT32_MAX, 0}, INT32_MAX, INT32_MAX, 359, &near), 12);
  EXPECT_EQ(T_NAV_nFindNearbyRoveloStartEnd(POINT{0, 0}, 10, 10, 65535, &near), NAV_NO_INDEX);
}

class NavBackTrack : public NavRovelo {
 protected:
  void SetUp() override {
    NavRovelo::SetUp();
    std::memset(&current, 0, sizeof current);
  }
  void TearDown() override {
    std::memset(&current, 0, sizeof current);
    NavRovelo::TearDown();
  }
  // Points northwards from y0, step metres apart.
  void add(S32 y0, S32 step, U32 n, S32 x = 0) {
    for (U32 i = 0; i < n; i++) U_NAV_vAddTrackPoint(&current, POINT{x, y0 + static_cast<S32>(i) * step}, 0, FALSE);
  }
  // The slot the back-track went to, 0xFFFF when none was made.
  U16 make(double spacing = 10.0) {
    std::vector<bool> before(NAV_MAX_ROVELOS);
    for (U32 i = 0; i < NAV_MAX_ROVELOS; i++) before[i] = T_NAV_TWR_pRoveloSlot(i)->tHeader.nCount != 0;
    T_NAV_TWR_vCreateBackTrackRovelo(spacing);
    for (U32 i = 0; i < NAV_MAX_ROVELOS; i++)
      if (!before[i] && T_NAV_TWR_pRoveloSlot(i)->tHeader.nCount != 0) return static_cast<U16>(i);
    return NAV_NO_INDEX;
  }
  const ROVELO_HEADER& header(U16 slot) { return T_NAV_TWR_pRoveloSlot(slot)->tHeader; }
  // The navigation task's current track, which the back-track reads.
  TRACK& current = *T_NAV_pGetCurrentTrackPtr();
};

TEST_F(NavBackTrack, FromTheNewestPointBackwards) {
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 777, P_NORMAL);  // dated: the default group takes it
  EXPECT_EQ(make(), NAV_NO_INDEX);  // an empty current track
  add(0, 20, 4);
  EXPECT_EQ(make(), NAV_NO_INDEX);
  EXPECT_EQ(g_navSeams.count("follow"), 0u);
  add(80, 20, 1);
  const U16 slot = make();
  ASSERT_EQ(slot, 0);
  const ROVELO& r = *T_NAV_TWR_pRoveloSlot(slot);
  EXPECT_EQ(r.tHeader.nCount, 5u);
  EXPECT_EQ(r.aTrackPoints[0].y, 80);
  EXPECT_EQ(r.aTrackPoints[4].y, 0);
  EXPECT_EQ(std::string(r.tHeader.sName), "RV0002");  // "SIID" absent counts as 1
  U32 siid = 0;
  H_DATABASE_bFetchU32(FCID("SIID"), &siid, nullptr, nullptr);
  EXPECT_EQ(siid, 2u);
  EXPECT_EQ(r.tHeader.u32Style, 1u);
  EXPECT_EQ(r.tHeader.u32Color, 23u);
  EXPECT_EQ(r.tHeader.u32Visible, 1u);
  EXPECT_EQ(r.tHeader.ptLowerLeft.y, 0);
  EXPECT_EQ(r.tHeader.ptUpperRight.y, 80);
  EXPECT_NEAR(r.tHeader.u32TotalLengthFt, 262, 2);  // 80 m
  EXPECT_EQ(g_navSeams.count("uid"), 1u);
  EXPECT_EQ(NAV_DOUBLES_nInGroup(0x4C00), 1u);  // in the default group once
  EXPECT_EQ(g_navSeams.count("follow 0"), 1u);
  EXPECT_TRUE(s_exists(0));
  // The counter goes on; after a delete-all (which writes 0) it starts again at RV0001.
  EXPECT_EQ(std::string(header(make()).sName), "RV0003");
  H_DATABASE_bUpdateValueS32(FCID("SIID"), 0, P_NORMAL);
  EXPECT_EQ(std::string(header(make()).sName), "RV0001");
}

TEST_F(NavBackTrack, SpacingGapsAndLimits) {
  // Points 4 m apart: only points more than 10 m from the last kept one are kept, and the last
  // point to visit (the oldest) whatever its step.
  add(0, 4, 20);  // y = 0 .. 76
  U16 slot = make();
  ASSERT_NE(slot, NAV_NO_INDEX);
  const ROVELO* r = T_NAV_TWR_pRoveloSlot(slot);
  ASSERT_EQ(r->tHeader.nCount, 8u);  // 76, 64, 52, 40, 28, 16, 4, 0
  for (U32 i = 1; i + 1 < r->tHeader.nCount; i++) EXPECT_EQ(r->aTrackPoints[i - 1].y - r->aTrackPoints[i].y, 12) << i;
  EXPECT_EQ(r->aTrackPoints[7].y, 0);

  // A jump of 201.168 m or more ends the back-track at the last kept point.
  std::memset(&current, 0, sizeof current);
  add(0, 20, 5);    // 0 .. 80
  add(290, 20, 3);  // 290 .. 330: 210 m after 80
  slot = make();
  ASSERT_NE(slot, NAV_NO_INDEX);
  EXPECT_EQ(header(slot).nCount, 3u);
  EXPECT_EQ(T_NAV_TWR_pRoveloSlot(slot)->aTrackPoints[2].y, 290);
  std::memset(&current, 0, sizeof current);
  add(0, 20, 5);
  add(280, 20, 3);  // 200 m: not a gap
  EXPECT_EQ(header(make()).nCount, 8u);

  // The length stays under "SIBT" (528 m when absent): 26 steps of 20 Mercator metres.
  std::memset(&current, 0, sizeof current);
  add(0, 20, 100);
  slot = make();
  EXPECT_EQ(header(slot).nCount, 27u);
  EXPECT_LT(header(slot).u32TotalLengthFt, 528 / 0.3048);
  // "SIBT" is held to 0.1 to 2.0 statute miles: 160.9 m, 3,218.7 m.
  H_DATABASE_bUpdateValueFloat(FCID("SIBT"), 10.0f, P_NORMAL);
  EXPECT_EQ(header(make()).nCount, 9u);
  H_DATABASE_bUpdateValueFloat(FCID("SIBT"), 1.0e9f, P_NORMAL);
  std::memset(&current, 0, sizeof current);
  add(0, 5, 1000);
  slot = make(1.0);
  EXPECT_EQ(header(slot).nCount, 352u);  // the record's limit before the length's
  std::memset(&current, 0, sizeof current);
  add(0, 20, 1000);
  slot = make();
  // 20 m steps up to 2 statute miles (10,560 ft): the last step would have passed it.
  EXPECT_LT(header(slot).u32TotalLengthFt, 10560u);
  EXPECT_GT(header(slot).u32TotalLengthFt, 10560u - 66);
  EXPECT_EQ(header(slot).nCount, 161u);  // 160 steps of 20.08 m (20 Mercator metres)
  // No room: nothing made, the motor not asked.
  g_navSeams.calls.clear();
  for (U32 i = 0; i < NAV_MAX_ROVELOS; i++)
    if (T_NAV_TWR_pRoveloSlot(i)->tHeader.nCount == 0) T_NAV_TWR_pRoveloSlot(i)->tHeader.nCount = 1;
  EXPECT_EQ(make(), NAV_NO_INDEX);
  EXPECT_EQ(g_navSeams.count("follow"), 0u);
}

}  // namespace
