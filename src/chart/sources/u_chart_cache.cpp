// The chart file block cache and the engine's read hooks.
#include "chart/sources/u_chart_cache.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "board/devices/h_region.h"
#include "board/host/hostfs.h"
#include "board/util/u_file.h"
#include "core/service/h_memory.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"

// Guards the blocks, the file table and the loaded block; recursive because a reader that
// escapes unwinds through calls that hold it.
std::recursive_mutex g_U_CHART_CACHE_mutex;

namespace {

constexpr U32 NONE = 0xFFFFFFFFu;
// Chart ids are slot indexes below this number. NONE lies outside both the block and the slot
// range, so one value can end every list and mark a block without an owner.
constexpr U32 SLOTS = static_cast<U32>(CHART_MAX_CHARTS);

// Blocks are linked by index: the age list through older/newer, the free pool through newer,
// a hash chain through next.
struct CACHE_BLOCK {
  // With ownerIndex this identifies the cached bytes. Both must keep their old values until the
  // block has left its hash chain, since the chain is found from them.
  U32 nearestBlock;  // file offset of the block, a multiple of 512
  U32 older;
  U32 newer;
  U32 next;
  // Slot of the file whose bytes are held, NONE while the block is in the free pool.
  U32 ownerIndex;
  U32 length;        // bytes of the file in the block (the last block of a file is short)
  U8 data[U_CHART_CACHE_BLOCK_BYTES];
};

// One slot per open file. The device field alone tells whether a slot is in use, and zeroed static
// storage reads as DEVICE_NONE, so slots count as free even before the first initialisation.
struct FILE_CONTROL {
  CHART_DEVICE device;
  S32 unit;
  FILE* pFile;
  U64 u64Size;
  // Heads of this file's own chains. Because the table is per file, a lookup needs to compare only
  // the block start, not the owner.
  U32 hash[U_CHART_CACHE_HASH_BUCKETS];
  char cFileName[U_CHART_CACHE_NAME_CHARS + 1];
  CHART_FILETYPE eChartFileType;
  S32 s32EchartIndex, s32BluePages2Index, s32PanphoIndex, s32PsgIndex, s32ApIndex;
};

// Shortcut to the block of the latest read, so that consecutive reads within 512 bytes skip the
// hash lookup and the age list.
struct LOADED_BLOCK {
  U32 chartIndex;
  U32 nearestBlock;
  U32 block;
};

// The data alone takes 32 MiB (65,536 x 512 bytes). The links mean nothing until s_vInitLocked has
// written them.
CACHE_BLOCK (&s_sBlocks)[U_CHART_CACHE_BLOCK_COUNT] = H_REGION_rMap<CACHE_BLOCK[U_CHART_CACHE_BLOCK_COUNT]>();
FILE_CONTROL s_sFileControl[SLOTS];
U32 s_psBlockPool = NONE;
// A block is either in the free pool or on the age list. Only while s_vLoadBlock's counterpart
// below fills it is it on neither.
U32 s_psOldest = NONE;
U32 s_psMostRecentlyUsed = NONE;
U32 s_u32FreeBlocks = 0;
LOADED_BLOCK s_sLoadedBlock{NONE, 0, NONE};
bool s_bInitialised = false;

// The escape points of the reading tasks, and of threads that declared themselves readers.
U_CHART_CACHE_ESCAPE_POINT s_ChartTaskJumpBuffer{"CHARTTASK"};
U_CHART_CACHE_ESCAPE_POINT s_ChartInfoTaskJumpBuffer{"CHARTINFOTASK"};
U_CHART_CACHE_ESCAPE_POINT s_NavTaskJumpBuffer{"NAVTASK"};
U_CHART_CACHE_ESCAPE_POINT s_ViewTaskJumpBuffer{"VIEWTASK"};
U_CHART_CACHE_ESCAPE_POINT s_HtmlTaskJumpBuffer{"HTMLTASK"};
U_CHART_CACHE_ESCAPE_POINT s_Chart3DTaskJumpBuffer{"CHART3DTASK"};
U_CHART_CACHE_ESCAPE_POINT s_MenuTaskJumpBuffer{"MENUTASK"};
// One per thread, so several declared readers can run at once without sharing an escape point.
thread_local U_CHART_CACHE_ESCAPE_POINT t_ReaderJumpBuffer{"reader"};
thread_local bool t_bReader = false;

void s_vInitLocked(void) {
  for (U32 i = 0; i < U_CHART_CACHE_BLOCK_COUNT; i++) {
    // Chains the pool in index order: 0 to 1, 1 to 2, up to 65,535, which ends with NONE.
    s_sBlocks[i].newer = i + 1 < U_CHART_CACHE_BLOCK_COUNT ? i + 1 : NONE;
    s_sBlocks[i].older = NONE;
    s_sBlocks[i].next = NONE;
    s_sBlocks[i].ownerIndex = NONE;
    s_sBlocks[i].length = 0;
  }
  s_psBlockPool = 0;
  s_u32FreeBlocks = U_CHART_CACHE_BLOCK_COUNT;
  s_psOldest = s_psMostRecentlyUsed = NONE;
  for (U32 i = 0; i < SLOTS; i++) {
    FILE_CONTROL& f = s_sFileControl[i];
    // On a repeated initialisation the files still open are closed here, so their handles are not
    // lost. Chart ids handed out earlier are void afterwards.
    if (f.pFile != nullptr && s_bInitialised) std::fclose(f.pFile);
    f.pFile = nullptr;
    f.device = DEVICE_NONE;
    f.cFileName[0] = '\0';
  }
  s_sLoadedBlock = LOADED_BLOCK{NONE, 0, NONE};
  s_bInitialised = true;
}

void s_vEnsureInit(void) {
  if (!s_bInitialised) s_vInitLocked();
}

// Takes a block out of the age list. A missing neighbour means the block was at that end, so the
// matching end pointer moves instead.
void s_vUnlinkAge(U32 b) {
  CACHE_BLOCK& k = s_sBlocks[b];
  if (k.older != NONE) s_sBlocks[k.older].newer = k.newer; else s_psOldest = k.newer;
  if (k.newer != NONE) s_sBlocks[k.newer].older = k.older; else s_psMostRecentlyUsed = k.older;
  k.older = k.newer = NONE;
}

// Puts a block at the most recent end. It must not be on the age list or in the pool, because its
// links are overwritten.
void s_vAppendAge(U32 b) {
  CACHE_BLOCK& k = s_sBlocks[b];
  k.newer = NONE;
  k.older = s_psMostRecentlyUsed;
  if (s_psMostRecentlyUsed != NONE) s_sBlocks[s_psMostRecentlyUsed].newer = b; else s_psOldest = b;
  s_psMostRecentlyUsed = b;
}

// Returns a block to the head of the pool. It does not touch the age list or the hash chain, so
// the caller must have taken the block off the age list and must make sure no live chain still
// leads to it.
void s_vPushFree(U32 b) {
  s_sBlocks[b].older = NONE;
  s_sBlocks[b].next = NONE;
  s_sBlocks[b].ownerIndex = NONE;
  s_sBlocks[b].newer = s_psBlockPool;
  s_psBlockPool = b;
  s_u32FreeBlocks++;
}

void s_vUnlinkHash(U32 b) {
  const CACHE_BLOCK& k = s_sBlocks[b];
  if (k.ownerIndex >= SLOTS) return;
  // p points at the link that leads to the current block, first the bucket and then a next field,
  // so removing the head needs no special case. Starts 1 MiB apart (2048 x 512) share a bucket.
  U32* p = &s_sFileControl[k.ownerIndex].hash[(k.nearestBlock >> 9) & (U_CHART_CACHE_HASH_BUCKETS - 1)];
  while (*p != NONE) {
    if (*p == b) {
      *p = k.next;
      return;
    }
    p = &s_sBlocks[*p].next;
  }
}

U_CHART_CACHE_ESCAPE_POINT* s_pEscapePoint(void) {
  // The declaration wins over the task id, so a declared thread never reaches the task lookup.
  if (t_bReader) return &t_ReaderJumpBuffer;
  switch (L_TASK_GetID(0)) {
    case TASK_CHARTTASK: return &s_ChartTaskJumpBuffer;
    case TASK_CHARTINFOTASK: return &s_ChartInfoTaskJumpBuffer;
    case TASK_NAVTASK: return &s_NavTaskJumpBuffer;
    case TASK_VIEWTASK: return &s_ViewTaskJumpBuffer;
    case TASK_HTMLTASK: return &s_HtmlTaskJumpBuffer;
    case TASK_CHART3DTASK: return &s_Chart3DTaskJumpBuffer;
    case TASK_MENUTASK: return &s_MenuTaskJumpBuffer;
    default:
      ERROR_error("u_chart_cache.cpp", 1035, "Unknown task requested jump buffer.");
      U_RESET_vReset(FALSE, FALSE);
  }
}

// Leaves the hook through the calling task's escape point. The caller's lock guard releases
// the cache mutex as the exception unwinds.
[[noreturn]] void s_vEscape(const CHARTCONTEXT2* context) {
  (void)s_pEscapePoint();
  // The lookup before this serves only as a check that the caller is a known reader. The exception
  // carries the chart id and the address where reading stopped.
  throw CH2_READ_ESCAPE{context->ChartId, context->Address};
}

bool s_bOpen(const CHARTCONTEXT2* context) {
  // The sign is tested before the cast, as a negative id would otherwise turn into a huge index.
  return context->ChartId >= 0 && static_cast<U32>(context->ChartId) < SLOTS &&
         s_sFileControl[context->ChartId].device != DEVICE_NONE;
}

// Makes the block of the cursor's file at its address the loaded block (the mutex is held).
void U_CHART_CACHE_vLoadBlock(const CHARTCONTEXT2* context) {
  // The id must belong to an open slot; s_rBlockAt checks that before it calls here.
  const U32 id = static_cast<U32>(context->ChartId);
  FILE_CONTROL& f = s_sFileControl[id];
  const U32 start = context->Address & ~(U_CHART_CACHE_BLOCK_BYTES - 1);
  // Address and block start give the same bucket, since the shift drops the nine bits in which
  // they differ. Address 1300 belongs to start 1024, bucket 2.
  U32* bucket = &f.hash[(context->Address >> 9) & (U_CHART_CACHE_HASH_BUCKETS - 1)];
  U32 b = *bucket;
  while (b != NONE && s_sBlocks[b].nearestBlock != start) b = s_sBlocks[b].next;
  if (b != NONE) {
    // A hit is only taken out here; the common end of the function puts it back as the most recent
    // block.
    s_vUnlinkAge(b);
  } else {
    if (s_psBlockPool != NONE) {
      b = s_psBlockPool;
      s_psBlockPool = s_sBlocks[b].newer;
      s_u32FreeBlocks--;
    } else {
      // With the pool empty, the oldest block is reused, whichever file owns it. It must leave its
      // hash chain before ownerIndex and nearestBlock change, or the old file would find another
      // file's bytes under its address.
      b = s_psOldest;
      s_vUnlinkAge(b);
      s_vUnlinkHash(b);
    }
    CACHE_BLOCK& k = s_sBlocks[b];
    k.ownerIndex = id;
    // Bytes the file has in this block. For a file of 1300 bytes, starts 0 and 512 give 512, start
    // 1024 gives 276 and start 1536 gives 0. Testing the start first keeps the unsigned
    // subtraction from wrapping.
    const U64 want = static_cast<U64>(start) < f.u64Size
                         ? std::min<U64>(U_CHART_CACHE_BLOCK_BYTES, f.u64Size - start)
                         : 0;
    ssize_t got = -1;
    // pread takes its own offset, so neither the stream's position nor its buffer plays a part.
    if (want > 0) got = pread(fileno(f.pFile), k.data, static_cast<size_t>(want), static_cast<off_t>(start));
    // A short read counts as a failure, so a partly filled block never enters a chain. The block
    // is on no list at this point and can go straight to the pool; what it held before is given
    // up.
    if (want == 0 || got < 0 || static_cast<U64>(got) < want) {
      s_vPushFree(b);
      s_sLoadedBlock = LOADED_BLOCK{NONE, 0, NONE};
      s_vEscape(context);
    }
    k.nearestBlock = start;
    k.length = static_cast<U32>(want);
    // The bucket is read again rather than taken from the lookup, because evicting a block of the
    // same chain may have changed its head.
    k.next = *bucket;
    *bucket = b;
  }
  s_vAppendAge(b);
  s_sLoadedBlock = LOADED_BLOCK{id, start, b};
}

// The loaded block holding the cursor's address, read when needed; escapes for a closed file
// and for an address past the file's end.
const CACHE_BLOCK& s_rBlockAt(const CHARTCONTEXT2* context) {
  if (!s_bOpen(context)) s_vEscape(context);
  const U32 start = context->Address & ~(U_CHART_CACHE_BLOCK_BYTES - 1);
  // When the shortcut matches, the age list needs no update: the loaded block was the last one
  // appended and is still the most recent.
  if (s_sLoadedBlock.chartIndex != static_cast<U32>(context->ChartId) || s_sLoadedBlock.nearestBlock != start ||
      s_sLoadedBlock.block == NONE) {
    U_CHART_CACHE_vLoadBlock(context);
  }
  const CACHE_BLOCK& k = s_sBlocks[s_sLoadedBlock.block];
  // The last block of a file is short. With 1300 bytes, address 1299 is offset 275 of 276 and is
  // served, while address 1300 escapes.
  if ((context->Address & (U_CHART_CACHE_BLOCK_BYTES - 1)) >= k.length) s_vEscape(context);
  return k;
}

// Copies count bytes from the cursor on, block by block.
void s_vRead(U8* out, U32 count, CHARTCONTEXT2* context) {
  while (count > 0) {
    const CACHE_BLOCK& k = s_rBlockAt(context);
    const U32 offset = context->Address & (U_CHART_CACHE_BLOCK_BYTES - 1);
    // s_rBlockAt guarantees that the offset is below the length, so n is at least 1 and the loop
    // advances. Four bytes from address 510 come as two from block 0 and two from block 512.
    const U32 n = std::min(count, k.length - offset);
    std::memcpy(out, k.data + offset, n);
    out += n;
    count -= n;
    // Compares by subtraction because Address + n could itself wrap around in 32 bits.
    if (context->Address > 0xFFFFFFFFu - n) {
      // No chart file reaches 4 GiB: the next byte cannot be there.
      context->Address = 0xFFFFFFFFu;
      if (count > 0) s_vEscape(context);
      return;
    }
    // Advanced piece by piece, so after an escape the cursor stands behind the bytes already
    // copied.
    context->Address += n;
  }
}

// The result points into the shared table and holds only while the caller keeps the cache mutex.
const FILE_CONTROL* s_pSlot(S32 nChartId) {
  if (nChartId < 0 || static_cast<U32>(nChartId) >= SLOTS) return nullptr;
  const FILE_CONTROL& f = s_sFileControl[nChartId];
  return f.device == DEVICE_NONE ? nullptr : &f;
}

}  // namespace

