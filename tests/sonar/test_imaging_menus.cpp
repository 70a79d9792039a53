// The imaging sonars' menus and presets, checked in the registry of the real menu task
// (tests/support/menu_task_rig), each case in a child process of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/store/h_database.h"
#include "unit/startup/t_startup_states.h"
#include "sonar/history/views/t_n_history_dialogs.h"
#include "sonar/views/s_menu_2d.h"
#include "sonar/views/s_transducer_enable.h"
#include "sonar/views/s_transducer_imaging_menus.h"
#include "sonar/views/s_views.h"
#include "support/child_process.h"
#include "support/menu_task_rig.h"
#include "base/menu_priority.h"
#include "ui/menu/t_menu.h"

namespace {

using sonar_menu_text::Side_View;
using sonar_menu_text::Sonar;

// The array length of 5 lets only four-character ids with their terminator compile, and the value
// does not expire during a test.
void Set(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void SetFloat(const char (&id)[5], float f) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Runs body in a child with the menu task, the "Sonar" and "Side View" tabs and a hot menu for
// every imaging pane.
void RunMenus(const std::function<void()>& body) {
  // Expectations that fail in the child are unknown to the parent's test run, so they come back as
  // the exit status: 0 for none, 1 for a failure, 2 when the menu task does not start. An ASSERT
  // in body leaves body only, and HasFailure still turns it into 1.
  ChildResult r = TEST_RunInChild(
      [&] {
        if (!TEST_MENU_bStart()) _exit(2);
        U_MENU_bRegisterTab(Sonar, SONAR_TAB_PRIORITY, nullptr, M_BASIC);
        U_MENU_bRegisterTab(Side_View, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
        // Hot looks a pane up among these registrations; a pane without one would read as having
        // no items.
        for (const VIEW_AND_SPLIT& v : AllSideViews) U_MENU_bRegisterEvivereMenu(v.eView, v.eSplit);
        for (const VIEW_AND_SPLIT& v : AllNadiviewViews) U_MENU_bRegisterEvivereMenu(v.eView, v.eSplit);
        TEST_MENU_vSync();
        body();
        // _exit does no stdio clean-up, so without the flush the child's buffered failure text
        // would be missing from r.out.
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

// Matches the first text of the tab's name. The result points into s and is null for a tab that is
// not there.
const T_MENU_LIST_SNAPSHOT* TabList(const T_MENU_SNAPSHOT& s, const char* name) {
  for (const T_MENU_LIST_SNAPSHOT& t : s.tabs)
    if (t.name != nullptr && strcmp(t.name[0], name) == 0) return &t;
  return nullptr;
}
// A null list gives null, so a missing tab reads as a missing item and callers need one check. The
// title must match in full: "SI Range" does not find "SI Range Offset".
const menu_item* Find(const T_MENU_LIST_SNAPSHOT* list, const char* title) {
  if (list == nullptr) return nullptr;
  for (const menu_item& item : list->items)
    if (item.pMenuTitle != nullptr && strcmp(item.pMenuTitle[0], title) == 0) return &item;
  return nullptr;
}
// Syncs first, so that the enable or disable just called is in the snapshot before it is searched.
const menu_item* Main(const char* tab, const char* title) {
  TEST_MENU_vSync();
  return Find(TabList(TEST_MENU_Snapshot(), tab), title);
}
// View and split must both match, since the two halves of one view have a hot menu each. Null
// stands for an unregistered pane as well as for a missing title.
const menu_item* Hot(const VIEW_AND_SPLIT& p, const char* title) {
  TEST_MENU_vSync();
  const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
  for (int k = 0; k < MENU_NUM_HOT_MENUS; k++)
    if (s.hotView[k] == p.eView && s.hotType[k] == p.eSplit) return Find(&s.hotMenus[k], title);
  return nullptr;
}
// Counts panes, not items: a title that stood twice in one hot menu would count once. Slots with
// view 0 are passed over.
int CountHot(const char* title) {
  TEST_MENU_vSync();
  const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
  int n = 0;
  for (int k = 0; k < MENU_NUM_HOT_MENUS; k++)
    if (s.hotView[k] != 0 && Find(&s.hotMenus[k], title) != nullptr) n++;
  return n;
}
// Writes the choices in list order, as "Off=0,On=1"; a selector without texts gives "#5,#6". A
// missing item gives "(missing)", so a comparison fails with readable text instead of reading
// through null.
std::string Choices(const menu_item* item) {
  if (item == nullptr) return "(missing)";
  const M_SELECTION_BOX_PARAMETERS& p = item->parameters.selector;
  std::string out;
  for (U32 k = 0; k < p.numberSelections; k++) {
    if (k != 0) out += ",";
    if (p.pSelectionList != nullptr) out += std::string(p.pSelectionList[k][0]) + "=";
    else out += "#";
    out += std::to_string(p.pSelectionValueArray[k]);
  }
  return out;
}
// Expects an array of four limits. %g drops trailing zeros, so 6, 360 and 1 in feet become
// "ft:6..360/1". A unit other than the three named prints as "-".
std::string Limits(const MENU_LIMITS* l) {
  std::string out;
  char b[64];
  for (int k = 0; k < 4; k++) {
    const char* unit = l[k].Units == U_FEET ? "ft" : l[k].Units == U_METRES ? "m" : l[k].Units == U_FATHOMS ? "fa" : "-";
    snprintf(b, sizeof b, "%s%s:%g..%g/%g", k ? " " : "", unit, l[k].fMinimum, l[k].fMaximum, l[k].fIncrement);
    out += b;
  }
  return out;
}
constexpr VIEW_AND_SPLIT kChartSI = {CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW};
constexpr VIEW_AND_SPLIT kChartDI = {CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW};
constexpr VIEW_AND_SPLIT kLastDI = {CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW};
// kUpper and kLower are two halves of one view and differ in the split alone, so comparing views
// cannot tell them apart.
constexpr VIEW_AND_SPLIT kUpper = {SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW};
constexpr VIEW_AND_SPLIT kLower = {SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW};
bool Is(const VIEW_AND_SPLIT& a, const VIEW_AND_SPLIT& b) { return a.eView == b.eView && a.eSplit == b.eSplit; }

TEST(ImagingMenus, TheGreyScaleItemsStandOnEveryImagingPaneWithTheirPriorities) {
  RunMenus([] {
    vMenuSideScanGrayscaleAdjustAllSideViews(TRUE);
    for (const VIEW_AND_SPLIT& p : AllSideViews) {
      SCOPED_TRACE(std::to_string(p.eView) + "/" + std::to_string(p.eSplit));
      const bool chart = p.eView == kChartSI.eView;
      const menu_item* s = Hot(p, "SI Sensitivity");
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->control, M_PROGRESS_BAR);
      EXPECT_EQ(s->parameters.progress.FourCharId, FCID("SSSS"));
      EXPECT_EQ(s->parameters.progress.pLimits->fMinimum, -10.0f);
      EXPECT_EQ(s->parameters.progress.pLimits->fMaximum, 20.0f);
      EXPECT_EQ(s->priority, chart ? 81 : 35);
      EXPECT_EQ(s->activeLevel, M_BASIC);
      const menu_item* e = Hot(p, "SI Enhance");
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->parameters.action.pt2Function, T_N_HISTORY_vCreateSiEnhanceDialog);
      EXPECT_FALSE(e->parameters.action.confirm);
      EXPECT_EQ(e->priority, chart ? 82 : 36);
      EXPECT_EQ(e->activeLevel, M_ADVANCED);
      const menu_item* c = Hot(p, "SI Contrast");
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->parameters.progress.FourCharId, FCID("SSSN"));
      EXPECT_EQ(c->parameters.progress.pLimits->fMinimum, 1.0f);
      EXPECT_EQ(c->parameters.progress.pLimits->fMaximum, 20.0f);
      // In the view of kLastDI the contrast has 36, the same number as SI Enhance there; the other
      // views give 37.
      EXPECT_EQ(c->priority, p.eView == kLastDI.eView ? 36 : 37);
      EXPECT_EQ(c->activeLevel, M_EXCLUSIVE_BASIC);
    }
    for (const VIEW_AND_SPLIT& p : AllNadiviewViews) {
      SCOPED_TRACE(std::to_string(p.eView) + "/" + std::to_string(p.eSplit));
      const bool chart = Is(p, kChartDI);
      const menu_item* e = Hot(p, "DI Enhance");
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->parameters.action.pt2Function, T_N_HISTORY_vCreateDiEnhanceDialog);
      EXPECT_EQ(e->priority, chart ? 86 : 27);
      const menu_item* c = Hot(p, "DI Contrast");
      // This one pane has no DI Contrast, though DI Enhance and Down Sensitivity are still
      // required on it.
      if (Is(p, kLastDI)) {
        EXPECT_EQ(c, nullptr);
      } else {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->parameters.progress.FourCharId, FCID("SDSN"));
        EXPECT_EQ(c->priority, 28);
      }
      const menu_item* s = Hot(p, "Down Sensitivity");
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->parameters.progress.FourCharId, FCID("SDSS"));
      EXPECT_EQ(s->parameters.progress.pLimits->fMinimum, -10.0f);
      EXPECT_EQ(s->priority, chart ? 85 : 26);
    }
    vMenuSideScanGrayscaleAdjustAllSideViews(FALSE);
    for (const char* t : {"SI Sensitivity", "SI Enhance", "SI Contrast", "DI Enhance", "DI Contrast", "Down Sensitivity"})
      EXPECT_EQ(CountHot(t), 0) << t;
  });
}

