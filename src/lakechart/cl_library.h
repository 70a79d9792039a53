// The lake-chart library as the chart area calls it: instances over a card folder, a heap
// handed over by the caller, palette-index renders, object texts and the contour pick. The
// chart-source layer calls it through the chart area's table of neighbours (chart/chart_seams.h).
#pragma once

#include "base/types.h"

typedef struct cl_instance_tag* ClInstance;
typedef struct cl_enum_text_tag* ClEnumTextHandle;
typedef int ClError;  // 0 success, 13 aborted through the abort callback

typedef struct cl_color_tag {
  U8 ucRed;
  U8 ucGreen;
  U8 ucBlue;
} ClColor;

typedef struct cl_palette_tag {
  int nColorCount;
  ClColor colors[256];
} ClPalette;

typedef struct cl_bitmap_tag {
  int iWidth;
  int iHeight;
  U8* pData;  // iWidth x iHeight palette indices, rows from the bottom up
} ClBitmap;

typedef int CL_BOOL;

// The error codes of the library's calls.
enum : ClError {
  clError_Success = 0,
  clError_InvalidLatLon = 1,
  clError_ChartMemAlloc = 2,
  clError_ChartDbAccess = 3,
  clError_ChartFileIo = 4,
  clError_IconMemAlloc = 5,
  clError_TextMemAlloc = 6,
  clError_FontFileIo = 7,
  clError_FontFileMissing = 8,
  clError_FontFileEmpty = 9,
  clError_FontFileInvalid = 10,
  clError_FileIo = 11,
  clError_MemAlloc = 12,
  clError_ChartRenderAbort = 13,
};

// What one render draws: the view centre in degrees, the scale, the orientation and the depth
// settings (depths in quarter metres on a metric card, else in feet).
typedef struct cl_render_params_tag {
  double dblLatitude;
  double dblLongitude;
  double dblScale;  // ground metres per pixel; a render writes back metres per pixel of the card's grid
  CL_BOOL bIsNorthUp;
  int iHeadingRotation;  // degrees
  int iLakeLevelOffset;
  int iHighLightSFLakes;
  int iSeamless;
  int iWantDepthColors;
  int iWantContourLines;
  int iHighlightDepth;
  int iHighlightDepthRange;
  CL_BOOL bShowSafetyDepths;
  int iSafetyDepth;
} ClRenderChartParams;

// TRUE asks a render in progress to stop.
typedef BOOLEAN (*ClAbortCallback)(void);

void ClSetLayerType(U32 u32Type);
// The depth unit of the library's texts: 0 feet, 1 metres, 2 fathoms.
void ClSetUnitType(U32 u32Unit);
void SetOverlayInProgressSF(int nOn);
// 1 when the block became the heap; 0 for a null block, 15 bytes or less, or a heap already set.
CL_BOOL ClSetHeap(void* pHeap, U32 u32Size);
void ClReleaseHeap(void** ppHeap);
// An instance for the card folder (its "shoalcft" inside), drawing at most nPixels; null when
// the folder holds no chart the library reads.
ClInstance ClCreateInstance(const char* pcFolder, U32 u32Pixels);
void ClDestroyInstance(ClInstance instance);
ClError ClGetChartPalette(ClInstance instance, ClPalette** ppPalette);
// Renders into pBitmap; writes the grid scale back into pParams->dblScale.
ClError ClRenderChart(ClInstance instance, ClRenderChartParams* pParams, ClBitmap* pBitmap,
                      ClAbortCallback abort, int nFlags);
double ClAdjustToClosestScale(double dScale);
int ClBeginEnumObjectsText(ClInstance instance, double dLatitude, double dLongitude, double dRadius, double dScale,
                           ClEnumTextHandle* pHandle);
int ClEnumNextObjectText(ClEnumTextHandle handle, char* pcBuffer, int nLength);
void ClEndEnumObjectsText(ClEnumTextHandle handle);
// The contour pick of contour following at a latitude/longitude (scale: the pick radius in
// world units): a contour-follow context, or null without a contour within reach or when the
// position has no UTM position on the card. pickText takes 32 characters ("%d feet"); the
// arrays take both directions' azimuths, deeper sides and user sides.
void* ClQSVPilotInit(ClInstance instance, double dLatitude, double dLongitude, double dScale, int nTrackPoints,
                     double dTrackSpacing, char* pcPickText, int* pnPickDepth, int anAzimuthFromStart[2],
                     int anDeeperFlag[2], int anUserPicked[2]);
ClError ClCreatePath(ClInstance instance, const char* pcFolder, U32 u32Pixels);
// 1 when the card's name was written (at most nLength characters and the terminator).
int ClChartCardName(const char* pcFolder, char* pcName, int nLength);
// TRUE when the open card holds metric depths.
BOOLEAN IsSoundmeshMetric(void);
