// The page layout over pages parsed from text written in the tests.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "pilotbook/htk_drw.h"
#include "pilotbook/htk_font.h"
#include "pilotbook/htk_image.h"
#include "pilotbook/htk_path.h"
#include "support/chart_render.h"

namespace {

class Layout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_RENDER_vSetupEngine();
    ASSERT_EQ(htk_initToolKit(STANDARD_WRAP), HTK_OK);
  }
  void SetUp() override {
    page.reset(new HTML_PAGE_INFO{});
    htk_initHtml_Page_Info(page.get());
  }
  void TearDown() override { ht_resetHTContext(&page->htcontext); }
  // The browser's settings: margins 13, 19, 0, 0.
  ERRORCODE Lay(const std::string& body, SINT width = 512) {
    htk_initHtml_Page_Info(page.get());
    PAGE_DETAILS* d = &page->displayinfo.page_details;
    htk_setLMargin(d, 13);
    htk_setRMargin(d, 19);
    htk_setTMargin(d, 0);
    htk_setBMargin(d, 0);
    const std::string html = "<html><body>" + body + "</body></html>";
    ht_parseBytes("file:///mnt/mmc0/p.pbp", html.data(), html.size(), 0, &page->htcontext);
    const PIXELDIM win{width, 489};
    return htk_layoutPage(&win, page.get());
  }
  HTML_DISPLAY_INFO& di() { return page->displayinfo; }
  const DISPLAY_ELEMENT& el(int i) { return page->displayinfo.display_elements[i]; }
  std::string text(int i) {
    return el(i).limits.text != nullptr ? std::string(static_cast<const char*>(el(i).limits.text), el(i).limits.len) : "";
  }
  std::unique_ptr<HTML_PAGE_INFO> page;
};

TEST_F(Layout, EveryCellIsNineByFifteen) {
  SINT w = 0, h = 0;
  for (DISPLAY_FORMAT f : {0x80000001u, 0xA0000006u, 0x90000003u, 0xB0000004u}) {
    ASSERT_EQ(htk_getFontWidth(f, &w, &h), HTK_OK);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 15);
  }
}

TEST_F(Layout, LineFitAndBreakAtEveryWidth) {
  for (SINT W : {512, 300, 101, 77}) {
    const SINT k = (W - 32) / 9;
    ASSERT_EQ(Lay(std::string(static_cast<size_t>(k), 'x'), W), HTK_OK) << W;
    ASSERT_EQ(di().num_display_elements, 1) << W;
    EXPECT_EQ(el(0).origin.px, 13);
    EXPECT_EQ(el(0).dimension.pw, 9 * k);
    // One more character: no blank, so the word is cut one character before the limit.
    ASSERT_EQ(Lay(std::string(static_cast<size_t>(k + 1), 'x'), W), HTK_OK) << W;
    ASSERT_EQ(di().num_display_elements, 2) << W;
    const SINT fit = (W - 19 - 13) / 9;
    EXPECT_EQ(el(0).limits.len, fit - 1) << W;
    EXPECT_EQ(el(1).limits.len, k + 1 - (fit - 1)) << W;
    EXPECT_EQ(el(0).origin.py, 15);
    EXPECT_EQ(el(1).origin.py, 15 + 3 + 15);
  }
}

TEST_F(Layout, BreaksAtTheLastBlankAndSkipsBlanks) {
  // Width 131: R = 112, a line holds (112 - 13) / 9 = 11 characters.
  ASSERT_EQ(Lay("North quay   depth four", 131), HTK_OK);
  ASSERT_EQ(di().num_display_elements, 2);
  EXPECT_EQ(text(0), "North quay");
  EXPECT_EQ(text(1), "depth four");
  // A word that does not fit after text on the line moves whole to the next line.
  ASSERT_EQ(Lay("ab<b>cdefghijkl</b>", 131), HTK_OK);
  ASSERT_EQ(di().num_display_elements, 3);
  EXPECT_EQ(text(0), "ab");
  EXPECT_EQ(el(1).limits.len, 0);
  EXPECT_EQ(el(1).dimension.pw, 0);
  EXPECT_EQ(text(2), "cdefghijkl");
  EXPECT_EQ(el(2).origin.px, 13);
}

TEST_F(Layout, CentredAndRightAlignedLines) {
  // Free width 200 (232 - 13 - 19); a 90-pixel line (10 characters).
  ASSERT_EQ(Lay("<center>0123456789</center><p align=right>0123456789</p>", 232), HTK_OK);
  int centred = -1, right = -1;
  for (int i = 0; i < di().num_display_elements; ++i) {
    if (el(i).limits.len != 10) continue;
    (centred < 0 ? centred : right) = i;
  }
  ASSERT_GE(right, 0);
  EXPECT_EQ(el(centred).origin.px, 13 + 55);
  EXPECT_EQ(el(right).origin.px, 13 + 110);
}

