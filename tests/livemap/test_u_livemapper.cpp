// The live-mapper controller: re-centring, display modes, the raw-data query, contour search
// order and a whole map made from logged points.
#include "livemap/u_livemapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "livemap/zr_ftc.h"
#include "support/livemap_ftc_grid.h"
#include "livemap/u_datafilemng.h"
#include "livemap/u_mapgenerator.h"
#include "support/livemap_fixture.h"

namespace {

constexpr double kLat = 45.0, kLon = 10.0;
const double kMLat = 1 / MAPGEN_M_PER_DEG;
const double kMLon = kMLat / std::cos(kLat * M_PI / 180);

class Controller : public ::testing::Test {
 protected:
  void SetUp() override {
    LIVE_vInstallDoubles();
    LIVE_vRemoveTree("/usr/tolvin/zrdata");
    LIVE_vMakeDirs("/usr/tolvin");
    U_DATAFILEMNG_vSetSimulationMode(FALSE);
    U_LIVEMAPPER_vInit();
    g_SoundmeshLiveWords.bSoundmeshOn = FALSE;
    g_SoundmeshLiveWords.s32HasLiveDataCnt = 0;
    g_SoundmeshLiveWords.bPendingMappingTrigger = FALSE;
  }
  // Manager calls until nothing is requested, running or pending; the number of calls.
  static int RunUntilIdle() {
    int calls = 0;
    while (calls < 100000) {
      U_LIVEMAPPER_bUpdateManager();
      ++calls;
      if (LiveMapper.s16MapperActionRequest == 0 && LiveMapper.s16MapperCurrentAction == 0 && !LiveMapper.bIsMapping &&
          !MapGenerator.bThreadOn && !LiveMapper.bInitRawDataDisplay)
        break;
    }
    return calls;
  }
};

TEST_F(Controller, BoatLeavingTheFrameByAQuarterStepTriggersAMap) {
  U_LIVEMAPPER_vUpdateCenterPosition(kLat, kLon);
  RunUntilIdle();
  ASSERT_TRUE(LiveMapper.bCPosSet);
  const double step = MapGenerator.dMapGridLatStep;
  U_LIVEMAPPER_bProcessNewData(kLat + 1.2 * step, kLon, 5, -1, -1);
  U_LIVEMAPPER_vAutomationManager();
  EXPECT_EQ(LiveMapper.s16MapperActionRequest, 0);
  U_LIVEMAPPER_bProcessNewData(kLat + 1.2501 * step, kLon, 5, -1, -1);
  U_LIVEMAPPER_vAutomationManager();
  EXPECT_EQ(LiveMapper.s16MapperActionRequest, SOUNDMESH_MAPPING_ACTION_REQUEST_LOAD_DATA_GEN_MAP);
  EXPECT_DOUBLE_EQ(LiveMapper.dClickLat, kLat + 1.2501 * step);
}

TEST_F(Controller, ManualLocationIsFixedByTheFirstPoint) {
  LiveMapper.s32MappingLocation = SOUNDMESH_MAPPING_LOCATION_MANUAL;
  U_LIVEMAPPER_bProcessNewData(kLat, kLon, 5, -1, -1);
  U_LIVEMAPPER_vAutomationManager();
  RunUntilIdle();
  EXPECT_DOUBLE_EQ(LiveMapper.dSetLat, kLat);
  U_LIVEMAPPER_bProcessNewData(kLat + 0.05, kLon, 5, -1, -1);
  U_LIVEMAPPER_vAutomationManager();
  EXPECT_EQ(LiveMapper.s16MapperActionRequest, 0);
  U_LIVEMAPPER_vUpdateChartCenterPosition(kLat + 0.05, kLon);
  EXPECT_EQ(LiveMapper.s16MapperActionRequest, 0);
}

TEST_F(Controller, ChartPanWaitsForTheLiveDataToStop) {
  U_LIVEMAPPER_vUpdateCenterPosition(kLat, kLon);
  RunUntilIdle();
  T_SOUNDMESH_LIVE_WORDS& w = g_SoundmeshLiveWords;
  w.bSoundmeshOn = TRUE;
  w.s32HasLiveDataCnt = 30;  // soundings came in the last seconds
  U_LIVEMAPPER_vUpdateChartCenterPosition(kLat + 0.01, kLon);
  EXPECT_FALSE(w.bPendingMappingTrigger);
  EXPECT_EQ(LiveMapper.s16MapperActionRequest, 0);
  U_LIVEMAPPER_vUpdateChartCenterPosition(kLat + 0.001, kLon);  // inside the frame anyway
  w.s32HasLiveDataCnt = 0;  // 5.5 s without soundings
  U_LIVEMAPPER_vUpdateChartCenterPosition(kLat + 0.001, kLon);
  EXPECT_FALSE(w.bPendingMappingTrigger);
  U_LIVEMAPPER_vUpdateChartCenterPosition(kLat + 0.01, kLon);
  EXPECT_TRUE(w.bPendingMappingTrigger);
  EXPECT_EQ(w.s32PendingMappingTriggerCntDown, 20);
  EXPECT_EQ(w.dChartPosLat, kLat + 0.01);
  EXPECT_EQ(LiveMapper.s16MapperActionRequest, SOUNDMESH_MAPPING_ACTION_REQUEST_CANCEL);
  EXPECT_TRUE(DataFileMng.bLoaderCancelFlag);
}

TEST_F(Controller, LoggedPointsBecomeAGriddedMapAndRawDisplayReplacesIt) {
  ASSERT_TRUE(U_LIVEMAPPER_bCreateLog());
  for (int i = 0; i < 400; ++i)
    ASSERT_TRUE(U_LIVEMAPPER_bProcessNewData(kLat + (i % 20) * 2 * kMLat, kLon + (i / 20) * 2 * kMLon, 6.0f, -1, -1));
  U_LIVEMAPPER_vUpdateCenterPosition(kLat, kLon);
  int calls = RunUntilIdle();
  EXPECT_GT(calls, 2);
  EXPECT_TRUE(ZrShmGrid.bValid);
  EXPECT_FALSE(ZrShmGrid.bSurfaceIsRawData);
  EXPECT_EQ(ZrShmGrid.u32SequencyNo.load(), 10u);  // one sub-tile holds all the points
  const S16(*d)[ZRSHM_CELLS] = ZRSHM_pCurrentDepth();
  EXPECT_NEAR(d[507 + 10][507 - 10], 480, 1);
  EXPECT_TRUE(LiveMapper.bLocalUpdate);
  // A new point: a local update around it.
  ASSERT_TRUE(U_LIVEMAPPER_bProcessNewData(kLat - 30 * kMLat, kLon, 3.0f, -1, -1));
  RunUntilIdle();
  EXPECT_EQ(ZrShmGrid.u32SequencyNo.load(), 11u);
  EXPECT_EQ(ZRSHM_pCurrentDepth()[507][537], 240);
  // Raw display: the mapping is cancelled at once, all points are drawn at the next tick.
  U_LIVEMAPPER_vSwitchDisplayMode(FALSE);
  EXPECT_TRUE(MapGenerator.bThreadCancelFlag);
  EXPECT_FALSE(LiveMapper.bIsMapping);
  U_LIVEMAPPER_bUpdateManager();
  EXPECT_TRUE(ZrShmGrid.bSurfaceIsRawData);
  EXPECT_EQ(ZRSHM_pCurrentDepth()[506][536], 240);
}

TEST_F(Controller, RawDataNearAPosition) {
  U_MAPGENERATOR_vMappingPrepare(kLat, kLon);
  double lat[] = {kLat}, lon[] = {kLon + 504 * kMLon};
  float dpt[] = {5};
  U_MAPGENERATOR_vDrawAllRawData(lat, lon, dpt, 1, nullptr, nullptr, nullptr, 0, FALSE);
  // The block at columns 1010-1012, rows 505-507.
  EXPECT_TRUE(U_LIVEMAPPER_bRawDataCloseToCursor(kLat - 0.5 * kMLat, kLon + 504 * kMLon, 1));
  EXPECT_FALSE(U_LIVEMAPPER_bRawDataCloseToCursor(kLat + 20 * kMLat, kLon, 4));
  // West of the grid: a window reaching into column 0 finds the data there.
  ZRSHM_pCurrentDepth()[0][300] = 40;
  const double west = ZrShmGrid.dLong[2];
  const double cell = (ZrShmGrid.dLong[1] - ZrShmGrid.dLong[2]) / 1024;
  const double row300 = ZrShmGrid.dLat[0] - 300 * (ZrShmGrid.dLat[0] - ZrShmGrid.dLat[2]) / 1024;
  EXPECT_TRUE(U_LIVEMAPPER_bRawDataCloseToCursor(row300, west - 3 * cell, 8));
  EXPECT_FALSE(U_LIVEMAPPER_bRawDataCloseToCursor(row300, west - 20 * cell, 8));
  ZrShmGrid.bSurfaceIsRawData = FALSE;
  EXPECT_FALSE(U_LIVEMAPPER_bRawDataCloseToCursor(kLat - 0.5 * kMLat, kLon + 504 * kMLon, 1));
}

// A grid of even depth whose bottom type steps from 30 to 40 along column 500: the depth-first
// mode finds no depth contour, falls back to the bottom type and traces its edge; the depth-only
// mode finds nothing (and never looks at the bottom type, which would leave its trace mode).
TEST_F(Controller, ContourSearchOrderByTraceMode) {
  FtcGrid g;
  for (int x = 480; x < 520; ++x)
    for (int y = 480; y < 520; ++y) g.D(x, y) = 400, g.B(x, y) = x < 500 ? 30 : 40;
  ASSERT_TRUE(g.Publish(::testing::TempDir() + "/livemapper_ftc.lmg"));
  double lat = 0, lon = 0;
  FTC_vPosition(499, 500, &lat, &lon);
  EXPECT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat, lon, 1.0f, ZR_FOLLOW_CONTOUR_TRACEMODE_2DOVERBT, 30),
            ZR_FOLLOW_CONTOUR_TRACEMODE_BT);
  EXPECT_EQ(U_MAPGENERATOR_s32GetActiveTraceMode(), ZR_FOLLOW_CONTOUR_TRACEMODE_BT);
  EXPECT_TRUE(MapGenerator_FTCData.bFTCDataValid);
  EXPECT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat, lon, 1.0f, ZR_FOLLOW_CONTOUR_TRACEMODE_2D, 30), 0);
  EXPECT_EQ(U_MAPGENERATOR_s32GetActiveTraceMode(), ZR_FOLLOW_CONTOUR_TRACEMODE_NONE);
  EXPECT_TRUE(MapGenerator.bThreadCancelFlag);
}

}  // namespace
