// The prediction menu's layer (287), drawn by the view task over every view: title bar, tabs,
// the current tab's items, the preview and statistics column, the open popup or flyout with its
// third-level list, and the loading and searching progress window. Coordinates have their origin
// at the bottom left; a point given for a box or icon is its lower-left corner.
#include "fishing/t_biteplanner_draw.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "fishing/sfs_overlay.h"
#include "fishing/sfs_search.h"
#include "fishing/t_biteplanner.h"
#include "fishing/t_biteplanner_menu.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_line.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"

// ---- sums and texts -------------------------------------------------------------------------

S32 T_BITEPLANNER_s32MenuLeft(U32 u32XOrigin) {
  // The menu is 640 wide in an area that ends at 1024, so half of the space left over, (1024 - 640
  // - x) / 2, goes on its left side. An origin of 0 gives 192 and 200 gives 292; at 384 the menu
  // just fits. Beyond that the difference is negative and the edge moves left of x: 400 gives 392.
  const S32 x = static_cast<S32>(u32XOrigin);
  return x + ((384 - x) >> 1);
}

U32 T_BITEPLANNER_u32SliderFill(S32 s32Value, S32 s32Maximum) {
  // A maximum of 0 or less has to return here, before it is used as a divisor.
  if (s32Maximum <= 0 || s32Value <= 0) return 0;
  // 126.0 makes the division a floating-point one, so small steps are not lost: 25 of 99 gives
  // 31.8 and so 32 steps. A value above the maximum is held at 126 below.
  const long n = std::lround(126.0 / s32Maximum * s32Value);
  return n < 0 ? 0 : n > 126 ? 126 : static_cast<U32>(n);
}

U32 T_BITEPLANNER_u32ProgressFill(U32 u32Percentage) {
  // The full 364 steps stand for 100 percent, so 50 gives 182 and 33 gives 120.12, rounded to 120.
  // The clamp below bounds the icon loop of the progress window when a percentage above 100 comes
  // in.
  const long n = std::lround(364 * 0.01 * u32Percentage);
  return n < 0 ? 0 : n > 364 ? 364 : static_cast<U32>(n);
}

void T_BITEPLANNER_vFormatPoints(S32 s32Count, char* pText, size_t bytes) {
  if (pText == nullptr || bytes == 0) return;
  char digits[16];
  // Widened before the sign is dropped, because the smallest S32 has no positive counterpart in 32
  // bits.
  const long long v = s32Count;
  std::snprintf(digits, sizeof digits, "%llu", v < 0 ? static_cast<unsigned long long>(-v) : static_cast<unsigned long long>(v));
  char grouped[32];
  size_t o = 0;
  if (v < 0) grouped[o++] = '-';
  const size_t n = std::strlen(digits);
  for (size_t i = 0; i < n; ++i) {
    // A comma goes in where the number of digits still to come is a multiple of three. For 1234567
    // that is before index 1 (six left) and index 4 (three left); i > 0 keeps a six-digit number
    // from starting with one.
    if (i > 0 && (n - i) % 3 == 0) grouped[o++] = ',';
    grouped[o++] = digits[i];
  }
  grouped[o] = '\0';
  std::snprintf(pText, bytes, "%s pts", grouped);
}

void T_BITEPLANNER_vTitleName(const char* pName, char* pText, size_t bytes) {
  if (pText == nullptr || bytes == 0) return;
  if (pName == nullptr) pName = "";
  // The limit counts bytes. A longer name becomes 39 bytes plus three dots, 42 in all, which fits
  // the 64-byte buffer of the title bar.
  if (std::strlen(pName) <= 40) {
    std::snprintf(pText, bytes, "%s", pName);
    return;
  }
  char cut[40];
  std::memcpy(cut, pName, 39);
  cut[39] = '\0';
  std::snprintf(pText, bytes, "%s...", cut);
}

// ---- drawing helpers ------------------------------------------------------------------------

