// Benchmarks of the 3D renderer (reports only):
// - tsMatrix_Multiply, tsMatrix_Set, tsDisplay_ProjectPoint and tsDisplay_ClipCheck per call;
// - FuseShadeHeight and FusePhotoShadeHeight of 512 x 512, beside memcpy of 512 KiB;
// - 64 cached tiles of 4128 triangles drawn and EndScene on the host's OpenGL ES (llvmpipe),
//   beside the 100 ms frame budget;
// - one tile upload (a 512 x 512 texture and 12384 vertices).
// The OpenGL ES cases are skipped with a message when the platform gives no display. Each case
// checks once before timing that it did its work (the clip check's walk gets both answers).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "terrain/render/ts_display.h"
#include "terrain/render/ts_tile_cache.h"

#include "bench_check.h"

namespace {

std::vector<U32> s_front(1024 * 300), s_back(1024 * 300);

// The 3D chart's camera (eye offset 200 m, heading 0).
void Camera(tsDisplay* d) {
  tsDisplay_MatrixMode(d, TS_PROJECTION);
  tsDisplay_LoadIdentity(d);
  tsDisplay_Perspective(d, 35.0f, 1024.0f / 600.0f, 0.1f, 10000.0f);
  tsDisplay_MatrixMode(d, TS_MODELVIEW);
  tsDisplay_LoadIdentity(d);
  const S32 c[3] = {0, 100 << 8, 200 * 256};
  tsMatrix m;
  tsMatrix_Set(&m, 0, 245396, 0, c);
  tsDisplay_LoadMatrixx(d, &m);
  tsDisplay_CombineMatrices(d);
  d->OpenGlMatrix = d->Combine;
}

tsDisplay* Context() {
  static tsDisplay d;
  static bool done = false;
  if (!done) {
    tsDisplay_Init(&d, 1024, 600, s_front.data(), s_back.data(), nullptr);
    Camera(&d);
    done = true;
  }
  return &d;
}

void BM_MatrixMultiply(benchmark::State& state) {
  tsMatrix a, b, r;
  const S32 c[3] = {1 << 20, 2 << 16, -(3 << 18)};
  tsMatrix_Set(&a, 12345, 245396, 0, c);
  tsMatrix_SetFOV(&b, 35, 1.7f, 0.1f, 10000);
  {
    tsMatrix identity;
    tsMatrix_Identity(&identity);
    tsMatrix_Multiply(&r, &a, &identity);
    const bool bSame = std::memcmp(&r, &a, sizeof r) == 0;
    tsMatrix_Multiply(&r, &a, &b);
    BENCH_vRequire(bSame && std::memcmp(&r, &a, sizeof r) != 0, "the product is not the matrices' product");
  }
  for (auto _ : state) {
    tsMatrix_Multiply(&r, &a, &b);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixSet(benchmark::State& state) {
  tsMatrix r;
  const S32 c[3] = {1 << 20, 2 << 16, -(3 << 18)};
  S32 yaw = 0;
  {
    tsMatrix first;
    tsMatrix_Set(&first, 0, 245396, 0, c);
    tsMatrix_Set(&r, 97, 245396, 0, c);
    BENCH_vRequire(std::memcmp(&first, &r, sizeof r) != 0, "the yaw did not turn the matrix");
  }
  for (auto _ : state) {
    tsMatrix_Set(&r, yaw += 97, 245396, 0, c);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MatrixSet);

void BM_ProjectPoint(benchmark::State& state) {
  tsDisplay* d = Context();
  S32 sx = 0, sy = 0, i = 0;
  {
    S32 moved = 0, lastX = 0, lastY = 0;
    for (S32 k = 0; k < 1000; k++) {
      i = (i + 37) & 0xFFFF;
      tsDisplay_ProjectPoint(d, (i - 0x8000) << 4, i << 6, 0, &sx, &sy);
      moved += sx != lastX || sy != lastY ? 1 : 0;
      lastX = sx;
      lastY = sy;
    }
    BENCH_vRequire(moved > 500, "the points were not projected");
  }
  for (auto _ : state) {
    i = (i + 37) & 0xFFFF;
    benchmark::DoNotOptimize(tsDisplay_ProjectPoint(d, (i - 0x8000) << 4, i << 6, 0, &sx, &sy));
  }
}
BENCHMARK(BM_ProjectPoint);

// The clip check's walk: a ground square 1 km deep and 1 km wide ahead of the camera in steps
// of 4 m (1/256 m units), of which the view sees a part.
S32 s_s32WalkX(S32 i) { return ((i & 0xFF) - 0x80) << 10; }
S32 s_s32WalkY(S32 i) { return (i >> 8) << 10; }

void BM_ClipCheck(benchmark::State& state) {
  tsDisplay* d = Context();
  S32 i = 0;
  {
    // Once before timing: the points of the timed walk fall both inside and outside the view.
    U32 inside = 0, outside = 0;
    for (S32 k = 0; k < 0x10000; k++) {
      i = (i + 37) & 0xFFFF;
      (tsDisplay_ClipCheck(d, s_s32WalkX(i), s_s32WalkY(i), 0, 127) != 0 ? inside : outside)++;
    }
    BENCH_vRequire(inside > 0 && outside > 0, "every point got the same answer (" + std::to_string(inside) + " inside, " +
                                                  std::to_string(outside) + " outside)");
    state.counters["inside"] = inside;
  }
  for (auto _ : state) {
    i = (i + 37) & 0xFFFF;
    benchmark::DoNotOptimize(tsDisplay_ClipCheck(d, s_s32WalkX(i), s_s32WalkY(i), 0, 127));
  }
}
BENCHMARK(BM_ClipCheck);

struct FuseMaps {
  std::vector<U8> shade, height;
  std::vector<U16> cmap, photo, out;
  FuseMaps() : shade(512 * 512), height(512 * 512), cmap(256 * 256), photo(512 * 512), out(512 * 512) {
    for (size_t i = 0; i < shade.size(); i++) {
      shade[i] = static_cast<U8>(i * 7);
      height[i] = static_cast<U8>((i >> 9) + (i & 511));
      photo[i] = static_cast<U16>(i * 13);
    }
    for (size_t i = 0; i < cmap.size(); i++) cmap[i] = static_cast<U16>(i);
  }
};

// Output pixels a fuse wrote: the output is filled with a marker first.
size_t s_nFused(FuseMaps& m, bool photo) {
  std::fill(m.out.begin(), m.out.end(), static_cast<U16>(0xA5A5));
  if (photo) {
    tsDisplay_FusePhotoShadeHeight(m.out.data(), m.photo.data(), m.shade.data(), m.height.data(), m.cmap.data(), 0);
  } else {
    tsDisplay_FuseShadeHeight(m.out.data(), m.shade.data(), m.height.data(), m.cmap.data());
  }
  return BENCH_nPixelsNot(m.out.data(), m.out.size(), 0xA5A5);
}

void BM_FuseShadeHeight(benchmark::State& state) {
  FuseMaps m;
  if (!BENCH_bDidWork(state, s_nFused(m, false) > 0, "the fuse wrote no pixel")) return;
  for (auto _ : state) {
    tsDisplay_FuseShadeHeight(m.out.data(), m.shade.data(), m.height.data(), m.cmap.data());
    benchmark::DoNotOptimize(m.out.data());
  }
}
BENCHMARK(BM_FuseShadeHeight)->Unit(benchmark::kMicrosecond);

void BM_FusePhotoShadeHeight(benchmark::State& state) {
  FuseMaps m;
  if (!BENCH_bDidWork(state, s_nFused(m, true) > 0, "the fuse wrote no pixel")) return;
  for (auto _ : state) {
    tsDisplay_FusePhotoShadeHeight(m.out.data(), m.photo.data(), m.shade.data(), m.height.data(), m.cmap.data(), 0);
    benchmark::DoNotOptimize(m.out.data());
  }
}
BENCHMARK(BM_FusePhotoShadeHeight)->Unit(benchmark::kMicrosecond);

void BM_Memcpy512KiB(benchmark::State& state) {
  std::vector<U8> a(512 * 1024, 1), b(512 * 1024);
  std::memcpy(b.data(), a.data(), a.size());
  if (!BENCH_bDidWork(state, BENCH_nBytesDiffer(a.data(), b.data(), a.size()) == 0, "memcpy copied nothing")) return;
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy512KiB)->Unit(benchmark::kMicrosecond);

// A tile of 4128 triangles (43 x 48 cells of 2), 50 m a side, at column / row of an 8 x 8 block
// ahead of the eye; its texture and coordinates.
struct TileMesh {
  std::vector<S32> verts, uv;
  std::vector<U16> tex;
  TileMesh() : tex(512 * 512) {
    for (size_t i = 0; i < tex.size(); i++) tex[i] = static_cast<U16>(i * 31);
  }
  void Build(int column, int row) {
    verts.clear();
    uv.clear();
    const int cx = 43, cy = 48, side = 400;  // vertex units: 50 m
    const int x0 = (column - 4) * side, y0 = row * side - 400;
    auto put = [&](int i, int j) {
      verts.insert(verts.end(), {x0 + i * side / cx, y0 + j * side / cy, (i * j) % 5});
      uv.insert(uv.end(), {i * 0xFFFF / cx, 0xFFFF - j * 0xFFFF / cy});
    };
    for (int j = 0; j < cy; j++)
      for (int i = 0; i < cx; i++) {
        put(i, j), put(i + 1, j), put(i + 1, j + 1);
        put(i, j), put(i + 1, j + 1), put(i, j + 1);
      }
  }
};

int NoRelease(int) { return 1; }

void BM_Draw64CachedTilesAndEndScene(benchmark::State& state) {
  tsDisplay* d = Context();
  if (!tsDisplay_bHasGL()) {
    state.SkipWithError("no OpenGL ES display on this machine");
    return;
  }
  TS_TILE_CACHE_vSetRelease(NoRelease);
  TS_TILE_CACHE_vReset();
  TileMesh mesh;
  for (int t = 0; t < 64; t++) {
    mesh.Build(t % 8, t / 8);
    tsDisplay_DrawTile(d, t, mesh.verts.data(), static_cast<S32>(mesh.verts.size() / 3), mesh.tex.data(), mesh.uv.data(), 0);
  }
  auto scene = [d] {
    tsDisplay_SetClearColor(d, 0x8410);
    tsDisplay_BeginScene(d);
    tsDisplay_ClearScene(d);
    for (int t = 0; t < 64; t++) tsDisplay_DrawTile(d, t, nullptr, 0, nullptr, nullptr, 0);
    tsDisplay_EndScene(d);
  };
  const TS_TILE_CACHE_COUNTS before = TS_TILE_CACHE_sCounts();
  scene();
  const TS_TILE_CACHE_COUNTS after = TS_TILE_CACHE_sCounts();
  BENCH_vRequire(before.textureUploads == 64 && after.textureUploads == 64 && after.draws - before.draws == 64,
                 "the 64 tiles were not uploaded once and drawn from the cache (" + std::to_string(after.textureUploads) +
                     " uploads, " + std::to_string(after.draws - before.draws) + " draws)");
  for (auto _ : state) scene();
  state.counters["triangles"] = 64 * 4128;
  state.counters["frame_budget_ms"] = 100;
}
BENCHMARK(BM_Draw64CachedTilesAndEndScene)->Unit(benchmark::kMillisecond);

void BM_TileUpload(benchmark::State& state) {
  tsDisplay* d = Context();
  if (!tsDisplay_bHasGL()) {
    state.SkipWithError("no OpenGL ES display on this machine");
    return;
  }
  TS_TILE_CACHE_vSetRelease(NoRelease);
  TS_TILE_CACHE_vReset();
  TileMesh mesh;
  mesh.Build(3, 2);
  std::vector<S32> v;
  S32 tile = 0;
  {
    v = mesh.verts;
    tsDisplay_DrawTile(d, ++tile, v.data(), static_cast<S32>(v.size() / 3), mesh.tex.data(), mesh.uv.data(), 0);
    BENCH_vRequire(TS_TILE_CACHE_sCounts().textureUploads == 1 && TS_TILE_CACHE_sCounts().bufferUploads == 1,
                   "the tile's texture and buffers were not uploaded");
  }
  for (auto _ : state) {
    v = mesh.verts;  // converted in place by the upload
    const S32 kick[1] = {tile};
    tsDisplay_KickTiles(d, kick, 1);
    tsDisplay_DrawTile(d, ++tile, v.data(), static_cast<S32>(v.size() / 3), mesh.tex.data(), mesh.uv.data(), 0);
  }
  tsDisplay_EndScene(d);
  state.counters["vertices"] = static_cast<double>(mesh.verts.size() / 3);
}
BENCHMARK(BM_TileUpload)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
