// Seams of the tile texture cache for tests and tools: the clock (the contract of
// L_TIMER_GetElapsed), the library's ReleaseTile, and counts of what reached OpenGL ES.
#pragma once

#include "base/types.h"
#include "terrain/render/ts_display.h"

typedef U32 (*TS_CLOCK_FN)(U32* ticks);
typedef int (*TS_RELEASE_FN)(int tile);

// Null restores L_TIMER_GetElapsed / ReleaseTile.
void TS_TILE_CACHE_vSetClock(TS_CLOCK_FN clock);
void TS_TILE_CACHE_vSetRelease(TS_RELEASE_FN release);

struct TS_TILE_CACHE_COUNTS {
  U32 textureUploads;  // glTexImage2D of a tile's texture
  U32 bufferUploads;   // vertex and coordinate buffers loaded
  U32 draws;           // draw_from_cache
};
TS_TILE_CACHE_COUNTS TS_TILE_CACHE_sCounts(void);
// Frees every entry without releasing its tile (keeps the OpenGL ES names), zeroes the counts.
void TS_TILE_CACHE_vReset(void);
// The floats of the last vertex upload (3 per vertex), for the tests: count floats at most.
S32 TS_TILE_CACHE_nLastVertices(float* out, S32 count);
