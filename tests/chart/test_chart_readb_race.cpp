// The chart task's scan of the chart cards against the navigation task asking what kind of chart
// card a slot holds, as when a GPS fix arrives while the charts are being set up. Under
// ThreadSanitizer the pair shows no data race: the card kinds are read and written whole.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "chart/sources/u_chart_cache.h"
#include "chart/task/t_chart_readb.h"
#include "support/chart_cards.h"

namespace {

TEST(ChartReadbRace, TheNavigationTaskAsksTheCardKindWhileTheChartTaskScansTheCards) {
  TEST_vChartSetupStart();
  const std::string card = TEST_ChartCardInsert(0, "race");
  ASSERT_TRUE(TEST_ChartCardWrite(card, "VENDOR/CHARTS/ABC.nv2", TEST_ChartFileBytes(1)));
  static CHARTCONFIG2 list[CHART_MAX_CHARTS];
  static MAPDIRECTORY2* dirs[CHART_MAX_CHARTS] = {};
  ASSERT_EQ(T_CHART_READB_nInitCharts(list, dirs), 1);

  constexpr int SCANS = 40;
  std::atomic<bool> scanning{true};
  std::thread chartTask([&] {
    U_CHART_CACHE_vRegisterReaderThread();
    for (int i = 0; i < SCANS; i++) T_CHART_READB_nInitCharts(list, dirs);
    scanning.store(false);
  });
  U32 asked = 0, other = 0;
  while (scanning.load() || asked < 10) {
    if (T_CHART_READB_bIsChartCard(1) || T_CHART_READB_bIsFishNChipCard(0)) other++;
    T_CHART_READB_bIsChartCard(0);
    asked++;
  }
  chartTask.join();
  // Every scan finds the one .nv2 file in slot 0 and nothing else.
  EXPECT_EQ(other, 0u) << "of " << asked;
  EXPECT_TRUE(T_CHART_READB_bIsChartCard(0));
  EXPECT_TRUE(T_CHART_READB_bHasVendorChartFromSdCard());
  TEST_vChartSetupEnd();
}

}  // namespace
