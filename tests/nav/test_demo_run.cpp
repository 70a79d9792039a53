// The unit as scripts/run starts it for a person trying it (the demonstration files, the board's
// own copies of the demonstration cards in both slots, the navigation demonstration), driven by
// keys chosen from what the "menu dump" and "navmgr" verbs show:
// - the Chart tab offers "Map Source" once the cards are in;
// - route R travelled from the data manager, then GO TO, "Cancel Navigation" and its
//   confirmation: the "Save Current Route" question is what the keys answer (the dump's active
//   line), and No ends the navigation;
// - inside group G of the data manager, LEFT goes back up to Home with G highlighted, and EXIT
//   from the list leaves the manager open on its lower bar.
// - the vendor card's pilot-book pages bring the home page, and the "Views" tab offers the chart
//   and pilot-book view;
// - on the chart view, INFO's "Chart Info" menu offers "Biteplanner": the lake card's one lake in
//   its lake list, and the prediction menu of that lake once chosen;
// - with the 360 transducer chosen ("SSTS" 16, as scripts/run --transducer 360 does), holding
//   VIEW opens the "Views" menu, whose "Sonar" list takes the keys to "360 View": the view shows
//   and stays; switched off there (POWER held: status 10, the log saying it switched off) and
//   on again, the unit comes back to it;
// - every block pool is back within one block once the prediction menu closed, and once the data
//   manager closed;
// - GO TO held starts a man-overboard navigation; "Cancel MOB Navigation" in the hot menu and
//   Yes to its question end it, and the hot menu stays open with its whole list.
// Every wait has a deadline.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/menu_walk.h"
#include "support/nav_manager_run.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

// The board scripts/run gives the unit, from the build the unit's program is in.
bool s_bDemoBoard(const std::string& board) {
  const std::string build = std::filesystem::path(TEST_UnitBinary()).parent_path().string();
  const ChildResult r = TEST_RunProgram(
      {"/bin/bash", std::string(TOLVIN_SOURCE_DIR) + "/scripts/demo-board", build, "--nav-demo"},
      {"TOLVIN_BOARD=" + board, "PATH=/usr/bin:/bin"}, 120000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return r.status == 0;
}

// How often text is in out.
int s_count(const std::string& out, const std::string& text) {
  int n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) n++;
  return n;
}

// Rows of the top 300 of a snapshot that the hot menu's body crosses (a run of its fill at
// least 300 pixels wide): the list form's rows reach down the screen, the one-row form stays
// within its top 80 rows.
int s_hotMenuBodyRows(const TestPng& s) {
  constexpr COLOR BODY = 0x5ACB;  // colour-table entry 237 as the unit starts
  int rows = 0;
  for (U32 y = 599 - 300; y < 599 - 100; y++) rows += s.run(BODY, y) >= 300;
  return rows;
}

}  // namespace

