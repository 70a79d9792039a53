// Navigation inside laid-out pages: links, the link under a position, comment lines, search.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "pilotbook/htk_drw.h"
#include "pilotbook/htk_font.h"
#include "pilotbook/htk_srch.h"
#include "support/chart_render.h"

namespace {

// Lays out short pages and checks what navigation finds in them: the next or previous link, the
// link under a point, the line of a comment and the place of a searched string. Lay parses and
// lays out the page, and the calls under test then keep their position in page->current_info. Each
// HTML_DOWN or HTML_UP step therefore depends on the call before it, while HTML_START begins
// afresh, so the order of calls within a test matters.
class PageNav : public ::testing::Test {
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

TEST_F(PageNav, WalkingTheLinks) {
  ASSERT_EQ(Lay("<a href=\"a.pbp\">A</a> <a href=\"b.pbp\">B</a> <a href=\"c.pbp\">C</a>"), HTK_OK);
  HYPER_LINK_INFO info{};
  ASSERT_EQ(htk_activateHyperLink(page.get(), HTML_DOWN, &info), HTK_OK);
  EXPECT_EQ(page->current_info.active_hlink_index, 0);
  EXPECT_STREQ(reinterpret_cast<char*>(info.hyper_link), "a.pbp");
  // The position is the top left of the link, moved 3 pixels to the left: 13 - 3 = 10, and 15 - 15
  // = 0 for the first line.
  EXPECT_EQ(info.pos.px, 13 - 3);
  EXPECT_EQ(info.pos.py, 0);
  EXPECT_EQ(htk_activateHyperLink(page.get(), HTML_UP, &info), HTK_NO_PREV_LINK);
  ASSERT_EQ(htk_activateHyperLink(page.get(), HTML_END, &info), HTK_OK);
  EXPECT_STREQ(reinterpret_cast<char*>(info.hyper_link), "c.pbp");
  // Running off the end is reported but keeps the last link active, so the next HTML_UP goes to b
  // and not to c.
  EXPECT_EQ(htk_activateHyperLink(page.get(), HTML_DOWN, &info), HTK_NO_NEXT_LINK);
  EXPECT_EQ(page->current_info.active_hlink_index, 2);
  ASSERT_EQ(htk_activateHyperLink(page.get(), HTML_UP, &info), HTK_OK);
  EXPECT_STREQ(reinterpret_cast<char*>(info.hyper_link), "b.pbp");
  EXPECT_EQ(htk_activateHyperLink(page.get(), 4, &info), HTK_ERR_RANGE);
  EXPECT_EQ(htk_deactivateHyperLink(page.get()), HTK_OK);
  EXPECT_EQ(page->current_info.active_hlink_index, -1);
  ASSERT_EQ(Lay("no links"), HTK_OK);
  // A page without links is no error: the call succeeds and the active index stays at -1, so
  // callers can't take HTK_OK to mean that info was filled.
  EXPECT_EQ(htk_activateHyperLink(page.get(), HTML_DOWN, &info), HTK_OK);
  EXPECT_EQ(page->current_info.active_hlink_index, -1);
}

TEST_F(PageNav, LinkUnderAPosition) {
  // The link's element: x 13..40, bottom edge 15 (window height 489, y counted upwards).
  ASSERT_EQ(Lay("<a href=\"quay.pbp\">Key</a>"), HTK_OK);
  UCHAR text[HTK_LINK_TEXT];
  // Window y counts up from the bottom, so page y 15 is 489 - 15 = 474. Both the bottom edge and
  // the right edge, 13 + 27 = 40, still belong to the link; one pixel below the bottom or left of
  // x 13 does not. Height 480 is page y 9, well inside the line.
  const PIXELPOS onEdge{20, 489 - 15}, below{20, 489 - 16}, left{12, 480}, right{40, 480};
  EXPECT_EQ(htk_getHyperLinkAtPos(page.get(), &onEdge, text), HTK_OK);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "quay.pbp");
  EXPECT_EQ(htk_getHyperLinkAtPos(page.get(), &below, text), HTK_NO_LINK_THERE);
  EXPECT_EQ(htk_getHyperLinkAtPos(page.get(), &left, text), HTK_NO_LINK_THERE);
  EXPECT_EQ(htk_getHyperLinkAtPos(page.get(), &right, text), HTK_OK);
  const PIXELPOS negative{-1, 3};
  EXPECT_EQ(htk_getHyperLinkAtPos(page.get(), &negative, text), HTK_ERR_RANGE);
}

TEST_F(PageNav, CommentLines) {
  ASSERT_EQ(Lay("a<br><!--  Harbour North-->b<br>c<!--Harbour north quay --><br>d<!--Harbour Northern-->"), HTK_OK);
  ASSERT_EQ(di().num_comments, 3);
  PIXELPOS pos{};
  struct Case { const char* text; ERRORCODE want; };
  // A text matches when a comment begins with it, ignoring case and the comment's leading blanks;
  // "Harbour Northe" is found through "Harbour Northern". Each case uses HTML_START, so their
  // order doesn't matter.
  for (const Case& c : {Case{"harbour", HTK_OK}, Case{"HARBOUR NORTH", HTK_OK}, Case{"Harbour North quay", HTK_OK},
                        Case{"Harbour Northe", HTK_OK}, Case{"Pier", HTK_NO_COMMENT_MATCH}})
    EXPECT_EQ(htk_getCommentPos(page.get(), HTML_START, c.text, &pos), c.want) << c.text;
  ASSERT_EQ(htk_getCommentPos(page.get(), HTML_START, "harbour north", &pos), HTK_OK);
  EXPECT_EQ(page->current_info.active_comment_index, 0);
  EXPECT_EQ(pos.px, 13);
  EXPECT_EQ(pos.py, 18);  // top of the second line
  ASSERT_EQ(htk_getCommentPos(page.get(), HTML_DOWN, "harbour north", &pos), HTK_OK);
  EXPECT_EQ(page->current_info.active_comment_index, 1);
  // Lines are 18 high, so the third starts at 36. The comment stands after c on that line, and the
  // position is that line's, not the next one's.
  EXPECT_EQ(pos.py, 36);
  // "Harbour Northern" is no match for "Harbour North quay"; going on finds none.
  EXPECT_EQ(htk_getCommentPos(page.get(), HTML_DOWN, "Harbour North quay", &pos), HTK_NO_COMMENT_MATCH);
  // After the failed search, going up arrives at comment 1, not comment 0. Upwards the position is
  // the bottom of the line, 36 + 15 = 51, where HTML_DOWN gave its top, 36, for the same comment.
  ASSERT_EQ(htk_getCommentPos(page.get(), HTML_UP, "harbour", &pos), HTK_OK);
  EXPECT_EQ(page->current_info.active_comment_index, 1);
  EXPECT_EQ(pos.py, 51);  // bottom of its line
  EXPECT_EQ(htk_getCommentPos(page.get(), HTML_DOWN, "harbour", &pos), HTK_OK);
  EXPECT_EQ(page->current_info.active_comment_index, 2);
  // Comment 2 is the last, so there is nothing left to compare. This has its own code, apart from
  // HTK_NO_COMMENT_MATCH, which is for comments that were compared and didn't fit.
  EXPECT_EQ(htk_getCommentPos(page.get(), HTML_DOWN, "harbour", &pos), HTK_NO_NEXT_COMMENT);
}

TEST_F(PageNav, SearchAcrossALineEnd) {
  // Width 131: lines of 11 characters: "North quay" / "depth four".
  ASSERT_EQ(Lay("North quay   depth four", 131), HTK_OK);
  PIXELPOS pos{};
  // The blanks dropped at the line break are not part of the searched text, so "quay" and "dep"
  // join up. The match is split into one highlight entry per element: 4 characters from position 6
  // of the first, 3 from position 0 of the second.
  ASSERT_EQ(htk_searchString(page.get(), HTML_START, "quaydep", &pos), HTK_OK);
  ASSERT_EQ(page->current_info.num_fill, 2);
  EXPECT_EQ(page->current_info.hdetail[0].index, 0);
  EXPECT_EQ(page->current_info.hdetail[0].start_pos, 6);
  EXPECT_EQ(page->current_info.hdetail[0].num_chars, 4);
  EXPECT_EQ(page->current_info.hdetail[1].index, 1);
  EXPECT_EQ(page->current_info.hdetail[1].start_pos, 0);
  EXPECT_EQ(page->current_info.hdetail[1].num_chars, 3);
  // The position is the left and top of the element where the match starts, not of the match
  // itself, which would be at 13 + 6 * 9 = 67.
  EXPECT_EQ(pos.px, 13);
  EXPECT_EQ(pos.py, 0);
  EXPECT_EQ(htk_searchString(page.get(), HTML_START, "North Quay", &pos), HTK_NOT_FOUND);  // case counts
  // A failed search also clears the highlight entries of the one before.
  EXPECT_EQ(page->current_info.num_fill, 0);
}

TEST_F(PageNav, SearchDoesNotRetestTheMismatch) {
  ASSERT_EQ(Lay("aaab"), HTK_OK);
  PIXELPOS pos{};
  // After a mismatch the search goes on behind the mismatched character instead of stepping back.
  // For "aab" the first two characters fit, the third a does not, and only b is left, so the match
  // starting at position 1 is missed. "ab" fails at position 1, goes on at 2 and is found there.
  EXPECT_EQ(htk_searchString(page.get(), HTML_START, "aab", &pos), HTK_NOT_FOUND);
  EXPECT_EQ(htk_searchString(page.get(), HTML_START, "ab", &pos), HTK_OK);
}

TEST_F(PageNav, RepeatedSearchesFindTheNeighbours) {
  ASSERT_EQ(Lay("aXa aXa aXa"), HTK_OK);
  PIXELPOS pos{};
  // Reads the first highlight entry, which is filled only after a successful search.
  auto at = [&] { return page->current_info.hdetail[0].start_pos; };
  ASSERT_EQ(htk_searchString(page.get(), HTML_START, "aXa", &pos), HTK_OK);
  EXPECT_EQ(at(), 0);
  ASSERT_EQ(htk_searchString(page.get(), HTML_DOWN, "aXa", &pos), HTK_OK);
  EXPECT_EQ(at(), 4);
  ASSERT_EQ(htk_searchString(page.get(), HTML_DOWN, "aXa", &pos), HTK_OK);
  EXPECT_EQ(at(), 8);
  EXPECT_EQ(htk_searchString(page.get(), HTML_DOWN, "aXa", &pos), HTK_NOT_FOUND);
  // Backwards from the last match: the one before it, then the first, then none.
  ASSERT_EQ(htk_searchString(page.get(), HTML_START, "aXa", &pos), HTK_OK);
  ASSERT_EQ(htk_searchString(page.get(), HTML_DOWN, "aXa", &pos), HTK_OK);
  ASSERT_EQ(htk_searchString(page.get(), HTML_DOWN, "aXa", &pos), HTK_OK);
  ASSERT_EQ(htk_searchString(page.get(), HTML_UP, "aXa", &pos), HTK_OK);
  EXPECT_EQ(at(), 4);
  // An upward match is still described from its first character forwards: start 4, length 3.
  EXPECT_EQ(page->current_info.hdetail[0].num_chars, 3);
  ASSERT_EQ(htk_searchString(page.get(), HTML_UP, "aXa", &pos), HTK_OK);
  EXPECT_EQ(at(), 0);
  EXPECT_EQ(htk_searchString(page.get(), HTML_UP, "aXa", &pos), HTK_NOT_FOUND);
}

TEST_F(PageNav, LongMatchesHighlightTheirFirstTwenty) {
  std::string body, want;
  for (int i = 0; i < 25; ++i) {
    // Alternating tags keep neighbouring characters in separate elements, so a 25-character match
    // touches 25 elements, all on one line: 25 * 9 = 225 pixels.
    body += (i % 2 ? "<b>x</b>" : "<i>x</i>");
    want += "x";
  }
  ASSERT_EQ(Lay(body), HTK_OK);
  ASSERT_EQ(di().num_display_elements, 25);
  PIXELPOS pos{};
  ASSERT_EQ(htk_searchString(page.get(), HTML_START, want.c_str(), &pos), HTK_OK);
  // The highlight list stops at 20 entries, yet the search still compares the whole string and
  // succeeds. The last entry, 19, is element 19; elements 20 to 24 get none.
  EXPECT_EQ(page->current_info.num_fill, 20);
  EXPECT_EQ(page->current_info.hdetail[19].index, 19);
}

}  // namespace