void U_CHART_CACHE_vInit(void) {
  // Unlike s_vEnsureInit, this starts over even when the cache is already in use.
  std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex);
  s_vInitLocked();
  log_me("%s: %u blocks of %u bytes for %u chart files", __func__, static_cast<unsigned>(U_CHART_CACHE_BLOCK_COUNT),
         static_cast<unsigned>(U_CHART_CACHE_BLOCK_BYTES), static_cast<unsigned>(SLOTS));
}

U32 U_CHART_CACHE_u32OpenChartFile(U32 u32Device, const char* pcPath, CHART_FILETYPE eFileType) {
  std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex);
  s_vEnsureInit();
  if (pcPath == nullptr) return U_CHART_CACHE_NO_CHART;
  U32 slot = 0;
  while (slot < SLOTS && s_sFileControl[slot].device != DEVICE_NONE) slot++;
  if (slot == SLOTS) return U_CHART_CACHE_NO_CHART;
  if (u32Device != DEVICE_MMC && u32Device != DEVICE_MOVINAND) return U_CHART_CACHE_NO_CHART;
  const char* name = std::strrchr(pcPath, '/');
  name = name != nullptr ? name + 1 : pcPath;
  // A cut name could match the wrong companions, so a name that does not fit is refused rather
  // than shortened.
  if (std::strlen(name) > U_CHART_CACHE_NAME_CHARS) {
    log_me("[%d]%s: file name too long, %s skipped", __LINE__, __func__, pcPath);
    return U_CHART_CACHE_NO_CHART;
  }
  FILE* file = HOSTFS_fopen(pcPath, "rbe");
  if (file == nullptr) return U_CHART_CACHE_NO_CHART;
  struct stat st {};
  // Opening a directory for reading can succeed, so anything but a regular file is turned away
  // here.
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(file);
    return U_CHART_CACHE_NO_CHART;
  }
  // The slot is written only after every check has passed; each refusal above leaves it free.
  FILE_CONTROL& f = s_sFileControl[slot];
  int unit = 0;
  // "/mnt/mmc1/a.x" gives unit 1. A card path of another form, and internal flash, give 0.
  f.unit = u32Device == DEVICE_MMC && std::sscanf(pcPath, "/mnt/mmc%d/", &unit) == 1 ? unit : 0;
  f.device = static_cast<CHART_DEVICE>(u32Device);
  f.pFile = file;
  // The size is taken once, at opening, and bounds all later reads of this slot.
  f.u64Size = static_cast<U64>(st.st_size);
  // Closing a file leaves its chain heads as they were. Without this reset the slot's next file
  // would follow them into blocks that now belong elsewhere.
  for (U32& h : f.hash) h = NONE;
  f.s32EchartIndex = f.s32BluePages2Index = f.s32PanphoIndex = f.s32PsgIndex = f.s32ApIndex = -1;
  f.eChartFileType = eFileType;
  std::snprintf(f.cFileName, sizeof f.cFileName, "%s", name);
  return slot;
}

