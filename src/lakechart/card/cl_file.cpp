// The card file layer. Cached reads are keyed by slot so that a reopened file finds what it
// read before; every read is bounded by the caller's length and answered from the file's bytes.
#include "lakechart/card/cl_file.h"

#include <cctype>
#include <cstring>
#include <ctime>

#include "board/host/hostfs.h"
#include "core/store/fs_utils.h"
#include "lakechart/card/cl_heap.h"

// Nonzero switches GetClockTicks on; while it is 0 every tick reads 0, so the measured durations
// add nothing to the time counters.
int Dbug = 0;
int ByteSwapNeeded = 0;
// Bytes to allocate for cached data at the next set-up. Zero or less turns caching off, and
// InitReadBuffer writes 0 here itself when an allocation fails.
int READ_BUFFER_SIZE = 1048576;

namespace {

constexpr int MAX_ENTRIES = 1024;
constexpr int MAX_SLOTS = 32;
// Has to agree with CL_READ_SITES in the header, which tells callers which site numbers are
// counted.
constexpr int SITES = 36;

// One cached read. It matches on slot, offset and requested length together; count is what the
// file really gave, and data is the place of those bytes in s_pReadBuffer. A slot of -1 retires
// the entry.
struct Entry {
  S32 slot;
  S32 offset;
  S32 length;
  S32 count;
  S32 data;
};
static_assert(sizeof(Entry) == 20, "20-byte cache entries");

Entry* s_pReadBufferIndex = nullptr;
U8* s_pReadBuffer = nullptr;
// Entries and data are only appended: s_nInBuffer counts the entries, s_ReadBufferLength the data
// bytes used. There is no eviction of single entries; when either area is full, everything goes at
// once.
int s_nInBuffer = 0;
int s_ReadBufferLength = 0;
int s_nSize = 0;  // size of the data buffer that was allocated
// Lets InitReadBuffer(0) run its allocation once; only a reset arms it again.
bool s_bSetUpArmed = true;

// Slot state: key, logical position and length share one index, and the cache entries refer to it
// too. Any renumbering must therefore move all three and empty the cache.
char s_OpenedFiles[MAX_SLOTS][10];
int s_NumOpenedFiles = 0;
// The position the next slot read starts from, independent of the stream's own. db_fopen2 stores
// -1 here when a file could not be opened.
long s_FilePos[MAX_SLOTS];
long s_FileLength[MAX_SLOTS];
int s_CurrentOpenFile = -1;

int s_numopen = 0, s_nOpenFiles = 0, s_maxopentime = 0, s_numseek = 0, s_maxseektime = 0, s_numreads = 0;
int s_totread = 0, s_totreadtime = 0, s_actualRead = 0, s_numS32 = 0;
int s_filecnt[MAX_SLOTS], s_filetim[MAX_SLOTS];
int s_readloc[SITES], s_readtim[SITES];
unsigned s_uRequested = 1, s_uFromCache = 1;
int s_ord[8];
char s_openFile[128];

void emptyCache() {
  s_nInBuffer = 0;
  s_ReadBufferLength = 0;
}

void freeAreas() {
  if (s_pReadBufferIndex != nullptr) cl_free(s_pReadBufferIndex);
  if (s_pReadBuffer != nullptr) cl_free(s_pReadBuffer);
  s_pReadBufferIndex = nullptr;
  s_pReadBuffer = nullptr;
  s_nSize = 0;
  emptyCache();
}

bool cacheOn() { return s_pReadBuffer != nullptr && s_pReadBufferIndex != nullptr && READ_BUFFER_SIZE > 0; }

}  // namespace

