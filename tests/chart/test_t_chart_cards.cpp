// Layer choices, card changes, the base-map update and the map source selector.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/task/t_chart.h"
#include "chart/task/t_chart_cards.h"
#include "chart/task/t_chart_readb.h"
#include "chart/task/t_chart_select.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/sources/u_chart_generic.h"
#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "support/chart_seams_table.h"
#include "support/chart_cards.h"
#include "support/chart_source_fakes.h"

namespace {

struct Calls {
  int removeMenus = 0, removeQuestion = 0, reloads = 0, editResets = 0, notes = 0, registered = 0;
  std::vector<std::vector<U32>> questions;  // current, new, minor
  std::string note;
  std::vector<std::string> choices;
  std::vector<U32> values;
};
Calls* s_calls = nullptr;

void fRemoveMenus(void) { s_calls->removeMenus++; }
void fQuestion(U32 a, U32 b, U32 c) { s_calls->questions.push_back({a, b, c}); }
void fRemoveQuestion(void) { s_calls->removeQuestion++; }
// The navigation's vector-chart reset, which every reload of the charts asks for once.
void fVectroCardOpen(void) { s_calls->reloads++; }
// The set-up's wait for the navigation to rebuild the layer list, on a clock of the test's.
U64 s_u64Now = 0;
U64 fMillis(void) { return s_u64Now; }
void fSleep(U32 ms) { s_u64Now += ms; }
void fNote(DB_TEXT_TABLE t, const char*, BOOLEAN) {
  s_calls->notes++;
  s_calls->note = t[0];
}
BOOLEAN fRegister(DB_TEXT_TABLE name, DB_TEXT_TABLE tab, MENU_PRIORITY prio, FOURCHARID id, U32 n, const DB_TEXT_TABLE* texts,
                  const U32* values, MENU_USER_LEVEL level) {
  s_calls->registered++;
  EXPECT_STREQ(name[0], "Map Source");
  EXPECT_STREQ(tab[0], "Chart");
  EXPECT_EQ(prio, MENU_CHART_SELECT);
  EXPECT_EQ(id, FCID("SCSL"));
  EXPECT_EQ(level, M_BASIC);
  s_calls->choices.clear();
  s_calls->values.assign(values, values + n);
  for (U32 i = 0; i < n; i++) s_calls->choices.emplace_back(texts[i][0]);
  return TRUE;
}
// The route editor's reset, which every establishment of the card types asks for.
void fEditReset(void) { s_calls->editResets++; }
void fDetail(void) {}

LAYER_ID s_eView;
SPLIT_WINDOW_TYPE s_eSplit;

// The unit's own copy of the base map.
constexpr const char* INTERNAL_BASE_MAP = "/usr/tolvin/yvbmwd.wex";

// A base map (part, version, build: the software number is the build times 1000) on a card
// folder or as the unit's copy.
void WriteBaseMap(const std::string& card, U32 u32Part, U32 u32Version, U32 u32Build) {
  ASSERT_TRUE(TEST_ChartCardWrite(card, "yvbmwd.wex", TEST_WexFileBytes(u32Part, u32Version, u32Build, "")));
}
void WriteInternalBaseMap(U32 u32Part, U32 u32Version, U32 u32Build) {
  ASSERT_TRUE(TEST_ChartWriteUnitFile(INTERNAL_BASE_MAP, TEST_WexFileBytes(u32Part, u32Version, u32Build, "")));
}

U32 U32Item(const char (&id)[5]) {
  U32 v = 0xDEAD;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}
// A key of the chart-select menu.
void MenuKey(U32 key, CURSOR_POSITION cursor) { TEST_ChartSelectKey(key, cursor); }
// The user's choice in the chart-select menu (the base menu or the main pane's overlay menu,
// opened afresh), which the menu marks as manual: the cursor walks down to the lake row (rows
// count from 1; the overlay menu's row 1 is its OFF row) and right, and for a lake from the first
// of its layers right again.
void MenuChoice(bool bBase, S32 s32LakeRow) {
  T_CHART_SELECT_vResetForTest();
  if (bBase) {
    T_CHART_SELECT_vSetupMenuBase();
  } else {
    T_CHART_SELECT_vSetupMenuOverlayMain();
  }
  for (int i = 0; i < 20 && T_CHART_SELECT_View().s32LakeCursor != s32LakeRow; i++) MenuKey(KEY_BIT_CURSOR, CURSOR_SOUTH);
  ASSERT_EQ(T_CHART_SELECT_View().s32LakeCursor, s32LakeRow);
  MenuKey(KEY_BIT_CURSOR, CURSOR_EAST);
  if (T_CHART_SELECT_View().bLayersReady) {
    for (int i = 0; i < 20 && T_CHART_SELECT_View().s32LayerCursor != 0; i++) MenuKey(KEY_BIT_CURSOR, CURSOR_NORTH);
    ASSERT_EQ(T_CHART_SELECT_View().s32LayerCursor, 0);
    MenuKey(KEY_BIT_CURSOR, CURSOR_EAST);
  }
}

S32 S32Item(const char (&id)[5]) {
  S32 v = 0xDEAD;
  H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr);
  return v;
}