TEST(ImagingMenus, TheSideSelectorNamesTheItemOfItsPane) {
  RunMenus([] {
    vMenuSideView(TRUE);
    for (const VIEW_AND_SPLIT& p : AllSideViews) {
      SCOPED_TRACE(std::to_string(p.eView) + "/" + std::to_string(p.eSplit));
      const menu_item* s = Hot(p, "SI Side");
      ASSERT_NE(s, nullptr);
      // The list runs in display order, not by value: Both is 3 but stands between Left 1 and
      // Right 2.
      EXPECT_EQ(Choices(s), "Left=1,Both=3,Right=2");
      // The two halves of the split side view keep their choice under an id each, so one can show
      // the left side and the other the right; the other panes share SSWV.
      EXPECT_EQ(s->parameters.selector.FourCharId,
                Is(p, kUpper) ? FCID("SSWU") : Is(p, kLower) ? FCID("SSWL") : FCID("SSWV"));
      EXPECT_EQ(s->priority, p.eView == kChartSI.eView ? 83 : 91);
    }
    const menu_item* lines = Main("Sonar", "SI Range Lines");
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(Choices(lines), "Off=0,On=1");
    EXPECT_EQ(lines->parameters.selector.FourCharId, FCID("SSVL"));
    EXPECT_EQ(lines->activeLevel, M_ADVANCED);
    vMenuSideView(FALSE);
    EXPECT_EQ(CountHot("SI Side"), 0);
    EXPECT_EQ(Main("Sonar", "SI Range Lines"), nullptr);
  });
}

