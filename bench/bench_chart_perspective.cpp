// Benchmarks of the perspective view, the aerial photo overlay and the popup chart, on generated
// maps served from memory:
// - a perspective frame (land and lakes filled, land lines and navaids) of a dense map of 400
//   land areas, 400 lakes, 2,000 land lines of 20 points and 1,000 navaids, and a whole
//   perspective view of the demonstration card at the simulator's start, beside the 100 ms
//   frame;
// - the photo pass over a 1350 x 768 image with 100 photos read by the reader double and one
//   blend, beside memcpy of 2,073,600 bytes;
// - a popup frame that places a pool image (the placement double) into a 400 x 300 window,
//   beside the 100 ms frame.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "chart/task/t_chart.h"
#include "chart/render/t_chart_highway.h"
#include "chart/render/t_chart_highway_land.h"
#include "chart/render/t_chart_images.h"
#include "chart/render/t_chart_pane.h"
#include "chart/render/t_chart_photos.h"
#include "chart/render/t_chart_popup.h"
#include "chart/sources/u_chart_cache.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "engine/ch2/ch2_directory.h"
#include "engine/gr/gr_context.h"
#include "engine/pl/pl_frame.h"
#include "gfx/raster/g_buffers.h"
#include "support/chart_doubles.h"
#include "support/chart_memory.h"
#include "support/chart_photo_fakes.h"
#include "support/chart_portrayal_fixture.h"

#include "bench_check.h"

namespace {

constexpr double kFrameMs = 100.0;

// Builds the four layers in the order land, lakes, lines, navaids. The coordinates follow from the
// loop counters alone, so every run measures the same map.
std::vector<TEST_PlLayer> Dense(void) {
  TEST_PlLayer land{T_CHART_HIGHWAY_LAND_AREA}, lakes{T_CHART_HIGHWAY_LAKE_AREA}, lines{T_CHART_HIGHWAY_LAND_LINE},
      navaids{T_CHART_HIGHWAY_NAVAIDS};
  for (int i = 0; i < 20; ++i) {
    for (int k = 0; k < 20; ++k) {
      // Squares start every 49 units and are 40 wide, which leaves gaps of 9. The last one starts
      // at 10 + 49 * 19 = 941 and ends at 981, inside the 1,000 unit map. Each lake sits 10 units
      // inside its land square, so both fills cover the same ground.
      const S32 x = 10 + 49 * i, y = 10 + 49 * k;
      land.features.push_back(TEST_PlFeature{32, 71, 0x0F, {}, {TEST_PL_Square(x, y, x + 40, y + 40)}});
      lakes.features.push_back(TEST_PlFeature{32, 69, 0x0F, {}, {TEST_PL_Square(x + 10, y + 10, x + 30, y + 30)}});
    }
  }
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::pair<S32, S32>> line;
    for (int p = 0; p < 20; ++p) line.push_back({(i * 7 + p * 13) % 990 + 5, (i * 11 + p * 3 + (p % 2) * 9) % 990 + 5});
    lines.features.push_back(TEST_PlFeature{24, 30, 0x0F, {}, {line}});
  }
  for (int i = 0; i < 1000; ++i) {
    // Navaids form 40 columns and 25 rows in a much larger number range than the areas: the last
    // one has 500 + 39 * 2450 = 96,050 and 500 + 24 * 3900 = 94,100.
    navaids.features.push_back(TEST_PlFeature{40, 14, 0x0F, {{2, TEST_PL_Enum(2)}, {72, TEST_PL_List({3})}}, {}, {},
                                              500 + (i % 40) * 2450, 500 + (i / 40) * 3900});
  }
  return {land, lakes, lines, navaids};
}

