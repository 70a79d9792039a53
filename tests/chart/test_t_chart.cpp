// The chart task: start, settings, mail, the render tick, auto-zoom hold-off, accessors, and
// reloads that never run while chart data are in use.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "board/devices/model.h"
#include "chart/task/t_chart.h"
#include "chart/render/t_chart_images.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/task/t_chart_render.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "engine/pl/pl_frame.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "unit/startup/main_start.h"
#include "gfx/raster/color.h"
#include "support/chart_doubles.h"
#include "support/chart_seams_table.h"
#include "support/service_fixture.h"

namespace {

constexpr ERRORCODE OK = 0x80000000u;

class ChartTask : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    MAIN_vBindMailboxes();
    H_DATABASE_vInit();
    d = &CHART_DOUBLES_vInstall();
    T_CHART_vResetForTest();
    while (void* p = L_MBOX_Receive(M_CHART)) H_MEMORY_vDumpMail(p);
  }
  void TearDown() override {
    T_CHART_vResetForTest();
    CHART_DOUBLES_vUninstall();
    while (void* p = L_MBOX_Receive(M_CHART)) H_MEMORY_vDumpMail(p);
  }
  static void U(const char (&id)[5], U32 v) { H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES); }
  static void S(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  }
  static void F(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void Post(CMD_ID cmd) {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    m->Cmd = cmd;
    ASSERT_EQ(L_MBOX_Send(M_CHART, m, 1, static_cast<SEMA>(0)), 0);
  }
  static void Item(const char (&id)[5], U32 value) {
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = FCID(id);
    m->dbValue.u32Val = value;
    ASSERT_EQ(L_MBOX_Send(M_CHART, m, 1, static_cast<SEMA>(0)), 0);
  }
  static U32 GetU(const char (&id)[5]) {
    U32 v = 0xDEADBEEF;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) << id;
    return v;
  }
  static S32 GetS(const char (&id)[5]) {
    S32 v = -12345;
    EXPECT_TRUE(H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr)) << id;
    return v;
  }
  static float GetF(const char (&id)[5]) {
    float v = NAN;
    EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID(id), &v, nullptr, nullptr)) << id;
    return v;
  }
  // Start and run state, as the task's entry and the start-up task do.
  void Run(void) {
    T_CHART_vStart();
    Post(CMD_ID_RUN_SYSTEM);
    T_CHART_vHandleMail(FALSE);
  }
  std::vector<CHART_TYPE> RenderedPanes(void) {
    std::vector<CHART_TYPE> v;
    for (const CHART_RENDER_RECORD& r : d->renders) v.push_back(r.eChartType);
    return v;
  }
  CHART_DOUBLES* d = nullptr;
};

TEST_F(ChartTask, StartPublishesTheMailboxAndSeedsTheDefaults) {
  // A stored value wins over the seed; "CLMR" is always written.
  H_DATABASE_bUpdateEverythingU32(FCID("SCDL"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FCID("CLMR"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_CHART_vStart();
  EXPECT_EQ(GetU("TCRT"), 13u);
  EXPECT_EQ(GetU("SCMB"), 1u);
  BOOLEAN b = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("SCSS"), &b, nullptr, nullptr));
  EXPECT_TRUE(b);
  EXPECT_EQ(GetU("SCDL"), 1u);
  const bool domestic = MODEL_bDomesticModel() == TRUE;
  EXPECT_NEAR(GetF("SCSD"), domestic ? 15 * 0.3048 : 5.0, 1e-4);
  EXPECT_NEAR(GetF("SCHR"), domestic ? 5 * 0.3048 : 2.0, 1e-4);
  EXPECT_NEAR(GetF("SCOQ"), domestic ? 5 * 0.3048 : 2.0, 1e-4);
  EXPECT_EQ(GetS("SCOC"), 4);
  EXPECT_EQ(GetS("SCRC"), 4);
  EXPECT_EQ(GetU("SCSL"), 0u);
  EXPECT_EQ(GetS("CSL0"), -1);
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("CLMR"), &b, nullptr, nullptr));
  EXPECT_FALSE(b);
  // Seeds at priority 15 give way to an ordinary write.
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(FCID("SCMB"), 0, P_NORMAL));
  EXPECT_EQ(GetU("SCMB"), 0u);
  // The reset writes the factory values at priority 2.
  Post(CMD_ID_RESET_POS);
  T_CHART_vHandleMail(FALSE);
  EXPECT_EQ(GetU("SCDL"), 3u);
  EXPECT_EQ(GetU("SCMB"), 1u);
  // The day palette is loaded for "SPAL" other than 3, the night palette for 3.
  T_CHART_vLoadPalettes(1);
  EXPECT_EQ(gCOLOR_pcolColorTable[100], acNavPaletteWhiteBackground[4]);
  EXPECT_EQ(gCOLOR_pcolColorTable[148 + 9], acCartographyPaletteWhiteBackground[9]);
  T_CHART_vLoadPalettes(3);
  EXPECT_EQ(gCOLOR_pcolColorTable[100], acNavPaletteBlackBackground[4]);
  EXPECT_EQ(gCOLOR_pcolColorTable[148 + 47], acCartographyPaletteBlackBackground[47]);
}

