// The pilot-book browser: the client calls, the task's start and mailbox, page loads with the
// bottom-bar buttons, scrolling, the selection ring of links and buttons, and the keys.

#include "pilotbook/t_html.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/devices/h_region.h"
#include "chart/sources/u_chart_cache.h"
#include "core/gen/service_tables.h"
#include "engine/ch2/ch2_read.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/store/fs_utils.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/view/t_view_frame.h"
#include "gfx/view/u_view.h"
#include "pilotbook/htk_drw.h"
#include "pilotbook/pb_url.h"
#include "pilotbook/pilotbook_seams.h"
#include "ui/keys/u_keyboard.h"

namespace {

// Runs the pilot-book browser as a task that is driven by its mailbox M_HTML. T_HTML_vMain sets
// the task up and passes each message to T_HTML_vHandleMail; client calls, followed links and
// refreshes post a load message rather than load a page themselves. T_HTML_bLoadPage lays a page
// out into the spare one of two records and swaps them when it is accepted, so a refused page
// leaves the shown one alone. The single browser record holds the state, and the pane's draw
// shares it under the draw lock. Loads are dropped until T_HTML_vInitBrowser has set bInit.
constexpr U32 kPriority = 2;
constexpr PRIORITY kLoadPriority = 3;
// Has to cover the keys that T_HTML_vCheckKeyRegistration registers in three calls, since they are
// given back with this one mask.
constexpr U32 kKeysAll = KEY_BIT_GOTO | KEY_BIT_ZOOM_IN | KEY_BIT_ZOOM_OUT | KEY_BIT_CURSOR;
constexpr U32 kPalette1 = 1, kPalette3 = 3;
constexpr COLOR kPaletteAmber = 0xFDC4;
constexpr char kHomePath[] = "vendor/charts/pb/index.pbp";


HTML_BROWSER_INFO s_HtmlBrowserInfo;
// A row of 1024 pixels takes 512 words, two bytes a pixel. The width is the upper limit that
// T_HTML_vUpdateBrowserGraphicsContext enforces, so the two must change together.
constexpr U32 kBufferWords = 1024 * HTML_BITMAP_ROWS / 2;
U32 (&HtmlBitmapBuffer0)[kBufferWords] = H_REGION_rMap<U32[kBufferWords]>();
U32 (&HtmlBitmapBuffer1)[kBufferWords] = H_REGION_rMap<U32[kBufferWords]>();
// Guards against claiming the keys twice and against giving back keys that are not held.
BOOLEAN s_bKeysRegistered = FALSE;
// Set by CMD_ID_SHUTDOWN and cleared by T_HTML_vReset. While it is TRUE, loads are thrown away and
// keys ignored.
BOOLEAN s_bShutdown = FALSE;

HTML_BROWSER_INFO& B() { return s_HtmlBrowserInfo; }

void s_vSignal(SEMA s) { PILOTBOOK_SEAM(L_SEMA_Signal)(s); }

// Text beyond T_HTML_URL_SIZE * 2 characters is cut without a message. The copy is a pool block
// for H_MEMORY_vFree; null comes back for null text or when the pool has no block.
char* s_pcCopy(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t n = strnlen(text, T_HTML_URL_SIZE * 2);
  auto* p = static_cast<char*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(n + 1)));
  if (p == nullptr) return nullptr;
  std::memcpy(p, text, n);
  p[n] = '\0';
  return p;
}

void s_vFree(char* p) {
  if (p != nullptr) H_MEMORY_vFree(p);
}

// Posts a load; the message takes url and comment (pool blocks) and frees them when it fails.
void s_vPost(S32 browser, char* url, HTML_DEVICE device, char* comment, BOOLEAN bRelative, BOOLEAN bFallback) {
  auto* m = static_cast<MSG_HTML_LOAD_URL*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_HTML_LOAD_URL)));
  if (m == nullptr) {
    log_me("pilot book: no memory for a page load");
    s_vFree(url);
    s_vFree(comment);
    return;
  }
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  m->header.Cmd = CMD_ID_HTML_LOAD_URL;
  m->s32BrowserId = browser;
  m->pURL = url;
  m->pSearchComment = comment;
  m->eDevice = device;
  m->bRelative = bRelative;
  m->bFallback = bFallback;
  // A result of 0 hands the message over: from then on the receiving side frees the strings and
  // the block. After any other result they are still ours.
  if (L_MBOX_Send(M_HTML, m, kLoadPriority, static_cast<SEMA>(0)) != 0) {
    s_vFree(url);
    s_vFree(comment);
    H_MEMORY_vFree(m);
  }
}

// The URL after the load rule in a new block; null (logged) when it does not fit.
char* s_pcNormalised(const char* url) {
  char* out = static_cast<char*>(H_MEMORY_pvMallocNoWait(T_HTML_URL_SIZE));
  if (out == nullptr) return nullptr;
  if (!T_HTML_bNormaliseURL(url, out, T_HTML_URL_SIZE)) {
    H_MEMORY_vFree(out);
    return nullptr;
  }
  return out;
}

// A null URL is the mark of a reload: T_HTML_bLoadPage then puts in the current URL and device, so
// the undefined device given here is not used.
void s_vPostReload(void) { s_vPost(0, nullptr, HTML_DEVICE_UNDEF, nullptr, FALSE, FALSE); }

