// Navigation flash files, the saved-track buffer and the current-track journal.
#include "nav/store/t_nav_nvram_movinand.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/host/hostfs.h"
#include "core/store/fs_utils.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "nav/store/t_nav_data_fix.h"

namespace {

constexpr U32 s_u32PathBytes = 128;  // "%s/%d" paths fit 127 characters
// Tested before a point is added, and a gap point takes 18 bytes, so appending from 131,019 ends
// at 131,037 at most; the next point then goes to a new file.
constexpr S32 s_s32RotateAbove = 131019;
constexpr U32 s_u32StateNormalRun = 3;
constexpr U32 s_u32StatePointOfSale = 6;
constexpr U16 s_u16Ring = TRACK_DELTA_COUNT;
// A journal file never grows far beyond the rotation size; anything past this is not read.
constexpr U32 s_u32JournalReadLimit = 4u * 131072u;

char s_acRoot[s_u32PathBytes] = "/usr/tolvin";
// The length of the whole points in "track.2". It is also where a failed write is cut back to, and
// 0 makes the next point start the file anew.
S32 s_currentTrackOffset = 0;
// One shared buffer for loaded tracks, held under RES_STATIC_TRACK from T_NAV_NVRAM_pLoadTrack
// until T_NAV_NVRAM_vReleaseTrack.
TRACK s_StaticTrack;
T_NAV_NVRAM_REJECT_FN s_pfnReject = nullptr;
// When set, scans report what they find but leave the files as they are.
BOOLEAN s_bKeepFiles = FALSE;

void s_vNoStep(T_NAV_NVRAM_STEP, const char*) {}
T_NAV_NVRAM_STEP_FN s_pfnStep = s_vNoStep;

// The order matters: the first four index s_aForm, and tests against FOLDER_ROVELOS tell record
// folders from the journal folder, which has a name but no record form.
enum FOLDER { FOLDER_WPTS, FOLDER_ROUTES, FOLDER_TRACKS, FOLDER_ROVELOS, FOLDER_CR_TRACK, FOLDER_NONE };
const char* const s_apcFolder[] = {"wpts", "routes", "tracks", "rovelos", "cr_track"};

struct FOLDER_FORM {
  U8 u8Type;
  U8 u8Version;
  U32 u32RecordBytes;
  U32 u32Count;  // indexes 0 .. count-1
};
const FOLDER_FORM s_aForm[] = {
    {NAV_FILE_WAYPOINT, 3, NAV_SLOT_BYTES, NAV_WAYPOINT_SLOTS},
    {NAV_FILE_ROUTE, 3, NAV_ROUTE_BYTES, NAV_MAX_ROUTES},
    {NAV_FILE_TRACK, 3, TRACK_RECORD_BYTES, NAV_MAX_TRACKS},
    {NAV_FILE_ROVELO, 1, NAV_ROVELO_BYTES, NAV_MAX_ROVELOS},
};

std::string s_folderPath(FOLDER folder) { return std::string(s_acRoot) + "/" + s_apcFolder[folder]; }

std::string s_recordPath(FOLDER folder, U32 index) {
  char path[s_u32PathBytes];
  std::snprintf(path, sizeof path, "%s/%u", s_folderPath(folder).c_str(), index);
  return path;
}

std::string s_journalPath(int n) { return s_folderPath(FOLDER_CR_TRACK) + (n == 1 ? "/track.1" : "/track.2"); }

const char* s_pcBaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? path : slash + 1;
}

FOLDER s_eFolderOf(const char* pDirName) {
  std::string dir(pDirName);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const char* base = s_pcBaseName(dir.c_str());
  for (int f = FOLDER_WPTS; f <= FOLDER_CR_TRACK; f++) {
    if (std::strcmp(base, s_apcFolder[f]) == 0) return static_cast<FOLDER>(f);
  }
  return FOLDER_NONE;
}

void s_vReject(const char* path, const char* reason) {
  log_me("nav flash: %s: %s", path, reason);
  if (s_pfnReject != nullptr) s_pfnReject(path, reason);
}

void s_vRemove(const char* path) {
  if (!s_bKeepFiles) FS_Remove(path);
}

// Flash writes are suppressed in point of sale and when the run state cannot be read.
bool s_bWritesAllowed(BOOLEAN bOverridePointOfSale) {
  if (bOverridePointOfSale) return true;
  U32 state = 0;
  if (!H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr)) return false;
  return state != s_u32StatePointOfSale;
}

bool s_bNormalRun(void) {
  U32 state = 0;
  return H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr) && state == s_u32StateNormalRun;
}

