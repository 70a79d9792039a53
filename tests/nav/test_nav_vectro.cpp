// The trolling motor's commands to the navigation task: recordings and followed tracks with
// their start waypoints, the heading menu, contour tracks from lake-chart contexts and
// live-chart sections with the shallow-path alarm, circles and reported patterns.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <memory>
#include <cmath>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "unit/power/t_battery.h"
#include "engine/nv/nv_math.h"
#include "nav/task/t_nav.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/exchange/t_nav_newdata.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/store/t_nav_twr_sort.h"
#include "gfx/icons_generated.h"
#include "gfx/text/u_wstring.h"
#include "ui/menu/u_menu.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/store/t_nav_group_data.h"
#include "support/nav_doubles.h"
#include "support/nav_motor_doubles.h"
#include "support/nav_motor_fuzz.h"
#include "support/nav_task_doubles.h"
#include "support/service_fixture.h"
#include "support/nav_seams_table.h"

namespace {

// Takes latitude before longitude, while the resulting POINT has x to the east and y to the north,
// so s_mm(45.0, 10.0) puts the 10 degrees into x. The result is in the Mercator metres that the
// boat, waypoints and tracks of these tests use.
POINT s_mm(double lat, double lon) {
  POSITION p = {lat, lon};
  POINT m;
  nv_DegrToMeter(&p, &m);
  return m;
}

// The database keeps the boat in the same Mercator metres as a POINT: y goes to ILAT and x to
// ILON. A test that skips this call runs without a position, which several refusal cases rely on.
void s_boat(POINT p) {
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), p.y, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), p.x, 2);
}

// The alarm mailbox as "set CMD PRIORITY LEFT RIGHT TEXT" / "clear CMD PRIORITY".
std::vector<std::string> s_alarms(void) {
  // Reading drains the mailbox, so a second call returns just what was posted in between, and a
  // test can call this once merely to throw away earlier alarms. Messages with other commands are
  // dropped without an entry.
  std::vector<std::string> out;
  for (void* p = L_MBOX_Receive(M_ALARM); p != nullptr; p = L_MBOX_Receive(M_ALARM)) {
    auto* g = static_cast<GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_SET_EXT_ALARM) {
      auto* s = static_cast<ALARM_SET_MESSAGE*>(p);
      // The texts come from tables of translations; index 0 is the entry the expected strings are
      // written in.
      out.push_back("set " + std::to_string(g->Cmd) + " " + std::to_string(s->Priority) + " " + s->pLeftChoice[0] +
                    " " + s->pRightChoice[0] + " " + s->pMessageString[0]);
    } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
      out.push_back("clear " + std::to_string(g->Cmd) + " " +
                    std::to_string(static_cast<ALARM_CLEAR_MESSAGE*>(p)->Priority));
    }
    // The receiver owns the message and has to give its block back. The strings above are already
    // copies, so nothing in the result points into the released block.
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

// Both strings have the form that s_alarms() builds: command number, priority, then for a set
// alarm the left choice, the right choice and the text. Whole strings are compared, so swapping No
// and Yes would fail a test as well.
const std::string kSet = "set 61 17 No Yes The selected path is below 5ft. Do you want to continue?";
const std::string kClear = "clear 62 17";

// The navigation task's note or error with this text is in the alarm mailbox.
bool s_bNoted(const std::string& text) {
  // A part of the text is enough for a match. Notes must be asked for one at a time, right after
  // the action that caused them, since their text is that of the alarm buffer at the moment of
  // reading.
  for (const std::string& a : NAV_TASK_DOUBLES_Alarms())
    if (a.find(text) != std::string::npos) return true;
  return false;
}

// Shared ground of the motor tests. Commands are posted with NAV_MOTOR_vPost, and the outcome is
// read from the module's own statics, from the call lists in g_navMotor and g_navTask, from the
// database and from the alarm mailbox.
class NavVectro : public ::testing::Test {
 protected:
  // Tests with a table of cases call this again at the top of each round, so a case starts with no
  // held track, no pick and fresh doubles. Values a case needs, such as the boat or a depth,
  // therefore have to be set after the call and not before the loop.
  void SetUp() override {
    T_NAV_VECTRO_vReset();
    NAV_TASK_DOUBLES_vFresh(3);
    NAV_MOTOR_DOUBLES_vInstall();
    // A zeroed record has s32FtcType 0, which stands for no pick. The tests set 1 for a lake-chart
    // contour and 2 for a live-chart one; 3 appears once a circle is planned.
    s_tFTCData = NAV_FTC_DATA{};
    s_pContourAddr = nullptr;
    s_CurrentFTCType = 0;
  }
  void TearDown() override {
    T_NAV_VECTRO_vReset();
    TEST_NAV_vResetSeams();
  }
};

// ---- Recorded tracks

TEST_F(NavVectro, ARecordingKeepsItsFirst352PointsAndWidensItsCorners) {
  // The recording takes its date from IDTM when it starts, so the value has to be in the database
  // before the start is posted.
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 5000, 2);
  NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_REC_STARTED, NAV_MOTOR_pPoint(100, -50));
  ROVELO* r = T_NAV_VECTRO_vGetRecordedRovl();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(s_tNavRoveloData.eRovlType, ROVELO_TYPE_RECORDING);
  EXPECT_EQ(r->tHeader.u32DateTime, 5000u);
  EXPECT_EQ(r->tHeader.u32Color, 17u);
  EXPECT_EQ(r->tHeader.u32Style, 1u);
  // 0xFFFF is the value for no target point; a track that is still being recorded has none.
  EXPECT_EQ(s_tNavRoveloData.u32ClosestTP, 0xFFFFu);
  // Signed corners: a point west and south moves the lower left, one east and north the upper right.
  NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_REC_ADD_POINT, NAV_MOTOR_pPoint(-20, 70));
  // The first point, 100,-50, served as both corners. Adding -20,70 lowers the left edge to -20
  // and raises the top to 70, while -50 and 100 stay from the first point. An unsigned comparison
  // would take -20 for a huge number and leave the left edge alone.
  EXPECT_EQ(r->tHeader.ptLowerLeft.x, -20);
  EXPECT_EQ(r->tHeader.ptLowerLeft.y, -50);
  EXPECT_EQ(r->tHeader.ptUpperRight.x, 100);
  EXPECT_EQ(r->tHeader.ptUpperRight.y, 70);
  // Two points are already in the track, so the values 2 to 351 add 350 more and fill the table at
  // exactly 352. Point i then lies at index i with coordinates i,i, which makes the last entry
  // easy to check.
  for (S32 i = 2; i < 352; i++) NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_REC_ADD_POINT, NAV_MOTOR_pPoint(i, i));
  ASSERT_EQ(r->tHeader.nCount, 352u);
  // The 353rd point is dropped as a whole: the count stays, entry 351 is not overwritten, and the
  // corner remains at 351 instead of growing to 9999 for a point that the track does not contain.
  NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_REC_ADD_POINT, NAV_MOTOR_pPoint(9999, 9999));
  EXPECT_EQ(r->tHeader.nCount, 352u);
  EXPECT_EQ(r->aTrackPoints[351].x, 351);
  EXPECT_EQ(r->tHeader.ptUpperRight.x, 351);
  NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_REC_ENDED, nullptr);
  EXPECT_EQ(T_NAV_VECTRO_vGetRecordedRovl(), nullptr);
}

// Checks where the start waypoint of a followed track is placed. An origin counts when both of its
// coordinates are nonzero; otherwise the boat's position is taken, and without a position the
// start is refused.
TEST_F(NavVectro, AStoredTrackStartsAtItsOriginOrAtTheBoat) {
  struct Case {
    POINT origin;
    bool fix;
    bool wantWaypoint;
    bool atOrigin;
    const char* error;
  };
  const Case cases[] = {
      {{5000, 6000}, true, true, true, nullptr},
      {{0, 6000}, true, true, false, nullptr},  // an origin on an axis is no origin: the boat
      {{5000, 0}, true, true, false, nullptr},
      {{0, 6000}, false, false, false, "GPS Fix required for this operation"},
  };
  const POINT boat = {70000, 80000};
  for (const Case& c : cases) {
    // The last case needs a database without a boat position, so what the earlier rounds wrote has
    // to go first.
    SetUp();
    if (c.fix) s_boat(boat);
    ROVELO* r = NAV_MOTOR_pNewRovelo({{1, 1}, {2, 2}, {3, 3}});
    r->tHeader.ptOriginPt = c.origin;
    NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_NAV_STARTED, NAV_MOTOR_pStartMsg(r, TRUE, 2, ROVELO_TYPE_REGULAR));
    if (!c.wantWaypoint) {
      // A refused start leaves nothing half done: neither the track nor a waypoint slot is kept,
      // and the operator gets the note.
      EXPECT_EQ(s_tNavRoveloData.pRovelo, nullptr);
      EXPECT_EQ(s_tNavRoveloData.u16wpt, 0xFFFF);
      EXPECT_TRUE(s_bNoted(c.error)) << c.error;
      continue;
    }
    ASSERT_EQ(s_tNavRoveloData.pRovelo, r);
    ASSERT_NE(s_tNavRoveloData.u16wpt, 0xFFFF);
    EXPECT_EQ(s_tNavRoveloData.u32ClosestTP, 2u);
    EXPECT_TRUE(s_tNavRoveloData.bToStart);
    const WAYPOINT* w = T_NAV_pGetWaypoint(s_tNavRoveloData.u16wpt);
    // The case's flag picks the expected place. With origin 0,6000 the waypoint has to be at
    // 70000,80000, not at the partly given origin.
    const POINT want = c.atOrigin ? c.origin : boat;
    EXPECT_EQ(w->pt.x, want.x);
    EXPECT_EQ(w->pt.y, want.y);
    EXPECT_EQ(w->u8Status, NAV_KIND_TEMPORARY);
    // Corners computed because they were missing.
    EXPECT_EQ(r->tHeader.ptUpperRight.y, 3);
  }
}

// The module may delete a start waypoint it created itself, but not one the user saved. The kind
// stored in the waypoint's status decides this when the track ends.
TEST_F(NavVectro, ATemporaryStartWaypointGoesWithTheTrackASavedOneStays) {
  const POINT boat = {70000, 80000};
  s_boat(boat);
  H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 700.0f, 2);  // capped at 655.35 m
  NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_NAV_STARTED,
                  NAV_MOTOR_pStartMsg(NAV_MOTOR_pNewRovelo({{1, 1}}), FALSE, 0, ROVELO_TYPE_REGULAR));
  const U16 tmp = s_tNavRoveloData.u16wpt;
  ASSERT_NE(tmp, 0xFFFF);
  // The waypoint's depth is a 16-bit number of centimetres. 700 m would be 70000, which does not
  // fit and would wrap to 4464, a plausible but false depth; it is held at 65535 instead.
  EXPECT_EQ(T_NAV_pGetWaypoint(tmp)->u16Depth, 65535);
  NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_NAV_ENDED, nullptr);
  // Ending the track frees the temporary waypoint's slot, so slots do not fill up with start
  // points of earlier tracks.
  EXPECT_EQ(T_NAV_pGetWaypoint(tmp)->u8Status, NAV_KIND_FREE);
  EXPECT_EQ(s_tNavRoveloData.pRovelo, nullptr);

  // A saved waypoint at the origin is used and kept.
  WAYPOINT wp = {};
  wp.u8Status = NAV_KIND_SAVED;
  wp.pt = POINT{5000, 6000};
  // The waypoint is stored before the track starts. The start then finds it at the track's origin
  // and uses its slot, rather than adding a second waypoint in the same place.
  const U16 saved = T_NAV_nAddWaypoint(&wp, TRUE);
  ASSERT_NE(saved, 0xFFFF);
  ROVELO* r = NAV_MOTOR_pNewRovelo({{1, 1}});
  r->tHeader.ptOriginPt = wp.pt;
  NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_NAV_STARTED, NAV_MOTOR_pStartMsg(r, FALSE, 0, ROVELO_TYPE_REGULAR));
  EXPECT_EQ(s_tNavRoveloData.u16wpt, saved);
  NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_NAV_ENDED, nullptr);
  EXPECT_EQ(T_NAV_pGetWaypoint(saved)->u8Status, NAV_KIND_SAVED);
}

