// The chart-select set-up.
#include "chart/sources/u_chart_generic_select.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/host/hostfs.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/sources/u_sfs.h"
#include "core/store/fs_utils.h"
#include "core/store/h_database.h"
#include "core/service/log_me.h"
#include "engine/nv/nv_math.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_services.h"

namespace {

// Compares the whole attribute value, not a single bit, so the value for a missing path cannot
// pass for a folder.
bool s_bIsFolder(const std::string& path) { return FS_GetFileAttributes(path.c_str()) == FS_ATTR_DIRECTORY; }
bool s_bExists(const std::string& path) { return FS_GetFileAttributes(path.c_str()) != FS_ATTR_MISSING; }

// The first line of a text file, line end kept, at most uSize - 1 characters; FALSE when the
// file does not open or has no line.
bool s_bFirstLine(const std::string& path, char* pcLine, size_t uSize) {
  FILE* f = HOSTFS_fopen(path.c_str(), "rbe");
  if (f == nullptr) return false;
  const bool ok = std::fgets(pcLine, static_cast<int>(uSize), f) != nullptr;
  std::fclose(f);
  // A line that starts with a zero byte reads as empty text and is refused as well.
  return ok && pcLine[0] != '\0';
}

// Line 1 (lake name up to its first comma) and line 3 (the layer type, at most 15 characters
// with its line end) of a "minfo.txt".
bool s_bReadMInfo(const std::string& path, char* pcLake, size_t uLake, char* pcType, size_t uType) {
  FILE* f = HOSTFS_fopen(path.c_str(), "rbe");
  if (f == nullptr) return false;
  const bool ok = U_CHART_GENERIC_bParseMInfo(f, pcLake, uLake, pcType, uType) != FALSE;
  std::fclose(f);
  return ok;
}

// A layer folder: "<base>shoalcft" with its prefix and metadata file name.
struct LAYER_FOLDER {
  std::string base;  // the record's path: the lake folder or the layer sub-folder, with "/"
  std::string shoal;
  std::string meta;
  char prefix[3];
};

// The slot scan goes on only with Layer; Partial and None both make it pass over the folder.
enum class LAYER_KIND { None, Partial, Layer };

// What a layer folder holds; partial layers are noted on the way.
LAYER_KIND s_eExamine(const std::string& base, LAYER_FOLDER* pLayer) {
  pLayer->base = base;
  pLayer->shoal = base + "shoalcft";
  if (!s_bIsFolder(pLayer->shoal)) return LAYER_KIND::None;
  char line[64];
  // Tested before setup.bin, so a folder marked partial is never offered as a layer, even when its
  // other files are there.
  if (s_bExists(pLayer->shoal + "/partial.txt")) {
    // A "partial.txt" without a readable first line gives no id to note, so the folder counts as
    // None and does not enter the partial list.
    if (s_bFirstLine(pLayer->shoal + "/partial.txt", line, sizeof line)) {
      const std::string path = pLayer->shoal + "/";
      U_CHART_GENERIC_vAddPartialLayer(line, path.c_str());
      log_me("[%d]%s: %u cPath %s", __LINE__, __func__, static_cast<unsigned>(U_CHART_GENERIC_u32NumOfPartialRecords()),
             path.c_str());
      return LAYER_KIND::Partial;
    }
    return LAYER_KIND::None;
  }
  if (!U_CHART_GENERIC_bReadPrefix((pLayer->shoal + "/setup.bin").c_str(), pLayer->prefix)) return LAYER_KIND::None;
  char meta[16];
  // The metadata file name is built from the two prefix characters: prefix "ab" gives
  // "/abmdata.bin", 12 characters and the zero, which fits the 16 bytes.
  std::snprintf(meta, sizeof meta, "/%c%cmdata.bin", pLayer->prefix[0], pLayer->prefix[1]);
  pLayer->meta = pLayer->shoal + meta;
  if (!s_bExists(pLayer->meta)) return LAYER_KIND::None;
  // The record must hold the path and its zero, so 147 characters is the longest that passes. A
  // path cut short would point to another folder, so the layer is skipped instead.
  if (base.size() >= LAYER_PATH_BYTES) {
    log_me("[%d]%s: path %s does not fit a layer record, layer skipped", __LINE__, __func__, base.c_str());
    return LAYER_KIND::None;
  }
  return LAYER_KIND::Layer;
}

// Reads the full metadata of a layer into a record of its own; the list is touched only once
// the read succeeded.
bool s_bReadRecord(const LAYER_FOLDER& layer, LAYERITEM* pRecord) {
  BOOLEAN bValid = FALSE;
  // With bWrite TRUE the reader clears the record before filling it. Path, card type and grouping
  // therefore have to be set after this call; set earlier, they would be lost.
  if (!U_CHART_GENERIC_bReadMetaDataInto(layer.meta.c_str(), pRecord, &bValid, TRUE, nullptr, nullptr) || !bValid) {
    log_me("[%d]%s: metadata %s not read", __LINE__, __func__, layer.meta.c_str());
    return false;
  }
  // A descriptor from the metadata wins; the one found for the layer type only fills an empty
  // field.
  if (pRecord->cLayerDescriptor[0] == '\0') {
    U_CHART_GENERIC_vCopyText(pRecord->cLayerDescriptor, sizeof pRecord->cLayerDescriptor,
                              U_CHART_GENERIC_pcFindLayerDescriptor(pRecord->cLayerType));
  }
  // The stored path is the folder above "shoalcft", with its trailing "/", not the "shoalcft"
  // folder itself.
  U_CHART_GENERIC_vCopyText(pRecord->cPath, sizeof pRecord->cPath, layer.base.c_str());
  pRecord->eCardType = LK_MAPWRIGHT;
  return true;
}

// Places a record at u32At (records from there on move up one place), gives it the slot's next
// cache id and moves it into priority order; FALSE when the list is full.
bool s_bPlace(const LAYERITEM& record, U32 u32At, U32 u32Slot, bool bReprioritize) {
  // The record passed in must not be an element of the list: growing the array or shifting its
  // entries could change what the reference points to. The callers pass local records.
  LAYERLIST* list = U_CHART_GENERIC_pLayerList();
  const U32 n = list->u32NumRecords;
  // The room is reserved before anything moves, so a refusal leaves the list as it was. The array
  // pointer is read from the list only afterwards, because growing may replace it.
  if (u32At > n || !U_CHART_GENERIC_bReserveRecords(n + 1)) return false;
  U_CHART_GENERIC_vShiftRecords(u32At, n);
  list->pRecord[u32At] = record;
  U_CHART_GENERIC_vSetCacheID(u32At, u32Slot);
  list->u32NumRecords = n + 1;
  // The entry at index 0 has no record before it, so it is not sorted.
  if (bReprioritize && u32At != 0) U_CHART_GENERIC_vReprioritizeLayerList(u32At);
  return true;
}

std::string s_root(U32 u32Slot) { return "/mnt/mmc" + std::to_string(u32Slot); }

bool s_bIs(const std::string& name, const char* pcWhat) { return T_NAV_EDIT_s32StrcmpIgnoreCase(name.c_str(), pcWhat) == 0; }

// The layer folders of a lake folder in the order examined: its own, then each sub-folder
// that holds a "shoalcft" folder, alphabetically. FALSE when the lake folder does not list.
bool s_bLayerBases(const std::string& lake, std::vector<std::string>* pBases) {
  // The lake folder's own path is added without a test for "shoalcft", since s_eExamine makes that
  // test later. A lake folder "/mnt/mmc0/L" with a layer sub-folder "S" gives "/mnt/mmc0/L/" and
  // then "/mnt/mmc0/L/S/".
  std::vector<CHART_FOLDER_ENTRY> entries;
  if (!U_CHART_GENERIC_bListFolder(lake.c_str(), true, &entries)) return false;
  pBases->push_back(lake + "/");
  for (const CHART_FOLDER_ENTRY& e : entries) {
    // The lake's own "shoalcft" is already covered by the first path, so it is not taken for a
    // layer sub-folder.
    if (!e.bFolder || s_bIs(e.name, "shoalcft")) continue;
    if (s_bIsFolder(lake + "/" + e.name + "/shoalcft")) pBases->push_back(lake + "/" + e.name + "/");
  }
  return true;
}

// Scans one slot. bSecond: the second card of a two-card scan, whose layers are matched against
// the lakes of the first. FALSE when the root cannot be listed (the set-up ends).
bool s_bScanSlot(U32 u32Slot, bool bSecond, BOOLEAN* pbCS, BOOLEAN* pbSS) {
  std::vector<CHART_FOLDER_ENTRY> root;
  const std::string rootPath = s_root(u32Slot);
  if (!U_CHART_GENERIC_bListFolder(rootPath.c_str(), true, &root)) {
    log_me("[%d]%s: cannot list %s", __LINE__, __func__, rootPath.c_str());
    return false;
  }
  LAYERLIST* list = U_CHART_GENERIC_pLayerList();
  // The group number the next new lake gets. It starts at the groups already counted, so the
  // second card goes on numbering where the first one ended: after 3 lakes (groups 0 to 2) its
  // first new lake is group 3.
  U32 u32Lakes = list->u32NumGroups;
  for (const CHART_FOLDER_ENTRY& entry : root) {
    if (s_bIs(entry.name, "lakes")) {
      // A "lakes" entry only decides the bSS flag; it is never scanned for chart layers, whatever
      // it holds.
      if (entry.bFolder && U_SFS_bIsBiteplannerCard(u32Slot)) *pbSS = TRUE;
      continue;
    }
    if (!entry.bFolder) continue;
    const std::string lake = rootPath + "/" + entry.name;
    std::vector<std::string> bases;
    // A lake folder that does not list ends the walk over this card. Records placed so far stay,
    // and the totals after the loop are still stored.
    if (!s_bLayerBases(lake, &bases)) break;
    bool bNewLake = false;  // the folder gave a record of a lake not known before
    for (const std::string& base : bases) {
      LAYER_FOLDER layer;
      if (s_eExamine(base, &layer) != LAYER_KIND::Layer) continue;
      // The lake folder's own layer is examined first and simply appended. Only sub-folder layers
      // are then moved by priority.
      const bool bSub = base != lake + "/";
      LAYERITEM record;
      // Layers of the first card are placed without a search for duplicates. Every layer of one
      // folder gets the same group, because u32Lakes rises only after the folder is done.
      if (!bSecond) {
        if (!s_bReadRecord(layer, &record)) continue;
        record.u32Grouping = u32Lakes;
        if (!s_bPlace(record, list->u32NumRecords, u32Slot, bSub)) continue;
        *pbCS = TRUE;
        bNewLake = true;
        continue;
      }
      char infoName[16];
      std::snprintf(infoName, sizeof infoName, "/%c%cminfo.txt", layer.prefix[0], layer.prefix[1]);
      char lakeName[64] = {}, type[16] = {}, version[5] = {}, groupLake[20] = {};
      // On the second card the short texts are read first, and the full metadata only for a layer
      // that turns out to be new. The bCS flag is set as soon as these texts are read, so a second
      // card holding nothing but duplicates still counts as a chart-select card.
      if (!s_bReadMInfo(layer.shoal + infoName, lakeName, sizeof lakeName, type, sizeof type)) continue;
      *pbCS = TRUE;
      BOOLEAN bValid = FALSE;
      // With bWrite FALSE no record is needed; the call only delivers the group lake id and the
      // version for the search. The two buffers have the 20 and 5 bytes the reader writes.
      if (!U_CHART_GENERIC_bReadMetaDataInto(layer.meta.c_str(), nullptr, &bValid, FALSE, groupLake, version)) continue;
      BOOLEAN bLakeNew = TRUE, bLayerNew = TRUE;
      S32 s32Group = -1;
      const S32 at = U_CHART_GENERIC_s32FindExistingLayerIndex(lakeName, type, groupLake, version, &bLakeNew, &bLayerNew,
                                                               &s32Group);
      log_me("[%d]%s: bNewLake = %d, layer type %s\n", __LINE__, __func__, bLakeNew, type);
      // The search has three outcomes: an index with bLayerNew FALSE is a duplicate and is
      // dropped, an index with bLayerNew TRUE is a new layer for a known lake, and a negative
      // index is a lake not yet listed.
      if (at >= 0 && !bLayerNew) {
        log_me("[%d]%s: found dupe at index %d, lake is %s, layer %s", __LINE__, __func__, static_cast<int>(at), lakeName,
               type);
        continue;
      }
      if (!s_bReadRecord(layer, &record)) continue;
      if (at < 0) {
        record.u32Grouping = u32Lakes;
        if (s_bPlace(record, list->u32NumRecords, u32Slot, true)) bNewLake = true;
      } else {
        log_me("[%d]%s: new layer %s for lake %s, entry number %d\n", __LINE__, __func__, type, lakeName,
               static_cast<int>(at));
        // The layer joins the group of the lake found and is inserted at the index found, not at
        // the end. U_CHART_GENERIC_vFindClosestLake needs the records of a group to stand side by
        // side.
        record.u32Grouping = static_cast<U32>(s32Group);
        s_bPlace(record, static_cast<U32>(at), u32Slot, true);
      }
    }
    // Counted once any layer of the folder stands as a new lake, so that the next lake gets a
    // group of its own even when a later layer of this folder was refused.
    if (bNewLake) {
      u32Lakes++;
      if (bSecond) log_me("[%d]%s: lake++", __LINE__, __func__);
    }
  }
  // The group total is stored only here; during the scan just the local count goes up.
  list->u32NumGroups = u32Lakes;
  list->bIsLoaded = list->u32NumRecords > 0 ? TRUE : FALSE;
  log_me("[%d]%s: number of entries = %u, number of lakes = %u\n", __LINE__, __func__,
         static_cast<unsigned>(list->u32NumRecords), static_cast<unsigned>(list->u32NumGroups));
  return true;
}

void s_vLogRecords(void) {
  const LAYERLIST* list = U_CHART_GENERIC_pLayerList();
  for (U32 i = 0; i < list->u32NumRecords; i++) {
    const LAYERITEM& r = list->pRecord[i];
    log_me("[%d]%s: record %u: %s %s %s %s %s %s %s %s %s %u %u %d", __LINE__, __func__, static_cast<unsigned>(i),
           r.cLakeName, r.cCountyName, r.cStateName, r.cPath, r.cLayerDescriptor, r.cLayerType, r.cCacheID, r.cLayerId,
           r.cVersion, static_cast<unsigned>(r.u32Grouping), static_cast<unsigned>(r.u32GroupDisplayType),
           static_cast<int>(r.s32Priority));
  }
  for (U32 i = 0; i < U_CHART_GENERIC_u32NumOfPartialRecords(); i++) {
    const INCOMPLETE_LAYERITEM* p = U_CHART_GENERIC_pGetPartial(i);
    log_me("[%d]%s: %u %s %s", __LINE__, __func__, static_cast<unsigned>(i), p->cLayerId, p->cPath);
  }
}

// A record of a card that is not a chart-select card.
LAYERITEM s_cardRecord(const char* pcName, const char* pcType, S32 eCard, const char* pcPath, S32 s32Priority,
                       U32 u32Display) {
  // Everything starts at zero. The grouping is left to the caller and the cache id to s_bPlace.
  LAYERITEM r{};
  U_CHART_GENERIC_vCopyText(r.cLakeName, sizeof r.cLakeName, pcName);
  U_CHART_GENERIC_vCopyText(r.cGroupLakeId, sizeof r.cGroupLakeId, pcName);
  for (char* field : {r.cLayerType, r.cLayerId, r.cVersion, r.cCountyName, r.cStateName}) {
    // The type text goes into all five fields, each cut to 15 characters and a zero, the room of
    // cLayerType, the smallest of them.
    std::snprintf(field, 16, "%s", pcType);
  }
  U_CHART_GENERIC_vCopyText(r.cLayerDescriptor, sizeof r.cLayerDescriptor, U_CHART_GENERIC_pcFindLayerDescriptor(pcType));
  U_CHART_GENERIC_vCopyText(r.cPath, sizeof r.cPath, pcPath);
  r.eCardType = eCard;
  r.s32Priority = s32Priority;
  r.u32GroupDisplayType = u32Display;
  return r;
}

}  // namespace

