// Drawing of the data manager's popup menus (a level, its expanded submenu beside it).
#include <cstring>

#include "core/store/h_language.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/t_nav_group_text.h"

namespace {
using ITEM = GROUP_MGR_MENU_ITEM;
}  // namespace

namespace {
// Draws a popup menu as a column of rows 39 pixels high, with an expanded entry's submenu to its
// right. T_NAV_GROUP_vMenuWindowDraw starts at the window's anchor; T_NAV_GROUP_bMenuDraw measures
// the level, has T_NAV_GROUP_vPlaceMenu fix its left and top edge, paints the rows and calls
// itself for the submenu. The y axis points up, so later rows have smaller y values. The entries'
// status, set by the key handling, decides what is lit or expanded; drawing changes none of it.
COLOR s_col(U32 n) { return gCOLOR_pcolColorTable[n]; }
void s_vBox(BITMAP* b, U32 col, S32 x, S32 y, S32 w, S32 h, bool bFilled) {
  if (w <= 0 || h <= 0) return;
  POINT p{x, y};
  if (bFilled) {
    G_BOX_vDrawFilled(b, s_col(col), &p, static_cast<U32>(w), static_cast<U32>(h));
  } else {
    G_BOX_vDraw(b, s_col(col), &p, static_cast<U32>(w), static_cast<U32>(h));
  }
}
void s_vLine(BITMAP* b, U32 col, S32 x0, S32 y, S32 x1) {
  POINT a{x0, y}, c{x1, y};
  G_LINE_vDraw(b, s_col(col), &a, &c);
}
void s_vIcon(BITMAP* b, const ICON* pIcon, S32 x, S32 y) {
  POINT p{x, y};
  G_ICON_vPut(b, pIcon, &p);
}
}  // namespace

S32 T_NAV_GROUP_s32MenuFillWidth(const GROUP_MGR_MENU_ITEM* pFirst) {
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  const FONT_DEF* f = wide ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
  const FONT_DEF* big = wide ? arialuni_size21_font_def_ptr : myriad_pro_bold_size21_font_def_ptr;
  S32 widest = 0;
  U32 guard = 0;
  // At most 32 entries are measured, the same limit as in drawing, so a chain linked into a ring
  // still ends.
  for (const ITEM* it = pFirst; it != nullptr && guard++ < 32; it = it->next) {
    const char* t = it->strName != nullptr ? it->strName[nCurrentLanguage()] : nullptr;
    if (t == nullptr) continue;
    const S32 w = static_cast<S32>(G_STRING_u32GetWidth(f, t));
    if (w > widest) widest = w;
  }
  char blank[4] = {};
  NAV_GROUP_vAppendAscii(blank, sizeof blank, " ", wide);
  const S32 w = widest + static_cast<S32>(G_STRING_u32GetHeight(big)) / 4 + 12 +
                static_cast<S32>(G_STRING_u32GetWidth(f, blank));
  // Sums up to 177 give the minimum of 208; above that 30 is added, so the width grows without a
  // jump: 178 gives 208 and 200 gives 230.
  return w > 177 ? w + 30 : 208;
}

BOOLEAN T_NAV_GROUP_bMenuDraw(BITMAP* pBitmap, GROUP_MGR_MENU_ITEM* pFirst, POINT anchor, U32 u32Depth) {
  // Depths 0 to 4 are drawn; the limit ends the recursion if the links ever form a loop.
  if (pBitmap == nullptr || pFirst == nullptr || u32Depth > 4) return FALSE;
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  const FONT_DEF* f = wide ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
  U32 n = 0;
  for (const ITEM* it = pFirst; it != nullptr && n < 32; it = it->next) n++;
  const S32 fill = T_NAV_GROUP_s32MenuFillWidth(pFirst);
  const S32 frame = fill + 2;
  const S32 height = static_cast<S32>(39 * n);
  S32 left = 0, top = 0;
  T_NAV_GROUP_vPlaceMenu(anchor, n, fill, &left, &top);
  // The frame is one pixel larger than the rows on each side. Five entries with top 505 give
  // height 195 and bottom 309: the frame covers 309 to 505, the rows 310 to 504.
  const S32 bottom = top - (height + 2) + 1;
  s_vBox(pBitmap, 32, left, bottom, frame, height + 2, false);
  s_vBox(pBitmap, 237, left + 1, bottom + 1, fill, height, true);
  s_vLine(pBitmap, 236, left, top, left + frame - 1);
  ITEM* expanded = nullptr;
  S32 expandedTop = 0;
  U32 i = 0;
  for (ITEM* it = pFirst; it != nullptr && i < n; it = it->next, i++) {
    const S32 rowBottom = top - 39 * static_cast<S32>(i + 1);
    // Expanded entries are lit like the highlighted one, which shows the path to the open submenu.
    // The border is three outlines, each one pixel further in, around a 33 pixel high fill.
    const bool lit = it->status != GROUP_MGR_MENU_ITEM_STATE_IDLE;
    if (lit) {
      for (S32 k = 0; k < 3; k++) s_vBox(pBitmap, 241, left + 1 + k, rowBottom + k, fill - 2 * k, 39 - 2 * k, false);
      s_vBox(pBitmap, 237, left + 4, rowBottom + 3, fill - 6, 33, true);
    } else if (i + 1 == n) {
      s_vLine(pBitmap, 239, left + 1, rowBottom, left + fill);
    } else {
      s_vLine(pBitmap, 236, left + 10, rowBottom, left + fill - 10);
    }
    const S32 baseline = rowBottom + (wide ? 14 : 12);
    if (it->strName != nullptr) {
      POINT p{left + 10, baseline};
      G_STRING_vPut(pBitmap, s_col(35), &p, f, it->strName[nCurrentLanguage()]);
    }
    // Compared with text 0, the English one, so the icon appears in whatever language is shown. On
    // the highlighted row it sits 31 pixels further left to leave room for the arrow.
    if (it->strName != nullptr && it->strName[0] != nullptr && std::strcmp(it->strName[0], "Circle") == 0) {
      const S32 x = left + fill - (it->status == GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED ? 31 + 40 : 40);
      s_vIcon(pBitmap, &Pattern_Menu_Asset_Circle_White, x, baseline - 12);
    }
    if (it->status == GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED)
      s_vIcon(pBitmap, &Yv_Torva_Action_Arrow, left + 1 + fill - 31, baseline - 9);
    if (it->status == GROUP_MGR_MENU_ITEM_STATE_EXPANDED && expanded == nullptr) {
      expanded = it;
      // The top pixel of this 39 pixel row, so the submenu starts level with its parent entry.
      expandedTop = rowBottom + 38;
    }
  }
  // Drawn after all rows of this level, so the submenu lies on top where the two overlap.
  if (expanded != nullptr && expanded->first_child != nullptr)
    T_NAV_GROUP_bMenuDraw(pBitmap, expanded->first_child, POINT{left + frame, expandedTop}, u32Depth + 1);
  return TRUE;
}

void T_NAV_GROUP_vMenuWindowDraw(POPUP_MENU_WINDOW* pWindow, BITMAP* pBitmap) {
  if (pWindow == nullptr || !pWindow->window.bActive) return;
  T_NAV_GROUP_bMenuDraw(pBitmap, pWindow->pMenu, pWindow->window.ptAnchor, 0);
}