// Values from the motor are not taken as they come: the point count is cut to the table size, and
// a target index beyond the track becomes no target.
TEST_F(NavVectro, CountsAndIndexesFromTheMotorAreHeldToTheTrack) {
  s_boat(POINT{70000, 80000});
  ROVELO* r = NAV_MOTOR_pNewRovelo({{1, 1}, {2, 2}});
  r->tHeader.nCount = 60000;  // beyond the table
  // The target 400 lies below the claimed count of 60000 but beyond the 352 points left after the
  // cut. It has to be judged against the corrected count, or it would point past the table.
  NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_NAV_STARTED, NAV_MOTOR_pStartMsg(r, TRUE, 400, ROVELO_TYPE_REGULAR));
  ASSERT_EQ(s_tNavRoveloData.pRovelo, r);
  EXPECT_EQ(r->tHeader.nCount, 352u);
  EXPECT_EQ(s_tNavRoveloData.u32ClosestTP, 0xFFFFu);
  // A reversal takes a start waypoint at the boat; the old temporary one goes.
  const U16 first = s_tNavRoveloData.u16wpt;
  s_boat(POINT{90000, 95000});
  // A reversal brings no track of its own, just the new target index and direction.
  NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_NAV_REVERSED, NAV_MOTOR_pStartMsg(nullptr, FALSE, 1, ROVELO_TYPE_REGULAR));
  EXPECT_NE(s_tNavRoveloData.u16wpt, 0xFFFF);
  EXPECT_EQ(T_NAV_pGetWaypoint(s_tNavRoveloData.u16wpt)->pt.x, 90000);
  EXPECT_EQ(s_tNavRoveloData.u32ClosestTP, 1u);
  EXPECT_FALSE(s_tNavRoveloData.bToStart);
  // The new waypoint may land in the slot the old one has just left. In that case the slot is
  // rightly in use, so the check for a free slot applies when the two numbers differ.
  if (first != s_tNavRoveloData.u16wpt) {
    EXPECT_EQ(T_NAV_pGetWaypoint(first)->u8Status, NAV_KIND_FREE);
  }
}

// Points may be appended to a recording, not to a stored track that is being followed. The type
// kept beside the track makes the difference, so a late add-point message cannot alter the
// followed one.
TEST_F(NavVectro, AddedPointsWhileAStoredTrackIsHeldAreIgnored) {
  ROVELO* r = NAV_MOTOR_pNewRovelo({{1, 1}, {2, 2}});
  NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_NAV_STARTED, NAV_MOTOR_pStartMsg(r, TRUE, 0, ROVELO_TYPE_BACKTRACK));
  ASSERT_EQ(s_tNavRoveloData.pRovelo, r);
  NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_REC_ADD_POINT, NAV_MOTOR_pPoint(5, 5));
  // The track keeps its two points; 5,5 was not appended.
  EXPECT_EQ(r->tHeader.nCount, 2u);
  // A sync hands over the whole recording: fuchsia, wide, no target point.
  ROVELO* rec = NAV_MOTOR_pNewRovelo({{7, 7}});
  NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_REC_SYNC, NAV_MOTOR_pStartMsg(rec, FALSE, 0, ROVELO_TYPE_RECORDING));
  ASSERT_EQ(s_tNavRoveloData.pRovelo, rec);
  EXPECT_EQ(rec->tHeader.u32Color, 17u);
  // After the sync the held track is a recording again, so the same command that was ignored above
  // now extends it from one point to two.
  NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_REC_ADD_POINT, NAV_MOTOR_pPoint(8, 9));
  EXPECT_EQ(rec->tHeader.nCount, 2u);
}

TEST_F(NavVectro, TheHeadingMenuStartsAtTheWholeBearing) {
  NAV_TASK_DOUBLES_vWatchMenus();
  H_DATABASE_bUpdateValueFloat(FCID("IBRG"), 359.7f, 2);
  NAV_MOTOR_vPost(NAV_VECTRO_MENU, NAV_QZ_MENU_SHOW_AP_OFFSET, nullptr);
  U32 u = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("IPAO"), &u, nullptr, nullptr));
  // The fraction is cut off, not rounded: 359.7 gives 359. Rounding would give 360, a second name
  // for north.
  EXPECT_EQ(u, 359u);
  EXPECT_TRUE(s_bDisplayAPNewHeadingLine);
  // Throughout these tests "sema 100" goes with an accepted request and "sema 101" with a refused
  // one, the bad click.
  EXPECT_EQ(g_navTask.count("sema 100"), 1u);
  bool bMenu = false;
  for (const std::string& m : NAV_TASK_DOUBLES_Menus())
    if (m.find("Navigate Rovelo") != std::string::npos) bMenu = true;
  EXPECT_TRUE(bMenu);
  // Confirming sends the value in IPAO to the autopilot and takes the heading line off the chart.
  // Nothing has turned the value since the menu opened, so 359 is sent.
  T_NAV_VECTRO_vOnSetNewAPHeading();
  EXPECT_EQ(g_navMotor.count("autopilot 359"), 1u);
  EXPECT_FALSE(s_bDisplayAPNewHeadingLine);
}

// ---- Lake-chart contours

class NavVectroLake : public NavVectro {
 protected:
  // Context 0 is the pick; 1.. are handed out by the requests.
  void Pick(const std::vector<POINT>& points, const std::vector<std::vector<int>>& depthsPerRequest) {
    // The contexts are numbered in the order they are added. The pick gets an empty one, and then
    // there is one for each request the test expects; all carry the same points and differ in
    // their depths. When the list is used up, the next request fails, which tests use to provoke a
    // refusal.
    g_navMotor.contexts.push_back({});
    for (const auto& d : depthsPerRequest) g_navMotor.contexts.push_back({points, d});
    g_navMotor.nextContext = 1;
    s_pContourAddr = g_navMotor.context(0);
    s_tFTCData.s32FtcType = 1;
  }
};

// Lake-chart points are in micro-degrees with longitude in x: 10000200,45000150 is 10.0002 east,
// 45.00015 north. Both values rise from point to point, so a reversed order shows at once.
const std::vector<POINT> kLakePoints = {{10000000, 45000000}, {10000100, 45000050}, {10000200, 45000150}};

TEST_F(NavVectroLake, AStartHandsTheMicroDegreesToTheMotorAndOneShallowPointRaisesTheAlarm) {
  // Depths are in tenths of a foot and the limit is 5 ft. Of 60, 49 and 70 the middle one is 4.9
  // ft, and that single point is enough for the alarm.
  Pick(kLakePoints, {{60, 49, 70}});
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_START_1, nullptr);
  EXPECT_EQ(g_navMotor.count("request 1"), 1u);
  EXPECT_EQ(g_navMotor.count("follow 3 10000000,45000000 10000100,45000050 10000200,45000150"), 1u);
  EXPECT_EQ(g_navMotor.count("clear 0"), 1u);  // the pick context is released
  EXPECT_EQ(g_navMotor.count("highlight 1"), 1u);
  // The start passes from the pick to the followed contour: context 0 is released and forgotten,
  // and context 1, returned by the request, takes its place in s_tFTCTrack.
  EXPECT_EQ(s_pContourAddr, nullptr);
  EXPECT_EQ(s_tFTCTrack.pVectroStructAddr, g_navMotor.context(1));
  EXPECT_EQ(s_alarms(), std::vector<std::string>{kSet});
  // The track in Mercator metres.
  const POINT m = s_mm(45.00015, 10.0002);
  // The motor gets micro-degrees, while the navigation copy of the track is kept in metres. One
  // metre is allowed for rounding to whole coordinates.
  EXPECT_NEAR(s_tContourRovelo.aTrackPoints[2].x, m.x, 1);
  EXPECT_NEAR(s_tContourRovelo.aTrackPoints[2].y, m.y, 1);
  // The name is exactly 12 characters long and is compared by length, so the check does not depend
  // on a terminator after it.
  EXPECT_EQ(std::string(s_tContourRovelo.tHeader.sName, 12), "CONTOUR ROVL");
  EXPECT_EQ(g_navTask.count("sema 100"), 1u);
  // The mark stays set until the motor reports the start of the contour; that notification clears
  // it.
  EXPECT_TRUE(s_tFTCTrack.bInitiatedByMe);
}

TEST_F(NavVectroLake, DepthsOfFiveFeetClearTheAlarmAndAnOffsetLeavesIt) {
  // The first list has nothing below 50, so 5.0 ft itself counts as deep enough. The second is 1
  // ft throughout and would raise the alarm if an offset request checked depths.
  Pick(kLakePoints, {{50, 50, 51}, {10, 10, 10}});
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_START_2, nullptr);
  EXPECT_EQ(s_alarms(), std::vector<std::string>{kClear});
  // The caller of T_NAV_VECTRO_bFollowContour has to hold the lake-chart lock around the call; the
  // command path did so for the start above.
  L_MUTEX_LockWait(RES_QSV_YvIMAGE);
  EXPECT_TRUE(T_NAV_VECTRO_bFollowContour(s_tFTCTrack.pVectroStructAddr, 5, 2.0f));
  L_MUTEX_Unlock(RES_QSV_YvIMAGE);
  // An empty list means neither a set nor a clear was posted, so an alarm that is already showing
  // would stay as it is.
  EXPECT_TRUE(s_alarms().empty());
  EXPECT_EQ(g_navMotor.count("request 5"), 1u);
}

// Needs three contexts: one for the start and one for each reversal. The points for the motor
// change their order with each reversal, while the track in metres does not.
TEST_F(NavVectroLake, ReversingTwiceHandsThePointsOverInTheirFirstOrder) {
  Pick(kLakePoints, {{60, 60, 60}, {60, 60, 60}, {60, 60, 60}});
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_START_1, nullptr);
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_REVERSE, nullptr);
  EXPECT_TRUE(s_tFTCTrack.bReverseFTCData);
  // The point that came last, 10000200, now leads. The second reversal has to undo this exactly
  // and not just set the flag back.
  EXPECT_EQ(s_tFTCTrack.astCtrPoints[0].x, 10000200);
  EXPECT_EQ(s_tFTCTrack.astCtrPoints[2].x, 10000000);
  // The metre track stays in track order.
  EXPECT_LT(s_tContourRovelo.aTrackPoints[0].x, s_tContourRovelo.aTrackPoints[2].x);
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_REVERSE, nullptr);
  EXPECT_FALSE(s_tFTCTrack.bReverseFTCData);
  EXPECT_EQ(s_tFTCTrack.astCtrPoints[0].x, 10000000);
  EXPECT_EQ(s_tFTCTrack.astCtrPoints[0].y, 45000000);
  EXPECT_EQ(g_navMotor.count("follow"), 1u);  // reversing sends nothing
  EXPECT_EQ(g_navMotor.count("clear 1"), 1u);  // each new context replaces the one followed
  EXPECT_EQ(g_navMotor.count("clear 2"), 1u);
}

