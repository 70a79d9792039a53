// The page model driven through its callbacks directly.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pilotbook/htmlr.h"
#include "pilotbook/pb_html_dtd.h"

namespace {

// Drives the page model by hand: each test makes a Model, whose constructor prepares a context and
// begins a page, then feeds element starts, element ends and text through the same callbacks a
// reader would call. The callbacks append entries to the context's tag_list and keep the format in
// force in current_info, so a test can look at the running format between calls or at the finished
// list after Done. Goto moves the context's cursor, which the ht_getCurrent queries read from. The
// last tests need no page and check the format word queries, the font level stack and the element
// table directly.
struct Model {
  std::unique_ptr<HT_CONTEXT> ctx{new HT_CONTEXT};
  Model() {
    ht_initHTContext(ctx.get());
    ht_beginPage(ctx.get(), "file:///mnt/mmc0/vendor/charts/pb/1.pbp");
  }
  ~Model() { ht_resetHTContext(ctx.get()); }
  HT_CONTEXT* operator->() { return ctx.get(); }
  HT_CONTEXT* get() { return ctx.get(); }
  // Spreads the sparse pairs over two parallel arrays indexed by attribute number, which is how
  // beginElement takes them. A pair with a null value means the attribute is present without a
  // value, which differs from leaving it out. The number is not range checked here, so it must
  // stay below PB_HTML_MAX_ATTRIBUTES.
  void Start(S32 e, std::vector<std::pair<S32, const char*>> attrs = {}) {
    BOOLEAN present[PB_HTML_MAX_ATTRIBUTES] = {};
    const char* values[PB_HTML_MAX_ATTRIBUTES] = {};
    for (auto& [n, v] : attrs) {
      present[n] = TRUE;
      values[n] = v;
    }
    beginElement(get(), e, present, values);
  }
  void End(S32 e) { endElement(get(), e); }
  // The length excludes the terminator; tests that need a zero length or a null pointer call
  // addText themselves.
  void Text(const char* t) { addText(get(), t, static_cast<int>(std::strlen(t))); }
  void Done() { ht_endPage(get()); }
  int Count() const { return ctx->tag_list.last_tag; }
  DISPLAY_FORMAT Format(int i) const { return ctx->tag_list.tag_data[i].tag_num; }
  // Builds the string from the stored length rather than from a terminator, and gives a null value
  // its own marker so that it cannot pass for an empty text.
  std::string TextOf(int i) const {
    const HT_VALUE& v = ctx->tag_list.tag_data[i].tag_value.text_data;
    return v.value != nullptr ? std::string(v.value, static_cast<size_t>(v.len)) : std::string("<null>");
  }
  // Rewinds and then steps, ignoring the results, so an index past the end would leave the cursor
  // on the last entry instead of failing.
  void Goto(int i) {
    ht_gotoFirstElement(get());
    for (int k = 0; k < i; ++k) ht_gotoNextElement(get());
  }
};

TEST(PageModel, FormatWordsOfEachKind) {
  Model m;
  EXPECT_EQ(m->current_info.current_format, 0x80000003u);
  m.Start(HTML_TITLE);
  m.Text("Harbours");
  m.End(HTML_TITLE);
  m.Start(HTML_B);
  m.Text("bold");
  m.End(HTML_B);
  m.Text("plain");
  m.Start(HTML_BR);
  // The length 20 counts the terminator: three characters of opening mark, fourteen of body, two
  // of closing mark and the NUL.
  unparsedBeginElement(m.get(), "!-- Port of Call --", 20);
  m.Done();
  ASSERT_EQ(m.Count(), 5);
  EXPECT_EQ(m.Format(0), 0x4200000u);
  m.Goto(0);
  EXPECT_EQ(std::string(m->tag_list.tag_data[0].tag_value.attrib_data.attrib_values[0].value, 8), "Harbours");
  // Bold adds one bit to the plain word: 0x80000003 | 0x20000000 = 0xA0000003. The low byte, 3, is
  // the font level.
  EXPECT_EQ(m.Format(1), 0xA0000003u);
  EXPECT_EQ(m.TextOf(1), "bold");
  EXPECT_EQ(m.Format(2), 0x80000003u);
  EXPECT_TRUE(ht_isFontBold(m.Format(1)));
  EXPECT_FALSE(ht_isFontBold(m.Format(2)));
  EXPECT_EQ(m.Format(3), 0x600000u);
  EXPECT_EQ(m.Format(4), 0x240000u);
  EXPECT_EQ(m.TextOf(4), " Port of Call ");
  EXPECT_TRUE(ht_isComment(m.Format(4)));
  EXPECT_FALSE(ht_isDisplayableElement(m.Format(3)));
  EXPECT_FALSE(ht_isDisplayableElement(0));
  EXPECT_TRUE(ht_isDisplayableElement(m.Format(1)));
}

// A paragraph only tops the breaks up to two. The first P adds two and the second none; after the
// text, BR adds one and the last P just one more, which gives five entries.
TEST(PageModel, ParagraphsLeaveAtMostTwoBreaks) {
  Model m;
  m.Start(HTML_P);
  m.Start(HTML_P);
  m.Text("x");
  m.Start(HTML_BR);
  m.Start(HTML_P);
  m.Done();
  ASSERT_EQ(m.Count(), 5);
  const DISPLAY_FORMAT want[] = {0x600000, 0x600000, 0x80000003, 0x600000, 0x600000};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.Format(i), want[i]) << i;
}