TEST(ImagingMenus, TheRangeTakesItsLimitsTextAndPriorityFromTheSideTransducer) {
  RunMenus([] {
    const std::string normal = "ft:6..360/1 m:2..120/1 fa:1..60/1 -:0..10/1";
    const std::string vexa = "ft:6..600/1 m:2..180/1 fa:1..100/1 -:0..10/1";
    // Transducers 16 and 10 share the shorter limits, yet 10 has the "Auto" text and the chart
    // priority that 16 lacks, so the limits and these two flags cannot be derived from one
    // another.
    struct Case {
      U32 transducer;
      const std::string* limits;
      bool leftText, chartPriority;
    } cases[] = {{16, &normal, false, false}, {26, &vexa, true, true}, {31, &vexa, true, true},
                 {10, &normal, true, true}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.transducer);
      Set("YST3", c.transducer);
      SetFloat("YSSR", 10.0f);
      vMenuSideScanRange(TRUE);
      // Two panes are compared because the transducer changes the priority on the chart pane, 82
      // or 88, while the first side pane stays at 88.
      const menu_item* chart = Hot(kChartSI, "SI Range");
      const menu_item* plain = Hot(AllSideViews[0], "SI Range");
      ASSERT_NE(chart, nullptr);
      ASSERT_NE(plain, nullptr);
      EXPECT_EQ(plain->control, M_SLIDER_VARIABLE_STEP);
      EXPECT_EQ(plain->parameters.slider.FourCharId, FCID("YSSR"));
      EXPECT_EQ(Limits(plain->parameters.slider.pLimits), *c.limits);
      EXPECT_EQ(chart->priority, c.chartPriority ? 82 : 88);
      EXPECT_EQ(plain->priority, 88);
      if (c.leftText) {
        ASSERT_NE(plain->parameters.slider.pCtrlTextLeft, nullptr);
        EXPECT_STREQ(plain->parameters.slider.pCtrlTextLeft[0], "Auto");
      } else {
        EXPECT_EQ(plain->parameters.slider.pCtrlTextLeft, nullptr);
      }
      vMenuSideScanRange(FALSE);
      EXPECT_EQ(CountHot("SI Range"), 0);
    }
    // The offsets come above a side range of 16 only.
    Set("YST3", 26);
    // 16.0 itself is still too short and 16.5 is enough; 8.0 after 16.5 checks that no offset item
    // stays from the pass before.
    struct Offset {
      float range;
      bool shown;
    } offsets[] = {{16.0f, false}, {16.5f, true}, {8.0f, false}, {120.0f, true}};
    for (const Offset& o : offsets) {
      SCOPED_TRACE(o.range);
      SetFloat("YSSR", o.range);
      // The range call puts the offsets on as well, judging by the stored range, so YSSR is
      // written first.
      vMenuSideScanRange(TRUE);
      const menu_item* up = Hot(kUpper, "SI Range Offset");
      const menu_item* low = Hot(kLower, "SI Range Offset");
      EXPECT_EQ(up != nullptr, o.shown);
      EXPECT_EQ(low != nullptr, o.shown);
      if (up != nullptr && low != nullptr) {
        EXPECT_EQ(up->parameters.slider.FourCharId, FCID("SIOL"));
        EXPECT_EQ(low->parameters.slider.FourCharId, FCID("SIOR"));
        EXPECT_EQ(up->priority, 89);
        EXPECT_EQ(low->priority, 90);
        EXPECT_EQ(Limits(up->parameters.slider.pLimits), "ft:-50..0/10 m:-16..0/3 fa:-8..0/2 -:0..10/1");
      }
      EXPECT_EQ(CountHot("SI Range Offset"), o.shown ? 2 : 0);
      // The offsets are taken off through a call of their own, apart from the range item.
      vMenuSideScanRangeOffset(FALSE);
      EXPECT_EQ(CountHot("SI Range Offset"), 0);
    }
  });
}

