// The card task's thumbnail list: rebuild from the cards, queries, loads and deletions.
#include "unit/snapshot/t_mmc_thumbnails.h"

#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "unit/cards/t_mmc.h"
#include "unit/cards/t_mmc_services.h"
#include "unit/snapshot/t_mmc_snapshot.h"
#include "unit/cards/t_mmc_status.h"
#include "board/util/u_file.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_sema.h"
#include "unit/snapshot/t_view_review.h"
#include "gfx/view/t_view_services.h"
#include "unit/unit_seams.h"

namespace {

// One .DAT file found on a card: the date and place from its header's waypoint, if it has one, and
// its name split into folder and file. The list keeps these instead of open files, so queries
// answer from memory once the cards are scanned.
struct Entry {
  // TRUE when the file's header carried a waypoint. Otherwise u32DateTime and pt stay zero, and
  // s_vInsert places other entries around this one by name.
  BOOLEAN bDateTimeValid;
  U32 u32DateTime;
  THUMBNAIL_TYPE eType;
  POINT pt;
  char cFileName[THUMBNAIL_FILE_NAME_BYTES];
  // Ends with "/", so folder and name join without a separator, as in "/mnt/mmc0/SNAPSHOT/" and
  // "S00012.DAT".
  char cFilePath[THUMBNAIL_FOLDER_BYTES];
};

const char* const s_apcFolders[] = {"IMAGES", "SNAPSHOT", "RECORD"};

// Guards s_list and s_bValid. It is not recursive, so a function that locks it must not be called
// by one that holds it; helpers such as s_lFind, s_vInsert and s_bRemoveEntry therefore leave the
// locking to their callers.
std::mutex s_mutex;
std::vector<Entry> s_list;  // list order; an entry's position is its index + 1
// FALSE makes the next query rescan the cards. The old entries stay in s_list until then.
BOOLEAN s_bValid = FALSE;
// Copy of s_list.size(), atomic so that T_MMC_u32ThumbNailsInList can read it without waiting for
// a scan that holds the mutex.
std::atomic<int> s_nInList{0};

// The single result slot of T_MMC_pFindThumbNailInListByLocation, overwritten by the next call
// that finds an image.
THUMBNAIL_HEADER_TYPE s_preview;
THUMBNAIL_DATA_FILE s_previewData;


// Card files hold numbers high byte first. Building them byte by byte works on any host byte order
// and alignment: 0x12, 0x34 gives 0x1234.
U16 s_u16Be(const U8* p) { return static_cast<U16>((p[0] << 8) | p[1]); }
// Each byte is widened before its shift; a first byte of 0x80 or more would otherwise be shifted
// into the sign bit of an int.
U32 s_u32Be(const U8* p) {
  return (static_cast<U32>(p[0]) << 24) | (static_cast<U32>(p[1]) << 16) | (static_cast<U32>(p[2]) << 8) | p[3];
}
void s_vPutU16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v >> 8);
  p[1] = static_cast<U8>(v);
}
void s_vPutU32(U8* p, U32 v) {
  p[0] = static_cast<U8>(v >> 24);
  p[1] = static_cast<U8>(v >> 16);
  p[2] = static_cast<U8>(v >> 8);
  p[3] = static_cast<U8>(v);
}

// The waypoint block shared by both header kinds: 16 bytes of numbers, then the name. In a
// recording header it fills bytes 16 to 43.
void s_vParseWaypoint(const U8* p, WAYPOINT* pWaypoint) {
  NAV_vSetStatusByte(pWaypoint, p[0]);
  pWaypoint->u8Icon = p[1];
  pWaypoint->u16Depth = s_u16Be(p + 2);
  pWaypoint->u32DateTime = s_u32Be(p + 4);
  // Going through S32 keeps the sign of a coordinate: FF FF FF FE becomes -2, not 4294967294.
  pWaypoint->pt.x = static_cast<PIXEL>(static_cast<S32>(s_u32Be(p + 8)));
  pWaypoint->pt.y = static_cast<PIXEL>(static_cast<S32>(s_u32Be(p + 12)));
  std::memcpy(pWaypoint->sName, p + 16, sizeof pWaypoint->sName);
}

