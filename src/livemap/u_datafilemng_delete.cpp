// The data-file manager's deletion of recorded points inside a circle (active log, loaded
// points, dated logs), the move of the internal logs to a card and their erasure.
//
// Threads: deletion is called on the navigation task's thread through the live-mapper
// controller, whose lock the live-charting task's appending and loading also take.
#include <sys/types.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/service/log_me.h"
#include "livemap/livemap_seams.h"
#include "livemap/u_datafilemng.h"

namespace {

constexpr const char* INTERNAL_PATH = "/usr/tolvin/zrdata";
// The three conversion constants describe one sphere: DEG_PER_M is 1 / M_PER_DEG and
// HALF_CIRCUMFERENCE is 180 * M_PER_DEG. Change them together, or the box of s_vSetDeleteBox no
// longer encloses the circle that bIsWithinCursor tests.
constexpr double M_PER_DEG = 111177.4733520388;
constexpr double DEG_PER_M = 8.99462786704589e-6;
constexpr double HALF_CIRCUMFERENCE = 20011945.203366984;
constexpr double RAD_PER_DEG = 0.017453292519943295;
constexpr U32 COPY_BLOCK = 4096;

// Stores the value byte by byte, lowest first, so the log stays little-endian whatever the byte
// order of the host. The 64-bit and float writers below follow the same scheme and go through
// memcpy to get at the bit pattern.
void s_vPutU32(U8* p, U32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<U8>(v >> (8 * i));
}
double s_dGet(const U8* p) {
  U64 v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  double d;
  memcpy(&d, &v, sizeof d);
  return d;
}
void s_vPutF64(U8* p, double d) {
  U64 v;
  memcpy(&v, &d, sizeof v);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<U8>(v >> (8 * i));
}
void s_vPutF32(U8* p, float f) {
  U32 v;
  memcpy(&v, &f, sizeof v);
  s_vPutU32(p, v);
}

// The length is held at 32767 before the cast, since a longer one would turn negative as an S16.
BOOLEAN s_bIsPointLog(const char* name) {
  size_t n = strlen(name);
  return U_DATAFILEMNG_bVerifyZru(const_cast<char*>(name), static_cast<S16>(n > 32767 ? 32767 : n));
}

// The box around the circle, in the load-box fields (the next load set-up recomputes them).
void s_vSetDeleteBox(void) {
  // Needs dRadius and the cursor centre, so U_DATAFILEMNG_vSetCursor has to run first. For a
  // radius of 26 m at latitude 60 the box reaches 0.000234 degrees north and south, and 0.000468
  // degrees east and west because the cosine is 0.5.
  DataFileMng_Struct& m = DataFileMng;
  const double dLat = m.dRadius * DEG_PER_M;
  const double dLong = m.dRadius * 180.0 / (std::cos(m.dLatCursor * RAD_PER_DEG) * HALF_CIRCUMFERENCE);
  m.dLoadLatMin = m.dLatCursor - dLat;
  m.dLoadLatMax = m.dLatCursor + dLat;
  m.dLoadLongMin = m.dLongCursor - dLong;
  m.dLoadLongMax = m.dLongCursor + dLong;
}

// The names of a folder's point logs (the active log excluded).
std::vector<std::string> s_vPointLogs(const char* folder, BOOLEAN* pbOpened) {
  // The names are gathered and the folder closed before the caller acts on them, so creating,
  // renaming or removing files cannot disturb a directory walk in progress. The flag tells a
  // folder that did not open from one without logs; both give an empty list.
  std::vector<std::string> names;
  TOLVIN_DIR* dir = FS_OpenDir(folder);
  *pbOpened = dir != nullptr;
  if (dir == nullptr) return names;
  char name[FS_NAME_SIZE];
  for (TOLVIN_DIRENT* e = FS_ReadDir(dir); e != nullptr; e = FS_ReadDir(dir)) {
    FS_DirEnt2Name(e, name);
    if (s_bIsPointLog(name)) names.emplace_back(name);
  }
  FS_CloseDir(dir);
  return names;
}

BOOLEAN s_bExists(const char* path) { return FS_GetFileAttributes(path) != FS_ATTR_MISSING; }

// The first free sequence of a "YYMMDD" date in a folder ("%s%6.6s%02X.zru" not there), or -1
// when the day's 256 sequences are all taken.
S32 s_s32FreeSequence(const char* base, const char* date, S32 from) {
  char path[300];
  // A negative start counts as 0, and a start above 255 skips the loop and gives -1. Nothing is
  // put between base and date, so base has to bring its own separator. Date 240305 with sequence
  // 10 gives 2403050A.zru.
  for (S32 seq = from < 0 ? 0 : from; seq <= 0xFF; ++seq) {
    const int n = snprintf(path, sizeof path, "%s%.6s%02X.zru", base, date, static_cast<unsigned>(seq));
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) return -1;
    if (!s_bExists(path)) return seq;
  }
  return -1;
}

}  // namespace