bool U_CHART_GENERIC_bListFolder(const char* pcPath, bool bSorted, std::vector<CHART_FOLDER_ENTRY>* pEntries) {
  // Emptied before the folder is opened, so a caller that ignores the result sees no entries after
  // a failure.
  pEntries->clear();
  FS_DIR* dir = FS_OpenDir(pcPath);
  if (dir == nullptr) return false;
  while (TOLVIN_DIRENT* e = FS_ReadDir(dir)) {
    char name[FS_NAME_SIZE];
    FS_DirEnt2Name(e, name);
    U8 attr = 0;
    FS_DirEnt2Attr(e, &attr);
    pEntries->push_back({name, (attr & FS_ATTR_DIRECTORY) != 0});
  }
  FS_CloseDir(dir);
  if (bSorted) {
    // Sorts by byte value, so in ASCII names capitals come before small letters: "Zeta" stands
    // before "alpha".
    std::sort(pEntries->begin(), pEntries->end(),
              [](const CHART_FOLDER_ENTRY& a, const CHART_FOLDER_ENTRY& b) { return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; });
  }
  return true;
}

BOOLEAN U_CHART_GENERIC_bParseMInfo(FILE* pFile, char* pcLake, size_t uLake, char* pcType, size_t uType) {
  if (pFile == nullptr || uLake == 0 || uType == 0) return FALSE;
  char line[256];
  bool ok = U_CHART_GENERIC_bReadLine(pFile, 1, line, sizeof line) != FALSE;
  if (ok) {
    // Without a comma the count runs to the end of the text. "Clear Lake,X" gives 10 characters,
    // "Clear Lake"; a line starting with a comma gives 0 and the file is refused.
    const size_t n = std::strcspn(line, ",");
    std::snprintf(pcLake, uLake, "%.*s", static_cast<int>(n), line);
    ok = n > 0;
  }
  std::rewind(pFile);
  if (ok) ok = U_CHART_GENERIC_bReadLine(pFile, 3, line, sizeof line) != FALSE;
  if (!ok) return FALSE;
  // The type is kept with its line end (at most 15 characters), as the lake search expects.
  std::snprintf(pcType, uType, "%.15s", line);
  return pcType[0] != '\0' ? TRUE : FALSE;
}

