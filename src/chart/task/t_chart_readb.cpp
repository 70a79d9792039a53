// The vendor chart file list.
#include "chart/task/t_chart_readb.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <vector>

#include "board/util/u_file.h"
#include "chart/render/t_chart_images.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/sources/u_chart_generic.h"
#include "core/store/fs_utils.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/log_me.h"

namespace {

// The internal flash charts, in the order they are opened.
const char* const s_NandChartConfig[] = {
    "TST55F12.nv2", "TST56F12.nv2", "TST54F12.nv2", "TST52F64.nv2", "TST71F12.nv2", "PL022G64.nv2", "world.nv2",
    "AR-AL.nv2",    "CENTRAL.nv2",  "DE-TN.nv2",    "IL-IN-OH.nv2", "ME-PA.nv2",    "MI.nv2",       "ND-SD.nv2",
    "NMN.nv2",      "NM-TX.nv2",    "NWEST.nv2",    "SC-GA-FL.nv2", "SMN-IA.nv2",   "WEST.nv2",     "WI.nv2",
    nullptr,
};

// What the last scan found on each card (.NV2 and .NV3 chart files), and whether any chart
// came from a card: written by the chart task's scan, asked by the navigation and menu tasks.
std::atomic<U8> s_aChartDeviceType[4] = {};
std::atomic<U8> s_bVendorDataFromSdCard{0};
// One name per slot, 8 characters and the terminator. The address is handed to the data store, so
// the buffers have to be static.
char cFirstChartName[2][9] = {};
// Guards s_acPath and s_excluded.
std::mutex s_pathLock;
// The path of each opened chart file, indexed by chart id and not by position in the chart list.
std::string s_acPath[CHART_MAX_CHARTS];
std::vector<std::string> s_excluded;

// The slot name from a file name: its characters up to the first "." (at most 8), upper-cased.
void s_vNameFrom(const char* file, char* name) {
  // Stopping at 8 leaves index 8 for the terminator: "tst55f12.nv2" gives "TST55F12". The cast to
  // unsigned char is needed because toupper is undefined for negative values.
  size_t i = 0;
  for (; i < 8 && file[i] != '\0' && file[i] != '.'; i++) {
    name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(file[i])));
  }
  name[i] = '\0';
}

// Puts the slot's name under "CCHA" for slot 0 and "CCH1" for slot 1; a null pointer stands for no
// name.
void s_vPublishName(U32 slot, const char* name) {
  H_DATABASE_bUpdateEverythingVoidPointer(slot == 0 ? FCID("CCHA") : FCID("CCH1"),
                                          const_cast<char*>(name), P_NORMAL, D_POINTER, nullptr,
                                          DB_NEVER_EXPIRES);
}

// The comparison is exact, case included, against the full path as the scan composes it.
bool s_bExcluded(const char* path) {
  std::lock_guard<std::mutex> guard(s_pathLock);
  return std::find(s_excluded.begin(), s_excluded.end(), path) != s_excluded.end();
}

void s_vRemember(U32 id, const char* path) {
  std::lock_guard<std::mutex> guard(s_pathLock);
  if (id < static_cast<U32>(CHART_MAX_CHARTS)) s_acPath[id] = path;
}

