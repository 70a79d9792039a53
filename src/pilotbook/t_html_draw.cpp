// The pilot-book browser's picture: the bitmaps and graphic context of the pane, the page
// picture (page, title, scroll bar, button bar) drawn off-screen and published by swapping
// buffers, and the pane callback the view task calls. Boxes are given by their lower-left
// corner, y upwards.

#include <atomic>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_buffers.h"
#include "pilotbook/pilotbook_seams.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "pilotbook/htk_drw.h"
#include "pilotbook/t_html.h"

namespace {

typedef const char* const TEXT_TABLE[DB_LANGUAGE_COUNT];
TEXT_TABLE Pilot_Book = U_WSTRING_ENGLISH_TEXTS("Pilot Book");

// Set from the view task's thread and taken by the browser task, hence atomic. Several requests
// made before one take collapse into a single geometry update.
std::atomic<bool> s_bGeometryRequest{false};
// The pane callback's own state.
BOOLEAN s_bViewInit = FALSE;
S32 s_s32ClipLeft = 0;
S32 s_s32PaneWidth = 0;

COLOR CT(int i) { return PILOTBOOK_SEAM(COLOR_pcolColorTable)()[i]; }

// Empty or negative boxes are dropped before the casts: a width of -1 would otherwise become
// 4294967295 as a U32. Narrow panes can produce such sizes, for example W - 6 - L in the title
// rule.
void s_vBox(BITMAP* b, int ct, S32 x, S32 y, S32 w, S32 h) {
  if (w <= 0 || h <= 0) return;
  POINT p{x, y};
  G_BOX_vDrawFilled(b, CT(ct), &p, static_cast<U32>(w), static_cast<U32>(h));
}

// The text is centred between the left margin and the draw width, above the two-row rule at 554. A
// font height of 20 gives y = 602 - 64 / 2 = 570.
void s_vDrawTitle(HTML_BROWSER_INFO& b) {
  BITMAP* bmp = &b.HtmlInactiveBitmap;
  const S32 W = b.s32DrawBitmapWidth, L = b.s32LeftBitmapMargin;
  s_vBox(bmp, 236, L + 3, 554, W - 6 - L, 2);
  const char* text = Pilot_Book[nCurrentLanguage()];
  const FONT_DEF* font = U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  POINT at{(L + W - static_cast<S32>(G_STRING_u32GetWidth(font, text))) / 2,
           602 - (static_cast<S32>(G_STRING_u32GetHeight(font)) + 44) / 2};
  G_STRING_vPut(bmp, CT(35), &at, font, text);
}

// The track covers rows 42 to 550. The thumb is placed by percentages: P is its height above the
// track's bottom (100 at the top of the page) and S the visible share of the page.
void s_vDrawScrollBar(HTML_BROWSER_INFO& b) {
  BITMAP* bmp = &b.HtmlInactiveBitmap;
  const S32 W = b.s32DrawBitmapWidth, R = b.s32RightBitmapMargin, x = W - 6 - R;
  s_vBox(bmp, 239, x, 42, 6, 509);
  const PAGE_DETAILS& d = b.Page().displayinfo.page_details;
  const S32 ph = d.winDim.ph, M = d.max_height;
  // A page that fits its window gets a track without a thumb. The test also keeps M - ph and M
  // above zero for the divisions below.
  if (ph <= 0 || ph >= M) return;
  // y runs upwards while py grows down the page, so the share is subtracted from 100. With M - ph
  // = 489 and py = 244 the quotient is 49 and P is 51. The clamps hold the thumb on the track when
  // py lies outside the scroll range.
  S32 P = 100 - b.StartPos.py * 100 / (M - ph);
  if (P < 0) P = 0;
  if (P > 100) P = 100;
  const S32 S = ph * 100 / M;
  // A share of 2 percent or less (2 * 509 = 1018) gets a fixed thumb of 10 rows, so that it stays
  // visible on long pages. Its travel is 499 rows: P = 100 puts it on rows 541 to 550.
  if (S * 509 < 1100) {
    const S32 y = P * 499 / 100 + 42;
    s_vBox(bmp, 240, x, y, 1, 10);
    s_vBox(bmp, 240, x, y + 9, 6, 1);
    s_vBox(bmp, 241, x + 1, y + 1, 4, 8);
    s_vBox(bmp, 242, x + 1, y, 5, 1);
    s_vBox(bmp, 242, x + 5, y, 1, 9);
  } else {
    // The y term equals (509 - H) * P / 100, so the thumb ends exactly on the track's last row.
    // With ph 489 and M 978, S is 50 and H is 254; P = 100 gives y = 297 and a top row of 550.
    const S32 H = S * 509 / 100, y = ((508 - H) * P + P) / 100 + 42;
    s_vBox(bmp, 240, x, y, 1, H);
    s_vBox(bmp, 240, x, y + H - 1, 6, 1);
    s_vBox(bmp, 241, x + 1, y + 1, 4, H - 2);
    s_vBox(bmp, 242, x + 1, y, 5, 1);
    s_vBox(bmp, 242, x + 5, y, 1, H - 1);
  }
}

// Position comes from the size of placed, not of shown, so a button's normal, unavailable and
// selected icons share one corner and do not jump when the state changes.
void s_vIcon(BITMAP* bmp, const ICON* shown, const ICON* placed, S32 cx, S32 cy) {
  POINT p{cx - static_cast<S32>(G_ICON_u32GetWidth(placed)) / 2, cy - static_cast<S32>(G_ICON_u32GetHeight(placed)) / 2};
  G_ICON_vPut(bmp, shown, &p);
}

// The bar below row 39 is split into three equal cells with an icon centred in each. For W = 600
// and L = 0 the dividers stand at 200 and 400 and the centres at 100, 300 and 500.
void s_vDrawNavigation(HTML_BROWSER_INFO& b) {
  BITMAP* bmp = &b.HtmlInactiveBitmap;
  const S32 W = b.s32DrawBitmapWidth, L = b.s32LeftBitmapMargin;
  s_vBox(bmp, 236, L + 3, 37, W - 6 - L, 2);
  s_vBox(bmp, 236, L + (W - L) / 3, 1, 2, 36);
  s_vBox(bmp, 236, L + 2 * (W - L) / 3, 1, 2, 36);
  const ICON* P = b.bPrevEnable ? &previous_arrow_icon : &previous_arrow_unavail_icon;
  const ICON* H = b.bHomeEnable ? &Home_icon : &Home_unavail_icon;
  const ICON* N = b.bNextEnable ? &next_arrow_icon : &next_arrow_unavail_icon;
  // Selection is applied last and so wins over the enable flags: a selected button shows its
  // selected icon even while it is disabled.
  if (b.eLinkState == LINK_STATE_PREVIOUS) P = &previous_arrow_sel_icon;
  if (b.eLinkState == LINK_STATE_HOME) H = &Home_sel_icon;
  if (b.eLinkState == LINK_STATE_NEXT) N = &next_arrow_sel_icon;
  s_vIcon(bmp, P, &previous_arrow_icon, L + (W - L + 3) / 6, 19);
  s_vIcon(bmp, H, &Home_icon, L + (W - L + 1) / 2, 19);
  s_vIcon(bmp, N, &next_arrow_icon, L + (5 * (W - L) + 3) / 6, 19);
}

}  // namespace