TEST(PageModel, FontSizesAndHeadings) {
  struct Case { const char* size; int level; };
  // Levels are held to 1 through 6, so 9 becomes 6 and both 0 and -4 become 1. A size that is no
  // number leaves the default 3, and the end tag returns to 3 in each case.
  for (const Case& c : {Case{"9", 6}, Case{"0", 1}, Case{"x", 3}, Case{"2", 2}, Case{"-4", 1}}) {
    Model m;
    m.Start(HTML_FONT, {{HTML_FONT_SIZE, c.size}});
    EXPECT_EQ(m->current_info.current_format & 0xFF, static_cast<unsigned>(c.level)) << c.size;
    m.End(HTML_FONT);
    EXPECT_EQ(m->current_info.current_format & 0xFF, 3u) << c.size;
  }
  // H1, FONT 2, a, end H1, b: the heading's entry goes from under the font entry.
  Model m;
  m.Start(HTML_H1);
  m.Start(HTML_FONT, {{HTML_FONT_SIZE, "2"}});
  m.Text("a");
  m.End(HTML_H1);
  m.Text("b");
  m.Done();
  // The heading puts one entry before "a" and one after it, so the two texts stand at 1 and 3.
  ASSERT_EQ(m.Count(), 4);
  EXPECT_EQ(m.TextOf(1), "a");
  EXPECT_EQ(ht_getFontLevel(m.Format(1)), 2);
  EXPECT_EQ(m.TextOf(3), "b");
  EXPECT_EQ(ht_getFontLevel(m.Format(3)), 2);
}

TEST(PageModel, StrayBigAndSmallEndTagsStayInTheLevelByte) {
  Model m;
  m.Start(HTML_FONT, {{HTML_FONT_SIZE, "1"}});
  m.Start(HTML_B);
  const DISPLAY_FORMAT before = m->current_info.current_format;
  // The level is already at its lowest. Plain subtraction in the word would borrow from the format
  // bits above the low byte, so the whole word is compared, with bold set.
  m.End(HTML_BIG);
  m.End(HTML_BIG);
  EXPECT_EQ(m->current_info.current_format, before);
  // Ten steps up from level 1 would reach 11; the level stops at 6 and the upper bits keep their
  // values.
  for (int i = 0; i < 10; ++i) m.End(HTML_SMALL);
  EXPECT_EQ(m->current_info.current_format, (before & ~0xFFu) | 6u);
}

