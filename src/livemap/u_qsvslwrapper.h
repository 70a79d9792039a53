// The shoreline source of a blank charting card: loads the card's set-up, grid definitions and
// symbol depths from "Shoalcft/", lists the cells of the shoreline grid (zoom 20, 40 or 80)
// covering a load area, reads each cell's tile record from the sub-files, decodes it (LZO1X,
// run-length, 256 x 256 8-bit BMP) and emits zero-depth points along the shore and along the
// tile margins. One global state, static buffers, not re-entrant (live-charting task only).
#pragma once

#include <cstdio>

#include "base/types.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_grid.h"

constexpr S32 QSVSL_MAX_GRIDS = 18;
constexpr S32 QSVSL_MAX_CELLS = 64;
constexpr S32 QSVSL_MAX_SUBFILES = 20;
constexpr S32 QSVSL_MAX_SYMBOLS = 4096;
constexpr S32 QSVSL_TILE_BUFFER = 67638;
constexpr S32 QSVSL_TILE_DECODED = 66614;

struct SETUPDATA {
  S32 UTMZone;
  S32 MaxDepthLayer;
  char MapPrefix_SufFile_dek[4];
  char CardName[12];
};
constexpr size_t QSVSL_SETUPDATA_BYTES = 24;
constexpr size_t QSVSL_GRIDDEF_BYTES = 44;

struct QsvSLWrapper_Struct {
  BOOLEAN bHasQsvZR;
  char strShoalcftPath[256];
  char strTempPath[256];
  SETUPDATA SetupData;
  S32 nUTMZoneHemisphere;
  GRIDDEF GridDefs[QSVSL_MAX_GRIDS];
  S32 nNumGrids;
  S16 SymDep[QSVSL_MAX_SYMBOLS][2];
  S16 minsym, maxsym;
  S32 s32ZoomSL;
  S32 s32ZoomSLIndex;
  double dResPixSL;
  FILE* ReadFile;
  MNMXCORL shoreExtractGridBounds;
  double dLoadLatMax, dLoadLatMin, dLoadLongMax, dLoadLongMin;
  S32 s32NumSLTiles;
  S32 s32CellIDArraySL[QSVSL_MAX_CELLS];
  S32 NumIndexBounds;
  MNMXCORL IndexBounds[QSVSL_MAX_SUBFILES];
  U8 pTile[QSVSL_TILE_BUFFER];
  U8 pTileTemp[QSVSL_TILE_BUFFER];
  U8 pTileCompressed[QSVSL_TILE_BUFFER];
  S32 nLengthTileC;
  S32 nLengthTileDC;
};
extern QsvSLWrapper_Struct QsvSLWrapper;

BOOLEAN U_QSVSLWRAPPER_bLoadZRNullmarkCardQsv(const char* strPath);
// The blank card of a slot (0, 1): its root, else the first folder of the root that holds
// "Shoalcft". FALSE when the slot holds none (the previous state is kept).
BOOLEAN U_QSVSLWRAPPER_bLoadCardOfSlot(S32 s32DeviceNum);
BOOLEAN U_QSVSLWRAPPER_bNullmarkSLAviable(void);
BOOLEAN U_QSVSLWRAPPER_bInvalidateZRNullmarkCard(void);
BOOLEAN U_QSVSLWRAPPER_bPrepareSLTiling(double dLatMin, double dLatMax, double dLongMin, double dLongMax);
S32 U_QSVSLWRAPPER_s32GetSL(double* pdAddLat, double* pdAddLong, float* pfAddDpt, float* pfAddBT, S32 s32AddIndex,
                            S32 s32AddBufferSize);
// Reads the stored record of one cell of the shoreline grid into pTileCompressed: its length,
// 0 when not found.
S32 U_QSVSLWRAPPER_s32GetQsvTile(S32 nCellID);