namespace {

COLOR col(U32 index) { return gCOLOR_pcolColorTable[index]; }
// A colour value used directly, not an index for col().
constexpr COLOR kPreviewBack = 0x0400;

bool wide() { return U_WSTRING_bIsUnicodeLanguage() != FALSE; }
// The font is chosen anew at each call, so it follows the language in use and agrees with the text
// form that Text produces at the same moment.
const FONT_DEF* bold17() { return wide() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr; }
const FONT_DEF* reg17() { return wide() ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr; }
const FONT_DEF* reg16() { return wide() ? arialuni_size16_font_def_ptr : myriad_pro_size16_font_def_ptr; }

// The text in the language's text form.
struct Text {
  // One buffer serves both forms. For the wide form the limit passed is 512 / 2 - 1 = 255, since a
  // character takes two bytes there; the narrow form is cut by snprintf at 511 bytes.
  char buf[512];
  explicit Text(const char* s) {
    if (wide())
      U_WSTRING_vAscii2Unicode(buf, s, sizeof buf / 2 - 1, TRUE);
    else
      std::snprintf(buf, sizeof buf, "%s", s);
  }
};

// Measures the same converted text that text() draws, so right-aligned and centred strings line up
// as long as both calls get the same font.
U32 width(const char* s, const FONT_DEF* f) {
  Text t(s);
  return G_TRUETYPE_M_u32GetWidth(t.buf, f);
}
void text(BITMAP* b, const char* s, S32 x, S32 y, COLOR c, const FONT_DEF* f) {
  Text t(s);
  POINT p{x, y};
  G_TRUETYPE_M_vPut(b, t.buf, &p, c, f);
}
void textRight(BITMAP* b, const char* s, S32 right, S32 y, COLOR c, const FONT_DEF* f) {
  text(b, s, right - static_cast<S32>(width(s, f)), y, c, f);
}
void fill(BITMAP* b, COLOR c, S32 x, S32 y, S32 w, S32 h) {
  // Sizes are signed up to this point. Without this test a negative one, such as the inner ring of
  // a small box, would turn into a huge U32 in the casts below.
  if (w <= 0 || h <= 0) return;
  POINT p{x, y};
  G_BOX_vDrawFilled(b, c, &p, static_cast<U32>(w), static_cast<U32>(h));
}
void outline(BITMAP* b, COLOR c, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  POINT p{x, y};
  G_BOX_vDraw(b, c, &p, static_cast<U32>(w), static_cast<U32>(h));
}
void hline(BITMAP* b, COLOR c, S32 x, S32 y, S32 len) {
  if (len <= 0) return;
  // The end point belongs to the line, hence len - 1: ten pixels from x = 5 end at 14.
  POINT a{x, y}, e{x + len - 1, y};
  G_LINE_vDraw(b, c, &a, &e);
}
void vline(BITMAP* b, COLOR c, S32 x, S32 y, S32 len) {
  if (len <= 0) return;
  POINT a{x, y}, e{x, y + len - 1};
  G_LINE_vDraw(b, c, &a, &e);
}
void icon(BITMAP* b, const ICON& i, S32 x, S32 y) {
  POINT p{x, y};
  G_ICON_vPut(b, &i, &p);
}
// The fill covers the whole rectangle and the outline is drawn over its edge afterwards; in the
// other order the frame would be painted out.
void panel(BITMAP* b, S32 x, S32 y, S32 w, S32 h, U32 fillIndex) {
  fill(b, col(fillIndex), x, y, w, h);
  outline(b, col(32), x, y, w, h);
}
// Two lines just inside a panel's frame. As y grows upwards, y + h - 2 is the row below the top
// edge and y + 1 the row above the bottom one; both are shortened by a pixel at either end to
// leave the frame whole.
void bevel(BITMAP* b, S32 x, S32 y, S32 w, S32 h) {
  hline(b, col(237), x + 1, y + h - 2, w - 2);
  hline(b, col(239), x + 1, y + 1, w - 2);
}

const ICON* const pTabIconList[3] = {&Yv_Torva_Biteplanner_Tab_Icon_Options, &Yv_Torva_Biteplanner_Tab_Icon_Species,
                                     &Yv_Torva_Biteplanner_Tab_Icon_Advanced};
const ICON* const pTabIconHighlightList[3] = {&Yv_Torva_Biteplanner_Tab_Icon_Options_Over,
                                              &Yv_Torva_Biteplanner_Tab_Icon_Species_Over,
                                              &Yv_Torva_Biteplanner_Tab_Icon_Advanced_Over};
// Per-tab shift of the open tab's title, which also goes into the tab's width, so the space to the
// right of the title stays 71 - 60 = 11 pixels whatever the shift is.
const S32 s_s32IconFudgePos[3] = {-13, -8, -13};

T_BITEPLANNER_STATE& S = g_Biteplanner;

const char* choice(const SFS_menu_item* p) {
  // An empty choice list, or a selection outside it, gives an empty string, so callers can measure
  // and draw the result without a test of their own.
  if (p->s16CurrentSelection < 0 || p->s16CurrentSelection >= p->s16NumChoices) return "";
  return SFS_pcText(p->pChoices[p->s16CurrentSelection]);
}

const char* unitText() { return S.eCurrentDepthUnit.load() == U_METRES ? "m" : "ft"; }

S32 maxDepth() {
  const int m = Sfs_GetMaxDepth(S.eCurrentDepthUnit.load());
  // A negative maximum is treated as 0, for which T_BITEPLANNER_u32SliderFill returns no steps.
  return m < 0 ? 0 : m;
}

// The selector's choice centred in a row of rowWidth pixels from x, with its arrows.
void centredChoice(BITMAP* b, const SFS_menu_item* p, S32 x, S32 rowWidth, S32 y) {
  const char* c = choice(p);
  const S32 w = static_cast<S32>(width(c, bold17()));
  // In a 488 row a choice 100 wide starts at x + 194, with the left arrow at x + 162 and the right
  // one at x + 297.
  const S32 tx = x + (rowWidth - w) / 2;
  text(b, c, tx, y, col(35), bold17());
  // An arrow appears only where the selection can still move. With no choices at all, 0 > 0 and 0
  // < -1 both fail and neither is drawn.
  if (p->s16CurrentSelection > 0) icon(b, Yv_Torva_Selection_Arrow_Left, tx - 32, y - 7);
  if (p->s16CurrentSelection < p->s16NumChoices - 1) icon(b, Yv_Torva_Selection_Arrow_Right, tx + w + 3, y - 7);
}

}  // namespace