void U_CHART_CACHE_vCloseChartFile(U32 u32ChartId) {
  std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex);
  s_vEnsureInit();
  if (u32ChartId >= SLOTS) return;
  // The slot number can be given to another file. A shortcut left in place would then serve the
  // old file's bytes under the same id.
  s_sLoadedBlock = LOADED_BLOCK{NONE, 0, NONE};
  U32 b = s_psOldest;
  while (b != NONE) {
    // Fetched before the block is freed, because s_vPushFree reuses the newer field as the pool
    // link.
    const U32 newer = s_sBlocks[b].newer;
    // The hash chains need no repair here: all of this file's blocks go at once, and the table is
    // cleared when the slot is opened again.
    if (s_sBlocks[b].ownerIndex == u32ChartId) {
      s_vUnlinkAge(b);
      s_vPushFree(b);
    }
    b = newer;
  }
  FILE_CONTROL& f = s_sFileControl[u32ChartId];
  if (f.pFile != nullptr) std::fclose(f.pFile);
  f.pFile = nullptr;
  f.device = DEVICE_NONE;
}

void U_CHART_CACHE_vCloseAllChartFiles(void) {
  // The close call takes the mutex again, which its recursive type allows. Holding it throughout
  // keeps other threads from opening a file in between.
  std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex);
  for (U32 i = 0; i < SLOTS; i++) {
    if (s_sFileControl[i].device != DEVICE_NONE) U_CHART_CACHE_vCloseChartFile(i);
  }
}

