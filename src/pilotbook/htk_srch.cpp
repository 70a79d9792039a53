// Navigation inside a laid-out page.

#include "pilotbook/htk_srch.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pilotbook/htk_font.h"

namespace {

// outSize must be at least 1, because outSize - 1 would wrap at 0. A null text or a length below 1
// gives an empty string, and longer text is cut to leave room for the terminator.
void CopyBounded(UCHAR* out, size_t outSize, const UCHAR* text, SINT len) {
  size_t n = text != nullptr && len > 0 ? static_cast<size_t>(len) : 0;
  if (n > outSize - 1) n = outSize - 1;
  if (n > 0) std::memcpy(out, text, n);
  out[n] = '\0';
}

// A comment matches when, without its leading and trailing blanks, it starts with text
// (letter case aside).
bool CommentMatches(const HTK_COMMENT& c, const char* text) {
  char cut[HTK_COMMENT_TEXT];
  CopyBounded(reinterpret_cast<UCHAR*>(cut), sizeof cut, c.comment, c.len);
  const char* b = cut;
  while (*b == ' ') ++b;
  size_t n = std::strlen(b);
  while (n > 0 && b[n - 1] == ' ') --n;
  const size_t want = std::strlen(text);
  // An empty search text has want 0 and so matches every comment.
  return n >= want && strncasecmp(b, text, want) == 0;
}

// For an image, limits.text points to an IMAGE_ELEMENT, so images must be sorted out before the
// pointer is read as characters.
bool Searchable(const DISPLAY_ELEMENT& e) {
  return !ht_isImageElement(e.dformat) && e.limits.text != nullptr && e.limits.len > 0;
}

}  // namespace

ERRORCODE htk_activateHyperLink(HTML_PAGE_INFO* page, SINT direction, HYPER_LINK_INFO* info) {
  if (page == nullptr || info == nullptr) return HTK_ERR_MISSING;
  if (direction < HTML_START || direction > HTML_END) return HTK_ERR_RANGE;
  const HTML_DISPLAY_INFO& di = page->displayinfo;
  // A reference into the page: the step taken here is where the next call continues.
  SINT& a = page->current_info.active_hlink_index;
  const SINT n = di.num_hyper_links;
  // With no links on the page the call succeeds but info is left as the caller handed it in.
  if (n <= 0) {
    a = -1;
    return HTK_OK;
  }
  switch (direction) {
    case HTML_START: a = 0; break;
    case HTML_END: a = n - 1; break;
    case HTML_DOWN:
      // At the last link the index stays put, so the active link remains active.
      if (a >= n - 1) return HTK_NO_NEXT_LINK;
      a = a < -1 ? 0 : a + 1;
      break;
    default:
      // Covers both the first link (0) and no active link (-1).
      if (a < 1) return HTK_NO_PREV_LINK;
      // The upper bound catches an index beyond the list: with 3 links and an index of 9, the
      // result is link 2.
      a = std::min(a - 1, n - 1);
      break;
  }
  const HYPER_LINK& link = di.hyper_links[a];
  CopyBounded(info->hyper_link, sizeof info->hyper_link, link.link, link.len);
  // Keeps the index inside the display array whatever the link record holds.
  const unsigned long i = std::min<unsigned long>(link.display_element_index, HTK_MAX_DISPLAY - 1);
  const DISPLAY_ELEMENT& e = di.display_elements[i];
  info->pos = {e.origin.px - 3, e.origin.py - e.dimension.ph};
  return HTK_OK;
}

ERRORCODE htk_deactivateHyperLink(HTML_PAGE_INFO* page) {
  if (page == nullptr) return HTK_ERR_MISSING;
  page->current_info.active_hlink_index = -1;
  return HTK_OK;
}