class ChartCards : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vChartSetupStart();
    s_calls = &calls_;
    fakes_ = &TEST_vInstallChartSourceFakes();
    CHART_SEAMS& seams = TEST_CHART_Seams();
    seams.T_MENU_vRemoveMenus = fRemoveMenus;
    seams.T_MESSAGEBOX_vSetupUpdateBaseMapDialog = fQuestion;
    seams.T_MESSAGEBOX_vRemoveBaseMapUpdate = fRemoveQuestion;
    seams.T_NAV_vSetNavUINote = fNote;
    seams.U_MENU_bRegisterMainSelectorMenu = fRegister;
    seams.T_NAV_EDIT_vResetState = fEditReset;
    seams.T_NAV_vRegisterChartDetailMenuItem = fDetail;
    seams.T_NAV_VECTRO_vOnShoalcraftCardOpen = fVectroCardOpen;
    seams.L_CLOCK_qwGetTimeInMillis = fMillis;
    seams.L_CLOCK_Sleep = fSleep;
    TEST_CHART_vApplySeams();
    T_CHART_SELECT_vResetForTest();
    HOSTFS_unlink(INTERNAL_BASE_MAP);
  }
  void TearDown() override {
    T_CHART_SELECT_vResetForTest();
    HOSTFS_unlink(INTERNAL_BASE_MAP);
    TEST_vChartSetupEnd();
    s_calls = nullptr;
  }
  Calls calls_;
  TEST_CHART_SOURCE_FAKES* fakes_ = nullptr;
};

TEST_F(ChartCards, TheBaseMapOfferAtTheRunStateComparesVersionsAnInsertionDoesNot) {
  // Slot 0's card holds the internal copy's part, version and software number.
  WriteInternalBaseMap(590701, 3, 12);
  const std::string card0 = TEST_ChartCardInsert(0, "basemap");
  WriteBaseMap(card0, 590701, 3, 12);
  T_CHART_vOfferBaseMapUpdate(1);
  EXPECT_TRUE(calls_.questions.empty());
  // Its insertion, with the matching part number, is offered. The card types are established
  // again without force: the slot keeps the type it had.
  s_eSlotType[0] = LK_SHOALCRAFT;
  T_CHART_vHandleChartMaterialItem(FCID("CSD0"), TRUE, FALSE);
  ASSERT_EQ(calls_.questions.size(), 1u);
  EXPECT_EQ(calls_.questions[0], (std::vector<U32>{12000, 12000, 3}));
  EXPECT_EQ(T_CHART_CARDS_u8BaseMapSlot(), 1);
  EXPECT_EQ(calls_.editResets, 1);
  EXPECT_EQ(S32Item("CSL0"), LK_SHOALCRAFT);
  EXPECT_EQ(calls_.reloads, 1);
  EXPECT_TRUE(s_bSlotLeftInserted);
  // A newer card in slot 1 at the run state is offered; both offers leave slot value 2.
  const std::string card1 = TEST_ChartCardInsert(1, "newer");
  WriteBaseMap(card1, 590701, 0, 13);
  T_CHART_vOfferBaseMapUpdate(2);
  EXPECT_EQ(calls_.questions.size(), 2u);
  EXPECT_EQ(T_CHART_CARDS_u8BaseMapSlot(), 2);
  // Removing a card withdraws the question, whichever slot made it.
  TEST_ChartCardRemove(0);
  T_CHART_vHandleChartMaterialItem(FCID("CSD0"), FALSE, FALSE);
  EXPECT_EQ(calls_.removeQuestion, 1);
  EXPECT_EQ(T_CHART_CARDS_u8BaseMapSlot(), 0);
  EXPECT_FALSE(s_bSlotLeftInserted);
}

