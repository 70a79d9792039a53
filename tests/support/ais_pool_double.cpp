/*
 * Fills and shortens an AIS pool directly, without decoding sentences, keeping the used entries
 * together at the front.
 */
#include "support/ais_pool_double.h"

#include <cstring>

bool AIS_POOL_DOUBLE_bAdd(AISPOOL* pPool, ULONG mmsi, double lat, double lon, double knots, double course,
                          U32 u32LastHeard, UCHAR shipType) {
  if (pPool->NumOfTargets >= AIS_POOL_TARGETS) return false;
  ais_DeviceInfo& entry = pPool->TargetStruct[pPool->NumOfTargets++];
  // Clears what an earlier vessel left in the slot, since just some fields are set below.
  entry = ais_DeviceInfo{};
  entry.aisInfo.validTarget = 1;
  entry.aisInfo.MMSI = mmsi;
  entry.aisInfo.Latitude = lat;
  entry.aisInfo.Longitude = lon;
  entry.aisInfo.Sog = knots;
  entry.aisInfo.Cog = course;
  entry.aisInfo.ShipType = shipType;
  entry.ReceiveLastTime = u32LastHeard;
  return true;
}

void AIS_POOL_DOUBLE_vRemoveTarget(AISPOOL* pPool, int index) {
  if (index < 0 || static_cast<UINT>(index) >= pPool->NumOfTargets) return;
  for (UINT i = static_cast<UINT>(index); i + 1 < pPool->NumOfTargets; i++) pPool->TargetStruct[i] = pPool->TargetStruct[i + 1];
  pPool->NumOfTargets--;
  // The last entry was copied down, so its old slot is emptied.
  pPool->TargetStruct[pPool->NumOfTargets] = ais_DeviceInfo{};
}
