// The fishing-area prediction task with its neighbours recorded: the menu model, the tree of the
// three tabs, the reactions to value changes, the presets, both search builders, opening and
// closing the menu, the keys and the end of a search.
#include "fishing/t_biteplanner.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/store/h_database.h"
#include "fishing/sfs_engine.h"
#include "fishing/sfs_search.h"
#include "fishing/t_biteplanner_menu.h"
#include "support/biteplanner_fixture.h"
#include "support/wide_text.h"

namespace {

// Holds what the neighbours of the task were asked to do, in order: calls for the layer and the
// keys, message boxes, and signals. Tests clear a list just before the step whose effect they
// compare.
BITEPLANNER_RECORD& g = g_BiteplannerRecord;

// Reads the stored item and not the menu entry. The two are kept in step by the task, so several
// tests check both.
S32 value(const char* id) { return BITEPLANNER_TEST_Value(id); }
// The engine's count of loads, searches and clears, and whether its last search ran to its end.
int engineSequence() { return CFishSearch::instance()->s32GetSequenceNo(); }
bool searchFinished() { return CFishSearch::instance()->bSearchFinished() != FALSE; }
// Lets the task handle the messages waiting for it. A value written to the database does not
// change the menu until this has run.
void pump() { BITEPLANNER_TEST_Pump(); }
// Without an entry the title names a top-level item, with one it names an entry of that item's
// popup. An unknown name gives null, which tests use to show that a tab has not been built.
SFS_menu_item* find(S16 tab, const char* title, const char* entry = nullptr) {
  return T_BITEPLANNER_pFindItem(tab, title, entry);
}

using Biteplanner = BiteplannerTest;

// ---- the model ------------------------------------------------------------------------------

TEST_F(Biteplanner, AddMenuLinksAtEveryLevelAndRefusesUnknownPaths) {
  // Starts from an empty tab, so the counts and the first item below come from this test's items
  // alone.
  T_BITEPLANNER_vFreeMenus(SFS_SPECIES);
  static SFS_TEXT a = {"A"}, b = {"B"}, c = {"C"}, d = {"D"}, e = {"E"}, x = {"X"};
  SFS_menu_item* items[6];
  // Stale links of every kind the linking clears at each level.
  SFS_menu_item* const stale = reinterpret_cast<SFS_menu_item*>(0x10);
  // Items 0 and 1 become top-level items, 2 and 3 popup entries, 4 a third-level entry, and 5 is
  // refused. The deeper the level, the fewer links the test makes stale, so the two conditions
  // follow from that order.
  for (int i = 0; i < 6; ++i) {
    SFS_menu_item*& p = items[i];
    p = T_BITEPLANNER_pNewItem();
    p->pNextMenu = stale;
    if (i < 4) p->pFlyoutSubMenu = stale;
    if (i < 2) {
      p->pSubMenu = stale;
      p->s16NumSubMenuItems = 9;
    }
    p->pParentMenuTitle = x;
  }
  items[0]->pMenuTitle = a;
  items[1]->pMenuTitle = b;
  items[2]->pMenuTitle = c;
  items[3]->pMenuTitle = d;
  items[4]->pMenuTitle = e;
  items[5]->pMenuTitle = x;
  // The last two arguments are the path: none for the top level, one title for a popup, two for
  // the third level. A parent has to be linked before its children, because the path is looked up
  // by title in the tree built so far.
  ASSERT_TRUE(T_BITEPLANNER_vAddMenu(SFS_SPECIES, items[0], nullptr, nullptr));
  ASSERT_TRUE(T_BITEPLANNER_vAddMenu(SFS_SPECIES, items[1], nullptr, nullptr));
  const SFS_TAB& t = g_Biteplanner.SFSMenuTabs[SFS_SPECIES];
  EXPECT_EQ(t.s16NumMenuItems, 2);
  EXPECT_EQ(t.pFirstItem, items[0]);
  EXPECT_EQ(items[0]->pNextMenu, items[1]);
  EXPECT_EQ(items[1]->pNextMenu, nullptr);
  EXPECT_EQ(items[1]->pSubMenu, nullptr);
  EXPECT_EQ(items[1]->pFlyoutSubMenu, nullptr);
  EXPECT_EQ(items[1]->s16NumSubMenuItems, 0);
  EXPECT_EQ(items[1]->pParentMenuTitle, nullptr);
  // A popup entry and a second one under "B"; a third-level entry under "B" / "C".
  ASSERT_TRUE(T_BITEPLANNER_vAddMenu(SFS_SPECIES, items[2], b, nullptr));
  ASSERT_TRUE(T_BITEPLANNER_vAddMenu(SFS_SPECIES, items[3], b, nullptr));
  EXPECT_EQ(items[1]->pSubMenu, items[2]);
  EXPECT_EQ(items[2]->pNextMenu, items[3]);
  // The count belongs to the parent and grows with each entry linked, while the entries themselves
  // hang in a chain from pSubMenu through pNextMenu.
  EXPECT_EQ(items[1]->s16NumSubMenuItems, 2);
  EXPECT_STREQ(SFS_pcText(items[3]->pParentMenuTitle), "B");
  EXPECT_EQ(items[3]->pFlyoutSubMenu, nullptr);
  ASSERT_TRUE(T_BITEPLANNER_vAddMenu(SFS_SPECIES, items[4], b, c));
  EXPECT_EQ(items[2]->pFlyoutSubMenu, items[4]);
  EXPECT_EQ(items[2]->s16NumFlyoutSubMenuItems, 1);
  EXPECT_STREQ(SFS_pcText(items[4]->pParentMenuTitle), "C");
  EXPECT_EQ(items[4]->pNextMenu, nullptr);
  // Entries below the top level do not count as items of the tab, so the cursor range of the tab
  // stays at two.
  EXPECT_EQ(t.s16NumMenuItems, 2);
  // Unknown paths.
  EXPECT_FALSE(T_BITEPLANNER_vAddMenu(SFS_SPECIES, items[5], x, nullptr));
  EXPECT_FALSE(T_BITEPLANNER_vAddMenu(SFS_SPECIES, items[5], b, x));
  EXPECT_FALSE(T_BITEPLANNER_vAddMenu(SFS_SPECIES, items[5], x, c));
  // A refused item must leave no trace: neither a count nor a link of the existing tree may have
  // changed.
  EXPECT_EQ(items[1]->s16NumSubMenuItems, 2);
  EXPECT_EQ(items[2]->s16NumFlyoutSubMenuItems, 1);
  // Item 5 was refused at each attempt, so it still carries its stale link and still belongs to
  // the test. The links are cleared before it is freed on its own below, whereas items 0 to 4
  // belong to the tab and go with it.
  items[5]->pNextMenu = items[5]->pSubMenu = items[5]->pFlyoutSubMenu = nullptr;
  T_BITEPLANNER_vFreeMenus(SFS_SPECIES);
  T_BITEPLANNER_vFreeItem(items[5]);
  EXPECT_EQ(t.pFirstItem, nullptr);
  EXPECT_EQ(t.s16NumMenuItems, 0);
}

// Follows the items of one level in the loop and goes down by recursion, with null counting as no
// items. For the tree of the previous test, A and B with C and D under B and E under C, it gives 1
// + (1 + (1 + 1) + 1) = 5.
int s_nItems(const SFS_menu_item* p) {
  int n = 0;
  for (; p != nullptr; p = p->pNextMenu) n += 1 + s_nItems(p->pSubMenu) + s_nItems(p->pFlyoutSubMenu);
  return n;
}

// The three tabs' items (some sixty, each under 200 bytes) are packed into slabs of 4,096-byte
// blocks: the tree takes none of the 80 blocks of the 1,024-byte pool, which the other tasks'
// messages need (built item by item it emptied that pool), and a few large blocks, every one
// given back when the tabs are freed.
TEST_F(Biteplanner, TheMenuTreeLivesInAFewLargeBlocksAndGivesThemAllBack) {
  // The blocks of the tabs built by the fixture must be back in their pools before the free counts
  // are taken, otherwise the differences below would be wrong.
  for (S16 t = 0; t < SFS_NUM_TABS; ++t) T_BITEPLANNER_vFreeMenus(t);
  constexpr MAP SMALL = 3, LARGE = 4;
  // The two sizes are the usable 1,024 and 4,096 bytes with 16 bytes more for each block. The
  // assertions stop the test if the pool numbers no longer mean these pools.
  ASSERT_EQ(L_MEM_GetBlockSize(SMALL), 1040);
  ASSERT_EQ(L_MEM_GetBlockSize(LARGE), 4112);
  const S32 small = L_MEM_GetAvailable(SMALL), large = L_MEM_GetAvailable(LARGE);
  T_BITEPLANNER_vSetupOptionsTab();
  T_BITEPLANNER_vSetupAdvancedTab();
  T_BITEPLANNER_vSetupSpeciesTab();
  int items = 0;
  for (S16 t = 0; t < SFS_NUM_TABS; ++t) items += s_nItems(g_Biteplanner.SFSMenuTabs[t].pFirstItem);
  // Makes sure that a tree of real size was built, since the block counts would prove nothing for
  // an empty one.
  EXPECT_GT(items, 40);
  EXPECT_EQ(L_MEM_GetAvailable(SMALL), small);
  EXPECT_GE(large - L_MEM_GetAvailable(LARGE), 1);
  // The number of slabs is rounded up at sixteen items a slab: 60 items may take (60 + 15) / 16 =
  // 4 large blocks. Larger items or half-filled slabs would exceed this.
  EXPECT_LE(large - L_MEM_GetAvailable(LARGE), (items + 15) / 16) << items << " items";
  for (S16 t = 0; t < SFS_NUM_TABS; ++t) T_BITEPLANNER_vFreeMenus(t);
  EXPECT_EQ(L_MEM_GetAvailable(LARGE), large);
  EXPECT_EQ(L_MEM_GetAvailable(SMALL), small);
  // Puts back the two tabs that exist before a lake is opened, so that what runs after this test
  // finds the usual state. Species stays empty, as it is at the start.
  T_BITEPLANNER_vSetupOptionsTab();
  T_BITEPLANNER_vSetupAdvancedTab();
}

TEST_F(Biteplanner, ResetValueWritesSelectionAndItemAndIgnoresUnknownTitles) {
  static SFS_TEXT depth = {"Depth"}, nothing = {"Nothing"};
  // The first title names the entry and the second its parent. The value is written in two places,
  // the entry's selection and its database item, and both are checked.
  T_BITEPLANNER_vResetValue(depth, sfsTxtDepthSlope, SFS_ADVANCED, 17);
  EXPECT_EQ(find(SFS_ADVANCED, "Depth/Slope", "Depth")->s16CurrentSelection, 17);
  EXPECT_EQ(value("CS40"), 17);
  // A null parent addresses a top-level item.
  T_BITEPLANNER_vResetValue(sfsTxtDisplayResults, nullptr, SFS_OPTIONS, 0);
  EXPECT_EQ(value("CS07"), 0);
  // An unknown entry and an unknown parent are both ignored, so the 17 written before must still
  // be there and not the 3.
  T_BITEPLANNER_vResetValue(nothing, sfsTxtDepthSlope, SFS_ADVANCED, 3);
  T_BITEPLANNER_vResetValue(depth, nothing, SFS_ADVANCED, 3);
  EXPECT_EQ(value("CS40"), 17);
}

// Every item of the Options and Advanced tabs, in list order, with kind, item, default and shown.
TEST_F(Biteplanner, TheTreeAtStart) {
  struct Row {
    S16 tab;
    const char* parent;  // "" for a top-level item
    const char* title;
    SFS_Menu_Type kind;
    const char* id;  // "" none
    // Checked twice, as the selection in the menu item and as the stored database value, because
    // the two must already agree before the first key is pressed.
    S32 value;
    // Whether the entry is shown. Those that depend on another choice start hidden, such as the
    // depth sliders while no depth range is chosen.
    bool active;
    S16 choices;
  };
  const Row rows[] = {
      {SFS_OPTIONS, "", "Display Results", CHECKBOX, "CS07", 1, true, 0},
      {SFS_OPTIONS, "", "Clear Results", ACTION, "", 0, true, 0},
      {SFS_OPTIONS, "", "Select Lake", ACTION, "", 0, true, 0},
      {SFS_OPTIONS, "", "Clear Criteria", ACTION, "", 0, true, 0},
      {SFS_ADVANCED, "", "Preset Searches", FLYOUT, "", 0, true, 0},
      {SFS_ADVANCED, "Preset Searches", "Shallow", FLYOUT_SUBMENU, "", 0, true, 0},
      {SFS_ADVANCED, "Preset Searches", "Mid-Depth", FLYOUT_SUBMENU, "", 0, true, 0},
      {SFS_ADVANCED, "Preset Searches", "Deep", FLYOUT_SUBMENU, "", 0, true, 0},
      {SFS_ADVANCED, "Preset Searches", "Other", FLYOUT_SUBMENU, "", 0, true, 0},
      {SFS_ADVANCED, "", "Lake Region", POPUP, "", 0, true, 0},
      {SFS_ADVANCED, "Lake Region", "Entire Lake", CHECKBOX, "CS08", 1, true, 0},
      {SFS_ADVANCED, "Lake Region", "Inlets", CHECKBOX, "CS09", 0, true, 0},
      {SFS_ADVANCED, "Lake Region", "Main Lake/Channel", CHECKBOX, "CS10", 0, true, 0},
      {SFS_ADVANCED, "Lake Region", "Coves/Bays with Inlets", CHECKBOX, "CS11", 0, true, 0},
      {SFS_ADVANCED, "Lake Region", "Coves/Bays/Side Channel", CHECKBOX, "CS12", 0, true, 0},
      {SFS_ADVANCED, "", "Depth/Slope", POPUP, "", 0, true, 0},
      {SFS_ADVANCED, "Depth/Slope", "Depth Range", SELECTOR, "CS39", 0, true, 4},
      {SFS_ADVANCED, "Depth/Slope", "Depth", SLIDER, "CS40", 0, false, 0},
      {SFS_ADVANCED, "Depth/Slope", "Depth Start", SLIDER, "CS13", 0, false, 0},
      {SFS_ADVANCED, "Depth/Slope", "Depth End", SLIDER, "CS14", 0, false, 0},
      {SFS_ADVANCED, "Depth/Slope", "Flat", CHECKBOX, "CS15", 0, true, 0},
      {SFS_ADVANCED, "Depth/Slope", "Gradual", CHECKBOX, "CS16", 0, true, 0},
      {SFS_ADVANCED, "Depth/Slope", "Moderate", CHECKBOX, "CS17", 0, true, 0},
      {SFS_ADVANCED, "Depth/Slope", "Sharp Slope", CHECKBOX, "CS18", 0, true, 0},
      {SFS_ADVANCED, "Depth/Slope", "Very Sharp Slope", CHECKBOX, "CS19", 0, true, 0},
      {SFS_ADVANCED, "", "Sun and Direction", POPUP, "", 0, true, 0},
      {SFS_ADVANCED, "Sun and Direction", "Exposure", SELECTOR, "CS28", 0, true, 3},
      {SFS_ADVANCED, "Sun and Direction", "Season", SELECTOR, "CS29", 0, false, 3},
      {SFS_ADVANCED, "Sun and Direction", "Time of Day", SELECTOR, "CS30", 0, false, 3},
      {SFS_ADVANCED, "Sun and Direction", "North", CHECKBOX, "CS20", 0, true, 0},
      {SFS_ADVANCED, "Sun and Direction", "Northeast", CHECKBOX, "CS21", 0, true, 0},
      {SFS_ADVANCED, "Sun and Direction", "East", CHECKBOX, "CS22", 0, true, 0},
      {SFS_ADVANCED, "Sun and Direction", "Southeast", CHECKBOX, "CS23", 0, true, 0},
      {SFS_ADVANCED, "Sun and Direction", "South", CHECKBOX, "CS24", 0, true, 0},
      {SFS_ADVANCED, "Sun and Direction", "Southwest", CHECKBOX, "CS25", 0, true, 0},
      {SFS_ADVANCED, "Sun and Direction", "West", CHECKBOX, "CS26", 0, true, 0},
      {SFS_ADVANCED, "Sun and Direction", "Northwest", CHECKBOX, "CS27", 0, true, 0},
      {SFS_ADVANCED, "", "Proximity", POPUP, "", 0, true, 0},
      {SFS_ADVANCED, "Proximity", "Proximity", SELECTOR, "CS31", 0, true, 3},
      {SFS_ADVANCED, "Proximity", "Distance", SELECTOR, "CS38", 0, false, 5},
      {SFS_ADVANCED, "Proximity", "Distance From", SELECTOR, "CS32", 0, false, 13},
      {SFS_ADVANCED, "", "Structure", POPUP, "", 0, true, 0},
      {SFS_ADVANCED, "Structure", "Points/Humps", CHECKBOX, "CS33", 0, true, 0},
      {SFS_ADVANCED, "Structure", "Inside Bends/Holes", CHECKBOX, "CS34", 0, true, 0},
      {SFS_ADVANCED, "Structure", "Ledge/Drop-offs", CHECKBOX, "CS35", 0, true, 0},
      {SFS_ADVANCED, "Structure", "Base of Drop-offs", CHECKBOX, "CS36", 0, true, 0},
      {SFS_ADVANCED, "Structure", "Limit Search to Spot on Spots", CHECKBOX, "CS37", 1, false, 0},
      {SFS_ADVANCED, "", "Execute Search", PNG_ACTION, "", 0, true, 0},
  };
  // Walk the tabs in list order against the table.
  size_t r = 0;
  for (S16 t : {SFS_OPTIONS, SFS_ADVANCED}) {
    for (SFS_menu_item* p = g_Biteplanner.SFSMenuTabs[t].pFirstItem; p != nullptr; p = p->pNextMenu) {
      // Visits the top-level item first, then steps down to its popup entries and along their
      // chain. "Lake Region" thus gives six rows, itself and five entries. Third-level lists are
      // not entered here but compared separately below.
      for (SFS_menu_item* q = p; q != nullptr; q = (q == p ? p->pSubMenu : q->pNextMenu)) {
        // Stops the test before a surplus item could read past the end of the table.
        ASSERT_LT(r, std::size(rows));
        const Row& row = rows[r++];
        SCOPED_TRACE(row.title);
        EXPECT_EQ(row.tab, t);
        EXPECT_STREQ(SFS_pcText(q->pMenuTitle), row.title);
        EXPECT_STREQ(SFS_pcText(q->pParentMenuTitle), row.parent);
        EXPECT_EQ(q->eMenuType, row.kind);
        EXPECT_EQ(q->bActive != FALSE, row.active);
        EXPECT_EQ(q->s16NumChoices, row.choices);
        EXPECT_EQ(q->s16CurrentSelection, row.value);
        if (row.id[0] != '\0') {
          EXPECT_EQ(q->fcid, SFS_Fcid(row.id));
          EXPECT_EQ(value(row.id), row.value);
        } else {
          // An item without a stored value has the id 0, so it writes nothing to the database.
          EXPECT_EQ(q->fcid, 0u);
        }
        // Actions are started through this pointer when the key is pressed on them, so an action
        // without a function must not get into the tree.
        if (q->eMenuType == ACTION || q->eMenuType == PNG_ACTION) {
          EXPECT_NE(q->p2Function, nullptr);
        }
        if (q != p && p->pSubMenu == nullptr) break;
      }
    }
  }
  // Catches items missing at the end, which the comparison row by row cannot notice.
  EXPECT_EQ(r, std::size(rows));
  EXPECT_EQ(g_Biteplanner.SFSMenuTabs[SFS_OPTIONS].s16NumMenuItems, 4);
  EXPECT_EQ(g_Biteplanner.SFSMenuTabs[SFS_ADVANCED].s16NumMenuItems, 7);
  // Species depends on the fish known for a lake, so it stays empty until a lake is opened.
  EXPECT_EQ(g_Biteplanner.SFSMenuTabs[SFS_SPECIES].pFirstItem, nullptr);
  // The presets' third-level lists.
  const struct {
    const char* group;
    std::vector<std::string> titles;
  } presets[] = {{"Shallow", {"Structure", "Spot on Spots", "Feeding Shelves"}},
                 {"Mid-Depth", {"Structure", "Spot on Spots"}},
                 {"Deep", {"Structure", "Spot on Spots", "Feeding Shelves"}},
                 {"Other", {"Drop Offs", "Structures at Weedline", "Structures at Thermocline"}}};
  for (const auto& p : presets) {
    SFS_menu_item* group = find(SFS_ADVANCED, "Preset Searches", p.group);
    ASSERT_NE(group, nullptr);
    // The count has to match the chain, as the cursor uses the count and the drawing can follow
    // the links.
    EXPECT_EQ(group->s16NumFlyoutSubMenuItems, static_cast<S16>(p.titles.size()));
    std::vector<std::string> have;
    for (SFS_menu_item* q = group->pFlyoutSubMenu; q != nullptr; q = q->pNextMenu) {
      have.push_back(SFS_pcText(q->pMenuTitle));
      EXPECT_EQ(q->eMenuType, ACTION);
      EXPECT_STREQ(SFS_pcText(q->pParentMenuTitle), p.group);
    }
    EXPECT_EQ(have, p.titles);
  }
  // The start items.
  U32 mbox = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TSMK"), &mbox, nullptr, nullptr));
  // The same number stands in the recorded key calls, "keys 74 ...", so the keys are requested for
  // the mailbox stored here.
  EXPECT_EQ(mbox, 74u);
}

// ---- reactions ------------------------------------------------------------------------------

TEST_F(Biteplanner, RegionChecksKeepEntireLakeConsistent) {
  // Writes from outside the menu and lets the task react before the next check. Without the pump
  // the following comparison would see the state before the change.
  auto setBool = [](const char* id, BOOLEAN v) {
    H_DATABASE_bUpdateValueBoolean(SFS_Fcid(id), v, 2);
    pump();
  };
  setBool("CS09", TRUE);
  EXPECT_EQ(value("CS08"), 0);
  EXPECT_EQ(find(SFS_ADVANCED, "Lake Region", "Entire Lake")->s16CurrentSelection, 0);
  setBool("CS10", TRUE);
  // Unchecking one region is not enough to restore "Entire Lake". That happens only when the last
  // of the regions that take part is unchecked, two steps further down.
  setBool("CS09", FALSE);
  EXPECT_EQ(value("CS08"), 0);  // Main Lake/Channel still checked
  setBool("CS10", FALSE);
  EXPECT_EQ(value("CS08"), 1);
  setBool("CS12", TRUE);  // Coves/Bays/Side Channel takes no part
  EXPECT_EQ(value("CS08"), 1);
}

TEST_F(Biteplanner, ShowAndHideRulesAndDepthDragging) {
  auto set = [](const char* id, U32 v) {
    H_DATABASE_bUpdateValueU32(SFS_Fcid(id), v, 2);
    pump();
  };
  // Reads the visibility flag of a popup entry. The entry itself stays in the tree when it is
  // hidden, so the lookup still succeeds.
  auto shown = [](const char* parent, const char* title) {
    return find(SFS_ADVANCED, parent, title)->bActive != FALSE;
  };
  // Range 3 needs two sliders, 1 and 2 need one, and 0 none. The order passes through 3 between
  // the two others, so each step has to hide what the previous one showed as well as show its own.
  const struct {
    U32 range;
    bool depth, start, end;
  } ranges[] = {{1, true, false, false}, {3, false, true, true}, {2, true, false, false}, {0, false, false, false}};
  for (const auto& r : ranges) {
    set("CS39", r.range);
    EXPECT_EQ(shown("Depth/Slope", "Depth"), r.depth) << r.range;
    EXPECT_EQ(shown("Depth/Slope", "Depth Start"), r.start) << r.range;
    EXPECT_EQ(shown("Depth/Slope", "Depth End"), r.end) << r.range;
  }
  set("CS14", 10);
  set("CS13", 14);  // start above end drags the end
  // The end was 10 and the start became 14, so the end moves up to 14. The value changed last wins
  // and the other one follows, which keeps the start at or below the end.
  EXPECT_EQ(value("CS14"), 14);
  set("CS14", 6);  // end below start drags the start
  EXPECT_EQ(value("CS13"), 6);
  // The dragged value must reach the menu entry as well as the database, otherwise the slider
  // would be drawn at its old position.
  EXPECT_EQ(find(SFS_ADVANCED, "Depth/Slope", "Depth Start")->s16CurrentSelection, 6);
  set("CS28", 1);
  EXPECT_TRUE(shown("Sun and Direction", "Season"));
  EXPECT_TRUE(shown("Sun and Direction", "Time of Day"));
  set("CS28", 0);
  EXPECT_FALSE(shown("Sun and Direction", "Season"));
  EXPECT_FALSE(shown("Sun and Direction", "Time of Day"));
  set("CS31", 2);
  EXPECT_TRUE(shown("Proximity", "Distance"));
  EXPECT_TRUE(shown("Proximity", "Distance From"));
  set("CS31", 0);
  EXPECT_FALSE(shown("Proximity", "Distance"));
  EXPECT_FALSE(shown("Proximity", "Distance From"));
  // Each structure kind is tried alone, so each has to be sufficient to show the entry, and
  // unchecking it as the only one has to hide it again.
  for (const char* id : {"CS33", "CS34", "CS35", "CS36"}) {
    H_DATABASE_bUpdateValueBoolean(SFS_Fcid(id), TRUE, 2);
    pump();
    EXPECT_TRUE(shown("Structure", "Limit Search to Spot on Spots")) << id;
    H_DATABASE_bUpdateValueBoolean(SFS_Fcid(id), FALSE, 2);
    pump();
    EXPECT_FALSE(shown("Structure", "Limit Search to Spot on Spots")) << id;
  }
}

TEST_F(Biteplanner, DepthUnitChangeConvertsTheThreeSliders) {
  T_BITEPLANNER_vResetValue(sfsTxtDepthSlope, nullptr, SFS_ADVANCED, 0);
  static SFS_TEXT depth = {"Depth"}, start = {"Depth Start"};
  // A depth that does not convert to a whole number of metres, beside two zeros that must remain
  // zero.
  T_BITEPLANNER_vResetValue(depth, sfsTxtDepthSlope, SFS_ADVANCED, 33);
  T_BITEPLANNER_vResetValue(start, sfsTxtDepthSlope, SFS_ADVANCED, 0);
  H_DATABASE_bUpdateValueU32(FCID("CS14"), 0, 2);
  pump();
  H_DATABASE_bUpdateValueU32(FCID("SUDP"), U_METRES, 2);
  pump();
  // The task remembers the unit in which the sliders currently stand. It needs the old unit for
  // the conversion, so this may change only together with the three values.
  EXPECT_EQ(g_Biteplanner.eCurrentDepthUnit.load(), U_METRES);
  EXPECT_EQ(value("CS40"), 10);  // 33 ft = 10.06 m
  EXPECT_EQ(value("CS13"), 0);
  EXPECT_EQ(value("CS14"), 0);
  H_DATABASE_bUpdateValueU32(FCID("SUDP"), U_FEET, 2);
  pump();
  // Rounding to the nearest whole number brings the value back: 33 becomes 10 and 10 becomes 33.
  // Cutting off the fraction would give 32 and make the depth creep with every change of unit.
  EXPECT_EQ(value("CS40"), 33);  // 10 m = 32.8 ft
}

// ---- presets --------------------------------------------------------------------------------

TEST_F(Biteplanner, EveryPresetSetsDepthsEntriesAndCursor) {
  ASSERT_TRUE(load(bowl("d", 40, 30, 100)));  // deeper than every preset
  struct Preset {
    void (*fn)(void);
    S32 lower, upper;
    std::vector<const char*> set;  // ids set to 1
    // Parent and title of the entries that must have become visible as a consequence of the values
    // set.
    std::vector<std::pair<const char*, const char*>> shown;
  };
  const std::vector<const char*> structure = {"CS33", "CS34", "CS35"};
  const std::vector<const char*> spots = {"CS33", "CS34", "CS35", "CS36", "CS37"};
  const std::vector<const char*> weed = {"CS33", "CS34", "CS35", "CS36"};
  const std::vector<const char*> shelves = {"CS15", "CS16", "CS17"};
  const std::pair<const char*, const char*> limit = {"Structure", "Limit Search to Spot on Spots"};
  const std::vector<std::pair<const char*, const char*>> dist = {{"Proximity", "Distance"},
                                                                 {"Proximity", "Distance From"}};
  const Preset presets[] = {
      {T_BITEPLANNER_vLoadShallowStructure, 0, 15, structure, {limit}},
      {T_BITEPLANNER_vLoadShallowSpots, 0, 15, spots, {limit}},
      {T_BITEPLANNER_vLoadShallowShelves, 4, 15, shelves, dist},
      {T_BITEPLANNER_vLoadMidDepthStructure, 16, 30, structure, {limit}},
      {T_BITEPLANNER_vLoadMidDepthSpots, 16, 30, spots, {limit}},
      {T_BITEPLANNER_vLoadDeepStructure, 31, 45, structure, {limit}},
      {T_BITEPLANNER_vLoadDeepSpots, 31, 45, spots, {limit}},
      {T_BITEPLANNER_vLoadDeepShelves, 16, 25, shelves, dist},
      {T_BITEPLANNER_vLoadOtherDrops, 5, 40, {"CS18", "CS19"}, {}},
      {T_BITEPLANNER_vLoadOtherWeedline, 9, 15, weed, {limit}},
      {T_BITEPLANNER_vLoadOtherThermocline, 22, 28, weed, {limit}},
  };
  int n = 0;
  // The criteria are cleared before each preset, so a value checked below comes from this preset
  // and not from the one before.
  for (const Preset& p : presets) {
    SCOPED_TRACE(n++);
    T_BITEPLANNER_vClearCriteria();
    pump();
    // The presets move the cursor within the current tab, and they are part of Advanced, so that
    // tab has to be the current one as it is when the menu is used.
    g_Biteplanner.s16CurrentTab = SFS_ADVANCED;
    H_DATABASE_bUpdateValueBoolean(FCID("CS20"), TRUE, 2);  // a criterion set before: kept
    p.fn();
    pump();
    EXPECT_EQ(value("CS13"), p.lower);
    EXPECT_EQ(value("CS14"), p.upper);
    // The preset chooses the depth range with two limits, which in turn hides the single depth and
    // shows start and end.
    EXPECT_EQ(value("CS39"), 3);
    EXPECT_EQ(value("CS20"), 1);
    EXPECT_FALSE(find(SFS_ADVANCED, "Depth/Slope", "Depth")->bActive);
    EXPECT_TRUE(find(SFS_ADVANCED, "Depth/Slope", "Depth Start")->bActive);
    EXPECT_TRUE(find(SFS_ADVANCED, "Depth/Slope", "Depth End")->bActive);
    for (const char* id : p.set) EXPECT_EQ(value(id), 1) << id;
    for (const auto& s : p.shown) EXPECT_TRUE(find(SFS_ADVANCED, s.first, s.second)->bActive) << s.second;
    // The shelf presets also search by distance, so they set the three proximity items and thereby
    // show the two entries in "dist".
    if (p.fn == T_BITEPLANNER_vLoadShallowShelves || p.fn == T_BITEPLANNER_vLoadDeepShelves) {
      EXPECT_EQ(value("CS31"), 1);
      EXPECT_EQ(value("CS38"), 1);
      EXPECT_EQ(value("CS32"), 8);
    }
    if (p.fn == T_BITEPLANNER_vLoadOtherWeedline) {
      EXPECT_EQ(value("CS37"), 1);  // the cleared value: not set by this preset
    }
    // Index 0 is the row of tabs and the items count from 1, so 7 is "Execute Search", the last of
    // the seven items. The user can start the search with the next key.
    EXPECT_EQ(g_Biteplanner.SFSMenuTabs[SFS_ADVANCED].s16CurrentMenuIndex, 7);
    EXPECT_STREQ(SFS_pcText(g_Biteplanner.pSelectedMenuItem.load()->pMenuTitle), "Execute Search");
    // The preset was chosen inside a popup, and both levels must be closed, or the keys would
    // still go to the entries there.
    EXPECT_EQ(g_Biteplanner.pFirstSubmenu.load(), nullptr);
    EXPECT_EQ(g_Biteplanner.pFirstFlyoutSubmenu.load(), nullptr);
  }
}

TEST_F(Biteplanner, PresetDepthsAreLimitedToTheLake) {
  ASSERT_TRUE(load(bowl("d", 40, 30, 20)));
  T_BITEPLANNER_vLoadDeepStructure();
  pump();
  // The preset asks for 31 to 45 ft, and the lake is 20 ft deep, so both limits are held to 20.
  // They meet but do not cross.
  EXPECT_EQ(value("CS13"), 20);
  EXPECT_EQ(value("CS14"), 20);
  // Set directly and not through the database item, so the sliders are not converted. The 6
  // expected below comes from the preset itself: 20 ft are 6.096 m, rounded to the nearest metre.
  g_Biteplanner.eCurrentDepthUnit = U_METRES;
  T_BITEPLANNER_vLoadDeepStructure();
  pump();
  EXPECT_EQ(value("CS13"), 6);
  EXPECT_EQ(value("CS14"), 6);
}

// ---- search builders ------------------------------------------------------------------------

class BiteplannerBuild : public BiteplannerTest {
 protected:
  // Knowledge made by hand: one species with one season and one time of day, two depth ranges and
  // two named adjustments. The task gets a pointer to this member, so it is valid only while the
  // fixture lives.
  SFS_FISH_SEARCH_INFO knowledge{};
  void SetUp() override {
    BiteplannerTest::SetUp();
    knowledge.s32MaxFishInfo = 1;
    SINGLE_FISH_INFO& sp = knowledge.sFishInfo[0];
    std::snprintf(sp.cFishSpeciesName, sizeof sp.cFishSpeciesName, "Walleye");
    sp.s32FishSeason = 1;
    sp.sFishSeason[0].s32FishTimeofDay = 1;
    FISH_INFO_SPECIES_CONDITION& c = sp.sFishSeason[0].sFishTimeofDay[0].sSpeciesCondition;
    c.sFishSpeciesSearchInfo.s32SearchInfo = 2;
    c.sFishSpeciesSearchInfo.sSearchInfo[0].m_minDepth = 4;
    c.sFishSpeciesSearchInfo.sSearchInfo[0].m_maxDepth = 12;
    c.sFishSpeciesSearchInfo.sSearchInfo[1].m_minDepth = 20;
    c.sFishSpeciesSearchInfo.sSearchInfo[1].m_maxDepth = 30;
    c.sFishSpeciesSearchInfo.sSearchInfo[2].m_minDepth = 99;  // beyond the count: untouched
    c.s32SearchInfoOthers = 2;
    // Five bytes include the terminator. The names are in small letters while the menu says "Calm"
    // and "Clear Skies", so the lookup has to ignore case.
    std::memcpy(c.sOtherInfo[0].cSearchInfoName, "calm", 5);
    c.sOtherInfo[0].s32ChangeInDepth = 2;
    // The field is cleared first because the copy below takes the eleven letters without a
    // terminator, which then comes from the zeros.
    std::memset(c.sOtherInfo[1].cSearchInfoName, 0, 40);
    std::memcpy(c.sOtherInfo[1].cSearchInfoName, "clear skies", 11);
    c.sOtherInfo[1].s32ChangeInDepth = 5;
    g_Biteplanner.pFishSearch = &knowledge;
  }
};

TEST_F(BiteplannerBuild, SpeciesSearchAddsTheChosenAdjustments) {
  // With all choices at 0 the search is for the first species, season and time of day, with no
  // adjustment for the conditions, so the ranges come out as they are stored.
  for (const char* id : {"CS01", "CS02", "CS03", "CS04", "CS05", "CS06"}) H_DATABASE_bUpdateValueU32(SFS_Fcid(id), 0, 2);
  FISH_INFO_SPECIES_SEARCH_INFO out{};
  ASSERT_TRUE(T_BITEPLANNER_bBuildSpeciesSearch(&out));
  EXPECT_EQ(out.sSearchInfo[0].m_minDepth, 4);
  EXPECT_EQ(out.sSearchInfo[1].m_maxDepth, 30);
  H_DATABASE_bUpdateValueU32(FCID("CS04"), 1, 2);  // "Clear Skies"
  ASSERT_TRUE(T_BITEPLANNER_bBuildSpeciesSearch(&out));
  // "clear skies" changes the depth by 5, and both limits of each range move together: 4 to 12
  // becomes 9 to 17, and 20 to 30 becomes 25 to 35.
  EXPECT_EQ(out.sSearchInfo[0].m_minDepth, 9);
  EXPECT_EQ(out.sSearchInfo[0].m_maxDepth, 17);
  EXPECT_EQ(out.sSearchInfo[1].m_minDepth, 25);
  EXPECT_EQ(out.sSearchInfo[1].m_maxDepth, 35);
  // The third range lies beyond the count of two. It is copied with the record but not adjusted.
  EXPECT_EQ(out.sSearchInfo[2].m_minDepth, 99);
  H_DATABASE_bUpdateValueU32(FCID("CS05"), 1, 2);  // and "Calm"
  H_DATABASE_bUpdateValueU32(FCID("CS06"), 2, 2);  // "Murky/Stained": no entry
  ASSERT_TRUE(T_BITEPLANNER_bBuildSpeciesSearch(&out));
  // The adjustments add up from the stored value: 4 + 5 for the sky + 2 for the wind = 11. A
  // condition for which the knowledge has no entry adds nothing and is no error.
  EXPECT_EQ(out.sSearchInfo[0].m_minDepth, 11);
  // The knowledge itself is never changed.
  EXPECT_EQ(knowledge.sFishInfo[0].sFishSeason[0].sFishTimeofDay[0].sSpeciesCondition.sFishSpeciesSearchInfo.sSearchInfo[0].m_minDepth, 4);
  // Stored choices outside the knowledge are refused.
  H_DATABASE_bUpdateValueU32(FCID("CS02"), 1, 2);
  // Only season 0 exists, so the stored 1 would index a season that is not filled. The builder
  // must report this, since the database can hold a choice made for another lake.
  EXPECT_FALSE(T_BITEPLANNER_bBuildSpeciesSearch(&out));
}

TEST_F(BiteplannerBuild, AdvancedSearchRecord) {
  // The record is reused for all the steps, so each build has to write its fields anew. A field
  // left alone when its criterion is switched off would keep the value of the step before.
  CAdvancedSearchData a{};
  H_DATABASE_bUpdateValueU32(FCID("CS31"), 0, 2);
  H_DATABASE_bUpdateValueU32(FCID("CS32"), 5, 2);
  T_BITEPLANNER_vBuildAdvancedSearch(&a);
  // 99 stands for no proximity search. It must win over the stored kind 5, which remains in the
  // database while proximity is off.
  EXPECT_EQ(a.s32ProximitySearchType, 99);
  EXPECT_EQ(a.bEntireLake, 1);
  EXPECT_EQ(a.s32ProximityDistance, 0);
  H_DATABASE_bUpdateValueU32(FCID("CS31"), 1, 2);
  H_DATABASE_bUpdateValueU32(FCID("CS38"), 2, 2);
  T_BITEPLANNER_vBuildAdvancedSearch(&a);
  EXPECT_EQ(a.s32ProximityEnum, 1);
  // The stored value is the position in the list of distances. The builder turns position 2 into
  // the distance 100 for the engine.
  EXPECT_EQ(a.s32ProximityDistance, 100);
  EXPECT_EQ(a.s32ProximitySearchType, 5);
  // Depths in metres reach the engine in feet.
  g_Biteplanner.eCurrentDepthUnit = U_METRES;
  H_DATABASE_bUpdateValueU32(FCID("CS39"), 3, 2);
  H_DATABASE_bUpdateValueU32(FCID("CS13"), 3, 2);
  H_DATABASE_bUpdateValueU32(FCID("CS14"), 10, 2);
  T_BITEPLANNER_vBuildAdvancedSearch(&a);
  EXPECT_EQ(a.s32DepthEnum, 3);
  EXPECT_EQ(a.s32DepthLower, 10);   // 9.84 ft
  EXPECT_EQ(a.s32DepthHigher, 33);  // 32.81 ft
  // "Limit Search to Spot on Spots" only with a structure kind.
  EXPECT_EQ(value("CS37"), 1);
  // The entry is checked by default, even while it is hidden, so the builder cannot rely on its
  // value alone.
  EXPECT_EQ(a.bSpotsOnSpots, 0);
  H_DATABASE_bUpdateValueBoolean(FCID("CS35"), TRUE, 2);
  T_BITEPLANNER_vBuildAdvancedSearch(&a);
  EXPECT_EQ(a.bLedgesLips, 1);
  EXPECT_EQ(a.bSpotsOnSpots, 1);
  // Regions only without "Entire Lake"; the exposure's season and time counted from 1.
  H_DATABASE_bUpdateValueBoolean(FCID("CS09"), TRUE, 2);
  // The builder is called without pumping, so the reaction that keeps "Entire Lake" and the
  // regions apart has not run. Both are stored as checked, and the builder has to decide by itself
  // that "Entire Lake" wins.
  H_DATABASE_bUpdateValueBoolean(FCID("CS08"), TRUE, 2);
  H_DATABASE_bUpdateValueU32(FCID("CS28"), 1, 2);
  H_DATABASE_bUpdateValueU32(FCID("CS29"), 0, 2);
  H_DATABASE_bUpdateValueU32(FCID("CS30"), 2, 2);
  T_BITEPLANNER_vBuildAdvancedSearch(&a);
  EXPECT_EQ(a.bInlets, 0);
  EXPECT_EQ(a.s32SunExposure, 1);
  EXPECT_EQ(a.s32Season, 1);     // "Spring"
  EXPECT_EQ(a.s32TimeOfDay, 3);  // "Afternoon"
  H_DATABASE_bUpdateValueBoolean(FCID("CS08"), FALSE, 2);
  T_BITEPLANNER_vBuildAdvancedSearch(&a);
  // The stored region was never changed, only masked, and it counts again as soon as "Entire Lake"
  // is off.
  EXPECT_EQ(a.bInlets, 1);
  // Stored values outside their choices are held to them.
  H_DATABASE_bUpdateValueU32(FCID("CS39"), 9, 2);
  T_BITEPLANNER_vBuildAdvancedSearch(&a);
  // The depth range has four choices, 0 to 3, so a stored 9 falls back to 0, which means no depth
  // criterion.
  EXPECT_EQ(a.s32DepthEnum, 0);
}

// ---- the task -------------------------------------------------------------------------------

TEST_F(Biteplanner, OpeningLoadsOnlyANewLakeAndRebuildsSpeciesThen) {
  open(0);
  EXPECT_TRUE(T_BITEPLANNER_bMenuIsUp());
  EXPECT_EQ(BITEPLANNER_TEST_HeldLake(), "Lake a");
  // The order matters: the layer is registered first and the keys are requested after it, so that
  // no key arrives before there is a menu to take it.
  EXPECT_EQ(g.calls, (std::vector<std::string>{"reg 287", "keys 74 ffef", "keys 74 10"}));
  EXPECT_TRUE(g.boxes.empty());  // the clearing of a new lake says nothing
  SFS_menu_item* species = find(SFS_SPECIES, "Target Species");
  ASSERT_NE(species, nullptr);
  ASSERT_EQ(species->s16NumChoices, 2);
  EXPECT_STREQ(SFS_pcText(species->pChoices[0]), "Largemouth Bass");
  EXPECT_STREQ(SFS_pcText(species->pChoices[1]), "Crappie");
  EXPECT_STREQ(SFS_pcText(find(SFS_SPECIES, "Time of Day")->pChoices[1]), "Midday");
  // Choose "Crappie": the seasons and times follow.
  key(CURSOR_EAST);
  toItem("Target Species");
  // On a selector the same key takes the next choice. The new species has other seasons and times,
  // so the two dependent lists have to be built again from the knowledge.
  key(CURSOR_EAST);
  EXPECT_EQ(value("CS01"), 1);
  SFS_menu_item* year = find(SFS_SPECIES, "Time of Year");
  ASSERT_EQ(year->s16NumChoices, 1);
  EXPECT_STREQ(SFS_pcText(year->pChoices[0]), "Spring");
  EXPECT_STREQ(SFS_pcText(find(SFS_SPECIES, "Time of Day")->pChoices[0]), "Afternoon");
  // The first exit goes from the item to the row of tabs, the second closes the menu.
  exitKey();
  exitKey();
  EXPECT_FALSE(T_BITEPLANNER_bMenuIsUp());
  // The same lake again: no load (the lake is off the card now: a load would fail and close the
  // menu), choices and criteria kept, Options in front.
  g.calls.clear();
  BITEPLANNER_TEST_vRemoveFromCard("a");
  open(0);
  EXPECT_TRUE(T_BITEPLANNER_bMenuIsUp());
  EXPECT_EQ(BITEPLANNER_TEST_HeldLake(), "Lake a");
  // Compares the address and not the contents: the same item object shows that the tab was kept
  // and not built again with equal entries.
  EXPECT_EQ(find(SFS_SPECIES, "Target Species"), species);
  EXPECT_EQ(value("CS01"), 1);
  EXPECT_EQ(tab(), SFS_OPTIONS);
  // Another lake: loaded, Species rebuilt, criteria cleared.
  open(1);
  EXPECT_EQ(BITEPLANNER_TEST_HeldLake(), "Lake b");
  // Choices are positions in the lists of a lake. Position 1 could name another fish in the new
  // lake or none at all, so the choices have to go back to 0.
  EXPECT_EQ(value("CS01"), 0);
  EXPECT_EQ(find(SFS_SPECIES, "Time of Year")->s16NumChoices, 1);
  EXPECT_STREQ(SFS_pcText(find(SFS_SPECIES, "Time of Year")->pChoices[0]), "Summer");
  // Still open: no second registration.
  EXPECT_EQ(g.calls, (std::vector<std::string>{"reg 287", "keys 74 ffef", "keys 74 10"}));
}

TEST_F(Biteplanner, TheFirstOpeningBuildsSpeciesForTheLakeLoadedAtStart) {
  ASSERT_EQ(find(SFS_SPECIES, "Target Species"), nullptr);
  // The lake the engine loaded from the cache, off the card: a load of it would fail.
  BITEPLANNER_TEST_vRemoveFromCard("c");
  // The number changes with each load, so an equal number afterwards proves that the lake already
  // held was used.
  const int sequence = engineSequence();
  open(3);
  EXPECT_EQ(engineSequence(), sequence);  // no load
  EXPECT_EQ(BITEPLANNER_TEST_HeldLake(), "Lake c");
  // Skipping the load must not skip the building of Species, since the tab has not been built yet
  // although the lake is not new.
  ASSERT_NE(find(SFS_SPECIES, "Target Species"), nullptr);
  EXPECT_EQ(find(SFS_SPECIES, "Target Species")->s16NumChoices, 2);
  EXPECT_TRUE(T_BITEPLANNER_bMenuIsUp());
}

TEST_F(Biteplanner, AFailedLoadReleasesLayerAndKeysWithoutABox) {
  open(2);
  EXPECT_FALSE(T_BITEPLANNER_bMenuIsUp());
  // The layer is registered before the load is tried, so a failure has to take it back. The keys
  // had not been requested yet and are not released.
  EXPECT_EQ(g.calls, (std::vector<std::string>{"reg 287", "unreg 287"}));
  open(0);
  g.calls.clear();
  open(2);  // another lake chosen while open: the keys go too
  // This time the menu was up and held the keys, so both have to be given back. Keys left with a
  // closed menu would be lost to the other tasks.
  EXPECT_EQ(g.calls, (std::vector<std::string>{"unreg 287", "unkeys 74 fffe"}));
  EXPECT_FALSE(T_BITEPLANNER_bMenuIsUp());
  EXPECT_TRUE(g.boxes.empty());
  // The navigation task's reset takes 0 or 1 only.
  T_BITEPLANNER_vResetBiteplannerMenuStatus(1);
  EXPECT_TRUE(T_BITEPLANNER_bMenuIsUp());
  T_BITEPLANNER_vResetBiteplannerMenuStatus(7);
  // Any other number leaves the state as it is, so the menu that was marked as up by the 1 before
  // is still up.
  EXPECT_TRUE(T_BITEPLANNER_bMenuIsUp());
  T_BITEPLANNER_vResetBiteplannerMenuStatus(0);
  EXPECT_FALSE(T_BITEPLANNER_bMenuIsUp());
  // Refused indexes: negative, or naming no lake.
  g.calls.clear();
  // Both indexes must be refused before the layer is registered, as otherwise a call would have to
  // be undone.
  T_BITEPLANNER_vSetupBiteplannerMenu(-1);
  T_BITEPLANNER_vSetupBiteplannerMenu(7);
  EXPECT_TRUE(g.calls.empty());
  EXPECT_FALSE(T_BITEPLANNER_bMenuIsUp());
}

TEST_F(Biteplanner, CursorWrapsBetweenTabRowAndItems) {
  open(0);
  ASSERT_EQ(index(), 0);
  key(CURSOR_NORTH);
  // Options has four items below the row of tabs, so north from index 0 wraps to 4, and south from
  // there wraps back to 0.
  EXPECT_EQ(index(), 4);
  EXPECT_STREQ(item(), "Clear Criteria");
  key(CURSOR_SOUTH);
  EXPECT_EQ(index(), 0);
  key(CURSOR_WEST);
  // The tabs wrap in the same way: west of the first tab is the last one.
  EXPECT_EQ(tab(), SFS_ADVANCED);
  key(CURSOR_EAST);
  EXPECT_EQ(tab(), SFS_OPTIONS);
  // East at the last choice changes nothing but clicks and redraws.
  toTab(SFS_SPECIES);
  toItem("Wind");
  key(CURSOR_EAST);
  key(CURSOR_EAST);
  // The two keys before have brought the wind to its last choice, and only the signals of the
  // third are of interest.
  g.signals.clear();
  key(CURSOR_EAST);
  EXPECT_EQ(value("CS05"), 2);
  EXPECT_EQ(g.signals, (std::vector<SEMA>{SEMA_KEYCLICK_GOOD, SEMA_VIEW_UPDATE}));
  // Other keys: a log line and a bad click.
  g.signals.clear();
  MSG_KEY_CHANGE k{};
  k.key = KEY_BIT_MARK;
  k.state = KEY_DOWN;
  T_BITEPLANNER_vHandleKeys(&k);
  // The bad click comes alone: a key without a meaning here asks for no redraw, as nothing on the
  // screen has changed.
  EXPECT_EQ(g.signals, (std::vector<SEMA>{SEMA_KEYCLICK_BAD}));
}

TEST_F(Biteplanner, ExitStepsBackOneLevelAtATime) {
  open(0);
  toTab(SFS_ADVANCED);
  toItem("Preset Searches");
  // The first press opens the popup with the cursor on its first entry, the second opens the third
  // level in the same way.
  key(CURSOR_EAST);
  EXPECT_STREQ(entry(), "Shallow");
  key(CURSOR_EAST);
  ASSERT_NE(g_Biteplanner.pSelectedFlyoutSubmenuItem.load(), nullptr);
  EXPECT_STREQ(SFS_pcText(g_Biteplanner.pSelectedFlyoutSubmenuItem.load()->pMenuTitle), "Structure");
  key(CURSOR_NORTH);  // wraps to the last third-level entry
  EXPECT_STREQ(SFS_pcText(g_Biteplanner.pSelectedFlyoutSubmenuItem.load()->pMenuTitle), "Feeding Shelves");
  exitKey();
  // The first exit closes the third level only, and the cursor is back on the entry from which it
  // was opened. Three more lead to the item, to the row of tabs and out of the menu.
  EXPECT_EQ(g_Biteplanner.pFirstFlyoutSubmenu.load(), nullptr);
  EXPECT_STREQ(entry(), "Shallow");
  exitKey();
  EXPECT_STREQ(entry(), "-");
  EXPECT_STREQ(item(), "Preset Searches");
  exitKey();
  EXPECT_EQ(index(), 0);
  EXPECT_TRUE(T_BITEPLANNER_bMenuIsUp());
  exitKey();
  EXPECT_FALSE(T_BITEPLANNER_bMenuIsUp());
  // Leaving the menu by key also gives up the layer, just as after a failed load.
  EXPECT_EQ(g.calls.back(), "unreg 287");
}

TEST_F(Biteplanner, PresetThroughTheKeysEndsOnExecuteSearch) {
  open(0);
  toTab(SFS_ADVANCED);
  toItem("Preset Searches");
  key(CURSOR_EAST);
  toEntry("Other");
  // The key is pressed twice for two reasons: first it opens the list of "Other" with the cursor
  // on "Drop Offs", then it runs that entry.
  key(CURSOR_EAST);
  key(CURSOR_EAST);  // "Drop Offs"
  EXPECT_EQ(value("CS18"), 1);
  EXPECT_EQ(index(), 7);
  EXPECT_STREQ(item(), "Execute Search");
  // The popup from which the preset was started is closed, so the next key acts on "Execute
  // Search" and not on the old list.
  EXPECT_STREQ(entry(), "-");
}

TEST_F(Biteplanner, PopupCheckboxesAndTheEntireLakeKey) {
  open(0);
  toTab(SFS_ADVANCED);
  toItem("Lake Region");
  key(CURSOR_EAST);
  toEntry("Inlets");
  key(CURSOR_EAST);
  toEntry("Coves/Bays/Side Channel");
  key(CURSOR_EAST);
  EXPECT_EQ(value("CS09"), 1);
  EXPECT_EQ(value("CS12"), 1);
  // "Entire Lake" was switched off by the reaction to "Inlets". "Coves/Bays/Side Channel" alone
  // would have left it on, as the next steps show.
  EXPECT_EQ(value("CS08"), 0);
  toEntry("Entire Lake");
  key(CURSOR_EAST);
  // Pressing the key on this entry does more than set it: it also clears the four regions,
  // including the one that does not take part in the reaction to value changes.
  EXPECT_EQ(value("CS08"), 1);
  EXPECT_EQ(value("CS09"), 0);
  EXPECT_EQ(value("CS12"), 0);
  // Already checked: east still clears the four.
  toEntry("Coves/Bays/Side Channel");
  key(CURSOR_EAST);
  EXPECT_EQ(value("CS12"), 1);
  EXPECT_EQ(value("CS08"), 1);
  toEntry("Entire Lake");
  key(CURSOR_EAST);
  EXPECT_EQ(value("CS12"), 0);
  EXPECT_EQ(value("CS08"), 1);
  // West on a checked entry unchecks it; on an unchecked one nothing changes.
  key(CURSOR_WEST);
  EXPECT_EQ(value("CS08"), 0);
  key(CURSOR_WEST);
  EXPECT_EQ(value("CS08"), 0);
}

TEST_F(Biteplanner, SliderStepsAndTheirSignals) {
  // Written before the menu is opened, as the depth of the lake is read with the load and sets the
  // upper end of the slider.
  writeLake(bowl("a", 40, 30, 3));  // a lake 3 ft deep
  open(0);
  toTab(SFS_ADVANCED);
  toItem("Depth/Slope");
  key(CURSOR_EAST);
  key(CURSOR_EAST);  // "Less Than": shows "Depth"
  toEntry("Depth");
  g.signals.clear();
  // The second argument counts the repeats of a key held down, with 1 for the first press. Only
  // that one clicks, so holding the key does not rattle, but each step redraws.
  key(CURSOR_EAST, 1);
  EXPECT_EQ(g.signals, (std::vector<SEMA>{SEMA_KEYCLICK_GOOD, SEMA_VIEW_UPDATE}));
  g.signals.clear();
  key(CURSOR_EAST, 2);
  EXPECT_EQ(g.signals, (std::vector<SEMA>{SEMA_VIEW_UPDATE}));
  key(CURSOR_EAST, 3);
  // Three steps from 0 reach the lake's depth of 3 ft, and the slider goes no further.
  EXPECT_EQ(value("CS40"), 3);
  g.signals.clear();
  key(CURSOR_EAST, 4);  // at the maximum, repeated
  EXPECT_EQ(value("CS40"), 3);
  EXPECT_EQ(g.signals, (std::vector<SEMA>{SEMA_KEYCLICK_BAD, SEMA_VIEW_UPDATE}));
  g.signals.clear();
  key(CURSOR_EAST, 1);  // at the maximum, first press
  // At the end of the slider the bad click comes from the step that failed, and the first press
  // adds its usual click after it. The order of the signals is part of the check.
  EXPECT_EQ(g.signals, (std::vector<SEMA>{SEMA_KEYCLICK_BAD, SEMA_KEYCLICK_GOOD, SEMA_VIEW_UPDATE}));
  key(CURSOR_WEST, 1);
  EXPECT_EQ(value("CS40"), 2);
}

TEST_F(Biteplanner, ASearchWithoutResultStaysOpenAndOneWithResultCloses) {
  open(0);
  // Deeper than 40 ft, on a lake 40 ft deep at most: nothing.
  H_DATABASE_bUpdateValueU32(FCID("CS39"), CS_DEPTH_LGB_GREATER, 2);
  H_DATABASE_bUpdateValueS32(FCID("CS40"), 40, 2);
  pump();
  toTab(SFS_ADVANCED);
  toItem("Execute Search");
  // Taken just before the key. A different number afterwards shows that the engine really ran,
  // since a count of 0 results would look the same without a search.
  int sequence = engineSequence();
  key(CURSOR_EAST);
  EXPECT_NE(engineSequence(), sequence);
  EXPECT_TRUE(searchFinished());
  EXPECT_EQ(Sfs_GetTotalSearchResultPoints(), 0);
  EXPECT_TRUE(T_BITEPLANNER_bMenuIsUp());
  // The recorded box is its text followed by a number, here 4, while the notes after clearing are
  // recorded with 2.
  EXPECT_EQ(g.boxes, (std::vector<std::string>{"No results found within search area. 4"}));
  EXPECT_TRUE(g_Biteplanner.bNoResults);
  // The flag has to fall although nothing was found, or the menu that stays open would remain in
  // its searching state.
  EXPECT_FALSE(g_Biteplanner.bSearching);
  EXPECT_STREQ(item(), "Execute Search");
  // Shallower than 40 ft: most of the lake.
  H_DATABASE_bUpdateValueU32(FCID("CS39"), CS_DEPTH_LGB_LESS, 2);
  pump();
  ASSERT_STREQ(item(), "Execute Search");
  sequence = engineSequence();
  key(CURSOR_EAST);
  EXPECT_NE(engineSequence(), sequence);
  EXPECT_GT(Sfs_GetTotalSearchResultPoints(), 0);
  EXPECT_FALSE(T_BITEPLANNER_bMenuIsUp());
  EXPECT_FALSE(g_Biteplanner.bNoResults);
  // Still the one box from the search before: a search with results closes the menu without a
  // note.
  EXPECT_EQ(g.boxes.size(), 1u);
  // The cursor is put back on the row of tabs, so the next opening does not start on "Execute
  // Search".
  EXPECT_EQ(g_Biteplanner.SFSMenuTabs[SFS_ADVANCED].s16CurrentMenuIndex, 0);
  ASSERT_NE(g_Biteplanner.AdvancedSearch, nullptr);
  // Proximity was never chosen, so the kept record has the value for no proximity search. The
  // search itself must not have written to it.
  EXPECT_EQ(g_Biteplanner.AdvancedSearch->s32ProximitySearchType, 99);  // as the task handed it over
}

TEST_F(Biteplanner, SpeciesSearchOnTheLakeMarksCells) {
  open(0);
  toTab(SFS_SPECIES);
  toItem("Execute Search");
  const int sequence = engineSequence();
  key(CURSOR_EAST);
  EXPECT_NE(engineSequence(), sequence);
  EXPECT_TRUE(searchFinished());
  const int found = Sfs_GetTotalSearchResultPoints();
  // Written to hold for either outcome, as the number of cells found depends on the lake: the menu
  // stays up, and the note appears, only when there is nothing to show.
  EXPECT_EQ(T_BITEPLANNER_bMenuIsUp() != FALSE, found < 1);
  EXPECT_EQ(g.boxes.empty(), found >= 1);
}

// In a 16-bit language the notes reach the message box in their 16-bit form, the form the box
// measures and copies (an 8-bit text was read past its end).
TEST_F(Biteplanner, InASixteenBitLanguageTheNotesAreSixteenBit) {
  // Set before the menu is opened, so that all the notes below are made in this language.
  const TEST_LANGUAGE chinese(LANGUAGE_SIMPLIFIED_CHINESE);
  open(0);
  ASSERT_EQ(Sfs_GetTotalSearchResultPoints(), 0);  // a lake just loaded: nothing found yet
  // Called directly, without a search. With no results held, the end of a search takes the branch
  // that shows the note.
  T_BITEPLANNER_vSearchDone();
  T_BITEPLANNER_vClearCriteria();
  T_BITEPLANNER_vClearResults();
  EXPECT_EQ(g.boxes, (std::vector<std::string>{TEST_WideText("No results found within search area.") + " 4",
                                               TEST_WideText("Criteria Cleared") + " 2",
                                               TEST_WideText("Results Cleared") + " 2"}));
}

TEST_F(Biteplanner, ClearActionsAndTheirBoxes) {
  open(0);
  // Two values away from their defaults, one in Advanced and one in Options, so that the clearing
  // has something to restore in both tabs.
  H_DATABASE_bUpdateValueU32(FCID("CS39"), 2, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("CS07"), FALSE, 2);
  pump();
  toItem("Clear Criteria");
  key(CURSOR_EAST);
  EXPECT_EQ(value("CS39"), 0);
  // Clearing means going back to the defaults and not to zero: "Display Results" and the limit to
  // spots are checked again.
  EXPECT_EQ(value("CS07"), 1);
  EXPECT_EQ(value("CS37"), 1);
  EXPECT_FALSE(find(SFS_ADVANCED, "Depth/Slope", "Depth")->bActive);
  toItem("Clear Results");
  key(CURSOR_EAST);
  toItem("Select Lake");
  key(CURSOR_EAST);
  // "Select Lake" adds no box. It only calls for the list of lakes, which is the last recorded
  // call.
  EXPECT_EQ(g.boxes, (std::vector<std::string>{"Criteria Cleared 2", "Results Cleared 2"}));
  EXPECT_EQ(g.calls.back(), "lakelist");
}

TEST_F(Biteplanner, ShutdownFreesTheModelAndIgnoresKeys) {
  open(0);
  // Taken from the system's memory and given away with the send. The test must not free it or use
  // it afterwards.
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_SHUTDOWN;
  L_MBOX_Send(M_BITEPLANNER, m, NORMAL_PRIORITY, 0);
  pump();
  // The whole tree is gone, so anything that arrives later must be dropped before it looks for an
  // item.
  EXPECT_EQ(g_Biteplanner.SFSMenuTabs[SFS_ADVANCED].pFirstItem, nullptr);
  EXPECT_EQ(g_Biteplanner.AdvancedSearch, nullptr);
  g.signals.clear();
  key(CURSOR_SOUTH);
  H_DATABASE_bUpdateValueU32(FCID("CS39"), 3, 2);
  pump();
  // Covers both a key and a value change after the shutdown: neither may click or ask for a
  // redraw.
  EXPECT_TRUE(g.signals.empty());
}

TEST_F(BiteplannerBuild, SpeciesChoicesMatchCaseBlindCutAtFifteenAndNameUnknowns) {
  SINGLE_FISH_INFO& sp = knowledge.sFishInfo[0];
  // Eight bytes bring the terminator along. The spelling differs from the menu's only in case, and
  // the menu must show its own form, "Walleye".
  std::memcpy(sp.cFishSpeciesName, "wALLEYE", 8);
  knowledge.s32MaxFishInfo = 2;
  // The name fills its field without a terminator, so it must be read no further than the field is
  // long. As it matches no known species, the choice reads "UNKNOWN".
  std::memset(knowledge.sFishInfo[1].cFishSpeciesName, 'Z', sizeof knowledge.sFishInfo[1].cFishSpeciesName);  // unterminated
  // More seasons than a selector takes. The list must stop at 15 choices, so positions 0 to 14
  // exist and the last five seasons are left out.
  sp.s32FishSeason = 20;
  for (int j = 0; j < 20; ++j) std::snprintf(sp.sFishSeason[j].cFishInfoSeasonName, 30, "%s", j == 0 ? "mid-fall" : "Summer");
  sp.sFishSeason[0].s32FishTimeofDay = 3;
  std::snprintf(sp.sFishSeason[0].sFishTimeofDay[0].cFishInfoTimeofDay, 30, "NONE");
  std::snprintf(sp.sFishSeason[0].sFishTimeofDay[1].cFishInfoTimeofDay, 30, "Dusk");
  std::snprintf(sp.sFishSeason[0].sFishTimeofDay[2].cFishInfoTimeofDay, 30, "low_tide");
  // The tab is built directly from the knowledge above, without opening a lake. Emptying it first
  // keeps the items from being linked a second time.
  T_BITEPLANNER_vFreeMenus(SFS_SPECIES);
  T_BITEPLANNER_vSetupSpeciesTab();
  SFS_menu_item* target = find(SFS_SPECIES, "Target Species");
  ASSERT_EQ(target->s16NumChoices, 2);
  EXPECT_STREQ(SFS_pcText(target->pChoices[0]), "Walleye");
  EXPECT_STREQ(SFS_pcText(target->pChoices[1]), "UNKNOWN");
  SFS_menu_item* year = find(SFS_SPECIES, "Time of Year");
  ASSERT_EQ(year->s16NumChoices, 15);
  EXPECT_STREQ(SFS_pcText(year->pChoices[0]), "Mid-Fall");
  EXPECT_STREQ(SFS_pcText(year->pChoices[14]), "Summer");
  SFS_menu_item* day = find(SFS_SPECIES, "Time of Day");
  ASSERT_EQ(day->s16NumChoices, 3);
  EXPECT_STREQ(SFS_pcText(day->pChoices[0]), "Select");  // "None" first
  // A name that is not in the known list keeps its place as "UNKNOWN" and is not dropped, because
  // the position of a choice is also the index into the knowledge.
  EXPECT_STREQ(SFS_pcText(day->pChoices[1]), "UNKNOWN");
  EXPECT_STREQ(SFS_pcText(day->pChoices[2]), "Low_Tide");
  EXPECT_EQ(find(SFS_SPECIES, "Weather")->s16NumChoices, 3);
  EXPECT_EQ(g_Biteplanner.SFSMenuTabs[SFS_SPECIES].s16NumMenuItems, 7);
}

}  // namespace
