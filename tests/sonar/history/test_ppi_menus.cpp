// The 360 unit's menus, checked in the registry of the real menu task
// (tests/support/menu_task_rig), each case in a child process of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/store/h_database.h"
#include "unit/startup/t_startup_states.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/views/t_n_history_dialogs.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/ppi/t_n_history_ppi_menus.h"
#include "support/child_process.h"
#include "support/menu_task_rig.h"
#include "base/menu_priority.h"
#include "ui/menu/t_menu.h"
#include "gfx/text/u_wstring.h"

namespace {

// Packs four characters with the first in the lowest byte, so "SNIM" gives 0x4D494E53. The U8
// casts keep a negative char from spreading its sign over the higher bytes. The string must hold
// at least four characters. It serves ids read from the test tables at run time; ids written in
// place use FCID.
FOURCHARID Id(const char* p) {
  return static_cast<U32>(static_cast<U8>(p[0])) | static_cast<U32>(static_cast<U8>(p[1])) << 8 |
         static_cast<U32>(static_cast<U8>(p[2])) << 16 | static_cast<U32>(static_cast<U8>(p[3])) << 24;
}

// A hot menu is identified by view and split together, so both must match in Hot().
struct Pane {
  LAYER_ID view;
  SPLIT_WINDOW_TYPE split;
};
constexpr Pane FULL = {SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW};
constexpr Pane HALF = {SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY, SPLIT_FULL_WINDOW};
constexpr Pane PLUS_2D = {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW};
constexpr Pane PLUS_CHART = {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW};
constexpr Pane SIDE = {SONAR_SIDEVIEW, SPLIT_FULL_WINDOW};

// The value never expires, so it holds for the rest of the child unless SetBow is called again.
// Call it before registering the settings, because the registered items depend on it: 0 gives
// seven entries, 0x101 gives five.
void SetBow(U32 v) { H_DATABASE_bUpdateEverythingU32(FCID("YBMT"), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES); }

// Runs body in a child with the menu task, the "Accessories" and "Alarms" tabs and the hot
// menus of the 360 panes and of one side view.
void RunMenus(const std::function<void()>& body) {
  // The body's expectations fail in the child, where the parent's gtest can't see them. They come
  // back only as the exit status and the captured output: 0 for a pass, 1 for a failed
  // expectation, 2 for a rig that did not start.
  ChildResult r = TEST_RunInChild(
      [&] {
        if (!TEST_MENU_bStart()) _exit(2);
        // Items name their tab by its text, so the two tabs are put in place before any body
        // registers into them.
        U_MENU_bRegisterTab(menu_text::Alarms, ALARM_TAB_PRIORITY, nullptr, M_BASIC);
        U_MENU_bRegisterTab(menu_text::Accessories, ACCESSORY_TAB_PRIORITY, nullptr, M_BASIC);
        // SIDE is no 360 pane. It is declared so that a test can tell a hot menu left empty from
        // one that does not exist.
        for (const Pane& p : {FULL, HALF, PLUS_2D, PLUS_CHART, SIDE}) U_MENU_bRegisterEvivereMenu(p.view, p.split);
        TEST_MENU_vSync();
        body();
        // _exit does not flush stdio, so without this the child's failure messages could be lost.
        fflush(stdout);
        // A failed ASSERT in the body returns only from the body, so control still arrives here
        // and the failure becomes status 1.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // A sanitizer can print a report and let the process end with status 0, so the error text is
  // searched as well.
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

// Compares only the first entry of the table, which the tests spell in English. A null table, as
// in a slot without a name, matches nothing.
bool Named(DB_TEXT_TABLE t, const char* name) { return t != nullptr && strcmp(t[0], name) == 0; }

// The result points into the rig's snapshot and is no copy. Look the list up again after changing
// the menus, as the tests do, rather than keep an older pointer.
const T_MENU_LIST_SNAPSHOT* Tab(const char* name) {
  TEST_MENU_vSync();
  for (const T_MENU_LIST_SNAPSHOT& t : TEST_MENU_Snapshot().tabs)
    if (Named(t.name, name)) return &t;
  return nullptr;
}
const T_MENU_LIST_SNAPSHOT* Sub(const char* name) {
  TEST_MENU_vSync();
  const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
  for (int k = 0; k < MENU_NUM_SUB_MENUS; k++)
    if (s.subMenuRegistered[k] && Named(s.subMenus[k].name, name)) return &s.subMenus[k];
  return nullptr;
}
// Null means that the pane was never declared; a declared pane without items gives an empty list
// instead.
const T_MENU_LIST_SNAPSHOT* Hot(const Pane& p) {
  TEST_MENU_vSync();
  const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
  for (int k = 0; k < MENU_NUM_HOT_MENUS; k++)
    if (s.hotView[k] == p.view && s.hotType[k] == p.split) return &s.hotMenus[k];
  return nullptr;
}
// A missing list reads "(none)" and an empty one "", so a comparison with "" also proves that the
// list exists.
std::string Titles(const T_MENU_LIST_SNAPSHOT* l) { return l == nullptr ? "(none)" : TEST_MENU_Titles(*l); }
// Accepts a null list, so a lookup such as Find(Tab(...), ...) can be chained and one null check
// covers both a missing list and a missing item. The first item with the title wins.
const menu_item* Find(const T_MENU_LIST_SNAPSHOT* l, const char* title) {
  if (l == nullptr) return nullptr;
  for (const menu_item& i : l->items)
    if (Named(i.pMenuTitle, title)) return &i;
  return nullptr;
}
// Writes each entry as unit:minimum..maximum/step, so a single entry from -30 to 0 in steps of 1
// reads "0:-30..0/1". The list has no count: it must end with a U_NONE entry, or the loop runs
// past its end.
std::string Limits(const MENU_LIMITS* l) {
  std::string out;
  char b[64];
  for (int k = 0;; k++) {
    snprintf(b, sizeof b, "%s%u:%g..%g/%g", k ? " " : "", static_cast<unsigned>(l[k].Units), l[k].fMinimum,
             l[k].fMaximum, l[k].fIncrement);
    out += b;
    // The check comes after the append because the closing U_NONE entry carries a range of its
    // own, which belongs in the text.
    if (l[k].Units == U_NONE) return out;
  }
}
// Writes a selector's choices in list order as text=value, for example "Off=0,On=1".
std::string Choices(const menu_item* item) {
  if (item == nullptr) return "(missing)";
  const M_SELECTION_BOX_PARAMETERS& p = item->parameters.selector;
  std::string out;
  for (U32 k = 0; k < p.numberSelections; k++) {
    if (k != 0) out += ",";
    // A selector without a text list has only values, marked with "#", as in "#5,#6".
    out += p.pSelectionList != nullptr ? std::string(p.pSelectionList[k][0]) + "=" : "#";
    out += std::to_string(p.pSelectionValueArray[k]);
  }
  return out;
}
// Every list of the registry, one line each. The menu task keeps a submenu's slot (empty and
// out of reach once its entry is gone), so empty submenus are left out.
std::string Registry(void) {
  // Tests compare this text before and after a change. It holds titles and their order, not
  // limits, ids or actions, so those need checks of their own. Declared hot menus are listed even
  // when empty, so losing one shows up too.
  TEST_MENU_vSync();
  const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
  std::string out;
  for (const T_MENU_LIST_SNAPSHOT& t : s.tabs)
    if (t.name != nullptr) out += std::string("tab ") + t.name[0] + ": " + TEST_MENU_Titles(t) + "\n";
  for (int k = 0; k < MENU_NUM_SUB_MENUS; k++)
    if (s.subMenuRegistered[k] && !s.subMenus[k].items.empty()) out += std::string("sub ") + s.subMenus[k].name[0] + ": " + TEST_MENU_Titles(s.subMenus[k]) + "\n";
  for (int k = 0; k < MENU_NUM_HOT_MENUS; k++)
    if (s.hotView[k] != 0)
      out += "hot " + std::to_string(s.hotView[k]) + "/" + std::to_string(s.hotType[k]) + ": " +
             TEST_MENU_Titles(s.hotMenus[k]) + "\n";
  return out;
}

TEST(PpiMenus, TheSettingsSubmenuOfAnOrdinaryUnit) {
  RunMenus([] {
    SetBow(0);
    vMenuSweepingSonarSettings(TRUE);
    const menu_item* entry = Find(Tab("Accessories"), "360 Sonar Settings");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->priority, MENU_SWEEP_SONAR_SETTINGS);
    EXPECT_EQ(entry->activeLevel, M_BASIC);
    const T_MENU_LIST_SNAPSHOT* sub = Sub("360 Sonar Settings");
    // The titles are joined in list order, so this checks the order as well as the set.
    EXPECT_EQ(Titles(sub),
              "Deploy Speed,360 Range Overlay,360 Heading Offset,360 Boat Icon,360 Depth,Navigation on 360,360 Offset");
    struct Selector {
      const char* title;
      const char* id;
    } selectors[] = {{"Navigation on 360", "SNIM"}, {"360 Range Overlay", "SRNG"}, {"360 Boat Icon", "SMSB"}};
    for (const Selector& c : selectors) {
      SCOPED_TRACE(c.title);
      const menu_item* i = Find(sub, c.title);
      ASSERT_NE(i, nullptr);
      EXPECT_EQ(i->parameters.selector.FourCharId, Id(c.id));
      EXPECT_EQ(Choices(i), "Off=0,On=1");
    }
    const menu_item* heading = Find(sub, "360 Heading Offset");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->parameters.action.pt2Function, T_N_HISTORY_vSetHeadingOffsetStartArea);
    struct Slider {
      const char* title;
      const char* id;
      const char* limits;
      const char* left;
      // A null left text or suffix means that the item must have none. Both sides turn null into
      // "-", so they compare without reading a null table.
      const char* suffix;
    } sliders[] = {{"Deploy Speed", "YADS", "7:0..12/1 6:0..7/0.5 5:0..6/0.2 0:1..10/1", "Off", nullptr},
                   {"360 Depth", "SMDD", "0:1..100/1", nullptr, nullptr},
                   {"360 Offset", "YMSO", "0:0..100/1", nullptr, "ft"}};
    for (const Slider& c : sliders) {
      SCOPED_TRACE(c.title);
      const menu_item* i = Find(sub, c.title);
      ASSERT_NE(i, nullptr);
      const M_SLIDER_PARAMETERS& p = i->parameters.slider;
      EXPECT_EQ(p.FourCharId, Id(c.id));
      EXPECT_EQ(Limits(p.pLimits), c.limits);
      EXPECT_EQ(p.pCtrlTextLeft == nullptr ? "-" : std::string(p.pCtrlTextLeft[0]), c.left ? c.left : "-");
      EXPECT_EQ(p.valueStrSuffix == nullptr ? "-" : std::string(p.valueStrSuffix[0]), c.suffix ? c.suffix : "-");
    }
    const menu_item* alarm = Find(Tab("Alarms"), "360 Retract Alarm");
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(alarm->priority, MENU_SPEED_ALARM);
    EXPECT_EQ(alarm->parameters.slider.FourCharId, FCID("SSAS"));
    // The same limits as "Deploy Speed", but stored under an id of its own, "SSAS" instead of
    // "YADS".
    EXPECT_EQ(Limits(alarm->parameters.slider.pLimits), "7:0..12/1 6:0..7/0.5 5:0..6/0.2 0:1..10/1");
    EXPECT_STREQ(alarm->parameters.slider.pCtrlTextLeft[0], "Off");
  });
}

TEST(PpiMenus, ABowMountedUnitHasNoDeployItemsAndANegativeOffset) {
  RunMenus([] {
    // 0x101 has the low byte 1, so it counts as bow mounted although the whole word is not 1.
    SetBow(0x101);  // the low byte counts
    vMenuSweepingSonarSettings(TRUE);
    // The display menus are registered too, so that the "Accessories" check below proves that the
    // deploy and retract actions are left out.
    vMenuPPIDisplay(TRUE);
    EXPECT_EQ(Titles(Sub("360 Sonar Settings")),
              "360 Range Overlay,360 Heading Offset,360 Boat Icon,Navigation on 360,360 Offset");
    const menu_item* offset = Find(Sub("360 Sonar Settings"), "360 Offset");
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(Limits(offset->parameters.slider.pLimits), "0:-30..0/1");
    EXPECT_EQ(Find(Tab("Alarms"), "360 Retract Alarm"), nullptr);
    EXPECT_EQ(Titles(Tab("Accessories")), "360 Sonar Settings");
  });
}

TEST(PpiMenus, TheBowMountReportedLaterSwapsTheLimits) {
  RunMenus([] {
    SetBow(255);  // no answer yet: an ordinary unit
    vMenuSweepingSonarSettings(TRUE);
    EXPECT_NE(Find(Sub("360 Sonar Settings"), "360 Depth"), nullptr);
    // Called on menus already built for an ordinary unit: it must take out the deploy speed and
    // depth items and replace the 0..100 offset by -30..0.
    vMenuBowMounted360Offset(TRUE);
    const T_MENU_LIST_SNAPSHOT* sub = Sub("360 Sonar Settings");
    EXPECT_EQ(Find(sub, "Deploy Speed"), nullptr);
    EXPECT_EQ(Find(sub, "360 Depth"), nullptr);
    const menu_item* offset = Find(sub, "360 Offset");
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(Limits(offset->parameters.slider.pLimits), "0:-30..0/1");
    EXPECT_STREQ(offset->parameters.slider.valueStrSuffix[0], "ft");
  });
}

TEST(PpiMenus, TheBowMountOffsetComesOutAgain) {
  RunMenus([] {
    SetBow(255);
    // Not an empty string: it holds the tabs and hot menus RunMenus declared, taken before the
    // settings go in.
    const std::string empty = Registry();
    vMenuSweepingSonarSettings(TRUE);
    vMenuBowMounted360Offset(TRUE);
    ASSERT_NE(Find(Sub("360 Sonar Settings"), "360 Offset"), nullptr);
    vMenuBowMounted360Offset(FALSE);
    // Only the offset goes. The deploy speed and depth items removed by the TRUE call do not come
    // back, and the settings' removal below must cope with their absence.
    EXPECT_EQ(Titles(Sub("360 Sonar Settings")),
              "360 Range Overlay,360 Heading Offset,360 Boat Icon,Navigation on 360");
    EXPECT_NE(Find(Tab("Alarms"), "360 Retract Alarm"), nullptr);  // not the offset's to take
    vMenuSweepingSonarSettings(FALSE);
    EXPECT_EQ(Registry(), empty);
  });
}

// Nothing here registers "360 Alarm" (the menu task knows it by the shared text table); the
// settings' removal still clears one from "Alarms" and leaves the other alarms alone.
TEST(PpiMenus, RemovingTheSettingsClearsA360AlarmEntry) {
  // Static, so that the captureless body can use both tables and their addresses stay valid while
  // the menu task may hold them.
  static const char* const kDepthAlarm[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Depth Alarm");
  static const MENU_LIMITS kLimits[] = {{U_NONE, 0.0f, 10.0f, 1.0f}};
  RunMenus([] {
    SetBow(0);
    U_MENU_bRegisterMainSliderMenu(ppi_menu_text::Alarm_360, menu_text::Alarms, MENU_SPEED_ALARM, FCID("SSAS"), kLimits, nullptr,
                                   nullptr, nullptr, M_BASIC);
    U_MENU_bRegisterMainSliderMenu(kDepthAlarm, menu_text::Alarms, MENU_DEPTH_ALARM, FCID("YSDA"), kLimits,
                                   nullptr, nullptr, nullptr, M_BASIC);
    vMenuSweepingSonarSettings(TRUE);
    // The list is not in order of registration: "360 Alarm" went in first and comes out last. It
    // shares MENU_SPEED_ALARM with the retract alarm, which was registered later and stands ahead
    // of it.
    EXPECT_EQ(Titles(Tab("Alarms")), "Depth Alarm,360 Retract Alarm,360 Alarm");
    vMenuSweepingSonarSettings(FALSE);
    EXPECT_EQ(Titles(Tab("Alarms")), "Depth Alarm");
  });
}

TEST(PpiMenus, TheNonPlaybackItemsLeaveTheMenusAsTheyAre) {
  RunMenus([] {
    SetBow(0);
    vMenuSweepingSonarSettings(TRUE);
    vMenuPPIDisplay(TRUE);
    const std::string registered = Registry();
    // Covers both values and a switch in each direction. The first TRUE meets items that are
    // already registered, and a duplicate would show in the titles.
    for (BOOLEAN b : {TRUE, FALSE, TRUE}) {
      S_TRANSDUCER_vMenuPPINonPlaybackItems(b);
      EXPECT_EQ(Registry(), registered) << static_cast<int>(b);
      EXPECT_TRUE(T_N_HISTORY_bPPIMenuActive());
    }
  });
}

TEST(PpiMenus, TheHotMenusOfEach360Pane) {
  RunMenus([] {
    SetBow(0);
    // Must come before vMenuPPIDisplay, which gives the half view its items only while this flag
    // is set.
    T_N_HISTORY_vSetPPIHalfViewRegistered(TRUE);
    vMenuPPIDisplay(TRUE);
    EXPECT_TRUE(T_N_HISTORY_bPPIMenuActive());
    struct Case {
      Pane pane;
      const char* titles;
    } cases[] = {{FULL, "360 Sensitivity,360 Range,360 Color,Display,360 Speed,360 Enhance"},
                 {HALF, "360 Sensitivity,360 Range"},
                 {PLUS_2D, "360 Sensitivity,360 Range,360 Color,360 Speed,360 Enhance"},
                 {PLUS_CHART, "360 Sensitivity,360 Range,360 Color,360 Speed,360 Enhance"},
                 {SIDE, ""}};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.pane.view));
      EXPECT_EQ(Titles(Hot(c.pane)), c.titles);
    }
    const menu_item* sens = Find(Hot(FULL), "360 Sensitivity");
    ASSERT_NE(sens, nullptr);
    EXPECT_EQ(sens->control, M_PROGRESS_BAR);
    EXPECT_EQ(sens->parameters.progress.FourCharId, FCID("SMSS"));
    EXPECT_EQ(Limits(sens->parameters.progress.pLimits), "0:1..20/1");
    const menu_item* range = Find(Hot(PLUS_CHART), "360 Range");
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->control, M_SLIDER_VARIABLE_STEP);
    EXPECT_EQ(range->parameters.slider.FourCharId, FCID("YASR"));
    // Unit 11 runs from 6 to 360 and unit 12 from 1 to 60, the same span at six to one.
    EXPECT_EQ(Limits(range->parameters.slider.pLimits), "11:6..360/1 10:2..120/1 12:1..60/1 0:1..10/1");
    EXPECT_EQ(range->parameters.slider.pLevels[0].fStep2, 150.0f);
    const menu_item* enhance = Find(Hot(PLUS_2D), "360 Enhance");
    ASSERT_NE(enhance, nullptr);
    EXPECT_EQ(enhance->parameters.action.pt2Function, T_N_HISTORY_vCreateSweepEnhanceDialog);
    EXPECT_FALSE(enhance->parameters.action.confirm);
    EXPECT_EQ(Choices(Find(Hot(FULL), "Display")), "360=1,Front=2,Rear=3,Left=4,Right=5");
    EXPECT_EQ(Choices(Find(Hot(PLUS_2D), "360 Speed")),
              "Slow=1,Fine/Fast=2,Standard=4,Coarse/Faster=8,Fastest=16");
    // The values are in the order offered, which is not numeric.
    EXPECT_EQ(Choices(Find(Hot(FULL), "360 Color")), "#5,#6,#7,#4,#3,#1,#2,#8,#9,#10,#11,#12");
    EXPECT_EQ(Find(Hot(FULL), "360 Color")->parameters.selector.FourCharId, FCID("SMSC"));
    // Only the two actions appear, because this test does not register the settings submenu.
    EXPECT_EQ(Titles(Tab("Accessories")), "Deploy 360 Sonar,Retract 360 Sonar");
    const menu_item* deploy = Find(Tab("Accessories"), "Deploy 360 Sonar");
    ASSERT_NE(deploy, nullptr);
    EXPECT_EQ(deploy->parameters.action.pt2Function, T_N_HISTORY_vDeployAction);
    EXPECT_EQ(Find(Tab("Accessories"), "Retract 360 Sonar")->parameters.action.pt2Function,
              T_N_HISTORY_vRetractAction);
  });
}

