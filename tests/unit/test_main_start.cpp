// The system start on the main thread: the start orders of Main and the start-up task against
// each task's starter and position, Main's steps (through its start hook, in a fresh process),
// the mailbox bindings, the platform set-up and the current language.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "unit/startup/main_start.h"
#include "engine/gr/gr_context.h"
#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/icons_generated.h"
#include "support/child_process.h"
#include "support/service_fixture.h"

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

// ---- Main, through its start hook

// Main's 64 bindings of step 4 in their order, {mailbox, semaphore}, typed from the system's
// list.
const std::pair<MBOX, SEMA> s_bindings[] = {
    {2, 34},   {3, 36},   {4, 35},   {5, 55},   {6, 56},   {10, 41},  {7, 25},   {11, 51},  {9, 50},
    {31, 37},  {8, 48},   {15, 42},  {12, 38},  {13, 31},  {16, 44},  {14, 46},  {17, 52},  {18, 54},
    {19, 45},  {20, 26},  {21, 47},  {22, 28},  {24, 53},  {25, 27},  {26, 40},  {23, 23},  {27, 24},
    {29, 43},  {32, 30},  {33, 57},  {34, 58},  {35, 59},  {36, 60},  {37, 61},  {39, 29},  {40, 32},
    {41, 33},  {45, 139}, {80, 297}, {46, 165}, {53, 190}, {54, 192}, {57, 204}, {58, 206}, {66, 240},
    {49, 182}, {55, 195}, {59, 209}, {60, 210}, {61, 211}, {63, 212}, {64, 223}, {78, 288}, {79, 290},
    {62, 234}, {69, 251}, {72, 269}, {71, 264}, {77, 39},  {81, 305}, {73, 270}, {74, 275}, {75, 276},
    {76, 278},
};

TEST(MainBindings, TheTableIsTheSystemsList) {
  ASSERT_EQ(sizeof s_bindings / sizeof s_bindings[0], static_cast<size_t>(MAIN_MBOX_BINDING_COUNT));
  for (int i = 0; i < MAIN_MBOX_BINDING_COUNT; i++) {
    EXPECT_EQ(MAIN_MBOX_BINDINGS[i].mbox, s_bindings[i].first) << i;
    EXPECT_EQ(MAIN_MBOX_BINDINGS[i].sema, s_bindings[i].second) << i;
  }
}

// After the binding step a message into each of the 81 mailboxes wakes exactly its bound
// semaphore, and nothing for a mailbox without one.
TEST(MainBindings, EachMailboxWakesItsSemaphoreAndNoOther) {
  TEST_vServiceInit();
  MAIN_vBindMailboxes();
  for (MBOX mailbox = 1; mailbox <= nmboxes; mailbox++) {
    for (SEMA sema = 1; sema <= nsemas; sema++) L_SEMA_SetPending(sema);
    auto* message = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    memset(message, 0, sizeof *message);
    ASSERT_EQ(L_MBOX_Send(mailbox, message, NORMAL_PRIORITY, 0), 0) << mailbox;
    std::vector<SEMA> woken;
    for (SEMA sema = 1; sema <= nsemas; sema++) {
      if (L_SEMA_GetWaitingTaskID(sema) == -lsSEMA_DONE) woken.push_back(sema);
    }
    std::vector<SEMA> expected;
    for (const auto& [m, sema] : s_bindings) {
      if (m == mailbox) expected.push_back(sema);
    }
    EXPECT_EQ(woken, expected) << "mailbox " << mailbox;
    EXPECT_EQ(L_MBOX_Receive(mailbox), message);
    H_MEMORY_vFree(message);
  }
}

// Child side: Main with a start hook that records the starts and looks at the state Main
// prepared before the first start.
std::vector<TASK> s_started;
std::vector<std::string> s_findings;