TEST(ImagingMenus, TheSideSettingsFollowTheTransducerSuperUserAndPlayback) {
  // Each case in a child of its own: the disable leaves the super user's 2D amplitude item and
  // the adjusters it does not name behind.
  struct Case {
      U32 transducer;
      BOOLEAN superUser;
      U32 runState;
      // Transducer 10 in run state 11 keeps the orientation and TVG Adjust but loses the 800 and
      // 462 kHz adjusters it has in state 1. Transducer 5 has 262 kHz in place of 800, 9 has 462
      // alone, and 15 has no orientation.
      bool orientation, tvg, adj800, adj462, adj262;
    } cases[] = {
        {10, TRUE, 1, true, true, true, true, false},   {10, TRUE, 11, true, true, false, false, false},
        {5, TRUE, 1, true, true, false, true, true},    {31, TRUE, 1, true, true, true, true, false},
        {15, TRUE, 1, false, true, true, true, false},  {34, FALSE, 1, true, false, false, false, false},
        {9, TRUE, 1, true, true, false, true, false},
    };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.transducer) + " " + std::to_string(c.superUser) + " " + std::to_string(c.runState));
    RunMenus([&c] {
      // The transducer is passed as an argument, but the super user flag and the run state reach
      // the menus through the data store, so both are stored before the call.
      Set("SMSU", c.superUser);
      Set("CCST", c.runState);
      vMenuSideScanSettingsAll(TRUE, c.transducer);
      EXPECT_EQ(Main("Sonar", "SI Orientation") != nullptr, c.orientation);
      EXPECT_EQ(Main("Side View", "TVG Adjust") != nullptr, c.tvg);
      EXPECT_EQ(Main("Side View", "/800kHz Adj") != nullptr, c.adj800);
      EXPECT_EQ(Main("Side View", "/462kHz Adj") != nullptr, c.adj462);
      EXPECT_EQ(Main("Side View", "/262kHz Adj") != nullptr, c.adj262);
      EXPECT_EQ(CountHot("SI Colors"), 11);
      EXPECT_EQ(CountHot("DI Colors"), 9);
      EXPECT_EQ(CountHot("/2D Amplitude Adjust"), c.superUser ? 9 : 0);
      const menu_item* colors = Hot(AllSideViews[0], "SI Colors");
      EXPECT_EQ(Choices(colors), "#5,#6,#7,#4,#3,#1,#2,#8,#9,#10,#11,#12");
      // The priority of DI Colors depends on the pane: 29 here, 465 on the first pane of
      // AllNadiviewViews.
      EXPECT_EQ(Hot({DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}, "DI Colors")->priority, 29);
      EXPECT_EQ(Hot(AllNadiviewViews[0], "DI Colors")->priority, 465);
      vMenuSideScanSettingsAll(FALSE, c.transducer);
      EXPECT_EQ(Main("Sonar", "SI Orientation"), nullptr);
      EXPECT_EQ(CountHot("SI Colors"), 0);
      EXPECT_EQ(CountHot("DI Colors"), 0);
      TEST_MENU_vSync();
      // After the disable the tab itself is gone for the super user; for the other user, who got
      // neither TVG Adjust nor the adjusters on it, it stays.
      EXPECT_EQ(TabList(TEST_MENU_Snapshot(), "Side View") != nullptr, !c.superUser);
    });
  }
}

