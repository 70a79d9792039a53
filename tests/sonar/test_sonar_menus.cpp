// The 2D sonar menus, the depth-range sliders and the display-frequency selectors, checked in
// the registry of the real menu task (tests/support/menu_task_rig), each case in a child
// process of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "unit/startup/t_startup_states.h"
#include "sonar/history/t_n_history.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/views/s_menu_2d.h"
#include "sonar/views/s_transducer_enable.h"
#include "sonar/views/s_views.h"
#include "support/child_process.h"
#include "support/menu_task_rig.h"
#include "base/menu_priority.h"
#include "ui/menu/t_menu.h"

namespace {

using sonar_menu_text::Sonar;

// The reference to a five-char array takes a four-letter literal with its terminator, so an id of
// the wrong length fails to compile. Items are written with DB_NEVER_EXPIRES, so an input does not
// lapse while a long case runs.
void Set(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void SetFlag(const char (&id)[5], BOOLEAN b) { Set(id, b); }
// The validity flag decides the result, not the return value of the fetch. An item without a valid
// value reads as 0xDEAD, which keeps it apart from a stored 0 in the comparisons below.
U32 Get(const char (&id)[5]) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  H_DATABASE_bFetchU32(FCID(id), &v, &valid, nullptr);
  return valid ? v : 0xDEADu;
}

// Runs body in a child with the menu task, the "Sonar", "Setup" and "Alarms" tabs and a hot
// menu for every sonar pane.
void RunMenus(const std::function<void()>& body) {
  // Expectations made in the body are recorded in the child's copy of the test framework, so the
  // parent learns of them only through the exit status and the captured output.
  ChildResult r = TEST_RunInChild(
      [&] {
        // Status 2 means the rig did not start; a failed expectation gives 1. Both fail the
        // parent's check for 0, and the number tells which it was.
        if (!TEST_MENU_bStart()) _exit(2);
        U_MENU_bRegisterTab(Sonar, SONAR_TAB_PRIORITY, nullptr, M_BASIC);
        U_MENU_bRegisterTab(menu_text::Setup, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
        U_MENU_bRegisterTab(menu_text::Alarms, ALARM_TAB_PRIORITY, nullptr, M_BASIC);
        // The panes are registered before the body runs, because the hot items under test are
        // looked up by view and split in the slots that these calls fill.
        for (const VIEW_AND_SPLIT& v : All2DViews) U_MENU_bRegisterEvivereMenu(v.eView, v.eSplit);
        for (const VIEW_AND_SPLIT& v : AllSideViews) U_MENU_bRegisterEvivereMenu(v.eView, v.eSplit);
        for (const VIEW_AND_SPLIT& v : AllNadiviewViews) U_MENU_bRegisterEvivereMenu(v.eView, v.eSplit);
        TEST_MENU_vSync();
        body();
        // _exit ends the process without flushing stdio, so failure messages still in the buffer
        // would be lost without this call.
        fflush(stdout);
        // A failed ASSERT inside the body only returns from the body's lambda. Control still comes
        // here, and HasFailure turns it into status 1.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // A sanitizer report in the error output fails the case even if the child managed to exit with
  // 0.
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

// Matches on text entry 0, the English one. The result points into the snapshot passed in, so it
// can be used only as long as that snapshot stands.
const T_MENU_LIST_SNAPSHOT* TabList(const T_MENU_SNAPSHOT& s, const char* name) {
  for (const T_MENU_LIST_SNAPSHOT& t : s.tabs)
    if (t.name != nullptr && strcmp(t.name[0], name) == 0) return &t;
  return nullptr;
}
// View and split must both match, since one view can carry a separate hot menu for each of its
// windows. The result is null when no slot holds the pair.
const T_MENU_LIST_SNAPSHOT* HotList(const T_MENU_SNAPSHOT& s, S32 view, SPLIT_WINDOW_TYPE split) {
  for (int k = 0; k < MENU_NUM_HOT_MENUS; k++)
    if (static_cast<S32>(s.hotView[k]) == view && s.hotType[k] == split) return &s.hotMenus[k];
  return nullptr;
}
// Accepts a null list so that Main and Hot can chain the lookups. As a result a null answer means
// either that the item is absent or that its tab or pane is. Only the first item with the title is
// returned, so duplicates have to be caught through TEST_MENU_Titles.
const menu_item* Find(const T_MENU_LIST_SNAPSHOT* list, const char* title) {
  if (list == nullptr) return nullptr;
  for (const menu_item& item : list->items)
    if (item.pMenuTitle != nullptr && strcmp(item.pMenuTitle[0], title) == 0) return &item;
  return nullptr;
}
// Takes the snapshot anew at each call, so the lookup is repeated after a menu function has run
// instead of reusing an earlier pointer.
const menu_item* Main(const char* tab, const char* title) { return Find(TabList(TEST_MENU_Snapshot(), tab), title); }
const menu_item* Hot(S32 view, SPLIT_WINDOW_TYPE split, const char* title) {
  return Find(HotList(TEST_MENU_Snapshot(), view, split), title);
}
// Counts panes, not items: a pane that held the title twice would still add one. Slots whose view
// is 0 are skipped as unused.
int CountHot(const char* title) {
  const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
  int n = 0;
  for (int k = 0; k < MENU_NUM_HOT_MENUS; k++)
    if (s.hotView[k] != 0 && Find(&s.hotMenus[k], title) != nullptr) n++;
  return n;
}
// "text=value,..." of a selector (icons: "#value").
std::string Choices(const menu_item* item) {
  // A readable marker instead of a null dereference: the comparison in the test then fails and
  // prints what was expected.
  if (item == nullptr) return "(missing)";
  // The selector parameters are read without looking at the control type, so callers should pass
  // selection boxes only.
  const M_SELECTION_BOX_PARAMETERS& p = item->parameters.selector;
  std::string out;
  for (U32 k = 0; k < p.numberSelections; k++) {
    if (k != 0) out += ",";
    // A selector without a text list shows icons. Four icons with values 0 to 3 come out as
    // "#0,#1,#2,#3".
    if (p.pSelectionList != nullptr) out += std::string(p.pSelectionList[k][0]) + "=";
    else out += "#";
    out += std::to_string(p.pSelectionValueArray[k]);
  }
  return out;
}
// Prints each row as "units:minimum..maximum/increment" with a space between rows; a range of 0 to
// 30 in steps of 0.5 ends as ":0..30/0.5". The table carries no length here, so the caller must
// not ask for more rows than it has.
std::string Limits(const MENU_LIMITS* l, int rows) {
  std::string out;
  char b[64];
  for (int k = 0; k < rows; k++) {
    snprintf(b, sizeof b, "%s%u:%g..%g/%g", k ? " " : "", static_cast<unsigned>(l[k].Units), l[k].fMinimum,
             l[k].fMaximum, l[k].fIncrement);
    out += b;
  }
  return out;
}

// One table row describes one selector completely: texts, stored values, database id, position and
// user level. A change to a menu table therefore needs the same change here.
TEST(SonarMenus, SelectorsOfferTheChoicesAndValuesOfTheirTables) {
  RunMenus([] {
    // Set before the loop because some of these functions, the debug line and the extras among
    // them, register nothing while this flag is off.
    SetFlag("SMSU", TRUE);
    for (PVFUNC f : {vMenuNoiseFilter, vMenuColorIntensityBar, vMenuZoomWidthWindow, vMenuBottomView, vMenuZadiZa,
                     vMenuFrequencyLabel, vMenuDebugDepthLine, vMenuTemperatureOverlay, vMenuWaterType, vMenuDepthLines,
                     vMenuLVSWindow, vDigitalDepthSelectMenu, vMenuSuperUserExtras})
      f(TRUE);
    struct Row {
      const char *text, *choices;
      U32 id;
      MENU_PRIORITY priority;
      MENU_USER_LEVEL level;
    };
    // The choices are given in display order, which is not always numeric order: Water Type runs
    // 0, 2, 1 and the bandwidths 0, 1, 3, 2. Sorting them would change what the user sees, and
    // renumbering them would change what is stored.
    const Row rows[] = {
        {"Noise Filter", "Off=0,Low=25,Medium=50,High 1=75,High 2=100,High 3=125", FCID("YSNF"), MENU_NOISE_FILTER,
         M_ADVANCED},
        {"Color Bar", "Off=0,On=1", FCID("SSCI"), MENU_COLOR_INTENSITY_BAR, M_ADVANCED},
        {"Zoom Width", "Narrow=432,Medium=324,Wide=216", FCID("SSZW"), MENU_ZOOM_WIDTH_WINDOW, M_ADVANCED},
        {"Bottom View", "Layermark=0,Palebar=1", FCID("SSBV"), MENU_BOTTOM_VIEW, M_ADVANCED},
        {"Finmark +", "Off=0,On=1", FCID("YSFI"), MENU_FISH_ID, M_BASIC},
        {"Frequency Label", "Off=0,On=1", FCID("SCFB"), MENU_SONAR_FREQ_LABEL, M_ADVANCED},
        {"/Debug Depth Line", "Off=0,On=1", FCID("SDLN"), MENU_DEBUG_DEPTH_LINE, M_BASIC},
        {"Temperature Graph", "Off=0,On=1", FCID("SSTO"), MENU_TEMPERATURE_OVERLAY, M_ADVANCED},
        {"Water Type", "Fresh=0,Salt (shallow)=2,Salt (deep)=1", FCID("YSWA"), MENU_WATER_TYPE, M_ADVANCED},
        {"Depth Lines", "Off=0,On=3", FCID("SSDL"), MENU_DEPTH_LINES, M_ADVANCED},
        {"LVS Window", "Mono=113,Color (Full)=85,Color (A-scope)=86,Off=0", FCID("SSRW"), MENU_LVS_WINDOW, M_ADVANCED},
        {"Digital Depth Source", "Auto=0,2D Element=1", FCID("SDDS"), MENU_DIGITAL_DEPTH_SOURCE, M_ADVANCED},
        {"Transmit Power", "Auto=0,Low=1,Medium=2,High=3", FCID("SSTP"), MENU_TRANSMIT_POWER, M_ADVANCED},
        {"/Bandwidth 50/83", "Auto=0,Narrow=1,Medium=3,Wide=2", FCID("SSW1"), MENU_BANDWIDTH_50_83, M_ADVANCED},
        {"/Bandwidth 200", "Auto=0,Narrow=1,Medium=3,Wide=2", FCID("SSW2"), MENU_BANDWIDTH_200, M_ADVANCED},
        {"/Bandwidth SI", "Auto=0,Narrow=1,Medium=3,Wide=2", FCID("SSW3"), MENU_BANDWIDTH_SI, M_ADVANCED},
    };
    for (const Row& r : rows) {
      // Adds the title to each failure below, since the expectations themselves do not say which
      // row they belong to.
      SCOPED_TRACE(r.text);
      const menu_item* item = Main("Sonar", r.text);
      // A missing item ends the whole body, so the rows after it are not checked in that run.
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->control, M_SELECTION_BOX);
      EXPECT_EQ(Choices(item), r.choices);
      EXPECT_EQ(item->parameters.selector.FourCharId, r.id);
      EXPECT_EQ(item->priority, r.priority);
      EXPECT_EQ(item->activeLevel, r.level);
    }
    // The progress bars and sliders of the extras, in their limits.
    struct Bar {
      const char* text;
      U32 id;
      float lo, hi;
      MENU_CONTROL control;
    };
    const Bar bars[] = {{"Transmit Cycles", FCID("SSTC"), 0, 80, M_SLIDER},
                        {"Palebar Level", FCID("SSWF"), 1, 256, M_PROGRESS_BAR},
                        {"50kHz Cutoff", FCID("SSN5"), 1, 255, M_PROGRESS_BAR},
                        {"83kHz Cutoff", FCID("SSN8"), 1, 255, M_PROGRESS_BAR},
                        {"200kHz Cutoff", FCID("SSN2"), 1, 255, M_PROGRESS_BAR},
                        {"455kHz Cutoff", FCID("SSN4"), 1, 255, M_PROGRESS_BAR}};
    for (const Bar& b : bars) {
      SCOPED_TRACE(b.text);
      const menu_item* item = Main("Sonar", b.text);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->control, b.control);
      // Sliders and progress bars keep their limits in different parameter structures, so the
      // control type expected by the row picks which one to read.
      const MENU_LIMITS* l =
          b.control == M_SLIDER ? item->parameters.slider.pLimits : item->parameters.progress.pLimits;
      ASSERT_NE(l, nullptr);
      EXPECT_EQ(l->fMinimum, b.lo);
      EXPECT_EQ(l->fMaximum, b.hi);
    }
    EXPECT_STREQ(Main("Sonar", "Transmit Cycles")->parameters.slider.pCtrlTextLeft[0], "Auto");
  });
}

// Two kinds of gating are told apart here. The three single items look at the flag on every call,
// for removal as well as for registration, while the extras remember whether they were registered.
TEST(SonarMenus, TheSuperUserItemsComeAndGoOnlyWithTheSuperUser) {
  RunMenus([] {
    // Super user off: nothing either way.
    SetFlag("SMSU", FALSE);
    // All four are asked to register with the flag off, and the checks that follow show that the
    // request leaves no trace on the tab.
    for (PVFUNC f : {vMenuDebugDepthLine, vMenuLFFrequency, vMenu200kHzFrequency, vMenuSuperUserExtras}) f(TRUE);
    EXPECT_EQ(Main("Sonar", "/Debug Depth Line"), nullptr);
    EXPECT_EQ(Main("Sonar", "/LF Adj"), nullptr);
    EXPECT_EQ(Main("Sonar", "/200kHz Adj"), nullptr);
    EXPECT_EQ(Main("Sonar", "Transmit Power"), nullptr);
    EXPECT_FALSE(S_MENU_2D_bSuperUserMenusEnabled());

    // Registered with the super user on, they stay through a FALSE made without it.
    SetFlag("SMSU", TRUE);
    for (PVFUNC f : {vMenuDebugDepthLine, vMenuLFFrequency, vMenu200kHzFrequency, vMenuSuperUserExtras}) f(TRUE);
    const menu_item* lf = Main("Sonar", "/LF Adj");
    ASSERT_NE(lf, nullptr);
    EXPECT_EQ(lf->parameters.slider.FourCharId, FCID("CSFL"));
    // The two adjustment sliders have different ranges: 10 to 200 for the low-frequency one and 50
    // to 400 for the 200 kHz one.
    EXPECT_EQ(lf->parameters.slider.pLimits->fMinimum, 10.0f);
    EXPECT_EQ(lf->parameters.slider.pLimits->fMaximum, 200.0f);
    const menu_item* hf = Main("Sonar", "/200kHz Adj");
    ASSERT_NE(hf, nullptr);
    EXPECT_EQ(hf->parameters.slider.pLimits->fMinimum, 50.0f);
    EXPECT_EQ(hf->parameters.slider.pLimits->fMaximum, 400.0f);
    SetFlag("SMSU", FALSE);
    // The extras are left out of this loop because their removal does not follow the same rule;
    // they are tested on their own further down.
    for (PVFUNC f : {vMenuDebugDepthLine, vMenuLFFrequency, vMenu200kHzFrequency}) f(FALSE);
    EXPECT_NE(Main("Sonar", "/Debug Depth Line"), nullptr);
    EXPECT_NE(Main("Sonar", "/LF Adj"), nullptr);
    EXPECT_NE(Main("Sonar", "/200kHz Adj"), nullptr);
    SetFlag("SMSU", TRUE);
    // With the flag on again the same FALSE calls take effect, which shows that the flag and not
    // the argument held the items in place before.
    for (PVFUNC f : {vMenuDebugDepthLine, vMenuLFFrequency, vMenu200kHzFrequency}) f(FALSE);
    EXPECT_EQ(Main("Sonar", "/Debug Depth Line"), nullptr);
    EXPECT_EQ(Main("Sonar", "/LF Adj"), nullptr);
    EXPECT_EQ(Main("Sonar", "/200kHz Adj"), nullptr);

    // The extras: FALSE removes the ten only when they were registered.
    EXPECT_TRUE(S_MENU_2D_bSuperUserMenusEnabled());
    // The tab keeps its items in priority order.
    EXPECT_EQ(TEST_MENU_Titles(*TabList(TEST_MENU_Snapshot(), "Sonar")),
              "Palebar Level,Transmit Power,Transmit Cycles,/Bandwidth 50/83,/Bandwidth 200,/Bandwidth SI,"
              "83kHz Cutoff,50kHz Cutoff,200kHz Cutoff,455kHz Cutoff");
    vMenuSuperUserExtras(FALSE);
    EXPECT_EQ(TabList(TEST_MENU_Snapshot(), "Sonar")->items.size(), 0u);
    EXPECT_FALSE(S_MENU_2D_bSuperUserMenusEnabled());
    // A FALSE after a TRUE made without the super user leaves a same-named item of others alone.
    SetFlag("SMSU", FALSE);
    // This TRUE registers nothing because the flag is off, so the FALSE after it has nothing of
    // its own to remove.
    vMenuSuperUserExtras(TRUE);
    // The test registers this item by hand, under the same title, tab and priority as one of the
    // extras. A removal that went by title alone would take it away.
    U_MENU_bRegisterMainSelectorMenu(TEST_MENU_Text("Transmit Power"), Sonar, MENU_TRANSMIT_POWER, FCID("SSTP"), 0,
                                     nullptr, nullptr, M_BASIC);
    vMenuSuperUserExtras(FALSE);
    EXPECT_NE(Main("Sonar", "Transmit Power"), nullptr);
  });
}

TEST(SonarMenus, AlarmsAndDepthOffsetLiveOnTheirOwnTabs) {
  RunMenus([] {
    vMenuDepthAlarm(TRUE);
    vMenuFishAlarm(TRUE);
    vMenuDepthOffset(TRUE);
    vMenuFishSensitivity(TRUE);
    const menu_item* alarm = Main("Alarms", "Depth Alarm");
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(alarm->control, M_SLIDER);
    EXPECT_EQ(alarm->activeLevel, M_BASIC);
    EXPECT_EQ(alarm->priority, MENU_DEPTH_ALARM);
    EXPECT_STREQ(alarm->parameters.slider.pCtrlTextLeft[0], "Off");
    // Each unit has its own rounded range and step instead of an exact conversion: 100 ft is about
    // 30.5 m, yet the metre row ends at 30.
    EXPECT_EQ(Limits(alarm->parameters.slider.pLimits, 3), std::to_string(U_FEET) + ":0..100/1 " +
                                                               std::to_string(U_METRES) + ":0..30/0.5 " +
                                                               std::to_string(U_FATHOMS) + ":0..50/0.1");
    const menu_item* fish = Main("Alarms", "Zadi ZA Alarm");
    ASSERT_NE(fish, nullptr);
    EXPECT_EQ(fish->parameters.selector.FourCharId, FCID("YSFA"));
    // This selector shows icons, so only the values appear; the loop below checks that each of the
    // four has an icon.
    EXPECT_EQ(Choices(fish), "#0,#1,#2,#3");
    ASSERT_NE(fish->parameters.selector.pSelectionIcons, nullptr);
    for (int k = 0; k < 4; k++) EXPECT_NE(fish->parameters.selector.pSelectionIcons[k], nullptr);
    const menu_item* offset = Main("Setup", "Depth Offset");
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->parameters.slider.FourCharId, FCID("YDPO"));
    EXPECT_EQ(offset->activeLevel, M_ADVANCED);
    // The offset is signed, and its rows lie evenly around zero. The step is 0.1 in all three
    // units.
    EXPECT_EQ(Limits(offset->parameters.slider.pLimits, 3), std::to_string(U_FEET) + ":-10..10/0.1 " +
                                                                std::to_string(U_METRES) + ":-3..3/0.1 " +
                                                                std::to_string(U_FATHOMS) + ":-4..4/0.1");
    const menu_item* fs = Main("Sonar", "Zadi ZA Sensitivity");
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->control, M_PROGRESS_BAR);
    EXPECT_EQ(fs->parameters.progress.pLimits->fMaximum, 10.0f);
    // The alarm must sit on its own tab only; a registration under the wrong tab name would show
    // up here.
    EXPECT_EQ(Main("Sonar", "Depth Alarm"), nullptr);

    vMenuDepthAlarm(FALSE);
    vMenuFishAlarm(FALSE);
    vMenuDepthOffset(FALSE);
    EXPECT_EQ(Main("Alarms", "Depth Alarm"), nullptr);
    EXPECT_EQ(Main("Alarms", "Zadi ZA Alarm"), nullptr);
    EXPECT_EQ(Main("Setup", "Depth Offset"), nullptr);
  });
}

// Every type from 0 to 39 is tried, so both edges of each range are covered. Type 32 lies between
// the two ranges and must not get the item.
TEST(SonarMenus, DisplaySpectrumOnlyForTheIceTransducers) {
  RunMenus([] {
    for (U32 t = 0; t < 40; t++) {
      Set("YST1", t);
      vMenuDisplaySpectrumSelect(TRUE);
      const menu_item* item = Main("Sonar", "Display Spectrum");
      const bool expected = (t >= 28 && t <= 31) || (t >= 33 && t <= 35);
      EXPECT_EQ(item != nullptr, expected) << t;
      if (item != nullptr) {
        EXPECT_EQ(Choices(item), "Full=0,Wide=1,Narrow=2");
      }
      // Most types registered nothing, so for them this also covers a removal with no item
      // present. It leaves the tab clear of the item before the next type is tried.
      vMenuDisplaySpectrumSelect(FALSE);
      EXPECT_EQ(Main("Sonar", "Display Spectrum"), nullptr);
    }
  });
}

TEST(SonarMenus, SurfaceClutterOffersImagingPulsetwineOnlyWithAnImagingTransducer) {
  RunMenus([] {
    struct Case {
      U32 yst2, yst3;
      bool imaging;
    };
    // One imaging transducer in either item is enough: 15 in YST2 alone and 10 in YST3 alone both
    // bring the third selector, while 0 in both leaves it out.
    for (const Case& c : {Case{0, 0, false}, Case{15, 0, true}, Case{0, 10, true}, Case{26, 26, true}}) {
      Set("YST2", c.yst2);
      Set("YST3", c.yst3);
      vMenuSurfaceClutter(TRUE);
      EXPECT_NE(Main("Sonar", "Surface Clutter"), nullptr);
      EXPECT_EQ(Choices(Main("Sonar", "2D Pulsetwine")), "Max Mode=0,Clear Mode=1");
      EXPECT_EQ(Main("Sonar", "Imaging Pulsetwine") != nullptr, c.imaging) << c.yst2 << " " << c.yst3;
      vMenuSurfaceClutter(FALSE);
      // The empty tab shows that one FALSE removes every item the TRUE call added, whether that
      // was two or three.
      EXPECT_EQ(TabList(TEST_MENU_Snapshot(), "Sonar")->items.size(), 0u);
    }
  });
}

TEST(SonarMenus, SensitivitySlidersFollowChirpAndReplaceEachOther) {
  RunMenus([] {
    struct Case {
      BOOLEAN chirp;
      PVFUNC f;
      const char* title;
      MENU_PRIORITY priority;
      U32 id;
    };
    // The CHIRP and plain forms differ in title and priority but share a database id, SSS8 or
    // SSS5, so a setting made in one form is the one the other form shows.
    const Case cases[] = {
        {TRUE, vMenu83kHzSensitivity, "Medium Sensitivity Offset", MENU_MED_SENSITIVITY, FCID("SSS8")},
        {TRUE, vMenu50kHzSensitivity, "Low Sensitivity Offset", MENU_LOW_SENSITIVITY, FCID("SSS5")},
        {FALSE, vMenu83kHzSensitivity, "83kHz Sensitivity", MENU_83KHZ_SENSITIVITY, FCID("SSS8")},
        {FALSE, vMenu50kHzSensitivity, "50kHz Sensitivity", MENU_50KHZ_SENSITIVITY, FCID("SSS5")},
    };
    // Each call first removes all four, so only the last one's item remains.
    for (const Case& c : cases) {
      SetFlag("YCFE", c.chirp);
      c.f(TRUE);
      // The list of the whole tab is compared, not just the one item, so a slider left over from
      // the previous row would fail the case.
      EXPECT_EQ(TEST_MENU_Titles(*TabList(TEST_MENU_Snapshot(), "Sonar")), c.title);
      const menu_item* item = Main("Sonar", c.title);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->priority, c.priority);
      EXPECT_EQ(item->parameters.slider.FourCharId, c.id);
      EXPECT_EQ(item->parameters.slider.pLimits->fMinimum, -10.0f);
      EXPECT_EQ(item->parameters.slider.pLimits->fMaximum, 10.0f);
      EXPECT_EQ(item->activeLevel, M_ADVANCED);
    }
    // The item on the tab at this point is the 50 kHz one from the last row. The 83 kHz function
    // removes it all the same, because each call clears the whole group first.
    vMenu83kHzSensitivity(FALSE);
    EXPECT_EQ(TabList(TEST_MENU_Snapshot(), "Sonar")->items.size(), 0u);
    // The 455 kHz slider swaps between its CHIRP and plain forms; FALSE removes the current one.
    SetFlag("YCFE", FALSE);
    vMenu455kHzSensitivity();
    EXPECT_EQ(TEST_MENU_Titles(*TabList(TEST_MENU_Snapshot(), "Sonar")), "455kHz Sensitivity");
    SetFlag("YCFE", TRUE);
    // CHIRP was switched on while the plain slider was registered, so this call has to remove an
    // item whose title differs from the one it adds.
    vMenu455kHzSensitivity(TRUE);
    EXPECT_EQ(TEST_MENU_Titles(*TabList(TEST_MENU_Snapshot(), "Sonar")), "High (455 kHz) Sensitivity Offset");
    vMenu455kHzSensitivity(FALSE);
    EXPECT_EQ(TabList(TEST_MENU_Snapshot(), "Sonar")->items.size(), 0u);
  });
}