// Folder, extension and letter case do not count, and the separator takes one of the nine
// characters: "maps/LAKE0012X.DAT" becomes "/lake0012". A path without a separator is used from
// its first character, and a null path gives an empty key.
void ClFileKey(const char* path, char key[10]) {
  key[0] = '\0';
  if (path == nullptr) return;
  const char* last = nullptr;
  for (const char* p = path; *p != '\0'; p++)
    if (*p == '/' || *p == '\\') last = p;
  if (last == nullptr) last = path;
  char name[256];
  std::snprintf(name, sizeof name, "%s", last);
  char* dot = std::strrchr(name, '.');
  // A dot in first place is kept, otherwise the key would come out empty.
  if (dot != nullptr && dot != name) *dot = '\0';
  int i = 0;
  for (; i < 9 && name[i] != '\0'; i++) key[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  key[i] = '\0';
}

U32 GetClockTicks(void) {
  if (Dbug == 0) return 0;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<U32>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

// Counts the attempt even when path is null or the open fails; only a success raises the number of
// open files.
FILE* db_fopen(const char* path, const char* mode) {
  const U32 t0 = GetClockTicks();
  s_numopen++;
  FILE* f = path != nullptr ? HOSTFS_fopen(path, mode) : nullptr;
  if (f != nullptr) {
    s_nOpenFiles++;
    std::snprintf(s_openFile, sizeof s_openFile, "%s", path);
  }
  const int dt = static_cast<int>(GetClockTicks() - t0);
  if (dt > s_maxopentime) s_maxopentime = dt;
  return f;
}

// A nonzero reset frees both areas, forgets the slots and re-arms the set-up. Zero allocates on
// the first call after that and does nothing on later ones, so db_fopen2 can call it on each open.
void InitReadBuffer(int reset) {
  if (reset != 0) {
    freeAreas();
    s_NumOpenedFiles = 0;
    s_CurrentOpenFile = -1;
    s_bSetUpArmed = true;
    return;
  }
  if (!s_bSetUpArmed) return;
  s_bSetUpArmed = false;
  emptyCache();
  if (READ_BUFFER_SIZE <= 0) return;
  s_pReadBufferIndex = static_cast<Entry*>(cl_trymalloc(sizeof(Entry) * MAX_ENTRIES));
  if (s_pReadBufferIndex == nullptr) {
    READ_BUFFER_SIZE = 0;
    return;
  }
  s_pReadBuffer = static_cast<U8*>(cl_trymalloc(static_cast<size_t>(READ_BUFFER_SIZE)));
  if (s_pReadBuffer == nullptr) {
    // Index and data are useful only as a pair, so the index is given back and reads carry on
    // uncached.
    cl_free(s_pReadBufferIndex);
    s_pReadBufferIndex = nullptr;
    READ_BUFFER_SIZE = 0;
    return;
  }
  s_nSize = READ_BUFFER_SIZE;
}

// freeAll releases the memory without arming the set-up again, so reads stay uncached until
// InitReadBuffer gets a nonzero reset. Otherwise the memory stays, and a valid keepSlot is moved
// to slot 0 as the one file still known.
void ClearReadBuffer(int freeAll, int keepSlot) {
  if (freeAll != 0) {
    freeAreas();
    return;
  }
  emptyCache();
  if (keepSlot >= 0 && keepSlot < s_NumOpenedFiles) {
    std::memcpy(s_OpenedFiles[0], s_OpenedFiles[keepSlot], 10);
    s_FilePos[0] = s_FilePos[keepSlot];
    s_FileLength[0] = s_FileLength[keepSlot];
    s_NumOpenedFiles = 1;
    if (s_CurrentOpenFile == keepSlot) s_CurrentOpenFile = 0;
  }
}

void ClEmptyReadCache(void) {
  emptyCache();
  s_NumOpenedFiles = 0;
  s_CurrentOpenFile = -1;
}

void ClFileSelectSlot(int slot) { s_CurrentOpenFile = slot >= 0 && slot < s_NumOpenedFiles ? slot : -1; }

// Reopening a known key reuses its slot and rewinds it, but keeps its cache entries, so the same
// reads in the same order are answered from memory.
FILE* db_fopen2(const char* path, const char* mode) {
  InitReadBuffer(0);
  if (!cacheOn()) return db_fopen(path, mode);
  char key[10];
  ClFileKey(path, key);
  int slot = -1;
  for (int i = 0; i < s_NumOpenedFiles; i++) {
    if (std::strcmp(s_OpenedFiles[i], key) == 0) {
      slot = i;
      break;
    }
  }
  if (slot >= 0) {
    // An earlier open of this key failed; the failure is remembered, and the host is not asked
    // again while the slot lasts.
    if (s_FilePos[slot] < 0) return nullptr;
  } else if (s_NumOpenedFiles >= MAX_SLOTS) {
    // All slots are taken: the cached data and the old slots are dropped together, and numbering
    // restarts at 0 with this file.
    emptyCache();
    slot = 0;
    s_NumOpenedFiles = 1;
  } else {
    slot = s_NumOpenedFiles;
    // An entry still carrying this number would answer reads of the new file with another file's
    // bytes.
    for (int i = 0; i < s_nInBuffer; i++)
      if (s_pReadBufferIndex[i].slot == slot) s_pReadBufferIndex[i].slot = -1;
    s_NumOpenedFiles++;
  }
  std::memcpy(s_OpenedFiles[slot], key, 10);
  s_CurrentOpenFile = slot;
  FILE* f = db_fopen(path, mode);
  if (f == nullptr) {
    s_FilePos[slot] = -1;
    s_CurrentOpenFile = -1;
    return nullptr;
  }
  s_FilePos[slot] = 0;
  if (std::fseek(f, 0, SEEK_END) != 0) {
    db_fclose(f);
    return nullptr;
  }
  // Measured once per open; SEEK_END and db_flength rely on it afterwards.
  s_FileLength[slot] = std::ftell(f);
  if (s_FileLength[slot] < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    db_fclose(f);
    return nullptr;
  }
  s_CurrentOpenFile = slot;
  return f;
}

FILE* db_fopen2rb(const char* path) { return db_fopen2(path, "rb"); }

// Slot -2 is a query, not a read: it returns the percentage of requested bytes served from the
// cache since the last query, then clears both counters. With 400 bytes requested and 100 of them
// cached it returns 25.
int BufferedRead(FILE* file, int slot, int length, void* buffer) {
  if (slot == -2) {
    const unsigned pct = s_uRequested != 0 ? s_uFromCache * 100u / s_uRequested : 0u;
    s_uRequested = s_uFromCache = 0;
    return static_cast<int>(pct);
  }
  if (length <= 0 || file == nullptr || buffer == nullptr) return 0;
  s_uRequested += static_cast<unsigned>(length);
  // These reads go straight to the file: no cache, no slot, or a length the data buffer cannot
  // hold.
  if (!cacheOn() || slot < 0 || slot >= MAX_SLOTS || length > READ_BUFFER_SIZE || length > s_nSize) {
    // A slot file is read at the slot's own position (its stream may stand elsewhere).
    if (slot >= 0 && slot < MAX_SLOTS && std::fseek(file, s_FilePos[slot], SEEK_SET) != 0) return -1;
    const int n = static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(length), file));
    if (slot >= 0 && slot < MAX_SLOTS && n > 0) s_FilePos[slot] += n;
    return n;
  }
  const long offset = s_FilePos[slot];
  // Only an exact repeat hits. An 8-byte entry at offset 100 does not serve a 4-byte read at 100,
  // which gets an entry of its own.
  for (int i = 0; i < s_nInBuffer; i++) {
    const Entry& e = s_pReadBufferIndex[i];
    if (e.slot == slot && e.offset == offset && e.length == length) {
      s_uFromCache += static_cast<unsigned>(length);
      if (e.count <= 0) return e.count;
      std::memcpy(buffer, s_pReadBuffer + e.data, static_cast<size_t>(e.count));
      s_FilePos[slot] += e.count;
      return e.count;
    }
  }
  // With 1048576 bytes of buffer, 1048000 in use and 600 wanted, the sum 1048600 does not fit, so
  // the whole cache is emptied. A read as long as the buffer also gets here and then fills it from
  // the start.
  if (s_nInBuffer >= MAX_ENTRIES || static_cast<long>(s_ReadBufferLength) + length >= s_nSize) {
    emptyCache();
    // The current file moves to slot 0 and the other slots are forgotten, so slot numbers taken
    // earlier no longer hold; ClFileSlotOfKey finds a file by its key. The offset saved above
    // stays right, as the position moves along.
    if (s_CurrentOpenFile >= 0 && s_NumOpenedFiles > 0) {
      const int c = s_CurrentOpenFile;
      std::memcpy(s_OpenedFiles[0], s_OpenedFiles[c], 10);
      s_FilePos[0] = s_FilePos[c];
      s_FileLength[0] = s_FileLength[c];
      s_NumOpenedFiles = 1;
      s_CurrentOpenFile = 0;
      slot = 0;
    }
  }
  if (offset < 0 || offset > 0x7FFFFFFF) return -1;
  Entry& e = s_pReadBufferIndex[s_nInBuffer];
  e.slot = slot;
  e.offset = static_cast<S32>(offset);
  e.length = length;
  e.data = s_ReadBufferLength;
  // db_fseek and cache hits move only the slot's position, so the stream has to be placed before
  // each real read.
  if (std::fseek(file, offset, SEEK_SET) != 0) return -1;
  const int count = static_cast<int>(std::fread(s_pReadBuffer + s_ReadBufferLength, 1, static_cast<size_t>(length), file));
  e.count = count;
  // Leaving before s_nInBuffer goes up means that a failed or empty read is not cached, and the
  // next miss reuses the entry.
  if (count <= 0) return count;
  s_nInBuffer++;
  s_actualRead += count;
  std::memcpy(buffer, s_pReadBuffer + s_ReadBufferLength, static_cast<size_t>(count));
  // Advances by the bytes received, so a short read at the end of the file takes no more room than
  // it needs.
  s_ReadBufferLength += count;
  s_FilePos[slot] += count;
  return count;
}