// Sizes, carves, clears and loads the map directory of an open chart, under the caller's own
// escape point. FALSE (logged) when the count fails, the pool cannot hold it or a read escapes;
// the file is then closed again.
bool s_bLoadDirectory(U32 id, MAPDIRECTORY2** ppMapDirectory) {
  // A throwaway configuration that only carries the id to the ch2 calls; the list entry is filled
  // by the caller after success.
  CHARTCONFIG2 chart{static_cast<SINT>(id), FALSE, 0};
  (void)U_CHART_CACHE_pJumpBuffer();
  // The ch2 calls can leave by a CH2_READ_ESCAPE exception in the middle of a read. Catching it
  // here costs this one chart and lets the scan go on.
  try {
    SINT count = 0;
    // The ch2 calls report success with 0x10000000 or more. The count comes from the chart, so a
    // negative one is refused before it is used for a size.
    if (ch2_GetMapDirectoryCount(&chart, &count) < 0x10000000u || count < 0) {
      log_me("[%d]%s: chart %d has no map directory", __LINE__, __func__, static_cast<int>(id));
    } else {
      // Computed in 64 bits, so that a huge count cannot wrap to a small size, and compared with
      // the buffer size before it is narrowed to U32 for the allocation.
      const U64 bytes = sizeof(MAPDIRECTORY2) + static_cast<U64>(count) * sizeof(MAPHEADER2);
      auto* dir = bytes < CHART_IMAGE_BUFFER_BYTES ? static_cast<MAPDIRECTORY2*>(T_CHART_pvMalloc(static_cast<U32>(bytes)))
                                                   : nullptr;
      if (dir == nullptr) {
        log_me("[%d]%s: no room for the %d maps of chart %d", __LINE__, __func__, static_cast<int>(count),
               static_cast<int>(id));
      } else {
        // Directory and headers share one block, with the header array right behind the directory
        // structure. Capacity and array pointer are set before the block goes to the clear and
        // load calls.
        dir->iNumOfMaps = 0;
        dir->iMaxMaps = count;
        dir->sMapHeader = reinterpret_cast<MAPHEADER2*>(reinterpret_cast<U8*>(dir) + sizeof(MAPDIRECTORY2));
        ch2_ClearMapDirectory(dir);
        SINT loaded = 0;
        if (ch2_LoadMapDirectory(&chart, dir, &loaded) >= 0x10000000u) {
          // Filed under the chart id, which can differ from the chart's position in the list. It
          // is set only after a complete load.
          ppMapDirectory[id] = dir;
          return true;
        }
        log_me("[%d]%s: the map directory of chart %d does not load", __LINE__, __func__, static_cast<int>(id));
      }
    }
  } catch (const CH2_READ_ESCAPE& e) {
    log_me("[%d]%s: chart %d escaped at %u", __LINE__, __func__, static_cast<int>(e.iChartId),
           static_cast<unsigned>(e.ulAddress));
  }
  // Every failure above ends here, so a chart without a loaded directory does not stay open.
  U_CHART_CACHE_vCloseChartFile(id);
  return false;
}

