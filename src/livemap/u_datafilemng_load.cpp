// The data-file manager's loading of stored points around a map centre, its initialisation and
// the simulation source (see u_datafilemng.h).
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "livemap/u_socialdatamng.h"
#include "livemap/livemap_seams.h"
#include "livemap/u_shorelineextractor.h"
#include "livemap/u_datafilemng.h"
#include "livemap/u_sim_track.h"
#include "board/host/hostfs.h"

namespace {

// At about 111177 m per degree this is 537 m, half the side of the square that is loaded.
constexpr double LOAD_HALF_DEG = 0.004830115164603643;
constexpr double DEG2RAD = 0.017453292519943295;
// About half a metre of latitude, the least spacing between points taken one after the other from
// a log.
constexpr double DECIMATION_DEG = 4.497303416871244e-6;
constexpr double TRACK_REF_LAT = 57.8253666;
constexpr double TRACK_REF_LONG = 11.6242166;
// Loading of further tiles and logs stops once the add index passes this mark, a little before the
// arrays are full.
constexpr S32 ADD_MARGIN = DATAFILEMNG_ADD_POINTS - 100 - 1;  // 431899
// This many points from the start of the track are offered as stored points; after
// bLoadAddData_GetFiles the playing begins behind them.
constexpr S32 SIM_SHOWN = 500;

// The simulation track is filled by the task that places the simulated boat (the navigation
// task) as well as by the live-charting task, which reads it: the track, its read index, its
// length and the position it is placed at are written and read under this lock.
std::mutex s_SimTrackLock;
// Atomic because many readers test it without taking the track lock.
std::atomic<BOOLEAN> s_bSMXSimulationMode{FALSE};
double s_dSimulationLat = 34.10404;
double s_dSimulationLong = -84.20632;
// TRUE while community tiles remain to be loaded. The set-up decides it and bLoadAddData_GetFiles
// clears it, which lets a resumed call go straight on to the logs.
BOOLEAN s_bUseSocialData = FALSE;
char s_cCurrentDate[7];

// Puts the value together byte by byte from the little-endian log, so neither the host's byte
// order nor the alignment of the buffer matters. The double and float readers below work the same
// way.
U32 s_u32Get(const U8* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}
double s_dGet(const U8* p) {
  U64 v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  double d;
  memcpy(&d, &v, 8);
  return d;
}
float s_fGet(const U8* p) {
  U32 v = s_u32Get(p);
  float f;
  memcpy(&f, &v, 4);
  return f;
}

// The caller holds s_SimTrackLock. The track is read by index: no read position is shared with
// anybody else reading it.
void s_vFillTrack(void) {
  DataFileMng_Struct& m = DataFileMng;
  int last = GetTestDataCount();
  // The count is used as the index of the last record, hence the <= in the loop. At 36000 or more
  // it is held at 35999, the last slot of the arrays.
  if (last >= DATAFILEMNG_ACTIVE_POINTS) last = DATAFILEMNG_ACTIVE_POINTS - 1;
  for (int i = 0; i <= last; ++i) {
    double lat = 0.0, lon = 0.0, dpt = 0.0;
    GetTestDataRecord(i, &lat, &lon, &dpt);
    // Shifts the whole track so that its reference point falls on the simulated position. With the
    // position at 34.10404, a record at 57.8263666 lies 0.001 north of the reference and becomes
    // 34.10504.
    m.dSimLogLat[i] = s_dSimulationLat - TRACK_REF_LAT + lat;
    m.dSimLogLong[i] = s_dSimulationLong - TRACK_REF_LONG + lon;
    m.fSimLogDpt[i] = static_cast<float>(dpt);
  }
  // Minus 1 marks a fresh track that has not been played. bLoadAddData_GetFiles turns it into 500,
  // the other readers into 0.
  m.s32SimLogIndex = -1;
  m.s32SimLogMax = last;
}

// The edges belong to the box. A coordinate that is not a number fails the comparisons and counts
// as outside.
BOOLEAN s_bInLoadBox(double lat, double lon) {
  const DataFileMng_Struct& m = DataFileMng;
  return lat >= m.dLoadLatMin && lat <= m.dLoadLatMax && lon >= m.dLoadLongMin && lon <= m.dLoadLongMax;
}

// The first 500 track points inside the load box; the number taken. The caller holds
// s_SimTrackLock.
S32 s_s32AddSimulationPoints(void) {
  DataFileMng_Struct& m = DataFileMng;
  S32 taken = 0;
  // A track whose last index is 500 or less gives nothing, as no points would remain to be played
  // after the shown ones.
  if (m.s32SimLogMax <= SIM_SHOWN) return 0;
  // Looks at track indexes 0 to 499 and takes those inside the box; it does not search further to
  // make up the number.
  for (S32 i = 0; i < SIM_SHOWN && m.s32AddIndex < DATAFILEMNG_ADD_POINTS; ++i) {
    if (!s_bInLoadBox(m.dSimLogLat[i], m.dSimLogLong[i])) continue;
    S32 k = m.s32AddIndex++;
    m.dAddLat[k] = m.dSimLogLat[i];
    m.dAddLong[k] = m.dSimLogLong[i];
    m.fAddDpt[k] = m.fSimLogDpt[i];
    // Minus 1 stands for no bottom-type value, as in the points read from logs.
    m.fAddBT[k] = -1.0f;
    ++taken;
  }
  return taken;
}

// Adds a header's point count x 20 to the stored-size sum in 64 bits, held at the S32 maximum.
void s_vAddDataSize(U32 u32Points) {
  // A header count can be as large as 32 bits allow, and times 20 it would overflow a 32-bit sum.
  // A log of 36000 points adds 720000.
  S64 sum = static_cast<S64>(DataFileMng.s32AddDataSize) + static_cast<S64>(u32Points) * 20;
  DataFileMng.s32AddDataSize = sum > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<S32>(sum);
}

BOOLEAN s_bDeadlinePassed(U32 u32Deadline) {
  // The signed difference stays right when the millisecond counter wraps. With a deadline of 0x10,
  // a time of 0xFFFFFFF0 gives -32 and is not passed, while 0x11 gives 1 and is. This holds for
  // timeouts below 2^31 ms, about 24 days.
  return static_cast<S32>(LIVEMAP_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)() - u32Deadline) > 0;
}