CHART_FILETYPE U_CHART_CACHE_eGetChartFileType(S32 nChartId) {
  std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex);
  const FILE_CONTROL* f = s_pSlot(nChartId);
  return f != nullptr ? f->eChartFileType : CHART_FILETYPE_NONE;
}

S32 U_CHART_CACHE_s32GetChartDevice(S32 nChartId) {
  std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex);
  const FILE_CONTROL* f = s_pSlot(nChartId);
  // The answer 0 can mean unit 0, internal flash or a free slot; U_CHART_CACHE_eGetDevice tells
  // them apart.
  return f != nullptr ? f->unit : 0;
}

CHART_DEVICE U_CHART_CACHE_eGetDevice(S32 nChartId) {
  std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex);
  const FILE_CONTROL* f = s_pSlot(nChartId);
  return f != nullptr ? f->device : DEVICE_NONE;
}

#define U_CHART_CACHE_COMPANION(function, field)                \
  S32 function(S32 nChartId) {                                  \
    std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex); \
    const FILE_CONTROL* f = s_pSlot(nChartId);                  \
    return f != nullptr ? f->field : -1;                        \
  }
// These answer -1 until U_CHART_CACHE_bSetupRederudiCharts has found a companion of that type.
U_CHART_CACHE_COMPANION(U_CHART_CACHE_s32GetNV2ChartId, s32EchartIndex)
U_CHART_CACHE_COMPANION(U_CHART_CACHE_s32GetBP2ChartId, s32BluePages2Index)
U_CHART_CACHE_COMPANION(U_CHART_CACHE_s32GetPPChartId, s32PanphoIndex)
U_CHART_CACHE_COMPANION(U_CHART_CACHE_s32GetPSGChartId, s32PsgIndex)
U_CHART_CACHE_COMPANION(U_CHART_CACHE_s32GetAPChartId, s32ApIndex)
#undef U_CHART_CACHE_COMPANION