// Turns the window position into page coordinates, then tests the rectangle of each display
// element a link covers. The first link that contains the point wins.
ERRORCODE htk_getHyperLinkAtPos(const HTML_PAGE_INFO* page, const PIXELPOS* pos, UCHAR* text) {
  if (page == nullptr || pos == nullptr || text == nullptr) return HTK_ERR_MISSING;
  if (pos->px < 0 || pos->py < 0) return HTK_ERR_RANGE;
  const HTML_DISPLAY_INFO& di = page->displayinfo;
  const PAGE_DETAILS& d = di.page_details;
  const SINT x = pos->px + d.display_origin.px;
  // Page y grows downwards while pos counts up from the window's bottom edge. With a display
  // origin of 100, a window height of 400 and pos->py 50, y is 450.
  const SINT y = d.display_origin.py + d.winDim.ph - pos->py;
  for (SINT l = 0; l < di.num_hyper_links; ++l) {
    const HYPER_LINK& link = di.hyper_links[l];
    for (SINT k = 0; k < link.no_diselem; ++k) {
      // A link covers no_diselem consecutive display elements, for instance when its text is
      // spread over several lines.
      const unsigned long i = link.display_element_index + static_cast<unsigned long>(k);
      if (i >= static_cast<unsigned long>(di.num_display_elements)) break;
      const DISPLAY_ELEMENT& e = di.display_elements[i];
      // origin.py is the bottom edge, so the element reaches from origin.py - ph down to
      // origin.py, with all four edges included.
      if (x >= e.origin.px && x <= e.origin.px + e.dimension.pw && y >= e.origin.py - e.dimension.ph && y <= e.origin.py) {
        CopyBounded(text, HTK_LINK_TEXT, link.link, link.len);
        return HTK_OK;
      }
    }
  }
  return HTK_NO_LINK_THERE;
}

// HTML_START looks from the first comment, HTML_DOWN after the active one and HTML_UP before it. A
// match becomes the active comment, so repeated calls step through the matches. HTML_END is
// refused as out of range.
ERRORCODE htk_getCommentPos(HTML_PAGE_INFO* page, SINT direction, const char* text, PIXELPOS* pos) {
  if (page == nullptr || text == nullptr || pos == nullptr) return HTK_ERR_MISSING;
  if (direction < HTML_START || direction > HTML_DOWN) return HTK_ERR_RANGE;
  *pos = {0, 0};
  const HTML_DISPLAY_INFO& di = page->displayinfo;
  SINT& a = page->current_info.active_comment_index;
  const SINT c = di.num_comments;
  // Finds the display element a comment belongs to, with the index held inside the array.
  auto lineOf = [&](SINT k) -> const DISPLAY_ELEMENT& {
    const unsigned long i = std::min<unsigned long>(di.comments[k].display_element_index, HTK_MAX_DISPLAY - 1);
    return di.display_elements[i];
  };
  if (direction == HTML_START || direction == HTML_DOWN) {
    SINT from = 0;
    if (direction == HTML_DOWN) {
      if (c == 0) return HTK_NO_COMMENT_MATCH;
      if (a == c - 1) return HTK_NO_NEXT_COMMENT;
      a = a + 1;
      from = std::max<SINT>(a, 0);
    }
    for (SINT k = from; k < c; ++k)
      if (CommentMatches(di.comments[k], text)) {
        *pos = {lineOf(k).origin.px, lineOf(k).origin.py - lineOf(k).dimension.ph};
        a = k;
        return HTK_OK;
      }
    return HTK_NO_COMMENT_MATCH;
  }
  if (c == 0) return HTK_NO_COMMENT_MATCH;
  if (a == 0 || a == -1) return HTK_NO_PREV_COMMENT;
  if (a < -1) return HTK_NO_COMMENT_MATCH;
  a = std::min(a - 1, c - 1);
  for (SINT k = a; k >= 0; --k)
    if (CommentMatches(di.comments[k], text)) {
      *pos = {lineOf(k).origin.px, lineOf(k).origin.py};
      a = k;
      return HTK_OK;
    }
  return HTK_NO_COMMENT_MATCH;
}

// num_fill at 0 marks every hdetail entry as unused.
ERRORCODE htk_initHighlightSearchDetails(HTML_PAGE_INFO* page) {
  if (page == nullptr) return HTK_ERR_MISSING;
  std::memset(page->current_info.hdetail, 0, sizeof page->current_info.hdetail);
  page->current_info.num_fill = 0;
  return HTK_OK;
}

// Forward searches begin at element 0, character 0. The up_index of -1 makes a backward search
// find nothing until a forward one has succeeded.
ERRORCODE htk_initCurrentSearchPosDetail(HTML_PAGE_INFO* page) {
  if (page == nullptr) return HTK_ERR_MISSING;
  page->current_info.cur_pos = {0, -1, 0, 0};
  return HTK_OK;
}

