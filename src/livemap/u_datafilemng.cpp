// The data-file manager's file layer: point logs, dated logs and their index (see the header).
#include "livemap/u_datafilemng.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

#include "board/devices/h_region.h"
#include "board/host/hostfs.h"
#include "core/service/log_me.h"
#include "livemap/u_socialdatamng.h"
#include "core/store/h_database.h"
#include "livemap/livemap_seams.h"
#include "livemap/u_qsvslwrapper.h"
#include "livemap/u_shorelineextractor.h"

namespace {

// The manager (some 12 MB) lives in a mapping of its own; the leak check reads its handles.
DataFileMng_Struct& s_rMapManager(void) {
  DataFileMng_Struct& m = H_REGION_rMap<DataFileMng_Struct>();
  // The scanned span runs from fpActiveLogFile through dirp inclusive (&m.dirp + 1 is one past
  // it), so a handle member declared outside these two would not be covered.
  const char* const first = reinterpret_cast<const char*>(&m.fpActiveLogFile);
  H_REGION_vScanForLeaks(first, static_cast<size_t>(reinterpret_cast<const char*>(&m.dirp + 1) - first));
  return m;
}

}  // namespace

DataFileMng_Struct& DataFileMng = s_rMapManager();
DataFileMng_IndexStruct DataFileMng_Index;

