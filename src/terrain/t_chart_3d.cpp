/*
 * Looks through the chart folder of two card slots, records datasets whose extents can be read,
 * and keeps one of them open for the terrain library. Discovery wipes the table and refills it;
 * choosing by position keeps the open dataset or loads the first match; loading fills the origin
 * that the tile rectangle list needs. T_CHART_3D_vCloseDataset is the shared way back to nothing
 * open, used before rediscovery, after a failed load and when no dataset holds the point. The
 * current dataset is a pointer into the table, so entries may be wiped only after a close.
 */
#include "terrain/t_chart_3d.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/util/u_file.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/store/fs_utils.h"
#include "core/store/h_database.h"
#include "terrain/dam/dam_lib.h"
#include "terrain/render/ts_display.h"
#include "terrain/t_chart_3d_frame.h"
#include "terrain/t_chart_3d_view.h"

namespace {

CHART_3D_DIR_ENTRY s_Chart3dDirectory[CHART_3D_MAX_DATASETS];
U32 s_u32Num3dCharts = 0;
CHART_3D_DIR_ENTRY* s_pChart3DCurrentChart = nullptr;

// The open dataset's tile rectangles (RES_DAMTILES).
S32 s_DatasetTiles[CHART_3D_MAX_TILES];
BOX_BOUNDS s_DatasetTileBounds[CHART_3D_MAX_TILES];
S32 s_nDatasetTileCount = 0;

S32 s_u32LastTileIdxArray[CHART_3D_LIST_TILES];
S32 s_nLastNumTiles = 0;

// A value read from a card to whole metres, toward zero; not-a-number and values beyond the
// 32-bit range (a damaged file) are held.
S32 s_s32Metres(double v) {
  // Not-a-number fails both range tests below, so without this line it would reach the cast, whose
  // result is then undefined.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483647.0) return -INT32_MAX;
  return static_cast<S32>(v);
}

void s_vSetTileCount(S32 n) {
  L_MUTEX_LockWait(RES_DAMTILES);
  s_nDatasetTileCount = n;
  L_MUTEX_Unlock(RES_DAMTILES);
}

// Closing comes before the wipe, since it clears the current-dataset pointer into this table. The
// loop covers the whole array because the count is already zero, and the null filename left in
// each slot keeps a later call from freeing a path twice.
void s_vForgetDirectory(void) {
  s_u32Num3dCharts = 0;
  T_CHART_3D_vCloseDataset();
  for (CHART_3D_DIR_ENTRY& e : s_Chart3dDirectory) {
    if (e.filename != nullptr) H_MEMORY_vFree(e.filename);
    e = CHART_3D_DIR_ENTRY{};
  }
}

bool s_bCardPresent(S32 slot) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(slot == 0 ? FCID("CSD0") : FCID("CSD1"), &b, nullptr, nullptr) && b;
}

// The datasets of one card's chart folder.
void s_vScanSlot(S32 slot) {
  char* device = U_FILE_psCreateDeviceName("mmc", slot);
  if (device == nullptr) return;
  char* folder = U_FILE_psComposeFileName(device, "VENDOR/CHARTS/");
  H_MEMORY_vFree(device);
  if (folder == nullptr) return;
  FS_DIR* dir = FS_OpenDir(folder);
  if (dir != nullptr) {
    char name[CHART_3D_PATH + 1] = {};
    // The count test keeps the increment below inside the table. Both slots share it: if slot 0
    // gave 60 datasets, slot 1 can add 4.
    for (TOLVIN_DIRENT* entry = FS_ReadDir(dir); entry != nullptr && s_u32Num3dCharts < CHART_3D_MAX_DATASETS;
         entry = FS_ReadDir(dir)) {
      FS_DirEnt2Name(entry, name);
      name[CHART_3D_PATH] = '\0';
      if (!U_FILE_bCheckExtension(name, "DDS")) continue;
      char* path = U_FILE_psComposeFileName(folder, name);  // null beyond 126 characters
      if (path == nullptr) continue;
      DamRect r{};
      if (!ReadDatasetExtents(path, &r)) {
        H_MEMORY_vFree(path);
        continue;
      }
      CHART_3D_DIR_ENTRY& e = s_Chart3dDirectory[s_u32Num3dCharts++];
      e.sChartBounds.s32South = s_s32Metres(r.south);
      e.sChartBounds.s32West = s_s32Metres(r.west);
      e.sChartBounds.s32North = s_s32Metres(r.north);
      e.sChartBounds.s32East = s_s32Metres(r.east);
      e.ptOrigin = POINT{0, 0};
      e.filename = path;
      e.nDevice = slot;
    }
    FS_CloseDir(dir);
  }
  H_MEMORY_vFree(folder);
}

