// Calls of the lake-chart library that are not in this build yet.

#include "pending/pending.h"

// The lake-chart library's contour pick: no context.
#include "lakechart/cl_library.h"
int ClQSVPilotInit(ClInstance, double, double, double, int, double, void*) {
  PENDING_NOT_IN_THIS_BUILD("ClQSVPilotInit");
  return 0;
}
// No contour-follow track is ever requested (no context can be picked yet).
#include "nav/motor/t_nav_vectro.h"
void* QSVVectroRequestTrack(void*, int, double, double, double, double, double, int, int, int) {
  PENDING_NOT_IN_THIS_BUILD("QSVVectroRequestTrack");
  return nullptr;
}