TEST_F(NavVectroLake, RefusedRequestsAnswerTheBadClick) {
  Pick(kLakePoints, {});
  // The request now gives no new context to follow, so the start fails after the pick has been
  // used. The pick is still released, and the motor receives no points.
  g_navMotor.requestSame = true;
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_START_1, nullptr);
  EXPECT_EQ(g_navTask.count("sema 101"), 1u);
  EXPECT_EQ(g_navMotor.count("clear 0"), 1u);
  EXPECT_EQ(g_navMotor.count("follow"), 0u);
  // Extend and reverse without a followed context: a log line only.
  s_pContourAddr = nullptr;
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_EXTEND, nullptr);
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_REVERSE, nullptr);
  // The one request is that of the failed start; extend and reverse stopped before asking for a
  // context.
  EXPECT_EQ(g_navMotor.count("request"), 1u);
}

// Answering No takes the alarm down in both cases. The motor is stopped, and IPRP set to FALSE,
// just in mode 9; in mode 3 it is doing something else, which a refused contour must not
// interrupt.
TEST_F(NavVectroLake, NoOnTheAlarmStopsAContourFollowingMotor) {
  struct Case {
    U32 mode;
    size_t stops;
  };
  for (const Case c : {Case{9, 1}, Case{3, 0}}) {
    SetUp();
    H_DATABASE_bUpdateValueU32(FCID("IPMD"), c.mode, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("IPRP"), TRUE, 2);
    T_NAV_VECTRO_vCancelFTCNavReqFromUser();
    EXPECT_EQ(s_alarms(), std::vector<std::string>{kClear});
    EXPECT_EQ(g_navMotor.count("stop"), c.stops);
    BOOLEAN b = TRUE;
    H_DATABASE_bFetchBoolean(FCID("IPRP"), &b, nullptr, nullptr);
    EXPECT_EQ(b, c.stops == 0 ? TRUE : FALSE);
  }
}

// A setting notice as the store sends it.
void s_notice(const char (&id)[5], float f, BOOLEAN bValid) {
  // The message goes straight to the handler and the database is not written. A value read back
  // afterwards with s_float() was therefore put there by the module or by an earlier step of the
  // test. The fields not set here stay zero.
  MESSAGE_NEW_DATA m = {};
  m.FourCharId = FCID(id);
  // A notice with bValid TRUE carries a new value. One with FALSE says that the value has expired,
  // which the offset code takes as the sign that the slider has come to rest.
  m.dbValue.fVal = f;
  m.bValid = bValid;
  T_NAV_vHandleNewData(&m);
}

float s_float(const char (&id)[5]) {
  // Starts at -1, which none of the tests expect, so a missing entry is not mistaken for a stored
  // 0.
  float f = -1.0f;
  H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr);
  return f;
}

TEST_F(NavVectroLake, TheSelectionImageShowsThePicksDirections) {
  Pick(kLakePoints, {});
  // Nine bytes are the eight characters and their terminator.
  std::memcpy(s_tFTCData.sSoundmeshVectroPath, "CARD0001", 9);
  T_NAV_vHandleGoTo_ShowFollowContour();
  // The whole list is compared because the order matters: the card's path has to be set before the
  // image is selected from it, and the redraw comes last so that it shows the result.
  const std::vector<std::string> want = {"path CARD0001", "selimage 0 255,124,82,0 0,255,255,0 1 0", "rerender"};
  EXPECT_EQ(g_navMotor.calls, want);
  EXPECT_TRUE(s_bChartRefreshReqd);
}

TEST_F(NavVectroLake, LeavingTheMenuReleasesThePickAndRestoresTheFollowedContour) {
  struct Case {
    bool pick, refresh, inMenu, navigating;
    std::vector<std::string> calls;
    float ipfo;  // 7 when it is left alone
  };
  // The offset 4.5 returns to IPFO whenever there was a pick and the motor is navigating, even
  // without a redraw, as the third case shows. The followed contour's highlight returns when a
  // refresh is due as well. The path is set before each of the two chart calls, hence twice in the
  // first case.
  const Case cases[] = {
      {true, true, false, true, {"path CARD0001", "clear 0", "path CARD0001", "highlight 1", "rerender"}, 4.5f},
      {true, true, true, false, {"path CARD0001", "clear 0", "rerender"}, 7.0f},
      {true, false, false, true, {"path CARD0001", "clear 0"}, 4.5f},
      {false, true, false, true, {}, 7.0f},  // no pick: only the selection is forgotten
  };
  for (const Case& c : cases) {
    SetUp();
    Pick(kLakePoints, {{60, 60, 60}});  // context 1 stands for the contour followed
    if (!c.pick) s_pContourAddr = nullptr;
    std::memcpy(s_tFTCData.sSoundmeshVectroPath, "CARD0001", 9);
    s_tFTCTrack.pVectroStructAddr = g_navMotor.context(1);
    s_tFTCTrack.fCtrOffsetInMeters = 4.5f;
    // From here on each piece of selection state gets a value other than its resting one. Without
    // that, the checks after the call would pass even if nothing had been reset.
    s_bChartRefreshReqd = c.refresh ? TRUE : FALSE;
    s_bInGoToContourMenu = c.inMenu ? TRUE : FALSE;
    H_DATABASE_bUpdateValueBoolean(FCID("IPNO"), c.navigating ? TRUE : FALSE, 2);
    H_DATABASE_bUpdateValueFloat(FCID("IPFO"), 7.0f, 2);
    s_tFtcSMXCandidate1.nTrackPoints = 3;
    s_tFtcSMXCandidate2.nTrackPoints = 4;
    s32SoundmeshSelectedContour = 2;
    s_CurrentFTCType = 1;
    s_CurrentContourLineType = 4;
    T_NAV_vClearContour();
    EXPECT_EQ(g_navMotor.calls, c.calls) << c.pick << c.refresh << c.inMenu << c.navigating;
    EXPECT_EQ(s_float("IPFO"), c.ipfo);
    EXPECT_EQ(s_pContourAddr, nullptr);
    EXPECT_EQ(s_tFTCData.s32FtcType, 0);
    EXPECT_EQ(s_CurrentFTCType, 0);
    EXPECT_EQ(s32SoundmeshSelectedContour, 0);
    EXPECT_EQ(s_tFtcSMXCandidate1.nTrackPoints + s_tFtcSMXCandidate2.nTrackPoints, 0);
    EXPECT_EQ(s_CurrentContourLineType, 0);
    EXPECT_FALSE(s_bChartRefreshReqd);
    EXPECT_FALSE(s_bInGoToContourMenu);
  }
}

// IPFO is what the slider shows and IPOT is the target the motor side works towards. The first is
// copied into the second while a context is being followed; an open pick alone is not enough.
TEST_F(NavVectroLake, TheOffsetSliderSetsTheTargetOnlyWhileAContourIsFollowed) {
  Pick(kLakePoints, {{60, 60, 60}});
  H_DATABASE_bUpdateValueFloat(FCID("IPOT"), 0.0f, 2);
  s_notice("IPFO", 10.0f, TRUE);  // the pick is not started yet
  EXPECT_EQ(s_float("IPOT"), 0.0f);
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_START_1, nullptr);
  s_notice("IPFO", 10.0f, TRUE);
  EXPECT_EQ(s_float("IPOT"), 10.0f);
  s_tFTCTrack.pVectroStructAddr = nullptr;  // no longer followed
  s_notice("IPFO", 12.0f, TRUE);
  EXPECT_EQ(s_float("IPOT"), 10.0f);
}

// Follows an offset through its stages: a moving slider cancels what is pending, a resting one
// builds the track, and three timer ticks later the depths are checked and the points are sent.
TEST_F(NavVectroLake, TheRestingOffsetBuildsTheTrackAndTheTickHandsItOver) {
  Pick(kLakePoints, {{60, 60, 60}, {60, 49, 60}});
  // The flag has to be in place before the start; a later offset of 10 then goes out as -10.
  s_anDeeperFlag[0] = -1;
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_START_1, nullptr);
  // The start posted its own alarm message and its own calls. Both lists are emptied so that what
  // follows counts from zero.
  s_alarms();
  g_navMotor.calls.clear();
  // A valid target cancels what is pending; its expiry builds the offset track.
  s_nOffsetRoveloTimeout = 2;
  s_notice("IPOT", 10.0f, TRUE);
  EXPECT_EQ(s_nOffsetRoveloTimeout, -1);
  EXPECT_EQ(g_navMotor.count("request"), 0u);
  s_notice("IPOT", 10.0f, FALSE);
  EXPECT_EQ(g_navMotor.count("request 5"), 1u);
  EXPECT_EQ(g_navMotor.lastOffset, -10.0);  // the deeper side's sign
  EXPECT_EQ(s_tFTCTrack.fCtrOffsetInMeters, 10.0f);
  EXPECT_EQ(s_nOffsetRoveloTimeout, 3);
  EXPECT_TRUE(s_alarms().empty());  // an offset build leaves the alarm
  // The same offset again builds nothing.
  s_notice("IPOT", 10.0f, FALSE);
  // The count is still one: a target equal to the offset in force needs no new context.
  EXPECT_EQ(g_navMotor.count("request"), 1u);
  // Three ticks later the depths are checked and the offset points go to the motor.
  for (int i = 0; i < 2; i++) T_NAV_vHandleUpdateTimer();
  EXPECT_EQ(g_navMotor.count("offset"), 0u);
  T_NAV_vHandleUpdateTimer();
  EXPECT_EQ(g_navMotor.calls.back(), "offset 3");
  // The offset track's context holds a depth of 49, which is 4.9 ft. The alarm comes at the
  // hand-over and not at the build, so a track that is replaced before its time is up does not
  // raise one.
  EXPECT_EQ(s_alarms(), std::vector<std::string>{kSet});
  EXPECT_EQ(s_nOffsetRoveloTimeout, 0);
  // A refused build puts the slider back to the offset in force.
  s_notice("IPOT", 20.0f, FALSE);
  EXPECT_EQ(g_navMotor.count("request 5"), 2u);
  EXPECT_EQ(s_tFTCTrack.fCtrOffsetInMeters, 10.0f);
  EXPECT_EQ(s_float("IPFO"), 10.0f);
  // -1 means nothing is pending. A refused build must not start the countdown, or the old points
  // would be sent once more.
  EXPECT_EQ(s_nOffsetRoveloTimeout, -1);
}

