// The live chart's menus: "Save Location" from the cards, the bottom-type sets, the raw/map
// toggle, and the cards' reactions (live-chart cards and fishing-area prediction cards), read
// back from the menu registrations the navigation task posts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chart/sources/u_sfs.h"
#include "core/store/h_database.h"
#include "gfx/image/g_icon.h"
#include "livemap/u_mapgenerator_render.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_services.h"
#include "nav/exchange/t_nav_newdata.h"
#include "nav/task/t_nav_smxmenu.h"
#include "support/nav_seams_table.h"
#include "support/nav_task_doubles.h"
#include "support/test_bitmap.h"
#include "ui/menu/u_menu.h"

namespace {

// "+Save Location [SD Card (1)=0,SD Card (2)=1]", "+Min Hardness", "-Bottom Type".
std::vector<std::string> s_menus(void) {
  // Emptying the mailbox is part of the result: the loop runs until it is dry, so a test may call
  // this as a bare statement to drop earlier registrations. Main and floating entries give the
  // same text, so these lines do not tell them apart.
  std::vector<std::string> out;
  for (void* p = L_MBOX_Receive(M_MENU); p != nullptr; p = L_MBOX_Receive(M_MENU)) {
    const auto* g = static_cast<GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM || g->Cmd == CMD_ID_REGISTER_FLOATING_MENU_ITEM) {
      const auto* m = static_cast<MSG_ADD_MENU_ITEM*>(p);
      std::string line = std::string("+") + m->descriptor.pMenuName[0];
      // Only a selection box that has a choice list gets the bracketed part; the rest are known by
      // their first name alone, as "+Min Hardness" is.
      if (m->descriptor.control == M_SELECTION_BOX && m->descriptor.parameters.selector.pSelectionList != nullptr) {
        const M_SELECTION_BOX_PARAMETERS& s = m->descriptor.parameters.selector;
        line += " [";
        for (U32 i = 0; i < s.numberSelections; i++)
          line += (i == 0 ? "" : ",") + std::string(s.pSelectionList[i][0]) + "=" + std::to_string(s.pSelectionValueArray[i]);
        line += "]";
      }
      out.push_back(line);
    } else if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM || g->Cmd == CMD_ID_UNREGISTER_FLOATING_MENU_ITEM) {
      // A removal has its own message type with the names directly in it, so the cast must follow
      // the command; it carries no choices to print.
      out.push_back(std::string("-") + static_cast<const MSG_REMOVE_MENU*>(p)->pMenuName[0]);
    }
    // The text was copied into the line above, so the message can go now. Messages with other
    // commands give no line but are released here too.
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

// The whole line has to match, choices included: "+Bottom Type" does not find "+Bottom Type
// [Bottom Hardness=1,Vegetation=2]".
bool s_has(const std::vector<std::string>& v, const std::string& line) {
  for (const std::string& s : v)
    if (s == line) return true;
  return false;
}

// The cards and neighbours.
bool s_writable[2];
// The three card arrays are indexed by slot and are not reset by SetUp, so they keep what an
// earlier test left. A test whose result depends on them must set them itself.
bool s_live[2];
bool s_prediction[2];
// Decides whether the community items are offered; unlike the card arrays it goes back to false
// before each test.
bool s_social;
// What the doubles were asked, in call order. Tests mostly compare the whole list, so an extra
// call or a changed order fails as well as a lacking one.
std::vector<std::string> s_calls;
// A file's attributes: the live-chart marker of a slot there while s_live says so.
U8 s_attributes(const char* path) {
  // Builds the marker path of both slots, "/mnt/mmc0/..." and "/mnt/mmc1/...", and answers 0 for a
  // marker that is there and 255 for one that is not. A path that matches neither marker gets 255
  // as well.
  for (U32 slot = 0; slot < 2; slot++) {
    char marker[64];
    std::snprintf(marker, sizeof marker, "/mnt/mmc%u/Shoalcft/zrgrddef.bin", static_cast<unsigned>(slot));
    if (std::strcmp(path, marker) == 0) return s_live[slot] ? 0 : 255;
  }
  return 255;
}
// The lambdas capture nothing, so that they convert to plain function pointers; that is why their
// state lives in the variables above. SetUp and TearDown must name this same table to add and drop
// it.
const NAV_SEAMS s_seams = [] {
  NAV_SEAMS s{};
  // The mask keeps the index inside the two-entry array whatever slot is asked for: 0 and 1 stay
  // as they are, 2 would read entry 0.
  s.T_MMC_bIsCardWriteable = [](S32 slot) -> BOOLEAN { return s_writable[slot & 1] ? TRUE : FALSE; };
  s.FS_GetFileAttributes = s_attributes;
  s.U_SFS_bIsBiteplannerCard = [](U32 slot) -> BOOLEAN { return s_prediction[slot & 1] ? TRUE : FALSE; };
  // Records which source was asked for and reports success. What is neither SFS_BOTH nor SFS_MMC0
  // is written down as "load mmc1".
  s.U_SFS_bLoadLakeList = [](U32 where) -> BOOLEAN {
    s_calls.push_back(where == SFS_BOTH ? "load both" : where == SFS_MMC0 ? "load mmc0" : "load mmc1");
    return TRUE;
  };
  // Anything but the locked code is recorded as "message removed"; the numbers behind the two
  // codes are checked by CardMessagesCarryTheLiveChartingTasksCodes.
  s.T_SOUNDMESH_LIVE_vAddMessage = [](U32 message) {
    s_calls.push_back(message == SMX_CARD_LOCKED ? "message locked" : "message removed");
  };
  s.T_BITEPLANNER_bMenuIsUp = []() -> BOOLEAN { return FALSE; };
  s.T_BITEPLANNER_vResetBiteplannerMenuStatus = [](U32) { s_calls.push_back("reset prediction menu"); };
  s.U_SOCIALDATAMNG_bHasSocialData = []() -> BOOLEAN { return s_social ? TRUE : FALSE; };
  // std::to_string prints six decimals, so 44.5 is recorded as "44.500000"; expected strings have
  // to be written that way.
  s.U_LIVEMAPPER_vDeleteDataAndRefresh = [](double lat, double lon, double diameter) {
    s_calls.push_back("delete " + std::to_string(lat) + " " + std::to_string(lon) + " " + std::to_string(diameter));
  };
  return s;
}();

// Gives -9 when the store holds no "SACS". The values the tests expect there are 0 and 1 for the
// card slots and 2 for internal, so -9 cannot be mistaken for one of them.
S32 s_sacs(void) {
  S32 v = -9;
  return H_DATABASE_bFetchS32(FCID("SACS"), &v, nullptr, nullptr) ? v : -9;
}

// Writes the setting and then lets the navigation task work through its mailbox, where the change
// is handled. A test that only updates the store leaves the notice waiting, and it is handled at
// the next drain together with whatever follows.
void s_notice(const char (&id)[5], U32 value) {
  H_DATABASE_bUpdateValueU32(FCID(id), value, 2);
  T_NAV_vDrainMailbox();
}

// Gives the menu tests a fresh navigation task with this file's doubles in place, and takes the
// doubles out again afterwards.
class NavSmxMenu : public ::testing::Test {
 protected:
  // The call list is cleared last, so calls made while the task is being set up do not show in a
  // test's expectations.
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    TEST_NAV_vAddSeams(s_seams);
    NAV_TASK_DOUBLES_vWatchMenus();
    s_calls.clear();
    s_social = false;
  }
  void TearDown() override { TEST_NAV_vDropSeams(s_seams); }
};

