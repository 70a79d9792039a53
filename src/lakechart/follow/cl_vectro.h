// Contour following for the trolling motor: the contour-follow context made by a pick and by
// every track request, the list of live contexts, the context painted by the next render, and
// the track and depths handed to the navigation task. The pick and the trace themselves
// (`ClQSVPilotInit`, `QSVVectroRequestTrack`) work on these contexts.
#pragma once

#include "base/types.h"
#include "lakechart/follow/cl_track_geometry.h"

// What the next image pass does with a context.
enum VECTRO_COMMAND : int {
  VECTRO_PICK = 1,
  VECTRO_SHOW_DIRECTIONS = 2,
  VECTRO_TRACE = 3,
  VECTRO_HIGHLIGHT = 4,
  VECTRO_EXTEND = 5,
  VECTRO_REVERSE = 6,
  VECTRO_RETRACE_ON = 7,
  VECTRO_RETRACE_BACK = 8,
};

constexpr int VECTRO_PIXEL_CAPACITY = 1024;
constexpr int VECTRO_FIRST_PIXELS = 8;
constexpr int VECTRO_MAX_ACTIVE = 8;
constexpr int VECTRO_MAX_WIDTH = 5;  // widest dot the painting draws

struct VECTRO_PIXEL {
  S32 x;
  S32 y;
};

// The contour-follow context (library heap, zero-filled at creation).
struct VECTRO {
  int command;
  DPOINT pickPoint;       // world units
  int pickSize;           // twice the caller's scale, world units
  U8 colour[2][4];        // drawing colours: one per direction, or the highlight's
  int lineWidth;          // 0: none
  int dashed;             // the second direction is dashed
  int pixelCapacity;      // entries of the pixel list
  VECTRO_PIXEL* pixels;   // grid-pixel positions of the traced contour, for painting
  int direction;          // 1 or 2
  double spacing;         // wanted distance between track points, world units
  double offset;          // sideways, world units, positive to the right
  int knotWindow;
  int smoothing;
  int highlightOn;
  int maxPoints;          // of the source track, and of the output track
  int trackCount;
  S32* track;             // trackCount pairs: latitude x 10^6, longitude x 10^6
  int* rawDepths;         // tenths of feet, without the lake-level offset
  int* depths;            // the same with the lake-level offset (filled on request)
  int pickBusy;
  char pickText[32];
  int continuous;
  int azimuth[2];
  int deeper[2];
  int userSide[2];
  int pixelCount;
  DPOINT start;
  DPOINT end, beforeEnd;
  U8 contourColour[4];    // three colour bytes and the info byte
  DPOINT directionPoint[2];
  DPOINT* source;         // maxPoints entries
  DPOINT* offsetTrack;
  int nSource, nOffset;
  int grid, cell, column, row;
  VECTRO_PIXEL first[2][VECTRO_FIRST_PIXELS];
  S32 firstCell[2][VECTRO_FIRST_PIXELS];
  U8 firstIndex[2][VECTRO_FIRST_PIXELS];
  int nFirst[2];
  int secondStart;        // pixel-list index where the second direction begins
  VECTRO_PIXEL marker;
};

extern VECTRO* activeVectros[VECTRO_MAX_ACTIVE];
extern int numActiveVectros;
// The context the next render paints (null: none).
extern VECTRO* VectroCreateSelectionImage;
// Counts the changes of what a render paints (the context, its command, colours or width): a
// render keeps its previous image only while this is unchanged.
extern U32 VectroPaintChanges;
// Contour-follow timers for the chart's debug overlay (milliseconds, summed only while Dbug is
// on; a new pick clears them): the pick's search of the two directions, the trace, the
// painting of a context into the chart tiles, and of a track request the offset, the
// resampling and conversion to latitude and longitude, the depth look-ups and the whole request.
extern int ipOpt1Time;
extern int ipOpt3Time;
extern int ipcptime;
extern int ipOffTime;
extern int ipTrkTime;
extern int ipdeptime;
extern int iptltime;
void VectroResetTimers(void);

// A new zero-filled context with an empty pixel list of VECTRO_PIXEL_CAPACITY entries, put on
// the active list while it has room; null when the heap cannot hold it (nothing kept).
VECTRO* NewVectro(void);
// A copy with a fresh pixel list of the same capacity and contents and its own copy of the
// source track; no output track, depths or offset track. Null when the heap cannot hold it.
VECTRO* CloneVectro(const VECTRO* context);
// Frees a context and its buffers and removes it from the active list; null is ignored.
void QSVVectroClear(void* context);
// Command 2: the context becomes the one painted by the next render, the active list is
// emptied. Colours are bytes red, green, blue, 0; the width is held to 0-5. 1, or 0 for null.
int QSVVectroEnableSelectionImageSF(void* context, const U8* colour1, const U8* colour2, int width, int dashed);
// The navigation task's form (no result).
void QSVVectroEnableSelectionImage(void* context, const U8* colour1, const U8* colour2, int width, int dashed);
// Command 4 with the highlight on: the context (even null) becomes the one painted next.
void QSVVectroEnableSelectedContourHighlight(void* context, U32 colour, int width);
// The output track: count pairs {latitude x 10^6, longitude x 10^6}; null and 0 for null.
const S32* GetFTCTrack(void* context, int* count);
// The depths with the lake-level offset, never below 0 (tenths of feet); null and 0 for a
// null context or a track made without depths.
const int* GetFTCTrackDepths(void* context, int* count);
// The navigation task's copying forms: at most capacity entries copied, the number copied
// returned (points: x longitude, y latitude, both x 10^6).
int GetFTCTrack(void* context, POINT* points, int capacity);
int GetFTCTrackDepths(void* context, int* depths, int capacity);
int IsFTCTrackContinuous(void* context);
// The image scale of a pick and a trace, world units per pixel: among the valid grids the first
// at most 0.5, or the valid grid before it when that one is nearer to 0.5 (a tie keeps the
// first); 0.5 when the first valid grid is already that fine; the last valid grid's scale when
// none is; 0 when the card has no valid grid.
double VectroPickScale(void);
// Whether the open card supports contour following.
int IsFTCCompatible(void);
