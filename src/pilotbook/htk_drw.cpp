// The page layout and the page drawing.

#include "pilotbook/htk_drw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/gr/gr_fonts.h"
#include "engine/gr/gr_lines.h"
#include "engine/gr/gr_shapes.h"

#include "pilotbook/htk_font.h"
#include "pilotbook/htk_image.h"
#include "pilotbook/htk_path.h"
#include "pilotbook/htk_srch.h"

namespace {

// Image sizes from a page are kept within this bound so that pen positions cannot overflow.
constexpr SINT kMaxImageSide = 0x7FFF;

// State of one layout pass in page pixels: penX is the left edge of the next element, y the top of
// the current line and lineH its height so far, lineStart the line's first element, n the next
// free slot and R the right limit.
struct LAYOUT {
  HTML_PAGE_INFO* page;
  HTML_DISPLAY_INFO* di;
  PAGE_DETAILS* d;
  SINT penX, y, lineH, lineStart, n, R;
};

// The vertical position stays 0 here, because the line's height is known only when the line ends.
// Once n reaches HTK_LAST_COUNTED it stops, and further elements overwrite that one slot without
// being counted, either in the page or in a link.
void Store(LAYOUT& L, DISPLAY_FORMAT f, SINT w, SINT h, void* text, SINT len) {
  DISPLAY_ELEMENT& e = L.di->display_elements[L.n];
  e.dformat = f;
  e.dimension = {w, h};
  e.origin = {L.penX, 0};
  e.limits = {text, len};
  if (L.n < HTK_LAST_COUNTED) {
    ++L.n;
    if (ht_isHyperLink(f) && L.di->num_hyper_links > 0) ++L.di->hyper_links[L.di->num_hyper_links - 1].no_diselem;
  }
}

// Bottom edges and alignment of the line's elements.
void FinishLine(LAYOUT& L) {
  // Elements of different heights share one bottom edge: with y 5 and lineH 15 each gets 20.
  for (SINT i = L.lineStart; i < L.n; ++i) L.di->display_elements[i].origin.py = L.y + L.lineH;
}

void AlignLine(LAYOUT& L) {
  if (L.lineStart >= L.n) return;
  DISPLAY_ELEMENT* els = L.di->display_elements;
  const DISPLAY_FORMAT align = ht_getFontAlignment(els[L.lineStart].dformat);
  if (align == HT_ALIGN_LEFT) return;
  const DISPLAY_ELEMENT& last = els[L.n - 1];
  const SINT width = last.origin.px + last.dimension.pw - els[L.lineStart].origin.px;
  const SINT free = L.d->winDim.pw - L.d->left_margin - L.d->right_margin;
  if (width >= free) return;
  const SINT shift = align == HT_ALIGN_CENTRE ? (free - width) / 2 : free - width;
  for (SINT i = L.lineStart; i < L.n; ++i) els[i].origin.px += shift;
}

// The order matters: the bottom edges need the old y, and both helpers need the old lineStart.
// nextHeight is the least height of the new line, which gives an empty line between two breaks the
// height of the last text.
void EndLine(LAYOUT& L, SINT nextHeight) {
  FinishLine(L);
  L.y += L.lineH;
  AlignLine(L);
  L.penX = L.d->left_margin;
  L.lineH = nextHeight;
  L.y += L.d->linespace;
  L.lineStart = L.n;
}

// Called for images and unbroken text, which may run past the right limit; the page width then
// grows beyond the window.
void Widen(LAYOUT& L) { L.d->max_width = std::max(L.d->max_width, L.penX + L.d->right_margin); }

// Breaks a text element of count characters (cell width cw, height h) at blanks.
void BreakText(LAYOUT& L, DISPLAY_FORMAT f, char* text, SINT count, SINT cw, SINT h) {
  if (text == nullptr || count <= 0 || cw <= 0) return;
  // Characters that a whole line holds, at least 1 even when the margins leave no room.
  const SINT full = std::max<SINT>((L.R - L.d->left_margin) / cw, 1);
  SINT pos = 0;
  while (pos < count) {
    const SINT remaining = count - pos;
    const SINT fit = (L.R - L.penX) / cw;
    if (remaining < fit) {
      Store(L, f, cw * remaining, h, text + pos, remaining);
      L.penX += cw * remaining;
      return;
    }
    // Looks backwards for the last blank that fits. With fit 10 and "Harbour entrance", p runs
    // from 9 down to 7, so "Harbour" is stored, the blank is skipped and the next line starts at
    // "entrance".
    SINT take = 0;
    for (SINT p = std::min(fit - 1, remaining - 1); p >= 1; --p)
      if (text[pos + p] == ' ') {
        take = p;
        break;
      }
    // Without a blank, a line already in use gets an empty piece and the word moves down whole.
    // EndLine then puts the pen at the left margin, where this condition holds and at least one
    // character is taken, so the loop always advances.
    if (take == 0 && (fit >= full || L.penX <= L.d->left_margin)) take = std::max<SINT>(fit - 1, 1);  // cut the word
    Store(L, f, cw * take, h, text + pos, take);
    L.penX += cw * take;
    // The element table is full, so the rest of the text is dropped.
    if (L.n >= HTK_LAST_COUNTED) return;
    EndLine(L, h);
    pos += take;
    while (pos < count && text[pos] == ' ') ++pos;
  }
}

}  // namespace