std::string s_pathName(const Entry& e) { return std::string(e.cFilePath) + e.cFileName; }

// Position 0 is left free to mean "not found", so index 0 is reported as 1. Without a name buffer
// the position is not written either. pName must have room for THUMBNAIL_PATH_NAME_BYTES.
void s_vCopyOut(const Entry& e, char* pName, U32* pPos, size_t index) {
  if (pName == nullptr) return;
  std::snprintf(pName, THUMBNAIL_PATH_NAME_BYTES, "%s%s", e.cFilePath, e.cFileName);
  if (pPos != nullptr) *pPos = static_cast<U32>(index + 1);
}

BOOLEAN s_bHasExtensionDat(const char* pcName) { return U_FILE_bCheckExtension(pcName, "DAT"); }

// Reads up to nBytes of a card file; the bytes read, -1 when it does not open.
long s_lReadFile(const char* pcPath, U8* pu8Buffer, size_t nBytes, long* plFileSize) {
  FILE* file = HOSTFS_fopen(pcPath, "rb");
  if (file == nullptr) return -1;
  // A short file is no error here: the count tells the caller how much of the buffer was filled.
  const size_t got = std::fread(pu8Buffer, 1, nBytes, file);
  if (plFileSize != nullptr) {
    // The real size can exceed nBytes, so the loader can tell a file that is too long from one
    // that fits exactly.
    struct stat st = {};
    *plFileSize = fstat(fileno(file), &st) == 0 ? static_cast<long>(st.st_size) : -1;
  }
  std::fclose(file);
  return static_cast<long>(got);
}

// Passes entries with a later date, so among dated entries 900 and 500 a new 700 lands at index 1,
// and an equal date goes in front of the one already there. If the entry reached has no date, the
// file name decides the place, in ascending strcmp order.
void s_vInsert(const Entry& node) {
  size_t i = 0;
  while (i < s_list.size() && s_list[i].u32DateTime > node.u32DateTime) ++i;
  if (i < s_list.size() && !s_list[i].bDateTimeValid) {
    while (i < s_list.size() && std::strcmp(node.cFileName, s_list[i].cFileName) > 0) ++i;
  }
  s_list.insert(s_list.begin() + static_cast<std::ptrdiff_t>(i), node);
}

// Adds the .DAT files of one folder to the list. A folder that cannot be opened adds nothing, so a
// card need not have all three.
void s_vScanFolder(const char* pcRoot, const char* pcFolder) {
  std::string folder = std::string(pcRoot) + pcFolder;
  DIR* dir = HOSTFS_opendir(folder.c_str());
  if (dir == nullptr) return;
  // Names are gathered first, so the directory is closed again before the headers are opened one
  // by one.
  std::vector<std::string> names;
  while (struct dirent* d = readdir(dir)) {
    if (s_bHasExtensionDat(d->d_name)) names.emplace_back(d->d_name);
  }
  closedir(dir);
  const std::string prefix = folder + "/";
  for (const std::string& name : names) {
    // Names that do not fit an entry are left out rather than cut.
    if (name.size() >= THUMBNAIL_FILE_NAME_BYTES || prefix.size() >= THUMBNAIL_FOLDER_BYTES) continue;
    // Zeroed, so a file without a waypoint keeps date 0 and point 0,0.
    Entry node = {};
    std::snprintf(node.cFileName, sizeof node.cFileName, "%s", name.c_str());
    std::snprintf(node.cFilePath, sizeof node.cFilePath, "%s", prefix.c_str());
    const std::string path = prefix + name;
    // Sized for the recording header and used for both kinds. The zero fill makes fields missing
    // from a short file read as 0.
    U8 bytes[SONAR_RECORD_THUMB_HEADER_BYTES] = {};
    // The first letter alone decides the kind: "R00003.DAT" is parsed as a recording, any other
    // name as an image. The two headers keep their waypoint flag at different offsets, byte 3 and
    // byte 1.
    if (name[0] == 'R' || name[0] == 'r') {
      if (s_lReadFile(path.c_str(), bytes, SONAR_RECORD_THUMB_HEADER_BYTES, nullptr) < 0) continue;
      SONAR_RECORD_THUMB_HEADER header = {};
      T_MMC_vParseRecordingHeader(bytes, &header);
      if (header.bWaypointValid) {
        node.bDateTimeValid = TRUE;
        node.u32DateTime = header.RecordingStartWaypoint.u32DateTime;
        node.pt = header.RecordingStartWaypoint.pt;
      }
      node.eType = THUMBNAIL_RECORDING_TYPE;
    } else {
      if (s_lReadFile(path.c_str(), bytes, THUMBNAIL_FILE_HEADER_BYTES, nullptr) < 0) continue;
      THUMBNAIL_FILE_HEADER header = {};
      T_MMC_vParseThumbnailHeader(bytes, &header);
      if (header.WaypointValid) {
        node.bDateTimeValid = TRUE;
        node.u32DateTime = header.Image_Waypoint.u32DateTime;
        node.pt = header.Image_Waypoint.pt;
      }
      node.eType = THUMBNAIL_IMAGE_TYPE;
    }
    s_vInsert(node);
  }
}

