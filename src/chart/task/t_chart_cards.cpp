// Chart layer choice, card changes, the base-map update and the map source selector.
#include "ui/menu/menu_texts.h"
#include "chart/task/t_chart_cards.h"

#include <cstring>
#include <mutex>
#include <strings.h>

#include "chart/task/t_chart.h"
#include "chart/render/t_chart_images.h"
#include "chart/task/t_chart_readb.h"
#include "chart/chart_seams.h"
#include "chart/task/t_chart_setup.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/render/t_chart_detailed.h"
#include "core/gen/service_tables.h"
#include "core/service/l_clock.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"

namespace {

// One text per database language; the menu registration below takes these tables as a whole, not a
// single translated string.
typedef const char* const TEXT_TABLE[DB_LANGUAGE_COUNT];
TEXT_TABLE Map_Source = U_WSTRING_ENGLISH_TEXTS("Map Source");
TEXT_TABLE Auto = U_WSTRING_ENGLISH_TEXTS("Auto");
TEXT_TABLE Corvale = U_WSTRING_ENGLISH_TEXTS("Corvale");
TEXT_TABLE Velmap = U_WSTRING_ENGLISH_TEXTS("Velmap");
TEXT_TABLE Left_Chart_Card = U_WSTRING_ENGLISH_TEXTS("Left Chart Card");
TEXT_TABLE Left_FishNChip_Card = U_WSTRING_ENGLISH_TEXTS("Left FishN'Chip Card");
TEXT_TABLE Right_Chart_Card = U_WSTRING_ENGLISH_TEXTS("Right Chart Card");
TEXT_TABLE Right_FishNChip_Card = U_WSTRING_ENGLISH_TEXTS("Right FishN'Chip Card");
TEXT_TABLE Skerrymoor_Basemap = U_WSTRING_ENGLISH_TEXTS("Skerrymoor Basemap");
TEXT_TABLE Card_Not_Found = U_WSTRING_ENGLISH_TEXTS("Selected Chart Card not found. Switching to Auto Chart Select.");

// Part number that is accepted for a base-map offer while the current part number reads 0; with a
// nonzero current part number the card's part has to equal it instead.
constexpr U32 BASE_MAP_PART_WITHOUT_CURRENT = 590703;
// Indexed by the zero-based slot: 0 for CSD0, 1 for CSD1.
const char* const s_apcMount[2] = {"/mnt/mmc0", "/mnt/mmc1"};
const char* const s_pcInternal = "/usr/tolvin";

// One-based slot of the card whose base map was last offered: 0 means no offer stands, 1 or 2
// selects s_apcMount[value - 1] when the update runs.
U8 s_u8BaseMapSlot = 0;
// Set by T_CHART_vOfferBaseMapUpdate so that the insertion handled next does not put up the same
// dialog again; each card change clears it at its end.
BOOLEAN s_bBasemapUpdatePopuped = FALSE;

// Types of 0 or below count as no card; one slot above 0 is enough.
bool s_bTypesPresent(void) { return s_eSlotType[0] > 0 || s_eSlotType[1] > 0; }

U32 s_u32Language(void) { return static_cast<U32>(nCurrentLanguage()); }

// A chosen layer proved unusable: the card types again from the cards, and a full reload.
void s_vReestablish(void) {
  if (!s_bTypesPresent()) return;
  T_CHART_vEstablishChartTypesInSlots(TRUE);
  T_CHART_vReloadCharts(s_u32Language());
}

// Stores one layer choice under three items: index, card type and cache id. The template-like
// four-letter ids are passed as char[5] references because FCID needs the literal's characters and
// its terminator.
void s_vWriteSaved(const char (&indexId)[5], const char (&typeId)[5], const char (&cacheId)[5], S32 s32Index,
                   char* pcCacheId) {
  // A negative index means no layer, so its type is stored as -1 without asking for a record.
  const S32 eType = s32Index >= 0 ? U_CHART_GENERIC_eGetCardTypeFromIndex(static_cast<U32>(s32Index)) : -1;
  H_DATABASE_bUpdateEverythingS32(FCID(indexId), s32Index, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID(typeId), eType, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  // The cache id is written only for card type 3, or cleared to null when the layer is dropped;
  // for other types the item keeps its earlier value, so it has to be read together with the
  // stored type.
  if (eType == 3 || s32Index < 0) {
    H_DATABASE_bUpdateEverythingVoidPointer(FCID(cacheId), s32Index < 0 ? nullptr : pcCacheId, P_NORMAL, D_POINTER,
                                            nullptr, DB_NEVER_EXPIRES);
  }
}

void s_vResetBase(void) {
  H_DATABASE_bUpdateEverythingU32(FCID("CLMB"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CLGB"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Applies a new base layer to both panes. The index is checked against the record count, its path
// is opened and its cache id fetched; if opening or fetching fails, the card types are established
// again and the function leaves before anything is saved or passed on to the satellite layer.
void s_vBaseLayer(U32 u32Index) {
  s_u32BaseLayerIndex = u32Index;
  const U32 n = U_CHART_GENERIC_u32NumOfRecords();
  log_me("[%d]%s: base layer index %d, U_CHART_GENERIC_u32NumOfRecords() = %d", __LINE__, __func__,
         static_cast<int>(u32Index), static_cast<int>(n));
  // With no records, or an index past the last one (index 3 of 3 records), there is nothing to
  // open; the cache id becomes null and the panes are still updated below.
  if (n == 0 || u32Index >= n) {
    s_pBaseCacheID = nullptr;
  } else {
    if (!U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(u32Index, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT)) {
      s_vReestablish();
      return;
    }
    s_pBaseCacheID = U_CHART_GENERIC_pGetChartCacheID(u32Index);
    if (s_pBaseCacheID == nullptr) {
      s_vReestablish();
      return;
    }
    log_me("[%d]%s: base layer index %d, cache ID %.8s", __LINE__, __func__, static_cast<int>(u32Index), s_pBaseCacheID.load());
    // Only a choice marked manual is saved, and the mark is then reset, so a later automatic
    // change does not overwrite the saved choice.
    if (T_CHART_SELECT_bIsManual(Base)) {
      s_vWriteSaved("SCB1", "SCB2", "SCB3", static_cast<S32>(u32Index), s_pBaseCacheID);
      T_CHART_SELECT_vResetManual(Base);
    }
  }
  // The right pane shares the base layer but keeps its own overlay, which is why the satellite
  // layer is set twice with different overlay indices.
  s_u32BaseLayerIndexR = s_u32BaseLayerIndex.load();
  s_pBaseCacheIDR = s_pBaseCacheID.load();
  T_CHART_vSetSatelliteLayer(s_u32BaseLayerIndex, s_s32OverlayLayerIndex, FALSE);
  T_CHART_vSetSatelliteLayer(s_u32BaseLayerIndex, s_s32OverlayLayerIndexR, TRUE);
}

// "CLMO" (main pane) and "CLRO" (right pane).
void s_vOverlayLayer(S32 s32Value, bool bRight) {
  // References select the pane's own atomics, so the rest of the function serves both panes and
  // stores straight into the shared state.
  std::atomic<S32>& overlay = bRight ? s_s32OverlayLayerIndexR : s_s32OverlayLayerIndex;
  std::atomic<char*>& cacheId = bRight ? s_pOverlayCacheIDR : s_pOverlayCacheID;
  const U32 base = bRight ? s_u32BaseLayerIndexR : s_u32BaseLayerIndex;
  const CS_LAYER_TYPE eKind = bRight ? OverlayR : Overlay;
  overlay = s32Value;
  if (!bRight) log_me("[%d]%s: overlay layer index %d", __LINE__, __func__, static_cast<int>(s32Value));
  const U32 n = U_CHART_GENERIC_u32NumOfRecords();
  if (s32Value == -1) {
    if (bRight) log_me("[%d]%s: overlay layer index (evivere) %d", __LINE__, __func__, static_cast<int>(s32Value));
    // Dropping the overlay leaves the base alone on screen, so the base has to be usable: an index
    // outside the records resets the base items to 0, otherwise the base path is opened again.
    if (n == 0 || base >= n) {
      s_vResetBase();
    } else if (!U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(base, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT)) {
      s_vReestablish();
      return;
    }
    cacheId = nullptr;
    if (T_CHART_SELECT_bIsManual(eKind)) {
      log_me("[%d%s: set %s to -1", __LINE__, __func__, bRight ? "SO1R" : "SCO1");
      if (bRight) {
        s_vWriteSaved("SO1R", "SO2R", "SO3R", -1, nullptr);
      } else {
        s_vWriteSaved("SCO1", "SCO2", "SCO3", -1, nullptr);
      }
      T_CHART_SELECT_vResetManual(eKind);
    }
  } else {
    // -1 was handled above, so another negative value, such as -2, gets a null cache id here and
    // takes the same way out as a record without one.
    cacheId = s32Value >= 0 ? U_CHART_GENERIC_pGetChartCacheID(static_cast<U32>(s32Value)) : nullptr;
    if (cacheId == nullptr) {
      // The overlay is set to none before the reload, so that the rejected index does not stay in
      // the shared state.
      overlay = -1;
      s_vReestablish();
      return;
    }
    log_me(bRight ? "[%d]%s: overlay layer index (evivere) %d, cache ID %.8s" : "[%d]%s: overlay layer index %d, cache ID %.8s",
           __LINE__, __func__, static_cast<int>(s32Value), cacheId.load());
    if (T_CHART_SELECT_bIsManual(eKind)) {
      if (bRight) {
        s_vWriteSaved("SO1R", "SO2R", "SO3R", s32Value, cacheId);
      } else {
        s_vWriteSaved("SCO1", "SCO2", "SCO3", s32Value, cacheId);
      }
      // A manual overlay choice also saves the base it lies on, so the stored pair belongs
      // together.
      s_vWriteSaved("SCB1", "SCB2", "SCB3", static_cast<S32>(s_u32BaseLayerIndex), s_pBaseCacheID);
      T_CHART_SELECT_vResetManual(eKind);
    }
  }
  T_CHART_vSetSatelliteLayer(base, overlay, bRight ? TRUE : FALSE);
}

// Open menus are removed before the dialog is set up. The slot is kept one-based for the later
// update, which finds the source mount from it.
void s_vOffer(U8 u8SlotValue, U32 u32Software, U32 u32Version) {
  CHART_SEAM(T_MENU_vRemoveMenus)();
  CHART_SEAM(T_MESSAGEBOX_vSetupUpdateBaseMapDialog)(U_CHART_GENERIC_u32GetRavickDataSoftwareNumber(s_pcInternal), u32Software, u32Version);
  s_u8BaseMapSlot = u8SlotValue;
}

// Handles a card going in or out. The slot flag is set before the card types are established, and
// the types before the reload, since the reload reads them.
void s_vCardChange(U32 u32Slot, BOOLEAN bInserted, BOOLEAN bInRender) {
  BOOLEAN& bFlag = u32Slot == 0 ? s_bSlotLeftInserted : s_bSlotRightInserted;
  if (bInserted) {
    const char* mount = s_apcMount[u32Slot];
    const U32 p = U_CHART_GENERIC_u32GetRavickDataPartNumber(mount);
    const U32 pCur = U_CHART_GENERIC_u32GetCurrentRavickDataPartNumber();
    // The card has to carry the part in use, or the fixed part number when none is in use. With
    // current part 0, a card with 590703 is offered; with another nonzero current part it is not.
    if (((p == pCur && pCur != 0) || (pCur == 0 && p == BASE_MAP_PART_WITHOUT_CURRENT)) && !s_bBasemapUpdatePopuped) {
      s_vOffer(static_cast<U8>(u32Slot + 1), U_CHART_GENERIC_u32GetRavickDataSoftwareNumber(mount), U_CHART_GENERIC_u32GetRavickDataVersionNumber(mount));
    }
    bFlag = TRUE;
  } else {
    bFlag = FALSE;
    if (s_u8BaseMapSlot != 0) {
      CHART_SEAM(T_MESSAGEBOX_vRemoveBaseMapUpdate)();
      s_u8BaseMapSlot = 0;
    }
  }
  T_CHART_vEstablishChartTypesInSlots(FALSE);
  T_CHART_vReloadCharts(s_u32Language());
  // During the chart task's own render the reload above is deferred until that render returns, so
  // the render is asked to stop early.
  if (bInRender) s_bAbortDetailedRender.store(true);
  CHART_SEAM(T_NAV_vRegisterChartDetailMenuItem)();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  s_bBasemapUpdatePopuped = FALSE;
}

// Follows the IBMU item: 0 clears the updating flag, other values set it, and only 2 runs the
// update here. The copy runs synchronously, so the flag stays set until it has finished.
void s_vBaseMapUpdate(U32 u32Value) {
  if (u32Value == 0) {
    s_bUpdatingBaseMap.store(false);
    return;
  }
  s_bUpdatingBaseMap.store(true);
  if (u32Value != 2) return;
  U_CHART_GENERIC_u32InitUpdateMapdata();
  // Without an offered slot there is no source mount, so the copy is skipped; IBMU is still set to
  // 3 and the flag cleared.
  if (s_u8BaseMapSlot == 1 || s_u8BaseMapSlot == 2) U_CHART_GENERIC_u32UpdateRavickEmbeddedData(s_apcMount[s_u8BaseMapSlot - 1]);
  H_DATABASE_bUpdateEverythingU32(FCID("IBMU"), 3, P_NORMAL, D_UNKNOWN, nullptr, 0xFFFFFFFFu);
  s_bUpdatingBaseMap.store(false);
}

// A layer suits contour following when its layer id begins with "ZR" or is "2D".
bool s_bSuitsContours(U32 u32Index) {
  const char* id = U_CHART_GENERIC_pGetLayerID(u32Index);
  return id != nullptr && (strncasecmp(id, "ZR", 2) == 0 || strcasecmp(id, "2D") == 0);
}

}  // namespace

void T_CHART_vHandleChartMaterialItem(FOURCHARID fcid, U32 u32Value, BOOLEAN bDetailedRenderInProgress) {
  if (fcid == FCID("CLMB") || fcid == FCID("CLMO") || fcid == FCID("CLRO")) {
    // The pool is reset before the layer changes, so images drawn with the former layers are not
    // kept for the new ones.
    T_CHART_vResetImagePool();
    if (fcid == FCID("CLMB")) {
      s_vBaseLayer(u32Value);
    } else {
      s_vOverlayLayer(static_cast<S32>(u32Value), fcid == FCID("CLRO"));
    }
  } else if (fcid == FCID("CSD0") || fcid == FCID("CSD1")) {
    // The card state is read from the database instead of taken from the mail's value; it starts
    // as FALSE, so a fetch that delivers nothing is handled as a removal.
    BOOLEAN bIn = FALSE;
    H_DATABASE_bFetchBoolean(fcid, &bIn, nullptr, nullptr);
    s_vCardChange(fcid == FCID("CSD0") ? 0 : 1, bIn, bDetailedRenderInProgress);
  } else if (fcid == FCID("IBMU")) {
    s_vBaseMapUpdate(u32Value);
  }
}

// Offers the base map of a card in slot 1 or 2; other values are ignored. Unlike the insertion
// path it also compares with the internal data, and it sets the flag that holds back a second
// dialog.
void T_CHART_vOfferBaseMapUpdate(U8 u8SlotValue) {
  if (u8SlotValue != 1 && u8SlotValue != 2) return;
  const char* mount = s_apcMount[u8SlotValue - 1];
  const U32 p = U_CHART_GENERIC_u32GetRavickDataPartNumber(mount);
  const U32 v = U_CHART_GENERIC_u32GetRavickDataVersionNumber(mount);
  const U32 s = U_CHART_GENERIC_u32GetRavickDataSoftwareNumber(mount);
  const U32 pCur = U_CHART_GENERIC_u32GetCurrentRavickDataPartNumber();
  const U32 vi = U_CHART_GENERIC_u32GetRavickDataVersionNumber(s_pcInternal);
  const U32 si = U_CHART_GENERIC_u32GetRavickDataSoftwareNumber(s_pcInternal);
  // The card needs a nonzero software number and a matching part, and must differ from the
  // internal data in version or software number. Equal version with a different software number is
  // offered; both equal is not.
  if (s != 0 && (p == pCur || (p == BASE_MAP_PART_WITHOUT_CURRENT && pCur == 0)) && !(v == vi && s == si)) {
    CHART_SEAM(T_MENU_vRemoveMenus)();
    CHART_SEAM(T_MESSAGEBOX_vSetupUpdateBaseMapDialog)(si, s, v);
    s_bBasemapUpdatePopuped = TRUE;
    s_u8BaseMapSlot = u8SlotValue;
  }
}

void T_CHART_vRegisterMapwrightMenuItem(void) {
  const bool b0 = T_CHART_READB_bIsChartCard(0) != FALSE;
  const bool b1 = T_CHART_READB_bIsChartCard(1) != FALSE;
  U32 u32Source = 0;
  H_DATABASE_bFetchU32(FCID("SCSL"), &u32Source, nullptr, nullptr);
  // A stored source is dropped when its card is gone: with no chart card only 0, 1 and 6 remain
  // valid, with only slot 0 filled 4 and 5 are dropped, with only slot 1 filled 2 and 3. For
  // example, 4 with a card only in slot 0 falls back to 0.
  const bool bReset = (!b0 && !b1 && u32Source != 0 && u32Source != 1 && u32Source != 6) ||
                      (b0 && !b1 && (u32Source == 4 || u32Source == 5)) ||
                      (!b0 && b1 && (u32Source == 2 || u32Source == 3));
  if (bReset) {
    H_DATABASE_bUpdateValueU32(FCID("SCSL"), 0, P_NORMAL);
    // The running selection is changed along with the stored item, so both say automatic before
    // the note appears.
    s_Mapwright.store(CHART_SELECT_AUTO);
    CHART_SEAM(T_NAV_vSetNavUINote)(Card_Not_Found, nullptr, FALSE);
  }
  // The menu keeps the row's lists by address for as long as the row stands, so they live here,
  // not on this stack; the chart task and the navigation task (once the tab is there) both
  // register the row, one at a time.
  static std::mutex s_listsMutex;
  static DB_TEXT_TABLE texts[MAX_CHART_SELECTIONS];
  static U32 values[MAX_CHART_SELECTIONS];
  std::lock_guard<std::mutex> lock(s_listsMutex);
  U32 n = 0;
  // Writes text and value at the same position, so the two lists stay parallel. At most seven rows
  // are added: three fixed ones and two for each slot.
  auto add = [&](DB_TEXT_TABLE t, U32 v) {
    texts[n] = t;
    values[n++] = v;
  };
  add(Auto, CHART_SELECT_AUTO);
  add(s_bCorvale ? Corvale : Velmap, CHART_SELECT_INTERNAL);
  if (b0) {
    add(Left_Chart_Card, CHART_SELECT_BOTTOMCHART);
    if (T_CHART_READB_bIsFishNChipCard(0)) add(Left_FishNChip_Card, CHART_SELECT_BOTTOMFISHNCHIP);
  }
  if (b1) {
    add(Right_Chart_Card, CHART_SELECT_TOPCHART);
    if (T_CHART_READB_bIsFishNChipCard(1)) add(Right_FishNChip_Card, CHART_SELECT_TOPFISHNCHIP);
  }
  add(Skerrymoor_Basemap, CHART_SELECT_RAVICK_BASEMAP);
  CHART_SEAM(U_MENU_bRegisterMainSelectorMenu)(Map_Source, menu_text::Chart, MENU_CHART_SELECT, FCID("SCSL"), n, texts, values,
                                           M_BASIC);
}

void T_CHART_vCallRegisterMapwrightMenuItem(void) { T_CHART_vRegisterMapwrightMenuItem(); }

// Fills both paths with cache ids and returns how many, counted from FirstPath, suit contour
// following. The paths are 8-byte fields without a terminator when the id fills them, so readers
// have to limit the length to 8.
int T_CHART_vPrioritizeFTCPaths(U32 u32Base, S32 s32Overlay, char FirstPath[8], char SecondPath[8]) {
  std::memset(FirstPath, 0, 8);
  std::memset(SecondPath, 0, 8);
  const char* base = U_CHART_GENERIC_pGetChartCacheID(u32Base);
  if (base != nullptr) std::strncpy(FirstPath, base, 8);
  const char* overlay = s32Overlay >= 0 ? U_CHART_GENERIC_pGetChartCacheID(static_cast<U32>(s32Overlay)) : nullptr;
  if (overlay != nullptr) std::strncpy(SecondPath, overlay, 8);
  const bool bBase = FirstPath[0] != '\0', bOverlay = SecondPath[0] != '\0';
  const bool bBaseSuits = bBase && s_bSuitsContours(u32Base);
  const bool bOverlaySuits = bOverlay && s_bSuitsContours(static_cast<U32>(s32Overlay));
  if (bBaseSuits && bOverlaySuits) return 2;
  // SecondPath may still hold an unsuitable overlay here; the return value, not the content, tells
  // how many paths count.
  if (bBaseSuits) return 1;
  if (bOverlaySuits) {
    // Callers read the first path when the result is 1, so a suitable overlay moves into the place
    // of the unsuitable base.
    std::memcpy(FirstPath, SecondPath, 8);
    return 1;
  }
  return 0;
}

int T_CHART_nGetFTCPaths(char paths[2][8]) {
  const S32 eView = CHART_SEAM(U_VIEW_eCurrentView)();
  // The right pane's overlay is used only in the two chart-plus-chart views while the split value
  // is 3; otherwise the main pane's overlay counts.
  const bool bRight = (eView == CHART_PLUS_CHART_VIEW_46 || eView == CHART_PLUS_CHART_ICE_VIEW_78) &&
                      CHART_SEAM(U_VIEW_eCurrentSplit)() == 3;
  const int n = T_CHART_vPrioritizeFTCPaths(s_u32BaseLayerIndex, bRight ? s_s32OverlayLayerIndexR : s_s32OverlayLayerIndex,
                                            paths[0], paths[1]);
  log_me("[%d]%s: 1st path: %.8s, 2nd path: %.8s", __LINE__, __func__, paths[0], paths[1]);
  return n;
}

void T_CHART_vSetVectroPath(const char* pcPathID) {
  if (pcPathID == nullptr) return;
  char current[8];
  U_CHART_GENERIC_vGetCurrentPathName(current);
  // Compares at most 8 characters, as the ids may lack a terminator, and skips opening a path that
  // is already current.
  if (std::strncmp(current, pcPathID, 8) == 0) return;
  U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(U_CHART_GENERIC_u32IndexFromCacheID(pcPathID),
                                                     CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
}

U8 T_CHART_CARDS_u8BaseMapSlot(void) { return s_u8BaseMapSlot; }

void T_CHART_CARDS_vResetForTest(void) {
  s_u8BaseMapSlot = 0;
  s_bBasemapUpdatePopuped = FALSE;
}
