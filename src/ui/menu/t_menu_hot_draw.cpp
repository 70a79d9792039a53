/*
 * Paints the hot menu and the quick-setup menu, frame by frame, from the shared menu state. Each
 * layer function checks under the lock whether its menu is up, releases it for the background
 * mask, then locks and checks again before drawing. The hot menu is either a scrolling list or a
 * compact frame around the active row; quick setup is always a titled list. List drawing stores
 * the width and active row anchor that the compact frame later relies on. Coordinates grow upward,
 * so the first item has the largest y.
 */
#include "ui/menu/t_menu_hot_draw.h"

#include <algorithm>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "gfx/icons_generated.h"
#include "ui/menu/t_menu_active_row.h"
#include "ui/menu/t_menu_draw.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/t_menu_services.h"
#include "ui/menu/t_menu_strings.h"
#include "ui/dialog/u_dialog_bars.h"
#include "ui/menu/u_menu_controls.h"
#include "gfx/text/u_wstring.h"

// Set by the hot menu layer on each drawn frame, before s_vList reads it to choose the minimum
// width, the row start and whether the title strip appears.
BOOLEAN s_bDrawHotMenuWithTitle = FALSE;

// The module's screen texts: one English text in both text forms until translations exist.
namespace menu_hot_text {
const char* const Views[NUMBER_OF_LANGUAGES] = U_WSTRING_ENGLISH_TEXTS("Views");
const char* const Quick_Setup[NUMBER_OF_LANGUAGES] = U_WSTRING_ENGLISH_TEXTS("Quick Setup");
const char* const Choose_Settings[NUMBER_OF_LANGUAGES] =
    U_WSTRING_ENGLISH_TEXTS("Choose settings and EXIT to continue");
}  // namespace menu_hot_text
using namespace menu_hot_text;