// Sets the circle that bIsWithinCursor tests, in fields shared by the three deletion paths. A
// diameter of 10 gives radius 5 and square 25; a diameter of 80 is cut from 40 to 26, square 676.
void U_DATAFILEMNG_vSetCursor(double dLat, double dLong, double dDiameter) {
  DataFileMng_Struct& m = DataFileMng;
  m.dLatCursor = dLat;
  m.dLongCursor = dLong;
  double r = dDiameter * 0.5;
  // The comparison is negated so that a value that is not a number also ends at the limit instead
  // of passing through.
  if (!(r < DATAFILEMNG_MAX_DELETE_RADIUS)) r = DATAFILEMNG_MAX_DELETE_RADIUS;
  // With radius 0 the strict comparison in bIsWithinCursor matches no point, so a zero or negative
  // diameter deletes nothing.
  if (!(r > 0)) r = 0;
  m.dRadius = r;
  m.dSquareRadius = r * r;
  m.ddLat2m = M_PER_DEG;
  // A degree of longitude shrinks with the cosine of the latitude: at latitude 60 it is about
  // 55589 m. The factor is taken once at the centre, which is close enough over 26 m.
  m.ddLong2m = std::cos(dLat * RAD_PER_DEG) * M_PER_DEG;
}

BOOLEAN U_DATAFILEMNG_bIsWithinCursor(double dLat, double dLong) {
  const DataFileMng_Struct& m = DataFileMng;
  const double dy = (dLat - m.dLatCursor) * m.ddLat2m;
  const double dx = (dLong - m.dLongCursor) * m.ddLong2m;
  return dy * dy + dx * dx < m.dSquareRadius ? TRUE : FALSE;
}

