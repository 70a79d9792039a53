// Live-charting neighbours that are not in this build yet.

#include "pending/pending.h"

// The live chart's traced contour for follow the contour: none, no depth known.
#include "nav/motor/t_nav_vectro.h"
const ZrShmFTCResult* U_LIVEMAPPER_pGetFTCResult(void) {
  PENDING_NOT_IN_THIS_BUILD("U_LIVEMAPPER_pGetFTCResult");
  return nullptr;
}
BOOLEAN U_MAPGENERATOR_bGetFtcMinimumDepth(float*) {
  PENDING_NOT_IN_THIS_BUILD("U_MAPGENERATOR_bGetFtcMinimumDepth");
  return FALSE;
}

#include "livemap/t_soundmesh_live_seams.h"
// Deleting recorded points and the live chart's contour search and tracing: nothing deleted,
// no contour found.
S32 U_DATAFILEMNG_s32DeleteData(double, double, double) {
  PENDING_NOT_IN_THIS_BUILD("U_DATAFILEMNG_s32DeleteData");
  return 0;
}
BOOLEAN U_MAPGENERATOR_bHasCloseContour(double, double, double, float) {
  PENDING_NOT_IN_THIS_BUILD("U_MAPGENERATOR_bHasCloseContour");
  return FALSE;
}
BOOLEAN U_MAPGENERATOR_bHasBTContour(double, double, S32) {
  PENDING_NOT_IN_THIS_BUILD("U_MAPGENERATOR_bHasBTContour");
  return FALSE;
}
BOOLEAN U_MAPGENERATOR_bTraceFTCContour(double, float) {
  PENDING_NOT_IN_THIS_BUILD("U_MAPGENERATOR_bTraceFTCContour");
  return FALSE;
}
S32 U_MAPGENERATOR_s32GetActiveTraceMode(void) {
  PENDING_NOT_IN_THIS_BUILD("U_MAPGENERATOR_s32GetActiveTraceMode");
  return 0;
}
BOOLEAN U_MAPGENERATOR_bGetOriginalPoint(double, double, double*, double*) {
  PENDING_NOT_IN_THIS_BUILD("U_MAPGENERATOR_bGetOriginalPoint");
  return FALSE;
}
BOOLEAN U_MAPGENERATOR_bUpdateFTCContourSeg(S32, S32, double) {
  PENDING_NOT_IN_THIS_BUILD("U_MAPGENERATOR_bUpdateFTCContourSeg");
  return FALSE;
}
BOOLEAN U_MAPGENERATOR_bUpdateFTCContour(S32, double, BOOLEAN) {
  PENDING_NOT_IN_THIS_BUILD("U_MAPGENERATOR_bUpdateFTCContour");
  return FALSE;
}
BOOLEAN U_MAPGENERATOR_bExtendFTCContour(double, double, S32) {
  PENDING_NOT_IN_THIS_BUILD("U_MAPGENERATOR_bExtendFTCContour");
  return FALSE;
}

// Moving the internal live-chart logs to a card and deleting them: nothing moved or deleted.
void U_DATAFILEMNG_vMoveFilesToMMC(void) { PENDING_NOT_IN_THIS_BUILD("U_DATAFILEMNG_vMoveFilesToMMC"); }
void U_DATAFILEMNG_vRemoveAllInternalFiles(void) {
  PENDING_NOT_IN_THIS_BUILD("U_DATAFILEMNG_vRemoveAllInternalFiles");
}
