// The fishing-area card lake list.
#include "chart/sources/u_sfs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "chart/sources/u_chart_generic_layers.h"
#include "chart/sources/u_chart_generic_select.h"
#include "core/store/fs_utils.h"
#include "core/service/h_memory.h"
#include "core/service/log_me.h"

namespace {

// Builds one in-memory lake list from the list files of one or two cards and answers queries on it
// by index. Loading pairs each line with a folder by position, merges the second card's lakes by
// name when both are asked for, and then corrects the pairing by comparing each folder's grid
// origin with the lake's first corner. The shared s_SFSLakeList is dropped at the start of each
// load and again on failure, so the queries find either a complete list or none. A replacement
// coordinate converter has to be set before loading to affect that correction.
constexpr U32 LINE_CHARS = 255;
constexpr U32 GRID_LINE_CHARS = 127;
// Largest difference allowed in latitude and in longitude, each tested on its own, for two
// positions to count as the same.
constexpr double MATCH = 1e-6;

// pRecord owns one heap block holding u32NumRecords entries. The block may move whenever
// s_bReserve grows it, so pointers into it must not be kept across that call.
struct {
  BOOLEAN bIsLoaded;
  U32 u32NumRecords;
  QBLakeListItem* pRecord;
} s_SFSLakeList{};

std::atomic<U_SFS_UTM_TO_LATLON> s_pfnUTM{nullptr};

void s_vDrop(void) {
  H_MEMORY_vFree(s_SFSLakeList.pRecord);
  s_SFSLakeList.pRecord = nullptr;
  s_SFSLakeList.u32NumRecords = 0;
  s_SFSLakeList.bIsLoaded = FALSE;
}

// Resizes the block without touching u32NumRecords, which the caller raises once the new entries
// are filled. The size is checked before it is narrowed to U32. On failure pRecord keeps its
// earlier value, so s_vDrop can still release it.
bool s_bReserve(U32 u32Count) {
  const size_t bytes = static_cast<size_t>(u32Count) * sizeof(QBLakeListItem);
  if (u32Count == 0) return true;
  if (bytes > H_MEMORY_MAX_BLOCK) {
    log_me("[%d]%s: %u lakes do not fit", __LINE__, __func__, static_cast<unsigned>(u32Count));
    return false;
  }
  void* p = H_MEMORY_pvRealloc(s_SFSLakeList.pRecord, static_cast<U32>(bytes));
  if (p == nullptr) return false;
  s_SFSLakeList.pRecord = static_cast<QBLakeListItem*>(p);
  return true;
}

std::string s_lakes(U32 u32Slot) { return "/mnt/mmc" + std::to_string(u32Slot) + "/lakes"; }

// The lines of a list file; FALSE when it does not open.
bool s_bReadLines(const std::string& path, std::vector<std::string>* pLines) {
  FILE* f = HOSTFS_fopen(path.c_str(), "rbe");
  if (f == nullptr) return false;
  char line[LINE_CHARS + 1];
  while (U_CHART_GENERIC_bNextLine(f, line, sizeof line)) pLines->emplace_back(line);
  std::fclose(f);
  return true;
}

// The lake folders of a "lakes" folder, alphabetically, at most uMax.
bool s_bFolders(U32 u32Slot, size_t uMax, std::vector<std::string>* pFolders) {
  std::vector<CHART_FOLDER_ENTRY> entries;
  if (!U_CHART_GENERIC_bListFolder(s_lakes(u32Slot).c_str(), true, &entries)) return false;
  for (const CHART_FOLDER_ENTRY& e : entries) {
    // The limit is the number of list lines, so folders sorted after that count are left out and
    // can never be paired with a lake.
    if (e.bFolder && pFolders->size() < uMax) pFolders->push_back(e.name);
  }
  return true;
}

void s_vFill(QBLakeListItem* pItem, const std::string& line, U32 u32Slot, const std::string& folder) {
  U_SFS_vParseLine(line.c_str(), pItem);
  std::snprintf(pItem->cPath, sizeof pItem->cPath, "/mnt/mmc%u/lakes", static_cast<unsigned>(u32Slot));
  // At most 19 characters of the folder name are kept, which also fits the 20-byte cFolder used
  // later in s_vCheckFolders.
  std::snprintf(pItem->cLakeDir, sizeof pItem->cLakeDir, "%.19s", folder.c_str());
}

// Loads one card's list into the (empty) list.
bool s_bLoadOne(U32 u32Slot) {
  std::vector<std::string> lines, folders;
  if (!s_bReadLines(s_lakes(u32Slot) + "/lakelist.txt", &lines)) return false;
  if (!s_bReserve(static_cast<U32>(std::min<size_t>(lines.size(), 0xFFFFFFFFu)))) return false;
  if (!s_bFolders(u32Slot, lines.size(), &folders)) return false;
  for (size_t k = 0; k < lines.size(); k++) {
    // Line k gets the k-th folder in sorted order. This is a first pairing that s_vCheckFolders
    // may change; with fewer folders than lines, the remaining lakes get an empty folder name.
    s_vFill(&s_SFSLakeList.pRecord[k], lines[k], u32Slot, k < folders.size() ? folders[k] : std::string());
  }
  s_SFSLakeList.u32NumRecords = static_cast<U32>(lines.size());
  return true;
}

// Merges the second card's list: a lake whose whole name stands in the list already is kept
// once (the first card's path and folder); any other lake is inserted at its sorted place.
bool s_bMergeSecond(void) {
  std::vector<std::string> lines, folders;
  if (!s_bReadLines(s_lakes(1) + "/lakelist.txt", &lines)) return false;
  if (!s_bFolders(1, lines.size(), &folders)) return false;
  for (size_t k = 0; k < lines.size(); k++) {
    // The line is parsed into a local item first, so the comparison below uses the name as stored,
    // after shortening and bracket replacement.
    QBLakeListItem item{};
    s_vFill(&item, lines[k], 1, k < folders.size() ? folders[k] : std::string());
    // The scan stops at the first name not less than the new one, which is either the duplicate or
    // the insertion place. It relies on the list being in ascending strcmp order.
    U32 at = 0;
    const U32 n = s_SFSLakeList.u32NumRecords;
    while (at < n && std::strcmp(s_SFSLakeList.pRecord[at].cLakeName, item.cLakeName) < 0) at++;
    if (at < n && std::strcmp(s_SFSLakeList.pRecord[at].cLakeName, item.cLakeName) == 0) {
      log_me("[%d]%s: found lake %s at index %u", __LINE__, __func__, s_SFSLakeList.pRecord[at].cLakeName,
             static_cast<unsigned>(at));
      continue;
    }
    if (!s_bReserve(n + 1)) return false;
    // Opens a gap at index at; the ranges overlap, hence memmove. With n = 5 and at = 2, entries 2
    // to 4 move to 3 to 5; with at == n nothing moves.
    std::memmove(&s_SFSLakeList.pRecord[at + 1], &s_SFSLakeList.pRecord[at], (n - at) * sizeof(QBLakeListItem));
    s_SFSLakeList.pRecord[at] = item;
    s_SFSLakeList.u32NumRecords = n + 1;
  }
  return true;
}

// A lake whose folder's grid origin is not at its first corner. dLat and dLon are the origin of
// cFolder, not the lake's own position, and cFolder is a copy because the lake's cLakeDir may be
// overwritten during the exchange.
struct MISMATCH {
  U32 u32Lake;
  char cFolder[20];
  double dLat, dLon;
  bool bUsed;
};

// Ties each lake to the folder whose grid origin lies at its first corner.
void s_vCheckFolders(void) {
  std::vector<MISMATCH> mismatches;
  for (U32 i = 0; i < s_SFSLakeList.u32NumRecords; i++) {
    const QBLakeListItem& lake = s_SFSLakeList.pRecord[i];
    const std::string path = std::string(lake.cPath) + "/" + lake.cLakeDir + "/grid.txt";
    FILE* f = HOSTFS_fopen(path.c_str(), "rbe");
    // A lake whose grid file cannot be opened or parsed keeps its folder, and that folder is not
    // offered to other lakes.
    if (f == nullptr) continue;
    std::string text;
    char line[GRID_LINE_CHARS + 1];
    // Six lines are all that U_SFS_bParseGrid needs; the line ends are added because it splits the
    // text at them.
    for (int k = 0; k < 6 && U_CHART_GENERIC_bNextLine(f, line, sizeof line); k++) text += std::string(line) + "\n";
    std::fclose(f);
    double e = 0, n = 0;
    S32 zone = 0;
    if (!U_SFS_bParseGrid(text.data(), text.size(), &e, &n, &zone)) continue;
    double lat = 0, lon = 0;
    // The pointer is read once, so a concurrent U_SFS_vSetUTMtoLatLon cannot change it between the
    // null test and the call. Null selects Sfs_vUTMtoLatLon.
    const U_SFS_UTM_TO_LATLON pfn = s_pfnUTM.load();
    (pfn != nullptr ? pfn : Sfs_vUTMtoLatLon)(e, n, zone, &lat, &lon);
    if (std::fabs(lat - lake.dLat1) > MATCH || std::fabs(lon - lake.dLon1) > MATCH) {
      MISMATCH m{i, {}, lat, lon, false};
      std::snprintf(m.cFolder, sizeof m.cFolder, "%s", lake.cLakeDir);
      mismatches.push_back(m);
    }
  }
  // On standard output through the unit's log, where a script can wait for it.
  log_me("[%d]%s: number of mismatches %d", __LINE__, __func__, static_cast<int>(mismatches.size()));
  // Folders are exchanged among the mismatched lakes only. If lake A holds B's folder and B holds
  // A's, each finds its own through the saved origins. bUsed gives every folder away at most once,
  // and a lake without a match keeps the folder it had.
  for (const MISMATCH& m : mismatches) {
    QBLakeListItem& lake = s_SFSLakeList.pRecord[m.u32Lake];
    for (MISMATCH& other : mismatches) {
      if (other.bUsed || std::fabs(other.dLat - lake.dLat1) > MATCH || std::fabs(other.dLon - lake.dLon1) > MATCH) continue;
      other.bUsed = true;
      std::snprintf(lake.cLakeDir, sizeof lake.cLakeDir, "%s", other.cFolder);
      break;
    }
  }
}

bool s_bValid(U32 u32Index) {
  return s_SFSLakeList.bIsLoaded && s_SFSLakeList.pRecord != nullptr && u32Index < s_SFSLakeList.u32NumRecords;
}

}  // namespace

