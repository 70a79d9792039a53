// The live-mapper controller (see the header).
#include "livemap/u_livemapper.h"

#include <cmath>
#include <mutex>

#include "core/service/log_me.h"
#include "livemap/u_datafilemng.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_render.h"
#include "livemap/zr_ftc.h"

// Runs the live sonar map as a state machine that is stepped by repeated calls to
// U_LIVEMAPPER_bUpdateManager. Other entry points mostly store positions and post one pending
// request in s16MapperActionRequest; the manager takes it, turns it into a current action,
// advances loading by one slice, then either grids map tiles or handles idle drawing. Loaded and
// live points come from DataFileMng, gridding and contour work is done by MapGenerator, and
// LiveMapper holds the modes, the centre and the flags linking them. A click position becomes the
// set centre only when the manager handles a request that frames the map. Contour calls cancel
// running gridding before they search and trace.
LiveMapper_Struct LiveMapper;
T_SOUNDMESH_LIVE_WORDS g_SoundmeshLiveWords;

namespace {

// Work budget handed to the gridder and to the log loader on each call, so that one manager pass
// stays short and long jobs spread over many passes.
constexpr U32 kSlice = 80;
constexpr double kDegPerM = 8.99462786704589e-6;
constexpr S32 kChartTriggerTicks = 20;

// Recursive because locked entry points call each other: U_LIVEMAPPER_vUpdateCenterPosition and
// the automation manager both hold it when they enter U_LIVEMAPPER_vSetAutoTrigger. A plain mutex
// would deadlock there.
std::recursive_mutex s_lock;
// Tiles taken up since the last redraw signal from the busy branch of s_vMapping. Above zero it
// makes that branch signal once, then it drops to zero, so later slices of the same tile do not
// signal again until the tile is finished.
S32 s32IsMappingBefore = 0;

using Guard = std::lock_guard<std::recursive_mutex>;

void s_vSetSmxUpdated(void) {
  U_MAPGENERATOR_bSetSmxUpdated();
}

// Turns the last requested position into the map centre. The centre must be copied before the
// frame is computed, because U_LIVEMAPPER_vSetMapFrame reads dSetLat and dSetLong.
void s_vFrameAtClick(void) {
  LiveMapper.dSetLat = LiveMapper.dClickLat;
  LiveMapper.dSetLong = LiveMapper.dClickLong;
  LiveMapper.bCPosSet = TRUE;
  U_LIVEMAPPER_vSetMapFrame();
}

// Offers both point sets, active log and loaded logs, to the generator. A FALSE result means that
// no gridding is set up: s_vMapping moves on to the next tile and s_vIdle starts no local update.
BOOLEAN s_bAddMapData(void) {
  DataFileMng_Struct& m = DataFileMng;
  return U_MAPGENERATOR_bAddMapData(m.dActiveLogLat, m.dActiveLogLong, m.fActiveLogDpt, m.pfActiveLogBT,
                                    m.s32ActiveLogIndex, m.dAddLat, m.dAddLong, m.fAddDpt, m.fAddBT, m.s32AddIndex,
                                    m.s32ReqestedDataMode != SOUNDMESH_DATA_USE_MODE_SOCIAL,
                                    static_cast<U32>(m.s32BTDataSelector));
}

// One gridding slice; the job is finished and announced when its gridding completes.
void s_vGridSlice(void) {
  if (U_MAPGENERATOR_bTileMapper_V2_RunGridder(static_cast<S32>(kSlice))) {
    U_MAPGENERATOR_vTileMapper_V2_Finalize();
    s_vSetSmxUpdated();
  }
}

// One mapping step: continue the tile in progress, or finish the run when no tiles remain, or
// start the next tile that accepts data. Only one tile is in progress at a time, since a new one
// is taken only when bThreadOn is clear.
void s_vMapping(void) {
  LiveMapper_Struct& l = LiveMapper;
  MapGenerator_Struct& g = MapGenerator;
  if (g.bThreadOn) {
    g.bThreadCancelFlag = FALSE;
    s_vGridSlice();
    // Local updates parked by U_LIVEMAPPER_vSetAutoTrigger resume here. They still wait for
    // bIsMapping to clear, because s_vIdle does not run while mapping is on.
    if (l.bBackToLocalUpdate) {
      l.bBackToLocalUpdate = FALSE;
      l.bLocalUpdate = TRUE;
    }
    if (s32IsMappingBefore > 0) {
      s32IsMappingBefore = 0;
      s_vSetSmxUpdated();
    }
    return;
  }
  // The run ends one pass after the last tile, once the gridder is free and the next index has
  // reached the total. Clearing bIsMapping hands later passes to s_vIdle.
  if (g.s16TileNext >= g.s16TotalTiles) {
    log_me("[%d]%s: all tiles done!", __LINE__, __func__);
    l.bIsMapping = FALSE;
    s_vSetSmxUpdated();
    if (l.bBackToLocalUpdate) {
      l.bBackToLocalUpdate = FALSE;
      l.bLocalUpdate = TRUE;
    }
    return;
  }
  // Tiles without usable data cost a try but no gridding. With tiles 3 and 4 empty and 5 filled,
  // one pass skips two, starts 5 and breaks; after five empty tiles in a row the search carries on
  // in the next pass.
  for (int tries = 0; tries < 5 && g.s16TileNext < g.s16TotalTiles; ++tries) {
    g.s16TileProcessing = g.s16TileNext;
    ++s32IsMappingBefore;
    ++g.s16TileNext;
    // Marks the job as a full tile rather than a local update, and must be set before the data is
    // added and the gridder is set up.
    g.bLocalUpdate = FALSE;
    if (s_bAddMapData()) {
      g.bThreadCancelFlag = FALSE;
      U_MAPGENERATOR_vTileMapper_V2_Setup();
      s_vGridSlice();
      break;
    }
  }
  // The map is switched on only once the tile index has passed 0, so taking up the first tile
  // alone does not display it.
  if (g.bMapAvailable && g.s16TileProcessing > 0) l.bMapDisplayed = TRUE;
}

// Work done when no mapping run is active: a full raw redraw if one was requested, otherwise a
// local map update or a drawing of the latest raw points, depending on s32DisplayMap.
void s_vIdle(void) {
  LiveMapper_Struct& l = LiveMapper;
  MapGenerator_Struct& g = MapGenerator;
  DataFileMng_Struct& m = DataFileMng;
  if (l.bInitRawDataDisplay) {
    // In SOCIAL mode the active log counts as having 0 points, so only the added points are drawn.
    S32 active = m.s32ReqestedDataMode == SOUNDMESH_DATA_USE_MODE_SOCIAL ? 0 : m.s32ActiveLogIndex;
    U_MAPGENERATOR_vDrawAllRawData(m.dActiveLogLat, m.dActiveLogLong, m.fActiveLogDpt, active, m.dAddLat, m.dAddLong,
                                   m.fAddDpt, m.s32AddDataPointsFromFileBeforeSD, l.s32DataUsage == 1);
    // The full redraw happens once per request, and it also turns local updates on, even if they
    // were off before.
    l.bInitRawDataDisplay = FALSE;
    l.bBackToLocalUpdate = FALSE;
    l.bLocalUpdate = TRUE;
    s_vSetSmxUpdated();
    return;
  }
  if (!l.bLocalUpdate) return;
  if (l.s32DisplayMap == 1) {
    // A local job in progress is continued before new data is looked at. Points arriving meanwhile
    // leave bHasNewData set and are picked up once the gridder is free.
    if (g.bThreadOn) {
      s_vGridSlice();
      return;
    }
    if (m.bHasNewData && l.bCPosSet) {
      m.bHasNewData = FALSE;
      g.bLocalUpdate = TRUE;
      // The position is checked first; if the generator refuses it, the short circuit keeps data
      // from being added and no job starts.
      if (U_MAPGENERATOR_bSetLUPos(l.dCurrentLat, l.dCurrentLong) && s_bAddMapData()) {
        g.bThreadCancelFlag = FALSE;
        U_MAPGENERATOR_vTileMapper_V2_Setup();
        s_vGridSlice();
        s_vSetSmxUpdated();
      }
      // One-shot flag set by the LU_ON request: the first map that becomes available is shown, and
      // after that the display state is left alone.
      if (l.bAutoTurnOnMapDisplay && g.bMapAvailable) {
        l.bAutoTurnOnMapDisplay = FALSE;
        l.bMapDisplayed = TRUE;
      }
    }
    return;
  }
  if (m.bHasNewData && l.bCPosSet) {
    U_MAPGENERATOR_vDrawLatestRawData(m.dActiveLogLat, m.dActiveLogLong, m.fActiveLogDpt, m.s32ActiveLogIndex);
    s_vSetSmxUpdated();
  }
  m.bHasNewData = FALSE;
}

// Looks for a contour near a position in the source order given by the trace mode. In the two OVER
// modes the second source is searched only if the first finds nothing, and NONE is handled like
// BT. An unknown mode finds nothing.
BOOLEAN s_bFindContour(S32 mode, double lat, double lon, double interval, float offset, S32 minRange) {
  switch (mode) {
    case ZR_FOLLOW_CONTOUR_TRACEMODE_2D: return U_MAPGENERATOR_bHasCloseContour(lat, lon, interval, offset);
    case ZR_FOLLOW_CONTOUR_TRACEMODE_BT:
    case ZR_FOLLOW_CONTOUR_TRACEMODE_NONE: return U_MAPGENERATOR_bHasBTContour(lat, lon, minRange);
    case ZR_FOLLOW_CONTOUR_TRACEMODE_BTOVER2D:
      return U_MAPGENERATOR_bHasBTContour(lat, lon, minRange) ||
             U_MAPGENERATOR_bHasCloseContour(lat, lon, interval, offset);
    case ZR_FOLLOW_CONTOUR_TRACEMODE_2DOVERBT:
      return U_MAPGENERATOR_bHasCloseContour(lat, lon, interval, offset) ||
             U_MAPGENERATOR_bHasBTContour(lat, lon, minRange);
    default: return FALSE;
  }
}

// Yields 0 while the offset is switched off, so a stored fDptOffset has no effect on contour
// searches until bUseDptOffset is set.
float s_fOffset(void) {
  return LiveMapper.bUseDptOffset ? LiveMapper.fDptOffset : 0.0f;
}

}  // namespace

