// Live-charting neighbours that are not in this build yet.

#include "pending/pending.h"

// The live-chart data manager: no community data, no recorded points to delete.
BOOLEAN U_SOCIALDATAMNG_bHasSocialData(void) {
  PENDING_NOT_IN_THIS_BUILD("U_SOCIALDATAMNG_bHasSocialData");
  return FALSE;
}


// Community depth tiles and the shoreline of blank charting cards: no tiles, no shoreline.
#include "livemap/t_soundmesh_live_seams.h"
S32 U_SOCIALDATAMNG_s32ScanSocialData(void) {
  PENDING_NOT_IN_THIS_BUILD("U_SOCIALDATAMNG_s32ScanSocialData");
  return 0;
}
S32 U_SOCIALDATAMNG_s32ClearSocialData(void) {
  PENDING_NOT_IN_THIS_BUILD("U_SOCIALDATAMNG_s32ClearSocialData");
  return 0;
}
BOOLEAN U_SOCIALDATAMNG_bHasZRSocialData(void) {
  PENDING_NOT_IN_THIS_BUILD("U_SOCIALDATAMNG_bHasZRSocialData");
  return FALSE;
}
S32 U_SOCIALDATAMNG_s32EnumerateTiles(double, double, double, double) {
  PENDING_NOT_IN_THIS_BUILD("U_SOCIALDATAMNG_s32EnumerateTiles");
  return 0;
}
BOOLEAN U_SOCIALDATAMNG_bLoadNextTileFile(double*, double*, float*, float*, S32*, S32) {
  PENDING_NOT_IN_THIS_BUILD("U_SOCIALDATAMNG_bLoadNextTileFile");
  return FALSE;
}
BOOLEAN U_SHORELINEEXTRACTOR_bInvalidateZRNullmarkCard(void) {
  PENDING_NOT_IN_THIS_BUILD("U_SHORELINEEXTRACTOR_bInvalidateZRNullmarkCard");
  return FALSE;
}
BOOLEAN U_SHORELINEEXTRACTOR_bNullmarkSLAviable(void) {
  PENDING_NOT_IN_THIS_BUILD("U_SHORELINEEXTRACTOR_bNullmarkSLAviable");
  return FALSE;
}
BOOLEAN U_SHORELINEEXTRACTOR_bPrepareSLTiling(double, double, double, double) {
  PENDING_NOT_IN_THIS_BUILD("U_SHORELINEEXTRACTOR_bPrepareSLTiling");
  return FALSE;
}
S32 U_SHORELINEEXTRACTOR_s32GetSL(double*, double*, float*, float*, S32, S32) {
  PENDING_NOT_IN_THIS_BUILD("U_SHORELINEEXTRACTOR_s32GetSL");
  return 0;
}