// Walks the characters of the searchable elements one by one and collects one highlight entry for
// each element the match touches. A match sets the highlight, the position to show and the places
// from which both directions continue.
ERRORCODE htk_searchString(HTML_PAGE_INFO* page, SINT direction, const char* text, PIXELPOS* pos) {
  if (page == nullptr || text == nullptr || pos == nullptr) return HTK_ERR_MISSING;
  if (direction < HTML_START || direction > HTML_DOWN) return HTK_ERR_RANGE;
  CURRENT_WORKING_INFO& ci = page->current_info;
  const HTML_DISPLAY_INFO& di = page->displayinfo;
  const SINT n = std::min<SINT>(di.num_display_elements, HTK_MAX_DISPLAY);
  // Bounds the search text to HTK_COMMENT_TEXT characters.
  const SINT L = static_cast<SINT>(strnlen(text, HTK_COMMENT_TEXT));
  if (direction == HTML_START) htk_initCurrentSearchPosDetail(page);
  // The old highlight goes before the search, so a search without a hit leaves none. cur_pos
  // changes only on a hit, apart from the HTML_START reset.
  htk_initHighlightSearchDetails(page);
  if (L == 0) return HTK_NOT_FOUND;
  std::vector<HIGHLIGHT_DETAIL> entries;
  // k counts the characters matched so far. It carries over from one element to the next, so a
  // match may run across elements.
  SINT k = 0;
  auto chars = [&](SINT i) { return static_cast<const char*>(di.display_elements[i].limits.text); };
  auto visit = [&](SINT i, SINT p, bool forward) -> bool {
    // Backwards the text is compared from its last character to its first.
    const char want = forward ? text[k] : text[L - 1 - k];
    if (chars(i)[p] != want) {
      k = 0;
      entries.clear();
      return false;
    }
    if (k == 0 || entries.back().index != i) entries.push_back({i, p, 1});
    else {
      ++entries.back().num_chars;
      // Going backwards each further character lies to the left, so the start moves with it.
      if (!forward) entries.back().start_pos = p;
    }
    return ++k == L;
  };
  bool found = false;
  if (direction != HTML_UP) {
    for (SINT i = std::max<SINT>(ci.cur_pos.down_index, 0); i < n && !found; ++i) {
      if (!Searchable(di.display_elements[i])) continue;
      // Only the element where the last search stopped is entered part way; later ones are read
      // from character 0.
      const SINT from = i == ci.cur_pos.down_index ? std::max<SINT>(ci.cur_pos.down_pos, 0) : 0;
      for (SINT p = from; p < di.display_elements[i].limits.len && !found; ++p) found = visit(i, p, true);
    }
  } else if (ci.cur_pos.up_index >= 0) {
    for (SINT i = std::min(ci.cur_pos.up_index, n - 1); i >= 0 && !found; --i) {
      if (!Searchable(di.display_elements[i])) continue;
      const SINT len = di.display_elements[i].limits.len;
      const SINT from = i == ci.cur_pos.up_index ? std::min(ci.cur_pos.up_pos, len - 1) : len - 1;
      for (SINT p = from; p >= 0 && !found; --p) found = visit(i, p, false);
    }
    // A backward match collects its elements last to first; reversing restores page order, on
    // which first and last below depend.
    if (found) std::reverse(entries.begin(), entries.end());
  }
  if (!found) return HTK_NOT_FOUND;
  // The highlight holds the match's first 20 elements.
  ci.num_fill = std::min<SINT>(static_cast<SINT>(entries.size()), HTK_MAX_HIGHLIGHTS);
  for (SINT e = 0; e < ci.num_fill; ++e) ci.hdetail[e] = entries[e];
  const HIGHLIGHT_DETAIL& first = entries.front();
  const HIGHLIGHT_DETAIL& last = entries.back();
  ci.cur_pos.down_index = first.index;
  // One past the start, not past the end, so overlapping matches are found: "aa" in "aaa" is hit
  // at 0 and then at 1.
  ci.cur_pos.down_pos = first.start_pos + 1;
  // Backwards: before the match's last character.
  SINT upIndex = last.index, upPos = last.start_pos + last.num_chars - 2;
  // If the last element holds only its first character, upPos is 0 + 1 - 2 = -1. Stepping back to
  // a searchable element of length 5 makes it 4, that element's last character.
  while (upPos < 0 && upIndex >= 0) {
    --upIndex;
    while (upIndex >= 0 && !Searchable(di.display_elements[upIndex])) --upIndex;
    if (upIndex >= 0) upPos += di.display_elements[upIndex].limits.len;
  }
  ci.cur_pos.up_index = upIndex;
  // If no earlier character exists, up_index ends at -1 and the next backward search reports
  // nothing found.
  ci.cur_pos.up_pos = upIndex >= 0 ? upPos : 0;
  SINT cw = 0, ch = 0;
  const DISPLAY_ELEMENT& e = di.display_elements[first.index];
  // The position is the top of the text in the match's first element, measured by the font's
  // height.
  htk_getFontWidth(e.dformat, &cw, &ch);
  *pos = {e.origin.px, e.origin.py - ch};
  return HTK_OK;
}