TEST_F(ChartTask, StartWithoutAPaletteItemLoadsTheDayPalettes) {
  // A table whose map colours were never written (all zero) gets the day map colours.
  const COLOR zero[16] = {};
  COLOR_vSetColorTableSection(148 + 32, 16, zero);
  U32 u32Palette = 0;
  ASSERT_FALSE(H_DATABASE_bFetchU32(FCID("SPAL"), &u32Palette, nullptr, nullptr));
  T_CHART_vStart();
  for (int i = 32; i < 48; i++) EXPECT_EQ(gCOLOR_pcolColorTable[148 + i], acCartographyPaletteWhiteBackground[i]) << i;
  EXPECT_EQ(gCOLOR_pcolColorTable[100], acNavPaletteWhiteBackground[4]);
}

TEST_F(ChartTask, DayAndNightPalettesDifferInLandDepthLinesAndGrid) {
  // Map colours from engine entry 32: 0 lines, 2 intertidal, 3 land, 6, 14, 15 depth shades;
  // 16-18 lat/lon lines.
  for (int i : {32 + 0, 32 + 2, 32 + 3, 32 + 6, 32 + 14, 32 + 15, 16, 17, 18}) {
    EXPECT_NE(acCartographyPaletteWhiteBackground[i], acCartographyPaletteBlackBackground[i]) << i;
  }
  EXPECT_NE(acNavPaletteWhiteBackground[4], acNavPaletteBlackBackground[4]);  // chart background
}

TEST_F(ChartTask, EngineEntriesZeroToFifteenAreTheTrackSwatchesByDayAndNight) {
  // 0 black, 1 dark red, 2 light green, 3 beige, 4 navy, 5 maroon, 6 light blue, 7 gray, 8 dark
  // gray, 9 red, 10 lime, 11 yellow, 12 bright blue, 13 magenta, 14 teal, 15 white.
  const COLOR kSwatches[16] = {0x0000, 0x8800, 0xB7F4, 0xFFF4, 0x000A, 0x880A, 0x6FFF, 0x8C94,
                               0x424A, 0xF800, 0x07E0, 0xFFE0, 0x001F, 0xB254, 0xB7FF, 0xFFFF};
  for (U32 u32Palette : {1u, 2u, 3u, 4u}) {
    T_CHART_vLoadPalettes(u32Palette);
    for (int i = 0; i < 16; i++) EXPECT_EQ(gCOLOR_pcolColorTable[148 + i], kSwatches[i]) << u32Palette << " " << i;
  }
  T_CHART_vLoadPalettes(1);
  EXPECT_EQ(PL_MAP_COLOUR_FIRST, 32u);
  EXPECT_EQ(plu_MapColour(3), 35u);
  EXPECT_EQ(plu_MapColour(16), 16u);
  EXPECT_EQ(plu_MapColour(WL_RGB | 0xF800), WL_RGB | 0xF800);
}