namespace {

constexpr U32 TITLE_BYTES = 50;
constexpr U32 QUICK_TITLE_BYTES = 52;
// Room for MENU_VALUE_TEXT_CHARS two-byte characters plus a two-byte terminator.
constexpr U32 TEXT_BYTES = 2 * MENU_VALUE_TEXT_CHARS + 2;
// Row height in pixels; an item's y is the bottom of its row, and the next item sits 54 lower.
constexpr S32 ROW = 54;
constexpr S32 HOT_ROWS = 9;
// The view value of a hot menu slot that turns the title strip on.
constexpr U32 VIEWS_HOT_MENU = 351;

constexpr auto s_w = &U_MENU_s32IconWidth;
constexpr auto s_h = &U_MENU_s32IconHeight;
constexpr auto s_tw = &U_MENU_s32TextWidth;
constexpr auto s_icon = &U_MENU_vPutIcon;
constexpr auto s_outline = &U_MENU_vOutline;
constexpr auto s_fill = &U_MENU_vFill;
constexpr auto s_text = &U_MENU_vText;
// A line in a colour-table entry.
void s_line(BITMAP* bmp, U32 entry, S32 x0, S32 y0, S32 x1, S32 y1) {
  U_MENU_vLine(bmp, U_MENU_Color(entry), x0, y0, x1, y1);
}

// In a Unicode language a character takes two bytes, so one zero byte may be half of a character;
// the text is empty only when both leading bytes are zero.
bool s_valueEmpty(const menu_item* item) {
  return item->value_string[0] == '\0' && (!U_WSTRING_bIsUnicodeLanguage() || item->value_string[1] == '\0');
}

// The value side of a hot or quick menu row: the icon of the current choice of a selector
// without value text, else the value text right-aligned to L + W - 9.
void s_valueSide(BITMAP* bmp, const menu_item* item, S32 L, S32 W, S32 y) {
  const FONT_DEF* bold = U_MENU_pFont(17, TRUE);
  if (item->control == M_SELECTION_BOX && s_valueEmpty(item)) {
    const M_SELECTION_BOX_PARAMETERS& p = item->parameters.selector;
    // A selector without value text draws nothing when it has no icon table or its selection lies
    // beyond the table; it never falls through to the text below.
    if (p.pSelectionIcons != nullptr && p.CurSelection < p.numberSelections) {
      const ICON* icon = p.pSelectionIcons[p.CurSelection];
      s_icon(bmp, icon, L + W - 11 - s_w(icon), y + (p.FourCharId == FCID("CPSM") ? 6 : 0));
    }
    return;
  }
  char value[MENU_VALUE_TEXT_CHARS];
  memcpy(value, item->value_string, sizeof value);
  // Two zero bytes end the copy in both text forms, one-byte and two-byte, even if the source
  // fills the whole array.
  value[sizeof value - 2] = '\0';
  value[sizeof value - 1] = '\0';
  s_text(bmp, MENU_CLR_AMBER, L + W - 9 - s_tw(bold, value), y + 8, bold, value);
}

// The title strip of the views hot menu and the quick-setup menu.
void s_titleStrip(BITMAP* bmp, S32 L, S32 W) {
  s_fill(bmp, MENU_CLR_TAB, L + 2, 561, W - 2, 37);
  s_line(bmp, MENU_CLR_SEPARATOR, L + 1, 560, L + 1, 598);
  s_line(bmp, MENU_CLR_FRAME, L + 1, 560, L + 1 + W, 560);
  s_line(bmp, MENU_CLR_SHADOW, L + 2, 561, L + W, 561);
  s_line(bmp, MENU_CLR_SEPARATOR, L + 2, 598, L + W, 598);
  s_line(bmp, MENU_CLR_SHADOW, L + W, 597, L + W, 561);
}

// Centres the font height in the 40 pixel strip above 558 and adds the descender to reach the
// baseline: height 20 and descender 4 would give 558 + 10 + 4 = 572.
S32 s_titleBaseline() {
  const FONT_DEF* regular = U_MENU_pFont(17, FALSE);
  const S32 h = static_cast<S32>(G_STRING_u32GetHeight(regular));
  const S32 d = static_cast<S32>(G_FONTS_u32GetDescenderHeight(regular));
  return 558 + (40 - h) / 2 + d;
}

// Lays out at most nine rows in a box whose top edge is fixed, so more rows move the bottom edge
// yb down. Twelve items without a title give yb = 598 - 486 - 24 = 88, with the footer below the
// last row at y 113.
void s_vList(BITMAP* bmp, S32 n, S32 activeIndex) {
  const FONT_DEF* regular = U_MENU_pFont(17, FALSE);
  const FONT_DEF* bold = U_MENU_pFont(17, TRUE);
  const bool bTitle = s_bDrawHotMenuWithTitle != FALSE;

  // A short list fits whole, so any old scroll position is dropped. The stored bottom is n, one
  // past the last index; the local last is cut back to n - 1 below.
  if (n < HOT_ROWS) {
    s_TopMenuItem = 0;
    s_BottomMenuItem = n;
  }
  S32 W = std::max<S32>(static_cast<S32>(T_MENU_u32FindMinMenuWidths(static_cast<S16>(n))), bTitle ? 410 : 378);
  s_minMenuWidth = static_cast<U32>(W);
  const S32 L = T_MENU_s32CenteredLeft(s_minMenuWidth);

  S32 first = 0;
  S32 last = 0;
  // Going to the first item rewinds the stored window to the top; any other item keeps the stored
  // window as a starting point.
  if (activeIndex == 0) {
    first = 0;
    last = HOT_ROWS - 1;
    s_TopMenuItem = 0;
    s_BottomMenuItem = HOT_ROWS - 1;
  } else {
    first = s_TopMenuItem;
    last = s_BottomMenuItem;
  }
  if (last >= n) last = n - 1;
  // An active item below the window pulls it down for this frame only, without storing it: with 12
  // items, window 0 to 8 and item 9 active, rows 1 to 9 are drawn.
  if (activeIndex > last) {
    last = activeIndex;
    if (n >= 10) first = activeIndex - (HOT_ROWS - 1);
  }
  first = std::max(first, 0);

  const bool bScrolls = !(last >= n - 1 && first == 0);
  const S32 F = bScrolls ? 24 : 0;
  const S32 T = bTitle ? 40 : 0;
  const S32 RS = n <= 0 ? 0 : std::min(n, HOT_ROWS);
  const S32 yb = 598 - ROW * RS - T - F;
  const S32 H = T + ROW * RS + F;
  s_fill(bmp, MENU_CLR_BODY, L, yb, W + 2, H + 1);
  s_outline(bmp, MENU_CLR_FRAME, L, yb, W + 2, H + 2);
  s_line(bmp, MENU_CLR_SHADOW, L + 1, yb + 1, L + W, yb + 1);

  // The body fill also covers the strip's area, so the strip has to come after it.
  if (bTitle) {
    s_titleStrip(bmp, L, W);
    s_icon(bmp, &ViewTab_icon_over, L + 11, 559 + (40 - s_h(&ViewTab_icon_over)) / 2);
    char buffer[TEXT_BYTES];
    s_text(bmp, MENU_CLR_TEXT, L + 23 + s_w(&ViewTab_icon_over), s_titleBaseline(), bold,
           U_MENU_pcText(Views, buffer, sizeof buffer));
  }
  if (bScrolls) {
    const bool bUp = first > 0;
    // The footer exists only if some item is out of view, so with nothing above, something must be
    // below and the down icon is the right fallback.
    const ICON* footer = bUp && last < n - 1 ? &Yv_Torva_Footer_Both : bUp ? &Yv_Torva_Footer_Up : &Yv_Torva_Footer_Down;
    s_icon(bmp, footer, L + (W - s_w(footer)) / 2, yb + (24 - s_h(footer)) / 2);
  }
  if (bTitle) {
    s_line(bmp, MENU_CLR_SEPARATOR, L + 1, 559, L + W, 559);
  } else {
    s_line(bmp, MENU_CLR_SEPARATOR, L + 1, 598, L + W, 598);
  }

  const S32 firstY = bTitle ? 506 : 545;
  char title[TITLE_BYTES];
  for (S32 i = first; i <= last && i < n && i < MENU_MAX_ACTIVE_ITEMS; i++) {
    const menu_item* item = s_activeMenuList[i];
    const S32 y = firstY - ROW * (i - first);
    if (i == activeIndex) s_activeItemAnchor = POINT{L, y};
    // A null entry still takes up its row and separator, which keeps the later rows at their
    // places.
    if (item != nullptr) {
      const ICON* listIcon = nullptr;
      const ICON* marker = nullptr;
      T_MENU_vRowTitle(item, title, sizeof title, &listIcon, &marker);
      // A list icon moves the title right by its width, so a 40 pixel icon starts it at L + 51;
      // the marker sits at the right edge and moves nothing.
      S32 shift = 0;
      if (listIcon != nullptr || marker != nullptr) {
        s_icon(bmp, listIcon, L + 3, y + 55 - s_h(listIcon));
        shift = s_w(listIcon);
        s_icon(bmp, marker, L + W - 2 - s_w(marker), y + 1);
      }
      s_text(bmp, MENU_CLR_TEXT, L + 11 + shift, y + 32, regular, title);
      s_valueSide(bmp, item, L, W, y);
    }
    if (i != last || bScrolls) s_line(bmp, MENU_CLR_SEPARATOR, L + 10, y, L + W - 11, y);
  }
}

// Frames the active row alone, with a strip above or below that hints at neighbouring items.
// Position and width come from s_activeItemAnchor and s_minMenuWidth, which are not computed here,
// so a list must have been drawn before.
void s_vCompact(BITMAP* bmp, S32 n, S32 k) {
  if (menu_item* item = T_MENU_pActiveItem()) T_MENU_vUpdateDisplayStrings(item, FALSE);
  const S32 ax = s_activeItemAnchor.x;
  const S32 ay = s_activeItemAnchor.y;
  const S32 W = static_cast<S32>(s_minMenuWidth);
  bool bUpper = true;
  bool bLower = true;
  if (k == 0 && n == 1) {
    bLower = false;  // the bare row with the upper strip, no outline
  } else if (k == 0) {
    // The outline covers the row and one strip, 79 high; a middle item has both strips and needs
    // 102, starting 24 below the row.
    s_outline(bmp, MENU_CLR_FRAME, ax, ay - 24, W + 2, 79);
    bUpper = false;
  } else if (k == n - 1) {
    s_outline(bmp, MENU_CLR_FRAME, ax, ay - 1, W + 2, 79);
    bLower = false;
  } else {
    s_outline(bmp, MENU_CLR_FRAME, ax, ay - 24, W + 2, 102);
  }
  if (bUpper) {
    s_fill(bmp, MENU_CLR_BODY, ax + 1, ay + 54, W, 23);
    s_line(bmp, MENU_CLR_SEPARATOR, ax + 1, ay + 76, ax + W, ay + 76);
  }
  if (bLower) {
    s_fill(bmp, MENU_CLR_BODY, ax + 1, ay - 23, W, 23);
    s_line(bmp, MENU_CLR_SHADOW, ax + 1, ay - 23, ax + W, ay - 23);
  }
  if (k > 0) s_icon(bmp, &Yv_Torva_Footer_Up, ax + (W - s_w(&Yv_Torva_Footer_Up)) / 2, ay + 55);
  if (k < n - 1) s_icon(bmp, &Yv_Torva_Footer_Down, ax + (W - s_w(&Yv_Torva_Footer_Up)) / 2, ay - 22);
}

}  // namespace

