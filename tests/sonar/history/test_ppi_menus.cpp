// The 360 views and hot menus through a recording double of the view and menu clients.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/h_database.h"
#include "sonar/history/t_n_history_ppi.h"
#include "sonar/history/t_n_history_ppi_menus.h"
#include "support/service_fixture.h"

namespace {

std::vector<std::string> s_Calls;
std::string S(U32 v) { return std::to_string(v); }
std::string Entry(DB_TEXT_TABLE t, LAYER_ID v, SPLIT_WINDOW_TYPE s) {
  return std::string(t[0]) + " " + S(static_cast<U32>(v)) + " " + S(static_cast<U32>(s));
}

const T_N_HISTORY_PPI_MENU_SEAMS s_Seams = {
    [](DRAW_FUNCTION* f, LAYER_ID l, LAYER_ID where, U32 user, FOURCHARID control, BOOLEAN, DB_TEXT_TABLE,
       DB_TEXT_TABLE, DB_TEXT_TABLE) -> BOOLEAN {
      s_Calls.push_back("layer+ " + S(l) + " " + S(where) + " " + S(user) + " " + S(control) +
                        (f == T_N_HISTORY_vDrawPPIDisplay ? " sweep" : ""));
      return TRUE;
    },
    [](LAYER_ID l) -> BOOLEAN {
      s_Calls.push_back("layer- " + S(l));
      return TRUE;
    },
    [](LAYER_ID v, SPLIT_WINDOW_TYPE s) -> BOOLEAN {
      s_Calls.push_back("hot menu " + S(v) + " " + S(s));
      return TRUE;
    },
    [](DB_TEXT_TABLE t, const ICON*, MENU_PRIORITY, FOURCHARID, const MENU_LIMITS*, DB_TEXT_TABLE, DB_TEXT_TABLE,
       DB_TEXT_TABLE, MENU_USER_LEVEL, LAYER_ID v, SPLIT_WINDOW_TYPE s) -> BOOLEAN {
      s_Calls.push_back("+ " + Entry(t, v, s));
      return TRUE;
    },
    [](DB_TEXT_TABLE t, const ICON*, MENU_PRIORITY, MENU_FUNCTION, BOOLEAN, MENU_USER_LEVEL, LAYER_ID v,
       SPLIT_WINDOW_TYPE s) -> BOOLEAN {
      s_Calls.push_back("+ " + Entry(t, v, s));
      return TRUE;
    },
    [](DB_TEXT_TABLE t, const ICON*, MENU_PRIORITY, FOURCHARID, const MENU_LIMITS*, const MENU_STEP_LEVELS*,
       DB_TEXT_TABLE, DB_TEXT_TABLE, DB_TEXT_TABLE, MENU_USER_LEVEL, LAYER_ID v, SPLIT_WINDOW_TYPE s) -> BOOLEAN {
      s_Calls.push_back("+ " + Entry(t, v, s));
      return TRUE;
    },
    [](DB_TEXT_TABLE t, const ICON*, MENU_PRIORITY, FOURCHARID, U32 n, const DB_TEXT_TABLE*, const U32* values,
       MENU_USER_LEVEL, LAYER_ID v, SPLIT_WINDOW_TYPE s) -> BOOLEAN {
      s_Calls.push_back("+ " + Entry(t, v, s));
      s_Calls.push_back("  values " + S(n) + " last " + S(values[n - 1]));
      return TRUE;
    },
    [](DB_TEXT_TABLE t, const ICON*, MENU_PRIORITY, FOURCHARID, U32 n, const ICON* const* icons, const U32*,
       MENU_USER_LEVEL, LAYER_ID v, SPLIT_WINDOW_TYPE s) -> BOOLEAN {
      s_Calls.push_back("+ " + Entry(t, v, s));
      for (U32 i = 0; i < n; i++) EXPECT_NE(icons[i], nullptr);
      return TRUE;
    },
    [](DB_TEXT_TABLE t, LAYER_ID v, SPLIT_WINDOW_TYPE s) -> BOOLEAN {
      s_Calls.push_back("- " + Entry(t, v, s));
      return TRUE;
    },
    [](DB_TEXT_TABLE t, DB_TEXT_TABLE tab, MENU_PRIORITY, MENU_FUNCTION, BOOLEAN, MENU_USER_LEVEL) -> BOOLEAN {
      s_Calls.push_back(std::string("+ ") + t[0] + " " + tab[0]);
      return TRUE;
    },
    [](DB_TEXT_TABLE t, DB_TEXT_TABLE tab) -> BOOLEAN {
      s_Calls.push_back(std::string("- ") + t[0] + " " + tab[0]);
      return TRUE;
    },
};

class PpiMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    s_Calls.clear();
    T_N_HISTORY_vSetPPIMenuSeams(&s_Seams);
  }
  void TearDown() override { T_N_HISTORY_vSetPPIMenuSeams(nullptr); }
  static void U(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static bool Has(const std::string& s) { return std::count(s_Calls.begin(), s_Calls.end(), s) == 1; }
};

