// The lake lists of the chart: "Lake List" offered with lakes, the selection refused as "Lake
// List Empty", the cursor moved onto a lake less the map offset with its zoom in the pane's
// range, and the prediction lakes opening the prediction menu.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_lakes.h"
#include "nav/edit/t_nav_edit.h"
#include "nav/edit/t_nav_edit_select.h"
#include "engine/nv/nv_math.h"
#include "support/nav_seams_table.h"
#include "support/nav_task_doubles.h"

namespace {

// The chart task's lake list as the table answers it: s_lakes lakes, "Alpha Lake", "Pike Lake",
// "Swan Lake", ... at 25.0 + index / 10 degrees north, 80 degrees west, chart scale 3 (the same
// lakes for both lists); the prediction search's loaded lake and the prediction menu recorded.
U32 s_lakes = 0;
bool s_loaded = false;
std::string s_loadedName;
std::vector<std::string> s_calls;
const char* const s_names[] = {"Alpha Lake", "Pike Lake", "Swan Lake", "Bass Lake", "Crow Lake", "Deer Lake"};
double s_lakeLat(U32 i) { return 25.0 + i / 10.0; }
constexpr double LAKE_LON = -80.0;

NAV_SEAMS s_seams(void) {
  NAV_SEAMS t{};
  t.U_CHART_GENERIC_nLakeListGetNumberOfRecords = [](U32) { return s_lakes; };
  t.U_CHART_GENERIC_bLakeListIsRecordValid = [](U32 i, U32) -> BOOLEAN { return i < s_lakes ? TRUE : FALSE; };
  t.U_CHART_GENERIC_pcLakeListGetName = [](U32 i, U32) -> const char* { return i < s_lakes ? s_names[i] : nullptr; };
  t.U_CHART_GENERIC_bLakeListIsHiDef = [](U32) -> BOOLEAN { return FALSE; };
  t.U_CHART_GENERIC_dLakeListGetLatitude = [](U32 i) { return s_lakeLat(i); };
  t.U_CHART_GENERIC_dLakeListGetLongitude = [](U32) { return LAKE_LON; };
  t.U_CHART_GENERIC_s32LakeListGetChartScale = [](U32) -> S32 { return 3; };
  t.T_BITEPLANNER_vSetupBiteplannerMenu = [](S32 index) { s_calls.push_back("prediction menu " + std::to_string(index)); };
  t.Sfs_IsLakeLoaded = []() -> BOOLEAN { return s_loaded ? TRUE : FALSE; };
  t.vGetSfsStatus = [](char* name, U32 bytes, BOOLEAN*, U32*, U32*, BOOLEAN*, U32*, U32*, S32*) {
    std::snprintf(name, bytes, "%s", s_loadedName.c_str());
  };
  t.U_SFS_s32ExistingLakeIndex = [](const char* name, S32) -> S32 { return std::string(name) == "Pike Lake" ? 6 : -1; };
  return t;
}

// The lake selection open in the edit frame: "chart TITLE" (the lake-chart list) or
// "prediction TITLE" (the prediction lakes), "" when none is.
std::string s_dialog(void) {
  if (T_NAV_EDIT_eGetState() != NAV_EDIT_SELECT_WAYPOINT) return "";
  if (T_NAV_EDIT_bLakeListMode() == T_NAV_EDIT_bQBLakeListMode()) return "?";
  const DB_TEXT_TABLE title = T_NAV_EDIT_pGetTitle();
  return std::string(T_NAV_EDIT_bQBLakeListMode() ? "prediction " : "chart ") +
         (title != nullptr && title[0] != nullptr ? title[0] : "-");
}

S32 s_s32(const char (&id)[5]) {
  S32 v = -1;
  return H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr) ? v : -999;
}

class NavLakes : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_NAV_vResetSeams();  // before the task's doubles, which go into the same table
    NAV_TASK_DOUBLES_vFresh(3);
    TEST_NAV_vAddSeams(s_seams());
    T_NAV_EDIT_vResetState();
    NAV_TASK_DOUBLES_vWatchMenus();
    s_calls.clear();
    s_lakes = 0;
    s_loaded = false;
  }
  void TearDown() override {
    T_NAV_EDIT_vResetState();
    TEST_NAV_vResetSeams();
  }
};

TEST_F(NavLakes, LakeListIsOfferedOnlyWithLakes) {
  s_lakes = 0;
  T_NAV_vRegisterLakeList();
  EXPECT_EQ(NAV_TASK_DOUBLES_Menus(), std::vector<std::string>{"menu- Lake List"});
  s_lakes = 3;
  T_NAV_vRegisterLakeList();
  EXPECT_EQ(NAV_TASK_DOUBLES_Menus(), std::vector<std::string>{"menu+ Lake List"});
}

// GPS detection offers "Lake List" as the lake-chart list then holds lakes.
TEST_F(NavLakes, GpsDetectionOffersTheLakeListWithLakes) {
  for (const U32 lakes : {0u, 2u}) {
    SetUp();
    s_lakes = lakes;
    T_NAV_vHandleGPSDetected();
    size_t added = 0, removed = 0;
    for (const std::string& m : NAV_TASK_DOUBLES_Menus()) {
      added += m == "menu+ Lake List" ? 1 : 0;
      removed += m == "menu- Lake List" ? 1 : 0;
    }
    EXPECT_EQ(added, lakes > 0 ? 1u : 0u) << lakes;
    EXPECT_EQ(removed, lakes > 0 ? 0u : 1u) << lakes;
  }
}

