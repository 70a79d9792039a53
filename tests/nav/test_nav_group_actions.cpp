// The data manager's item actions: which close the manager and which show the chart view, the
// motor's position hold by icon, route travel refused during man-overboard navigation, and
// "Set As Default" refused inside a route.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/tree/t_nav_group_actions.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_mob.h"
#include "nav/task/t_nav_route.h"
#include "support/nav_group_doubles.h"

namespace {

// Runs the data manager's item actions against the navigation store and checks three kinds of
// result: the manager's own state in g_NavGroup, the stored values, and the calls that the double
// g_navGroup logs as text. SetUp gives each test English texts, a known chart view and a freshly
// set up manager. A test then stores waypoints or routes, links them under the root group, and
// highlights or enters one before it calls the action. The actions get only a 0, so the item they
// work on comes from the manager's state, not from an argument.
class NavActions : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    // 12 is the starting view that the tests compare with: a later 12 means the action left the
    // view alone, and 40 means it switched.
    H_DATABASE_bUpdateValueU32(FCID("CVEW"), 12, 2);
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    T_NAV_GROUP_vSetup();
    // Setting up the manager may log calls too; dropping them leaves only what the test itself
    // causes.
    g_navGroup.calls.clear();
  }
  void TearDown() override {
    // No fix and nothing navigated for the tests after.
    H_DATABASE_vDeleteEntry(FCID("ILON"));
    H_DATABASE_vDeleteEntry(FCID("ILAT"));
    T_NAV_vResetState();
  }
  // Stores a waypoint and links it under the root group, so that highlight() can find it there.
  // The second coordinate follows the length of the name: "A" gives 1001 and "Hold" gives 1004,
  // while "A" and "B" share one point. The returned slot serves directly as the item's ID.
  U16 wp(const char* name, U8 icon) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u8Icon = icon;
    w.u32DateTime = 5;
    w.pt = {1000, static_cast<S32>(1000 + std::strlen(name))};
    std::strncpy(w.sName, name, sizeof w.sName);
    const U16 slot = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, slot));
    return slot;
  }
  // Enters the current group with the cursor on the item, then checks that the cursor really is
  // there, since the actions would otherwise work on another item. A failed ASSERT leaves only
  // this helper, and the calling test runs on.
  void highlight(U16 id) {
    T_NAV_GROUP_bEnterDirectory(g_NavGroup.u16CurrentGroupID, id);
    ASSERT_EQ(g_NavGroup.u16ShowItemIDs[g_NavGroup.u16HighlightIndex], id);
  }
  static U32 view() {
    U32 v = 0;
    H_DATABASE_bFetchU32(FCID("CVEW"), &v, nullptr, nullptr);
    return v;
  }
  static bool open() { return g_NavGroup.InputState != STATE_SLEEP; }
  U16 root = 0xFFFF;
};

TEST_F(NavActions, GoToKeepsTheViewCursorToShowsTheChart) {
  const U16 a = wp("A", 3), b = wp("B", 4);
  // A boat with a fix and nothing navigated: GO TO makes the route from the boat to A.
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 900, 2);
  // The boat at 900, 900 lies apart from A at 1000, 1001, so the route gets two distinct ends.
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 900, 2);
  T_NAV_vResetState();
  ASSERT_EQ(T_NAV_pCurrentRoute()->nCount, 0u);
  highlight(a);
  T_NAV_GROUP_vWaypointGoTo(0);
  ASSERT_EQ(T_NAV_pCurrentRoute()->nCount, 2u) << "navigating to A";
  EXPECT_EQ(T_NAV_pCurrentRoute()->anWaypoint[1], a);
  EXPECT_FALSE(open());
  EXPECT_TRUE(g_navGroup.has("unlayer 286"));
  EXPECT_EQ(view(), 12u) << "the view stays";
  // GO TO has closed the manager, so it is set up again before B can be highlighted.
  T_NAV_GROUP_vSetup();
  highlight(b);
  T_NAV_GROUP_vWaypointCursorTo(0);
  EXPECT_FALSE(open());
  EXPECT_EQ(view(), 40u) << "the full chart view";
}