// Rebuilds a stale list; the caller holds the mutex.
void s_vRebuildLocked(void) {
  if (s_bValid) return;
  s_list.clear();
  for (int slot = 0; slot < T_MMC_SLOTS; slot++) {
    // A slot without a card is passed over, so its entries drop out with this rebuild.
    if ((T_MMC_u8CardFlags(slot) & CARD_FLAG_CARD_PRESENT) == 0) continue;
    char root[16];
    // Slot 0 gives "/mnt/mmc0/". The single character holds the slot number for slots 0 to 9.
    std::snprintf(root, sizeof root, "/mnt/mmc%c/", '0' + slot);
    for (const char* folder : s_apcFolders) s_vScanFolder(root, folder);
  }
  s_nInList = static_cast<int>(s_list.size());
  s_bValid = TRUE;
}

// Exact, case-sensitive comparison of the whole path name. The index holds only while the caller
// keeps the mutex, since a rebuild or removal moves entries.
long s_lFind(const char* pcPathName) {
  if (pcPathName == nullptr) return -1;
  for (size_t i = 0; i < s_list.size(); i++) {
    if (s_pathName(s_list[i]) == pcPathName) return static_cast<long>(i);
  }
  return -1;
}

// The stepping queries write "None" on failure; s_eEnd does not, and leaves the caller's name and
// position as they were.
THUMBNAIL_TYPE s_eNone(char* pName) {
  if (pName != nullptr) std::snprintf(pName, THUMBNAIL_PATH_NAME_BYTES, "%s", "None");
  return THUMBNAIL_NONE;
}

// The entry at index, or from index on in direction step the first of type eOnly (NONE: any).
THUMBNAIL_TYPE s_eStep(char* pCurrent, char* pOut, U32* pPos, long step, THUMBNAIL_TYPE eOnly) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vRebuildLocked();
  // Cleared up front so that each failure path reports 0. The pOut test matches s_vCopyOut, which
  // sets no position without a name buffer.
  if (pPos != nullptr && pOut != nullptr) *pPos = 0;
  // pCurrent is not read after this search, so pCurrent and pOut may be the same buffer.
  const long at = s_lFind(pCurrent);
  if (at < 0) return s_eNone(pOut);
  // Starts beside the current entry, which need not be of type eOnly itself. With image,
  // recording, image in the list, the next image after position 1 is position 3. There is no
  // wrap-around at either end.
  for (long i = at + step; i >= 0 && i < static_cast<long>(s_list.size()); i += step) {
    if (eOnly != THUMBNAIL_NONE && s_list[static_cast<size_t>(i)].eType != eOnly) continue;
    s_vCopyOut(s_list[static_cast<size_t>(i)], pOut, pPos, static_cast<size_t>(i));
    return s_list[static_cast<size_t>(i)].eType;
  }
  return s_eNone(pOut);
}