TEST_F(Layout, LineHeightsAndPageHeight) {
  ASSERT_EQ(Lay("one line"), HTK_OK);
  EXPECT_EQ(di().page_details.max_height, 18);
  ASSERT_EQ(Lay("a<br><br>b"), HTK_OK);
  ASSERT_EQ(di().num_display_elements, 2);
  EXPECT_EQ(el(0).origin.py, 15);
  EXPECT_EQ(el(1).origin.py, 15 + 3 + 15 + 3 + 15);  // the empty line is 15 + 3 high
}

TEST_F(Layout, ImagesTakeThePlaceholderSize) {
  ASSERT_EQ(Lay("x<img src=a.bmp alt=Quay>y<img width=40>"), HTK_OK);
  ASSERT_EQ(di().num_display_elements, 4);
  EXPECT_EQ(el(1).dimension.pw, 32);
  EXPECT_EQ(el(1).dimension.ph, 32);
  EXPECT_EQ(el(0).origin.py, 40);  // the line is as high as its tallest image
  auto* ie = static_cast<IMAGE_ELEMENT*>(el(1).limits.text);
  ASSERT_EQ(ie, &di().image_elements[0]);
  EXPECT_FALSE(ie->available);
  ASSERT_EQ(ie->src.len, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ie->src.text), 5), "a.bmp");
  EXPECT_EQ(el(3).dimension.pw, 40);
  EXPECT_EQ(el(3).dimension.ph, 40);
  // Past the 100th image the rest are left out.
  std::string many;
  for (int i = 0; i < 105; ++i) many += "<img>";
  ASSERT_EQ(Lay(many), HTK_OK);
  EXPECT_EQ(di().num_display_elements, 100);
}

TEST_F(Layout, LinksAndCommentsAreRecorded) {
  ASSERT_EQ(Lay("<!-- Harbour North -->Harbour<br><a href=\"2.pbp\">Fuel <b>berth</b></a> end"), HTK_OK);
  ASSERT_EQ(di().num_comments, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(di().comments[0].comment), di().comments[0].len), " Harbour North ");
  EXPECT_EQ(di().comments[0].display_element_index, 0u);
  ASSERT_EQ(di().num_hyper_links, 1);
  EXPECT_EQ(di().hyper_links[0].display_element_index, 1u);
  EXPECT_EQ(di().hyper_links[0].no_diselem, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(di().hyper_links[0].link), 5), "2.pbp");
}

TEST_F(Layout, TablesFullStillLayOut) {
  std::string comments;
  for (int i = 0; i < 101; ++i) comments += "<!--c-->";
  EXPECT_EQ(Lay(comments + "x"), HTK_MANY_COMMENTS);
  EXPECT_EQ(di().num_comments, 100);
  EXPECT_EQ(di().num_display_elements, 1);
  std::string links;
  for (int i = 0; i < 601; ++i) links += "<a href=a>l</a>";
  EXPECT_EQ(Lay(links), HTK_MANY_LINKS);
  EXPECT_EQ(di().num_hyper_links, 600);
}

// A page larger than the page model lays out as far as the model holds it and says it was cut;
// a page that fills the model to its last place lays out whole. The pools keep a value only
// while it leaves at least one place free: 2,999 characters of attribute values (link targets,
// image attributes, comments), 11,999 of text; the element list holds 2,000 elements.
TEST_F(Layout, APageOverTheModelsLimitsLaysOutItsFirstElements) {
  // Attribute pool: "x", twelve images whose alternative texts take 11 x 250 + 245 = 2,995
  // places, then an anchor whose target needs 4 (fits) or 5 (does not): the layout ends there.
  std::string images = "x";
  for (int i = 0; i < 11; ++i) images += "<img alt=\"" + std::string(250, 'a') + "\">";
  images += "<img alt=\"" + std::string(245, 'a') + "\">";
  ASSERT_EQ(Lay(images + "<a href=abcd>late</a>"), HTK_OK);
  EXPECT_EQ(page->htcontext.attrib_data.current_pos, 2999);
  EXPECT_EQ(di().num_display_elements, 14);
  EXPECT_EQ(di().num_hyper_links, 1);
  ASSERT_EQ(Lay(images + "<a href=abcde>late</a>"), HTK_PAGE_CUT);
  ASSERT_EQ(di().num_display_elements, 13);
  EXPECT_EQ(text(0), "x");
  EXPECT_TRUE(ht_isImageElement(el(12).dformat));
  EXPECT_EQ(di().num_hyper_links, 0);

  // Attribute pool, comments: 19 of 150 characters (2,850), then one of 149 (fits) or 150 (is
  // left out); the text after it is laid out either way.
  std::string comments = "Harbour";
  for (int i = 0; i < 19; ++i) comments += "<!--" + std::string(150, 'c') + "-->";
  ASSERT_EQ(Lay(comments + "<!--" + std::string(149, 'c') + "-->tail"), HTK_OK);
  EXPECT_EQ(page->htcontext.attrib_data.current_pos, 2999);
  EXPECT_EQ(di().num_comments, 20);
  ASSERT_EQ(Lay(comments + "<!--" + std::string(150, 'c') + "-->tail"), HTK_PAGE_CUT);
  EXPECT_EQ(di().num_comments, 19);
  ASSERT_EQ(di().num_display_elements, 2);
  EXPECT_EQ(text(0) + text(1), "Harbourtail");

  // Text pool: "first" (5), a preformatted text of 11,990 and "next" (4) fill it to 11,999; one
  // more preformatted character and "next" finds no room (it takes no space).
  auto pre = [](size_t n) { return "<b>first</b><pre>" + std::string(n, 'p') + "</pre><br><b>next</b>"; };
  ASSERT_EQ(Lay(pre(11990)), HTK_OK);
  EXPECT_EQ(page->htcontext.text_data.current_pos, 11999);
  ASSERT_EQ(di().num_display_elements, 3);
  EXPECT_EQ(text(2), "next");
  ASSERT_EQ(Lay(pre(11991)), HTK_PAGE_CUT);
  ASSERT_EQ(di().num_display_elements, 3);
  EXPECT_EQ(text(0), "first");
  EXPECT_EQ(el(1).limits.len, 11991);
  EXPECT_EQ(el(2).limits.text, nullptr);
  EXPECT_EQ(el(2).dimension.pw, 0);

  // Element list: 1,999 line breaks and a text fill it exactly; one more break leaves the text
  // out.
  std::string breaks;
  for (int i = 0; i < 1999; ++i) breaks += "<br>";
  ASSERT_EQ(Lay(breaks + "x"), HTK_OK);
  EXPECT_EQ(page->htcontext.tag_list.last_tag, HT_MAX_ELEMENTS);
  ASSERT_EQ(di().num_display_elements, 1);
  EXPECT_EQ(el(0).origin.py, 1999 * 3 + 15);
  ASSERT_EQ(Lay(breaks + "<br>x"), HTK_PAGE_CUT);
  EXPECT_EQ(di().num_display_elements, 0);
  EXPECT_EQ(di().page_details.max_height, 2000 * 3 + 3);
}