// Appends shoreline points behind the loaded ones. The caller sets
// s32AddDataPointsFromFileBeforeSD first, since that mark separates the two groups for the
// deletion code.
void s_vShoreline(void) {
  DataFileMng_Struct& m = DataFileMng;
  if (m.bLoaderCancelFlag || !m.bUseShoreLine) return;
  U32 start = LIVEMAP_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
  if (U_SHORELINEEXTRACTOR_bPrepareSLTiling(m.dLoadLatMin, m.dLoadLatMax, m.dLoadLongMin, m.dLoadLongMax)) {
    S32 got = U_SHORELINEEXTRACTOR_s32GetSL(m.dAddLat, m.dAddLong, m.fAddDpt, m.fAddBT, m.s32AddIndex,
                                            DATAFILEMNG_ADD_POINTS);
    // The returned count is checked against the remaining room before the index moves; a count
    // that does not fit leaves the index unchanged.
    if (got > 0 && got <= DATAFILEMNG_ADD_POINTS - m.s32AddIndex) m.s32AddIndex += got;
  }
  log_me("[%d]%s: SL ext time %d ", __LINE__, __func__, static_cast<int>(LIVEMAP_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)() - start));
}

}  // namespace

void U_DATAFILEMNG_vSetLoadBox(double dLat, double dLong) {
  DataFileMng_Struct& m = DataFileMng;
  // Widens the box in degrees of longitude so that it covers the same distance both ways. At
  // latitude 60 the half width is 0.00966 degrees against 0.00483 of latitude.
  double longHalf = LOAD_HALF_DEG / std::cos(dLat * DEG2RAD);
  m.dLoadLatMax = dLat + LOAD_HALF_DEG;
  m.dLoadLatMin = dLat - LOAD_HALF_DEG;
  m.dLoadLongMax = dLong + longHalf;
  m.dLoadLongMin = dLong - longHalf;
}

