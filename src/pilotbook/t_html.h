// The pilot-book browser ("HTMLTASK", mailbox M_HTML, item "THTM"): its client calls, the task
// (start, mailbox, page loads, keys, the page picture) and the pane callback the view task calls
// for the right pane of the chart + pilot-book view (50). What it needs of its neighbours (key
// registration, key clicks, the split widths, the colour table, the chart-read escape) comes
// through the area's table (pilotbook_seams.h).
#pragma once

#include <atomic>
#include <cstddef>

#include "base/g_types.h"
#include "base/key_types.h"
#include "base/types.h"
#include "chart/sources/u_chart_cache.h"
#include "core/service/l_mbox.h"
#include "engine/gr/gr_context.h"
#include "gfx/view/u_view.h"
#include "pilotbook/htk_init.h"
#include "pilotbook/htk_srch.h"

constexpr U32 T_HTML_URL_SIZE = 512;

typedef enum tag_HTML_DEVICE : S32 {
  HTML_DEVICE_UNDEF = 0,
  HTML_DEVICE_NET = 1,
  HTML_DEVICE_MMC0 = 2,
  HTML_DEVICE_MMC1 = 3,
  HTML_DEVICE_NAND = 4,
  HTML_DEVICE_MEM = 5,
} HTML_DEVICE;

typedef enum tag_LINK_STATE : S32 {
  LINK_STATE_INACTIVE = 0,
  LINK_STATE_HYPERLINK = 1,
  LINK_STATE_PREVIOUS = 2,
  LINK_STATE_HOME = 3,
  LINK_STATE_NEXT = 4,
} LINK_STATE;

typedef enum tag_SCROLL_STATE : S32 {
  SCROLL_STATE_NONE = 0,
  SCROLL_STATE_UP = 1,
  SCROLL_STATE_DOWN = 2,
} SCROLL_STATE;

constexpr LAYER_ID HTML_PILOT_BOOK_VIEW = static_cast<LAYER_ID>(50);
constexpr S32 HTML_BITMAP_ROWS = 600;
constexpr S32 HTML_PAGE_ROWS = 489;       // the page area: rows 59 to 547 (y up)
constexpr S32 HTML_PAGE_TOP_SKIP = 52;    // buffer rows above the page area
constexpr S32 HTML_SCROLL_STEP = 19;

// CMD_ID_HTML_LOAD_URL. pURL and pSearchComment are pool blocks the message owns (pURL null: a
// reload of the page shown). bFallback marks the one fallback load an empty page may post.
struct MSG_HTML_LOAD_URL {
  GENERIC_MESSAGE header;
  S32 s32BrowserId;
  char* pURL;
  char* pSearchComment;
  HTML_DEVICE eDevice;
  BOOLEAN bRelative;
  BOOLEAN bFallback;
};

struct HTML_BROWSER_INFO {
  BITMAP HtmlInactiveBitmap;
  BITMAP HtmlActiveBitmap;
  GR_CONTEXT GrContext;
  VSCREENPTR pActiveHtmlBuffer;
  RESOURCE DrawResource;
  char cURL[T_HTML_URL_SIZE];
  HTML_DEVICE eDevice;
  LAYER_ID eView;
  SPLIT_WINDOW_TYPE eSplit;
  FOURCHARID fcidSplitPos;
  // Two page records: the page shown and the one the next load lays out into. A load that is
  // refused leaves the page shown whole (model, layout, URL); an accepted one makes its record
  // the page shown.
  HTML_PAGE_INFO aPages[2];
  U32 u32Shown;
  HTML_PAGE_INFO& Page() { return aPages[u32Shown & 1]; }
  HTML_PAGE_INFO& Spare() { return aPages[(u32Shown & 1) ^ 1]; }
  PIXELPOS StartPos;
  HYPER_LINK_INFO LinkInfo;
  BOOLEAN bInit;
  std::atomic<BOOLEAN> bActiveBitmapValid;
  LINK_STATE eLinkState;
  SCROLL_STATE eScrollState;
  S32 s32LeftBitmapMargin;
  S32 s32RightBitmapMargin;
  S32 s32ScreenBitmapWidth;
  S32 s32DrawBitmapWidth;
  BOOLEAN bPrevEnable, bHomeEnable, bNextEnable;
};


