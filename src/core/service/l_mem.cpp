// Block maps: an array of equal blocks and an owner table; a task takes the first free
// block (the lowest index; the scan starts at the lowest index that can be free) and gives it
// back. A block that is not taken cannot be freed again, so no block is
// ever handed out twice.
#include "core/service/l_mem.h"

#include <atomic>
#include <cstdio>
#include <pthread.h>
#include <utility>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/l_clock.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"

namespace {

// Hands out equal blocks from memory that the caller supplies. MEM_Init must run first;
// L_MEM_Create then claims an unused entry and returns its number, by which blocks are taken and
// freed. Taking a block writes the task's id into the owner table; freeing it clears that id and
// wakes the tasks waiting on the map. Once a map is in use, its free count, owner table and scan
// start change together under the map's own mutex, while a separate mutex keeps two creators from
// claiming the same entry.
struct MAP_PARAM {
  U32 MParamBlockSize;
  U32 MParamBlockMax;
};

// An owner of 0 means the block is free, so a zeroed table describes a map with nothing taken.
struct BLOCK_CTRL_INFO {
  TASK BlockOwner;
};

// An entry whose MParamBlockMax is 0 has not been claimed by L_MEM_Create, and s_map refuses it.
struct MAP_INFO {
  MAP_PARAM MapParam;
  BLOCK_CTRL_INFO* MapCtrlArray;
  U8* MapBlockArray;
  U32 u32Available;
  U32 u32FirstFree;  // no free block lies below this index
  pthread_mutex_t MapMutex;
  pthread_condattr_t MapCondAttr;
  pthread_cond_t MapCond;
};

std::atomic<MAP_INFO*> s_maps{nullptr};
pthread_mutex_t s_createMutex = PTHREAD_MUTEX_INITIALIZER;

// Map numbers start at 1, so map 1 is entry 0. The acquire load pairs with the release store in
// MEM_Init: whoever sees the array also sees its mutexes set up.
MAP_INFO* s_map(MAP map) {
  MAP_INFO* maps = s_maps.load(std::memory_order_acquire);
  if (maps == nullptr || map < 1 || map > dnmaps) return nullptr;
  MAP_INFO* info = &maps[map - 1];
  return info->MapParam.MParamBlockMax != 0 ? info : nullptr;
}

struct MapLock {
  MAP_INFO* info;
  explicit MapLock(MAP_INFO* m) : info(m) { pthread_mutex_lock(&info->MapMutex); }
  ~MapLock() { pthread_mutex_unlock(&info->MapMutex); }
};

// The caller must hold the map's lock, since the search and the three updates have to appear as
// one step.
void* s_take(MAP_INFO* info) {
  if (info->u32Available == 0) return nullptr;
  for (U32 i = info->u32FirstFree; i < info->MapParam.MParamBlockMax; i++) {
    if (info->MapCtrlArray[i].BlockOwner == 0) {
      info->MapCtrlArray[i].BlockOwner = L_TASK_GetID(0);
      info->u32Available--;
      // Everything below i was already taken and i is now too, so the next scan may start behind
      // it. With blocks 0 and 1 taken, taking 2 sets this to 3; freeing 1 later sets it back to 1.
      info->u32FirstFree = i + 1;
      return info->MapBlockArray + static_cast<size_t>(i) * info->MapParam.MParamBlockSize;
    }
  }
  return nullptr;
}

void* s_allocateUntil(MAP map, const struct timespec* deadline) {
  MAP_INFO* info = s_map(map);
  if (info == nullptr) return nullptr;
  MapLock lock(info);
  // A free wakes all waiters, but one block serves only one of them. The others find nothing and
  // wait again, against the same absolute deadline, so repeated wake-ups do not lengthen the wait.
  for (;;) {
    if (void* block = s_take(info)) return block;
    L_TASK_Deactivate();
    int rc;
    {
      TaskCancelWindow window;
      rc = deadline == nullptr ? pthread_cond_wait(&info->MapCond, &info->MapMutex)
                               : pthread_cond_timedwait(&info->MapCond, &info->MapMutex, deadline);
    }
    L_TASK_Activate();
    // One last try after a time-out: a block may have been freed before this task got the mutex
    // back. If not, the result is null.
    if (rc != 0) return s_take(info);
  }
}

}  // namespace

