// The fishing-area engine's file records: the lake archive's header, the 16-byte cell record
// of the unpacked cell file and the 144-byte lake information record of the cache. Each is
// read and written field by field (little-endian), never copied as a whole.
#pragma once

#include "base/types.h"

// Header of a lake archive "data.qb"; the zlib stream follows at offset 12.
struct COutputHeader {
  U32 compress_filesize;    // size of the zlib stream
  U32 uncompress_filesize;  // not used by the loader
  S16 width;                // grid columns
  S16 height;               // grid rows
};
constexpr U32 SFS_OUTPUT_HEADER_BYTES = 12;
static_assert(sizeof(COutputHeader) == SFS_OUTPUT_HEADER_BYTES);

// One water cell of the cell file. A delta of 0xFFFF marks an escape record whose bytes 2 to 5
// carry the distance to the next cell (SFS_u32EscapeDistance), described by the record after it.
struct CSfsData {
  U16 delta;
  U16 depth;  // feet
  U8 plan : 4, prof : 4;
  U8 aspect : 4, slope : 4;
  U8 dropoffDist : 4, shorelineDist : 4;
  U8 boatrampDist : 4, vegetationDist : 4;
  U8 shallowDist : 4, deepDist : 4;
  U8 pointsDist : 4, insidebendsDist : 4;
  U8 ledgesDist : 4, sharpslopeDist : 4;
  U8 inletsDist : 4, covesDist : 4;
  U8 mainlakeDist : 4, region : 4;
  U8 springMorning : 2, springMidday : 2, springAfternoon : 2, summerMorning : 2;
  U8 summerMidday : 2, summerAfternoon : 2, autumnMorning : 2, autumnMidday : 2;
  U8 autumnAfternoon : 2, spare : 6;
};
constexpr U32 SFS_CELL_BYTES = 16;
constexpr U16 SFS_ESCAPE_DELTA = 0xFFFF;
static_assert(sizeof(CSfsData) == SFS_CELL_BYTES);

// The cache's "lakeinfo.txt" (a binary record in spite of its name).
struct S_SingleLakeInfo {
  S32 s32Width;
  S32 s32Height;
  S32 s32TotalPoints;
  char cLakeName[128];  // zero-terminated, zero-filled
  S32 s32MaxDepth;      // feet
};
constexpr U32 SFS_LAKE_INFO_BYTES = 144;
static_assert(sizeof(S_SingleLakeInfo) == SFS_LAKE_INFO_BYTES);

void SFS_vReadOutputHeader(const U8 (&bytes)[SFS_OUTPUT_HEADER_BYTES], COutputHeader* pHeader);
void SFS_vWriteOutputHeader(const COutputHeader& header, U8 (&bytes)[SFS_OUTPUT_HEADER_BYTES]);

void SFS_vReadCell(const U8 (&bytes)[SFS_CELL_BYTES], CSfsData* pCell);
void SFS_vWriteCell(const CSfsData& cell, U8 (&bytes)[SFS_CELL_BYTES]);
// The distance an escape record carries (its bytes 2 to 5).
U32 SFS_u32EscapeDistance(const CSfsData& cell);
// An escape record of that distance.
CSfsData SFS_EscapeCell(U32 u32Distance);

// The name is read terminated within its field.
void SFS_vReadLakeInfo(const U8 (&bytes)[SFS_LAKE_INFO_BYTES], S_SingleLakeInfo* pInfo);
void SFS_vWriteLakeInfo(const S_SingleLakeInfo& info, U8 (&bytes)[SFS_LAKE_INFO_BYTES]);
