// Loading a fishing-area lake: from a card into the internal cache, and from the cache into the
// engine.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "board/host/hostfs.h"
#include "fishing/sfs_engine.h"

namespace {

// Brings a lake from a card into the cache folder and from there into the engine's fields.
// bLoadLake checks the archive and grid headers, inflates the cells into a staging file, renames
// it, removes the other lakes and writes the side files. It ends, as a failed load does through
// bFailLoad, in vLoadLakeFromInternal, which takes the lake it finds in the cache and sets
// m_bLakeLoaded after its checks pass. The two buffers here are shared by unpacking and copying,
// so those steps must not run at the same time.
constexpr size_t CHUNK = 16384;
unsigned char in[CHUNK];
unsigned char out[CHUNK];

// Bounded path formatting; false when the path does not fit.
bool makePath(char (&buffer)[SFS_PATH_BYTES], const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return n >= 0 && static_cast<size_t>(n) < sizeof buffer;
}

// Null gives an empty name, and a longer one is cut to 127 bytes. Clearing the array first keeps
// the result terminated.
void copyName(char (&dest)[128], const char* src) {
  const size_t n = src != nullptr ? strnlen(src, sizeof dest - 1) : 0;
  std::memset(dest, 0, sizeof dest);
  if (n > 0) std::memcpy(dest, src, n);
}

// Free bytes on the file system that holds a unit path (the largest value when unknown).
U64 freeBytes(const char* pcPath) {
  struct statvfs st {};
  if (HOSTFS_statvfs(pcPath, &st) != 0) return ~0ull;
  // Counts the blocks open to ordinary users, in fragment-size units, or in block-size units if
  // the file system reports no fragment size.
  return static_cast<U64>(st.f_bavail) * static_cast<U64>(st.f_frsize != 0 ? st.f_frsize : st.f_bsize);
}

// Leaves the file at its start, ready for reading. A negative result means that the length is
// unknown.
long fileLength(FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long n = std::ftell(f);
  std::rewind(f);
  return n;
}

// Removes a cache folder's files and the folder.
void removeFolder(const char* pcFolder) {
  DIR* d = HOSTFS_opendir(pcFolder);
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    char path[SFS_PATH_BYTES];
    if (!makePath(path, "%s/%s", pcFolder, e->d_name)) continue;
    std::printf("[%d]%s: deleting %s\n", __LINE__, __func__, path);
    HOSTFS_unlink(path);
  }
  closedir(d);
  std::printf("[%d]%s: deleting %s\n", __LINE__, __func__, pcFolder);
  HOSTFS_rmdir(pcFolder);
}

}  // namespace

BOOLEAN CFishSearch::bIfFileExist(const char* pFilePath) {
  struct stat st {};
  return HOSTFS_stat(pFilePath, &st) == 0 ? TRUE : FALSE;
}