// Builds a thick frame from s32Width nested outlines, each one pixel further in and two pixels
// smaller. A width of 3 on 485 by 54 ends with a ring of 481 by 50; rings that shrink to nothing
// are dropped by outline().
void T_BITEPLANNER_vDrawBoldBox(BITMAP* pBitmap, COLOR color, S32 x, S32 y, S32 w, S32 h, S32 s32Width) {
  for (S32 k = 0; k < s32Width; ++k) outline(pBitmap, color, x + k, y + k, w - 2 * k, h - 2 * k);
}

void T_BITEPLANNER_vDrawProgressBar(BITMAP* b, U32 u32Percentage, const char* pTitle) {
  const S32 X = static_cast<S32>(T_INFO_u32XOrigin());
  // Centres the 420-wide window between the origin and 1024: 1024 - 420 = 604, so an origin of 0
  // gives 302.
  const S32 Q = X + ((604 - X) >> 1);
  outline(b, col(32), Q, 236, 420, 128);
  T_BITEPLANNER_vDrawBoldBox(b, col(241), Q + 1, 237, 418, 126, 5);
  // The five-pixel frame covers rows 237 to 362, and its innermost ring lies on 241 and 358. These
  // two lines recolour that ring's bottom and top edges, so they must follow the frame.
  hline(b, col(240), Q + 6, 241, 408);
  hline(b, col(242), Q + 6, 358, 408);
  fill(b, col(237), Q + 6, 242, 408, 84);
  fill(b, col(238), Q + 6, 325, 408, 33);
  const S32 w = static_cast<S32>(width(pTitle, bold17()));
  text(b, pTitle, Q + (420 - w) / 2, 333, col(35), bold17());
  icon(b, Yv_Torva_Biteplanner_ProgressBar_Tray, Q + 26, 270);
  const U32 n = T_BITEPLANNER_u32ProgressFill(u32Percentage);
  // The bar is made of fill icons set one pixel apart, so the step count is also the distance it
  // advances: 50 percent places 182 icons, starting at Q + 28.
  for (U32 k = 0; k < n; ++k) icon(b, Yv_Torva_Biteplanner_ProgressBar_Fill, Q + 28 + static_cast<S32>(k), 272);
}