// Gives the page point at the top left of the window: 0, 0 after a layout, then the start of the
// latest htk_drawPage.
ERRORCODE htk_getCurrentPos(const HTML_PAGE_INFO* page, PIXELPOS* pos) {
  if (page == nullptr || pos == nullptr) return HTK_ERR_MISSING;
  *pos = page->displayinfo.page_details.display_origin;
  return HTK_OK;
}

ERRORCODE htk_getDimension(const HTML_PAGE_INFO* page, PIXELDIM* dim) {
  if (page == nullptr || dim == nullptr) return HTK_ERR_MISSING;
  *dim = page->displayinfo.page_details.winDim;
  return HTK_OK;
}

ERRORCODE htk_loadPage(const PIXELDIM* window, const char* fileName, HTML_PAGE_INFO* page) {
  if (window == nullptr || page == nullptr || fileName == nullptr) return HTK_ERR_MISSING;
  if (window->pw < 0 || window->ph < 0) return HTK_ERR_RANGE;
  char url[512];
  // The parser is given a URL, so a unit path is converted first.
  htk_convertToLibWWW(fileName, url, sizeof url);
  ht_parseFile(url, &page->htcontext);
  return htk_layoutPage(window, page);
}

// Clears the results of the previous layout, then walks the model once, turning each element into
// a break, a comment, a link entry, an image or text. Margins and line spacing are read from the
// page, so they must be set before the call.
ERRORCODE htk_layoutPage(const PIXELDIM* window, HTML_PAGE_INFO* page) {
  if (window == nullptr || page == nullptr) return HTK_ERR_MISSING;
  if (window->pw < 0 || window->ph < 0) return HTK_ERR_RANGE;
  HTML_DISPLAY_INFO* di = &page->displayinfo;
  PAGE_DETAILS* d = &di->page_details;
  d->winDim = *window;
  d->max_width = window->pw;
  d->max_height = window->ph;
  // -1 stands for no active entry; an index kept from the previous layout could point at a
  // different link in the new table.
  page->current_info.active_comment_index = -1;
  page->current_info.active_hlink_index = -1;
  di->num_image_elements = di->num_hyper_links = di->num_book_marks = di->num_comments = 0;
  di->num_display_elements = 0;
  d->display_origin = {0, 0};
  // With a window 300 wide and margins 20 and 5, the pen starts at 20 and R is 295.
  LAYOUT L{page, di, d, d->left_margin, d->top_margin, 0, 0, 0, window->pw - d->right_margin};
  // carried is the cell height of the latest text, passed on to the line that follows a break or a
  // wrapped image.
  SINT carried = 0, image = 0, comments = 0;
  ERRORCODE result = HTK_OK;
  HT_CONTEXT* m = &page->htcontext;
  // The parser left part of the page out (its element list or a pool was full): the page is
  // laid out as far as the model holds it. An anchor or comment that lost its text ends the
  // layout there, so that no link takes in the elements of the next one.
  bool cut = m->bCut != FALSE;
  // Links and comments are counted while the pass runs, so a pass that stops midway has to take
  // them back.
  auto fail = [&](ERRORCODE e) {
    di->num_display_elements = di->num_hyper_links = di->num_comments = 0;
    return e;
  };
  if (ht_gotoFirstElement(m) && m->tag_list.last_tag > 0) {
    do {
      const DISPLAY_FORMAT f = ht_getCurrentElement(m);
      if (!ht_isDisplayableElement(f)) {
        if (f == HT_BREAK_ELEMENT) {
          // A break before the first text has carried 0 and moves down by the line spacing only.
          EndLine(L, carried);
        } else if (f == HT_COMMENT_ELEMENT) {
          // Counted past the table's end too, so that the surplus is reported while the layout
          // goes on.
          ++comments;
          if (comments <= HTK_MAX_COMMENTS) {
            char* text = ht_getCurrentElementText(m);
            if (text == nullptr) {
              cut = true;
              break;
            }
            // The last value ties the comment to the first display element of the current line.
            di->comments[di->num_comments++] = {reinterpret_cast<UCHAR*>(text),
                                                static_cast<SINT>(ht_getCurrentElementTextLen(m)),
                                                static_cast<unsigned long>(L.lineStart)};
          } else {
            result = HTK_MANY_COMMENTS;
          }
        } else if (ht_isHyperLink(f) && (ht_getCurrentElementAttributes(m) & HT_ATTR_HREF) != 0) {
          // The entry starts at the next free element with a count of 0; Store raises the count as
          // the link's elements arrive.
          char* target = ht_getCurrentElementHLink(m);
          if (target == nullptr) {
            cut = true;
            break;
          }
          if (di->num_hyper_links < HTK_MAX_LINKS)
            di->hyper_links[di->num_hyper_links++] = {static_cast<unsigned long>(L.n), reinterpret_cast<UCHAR*>(target),
                                                      static_cast<SINT>(ht_getCurrentElementHLinkLen(m)), 0};
          else
            result = HTK_MANY_LINKS;
        }
        // In a do-while loop, continue still evaluates the condition, so this moves on to the next
        // element.
        continue;
      }
      // Preformatted text keeps its lines whole only under STANDARD_WRAP; with the other wrap type
      // it is broken like the rest.
      const BOOLEAN noBreaking = ht_isPreFormattedText(f) && htk_getWrapType() == STANDARD_WRAP;
      if (ht_isImageElement(f)) {
        if (image >= HTK_MAX_IMAGES) continue;  // images past the table are left out
        int w = -1, h = -1;
        ht_getCurrentImageDim(m, &w, &h);
        IMAGE_ELEMENT* ie = &di->image_elements[image];
        // Has to precede the size test, since it fills the picture size used when the page gives
        // neither width nor height.
        const ERRORCODE rc = htk_loadImage(m, ie);
        if (HTK_bFailed(rc)) return fail(rc);
        if (w == -1 && h == -1) {
          w = ie->image_dimension.pw;
          h = ie->image_dimension.ph;
        }
        w = std::clamp(w, 0, static_cast<int>(kMaxImageSide));
        h = std::clamp(h, 0, static_cast<int>(kMaxImageSide));
        // The line ends before the image's height is merged, so that height counts for the line
        // the image lands on.
        if (!noBreaking && L.penX + w > L.R) EndLine(L, carried);
        L.lineH = std::max(L.lineH, static_cast<SINT>(h));
        // For an image the element's text pointer holds the IMAGE_ELEMENT, which CopyImage casts
        // back.
        Store(L, f, w, h, ie, 0);
        ++image;
        L.penX += w;
        Widen(L);
        continue;
      }
      PIXELDIM dim{0, 0};
      const ERRORCODE rc = htk_getNormalTextDim(f, m, &dim);
      if (HTK_bFailed(rc)) return fail(rc);
      char* text = ht_getCurrentElementText(m);
      // An element without text is still stored, with length 0.
      const SINT count = text != nullptr ? static_cast<SINT>(ht_getCurrentElementTextLen(m)) : 0;
      carried = dim.ph;
      L.lineH = std::max(L.lineH, dim.ph);
      if (noBreaking) {
        Store(L, f, dim.pw, dim.ph, text, count);
        L.penX += dim.pw;
        Widen(L);
        continue;
      }
      // The pen can be past the limit after an image or preformatted text that overran the line.
      if (L.penX > L.R) EndLine(L, dim.ph);
      // With R 295 and the pen at 200, ten characters of 9 pixels end at 290 and fit; eleven would
      // end at 299 and go to BreakText.
      if (L.penX + dim.pw <= L.R) {
        Store(L, f, dim.pw, dim.ph, text, count);
        L.penX += dim.pw;
      } else {
        SINT cw = 1, ch = 1;
        htk_getFontWidth(f, &cw, &ch);
        BreakText(L, f, text, count, cw, dim.ph);
      }
    } while (ht_gotoNextElement(m));
  }
  // The last line has no EndLine of its own, so its bottom edges and alignment are settled here.
  FinishLine(L);
  AlignLine(L);
  d->max_height = L.y + L.lineH + d->linespace + d->bottom_margin;
  di->num_display_elements = L.n;
  // A cut page outranks a full link or comment table in the result.
  return cut ? HTK_PAGE_CUT : result;
}

