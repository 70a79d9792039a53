// The route edit dialog (the name's four characters, adding points with the refusals, the point
// menu, deleting to empty, saving and the questions on leaving, the menu's place) and the route
// information dialog (rows and legs against the engine, scrolling, units taken at opening).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_truetype.h"
#include "nav/edit/t_nav_edit_name.h"
#include "nav/edit/t_nav_edit_rinfo.h"
#include "nav/edit/t_nav_edit_route.h"
#include "nav/edit/t_nav_edit_wpt.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr_sort.h"
#include "nav/task/t_nav_alarm.h"
#include "support/nav_doubles.h"
#include "support/nav_edit_fixture.h"
#include "support/test_bitmap.h"

namespace {

// Drives the route edit and route information dialogs through simulated keys and checks the
// working route, the stored route and drawn pixels. A test puts waypoints and a route into the
// store, opens a dialog on the route's slot, presses keys and then reads the dialog's state again,
// since edits stay in a working route until it is saved. Callbacks and question boxes leave their
// text in g_navEdit, whose yes and no answer a question. The open dialog, the database settings
// and g_navEdit are shared state, so the order of presses matters: a step starts where the one
// before left the focus.
std::string nameOf(const RTE_EDIT& r) {
  std::string s;
  for (S32 p = 0; p < 20; p += 2) {
    const U16 c = T_NAV_EDIT_u16NameAt(r.Route.sName, sizeof r.Route.sName, p);
    if (c == 0) break;
    s += static_cast<char>(c);
  }
  return s;
}
std::vector<U16> pointsOf(const ROUTE& r) { return std::vector<U16>(r.anWaypoint, r.anWaypoint + r.nCount); }

class NavEditRoute : public NavEditDialog {
 protected:
  // The base fixture has to be ready before the database and the store are written. Sorted by
  // name, the list of all waypoints runs A, B, C, so presses can be counted: index 0 is A, 1 is B,
  // 2 is C.
  void SetUp() override {
    NavEditDialog::SetUp();
    H_DATABASE_bUpdateValueU32(FCID("SNWS"), NAV_WPT_SORT_BY_NAME, 2);
    a = wpAt("A", 25.1, -80.1);
    b = wpAt("B", 25.2, -80.2);
    c = wpAt("C", 25.3, -80.3);
  }
  // A failing ASSERT ends this helper, not the calling test. The record is cleared last, so a
  // later has() finds what the keys caused and not what opening caused.
  void open(U16 slot) {
    T_NAV_EDIT_vEditRouteSetup(slot, NAV_EDIT_FIXTURE_saved, NAV_EDIT_FIXTURE_cancelled, NAV_EDIT_FIXTURE_title);
    ASSERT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_ROUTE);
    g_navEdit.calls.clear();
  }
  // Gives a copy of the dialog's state at this moment. It has to be called again after a key,
  // because a copy kept from before would not show the change.
  static RTE_EDIT r() { return T_NAV_EDIT_sGetRteEdit(); }
  // From the Name row into the list of all waypoints (an empty route) or the route's points.
  static void toLists(void) {
    down();
    right();
  }
  U16 a = 0, b = 0, c = 0;
};

