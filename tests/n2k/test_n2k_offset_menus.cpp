// The data-offset menus in the registry of the real menu task (tests/support/menu_task_rig):
// both variants registered and withdrawn, each in a child process of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "n2k/n2k_data_offset.h"
#include "support/child_process.h"
#include "support/menu_task_rig.h"
#include "ui/menu/menu_texts.h"
#include "ui/menu/t_menu.h"
#include "base/menu_priority.h"

namespace {

// Runs body in a child process once the menu task is up and the Setup tab exists. gtest failures
// recorded in the child are unknown to the parent's gtest, so the exit status carries the result:
// 0 for pass, 1 for a failed expectation, 2 when the menu task did not start. The child's captured
// output becomes the parent's failure message.
void RunMenus(const std::function<void()>& body) {
  ChildResult r = TEST_RunInChild(
      [&] {
        if (!TEST_MENU_bStart()) _exit(2);
        U_MENU_bRegisterTab(menu_text::Setup, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
        TEST_MENU_vSync();
        body();
        // _exit leaves stdio buffers unwritten, so without this flush the child's failure messages
        // could be missing from r.out.
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // A sanitizer report need not change the exit status, so stderr is searched for one separately.
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

// Compares the first text of the table alone; a null table matches no name.
bool Named(DB_TEXT_TABLE t, const char* name) { return t != nullptr && strcmp(t[0], name) == 0; }

// The sync comes first so that registrations already posted are in the snapshot. The result points
// into the snapshot, not to a copy.
const T_MENU_LIST_SNAPSHOT* Tab(const char* name) {
  TEST_MENU_vSync();
  for (const T_MENU_LIST_SNAPSHOT& t : TEST_MENU_Snapshot().tabs)
    if (Named(t.name, name)) return &t;
  return nullptr;
}
const T_MENU_LIST_SNAPSHOT* Sub(const char* name) {
  TEST_MENU_vSync();
  const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
  // The sub-menus sit in a fixed array, so a slot counts only while its registered flag is set,
  // whatever name it holds.
  for (int k = 0; k < MENU_NUM_SUB_MENUS; k++)
    if (s.subMenuRegistered[k] && Named(s.subMenus[k].name, name)) return &s.subMenus[k];
  return nullptr;
}
// Accepts a null list, so a lookup in a missing menu ends as nullptr here and as "(missing)" in
// Slider, giving a readable mismatch instead of a crash.
const menu_item* Find(const T_MENU_LIST_SNAPSHOT* l, const char* title) {
  if (l == nullptr) return nullptr;
  for (const menu_item& i : l->items)
    if (Named(i.pMenuTitle, title)) return &i;
  return nullptr;
}
std::string Text(DB_TEXT_TABLE t) { return t == nullptr ? "-" : t[0]; }
// A slider as "item limits-table-row-0 priority level suffix".
std::string Slider(const menu_item* i) {
  if (i == nullptr) return "(missing)";
  const M_SLIDER_PARAMETERS& p = i->parameters.slider;
  char b[160];
  // The id is four packed characters with no terminator, read in memory order; "%.4s" stops the
  // print after the fourth.
  const char* fc = reinterpret_cast<const char*>(&p.FourCharId);
  snprintf(b, sizeof b, "%.4s %d:%g..%g/%g %d %d %s", fc, static_cast<int>(p.pLimits[0].Units),
           p.pLimits[0].fMinimum, p.pLimits[0].fMaximum, p.pLimits[0].fIncrement, static_cast<int>(i->priority),
           static_cast<int>(i->activeLevel), Text(p.valueStrSuffix).c_str());
  return b;
}
std::string Titles(const T_MENU_LIST_SNAPSHOT* l) { return l == nullptr ? "(none)" : TEST_MENU_Titles(*l); }

// Checks the three sliders both variants share. Their priorities 178, 180 and 187 leave room for
// the temperature sliders, 183 in one variant and 181 and 182 in the other, which agrees with the
// title order the tests expect: temperatures between Heading and STW.
void ExpectCommonSliders(const T_MENU_LIST_SNAPSHOT* sub) {
  char expect[160];
  snprintf(expect, sizeof expect, "SOD1 %d:-10..10/0.1 178 %d -", static_cast<int>(U_FEET), static_cast<int>(M_BASIC));
  EXPECT_EQ(Slider(Find(sub, "Depth Adjustment")), expect);
  snprintf(expect, sizeof expect, "SOHD %d:-179..180/1 180 %d \xBA", static_cast<int>(U_DEG_TRUE),
           static_cast<int>(M_BASIC));
  EXPECT_EQ(Slider(Find(sub, "Heading Adjustment")), expect);
  snprintf(expect, sizeof expect, "SOSW %d:-10..10/0.5 187 %d -", static_cast<int>(U_MPH), static_cast<int>(M_BASIC));
  EXPECT_EQ(Slider(Find(sub, "STW Adjustment")), expect);
}

void ExpectWithdrawn(void) {
  const menu_item* entry = Find(Tab("Setup"), "NMEA2K Data Offset");
  EXPECT_EQ(entry, nullptr);
  const T_MENU_LIST_SNAPSHOT* sub = Sub("NMEA2K Data Offset");
  // After withdrawal the sub-menu may be gone or may stay registered without items; both pass.
  if (sub != nullptr) {
    EXPECT_TRUE(sub->items.empty()) << Titles(sub);
  }
}

TEST(N2kOffsetMenus, ConnectedHasOneWaterTemperatureSlider) {
  RunMenus([] {
    GUI_vRegisterDataOffsetMenus(TRUE);
    const menu_item* entry = Find(Tab("Setup"), "NMEA2K Data Offset");
    ASSERT_NE(entry, nullptr) << Titles(Tab("Setup"));
    EXPECT_EQ(entry->priority, MENU_SA_DATA_OFFSETS);
    EXPECT_EQ(entry->activeLevel, M_ADVANCED);
    const T_MENU_LIST_SNAPSHOT* sub = Sub("NMEA2K Data Offset");
    // The exact list checks order as well as content. The spelling "Temp(Water)", without a space,
    // belongs to this variant; the other one writes "Temp (Water)".
    EXPECT_EQ(Titles(sub), "Depth Adjustment,Heading Adjustment,Temp(Water) Adjustment,STW Adjustment");
    char expect[160];
    snprintf(expect, sizeof expect, "SOT0 %d:-10..10/1 183 %d -", static_cast<int>(U_FAHRENHEIT),
             static_cast<int>(M_ADVANCED));
    EXPECT_EQ(Slider(Find(sub, "Temp(Water) Adjustment")), expect);
    ExpectCommonSliders(sub);
    // Withdrawal takes the same flag as the registration, since the two variants hold different
    // items.
    GUI_vUnRegisterDataOffsetMenus(TRUE);
    ExpectWithdrawn();
  });
}

TEST(N2kOffsetMenus, DisconnectedHasWaterAndAuxTemperatureSliders) {
  RunMenus([] {
    GUI_vRegisterDataOffsetMenus(FALSE);
    ASSERT_NE(Find(Tab("Setup"), "NMEA2K Data Offset"), nullptr) << Titles(Tab("Setup"));
    const T_MENU_LIST_SNAPSHOT* sub = Sub("NMEA2K Data Offset");
    EXPECT_EQ(Titles(sub),
              "Depth Adjustment,Heading Adjustment,Temp (Water) Adjustment,Aux. Temp. Offset,STW Adjustment");
    char expect[160];
    snprintf(expect, sizeof expect, "SOTP %d:-10..10/1 181 %d -", static_cast<int>(U_FAHRENHEIT),
             static_cast<int>(M_ADVANCED));
    EXPECT_EQ(Slider(Find(sub, "Temp (Water) Adjustment")), expect);
    snprintf(expect, sizeof expect, "SOAX %d:-10..10/1 182 %d -", static_cast<int>(U_FAHRENHEIT),
             static_cast<int>(M_ADVANCED));
    EXPECT_EQ(Slider(Find(sub, "Aux. Temp. Offset")), expect);
    ExpectCommonSliders(sub);
    GUI_vUnRegisterDataOffsetMenus(FALSE);
    ExpectWithdrawn();
    // Registered again after withdrawal, the other variant stands alone.
    GUI_vRegisterDataOffsetMenus(TRUE);
    // Comparing the whole list would reveal an "Aux. Temp. Offset" left over from the first
    // variant.
    EXPECT_EQ(Titles(Sub("NMEA2K Data Offset")),
              "Depth Adjustment,Heading Adjustment,Temp(Water) Adjustment,STW Adjustment");
  });
}

}  // namespace
