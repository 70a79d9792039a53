/*
 * Draws the menu layers: the tabbed main menu, the list form shared by sub-menus, info, floating
 * and single-centred menus, and the confirm box. Each layer takes the menu lock before it reads
 * the shared item list, scroll range and highlight. The two list layers settle width and left
 * edge, draw header, frame and plain rows, and leave s_minMenuWidth and s_activeItemAnchor for
 * T_MENU_vDrawMenuActiveItem, which must therefore come last. Screen y grows upward, so the header
 * sits at about 560 and the rows step down from it by 54.
 */
#include "ui/menu/t_menu_draw.h"

#include <algorithm>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "gfx/icons_generated.h"
#include "ui/menu/t_menu_active_row.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/t_menu_strings.h"
#include "ui/dialog/u_dialog.h"
#include "ui/menu/u_menu_controls.h"
#include "gfx/text/u_wstring.h"

// The module's screen texts: one English text in both text forms until translations exist.
namespace menu_draw_text {
const char* const Confirm[NUMBER_OF_LANGUAGES] = U_WSTRING_ENGLISH_TEXTS("Confirm:");
const char* const No[NUMBER_OF_LANGUAGES] = U_WSTRING_ENGLISH_TEXTS("No");
const char* const Yes[NUMBER_OF_LANGUAGES] = U_WSTRING_ENGLISH_TEXTS("Yes");
}  // namespace menu_draw_text
using namespace menu_draw_text;

namespace {

constexpr U32 TITLE_BYTES = 50;
constexpr U32 STATEMENT_BYTES = 100;
// Room for 80 two-byte characters and a two-byte terminator: 2 * 80 + 2 = 162.
constexpr U32 TEXT_BYTES = 2 * MENU_VALUE_TEXT_CHARS + 2;
constexpr S32 ROW = 54;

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

// Compares with the English entry whatever language is shown, so a menu is recognised in all of
// them. The match is exact: changing the English text in a table also drops the special layout or
// icon tied to it here.
bool s_english(DB_TEXT_TABLE table, const char* text) {
  return table != nullptr && table[LANGUAGE_ENGLISH] != nullptr && strcmp(table[LANGUAGE_ENGLISH], text) == 0;
}
bool s_englishAny(DB_TEXT_TABLE table, std::initializer_list<const char*> texts) {
  for (const char* text : texts) {
    if (s_english(table, text)) return true;
  }
  return false;
}

// An item title in the current language (English fallback, widened) in a 50-byte buffer.
const char* s_title(DB_TEXT_TABLE table, char* title) {
  // The text is appended to what the buffer holds, and callers reuse one buffer for row after row,
  // so without this the previous title would stay in front.
  memset(title, 0, TITLE_BYTES);
  char buffer[TEXT_BYTES];
  T_MENU_vAppendText(title, TITLE_BYTES, U_MENU_pcText(table, buffer, sizeof buffer));
  return title;
}

// A value text cut to its 80 bytes and terminated.
const char* s_value(const menu_item* item, char* out) {
  // The size of out is not passed, so it must hold at least MENU_VALUE_TEXT_CHARS bytes. The last
  // two are zeroed to end both 8-bit and 16-bit text.
  memcpy(out, item->value_string, MENU_VALUE_TEXT_CHARS);
  out[MENU_VALUE_TEXT_CHARS - 2] = '\0';
  out[MENU_VALUE_TEXT_CHARS - 1] = '\0';
  return out;
}

bool s_valueEmpty(const menu_item* item) {
  // In 16-bit big-endian text a first byte of zero may be the high half of a letter ('A' is 00
  // 41), so for a Unicode language the second byte must be zero too.
  return item->value_string[0] == '\0' && (!U_WSTRING_bIsUnicodeLanguage() || item->value_string[1] == '\0');
}

const ICON* s_currentChoiceIcon(const menu_item* item) {
  const M_SELECTION_BOX_PARAMETERS& p = item->parameters.selector;
  // Null without an icon list or when the choice is out of range: with 5 selections, index 5 has
  // no icon.
  if (p.pSelectionIcons == nullptr || p.CurSelection >= p.numberSelections) return nullptr;
  return p.pSelectionIcons[p.CurSelection];
}

// Null means the list shows no rows above or below to scroll to, and callers then draw no footer.
const ICON* s_footer(bool bUp, bool bDown) {
  if (bUp && bDown) return &Yv_Torva_Footer_Both;
  if (bUp) return &Yv_Torva_Footer_Up;
  if (bDown) return &Yv_Torva_Footer_Down;
  return nullptr;
}

// The highlighted twin of a tab icon; any other icon stays itself.
const ICON* s_overTwin(const ICON* icon) {
  static const ICON* const pairs[][2] = {
      {&acc_icon, &acc_icon_over},         {&Alarm_icon, &Alarm_icon_over},
      {&ChartTab_icon, &ChartTab_icon_over}, {&Skerrymoor_Cartography_icon, &Skerrymoor_Cartography_icon_over},
      {&Navtab_icon, &Navtab_icon_over},   {&NetworkTab_icon, &NetworkTab_icon_over},
      {&PlatTab_icon, &PlatTab_icon_over}, {&Setup_icon, &Setup_icon_over},
      {&SonarTab_icon, &SonarTab_icon_over}, {&ViewTab_icon, &ViewTab_icon_over},
      {&RederudiTab_icon, &RederudiTab_icon_over}};
  // Icons are matched by address, not by content, so a tab registered with a copy of an icon would
  // not be highlighted.
  for (const auto& pair : pairs) {
    if (pair[0] == icon) return pair[1];
  }
  return icon;
}

bool s_listedMenu(ACTIVE_MENU menu) {
  // Leans on the numeric order of ACTIVE_MENU: the range 5 to 11 takes in the main sub-menu levels
  // and the info, floating and single-centred menus. A value inserted between them would count as
  // listed too.
  return menu == EVIVERE_SUB_MENU || (menu >= MAIN_SUB_MENU && menu <= SINGLE_CENTERED_MENU) || menu == INFO_SUB_MENU;
}

bool s_dataBox(const menu_item* item) {
  return item != nullptr && item->priority >= MENU_NMEA2K_DATA_BOX1 && item->priority <= MENU_NMEA2K_DATA_BOX18;
}

// Draws a tab that is not the active one. It covers x to x + 53, which is why callers step by 54.
void s_vTab(BITMAP* bmp, S32 x) {
  s_outline(bmp, MENU_CLR_SEPARATOR, x, 561, 53, 38);
  s_line(bmp, MENU_CLR_FRAME, x + 53, 561, x + 53, 599);
  s_line(bmp, MENU_CLR_SHADOW, x + 52, 561, x + 52, 598);
  s_fill(bmp, MENU_CLR_TAB, x + 1, 561, 51, 37);
}

// Remembers the scroll range and highlight of the current menu level. The order is bottom, top,
// highlighted item; a level outside the table is ignored.
void s_storeRange(S32 top) {
  if (s_menuLevel >= 0 && s_menuLevel < MENU_MAX_LEVELS) {
    MenuItemRange[s_menuLevel] = {s_BottomMenuItem, top, s_activeMenuItemIndex};
  }
}

// Keeps the tab loops inside s_mainMenuTabs even if the stored last index is larger than the
// table.
S32 s_lastTab() { return std::min<S32>(s_lastTabIndex, static_cast<S32>(NUM_TAB_PRIORITIES) - 1); }

}  // namespace