TEST_F(ChartCards, APartNumberWithoutACurrentBaseMapIsOffered) {
  // No copy on the unit.
  const std::string card = TEST_ChartCardInsert(1, "first");
  WriteBaseMap(card, 590703, 0, 0);
  T_CHART_vHandleChartMaterialItem(FCID("CSD1"), TRUE, FALSE);
  EXPECT_EQ(calls_.questions.size(), 1u);
  EXPECT_EQ(T_CHART_CARDS_u8BaseMapSlot(), 2);
  // Another part number without a current one is not.
  T_CHART_CARDS_vResetForTest();
  WriteBaseMap(card, 590704, 0, 0);
  T_CHART_vHandleChartMaterialItem(FCID("CSD1"), TRUE, FALSE);
  EXPECT_EQ(calls_.questions.size(), 1u);
}

TEST_F(ChartCards, TheBaseMapUpdateRunsFromTheOfferingSlot) {
  // The card in slot 0 offers its base map; the one in slot 1 has another.
  const std::string card0 = TEST_ChartCardInsert(0, "update");
  WriteBaseMap(card0, 590703, 4, 21);
  const std::string card1 = TEST_ChartCardInsert(1, "other");
  WriteBaseMap(card1, 590703, 5, 22);
  T_CHART_vHandleChartMaterialItem(FCID("CSD0"), TRUE, FALSE);
  ASSERT_EQ(T_CHART_CARDS_u8BaseMapSlot(), 1);
  T_CHART_vHandleChartMaterialItem(FCID("IBMU"), 1, FALSE);
  EXPECT_TRUE(s_bUpdatingBaseMap.load());
  EXPECT_FALSE(U_CHART_GENERIC_bHasRavickData());  // nothing copied yet
  T_CHART_vHandleChartMaterialItem(FCID("IBMU"), 2, FALSE);
  // Slot 0's base map is now the unit's copy.
  ASSERT_TRUE(U_CHART_GENERIC_bHasRavickData());
  EXPECT_EQ(U_CHART_GENERIC_u32GetCurrentRavickDataPartNumber(), 590703u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetRavickDataVersionNumber("/usr/tolvin"), 4u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetRavickDataSoftwareNumber("/usr/tolvin"), 21000u);
  EXPECT_EQ(U32Item("IBMU"), 3u);
  EXPECT_FALSE(s_bUpdatingBaseMap.load());
  T_CHART_vHandleChartMaterialItem(FCID("IBMU"), 1, FALSE);
  T_CHART_vHandleChartMaterialItem(FCID("IBMU"), 0, FALSE);
  EXPECT_FALSE(s_bUpdatingBaseMap.load());
}