void U_SFS_vSetUTMtoLatLon(U_SFS_UTM_TO_LATLON pfn) { s_pfnUTM.store(pfn); }

void U_SFS_vParseLine(const char* pcLine, QBLakeListItem* pItem) {
  const char* bar = std::strchr(pcLine, '|');
  const size_t n = bar != nullptr ? static_cast<size_t>(bar - pcLine) : std::strlen(pcLine);
  // The name ends at the first bar, or at the end of the line when there is none, and is cut to
  // 127 characters or to the field size.
  std::snprintf(pItem->cLakeName, sizeof pItem->cLakeName, "%.*s", static_cast<int>(std::min<size_t>(n, 127)), pcLine);
  // Brackets become dashes within the first 40 characters only: "Lake [North]" is stored as "Lake
  // -North-".
  for (size_t i = 0; i < 40 && pItem->cLakeName[i] != '\0'; i++) {
    if (pItem->cLakeName[i] == '[' || pItem->cLakeName[i] == ']') pItem->cLakeName[i] = '-';
  }
  if (bar == nullptr) return;
  double v[8] = {};
  // Values come in longitude, latitude order for four corners. Scanning stops at the first field
  // that does not parse, and the rest stay 0 from the initialiser.
  std::sscanf(bar + 1, " %lf | %lf | %lf | %lf | %lf | %lf | %lf | %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
              &v[7]);
  pItem->dLon1 = v[0];
  pItem->dLat1 = v[1];
  pItem->dLon2 = v[2];
  pItem->dLat2 = v[3];
  pItem->dLon3 = v[4];
  pItem->dLat3 = v[5];
  pItem->dLon4 = v[6];
  pItem->dLat4 = v[7];
}