THUMBNAIL_TYPE s_eEnd(char* pName, U32* pPos, bool bFirst, THUMBNAIL_TYPE eOnly) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vRebuildLocked();
  const long n = static_cast<long>(s_list.size());
  for (long k = 0; k < n; k++) {
    // Counts k upward for both directions: with n = 3, the search from the end visits 2, 1, 0.
    const long i = bFirst ? k : n - 1 - k;
    const Entry& e = s_list[static_cast<size_t>(i)];
    if (eOnly != THUMBNAIL_NONE && e.eType != eOnly) continue;
    s_vCopyOut(e, pName, pPos, static_cast<size_t>(i));
    return e.eType;
  }
  return THUMBNAIL_NONE;
}

// The lock of the slots the loaders fill (see T_MMC_vLockThumbnailSlots).
std::recursive_mutex s_SlotLock;

// Sizes of the card that holds the file, or zeros when the volume cannot be queried. The marking
// works on a local copy, so the caller's file name is unchanged.
void s_vCardSizes(const char* pcFileName, THUMBNAIL_HEADER_TYPE* pInfo) {
  char device[U_FILE_PATH_BLOCK];
  std::snprintf(device, sizeof device, "%s", pcFileName);
  U_FILE_vMarkDeviceName(device);
  VOL_INFO info = {};
  if (T_MMC_bGetVolumeInfoFromDeviceName(device, &info)) {
    pInfo->u32CardSizeKB = info.u32TotalKB;
    pInfo->u32CardAvailableKB = info.u32FreeKB;
  } else {
    pInfo->u32CardSizeKB = 0;
    pInfo->u32CardAvailableKB = 0;
  }
}

void s_vRemove(const std::string& path) { HOSTFS_unlink(path.c_str()); }

// The path name up to its first ".".
std::string s_base(const std::string& pathName) { return pathName.substr(0, pathName.find('.')); }

// Empties and removes a recording's folder, which shares the base name of its .DAT file:
// "R00003.DAT" belongs to folder "R00003".
void s_vRemoveRecordingFolder(const std::string& folder) {
  DIR* dir = HOSTFS_opendir(folder.c_str());
  if (dir != nullptr) {
    // Names are collected before anything is unlinked, because removing entries while readdir
    // walks the directory may change what it returns.
    std::vector<std::string> names;
    while (struct dirent* d = readdir(dir)) {
      // Skips "." and "..", along with any other name that begins with a dot.
      if (d->d_name[0] != '.') names.emplace_back(d->d_name);
    }
    closedir(dir);
    for (const std::string& name : names) s_vRemove(folder + "/" + name);
  }
  HOSTFS_rmdir(folder.c_str());
}

// Removes the files of entry i and the entry; the caller holds the mutex. The BMP removal's
// success is returned for the status name.
bool s_bRemoveEntry(size_t i) {
  const Entry e = s_list[i];
  const std::string pathName = s_pathName(e);
  s_vRemove(pathName);
  bool bBmp = false;
  if (e.eType == THUMBNAIL_IMAGE_TYPE) {
    s_vRemove(s_base(pathName) + ".PNG");
    bBmp = HOSTFS_unlink((s_base(pathName) + ".BMP").c_str()) == 0;
  } else {
    s_vRemoveRecordingFolder(s_base(pathName));
  }
  // The entry goes whatever the removals returned. Later entries move down by one, so indexes
  // taken before this call no longer fit.
  s_list.erase(s_list.begin() + static_cast<std::ptrdiff_t>(i));
  s_nInList = static_cast<int>(s_list.size());
  return bBmp;
}

// Works on the list as it stands and does not rebuild it; T_MMC_vDeleteImage refreshes it
// beforehand.
void s_vDeleteAllOf(THUMBNAIL_TYPE eType) {
  std::lock_guard<std::mutex> lock(s_mutex);
  for (size_t i = 0; i < s_list.size();) {
    if (s_list[i].eType == eType) {
      // No step forward here: the erase has moved the next entry to index i.
      s_bRemoveEntry(i);
    } else {
      ++i;
    }
  }
}

}  // namespace


