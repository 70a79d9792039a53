// Chart choice, background render, composite, checkpoint and the GPS error state, on chart
// tables made by hand and with every neighbour replaced by the recording doubles.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/host/hostfs.h"

#include "chart/sources/u_chart_generic.h"
#include "chart/task/t_chart.h"
#include "chart/render/t_chart_images.h"
#include "chart/task/t_chart_render.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "gfx/raster/g_pixel.h"
#include "chart/render/t_chart_pane.h"
#include "support/chart_doubles.h"
#include "support/chart_memory.h"
#include "support/chart_source_fakes.h"
#include "support/test_bitmap.h"
#include "support/service_fixture.h"

namespace {

constexpr ERRORCODE NO_CHART = 0x10008108u;
constexpr ERRORCODE OK = 0x80000000u;

U64 g_u64Now = 1000000;
U64 FakeMonotonic(void) { return g_u64Now; }

class ChartRender : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    d = &CHART_DOUBLES_vInstall();
    T_CHART_vResetForTest();
    T_CHART_vInitImagePool();
    SetMargins(10, 10, 10, 10);
    while (void* p = L_MBOX_Receive(M_CHART)) H_MEMORY_vDumpMail(p);
  }
  void TearDown() override {
    T_CHART_vResetForTest();
    CHART_DOUBLES_vUninstall();
    H_DATABASE_vSetClocks(nullptr, nullptr);
  }
  static void SetMargins(S32 l, S32 r, S32 b, S32 t) {
    s_nBorderPixelsLeft = l;
    s_nBorderPixelsRight = r;
    s_nBorderPixelsBottom = b;
    s_nBorderPixelsTop = t;
  }
  static void U(const char (&id)[5], U32 v) { H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES); }
  static void S(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  }
  static void F(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // The boat at (x, y) heading north, north up, charts set up.
  static void Boat(S32 x, S32 y) {
    S("ILON", x);
    S("ILAT", y);
    F("IHDG", 0.0f);
    U("SCOR", 0);
    s_bChartsAvailable = true;
  }
  static ERRORCODE Choose(S32 scale, S32 x, S32 y, S32* pSuit, BOOLEAN* pCovered, MAPCONTEXT2* pContext) {
    T_CHART_vInitializeMapContext(pContext, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
    const POINT c{x, y};
    POINT rel{};
    return T_CHART_eChooseView(CHART_FILETYPE_NV2, scale, &c, pContext, &rel, 6, pSuit, pCovered, FALSE);
  }
  static S32 ImagesInUse(void) {
    S32 n = 0;
    for (CHART_IMAGE* p = T_CHART_pNewestImage(); p != nullptr; p = p->pOlder) n++;
    return n;
  }
  CHART_DOUBLES* d = nullptr;
};

// A map of 2,048,000 m square around the origin: 2000 m per pixel at its best scale.
CHART_TEST_MAP Around(S32 best, S32 half = 1024000) { return CHART_TEST_MAP{-half, -half, half, half, best}; }

TEST_F(ChartRender, SuitabilityOfTheChosenMap) {
  struct Case {
    const char* what;
    CHART_TEST_MAP map;
    BOOLEAN removable;
    S32 scale;
    S32 x;
    S32 suitability;
    BOOLEAN covered;
  };
  const Case cases[] = {
      {"covering, one step over-zoomed, removable", Around(14), TRUE, 13, 0, -1 - 75 + 25, TRUE},
      {"covering, one step over-zoomed, built in", Around(14), FALSE, 13, 0, -1 - 75, TRUE},
      {"covering, two steps out, built in", Around(14), FALSE, 16, 0, (14 - 16) - 25, TRUE},
      {"covering at its scale, removable", Around(14), TRUE, 14, 0, 0 - 25 + 25, TRUE},
      // 5,000 m inside the left edge, the pane needs 10 pixels of 2000 m: not covered.
      {"centre inside, pane not covered, b = 20", CHART_TEST_MAP{0, -1024000, 2048000, 1024000, 20}, FALSE, 20, 5000,
       20 - 125, FALSE},
  };
  for (const Case& c : cases) {
    CHART_TEST_TABLES tables;
    tables.nAddChart({c.map}, c.removable);
    tables.vPublish();
    MAPCONTEXT2 m;
    S32 suit = 12345;
    BOOLEAN covered = 7;
    EXPECT_EQ(Choose(c.scale, c.x, 0, &suit, &covered, &m), OK) << c.what;
    EXPECT_EQ(suit, c.suitability) << c.what;
    EXPECT_EQ(covered, c.covered) << c.what;
  }
}

TEST_F(ChartRender, PreferenceNotOverZoomedThenOverZoomedThenNonCovering) {
  CHART_TEST_TABLES tables;
  // Scale 14: map 0 (b 12) covers without over-zoom, map 1 (b 15) covers over-zoomed, map 2
  // (b 18) holds the centre near its edge only.
  tables.nAddChart({Around(12), Around(15), CHART_TEST_MAP{-100, -1024000, 2048000, 1024000, 18}});
  tables.vPublish();
  MAPCONTEXT2 m;
  S32 suit = 0;
  BOOLEAN covered = FALSE;
  ASSERT_EQ(Choose(14, 0, 0, &suit, &covered, &m), OK);
  EXPECT_EQ(m.sMapHeader.iMapId, 0);
  // Without the not-over-zoomed map the over-zoomed one is chosen, then the non-covering one.
  s_MapDirectory[0]->sMapHeader[0].slTopInMercatorMeters = -1024000 + 1;  // centre outside
  ASSERT_EQ(Choose(14, 0, 0, &suit, &covered, &m), OK);
  EXPECT_EQ(m.sMapHeader.iMapId, 1);
  s_MapDirectory[0]->sMapHeader[1].slTopInMercatorMeters = -1024000 + 1;
  ASSERT_EQ(Choose(14, 0, 0, &suit, &covered, &m), OK);
  EXPECT_EQ(m.sMapHeader.iMapId, 2);
  EXPECT_FALSE(covered);
  // More over-zoom than allowed (6 levels): scale 11 against b 18 leaves nothing.
  EXPECT_EQ(Choose(11, 0, 0, &suit, &covered, &m), NO_CHART);
}

TEST_F(ChartRender, OnceARemovableMapIsChosenOnlyRemovableMapsReplaceIt) {
  CHART_TEST_TABLES tables;
  const S32 card = tables.nAddChart({Around(10)}, TRUE);
  const S32 builtIn = tables.nAddChart({Around(12)}, FALSE);  // larger b, but built in
  tables.vPublish();
  MAPCONTEXT2 m;
  S32 suit = 0;
  BOOLEAN covered = FALSE;
  ASSERT_EQ(Choose(14, 0, 0, &suit, &covered, &m), OK);
  EXPECT_EQ(m.sMapHeader.iChartDeviceId, card);
  (void)builtIn;
  // A removable map with a larger b does replace it.
  CHART_TEST_TABLES more;
  more.nAddChart({Around(10)}, TRUE);
  more.nAddChart({Around(12)}, FALSE);
  const S32 card2 = more.nAddChart({Around(13)}, TRUE);
  more.vPublish();
  ASSERT_EQ(Choose(14, 0, 0, &suit, &covered, &m), OK);
  EXPECT_EQ(m.sMapHeader.iChartDeviceId, card2);
}

TEST_F(ChartRender, TheMapSourceFiltersVendorCharts) {
  struct Case {
    U32 source;
    CHART_SELECT_FILE_TYPE chartType;
    bool chosen;
  };
  const Case cases[] = {
      {CHART_SELECT_AUTO, CHART_SELECT_AUTO, true},
      {CHART_SELECT_AUTO, CHART_SELECT_BOTTOMFISHNCHIP, false},
      {CHART_SELECT_AUTO, CHART_SELECT_TOPFISHNCHIP, false},
      {CHART_SELECT_TOPCHART, CHART_SELECT_TOPCHART, true},
      {CHART_SELECT_TOPCHART, CHART_SELECT_BOTTOMCHART, false},
      {CHART_SELECT_TOPCHART, CHART_SELECT_AUTO, false},
  };
  for (const Case& c : cases) {
    CHART_TEST_TABLES tables;
    tables.nAddChart({Around(14)}, FALSE, c.chartType);
    tables.vPublish();
    s_Mapwright = c.source;
    MAPCONTEXT2 m;
    EXPECT_EQ(Choose(14, 0, 0, nullptr, nullptr, &m), c.chosen ? OK : NO_CHART)
        << "source " << c.source << " chart " << c.chartType;
  }
  // Another file type never takes part.
  CHART_TEST_TABLES tables;
  tables.nAddChart({Around(14)}, FALSE, CHART_SELECT_AUTO, true, CHART_FILETYPE_BP2);
  tables.vPublish();
  s_Mapwright = CHART_SELECT_AUTO;
  MAPCONTEXT2 m;
  EXPECT_EQ(Choose(14, 0, 0, nullptr, nullptr, &m), NO_CHART);
}

TEST_F(ChartRender, MapsWithoutExtentOrResolutionAreLeftOut) {
  CHART_TEST_TABLES tables;
  CHART_TEST_MAP noHeight = Around(14);
  noHeight.top = noHeight.bottom;
  CHART_TEST_MAP noWidth = Around(14);
  noWidth.right = noWidth.left;
  CHART_TEST_MAP noResX = Around(14);
  noResX.resolutionX = 0;
  CHART_TEST_MAP noResY = Around(14);
  noResY.resolutionY = -5;
  // The good map has the worst best scale, so each bad one would be preferred.
  tables.nAddChart({noHeight, noWidth, noResX, noResY, Around(9)});
  tables.vPublish();
  MAPCONTEXT2 m;
  S32 suit = 0;
  BOOLEAN covered = FALSE;
  ASSERT_EQ(Choose(14, 0, 0, &suit, &covered, &m), OK);
  EXPECT_EQ(m.sMapHeader.iMapId, 4);
  EXPECT_EQ(suit, (9 - 14) - 25);
}

TEST_F(ChartRender, WithoutChartsTheImageGoesBack) {
  Boat(0, 0);
  EXPECT_TRUE(T_CHART_bBackgroundRender(17, CHART_TYPE_MAIN));
  ASSERT_EQ(d->renders.size(), 1u);
  EXPECT_EQ(d->renders[0].eResult, NO_CHART);
  EXPECT_FALSE(d->renders[0].bComplete);
  EXPECT_EQ(ImagesInUse(), 0);
  EXPECT_EQ(CHART_DOUBLES_nPicturesDrawn(), 0);
}

TEST_F(ChartRender, MissingInputsTakeNoImage) {
  CHART_TEST_TABLES tables;
  tables.nAddChart({Around(14)});
  tables.vPublish();
  Boat(0, 0);
  EXPECT_FALSE(T_CHART_bBackgroundRender(7, CHART_TYPE_MAIN));
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  EXPECT_FALSE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  Boat(0, 0);
  s_bChartsAvailable = false;
  EXPECT_FALSE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  Boat(0, 0);
  d->eView = 21;  // a view without a chart pane
  EXPECT_FALSE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  EXPECT_FALSE(T_CHART_bBackgroundRender(14, CHART_TYPE_WEATHER));
  EXPECT_EQ(ImagesInUse(), 0);
  EXPECT_TRUE(d->renders.empty());
}

TEST_F(ChartRender, ScalesFromItemsOutsideTheTables) {
  CHART_TEST_TABLES tables;
  tables.nAddChart({Around(14)});
  tables.vPublish();
  Boat(0, 0);
  for (U32 scale : {0u, 7u, 0x80000000u, 0xFFFFFFFFu}) EXPECT_FALSE(T_CHART_bBackgroundRender(scale, CHART_TYPE_MAIN)) << scale;
  // Far out: more zoomed out than any map's best scale; drawn from the map all the same.
  for (U32 scale : {26u, 40u, 1000u}) {
    EXPECT_TRUE(T_CHART_bBackgroundRender(scale, CHART_TYPE_MAIN)) << scale;
  }
  MAPCONTEXT2 m;
  for (S32 scale : {INT32_MIN, -1, 1000, INT32_MAX}) {
    S32 suit = 0;
    BOOLEAN covered = FALSE;
    const ERRORCODE e = Choose(scale, 0, 0, &suit, &covered, &m);
    EXPECT_TRUE(e == OK || e == NO_CHART || e < 0x10000000u) << scale;
  }
}

TEST_F(ChartRender, TheMapOffsetWrapsEastWestAndClampsNorthSouth) {
  CHART_TEST_TABLES tables;
  tables.nAddChart({CHART_TEST_MAP{-20038300, 14000000, -19000000, 15433198, 14}});
  tables.vPublish();
  U_CHART_GENERIC_vResetForTest();  // the base-map source: no snap of the centre to the view's pixel grid
  Boat(20000000, 15400000);
  S("SCON", 100000);
  S("SCOT", 100000);
  // The view the detailed render draws, read while it runs.
  POINT offsetCentre{}, centre{};
  d->onTrace = [&](const char* pcEvent, UCHAR) {
    if (std::strcmp(pcEvent, "progress") != 0 || T_CHART_pRenderView() == nullptr) return;
    offsetCentre = T_CHART_pRenderView()->ptOffsetCenterMM;
    centre = T_CHART_pRenderView()->ptCenterMM;
  };
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  ASSERT_EQ(CHART_DOUBLES_nPicturesDrawn(), 1);
  EXPECT_EQ(offsetCentre.x, 20100000 - 40076600);
  EXPECT_EQ(offsetCentre.y, 15433198);
  EXPECT_EQ(centre.x, 20000000);
  EXPECT_EQ(centre.y, 15433198 - 100000);
  // A vessel offset item far beyond the earth is held inside it.
  F("OSXS", 1e30f);
  F("OSYS", -1e30f);
  H_DATABASE_vDeleteEntry(FCID("SCON"));
  d->renders.clear();
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  ASSERT_EQ(d->renders.size(), 1u);
  EXPECT_EQ(d->renders[0].eResult, NO_CHART);  // the far south has no chart
  EXPECT_EQ(CHART_DOUBLES_nPicturesDrawn(), 1);
  // The helper itself, at its edges.
  EXPECT_EQ(T_CHART_ptWrapClamp(20038300, 0).x, 20038300);
  EXPECT_EQ(T_CHART_ptWrapClamp(20038301, 0).x, 20038301 - 40076600);
  EXPECT_EQ(T_CHART_ptWrapClamp(-20038301, 0).x, -20038301 + 40076600);
  EXPECT_EQ(T_CHART_ptWrapClamp(0, -15433199).y, -15433198);
}

TEST_F(ChartRender, AnExistingImageWithinFiveDegreesIsKept) {
  CHART_TEST_TABLES tables;
  tables.nAddChart({Around(14)});
  tables.vPublish();
  Boat(0, 0);
  U("SCOR", 1);  // heading up
  struct Step {
    float heading;
    S32 renders;
  };
  const Step steps[] = {{0, 1}, {5, 1}, {355, 1}, {6, 2}};
  for (const Step& s : steps) {
    // The rotation is compared with the first image's (0 degrees) until a new one is drawn.
    F("IHDG", s.heading);
    EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
    EXPECT_EQ(CHART_DOUBLES_nPicturesDrawn(), s.renders) << "heading " << s.heading;
  }
}

TEST_F(ChartRender, APartialImageOfAStoppedRenderIsKeptForItsPlace) {
  CHART_TEST_TABLES tables;
  tables.nAddChart({Around(14)});
  tables.vPublish();
  Boat(0, 0);
  // The first layer (a contour line) is drawn and its progress notice gives the image its scale;
  // after the next one the view task's pause times out.
  tables.vServeLayers(CHART_TEST_ContourThenAreas());
  d->waitingTaskId[SEMA_CHART_SLEEP] = -5;
  d->ercWait = -1;
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  EXPECT_EQ(CHART_DOUBLES_nPicturesDrawn(), 1);
  ASSERT_NE(T_CHART_pNewestImage(), nullptr);
  EXPECT_EQ(T_CHART_pNewestImage()->nChartScale, 14);
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  EXPECT_EQ(CHART_DOUBLES_nPicturesDrawn(), 1);
  EXPECT_EQ(d->waitTicks.size(), 1u);  // the second tick drew nothing
  ASSERT_NE(T_CHART_pNewestImage(), nullptr);
  EXPECT_FALSE(T_CHART_pNewestImage()->bRenderComplete);
  ASSERT_EQ(d->renders.size(), 1u);
  EXPECT_EQ(d->renders[0].eResult, 0x8100u);
}

TEST_F(ChartRender, AStopLeftOverFromBeforeTheRenderDoesNotStopIt) {
  CHART_TEST_TABLES tables;
  tables.nAddChart({Around(14)});
  tables.vPublish();
  Boat(0, 0);
  // The depth area's feature is drawn with the render's checkpoint asked after it.
  tables.vServeLayers(CHART_TEST_ContourThenAreas());
  s_bAbortDetailedRender = true;  // asked for while no render ran
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  ASSERT_EQ(d->renders.size(), 1u);
  EXPECT_EQ(d->renders[0].eResult, OK);
  EXPECT_TRUE(d->renders[0].bComplete);
  // One asked for while the render runs (at its progress notice) stops it at that checkpoint.
  T_CHART_vResetImagePool();
  d->onTrace = [](const char* pcEvent, UCHAR) {
    if (std::strcmp(pcEvent, "progress") == 0) s_bAbortDetailedRender = true;
  };
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  ASSERT_EQ(d->renders.size(), 2u);
  EXPECT_EQ(d->renders[1].eResult, 0x8100u);
  EXPECT_FALSE(d->renders[1].bComplete);
}

TEST_F(ChartRender, EnteringTheFullChartViewEmptiesThePool) {
  CHART_TEST_TABLES tables;
  tables.nAddChart({Around(14)});
  tables.vPublish();
  Boat(0, 0);
  d->eView = 52;  // chart on the right of a sonar view
  d->eSplit = SPLIT_RIGHT_WINDOW;
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  EXPECT_EQ(CHART_DOUBLES_nPicturesDrawn(), 1);
  d->eView = 40;  // the full chart view: the pool is emptied, the image drawn again
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  EXPECT_EQ(CHART_DOUBLES_nPicturesDrawn(), 2);
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  EXPECT_EQ(CHART_DOUBLES_nPicturesDrawn(), 2);
  d->eView = 52;  // back: the image is kept
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  EXPECT_EQ(CHART_DOUBLES_nPicturesDrawn(), 2);
}

TEST_F(ChartRender, InAChartPlusChartViewTheMainPaneUsesTheRightPaneLayers) {
  CHART_TEST_TABLES tables;
  tables.nAddChart({Around(14)});
  tables.vPublish();
  Boat(0, 0);
  // What the images held before: never taken for the composite's suitability.
  for (S32 i = 0; i < CHART_IMAGE_COUNT; i++) T_CHART_pChartImage(i)->nSuitability = -1000000;
  // The right pane's layers: the base (record 0) and the overlay (record 2) in lake folders of
  // the unit, in the chart source's layer list.
  TEST_vInstallChartSourceFakes();
  for (const char* folder : {"/usr/tolvin/lakebase/shoalcft", "/usr/tolvin/lakeover/shoalcft"}) {
    char host[4096];
    ASSERT_TRUE(HOSTFS_bResolve(folder, host, sizeof host));
    std::error_code error;
    std::filesystem::create_directories(host, error);
  }
  TEST_vChartLayerList({{"BR", "2D", "/usr/tolvin/lakebase", 4, 0},
                        {"XX", "2D", "/usr/tolvin/lakebase", 4, 0},
                        {"OR", "ZR3", "/usr/tolvin/lakeover", 4, 1}});
  // Each half is drawn with its layer open as the chart source's path (read at the render's
  // progress notice).
  std::vector<std::string> openAtDraw;
  d->onTrace = [&openAtDraw](const char* pcEvent, UCHAR) {
    if (std::strcmp(pcEvent, "progress") != 0) return;
    char path[9] = {};
    U_CHART_GENERIC_vGetCurrentPathName(path);
    openAtDraw.emplace_back(path);
  };
  char base[] = "BR", overlay[] = "OR";
  s_pBaseCacheIDR = base;
  s_pOverlayCacheIDR = overlay;
  s_s32OverlayLayerIndexR = 2;
  s_u8SoundmeshUserDataAlphaR = 100;
  d->eView = 46;
  d->eSplit = SPLIT_RIGHT_WINDOW;
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  // Overlay-only, base-only and the composite.
  EXPECT_EQ(CHART_DOUBLES_nPicturesDrawn(), 2);
  CHART_IMAGE* composite = T_CHART_pNewestImage();
  ASSERT_NE(composite, nullptr);
  EXPECT_STREQ(composite->PathID, "BRORO");
  EXPECT_EQ(composite->SoundmeshTransparency, 100);
  EXPECT_TRUE(composite->bRenderComplete);
  EXPECT_EQ(composite->nSuitability, (14 - 14) - 25);
  EXPECT_EQ(openAtDraw, (std::vector<std::string>{"OR", "BR"}));
  // The left pane of the same view uses the main set: no overlay, the source's own path.
  d->eSplit = SPLIT_LEFT_WINDOW;
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_LEFT));
  EXPECT_EQ(CHART_DOUBLES_nPicturesDrawn(), 3);
  // The source's own path: the layer it opened last (an untouched image holds "INVALID").
  EXPECT_STREQ(T_CHART_pNewestImage()->PathID, "BR");
  EXPECT_EQ(T_CHART_pNewestImage()->SoundmeshTransparency, 0);
  // A second main render finds the composite and draws nothing.
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  EXPECT_EQ(CHART_DOUBLES_nPicturesDrawn(), 3);
  TEST_vChartLayerListReset();
  for (const char* folder : {"/usr/tolvin/lakebase", "/usr/tolvin/lakeover"}) {
    char host[4096];
    std::error_code error;
    if (HOSTFS_bResolve(folder, host, sizeof host)) std::filesystem::remove_all(host, error);
  }
}