// Scans the "VENDOR/CHARTS/" folder of one card slot.
void s_vScanCard(U32 slot, CHARTCONFIG2* pChartList, MAPDIRECTORY2** ppMapDirectory, S32* pn) {
  char* root = U_FILE_psCreateDeviceName("mmc", static_cast<int>(slot));
  if (root == nullptr) return;
  // The name of the slot: a zero-size file in the card's root.
  if (TOLVIN_DIR* dir = FS_OpenDir(root)) {
    while (TOLVIN_DIRENT* e = FS_ReadDir(dir)) {
      // The first empty file that is not a directory names the slot, and the search stops there.
      if (e->attr != FS_ATTR_DIRECTORY && e->size == 0) {
        s_vNameFrom(e->pDirent->d_name, cFirstChartName[slot]);
        break;
      }
    }
    FS_CloseDir(dir);
  }
  char* folder = U_FILE_psComposeFileName(root, "VENDOR/CHARTS/");
  // The device name was needed only to compose the folder path; both strings are freed by this
  // function.
  H_MEMORY_vFree(root);
  if (folder == nullptr) return;
  TOLVIN_DIR* dir = FS_OpenDir(folder);
  S32 nFiles = 0;
  // Ends when the whole list is full, when this card has used up its share or when the folder has
  // no more entries. Skipped files do not count towards the share. A missing folder gives a null
  // dir, and the loop does not run.
  while (dir != nullptr && *pn <= CHART_MAX_CHARTS - 1 && nFiles < T_CHART_READB_MAX_CARD_FILES) {
    TOLVIN_DIRENT* e = FS_ReadDir(dir);
    if (e == nullptr) break;
    if (e->attr == FS_ATTR_DIRECTORY) continue;
    const char* name = e->pDirent->d_name;
    CHART_FILETYPE eType = CHART_FILETYPE_NONE;
    U8 code = 0;
    // NV2 and NV3 files are opened as the same type and differ only in the card flag and the code:
    // 2 and 3 for slot 0, 4 and 5 for slot 1. The flag is set by the extension alone, before the
    // file is opened.
    if (U_FILE_bCheckExtension(name, "NV2")) {
      eType = CHART_FILETYPE_NV2;
      s_aChartDeviceType[2 * slot] = 1;
      code = static_cast<U8>(2 + 2 * slot);
    } else if (U_FILE_bCheckExtension(name, "NV3")) {
      eType = CHART_FILETYPE_NV2;
      s_aChartDeviceType[2 * slot + 1] = 1;
      code = static_cast<U8>(3 + 2 * slot);
    } else if (U_FILE_bCheckExtension(name, "BP2")) {
      eType = CHART_FILETYPE_BP2;
    } else if (U_FILE_bCheckExtension(name, "PSG")) {
      eType = CHART_FILETYPE_PSG;
    } else if (U_FILE_bCheckExtension(name, "PP")) {
      eType = CHART_FILETYPE_PP;
    } else if (U_FILE_bCheckExtension(name, "AP")) {
      eType = CHART_FILETYPE_AP;
    } else {
      continue;
    }
    // Only an NV2 or NV3 file, which has a non-zero code, can name the slot, and only if no empty
    // file in the root has done so.
    if (code != 0 && cFirstChartName[slot][0] == '\0') s_vNameFrom(name, cFirstChartName[slot]);
    // Published before the checks below, so the name is known even when the file itself is then
    // skipped.
    s_vPublishName(slot, cFirstChartName[slot][0] != '\0' ? cFirstChartName[slot] : nullptr);
    if (std::strlen(name) > U_CHART_CACHE_NAME_CHARS) {
      log_me("[%d]%s: name of %u characters skipped", __LINE__, __func__, static_cast<unsigned>(std::strlen(name)));
      continue;
    }
    char* path = U_FILE_psComposeFileName(folder, name);
    if (path == nullptr) {
      log_me("[%d]%s: path of %s does not fit, skipped", __LINE__, __func__, name);
      continue;
    }
    if (s_bExcluded(path)) {
      H_MEMORY_vFree(path);
      continue;
    }
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path, eType);
    // Recorded before the path string is freed.
    if (id != U_CHART_CACHE_NO_CHART) s_vRemember(id, path);
    H_MEMORY_vFree(path);
    // BP2 and AP files are listed without a map directory.
    const bool bDirectory = eType == CHART_FILETYPE_NV2 || eType == CHART_FILETYPE_PSG || eType == CHART_FILETYPE_PP;
    // An NV2, PSG or PP file that does not open takes no list entry, while a BP2 or AP file still
    // takes one, with chart id -1.
    if (id == U_CHART_CACHE_NO_CHART && bDirectory) continue;
    CHARTCONFIG2& entry = pChartList[*pn];
    entry = CHARTCONFIG2{-1, FALSE, 0};
    if (!bDirectory) {
      entry.iChartId = id == U_CHART_CACHE_NO_CHART ? -1 : static_cast<SINT>(id);
      entry.bDeviceIsRemovable = TRUE;
    } else if (s_bLoadDirectory(id, ppMapDirectory)) {
      entry.iChartId = static_cast<SINT>(id);
      entry.bDeviceIsRemovable = TRUE;
      entry.ucMapwrightFileType = code;
    }
    (*pn)++;
    nFiles++;
  }
  if (dir != nullptr) FS_CloseDir(dir);
  H_MEMORY_vFree(folder);
}

}  // namespace