// ---- Drawing ----

namespace {

constexpr SINT kTextBuffer = 480;

// Returns from the enclosing function on failure, so it fits only functions that return ERRORCODE.
// The do-while makes it a single statement, usable after an if.
#define HTK_TRY(call)                       \
  do {                                      \
    const ERRORCODE rc_ = (call);           \
    if (HTK_bFailed(rc_)) return rc_;       \
  } while (0)

// The setters pass a null d together with a null page, so the page test must come before d is
// used. The member pointer picks the colour to set.
ERRORCODE SetColour(PAGE_DETAILS* d, unsigned long PAGE_DETAILS::*field, HTML_PAGE_INFO* page, unsigned long c) {
  if (page == nullptr) return HTK_ERR_MISSING;
  d->*field = c;
  return HTK_OK;
}

struct TEXT_SETUP {
  HTK_FONT_ENTRY font;
  SINT cw, ch;
};

// Sets the whole text state on each call, because Box and Lines change the colour in between. It
// leaves the transparency attribute on, and htk_drawTextOnGc turns it off after the last piece.
ERRORCODE PrintAt(GR_CONTEXT* gc, const PAGE_DETAILS& d, const TEXT_SETUP& t, unsigned long colour, SINT x, SINT y,
                  const char* text) {
  HTK_TRY(gr_SetColor(gc, static_cast<SINT>(colour)));
  HTK_TRY(gr_SetGMode(gc, GR_MODE_COPY));
  HTK_TRY(gr_SetFontZoom(gc, t.font.zoomX, t.font.zoomY));
  HTK_TRY(gr_SetFontType(gc, t.font.font));
  HTK_TRY(gr_SetTranspAttr(gc, TRUE, static_cast<GL_COLOUR>(d.bgColor)));
  HTK_TRY(gr_SetAbsPenPos(gc, x, y));
  HTK_TRY(gr_PrintString(gc, text));
  return HTK_OK;
}

ERRORCODE Box(GR_CONTEXT* gc, unsigned long colour, SINT x, SINT y, SINT w, SINT h) {
  HTK_TRY(gr_SetColor(gc, static_cast<SINT>(colour)));
  HTK_TRY(gr_SetGMode(gc, GR_MODE_COPY));
  HTK_TRY(gr_DrawRectangle(gc, x, y, w, h));
  return HTK_OK;
}

// Links are underlined even without the underline format. Drawing y counts upwards, so y - 2 lies
// just below the element's box.
ERRORCODE Lines(GR_CONTEXT* gc, const DISPLAY_ELEMENT& e, unsigned long colour, SINT x, SINT y) {
  const bool under = ht_isUnderLine(e.dformat) || ht_isHyperLink(e.dformat);
  const bool strike = ht_isStrikeThrough(e.dformat);
  if (!under && !strike) return HTK_OK;
  HTK_TRY(gr_SetColor(gc, static_cast<SINT>(colour)));
  if (under) HTK_TRY(gr_SmartDrawLine(gc, 1, x, y - 2, x + e.dimension.pw, y - 2));
  if (strike) HTK_TRY(gr_SmartDrawLine(gc, 1, x, y + e.dimension.ph / 2, x + e.dimension.pw, y + e.dimension.ph / 2));
  return HTK_OK;
}

// The 16-bit value a page colour draws with.
U16 Resolve(GR_CONTEXT* gc, unsigned long colour) {
  // gr_SetColor changes the context, so the colour in use is put back; a colour that cannot be set
  // yields 0.
  const GL_COLOUR keep = gc->colour;
  U16 v = 0;
  if (!HTK_bFailed(gr_SetColor(gc, static_cast<SINT>(colour)))) v = static_cast<U16>(gr_GetColor(gc));
  gc->colour = keep;
  return v;
}

// Writes straight into the context's pixel memory, so the clipping to its width and height has to
// be done here.
void CopyImage(HTML_PAGE_INFO* page, const DISPLAY_ELEMENT& e, GR_CONTEXT* gc) {
  const auto* ie = static_cast<const IMAGE_ELEMENT*>(e.limits.text);
  if (ie == nullptr || ie->image == nullptr || gc->vsptr == nullptr) return;
  const PAGE_DETAILS& d = page->displayinfo.page_details;
  const SINT gw = gc->pixdim.pw, gh = gc->pixdim.ph;
  const SINT iw = ie->image_dimension.pw, ih = ie->image_dimension.ph;
  // The element's box may differ from the picture: copy no more than both hold.
  const SINT pw = std::min(e.dimension.pw, iw), ph = std::min(e.dimension.ph, ih);
  // Left and bottom edges of the box within the window, the bottom one measured up from the
  // window's lower edge.
  const SINT dx = e.origin.px - d.display_origin.px;
  const SINT db = d.display_origin.py + d.winDim.ph - e.origin.py;
  SINT skipCols = 0, toCol = dx, cols = std::min(pw, gw - dx);
  // A picture 32 wide at dx -10 skips 10 columns and draws the other 22 from column 0.
  if (dx < 0) {
    skipCols = -dx;
    toCol = 0;
    cols = std::min(pw + dx, gw);
  }
  SINT skipRows = 0, fromBottom = db, rows = std::min(ph, gh - db);
  // The box hangs below the window: at db -12 the lowest 12 picture rows are skipped and a picture
  // 32 high has 20 left.
  if (db < 0) {
    skipRows = -db;
    fromBottom = 0;
    rows = std::min(ph + db, gh);
  }
  if (cols <= 0 || rows <= 0) return;
  const U16 fg = Resolve(gc, d.fgColor), bg = Resolve(gc, d.bgColor);
  U16* px = reinterpret_cast<U16*>(gc->vsptr);
  // Row length in 16-bit pixels, two to each unit of rowsize.
  const SINT rowPixels = gc->scrdim.rowsize * 2;
  for (SINT r = 0; r < rows; ++r) {
    const SINT srcRow = ph - 1 - skipRows - r;  // picture rows run top to bottom
    const SINT dstRow = gh - 1 - (fromBottom + r);
    if (srcRow < 0 || dstRow < 0 || dstRow >= gh) continue;
    for (SINT c = 0; c < cols; ++c) {
      const UCHAR v = ie->image[srcRow * iw + skipCols + c];
      // Values 1 and 255 take the page's text and background colours; others are written as they
      // are.
      px[dstRow * rowPixels + toCol + c] = v == 1 ? fg : (v == 255 ? bg : v);
    }
  }
}

}  // namespace