// Brings the manager to its starting state. The handles must be null or open when it is called,
// because those that are not null are closed first.
void U_DATAFILEMNG_vInit(void) {
  DataFileMng_Struct& m = DataFileMng;
  U_DATAFILEMNG_vDateText(LIVEMAP_u32Seconds(), s_cCurrentDate);
  if (m.fpActiveLogFile != nullptr) fclose(m.fpActiveLogFile);
  if (m.fpLoadLogFile != nullptr) fclose(m.fpLoadLogFile);
  if (m.dp != nullptr) FS_CloseDir(m.dp);
  m.fpActiveLogFile = nullptr;
  m.fpLoadLogFile = nullptr;
  m.dp = nullptr;
  m.dirp = nullptr;
  m.s32ActiveLogIndex = 0;
  U_DATAFILEMNG_vSetActiveLogPath(-1);
  // A local array, because the function takes a pointer to non-const characters.
  char internal[] = "/usr/tolvin/zrdata";
  U_DATAFILEMNG_vFindNextSequence(internal);
  m.bLoaderCancelFlag = FALSE;
  m.dLatLastAddLoad = 0;
  m.dLongLastAddLoad = 0;
  m.s32ActiveLogIndex = 0;
  {
    std::lock_guard<std::mutex> lock(s_SimTrackLock);
    m.s32SimLogIndex = 0;
    m.s32SimLogMax = 0;
  }
  m.s32AddIndex = 0;
  m.s32AddDataSize = 0;
  m.s32AddDataPointsFromFileBeforeSD = 0;
  m.s32AddDataPointsFromSocial = 0;
  DataFileMng_Index.s32IndexSize = 0;
  // Without an index the next set-up loads the stored one, or creates it when that fails.
  DataFileMng_Index.bHasIndex = FALSE;
  DataFileMng_Index.bIndexSyncRequired = FALSE;
  DataFileMng_Index.bIndexOverrun = FALSE;
  DataFileMng_Index.s32LastLookupIndex = 0;
  m.bHasNewData = FALSE;
  m.bActiveLogRestarted = FALSE;
  m.bUseShoreLine = TRUE;
  // Goes with selector 1 below: both choose hardness as the bottom type, the one for the active
  // log and the other for logs read from disk.
  m.pfActiveLogBT = m.fActiveLogHardness;
  m.s32BTDataSelector = 1;
  m.fBTGain = 1.0f;
  U_SOCIALDATAMNG_s32ClearSocialData();
  SocialDataMng.bDisplaySocialFrames = FALSE;
  m.s32ReqestedDataMode = SOUNDMESH_DATA_USE_MODE_LOCAL;
  m.s32InUseDataMode = SOUNDMESH_DATA_USE_MODE_LOCAL;
  s_bUseSocialData = FALSE;
}

// Resets the counts and leaves the arrays, the open files and the index alone. The old points are
// out of reach once the counts are 0.
void U_DATAFILEMNG_vClearAllData(void) {
  DataFileMng.s32ActiveLogIndex = 0;
  DataFileMng.s32AddIndex = 0;
  DataFileMng.s32AddDataSize = 0;
  DataFileMng.s32AddDataPointsFromFileBeforeSD = 0;
  DataFileMng.s32AddDataPointsFromSocial = 0;
}