void MEM_Init(void) {
  if (s_maps.load() != nullptr) return;
  MAP_INFO* maps = new (std::nothrow) MAP_INFO[dnmaps]();
  if (maps == nullptr) return;
  for (int i = 0; i < dnmaps; i++) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&maps[i].MapMutex, &attr);
    pthread_mutexattr_destroy(&attr);
    pthread_condattr_init(&maps[i].MapCondAttr);
    // The deadlines are CLOCK_MONOTONIC readings. Under the default real-time clock they would
    // normally lie far in the past, and timed waits would end at once.
    pthread_condattr_setclock(&maps[i].MapCondAttr, CLOCK_MONOTONIC);
    pthread_cond_init(&maps[i].MapCond, &maps[i].MapCondAttr);
  }
  // Published only after the last mutex and condition are initialised, because other tasks may use
  // the array as soon as they see it.
  s_maps.store(maps, std::memory_order_release);
}

MAP L_MEM_Create(void* body, U32 blockSize, U32 blockCount) {
  if (body == nullptr || blockSize == 0 || blockCount == 0) return -lsMAP_INVALID;
  MAP_INFO* maps = s_maps.load(std::memory_order_acquire);
  if (maps == nullptr) return -lsMAP_NO_MEMORY;
  pthread_mutex_lock(&s_createMutex);
  for (int i = 0; i < dnmaps; i++) {
    MAP_INFO* info = &maps[i];
    if (info->MapParam.MParamBlockMax != 0) continue;
    info->MapCtrlArray = new (std::nothrow) BLOCK_CTRL_INFO[blockCount]();
    if (info->MapCtrlArray == nullptr) {
      pthread_mutex_unlock(&s_createMutex);
      return -lsMAP_NO_MEMORY;
    }
    // Only the pointer is kept. The memory must hold blockSize times blockCount bytes and stay
    // valid as long as the map is used.
    info->MapBlockArray = static_cast<U8*>(body);
    info->u32Available = blockCount;
    info->u32FirstFree = 0;
    // This claims the entry: the non-zero block count makes s_map accept it and later creators
    // pass over it.
    info->MapParam = {blockSize, blockCount};
    pthread_mutex_unlock(&s_createMutex);
    return i + 1;
  }
  pthread_mutex_unlock(&s_createMutex);
  return -lsMAP_NONE_AVAIL;
}

void* L_MEM_Allocate(MAP map) {
  MAP_INFO* info = s_map(map);
  if (info == nullptr) return nullptr;
  MapLock lock(info);
  return s_take(info);
}

void* L_MEM_AllocateWait(MAP map) { return s_allocateUntil(map, nullptr); }

void* L_MEM_AllocateWaitTicks(MAP map, U32 ticks) {
  struct timespec deadline;
  // The deadline is fixed before the map's lock is taken, so time spent waiting for the lock
  // counts against ticks.
  L_CLOCK_PrepTimeoutTicks(&deadline, ticks);
  return s_allocateUntil(map, &deadline);
}

void* L_MEM_AllocateWaitSeconds(MAP map, U32 seconds) {
  struct timespec deadline;
  L_CLOCK_PrepTimeoutSeconds(&deadline, seconds);
  return s_allocateUntil(map, &deadline);
}