ERRORCODE htk_setFgColor(HTML_PAGE_INFO* p, unsigned long c) { return SetColour(p ? &p->displayinfo.page_details : nullptr, &PAGE_DETAILS::fgColor, p, c); }
ERRORCODE htk_setBgColor(HTML_PAGE_INFO* p, unsigned long c) { return SetColour(p ? &p->displayinfo.page_details : nullptr, &PAGE_DETAILS::bgColor, p, c); }
ERRORCODE htk_setHyperLinkColor(HTML_PAGE_INFO* p, unsigned long c) { return SetColour(p ? &p->displayinfo.page_details : nullptr, &PAGE_DETAILS::hlink_dis_Color, p, c); }
ERRORCODE htk_setHighlightFgColor(HTML_PAGE_INFO* p, unsigned long c) { return SetColour(p ? &p->displayinfo.page_details : nullptr, &PAGE_DETAILS::highlight_fgColor, p, c); }
ERRORCODE htk_setHighlightBgColor(HTML_PAGE_INFO* p, unsigned long c) { return SetColour(p ? &p->displayinfo.page_details : nullptr, &PAGE_DETAILS::highlight_bgColor, p, c); }

// Draws the element in one of three ways: with a search match marked, as part of the active link,
// or plain. The first match found for the element wins over the link and ends the call. Positions
// depend on display_origin, which htk_drawPage sets.
ERRORCODE htk_drawTextOnGc(HTML_PAGE_INFO* page, SINT i, GR_CONTEXT* gc, BOOLEAN highlight) {
  if (page == nullptr || gc == nullptr) return HTK_ERR_MISSING;
  HTML_DISPLAY_INFO& di = page->displayinfo;
  if (i < 0 || i >= di.num_display_elements) return HTK_ERR_RANGE;
  const PAGE_DETAILS& d = di.page_details;
  const DISPLAY_ELEMENT& e = di.display_elements[i];
  const DISPLAY_FORMAT f = e.dformat;
  TEXT_SETUP t{};
  // The same style numbers as in htk_getFontWidth: 1 bold, 2 italic, 3 both.
  const int style = ht_isFontBold(f) && ht_isFontItalic(f) ? 3 : ht_isFontBold(f) ? 1 : ht_isFontItalic(f) ? 2 : 0;
  HTK_TRY(htk_getFont(&t.font, ht_getFontLevel(f) - 1, style));
  htk_getFontWidth(f, &t.cw, &t.ch);
  const SINT x = e.origin.px - d.display_origin.px;
  // Turns page y, counted down, into drawing y, counted up: with origin 100, window height 200 and
  // bottom edge 120 the result is 180.
  const SINT y = d.display_origin.py + d.winDim.ph - e.origin.py;
  char text[kTextBuffer + 1];
  SINT len = e.limits.text != nullptr ? std::min<SINT>(std::max<SINT>(e.limits.len, 0), kTextBuffer) : 0;
  if (len > 0) std::memcpy(text, e.limits.text, static_cast<size_t>(len));
  else {
    // An empty element is printed as one blank.
    text[0] = ' ';
    len = 1;
  }
  text[len] = '\0';
  const unsigned long normal = ht_isHyperLink(f) ? d.hlink_dis_Color : d.fgColor;
  const CURRENT_WORKING_INFO& ci = page->current_info;
  if (highlight) {
    for (SINT k = 0; k < std::min<SINT>(ci.num_fill, HTK_MAX_HIGHLIGHTS); ++k) {
      const HIGHLIGHT_DETAIL& h = ci.hdetail[k];
      if (h.index != i) continue;
      // Keeps the match inside the text: with 10 characters, start 8 and length 5 become 8 and 2.
      // Each piece is then placed by whole cells, so the match starts 72 pixels in when cells are
      // 9 wide.
      const SINT s = std::clamp<SINT>(h.start_pos, 0, len), n = std::clamp<SINT>(h.num_chars, 0, len - s);
      std::string before(text, static_cast<size_t>(s)), mid(text + s, static_cast<size_t>(n)), after(text + s + n);
      if (!before.empty()) HTK_TRY(PrintAt(gc, d, t, normal, x, y, before.c_str()));
      HTK_TRY(Box(gc, d.highlight_bgColor, x + s * t.cw, y, n * t.cw, t.ch));
      if (!mid.empty()) HTK_TRY(PrintAt(gc, d, t, d.highlight_fgColor, x + s * t.cw, y, mid.c_str()));
      if (!after.empty()) HTK_TRY(PrintAt(gc, d, t, normal, x + (s + n) * t.cw, y, after.c_str()));
      HTK_TRY(Lines(gc, e, normal, x, y));
      HTK_TRY(gr_SetTranspAttr(gc, FALSE, static_cast<GL_COLOUR>(d.bgColor)));
      return HTK_OK;
    }
    const SINT a = ci.active_hlink_index;
    if (a >= 0 && a < di.num_hyper_links) {
      const HYPER_LINK& link = di.hyper_links[a];
      const SINT first = static_cast<SINT>(link.display_element_index);
      // A link starting at element 12 with 3 elements covers 12 to 14.
      if (i >= first && i < first + link.no_diselem) {
        // The box reaches 4 pixels below the text so that it also covers the underline, which is
        // drawn over it afterwards.
        HTK_TRY(Box(gc, d.highlight_bgColor, x - 1, y - 4, e.dimension.pw + 2, e.dimension.ph + 5));
        HTK_TRY(PrintAt(gc, d, t, d.highlight_fgColor, x, y, text));
        HTK_TRY(Lines(gc, e, d.highlight_fgColor, x, y));
        HTK_TRY(gr_SetTranspAttr(gc, FALSE, static_cast<GL_COLOUR>(d.bgColor)));
        return HTK_OK;
      }
    }
  }
  HTK_TRY(PrintAt(gc, d, t, normal, x, y, text));
  HTK_TRY(Lines(gc, e, normal, x, y));
  HTK_TRY(gr_SetTranspAttr(gc, FALSE, static_cast<GL_COLOUR>(d.bgColor)));
  return HTK_OK;
}

