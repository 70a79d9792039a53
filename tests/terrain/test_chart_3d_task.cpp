// The 3D chart task on the renderer without OpenGL ES: its start (mailbox item, the log line,
// idling without OpenGL ES), the freeze request answered through its mailbox, a map source change
// without a chart set-up (discovery after the bound, the freeze still answered), and a second
// owner of its mailbox item (fatal, in a child process).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/service/l_sema.h"
#include "core/store/h_database.h"
#include "support/child_process.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"
#include "terrain/t_chart_3d_task.h"

namespace {

// The freeze request from another thread; TRUE once the task has answered it.
bool FreezeAnswered(BOOLEAN bFreeze, int timeoutMs) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread t([done, bFreeze] {
    T_CHART_3D_vToggleDisplayUpdateFreeze(bFreeze);
    *done = true;
  });
  const bool ok = TEST_WaitFor("the freeze answered", [&] { return done->load(); }, timeoutMs);
  if (ok) t.join();
  else t.detach();  // a request never answered: the test has failed, the sender stays blocked
  return ok;
}

TEST(Chart3DTask, StartsAnswersFreezesAndLooksForDatasetsWithoutASetUp) {
  LogCapture log;
  TEST_vServiceInit();
  H_DATABASE_vInit();
  ASSERT_EQ(TEST_StartTask(TASK_CHART3DTASK, T_CHART_3D_vMain), 0);
  U32 mailbox = 0;
  EXPECT_TRUE(TEST_WaitFor("TC3D", [&] { return H_DATABASE_bFetchU32(FCID("TC3D"), &mailbox, nullptr, nullptr) && mailbox == 40; },
                           10000));
  EXPECT_TRUE(TEST_WaitFor("the no OpenGL ES line", [&] { return log.count("3D chart: no OpenGL ES") == 1; }, 10000));
  EXPECT_EQ(log.count("[357]T_CHART_3D_vMain: LWP ID"), 1u);
  EXPECT_TRUE(FreezeAnswered(TRUE, 10000));
  EXPECT_TRUE(FreezeAnswered(FALSE, 10000));
  // A map source change without a chart set-up: discovery waits at most 10 s for one, then
  // looks anyway. A freeze meanwhile is answered at once, within the view task's frame budget of
  // 100 ms: it never waits for the discovery.
  H_DATABASE_bUpdateValueU32(FCID("SCSL"), 2, 2);  // the item exists: the task subscribed to it
  ASSERT_TRUE(TEST_WaitFor("discovery waiting for the set-up",
                           [] { return L_SEMA_GetWaitingTaskID(SEMA_CHART3D_SETUP) > 0; }, 10000));
  for (BOOLEAN bFreeze : {TRUE, FALSE, TRUE, FALSE}) {
    const auto start = std::chrono::steady_clock::now();
    T_CHART_3D_vToggleDisplayUpdateFreeze(bFreeze);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 100) << "freeze " << bFreeze;
  }
  EXPECT_EQ(log.count("3D chart: no chart set-up, looking for datasets"), 0u) << "the discovery ended first";
  EXPECT_TRUE(TEST_WaitFor("discovery after the bound",
                           [&] { return log.count("3D chart: no chart set-up, looking for datasets") >= 1; }, 30000));
  EXPECT_TRUE(FreezeAnswered(TRUE, 20000));
  EXPECT_TRUE(FreezeAnswered(FALSE, 20000));
}

TEST(Chart3DTask, ASecondOwnerOfTheMailboxItemIsFatal) {
  char path[512];
  ASSERT_TRUE(HOSTFS_bResolve("/usr/tolvin/FATAL.LOG", path, sizeof path));
  std::remove(path);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ChildResult r = TEST_RunInChild(
      [] {
        TEST_vServiceInit();
        H_DATABASE_vInit();
        H_DATABASE_bUpdateEverythingU32(FCID("TC3D"), 99, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        T_CHART_3D_vMain();
      },
      20000);
  EXPECT_EQ(r.status, 10) << r.out << r.err;
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("Somebody else registered the Chart 3D Task Mailbox"), std::string::npos) << text.str();
}

}  // namespace