TEST(SonarMenus, ZoomActionsNeedIceModeWithoutBottomLock) {
  RunMenus([] {
    struct Case {
      BOOLEAN enable, bottomLock, ice;
      bool registered;
    };
    // Rows that register alternate with rows that must not, and nothing is removed in between.
    // After the first row has added both actions, the second, with bottom lock on, passes only if
    // the call itself takes them away.
    const Case cases[] = {{TRUE, FALSE, TRUE, true},   {TRUE, TRUE, TRUE, false}, {TRUE, FALSE, FALSE, false},
                          {FALSE, FALSE, TRUE, false}, {TRUE, FALSE, TRUE, true}, {TRUE, TRUE, FALSE, false}};
    for (const Case& c : cases) {
      SetFlag("SSBL", c.bottomLock);
      SetFlag("YICE", c.ice);
      vHandlResetBottomAndShowCursorMenu(c.enable);
      const menu_item* reset = Hot(SONAR_ZOOM_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "Reset Bottom Zoom");
      const menu_item* cursor = Hot(SONAR_ZOOM_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "Show Cursor");
      EXPECT_EQ(reset != nullptr, c.registered) << c.enable << c.bottomLock << c.ice;
      EXPECT_EQ(cursor != nullptr, c.registered);
      if (reset != nullptr) {
        EXPECT_EQ(reset->control, M_ACTION);
        // The action holds a plain function pointer, so the handler can be compared directly
        // without running it.
        EXPECT_EQ(reset->parameters.action.pt2Function, T_N_HISTORY_vResetBottomZoom);
        EXPECT_FALSE(reset->parameters.action.confirm);
        EXPECT_EQ(cursor->parameters.action.pt2Function, T_N_HISTORY_vShowCursor);
      }
      // The actions belong to the ice zoom view alone; the ordinary zoom view must stay without
      // them in every row.
      EXPECT_EQ(Hot(SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "Reset Bottom Zoom"), nullptr);
    }
  });
}