ERRORCODE htk_drawPage(HTML_PAGE_INFO* page, GR_CONTEXT* gc, const PIXELPOS* start, const PIXELPOS* end, BOOLEAN highlight) {
  if (page == nullptr || gc == nullptr || start == nullptr) return HTK_ERR_MISSING;
  if (start->px < 0 || start->py < 0) return HTK_ERR_RANGE;
  HTML_DISPLAY_INFO& di = page->displayinfo;
  PAGE_DETAILS& d = di.page_details;
  // Must be set before any element is drawn, as text and images both take their window position
  // from it.
  d.display_origin = *start;
  HTK_TRY(Box(gc, d.bgColor, 0, 0, gc->pixdim.pw, gc->pixdim.ph));
  const SINT x0 = start->px, y0 = start->py;
  const SINT x1 = end != nullptr ? end->px : x0 + d.winDim.pw;
  const SINT y1 = end != nullptr ? end->py : y0 + d.winDim.ph;
  ERRORCODE last = HTK_OK;
  for (SINT i = 0; i < di.num_display_elements; ++i) {
    const DISPLAY_ELEMENT& e = di.display_elements[i];
    // origin.py is the bottom edge, so the top is origin.py minus the height. Elements that only
    // touch the window are still drawn.
    if (e.origin.px > x1 || e.origin.py - e.dimension.ph > y1 || e.origin.px + e.dimension.pw < x0 || e.origin.py < y0) continue;
    if (ht_isImageElement(e.dformat)) {
      CopyImage(page, e, gc);
    } else {
      last = htk_drawTextOnGc(page, i, gc, highlight);
      if (HTK_bFailed(last)) return last;
    }
  }
  return last;
}

// Takes the first title element of the model.
char* htk_getTitle(HT_CONTEXT* model) {
  if (model == nullptr) return nullptr;
  for (int i = 0; i < model->tag_list.last_tag && i < HT_MAX_ELEMENTS; ++i) {
    const HT_TAGDATA& t = model->tag_list.tag_data[i];
    if (t.tag_num != HT_TITLE_ELEMENT) continue;
    const HT_VALUE* v = t.tag_value.attrib_data.attrib_values;
    // A title element without a value gives an empty string, not null.
    const long len = v != nullptr && v->value != nullptr ? v->len : 0;
    char* out = static_cast<char*>(std::malloc(static_cast<size_t>(len) + 1));
    if (out == nullptr) return nullptr;
    if (len > 0) std::memcpy(out, v->value, static_cast<size_t>(len));
    out[len] = '\0';
    return out;
  }
  return nullptr;
}
