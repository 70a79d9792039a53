// The radar menus in the registry of the real menu task (tests/support/menu_task_rig): the pulse
// hot menus per model, the transmission entries, the EBL/VRM entries by the placed markers for
// both scanner families, the accessory trees with their model and super-user conditions, the
// CHIRP floating menus. Each case runs in a child process of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "base/layer_id.h"
#include "base/menu_priority.h"
#include "core/store/h_database.h"
#include "radar/t_radar.h"
#include "radar/t_radar_cursor.h"
#include "radar/t_radar_draw.h"
#include "radar/t_radar_menus.h"
#include "radar/u_radar.h"
#include "support/child_process.h"
#include "support/menu_task_rig.h"
#include "ui/menu/menu_texts.h"
#include "ui/menu/t_menu.h"
#include "ui/menu/u_menu.h"

namespace {

// The reference to an array of five chars accepts only a literal of four characters and its
// terminator, so an id of another length does not compile. The value goes to the database alone; a
// test that wants the radar code to react calls its handler as well, as Pulse does.
void Set(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
// Copies the bit pattern instead of converting the value, because markers and selector values
// travel as U32. 24.0f becomes 0x41C00000 here, where a cast would give 24.
U32 Bits(float f) {
  U32 u;
  std::memcpy(&u, &f, 4);
  return u;
}
// Hands bearing and ring straight to the drawing module, past the database. An m of 0 means the
// first marker, any other value the second. The row test calls T_RADAR_vSetupEblVrmMenus
// afterwards to have the entries rebuilt.
void Marker(U32 m, float e, float v) {
  T_RADAR_DRAW_vItemChanged(m == 0 ? FCID("CRE1") : FCID("CRE2"), Bits(e));
  T_RADAR_DRAW_vItemChanged(m == 0 ? FCID("CRV1") : FCID("CRV2"), Bits(v));
}

// The child reports through its exit status: 2 when the menu task does not start, 1 when a check
// in body failed, 0 otherwise. The parent turns any status but 0 into a failure of the test and
// prints what the child wrote.
void RunMenus(const std::function<void()>& body) {
  ChildResult r = TEST_RunInChild(
      [&] {
        if (!TEST_MENU_bStart()) _exit(2);
        // The tab and both hot menus are registered before T_RADAR_vInit and body run. The two
        // pairs of view and split are the keys under which Hot looks the menus up later.
        U_MENU_bRegisterTab(menu_text::Accessories, ACCESSORY_TAB_PRIORITY, nullptr, M_BASIC);
        U_MENU_bRegisterEvivereMenu(RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
        U_MENU_bRegisterEvivereMenu(RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
        Set("CCST", 3);
        Set("CVEW", RADAR_VIEW_PRIORITY);
        T_RADAR_vInit(FALSE);
        TEST_MENU_vSync();
        body();
        // _exit skips the flushing of stdio that a normal exit does, so without this line buffered
        // messages of failed checks would be lost. An ASSERT in body returns from body only, so
        // control still arrives here and HasFailure sees it.
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // A sanitizer report on stderr fails the case even if the child left with status 0.
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

// The titles of a list by its English name: a tab, a registered sub-menu or a floating menu.
std::string Titles(const char* name) {
  // Tabs are searched first, then sub-menus, then floating menus, and the first list of that name
  // wins. The sync comes before the snapshot is read, so callers can change a setting and ask for
  // titles at once.
  TEST_MENU_vSync();
  const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
  for (const T_MENU_LIST_SNAPSHOT& t : s.tabs)
    if (t.name != nullptr && strcmp(t.name[0], name) == 0) return TEST_MENU_Titles(t);
  // A slot counts only while it is marked as registered; its name alone does not make it a match.
  for (int k = 0; k < MENU_NUM_SUB_MENUS; k++)
    if (s.subMenuRegistered[k] && s.subMenus[k].name != nullptr && strcmp(s.subMenus[k].name[0], name) == 0)
      return TEST_MENU_Titles(s.subMenus[k]);
  for (const T_MENU_LIST_SNAPSHOT& f : s.floatingMenus)
    if (f.name != nullptr && strcmp(f.name[0], name) == 0) return TEST_MENU_Titles(f);
  // The dash stands for "no such list". Has finds none of the tested titles in it, so a negative
  // check also holds when the whole list is gone.
  return "-";
}
// A hot menu is identified by view and split together, since the full radar view and the radar
// pane beside the chart have a menu each. Null means that no slot carries the pair; HotTitles
// turns that into "-" and HotItem into a null item.
const T_MENU_LIST_SNAPSHOT* Hot(LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  TEST_MENU_vSync();
  const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
  for (int k = 0; k < MENU_NUM_HOT_MENUS; k++)
    if (s.hotView[k] == view && s.hotType[k] == split) return &s.hotMenus[k];
  return nullptr;
}
std::string HotTitles(LAYER_ID view = RADAR_VIEW_PRIORITY, SPLIT_WINDOW_TYPE split = SPLIT_FULL_WINDOW) {
  const T_MENU_LIST_SNAPSHOT* p = Hot(view, split);
  return p == nullptr ? "-" : TEST_MENU_Titles(*p);
}
const menu_item* HotItem(const char* title, LAYER_ID view = RADAR_VIEW_PRIORITY,
                         SPLIT_WINDOW_TYPE split = SPLIT_FULL_WINDOW) {
  const T_MENU_LIST_SNAPSHOT* p = Hot(view, split);
  if (p == nullptr) return nullptr;
  for (const menu_item& i : p->items)
    if (strcmp(i.pMenuTitle[0], title) == 0) return &i;
  return nullptr;
}
// The commas put around both sides make whole titles match, not parts of them: "Tune" is not found
// in "Auto Tune,Manual Tune", because ",Tune," does not occur there.
bool Has(const std::string& titles, const char* title) {
  return ("," + titles + ",").find("," + std::string(title) + ",") != std::string::npos;
}

// Stores the model before announcing it, so that the database and the handler's argument agree
// while the menus are built.
void Pulse(U32 model) {
  Set("SRMC", model);
  T_RADAR_vHandleNewData(FCID("SRMC"), model, TRUE);
}

TEST(RadarMenus, Model6OffersFourteenRangesAndNoManualTuneMainBangOrPark) {
  RunMenus([] {
    Pulse(RADAR_MODEL_PULSA_6);
    const std::string hot = HotTitles();
    EXPECT_EQ(hot, "Start Transmission,Start Timed Transmission,STC,Gain,FTC,Range,Create EBL/VRM1");
    EXPECT_EQ(HotTitles(RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW), hot) << "the same in view 57's radar pane";
    const menu_item* range = HotItem("Range");
    ASSERT_NE(range, nullptr);
    // An assertion rather than an expectation, because the next lines index the last of the 14
    // entries. The selector's values are the ranges as float bits, hence the comparison with
    // Bits(24.0f).
    ASSERT_EQ(range->parameters.selector.numberSelections, 14u);
    EXPECT_STREQ(range->parameters.selector.pSelectionList[13][0], "24nm");
    EXPECT_EQ(range->parameters.selector.pSelectionValueArray[13], Bits(24.0f));
    EXPECT_TRUE(Has(Titles("Accessories"), "Radar"));
    EXPECT_EQ(Titles("Radar"), "Transmission Time,Standby Time,Installation,Interference Rejection,Radar Colors,"
                               "Range Rings,Bearing Scale");
    EXPECT_EQ(Titles("Installation"), "Tune,Trigger Delay,Sector Blanking,Adjust Heading Line");
    EXPECT_EQ(Titles("Tune"), "Auto Tune");
    EXPECT_EQ(Titles("Trigger Delay"), "STC,Gain,FTC,Trigger Delay");
  });
}

TEST(RadarMenus, Model10OffersSeventeenRangesManualTuneMainBangAndPark) {
  RunMenus([] {
    Pulse(RADAR_MODEL_PULSA_10);
    const menu_item* range = HotItem("Range");
    ASSERT_NE(range, nullptr);
    ASSERT_EQ(range->parameters.selector.numberSelections, 17u);
    EXPECT_STREQ(range->parameters.selector.pSelectionList[16][0], "48nm");
    EXPECT_EQ(Titles("Installation"), "Tune,Trigger Delay,Main Bang Suppression,Sector Blanking,Adjust Heading Line,"
                                      "Park Antenna");
    EXPECT_EQ(Titles("Tune"), "Auto Tune,Manual Tune");
    EXPECT_EQ(Titles("Manual Tune"), "Fine,Coarse");
    EXPECT_EQ(Titles("Main Bang Suppression"), "STC,Gain,Main Bang Suppression");
    // The second model arrives in the same process, so the menus of model 10 must be replaced: the
    // selector shrinks from 17 ranges to 16 and "Park Antenna" goes, while the main bang entry
    // stays.
    Pulse(RADAR_MODEL_PULSA_14);
    EXPECT_EQ(HotItem("Range")->parameters.selector.numberSelections, 16u);
    EXPECT_FALSE(Has(Titles("Installation"), "Park Antenna")) << "model 14 parks no antenna";
    EXPECT_TRUE(Has(Titles("Installation"), "Main Bang Suppression"));
  });
}

TEST(RadarMenus, TimedTransmissionAtSetUpTurnsTransmissionOnAndOffersStop) {
  RunMenus([] {
    // Both items are stored before the model arrives, because it is the set-up started by Pulse
    // that must see timed transmission on and transmission off, and then write 1 to "CRXM".
    Set("CRXT", 1);
    Set("CRXM", 0);
    Pulse(RADAR_MODEL_PULSA_6);
    // Starts at 0 so that a fetch that leaves v untouched fails the check for 1.
    U32 v = 0;
    H_DATABASE_bFetchU32(FCID("CRXM"), &v, nullptr, nullptr);
    EXPECT_EQ(v, 1u);
    EXPECT_TRUE(Has(HotTitles(), "Stop Radar Transmission"));
    EXPECT_FALSE(Has(HotTitles(), "Start Transmission"));
    EXPECT_TRUE(Has(Titles("Accessories"), "Stop Radar Transmission"));
    // The toggle has to update two places, the hot menu and the Accessories tab; the start entry
    // comes back in the hot menu and the stop entry leaves both.
    T_RADAR_vToggleStopTransmission();
    EXPECT_TRUE(Has(HotTitles(), "Start Transmission"));
    EXPECT_FALSE(Has(HotTitles(), "Stop Radar Transmission"));
    EXPECT_FALSE(Has(Titles("Accessories"), "Stop Radar Transmission"));
  });
}

// The EBL/VRM entries, row by row, for the pulse and the CHIRP scanner.
TEST(RadarMenus, TheMarkerEntriesFollowThePlacedMarkers) {
  RunMenus([] {
    // b1 and b2 say which markers are placed; the two strings are the entries expected for each
    // scanner family. The families differ only in the row with marker 1 alone, where pulse offers
    // "Create EBL/VRM2" and CHIRP does not.
    struct Row {
      bool b1, b2;
      const char* pulse;
      const char* chirp;
    };
    const Row rows[] = {
        {false, false, "Create EBL/VRM1", "Create EBL/VRM1"},
        {false, true, "Create EBL/VRM1,Edit EBL/VRM,Delete EBL/VRM", "Create EBL/VRM1,Edit EBL/VRM,Delete EBL/VRM"},
        {true, false, "Create EBL/VRM2,Edit EBL/VRM,Delete EBL/VRM", "Edit EBL/VRM,Delete EBL/VRM"},
        {true, true, "Edit EBL/VRM,Delete EBL/VRM", "Edit EBL/VRM,Delete EBL/VRM"},
    };
    // Picks the marker entries out of the whole hot menu in a fixed order, so the other entries
    // and their positions do not affect the comparison.
    auto markers = [] {
      std::string out;
      for (const char* t : {"Create EBL/VRM1", "Create EBL/VRM2", "Edit EBL/VRM", "Delete EBL/VRM"})
        if (Has(HotTitles(), t)) out += std::string(out.empty() ? "" : ",") + t;
      return out;
    };
    for (U32 model : {RADAR_MODEL_PULSA_6, RADAR_MODEL_CHIRP}) {
      T_RADAR_DRAW_vSetState(RADAR_STATE_ACTIVE, model);
      for (const Row& r : rows) {
        Marker(0, r.b1 ? 10.0f : RADAR_MARKER_NOT_PLACED, r.b1 ? 1.0f : RADAR_MARKER_NOT_PLACED);
        Marker(1, r.b2 ? 20.0f : RADAR_MARKER_NOT_PLACED, r.b2 ? 2.0f : RADAR_MARKER_NOT_PLACED);
        // The rebuild is asked for after both markers are set, so no row is judged on a
        // half-changed state.
        T_RADAR_vSetupEblVrmMenus();
        EXPECT_EQ(markers(), model == RADAR_MODEL_CHIRP ? r.chirp : r.pulse) << model << " " << r.b1 << r.b2;
        const menu_item* edit = HotItem("Edit EBL/VRM", RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
        // Only with both markers placed does the user have to choose one, so only then are the two
        // choices checked, here in the split view's menu.
        if (r.b1 && r.b2) {
          ASSERT_NE(edit, nullptr);
          EXPECT_EQ(edit->parameters.actionList.numberChoices, 2u) << "a list with the choices 1 and 2";
          EXPECT_STREQ(edit->parameters.actionList.pActionListChoices[1][0], "2");
        }
      }
    }
    // Deleting a marker rebuilds the entries.
    T_RADAR_DRAW_vSetState(RADAR_STATE_ACTIVE, RADAR_MODEL_PULSA_6);
    Set("CVEW", RADAR_VIEW_PRIORITY);
    // The last row of the loop left both markers placed. Deleting the second leaves marker 1
    // alone, which for the pulse model set above is the third row of the table, and no explicit
    // rebuild is called for.
    T_RADAR_vHandleDeleteEblVrm2();
    EXPECT_EQ(markers(), "Create EBL/VRM2,Edit EBL/VRM,Delete EBL/VRM");
  });
}

TEST(RadarMenus, ChirpTreeAndFloatingMenus) {
  RunMenus([] {
    T_RADAR_DRAW_vSetState(RADAR_STATE_READY, RADAR_MODEL_CHIRP);
    Set("SRMO", 2);
    T_RADAR_vSetupChirpAccessoryMenu(TRUE);
    EXPECT_EQ(Titles("Radar"), "Timed Transmit,Transmit Cycles,Standby Time,Interference Rejection,Adjust Heading Line");
    T_RADAR_vSetupChirpAccessoryMenu(FALSE);
    EXPECT_FALSE(Has(Titles("Accessories"), "Radar"));
    // "SMSU" is read when the tree is built, so it is set while the tree is removed. The rebuilt
    // tree keeps the five ordinary entries and adds seven more.
    Set("SMSU", 1);
    T_RADAR_vSetupChirpAccessoryMenu(TRUE);
    EXPECT_EQ(Titles("Radar"), "Timed Transmit,Transmit Cycles,Standby Time,Interference Rejection,Adjust Heading Line,"
                               "Radar Recording,Setup Telnet To Radar,Write Product Code Yv,Write Product Code RYM,"
                               "Read NVM,Set Ip Static,Set Ip DHCP");
    T_RADAR_vSettingsEvivereMenu();
    EXPECT_EQ(Titles("Offshore"), "Gain,Color Gain,Sea,Rain") << "titled with the preset mode";
    T_RADAR_vPresentationEvivereMenu();
    EXPECT_EQ(Titles("Presentation"), "Color Palette,Range Rings,Bearing Scale,Heading Vector,Gain Gauge");
    // The view is looked up when the floating menu is built, so the menu has to be requested again
    // after the change.
    Set("CVEW", RADAR_PLUS_CHART_VIEW_PRIORITY);
    T_RADAR_vPresentationEvivereMenu();
    EXPECT_EQ(Titles("Presentation"), "Color Palette,Range Rings,Bearing Scale,Heading Vector")
        << "no gain gauge outside the full radar view";
  });
}

TEST(RadarMenus, TheChirpHotMenuAppearsAtReadyAndTheSelectorWithTransmission) {
  RunMenus([] {
    T_RADAR_DRAW_vSetState(RADAR_STATE_ACTIVE, RADAR_MODEL_CHIRP);
    Marker(0, 10.0f, 1.0f);
    T_RADAR_vSetupChirpMenus();
    // The view task's state: below ready only the removal.
    EXPECT_FALSE(Has(HotTitles(), "Mode"));
    Set("SRMC", RADAR_MODEL_CHIRP);
    // The order matters: the earlier connection is announced before the model, and the scanner
    // state last. Sleep holds the menus back, and the change to transmitting alone brings them up.
    T_RADAR_vHandleNewData(FCID("SRCX"), 1, TRUE);  // a CHIRP scanner that has been connected before
    T_RADAR_vHandleNewData(FCID("SRMC"), RADAR_MODEL_CHIRP, TRUE);
    T_RADAR_vHandleNewData(FCID("CRSE"), QUANTUM_MODE_SLEEP, TRUE);
    EXPECT_FALSE(Has(HotTitles(), "Mode")) << "asleep: no CHIRP menus";
    T_RADAR_vHandleNewData(FCID("CRSE"), QUANTUM_MODE_TRANSMITTING, TRUE);  // the menus follow by themselves
    EXPECT_TRUE(Has(Titles("Radar"), "Timed Transmit"));
    // The edit and delete entries are there because marker 1 was placed at the start of the test.
    EXPECT_EQ(HotTitles(), "Radar,Settings,Mode,Range,Edit EBL/VRM,Delete EBL/VRM,Presentation")
        << "no Create EBL/VRM2 on the CHIRP scanner";
    EXPECT_EQ(HotItem("Range")->parameters.selector.numberSelections, 16u);
  });
}

TEST(RadarMenus, AisOverlayOnceAisIsConnectedAndThePositionKnown) {
  RunMenus([] {
    Pulse(RADAR_MODEL_PULSA_6);
    // The overlay needs the connection and the position together. The three calls try connection
    // alone, position alone and then both, so neither condition can be dropped unnoticed.
    T_RADAR_vAisMenuCheck(TRUE);
    EXPECT_FALSE(Has(Titles("Radar"), "Ais Overlay")) << "no position";
    H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 5000000, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID("ILON"), 1000, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
    T_RADAR_vAisMenuCheck(FALSE);
    EXPECT_FALSE(Has(Titles("Radar"), "Ais Overlay")) << "AIS not connected";
    T_RADAR_vAisMenuCheck(TRUE);
    EXPECT_TRUE(Has(Titles("Radar"), "Ais Overlay"));
    // A set sector swaps the entries of "Installation".
    Set("SRSB", 10);
    Set("SRSE", 20);
    // Only the end of the sector is announced, so its start must already be in the database when
    // the handler runs.
    T_RADAR_vHandleNewData(FCID("SRSE"), 20, TRUE);
    EXPECT_TRUE(Has(Titles("Installation"), "Clear Blank Sector"));
    EXPECT_FALSE(Has(Titles("Installation"), "Sector Blanking"));
  });
}

}  // namespace
