// The 3D view's "Loading Charts" picture, drawn by the view task while the 3D task renders its
// frames: both take the perspective view's custom colours, and neither may change the colour
// the other is drawing with. Two threads draw the picture 10,000 times each (run under
// ThreadSanitizer in CI's race stage); every picture keeps its fill and its text.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "chart/render/t_chart_highway.h"
#include "core/store/h_database.h"
#include "gfx/text/g_truetype.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "terrain/t_chart_3d_frame.h"

namespace {

constexpr int kRounds = 10000;
constexpr S32 kTop = 39;  // a strip of 40 lines: the fill and one line of text

// Draws the picture kRounds times; the number of pictures whose fill or text went wrong.
int s_nBadPictures(void) {
  TestFrame screen(0x0000);
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = static_cast<LAYER_ID>(44);
  spec.drawWindow.s32ClipLeft = 0;
  spec.drawWindow.s32ClipRight = 1023;
  spec.drawWindow.s32ClipTop = kTop;
  spec.drawWindow.s32ClipBottom = 0;
  const COLOR fill = T_CHART_colRederudiHighwayViewCustomColor(6);
  int bad = 0;
  for (int round = 0; round < kRounds; round++) {
    T_CHART_3D_vChartLoading(&screen.bmp, &spec);
    U32 filled = 0, text = 0;
    for (S32 y = 0; y <= kTop; y++)
      for (S32 x = 0; x < 1024; x++) (screen.at(x, y) == fill ? filled : text)++;
    if (filled < 1024u * (kTop + 1) * 80 / 100 || text < 50) bad++;
  }
  return bad;
}

TEST(Chart3DColourRace, TheLoadingPictureKeepsItsColoursWhileAnotherTaskDrawsWithThem) {
  TEST_vServiceInit();
  G_TRUETYPE_bInit();
  H_DATABASE_bUpdateEverythingS32(FCID("SNBS"), 17, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SPAL"), 1, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  std::atomic<int> other{-1};
  std::thread t([&] { other = s_nBadPictures(); });
  const int mine = s_nBadPictures();
  t.join();
  EXPECT_EQ(mine, 0);
  EXPECT_EQ(other.load(), 0);
}

}  // namespace

namespace {

// The view task draws the 3D layer while the 3D task starts passes and goes idle and publishes
// frames: whether there is 3D data is read whole. One thread flips it as the 3D task does as it
// starts passes and goes idle, 10,000 times; the other draws the layer into a small pane meanwhile.
TEST(Chart3DColourRace, TheViewReadsThePassStateThe3DTaskSets) {
  TEST_vServiceInit();
  G_TRUETYPE_bInit();
  H_DATABASE_bUpdateEverythingS32(FCID("SNBS"), 17, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_CHART_3D_vSetActiveBufferValid(FALSE);
  std::atomic<bool> started{false}, done{false};
  std::thread task([&] {
    while (!started.load()) std::this_thread::yield();
    for (int round = 0; round < kRounds; round++) T_CHART_3D_vSetDataAvailable(round % 2 == 0 ? TRUE : FALSE);
    done = true;
  });
  TestFrame screen(0x0000);
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = static_cast<LAYER_ID>(44);
  spec.drawWindow.s32ClipLeft = 0;
  spec.drawWindow.s32ClipRight = 127;
  spec.drawWindow.s32ClipTop = 31;
  spec.drawWindow.s32ClipBottom = 0;
  int draws = 0;
  while (!done.load() || draws == 0) {
    T_CHART_3D_vDrawRederudi(&screen.bmp, &spec);
    draws++;
    started = true;
  }
  task.join();
  // The draw follows the task's last word: 3D data and no frame yet is the loading picture
  // ("IBP3" set), no 3D data the flat perspective view ("IBP3" cleared).
  for (const BOOLEAN available : {TRUE, FALSE}) {
    T_CHART_3D_vSetDataAvailable(available);
    T_CHART_3D_vDrawRederudi(&screen.bmp, &spec);
    BOOLEAN b3D = !available;
    EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("IBP3"), &b3D, nullptr, nullptr));
    EXPECT_EQ(b3D, available) << "after " << draws << " draws";
  }
}

}  // namespace