// First of three steps: this set-up, then bLoadAddData_GetFiles repeated until it returns TRUE,
// then bLoadAddData_Finalize. It empties the loaded points, readies the index, chooses the data
// mode and opens the folder that the next step walks.
BOOLEAN U_DATAFILEMNG_bLoadAddData_Setup(double dSetLat, double dSetLong) {
  DataFileMng_Struct& m = DataFileMng;
  DataFileMng_IndexStruct& x = DataFileMng_Index;
  m.dLatLastAddLoad = dSetLat;
  m.dLongLastAddLoad = dSetLong;
  // A cancel request made before this point is dropped.
  m.bLoaderCancelFlag = FALSE;
  m.u32LoadStartTime = LIVEMAP_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
  m.s32AddIndex = 0;
  m.s32AddDataSize = 0;
  m.s32AddDataPointsFromFileBeforeSD = 0;
  m.s32AddDataPointsFromSocial = 0;
  BOOLEAN shoreline = U_SHORELINEEXTRACTOR_bNullmarkSLAviable();
  if (!shoreline || s_bSMXSimulationMode) {
    // Size 0 turns the index filter off in bLoadAddData_GetFiles, which then opens the logs
    // without consulting it.
    x.s32IndexSize = 0;
  } else if (x.bHasIndex) {
    if (x.bIndexSyncRequired) U_DATAFILEMNG_vSyncIndex();
  } else if (!U_DATAFILEMNG_bLoadIndex()) {
    U_DATAFILEMNG_bCreateIndex();
  }
  U_DATAFILEMNG_vSetLoadBox(dSetLat, dSetLong);
  U32 sacc = 0;
  BOOLEAN saccValid = FALSE;
  // When the setting cannot be fetched or is not valid, 0 leads to the local mode below.
  if (!LIVEMAP_SEAM(H_DATABASE_bFetchU32)(FCID("SACC"), &sacc, &saccValid, nullptr) || !saccValid) sacc = 0;
  m.s32ReqestedDataMode = sacc == 1   ? SOUNDMESH_DATA_USE_MODE_SOCIAL
                          : sacc == 2 ? SOUNDMESH_DATA_USE_MODE_SOCIAL_LOCAL
                                      : SOUNDMESH_DATA_USE_MODE_LOCAL;
  log_me("[%d]%s: social req mode, from SACT: %d", __LINE__, __func__, static_cast<int>(m.s32ReqestedDataMode));
  m.s32InUseDataMode = m.s32ReqestedDataMode;
  // Community data needs all four conditions; if one fails, the load falls back to local data.
  // Mode 1 is local, so above 1 means that community data was asked for.
  s_bUseSocialData = shoreline && !s_bSMXSimulationMode && m.s32ReqestedDataMode > 1 &&
                     U_SOCIALDATAMNG_bHasZRSocialData();
  U32 now = LIVEMAP_u32Seconds();
  if (s_bUseSocialData) {
    U_SOCIALDATAMNG_s32EnumerateTiles(m.dLoadLatMin, m.dLoadLatMax, m.dLoadLongMin, m.dLoadLongMax);
    // Logs that start before this time give up their depths in bLoadAddDataFromFile. The offsets
    // are 30 and 60 days in seconds. The pure community mode uses the present time, so logs
    // recorded earlier lose theirs, and the default of 0 makes none too old.
    switch (m.s32InUseDataMode) {
      case SOUNDMESH_DATA_USE_MODE_SOCIAL_1W_LOCAL: m.u32ConditionalLoadTs = now - 2592000u; break;
      case SOUNDMESH_DATA_USE_MODE_SOCIAL_2W_LOCAL: m.u32ConditionalLoadTs = now - 5184000u; break;
      case SOUNDMESH_DATA_USE_MODE_SOCIAL: m.u32ConditionalLoadTs = now; break;
      default: m.u32ConditionalLoadTs = 0; break;
    }
  } else {
    m.u32ConditionalLoadTs = 0;
    // The mode in use falls back while s32ReqestedDataMode keeps what the setting asked for.
    m.s32InUseDataMode = SOUNDMESH_DATA_USE_MODE_LOCAL;
  }
  m.s32AddDataPointsFromSocial = 0;
  SocialDataMng.bDisplaySocialFrames = TRUE;
  log_me(s_bUseSocialData ? "[%d]%s: after social check: TRUE, %d, Ts: %d\n"
                          : "[%d]%s: after social check: FALSE, %d, Ts: %d\n",
         __LINE__, __func__, static_cast<int>(m.s32InUseDataMode), static_cast<int>(m.u32ConditionalLoadTs));
  m.s32FilesRead = 0;
  // A folder still open from a load that was not finalized is closed before its handle is
  // replaced.
  if (m.dp != nullptr) FS_CloseDir(m.dp);
  m.dp = FS_OpenDir(m.cBasePath);
  m.dirp = nullptr;
  // A missing folder does not stop the load when there are community tiles to show.
  if (m.dp != nullptr || s_bUseSocialData) return TRUE;
  log_me("[%d]%s: error opening data dir", __LINE__, __func__);
  return FALSE;
}

