// The detailed render on small maps served from memory, with the chart task's neighbours
// replaced by the recording doubles: the callback chain, the layer choice, the photo styles,
// mail and pause between layers, a chart that goes away, and the small setters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "board/util/u_convert.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/task/t_chart.h"
#include "chart/render/t_chart_detailed.h"
#include "chart/render/t_chart_layer.h"
#include "chart/sources/u_chart_generic_layers.h"
#include "chart/task/t_chart_render.h"
#include "gfx/raster/g_buffers.h"
#include "chart/sources/u_chart_cache.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "gfx/raster/color.h"
#include "chart/task/t_chart_cards.h"
#include "support/chart_seams_table.h"
#include "support/chart_source_fakes.h"
#include "support/chart_cards.h"
#include "support/chart_doubles.h"
#include "support/chart_memory.h"
#include "support/chart_portrayal_fixture.h"
#include "support/chart_render.h"
#include "support/service_fixture.h"

namespace {

constexpr ERRORCODE OK = 0x80000000u;
constexpr ERRORCODE STOPPED = 0x8100u;
constexpr S32 W = 64, H = 64;
constexpr U16 MARKER = 0x1234;

std::vector<std::string> g_trace;
std::vector<S32> g_imageScales;        // the render's image as each pass starts
std::vector<BOOLEAN> g_imageComplete;
std::vector<S32> g_languages;
std::vector<std::pair<std::string, U32>> g_layerIds;  // index -> id

void Trace(const char* e, UCHAR code) { g_trace.push_back(std::string(e) + " " + std::to_string(code)); }
ERRORCODE XpInit(S32 language, RESOURCECONTEXT2*, RESOURCECONTEXT2*, RESOURCECONTEXT2*, U32) {
  g_languages.push_back(language);
  return ENG_SUCCESS;
}
// The chart source's layer list of four layers: an aerial group's base, two plain "2D" overlays
// and a satellite layer.
void WriteLayerList(void) {
  static const char* const ids[] = {"BASE", "2D", "2d", "SAT"};
  U_CHART_GENERIC_vResetLayerLists();
  ASSERT_TRUE(U_CHART_GENERIC_bReserveRecords(4));
  LAYERLIST* list = U_CHART_GENERIC_pLayerList();
  for (U32 i = 0; i < 4; i++) {
    LAYERITEM& r = list->pRecord[i];
    U_CHART_GENERIC_vCopyText(r.cLayerType, sizeof r.cLayerType, ids[i]);
    r.u32GroupDisplayType = i == 0 ? 2 : 1;
  }
  list->u32NumRecords = 4;
  list->bIsLoaded = TRUE;
}
// The object descriptions' set-up and the trace.
void InstallDoubles(void) {
  TEST_CHART_Seams().xp_Init = XpInit;
  TEST_CHART_vApplySeams();
  T_CHART_DETAILED_vSetTrace(Trace);
}
// How often the walk's callbacks drew the aerial photos (traced as it draws them).
S32 PhotoDraws(void) {
  return static_cast<S32>(std::count_if(g_trace.begin(), g_trace.end(), [](const std::string& e) { return e.rfind("photos ", 0) == 0; }));
}

// A lake-chart card, in a folder of the unit, opened as the chart source through the lake-chart
// library's fakes (which count the library's renders and give its answer).
TEST_CHART_SOURCE_FAKES* OpenLakeSource(S32 nWidth, S32 nHeight) {
  TEST_CHART_SOURCE_FAKES& fakes = TEST_vInstallChartSourceFakes();
  char host[4096];
  EXPECT_TRUE(HOSTFS_bResolve("/usr/tolvin/lakecard/shoalcft", host, sizeof host));
  std::error_code error;
  std::filesystem::create_directories(host, error);
  TEST_vChartLayerList({{"0AA", "2D", "/usr/tolvin/lakecard", 4, 0}});
  T_CHART_vInitImagePool();  // the library's heap and image come from the image pool
  U_CHART_GENERIC_vChartCardOpen(0, nWidth, nHeight);
  EXPECT_TRUE(U_CHART_GENERIC_bIsChartShoalcraft());
  return &fakes;
}

// Depth area over the left half, land area over the bottom right quarter, the coastline and a
// contour line.
std::vector<TEST_PlLayer> Layers(bool bLines = true) {
  std::vector<TEST_PlLayer> layers;
  TEST_PlLayer depth(38);
  depth.features.push_back(TEST_PlFeature{32, 41, 0x0F, {}, {TEST_PL_Square(0, 0, 31, 63)}});
  layers.push_back(depth);
  TEST_PlLayer land(62);
  land.features.push_back(TEST_PlFeature{32, 74, 0x0F, {}, {TEST_PL_Square(40, 0, 63, 20)}});
  layers.push_back(land);
  if (bLines) {
    TEST_PlLayer coast(61);
    coast.features.push_back(TEST_PlFeature{24, 29, 0x0F, {}, {{{40, 20}, {63, 20}}}});
    layers.push_back(coast);
    TEST_PlLayer contour(37);
    contour.features.push_back(TEST_PlFeature{24, 43, 0x0F, {}, {{{0, 40}, {30, 40}}}});
    layers.push_back(contour);
  }
  return layers;
}

class ChartDetailed : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    d = &CHART_DOUBLES_vInstall();
    T_CHART_vResetForTest();
    T_CHART_LAYER_vResetForTest();
    TEST_CHART_vInstall();
    TEST_RENDER_vSetupEngine();  // the engine palette, fonts and symbols of the platform set-up
    U_CHART_CACHE_vRegisterReaderThread();
    while (void* p = L_MBOX_Receive(M_CHART)) H_MEMORY_vDumpMail(p);
    g_trace.clear();
    g_languages.clear();
    InstallDoubles();
    pixels.assign(static_cast<size_t>(W) * H / 2, static_cast<U32>(MARKER) * 0x10001u);
    G_BUFFERS_pCreateBitmap(W, H, &bitmap, pixels.data());
    nvi = NAV_VIEW_INFO{};
    nvi.pBitmap = &bitmap;
    gr_InitGC(&nvi.GrContext, PIXELDIM{W, H}, pixels.data());
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.ptCenterRel = POINT{W / 2, H / 2};
    nvi.CenterOffset = POINT{W / 2, H / 2};
    nvi.nChartScale = 12;
  }
  void TearDown() override {
    T_CHART_DETAILED_vSetTrace(nullptr);
    U_CHART_GENERIC_vResetForTest();  // a lake-chart source is given back through the fakes
    TEST_CHART_vResetSeams();
    U_CHART_GENERIC_vResetLayerLists();
    char host[4096];
    std::error_code error;
    if (HOSTFS_bResolve("/usr/tolvin/lakecard", host, sizeof host)) std::filesystem::remove_all(host, error);
    T_CHART_vResetForTest();
    T_CHART_LAYER_vResetForTest();
    TEST_CHART_vUninstall();
    CHART_DOUBLES_vUninstall();
  }
  ERRORCODE Render(const std::vector<TEST_PlLayer>& layers) {
    const MAPHEADER2 h = TEST_PL_WriteMap(layers);
    map = TEST_PL_Map(h, W, H);
    return T_CHART_eRenderDetailedMap(map.get(), nullptr, &nvi, CHART_TYPE_MAIN);
  }
  static void U(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void B(const char (&id)[5], bool v) {
    H_DATABASE_bUpdateEverythingBoolean(FCID(id), v ? TRUE : FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void F(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  }
  static void S(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  }
  // Pixels of the lat/lon grid in the pane.
  S32 GridPixels(void) const { return decorations.Count(&bitmap, 0, 0, W - 1, H - 1).grid; }
  // The pane's scale and centre those of the test maps (100 m a pixel from the origin), under
  // which lat/lon lines at the scale's step cross the pane.
  void ViewOfTheMap(void) {
    nvi.nPixelsPerMMM = (1 << 20) / 100;
    nvi.ptCenterMM = POINT{W * 50, H * 50};
  }
  U16 Pixel(S32 x, S32 y) const {  // y up
    const S32 row = H - 1 - y;
    return static_cast<U16>(pixels[static_cast<size_t>(row) * (W / 2) + x / 2] >> ((x & 1) * 16));
  }
  CHART_DOUBLES* d = nullptr;
  CHART_DECORATION_COLOURS decorations;  // the engine set-up leaves its entries as they are
  std::vector<U32> pixels;
  BITMAP bitmap{};
  NAV_VIEW_INFO nvi{};
  std::unique_ptr<MAPCONTEXT2> map;
};

TEST_F(ChartDetailed, TheGridComesBeforeTheCoastlineAndTheProgressNoticeAtTheNextLayer) {
  B("SCLG", true);
  ViewOfTheMap();
  EXPECT_EQ(Render(Layers()), OK);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"grid 61", "progress 37"}));
  EXPECT_GT(GridPixels(), 0);
  // The bitmap was cleared to the chart background before the walk.
  EXPECT_EQ(Pixel(50, 50), gCOLOR_pcolColorTable[100]);
}