// Nothing registers the half view: its hot items would only take one of the menu task's hot
// menus from a view the unit shows.
TEST(PpiMenus, TheHalfViewGetsHotItemsOnlyWhileItIsRegistered) {
  // Does not use RunMenus, which declares the half view's hot menu itself and would make the null
  // check below fail. No pane is declared here, so the full view's list also shows that
  // vMenuPPIDisplay declares the hot menu it fills.
  ChildResult r = TEST_RunInChild(
      [] {
        if (!TEST_MENU_bStart()) _exit(2);
        SetBow(0);
        T_N_HISTORY_vSetPPIHalfViewRegistered(FALSE);
        vMenuPPIDisplay(TRUE);
        EXPECT_EQ(Hot(HALF), nullptr);  // not even declared
        EXPECT_EQ(Titles(Hot(FULL)), "360 Sensitivity,360 Range,360 Color,Display,360 Speed,360 Enhance");
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(PpiMenus, RemovingTakesAwayExactlyWhatRegisteringAdded) {
  RunMenus([] {
    // Both mounts run in one child, so the second pass registers into menus the first has already
    // filled and cleared.
    for (U32 bow : {0u, 1u}) {
      SCOPED_TRACE(bow);
      SetBow(bow);
      const std::string before = Registry();
      vMenuSweepingSonarSettings(TRUE);
      vMenuPPIDisplay(TRUE);
      // Guards the comparison below, which would also hold if registering had done nothing.
      EXPECT_NE(Registry(), before);
      vMenuPPIDisplay(FALSE);
      vMenuSweepingSonarSettings(FALSE);
      EXPECT_EQ(Registry(), before);
      EXPECT_FALSE(T_N_HISTORY_bPPIMenuActive());
      // Called directly for two panes: the 360 pane gets "360 Enhance" along with the sensitivity,
      // the side view the sensitivity alone. Each removal must take back what its own call added.
      vMenuPPIScanGrayscaleAdjust(TRUE, MENU_SWEEP_SENSITIVITY, FULL.view, FULL.split);
      vMenuPPIScanGrayscaleAdjust(TRUE, MENU_SWEEP_SENSITIVITY, SIDE.view, SIDE.split);
      EXPECT_EQ(Titles(Hot(FULL)), "360 Sensitivity,360 Enhance");
      EXPECT_EQ(Titles(Hot(SIDE)), "360 Sensitivity");
      vMenuPPIScanGrayscaleAdjust(FALSE, MENU_SWEEP_SENSITIVITY, FULL.view, FULL.split);
      vMenuPPIScanGrayscaleAdjust(FALSE, MENU_SWEEP_SENSITIVITY, SIDE.view, SIDE.split);
      EXPECT_EQ(Registry(), before);
    }
  });
}

// Registers no menus, so it needs no child process. The views are kept as S32 and cast at the
// call, which lets the table include values such as -3 and 23, just below the sweeping view 24.
TEST(PpiMenus, OnlyTheThreeSweepViewsAreSweeping) {
  struct Case {
    S32 view;
    BOOLEAN sweeping;
  } cases[] = {{24, TRUE}, {30, TRUE}, {56, TRUE}, {62, FALSE}, {23, FALSE}, {0, FALSE}, {-3, FALSE}};
  for (const Case& c : cases)
    EXPECT_EQ(T_N_HISTORY_bIsSweepingView(static_cast<LAYER_ID>(c.view)), c.sweeping) << c.view;
}

}  // namespace