ERC s_hook(TASK id) {
  if (s_started.empty()) {
    // The store was emptied, the platform set up, the mailboxes bound.
    if (H_DATABASE_bFetch(FCID("XOLD"), nullptr, nullptr, nullptr)) s_findings.push_back("store not emptied");
    for (int slot = 0; slot < 6; slot++) {
      if (FontsRack[slot] == nullptr) s_findings.push_back("no font in slot " + std::to_string(slot));
    }
    if (gl_pucPalette != &gCOLOR_pcolColorTable[148]) s_findings.push_back("engine palette");
    // The chart symbols and patterns: the first and the last table installed.
    if (BitmapInfo[57].ptr == nullptr || BitmapInfo[57].size != 216) s_findings.push_back("chart symbols");
    if (PatternInfo[5].ptr == nullptr || PatternInfo[5].size != 1470) s_findings.push_back("chart patterns");
    L_SEMA_SetPending(SEMA_MBOX_STARTUP);
    auto* message = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    memset(message, 0, sizeof *message);
    L_MBOX_Send(M_STARTUP, message, NORMAL_PRIORITY, 0);
    if (L_SEMA_GetWaitingTaskID(SEMA_MBOX_STARTUP) != -lsSEMA_DONE) s_findings.push_back("M_STARTUP not bound");
    H_MEMORY_vFree(L_MBOX_Receive(M_STARTUP));
  }
  s_started.push_back(id);
  // Main waits for the start-up task before the late starts.
  if (id == TASK_STARTTASK) {
    printf("starts before the hand-over: %zu\n", s_started.size());
    bStartupTaskInitialized.store(TRUE);
  }
  if (s_started.size() == MAIN_EARLY_TASK_COUNT + MAIN_LATE_TASK_COUNT) {
    printf("order:");
    for (TASK t : s_started) printf(" %d", t);
    printf("\nfindings:");
    for (const std::string& f : s_findings) printf(" [%s]", f.c_str());
    printf("\n");
    fflush(stdout);
    _exit(0);
  }
  return lsSUCCESS;
}

// The platform set-up starts the card driver, whose watcher ends the process when the board
// has no device folder; the host board makes it in the running unit.
void s_vMakeDeviceFolder() {
  char dev[PATH_MAX];
  ASSERT_TRUE(HOSTFS_bResolve("/dev", dev, sizeof dev));
  std::filesystem::create_directories(dev);
}

TEST(MainRun, DISABLED_StartsThroughTheHook) {
  TEST_vServiceInit();
  s_vMakeDeviceFolder();
  H_DATABASE_bUpdateValueU32(FCID("XOLD"), 1, P_NORMAL);
  MAIN_vSetStartHook(s_hook);
  Main();
}

TEST(MainRun, StartOrderAndPreparedState) {
  ChildResult r = TEST_RunSelfTest("MainRun.DISABLED_StartsThroughTheHook", 30000);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("order:([ 0-9]+)\n")));
  std::vector<TASK> order;
  std::istringstream words(m[1].str());
  for (TASK t; words >> t;) order.push_back(t);
  std::vector<TASK> expected = {2,  18, 27, 40, 70, 42, 49, 46, 47, 48, 50, 51, 62, 67, 65, 66, 68,
                                19, 10, 24, 64, 9,  29, 13, 38, 39, 16, 32, 20, 21, 26, 22, 25, 31,
                                12, 55, 61, 11, 30, 52, 53, 54, 56, 69, 57, 58, 63, 17, 71};
  EXPECT_EQ(order, expected);
  EXPECT_NE(r.out.find("starts before the hand-over: 2\n"), std::string::npos);
  EXPECT_NE(r.out.find("findings:\n"), std::string::npos) << r.out;
  // The platform set-up starts the card driver's "sd" thread, sets up the chart cache, the
  // chart symbols and the image toolkit, then the "sync" thread starts, all before the first
  // task (the hook checks the symbols).
  size_t sd = r.out.find("pthread_create (sd)");
  size_t cache = r.out.find("U_CHART_CACHE_vInit: 65536 blocks of 512 bytes for 472 chart files");
  size_t sync = r.out.find("pthread_create (sync)");
  size_t first = r.out.find("order:");
  ASSERT_NE(sd, std::string::npos);
  EXPECT_LT(sd, cache);
  EXPECT_LT(cache, sync);
  EXPECT_EQ(r.out.find("T_CHART_3D_vInitImageToolkit: not in this build"), std::string::npos);
  EXPECT_LT(sync, first);
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

// ---- The platform set-up

std::vector<COLOR> s_iconColours;
void s_putPixel(BITMAP*, const POINT*, S32, S32, COLOR color, void*) { s_iconColours.push_back(color); }

