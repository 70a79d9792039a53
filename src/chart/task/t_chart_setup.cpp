// Chart card detection and chart set-up.
#include "chart/task/t_chart_setup.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "board/host/hostfs.h"
#include "chart/task/t_chart.h"
#include "chart/task/t_chart_cards.h"
#include "chart/render/t_chart_images.h"
#include "chart/task/t_chart_readb.h"
#include "chart/chart_seams.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/render/t_chart_detailed.h"
#include "core/store/fs_utils.h"
#include "core/store/h_database.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"

namespace {

// Filled afresh by T_CHART_READB_nInitCharts on every set-up attempt. Only the first s_nNumCharts
// entries count; once the set-up gives up, each entry gets chart id -1, which s_vSetupChart skips.
CHARTCONFIG2 s_sChartList[CHART_MAX_CHARTS];

struct CHART_LANGUAGE {
  // Passed to ch2_SetLanguage to pick the chart's texts.
  const char* pcCode;
  // Passed to bp_SetLanguage. Its numbering is separate from the table index: index 5 is "DE" with
  // ports language 4.
  S32 s32Ports;
};
// By user-interface language 1..14; every other language: "EN" and ports language 1.
const CHART_LANGUAGE s_asLanguages[] = {
    {"EN", 1}, {"DA", 1}, {"NL", 1}, {"FI", 1}, {"FR", 3}, {"DE", 4}, {"EL", 1}, {"HU", 1},
    {"IT", 2}, {"NO", 1}, {"PL", 1}, {"PT", 1}, {"ES", 5}, {"SV", 1}, {"CS", 1},
};

// True for a directory as well as a file, which the "vendor/charts" test relies on.
bool s_bExists(const char* path) { return FS_GetFileAttributes(path) != FS_ATTR_MISSING; }

// Slot 1 with "vendor/charts" gives "/mnt/mmc1/vendor/charts". A result longer than the buffer is
// cut off at size.
void s_vSlotPath(char* out, size_t size, U32 slot, const char* rest) {
  std::snprintf(out, size, "/mnt/mmc%u/%s", static_cast<unsigned>(slot), rest);
}

// The edition name at the start of a line of the card info file, without regard to case.
bool s_bLineStartsWith(const char* path, U32 line, const char* edition) {
  FILE* f = HOSTFS_fopen(path, "rbe");
  // A file that cannot be opened counts as no match, so the examination goes on to its next test.
  if (f == nullptr) return false;
  char text[256];
  // Only as many characters as the edition name has are compared, so a version or other text may
  // follow the name on the line.
  const bool b = U_CHART_GENERIC_bReadLine(f, line, text, sizeof text) &&
                 strncasecmp(text, edition, std::strlen(edition)) == 0;
  std::fclose(f);
  return b;
}

// The tests that type one slot, in order; the first that decides sets the type, else the slot
// keeps its value.
S32 s_eExamine(U32 slot, S32 eCurrent) {
  char path[96];
  s_vSlotPath(path, sizeof path, slot, "vendor/charts");
  // This test comes first, so a card with both vendor charts and Shoalcft files is typed as a
  // vendor card.
  if (s_bExists(path)) return LK_VENDOR;
  s_vSlotPath(path, sizeof path, slot, "Shoalcft/setup.bin");
  // All later tests need this file. Without it the slot keeps its value, which is LK_UNKNOWN or
  // LK_VENDOR because the caller examines only slots of those two types.
  if (!s_bExists(path)) return eCurrent;
  char prefix[3];
  // The two prefix characters are part of the info file's name: 'a' and 'b' in slot 0 give
  // "/mnt/mmc0/Shoalcft/abinfo.txt". Without a prefix the edition test is skipped and the slot can
  // still match a later one.
  if (U_CHART_GENERIC_pGetPrefix(slot, prefix)) {
    char info[96];
    std::snprintf(info, sizeof info, "/mnt/mmc%u/Shoalcft/%c%cminfo.txt", static_cast<unsigned>(slot), prefix[0],
                  prefix[1]);
    if (s_bLineStartsWith(info, 2, "Aerolux") || s_bLineStartsWith(info, 6, "Ferrowind Flats 1")) return LK_AEROLUX;
  }
  s_vSlotPath(path, sizeof path, slot, "lakes/lakelist.txt");
  // A lake list ends the examination either way: with its companion file the card is
  // LK_BITEPLANNER, otherwise the slot keeps its value and the tests below are not reached.
  if (s_bExists(path)) {
    s_vSlotPath(path, sizeof path, slot, "lakes/qsyvbp.bin");
    return s_bExists(path) ? LK_BITEPLANNER : eCurrent;
  }
  s_vSlotPath(path, sizeof path, slot, "Shoalcft/zrgrddef.bin");
  if (s_bExists(path)) {
    log_me("[%d]%s: %s exists in slot %d\n", __LINE__, __func__, path, static_cast<int>(slot));
    return LK_NULLMARK;
  }
  s_vSlotPath(path, sizeof path, slot, "aer/Shoalcft");
  // The attributes must equal the directory value exactly; a plain file of this name leaves the
  // card at LK_SHOALCRAFT.
  return FS_GetFileAttributes(path) == FS_ATTR_DIRECTORY ? LK_SHOALCRAFT_PLUS : LK_SHOALCRAFT;
}

// The array reference accepts only ids of four characters plus the terminator. A caller that must
// tell a stored 0 from an item without a valid value passes pbValid.
U32 s_u32Item(const char (&id)[5], bool* pbValid = nullptr) {
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  const bool bHave = H_DATABASE_bFetchU32(FCID(id), &v, &bValid, nullptr) && bValid;
  if (pbValid != nullptr) *pbValid = bHave;
  return v;
}

void s_vWriteU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
// The signed form is needed for items that carry -1, such as an absent overlay or an LK_UNKNOWN
// slot.
void s_vWriteS32(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
}

// A saved layer record: index, card type and cache id match the layer list.
bool s_bSavedLayer(const char (&indexId)[5], const char (&typeId)[5], const char (&cacheId)[5], U32 nRecords,
                   S32* ps32Index, const char* label, const char* cacheLabel) {
  S32 index = -1, type = -1;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchS32(FCID(indexId), &index, &bValid, nullptr) || !bValid) return false;
  log_me("[%d]%s: saved %s index = %d", __LINE__, __func__, label, static_cast<int>(index));
  // The range is checked before the index is used for any lookup, because the layer list may now
  // be shorter than when the choice was saved.
  if (index < 0 || static_cast<U32>(index) >= nRecords) return false;
  H_DATABASE_bFetchS32(FCID(typeId), &type, nullptr, nullptr);
  log_me("[%d]%s: saved %s card type = %d", __LINE__, __func__, label, static_cast<int>(type));
  // The same index can belong to another card's layer after a card change, so the card type must
  // agree, and then the cache id as well.
  if (U_CHART_GENERIC_eGetCardTypeFromIndex(static_cast<U32>(index)) != type) return false;
  void* saved = nullptr;
  bValid = FALSE;
  if (!H_DATABASE_bFetchVoidPointer(FCID(cacheId), &saved, &bValid, nullptr) || !bValid || saved == nullptr) return false;
  const char* record = U_CHART_GENERIC_pGetChartCacheID(static_cast<U32>(index));
  log_me("[%d]%s: saved %s cache ID %.8s", __LINE__, __func__, cacheLabel, static_cast<const char*>(saved));
  // Only the first 8 characters of the cache ids are compared. The caller's index is written after
  // this last test, so a failed match leaves it untouched.
  if (record == nullptr || std::strncmp(record, static_cast<const char*>(saved), 8) != 0) return false;
  *ps32Index = index;
  return true;
}

