// Benchmarks of the pilot-book pages on a generated page of some 2000 elements (paragraphs of
// text, bold runs, links, comments, breaks):
//
// - parse into the page model and layout for a 512 x 489 window, beside libxml2's own
//   htmlReadMemory of the same bytes (a document tree, no model);
// - htk_drawPage of the full window and of one scroll step (19 rows down), beside the 100 ms
//   frame ("frame_ms").
// They report; they never fail.
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gr/gr_fonts.h"
#include "pilotbook/htk_drw.h"
#include "pilotbook/htk_font.h"

namespace {

std::string Page() {
  std::string html = "<html><head><title>Generated</title></head><body>";
  for (int i = 0; i < 180; ++i) {
    html += "<!-- Port " + std::to_string(i) + " -->";
    html += "<p>Entrance <b>depth " + std::to_string(i % 9) + " m</b> ";
    html += "<a href=\"./" + std::to_string(i) + ".pbp\">berth</a>";
    html += " keep clear<br>";
  }
  return html + "</body></html>";
}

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

Setup& S() {
  static Setup s;
  return s;
}

void BM_ParseAndLayout(benchmark::State& state) {
  const std::string html = Page();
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
  for (auto _ : state) {
    htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "ISO-8859-1",
                                    HTML_PARSE_NONET | HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
}
BENCHMARK(BM_LibxmlReadMemory)->Unit(benchmark::kMicrosecond);

void BM_DrawWindow(benchmark::State& state) {
  S().Load(Page());
  htk_setFgColor(S().page.get(), 0x8000FFFFu);
  htk_setBgColor(S().page.get(), 0x80003A08u);
  htk_setHyperLinkColor(S().page.get(), 0x800007E0u);
  std::vector<U32> words(256 * 489);
  GR_CONTEXT gc;
  gr_InitGC(&gc, PIXELDIM{512, 489}, words.data());
  const SINT step = static_cast<SINT>(state.range(0));
  for (auto _ : state) {
    const PIXELPOS start{0, step};
    htk_drawPage(S().page.get(), &gc, &start, nullptr, TRUE);
  }
  state.counters["frame_ms"] = 100;
}
BENCHMARK(BM_DrawWindow)->Arg(0)->Arg(19)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
