// The pick enumeration of the chart information box: what lies at a point of a lake chart
// (the depth or contour under it, or the largest lake name on the coarse layers), then the
// texts of the symbols nearby; and the depth at a point.
#pragma once

#include "base/types.h"
#include "lakechart/cl_library.h"
#include "lakechart/objects/cl_objects.h"
#include "lakechart/follow/cl_track_geometry.h"

// The result kinds of the first call.
enum : int { CL_PICK_NONE = 0, CL_PICK_CONTOUR = 1, CL_PICK_DEPTH = 2 };
constexpr int CL_PICK_MAX_RADIUS_PX = 100;

struct cl_enum_text_tag {
  S32 centreX;
  S32 centreY;
  double radius;  // world units
  double scale;   // world units per pixel
  int radiusPx;   // held to 1-100
  int grid;
  int cell;
  int column;
  int row;
  int kind;
  U8 info[4];
  int first;
  int zero;
  int ended;  // the lake-name answer was given: nothing follows
  CL_OBJ_ENUM* objects;
};

int QSVBeginEnumObjectsText(S32 x, S32 y, double radius, double scale, ClEnumTextHandle* handle);
int QSVEnumNextObjectText(ClEnumTextHandle handle, char* buffer, int length);
void QSVEndEnumObjectsText(ClEnumTextHandle handle);
// The depth at a world point in feet, 0.0 when none is known.
double GetDepthAtPoint(DPOINT point);

// Pixel reads of the last first call (tests: the probe stays finite).
int ClPickProbeCount(void);
