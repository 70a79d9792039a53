// The 3D chart task's terrain datasets: the directory of datasets found on the two cards, the
// choice of the dataset under the view centre, its loading through the terrain library, and the
// list of its tile rectangles that the 2D perspective chart outlines.
//
// The directory, the current dataset and the library calls belong to the 3D chart task's thread;
// the tile rectangle list is guarded by RES_DAMTILES (readers: other tasks, through
// T_CHART_3D_vGetTilesInCurrentDataset).
#pragma once

#include "base/types.h"
#include "chart/task/t_chart_types.h"

constexpr U32 CHART_3D_MAX_DATASETS = 64;
constexpr S32 CHART_3D_LIST_TILES = 64;        // the render order and last query lists
constexpr U32 CHART_3D_SETUP_WAIT_MS = 10000;  // longest wait for the chart's set-up
constexpr S32 CHART_3D_PATH = 127;             // path blocks: at most 126 characters

// Bounds in Mercator metres of the chart position system.
typedef CHART_3D_TILE_BOX BOX_BOUNDS;

// Copies the open dataset's tile rectangles (at most CHART_3D_MAX_TILES boxes) under the list's
// lock: the copy stays whole when another dataset is opened afterwards.
void T_CHART_3D_vGetTilesInCurrentDataset(CHART_3D_TILE_BOX* pBoxes, S32* pnCount);

typedef struct {
  BOX_BOUNDS sChartBounds;  // world extents truncated toward zero
  POINT ptOrigin;           // the dataset origin, filled when first opened
  char* filename;           // the info file's full path (a pool block of 127 bytes)
  S32 nDevice;              // card slot 0 or 1
} CHART_3D_DIR_ENTRY;

// Dataset discovery: waits at most u32SetupWaitMs for the chart's set-up (logs when it does not
// come and looks anyway), forgets the directory and the open dataset, then lists the ".DDS"
// files (any letter case) in "VENDOR/CHARTS/" of the cards present ("SCSL" internal: the
// second card only) whose extents read, at most 64.
void T_CHART_3D_vDiscoverDatasets(U32 u32SetupWaitMs);
U32 T_CHART_3D_u32NumDatasets(void);
const CHART_3D_DIR_ENTRY* T_CHART_3D_psDataset(U32 u32Index);
const CHART_3D_DIR_ENTRY* T_CHART_3D_psCurrentDataset(void);

// The dataset under the centre (strictly inside its bounds): the current one while it holds the
// point, else the first of the directory that does, loaded. Null (and nothing open) when none
// does or its loading fails.
const CHART_3D_DIR_ENTRY* T_CHART_3D_psChooseDataset(POINT ptCentre);
// Opens the entry's dataset and its texture link file (the same name ending in "D2T"), fills
// its origin, points the library's data path at its "3D/" folder and lists its tile
// rectangles. On failure nothing stays open and no dataset is current.
BOOLEAN T_CHART_3D_bLoadDataset(U32 u32Index);
// Closes the dataset and the link file, empties the tile rectangle list, releases the last
// tile list from the renderer's cache; no dataset current.
void T_CHART_3D_vCloseDataset(void);

// The tiles of the last view query (the frames' list), released from the renderer's cache when
// they leave the view or the dataset closes.
S32* T_CHART_3D_pLastTiles(void);
S32* T_CHART_3D_pnLastNumTiles(void);
void T_CHART_3D_vKickLastTiles(void);

// What the task reports to a watcher of its own (the chartshot tool): the directory after each
// discovery, each dataset opened, each frame drawn. Called on the task's thread; none by
// default. The product sets none.
typedef struct {
  void (*pfnDiscovered)(U32 u32Datasets);
  void (*pfnDataset)(const char* pcPath, POINT ptOrigin, S32 s32Tiles);
  // Tiles drawn, the tile newly loaded (-1 for none), whether the frame completed the picture.
  void (*pfnFrame)(U32 u32Drawn, S32 s32LoadedTile, BOOLEAN bComplete);
} T_CHART_3D_OBSERVER;
void T_CHART_3D_vSetObserver(const T_CHART_3D_OBSERVER* psObserver);
const T_CHART_3D_OBSERVER* T_CHART_3D_psObserver(void);