TEST_F(PpiMenus, EnablingTheViewRegistersItAndResetsTheZoom) {
  U("PPIZ", 5);
  vViewPPIDisplay(TRUE);
  EXPECT_EQ(s_Calls, std::vector<std::string>({"layer+ 24 0 0 " + S(FCID("SVPD")) + " sweep",
                                               "layer+ 223 24 3355443 0"}));
  U32 z = 9;
  H_DATABASE_bFetchU32(FCID("PPIZ"), &z, nullptr, nullptr);
  EXPECT_EQ(z, 0u);
  s_Calls.clear();
  vViewPPIDisplay(FALSE);
  EXPECT_EQ(s_Calls, std::vector<std::string>({"layer- 223", "layer- 24"}));
}

TEST_F(PpiMenus, HotMenusOfTheViewsAndTheirRemoval) {
  U("YBMT", 0);
  vMenuPPIDisplay(TRUE);
  EXPECT_TRUE(T_N_HISTORY_bPPIMenuActive());
  for (const char* name : {"360 Sensitivity 24 1", "360 Enhance 24 1", "360 Range 24 1", "Display 24 1",
                           "360 Color 24 1", "360 Speed 24 1", "360 Enhance 30 3", "360 Speed 56 3",
                           "360 Sensitivity 62 1", "360 Range 62 1", "Retract 360 Sonar Accessories",
                           "Deploy 360 Sonar Accessories"})
    EXPECT_TRUE(Has(std::string("+ ") + name)) << name;
  EXPECT_FALSE(Has("+ 360 Enhance 62 1"));  // the half view has no enhance entry
  EXPECT_EQ(std::count(s_Calls.begin(), s_Calls.end(), "  values 5 last 16"), 3);  // the speeds
  std::multiset<std::string> added;
  for (const std::string& c : s_Calls)
    if (c.rfind("+ ", 0) == 0) added.insert(c.substr(2));
  s_Calls.clear();
  vMenuPPIDisplay(FALSE);
  EXPECT_FALSE(T_N_HISTORY_bPPIMenuActive());
  std::multiset<std::string> removed;
  for (const std::string& c : s_Calls)
    if (c.rfind("- ", 0) == 0) removed.insert(c.substr(2));
  // The removal also names the half view's enhance entry, which was never added.
  removed.erase("360 Enhance 62 1");
  EXPECT_EQ(removed, added);
}

TEST_F(PpiMenus, ABowMountedUnitHasNoDeployOrRetractActions) {
  U("YBMT", 1);
  vMenuPPIDisplay(TRUE);
  EXPECT_FALSE(Has("+ Retract 360 Sonar Accessories"));
  EXPECT_FALSE(Has("+ Deploy 360 Sonar Accessories"));
  EXPECT_TRUE(Has("+ 360 Range 24 1"));
}

}  // namespace
