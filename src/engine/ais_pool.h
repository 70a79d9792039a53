// The AIS target pool of the chart engine: what the instrument tasks use of it.
#pragma once

#include "engine/engine_types.h"

typedef U32 ULONG;
typedef U32 UINT;

struct aisTargetINFO {
  BOOL validTarget;
  ULONG MMSI;
  double Sog;        // knots
  double Latitude;   // degrees
  double Longitude;  // degrees
  double Cog;        // degrees
  UCHAR ShipType;
  double CPA;
  double TCPA;
};

struct ais_DeviceInfo {
  aisTargetINFO aisInfo;
  U32 ReceiveLastTime;  // on the clock of "IDTM"
  BOOLEAN bAisAlarmActive;
  BOOLEAN bAisAlarmCleared;
  char sAlarmString[21];
};

constexpr UINT AIS_POOL_TARGETS = 150;

struct AISPOOL {
  ais_DeviceInfo TargetStruct[AIS_POOL_TARGETS];
  UINT NumOfTargets;  // valid vessels fill entries 0 .. NumOfTargets - 1
};

// Empties the pool.
void ais_InitStruct(AISPOOL* pPool);
// Decodes one VDM sentence (terminated text) into the pool, the vessel's time taken from
// *pu32Time; ENG_SUCCESS (0x80000000) when a vessel was added or changed.
ERRORCODE ais_DecodeVDM(AISPOOL* pPool, U32* pu32Message, U32* pu32Second, char* pcSentence, U32* pu32Time);
// Removes entry index, moving the following entries down one place.
void ais_RemoveTarget(AISPOOL* pPool, int index);