// With a null base, url must itself be a complete "file:" URL; anything that does not map to a
// unit path counts as missing. The path comes from malloc, hence std::free.
bool s_bFileExists(const char* url, const char* base) {
  char* local = HTWWWToLocal(url, base);
  if (local == nullptr) return false;
  const bool there = FS_GetFileAttributes(local) != FS_ATTR_MISSING;
  std::free(local);
  return there;
}

// The value -3 and UNKNOWN_SPLIT stand for the current view and split, so user actions take effect
// only while the pilot-book pane is current and set up.
bool s_bMine(void) { return T_HTML_bIsMyView(static_cast<LAYER_ID>(-3), UNKNOWN_SPLIT) && B().bInit; }

S32 s_s32Window(void) { return B().Page().displayinfo.page_details.winDim.ph; }

// The active link's top lies in the window.
enum class Where { Above, Inside, Below };
// With StartPos.py at 200 and a window of 400, tops from 200 to 599 are Inside and 600 is Below. A
// link whose lower part is cut off still counts as Inside. LinkInfo must come from a successful
// htk_activateHyperLink.
Where s_eWhere(void) {
  const S32 top = B().LinkInfo.pos.py, y0 = B().StartPos.py;
  if (top < y0) return Where::Above;
  return top < y0 + s_s32Window() ? Where::Inside : Where::Below;
}

// LINK_STATE_INACTIVE is never enabled, so s_vMoveSelection cannot stop on it.
bool s_bEnabled(LINK_STATE s) {
  switch (s) {
    case LINK_STATE_HYPERLINK: return true;
    case LINK_STATE_PREVIOUS: return B().bPrevEnable != FALSE;
    case LINK_STATE_HOME: return B().bHomeEnable != FALSE;
    case LINK_STATE_NEXT: return B().bNextEnable != FALSE;
    default: return false;
  }
}

// One step east of the selection ring.
LINK_STATE s_eStepNext(LINK_STATE s) {
  // Eastwards the ring runs through the links in the window, then PREVIOUS, HOME, NEXT and back to
  // the links. This function does not look at whether a button is enabled; s_vMoveSelection does.
  HTML_PAGE_INFO* page = &B().Page();
  switch (s) {
    case LINK_STATE_INACTIVE:
    case LINK_STATE_NEXT:
    case LINK_STATE_HYPERLINK: {
      if (s != LINK_STATE_HYPERLINK && page->displayinfo.num_hyper_links == 0) return LINK_STATE_PREVIOUS;
      // From a link the search goes on to the one after it; from anywhere else it starts at the
      // page's first link.
      ERRORCODE rc = htk_activateHyperLink(page, s == LINK_STATE_HYPERLINK ? HTML_DOWN : HTML_START, &B().LinkInfo);
      // Links scrolled off the top are passed over. The loop ends at the first one that is not
      // above the window, at the last link or on a failure.
      while (!HTK_bFailed(rc) && rc != HTK_NO_NEXT_LINK && s_eWhere() == Where::Above)
        rc = htk_activateHyperLink(page, HTML_DOWN, &B().LinkInfo);
      // A link below the window also ends the search: selecting it would put the highlight where
      // the user cannot see it, so it is cleared and the buttons follow.
      if (!HTK_bFailed(rc) && rc != HTK_NO_NEXT_LINK && s_eWhere() == Where::Inside) return LINK_STATE_HYPERLINK;
      htk_deactivateHyperLink(page);
      return LINK_STATE_PREVIOUS;
    }
    case LINK_STATE_PREVIOUS: return LINK_STATE_HOME;
    case LINK_STATE_HOME: return LINK_STATE_NEXT;
  }
  return LINK_STATE_INACTIVE;
}

// One step west of the selection ring.
LINK_STATE s_eStepPrev(LINK_STATE s) {
  // The mirror image of s_eStepNext: westwards from PREVIOUS the links are entered at the page's
  // last one, and links below the window are passed over.
  HTML_PAGE_INFO* page = &B().Page();
  switch (s) {
    case LINK_STATE_INACTIVE: return LINK_STATE_NEXT;
    case LINK_STATE_NEXT: return LINK_STATE_HOME;
    case LINK_STATE_HOME: return LINK_STATE_PREVIOUS;
    case LINK_STATE_PREVIOUS:
    case LINK_STATE_HYPERLINK: {
      if (s == LINK_STATE_PREVIOUS && page->displayinfo.num_hyper_links == 0) return LINK_STATE_NEXT;
      ERRORCODE rc = htk_activateHyperLink(page, s == LINK_STATE_HYPERLINK ? HTML_UP : HTML_END, &B().LinkInfo);
      while (!HTK_bFailed(rc) && rc != HTK_NO_PREV_LINK && s_eWhere() == Where::Below)
        rc = htk_activateHyperLink(page, HTML_UP, &B().LinkInfo);
      if (!HTK_bFailed(rc) && rc != HTK_NO_PREV_LINK && s_eWhere() == Where::Inside) return LINK_STATE_HYPERLINK;
      htk_deactivateHyperLink(page);
      return LINK_STATE_NEXT;
    }
  }
  return LINK_STATE_INACTIVE;
}

// The ring has four kinds of stop, so four steps are enough to try each button. With no links and
// only HOME enabled, a step east from HOME tries NEXT, then PREVIOUS, and lands on HOME again. If
// nothing is enabled the selection becomes inactive. The page is drawn in both cases.
void s_vMoveSelection(LINK_STATE (*step)(LINK_STATE)) {
  LINK_STATE s = B().eLinkState;
  for (int i = 0; i < 4; ++i) {
    s = step(s);
    if (s_bEnabled(s)) {
      B().eLinkState = s;
      T_HTML_vDrawPage(0);
      return;
    }
  }
  B().eLinkState = LINK_STATE_INACTIVE;
  T_HTML_vDrawPage(0);
}

