// Chart layer groups: the lists handed to the portrayal library for each detail level, the
// custom layer mask and its items, the declutter list and the custom layer menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "board/devices/model.h"
#include "chart/render/t_chart_layer.h"
#include "core/store/h_database.h"
#include "engine/pl/pl_frame.h"
#include "support/chart_seams_table.h"
#include "support/service_fixture.h"

namespace {

// Checks which chart layer groups and layer codes are handed to the portrayal library, how the
// custom mask in "SLAY" steers them, and how the custom layer menu is registered and removed. A
// test usually puts settings in the database, calls a setup or change function, then has Current
// copy the resulting lists into a Lists value for comparison. The fixture starts each test with a
// fresh database, reset layer state and a domestic model, because the default mask depends on the
// model. The menu test swaps the menu calls for recorders that write into the shared g_menu, so
// that record has to be cleared before use.
struct Lists {
  std::vector<U8> groups, layers;
  U32 unusedGroups = 0;
};

// Copies the lists out of the chart code's buffers, so a result taken earlier stays valid for
// comparison after a later build. Entry 0 of each pointer array is the list itself and entry 1
// must be the null that ends the array.
Lists Current(void) {
  Lists l;
  const U8* g = T_CHART_LAYERS_pu8GetGroupListPointer()[0];
  const U8* c = T_CHART_LAYERS_pu8GetLayerListPointer()[0];
  EXPECT_EQ(T_CHART_LAYERS_pu8GetGroupListPointer()[1], nullptr);
  EXPECT_EQ(T_CHART_LAYERS_pu8GetLayerListPointer()[1], nullptr);
  // The whole group buffer is scanned and 0xFF marks a free byte. Used and free bytes add up to
  // the buffer size: the basic build gives 4 + 28 = 32.
  for (U32 i = 0; i < T_CHART_LAYER_GROUP_BYTES; i++) {
    if (g[i] == 0xFF) l.unusedGroups++;
    else l.groups.push_back(g[i]);
  }
  // Layer codes end at the first 0, unlike the groups with their 0xFF filler; the size bound stops
  // the loop when the buffer is full and has no 0.
  for (U32 i = 0; i < T_CHART_LAYER_LAYER_BYTES && c[i] != 0; i++) l.layers.push_back(c[i]);
  return l;
}

// Returns the first model, from row 1 on, of the wanted kind. A row counts as domestic only if
// none of the four international flags is set. With no match the result is 0, and the check in
// Model then decides whether that will do.
MODEL_TYPE FindModel(bool bDomestic) {
  constexpr U64 international = MODEL_FEATURE_INTERNATIONAL | MODEL_FEATURE_INTERNATIONAL2 |
                                MODEL_FEATURE_INTERNATIONAL3 | MODEL_FEATURE_INTERNATIONAL4;
  for (U32 row = 1; row < MODEL_TABLE_ROWS; row++) {
    const MODEL_FEATURES* f = MODEL_pGetRow(row);
    if (f != nullptr && ((f->support_flags & international) == 0) == bDomestic) return f->eModel;
  }
  return 0;
}

class ChartLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_CHART_LAYER_vResetForTest();
    Model(true);
  }
  void TearDown() override {
    T_CHART_LAYER_vResetForTest();
    TEST_CHART_vResetSeams();
  }
  // Selects the model through "SMDL" and confirms that the model code sees it as the wanted kind.
  // A failed ASSERT leaves only this helper, not the calling function.
  static void Model(bool bDomestic) {
    H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), static_cast<U32>(FindModel(bDomestic)), P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NEVER_EXPIRES);
    ASSERT_EQ(MODEL_bDomesticModel() != FALSE, bDomestic);
  }
  // The array reference of five accepts only four-character item names plus the ending zero, so a
  // name of the wrong length does not compile.
  static void U(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // Signed counterpart of U, needed for the slot items, which can hold -1.
  static void S(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  }
  // A missing item is reported as a failure and then reads as false, so an EXPECT_FALSE on the
  // result cannot pass unnoticed for an item that was never written.
  static bool Item(const char (&id)[5]) {
    BOOLEAN b = FALSE;
    EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr)) << id;
    return b != FALSE;
  }
};