TEST_F(NavActions, KeepfixHoldsPositionOnlyAtTheHoldIcon) {
  struct Case {
    U8 icon;
    // The end of the expected log line: with icon 71 and slot 5 it would read "motor goto 5 1",
    // with icon 3 "motor goto 5 0".
    const char* expect;
  } cases[] = {{71, " 1"}, {3, " 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    T_NAV_GROUP_vSetup();
    const U16 w = wp(c.icon == 71 ? "Hold" : "Go", c.icon);
    highlight(w);
    g_navGroup.calls.clear();
    T_NAV_GROUP_vWaypointKeepfix(0);
    EXPECT_TRUE(g_navGroup.has("motor goto " + std::to_string(w) + c.expect));
    EXPECT_FALSE(open());
  }
}

TEST_F(NavActions, TravelDuringManOverboardChangesNothing) {
  const U16 a = wp("A", 3), b = wp("B", 3);
  ROUTE r = {};
  r.nCount = 2;
  r.u32DateTime = 9;
  r.anWaypoint[0] = a;
  r.anWaypoint[1] = b;
  std::strcpy(r.sName, "R");
  // A route's item ID is its index with the bits 0x8800 set, so index 2 becomes 0x8802; a
  // waypoint's ID is the bare slot.
  const U16 id = static_cast<U16>(0x8800 | T_NAV_u16RouteAdd(&r));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, id));
  T_NAV_vInitiateMOB(a);
  ASSERT_TRUE(T_NAV_bIsMOBInProgress());
  highlight(id);
  // A copy by value, taken once the man-overboard navigation is running. Keeping only the pointer
  // would compare the route with itself below.
  const ROUTE before = *T_NAV_vGetCurrentRoute();
  T_NAV_GROUP_vTravelRouteReverse(0);
  EXPECT_TRUE(g_navGroup.has("sema 101"));
  ASSERT_NE(g_NavGroup.pPopupAlarmWindow, nullptr);
  EXPECT_STREQ(g_NavGroup.pPopupAlarmWindow->pStrMessage, "MOB navigation is in progress");
  EXPECT_TRUE(open());
  EXPECT_EQ(std::memcmp(&before, T_NAV_vGetCurrentRoute(), sizeof before), 0);
  T_NAV_vStopMOB();
}

TEST_F(NavActions, SetAsDefaultOnlyForGroupsAndNewRoveloKeepsTheManagerOpen) {
  const U16 a = wp("A", 3);
  ROUTE r = {};
  r.nCount = 1;
  r.u32DateTime = 9;
  r.anWaypoint[0] = a;
  std::strcpy(r.sName, "R");
  const U16 id = static_cast<U16>(0x8800 | T_NAV_u16RouteAdd(&r));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, id));
  const U16 before = T_NAV_GROUP_DATA_nGetDefaultGroup();
  // With NAV_GROUP_NO_ITEM the manager stands inside the route with no item asked for, so the
  // route is what the action is asked to make the default.
  T_NAV_GROUP_bEnterRoute(id, NAV_GROUP_NO_ITEM);
  T_NAV_GROUP_vSetAsDefaultGroup(0);
  EXPECT_TRUE(g_navGroup.has("sema 101"));
  ASSERT_NE(g_NavGroup.pPopupAlarmWindow, nullptr);
  EXPECT_STREQ(g_NavGroup.pPopupAlarmWindow->pStrMessage, "Only groups can be set as the default");
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), before);
  T_NAV_GROUP_vNewRovelo(0);
  EXPECT_TRUE(g_navGroup.has("motor record 1"));
  EXPECT_TRUE(open());
}

