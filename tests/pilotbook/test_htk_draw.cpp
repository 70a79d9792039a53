// Drawing laid-out pages into an engine context over a guarded pixel buffer.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pilotbook/htk_drw.h"
#include "pilotbook/htk_image.h"
#include "pilotbook/htk_srch.h"
#include "support/chart_render.h"
#include "support/engine_canvas.h"

namespace {

// Lays out small HTML bodies with fixed margins and distinct colours, draws them into a 16-bit
// canvas, and checks single pixels, pixel counts per colour and the guards around the buffer. Lay
// builds the page that the later calls share: searching or activating a link records a selection
// in it, and htk_drawPage shows that selection only when its last argument is TRUE. Page y grows
// downwards while engine y grows upwards from the canvas bottom, so expected rows are written as
// height - 1 - y.
constexpr U16 kFg = 0xF800, kBg = 0x3A08, kLink = 0x07E0, kHiFg = 0xFFFF, kHiBg = 0x001F;

class Draw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_RENDER_vSetupEngine();
    ASSERT_EQ(htk_initToolKit(STANDARD_WRAP), HTK_OK);
  }
  // page is null until Lay runs, so a test in this fixture has to call Lay before it ends.
  void TearDown() override { ht_resetHTContext(&page->htcontext); }
  // The high bit in a colour marks a direct 16-bit pixel value; without it the number is a palette
  // index, as with link 29 below. ASSERT_EQ needs a void function, and a failed one here leaves
  // only Lay, not the calling test.
  void Lay(const std::string& body, SINT w, SINT h, unsigned long link = 0x80000000u | kLink) {
    page.reset(new HTML_PAGE_INFO{});
    htk_initHtml_Page_Info(page.get());
    PAGE_DETAILS* d = &page->displayinfo.page_details;
    htk_setLMargin(d, 13);
    htk_setRMargin(d, 19);
    htk_setTMargin(d, 0);
    htk_setBMargin(d, 0);
    htk_setFgColor(page.get(), 0x80000000u | kFg);
    htk_setBgColor(page.get(), 0x80000000u | kBg);
    htk_setHyperLinkColor(page.get(), link);
    htk_setHighlightFgColor(page.get(), 0x80000000u | kHiFg);
    htk_setHighlightBgColor(page.get(), 0x80000000u | kHiBg);
    const std::string html = "<html><body>" + body + "</body></html>";
    ht_parseBytes("file:///mnt/mmc0/p.pbp", html.data(), html.size(), 0, &page->htcontext);
    const PIXELDIM win{w, h};
    ASSERT_EQ(htk_layoutPage(&win, page.get()), HTK_OK);
  }
  // Pixels of value v in canvas rows [r0, r1].
  static int Count(const EngineCanvas& c, U16 v, SINT r0, SINT r1) {
    int n = 0;
    for (SINT r = r0; r <= r1; ++r)
      for (SINT x = 0; x < c.width(); ++x) n += c.pixel(x, r) == v;
    return n;
  }
  std::unique_ptr<HTML_PAGE_INFO> page;
};

TEST_F(Draw, ElementsTouchingTheWindowEdgesAreDrawn) {
  // Lines at py 15, 33, 51, 69. The window (0,33)-(100,36): b's bottom edge is its top, c's top
  // edge its bottom; d lies below it and a above it.
  Lay("<u>a</u><br><u>b</u><br>c<br>d", 100, 100);
  // The window's top, page y 33, falls on engine y 100, so a pen sits at 100 - (origin.py - 33): b
  // at 100, c at 100 - 18 = 82, d at 100 - 36 = 64.
  EngineCanvas canvas(100, 100);
  const PIXELPOS start{0, 33}, end{100, 36};
  ASSERT_EQ(htk_drawPage(page.get(), canvas.gc(), &start, &end, FALSE), HTK_OK);
  EXPECT_EQ(canvas.pixel(13, 100 - 1 - 98), kFg);      // b's underline, 2 below its pen at y 100
  EXPECT_GT(Count(canvas, kFg, 100 - 1 - 96, 100 - 1 - 82), 0);  // c, pen at y 82
  EXPECT_EQ(Count(canvas, kFg, 100 - 1 - 78, 99), 0);  // nothing of d (pen at y 64)
  EXPECT_TRUE(canvas.guardsIntact());
}

TEST_F(Draw, LinksInTheirColourUnderlinedAndHighlightedOnlyWhenAsked) {
  EngineTablesGuard tables;
  static U16 palette[256] = {};
  palette[29] = 0x1234;
  ASSERT_EQ(gr_SetColorPalette(palette, 256), 0x80000000u);
  Lay("<a href=x>Key</a>", 100, 100, 29);
  EngineCanvas canvas(100, 100);
  // Asks the engine itself what index 29 resolves to, so the pixel checks compare with the drawn
  // value and not with the index.
  ASSERT_EQ(gr_SetColor(canvas.gc(), 29), 0x80000000u);
  const U16 c29 = static_cast<U16>(gr_GetColor(canvas.gc()));
  ASSERT_EQ(c29, 0x1234);
  const PIXELPOS start{0, 0};
  ASSERT_EQ(htk_drawPage(page.get(), canvas.gc(), &start, nullptr, TRUE), HTK_OK);
  const SINT underline = 100 - 1 - (85 - 2);  // pen at y 100 - 15
  // Three characters of 9 pixels make the underline 27 wide, x 13 to 39; pixel 12 must stay
  // background even though highlighting is on, because no link is active yet.
  for (SINT x = 13; x < 13 + 27; ++x) EXPECT_EQ(canvas.pixel(x, underline), c29) << x;
  EXPECT_EQ(canvas.pixel(12, underline), kBg);
  EXPECT_GT(Count(canvas, c29, underline - 15, underline - 1), 0);
  HYPER_LINK_INFO info;
  // With no link active, HTML_DOWN picks the first one. The two draws that follow differ only in
  // the flag, which shows that activation alone changes no pixels.
  ASSERT_EQ(htk_activateHyperLink(page.get(), HTML_DOWN, &info), HTK_OK);
  ASSERT_EQ(htk_drawPage(page.get(), canvas.gc(), &start, nullptr, FALSE), HTK_OK);
  EXPECT_EQ(Count(canvas, kHiBg, 0, 99), 0);
  ASSERT_EQ(htk_drawPage(page.get(), canvas.gc(), &start, nullptr, TRUE), HTK_OK);
  EXPECT_GT(Count(canvas, kHiBg, 0, 99), 0);
  // The pen is at y 85, so the box reaches down to y 81, which is row 18, and starts at x 12, one
  // pixel left of the text.
  EXPECT_EQ(canvas.pixel(12, 100 - 1 - 81), kHiBg);  // the box from (x - 1, y - 4)
  EXPECT_TRUE(canvas.guardsIntact());
}