// Publishes the overlays of both panes after a saved or automatic choice.
void s_vPublishOverlays(void) {
  // Any negative index is brought to exactly -1, so the global, the layer item and the group item
  // agree on "no overlay".
  if (s_s32OverlayLayerIndex < 0) {
    s_s32OverlayLayerIndex = -1;
    s_pOverlayCacheID = nullptr;
    s_vWriteS32("CLGO", -1);
  } else {
    s_pOverlayCacheID = U_CHART_GENERIC_pGetChartCacheID(static_cast<U32>(s_s32OverlayLayerIndex));
    s_vWriteS32("CLGO", static_cast<S32>(U_CHART_GENERIC_u32GetGroupingOfIndex(static_cast<U32>(s_s32OverlayLayerIndex))));
  }
  s_vWriteS32("CLMO", s_s32OverlayLayerIndex);
  if (s_s32OverlayLayerIndexR < 0) {
    s_s32OverlayLayerIndexR = -1;
    s_pOverlayCacheIDR = nullptr;
    s_vWriteS32("CLGR", -1);
  } else {
    s_pOverlayCacheIDR = U_CHART_GENERIC_pGetChartCacheID(static_cast<U32>(s_s32OverlayLayerIndexR));
    s_vWriteS32("CLGR", static_cast<S32>(U_CHART_GENERIC_u32GetGroupingOfIndex(static_cast<U32>(s_s32OverlayLayerIndexR))));
  }
  s_vWriteS32("CLRO", s_s32OverlayLayerIndexR);
}

