// Time-varied gain of a ping, applied as a time-varied attenuation, and its inverse for the
// simulator.
#pragma once

#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"

enum WATER_TYPE : U32 { WATER_FRESH = 0, WATER_SALT_DEEP = 1, WATER_SALT_SHALLOW = 2 };

// One run of a curve: the attenuation subtracted from the samples while the run lasts.
typedef struct {
  U8 u8Attenuation;
  U32 u32RunLengthMicroSeconds;
} ATT_DEPTH_PAIR;

typedef struct {
  U32 u32TableLength;
  const ATT_DEPTH_PAIR* pAttDepthTable;
} RLE_TVG_DESCRIPTOR;

extern const RLE_TVG_DESCRIPTOR* const pTvg50kHzTable;
extern const RLE_TVG_DESCRIPTOR* const pTvg83kHzTable;
extern const RLE_TVG_DESCRIPTOR* const pTvg83kHzTableIceMode;
extern const RLE_TVG_DESCRIPTOR* const pTvg200kHzTable;
extern const RLE_TVG_DESCRIPTOR* const pTvg200kHzClearTable;
extern const RLE_TVG_DESCRIPTOR* const pTvg200kHzTableIceMode;
extern const RLE_TVG_DESCRIPTOR* const pTvg455kHzTable;
extern const RLE_TVG_DESCRIPTOR* const pTvg800kHzTable;
extern const RLE_TVG_DESCRIPTOR* const pTvg455kHzTableG2;
extern const RLE_TVG_DESCRIPTOR* const pTvg800kHzTableG2;
extern const RLE_TVG_DESCRIPTOR* const pTvg1200kHzTableG2;
extern const RLE_TVG_DESCRIPTOR* const pTvg455kHzTableMaxMode;
extern const RLE_TVG_DESCRIPTOR* const pTvg800kHzTableMaxMode;
extern const RLE_TVG_DESCRIPTOR* const pTvg455kHzTableMaxModeG2;
extern const RLE_TVG_DESCRIPTOR* const pTvg800kHzTableMaxModeG2;
extern const RLE_TVG_DESCRIPTOR* const pTvg1200kHzTableMaxModeG2;

// TVG of pPing->u32NumberOfSamples samples (at most 71,000) from pu8RawData into pu8TvgdData.
// u32TvgScale 0 applies the full curve, otherwise attenuation x scale / 1024; suppression adds
// the surface-clutter slope of level u8SuppressionLevel (1-10) over the first 8,192 us.
void S_TVG_TvgRawSonar(PING_DESCRIPTOR* pPing, const U8* pu8RawData, U8* pu8TvgdData, U8 u8SuppressionLevel,
                       BOOLEAN bUseSuppression, WATER_TYPE eWaterType, U32 u32TvgScale);
// The inverse: non-zero samples gain the attenuation back (at most 255); 0 stays 0.
void S_TVG_ReverseTvgSonar(PING_DESCRIPTOR* pPing, const U8* pu8TvgdData, U8* pu8RawData);
void S_TVG_TvgRawSonarSetImagingMode(BOOLEAN bOn);
void S_TVG_TvgRawSonarSet2DMode(BOOLEAN bOn);
void S_TVG_vSetIceMode(BOOLEAN bOn);

// The curve a ping takes (by its frequency, beam and the imaging transducers in use).
const RLE_TVG_DESCRIPTOR* S_TVG_pSelectCurve(const PING_DESCRIPTOR* pPing);
// The attenuation a curve holds at echo time t (the last run's beyond the end).
U8 S_TVG_u8AttenuationAt(const RLE_TVG_DESCRIPTOR* pCurve, U32 u32TimeMicroSeconds);
