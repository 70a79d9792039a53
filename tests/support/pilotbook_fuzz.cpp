// The page fuzz run and its seeds.

#include "support/pilotbook_fuzz.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>
#include <string>

#include "engine/gr/gr_fonts.h"
#include "pilotbook/htk_drw.h"
#include "pilotbook/htk_font.h"
#include "pilotbook/htk_srch.h"
#include "pilotbook/htmlr.h"

// Parses the bytes after the first as a page, then walks its elements, lays it out, follows links,
// searches and draws. The first byte sets the block size, the window width and one drawing origin.
void PB_FUZZ_vRunPage(const uint8_t* data, size_t size) {
  if (size < 1) return;
  // Ranges from 1 to 4081: a first byte of 0 gives blocks of 1, and 32 gives 513.
  const size_t block = 1 + data[0] * 16u;
  // Font and toolkit are set up once, and the page object is kept for the whole process. The font
  // is static because it stays registered after this block ends.
  static HTML_PAGE_INFO* s_page = [] {
    static FONT s_font;
    fnt_INIT_Vendor09x15(&s_font);
    gr_AddFont(&s_font, HTK_PAGE_FONT);
    htk_initToolKit(STANDARD_WRAP);
    auto* p = new HTML_PAGE_INFO{};
    return p;
  }();
  // The page is shared by all runs, so it is initialised again before each parse; the margins are
  // set afterwards for the same reason.
  htk_initHtml_Page_Info(s_page);
  htk_setLMargin(&s_page->displayinfo.page_details, 13);
  htk_setRMargin(&s_page->displayinfo.page_details, 19);
  HT_CONTEXT* s_ctx = &s_page->htcontext;
  // The data has no terminator, so its length is passed; a single input byte means an empty page.
  ht_parseBytes("file:///mnt/mmc0/vendor/charts/pb/fuzz.pbp", reinterpret_cast<const char*>(data + 1), size - 1,
                block, s_ctx);
  // Volatile keeps the compiler from dropping the reads below. They touch every byte the toolkit
  // reports, so a sanitizer can notice a wrong pointer or length.
  volatile long sink = 0;
  if (ht_gotoFirstElement(s_ctx) && s_ctx->tag_list.last_tag > 0) {
    do {
      const DISPLAY_FORMAT f = ht_getCurrentElement(s_ctx);
      const char* t = ht_getCurrentElementText(s_ctx);
      const long n = ht_getCurrentElementTextLen(s_ctx);
      // An image element's text is not read as characters; its source and alternative text are
      // read through their own calls below.
      if (t != nullptr && !ht_isImageElement(f))
        for (long i = 0; i < n; ++i) sink = sink + t[i];
      // Each pointer is paired with its own length, and an absent one is skipped when null.
      for (auto [p, len] : {std::pair{ht_getCurrentElementHLink(s_ctx), ht_getCurrentElementHLinkLen(s_ctx)},
                            std::pair{ht_getCurrentElementBMark(s_ctx), ht_getCurrentElementBmarkLen(s_ctx)},
                            std::pair{ht_getCurrentImageSrcTxt(s_ctx), ht_getCurrentImageSrcTxtLen(s_ctx)},
                            std::pair{ht_getCurrentImageAltTxt(s_ctx), ht_getCurrentImageAltTxtLen(s_ctx)}})
        if (p != nullptr)
          for (long i = 0; i < len; ++i) sink = sink + p[i];
      int w = 0, h = 0;
      ht_getCurrentImageDim(s_ctx, &w, &h);
      sink = sink + w + h + ht_getFontLevel(f);
    } while (ht_gotoNextElement(s_ctx));
  }
  // The layout for a window as wide as the first byte says (0..510 pixels).
  const PIXELDIM window{data[0] * 2, 489};
  htk_layoutPage(&window, s_page);
  const HTML_DISPLAY_INFO& di = s_page->displayinfo;
  // Reads the text again through the layout's own pointers and lengths, which are separate from
  // the parser's view above.
  for (int i = 0; i < di.num_display_elements; ++i) {
    const DISPLAY_ELEMENT& e = di.display_elements[i];
    if (!ht_isImageElement(e.dformat) && e.limits.text != nullptr)
      for (SINT k = 0; k < e.limits.len; ++k) sink = sink + static_cast<const char*>(e.limits.text)[k];
  }
  // An index equal to the element count still passes; only a larger one traps.
  for (int i = 0; i < di.num_hyper_links; ++i)
    if (di.hyper_links[i].display_element_index > static_cast<unsigned long>(di.num_display_elements)) __builtin_trap();
  // Links both ways, the link under a few positions, comment lines and searches.
  HYPER_LINK_INFO info;
  for (SINT dir : {HTML_DOWN, HTML_DOWN, HTML_END, HTML_UP, HTML_START}) htk_activateHyperLink(s_page, dir, &info);
  UCHAR text[HTK_LINK_TEXT];
  // The heights run from the top edge to 489, the height the page was laid out for.
  for (SINT y : {0, 100, 474, 489}) {
    const PIXELPOS at{20, y};
    htk_getHyperLinkAtPos(s_page, &at, text);
  }
  PIXELPOS pos;
  // With size 3 or less the page has at most 2 bytes, so "Harbour" is longer than everything there
  // is to search.
  const char* needle = size > 3 ? "a" : "Harbour";
  for (SINT dir : {HTML_START, HTML_DOWN, HTML_UP, HTML_UP}) {
    htk_getCommentPos(s_page, dir, needle, &pos);
    htk_searchString(s_page, dir, needle, &pos);
  }
  // Drawing into a small context at a few window origins, highlighted and not.
  static std::vector<U32> s_words(32 * 48);
  GR_CONTEXT gc;
  gr_InitGC(&gc, PIXELDIM{64, 48}, s_words.data());
  htk_setFgColor(s_page, 0x8000F800u);
  htk_setBgColor(s_page, 0x80003A08u);
  htk_setHyperLinkColor(s_page, 0x800007E0u);
  htk_setHighlightFgColor(s_page, 0x8000FFFFu);
  htk_setHighlightBgColor(s_page, 0x8000001Fu);
  // Only the window size changes here. The page is not laid out again, so its elements can lie
  // well outside the 64 x 48 context.
  s_page->displayinfo.page_details.winDim = {64, 48};
  htk_activateHyperLink(s_page, HTML_START, &info);
  // The last origin goes down to 765 rows, depending on the first byte, and so can lie below the
  // page's end.
  for (PIXELPOS start : {PIXELPOS{0, 0}, PIXELPOS{30, 20}, PIXELPOS{0, data[0] * 3}})
    for (BOOLEAN hl : {FALSE, TRUE}) htk_drawPage(s_page, &gc, &start, nullptr, hl);
  (void)sink;
}