TEST_F(ChartDetailed, AChartWithOnlyAreasGetsGridAndNoticeFromTheClosingCalls) {
  B("SCLG", false);
  ViewOfTheMap();  // a grid would show
  EXPECT_EQ(Render(Layers(false)), OK);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"grid 92", "progress 92"}));
  EXPECT_EQ(GridPixels(), 0);
}

TEST_F(ChartDetailed, PhotoStylesDecideClearingPhotosAndTheInverseMask) {
  struct Case {
    U32 style;
    int ipen;   // -1 unreadable
    int spot;   // -1 unreadable
    bool lake;
    bool cleared, photos, mask;
  };
  const Case cases[] = {
      {REDERUDI_OVERLAY_HIDDEN, 1, 50, false, true, false, false},
      {REDERUDI_OVERLAY_LAND, 0, 50, false, true, false, false},
      {REDERUDI_OVERLAY_LAND, -1, 50, false, true, false, false},
      {REDERUDI_OVERLAY_LAND, 1, 100, false, true, false, false},
      {REDERUDI_OVERLAY_LAND, 1, 50, true, true, false, false},
      {REDERUDI_OVERLAY_LAND, 1, 99, false, false, true, true},
      {REDERUDI_OVERLAY_LAND, 1, -1, false, false, true, true},  // "SPOT" unreadable: 60
      {REDERUDI_OVERLAY_LAND_AND_WATER, 1, 60, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << " " << c.ipen << " " << c.spot << " " << c.lake);
    TearDown();
    SetUp();
    // The task takes the style from its item's change notice.
    H_DATABASE_bRegisterForDataWithConditions(FCID("SPCO"), M_CHART, TRUE, TRUE, TRUE);
    U("SPCO", c.style);
    T_CHART_vHandleMail(FALSE);
    ASSERT_EQ(T_CHART_eOverlayStyle(), c.style);
    H_DATABASE_vDeleteEntry(FCID("IPEN"));
    if (c.ipen >= 0) B("IPEN", c.ipen == 1);
    H_DATABASE_vDeleteEntry(FCID("SPOT"));
    if (c.spot >= 0) U("SPOT", static_cast<U32>(c.spot));
    TEST_CHART_SOURCE_FAKES* lake = c.lake ? OpenLakeSource(W, H) : nullptr;
    EXPECT_EQ(Render(Layers()), OK);
    const T_CHART_DETAILED_REPORT& r = T_CHART_DETAILED_LastReport();
    EXPECT_EQ(r.bCleared != FALSE, c.cleared);
    EXPECT_EQ(r.bPhotos != FALSE, c.photos);
    EXPECT_EQ(r.bInverseMask != FALSE, c.mask);
    EXPECT_EQ(PhotoDraws(), c.photos ? 1 : 0);
    if (c.mask) {
      // Photos at the depth area, the fill at the coastline, the grid there too, the notice next.
      EXPECT_EQ(g_trace, (std::vector<std::string>{"photos 38", "fill 61", "grid 61", "progress 37"}));
      // The bitmap was kept and the pixels no polygon covered were painted.
      EXPECT_NE(Pixel(50, 50), MARKER);
    }
    if (lake != nullptr) {
      EXPECT_EQ(lake->renders, 1);
    }
  }
}