// Returns FALSE when the time ran out with work left, and TRUE when loading has ended. The open
// folder, the add index and s_bUseSocialData hold the state, so the next call continues at the
// following tile or directory entry.
BOOLEAN U_DATAFILEMNG_bLoadAddData_GetFiles(U32 u32TimeOut) {
  DataFileMng_Struct& m = DataFileMng;
  DataFileMng_IndexStruct& x = DataFileMng_Index;
  U32 deadline = LIVEMAP_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)() + u32TimeOut;
  if (s_bSMXSimulationMode) {
    std::lock_guard<std::mutex> lock(s_SimTrackLock);
    s_s32AddSimulationPoints();
    // Playing starts behind the 500 points considered for the stored data, so the boat does not
    // run over them first.
    if (m.s32SimLogIndex < 0) m.s32SimLogIndex = SIM_SHOWN;
    m.s32AddDataSize = m.s32AddIndex * 20;
  } else {
    // The tiles come before the logs, so community points fill the start of the arrays; the
    // deletion code relies on that order.
    while (s_bUseSocialData) {
      BOOLEAN more = U_SOCIALDATAMNG_bLoadNextTileFile(m.dAddLat, m.dAddLong, m.fAddDpt, m.fAddBT, &m.s32AddIndex,
                                                       DATAFILEMNG_ADD_POINTS);
      // The tile loader changes the index through a pointer, so it is brought back into the range
      // of the arrays before it is used.
      if (m.s32AddIndex < 0) m.s32AddIndex = 0;
      if (m.s32AddIndex > DATAFILEMNG_ADD_POINTS) m.s32AddIndex = DATAFILEMNG_ADD_POINTS;
      if (m.s32AddIndex > ADD_MARGIN)
        log_me("[%d]%s: loading social data, buffer ran out of space, add index = %d", __LINE__, __func__,
               static_cast<int>(m.s32AddIndex));
      if (!more || m.s32AddIndex > ADD_MARGIN) {
        s_bUseSocialData = FALSE;
        // Marks where the community points end and the own logs begin.
        m.s32AddDataPointsFromSocial = m.s32AddIndex;
        break;
      }
      // Tested after a tile has been handled, so even a timeout of 0 makes progress with each
      // call.
      if (s_bDeadlinePassed(deadline)) return FALSE;
    }
    if (m.dp == nullptr) {
      log_me("[%d]%s: error reading data dir", __LINE__, __func__);
      return TRUE;
    }
    BOOLEAN indexed = !x.bIndexOverrun && x.s32IndexSize > 0;
    char name[FS_NAME_SIZE];
    for (;;) {
      // Leaving the loop here still sets the marks below and returns TRUE, but the shoreline is
      // left out.
      if (m.bLoaderCancelFlag) break;
      m.dirp = FS_ReadDir(m.dp);
      if (m.dirp == nullptr) break;
      FS_DirEnt2Name(m.dirp, name);
      size_t len = strlen(name);
      if (U_DATAFILEMNG_bVerifyZru(name, static_cast<S16>(len > 32767 ? 32767 : len))) {
        BOOLEAN read = TRUE;
        if (indexed) {
          S32 at = U_DATAFILEMNG_s32GetHash2TableIndex(U_DATAFILEMNG_u64GetStrHash(name));
          // With an index in use, a log without an entry or with a box that fails the check is not
          // opened.
          read = at >= 0 && U_DATAFILEMNG_bVerifyIndexBBox(at);
        }
        if (read) {
          if (U_DATAFILEMNG_bLoadAddDataFromFile(name)) log_me("[%d]%s: loaded file %s", __LINE__, __func__, name);
          // Counts the logs tried, including those that turn out to be invalid or outside the box.
          ++m.s32FilesRead;
        }
        if (m.s32AddIndex > ADD_MARGIN) {
          log_me("[%d]%s: loading add data, buffer ran out of space, add index = %d", __LINE__, __func__,
                 static_cast<int>(m.s32AddIndex));
          break;
        }
      }
      if (s_bDeadlinePassed(deadline)) return FALSE;
    }
  }
  // Has to be set before the shoreline is added, as it marks the end of the points from files.
  m.s32AddDataPointsFromFileBeforeSD = m.s32AddIndex;
  s_vShoreline();
  m.u32LoadEndTime = LIVEMAP_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
  return TRUE;
}

// Closes the folder opened by the set-up. The result is TRUE when the folder was open and at least
// one point is loaded, shoreline points included.
BOOLEAN U_DATAFILEMNG_bLoadAddData_Finalize(void) {
  DataFileMng_Struct& m = DataFileMng;
  S32 bad = 0;
  // The check for points with neither depth nor bottom type goes to the log and changes nothing.
  for (S32 i = 0; i < m.s32AddDataPointsFromFileBeforeSD; ++i) {
    if (m.fAddDpt[i] < 0 && m.fAddBT[i] < 0) ++bad;
  }
  if (bad > 0) log_me("[%d]%s: has bad data, dpt and bt both -1: %d", __LINE__, __func__, static_cast<int>(bad));
  else log_me("[%d]%s: ok data, no samples w. dpt and bt both -1", __LINE__, __func__);
  if (m.dp == nullptr) {
    log_me("[%d]%s: error closing data dir", __LINE__, __func__);
    return FALSE;
  }
  FS_CloseDir(m.dp);
  m.dp = nullptr;
  m.dirp = nullptr;
  log_me("[%d]%s: Load duration: %d, N: %d, N2: %d, N3: %d", __LINE__, __func__,
         static_cast<int>(m.u32LoadEndTime - m.u32LoadStartTime), static_cast<int>(m.s32AddDataPointsFromSocial),
         static_cast<int>(m.s32AddDataPointsFromFileBeforeSD), static_cast<int>(m.s32AddIndex));
  return m.s32AddIndex > 0;
}