bool s_bStrictlyInside(const BOX_BOUNDS& b, POINT p) {
  return b.s32West < p.x && p.x < b.s32East && b.s32South < p.y && p.y < b.s32North;
}

// The tile rectangles of the dataset just opened, in chart metres.
std::atomic<const T_CHART_3D_OBSERVER*> s_pObserver{nullptr};

// Needs ptOrigin already filled, as it is added to the tile extents, while the query itself uses
// world bounds. The lock is held for the whole rebuild, so a reader cannot copy a half-built list.
void s_vListTiles(const CHART_3D_DIR_ENTRY& e) {
  L_MUTEX_LockWait(RES_DAMTILES);
  const DamRect world{static_cast<double>(e.sChartBounds.s32West), static_cast<double>(e.sChartBounds.s32South),
                      static_cast<double>(e.sChartBounds.s32East), static_cast<double>(e.sChartBounds.s32North)};
  S32 n = GetTilesInRect(&world, DAM_KIND_WORLD, s_DatasetTiles, CHART_3D_MAX_TILES);
  if (n < 0) n = 0;
  if (n > CHART_3D_MAX_TILES) n = CHART_3D_MAX_TILES;
  S32 kept = 0;
  for (S32 i = 0; i < n; i++) {
    DamRect r{};
    if (!GetTileExtents(s_DatasetTiles[i], &r)) continue;
    BOX_BOUNDS& b = s_DatasetTileBounds[kept];
    // Compacts in place: kept never passes i, so no unread number is overwritten. Tiles 5, 9, 12
    // with no extents for 9 become 5, 12 with a count of 2.
    s_DatasetTiles[kept++] = s_DatasetTiles[i];
    b.s32South = s_s32Metres(static_cast<double>(s_s32Metres(r.south)) + e.ptOrigin.y);
    b.s32North = s_s32Metres(static_cast<double>(s_s32Metres(r.north)) + e.ptOrigin.y);
    b.s32West = T_CHART_3D_s32WrapX(static_cast<S64>(s_s32Metres(r.west)) + e.ptOrigin.x);
    b.s32East = T_CHART_3D_s32WrapX(static_cast<S64>(s_s32Metres(r.east)) + e.ptOrigin.x);
  }
  s_nDatasetTileCount = kept;
  L_MUTEX_Unlock(RES_DAMTILES);
}

}  // namespace

void T_CHART_3D_vDiscoverDatasets(U32 u32SetupWaitMs) {
  if (L_SEMA_WaitTicks(SEMA_CHART3D_SETUP, u32SetupWaitMs) == 0) {
    L_SEMA_SetPending(SEMA_CHART3D_SETUP);
  } else {
    log_me("3D chart: no chart set-up, looking for datasets");
  }
  s_vForgetDirectory();
  U32 u32Select = 0;
  H_DATABASE_bFetchU32(FCID("SCSL"), &u32Select, nullptr, nullptr);
  for (S32 slot = 0; slot < 2; slot++) {
    if (!s_bCardPresent(slot)) continue;
    // Slot 0 is scanned for the values 0, 2 and 3 only. As it comes first, its datasets precede
    // those of slot 1 and win in T_CHART_3D_psChooseDataset where bounds overlap.
    if (slot == 0 && u32Select != 0 && u32Select != 2 && u32Select != 3) continue;
    s_vScanSlot(slot);
  }
  const T_CHART_3D_OBSERVER* o = T_CHART_3D_psObserver();
  if (o != nullptr && o->pfnDiscovered != nullptr) o->pfnDiscovered(s_u32Num3dCharts);
}

void T_CHART_3D_vSetObserver(const T_CHART_3D_OBSERVER* psObserver) { s_pObserver = psObserver; }
const T_CHART_3D_OBSERVER* T_CHART_3D_psObserver(void) { return s_pObserver.load(); }

U32 T_CHART_3D_u32NumDatasets(void) { return s_u32Num3dCharts; }
const CHART_3D_DIR_ENTRY* T_CHART_3D_psDataset(U32 u32Index) {
  return u32Index < s_u32Num3dCharts ? &s_Chart3dDirectory[u32Index] : nullptr;
}
const CHART_3D_DIR_ENTRY* T_CHART_3D_psCurrentDataset(void) { return s_pChart3DCurrentChart; }