TEST_F(ChartDetailed, TheDetailLevelChoosesTheLayerLists) {
  // "SCDL" unreadable: everything on, detailed portrayal.
  H_DATABASE_vDeleteEntry(FCID("SCDL"));
  EXPECT_EQ(Render(Layers()), OK);
  EXPECT_EQ(T_CHART_DETAILED_LastReport().nLayerMode, 2);
  EXPECT_EQ(T_CHART_DETAILED_LastReport().settings.ChartDetail, PL_DETAILED);
  EXPECT_EQ(T_CHART_DETAILED_LastReport().u32Detail, static_cast<U32>(CDL_ALL));
  // Navigation: the navigation lists, user portrayal.
  U("SCDL", CDL_NAVIGATION);
  EXPECT_EQ(Render(Layers()), OK);
  EXPECT_EQ(T_CHART_DETAILED_LastReport().nLayerMode, 3);
  EXPECT_EQ(T_CHART_DETAILED_LastReport().settings.ChartDetail, PL_USER);
  EXPECT_EQ(T_CHART_LAYERS_pu8GetGroupListPointer()[0][0], 13);
  // The temporary declutter with "SCDL" basic: the declutter lists, still detailed.
  U("SCDL", CDL_BASIC);
  T_CHART_vChartDeclutter();
  ASSERT_TRUE(T_CHART_bChartDeclutterEnabled());
  EXPECT_EQ(Render(Layers()), OK);
  EXPECT_EQ(T_CHART_DETAILED_LastReport().nLayerMode, 3);
  EXPECT_EQ(T_CHART_DETAILED_LastReport().settings.ChartDetail, PL_DETAILED);
  EXPECT_EQ(T_CHART_LAYERS_pu8GetGroupListPointer()[0][0], 5);
  EXPECT_EQ(T_CHART_LAYERS_pu8GetGroupListPointer()[0][1], 0xFF);
}