TEST(PageModel, AnchorsAndImages) {
  Model m;
  m.Start(HTML_A, {{HTML_A_HREF, nullptr}});
  m.Text("go");
  m.End(HTML_A);
  m.Start(HTML_A, {{HTML_A_NAME, "top"}});
  m.End(HTML_A);
  m.Start(HTML_IMG, {{HTML_IMG_WIDTH, "40"}});
  m.Start(HTML_IMG);
  m.Start(HTML_IMG, {{0, "left"}, {HTML_IMG_ALT, "Quay"}, {HTML_IMG_SRC, "q.bmp"}, {HTML_IMG_HEIGHT, "7"}, {HTML_IMG_WIDTH, "-1"}});
  m.Done();
  ASSERT_EQ(m.Count(), 6);
  // An anchor entry with a link is 0x80000003 | 0x2000000 | 0x200000. The text inside it, entry 1,
  // keeps the link bit 0x2000000 but not 0x200000.
  EXPECT_EQ(m.Format(0), 0x82200003u);
  m.Goto(0);
  // A link attribute without a value gets an 18 character substitute name, so the entry still has
  // a target to follow.
  ASSERT_EQ(ht_getCurrentElementHLinkLen(m.get()), 18);
  EXPECT_EQ(std::string(ht_getCurrentElementHLink(m.get()), 18), "FILE-NOT-FOUND.htm");
  EXPECT_EQ(ht_getCurrentElementBMark(m.get()), nullptr);
  EXPECT_EQ(m.Format(1), 0x82000003u);
  EXPECT_EQ(m.Format(2), 0x81200003u);
  m.Goto(2);
  ASSERT_EQ(ht_getCurrentElementBmarkLen(m.get()), 3);
  EXPECT_EQ(std::string(ht_getCurrentElementBMark(m.get()), 3), "top");
  EXPECT_EQ(ht_getCurrentElementHLink(m.get()), nullptr);
  int w = 0, h = 0;
  m.Goto(3);
  EXPECT_EQ(m.Format(3), 0x80800003u);
  ht_getCurrentImageDim(m.get(), &w, &h);
  // When only one dimension is given it serves for both, so width 40 alone gives 40 by 40.
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 40);
  m.Goto(4);
  ht_getCurrentImageDim(m.get(), &w, &h);
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(ht_getCurrentImageSrcTxt(m.get()), nullptr);
  EXPECT_EQ(ht_getCurrentImageSrcTxtLen(m.get()), -1);
  m.Goto(5);
  // The mask has one bit for each attribute number present: 0, 1, 5, 11 and 16 give 0x1 + 0x2 +
  // 0x20 + 0x800 + 0x10000 = 0x10823.
  EXPECT_EQ(m->tag_list.tag_data[5].tag_value.attrib_data.attributes, 0x10823ul);
  ht_getCurrentImageDim(m.get(), &w, &h);
  // The width of -1 counts as not given, so the height 7 is used for both.
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 7);
  ASSERT_EQ(ht_getCurrentImageSrcTxtLen(m.get()), 5);
  EXPECT_EQ(std::string(ht_getCurrentImageSrcTxt(m.get()), 5), "q.bmp");
  ASSERT_EQ(ht_getCurrentImageAltTxtLen(m.get()), 4);
  EXPECT_EQ(std::string(ht_getCurrentImageAltTxt(m.get()), 4), "Quay");
}

TEST(PageModel, OnlyTheFirstTitlePieceCounts) {
  Model m;
  m.Start(HTML_TITLE);
  m.Text("One");
  m.Text("Two");
  m.End(HTML_TITLE);
  m.Start(HTML_TITLE);
  m.Text("Three");
  m.End(HTML_TITLE);
  m.Done();
  // The later pieces neither add an entry nor replace the first, even when they come from a second
  // title element.
  ASSERT_EQ(m.Count(), 1);
  EXPECT_EQ(std::string(m->tag_list.tag_data[0].tag_value.attrib_data.attrib_values[0].value, 3), "One");
}

TEST(PageModel, TextFoldingAndIgnoredPieces) {
  Model m;
  m.Text("\n");
  addText(m.get(), "x", 0);
  addText(m.get(), nullptr, 4);
  m.Text("a\r\n\tb\x01");
  unparsedEntity(m.get(), "nbsp", 5);
  m.Done();
  // The lone newline, the zero length and the null text leave no entry.
  ASSERT_EQ(m.Count(), 2);
  // The run of CR, LF and tab folds into one space, and the control byte after "b" becomes a space
  // as well.
  EXPECT_EQ(m.TextOf(0), "a b ");
  EXPECT_EQ(m.TextOf(1), "&nbsp");
}

TEST(PageModel, PreformattedKeepsTheTrailingPieceAndTheFormat) {
  Model m;
  m.Start(HTML_B);
  m.Start(HTML_PRE);
  // Each newline ends a piece and adds a break, while the tab is dropped without a space, so the
  // last line comes out as "bc". That line has no newline after it and is stored all the same.
  m.Text("\na\n\nb\tc");
  m.End(HTML_PRE);
  m.End(HTML_B);
  m.Text("d");
  m.Done();
  // A newline first gives a break alone; an empty line an empty text.
  ASSERT_EQ(m.Count(), 7);
  EXPECT_EQ(m.Format(0), 0x600000u);
  EXPECT_EQ(m.TextOf(1), "a");
  // Bold and preformatted together: 0x80000003 | 0x20000000 | 0x100000. Both bits are gone again
  // in entry 6, after the two end tags.
  EXPECT_EQ(m.Format(1), 0xA0100003u);
  EXPECT_EQ(m.Format(2), 0x600000u);
  EXPECT_EQ(m.TextOf(3), "");
  EXPECT_EQ(m.Format(3), 0xA0100003u);
  EXPECT_EQ(m.Format(4), 0x600000u);
  EXPECT_EQ(m.TextOf(5), "bc");
  EXPECT_EQ(m.Format(5), 0xA0100003u);
  EXPECT_EQ(m.TextOf(6), "d");
  EXPECT_EQ(m.Format(6), 0x80000003u);
}