TEST(SonarMenus, BottomLockSitsOnTheZoomViewOrOnTheTwoIcePanes) {
  RunMenus([] {
    SetFlag("YICE", FALSE);
    vMenuBottomLockZoom(TRUE);
    const menu_item* zoom = Hot(SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "Bottom Lock");
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->activeLevel, M_BASIC);
    EXPECT_EQ(Choices(zoom), "Off=0,On=1");
    // The count over all panes shows that the item did not also land on one of the ice panes.
    EXPECT_EQ(CountHot("Bottom Lock"), 1);
    vMenuBottomLockZoom(FALSE);
    EXPECT_EQ(CountHot("Bottom Lock"), 0);

    SetFlag("YICE", TRUE);
    vMenuBottomLockZoom(TRUE);
    // In ice mode the item goes to two panes: the full ice zoom view and the right window of the
    // zoom-plus-flasher view. The level changes too, from basic to advanced.
    EXPECT_EQ(CountHot("Bottom Lock"), 2);
    const menu_item* ice = Hot(SONAR_ZOOM_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "Bottom Lock");
    const menu_item* flasher = Hot(SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW, "Bottom Lock");
    ASSERT_NE(ice, nullptr);
    ASSERT_NE(flasher, nullptr);
    EXPECT_EQ(ice->activeLevel, M_ADVANCED);
    EXPECT_EQ(flasher->activeLevel, M_ADVANCED);
    // FALSE removes from all three panes whatever the mode.
    SetFlag("YICE", FALSE);
    vMenuBottomLockZoom(FALSE);
    EXPECT_EQ(CountHot("Bottom Lock"), 0);
  });
}

