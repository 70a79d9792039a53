// The 3D chart task's datasets on the two cards: discovery (slots, the map source, the file
// name test, extents toward zero, the limit of 64, the bounded wait for the chart's set-up),
// the choice of the dataset under the centre (strict bounds, lower index first, the current one
// kept), loading with its link file and origin, and the tile rectangles the perspective chart
// copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/l_sema.h"
#include "core/store/h_database.h"
#include "support/image_files.h"
#include "support/service_fixture.h"
#include "support/terrain_writer.h"
#include "terrain/dam/dam_lib.h"
#include "terrain/t_chart_3d.h"
#include "terrain/t_chart_3d_task.h"

namespace {

// A dataset of two tiles 1000 x 1000 m side by side (east-west) at the origin, its world
// extents as given, and its link file unless left out.
void WriteDataset(int slot, const std::string& name, double ox, double oy, bool link = true) {
  const std::string dir = "/mnt/mmc" + std::to_string(slot) + "/VENDOR/CHARTS/";
  terrain::InfoHeader h;
  h.originX = ox;
  h.originY = oy;
  h.xMin = ox;
  h.yMin = oy;
  h.xMax = ox + 2000;
  h.yMax = oy + 1000;
  std::vector<terrain::TileRecord> tiles(2);
  for (int i = 0; i < 2; i++) {
    tiles[i].name = "T" + std::to_string(i);
    tiles[i].xMin = 1000.0 * i;
    tiles[i].xMax = 1000.0 * (i + 1);
    tiles[i].yMin = 0;
    tiles[i].yMax = 1000;
    tiles[i].step = 125;
    tiles[i].grid = 9;
    tiles[i].stages = 1;
  }
  std::vector<terrain::TileFileEntry> files(2);
  ASSERT_TRUE(TEST_IMG_Put(dir + name, terrain::InfoFile(h, tiles, files, {})));
  if (link) {
    const std::string base = name.substr(0, name.size() - 3);
    ASSERT_TRUE(TEST_IMG_Put(dir + base + "D2T", terrain::LinkFile(1, 2, {})));
  }
}

void ClearCards() {
  for (int slot = 0; slot < 2; slot++) {
    const std::string host = TEST_IMG_Host("/mnt/mmc" + std::to_string(slot) + "/VENDOR");
    if (!host.empty()) std::filesystem::remove_all(host);
  }
}

void Cards(bool slot0, bool slot1, U32 select) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), slot0 ? TRUE : FALSE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FCID("CSD1"), slot1 ? TRUE : FALSE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SCSL"), select, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Discovery after a chart set-up.
void Discover() {
  L_SEMA_Signal(SEMA_CHART3D_SETUP);
  T_CHART_3D_vDiscoverDatasets(CHART_3D_SETUP_WAIT_MS);
}

class Chart3DDatasets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    ASSERT_EQ(InitDamLib(1 << 20, nullptr, 64, 4096, nullptr), 1);
  }
  void SetUp() override { ClearCards(); }
  void TearDown() override { T_CHART_3D_vCloseDataset(); }
};

TEST_F(Chart3DDatasets, DiscoveryBySlotAndSource) {
  WriteDataset(0, "A.DDS", -5000.7, 3000.9);
  WriteDataset(0, "b.dds", 100000, 0);
  WriteDataset(0, "C.DDX", 0, 0);
  ASSERT_TRUE(TEST_IMG_Put("/mnt/mmc0/VENDOR/CHARTS/BROKEN.DDS", {1, 2, 3}));
  WriteDataset(1, "D.Dds", 200000, 0);
  struct Case {
    bool slot0, slot1;
    U32 select;
    std::vector<S32> devices;  // the entries' slots in order
  } const cases[] = {
      {true, true, 0, {0, 0, 1}},  // automatic: both cards
      {true, true, 2, {0, 0, 1}},
      {true, true, 3, {0, 0, 1}},
      {true, true, 1, {1}},  // internal charts: the second card only
      {true, true, 4, {1}},
      {false, true, 0, {1}},
      {true, false, 0, {0, 0}},
      {false, false, 0, {}},
  };
  for (const Case& c : cases) {
    Cards(c.slot0, c.slot1, c.select);
    Discover();
    ASSERT_EQ(T_CHART_3D_u32NumDatasets(), c.devices.size()) << c.select;
    for (size_t i = 0; i < c.devices.size(); i++) EXPECT_EQ(T_CHART_3D_psDataset(i)->nDevice, c.devices[i]);
    EXPECT_EQ(T_CHART_3D_psCurrentDataset(), nullptr);
  }
  // Extents toward zero, the full path kept.
  Cards(true, false, 0);
  Discover();
  const CHART_3D_DIR_ENTRY* a = nullptr;
  for (U32 i = 0; i < T_CHART_3D_u32NumDatasets(); i++)
    if (std::string(T_CHART_3D_psDataset(i)->filename).find("/A.DDS") != std::string::npos) a = T_CHART_3D_psDataset(i);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->filename, "/mnt/mmc0/VENDOR/CHARTS/A.DDS");
  EXPECT_EQ(a->sChartBounds.s32West, -5000);
  EXPECT_EQ(a->sChartBounds.s32East, -3000);
  EXPECT_EQ(a->sChartBounds.s32South, 3000);
  EXPECT_EQ(a->sChartBounds.s32North, 4000);
}