TEST_F(ChartDetailed, SpotSoundingsFollowTheirItem) {
  for (const bool on : {true, false}) {
    B("SCSS", on);
    EXPECT_EQ(Render(Layers()), OK);
    EXPECT_EQ(T_CHART_DETAILED_LastReport().bSpotSoundings != FALSE, on);
    EXPECT_EQ(ch2_IsLayerOn(map.get(), T_CHART_LAYER_SPOT_SOUNDING) != FALSE, on);
  }
}

TEST_F(ChartDetailed, MailDuringTheWalkIsHandledAfterTheLayerAndAStopEndsIt) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_SHUTDOWN;
  L_MBOX_Send(M_CHART, m, 1, static_cast<SEMA>(0));
  d->waitingTaskId[SEMA_MBOX_CHART] = -5;
  B("SCLG", true);
  EXPECT_EQ(Render(Layers()), STOPPED);
  // Two layers drawn (38 and 62): the mail was served after the second, before the coastline.
  EXPECT_TRUE(g_trace.empty());
  EXPECT_EQ(L_MBOX_Receive(M_CHART), nullptr);
  EXPECT_FALSE(T_CHART_bAbortDetailedRender());
}

TEST_F(ChartDetailed, APauseWithoutWakeUpStopsTheRender) {
  d->waitingTaskId[SEMA_CHART_SLEEP] = -5;
  d->ercWait = -1;
  EXPECT_EQ(Render(Layers()), STOPPED);
  EXPECT_EQ(d->waitTicks, (std::vector<U32>{5000}));
  // Woken in time: the render goes on to the end, asking after every layer (and at checkpoints
  // inside them) for at most 5000 ticks.
  d->waitTicks.clear();
  d->ercWait = 0;
  EXPECT_EQ(Render(Layers()), OK);
  EXPECT_GE(d->waitTicks.size(), 4u);
  for (U32 t : d->waitTicks) EXPECT_EQ(t, 5000u);
}

TEST_F(ChartDetailed, AChartThatGoesAwayStopsTheRender) {
  const MAPHEADER2 h = TEST_PL_WriteMap(Layers());
  map = TEST_PL_Map(h, W, H);
  TEST_CHART_vRemoveChart(0);
  EXPECT_EQ(T_CHART_eRenderDetailedMap(map.get(), nullptr, &nvi, CHART_TYPE_MAIN), STOPPED);
}

TEST_F(ChartDetailed, TheLakeSourceHandsOverTheWholePicture) {
  TEST_CHART_SOURCE_FAKES* lake = OpenLakeSource(W, H);
  lake->renderAnswer = 4;  // the library fails: the source draws nothing
  EXPECT_EQ(Render(Layers()), STOPPED);
  EXPECT_TRUE(g_trace.empty());
  lake->renderAnswer = 0;
  EXPECT_EQ(Render(Layers()), OK);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"grid 92", "progress 92"}));
}

