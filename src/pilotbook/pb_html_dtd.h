// The pilot-book browser's numbering of HTML elements and, per element, of their attributes.
// The page model (htmlr) receives start tags as an element number with present[] and value[]
// arrays indexed by these attribute numbers. Names compare without regard to letter case.
#pragma once

#include <cstddef>

#include "base/types.h"

// Element numbers (alphabetical).
enum PB_HTML_ELEMENT : S32 {
  HTML_A, HTML_ABBR, HTML_ACRONYM, HTML_ADDRESS, HTML_APPLET, HTML_AREA, HTML_B, HTML_BASE,
  HTML_BASEFONT, HTML_BDO, HTML_BIG, HTML_BLOCKQUOTE, HTML_BODY, HTML_BR, HTML_BUTTON,
  HTML_CAPTION, HTML_CENTER, HTML_CITE, HTML_CODE, HTML_COL, HTML_COLGROUP, HTML_DD, HTML_DEL,
  HTML_DFN, HTML_DIR, HTML_DIV, HTML_DL, HTML_DT, HTML_EM, HTML_FIELDSET, HTML_FONT, HTML_FORM,
  HTML_FRAME, HTML_FRAMESET, HTML_H1, HTML_H2, HTML_H3, HTML_H4, HTML_H5, HTML_H6, HTML_HEAD,
  HTML_HR, HTML_HTML, HTML_I, HTML_IFRAME, HTML_IMG, HTML_INPUT, HTML_INS, HTML_ISINDEX,
  HTML_KBD, HTML_LABEL, HTML_LEGEND, HTML_LI, HTML_LINK, HTML_MAP, HTML_MENU, HTML_META,
  HTML_NOFRAMES, HTML_NOSCRIPT, HTML_OBJECT, HTML_OL, HTML_OPTGROUP, HTML_OPTION, HTML_P,
  HTML_PARAM, HTML_PRE, HTML_Q, HTML_S, HTML_SAMP, HTML_SCRIPT, HTML_SELECT, HTML_SMALL,
  HTML_SPAN, HTML_STRIKE, HTML_STRONG, HTML_STYLE, HTML_SUB, HTML_SUP, HTML_TABLE, HTML_TBODY,
  HTML_TD, HTML_TEXTAREA, HTML_TFOOT, HTML_TH, HTML_THEAD, HTML_TITLE, HTML_TR, HTML_TT, HTML_U,
  HTML_UL, HTML_VAR,
  HTML_ELEMENTS
};

// Attribute numbers the page model reads.
enum : S32 {
  HTML_A_HREF = 5,
  HTML_A_NAME = 8,
  HTML_FONT_SIZE = 6,
  HTML_P_ALIGN = 0,
  HTML_IMG_ALT = 1,
  HTML_IMG_HEIGHT = 5,
  HTML_IMG_SRC = 11,
  HTML_IMG_WIDTH = 16,
};

// The largest attribute count of any element (present[] and value[] never need more).
constexpr S32 PB_HTML_MAX_ATTRIBUTES = 24;

// Element number of a tag name, -1 when unknown.
S32 PB_HTML_DTD_s32Element(const char* name);
// Name of an element number (upper case), null when out of range.
const char* PB_HTML_DTD_pcElementName(S32 element);
// Number of attributes of an element (0 when out of range).
S32 PB_HTML_DTD_s32AttributeCount(S32 element);
// Attribute number of a name within an element, -1 when unknown.
S32 PB_HTML_DTD_s32Attribute(S32 element, const char* name);
// An element that never has content or an end tag (BR, IMG, HR, META, LINK, INPUT, AREA, BASE,
// COL, PARAM).
BOOLEAN PB_HTML_DTD_bIsEmpty(S32 element);
