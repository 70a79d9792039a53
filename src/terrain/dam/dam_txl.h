// Texture link files ("D2T"): per terrain tile and resolution level, the aerial photo and the
// rectangle of it that covers the tile.
#pragma once

#include <cstdio>

#include "base/types.h"

constexpr U32 DAM_TXL_HEADER_BYTES = 28;
constexpr U32 DAM_TXL_ENTRY_BYTES = 32;
constexpr int DAM_TXL_MAX_LEVELS = 5;

struct DamTxlEntry {
  char name[16];  // 16 characters fill it without a terminator
  S32 left, top, width, height;
};

struct DamTxlMgr {
  S32 resolutionCount;
  S32 tileCount;
  S32 levelOffset[DAM_TXL_MAX_LEVELS];
  FILE* file;
};

void DamTxl_vEncodeEntry(const DamTxlEntry* entry, U8* bytes);
void DamTxl_vDecodeEntry(const U8* bytes, DamTxlEntry* entry);
// 0 for a count outside 1..5, a negative tile count, or a file that cannot be written.
int DamTxl_CreateIndexFile(const char* path, int resolutionCount, int tileCount);
// 0 beyond 5 levels, or when the file cannot be opened or enlarged.
int DamTxl_ResizeResolutionCount(const char* path, int newCount);
// Mode 0 read-only, 1 read and write; 0 for another mode, a file shorter than the header or a
// resolution count outside 1..5.
int DamTxl_OpenTxlMgr(DamTxlMgr* mgr, const char* path, int mode);
void DamTxl_CloseTxlMgr(DamTxlMgr* mgr);
// 0 for a level outside 1..count, a tile outside 0..count - 1, no file or a short read.
int DamTxl_GetEntry(DamTxlMgr* mgr, int level, int tile, DamTxlEntry* entry);
int DamTxl_UpdateEntry(DamTxlMgr* mgr, int level, int tile, const DamTxlEntry* entry);
