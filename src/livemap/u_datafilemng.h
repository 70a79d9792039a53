// The live-chart data-file manager: point logs (".zru"), the active log that takes one point a
// second while recording, the dated logs a closed active log becomes, their index
// ("index.aic"), the loading of stored points around a map centre and the simulation source.
//
// Point log, little-endian: a header of 64 bytes (56 for version 10)
//   0 u32 version (11; 10 and 11 are read)   4 u32 start time (s since 1970)   8 u32 10
//  12 u32 has box   16 f64 LatMax   24 f64 LatMin   32 f64 LongMax   40 f64 LongMin
//  48 u32 checksum  52 u32 points   56 u8 water type   57 u8 0   58 u8 0   59 u8 sample fields
//  60 f32 bottom-type gain
// then the points: f64 lat, f64 lon, f32 depth and one 4-byte field per set bit of the sample
// fields (bit 0 u32 ms tick, bit 1 f32 hardness, bit 2 f32 vegetation); 32 bytes as written here.
// Index: s32 N (0..5000), N boxes {f64 LatMin, LatMax, LongMin, LongMax}, N u64 name keys.
#pragma once

#include <atomic>
#include <cstdio>

#include "base/types.h"
#include "core/store/fs_utils.h"

constexpr S32 DATAFILEMNG_ACTIVE_POINTS = 36000;
constexpr S32 DATAFILEMNG_ADD_POINTS = 432000;
constexpr S32 DATAFILEMNG_INDEX_ENTRIES = 5000;
constexpr U32 DATAFILEMNG_HEADER_BYTES = 64;
constexpr U32 DATAFILEMNG_HEADER_V10_BYTES = 56;
constexpr U32 DATAFILEMNG_POINT_BYTES = 32;
constexpr U32 DATAFILEMNG_INDEX_ENTRY_BYTES = 40;

enum SOUNDMESH_DATA_USE_MODE : S32 {
  SOUNDMESH_DATA_USE_MODE_LOCAL = 1,
  SOUNDMESH_DATA_USE_MODE_SOCIAL = 2,
  SOUNDMESH_DATA_USE_MODE_SOCIAL_LOCAL = 3,
  SOUNDMESH_DATA_USE_MODE_SOCIAL_1W_LOCAL = 4,
  SOUNDMESH_DATA_USE_MODE_SOCIAL_2W_LOCAL = 5,
};

struct DataFileMng_IndexStruct {
  U8 u8SyncIndexTable[DATAFILEMNG_INDEX_ENTRIES];
  U64 u64HashIndexTable[DATAFILEMNG_INDEX_ENTRIES];
  double dBBIndexTable[4 * DATAFILEMNG_INDEX_ENTRIES];  // LatMin, LatMax, LongMin, LongMax
  S32 s32IndexSize;
  S32 s32LastLookupIndex;
  std::atomic<BOOLEAN> bHasIndex;
  BOOLEAN bIndexSyncRequired;
  BOOLEAN bIndexOverrun;
};