TEST_F(NavVectroLake, TheLakeLevelChecksTheFollowedContourAgain) {
  // Without a followed contour the level is only kept (the live-chart check adds it).
  s_notice("SCLO", 0.5f, TRUE);
  EXPECT_EQ(s_fSFWaterLevelOffset, 0.5f);
  EXPECT_TRUE(g_navMotor.calls.empty());
  EXPECT_TRUE(s_alarms().empty());
  struct Case {
    std::vector<int> depths;
    int pick;
    float level;
    std::string alarm, text;
  };
  // The level in metres is turned into whole feet, cut towards zero, and added to the picked
  // depth. 1 m is 3.28 ft: 12 + 3 = 15. -0.5 m is -1.64 ft: 12 - 1 = 11. -3 m is -9.84 ft: 2 - 9
  // is below zero and shows as 0. The alarm goes by the contour's own depths, so 49 raises it even
  // with a higher level.
  const Case cases[] = {
      {{60, 49}, 12, 1.0f, kSet, "contourtext 15 feet"},   // 1 m: 3 whole feet
      {{60, 50}, 12, -0.5f, kClear, "contourtext 11 feet"},
      {{}, 2, -3.0f, kClear, "contourtext 0 feet"},        // never below 0
  };
  for (const Case& c : cases) {
    SetUp();
    Pick(kLakePoints, {{60, 60, 60}});
    // The depths are exchanged in the context itself, as the notice reads the followed contour and
    // makes no new request.
    g_navMotor.contexts[1].depths = c.depths;
    s_tFTCTrack.pVectroStructAddr = g_navMotor.context(1);
    s_pContourAddr = nullptr;
    s_tFTCTrack.nPickDepthActual = c.pick;
    s_notice("SCLO", c.level, TRUE);
    EXPECT_EQ(s_alarms(), std::vector<std::string>{c.alarm}) << c.level;
    EXPECT_EQ(g_navMotor.calls, std::vector<std::string>{c.text}) << c.level;
  }
}

TEST_F(NavVectroLake, TheHandOverWithoutAFollowedContourSendsNothing) {
  // A lake-chart type is set but no context is followed. The hand-over has to notice that by
  // itself, since a tick can still arrive after the contour has gone.
  s_tFTCData.s32FtcType = 1;
  T_NAV_VECTRO_vHandOverOffset();
  EXPECT_TRUE(g_navMotor.calls.empty());
  EXPECT_TRUE(s_alarms().empty());
}

TEST_F(NavVectro, TheExtensionStartsFromTheTargetsNextPoint) {
  struct Case {
    U32 t, n;
    BOOLEAN reversed;
    int want;
  };
  // Forwards the answer is t + 1, held to the last index: 0 gives 1, and 4 gives 5, cut to 4.
  // Reversed it is n - t, held the same way: 1 gives 4, 4 gives 1, and 0 gives 5, cut to 4. A
  // stale index goes to the last point directly; cutting 70000 to 4 first and then reversing would
  // give 1.
  const Case cases[] = {
      {0, 5, FALSE, 1}, {4, 5, FALSE, 4},  // the last point starts from itself
      {9, 5, FALSE, 4}, {70000, 5, TRUE, 4},  // a stale index takes the last point
      {0, 5, TRUE, 4},  {1, 5, TRUE, 4},   {4, 5, TRUE, 1},
      {0, 0, FALSE, -1},  // an empty track extends nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(T_NAV_VECTRO_nExtensionIndex(c.t, c.n, c.reversed), c.want) << c.t << " " << c.n << " " << c.reversed;
}

// ---- Live-chart contours

class NavVectroLive : public NavVectro {
 protected:
  // Section A of n points along the equator from longitude 10, each dLonStep apart.
  void SectionA(int n, double dLonStep) {
    // Calling this again replaces the section. A test uses that to start on one section and then
    // offer another for the extension.
    g_navMotor.trace.s32FTCPointsA = n;
    for (int i = 0; i < n; i++) {
      g_navMotor.trace.dLatA[i] = 0.0;
      g_navMotor.trace.dLonA[i] = 10.0 + i * dLonStep;
    }
  }
};

TEST_F(NavVectroLive, EastWestSectionsAreMeasuredAlongTheirCourse) {
  // 30 m east at the equator: 98.4 ft; measured by latitude alone it would be 0.
  const double d30 = 30.0 / 111319.49;
  const double lat[] = {0.0, 0.0}, lon[] = {10.0, 10.0 + d30};
  EXPECT_NEAR(T_NAV_VECTRO_dSectionLength(lat, lon, 2) * 3.28084, 98.4, 0.5);

  s_tFTCData.s32FtcType = 2;
  // The points lie at 976.5625, 1953.125 and 2929.6875 micro-degrees from the first and are cut to
  // 976, 1953 and 2929; rounding would give 977 and 2930. A power of two has no binary rounding
  // error, so the result is certain.
  SectionA(4, 0.0009765625);  // 2^-10 degrees: exact micro-degrees 976.5625 apart
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_START_1, nullptr);
  EXPECT_EQ(g_navMotor.count("livemove 1 1"), 1u);
  ASSERT_EQ(g_navMotor.count("follow 4 10000000,0 10000976,0 10001953,0 10002929,0"), 1u);
  // A 30 m section extends.
  SectionA(2, d30);
  // The motor is heading for index 3, the last of the four points, and the extension continues
  // from there. The 30 m section is well above the 15 ft below which extending ends.
  g_navMotor.targetIndex = 3;
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_EXTEND, nullptr);
  EXPECT_EQ(g_navMotor.count("liveextend 1"), 1u);
  EXPECT_EQ(g_navMotor.count("extend 2"), 1u);
  EXPECT_FALSE(s_bSoundmeshLastContourSeg);
}

// A traced section of less than 15 ft is taken as the end of the contour. The flag then blocks
// further tracing, so the motor's repeated extend requests do not run the mapper again for
// nothing.
TEST_F(NavVectroLive, AShortSectionEndsTheExtending) {
  s_tFTCData.s32FtcType = 2;
  SectionA(5, 0.0005);
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_START_1, nullptr);
  SectionA(2, 3.0 / 111319.49);  // 3 m: under 15 ft
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_EXTEND, nullptr);
  EXPECT_TRUE(s_bSoundmeshLastContourSeg);
  // A count goes by how the recorded call begins: the "liveextend" that did take place is not
  // counted as "extend", so nothing was sent to the motor.
  EXPECT_EQ(g_navMotor.count("extend"), 0u);
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_EXTEND, nullptr);
  EXPECT_EQ(g_navMotor.count("liveextend"), 1u);  // refused without tracing
}

TEST_F(NavVectroLive, AnOffsetMovesALiveChartContourWhateverTheLastLakePickFound) {
  // The deeper-side flags a lake-chart pick left behind (none yet, or the other side) play no
  // part: the live mapper gets the offset as set.
  for (const int deeper : {0, -1, 1}) {
    SetUp();
    s_anDeeperFlag[0] = deeper;
    s_tFTCData.s32FtcType = 2;
    SectionA(4, 0.001);
    NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_START_1, nullptr);
    // The target is given in the database's internal distance unit, hence the conversion. FALSE
    // marks the value as rested, so the contour is built at once. The recorded call ends in 2,
    // positive for all three flags.
    T_NAV_VECTRO_vOnOffsetTarget(static_cast<float>(dConvertToInternal(2.0, D_DISTANCE, U_METRES)), FALSE);
    EXPECT_EQ(g_navMotor.count("livemove 1 1 2"), 1u) << deeper;
    EXPECT_EQ(s_tFTCTrack.nOffsetSign, 1) << deeper;
  }
}

TEST_F(NavVectroLive, TheLiveChartsMinimumDepthRaisesTheAlarm) {
  struct Case {
    bool known;
    float depth, level;
    const std::string& want;
  };
  // The limit of 5 ft is compared with the depth plus the water level: 1.5 m is 4.92 ft and raises
  // the alarm, while 1.5 + 0.1 = 1.6 m is 5.25 ft and clears it. An unknown minimum counts as no
  // shallow place, although its value reads 0.
  const Case cases[] = {{true, 1.5f, 0.0f, kSet}, {true, 1.5f, 0.1f, kClear}, {false, 0.0f, 0.0f, kClear}};
  for (const Case& c : cases) {
    SetUp();
    s_tFTCData.s32FtcType = 2;
    SectionA(3, 0.0005);
    g_navMotor.minDepthKnown = c.known;
    g_navMotor.minDepth = c.depth;
    s_fSFWaterLevelOffset = c.level;
    NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_START_1, nullptr);
    EXPECT_EQ(s_alarms(), std::vector<std::string>{c.want});
  }
}

TEST_F(NavVectroLive, TheCardOpenAndTheBuildTakeBothLocksInOneOrder) {
  // The chart task's card-open reaction and the navigation task's build run side by side; both
  // take the lake-chart lock outside the navigation data lock.
  s_tFTCData.s32FtcType = 2;
  SectionA(4, 0.001);
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_START_1, nullptr);
  // Any address other than null will do here. It is not a real context, so it is taken out again
  // at the end of the test, before the fixture resets the module.
  s_tFTCTrack.pVectroStructAddr = &s_tFTCTrack;  // a followed context for the reaction to find
  H_DATABASE_bUpdateValueU32(FCID("IPMD"), 3, 2);
  constexpr int kRounds = 300;
  // The counters are shared pointers captured by value. If the threads hang they are detached and
  // outlive this function, and counters on its stack would then be gone while still in use.
  auto cardRounds = std::make_shared<std::atomic<int>>(0);
  auto buildRounds = std::make_shared<std::atomic<int>>(0);
  std::thread card([cardRounds] {
    for (int i = 0; i < kRounds; i++) {
      T_NAV_VECTRO_vOnShoalcraftCardOpen();
      ++*cardRounds;
    }
  });
  std::thread build([buildRounds] {
    for (int i = 0; i < kRounds; i++) {
      // The same order as in the navigation task: the lake-chart lock first, then the navigation
      // data lock inside the build. The context is null because a live-chart contour has none.
      L_MUTEX_LockWait(RES_QSV_YvIMAGE);
      T_NAV_VECTRO_bFollowContour(nullptr, 6, 0.0f);
      L_MUTEX_Unlock(RES_QSV_YvIMAGE);
      ++*buildRounds;
    }
  });
  const bool bDone = TEST_WaitFor("both threads finish", [&] { return *cardRounds == kRounds && *buildRounds == kRounds; },
                                  60000);
  EXPECT_TRUE(bDone);
  // Deadlocked threads cannot be joined: join() would wait for ever and hide the failure.
  // Detaching lets the test end and report it.
  if (!bDone) {
    card.detach();
    build.detach();
    return;
  }
  card.join();
  build.join();
  s_tFTCTrack.pVectroStructAddr = nullptr;
  while (void* p = L_MBOX_Receive(M_ALARM)) H_MEMORY_vDumpMail(p);
}

// ---- Motor notifications

