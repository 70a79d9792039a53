// The live chart's menus: "Save Location" from the cards, the bottom-type sets, the raw/map
// toggle, and the cards' reactions (live-chart cards and fishing-area prediction cards), read
// back from the menu registrations the navigation task posts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart/u_sfs.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "nav/t_nav.h"
#include "nav/t_nav_services.h"
#include "nav/t_nav_smxmenu.h"
#include "support/nav_task_doubles.h"
#include "ui/u_menu.h"

namespace {

// "+Save Location [SD Card (1)=0,SD Card (2)=1]", "+Min Hardness", "-Bottom Type".
std::vector<std::string> s_menus(void) {
  std::vector<std::string> out;
  for (void* p = L_MBOX_Receive(M_MENU); p != nullptr; p = L_MBOX_Receive(M_MENU)) {
    const auto* g = static_cast<GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM || g->Cmd == CMD_ID_REGISTER_FLOATING_MENU_ITEM) {
      const auto* m = static_cast<MSG_ADD_MENU_ITEM*>(p);
      std::string line = std::string("+") + m->descriptor.pMenuName[0];
      if (m->descriptor.control == M_SELECTION_BOX && m->descriptor.parameters.selector.pSelectionList != nullptr) {
        const M_SELECTION_BOX_PARAMETERS& s = m->descriptor.parameters.selector;
        line += " [";
        for (U32 i = 0; i < s.numberSelections; i++)
          line += (i == 0 ? "" : ",") + std::string(s.pSelectionList[i][0]) + "=" + std::to_string(s.pSelectionValueArray[i]);
        line += "]";
      }
      out.push_back(line);
    } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM || g->Cmd == CMD_ID_UNREGISTER_FLOATING_MENU_ITEM) {
      out.push_back(std::string("-") + static_cast<const MSG_REMOVE_MENU*>(p)->pMenuName[0]);
    }
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

bool s_has(const std::vector<std::string>& v, const std::string& line) {
  for (const std::string& s : v)
    if (s == line) return true;
  return false;
}

// The cards and neighbours.
bool s_writable[2];
bool s_live[2];
bool s_prediction[2];
std::vector<std::string> s_calls;
const T_NAV_SMXMENU_SEAMS s_seams = {
    [](S32 slot) -> BOOLEAN { return s_writable[slot & 1] ? TRUE : FALSE; },
    [](U32 slot) -> BOOLEAN { return s_live[slot & 1] ? TRUE : FALSE; },
    [](U32 slot) -> BOOLEAN { return s_prediction[slot & 1] ? TRUE : FALSE; },
    [](U32 where) -> BOOLEAN {
      s_calls.push_back(where == SFS_BOTH ? "load both" : where == SFS_MMC0 ? "load mmc0" : "load mmc1");
      return TRUE;
    },
    [](U32 message) { s_calls.push_back(message == SMX_CARD_LOCKED ? "message locked" : "message removed"); },
    []() -> BOOLEAN { return FALSE; },
    [](U32) { s_calls.push_back("reset prediction menu"); },
    [] { s_calls.push_back("clear search"); },
    []() -> BOOLEAN { return TRUE; },
};

S32 s_sacs(void) {
  S32 v = -9;
  return H_DATABASE_bFetchS32(FCID("SACS"), &v, nullptr, nullptr) ? v : -9;
}

void s_notice(const char (&id)[5], U32 value) {
  H_DATABASE_bUpdateValueU32(FCID(id), value, 2);
  T_NAV_vDrainMailbox();
}

class NavSmxMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    T_NAV_SMXMENU_vSetSeams(&s_seams);
    NAV_TASK_DOUBLES_vWatchMenus();
    s_calls.clear();
  }
  void TearDown() override { T_NAV_SMXMENU_vSetSeams(nullptr); }
};

TEST_F(NavSmxMenu, SaveLocationOffersTheCardsThatCanTakeRecordings) {
  struct Case {
    const char* name;
    bool card0, card1, writable0, writable1;
    S32 sacsBefore;  // -9: absent
    const char* menu;  // "" the menu is left alone
    S32 sacsAfter;
    const char* message;
  } cases[] = {
      {"both writable", true, true, true, true, 1, "+Save Location [SD Card (1)=0,SD Card (2)=1]", 1, ""},
      {"both, slot 0 writable", true, true, true, false, 1, "+Save Location [SD Card (1)=0]", 0, ""},
      {"both, slot 1 writable", true, true, false, true, 0, "+Save Location [SD Card (2)=1]", 1, ""},
      {"both locked", true, true, false, false, 1, "", 1, "message locked"},
      {"slot 0 writable", true, false, true, false, 2, "+Save Location [SD Card (1)=0]", 0, ""},
      {"slot 0 locked", true, false, false, false, 0, "+Save Location [Internal=2]", 2, "message locked"},
      {"slot 0 locked, already internal", true, false, false, false, 2, "", 2, "message locked"},
      {"slot 1 writable", false, true, false, true, 0, "+Save Location [SD Card (2)=1]", 1, ""},
      {"slot 1 locked", false, true, false, false, 1, "+Save Location [Internal=2]", 2, "message locked"},
      {"no card", false, false, false, false, 0, "+Save Location [Internal=2]", 2, "message removed"},
      {"no card, already internal", false, false, false, false, 2, "+Save Location [Internal=2]", 2, ""},
  };
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueS32(FCID("SACS"), c.sacsBefore, 2);
    s_writable[0] = c.writable0;
    s_writable[1] = c.writable1;
    s_calls.clear();
    s_menus();
    const U32 cards[2] = {c.card0 ? 1u : 0u, c.card1 ? 1u : 0u};
    T_NAV_vAddSMXSaveLocationsMenu(cards);
    const std::vector<std::string> menus = s_menus();
    if (std::string(c.menu).empty()) {
      EXPECT_TRUE(menus.empty()) << c.name;
    } else {
      EXPECT_EQ(menus, (std::vector<std::string>{"-Save Location", c.menu})) << c.name;
    }
    EXPECT_EQ(s_sacs(), c.sacsAfter) << c.name;
    EXPECT_EQ(s_calls, std::string(c.message).empty() ? std::vector<std::string>{}
                                                      : std::vector<std::string>{c.message})
        << c.name;
  }
}

