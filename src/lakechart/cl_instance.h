// The card instance behind ClInstance, and the label pass's context.
#pragma once

#include "base/types.h"
#include "lakechart/image/cl_bitmap.h"
#include "lakechart/cl_library.h"
#include "lakechart/image/cl_text.h"

constexpr int CL_PATH_CHARS = 128;
constexpr int CL_WORK_RESERVE = 259072;  // heap bytes a render keeps beside its work image

struct cl_instance_tag {
  char path[CL_PATH_CHARS];  // the root followed by "Shoalcft/"
  CL_BITMAP work;            // its palette is the chart palette
  S32 originX;               // UTM metres of the work image's south-west corner
  S32 originY;
  int zone;
  int valid;                 // the kept image may be reused
  double scale;              // metres per pixel of the kept image
  double requested;          // the caller's scale it was drawn for
  ClRenderChartParams kept;  // its heading field holds the final rotation
  U32 keptPaint;             // VectroPaintChanges when it was composed
  CL_TEXT_IMAGES text;
};

// What the label pass receives from a render.
struct CL_LABEL_CONTEXT {
  cl_instance_tag* instance;
  CL_BITMAP output;  // the caller's bitmap, with a copy of the chart palette
  S32 centreX;
  S32 centreY;
  int rotation;
  U8 flags;
  CL_BITMAP scratch;                 // the symbol bitmap last loaded
  char scratchPath[CL_PATH_CHARS];   // and its file
  int result[2];                     // a failed font change, a failed bitmap load
};

// The label pass: contour labels, symbols, chart texts and names placed upright on the rotated
// chart. 0 when the abort callback stopped it.
int QSVPostRotationProcessing(CL_LABEL_CONTEXT* context, int width, int height, S32 centreX, S32 centreY, double scale,
                              int lakeLevelOffset, int highlightLakes, int depthColours, int contourLines,
                              int highlightDepth, int highlightRange, int safetyOn, int safetyDepth,
                              ClAbortCallback abort);

// The rotation of a render: the heading (or 0 north up) less the grid convergence, 0-360.
int ClRenderRotation(double latitude, double longitude, int northUp, int heading);
int ClCalcPixelCoord(ClInstance instance, const ClRenderChartParams* params, const ClBitmap* bitmap, double latitude,
                     double longitude, int* x, int* y);

// What the last render did: its rotation, the first level composed (-1 when the kept image
// was reused) and whether the kept image was reused.
struct CL_RENDER_INFO {
  int rotation;
  int level;
  int kept;
};
CL_RENDER_INFO ClLastRenderInfo(void);