std::vector<FuzzSeed> PB_FUZZ_PageSeeds(void) {
  const char* const pages[][2] = {
      {"index", "<html><head><title>Pilot Book</title></head><body><h1>Harbours</h1>"
                "<p><a href=\"./1.pbp\">North Quay</a><br><a href=\"2.pbp#fuel\">Fuel</a></p></body></html>"},
      {"port", "<html><body><!-- Harbour North --><h2>Harbour North</h2><font size=2>Depth 4.5 m</font>"
               "<p align=center><b>VHF</b> <i>16</i> <u>and</u> <strike>12</strike></p>"
               "<img src=\"quay.bmp\" alt=\"Quay\" width=40 height=30><a name=\"fuel\">Fuel</a></body></html>"},
      {"pre", "<body><pre>Tide\tHW\n 0612 4.1\n1830 4.3\n</pre>after</body>"},
      {"entities", "<body>&amp; &lt;&gt; &#233; &#x263A; &unknown; &nbsp;K\xF8ge</body>"},
      {"broken", "<body><p><b><i>open<font size=x>bad</big></small><a href>no target<img><!---->"},
      {"nested", "<body><h1><font size=9><big><small>x</small></big></font></h1><center>c</center></body>"},
  };
  std::vector<FuzzSeed> seeds;
  for (auto& p : pages) {
    // Each page is used twice: 0 parses it byte by byte for a window of no width, 32 in blocks of
    // 513 for a window 64 pixels wide.
    for (uint8_t width : {uint8_t{0}, uint8_t{32}}) {
      std::string bytes(1, static_cast<char>(width));
      bytes += p[1];
      seeds.push_back({std::string(p[0]) + "-" + std::to_string(width), bytes});
    }
  }
#ifdef TOLVIN_FUZZ_CORPUS
  // The sample card's own pages (assets/pilotbook), at the browser's width (first byte 0).
  for (const char* name : {"index", "1", "2", "3"}) {
    std::ifstream in(std::string(TOLVIN_FUZZ_CORPUS) + "/../../assets/pilotbook/" + name + ".pbp", std::ios::binary);
    // A page that cannot be opened is left out, and the other seeds are still returned.
    if (!in) continue;
    std::string bytes(1, '\0');
    bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    seeds.push_back({std::string("asset-") + name, bytes});
  }
#endif
  return seeds;
}

// Each seed holds a base address, a zero byte as separator and then the reference to resolve
// against it.
std::vector<FuzzSeed> PB_FUZZ_UrlSeeds(void) {
  const char* const refs[][2] = {
      {"relative", "./8.pbp"},          {"index", "../index.pbp#top"},
      {"absolute", "file:///mnt/mmc1/vendor/charts/pb/index.pbp"},
      {"climb", "../../../../usr/tolvin/nvr_entries.dat"},
      {"escaped", "Ports/Page%20One.HTML#x"}, {"query", "g;x=1/../y?q#f"},
      {"authority", "//localhost/mnt/mmc0/a/./b/../c.pbp"}, {"other", "http://a/b"},
  };
  std::vector<FuzzSeed> seeds;
  for (auto& r : refs) {
    std::string bytes = "file:///mnt/mmc0/vendor/charts/pb/7.pbp";
    // Appended as a single character, because a zero inside a literal would end the text there.
    bytes += '\0';
    bytes += r[1];
    seeds.push_back({r[0], bytes});
  }
  return seeds;
}