// ---- client calls (any task) ----------------------------------------------------------------

// A new 512-byte pool block (H_MEMORY_vFree) holding access + "://" (when access is given) +
// host (when given) + "/mnt/mmc0/" or "/mnt/mmc1/" for devices 2 and 3 + path (when given).
// Null when the parts hold more than 511 characters (logged) or no block is free.
char* T_HTML_psMakeURL(const char* access, const char* host, S32 device, const char* path);
// The URL rule of a page load: lower case; the first ".htm" becomes ".pbp" and the URL ends
// right after it. Writes at most outSize - 1 characters and a terminator; FALSE (out empty)
// when the URL does not fit or is null.
BOOLEAN T_HTML_bNormaliseURL(const char* url, char* out, size_t outSize);
// Posts a page load to the browser (URL after the rule above; the search comment copied). The
// caller keeps its strings. A URL that does not fit is refused with a log line.
void T_HTML_vLoadURL(S32 browser, const char* url, S32 device, const char* searchComment, S32 bRelative);
void T_HTML_vRefreshPage(U32 browser);
void T_HTML_vRefreshAllBrowsers(void);
// TRUE for view 50, right pane; -3 stands for the current view or split.
BOOLEAN T_HTML_bIsMyView(LAYER_ID view, SPLIT_WINDOW_TYPE split);
// The pane callback of view 50's right pane (view task's thread).
void T_HTML_vDrawHtmlView(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

// ---- the task -------------------------------------------------------------------------------

void T_HTML_vMain(void);
void T_HTML_vInit(void);
// One message, disposed of afterwards.
void T_HTML_vHandleMail(void* pMessage);
// Back to power-on state (tests): page released, browser not set up, keys not registered.
void T_HTML_vReset(void);
HTML_BROWSER_INFO* T_HTML_psBrowser(void);

// Pieces of the task, reachable for the tests.
// Sets up browser 0 as the task does at its run-system message: the view, pane, split item,
// lock and the two buffers of 1024 x 600 pixels (the second becomes the active one), then the
// pane geometry. Another browser id is refused with a log line.
void T_HTML_vInitBrowser(U32 browser, LAYER_ID view, SPLIT_WINDOW_TYPE split, FOURCHARID splitItem, RESOURCE res,
                         U32* buffer0, U32* buffer1);
void T_HTML_vUpdateBrowserGraphicsContext(U32 browser);
void T_HTML_vLoadHomepage(void);
BOOLEAN T_HTML_bLoadPage(S32 browser, char* url, HTML_DEVICE device, char* comment, BOOLEAN bRelative,
                         BOOLEAN bFallback);
// The number between the last "/" and the last "." of the URL; 0 when it is no number.
S32 T_HTML_nGetPageNumber(const char* url);
// The URL the button leads to (a new pool block; null when none is free).
char* T_HTML_sGetSequentialURL(const char* currentURL, LINK_STATE button);
void T_HTML_vActivateNextLink(void);
void T_HTML_vActivatePrevLink(void);
void T_HTML_vFollowLink(void);
void T_HTML_vScrollUp(void);
void T_HTML_vScrollDown(void);
void T_HTML_vPageUp(void);
void T_HTML_vPageDown(void);
void T_HMTL_vNoScroll(void);
void T_HTML_vCheckKeyRegistration(LAYER_ID view, SPLIT_WINDOW_TYPE split);
void T_HTML_vHandleKeys(const MSG_KEY_CHANGE* pKey);

// The page picture into the inactive bitmap and its publication (t_html_draw).
void T_HTML_vDrawPage(U32 browser);
// Both bitmaps over their buffers at the browser's draw width, the graphic context over the
// inactive one's page area; the active picture becomes invalid (t_html_draw). The caller holds
// RES_HTML.
void T_HTML_vSetUpBitmaps(void);
// The pane filled with colour entry 238 (no picture).
void T_HTML_vFillPane(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
// The pane callback forgets the pane's left edge (tests).
void T_HTML_vResetView(void);
// Marks the picture invalid and asks the task for a new geometry before its next load.
void T_HTML_vRequestGeometry(void);
// TRUE once (and cleared) when a new geometry was asked for.
BOOLEAN T_HTML_bTakeGeometryRequest(void);