// With "SACS" absent there was no card to lose, so falling back to internal storage is not
// reported. The menu is still built: the old entry is removed first, then one with the single
// choice 2 is registered, and 2 is stored.
TEST_F(NavSmxMenu, AFirstStartWithoutACardTellsOfNoRemovedCard) {
  ASSERT_EQ(s_sacs(), -9) << "no save location chosen yet";
  const U32 none[2] = {0, 0};
  T_NAV_vAddSMXSaveLocationsMenu(none);
  EXPECT_EQ(s_menus(), (std::vector<std::string>{"-Save Location", "+Save Location [Internal=2]"}));
  EXPECT_EQ(s_sacs(), 2);
  EXPECT_EQ(s_calls, std::vector<std::string>{});
}

// A card taken out is told of only once a position came (GPS detected).
TEST_F(NavSmxMenu, ARemovedCardIsToldOfOnlyAfterGpsDetection) {
  const U32 none[2] = {0, 0};
  for (const bool gps : {false, true}) {
    // Starts both rounds from a fresh task, because GPS detection stays in force once it has been
    // handled; the round without it runs first.
    SetUp();
    if (gps) T_NAV_vHandleGPSDetected();
    // The save location names slot 0 while the call below reports both slots empty, which is what
    // a card taken out looks like.
    H_DATABASE_bUpdateValueS32(FCID("SACS"), 0, 2);
    s_menus();
    T_NAV_vAddSMXSaveLocationsMenu(none);
    EXPECT_EQ(s_menus(), (std::vector<std::string>{"-Save Location", "+Save Location [Internal=2]"})) << gps;
    EXPECT_EQ(s_sacs(), 2) << gps;
    // Only the message depends on the position; the menu and the stored location change in both
    // rounds.
    EXPECT_EQ(s_calls, gps ? std::vector<std::string>{"message removed"} : std::vector<std::string>{}) << gps;
  }
}