void T_HTML_vRequestGeometry(void) {
  T_HTML_psBrowser()->bActiveBitmapValid = FALSE;
  s_bGeometryRequest = true;
}

// The exchange reads and clears in one step, so a request arriving at the same moment is either
// taken now or kept for the next call.
BOOLEAN T_HTML_bTakeGeometryRequest(void) { return s_bGeometryRequest.exchange(false) ? TRUE : FALSE; }

void T_HTML_vSetUpBitmaps(void) {
  HTML_BROWSER_INFO& b = *T_HTML_psBrowser();
  b.bActiveBitmapValid = FALSE;
  // The pointers are taken from the bitmaps themselves because T_HTML_vDrawPage swaps them;
  // whichever buffer is inactive now stays the inactive one.
  U32* inactive = b.HtmlInactiveBitmap.pBuffer;
  U32* active = b.HtmlActiveBitmap.pBuffer;
  if (inactive == nullptr || active == nullptr) return;  // no buffers given yet
  const U32 W = static_cast<U32>(b.s32DrawBitmapWidth);
  G_BUFFERS_pCreateBitmap(W, HTML_BITMAP_ROWS, &b.HtmlInactiveBitmap, inactive);
  G_BUFFERS_pCreateBitmap(W, HTML_BITMAP_ROWS, &b.HtmlActiveBitmap, active);
  // The buffers are U32 arrays with two pixels to a word, hence the division by 2. For W = 400 the
  // page area starts 52 * 400 / 2 = 10400 words in. The same offset applies to both buffers, so
  // the two page pointers can be swapped along with them.
  gr_InitGC(&b.GrContext, PIXELDIM{static_cast<SINT>(W), HTML_PAGE_ROWS}, inactive + HTML_PAGE_TOP_SKIP * W / 2);
  b.pActiveHtmlBuffer = active + HTML_PAGE_TOP_SKIP * W / 2;
}