// The closest lake picks base and overlay of both panes (chart-select cards).
void s_vClosestLake(void) {
  // The current choice goes in through local copies and the result comes back in them; both panes
  // then receive the same base and overlay.
  U32 base = s_u32BaseLayerIndex;
  S32 overlay = s_s32OverlayLayerIndex;
  U_CHART_GENERIC_vFindClosestLake(&base, &overlay);
  s_u32BaseLayerIndex = s_u32BaseLayerIndexR = base;
  s_s32OverlayLayerIndex = s_s32OverlayLayerIndexR = overlay;
  T_CHART_vSetSatelliteLayer(base, overlay, FALSE);
  T_CHART_vSetSatelliteLayer(base, overlay, TRUE);
}

// Step 4: the lake-chart source.
void s_vLakeChartSource(bool bSaved) {
  if (s_Mapwright.load() != CHART_SELECT_AUTO) {
    U_CHART_GENERIC_vChartCardClose();
    T_CHART_vResetLayerIndices();
    log_me("VOD VOD - 3. Close SF Instance\n");
    // A manual choice names a vendor card, the internal chart or the base map, never a lake
    // card: opening the lake-chart source again would put the lake card's picture in its place
    // (the render draws one source, and the final step keeps a lake source that is open).
    return;
  }
  const S32 t0 = s_eSlotType[0], t1 = s_eSlotType[1];
  // Only types above LK_VENDOR (0) are lake-chart cards. An unknown slot (-1) or a vendor card
  // does not take part, and with none in either slot no source is opened.
  const bool b0 = t0 > 0, b1 = t1 > 0;
  if (!b0 && !b1) return;
  const U32 nRecords = U_CHART_GENERIC_u32NumOfRecords();
  bool bAuto = false;
  if (b0 && b1) {
    bool bValid = false;
    s_u32Item("CLMB", &bValid);
    if (!bValid) {
      log_me("[%d]%s: CLMB to 0", __LINE__, __func__);
      s_vWriteU32("CLMB", 0);
      s_vWriteU32("CLGB", 0);
    }
    // The numeric order of LK_MAP_CARD_TYPE serves as the ranking: LK_SHOALCRAFT (4) beside
    // LK_BITEPLANNER (5) gives 5. Renumbering the enum would change which card wins.
    const S32 t = t0 > t1 ? t0 : t1;
    // A restored choice takes precedence over every automatic one.
    if (!bSaved) {
      if (t == LK_MAPWRIGHT && U_CHART_GENERIC_u32NumOfLakeGroups() > 0) {
        s_vClosestLake();
        bAuto = true;
      } else if (t0 != t1) {
        // The larger type decides; equal types keep the current base.
        const U32 first = U_CHART_GENERIC_u32FirstLayerOfType(t);
        s_u32BaseLayerIndex = s_u32BaseLayerIndexR = first;
        // On this card type the first layer is the overlay and the one after it the base: with
        // first = 4 the overlay is 4 and the base 5.
        if (t == LK_SHOALCRAFT_PLUS) {
          s_s32OverlayLayerIndex = static_cast<S32>(first);
          s_u32BaseLayerIndex = s_u32BaseLayerIndexR = first + 1;
          s_pOverlayCacheID = U_CHART_GENERIC_pGetChartCacheID(first);
          // bAuto stays false on this path, so s_vPublishOverlays does not run and the overlay
          // items have to be written here.
          s_vWriteS32("CLMO", s_s32OverlayLayerIndex);
          s_vWriteS32("CLGO", static_cast<S32>(U_CHART_GENERIC_u32GetGroupingOfIndex(first)));
          T_CHART_vSetSatelliteLayer(s_u32BaseLayerIndex, s_s32OverlayLayerIndex, FALSE);
        }
      }
    }
    log_me("[%d]%s: call U_CHART_GENERIC_vChartCardOpen(%d)", __LINE__, __func__, static_cast<int>(s_u32BaseLayerIndex));
    log_me("[%d]%s: update CLMB to %d", __LINE__, __func__, static_cast<int>(s_u32BaseLayerIndex));
  } else {
    const U32 clmb = s_u32Item("CLMB");
    const U32 clmo = s_u32Item("CLMO");
    const U32 clro = s_u32Item("CLRO");
    if (clmb >= nRecords || clmo >= nRecords || clro >= nRecords) T_CHART_vResetLayerIndices();
    if (!bSaved) {
      if ((t0 == LK_MAPWRIGHT || t1 == LK_MAPWRIGHT) && U_CHART_GENERIC_u32NumOfLakeGroups() > 0) {
        s_vClosestLake();
        bAuto = true;
      } else if (t0 == LK_SHOALCRAFT_PLUS || t1 == LK_SHOALCRAFT_PLUS) {
        // With a single lake card its layers begin at record 0, so the same overlay-then-base
        // order gives overlay 0 and base 1.
        s_u32BaseLayerIndex = s_u32BaseLayerIndexR = 1;
        s_s32OverlayLayerIndex = 0;
        T_CHART_vSetSatelliteLayer(1, 0, FALSE);
        bAuto = true;
      }
    }
    log_me("[%d]%s: call U_CHART_GENERIC_vChartCardOpen(%d), bAutoSelected %d", __LINE__, __func__,
           static_cast<int>(s_u32BaseLayerIndex), bAuto ? 1 : 0);
  }
  // Both branches meet here, so the base items name the layer that is opened next, whether it was
  // restored, chosen or left as it was.
  s_vWriteU32("CLMB", s_u32BaseLayerIndex);
  s_vWriteU32("CLGB", U_CHART_GENERIC_u32GetGroupingOfIndex(s_u32BaseLayerIndex));
  U_CHART_GENERIC_vChartCardOpen(s_u32BaseLayerIndex, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
  s_pBaseCacheID = s_pBaseCacheIDR = U_CHART_GENERIC_pGetChartCacheID(s_u32BaseLayerIndex);
  // With neither a restored nor an automatic choice, the overlay items are not rewritten here.
  if (bSaved || bAuto) s_vPublishOverlays();
}

// Step 3: the saved layer choice (TRUE when the saved base was restored).
bool s_bRestoreSavedLayers(void) {
  const U32 nRecords = U_CHART_GENERIC_u32NumOfRecords();
  if (nRecords == 0) return false;
  log_me("[%d]%s: DONE, U_CHART_GENERIC_u32NumOfRecords %d", __LINE__, __func__, static_cast<int>(nRecords));
  S32 base = -1;
  // The base decides whether anything is restored: if it no longer matches, the saved overlays are
  // not looked at and the automatic choice applies.
  if (!s_bSavedLayer("SCB1", "SCB2", "SCB3", nRecords, &base, "base layer", "base layer")) return false;
  s_u32BaseLayerIndex = s_u32BaseLayerIndexR = static_cast<U32>(base);
  S32 overlay = -1;
  // An overlay that fails its match becomes -1 on its own, without giving up the base or the other
  // pane's overlay.
  s_s32OverlayLayerIndex = s_bSavedLayer("SCO1", "SCO2", "SCO3", nRecords, &overlay, "overlay layer", "overlay") ? overlay : -1;
  overlay = -1;
  s_s32OverlayLayerIndexR =
      s_bSavedLayer("SO1R", "SO2R", "SO3R", nRecords, &overlay, "overlay layer (right)", "overlay layer (right)") ? overlay : -1;
  return true;
}

// Drops the pointers only; the blocks they pointed at are not freed here.
void s_vClearTables(void) {
  for (S32 i = 0; i < CHART_MAX_CHARTS; i++) {
    s_MapDirectory[i] = nullptr;
    s_nBestChartScale[i] = nullptr;
    s_pResourceContext[i] = nullptr;
    g_pBluePagesTable[i] = nullptr;
    g_pBluePagesTable2[i] = nullptr;
    s_bChartDeviceIsRemovable[i] = FALSE;
    s_eMapwrightFileType[i] = CHART_SELECT_AUTO;
  }
}

// A ports table carved, reset and pointed at its data; null (logged) when the pool refuses it.
// Kind 2: the ports data inside a chart at its blue-pages address; kind 3: a separate ports
// file, whose directory follows its prefix at byte 0.
void* s_pPortsTable(SINT nKind, UINT32 u32Address, SINT nReadFrom, S32 s32PortsLanguage) {
  void* raw = T_CHART_pvMalloc(T_CHART_SETUP_PORTS_TABLE_BYTES);
  if (raw == nullptr) {
    log_me("[%d]%s: no room for the ports table of chart %d", __LINE__, __func__, static_cast<int>(nReadFrom));
    return nullptr;
  }
  // Rounds the address up to the table's alignment. With alignment 8, 0x1004 + 7 = 0x100B, and
  // masking the low three bits gives 0x1008. The spare bytes in T_CHART_SETUP_PORTS_TABLE_BYTES
  // cover the shift.
  const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(raw) + alignof(BPTABLE) - 1) & ~(alignof(BPTABLE) - 1);
  auto* table = reinterpret_cast<BPTABLE*>(at);
  std::memset(table, 0, sizeof *table);
  bp_ResetBPTable(table);
  if (nKind == 2) table->sAddressBlock = BP_ADDRESSBLOCK{0xFFFFFFFFu, 0xFFFFFFFFu};
  bp_SetBluePagesStatus(table, nKind, u32Address);
  // nReadFrom is the chart itself for kind 2 and the id of the separate ports file for kind 3.
  bp_ReadBPTableAddr(table, nReadFrom);
  // 0x80000000 is the result that counts as success here; after any other, ports language 1 is
  // selected, the one that goes with "EN".
  if (bp_SetLanguage(table, s32PortsLanguage) != 0x80000000u) bp_SetLanguage(table, 1);
  return table;
}

