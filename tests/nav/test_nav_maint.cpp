// The actions on the navigation data as a whole: the flash format (ended in a child process),
// the export commands to the SD card task, and delete-all with its name counters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/log_me.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_maint.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_twr.h"
#include "support/child_process.h"
#include "support/nav_doubles.h"
#include "support/nav_seams_table.h"
#include "support/nav_task_doubles.h"
#include "support/service_fixture.h"

namespace {

namespace fs = std::filesystem;

const char* const kExportQuestion =
    "Save tracks, waypoints and routes to MMC/SD, overwriting ALL tracks, waypoints and routes on the MMC/SD card.";

// The commands posted to the SD card task's mailbox (this test's M_MMC), with their priority.
std::vector<std::string> s_cardCommands(void) {
  std::vector<std::string> out;
  for (void* p = L_MBOX_Receive(M_MMC); p != nullptr; p = L_MBOX_Receive(M_MMC)) {
    out.push_back(std::to_string(static_cast<GENERIC_MESSAGE*>(p)->Cmd));
    H_MEMORY_vDumpMail(p);
  }
  return out;
}

S32 s_item(const char (&id)[5]) {
  S32 v = -99;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchS32(FCID(id), &v, &valid, nullptr) || !valid) return -99;
  return v;
}

U16 s_addWaypoint(const char* name) {
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.pt = {1000, 2000};
  std::strncpy(w.sName, name, sizeof w.sName);
  return T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
}

void s_setCounters(void) {
  for (FOURCHARID id : {FCID("SGID"), FCID("SWCN"), FCID("SRCN"), FCID("SWID")})
    H_DATABASE_bUpdateEverythingS32(id, 9, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

class NavMaint : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    s_cardCommands();
    H_DATABASE_bUpdateValueU32(FCID("TMMC"), M_MMC, 2);
  }
};

TEST_F(NavMaint, ExportAllAsksOnceAndYesPostsTheCommand) {
  T_NAV_vExportAllNavData();
  T_NAV_vExportAllNavData();
  ASSERT_EQ(g_navTask.questions.size(), 2u);
  EXPECT_EQ(g_navTask.questions[0].text, kExportQuestion);
  EXPECT_TRUE(s_cardCommands().empty());
  ASSERT_TRUE(NAV_TASK_DOUBLES_bAnswer(true));
  // The second question went with the answer to the first.
  EXPECT_TRUE(g_navTask.questions.empty());
  EXPECT_EQ(s_cardCommands(), std::vector<std::string>{"64"});
  EXPECT_EQ(g_navTask.count("sema 100"), 3u);
}

TEST_F(NavMaint, SelectionExportPostsWithoutAQuestionAndRemovesAQueuedOne) {
  T_NAV_vExportAllNavData();
  T_NAV_vExportSelectNavData();
  EXPECT_TRUE(g_navTask.questions.empty());
  EXPECT_EQ(s_cardCommands(), std::vector<std::string>{"72"});
  // Without the card task's item nothing is posted.
  H_DATABASE_vInit();
  T_NAV_vExportSelectNavData();
  T_NAV_vDoExportAllNavData();
  EXPECT_TRUE(s_cardCommands().empty());
}

// The export runs on the menu task (and the question's task), which must not wait for ever on
// the pools: with every block taken the request is dropped after a short wait and the call
// returns; with blocks again it goes out.
TEST_F(NavMaint, ExportWithThePoolsEmptyReturnsWithoutTheRequest) {
  EXPECT_TRUE(TEST_ReturnsWithEmptyPool(TASK_MENUTASK, sizeof(MSG_EXPORT_NAV_DATA), [] { T_NAV_vExportSelectNavData(); }));
  EXPECT_TRUE(s_cardCommands().empty());
  T_NAV_vExportSelectNavData();
  EXPECT_EQ(s_cardCommands(), std::vector<std::string>{"72"});
}

TEST_F(NavMaint, DeleteAllResetsTheCountersWhateverTheAnswer) {
  struct Case {
    const char* name;
    bool navigating, yes;
    bool asked, deleted;
  } cases[] = {
      {"answered No", false, false, true, false},
      {"answered Yes", false, true, true, true},
      {"refused while navigating", true, false, false, false},
  };
  for (const Case& c : cases) {
    SetUp();
    ASSERT_NE(s_addWaypoint("KEEP"), NAV_NO_INDEX) << c.name;
    s_setCounters();
    if (c.navigating) H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, 2);
    NAV_TASK_DOUBLES_Alarms();
    g_navTask.calls.clear();
    T_NAV_vDeleteAllNavData();
    EXPECT_EQ(g_navTask.questions.size(), c.asked ? 1u : 0u) << c.name;
    if (c.asked) {
      EXPECT_EQ(g_navTask.questions[0].text, "Delete All Saved Tracks and Waypoints") << c.name;
      ASSERT_TRUE(NAV_TASK_DOUBLES_bAnswer(c.yes)) << c.name;
    }
    EXPECT_EQ(s_item("SGID"), 1) << c.name;
    EXPECT_EQ(s_item("SWCN"), 1) << c.name;
    EXPECT_EQ(s_item("SRCN"), 1) << c.name;
    EXPECT_EQ(s_item("SWID"), 0) << c.name;
    EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), c.deleted ? 0 : 1) << c.name;
    const std::vector<std::string> notes = NAV_TASK_DOUBLES_Alarms();
    bool cancelNote = false;
    for (const std::string& n : notes) cancelNote |= n.find("Delete all has been canceled.") != std::string::npos;
    EXPECT_EQ(cancelNote, c.navigating) << c.name;
    EXPECT_EQ(g_navTask.count("sema 101"), c.navigating ? 1u : 0u) << c.name;
    // The busy notice is raised and removed around the deletion.
    EXPECT_EQ(g_navTask.count("layer 318"), c.deleted ? 1u : 0u) << c.name;
    EXPECT_EQ(g_navTask.count("unlayer 318"), c.deleted ? 1u : 0u) << c.name;
  }
}