TEST(DemoRun, WhatAPersonTryingTheUnitFinds) {
  const std::string board = TEST_FreshBoard("-demo");
  ASSERT_TRUE(s_bDemoBoard(board));
  for (const char* card : {"lake", "demo"}) ASSERT_TRUE(std::filesystem::is_directory(board + "/cards/" + card)) << card;
  const std::string script = board + ".run.ctl";
  std::ofstream(script) << TEST_SimulatorScript() << "sd insert 1 " << board << "/cards/demo\nsd insert 0 " << board
                        << "/cards/lake\n";
  TestUnit unit(board, {},
                {"TOLVIN_SCRIPT=" + script, "TOLVIN_RADAR_MASTER=1",
                 "TOLVIN_SONAR_SCENE=" + std::string(TOLVIN_SOURCE_DIR) + "/assets/sonar/lake.scene"},
                900000);
  ASSERT_TRUE(unit.WaitForControl()) << unit.Tail();
  ASSERT_TRUE(TEST_WaitFor("the start and both cards", [&] {
    return unit.Item("SQCD").u32 == 1 && unit.Item("CSD0").u32 == 1 && unit.Item("CSD1").u32 == 1;
  }, 600000)) << unit.Tail();
  ASSERT_TRUE(unit.Control("await log 300000 T_NAV_vHandleGPSDetected: GPS detected"));
  ASSERT_TRUE(TEST_WaitFor("the GPS", [&] { return unit.Item("INIP").valid; }, 300000)) << unit.Tail();

  const std::string dump = board + "/menus.txt";
  TestMenuWalk walk(unit, dump);
  // The Chart tab's "Map Source" row.
  ASSERT_TRUE(TEST_WaitFor("Map Source", [&] {
    walk.Active();
    return TEST_ReadFile(dump).find("\tChart\t231\tselection_box\tSCSL\tMap Source\n") != std::string::npos;
  }, 120000)) << TEST_ReadFile(dump);

  // Route R travelled forward from the data manager.
  ManagerDriver mgr(unit, board + "/navmgr.txt");
  const auto openManager = [&] {
    ASSERT_TRUE(walk.ToMainRow("Nav", "Waypoints, Routes, Tracks")) << walk.Path() << unit.Tail();
    ASSERT_TRUE(TEST_WaitFor("the manager", [&] {
      unit.Control("key tap RIGHT");
      return TEST_WaitFor([&] { return unit.Item("CMNU").u32 == 13; }, 3000);
    }, 60000)) << walk.Path() << unit.Tail();
  };
  openManager();
  ASSERT_TRUE(mgr.Drive([](const MgrView& v) -> std::string {
    if (v.state == 0) return "";
    if (!v.menu.empty()) return TEST_MgrMenuKey(v, {"Travel", "Forward"});
    return TEST_MgrRowKey(v, "R");
  })) << mgr.Keys() << "\n" << mgr.Look().raw;
  ASSERT_TRUE(TEST_WaitFor("the navigation", [&] { return unit.Item("INIP").u32 == 1; }, 60000)) << unit.Tail();

  // GO TO, "Cancel Navigation", its confirmation: the question holds the keys. Between the
  // confirmation and the question no menu shows: the walk stops at the Yes and waits for the
  // question (a GO TO pressed meanwhile would cancel again and answer the question).
  std::vector<std::string> last;
  bool confirmed = false;
  ASSERT_TRUE(walk.Walk([&](const std::vector<std::string>& a) -> std::string {
    last = a;
    if (confirmed || (a.size() >= 2 && a[1] == "question")) return "";
    if (a.size() >= 4 && a[1] == "confirm" && a[3] == "Cancel Navigation") {
      confirmed = true;
      return "RIGHT";  // Yes to "Confirm:"
    }
    if (a.size() < 4 || a[1] != "floating" || a[2] != "Go To") return a.size() >= 2 && a[1] == "none" ? "GOTO" : "EXIT";
    return a[3] == "Cancel Navigation" ? "RIGHT" : "UP";
  }, 60)) << walk.Path();
  ASSERT_TRUE(TEST_WaitFor("the question", [&] {
    last = walk.Active();
    return last.size() >= 2 && last[1] == "question";
  }, 60000)) << walk.Path();
  ASSERT_GE(last.size(), 4u) << walk.Path();
  EXPECT_EQ(last[2], "Save Current Route") << walk.Path();
  // No: the navigation ends and no menu is left open.
  ASSERT_TRUE(unit.Control("key tap LEFT"));
  EXPECT_TRUE(TEST_WaitFor("the end of the navigation", [&] { return unit.Item("INIP").u32 == 0; }, 60000))
      << unit.Tail();
  EXPECT_TRUE(TEST_WaitFor("no question", [&] {
    const std::vector<std::string> a = walk.Active();
    return a.size() >= 2 && a[1] != "question";
  }, 60000)) << walk.Path();

  // Inside group G: LEFT goes back up to Home with G highlighted; EXIT leaves the list for the
  // lower bar, the manager still open.
  ASSERT_TRUE(walk.CloseMenus()) << walk.Path();
  openManager();
  const auto intoGroupAndBack = [&] {
    ASSERT_TRUE(mgr.Drive([](const MgrView& v) -> std::string {
      if (v.path.find('G') != std::string::npos && v.state == 1) return "";
      if (!v.menu.empty()) return TEST_MgrMenuKey(v, {"Open"});
      return TEST_MgrRowKey(v, "G");
    })) << mgr.Keys() << "\n" << mgr.Look().raw;
    const MgrView inG = mgr.Look();
    EXPECT_EQ(inG.rows.count("F") + inG.rows.count("H"), 2u) << inG.raw;
    ASSERT_TRUE(mgr.Drive([](const MgrView& v) -> std::string {
      if (v.rows.count("G") != 0) return "";
      return v.state == 1 && v.high >= 0 ? "LEFT" : "DOWN";
    }, 10)) << mgr.Keys() << "\n" << mgr.Look().raw;
  };
  intoGroupAndBack();
  if (::testing::Test::HasFatalFailure()) return;
  const MgrView home = mgr.Look();
  ASSERT_GE(home.high, 0) << home.raw;
  ASSERT_LT(static_cast<size_t>(home.high), home.order.size()) << home.raw;
  EXPECT_EQ(home.order[static_cast<size_t>(home.high)], "G") << home.raw;
  ASSERT_TRUE(unit.Control("key tap EXIT"));
  EXPECT_TRUE(TEST_WaitFor("the lower bar", [&] {
    const MgrView v = mgr.Look();
    return v.ok && v.state == 2;
  }, 30000)) << mgr.Look().raw;
  EXPECT_EQ(unit.Item("CMNU").u32, 13u);

  // The pilot book of the vendor card.
  EXPECT_TRUE(TEST_WaitFor("the pilot book's home page", [&] { return unit.Item("IPPB").u32 == 1; }, 60000))
      << unit.Tail();
  EXPECT_NE(TEST_ReadFile(dump).find("\tViews\t50\tselection_box\tSVCH\tChart/Pilot Book View\n"), std::string::npos)
      << TEST_ReadFile(dump);

  // The manager once more, now that the openings above made what it keeps for good: into G and
  // back, then closed; every pool is back within one block of what it held before it opened.
  const auto managerClosed = [&] {
    return TEST_WaitFor("the manager closed", [&] {
      const MgrView v = mgr.Look();
      return v.ok && v.state == 0;
    }, 30000);
  };
  ASSERT_TRUE(walk.CloseMenus()) << walk.Path();
  ASSERT_TRUE(managerClosed()) << mgr.Look().raw;
  const std::map<int, int> poolsBeforeManager = TEST_PoolFree(unit, board + "/mem-manager-before.txt");
  openManager();
  intoGroupAndBack();
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(walk.CloseMenus()) << walk.Path();
  ASSERT_TRUE(managerClosed()) << mgr.Look().raw;
  std::string managerShort;
  EXPECT_TRUE(TEST_WaitFor("the pools back after the manager", [&] {
    managerShort = TEST_PoolsShort(poolsBeforeManager, TEST_PoolFree(unit, board + "/mem-manager-after.txt"));
    return managerShort.empty();
  }, 60000)) << managerShort;

  // The fishing-area prediction of the lake card: the chart view from the "Views" menu, INFO's
  // "Chart Info" menu offers "Biteplanner", its lake list holds the card's one lake, and choosing
  // it loads the lake's cells and opens its prediction menu.
  ASSERT_TRUE(walk.CloseMenus()) << walk.Path();
  bool chartView = false;
  ASSERT_TRUE(walk.Walk([&](const std::vector<std::string>& a) -> std::string {
    if (chartView) return "";
    if (a.size() >= 2 && a[1] == "none") return "VIEW 1500";
    if (a.size() < 4) return "EXIT";
    if (a[1] == "hot" && a[2].rfind("351/", 0) == 0) return a[3] == "Chart" ? "RIGHT" : "DOWN";
    if (a[1] == "sub" && a[2] == "Chart") {
      chartView = a[3] == "Chart View";
      return chartView ? "RIGHT" : "UP";
    }
    return "EXIT";
  }, 60)) << walk.Path();
  ASSERT_TRUE(TEST_WaitFor("the chart view", [&] { return unit.Item("CVEW").u32 == 40; }, 60000)) << walk.Path();
  const std::map<int, int> poolsBefore = TEST_PoolFree(unit, board + "/mem-before.txt");
  const auto prediction = [&](int round) {
    bool chosenLakes = false;
    ASSERT_TRUE(walk.Walk([&](const std::vector<std::string>& a) -> std::string {
      if (chosenLakes) return "";
      if (a.size() >= 2 && a[1] == "none") return "INFO";
      if (a.size() < 4 || a[1] != "info" || a[2] != "Chart Info") return "EXIT";
      chosenLakes = a[3] == "Biteplanner";
      return chosenLakes ? "RIGHT" : "DOWN";
    }, 30)) << walk.Path();
    // The lake list opens as the menu closes (the host control names it as the dialog that holds
    // the keys): its sort bar, then "Lake Tolvin". With the lake loaded by an earlier opening,
    // the prediction menu opens at once.
    ASSERT_TRUE(TEST_WaitFor("the lake list", [&] {
      const std::vector<std::string> a = walk.Active();
      return (a.size() >= 3 && a[1] == "dialog" && a[2] == "Select Lake") || (a.size() >= 2 && a[1] == "biteplanner");
    }, 60000)) << walk.Path();
    // DOWN onto the lake and RIGHT; a list that opens on the lake (or wraps DOWN to its sort bar)
    // takes the keys again.
    ASSERT_TRUE(TEST_WaitFor("the prediction menu", [&] {
      unit.Control("key tap DOWN\nkey tap RIGHT");
      return TEST_WaitFor([&] {
        return s_count(unit.Output(), "T_BITEPLANNER_vSetupBiteplannerMenu: register NAV_BITEPLANNER_LAYER") >= round;
      }, 15000);
    }, 120000)) << unit.Tail();
    if (round == 1) {
      EXPECT_EQ(TEST_Snap(unit, board + "/prediction.png").width, 1024u);
    }
    // EXIT closes it.
    ASSERT_TRUE(TEST_WaitFor("the prediction menu closed", [&] {
      unit.Control("key tap EXIT");
      return TEST_WaitFor([&] {
        return s_count(unit.Output(), "T_BITEPLANNER_vCloseMenu: unregister NAV_BITEPLANNER_LAYER") >= round;
      }, 3000);
    }, 60000)) << unit.Tail();
    ASSERT_TRUE(walk.CloseMenus()) << walk.Path();
  };
  // Every pool back within one block once it closed: the 1,024-byte pool at once (the menu's
  // items once emptied it and kept it empty); every pool after a second opening as after the
  // first (the first loads the lake, which stays loaded).
  prediction(1);
  if (::testing::Test::HasFatalFailure()) return;
  std::map<int, int> poolsFirst;
  std::string poolsShort;
  EXPECT_TRUE(TEST_WaitFor("the 1,024-byte pool back", [&] {
    poolsFirst = TEST_PoolFree(unit, board + "/mem-first.txt");
    return poolsFirst.count(1040) != 0 && poolsBefore.count(1040) != 0 && poolsFirst[1040] >= poolsBefore.at(1040) - 1;
  }, 60000)) << TEST_ReadFile(board + "/mem-before.txt") << TEST_ReadFile(board + "/mem-first.txt");
  prediction(2);
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_TRUE(TEST_WaitFor("the pools back", [&] {
    poolsShort = TEST_PoolsShort(poolsFirst, TEST_PoolFree(unit, board + "/mem-after.txt"));
    return poolsShort.empty();
  }, 60000)) << poolsShort;

  // Man overboard (GO TO held), then "Cancel MOB Navigation" in the hot menu and Yes to its
  // question: the navigation ends, the item leaves the hot menu, and the menu stays open with its
  // whole list (it once shrank to its one highlighted row).
  ASSERT_TRUE(unit.Control("key tap GOTO 3000"));
  ASSERT_TRUE(TEST_WaitFor("the man-overboard navigation", [&] {
    walk.Active();
    return TEST_ReadFile(dump).find("\tCancel MOB Navigation\n") != std::string::npos;
  }, 60000)) << unit.Tail();
  bool onCancel = false;
  ASSERT_TRUE(walk.Walk([&](const std::vector<std::string>& a) -> std::string {
    if (onCancel) return "";
    if (a.size() >= 2 && a[1] == "none") return "MENU";
    if (a.size() < 4 || a[1] != "hot") return "EXIT";
    onCancel = a[3] == "Cancel MOB Navigation";
    return onCancel ? "" : "DOWN";
  }, 30)) << walk.Path();
  ASSERT_TRUE(TEST_WaitFor("the question answered", [&] {
    unit.Control("key tap RIGHT");
    return TEST_WaitFor([&] {
      walk.Active();
      return TEST_ReadFile(dump).find("\tCancel MOB Navigation\n") == std::string::npos;
    }, 3000);
  }, 60000)) << walk.Path() << unit.Tail();
  const std::vector<std::string> afterCancel = walk.Active();
  ASSERT_GE(afterCancel.size(), 2u);
  EXPECT_EQ(afterCancel[1], "hot") << walk.Path();
  EXPECT_GE(s_hotMenuBodyRows(TEST_Snap(unit, board + "/hot_after_question.png")), 60)
      << board << "/hot_after_question.png";

  // The 360 transducer, reached through the "Views" menu of a held VIEW.
  ASSERT_TRUE(walk.CloseMenus()) << walk.Path();
  ASSERT_TRUE(unit.Control("item set SSTS 16"));
  ASSERT_TRUE(TEST_WaitFor("the 360 transducer", [&] { return unit.Item("SSTS").u32 == 16; }, 60000)) << unit.Tail();
  bool chosen = false;
  ASSERT_TRUE(walk.Walk([&](const std::vector<std::string>& a) -> std::string {
    if (chosen) return "";
    if (a.size() >= 2 && a[1] == "none") return "VIEW 1500";
    if (a.size() < 4) return "EXIT";
    if (a[1] == "hot" && a[2].rfind("351/", 0) == 0) return a[3] == "Sonar" ? "RIGHT" : "UP";
    if (a[1] == "sub" && a[2] == "Sonar") {
      chosen = a[3] == "360 View";
      return chosen ? "RIGHT" : "DOWN";
    }
    return "EXIT";
  }, 60)) << walk.Path();
  EXPECT_TRUE(TEST_WaitFor("the 360 view", [&] { return unit.Item("CVEW").u32 == 24; }, 60000)) << walk.Path();
  // A frame drawn since: a view without its layer would have been replaced by then.
  EXPECT_EQ(TEST_Snap(unit, board + "/sweep.png").width, 1024u);
  EXPECT_EQ(unit.Item("CVEW").u32, 24u);

  // Switched off on the 360 view (POWER held) and on again: the start steps over the view while
  // its layer is not there yet, and takes it back once it registers.
  ASSERT_TRUE(unit.Control("key down POWER\nwait 4000\nkey up POWER"));
  ASSERT_TRUE(TEST_WaitFor("the switch-off", [&] {
    return unit.Output().find("T_KEYBOARD_vShutdown: power down") != std::string::npos &&
           unit.Output().find("status 10") != std::string::npos;
  }, 120000)) << unit.Tail();
  EXPECT_EQ(unit.Stop(), 10);
  // Its log tells the switch-off from a crash.
  EXPECT_NE(unit.Result().out.find(" switched off: power down (status 10)\r\n"), std::string::npos) << unit.Tail();
  EXPECT_EQ(unit.Result().out.find("after a fatal error"), std::string::npos) << unit.Tail();
  EXPECT_EQ(TEST_FailedScriptSteps(unit.Result().out), "") << unit.Tail();
  TestUnit again(board, {},
                 {"TOLVIN_SCRIPT=" + script, "TOLVIN_RADAR_MASTER=1",
                  "TOLVIN_SONAR_SCENE=" + std::string(TOLVIN_SOURCE_DIR) + "/assets/sonar/lake.scene"},
                 900000);
  ASSERT_TRUE(again.WaitForControl()) << again.Tail();
  ASSERT_TRUE(again.Control("await log 300000 T_NAV_vHandleGPSDetected: GPS detected"));
  ASSERT_TRUE(TEST_WaitFor("the GPS after the restart", [&] { return again.Item("INIP").valid; }, 300000))
      << again.Tail();
  EXPECT_TRUE(TEST_WaitFor("the 360 view back", [&] { return again.Item("CVEW").u32 == 24; }, 60000))
      << again.Tail();
  EXPECT_EQ(TEST_Snap(again, board + "/sweep_again.png").width, 1024u);
  // The sonar's sources may still settle on the restarted unit and register its views anew, the
  // view list stepping over the 360 view for a moment: the view is awaited back once more.
  EXPECT_TRUE(TEST_WaitFor("the 360 view after the snapshot", [&] { return again.Item("CVEW").u32 == 24; }, 60000))
      << again.Tail();
  EXPECT_EQ(again.Stop(), 2);
  EXPECT_EQ(TEST_FailedScriptSteps(again.Result().out), "") << again.Tail();
}