// The fixed lists, written out by hand: group numbers in order, then every layer code of those
// groups one after another.
TEST_F(ChartLayer, TheFixedListsHoldTheirGroupsAndCodesInOrder) {
  T_CHART_LAYERS_vSetupLayers(GRP_BASIC);
  Lists basic = Current();
  EXPECT_EQ(basic.groups, (std::vector<U8>{5, 1, 15, 20}));
  EXPECT_EQ(basic.layers, (std::vector<U8>{60,  61,  62,  16,  58,  144, 145, 146, 96,  97,  98,  136, 137,
                                           138, 124, 93,  92,  94,  45,  46,  116, 117, 118, 168, 169, 170,
                                           157, 158, 188, 190, 25,  26,  104, 105, 106, 128, 130}));
  EXPECT_EQ(basic.unusedGroups, 28u);
  T_CHART_LAYERS_vSetupLayers(GRP_NAVIGATION);
  // The lists nest: navigation ends with the four basic groups, and underwater puts five more
  // groups before the twelve of navigation.
  EXPECT_EQ(Current().groups, (std::vector<U8>{13, 14, 17, 7, 6, 3, 10, 9, 5, 1, 15, 20}));
  T_CHART_LAYERS_vSetupLayers(GRP_UNDERWATER);
  const Lists under = Current();
  EXPECT_EQ(under.groups, (std::vector<U8>{29, 26, 28, 4, 2, 13, 14, 17, 7, 6, 3, 10, 9, 5, 1, 15, 20}));
  // Hydrography leads the underwater codes.
  EXPECT_EQ(std::vector<U8>(under.layers.begin(), under.layers.begin() + 7), (std::vector<U8>{173, 174, 172, 56, 58, 49, 50}));
  // Any other token draws the basic lists.
  T_CHART_LAYERS_vSetupLayers(GRP_WEATHER);
  EXPECT_EQ(Current().groups, basic.groups);
  // Only group 5 is left, and its five codes are the same ones that open the basic list.
  T_CHART_LAYERS_vSetupChartDeclutterLayer();
  const Lists declutter = Current();
  EXPECT_EQ(declutter.groups, (std::vector<U8>{5}));
  EXPECT_EQ(declutter.layers, (std::vector<U8>{60, 61, 62, 16, 58}));
}

TEST_F(ChartLayer, TheCustomListsFollowTheMask) {
  // With every mask bit set the build gives the largest custom lists, the base for the differences
  // below: 30 groups in 32 bytes leave 2 free.
  U("SLAY", 0xFFFFFFFFu);
  T_CHART_LAYERS_vSetupLayers(GRP_CUSTOM);
  Lists all = Current();
  EXPECT_EQ(all.groups.size(), 30u);
  EXPECT_EQ(all.unusedGroups, 2u);
  EXPECT_EQ(all.layers.size(), 131u);
  EXPECT_TRUE(pl_AreCreekBedsOn());
  EXPECT_TRUE(pl_IsNatureOfSeabedOn());
  // "JL05" off clears 0x20: the next build leaves out group 6 and its ten codes.
  T_CHART_LAYER_vProcessLayerChange(FCID("JL05"), FALSE);
  U32 mask = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SLAY"), &mask, nullptr, nullptr));
  EXPECT_EQ(mask, 0xFFFFFFDFu);
  T_CHART_LAYERS_vSetupLayers(GRP_CUSTOM);
  const Lists without = Current();
  EXPECT_EQ(without.groups.size(), 29u);
  EXPECT_EQ(std::count(without.groups.begin(), without.groups.end(), 6), 0);
  EXPECT_EQ(without.layers.size(), 121u);
  EXPECT_EQ(std::count(without.layers.begin(), without.layers.end(), 100), 0);
  // Back on, and "JL16" off switches creek beds in the portrayal.
  T_CHART_LAYER_vProcessLayerChange(FCID("JL05"), TRUE);
  T_CHART_LAYER_vProcessLayerChange(FCID("JL16"), FALSE);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SLAY"), &mask, nullptr, nullptr));
  // The item number is the bit number: "JL16" clears 1 << 16 = 0x10000, and 0xFFFFFFFF without it
  // is 0xFFFEFFFF. Bit 5 has to be back as well.
  EXPECT_EQ(mask, 0xFFFEFFFFu);
  // No list build comes between, so the change call itself has to pass the setting on to the
  // portrayal library.
  EXPECT_FALSE(pl_AreCreekBedsOn());
  T_CHART_LAYER_vProcessLayerChange(FCID("JL16"), TRUE);
}