BOOLEAN U_CHART_GENERIC_bReadPrefix(const char* pcSetupFile, char* pcPrefix) {
  if (pcPrefix == nullptr) return FALSE;
  // Emptied first, so a failure leaves an empty text and never half a prefix. The buffer needs 3
  // bytes.
  pcPrefix[0] = '\0';
  FILE* f = pcSetupFile != nullptr ? HOSTFS_fopen(pcSetupFile, "rbe") : nullptr;
  if (f == nullptr) return FALSE;
  U8 bytes[U_CHART_GENERIC_SETUP_BYTES];
  const size_t n = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  SETUPDATA setup{};
  if (!U_CHART_GENERIC_bParseSetup(bytes, static_cast<U32>(n), &setup)) return FALSE;
  // The prefix names a file beside setup.bin: printable characters other than "/" only.
  for (U32 i = 0; i < 2; i++) {
    const unsigned char c = static_cast<unsigned char>(setup.cMapPrefix[i]);
    // Accepts 0x21 to 0x7E without "/". The characters become part of a file name: a "/" would
    // lead into another folder and a zero would end the name early.
    if (c <= ' ' || c >= 0x7F || c == '/') return FALSE;
  }
  pcPrefix[0] = setup.cMapPrefix[0];
  pcPrefix[1] = setup.cMapPrefix[1];
  pcPrefix[2] = '\0';
  return TRUE;
}

