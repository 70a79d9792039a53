// Labels and symbols after rotation: the contour depth labels, the point-symbol bitmaps, chart
// texts, lake and city names and route shields placed upright on the rotated chart, with the
// spacing of contour labels and the competition of texts for room on the screen.
#pragma once

#include "base/types.h"
#include "lakechart/card/cl_grid.h"
#include "lakechart/cl_instance.h"

constexpr int CL_MAX_CONTOUR_LABELS = 2048;
constexpr int CL_NAME_CHARS = 67;

struct CL_TEXT_IN_IMAGE {
  S32 x;
  S32 y;
  int depth;
};

struct CL_NAME_ON_SCREEN {
  MNMXCORL box;
  int priority;
  int fontSize;
  U32 colour;
  U32 outline;
  int shield;
  char text[CL_NAME_CHARS + 1];
};

extern CL_TEXT_IN_IMAGE* TextInImageBuffer;
extern int nTextInImage;
extern int ii;  // a label passed the spacing test when the list was full
extern int DoFilter;
extern int FlipText;
extern int MinDistBetweenShields;
extern CL_NAME_ON_SCREEN* NamesOnScreenBuffer;
extern int nNamesOnScreen;
extern int MaxNamesOnScreen;
// Statistics of the pass.
extern int nPRTAborts;
extern int nDisplayed;
extern int nCellsRead;
extern U32 TotPRTime;

// The debug statistics overlay: eight text lines drawn over the chart while Dbug is on.
constexpr int CL_STAT_LINES = 8;
constexpr int CL_STAT_LINE_CHARS = 512;
// Formats the eight lines from the counters of the last composition, label pass and card
// reads, and of the contour-follow timers, for a pass centred on world (cx, cy) over a
// width x height image at m world units a pixel.
void ClStatisticsLines(char lines[CL_STAT_LINES][CL_STAT_LINE_CHARS], S32 cx, S32 cy, int width, int height, double m);
// Draws them centred on the image's middle column, 30 pixels apart from 120 above to 90 below
// the centre.
void ClDrawStatistics(CL_LABEL_CONTEXT* context, S32 cx, S32 cy, int width, int height, double m);

// The contour-label list of one sub-file: allocated and emptied, freed.
int ClLabelListStart(void);
void ClLabelListEnd(void);

void DisplayTextChar(CL_LABEL_CONTEXT* context, const char* chars, int count, S32 x, S32 y, int angle, int fontSize,
                     int noFilter);
// The text of a depth as a contour label shows it (the card's encoding, the unit chosen).
void ClDepthLabelText(int depth, char* text, int size);
int FilterNearbyText(int depth, S32 x, S32 y);
int RoomForNameOnScreen(const char* text, int length, int shield, int priority, int fontSize, U32 colour, U32 outline,
                        const MNMXCORL* box);
// The box of a text of that length and size at world (x, y).
MNMXCORL ClNameBox(S32 x, S32 y, int length, int fontSize);
int YvDisplayTextChar(CL_LABEL_CONTEXT* context, const char* text, int length, S32 x, S32 y, int angle, int fontSize,
                      U32 colour, U32 outline);
void YvDisplayBitmap(CL_LABEL_CONTEXT* context, const char* path, int percent, S32 x, S32 y);
// The output pixel (x right, y down from the top) of a world point in the pass's image.
void ClWorldToOutput(const CL_LABEL_CONTEXT* context, S32 x, S32 y, int* px, int* py);