TEST_F(NavEditRoute, TheNameHoldsFourCharactersAndATrailingBlankGoes) {
  const U16 slot = routeOf("R", {a, b});
  open(slot);
  EXPECT_EQ(right(), "good");
  ASSERT_EQ(r().eState, RTE_EDIT_NAME_VALUE);
  // Positions count bytes of 16-bit characters, so the four characters sit at 0, 2, 4 and 6. Right
  // past the end of R lands on 2 and appends a blank there.
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(nameOf(r()), "R ");
  EXPECT_EQ(left(), "good") << "left on the trailing blank removes it";
  EXPECT_EQ(nameOf(r()), "R");
  EXPECT_EQ(r().nPosition, 0);
  // From position 0 this goes to 2, 4 and 6 and appends a blank at each.
  for (int i = 0; i < 3; i++) right();
  EXPECT_EQ(r().nPosition, 6);
  up();  // the fourth character: " " -> "-"
  EXPECT_EQ(nameOf(r()), "R  -");
  EXPECT_EQ(right(), "good") << "no fifth character: on to Save";
  EXPECT_EQ(r().eState, RTE_EDIT_SAVE);
  // The two inner blanks stay, because with '-' after them they no longer trail.
  EXPECT_EQ(nameOf(r()), "R  -");
  EXPECT_EQ(right(), "good");  // saves
  EXPECT_TRUE(g_navEdit.has("saved " + std::to_string(slot)));
  // The array is filled with zeros up to 20 bytes, so the comparison also covers the field after
  // the name's end.
  const char expect[20] = {'R', ' ', ' ', '-', 0};
  EXPECT_EQ(std::memcmp(T_NAV_pGetRoute(slot)->sName, expect, sizeof expect), 0) << "8-bit text again";
}

TEST_F(NavEditRoute, PointsAreAddedWithoutTheSameOneTwiceInARowAndNotBeyondFifty) {
  const U16 slot = routeOf("R", {a});
  open(slot);
  toLists();
  ASSERT_EQ(r().eState, RTE_EDIT_WPTS_RTE);
  EXPECT_EQ(left(), "good");
  ASSERT_EQ(r().eState, RTE_EDIT_WPTS_ALL);
  // This count is the number of entries in the list shown, the three waypoints; Route.nCount is
  // the number of points in the route.
  EXPECT_EQ(r().nCount, 3u);
  EXPECT_EQ(up(), "bad") << "at the first entry";
  EXPECT_EQ(right(), "bad") << "A follows A";
  EXPECT_FALSE(r().bDirty);
  down();
  EXPECT_EQ(right(), "good");  // B
  EXPECT_EQ(r().eState, RTE_EDIT_WPTS_RTE);
  EXPECT_EQ(r().nRtePosition, 1);
  left();
  up();  // back to A: with B between, accepted
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(pointsOf(r().Route), (std::vector<U16>{a, b, a}));
  // Up to fifty points (A and B in turn), the eighth row showing the newest.
  left();
  // Alternates between entries 0 and 1, since the same waypoint twice in a row is refused. One
  // pass adds one point and goes back to the list; the ASSERT ends the test on a refusal, so the
  // loop cannot run forever.
  while (r().Route.nCount < 50) {
    if (r().nPosition == 0) down();
    else up();
    ASSERT_EQ(right(), "good") << r().Route.nCount;
    left();
  }
  // The newest point has index 49 and eight rows are visible, so the top is 49 - 7 = 42.
  EXPECT_EQ(r().nRteTop, 42);
  EXPECT_EQ(r().nRtePosition, 49);
  // Index 49 is odd and holds B, so this picks A. A may follow B, which leaves the full route as
  // the reason for the refusal.
  if (r().nPosition == 0) down();
  else up();
  EXPECT_EQ(right(), "bad") << "a 51st point";
  EXPECT_EQ(r().Route.nCount, 50u);
  down();
  EXPECT_EQ(down(3), "silent") << "a repeat moves without a click";
  EXPECT_EQ(r().nPosition, 2);
  EXPECT_EQ(down(), "bad") << "the last entry";
}