TEST_F(NavVectro, NotifiedContourTracksBecomeTheNavigationCopy) {
  s_boat(POINT{1234, 5678});
  ROVELO* r = NAV_MOTOR_pNewRovelo({{10, 10}, {20, 30}});
  // A leftover index that lies beyond the two points. The start has to put the target back to the
  // first point.
  r->tHeader.u32ClosestTP = 7;
  s_tFTCTrack.bInitiatedByMe = TRUE;
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_NOTIFY_START, r);
  // The posted record itself is held, not a copy. The module is responsible for it from here on
  // and releases it when another record or the end arrives.
  ASSERT_EQ(s_tNavRoveloData.pRovelo, r);
  EXPECT_EQ(s_tNavRoveloData.eRovlType, ROVELO_TYPE_FTC);
  EXPECT_TRUE(s_tNavRoveloData.bValidBoatPos);
  // The boat's place at the start of the section is kept beside the track. It comes from the
  // database, so it is marked valid only if there was a position.
  EXPECT_EQ(s_tNavRoveloData.ptBoatAtFTCSegStart.x, 1234);
  EXPECT_EQ(r->tHeader.u32ClosestTP, 0u);
  EXPECT_EQ(r->tHeader.u32Color, 19u);
  EXPECT_EQ(r->tHeader.ptUpperRight.y, 30);
  EXPECT_FALSE(s_tFTCTrack.bInitiatedByMe);
  // A new offset replaces the record (the old one released: ASan sees no leak).
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_NOTIFY_NEW_OFFSET, NAV_MOTOR_pNewRovelo({{1, 1}}));
  EXPECT_NE(s_tNavRoveloData.pRovelo, nullptr);
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_NOTIFY_END, nullptr);
  EXPECT_EQ(s_tNavRoveloData.pRovelo, nullptr);
  EXPECT_EQ(s_tFTCData.s32FtcType, 0);
}

// ---- Circles

class NavVectroCircle : public NavVectro {
 protected:
  POINT centre = s_mm(45.0, 10.0);
  // Prepares everything a circle needs: the boat, which sets the starting index, a heading,
  // without which nothing is computed, and the centre. The points themselves come from
  // T_NAV_bUpdateCircleModeRaidus, which the tests call afterwards.
  void Plan(double radius, POINT boat) {
    s_boat(boat);
    H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 0.0f, 2);
    H_DATABASE_bUpdateValueFloat(FCID("SPCR"), static_cast<float>(radius), 2);
    POINT c = centre;
    T_NAV_bInitializeCircleMode(&c);
  }
};

TEST_F(NavVectroCircle, TheDestinationOnTheSphere) {
  double la = 0, lo = 0;
  vFromPointDistanceAndBearing(0.0, 0.0, 1000.0, 0.0, &la, &lo);
  // 1000 m north is 0.0089828 degrees, or about 111324 m to the degree. At 60 degrees north a
  // degree of longitude is half as long, so 1000 m east takes twice that, 0.0179656. The latitude
  // drops a little there, as a great circle that leaves due east bends towards the equator.
  EXPECT_NEAR(la, 0.00898279933943848, 1e-12);
  EXPECT_NEAR(lo, 0.0, 1e-12);
  vFromPointDistanceAndBearing(60.0, 0.0, 1000.0, 90.0, &la, &lo);
  EXPECT_NEAR(la, 59.999998780360755, 1e-10);
  EXPECT_NEAR(lo, 0.01796559823728637, 1e-10);
}

TEST_F(NavVectroCircle, TheStepAndTheNavigationPointsFollowTheRadius) {
  struct Case {
    double radius;
    BOOLEAN computed;
    int step, points, lastOffset;
  };
  // The radius has to be above 1 m. The steps match 3 m of arc cut to whole degrees: 3 / 30 is 0.1
  // radian or 5.73 degrees, giving 5. One lap and a step would take 62 points for step 6 and 74
  // for step 5, so both stop at 60, and the last point is at 59 x 6 = 354 and 59 x 5 = 295.
  const Case cases[] = {{1.0, FALSE, 0, 0, 0},
                        {1.01, TRUE, 170, 4, 510},  // one lap and a step: 0, 170, 340, 510
                        {28.6, TRUE, 6, 60, 354},
                        {30.0, TRUE, 5, 60, 295}};
  for (const Case& c : cases) {
    SetUp();
    Plan(c.radius, POINT{centre.x, centre.y + 5000});
    Circle_Mode_Data& p = CircleModePlanning;
    EXPECT_EQ(T_NAV_bUpdateCircleModeRaidus(c.radius, TRUE, &p, TRUE), c.computed) << c.radius;
    if (!c.computed) {
      EXPECT_EQ(p.s32CircleDirectionRight, 0);
      continue;
    }
    EXPECT_EQ(p.s32CircleModeStepInDegree, c.step) << c.radius;
    // The two direction fields hold the number of navigation points for each way round, not an
    // angle or a flag. The refused radius above leaves them at 0.
    EXPECT_EQ(p.s32CircleDirectionRight, c.points) << c.radius;
    EXPECT_EQ(p.s32CircleDirectionLeft, c.points) << c.radius;
    EXPECT_EQ(p.s32CircleCurrentIndex, 0);  // the boat lies north
    // Clockwise point k is the circle point at k x step; counter-clockwise at 360 - k x step.
    const int k = c.points - 1;
    // T_NAV_ptCirclePoint takes offsets outside one turn: for the smallest circle the last
    // clockwise point is asked for at 510 and its counterpart at 360 - 510 = -150.
    EXPECT_EQ(p.astCircleModeRightNavigationPointsMM[k].x, T_NAV_ptCirclePoint(&p, c.lastOffset).x);
    EXPECT_EQ(p.astCircleModeLeftNavigationPointsMM[k].x, T_NAV_ptCirclePoint(&p, 360 - c.lastOffset).x);
    // Candidate line 2 rises from the current index, line 1 falls.
    EXPECT_EQ(s_tFtcSMXCandidate2.nTrackPoints, 180);
    EXPECT_EQ(s_tFtcSMXCandidate2.FTCTrackPoints[1].x, T_NAV_ptCirclePoint(&p, 1).x);
    EXPECT_EQ(s_tFtcSMXCandidate1.FTCTrackPoints[1].x, T_NAV_ptCirclePoint(&p, 359).x);
    EXPECT_EQ(g_navMotor.count("rerender"), 1u);
  }
}

TEST_F(NavVectroCircle, TheCurrentIndexIsThePointNearestTheBoat) {
  Plan(30.0, POINT{centre.x + 5000, centre.y});
  ASSERT_TRUE(T_NAV_bUpdateCircleModeRaidus(30.0, FALSE, &CircleModePlanning, TRUE));
  // The index counts degrees clockwise from north, so a boat due east of the centre is nearest to
  // 90.
  EXPECT_EQ(CircleModePlanning.s32CircleCurrentIndex, 90);
  // A circle point: 30 m north of the centre.
  const POINT n = T_NAV_ptCirclePoint(&CircleModePlanning, 0);
  EXPECT_NEAR(n.x, centre.x, 1);
  // Mercator metres are stretched by 1 / cos(latitude): 30 m on the ground are about 42.4 units at
  // 45 degrees. A circle drawn with plain 30 would be too small on the water.
  EXPECT_NEAR(n.y - centre.y, 30.0 / std::cos(45.0 * M_PI / 180.0), 1.0);
  // Without a heading nothing is computed.
  H_DATABASE_vDeleteEntry(FCID("IHDG"));
  EXPECT_FALSE(T_NAV_bUpdateCircleModeRaidus(30.0, FALSE, &CircleModePlanning, TRUE));
}

TEST_F(NavVectroCircle, AStartSendsTheCounterClockwisePointsAndThePattern) {
  Plan(30.0, POINT{centre.x, centre.y + 5000});
  ASSERT_TRUE(T_NAV_bUpdateCircleModeRaidus(30.0, TRUE, &CircleModePlanning, TRUE));
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_START_1, nullptr);
  EXPECT_TRUE(T_NAV_bIsFTCCircleMode());
  EXPECT_EQ(g_navMotor.count("pattern"), 1u);
  // The blank after 60 belongs to the search text; without it a longer number beginning with 60
  // would match too.
  ASSERT_EQ(g_navMotor.count("follow 60 "), 1u);
  // The first start goes counter-clockwise, recorded as -1.
  EXPECT_EQ(s32CircleCurrentDirection, -1);
  float f = 0;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SPCN"), &f, nullptr, nullptr));
  EXPECT_FLOAT_EQ(f, 30.0f);
  // One point for each degree from 0 to 360; the last repeats the first, so the drawn circle
  // closes.
  EXPECT_EQ(tFtcSMXSelectedContour.nTrackPoints, 361);
  S32 dir, start, passed;
  U32 radius;
  POINT c;
  ASSERT_TRUE(T_NAV_bPatternModeParams(&dir, &start, &passed, &radius, &c));
  EXPECT_EQ(dir, -1);
  EXPECT_EQ(start, 0);
  // The radius is reported in centimetres, 30 m as 3000. The start index is 0 because the boat
  // lies north of the centre.
  EXPECT_EQ(radius, 3000u);
  EXPECT_EQ(c.x, centre.x);
}