// The stored location is kept while it is still offered and otherwise moves to what is. With both
// cards in and only slot 0 writable, 1 becomes 0; with one writable card, internal 2 gives way to
// that card's slot. A lone locked card sends 0 or 1 to 2 with a message. Two locked cards leave
// both the menu and the stored 1 alone and only send the message.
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
      {"no card, was slot 1", false, false, false, false, 1, "+Save Location [Internal=2]", 2, "message removed"},
      {"no card, already internal", false, false, false, false, 2, "+Save Location [Internal=2]", 2, ""},
  };
  T_NAV_vHandleGPSDetected();  // a removed card is told of once a position came
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueS32(FCID("SACS"), c.sacsBefore, 2);
    s_writable[0] = c.writable0;
    s_writable[1] = c.writable1;
    s_calls.clear();
    // Throws away what earlier cases posted, so that the list below holds just this case's
    // registrations.
    s_menus();
    const U32 cards[2] = {c.card0 ? 1u : 0u, c.card1 ? 1u : 0u};
    T_NAV_vAddSMXSaveLocationsMenu(cards);
    const std::vector<std::string> menus = s_menus();
    // An empty text means no menu message at all, not even the removal of the old "Save Location"
    // that precedes a new one in the other cases.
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

// Type 3 is stored without draining, so the "SABL" notice makes the task handle both: the layer
// comes on with a type that is neither 1 nor 2 and gets the hardness set.
TEST_F(NavSmxMenu, BottomTypeSetsSwapExactlyAndAnUnknownTypeIsHardness) {
  H_DATABASE_bUpdateValueU32(FCID("SABT"), 3, 2);
  s_notice("SABL", TRUE);
  std::vector<std::string> menus = s_menus();
  for (const char* line : {"+Bottom Type [Bottom Hardness=1,Vegetation=2]", "+Hardness Transparency", "+Hardness Options",
                           "+Min Hardness", "+Max Hardness", "+Hardness Color", "+Gain Offset"})
    EXPECT_TRUE(s_has(menus, line)) << line;
  // Nothing of the hardness set was registered before, so showing it must not start with its
  // removal.
  EXPECT_FALSE(s_has(menus, "-Hardness Options"));
  // The status says which set is registered: 0 none, 1 hardness, 2 vegetation. Here the stored
  // type is 3 but the status is 1, since it follows the set and not the raw setting.
  EXPECT_EQ(T_NAV_SMXMENU_u32BottomOptionStatus(), 1u);
  // Going from 3 to 2 must take out the hardness entries before the vegetation ones count as
  // current; otherwise both sets would stand in the menu.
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
  // The hardness set already went at the swap to vegetation. Hiding the layer removes only the set
  // that the status names, so no second removal is posted.
  EXPECT_FALSE(s_has(menus, "-Hardness Options"));
  EXPECT_EQ(T_NAV_SMXMENU_u32BottomOptionStatus(), 0u);
}

TEST_F(NavSmxMenu, RawAndMapDataToggleAndHidingTheDataReturnsToTheMap) {
  // Mode 1 is the map and 0 the raw data. The toggle below relies on starting from 1.
  ASSERT_EQ(T_NAV_SMXMENU_u32MapMode(), 1u);
  T_NAV_vRawOrMapData();
  EXPECT_EQ(T_NAV_SMXMENU_u32MapMode(), 0u);
  // Starts as TRUE so that the FALSE checked below can only come from the store.
  BOOLEAN sacm = TRUE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("SACM"), &sacm, nullptr, nullptr));
  EXPECT_FALSE(sacm);
  std::vector<std::string> menus = s_menus();
  // The entry names the mode it would switch to, so entering raw mode replaces "Show Raw Data"
  // with "Show Map Data".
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
  // Showing the data again brings the transparency back but not the raw mode: the entry offered is
  // still "Show Raw Data", so the map stays on.
  s_notice("SACH", TRUE);
  menus = s_menus();
  EXPECT_TRUE(s_has(menus, "+Soundmesh Transparency"));
  EXPECT_TRUE(s_has(menus, "+Show Raw Data"));
}

