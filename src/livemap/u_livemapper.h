// The live-mapper controller: turns mapping requests into sliced actions (loading stored
// points, gridding the 25 sub-tiles, raw-point drawing), grids new live points as local
// updates, re-centres the map when the boat leaves the frame or the chart is panned, and
// forwards log handling, deletion and contour following.
//
// Threads: the live-charting task calls the manager every 100 ms; the chart task's centre hook,
// the navigation task's deletion and contour entries, the card task's log close and the view
// task's raw-data query take the controller's one lock, as each manager call does.
#pragma once

#include <atomic>

#include "base/types.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/zr_ftc.h"

constexpr unsigned ZRSHM_DUMP_CELLS = 1024u * 1024u;

enum SOUNDMESH_MAPPING_LOCATION : S32 {
  SOUNDMESH_MAPPING_LOCATION_MANUAL = 1,
  SOUNDMESH_MAPPING_LOCATION_AUTO = 2,
};

enum SOUNDMESH_MAPPING_ACTION_REQUEST : S16 {
  SOUNDMESH_MAPPING_ACTION_REQUEST_NULL = 0,
  SOUNDMESH_MAPPING_ACTION_REQUEST_LOAD_DATA = 1,
  SOUNDMESH_MAPPING_ACTION_REQUEST_LOAD_DATA_GEN_MAP = 2,
  SOUNDMESH_MAPPING_ACTION_REQUEST_GEN_MAP = 3,
  SOUNDMESH_MAPPING_ACTION_REQUEST_VOID = 4,
  SOUNDMESH_MAPPING_ACTION_REQUEST_LU_ON = 5,
  SOUNDMESH_MAPPING_ACTION_REQUEST_LU_OFF = 6,
  SOUNDMESH_MAPPING_ACTION_REQUEST_SHOW_MAP = 7,
  SOUNDMESH_MAPPING_ACTION_REQUEST_SHOW_DATA = 8,
  SOUNDMESH_MAPPING_ACTION_REQUEST_LOAD_DATA_SHOW_DATA = 9,
  SOUNDMESH_MAPPING_ACTION_REQUEST_DELETE_POINT = 10,
  SOUNDMESH_MAPPING_ACTION_REQUEST_CANCEL = 11,
};

enum SOUNDMESH_MAPPING_CURRENTACTION : S16 {
  SOUNDMESH_MAPPING_CURRENTACTION_NULL = 0,
  SOUNDMESH_MAPPING_CURRENTACTION_VOID = 1,
  SOUNDMESH_MAPPING_CURRENTACTION_START_MAPPING = 2,
  SOUNDMESH_MAPPING_CURRENTACTION_LOADINGDATA_START_MAPPING = 3,
  SOUNDMESH_MAPPING_CURRENTACTION_LOADINGDATA_SHOW_DATA = 4,
  SOUNDMESH_MAPPING_CURRENTACTION_RELOAD_DATA = 5,
};


struct LiveMapper_Struct {
  double dCurrentLat, dCurrentLong;
  double dClickLat, dClickLong;
  double dSetLat, dSetLong;
  double dSetLatMin, dSetLongMin, dSetLatMax, dSetLongMax;
  S32 s32MappingLocation;
  S32 s32DisplayMap;
  S32 s32DataUsage;
  std::atomic<S16> s16MapperActionRequest;
  S16 s16MapperCurrentAction;
  BOOLEAN bHasBeenRendered;
  BOOLEAN bLocalUpdate;
  BOOLEAN bBackToLocalUpdate;
  BOOLEAN bMapDisplayed;
  std::atomic<BOOLEAN> bIsMapping;
  BOOLEAN bAutoTurnOnMapDisplay;
  BOOLEAN bCPosSet;
  BOOLEAN bInitRawDataDisplay;
  BOOLEAN bUseDptOffset;
  float fDptOffset;
};
extern LiveMapper_Struct LiveMapper;

// The live-charting task's words the controller shares: recording on, the live-data countdown
// (ticks since the last sounding), the chart position to re-centre on and its trigger.
struct T_SOUNDMESH_LIVE_WORDS {
  std::atomic<BOOLEAN> bSoundmeshOn{FALSE};
  std::atomic<S32> s32HasLiveDataCnt{0};
  std::atomic<double> dChartPosLat{0};
  std::atomic<double> dChartPosLong{0};
  std::atomic<BOOLEAN> bPendingMappingTrigger{FALSE};
  std::atomic<S32> s32PendingMappingTriggerCntDown{0};
};
extern T_SOUNDMESH_LIVE_WORDS g_SoundmeshLiveWords;

