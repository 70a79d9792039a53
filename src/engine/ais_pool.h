// The AIS target pool of the chart engine: VDM sentences decoded into a pool of up to 150
// vessels kept in MMSI order, with their copies, removal, collision values and flag states.
// The pool belongs to the caller; every call that reads or changes a pool, and every call of
// ais_DecodeVDM, is made under one lock of the caller (RES_AIS_DATA in this program).
#pragma once

#include "engine/engine_types.h"

typedef U32 ULONG;
typedef U32 UINT;

// Result codes of the AIS functions.
constexpr ERRORCODE AIS_ERR_NULL = 0x00000801u;         // null argument or unrecognised sentence kind
constexpr ERRORCODE AIS_ERR_SENTENCE = 0x10000804u;     // malformed sentence or unknown formatter/type
constexpr ERRORCODE AIS_ERR_CHECKSUM = 0x10000805u;     // checksum mismatch or bad checksum digit
constexpr ERRORCODE AIS_NO_CHECKSUM = 0x10000806u;      // well-formed sentence without a checksum
constexpr ERRORCODE AIS_ERR_FIELD = 0x10000830u;        // VDM field out of range, fragment that does not
                                                        // fit, or an undecodable completed payload
constexpr ERRORCODE AIS_ERR_MERGE_TYPE = 0x10000801u;   // the merge does not handle the message type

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

enum enNavStatus : U32 {
  UNDER_WAY_USING_ENGINE = 0,
  AT_ANCHOR = 1,
  NOT_UNDER_COMMAND = 2,
  RESTRICTED_MAN = 3,
  CONSTRAINED_BY_DRAUGHT = 4,
  MOORED = 5,
  AGROUND = 6,
  ENGAGED_IN_FISHING = 7,
  UNDER_WAY_SAILING = 8,
  FOR_FUTURE_HSC = 9,
  FOR_FUTURE_WIG = 10,
  FOR_FUTURE_11 = 11,
  FOR_FUTURE_12 = 12,
  FOR_FUTURE_13 = 13,
  FOR_FUTURE_14 = 14,
  NAV_STATUS_NOT_DEFINED = 15,
};

enum enPosAccuracy : U32 { GREATER_TEN_METERS = 0, LOWER_TEN_METERS = 1 };

