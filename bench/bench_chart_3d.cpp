// Benchmarks of the 3D chart task's picture making (reports only), beside the 100 ms frame budget
// and the 1000 ms render pass:
// - frames to a complete picture of the demonstration dataset (build/cards/demo) from a cold
//   cache at the simulator's start, and the time per frame;
// - a frame of 64 cached tiles (a dataset of our own: 16 x 16 tiles of 2048 m, 512 x 512
//   textures);
// - the view update of a pass (camera, tile query, render order), the camera moved between two
//   tiles each time so that the list changes.
// The frames run on the host's OpenGL ES (llvmpipe) when the platform gives a display, else on
// the renderer without it (the library, textures and overlay only; said in the label).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "chart/render/t_chart_highway.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/store/h_database.h"
#include "engine/nv/nv_math.h"
#include "support/image_files.h"
#include "support/terrain_builder.h"
#include "support/terrain_writer.h"
#include "terrain/dam/dam_codecs.h"
#include "terrain/dam/dam_lib.h"
#include "terrain/render/ts_tile_cache.h"
#include "terrain/t_chart_3d.h"
#include "terrain/t_chart_3d_frame.h"
#include "terrain/t_chart_3d_view.h"

#include "bench_check.h"

namespace {

alignas(16) U8 s_load[0x100000];
alignas(16) U8 s_blocks[4096 * 4096];
std::vector<U32> s_front(614400), s_back(614400);
tsTVertex s_TVerts[6];
tsVertex s_SVerts[6];

// The service layer, the data store ("SP3O" on) and the task's renderer context, once.
void Start() {
  static bool done = false;
  if (done) return;
  done = true;
  // Host paths as they are: the demonstration card is read where the build wrote it.
  setenv("TOLVIN_BOARD", "/", 1);
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  H_DATABASE_bUpdateEverythingBoolean(FCID("SP3O"), TRUE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  InitDamLib(sizeof s_load, s_load, 4096, 4096, s_blocks);
  tsDisplay* d = T_CHART_3D_psDisplay();
  tsDisplay_Init(d, 1024, 600, s_front.data(), s_back.data(), nullptr);
  d->RenderMode = tsRM_FLAT;
  tsDisplay_SetVertexBuffers(d, s_TVerts, s_SVerts, 6);
  tsDisplay_MatrixMode(d, TS_PROJECTION);
  tsDisplay_LoadIdentity(d);
  tsDisplay_Perspective(d, CHART_3D_FOV, 1024.0f / 600.0f, CHART_3D_NEAR, CHART_3D_FAR);
  tsDisplay_MatrixMode(d, TS_MODELVIEW);
  tsDisplay_LoadIdentity(d);
  T_CHART_3D_vInitViewStack();
  T_CHART_3D_vBuildColorTable();
}

// Opens a dataset as the task's loading does (info file, link file beside it, "3D/" data path).
bool Open(const std::string& dds, double* ox, double* oy) {
  T_CHART_3D_vCloseDataset();
  T_CHART_3D_vForgetCentreTile();
  TS_TILE_CACHE_vReset();
  if (OpenDataset(dds.c_str()) != 1) return false;
  OpenTextureLinkFile((dds.substr(0, dds.size() - 3) + "D2T").c_str());
  GetDatasetOrigin(ox, oy);
  char path[264];
  GetDataPath(path);
  SetDataPath((std::string(path) + "3D/").c_str());
  return true;
}

// The bird's-eye view context over a point, as the task's cycle fills it ("SNBS" 17, heading 0).
NAV_VIEW_INFO View(S32 x, S32 y, S32 ox, S32 oy) {
  NAV_VIEW_INFO v{};
  v.ptCenterMM = v.ptBoatMM = v.ptOffsetCenterMM = {x, y};
  v.ptDataOrigin = {ox, oy};
  v.nChartScale = 17;
  v.u32VerticalExaggeration = 1;
  v.nWindowWidth = 1024;
  v.nWindowHeight = 600;
  T_CHART_vCalculateHighwayParameters(&v, 0, 1023, static_cast<LAYER_ID>(44));
  return v;
}

void Pass(NAV_VIEW_INFO* v) {
  tsDisplay* d = T_CHART_3D_psDisplay();
  d->UpdateOpenGlMatrix = TRUE;
  T_CHART_3D_vUpdate3DView(v);
  T_CHART_3D_vUpdateDamView(v);
  d->UpdateOpenGlMatrix = FALSE;
  BeginNewRefinement();
  T_CHART_3D_psPassState()->bRenderInProgress = TRUE;
  T_CHART_3D_psPassState()->bGuiActivity = FALSE;
}

const char* Label() { return tsDisplay_bHasGL() ? "OpenGL ES" : "no OpenGL ES: library, textures and overlay only"; }

void BM_DemoPictureFromColdCache(benchmark::State& state) {
  Start();
  double ox = 0, oy = 0;
  if (!Open(std::string(DEMO_CARD) + "/VENDOR/CHARTS/DEMO3D.DDS", &ox, &oy)) {
    state.SkipWithError("the demonstration dataset does not open (build demo-chart)");
    return;
  }
  POSITION start{25.70797, -80.22242};
  POINT m{0, 0};
  nv_DegrToMeter(&start, &m);
  double frames = 0, tiles = 0, passMs = 0;
  {
    TS_TILE_CACHE_vReset();
    T_CHART_3D_vKickLastTiles();
    T_CHART_3D_vForgetCentreTile();
    NAV_VIEW_INFO v = View(m.x, m.y, static_cast<S32>(ox), static_cast<S32>(oy));
    Pass(&v);
    int n = 0;
    while (T_CHART_3D_psPassState()->bRenderInProgress && n < 1000) {
      T_CHART_3D_vRenderFrame(&v);
      n++;
    }
    BENCH_vRequire(n > 0 && v.nNumTiles > 0, "the pass drew no frame of a tile");
  }
  for (auto _ : state) {
    state.PauseTiming();
    TS_TILE_CACHE_vReset();
    T_CHART_3D_vKickLastTiles();
    T_CHART_3D_vForgetCentreTile();
    NAV_VIEW_INFO v = View(m.x, m.y, static_cast<S32>(ox), static_cast<S32>(oy));
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    Pass(&v);
    int n = 0;
    while (T_CHART_3D_psPassState()->bRenderInProgress && n < 1000) {
      T_CHART_3D_vRenderFrame(&v);
      n++;
    }
    passMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    frames = n;
    tiles = v.nNumTiles;
  }
  state.counters["frames"] = frames;
  state.counters["tiles"] = tiles;
  state.counters["ms_per_frame"] = frames > 0 ? passMs / frames : 0;
  state.counters["frame_budget_ms"] = 100;
  state.counters["render_pass_ms"] = 1000;
  state.SetLabel(Label());
}
BENCHMARK(BM_DemoPictureFromColdCache)->Unit(benchmark::kMillisecond)->Iterations(2);

// 16 x 16 tiles of 2048 m (grid 33, gentle relief) with flat 512 x 512 height and shade textures.
std::string Grid64() {
  terrain::HeightGrid g;
  g.n = 33;
  for (int r = 0; r < g.n; r++)
    for (int c = 0; c < g.n; c++) g.z.push_back(static_cast<float>((r * 7 + c * 3) % 16) - 8);
  terrain::BuildOptions o;
  o.cell = 2048.0 / 32;
  terrain::BuiltTile built = terrain::BuildTile(g, o);
  const U32 side = 512;
  built.data.height = TEST_IMG_Jpeg(std::vector<U8>(side * side, 60), side, side, 1);
  built.data.header.height = {0, 0, static_cast<U16>(side), DAM_CODEC_JPEG};
  built.data.shade = TEST_IMG_Jpeg(std::vector<U8>(side * side, 200), side, side, 1);
  built.data.header.shade = {0, 0, static_cast<U16>(side), DAM_CODEC_JPEG};
  terrain::InfoHeader h;
  h.xMax = h.yMax = 16 * 2048;
  h.resolution = 64;
  std::vector<terrain::TileRecord> tiles;
  std::vector<terrain::TileFileEntry> entries;
  const terrain::Bytes file = terrain::TileFileBytes(built.data, terrain::BlockKind::Plain);
  for (int r = 0; r < 16; r++)
    for (int c = 0; c < 16; c++) {
      terrain::TileRecord t;
      t.name = "G" + std::to_string(r * 16 + c);
      t.xMin = c * 2048.0;
      t.yMin = r * 2048.0;
      t.xMax = t.xMin + 2048;
      t.yMax = t.yMin + 2048;
      t.step = 64;
      t.grid = 33;
      t.stages = 1;
      tiles.push_back(t);
      entries.push_back(terrain::TileFileEntry{});
      TEST_IMG_Put("/tmp/bench-chart-3d/3D/" + t.name + ".dam", file);
    }
  TEST_IMG_Put("/tmp/bench-chart-3d/GRID.DDS", terrain::InfoFile(h, tiles, entries, {}));
  return "/tmp/bench-chart-3d/GRID.DDS";
}

void BM_Frame64CachedTiles(benchmark::State& state) {
  Start();
  double ox = 0, oy = 0;
  const std::string dds = Grid64();
  if (!Open(dds, &ox, &oy)) {
    state.SkipWithError("the grid dataset does not open");
    return;
  }
  NAV_VIEW_INFO v = View(8 * 2048 + 1024, 6 * 2048 + 1024, 0, 0);
  Pass(&v);
  BENCH_vRequire(v.nNumTiles == 64, "the view does not hold 64 tiles");
  while (T_CHART_3D_psPassState()->bRenderInProgress) T_CHART_3D_vRenderFrame(&v);
  const U32 uploads = TS_TILE_CACHE_sCounts().textureUploads;
  for (auto _ : state) {
    T_CHART_3D_psPassState()->bRenderInProgress = TRUE;
    T_CHART_3D_vRenderFrame(&v);
  }
  state.counters["tiles"] = v.nNumTiles;
  state.counters["new_uploads"] = TS_TILE_CACHE_sCounts().textureUploads - uploads;
  state.counters["frame_budget_ms"] = 100;
  state.SetLabel(Label());
}
BENCHMARK(BM_Frame64CachedTiles)->Unit(benchmark::kMillisecond);

void BM_ViewUpdate(benchmark::State& state) {
  Start();
  double ox = 0, oy = 0;
  if (!Open(Grid64(), &ox, &oy)) {
    state.SkipWithError("the grid dataset does not open");
    return;
  }
  NAV_VIEW_INFO a = View(8 * 2048 + 1024, 6 * 2048 + 1024, 0, 0);
  NAV_VIEW_INFO b = View(9 * 2048 + 1024, 6 * 2048 + 1024, 0, 0);
  tsDisplay* d = T_CHART_3D_psDisplay();
  d->UpdateOpenGlMatrix = TRUE;
  T_CHART_3D_vUpdate3DView(&a);
  T_CHART_3D_vUpdateDamView(&a);
  d->UpdateOpenGlMatrix = FALSE;
  BENCH_vRequire(a.nNumTiles > 0, "the view holds no tile");
  int k = 0;

  for (auto _ : state) {
    NAV_VIEW_INFO* v = (k++ & 1) != 0 ? &b : &a;
    d->UpdateOpenGlMatrix = TRUE;
    T_CHART_3D_vUpdate3DView(v);
    T_CHART_3D_vUpdateDamView(v);
    d->UpdateOpenGlMatrix = FALSE;
    benchmark::DoNotOptimize(v->nNumTiles);
  }
  state.counters["tiles"] = a.nNumTiles;
  state.counters["frame_budget_ms"] = 100;
}
BENCHMARK(BM_ViewUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