void U_LIVEMAPPER_vInit(void) {
  Guard guard(s_lock);
  LiveMapper_Struct& l = LiveMapper;
  // 1000 lies outside the latitude range of -90 to 90, so it cannot be mistaken for a real
  // position.
  l.dCurrentLat = 1000.0;
  l.dCurrentLong = 0;
  l.dClickLat = l.dClickLong = 0;
  l.dSetLat = l.dSetLong = 0;
  l.dSetLatMin = l.dSetLongMin = l.dSetLatMax = l.dSetLongMax = 0;
  l.s32MappingLocation = SOUNDMESH_MAPPING_LOCATION_AUTO;
  l.s32DisplayMap = 1;
  l.s32DataUsage = SOUNDMESH_DATA_USE_MODE_LOCAL;
  l.fDptOffset = 0;
  l.bLocalUpdate = TRUE;
  l.bHasBeenRendered = l.bBackToLocalUpdate = l.bMapDisplayed = FALSE;
  l.bIsMapping = FALSE;
  l.bAutoTurnOnMapDisplay = l.bCPosSet = l.bInitRawDataDisplay = l.bUseDptOffset = FALSE;
  l.s16MapperActionRequest = SOUNDMESH_MAPPING_ACTION_REQUEST_NULL;
  l.s16MapperCurrentAction = SOUNDMESH_MAPPING_CURRENTACTION_NULL;
  // This counter lives outside LiveMapper and has to be reset separately, or a count from an
  // earlier run would cause an extra redraw signal.
  s32IsMappingBefore = 0;
  U_MAPGENERATOR_vInit();
  U_DATAFILEMNG_vInit();
}

