// The filter stage of each ping before TVG (2-of-2 spike filter, exponential average, tracked
// noise cut-off), noise removal, side-looking row sharpening and the noise measurements.
#pragma once

#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"

enum FILTER_TYPE : U32 { NO_FILTER = 0, SHARP_FILTER_1L = 1, SHARP_FILTER_1M = 2, SHARP_FILTER_1H = 3 };

// Per-beam noise-too-high flags (beams 0-5), copied into the accumulators.
extern BOOLEAN bNoiseTooHighFlag[6];

// The per-ping filter stage: fills the temporary store and, for beams 0 and 1, the averaged
// copy; with a cut-off pointer also tracks the beam's noise cut-off ("YSNF", "SSZC").
void vFilterSonarData(PING_DESCRIPTOR* pReturn, U32* pu32NoiseCutoff);
// The outputs of the filter stage and the averaging switch ("SEAS", "SEAF").
U8* S_FILTER_pu8TemporaryStore(void);
U8* S_FILTER_pu8ExpAveragedData(void);
BOOLEAN S_FILTER_bExpAverageSelect(void);
void S_FILTER_vSetExpAverage(BOOLEAN bSelect, U32 u32Factor);
// The beam's tracked noise cut-off (beams 0-4).
float S_FILTER_fTrackedNoiseCutoff(BEAM Beam);

void S_FILTER_v2of2Filter(U32 u32NumberOfSamples, const U8* pu8Input, U8* pu8PrevInput, U8* pu8Output, BOOLEAN bMinFilter);
void S_FILTER_vGetExponentialAverageData(U32 u32NumberOfSamples, BEAM Beam, const U8* pu8RawSonarData,
                                         U8* pu8DecayedAverageData, U8 u8AveragingFactor);
void S_FILTER_vInitExponentialAverageData(void);
void S_FILTER_vNoiseRemoval(U32 u32NumberOfSamples, const U8* pu8NoiseIn, const U8* pu8FilterIn, U8* pu8FilterOut,
                            U8 u8NoiseLevel);
void S_FILTER_vFilterAndNoiseRemoval(U32 u32NumberOfSamples, const U8* pu8RawSonarData, U8* pu8FilteredData,
                                     U8* pu8PreviousRawData, BOOLEAN b2Of2FilterActive, U8 u8BackgroundNoiseLevel);
// Sharpens the previous row of a three-row ring (one row late); rows of at most 1,024 pixels.
void S_FILTER_v2D_Latiview_Filter(U32 u32NumberOfSamples, U8* pu8In, U8* pu8Out, FILTER_TYPE eFilter, S32* ps32Line,
                                  U8* pu8FilterBuffer, U32 u32PixelsInRow);
void S_MATCHEDFILTER_vFilter(const U8* pu8Input, U8* pu8Output, U32 u32OutLength, U32 u32TxFrequencyHertz,
                             U8 u8TxCycles, U8 u8PulseStretchingFactor);
// Row d - 1 of the matched-filter weights (d 1-127), 64 weights.
const S8* S_MATCHEDFILTER_ps8Weights(U32 u32Duration);
U8 S_NOISE_u8Measure(PING_DESCRIPTOR* pPing, U8* pu8Max);
void T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM Beam, U8 u8NoiseMeasure);
void vAddToNoiseHistory(PING_DESCRIPTOR* pReturn);