TEST_F(NavEditRoute, TheOnlyPointOpensTheMenuOnDeleteAndDeletingReturnsToTheList) {
  const U16 slot = routeOf("R", {b});
  open(slot);
  toLists();
  EXPECT_EQ(right(), "good");
  // A single point has nowhere to move, so Delete is the one entry and both up and down are
  // refused.
  EXPECT_EQ(r().eState, RTE_EDIT_MENU_DEL);
  EXPECT_EQ(up(), "bad");
  EXPECT_EQ(down(), "bad");
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(r().Route.nCount, 0u);
  EXPECT_EQ(r().eState, RTE_EDIT_WPTS_ALL);
  // Leaving the changed route of one point or none asks to discard it; No keeps the dialog.
  EXPECT_EQ(right(), "good");  // A
  // The first EXIT leaves the list for its row, the second tries to leave the dialog and brings
  // the question.
  EXPECT_EQ(exitKey(), "good");
  EXPECT_EQ(r().eState, RTE_EDIT_WPTS);
  EXPECT_EQ(exitKey(), "good");
  ASSERT_TRUE(g_navEdit.has("box Discard Incomplete Route?"));
  g_navEdit.no();
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_ROUTE);
  // Saving one point is refused.
  down();
  ASSERT_EQ(r().eState, RTE_EDIT_SAVE);
  EXPECT_EQ(right(), "bad");
  EXPECT_STREQ(T_NAV_ALARM_pcNoteText(), "Can't Save Incomplete Route");
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_ROUTE);
  exitKey();
  // Cleared after EXIT, so the cancelled call found below comes from answering Yes.
  g_navEdit.calls.clear();
  g_navEdit.yes();
  EXPECT_TRUE(g_navEdit.has("cancelled " + std::to_string(slot)));
  EXPECT_EQ(pointsOf(*T_NAV_pGetRoute(slot)), (std::vector<U16>{b})) << "nothing saved";
}

TEST_F(NavEditRoute, ThePointMenuMovesPointsUpAndDown) {
  const U16 slot = routeOf("R", {a, b, c});
  open(slot);
  toLists();
  // Selects B in the middle, where the menu has Up, Down and Delete and opens on Up.
  down();
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(r().eState, RTE_EDIT_MENU_UP);
  EXPECT_EQ(right(), "good");  // B up: B A C, at the top: Down
  EXPECT_EQ(pointsOf(r().Route), (std::vector<U16>{b, a, c}));
  EXPECT_EQ(r().nRtePosition, 0);
  EXPECT_EQ(r().eState, RTE_EDIT_MENU_DOWN);
  EXPECT_EQ(up(), "bad");
  // The menu stays with the moved point and keeps Down selected while Down is possible: B A C
  // becomes A B C, then A C B.
  right();
  right();  // B to the end: A C B, at the bottom: Up
  EXPECT_EQ(pointsOf(r().Route), (std::vector<U16>{a, c, b}));
  EXPECT_EQ(r().eState, RTE_EDIT_MENU_UP);
  EXPECT_EQ(down(), "good");
  EXPECT_EQ(r().eState, RTE_EDIT_MENU_DEL) << "no Down for the last point";
  EXPECT_EQ(up(), "good");
  EXPECT_EQ(r().eState, RTE_EDIT_MENU_UP);
  EXPECT_EQ(exitKey(), "good");
  EXPECT_EQ(r().eState, RTE_EDIT_WPTS_RTE);
  // EXIT goes back one level at a time: menu, list of points, row, question. Three points make a
  // complete route, so the question is about saving, and Yes stores it.
  exitKey();
  EXPECT_EQ(exitKey(), "good");
  ASSERT_TRUE(g_navEdit.has("box Save Changes?"));
  g_navEdit.yes();
  EXPECT_EQ(pointsOf(*T_NAV_pGetRoute(slot)), (std::vector<U16>{a, c, b}));
}

TEST_F(NavEditRoute, LeavingUnchangedCancelsAtOnce) {
  const U16 slot = routeOf("R", {a, b});
  open(slot);
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_SOUTH_EAST), "good") << "a diagonal on a row";
  EXPECT_EQ(press(KEY_BIT_MENU), "pass");
  EXPECT_EQ(press(KEY_BIT_GOTO), "bad");
  // No key above changed the working route, so one EXIT closes the dialog through the cancel
  // callback.
  EXPECT_EQ(exitKey(), "good");
  EXPECT_TRUE(g_navEdit.has("cancelled " + std::to_string(slot)));
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
}