// Byte 3 is not read; the waypoint starts at byte 4. p must hold THUMBNAIL_FILE_HEADER_BYTES
// bytes.
void T_MMC_vParseThumbnailHeader(const U8* p, THUMBNAIL_FILE_HEADER* pHeader) {
  pHeader->Version = p[0];
  pHeader->WaypointValid = p[1];
  pHeader->Priority = p[2];
  s_vParseWaypoint(p + 4, &pHeader->Image_Waypoint);
}

// The inverse of T_MMC_vParseThumbnailHeader; offsets must change in both together. The waypoint's
// fields sit 4 bytes further on than in s_vParseWaypoint, so its date at 4 is written at 8.
void T_MMC_vFormatThumbnailHeader(const THUMBNAIL_FILE_HEADER* pHeader, U8* p) {
  // Gives byte 3, which no field fills, a fixed value.
  std::memset(p, 0, THUMBNAIL_FILE_HEADER_BYTES);
  p[0] = pHeader->Version;
  p[1] = pHeader->WaypointValid;
  p[2] = pHeader->Priority;
  const WAYPOINT& w = pHeader->Image_Waypoint;
  p[4] = NAV_u8StatusByte(&w);
  p[5] = w.u8Icon;
  s_vPutU16(p + 6, w.u16Depth);
  s_vPutU32(p + 8, w.u32DateTime);
  s_vPutU32(p + 12, static_cast<U32>(w.pt.x));
  s_vPutU32(p + 16, static_cast<U32>(w.pt.y));
  std::memcpy(p + 20, w.sName, sizeof w.sName);
}

void T_MMC_vParseRecordingHeader(const U8* p, SONAR_RECORD_THUMB_HEADER* pHeader) {
  pHeader->u8Version = p[0];
  pHeader->u8WaterType = p[1];
  pHeader->u8BatteryVoltage = p[2];
  pHeader->bWaypointValid = p[3];
  pHeader->u32ModelNumber = s_u32Be(p + 4);
  pHeader->u32Temperature = s_u32Be(p + 8);
  pHeader->u32Pressure = s_u32Be(p + 12);
  s_vParseWaypoint(p + 16, &pHeader->RecordingStartWaypoint);
  pHeader->u32NumberOfPings = s_u32Be(p + 44);
  pHeader->u32TotalTimeMs = s_u32Be(p + 48);
  pHeader->u32PingSizeBytes = s_u32Be(p + 52);
  pHeader->u32FirstPingPeriodMs = s_u32Be(p + 56);
  pHeader->u32BeamMask = s_u32Be(p + 60);
}

// Marks the list stale without touching it. The count keeps its old value until a query rebuilds
// the list.
void T_MMC_vInvalidateThumbnailList(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_bValid = FALSE;
}

// Unlike invalidating, this also empties the list and sets the count to 0 at once.
void T_MMC_vResetThumbnailList(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_list.clear();
  s_nInList = 0;
  s_bValid = FALSE;
}

// Does not rebuild a stale list, so the count is that of the last scan, less the entries deleted
// since.
U32 T_MMC_u32ThumbNailsInList(void) { return static_cast<U32>(s_nInList.load()); }