TEST_F(ChartTask, RunSystemReloadsOnceAndTheTickRenders) {
  std::atomic<bool> stop{false};
  std::atomic<bool> ended{false};
  ASSERT_EQ(TEST_StartTask(TASK_CHARTTASK,
                           [&] {
                             T_CHART_vStart();
                             const SEMA list[] = {SEMA_MBOX_CHART, SEMA_CHART_REDRAW, SEMA_CHART_AUTOZOOM_CHECK,
                                                  SEMA_CHART_CHART_DECLUTTER, static_cast<SEMA>(0)};
                             while (!stop.load()) {
                               const SEMA s = L_SEMA_WaitMultipleTicks(list, 50);
                               if (s != static_cast<SEMA>(-1)) T_CHART_vHandleSema(s);
                               T_CHART_vLoopTail();
                             }
                             ended = true;
                           }),
            0);
  EXPECT_TRUE(TEST_WaitFor("the chart task published its mailbox", [] {
    U32 v = 0;
    return H_DATABASE_bFetchU32(FCID("TCRT"), &v, nullptr, nullptr) && v == 13;
  }));
  S("ILAT", 0);
  S("ILON", 0);
  F("IHDG", 0);
  U("SCOR", 0);
  S("SNCS", 17);
  EXPECT_EQ(CHART_DOUBLES_nSignals(SEMA_CHART3D_SETUP), 0);
  Post(CMD_ID_RUN_SYSTEM);
  EXPECT_TRUE(TEST_WaitFor("two ticks rendered the main pane", [&] {
    std::lock_guard<std::mutex> guard(d->lock);
    return d->renders.size() >= 2;
  }));
  stop = true;
  // The task's thread has left its loop before the next test uses the chart task's state.
  EXPECT_TRUE(TEST_WaitFor("the task body ended", [&] { return ended.load(); }));
  EXPECT_TRUE(T_CHART_bChartsAreLoaded());
  EXPECT_EQ(CHART_DOUBLES_nSignals(SEMA_CHART3D_SETUP), 1);  // the set-up ran once
  std::lock_guard<std::mutex> guard(d->lock);
  EXPECT_EQ(d->renders[0].eChartType, CHART_TYPE_MAIN);
  EXPECT_EQ(d->renders[0].eResult, 0x10008108u);
  EXPECT_EQ(d->renders[0].nChartScale, 17);
}

TEST_F(ChartTask, TheTickRendersPopupOrMainAndLeft) {
  Run();
  S("ILAT", 0);
  S("ILON", 0);
  F("IHDG", 0);
  U("SCOR", 0);
  struct Case {
    const char* what;
    bool popup, incn, sncs, sncl;
    S32 view;
    std::vector<CHART_TYPE> panes;
  };
  const Case cases[] = {
      {"popup shown with INCN", true, true, true, true, 46, {CHART_TYPE_POPUP}},
      {"popup shown without INCN", true, false, true, true, 46, {CHART_TYPE_MAIN, CHART_TYPE_LEFT}},
      {"SNCS missing, SNCL present", false, false, false, true, 46, {CHART_TYPE_LEFT}},
      {"both", false, false, true, true, 46, {CHART_TYPE_MAIN, CHART_TYPE_LEFT}},
  };
  for (const Case& c : cases) {
    d->renders.clear();
    d->eView = c.view;
    s_bHasChartInPopupWindow = c.popup;
    H_DATABASE_vDeleteEntry(FCID("INCN"));
    H_DATABASE_vDeleteEntry(FCID("SNCS"));
    H_DATABASE_vDeleteEntry(FCID("SNCL"));
    if (c.incn) S("INCN", 14);
    if (c.sncs) S("SNCS", 14);
    if (c.sncl) S("SNCL", 15);
    T_CHART_vHandleSema(SEMA_CHART_REDRAW);
    EXPECT_EQ(RenderedPanes(), c.panes) << c.what;
  }
}

TEST_F(ChartTask, ABaseMapUpdateStopsTheTicksRenders) {
  Run();
  S("ILAT", 0);
  S("ILON", 0);
  F("IHDG", 0);
  U("SCOR", 0);
  S("SNCS", 14);
  for (U32 value : {1u, 0u, 1u, 3u}) {
    d->renders.clear();
    Item("IBMU", value);
    T_CHART_vHandleMail(FALSE);
    T_CHART_vHandleSema(SEMA_CHART_REDRAW);
    EXPECT_EQ(d->renders.size(), value == 1 ? 0u : 1u) << "IBMU " << value;
  }
}

