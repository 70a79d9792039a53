// pbpage --card DIR [--width W] [--margins L,R,T,B] [--start Y] [--steps N] [--comment TEXT]
//        [--search TEXT] [--browser] [--png OUT.png] PATH
// Inserts host folder DIR as the card of slot 0, loads PATH (a path on the card) through the
// pilot-book page model and the layout for a window of W x 489 (W 512; margins 13,19,0,0 as in
// the browser) and prints, one line each:
//   element <i> <format, 8 hex digits> text|br|href|name|img|comment|title <len> <text or value>
//   display <i> <px> <py> <pw> <ph> <format> <len> <text>
//   link <i> <first display element> <count> <target>
//   comment <i> <display element> <text>
//   page <max_width> <max_height> <layout result, 8 hex digits>
// --steps N loads PATH through the browser as well (a right pane W wide) and walks its selection
// N steps east from inactive, links in the window then Previous, Home, Next (buttons leading
// nowhere passed over): one "state inactive|link <i>|previous|home|next" line a step;
// --comment prints "commentpos <x> <y> <result>"; --search prints "search <x> <y> <result>" and
// "highlight <element> <first> <count>" per entry; --png draws the window at --start in the
// browser's colours (with the selection and the match highlighted) into OUT.png (a host path),
// with --browser the browser's whole picture (W rounded up to even x 600: title, page, scroll
// bar, buttons, the selection --steps left).
// Bad arguments: exit 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "board/host/png_dump.h"
#include "board/host/sd_slots.h"
#include "engine/gr/gr_fonts.h"
#include "gfx/raster/color.h"
#include "pilotbook/htk_drw.h"
#include "pilotbook/htk_font.h"
#include "pilotbook/htk_srch.h"
#include "pilotbook/pb_url.h"
#include "pilotbook/pilotbook_seams.h"
#include "pilotbook/t_html.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: pbpage --card DIR [--width W] [--margins L,R,T,B] [--start Y] [--steps N] [--comment TEXT] "
               "[--search TEXT] [--browser] [--png OUT.png] PATH\n");
  return 2;
}

bool Number(const char* text, long* out) {
  char* end = nullptr;
  *out = std::strtol(text, &end, 10);
  return end != text && *end == '\0';
}

std::string Show(const void* text, long len) {
  if (text == nullptr || len <= 0) return "";
  return std::string(static_cast<const char*>(text), static_cast<size_t>(len));
}

const char* Kind(DISPLAY_FORMAT f, unsigned long attributes) {
  if (f == HT_BREAK_ELEMENT) return "br";
  if (f == HT_COMMENT_ELEMENT) return "comment";
  if (f == HT_TITLE_ELEMENT) return "title";
  if (ht_isImageElement(f)) return "img";
  if (!ht_isDisplayableElement(f)) return (attributes & HT_ATTR_HREF) ? "href" : "name";
  return "text";
}

}  // namespace