void T_MENU_vDrawMaskBackground(BITMAP* pBitmap) {
  // Other views, 154 among them, get no mask. The layers call this without holding the menu lock.
  const LAYER_ID view = U_VIEW_eCurrentView();
  if (view == 151 || view == 152 || view == 153 || view == 155) s_icon(pBitmap, &Yv_Torva_10_Mask, 0, 0);
}

void T_MENU_vDrawMoreDownTab(BITMAP* pBitmap, POINT* pAnchor, U32 u32Width, BOOLEAN bUp, BOOLEAN bDown, BOOLEAN,
                             BOOLEAN) {
  const ICON* icon = s_footer(bUp, bDown);
  if (icon == nullptr || pAnchor == nullptr) return;
  // Centres the icon in a strip 24 pixels high: a 30 by 10 icon in a width of 410 gets the offsets
  // 190 and 7. The subtraction is unsigned, so the icon must be no wider than u32Width and no
  // higher than 24.
  const U32 x = (u32Width - G_ICON_u32GetWidth(icon)) >> 1;
  const U32 y = (24u - G_ICON_u32GetHeight(icon)) >> 1;
  s_icon(pBitmap, icon, pAnchor->x + static_cast<S32>(x), pAnchor->y + static_cast<S32>(y));
}

// Besides drawing, this writes shared state: it may rebuild the active list, reset s_activeTab,
// and set the width, anchor and stored range that other menu code reads.
void T_MENU_vDrawMainMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  // Whether to put the mask is decided on a copy of the menu state taken under the lock; the
  // mask itself is put without it, and the state is looked at again once the lock is held.
  bool bMask = false;
  {
    MenuResourceLock lock;
    if (s_bMenuHidden) return;
    // The first draw after opening builds the item list, and clearing the flag keeps later frames
    // from building it again.
    if (s_bActivatingMainMenu) {
      T_MENU_vUpdateActiveMenuList();
      s_bActivatingMainMenu = FALSE;
    }
    // While a main sub-menu is open, T_MENU_vDrawSubMenuLayer puts the mask and this layer draws
    // nothing.
    bMask = s_activeMenu < MAIN_SUB_MENU || s_activeMenu > MAIN_SUB_MENU_3;
  }
  if (bMask) T_MENU_vDrawMaskBackground(pBitmap);
  MenuResourceLock lock;
  // The menu may have changed while the lock was free, so the test is made again on the current
  // state.
  if (s_activeMenu >= MAIN_SUB_MENU && s_activeMenu <= MAIN_SUB_MENU_3) return;

  const FONT_DEF* regular = U_MENU_pFont(17, FALSE);
  const FONT_DEF* bold = U_MENU_pFont(17, TRUE);
  char title[TITLE_BYTES];
  char value[MENU_VALUE_TEXT_CHARS];

  // Tabs: the count of shown tabs and the fallback to Setup.
  const S32 lastTab = s_lastTab();
  S32 K = 0;
  for (S32 t = 0; t <= lastTab; t++) K += s_mainMenuTabs[t].bTabActive ? 1 : 0;
  if (s_activeTab < 0 || s_activeTab >= static_cast<S32>(NUM_TAB_PRIORITIES) || !s_mainMenuTabs[s_activeTab].bTabActive) {
    // Changes the shared index, not just this drawing, so the code below and the key handling work
    // from a tab that is meant to be shown.
    s_activeTab = SETUP_TAB_PRIORITY;
  }
  const menu_tab& active = s_mainMenuTabs[s_activeTab];
  const ICON* activeIcon = active.pTabIcon != nullptr ? s_overTwin(active.pTabIcon) : nullptr;
  // Text, icon and 36 pixels of margin, but at least 185: text 100 and icon 30 give 166, raised to
  // 185, while text 160 gives 226.
  const S32 TW = std::max<S32>(s_tw(regular, s_title(active.pTabTitle, title)) + s_w(active.pTabIcon) + 36, 185);

  // Width and place.
  const S32 listWidth = static_cast<S32>(T_MENU_u32FindMinMenuWidths(s_numActiveMenuItems));
  // The active tab plus 54 for each other shown tab, or the list if that is wider. Five tabs with
  // TW = 185 need 185 + 216 = 401, so a list width of 410 wins.
  const S32 W = std::max(TW + 54 * (K - 1), listWidth);
  s_minMenuWidth = static_cast<U32>(std::max(W, 0));
  const S32 L = T_MENU_s32CenteredLeft(s_minMenuWidth);

  // Header and the tabs either side of the active one.
  s_outline(pBitmap, MENU_CLR_FRAME, L, 560, W + 2, 40);
  s_line(pBitmap, MENU_CLR_SEPARATOR, L + 1, 559, L + 1 + W, 559);
  // Tabs before the active one run rightward from the left edge; after the loop xa is the left
  // edge of the active tab.
  S32 xa = L + 1;
  for (S32 t = 0; t < s_activeTab && t <= lastTab; t++) {
    if (!s_mainMenuTabs[t].bTabActive) continue;
    s_vTab(pBitmap, xa);
    const ICON* icon = s_mainMenuTabs[t].pTabIcon;
    s_icon(pBitmap, icon, xa - 1 + (54 - s_w(icon)) / 2, 560 + (40 - s_h(icon)) / 2);
    xa += 54;
  }
  // Tabs after the active one are laid from the right edge inward, last tab first, so spare width
  // falls between them and the active tab. The first covers L + W - 52 to L + W + 1, ending on the
  // frame line.
  S32 xr = L + W - 52;
  for (S32 t = lastTab; t > s_activeTab; t--) {
    if (!s_mainMenuTabs[t].bTabActive) continue;
    s_vTab(pBitmap, xr);
    const ICON* icon = s_mainMenuTabs[t].pTabIcon;
    s_icon(pBitmap, icon, xr + (54 - s_w(icon)) / 2, 559 + (40 - s_h(icon)) / 2);
    xr -= 54;
  }

  // The active tab, in focus or opening into the body.
  if (!s_bMenuItemActive) {
    s_fill(pBitmap, MENU_CLR_BODY, xa, 559, TW - 1, 39);
    s_outline(pBitmap, MENU_CLR_AMBER, xa, 559, TW, 40);
    s_outline(pBitmap, MENU_CLR_AMBER, xa + 1, 560, TW - 2, 38);
    s_outline(pBitmap, MENU_CLR_AMBER, xa + 2, 561, TW - 4, 36);
    s_line(pBitmap, MENU_CLR_FRAME, xa + TW, 560, xa + TW, 598);
  } else {
    s_outline(pBitmap, MENU_CLR_SEPARATOR, xa, 560, TW, 39);
    s_line(pBitmap, MENU_CLR_FRAME, xa + TW, 599, xa + TW, 560);
    s_line(pBitmap, MENU_CLR_SHADOW, xa + TW - 1, 598, xa + TW - 1, 559);
    // Starts at y 559 to cover the separator drawn there with the header, which is what joins the
    // tab to the body.
    s_fill(pBitmap, MENU_CLR_BODY, xa + 1, 559, TW - 2, 39);
  }
  const S32 h = static_cast<S32>(G_STRING_u32GetHeight(regular));
  const S32 a = static_cast<S32>(G_FONTS_u32GetAscenderHeight(regular));
  const S32 d = static_cast<S32>(G_FONTS_u32GetDescenderHeight(regular));
  // Centres the text in the 40-pixel header, with the descender added because text is placed by
  // its baseline: h = 20 and d = 4 give 558 + 10 + 4 = 572.
  const S32 y0 = 558 + (40 - h) / 2 + d;
  s_icon(pBitmap, activeIcon, xa + 9, y0 + 2 + (h - d - a) / 2 - s_h(activeIcon) / 2);
  s_text(pBitmap, MENU_CLR_TEXT, xa + 16 + s_w(activeIcon), y0, bold, s_title(active.pTabTitle, title));

  // Body.
  const S32 n = std::min<S32>(s_numActiveMenuItems, MENU_MAX_ACTIVE_ITEMS);
  const S32 top = std::max<S32>(s_TopMenuItem, 0);
  // Keeps the last drawn row inside the list: with 3 items, top 0 and a stored bottom of 7 it
  // becomes 2. An empty list gives bottom = top, so R is 1 and the body keeps one row for the
  // message.
  const S32 bottom = n > 0 ? std::clamp<S32>(s_BottomMenuItem, top, n - 1) : top;
  const S32 R = bottom - top + 1;
  const bool bScrolls = n > 0 && (s_BottomMenuItem < n - 1 || s_TopMenuItem > 0);
  // A scrolling list needs a 24-pixel strip under the rows for the arrow footer.
  const S32 F = bScrolls ? 24 : 0;
  // Lower edge of the body: 5 rows and a footer give 558 - 270 - 24 = 264.
  const S32 yb = 558 - ROW * R - F;
  s_line(pBitmap, MENU_CLR_FRAME, L, 561, L, yb);
  s_line(pBitmap, MENU_CLR_FRAME, L + 1 + W, 561, L + 1 + W, yb);
  s_line(pBitmap, MENU_CLR_FRAME, L, yb, L + 1 + W, yb);
  s_fill(pBitmap, MENU_CLR_BODY, L + 1, 559 - ROW * R - F, W, ROW * R + F);

  if (n <= 0) {
    char buffer[TEXT_BYTES];
    s_text(pBitmap, MENU_CLR_TEXT, L + 11, 537, regular, U_MENU_pcText(No_Menus_Available, buffer, sizeof buffer));
  } else {
    s_storeRange(s_TopMenuItem);
    for (S32 i = top; i <= bottom; i++) {
      const menu_item* item = s_activeMenuList[i];
      // Lower edge of the row: the first visible row is at 505, the third at 397.
      const S32 y = 505 - ROW * (i - top);
      // Set before the null test below, so the anchor is right even for an empty slot.
      if (i == s_activeMenuItemIndex) s_activeItemAnchor = POINT{L, y};
      // The last row needs a line under it only when the footer strip follows.
      if (i != bottom || bScrolls) s_line(pBitmap, MENU_CLR_SEPARATOR, L + 11, y, L + W - 10, y);
      if (item == nullptr) continue;
      s_text(pBitmap, MENU_CLR_TEXT, L + 11, y + 32, regular, s_title(item->pMenuTitle, title));
      // A selection box without value text shows the icon of its current choice instead.
      if (item->control == M_SELECTION_BOX && s_valueEmpty(item)) {
        const ICON* icon = s_currentChoiceIcon(item);
        s_icon(pBitmap, icon, L + W - 11 - s_w(icon), y);
      } else {
        s_value(item, value);
        s_text(pBitmap, MENU_CLR_AMBER, L + W - 10 - s_tw(bold, value), y + 8, bold, value);
      }
      if ((item->control == M_SUB_MENU || item->control == M_SUB_MENU_HOT) && item->pMenuIcon != nullptr) {
        s_icon(pBitmap, item->pMenuIcon, L + W - 10 - s_w(item->pMenuIcon), y + (54 - s_h(item->pMenuIcon)) / 2);
      }
    }
  }

  if (bScrolls) {
    // The up arrow appears when items lie above the first visible row, the down arrow when items
    // lie below the last.
    const ICON* footer = s_footer(s_TopMenuItem > 0, s_BottomMenuItem < n - 1);
    s_icon(pBitmap, footer, L + (W - s_w(footer)) / 2, 536 - ROW * R + (24 - s_h(footer)) / 2);
    s_line(pBitmap, MENU_CLR_SHADOW, L + 1, 535 - ROW * R, L + W, 535 - ROW * R);
  }

  // With the focus on the tab strip no row is highlighted; the amber outline is then on the tab.
  // The call follows the row loop because that loop sets the anchor and this paints over the plain
  // row.
  if (s_bMenuItemActive) T_MENU_vDrawMenuActiveItem(pBitmap, pSpec);
}