BOOLEAN U_CHART_CACHE_bGetChartFilename(S32 nChartId, char* pcName) {
  if (pcName == nullptr) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex);
  const FILE_CONTROL* f = s_pSlot(nChartId);
  pcName[0] = '\0';
  if (f == nullptr) return FALSE;
  std::memcpy(pcName, f->cFileName, std::strlen(f->cFileName) + 1);
  return TRUE;
}

BOOLEAN U_CHART_CACHE_bSetupRederudiCharts(void) {
  std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex);
  s_vEnsureInit();
  // Counts up to the first free slot. The charts must fill the slots from 0 without a gap, as
  // nothing beyond a gap is looked at.
  U32 n = 0;
  while (n < SLOTS && s_sFileControl[n].device != DEVICE_NONE) n++;
  if (n == 0) return FALSE;
  BOOLEAN bPhotos = FALSE;
  for (U32 i = 0; i < n; i++) {
    const CHART_FILETYPE t = s_sFileControl[i].eChartFileType;
    if (t == CHART_FILETYPE_PP || t == CHART_FILETYPE_AP) bPhotos = TRUE;
  }
  for (U32 i = 0; i < n; i++) {
    FILE_CONTROL& f = s_sFileControl[i];
    const char* dot = std::strchr(f.cFileName, '.');
    // Files in internal flash and names without a "." get no search; they stand as their own
    // chart.
    if (f.device != DEVICE_MMC || dot == nullptr) {
      f.s32EchartIndex = static_cast<S32>(i);
      continue;
    }
    // Companions share the name up to the first "." exactly (a longer name with the same
    // beginning is another chart's).
    const size_t stem = static_cast<size_t>(dot - f.cFileName);
    // The search includes the chart itself, so a card file of a linked type also finds its own
    // slot.
    for (U32 j = 0; j < n; j++) {
      const FILE_CONTROL& g = s_sFileControl[j];
      // For "AB1.x" the stem is 3: "AB1.y" matches, "AB12.y" has "2" at index 3 and does not.
      // Index stem can be read because equal leading characters rule out an earlier terminator.
      if (g.device != DEVICE_MMC || std::strncmp(g.cFileName, f.cFileName, stem) != 0 || g.cFileName[stem] != '.') {
        continue;
      }
      const S32 id = static_cast<S32>(j);
      // When several files of one type match, the one in the highest slot stays.
      switch (g.eChartFileType) {
        case CHART_FILETYPE_NV2: f.s32EchartIndex = id; break;
        case CHART_FILETYPE_BP2: f.s32BluePages2Index = id; break;
        case CHART_FILETYPE_PSG: f.s32PsgIndex = id; break;
        case CHART_FILETYPE_PP: f.s32PanphoIndex = id; break;
        case CHART_FILETYPE_AP: f.s32ApIndex = id; break;
        default: break;
      }
    }
  }
  return bPhotos;
}