bool s_bWriteAll(int fd, const U8* data, size_t size) {
  while (size > 0) {
    // A write may take part of the data, so the loop goes on from where it stopped. An interrupted
    // call is repeated; a return of 0 counts as failure, or the loop might not end.
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// ---- Changes of several records made durable as one step. Inside a change every save goes to
// "<index>.tmp" (forced to storage) and every delete is only noted; the end writes the list of
// both to "nav.change" (forced, then renamed into place), renames and deletes, forces the
// folders and removes the list. A start that finds the list finishes the change first.
struct PENDING {
  FOLDER folder;
  U16 index;
  // The last request wins: a save after a delete clears this, a delete after a save sets it, so a
  // record has one entry per change.
  bool remove;
};
int s_nChangeDepth = 0;  // under RES_NAV_DATA
std::atomic<pthread_t> s_changeOwner{};
std::atomic<bool> s_bChangeOpen{false};
std::vector<PENDING> s_pending;
constexpr const char* s_pcChangeHead = "tolvin nav change 1";
constexpr U32 s_u32ChangeReadLimit = 256u * 1024u;

std::string s_changePath(void) { return std::string(s_acRoot) + "/nav.change"; }

struct AFTER_SAVE {
  void (*pfnDone)(U32);
  U32 u32Arg;
};
std::vector<AFTER_SAVE> s_afterSave;  // under RES_NAV_DATA, with the open change
void (*s_pfnClosing)(void) = nullptr;

// True for the task that opened the change alone; a save from another task meanwhile goes straight
// to its record. This lets saves and deletes touch s_pending without taking a lock of their own.
bool s_bInChange(void) { return s_bChangeOpen.load() && pthread_equal(s_changeOwner.load(), pthread_self()); }

PENDING* s_pFindPending(FOLDER folder, U16 index) {
  for (PENDING& p : s_pending)
    if (p.folder == folder && p.index == index) return &p;
  return nullptr;
}

void s_vSyncFolder(const std::string& path) {
  // Renames and deletes are entries of the folder, so it is the folder that must be forced for
  // them to survive a power loss.
  int fd = HOSTFS_open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::fsync(fd) != 0) log_me("nav flash: cannot force %s (%s)", path.c_str(), std::strerror(errno));
  HOSTFS_close(fd);
}

std::string s_changeText(const std::vector<PENDING>& list) {
  std::string text = std::string(s_pcChangeHead) + "\n";
  char line[48];
  for (const PENDING& p : list) {
    std::snprintf(line, sizeof line, "%s %u %s\n", s_apcFolder[p.folder], p.index, p.remove ? "delete" : "save");
    text += line;
  }
  // The closing count lets the reader tell a whole list. Saving waypoint 12 and deleting route 3
  // gives "wpts 12 save", "routes 3 delete" and "end 2" under the head line.
  std::snprintf(line, sizeof line, "end %zu\n", list.size());
  return text + line;
}

// The list of a change file; false when it is not whole.
bool s_bParseChange(const std::vector<U8>& bytes, std::vector<PENDING>* pList) {
  pList->clear();
  std::string text(bytes.begin(), bytes.end());
  size_t at = 0;
  bool head = false, ended = false;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A line without its line break is refused: "end 2" may be a cut-off "end 25".
    if (end == std::string::npos) return false;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (ended) return false;
    if (!head) {
      if (line != s_pcChangeHead) return false;
      head = true;
      continue;
    }
    char folder[16] = {}, action[16] = {};
    unsigned index = 0;
    char tail = 0;
    // The %c catches anything after the number: "end 2x" gives 2 matches, falls through to the
    // record form and fails there because "end" is no folder.
    if (std::sscanf(line.c_str(), "end %u%c", &index, &tail) == 1) {
      if (index != pList->size()) return false;
      ended = true;
      continue;
    }
    if (std::sscanf(line.c_str(), "%15s %u %15s%c", folder, &index, action, &tail) != 3) return false;
    FOLDER f = FOLDER_NONE;
    for (int k = FOLDER_WPTS; k <= FOLDER_ROVELOS; k++)
      if (std::strcmp(folder, s_apcFolder[k]) == 0) f = static_cast<FOLDER>(k);
    // Checked before the index is narrowed to 16 bits and before it becomes part of a path.
    if (f == FOLDER_NONE || index >= s_aForm[f].u32Count) return false;
    const bool remove = std::strcmp(action, "delete") == 0;
    if (!remove && std::strcmp(action, "save") != 0) return false;
    if (pList->size() >= 4u * NAV_WAYPOINT_SLOTS) return false;
    pList->push_back(PENDING{f, static_cast<U16>(index), remove});
  }
  return ended;
}

// Renames and deletes of a change whose list is on storage; a rename already done is skipped.
void s_vApply(const std::vector<PENDING>& list) {
  // Running the same list twice ends in the same files, which the restart relies on. The folders
  // touched are noted so that each is forced once at the end.
  bool folders[FOLDER_NONE] = {};
  for (const PENDING& p : list) {
    const std::string path = s_recordPath(p.folder, p.index);
    folders[p.folder] = true;
    if (p.remove) {
      if (HOSTFS_unlink(path.c_str()) == 0) s_pfnStep(NAV_STEP_REMOVED, path.c_str());
      continue;
    }
    const std::string temporary = path + ".tmp";
    struct stat st;
    if (HOSTFS_stat(temporary.c_str(), &st) != 0) continue;
    if (HOSTFS_rename(temporary.c_str(), path.c_str()) == 0) {
      s_pfnStep(NAV_STEP_RENAMED, path.c_str());
    } else {
      log_me("nav flash: %s not put in place (%s)", path.c_str(), std::strerror(errno));
    }
  }
  // Forced before the caller removes the list; otherwise a power loss could keep the list's
  // removal and lose a rename.
  for (int f = FOLDER_WPTS; f <= FOLDER_ROVELOS; f++)
    if (folders[f]) s_vSyncFolder(s_folderPath(static_cast<FOLDER>(f)));
}

void s_vSyncRoot(void) { s_vSyncFolder(s_acRoot); }

// A change's list on storage, then its renames and deletes, then the list removed.
void s_vCommit(const std::vector<PENDING>& list) {
  const std::string path = s_changePath(), temporary = path + ".tmp";
  const std::string text = s_changeText(list);
  int fd = HOSTFS_open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = fd >= 0 && s_bWriteAll(fd, reinterpret_cast<const U8*>(text.data()), text.size());
  if (ok) s_pfnStep(NAV_STEP_WRITTEN, temporary.c_str());
  // Forced before the rename, so "nav.change" does not come to name a list whose text is not on
  // storage yet.
  ok = ok && ::fsync(fd) == 0;
  if (ok) s_pfnStep(NAV_STEP_SYNCED, temporary.c_str());
  if (fd >= 0) HOSTFS_close(fd);
  // This rename is the turning point: before it a restart drops the change, after it a restart
  // completes it.
  ok = ok && HOSTFS_rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    // Nothing reached the records: the change stays in memory only, as a failed save does.
    log_me("nav flash: change of %zu records not written (%s)", list.size(), std::strerror(errno));
    HOSTFS_unlink(temporary.c_str());
    for (const PENDING& p : list)
      if (!p.remove) HOSTFS_unlink((s_recordPath(p.folder, p.index) + ".tmp").c_str());
    return;
  }
  s_pfnStep(NAV_STEP_RENAMED, path.c_str());
  // Makes the list's name durable before the first record is touched, since a record changed
  // without the list could not be completed after a power loss.
  s_vSyncRoot();
  s_vApply(list);
  if (HOSTFS_unlink(path.c_str()) == 0) s_pfnStep(NAV_STEP_REMOVED, path.c_str());
  LS_sync();
}