// Adds the points of one log that lie in the load box, thinned out. It uses the path and read
// buffers in the shared structure, so two loads must not run at once. TRUE means the log was
// opened, valid and overlapping, even if no point was taken.
BOOLEAN U_DATAFILEMNG_bLoadAddDataFromFile(char* cPath) {
  DataFileMng_Struct& m = DataFileMng;
  // A path that does not fit would name another file: the log is skipped.
  const int n = snprintf(m.cLoadLogPath, sizeof m.cLoadLogPath, "%s%s", m.cBasePath, cPath);
  if (n < 0 || static_cast<size_t>(n) >= sizeof m.cLoadLogPath) return FALSE;
  FILE* fp = HOSTFS_fopen(m.cLoadLogPath, "rb");
  if (fp == nullptr) return FALSE;
  BOOLEAN result = FALSE;
  DATAFILEMNG_HEADER h;
  long size = -1;
  if (fseek(fp, 0, SEEK_END) == 0) size = ftell(fp);
  fseek(fp, 0, SEEK_SET);
  if (fread(m.u8HeaderBuffer8, 1, 56, fp) != 56) {
    log_me("[%d]%s: short header %s", __LINE__, __func__, cPath);
    fclose(fp);
    return FALSE;
  }
  U_DATAFILEMNG_vDecodeHeader(m.u8HeaderBuffer8, nullptr, &h);
  if (!U_DATAFILEMNG_bHeaderValid(&h)) {
    log_me("[%d]%s: invalid header %s", __LINE__, __func__, cPath);
    fclose(fp);
    return FALSE;
  }
  BOOLEAN tooOld = h.u32TimeStamp < m.u32ConditionalLoadTs && m.s32InUseDataMode != SOUNDMESH_DATA_USE_MODE_LOCAL;
  // Worked out in 64 bits with a sign, because the log may be newer than the limit; with a limit
  // of 0 the days come out negative.
  int days = static_cast<int>((static_cast<S64>(m.u32ConditionalLoadTs) - h.u32TimeStamp) / 86400);
  if (tooOld) log_me("[%d]%s: File is too old for dpt, days vs limit: %d:\n ", __LINE__, __func__, days);
  else log_me("[%d]%s: File is ok for dpt, days vs limit: %d\n ", __LINE__, __func__, days);
  // Added before the box test, so the sum also covers valid logs that lie elsewhere.
  s_vAddDataSize(h.u32Points);
  U32 bytesPerPoint = 20;
  S32 btOffset = -1;
  U32 headerBytes = 56;
  if (h.u32Version == 11) {
    if (fread(m.u8SubHeaderBuffer8_V1, 1, 8, fp) != 8) {
      fclose(fp);
      return FALSE;
    }
    headerBytes = 64;
    U8 fields = m.u8SubHeaderBuffer8_V1[3];
    bytesPerPoint = (static_cast<U32>(__builtin_popcount(fields)) + 5) * 4;
    U32 bit0 = fields & 1, bit1 = (fields >> 1) & 1, bit2 = (fields >> 2) & 1;
    // The optional fields are stored in bit order behind the first 20 bytes, so an offset depends
    // on the lower bits that are set. With fields 7, hardness is at 24 and vegetation at 28; with
    // fields 6 they are at 20 and 24.
    if (m.s32BTDataSelector == 1 && bit1) btOffset = static_cast<S32>(20 + 4 * bit0);
    else if (m.s32BTDataSelector == 2 && bit2) btOffset = static_cast<S32>(20 + 4 * (bit0 + bit1));
  }
  if (!(h.dLatMax > m.dLoadLatMin && h.dLatMin < m.dLoadLatMax && h.dLongMax > m.dLoadLongMin &&
        h.dLongMin < m.dLoadLongMax)) {
    fclose(fp);
    return FALSE;
  }
  double latStep = DECIMATION_DEG;
  // The step in longitude grows with latitude to remain about half a metre; at latitude 60 it is
  // twice the latitude step.
  double longStep = DECIMATION_DEG / std::cos(m.dLoadLatMax * 0.017453333333333335);
  // The header's count, but never more than the file holds.
  U64 points = h.u32Points;
  if (size >= 0) {
    U64 room = size > static_cast<long>(headerBytes) ? (static_cast<U64>(size) - headerBytes) / bytesPerPoint : 0;
    if (points > room) points = room;
  }
  // Whole records per read: 62 of 32 bytes (1984 of the 2000), 100 of 20 bytes, or 38 of the
  // largest size, 52.
  U32 perBlock = static_cast<U32>(sizeof m.u8MultiSampleBuffer8) / bytesPerPoint;
  double refLat = 0, refLong = 0;
  while (points > 0) {
    U32 want = points < perBlock ? static_cast<U32>(points) : perBlock;
    // The division drops a partial record at the end of a short read.
    size_t got = fread(m.u8MultiSampleBuffer8, 1, want * bytesPerPoint, fp) / bytesPerPoint;
    if (got == 0) break;
    // The block is refused as a whole if its points might not all fit, which lets the loop below
    // store without a check of its own.
    if (m.s32AddIndex + static_cast<S32>(got) > DATAFILEMNG_ADD_POINTS - 1) {
      log_me("[%d]%s: loading add data, buffer ran out of space, addindex = %d", __LINE__, __func__,
             static_cast<int>(m.s32AddIndex));
      break;
    }
    for (size_t i = 0; i < got; ++i) {
      const U8* p = m.u8MultiSampleBuffer8 + i * bytesPerPoint;
      double lat = s_dGet(p), lon = s_dGet(p + 8);
      if (!s_bInLoadBox(lat, lon)) continue;
      // A point is taken when it is more than a step from the last taken one in latitude or in
      // longitude.
      if (!(std::fabs(lat - refLat) > latStep || std::fabs(lon - refLong) > longStep)) continue;
      float depth = s_fGet(p + 16);
      // An old log keeps its bottom type but loses its depth, so its points survive the next test
      // if they have a bottom-type value.
      if (tooOld && depth > 0.1f) depth = -1.0f;
      float bt = btOffset >= 0 ? s_fGet(p + btOffset) : -1.0f;
      if (!(depth > -1.0f || bt > -1.0f)) continue;
      S32 k = m.s32AddIndex++;
      m.dAddLat[k] = lat;
      m.dAddLong[k] = lon;
      m.fAddDpt[k] = depth;
      m.fAddBT[k] = bt;
      // The reference moves with taken points alone, so slow movement adds up. For points 0.2 m
      // apart going north, the ones at 0, 0.6 and 1.2 m are taken.
      refLat = lat;
      refLong = lon;
    }
    points -= got;
    if (got < want) break;
  }
  result = TRUE;
  fclose(fp);
  return result;
}