TEST_F(NavEditRoute, ThePointMenuStaysOnTheScreen) {
  ASSERT_TRUE(G_TRUETYPE_bInit());
  const U16 slot = routeOf("R", {a, b, c});
  open(slot);
  toLists();
  down();
  right();
  S32 x = 0, y = 0;
  U32 w = 0, h = 0;
  // The first argument is the right limit that the box has to stay within, here the full screen
  // width.
  T_NAV_EDIT_vRoutePointMenuBox(1024, &x, &y, &w, &h);
  EXPECT_EQ(h, 3u * 28u + 3u) << "Up, Down and Delete";
  // h is 87 and its half is cut to 43, so y is 301 - 28 - 43 = 230.
  EXPECT_EQ(y, 301 - 28 - static_cast<S32>(h) / 2) << "centred on the second row";
  const S32 wide = x;
  T_NAV_EDIT_vRoutePointMenuBox(wide + static_cast<S32>(w) - 10, &x, &y, &w, &h);
  EXPECT_EQ(x + static_cast<S32>(w), wide + static_cast<S32>(w) - 10) << "moved left to end at the edge";
  // Drawn: the menu's frame in entry 131 at its place.
  std::vector<U32> store(1024 * 600 / 2 + 1, 0);
  BITMAP bitmap = {};
  TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  T_NAV_EDIT_vRender(&bitmap, nullptr);
  // The call with the narrower limit left x shifted, so the box is asked for again with the width
  // of the drawn screen.
  T_NAV_EDIT_vRoutePointMenuBox(1024, &x, &y, &w, &h);
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&bitmap, x + 10, 599 - y), NAV_GROUP_DOUBLES_colEntry(131));
}

// ---- The route information dialog

class NavEditRouteInfo : public NavEditDialog {
 protected:
  // The units are set before a dialog opens, because it takes them at opening. Nautical miles and
  // true bearings match the texts that leg() builds.
  void SetUp() override {
    NavEditDialog::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateValueU32(FCID("SUDS"), U_NAUT_MILES_FT, 2);
    H_DATABASE_bUpdateValueU32(FCID("SUHD"), U_DEG_TRUE, 2);
  }
  // Offers room for RTE_INFO_ROWS rows and cuts the vector to the number returned, so size() tells
  // how many rows the dialog shows.
  static std::vector<RTE_INFO_ROW> rows() {
    std::vector<RTE_INFO_ROW> out(RTE_INFO_ROWS);
    out.resize(T_NAV_EDIT_u32RouteInfoRows(out.data(), RTE_INFO_ROWS));
    return out;
  }
  // The same place is stored twice, as whole metre coordinates and as degrees, so the two forms
  // agree whichever one is read.
  static void boat(double lat, double lon) {
    POSITION p{lat, lon};
    POINT m{};
    nv_DegrToMeter(&p, &m);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), m.y, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), m.x, 2);
    H_DATABASE_bUpdateValueFloat(FCID("ILTD"), static_cast<float>(lat), 2);
    H_DATABASE_bUpdateValueFloat(FCID("ILND"), static_cast<float>(lon), 2);
  }
  // The engine's leg from a to b (degrees): "DIST nm" and "BRGºt".
  static void leg(POSITION a, POSITION b, std::string* dist, std::string* brg) {
    POINT pa, pb;
    nv_DegrToMeter(&a, &pa);
    nv_DegrToMeter(&b, &pb);
    // The angle is worked out first because the distance calculation takes it as an input.
    FLOAT angle = 0, nm = 0;
    nv_RouteAngle(&pa, &pb, &angle);
    nv_CalcDistance(&a, &b, angle, &nm);
    char t[64];
    std::snprintf(t, sizeof t, "%.2f nm", nm);
    *dist = t;
    // The hex escape ends at t, which is no hex digit. A bearing of 0 comes out with three digits,
    // as 000.
    std::snprintf(t, sizeof t, "%03.0f\xBAt", angle);
    *brg = t;
  }
};