// Step 6 for one chart list entry.
void s_vSetupChart(const CHARTCONFIG2& entry, const char* pcLanguage, S32 s32PortsLanguage) {
  const SINT c = entry.iChartId;
  // The id indexes every per-chart table, so an entry marked -1 or beyond the tables is left out
  // before anything is touched.
  if (c < 0 || c >= CHART_MAX_CHARTS) return;
  // The entries are cleared first, so a chart whose memory or data is missing ends with null
  // rather than a pointer from an earlier set-up.
  s_pResourceContext[c] = nullptr;
  g_pBluePagesTable[c] = g_pBluePagesTable2[c] = nullptr;
  s_nBestChartScale[c] = nullptr;
  auto* resources = static_cast<RESOURCECONTEXT2*>(T_CHART_pvMalloc(sizeof(RESOURCECONTEXT2)));
  // Running out of room for the texts costs only the texts; ports tables, scales and the removable
  // flag are still set.
  if (resources == nullptr) {
    log_me("[%d]%s: no room for the texts of chart %d", __LINE__, __func__, static_cast<int>(c));
  } else {
    std::memset(resources, 0, sizeof(RESOURCECONTEXT2));
    resources->iChartDeviceId = c;
    resources->usCurrentlySelectedLanguage = 0;
    s_pResourceContext[c] = resources;
    SINT count = 0;
    if (ch2_LoadLanguageDirectory(c, resources, &count) >= 0x10000000u) {
      // Results below 0x10000000 count as failures. "LL" is tried first, then the user's language,
      // then "EN"; the first success ends the chain, because && stops at it.
      if (ch2_SetLanguage(reinterpret_cast<const UCHAR*>("LL"), resources) < 0x10000000u &&
          ch2_SetLanguage(reinterpret_cast<const UCHAR*>(pcLanguage), resources) < 0x10000000u) {
        ch2_SetLanguage(reinterpret_cast<const UCHAR*>("EN"), resources);
      }
      ch2_LoadTextResourceTable(resources);
    }
  }
  // Ports tables are made only for NV2 files. One chart can get both: the separate file's in
  // g_pBluePagesTable2 and its own in g_pBluePagesTable.
  if (U_CHART_CACHE_eGetChartFileType(c) == CHART_FILETYPE_NV2) {
    const S32 bp2 = U_CHART_CACHE_s32GetBP2ChartId(c);
    if (bp2 != -1) g_pBluePagesTable2[c] = s_pPortsTable(3, 0, bp2, s32PortsLanguage);
    BLUEPAGESCONTEXT2 pages{};
    UINT32 address = 0;
    // Only a chart with a blue-pages record and an address in it has ports data (the
    // conditions "no blue pages" and "no more tables" are not errors, but there is none).
    if (ch2_LoadBluePagesDirectory(c, &pages) == ENG_SUCCESS && ch2_GetBluePagesAddress(&pages, &address, 1) == ENG_SUCCESS) {
      g_pBluePagesTable[c] = s_pPortsTable(2, address, c, s32PortsLanguage);
    }
  }
  const MAPDIRECTORY2* dir = s_MapDirectory[c];
  if (dir != nullptr && dir->iNumOfMaps > 0) {
    // One entry per map, in the order of the directory's map headers, so a map number indexes
    // both.
    auto* best = static_cast<SINT*>(T_CHART_pvMalloc(static_cast<U32>(dir->iNumOfMaps) * sizeof(SINT)));
    if (best == nullptr) {
      log_me("[%d]%s: no room for the scales of chart %d", __LINE__, __func__, static_cast<int>(c));
    } else {
      for (SINT j = 0; j < dir->iNumOfMaps; j++) best[j] = T_CHART_s32BestScale(&dir->sMapHeader[j]);
      s_nBestChartScale[c] = best;
    }
  }
  s_bChartDeviceIsRemovable[c] = entry.bDeviceIsRemovable ? TRUE : FALSE;
  s_eMapwrightFileType[c] = static_cast<CHART_SELECT_FILE_TYPE>(entry.ucMapwrightFileType);
}