// Loads in one call, without a time limit, index, community tiles or shoreline. Returns FALSE when
// nothing was loaded or the load was cancelled; after a cancel the points read so far stay in the
// arrays.
BOOLEAN U_DATAFILEMNG_bLoadAddData(double dSetLat, double dSetLong) {
  DataFileMng_Struct& m = DataFileMng;
  m.dLatLastAddLoad = dSetLat;
  m.dLongLastAddLoad = dSetLong;
  m.s32AddIndex = 0;
  m.s32AddDataSize = 0;
  m.s32AddDataPointsFromFileBeforeSD = 0;
  m.s32AddDataPointsFromSocial = 0;
  // Limit 0 together with the local mode means that no log counts as too old.
  m.u32ConditionalLoadTs = 0;
  m.s32InUseDataMode = SOUNDMESH_DATA_USE_MODE_LOCAL;
  U_DATAFILEMNG_vSetLoadBox(dSetLat, dSetLong);
  if (s_bSMXSimulationMode) {
    std::lock_guard<std::mutex> lock(s_SimTrackLock);
    S32 taken = s_s32AddSimulationPoints();
    if (m.s32SimLogIndex < 0) m.s32SimLogIndex = 0;
    // Moves the playing position on by the number of points just taken as stored ones.
    m.s32SimLogIndex += taken;
  } else {
    TOLVIN_DIR* dir = FS_OpenDir(m.cBasePath);
    char name[FS_NAME_SIZE];
    // A folder that does not open gives a null entry, so the loop is skipped and the load ends
    // with no points.
    for (TOLVIN_DIRENT* e = dir != nullptr ? FS_ReadDir(dir) : nullptr; e != nullptr; e = FS_ReadDir(dir)) {
      if (m.s32AddIndex > ADD_MARGIN || m.bLoaderCancelFlag) break;
      FS_DirEnt2Name(e, name);
      size_t len = strlen(name);
      if (!U_DATAFILEMNG_bVerifyZru(name, static_cast<S16>(len > 32767 ? 32767 : len))) continue;
      log_me("[%d]%s: try loading... %s", __LINE__, __func__, name);
      U_DATAFILEMNG_bLoadAddDataFromFile(name);
    }
    if (dir != nullptr) FS_CloseDir(dir);
  }
  m.s32AddDataPointsFromFileBeforeSD = m.s32AddIndex;
  if (m.bLoaderCancelFlag) {
    log_me("[%d]%s: Loader externally terminated ", __LINE__, __func__);
    // The request is used up here, so the next call can load again. It is not cleared at the
    // start, so a cancel set beforehand ends the load as well.
    m.bLoaderCancelFlag = FALSE;
    return FALSE;
  }
  return m.s32AddIndex > 0;
}