void U_LIVEMAPPER_vInit(void);
void U_LIVEMAPPER_vSetDefaults(void);
void U_LIVEMAPPER_vGetDataValsMax(float* pfDpt, float* pfBT);
BOOLEAN U_LIVEMAPPER_bCreateLog(void);
BOOLEAN U_LIVEMAPPER_bCloseLog(void);
BOOLEAN U_LIVEMAPPER_bProcessNewData(double dLat, double dLong, float fDpt, float fHardness, float fWeed);
void U_LIVEMAPPER_vAutomationManager(void);
void U_LIVEMAPPER_vSetAutoTrigger(void);
BOOLEAN U_LIVEMAPPER_bUpdateManager(void);
BOOLEAN U_LIVEMAPPER_bIsMapping(void);
BOOLEAN U_LIVEMAPPER_bIsRecordingOn(void);
void U_LIVEMAPPER_vSwitchDisplayMode(BOOLEAN bMap);
void U_LIVEMAPPER_vSwitchZRDisplayType(void);
void U_LIVEMAPPER_vUpdateCenterPosition(double dLat, double dLong);
// The chart task's hook; the queued re-centring shows in the task's words.
void U_LIVEMAPPER_vUpdateChartCenterPosition(double dLat, double dLong);
void U_LIVEMAPPER_vDeleteDataAndRefresh(double dLat, double dLong, double dDiameter);
// The same, giving the number of points the data-file manager deleted.
S32 U_LIVEMAPPER_s32DeleteDataAndRefresh(double dLat, double dLong, double dDiameter);
BOOLEAN U_LIVEMAPPER_bRawDataCloseToCursor(double dLat, double dLong, double dDiameter);
S32 U_LIVEMAPPER_s32GetFTCContour(double dLat, double dLong, float fContourIntervals, S32 s32TraceMode,
                                  S32 s32BTDisplayMinRange);
BOOLEAN U_LIVEMAPPER_bUpdateFTCContour(S32 s32Section, double dOffsetm, BOOLEAN bOffsetChange);
BOOLEAN U_LIVEMAPPER_bExtendFTCContour(double dLat, double dLong, S32 s32Direction);
BOOLEAN U_LIVEMAPPER_bUpdateFTCContourSeg(S32 s32Section, S32 s32Direction, float fOffsetm);
BOOLEAN U_LIVEMAPPER_bExtendFTCContourSeg(double dLat, double dLong, S32 s32Section, float fOffsetm,
                                          float fContourIntervals);
// The frame around (dSetLat, dSetLong).
void U_LIVEMAPPER_vSetMapFrame(void);
// Sets the lake-level offset subtracted from logged depths (off with bUse FALSE).
void U_LIVEMAPPER_vSetDepthOffset(BOOLEAN bUse, float fOffset);

// The grid dump, little-endian, 4,194,368 bytes: "LMG1", u32 sequence, s32 buffer selector,
// u8 valid, valid bottom type, raw surface, state (bit 0 mapping, bit 1 a job open, bit 2 a
// request or action pending), f64 dLat[0], dLat[2], dLong[0], dLong[2], s16 x 4 last update
// range, s16 x 4 total range, then the current depth and bottom-type buffers, cell [x][y] at
// index y * 1024 + x. Paths are host paths (a diagnostic of the host board and the tools).
constexpr U32 LIVEMAP_DUMP_BYTES = 64 + 2u * ZRSHM_DUMP_CELLS * 2u;
// Writes the dump under RES_SMX_BUFFER through PATH.tmp, renamed when whole.
BOOLEAN U_LIVEMAPPER_bWriteGridDump(const char* pcHostPath);
// Publishes a dump as the current surface (sequence + 10) and takes its map centre and written
// range; FALSE for a file of another size or signature.
BOOLEAN U_LIVEMAPPER_bLoadGridDump(const char* pcHostPath);
// The state byte of the dump.
U8 U_LIVEMAPPER_u8DumpState(void);
