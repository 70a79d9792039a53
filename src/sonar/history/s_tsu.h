// The full-screen column store: the raw samples of the last 1044 pings of each acquired beam,
// from which a window's picture can be rebuilt.
#pragma once

#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"

constexpr U32 TSU_COLUMNS = 1044;
constexpr U32 TSU_DATA_LENGTH = 2048;  // bytes of every column's sample slot

typedef enum tag_HEADING_SOURCE : U32 {
  HEADING_SOURCE_NO_DATA = 0,
  HEADING_SOURCE_GPS = 1,
  HEADING_SOURCE_COMPASS = 2,
} HEADING_SOURCE;

typedef struct tag_TSU_STORE_COLUMN {
  U8 u8SampleFactor;  // 1 = every sample; 0 marks an empty column
  U32 u32SamplesInStore;
  U8* au8Data;  // u32TSUDataLength bytes owned by the store
  SONAR_PING_LOCATION Location;
  float fDepthMetres;
  U32 u32SmoothedDepthInSamples;
  BOOLEAN bNoiseTooHighForBlend;
  U32 u32TimeStamp;
  U32 u32TSUDataLength;
  HEADING_SOURCE HeadingSource;
  float fHeadingTrueDegrees;
  U32 u32PingIndex;
} TSU_STORE_COLUMN;

typedef struct tag_FULL_SCREEN_TSU {
  U32 u32NextFreeColumn;
  U32 u32ColumnsInUse;
  TSU_STORE_COLUMN aTsuStore[TSU_COLUMNS];
} FULL_SCREEN_TSU;

// Empties a column (factor 1, no samples); its sample buffer, when it has one, is zeroed. The
// smoothed depth and the position values stay.
void S_TSU_vResetColumn(TSU_STORE_COLUMN* pColumn);
// Copies a column with its samples into the destination's own buffer.
void S_TSU_vCopyTsuColumn(TSU_STORE_COLUMN* pDestColumn, const TSU_STORE_COLUMN* pSrcColumn);