ERC L_MEM_Free(MAP map, void* address) {
  MAP_INFO* info = s_map(map);
  if (info == nullptr) return -lsMAP_INVALID;
  U8* block = static_cast<U8*>(address);
  size_t size = info->MapParam.MParamBlockSize;
  size_t span = size * info->MapParam.MParamBlockMax;
  // Only the exact start of a block is accepted. With four blocks of 100 bytes, offset 200 is
  // index 2, while 250 lies inside a block and 400 is past the end; both are refused.
  if (block < info->MapBlockArray || block >= info->MapBlockArray + span ||
      (static_cast<size_t>(block - info->MapBlockArray) % size) != 0) {
    return -lsMAP_CROSSED;
  }
  size_t index = static_cast<size_t>(block - info->MapBlockArray) / size;
  MapLock lock(info);
  if (info->MapCtrlArray[index].BlockOwner == 0) {
    log_me("[%d]%s: block %d of map %d is not taken", __LINE__, __func__, static_cast<int>(index + 1), map);
    return -lsMAP_INVALID;
  }
  info->MapCtrlArray[index].BlockOwner = 0;
  info->u32Available++;
  // The scan start only moves down here; freeing a block above it leaves a lower free block, if
  // there is one, to be found first.
  if (index < info->u32FirstFree) info->u32FirstFree = static_cast<U32>(index);
  pthread_cond_broadcast(&info->MapCond);
  return lsSUCCESS;
}

S32 L_MEM_GetBlockSize(MAP map) {
  MAP_INFO* info = s_map(map);
  if (info == nullptr) return -lsMAP_INVALID;
  return static_cast<S32>(info->MapParam.MParamBlockSize);
}

S32 L_MEM_GetAvailable(MAP map) {
  MAP_INFO* info = s_map(map);
  if (info == nullptr) return -lsMAP_INVALID;
  MapLock lock(info);
  // The count may already be out of date when the caller looks at it, as the lock is released on
  // return.
  return static_cast<S32>(info->u32Available);
}

namespace {
// A map's name in the dump: the name table holds none for the pools made at start (every map
// is one), so they are named by their block size ("1040-byte pool") rather than "INVALID".
const char* s_pcMapName(int id, const MAP_INFO& m, char* buffer, size_t size) {
  if (id < nmaps) return get_memory_name(id);
  snprintf(buffer, size, "%d-byte pool", static_cast<int>(m.MapParam.MParamBlockSize));
  return buffer;
}
}  // namespace

void L_MEM_Debug(void) {
  MAP_INFO* maps = s_maps.load(std::memory_order_acquire);
  if (maps == nullptr) return;
  log_me("memory block information (%d static %d dynamic)", nmaps, dnmaps);
  for (int i = 0; i < dnmaps; i++) {
    MAP_INFO& m = maps[i];
    char name[32];
    const char* pcName = s_pcMapName(i + 1, m, name, sizeof name);
    // Read before the trylock, which would itself change the lock word and hide the state being
    // reported.
    const int lockWord = m.MapMutex.__data.__lock;
    // The owners are read under the map's lock when it is free; a map in use at this moment is
    // shown without them, since the dump never waits (it is how a stuck unit is examined).
    if (pthread_mutex_trylock(&m.MapMutex) != 0) {
      log_me("  %02d %s: in use (size %d max %d mutex.lock %d)", i + 1, pcName,
             static_cast<int>(m.MapParam.MParamBlockSize), static_cast<int>(m.MapParam.MParamBlockMax), lockWord);
      continue;
    }
    const U32 available = m.u32Available;
    // The owners are copied so that the lock can be released before any line is logged, and tasks
    // using the map do not wait for the log.
    std::vector<std::pair<U32, TASK>> owned;
    for (U32 b = 0; b < m.MapParam.MParamBlockMax; b++) {
      if (m.MapCtrlArray[b].BlockOwner != 0) owned.emplace_back(b, m.MapCtrlArray[b].BlockOwner);
    }
    pthread_mutex_unlock(&m.MapMutex);
    log_me("  %02d %s: available %d size %d max %d mutex.lock %d", i + 1, pcName,
           static_cast<int>(available), static_cast<int>(m.MapParam.MParamBlockSize),
           static_cast<int>(m.MapParam.MParamBlockMax), lockWord);
    for (const auto& [b, owner] : owned) {
      log_me("    blk #%d owned by task #%d (%s)", static_cast<int>(b + 1), owner, get_task_name(owner));
    }
  }
}