namespace {

// The summary line of "Lake Region" or "Structure"; FALSE when nothing is drawn.
bool drawSelectedString(BITMAP* b, const SFS_menu_item* item, S32 L, S32 y) {
  // Holds pointers to the titles, not copies; at most 16 entries are taken.
  const char* taken[16];
  S32 widths[16];
  int n = 0;
  S32 sum = 0;
  bool cut = false;
  for (const SFS_menu_item* e = item->pSubMenu; e != nullptr && n < 16; e = e->pNextMenu) {
    if (!e->bActive || e->s16CurrentSelection != 1) continue;
    const char* t = SFS_pcText(e->pMenuTitle);
    // This entry is left out of the summary although it is a checkbox of the same list. The
    // comparison uses the English text, so it has to match the title in the menu's text table.
    if (std::strcmp(t, "Limit Search to Spot on Spots") == 0) continue;
    const S32 w = static_cast<S32>(width(t, bold17()));
    // The sum covers the titles alone, without the separators; the joined line is measured again
    // further down. With widths 200, 200 and 100 the third would make 500, so two are kept and the
    // line is marked as cut.
    if (sum + w > 467) {
      cut = true;
      break;
    }
    sum += w;
    taken[n] = t;
    widths[n] = w;
    ++n;
  }
  // Also reached when the first ticked title alone is wider than 467. The caller then leaves its
  // arrow at the normal height.
  if (n == 0) return false;
  auto join = [&](int count, bool dots, char* out, size_t bytes) {
    out[0] = '\0';
    for (int i = 0; i < count; ++i) {
      if (i > 0) std::strncat(out, ", ", bytes - std::strlen(out) - 1);
      std::strncat(out, taken[i], bytes - std::strlen(out) - 1);
    }
    if (dots) std::strncat(out, "...", bytes - std::strlen(out) - 1);
  };
  (void)widths;
  char line[512];
  join(n, false, line, sizeof line);
  S32 w = static_cast<S32>(width(line, bold17()));
  if (cut || w >= 469) {
    int k = n;
    // The separators can push the line over the limit even when the titles passed the sum test;
    // the last title is then given up to make room. A single remaining title is drawn without
    // dots.
    if (w >= 469) --k;
    if (k <= 1) {
      join(k < 1 ? 1 : k, false, line, sizeof line);
    } else {
      join(k, true, line, sizeof line);
      if (static_cast<S32>(width(line, bold17())) > 468) --k;
      join(k, true, line, sizeof line);
    }
  }
  textRight(b, line, L + 479, y, col(241), bold17());
  return true;
}

void drawOpenedTab(BITMAP* b, S32 L) {
  const S16 t = S.s16CurrentTab;
  const SFS_TAB& tab = S.SFSMenuTabs[t];
  S16 row = 0;
  for (SFS_menu_item* p = tab.pFirstItem; p != nullptr; p = p->pNextMenu) {
    ++row;
    // Rows are 54 high and reach from y - 7 to y + 47. Row 1 has y = 473 and ends at the panel's
    // top, 520; row 7 has y = 149 and starts at its bottom, 142, so the panel holds seven rows.
    const S32 y = 473 - 54 * (row - 1);
    const bool cursor = row == tab.s16CurrentMenuIndex;
    // Drawing also records the item under the cursor, which T_BITEPLANNER_vDrawBiteplannerMenu
    // reads right after this call. With a menu index of 0 the cursor is on the tab, no row matches
    // and the earlier pointer stays.
    if (cursor) S.pSelectedMenuItem = p;
    if (p->eMenuType == PNG_ACTION) {
      icon(b, Yv_Torva_Execute_Search_Button, L + 1, y - 7);
      text(b, SFS_pcText(p->pMenuTitle), L + 20, y + 12, col(35), bold17());
    } else {
      text(b, SFS_pcText(p->pMenuTitle), L + 11, y + 25, col(35), reg17());
    }
    bool summary = false;
    if (p->eMenuType == CHECKBOX) {
      const ICON& i = p->s16CurrentSelection == 1 ? Yv_Torva_9_10_Checkbox_On : Yv_Torva_9_10_Checkbox_Off;
      icon(b, i, L + 478 - static_cast<S32>(G_ICON_u32GetWidth(&i)), y - 7);
    } else if (p->eMenuType == POPUP &&
               (std::strcmp(SFS_pcText(p->pMenuTitle), "Lake Region") == 0 ||
                std::strcmp(SFS_pcText(p->pMenuTitle), "Structure") == 0)) {
      summary = drawSelectedString(b, p, L, y);
    } else if (p->eMenuType == SELECTOR && !cursor) {
      textRight(b, choice(p), L + 477, y, col(241), bold17());
    }
    if (cursor) {
      if (p->eMenuType == SELECTOR) {
        centredChoice(b, p, L, 488, y);
      } else if (p->eMenuType == ACTION || p->eMenuType == POPUP || p->eMenuType == FLYOUT) {
        // A summary line sits at the right end of the row, so the arrow is raised by 22 to clear
        // it.
        icon(b, Yv_Torva_Action_Arrow, L + 451, y - 7 + (summary ? 22 : 0));
      }
      T_BITEPLANNER_vDrawBoldBox(b, col(241), L + 1, y - 7, 485, 54, 3);
    } else if (p->eMenuType != PNG_ACTION) {
      hline(b, col(236), L + 11, y - 7, 464);
    }
  }
}

void drawPopup(BITMAP* b, SFS_menu_item* item) {
  const S32 X = static_cast<S32>(T_INFO_u32XOrigin());
  POINT veil{X, 0};
  G_BOX_vDrawFilledAlpha(b, col(239), &veil, static_cast<U32>(1024 - X), 600, T_INFO_u8ConvertAlphaVector(51));
  // The content is 410 wide and centred between the origin and 1024 (1024 - 410 = 614); the panels
  // start one pixel further left and are 412 wide to take the frame.
  const S32 P = X + ((614 - X) >> 1);
  panel(b, P - 1, 560, 412, 40, 238);
  bevel(b, P - 1, 560, 412, 40);
  // The list head is loaded once, so the heading and the rows below come from the same list.
  SFS_menu_item* first = S.pFirstSubmenu.load();
  text(b, SFS_pcText(first != nullptr ? first->pParentMenuTitle : item->pMenuTitle), P + 10, 572, col(35), bold17());
  // Updates the count and the scroll window that are read below, so it must come first. It acts
  // only while bPopupMenuUp is set, which the caller does just before this function.
  T_BITEPLANNER_vFindTopAndBottom();
  const S16 n = S.s16ActiveSubMenus;
  // Up to nine entries the box grows downwards from 561: three give a bottom of 397 and a height
  // of 164. From ten on it stays at 512, which is nine rows plus 24 pixels for the scroll footer.
  const S32 boxY = n < 10 ? 559 - 54 * n : 49;
  const S32 boxH = n < 10 ? 54 * n + 2 : 512;
  panel(b, P - 1, boxY, 412, boxH, 237);
  const S16 top = S.s16TopMenuIndex, bottom = S.s16BottomMenuIndex;
  const bool scrolls = S.bScrollUp || S.bScrollDown;
  S16 number = 0;
  for (SFS_menu_item* e = first; e != nullptr; e = e->pNextMenu) {
    if (!e->bActive) continue;
    // Numbers count active entries only, as the cursor index and the scroll window do; a hidden
    // entry takes neither a number nor a row.
    ++number;
    if (number < top || number > bottom) continue;
    const S32 y = 506 - 54 * (number - top);
    const bool cursor = number == item->s16CurrentSubMenuIndex;
    text(b, SFS_pcText(e->pMenuTitle), P + 10, y + 32, col(35), reg17());
    if (e->eMenuType == CHECKBOX) {
      const ICON& i = e->s16CurrentSelection == 1 ? Yv_Torva_9_10_Checkbox_On : Yv_Torva_9_10_Checkbox_Off;
      icon(b, i, P + 399 - static_cast<S32>(G_ICON_u32GetWidth(&i)), y + 15);
    }
    char value[32];
    std::snprintf(value, sizeof value, "%d %s", static_cast<int>(e->s16CurrentSelection), unitText());
    if (cursor) {
      // The pointer is set under the same mutex as in T_BITEPLANNER_vResolveSelection.
      L_MUTEX_LockWait(RES_SFS);
      S.pSelectedSubmenuItem = e;
      L_MUTEX_Unlock(RES_SFS);
      if (e->eMenuType == SELECTOR) {
        centredChoice(b, e, P, 410, y + 7);
      } else if (e->eMenuType == SLIDER) {
        const S32 tx = P + 139, ty = y + 3;
        icon(b, Yv_Torva_Slider_Tray, tx, ty);
        text(b, "0", tx - 7 - static_cast<S32>(width("0", bold17())), y + 8, col(35), reg17());
        char max[16];
        const S32 m = maxDepth();
        std::snprintf(max, sizeof max, "%d", static_cast<int>(m));
        text(b, max, tx + 140, y + 8, col(35), reg17());
        // The fill grows by one icon per step from the tray's left end, at most 126 of them,
        // measured against the maximum in the current depth unit.
        const U32 steps = T_BITEPLANNER_u32SliderFill(e->s16CurrentSelection, m);
        for (U32 k = 0; k < steps; ++k) icon(b, Yv_Torva_Slider_Fill, tx + 3 + static_cast<S32>(k), ty + 8);
        textRight(b, value, P + 400, y + 32, col(241), bold17());
      }
      T_BITEPLANNER_vDrawBoldBox(b, col(241), P, y, 410, 54, 3);
    } else {
      if (e->eMenuType == SELECTOR) textRight(b, choice(e), P + 398, y + 7, col(241), bold17());
      if (e->eMenuType == SLIDER) textRight(b, value, P + 398, y + 7, col(241), bold17());
      // The last entry of a list that fits gets a line across the full width to close the box;
      // other rows get the inset separator.
      if (number == n && !scrolls)
        hline(b, col(239), P, y, 410);
      else
        hline(b, col(236), P + 10, y, 386);
    }
  }
  if (scrolls) {
    const ICON& i = S.bScrollUp && S.bScrollDown ? Yv_Torva_Footer_Both
                    : S.bScrollDown               ? Yv_Torva_Footer_Down
                                                  : Yv_Torva_Footer_Up;
    hline(b, col(238), P, boxY + 1, 411);
    icon(b, i, P + (410 - static_cast<S32>(G_ICON_u32GetWidth(&i))) / 2, boxY + 3);
  }
}

void drawFlyout(BITMAP* b, SFS_menu_item* item, S32 L) {
  const S16 k = item->s16NumSubMenuItems;
  const S32 x = L + 486;
  // The top edge stays at 521 while the panel grows downwards by 39 per entry: four entries give a
  // bottom of 363 and a height of 158.
  panel(b, x, 519 - 39 * k, 210, 39 * k + 2, 237);
  S16 row = 0;
  SFS_menu_item* selected = nullptr;
  for (SFS_menu_item* e = S.pFirstSubmenu.load(); e != nullptr; e = e->pNextMenu) {
    ++row;
    const S32 y = 481 - 39 * (row - 1);
    text(b, SFS_pcText(e->pMenuTitle), x + 10, y + 12, col(35), reg17());
    // Unlike in the popup, rows here count entries whether active or not, which is also how
    // T_BITEPLANNER_vResolveSelection numbers a flyout.
    if (row == item->s16CurrentSubMenuIndex) {
      selected = e;
      L_MUTEX_LockWait(RES_SFS);
      S.pSelectedSubmenuItem = e;
      L_MUTEX_Unlock(RES_SFS);
      if (e->eMenuType == FLYOUT_SUBMENU) icon(b, Yv_Torva_Action_Arrow, x + 176, y - 1);
      T_BITEPLANNER_vDrawBoldBox(b, col(241), x + 1, y, 208, 39, 3);
    } else if (row < k) {
      hline(b, col(236), x + 10, y, 184);
    }
  }
  SFS_menu_item* third = S.pFirstFlyoutSubmenu.load();
  // The third list takes its row count and cursor from the selected second-level entry, so without
  // one there is nothing to lay it out by.
  if (third == nullptr || selected == nullptr) return;
  const S16 m = selected->s16NumFlyoutSubMenuItems;
  // Fixed so that the 295-wide list ends at 1024, wherever the menu itself starts.
  const S32 x3 = 729;
  panel(b, x3, 519 - 39 * m, 295, 39 * m + 2, 237);
  row = 0;
  for (SFS_menu_item* e = third; e != nullptr; e = e->pNextMenu) {
    ++row;
    const S32 y = 481 - 39 * (row - 1);
    text(b, SFS_pcText(e->pMenuTitle), x3 + 10, y + 12, col(35), reg17());
    if (row == selected->s16CurrentFlyoutSubMenuIndex) {
      S.pSelectedFlyoutSubmenuItem = e;
      if (e->eMenuType == ACTION) icon(b, Yv_Torva_Action_Arrow, x3 + 261, y - 1);
      T_BITEPLANNER_vDrawBoldBox(b, col(241), x3 + 1, y, 293, 39, 3);
    } else if (row < m) {
      hline(b, col(236), x3 + 10, y, 269);
    }
  }
}

void drawTabs(BITMAP* b, S32 L, S32 E) {
  const S16 current = S.s16CurrentTab;
  S32 x = L;
  for (S16 t = 0; t < SFS_NUM_TABS; ++t) {
    if (t != current) {
      outline(b, col(32), x, 521, 51, 39);
      fill(b, col(238), x, 522, 50, 38);
      icon(b, *pTabIconList[t], x, 521);
      vline(b, col(236), x + 1, 522, 37);
      hline(b, col(239), x + 1, 558, 49);
      x += 51;
      continue;
    }
    const char* title = SFS_pcText(S.SFSMenuTabs[t].pTabTitle);
    // The open tab is as wide as its title needs, and the tabs after it shift along. On the first
    // tab a title 60 wide gives -13 + 71 + 60 = 118.
    const S32 W = s_s32IconFudgePos[t] + 71 + static_cast<S32>(width(title, bold17()));
    fill(b, col(237), x, 520, W, 40);
    icon(b, *pTabIconHighlightList[t], x, 521);
    text(b, title, x + s_s32IconFudgePos[t] + 60, 534, col(35), bold17());
    vline(b, col(236), x, 520, 40);
    vline(b, col(236), x + W - 1, 520, 40);
    // A menu index of 0 means that the cursor is on the tab itself rather than on one of its rows.
    if (S.SFSMenuTabs[t].s16CurrentMenuIndex == 0) T_BITEPLANNER_vDrawBoldBox(b, col(241), x, 520, W, 40, 3);
    x += W;
  }
  // Fills the strip between the last tab and the statistics column, unless the tabs already reach
  // that far.
  if (E - 152 > x) {
    outline(b, col(32), x, 520, E - 152 - x, 40);
    fill(b, col(238), x + 1, 521, E - 152 - x - 2, 38);
  }
}

void drawStatistics(BITMAP* b, S32 E) {
  const S32 x0 = E - 152;
  fill(b, col(238), x0, 140, 152, 268);
  // The background goes down first, and the preview is rendered over it from the same corner.
  fill(b, kPreviewBack, x0, 409, 150, 150);
  Sfs_vRenderPreview(b, POINT{x0, 409});
  char count[48];
  char label[64];
  std::snprintf(label, sizeof label, "%s: ", "Entire Lake");
  text(b, label, x0 + 10, 383, col(35), reg16());
  hline(b, col(236), x0 + 10, 372, E - 13 - (x0 + 10));
  T_BITEPLANNER_vFormatPoints(Sfs_GetTotalPoints(), count, sizeof count);
  text(b, count, x0 + 10, 348, col(241), reg16());
  std::snprintf(label, sizeof label, "%s: ", "Identified");
  text(b, label, x0 + 10, 316, col(35), reg16());
  hline(b, col(236), x0 + 10, 305, E - 13 - (x0 + 10));
  T_BITEPLANNER_vFormatPoints(Sfs_GetTotalSearchResultPoints(), count, sizeof count);
  text(b, count, x0 + 10, 281, col(241), reg16());
}

}  // namespace