THUMBNAIL_TYPE T_MMC_eFindFirstThumbNail(char* pName, U32* pPos) { return s_eEnd(pName, pPos, true, THUMBNAIL_NONE); }
THUMBNAIL_TYPE T_MMC_eFindLastThumbNail(char* pName, U32* pPos) { return s_eEnd(pName, pPos, false, THUMBNAIL_NONE); }
THUMBNAIL_TYPE T_MMC_eFindFirstThumbNailImage(char* pName, U32* pPos) {
  return s_eEnd(pName, pPos, true, THUMBNAIL_IMAGE_TYPE);
}
THUMBNAIL_TYPE T_MMC_eFindLastThumbNailImage(char* pName, U32* pPos) {
  return s_eEnd(pName, pPos, false, THUMBNAIL_IMAGE_TYPE);
}
THUMBNAIL_TYPE T_MMC_eFindNextThumbNail(char* pCurrent, char* pNext, U32* pPos) {
  return s_eStep(pCurrent, pNext, pPos, 1, THUMBNAIL_NONE);
}
THUMBNAIL_TYPE T_MMC_eFindPreviousThumbNail(char* pCurrent, char* pPrevious, U32* pPos) {
  return s_eStep(pCurrent, pPrevious, pPos, -1, THUMBNAIL_NONE);
}
THUMBNAIL_TYPE T_MMC_eFindNextThumbNailImage(char* pCurrent, char* pNext, U32* pPos) {
  return s_eStep(pCurrent, pNext, pPos, 1, THUMBNAIL_IMAGE_TYPE);
}
THUMBNAIL_TYPE T_MMC_eFindPreviousThumbNailImage(char* pCurrent, char* pPrevious, U32* pPos) {
  return s_eStep(pCurrent, pPrevious, pPos, -1, THUMBNAIL_IMAGE_TYPE);
}

// Finds the file named after the stored number, not the one with the latest date: "SFID" at 12
// looks for "S00012.DAT". Folder and card are not compared, so the first match in list order wins.
// Without a match the name and position stay untouched.
THUMBNAIL_TYPE T_MMC_eFindLatestThumbnail(char* pCurrent, THUMBNAIL_TYPE eType, U32* pPos) {
  char name[16];
  S32 s32Number = 0;
  if (eType == THUMBNAIL_IMAGE_TYPE) {
    H_DATABASE_bFetchS32(FCID("SFID"), &s32Number, nullptr, nullptr);
    std::snprintf(name, sizeof name, "S%05d.DAT", static_cast<int>(s32Number));
  } else if (eType == THUMBNAIL_RECORDING_TYPE) {
    H_DATABASE_bFetchS32(FCID("SFSR"), &s32Number, nullptr, nullptr);
    std::snprintf(name, sizeof name, "R%05d.DAT", static_cast<int>(s32Number));
  } else {
    return THUMBNAIL_NONE;
  }
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vRebuildLocked();
  for (size_t i = 0; i < s_list.size(); i++) {
    if (std::strcmp(s_list[i].cFileName, name) != 0) continue;
    if (pCurrent != nullptr) {
      std::snprintf(pCurrent, THUMBNAIL_PATH_NAME_BYTES, "%s%s", s_list[i].cFilePath, s_list[i].cFileName);
      if (pPos != nullptr) *pPos = static_cast<U32>(i + 1);
    }
    return s_list[i].eType;
  }
  return THUMBNAIL_NONE;
}

// Returns the image whose stored point equals the waypoint's exactly, loaded into s_preview. The
// caller does not own the result and must not free it.
THUMBNAIL_HEADER_TYPE* T_MMC_pFindThumbNailInListByLocation(U32 nWaypoint) {
  std::string pathName;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_vRebuildLocked();
    if (s_list.empty()) return nullptr;
    const WAYPOINT* pWaypoint = UNIT_SEAM(T_NAV_pGetWaypoint)(nWaypoint);
    if (pWaypoint == nullptr) return nullptr;
    for (const Entry& e : s_list) {
      if (e.eType == THUMBNAIL_IMAGE_TYPE && e.pt.x == pWaypoint->pt.x && e.pt.y == pWaypoint->pt.y) {
        pathName = s_pathName(e);
        break;
      }
    }
  }
  if (pathName.empty()) return nullptr;
  s_preview = {};
  s_preview.snapshot = &s_previewData;
  // The loader leaves the header alone when the file does not open or is too short, so a flag from
  // an earlier preview would survive without this.
  s_previewData.Header.WaypointValid = FALSE;
  // The loader frees the name it is given, so it needs a heap copy of its own.
  char* pCopy = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(pathName.size() + 1)));
  std::memcpy(pCopy, pathName.c_str(), pathName.size() + 1);
  T_MMC_vLoad_Snapshot_Thumbnail(pCopy, &s_preview);
  // The loader has filled in the card sizes; a preview reports them as 0.
  s_preview.u32CardSizeKB = 0;
  s_preview.u32CardAvailableKB = 0;
  std::snprintf(s_preview.sName, sizeof s_preview.sName, "%s", pathName.c_str());
  s_preview.eType = THUMBNAIL_IMAGE_TYPE;
  return &s_preview;
}