// Removes the points from the memory arrays first and then writes the remaining ones back over the
// open file. In simulation mode, or with no active file open, the change stays in memory. Returns
// the number removed.
S32 U_DATAFILEMNG_s32DeleteDataFromActiveLog(double dLat, double dLong, double dDiameter) {
  DataFileMng_Struct& m = DataFileMng;
  log_me("[%d]%s: delete active", __LINE__, __func__);
  S32 n = m.s32ActiveLogIndex;
  if (n > DATAFILEMNG_ACTIVE_POINTS) n = DATAFILEMNG_ACTIVE_POINTS;
  if (n <= 0) return 0;
  U_DATAFILEMNG_vSetCursor(dLat, dLong, dDiameter);
  // One pass that keeps the order of the points outside (the same result as moving the later
  // points down for each point inside).
  S32 kept = 0;
  for (S32 i = 0; i < n; ++i) {
    if (U_DATAFILEMNG_bIsWithinCursor(m.dActiveLogLat[i], m.dActiveLogLong[i])) continue;
    // Until the first point inside is met, both indexes are equal and there is nothing to copy.
    // With A B C D and B inside, C moves to slot 1, D to slot 2 and kept ends at 3. The six
    // parallel arrays must move together.
    if (kept != i) {
      m.dActiveLogLat[kept] = m.dActiveLogLat[i];
      m.dActiveLogLong[kept] = m.dActiveLogLong[i];
      m.fActiveLogDpt[kept] = m.fActiveLogDpt[i];
      m.fActiveLogHardness[kept] = m.fActiveLogHardness[i];
      m.fActiveLogWeed[kept] = m.fActiveLogWeed[i];
      m.u32ActiveLogTimeStampms[kept] = m.u32ActiveLogTimeStampms[i];
    }
    ++kept;
  }
  const S32 deleted = n - kept;
  m.s32ActiveLogIndex = kept;
  if (deleted > 0 && !U_DATAFILEMNG_bGetSimulationMode() && m.fpActiveLogFile != nullptr) {
    FILE* fp = m.fpActiveLogFile;
    // The header stays where it is; the records are written again from byte 64 on, in the field
    // order tick, hardness, vegetation after the depth.
    BOOLEAN ok = fseek(fp, static_cast<long>(DATAFILEMNG_HEADER_BYTES), SEEK_SET) == 0;
    U8 b[DATAFILEMNG_POINT_BYTES];
    for (S32 i = 0; ok && i < kept; ++i) {
      s_vPutF64(b, m.dActiveLogLat[i]);
      s_vPutF64(b + 8, m.dActiveLogLong[i]);
      s_vPutF32(b + 16, m.fActiveLogDpt[i]);
      s_vPutU32(b + 20, m.u32ActiveLogTimeStampms[i]);
      s_vPutF32(b + 24, m.fActiveLogHardness[i]);
      s_vPutF32(b + 28, m.fActiveLogWeed[i]);
      ok = fwrite(b, 1, sizeof b, fp) == sizeof b;
    }
    // The flush must come before the cut: ftruncate works on the descriptor, and bytes still in
    // the stream's buffer would be written afterwards. The call stands left of ok so that it runs
    // even after a failed write.
    ok = fflush(fp) == 0 && ok;
    // Cuts off the old records behind the kept ones. With 100 points kept the file ends at 64 +
    // 100 * 32 = 3264 bytes.
    const off_t end = static_cast<off_t>(DATAFILEMNG_HEADER_BYTES) + static_cast<off_t>(kept) * DATAFILEMNG_POINT_BYTES;
    ok = ftruncate(fileno(fp), end) == 0 && ok;
    // Leaves the stream at the end of the file, so that further writing goes behind the last
    // record.
    fseek(fp, 0, SEEK_END);
    if (!ok) log_me("[%d]%s: rewriting the active log failed", __LINE__, __func__);
    log_me("[%d]%s: delete from active log, nos: %d", __LINE__, __func__, static_cast<int>(deleted));
  }
  return deleted;
}

// Works on the loaded points in memory and touches no file. Returns the number removed, which
// s32DeleteData uses to decide whether the dated logs need searching.
S32 U_DATAFILEMNG_s32DeleteDataFromAddData(double dLat, double dLong, double dDiameter) {
  DataFileMng_Struct& m = DataFileMng;
  log_me("[%d]%s: delete add", __LINE__, __func__);
  S32 total = m.s32AddIndex;
  if (total > DATAFILEMNG_ADD_POINTS) total = DATAFILEMNG_ADD_POINTS;
  if (total <= 0) return 0;
  U_DATAFILEMNG_vSetCursor(dLat, dLong, dDiameter);
  // Only the own logs' range: community points before it and shoreline points after it stay.
  S32 first = m.s32AddDataPointsFromSocial, end = m.s32AddDataPointsFromFileBeforeSD;
  if (first < 0) first = 0;
  if (end > total) end = total;
  if (first >= end) {
    log_me("[%d]%s: deleted in add array: %d", __LINE__, __func__, 0);
    return 0;
  }
  S32 kept = first;
  // The loop runs to the total and not to the end of the own logs, so the shoreline points behind
  // them slide down and close the gap. The test on end keeps them from being deleted.
  for (S32 i = first; i < total; ++i) {
    if (i < end && U_DATAFILEMNG_bIsWithinCursor(m.dAddLat[i], m.dAddLong[i])) continue;
    if (kept != i) {
      m.dAddLat[kept] = m.dAddLat[i];
      m.dAddLong[kept] = m.dAddLong[i];
      m.fAddDpt[kept] = m.fAddDpt[i];
      m.fAddBT[kept] = m.fAddBT[i];
    }
    ++kept;
  }
  const S32 deleted = total - kept;
  // Both marks behind the deleted points move down by the same amount. With 10 community points,
  // the own logs ending at 50, a total of 70 and 5 deleted, the total becomes 65 and the own logs
  // end at 45; the community count stays 10.
  m.s32AddIndex = total - deleted;
  m.s32AddDataPointsFromFileBeforeSD = end - deleted;
  log_me("[%d]%s: deleted in add array: %d", __LINE__, __func__, static_cast<int>(deleted));
  return deleted;
}