TEST_F(NavSmxMenu, PredictionCardsGiveOneListAndRemovingOneReloadsFromTheOther) {
  // Both cards are in place before either notice is handled. "CSD0" is only stored here and waits
  // for the drain in the "CSD1" notice, so both notices find two cards.
  s_prediction[0] = s_prediction[1] = true;
  s_live[0] = s_live[1] = false;
  H_DATABASE_bUpdateValueBoolean(FCID("CSD0"), TRUE, 2);
  s_notice("CSD1", TRUE);
  EXPECT_TRUE(T_NAV_SMXMENU_bPredictionAvailable());
  EXPECT_TRUE(T_NAV_SMXMENU_bTwoPredictionCards());
  EXPECT_EQ(s_calls.back(), "reset prediction menu");
  EXPECT_TRUE(std::find(s_calls.begin(), s_calls.end(), "load both") != s_calls.end());
  s_calls.clear();
  // The double changes before the notice goes out, so the handler already sees slot 1 without
  // prediction data when it looks at the cards.
  s_prediction[1] = false;
  s_notice("CSD1", FALSE);
  // The order counts: the list is reloaded from the card that is left, slot 0, before the
  // prediction menu is reset.
  EXPECT_EQ(s_calls, (std::vector<std::string>{"load mmc0", "reset prediction menu"}));
  EXPECT_FALSE(T_NAV_SMXMENU_bTwoPredictionCards());
  // Every reset (the two card notices that each found both cards, then the removal) closed the
  // prediction menu's keys and layer.
  EXPECT_EQ(g_navTask.count("unlayer 287"), 3u);
  EXPECT_EQ(g_navTask.count("unkeys 74 65534"), 3u);
  s_calls.clear();
  s_prediction[0] = false;
  s_notice("CSD0", FALSE);
  // No lake list is loaded; the prediction task clears the search result on its own thread.
  EXPECT_TRUE(s_calls.empty());
  EXPECT_FALSE(T_NAV_SMXMENU_bPredictionAvailable());
}