void T_CHART_3D_vCloseDataset(void) {
  CloseDataset();
  CloseTextureLinkFile();
  s_vSetTileCount(0);
  T_CHART_3D_vKickLastTiles();
  // The next dataset may use the same tile number, which must still count as a new centre tile.
  T_CHART_3D_vForgetCentreTile();
  s_pChart3DCurrentChart = nullptr;
}

BOOLEAN T_CHART_3D_bLoadDataset(U32 u32Index) {
  if (u32Index >= s_u32Num3dCharts) return FALSE;
  CHART_3D_DIR_ENTRY& e = s_Chart3dDirectory[u32Index];
  // Tile numbers are the dataset's own: the renderer's cached tiles of another one go.
  T_CHART_3D_vKickLastTiles();
  bool ok = e.filename != nullptr && OpenDataset(e.filename) == 1;
  if (ok) {
    // The link file: the info file's name with "D2T" for its last three characters.
    char link[CHART_3D_PATH + 1];
    const size_t n = std::strlen(e.filename);
    // Guards n - 3 against wrapping below zero and keeps the link within its buffer. The length
    // does not change: "A.DDS" gives "A.D2T".
    ok = n >= 3 && n <= CHART_3D_PATH;
    if (ok) {
      std::snprintf(link, sizeof link, "%.*sD2T", static_cast<int>(n - 3), e.filename);
      ok = OpenTextureLinkFile(link) == 1;
    }
  }
  if (!ok) {
    T_CHART_3D_vCloseDataset();
    return FALSE;
  }
  double x = 0, y = 0;
  GetDatasetOrigin(&x, &y);
  e.ptOrigin = POINT{s_s32Metres(x), s_s32Metres(y)};
  char path[260 + 4];
  GetDataPath(path);
  path[259] = '\0';
  // s_bReadPhoto in t_chart_3d_frame.cpp cuts these three characters off again to reach a sibling
  // folder, so the two must change together.
  std::strcat(path, "3D/");
  SetDataPath(path);
  s_vListTiles(e);
  s_pChart3DCurrentChart = &e;
  const T_CHART_3D_OBSERVER* o = T_CHART_3D_psObserver();
  if (o != nullptr && o->pfnDataset != nullptr) o->pfnDataset(e.filename, e.ptOrigin, s_nDatasetTileCount);
  return TRUE;
}

const CHART_3D_DIR_ENTRY* T_CHART_3D_psChooseDataset(POINT ptCentre) {
  // Tested first so that, where datasets overlap, the view does not switch between them while the
  // open one still holds the point.
  if (s_pChart3DCurrentChart != nullptr && s_bStrictlyInside(s_pChart3DCurrentChart->sChartBounds, ptCentre))
    return s_pChart3DCurrentChart;
  for (U32 i = 0; i < s_u32Num3dCharts; i++) {
    if (!s_bStrictlyInside(s_Chart3dDirectory[i].sChartBounds, ptCentre)) continue;
    return T_CHART_3D_bLoadDataset(i) ? s_pChart3DCurrentChart : nullptr;
  }
  T_CHART_3D_vCloseDataset();
  return nullptr;
}

void T_CHART_3D_vGetTilesInCurrentDataset(CHART_3D_TILE_BOX* pBoxes, S32* pnCount) {
  if (pnCount == nullptr) return;
  L_MUTEX_LockWait(RES_DAMTILES);
  S32 n = s_nDatasetTileCount;
  // No capacity is passed, so the caller's array must have room for CHART_3D_MAX_TILES boxes. A
  // null array gives a count of 0, not the size needed.
  if (pBoxes == nullptr) n = 0;
  for (S32 i = 0; i < n; i++) pBoxes[i] = s_DatasetTileBounds[i];
  *pnCount = n;
  L_MUTEX_Unlock(RES_DAMTILES);
}

S32* T_CHART_3D_pLastTiles(void) { return s_u32LastTileIdxArray; }
S32* T_CHART_3D_pnLastNumTiles(void) { return &s_nLastNumTiles; }

void T_CHART_3D_vKickLastTiles(void) {
  tsDisplay_KickTiles(T_CHART_3D_psDisplay(), s_u32LastTileIdxArray, s_nLastNumTiles);
  // An empty list makes a repeated call release nothing, and tells T_CHART_3D_vUpdateDamView not
  // to carry the old water level over.
  s_nLastNumTiles = 0;
}