TEST_F(Chart3DDatasets, AtMostSixtyFour) {
  for (int i = 0; i < 66; i++) WriteDataset(0, "M" + std::to_string(i) + ".DDS", 10000.0 * i, 0, false);
  Cards(true, false, 0);
  Discover();
  EXPECT_EQ(T_CHART_3D_u32NumDatasets(), 64u);
}

TEST_F(Chart3DDatasets, NoChartSetUpWithinTheBound) {
  WriteDataset(0, "A.DDS", 0, 0);
  Cards(true, false, 0);
  L_SEMA_SetPending(SEMA_CHART3D_SETUP);
  T_CHART_3D_vDiscoverDatasets(50);  // the set-up never comes: it looks anyway
  EXPECT_EQ(T_CHART_3D_u32NumDatasets(), 1u);
}

TEST_F(Chart3DDatasets, ChoiceLoadingAndTileRectangles) {
  // Two overlapping datasets on the first card in folder order and one on the second; the
  // first's origin near the date line: its east tile wraps.
  WriteDataset(0, "A.DDS", 20036900.4, 5000);  // x 20036900 .. 20038900 (east tile across)
  WriteDataset(0, "B.DDS", 20036000, 4500);
  WriteDataset(1, "C.DDS", 0, 0, false);       // no link file
  Cards(true, true, 0);
  Discover();
  ASSERT_EQ(T_CHART_3D_u32NumDatasets(), 3u);
  const std::string first = T_CHART_3D_psDataset(0)->filename;
  const bool aFirst = first.find("/A.DDS") != std::string::npos;
  // A point inside both: the lower index wins.
  const CHART_3D_DIR_ENTRY* e = T_CHART_3D_psChooseDataset(POINT{20037000, 5200});
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e, T_CHART_3D_psDataset(0));
  EXPECT_EQ(e, T_CHART_3D_psCurrentDataset());
  // A point inside both but the other is current: it stays while strictly inside.
  const U32 other = 1;
  ASSERT_TRUE(T_CHART_3D_bLoadDataset(other));
  EXPECT_EQ(T_CHART_3D_psChooseDataset(POINT{20037000, 5200}), T_CHART_3D_psDataset(other));
  // On its bound it is outside: the first that holds the point strictly.
  const BOX_BOUNDS ob = T_CHART_3D_psDataset(other)->sChartBounds;
  const BOX_BOUNDS fb = T_CHART_3D_psDataset(0)->sChartBounds;
  const POINT onBound{ob.s32West, 5200};
  const bool inFirst = fb.s32West < onBound.x && onBound.x < fb.s32East;
  EXPECT_EQ(T_CHART_3D_psChooseDataset(onBound), inFirst ? T_CHART_3D_psDataset(0) : nullptr);

  // Dataset A loaded: origin toward zero, its two tiles' rectangles in chart metres.
  const U32 ia = aFirst ? 0 : 1;
  ASSERT_TRUE(T_CHART_3D_bLoadDataset(ia));
  EXPECT_EQ(T_CHART_3D_psDataset(ia)->ptOrigin.x, 20036900);
  EXPECT_EQ(T_CHART_3D_psDataset(ia)->ptOrigin.y, 5000);
  char path[260];
  GetDataPath(path);
  EXPECT_EQ(std::string(path).substr(std::string(path).size() - 3), "3D/");
  std::vector<CHART_3D_TILE_BOX> boxes(CHART_3D_MAX_TILES);
  S32 n = -1;
  T_CHART_3D_vGetTilesInCurrentDataset(boxes.data(), &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(boxes[0].s32West, 20036900);
  EXPECT_EQ(boxes[0].s32East, 20037900);
  EXPECT_EQ(boxes[0].s32South, 5000);
  EXPECT_EQ(boxes[0].s32North, 6000);
  EXPECT_EQ(boxes[1].s32West, 20037900);
  EXPECT_EQ(boxes[1].s32East, 20038900 - 40076600);  // across the date line
  // The copy stays as it was when the dataset closes; the list is then empty.
  T_CHART_3D_vCloseDataset();
  EXPECT_EQ(boxes[1].s32West, 20037900);
  T_CHART_3D_vGetTilesInCurrentDataset(boxes.data(), &n);
  EXPECT_EQ(n, 0);

  // The dataset without a link file: not loaded, nothing current, no rectangles.
  const U32 ic = 2;
  EXPECT_FALSE(T_CHART_3D_bLoadDataset(ic));
  EXPECT_EQ(T_CHART_3D_psCurrentDataset(), nullptr);
  EXPECT_EQ(T_CHART_3D_psChooseDataset(POINT{500, 500}), nullptr);
  T_CHART_3D_vGetTilesInCurrentDataset(boxes.data(), &n);
  EXPECT_EQ(n, 0);
  // Nowhere: none.
  EXPECT_EQ(T_CHART_3D_psChooseDataset(POINT{-9000000, 0}), nullptr);
}