// Header and record to "<index>.tmp" in one write, forced to storage, renamed over the record;
// the folder is flushed later by the "sync" thread. Inside a change the rename waits for its end.
void s_vSaveRecord(FOLDER folder, U32 index, const U8* record, BOOLEAN bOverridePointOfSale) {
  const FOLDER_FORM& form = s_aForm[folder];
  if (index >= form.u32Count) return;
  if (!s_bWritesAllowed(bOverridePointOfSale)) return;
  std::vector<U8> bytes(NAV_FILE_HEADER_BYTES + form.u32RecordBytes);
  FILE_HEADER header = {NAV_FS_VERSION, form.u8Type, form.u8Version, static_cast<U16>(index)};
  NAV_vFileHeaderToBytes(&header, bytes.data());
  std::memcpy(bytes.data() + NAV_FILE_HEADER_BYTES, record, form.u32RecordBytes);
  std::string path = s_recordPath(folder, index);
  std::string temporary = path + ".tmp";
  // O_TRUNC clears a ".tmp" that an earlier broken save left behind. The record's own file keeps
  // its old content until the rename.
  int fd = HOSTFS_open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    log_me("nav flash: cannot write %s (%s)", temporary.c_str(), std::strerror(errno));
    return;
  }
  bool ok = s_bWriteAll(fd, bytes.data(), bytes.size());
  if (ok) s_pfnStep(NAV_STEP_WRITTEN, temporary.c_str());
  // Without this step the rename could reach storage ahead of the bytes and leave a short or empty
  // record after a power loss.
  ok = ok && ::fsync(fd) == 0;
  if (ok) s_pfnStep(NAV_STEP_SYNCED, temporary.c_str());
  HOSTFS_close(fd);
  // The ".tmp" is left in place for the end of the change to rename. A record saved twice keeps
  // one entry, its file overwritten by the later save.
  if (ok && s_bInChange()) {
    PENDING* p = s_pFindPending(folder, static_cast<U16>(index));
    if (p != nullptr) p->remove = false;
    else s_pending.push_back(PENDING{folder, static_cast<U16>(index), false});
    return;
  }
  if (ok && HOSTFS_rename(temporary.c_str(), path.c_str()) == 0) {
    s_pfnStep(NAV_STEP_RENAMED, path.c_str());
    LS_sync();
    return;
  }
  log_me("nav flash: save of %s failed (%s)", path.c_str(), std::strerror(errno));
  HOSTFS_unlink(temporary.c_str());
}

void s_vDeleteRecord(FOLDER folder, U16 index, BOOLEAN bOverridePointOfSale) {
  if (!s_bWritesAllowed(bOverridePointOfSale)) return;
  const std::string path = s_recordPath(folder, index);
  // An index beyond the folder's count is not noted, because s_bParseChange would refuse the whole
  // list over it; it is deleted at once instead.
  if (s_bInChange() && index < s_aForm[folder].u32Count) {
    PENDING* p = s_pFindPending(folder, index);
    // The earlier save in this change is void, so its ".tmp" goes; nothing would rename it.
    if (p != nullptr && !p->remove) HOSTFS_unlink((path + ".tmp").c_str());
    if (p != nullptr) p->remove = true;
    else s_pending.push_back(PENDING{folder, index, true});
    return;
  }
  struct stat st;
  const bool existed = HOSTFS_stat(path.c_str(), &st) == 0;
  FS_Remove(path.c_str());
  if (existed) s_pfnStep(NAV_STEP_REMOVED, path.c_str());
}

bool s_bEndsWith(const char* text, const char* tail) {
  size_t a = std::strlen(text), b = std::strlen(tail);
  return a >= b && std::strcmp(text + a - b, tail) == 0;
}

bool s_bTrackHeaderSound(const TRACK_HEADER& h) {
  // The count may equal its limit, while the first entry is a ring index and must stay below the
  // ring size.
  return h.u16Count <= TRACK_MAX_POINTS && h.u16FirstDelta < TRACK_DELTA_COUNT;
}