// The bottom-bar buttons of the page shown.
void s_vUpdateLinkState(void) {
  HTML_BROWSER_INFO& b = B();
  const S32 n = T_HTML_nGetPageNumber(b.cURL);
  // On ".../12.pbp" the buttons depend on "./11.pbp" and "./13.pbp" being on the card beside it. A
  // result of 0 means that the name carries no usable number.
  if (n != 0) {
    char name[32];
    std::snprintf(name, sizeof name, "./%d.pbp", static_cast<int>(n - 1));
    b.bPrevEnable = s_bFileExists(name, b.cURL) ? TRUE : FALSE;
    std::snprintf(name, sizeof name, "./%d.pbp", static_cast<int>(n + 1));
    b.bNextEnable = s_bFileExists(name, b.cURL) ? TRUE : FALSE;
    // HOME is enabled here without looking for the index file.
    b.bHomeEnable = TRUE;
  } else {
    b.bPrevEnable = b.bNextEnable = FALSE;
    // The top index has no page above it in the book, so HOME is off there and on for other
    // unnumbered pages.
    b.bHomeEnable = std::strstr(b.cURL, kHomePath) == nullptr ? TRUE : FALSE;
  }
}

void s_vNewData(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID id = m->FourCharId;
  // A change in either slot searches both again, so the first slot keeps its precedence.
  if (id == FCID("CSD0") || id == FCID("CSD1")) {
    T_HTML_vLoadHomepage();
  } else if (id == FCID("SZCH")) {
    // The new widths must be in place before the reload, which takes its margins and window from
    // them.
    T_HTML_vUpdateBrowserGraphicsContext(0);
    s_vPostReload();
  } else if (id == FCID("SPAL")) {
    const U32 palette = m->dbValue.u32Val;
    // For these two palettes the colour entries 177 and 178 are overwritten before the reload is
    // posted; the other palettes keep their own entries.
    if (palette == kPalette1 || palette == kPalette3) {
      COLOR* ct = PILOTBOOK_SEAM(COLOR_pcolColorTable)();
      ct[177] = kPaletteAmber;
      ct[178] = kPaletteAmber;
    }
    s_vPostReload();
  } else if (id == FCID("CVAS")) {
    // Each of these two items carries half of the answer, here the split and below the view; the
    // other half is asked for as the current one.
    T_HTML_vCheckKeyRegistration(static_cast<LAYER_ID>(-3), static_cast<SPLIT_WINDOW_TYPE>(m->dbValue.s32Val));
  } else if (id == FCID("CVEW")) {
    T_HTML_vCheckKeyRegistration(static_cast<LAYER_ID>(m->dbValue.s32Val), UNKNOWN_SPLIT);
  }
}

void s_vRunSystem(void) {
  H_DATABASE_bRegisterForDataWithConditions(FCID("CSD0"), M_HTML, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CSD1"), M_HTML, TRUE, FALSE, FALSE);
  // The home page is only posted by the call after this one. It is loaded when the task takes its
  // next messages, and by then bInit is TRUE.
  T_HTML_vInitBrowser(0, HTML_PILOT_BOOK_VIEW, SPLIT_RIGHT_WINDOW, FCID("SZCH"), RES_HTML, HtmlBitmapBuffer0,
                      HtmlBitmapBuffer1);
  T_HTML_vLoadHomepage();
}

}  // namespace

HTML_BROWSER_INFO* T_HTML_psBrowser(void) { return &s_HtmlBrowserInfo; }

// ---- client calls ---------------------------------------------------------------------------

char* T_HTML_psMakeURL(const char* access, const char* host, S32 device, const char* path) {
  std::string url;
  if (access != nullptr) url += std::string(access) + "://";
  if (host != nullptr) url += host;
  if (device == HTML_DEVICE_MMC0) url += "/mnt/mmc0/";
  else if (device == HTML_DEVICE_MMC1) url += "/mnt/mmc1/";
  if (path != nullptr) url += path;
  if (url.size() >= T_HTML_URL_SIZE) {
    std::printf("pilot book: URL of %zu characters refused\n", url.size());
    return nullptr;
  }
  auto* block = static_cast<char*>(H_MEMORY_pvMallocNoWait(T_HTML_URL_SIZE));
  if (block == nullptr) return nullptr;
  std::memcpy(block, url.c_str(), url.size() + 1);
  return block;
}

BOOLEAN T_HTML_bNormaliseURL(const char* url, char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return FALSE;
  // Emptied before url is looked at, so a refusal leaves a valid empty string behind.
  out[0] = '\0';
  if (url == nullptr) return FALSE;
  // The search stops at outSize, so a result equal to it means that text and terminator do not
  // fit. Such a URL is refused, not cut.
  const size_t n = strnlen(url, outSize);
  if (n >= outSize) {
    std::printf("pilot book: URL longer than %zu characters refused\n", outSize - 1);
    return FALSE;
  }
  for (size_t i = 0; i <= n; ++i) out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
  char* ext = std::strstr(out, ".htm");
  // The five bytes include the terminator, so whatever followed ".htm" is dropped: "12.html#top"
  // becomes "12.pbp".
  if (ext != nullptr) std::memcpy(ext, ".pbp", 5);
  return TRUE;
}