TEST_F(ChartDetailed, SafetyContourInTheDepthUnit) {
  EXPECT_EQ(T_CHART_u8SafetyContour(U_FEET), 0) << "unreadable";
  F("SCSD", 5.0f);
  EXPECT_EQ(T_CHART_u8SafetyContour(U_FEET), 16);
  EXPECT_EQ(T_CHART_u8SafetyContour(U_METRES), 5);
  F("SCSD", 100.0f);
  EXPECT_EQ(T_CHART_u8SafetyContour(U_FEET), 255);
  F("SCSD", -3.0f);
  EXPECT_EQ(T_CHART_u8SafetyContour(U_METRES), 0);
}

TEST_F(ChartDetailed, ChartTextLanguages) {
  const std::pair<LANGUAGE, S32> cases[] = {
      {LANGUAGE_DANISH, 5},  {LANGUAGE_DUTCH, 6},     {LANGUAGE_FINNISH, 8}, {LANGUAGE_FRENCH, 1},
      {LANGUAGE_GERMAN, 3},  {LANGUAGE_GREEK, 10},    {LANGUAGE_ITALIAN, 4}, {LANGUAGE_NORWEGIAN, 7},
      {LANGUAGE_SPANISH, 2}, {LANGUAGE_SWEDISH, 9},   {LANGUAGE_ENGLISH, 0}, {LANGUAGE_POLISH, 0},
      {LANGUAGE_JAPANESE, 0}, {LANGUAGE_PORTUGUESE, 0}};
  for (const auto& c : cases) EXPECT_EQ(T_CHART_nChartTextLanguage(c.first), c.second) << c.first;
}

TEST_F(ChartDetailed, TheSatelliteOptionOfEachPane) {
  struct Case {
    U32 base;
    S32 overlay;
    int colours;  // "SCOC"/"SCRC"; 99 unreadable
    U32 expected;
  };
  const Case cases[] = {{0, 1, -1, 2}, {0, 1, 4, 1}, {0, 1, 99, 1}, {0, 2, -1, 0},
                        {0, -1, -1, 0}, {3, 1, -1, 0}, {0, 3, -1, 0}};
  WriteLayerList();
  for (const bool right : {false, true}) {
    for (const Case& c : cases) {
      H_DATABASE_vDeleteEntry(right ? FCID("SCRC") : FCID("SCOC"));
      if (c.colours != 99) S(right ? "SCRC" : "SCOC", c.colours);
      (right ? s_u32SatelliteMapOptionR : s_u32SatelliteMapOption) = 7;
      T_CHART_vSetSatelliteLayer(c.base, c.overlay, right ? TRUE : FALSE);
      EXPECT_EQ(right ? s_u32SatelliteMapOptionR : s_u32SatelliteMapOption, c.expected)
          << right << " " << c.base << " " << c.overlay << " " << c.colours;
    }
  }
  // A base without a layer id changes nothing.
  s_u32SatelliteMapOption = 7;
  T_CHART_vSetSatelliteLayer(9, 1, FALSE);
  EXPECT_EQ(s_u32SatelliteMapOption, 7u);
}

TEST_F(ChartDetailed, ResettingTheLayerIndices) {
  s_u32BaseLayerIndex = 3;
  s_s32OverlayLayerIndex = 2;
  s_u8SoundmeshUserDataAlpha = 9;
  s_s32OverlayLayerIndexR = 5;
  static char id[] = "X";
  s_pBaseCacheID = s_pOverlayCacheIDR = id;
  T_CHART_vResetLayerIndices();
  U32 u = 99;
  S32 s = 99;
  for (const char* name : {"CLMB", "CLGB", "CALT", "CART"}) {
    const char id4[5] = {name[0], name[1], name[2], name[3], '\0'};
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID(id4), &u, nullptr, nullptr)) << name;
    EXPECT_EQ(u, 0u) << name;
  }
  for (const char* name : {"CLMO", "CLGO", "CLRO", "CLGR"}) {
    const char id4[5] = {name[0], name[1], name[2], name[3], '\0'};
    ASSERT_TRUE(H_DATABASE_bFetchS32(FCID(id4), &s, nullptr, nullptr)) << name;
    EXPECT_EQ(s, -1) << name;
  }
  EXPECT_EQ(s_u32BaseLayerIndex, 0u);
  EXPECT_EQ(s_s32OverlayLayerIndex, -1);
  EXPECT_EQ(s_s32OverlayLayerIndexR, -1);
  EXPECT_EQ(s_u8SoundmeshUserDataAlphaR, 255);
  EXPECT_EQ(s_pBaseCacheID, nullptr);
  EXPECT_EQ(s_pOverlayCacheIDR, nullptr);
}

