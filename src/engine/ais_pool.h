// The AIS target pool of the chart engine: what the instrument tasks use of it.
#pragma once

#include "engine/engine_types.h"

typedef U32 ULONG;
typedef U32 UINT;

// Which fields of a target record hold a value: one flag per field group.
enum enValFlagIndex : U32 {
  MMSI_FLAG_INDEX = 0,
  LASTMSG_FLAG_INDEX = 1,
  NAVSTATUS_FLAG_INDEX = 2,
  ROT_FLAG_INDEX = 3,
  SOG_FLAG_INDEX = 4,
  COG_FLAG_INDEX = 5,
  POSACC_FLAG_INDEX = 6,
  SHIPPOS_FLAG_INDEX = 7,  // latitude and longitude together
  SHIPTYPE_FLAG_INDEX = 8,
  SHIPDIM_FLAG_INDEX = 9,
  TRUEHEAD_FLAG_INDEX = 10,
  UTCSEC_FLAG_INDEX = 11,
  ALTITUDE_FLAG_INDEX = 12,
  NAME_FLAG_INDEX = 13,
  IMO_FLAG_INDEX = 14,
  DEST_FLAG_INDEX = 15,
  ETA_FLAG_INDEX = 16,
  CALLSIGN_FLAG_INDEX = 17,
  DRAUGHT_FLAG_INDEX = 18,
  LAST_VALFLAG_INDEX = 19,
};

enum enPosAccuracy : U32 { GREATER_TEN_METERS = 0, LOWER_TEN_METERS = 1 };

struct strRot {
  double Value;  // degrees per minute
  BOOL Right;
};
struct strDimRefPos {
  UINT DimBow_A;  // metres from the position reference point
  UINT DimStern_B;
  UINT DimPort_C;
  UINT DimStarboard_D;
};
struct aisEta {
  ULONG Date;  // day x 10000 + month x 100
  ULONG Time;  // hour x 10000 + minute x 100
};

struct aisTargetINFO {
  BOOL validTarget;
  ULONG MMSI;
  UCHAR LastMsg;  // message type that last supplied the record
  U32 NavStatus;  // 0..15
  strRot Rot;
  double Sog;  // knots
  enPosAccuracy PosAccuracy;
  double Latitude;   // degrees
  double Longitude;  // degrees
  double Cog;        // degrees
  UINT TrueHeading;  // degrees
  UCHAR TimeStamp_UTCsec;
  UINT Altitude;  // metres
  UCHAR Name[21];
  UCHAR ShipType;
  strDimRefPos ShipDimension;
  ULONG IMO;
  UCHAR CallSign[8];
  aisEta Eta;
  UCHAR Destination[21];
  double Draught;  // metres
  double CPA;
  double TCPA;  // minutes
  BOOL validityFlag[LAST_VALFLAG_INDEX];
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
// The flag state of an MMSI: the country of its first three digits, "UnKnown" when none.
const char* GetRegInfoFromMMSI(int mmsi);
// Removes entry index, moving the following entries down one place.
void ais_RemoveTarget(AISPOOL* pPool, int index);