TEST_F(NavEditRouteInfo, TheBoatsWayComesFirstAndEachLegFollowsItsPoint) {
  std::vector<U16> pts;
  for (int i = 0; i < 12; i++) pts.push_back(wpAt(("P" + std::to_string(i)).c_str(), 25.0 + 0.1 * i, -80.0));
  const U16 slot = routeOf("LEGS", pts);
  T_NAV_EDIT_vRouteInfoSetup(slot, NAV_EDIT_FIXTURE_title);
  ASSERT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_ROUTE_INFO);
  std::vector<RTE_INFO_ROW> r = rows();
  // There are thirteen entries, the current position and twelve points, and eight rows to show
  // them.
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0].nEntry, -1);
  EXPECT_STREQ(r[0].sName, "Current Position");
  EXPECT_STREQ(r[0].sDistance, "") << "no boat position";
  std::string dist, brg;
  leg({25.0, -80.0}, {25.1, -80.0}, &dist, &brg);
  EXPECT_STREQ(r[1].sName, "P0");
  EXPECT_EQ(r[1].sDistance, dist);
  EXPECT_EQ(r[1].sBearing, brg);
  // The boat a little south of P0.
  boat(24.9, -80.0);
  r = rows();
  leg({24.9, -80.0}, {25.0, -80.0}, &dist, &brg);
  EXPECT_EQ(r[0].sDistance, dist);
  EXPECT_EQ(r[0].sBearing, brg);
  // Scrolling: up refused at the current-position row, down until the last eight entries.
  EXPECT_EQ(up(), "bad");
  // The top entry starts at -1, the current position. Five steps bring it to 4, where the rows
  // show points 4 to 11.
  for (int i = 0; i < 5; i++) EXPECT_EQ(down(), "good");
  EXPECT_EQ(down(), "bad");
  EXPECT_EQ(T_NAV_EDIT_sGetRteInfo().nRteTop, 4);
  r = rows();
  ASSERT_EQ(r.size(), 8u);
  EXPECT_STREQ(r[7].sName, "P11");
  EXPECT_STREQ(r[7].sDistance, "") << "no leg after the last point";
  EXPECT_EQ(left(), "bad");
  EXPECT_EQ(exitKey(), "good");
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
}

TEST_F(NavEditRouteInfo, UnitsAreThoseAtOpeningAndShortLegsTakeTheShortUnit) {
  // 0.05 nm due north, and magnetic without a variation: true bearings.
  const U16 p0 = wpAt("S0", 25.0, -80.0), p1 = wpAt("S1", 25.0 + 0.05 / 60.0, -80.0);
  const U16 slot = routeOf("SHORT", {p0, p1});
  H_DATABASE_bUpdateValueU32(FCID("SUHD"), U_DEG_MAGNETIC, 2);
  T_NAV_EDIT_vRouteInfoSetup(slot, NAV_EDIT_FIXTURE_title);
  // Changed behind the open dialog, which must go on reporting the magnetic unit it took when it
  // opened.
  H_DATABASE_bUpdateValueU32(FCID("SUHD"), U_DEG_TRUE, 2);
  std::vector<RTE_INFO_ROW> r = rows();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(std::string(r[1].sBearing).substr(0, 3), "000");
  EXPECT_EQ(T_NAV_EDIT_sGetRteInfo().unitsBRG, U_DEG_MAGNETIC) << "the unit at opening";
  // 0.05 nm is about 304 ft, short enough for the row to change to feet.
  EXPECT_NE(std::string(r[1].sDistance).find("ft"), std::string::npos) << r[1].sDistance;
  char created[80] = {}, date[RTE_INFO_TEXT] = {}, count[RTE_INFO_TEXT] = {};
  T_NAV_EDIT_vRouteInfoFooter(created, date, count);
  EXPECT_STREQ(count, "2 Waypoints");
  // rfind limited to position 0 can match at the start alone, so this checks the prefix and leaves
  // the rest open.
  EXPECT_EQ(std::string(created).rfind("Created: ", 0), 0u);
  // Drawn: the list box's frame from (401, 109).
  ASSERT_TRUE(G_TRUETYPE_bInit());
  std::vector<U32> store(1024 * 600 / 2 + 1, 0);
  BITMAP bitmap = {};
  TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  T_NAV_EDIT_vRender(&bitmap, nullptr);
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&bitmap, 500, 599 - 109), NAV_GROUP_DOUBLES_colEntry(236));
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&bitmap, 500, 599 - 200), NAV_GROUP_DOUBLES_colEntry(237));
}