// Holds what the benchmarks here share: the started services, the written map and two pixel
// stores. The bitmaps are created on the vectors' memory, so the vectors must not be resized and
// the object must not be copied.
struct Fixture {
  MAPHEADER2 header{};
  U16 palette[256];
  std::vector<U32> screen = std::vector<U32>(1024 * 600 / 2);
  std::vector<U32> image = std::vector<U32>(1350 * 768 / 2);
  BITMAP screenBitmap{}, imageBitmap{};
  Fixture() {
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    QUEUE_Init();
    TASK_Init();
    H_DATABASE_vInit();
    CHART_DOUBLES_vInstall();
    T_CHART_vResetForTest();
    T_CHART_vInitImagePool();
    TEST_CHART_vInstall();
    // Answers 1 for every file name, so a file lookup does not depend on what lies on the disk.
    TEST_CHART_vSetFileRule([](const char*) -> BOOL { return 1; });
    U_CHART_CACHE_vRegisterReaderThread();
    GP_ROTCONTEXT rot;
    PLT_CONSTDBASE settings;
    TEST_PL_bDefaultSetup(palette, &rot, &settings);
    // The map is written after the services and the memory doubles are in place; only its header
    // is kept, and the dense benchmark opens the map from that.
    header = TEST_PL_WriteMap(Dense());
    G_BUFFERS_pCreateBitmap(1024, 600, &screenBitmap, screen.data());
    G_BUFFERS_pCreateBitmap(1350, 768, &imageBitmap, image.data());
  }
};

Fixture& F(void) {
  // Built on first use and never deleted, so no destructor runs at exit while services may still
  // refer to it. Since everyone gets the same object, pixels and settings left by one benchmark
  // are there for the next.
  static Fixture* f = new Fixture();
  return *f;
}

void BM_PerspectiveFrameDense(benchmark::State& state) {
  Fixture& f = F();
  auto map = TEST_PL_Map(f.header, 1000, 1000);
  NAV_VIEW_INFO nvi{};
  nvi.pBitmap = &f.screenBitmap;
  // The graphics context is given the same pixels as the bitmap, so whichever of the two a drawing
  // step uses, the result lands in the screen store that is checked later.
  gr_InitGC(&nvi.GrContext, PIXELDIM{1024, 600}, f.screen.data());
  gr_ResetRotationContext(&nvi.RotContext);
  gr_SetRotationAngle(&nvi.RotContext, 30.0);
  // Column 512 is the middle of the 1,024 wide screen, while 596 lies 4 pixels from the end of its
  // 600 rows, so the view stretches almost wholly to one side of the centre.
  nvi.CenterOffset = POINT{512, 596};
  nvi.nEyeOffsetMM = 8192;   // scale 19
  nvi.nPixelsPerMMM = 17 << 13;
  nvi.ptOffsetCenterMM = POINT{40000, 30000};
  ERRORCODE e = 0;
  // Without this clearing, pixels from an earlier benchmark could satisfy the check that this
  // frame drew something.
  std::fill(f.screen.begin(), f.screen.end(), 0);
  ch2_SetAllLayersOff(map.get());
  // Filled areas go first and lines and navaids second; in the opposite order the fills would
  // cover them.
  T_CHART_eRenderPerspectiveLand(map.get(), &nvi);
  e = T_CHART_eRenderPerspectiveLandLineAndNavaids(map.get(), &nvi, TRUE, TRUE);
  BENCH_vRequire(!ENG_bIsError(e) && BENCH_nNonZero(f.screen.data(), f.screen.size() * 4) > 0, "the perspective drew no pixel");
  for (auto _ : state) {
    // The layer switches belong to the map and outlast a frame, so they are turned off before
    // every pass to give each one the same starting state.
    ch2_SetAllLayersOff(map.get());
    e = T_CHART_eRenderPerspectiveLand(map.get(), &nvi);
    e = T_CHART_eRenderPerspectiveLandLineAndNavaids(map.get(), &nvi, TRUE, TRUE);
    benchmark::DoNotOptimize(e);
  }
  // The counter carries the code of the last line and navaid call.
  state.counters["result"] = static_cast<double>(e);
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_PerspectiveFrameDense)->Unit(benchmark::kMillisecond);