// The file argument is used only on a miss or an uncached read; position and cache entries come
// from the current slot, so file must be the one that slot stands for. The requested total
// includes cache hits.
int db_fread(void* buffer, int site, int length, FILE* file) {
  const U32 t0 = GetClockTicks();
  if (site >= 0 && site < SITES) s_readloc[site]++;
  s_numreads++;
  if (length > 0) s_totread += length;
  const int n = BufferedRead(file, s_CurrentOpenFile, length, buffer);
  const int dt = static_cast<int>(GetClockTicks() - t0);
  s_totreadtime += dt;
  if (site >= 0 && site < SITES) s_readtim[site] += dt;
  if (s_CurrentOpenFile >= 0 && n > 0) {
    s_filecnt[s_CurrentOpenFile] += n;
    s_filetim[s_CurrentOpenFile] += dt;
  }
  return n;
}

// Returns 1 as soon as any byte arrives, so 1 does not promise the full length. With cached 0 it
// reads at the stream's own position and leaves slot and counters alone.
int db_fread2(void* buffer, int site, int length, FILE* file, int cached) {
  if (cached != 0) return db_fread(buffer, site, length, file) > 0 ? 1 : 0;
  if (length <= 0 || file == nullptr) return 0;
  return std::fread(buffer, 1, static_cast<size_t>(length), file) > 0 ? 1 : 0;
}