TEST_F(ChartRender, AnOverZoomedMapHasOnePixelsPerMetreEverywhere) {
  CHART_TEST_TABLES tables;
  tables.nAddChart({Around(16)});  // asked at 12: four steps over-zoomed
  tables.vPublish();
  // With two over-zoom levels in the header the zoom power 12 + 2 - 16 is negative.
  s_MapDirectory[0]->sMapHeader[0].sEnvLim.iMaxOvz = 2;
  Boat(0, 0);
  EXPECT_TRUE(T_CHART_bBackgroundRender(12, CHART_TYPE_MAIN));
  CHART_IMAGE* main = T_CHART_pNewestImage();
  ASSERT_NE(main, nullptr);
  // The map's own figure: 2^14 x 1024 grid over 2,048,000 m, scaling held at 0 by the engine.
  const S64 expected = (S64{1024 << 14} * 1048576 + 1024000) / 2048000;
  EXPECT_EQ(main->MapContext.sMapZoom.iScaling, 0);
  EXPECT_EQ(main->nPixelsPerMMM, expected);
  EXPECT_EQ(T_CHART_nPixelsPerMMMOfMap(&main->MapContext), expected);
  s_bHasChartInPopupWindow = true;
  EXPECT_TRUE(T_CHART_bBackgroundRender(12, CHART_TYPE_POPUP));
  EXPECT_EQ(T_CHART_pNewestImage()->nPixelsPerMMM, expected);
  s_bHasChartInPopupWindow = false;
  // The pane's fresh fast map of the same view, before any picture of it is in the pool.
  T_CHART_vResetImagePool();
  S("SNCS", 12);
  U("IPFI", 1);
  std::vector<U32> store(1024 * 600 / 2);
  BITMAP screen;
  TEST_vBitmapOver(&screen, &store, 1024, 600);
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = static_cast<LAYER_ID>(40);
  spec.activeWindow = spec.drawWindowType = SPLIT_FULL_WINDOW;
  spec.drawWindow = WINDOW_LOCATION{0, 599, 1023, 0};
  const U64 reads = TEST_CHART_u64Reads();
  T_CHART_vDrawChartView(&screen, &spec);
  T_CHART_PANE_REPORT report{};
  ASSERT_TRUE(T_CHART_PANE_bLastDraw(FALSE, &report));
  EXPECT_GT(TEST_CHART_u64Reads(), reads);  // the fast map read the chart
  EXPECT_EQ(report.eState, SBS_FAST_COMPLETE);
  EXPECT_EQ(report.nvi.nPixelsPerMMM, expected);
}