// Yes to delete-all: the busy notice is put on every view and the view given a second to draw it
// while the data are still there; the notice goes only once everything is deleted.
TEST_F(NavMaint, TheBusyNoticeStaysUpWhileTheDataAreDeleted) {
  ASSERT_NE(s_addWaypoint("KEEP"), NAV_NO_INDEX);
  ASSERT_NE(s_addWaypoint("ALSO"), NAV_NO_INDEX);
  std::vector<std::string> seen;
  g_navTask.onCall = [&](const std::string& c) {
    if (c == "layer 318" || c.rfind("sleep ", 0) == 0 || c == "unlayer 318")
      seen.push_back(c + " with " + std::to_string(T_NAV_TWR_nGetWaypointCount()));
  };
  T_NAV_vDeleteAllNavData();
  ASSERT_EQ(g_navTask.questions.size(), 1u);
  ASSERT_TRUE(NAV_TASK_DOUBLES_bAnswer(true));
  g_navTask.onCall = nullptr;
  EXPECT_EQ(seen, (std::vector<std::string>{"layer 318 with 2", "sleep 1000 with 2", "unlayer 318 with 0"}));
  const auto notice = std::find_if(g_navTask.layers.begin(), g_navTask.layers.end(),
                                   [](const NavTaskLog::Layer& l) { return l.registered && l.layer == NOTE_LAYER; });
  ASSERT_NE(notice, g_navTask.layers.end());
  EXPECT_EQ(notice->pfnDraw, &T_NAV_vBusyNoticeDisplay);
  EXPECT_EQ(notice->where, USED_BY_ALL);
  EXPECT_FALSE(T_NAV_bIsBusyNotice()) << "the busy state ends with the notice";
}

TEST_F(NavMaint, FormatAsksFirstThenWipesTheFoldersAndEndsWithStatusFive) {
  ASSERT_NE(s_addWaypoint("GONE"), NAV_NO_INDEX);
  const fs::path root = NAV_DOUBLES_Root();
  size_t filesBefore = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) filesBefore += e.is_regular_file() ? 1 : 0;
  ASSERT_GT(filesBefore, 0u);
  T_NAV_vWipeNav();
  ASSERT_EQ(g_navTask.questions.size(), 1u);
  EXPECT_EQ(g_navTask.questions[0].text, "Continue Format Nav Directories");
  EXPECT_EQ(g_navTask.count("terminate"), 0u);
  // "Yes" in a child process whose exit is the real one.
  // "Yes" in a child process whose exit is the real one; the other neighbours stay the doubles.
  const ChildResult r = TEST_RunInChild([] {
    TEST_NAV_Seams().lm_exit = nullptr;
    TEST_NAV_vApplySeams();
    NAV_TASK_DOUBLES_bAnswer(true);
    for (const std::string& c : g_navTask.calls) fprintf(stderr, "%s\n", c.c_str());
    fprintf(stderr, "not ended\n");
  });
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_NE(r.out.find("exit from file"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("status 5"), std::string::npos) << r.out;
  // Five folders, all empty.
  size_t folders = 0, files = 0;
  for (const auto& e : fs::directory_iterator(root)) {
    if (!e.is_directory()) continue;
    folders++;
    for (const auto& f : fs::recursive_directory_iterator(e.path())) files += f.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(folders, 5u);
  EXPECT_EQ(files, 0u);
  // The next start loads the empty folders.
  NAV_DOUBLES_vRestart();
  EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 0);
}

TEST_F(NavMaint, FormatStepsInOrderKeepingTheViewAndDisplayTasks) {
  ASSERT_TRUE(T_NAV_bWipeFlash());
  const std::vector<std::string> expected = {"sema 100",        "layer 308", "sleep 1000",    "terminate 8",
                                             "shutdown TVUE TDSP", "exit 5"};
  std::vector<std::string> seen;
  for (const std::string& c : g_navTask.calls)
    for (const std::string& e : expected)
      if (c == e) seen.push_back(c);
  EXPECT_EQ(seen, expected);
}

TEST_F(NavMaint, TheSetupTabOffersFormat) {
  NAV_TASK_DOUBLES_vWatchMenus();
  void* p = H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE));
  std::memset(p, 0, sizeof(GENERIC_MESSAGE));
  static_cast<GENERIC_MESSAGE*>(p)->Cmd = CMD_ID_RUN_SYSTEM;
  T_NAV_vHandleMessage(p);
  const std::vector<std::string> menus = NAV_TASK_DOUBLES_Menus();
  EXPECT_EQ(std::count(menus.begin(), menus.end(), "menu+ Format Nav Directories"), 1) << ::testing::PrintToString(menus);
}

}  // namespace