// With a current slot this only sets the logical position, without range check or host call, and
// returns 0; BufferedRead does the real seek. For a 1000-byte file, SEEK_END with -16 gives 984.
int db_fseek(FILE* file, long offset, int whence) {
  if (s_CurrentOpenFile < 0) {
    const U32 t0 = GetClockTicks();
    s_numseek++;
    const int r = file != nullptr ? std::fseek(file, offset, whence) : -1;
    const int dt = static_cast<int>(GetClockTicks() - t0);
    if (dt > s_maxseektime) s_maxseektime = dt;
    return r;
  }
  long& pos = s_FilePos[s_CurrentOpenFile];
  if (whence == SEEK_SET) pos = offset;
  else if (whence == SEEK_END) pos = offset + s_FileLength[s_CurrentOpenFile];
  else pos += offset;
  return 0;
}

long db_ftell(FILE* file) {
  if (s_CurrentOpenFile >= 0) return s_FilePos[s_CurrentOpenFile];
  return file != nullptr ? std::ftell(file) : -1;
}

// Without a slot the length is found by seeking to the end and back; if the old position cannot be
// restored the answer is 0.
long db_flength(FILE* file) {
  if (s_CurrentOpenFile >= 0) return s_FileLength[s_CurrentOpenFile];
  if (file == nullptr) return 0;
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return 0;
  const long n = std::ftell(file);
  return std::fseek(file, here, SEEK_SET) == 0 && n > 0 ? n : 0;
}