// ---- Journal helpers
void s_vPut16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
}
void s_vPut32(U8* p, U32 v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<U8>(v >> (8 * i));
}
U16 s_u16Get(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
U32 s_u32Get(const U8* p) {
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}

size_t s_putTriple(U8* p, S16 dx, S16 dy, U16 depth) {
  // Six bytes, low byte first, and the cast keeps the sign bits: a step of -1 goes out as FF FF,
  // and s_u16Get with a cast back to S16 restores it.
  s_vPut16(p, static_cast<U16>(dx));
  s_vPut16(p + 2, static_cast<U16>(dy));
  s_vPut16(p + 4, depth);
  return 6;
}

size_t s_putEntry(U8* p, const TRACK* pTrack, U32 index) {
  const TRACK_DELTA_DEPTH_TRIPLE& e = pTrack->aDelta[index % s_u16Ring];
  return s_putTriple(p, e.x, e.y, e.u16Depth);
}

// The point reached at ring entry nDeltaIndex: the newest point less every later step.
POINT s_ptBase(const TRACK* pTrack, U16 nDeltaIndex, U16 nLastDeltaIndex, U16* pu16Depth) {
  // Undoes the later steps one by one. With the newest x at 100 and later steps of 4 and 6, the
  // result is 90. The depth handed back is the one stored with the point itself.
  POINT pt = pTrack->sHeader.ptLast;
  U32 index = nDeltaIndex % s_u16Ring;
  // 0xFFFF means no last entry is given, and the newest point is taken as it is.
  if (nLastDeltaIndex == 0xFFFF) {
    *pu16Depth = pTrack->aDelta[index].u16Depth;
    return pt;
  }
  // Entries from the point to the last one, both counted: 5 to 7 is 3. When the range passes the
  // ring's end the difference is 0 or less, and adding the ring size puts it right.
  S32 remaining = static_cast<S32>(nLastDeltaIndex % s_u16Ring) - static_cast<S32>(index) + 1;
  if (remaining <= 0) remaining += s_u16Ring;
  // The entries of the point itself (a gap point has its marker pair in front).
  if (remaining >= 3 && U_NAV_bTrackDeltaIsGapPoint(pTrack, static_cast<U16>(index))) {
    // Steps over the two markers to the entry that holds the point's own step and depth.
    index = (index + 2) % s_u16Ring;
    remaining -= 2;
  }
  *pu16Depth = pTrack->aDelta[index].u16Depth;
  // The point's own step led to it, so it is not taken off; the steps after it are.
  index = (index + 1) % s_u16Ring;
  remaining -= 1;
  while (remaining > 0) {
    if (U_NAV_bTrackDeltaIsGapPoint(pTrack, static_cast<U16>(index))) {
      // The marker pair is no movement. It is skipped, and the real step behind it is subtracted
      // below.
      remaining -= 2;
      if (remaining <= 0) break;
      index = (index + 2) % s_u16Ring;
    }
    const TRACK_DELTA_DEPTH_TRIPLE& e = pTrack->aDelta[index];
    // Taken in 64 bits, so the subtraction cannot overflow before the wrap brings x back into
    // range.
    pt.x = NAV_s32WrapX(static_cast<S64>(pt.x) - e.x);
    pt.y = NAV_s32ClampY(static_cast<S64>(pt.y) - e.y);
    index = (index + 1) % s_u16Ring;
    remaining -= 1;
  }
  return pt;
}

std::vector<U8> s_readFile(const char* path, bool* pbOpened) {
  std::vector<U8> bytes;
  *pbOpened = false;
  FILE* file = HOSTFS_fopen(path, "rb");
  if (file == nullptr) return bytes;
  *pbOpened = true;
  U32 size = FS_GetFileSize(file);
  if (size == 0xFFFFFFFF) size = 0;
  if (size > s_u32JournalReadLimit) size = s_u32JournalReadLimit;
  bytes.resize(size);
  size_t got = size > 0 ? std::fread(bytes.data(), 1, size, file) : 0;
  bytes.resize(got);
  std::fclose(file);
  return bytes;
}

void s_vAddPoint(TRACK* pTrack, S64 x, S64 y, U16 depth, BOOLEAN bGap) {
  POINT pt;
  pt.x = NAV_s32WrapX(x);
  pt.y = NAV_s32ClampY(y);
  U_NAV_vAddTrackPoint(pTrack, pt, depth, bGap);
}

}  // namespace

const char* T_NAV_NVRAM_pcRoot(void) { return s_acRoot; }

void T_NAV_NVRAM_vSetRoot(const char* pcRoot) {
  std::snprintf(s_acRoot, sizeof s_acRoot, "%s", pcRoot == nullptr ? "/usr/tolvin" : pcRoot);
}

void T_NAV_NVRAM_vSetStepObserver(T_NAV_NVRAM_STEP_FN pfnStep) { s_pfnStep = pfnStep != nullptr ? pfnStep : s_vNoStep; }

void T_NAV_NVRAM_vSetScanObserver(T_NAV_NVRAM_REJECT_FN pfnReject, BOOLEAN bKeepFiles) {
  s_pfnReject = pfnReject;
  s_bKeepFiles = bKeepFiles;
}

// Takes RES_NAV_DATA at each level, and each matching end gives it back once, so both must run in
// the same task. Only the outermost begin opens a new list.
void T_NAV_NVRAM_vBeginChange(void) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  if (s_nChangeDepth++ == 0) {
    s_pending.clear();
    // Stored before the flag is raised: another task that sees the change open then compares
    // against the right owner.
    s_changeOwner.store(pthread_self());
    s_bChangeOpen.store(true);
  }
}

BOOLEAN T_NAV_NVRAM_bInChange(void) { return s_bInChange() ? TRUE : FALSE; }

void T_NAV_NVRAM_vSetClosing(void (*pfnClosing)(void)) { s_pfnClosing = pfnClosing; }