void U_LIVEMAPPER_vSetDefaults(void) {
  LiveMapper.s32DisplayMap = 1;
  LiveMapper.s32MappingLocation = SOUNDMESH_MAPPING_LOCATION_AUTO;
  LiveMapper.s32DataUsage = SOUNDMESH_DATA_USE_MODE_LOCAL;
}

void U_LIVEMAPPER_vGetDataValsMax(float* pfDpt, float* pfBT) {
  *pfDpt = 409.0f;
  *pfBT = 3276.0f;
}

BOOLEAN U_LIVEMAPPER_bCreateLog(void) {
  Guard guard(s_lock);
  return U_DATAFILEMNG_bStartNewLog();
}

BOOLEAN U_LIVEMAPPER_bCloseLog(void) {
  Guard guard(s_lock);
  return U_DATAFILEMNG_bCheckTransferLog();
}

void U_LIVEMAPPER_vSetDepthOffset(BOOLEAN bUse, float fOffset) {
  Guard guard(s_lock);
  LiveMapper.bUseDptOffset = bUse;
  LiveMapper.fDptOffset = fOffset;
}

// Records the boat position and stores the point with the offset already subtracted: a depth of
// 5.0 with an offset of 0.5 is logged as 4.5. Later changes to the offset do not alter points
// logged before.
BOOLEAN U_LIVEMAPPER_bProcessNewData(double dLat, double dLong, float fDpt, float fHardness, float fWeed) {
  Guard guard(s_lock);
  LiveMapper.dCurrentLat = dLat;
  LiveMapper.dCurrentLong = dLong;
  float depth = LiveMapper.bUseDptOffset ? fDpt - LiveMapper.fDptOffset : fDpt;
  return U_DATAFILEMNG_bAddPointToActiveLog(dLat, dLong, depth, fHardness, fWeed);
}