TEST(ImagingMenus, MaxDIAndThePresetsFollowTheDownTransducer) {
  RunMenus([] {
    struct Case {
      // Max DI and the presets exclude each other in these rows: 26 has the selector, 30, 31 and
      // 35 have the presets, and 15 has neither. The super user gets three further entries in
      // either list.
      U32 transducer;
      BOOLEAN superUser;
      const char* maxDI;
      int presets;
    } cases[] = {{26, FALSE, "Off=1,On=0", 0},
                 {26, TRUE, "Off=1,On=0,/Max DI 3=2,/Max DI 4=3,/Max DI 5=4", 0},
                 {30, FALSE, nullptr, 3},
                 {31, TRUE, nullptr, 6},
                 {35, FALSE, nullptr, 3},
                 {15, TRUE, nullptr, 0}};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.transducer) + " " + std::to_string(c.superUser));
      Set("YST2", c.transducer);
      Set("SMSU", c.superUser);
      vMenuMaxDI(TRUE);
      const menu_item* m = Main("Sonar", "Max DI");
      if (c.maxDI == nullptr) {
        EXPECT_EQ(m, nullptr);
      } else {
        // Off is stored as 1 and On as 0, and the super user's Max DI 3 to 5 as 2 to 4, so neither
        // the text nor the position gives the value.
        EXPECT_EQ(Choices(m), c.maxDI);
        EXPECT_EQ(m->parameters.selector.FourCharId, FCID("YMDI"));
        EXPECT_EQ(m->priority, 387);
      }
      const menu_item* p = Main("Sonar", "Imaging+ Presets");
      // A missing list counts as 0 choices, so one comparison covers the transducers with and
      // without presets.
      EXPECT_EQ(p != nullptr ? static_cast<int>(p->parameters.actionList.numberChoices) : 0, c.presets);
      if (p != nullptr) {
        EXPECT_EQ(p->control, M_ACTION_LIST);
        EXPECT_STREQ(p->parameters.actionList.pActionListChoices[0][0], "Increased Detail");
        EXPECT_STREQ(p->parameters.actionList.pActionListChoices[2][0], "Increased Depth/Range 2");
        EXPECT_EQ(p->parameters.actionList.pt2Function[1], S_TRANSDUCER_vImagingPresetsIncreasedRange1);
        for (int k = 0; k < c.presets; k++) EXPECT_TRUE(p->parameters.actionList.bConfirm[k]);
      }
      vMenuMaxDI(FALSE);
      EXPECT_EQ(Main("Sonar", "Max DI"), nullptr);
      EXPECT_EQ(Main("Sonar", "Imaging+ Presets"), nullptr);
    }
  });
}

TEST(ImagingMenus, BackgroundPingingNeedsTheXRTransducerAndBothLicenceBits) {
  RunMenus([] {
    struct Case {
      // ELPM must have both 0x4 and 0x2: 0x6 shows the item and 0x2 alone does not. In ECPM 0x4
      // hides it, while 0x3 does not. Transducer 26 has no item even with the right bits.
      U32 transducer, elpm, ecpm;
      bool shown;
    } cases[] = {{31, 0x6, 0x0, true}, {31, 0x7, 0x3, true}, {31, 0x2, 0x0, false},
                 {31, 0x6, 0x4, false}, {26, 0x6, 0x0, false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.transducer) + " " + std::to_string(c.elpm) + " " + std::to_string(c.ecpm));
      Set("YST3", c.transducer);
      Set("ELPM", c.elpm);
      Set("ECPM", c.ecpm);
      vMenuImagingAutoPingOff(TRUE);
      EXPECT_EQ(Main("Sonar", "SI Background Pinging") != nullptr, c.shown);
      vMenuImagingAutoPingOff(FALSE);
      EXPECT_EQ(Main("Sonar", "SI Background Pinging"), nullptr);
    }
  });
}