// Drawing goes to the inactive buffer without the lock; only the pointer swap is locked, which
// keeps the view task's wait short. DrawResource must be the lock the pane callback copies under,
// or the swap could fall into the middle of a copy.
void T_HTML_vDrawPage(U32 browser) {
  HTML_BROWSER_INFO& b = *T_HTML_psBrowser();
  if (browser != 0 || !b.bInit || b.HtmlInactiveBitmap.pBuffer == nullptr) return;
  BITMAP* bmp = &b.HtmlInactiveBitmap;
  // The inactive buffer still holds an earlier picture, so the whole of it is cleared before the
  // page is drawn.
  s_vBox(bmp, 238, 0, 0, b.s32DrawBitmapWidth, HTML_BITMAP_ROWS);
  htk_drawPage(&b.Page(), &b.GrContext, &b.StartPos, nullptr, b.eLinkState == LINK_STATE_HYPERLINK ? TRUE : FALSE);
  s_vDrawTitle(b);
  s_vDrawScrollBar(b);
  s_vDrawNavigation(b);
  L_MUTEX_LockWait(b.DrawResource);
  U32* drawn = b.HtmlInactiveBitmap.pBuffer;
  b.HtmlInactiveBitmap.pBuffer = b.HtmlActiveBitmap.pBuffer;
  b.HtmlActiveBitmap.pBuffer = drawn;
  b.bActiveBitmapValid = TRUE;
  L_MUTEX_Unlock(b.DrawResource);
  // The graphic context has to follow the swap. Otherwise the next page would be drawn into the
  // buffer now being shown.
  VSCREENPTR page = b.GrContext.vsptr;
  b.GrContext.vsptr = b.pActiveHtmlBuffer;
  b.pActiveHtmlBuffer = page;
  // Signalled after the swap, so that the view task finds the new picture when it redraws.
  PILOTBOOK_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
}

