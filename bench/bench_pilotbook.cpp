// Benchmarks of the pilot-book pages on a generated page of some 1,600 elements (paragraphs of
// text, bold runs, links, comments, breaks; within what the parser keeps, so that the whole page
// is laid out):
//
// - parse into the page model and layout for a 512 x 489 window, beside libxml2's own
//   htmlReadMemory of the same bytes (a document tree, no model);
// - htk_drawPage of the full window and of one scroll step (19 rows down), beside the 100 ms
//   frame ("frame_ms");
// - the browser's whole picture of the page (background, page, title, scroll bar, buttons and the
//   swap that publishes it) for a 512-pixel pane, beside memcpy of 1,228,800 bytes (one 1024 x
//   600 screen of 16-bit pixels).
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_context.h"
#include "engine/gr/gr_fonts.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "pilotbook/htk_drw.h"
#include "pilotbook/htk_font.h"
#include "pilotbook/pilotbook_seams.h"
#include "pilotbook/t_html.h"

#include "bench_check.h"

namespace {

// Takes one generated page through parsing, layout and drawing, and times the stages beside
// libxml2 and a plain memory copy. Page builds the text from 160 numbered repeats, the same on
// every call. Setup::Load turns that text into a laid-out model: BM_ParseAndLayout times it, while
// BM_DrawWindow loads once and times only the drawing. Both work on the one static Setup behind S.
// BM_BrowserPicture takes just the font and toolkit from it, and fills the browser's own page
// instead.
std::string Page() {
  std::string html = "<html><head><title>Generated</title></head><body>";
  for (int i = 0; i < 160; ++i) {
    html += "<!-- Port " + std::to_string(i) + " -->";
    html += "<p>Entrance <b>depth " + std::to_string(i % 9) + " m</b> ";
    html += "<a href=\"./" + std::to_string(i) + ".pbp\">berth</a>";
    html += " keep clear<br>";
  }
  return html + "</body></html>";
}

// Holds the font and the page model together. The font is registered by address, so a Setup must
// stay in place while text is drawn; S keeps it static for that reason.
struct Setup {
  FONT font;
  std::unique_ptr<HTML_PAGE_INFO> page{new HTML_PAGE_INFO{}};
  Setup() {
    fnt_INIT_Vendor09x15(&font);
    gr_AddFont(&font, HTK_PAGE_FONT);
    htk_initToolKit(STANDARD_WRAP);
    htk_initHtml_Page_Info(page.get());
  }
  ~Setup() { ht_resetHTContext(&page->htcontext); }
  void Load(const std::string& html) {
    // Starts each load from a fresh page, so margins, and any colours a caller wants, have to be
    // set after this call. Layout comes last because it works on the parsed elements.
    htk_initHtml_Page_Info(page.get());
    PAGE_DETAILS* d = &page->displayinfo.page_details;
    htk_setLMargin(d, 13);
    htk_setRMargin(d, 19);
    htk_setTMargin(d, 0);
    htk_setBMargin(d, 0);
    ht_parseBytes("file:///mnt/mmc0/b.pbp", html.data(), html.size(), 0, &page->htcontext);
    const PIXELDIM win{512, 489};
    htk_layoutPage(&win, page.get());
  }
};

// Built on the first call and kept until the process ends, so the font is registered once even
// though benchmark functions are entered repeatedly.
Setup& S() {
  static Setup s;
  return s;
}

void BM_ParseAndLayout(benchmark::State& state) {
  const std::string html = Page();
  S().Load(html);
  // The 160 repeats give about ten elements each. A count of 1,500 or less would mean that parsing
  // stopped early and that the times cover only part of the page.
  BENCH_vRequire(S().page->htcontext.tag_list.last_tag > 1500 && S().page->displayinfo.num_display_elements > 0,
                 "the page was not parsed and laid out whole");
  for (auto _ : state) {
    S().Load(html);
    benchmark::DoNotOptimize(S().page->displayinfo.num_display_elements);
  }
  state.counters["elements"] = S().page->htcontext.tag_list.last_tag;
  state.counters["bytes"] = static_cast<double>(html.size());
}
BENCHMARK(BM_ParseAndLayout)->Unit(benchmark::kMicrosecond);

void BM_LibxmlReadMemory(benchmark::State& state) {
  const std::string html = Page();
  {
    // The flags forbid network access, carry on past faulty markup and silence the parser's
    // messages, which would otherwise cost time.
    htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "ISO-8859-1",
                                    HTML_PARSE_NONET | HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    BENCH_vRequire(doc != nullptr && xmlDocGetRootElement(doc) != nullptr, "libxml2 read no document");
    xmlFreeDoc(doc);
  }
  for (auto _ : state) {
    htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "ISO-8859-1",
                                    HTML_PARSE_NONET | HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    benchmark::DoNotOptimize(doc);
    // Each pass makes a new tree that the caller owns, so freeing it is part of the measured time.
    xmlFreeDoc(doc);
  }
}
BENCHMARK(BM_LibxmlReadMemory)->Unit(benchmark::kMicrosecond);

void BM_DrawWindow(benchmark::State& state) {
  S().Load(Page());
  // Set after Load, which initialises the page again.
  htk_setFgColor(S().page.get(), 0x8000FFFFu);
  htk_setBgColor(S().page.get(), 0x80003A08u);
  htk_setHyperLinkColor(S().page.get(), 0x800007E0u);
  // Two 16-bit pixels fit in one 32-bit word, so a row of 512 pixels takes 256 words, for 489
  // rows.
  std::vector<U32> words(256 * 489);
  GR_CONTEXT gc;
  gr_InitGC(&gc, PIXELDIM{512, 489}, words.data());
  // The first row shown: 0 for the top of the page, 19 after one scroll step.
  const SINT step = static_cast<SINT>(state.range(0));
  {
    const PIXELPOS start{0, step};
    htk_drawPage(S().page.get(), &gc, &start, nullptr, TRUE);
    BENCH_vRequire(BENCH_nNonZero(words.data(), words.size() * 4) > 0, "the page drew no pixel");
  }
  for (auto _ : state) {
    const PIXELPOS start{0, step};
    // Every pass draws over the picture of the one before; the buffer is not cleared in between.
    htk_drawPage(S().page.get(), &gc, &start, nullptr, TRUE);
  }
  state.counters["frame_ms"] = 100;
}
BENCHMARK(BM_DrawWindow)->Arg(0)->Arg(19)->Unit(benchmark::kMicrosecond);

void BM_BrowserPicture(benchmark::State& state) {
  // The services are started once per process, although the library may call this function several
  // times.
  static bool s_bUp = false;
  if (!s_bUp) {
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    MBOX_Init();
    H_DATABASE_vInit();
    G_TRUETYPE_bInit();
    // Skips the first 148 table entries and passes the remaining 108.
    gr_SetColorPalette(&gCOLOR_pcolColorTable[148], 256 - 148);
    s_bUp = true;
  }
  S();  // the page font and the toolkit
  // Static because the module is handed its address. The semaphore signal becomes a stub that just
  // reports 0, and the pane width is fixed at 512 whatever the split.
  static PILOTBOOK_SEAMS seams{};
  seams.L_SEMA_Signal = [](SEMA) -> ERC { return 0; };
  seams.T_VIEW_s32SplitViewRightWidth = [](S32, S32) -> S32 { return 512; };
  PILOTBOOK_vSetSeams(&seams);
  T_HTML_vReset();
  // One 1024 x 600 screen of 16-bit pixels is 307,200 words, or 1,228,800 bytes, the amount
  // BM_MemcpyScreen copies. The browser gets two of them to swap and is given their addresses, so
  // they are static.
  static std::vector<U32> s_buffer0(1024 * 600 / 2), s_buffer1(1024 * 600 / 2);
  T_HTML_vInitBrowser(0, HTML_PILOT_BOOK_VIEW, SPLIT_RIGHT_WINDOW, 0, RES_HTML, s_buffer0.data(), s_buffer1.data());
  HTML_BROWSER_INFO& b = *T_HTML_psBrowser();
  const std::string html = Page();
  HTML_PAGE_INFO* page = &b.Page();
  htk_initHtml_Page_Info(page);
  htk_setFgColor(page, 15);
  htk_setBgColor(page, 0x80003A08u);
  htk_setHyperLinkColor(page, 29);
  PAGE_DETAILS* d = &page->displayinfo.page_details;
  htk_setLMargin(d, 13);
  htk_setRMargin(d, 19);
  htk_setTMargin(d, 0);
  htk_setBMargin(d, 0);
  ht_parseBytes("file:///mnt/mmc0/b.pbp", html.data(), html.size(), 0, &page->htcontext);
  // The size comes from the browser's own drawing context, so the layout fits the pane that it
  // will draw.
  const PIXELDIM win = b.GrContext.pixdim;
  htk_layoutPage(&win, page);
  // Both buffers are cleared after the set-up, so nonzero bytes found by the check come from the
  // draw. The check adds up both, whichever one the swap has left the picture in.
  std::fill(s_buffer0.begin(), s_buffer0.end(), 0);
  std::fill(s_buffer1.begin(), s_buffer1.end(), 0);
  T_HTML_vDrawPage(0);
  BENCH_vRequire(BENCH_nNonZero(s_buffer0.data(), s_buffer0.size() * 4) + BENCH_nNonZero(s_buffer1.data(), s_buffer1.size() * 4) > 0,
                 "the browser drew no pixel");
  for (auto _ : state) T_HTML_vDrawPage(0);
  // The browser is reset while the stubs are still installed, and only then are they removed.
  T_HTML_vReset();
  PILOTBOOK_vSetSeams(nullptr);
}
BENCHMARK(BM_BrowserPicture)->Unit(benchmark::kMicrosecond);

void BM_MemcpyScreen(benchmark::State& state) {
  // The target starts as zeros and the source as 0x5A, so the comparison can tell a real copy from
  // none.
  std::vector<U8> from(1228800, 0x5A), to(1228800);
  std::memcpy(to.data(), from.data(), from.size());
  BENCH_vRequire(BENCH_nBytesDiffer(to.data(), from.data(), from.size()) == 0, "memcpy copied nothing");
  for (auto _ : state) {

    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    // Makes the compiler treat the copied bytes as read, so it can't drop the repeated copies.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

// Expands to main, so a program can contain it only once. It runs the benchmarks registered by
// every file linked in.
BENCHMARK_MAIN();