BOOLEAN U_SFS_bParseGrid(const char* pcText, size_t uLength, double* pdEasting, double* pdNorthing, S32* ps32Zone) {
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < uLength && lines.size() < 6; i++) {
    // Blank lines count, since the values are found by line position. Characters past
    // GRID_LINE_CHARS are ignored up to the next line end.
    if (pcText[i] == '\n') {
      lines.push_back(current.substr(0, GRID_LINE_CHARS));
      current.clear();
    } else if (current.size() < GRID_LINE_CHARS && pcText[i] != '\0') {
      current += pcText[i];
    }
  }
  // Accepts a last line that has no line end.
  if (!current.empty() && lines.size() < 6) lines.push_back(current);
  if (lines.size() < 6) return FALSE;
  char name[16];
  *pdEasting = *pdNorthing = 0;
  *ps32Zone = 0;
  // The third and fourth lines hold a label of 1 to 15 characters, a comma and the number. If the
  // pattern does not fit, the value stays 0 and the result is still TRUE.
  std::sscanf(lines[2].c_str(), "%15[^,],%lf", name, pdEasting);
  std::sscanf(lines[3].c_str(), "%15[^,],%lf", name, pdNorthing);
  int zone = 0;
  // Reads the number after the second equals sign, so "a=b=15" gives zone 15. Each sign needs at
  // least one character before it; otherwise the zone stays 0.
  if (std::sscanf(lines[5].c_str(), "%*[^=]%*c%*[^=]%*c%d", &zone) == 1) *ps32Zone = zone;
  return TRUE;
}