TEST_F(ChartLayer, TheDefaultMaskOfANonDomesticUnitLeavesOutCreekBedsAndSeabed) {
  // The model has to change before the setup call, which picks the default mask by it. No "SLAY"
  // is stored at this point, so the default applies even without force.
  Model(false);
  T_CHART_LAYER_vSetupDatabaseItems(FALSE);
  U32 mask = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SLAY"), &mask, nullptr, nullptr));
  // Bits 16 and 17 are clear: 0xFFFFFFFF - 0x10000 - 0x20000 = 0xFFFCFFFF. The neighbouring item
  // "JL15" stays on.
  EXPECT_EQ(mask, 0xFFFCFFFFu);
  EXPECT_FALSE(Item("JL16"));
  EXPECT_FALSE(Item("JL17"));
  EXPECT_TRUE(Item("JL15"));
  EXPECT_TRUE(Item("JL27"));
  EXPECT_FALSE(pl_AreCreekBedsOn());
  EXPECT_FALSE(pl_IsNatureOfSeabedOn());
  // A stored mask is kept unless forced.
  U("SLAY", 0x1u);
  T_CHART_LAYER_vSetupDatabaseItems(FALSE);
  // Mask 1 has only bit 0 set, so the items are rewritten from the stored mask: "JL00" on, "JL01"
  // off.
  EXPECT_TRUE(Item("JL00"));
  EXPECT_FALSE(Item("JL01"));
  Model(true);
  // Forcing replaces the stored 1 with the default of the model now set, which for a domestic one
  // has all bits on.
  T_CHART_LAYER_vSetupDatabaseItems(TRUE);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SLAY"), &mask, nullptr, nullptr));
  EXPECT_EQ(mask, 0xFFFFFFFFu);
  EXPECT_TRUE(Item("JL16"));
}

TEST_F(ChartLayer, AnItemInNoRowChangesAndWritesNothing) {
  T_CHART_LAYER_vProcessLayerChange(FCID("JL28"), FALSE);
  U32 mask = 0;
  // The fetch has to fail: an unknown item must not create a mask where none was stored.
  EXPECT_FALSE(H_DATABASE_bFetchU32(FCID("SLAY"), &mask, nullptr, nullptr));
  U("SLAY", 0x12345678u);
  T_CHART_LAYER_vProcessLayerChange(FCID("JL28"), TRUE);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SLAY"), &mask, nullptr, nullptr));
  EXPECT_EQ(mask, 0x12345678u);
}

TEST_F(ChartLayer, AfterADeclutterTheNextBuildDrawsTheNormalListsAgain) {
  T_CHART_LAYERS_vSetupLayers(GRP_NAVIGATION);
  const Lists before = Current();
  T_CHART_LAYERS_vSetupChartDeclutterLayer();
  EXPECT_EQ(Current().groups, (std::vector<U8>{5}));
  T_CHART_LAYERS_vSetupLayers(GRP_NAVIGATION);
  EXPECT_EQ(Current().groups, before.groups);
  EXPECT_EQ(Current().layers, before.layers);
}

TEST_F(ChartLayer, CustomLayersApplyByMapSource) {
  // The fields go to "SCSL", "CSL0" and "CSL1". For source 0 both slots must hold 0 or -1, so a 3
  // or 4 in either one gives false; sources 1, 6 and 7 give true even with 3 in both.
  struct Case {
    U32 source;
    S32 slot0, slot1;
    bool expected;
  };
  // No card is inserted in either slot here, so slot-bound sources find no chart card.
  const Case cases[] = {{0, -1, -1, true}, {0, 0, 0, true},   {0, 3, -1, false}, {0, -1, 4, false},
                        {1, 3, 3, true},   {6, 3, 3, true},   {2, 0, -1, false}, {3, 0, -1, false},
                        {4, -1, 0, false}, {5, -1, 0, false}, {7, 3, 3, true}};
  for (const Case& c : cases) {
    U("SCSL", c.source);
    S("CSL0", c.slot0);
    S("CSL1", c.slot1);
    EXPECT_EQ(T_CHART_LAYER_bIsCustomNeeded() != FALSE, c.expected) << c.source << " " << c.slot0 << " " << c.slot1;
  }
}