void T_MENU_vDrawSubMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  // As the main menu layer: the mask is decided under the lock and put without it.
  bool bMask = false;
  {
    MenuResourceLock lock;
    if (s_bMenuHidden) return;
    bMask = s_listedMenu(s_activeMenu) && s_numActiveMenuItems >= 1;
  }
  if (bMask) T_MENU_vDrawMaskBackground(pBitmap);
  MenuResourceLock lock;
  // Repeats the test from the first locked block, since the menu may have closed or emptied while
  // the mask was drawn.
  if (!s_listedMenu(s_activeMenu) || s_numActiveMenuItems < 1) return;
  T_MENU_vDrawSubMenuItems(pBitmap, pSpec);
  T_MENU_vDrawMenuActiveItem(pBitmap, pSpec);
}

void T_MENU_vDrawSubMenuItems(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  // T_MENU_vDrawSubMenuLayer already holds this lock when it calls here, so the lock must allow
  // the same thread to take it twice.
  MenuResourceLock lock;
  const FONT_DEF* regular = U_MENU_pFont(17, FALSE);
  const FONT_DEF* bold = U_MENU_pFont(17, TRUE);
  const S32 n = std::min<S32>(s_numActiveMenuItems, MENU_MAX_ACTIVE_ITEMS);
  const menu_item* activeItem = T_MENU_pActiveItem();

  // 1. The visible range.
  S32 first = 0;
  // Each kind of menu has its own first-row variable, while the last row is shared. Only the
  // sub-menu path stores its range for the level.
  switch (s_activeMenu) {
    case INFO_MENU:
      first = s_TopMenuItem;
      break;
    case FLOATING_MENU:
      first = s_TopFloatingMenuItem;
      break;
    case SINGLE_CENTERED_MENU:
      first = s_TopSingleCenteredMenuItem;
      break;
    default:
      first = s_TopSubMenuItem;
      s_storeRange(s_TopSubMenuItem);
      break;
  }
  const S32 last = s_BottomMenuItem;

  // 2. Width and place.
  S32 W = std::max<S32>(static_cast<S32>(T_MENU_u32FindMinMenuWidths(s_numActiveMenuItems)), 410);
  // A first position; the steps below may move the menu to the left or right screen edge.
  S32 L = T_MENU_s32CenteredLeft(static_cast<U32>(W));

  // 3. The header text and its limit.
  char header[TEXT_BYTES] = {};
  char buffer[TEXT_BYTES];
  DB_TEXT_TABLE name = nullptr;
  // The widest header text that fits without widening the menu: 385 for the minimum width of 410.
  S32 limit = W - 25;
  // The alternative name is 8-bit text: it is copied into a zeroed buffer, so it stays terminated,
  // and then widened in place for languages that need it.
  auto altName = [&](const char* alt) {
    memset(header, 0, sizeof header);
    strncpy(header, alt, MENU_ALT_NAME_CHARS - 1);
    U_WSTRING_vReplaceNarrowWithWide(header);
  };
  if (s_activeMenu == INFO_MENU) {
    if (s_activeInfoMenu >= 0 && s_activeInfoMenu < MENU_NUM_INFO_MENUS) {
      const INFO_MENU_TYPE& info = s_infoMenus[s_activeInfoMenu];
      // Kept even when the alternative name is displayed.
      name = info.pInfoMenuName;
      if (info.bDisplayAltName) {
        altName(info.aStrAltName);
      } else {
        T_MENU_vAppendText(header, sizeof header, U_MENU_pcText(name, buffer, sizeof buffer));
      }
    }
  } else if (s_activeMenu == FLOATING_MENU) {
    if (s_activeFloatingMenu >= 0 && s_activeFloatingMenu < MENU_NUM_FLOATING_MENUS) {
      const FLOATING_MENU_TYPE& floating = s_floatingMenus[s_activeFloatingMenu];
      name = floating.pFloatingMenuName;
      if (floating.bDisplayAltName) {
        altName(floating.aStrAltName);
      } else {
        T_MENU_vAppendText(header, sizeof header, U_MENU_pcText(name, buffer, sizeof buffer));
      }
      if (s_englishAny(name, {"Copy Rovelo", "Move Rovelo", "Presentation", "Harbor", "Coastal", "Offshore", "Weather"})) {
        // These menus take a fixed width at the left screen edge in place of the one from step 2.
        // The limit is again W - 25, here 353, so a longer header can still widen them.
        W = 378;
        L = 0;
        limit = 353;
      } else if (s_englishAny(name, {"Soundmesh", "Overlay Options", "Soundmesh Options", "Hardness Options",
                                     "Vegetation Options"})) {
        W = 410;
        L = 0;
        limit = 385;
      }
    }
  } else if (s_activeMenu == SINGLE_CENTERED_MENU) {
    name = s_singleCenteredMenus.pSingleCenteredMenuName;
    T_MENU_vAppendText(header, sizeof header, U_MENU_pcText(name, buffer, sizeof buffer));
  } else if (s_menuLevel >= 1 && s_menuLevel <= MENU_MAX_LEVELS) {
    // Level 0 is the menu itself, so the slot of level 1 is at index 0.
    const S32 slot = s_activeSubMenu[s_menuLevel - 1];
    if (slot >= 0 && slot < MENU_NUM_SUB_MENUS) {
      name = s_subMenus[slot].pSubMenuName;
      T_MENU_vAppendText(header, sizeof header, U_MENU_pcText(name, buffer, sizeof buffer));
      if (s_activeMenu >= MAIN_SUB_MENU && s_activeMenu <= MAIN_SUB_MENU_2 &&
          s_englishAny(name, {"Soundmesh", "Overlay Options", "Soundmesh Options", "Hardness Options",
                              "Vegetation Options", "CHIRP Configuration", "2D CHIRP Frequency Spectrum",
                              "SI CHIRP Frequency Spectrum", "DI CHIRP Frequency Spectrum",
                              "Imaging CHIRP Frequency Spectrum"})) {
        // Only the position changes here; the width from step 2 stays.
        L = 0;
      }
    }
  }
  const bool bPlainHeader = s_activeMenu == INFO_MENU || s_activeMenu == FLOATING_MENU;
  const FONT_DEF* headerFont = bPlainHeader ? regular : bold;
  const S32 HW = s_tw(bold, header);

  // 4. A wide header widens the menu.
  if (HW > limit) {
    // A header 400 wide gives W = 425. The left edge stays, so the menu grows to the right, except
    // at MAIN_SUB_MENU_2, which is set against the right edge of the 1024-pixel screen: L = 599.
    W = HW + 25;
    if (s_activeMenu == MAIN_SUB_MENU_2) L = 1024 - W;
  }
  // Stored after the last change to W, because the active row is drawn with this width.
  s_minMenuWidth = static_cast<U32>(W);

  // 5. Data-box items pin the menu at x 10.
  const S32 x0 = s_dataBox(activeItem) ? 10 : L;

  // 6. The header.
  bool bPlacement = false;
  // The place is worked out with the header, but the icon is drawn in the row loop when the
  // highlighted item is reached.
  POINT placement{0, 0};
  if (s_activeMenu != SINGLE_CENTERED_MENU && HW != 0) {
    s_outline(pBitmap, MENU_CLR_FRAME, x0, 560, W + 2, 40);
    s_outline(pBitmap, MENU_CLR_SEPARATOR, x0 + 1, 561, W, 38);
    s_outline(pBitmap, MENU_CLR_SHADOW, x0 + 2, 561, W - 1, 37);
    s_fill(pBitmap, MENU_CLR_TAB, x0 + 2, 562, W - 2, 36);
    S32 textX = x0 + 9;
    if (s_activeMenu == EVIVERE_SUB_MENU) {
      const ICON* icon = nullptr;
      if (s_english(name, "Sonar")) icon = &SonarTab_icon_over;
      if (s_english(name, "Radar")) icon = &Radar_icon_over;
      if (s_english(name, "Chart")) icon = &ChartTab_icon_over;
      if (s_english(name, "System")) icon = &System_icon_over;
      const char* current = U_MENU_pcText(name, buffer, sizeof buffer);
      // Compares just the first 9 bytes, so longer names that begin this way get the icon too. It
      // tests the displayed text, not the English entry.
      if (icon == nullptr && current != nullptr && strncmp(current, "NMEA 2000", 9) == 0) icon = &NMEA2K_icon_over;
      if (icon != nullptr) {
        s_icon(pBitmap, icon, x0 + 9, 561 + (40 - s_h(icon)) / 2);
        // Moves the header text clear of the icon: 30 pixels wide puts it at x0 + 51.
        textX += s_w(icon) + 12;
      }
    }
    if (s_activeMenu == MAIN_SUB_MENU && s_english(name, "Bluetooth Brask")) {
      U32 word1 = 0, word2 = 0;
      BOOLEAN valid1 = FALSE, valid2 = FALSE, found = FALSE, foundValid = FALSE;
      H_DATABASE_bFetchU32(FCID("SBT1"), &word1, &valid1, nullptr);
      H_DATABASE_bFetchU32(FCID("SBT2"), &word2, &valid2, nullptr);
      // An icon appears only when both words are valid and at least one is not zero; IBTT then
      // chooses which of the two.
      if (valid1 && valid2 && (word1 != 0 || word2 != 0)) {
        H_DATABASE_bFetchBoolean(FCID("IBTT"), &found, &foundValid, nullptr);
        const ICON* icon = found ? &Yv_Bbt_Icon_devicelist_Icon_paired_connected
                                 : &Yv_Bbt_Icon_devicelist_paired_notconnected;
        s_icon(pBitmap, icon, x0 + W - 10 - s_w(icon), 561 + (40 - s_h(icon)) / 2);
      }
    }
    if (!bPlainHeader && s_dataBox(activeItem) && activeItem->pMenuIcon != nullptr) {
      const LAYER_ID view = U_VIEW_eCurrentView();
      if (view >= 156 && view <= 159) {
        const ICON* icon = activeItem->pMenuIcon;
        // Right of the menu with its top level with the header. At x0 = 10 and W = 410 it starts
        // at 430; an icon 600 wide would pass 1024, so it moves back to 414.
        placement = POINT{x0 + W + 10, 562 - s_h(icon)};
        if (placement.x + s_w(icon) > 1024) placement.x = 1014 - s_w(icon);
        bPlacement = true;
      }
    }
    s_text(pBitmap, MENU_CLR_TEXT, textX, 572, headerFont, header);
  }

  // 7. The frame.
  const S32 R = std::max<S32>(last - first + 1, 0);
  const bool bScrolls = first > 0 || last < n - 1;
  S32 yf = 0;
  if (bScrolls) {
    // Both frame forms end at y 560, where they meet the header: 5 rows give 265 + 296 - 1 with
    // the footer and 289 + 272 - 1 without it.
    s_outline(pBitmap, MENU_CLR_FRAME, x0, 535 - ROW * R, W + 2, ROW * R + 26);
    s_fill(pBitmap, MENU_CLR_BODY, x0 + 1, 536 - ROW * R, W, ROW * R + 24);
    const ICON* footer = s_footer(first > 0, last < n - 1);
    s_icon(pBitmap, footer, x0 + (W + 2 - s_w(footer)) / 2, 537 - ROW * R + (24 - s_h(footer)) / 2);
    yf = 536 - ROW * R;
  } else {
    s_outline(pBitmap, MENU_CLR_FRAME, x0, 559 - ROW * R, W + 2, ROW * R + 2);
    s_fill(pBitmap, MENU_CLR_BODY, x0 + 1, 560 - ROW * R, W, ROW * R);
    yf = 560 - ROW * R;
  }
  // Drawn after the body fill, which would otherwise cover both lines.
  s_line(pBitmap, MENU_CLR_TAB, x0 + 1, yf, x0 + W, yf);
  s_line(pBitmap, MENU_CLR_SEPARATOR, x0 + 1, 559, x0 + W, 559);

  // 8. The rows.
  char title[TITLE_BYTES];
  char value[MENU_VALUE_TEXT_CHARS];
  // The test against n stops the loop at the end of the list if the shared last row lies beyond
  // it.
  for (S32 i = std::max(first, 0); i <= last && i < n; i++) {
    const menu_item* item = s_activeMenuList[i];
    // One pixel higher than in the main menu, where the first row is at 505.
    const S32 y = 506 - ROW * (i - first);
    if (i == s_activeMenuItemIndex) {
      s_activeItemAnchor = POINT{x0, y};
      // Such an item shows its icon inside the row, so it is not drawn beside the menu as well.
      const bool bExtAlways = item != nullptr && item->control == M_ACTION_EXT && item->parameters.actionExt.bDispIconAlways;
      if (bPlacement && item != nullptr && !bExtAlways) s_icon(pBitmap, item->pMenuIcon, placement.x, placement.y);
    }
    if (i != last || bScrolls) s_line(pBitmap, MENU_CLR_SEPARATOR, x0 + 11, y, x0 + W - 10, y);
    if (item == nullptr) continue;

    U32 titleEntry = MENU_CLR_TEXT;
    if (item->priority >= MENU_DATA_SOURCES_LIST_START && item->priority <= MENU_DATA_SOURCES_LIST_END) {
      U32 context = 0;
      // For priorities in this range the first four bytes of the parameters are the source to ask
      // about; the title is dimmed when it is not available.
      memcpy(&context, &item->parameters, sizeof context);
      if (!GUI_bIsSourceAvailable(context)) titleEntry = MENU_CLR_DIMMED;
    }
    S32 titleX = x0 + 11;
    bool bShowTitle = true;
    // Must come before the switch, because the action-list case appends to the title.
    s_title(item->pMenuTitle, title);
    switch (item->control) {
      case M_CHECK_LIST:
      case M_CHECK_BOX: {
        const ICON* radio = item->unitsValue.u32Val != 0 ? &Torva_9_10_Radio_On : &Torva_9_10_Radio_Off;
        s_icon(pBitmap, radio, x0 + W - s_w(radio) - 5, y);
        break;
      }
      case M_ACTION_EXT: {
        const M_ACTION_EXT_PARAMETERS& ext = item->parameters.actionExt;
        if (ext.bDispIconAlways && item->pMenuIcon != nullptr) {
          const ICON* icon = item->pMenuIcon;
          if (ext.bDispIconOnly) {
            s_icon(pBitmap, icon, x0 + 18, y + 13);
          } else {
            const S32 ih = s_h(icon);
            // The amount taken off the icon's y grows faster for tall icons: height 24 gives 12,
            // while 40 gives (80 - 25) / 2 = 27.
            const S32 t = ih > 24 ? (2 * ih - 25) / 2 : ih / 2;
            if (s_englishAny(item->pMenuTitle, {"Navigate to Start", "Navigate to End"})) {
              s_icon(pBitmap, icon, x0 + 10, y + 39 - t);
            } else {
              s_icon(pBitmap, icon, x0 + 11, y + 45 - t);
            }
          }
          titleX = x0 + 21 + s_w(icon);
        }
        if (ext.bDispIconOnly) bShowTitle = false;
        break;
      }
      case M_ACTION_LIST: {
        const FOURCHARID id = item->parameters.actionList.FourCharId;
        static const FOURCHARID routes[5] = {FCID("IRT0"), FCID("IRT1"), FCID("IRT2"), FCID("IRT3"), FCID("IRT4")};
        for (U32 k = 0; k < 5; k++) {
          char route[TEXT_BYTES];
          // The table position is the route number: an item with IRT2 asks for route 2. The id is
          // compared first, so names are looked up just for the matching entry, and without a name
          // the title stays as it is.
          if (id == routes[k] && T_MENU_bCursoredRouteName(k, route, sizeof route)) {
            T_MENU_vAppendText(title, TITLE_BYTES, " ");
            T_MENU_vAppendText(title, TITLE_BYTES, route);
          }
        }
        break;
      }
      default:
        break;
    }
    if (bShowTitle) s_text(pBitmap, titleEntry, titleX, y + 32, regular, title);

    const ICON* choiceIcon = s_currentChoiceIcon(item);
    if (item->control == M_SELECTION_BOX && s_valueEmpty(item) && item->pMenuIcon != nullptr && choiceIcon != nullptr) {
      s_icon(pBitmap, choiceIcon, x0 + W - 4 - s_w(choiceIcon), y);
    } else {
      s_value(item, value);
      s_text(pBitmap, MENU_CLR_AMBER, x0 + W - 9 - s_tw(bold, value), y + 8, bold, value);
    }
    if (item->control == M_ACTION && item->parameters.action.pSelectorIcon != nullptr) {
      const ICON* icon = item->parameters.action.pSelectorIcon;
      s_icon(pBitmap, icon, x0 + W - 10 - s_w(icon), y);
    } else if (item->control == M_ACTION_LIST && item->parameters.actionList.pSelectorIcon != nullptr) {
      const ICON* icon = item->parameters.actionList.pSelectorIcon;
      s_icon(pBitmap, icon, x0 + W - 10 - s_w(icon), y);
    } else if (item->control == M_SLIDER && item->parameters.slider.pSelectorIcon != nullptr) {
      const ICON* icon = item->parameters.slider.pSelectorIcon;
      // Ten pixels left of centre: with W = 410 and an icon 40 wide it starts at x0 + 175.
      s_icon(pBitmap, icon, x0 + W / 2 - s_w(icon) / 2 - 10, y);
    }
  }
}