TEST(SonarMenus, ConnectedTransducerListsTheIceOrTheOptionalTransducers) {
  RunMenus([] {
    // The names come from the transducer table, so the test fixes which types are offered and in
    // what order, not how they are worded. The list {27, 1} gives the name of 27, "=27", a comma,
    // the name of 1 and "=1".
    auto expected = [](std::initializer_list<U32> ids) {
      std::string out;
      for (U32 t : ids) {
        if (!out.empty()) out += ",";
        out += std::string(S_TRANSDUCER_pasGetTransducerName(static_cast<U8>(t))[0]) + "=" + std::to_string(t);
      }
      return out;
    };
    SetFlag("YICE", TRUE);
    vTransducerSelectMenu(TRUE);
    EXPECT_EQ(Choices(Main("Sonar", "Connected Transducer")), expected({27, 1}));
    SetFlag("YICE", FALSE);
    // Called again without a FALSE in between: the optional list has to replace the ice list under
    // the same title.
    vTransducerSelectMenu(TRUE);
    // Type 15 is expected unconditionally and first. The others follow in the order 17, 18, 4, 1,
    // and each is left out if it has no name or its name starts with the byte 16.
    std::vector<U32> ids = {15};
    for (U32 t : {17u, 18u, 4u, 1u}) {
      DB_TEXT_TABLE name = S_TRANSDUCER_pasGetTransducerName(static_cast<U8>(t));
      if (name != nullptr && static_cast<U8>(name[0][0]) != 16) ids.push_back(t);
    }
    std::string want;
    for (U32 t : ids)
      want +=
          (want.empty() ? "" : ",") + std::string(S_TRANSDUCER_pasGetTransducerName(t)[0]) + "=" + std::to_string(t);
    const menu_item* item = Main("Sonar", "Connected Transducer");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Choices(item), want);
    EXPECT_EQ(item->parameters.selector.FourCharId, FCID("SSTS"));
    EXPECT_EQ(item->activeLevel, M_BASIC);
    // FALSE leaves the item.
    vTransducerSelectMenu(FALSE);
    EXPECT_NE(Main("Sonar", "Connected Transducer"), nullptr);
    // Without a digital-depth source the cross-check offers the selector; with one it does not.
    EXPECT_EQ(S_TRANSDUCER_vCrossCheckDigitalDepthSource(2), 2u);
    EXPECT_EQ(Main("Sonar", "Digital Depth Source"), nullptr);
    EXPECT_EQ(S_TRANSDUCER_vCrossCheckDigitalDepthSource(0), 0u);
    EXPECT_NE(Main("Sonar", "Digital Depth Source"), nullptr);
  });
}