char* U_CHART_CACHE_pComposeAerialPhotoName(S32 nChartId, const char* pcFileName) {
  if (pcFileName == nullptr) return nullptr;
  S32 unit = 0;
  {
    // Only the unit is read under the lock, so building the path, and opening the photo in
    // ap_CheckFile, do not hold up the readers.
    std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex);
    const FILE_CONTROL* f = s_pSlot(nChartId);
    if (f == nullptr) return nullptr;
    unit = f->unit;
  }
  if (unit < 0 || unit > 9) return nullptr;
  char* root = U_FILE_psCreateDeviceName("mmc", unit);
  if (root == nullptr) return nullptr;
  char* folder = U_FILE_psComposeFileName(root, "VENDOR/CHARTS/TOPDOWN/");
  // Each intermediate text is freed as soon as the next is built, before the null test, so the
  // early returns leak nothing.
  H_MEMORY_vFree(root);
  if (folder == nullptr) return nullptr;
  char* path = U_FILE_psComposeFileName(folder, pcFileName);
  H_MEMORY_vFree(folder);
  return path;
}

// Tests for the photo by opening it for reading, so a file that exists but cannot be opened also
// answers FALSE.
BOOL ap_CheckFile(SINT chartId, const char* name) {
  char* path = U_CHART_CACHE_pComposeAerialPhotoName(chartId, name);
  if (path == nullptr) return FALSE;
  FILE* f = HOSTFS_fopen(path, "rbe");
  H_MEMORY_vFree(path);
  if (f == nullptr) return FALSE;
  std::fclose(f);
  return TRUE;
}