void S(const char (&id)[5], S32 v) { H_DATABASE_bUpdateEverythingS32(FCID(id), v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES); }

// A cycle's view context from the items, over a dataset at the origin (x 0..2000, y 0..1000).
TEST_F(Chart3DDatasets, TheCyclesViewFromTheItems) {
  WriteDataset(0, "A.DDS", 0, 0);
  Cards(true, false, 0);
  Discover();
  ASSERT_EQ(T_CHART_3D_u32NumDatasets(), 1u);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SP3E"), TRUE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  S("CVEW", 44);
  S("ILAT", 500);
  S("ILON", 1000);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 30.0f, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  S("SCON", 0);
  S("SCOT", 0);
  NAV_VIEW_INFO v{};
  // The zoom step: 16 to 21 render.
  for (S32 step : {15, 16, 21, 22}) {
    S("SNBS", step);
    EXPECT_EQ(T_CHART_3D_bPrepareView(&v), step >= 16 && step <= 21 ? TRUE : FALSE) << step;
  }
  S("SNBS", 17);
  ASSERT_TRUE(T_CHART_3D_bPrepareView(&v));
  EXPECT_EQ(v.ptOffsetCenterMM.x, 1000);
  EXPECT_EQ(v.ptOffsetCenterMM.y, 500);
  EXPECT_EQ(v.ptDataOrigin.x, 0);
  EXPECT_EQ(v.fHeading, 30.0f);
  EXPECT_EQ(v.nWindowWidth, 1024);
  EXPECT_EQ(v.nWindowHeight, 600);
  EXPECT_EQ(v.u32VerticalExaggeration, 1u);  // "SPVT" missing
  EXPECT_EQ(v.nEyeOffsetMM, 1 << (17 - 6));
  EXPECT_EQ(T_CHART_3D_psCurrentDataset(), T_CHART_3D_psDataset(0));
  H_DATABASE_bUpdateEverythingU32(FCID("SPVT"), 3, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  ASSERT_TRUE(T_CHART_3D_bPrepareView(&v));
  EXPECT_EQ(v.u32VerticalExaggeration, 3u);
  // The offset: x across the date line wraps, north beyond 15433198 is held (no dataset there).
  S("ILON", 20038000);
  S("SCON", 1000);
  EXPECT_FALSE(T_CHART_3D_bPrepareView(&v));
  EXPECT_EQ(v.ptOffsetCenterMM.x, 20039000 - 40076600);
  S("ILON", 1000);
  S("SCON", 0);
  S("ILAT", 15433000);
  S("SCOT", 1000);
  EXPECT_FALSE(T_CHART_3D_bPrepareView(&v));
  EXPECT_EQ(v.ptOffsetCenterMM.y, 15433198);
  EXPECT_EQ(T_CHART_3D_psCurrentDataset(), nullptr);
  // The 3D view off, or not shown: idle.
  S("ILAT", 500);
  S("SCOT", 0);
  ASSERT_TRUE(T_CHART_3D_bPrepareView(&v));
  S("CVEW", 40);
  EXPECT_FALSE(T_CHART_3D_bPrepareView(&v));
  S("CVEW", 44);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SP3E"), FALSE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  EXPECT_FALSE(T_CHART_3D_bPrepareView(&v));
}

}  // namespace