// Computes the edges of the square map around the set centre. The half width is in metres: a map
// size of 201 gives 100 + 0.5 = 100.5, or about 0.0009 degrees of latitude. Degrees of longitude
// shrink with latitude, so the east-west half is divided by the cosine; at 60 degrees it comes out
// about twice as wide in degrees.
void U_LIVEMAPPER_vSetMapFrame(void) {
  LiveMapper_Struct& l = LiveMapper;
  double h = (MapGenerator.s16MapSize - 1) / 2 + 0.5;
  double latHalf = h * kDegPerM;
  double longHalf = h * 180 / (std::cos(l.dSetLat * 0.017453292519943295) * MAPGEN_HALF_CIRCUMFERENCE);
  l.dSetLatMax = l.dSetLat + latHalf;
  l.dSetLatMin = l.dSetLat - latHalf;
  l.dSetLongMin = l.dSetLong - longHalf;
  l.dSetLongMax = l.dSetLong + longHalf;
}

// Requests a load around the current position, followed by mapping or raw display according to
// s32DisplayMap. The request is posted before the click position is written, which works because
// the manager needs the same lock and so sees both together.
void U_LIVEMAPPER_vSetAutoTrigger(void) {
  Guard guard(s_lock);
  LiveMapper_Struct& l = LiveMapper;
  // Parks local updates while the load runs and remembers to restore them. A second trigger finds
  // bLocalUpdate already FALSE and leaves the restore flag standing.
  if (l.bLocalUpdate) {
    l.bLocalUpdate = FALSE;
    l.bBackToLocalUpdate = TRUE;
  }
  S16 request = l.s32DisplayMap == 1 ? SOUNDMESH_MAPPING_ACTION_REQUEST_LOAD_DATA_GEN_MAP
                                     : SOUNDMESH_MAPPING_ACTION_REQUEST_LOAD_DATA_SHOW_DATA;
  l.s16MapperActionRequest = request;
  log_me("[%d]%s: setting new MC, action: %d", __LINE__, __func__, static_cast<int>(request));
  l.dClickLat = l.dCurrentLat;
  l.dClickLong = l.dCurrentLong;
}

void U_LIVEMAPPER_vUpdateCenterPosition(double dLat, double dLong) {
  Guard guard(s_lock);
  LiveMapper.dCurrentLat = dLat;
  LiveMapper.dCurrentLong = dLong;
  U_LIVEMAPPER_vSetAutoTrigger();
}

// Decides whether the map needs a new centre. Nothing is posted while an action is current, so a
// load in progress is not restarted. Outside AUTO it triggers only until a first centre is set.
void U_LIVEMAPPER_vAutomationManager(void) {
  Guard guard(s_lock);
  LiveMapper_Struct& l = LiveMapper;
  if (l.s16MapperCurrentAction != SOUNDMESH_MAPPING_CURRENTACTION_NULL) return;
  if (l.s32MappingLocation == SOUNDMESH_MAPPING_LOCATION_AUTO) {
    if (!l.bCPosSet) {
      U_LIVEMAPPER_vSetAutoTrigger();
      return;
    }
    if (l.bIsMapping) return;
    // Re-centres after moving more than 1.25 grid steps on either axis. With a step of 0.0001
    // degrees, a shift of 0.00012 is ignored and 0.00013 triggers; the margin keeps small position
    // jitter from causing reloads.
    if (std::fabs(l.dCurrentLat - l.dSetLat) > 1.25 * MapGenerator.dMapGridLatStep ||
        std::fabs(l.dCurrentLong - l.dSetLong) > 1.25 * MapGenerator.dMapGridLongStep)
      U_LIVEMAPPER_vSetAutoTrigger();
    return;
  }
  if (!l.bCPosSet) U_LIVEMAPPER_vSetAutoTrigger();
}

