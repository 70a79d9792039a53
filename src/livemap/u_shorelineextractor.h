// The loader's front end of the shoreline source (u_qsvslwrapper.h).
#pragma once

#include "base/types.h"

// Gives the loader four calls, used in order: ask whether a card is loaded, prepare a box, then
// fetch its points into the caller's arrays.
BOOLEAN U_SHORELINEEXTRACTOR_bNullmarkSLAviable(void);
BOOLEAN U_SHORELINEEXTRACTOR_bInvalidateZRNullmarkCard(void);
BOOLEAN U_SHORELINEEXTRACTOR_bPrepareSLTiling(double dLatMin, double dLatMax, double dLongMin, double dLongMax);
S32 U_SHORELINEEXTRACTOR_s32GetSL(double* pdAddLat, double* pdAddLong, float* pfAddDpt, float* pfAddBT,
                                  S32 s32AddIndex, S32 s32AddBufferSize);