void T_MENU_vDrawHotMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  {
    // Whether anything is drawn is decided under the lock; the mask is put without it.
    MenuResourceLock lock;
    if (s_bMenuHidden || s_activeMenu != EVIVERE_MENU) return;
  }
  T_MENU_vDrawMaskBackground(pBitmap);
  MenuResourceLock lock;
  // The state may have changed while the lock was released for the mask, so the first check no
  // longer counts.
  if (s_bMenuHidden || s_activeMenu != EVIVERE_MENU) return;
  const S32 n = std::min<S32>(s_numActiveMenuItems, MENU_MAX_ACTIVE_ITEMS);
  if (n <= 0) {
    // Every item is gone: the menus close at this frame.
    if (s_activeMenu == FLOATING_MENU) T_NAV_vClearGoToMenu();
    if (s_activeMenu != QUICK_SETUP_MENU) T_MENU_vDoRemoveMenus(FALSE);
    return;
  }
  const U32 slot = s_activeHotMenu;
  // The slot is range-checked before it indexes s_hotMenus; an out-of-range slot simply gets no
  // title.
  s_bDrawHotMenuWithTitle = slot < MENU_NUM_HOT_MENUS && s_hotMenus[slot].view == VIEWS_HOT_MENU;
  // n is at least 1 here, so the clamp range is valid; a stale index is corrected for drawing
  // only, not in the shared state.
  const S32 k = std::clamp<S32>(s_activeMenuItemIndex, 0, n - 1);
  if (s_bShowMenuList) {
    s_vList(pBitmap, n, k);
  } else {
    s_vCompact(pBitmap, n, k);
  }
  // Comes after the layout, so in list mode the anchor already belongs to this frame, and the lock
  // is still held.
  T_MENU_vDrawMenuActiveItem(pBitmap, pSpec);
}