TEST_F(ChartTask, ItemReactions) {
  T_CHART_vStart();
  const struct {
    U32 percent;
    U8 weight;
  } alphas[] = {{0, 255}, {100, 0}, {40, 153}};
  for (const auto& a : alphas) {
    Item("CALT", a.percent);
    Item("CART", a.percent);
    T_CHART_vHandleMail(FALSE);
    EXPECT_EQ(s_u8SoundmeshUserDataAlpha, a.weight) << a.percent;
    EXPECT_EQ(s_u8SoundmeshUserDataAlphaR, a.weight) << a.percent;
  }
  Item("SCOC", static_cast<U32>(-1));
  T_CHART_vHandleMail(FALSE);
  EXPECT_EQ(GetS("SCDC"), 0);
  Item("SCOC", 2);
  T_CHART_vHandleMail(FALSE);
  EXPECT_EQ(GetS("SCDC"), 2);
  // "JL28" changes no layer there but re-registers the detail menu and redraws.
  s_bInvalidateChartImages = false;
  const U32 u32Layers = GetU("SLAY");
  Item("JL28", 1);
  T_CHART_vHandleMail(FALSE);
  EXPECT_EQ(CHART_DOUBLES_nCalls("T_NAV_vRegisterChartDetailMenuItem"), 1);
  EXPECT_EQ(GetU("SLAY"), u32Layers);
  EXPECT_TRUE(s_bInvalidateChartImages.load());
  // A layer row's item switches its bit of the layer mask "SLAY" ("JL05": 0x20).
  Item("JL05", 0);
  T_CHART_vHandleMail(FALSE);
  EXPECT_EQ(GetU("SLAY") & 0x20u, 0u);
  Item("JL05", 1);
  T_CHART_vHandleMail(FALSE);
  EXPECT_EQ(GetU("SLAY") & 0x20u, 0x20u);
  EXPECT_EQ(CHART_DOUBLES_nCalls("T_NAV_vRegisterChartDetailMenuItem"), 3);
  // "JL32" is no layer item at all.
  Item("JL32", 1);
  T_CHART_vHandleMail(FALSE);
  EXPECT_EQ(CHART_DOUBLES_nCalls("T_NAV_vRegisterChartDetailMenuItem"), 3);
  // The highlight depth menu value goes to the main pane's item.
  H_DATABASE_bUpdateEverythingFloat(FCID("SCOD"), 0.0f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = FCID("SCHD");
  m->dbValue.fVal = 3.5f;
  L_MBOX_Send(M_CHART, m, 1, static_cast<SEMA>(0));
  T_CHART_vHandleMail(FALSE);
  EXPECT_EQ(GetF("SCOD"), 3.5f);
  // A new slot type reloads the charts.
  Item("CSL0", 3);
  T_CHART_vHandleMail(FALSE);
  EXPECT_EQ(s_eSlotType[0], 3);
  EXPECT_EQ(CHART_DOUBLES_nSignals(SEMA_CHART3D_SETUP), 1);  // the set-up ran
}

TEST_F(ChartTask, AutoZoomResumesTwentyTicksAfterAManualZoomIn) {
  T_CHART_vStart();
  S("KZMC", 1);
  S("KTMC", 0);
  for (S32 tick = 1; tick <= 19; tick++) {
    T_CHART_vHandleSema(SEMA_CHART_AUTOZOOM_CHECK);
    EXPECT_EQ(GetS("KTMC"), tick);
    EXPECT_FALSE(s_bUpdateAutoZoomScale.load());
  }
  T_CHART_vHandleSema(SEMA_CHART_AUTOZOOM_CHECK);
  EXPECT_EQ(GetS("KZMC"), 0);
  EXPECT_EQ(GetS("KTMC"), 0);
  EXPECT_TRUE(s_bUpdateAutoZoomScale.load());
  // A zoom-out press never counts.
  s_bUpdateAutoZoomScale = false;
  S("KZLC", 2);
  S("KTLC", 0);
  for (int tick = 0; tick < 25; tick++) T_CHART_vHandleSema(SEMA_CHART_AUTOZOOM_CHECK);
  EXPECT_EQ(GetS("KTLC"), 0);
  EXPECT_FALSE(s_bUpdateAutoZoomScale.load());
  // A count from elsewhere at the end of its range ends the hold-off instead of overflowing.
  S("KZMC", 1);
  S("KTMC", INT32_MAX);
  T_CHART_vHandleSema(SEMA_CHART_AUTOZOOM_CHECK);
  EXPECT_EQ(GetS("KTMC"), 0);
  S("KTMC", -7);
  S("KZMC", 1);
  T_CHART_vHandleSema(SEMA_CHART_AUTOZOOM_CHECK);
  EXPECT_EQ(GetS("KTMC"), 1);
  // Switching auto zoom clears every counter.
  S("KTMC", 5);
  Item("SAZM", 1);
  T_CHART_vHandleMail(FALSE);
  EXPECT_EQ(GetS("KTMC"), 0);
  EXPECT_TRUE(s_bUpdateAutoZoomScale.load());
}

TEST_F(ChartTask, Accessors) {
  EXPECT_FALSE(T_CHART_bGPSNoFix());  // "IPFI" missing
  U64 now = 5000000;
  static U64* s_pNow = nullptr;
  s_pNow = &now;
  H_DATABASE_vSetClocks([] { return *s_pNow; }, nullptr);
  H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 1, P_NORMAL, D_UNKNOWN, nullptr, 2);
  now += 10000;
  EXPECT_FALSE(T_CHART_bGPSNoFix());  // "IPFI" invalid
  H_DATABASE_vSetClocks(nullptr, nullptr);
  U("IPFI", 0);
  EXPECT_TRUE(T_CHART_bGPSNoFix());  // valid, no fix
  U("IPFI", 1);
  S("ILAT", 1);
  S("ILON", 1);
  EXPECT_TRUE(T_CHART_bGPSNoFix());  // no heading
  F("IHDG", 3);
  EXPECT_FALSE(T_CHART_bGPSNoFix());

  RESOURCECONTEXT2* p = reinterpret_cast<RESOURCECONTEXT2*>(0x1);
  EXPECT_FALSE(T_CHART_bGetResourceContext(nullptr, 0));
  EXPECT_FALSE(T_CHART_bGetResourceContext(&p, -1));
  EXPECT_EQ(p, nullptr);
  CHART_TEST_TABLES tables;
  tables.nAddChart({CHART_TEST_MAP{-1000, -1000, 1000, 1000, 14}});
  tables.nAddChart({CHART_TEST_MAP{-1000, -1000, 1000, 1000, 14}});
  tables.vPublish();
  EXPECT_TRUE(T_CHART_bGetResourceContext(&p, 1));
  EXPECT_EQ(p, s_pResourceContext[1]);
  EXPECT_FALSE(T_CHART_bGetResourceContext(&p, 5));
  EXPECT_EQ(p, nullptr);
  MAPDIRECTORY2* pDir = nullptr;
  EXPECT_TRUE(T_CHART_bGetMapDirectory(&pDir, 0));
  EXPECT_EQ(pDir, s_MapDirectory[0]);
  EXPECT_FALSE(T_CHART_bGetMapDirectory(&pDir, -1));
  EXPECT_FALSE(T_CHART_bGetMapDirectory(&pDir, 472));

  // The map context of a place for the chart-information window, at the main pane's scale.
  MAPCONTEXT2 m;
  const POINT centre{0, 0};
  RESOURCECONTEXT2* pRes = nullptr;
  EXPECT_FALSE(T_CHART_bGetCurrentMapContext(CHART_FILETYPE_NV2, &centre, &m, &pRes));  // "SNCS" missing
  S("SNCS", 7);
  EXPECT_FALSE(T_CHART_bGetCurrentMapContext(CHART_FILETYPE_NV2, &centre, &m, &pRes));
  S("SNCS", 14);
  ASSERT_TRUE(T_CHART_bGetCurrentMapContext(CHART_FILETYPE_NV2, &centre, &m, &pRes));
  EXPECT_EQ(m.sMapHeader.iChartDeviceId, 0);
  EXPECT_EQ(pRes, s_pResourceContext[0]);
  EXPECT_EQ(m.sVideoSize.iWidth, 1350);
  // In the left pane of a chart + chart view the left pane's scale counts.
  d->eView = 46;
  d->eSplit = SPLIT_LEFT_WINDOW;
  S("SNCL", 7);
  EXPECT_FALSE(T_CHART_bGetCurrentMapContext(CHART_FILETYPE_NV2, &centre, &m, &pRes));
}