void U_CHART_GENERIC_vSetupMapwright(U32 u32Device0, U32 u32Device1, BOOLEAN* bCS0, BOOLEAN* bCS1, BOOLEAN* bSS0,
                                     BOOLEAN* bSS1) {
  BOOLEAN unused[4] = {};
  // Flags the caller does not want are led to local ones, so the scans can write through the
  // pointers without testing them.
  if (bCS0 == nullptr) bCS0 = &unused[0];
  if (bCS1 == nullptr) bCS1 = &unused[1];
  if (bSS0 == nullptr) bSS0 = &unused[2];
  if (bSS1 == nullptr) bSS1 = &unused[3];
  *bCS0 = *bCS1 = *bSS0 = *bSS1 = FALSE;
  // This drops every record, including those added by U_CHART_GENERIC_vAddCard, so other cards
  // have to be added after this set-up.
  U_CHART_GENERIC_vResetLayerLists();
  LAYERLIST* list = U_CHART_GENERIC_pLayerList();
  bool bSingle = true;
  if (u32Device0 && u32Device1) {
    // When the root of slot 0 does not list, the set-up ends here and slot 1 is not scanned.
    if (!s_bScanSlot(0, false, bCS0, bSS0)) {
      s_vLogRecords();
      return;
    }
    if (list->u32NumRecords > 0) {
      bSingle = false;
      list->bIsLoaded = TRUE;
      s_bScanSlot(1, true, bCS1, bSS1);
    } else {
      // The first card gave no records, so there is nothing to match against and slot 1 is scanned
      // like a first card.
      s_bScanSlot(1, false, bCS1, bSS1);
      bSingle = false;
    }
  }
  if (bSingle) {
    if (u32Device0) s_bScanSlot(0, false, bCS0, bSS0);
    else if (u32Device1) s_bScanSlot(1, false, bCS1, bSS1);
  }
  s_vLogRecords();
}