TEST_F(Layout, NarrowWindowsStillEnd) {
  for (SINT W : {0, 1, 20, 33, 40}) {
    EXPECT_EQ(Lay("abc defgh ij", W), HTK_OK) << W;
    int chars = 0;
    for (int i = 0; i < di().num_display_elements; ++i) chars += el(i).limits.len;
    EXPECT_EQ(chars, 10) << W;  // every character but the two blanks is placed
  }
  const PIXELDIM bad{-1, 489};
  EXPECT_EQ(htk_layoutPage(&bad, page.get()), HTK_ERR_RANGE);
  EXPECT_EQ(htk_layoutPage(nullptr, page.get()), HTK_ERR_MISSING);
}

TEST_F(Layout, PreformattedLinesAreNotBroken) {
  ASSERT_EQ(Lay("<pre>" + std::string(100, 'p') + "</pre>", 300), HTK_OK);
  ASSERT_EQ(di().num_display_elements, 1);
  EXPECT_EQ(di().page_details.max_width, 13 + 900 + 19);
}

TEST(PageImages, PlaceholderCross) {
  const UCHAR* p = htk_getNoImage();
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[3], 1);
  EXPECT_EQ(p[4], 255);
  EXPECT_EQ(p[31], 1);
  EXPECT_EQ(p[16 * 32 + 0], 255);
  EXPECT_EQ(p[16 * 32 + 12], 1);  // |12 + 16 - 31| = 3
  EXPECT_EQ(p[16 * 32 + 19], 1);  // |19 - 16| = 3
  EXPECT_EQ(p[16 * 32 + 20], 255);
  htk_resetImageBuffer();
  EXPECT_NE(htk_getImageMemory(1024, 1024), nullptr);
  EXPECT_EQ(htk_getImageMemory(1024, 1024), nullptr);
  htk_resetImageBuffer();
  EXPECT_NE(htk_getImageMemory(1024, 1024), nullptr);
}

TEST(PagePaths, Helpers) {
  char out[64];
  htk_addProtocol("vendor\\charts", out, sizeof out);
  EXPECT_STREQ(out, "FILE:///vendor\\charts");
  htk_convertToLibWWW("vendor\\charts\\pb", out, sizeof out);
  EXPECT_STREQ(out, "FILE:///vendor/charts/pb");
  htk_convertToLibWWW("/mnt/mmc0/pb/index.pbp", out, sizeof out);
  EXPECT_STREQ(out, "FILE:///mnt/mmc0/pb/index.pbp");
  htk_convertToLibWWW("file:///x", out, sizeof out);
  EXPECT_STREQ(out, "file:///x");
  htk_convertToWindows("FILE:///a/b", out, sizeof out);
  EXPECT_STREQ(out, "a\\b");
  htk_getFileName("a/b\\c.pbp", out, sizeof out);
  EXPECT_STREQ(out, "c.pbp");
  htk_addProtocol(std::string(100, 'q').c_str(), out, 8);
  EXPECT_EQ(std::strlen(out), 7u);
  EXPECT_EQ(htk_getFileName(nullptr, out, sizeof out), HTK_ERR_MISSING);
}

}  // namespace