// Inflates the zlib stream at the current position of source into dest, writing at most u64Limit
// bytes. Returns Z_OK only when the stream reached its end; read, write, space and limit failures
// give Z_ERRNO. Both files stay open for the caller to close.
int CFishSearch::s32DecodeLakeFile(FILE* source, FILE* dest, U64 u64Limit) {
  z_stream strm{};
  int ret = inflateInit(&strm);
  if (ret != Z_OK) return ret;
  m_LoadingTimeinMs = s32Elapsed();
  U64 u64Read = 0, u64Written = 0;
  U64 u64FreeCheck = 0;
  do {
    strm.avail_in = static_cast<uInt>(std::fread(in, 1, CHUNK, source));
    if (std::ferror(source)) {
      inflateEnd(&strm);
      return Z_ERRNO;
    }
    // The input ran out before the stream ended. ret is then not Z_STREAM_END, so a truncated or
    // empty archive ends as Z_DATA_ERROR below.
    if (strm.avail_in == 0) break;
    u64Read += strm.avail_in;
    // During unpacking m_u32TotalPoints holds the compressed size in bytes, which bLoadLake puts
    // there. With 200000 bytes read of 800000 the progress is 25 percent.
    if (m_u32TotalPoints != 0) {
      const double percent = static_cast<double>(u64Read) / m_u32TotalPoints * 100.0;
      m_LoadingPercentage = static_cast<int>(std::clamp(percent, 0.0, 100.0));
    }
    strm.next_in = in;
    // One input chunk can inflate to many output chunks. A full output buffer means that more may
    // be waiting, so inflate runs again before new input is read.
    do {
      strm.avail_out = CHUNK;
      strm.next_out = out;
      ret = inflate(&strm, Z_NO_FLUSH);
      // Z_BUF_ERROR is not in this list: it only says that no progress was possible, as when the
      // last output filled the buffer exactly, and the next input chunk continues the stream.
      if (ret == Z_STREAM_ERROR || ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR) {
        inflateEnd(&strm);
        return ret == Z_MEM_ERROR ? Z_MEM_ERROR : Z_DATA_ERROR;
      }
      size_t have = CHUNK - strm.avail_out;
      // The cell file stops at its bound: what fits is written, then the load fails.
      const bool bPast = u64Written + have > u64Limit;
      // With a limit of 20000 and 16384 bytes written, a further full chunk is cut to 3616 bytes.
      if (bPast) have = static_cast<size_t>(u64Limit - u64Written);
      // The free space is looked at every megabyte or so.
      if (u64Written + have >= u64FreeCheck) {
        if (freeBytes(pcLakePathOnUnit) < SFS_MIN_FREE_BYTES + have) {
          std::puts("not enough room to unpack the lake");
          inflateEnd(&strm);
          return Z_ERRNO;
        }
        // The next check comes after about half the reserve has been written. The first comes at
        // once, because the mark starts at 0.
        u64FreeCheck = u64Written + have + (SFS_MIN_FREE_BYTES / 2);
      }
      if (std::fwrite(out, 1, have, dest) != have || std::ferror(dest)) {
        std::puts("something wrong during write file");
        inflateEnd(&strm);
        return Z_ERRNO;
      }
      u64Written += have;
      if (bPast) {
        std::printf("lake archive inflates past %llu bytes\n", static_cast<unsigned long long>(u64Limit));
        inflateEnd(&strm);
        return Z_ERRNO;
      }
    } while (strm.avail_out == 0);
    if (ret != Z_STREAM_END) m_LoadingTimeinMs = s32Elapsed();
  } while (ret != Z_STREAM_END);
  inflateEnd(&strm);
  std::printf("ret %d\n", ret == Z_STREAM_END ? 1 : ret);
  return ret == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
}

// Empties the cache folder except for the entry named pcKeep; null keeps nothing. The names are
// collected before anything is deleted, so the directory is not changed while it is being read.
// One call handles up to 64 entries.
void CFishSearch::vDeleteOldLakeDirectory(const char* pcKeep) {
  DIR* d = HOSTFS_opendir(pcLakePathOnUnit);
  if (d == nullptr) return;
  char names[64][128];
  int count = 0;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (pcKeep != nullptr && std::strcmp(e->d_name, pcKeep) == 0) continue;
    if (count < 64) copyName(names[count++], e->d_name);
  }
  closedir(d);
  for (int i = 0; i < count; ++i) {
    char folder[SFS_PATH_BYTES];
    if (!makePath(folder, "%s/%s", pcLakePathOnUnit, names[i])) continue;
    struct stat st {};
    if (HOSTFS_stat(folder, &st) == 0 && S_ISDIR(st.st_mode))
      removeFolder(folder);
    else
      HOSTFS_unlink(folder);  // a stray file would be taken for the lake
  }
}

// Copies one side file between folders of the current lake's name. It reports no result: a source
// that is missing or over SFS_FILE_LIMIT is skipped before the target is opened, so an existing
// target is not emptied.
void CFishSearch::vCopyFile(const char* pSourcePath, const char* pTargetPath, const char* pFileName) {
  char source[SFS_PATH_BYTES], target[SFS_PATH_BYTES];
  if (!makePath(source, "%s/%s/%s", pSourcePath, m_pcCurrentLakePathName, pFileName) ||
      !makePath(target, "%s/%s/%s", pTargetPath, m_pcCurrentLakePathName, pFileName))
    return;
  std::printf("cOriginalFilePath %s, %s, size %d\n", source, target, 0);
  FILE* src = HOSTFS_fopen(source, "rb");
  if (src == nullptr) return;
  const long length = fileLength(src);
  if (length < 0 || length > SFS_FILE_LIMIT) {
    std::fclose(src);
    return;
  }
  FILE* dst = HOSTFS_fopen(target, "wb");
  if (dst == nullptr) {
    std::fclose(src);
    return;
  }
  size_t n;
  while ((n = std::fread(in, 1, sizeof in, src)) > 0) {
    if (std::fwrite(in, 1, n, dst) != n) break;
  }
  std::fclose(src);
  std::fclose(dst);
}