int main(int argc, char* argv[]) {
  std::string card, path, comment, search, png;
  long width = 512, start = 0, steps = -1;
  long margins[4] = {13, 19, 0, 0};
  bool haveComment = false, haveSearch = false, browser = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const bool more = i + 1 < argc;
    if (std::strcmp(a, "--card") == 0 && more) card = argv[++i];
    else if (std::strcmp(a, "--width") == 0 && more) {
      if (!Number(argv[++i], &width) || width < 0 || width > 8192) return Usage();
    } else if (std::strcmp(a, "--margins") == 0 && more) {
      if (std::sscanf(argv[++i], "%ld,%ld,%ld,%ld", &margins[0], &margins[1], &margins[2], &margins[3]) != 4) return Usage();
      for (long m : margins)
        if (m < 0 || m > 4096) return Usage();
    } else if (std::strcmp(a, "--start") == 0 && more) {
      if (!Number(argv[++i], &start) || start < 0) return Usage();
    } else if (std::strcmp(a, "--steps") == 0 && more) {
      if (!Number(argv[++i], &steps) || steps < 0 || steps > 100000) return Usage();
    } else if (std::strcmp(a, "--comment") == 0 && more) {
      comment = argv[++i];
      haveComment = true;
    } else if (std::strcmp(a, "--search") == 0 && more) {
      search = argv[++i];
      haveSearch = true;
    } else if (std::strcmp(a, "--browser") == 0) {
      browser = true;
    } else if (std::strcmp(a, "--png") == 0 && more) {
      png = argv[++i];
    } else if (a[0] != '-' && path.empty()) path = a;
    else return Usage();
  }
  if (card.empty() || path.empty()) return Usage();

  HOSTFS_vInit();
  SD_SLOTS_vStart();
  SD_SLOT_CARD slot = {};
  if (!SD_SLOTS_bInsert(0, card.c_str(), &slot) || HOSTFS_mount("/dev/mmcblk0p1", "/mnt/mmc0", "msdos", 0, "check=r") != 0) {
    std::fprintf(stderr, "pbpage: cannot insert the card %s\n", card.c_str());
    return 1;
  }
  static FONT s_font;
  fnt_INIT_Vendor09x15(&s_font);
  gr_AddFont(&s_font, HTK_PAGE_FONT);
  htk_initToolKit(STANDARD_WRAP);

  std::unique_ptr<HTML_PAGE_INFO> page(new HTML_PAGE_INFO{});
  htk_initHtml_Page_Info(page.get());
  PAGE_DETAILS* d = &page->displayinfo.page_details;
  htk_setLMargin(d, static_cast<SINT>(margins[0]));
  htk_setRMargin(d, static_cast<SINT>(margins[1]));
  htk_setTMargin(d, static_cast<SINT>(margins[2]));
  htk_setBMargin(d, static_cast<SINT>(margins[3]));
  const std::string unitPath = path[0] == '/' ? path : "/mnt/mmc0/" + path;
  const PIXELDIM window{static_cast<SINT>(width), 489};
  const ERRORCODE result = htk_loadPage(&window, unitPath.c_str(), page.get());
  d->display_origin = {0, static_cast<SINT>(start)};

  HT_CONTEXT* m = &page->htcontext;
  if (ht_gotoFirstElement(m) && m->tag_list.last_tag > 0) {
    do {
      const int i = ht_getCurrentElementIndex(m);
      const DISPLAY_FORMAT f = ht_getCurrentElement(m);
      const HT_TAGDATA& t = m->tag_list.tag_data[i];
      const char* kind = Kind(f, ht_getCurrentElementAttributes(m));
      std::string value;
      if (std::strcmp(kind, "href") == 0) value = Show(ht_getCurrentElementHLink(m), ht_getCurrentElementHLinkLen(m));
      else if (std::strcmp(kind, "name") == 0) value = Show(ht_getCurrentElementBMark(m), ht_getCurrentElementBmarkLen(m));
      else if (std::strcmp(kind, "img") == 0) value = Show(ht_getCurrentImageSrcTxt(m), ht_getCurrentImageSrcTxtLen(m));
      else if (std::strcmp(kind, "title") == 0) {
        const HT_VALUE* v = t.tag_value.attrib_data.attrib_values;
        if (v != nullptr) value = Show(v->value, v->len);
      } else if (std::strcmp(kind, "br") != 0) value = Show(ht_getCurrentElementText(m), ht_getCurrentElementTextLen(m));
      std::printf("element %d %08X %s %zu %s\n", i, f, kind, value.size(), value.c_str());
    } while (ht_gotoNextElement(m));
  }
  const HTML_DISPLAY_INFO& di = page->displayinfo;
  for (int i = 0; i < di.num_display_elements; ++i) {
    const DISPLAY_ELEMENT& e = di.display_elements[i];
    const std::string text = ht_isImageElement(e.dformat) ? "" : Show(e.limits.text, e.limits.len);
    std::printf("display %d %d %d %d %d %08X %d %s\n", i, e.origin.px, e.origin.py, e.dimension.pw, e.dimension.ph,
                e.dformat, ht_isImageElement(e.dformat) ? 0 : e.limits.len, text.c_str());
  }
  for (int i = 0; i < di.num_hyper_links; ++i)
    std::printf("link %d %lu %d %s\n", i, di.hyper_links[i].display_element_index, di.hyper_links[i].no_diselem,
                Show(di.hyper_links[i].link, di.hyper_links[i].len).c_str());
  for (int i = 0; i < di.num_comments; ++i)
    std::printf("comment %d %lu %s\n", i, di.comments[i].display_element_index,
                Show(di.comments[i].comment, di.comments[i].len).c_str());
  std::printf("page %d %d %08X\n", d->max_width, d->max_height, result);

  // The browser: its service layer, view 50's right pane current, a pane W wide, the page loaded
  // as the browser loads it (its margins, its buttons from the card's files).
  const bool useBrowser = steps >= 0 || browser;
  if (useBrowser) {
    LOG_vSetOutput(stderr);  // the unit's log lines stay out of the listing
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    MBOX_Init();
    H_DATABASE_vInit();
    G_TRUETYPE_bInit();
    gr_SetColorPalette(&gCOLOR_pcolColorTable[148], 256 - 148);
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), HTML_PILOT_BOOK_VIEW, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID("CVAS"), SPLIT_RIGHT_WINDOW, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    static S32 s_s32Width = 0;
    s_s32Width = static_cast<S32>(width);
    static PILOTBOOK_SEAMS seams{};
    seams.L_SEMA_Signal = [](SEMA) -> ERC { return 0; };
    seams.T_VIEW_s32SplitViewRightWidth = [](S32, S32) -> S32 { return s_s32Width; };
    seams.U_CHART_CACHE_pJumpBuffer = []() -> U_CHART_CACHE_ESCAPE_POINT* { return nullptr; };
    seams.U_KEYBOARD_bRegisterKeys = [](MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) -> BOOLEAN {
      return TRUE;
    };
    seams.U_KEYBOARD_bUnregisterKeys = [](MBOX, U32) -> BOOLEAN { return TRUE; };
    PILOTBOOK_vSetSeams(&seams);
    T_HTML_vReset();
    static std::vector<U32> s_buffer0(1024 * 600 / 2), s_buffer1(1024 * 600 / 2);
    T_HTML_vInitBrowser(0, HTML_PILOT_BOOK_VIEW, SPLIT_RIGHT_WINDOW, 0, RES_HTML, s_buffer0.data(), s_buffer1.data());
    HTML_BROWSER_INFO& b = *T_HTML_psBrowser();
    // The page becomes the browser's page and is reloaded as the browser reloads it.
    char* url = HTLocalToWWW(unitPath.c_str());
    const bool fits = url != nullptr && std::strlen(url) < sizeof b.cURL;
    if (fits) std::strcpy(b.cURL, url);
    std::free(url);
    b.eDevice = HTML_DEVICE_MMC0;
    if (!fits || !T_HTML_bLoadPage(0, nullptr, HTML_DEVICE_MMC0, nullptr, FALSE, FALSE)) {
      std::fprintf(stderr, "pbpage: the browser cannot load %s\n", unitPath.c_str());
      ht_resetHTContext(m);
      return 1;
    }
    b.StartPos = PIXELPOS{0, static_cast<SINT>(start)};
    for (long s = 0; s < steps; ++s) {
      T_HTML_vActivateNextLink();
      switch (b.eLinkState) {
        case LINK_STATE_HYPERLINK: std::printf("state link %d\n", b.Page().current_info.active_hlink_index); break;
        case LINK_STATE_PREVIOUS: std::printf("state previous\n"); break;
        case LINK_STATE_HOME: std::printf("state home\n"); break;
        case LINK_STATE_NEXT: std::printf("state next\n"); break;
        default: std::printf("state inactive\n"); break;
      }
    }
  }
  if (haveComment) {
    PIXELPOS pos{};
    const ERRORCODE rc = htk_getCommentPos(page.get(), HTML_START, comment.c_str(), &pos);
    std::printf("commentpos %d %d %08X\n", pos.px, pos.py, rc);
  }
  if (haveSearch) {
    PIXELPOS pos{};
    const ERRORCODE rc = htk_searchString(page.get(), HTML_START, search.c_str(), &pos);
    std::printf("search %d %d %08X\n", pos.px, pos.py, rc);
    for (int i = 0; i < page->current_info.num_fill; ++i)
      std::printf("highlight %d %d %d\n", page->current_info.hdetail[i].index, page->current_info.hdetail[i].start_pos,
                  page->current_info.hdetail[i].num_chars);
  }
  if (!png.empty() && browser) {
    HTML_BROWSER_INFO& b = *T_HTML_psBrowser();
    T_HTML_vDrawPage(0);
    const BITMAP& a = b.HtmlActiveBitmap;
    if (!PNG_DUMP_bWriteRgb565(png.c_str(), reinterpret_cast<const U16*>(a.pBuffer), static_cast<U32>(a.pixels_wide),
                               HTML_BITMAP_ROWS, a.__u32PixelWidthOfBuffer)) {
      std::fprintf(stderr, "pbpage: cannot draw %s\n", png.c_str());
      ht_resetHTContext(m);
      return 1;
    }
  } else if (!png.empty()) {
    // The browser's colours: text 15, background 0x3A08, links 29, highlight 0x0821 on 30.
    gr_SetColorPalette(&gCOLOR_pcolColorTable[148], 256 - 148);
    htk_setFgColor(page.get(), 15);
    htk_setBgColor(page.get(), 0x80003A08u);
    htk_setHyperLinkColor(page.get(), 29);
    htk_setHighlightFgColor(page.get(), 0x80000821u);
    htk_setHighlightBgColor(page.get(), 30);
    const SINT w = static_cast<SINT>(width), h = 489;
    std::vector<U32> words(static_cast<size_t>((w + 1) / 2) * h + 1);
    GR_CONTEXT gc;
    gr_InitGC(&gc, PIXELDIM{w, h}, words.data());
    const PIXELPOS origin{0, static_cast<SINT>(start)};
    const ERRORCODE rc = htk_drawPage(page.get(), &gc, &origin, nullptr, TRUE);
    if (HTK_bFailed(rc) || w == 0 ||
        !PNG_DUMP_bWriteRgb565(png.c_str(), reinterpret_cast<const U16*>(words.data()), static_cast<U32>(w), h,
                               static_cast<U32>((w + 1) / 2 * 2))) {
      std::fprintf(stderr, "pbpage: cannot draw %s (%08X)\n", png.c_str(), rc);
      ht_resetHTContext(m);
      return 1;
    }
  }
  ht_resetHTContext(m);
  return 0;
}