TEST(SonarMenus, HotItemsCoverTheirPanes) {
  RunMenus([] {
    vMenu2DSonarColors(TRUE);
    vMenuChartSpeed(TRUE);
    vMenuSensitivity(TRUE);
    for (const VIEW_AND_SPLIT& v : All2DViews) {
      const menu_item* colours = Hot(v.eView, v.eSplit, "Sonar Colors");
      ASSERT_NE(colours, nullptr) << v.eView;
      // The icons are not in numeric order: the values from 1 to 14 are interleaved, with 7 and 14
      // ahead of 6 and 13, and 15 to 19 follow in sequence. Each value from 1 to 19 appears once.
      EXPECT_EQ(Choices(colours), "#1,#8,#2,#9,#3,#10,#4,#11,#5,#12,#7,#14,#6,#13,#15,#16,#17,#18,#19");
      EXPECT_EQ(colours->parameters.selector.FourCharId, FCID("SSPL"));
      EXPECT_NE(Hot(v.eView, v.eSplit, "Sensitivity"), nullptr);
      // Contrast has no function of its own in this case; it is registered and removed together
      // with Sensitivity.
      const menu_item* contrast = Hot(v.eView, v.eSplit, "Contrast");
      ASSERT_NE(contrast, nullptr);
      EXPECT_EQ(contrast->parameters.progress.pLimits->fMaximum, 40.0f);
    }
    // Chart Speed is the one item here that spans all three groups of panes. The first pane of
    // each list stands for its group.
    for (const VIEW_AND_SPLIT* list : {All2DViews, AllSideViews, AllNadiviewViews})
      EXPECT_NE(Hot(list[0].eView, list[0].eSplit, "Chart Speed"), nullptr);
    // The pane in both the side and the down-looking lists holds the item once.
    const T_MENU_LIST_SNAPSHOT* both = HotList(TEST_MENU_Snapshot(), 61, SPLIT_RIGHT_WINDOW);
    ASSERT_NE(both, nullptr);
    // The exact title list would read "Chart Speed,Chart Speed" if the pane had been served once
    // for each list.
    EXPECT_EQ(TEST_MENU_Titles(*both), "Chart Speed");

    // Puts a Contrast item on the main tab by hand, so that the FALSE calls below can be seen to
    // clear it there as well as on the panes.
    U_MENU_bRegisterMainProgBarMenu(sonar_menu_text::Contrast, Sonar, MENU_SONAR_2D_CONTRAST_MAIN, FCID("S2SG"),
                                    nullptr, nullptr, nullptr, nullptr, M_BASIC);
    vMenuSensitivity(FALSE);
    vMenu2DSonarColors(FALSE);
    vMenuChartSpeed(FALSE);
    // No count can be negative, so a sum of 0 means that each of the four titles is gone from
    // every pane.
    EXPECT_EQ(CountHot("Sensitivity") + CountHot("Contrast") + CountHot("Sonar Colors") + CountHot("Chart Speed"), 0);
    EXPECT_EQ(Main("Sonar", "Contrast"), nullptr);
  });
}

// ---- Depth ranges

TEST(SonarMenus, DepthRangeMembersCarryTheirLimitsAndSteps) {
  RunMenus([] {
    // The maximum before any range has been registered is 200 m. It does not come back later: once
    // a range has been removed the function reports 100 m.
    EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 200.0f);
    struct Member {
      PVFUNC upper, lower;
      const char *upperRows, *lowerRows;
      float metres;
    };
    const std::string ft = std::to_string(U_FEET), m = std::to_string(U_METRES), fm = std::to_string(U_FATHOMS);
    // The upper slider stops short of the lower one by 10 ft, 3 m or 2 fathoms in every member, as
    // in 230 against 240, 72 against 75 and 38 against 40. The last column equals the metre
    // maximum of the lower range.
    const Member members[] = {
        {vMenuUpperRange240ft, vMenuLowerRange240ft, "0..230 0..72 0..38", "1..240 0..75 0..40", 75.0f},
        {vMenuUpperRange1000ft, vMenuLowerRange1000ft, "0..990 0..327 0..168", "1..1000 0..330 0..170", 330.0f},
        {vMenuUpperRange1875ft, vMenuLowerRange1875ft, "0..1865 0..622 0..313", "1..1875 0..625 0..315", 625.0f},
        {vMenuUpperRange3280ft, vMenuLowerRange3280ft, "0..3270 0..997 0..543", "1..3280 0..1000 0..545", 1000.0f},
    };
    // Expands a short specification to the format of Limits. "0..230 0..72 0..38" becomes a feet,
    // a metre and a fathom row, each with step 1, followed by a fixed fourth row with unit 0 and
    // the range 1 to 10.
    auto rows = [&](const char* spec) {
      char a[3][24];
      // The width of 23 leaves room for the terminator in each 24-byte buffer; the two numbers
      // have to change together.
      sscanf(spec, "%23s %23s %23s", a[0], a[1], a[2]);
      return ft + ":" + a[0] + "/1 " + m + ":" + a[1] + "/1 " + fm + ":" + a[2] + "/1 0:1..10/1";
    };
    for (const Member& mb : members) {
      mb.upper(TRUE);
      mb.lower(TRUE);
      EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), mb.metres);
      const menu_item* up = Hot(21, SPLIT_FULL_WINDOW, "Upper Range");
      const menu_item* lo = Hot(21, SPLIT_FULL_WINDOW, "Lower Range");
      const menu_item* max = Main("Sonar", "Max Depth");
      ASSERT_NE(up, nullptr);
      ASSERT_NE(lo, nullptr);
      ASSERT_NE(max, nullptr);
      EXPECT_EQ(Limits(up->parameters.slider.pLimits, 4), rows(mb.upperRows));
      EXPECT_EQ(Limits(lo->parameters.slider.pLimits, 4), rows(mb.lowerRows));
      // Max Depth is expected to have the same rows as the lower range, so both sliders end at the
      // same depth.
      EXPECT_EQ(Limits(max->parameters.slider.pLimits, 4), rows(mb.lowerRows));
      for (const menu_item* item : {up, lo, max}) {
        // All three sliders carry the same coarse steps per unit, whatever the depth of the
        // member. The table closes with a U_NONE row, which has to stay last.
        const MENU_STEP_LEVELS* s = item->parameters.slider.pLevels;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s[0].Units, U_FEET);
        EXPECT_EQ(s[0].fStep1, 50.0f);
        EXPECT_EQ(s[0].fStep2, 150.0f);
        EXPECT_EQ(s[1].Units, U_METRES);
        EXPECT_EQ(s[1].fStep1, 15.0f);
        EXPECT_EQ(s[1].fStep2, 45.0f);
        EXPECT_EQ(s[2].Units, U_FATHOMS);
        EXPECT_EQ(s[2].fStep1, 10.0f);
        EXPECT_EQ(s[2].fStep2, 25.0f);
        EXPECT_EQ(s[3].Units, U_NONE);
      }
      EXPECT_EQ(up->parameters.slider.FourCharId, FCID("SSUD"));
      // The upper range has no text at its left end, whereas the lower range and Max Depth offer
      // "Auto" there.
      EXPECT_EQ(up->parameters.slider.pCtrlTextLeft, nullptr);
      EXPECT_EQ(up->activeLevel, M_ADVANCED);
      EXPECT_EQ(lo->parameters.slider.FourCharId, FCID("YSLD"));
      EXPECT_STREQ(lo->parameters.slider.pCtrlTextLeft[0], "Auto");
      EXPECT_EQ(lo->activeLevel, M_BASIC);
      EXPECT_EQ(max->parameters.slider.FourCharId, FCID("YSMD"));
      EXPECT_STREQ(max->parameters.slider.pCtrlTextLeft[0], "Auto");
      EXPECT_EQ(max->activeLevel, M_ADVANCED);
      mb.upper(FALSE);
      mb.lower(FALSE);
      // With no range registered the maximum falls back to 100 m, and this also gives the next
      // member a clean start.
      EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 100.0f);
      EXPECT_EQ(CountHot("Upper Range") + CountHot("Lower Range"), 0);
      EXPECT_EQ(Main("Sonar", "Max Depth"), nullptr);
    }
  });
}