// The right chart pane's "Soundmesh" hot item: its floating menu in order, the transparency
// only while the pane shows the data, the community items only with community data, the pair
// of the bottom type (hardness for an unknown type) only while the bottom layer shows.
TEST_F(NavSmxMenu, TheRightPaneSoundmeshMenuFollowsItsSettings) {
  struct Case {
    const char* name;
    bool shown, social, bottom;
    U32 type;
    std::vector<std::string> middle;  // between "Soundmesh Options" ... and "Soundmesh Color Bar"
  };
  const Case cases[] = {
      {"nothing shown", false, false, false, 1,
       {"float+ Soundmesh/Bottom Layer L1 N2", "float- Soundmesh/Soundmesh Layer",
        "float- Soundmesh Options/Sharewell Data Borders"}},
      {"vegetation layer, community data", true, true, true, 2,
       {"float+ Soundmesh/Bottom Layer L1 N2", "float+ Soundmesh/Soundmesh Layer L1 N3",
        "float+ Soundmesh Options/Sharewell Data Borders L1 N2", "float+ Soundmesh/Bottom Type L1 N2",
        "float+ Soundmesh/Vegetation Transparency L1", "float+ Soundmesh/Vegetation Options L1"}},
      {"unknown type: hardness, the vegetation pair goes", false, false, true, 7,
       {"float+ Soundmesh/Bottom Layer L1 N2", "float- Soundmesh/Soundmesh Layer",
        "float- Soundmesh Options/Sharewell Data Borders", "float+ Soundmesh/Bottom Type L1 N2",
        "float- Soundmesh/Vegetation Transparency", "float- Soundmesh/Vegetation Options",
        "float+ Soundmesh/Hardness Transparency L1", "float+ Soundmesh/Hardness Options L1"}},
      {"layer hidden: the hardness pair goes", false, false, false, 1,
       {"float+ Soundmesh/Bottom Layer L1 N2", "float- Soundmesh/Soundmesh Layer",
        "float- Soundmesh Options/Sharewell Data Borders", "float- Soundmesh/Hardness Transparency",
        "float- Soundmesh/Hardness Options"}},
  };
  const U32 before[] = {0, 0, 2, 1};  // the right pane's pair registered before
  // Status after each case, from the pair set in the line above: 0 stays 0 with the layer hidden;
  // 0 becomes 2 for type 2; 2 becomes 1 for type 7, the vegetation pair going first; 1 becomes 0
  // when the layer is hidden.
  const U32 expectedStatus[] = {0, 2, 1, 0};
  // Makes the recorded registrations carry their "L" and "N" suffixes, which the expected lines
  // contain; removals have none.
  g_navTask.menuDetail = true;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    H_DATABASE_bUpdateValueBoolean(FCID("SARO"), c.shown ? TRUE : FALSE, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("SABR"), c.bottom ? TRUE : FALSE, 2);
    H_DATABASE_bUpdateValueU32(FCID("SABT"), c.type, 2);
    s_social = c.social;
    // The drain must come before the pair is set by hand, because handling "SABR" or "SABT" can
    // itself change the registered pair. The two lines after it discard the menu lines and calls
    // this produced.
    T_NAV_vDrainMailbox();
    T_NAV_SMXMENU_vRightPanePair(before[i]);
    NAV_TASK_DOUBLES_Menus();
    g_navTask.calls.clear();
    T_NAV_vRegisterSMXRighChartFloatingMenus();
    // The menu is cleared and named first and opened last, after its entries are in; comparing the
    // whole list fixes that order.
    std::vector<std::string> expected = {"clear", "float Soundmesh", "float+ Soundmesh/Record L1 N2",
                                         "float+ Soundmesh/Soundmesh L1 N2"};
    if (c.shown) expected.push_back("float+ Soundmesh/Soundmesh Transparency L1");
    expected.push_back("float+ Soundmesh/Soundmesh Options L1");
    expected.insert(expected.end(), c.middle.begin(), c.middle.end());
    expected.push_back("float+ Soundmesh/Soundmesh Color Bar L1 N3");
    expected.push_back("open Soundmesh");
    EXPECT_EQ(NAV_TASK_DOUBLES_Menus(), expected);
    // The whole list of the task's other calls is compared, so building the menu may make this one
    // call and no more.
    EXPECT_EQ(g_navTask.calls, std::vector<std::string>{"sema 100"});
    EXPECT_EQ(T_NAV_SMXMENU_u32RightPaneOptionStatus(), expectedStatus[i]);
  }
}

// The options of the bottom type open as their own floating menu (an unknown type is
// hardness); the fill alone registers nothing for an unknown type.
TEST_F(NavSmxMenu, BottomOptionsOpenAsAFloatingMenuOfTheType) {
  g_navTask.menuDetail = true;
  // Type 2 has its own set; 3 stands for an unknown type and must open "Hardness Options".
  for (const U32 type : {2u, 3u}) {
    SCOPED_TRACE(type);
    H_DATABASE_bUpdateValueU32(FCID("SABT"), type, 2);
    T_NAV_vDrainMailbox();
    NAV_TASK_DOUBLES_Menus();
    T_NAV_vRegisterSMXBottomOptionsFloatingMenus();
    const std::string set = type == 2 ? "Vegetation" : "Hardness";
    const std::string menu = set + " Options";
    EXPECT_EQ(NAV_TASK_DOUBLES_Menus(),
              (std::vector<std::string>{"clear", "float " + menu, "float+ " + menu + "/Min " + set + " L1",
                                        "float+ " + menu + "/Max " + set + " L1",
                                        "float+ " + menu + "/" + set + " Color L1 N" + (type == 2 ? "7" : "6"), "float+ " + menu + "/Gain Offset L1",
                                        "open " + menu}));
    // Opening the options also sets the right pane's status, to the set shown and not the type:
    // type 3 gives 1.
    EXPECT_EQ(T_NAV_SMXMENU_u32RightPaneOptionStatus(), type == 2 ? 2u : 1u);
  }
  // Neither 0 nor 3 is turned into hardness here, so that choice has to be made before the fill is
  // called, as the registering function above does.
  T_NAV_vSMXBottomOptionsFloatingMenu(0);
  T_NAV_vSMXBottomOptionsFloatingMenu(3);
  EXPECT_TRUE(NAV_TASK_DOUBLES_Menus().empty());
}