BOOLEAN U_SFS_bIsBiteplannerCard(U32 u32Slot) {
  if (u32Slot > 1) return FALSE;
  if (FS_GetFileAttributes((s_lakes(u32Slot) + "/lakelist.txt").c_str()) == FS_ATTR_MISSING) return FALSE;
  // Only a card that has a lake list but lacks this second file is logged; a card without a list
  // is turned down silently.
  if (FS_GetFileAttributes((s_lakes(u32Slot) + "/qsyvbp.bin").c_str()) == FS_ATTR_MISSING) {
    log_me("[%d]%s: card in slot %u is a not a Biteplanner card\n", __LINE__, __func__, static_cast<unsigned>(u32Slot));
    return FALSE;
  }
  return TRUE;
}

BOOLEAN U_SFS_bLoadLakeList(U32 eLocation) {
  s_vDrop();
  bool ok = false;
  if (eLocation == SFS_MMC0 || eLocation == SFS_MMC1) {
    ok = s_bLoadOne(eLocation);
  } else if (eLocation == SFS_BOTH) {
    // Both cards must load: if the second one fails, the lakes already read from the first are
    // dropped too.
    ok = s_bLoadOne(0) && s_bMergeSecond();
  }
  if (!ok) {
    s_vDrop();
    return FALSE;
  }
  s_SFSLakeList.bIsLoaded = TRUE;
  s_vCheckFolders();
  return TRUE;
}

// Finds the next lake after s32Index whose name begins with pcText, so -1 starts at the first
// record and passing back a result continues the search. The match is case-sensitive.
S32 U_SFS_s32ExistingLakeIndex(const char* pcText, S32 s32Index) {
  if (pcText == nullptr || !s_SFSLakeList.bIsLoaded) return -1;
  const size_t n = std::strlen(pcText);
  // The 64-bit index keeps s32Index + 1 from overflowing at the largest S32.
  for (S64 i = static_cast<S64>(s32Index) + 1; i < static_cast<S64>(s_SFSLakeList.u32NumRecords); i++) {
    if (i < 0) continue;
    const int c = std::strncmp(s_SFSLakeList.pRecord[i].cLakeName, pcText, n);
    if (c == 0) return static_cast<S32>(i);
    // In a sorted list no later name can match once one compares greater, so the search ends here.
    if (c > 0) return -1;
  }
  return -1;
}

BOOLEAN U_SFS_bIsRecordValid(U32 u32Index) { return s_bValid(u32Index) ? TRUE : FALSE; }
// The returned pointer leads into the record block and is valid only until the next
// U_SFS_bLoadLakeList, which frees that block.
const char* U_SFS_pGetLakeName(U32 u32Index) { return s_bValid(u32Index) ? s_SFSLakeList.pRecord[u32Index].cLakeName : nullptr; }
const char* U_SFS_pGetPath(U32 u32Index) { return s_bValid(u32Index) ? s_SFSLakeList.pRecord[u32Index].cPath : nullptr; }
const char* U_SFS_pGetLakeDirectory(U32 u32Index) {
  return s_bValid(u32Index) ? s_SFSLakeList.pRecord[u32Index].cLakeDir : nullptr;
}
U32 U_SFS_u32NumberOfRecords(void) { return s_SFSLakeList.bIsLoaded ? s_SFSLakeList.u32NumRecords : 0; }