void T_MENU_vDrawQuickMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  {
    MenuResourceLock lock;
    if (s_quickMenu.numMenuItems <= 0) return;
  }
  T_MENU_vDrawMaskBackground(pBitmap);
  MenuResourceLock lock;
  if (s_quickMenu.numMenuItems <= 0) return;
  const FONT_DEF* regular = U_MENU_pFont(17, FALSE);
  const FONT_DEF* bold = U_MENU_pFont(17, TRUE);
  const S32 n = std::clamp<S32>(s_numActiveMenuItems, 0, MENU_MAX_ACTIVE_ITEMS);

  const S32 W = std::max<S32>(static_cast<S32>(T_MENU_u32FindMinMenuWidths(static_cast<S16>(n))), 418);
  s_minMenuWidth = static_cast<U32>(W);
  const S32 L = T_MENU_s32CenteredLeft(s_minMenuWidth);

  // The box hangs from the title strip and grows down by 54 per item: five items give yb = 288.
  const S32 yb = 558 - ROW * n;
  s_fill(pBitmap, MENU_CLR_BODY, L, yb, W + 2, ROW * n + 41);
  s_outline(pBitmap, MENU_CLR_FRAME, L, yb, W + 2, ROW * n + 42);
  s_line(pBitmap, MENU_CLR_SHADOW, L + 1, yb + 1, L + W, yb + 1);
  s_titleStrip(pBitmap, L, W);
  char buffer[TEXT_BYTES];
  s_text(pBitmap, MENU_CLR_TEXT, L + 11, s_titleBaseline(), bold, U_MENU_pcText(Quick_Setup, buffer, sizeof buffer));
  U_DIALOG_vDrawDialogGenericNotification(pBitmap, U_MENU_pcText(Choose_Settings, buffer, sizeof buffer));

  const S32 page = s_bIceModel ? QUICK_MENU_WINDOW_ROWS_ICE : QUICK_MENU_WINDOW_ROWS;
  S32 first = std::max<S32>(s_TopMenuItem, 0);
  S32 last = s_BottomMenuItem;
  // Same idea as in the hot list, but the page size depends on the model: with a page of 6 and
  // item 8 active below the window, rows 3 to 8 are shown. The stored window is only read here.
  if (s_activeMenuItemIndex > last) {
    last = s_activeMenuItemIndex;
    if (n > page) first = s_activeMenuItemIndex + 1 - page;
  }
  // Keeps the index inside the active list; with no items last becomes -1 and the loop does not
  // run.
  last = std::min(last, n - 1);
  char title[QUICK_TITLE_BYTES];
  for (S32 i = first; i <= last; i++) {
    const menu_item* item = s_activeMenuList[i];
    const S32 y = 506 - ROW * (i - first);
    if (i == s_activeMenuItemIndex) s_activeItemAnchor = POINT{L, y};
    if (item != nullptr) {
      // The buffer is shared by all rows, so it is cleared to keep the previous title out of this
      // one.
      memset(title, 0, sizeof title);
      T_MENU_vAppendText(title, sizeof title, U_MENU_pcText(item->pMenuTitle, buffer, sizeof buffer));
      s_text(pBitmap, MENU_CLR_TEXT, L + 11, y + 32, regular, title);
      s_valueSide(pBitmap, item, L, W, y);
    }
    if (i != last) s_line(pBitmap, MENU_CLR_SEPARATOR, L + 10, y, L + W - 11, y);
  }
  T_MENU_vDrawMenuActiveItem(pBitmap, pSpec);
}