// Stores m_singleLakeInfo in the byte form that bReadLakeInfo expects. The lake's cache folder
// must exist and the fields must be filled in before the call.
void CFishSearch::vWriteLakeInfo() {
  char path[SFS_PATH_BYTES];
  if (!makePath(path, "%s/%s/%s", pcLakePathOnUnit, m_pcCurrentLakePathName, pcLakeInfoFileName)) return;
  FILE* f = HOSTFS_fopen(path, "wb");
  if (f == nullptr) return;
  U8 bytes[SFS_LAKE_INFO_BYTES];
  SFS_vWriteLakeInfo(m_singleLakeInfo, bytes);
  std::fwrite(bytes, 1, sizeof bytes, f);
  std::fclose(f);
}

BOOLEAN CFishSearch::bReadLakeInfo(const char* pcPath) {
  FILE* f = HOSTFS_fopen(pcPath, "rb");
  if (f == nullptr) return FALSE;
  U8 bytes[SFS_LAKE_INFO_BYTES] = {};
  const size_t n = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  // Cleared before the size check, so a short file leaves an empty record and not the previous
  // lake's values.
  std::memset(&m_singleLakeInfo, 0, sizeof m_singleLakeInfo);
  if (n != sizeof bytes) return FALSE;
  SFS_vReadLakeInfo(bytes, &m_singleLakeInfo);
  return TRUE;
}

// Only ever raises m_s32MaxDepth, so the value must have been reset before the scan. An incomplete
// record at the end of the file is ignored.
void CFishSearch::vScanMaxDepth(const char* pcCellFile) {
  FILE* f = HOSTFS_fopen(pcCellFile, "rb");
  if (f == nullptr) return;
  U8 bytes[SFS_CELL_BYTES];
  bool bAfterEscape = false;
  while (std::fread(bytes, 1, sizeof bytes, f) == sizeof bytes) {
    CSfsData cell;
    SFS_vReadCell(bytes, &cell);
    // The record after an escape is a data record whatever its delta.
    if (cell.delta == SFS_ESCAPE_DELTA && !bAfterEscape) {
      // The escape record itself carries no depth to compare. Of two escape values in a row, the
      // first is skipped and the second is read as data.
      bAfterEscape = true;
      continue;
    }
    bAfterEscape = false;
    if (cell.depth > m_s32MaxDepth) m_s32MaxDepth = cell.depth;
  }
  std::fclose(f);
  std::printf("max depth of this lake: %d\n", m_s32MaxDepth.load());
}

// A card load that failed: the new folder's partial files go, and the lake the cache held is
// loaded again.
BOOLEAN CFishSearch::bFailLoad(const char* pcNewFolder, bool bRemoveFolder) {
  // The folder is removed only when this load created it. An existing folder may be the cached
  // lake that is about to be loaded again.
  if (pcNewFolder != nullptr && bRemoveFolder) removeFolder(pcNewFolder);
  vLoadLakeFromInternal();
  return FALSE;
}