void T_NAV_NVRAM_vEndChange(void) {
  // An end without a begin is ignored, and it must not release a lock that no begin took.
  if (s_nChangeDepth <= 0) return;
  // Still inside the change: what the closing step saves or deletes joins it.
  if (s_nChangeDepth == 1 && s_pfnClosing != nullptr) s_pfnClosing();
  // A begin and end inside the closing step goes from depth 1 to 2 and back, so it neither calls
  // the closing step again nor ends the change early.
  if (--s_nChangeDepth == 0) {
    // Closed before the work below, so a save made by one of the callbacks goes straight to its
    // file instead of into a list that has already been taken.
    s_bChangeOpen.store(false);
    std::vector<PENDING> list;
    list.swap(s_pending);
    if (list.size() == 1 && !list[0].remove) {
      // One record: its own rename is one step already.
      const std::string path = s_recordPath(list[0].folder, list[0].index);
      if (HOSTFS_rename((path + ".tmp").c_str(), path.c_str()) == 0) {
        s_pfnStep(NAV_STEP_RENAMED, path.c_str());
        LS_sync();
      } else {
        log_me("nav flash: save of %s failed (%s)", path.c_str(), std::strerror(errno));
      }
    } else if (list.size() == 1) {
      const std::string path = s_recordPath(list[0].folder, list[0].index);
      FS_Remove(path.c_str());
      s_pfnStep(NAV_STEP_REMOVED, path.c_str());
    } else if (!list.empty()) {
      s_vCommit(list);
    }
    std::vector<AFTER_SAVE> after;
    // Swapped out first, so a callback that opens its own change works on an empty vector and not
    // on the one being walked.
    after.swap(s_afterSave);
    for (const AFTER_SAVE& a : after) a.pfnDone(a.u32Arg);
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void T_NAV_NVRAM_vWhenSaved(void (*pfnDone)(U32 u32Arg), U32 u32Arg) {
  if (pfnDone == nullptr) return;
  // Outside a change there is no end to wait for, so the callback runs at once; inside one it
  // waits for the outermost end, in the order given.
  if (s_bInChange()) s_afterSave.push_back(AFTER_SAVE{pfnDone, u32Arg});
  else pfnDone(u32Arg);
}

// Must run before the record folders are scanned, because T_NAV_NVRAM_vScanFile treats a ".tmp" as
// an unfinished save and removes it, which would lose the files the list still has to rename.
void T_NAV_NVRAM_vFinishChange(void) {
  const std::string path = s_changePath();
  // A list that was not renamed into place: the change counts as not made.
  if (!s_bKeepFiles) HOSTFS_unlink((path + ".tmp").c_str());
  std::vector<U8> bytes;
  FILE* file = HOSTFS_fopen(path.c_str(), "rb");
  if (file == nullptr) return;
  U8 chunk[4096];
  for (size_t n; bytes.size() <= s_u32ChangeReadLimit && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  std::fclose(file);
  std::vector<PENDING> list;
  if (bytes.size() > s_u32ChangeReadLimit || !s_bParseChange(bytes, &list)) {
    s_vReject(path.c_str(), "change list not whole");
    s_vRemove(path.c_str());
    return;
  }
  if (s_bKeepFiles) {
    s_vReject(path.c_str(), "change not finished (files kept)");
    return;
  }
  log_me("nav flash: finishing a change of %zu records", list.size());
  s_vApply(list);
  HOSTFS_unlink(path.c_str());
  s_vSyncRoot();
}

void T_NAV_NVRAM_vInitDir(const char* pFullDirName) {
  FS_DIR* dir = FS_OpenDir(pFullDirName);
  if (dir != nullptr) {
    FS_CloseDir(dir);
    return;
  }
  if (HOSTFS_mkdir(pFullDirName, 0777) != 0) log_me("nav flash: cannot create %s", pFullDirName);
}

void T_NAV_NVRAM_vInit(void) {
  HOSTFS_mkdir(s_acRoot, 0777);
  for (FOLDER f : {FOLDER_WPTS, FOLDER_ROUTES, FOLDER_TRACKS, FOLDER_CR_TRACK, FOLDER_ROVELOS}) {
    T_NAV_NVRAM_vInitDir(s_folderPath(f).c_str());
  }
}

void T_NAV_NVRAM_vRemoveDir(const char* pFullDirName) {
  FS_DIR* dir = FS_OpenDir(pFullDirName);
  if (dir == nullptr) return;
  // Names are gathered and the folder closed before the first unlink, so the removal does not
  // disturb the listing.
  std::vector<std::string> names;
  while (TOLVIN_DIRENT* entry = FS_ReadDir(dir)) names.push_back(entry->full_name);
  FS_CloseDir(dir);
  for (const std::string& name : names) HOSTFS_unlink(name.c_str());
  HOSTFS_rmdir(pFullDirName);
  LS_sync();
}

void T_NAV_NVRAM_vErase(void) {
  // An open or unfinished change goes first: a list left behind would be applied to the emptied
  // store by the next start.
  s_pending.clear();
  HOSTFS_unlink(s_changePath().c_str());
  for (FOLDER f : {FOLDER_WPTS, FOLDER_ROUTES, FOLDER_TRACKS, FOLDER_CR_TRACK, FOLDER_ROVELOS}) {
    T_NAV_NVRAM_vRemoveDir(s_folderPath(f).c_str());
  }
  s_currentTrackOffset = 0;
}

void T_NAV_NVRAM_vScanFile(void* pNavData, const char* pDirName, const char* path, S32* s32Out) {
  FOLDER folder = s_eFolderOf(pDirName);
  if (folder > FOLDER_ROVELOS || pNavData == nullptr) return;
  const FOLDER_FORM& form = s_aForm[folder];
  if (s_bEndsWith(path, ".tmp")) {
    s_vReject(path, "unfinished save");
    s_vRemove(path);
    return;
  }
  FILE* file = HOSTFS_fopen(path, "rb");
  if (file == nullptr) return;
  U32 size = FS_GetFileSize(file);
  U8 head[NAV_FILE_HEADER_BYTES];
  FILE_HEADER header = {};
  bool haveHeader = size >= NAV_FILE_HEADER_BYTES && std::fread(head, 1, sizeof head, file) == sizeof head;
  if (haveHeader) NAV_vFileHeaderFromBytes(head, &header);
  char reason[64];
  if (!haveHeader || header.U32FSVersion != NAV_FS_VERSION) {
    std::fclose(file);
    s_vReject(path, haveHeader ? "bad header word" : "short header");
    s_vRemove(path);
    return;
  }
  // A file of another type is reported but stays on flash, and nothing is loaded from it.
  if (header.u8Type != form.u8Type) {
    std::fclose(file);
    std::snprintf(reason, sizeof reason, "type %u in %s", header.u8Type, s_apcFolder[folder]);
    s_vReject(path, reason);
    return;
  }
  if (header.u16Index >= form.u32Count) {
    std::fclose(file);
    std::snprintf(reason, sizeof reason, "index %u out of range", header.u16Index);
    s_vReject(path, reason);
    s_vRemove(path);
    return;
  }
  // The length must match exactly: a cut-off record and one with extra bytes are both refused.
  if (size != NAV_FILE_HEADER_BYTES + form.u32RecordBytes) {
    std::fclose(file);
    std::snprintf(reason, sizeof reason, "length %u", size);
    s_vReject(path, reason);
    s_vRemove(path);
    return;
  }
  // A track scan needs the header alone; the points stay in the file until T_NAV_NVRAM_pLoadTrack
  // reads them.
  const U32 readBytes = folder == FOLDER_TRACKS ? TRACK_HEADER_BYTES : form.u32RecordBytes;
  std::vector<U8> record(readBytes);
  bool ok = std::fread(record.data(), 1, readBytes, file) == readBytes;
  std::fclose(file);
  if (!ok) {
    s_vReject(path, "read failed");
    return;
  }
  // The entry to fill comes from the header's index, not from the file's name.
  const U16 index = header.u16Index;
  switch (folder) {
    case FOLDER_WPTS: {
      WAYPOINT* pSlot = static_cast<WAYPOINT*>(pNavData) + index;
      NAV_vWaypointFromBytes(record.data(), pSlot);
      // One past the highest slot loaded, not a number of files: slots 2 and 7 give 8. Files may
      // come in any order, so it is raised and not lowered.
      if (s32Out != nullptr && *s32Out < index + 1) *s32Out = index + 1;
      T_NAV_DATA_vFixBadKeepfixIcon(index, header.u8Version, pSlot);
      break;
    }
    case FOLDER_ROUTES: {
      // Decoded into a local first, so a record refused for its count leaves the caller's entry as
      // it was. Track headers and rovelos are handled the same way.
      ROUTE route;
      NAV_vRouteFromBytes(record.data(), &route);
      if (route.nCount > NAV_MAX_ROUTE_POINTS) {
        s_vReject(path, "route count above 50");
        return;
      }
      static_cast<ROUTE*>(pNavData)[index] = route;
      break;
    }
    case FOLDER_TRACKS: {
      TRACK_HEADER h;
      NAV_vTrackHeaderFromBytes(record.data(), &h);
      if (!s_bTrackHeaderSound(h)) {
        s_vReject(path, "bad track header");
        return;
      }
      static_cast<TRACK_HEADER*>(pNavData)[index] = h;
      break;
    }
    case FOLDER_ROVELOS: {
      ROVELO* pRovelo = static_cast<ROVELO*>(pNavData) + index;
      ROVELO rovelo;
      NAV_vRoveloFromBytes(record.data(), &rovelo);
      if (rovelo.tHeader.nCount > NAV_MAX_ROVELO_POINTS) {
        s_vReject(path, "recorded track count above 352");
        return;
      }
      *pRovelo = rovelo;
      if (s32Out != nullptr && *s32Out < index + 1) *s32Out = index + 1;
      break;
    }
    default:
      break;
  }
}

void T_NAV_NVRAM_vScanData(void* pNavData, const char* pDirName, S32* s32Out) {
  FS_DIR* dir = FS_OpenDir(pDirName);
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (TOLVIN_DIRENT* entry = FS_ReadDir(dir)) {
    if (entry->attr != FS_ATTR_DIRECTORY) names.push_back(entry->full_name);
  }
  FS_CloseDir(dir);
  // The listing is finished before the files are looked at, since T_NAV_NVRAM_vScanFile may delete
  // the one it is given.
  for (const std::string& name : names) T_NAV_NVRAM_vScanFile(pNavData, pDirName, name.c_str(), s32Out);
}

void T_NAV_NVRAM_vScan(TRACK_HEADER* pTrackHeader, WAYPOINT* pWaypoint, S32* pnWaypointsUsed, ROUTE* pRoute) {
  T_NAV_NVRAM_vFinishChange();
  T_NAV_NVRAM_vScanData(pWaypoint, s_folderPath(FOLDER_WPTS).c_str(), pnWaypointsUsed);
  T_NAV_NVRAM_vScanData(pRoute, s_folderPath(FOLDER_ROUTES).c_str(), nullptr);
  T_NAV_NVRAM_vScanData(pTrackHeader, s_folderPath(FOLDER_TRACKS).c_str(), nullptr);
}

void T_NAV_NVRAM_vScanRovelo(ROVELO* pRovelo, S32* pnRovelosUsed) {
  T_NAV_NVRAM_vScanData(pRovelo, s_folderPath(FOLDER_ROVELOS).c_str(), pnRovelosUsed);
}

void T_NAV_NVRAM_vSaveWaypoint(const WAYPOINT* pWaypoint, U16 u16Index, BOOLEAN bOverridePointOfSale) {
  if (pWaypoint == nullptr || u16Index >= NAV_WAYPOINT_SLOTS) return;
  U8 bytes[NAV_SLOT_BYTES];
  NAV_vWaypointToBytes(pWaypoint, bytes);
  s_vSaveRecord(FOLDER_WPTS, u16Index, bytes, bOverridePointOfSale);
}

void T_NAV_NVRAM_vSaveRoute(const ROUTE* pRoute, U16 u16Index, BOOLEAN bOverridePointOfSale) {
  if (pRoute == nullptr || u16Index >= NAV_MAX_ROUTES) return;
  U8 bytes[NAV_ROUTE_BYTES];
  NAV_vRouteToBytes(pRoute, bytes);
  s_vSaveRecord(FOLDER_ROUTES, u16Index, bytes, bOverridePointOfSale);
}

void T_NAV_NVRAM_vSaveTrack(const TRACK* pTrack, U16 u16Index, BOOLEAN bOverridePointOfSale) {
  if (pTrack == nullptr || u16Index >= NAV_MAX_TRACKS) return;
  std::vector<U8> bytes(TRACK_RECORD_BYTES);
  U_NAV_vTrackToBytes(pTrack, bytes.data());
  s_vSaveRecord(FOLDER_TRACKS, u16Index, bytes.data(), bOverridePointOfSale);
}

void T_NAV_NVRAM_vSaveRovelo(const ROVELO* pRovelo, U16 u16Index, BOOLEAN bOverridePointOfSale) {
  if (pRovelo == nullptr || u16Index >= NAV_MAX_ROVELOS) return;
  std::vector<U8> bytes(NAV_ROVELO_BYTES);
  NAV_vRoveloToBytes(pRovelo, bytes.data());
  s_vSaveRecord(FOLDER_ROVELOS, u16Index, bytes.data(), bOverridePointOfSale);
}

void T_NAV_NVRAM_vDeleteWaypoint(U16 u16Index, BOOLEAN b) { s_vDeleteRecord(FOLDER_WPTS, u16Index, b); }
void T_NAV_NVRAM_vDeleteRoute(U16 u16Index, BOOLEAN b) { s_vDeleteRecord(FOLDER_ROUTES, u16Index, b); }
void T_NAV_NVRAM_vDeleteTrack(U16 u16Index, BOOLEAN b) { s_vDeleteRecord(FOLDER_TRACKS, u16Index, b); }
void T_NAV_NVRAM_vDeleteRovelo(U16 u16Index, BOOLEAN b) { s_vDeleteRecord(FOLDER_ROVELOS, u16Index, b); }

TRACK* T_NAV_NVRAM_pLoadTrack(S32 nIndex) {
  // Taken on each path, failures included, and held on return: the caller must call
  // T_NAV_NVRAM_vReleaseTrack after using the track, or a load from another task keeps waiting.
  L_MUTEX_LockWait(RES_STATIC_TRACK);
  const char* reason = nullptr;
  if (nIndex < 0 || nIndex >= static_cast<S32>(NAV_MAX_TRACKS)) {
    reason = "track index out of range";
  } else {
    std::string path = s_recordPath(FOLDER_TRACKS, static_cast<U32>(nIndex));
    // A track saved earlier in the caller's change is still in its temporary file.
    const PENDING* pending = s_bInChange() ? s_pFindPending(FOLDER_TRACKS, static_cast<U16>(nIndex)) : nullptr;
    if (pending != nullptr && !pending->remove) path += ".tmp";
    // A track deleted earlier in the change still has its file, so it is treated as absent here.
    FILE* file = pending != nullptr && pending->remove ? nullptr : HOSTFS_fopen(path.c_str(), "rb");
    if (file == nullptr) {
      reason = "no track file";
    } else {
      U32 size = FS_GetFileSize(file);
      std::vector<U8> bytes(NAV_FILE_HEADER_BYTES + TRACK_RECORD_BYTES);
      FILE_HEADER header = {};
      if (size != bytes.size()) {
        reason = "track file length";
      } else if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        reason = "track file unreadable";
      } else {
        NAV_vFileHeaderFromBytes(bytes.data(), &header);
        if (header.U32FSVersion != NAV_FS_VERSION) {
          reason = "track file header word";
        } else if (header.u8Type != NAV_FILE_TRACK) {
          reason = "track file type";
        } else if (header.u16Index != nIndex) {
          reason = "track file index";
        } else {
          TRACK_HEADER h;
          // The header is checked on its own before the shared buffer is filled, so a bad count or
          // ring index does not reach it.
          NAV_vTrackHeaderFromBytes(bytes.data() + NAV_FILE_HEADER_BYTES, &h);
          if (!s_bTrackHeaderSound(h)) {
            reason = "track count or first entry out of range";
          } else {
            U_NAV_vTrackFromBytes(bytes.data() + NAV_FILE_HEADER_BYTES, &s_StaticTrack);
          }
        }
      }
      std::fclose(file);
    }
    if (reason != nullptr) log_me("nav flash: track %d loads empty: %s", nIndex, reason);
  }
  if (reason != nullptr) {
    // A failed load still hands back the buffer, with no points, so the caller gets a track and
    // not null.
    s_StaticTrack.sHeader.u16Count = 0;
    s_StaticTrack.sHeader.u16FirstDelta = 0;
  }
  return &s_StaticTrack;
}

void T_NAV_NVRAM_vReleaseTrack(void) { L_MUTEX_Unlock(RES_STATIC_TRACK); }

S32 T_NAV_NVRAM_s32CurrentTrackOffset(void) { return s_currentTrackOffset; }

void T_NAV_NVRAM_vAddCurrentTrackPoint(const TRACK* pTrack, U16 nDeltaIndex, const U16 nLastDeltaIndex,
                                       BOOLEAN bGapPoint) {
  if (pTrack == nullptr) return;
  const std::string track1 = s_journalPath(1), track2 = s_journalPath(2);
  // The older file is dropped and the newer one takes its place, so the journal keeps up to two
  // files; offset 0 then makes this point a base record.
  if (s_currentTrackOffset > s_s32RotateAbove) {
    FS_Remove(track1.c_str());
    HOSTFS_rename(track2.c_str(), track1.c_str());
    s_currentTrackOffset = 0;
  }
  U8 bytes[32];
  size_t n = 0;
  const bool fresh = s_currentTrackOffset == 0;
  if (!fresh) {
    U32 index = nDeltaIndex % s_u16Ring;
    // A gap point lies in the ring as two marker entries and its step, and goes out the same way,
    // 18 bytes in place of 6.
    if (bGapPoint) {
      n += s_putEntry(bytes + n, pTrack, index);
      n += s_putEntry(bytes + n, pTrack, index + 1);
      index += 2;
    }
    n += s_putEntry(bytes + n, pTrack, index);
  } else {
    U16 depth = 0;
    // A fresh file has no earlier point to step from, so it opens with a full position and a
    // depth: 4 + 4 + 2 = 10 bytes.
    POINT base = s_ptBase(pTrack, nDeltaIndex, nLastDeltaIndex, &depth);
    s_vPut32(bytes, static_cast<U32>(base.x));
    s_vPut32(bytes + 4, static_cast<U32>(base.y));
    s_vPut16(bytes + 8, depth);
    n = 10;
    // The base record has no room for a gap sign. The markers and a step of (1, 1) behind it tell
    // T_NAV_NVRAM_vScanCurrentTrackFile that the base itself is the gap point.
    if (bGapPoint) {
      n += s_putTriple(bytes + n, TRACK_GAP_MARK_FIRST, TRACK_GAP_MARK_FIRST, depth);
      n += s_putTriple(bytes + n, TRACK_GAP_MARK_SECOND, TRACK_GAP_MARK_SECOND, depth);
      n += s_putTriple(bytes + n, 1, 1, depth);
    }
  }
  // A fresh file replaces whatever an earlier run left there without reading it.
  int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (fresh ? O_TRUNC : 0);
  int fd = HOSTFS_open(track2.c_str(), flags, 0666);
  if (fd < 0) {
    log_me("nav journal: cannot open %s (%s)", track2.c_str(), std::strerror(errno));
    return;
  }
  if (s_bWriteAll(fd, bytes, n)) {
    // Moved on after a full write, so a failed fresh file leaves it at 0 and the next point writes
    // a base record again.
    s_currentTrackOffset += static_cast<S32>(n);
    s_pfnStep(NAV_STEP_WRITTEN, track2.c_str());
    if (fresh && ::fsync(fd) == 0) s_pfnStep(NAV_STEP_SYNCED, track2.c_str());
  } else {
    // Whatever part of the point did go out is taken back, so the file keeps whole points.
    log_me("nav journal: write to %s failed (%s)", track2.c_str(), std::strerror(errno));
    if (::ftruncate(fd, s_currentTrackOffset) != 0) log_me("nav journal: %s not cut back", track2.c_str());
  }
  HOSTFS_close(fd);
  if (!fresh) LS_sync();
}

// Returns the bytes used by whole points, base included, or 0 when the file is missing, empty or
// refused. A base of (100, 200) with steps (5, 0) and (0, 3) adds (100, 200), (105, 200) and (105,
// 203) and returns 10 + 12 = 22.
S32 T_NAV_NVRAM_vScanCurrentTrackFile(TRACK* pTrack, const char* pFullFileName) {
  bool opened = false;
  std::vector<U8> bytes = s_readFile(pFullFileName, &opened);
  if (!opened || bytes.empty()) return 0;
  const size_t size = bytes.size();
  if (size < 10) {
    s_vReject(pFullFileName, "journal shorter than its base record");
    return 0;
  }
  const S32 baseX = static_cast<S32>(s_u32Get(bytes.data()));
  const S32 baseY = static_cast<S32>(s_u32Get(bytes.data() + 4));
  // A file that starts with a marker pair has 0x7FFF7FFF as its x, which is out of range too.
  if (baseX < -NAV_X_LIMIT || baseX > NAV_X_LIMIT || baseY < -NAV_Y_LIMIT || baseY > NAV_Y_LIMIT) {
    s_vReject(pFullFileName, "journal base point out of range");
    s_vRemove(pFullFileName);
    return 0;
  }
  size_t pos = 10;
  // The base point waits for the first entry behind it, because that entry shows whether the base
  // is a gap point. A file of 10 bytes thus adds no point.
  bool basePending = true;
  auto triple = [&](size_t at, S16* dx, S16* dy, U16* depth) {
    *dx = static_cast<S16>(s_u16Get(bytes.data() + at));
    *dy = static_cast<S16>(s_u16Get(bytes.data() + at + 2));
    *depth = s_u16Get(bytes.data() + at + 4);
  };
  auto addBase = [&](U16 depth, BOOLEAN bGap) {
    s_vAddPoint(pTrack, baseX, baseY, depth, bGap);
    basePending = false;
  };
  auto addStep = [&](S16 dx, S16 dy, U16 depth, BOOLEAN bGap) {
    const POINT last = pTrack->sHeader.ptLast;
    s_vAddPoint(pTrack, static_cast<S64>(last.x) + dx, static_cast<S64>(last.y) + dy, depth, bGap);
  };
  while (pos + 6 <= size) {
    S16 dx, dy;
    U16 depth;
    triple(pos, &dx, &dy, &depth);
    BOOLEAN bGap = FALSE;
    size_t next = pos + 6;
    if (dx == TRACK_GAP_MARK_FIRST && dy == TRACK_GAP_MARK_FIRST) {
      // A marker at the end of what was written belongs to a point that never arrived.
      if (next + 6 > size) break;
      S16 dx2, dy2;
      U16 depth2;
      triple(next, &dx2, &dy2, &depth2);
      if (dx2 == TRACK_GAP_MARK_SECOND && dy2 == TRACK_GAP_MARK_SECOND) {
        // The pair is there but its step is not. The position still points at the first marker, so
        // the caller cuts off the whole group.
        if (next + 12 > size) break;
        triple(next + 6, &dx, &dy, &depth);
        next += 12;
        bGap = TRUE;
      } else {
        // A lone first marker is an ordinary step of 32,767 m.
        if (basePending) addBase(0, FALSE);
        addStep(TRACK_GAP_MARK_FIRST, TRACK_GAP_MARK_FIRST, 0, FALSE);
        pos = next;
        continue;
      }
    }
    pos = next;
    if (basePending) {
      // The form the writer uses for a base that is a gap point: it is consumed as a sign, and no
      // step of (1, 1) is added.
      if (bGap && dx == 1 && dy == 1) {
        addBase(depth, TRUE);
        continue;
      }
      addBase(depth, FALSE);
    }
    addStep(dx, dy, depth, bGap);
  }
  return static_cast<S32>(pos);
}

void T_NAV_NVRAM_vScanCurrentTrack(TRACK* pTrack) {
  if (pTrack == nullptr || !s_bNormalRun()) return;
  U_NAV_vClearTrack(&pTrack->sHeader);
  const std::string track1 = s_journalPath(1), track2 = s_journalPath(2);
  T_NAV_NVRAM_vScanCurrentTrackFile(pTrack, track1.c_str());
  const U16 before = pTrack->sHeader.u16Count;
  const S32 consumed = T_NAV_NVRAM_vScanCurrentTrackFile(pTrack, track2.c_str());
  // A file with only its base record returns 10 but adds no point, so the count is compared as
  // well.
  if (consumed > 0 && pTrack->sHeader.u16Count != before) {
    s_currentTrackOffset = consumed;
    // A partial point at the end is cut off, so the next point follows the last whole one.
    struct stat st;
    if (HOSTFS_stat(track2.c_str(), &st) == 0 && st.st_size > consumed && !s_bKeepFiles) {
      log_me("nav journal: %s cut to %d bytes", track2.c_str(), consumed);
      HOSTFS_truncate(track2.c_str(), consumed);
    }
    return;
  }
  // A journal that gives no point (only its base record) starts afresh with the next point.
  struct stat st;
  if (HOSTFS_stat(track2.c_str(), &st) == 0) {
    log_me("nav journal: %s gives no point, removed", track2.c_str());
    s_vRemove(track2.c_str());
  }
  s_currentTrackOffset = 0;
}

void T_NAV_NVRAM_vEraseCurrentTrack(void) {
  if (!s_bNormalRun()) return;
  FS_Remove(s_journalPath(1).c_str());
  FS_Remove(s_journalPath(2).c_str());
  s_currentTrackOffset = 0;
}