TEST_F(ChartCards, LayerChoices) {
  // "CLRO" -1 with an empty list resets the base items.
  H_DATABASE_bUpdateEverythingU32(FCID("CLMB"), 5, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CLGB"), 5, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_CHART_vHandleChartMaterialItem(FCID("CLRO"), static_cast<U32>(-1), FALSE);
  EXPECT_EQ(U32Item("CLMB"), 0u);
  EXPECT_EQ(U32Item("CLGB"), 0u);
  EXPECT_EQ(s_s32OverlayLayerIndexR, -1);
  // "CLMB" on a record whose layer folder is not on the card (no cache id to give) and no typed
  // card: the index and a null id, no reload, the right pane keeps its base.
  TEST_vChartLayerList({{"0AA", "2D", "/mnt/mmc0/gone", 4, 0}});
  const std::string card = TEST_ChartCardInsert(0, "lake");
  ASSERT_TRUE(TEST_ChartCardMakeFolder(card, "shoalcft"));
  s_u32BaseLayerIndexR = 7;
  T_CHART_vHandleChartMaterialItem(FCID("CLMB"), 0, FALSE);
  EXPECT_EQ(s_u32BaseLayerIndex, 0u);
  EXPECT_EQ(s_pBaseCacheID, nullptr);
  EXPECT_EQ(calls_.reloads, 0);
  EXPECT_EQ(calls_.editResets, 0);
  EXPECT_EQ(S32Item("CSL0"), 0xDEAD);  // not established
  EXPECT_EQ(s_u32BaseLayerIndexR, 7u);
  // With a typed card the types are established again (forced: the card, which holds no
  // layer set-up, is examined afresh and its type is unknown) and the charts reloaded.
  s_eSlotType[0] = LK_SHOALCRAFT;
  T_CHART_vHandleChartMaterialItem(FCID("CLMB"), 0, FALSE);
  EXPECT_EQ(calls_.editResets, 1);
  EXPECT_EQ(S32Item("CSL0"), LK_UNKNOWN);
  EXPECT_EQ(calls_.reloads, 1);
  // A manual base choice with a cache id is remembered; card type 3 keeps its cache id too.
  TEST_vChartLayerList({{"0AA", "2D", "/mnt/mmc0", 3, 0}, {"0AB", "ZR1", "/mnt/mmc0", 3, 1}});
  MenuChoice(true, 2);
  ASSERT_EQ(U32Item("CLMB"), 1u);
  ASSERT_TRUE(T_CHART_SELECT_bIsManual(Base));
  T_CHART_vHandleChartMaterialItem(FCID("CLMB"), 1, FALSE);
  EXPECT_STREQ(s_pBaseCacheID, "0AB");
  EXPECT_EQ(s_pBaseCacheIDR, s_pBaseCacheID);
  EXPECT_EQ(U32Item("SCB1"), 1u);
  EXPECT_EQ(U32Item("SCB2"), 3u);
  void* saved = nullptr;
  H_DATABASE_bFetchVoidPointer(FCID("SCB3"), &saved, nullptr, nullptr);
  EXPECT_EQ(saved, s_pBaseCacheID);
  EXPECT_FALSE(T_CHART_SELECT_bIsManual(Base));
  // An overlay, then none.
  MenuChoice(false, 2);
  ASSERT_EQ(S32Item("CLMO"), 0);
  ASSERT_TRUE(T_CHART_SELECT_bIsManual(Overlay));
  T_CHART_vHandleChartMaterialItem(FCID("CLMO"), 0, FALSE);
  EXPECT_STREQ(s_pOverlayCacheID, "0AA");
  EXPECT_EQ(U32Item("SCO1"), 0u);
  EXPECT_FALSE(T_CHART_SELECT_bIsManual(Overlay));
  MenuChoice(false, 1);
  ASSERT_EQ(S32Item("CLMO"), -1);
  ASSERT_TRUE(T_CHART_SELECT_bIsManual(Overlay));
  T_CHART_vHandleChartMaterialItem(FCID("CLMO"), static_cast<U32>(-1), FALSE);
  EXPECT_EQ(s_pOverlayCacheID, nullptr);
  EXPECT_EQ(static_cast<S32>(U32Item("SCO1")), -1);
  EXPECT_EQ(static_cast<S32>(U32Item("SCO2")), -1);
  EXPECT_FALSE(T_CHART_SELECT_bIsManual(Overlay));
}

TEST_F(ChartCards, TheMapSourceSelectorFollowsTheCards) {
  // Only slot 1 holds a chart card: a stored "Left Chart Card" falls back to automatic.
  const std::string card = TEST_ChartCardInsert(1, "right");
  ASSERT_TRUE(TEST_ChartCardWrite(card, "VENDOR/CHARTS/R.NV2", TEST_ChartFileBytes()));
  ASSERT_TRUE(TEST_ChartCardWrite(card, "VENDOR/CHARTS/R.NV3", TEST_ChartFileBytes()));
  CHARTCONFIG2 list[CHART_MAX_CHARTS];
  MAPDIRECTORY2* dirs[CHART_MAX_CHARTS] = {};
  T_CHART_READB_nInitCharts(list, dirs);
  H_DATABASE_bUpdateEverythingU32(FCID("SCSL"), 2, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  s_Mapwright.store(2);
  T_CHART_vRegisterMapwrightMenuItem();
  EXPECT_EQ(U32Item("SCSL"), 0u);
  EXPECT_EQ(s_Mapwright.load(), 0u);
  EXPECT_EQ(calls_.note, "Selected Chart Card not found. Switching to Auto Chart Select.");
  EXPECT_EQ(calls_.choices,
            (std::vector<std::string>{"Auto", "Velmap", "Right Chart Card", "Right FishN'Chip Card", "Skerrymoor Basemap"}));
  EXPECT_EQ(calls_.values, (std::vector<U32>{0, 1, 4, 5, 6}));
  // The demonstration card in slot 0.
  U_CHART_CACHE_vCloseAllChartFiles();
  TEST_ChartCardRemove(1);
  const std::string demo = TEST_ChartCardInsert(0, "demo");
  ASSERT_TRUE(TEST_ChartCardWrite(demo, "VENDOR/CHARTS/DEMO.NV2", TEST_ChartFileBytes()));
  T_CHART_READB_nInitCharts(list, dirs);
  calls_.notes = 0;
  T_CHART_vCallRegisterMapwrightMenuItem();
  EXPECT_EQ(calls_.notes, 0);
  EXPECT_EQ(calls_.choices, (std::vector<std::string>{"Auto", "Velmap", "Left Chart Card", "Skerrymoor Basemap"}));
  EXPECT_EQ(calls_.values, (std::vector<U32>{0, 1, 2, 6}));
  s_bCorvale = TRUE;
  T_CHART_vRegisterMapwrightMenuItem();
  EXPECT_EQ(calls_.choices[1], "Corvale");
  s_bCorvale = FALSE;
}

TEST_F(ChartCards, ContourFollowingPaths) {
  const std::string card = TEST_ChartCardInsert(0, "layers");
  ASSERT_TRUE(TEST_ChartCardMakeFolder(card, "shoalcft"));
  TEST_vChartLayerList({{"0AA", "2d", "/mnt/mmc0", 3, 0}, {"0AB", "ZR3", "/mnt/mmc0", 3, 1}, {"0AC", "SAT", "/mnt/mmc0", 3, 2}});
  struct Case {
    U32 base;
    S32 overlay;
    int count;
    const char* first;
    const char* second;
  } cases[] = {
      {0, 1, 2, "0AA", "0AB"}, {0, 2, 1, "0AA", "0AC"}, {2, 1, 1, "0AB", "0AB"},
      {2, 2, 0, "0AC", "0AC"}, {0, -1, 1, "0AA", ""},  {2, -1, 0, "0AC", ""},
      {9, 1, 1, "0AB", "0AB"}, {9, -1, 0, "", ""},
  };
  for (const Case& c : cases) {
    char first[8], second[8];
    EXPECT_EQ(T_CHART_vPrioritizeFTCPaths(c.base, c.overlay, first, second), c.count) << c.base << " " << c.overlay;
    EXPECT_EQ(std::string(first, strnlen(first, 8)), c.first) << c.base << " " << c.overlay;
    EXPECT_EQ(std::string(second, strnlen(second, 8)), c.second) << c.base << " " << c.overlay;
  }
  s_u32BaseLayerIndex = 0;
  s_s32OverlayLayerIndex = 2;
  s_s32OverlayLayerIndexR = 1;
  // The pane in use picks the overlay: the right pane of a chart + chart view takes its own, every
  // other pane (also the left one of that view, and the right one of another view) the main one.
  struct Pane {
    LAYER_ID eView;
    SPLIT_WINDOW_TYPE eSplit;
    int count;
    const char* second;
  } panes[] = {
      {static_cast<LAYER_ID>(CHART_PLUS_CHART_VIEW_46), SPLIT_RIGHT_WINDOW, 2, "0AB"},
      {static_cast<LAYER_ID>(CHART_PLUS_CHART_ICE_VIEW_78), SPLIT_RIGHT_WINDOW, 2, "0AB"},
      {static_cast<LAYER_ID>(CHART_PLUS_CHART_VIEW_46), SPLIT_LEFT_WINDOW, 1, "0AC"},
      {static_cast<LAYER_ID>(40), SPLIT_RIGHT_WINDOW, 1, "0AC"},
  };
  for (const Pane& p : panes) {
    s_eView = p.eView;
    s_eSplit = p.eSplit;
    TEST_CHART_Seams().U_VIEW_eCurrentView = [] { return s_eView; };
    TEST_CHART_Seams().U_VIEW_eCurrentSplit = [] { return s_eSplit; };
    TEST_CHART_vApplySeams();
    char paths[2][8];
    std::memset(paths, 'x', sizeof paths);
    EXPECT_EQ(T_CHART_nGetFTCPaths(paths), p.count) << p.eView << " " << p.eSplit;
    // Each path is its cache id filled up with zeros to eight characters.
    EXPECT_EQ(std::string(paths[0], 8), std::string("0AA").append(5, '\0')) << p.eView << " " << p.eSplit;
    EXPECT_EQ(std::string(paths[1], 8), std::string(p.second).append(5, '\0')) << p.eView << " " << p.eSplit;
  }
  // The navigation task's pick reads the same two 8-character paths.
  char nav[2][8] = {};
  S32 (*const pfnNav)(char (*)[8]) = T_CHART_nGetFTCPaths;
  EXPECT_EQ(pfnNav(nav), 1);
}

}  // namespace
