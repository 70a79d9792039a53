// The page layout.

#include "pilotbook/htk_drw.h"

#include <algorithm>

#include "pilotbook/htk_font.h"
#include "pilotbook/htk_image.h"
#include "pilotbook/htk_path.h"

namespace {

// Image sizes from a page are kept within this bound so that pen positions cannot overflow.
constexpr SINT kMaxImageSide = 0x7FFF;

struct LAYOUT {
  HTML_PAGE_INFO* page;
  HTML_DISPLAY_INFO* di;
  PAGE_DETAILS* d;
  SINT penX, y, lineH, lineStart, n, R;
};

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

void EndLine(LAYOUT& L, SINT nextHeight) {
  FinishLine(L);
  L.y += L.lineH;
  AlignLine(L);
  L.penX = L.d->left_margin;
  L.lineH = nextHeight;
  L.y += L.d->linespace;
  L.lineStart = L.n;
}

void Widen(LAYOUT& L) { L.d->max_width = std::max(L.d->max_width, L.penX + L.d->right_margin); }

// Breaks a text element of count characters (cell width cw, height h) at blanks.
void BreakText(LAYOUT& L, DISPLAY_FORMAT f, char* text, SINT count, SINT cw, SINT h) {
  if (text == nullptr || count <= 0 || cw <= 0) return;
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
    SINT take = 0;
    for (SINT p = std::min(fit - 1, remaining - 1); p >= 1; --p)
      if (text[pos + p] == ' ') {
        take = p;
        break;
      }
    if (take == 0 && (fit >= full || L.penX <= L.d->left_margin)) take = std::max<SINT>(fit - 1, 1);  // cut the word
    Store(L, f, cw * take, h, text + pos, take);
    L.penX += cw * take;
    if (L.n >= HTK_LAST_COUNTED) return;
    EndLine(L, h);
    pos += take;
    while (pos < count && text[pos] == ' ') ++pos;
  }
}

}  // namespace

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
  htk_convertToLibWWW(fileName, url, sizeof url);
  ht_parseFile(url, &page->htcontext);
  return htk_layoutPage(window, page);
}

ERRORCODE htk_layoutPage(const PIXELDIM* window, HTML_PAGE_INFO* page) {
  if (window == nullptr || page == nullptr) return HTK_ERR_MISSING;
  if (window->pw < 0 || window->ph < 0) return HTK_ERR_RANGE;
  HTML_DISPLAY_INFO* di = &page->displayinfo;
  PAGE_DETAILS* d = &di->page_details;
  d->winDim = *window;
  d->max_width = window->pw;
  d->max_height = window->ph;
  page->current_info.active_comment_index = -1;
  page->current_info.active_hlink_index = -1;
  di->num_image_elements = di->num_hyper_links = di->num_book_marks = di->num_comments = 0;
  di->num_display_elements = 0;
  d->display_origin = {0, 0};
  LAYOUT L{page, di, d, d->left_margin, d->top_margin, 0, 0, 0, window->pw - d->right_margin};
  SINT carried = 0, image = 0, comments = 0;
  ERRORCODE result = HTK_OK;
  HT_CONTEXT* m = &page->htcontext;
  auto fail = [&](ERRORCODE e) {
    di->num_display_elements = di->num_hyper_links = di->num_comments = 0;
    return e;
  };
  if (ht_gotoFirstElement(m) && m->tag_list.last_tag > 0) {
    do {
      const DISPLAY_FORMAT f = ht_getCurrentElement(m);
      if (!ht_isDisplayableElement(f)) {
        if (f == HT_BREAK_ELEMENT) {
          EndLine(L, carried);
        } else if (f == HT_COMMENT_ELEMENT) {
          ++comments;
          if (comments <= HTK_MAX_COMMENTS) {
            char* text = ht_getCurrentElementText(m);
            if (text == nullptr) return fail(HTK_ERR_MISSING);
            di->comments[di->num_comments++] = {reinterpret_cast<UCHAR*>(text),
                                                static_cast<SINT>(ht_getCurrentElementTextLen(m)),
                                                static_cast<unsigned long>(L.lineStart)};
          } else {
            result = HTK_MANY_COMMENTS;
          }
        } else if (ht_isHyperLink(f) && (ht_getCurrentElementAttributes(m) & HT_ATTR_HREF) != 0) {
          char* target = ht_getCurrentElementHLink(m);
          if (target == nullptr) return fail(HTK_ERR_MISSING);
          if (di->num_hyper_links < HTK_MAX_LINKS)
            di->hyper_links[di->num_hyper_links++] = {static_cast<unsigned long>(L.n), reinterpret_cast<UCHAR*>(target),
                                                      static_cast<SINT>(ht_getCurrentElementHLinkLen(m)), 0};
          else
            result = HTK_MANY_LINKS;
        }
        continue;
      }
      const BOOLEAN noBreaking = ht_isPreFormattedText(f) && htk_getWrapType() == STANDARD_WRAP;
      if (ht_isImageElement(f)) {
        if (image >= HTK_MAX_IMAGES) continue;  // images past the table are left out
        int w = -1, h = -1;
        ht_getCurrentImageDim(m, &w, &h);
        IMAGE_ELEMENT* ie = &di->image_elements[image];
        const ERRORCODE rc = htk_loadImage(m, ie);
        if (HTK_bFailed(rc)) return fail(rc);
        if (w == -1 && h == -1) {
          w = ie->image_dimension.pw;
          h = ie->image_dimension.ph;
        }
        w = std::clamp(w, 0, static_cast<int>(kMaxImageSide));
        h = std::clamp(h, 0, static_cast<int>(kMaxImageSide));
        if (!noBreaking && L.penX + w > L.R) EndLine(L, carried);
        L.lineH = std::max(L.lineH, static_cast<SINT>(h));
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
      const SINT count = text != nullptr ? static_cast<SINT>(ht_getCurrentElementTextLen(m)) : 0;
      carried = dim.ph;
      L.lineH = std::max(L.lineH, dim.ph);
      if (noBreaking) {
        Store(L, f, dim.pw, dim.ph, text, count);
        L.penX += dim.pw;
        Widen(L);
        continue;
      }
      if (L.penX > L.R) EndLine(L, dim.ph);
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
  FinishLine(L);
  AlignLine(L);
  d->max_height = L.y + L.lineH + d->linespace + d->bottom_margin;
  di->num_display_elements = L.n;
  return result;
}