// Without lakes the selection cannot open: "Lake List Empty" and a bad click; with lakes it opens
// on its own list with its title, with a good click.
TEST_F(NavLakes, ADialogThatCannotOpenAnswersLakeListEmpty) {
  struct Case {
    void (*select)(void);
    const char* dialog;
  };
  const Case cases[] = {{T_NAV_vSelectLakeListToCursorTo, "chart Select Lake to Move Cursor To"},
                        {T_NAV_vSelectQBLakeListToCursorTo, "prediction Select Lake"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    SetUp();
    s_lakes = 0;
    c.select();
    bool empty = false;
    for (const std::string& a : NAV_TASK_DOUBLES_Alarms()) empty |= a.find("Lake List Empty") != std::string::npos;
    EXPECT_TRUE(empty);
    EXPECT_EQ(g_navTask.count("sema 101"), 1u);
    EXPECT_EQ(s_dialog(), "");
    s_lakes = 2;
    c.select();
    EXPECT_EQ(g_navTask.count("sema 100"), 1u);
    EXPECT_EQ(s_dialog(), c.dialog);
    EXPECT_EQ(T_NAV_EDIT_sGetWptSel().nCount, 1) << "the first letter group with lakes: Alpha Lake alone";
  }
}

TEST_F(NavLakes, TheCursorGoesOntoTheLakeLessTheMapOffset) {
  // Lake 4 of the list, in the chart's metres.
  POSITION at = {s_lakeLat(4), LAKE_LON};
  POINT lake = {};
  ASSERT_FALSE(ENG_bIsError(nv_DegrToMeter(&at, &lake)));
  struct Case {
    const char* name;
    bool offset;
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
    POINT cursor;
    const char* range;
  } cases[] = {
      {"no offset, full chart", false, CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, lake, "SNCS"},
      {"offset, left chart pane", true, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, {lake.x - 100, lake.y + 50},
       "SNCL"},
      {"no offset, right chart pane", false, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, lake, "SNCS"},
  };
  for (const Case& c : cases) {
    SetUp();
    s_lakes = 5;
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), 5100000, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), -7400000, 2);
    H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 90.0f, 2);
    if (c.offset) {
      H_DATABASE_bUpdateValueS32(FCID("SCON"), 100, 2);
      H_DATABASE_bUpdateValueS32(FCID("SCOT"), -50, 2);
    }
    H_DATABASE_bUpdateValueS32(FCID("SNCL"), 0, 2);
    H_DATABASE_bUpdateValueS32(FCID("SNCS"), 0, 2);
    g_navTask.view = c.view;
    g_navTask.split = c.split;
    T_NAV_vCursorToLakeList(4);
    EXPECT_EQ(s_s32("ICLN"), c.cursor.x) << c.name;
    EXPECT_EQ(s_s32("ICLT"), c.cursor.y) << c.name;
    BOOLEAN active = FALSE;
    EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, nullptr, nullptr) && active) << c.name;
    EXPECT_EQ(s_s32(std::string(c.range) == "SNCL" ? "SNCL" : "SNCS"), 3) << c.name;
    EXPECT_EQ(s_s32(std::string(c.range) == "SNCL" ? "SNCS" : "SNCL"), 0) << c.name;
    EXPECT_EQ(g_navTask.count("sema 100"), 1u) << c.name;
    EXPECT_EQ(g_navTask.count("removemenus"), 1u) << c.name;
  }
  // No boat position, or a lake without a point: a bad click and no cursor.
  SetUp();
  s_lakes = 5;
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  H_DATABASE_vDeleteEntry(FCID("ICLN"));
  T_NAV_vCursorToLakeList(4);
  EXPECT_EQ(g_navTask.count("sema 101"), 1u);
  EXPECT_EQ(s_s32("ICLN"), -999);
  SetUp();
  s_lakes = 4;
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 5100000, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), -7400000, 2);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 90.0f, 2);
  H_DATABASE_vDeleteEntry(FCID("ICLN"));
  T_NAV_vCursorToLakeList(4);
  EXPECT_EQ(g_navTask.count("sema 101"), 1u);
  EXPECT_EQ(s_s32("ICLN"), -999);
}

TEST_F(NavLakes, APredictionLakeOpensItsMenu) {
  T_NAV_vCursorToQBLakeList(7);
  EXPECT_EQ(s_calls, std::vector<std::string>{"prediction menu 7"});
  EXPECT_EQ(g_navTask.count("removemenus"), 1u);
}

// "Biteplanner" in the chart information: the loaded lake's prediction menu when the lake list
// has it (menus closed first); otherwise, as with no lake loaded, the lake selection.
TEST_F(NavLakes, BiteplannerOpensTheLoadedLakeOrTheLakeSelection) {
  struct Case {
    bool loaded;
    const char* name;
    std::vector<std::string> calls;
    const char* dialog;
    size_t removeMenus;
  };
  const Case cases[] = {
      {true, "Pike Lake", {"prediction menu 6"}, "", 1},
      {true, "Unknown Lake", {}, "prediction Select Lake", 0},
      {true, "", {}, "prediction Select Lake", 0},
      {false, "Pike Lake", {}, "prediction Select Lake", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    T_NAV_EDIT_vResetState();
    s_calls.clear();
    g_navTask.calls.clear();
    s_loaded = c.loaded;
    s_loadedName = c.name;
    s_lakes = 2;
    T_NAV_vSelectQBLake();
    EXPECT_EQ(s_calls, c.calls);
    EXPECT_EQ(s_dialog(), c.dialog);
    EXPECT_EQ(g_navTask.count("removemenus"), c.removeMenus);
  }
}

}  // namespace