// A note keeps the text it was shown with: the caller's buffer is overwritten (or gone) once
// the call returns, and a text longer than the note is cut and terminated in the language's form.
TEST_F(NavActions, ANoteKeepsItsOwnCopyOfTheText) {
  struct Case {
    const char* what;
    int language;
    std::string text;      // as shown (bytes; 16-bit texts big-endian)
    std::string expected;  // what the note holds, terminator included
  };
  const std::string longText(300, 'L');
  // The length 6 is given because the text holds zero bytes, at which a plain C string would end:
  // 00 41, 00 42 and 30 42 are three 16-bit characters.
  const std::string wide = std::string("\0A\0B\x30\x42", 6);
  std::string longWide;
  for (int i = 0; i < 150; i++) longWide += std::string("\x30\x42", 2);
  // The terminator counts in the expected bytes: "Waypoint W2 added" has 17 characters, so 18 are
  // compared. A cut text gives up one byte for it in English and two in Japanese.
  const Case cases[] = {
      {"short", LANGUAGE_ENGLISH, "Waypoint W2 added", std::string("Waypoint W2 added\0", 18)},
      {"cut", LANGUAGE_ENGLISH, longText, longText.substr(0, NAV_GROUP_NOTE_BYTES - 1) + std::string(1, '\0')},
      {"16-bit", LANGUAGE_JAPANESE, wide, wide + std::string(2, '\0')},
      {"16-bit cut", LANGUAGE_JAPANESE, longWide, longWide.substr(0, NAV_GROUP_NOTE_BYTES - 2) + std::string(2, '\0')},
  };
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), static_cast<U32>(c.language), 2);
    // Storing SLNG is not enough on its own; this call makes the text code take up the new
    // language, which decides the width of the terminator.
    U_WSTRING_vUpdateCurrentLanguage();
    std::vector<char> buffer(c.text.begin(), c.text.end());
    // Two zero bytes end the text in either form, 8-bit or 16-bit.
    buffer.insert(buffer.end(), {0, 0});
    T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(buffer.data(), 2);
    std::fill(buffer.begin(), buffer.end(), 'X');  // the caller's buffer used for something else
    const POPUP_ALARMWINDOW* note = g_NavGroup.pPopupAlarmWindow;
    ASSERT_NE(note, nullptr) << c.what;
    ASSERT_NE(note->pStrMessage, nullptr) << c.what;
    EXPECT_NE(note->pStrMessage, buffer.data()) << c.what;
    // Built with an explicit size, as a 16-bit text such as 00 41 would otherwise seem to end at
    // its first byte.
    EXPECT_EQ(std::string(note->pStrMessage, c.expected.size()), c.expected) << c.what;
    EXPECT_EQ(note->nUINoteCountdown, 2u) << c.what;
    // Shown again from its own text, the note is unchanged.
    T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout(const_cast<char*>(note->pStrMessage), 3);
    const POPUP_ALARMWINDOW* again = g_NavGroup.pPopupAlarmWindow;
    ASSERT_NE(again, nullptr) << c.what;
    EXPECT_EQ(std::string(again->pStrMessage, c.expected.size()), c.expected) << c.what;
    EXPECT_EQ(again->nUINoteCountdown, 3u) << c.what;
    // Here source and destination are the note's own buffer, so a note emptied before the copy
    // would lose its text. The countdowns 2, 3 and 4 differ so that each call can be told from the
    // one before.
    T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout(g_NavGroup.pPopupAlarmWindow->acText, 4);
    EXPECT_EQ(std::string(g_NavGroup.pPopupAlarmWindow->pStrMessage, c.expected.size()), c.expected) << c.what;
    T_NAV_GROUP_vExitAlarmMessage();
  }
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
  U_WSTRING_vUpdateCurrentLanguage();
  // No text: a note without one (nothing drawn).
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(nullptr, 2);
  ASSERT_NE(g_NavGroup.pPopupAlarmWindow, nullptr);
  // The note itself exists, but its text pointer is null rather than pointing to an empty text.
  EXPECT_EQ(g_NavGroup.pPopupAlarmWindow->pStrMessage, nullptr);
  T_NAV_GROUP_vExitAlarmMessage();
}

}  // namespace