// After a read escape: everything the set-up built is given back.
void s_vAfterEscape(void) {
  // T_CHART_vSetupCharts does not run s_vLakeChartSource again after this, so later attempts go on
  // with the lake source closed and the layer indices reset.
  U_CHART_CACHE_vCloseAllChartFiles();
  s_vClearTables();
  s_nNumCharts.store(0);
  U_CHART_GENERIC_vChartCardClose();
  T_CHART_vResetLayerIndices();
  T_CHART_vRestoreImageBuffer();
}

}  // namespace

// Index 14 is the last table entry, so 5 gives "DE" with ports language 4, while 0 or 15 gives
// "EN" with 1. ps32PortsLanguage may be null.
const char* T_CHART_pcChartLanguage(U32 nLanguage, S32* ps32PortsLanguage) {
  const CHART_LANGUAGE& l = nLanguage >= 1 && nLanguage <= 14 ? s_asLanguages[nLanguage] : s_asLanguages[0];
  if (ps32PortsLanguage != nullptr) *ps32PortsLanguage = l.s32Ports;
  return l.pcCode;
}

S32 T_CHART_s32BestScale(const MAPHEADER2* pHeader) {
  // The second factor is 1 / ln 2, which turns the natural logarithm into base 2. A field of
  // 1,000,000 gives about 269.9 and so 8.08, which rounds to step 8.
  const double l = std::log(static_cast<double>(pHeader->fMinField) * 0.00026993904776301513) * 1.4426950420544162;
  // A card's field value that is not positive has no scale: the finest step.
  const S64 step = std::isfinite(l) ? static_cast<S64>(std::lrint(std::max(-64.0, std::min(64.0, l)))) : 0;
  // The sum is formed in 64 bits and then limited to 0..32. Step 8 with iMaxOvz 2 gives 8 + 2 + 15
  // = 25.
  const S64 best = step + pHeader->sEnvLim.iMaxOvz + 15;
  return static_cast<S32>(best < 0 ? 0 : best > 32 ? 32 : best);
}