// Takes ownership of pFileName and frees it on each path, so it must come from H_MEMORY_pvMalloc
// and not be used afterwards. bWrongSizeThumbnail is only ever set here; the caller clears it
// before the load.
void T_MMC_vLoad_Snapshot_Thumbnail(char* pFileName, THUMBNAIL_HEADER_TYPE* pFileInfo) {
  if (pFileName == nullptr) return;
  if (pFileInfo == nullptr || pFileInfo->snapshot == nullptr) {
    H_MEMORY_vFree(pFileName);
    return;
  }
  // The file is read into a private buffer before the slot lock is taken, so slow card access does
  // not hold up whoever is using the slots.
  std::vector<U8> bytes(THUMBNAIL_DATA_FILE_BYTES, 0);
  long lSize = -1;
  const long got = s_lReadFile(pFileName, bytes.data(), bytes.size(), &lSize);
  THUMBNAIL_HEADER_TYPE sizes = {};
  s_vCardSizes(pFileName, &sizes);
  {
    std::lock_guard<std::recursive_mutex> lock(s_SlotLock);
    if (got < 0) {
      pFileInfo->bWrongSizeThumbnail = TRUE;
    } else {
      THUMBNAIL_DATA_FILE* pData = pFileInfo->snapshot;
      if (got >= static_cast<long>(THUMBNAIL_FILE_HEADER_BYTES))
        T_MMC_vParseThumbnailHeader(bytes.data(), &pData->Header);
      // Two bytes per pixel after the header; an odd last byte is dropped, so 5 bytes of pixel
      // data give 2 pixels. Pixels beyond the end of a short file keep what the slot held.
      const long pixels = got > static_cast<long>(THUMBNAIL_FILE_HEADER_BYTES)
                              ? (got - static_cast<long>(THUMBNAIL_FILE_HEADER_BYTES)) / 2
                              : 0;
      for (long i = 0; i < pixels; i++)
        pData->ImageData[i] = s_u16Be(bytes.data() + THUMBNAIL_FILE_HEADER_BYTES + 2 * i);
      // Compares the file's real size, not the bytes read: the read stops at
      // THUMBNAIL_DATA_FILE_BYTES, so a longer file would look right by its count.
      if (lSize != static_cast<long>(THUMBNAIL_DATA_FILE_BYTES)) pFileInfo->bWrongSizeThumbnail = TRUE;
    }
    pFileInfo->u32CardSizeKB = sizes.u32CardSizeKB;
    pFileInfo->u32CardAvailableKB = sizes.u32CardAvailableKB;
  }
  H_MEMORY_vFree(pFileName);
}

// Same ownership rule as T_MMC_vLoad_Snapshot_Thumbnail: pFileName is freed on each path. If the
// file does not open, the recording header stays as it was, but the card sizes are still updated.
void T_MMC_vLoad_Recording_Header(char* pFileName, THUMBNAIL_HEADER_TYPE* pFileInfo) {
  if (pFileName == nullptr) return;
  if (pFileInfo == nullptr || pFileInfo->recording == nullptr) {
    H_MEMORY_vFree(pFileName);
    return;
  }
  U8 bytes[SONAR_RECORD_THUMB_HEADER_BYTES] = {};
  const long got = s_lReadFile(pFileName, bytes, sizeof bytes, nullptr);
  THUMBNAIL_HEADER_TYPE sizes = {};
  s_vCardSizes(pFileName, &sizes);
  {
    std::lock_guard<std::recursive_mutex> lock(s_SlotLock);
    // A header cut short counts as one without a waypoint.
    if (got >= 0) {
      T_MMC_vParseRecordingHeader(bytes, pFileInfo->recording);
      if (got < static_cast<long>(SONAR_RECORD_THUMB_HEADER_BYTES)) pFileInfo->recording->bWaypointValid = FALSE;
    }
    pFileInfo->u32CardSizeKB = sizes.u32CardSizeKB;
    pFileInfo->u32CardAvailableKB = sizes.u32CardAvailableKB;
  }
  H_MEMORY_vFree(pFileName);
}