void U_LIVEMAPPER_vUpdateChartCenterPosition(double dLat, double dLong) {
  Guard guard(s_lock);
  LiveMapper_Struct& l = LiveMapper;
  T_SOUNDMESH_LIVE_WORDS& w = g_SoundmeshLiveWords;
  // The chart may move the map only in AUTO and only while no live data is coming in; otherwise
  // the recorded position keeps control.
  if ((w.bSoundmeshOn && w.s32HasLiveDataCnt != 0) || l.s32MappingLocation != SOUNDMESH_MAPPING_LOCATION_AUTO) return;
  log_me("[%d]%s: chart calling... ", __LINE__, __func__);
  if (l.bCPosSet && std::fabs(dLat - l.dSetLat) <= 1.25 * MapGenerator.dMapGridLatStep &&
      std::fabs(dLong - l.dSetLong) <= 1.25 * MapGenerator.dMapGridLongStep)
    return;
  w.dChartPosLat = dLat;
  w.dChartPosLong = dLong;
  // The current work is stopped now, but the new position is only stored, with a countdown
  // restarted at 20 on each accepted call. The loader flag is set directly, since the request
  // itself waits for the next manager pass.
  l.s16MapperActionRequest = SOUNDMESH_MAPPING_ACTION_REQUEST_CANCEL;
  DataFileMng.bLoaderCancelFlag = TRUE;
  w.s32PendingMappingTriggerCntDown = kChartTriggerTicks;
  w.bPendingMappingTrigger = TRUE;
  log_me("[%d]%s: chart calling 2. ", __LINE__, __func__);
}

BOOLEAN U_LIVEMAPPER_bIsMapping(void) {
  return LiveMapper.bIsMapping;
}

BOOLEAN U_LIVEMAPPER_bIsRecordingOn(void) {
  return g_SoundmeshLiveWords.bSoundmeshOn;
}

// Switches between the gridded map and raw points. Map mode goes through a full load and mapping
// run, while raw mode redraws from data already held.
void U_LIVEMAPPER_vSwitchDisplayMode(BOOLEAN bMap) {
  Guard guard(s_lock);
  LiveMapper_Struct& l = LiveMapper;
  U_MAPGENERATOR_vCancelMapping();
  if (bMap) {
    U_MAPGENERATOR_vInvalidateBTLayer();
    l.s16MapperActionRequest = SOUNDMESH_MAPPING_ACTION_REQUEST_LOAD_DATA_GEN_MAP;
    l.s32DisplayMap = 1;
    // In AUTO the map follows the boat; in other modes the earlier click position stays, so the
    // same area is mapped again.
    if (l.s32MappingLocation == SOUNDMESH_MAPPING_LOCATION_AUTO) {
      l.dClickLat = l.dCurrentLat;
      l.dClickLong = l.dCurrentLong;
    }
    printf("[%d]%s: map display on\n", __LINE__, __func__);
  } else {
    l.s32DisplayMap = 0;
    // Needed for the raw view to appear: the manager reaches s_vIdle, which does the raw drawing,
    // only when bIsMapping is FALSE.
    l.bIsMapping = FALSE;
    U_MAPGENERATOR_vCancelMapping();
    l.s16MapperActionRequest = SOUNDMESH_MAPPING_ACTION_REQUEST_SHOW_DATA;
    printf("[%d]%s: raw display on\n", __LINE__, __func__);
  }
}

void U_LIVEMAPPER_vSwitchZRDisplayType(void) {
  Guard guard(s_lock);
  U_MAPGENERATOR_vCancelMapping();
  U_MAPGENERATOR_vInvalidateZRLayer();
  U_MAPGENERATOR_vInvalidateBTLayer();
}

void U_LIVEMAPPER_vDeleteDataAndRefresh(double dLat, double dLong, double dDiameter) {
  U_LIVEMAPPER_s32DeleteDataAndRefresh(dLat, dLong, dDiameter);
}

// Deletes with 1.5 times the given diameter, so 10 becomes 15, and returns the number deleted. A
// redraw is requested only if something was removed; during a mapping run it waits until the run
// ends and s_vIdle gets its turn.
S32 U_LIVEMAPPER_s32DeleteDataAndRefresh(double dLat, double dLong, double dDiameter) {
  Guard guard(s_lock);
  const S32 s32Deleted = U_DATAFILEMNG_s32DeleteData(dLat, dLong, dDiameter * 1.5);
  if (s32Deleted > 0) LiveMapper.s16MapperActionRequest = SOUNDMESH_MAPPING_ACTION_REQUEST_SHOW_DATA;
  return s32Deleted;
}