TEST(ChartComposite, PixelBlend) {
  struct Case {
    COLOR o, b;
    U8 t;
    COLOR expected;
  };
  const Case cases[] = {
      {0xF81F, 0x1234, 255, 0x1234},  // the transparent key shows the base
      {0xF81F, 0x1234, 0, 0x1234},
      {0x1234, 0x5678, 0, 0x5678},    // weight 0: (256 b) >> 8
      // weight 255: r (31 x 255) >> 8 = 30, g (63 x 255) >> 8 = 62, b 30.
      {0xFFFF, 0x0000, 255, static_cast<COLOR>((30 << 11) | (62 << 5) | 30)},
      // weight 128 of red over blue: r (128 x 31) >> 8 = 15, b (128 x 31) >> 8 = 15.
      {0xF800, 0x001F, 128, static_cast<COLOR>((15 << 11) | 15)},
      // weight 1 over white: (255 x 31 + 1 x 0) >> 8 = 30 and (255 x 63) >> 8 = 62.
      {0x0000, 0xFFFF, 1, static_cast<COLOR>((30 << 11) | (62 << 5) | 30)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(T_CHART_colorBlend(c.o, c.b, c.t), c.expected) << std::hex << c.o << " over " << c.b << " t " << std::dec
                                                             << int(c.t);
  }
}

TEST_F(ChartRender, TheCompositeBlendsPixelForPixel) {
  BITMAP* o = T_CHART_pChartImage(0)->pBitmap;
  BITMAP* b = T_CHART_pChartImage(1)->pBitmap;
  BITMAP* out = T_CHART_pChartImage(2)->pBitmap;
  G_PIXEL_vPut(o, 3, 5, 0xF800);
  G_PIXEL_vPut(b, 3, 5, 0x001F);
  G_PIXEL_vPut(o, 4, 5, 0xF81F);
  G_PIXEL_vPut(b, 4, 5, 0x07E0);
  T_CHART_vBlendImages(out, o, b, 128);
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(out, 3, CHART_IMAGE_HEIGHT - 1 - 5), (15 << 11) | 15);
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(out, 4, CHART_IMAGE_HEIGHT - 1 - 5), 0x07E0);
}