TEST_F(Draw, SearchMatchBox) {
  Lay("abcdefgh", 100, 100);
  PIXELPOS pos;
  ASSERT_EQ(htk_searchString(page.get(), HTML_START, "def", &pos), HTK_OK);
  EngineCanvas canvas(100, 100);
  const PIXELPOS start{0, 0};
  ASSERT_EQ(htk_drawPage(page.get(), canvas.gc(), &start, nullptr, TRUE), HTK_OK);
  // Start values outside the canvas make both checks below fail if no highlighted pixel is found.
  SINT lo = 1000, hi = -1;
  for (SINT r = 0; r < 100; ++r)
    for (SINT x = 0; x < 100; ++x)
      if (canvas.pixel(x, r) == kHiBg || canvas.pixel(x, r) == kHiFg) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
  // "def" starts after three characters, at 13 + 3 * 9 = 40, and is 3 * 9 = 27 wide; unlike the
  // link's box, this one does not start a pixel early.
  EXPECT_EQ(lo, 40);
  EXPECT_EQ(hi - lo + 1, 27);
  // Without the flag the match is drawn like the rest.
  ASSERT_EQ(htk_drawPage(page.get(), canvas.gc(), &start, nullptr, FALSE), HTK_OK);
  // The canvas still held the box from the draw before, so a count of zero also shows that drawing
  // repaints the background.
  EXPECT_EQ(Count(canvas, kHiBg, 0, 99), 0);
}

TEST_F(Draw, PlaceholderClippedAtEveryEdge) {
  Lay("<img>", 60, 40);
  ASSERT_EQ(page->displayinfo.num_display_elements, 1);
  const DISPLAY_ELEMENT& e = page->displayinfo.display_elements[0];
  const UCHAR* cross = htk_getNoImage();
  const SINT W = 40, H = 24;
  // The starts cut the image at the left, the top and both; the 24-row canvas cuts it at the
  // bottom and the narrow one at the right. The first start comes again last, so anything a
  // clipped draw left behind in the page would show.
  for (PIXELPOS s : {PIXELPOS{0, 0}, PIXELPOS{20, 0}, PIXELPOS{0, 20}, PIXELPOS{25, 25}, PIXELPOS{0, 0}}) {
    for (SINT gw : {W, 20}) {
      EngineCanvas canvas(gw, H);
      // The window as wide as the canvas; images left of it start off the canvas.
      page->displayinfo.page_details.winDim = {gw, H};
      ASSERT_EQ(htk_drawPage(page.get(), canvas.gc(), &s, nullptr, FALSE), HTK_OK);
      ASSERT_TRUE(canvas.guardsIntact());
      for (SINT row = 0; row < H; ++row)
        for (SINT x = 0; x < gw; ++x) {
          const SINT col = x + s.px - e.origin.px;
          const SINT gy = H - 1 - row;
          // db is the engine y of the image's bottom row, and the pixels are stored top row first.
          // With origin.py 32 and s.py 0, db is -8, so canvas row 0 (gy 23) shows image row 0 and
          // row 23 shows image row 23; the last eight rows are cut off.
          const SINT db = s.py + H - e.origin.py;
          const SINT prow = 31 - (gy - db);
          U16 want = kBg;
          if (col >= 0 && col < 32 && prow >= 0 && prow < 32) want = cross[prow * 32 + col] == 1 ? kFg : kBg;
          ASSERT_EQ(canvas.pixel(x, row), want) << s.px << "," << s.py << " w" << gw << " at " << x << "," << row;
        }
    }
  }
}

TEST_F(Draw, TitleAndArguments) {
  Lay("x", 100, 100);
  EXPECT_EQ(htk_getTitle(&page->htcontext), nullptr);
  const std::string html = "<html><head><title>Ports</title></head></html>";
  // Only the context is parsed again, without a new layout. That is enough for the title, and both
  // draws below are refused for their arguments.
  ht_resetHTContext(&page->htcontext);
  ht_parseBytes("file:///mnt/mmc0/p.pbp", html.data(), html.size(), 0, &page->htcontext);
  char* title = htk_getTitle(&page->htcontext);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title, "Ports");
  // The title is the caller's to release, with free.
  std::free(title);
  EngineCanvas canvas(10, 10);
  const PIXELPOS bad{-1, 0};
  EXPECT_EQ(htk_drawPage(page.get(), canvas.gc(), &bad, nullptr, FALSE), HTK_ERR_RANGE);
  EXPECT_EQ(htk_drawPage(page.get(), canvas.gc(), nullptr, nullptr, FALSE), HTK_ERR_MISSING);
}

}  // namespace