struct DataFileMng_Struct {
  double dActiveLogLat[DATAFILEMNG_ACTIVE_POINTS];
  double dActiveLogLong[DATAFILEMNG_ACTIVE_POINTS];
  double dSimLogLat[DATAFILEMNG_ACTIVE_POINTS];
  double dSimLogLong[DATAFILEMNG_ACTIVE_POINTS];
  double dAddLat[DATAFILEMNG_ADD_POINTS];
  double dAddLong[DATAFILEMNG_ADD_POINTS];
  double dLoadLatMax, dLoadLatMin, dLoadLongMax, dLoadLongMin;
  double dLatCursor, dLongCursor, dSquareRadius, dRadius, ddLat2m, ddLong2m;
  double dLatLastAddLoad, dLongLastAddLoad;
  float fActiveLogDpt[DATAFILEMNG_ACTIVE_POINTS];
  float fActiveLogHardness[DATAFILEMNG_ACTIVE_POINTS];
  float fActiveLogWeed[DATAFILEMNG_ACTIVE_POINTS];
  float* pfActiveLogBT;
  U32 u32ActiveLogTimeStampms[DATAFILEMNG_ACTIVE_POINTS];
  float fSimLogDpt[DATAFILEMNG_ACTIVE_POINTS];
  float fAddDpt[DATAFILEMNG_ADD_POINTS];
  float fAddBT[DATAFILEMNG_ADD_POINTS];
  S32 s32ActiveLogIndex;
  S32 s32SimLogIndex, s32SimLogMax, s32AddIndex, s32AddDataSize, s32AddDataPointsFromFileBeforeSD,
      s32AddDataPointsFromSocial, s32FilesRead, s32ReqestedDataMode, s32InUseDataMode;
  U32 u32ConditionalLoadTs;
  U8 u8HeaderBuffer8[DATAFILEMNG_HEADER_V10_BYTES];
  U8 u8SampleBuffer8[52];
  U8 u8MultiSampleBuffer8[2000];
  U8 u8SubHeaderBuffer8_V1[8];
  BOOLEAN bHasNewData;
  BOOLEAN bActiveLogRestarted;
  BOOLEAN bUseShoreLine;
  char cBasePath[256], cActiveLogPath[256], cLoadLogPath[256];
  // The handles, together and in this order: the manager lives in a mapping of its own and the
  // leak check reads only fpActiveLogFile to dirp of it.
  FILE* fpActiveLogFile;
  FILE* fpLoadLogFile;
  TOLVIN_DIR* dp;
  TOLVIN_DIRENT* dirp;
  std::atomic<BOOLEAN> bLoaderCancelFlag;
  U32 u32LoadStartTime, u32LoadEndTime;
  S32 s32BTDataSelector;
  float fBTGain;
};

extern DataFileMng_Struct& DataFileMng;
extern DataFileMng_IndexStruct DataFileMng_Index;

// The header fields of a log as read from its first 56 (64) bytes.
struct DATAFILEMNG_HEADER {
  U32 u32Version, u32TimeStamp, u32Second, u32HasBox;
  double dLatMax, dLatMin, dLongMax, dLongMin;
  U32 u32Checksum, u32Points;
  U8 u8WaterType, u8Temp1, u8Temp2, u8SampleFields;
  float fGain;
};
void U_DATAFILEMNG_vDecodeHeader(const U8* pu8Header56, const U8* pu8Sub8, DATAFILEMNG_HEADER* pHeader);
void U_DATAFILEMNG_vEncodeHeader(const DATAFILEMNG_HEADER* pHeader, U8* pu8Header56, U8* pu8Sub8);
U32 U_DATAFILEMNG_u32Checksum(U32 u32TimeStamp, double dLatMin, double dLatMax, double dLongMin, double dLongMax);
// Version 10 or 11, the box flag set and the checksum right.
BOOLEAN U_DATAFILEMNG_bHeaderValid(const DATAFILEMNG_HEADER* pHeader);

// Point logs (file layer).
BOOLEAN U_DATAFILEMNG_bStartNewLog(void);
BOOLEAN U_DATAFILEMNG_bAddPointToActiveLog(double dLat, double dLong, float fDpt, float fHardness, float fWeed);
BOOLEAN U_DATAFILEMNG_bCheckTransferLog(void);
void U_DATAFILEMNG_vExit(void);
void U_DATAFILEMNG_vSetActiveLogPath(S32 s32DeviceNum);
// The card types changed: the shoreline source forgets its card and loads the blank charting
// card of the save location's slot, else of the first slot that holds one (none in simulation).
void U_DATAFILEMNG_vReloadShoreline(void);
S32 U_DATAFILEMNG_s32GetCurrentDeviceNum(void);
void U_DATAFILEMNG_vSetCurrentDeviceNum(S32 s32DeviceNum);
void U_DATAFILEMNG_vFindNextSequence(char* cPath);
void U_DATAFILEMNG_vVerifyNextSequence(char* cPath, char* cSearchString);
S32 U_DATAFILEMNG_s32GetNextSequence(void);
S32 U_DATAFILEMNG_s32GetSavedDataInSec(void);
void U_DATAFILEMNG_vSetBTDataType(U32 u32DBValue);
void U_DATAFILEMNG_vSetBTGain(S32 s32DBValue);
void U_DATAFILEMNG_vSetUseShoreline(BOOLEAN bDBValue);
BOOLEAN U_DATAFILEMNG_bVerifyZru(char* cPath, S16 s16Length);