TEST_F(ChartRender, NoReceiverIsShownOnceAfterNineMissingFixes) {
  S32 lat = 0, lon = 0;
  float heading = 0;
  for (int call = 1; call <= 8; call++) EXPECT_FALSE(T_CHART_bCheckErrorConditions(&lat, &lon, &heading));
  EXPECT_TRUE(d->navErrors.empty());
  EXPECT_FALSE(T_CHART_bCheckErrorConditions(&lat, &lon, &heading));
  ASSERT_EQ(d->navErrors.size(), 1u);
  EXPECT_EQ(d->navErrors[0], "No GPS Receiver Connected");
  for (int call = 0; call < 20; call++) T_CHART_bCheckErrorConditions(&lat, &lon, &heading);
  EXPECT_EQ(d->navErrors.size(), 1u);
  EXPECT_EQ(T_CHART_eGPSState(), GPS_STATE_NO_RECEIVER);
}

TEST_F(ChartRender, FromAFixAnInvalidReceiverIsNeverShownDirectly) {
  H_DATABASE_vSetClocks(FakeMonotonic, nullptr);
  S32 lat = 0, lon = 0;
  float heading = 0;
  H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 1, P_NORMAL, D_UNKNOWN, nullptr, 2);
  S("ILAT", 100);
  S("ILON", 200);
  F("IHDG", 45.0f);
  EXPECT_TRUE(T_CHART_bCheckErrorConditions(&lat, &lon, &heading));
  EXPECT_EQ(T_CHART_eGPSState(), GPS_STATE_FIX);
  EXPECT_EQ(lat, 100);
  EXPECT_EQ(lon, 200);
  EXPECT_EQ(d->nClearErrors, 1);
  g_u64Now += 10000;  // "IPFI" times out
  for (int call = 0; call < 30; call++) EXPECT_TRUE(T_CHART_bCheckErrorConditions(&lat, &lon, &heading));
  EXPECT_TRUE(d->navErrors.empty());
  EXPECT_EQ(T_CHART_eGPSState(), GPS_STATE_FIX);
}

