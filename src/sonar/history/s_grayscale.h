// Grey-scale tables: amplitude (0-255) to colour-table entry for the 2D, down-looking,
// side-looking and 360 pictures, and categorisation of a resampled column through such a
// table. Colour entries: 0-31 the 2D palette (0 weakest), 32 bottom black, 35 Palebar,
// 200-231 the side-looking palette (200 strongest).
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"
#include "base/g_types.h"
#include "base/pixel_loop.h"

// The per-pixel loops of the history (resampling a stored column, categorising, writing a ring
// column) run for every pixel of every pane on a full rebuild: several a frame after a view
// change. They are pixel loops (base/pixel_loop.h).
#define SONAR_PIXEL_LOOP PIXEL_LOOP

enum POST_PROCESS_MODE : U32 {
  POST_PROCESS_NONE = 0,
  POST_PROCESS_PALEBAR = 1,
  POST_PROCESS_BOTTOM_BLACK = 2,
  POST_PROCESS_INVERSE = 3,
  POST_PROCESS_SIDESCAN = 4,
};

typedef struct tag_GRAYSCALE_TABLE {
  COLOR acColor[256];         // colour of each amplitude
  S32* ps32IndexTable;        // optional: palette index of each amplitude (256 entries)
  POST_PROCESS_MODE ePostProcessMode;
} GRAYSCALE_TABLE;

// Colour-table entries the tables use.
constexpr U32 GRAYSCALE_BOTTOM_BLACK_ENTRY = 32;
constexpr U32 GRAYSCALE_PALEBAR_ENTRY = 35;
constexpr U32 GRAYSCALE_SIDE_PALETTE_BASE = 200;

// Which picture a table serves (u8Flags of the rebuild).
constexpr U8 GRAYSCALE_FLAGS_2D = 0;
constexpr U8 GRAYSCALE_FLAGS_DOWN_LOOKING = 2;
constexpr U8 GRAYSCALE_FLAGS_SIDE_LOOKING = 3;
constexpr U8 GRAYSCALE_FLAGS_SIDE_DYNAMIC = 4;
constexpr U8 GRAYSCALE_FLAGS_DOWN_DYNAMIC = 5;
constexpr U8 GRAYSCALE_FLAGS_360 = 6;

// Number of dynamic-sensitivity tables per picture (dynamic index 0-74).
constexpr U32 GRAYSCALE_DYNAMIC_TABLES = 75;

// The history's tables: the 2D table with its index table, the side-looking and down-looking
// imaging tables (entry 0 the ordinary table, 0-74 also the dynamic ones by index) and the 360
// table.
extern GRAYSCALE_TABLE StandardBeamGrayScaleTable;
extern S32 StandardBeamGrayScaleIndexTable[256];
extern GRAYSCALE_TABLE SidescanGrayScaleTable[GRAYSCALE_DYNAMIC_TABLES];
extern GRAYSCALE_TABLE NadiviewGrayScaleTable[GRAYSCALE_DYNAMIC_TABLES];
extern GRAYSCALE_TABLE SweepscanGrayScaleTable;

// Rebuilds pTable for a picture (u8Flags above) from the settings and the data store's
// frequency, transducer, generation and run-state items. For the dynamic tables (flags 4 and
// 5) u8PalebarLevel carries the dynamic index. Any argument value builds a table: clip-table
// rows are limited to 0-30 and a 2D upper clip at or below the lower one becomes lower + 1.
void S_GRAYSCALE_vRecalulateGrayScaleTable(GRAYSCALE_TABLE* pTable, U8 u8Sensitivity, U8 u8Gamma, U8 u8Contrast,
                                           POST_PROCESS_MODE ePostProcessMode, U8 u8PalebarLevel, U8 u8Flags);

// Builds a table from explicit clips. Both rebuilds build the table aside and copy it in at once:
// a mapping on another task sees the old table or the new one, never a mix.
void S_GRAYSCALE_vRecalulateGrayScaleTableDirect(GRAYSCALE_TABLE* pTable, POST_PROCESS_MODE ePostProcessMode,
                                                 U8 u8LowerClip, U8 u8UpperClip, U8 u8PalebarLevel);

// The side-looking upper and lower clip for a frequency item ("SSF1" 1200 kHz, "SSF5"
// 800 kHz, anything else 455 kHz), a sensitivity (limited to 0-30) and a generation.
const U8* S_GRAYSCALE_pu8GetSSSensitivityUE(FOURCHARID frequency, U8 u8Sensitivity, U32 u32Generation);
const U8* S_GRAYSCALE_pu8GetSSSensitivityLE(FOURCHARID frequency, U8 u8Sensitivity, U32 u32Generation);

// Maps u32Length amplitudes to colours (and palette indices when pIndexData is given and the
// table has an index table). A non-zero gain moves every non-zero amplitude, within 0-255. In
// bottom-black mode pixels from a start index inside the column on take entry 32 (index 0).
void S_GRAYSCALE_vCategorize(const U8* pu8ReturnData, COLOR* pCategorizedData, S32* pIndexData, U32 u32Length,
                             const GRAYSCALE_TABLE* pTable, U32 u32BottomBlackStartIndex, S8 s8GainAdjustment);

// The 32-byte threshold table of a contrast below 10 comes from the block pools; tests may
// replace the source (nullptr restores the pools). A source answering nullptr builds the table
// as for contrast 10.
// The colour of one amplitude in a table (read as a mapping reads it).
COLOR S_GRAYSCALE_colColor(const GRAYSCALE_TABLE* pTable, U8 u8Amplitude);

typedef void* GRAYSCALE_BLOCK_SOURCE(U32 u32Size);
void S_GRAYSCALE_vSetBlockSource(GRAYSCALE_BLOCK_SOURCE* pSource);

// The four 1200 kHz dynamic tables ([sensitivity 0-30][index 0-74]), for pictures of them.
const U8 (*S_GRAYSCALE_pau8DynamicTable(BOOLEAN bDownLooking, BOOLEAN bUpper))[GRAYSCALE_DYNAMIC_TABLES];
