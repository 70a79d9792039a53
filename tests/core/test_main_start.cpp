// The start orders of Main and the start-up task against each task's starter and position.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/main_start.h"

namespace {

enum STARTER { NEVER, BY_MAIN, BY_STARTUP };

struct Row {
  TASK id;
  STARTER starter;
  int position;  // 1-based position in its starter's order
};

// Every row of the task table with who starts it and when.
const Row s_rows[] = {
      {1, NEVER, 0},  // RTXCBUG
      {2, BY_MAIN, 1},  // UARTTASK
      {3, NEVER, 0},  // DUMMYTASK
      {4, BY_STARTUP, 1},  // DISPTASK
      {5, BY_STARTUP, 2},  // VIEWTASK
      {6, BY_STARTUP, 4},  // VIEWKEYTASK
      {7, BY_STARTUP, 3},  // ADCTASK
      {8, BY_STARTUP, 6},  // KBDTASK
      {9, BY_MAIN, 22},  // SPEEDTASK
      {10, BY_MAIN, 19},  // INFOTASK
      {11, BY_MAIN, 38},  // PROCESSTASK
      {12, BY_MAIN, 35},  // PINGTASK
      {13, BY_MAIN, 24},  // CHARTTASK
      {14, BY_STARTUP, 5},  // NVRTASK
      {15, BY_STARTUP, 7},  // MENUTASK
      {16, BY_MAIN, 27},  // NAVTASK
      {17, BY_MAIN, 48},  // BTNCTASK
      {18, BY_MAIN, 2},  // STARTTASK
      {19, BY_MAIN, 18},  // TONETASK
      {20, BY_MAIN, 29},  // NMEATASK
      {21, BY_MAIN, 30},  // ALARMTASK
      {22, BY_MAIN, 32},  // PCCTASK
      {23, NEVER, 0},  // BARTASK
      {24, BY_MAIN, 20},  // ACCTASK
      {25, BY_MAIN, 33},  // WTEMPTASK
      {26, BY_MAIN, 31},  // BATTTASK
      {27, BY_MAIN, 3},  // INLINETESTTASK
      {28, NEVER, 0},  // ACCCOMM
      {29, BY_MAIN, 23},  // MMCTASK
      {30, BY_MAIN, 39},  // HISTORYTASK
      {31, BY_MAIN, 34},  // BUTTONTASK
      {32, BY_MAIN, 28},  // CHARTINFOTASK
      {33, NEVER, 0},  // HISTORY3DTASK
      {34, NEVER, 0},  // PROCESS3DTASK
      {35, NEVER, 0},  // DEVELOPMENTTASK
      {36, NEVER, 0},  // RENDER3DTASK
      {37, NEVER, 0},  // BATHYMETRYTASK
      {38, BY_MAIN, 25},  // CHART3DTASK
      {39, BY_MAIN, 26},  // HTMLTASK
      {40, BY_MAIN, 4},  // ETHERNETTASK
      {41, NEVER, 0},  // SOUNDTASK
      {42, BY_MAIN, 6},  // SLPDTASK
      {43, NEVER, 0},  // SLPTESTTASK
      {44, NEVER, 0},  // SOCKETTASK
      {45, NEVER, 0},  // XIDTASK
      {46, BY_MAIN, 8},  // GMSGTASK
      {47, BY_MAIN, 9},  // GMSGSOCKETTASK
      {48, BY_MAIN, 10},  // GMSGTESTTASK
      {49, BY_MAIN, 7},  // SLPCLIENTTASK
      {50, BY_MAIN, 11},  // SUDPIN
      {51, BY_MAIN, 12},  // SUDPOUT
      {52, BY_MAIN, 40},  // RADARTASK
      {53, BY_MAIN, 41},  // RADARDATATASK
      {54, BY_MAIN, 42},  // RADARSERVERTASK
      {55, BY_MAIN, 36},  // PINGRECORDREADTASK
      {56, BY_MAIN, 43},  // RADARCLIENTTASK
      {57, BY_MAIN, 45},  // ETHBCASTTASK
      {58, BY_MAIN, 46},  // ETHUPDATERTASK
      {59, NEVER, 0},  // MSSCONTROLTASK
      {60, NEVER, 0},  // MSSBCASTTASK
      {61, BY_MAIN, 37},  // NETPINGRECEIVETASK
      {62, BY_MAIN, 13},  // VECTROTASK
      {63, BY_MAIN, 47},  // BTREMOTETASK
      {64, BY_MAIN, 21},  // MESSAGEBOXTASK
      {65, BY_MAIN, 15},  // SOUNDMESHLIVETASK
      {66, BY_MAIN, 16},  // BITEPLANNERTASK
      {67, BY_MAIN, 14},  // VECTROREMOTETASK
      {68, BY_MAIN, 17},  // MAPWRIGHTTASK
      {69, BY_MAIN, 44},  // CHIRPRADARSERVERTASK
      {70, BY_MAIN, 5},  // FCIDSERVERTASK
      {71, BY_MAIN, 49},  // BRASKNETWORKTASK
};

TEST(StartOrder, EveryTaskIsStartedByItsStarterAtItsPosition) {
  // Main starts the two early tasks, waits for the start-up task, then the late ones.
  std::vector<TASK> mainOrder(MAIN_EARLY_TASKS, MAIN_EARLY_TASKS + MAIN_EARLY_TASK_COUNT);
  mainOrder.insert(mainOrder.end(), MAIN_LATE_TASKS, MAIN_LATE_TASKS + MAIN_LATE_TASK_COUNT);
  std::vector<TASK> startupOrder(STARTUP_TASKS, STARTUP_TASKS + STARTUP_TASK_COUNT);
  int byMain = 0, byStartup = 0, never = 0;
  std::set<TASK> ids;
  for (const Row& row : s_rows) {
    ids.insert(row.id);
    switch (row.starter) {
      case BY_MAIN:
        byMain++;
        ASSERT_LE(row.position, static_cast<int>(mainOrder.size()));
        EXPECT_EQ(mainOrder[row.position - 1], row.id) << get_task_name(row.id);
        break;
      case BY_STARTUP:
        byStartup++;
        ASSERT_LE(row.position, static_cast<int>(startupOrder.size()));
        EXPECT_EQ(startupOrder[row.position - 1], row.id) << get_task_name(row.id);
        break;
      case NEVER:
        never++;
        for (TASK t : mainOrder) EXPECT_NE(t, row.id);
        for (TASK t : startupOrder) EXPECT_NE(t, row.id);
        break;
    }
  }
  EXPECT_EQ(ids.size(), 71u);
  EXPECT_EQ(byMain, 49);
  EXPECT_EQ(byStartup, 7);
  EXPECT_EQ(never, 15);
  EXPECT_EQ(mainOrder.size(), 49u);
}

}  // namespace