// Through the background render: the progress notice gives the image its scale (under the pool
// lock) before the render is complete, and the render counts as complete.
TEST_F(ChartDetailed, TheProgressNoticeGivesTheImageItsScale) {
  CHART_TEST_TABLES tables;
  tables.nAddChart({CHART_TEST_MAP{-1024000, -1024000, 1024000, 1024000, 14}});
  tables.vPublish();
  S("ILON", 0);
  S("ILAT", 0);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U("SCOR", 0);
  s_bChartsAvailable = true;
  T_CHART_vInitImagePool();
  // The render's image read as the walk's callbacks start each pass: before the progress notice
  // no scale yet, and the picture not complete while the render runs.
  T_CHART_DETAILED_vSetTrace([](const char* e, UCHAR code) {
    Trace(e, code);
    CHART_IMAGE* p = T_CHART_pRenderImage();
    g_imageScales.push_back(p != nullptr ? p->nChartScale : -1);
    g_imageComplete.push_back(p != nullptr ? p->bRenderComplete : TRUE);
  });
  g_imageScales.clear();
  g_imageComplete.clear();
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  ASSERT_EQ(g_imageScales.size(), 2u);
  EXPECT_EQ(g_imageScales[0], CHART_IMAGE_NO_SCALE);
  EXPECT_FALSE(g_imageComplete[0]);
  EXPECT_FALSE(g_imageComplete[1]);
  ASSERT_NE(T_CHART_pNewestImage(), nullptr);
  EXPECT_EQ(T_CHART_pNewestImage()->nChartScale, 14);
  ASSERT_EQ(d->renders.size(), 1u);
  EXPECT_TRUE(d->renders[0].bComplete);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"grid 92", "progress 92"}));
  // On a chart whose layers are walked (a contour line first), the view task's pause after the
  // next layer finds the image with the scale the progress notice gave it, still not complete.
  T_CHART_vResetImagePool();
  tables.vServeLayers(CHART_TEST_ContourThenAreas());
  S32 seenScale = -1;
  BOOLEAN seenComplete = TRUE;
  d->waitingTaskId[SEMA_CHART_SLEEP] = -5;
  d->ercWait = 0;
  d->onWait = [&] {
    CHART_IMAGE* p = T_CHART_pRenderImage();
    if (p == nullptr || seenScale != -1) return;
    seenScale = p->nChartScale;
    seenComplete = p->bRenderComplete;
  };
  g_trace.clear();
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  d->onWait = nullptr;
  d->waitingTaskId.clear();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"grid 37", "progress 37"}));
  EXPECT_EQ(seenScale, 14);
  EXPECT_FALSE(seenComplete);
  ASSERT_EQ(d->renders.size(), 2u);
  EXPECT_TRUE(d->renders[1].bComplete);
}

// On the demonstration card, set up as the unit does: the ports-and-services walk over its
// ports guide runs at the full detail level (also when "SCDL" is unreadable, and during a
// temporary declutter), not at a lower one.
U32 s_u32FakeNow = 0;
U64 FakeMillis(void) { return s_u32FakeNow; }
void FakeSleep(U32 ms) { s_u32FakeNow += ms; }