// The index of dated logs.
BOOLEAN U_DATAFILEMNG_bSaveIndex(void);
BOOLEAN U_DATAFILEMNG_bLoadBBoxFromFile(char* strPath, S32 s32SetIndex);
void U_DATAFILEMNG_vSyncIndex(void);
BOOLEAN U_DATAFILEMNG_bLoadIndex(void);
BOOLEAN U_DATAFILEMNG_bCreateIndex(void);
U64 U_DATAFILEMNG_u64GetStrHash(char* strPath);
S32 U_DATAFILEMNG_s32GetHash2TableIndex(U64 u64Hash);
BOOLEAN U_DATAFILEMNG_bRealignIndex(void);
BOOLEAN U_DATAFILEMNG_bVerifyIndexBBox(S32 s32Index);

// Loading around a centre and the simulation source (u_datafilemng_load).
void U_DATAFILEMNG_vInit(void);
void U_DATAFILEMNG_vClearAllData(void);
BOOLEAN U_DATAFILEMNG_bLoadAddData_Setup(double dSetLat, double dSetLong);
BOOLEAN U_DATAFILEMNG_bLoadAddData_GetFiles(U32 u32TimeOut);
BOOLEAN U_DATAFILEMNG_bLoadAddData_Finalize(void);
BOOLEAN U_DATAFILEMNG_bLoadAddDataFromFile(char* cPath);
BOOLEAN U_DATAFILEMNG_bLoadAddData(double dSetLat, double dSetLong);
BOOLEAN U_DATAFILEMNG_bGetSimulationMode(void);
void U_DATAFILEMNG_vSetSimulationMode(BOOLEAN bSimulation);
void U_DATAFILEMNG_vSetSimulationPosition(double dLat, double dLong);
void U_DATAFILEMNG_vGetSimulationPosition(double* pdLat, double* pdLong);
BOOLEAN U_DATAFILEMNG_bGetNextSimulationData(double* pdLat, double* pdLong, float* fDepth);
void U_DATAFILEMNG_vInitSimulation(void);
// The index of the simulation track's last point, 0 when there is no track.
S32 U_DATAFILEMNG_s32SimulationTrackLast(void);
// The load box around a centre (also used by the deletion code).
void U_DATAFILEMNG_vSetLoadBox(double dLat, double dLong);
// "YYMMDD" of a time stamp in local time (7 bytes with the terminator).
void U_DATAFILEMNG_vDateText(U32 u32TimeStamp, char* pcOut7);
void U_DATAFILEMNG_vSetNextSequence(S32 s32Sequence);

// Deleting recorded points inside a circle, moving the internal logs to a card and erasing them
// (u_datafilemng_delete). The radius is half the diameter, at most 26 m; a point exactly on the
// circle stays. Dated logs are rewritten through "NAME.tmp", renamed over the log when whole.
constexpr double DATAFILEMNG_MAX_DELETE_RADIUS = 26.0;
S32 U_DATAFILEMNG_s32DeleteData(double dLat, double dLong, double dDiameter);
S32 U_DATAFILEMNG_s32DeleteDataFromFile(char* cPath);
void U_DATAFILEMNG_vSetCursor(double dLat, double dLong, double dDiameter);
BOOLEAN U_DATAFILEMNG_bIsWithinCursor(double dLat, double dLong);
S32 U_DATAFILEMNG_s32DeleteDataFromActiveLog(double dLat, double dLong, double dDiameter);
S32 U_DATAFILEMNG_s32DeleteDataFromAddData(double dLat, double dLong, double dDiameter);
void U_DATAFILEMNG_vMoveFilesToMMC(void);
void U_DATAFILEMNG_vRemoveAllInternalFiles(void);
BOOLEAN U_DATAFILEMNG_bFileCopy(char* cOldFile, char* cNewFile);