TEST(SonarMenus, RangeSlidersSkipTheZoomPanesAsTheirKindsSay) {
  RunMenus([] {
    vMenuUpperRange1000ft(TRUE);
    vMenuLowerRange1000ft(TRUE);
    // Going to a 240 ft transducer: the old pair first, then the new one.
    vMenuUpperRange1000ft(FALSE);
    vMenuLowerRange1000ft(FALSE);
    EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 100.0f);
    vMenuUpperRange240ft(TRUE);
    vMenuLowerRange240ft(TRUE);
    EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 75.0f);
    EXPECT_EQ(Hot(21, SPLIT_FULL_WINDOW, "Lower Range")->parameters.slider.pLimits[0].fMaximum, 240.0f);

    for (const VIEW_AND_SPLIT& v : All2DViews) {
      // The upper range is absent from three zoom panes: both full zoom views and the right window
      // of the flasher view. The lower range is absent from the last of these only, so a full zoom
      // view has a lower slider but no upper one.
      const bool zoom = v.eView == SONAR_ZOOM_VIEW_PRIORITY || v.eView == SONAR_ZOOM_ICE_VIEW_PRIORITY ||
                        (v.eView == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY && v.eSplit == SPLIT_RIGHT_WINDOW);
      const bool flasherZoom = v.eView == SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY && v.eSplit == SPLIT_RIGHT_WINDOW;
      EXPECT_EQ(Hot(v.eView, v.eSplit, "Upper Range") != nullptr, !zoom) << v.eView << "/" << v.eSplit;
      EXPECT_EQ(Hot(v.eView, v.eSplit, "Lower Range") != nullptr, !flasherZoom) << v.eView << "/" << v.eSplit;
    }
    for (const VIEW_AND_SPLIT& v : AllNadiviewViews) {
      EXPECT_NE(Hot(v.eView, v.eSplit, "Upper Range"), nullptr);
      EXPECT_NE(Hot(v.eView, v.eSplit, "Lower Range"), nullptr);
    }
    // Metric users start the lower range at 0, feet users at 1.
    const MENU_LIMITS* l = Hot(31, SPLIT_FULL_WINDOW, "Lower Range")->parameters.slider.pLimits;
    EXPECT_EQ(l[0].Units, U_FEET);
    EXPECT_EQ(l[0].fMinimum, 1.0f);
    EXPECT_EQ(l[1].Units, U_METRES);
    EXPECT_EQ(l[1].fMinimum, 0.0f);
  });
}

// ---- Display frequency

TEST(SonarMenus, TwoDDisplayFrequencyByTransducerWithChirpOff) {
  RunMenus([] {
    SetFlag("YCFE", FALSE);
    struct Case {
      U32 t;
      const char *choices, *sensitivity;
    };
    // The stored value 0 means a different frequency for each kind: 83 kHz for types 1 and 26, 50
    // kHz for 4 and 25, and 455 kHz for 15. The value 1 is 200 kHz throughout, and 5 is the pair
    // shown together.
    const Case cases[] = {
        {1, "83 kHz=0,200 kHz=1,83/200 kHz=5", "83kHz Sensitivity"},
        {26, "83 kHz=0,200 kHz=1,83/200 kHz=5", "83kHz Sensitivity"},
        {4, "50 kHz=0,200 kHz=1,50/200 kHz=5", "50kHz Sensitivity"},
        {25, "50 kHz=0,200 kHz=1,50/200 kHz=5", "50kHz Sensitivity"},
        {15, "200 kHz=1,455 kHz=0", "455kHz Sensitivity"},
    };
    for (const Case& c : cases) {
      // Cleared on every pass, so the 10 read back below must have been written by this very call
      // and not by the previous one.
      Set("SCFT", 0);
      Set("YST1", c.t);
      S_TRANSDUCER_vUpdateBeamSelect(c.t);
      EXPECT_EQ(Get("SCFT"), 10u);
      const menu_item* item = Main("Sonar", "2D Display Frequency");
      EXPECT_EQ(Choices(item), c.choices) << c.t;
      if (item != nullptr) {
        EXPECT_EQ(item->parameters.selector.FourCharId, FCID("YSSV"));
        EXPECT_EQ(item->priority, MENU_BEAM_SELECT);
        EXPECT_EQ(item->activeLevel, M_BASIC);
      }
      // The same call also brings the sensitivity slider that fits the transducer, so the
      // frequency and sensitivity menus change together.
      EXPECT_NE(Main("Sonar", c.sensitivity), nullptr) << c.t;
      // The item is removed by hand so that the next type is judged by what its own call
      // registers.
      U_MENU_bUnregisterMainMenuItem(Main("Sonar", "2D Display Frequency")->pMenuTitle, Sonar);
    }
    // The 200 kHz pairs of transducers 17 and 18.
    Set("YST1", 17);
    vMenuBeam200kHzSelect(TRUE);
    EXPECT_EQ(Choices(Main("Sonar", "2D Display Frequency")), "83 kHz=0,200 kHz=1");
    Set("YST1", 18);
    // Repeated TRUE calls replace the list under the same title; the 83 kHz pair of type 17 must
    // not survive next to the 50 kHz pair of 18.
    vMenuBeam200kHzSelect(TRUE);
    EXPECT_EQ(Choices(Main("Sonar", "2D Display Frequency")), "50 kHz=0,200 kHz=1");
    vMenuBeam200kHzSelect(FALSE);
    EXPECT_EQ(Main("Sonar", "2D Display Frequency"), nullptr);
    vMenuBeam83kHzSelect(TRUE);
    EXPECT_EQ(Choices(Main("Sonar", "2D Display Frequency")), "83 kHz=0,200 kHz=1,83/200 kHz=5");
    // The selectors share one title, so the 50 kHz function removes the item that the 83 kHz
    // function added.
    vMenuBeam50kHzSelect(FALSE);
    EXPECT_EQ(Main("Sonar", "2D Display Frequency"), nullptr);
    // The ice transducers get the cone angle when the 2D transducer is 27.
    Set("YST1", 27);
    // The argument is the ice type, while the stored 2D transducer stays 27; it takes both to get
    // the cone angle.
    S_TRANSDUCER_vUpdateBeamSelect(30);
    const menu_item* cone = Hot(21, SPLIT_FULL_WINDOW, "Cone Angle");
    ASSERT_NE(cone, nullptr);
    // Each hex escape ends at the "-", "=" or other non-hex character after it and yields the
    // single byte 0xBA. A hex digit placed directly behind it would be read as part of the escape.
    EXPECT_EQ(Choices(cone), "15\xBA-21\xBA=0,21\xBA=1,15\xBA=2");
    EXPECT_EQ(cone->parameters.selector.FourCharId, FCID("YICA"));
  });
}

