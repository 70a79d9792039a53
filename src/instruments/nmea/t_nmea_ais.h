// The NMEA task's side of the AIS target pool: collision values (closest point of approach
// and the minutes to it) of every vessel against the own boat, predicted positions, the
// collision-alarm test, removal of vessels no longer heard, the accessors other tasks read
// the pool through, and ship-type texts. The pool is guarded by RES_AIS_DATA.
#pragma once

#include "core/store/h_database.h"
#include "engine/ais_pool.h"

// Recomputes CPA and TCPA of every vessel (the caller holds RES_AIS_DATA).
void T_NMEA_vAisCalculateCollisionValue(AISPOOL* pPool);
// The position after dMinutes at dKnots along dCourse, in Mercator metres.
void T_NMEA_vCalFuturePos(const POINT* pCurrent, double dKnots, double dCourse, double dMinutes, POINT* pResult);
// TRUE when the vessel must raise the collision alarm.
BOOLEAN T_NMEA_bAisHasAlarm(const ais_DeviceInfo* pVessel);
// Removes the vessel at index when it was not heard for 960 s ("IDTM" against its time);
// TRUE when removed. The caller holds RES_AIS_DATA.
BOOLEAN T_NMEA_bAisCheckTimeout(const ais_DeviceInfo* pVessel, UINT index);
BOOLEAN T_NMEA_bScanAisPoints(S32 index, ais_DeviceInfo** ppVessel);
U32 T_NMEA_u32GetAisNumOfTargets(void);
// The index of the vessel with that MMSI, -1 when absent (takes RES_AIS_DATA itself).
int T_NMEA_s32GetAisIndex(ULONG mmsi);
// The text of an AIS ship-and-cargo code in a language, " " for codes without one; out holds
// at least 64 bytes.
void T_NMEA_vGetShipTypeStr(ULONG shipType, U32 u32Language, char* pcOut);

// The distance in nautical miles between two Mercator points as the collision values take it.
double T_NMEA_dAisDistance(const POINT* pFrom, const POINT* pTo);