class ChartDetailedOnTheDemoCard : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vChartSetupStart();
    U_CONVERT_vInitialiseConversionUtility();
    TEST_RENDER_vSetupEngine();
    TEST_CHART_Seams().L_CLOCK_Sleep = FakeSleep;
    TEST_CHART_Seams().L_CLOCK_qwGetTimeInMillis = FakeMillis;
    TEST_CHART_vApplySeams();
    g_trace.clear();
    InstallDoubles();
    H_DATABASE_bUpdateEverythingU32(FCID("SCSL"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    const std::string card = TEST_ChartCardInsert(0, "demo-render");
    for (const char* name : {"DEMO.NV2", "DEMO.PSG"}) {
      std::ifstream in(std::string(DEMO_CARD) + "/VENDOR/CHARTS/" + name, std::ios::binary);
      const std::vector<U8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_TRUE(TEST_ChartCardWrite(card, std::string("VENDOR/CHARTS/") + name, bytes));
    }
    T_CHART_vEstablishChartTypesInSlots(FALSE);
    H_DATABASE_bUpdateValueBoolean(FCID("CSLR"), FALSE, P_NORMAL);
    U_CHART_CACHE_vCloseAllChartFiles();
    T_CHART_vRestoreImageBuffer();
    T_CHART_vSetupCharts(0);
    ASSERT_EQ(s_nNumCharts.load(), 2);
    image.assign(static_cast<size_t>(CHART_IMAGE_WIDTH) * CHART_IMAGE_HEIGHT / 2, 0);
    G_BUFFERS_pCreateBitmap(CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, &bitmap, image.data());
  }
  void TearDown() override {
    T_CHART_DETAILED_vSetTrace(nullptr);
    TEST_CHART_vResetSeams();
    TEST_vChartSetupEnd();
  }
  // The render of the simulator's start at scale 17; the card taken out after the chart choice
  // when asked.
  ERRORCODE Render(bool bPullCard = false) {
    g_trace.clear();
    const POINT start{-8930670, 2944465};
    T_CHART_vInitializeMapContext(&map, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
    NAV_VIEW_INFO nvi{};
    EXPECT_EQ(T_CHART_eChooseView(CHART_FILETYPE_NV2, 17, &start, &map, &nvi.ptCenterRel, 6, nullptr, nullptr, FALSE),
              OK);
    nvi.pBitmap = &bitmap;
    gr_InitGC(&nvi.GrContext, PIXELDIM{CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT}, image.data());
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.CenterOffset = POINT{CHART_IMAGE_WIDTH / 2, CHART_IMAGE_HEIGHT / 2};
    nvi.ptCenterMM = nvi.ptOffsetCenterMM = start;
    nvi.nChartScale = 17;
    RESOURCECONTEXT2* pResources = nullptr;
    T_CHART_bGetResourceContext(&pResources, map.sMapHeader.iChartDeviceId);
    if (bPullCard) {
      TEST_ChartCardRemove(0);
      U_CHART_CACHE_vCloseAllChartFiles();
    }
    return T_CHART_eRenderDetailedMap(&map, pResources, &nvi, CHART_TYPE_MAIN);
  }
  bool PortsWalked(void) const { return std::find(g_trace.begin(), g_trace.end(), "ports 0") != g_trace.end(); }
  MAPCONTEXT2 map{};
  std::vector<U32> image;
  BITMAP bitmap{};
};

TEST_F(ChartDetailedOnTheDemoCard, ThePortsWalkRunsAtTheFullDetailLevelOnly) {
  H_DATABASE_vDeleteEntry(FCID("SCDL"));
  EXPECT_EQ(Render(), OK);
  EXPECT_TRUE(PortsWalked()) << testing::PrintToString(g_trace);
  EXPECT_EQ(T_CHART_DETAILED_LastReport().settings.ChartDetail, PL_DETAILED);
  H_DATABASE_bUpdateEverythingU32(FCID("SCDL"), CDL_NAVIGATION, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(Render(), OK);
  EXPECT_FALSE(PortsWalked());
  H_DATABASE_bUpdateEverythingU32(FCID("SCDL"), CDL_ALL, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(Render(), OK);
  EXPECT_TRUE(PortsWalked());
  // The temporary declutter with "SCDL" basic: the detail level stays full.
  H_DATABASE_bUpdateEverythingU32(FCID("SCDL"), CDL_BASIC, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_CHART_vChartDeclutter();
  EXPECT_EQ(Render(), OK);
  EXPECT_TRUE(PortsWalked());
  // The card goes away: the render stops.
  EXPECT_EQ(Render(true), STOPPED);
}

}  // namespace