TEST(PageModel, ShortCommentsGiveAnEmptyBody) {
  Model m;
  unparsedBeginElement(m.get(), "!--", 4);
  unparsedBeginElement(m.get(), "!DOCTYPE html", 14);
  m.Done();
  // Only the comment is recorded; the document type declaration leaves no entry.
  ASSERT_EQ(m.Count(), 1);
  EXPECT_EQ(m.Format(0), 0x240000u);
  EXPECT_EQ(m->tag_list.tag_data[0].tag_value.text_data.len, 0);
}

TEST(PageModel, ElementsPastTheListAreDropped) {
  Model m;
  for (int i = 0; i < 2500; ++i) m.Start(HTML_BR);
  m.Start(HTML_IMG, {{HTML_IMG_SRC, "a.bmp"}});
  m.Start(HTML_A, {{HTML_A_HREF, "x.pbp"}});
  m.Done();
  // The list holds 2000 entries. The picture and the link that come after it is full must be
  // dropped too, although they also carry attribute texts.
  EXPECT_EQ(m.Count(), 2000);
}

TEST(PageModel, FullPoolsLeaveNullTextsWithoutOverrun) {
  Model m;
  const std::string fits(3999, 'a');
  const std::string big(4000, 'b');
  // Three texts of 3999 characters take 11997 places, so the next one, of 4000, cannot fit below
  // the bound of 12000 checked further down.
  for (int i = 0; i < 3; ++i) m.Text(fits.c_str());
  m.Text(big.c_str());
  const std::string attr(250, 'h');
  for (int i = 0; i < 12; ++i) m.Start(HTML_A, {{HTML_A_HREF, attr.c_str()}});
  unparsedBeginElement(m.get(), ("!--" + attr + "--").c_str(), 257);
  m.Done();
  ASSERT_EQ(m.Count(), 16);
  EXPECT_NE(m->tag_list.tag_data[2].tag_value.text_data.value, nullptr);
  EXPECT_EQ(m->tag_list.tag_data[3].tag_value.text_data.value, nullptr);
  // A text that found no room keeps its entry and its length with a null value, so a reader of the
  // list must test the pointer before using the length.
  EXPECT_EQ(m->tag_list.tag_data[3].tag_value.text_data.len, 4000);
  EXPECT_LT(m->text_data.current_pos, 12000);
  // The anchors are entries 4 to 15. Eleven links of 250 characters take 2750 places, and the
  // twelfth would reach the bound of 3000, so entry 15 has no link text.
  m.Goto(14);
  EXPECT_NE(ht_getCurrentElementHLink(m.get()), nullptr);
  m.Goto(15);
  EXPECT_EQ(ht_getCurrentElementHLink(m.get()), nullptr);
  EXPECT_LT(m->attrib_data.current_pos, 3000);
}

TEST(PageModel, AttributeTextsAreCutAt256) {
  HT_ADATA pool{};
  const std::string t(300, 'z');
  // The length goes in and out: the call replaces 300 with the 256 characters it kept.
  long len = 300;
  ASSERT_NE(ht_addHTAData(&pool, t.c_str(), &len), nullptr);
  EXPECT_EQ(len, 256);
  EXPECT_EQ(ht_addHTAData(&pool, nullptr, &len), nullptr);
}

TEST(PageModel, CursorWalk) {
  Model m;
  m.Text("a");
  m.Text("b");
  m.Done();
  // A step past either end returns false and leaves the cursor where it was, as the index checks
  // show.
  EXPECT_FALSE(ht_gotoPrevElement(m.get()));
  EXPECT_EQ(ht_getCurrentElementIndex(m.get()), 0);
  EXPECT_TRUE(ht_gotoNextElement(m.get()));
  EXPECT_FALSE(ht_gotoNextElement(m.get()));
  EXPECT_EQ(ht_getCurrentElementIndex(m.get()), 1);
  EXPECT_EQ(std::string(ht_getCurrentElementText(m.get()), 1), "b");
  EXPECT_FALSE(ht_gotoFirstElement(nullptr));
  EXPECT_EQ(ht_getCurrentElement(nullptr), 0u);
  EXPECT_STREQ(ht_getCurrentURL(m.get()), "file:///mnt/mmc0/vendor/charts/pb/1.pbp");
  EXPECT_FALSE(ht_beginPage(m.get(), std::string(256, 'u').c_str()));
}