// Names the action to confirm from the highlighted item. The lock is held until the dialog is
// drawn because the item belongs to the registry.
void T_MENU_vDrawConfirmMenuLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  MenuResourceLock lock;
  const menu_item* item = T_MENU_pActiveItem();
  if (item == nullptr) return;
  char statement[STATEMENT_BYTES] = {};
  char buffer[TEXT_BYTES];
  if (item->control == M_ACTION_LIST) {
    const M_ACTION_LIST_PARAMETERS& p = item->parameters.actionList;
    // An action list puts the chosen entry before the title, so choice "Save" and title "Route"
    // read "Save Route". A choice out of range is left out.
    if (p.pActionListChoices != nullptr && item->value.u32Val < p.numberChoices) {
      T_MENU_vAppendText(statement, sizeof statement,
                         U_MENU_pcText(p.pActionListChoices[item->value.u32Val], buffer, sizeof buffer));
    }
    T_MENU_vAppendText(statement, sizeof statement, " ");
  }
  T_MENU_vAppendText(statement, sizeof statement, U_MENU_pcText(item->pMenuTitle, buffer, sizeof buffer));
  // Three separate buffers, because the three texts are all in use during the one dialog call and
  // a shared buffer could be overwritten.
  char title[TEXT_BYTES];
  char left[TEXT_BYTES];
  char right[TEXT_BYTES];
  U_DIALOG_vDrawDialogWithConfirm(pBitmap, U_MENU_pcText(Confirm, title, sizeof title), statement, U_MENU_pFont(17, FALSE),
                                  U_MENU_pcText(No, left, sizeof left), U_MENU_pcText(Yes, right, sizeof right),
                                  JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE, FALSE, 0);
}