// Both strings are copied, so the caller keeps its own and may release them at once. The page is
// not loaded yet on return, and a later refusal shows up only in the log.
void T_HTML_vLoadURL(S32 browser, const char* url, S32 device, const char* searchComment, S32 bRelative) {
  char* copy = s_pcNormalised(url);
  if (copy == nullptr) {
    log_me("pilot book: page load refused (no URL, or one of more than %u characters)", T_HTML_URL_SIZE - 1);
    return;
  }
  char* comment = nullptr;
  if (searchComment != nullptr && (comment = s_pcCopy(searchComment)) == nullptr) {
    H_MEMORY_vFree(copy);
    return;
  }
  s_vPost(browser, copy, static_cast<HTML_DEVICE>(device), comment, bRelative != 0 ? TRUE : FALSE, FALSE);
}

void T_HTML_vRefreshPage(U32 browser) { s_vPost(static_cast<S32>(browser), nullptr, HTML_DEVICE_UNDEF, nullptr, FALSE, FALSE); }

void T_HTML_vRefreshAllBrowsers(void) { T_HTML_vRefreshPage(0); }

// TRUE needs both the pilot-book view and the right-hand split; the same view in another split
// does not count.
BOOLEAN T_HTML_bIsMyView(LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  if (view == static_cast<LAYER_ID>(-3)) view = U_VIEW_eCurrentView();
  if (split == UNKNOWN_SPLIT) split = U_VIEW_eCurrentSplit();
  return view == HTML_PILOT_BOOK_VIEW && split == SPLIT_RIGHT_WINDOW ? TRUE : FALSE;
}

// ---- start and mailbox ----------------------------------------------------------------------

void T_HTML_vReset(void) {
  // The whole record is cleared under one lock so that the pane never draws from a half-cleared
  // one. With bInit FALSE and no buffers, T_HTML_vInitBrowser must run again before a load is
  // accepted.
  HTML_BROWSER_INFO& b = B();
  L_MUTEX_SCOPE lock(RES_HTML);  // the pane's draw lock
  for (HTML_PAGE_INFO& page : b.aPages) htk_initHtml_Page_Info(&page);
  b.u32Shown = 0;
  b.bInit = FALSE;
  b.bActiveBitmapValid = FALSE;
  b.DrawResource = RES_HTML;
  b.cURL[0] = '\0';
  b.eDevice = HTML_DEVICE_UNDEF;
  b.StartPos = PIXELPOS{0, 0};
  b.eLinkState = LINK_STATE_INACTIVE;
  b.eScrollState = SCROLL_STATE_NONE;
  b.bPrevEnable = b.bHomeEnable = b.bNextEnable = FALSE;
  b.s32LeftBitmapMargin = b.s32RightBitmapMargin = b.s32ScreenBitmapWidth = b.s32DrawBitmapWidth = 0;
  b.HtmlInactiveBitmap.pBuffer = nullptr;
  b.HtmlActiveBitmap.pBuffer = nullptr;
  s_bKeysRegistered = FALSE;
  s_bShutdown = FALSE;
  (void)T_HTML_bTakeGeometryRequest();
  T_HTML_vResetView();
}

void T_HTML_vInit(void) {
  log_me("[%d]%s: LWP ID %ld", 380, "T_HTML_vMain", static_cast<long>(syscall(SYS_gettid)));
  L_MBOX_DefineSema(M_HTML, SEMA_MBOX_HTML);
  // TRUE is taken to mean that the mailbox already has an owner. Two tasks reading it would take
  // each other's messages, so the unit is reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("THTM"), M_HTML, kPriority, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error(__FILE__, 380, "Somebody else registered the HTML Task Mailbox");
    U_RESET_vReset(FALSE, FALSE);
  }
  htk_initToolKit(STANDARD_WRAP);
  // The pane's draw (registered by the navigation task) reads the browser: it draws under
  // RES_HTML, named before the task writes anything.
  U_VIEW_bNameDrawLock(T_HTML_vDrawHtmlView, RES_HTML);
  {
    L_MUTEX_SCOPE lock(RES_HTML);
    B().bInit = FALSE;
    B().DrawResource = RES_HTML;
  }
  for (FOURCHARID id : {FCID("CVEW"), FCID("CVAS"), FCID("SZCH"), FCID("SPAL")})
    H_DATABASE_bRegisterForDataWithConditions(id, M_HTML, TRUE, FALSE, FALSE);
}