TEST_F(NavEditRouteInfo, ARouteSlotOutsideTheTableOpensNothing) {
  // NAV_MAX_ROUTES is the first index past the table. The layer is checked besides the state,
  // because a refused opening must not leave one on the screen.
  T_NAV_EDIT_vRouteInfoSetup(NAV_MAX_ROUTES, NAV_EDIT_FIXTURE_title);
  T_NAV_EDIT_vEditRouteSetup(0xFFFF, nullptr, nullptr, NAV_EDIT_FIXTURE_title);
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
  EXPECT_FALSE(g_navEdit.has("layer 304"));
}

}  // namespace

namespace {

// A damaged store (a card or a peer wrote it): every count and index read within its bounds.
TEST_F(NavEditRouteInfo, DamagedRecordsAreReadWithinTheirFields) {
  ASSERT_TRUE(G_TRUETYPE_bInit());
  const U16 w = wpAt("W", 25.0, -80.0, 3);
  const U16 slot = routeOf("R", {w, w});
  ROUTE* stored = T_NAV_pGetRoute(slot);
  ASSERT_NE(stored, nullptr);
  // Far beyond the fifty points a route can hold, so a loop that trusted the count would run out
  // of the record.
  stored->nCount = 0x3FFFFFFF;
  std::memset(stored->sName, 'N', sizeof stored->sName);  // no end
  // The points repeat in threes, 0xFFFF, 0x3FFF and the real waypoint, so the dialogs meet
  // unusable and usable links in turn.
  for (U32 i = 0; i < NAV_MAX_ROUTE_POINTS; i++)
    stored->anWaypoint[i] = static_cast<U16>(i % 3 == 0 ? 0xFFFF : i % 3 == 1 ? 0x3FFF : w);
  WAYPOINT* wp = T_NAV_pGetWaypoint(w);
  std::memset(wp->sName, 'M', sizeof wp->sName);
  wp->u8Icon = 200;
  std::vector<U32> store(1024 * 600 / 2 + 1, 0);
  BITMAP bitmap = {};
  TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  boat(25.1, -80.1);

  T_NAV_EDIT_vRouteInfoSetup(slot, NAV_EDIT_FIXTURE_title);
  EXPECT_EQ(T_NAV_EDIT_sGetRteInfo().Route.nCount, NAV_MAX_ROUTE_POINTS);
  // 43 presses take the top from -1 to 42; the others must not move it past the last eight points.
  for (int i = 0; i < 60; i++) down();
  EXPECT_EQ(T_NAV_EDIT_sGetRteInfo().nRteTop, 42);
  T_NAV_EDIT_vRender(&bitmap, nullptr);
  EXPECT_EQ(rows().size(), 8u);

  T_NAV_EDIT_vEditRouteSetup(slot, NAV_EDIT_FIXTURE_saved, NAV_EDIT_FIXTURE_cancelled, NAV_EDIT_FIXTURE_title);
  EXPECT_EQ(T_NAV_EDIT_sGetRteEdit().Route.nCount, NAV_MAX_ROUTE_POINTS);
  EXPECT_EQ(T_NAV_EDIT_u16NameAt(T_NAV_EDIT_sGetRteEdit().Route.sName, 20, 6), 'N');
  EXPECT_EQ(T_NAV_EDIT_u16NameAt(T_NAV_EDIT_sGetRteEdit().Route.sName, 20, 8), 0) << "four characters";
  right();
  right();
  T_NAV_EDIT_vRender(&bitmap, nullptr);
  exitKey();
  down();
  right();  // the route's points
  for (int i = 0; i < 60; i++) down();
  EXPECT_EQ(T_NAV_EDIT_sGetRteEdit().nRtePosition, 49);
  right();
  T_NAV_EDIT_vRender(&bitmap, nullptr);
  T_NAV_EDIT_vResetState();

  T_NAV_EDIT_vEditWaypointSetup(w, NAV_EDIT_FIXTURE_saved, NAV_EDIT_FIXTURE_cancelled, NAV_EDIT_FIXTURE_title);
  for (int i = 0; i < 3; i++) down();
  right();
  T_NAV_EDIT_vRender(&bitmap, nullptr);
  EXPECT_EQ(down(), "good");
  EXPECT_EQ(T_NAV_EDIT_sGetWptEdit().Waypoint.u8Icon, 0) << "an icon beyond the list steps into it";
  T_NAV_EDIT_vEditWaypointSetup(0x3FFF, nullptr, nullptr, NAV_EDIT_FIXTURE_title);  // slot 4095 of bank 3
  EXPECT_EQ(T_NAV_EDIT_sGetWptEdit().nIndex, w) << "a slot beyond the bank opens nothing";
}

// A point deleted from a route and the route saved: the waypoint that only this route held is
// gone after a start (its slot free); the points a group also holds stay. Leaving without saving
// keeps it.
TEST_F(NavEditRoute, APointOnlyTheRouteHeldIsGoneAfterDeleteSaveAndAStartAndKeptWhenNotSaved) {
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "saved" : "left without saving");
    // The framework has already run SetUp once. Running it again in each pass gives new a, b and
    // c, so the second pass does not build on the outcome of the first.
    SetUp();
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    // A and C get a second holder in the root group. B is held by the route alone, so deleting it
    // there leaves it without one.
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, a));
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, c));
    const U16 slot = routeOf("R", {a, b, c});
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, static_cast<U16>(NAV_LINK_ROUTE_BASE | slot)));
    open(slot);
    toLists();
    down();  // B
    right();
    ASSERT_EQ(r().eState, RTE_EDIT_MENU_UP);
    down();
    down();
    ASSERT_EQ(r().eState, RTE_EDIT_MENU_DEL);
    EXPECT_EQ(right(), "good");
    ASSERT_EQ(pointsOf(r().Route), (std::vector<U16>{a, c}));
    // Out of the lists (one level per EXIT) to the question.
    for (int i = 0; i < 4 && !g_navEdit.has("box Save Changes?"); i++) exitKey();
    ASSERT_TRUE(g_navEdit.has("box Save Changes?"));
    if (save) g_navEdit.yes();
    else g_navEdit.no();
    NAV_DOUBLES_vRestart();
    const WAYPOINT* pb = T_NAV_TWR_pcSlot(0, b);
    // Compares two truth values: after saving, the slot must no longer hold a saved B; after
    // leaving without saving, it must.
    EXPECT_EQ(pb->u8Status == NAV_KIND_SAVED && std::strcmp(pb->sName, "B") == 0, !save);
    EXPECT_EQ(pointsOf(*T_NAV_pGetRoute(slot)), save ? (std::vector<U16>{a, c}) : (std::vector<U16>{a, b, c}));
    EXPECT_EQ(T_NAV_TWR_pcSlot(0, a)->u8Status, NAV_KIND_SAVED);
    EXPECT_EQ(T_NAV_TWR_pcSlot(0, c)->u8Status, NAV_KIND_SAVED);
    // Nothing came back loose into Home: it holds A, C and the route.
    EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyGroup(b) && save);
  }
}

}  // namespace
