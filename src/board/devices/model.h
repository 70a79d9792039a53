// The model feature table: which features the unit's model has. The model is the data-store
// item "SMDL" (494 when it is missing); no answer is cached, so a change of "SMDL" counts at
// the next call.
#pragma once

#include "base/types.h"

// A model id; the table uses 471 to 643.
typedef U32 MODEL_TYPE;

// The unit's models (the two supported ones) and the model assumed when "SMDL" is missing.
constexpr MODEL_TYPE MODEL_UNIT_493 = 493;
constexpr MODEL_TYPE MODEL_UNIT_494 = 494;
constexpr MODEL_TYPE MODEL_DEFAULT = MODEL_UNIT_494;

// Bits of support_flags.
constexpr U64 MODEL_FEATURE_INTERNATIONAL = 1ull << 0;  // group chosen by "SIMT"
constexpr U64 MODEL_FEATURE_INTERNATIONAL2 = 1ull << 1;
constexpr U64 MODEL_FEATURE_INTERNATIONAL3 = 1ull << 2;
constexpr U64 MODEL_FEATURE_INTERNATIONAL4 = 1ull << 3;
constexpr U64 MODEL_FEATURE_DISPLAY_160X240 = 1ull << 8;
constexpr U64 MODEL_FEATURE_DISPLAY_240X240 = 1ull << 9;
constexpr U64 MODEL_FEATURE_DISPLAY_240X320 = 1ull << 10;
constexpr U64 MODEL_FEATURE_COLOR = 1ull << 19;
constexpr U64 MODEL_FEATURE_CARTOGRAPHY = 1ull << 22;
constexpr U64 MODEL_FEATURE_FISH_FINDER_SERIES = 1ull << 24;
constexpr U64 MODEL_FEATURE_DAVIDEVUZAV = 1ull << 25;  // down-looking imaging
constexpr U64 MODEL_FEATURE_ICE = 1ull << 32;

// One row of the table.
struct MODEL_FEATURES {
  MODEL_TYPE eModel;
  U64 support_flags;
  const char* sModelText;  // at most 32 characters
};

constexpr U32 MODEL_TABLE_ROWS = 126;

// Feature questions about the model in "SMDL".
BOOLEAN MODEL_bInternationalModel1(void);
BOOLEAN MODEL_bInternationalModel2(void);
BOOLEAN MODEL_bInternationalModel3(void);
BOOLEAN MODEL_bInternationalModel4(void);
BOOLEAN MODEL_bDomesticModel(void);
BOOLEAN MODEL_bIceModel(void);
BOOLEAN MODEL_bFishFinderSeries(void);
BOOLEAN MODEL_bDisplay160x240(void);
BOOLEAN MODEL_bDisplay240x240(void);
BOOLEAN MODEL_bDisplay240x320(void);
BOOLEAN MODEL_bIsDaviDevuzav(void);
BOOLEAN MODEL_bIsColor(void);
BOOLEAN MODEL_bSupportsCartography(void);

// TRUE exactly for the two supported models; stores nothing.
BOOLEAN MODEL_bRegisterModel(MODEL_TYPE Model);
// The model's display name; five blanks for model 0 or a model not in the table.
const char* MODEL_pcFetchModelText(MODEL_TYPE Model);
// The model whose name equals modelString exactly; -1 when none does or it is missing.
S32 MODEL_s32FindModel(const char* modelString);

// Row access for diagnostics and tests: row 0 .. MODEL_TABLE_ROWS - 1, null beyond.
const MODEL_FEATURES* MODEL_pGetRow(U32 row);