// Slot and cache entries outlive the close, which is what makes a later reopen cheap. No slot is
// current afterwards, whichever file was closed.
int db_fclose(FILE* file) {
  if (s_nOpenFiles > 0) s_nOpenFiles--;
  s_openFile[0] = '\0';
  s_CurrentOpenFile = -1;
  return file != nullptr ? LS_fclose(file) : -1;
}

// Picks the largest remaining read time eight times over; on a tie the lower slot wins. With three
// slots in use, places 3 to 7 receive the value 3, which is no valid slot and marks them empty.
void SortFileTimes(void) {
  bool used[MAX_SLOTS] = {};
  for (int k = 0; k < 8; k++) {
    int best = -1;
    for (int i = 0; i < s_NumOpenedFiles; i++)
      if (!used[i] && (best < 0 || s_filetim[i] > s_filetim[best])) best = i;
    s_ord[k] = best >= 0 ? best : s_NumOpenedFiles;
    if (best >= 0) used[best] = true;
  }
}

int FileNotInOrd(int slot) {
  for (int k = 0; k < 8; k++)
    if (s_ord[k] == slot) return 0;
  return 1;
}

// Bytes that a short read does not deliver stay 0, and the caller gets no sign of it. Shifting the
// bytes together gives the same result on any host byte order: FE FF is -2.
S16 cl_freadS16(FILE* file) {
  U8 b[2] = {0, 0};
  db_fread(b, 1, 2, file);
  return static_cast<S16>(b[0] | (b[1] << 8));
}

S32 cl_freadS32(FILE* file) {
  U8 b[4] = {0, 0, 0, 0};
  s_numS32++;
  db_fread(b, 1, 4, file);
  return static_cast<S32>(static_cast<U32>(b[0]) | (static_cast<U32>(b[1]) << 8) | (static_cast<U32>(b[2]) << 16) |
                          (static_cast<U32>(b[3]) << 24));
}

