// Calls of the lake-chart library that are not in this build yet.

#include "chart/task/t_chart_seams.h"
#include "pending/pending.h"

// The overlay mode and layer type of the lake-chart render: nothing to switch without the library.
void SetOverlayInProgressSF(int) { PENDING_NOT_IN_THIS_BUILD("SetOverlayInProgressSF"); }
void ClSetLayerType(U32) { PENDING_NOT_IN_THIS_BUILD("ClSetLayerType"); }

// The lake-chart library: no card folder holds a chart it reads, no name, nothing drawn.
#include "lakechart/cl_library.h"
void ClSetHeap(void*, U32) { PENDING_NOT_IN_THIS_BUILD("ClSetHeap"); }
void ClSetUnitType(U32) { PENDING_NOT_IN_THIS_BUILD("ClSetUnitType"); }
void ClReleaseHeap(void** ppHeap) {
  PENDING_NOT_IN_THIS_BUILD("ClReleaseHeap");
  if (ppHeap != nullptr) *ppHeap = nullptr;
}
ClInstance ClCreateInstance(const char*, U32) {
  PENDING_NOT_IN_THIS_BUILD("ClCreateInstance");
  return nullptr;
}
void ClDestroyInstance(ClInstance) { PENDING_NOT_IN_THIS_BUILD("ClDestroyInstance"); }
ClError ClGetChartPalette(ClInstance, ClPalette** ppPalette) {
  PENDING_NOT_IN_THIS_BUILD("ClGetChartPalette");
  if (ppPalette != nullptr) *ppPalette = nullptr;
  return 1;
}
ClError ClRenderChart(ClInstance, const ClRenderChartParams*, ClBitmap*, ClAbortCallback, int) {
  PENDING_NOT_IN_THIS_BUILD("ClRenderChart");
  return 1;
}
double ClAdjustToClosestScale(double dScale) {
  PENDING_NOT_IN_THIS_BUILD("ClAdjustToClosestScale");
  return dScale;
}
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
ClError ClCreatePath(ClInstance, const char*, U32) {
  PENDING_NOT_IN_THIS_BUILD("ClCreatePath");
  return 1;
}
int ClChartCardName(const char*, char* pcName, int nLength) {
  PENDING_NOT_IN_THIS_BUILD("ClChartCardName");
  if (pcName != nullptr && nLength > 0) pcName[0] = '\0';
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
BOOLEAN IsSoundmeshMetric(void) {
  PENDING_NOT_IN_THIS_BUILD("IsSoundmeshMetric");
  return FALSE;
}