void U_CHART_GENERIC_vAddCard(S32 eCard, U32 u32DeviceNum) {
  if (u32DeviceNum > 1) return;
  LAYERLIST* list = U_CHART_GENERIC_pLayerList();
  char name[32];
  const char* card = U_CHART_GENERIC_pcChartCardName(u32DeviceNum);
  std::snprintf(name, sizeof name, "%.31s", card != nullptr ? card : "");
  log_me("[%d]%s: card type %d, devicenum %u, records %u, card name %s", __LINE__, __func__, static_cast<int>(eCard),
         static_cast<unsigned>(u32DeviceNum), static_cast<unsigned>(list->u32NumRecords), name);
  const std::string root = s_root(u32DeviceNum);
  // The card becomes one group behind those already listed, and all records added below share this
  // number.
  const U32 group = list->u32NumGroups;
  const bool bAerial = eCard == LK_AEROLUX;
  LAYERITEM first = s_cardRecord(name, bAerial ? "AER" : "2D", eCard, (root + "/").c_str(), bAerial ? 5 : 1, bAerial ? 2 : 1);
  first.u32Grouping = group;
  // Without its main record the card gets no group: the return comes before the group count is
  // raised.
  if (!s_bPlace(first, list->u32NumRecords, u32DeviceNum, false)) return;
  if (eCard == LK_SHOALCRAFT_PLUS) {
    char plus[64];
    std::snprintf(plus, sizeof plus, "%s%s", name, "+");
    LAYERITEM aer = s_cardRecord(plus, "AER", eCard, (root + "/aer/").c_str(), 5, 2);
    // The second record shows the name with a "+", but keeps the plain card name as group lake id,
    // so that both records carry the same id.
    U_CHART_GENERIC_vCopyText(aer.cGroupLakeId, sizeof aer.cGroupLakeId, name);
    aer.u32Grouping = group;
    s_bPlace(aer, list->u32NumRecords, u32DeviceNum, false);
  } else if (eCard == LK_NULLMARK) {
    std::vector<CHART_FOLDER_ENTRY> entries;
    // The result is not needed: if the root does not list, entries is empty and the card keeps
    // only its main record. The order does not matter either, as s_bPlace sorts by priority.
    U_CHART_GENERIC_bListFolder(root.c_str(), false, &entries);
    for (const CHART_FOLDER_ENTRY& e : entries) {
      if (s_bIs(e.name, "shoalcft") || !s_bIsFolder(root + "/" + e.name + "/shoalcft")) continue;
      const std::string path = root + "/" + e.name + "/";
      if (path.size() >= LAYER_PATH_BYTES) {
        log_me("[%d]%s: layer folder %s does not fit a record, skipped", __LINE__, __func__, path.c_str());
        continue;
      }
      // The folder name serves as the layer type and also picks the priority; a name missing from
      // the table gets 10000.
      LAYERITEM r = s_cardRecord(name, e.name.c_str(), eCard, path.c_str(),
                                 static_cast<S32>(U_CHART_GENERIC_u32JQPriority(e.name.c_str())), 1);
      r.u32Grouping = group;
      s_bPlace(r, list->u32NumRecords, u32DeviceNum, true);
    }
  }
  list->u32NumGroups = group + 1;
  if (list->u32NumRecords > 0) list->bIsLoaded = TRUE;
  s_vLogRecords();
}

