// Composition of the depth chart: the tiles of the chosen level (and, where they leave gaps,
// of coarser ones) scaled into the square work image in UTM orientation.
#pragma once

#include "base/types.h"
#include "lakechart/image/cl_bitmap.h"
#include "lakechart/image/cl_colors.h"

struct cl_instance_tag;

// Returns non-zero on success, 0 when aborted; *error is 1 for a tile that failed to decode,
// 2 for a tile the heap could not hold.
int ShoalcraftToSkerrImage(struct cl_instance_tag* instance, int width, int height, S32 cx, S32 cy, double* scale,
                           int lakeLevelOffset, int highlightLakes, int seamless, int rotation, int depthColours,
                           int contourLines, int highlightDepth, int highlightRange, int safetyOn, int safetyDepth,
                           int snap, ClAbortCallback abort, int* error);
int ShoalcraftToSkerrImage2(struct cl_instance_tag* instance, int width, int height, S32 cx, S32 cy, double* scale,
                            int level, int rotation, int depthColours, int contourLines, int highlightDepth,
                            int highlightRange, long* pixelsDrawn, ClAbortCallback abort, int* error);
void StretchYvBits(CL_BITMAP* image, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const U8* pixels,
                   int tw, int th, int count, const CL_RGBQUAD* palette);

// What the last composition did (for tests and statistics).
struct CL_COMPOSE_STATS {
  int levels[18];
  int nLevels;
  int tiles;
  long pixels;
  int contourSetting;  // ShowContourLines after thinning
  int contourText;     // DisplayContourText
};
CL_COMPOSE_STATS ClComposeStats(void);
extern int DisplayContourText;
// The statistics of the compositions for the debug overlay. NumImageCalls and nImageAborts
// count every composition and every one that ended without a result; the others (and the card
// file layer's counters) are those of the last composition. Times are milliseconds, 0 while
// Dbug is off.
extern int NumImageCalls;
extern int nImageAborts;
extern int NumStretchCalls;
extern U32 TotStretchTime;
extern U32 TotImageTime;
extern int NotNeededReads;  // tiles read that put no pixel into the image
