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
#include "support/nav_task_doubles.h"

namespace {

U32 s_lakes = 0;
bool s_loaded = false;
std::string s_loadedName;
bool s_dialogOpens = false;
std::vector<std::string> s_calls;
const T_NAV_LAKES_SEAMS s_seams = {
    [](U32) { return s_lakes; },
    [](void (*)(U32), DB_TEXT_TABLE t) -> BOOLEAN {
      s_calls.push_back(std::string("dialog ") + t[0]);
      return s_dialogOpens ? TRUE : FALSE;
    },
    [](U32 index, POINT* p, S32* zoom) -> BOOLEAN {
      if (index != 4) return FALSE;
      *p = POINT{-7420000, 5160000};
      *zoom = 3;
      return TRUE;
    },
    [](void (*)(S32), DB_TEXT_TABLE t) -> BOOLEAN {
      s_calls.push_back(std::string("dialog ") + t[0]);
      return s_dialogOpens ? TRUE : FALSE;
    },
    [](S32 index) { s_calls.push_back("prediction menu " + std::to_string(index)); },
    []() -> BOOLEAN { return s_loaded ? TRUE : FALSE; },
    [](char* name, U32 bytes, BOOLEAN*, U32*, U32*, BOOLEAN*, U32*, U32*, S32*) {
      std::snprintf(name, bytes, "%s", s_loadedName.c_str());
    },
    [](const char* name, S32) -> S32 { return std::string(name) == "Pike Lake" ? 6 : -1; },
};

S32 s_s32(const char (&id)[5]) {
  S32 v = -1;
  return H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr) ? v : -999;
}

class NavLakes : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    T_NAV_LAKES_vSetSeams(&s_seams);
    NAV_TASK_DOUBLES_vWatchMenus();
    s_calls.clear();
    s_dialogOpens = false;
    s_loaded = false;
  }
  void TearDown() override { T_NAV_LAKES_vSetSeams(nullptr); }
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

TEST_F(NavLakes, ADialogThatCannotOpenAnswersLakeListEmpty) {
  for (void (*select)(void) : {T_NAV_vSelectLakeListToCursorTo, T_NAV_vSelectQBLakeListToCursorTo}) {
    SetUp();
    s_dialogOpens = false;
    select();
    bool empty = false;
    for (const std::string& a : NAV_TASK_DOUBLES_Alarms()) empty |= a.find("Lake List Empty") != std::string::npos;
    EXPECT_TRUE(empty);
    EXPECT_EQ(g_navTask.count("sema 101"), 1u);
    s_dialogOpens = true;
    select();
    EXPECT_EQ(g_navTask.count("sema 100"), 1u);
  }
  EXPECT_EQ(s_calls.back(), "dialog Select Lake");
}

TEST_F(NavLakes, TheCursorGoesOntoTheLakeLessTheMapOffset) {
  struct Case {
    const char* name;
    bool offset;
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
    POINT cursor;
    const char* range;
  } cases[] = {
      {"no offset, full chart", false, CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, {-7420000, 5160000}, "SNCS"},
      {"offset, left chart pane", true, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, {-7420100, 5160050}, "SNCL"},
      {"no offset, right chart pane", false, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, {-7420000, 5160000},
       "SNCS"},
  };
  for (const Case& c : cases) {
    SetUp();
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
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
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
    size_t removeMenus;
  };
  const Case cases[] = {
      {true, "Pike Lake", {"prediction menu 6"}, 1},
      {true, "Unknown Lake", {"dialog Select Lake"}, 0},
      {true, "", {"dialog Select Lake"}, 0},
      {false, "Pike Lake", {"dialog Select Lake"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_calls.clear();
    g_navTask.calls.clear();
    s_loaded = c.loaded;
    s_loadedName = c.name;
    s_dialogOpens = true;
    T_NAV_vSelectQBLake();
    EXPECT_EQ(s_calls, c.calls);
    EXPECT_EQ(g_navTask.count("removemenus"), c.removeMenus);
  }
}

}  // namespace