// Copies the published picture into the pane, or fills the pane with colour 238 when there is none
// that fits. It also watches the pane rectangle and asks the browser task for a new geometry when
// that changes.
void T_HTML_vDrawHtmlView(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  HTML_BROWSER_INFO& b = *T_HTML_psBrowser();
  const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
  // Both clip edges are inclusive: 400 to 799 is a width of 400.
  const S32 paneWidth = w.s32ClipRight - w.s32ClipLeft + 1;
  L_MUTEX_LockWait(RES_HTML);
  const bool ready = b.bInit != FALSE;
  const S32 drawnWidth = b.s32ScreenBitmapWidth;
  L_MUTEX_Unlock(RES_HTML);
  if (!ready) {
    T_HTML_vFillPane(pBitmap, psWindowSpec);
    return;
  }
  // A pane that moved, or the first pane that is not as wide as the picture (a geometry taken
  // before the view was set up): the browser task recomputes the geometry before the reload,
  // never this thread. Each pane rectangle asks once.
  bool ask = false;
  if (!s_bViewInit) {
    s_bViewInit = TRUE;
    ask = b.bInit && drawnWidth != paneWidth;
  } else {
    ask = w.s32ClipLeft != s_s32ClipLeft || paneWidth != s_s32PaneWidth;
  }
  s_s32ClipLeft = w.s32ClipLeft;
  s_s32PaneWidth = paneWidth;
  if (ask) {
    // The request is raised before the refresh, so that the load the refresh causes already finds
    // it.
    T_HTML_vRequestGeometry();
    T_HTML_vRefreshPage(0);
  }
  // A copy of the descriptor takes the pane's clip edges, leaving the caller's bitmap as it was.
  BITMAP pane = *pBitmap;
  pane.s32ClipLeft = pane.s32ClipLeft_full_screen = w.s32ClipLeft;
  pane.s32ClipRight = pane.s32ClipRight_full_screen = w.s32ClipRight;
  pane.s32ClipTop = pane.s32ClipTop_full_screen = w.s32ClipTop;
  pane.s32ClipBottom = pane.s32ClipBottom_full_screen = w.s32ClipBottom;
  L_MUTEX_LockWait(RES_HTML);
  // Validity is tested again under the lock, since the request above clears it and the browser
  // task may publish meanwhile. The remaining tests keep the copy inside the target buffer and
  // require equal heights.
  const bool copy = b.bActiveBitmapValid && b.HtmlActiveBitmap.pBuffer != nullptr && paneWidth > 0 &&
                    w.s32ClipLeft >= 0 && pane.pixels_high_full_screen == HTML_BITMAP_ROWS &&
                    static_cast<S32>(pane.__u32PixelWidthOfBuffer) >= w.s32ClipLeft + paneWidth;
  if (copy) {
    // A left margin of 1 means column 0 is not part of the pane's picture. With a draw width of
    // 401 the copy then starts at column 1 and takes at most 400 columns, further limited by the
    // pane.
    const S32 from = b.s32LeftBitmapMargin == 1 ? 1 : 0;
    S32 n = b.s32ScreenBitmapWidth;
    if (n > paneWidth) n = paneWidth;
    if (n > b.s32DrawBitmapWidth - from) n = b.s32DrawBitmapWidth - from;
    if (n > 0) G_BMP_vCopyRegion(&b.HtmlActiveBitmap, &pane, from, w.s32ClipLeft, static_cast<U32>(n));
  }
  L_MUTEX_Unlock(RES_HTML);
  if (!copy) s_vBox(&pane, 238, w.s32ClipLeft, w.s32ClipBottom, paneWidth, w.s32ClipTop - w.s32ClipBottom + 1);
}

// Uses nothing of the browser's state, so it works before the browser is set up. Both pointers
// must be valid; the caller checks them.
void T_HTML_vFillPane(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec) {
  BITMAP pane = *pBitmap;
  const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
  pane.s32ClipLeft = pane.s32ClipLeft_full_screen = w.s32ClipLeft;
  pane.s32ClipRight = pane.s32ClipRight_full_screen = w.s32ClipRight;
  pane.s32ClipTop = pane.s32ClipTop_full_screen = w.s32ClipTop;
  pane.s32ClipBottom = pane.s32ClipBottom_full_screen = w.s32ClipBottom;
  s_vBox(&pane, 238, w.s32ClipLeft, w.s32ClipBottom, w.s32ClipRight - w.s32ClipLeft + 1, w.s32ClipTop - w.s32ClipBottom + 1);
}

// The next callback counts as the first again and compares the pane with the picture's width
// instead of the saved rectangle.
void T_HTML_vResetView(void) {
  s_bViewInit = FALSE;
  s_s32ClipLeft = 0;
  s_s32PaneWidth = 0;
}