// The demonstration card's chart served as chart 1, its map directory loaded by the reader and
// set up in the chart tables as the set-up would; the whole view as the bird's-eye layer draws it.
void BM_PerspectiveViewDemo(benchmark::State& state) {
  Fixture& f = F();
  std::ifstream in(std::string(DEMO_CARD) + "/VENDOR/CHARTS/DEMO.NV2", std::ios::binary);
  const std::vector<U8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing file and an empty one look the same here: both leave no bytes. The benchmark is then
  // skipped with a message, before any of the shared chart tables has been touched.
  if (bytes.empty()) {
    state.SkipWithError("no demonstration card: build the demo-chart target");
    return;
  }
  TEST_CHART_vSetChart(1, bytes);
  // These are static because the global chart tables point at them. The function can be entered
  // more than once, so the directory is cleared before each load and no count from the previous
  // entry survives.
  static MAPHEADER2 headers[4];
  static MAPDIRECTORY2 dir{0, 4, headers};
  static SINT best[4] = {13, 13, 13, 13};
  ch2_ClearMapDirectory(&dir);
  const CHARTCONFIG2 config{1, TRUE, 2};
  SINT count = 0;
  // A load that succeeds but finds no map is treated like an error, as there would be nothing to
  // draw.
  if (ENG_bIsError(ch2_LoadMapDirectory(&config, &dir, &count)) || dir.iNumOfMaps < 1) {
    state.SkipWithError("the demonstration chart has no map directory");
    return;
  }
  s_MapDirectory[1] = &dir;
  s_nBestChartScale[1] = best;
  // The count must be 2 although only chart 1 is used here, since it has to cover indexes 0 and 1.
  s_nNumCharts = 2;
  CHART_DOUBLES_vOpenChartFiles({CHART_FILETYPE_NV2, CHART_FILETYPE_NV2});  // charts 0 and 1
  s_bChartsAvailable = true;
  CHART_DOUBLES_vInstall();
  H_DATABASE_bUpdateEverythingS32(FCID("SNBS"), 18, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 2944465, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), -8930670, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FCID("SCSN"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = static_cast<LAYER_ID>(44);
  // The window edges are inclusive: 0 to 1023 and 0 to 599 cover the whole 1024 x 600 bitmap.
  spec.drawWindow = WINDOW_LOCATION{0, 599, 1023, 0};
  {
    std::fill(f.screen.begin(), f.screen.end(), 0);
    // Drops the saved view so that the checked frame reads the chart too; a reused picture could
    // show pixels while the report says nothing was read.
    T_CHART_PANE_vInvalidateSaved();
    T_CHART_vDrawHighwayView(&f.screenBitmap, &spec);
    T_CHART_HIGHWAY_REPORT first{};
    T_CHART_HIGHWAY_bLastDraw(&first);
    BENCH_vRequire(first.bChartRead && BENCH_nNonZero(f.screen.data(), f.screen.size() * 4) > 0,
                   "the perspective view read no chart or drew no pixel");
  }
  for (auto _ : state) {
    T_CHART_PANE_vInvalidateSaved();  // every frame read from the chart
    T_CHART_vDrawHighwayView(&f.screenBitmap, &spec);
  }
  T_CHART_HIGHWAY_REPORT report{};
  T_CHART_HIGHWAY_bLastDraw(&report);
  state.counters["chart_read"] = report.bChartRead ? 1 : 0;
  // Undoes the global set-up, so later benchmarks do not find chart 1 or pointers to this
  // function's tables. Charts are marked unavailable and the count goes to zero before the files
  // are closed and the entries cleared.
  s_bChartsAvailable = false;
  s_nNumCharts = 0;
  U_CHART_CACHE_vCloseAllChartFiles();
  s_MapDirectory[1] = nullptr;
  s_nBestChartScale[1] = nullptr;
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_PerspectiveViewDemo)->Unit(benchmark::kMillisecond);

void BM_PhotoPassAndBlend(benchmark::State& state) {
  Fixture& f = F();
  TEST_PHOTO_vInstall();
  std::vector<TEST_PHOTO> photos;
  for (int i = 0; i < 100; ++i) {
    // Lays out ten by ten photos of 135 x 77 edge to edge around (1000000, 2000000). Photo 0
    // starts at (999325, 1999616). The columns end exactly at 1000675, while the rows end at
    // 2000386, 2 units past the view, so the photos leave no uncovered strip.
    const S32 x = 1000000 - 675 + (i % 10) * 135, y = 2000000 - 384 + (i / 10) * 77;
    photos.push_back(TEST_PHOTO{x, y, x + 135, y + 77, 512, 512, 30, 0, "P" + std::to_string(i) + ".JPG"});
  }
  // Opened first because the file's index is known only afterwards, and the photo bytes must be
  // served under that index.
  const S32 nPhotoFile = TEST_PHOTO_nOpenPhotoFile();  // chart 0's photo file
  BENCH_vRequire(nPhotoFile >= 0, "the chart cache gave chart 0 no photo file");
  TEST_CHART_vSetChart(nPhotoFile, TEST_PhotoFile(photos));
  MAPCONTEXT2 map{};
  // The view spans 1,350 by 768 units, the same numbers as the image has pixels, and its middle is
  // the point that the view information places at pixel (675, 384).
  map.sMapView.sLeftBottomInMM = POINT{1000000 - 675, 2000000 - 384};
  map.sMapView.sRightTopInMM = POINT{1000000 + 675, 2000000 + 384};
  map.sMapView.fRange = 1.0f;
  NAV_VIEW_INFO nvi{};
  nvi.ptOffsetCenterMM = POINT{1000000, 2000000};
  nvi.CenterOffset = POINT{675, 384};
  nvi.nPixelsPerMMM = 1 << 20;
  T_CHART_vDrawAerialPhotosInto(&f.imageBitmap, &map, &nvi);
  // A pass that finds no photo would still return quickly and report a flattering time, so at
  // least one must have been read.
  BENCH_vRequire(T_CHART_PHOTO_LastReport().nPhotosRead > 0, "the photo pass read no photo");
  for (auto _ : state) {
    T_CHART_vDrawAerialPhotosInto(&f.imageBitmap, &map, &nvi);
    benchmark::DoNotOptimize(f.image.data());
  }
  state.counters["photos_read"] = T_CHART_PHOTO_LastReport().nPhotosRead;
  // The chart files are closed while the photo fakes are still installed, and the fakes are
  // removed after that.
  U_CHART_CACHE_vCloseAllChartFiles();
  TEST_PHOTO_vUninstall();
}
BENCHMARK(BM_PhotoPassAndBlend)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfAPhotoPicture(benchmark::State& state) {
  // The source holds ones and the target zeros, so the two can match only if the copy really took
  // place.
  std::vector<U8> a(T_CHART_PHOTO_FINAL_BYTES, 1), b(T_CHART_PHOTO_FINAL_BYTES);
  std::memcpy(b.data(), a.data(), a.size());
  BENCH_vRequire(BENCH_nBytesDiffer(a.data(), b.data(), a.size()) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    // Together with the memory clobber this makes the copied bytes count as used; otherwise the
    // compiler could drop a copy whose target nobody reads.
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyOfAPhotoPicture)->Unit(benchmark::kMillisecond);

void BM_PopupFramePlacingAnImage(benchmark::State& state) {
  Fixture& f = F();
  // Installed again because the fixture is shared and the photo benchmark puts in and removes its
  // own fakes.
  CHART_DOUBLES_vInstall();
  // The background render's finished picture of the popup's place at its scale.
  CHART_DOUBLES_pPoolPicture(CHART_POOL_PICTURE{POINT{1000000, 2000000}, 16});
  // The settings agree with the pooled picture: scale 16, and ILAT 2000000 with ILON 1000000 as
  // its y and x. Change one side and the other must follow, or the popup has no matching picture
  // to place.
  H_DATABASE_bUpdateEverythingS32(FCID("INCN"), 16, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SCOR"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 2000000, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), 1000000, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  s_bChartsAvailable = true;
  T_CHART_vEnableChartInPopupWindow(TRUE);
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = static_cast<LAYER_ID>(40);
  // Inclusive edges again: 200 to 599 is 400 columns and 100 to 399 is 300 rows.
  spec.drawWindow = WINDOW_LOCATION{200, 399, 599, 100};
  POINT centre{1000000, 2000000};
  U16 twr[] = {0xFFFF};
  std::fill(f.screen.begin(), f.screen.end(), 0);
  s_stateMain.bBitmapUpdateAvailable.store(true);
  T_CHART_vDrawChartInPopupWindow(&f.screenBitmap, &spec, &centre, twr);
  BENCH_vRequire(BENCH_nNonZero(f.screen.data(), f.screen.size() * 4) > 0, "the popup drew no pixel");
  for (auto _ : state) {

    s_stateMain.bBitmapUpdateAvailable.store(true);  // news every frame: the image is placed again
    T_CHART_vDrawChartInPopupWindow(&f.screenBitmap, &spec, &centre, twr);
  }
  // Once the popup is switched off, the loop below empties the chart mailbox and releases each
  // message, so mail posted by the timed frames does not stay queued.
  T_CHART_vEnableChartInPopupWindow(FALSE);
  while (void* p = L_MBOX_Receive(M_CHART)) H_MEMORY_vDumpMail(p);
  state.counters["frame_ms"] = kFrameMs;
}
BENCHMARK(BM_PopupFramePlacingAnImage)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main, which runs the registered benchmarks; a program can hold only one.
BENCHMARK_MAIN();
