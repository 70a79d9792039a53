// The colour table: one table of 256 RGB565 colours that drawing code picks by index. Its
// owners rewrite their sections at run time (2D sonar 0-31, icons 80-95, chart overlay
// 96-111, info boxes 128-131, chart engine 148-195, side-looking imaging 200-231); a change shows at
// the next frame. No lock guards the table: the section operations store each entry whole (one
// atomic 16-bit store), and a reader on another task than the section's owner reads it whole
// with COLOR_colEntry, so it sees the old or the new colour of an entry.
#pragma once

#include <atomic>

#include "base/g_types.h"

constexpr U32 COLOR_TABLE_SIZE = 256;

// Points at the table for the whole life of the process.
extern COLOR* const gCOLOR_pcolColorTable;
// The same table, for callers that reach it through a seam.
COLOR* COLOR_pcolColorTable(void);

// Entry u32Index (below 256) read whole while its owner may rewrite its section on another task.
inline COLOR COLOR_colEntry(U32 u32Index) {
  return std::atomic_ref<COLOR>(gCOLOR_pcolColorTable[u32Index]).load(std::memory_order_relaxed);
}

// The u32Count entries from u32StartIndex on receive the source colours in order. Callers
// keep start + count within the table.
void COLOR_vSetColorTableSection(U32 u32StartIndex, U32 u32Count, const COLOR* pcolorSource);
// The reverse copy, table to caller's array.
void COLOR_vFetchColorTableSection(U32 u32StartIndex, U32 u32Count, COLOR* pcolorDest);
// Copies u32Count entries inside the table one at a time in ascending order, so an
// overlapping copy towards higher indices repeats the first entries.
void COLOR_vCopyColorTableSection(U32 u32SourceIndex, U32 u32DestinationIndex, U32 u32Count);

// The point-of-sale demonstration colours, and back to the standard ones.
void COLOR_vSetPOSPalette(void);
void COLOR_vSetStandardPalette(void);

// Colour variation of one entry between normal operation and the point-of-sale state.
typedef struct tag_POS_COLOR_VARIATION {
  U32 u32Index;
  COLOR colorStandard;
  COLOR colorPOS;
} POS_COLOR_VARIATION;

// The fixed colours of the trolling-motor screens.
enum QZCOLOR {
  QZCOLOR_BLACK = 0,
  QZCOLOR_RED,
  QZCOLOR_GREEN,
  QZCOLOR_BROWN,
  QZCOLOR_BLUE,
  QZCOLOR_MAGENTA,
  QZCOLOR_CYAN,
  QZCOLOR_LIGHT_GRAY,
  QZCOLOR_DARK_GRAY,
  QZCOLOR_LIGHT_RED,
  QZCOLOR_LIGHT_GREEN,
  QZCOLOR_YELLOW,
  QZCOLOR_LIGHT_BLUE,
  QZCOLOR_LIGHT_MAGENTA,
  QZCOLOR_LIGHT_CYAN,
  QZCOLOR_WHITE,
  QZCOLOR_ORANGE,
  QZCOLOR_FUSCHIA,
  QZCOLOR_PINK,
  QZCOLOR_LIGHT_YELLOW,
  QZCOLOR_CUSTOM_APHEADING_LINE,
  QZCOLOR_FTC_OPTION1,
  QZCOLOR_FTC_OPTION2,
  QZCOLOR_BRIGHT_ORANGE,
  QZCOLOR_DARK_ORANGE = 24,
  QZCOLOR_MAX = 25,
};

// The trolling-motor colour of an index 0-24; any larger index gives black.
COLOR COLOR_vGetVectroColorDef(U32 u32ColorIndex);