TEST(FormatWord, Queries) {
  EXPECT_EQ(ht_getFontLevel(0x80000000), 1);
  // The low byte here is 0x5D, or 93, and reads as level 6; a zero byte reads as 1. The query
  // clamps by itself and does not rely on the word being in range.
  EXPECT_EQ(ht_getFontLevel(0x8000005D), 6);
  EXPECT_EQ(ht_getFontAlignment(0xC0000003), 0xC0000000u);
  EXPECT_TRUE(ht_isStrikeThrough(0x80000));
  EXPECT_TRUE(ht_isUnderLine(0x8000000));
  EXPECT_TRUE(ht_isFontItalic(0x10000000));
  EXPECT_TRUE(ht_isHyperLink(0x2000000));
  EXPECT_TRUE(ht_isImageElement(0x800000));
  EXPECT_TRUE(ht_isLineBreak(0x400000));
  EXPECT_TRUE(ht_isPreFormattedText(0x100000));
}

TEST(FormatStack, HeadingAndFontEntriesPopByKind) {
  FORMAT_STACK s;
  ht_initFormatStack(&s);
  unsigned level = 0;
  ht_formatStackPEEK(&s, &level);
  EXPECT_EQ(level, 3u);
  EXPECT_TRUE(ht_formatStackPUSH(&s, 6, HTML_H1));
  EXPECT_TRUE(ht_formatStackPUSH(&s, 2, HTML_FONT));
  // A heading end tag of another rank still removes the H1 entry, which lies under the font entry.
  // The font entry moves down to index 1 and its level 2 is returned.
  EXPECT_TRUE(ht_formatStackPOP(&s, &level, HTML_H2));
  EXPECT_EQ(level, 2u);
  ASSERT_EQ(s.top, 2);
  EXPECT_EQ(s.stack[1], 2u);
  // Two entries remain, so 73 pushes fill the stack to its 75 places and the next one is refused.
  for (int i = 2; i < 75; ++i) EXPECT_TRUE(ht_formatStackPUSH(&s, 1, HTML_FONT));
  EXPECT_FALSE(ht_formatStackPUSH(&s, 1, HTML_FONT));
  // Emptied by hand, the stack refuses a pop, and a peek falls back to level 3.
  s.top = 0;
  EXPECT_FALSE(ht_formatStackPOP(&s, &level, HTML_FONT));
  ht_formatStackPEEK(&s, &level);
  EXPECT_EQ(level, 3u);
}

TEST(ElementTable, NamesAndNumbers) {
  // Each number must survive the trip to its name and back, so two elements sharing a name would
  // fail here.
  for (S32 e = 0; e < HTML_ELEMENTS; ++e) EXPECT_EQ(PB_HTML_DTD_s32Element(PB_HTML_DTD_pcElementName(e)), e);
  EXPECT_EQ(PB_HTML_DTD_s32Element("img"), HTML_IMG);
  EXPECT_EQ(PB_HTML_DTD_s32Element("blink"), -1);
  EXPECT_EQ(PB_HTML_DTD_s32Attribute(HTML_A, "href"), 5);
  EXPECT_EQ(PB_HTML_DTD_s32Attribute(HTML_A, "Name"), 8);
  EXPECT_EQ(PB_HTML_DTD_s32Attribute(HTML_FONT, "SIZE"), 6);
  EXPECT_EQ(PB_HTML_DTD_s32Attribute(HTML_P, "align"), 0);
  EXPECT_EQ(PB_HTML_DTD_s32Attribute(HTML_IMG, "alt"), 1);
  EXPECT_EQ(PB_HTML_DTD_s32Attribute(HTML_IMG, "height"), 5);
  EXPECT_EQ(PB_HTML_DTD_s32Attribute(HTML_IMG, "src"), 11);
  EXPECT_EQ(PB_HTML_DTD_s32Attribute(HTML_IMG, "width"), 16);
  EXPECT_EQ(PB_HTML_DTD_s32AttributeCount(HTML_IMG), 17);
  // Attribute arrays such as those in Model::Start have this fixed size and are indexed by
  // attribute number, so no element may have more attributes.
  for (S32 e = 0; e < HTML_ELEMENTS; ++e) EXPECT_LE(PB_HTML_DTD_s32AttributeCount(e), PB_HTML_MAX_ATTRIBUTES);
}

}  // namespace