// Deletes from the active log, then from the loaded points, then from the dated logs on disk. The
// result counts points removed from memory; what goes from the files is logged but not added.
S32 U_DATAFILEMNG_s32DeleteData(double dLat, double dLong, double dDiameter) {
  DataFileMng_Struct& m = DataFileMng;
  const S32 active = U_DATAFILEMNG_s32DeleteDataFromActiveLog(dLat, dLong, dDiameter);
  const S32 added = U_DATAFILEMNG_s32DeleteDataFromAddData(dLat, dLong, dDiameter);
  // The dated logs are searched when at least one loaded point went. Simulated points have no file
  // behind them, so simulation mode ends here too.
  if (U_DATAFILEMNG_bGetSimulationMode() || added <= 0) return active + added;
  U_DATAFILEMNG_vSetCursor(dLat, dLong, dDiameter);
  // Overwrites the load box, which s32DeleteDataFromFile then compares with each header's box.
  s_vSetDeleteBox();
  BOOLEAN opened = FALSE;
  std::vector<std::string> names = s_vPointLogs(m.cBasePath, &opened);
  if (!opened) {
    log_me("[%d]%s: error opening data dir", __LINE__, __func__);
    return active;
  }
  const DataFileMng_IndexStruct& x = DataFileMng_Index;
  // The index serves as a filter that saves opening files. Without a usable one, the logs are all
  // opened and their own headers decide.
  const BOOLEAN indexed = !x.bIndexOverrun && x.s32IndexSize > 0;
  for (std::string& name : names) {
    if (indexed) {
      S32 at = U_DATAFILEMNG_s32GetHash2TableIndex(U_DATAFILEMNG_u64GetStrHash(name.data()));
      if (at < 0 || !U_DATAFILEMNG_bVerifyIndexBBox(at)) continue;
    }
    U_DATAFILEMNG_s32DeleteDataFromFile(name.data());
  }
  return active + added;
}