TEST(SonarMenus, TwoDChirpDisplayFrequencyValidatesTheChosenBand) {
  RunMenus([] {
    SetFlag("YCFE", TRUE);
    // The columns are the type, the band chosen before the call, the stored CHIRP mode, the band
    // expected afterwards and the selector's choices. A null list means that no selector is
    // offered.
    struct Case {
      U32 t, ycft, scms;
      U32 after;
      const char* choices;
    };
    // A band stays if the type offers it and is replaced otherwise. With type 1, a band of 10
    // first takes the stored mode: 16 is on offer and stays, 11 is not and becomes 13. The
    // replacement depends on the type: 13 is refused by type 23 and becomes 12. Types with a
    // single band, such as 19 with 11, have the value forced and get no selector.
    const Case cases[] = {
        // A type never chosen takes the stored CHIRP mode before it is checked.
        {1, 10, 16, 16, "Medium Frequency=12,High Frequency=13,Medium / High Frequency=16"},
        {1, 10, 11, 13, "Medium Frequency=12,High Frequency=13,Medium / High Frequency=16"},
        {1, 12, 0, 12, "Medium Frequency=12,High Frequency=13,Medium / High Frequency=16"},
        {4, 15, 0, 15, "Low Frequency=11,High Frequency=13,Low / High Frequency=15"},
        {4, 12, 0, 13, "Low Frequency=11,High Frequency=13,Low / High Frequency=15"},
        {15, 17, 0, 17, "High Frequency=13,High (455 kHz) Frequency=17"},
        {15, 16, 0, 13, "High Frequency=13,High (455 kHz) Frequency=17"},
        {23, 14, 0, 14, "Low Frequency=11,Medium Frequency=12,Low / Medium Frequency=14"},
        {23, 13, 0, 12, "Low Frequency=11,Medium Frequency=12,Low / Medium Frequency=14"},
        {19, 13, 0, 11, nullptr},
        {20, 13, 0, 12, nullptr},
        {21, 16, 0, 13, nullptr},
        {33, 11, 0, 13, nullptr},
    };
    for (const Case& c : cases) {
      Set("YCFT", c.ycft);
      Set("SCMS", c.scms);
      // The type comes from the argument; this case leaves YST1 unset.
      S_TRANSDUCER_vUpdateBeamSelect(c.t);
      EXPECT_EQ(Get("YCFT"), c.after) << c.t << " " << c.ycft;
      const menu_item* item = Main("Sonar", "2D CHIRP Display Frequency");
      if (c.choices == nullptr) {
        EXPECT_EQ(item, nullptr) << c.t;
      } else {
        EXPECT_EQ(Choices(item), c.choices) << c.t;
        if (item != nullptr) {
          EXPECT_EQ(item->parameters.selector.FourCharId, FCID("YCFT"));
        }
        U_MENU_bUnregisterMainMenuItem(item->pMenuTitle, Sonar);
      }
    }
  });
}

TEST(SonarMenus, ImagingDisplayFrequencyByTransducerCompositeAndChirp) {
  RunMenus([] {
    struct Case {
      U32 yst2, yst3;
      BOOLEAN chirp;
      const char *title, *choices;
    };
    const char* k455_800 = "455 kHz=SSF4,800 kHz=SSF5";
    // The rows run one after another with no removal between them, so each call has to clear what
    // the previous one left. The last row matters most: type 7 expects an empty tab right after
    // type 10 has registered a CHIRP selector.
    const Case cases[] = {
        {26, 0, FALSE, "DI Display Frequency", k455_800},
        {31, 0, FALSE, "DI Display Frequency", k455_800},
        {15, 0, FALSE, "DI Display Frequency", k455_800},
        {5, 0, FALSE, "DI Display Frequency", "455 kHz=SSF4,262kHz=SSF3"},
        {28, 0, FALSE, "DI Display Frequency", "455 kHz=SSF4,800 kHz=SSF5,VEXA=SSF1"},
        {35, 0, TRUE, "DI CHIRP Display Frequency", "455 kHz CHIRP=SSF4,800 kHz CHIRP=SSF5,VEXA CHIRP=SSF1"},
        // Down-looking 33 always offers the CHIRP list.
        {33, 0, FALSE, "DI CHIRP Display Frequency", "455 kHz CHIRP=SSF4,VEXA CHIRP=SSF1"},
        {10, 0, TRUE, "DI CHIRP Display Frequency", "455 kHz CHIRP=SSF4,800 kHz CHIRP=SSF5"},
        {7, 0, FALSE, nullptr, nullptr},
    };
    // The values of these selectors are four-character ids, which Choices would print as large
    // decimal numbers. This turns them back into text, so the list reads "455 kHz=SSF4".
    auto show = [](const menu_item* item) {
      if (item == nullptr) return std::string("(missing)");
      std::string out;
      const M_SELECTION_BOX_PARAMETERS& p = item->parameters.selector;
      for (U32 k = 0; k < p.numberSelections; k++) {
        const U32 v = p.pSelectionValueArray[k];
        // An item id keeps its first character in the low byte.
        const char id[5] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                            static_cast<char>(v >> 24), 0};
        out += (k ? "," : "") + std::string(p.pSelectionList[k][0]) + "=" + id;
      }
      return out;
    };
    for (const Case& c : cases) {
      Set("YST2", c.yst2);
      Set("YST3", c.yst3);
      // Both CHIRP items are set together, so the rows do not tell which of the two decides the
      // title and the list.
      SetFlag("SCIC", c.chirp);
      SetFlag("YCIE", c.chirp);
      vMenuDIFrequency();
      const T_MENU_LIST_SNAPSHOT* tab = TabList(TEST_MENU_Snapshot(), "Sonar");
      if (c.title == nullptr) {
        EXPECT_EQ(tab->items.size(), 0u) << c.yst2;
        continue;
      }
      EXPECT_EQ(TEST_MENU_Titles(*tab), c.title) << c.yst2;
      EXPECT_EQ(show(Find(tab, c.title)), c.choices) << c.yst2;
      EXPECT_EQ(Find(tab, c.title)->parameters.selector.FourCharId, FCID("YDIF"));
    }
    // Composite mode: the combined item, unless no side-looking transducer is there.
    T_N_HISTORY_pCopies()->bCompositeDIMode = TRUE;
    SetFlag("SCIC", FALSE);
    Set("YST2", 26);
    Set("YST3", 0);
    vMenuDIFrequency();
    EXPECT_EQ(TEST_MENU_Titles(*TabList(TEST_MENU_Snapshot(), "Sonar")), "DI Display Frequency");
    Set("YST3", 26);
    // With a side-looking transducer present the combined item replaces the down-looking one left
    // by the call before. It stores to YSIF, not to the YDIF of the separate selector.
    vMenuDIFrequency();
    EXPECT_EQ(TEST_MENU_Titles(*TabList(TEST_MENU_Snapshot(), "Sonar")), "Imaging Display Frequency");
    EXPECT_EQ(show(Main("Sonar", "Imaging Display Frequency")), k455_800);
    EXPECT_EQ(Main("Sonar", "Imaging Display Frequency")->parameters.selector.FourCharId, FCID("YSIF"));
    // In composite mode the side-looking function must add nothing beside the combined item.
    vMenuSIFrequency();
    EXPECT_EQ(TEST_MENU_Titles(*TabList(TEST_MENU_Snapshot(), "Sonar")), "Imaging Display Frequency");
    // Leaving composite mode and removing the combined item gives the side-looking selector below
    // an empty tab to start from.
    T_N_HISTORY_pCopies()->bCompositeDIMode = FALSE;
    U_MENU_bUnregisterMainMenuItem(Main("Sonar", "Imaging Display Frequency")->pMenuTitle, Sonar);

    // The side-looking selector, and in playback nothing at all.
    Set("YST3", 34);
    SetFlag("SCJC", FALSE);
    vMenuSIFrequency();
    EXPECT_EQ(show(Main("Sonar", "SI Display Frequency")), "455 kHz=SSF4,VEXA=SSF1");
    EXPECT_EQ(Main("Sonar", "SI Display Frequency")->parameters.selector.FourCharId, FCID("YSIF"));
    // The side-looking selector is still registered at this point, so the empty tab at the end
    // shows that playback also removes an existing item and does not merely refuse new ones.
    Set("CCST", 11);
    vMenuDIFrequency();
    vMenuSIFrequency();
    EXPECT_EQ(Main("Sonar", "DI CHIRP Display Frequency"), nullptr);
    EXPECT_EQ(Main("Sonar", "SI Display Frequency"), nullptr);
    EXPECT_EQ(TabList(TEST_MENU_Snapshot(), "Sonar")->items.size(), 0u);
  });
}

TEST(SonarMenus, LowFrequencyBeamDefaults) {
  RunMenus([] {
    Set("CSFL", 0);
    // FALSE leaves the stored frequency as it is; it does not reset it. TRUE overwrites whatever
    // is there, as the change from 50 to 83 shows.
    vSetLFBeam50kHz(FALSE);
    EXPECT_EQ(Get("CSFL"), 0u);
    vSetLFBeam50kHz(TRUE);
    EXPECT_EQ(Get("CSFL"), 50u);
    vSetLFBeam83kHz(TRUE);
    EXPECT_EQ(Get("CSFL"), 83u);
  });
}