U_CHART_CACHE_ESCAPE_POINT* U_CHART_CACHE_pJumpBuffer(void) { return s_pEscapePoint(); }

// The flag belongs to the calling thread and is not cleared again, so each thread must declare
// itself before its first read.
void U_CHART_CACHE_vRegisterReaderThread(void) { t_bReader = true; }

UCHAR ch2_ReadByte(CHARTCONTEXT2* context) {
  std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex);
  const CACHE_BLOCK& k = s_rBlockAt(context);
  const UCHAR v = k.data[context->Address & (U_CHART_CACHE_BLOCK_BYTES - 1)];
  // Reached only when the byte was served; after an escape the cursor still names the failing
  // address.
  context->Address++;
  return v;
}

UINT16 ch2_ReadWord(CHARTCONTEXT2* context) {
  std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex);
  U8 b[2];
  // Going through s_vRead lets the two bytes lie in different blocks. Bytes 34 12 (hex) give
  // 0x1234.
  s_vRead(b, 2, context);
  return static_cast<UINT16>(b[0] | b[1] << 8);
}

UINT32 ch2_ReadLong(CHARTCONTEXT2* context) {
  std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex);
  U8 b[4];
  s_vRead(b, 4, context);
  return static_cast<UINT32>(b[0]) | static_cast<UINT32>(b[1]) << 8 | static_cast<UINT32>(b[2]) << 16 |
         static_cast<UINT32>(b[3]) << 24;
}

void ch2_ReadBlock(void* destination, UINT32 count, CHARTCONTEXT2* context) {
  std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex);
  // Needed for a count of 0, where s_vRead touches no block: a closed file escapes even then.
  if (!s_bOpen(context)) s_vEscape(context);
  s_vRead(static_cast<U8*>(destination), count, context);
}

namespace {
// Runs a ch2_ hook on a temporary cursor, so the older cursor type shares the same cache path.
template <typename R, typename F>
R s_ch(CH_CHARTCONTEXT* pCursor, F read) {
  CHARTCONTEXT2 c{pCursor->ChartId, pCursor->Address, 0};
  struct WriteBack {
    CH_CHARTCONTEXT* p;
    CHARTCONTEXT2* c;
    // Done in a destructor so that the address is written back on an escape as well, when the
    // exception leaves read without a return.
    ~WriteBack() { p->Address = c->Address; }
  } back{pCursor, &c};
  return read(&c);
}
}  // namespace

void ch_ReadBlock(CH_CHARTCONTEXT* pCursor, UINT32 u32Count, void* pDestination) {
  s_ch<void>(pCursor, [&](CHARTCONTEXT2* c) { ch2_ReadBlock(pDestination, u32Count, c); });
}
UCHAR ch_ReadByte(CH_CHARTCONTEXT* pCursor) { return s_ch<UCHAR>(pCursor, ch2_ReadByte); }
UINT16 ch_ReadWord(CH_CHARTCONTEXT* pCursor) { return s_ch<UINT16>(pCursor, ch2_ReadWord); }
UINT32 ch_GetChUDblWord(CH_CHARTCONTEXT* pCursor) { return s_ch<UINT32>(pCursor, ch2_ReadLong); }
// Gives the same bits as ch_GetChUDblWord; a caller that wants a signed value has to convert it.
UINT32 ch_GetChSDblWord(CH_CHARTCONTEXT* pCursor) { return s_ch<UINT32>(pCursor, ch2_ReadLong); }

