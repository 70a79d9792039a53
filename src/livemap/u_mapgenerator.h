// The live-chart tile mapper: scattered soundings become a 1 m depth grid and bottom-type grid
// around a map centre, published in the shared grid ZrShmGrid (two buffer pairs, a sequence
// number and update ranges) for the overlay renderers and the contour tracer.
//
// Cells: [x][y], x east, y south, the map centre at cell 507 of both axes; depths x 80 and
// bottom-type values x 10 as S16, -1 empty. The map frame is 1015 x 1015 cells in 5 x 5
// sub-tiles of 203; each job works on a 209 x 209 sub-map (3 cells of overlap on every side).
#pragma once

#include <atomic>

#include "base/types.h"

constexpr int ZRSHM_CELLS = 1024;
constexpr int MAPGEN_SUBMAP = 209;
constexpr int MAPGEN_JOB_POINTS = 36000;
constexpr int MAPGEN_WEIGHTS = 11300;
constexpr double MAPGEN_M_PER_DEG = 111177.4733520388;
constexpr double MAPGEN_HALF_CIRCUMFERENCE = 20011945.203366984;

enum SOUNDMESH_DATA_ARRAY : S32 {
  SOUNDMESH_DATA_ARRAY_INVALID = -1,
  SOUNDMESH_DATA_ARRAY_0 = 0,
  SOUNDMESH_DATA_ARRAY_1 = 1,
};

struct ZrShmGrid_Struct {
  std::atomic<BOOLEAN> bValid;
  std::atomic<BOOLEAN> bValidBT;
  std::atomic<BOOLEAN> bSurfaceIsRawData;
  S32 s32BTDataSelector;
  double dLat[4];
  double dLong[4];
  S16 s16Depth0[ZRSHM_CELLS][ZRSHM_CELLS];
  S16 s16Depth1[ZRSHM_CELLS][ZRSHM_CELLS];
  S16 s16BT0[ZRSHM_CELLS][ZRSHM_CELLS];
  S16 s16BT1[ZRSHM_CELLS][ZRSHM_CELLS];
  std::atomic<S32> s32CurrentArray;
  std::atomic<U32> u32SequencyNo;
  S16 s16UpdateRangeLast[4];
  S16 s16UpdateRangeTotalInTile[4];
};
extern ZrShmGrid_Struct& ZrShmGrid;

// The current depth / bottom-type buffer by the one test all readers and writers use.
inline S16 (*ZRSHM_pCurrentDepth(void))[ZRSHM_CELLS] {
  return ZrShmGrid.s32CurrentArray.load() == 0 ? ZrShmGrid.s16Depth0 : ZrShmGrid.s16Depth1;
}
inline S16 (*ZRSHM_pCurrentBT(void))[ZRSHM_CELLS] {
  return ZrShmGrid.s32CurrentArray.load() == 0 ? ZrShmGrid.s16BT0 : ZrShmGrid.s16BT1;
}

struct MapGenerator_Struct {
  S16 s16SubArrayA[MAPGEN_SUBMAP][MAPGEN_SUBMAP];
  S16 s16SubArrayA_bt[MAPGEN_SUBMAP][MAPGEN_SUBMAP];
  S16 s16MapSize, s16SubMapSizeNom, s16SubMapSizeAct, s16SubTiles, s16TileOverLap;
  S16 s16M2MRange[4];
  S16 s16TileNext;
  S16 s16TileProcessing;
  S16 s16TotalTiles;
  BOOLEAN bMapAvailable;
  double dMapCenterLat, dMapCenterLong;
  double dLULat, dLULong;
  double dMapGridLatStep, dMapGridLongStep;
  double dDataBBLatStep, dDataBBLongStep;
  double dDataBBLatStep_LU, dDataBBLongStep_LU;
  double ddLat2dm, ddLong2dm;
  S32 s32LUDeltaX, s32LUDeltaY;
  S8 s8TileSeqX[25], s8TileSeqY[25];
  double dLatUL, dLongUL, dLatLR, dLongLR;
  S32 s32ExRange, s32ExRange10, s32ExRangeSq, s32ExRangeSq10;
  S32 s32IDWeights[MAPGEN_WEIGHTS];
  S32 s32MapDataX[MAPGEN_JOB_POINTS], s32MapDataY[MAPGEN_JOB_POINTS];
  S32 s32SquareArray[MAPGEN_JOB_POINTS];
  S32 s32IndArray[MAPGEN_JOB_POINTS];
  S32 s32MapperDataIndex;
  float fMapDataDpt[MAPGEN_JOB_POINTS], fMapDataBT[MAPGEN_JOB_POINTS];
  BOOLEAN bSubTileHasBTData;
  std::atomic<BOOLEAN> bThreadOn;
  std::atomic<BOOLEAN> bThreadCancelFlag;
  BOOLEAN bLocalUpdate;
  S32 s32CurrentArray;
  U32 u32SequenceNo;
  S32 s32SLWeightMag;
  S16 s16SLShavingOffset;
};
extern MapGenerator_Struct& MapGenerator;

struct MapGenerator_Tile_Struct {
  S16 s16xmin, s16xmax, s16ymin, s16ymax;
  S16 s16xmin_next;
  S32 s32Data;
  S32 s32MidIndex;
  S32 s32RangeSquare;
  BOOLEAN bGridderDone;
};
extern MapGenerator_Tile_Struct MapGenerator_Tile;

void U_MAPGENERATOR_vInit(void);
void U_MAPGENERATOR_vExit(void);
void U_MAPGENERATOR_vInitShmMaps(void);
void U_MAPGENERATOR_vMappingPrepare(double dLat, double dLong);
void U_MAPGENERATOR_vCancelMapping(void);
void U_MAPGENERATOR_vTileMapper_V2_Setup(void);
BOOLEAN U_MAPGENERATOR_bTileMapper_V2_RunGridder(S32 s32TimeInMs);
void U_MAPGENERATOR_vTileMapper_V2_Finalize(void);
void U_MAPGENERATOR_vTransferMapResultToShmGrid(BOOLEAN bFirstUD, S16 s16xmin, S16 s16xmax, S16 s16ymin, S16 s16ymax,
                                                S16 s16XDelta, S16 s16YDelta);
void U_MAPGENERATOR_vInvalidateBTLayer(void);
void U_MAPGENERATOR_vInvalidateZRLayer(void);
// Sets the frame corners of the shared grid for the map centre.
void U_MAPGENERATOR_vSetFrameCorners(void);

// Point intake and raw drawing (u_mapgenerator_intake).
BOOLEAN U_MAPGENERATOR_bSetLUPos(double dLat, double dLong);
BOOLEAN U_MAPGENERATOR_bAddMapData(double* pdActiveLogLat, double* pdActiveLogLong, float* pfActiveLogDpt,
                                   float* pfActiveLogBT, S32 s32ActiveLogIndex, double* pdAddLat, double* pdAddLong,
                                   float* pfAddDpt, float* pfAddBT, S32 s32AddIndex, BOOLEAN bUseActiveLog,
                                   U32 u32BTType);
void U_MAPGENERATOR_vDrawAllRawData(double* pdActiveLogLat, double* pdActiveLogLong, float* pfActiveLogDpt,
                                    S32 s32ActiveLogIndex, double* pdAddLat, double* pdAddLong, float* pfAddDpt,
                                    S32 s32AddIndex, BOOLEAN bUseAllData);
void U_MAPGENERATOR_vDrawLatestRawData(double* pdActiveLogLat, double* pdActiveLogLong, float* pfActiveLogDpt,
                                       S32 s32ActiveLogIndex);