// Runs the real enable sequence instead of calling single menu functions, and so checks which
// menus the sequence selects for one transducer serving as both 2D and down-looking.
TEST(SonarMenus, TheEnableLogicOffersTheMenusOfTransducer15InSimulation) {
  RunMenus([] {
    Set("CCST", STATE_SIMULATION);
    SetFlag("SMSU", FALSE);
    SetFlag("YCFE", FALSE);
    Set("YST1", 15);
    Set("YST2", 15);
    Set("YST3", 0);
    // The state and the transducer types are in the database before the first of these calls. The
    // reset comes first, then the general enable, then the 2D, imaging and composite parts.
    S_TRANSDUCER_vResetEnable();
    S_TRANSDUCER_vEnable(TRUE);
    S_TRANSDUCER_v2DEnable(15);
    S_TRANSDUCER_vImagingEnable(15, SONAR_SOURCE_DI);
    S_TRANSDUCER_vCompositeEnable(15, 0x3);
    for (const char* title : {"Noise Filter", "Color Bar", "Zoom Width", "Bottom View", "Finmark +",
                              "Zadi ZA Sensitivity", "Surface Clutter", "2D Pulsetwine", "Imaging Pulsetwine",
                              "LVS Window", "Connected Transducer", "455kHz Sensitivity"})
      EXPECT_NE(Main("Sonar", title), nullptr) << title;
    const menu_item* max = Main("Sonar", "Max Depth");
    ASSERT_NE(max, nullptr);
    // These are the lower-range rows of the 1875 ft member, so type 15 has been given that depth
    // range.
    EXPECT_EQ(max->parameters.slider.pLimits[0].fMaximum, 1875.0f);
    EXPECT_EQ(max->parameters.slider.pLimits[1].fMaximum, 625.0f);
    EXPECT_EQ(max->parameters.slider.pLimits[2].fMaximum, 315.0f);
    // Choices prints the four-character ids as decimal numbers, so the expected text is built from
    // the same ids, with the label inserted in front of each number.
    EXPECT_EQ(Choices(Main("Sonar", "DI Display Frequency")), std::to_string(FCID("SSF4")).insert(0, "455 kHz=") + "," +
                                                                  std::to_string(FCID("SSF5")).insert(0, "800 kHz="));
    EXPECT_EQ(Choices(Main("Sonar", "2D Display Frequency")), "200 kHz=1,455 kHz=0");
    EXPECT_NE(Main("Setup", "Depth Offset"), nullptr);
    EXPECT_NE(Main("Alarms", "Depth Alarm"), nullptr);
    EXPECT_NE(Main("Alarms", "Zadi ZA Alarm"), nullptr);
    for (const char* title : {"Sonar Colors", "Chart Speed", "Sensitivity", "Contrast", "Upper Range", "Lower Range"})
      EXPECT_NE(Hot(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, title), nullptr) << title;
  });
}

// Every text of the sonar menus reads whole in all 27 languages: the English bytes in the 8-bit
// languages 0-21, the same characters as big-endian 16-bit units ending in two zero bytes in
// 22-26.
TEST(SonarMenus, EveryMenuTextReadsInEveryLanguage) {
  RunMenus([] {
    // These inputs open the gates of the conditional menus: the super-user items, Display Spectrum
    // through type 28, Imaging Pulsetwine through the imaging types and the zoom items through ice
    // mode. A menu that is not registered would have its texts go unchecked.
    SetFlag("SMSU", TRUE);
    Set("YST1", 28);
    Set("YST2", 15);
    Set("YST3", 26);
    SetFlag("YICE", TRUE);
    for (PVFUNC f : {vMenuDisplaySpectrumSelect,
                     vMenuNoiseFilter,
                     vMenuColorIntensityBar,
                     vMenuZoomWidthWindow,
                     vMenuBottomView,
                     vMenuZadiZa,
                     vMenuFrequencyLabel,
                     vMenuDebugDepthLine,
                     vMenuTemperatureOverlay,
                     vMenuWaterType,
                     vMenuDepthLines,
                     vMenuFishSensitivity,
                     vMenuLFFrequency,
                     vMenu200kHzFrequency,
                     vMenuDepthOffset,
                     vMenuDepthAlarm,
                     vMenuFishAlarm,
                     vMenuSurfaceClutter,
                     vMenuLVSWindow,
                     vDigitalDepthSelectMenu,
                     vTransducerSelectMenu,
                     vMenuSuperUserExtras,
                     vMenu2DSonarColors,
                     vMenuChartSpeed,
                     vMenuSensitivity,
                     vMenuBottomLockZoom,
                     vHandlResetBottomAndShowCursorMenu,
                     vMenuUpperRange1875ft,
                     vMenuLowerRange1875ft})
      f(TRUE);
    // CHIRP is off for the plain sensitivity and frequency texts and is turned on afterwards for
    // the CHIRP selector, since the two forms depend on the same flag.
    SetFlag("YCFE", FALSE);
    vMenu83kHzSensitivity(TRUE);
    S_TRANSDUCER_vUpdateBeamSelect(15);
    vMenuDIFrequency();
    // Changed only now, because Display Spectrum needed type 28 above while the cone angle needs
    // 27. Band 13 is one that type 1 offers.
    Set("YST1", 27);
    SetFlag("YCFE", TRUE);
    Set("YCFT", 13);
    S_TRANSDUCER_vUpdateBeamSelect(1);
    S_TRANSDUCER_vUpdateBeamSelect(30);
    // A failed ASSERT in here returns from this lambda only, so the walk goes on and reports every
    // faulty text in one run.
    auto check = [](DB_TEXT_TABLE t) {
      ASSERT_NE(t, nullptr);
      const char* english = t[0];
      ASSERT_NE(english, nullptr);
      const size_t n = strlen(english);
      for (int lang = 0; lang < 22; lang++) EXPECT_STREQ(t[lang], english) << english << " " << lang;
      for (int lang = 22; lang < static_cast<int>(DB_LANGUAGE_COUNT); lang++) {
        // The wide texts are compared byte by byte, because their first byte is zero and would end
        // a string comparison at once. "Off" has to read 00 4F 00 66 00 66 00 00.
        const unsigned char* w = reinterpret_cast<const unsigned char*>(t[lang]);
        for (size_t k = 0; k < n; k++) {
          EXPECT_EQ(w[2 * k], 0) << english << " " << lang;
          // The cast matters for bytes above 0x7F, such as the 0xBA in the cone angle texts: where
          // char is signed, the plain value would be negative and could not equal the unsigned
          // byte.
          EXPECT_EQ(w[2 * k + 1], static_cast<unsigned char>(english[k])) << english << " " << lang;
        }
        EXPECT_EQ(w[2 * n], 0);
        EXPECT_EQ(w[2 * n + 1], 0);
      }
    };
    const T_MENU_SNAPSHOT& snap = TEST_MENU_Snapshot();
    size_t texts = 0;
    auto walk = [&](const T_MENU_LIST_SNAPSHOT& list) {
      for (const menu_item& item : list.items) {
        check(item.pMenuTitle);
        texts++;
        // Icon selectors have no text list, so only their titles are checked.
        if (item.control == M_SELECTION_BOX && item.parameters.selector.pSelectionList != nullptr)
          for (U32 k = 0; k < item.parameters.selector.numberSelections; k++) {
            check(item.parameters.selector.pSelectionList[k]);
            texts++;
          }
        // The text at the left end of a slider is checked but not added to the count.
        if (item.control == M_SLIDER && item.parameters.slider.pCtrlTextLeft != nullptr)
          check(item.parameters.slider.pCtrlTextLeft);
      }
    };
    for (const T_MENU_LIST_SNAPSHOT& t : snap.tabs) walk(t);
    for (const T_MENU_LIST_SNAPSHOT& h : snap.hotMenus) walk(h);
    // Guards against a walk that passes because little or nothing was registered. An item on
    // several panes counts once for each pane.
    EXPECT_GT(texts, 150u);
  });
}

}  // namespace