// Fills the list with the cards first, slot 0 before slot 1, and then the internal charts in the
// space left. Returns the number of entries used, including those with id -1. ppMapDirectory is
// written only for charts whose directory loads, and its other elements are left as they were.
S32 T_CHART_READB_nInitCharts(CHARTCONFIG2* pChartList, MAPDIRECTORY2** ppMapDirectory) {
  for (S32 i = 0; i < CHART_MAX_CHARTS; i++) pChartList[i] = CHARTCONFIG2{-1, FALSE, 0};
  s_bVendorDataFromSdCard = 0;
  S32 n = 0;
  for (U32 slot = 0; slot < 2; slot++) {
    // Cleared before the card test, so a slot whose card is gone does not keep its old flags and
    // name.
    s_aChartDeviceType[2 * slot] = 0;
    s_aChartDeviceType[2 * slot + 1] = 0;
    cFirstChartName[slot][0] = '\0';
    BOOLEAN bIn = FALSE, bValid = FALSE;
    if (!H_DATABASE_bFetchBoolean(slot == 0 ? FCID("CSD0") : FCID("CSD1"), &bIn, &bValid, nullptr) || !bIn) continue;
    // A card accepted by the generic chart check only has its name published; its folder is not
    // scanned here.
    if (U_CHART_GENERIC_bIsChartCardValid(slot)) {
      s_vPublishName(slot, U_CHART_GENERIC_pcChartCardName(slot));
      continue;
    }
    s_vScanCard(slot, pChartList, ppMapDirectory, &n);
  }
  // Has to come before the internal charts are added, while n still counts card entries only.
  if (n > 0) s_bVendorDataFromSdCard = 1;
  if (n < CHART_MAX_CHARTS) {
    char* root = U_FILE_psCreateDeviceName("mvn", 0);
    char* folder = root != nullptr ? U_FILE_psComposeFileName(root, "VENDOR/CHARTS/") : nullptr;
    if (root != nullptr) H_MEMORY_vFree(root);
    S32 nInternal = 0;
    // An internal file that is excluded or does not open uses no list entry and does not count
    // towards the internal limit.
    for (S32 k = 0; folder != nullptr && s_NandChartConfig[k] != nullptr && n < CHART_MAX_CHARTS &&
                    nInternal < T_CHART_READB_MAX_INTERNAL_CHARTS;
         k++) {
      char* path = U_FILE_psComposeFileName(folder, s_NandChartConfig[k]);
      if (path == nullptr) continue;
      const U32 id = s_bExcluded(path) ? U_CHART_CACHE_NO_CHART
                                       : U_CHART_CACHE_u32OpenChartFile(DEVICE_MOVINAND, path, CHART_FILETYPE_NV2);
      if (id != U_CHART_CACHE_NO_CHART) s_vRemember(id, path);
      H_MEMORY_vFree(path);
      if (id == U_CHART_CACHE_NO_CHART) continue;
      CHARTCONFIG2& entry = pChartList[n];
      entry = CHARTCONFIG2{-1, FALSE, 0};
      if (s_bLoadDirectory(id, ppMapDirectory)) {
        entry.iChartId = static_cast<SINT>(id);
        // Code 1 marks an internal chart; the card codes start at 2. bDeviceIsRemovable stays
        // FALSE from the reset of the entry.
        entry.ucMapwrightFileType = 1;
      }
      n++;
      nInternal++;
    }
    if (folder != nullptr) H_MEMORY_vFree(folder);
  }
  return n;
}

BOOLEAN T_CHART_READB_bHasVendorChartFromSdCard(void) { return s_bVendorDataFromSdCard != 0 ? TRUE : FALSE; }
BOOLEAN T_CHART_READB_bIsChartCard(U32 u32Slot) {
  // The slot is tested first because it forms the array index; a slot above 1 gives FALSE.
  return u32Slot <= 1 && s_aChartDeviceType[2 * u32Slot] != 0 ? TRUE : FALSE;
}
BOOLEAN T_CHART_READB_bIsFishNChipCard(U32 u32Slot) {
  return u32Slot <= 1 && s_aChartDeviceType[2 * u32Slot + 1] != 0 ? TRUE : FALSE;
}

std::string T_CHART_READB_PathOfChart(S32 nChartId) {
  // The string is returned as a copy made under the lock, so a later scan cannot change it in the
  // caller's hands. An id out of range gives an empty string.
  std::lock_guard<std::mutex> guard(s_pathLock);
  return nChartId >= 0 && nChartId < CHART_MAX_CHARTS ? s_acPath[nChartId] : std::string();
}

void T_CHART_READB_vExcludeFile(const std::string& path) {
  // Only the list changes here: a chart already open stays open, and the path is passed over from
  // the next scan on. Adding a path twice makes no difference to the search.
  std::lock_guard<std::mutex> guard(s_pathLock);
  s_excluded.push_back(path);
}

void T_CHART_READB_vClearExcluded(void) {
  std::lock_guard<std::mutex> guard(s_pathLock);
  s_excluded.clear();
}
