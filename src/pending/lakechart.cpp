// Calls of the lake-chart library that are not in this build yet.

#include "pending/pending.h"

// The lake-chart library's contour pick: no context.
#include "lakechart/cl_library.h"
int ClQSVPilotInit(ClInstance, double, double, double, int, double, void*) {
  PENDING_NOT_IN_THIS_BUILD("ClQSVPilotInit");
  return 0;
}
// A contour-follow context is never made, so there is none to release.
#include "nav/task/t_nav_services.h"
void QSVVectroClear(void*) { PENDING_NOT_IN_THIS_BUILD("QSVVectroClear"); }
// No contour-follow track is ever requested: no context, no points, no depths.
#include "nav/motor/t_nav_vectro.h"
void* QSVVectroRequestTrack(void*, int, double, double, double, double, double, int, int, int) {
  PENDING_NOT_IN_THIS_BUILD("QSVVectroRequestTrack");
  return nullptr;
}
int GetFTCTrack(void*, POINT*, int) {
  PENDING_NOT_IN_THIS_BUILD("GetFTCTrack");
  return 0;
}
int GetFTCTrackDepths(void*, int*, int) {
  PENDING_NOT_IN_THIS_BUILD("GetFTCTrackDepths");
  return 0;
}
void QSVVectroEnableSelectedContourHighlight(void*, U32, int) {
  PENDING_NOT_IN_THIS_BUILD("QSVVectroEnableSelectedContourHighlight");
}
void QSVVectroEnableSelectionImage(void*, const U8*, const U8*, int, int) {
  PENDING_NOT_IN_THIS_BUILD("QSVVectroEnableSelectionImage");
}
