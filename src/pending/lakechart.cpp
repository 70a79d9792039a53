// Calls of the lake-chart library that are not in this build yet.

#include "pending/pending.h"

// The label pass after rotation: nothing is placed yet, the pass reports itself complete.
#include "lakechart/cl_instance.h"
int QSVPostRotationProcessing(CL_LABEL_CONTEXT*, int, int, S32, S32, double, int, int, int, int, int, int, int, int,
                              ClAbortCallback) {
  PENDING_NOT_IN_THIS_BUILD("QSVPostRotationProcessing");
  return 1;
}

// The lake-chart library's object texts and contour pick: no objects, no context.
#include "lakechart/cl_library.h"
int ClBeginEnumObjectsText(ClInstance, double, double, double, double, ClEnumTextHandle* pHandle) {
  PENDING_NOT_IN_THIS_BUILD("ClBeginEnumObjectsText");
  if (pHandle != nullptr) *pHandle = nullptr;
  return 0;
}
int ClEnumNextObjectText(ClEnumTextHandle, char* pcBuffer, int nLength) {
  PENDING_NOT_IN_THIS_BUILD("ClEnumNextObjectText");
  if (pcBuffer != nullptr && nLength > 0) pcBuffer[0] = '\0';
  return 0;
}
void ClEndEnumObjectsText(ClEnumTextHandle) { PENDING_NOT_IN_THIS_BUILD("ClEndEnumObjectsText"); }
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