// A slot type arriving at the checkpoint of a render: the render stops with 0x8100 and the
// reload (which releases what the render reads) runs only after it returned.
TEST_F(ChartTask, AReloadAskedForAtTheCheckpointWaitsForTheRender) {
  CHART_TEST_TABLES tables;
  tables.nAddChart({CHART_TEST_MAP{-1024000, -1024000, 1024000, 1024000, 14}});
  tables.vPublish();
  s_nBorderPixelsLeft = s_nBorderPixelsRight = s_nBorderPixelsTop = s_nBorderPixelsBottom = 10;
  T_CHART_vInitImagePool();
  s_bChartsAvailable = true;
  S("ILAT", 0);
  S("ILON", 0);
  F("IHDG", 0);
  U("SCOR", 0);
  // The chart's layers are walked; the object descriptions' set-up (the engine's) is told the
  // resources of the chart whose map is drawn.
  tables.vServeLayers(CHART_TEST_ContourThenAreas());
  static RESOURCECONTEXT2* s_pResources = nullptr;
  s_pResources = nullptr;
  TEST_CHART_Seams().xp_Init = [](S32, RESOURCECONTEXT2* pRes, RESOURCECONTEXT2*, RESOURCECONTEXT2*, U32) -> ERRORCODE {
    s_pResources = pRes;
    return ENG_SUCCESS;
  };
  TEST_CHART_vApplySeams();
  // The slot type is in the mailbox, which the render's checkpoints see waiting after a layer.
  Item("CSL0", 3);
  d->waitingTaskId[SEMA_MBOX_CHART] = -5;
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  d->waitingTaskId.clear();
  // The render has returned and nothing was released yet.
  EXPECT_EQ(CHART_DOUBLES_nSignals(SEMA_CHART3D_SETUP), 0);
  EXPECT_NE(s_MapDirectory[0], nullptr);
  ASSERT_NE(s_pResources, nullptr);
  EXPECT_EQ(s_pResources, s_pResourceContext[0]);
  ASSERT_NE(T_CHART_pNewestImage(), nullptr);
  EXPECT_EQ(s_pResources->iChartDeviceId, T_CHART_pNewestImage()->MapContext.sMapHeader.iChartDeviceId);
  ASSERT_EQ(d->renders.size(), 1u);
  EXPECT_EQ(d->renders[0].eResult, 0x8100u);
  EXPECT_EQ(s_eSlotType[0], 3);
  // The main loop's tail runs the reload.
  T_CHART_vLoopTail();
  EXPECT_EQ(CHART_DOUBLES_nSignals(SEMA_CHART3D_SETUP), 1);
  EXPECT_EQ(s_MapDirectory[0], nullptr);
  EXPECT_TRUE(T_CHART_bChartsAreLoaded());
  EXPECT_FALSE(s_bAbortDetailedRender.load());
}