// Points at the live list, not a copy; the next set-up overwrites it.
const CHARTCONFIG2* T_CHART_pChartList(void) { return s_sChartList; }

void T_CHART_vEstablishChartTypesInSlots(BOOLEAN bForce) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("CLMR"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  CHART_SEAM(T_NAV_EDIT_vResetState)();
  const BOOLEAN bIn[2] = {s_bSlotLeftInserted, s_bSlotRightInserted};
  for (U32 slot = 0; slot < 2; slot++) {
    // Forgets a type when forced or when the card has gone. A lake-card type is otherwise kept
    // without another look at the card.
    if (bForce || (s_eSlotType[slot] >= 0 && !bIn[slot])) s_eSlotType[slot] = LK_UNKNOWN;
    // A slot without a card is not examined: its files may still be visible until the card
    // task has unmounted it.
    if (bIn[slot] && (s_eSlotType[slot] == LK_UNKNOWN || s_eSlotType[slot] == LK_VENDOR)) {
      s_eSlotType[slot] = s_eExamine(slot, s_eSlotType[slot]);
    }
  }
  log_me("[%d]%s: update CSL0 %d, CSL1 %d", __LINE__, __func__, static_cast<int>(s_eSlotType[0]),
         static_cast<int>(s_eSlotType[1]));
  s_vWriteS32("CSL0", s_eSlotType[0]);
  s_vWriteS32("CSL1", s_eSlotType[1]);
  // Written after both slot types, so whoever sees the flag finds the new types in place.
  // T_CHART_vSetupCharts waits for it to be cleared again.
  H_DATABASE_bUpdateEverythingBoolean(FCID("CSLR"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

void T_CHART_vSetupCharts(U32 nLanguage) {
  S32 s32Ports = 1;
  const char* pcLanguage = T_CHART_pcChartLanguage(nLanguage, &s32Ports);
  // The navigation task rebuilds the layer list and clears "CSLR"; one that does not answer
  // holds the set-up at most 5,000 ms.
  const U32 u32Start = static_cast<U32>(CHART_SEAM(L_CLOCK_qwGetTimeInMillis)());
  for (;;) {
    BOOLEAN bRescan = FALSE;
    // An item that cannot be fetched ends the wait just like a cleared one.
    if (!H_DATABASE_bFetchBoolean(FCID("CSLR"), &bRescan, nullptr, nullptr) || !bRescan) break;
    // The unsigned difference stays right when the 32-bit clock wraps: from 0xFFFFFF00 to
    // 0x00000100 is 0x200, or 512 ms.
    if (static_cast<U32>(CHART_SEAM(L_CLOCK_qwGetTimeInMillis)()) - u32Start >= T_CHART_SETUP_CSLR_WAIT_MS) {
      log_me("[%d]%s: CSLR still set", __LINE__, __func__);
      break;
    }
    CHART_SEAM(L_CLOCK_Sleep)(2);
  }
  // Must follow the wait, since saved indices are checked against the rebuilt layer list.
  const bool bSaved = s_bRestoreSavedLayers();
  s_vLakeChartSource(bSaved);

  // Cleared once, before the loop: exclusions add up over the restarts of this set-up but do not
  // carry over from the previous one.
  T_CHART_READB_vClearExcluded();
  S32 nRestarts = 0;
  for (;;) {
    const S32 n = T_CHART_READB_nInitCharts(s_sChartList, s_MapDirectory);
    s_nNumCharts.store(n);
    T_CHART_vRegisterMapwrightMenuItem();
    H_DATABASE_bUpdateEverythingBoolean(FCID("IPEN"), U_CHART_CACHE_bSetupRederudiCharts(), P_NORMAL, D_UNKNOWN,
                                        nullptr, DB_NEVER_EXPIRES);
    (void)U_CHART_CACHE_pJumpBuffer();
    // A read error in the engine leaves s_vSetupChart as an exception, which abandons the whole
    // pass over the charts, not just the one being set up.
    try {
      for (S32 i = 0; i < n; i++) s_vSetupChart(s_sChartList[i], pcLanguage, s32Ports);
      break;
    } catch (const CH2_READ_ESCAPE& e) {
      // The path is taken before s_vAfterEscape, which closes the chart files.
      const std::string path = T_CHART_READB_PathOfChart(e.iChartId);
      s_vAfterEscape();
      // The first attempt may be followed by three restarts; the fourth escape ends the set-up
      // with no charts.
      if (++nRestarts > T_CHART_SETUP_MAX_RESTARTS) {
        log_me("[%d]%s: charts given up after %d read errors", __LINE__, __func__, static_cast<int>(nRestarts));
        for (S32 i = 0; i < CHART_MAX_CHARTS; i++) s_sChartList[i] = CHARTCONFIG2{-1, FALSE, 0};
        break;
      }
      // The file that escaped is left out of the next attempt, so a damaged chart cannot hold
      // the set-up for ever.
      if (!path.empty()) {
        // An escape without a known path excludes nothing, and the restart limit alone then ends
        // the loop.
        log_me("[%d]%s: chart %s dropped after read error", __LINE__, __func__, path.c_str());
        T_CHART_READB_vExcludeFile(path);
      }
    }
  }

  const U32 mapwright = s_Mapwright.load();
  // The base map opens when it was chosen and its data is there, or in automatic mode when neither
  // a lake source nor a vendor chart on a card is in use. Otherwise the vendor source is set,
  // unless a lake source is open.
  if ((U_CHART_GENERIC_bHasRavickData() && mapwright == CHART_SELECT_RAVICK_BASEMAP) ||
      (mapwright == CHART_SELECT_AUTO && !U_CHART_GENERIC_bIsChartShoalcraft() &&
       !T_CHART_READB_bHasVendorChartFromSdCard())) {
    U_CHART_GENERIC_vChartCardOpenRavick(s_u32BaseLayerIndex);
  } else if (!U_CHART_GENERIC_bIsChartShoalcraft()) {
    U_CHART_GENERIC_vSetChartSourceVendor();
  }
  // Signalled on every way out of the loop, also when the charts were given up, and only once the
  // chart source is decided.
  CHART_SEAM(L_SEMA_Signal)(SEMA_CHART3D_SETUP);
}

void T_DEVELOPMENT_vMain(void) { L_TASK_Terminate(TASK_DEVELOPMENTTASK); }