// The right pane's settings: "SARO" brings and takes its transparency; "SABR" its "Bottom Type"
// and the pair; "SABT" swaps the right pair only in the chart + chart views while the layer
// shows, and the main pane's set in any view.
TEST_F(NavSmxMenu, RightPaneSettingsRegisterTheirFloatingItems) {
  // Keeps the lines that begin with "float", because the same notices can also change the main
  // menu. Reading them empties the record, so each call sees only what came since the last one.
  const auto floating = [] {
    std::vector<std::string> out;
    for (const std::string& e : NAV_TASK_DOUBLES_Menus())
      if (e.rfind("float", 0) == 0) out.push_back(e);
    return out;
  };
  // Takes the flag left by the set-up, so that finding it raised below shows that "SARO" raised
  // it.
  T_NAV_NEWDATA_bTakeSettingUpdated();
  s_notice("SARO", TRUE);
  EXPECT_EQ(floating(), std::vector<std::string>{"float+ Soundmesh/Soundmesh Transparency"});
  EXPECT_TRUE(T_NAV_NEWDATA_Copies().bShowSMXRightPaneData);
  EXPECT_TRUE(T_NAV_NEWDATA_bTakeSettingUpdated());
  s_notice("SARO", FALSE);
  EXPECT_EQ(floating(), std::vector<std::string>{"float- Soundmesh/Soundmesh Transparency"});

  // The type is set while the layer is still hidden; turning the layer on then registers the
  // vegetation pair at once, with no swap from hardness.
  s_notice("SABT", 2);
  s_notice("SABR", TRUE);
  EXPECT_EQ(floating(), (std::vector<std::string>{"float+ Soundmesh/Bottom Type", "float+ Soundmesh/Vegetation Transparency",
                                                  "float+ Soundmesh/Vegetation Options"}));
  EXPECT_EQ(T_NAV_SMXMENU_u32RightPaneOptionStatus(), 2u);
  struct Case {
    LAYER_ID view;
    U32 type;
    std::vector<std::string> right;
    U32 status;
  };
  // In the single chart view a change to type 1 posts nothing for the right pane and its status
  // stays 2. The other two views swap the pair, the old one removed before the new one is added.
  const Case cases[] = {
      {CHART_VIEW_PRIORITY, 1, {}, 2},
      {CHART_PLUS_CHART_VIEW_PRIORITY, 1,
       {"float- Soundmesh/Vegetation Transparency", "float- Soundmesh/Vegetation Options",
        "float+ Soundmesh/Hardness Transparency", "float+ Soundmesh/Hardness Options"}, 1},
      {static_cast<LAYER_ID>(78), 2,
       {"float- Soundmesh/Hardness Transparency", "float- Soundmesh/Hardness Options",
        "float+ Soundmesh/Vegetation Transparency", "float+ Soundmesh/Vegetation Options"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    g_navTask.view = c.view;
    // Stores the opposite type first so that the notice below is a real change: for a case of type
    // 1 the store and the pair both start at 2. The pair is set by hand because in the single
    // chart view the notice does not swap it.
    H_DATABASE_bUpdateValueU32(FCID("SABT"), c.type == 1 ? 2 : 1, 2);
    T_NAV_vDrainMailbox();
    T_NAV_SMXMENU_vRightPanePair(c.type == 1 ? 2 : 1);  // the pair of the other type first
    NAV_TASK_DOUBLES_Menus();
    s_notice("SABT", c.type);
    EXPECT_EQ(floating(), c.right);
    EXPECT_EQ(T_NAV_SMXMENU_u32RightPaneOptionStatus(), c.status);
    // The task's copy of the type follows in all three views, even where the right pane's pair is
    // left alone.
    EXPECT_EQ(T_NAV_NEWDATA_Copies().u32BTType, c.type);
  }
  // The last case ended on type 2, so it is the vegetation pair that goes with the layer.
  s_notice("SABR", FALSE);
  EXPECT_EQ(floating(), (std::vector<std::string>{"float- Soundmesh/Bottom Type", "float- Soundmesh/Vegetation Transparency",
                                                  "float- Soundmesh/Vegetation Options"}));
  EXPECT_EQ(T_NAV_SMXMENU_u32RightPaneOptionStatus(), 0u);
}

// "Contour Intervals" in "Soundmesh Options" follows the depth unit: 8 choices in feet, 9 in
// fathoms and metres, the indexes as values; the main pane's interval is taken again from its
// index in metres. The right pane's floating "Soundmesh Options" carries four entries, its old
// interval entry removed first, and opens.
TEST_F(NavSmxMenu, ContourIntervalListsFollowTheDepthUnit) {
  // Index 4 means a different depth in each unit: 10 ft is 3.048 m, 2 fathoms are 3.6576 m, and 3
  // m is itself.
  struct Case {
    U32 unit;
    std::string list;
    float metres;  // of index 4
  } const cases[] = {
      {U_FEET, "[1ft=0,2ft=1,3ft=2,6ft=3,10ft=4,15ft=5,30ft=6,60ft=7]", 10 * 0.3048f},
      {U_FATHOMS, "[0.2fthm=0,0.25fthm=1,0.5fthm=2,1fthm=3,2fthm=4,3fthm=5,5fthm=6,8fthm=7,10fthm=8]", 2 * 1.8288f},
      {U_METRES, "[0.25m=0,0.5m=1,1m=2,2m=3,3m=4,5m=5,10m=6,15m=7,20m=8]", 3.0f},
  };
  // The index is set once and stays 4 through the loop; only the unit changes, so the new interval
  // must come from the unit notice.
  s_notice("SACI", 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    s_menus();
    s_notice("YUDP", c.unit);
    EXPECT_EQ(s_menus(), (std::vector<std::string>{"-Contour Intervals", "+Contour Intervals " + c.list}));
    EXPECT_NEAR(T_NAV_NEWDATA_Copies().fSMXContourIntervalValue, c.metres, 1e-4);
    T_NAV_vRegisterSMXOptionsFloatingMenus();
    EXPECT_EQ(s_menus(), (std::vector<std::string>{"+Contour Lines [Hidden=0,Visible=1]", "+Depth Colors [Off=0,On=1]",
                                                   "-Contour Intervals", "+Contour Intervals " + c.list,
                                                   "+Contour Colors [Black=1,Gray=2,Blue=3,Color By Depth=4]"}));
  }
  // The lists themselves: past the end nothing is given.
  float f = -1;
  // Feet has eight entries, indexes 0 to 7, so 8 is refused. In fathoms 8 is the last one, 10
  // fathoms or 18.288 m, and in metres 9 is the first past the end.
  EXPECT_FALSE(T_NAV_SMX_bIntervalMetres(U_FEET, 8, &f));
  EXPECT_TRUE(T_NAV_SMX_bIntervalMetres(U_FATHOMS, 8, &f));
  EXPECT_NEAR(f, 18.288f, 1e-4);
  EXPECT_FALSE(T_NAV_SMX_bIntervalMetres(U_METRES, 9, &f));
  // A unit that is none of the three gets nine choices, as fathoms and metres do.
  EXPECT_EQ(T_NAV_SMX_u32IntervalChoices(99), 9u);
}

// "Delete" hands the area the renderer offered to the live chart and makes it redraw; the main
// pane's community items follow the community data.
TEST_F(NavSmxMenu, DeleteUsesTheOfferedAreaAndCommunityItemsFollowTheData) {
  T_NAV_vSetSMXDeleteArea(44.5, -93.25, 30.0);
  // Clears the flag first, so that finding it raised after the delete shows that the delete asked
  // for the redraw.
  T_NAV_NEWDATA_bTakeSettingUpdated();
  T_NAV_vDeleteSMXData();
  EXPECT_EQ(s_calls, std::vector<std::string>{"delete 44.500000 -93.250000 30.000000"});
  EXPECT_TRUE(T_NAV_NEWDATA_bTakeSettingUpdated());

  g_navTask.menuDetail = true;
  s_social = true;
  // This call changes the main menu and the Floating variant below the floating one; neither
  // touches the other's entries, as the full lists show.
  T_NAV_vUpdateSoundmesh_Live_LayerMenu();
  EXPECT_EQ(NAV_TASK_DOUBLES_Menus(), (std::vector<std::string>{"menu+ Soundmesh/Soundmesh Layer L1 N3",
                                                                "menu+ Soundmesh Options/Sharewell Data Borders L1 N2"}));
  T_NAV_vUpdateSoundmesh_Live_FloatingLayerMenu();
  EXPECT_EQ(NAV_TASK_DOUBLES_Menus(), (std::vector<std::string>{"float+ Soundmesh/Soundmesh Layer L1 N3",
                                                                "float+ Soundmesh Options/Sharewell Data Borders L1 N2"}));
  s_social = false;
  T_NAV_vUpdateSoundmesh_Live_LayerMenu();
  EXPECT_EQ(NAV_TASK_DOUBLES_Menus(), (std::vector<std::string>{"menu- Soundmesh Layer", "menu- Sharewell Data Borders"}));
}

// The card messages go to the live-charting task by its own numbers: 1 a locked card, 2 a card
// taken out (0 is no message there).
TEST(NavSmxMenuCodes, CardMessagesCarryTheLiveChartingTasksCodes) {
  // The double in this file tells a locked card from everything else only, so a changed number
  // would pass the menu tests; the values are pinned here.
  EXPECT_EQ(static_cast<U32>(SMX_CARD_LOCKED), 1u);
  EXPECT_EQ(static_cast<U32>(SMX_CARD_REMOVED), 2u);
}

}  // namespace

// "Highlight Color" and "Shallow Color": two choices each, 1 and 2, each a swatch in the colour
// the live chart paints for that value (the rim black).
TEST_F(NavSmxMenu, HighlightAndShallowColourChoicesShowTheLiveChartsColours) {
  T_NAV_SMXMENU_vRegisterLiveChartRows(nullptr);
  // Pairs a menu row with the live chart's own colour function, so the swatches are compared with
  // what the chart paints and not with constants copied here.
  struct Row {
    const char* name;
    Union_CLR (*colour)(S32);
    bool seen;
  } rows[] = {{"Highlight Color", U_MAPGENERATOR_HighlightColor, false},
              {"Shallow Color", U_MAPGENERATOR_HazardColor, false}};
  for (void* p = L_MBOX_Receive(M_MENU); p != nullptr; p = L_MBOX_Receive(M_MENU)) {
    const auto* g = static_cast<GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
      const auto* m = static_cast<MSG_ADD_MENU_ITEM*>(p);
      for (Row& r : rows) {
        if (std::string(m->descriptor.pMenuName[0]) != r.name) continue;
        // Checked after the loop; without it the test would pass if a row were not registered at
        // all.
        r.seen = true;
        ASSERT_EQ(m->descriptor.control, M_SELECTION_BOX) << r.name;
        const M_SELECTION_BOX_PARAMETERS& s = m->descriptor.parameters.selector;
        ASSERT_EQ(s.numberSelections, 2u) << r.name;
        ASSERT_NE(s.pSelectionIcons, nullptr) << r.name;
        for (U32 i = 0; i < 2; i++) {
          EXPECT_EQ(s.pSelectionValueArray[i], i + 1) << r.name;
          const ICON* pIcon = s.pSelectionIcons[i];
          ASSERT_NE(pIcon, nullptr) << r.name << " " << i;
          const S32 w = static_cast<S32>(G_ICON_u32GetWidth(pIcon)), h = static_cast<S32>(G_ICON_u32GetHeight(pIcon));
          // At least 8 pixels a side puts the centre pixel 4 or more from the edge, clear of the
          // black rim that the last check reads at the corner.
          ASSERT_GE(w, 8);
          ASSERT_GE(h, 8);
          // Two 16-bit pixels fit in a word, and the extra word covers an odd count: 9 x 9 = 81
          // pixels need 41 words.
          std::vector<U32> store(static_cast<size_t>(w * h / 2 + 1));
          BITMAP bmp{};
          TEST_vBitmapOver(&bmp, &store, w, h);
          const POINT at{0, 0};
          G_ICON_vPut(&bmp, pIcon, &at);
          const COLOR* px = reinterpret_cast<const COLOR*>(store.data());
          const Union_CLR c = r.colour(static_cast<S32>(i + 1));
          // Packs the colour as 5, 6 and 5 bits, dropping the low bits of each channel: (255, 128,
          // 0) gives 31, 32 and 0, which is 0xFC00.
          const COLOR want = static_cast<COLOR>(((c.cColor.r >> 3) << 11) | ((c.cColor.g >> 2) << 5) | (c.cColor.b >> 3));
          EXPECT_EQ(px[(h / 2) * w + w / 2], want) << r.name << " " << i + 1;
          EXPECT_EQ(px[0], 0) << r.name << " rim";
        }
      }
    }
    // The descriptor and its lists are reached through the message, so it is released only after
    // the checks are done with them.
    H_MEMORY_vDumpMail(p);
  }
  for (const Row& r : rows) EXPECT_TRUE(r.seen) << r.name;
}