// A reload from another thread (the navigation task) stops the render at its next checkpoint
// and runs once the render has let go of the chart data.
TEST_F(ChartTask, AReloadFromAnotherThreadWaitsForTheRendersCheckpoint) {
  CHART_TEST_TABLES tables;
  tables.nAddChart({CHART_TEST_MAP{-1024000, -1024000, 1024000, 1024000, 14}});
  tables.vPublish();
  s_nBorderPixelsLeft = s_nBorderPixelsRight = s_nBorderPixelsTop = s_nBorderPixelsBottom = 10;
  T_CHART_vInitImagePool();
  s_bChartsAvailable = true;
  S("ILAT", 0);
  S("ILON", 0);
  F("IHDG", 0);
  U("SCOR", 0);
  tables.vServeLayers(CHART_TEST_ContourThenAreas());
  std::atomic<bool> rendering{false};
  std::atomic<int> reloadsSeenInsideRender{0};
  std::atomic<bool> stopAsked{false};
  // The set-up has run once it announced itself to the 3D chart.
  auto reloadDone = [] { return CHART_DOUBLES_nSignals(SEMA_CHART3D_SETUP) > 0; };
  // At the render's progress notice (its first layer drawn) it waits, bounded by a deadline, for
  // the stop the reload asks for; the depth area's checkpoint comes after that.
  d->onTrace = [&](const char* pcEvent, UCHAR) {
    if (std::strcmp(pcEvent, "progress") != 0) return;
    rendering = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!T_CHART_bAbortDetailedRender() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    stopAsked = T_CHART_bAbortDetailedRender() != 0;
    if (reloadDone()) reloadsSeenInsideRender++;
    CHART_IMAGE* p = T_CHART_pRenderImage();
    if (p == nullptr || p->MapContext.sMapHeader.iChartDeviceId != 0) reloadsSeenInsideRender++;
  };
  std::thread navigation([&] {
    U_CHART_CACHE_vRegisterReaderThread();  // the navigation task reads chart files too
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!rendering.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    T_CHART_vReloadCharts(0);
  });
  EXPECT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
  navigation.join();
  EXPECT_TRUE(reloadDone());
  EXPECT_EQ(reloadsSeenInsideRender.load(), 0);
  EXPECT_TRUE(stopAsked.load());
  ASSERT_EQ(d->renders.size(), 1u);
  EXPECT_EQ(d->renders[0].eResult, 0x8100u);
  EXPECT_EQ(s_MapDirectory[0], nullptr);
}

}  // namespace