// Tells whether the raw surface holds a depth value in a square around the cursor. Returns FALSE
// when the surface currently shows something other than raw data.
BOOLEAN U_LIVEMAPPER_bRawDataCloseToCursor(double dLat, double dLong, double dDiameter) {
  Guard guard(s_lock);
  const ZrShmGrid_Struct& z = ZrShmGrid;
  if (!z.bSurfaceIsRawData) return FALSE;
  // Maps the position to a cell index. The added 1024.5 keeps values just left of the grid
  // positive, so the later cast rounds to nearest instead of towards zero: -0.7 becomes 1023.8,
  // then 1023, then -1 after subtracting 1024.
  double fx = (dLong - z.dLong[2]) * 1024 / (z.dLong[1] - z.dLong[2]) + 1024.5;
  double fy = (z.dLat[0] - dLat) * 1024 / (z.dLat[0] - z.dLat[2]) + 1024.5;
  // Written as a negated range check so that NaN, for which every comparison is false, is rejected
  // too. It also keeps the casts to int within range.
  if (!(fx > -1e6 && fx < 1e6 && fy > -1e6 && fy < 1e6)) return FALSE;
  int x = static_cast<int>(fx) - 1024;
  int y = static_cast<int>(fy) - 1024;
  // Half the diameter rounded to whole cells: 3 gives 2.0, so r is 2 and five cells are checked
  // per axis. A negative, huge or NaN size falls back to the cursor cell alone.
  double half = 0.5 + dDiameter * 0.5;
  int r = half > 0 && half < 1e6 ? static_cast<int>(half) : 0;
  int x0 = x - r < 0 ? 0 : x - r, y0 = y - r < 0 ? 0 : y - r;
  if (x0 >= ZRSHM_CELLS || y0 >= ZRSHM_CELLS) return FALSE;
  // The upper bounds are exclusive, hence the + 1. Clamping lets a cursor near or slightly outside
  // the edge still test the part of its square that overlaps the grid.
  int x1 = x + r + 1 > ZRSHM_CELLS ? ZRSHM_CELLS : x + r + 1;
  int y1 = y + r + 1 > ZRSHM_CELLS ? ZRSHM_CELLS : y + r + 1;
  if (x1 <= 0 || y1 <= 0) return FALSE;
  const S16(*depth)[ZRSHM_CELLS] = ZRSHM_pCurrentDepth();
  for (int cx = x0; cx < x1; ++cx) {
    for (int cy = y0; cy < y1; ++cy) {
      // Zero or more counts as a measured depth; negative cells are taken as empty. The first
      // index runs along longitude, the second along latitude.
      if (depth[cx][cy] >= 0) {
        log_me("[%d]%s: found data at (%d,%d)", __LINE__, __func__, cx, cy);
        return TRUE;
      }
    }
  }
  return FALSE;
}