void s_vCheckPlatform() {
  s_vMakeDeviceFolder();
  H_PLATFORM_vSetup();
  // The six engine fonts in slots 0 to 5.
  const SINT sizes[6][2] = {{6, 9}, {6, 11}, {9, 15}, {12, 17}, {12, 21}, {18, 29}};
  for (int slot = 0; slot < 6; slot++) {
    ASSERT_NE(FontsRack[slot], nullptr) << slot;
    EXPECT_EQ(FontsRack[slot]->PixWidth, sizes[slot][0]) << slot;
    EXPECT_EQ(FontsRack[slot]->PixHeight, sizes[slot][1]) << slot;
    EXPECT_NE(FontsRack[slot]->TablePtr, nullptr) << slot;
  }
  EXPECT_EQ(FontsRack[6], nullptr);
  // The 18 symbol tables and 5 pattern tables of the chart portrayal.
  EXPECT_EQ(BitmapInfo[53].pw, 32);
  EXPECT_EQ(BitmapInfo[53].ph, 28);
  EXPECT_EQ(BitmapInfo[53].size, 448u);
  EXPECT_EQ(BitmapInfo[68].size, 680u);
  EXPECT_EQ(PatternInfo[0].size, 8u);
  EXPECT_EQ(PatternInfo[5].size, 1470u);
  EXPECT_EQ(PatternInfo[2].ptr, nullptr);
  // The engine's palette is the colour table from entry 148 on, and follows it.
  COLOR saved[16];
  COLOR_vFetchColorTableSection(80, 16, saved);
  COLOR savedEngine = gCOLOR_pcolColorTable[148];
  COLOR marked = 0xBEEF;
  COLOR_vSetColorTableSection(148, 1, &marked);
  GR_CONTEXT gc = {};
  EXPECT_EQ(gr_SetColor(&gc, 0), ENG_SUCCESS);
  EXPECT_EQ(gc.colour, 0xBEEFu);
  COLOR_vSetColorTableSection(148, 1, &savedEngine);
  // Icons take their 16 colours from entry 80 on.
  COLOR marks[16];
  for (int i = 0; i < 16; i++) marks[i] = static_cast<COLOR>(0x1000 + i);
  COLOR_vSetColorTableSection(80, 16, marks);
  POINT anchor = {0, 0};
  G_ICON_vDecompressAndPutIndirect(nullptr, &ViewTab_icon, &anchor, s_putPixel, nullptr);
  COLOR_vSetColorTableSection(80, 16, saved);
  ASSERT_FALSE(s_iconColours.empty());
  for (COLOR c : s_iconColours) {
    EXPECT_GE(c, 0x1000);
    EXPECT_LE(c, 0x100F);
  }
}

// The set-up starts the card driver's watcher thread, which lives as long as its process: the
// check runs in a fresh process of its own that ends with _exit.
TEST(Platform, DISABLED_FontsAndPalettesInAFreshProcess) {
  s_vCheckPlatform();
  fflush(stdout);
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(Platform, FontsAndPalettes) {
  ChildResult r = TEST_RunSelfTest("Platform.DISABLED_FontsAndPalettesInAFreshProcess", 30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// ---- The current language

U64 s_u64StoreMs = 0;
U64 s_storeMs(void) { return s_u64StoreMs; }

TEST(CurrentLanguage, SlngWhenValidAndInTheTables) {
  TEST_vServiceInit();
  struct Case {
    bool present;
    U32 value;
    bool valid;
    int expect;
  } cases[] = {
      {false, 0, true, 0}, {true, 0, true, 0},   {true, 12, true, 12}, {true, 26, true, 26},
      {true, 27, true, 0}, {true, 30, true, 0},  {true, 0xFFFFFFFF, true, 0}, {true, 16, false, 0},
  };
  H_DATABASE_vSetClocks(s_storeMs, nullptr);
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    s_u64StoreMs = 0;
    if (c.present) {
      // An item that is not valid any more: written with a time-out of 1 s, read 5 s later.
      H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), c.value, P_NORMAL, D_UNKNOWN, nullptr, c.valid ? DB_NEVER_EXPIRES : 1);
      s_u64StoreMs = 5000;
    }
    EXPECT_EQ(nCurrentLanguage(), c.expect) << c.present << " " << c.value << " " << c.valid;
  }
  H_DATABASE_vSetClocks(nullptr, nullptr);
}

}  // namespace