// The cached lake's files stay untouched until the archive has been unpacked whole, so the
// failures before that point can fall back on them. The card must hold the archive and a matching
// grid header under path/lake; pLakeName is only the display name and may be null.
BOOLEAN CFishSearch::bLoadLake(const char* path, const char* lake, const char* pLakeName) {
  if (path == nullptr || lake == nullptr) return FALSE;
  m_LoadingTimeStartinMs = static_cast<int>(SFS_u32Millis());
  m_LoadingTimeinMs = m_SearchTimeinMs = 0;
  m_LoadingPercentage = m_SearchPercentage = 0;
  // Each load takes a new number, even one that fails later.
  ++m_s32SfsSearchSeqNo;
  vResetLake();
  std::printf("bLoadLake %s, %s, %s\n", path, lake, pLakeName != nullptr ? pLakeName : "");
  copyName(m_pcCurrentLakePathName, lake);
  copyName(m_pcCurrentLakeName, pLakeName);

  // The folder name must be a plain name: it names a folder of the cache.
  if (m_pcCurrentLakePathName[0] == '\0' || std::strchr(m_pcCurrentLakePathName, '/') != nullptr ||
      std::strcmp(m_pcCurrentLakePathName, ".") == 0 || std::strcmp(m_pcCurrentLakePathName, "..") == 0)
    return bFailLoad(nullptr, false);

  char archive[SFS_PATH_BYTES];
  if (!makePath(archive, "%s/%s/data.qb", path, m_pcCurrentLakePathName)) return bFailLoad(nullptr, false);
  FILE* source = HOSTFS_fopen(archive, "rb");
  if (source == nullptr) return bFailLoad(nullptr, false);

  U8 headerBytes[SFS_OUTPUT_HEADER_BYTES];
  COutputHeader header{};
  // The header must be complete before it is decoded. The sizes it gives are needed for the grid
  // comparison and for the limit of the unpacked data.
  if (std::fread(headerBytes, 1, sizeof headerBytes, source) != sizeof headerBytes) {
    std::fclose(source);
    return bFailLoad(nullptr, false);
  }
  SFS_vReadOutputHeader(headerBytes, &header);
  if (header.width <= 0 || header.height <= 0) {
    std::printf("lake archive of %d x %d refused\n", header.width, header.height);
    std::fclose(source);
    return bFailLoad(nullptr, false);
  }
  m_u32Width = static_cast<U32>(static_cast<S32>(header.width));
  m_u32Height = static_cast<U32>(static_cast<S32>(header.height));

  char gridPath[SFS_PATH_BYTES];
  CReadGridFile reader;
  CReadGridFile::Lake_Data grid{};
  // Both headers must agree on the size: rows with height, columns with width. Otherwise nothing
  // is written to the cache.
  if (!makePath(gridPath, "%s/%s/%s", path, m_pcCurrentLakePathName, pcLakeGridFileName) ||
      !reader.bGetLakeDataFromGrid(gridPath, grid) || grid.iNumberRows != static_cast<int>(m_u32Height) ||
      grid.iNumberCols != static_cast<int>(m_u32Width)) {
    std::fclose(source);
    return bFailLoad(nullptr, false);
  }
  vSetCorners(grid);

  // The archive inflates into the new lake's folder first; the cache's other lakes go only once
  // it inflated whole.
  HOSTFS_mkdir(pcLakePathOnUnit, 0777);
  char folder[SFS_PATH_BYTES], cellFile[SFS_PATH_BYTES], staging[SFS_PATH_BYTES];
  if (!makePath(folder, "%s/%s", pcLakePathOnUnit, m_pcCurrentLakePathName) ||
      !makePath(cellFile, "%s/%s.dec", folder, m_pcCurrentLakePathName) ||
      !makePath(staging, "%s/%s.dec.new", folder, m_pcCurrentLakePathName)) {
    std::fclose(source);
    return bFailLoad(nullptr, false);
  }
  // Must be asked before the mkdir, since the answer decides whether a failure may remove the
  // whole folder or only the staging file.
  const bool bNewFolder = !bIfFileExist(folder);
  if (bNewFolder) HOSTFS_mkdir(folder, 0777);
  // Unpacking goes to a separate file, so a cell file already present for the same lake stays
  // usable until the rename.
  FILE* dest = HOSTFS_fopen(staging, "wb");
  if (dest == nullptr) {
    std::fclose(source);
    return bFailLoad(folder, bNewFolder);
  }
  // The zlib stream starts directly after the header.
  std::fseek(source, static_cast<long>(SFS_OUTPUT_HEADER_BYTES), SEEK_SET);
  // Holds the compressed size for the progress display only while unpacking. The real number of
  // records replaces it after the rename.
  m_u32TotalPoints = header.compress_filesize;
  const U64 cells = static_cast<U64>(m_u32Width) * m_u32Height;
  // One record per cell plus an allowance for extra records: 1000 x 1000 cells give 1000000 + 15 +
  // 1 = 1000016 records. The product is formed in 64 bits so that it does not wrap.
  const U64 limit = SFS_CELL_BYTES * (cells + cells / 65535 + 1);
  const int decoded = s32DecodeLakeFile(source, dest, limit);
  std::fclose(source);
  // Closing writes out buffered data and can fail even when the writes succeeded, so its result
  // counts as part of the unpacking.
  const bool bClosed = std::fclose(dest) == 0;
  if (decoded != Z_OK || !bClosed) {
    std::printf("lake archive %s not unpacked (%d)\n", archive, decoded);
    if (!bNewFolder) HOSTFS_unlink(staging);
    return bFailLoad(folder, bNewFolder);
  }
  if (HOSTFS_rename(staging, cellFile) != 0) {
    if (!bNewFolder) HOSTFS_unlink(staging);
    return bFailLoad(folder, bNewFolder);
  }
  // Must follow the rename, since the old lakes are the fallback until then. It must also come
  // before the internal load, which takes the first entry it finds in the cache.
  vDeleteOldLakeDirectory(m_pcCurrentLakePathName);
  m_LoadingPercentage = 100;

  struct stat st {};
  // Counts the stored records, escape records included. The internal load compares this count with
  // the file length again.
  m_u32TotalPoints = HOSTFS_stat(cellFile, &st) == 0 ? static_cast<U32>(st.st_size / SFS_CELL_BYTES) : 0;
  vScanMaxDepth(cellFile);

  vCopyFile(path, pcLakePathOnUnit, pcLakeGridFileName);
  vCopyFile(path, pcLakePathOnUnit, pcLakeXmlFileName);
  vCopyFile(path, pcLakePathOnUnit, pcLakeBmpFileName);
  vCopyFile(path, pcLakePathOnUnit, pcLakePngFileName);

  std::memset(&m_singleLakeInfo, 0, sizeof m_singleLakeInfo);
  m_singleLakeInfo.s32TotalPoints = static_cast<S32>(m_u32TotalPoints);
  m_singleLakeInfo.s32MaxDepth = m_s32MaxDepth;
  m_singleLakeInfo.s32Height = static_cast<S32>(m_u32Height);
  m_singleLakeInfo.s32Width = static_cast<S32>(m_u32Width);
  copyName(m_singleLakeInfo.cLakeName, m_pcCurrentLakeName);
  // Has to come before the internal load, which requires this file and checks its sizes and record
  // count.
  vWriteLakeInfo();

  vLoadLakeFromInternal();
  // Set again after the internal load so that the time covers the whole operation.
  m_LoadingTimeinMs = s32Elapsed();
  std::printf("decompress finished, used time %d\n", m_LoadingTimeinMs.load());
  return TRUE;
}