// Like the readers below, this knows nothing of the buffer's end; the caller must make sure that
// enough bytes remain. Byte 0xFE gives -2.
S32 ch_ReadByteCache(const U8** ppBytes) {
  const S32 v = static_cast<S8>((*ppBytes)[0]);
  *ppBytes += 1;
  return v;
}

S16 ch_ReadWordCache(const U8** ppBytes) {
  const U8* p = *ppBytes;
  *ppBytes += 2;
  return static_cast<S16>(static_cast<U16>(p[0] | p[1] << 8));
}

S32 ch_GetChUDblWordCache(const U8** ppBytes) {
  const U8* p = *ppBytes;
  *ppBytes += 4;
  // Both halves are signed, so a low half with its top bit set takes one from the high half: bytes
  // 00 80 01 00 (hex) give -32768 + 65536 = 32768.
  const S32 low = p[0] + 256 * static_cast<S8>(p[1]);
  const S32 high = p[2] + 256 * static_cast<S8>(p[3]);
  // Combined in unsigned arithmetic, where wrapping is defined; a signed product could overflow.
  return static_cast<S32>(static_cast<U32>(low) + static_cast<U32>(high) * 65536u);
}

S32 ch_GetChSDblWordCache(const U8** ppBytes) { return ch_GetChUDblWordCache(ppBytes); }

double ch_ReadFloatCache(const U8** ppBytes) {
  const U8* p = *ppBytes;
  *ppBytes += 4;
  const U32 bits = static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
                   static_cast<U32>(p[3]) << 24;
  const S32 e = static_cast<S32>((bits >> 23) & 0xFF);
  // An exponent field of 0 gives plain zero, whatever the sign and the fraction.
  if (e == 0) return 0.0;
  const S32 d = e > 127 ? e - 127 : 127 - e;
  // Exponent fields 96 to 158 are decoded. From 159 up (magnitudes of 2^32 and more) and from 1 to
  // 95 the result is the NaN.
  if (d >= 32) {
    // The all-ones pattern of the 64-bit result (a NaN).
    const U64 ones = ~0ull;
    double v;
    std::memcpy(&v, &ones, sizeof v);
    return v;
  }
  const double scale = e > 126 ? std::ldexp(1.0, d) : std::ldexp(1.0, -d);
  // For 0xC0200000 the exponent field is 128, so d is 1 and the scale 2; the fraction adds 0.25,
  // which gives 2.5, and the sign bit makes it -2.5.
  const double v = scale * (1.0 + static_cast<double>(bits & 0x7FFFFF) * std::ldexp(1.0, -23));
  return (bits & 0x80000000u) != 0 ? -v : v;
}

U32 U_CHART_CACHE_u32FreeBlocks(void) {
  std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex);
  s_vEnsureInit();
  return s_u32FreeBlocks;
}

// The start must be a multiple of 512 or nothing matches. The age list is left alone, so asking
// does not change which block is evicted next.
BOOLEAN U_CHART_CACHE_bIsCached(U32 u32ChartId, U32 u32BlockStart) {
  std::lock_guard<std::recursive_mutex> lock(g_U_CHART_CACHE_mutex);
  if (u32ChartId >= SLOTS || s_sFileControl[u32ChartId].device == DEVICE_NONE) return FALSE;
  U32 b = s_sFileControl[u32ChartId].hash[(u32BlockStart >> 9) & (U_CHART_CACHE_HASH_BUCKETS - 1)];
  while (b != NONE) {
    if (s_sBlocks[b].nearestBlock == u32BlockStart && s_sBlocks[b].ownerIndex == u32ChartId) return TRUE;
    b = s_sBlocks[b].next;
  }
  return FALSE;
}

BOOLEAN U_CHART_CACHE_bIsLockFree(void) {
  bool bFree = false;
  // Tried from a second thread because the mutex is recursive: the calling thread could lock it
  // even while holding it. The answer describes only the moment of the attempt.
  std::thread probe([&bFree]() {
    if (g_U_CHART_CACHE_mutex.try_lock()) {
      bFree = true;
      g_U_CHART_CACHE_mutex.unlock();
    }
  });
  probe.join();
  return bFree ? TRUE : FALSE;
}