TEST_F(ChartRender, NoFixIsShownAfterNineCallsWithoutPosition) {
  S32 lat = 0, lon = 0;
  float heading = 0;
  U("IPFI", 0);
  for (int call = 1; call <= 8; call++) EXPECT_TRUE(T_CHART_bCheckErrorConditions(&lat, &lon, &heading));
  EXPECT_TRUE(d->navErrors.empty());
  EXPECT_TRUE(T_CHART_bCheckErrorConditions(&lat, &lon, &heading));
  ASSERT_EQ(d->navErrors.size(), 1u);
  EXPECT_EQ(d->navErrors[0], "No GPS Position Fix");
}

TEST_F(ChartRender, CheckpointHandlesMailAndThePause) {
  // A scale change in the mailbox: handled, the render is told to stop, the flag cleared.
  auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = FCID("SNCS");
  m->dbValue.s32Val = 12;
  ASSERT_EQ(L_MBOX_Send(M_CHART, m, 1, static_cast<SEMA>(0)), 0);
  d->waitingTaskId[SEMA_MBOX_CHART] = -5;
  EXPECT_TRUE(T_CHART_bCheckpointDetailed());
  EXPECT_FALSE(s_bAbortDetailedRender.load());
  EXPECT_EQ(L_MBOX_Receive(M_CHART), nullptr);
  ASSERT_EQ(d->declutterScans.size(), 1u);
  d->waitingTaskId.clear();
  // Nothing pending: go on.
  EXPECT_FALSE(T_CHART_bCheckpointDetailed());
  EXPECT_TRUE(d->waitTicks.empty());
  // The view wants the processor: wait at most 5000 ticks for the wake-up.
  d->waitingTaskId[SEMA_CHART_SLEEP] = -5;
  d->ercWait = 0;
  EXPECT_FALSE(T_CHART_bCheckpointDetailed());
  d->ercWait = -1;
  EXPECT_TRUE(T_CHART_bCheckpointDetailed());
  EXPECT_EQ(d->waitTicks, (std::vector<U32>{5000, 5000}));
}

}  // namespace
