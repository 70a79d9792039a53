// A stand-in for the chart engine's AIS pool operations: vessels put into a pool as a decoder
// would leave them, and a removal that moves the following entries down one place.
#pragma once

#include "engine/ais_pool.h"

// Appends a valid vessel (entries 0 .. NumOfTargets - 1 stay valid); FALSE when the pool is full.
bool AIS_POOL_DOUBLE_bAdd(AISPOOL* pPool, ULONG mmsi, double lat, double lon, double knots, double course,
                          U32 u32LastHeard, UCHAR shipType = 0);
// ais_RemoveTarget as the pool defines it.
void AIS_POOL_DOUBLE_vRemoveTarget(AISPOOL* pPool, int index);