TEST_F(NavVectroCircle, ReportedPatternsOutsideTheirBoundsAreRefused) {
  struct Case {
    S32 start;
    double radius;
    int cx, cy;
    bool taken;
    U32 cm;
  };
  // The start has to be from 0 to 359, and the radius finite and above 1 m; 1.019 m is taken and
  // cut to 101 cm. Mercator coordinates reach about 20037508 m from the origin, so a centre at
  // 30000000 is outside the world.
  const Case cases[] = {
      {10, 30.48, 1000, 2000, true, 3048},  {359, 30.48, 1000, 2000, true, 3048}, {0, 1.019, 1000, 2000, true, 101},
      {-1, 30.48, 1000, 2000, false, 0},    {360, 30.48, 1000, 2000, false, 0},   {5, 1.0, 1000, 2000, false, 0},
      {5, NAN, 1000, 2000, false, 0},       {5, INFINITY, 1000, 2000, false, 0},  {5, -4.0, 1000, 2000, false, 0},
      {5, 30.0, 30000000, 2000, false, 0},  {5, 30.0, 1000, -30000000, false, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(T_NAV_bUpdateNetworkPatternMode(0, 1, c.start, 40, c.radius, c.cx, c.cy) ? true : false, c.taken)
        << c.start << " " << c.radius << " " << c.cx << " " << c.cy;
    EXPECT_EQ(T_NAV_bIsFTCCircleMode() ? true : false, c.taken);
    float f = 0;
    // SPCN exists only after a pattern was taken. A refused report must not leave a radius behind
    // that the screen would show as a followed circle.
    EXPECT_EQ(H_DATABASE_bFetchFloat(FCID("SPCN"), &f, nullptr, nullptr) ? true : false, c.taken);
    if (!c.taken) continue;
    S32 dir, start, passed;
    U32 radius;
    POINT centreOut;
    ASSERT_TRUE(T_NAV_bPatternModeParams(&dir, &start, &passed, &radius, &centreOut));
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(passed, 40);
    EXPECT_EQ(radius, c.cm);  // whole centimetres
    EXPECT_EQ(centreOut.x, c.cx);
  }
}

TEST_F(NavVectroCircle, APatternWhileALakeChartContourIsFollowedIsIgnored) {
  s_tFTCData.s32FtcType = 1;
  EXPECT_FALSE(T_NAV_bUpdateNetworkPatternMode(0, 1, 10, 0, 30.0, 1000, 2000));
  // The followed contour comes first: the report must not turn the type from 1 into a circle.
  EXPECT_EQ(s_tFTCData.s32FtcType, 1);
  EXPECT_FALSE(T_NAV_bIsFTCCircleMode());
}

TEST_F(NavVectroCircle, TheFollowedCirclesRadiusBecomesTheOffsetTarget) {
  // Not while no circle is followed.
  s_notice("SPCN", 40.0f, TRUE);
  EXPECT_EQ(g_navMotor.count("pattern"), 0u);
  Plan(30.0, POINT{centre.x, centre.y + 5000});
  ASSERT_TRUE(T_NAV_bUpdateCircleModeRaidus(30.0, TRUE, &CircleModePlanning, TRUE));
  NAV_MOTOR_vPost(NAV_VECTRO_FTC, NAV_QZ_FTC_START_1, nullptr);
  ASSERT_EQ(g_navMotor.count("follow 60 "), 1u);
  g_navMotor.calls.clear();
  // A NaN fails ordinary comparisons and could slip past a simple lower limit, and 1.0 is the
  // limit itself. Neither may change the radius or reach the motor.
  for (const float bad : {std::nanf(""), 1.0f}) {
    s_notice("SPCN", bad, TRUE);
    EXPECT_EQ(CircleModeNavigating.dCircleModeRadiusInMeter, 30.0);
  }
  EXPECT_TRUE(g_navMotor.calls.empty());
  s_notice("SPCN", 40.0f, TRUE);
  EXPECT_EQ(CircleModeNavigating.dCircleModeRadiusInMeter, 40.0);
  EXPECT_EQ(s_float("IPOT"), 40.0f);
  // The motor hears of the new pattern at once. The points follow later, after the radius has
  // rested, so dragging the slider does not rebuild the circle at each step.
  EXPECT_EQ(g_navMotor.calls, std::vector<std::string>{"pattern"});
  // Once the radius rests the followed circle is rebuilt; three ticks later the whole track goes
  // to the motor again.
  s_notice("IPOT", 40.0f, FALSE);
  EXPECT_EQ(s_nOffsetRoveloTimeout, 3);
  const POINT p0 = T_NAV_ptCirclePoint(&CircleModeNavigating, 0);
  // 40 m are about 56.6 Mercator units at 45 degrees; with the old radius it would be 42.4.
  EXPECT_NEAR(p0.y - centre.y, 40.0 / std::cos(45.0 * M_PI / 180.0), 1.0);  // Mercator metres at 45 degrees
  for (int i = 0; i < 3; i++) T_NAV_vHandleUpdateTimer();
  // The call list was emptied after the start, so this is a second hand-over. A circle is sent
  // whole as a track to follow and not as an offset of the old one.
  EXPECT_EQ(g_navMotor.count("follow 60 "), 1u);
  EXPECT_EQ(g_navMotor.count("offset"), 0u);
}

TEST_F(NavVectroCircle, ThePlannedRadiusRecomputesThePlannedCircle) {
  Plan(30.0, POINT{centre.x, centre.y + 5000});
  s_notice("SPCR", 28.6f, TRUE);
  // The radius passed through the database as a float, and 28.6 has no exact form, so it is
  // compared in that precision.
  EXPECT_FLOAT_EQ(static_cast<float>(CircleModePlanning.dCircleModeRadiusInMeter), 28.6f);
  EXPECT_EQ(CircleModePlanning.s32CircleModeStepInDegree, 6);
  EXPECT_EQ(s_tFtcSMXCandidate1.nTrackPoints, 180);
}

TEST_F(NavVectro, ThePointSelectionActions) {
  H_DATABASE_bUpdateValueBoolean(FCID("IPNE"), TRUE, 2);
  // The boat lies about 111 m south of the waypoints, near enough for the motor to accept a circle
  // around one of them.
  s_boat(s_mm(45.0, 10.0));
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 0.0f, 2);
  WAYPOINT wp = {};
  wp.u8Status = NAV_KIND_SAVED;
  wp.pt = s_mm(45.001, 10.0);
  const U16 plain = T_NAV_nAddWaypoint(&wp, TRUE);
  wp.u8Icon = VECTRO_KEEPFIX_ICON;
  // The second waypoint gets its own place. wp keeps that position, and the circle case further
  // down compares its centre with it.
  wp.pt.x += 100;
  const U16 hold = T_NAV_nAddWaypoint(&wp, TRUE);
  struct Case {
    U32 action;
    U32 type;
    U16 slot;
    std::string call;  // the navigation task's recorded call, "" none
    bool bad, circle;
  };
  // Action 1 goes to the point and action 2 circles it. The last number of the recorded call is 1
  // for a waypoint with the VECTRO_KEEPFIX_ICON and 0 for a plain one. Both actions refuse a route
  // or a recorded track, and action 3 does nothing here.
  const Case cases[] = {
      {1, TWR_POINT_TYPE_WPT, plain, "vectro goto " + std::to_string(plain) + " 0", false, false},
      {1, TWR_POINT_TYPE_WPT, hold, "vectro goto " + std::to_string(hold) + " 1", false, false},
      {2, TWR_POINT_TYPE_WPT, hold, "", false, true},
      {1, TWR_POINT_TYPE_ROUTE, 0, "", true, false},  // the motor takes waypoints only
      {2, TWR_POINT_TYPE_ROVELO, 0, "", true, false},
      {3, TWR_POINT_TYPE_WPT, plain, "", false, false},
  };
  for (const Case& c : cases) {
    g_navTask.calls.clear();
    // A circle planned in an earlier round would leave type 3 behind and make the check below pass
    // or fail for the wrong case.
    s_tFTCData.s32FtcType = 0;
    ST_POINT_TYPE_INDEX sel = {};
    sel.nIndex = c.slot;
    sel.nType = c.type;
    T_NAV_vGoToSelectedAction(c.action, &sel);
    EXPECT_EQ(g_navTask.count("vectro goto"), c.call.empty() ? 0u : 1u) << c.action << " " << c.type;
    if (!c.call.empty()) {
      EXPECT_EQ(g_navTask.count(c.call), 1u) << c.call;
    }
    EXPECT_EQ(g_navTask.count("sema 101"), c.bad ? 1u : 0u) << c.action << " " << c.type;
    EXPECT_EQ(s_tFTCData.s32FtcType == 3, c.circle) << c.action;
    if (c.circle) {
      EXPECT_EQ(CircleModePlanning.dCircleModelMMX, static_cast<double>(wp.pt.x));
    }
  }
  // Going to the point itself without a selection: the bad click of the go-to handling.
  g_navTask.calls.clear();
  T_NAV_vGoToSelectedAction(0, nullptr);
  EXPECT_EQ(g_navTask.count("sema 101"), 1u);
}

// Floating-menu items registered since the last call: "MENU/ITEM control priority".
struct FloatingItem {
  // The names are copied because the message is released after reading. The icons are kept as
  // addresses, since the tests compare which icon was used and not what it looks like.
  std::string where;
  int control;
  int priority;
  const ICON* icon;
  const ICON* second;  // selector, highlighted or confirm icon by the control
  BOOLEAN always, only;
  U32 choices;
  MENU_FUNCTION action;
};
std::vector<FloatingItem> s_floating(void) {
  std::vector<FloatingItem> out;
  for (void* p = L_MBOX_Receive(M_MENU); p != nullptr; p = L_MBOX_Receive(M_MENU)) {
    auto* g = static_cast<GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_REGISTER_FLOATING_MENU_ITEM) {
      auto* m = static_cast<MSG_ADD_MENU_ITEM*>(p);
      const MENU_DESCRIPTOR& d = m->descriptor;
      FloatingItem f = {std::string(m->pTabName[0]) + "/" + d.pMenuName[0], static_cast<int>(d.control),
                        static_cast<int>(d.menuPriority), m->pMenuIcon, nullptr, FALSE, FALSE, 0, nullptr};
      // Each kind of control keeps its icon and action in its own parameter block, so just the
      // block that belongs to the control is read. A kind without a branch leaves the second icon
      // and the action null.
      switch (d.control) {
        case M_ACTION:
          f.second = d.parameters.action.pSelectorIcon;
          f.action = d.parameters.action.pt2Function;
          break;
        case M_ACTION_EXT:
          f.second = d.parameters.actionExt.pMenuActiveIcon;
          f.action = d.parameters.actionExt.pt2Function;
          f.always = d.parameters.actionExt.bDispIconAlways;
          f.only = d.parameters.actionExt.bDispIconOnly;
          break;
        case M_SLIDER:
          f.second = d.parameters.slider.pSelectorIcon;
          break;
        case M_ANGLE_ADJUST:
          f.second = d.parameters.angleadjust.pChkIcon;
          break;
        case M_ACTION_LIST:
          f.second = d.parameters.actionList.pSelectorIcon;
          f.choices = d.parameters.actionList.numberChoices;
          break;
        default:
          break;
      }
      out.push_back(f);
    }
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

// The motor's floating menus registered as a person opens them: the contour pick's (a live-chart
// contour) and the circle's at the boat.
void s_openMotorMenus(void) {
  // The menus have to be watched before they open, or their registrations would be missed. The
  // circle also needs a position and a heading. The two menus are opened in this order, which the
  // expected table follows.
  NAV_TASK_DOUBLES_vWatchMenus();
  s_tFTCData.s32FtcType = 2;
  T_NAV_vHandleGoTo_ShowFollowContour();
  s_boat(s_mm(45.0, 10.0));
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 0.0f, 2);
  T_NAV_vSelectCircleAtVessel();
}

TEST_F(NavVectro, TheMotorsMenusCarryTheirIcons) {
  s_openMotorMenus();
  NAV_MOTOR_vPost(NAV_VECTRO_MENU, NAV_QZ_MENU_SHOW_AP_OFFSET, nullptr);
  struct Want {
    const char* where;
    int control, priority;
    const ICON *icon, *second;
    BOOLEAN always, only;
  };
  const Want wants[] = {
      {"Follow the Contour/Navigate to Start", M_ACTION_EXT, 827, &followTheContour1_icon,
       &followTheContour1_icon_over, TRUE, TRUE},
      {"Follow the Contour/Navigate to End", M_ACTION_EXT, 827, &followTheContour2_icon, &followTheContour2_icon_over,
       TRUE, TRUE},
      {"Follow the Contour/Contour Offset", M_SLIDER, 828, &ContourOffset_icon, nullptr, FALSE, FALSE},
      {"Circle/Clockwise", M_ACTION, 829, nullptr, &Pattern_Menu_Asset_Circle_Clockwise, FALSE, FALSE},
      {"Circle/Counterclockwise", M_ACTION, 829, nullptr, &Pattern_Menu_Asset_Circle_Counterclockwise, FALSE, FALSE},
      {"Circle/Radius", M_SLIDER, 830, &ContourOffset_icon, &Circle_Radius_Slider_Active_Asset, FALSE, FALSE},
      {"Navigate Rovelo/Adjust Direction", M_ANGLE_ADJUST, 719, nullptr, &Radar_Check_icon_B, FALSE, FALSE},
  };
  const std::vector<FloatingItem> items = s_floating();
  // The loop takes the wanted entry by the item's index, so a different number of items has to
  // stop the test before it reads past the table.
  ASSERT_EQ(items.size(), sizeof wants / sizeof wants[0]);
  for (size_t i = 0; i < items.size(); i++) {
    const Want& w = wants[i];
    const FloatingItem& f = items[i];
    EXPECT_EQ(f.where, w.where);
    EXPECT_EQ(f.control, w.control) << w.where;
    EXPECT_EQ(f.priority, w.priority) << w.where;
    EXPECT_EQ(f.icon, w.icon) << w.where;
    EXPECT_EQ(f.second, w.second) << w.where;
    EXPECT_EQ(f.always, w.always) << w.where;
    EXPECT_EQ(f.only, w.only) << w.where;
  }
}