namespace {

constexpr const char* INTERNAL_PATH = "/usr/tolvin/zrdata";
constexpr const char* SIMULATION_PATH = "/usr/tolvin/zr_sim";
// A day's dated logs take sequences 00..FF; later logs of a full day move to a following date.
constexpr S32 LAST_SEQUENCE = 0xFF;
constexpr S32 MAX_DAYS_AHEAD = 3660;

// Card slot 0 or 1; -1 and other values mean no card. U_DATAFILEMNG_vSetActiveLogPath does not
// update it, so a caller that changes the folder has to set it separately for
// U_DATAFILEMNG_vReloadShoreline to start with the right slot.
S32 s_s32CurrentDeviceNum = -1;
S32 s_s32NextSequence = 0;
// Set when the last transfer found points it could not move into a dated log: the active log is
// kept as it is and no new log may be started over it.
BOOLEAN s_bActiveLogHeld = FALSE;

// Bytes go out lowest first by shifting, so the file layout does not depend on the processor's
// byte order or on alignment: 0x01020304 is stored as 04 03 02 01.
void s_vPutU32(U8* p, U32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<U8>(v >> (8 * i));
}
U32 s_u32Get(const U8* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}
// The bit pattern is copied unchanged, so a value read back with s_dGet is identical and a
// checksum computed from it comes out the same.
void s_vPutF64(U8* p, double d) {
  U64 v;
  memcpy(&v, &d, 8);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<U8>(v >> (8 * i));
}
double s_dGet(const U8* p) {
  U64 v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  double d;
  memcpy(&d, &v, 8);
  return d;
}
void s_vPutF32(U8* p, float f) {
  U32 v;
  memcpy(&v, &f, 4);
  s_vPutU32(p, v);
}
float s_fGet(const U8* p) {
  U32 v = s_u32Get(p);
  float f;
  memcpy(&f, &v, 4);
  return f;
}

// trunc(|x|) as an unsigned 32-bit value (0 for what does not fit or is not a number).
U32 s_u32Trunc(double d) {
  d = std::fabs(d);
  // Written as a negated less-than so that NaN, which fails every ordered comparison, returns here
  // too; converting it or a value of 2^32 or more to U32 would be undefined.
  if (!(d < 4294967296.0)) return 0;
  return static_cast<U32>(d);
}

// The sequence two characters before ".zru", or -1 when they are not hexadecimal digits.
S32 s_s32SequenceOf(const char* name) {
  size_t n = strlen(name);
  if (n < 6) return -1;
  S32 value = 0;
  // For "2406150A.zru" n is 12, so positions 6 and 7 are read: '0' and 'A' give 0 * 16 + 10 = 10.
  for (size_t i = n - 6; i < n - 4; ++i) {
    char c = name[i];
    S32 digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The next free sequence of a "YYMMDD" date among the point logs of a folder (0 when none).
S32 s_s32NextSequenceOf(const char* cPath, const char* cDate) {
  TOLVIN_DIR* dir = FS_OpenDir(cPath);
  if (dir == nullptr) return 0;
  S32 highest = -1;
  char name[FS_NAME_SIZE];
  for (TOLVIN_DIRENT* e = FS_ReadDir(dir); e != nullptr; e = FS_ReadDir(dir)) {
    FS_DirEnt2Name(e, name);
    size_t n = strlen(name);
    // The length is capped before the cast because a longer one would wrap in an S16; anything
    // above 128 is refused by the check anyway.
    if (!U_DATAFILEMNG_bVerifyZru(name, static_cast<S16>(n > 32767 ? 32767 : n))) continue;
    if (strncmp(name, cDate, 6) != 0) continue;
    S32 seq = s_s32SequenceOf(name);
    if (seq > highest) highest = seq;
  }
  FS_CloseDir(dir);
  // Gaps are not reused: sequences 00 and 03 give 4. With FF present the result is 256, which
  // s_eTransfer takes as a full day. Names without hexadecimal digits count as -1 and so do not
  // raise it.
  return highest + 1;
}

BOOLEAN s_bReadExact(FILE* fp, U8* buffer, size_t bytes) {
  return fread(buffer, 1, bytes, fp) == bytes;
}

// Measures by seeking to the end, then puts the position back so that the caller's sequential
// reading continues where it was. A negative result means failure.
long s_lFileSize(FILE* fp) {
  long here = ftell(fp);
  if (fseek(fp, 0, SEEK_END) != 0) return -1;
  long size = ftell(fp);
  fseek(fp, here, SEEK_SET);
  return size;
}

// A point record starts with latitude at byte 0 and longitude at byte 8. A NaN coordinate fails
// the comparisons and leaves the box as it is.
void s_vAddBox(const U8* point, double& latMax, double& latMin, double& longMax, double& longMin) {
  double lat = s_dGet(point), lon = s_dGet(point + 8);
  if (lat > latMax) latMax = lat;
  if (lat < latMin) latMin = lat;
  if (lon > longMax) longMax = lon;
  if (lon < longMin) longMin = lon;
}

// DONE means the points are in a dated log and the active file is deleted. NOTHING means there was
// no log to move, and a new one may be started. HELD means the points exist only in the active
// log, which must not be overwritten.
enum TRANSFER_RESULT { TRANSFER_DONE, TRANSFER_NOTHING, TRANSFER_HELD };

// Turns the active log into a dated log in two passes. The first reads the points to get their box
// and count, which the header needs; the second copies them behind the finished header. The active
// file is deleted only after the dated one has been flushed and closed without error, so a failure
// on the way leaves the soundings where they were.
TRANSFER_RESULT s_eTransfer(void) {
  DataFileMng_Struct& m = DataFileMng;
  // Before the manager selected a folder (the card task may ask first) there is no active log.
  if (m.cActiveLogPath[0] == '\0') return TRANSFER_NOTHING;
  log_me("[%d]%s: active log points %d", __LINE__, __func__, static_cast<int>(m.s32ActiveLogIndex));
  // Closing first writes out what stdio still buffers, so the reading below sees all points, and
  // leaves no writer on a file that may be deleted.
  if (m.fpActiveLogFile != nullptr) {
    fclose(m.fpActiveLogFile);
    m.fpActiveLogFile = nullptr;
  }
  m.s32ActiveLogIndex = 0;
  s_bActiveLogHeld = FALSE;
  FILE* in = HOSTFS_fopen(m.cActiveLogPath, "rb");
  if (in == nullptr) return TRANSFER_NOTHING;
  // The 56-byte header and the 8-byte sub-header together make the 64 bytes before the first
  // point.
  if (!s_bReadExact(in, m.u8HeaderBuffer8, 56) || !s_bReadExact(in, m.u8SubHeaderBuffer8_V1, 8)) {
    fclose(in);
    return TRANSFER_NOTHING;
  }
  long size = s_lFileSize(in);
  // The division drops a record cut short at the end: a file of 170 bytes has 106 after the
  // header, which is 3 whole points and 10 bytes ignored.
  long n = size < 0 ? 0 : (size - 64) / 32;
  U8 point[DATAFILEMNG_POINT_BYTES];
  if (n <= 0 || !s_bReadExact(in, point, sizeof point)) {
    fclose(in);
    HOSTFS_unlink(m.cActiveLogPath);
    log_me("[%d]%s: active log without points deleted", __LINE__, __func__);
    return TRANSFER_NOTHING;
  }
  // The box starts inside out, with each maximum at the lowest coordinate and each minimum at the
  // highest, so the first point sets the bounds.
  double latMax = -90, latMin = 90, longMax = -180, longMin = 180;
  long read = 1;
  s_vAddBox(point, latMax, latMin, longMax, longMin);
  while (read < n && s_bReadExact(in, point, sizeof point)) {
    s_vAddBox(point, latMax, latMin, longMax, longMin);
    ++read;
  }
  DATAFILEMNG_HEADER h;
  // The header from the log's start is decoded and only box, count and checksum are replaced, so
  // start time, water type and gain carry over to the dated log.
  U_DATAFILEMNG_vDecodeHeader(m.u8HeaderBuffer8, m.u8SubHeaderBuffer8_V1, &h);
  h.dLatMax = latMax;
  h.dLatMin = latMin;
  h.dLongMax = longMax;
  h.dLongMin = longMin;
  h.u32HasBox = 1;
  h.u32Points = static_cast<U32>(read);
  // Has to follow the box, since the checksum covers it. U_DATAFILEMNG_bHeaderValid repeats the
  // same sum when the file is indexed.
  h.u32Checksum = U_DATAFILEMNG_u32Checksum(h.u32TimeStamp, latMin, latMax, longMin, longMax);
  U_DATAFILEMNG_vEncodeHeader(&h, m.u8HeaderBuffer8, m.u8SubHeaderBuffer8_V1);

  // The start's date and its next free sequence; a full day moves on to the following dates.
  char date[7];
  S32 seq = 0;
  // Each step adds 86400 seconds and scans the folder again for that date. Only the file name
  // moves on: a log of a full 240615 may be named 24061600.zru while its header keeps the true
  // start time.
  for (S32 day = 0; day <= MAX_DAYS_AHEAD; ++day) {
    U_DATAFILEMNG_vDateText(h.u32TimeStamp + static_cast<U32>(day) * 86400u, date);
    seq = s_s32NextSequenceOf(m.cBasePath, date);
    if (seq <= LAST_SEQUENCE) break;
  }
  s_s32NextSequence = seq;
  if (seq > LAST_SEQUENCE) {
    fclose(in);
    s_bActiveLogHeld = TRUE;
    log_me("[%d]%s: no free dated-log name, active log kept", __LINE__, __func__);
    return TRANSFER_HELD;
  }
  // Six date digits and two hexadecimal digits make eight characters before the extension, exactly
  // what U_DATAFILEMNG_u64GetStrHash packs into a key. A longer base name would make keys collide.
  if (snprintf(m.cLoadLogPath, sizeof m.cLoadLogPath, "%.240s%.6s%02X.zru", m.cBasePath, date,
               static_cast<unsigned>(seq)) < 0) {
    m.cLoadLogPath[0] = '\0';
  }
  FILE* out = HOSTFS_fopen(m.cLoadLogPath, "wb");
  if (out == nullptr) {
    fclose(in);
    s_bActiveLogHeld = TRUE;
    log_me("[%d]%s: could not create %s, active log kept", __LINE__, __func__, m.cLoadLogPath);
    return TRANSFER_HELD;
  }
  BOOLEAN ok = fwrite(m.u8HeaderBuffer8, 1, 56, out) == 56 && fwrite(m.u8SubHeaderBuffer8_V1, 1, 8, out) == 8;
  // The first pass moved the position, so reading goes back to the first point, just behind the 64
  // header bytes.
  fseek(in, 64, SEEK_SET);
  for (long i = 0; ok && i < read; ++i) {
    if (!s_bReadExact(in, point, sizeof point)) break;
    ok = fwrite(point, 1, sizeof point, out) == sizeof point;
  }
  // The flush and the close stand on the left of && so that they run even after an earlier
  // failure; the close must release the handle, and a full card may show up only at this stage.
  ok = (fflush(out) == 0) && ok;
  ok = (fclose(out) == 0) && ok;
  fclose(in);
  if (!ok) {
    // A dated log that could not be written whole is removed; the soundings stay in the active log.
    HOSTFS_unlink(m.cLoadLogPath);
    s_bActiveLogHeld = TRUE;
    log_me("[%d]%s: write to %s failed, active log kept", __LINE__, __func__, m.cLoadLogPath);
    return TRANSFER_HELD;
  }
  HOSTFS_unlink(m.cActiveLogPath);
  LS_sync();
  // The new dated log has no entry in the index yet.
  DataFileMng_Index.bIndexSyncRequired = TRUE;
  ++s_s32NextSequence;
  log_me("[%d]%s: dated log %s, %ld points", __LINE__, __func__, m.cLoadLogPath, read);
  return TRANSFER_DONE;
}

void s_vScanDone(TOLVIN_DIR* dir) {
  FS_CloseDir(dir);
}

}  // namespace

// Writes six digits and the terminator, so pcOut7 needs 7 bytes. The date is local time, so the
// time zone decides which day a log belongs to.
void U_DATAFILEMNG_vDateText(U32 u32TimeStamp, char* pcOut7) {
  time_t t = static_cast<time_t>(u32TimeStamp);
  struct tm tmv;
  // Cleared first so that a failed conversion still gives defined text ("000100") instead of stack
  // contents.
  memset(&tmv, 0, sizeof tmv);
  localtime_r(&t, &tmv);
  // tm_year counts from 1900, so 2024 arrives as 124 and becomes 24. The remainders below keep
  // every field at two digits, which the 7-byte buffer relies on.
  int year = tmv.tm_year > 100 ? tmv.tm_year - 100 : tmv.tm_year;
  snprintf(pcOut7, 7, "%02u%02u%02u", static_cast<unsigned>(year) % 100u, static_cast<unsigned>(tmv.tm_mon + 1) % 100u,
           static_cast<unsigned>(tmv.tm_mday) % 100u);
}

// The offsets must match U_DATAFILEMNG_vEncodeHeader. Callers that need only the 56-byte header
// pass null for sub, and the sub-header fields are then zero. Nothing is checked here; that is
// left to U_DATAFILEMNG_bHeaderValid.
void U_DATAFILEMNG_vDecodeHeader(const U8* p, const U8* sub, DATAFILEMNG_HEADER* h) {
  h->u32Version = s_u32Get(p);
  h->u32TimeStamp = s_u32Get(p + 4);
  h->u32Second = s_u32Get(p + 8);
  h->u32HasBox = s_u32Get(p + 12);
  h->dLatMax = s_dGet(p + 16);
  h->dLatMin = s_dGet(p + 24);
  h->dLongMax = s_dGet(p + 32);
  h->dLongMin = s_dGet(p + 40);
  h->u32Checksum = s_u32Get(p + 48);
  h->u32Points = s_u32Get(p + 52);
  if (sub != nullptr) {
    h->u8WaterType = sub[0];
    h->u8Temp1 = sub[1];
    h->u8Temp2 = sub[2];
    h->u8SampleFields = sub[3];
    h->fGain = s_fGet(sub + 4);
  } else {
    h->u8WaterType = h->u8Temp1 = h->u8Temp2 = h->u8SampleFields = 0;
    h->fGain = 0;
  }
}

// Unlike in the decoder, sub must not be null. The two buffers are filled separately but are
// written to the file one directly after the other.
void U_DATAFILEMNG_vEncodeHeader(const DATAFILEMNG_HEADER* h, U8* p, U8* sub) {
  s_vPutU32(p, h->u32Version);
  s_vPutU32(p + 4, h->u32TimeStamp);
  s_vPutU32(p + 8, h->u32Second);
  s_vPutU32(p + 12, h->u32HasBox);
  s_vPutF64(p + 16, h->dLatMax);
  s_vPutF64(p + 24, h->dLatMin);
  s_vPutF64(p + 32, h->dLongMax);
  s_vPutF64(p + 40, h->dLongMin);
  s_vPutU32(p + 48, h->u32Checksum);
  s_vPutU32(p + 52, h->u32Points);
  sub[0] = h->u8WaterType;
  sub[1] = h->u8Temp1;
  sub[2] = h->u8Temp2;
  sub[3] = h->u8SampleFields;
  s_vPutF32(sub + 4, h->fGain);
}

// The sum wraps modulo 2^32. Each coordinate is scaled and cut to a whole number without its sign:
// a latitude minimum of 50.5 or -50.5 adds 2128625 (50.5 * 42151 = 2128625.5). The factors are
// part of the file format, and changing one would make existing logs invalid.
U32 U_DATAFILEMNG_u32Checksum(U32 u32TimeStamp, double dLatMin, double dLatMax, double dLongMin, double dLongMax) {
  return u32TimeStamp + s_u32Trunc(dLatMin * 42151) + s_u32Trunc(dLatMax * 12113) + s_u32Trunc(dLongMax * 66165) +
         s_u32Trunc(dLongMin * 54451);
}

BOOLEAN U_DATAFILEMNG_bHeaderValid(const DATAFILEMNG_HEADER* h) {
  if (h->u32Version != 10 && h->u32Version != 11) return FALSE;
  // U_DATAFILEMNG_bStartNewLog leaves this field 0 and s_eTransfer sets it to 1, so a log that has
  // not been through a transfer is refused.
  if (h->u32HasBox == 0) return FALSE;
  return h->u32Checksum == U_DATAFILEMNG_u32Checksum(h->u32TimeStamp, h->dLatMin, h->dLatMax, h->dLongMin, h->dLongMax);
}

BOOLEAN U_DATAFILEMNG_bStartNewLog(void) {
  DataFileMng_Struct& m = DataFileMng;
  if (U_DATAFILEMNG_bGetSimulationMode()) return TRUE;
  // The transfer must come first, because opening with "wb" below empties the active log.
  if (s_eTransfer() == TRANSFER_HELD) {
    // Soundings that could not become a dated log are never written over.
    log_me("[%d]%s: active log still holds points, no new log", __LINE__, __func__);
    return FALSE;
  }
  m.fpActiveLogFile = HOSTFS_fopen(m.cActiveLogPath, "wb");
  m.s32ActiveLogIndex = 0;
  if (m.fpActiveLogFile == nullptr) {
    log_me("[%d]%s: cannot create %s", __LINE__, __func__, m.cActiveLogPath);
    return FALSE;
  }
  U32 water = 0;
  BOOLEAN waterValid = FALSE;
  // Without a valid stored setting the water type falls back to 0.
  if (!LIVEMAP_SEAM(H_DATABASE_bFetchU32)(FCID("SSWA"), &water, &waterValid, nullptr) || !waterValid) water = 0;
  DATAFILEMNG_HEADER h;
  // Clearing the structure leaves box, box flag, point count and checksum at 0; they are not known
  // until s_eTransfer closes the log.
  memset(&h, 0, sizeof h);
  h.u32Version = 11;
  h.u32TimeStamp = LIVEMAP_u32Seconds();
  h.u32Second = 10;
  h.u8WaterType = water != 0 ? 1 : 0;
  h.u8SampleFields = 7;
  h.fGain = m.fBTGain;
  U_DATAFILEMNG_vEncodeHeader(&h, m.u8HeaderBuffer8, m.u8SubHeaderBuffer8_V1);
  if (fwrite(m.u8HeaderBuffer8, 1, 56, m.fpActiveLogFile) != 56 ||
      fwrite(m.u8SubHeaderBuffer8_V1, 1, 8, m.fpActiveLogFile) != 8 || fflush(m.fpActiveLogFile) != 0) {
    log_me("[%d]%s: header write failed", __LINE__, __func__);
    // Closing and clearing the handle keeps U_DATAFILEMNG_bAddPointToActiveLog from appending
    // points behind an incomplete header.
    fclose(m.fpActiveLogFile);
    m.fpActiveLogFile = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOLEAN U_DATAFILEMNG_bAddPointToActiveLog(double dLat, double dLong, float fDpt, float fHardness, float fWeed) {
  DataFileMng_Struct& m = DataFileMng;
  U32 tick = LIVEMAP_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
  if (U_DATAFILEMNG_bGetSimulationMode()) {
    // In simulation nothing is transferred or restarted: once twice the track's last index or the
    // array size is reached, further points are ignored and still reported as success.
    if (m.s32ActiveLogIndex >= 2 * U_DATAFILEMNG_s32SimulationTrackLast() || m.s32ActiveLogIndex >= DATAFILEMNG_ACTIVE_POINTS) return TRUE;
  } else if (m.s32ActiveLogIndex > DATAFILEMNG_ACTIVE_POINTS - 1) {
    log_me("[%d]%s: End of act log buffer reached, starting new log", __LINE__, __func__);
    if (!U_DATAFILEMNG_bStartNewLog()) {
      // Nothing can take further points; the next one tries again.
      m.s32ActiveLogIndex = DATAFILEMNG_ACTIVE_POINTS;
      log_me("[%d]%s: new log could not be started, point dropped", __LINE__, __func__);
      return FALSE;
    }
    m.bActiveLogRestarted = TRUE;
    return TRUE;
  }
  // All six arrays share this index, so entry i of each describes the same sounding.
  S32 i = m.s32ActiveLogIndex;
  m.dActiveLogLat[i] = dLat;
  m.dActiveLogLong[i] = dLong;
  m.fActiveLogDpt[i] = fDpt;
  m.fActiveLogHardness[i] = fHardness;
  m.fActiveLogWeed[i] = fWeed;
  m.u32ActiveLogTimeStampms[i] = tick;
  m.s32ActiveLogIndex = i + 1;
  m.bHasNewData = TRUE;
  if (U_DATAFILEMNG_bGetSimulationMode()) return TRUE;
  // The 32-byte record: latitude at 0, longitude at 8, depth at 16, tick in milliseconds at 20,
  // hardness at 24, weed at 28. s_eTransfer divides the file size by this length and reads the
  // coordinates at these offsets.
  U8* b = m.u8SampleBuffer8;
  s_vPutF64(b, dLat);
  s_vPutF64(b + 8, dLong);
  s_vPutF32(b + 16, fDpt);
  s_vPutU32(b + 20, tick);
  s_vPutF32(b + 24, fHardness);
  s_vPutF32(b + 28, fWeed);
  if (m.fpActiveLogFile != nullptr) {
    // Flushing after each point hands it to the system at once instead of leaving it in stdio's
    // buffer. When this fails the point is still in the arrays; FALSE refers to the file alone.
    if (fwrite(b, 1, DATAFILEMNG_POINT_BYTES, m.fpActiveLogFile) != DATAFILEMNG_POINT_BYTES ||
        fflush(m.fpActiveLogFile) != 0) {
      log_me("[%d]%s: write to active log failed", __LINE__, __func__);
      return FALSE;
    }
  }
  return TRUE;
}

BOOLEAN U_DATAFILEMNG_bCheckTransferLog(void) {
  if (U_DATAFILEMNG_bGetSimulationMode()) return TRUE;
  // FALSE covers both nothing to move and points held back; a caller that must tell them apart
  // needs s_eTransfer itself.
  return s_eTransfer() == TRANSFER_DONE;
}

void U_DATAFILEMNG_vExit(void) {
  if (DataFileMng.fpActiveLogFile != nullptr) U_DATAFILEMNG_bCheckTransferLog();
  if (DataFileMng.fpLoadLogFile != nullptr) {
    fclose(DataFileMng.fpLoadLogFile);
    DataFileMng.fpLoadLogFile = nullptr;
  }
}

namespace {

// The shoreline of a blank charting card: the save location's slot first, else the first slot
// that holds one ("Shoreline Reference" is offered whenever a slot holds a blank charting card,
// whatever the save location). The shoreline source has been told to forget its card.
void s_vLoadShoreline(S32 s32DeviceNum) {
  const bool bCard = s32DeviceNum >= 0 && s32DeviceNum <= 1;
  BOOLEAN bShoreline = bCard ? U_QSVSLWRAPPER_bLoadCardOfSlot(s32DeviceNum) : FALSE;
  // Tries the slots in ascending order, skips the one already tried and stops at the first
  // success: for device 1 the order is 1, 0; for device -1 it is 0, 1.
  for (S32 slot = 0; slot <= 1 && !bShoreline; ++slot) {
    if (!bCard || slot != s32DeviceNum) bShoreline = U_QSVSLWRAPPER_bLoadCardOfSlot(slot);
  }
}

}  // namespace

void U_DATAFILEMNG_vReloadShoreline(void) {
  // Forgetting comes before loading, otherwise the old card's shoreline could stay in place when
  // no slot holds one.
  U_SHORELINEEXTRACTOR_bInvalidateZRNullmarkCard();
  if (!U_DATAFILEMNG_bGetSimulationMode()) s_vLoadShoreline(s_s32CurrentDeviceNum);
}

// Switches the manager to the folder of a card slot, or to internal storage for other numbers;
// simulation mode overrides both. State tied to the old folder is dropped first, then the paths
// are set, and last an active log left in the new folder is moved to a dated one. No new log is
// opened here; that takes U_DATAFILEMNG_bStartNewLog.
void U_DATAFILEMNG_vSetActiveLogPath(S32 s32DeviceNum) {
  DataFileMng_Struct& m = DataFileMng;
  DataFileMng_Index.s32LastLookupIndex = 0;
  DataFileMng_Index.bHasIndex = FALSE;
  DataFileMng_Index.bIndexSyncRequired = FALSE;
  DataFileMng_Index.bIndexOverrun = FALSE;
  U_SHORELINEEXTRACTOR_bInvalidateZRNullmarkCard();
  U_SOCIALDATAMNG_s32ClearSocialData();
  // -1 clears the card paths first, so that they stay cleared for internal storage and simulation;
  // a valid slot sets them again below.
  U_SOCIALDATAMNG_vSetCardPaths(-1);
  char path[256];
  if (U_DATAFILEMNG_bGetSimulationMode()) {
    snprintf(path, sizeof path, "%s/", SIMULATION_PATH);
  } else {
    snprintf(path, sizeof path, "%s/", INTERNAL_PATH);
    if (s32DeviceNum >= 0 && s32DeviceNum <= 1) {
      snprintf(path, sizeof path, "/mnt/mmc%d/zrdata/", static_cast<int>(s32DeviceNum));
      U_SOCIALDATAMNG_vSetCardPaths(s32DeviceNum);
      U_SOCIALDATAMNG_s32ScanSocialData();
    }
    s_vLoadShoreline(s32DeviceNum);
  }
  // A path that does not fit leaves the previous folder in force, since a shortened one would name
  // a different place. The trailing slash matters because file names are appended directly.
  if (strlen(path) < sizeof m.cBasePath) snprintf(m.cBasePath, sizeof m.cBasePath, "%s", path);
  snprintf(m.cActiveLogPath, sizeof m.cActiveLogPath, "%.240sactvelog.zru", m.cBasePath);
  // Needs cActiveLogPath from the line above, and picks up soundings that an earlier run left
  // without a transfer.
  if (!U_DATAFILEMNG_bGetSimulationMode()) U_DATAFILEMNG_bCheckTransferLog();
  LIVEMAP_SEAM(T_NAV_vUpdateSoundmesh_Live_FloatingLayerMenu)();
  LIVEMAP_SEAM(T_NAV_vUpdateSoundmesh_Live_LayerMenu)();
  log_me("[%d]%s: active log path is %s", __LINE__, __func__, m.cActiveLogPath);
}

S32 U_DATAFILEMNG_s32GetCurrentDeviceNum(void) {
  return s_s32CurrentDeviceNum;
}
void U_DATAFILEMNG_vSetCurrentDeviceNum(S32 s32DeviceNum) {
  s_s32CurrentDeviceNum = s32DeviceNum;
}
S32 U_DATAFILEMNG_s32GetNextSequence(void) {
  return s_s32NextSequence;
}
void U_DATAFILEMNG_vSetNextSequence(S32 s32Sequence) {
  s_s32NextSequence = s32Sequence;
}

// Makes sure cPath is a folder and sets the next sequence for today's date. A new folder starts at
// 0. The transfer scans again with the log's own start date, so this value does not decide a file
// name.
void U_DATAFILEMNG_vFindNextSequence(char* cPath) {
  U8 attr = FS_GetFileAttributes(cPath);
  S32 seq = 0;
  if (attr == FS_ATTR_MISSING) {
    HOSTFS_mkdir(cPath, 0777);
  } else if ((attr & FS_ATTR_DIRECTORY) == 0) {
    // A plain file in the folder's place is deleted to make room for it.
    HOSTFS_unlink(cPath);
    HOSTFS_mkdir(cPath, 0777);
  } else {
    char date[7];
    U_DATAFILEMNG_vDateText(LIVEMAP_u32Seconds(), date);
    seq = s_s32NextSequenceOf(cPath, date);
  }
  s_s32NextSequence = seq;
  log_me("[%d]%s: s_s32NextSequence = %d", __LINE__, __func__, static_cast<int>(seq));
}

void U_DATAFILEMNG_vVerifyNextSequence(char* cPath, char* cSearchString) {
  // Only the first six characters of cSearchString count, as "YYMMDD"; a shorter text matches no
  // dated log and gives 0.
  s_s32NextSequence = s_s32NextSequenceOf(cPath, cSearchString);
}

S32 U_DATAFILEMNG_s32GetSavedDataInSec(void) {
  // Whole-number division: 10 points and an s32AddDataSize of 50 give 10 + 2 + 1 = 13.
  return DataFileMng.s32ActiveLogIndex + DataFileMng.s32AddDataSize / 20 + 1;
}

void U_DATAFILEMNG_vSetBTDataType(U32 u32DBValue) {
  DataFileMng_Struct& m = DataFileMng;
  // Both 0 and 1 select hardness and 2 selects weed; other values change neither pointer nor
  // selector. The pointer aims at the live array, so points added later show through it without
  // another call.
  if (u32DBValue == 0 || u32DBValue == 1) m.pfActiveLogBT = m.fActiveLogHardness;
  else if (u32DBValue == 2) m.pfActiveLogBT = m.fActiveLogWeed;
  else return;
  m.s32BTDataSelector = static_cast<S32>(u32DBValue);
}

void U_DATAFILEMNG_vSetBTGain(S32 s32DBValue) {
  // Decibels to a linear power factor: 0 gives 1, 10 gives 10, -10 gives 0.1. It reaches a file
  // with the next U_DATAFILEMNG_bStartNewLog; the header of a log already open keeps its gain.
  DataFileMng.fBTGain = static_cast<float>(std::pow(10.0, s32DBValue * 0.1));
}

void U_DATAFILEMNG_vSetUseShoreline(BOOLEAN bDBValue) {
  DataFileMng.bUseShoreLine = bDBValue;
}

// cPath must be a bare file name and s16Length its exact length: the extension is found from the
// length, and the active log is excluded by comparing the whole string. The extension may be in
// either case, but the excluded names match in lower case only.
BOOLEAN U_DATAFILEMNG_bVerifyZru(char* cPath, S16 s16Length) {
  if (cPath == nullptr || s16Length < 5 || s16Length > 128) return FALSE;
  const char* e = cPath + s16Length - 3;
  if ((e[0] != 'z' && e[0] != 'Z') || (e[1] != 'r' && e[1] != 'R') || (e[2] != 'u' && e[2] != 'U')) return FALSE;
  if (strcmp(cPath, "actvelog.zru") == 0 || strcmp(cPath, "active~1.zru") == 0) return FALSE;
  return TRUE;
}

// ---- the index ----

BOOLEAN U_DATAFILEMNG_bSaveIndex(void) {
  // The file holds a 4-byte count, then all boxes of 32 bytes, then all keys of 8 bytes, so 3
  // entries take 4 + 96 + 24 = 124 bytes. U_DATAFILEMNG_bLoadIndex reads in the same order.
  DataFileMng_IndexStruct& x = DataFileMng_Index;
  char path[300];
  snprintf(path, sizeof path, "%sindex.aic", DataFileMng.cBasePath);
  FILE* fp = HOSTFS_fopen(path, "wb");
  if (fp == nullptr) {
    log_me("[%d]%s: Could not create writable index file (SD lock on?)", __LINE__, __func__);
    return FALSE;
  }
  S32 n = x.s32IndexSize;
  if (n < 0) n = 0;
  if (n > DATAFILEMNG_INDEX_ENTRIES) n = DATAFILEMNG_INDEX_ENTRIES;
  U8 b[32];
  s_vPutU32(b, static_cast<U32>(n));
  // Keeps the first failure's message. Once it is set the loops stop, but the file is still closed
  // below.
  const char* failure = nullptr;
  if (fwrite(b, 1, 4, fp) != 4) failure = "[%d]%s: Error saving index size";
  for (S32 i = 0; failure == nullptr && i < n; ++i) {
    for (int k = 0; k < 4; ++k) s_vPutF64(b + 8 * k, x.dBBIndexTable[4 * i + k]);
    if (fwrite(b, 1, 32, fp) != 32) failure = "[%d]%s:Error saving index - BB";
  }
  for (S32 i = 0; failure == nullptr && i < n; ++i) {
    for (int k = 0; k < 8; ++k) b[k] = static_cast<U8>(x.u64HashIndexTable[i] >> (8 * k));
    if (fwrite(b, 1, 8, fp) != 8) failure = "[%d]%s:Error saving index - H";
  }
  if (failure == nullptr && fflush(fp) != 0) failure = "[%d]%s:Error saving index - H";
  if (fclose(fp) != 0 && failure == nullptr) failure = "[%d]%s:Error saving index - H";
  if (failure != nullptr) {
    log_me(failure, __LINE__, __func__);
    return FALSE;
  }
  log_me("[%d]%s:Index saved  OK, size: %d", __LINE__, __func__, static_cast<int>(n));
  return TRUE;
}

BOOLEAN U_DATAFILEMNG_bLoadBBoxFromFile(char* strPath, S32 s32SetIndex) {
  // Also stops callers that pass the current size as the next free slot when the table is full.
  if (s32SetIndex < 0 || s32SetIndex >= DATAFILEMNG_INDEX_ENTRIES) return FALSE;
  char path[600];
  snprintf(path, sizeof path, "%s%s", DataFileMng.cBasePath, strPath);
  FILE* fp = HOSTFS_fopen(path, "rb");
  if (fp == nullptr) return FALSE;
  U8 b[56];
  BOOLEAN ok = s_bReadExact(fp, b, sizeof b);
  fclose(fp);
  if (!ok) return FALSE;
  DATAFILEMNG_HEADER h;
  U_DATAFILEMNG_vDecodeHeader(b, nullptr, &h);
  if (!U_DATAFILEMNG_bHeaderValid(&h)) return FALSE;
  // The table order is latitude minimum, maximum, longitude minimum, maximum, while the header
  // stores each maximum first. The slot is written only after the header passed its check, so a
  // bad file leaves it untouched.
  double* box = &DataFileMng_Index.dBBIndexTable[4 * s32SetIndex];
  box[0] = h.dLatMin;
  box[1] = h.dLatMax;
  box[2] = h.dLongMin;
  box[3] = h.dLongMax;
  return TRUE;
}

// Packs the first eight characters into the key, the first in the lowest byte: "AB" gives 0x4241.
// It is exact for dated names, whose eight characters before the dot differ, but names that agree
// in the first eight share a key, and upper and lower case differ.
U64 U_DATAFILEMNG_u64GetStrHash(char* strPath) {
  U64 key = 0;
  for (int i = 0; i < 8 && strPath[i] != '\0'; ++i) key |= static_cast<U64>(static_cast<U8>(strPath[i])) << (8 * i);
  return key;
}

S32 U_DATAFILEMNG_s32GetHash2TableIndex(U64 u64Hash) {
  DataFileMng_IndexStruct& x = DataFileMng_Index;
  S32 n = x.s32IndexSize;
  // The search starts at the last hit and wraps round, which is quick when files are looked up in
  // index order. With 5 entries and a start of 3 the order is 3, 4, 0, 1, 2.
  S32 start = x.s32LastLookupIndex;
  if (start < 0 || start > n) start = 0;
  for (S32 i = start; i < n; ++i) {
    if (x.u64HashIndexTable[i] == u64Hash) return x.s32LastLookupIndex = i;
  }
  for (S32 i = 0; i < start && i < n; ++i) {
    if (x.u64HashIndexTable[i] == u64Hash) return x.s32LastLookupIndex = i;
  }
  return -1;
}

// Closes the gaps left by entries whose sync flag is 0 and keeps the order. kept does not run
// ahead of i, so no unread entry is overwritten: flags 1, 0, 1 move entry 2 to slot 1, set the
// size to 2 and return TRUE.
BOOLEAN U_DATAFILEMNG_bRealignIndex(void) {
  DataFileMng_IndexStruct& x = DataFileMng_Index;
  S32 kept = 0;
  for (S32 i = 0; i < x.s32IndexSize; ++i) {
    if (x.u8SyncIndexTable[i] == 0) continue;
    if (kept != i) {
      x.u64HashIndexTable[kept] = x.u64HashIndexTable[i];
      for (int k = 0; k < 4; ++k) x.dBBIndexTable[4 * kept + k] = x.dBBIndexTable[4 * i + k];
      x.u8SyncIndexTable[kept] = 1;
    }
    ++kept;
  }
  BOOLEAN changed = kept != x.s32IndexSize;
  x.s32IndexSize = kept;
  // Entries may have moved, so the remembered position no longer means the same file.
  x.s32LastLookupIndex = 0;
  return changed;
}

BOOLEAN U_DATAFILEMNG_bVerifyIndexBBox(S32 s32Index) {
  if (s32Index < 0 || s32Index >= DataFileMng_Index.s32IndexSize) return FALSE;
  const double* b = &DataFileMng_Index.dBBIndexTable[4 * s32Index];
  const DataFileMng_Struct& m = DataFileMng;
  // Two ranges overlap when each begins before the other ends. The comparisons are strict, so an
  // entry from 10 to 12 does not match a window from 12 to 14.
  return m.dLoadLatMin < b[1] && b[0] < m.dLoadLatMax && m.dLoadLongMin < b[3] && b[2] < m.dLoadLongMax;
}

BOOLEAN U_DATAFILEMNG_bLoadIndex(void) {
  DataFileMng_IndexStruct& x = DataFileMng_Index;
  char path[300];
  snprintf(path, sizeof path, "%sindex.aic", DataFileMng.cBasePath);
  FILE* fp = HOSTFS_fopen(path, "rb");
  if (fp == nullptr) {
    log_me("[%d]%s: Error loading index, does not exist", __LINE__, __func__);
    x.s32IndexSize = 0;
    return FALSE;
  }
  U8 b[32];
  const char* failure = nullptr;
  S32 n = 0;
  if (!s_bReadExact(fp, b, 4)) {
    failure = "[%d]%s: Error loading index size";
  } else {
    n = static_cast<S32>(s_u32Get(b));
    // The count comes from the file and must be checked before the loops, which would otherwise
    // write past the tables. A value of 2^31 or more turns negative in the cast and is refused as
    // well.
    if (n < 0 || n > DATAFILEMNG_INDEX_ENTRIES) failure = "[%d]%s: Error loading index size";
  }
  for (S32 i = 0; failure == nullptr && i < n; ++i) {
    if (!s_bReadExact(fp, b, 32)) failure = "[%d]%s: Error loading index - BB";
    else
      for (int k = 0; k < 4; ++k) x.dBBIndexTable[4 * i + k] = s_dGet(b + 8 * k);
  }
  for (S32 i = 0; failure == nullptr && i < n; ++i) {
    if (!s_bReadExact(fp, b, 8)) {
      failure = "[%d]%s: Error loading index - H";
    } else {
      U64 key = 0;
      for (int k = 7; k >= 0; --k) key = key << 8 | b[k];
      x.u64HashIndexTable[i] = key;
    }
  }
  fclose(fp);
  if (failure != nullptr) {
    log_me(failure, __LINE__, __func__);
    // The tables may be partly overwritten by now, so the size goes to 0 to keep lookups from
    // using them.
    x.s32IndexSize = 0;
    return FALSE;
  }
  x.s32IndexSize = n;
  x.bIndexOverrun = FALSE;
  x.bHasIndex = TRUE;
  x.s32LastLookupIndex = 0;
  log_me("[%d]%s: Index loaded OK, size: %d", __LINE__, __func__, static_cast<int>(n));
  // Logs may have come or gone since the index was saved. The sync needs the size and tables set
  // above, and saves the index again if it changed something.
  U_DATAFILEMNG_vSyncIndex();
  return TRUE;
}

BOOLEAN U_DATAFILEMNG_bCreateIndex(void) {
  DataFileMng_IndexStruct& x = DataFileMng_Index;
  x.s32IndexSize = 0;
  x.bIndexOverrun = FALSE;
  x.s32LastLookupIndex = 0;
  TOLVIN_DIR* dir = FS_OpenDir(DataFileMng.cBasePath);
  if (dir == nullptr) {
    log_me("[%d]%s: Error opening data dir", __LINE__, __func__);
    return FALSE;
  }
  char name[FS_NAME_SIZE];
  for (TOLVIN_DIRENT* e = FS_ReadDir(dir); e != nullptr; e = FS_ReadDir(dir)) {
    FS_DirEnt2Name(e, name);
    size_t len = strlen(name);
    if (!U_DATAFILEMNG_bVerifyZru(name, static_cast<S16>(len > 32767 ? 32767 : len))) continue;
    S32 n = x.s32IndexSize;
    U64 key = U_DATAFILEMNG_u64GetStrHash(name);
    if (n % 100 == 0) log_me("[%d]%s: File %s, hash: %d", __LINE__, __func__, name, static_cast<int>(key));
    // A log with an unreadable or invalid header is left out; the size stays the same, so the next
    // file takes the same slot.
    if (!U_DATAFILEMNG_bLoadBBoxFromFile(name, n)) continue;
    x.u64HashIndexTable[n] = key;
    x.u8SyncIndexTable[n] = 1;
    x.s32IndexSize = ++n;
    // Reached once the last slot is filled. The scan ends there with a usable index of the first
    // files found, which is marked as overrun and not saved.
    if (n > DATAFILEMNG_INDEX_ENTRIES - 1) {
      x.bHasIndex = TRUE;
      x.bIndexOverrun = TRUE;
      log_me("[%d]%s: Index overrun", __LINE__, __func__);
      s_vScanDone(dir);
      return FALSE;
    }
  }
  x.bHasIndex = TRUE;
  s_vScanDone(dir);
  log_me("[%d]%s: Index created", __LINE__, __func__);
  if (x.s32IndexSize > 0) U_DATAFILEMNG_bSaveIndex();
  return TRUE;
}

// Brings the index in line with the folder by marking: all flags are cleared, each file found sets
// its own or is added, and entries still unmarked are removed at the end. It changes the existing
// tables, so the size must be valid on entry.
void U_DATAFILEMNG_vSyncIndex(void) {
  DataFileMng_IndexStruct& x = DataFileMng_Index;
  S32 before = x.s32IndexSize;
  TOLVIN_DIR* dir = FS_OpenDir(DataFileMng.cBasePath);
  if (dir == nullptr) {
    log_me("[%d]%s: Error opening data dir", __LINE__, __func__);
    return;
  }
  // Comes after the folder was opened, so a folder that cannot be read leaves the entries and
  // their flags alone.
  memset(x.u8SyncIndexTable, 0, sizeof x.u8SyncIndexTable);
  x.bIndexOverrun = FALSE;
  BOOLEAN added = FALSE;
  char name[FS_NAME_SIZE];
  for (TOLVIN_DIRENT* e = FS_ReadDir(dir); e != nullptr; e = FS_ReadDir(dir)) {
    FS_DirEnt2Name(e, name);
    size_t len = strlen(name);
    if (!U_DATAFILEMNG_bVerifyZru(name, static_cast<S16>(len > 32767 ? 32767 : len))) continue;
    U64 key = U_DATAFILEMNG_u64GetStrHash(name);
    S32 at = U_DATAFILEMNG_s32GetHash2TableIndex(key);
    if (at >= 0) {
      x.u8SyncIndexTable[at] = 1;
      continue;
    }
    log_me("[%d]%s: new file! %s, hash: %d", __LINE__, __func__, name, static_cast<int>(key));
    S32 n = x.s32IndexSize;
    if (!U_DATAFILEMNG_bLoadBBoxFromFile(name, n)) continue;
    x.u64HashIndexTable[n] = key;
    x.u8SyncIndexTable[n] = 1;
    x.s32IndexSize = ++n;
    added = TRUE;
    if (n > DATAFILEMNG_INDEX_ENTRIES - 1) {
      x.bHasIndex = TRUE;
      x.bIndexOverrun = TRUE;
      log_me("[%d]%s: Index overrun", __LINE__, __func__);
      s_vScanDone(dir);
      // Returns before the realignment: the rest of the folder has not been read, so an unset flag
      // does not yet prove that a file is gone.
      return;
    }
  }
  x.bHasIndex = TRUE;
  BOOLEAN removed = U_DATAFILEMNG_bRealignIndex();
  s_vScanDone(dir);
  log_me("[%d]%s: Index synced", __LINE__, __func__);
  // The size alone is not enough: with one log added and one removed, 10 entries go to 11 and back
  // to 10 although the contents differ.
  if (added || removed || x.s32IndexSize != before) {
    log_me("[%d]%s: Index modified", __LINE__, __func__);
    U_DATAFILEMNG_bSaveIndex();
  }
}