// Reads the log twice: first to find out whether a point lies inside the circle, then to collect
// the points that stay. The caller must have set the cursor and the delete box. Returns 0 when the
// log is left unchanged.
S32 U_DATAFILEMNG_s32DeleteDataFromFile(char* cPath) {
  DataFileMng_Struct& m = DataFileMng;
  char path[300];
  const int len = snprintf(path, sizeof path, "%s%s", m.cBasePath, cPath);
  // The 4 extra characters are for the ".tmp" added to this path later.
  if (len < 0 || static_cast<size_t>(len) + 4 >= sizeof path) return 0;
  log_me("[%d]%s: checking in file: %s", __LINE__, __func__, path);
  FILE* fp = HOSTFS_fopen(path, "rb");
  if (fp == nullptr) return 0;
  // Closes the log on each of the many returns below. It also stays open across the rename, which
  // does not disturb the renaming on a POSIX file system.
  struct Closer {
    FILE* fp;
    ~Closer() { fclose(fp); }
  } closer{fp};
  long size = -1;
  if (fseek(fp, 0, SEEK_END) == 0) size = ftell(fp);
  fseek(fp, 0, SEEK_SET);
  // Also catches the -1 left by a failed seek.
  if (size < static_cast<long>(DATAFILEMNG_HEADER_V10_BYTES)) return 0;
  U8 header[DATAFILEMNG_HEADER_V10_BYTES];
  U8 sub[8] = {0};
  if (fread(header, 1, sizeof header, fp) != sizeof header) return 0;
  DATAFILEMNG_HEADER h;
  U_DATAFILEMNG_vDecodeHeader(header, nullptr, &h);
  if (h.u32Version != 10 && h.u32Version != 11) return 0;
  // The same age test as in U_DATAFILEMNG_bLoadAddDataFromFile, which blanks the depths of such
  // logs; they are not changed by a deletion either.
  if (h.u32TimeStamp < m.u32ConditionalLoadTs && m.s32InUseDataMode != SOUNDMESH_DATA_USE_MODE_LOCAL) return 0;
  if (!U_DATAFILEMNG_bHeaderValid(&h)) return 0;
  U32 bytesPerPoint = 20;
  U32 headerBytes = DATAFILEMNG_HEADER_V10_BYTES;
  if (h.u32Version == 11) {
    if (fread(sub, 1, sizeof sub, fp) != sizeof sub) return 0;
    // Five 4-byte units hold latitude, longitude and depth, and each set bit adds one. Fields 0x07
    // give (3 + 5) * 4 = 32 bytes; all eight bits give 52, the size of the point buffer below.
    bytesPerPoint = (static_cast<U32>(__builtin_popcount(sub[3])) + 5) * 4;
    headerBytes = DATAFILEMNG_HEADER_BYTES;
  }
  // The boxes must truly overlap; two that merely share an edge count as apart.
  if (!(h.dLatMax > m.dLoadLatMin && h.dLatMin < m.dLoadLatMax && h.dLongMax > m.dLoadLongMin &&
        h.dLongMin < m.dLoadLongMax))
    return 0;
  log_me("[%d]%s: points in file: %d", __LINE__, __func__, static_cast<int>(h.u32Points));
  // The header's count, held to the points the file holds; a log beyond the largest a log can
  // hold is left as it is.
  U64 count = h.u32Points;
  // A partial record at the end is not counted. A version 11 log of 3270 bytes with 32-byte points
  // has room for 3206 / 32 = 100, so a header count of 120 is cut to 100.
  const U64 room = static_cast<U64>(size) > headerBytes ? (static_cast<U64>(size) - headerBytes) / bytesPerPoint : 0;
  if (count > room) count = room;
  if (count > static_cast<U64>(DATAFILEMNG_ACTIVE_POINTS)) {
    log_me("[%d]%s: %s holds %llu points, left unchanged", __LINE__, __func__, path,
           static_cast<unsigned long long>(count));
    return 0;
  }
  U8 point[52];
  BOOLEAN any = FALSE;
  // Stops at the first hit. A log without one is left after this pass, with no buffer allocated
  // and nothing written.
  for (U64 i = 0; i < count && !any; ++i) {
    if (fread(point, 1, bytesPerPoint, fp) != bytesPerPoint) return 0;
    any = U_DATAFILEMNG_bIsWithinCursor(s_dGet(point), s_dGet(point + 8));
  }
  if (!any) return 0;
  log_me("[%d]%s: deleting in file: %s", __LINE__, __func__, path);
  if (fseek(fp, static_cast<long>(headerBytes), SEEK_SET) != 0) return 0;
  // The limit above keeps this to 36000 * 52 = 1872000 bytes at most. The nothrow form gives null
  // on failure, so the log can be left as it is.
  std::unique_ptr<U8[]> buffer(new (std::nothrow) U8[count * bytesPerPoint]);
  if (!buffer) {
    log_me("[%d]%s: no memory for %s, left unchanged", __LINE__, __func__, path);
    return 0;
  }
  U64 kept = 0;
  for (U64 i = 0; i < count; ++i) {
    // Each record is read into the slot behind the last kept one. When it lies inside the circle,
    // kept does not advance and the next read overwrites it.
    U8* p = buffer.get() + kept * bytesPerPoint;
    if (fread(p, 1, bytesPerPoint, fp) != bytesPerPoint) {
      log_me("[%d]%s: short read in %s, left unchanged", __LINE__, __func__, path);
      return 0;
    }
    if (!U_DATAFILEMNG_bIsWithinCursor(s_dGet(p), s_dGet(p + 8))) ++kept;
  }
  const S32 deleted = static_cast<S32>(count - kept);
  log_me("[%d]%s: deleted points in file: %d", __LINE__, __func__, static_cast<int>(deleted));
  if (deleted <= 0) return 0;
  // The kept points go to "NAME.tmp", which replaces the log only when every byte was written;
  // the log's own sub-header (water type, sample fields, gain) is kept.
  char tmp[310];
  snprintf(tmp, sizeof tmp, "%s.tmp", path);
  FILE* out = HOSTFS_fopen(tmp, "wb");
  if (out == nullptr) {
    log_me("[%d]%s: cannot create %s, log left unchanged", __LINE__, __func__, tmp);
    return 0;
  }
  // Just the point count changes. The box stays as read, perhaps wider than the remaining points,
  // and the checksum still holds because it is formed from the time stamp and the box.
  s_vPutU32(header + 52, static_cast<U32>(kept));
  BOOLEAN ok = fwrite(header, 1, sizeof header, out) == sizeof header;
  if (h.u32Version == 11) ok = ok && fwrite(sub, 1, sizeof sub, out) == sizeof sub;
  ok = ok && (kept == 0 || fwrite(buffer.get(), 1, kept * bytesPerPoint, out) == kept * bytesPerPoint);
  ok = fflush(out) == 0 && ok;
  // The close runs whatever happened before, and its result counts: buffered data may fail to
  // reach the disk as late as this.
  ok = fclose(out) == 0 && ok;
  if (ok) ok = HOSTFS_rename(tmp, path) == 0;
  if (!ok) {
    HOSTFS_unlink(tmp);
    log_me("[%d]%s: rewriting %s failed, log left unchanged", __LINE__, __func__, path);
    return 0;
  }
  LS_sync();
  return deleted;
}

