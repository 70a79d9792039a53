// The data manager as the host's menu dump names it (NAVMGR_VERB_bShownScreen): nothing while it
// is closed; while open "manager", its group path and the row that has the focus: the
// highlighted entry of the list, or the sort bar's or the options bar's text.
#include <gtest/gtest.h>

#include <string>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "nav/host/navmgr_verb.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/store/t_nav_group_data.h"
#include "support/nav_doubles.h"
#include "support/nav_group_doubles.h"

namespace {

struct SHOWN {
  bool bShown;
  std::string kind, title, row, value;
};
SHOWN s_shown(void) {
  SHOWN s{};
  s.bShown = NAVMGR_VERB_bShownScreen(&s.kind, &s.title, &s.row, &s.value) != FALSE;
  return s;
}

TEST(NavManagerScreen, NamedWhileOpenWithItsPathAndTheRowThatHasTheFocus) {
  NAV_GROUP_DOUBLES_vFresh();
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
  U_WSTRING_vUpdateCurrentLanguage();
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  NAV_DOUBLES_u16NewGroup(root, "A");
  const U16 b = NAV_DOUBLES_u16NewGroup(root, "B");
  const U16 c = NAV_DOUBLES_u16NewGroup(b, "C");
  EXPECT_FALSE(s_shown().bShown) << "closed";
  T_NAV_GROUP_vSetup();
  SHOWN s = s_shown();
  ASSERT_TRUE(s.bShown);
  EXPECT_EQ(s.kind, "manager");
  EXPECT_EQ(s.title, "Home");
  EXPECT_EQ(s.row, "A") << "opened on the first entry";
  EXPECT_EQ(s.value, "");
  T_NAV_GROUP_bEnterDirectory(g_NavGroup.u16CurrentGroupID, b);
  EXPECT_EQ(s_shown().row, "B");
  g_NavGroup.InputState = STATE_SORTBY_MENU;
  EXPECT_EQ(s_shown().row, "Sort By");
  g_NavGroup.InputState = STATE_OPTIONS_MENU;
  EXPECT_EQ(s_shown().row, "Options");
  g_NavGroup.InputState = STATE_ITEM_LIST;
  // Inside B, on C: the path bar's path.
  T_NAV_GROUP_bEnterDirectory(b, c);
  T_NAV_GROUP_vBuildPathFrom(b);
  s = s_shown();
  EXPECT_EQ(s.title, "Home/B");
  EXPECT_EQ(s.row, "C");
  T_NAV_GROUP_vClose();
  EXPECT_FALSE(s_shown().bShown) << "closed again";
  NAV_GROUP_DOUBLES_vRemove();
}

}  // namespace