TEST_F(NavSmxMenu, BottomTypeSetsSwapExactlyAndAnUnknownTypeIsHardness) {
  H_DATABASE_bUpdateValueU32(FCID("SABT"), 3, 2);
  s_notice("SABL", TRUE);
  std::vector<std::string> menus = s_menus();
  for (const char* line : {"+Bottom Type [Bottom Hardness=1,Vegetation=2]", "+Hardness Transparency", "+Hardness Options",
                           "+Min Hardness", "+Max Hardness", "+Hardness Color", "+Gain Offset"})
    EXPECT_TRUE(s_has(menus, line)) << line;
  EXPECT_FALSE(s_has(menus, "-Hardness Options"));
  EXPECT_EQ(T_NAV_SMXMENU_u32BottomOptionStatus(), 1u);
  s_notice("SABT", 2);
  menus = s_menus();
  EXPECT_TRUE(s_has(menus, "-Hardness Transparency"));
  EXPECT_TRUE(s_has(menus, "-Hardness Options"));
  EXPECT_TRUE(s_has(menus, "+Vegetation Options"));
  EXPECT_TRUE(s_has(menus, "+Vegetation Color"));
  EXPECT_EQ(T_NAV_SMXMENU_u32BottomOptionStatus(), 2u);
  s_notice("SABL", FALSE);
  menus = s_menus();
  EXPECT_TRUE(s_has(menus, "-Vegetation Options"));
  EXPECT_TRUE(s_has(menus, "-Bottom Type"));
  EXPECT_FALSE(s_has(menus, "-Hardness Options"));
  EXPECT_EQ(T_NAV_SMXMENU_u32BottomOptionStatus(), 0u);
}

TEST_F(NavSmxMenu, RawAndMapDataToggleAndHidingTheDataReturnsToTheMap) {
  ASSERT_EQ(T_NAV_SMXMENU_u32MapMode(), 1u);
  T_NAV_vRawOrMapData();
  EXPECT_EQ(T_NAV_SMXMENU_u32MapMode(), 0u);
  BOOLEAN sacm = TRUE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("SACM"), &sacm, nullptr, nullptr));
  EXPECT_FALSE(sacm);
  std::vector<std::string> menus = s_menus();
  EXPECT_TRUE(s_has(menus, "-Show Raw Data"));
  EXPECT_TRUE(s_has(menus, "+Show Map Data"));
  // Raw data hidden: back to the map, "SACM" follows.
  s_notice("SACH", FALSE);
  EXPECT_EQ(T_NAV_SMXMENU_u32MapMode(), 1u);
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("SACM"), &sacm, nullptr, nullptr));
  EXPECT_TRUE(sacm);
  menus = s_menus();
  EXPECT_TRUE(s_has(menus, "-Soundmesh Transparency"));
  EXPECT_TRUE(s_has(menus, "+Show Raw Data"));
  s_notice("SACH", TRUE);
  menus = s_menus();
  EXPECT_TRUE(s_has(menus, "+Soundmesh Transparency"));
  EXPECT_TRUE(s_has(menus, "+Show Raw Data"));
}

TEST_F(NavSmxMenu, PredictionCardsGiveOneListAndRemovingOneReloadsFromTheOther) {
  s_prediction[0] = s_prediction[1] = true;
  s_live[0] = s_live[1] = false;
  H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), TRUE, 2);
  s_notice("CSD1", TRUE);
  EXPECT_TRUE(T_NAV_SMXMENU_bPredictionAvailable());
  EXPECT_TRUE(T_NAV_SMXMENU_bTwoPredictionCards());
  EXPECT_EQ(s_calls.back(), "reset prediction menu");
  EXPECT_TRUE(std::find(s_calls.begin(), s_calls.end(), "load both") != s_calls.end());
  s_calls.clear();
  s_prediction[1] = false;
  s_notice("CSD1", FALSE);
  EXPECT_EQ(s_calls, (std::vector<std::string>{"load mmc0", "reset prediction menu"}));
  EXPECT_FALSE(T_NAV_SMXMENU_bTwoPredictionCards());
  s_calls.clear();
  s_prediction[0] = false;
  s_notice("CSD0", FALSE);
  EXPECT_EQ(s_calls, (std::vector<std::string>{"clear search"}));
  EXPECT_FALSE(T_NAV_SMXMENU_bPredictionAvailable());
}

}  // namespace