// Moves rather than copies: the source is removed once the new file has been written and closed
// without error. An existing target is emptied on opening, so the caller has to pick a free name.
BOOLEAN U_DATAFILEMNG_bFileCopy(char* cOldFile, char* cNewFile) {
  FILE* in = HOSTFS_fopen(cOldFile, "rb");
  if (in == nullptr) return FALSE;
  FILE* out = HOSTFS_fopen(cNewFile, "wb");
  if (out == nullptr) {
    fclose(in);
    return FALSE;
  }
  std::vector<U8> block(COPY_BLOCK);
  BOOLEAN ok = TRUE;
  for (;;) {
    const size_t got = fread(block.data(), 1, block.size(), in);
    if (got > 0) {
      if (fwrite(block.data(), 1, got, out) != got) {
        log_me("[%d]%s: write to new file failed", __LINE__, __func__);
        ok = FALSE;
        break;
      }
      log_me("[%d]%s: wrote %d bytes", __LINE__, __func__, static_cast<int>(got));
    }
    // A short block means the end of the file or a read error, and ferror tells them apart. A file
    // of 10000 bytes comes as 4096, 4096 and 1808; one of 8192 ends with a block of 0.
    if (got < block.size()) {
      if (ferror(in)) ok = FALSE;
      break;
    }
  }
  ok = fflush(out) == 0 && ok;
  ok = fclose(out) == 0 && ok;
  fclose(in);
  if (!ok) {
    // A partial copy is never left on the card; the source stays for the next move.
    HOSTFS_unlink(cNewFile);
    return FALSE;
  }
  FS_Remove(cOldFile);
  return TRUE;
}