struct MenuRecord {
  std::vector<std::pair<std::string, int>> rows;  // title, priority
  std::vector<FOURCHARID> items;
  int mains = 0, removedRows = 0, removedMains = 0;
  std::string mainTab;
};
// The recorders get no context argument, so they share their results with the test through this
// global.
MenuRecord g_menu;

// Keeps the first text of each table, joined as tab/name. TRUE tells the menu code that the
// registration succeeded.
BOOLEAN RecordMain(DB_TEXT_TABLE name, DB_TEXT_TABLE tab, MENU_PRIORITY, const DB_TEXT_TABLE*, const DB_TEXT_TABLE*,
                   const ICON* const*, U32, MENU_USER_LEVEL) {
  g_menu.mains++;
  g_menu.mainTab = std::string(tab[0]) + "/" + name[0];
  return TRUE;
}
// Checks what all rows have in common on every call, and stores only what differs: title, priority
// and item.
BOOLEAN RecordRow(DB_TEXT_TABLE name, DB_TEXT_TABLE sub, const ICON*, MENU_PRIORITY priority, FOURCHARID id, U32 n,
                  const DB_TEXT_TABLE* choices, const U32* values, MENU_USER_LEVEL) {
  EXPECT_STREQ(sub[0], "Custom Chart Layers");
  EXPECT_EQ(n, 2u);
  EXPECT_STREQ(choices[0][0], "Off");
  EXPECT_STREQ(choices[1][0], "On");
  EXPECT_EQ(values[0], 0u);
  EXPECT_EQ(values[1], 1u);
  g_menu.rows.emplace_back(name[0], static_cast<int>(priority));
  g_menu.items.push_back(id);
  return TRUE;
}
BOOLEAN RecordRemoveRow(DB_TEXT_TABLE, DB_TEXT_TABLE) {
  g_menu.removedRows++;
  return TRUE;
}
BOOLEAN RecordRemoveMain(DB_TEXT_TABLE, DB_TEXT_TABLE) {
  g_menu.removedMains++;
  return TRUE;
}

TEST_F(ChartLayer, TheMenuHasRowsZeroToTwentySixAtPrioritiesThreeToTwentyNine) {
  // The record outlives a single test run, so old counts would otherwise be added to.
  g_menu = MenuRecord{};
  CHART_SEAMS& seams = TEST_CHART_Seams();
  seams.U_MENU_bRegisterMainSubMenu = RecordMain;
  seams.U_MENU_bRegisterSubMenuSelectorMenu = RecordRow;
  seams.U_MENU_bUnregisterSubMenuItem = RecordRemoveRow;
  seams.U_MENU_bUnregisterMainMenuItem = RecordRemoveMain;
  TEST_CHART_vApplySeams();
  T_CHART_LAYER_vSetupCustomChartLayerMenu(TRUE);
  T_CHART_LAYER_vSetupCustomChartLayerMenu(TRUE);  // already up: nothing more
  EXPECT_EQ(g_menu.mains, 1);
  EXPECT_EQ(g_menu.mainTab, "Chart/Custom Chart Layers");
  // Has to be an ASSERT, since the loop below indexes 27 entries and would read past the end of a
  // shorter record.
  ASSERT_EQ(g_menu.rows.size(), 27u);
  for (int r = 0; r < 27; r++) {
    EXPECT_EQ(g_menu.rows[r].first, T_CHART_LAYER_pcRowTitle(r));
    EXPECT_EQ(g_menu.rows[r].second, 3 + r);
    // Builds the expected item name from the row number: r = 14 gives '1' and '4', so "JL14". The
    // last row is "JL26"; item "JL27" exists but has no row.
    const char id[5] = {'J', 'L', static_cast<char>('0' + r / 10), static_cast<char>('0' + r % 10), '\0'};
    EXPECT_EQ(g_menu.items[r], FCID(id)) << id;
  }
  EXPECT_EQ(g_menu.rows[0].first, "Isolated Dangers");
  EXPECT_EQ(g_menu.rows[26].first, "Outdoor POI");
  // The second removal must do nothing, so the counts stay at 27 rows and 1 main entry instead of
  // doubling.
  T_CHART_LAYER_vSetupCustomChartLayerMenu(FALSE);
  T_CHART_LAYER_vSetupCustomChartLayerMenu(FALSE);
  EXPECT_EQ(g_menu.removedRows, 27);
  EXPECT_EQ(g_menu.removedMains, 1);
}

}  // namespace
