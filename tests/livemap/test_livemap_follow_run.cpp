// The running unit in the simulator with its built-in world chart: the live chart shows the
// simulator's survey around the boat and the simulator's own trolling motor is linked ("Vectro
// Navigation" on). The cursor goes west over the surveyed water until Go To offers "Follow the
// Contour" for a live-chart contour; its menu offers both directions, and "Navigate to Start"
// hands a section of at most 60 points to the motor, which then navigates it. With the lake
// level far below the surveyed depths, a new contour offset is handed over and its depth check
// raises the shallow-path alarm (the depth alarm's tone).
// Every menu step is chosen from the `menu dump` line of the open menu.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/menu_walk.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPhaseMs = 300000;

float s_fBits(const TestItem& item) {
  float f = 0;
  std::memcpy(&f, &item.u32, sizeof f);
  return f;
}

std::string s_FloatBits(float f) {
  U32 u = 0;
  std::memcpy(&u, &f, sizeof u);
  return std::to_string(u);
}

// The first line of text at or after from that holds what; "" when none.
std::string s_LineAfter(const std::string& text, size_t from, const std::string& what) {
  const size_t at = text.find(what, from);
  if (at == std::string::npos) return "";
  const size_t end = text.find('\n', at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(LivemapFollowRun, GoToFollowsALiveChartContourAndTheOffsetsDepthCheckRaisesTheShallowPathAlarm) {
  const std::string board = TEST_FreshBoard("-livemap-follow");
  ASSERT_TRUE(TEST_InstallBaseMap(board));
  std::unique_ptr<TestUnit> unit = TEST_StartPlainSimulator(board, 900000);
  // The simulator's own motor, linked at the run state, may navigate once "Vectro Navigation"
  // is on; the chart views exist once the GPS is detected.
  ASSERT_TRUE(unit->Control("await item IPUF = 1 300000\nitem set SINE 1\n"
                            "await log 300000 T_NAV_vHandleGPSDetected: GPS detected"));
  // A fresh board starts in the default view (53) once the sonar views are registered; until
  // then the view list stands in a view it stepped on to, and the start view replaces that view
  // when it comes, even the chart view chosen here: the chart view is chosen after it.
  ASSERT_TRUE(TEST_WaitFor("the start view", [&] { return unit->Item("CVEW", kPhaseMs).u32 == 53; }, kPhaseMs))
      << unit->Tail();
  ASSERT_TRUE(TEST_WaitFor("the chart view", [&] {
    unit->Control("view 40");
    const TestItem view = unit->Item("CVEW", kPhaseMs);
    return view.valid && view.u32 == 40;
  }, kPhaseMs)) << TEST_Ending(unit->Result());
  ASSERT_TRUE(TEST_WaitFor("navigation allowed", [&] {
    const TestItem ne = unit->Item("IPNE", kPhaseMs);
    return ne.valid && ne.u32 == 1;
  }, kPhaseMs)) << unit->Tail();

  TestMenuWalk walk(*unit, board + "/menu.txt");
  ASSERT_TRUE(walk.CloseMenus()) << walk.Path();
  // Closer views until a cursor step is a few metres (the survey lies within some 100 m of the
  // boat, most of it west of it).
  for (int i = 0; i < 12; i++) {
    const TestItem range = unit->Item("SNCS", kPhaseMs);
    ASSERT_TRUE(range.valid) << range.text;
    if (range.u32 <= 9) break;
    unit->Control("key tap ZOOM_IN");
    TEST_WaitFor([&] { return unit->Item("SNCS", kPhaseMs).u32 < range.u32; }, 20000);
  }
  const TestItem boatLon = unit->Item("ILND", kPhaseMs);
  ASSERT_TRUE(boatLon.valid);

  // West a step at a time until Go To offers the contour.
  const std::string dumpPath = board + "/rows.txt";
  const auto dump = [&] {
    unlink(dumpPath.c_str());
    if (!unit->Control("menu dump " + dumpPath) || !TEST_WaitFor([&] { return fs::exists(dumpPath); }, 30000))
      return std::string();
    return TEST_ReadFile(dumpPath);
  };
  bool offered = false;
  float cursorLon = s_fBits(boatLon);
  for (int step = 0; step < 80 && !offered; step++) {
    ASSERT_TRUE(walk.CloseMenus()) << walk.Path();
    const float before = cursorLon;
    unit->Control("key tap LEFT");
    TEST_WaitFor([&] { return (cursorLon = s_fBits(unit->Item("ICND", kPhaseMs))) < before; }, 20000);
    ASSERT_GT(cursorLon, s_fBits(boatLon) - 0.003f) << "no live-chart contour within 170 m west of the boat";
    unit->Control("key tap GOTO");
    ASSERT_TRUE(TEST_WaitFor("Go To", [&] {
      const std::vector<std::string> f = walk.Active();
      return f.size() >= 3 && f[1] == "floating" && f[2] == "Go To";
    }, 30000)) << walk.Path();
    offered = dump().find("floating\tGo To\t") != std::string::npos &&
              TEST_ReadFile(dumpPath).find("\taction\t-\tFollow the Contour\n") != std::string::npos;
  }
  ASSERT_TRUE(offered);

  // "Follow the Contour": both directions and the offset.
  ASSERT_TRUE(walk.Walk([](const std::vector<std::string>& f) -> std::string {
    if (f.size() < 4 || f[1] != "floating") return "EXIT";
    if (f[2] == "Follow the Contour") return "";
    if (f[2] != "Go To") return "EXIT";
    return f[3] == "Follow the Contour" ? "RIGHT" : "DOWN";
  })) << walk.Path();
  const std::string rows = dump();
  EXPECT_NE(rows.find("\tNavigate to Start\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("\tNavigate to End\n"), std::string::npos) << rows;
  EXPECT_NE(rows.find("\tContour Offset\n"), std::string::npos) << rows;

  // "Navigate to Start": the first section goes to the motor, which navigates the contour.
  const size_t logFrom = unit->Output().size();
  ASSERT_TRUE(walk.Walk([](const std::vector<std::string>& f) -> std::string {
    if (f.size() >= 2 && f[1] == "none") return "";
    if (f.size() < 4 || f[1] != "floating" || f[2] != "Follow the Contour") return "EXIT";
    return f[3] == "Navigate to Start" ? "RIGHT" : "UP";
  })) << walk.Path();
  EXPECT_TRUE(TEST_WaitFor("the motor navigating the contour", [&] {
    const TestItem no = unit->Item("IPNO", kPhaseMs);
    return no.valid && no.u32 == 1;
  }, kPhaseMs)) << unit->Tail();
  std::string start;
  ASSERT_TRUE(TEST_WaitFor("the section", [&] {
    return !(start = s_LineAfter(unit->Output(), logFrom, "FTC: side 1, ")).empty();
  }, kPhaseMs)) << unit->Tail();
  int points = 0;
  ASSERT_EQ(std::sscanf(start.c_str(), "FTC: side 1, %d points", &points), 1) << start;
  EXPECT_GT(points, 2) << start;
  EXPECT_LE(points, 60) << start;
  // The surveyed water is 15 m deep and more: no alarm for the first section.
  const std::string firstCheck = s_LineAfter(unit->Output(), logFrom, "FTC: live-chart path ");
  EXPECT_NE(firstCheck.find("shallow-path alarm off"), std::string::npos) << firstCheck;

  // The lake level 20 m down, then a contour offset of 2 m: the offset section is handed over
  // after its depth check, which now sounds the alarm.
  const size_t offsetFrom = unit->Output().size();
  const size_t tonesFrom = TEST_ReadFile(board + "/host/buzzer.log").size();
  ASSERT_TRUE(unit->Control("item set SCLO " + s_FloatBits(-20.0f)));
  ASSERT_TRUE(TEST_WaitFor("the lake level", [&] { return s_fBits(unit->Item("SCLO", kPhaseMs)) == -20.0f; }, kPhaseMs));
  ASSERT_TRUE(unit->Control("item set IPFO " + s_FloatBits(2.0f)));
  std::string handOver;
  EXPECT_TRUE(TEST_WaitFor("the offset handed over", [&] {
    return !(handOver = s_LineAfter(unit->Output(), offsetFrom, "offset points to the motor")).empty();
  }, kPhaseMs)) << unit->Tail();
  const std::string check = s_LineAfter(unit->Output(), offsetFrom, "FTC: live-chart path ");
  EXPECT_NE(check.find("shallow-path alarm on"), std::string::npos) << check;
  // The offset moved the path towards deeper water.
  double depth0 = 0, depth1 = 0;
  ASSERT_EQ(std::sscanf(firstCheck.c_str(), "FTC: live-chart path %lf m", &depth0), 1) << firstCheck;
  ASSERT_EQ(std::sscanf(check.c_str(), "FTC: live-chart path %lf m", &depth1), 1) << check;
  EXPECT_GT(depth1, depth0);
  int offsetPoints = 0;
  const std::string out = unit->Output();
  const size_t at = out.rfind("FTC: ", out.find("offset points to the motor", offsetFrom));
  ASSERT_NE(at, std::string::npos) << handOver;
  ASSERT_EQ(std::sscanf(out.c_str() + at, "FTC: %d offset points", &offsetPoints), 1) << handOver;
  EXPECT_GT(offsetPoints, 2);
  EXPECT_LE(offsetPoints, 60);
  // The alarm sounds the depth alarm's tone (one of its three pitches by the tone setting).
  EXPECT_TRUE(TEST_WaitFor("the depth alarm's tone", [&] {
    const std::string tones = TEST_ReadFile(board + "/host/buzzer.log");
    for (const char* pitch : {" tone 3500\n", " tone 2500\n", " tone 1500\n"})
      if (tones.find(pitch, tonesFrom) != std::string::npos) return true;
    return false;
  }, kPhaseMs)) << TEST_ReadFile(board + "/host/buzzer.log").substr(tonesFrom);
  // The alarm asks whether to go on; "No" (LEFT) ends the contour navigation on the motor.
  ASSERT_TRUE(unit->Control("key tap LEFT"));
  EXPECT_TRUE(TEST_WaitFor("the motor stopped", [&] {
    const TestItem no = unit->Item("IPNO", kPhaseMs);
    return no.valid && no.u32 == 0;
  }, kPhaseMs)) << unit->Tail();

  EXPECT_EQ(unit->Stop(), 2) << TEST_Ending(unit->Result());
  std::ofstream(board + "/unit.out") << unit->Result().out;
}

}  // namespace