BOOLEAN U_DATAFILEMNG_bGetSimulationMode(void) {
  return s_bSMXSimulationMode;
}

void U_DATAFILEMNG_vSetSimulationMode(BOOLEAN bSimulation) {
  {
    std::lock_guard<std::mutex> lock(s_SimTrackLock);
    // Length 0 tells the readers that there is no track. Switching the mode off leaves it so;
    // switching it on fills the track again under the same lock.
    DataFileMng.s32SimLogMax = 0;
    s_bSMXSimulationMode = bSimulation ? TRUE : FALSE;
    if (s_bSMXSimulationMode) s_vFillTrack();
  }
  log_me("[%d]%s: simulation mode %s", __LINE__, __func__, s_bSMXSimulationMode ? "ON" : "OFF");
}

void U_DATAFILEMNG_vSetSimulationPosition(double dLat, double dLong) {
  {
    std::lock_guard<std::mutex> lock(s_SimTrackLock);
    s_dSimulationLat = dLat;
    s_dSimulationLong = dLong;
    // Moving the position refills the track and starts it from the beginning. With the simulation
    // off, the position is kept for the next filling.
    DataFileMng.s32SimLogMax = 0;
    if (s_bSMXSimulationMode) s_vFillTrack();
  }
  log_me("[%d]%s: sim lat %f, sim long %f", __LINE__, __func__, dLat, dLong);
}

void U_DATAFILEMNG_vGetSimulationPosition(double* pdLat, double* pdLong) {
  std::lock_guard<std::mutex> lock(s_SimTrackLock);
  *pdLat = s_dSimulationLat;
  *pdLong = s_dSimulationLong;
}

// Hands out one track point per call and starts over after the last. Without a track it returns
// FALSE and leaves the outputs untouched.
BOOLEAN U_DATAFILEMNG_bGetNextSimulationData(double* pdLat, double* pdLong, float* fDepth) {
  DataFileMng_Struct& m = DataFileMng;
  std::lock_guard<std::mutex> lock(s_SimTrackLock);
  if (m.s32SimLogMax < 1) return FALSE;
  // Covers the -1 of a fresh track and an index left beyond the end of a shorter one.
  if (m.s32SimLogIndex < 0 || m.s32SimLogIndex > m.s32SimLogMax) m.s32SimLogIndex = 0;
  S32 i = m.s32SimLogIndex;
  *pdLat = m.dSimLogLat[i];
  *pdLong = m.dSimLogLong[i];
  *fDepth = m.fSimLogDpt[i];
  // With the last index at 900, the call that returns point 900 sets the position back to 0.
  m.s32SimLogIndex = i + 1 > m.s32SimLogMax ? 0 : i + 1;
  return TRUE;
}

S32 U_DATAFILEMNG_s32SimulationTrackLast(void) {
  std::lock_guard<std::mutex> lock(s_SimTrackLock);
  return DataFileMng.s32SimLogMax;
}

void U_DATAFILEMNG_vInitSimulation(void) {
  std::lock_guard<std::mutex> lock(s_SimTrackLock);
  // Fills the track when it is missing, so a repeated call does not disturb one that is being
  // played.
  if (s_bSMXSimulationMode && DataFileMng.s32SimLogMax == 0) s_vFillTrack();
}
