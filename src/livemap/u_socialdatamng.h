// The community data manager: archives of community depth tiles arriving on a card are
// unpacked into the card's tile folder "zrsocial/", the tiles present are kept as a sorted
// inventory of zoom-15 quadkeys, the tiles covering a load box are decrypted and read into
// the loader's point arrays, and tiles of a screen box are enumerated for the border drawing.
// Intake, inventory and loading run on the live-charting task; the border enumeration runs on
// the chart task and only reads the inventory.
#pragma once

#include <cstdio>

#include "base/types.h"

constexpr U32 SOCIALDATAMNG_MAX_INVENTORY = 50000;
constexpr U32 SOCIALDATAMNG_TILE_VERSION = 20;
constexpr S32 SOCIALDATAMNG_CHUNK_BYTES = 1200;

struct SocialDataMng_Struct {
  BOOLEAN bUseSocialData;
  S32 s32TileX_UL, s32TileY_UL, s32TileX_LR, s32TileY_LR;
  S32 s32SplitX, s32SplitY;
  S32 s32TilesThisArea;
  S32 s32NextTile;
  char cBasePath[256];  // "/mnt/mmcN/zrsocial/"
  char cRootPath[256];  // "/mnt/mmcN/"
  char cZrPath[256];    // "/mnt/mmcN/zrdata/"
  double dLoadLatMin, dLoadLatMax, dLoadLongMin, dLoadLongMax;
  char cLoadTilePath[256];
  FILE* fpLoadTileFile;
  U8 u8DecryptBuffer[SOCIALDATAMNG_CHUNK_BYTES];
  U8 u8IVBufferA[16];
  U8 u8IVBufferB[16];
  BOOLEAN bHasInventory;
  U32 u32InventoryQK[SOCIALDATAMNG_MAX_INVENTORY];
  U32 u32InventoryEntries;
  char cHexKey[9];
  S32 s32ChartTileX_UL, s32ChartTileY_UL, s32ChartTileX_LR, s32ChartTileY_LR;
  S32 s32ChartSplitX, s32ChartSplitY;
  S32 s32ChartTilesThisArea;
  S32 s32ChartNextTile;
  S32 s32ChartEnumZoom;
  BOOLEAN bHadPreviousTile;
  BOOLEAN bDisplaySocialFrames;
};
extern SocialDataMng_Struct SocialDataMng;

// The card folders of a slot (0, 1); any other value clears them (no community data).
void U_SOCIALDATAMNG_vSetCardPaths(S32 s32DeviceNum);

// Archive intake, then the inventory; returns its entries.
S32 U_SOCIALDATAMNG_s32ScanSocialData(void);
// No inventory (0 entries).
S32 U_SOCIALDATAMNG_s32ClearSocialData(void);
// The inventory is not empty.
BOOLEAN U_SOCIALDATAMNG_bHasSocialData(void);
// The tile folder exists; derives the decryption key schedule.
BOOLEAN U_SOCIALDATAMNG_bHasZRSocialData(void);
// The zoom-15 tile range of a load; returns its tile count.
S32 U_SOCIALDATAMNG_s32EnumerateTiles(double dLatMin, double dLatMax, double dLongMin, double dLongMax);
// Reads the next tile of the range into the arrays from *ps32AddIndex (capacity
// s32AddBufferSize); TRUE while more tiles follow.
BOOLEAN U_SOCIALDATAMNG_bLoadNextTileFile(double* pdAddLat, double* pdAddLong, float* pfAddDpt, float* pfAddBT,
                                          S32* ps32AddIndex, S32 s32AddBufferSize);
// North-west corner of tile (x, y) at a zoom; the tile coordinates of a position.
void U_SOCIALDATAMNG_XY2LatLong(double* dLat, double* dLong, int zoom, double x, double y);
void U_SOCIALDATAMNG_LatLong2XY(double dLat, double dLong, int zoom, double* x, double* y);
// Whether borders are drawn at a chart scale (pixels per 2^20 Mercator metres); picks the zoom.
BOOLEAN U_SOCIALDATAMNG_bDisplayChartTiles(S32 nPixelsPerMMM);
S32 U_SOCIALDATAMNG_s32EnumerateChartTiles(double dLatMin, double dLatMax, double dLongMin, double dLongMax);
// Next border tile: bit 1 last tile, 2 right and bottom edges, 4 left edge, 8 top edge.
U32 U_SOCIALDATAMNG_u32GetNextChartTile(double* pdLatMin, double* pdLatMax, double* pdLongMin, double* pdLongMax);
// Whether the tile (kx, ky) of zoom 15 - nShift holds any inventory tile.
BOOLEAN U_SOCIALDATAMNG_bInventoryLookUpQK(U32 kx, U32 ky, U32 nShift);
// The quadkey of a zoom-15 tile given as x * 65536 + y.
U32 U_SOCIALDATAMNG_u32XY2QK(U32 u32Key);
// Inventory order and the masked search comparison.
int U_SOCIALDATAMNG_u32SortFun(const void* a, const void* b);
int U_SOCIALDATAMNG_u32CompFun(const void* a, const void* b);
// An archive name: 12 characters, "zrs" + digit at 1-4, "zip" at 10-12 (either case).
S32 U_SOCIALDATAMNG_s32VerifyZrsZip(const char* strName);
// The zoom-15 column and row of a tile file name (0, 0 for a name under 12 characters).
U32 U_SOCIALDATAMNG_u32TileNameKey(const char* strName);