void U_CHART_GENERIC_vFindClosestLake(U32* u32BaseLayer, S32* s32OverlayLayer) {
  // The defaults, record 0 and no overlay (-1), are written out before the first early return, so
  // the caller gets them when the list is empty or the position is not available.
  U32 base = 0;
  S32 overlay = -1;
  *u32BaseLayer = base;
  *s32OverlayLayer = overlay;
  const LAYERLIST* list = U_CHART_GENERIC_pLayerList();
  if (!list->bIsLoaded || list->u32NumRecords == 0) return;
  S32 nLat = 0, nLon = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &nLat, &bLat, nullptr) || !bLat ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &nLon, &bLon, nullptr) || !bLon) {
    return;
  }
  // The point takes longitude first, then latitude.
  POINT boat{nLon, nLat};
  auto distance = [&boat](const LAYERITEM& r) {
    POSITION pos{r.dLat, r.dLon};
    POINT p{};
    // A lake whose position does not convert gets a huge distance, so it loses to one that does.
    if (nv_DegrToMeter(&pos, &p) != 0x80000000u) return 1e30f;
    return T_NAV_fDistanceBetweenPoints(&boat, &p);
  };
  const U32 n = list->u32NumRecords;
  float best = distance(list->pRecord[U_CHART_GENERIC_u32FirstLayerOfType(LK_MAPWRIGHT)]);
  U32 bestGroup = list->pRecord[0].u32Grouping;
  U32 from = 0;
  // Group 0 is the starting candidate, so the comparison begins with group 1.
  for (U32 g = 1; g < list->u32NumGroups; g++) {
    U32 i = from;
    while (i < n && !(list->pRecord[i].u32Grouping == g && list->pRecord[i].eCardType == LK_MAPWRIGHT)) i++;
    if (i == n) continue;
    // The next search starts from this record instead of the top. That relies on the groups
    // standing in rising order in the list.
    from = i;
    const float d = distance(list->pRecord[i]);
    // Only a smaller distance replaces the best, so a tie keeps the lower group: with 900, 400 and
    // 400 for groups 0, 1 and 2, group 1 wins.
    if (d < best) {
      best = d;
      base = i;
      bestGroup = g;
    }
  }
  for (U32 i = base; i < n && list->pRecord[i].u32Grouping == bestGroup; i++) {
    // Compares three characters only, so text after "AER", such as a line end, does not matter. If
    // the group has several such layers, the last one is taken.
    if (std::strncmp(list->pRecord[i].cLayerType, "AER", 3) == 0) overlay = static_cast<S32>(i);
  }
  if (overlay >= 0) {
    // The two change places: the "AER" layer becomes the base and the lake's first layer the
    // overlay. With the lake at record 4 and "AER" at 6, the result is base 6 and overlay 4.
    const U32 first = base;
    base = static_cast<U32>(overlay);
    overlay = static_cast<S32>(first);
  }
  *u32BaseLayer = base;
  *s32OverlayLayer = overlay;
}
