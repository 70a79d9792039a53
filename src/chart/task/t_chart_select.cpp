// The chart-select task.
#include "chart/task/t_chart_select.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "chart/chart_seams.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "gfx/text/g_truetype.h"
#include "gfx/icons_generated.h"
#include "base/layer_id.h"
#include "ui/menu/t_menu_draw.h"
#include "ui/menu/u_menu_controls.h"
#include "gfx/text/u_wstring.h"

namespace {

// A text's width in the panels' face.
U32 s_u32TextWidth(const char* pcText) {
  // The width is measured in the same 17 face the panels draw their rows with, so that the widths
  // s_vFindMenuWidth derives match the drawn text.
  return static_cast<U32>(CHART_SEAM(U_MENU_s32TextWidth)(U_MENU_pFont(17, TRUE), pcText));
}

constexpr S32 SCREEN_W = 1024;
constexpr S32 ROW = static_cast<S32>(CHART_SELECT_ROW_HEIGHT);
constexpr S32 FOOTER = 24;
constexpr U32 LAKE_WIDTH_LIMIT = 560;  // a wider lake name gives the narrow panel
// Low 16 bits without 0x0010. The cursor key is left out because s_vRegisterDisplay registers it
// in a call of its own with other flags.
constexpr U32 KEYS_BUT_CURSOR = 0xFFEF;

// One lake row.
struct CS_LLItem {
  char cLakeName[64];  // screen text
  // 0 for the OFF row, which is what makes s_vBuildLayerList choose "none" instead of opening a
  // layer panel.
  U32 u32NumLayers;
  S32 s32Grouping;  // -1 for the OFF row
};

// RES_CHART_SELECT_MENU, held for a scope.
struct MenuLock {
  // Taken in the constructor and given back in the destructor, so that the early returns in the
  // functions below can't leave the mutex held.
  MenuLock() { L_MUTEX_LockWait(RES_CHART_SELECT_MENU); }
  ~MenuLock() { L_MUTEX_Unlock(RES_CHART_SELECT_MENU); }
  // A copy would unlock the mutex a second time when it goes out of scope.
  MenuLock(const MenuLock&) = delete;
  MenuLock& operator=(const MenuLock&) = delete;
};

// The lake rows (replaced only while s_bLakesReady is clear) and the layer rows (replaced only
// under RES_CHART_SELECT_MENU).
CS_LLItem* s_pLakeRows = nullptr;
// Counts rows, not lakes: the OFF row of an overlay menu is included, so three lakes give 4 there
// and 3 in the base menu. More than one row is also the condition for showing the lake panel.
U32 s_u32NumGroups = 0;
LAYERINFONODE* s_pAvailableLayers = nullptr;
// Length of s_pAvailableLayers, with the OFF row that s_vAddOffLayerRow may put in front.
U32 s_u32NumLayerRows = 0;

// Rows a panel shows at once. The setup functions and s_vHandleCursorKeyEast cut these down to the
// number of rows there are, so a value may be left small by a short list and has to be worked out
// again for a longer one.
U32 s_u32MaxLakesOnScreen = 0, s_u32MaxLayersOnScreen = 0, s_u32MaxLayersAllowedOnScreen = 0;
U32 s_u32ActualLakeMenuWidth = CHART_SELECT_MIN_WIDTH, s_u32ActualLayerMenuWidth = CHART_SELECT_MIN_WIDTH;
// Inclusive first and last visible row of each panel. Lake rows count from 1 and layer rows from
// 0, so a lake row k is s_pLakeRows[k - 1] while a layer row k is s_pAvailableLayers[k].
S32 s_s32LakeTopIndex = 1, s_s32LakeBottomIndex = 1, s_s32LayerTopIndex = 0, s_s32LayerBottomIndex = 0;
// The cursors, in the same numbering as the windows: lakes from 1, layers from 0.
S32 s_s32LakeListIndex = 1, s_s32LayerIndex = 0;
S32 s_s32MenuIndex = 0;  // the main-menu row the base lists opened from
// Record index of the layer chosen for each map, -1 for no overlay. A choice in the panel sets it
// at once, and the CLMB, CLMO and CLRO messages set it in T_CHART_SELECT_vHandleMessage.
std::atomic<S32> s_s32SelectedIndexBase{0}, s_s32SelectedIndexOverlay{-1}, s_s32SelectedIndexOverlayR{-1};
// Group of the chosen layer, compared with CS_LLItem::s32Grouping to place the lake cursor and
// colour the row. -1 matches the OFF row.
std::atomic<S32> s_s32GroupIndexBase{0}, s_s32GroupIndexOverlay{-1}, s_s32GroupIndexOverlayR{-1};
std::atomic<BOOLEAN> s_bBaseMenuUp{FALSE}, s_bOverlayMenuUp{FALSE}, s_bEvivere{FALSE};
// Set only after the rows behind them are built and cleared before those rows are freed. The
// drawing and the key handling test them before they use the rows.
std::atomic<BOOLEAN> s_bLakesReady{FALSE}, s_bLayersReady{FALSE};
// Set when the user makes a choice in a panel, not when a value arrives from the database. They
// stay set until T_CHART_SELECT_vResetManual.
std::atomic<BOOLEAN> s_bManualBase{FALSE}, s_bManualOverlay{FALSE}, s_bManualOverlayR{FALSE};

void s_vClick(bool bGood) { CHART_SEAM(L_SEMA_Signal)(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// Rows that fit under a menu row m: each menu row lowers the panel by 54, so base 558 with m = 3
// leaves 396 to divide by ROW. At least 1 is returned, so that a panel low on the screen still
// shows its cursor row.
S32 s_s32Rows(S32 s32Base, S32 m) { return std::max<S32>(1, (s32Base - 54 * m) / ROW); }

// The lake rows change only while they are not ready; the drawing also reads them under
// RES_CHART_SELECT_MENU, so that a frame under way never sees them go.
void s_vFreeLakes(void) {
  MenuLock lock;
  // Cleared before the rows go, so that a reader that tests the flag no longer follows the
  // pointer.
  s_bLakesReady = FALSE;
  H_MEMORY_vFree(s_pLakeRows);
  s_pLakeRows = nullptr;
  s_u32NumGroups = 0;
}

// Under RES_CHART_SELECT_MENU.
void s_vFreeLayers(void) {
  s_bLayersReady = FALSE;
  H_MEMORY_vFree(s_pAvailableLayers);
  s_pAvailableLayers = nullptr;
  s_u32NumLayerRows = 0;
}

// Appends one row by growing the block. The pointer and the count change only once the new block
// is in hand, so a false return leaves the list at its former length. It takes the menu lock
// itself, and the setup functions call it before they take theirs.
bool s_bAddLake(const char* pcName, U32 u32Layers, S32 s32Grouping) {
  MenuLock lock;
  const size_t bytes = (static_cast<size_t>(s_u32NumGroups) + 1) * sizeof(CS_LLItem);
  if (bytes > H_MEMORY_MAX_BLOCK) return false;
  void* p = H_MEMORY_pvRealloc(s_pLakeRows, static_cast<U32>(bytes));
  if (p == nullptr) return false;
  s_pLakeRows = static_cast<CS_LLItem*>(p);
  CS_LLItem& row = s_pLakeRows[s_u32NumGroups++];
  // The grown part of the block has no defined content, so the row is cleared before it is filled.
  row = CS_LLItem{};
  U_CHART_GENERIC_vScreenText(row.cLakeName, sizeof row.cLakeName, pcName, 31);
  row.u32NumLayers = u32Layers;
  row.s32Grouping = s32Grouping;
  return true;
}

// The row under the lake cursor, or null when there are no rows or the cursor lies outside 1 to
// s_u32NumGroups. The pointer leads into s_pLakeRows and is good only as long as those rows are
// neither grown nor freed, so hold the menu lock while reading through it.
const CS_LLItem* s_pSelectedLake(void) {
  if (s_pLakeRows == nullptr || s_s32LakeListIndex < 1 || static_cast<U32>(s_s32LakeListIndex) > s_u32NumGroups) {
    return nullptr;
  }
  return &s_pLakeRows[s_s32LakeListIndex - 1];
}

// The choice of the open menu: record index and group.
S32 s_s32CurrentChoice(void) {
  if (s_bBaseMenuUp) return s_s32SelectedIndexBase;
  return s_bEvivere ? s_s32SelectedIndexOverlayR : s_s32SelectedIndexOverlay;
}
S32 s_s32CurrentGroup(void) {
  if (s_bBaseMenuUp) return s_s32GroupIndexBase;
  if (s_bOverlayMenuUp) return s_s32GroupIndexOverlay;  // the same overlay group for both overlays
  // No menu is open. -2 differs from the -1 of the OFF row, so the search in s_vFindTopAndBottom
  // is skipped instead of finding OFF.
  return -2;
}

// The visible window of the lake rows (from 1) or the layer rows (from 0).
void s_vFindTopAndBottom(bool bLake, bool bInitial, S32 s32Index) {
  if (!bLake) {
    const S32 n = static_cast<S32>(s_u32MaxLayersOnScreen);
    S32 cursor = s32Index;
    // On opening, the cursor starts on the layer that is chosen now, or on the first row if the
    // choice belongs to another lake.
    if (bInitial) {
      cursor = 0;
      const S32 choice = s_s32CurrentChoice();
      for (U32 k = 0; s_pAvailableLayers != nullptr && k < s_u32NumLayerRows; k++) {
        // Row indexes are unsigned and choices signed with -1 for none, hence the cast before the
        // comparison.
        if (static_cast<S32>(s_pAvailableLayers[k].u32Index) == choice) {
          cursor = static_cast<S32>(k);
          break;
        }
      }
      s_s32LayerIndex = cursor;
    }
    // The window starts at the top unless the cursor would fall below it, and then the cursor
    // becomes the last visible row. With 6 rows on screen, cursor 5 gives rows 0 to 5 and cursor 8
    // gives rows 3 to 8.
    if (cursor > n - 1) {
      s_s32LayerTopIndex = cursor - n + 1;
      s_s32LayerBottomIndex = cursor;
    } else {
      s_s32LayerTopIndex = 0;
      s_s32LayerBottomIndex = n - 1;
    }
    return;
  }
  const S32 n = static_cast<S32>(s_u32MaxLakesOnScreen);
  S32 cursor = s32Index;
  if (bInitial) {
    cursor = 1;
    const S32 group = s_s32CurrentGroup();
    // The search goes by group and not by row number, since the OFF row shifts the lakes: group 0
    // is row 1 in the base menu but row 2 in an overlay menu with several lakes.
    for (U32 k = 0; group != -2 && s_pLakeRows != nullptr && k < s_u32NumGroups; k++) {
      if (s_pLakeRows[k].s32Grouping == group) {
        cursor = static_cast<S32>(k) + 1;
        break;
      }
    }
    s_s32LakeListIndex = cursor;
  }
  // Same rule as for the layers, but counted from 1: with 6 rows on screen, cursor 6 still gives 1
  // to 6 and cursor 8 gives 3 to 8.
  if (cursor > n) {
    s_s32LakeTopIndex = cursor - n + 1;
    s_s32LakeBottomIndex = cursor;
  } else if (!bInitial && cursor == 0) {
    s_s32LakeTopIndex = 1 - n;
    s_s32LakeBottomIndex = 0;
  } else {
    s_s32LakeTopIndex = 1;
    s_s32LakeBottomIndex = n;
  }
}

// Moves a window so that it holds the cursor.
void s_vFollow(bool bLake) {
  if (bLake) {
    if (s_s32LakeListIndex < s_s32LakeTopIndex || s_s32LakeListIndex > s_s32LakeBottomIndex) {
      const S32 n = static_cast<S32>(s_u32MaxLakesOnScreen);
      s_s32LakeTopIndex = s_s32LakeListIndex < s_s32LakeTopIndex ? s_s32LakeListIndex : s_s32LakeListIndex - n + 1;
      s_s32LakeBottomIndex = s_s32LakeTopIndex + n - 1;
    }
  } else if (s_s32LayerIndex < s_s32LayerTopIndex || s_s32LayerIndex > s_s32LayerBottomIndex) {
    const S32 n = static_cast<S32>(s_u32MaxLayersOnScreen);
    s_s32LayerTopIndex = s_s32LayerIndex < s_s32LayerTopIndex ? s_s32LayerIndex : s_s32LayerIndex - n + 1;
    s_s32LayerBottomIndex = s_s32LayerTopIndex + n - 1;
  }
}

// Panel widths from the texts they show.
void s_vFindMenuWidth(bool bLake) {
  if (!bLake) {
    U32 width = CHART_SELECT_MIN_WIDTH;
    for (U32 k = 0; s_pAvailableLayers != nullptr && k < s_u32NumLayerRows; k++) {
      // The 49 beyond the text leaves room for the left margin of 10 and the radio icon at the
      // right edge.
      width = std::max(width, s_u32TextWidth(s_pAvailableLayers[k].cLayerDescriptor) + 49);
    }
    s_u32ActualLayerMenuWidth = width;
    return;
  }
  // With fewer than two rows there is no lake panel, and width 0 lets s_panels place the layer
  // panel without leaving a gap for it.
  if (s_u32NumGroups < 2) {
    s_u32ActualLakeMenuWidth = 0;
    return;
  }
  U32 width = CHART_SELECT_MIN_WIDTH;
  for (U32 k = 0; k < s_u32NumGroups; k++) {
    const U32 w = s_u32TextWidth(s_pLakeRows[k].cLakeName);
    // One name over the limit sets the whole panel back to the minimum width, whatever the earlier
    // names asked for. A widest name of 560 still gives 599, while 561 gives
    // CHART_SELECT_MIN_WIDTH.
    if (w > LAKE_WIDTH_LIMIT) {
      width = CHART_SELECT_MIN_WIDTH;
      break;
    }
    width = std::max(width, w + 39);
  }
  s_u32ActualLakeMenuWidth = width;
}

// The choice "none" for the overlay being chosen (the OFF lake row, or the OFF layer row).
void s_vOverlayNone(void) {
  if (s_bEvivere) {
    s_bManualOverlayR = TRUE;
    H_DATABASE_bUpdateValueS32(FCID("CLRO"), -1, P_NORMAL);
    s_s32SelectedIndexOverlayR = -1;
    s_s32GroupIndexOverlayR = -1;
  } else {
    s_bManualOverlay = TRUE;
    H_DATABASE_bUpdateValueS32(FCID("CLMO"), -1, P_NORMAL);
    s_s32SelectedIndexOverlay = -1;
    s_s32GroupIndexOverlay = -1;
  }
}

// The layer rows of a lake, under RES_CHART_SELECT_MENU. A lake without layers (the OFF row)
// chooses no overlay.
void s_vBuildLayerList(S32 s32Grouping, U32 u32Layers) {
  s_vFreeLayers();
  if (u32Layers == 0) {
    s_vOverlayNone();
    return;
  }
  // One row more than is allocated here is counted, which is the room s_vAddOffLayerRow needs when
  // it grows the list.
  const size_t bytes = static_cast<size_t>(u32Layers + 1) * sizeof(LAYERINFONODE);
  if (bytes > H_MEMORY_MAX_BLOCK) return;
  // Cleared memory, so a row that isn't filled in below reads as zeros and empty texts.
  s_pAvailableLayers = static_cast<LAYERINFONODE*>(H_MEMORY_pvCalloc(u32Layers, sizeof(LAYERINFONODE)));
  if (s_pAvailableLayers == nullptr) return;
  s_u32NumLayerRows = u32Layers;
  if (!U_CHART_GENERIC_vGetMapwrightLayers(s_pAvailableLayers, static_cast<U32>(s32Grouping), u32Layers)) {
    log_me("[%d]%s: unable to build layer list", __LINE__, __func__);
  }
  s_vFindMenuWidth(false);
}

// Puts an OFF row in front of the layer rows.
void s_vAddOffLayerRow(void) {
  const size_t bytes = static_cast<size_t>(s_u32NumLayerRows + 1) * sizeof(LAYERINFONODE);
  if (bytes > H_MEMORY_MAX_BLOCK) return;
  void* p = H_MEMORY_pvRealloc(s_pAvailableLayers, static_cast<U32>(bytes));
  if (p == nullptr) return;
  s_pAvailableLayers = static_cast<LAYERINFONODE*>(p);
  // Source and destination overlap by all but one row, which memmove allows and memcpy does not.
  std::memmove(&s_pAvailableLayers[1], &s_pAvailableLayers[0], s_u32NumLayerRows * sizeof(LAYERINFONODE));
  LAYERINFONODE& off = s_pAvailableLayers[0];
  off = LAYERINFONODE{};
  // Marks the row as no chart record. s_vHandleCursorKeyEast stores this value like any other
  // index, so OFF needs no case of its own there.
  off.u32Index = CHART_SELECT_ROW_NONE;
  off.s32GroupIndex = -1;
  U_CHART_GENERIC_vScreenText(off.cLakeName, sizeof off.cLakeName, "OFF", 31);
  U_CHART_GENERIC_vScreenText(off.cLayerName, sizeof off.cLayerName, "OFF", 7);
  U_CHART_GENERIC_vScreenText(off.cLayerDescriptor, sizeof off.cLayerDescriptor, "OFF", 63);
  s_u32NumLayerRows++;
}

// Called last by both setup functions, when the rows and the ready flags are in place, because
// keys and draw calls can arrive once this is done.
void s_vRegisterDisplay(void) {
  CHART_SEAM(U_VIEW_bRegisterLayer)(T_CHART_SELECT_vDrawMasterList, NAV_CHART_SELECT_LAYER, USED_BY_ALL, 0, 0, TRUE,
                                nullptr, nullptr, nullptr);
  CHART_SEAM(U_KEYBOARD_bRegisterKeys)(M_CHART_SELECT, KEYS_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                   REGISTER_DIALOG_BOX);
  CHART_SEAM(U_KEYBOARD_bRegisterKeys)(M_CHART_SELECT, KEY_BIT_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
}

// Keys and layer given back, rows freed, both menus down.
void s_vClose(void) {
  CHART_SEAM(U_KEYBOARD_bUnregisterKeys)(M_CHART_SELECT, 0xFFFE);
  CHART_SEAM(U_VIEW_bUnRegisterLayer)(NAV_CHART_SELECT_LAYER);
  s_vFreeLakes();
  {
    MenuLock lock;
    s_vFreeLayers();
  }
  s_s32LakeListIndex = 1;
  s_s32LayerIndex = 0;
  s_bBaseMenuUp = FALSE;
  s_bOverlayMenuUp = FALSE;
}

// Cursor left and EXIT: the layer panel closes, then the overlay.
void s_vBack(void) {
  const bool bLayers = s_bLayersReady && s_pAvailableLayers != nullptr;
  if (bLayers && s_u32NumGroups > 1) {
    MenuLock lock;
    s_vFreeLayers();
    s_s32LayerIndex = 0;
    return;
  }
  s_vClose();
}

// Cursor right: opens the lake under the cursor, or chooses the layer under the cursor.
void s_vHandleCursorKeyEast(void) {
  MenuLock lock;
  // The same key has two meanings, told apart by whether the layer panel is open. The lock is held
  // throughout, so a frame sees either no layer panel or one with its window and cursor set.
  if (!(s_bLayersReady && s_pAvailableLayers != nullptr)) {
    const CS_LLItem* lake = s_pSelectedLake();
    if (lake == nullptr) return;
    s_vBuildLayerList(lake->s32Grouping, lake->u32NumLayers);
    // Null after the OFF row, whose "none" has already been recorded, and after a failed
    // allocation. Either way the lake panel keeps the keys.
    if (s_pAvailableLayers == nullptr) return;
    s_bLayersReady = TRUE;
    const U32 n = s_u32NumLayerRows;
    // The row limit is worked out anew here because a shorter lake may have lowered it. If the
    // last lake had 3 layers and this one has 5, 5 > 3 leads to the full limit again, and with
    // room for 8 rows all 5 are shown.
    if (n > s_u32MaxLayersOnScreen) {
      s_u32MaxLayersAllowedOnScreen =
          s_bBaseMenuUp ? static_cast<U32>(s_s32Rows(526, s_s32MenuIndex)) : CHART_SELECT_OVERLAY_ROWS;
      s_u32MaxLayersOnScreen = s_u32MaxLayersAllowedOnScreen != 0 ? std::min(n, s_u32MaxLayersAllowedOnScreen) : n;
    } else {
      s_u32MaxLayersOnScreen = n;
    }
    // Must come after s_u32MaxLayersOnScreen is set, since the window is built from it.
    s_vFindTopAndBottom(false, true, 0);
    return;
  }
  // Guards the row access below against an empty list or a cursor outside it.
  if (s_s32LayerIndex < 0 || static_cast<U32>(s_s32LayerIndex) >= s_u32NumLayerRows) return;
  const LAYERINFONODE& row = s_pAvailableLayers[s_s32LayerIndex];
  const S32 index = static_cast<S32>(row.u32Index);
  log_me("[%d]%s: index %d layer type %s lake %s", __LINE__, __func__, static_cast<int>(index), row.cLayerName,
         row.cLakeName);
  // The choice goes to the base map, the second overlay or the main overlay, by which menu is
  // open. The local index is set along with the database value, so the next frame shows the radio
  // icon on the new row without waiting for the database message. The panel stays open.
  if (s_bBaseMenuUp) {
    s_bManualBase = TRUE;
    s_s32SelectedIndexBase = index;
    s_s32GroupIndexBase = row.s32GroupIndex;
    H_DATABASE_bUpdateValueU32(FCID("CLMB"), row.u32Index, P_NORMAL);
  } else if (s_bEvivere) {
    s_bManualOverlayR = TRUE;
    s_s32SelectedIndexOverlayR = index;
    s_s32GroupIndexOverlayR = row.s32GroupIndex;
    H_DATABASE_bUpdateValueS32(FCID("CLRO"), index, P_NORMAL);
  } else {
    s_bManualOverlay = TRUE;
    s_s32SelectedIndexOverlay = index;
    s_s32GroupIndexOverlay = row.s32GroupIndex;
    H_DATABASE_bUpdateValueS32(FCID("CLMO"), index, P_NORMAL);
  }
}

// ---- Geometry --------------------------------------------------------------------------------

struct PANELS {
  S32 lakeX, lakeTop, layerX, layerTop;
  bool bLakePanel;
};

// Places the panels from the current widths, the row count and the menu that is open. It is
// computed afresh for each use, so a changed width or row count takes effect with the next frame.
PANELS s_panels(void) {
  PANELS p{};
  const S32 lakeW = static_cast<S32>(s_u32ActualLakeMenuWidth);
  const S32 layerW = static_cast<S32>(s_u32ActualLayerMenuWidth);
  const S32 m = s_s32MenuIndex;
  p.bLakePanel = s_u32NumGroups > 1;
  if (s_bBaseMenuUp) {
    const S32 w = static_cast<S32>(CHART_SEAM(T_MENU_u32GetMinMenuWidth)());
    const S32 x0 = static_cast<S32>(CHART_SEAM(T_INFO_u32XOrigin)());
    // Centre of the space to the right of the menu: with w = 300 and x0 = 0 this is 300 + 724 / 2
    // = 662. A lake panel 400 wide would end at 1064, so the next line moves it to 1024 - 2 - 400
    // = 622. The 2 is the frame's border.
    p.lakeX = w + x0 + (SCREEN_W - x0 - w) / 2;
    if (p.lakeX + lakeW + 2 > SCREEN_W) p.lakeX = SCREEN_W - 2 - lakeW;
    p.lakeTop = 558 - 54 * m;
    if (p.bLakePanel) {
      p.layerTop = 550 - 54 * m;
      p.layerX = p.lakeX + lakeW;
    } else {
      p.layerTop = 558 - 54 * m;
      p.layerX = p.lakeX;
    }
    // The 4 covers the 2 of the border and the 2 by which s_vDrawLayerPanel shifts the frame
    // beside a lake panel. With a width of 300 the layer panel starts at 720, is drawn at 722 and
    // ends at 1024.
    if (layerW + p.layerX + 4 > SCREEN_W) p.layerX = SCREEN_W - 4 - layerW;
  } else {
    p.lakeX = 412;
    p.lakeTop = 560;
    if (!p.bLakePanel) {
      p.layerX = 412;
      p.layerTop = 560;
    } else if (lakeW + layerW + 416 > SCREEN_W) {
      p.layerX = SCREEN_W - 2 - layerW;
      p.layerTop = 550;
    } else {
      p.layerX = lakeW + 414;
      p.layerTop = 560;
    }
  }
  return p;
}

// ---- Drawing -------------------------------------------------------------------------------

void s_vHighlight(BITMAP* pBitmap, S32 l, S32 b, S32 width) {
  // Three nested outlines, each one pixel further in, make a border 3 thick that stays within the
  // row.
  for (S32 k = 0; k < 3; k++) U_MENU_vOutline(pBitmap, MENU_CLR_AMBER, l + k, b + k, width - 2 * k, ROW - 2 * k);
}

// A panel frame of n rows at (x, top); with hidden rows it has a footer strip below.
S32 s_s32Frame(BITMAP* pBitmap, S32 x, S32 top, S32 width, S32 n, bool bHidden) {
  // One pixel of border lies below the last row and one above the first, hence ROW * n + 2. The
  // footer only moves the bottom edge down, so the rows keep their places whether or not some are
  // hidden. The returned bottom is where s_vFooter draws.
  S32 bottom = top - ROW * n - 1;
  S32 height = ROW * n + 2;
  if (bHidden) {
    bottom -= FOOTER;
    height += FOOTER;
  }
  U_MENU_vFill(pBitmap, MENU_CLR_BODY, x, bottom, width + 2, height);
  U_MENU_vOutline(pBitmap, MENU_CLR_FRAME, x, bottom, width + 2, height);
  return bottom;
}

void s_vFooter(BITMAP* pBitmap, S32 x, S32 bottom, S32 width, bool bAbove, bool bBelow) {
  POINT anchor{x + 1, bottom + 2};
  // The icon set named "up" for rows hidden below only, "down" for rows hidden above only,
  // both otherwise.
  const bool bUp = bBelow, bDown = bAbove;
  T_MENU_vDrawMoreDownTab(pBitmap, &anchor, static_cast<U32>(width), bUp ? TRUE : FALSE, bDown ? TRUE : FALSE, FALSE,
                          FALSE);
  U_MENU_vLine(pBitmap, U_MENU_Color(MENU_CLR_SHADOW), x, bottom, x + width + 1, bottom);
}

void s_vDrawLayerPanel(BITMAP* pBitmap, const PANELS& p) {
  // T_CHART_SELECT_vDrawMasterList already holds this mutex when it calls here, so the mutex must
  // let its holder take it again.
  MenuLock lock;
  if (!s_bLayersReady || s_pAvailableLayers == nullptr || s_u32NumLayerRows == 0) return;
  const S32 width = static_cast<S32>(s_u32ActualLayerMenuWidth);
  const S32 n = static_cast<S32>(std::min(s_u32MaxLayersOnScreen, s_u32NumLayerRows));
  // In the base menu layerX is the lake panel's left edge plus its width. The lake frame is 2
  // wider than that, and the shift keeps the two frames from overlapping. In the overlay menu
  // s_panels has already counted the 2.
  const S32 frameX = p.layerX + (p.bLakePanel && s_bBaseMenuUp ? 2 : 0);
  const bool bAbove = s_s32LayerTopIndex > 0;
  const bool bBelow = s_s32LayerBottomIndex < static_cast<S32>(s_u32NumLayerRows) - 1;
  const S32 bottom = s_s32Frame(pBitmap, frameX, p.layerTop, width, n, bAbove || bBelow);
  const S32 l = frameX + 1;
  const FONT_DEF* font = U_MENU_pFont(17, TRUE);
  const S32 choice = s_s32CurrentChoice();
  for (S32 j = 0; j < n; j++) {
    const S32 k = s_s32LayerTopIndex + j;
    if (k < 0 || k >= static_cast<S32>(s_u32NumLayerRows)) continue;
    const LAYERINFONODE& row = s_pAvailableLayers[k];
    const S32 b = p.layerTop - ROW * (j + 1);
    // The last visible row gets no line, as the frame closes it, unless a footer follows below.
    if (j < n - 1 || bBelow) U_MENU_vLine(pBitmap, U_MENU_Color(MENU_CLR_SEPARATOR), l + 10, b, l + width - 10, b);
    U_MENU_vText(pBitmap, MENU_CLR_TEXT, l + 10, b + 8, font, row.cLayerDescriptor);
    const ICON* radio = static_cast<S32>(row.u32Index) == choice ? &Torva_9_10_Radio_On : &Torva_9_10_Radio_Off;
    U_MENU_vPutIcon(pBitmap, radio, l + width - U_MENU_s32IconWidth(radio) + 2, b - 7);
    if (k == s_s32LayerIndex) s_vHighlight(pBitmap, l, b, width);
  }
  if (bAbove || bBelow) s_vFooter(pBitmap, frameX, bottom, width, bAbove, bBelow);
}

}  // namespace

// ---- Menu entries --------------------------------------------------------------------------

void T_CHART_SELECT_vSetupMenuBase(void) {
  const S32 m = CHART_SEAM(T_MENU_s32GetMenuIndex)();
  s_vFreeLakes();
  {
    MenuLock lock;
    s_vFreeLayers();
  }
  s_s32MenuIndex = m;
  const U32 groups = U_CHART_GENERIC_u32GetMapwrightGroups();
  // 558 is the height for lake rows without a footer and 550 the one for layer rows, whose panel
  // starts 8 lower beside a lake panel. Where rows stay hidden, 526 is used instead, which leaves
  // room for the footer of 24.
  s_u32MaxLakesOnScreen = static_cast<U32>(s_s32Rows(558, m));
  s_u32MaxLayersOnScreen = s_u32MaxLayersAllowedOnScreen = static_cast<U32>(s_s32Rows(550, m));
  // The menu flags must be set before the windows are worked out below, because s_s32CurrentChoice
  // and s_s32CurrentGroup use them to tell which choice the cursor starts on.
  s_bBaseMenuUp = TRUE;
  s_bOverlayMenuUp = FALSE;
  s_bEvivere = FALSE;
  for (U32 g = 0; g < groups; g++) {
    s_bAddLake(U_CHART_GENERIC_pGetMapwrightLakeName(g), U_CHART_GENERIC_u32NumberLayers(g), static_cast<S32>(g));
  }
  // Decided by the rows that were added, not by the number of groups, since s_bAddLake may refuse
  // one.
  if (s_u32NumGroups >= 2) {
    s_u32MaxLakesOnScreen =
        s_u32NumGroups > s_u32MaxLakesOnScreen ? static_cast<U32>(s_s32Rows(526, m)) : s_u32NumGroups;
    s_vFindTopAndBottom(true, true, 0);
    s_vFindMenuWidth(true);
  } else if (s_u32NumGroups == 1) {
    s_s32LakeListIndex = 1;
    s_s32LakeTopIndex = s_s32LakeBottomIndex = 1;
    s_u32MaxLakesOnScreen = 1;
    s_vFindMenuWidth(true);
    // A single lake needs no lake panel, so its layers are opened at once. The lock starts only
    // here, after s_bAddLake has released its own.
    MenuLock lock;
    s_vBuildLayerList(s_pLakeRows[0].s32Grouping, s_pLakeRows[0].u32NumLayers);
    if (s_pAvailableLayers != nullptr) {
      s_bLayersReady = TRUE;
      s_u32MaxLayersOnScreen =
          s_u32NumLayerRows > s_u32MaxLayersOnScreen ? static_cast<U32>(s_s32Rows(526, m)) : s_u32NumLayerRows;
      s_vFindTopAndBottom(false, true, 0);
    }
  }
  // Set after all rows and windows are ready, also when there are no lakes at all. The keys are
  // then still registered, so EXIT can close the empty selection.
  s_bLakesReady = TRUE;
  log_me("[%d]%s; s_u32MaxLayersOnScreen = %u, s_u32MaxLakesOnScreen = %u", __LINE__, __func__,
         static_cast<unsigned>(s_u32MaxLayersOnScreen), static_cast<unsigned>(s_u32MaxLakesOnScreen));
  s_vRegisterDisplay();
}

void T_CHART_SELECT_vSetupMenuOverlay(BOOLEAN bEvivere) {
  s_vFreeLakes();
  {
    MenuLock lock;
    s_vFreeLayers();
  }
  const U32 groups = U_CHART_GENERIC_u32GetMapwrightGroups();
  s_u32MaxLakesOnScreen = s_u32MaxLayersOnScreen = s_u32MaxLayersAllowedOnScreen = CHART_SELECT_OVERLAY_ROWS;
  s_bOverlayMenuUp = TRUE;
  s_bBaseMenuUp = FALSE;
  s_bEvivere = bEvivere;
  // A single lake goes straight to its layers, with OFF as the first layer row. With several lakes
  // OFF is the first lake row instead, and the layer lists carry none.
  if (groups == 1) {
    s_bAddLake(U_CHART_GENERIC_pGetMapwrightLakeName(0), U_CHART_GENERIC_u32NumberLayers(0), 0);
    s_s32LakeListIndex = 1;
    s_s32LakeTopIndex = s_s32LakeBottomIndex = 1;
    s_u32MaxLakesOnScreen = 1;
    s_vFindMenuWidth(true);
    MenuLock lock;
    s_vBuildLayerList(0, s_pLakeRows[0].u32NumLayers);
    if (s_pAvailableLayers != nullptr) {
      s_vAddOffLayerRow();
      s_pLakeRows[0].u32NumLayers++;
      s_bLayersReady = TRUE;
      // Measured again because the list has gained a row since s_vBuildLayerList measured it.
      s_vFindMenuWidth(false);
      log_me("[%d]%s; s_u32MaxLayersOnScreen = %u, layers = %u", __LINE__, __func__,
             static_cast<unsigned>(s_u32MaxLayersOnScreen), static_cast<unsigned>(s_u32NumLayerRows));
      // Cut to the real count only after OFF was added, so that the panel has a row for it.
      s_u32MaxLayersOnScreen = std::min(CHART_SELECT_OVERLAY_ROWS, s_u32NumLayerRows);
      s_vFindTopAndBottom(false, true, 0);
    }
  } else if (groups >= 2) {
    // Group -1 and 0 layers are what the other functions recognise OFF by: the group for the
    // cursor and the radio icon, the 0 for choosing "none".
    s_bAddLake("OFF", 0, -1);
    for (U32 g = 0; g < groups; g++) {
      s_bAddLake(U_CHART_GENERIC_pGetMapwrightLakeName(g), U_CHART_GENERIC_u32NumberLayers(g), static_cast<S32>(g));
    }
    s_u32MaxLakesOnScreen = std::min(CHART_SELECT_OVERLAY_ROWS, s_u32NumGroups);
    s_vFindTopAndBottom(true, true, 0);
    s_vFindMenuWidth(true);
  }
  s_bLakesReady = TRUE;
  log_me("[%d]%s; s_u32MaxLayersOnScreen = %u", __LINE__, __func__, static_cast<unsigned>(s_u32MaxLayersOnScreen));
  s_vRegisterDisplay();
}

void T_CHART_SELECT_vSetupMenuOverlayMain(void) { T_CHART_SELECT_vSetupMenuOverlay(FALSE); }
void T_CHART_SELECT_vSetupMenuOverlayEvivere(void) { T_CHART_SELECT_vSetupMenuOverlay(TRUE); }

// Also true while only the lake panel shows, and from the setup until s_vClose.
BOOLEAN T_CHART_SELECT_bIsLayerListUp(void) { return s_bBaseMenuUp || s_bOverlayMenuUp ? TRUE : FALSE; }

// Frees the rows only. The menu flags, the keys and the layer registration are left as they are;
// s_vClose is the function that gives those back.
void T_CHART_SELECT_vCleanUp(void) {
  s_vFreeLakes();
  {
    MenuLock lock;
    s_vFreeLayers();
  }
  s_s32LakeListIndex = 1;
}

void T_CHART_SELECT_vResetManual(CS_LAYER_TYPE eLayer) {
  switch (eLayer) {
    case Base: s_bManualBase = FALSE; break;
    case Overlay: s_bManualOverlay = FALSE; break;
    case OverlayR: s_bManualOverlayR = FALSE; break;
    default: break;
  }
}

BOOLEAN T_CHART_SELECT_bIsManual(CS_LAYER_TYPE eLayer) {
  switch (eLayer) {
    case Base: return s_bManualBase;
    case Overlay: return s_bManualOverlay;
    case OverlayR: return s_bManualOverlayR;
    default: return FALSE;
  }
}

// ---- Keys ----------------------------------------------------------------------------------

void T_CHART_SELECT_vHandleKeys(const MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr || pKey->state != KEY_DOWN) return;
  // Read once for the whole key: it decides whether the cursor moves in the layer panel or in the
  // lake panel.
  const bool bLayers = s_bLayersReady && s_pAvailableLayers != nullptr;
  switch (pKey->key) {
    case KEY_BIT_CURSOR:
      switch (pKey->cursor) {
        case CURSOR_NORTH:
          if (bLayers) {
            // The cursor wraps at both ends. With 5 layer rows, north from row 0 goes to row 4 and
            // south from row 4 to row 0. s_vFollow then brings the window after it.
            s_s32LayerIndex = s_s32LayerIndex <= 0 ? static_cast<S32>(s_u32NumLayerRows) - 1 : s_s32LayerIndex - 1;
            s_vFollow(false);
          } else if (s_u32NumGroups > 0) {
            s_s32LakeListIndex = s_s32LakeListIndex <= 1 ? static_cast<S32>(s_u32NumGroups) : s_s32LakeListIndex - 1;
            s_vFollow(true);
          }
          s_vClick(true);
          break;
        case CURSOR_SOUTH:
          if (bLayers) {
            s_s32LayerIndex = s_s32LayerIndex >= static_cast<S32>(s_u32NumLayerRows) - 1 ? 0 : s_s32LayerIndex + 1;
            s_vFollow(false);
          } else if (s_u32NumGroups > 0) {
            s_s32LakeListIndex = s_s32LakeListIndex >= static_cast<S32>(s_u32NumGroups) ? 1 : s_s32LakeListIndex + 1;
            s_vFollow(true);
          }
          s_vClick(true);
          break;
        case CURSOR_EAST:
          s_vHandleCursorKeyEast();
          s_vClick(true);
          break;
        case CURSOR_WEST:
          s_vBack();
          s_vClick(true);
          break;
        default:
          // Leaves before the redraw signal, and without a click, as nothing has changed.
          return;
      }
      CHART_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
      break;
    case KEY_BIT_INFO:
      // INFO acts like cursor right, but gives the bad click when there is neither an open layer
      // panel nor a lake under the cursor.
      if (bLayers || s_pSelectedLake() != nullptr) {
        s_vHandleCursorKeyEast();
        s_vClick(true);
        CHART_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
      } else {
        s_vClick(false);
      }
      break;
    case KEY_BIT_EXIT:
      s_vBack();
      s_vClick(true);
      CHART_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
      break;
    default:
      log_me("[%d]%s: received %u\n", __LINE__, __func__, static_cast<unsigned>(pKey->key));
      s_vClick(false);
      break;
  }
}

// ---- The task ------------------------------------------------------------------------------

void T_CHART_SELECT_vStart(void) {
  // The list's draw reads the menu's rows whole under RES_CHART_SELECT_MENU, as every write does.
  U_VIEW_bNameDrawLock(T_CHART_SELECT_vDrawMasterList, RES_CHART_SELECT_MENU);
  // A true result is the failure case: the mailbox entry is taken, and the unit is reset because
  // the task can't receive its messages.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TCSM"), M_CHART_SELECT, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the Mapwright Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  for (FOURCHARID id : {FCID("CLMB"), FCID("CLMO"), FCID("CLRO")}) {
    H_DATABASE_bRegisterForDataWithConditions(id, M_CHART_SELECT, TRUE, FALSE, FALSE);
  }
  for (FOURCHARID id : {FCID("CLGB"), FCID("CLGO"), FCID("CLGR"), FCID("CMNU")}) {
    H_DATABASE_bRegisterForDataWithConditions(id, M_CHART_SELECT, TRUE, FALSE, TRUE);
  }
}

void T_CHART_SELECT_vHandleMessage(void* pMessage) {
  // Each message starts with the generic header, and its Cmd tells which full type the pointer may
  // be cast to.
  const GENERIC_MESSAGE* pGeneric = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (pGeneric->Cmd) {
    case CMD_ID_NEW_DATA: {
      const MESSAGE_NEW_DATA* p = static_cast<const MESSAGE_NEW_DATA*>(pMessage);
      const S32 v = p->dbValue.s32Val;
      const FOURCHARID id = p->FourCharId;
      if (id == FCID("CLMB")) {
        s_s32SelectedIndexBase = v;
        log_me("[%d]%s: s_s32SelectedIndexBase %d", __LINE__, __func__, static_cast<int>(v));
      } else if (id == FCID("CLMO")) {
        s_s32SelectedIndexOverlay = v;
        log_me("[%d]%s: s_s32SelectedIndexOverlay %d", __LINE__, __func__, static_cast<int>(v));
      } else if (id == FCID("CLRO")) {
        s_s32SelectedIndexOverlayR = v;
        log_me("[%d]%s: s_s32SelectedIndexOverlayR %d", __LINE__, __func__, static_cast<int>(v));
      } else if (id == FCID("CLGB")) {
        s_s32GroupIndexBase = v;
        log_me("[%d]%s: s_s32GroupIndexBase %d", __LINE__, __func__, static_cast<int>(v));
      } else if (id == FCID("CLGO")) {
        s_s32GroupIndexOverlay = v;
        log_me("[%d]%s: s_s32GroupIndexOverlay %d", __LINE__, __func__, static_cast<int>(v));
      } else if (id == FCID("CLGR")) {
        s_s32GroupIndexOverlayR = v;
        log_me("[%d]%s: s_s32GroupIndexOverlayR %d", __LINE__, __func__, static_cast<int>(v));
      } else if (id == FCID("CMNU") && p->dbValue.u32Val == 0 && (s_bBaseMenuUp || s_bOverlayMenuUp)) {
        // The menus closed under the panels: the panels close with them, so that no key stays
        // with a window that is no longer shown.
        s_vClose();
        CHART_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
      }
      break;
    }
    case CMD_ID_KEY_CHANGE:
      T_CHART_SELECT_vHandleKeys(static_cast<const MSG_KEY_CHANGE*>(pMessage));
      break;
    case CMD_ID_SHUTDOWN:
      s_vFreeLakes();
      {
        MenuLock lock;
        s_vFreeLayers();
      }
      break;
    default:
      break;
  }
  // Every case ends here, so the message is released exactly once. Handlers must neither free it
  // nor keep a pointer into it, and a new case must use break and not return.
  H_MEMORY_vDumpMail(pMessage);
}

void T_CHART_SELECT_vMain(void) {
  T_CHART_SELECT_vStart();
  // The 0 ends the list, as no length is passed along.
  const SEMA waitList[] = {SEMA_MBOX_MAPWRIGHT, 0};
  for (;;) {
    // One wake empties the mailbox, so messages that arrive during the handling are dealt with
    // before the next wait.
    L_SEMA_WaitMultiple(waitList);
    while (void* pMessage = L_MBOX_Receive(M_CHART_SELECT)) T_CHART_SELECT_vHandleMessage(pMessage);
  }
}

// ---- Drawing -------------------------------------------------------------------------------

void T_CHART_SELECT_vDrawMasterList(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  MenuLock lock;
  // Tested under the lock, so that the flags and the rows they vouch for can't change between this
  // test and the drawing.
  if (!s_bLakesReady || pBitmap == nullptr || !(s_bBaseMenuUp || s_bOverlayMenuUp)) return;
  const PANELS p = s_panels();
  if (p.bLakePanel && s_pLakeRows != nullptr) {
    const S32 width = static_cast<S32>(s_u32ActualLakeMenuWidth);
    const S32 n = static_cast<S32>(s_u32MaxLakesOnScreen);
    const bool bAbove = s_s32LakeTopIndex > 1;
    const bool bBelow = s_s32LakeBottomIndex < static_cast<S32>(s_u32NumGroups);
    const S32 bottom = s_s32Frame(pBitmap, p.lakeX, p.lakeTop, width, n, bAbove || bBelow);
    const S32 l = p.lakeX + 1;
    const FONT_DEF* font = U_MENU_pFont(17, TRUE);
    const S32 group = s_s32CurrentGroup();
    for (S32 j = 0; j < n; j++) {
      const S32 k = s_s32LakeTopIndex + j;
      // Skips a window position without a row, which also keeps the k - 1 below inside the array.
      if (k < 1 || k > static_cast<S32>(s_u32NumGroups)) continue;
      const CS_LLItem& row = s_pLakeRows[k - 1];
      const S32 b = p.lakeTop - ROW * (j + 1);
      if (j < n - 1 || bBelow) U_MENU_vLine(pBitmap, U_MENU_Color(MENU_CLR_SEPARATOR), l + 10, b, l + width - 10, b);
      // The lake that holds the current choice is shown in amber. OFF is left out, since it shows
      // its state with the radio icon.
      U_MENU_vText(pBitmap, row.s32Grouping == group && row.s32Grouping >= 0 ? MENU_CLR_AMBER : MENU_CLR_TEXT, l + 10,
                   b + 8, font, row.cLakeName);
      if (row.s32Grouping < 0) {
        const ICON* radio = s_s32GroupIndexOverlay == -1 ? &Torva_9_10_Radio_On : &Torva_9_10_Radio_Off;
        U_MENU_vPutIcon(pBitmap, radio, l + width - 52, b - 7);
      } else {
        U_MENU_vPutIcon(pBitmap, &Yv_Torva_Action_Arrow, l + width - U_MENU_s32IconWidth(&Yv_Torva_Action_Arrow) - 3, b + 2);
      }
      if (k == s_s32LakeListIndex) s_vHighlight(pBitmap, l, b, width);
    }
    if (bAbove || bBelow) s_vFooter(pBitmap, p.lakeX, bottom, width, bAbove, bBelow);
  }
  // Drawn after the lake panel, so that it lies on top where s_panels lets the two overlap.
  s_vDrawLayerPanel(pBitmap, p);
}

// ---- Tools and tests -----------------------------------------------------------------------

T_CHART_SELECT_VIEW T_CHART_SELECT_View(void) {
  T_CHART_SELECT_VIEW v{};
  v.bBaseMenuUp = s_bBaseMenuUp;
  v.bOverlayMenuUp = s_bOverlayMenuUp;
  v.bEvivere = s_bEvivere;
  v.bLakesReady = s_bLakesReady;
  v.bLayersReady = s_bLayersReady;
  v.u32LakeRows = s_u32NumGroups;
  {
    MenuLock lock;
    // The pointer and the count are read together under the lock, so that the count never belongs
    // to a list being replaced.
    v.u32LayerRows = s_pAvailableLayers != nullptr ? s_u32NumLayerRows : 0;
  }
  v.u32MaxLakesOnScreen = s_u32MaxLakesOnScreen;
  v.u32MaxLayersOnScreen = s_u32MaxLayersOnScreen;
  v.u32MaxLayersAllowedOnScreen = s_u32MaxLayersAllowedOnScreen;
  v.u32LakeWidth = s_u32ActualLakeMenuWidth;
  v.u32LayerWidth = s_u32ActualLayerMenuWidth;
  v.s32LakeTop = s_s32LakeTopIndex;
  v.s32LakeBottom = s_s32LakeBottomIndex;
  v.s32LakeCursor = s_s32LakeListIndex;
  v.s32LayerTop = s_s32LayerTopIndex;
  v.s32LayerBottom = s_s32LayerBottomIndex;
  v.s32LayerCursor = s_s32LayerIndex;
  const PANELS p = s_panels();
  v.s32LakeX = p.lakeX;
  v.s32LakeTopEdge = p.lakeTop;
  v.s32LayerX = p.layerX;
  v.s32LayerTopEdge = p.layerTop;
  v.s32SelectedBase = s_s32SelectedIndexBase;
  v.s32SelectedOverlay = s_s32SelectedIndexOverlay;
  v.s32SelectedOverlayR = s_s32SelectedIndexOverlayR;
  v.s32GroupBase = s_s32GroupIndexBase;
  v.s32GroupOverlay = s_s32GroupIndexOverlay;
  v.s32GroupOverlayR = s_s32GroupIndexOverlayR;
  return v;
}

// Rows count from 1, as the lake cursor does. Each output may be null if it isn't wanted. The name
// points into the lake rows themselves and the lock ends on return, so use or copy it before the
// rows are freed or another is added.
BOOLEAN T_CHART_SELECT_bLakeRow(U32 u32Row, const char** ppcName, U32* pu32Layers, S32* ps32Grouping) {
  MenuLock lock;
  if (s_pLakeRows == nullptr || u32Row < 1 || u32Row > s_u32NumGroups) return FALSE;
  const CS_LLItem& row = s_pLakeRows[u32Row - 1];
  if (ppcName != nullptr) *ppcName = row.cLakeName;
  if (pu32Layers != nullptr) *pu32Layers = row.u32NumLayers;
  if (ps32Grouping != nullptr) *ps32Grouping = row.s32Grouping;
  return TRUE;
}

// Rows count from 0, as the layer cursor does. The row is copied out under the lock, so the
// caller's copy outlives the list.
BOOLEAN T_CHART_SELECT_bLayerRow(U32 u32Row, LAYERINFONODE* pRow) {
  MenuLock lock;
  if (s_pAvailableLayers == nullptr || u32Row >= s_u32NumLayerRows || pRow == nullptr) return FALSE;
  *pRow = s_pAvailableLayers[u32Row];
  return TRUE;
}

void T_CHART_SELECT_vResetForTest(void) {
  // Freeing the rows also clears the two ready flags. What follows gives the other state the
  // values it has at program start.
  s_vFreeLakes();
  {
    MenuLock lock;
    s_vFreeLayers();
  }
  s_u32MaxLakesOnScreen = s_u32MaxLayersOnScreen = s_u32MaxLayersAllowedOnScreen = 0;
  s_u32ActualLakeMenuWidth = s_u32ActualLayerMenuWidth = CHART_SELECT_MIN_WIDTH;
  s_s32LakeTopIndex = s_s32LakeBottomIndex = 1;
  s_s32LayerTopIndex = s_s32LayerBottomIndex = 0;
  s_s32LakeListIndex = 1;
  s_s32LayerIndex = 0;
  s_s32MenuIndex = 0;
  s_s32SelectedIndexBase = 0;
  s_s32SelectedIndexOverlay = s_s32SelectedIndexOverlayR = -1;
  s_s32GroupIndexBase = 0;
  s_s32GroupIndexOverlay = s_s32GroupIndexOverlayR = -1;
  s_bBaseMenuUp = s_bOverlayMenuUp = s_bEvivere = FALSE;
  s_bManualBase = s_bManualOverlay = s_bManualOverlayR = FALSE;
}