// The starts the navigation task was sent ("NAV_VECTRO_FTC" commands' sub-commands).
std::vector<int> s_startsSent(void) {
  // Empties the navigation task's mailbox, including messages of other kinds. A call whose result
  // is ignored therefore serves to start counting afresh.
  std::vector<int> out;
  for (void* p = L_MBOX_Receive(M_NAV); p != nullptr; p = L_MBOX_Receive(M_NAV)) {
    auto* m = static_cast<NAV_VECTRO_DATA_MSG*>(p);
    if (m->msg.Cmd == CMD_ID_NAV_VECTRO && m->eIpCmd == NAV_VECTRO_FTC) out.push_back(m->eIpSubCmd);
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

// The floating menus' start actions run on the menu task, which must never wait for ever on the
// pools: with every block taken each returns without sending; with blocks again it sends.
TEST_F(NavVectro, TheStartActionsReturnWithThePoolsEmpty) {
  s_openMotorMenus();
  MENU_FUNCTION start = nullptr, clockwise = nullptr;
  // The actions are taken from the registered menu items, so the test runs the same functions a
  // tap on the menu would run.
  for (const FloatingItem& f : s_floating()) {
    if (f.where == "Follow the Contour/Navigate to Start") start = f.action;
    if (f.where == "Circle/Clockwise") clockwise = f.action;
  }
  ASSERT_NE(start, nullptr);
  ASSERT_NE(clockwise, nullptr);
  s_startsSent();
  for (MENU_FUNCTION action : {start, clockwise}) {
    // With no block left the action has to give up and return. Waiting for one would stop the menu
    // task, and with it the whole menu.
    EXPECT_TRUE(TEST_ReturnsWithEmptyPool(TASK_MENUTASK, sizeof(NAV_VECTRO_DATA_MSG), [action] { action(); }));
    EXPECT_TRUE(s_startsSent().empty());
  }
  start();
  clockwise();
  // Exactly two messages: the attempts with the empty pool left nothing behind to be sent later.
  // Clockwise is the second start, in line with the first start going counter-clockwise.
  EXPECT_EQ(s_startsSent(), (std::vector<int>{NAV_QZ_FTC_START_1, NAV_QZ_FTC_START_2}));
}

TEST_F(NavVectro, TheGoToCircleEntryFollowsTheCursor) {
  NAV_TASK_DOUBLES_vWatchMenus();
  typedef const char* const TITLE[DB_LANGUAGE_COUNT];
  static TITLE GoTo = U_WSTRING_ENGLISH_TEXTS("Go To");
  // With an active cursor there are two places a circle could go, so the entry is a list of two
  // choices. Without one the entry acts directly and plans the circle at the vessel.
  for (const BOOLEAN bCursor : {TRUE, FALSE}) {
    H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), bCursor, 2);
    T_NAV_vRegisterGoTo_Circle(GoTo);
    const std::vector<FloatingItem> items = s_floating();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].where, "Go To/Circle");
    EXPECT_EQ(items[0].priority, 794);
    EXPECT_EQ(items[0].second, &Pattern_Menu_Asset_Circle_White);
    if (bCursor) {
      EXPECT_EQ(items[0].control, M_ACTION_LIST);
      EXPECT_EQ(items[0].choices, 2u);
    } else {
      EXPECT_EQ(items[0].control, M_ACTION);
      EXPECT_EQ(items[0].action, T_NAV_vSelectCircleAtVessel);
    }
  }
}

// ---- Selection menus

TEST_F(NavVectro, PickAzimuthsSnapToQuarters) {
  // The values follow (in + 45) / 90 in whole numbers, cut towards zero, times 90. So 44 gives 89
  // / 90 = 0, and 45 gives 90. -50 gives -5 / 90 = 0, where rounding down would give -90. 359
  // gives 404 / 90 = 4, which is 360 and is not folded back to 0.
  const std::pair<int, int> cases[] = {{44, 0}, {45, 90}, {-50, 0}, {134, 90}, {135, 180}, {-135, -90}, {359, 360}};
  for (const auto& [in, want] : cases) EXPECT_EQ(T_NAV_VECTRO_nSnapAzimuth(in), want) << in;
}

TEST_F(NavVectroLive, TheSelectionMenuShowsBothSectionsAndResetsTheOffset) {
  NAV_TASK_DOUBLES_vWatchMenus();
  s_tFTCData.s32FtcType = 2;
  SectionA(3, 0.001);
  g_navMotor.trace.s32FTCPointsB = 2;
  // The second section lies far from the first, at 1 degree north and 5 degrees east, so mixing up
  // the two would show in the coordinates.
  g_navMotor.trace.dLatB[0] = g_navMotor.trace.dLatB[1] = 1.0;
  g_navMotor.trace.dLonB[0] = 5.0;
  g_navMotor.trace.dLonB[1] = 5.001;
  H_DATABASE_bUpdateValueFloat(FCID("IPFO"), 7.0f, 2);
  s_anAzimuthFromStart[0] = 44;
  s_anAzimuthFromStart[1] = -50;
  T_NAV_vHandleGoTo_ShowFollowContour();
  EXPECT_EQ(s_tFtcSMXCandidate1.nTrackPoints, 3);
  EXPECT_EQ(s_tFtcSMXCandidate2.nTrackPoints, 2);
  EXPECT_EQ(s_tFtcSMXCandidate2.FTCTrackPoints[1].x, s_mm(1.0, 5.001).x);
  EXPECT_EQ(s_anAzimuthFromStart[0], 0);
  float f = 1;
  H_DATABASE_bFetchFloat(FCID("IPFO"), &f, nullptr, nullptr);
  // A new selection starts without an offset; the 7 left from an earlier contour must not be
  // applied to it.
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(g_navTask.count("sema 100"), 1u);
  bool bMenu = false;
  for (const std::string& m : NAV_TASK_DOUBLES_Menus())
    if (m.find("Follow the Contour") != std::string::npos) bMenu = true;
  EXPECT_TRUE(bMenu);
  // Without a pick nothing opens.
  s_tFTCData.s32FtcType = 0;
  T_NAV_vHandleGoTo_ShowFollowContour();
  EXPECT_EQ(g_navTask.count("sema 101"), 1u);
}

TEST_F(NavVectro, TheRadiusLabelIsInTheDistanceUnit) {
  struct Case {
    float radius;
    U32 suds;
    const char* number;
    const char* unit;
  };
  // 30.48 m are exactly 100 ft. Units 2 and 32 both give feet here, 1 and 4 metres. The number is
  // rounded to a whole one: 9.6 shows as 10.
  const Case cases[] = {{30.48f, 2, "100", "ft"}, {30.48f, 32, "100", "ft"}, {30.48f, 1, "30", "m"}, {9.6f, 4, "10", "m"}};
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueFloat(FCID("SPCN"), c.radius, 2);
    H_DATABASE_bUpdateValueU32(FCID("SUDS"), c.suds, 2);
    char ac[16];
    const char* pcUnit = nullptr;
    T_NAV_VECTRO_vRadiusLabel(ac, sizeof ac, &pcUnit);
    EXPECT_STREQ(ac, c.number);
    EXPECT_STREQ(pcUnit, c.unit);
  }
}

// The same call is refused without a position and accepted once position, heading and radius are
// there. It then plans the circle at once: a radius of 30 m gives the 60 points.
TEST_F(NavVectro, ACircleAtTheVesselNeedsTheBoat) {
  T_NAV_vSelectCircleAtVessel();
  EXPECT_EQ(g_navTask.count("sema 101"), 1u);
  s_boat(s_mm(45.0, 10.0));
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 0.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SPCR"), 30.0f, 2);
  T_NAV_vSelectCircleAtVessel();
  EXPECT_EQ(g_navTask.count("sema 100"), 1u);
  EXPECT_EQ(s_tFTCData.s32FtcType, 3);
  EXPECT_EQ(CircleModePlanning.s32CircleDirectionLeft, 60);
}

TEST_F(NavVectro, ACircleAtAWaypointNeedsTheBoatNearIt) {
  // The boat is not near the waypoint: the motor's distance check answers "too far".
  WAYPOINT wp = {};
  wp.u8Status = NAV_KIND_SAVED;
  wp.pt = s_mm(45.0, 10.0);
  const U16 u = T_NAV_nAddWaypoint(&wp, TRUE);
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), u, 2);
  T_NAV_vCircleCursorWaypoint();
  EXPECT_EQ(g_navTask.count("sema 101"), 1u);
  EXPECT_NE(s_tFTCData.s32FtcType, 3);
  // A planned centre on a waypoint is found in the banks.
  POINT c = wp.pt;
  T_NAV_bInitializeCircleMode(&c);
  // The centre has to match the waypoint's coordinates; 5 m to the side it is no longer found.
  EXPECT_TRUE(T_NAV_bWaypointExistsAtPattern());
  c.x += 5;
  T_NAV_bInitializeCircleMode(&c);
  EXPECT_FALSE(T_NAV_bWaypointExistsAtPattern());
}

// ---- Recorded tracks at the cursor

// A stored track in slot n, shown on the chart, named name.
ROVELO* s_stored(U32 n, const char* name, const std::vector<POINT>& points) {
  // Writes into the store's slot directly, without the store's own adding, so no name is made and
  // no link is added. The points have to fit the track's table, and a name as long as the field
  // would have no terminator.
  ROVELO* r = T_NAV_TWR_pRoveloSlot(n);
  std::memset(r, 0, sizeof *r);
  std::strncpy(r->tHeader.sName, name, sizeof r->tHeader.sName);
  r->tHeader.nCount = static_cast<U32>(points.size());
  for (size_t i = 0; i < points.size(); i++) r->aTrackPoints[i] = points[i];
  // The cursor searches look at tracks that are shown, so both marks are needed for the track to
  // be found.
  r->tHeader.u32Visible = 1;
  r->tHeader.u32DisplayedOnChart = 1;
  r->tHeader.u32DateTime = 1000;
  return r;
}