// The stored value's bytes, as written.
struct Stored {
  bool valid;
  U32 bits;
};
// Copies the first four bytes without converting them, so integers and floats go through one path
// and a float must match to the last bit. An absent or invalid item gives false and 0.
Stored Read(const char (&id)[5]) {
  DB_DATA_TYPE v{};
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetch(FCID(id), &v, &valid, nullptr) || !valid) return {false, 0};
  U32 bits = 0;
  memcpy(&bits, &v, sizeof bits);
  return {true, bits};
}

TEST(ImagingMenus, ThePresetsWriteTheirBandLimitsForTheirTransducersOnly) {
  RunMenus([] {
    // kHz as unsigned values, MHz as IEEE floats (bytes written out by hand).
    struct Value {
      const char* id;
      U32 bits;
    };
    // The order counts, because the cases below name index ranges: first the six items that of
    // these transducers 31 alone writes, then the six it shares with 30 and 35. The floats are
    // 1.05, 1.175, 1.1 and 1.2.
    const Value detail[] = {{"YCEL", 405},        {"YCEU", 505},        {"YCFL", 780},        {"YCFU", 840},
                            {"YCAL", 0x3F866666}, {"YCAU", 0x3F966666}, {"YC4L", 420},        {"YC4U", 520},
                            {"YC8L", 800},        {"YC8U", 860},        {"YC1L", 0x3F8CCCCD}, {"YC1U", 0x3F99999A}};
    struct Case {
      U32 transducer;
      // last is not included: 6 and 12 mean the items 6 to 11, and 0 and 0 mean none.
      int first, last;  // the range of detail[] written
    } cases[] = {{31, 0, 12}, {30, 6, 12}, {35, 6, 12}, {26, 0, 0}, {15, 0, 0}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.transducer);
      // Every item first holds a value no preset writes.
      for (const Value& v : detail) {
        // v.id is a plain pointer, while Set and SetFloat take an array of five; the cast holds
        // because each id in detail is a literal of four characters and its terminator.
        const char(&id)[5] = *reinterpret_cast<const char(*)[5]>(v.id);
        // Tells the two kinds apart by size: the kHz values go up to 860, while 1.05 as a float is
        // 0x3F866666.
        if (v.bits > 0xFFFF) SetFloat(id, 9.5f);
        else Set(id, 7);
      }
      Set("YST1", c.transducer);
      S_TRANSDUCER_vImagingPresetsIncreasedDetail();
      for (int k = 0; k < 12; k++) {
        const Stored s = Read(*reinterpret_cast<const char(*)[5]>(detail[k].id));
        const bool written = k >= c.first && k < c.last;
        const U32 untouched = detail[k].bits > 0xFFFF ? 0x41180000u : 7u;  // 9.5f, 7
        ASSERT_TRUE(s.valid) << detail[k].id;
        EXPECT_EQ(s.bits, written ? detail[k].bits : untouched) << detail[k].id;
      }
    }
    // The last case wrote nothing, so the items still hold 9.5 or 7, and the values read below
    // must come from the two range presets.
    Set("YST1", 31);
    S_TRANSDUCER_vImagingPresetsIncreasedRange1();
    EXPECT_EQ(Read("YCAU").bits, 0x3F933333u);  // 1.15
    EXPECT_EQ(Read("YC1L").bits, 0x3F89999Au);  // 1.075
    EXPECT_EQ(Read("YC1U").bits, 0x3F966666u);  // 1.175
    S_TRANSDUCER_vImagingPresetsIncreasedRange2();
    EXPECT_EQ(Read("YCAL").bits, 0x3F833333u);  // 1.025
    EXPECT_EQ(Read("YCAU").bits, 0x3F900000u);  // 1.125
    struct MaxDi {
      void (*preset)(void);
      U32 value;
    } maxDi[] = {{S_TRANSDUCER_vImagingPresetsMaxDi3, 2},
                 {S_TRANSDUCER_vImagingPresetsMaxDi4, 3},
                 {S_TRANSDUCER_vImagingPresetsMaxDi5, 4}};
    // Max DI is written for transducer 7 as well as for 31. When the second round starts YMDI
    // holds 4, so reading 2 there proves a new write.
    for (U32 t : {31u, 7u}) {
      Set("YST1", t);
      for (const MaxDi& m : maxDi) {
        m.preset();
        EXPECT_EQ(Read("YMDI").bits, m.value) << t;
      }
    }
  });
}

}  // namespace