// One pass of the state machine: take the request, advance the current action, then do one step of
// mapping or idle work. It has to be called repeatedly, as loading and gridding progress only
// here.
BOOLEAN U_LIVEMAPPER_bUpdateManager(void) {
  Guard guard(s_lock);
  LiveMapper_Struct& l = LiveMapper;
  DataFileMng_Struct& m = DataFileMng;
  // Reads and clears the request in one step, so one posted afterwards is kept for the next pass.
  // There is a single slot: a newer request replaces one not yet taken.
  S16 request = l.s16MapperActionRequest.exchange(SOUNDMESH_MAPPING_ACTION_REQUEST_NULL);
  switch (request) {
    case SOUNDMESH_MAPPING_ACTION_REQUEST_LOAD_DATA:
    case SOUNDMESH_MAPPING_ACTION_REQUEST_LOAD_DATA_GEN_MAP:
    case SOUNDMESH_MAPPING_ACTION_REQUEST_LOAD_DATA_SHOW_DATA:
      s_vFrameAtClick();
      U_DATAFILEMNG_bLoadAddData_Setup(l.dSetLat, l.dSetLong);
      // The old map no longer fits the new frame, so SHOW_MAP has no effect until a map is
      // available again.
      MapGenerator.bMapAvailable = FALSE;
      if (request == SOUNDMESH_MAPPING_ACTION_REQUEST_LOAD_DATA_GEN_MAP)
        l.s16MapperCurrentAction = SOUNDMESH_MAPPING_CURRENTACTION_LOADINGDATA_START_MAPPING;
      else if (request == SOUNDMESH_MAPPING_ACTION_REQUEST_LOAD_DATA_SHOW_DATA)
        l.s16MapperCurrentAction = SOUNDMESH_MAPPING_CURRENTACTION_LOADINGDATA_SHOW_DATA;
      break;
    case SOUNDMESH_MAPPING_ACTION_REQUEST_GEN_MAP:
      s_vFrameAtClick();
      l.s16MapperCurrentAction = SOUNDMESH_MAPPING_CURRENTACTION_START_MAPPING;
      break;
    case SOUNDMESH_MAPPING_ACTION_REQUEST_LU_ON:
      // Local updates need a prepared grid; an existing map is reused, otherwise an empty one is
      // set up around the last click.
      if (!MapGenerator.bMapAvailable) {
        s_vFrameAtClick();
        U_MAPGENERATOR_vMappingPrepare(l.dSetLat, l.dSetLong);
      }
      l.bAutoTurnOnMapDisplay = TRUE;
      l.bLocalUpdate = TRUE;
      break;
    case SOUNDMESH_MAPPING_ACTION_REQUEST_LU_OFF: l.bLocalUpdate = FALSE; break;
    case SOUNDMESH_MAPPING_ACTION_REQUEST_SHOW_MAP:
      if (MapGenerator.bMapAvailable) l.bMapDisplayed = TRUE;
      l.s16MapperCurrentAction = SOUNDMESH_MAPPING_CURRENTACTION_NULL;
      break;
    case SOUNDMESH_MAPPING_ACTION_REQUEST_SHOW_DATA:
      l.bMapDisplayed = FALSE;
      l.s16MapperCurrentAction = SOUNDMESH_MAPPING_CURRENTACTION_NULL;
      l.bInitRawDataDisplay = TRUE;
      break;
    case SOUNDMESH_MAPPING_ACTION_REQUEST_DELETE_POINT:
      l.s16MapperCurrentAction = SOUNDMESH_MAPPING_CURRENTACTION_NULL;
      break;
    case SOUNDMESH_MAPPING_ACTION_REQUEST_CANCEL:
      l.s16MapperCurrentAction = SOUNDMESH_MAPPING_CURRENTACTION_NULL;
      U_MAPGENERATOR_vCancelMapping();
      l.bIsMapping = FALSE;
      break;
    default: break;
  }
  // A restarted active log replaces the current action with a reload around the existing centre,
  // without moving the frame.
  if (m.bActiveLogRestarted) {
    m.bActiveLogRestarted = FALSE;
    U_DATAFILEMNG_bLoadAddData_Setup(l.dSetLat, l.dSetLong);
    l.s16MapperCurrentAction = SOUNDMESH_MAPPING_CURRENTACTION_RELOAD_DATA;
  }
  switch (l.s16MapperCurrentAction) {
    case SOUNDMESH_MAPPING_CURRENTACTION_START_MAPPING:
      l.s16MapperCurrentAction = SOUNDMESH_MAPPING_CURRENTACTION_NULL;
      U_MAPGENERATOR_vMappingPrepare(l.dSetLat, l.dSetLong);
      l.bIsMapping = TRUE;
      s_vMapping();
      return TRUE;
    case SOUNDMESH_MAPPING_CURRENTACTION_LOADINGDATA_START_MAPPING:
      log_me("[%d]%s: call U_DATAFILEMNG_bAddLoadData_GetFiles", __LINE__, __func__);
      // Until the loader reports completion the action stays as it is, and the next pass continues
      // with another slice. A cancelled load is still finalized, but no mapping is started from
      // it.
      if (U_DATAFILEMNG_bLoadAddData_GetFiles(kSlice)) {
        U_DATAFILEMNG_bLoadAddData_Finalize();
        l.s16MapperCurrentAction = SOUNDMESH_MAPPING_CURRENTACTION_NULL;
        if (!m.bLoaderCancelFlag) {
          U_MAPGENERATOR_vMappingPrepare(l.dSetLat, l.dSetLong);
          l.bIsMapping = TRUE;
          s_vMapping();
          // Returns here because s_vMapping has already run; falling through would do a second
          // mapping step in the same pass.
          return TRUE;
        }
      }
      break;
    case SOUNDMESH_MAPPING_CURRENTACTION_LOADINGDATA_SHOW_DATA:
      log_me("[%d]%s: call U_DATAFILEMNG_bAddLoadData_GetFiles", __LINE__, __func__);
      if (U_DATAFILEMNG_bLoadAddData_GetFiles(kSlice)) {
        U_DATAFILEMNG_bLoadAddData_Finalize();
        l.s16MapperCurrentAction = SOUNDMESH_MAPPING_CURRENTACTION_NULL;
        if (!m.bLoaderCancelFlag) {
          U_MAPGENERATOR_vMappingPrepare(l.dSetLat, l.dSetLong);
          l.bMapDisplayed = FALSE;
          // Drawing is left to s_vIdle, which the end of this same pass can already reach if no
          // mapping is running.
          l.bInitRawDataDisplay = TRUE;
        }
      }
      break;
    case SOUNDMESH_MAPPING_CURRENTACTION_RELOAD_DATA:
      log_me("[%d]%s: call U_DATAFILEMNG_bAddLoadData_GetFiles", __LINE__, __func__);
      // Unlike the other loads, an unfinished reload ends the pass, so neither mapping nor idle
      // drawing runs on half-reloaded data.
      if (!U_DATAFILEMNG_bLoadAddData_GetFiles(kSlice)) return TRUE;
      U_DATAFILEMNG_bLoadAddData_Finalize();
      l.s16MapperCurrentAction = SOUNDMESH_MAPPING_CURRENTACTION_NULL;
      break;
    default: break;
  }
  if (l.bIsMapping) s_vMapping();
  else s_vIdle();
  return TRUE;
}