// Held by code that reads or changes the slots while a loader may fill them; each call needs one
// unlock from the same thread. The mutex is recursive, so a thread holding it can still call a
// loader.
void T_MMC_vLockThumbnailSlots(void) { s_SlotLock.lock(); }
void T_MMC_vUnlockThumbnailSlots(void) { s_SlotLock.unlock(); }

void T_MMC_vLoadThumbnail(GENERIC_MESSAGE* pMessage) {
  auto* p = reinterpret_cast<MSG_LOAD_THUMBNAIL*>(pMessage);
  T_MMC_vLoad_Snapshot_Thumbnail(p->pFilename, p->pThumbnailDestination);
  // The loader has freed the name; clearing the pointer keeps the message from offering it again.
  p->pFilename = nullptr;
  // Signalled after the load, so a task woken by it finds the slot already filled.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MMC_vLoadRecording(GENERIC_MESSAGE* pMessage) {
  auto* p = reinterpret_cast<MSG_LOAD_THUMBNAIL*>(pMessage);
  T_MMC_vLoad_Recording_Header(p->pFilename, p->pThumbnailDestination);
  p->pFilename = nullptr;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Deletes one file by its full path name, or a whole kind by the words "all images" or "all
// recordings". Completion is reported to the view and the status becomes DELETED even when the
// name is not in the list.
void T_MMC_vDeleteImage(GENERIC_MESSAGE* pMessage) {
  auto* p = reinterpret_cast<MSG_DELETE_IMAGE*>(pMessage);
  // One byte longer than the field and zeroed, so a name that fills FileName completely still ends
  // in a terminator.
  char request[sizeof p->FileName + 1] = {};
  std::memcpy(request, p->FileName, sizeof p->FileName);
  T_MMC_vSetStatus(DELETING);
  T_MMC_vShowStatusLayer();
  {
    // Released again at the end of this block, since s_vDeleteAllOf locks the same mutex.
    std::lock_guard<std::mutex> lock(s_mutex);
    s_vRebuildLocked();
  }
  if (std::strcmp(request, "all images") == 0 || std::strcmp(request, "all recordings") == 0) {
    T_MMC_vSetPictureStatusName(request);
    // Index 4 is the first letter after "all ": 'i' for images, 'r' for recordings.
    s_vDeleteAllOf(request[4] == 'i' ? THUMBNAIL_IMAGE_TYPE : THUMBNAIL_RECORDING_TYPE);
    T_VIEW_vDeleteAllComplete();
  } else {
    std::unique_lock<std::mutex> lock(s_mutex);
    const long at = s_lFind(request);
    if (at >= 0) {
      // A copy, because s_bRemoveEntry erases the list element and the name is still needed after
      // it.
      const Entry e = s_list[static_cast<size_t>(at)];
      std::string shown = s_base(e.cFileName) + (e.eType == THUMBNAIL_IMAGE_TYPE ? ".PNG" : ".SON");
      // The status shows "S00012.PNG" for an image, or "S00012.BMP" when a BMP file was there and
      // was removed; a recording shows as ".SON".
      if (s_bRemoveEntry(static_cast<size_t>(at))) shown = s_base(e.cFileName) + ".BMP";
      // Unlocked before the status and view calls, so neither runs with the list mutex held.
      lock.unlock();
      T_MMC_vSetPictureStatusName(shown.c_str());
    } else {
      lock.unlock();
    }
    T_VIEW_vDeleteComplete();
  }
  T_MMC_vSetStatus(DELETED);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}
