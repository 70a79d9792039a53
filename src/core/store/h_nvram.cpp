// The settings files. Descriptors are opened at first use and kept; the bit map of
// "nvr_statbit.dat" is read into memory when that file is opened and always mirrors it.
//
// The files come from the unit's storage and may be cut short or damaged: every read is
// bounded by what the file holds, a set bit whose slot lies beyond the end of
// "nvr_entries.dat" is skipped, and a short bit-map file leaves the rest of the map clear.
#include "core/store/h_nvram.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "base/dd_util.h"
#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/service/l_task.h"
#include "core/service/l_utils.h"
#include "core/service/log_me.h"

namespace {

// Indexed by NVRAM_FILENAMES_ED, so the order here must follow that enum.
const char* const s_fileNames[nfFILE_COUNT] = {"sonar.dat", "personal.dat", "nvr_statbit.dat", "nvr_entries.dat"};
const char* const s_scratchFolder = "/tmp/tolvin";

// Holds an id alone; the value is looked up through the id's slot when a header entry is read.
struct UNIT_HEADER_CONTROL {
  FOURCHARID id;
};
// Fourteen ids in use, then six unused entries. Readers recognise an unused entry by
// NVR_HEADER_END, so a new id can take the place of one without changing the array size.
const UNIT_HEADER_CONTROL s_4chHeader[NVR_HEADER_ENTRIES] = {
    {FCID("NVER")}, {FCID("CREV")}, {FCID("SCFO")}, {FCID("SMDL")}, {FCID("SENB")}, {FCID("SENU")}, {FCID("SEDB")},
    {FCID("SEDU")}, {FCID("SEIB")}, {FCID("SEIU")}, {FCID("SETB")}, {FCID("SCOM")}, {FCID("SSTD")}, {FCID("SMAC")},
    {NVR_HEADER_END}, {NVR_HEADER_END}, {NVR_HEADER_END}, {NVR_HEADER_END}, {NVR_HEADER_END}, {NVR_HEADER_END},
};

// Guards the descriptors, the bit map and the cursors; the files are used by the NVRAM task,
// but nothing breaks if another thread calls in.
std::recursive_mutex s_mutex;
// -1 marks a file that is not open; s_open relies on it to open each file once and then reuse the
// descriptor.
int s_fd[nfFILE_COUNT] = {-1, -1, -1, -1};
// Slot n is bit n % 32 of word n / 32: slot 70 is bit 6 of word 2. A set bit means the slot was
// given a value.
U32 fcid_statbits[NVR_STATBIT_WORDS];
U32 s_u32SCursor = 0;  // next slot of the "S" enumeration
U32 s_u32FCursor = 0;  // next bit of the fixed-slot word
// This pointer and the observer are set without s_mutex, so they are atomics and each user loads
// its pointer once before testing and calling it.
std::atomic<BOOLEAN (*)(void)> s_pfnHandOver{nullptr};
std::atomic<void (*)(FOURCHARID)> s_pfnObserver{nullptr};

// snprintf returns the length the whole path would need, so a length of PATH_MAX or more means the
// path was cut off and must not be used.
bool s_bPath(const char* name, char (&path)[PATH_MAX]) {
  int length = snprintf(path, sizeof path, "%s/%s", L_UTILS_cpGetPathnamePtr(), name);
  return length > 0 && static_cast<size_t>(length) < sizeof path;
}

// Shifting bytes out one at a time keeps the file little-endian whatever the byte order of the
// processor.
void s_vPutLE32(U8* bytes, U32 value) {
  bytes[0] = static_cast<U8>(value);
  bytes[1] = static_cast<U8>(value >> 8);
  bytes[2] = static_cast<U8>(value >> 16);
  bytes[3] = static_cast<U8>(value >> 24);
}

U32 s_u32GetLE32(const U8* bytes) {
  return static_cast<U32>(bytes[0]) | static_cast<U32>(bytes[1]) << 8 | static_cast<U32>(bytes[2]) << 16 |
         static_cast<U32>(bytes[3]) << 24;
}

// Reads up to size bytes from offset; the count read (short at the end of the file), -1 on
// an error.
ssize_t s_readAt(int fd, U8* data, size_t size, off_t offset) {
  // pread may deliver less than asked, so the loop goes on from what has arrived. It takes an
  // explicit offset and leaves the descriptor's own position alone, which is why the kept
  // descriptors never need a seek.
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // Zero means the end of the file; the caller sees it as a count below size.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

bool s_bWriteAt(int fd, const U8* data, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes written counts as a failure, since repeating the call could loop without
    // progress.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The bit map from "nvr_statbit.dat": a shorter file leaves the rest clear, a longer one is
// read to its first 5,836 bytes.
void s_vLoadStatbits(int fd) {
  U8 bytes[NVR_STATBIT_BYTES] = {};
  ssize_t n = s_readAt(fd, bytes, sizeof bytes, 0);
  if (n < 0) {
    log_me("[%d]%s: cannot read %s: %s", __LINE__, __func__, s_fileNames[nfFCID_STATBIT], strerror(errno));
    n = 0;
  }
  // Clears everything behind the bytes read. After an error n is 0, so bytes that arrived before
  // the error are dropped too and the map starts empty.
  memset(bytes + n, 0, sizeof bytes - static_cast<size_t>(n));
  for (U32 w = 0; w < NVR_STATBIT_WORDS; w++) fcid_statbits[w] = s_u32GetLE32(bytes + 4 * w);
}

// The descriptor of a file, opened (and created) at first use; -1 when it cannot be opened.
int s_open(NVRAM_FILENAMES_ED file) {
  // Callers hold s_mutex, as the descriptor table and the bit map are both changed here.
  if (s_fd[file] >= 0) return s_fd[file];
  char path[PATH_MAX];
  if (!s_bPath(s_fileNames[file], path)) return -1;
  int fd = HOSTFS_open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    log_me("[%d]%s: cannot open %s: %s", __LINE__, __func__, path, strerror(errno));
    return -1;
  }
  s_fd[file] = fd;
  // Loading the map as part of opening means that a successful s_open(nfFCID_STATBIT) is the
  // condition for trusting fcid_statbits; code that tests bits opens this file first.
  if (file == nfFCID_STATBIT) s_vLoadStatbits(fd);
  return fd;
}

// A slot beyond the map reads as clear, so a slot number taken straight from a caller cannot index
// past the array.
bool s_bBitSet(U32 slot) {
  return slot / 32 < NVR_STATBIT_WORDS && (fcid_statbits[slot / 32] & (1u << (slot % 32))) != 0;
}

bool s_bIsSlotCharacter(U8 c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// The reverse of H_NVRAM_s32Slot for "S" slots, with the first character in the low byte. Slot
// 1371 is 1 * 1296 + 2 * 36 + 3 and gives "S123".
FOURCHARID s_sId(U32 slot) {
  char c1 = DD_UTIL_FormCapNumeric(static_cast<U8>(slot / 1296));
  char c2 = DD_UTIL_FormCapNumeric(static_cast<U8>((slot / 36) % 36));
  char c3 = DD_UTIL_FormCapNumeric(static_cast<U8>(slot % 36));
  return static_cast<FOURCHARID>('S') | static_cast<FOURCHARID>(static_cast<U8>(c1)) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(c2)) << 16 | static_cast<FOURCHARID>(static_cast<U8>(c3)) << 24;
}

// Overwrites the id as well as the value, so a caller that needs the id after a miss must keep its
// own copy.
void s_vNoValue(NVR_ENTRY* entry) {
  entry->id = 0xFFFFFFFF;
  entry->data = DB_VALUE_U32(0xFFFFFFFF);
}

// Reads the value of a slot whose bit is set; false when the file does not hold it.
bool s_bReadSlot(U32 slot, DB_DATA_TYPE* value) {
  int fd = s_open(nfFCID_ENTRIES);
  // The bit-map file has to be opened before the bit is tested, because opening it fills the map.
  if (fd < 0 || s_open(nfFCID_STATBIT) < 0 || !s_bBitSet(slot)) return false;
  U8 bytes[4];
  // Slot 10 lies at byte 40. Fewer than four bytes means the file ends before or inside the value,
  // and *value is left untouched.
  if (s_readAt(fd, bytes, sizeof bytes, static_cast<off_t>(4) * slot) != static_cast<ssize_t>(sizeof bytes)) {
    return false;
  }
  *value = DB_VALUE_U32(s_u32GetLE32(bytes));
  return true;
}

// The next stored, readable slot in [from, end); the slot, or end when there is none.
U32 s_u32NextStored(U32 from, U32 end, DB_DATA_TYPE* value) {
  // The caller must have opened the bit-map file, because the map is read here directly, and end
  // may be at most 32 * NVR_STATBIT_WORDS.
  for (U32 slot = from; slot < end; slot++) {
    if (slot % 32 == 0 && fcid_statbits[slot / 32] == 0) {
      // Together with the loop's own increment this lands on the next word: from slot 64 to 95,
      // then 96. The shortcut is taken only at the first slot of a word, so a scan that starts
      // inside a word still checks its remaining bits.
      slot += 31;  // a clear word: on to the next one
      continue;
    }
    if (s_bBitSet(slot) && s_bReadSlot(slot, value)) return slot;
  }
  return end;
}

bool s_bMakeFolder(const char* path) {
  // EEXIST is also reported when the path is a file and not a folder, so success here does not
  // prove that a folder exists; H_NVRAM_eInit checks the root for that.
  if (HOSTFS_mkdir(path, 0777) == 0 || errno == EEXIST) return true;
  log_me("[%d]%s: cannot create %s: %s", __LINE__, __func__, path, strerror(errno));
  return false;
}

void s_vCloseAll(void) {
  for (int& fd : s_fd) {
    if (fd >= 0) HOSTFS_close(fd);
    fd = -1;
  }
  // The map goes with its descriptor; the next s_open loads it afresh from the file.
  memset(fcid_statbits, 0, sizeof fcid_statbits);
  s_u32SCursor = 0;
  s_u32FCursor = 0;
}

bool s_bErase(void) {
  bool erased = true;
  for (U32 file = 0; file < nfFILE_COUNT; file++) {
    char path[PATH_MAX];
    if (!s_bPath(s_fileNames[file], path)) continue;
    // A file that does not exist already counts as deleted.
    if (HOSTFS_unlink(path) != 0 && errno != ENOENT) {
      log_me("[%d]%s: cannot delete %s: %s", __LINE__, __func__, path, strerror(errno));
      erased = false;
    }
  }
  // An unlinked file lives on behind an open descriptor, so without closing here later writes
  // would go to the deleted files. Closing also clears the bit map, and the next access creates
  // new, empty files.
  s_vCloseAll();
  s_bMakeFolder(L_UTILS_cpGetPathnamePtr());
  s_bMakeFolder(s_scratchFolder);
  return erased;
}

// False for a file that has not been opened, as well as for a failed fsync.
bool s_bSyncFile(NVRAM_FILENAMES_ED file) { return s_fd[file] >= 0 && fsync(s_fd[file]) == 0; }

// Reads up to size bytes of a file from offset 0; the count read, -1 when it cannot be opened.
ssize_t s_readFile(NVRAM_FILENAMES_ED file, U8* data, U32 size) {
  int fd = s_open(file);
  if (fd < 0) return -1;
  return s_readAt(fd, data, size, 0);
}

bool s_bWriteFile(NVRAM_FILENAMES_ED file, const U8* data, U32 size) {
  int fd = s_open(file);
  if (fd < 0) return false;
  // Writes from offset 0 without truncating: when the file is longer than size, its remaining
  // bytes stay.
  bool written = s_bWriteAt(fd, data, size, 0);
  // Reloaded even after a failed write, so that memory matches whatever part reached the file.
  if (file == nfFCID_STATBIT) s_vLoadStatbits(fd);
  return written && s_bSyncFile(file);
}

// WORDS is deduced from the block's array, so the byte count always fits the block. The two
// settings files are refused here because they are not made of 16-bit words.
template <U32 WORDS>
BOOLEAN s_bReadWords(NVRAM_FILENAMES_ED file, U16 (&words)[WORDS]) {
  if (file != nfSONAR_DATA && file != nfPERSONAL_DATA) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  U8 bytes[2 * WORDS];
  ssize_t n = s_readFile(file, bytes, sizeof bytes);
  if (n < 0) return FALSE;
  // Fills whole words only: 5 bytes read give 2 words, the odd byte is dropped and the later words
  // keep their old contents.
  for (U32 i = 0; i < static_cast<U32>(n) / 2; i++) words[i] = static_cast<U16>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  bool synced = s_bSyncFile(file);
  return (n == static_cast<ssize_t>(sizeof bytes) && synced) ? TRUE : FALSE;
}

// Low byte first, the same layout that s_bReadWords expects.
template <U32 WORDS>
BOOLEAN s_bWriteWords(NVRAM_FILENAMES_ED file, const U16 (&words)[WORDS]) {
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  U8 bytes[2 * WORDS];
  for (U32 i = 0; i < WORDS; i++) {
    bytes[2 * i] = static_cast<U8>(words[i]);
    bytes[2 * i + 1] = static_cast<U8>(words[i] >> 8);
  }
  return s_bWriteFile(file, bytes, sizeof bytes) ? TRUE : FALSE;
}

}  // namespace

// An index out of range looks the same as an unused entry, so a caller tests for one value.
FOURCHARID H_NVRAM_u32HeaderId(U32 index) { return index < NVR_HEADER_ENTRIES ? s_4chHeader[index].id : NVR_HEADER_END; }

NVR_STATE H_NVRAM_eInit(void) {
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  const char* root = L_UTILS_cpGetPathnamePtr();
  s_bMakeFolder(root);
  s_bMakeFolder(s_scratchFolder);
  struct stat st;
  // The results of s_bMakeFolder are not used; this check decides, and it also catches a root path
  // that is a plain file.
  if (HOSTFS_stat(root, &st) != 0 || !S_ISDIR(st.st_mode)) return STATE_HARDWARE_FAILURE;
  char path[PATH_MAX];
  if (!s_bPath(s_fileNames[nfFCID_STATBIT], path)) return STATE_HARDWARE_FAILURE;
  // Uses stat and not s_open, because s_open would create the file. An empty file counts as virgin
  // too, since that is what s_open leaves behind before the first value is saved.
  if (HOSTFS_stat(path, &st) != 0 || st.st_size == 0) return STATE_VIRGIN;
  return STATE_ACTIVE;
}

// The fixed ids are compared first, as they do not have the "S" form that the rest of the method
// checks. Lower-case letters have no slot.
S32 H_NVRAM_s32Slot(FOURCHARID id) {
  if (id == FCID("NVER")) return NVR_SLOT_NVER;
  if (id == FCID("CREV")) return NVR_SLOT_CREV;
  if (id == FCID("FFST")) return NVR_SLOT_FFST;
  U8 c0 = static_cast<U8>(id);
  U8 c1 = static_cast<U8>(id >> 8);
  U8 c2 = static_cast<U8>(id >> 16);
  U8 c3 = static_cast<U8>(id >> 24);
  if (c0 != 'S' || !s_bIsSlotCharacter(c1) || !s_bIsSlotCharacter(c2) || !s_bIsSlotCharacter(c3)) return -1;
  // Base 36 with the second character most significant: "S00A" is slot 10, and "SZZZ" is 35 * 1296
  // + 35 * 36 + 35 = 46655, the last one below NVR_SLOT_NVER.
  return static_cast<S32>(1296 * DD_UTIL_XlatCapNumeric(c1) + 36 * DD_UTIL_XlatCapNumeric(c2) + DD_UTIL_XlatCapNumeric(c3));
}

BOOLEAN H_NVRAM_bWriteFCID(NVR_ENTRY entry) {
  S32 slot = H_NVRAM_s32Slot(entry.id);
  if (slot < 0) {
    char text[5];
    log_me("[%d]%s: %s has no place in the settings files, not written", __LINE__, __func__,
           H_DATABASE_pcIdText(entry.id, text));
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  int entries = s_open(nfFCID_ENTRIES);
  int statbit = s_open(nfFCID_STATBIT);
  if (entries < 0 || statbit < 0) return FALSE;
  U8 bytes[4];
  s_vPutLE32(bytes, entry.data.u32Val);
  // The value goes out before its bit. If the second write fails, a new slot still reads as empty;
  // in the other order its bit could announce a value that was never written.
  if (!s_bWriteAt(entries, bytes, sizeof bytes, static_cast<off_t>(4) * slot)) {
    log_me("[%d]%s: cannot write slot %d: %s", __LINE__, __func__, slot, strerror(errno));
    return FALSE;
  }
  // Only the word that holds this bit is rewritten. For "NVER", slot 46656, that is bit 0 of word
  // 1458, at byte 5832 of the file.
  U32 word = static_cast<U32>(slot) / 32;
  U32 before = fcid_statbits[word];
  fcid_statbits[word] |= 1u << (slot % 32);
  s_vPutLE32(bytes, fcid_statbits[word]);
  if (!s_bWriteAt(statbit, bytes, sizeof bytes, static_cast<off_t>(4) * word)) {
    // The bit stays as the file has it, so the next save finds the value missing and retries.
    fcid_statbits[word] = before;
    log_me("[%d]%s: cannot write the bit of slot %d: %s", __LINE__, __func__, slot, strerror(errno));
    return FALSE;
  }
  // Runs after both writes succeeded and with s_mutex held. The mutex is recursive, so an observer
  // may call back into these functions on the same thread.
  if (void (*observer)(FOURCHARID) = s_pfnObserver.load()) observer(entry.id);
  return TRUE;
}

BOOLEAN H_NVRAM_bGetItemByID(NVR_ENTRY* entry) {
  if (entry == nullptr) return FALSE;
  S32 slot = H_NVRAM_s32Slot(entry->id);
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  if (slot < 0 || !s_bReadSlot(static_cast<U32>(slot), &entry->data)) {
    s_vNoValue(entry);
    return FALSE;
  }
  return TRUE;
}

// Unlike H_NVRAM_bGetItemByID this leaves the entry unchanged on a miss, and it does not fill in
// the id.
BOOLEAN H_NVRAM_bGetItemByNumber(U32 slot, NVR_ENTRY* entry) {
  if (entry == nullptr) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  return s_bReadSlot(slot, &entry->data) ? TRUE : FALSE;
}

BOOLEAN H_NVRAM_bReadUnitHeaderEntry(U32 index, NVR_ENTRY* entry) {
  if (entry == nullptr || index >= NVR_HEADER_ENTRIES) return FALSE;
  // An unused entry is marked through its id alone; entry->data keeps what the caller had in it.
  if (s_4chHeader[index].id == NVR_HEADER_END) {
    entry->id = 0xFFFFFFFF;
    return FALSE;
  }
  entry->id = s_4chHeader[index].id;
  return H_NVRAM_bGetItemByID(entry);
}

BOOLEAN H_NVRAM_bReadSEntry(U32 index, NVR_ENTRY* entry) {
  if (entry == nullptr) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  // Apart from 0 the index is ignored: the position is in the cursor, which all callers share, so
  // two enumerations of "S" slots must not be interleaved.
  if (index == 0) s_u32SCursor = 0;
  if (s_open(nfFCID_STATBIT) < 0) return FALSE;
  U32 slot = s_u32NextStored(s_u32SCursor, NVR_S_SLOTS, &entry->data);
  s_u32SCursor = slot + 1;
  if (slot >= NVR_S_SLOTS) {
    // Parks the cursor at the end, so that further calls return FALSE until index 0 starts again.
    s_u32SCursor = NVR_S_SLOTS;
    return FALSE;
  }
  entry->id = s_sId(slot);
  return TRUE;
}

// Works like H_NVRAM_bReadSEntry but over the last word of the map, slots 46656 to 46687, with a
// cursor of its own that counts from the start of that word.
BOOLEAN H_NVRAM_bReadFEntry(U32 index, NVR_ENTRY* entry) {
  static const FOURCHARID fixedIds[3] = {FCID("NVER"), FCID("CREV"), FCID("FFST")};
  if (entry == nullptr) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  if (index == 0) s_u32FCursor = 0;
  if (s_open(nfFCID_STATBIT) < 0) return FALSE;
  U32 first = NVR_SLOT_NVER;
  U32 end = NVR_STATBIT_WORDS * 32;
  U32 slot = s_u32NextStored(first + s_u32FCursor, end, &entry->data);
  if (slot >= end) {
    s_u32FCursor = end - first;
    return FALSE;
  }
  s_u32FCursor = slot - first + 1;
  // Slot 46658 is offset 2, "FFST"; slot 46660 is offset 4, which has no id although its value is
  // returned.
  entry->id = slot - first < 3 ? fixedIds[slot - first] : 0xFFFFFFFF;
  return TRUE;
}

void H_NVRAM_vFlashWriteBack(void) {
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  // Values are synced before the bit map, the same order in which they are written. Files that
  // were never opened have nothing to sync.
  for (NVRAM_FILENAMES_ED file : {nfFCID_ENTRIES, nfFCID_STATBIT}) {
    if (s_fd[file] >= 0 && fsync(s_fd[file]) != 0) {
      log_me("[%d]%s: fsync of %s: %s", __LINE__, __func__, s_fileNames[file], strerror(errno));
    }
  }
}

BOOLEAN H_NVRAM_bScratchNVR(U32 code1, U32 code2) {
  if (code1 != H_NVRAM_SCRATCH_CODE1 || code2 != H_NVRAM_SCRATCH_CODE2) {
    log_me("[%d]%s: wrong confirmation codes 0x%08x 0x%08x, nothing erased", __LINE__, __func__, code1, code2);
    return FALSE;
  }
  BOOLEAN (*handOver)(void) = s_pfnHandOver.load();
  // Decided before s_mutex is taken: the NVRAM task needs that mutex to erase, so waiting for its
  // answer with the mutex held would block both. The NVRAM task itself skips the hand-over and
  // erases directly.
  if (handOver != nullptr && L_TASK_GetID(0) != TASK_NVRTASK) return handOver();
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  log_me("[%d]%s: erasing the settings files", __LINE__, __func__);
  return s_bErase() ? TRUE : FALSE;
}

BOOLEAN H_NVRAM_bReadSonarData(SONAR_DATA_BLOCK* block) {
  return block != nullptr ? s_bReadWords(nfSONAR_DATA, block->au16Data) : FALSE;
}
BOOLEAN H_NVRAM_bWriteSonarData(const SONAR_DATA_BLOCK* block) {
  return block != nullptr ? s_bWriteWords(nfSONAR_DATA, block->au16Data) : FALSE;
}
BOOLEAN H_NVRAM_bReadPersonalizationData(PERSONALIZATION_DATA_BLOCK* block) {
  return block != nullptr ? s_bReadWords(nfPERSONAL_DATA, block->au16Data) : FALSE;
}
BOOLEAN H_NVRAM_bWritePersonalizationData(const PERSONALIZATION_DATA_BLOCK* block) {
  return block != nullptr ? s_bWriteWords(nfPERSONAL_DATA, block->au16Data) : FALSE;
}

BOOLEAN H_NVRAM_bReadBlock(NVRAM_FILENAMES_ED file, void* data, U32 size) {
  // A null pointer is accepted only for size 0, where no byte is touched.
  if (file >= nfFILE_COUNT || (data == nullptr && size != 0)) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  ssize_t n = s_readFile(file, static_cast<U8*>(data), size);
  bool synced = s_bSyncFile(file);
  return (n == static_cast<ssize_t>(size) && synced) ? TRUE : FALSE;
}

// Goes through s_bWriteFile, so writing the bit-map file also refreshes the map in memory.
BOOLEAN H_NVRAM_bWriteBlock(NVRAM_FILENAMES_ED file, const void* data, U32 size) {
  if (file >= nfFILE_COUNT || (data == nullptr && size != 0)) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  return s_bWriteFile(file, static_cast<const U8*>(data), size) ? TRUE : FALSE;
}

void H_NVRAM_vVersionChangeFindAndSave(FOURCHARID id) {
  NVR_ENTRY entry = {id, DB_VALUE_U32(0)};
  // The lock is released when H_NVRAM_bGetItemByID returns, so the data store is updated without
  // holding it.
  if (H_NVRAM_bGetItemByID(&entry)) H_DATABASE_bUpdateValue(id, entry.data, P_NORMAL);
}

void H_NVRAM_vSetScratchHandOver(BOOLEAN (*pfnHandOver)(void)) { s_pfnHandOver.store(pfnHandOver); }

void H_NVRAM_vCloseFiles(void) {
  std::lock_guard<std::recursive_mutex> lock(s_mutex);
  s_vCloseAll();
}

void H_NVRAM_vSetWriteObserver(void (*pfnObserver)(FOURCHARID id)) { s_pfnObserver.store(pfnObserver); }