void T_BITEPLANNER_vDrawBiteplannerMenu(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
  // The order of these tests matters: during shutdown nothing is touched, and while loading only
  // the progress window is drawn, before any menu item is used.
  if (b == nullptr || S.bShutDown) return;
  if (!S.bSFSLoadingComplete) {
    U32 percentage = 0;
    vGetSfsStatus(nullptr, 0, nullptr, nullptr, &percentage, nullptr, nullptr, nullptr, nullptr);
    T_BITEPLANNER_vDrawProgressBar(b, percentage, "Loading");
    return;
  }
  const S32 X = static_cast<S32>(T_INFO_u32XOrigin());
  const S32 L = T_BITEPLANNER_s32MenuLeft(static_cast<U32>(X));
  // The right edge is held at 1024, so the statistics column, placed from this edge, stays in the
  // picture when the menu is pushed right. An origin of 400 gives a left edge of 392 and would end
  // at 1032.
  const S32 E = L + 640 > 1024 ? 1024 : L + 640;
  // Title bar.
  panel(b, L, 560, 640, 40, 238);
  bevel(b, L, 560, 640, 40);
  char name[64];
  T_BITEPLANNER_vTitleName(S.cLakeName, name, sizeof name);
  char title[128];
  std::snprintf(title, sizeof title, "Biteplanner: %s", name);
  text(b, title, L + 10, 572, col(35), bold17());
  drawTabs(b, L, E);
  // Panel.
  panel(b, L, 142, 488, 378, 237);
  drawOpenedTab(b, L);
  drawStatistics(b, E);
  // Read after drawOpenedTab, which has just set it for the row under the cursor.
  SFS_menu_item* item = S.pSelectedMenuItem.load();
  const S16 tabIndex = S.SFSMenuTabs[S.s16CurrentTab].s16CurrentMenuIndex;
  if (S.pFirstSubmenu.load() != nullptr && item != nullptr && tabIndex != 0) {
    if (item->eMenuType == POPUP) {
      // The flag is up only for the length of this call; it lets T_BITEPLANNER_vFindTopAndBottom
      // recompute the scroll window from inside drawPopup.
      S.bPopupMenuUp = TRUE;
      drawPopup(b, item);
      S.bPopupMenuUp = FALSE;
    } else if (item->eMenuType == FLYOUT && item->s16NumSubMenuItems != 0) {
      drawFlyout(b, item, L);
    }
  } else {
    S.bPopupMenuUp = FALSE;
  }
  // A search in progress (the task's own, or one another caller started while the menu is up).
  if (S.bSearchRunning || S.bSearching) {
    // Starts as TRUE, so the window appears only when the status call reports an unfinished
    // search.
    BOOLEAN finished = TRUE;
    U32 percentage = 0;
    vGetSfsStatus(nullptr, 0, nullptr, nullptr, nullptr, &finished, nullptr, &percentage, nullptr);
    if (!finished) T_BITEPLANNER_vDrawProgressBar(b, percentage, "Searching");
  }
}