// Returns no result; m_bLakeLoaded is set only near the end, after the checks. It relies on the
// cache alone, so it serves after a card load as well as after a failed one.
void CFishSearch::vLoadLakeFromInternal() {
  for (int i = 0; i < 2; ++i) std::puts("***************************************************");
  std::puts("start loading lake from internal");
  for (int i = 0; i < 2; ++i) std::puts("***************************************************");
  // Saved across vResetLake so that a load begun by bLoadLake keeps its starting time.
  const int loadingStart = m_LoadingTimeStartinMs;
  vResetLake();
  m_LoadingTimeStartinMs = loadingStart;
  std::memset(&m_sFishSearchInfo, 0, sizeof m_sFishSearchInfo);

  DIR* d = HOSTFS_opendir(pcLakePathOnUnit);
  if (d == nullptr) return;
  bool bFound = false;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    // The folder name is all that identifies the cached lake at first. The display name comes
    // later from the info file.
    copyName(m_pcCurrentLakePathName, e->d_name);
    bFound = true;
    break;
  }
  closedir(d);
  if (!bFound) return;

  const char* const folder = m_pcCurrentLakePathName;
  char paths[6][SFS_PATH_BYTES];
  bool bPaths = makePath(paths[0], "%s/%s/%s", pcLakePathOnUnit, folder, pcLakeGridFileName);
  // makePath stands before the && so that it runs even after an earlier path failed. All six
  // buffers are then filled when the message below prints them.
  bPaths = makePath(paths[1], "%s/%s/%s.dec", pcLakePathOnUnit, folder, folder) && bPaths;
  bPaths = makePath(paths[2], "%s/%s/%s", pcLakePathOnUnit, folder, pcLakeXmlFileName) && bPaths;
  bPaths = makePath(paths[3], "%s/%s/%s", pcLakePathOnUnit, folder, pcLakeBmpFileName) && bPaths;
  bPaths = makePath(paths[4], "%s/%s/%s", pcLakePathOnUnit, folder, pcLakePngFileName) && bPaths;
  bPaths = makePath(paths[5], "%s/%s/%s", pcLakePathOnUnit, folder, pcLakeInfoFileName) && bPaths;
  bool bAll = bPaths;
  // All six files must exist, including the PNG, which is not opened here.
  for (auto& p : paths) bAll = bAll && bIfFileExist(p);
  if (!bAll) {
    std::puts("some file is missing");
    for (auto& p : paths) std::printf("files %s\n", p);
    return;
  }

  if (!bReadLakeInfo(paths[5])) {
    vResetLake();
    return;
  }
  // A stored maximum of 0 is replaced by 999 before it reaches m_s32MaxDepth.
  if (m_singleLakeInfo.s32MaxDepth == 0) m_singleLakeInfo.s32MaxDepth = 999;

  CReadGridFile reader;
  CReadGridFile::Lake_Data grid{};
  const bool bGrid = reader.bGetLakeDataFromGrid(paths[0], grid);
  // A bitmap that fails to load does not stop the lake; only this flag records it.
  m_bPreviewBitmapLoaded = bLoadBmpFile(paths[3]);
  std::printf("width height %d, %d, %d, %d \n", grid.iNumberRows, m_singleLakeInfo.s32Height, grid.iNumberCols,
              m_singleLakeInfo.s32Width);
  // The grid file and the info file must agree, and both sides must lie in 1 to 32767.
  if (!bGrid || grid.iNumberRows != m_singleLakeInfo.s32Height || grid.iNumberCols != m_singleLakeInfo.s32Width ||
      grid.iNumberRows <= 0 || grid.iNumberCols <= 0 || grid.iNumberRows > 32767 || grid.iNumberCols > 32767) {
    vResetLake();
    return;
  }

  FILE* f = HOSTFS_fopen(paths[1], "rb");
  if (f == nullptr) return;
  const long length = fileLength(f);
  std::fclose(f);
  m_s32MaxDepth = m_singleLakeInfo.s32MaxDepth;
  m_u32TotalPoints = static_cast<U32>(m_singleLakeInfo.s32TotalPoints);
  // Catches a cell file that was cut or belongs to another info file. A negative count is refused
  // separately, because the cast to unsigned would turn it into a large number.
  if (length < 0 || m_singleLakeInfo.s32TotalPoints < 0 ||
      static_cast<U64>(m_u32TotalPoints) != static_cast<U64>(length) / SFS_CELL_BYTES) {
    std::printf("%s file might broken\n", paths[1]);
    return;
  }

  // The result is not used: a lake without usable species data still loads.
  bParseXmlFile(paths[2]);

  copyName(m_pcCurrentLakeName, m_singleLakeInfo.cLakeName);
  m_u32Width = static_cast<U32>(grid.iNumberCols);
  m_u32Height = static_cast<U32>(grid.iNumberRows);
  vSetCorners(grid);

  // Set only after sizes, corners, names and species data are in place.
  m_bLakeLoaded = TRUE;
  m_LoadingPercentage = 100;
  // A load that measured no time reports 101, so the time of a loaded lake is not 0. bLoadLake
  // replaces it with its own measurement.
  if (m_LoadingTimeinMs == 0) m_LoadingTimeinMs = 101;
  std::printf("****************Lake %s was loaded, total points %d, max depth %d!********************\n",
              m_pcCurrentLakeName, static_cast<int>(m_u32TotalPoints), m_s32MaxDepth.load());
  vClearSearchResult();
}
