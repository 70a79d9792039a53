// The trolling motor's menus: which entries exist for which state of the link, read from the
// registrations posted to the menu task's mailbox (the menu task itself does not run).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_sim.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "nav/task/t_nav_goto.h"
#include "support/nav_doubles.h"
#include "support/nav_task_doubles.h"
#include "gfx/text/u_wstring.h"
#include "support/vectro_doubles.h"
#include "support/vectro_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Runs the motor's menu set-up against a recording double and compares the lines it logs with the
// entries expected for a given link state. A test changes a setting with SetU32 and lets Drain
// bring it through, or writes the link's fields and calls a T_VECTRO function directly. It then
// reads Menus(), and Only() picks one kind of line out of the result. The exact comparisons need
// each read of Menus() to return just the lines logged since the read before, so bare Menus()
// calls throw away what earlier steps posted.
const char* const Go_To[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Go To");

class VectroMenus : public VectroTaskTest {
 protected:
  void BeforeStart() override {
    // Watching has to be on before the task starts, so that registrations made during start-up are
    // recorded too.
    NAV_TASK_DOUBLES_vWatchMenus();
    g_navTask.menuDetail = true;
  }
  void SetUp() override {
    VectroTaskTest::SetUp();
    // Drops the start-up registrations, so each test begins with an empty log.
    Menus();
  }
  void TearDown() override {
    // Whatever is still queued is worked off and its lines discarded while the task fixture is
    // still up. menuDetail sits in the global g_navTask, so it is put back for tests of other
    // fixtures.
    Drain();
    Menus();
    g_navTask.menuDetail = false;
    VectroTaskTest::TearDown();
  }
  static Lines Menus() { return NAV_TASK_DOUBLES_Menus(); }
  static void Simulate() {
    SetU32("CCST", 4);
    Drain();
  }
  // The lines of a kind ("menu+ ", "float+ Go To/"), the prefix taken off.
  static Lines Only(const Lines& all, const std::string& prefix) {
    Lines out;
    for (const auto& l : all) {
      // rfind with position 0 can match only at the start of the line, which makes it a prefix
      // test. With the prefix "menu+ Nav/", the line "menu+ Nav/X" gives "X". Order and duplicates
      // are kept, so callers can check the sequence as well.
      if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    }
    return out;
  }
};

TEST_F(VectroMenus, SettingsFollowWhetherTheMotorMayNavigate) {
  // Has to be set before Simulate, whose Drain builds the selector: with STIF at 0 "Arrival Mode"
  // gets three choices.
  SetU32("STIF", 0);
  Simulate();
  const Lines all = Menus();
  EXPECT_EQ(Only(all, "menu+ Vectro/"),
            (Lines{"Vectro Pre-Arrival Alarm L1", "Vectro Off Course Alarm L1", "AutoPilot Mode L1 N2",
                   "Prop Auto On L1 N2", "AutoPilot Heading Line L1 N2", "BackTrack Distance L1"}));
  EXPECT_TRUE(TEST_VECTRO_bCalled("selector Arrival Mode in Vectro 276 SINC: Off=1 Keepfix=2 AutoPilot=3"));
  // The same text continued with " Auto" must not turn up, because that is how the fourth choice
  // begins when STIF is 1.
  EXPECT_FALSE(TEST_VECTRO_bCalled("selector Arrival Mode in Vectro 276 SINC: Off=1 Keepfix=2 AutoPilot=3 Auto"));
  // The set-up ran first while navigation was not yet allowed: the row's last word is its removal.
  const auto last = [&](const std::string& line) {
    const auto it = std::find(all.rbegin(), all.rend(), line);
    // Gives the 1-based place of the last match, or -1 if there is none: for the lines a, b, a it
    // returns 3 for a and 2 for b. A missing removal line therefore always fails the comparison
    // below, as -1 is greater than no result.
    return it == all.rend() ? -1 : static_cast<int>(all.rend() - it);
  };
  EXPECT_GT(last("menu- Continuous Navigation Mode"), last("menu+ Nav/Continuous Navigation Mode L1 N2"));
  EXPECT_TRUE(T_VECTRO_Link().bRegisterBackTrack);
  // Navigation switched off: the settings go, "Continuous Navigation Mode" is back in "Nav".
  TEST_VECTRO_vClear();
  SetU32("SINE", 0);
  Drain();
  const Lines off = Menus();
  for (const char* gone : {"Vectro Pre-Arrival Alarm", "Vectro Off Course Alarm", "AutoPilot Mode", "Prop Auto On",
                           "AutoPilot Heading Line", "BackTrack Distance"}) {
    EXPECT_NE(std::find(off.begin(), off.end(), std::string("menu- ") + gone), off.end()) << gone;
  }
  EXPECT_TRUE(TEST_VECTRO_bCalled("unregister Arrival Mode in Vectro"));
  // Compares the whole list, so a second entry added under "Nav" would fail as well.
  EXPECT_EQ(Only(off, "menu+ Nav/"), Lines{"Continuous Navigation Mode L1 N2"});
  EXPECT_FALSE(T_VECTRO_Link().bRegisterBackTrack);
  // The hot-menu "Cancel Navigation" is taken out of every view 20 times each time.
  EXPECT_EQ(std::count(off.begin(), off.end(), "hot- Cancel Navigation -1 1"), 20);
}

TEST_F(VectroMenus, ArrivalModeHasItsFourthChoiceOnlyWithTheAnchor) {
  SetU32("STIF", 1);
  Simulate();
  EXPECT_TRUE(
      TEST_VECTRO_bCalled("selector Arrival Mode in Vectro 276 SINC: Off=1 Keepfix=2 AutoPilot=3 Auto Deploy Brask=4"));
}

TEST_F(VectroMenus, StowDeployAndPauseFollowTheMotorState) {
  Simulate();
  // Discards the lines posted while linking; the first case would otherwise count them.
  Menus();
  struct Case {
    U32 type, state;
    Lines added;
  };
  // State 5 is the one row that offers two entries, stow and deploy together. States 2, 4 and 7
  // all offer the pause, and state 0 offers nothing.
  const std::vector<Case> cases{
      {3, 1, {"Deploy Ostrane L1"}},
      {3, 2, {"Pause Ostrane L1"}},
      {3, 3, {"Stow Ostrane L1"}},
      {3, 4, {"Pause Ostrane L1"}},
      {3, 5, {"Stow Ostrane L1", "Deploy Ostrane L1"}},
      {3, 7, {"Pause Ostrane L1"}},
      {3, 0, {}},
      {5, 3, {}},  // another model: none of them
  };
  for (const Case& c : cases) {
    T_VECTRO_Link().eMotorType = c.type;
    T_VECTRO_Link().eMotorState = c.state;
    T_VECTRO_vSetupMotorStateMenus();
    const Lines all = Menus();
    EXPECT_EQ(Only(all, "menu+ Accessories/"), c.added) << c.type << " " << c.state;
    // Each of the three entries is either added or removed on every call. State 5 adds two, so one
    // removal is expected; state 0 adds none, so three are. The prefix names no menu, so the
    // removal of some other entry would be counted too.
    EXPECT_EQ(Only(all, "menu- ").size(), 3 - c.added.size()) << c.type << " " << c.state;
  }
}

TEST_F(VectroMenus, GoToEntriesFollowTheLink) {
  VECTRO_LINK& l = T_VECTRO_Link();
  // No motor linked: none at all.
  T_VECTRO_vRegisterVectroGoToMenu(Go_To, FALSE);
  EXPECT_EQ(Only(Menus(), "float+ Go To/"), Lines{});
  Simulate();
  Menus();
  l.u32VectroVersion = 2;  // no circle entries
  struct Case {
    const char* what;
    bool navigating, hold, cursor, saveHold, paused;
    Lines entries;
  };
  // The cursor turns "Keepfix At Vessel" into "Keepfix", a running hold replaces it with "Cancel
  // Navigation", and a pause adds "Resume Navigation" right after that.
  const std::vector<Case> cases{
      {"idle", false, false, false, false, false, {"Keepfix At Vessel", "AutoPilot", "BackTrack"}},
      {"cursor", false, false, true, false, false, {"Keepfix", "AutoPilot", "BackTrack"}},
      {"holding at a temporary point", true, true, false, true, false,
       {"Cancel Navigation", "AutoPilot", "BackTrack", "Save Keepfix"}},
      {"paused", true, true, false, false, true, {"Cancel Navigation", "Resume Navigation", "AutoPilot", "BackTrack"}},
  };
  for (const Case& c : cases) {
    l.bNavigationActive = c.navigating;
    l.bKeepfixActive = c.hold;
    l.bSaveKeepfix = c.saveHold;
    l.bNavigationPaused = c.paused;
    // The cursor state is given both as the ICAC setting and as the second argument, and the two
    // are kept in agreement.
    SetU32("ICAC", c.cursor ? 1 : 0);
    T_VECTRO_vRegisterVectroGoToMenu(Go_To, c.cursor ? TRUE : FALSE);
    Lines got;
    // Cuts the detail suffix, so "Keepfix L1" becomes "Keepfix". This works because no expected
    // title contains " L" itself.
    for (const auto& e : Only(Menus(), "float+ Go To/")) got.push_back(e.substr(0, e.find(" L")));
    EXPECT_EQ(got, c.entries) << c.what;
  }
}

TEST_F(VectroMenus, MarkOffersKeepfixWhenAMotorWasLinkedBefore) {
  EXPECT_FALSE(T_VECTRO_bRegisterVectroMarkMenu());
  EXPECT_EQ(Only(Menus(), "float+ Mark/"), Lines{});
  // Linked before (the flags the settings set-up takes from it), not now.
  VECTRO_LINK& l = T_VECTRO_Link();
  l.bPreviouslyFound = TRUE;
  T_VECTRO_vSetupDynamicMenuItems();
  Menus();
  EXPECT_TRUE(T_VECTRO_bRegisterVectroMarkMenu());
  EXPECT_EQ(Only(Menus(), "float+ Mark/"), (Lines{"Keepfix L1", "Record Rovelo L1"}));
  l.bRecordActive = TRUE;
  T_VECTRO_bRegisterVectroMarkMenu();
  EXPECT_EQ(Only(Menus(), "float+ Mark/"), (Lines{"Keepfix L1", "Stop Recording Rovelo L1"}));
}

TEST_F(VectroMenus, RouteMenuListsItsEntriesInOrder) {
  // n is both the number of entries and the next free slot. It starts at 1 because slot 0 already
  // holds the menu's title, and the function appends from there.
  U8 n = 1;
  DB_TEXT_TABLE list[32] = {nav_goto_text::GoTo_Menu};
  T_VECTRO_vActivateVectroGoTo_RouteMenu(list, &n);
  EXPECT_EQ(n, 1);  // no motor
  Simulate();
  VECTRO_LINK& l = T_VECTRO_Link();
  l.bNavigationActive = l.bNavigationPaused = l.bRegisterReverseNavigation = TRUE;
  l.bSaveKeepfix = l.bSaveWptAtCircle = TRUE;
  T_VECTRO_vActivateVectroGoTo_RouteMenu(list, &n);
  Lines got;
  // Index 0 picks the first language's text, and starting at 1 skips the title.
  for (U8 i = 1; i < n; i++) got.push_back(list[i][0]);
  EXPECT_EQ(got, (Lines{"Keepfix", "Cancel Navigation", "Resume Navigation", "Reverse Navigation", "Circle",
                        "AutoPilot", "BackTrack", "Save Keepfix", "Save Waypoint at Circle"}));
  // A hold runs, version 2: no "Keepfix", no circle entries.
  n = 0;
  // With n back at 0 the new entries overwrite the list from its first slot, so the loop below
  // starts at 0 too.
  l.bKeepfixActive = TRUE;
  l.u32VectroVersion = 2;
  T_VECTRO_vActivateVectroGoTo_RouteMenu(list, &n);
  got.clear();
  for (U8 i = 0; i < n; i++) got.push_back(list[i][0]);
  EXPECT_EQ(got, (Lines{"Cancel Navigation", "Resume Navigation", "Reverse Navigation", "AutoPilot", "BackTrack",
                        "Save Keepfix"}));
}

}  // namespace