// The message block is given up at the end for every command, so no handler may keep a pointer
// into it.
void T_HTML_vHandleMail(void* pMessage) {
  const GENERIC_MESSAGE* h = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (h->Cmd) {
    case CMD_ID_SHUTDOWN:
      // The page records are emptied while the toolkit is still up; it is shut down afterwards.
      for (HTML_PAGE_INFO& page : B().aPages) htk_initHtml_Page_Info(&page);
      htk_shutdownToolKit();
      s_bShutdown = TRUE;
      break;
    case CMD_ID_RUN_SYSTEM:
      s_vRunSystem();
      break;
    case CMD_ID_HTML_LOAD_URL: {
      auto* m = static_cast<MSG_HTML_LOAD_URL*>(pMessage);
      // T_HTML_bLoadPage, which otherwise owns the two strings, is not reached here, so they are
      // freed on the spot.
      if (s_bShutdown || !B().bInit) {
        s_vFree(m->pURL);
        s_vFree(m->pSearchComment);
        break;
      }
      // A waiting geometry request is served first, so that the page is laid out with the new
      // margins.
      if (T_HTML_bTakeGeometryRequest()) T_HTML_vUpdateBrowserGraphicsContext(0);
      if (T_HTML_bLoadPage(m->s32BrowserId, m->pURL, m->eDevice, m->pSearchComment, m->bRelative, m->bFallback))
        T_HTML_vDrawPage(static_cast<U32>(m->s32BrowserId));
      break;
    }
    case CMD_ID_NEW_DATA:
      s_vNewData(static_cast<const MESSAGE_NEW_DATA*>(pMessage));
      break;
    case CMD_ID_KEY_CHANGE:
      T_HTML_vHandleKeys(static_cast<const MSG_KEY_CHANGE*>(pMessage));
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
}

void T_HTML_vMain(void) {
  T_HTML_vInit();
  const SEMA waitList[] = {SEMA_MBOX_HTML, 0};
  for (;;) {
    // One wake-up may stand for several messages, so the mailbox is read until it gives null
    // before the task waits again.
    if (L_SEMA_WaitMultiple(waitList) != SEMA_MBOX_HTML) continue;
    while (void* m = L_MBOX_Receive(M_HTML)) T_HTML_vHandleMail(m);
  }
}

// ---- geometry, home page, loads -------------------------------------------------------------

void T_HTML_vInitBrowser(U32 browser, LAYER_ID view, SPLIT_WINDOW_TYPE split, FOURCHARID splitItem, RESOURCE res,
                         U32* buffer0, U32* buffer1) {
  if (browser != 0) {
    log_me("pilot book: no browser %u", browser);
    return;
  }
  HTML_BROWSER_INFO& b = B();
  // The pane's draw reads all of these: written under its draw lock.
  L_MUTEX_LockWait(res);
  b.bActiveBitmapValid = FALSE;
  b.eScrollState = SCROLL_STATE_NONE;
  b.eSplit = split;
  b.eView = view;
  b.fcidSplitPos = splitItem;
  b.DrawResource = res;
  b.HtmlInactiveBitmap.pBuffer = buffer0;
  b.HtmlActiveBitmap.pBuffer = buffer1;
  b.bInit = TRUE;
  // Released before the next call, which takes the same lock again through b.DrawResource.
  L_MUTEX_Unlock(res);
  T_HTML_vUpdateBrowserGraphicsContext(browser);
}

void T_HTML_vUpdateBrowserGraphicsContext(U32 browser) {
  if (browser != 0) return;
  HTML_BROWSER_INFO& b = B();
  // Stays at half the screen if the fetch below writes no value.
  U32 percent = 50;
  // The pane callback reads the widths and copies the picture under the same lock: the whole
  // switch is one step for it.
  L_MUTEX_LockWait(b.DrawResource);
  switch (b.eSplit) {
    case SPLIT_LEFT_WINDOW: {
      H_DATABASE_bFetchU32(b.fcidSplitPos, &percent, nullptr, nullptr);
      const S32 w = PILOTBOOK_SEAM(T_VIEW_s32SplitViewLeftWidth)(1024, static_cast<S32>(percent));
      b.s32ScreenBitmapWidth = w;
      b.s32LeftBitmapMargin = 160;
      b.s32RightBitmapMargin = w & 1;
      // The drawn width is rounded up to an even number: 511 gives 512 with a margin of 1, 512
      // stays with a margin of 0. In the left window the extra pixel goes to the right margin, in
      // the right window to the left one.
      b.s32DrawBitmapWidth = w + (w & 1);
      break;
    }
    case SPLIT_RIGHT_WINDOW: {
      H_DATABASE_bFetchU32(b.fcidSplitPos, &percent, nullptr, nullptr);
      const S32 w = PILOTBOOK_SEAM(T_VIEW_s32SplitViewRightWidth)(1024, static_cast<S32>(percent));
      b.s32ScreenBitmapWidth = w;
      b.s32LeftBitmapMargin = w & 1;
      b.s32RightBitmapMargin = 0;
      b.s32DrawBitmapWidth = w + (w & 1);
      break;
    }
    case SPLIT_FULL_WINDOW:
      b.s32ScreenBitmapWidth = b.s32DrawBitmapWidth = 1024;
      b.s32LeftBitmapMargin = 160;
      b.s32RightBitmapMargin = 0;
      break;
    default:
      break;
  }
  // A width the buffers cannot hold is kept within them.
  if (b.s32DrawBitmapWidth < 2 || b.s32DrawBitmapWidth > 1024) {
    // Asked again once the pane draws (a view not set up yet gives no width).
    log_me("pilot book: pane width %d kept within 2..1024", static_cast<int>(b.s32DrawBitmapWidth));
    // A width of 0 draws 2 columns and shows none; 1100 becomes 1024 for both widths. A negative
    // screen width ends up as 0.
    b.s32DrawBitmapWidth = b.s32DrawBitmapWidth < 2 ? 2 : 1024;
    if (b.s32ScreenBitmapWidth > b.s32DrawBitmapWidth) b.s32ScreenBitmapWidth = b.s32DrawBitmapWidth;
    if (b.s32ScreenBitmapWidth < 0) b.s32ScreenBitmapWidth = 0;
  }
  T_HTML_vSetUpBitmaps();
  L_MUTEX_Unlock(b.DrawResource);
}

// The first slot wins when both cards carry the index. With no index on either card nothing is
// posted, and the page shown stays.
void T_HTML_vLoadHomepage(void) {
  static const FOURCHARID kSlots[2] = {FCID("CSD0"), FCID("CSD1")};
  static const HTML_DEVICE kDevices[2] = {HTML_DEVICE_MMC0, HTML_DEVICE_MMC1};
  BOOLEAN found = FALSE;
  for (int slot = 0; slot < 2 && !found; ++slot) {
    BOOLEAN mounted = FALSE;
    if (!H_DATABASE_bFetchBoolean(kSlots[slot], &mounted, nullptr, nullptr) || !mounted) continue;
    char* url = T_HTML_psMakeURL("file", nullptr, kDevices[slot], kHomePath);
    if (url == nullptr) continue;
    if (s_bFileExists(url, nullptr)) {
      // Set when the index file exists, before its load is handled, so IPPB reports that a book is
      // there and not that it is on the screen.
      found = TRUE;
      s_vPost(0, s_pcNormalised(url), kDevices[slot], nullptr, FALSE, FALSE);
    }
    H_MEMORY_vFree(url);
  }
  H_DATABASE_bUpdateEverythingBoolean(FCID("IPPB"), found, kPriority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Works in the order check, lay out, swap: the URL is mapped to a path on the load's card, laid
// out into the spare record and, if accepted, made the page shown. Until b.cURL is written the
// visible state is untouched, so each refusal can simply return FALSE. The caller draws on TRUE.
BOOLEAN T_HTML_bLoadPage(S32 browser, char* url, HTML_DEVICE device, char* comment, BOOLEAN bRelative,
                         BOOLEAN bFallback) {
  HTML_BROWSER_INFO& b = B();
  const bool bReload = url == nullptr;
  // The strings of a posted load belong to it, whatever the outcome.
  struct Owned {
    char* url;
    char* comment;
    ~Owned() {
      s_vFree(url);
      s_vFree(comment);
    }
  } owned{bReload ? nullptr : url, bReload ? nullptr : comment};
  if (browser != 0) {
    log_me("pilot book: no browser %d", static_cast<int>(browser));
    return FALSE;
  }
  // This copy is the base for a relative URL and the URL of a reload, and stays the same when
  // b.cURL is rewritten.
  char current[T_HTML_URL_SIZE];
  std::memcpy(current, b.cURL, sizeof current);
  current[sizeof current - 1] = '\0';
  if (bReload) {
    url = current;
    device = b.eDevice;
    comment = nullptr;
    bRelative = FALSE;
  }
  // A reload before any page has been accepted ends here, because b.eDevice is still undefined.
  if (device != HTML_DEVICE_MMC0 && device != HTML_DEVICE_MMC1) return FALSE;
  // Without bRelative there is no base, so url has to be a complete "file:" URL.
  char* local = HTWWWToLocal(url, bRelative ? current : nullptr);
  if (local == nullptr) {
    log_me("pilot book: %s names no page file", url);
    return FALSE;
  }
  struct Freed {
    char* p;
    ~Freed() { std::free(p); }
  } freed{local};
  // Only the load's own card serves pages.
  const char* root = device == HTML_DEVICE_MMC0 ? "/mnt/mmc0/" : "/mnt/mmc1/";
  // PB_URL_bOnCard accepts either slot and any letter case; the second test ties the path to the
  // exact root of this load's device. A link into "/mnt/mmc1/" from a page on the other card is
  // refused.
  if (!PB_URL_bOnCard(local) || std::strncmp(local, root, std::strlen(root)) != 0) {
    log_me("pilot book: %s lies outside the card at %s, refused", local, root);
    return FALSE;
  }
  // The page is laid out into the spare record: the page shown stays whole until the new one is
  // accepted.
  HTML_PAGE_INFO* page = &b.Spare();
  htk_initHtml_Page_Info(page);
  htk_setFgColor(page, 15);
  htk_setBgColor(page, 0x80003A08u);
  htk_setHyperLinkColor(page, 29);
  htk_setHighlightFgColor(page, 0x80000821u);
  htk_setHighlightBgColor(page, 30);
  PAGE_DETAILS* d = &page->displayinfo.page_details;
  htk_setTMargin(d, 0);
  htk_setBMargin(d, 0);
  // The page's own margins come on top of the pane's: an odd-width right window has a left margin
  // of 1 and lays out with 14. They must be set before htk_loadPage uses them.
  htk_setLMargin(d, b.s32LeftBitmapMargin + 13);
  htk_setRMargin(d, b.s32RightBitmapMargin + 19);
  ERRORCODE rc = 0;
  // A refused page gives its record back at once (its attribute lists are heap blocks).
  const auto refuse = [page]() -> BOOLEAN {
    htk_initHtml_Page_Info(page);
    return FALSE;
  };
  // An escape thrown while the file is read must not leave this function, or it would end the
  // task's loop.
  try {
    (void)PILOTBOOK_SEAM(U_CHART_CACHE_pJumpBuffer)();
    const PIXELDIM window = b.GrContext.pixdim;
    rc = htk_loadPage(&window, local, page);
  } catch (const CH2_READ_ESCAPE&) {
    log_me("pilot book: reading %s escaped; the page shown stays", local);
    return refuse();
  }
  // Tested before rc, so a load that failed without producing anything also goes to the index.
  if (page->displayinfo.num_display_elements == 0) {
    // The fallback gets one try: an index that shows nothing would otherwise post itself again
    // without end.
    if (bFallback) {
      log_me("pilot book: the fallback page %s shows nothing either; the page shown stays", local);
      return refuse();
    }
    log_me("pilot book: %s shows nothing; falling back to the index", local);
    // Resolved against b.cURL, which still names the page shown and not the empty one: from
    // ".../pb/3/12.pbp" it leads to ".../pb/index.pbp".
    s_vPost(browser, s_pcCopy("../index.pbp"), b.eDevice, nullptr, TRUE, TRUE);
    return refuse();
  }
  // A page larger than the model is shown as far as it was laid out, and the cut is said.
  switch (rc) {
    case HTK_OK: break;
    case HTK_PAGE_CUT: log_me("pilot book: %s is cut: it is shown as far as the page model holds it", local); break;
    case HTK_MANY_LINKS: log_me("pilot book: %s is shown with its first %d links only", local, HTK_MAX_LINKS); break;
    case HTK_MANY_COMMENTS:
      log_me("pilot book: %s is shown with its first %d comments only", local, HTK_MAX_COMMENTS);
      break;
    default:
      log_me("pilot book: %s cannot be laid out (%08X); the page shown stays", local, rc);
      return refuse();
  }
  char* www = HTLocalToWWW(local);
  // Escaping makes the URL longer than the path, a blank taking three characters, so the length is
  // checked again before the copy.
  if (www == nullptr || std::strlen(www) >= T_HTML_URL_SIZE) {
    log_me("pilot book: the URL of %s does not fit; the page shown stays", local);
    std::free(www);
    return refuse();
  }
  std::strcpy(b.cURL, www);
  std::free(www);
  // The new page becomes the page shown; the old record is given back.
  b.u32Shown ^= 1;
  // After the flip Spare() is the record just replaced, while page still points to the one now
  // shown.
  htk_initHtml_Page_Info(&b.Spare());
  b.eDevice = device;
  // Reads b.cURL, so it must follow the copy above, and the selection test on the next line needs
  // its flags.
  s_vUpdateLinkState();
  // A selected link belonged to the old page and is dropped. A selected button stays while it is
  // enabled, so NEXT can be pressed page after page.
  if (b.eLinkState == LINK_STATE_HYPERLINK || !s_bEnabled(b.eLinkState)) b.eLinkState = LINK_STATE_INACTIVE;
  // Applies to a reload too, which therefore returns to the top of the page.
  b.StartPos = PIXELPOS{0, 0};
  // A search comment moves the view down to its height; if the page does not contain it, the view
  // stays at the top.
  if (comment != nullptr) {
    PIXELPOS pos{0, 0};
    if (htk_getCommentPos(page, HTML_START, comment, &pos) == HTK_OK) b.StartPos = PIXELPOS{0, pos.py};
  }
  htk_garbageCollect();
  log_me("pilot book: showing %s", b.cURL);
  return TRUE;
}

S32 T_HTML_nGetPageNumber(const char* url) {
  if (url == nullptr) return 0;
  const char* slash = std::strrchr(url, '/');
  const char* dot = std::strrchr(url, '.');
  // At most nine digits pass, so the number cannot overflow S32. An empty name is refused. "0.pbp"
  // also gives 0 and cannot be told from an unnumbered page.
  if (slash == nullptr || dot == nullptr || dot <= slash + 1 || dot - slash > 10) return 0;
  S32 n = 0;
  for (const char* p = slash + 1; p < dot; ++p) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    n = n * 10 + (*p - '0');
  }
  return n;
}

char* T_HTML_sGetSequentialURL(const char* currentURL, LINK_STATE button) {
  const char* url = currentURL != nullptr ? currentURL : "";
  char text[32];
  if (button == LINK_STATE_HOME) {
    // From an index HOME goes one folder up, from any other page to the index of its own folder.
    std::snprintf(text, sizeof text, "%s", std::strstr(url, "index.pbp") != nullptr ? "../index.pbp" : "./index.pbp");
  } else {
    const bool numbered = std::strrchr(url, '/') != nullptr && std::strrchr(url, '.') != nullptr;
    const S32 n = T_HTML_nGetPageNumber(url);
    // From ".../12.pbp" PREVIOUS gives "./11.pbp" and NEXT "./13.pbp"; an unnumbered page gives -1
    // and 1. Whether the file exists is not tested here but in s_vUpdateLinkState, and the result
    // must be loaded as relative.
    const S32 target = button == LINK_STATE_PREVIOUS ? (numbered ? n - 1 : -1) : (numbered ? n + 1 : 1);
    std::snprintf(text, sizeof text, "./%d.pbp", static_cast<int>(target));
  }
  return s_pcCopy(text);
}

// ---- selection, following, scrolling --------------------------------------------------------

void T_HTML_vActivateNextLink(void) {
  if (s_bMine()) s_vMoveSelection(s_eStepNext);
}

void T_HTML_vActivatePrevLink(void) {
  if (s_bMine()) s_vMoveSelection(s_eStepPrev);
}

void T_HTML_vFollowLink(void) {
  if (!s_bMine()) return;
  HTML_BROWSER_INFO& b = B();
  switch (b.eLinkState) {
    case LINK_STATE_HYPERLINK: {
      const char* target = reinterpret_cast<const char*>(b.LinkInfo.hyper_link);
      // Relative targets are resolved against the page shown, absolute ones stand alone. The
      // target is copied at once, so the link record may change before the load runs.
      T_HTML_vLoadURL(0, target, b.eDevice, nullptr, HTURL_isAbsolute(target) ? FALSE : TRUE);
      break;
    }
    case LINK_STATE_PREVIOUS:
    case LINK_STATE_HOME:
    case LINK_STATE_NEXT: {
      char* url = T_HTML_sGetSequentialURL(b.cURL, b.eLinkState);
      if (url != nullptr) {
        T_HTML_vLoadURL(0, url, b.eDevice, nullptr, TRUE);
        H_MEMORY_vFree(url);
      }
      break;
    }
    default:
      break;
  }
}

namespace {
// A step up (negative) or down by `step` pixels, clamped, with the bad click at the ends.
void s_vScroll(S32 step) {
  if (!s_bMine()) return;
  HTML_BROWSER_INFO& b = B();
  const S32 h = s_s32Window(), m = b.Page().displayinfo.page_details.max_height;
  // A reference into the browser record, so each change below moves the view itself.
  S32& y = b.StartPos.py;
  if (step < 0) {
    // Already at the top: the bad click is the sole answer and nothing is drawn.
    if (y <= 0) {
      y = 0;
      s_vSignal(SEMA_KEYCLICK_BAD);
      return;
    }
    y += step;
    if (y < 0) y = 0;
    b.eScrollState = SCROLL_STATE_UP;
  } else {
    // The last offset that still fills the window. With a page of 1000 and a window of 400 it is
    // 600, so a step of 40 from 580 stops at 600 and the next one gives the bad click. A page
    // shorter than the window gives 0.
    const S32 last = m - h > 0 ? m - h : 0;
    if (y + h >= m) {
      y = last;
      s_vSignal(SEMA_KEYCLICK_BAD);
      return;
    }
    y += step;
    if (y > last) y = last;
    b.eScrollState = SCROLL_STATE_DOWN;
  }
  T_HTML_vDrawPage(0);
}
}  // namespace

void T_HTML_vScrollUp(void) { s_vScroll(-HTML_SCROLL_STEP); }
void T_HTML_vScrollDown(void) { s_vScroll(HTML_SCROLL_STEP); }
// One scroll step less than the window, so a strip of the old view stays visible: a window of 400
// and a step of 40 move 360.
void T_HTML_vPageUp(void) { s_vScroll(-(s_s32Window() - HTML_SCROLL_STEP)); }
void T_HTML_vPageDown(void) { s_vScroll(s_s32Window() - HTML_SCROLL_STEP); }

void T_HMTL_vNoScroll(void) {
  if (!s_bMine()) return;
  B().eScrollState = SCROLL_STATE_NONE;
  T_HTML_vDrawPage(0);
}

// ---- keys -----------------------------------------------------------------------------------

void T_HTML_vCheckKeyRegistration(LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  // Called for every change of view or split; the flag turns the calls that change nothing into
  // no-ops.
  if (T_HTML_bIsMyView(view, split)) {
    if (s_bKeysRegistered) return;
    PILOTBOOK_SEAM(U_KEYBOARD_bRegisterKeys)(M_HTML, KEY_BIT_GOTO, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
    // The zoom keys need KEY_CHANGE because their release ends the scroll state; GOTO acts on the
    // press alone.
    PILOTBOOK_SEAM(U_KEYBOARD_bRegisterKeys)(M_HTML, KEY_BIT_ZOOM_IN | KEY_BIT_ZOOM_OUT, KEY_CHANGE, FALSE, FALSE,
                                     NOT_CURSOR_KEY, REGISTER_VIEW);
    PILOTBOOK_SEAM(U_KEYBOARD_bRegisterKeys)(M_HTML, KEY_BIT_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_4, REGISTER_VIEW);
    s_bKeysRegistered = TRUE;
    log_me("pilot book: keys taken");
  } else if (s_bKeysRegistered) {
    PILOTBOOK_SEAM(U_KEYBOARD_bUnregisterKeys)(M_HTML, kKeysAll);
    s_bKeysRegistered = FALSE;
    log_me("pilot book: keys given back");
  }
}

void T_HTML_vHandleKeys(const MSG_KEY_CHANGE* k) {
  // After shutdown the page records are empty, so keys must not reach the selection or scrolling.
  if (k == nullptr || s_bShutdown) return;
  switch (k->key) {
    case KEY_BIT_GOTO:
      if (k->state != KEY_DOWN) break;
      s_vSignal(SEMA_KEYCLICK_GOOD);
      T_HTML_vFollowLink();
      break;
    case KEY_BIT_ZOOM_IN:
    case KEY_BIT_ZOOM_OUT:
      if (k->state == KEY_DOWN) {
        s_vSignal(SEMA_KEYCLICK_GOOD);
        if (k->key == KEY_BIT_ZOOM_IN) T_HTML_vPageUp();
        else T_HTML_vPageDown();
      } else {
        // Any state other than KEY_DOWN counts as the release.
        T_HMTL_vNoScroll();
      }
      break;
    case KEY_BIT_CURSOR:
      switch (k->cursor) {
        case CURSOR_NORTH: T_HTML_vScrollUp(); break;
        case CURSOR_SOUTH: T_HTML_vScrollDown(); break;
        case CURSOR_EAST: T_HTML_vActivateNextLink(); break;
        case CURSOR_WEST: T_HTML_vActivatePrevLink(); break;
        // CURSOR_UP is the release of the cursor key; the upward direction is CURSOR_NORTH.
        case CURSOR_UP: T_HMTL_vNoScroll(); break;
        default: break;
      }
      // The key repeats while it is held, so the click is limited to a count of 1, and the release
      // makes none.
      if (k->count == 1 && k->cursor != CURSOR_UP) s_vSignal(SEMA_KEYCLICK_GOOD);
      break;
    default:
      break;
  }
}
