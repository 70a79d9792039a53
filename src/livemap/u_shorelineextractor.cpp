// The loader's front end of the shoreline source.
#include "livemap/u_shorelineextractor.h"

#include "livemap/u_qsvslwrapper.h"

// Passes the loader's calls on to the shoreline source and adds one check, a loaded card before
// tiling. Points come from the last tiling, so that call goes first.
BOOLEAN U_SHORELINEEXTRACTOR_bNullmarkSLAviable(void) { return U_QSVSLWRAPPER_bNullmarkSLAviable(); }

BOOLEAN U_SHORELINEEXTRACTOR_bInvalidateZRNullmarkCard(void) { return U_QSVSLWRAPPER_bInvalidateZRNullmarkCard(); }

BOOLEAN U_SHORELINEEXTRACTOR_bPrepareSLTiling(double dLatMin, double dLatMax, double dLongMin, double dLongMax) {
  // Invalidating a card leaves its grids in place, so this flag is what stops tiling on it.
  if (!U_QSVSLWRAPPER_bNullmarkSLAviable()) return FALSE;
  return U_QSVSLWRAPPER_bPrepareSLTiling(dLatMin, dLatMax, dLongMin, dLongMax);
}

S32 U_SHORELINEEXTRACTOR_s32GetSL(double* pdAddLat, double* pdAddLong, float* pfAddDpt, float* pfAddBT,
                                  S32 s32AddIndex, S32 s32AddBufferSize) {
  return U_QSVSLWRAPPER_s32GetSL(pdAddLat, pdAddLong, pfAddDpt, pfAddBT, s32AddIndex, s32AddBufferSize);
}