// The choices of the last "Rovelo" hot menu registered.
std::vector<std::string> s_roveloHotMenu(void) {
  std::vector<std::string> out;
  for (void* p = L_MBOX_Receive(M_MENU); p != nullptr; p = L_MBOX_Receive(M_MENU)) {
    auto* g = static_cast<GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      auto* m = static_cast<MSG_ADD_MENU_ITEM*>(p);
      if (m->descriptor.pMenuName != nullptr && std::string(m->descriptor.pMenuName[0]) == "Rovelo") {
        // The menu is registered anew at each cursor change. Starting over at each registration
        // leaves the choices of the latest one.
        out.clear();
        const M_ACTION_LIST_PARAMETERS& a = m->descriptor.parameters.actionList;
        for (U32 i = 0; i < a.numberChoices; i++) out.push_back(a.pActionListChoices[i][0]);
      }
    }
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

TEST_F(NavVectro, TheCursorTracksHotMenuFollowsTheMotor) {
  // The track linked in the group tree, which its deletion leaves.
  NAV_DOUBLES_vFreshStore(3);
  NAV_TASK_DOUBLES_vWatchMenus();
  const std::vector<POINT> pts = {{100, 100}, {200, 300}};
  s_stored(3, "RV0003", pts);
  // A track's link is 0x4C00 plus its slot, so 0x4C03 stands for slot 3.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), 0x4C03));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(0x4C03));
  NAV_TASK_DOUBLES_Alarms();
  using V = std::vector<std::string>;
  T_NAV_vUpdateCursorRovelo(3);
  EXPECT_EQ(s_roveloHotMenu(), (V{"Edit", "Delete", "Move", "Copy"}));
  H_DATABASE_bUpdateValueBoolean(FCID("IPNE"), TRUE, 2);
  T_NAV_vUpdateCursorRovelo(3);
  EXPECT_EQ(s_roveloHotMenu(), (V{"Edit", "Delete", "Navigate to Start", "Navigate to End", "Move", "Copy"}));
  // The motor navigates an equal copy of it.
  ROVELO* nav = NAV_MOTOR_pNewRovelo(pts);
  // The motor's track is a separate record without a slot number. It is recognised by its content,
  // so the name and points have to equal those of the stored track.
  std::strncpy(nav->tHeader.sName, "RV0003", sizeof nav->tHeader.sName);
  s_boat(POINT{100, 100});
  NAV_MOTOR_vPost(NAV_VECTRO_ROVL, NAV_QZ_ROVL_NAV_STARTED, NAV_MOTOR_pStartMsg(nav, TRUE, 0, ROVELO_TYPE_REGULAR));
  ASSERT_TRUE(T_NAV_VECTRO_bIsRoveloUnderNavigation(3));
  T_NAV_vUpdateCursorRovelo(3);
  // Move and Copy leave the menu while the track is navigated. Edit and Delete remain listed but
  // are refused when chosen.
  EXPECT_EQ(s_roveloHotMenu(), (V{"Edit", "Delete", "Navigate to Start", "Navigate to End"}));
  // It cannot be deleted or edited while navigated.
  // (A note's text is the alarm buffer of the moment: each is read before the next.)
  T_NAV_vDeleteCursorRovelo();
  EXPECT_TRUE(s_bNoted("This Rovelo is in use and cannot be deleted"));
  T_NAV_vEditCursorRovelo();
  EXPECT_TRUE(s_bNoted("The selected data is in use and cannot be edited"));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(0x4C03));
  EXPECT_EQ(g_navTask.count("sema 101"), 2u);
  // The refused deletion left the stored points as they were.
  EXPECT_EQ(T_NAV_pGetRovelo(3)->tHeader.nCount, 2u);
  // Another point makes it another track.
  T_NAV_pGetRovelo(3)->aTrackPoints[1].y = 301;
  // One changed coordinate, 301 instead of 300, is enough to tell the tracks apart, and the
  // deletion refused above now goes through.
  EXPECT_FALSE(T_NAV_VECTRO_bIsRoveloUnderNavigation(3));
  T_NAV_vDeleteCursorRovelo();
  EXPECT_EQ(g_navMotor.count("delete 3"), 1u);
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyGroup(0x4C03)) << "unlinked from every group";
  U32 u = 0;
  H_DATABASE_bFetchU32(FCID("ICIT"), &u, nullptr, nullptr);
  // 0xFFFF stands for no track at the cursor; the deleted slot must not stay selected.
  EXPECT_EQ(u, 0xFFFFu);
}

TEST_F(NavVectro, ACopyTakesTheNextFreeName) {
  struct Case {
    bool siidPresent;
    U32 siid;
    std::vector<const char*> taken;
    U32 want;
  };
  // The search begins one above the counter and goes up until a name is free: from 0 the names 1
  // to 5 are taken, so 6 is used. Above 9999 it makes a single attempt with 10000 and then goes on
  // from 1, where RV0001 may be taken as well.
  const Case cases[] = {
      {true, 0, {"RV0001", "RV0002", "RV0003", "RV0004", "RV0005"}, 6},
      {false, 0, {}, 2},                     // a missing counter counts as 1
      {true, 9999, {}, 10000},               // a five-digit first candidate
      {true, 9999, {"RV10000"}, 1},          // a taken one wraps to 1
      {true, 9999, {"RV10000", "RV0001"}, 2},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.siidPresent) H_DATABASE_bUpdateValueU32(FCID("SIID"), c.siid, 2);
    else H_DATABASE_vDeleteEntry(FCID("SIID"));
    U32 slot = 10;
    for (const char* name : c.taken) s_stored(slot++, name, {{1, 1}});
    EXPECT_EQ(T_NAV_VECTRO_u32CopyNumber(), c.want) << c.siid;
  }
  // A copy of the cursor track: named, stored, the counter one below the number used.
  SetUp();
  H_DATABASE_bUpdateValueU32(FCID("SIID"), 0, 2);
  s_stored(0, "RV0001", {{5, 5}, {7, 9}});
  T_NAV_vUpdateCursorRovelo(0);
  T_NAV_vShowCopyCursorRoveloMenu();
  T_NAV_vCopyCursorRovelo();
  ASSERT_EQ(T_NAV_pGetRovelo(1)->tHeader.nCount, 2u);
  EXPECT_EQ(std::string(T_NAV_pGetRovelo(1)->tHeader.sName), "RV0002");
  U32 u = 0;
  H_DATABASE_bFetchU32(FCID("SIID"), &u, nullptr, nullptr);
  // The copy is number 2, so the counter becomes 1. The next search begins at 2 again, finds it
  // taken and moves on to 3.
  EXPECT_EQ(u, 1u);
  EXPECT_EQ(s_u32MoveCopyRoveloId, 0xFFFFu);
}

TEST_F(NavVectro, TheNearSearchFindsShownTracksAroundTheCursor) {
  const POINT cursor = {1000000, 2000000};
  H_DATABASE_bUpdateValueS32(FCID("ICLT"), cursor.y, 2);
  H_DATABASE_bUpdateValueS32(FCID("ICLN"), cursor.x, 2);
  // The track's point is 150 m east of the cursor: inside a search square of half-size 160 and
  // outside one of half-size 10.
  s_stored(4, "RV0004", {{cursor.x + 150, cursor.y}});
  struct Case {
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
    long icpm;  // -1: missing
    U16 want;
  };
  // The half-sizes fit 10485760 divided by the scale: 10 for 1048576 and 160 for 65536. A missing
  // or zero scale falls back to 160. In the bird's-eye views nothing is found, also when such a
  // view is one half of a split screen.
  const Case cases[] = {
      {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, -1, 4},          // no scale read yet: 160
      {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 0, 4},           // a scale of 0: 160, no division
      {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 1048576, 0xFFFF},  // half-size 10
      {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 65536, 4},       // half-size 160
      {BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 65536, 0xFFFF},
      {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, 65536, 0xFFFF},
  };
  for (const Case& c : cases) {
    // A track found in the round before could still be the cursor track, and that one is returned
    // without a search.
    T_NAV_VECTRO_vResetCursorRovelo();
    g_navTask.view = c.view;
    g_navTask.split = c.split;
    if (c.icpm < 0) H_DATABASE_vDeleteEntry(FCID("ICPM"));
    else H_DATABASE_bUpdateValueU32(FCID("ICPM"), static_cast<U32>(c.icpm), 2);
    EXPECT_EQ(T_NAV_nNearByCursorRovelo(), c.want) << c.view << " " << c.icpm;
  }
  // The cursor track itself wins.
  g_navTask.view = CHART_VIEW_PRIORITY;
  // Slot 7 holds no track near the cursor, so the answer can come only from the selection and not
  // from the search.
  H_DATABASE_bUpdateValueU32(FCID("ICIT"), 7, 2);
  EXPECT_EQ(T_NAV_nNearByCursorRovelo(), 7);
}

// ---- The fuzz target's seeds: one per bound on what the motor hands over.

class NavVectroSeeds : public NavVectro {
 protected:
  void Run(const char* name) {
    for (const FuzzSeed& seed : NAV_MOTOR_FUZZ_Seeds())
      if (seed.name == name) {
        // The last argument keeps the state after the run, so that the test can look at the held
        // track. Left at its default, the run releases everything at the end.
        NAV_MOTOR_FUZZ_vRun(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size(), false);
        return;
      }
    // A renamed or removed seed has to show up as a failure. Otherwise the tests that expect
    // nothing to happen would pass without having run anything.
    FAIL() << "no seed " << name;
  }
};

TEST_F(NavVectroSeeds, EverySeedRunsAndReleasesWhatItHolds) {
  for (const FuzzSeed& seed : NAV_MOTOR_FUZZ_Seeds()) {
    // The seeds are independent of each other, so each starts from the idle state and its name
    // tells which one left something behind.
    SetUp();
    NAV_MOTOR_FUZZ_vRun(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size());
    EXPECT_EQ(s_tNavRoveloData.pRovelo, nullptr) << seed.name;
  }
}

TEST_F(NavVectroSeeds, AStaleTargetIndexExtendsFromTheLastPoint) {
  Run("stale_target");
  // Four points 200 x 1e-5 degrees apart; the extension starts at the last one: 10.006 degrees.
  ASSERT_EQ(g_navMotor.count("liveextend 1"), 1u);
  // The section traced from the last point was sent as an extension of four points, so the stale
  // index neither stopped the extending nor read beyond the track.
  EXPECT_EQ(g_navMotor.count("extend 4"), 1u);
}

TEST_F(NavVectroSeeds, AnEmptyTrackExtendsNothing) {
  Run("empty_extend");
  EXPECT_EQ(g_navMotor.count("liveextend"), 0u);
  EXPECT_EQ(g_navMotor.count("extend"), 0u);
}

TEST_F(NavVectroSeeds, ACountAboveTheTableIsCut) {
  Run("count_above_table");
  ASSERT_NE(s_tNavRoveloData.pRovelo, nullptr);
  // The count is cut to the table's 352 entries and the track is still accepted; the start is not
  // refused because of it.
  EXPECT_EQ(s_tNavRoveloData.pRovelo->tHeader.nCount, 352u);
}

TEST_F(NavVectroSeeds, AClosestPointBeyondTheTrackIsNone) {
  Run("closest_beyond");
  ASSERT_NE(s_tNavRoveloData.pRovelo, nullptr);
  EXPECT_EQ(s_tNavRoveloData.u32ClosestTP, 0xFFFFu);
}

TEST_F(NavVectroSeeds, ATargetPointOfAnEarlierTrackIsNone) {
  Run("stale_closest");
  ASSERT_NE(s_tNavRoveloData.pRovelo, nullptr);
  // The track held now has a single point. A target index that was valid for the longer one before
  // it lies outside and has to become none.
  EXPECT_EQ(s_tNavRoveloData.pRovelo->tHeader.nCount, 1u);
  EXPECT_EQ(s_tNavRoveloData.u32ClosestTP, 0xFFFFu);
}

TEST_F(NavVectroSeeds, PatternsOutsideTheirBoundsChangeNothing) {
  Run("pattern_bounds");
  EXPECT_FALSE(T_NAV_bIsFTCCircleMode());
  // A refused pattern leaves no trace in any of the three places a taken one would change: the
  // circle mode, the type and the radius in the database.
  EXPECT_EQ(s_tFTCData.s32FtcType, 0);
  float f = 0;
  EXPECT_FALSE(H_DATABASE_bFetchFloat(FCID("SPCN"), &f, nullptr, nullptr));
}

}  // namespace