double cl_freadF64(FILE* file) {
  U8 b[8] = {};
  db_fread(b, 1, 8, file);
  U64 v = 0;
  for (int i = 7; i >= 0; i--) v = (v << 8) | b[i];
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

// The field readers build values byte by byte, so nothing needs swapping and the two swap
// functions do nothing.
int IsByteSwapNeeded(void) { return 0; }
void swap16(void*) {}
void swap32(void*) {}
void QSVTrace(const char*) {}
void QSVErrorTrace(const char*) {}

CL_FILE_STATS ClFileStats(void) {
  // Filled by position, so the order must follow the members of CL_FILE_STATS.
  return CL_FILE_STATS{s_numopen,   s_nOpenFiles,     s_numseek,         s_numreads,      s_totread,
                       s_actualRead, s_nInBuffer,     s_NumOpenedFiles,  s_CurrentOpenFile, READ_BUFFER_SIZE,
                       s_maxopentime, s_maxseektime,  s_totreadtime};
}

int ClFileSiteReads(int site) { return site >= 0 && site < SITES ? s_readloc[site] : 0; }
int ClFileSiteTime(int site) { return site >= 0 && site < SITES ? s_readtim[site] : 0; }

// The ranking dates from the last SortFileTimes, while key, bytes and time are read now. All three
// outputs are cleared first, so they are defined even when the result is false.
bool ClFileSlowest(int k, char key[10], int* bytes, int* time) {
  key[0] = '\0';
  *bytes = 0;
  *time = 0;
  if (k < 0 || k >= 8) return false;
  const int slot = s_ord[k];
  if (slot < 0 || slot >= s_NumOpenedFiles || slot >= MAX_SLOTS) return false;
  std::memcpy(key, s_OpenedFiles[slot], 10);
  key[9] = '\0';
  *bytes = s_filecnt[slot];
  *time = s_filetim[slot];
  return true;
}

// The number of open files and the cache-hit counters of BufferedRead are not reset here.
void ClFileResetStats(void) {
  s_numopen = s_maxopentime = s_numseek = s_maxseektime = s_numreads = 0;
  s_totread = s_totreadtime = s_actualRead = s_numS32 = 0;
  std::memset(s_filecnt, 0, sizeof s_filecnt);
  std::memset(s_filetim, 0, sizeof s_filetim);
  std::memset(s_readloc, 0, sizeof s_readloc);
  std::memset(s_readtim, 0, sizeof s_readtim);
  for (int& o : s_ord) o = s_NumOpenedFiles;
}

int ClFileSlotOfKey(const char* key) {
  for (int i = 0; i < s_NumOpenedFiles; i++)
    if (std::strcmp(s_OpenedFiles[i], key) == 0) return i;
  return -1;
}

S32 ClLe32(const U8* p) {
  return static_cast<S32>(static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
                          (static_cast<U32>(p[3]) << 24));
}

// C++ division truncates toward zero, so an inexact quotient of operands with different signs is
// lowered by one: -7 / 2 gives -3, then -4. The result is held to plus or minus 0x7FFFFFFF; b must
// not be 0.
S32 ClFloorDiv(long long a, S32 b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
  if (q < -0x7FFFFFFFLL) q = -0x7FFFFFFFLL;
  if (q > 0x7FFFFFFFLL) q = 0x7FFFFFFFLL;
  return static_cast<S32>(q);
}

// Seeks and reads through the current slot, so the slot of x->file must be selected beforehand.
bool ClCellIndexRead(const CL_CELL_INDEX* x, long offset, void* buffer, int length, int site) {
  // Subtracting length from the file length avoids a sum of offset and length that could overflow.
  if (offset < 0 || length < 0 || offset > x->fileLength - length) return false;
  if (length == 0) return true;
  if (db_fseek(x->file, offset, SEEK_SET) != 0) return false;
  return db_fread(buffer, site, length, x->file) == length;
}

// Goes down depth levels of nodes, then walks the blocks. node needs room for pairs x 8 bytes, and
// each level overwrites it.
long ClCellIndexFind(const CL_CELL_INDEX* x, S32 key, S32* length, S32* next, U8* node) {
  const auto le32 = ClLe32;
  *next = -1;
  *length = 0;
  if (x->pairs < 1 || x->pairs > CL_CELL_INDEX_MAX_PAIRS || x->scan < 1 || x->scan > x->pairs) return -1;
  long loc = x->root;
  for (int level = 0; level < x->depth; level++) {
    if (!ClCellIndexRead(x, loc, node, x->pairs * 8, x->nodeSite)) return -1;
    const S32 first = le32(node);
    if (key < first) {
      *next = first;
      return -1;
    }
    long kept = -1;
    // Keeps the offset of the last pair whose key is not above the wanted one. For key 60 and
    // pairs 10, 50, 90 it follows the offset of 50, and *next becomes 90 until a lower level finds
    // a nearer key.
    for (int i = 0; i < x->scan; i++) {
      const S32 k = le32(node + 8 * i);
      const S32 o = le32(node + 8 * i + 4);
      // A negative offset ends the pairs in use.
      if (o < 0) break;
      if (k > key) {
        *next = k;
        break;
      }
      kept = o;
    }
    if (kept < 0 || kept > x->dataEnd) return -1;
    loc = kept;
  }
  // The blocks from there, in increasing key order; each step moves on by at least 8 bytes.
  while (loc >= 0 && loc + 8 <= x->dataEnd) {
    U8 h[8];
    if (!ClCellIndexRead(x, loc, h, 8, x->blockSite)) return -1;
    const S32 id = le32(h), l = le32(h + 4);
    if (l < 0) return -1;
    // Compared by subtraction, so that a huge stored length cannot overflow the sum. The 8 is the
    // block's header.
    if (l > x->dataEnd - loc - 8) return -2;
    if (id == key) {
      *length = l;
      return loc + 8;
    }
    // Keys increase, so passing the wanted one proves it absent; *next keeps the smaller of this
    // key and the one the nodes gave.
    if (id > key) {
      if (*next < 0 || id < *next) *next = id;
      return -1;
    }
    // Steps over header and bytes: a block at 400 with 20 bytes is followed by the header at 428.
    loc += 8 + l;
  }
  return -1;
}