struct strRot {
  double Value;  // degrees per minute
  BOOL Right;    // 1 turning right, 0 turning left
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

constexpr int AIS_NAME_SIZE = 21;      // name and destination: 20 characters and the terminator
constexpr int AIS_CALLSIGN_SIZE = 8;   // call sign: 7 characters and the terminator

struct aisTargetINFO {
  BOOL validTarget;  // 1 when the record came from a successfully decoded message
  ULONG MMSI;
  UCHAR LastMsg;  // message type that last supplied the record
  U32 NavStatus;  // enNavStatus, 0..15
  strRot Rot;
  double Sog;  // knots
  enPosAccuracy PosAccuracy;
  double Latitude;   // degrees, north positive
  double Longitude;  // degrees, east positive
  double Cog;        // degrees
  UINT TrueHeading;  // degrees
  UCHAR TimeStamp_UTCsec;
  UINT Altitude;  // metres
  UCHAR Name[AIS_NAME_SIZE];
  UCHAR ShipType;
  strDimRefPos ShipDimension;
  ULONG IMO;
  UCHAR CallSign[AIS_CALLSIGN_SIZE];
  aisEta Eta;
  UCHAR Destination[AIS_NAME_SIZE];
  double Draught;  // metres
  double CPA;      // nautical miles (the caller's collision values)
  double TCPA;     // minutes
  BOOL validityFlag[LAST_VALFLAG_INDEX];
};

struct ais_DeviceInfo {
  aisTargetINFO aisInfo;
  U32 ReceiveLastTime;  // on the clock of "IDTM"
  BOOLEAN bAisAlarmActive;
  BOOLEAN bAisAlarmCleared;
  char sAlarmString[21];  // the caller's; the pool functions never write it
};

constexpr UINT AIS_POOL_TARGETS = 150;

struct AISPOOL {
  ais_DeviceInfo TargetStruct[AIS_POOL_TARGETS];
  UINT NumOfTargets;  // valid vessels fill entries 0 .. NumOfTargets - 1, in MMSI order
};

// Empties the pool: every slot in its reset state (sAlarmString untouched), count 0.
ERRORCODE ais_InitStruct(AISPOOL* pPool);
// The same as ais_InitStruct; the other arguments are not used.
ERRORCODE ais_ResetABM(AISPOOL* pPool, U32* pu32Unused1, U32* pu32Unused2, char* pcUnused);
// Decodes one VDM sentence (terminated text without "!" and CR LF: talker, formatter, comma,
// fields, "*hh") into the pool with the receive time *pu32Time. On a well-formed sentence the
// fragment count and number are written to *pu32FragCount and *pu32FragNumber. 0x80000000
// when the sentence was taken (an intermediate fragment and a message type that is not
// decoded included); otherwise the refusal, the pool unchanged. When all 150 slots are taken a
// new vessel replaces the one heard longest ago.
ERRORCODE ais_DecodeVDM(AISPOOL* pPool, U32* pu32FragCount, U32* pu32FragNumber, char* pcSentence, U32* pu32Time);
// Decode one addressed (ABM) or broadcast (BBM) binary message sentence, in the form
// ais_DecodeVDM takes, joining the fragments of a message; they carry no target, so the pool
// and the time are not used. The fragment count and number are written as for VDM. 0x80000000
// when taken; 0x10000804 for another formatter, 0x10000805 for a bad checksum, 0x10000830 for a
// field out of range or a fragment that does not fit.
ERRORCODE ais_DecodeABM(AISPOOL* pPool, U32* pu32FragCount, U32* pu32FragNumber, char* pcSentence, U32* pu32Time);
ERRORCODE ais_DecodeBBM(AISPOOL* pPool, U32* pu32FragCount, U32* pu32FragNumber, char* pcSentence, U32* pu32Time);
// Removes entry index (below the count), moving the following entries down one place with
// their times and alarm flags; the freed last slot returns to its reset state.
void ais_RemoveTarget(AISPOOL* pPool, int index);
// Copies one target record, destination first; an invalid source only clears the
// destination's validTarget.
ERRORCODE ais_CopyTarget(aisTargetINFO* pDestination, const aisTargetINFO* pSource);
// Copies a whole pool (150 slots and the count), source first.
ERRORCODE ais_CopyData(const void* pSource, void* pDestination);
// The engine's own closest-approach values: CPA and TCPA of the consecutive valid targets from
// slot u32First on, against the own course (degrees), speed (knots) and position (degrees).
// Returns the code of the last navigation routine called (0x80000000 when none was).
ERRORCODE ais_Calculate_CollisionValue(DOUBLE dOwnCourse, DOUBLE dOwnSpeed, DOUBLE dOwnLatitude,
                                       DOUBLE dOwnLongitude, AISPOOL* pPool, UINT u32First);

// The AIS sentence kinds the checks recognise.
enum enCode_ais : U32 { AIS_CODE_NONE = 0, AIS_CODE_ABM = 1, AIS_CODE_BBM = 2, AIS_CODE_VDM = 3, AIS_CODE_VDO = 4 };
// Checks a full sentence ("!", fields, "*hh", CR LF) and recognises its kind; on a checksum
// mismatch every "?" of the payload is taken for "<" (written back into the sentence) and the
// sentence checked again. 0x80000000 for a sound or repaired sentence, 0x10000806 (accepted)
// without a checksum, else the failure.
ERRORCODE ais_MsgCheck(char* pcSentence, enCode_ais* peCode);

// The flag state of an MMSI: the country of its first three digits, "UnKnown" when none.
const char* GetRegInfoFromMMSI(int mmsi);