// Moves the internal logs one by one. A log that finds no name or fails to copy stays in the
// internal folder, and the loop goes on with the next.
void U_DATAFILEMNG_vMoveFilesToMMC(void) {
  if (U_DATAFILEMNG_bGetSimulationMode()) return;
  DataFileMng_Struct& m = DataFileMng;
  // Only onto a card: the internal folder is never its own destination.
  if (strncmp(m.cBasePath, "/mnt/mmc", 8) != 0) return;
  BOOLEAN opened = FALSE;
  std::vector<std::string> names = s_vPointLogs(INTERNAL_PATH, &opened);
  if (!opened) return;
  char today[7];
  U_DATAFILEMNG_vDateText(LIVEMAP_u32Seconds(), today);
  BOOLEAN moved = FALSE;
  for (const std::string& name : names) {
    char src[300], dst[300];
    // A name that does not fit the paths would name another file: that log stays.
    const int ns = snprintf(src, sizeof src, "%s/%s", INTERNAL_PATH, name.c_str());
    if (ns < 0 || static_cast<size_t>(ns) >= sizeof src) continue;
    // Today's logs take the card's next sequences; older ones keep their names unless the card
    // already holds that name, when they take the next free sequence of their date.
    const BOOLEAN isToday = strncmp(name.c_str(), today, 6) == 0;
    if (isToday) {
      const S32 seq = s_s32FreeSequence(m.cBasePath, today, U_DATAFILEMNG_s32GetNextSequence());
      if (seq < 0) {
        log_me("[%d]%s: no free sequence today for %s, log kept", __LINE__, __func__, name.c_str());
        continue;
      }
      const int n = snprintf(dst, sizeof dst, "%s%s%02X.zru", m.cBasePath, today, static_cast<unsigned>(seq));
      if (n < 0 || static_cast<size_t>(n) >= sizeof dst) continue;
      // The sequence advances before the copy, so a failed copy leaves a gap in the numbers. If
      // the next sequence is 3 and 03 is taken on the card, the log becomes 04 and the next
      // sequence 5.
      U_DATAFILEMNG_vSetNextSequence(seq + 1);
    } else {
      const int n = snprintf(dst, sizeof dst, "%s%s", m.cBasePath, name.c_str());
      if (n < 0 || static_cast<size_t>(n) >= sizeof dst) continue;
      if (s_bExists(dst)) {
        // Twelve characters are six of date, two hex digits and ".zru". A name of another length
        // has no date to build a new name from, so it stays.
        const S32 seq = name.size() == 12 ? s_s32FreeSequence(m.cBasePath, name.c_str(), 0) : -1;
        if (seq < 0) {
          log_me("[%d]%s: %s exists on the card and no free name, log kept", __LINE__, __func__, dst);
          continue;
        }
        const int k =
            snprintf(dst, sizeof dst, "%s%.6s%02X.zru", m.cBasePath, name.c_str(), static_cast<unsigned>(seq));
        if (k < 0 || static_cast<size_t>(k) >= sizeof dst) continue;
      }
    }
    log_me("[%d]%s: copy %s to %s", __LINE__, __func__, src, dst);
    if (U_DATAFILEMNG_bFileCopy(src, dst)) moved = TRUE;
  }
  // The next U_DATAFILEMNG_bLoadAddData_Setup sees this flag and brings a present index up to date
  // with the new files.
  if (moved) DataFileMng_Index.bIndexSyncRequired = TRUE;
  log_me("[%d]%s: s_s32NextSequence = %d", __LINE__, __func__, static_cast<int>(U_DATAFILEMNG_s32GetNextSequence()));
}

// Does nothing in simulation mode. A folder that does not open gives an empty list, so the loop
// has no work.
void U_DATAFILEMNG_vRemoveAllInternalFiles(void) {
  if (U_DATAFILEMNG_bGetSimulationMode()) return;
  BOOLEAN opened = FALSE;
  std::vector<std::string> names = s_vPointLogs(INTERNAL_PATH, &opened);
  for (const std::string& name : names) {
    char path[300];
    const int n = snprintf(path, sizeof path, "%s/%s", INTERNAL_PATH, name.c_str());
    // A cut-off path could name another file, so such a log is passed over.
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) continue;
    log_me("[%d]%s: deleting %s", __LINE__, __func__, path);
    FS_Remove(path);
  }
}