// Finds a contour near the position and traces it. Returns 0 if either step fails, otherwise the
// trace mode now active, which tells the caller which source was used in the OVER modes.
S32 U_LIVEMAPPER_s32GetFTCContour(double dLat, double dLong, float fContourIntervals, S32 s32TraceMode,
                                  S32 s32BTDisplayMinRange) {
  Guard guard(s_lock);
  U_MAPGENERATOR_vCancelMapping();
  float offset = s_fOffset();
  log_me("[%d]%s: lat %f lon %f interval %f, s32TraceMode: %d, s32BTDisplayMinRange: %d", __LINE__, __func__, dLat,
         dLong, static_cast<double>(fContourIntervals), static_cast<int>(s32TraceMode),
         static_cast<int>(s32BTDisplayMinRange));
  if (!s_bFindContour(s32TraceMode, dLat, dLong, fContourIntervals, offset, s32BTDisplayMinRange)) return 0;
  // The trace call receives no position, so it relies on the search just before it and must not be
  // run without one.
  if (!U_MAPGENERATOR_bTraceFTCContour(fContourIntervals, offset)) return 0;
  return U_MAPGENERATOR_s32GetActiveTraceMode();
}

// Hands out the address of the one shared result, not a copy, and holds no lock while the caller
// reads it.
const ZrShmFTCResult_Struct* U_LIVEMAPPER_pGetFTCResult(void) {
  return &ZrShmFTCResult;
}

BOOLEAN U_LIVEMAPPER_bUpdateFTCContour(S32 s32Section, double dOffsetm, BOOLEAN bOffsetChange) {
  Guard guard(s_lock);
  return U_MAPGENERATOR_bUpdateFTCContour(s32Section, dOffsetm, bOffsetChange);
}

BOOLEAN U_LIVEMAPPER_bExtendFTCContour(double dLat, double dLong, S32 s32Direction) {
  Guard guard(s_lock);
  return U_MAPGENERATOR_bExtendFTCContour(dLat, dLong, s32Direction);
}

BOOLEAN U_LIVEMAPPER_bUpdateFTCContourSeg(S32 s32Section, S32 s32Direction, float fOffsetm) {
  Guard guard(s_lock);
  return U_MAPGENERATOR_bUpdateFTCContourSeg(s32Section, s32Direction, fOffsetm);
}

// Extends a segment by searching afresh from the original point behind the given one, tracing a
// new contour there and then updating the section in direction 1. Each step depends on the one
// before, and the first failure returns FALSE.
BOOLEAN U_LIVEMAPPER_bExtendFTCContourSeg(double dLat, double dLong, S32 s32Section, float fOffsetm,
                                          float fContourIntervals) {
  Guard guard(s_lock);
  double lat = 0, lon = 0;
  BOOLEAN found = U_MAPGENERATOR_bGetOriginalPoint(dLat, dLong, &lat, &lon);
  log_me("[%d]%s: original lat %f original long %f", __LINE__, __func__, lat, lon);
  if (!found) return FALSE;
  // Read before the new search and trace, so that the extension looks in the same source as the
  // contour it continues.
  S32 mode = U_MAPGENERATOR_s32GetActiveTraceMode();
  U_MAPGENERATOR_vCancelMapping();
  float offset = s_fOffset();
  if (!s_bFindContour(mode, lat, lon, fContourIntervals, offset, 0)) return FALSE;
  log_me("[%d]%s: find new contour", __LINE__, __func__);
  if (!U_MAPGENERATOR_bTraceFTCContour(fContourIntervals, offset)) return FALSE;
  if (U_MAPGENERATOR_s32GetActiveTraceMode() <= 0) return FALSE;
  return U_MAPGENERATOR_bUpdateFTCContourSeg(s32Section, 1, fOffsetm);
}
