// The radar picture between the radar view task and the view task, as in the unit: at each
// "CRDR" the radar view task copies the data task's picture into the view's copy while the view
// task paints that copy into the radar pane. Every frame shows one whole picture (never part of
// one and part of the next), and under ThreadSanitizer the pair shows no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "base/layer_id.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "radar/radar_msgs.h"
#include "radar/t_radar.h"
#include "radar/t_radar_data.h"
#include "radar/t_radar_draw.h"
#include "radar/radar_seams.h"
#include "radar/u_radar.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"

namespace {

U32 XOrigin(void) { return 0; }
U32 Now(void) { return 100000; }
RADAR_SEAMS MakeSeams() {
  RADAR_SEAMS s = {};
  s.T_INFO_u32XOrigin = XOrigin;
  return s;
}
const RADAR_SEAMS kSeams = MakeSeams();
constexpr MBOX kViewMailbox = M_RADAR_CLIENT;  // stands in for the view task's (registrations)

// Four pulse sweeps from position p, every sample strong near the centre.
std::unique_ptr<MSG_RADAR_DATA> Sweeps(U32 p) {
  auto m = std::make_unique<MSG_RADAR_DATA>();
  std::memset(m.get(), 0, sizeof *m);
  m->header.Cmd = CMD_ID_RADAR_DATA;
  m->u32Step = 4;
  m->u32SweepPosition = p;
  m->u32SweepsPerRevolution = 1024;
  m->u32SweepsPerPacket = 4;
  m->u32DataLen = 4 * 256 + 44;
  U8* d = RADAR_pu8Data(m.get());
  d[0] = '{';
  for (U32 j = 0; j < 4; ++j)
    for (U32 k = 0; k < 256 && 44 + j * 256 + k < RADAR_DATA_BYTES; ++k) d[44 + j * 256 + k] = 0x77;
  return m;
}

class RadarRace : public testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), kViewMailbox, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateValueU32(FCID("SRMC"), 6, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SRRI"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), FALSE, P_NORMAL);
    // The data task: a pulse scanner in the radar view, a whole turn of sweeps.
    T_RADAR_DATA_vInit(FALSE);
    T_RADAR_DATA_vHandleNewData(FCID("SRMC"), 6);
    T_RADAR_DATA_vHandleNewData(FCID("CVEW"), RADAR_VIEW_PRIORITY);
    for (U32 p = 0; p < 1024; p += 4) T_RADAR_DATA_vHandleMessage(Sweeps(p).get());
    // The radar view task: the scanner found and transmitting.
    RADAR_vSetSeams(&kSeams);
    T_RADAR_vSetClock(Now);
    T_RADAR_vInit(FALSE);
    T_RADAR_vSetRunState(3);
    T_RADAR_vHandleNewData(FCID("SRMC"), 6, TRUE);
    T_RADAR_vHandleNewData(FCID("CRSE"), RADAR_STATE_ACTIVE, TRUE);
    Drain();
    // A small page (the pane's size): many frames in little time.
    store.assign(64 * 48 / 2, 0);
    TEST_vBitmapOver(&page, &store, 64, 48);
  }
  void TearDown() override {
    T_RADAR_vInit(FALSE);
    RADAR_vSetSeams(nullptr);
    T_RADAR_vSetClock(nullptr);
    T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 0);
    Drain();
  }
  static void Drain() {
    while (void* p = L_MBOX_Receive(kViewMailbox)) H_MEMORY_vDumpMail(p);
  }
  // The data task's picture: built from the sweeps, or cleared (a range change); then the radar
  // view task's copy at "CRDR".
  static void Picture(bool bEchoes) {
    if (bEchoes) T_RADAR_DATA_vHandleTimer();
    else T_RADAR_DATA_vHandleNewData(FCID("CRRG"), 0);
    T_RADAR_vHandleNewData(FCID("CRDR"), 0, TRUE);
  }
  void Draw() {
    WINDOW_SPECIFICATION spec = {};
    spec.currentLayer = RADAR_VIEW_PRIORITY;
    spec.activeWindow = SPLIT_FULL_WINDOW;
    spec.drawWindowType = SPLIT_FULL_WINDOW;
    spec.drawWindow = {0, 47, 63, 0};
    T_RADAR_vDrawView(&page, &spec);
  }
  std::vector<U32> store;
  BITMAP page{};
};

TEST_F(RadarRace, EachFrameShowsOneWholePictureWhileTheRadarViewTaskCopiesIt) {
  Picture(false);
  Draw();
  const std::vector<U32> blank = store;
  Picture(true);
  Draw();
  const std::vector<U32> echoes = store;
  ASSERT_NE(blank, echoes) << "the sweeps show in the pane";

  // The view task paints 10,000 frames while the radar view task copies (up to 256 pictures, the
  // copy is the slow side); the picture changes every few copies, so that a frame painted across
  // a copy would show part of two pictures.
  constexpr int ROUNDS = 10000;
  std::atomic<bool> drawing{true};
  std::atomic<int> copies{0};
  std::thread radarViewTask([&] {
    for (int i = 0; i < 256 && drawing.load(std::memory_order_relaxed); ++i) {
      if (i % 8 == 0) Picture((i / 8) % 2 == 1);
      else T_RADAR_vHandleNewData(FCID("CRDR"), i & 1, TRUE);
      copies.fetch_add(1, std::memory_order_relaxed);
      std::this_thread::yield();  // the lock is not fair: the painter gets its turns
    }
  });
  int torn = 0, blanks = 0;
  for (int r = 0; r < ROUNDS; ++r) {
    Draw();
    if (store == blank) blanks++;
    else if (store != echoes) torn++;
  }
  drawing.store(false);
  radarViewTask.join();
  EXPECT_EQ(torn, 0) << "frames showing part of one picture and part of another (" << blanks << " blank, "
                     << copies.load() << " copies)";
  EXPECT_GT(copies.load(), 16) << "the copies ran beside the frames";
  Drain();
}

}  // namespace
