// The 3D chart task rendering on the host's OpenGL ES (skipped without it): a card of our own in
// slot 0 with a textured dataset under the boat, the bird's-eye view shown, the chart set-up
// signalled (discovery takes it); the task's frames are counted through its watcher. A freeze during a pass is acknowledged at once and no frame
// follows until it is released; a shutdown while rendering lets the frame finish and none
// follows, the mailbox still answered.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/store/h_database.h"
#include "support/image_files.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"
#include "support/terrain_builder.h"
#include "support/terrain_writer.h"
#include "terrain/dam/dam_codecs.h"
#include "terrain/dam/dam_lib.h"
#include "terrain/dam/dam_tile.h"
#include "terrain/t_chart_3d.h"
#include "terrain/t_chart_3d_task.h"

namespace {

std::atomic<int> s_frames{0}, s_complete{0};
void Frame(U32, S32, BOOLEAN bComplete) {
  s_frames++;
  if (bComplete) s_complete++;
}
const T_CHART_3D_OBSERVER s_observer = {nullptr, nullptr, Frame};

// 3 x 3 flat tiles of 4096 m at the origin, 512 x 512 textures, in slot 0's VENDOR/CHARTS.
void Card() {
  const std::string charts = "/mnt/mmc0/VENDOR/CHARTS";
  terrain::HeightGrid g;
  g.n = 9;
  g.z.assign(81, 0.0f);
  terrain::BuildOptions o;
  o.cell = 4096.0 / 8;
  terrain::BuiltTile built = terrain::BuildTile(g, o);
  built.data.height = TEST_IMG_Jpeg(std::vector<U8>(512 * 512, 60), 512, 512, 1);
  built.data.header.height = {0, 0, 512, DAM_CODEC_JPEG};
  built.data.shade = TEST_IMG_Jpeg(std::vector<U8>(512 * 512, 200), 512, 512, 1);
  built.data.header.shade = {0, 0, 512, DAM_CODEC_JPEG};
  const terrain::Bytes file = terrain::TileFileBytes(built.data, terrain::BlockKind::Plain);
  std::vector<terrain::TileRecord> tiles;
  for (int k = 0; k < 9; k++) {
    terrain::TileRecord t;
    t.name = "P" + std::to_string(k);
    t.xMin = (k % 3) * 4096.0;
    t.yMin = (k / 3) * 4096.0;
    t.xMax = t.xMin + 4096;
    t.yMax = t.yMin + 4096;
    t.step = 512;
    t.grid = 9;
    t.stages = 1;
    tiles.push_back(t);
    ASSERT_TRUE(TEST_IMG_Put(charts + "/3D/" + t.name + ".dam", file));
  }
  terrain::InfoHeader h;
  h.xMax = h.yMax = 3 * 4096.0;
  h.resolution = 512;
  ASSERT_TRUE(TEST_IMG_Put(charts + "/PASSES.DDS", terrain::InfoFile(h, tiles, std::vector<terrain::TileFileEntry>(9), {})));
  ASSERT_TRUE(TEST_IMG_Put(charts + "/PASSES.D2T", terrain::LinkFile(2, 9, {})));
}

// The freeze request from another thread; TRUE once the task has answered it.
bool FreezeAnswered(BOOLEAN bFreeze, int timeoutMs) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread t([done, bFreeze] {
    T_CHART_3D_vToggleDisplayUpdateFreeze(bFreeze);
    *done = true;
  });
  const bool ok = TEST_WaitFor("the freeze answered", [&] { return done->load(); }, timeoutMs);
  if (ok) t.join();
  else t.detach();  // never answered: the test has failed, the sender stays blocked
  return ok;
}

void Send(CMD_ID cmd) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  m->Cmd = cmd;
  L_MBOX_Send(M_CHART3D, m, 1, static_cast<SEMA>(0));
}

TEST(Chart3DPasses, AFreezeHoldsTheFramesAndAShutdownEndsThem) {
  LogCapture log;
  TEST_vServiceInit();
  H_DATABASE_vInit();
  Card();
  H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), TRUE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SCSL"), 0, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SP3E"), TRUE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SP3O"), FALSE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("SNBS"), 17, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), 44, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 6144, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), 6144, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_CHART_3D_vSetObserver(&s_observer);
  L_SEMA_Signal(SEMA_CHART3D_SETUP);  // the chart's set-up is done
  ASSERT_EQ(TEST_StartTask(TASK_CHART3DTASK, T_CHART_3D_vMain), 0);
  U32 mailbox = 0;
  ASSERT_TRUE(TEST_WaitFor("TC3D", [&] { return H_DATABASE_bFetchU32(FCID("TC3D"), &mailbox, nullptr, nullptr) && mailbox == 40; },
                           10000));
  // The start is over once a freeze is answered.
  ASSERT_TRUE(FreezeAnswered(FALSE, 10000));
  if (log.count("3D chart: no OpenGL ES") != 0) GTEST_SKIP() << "no OpenGL ES on this machine";
  Send(CMD_ID_RUN_SYSTEM);
  // 9 tiles: frames until the picture is complete, and passes after it.
  ASSERT_TRUE(TEST_WaitFor("a complete picture", [] { return s_complete.load() >= 1; }, 60000));
  EXPECT_GE(s_frames.load(), 9);
  // Discovery took the chart set-up's signal (no wait for its bound).
  EXPECT_EQ(log.count("3D chart: no chart set-up, looking for datasets"), 0u);
  // A freeze is answered during the passes; then no frame comes while the task serves its
  // mailbox (further requests answered), and frames come again once it is released.
  ASSERT_TRUE(FreezeAnswered(TRUE, 5000));
  const int frozen = s_frames.load();
  for (int i = 0; i < 3; i++) ASSERT_TRUE(FreezeAnswered(TRUE, 5000));
  EXPECT_EQ(s_frames.load(), frozen);
  ASSERT_TRUE(FreezeAnswered(FALSE, 5000));
  EXPECT_TRUE(TEST_WaitFor("frames again", [&] { return s_frames.load() > frozen + 2; }, 20000));
  // A shutdown while rendering: the frame in hand finishes, none follows; the mailbox is still
  // answered.
  Send(CMD_ID_SHUTDOWN);
  ASSERT_TRUE(TEST_MailboxSync(M_CHART3D, CMD_ID_USER_TEST, SEMA_XID_COMPLETE));  // the shutdown is handled
  const int ended = s_frames.load();
  for (int i = 0; i < 3; i++) ASSERT_TRUE(FreezeAnswered(FALSE, 5000));
  EXPECT_EQ(s_frames.load(), ended);
  T_CHART_3D_vSetObserver(nullptr);
}

}  // namespace
