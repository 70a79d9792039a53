// The pilot-book browser's numbering of HTML elements and attributes.

#include "pilotbook/pb_html_dtd.h"

#include <strings.h>

namespace {

// Attribute lists, alphabetical; every element's list is its own numbering.
const char* const s_apcCore[] = {"CLASS", "DIR", "ID", "LANG", "STYLE", "TITLE"};
// The position in a list is the attribute number, so HREF is 5 and NAME is 8, matching HTML_A_HREF
// and HTML_A_NAME, and bits 0x20 and 0x100 of the model's mask. A name inserted before them shifts
// these numbers, and the constants must follow.
const char* const s_apcA[] = {"ACCESSKEY", "CHARSET", "CLASS", "COORDS", "DIR", "HREF",
                              "HREFLANG", "ID", "NAME", "REL", "REV", "SHAPE", "STYLE",
                              "TABINDEX", "TARGET", "TITLE", "TYPE"};
// SIZE must stay at position 6, the value of HTML_FONT_SIZE.
const char* const s_apcFont[] = {"CLASS", "COLOR", "DIR", "FACE", "ID", "LANG", "SIZE", "STYLE", "TITLE"};
// ALIGN must stay first, as HTML_P_ALIGN is 0.
const char* const s_apcP[] = {"ALIGN", "CLASS", "DIR", "ID", "LANG", "STYLE", "TITLE"};
// Four positions are fixed by constants in the header: ALT 1, HEIGHT 5, SRC 11 and WIDTH 16.
const char* const s_apcImg[] = {"ALIGN", "ALT", "BORDER", "CLASS", "DIR", "HEIGHT", "HSPACE",
                                "ID", "ISMAP", "LANG", "LONGDESC", "SRC", "STYLE", "TITLE",
                                "USEMAP", "VSPACE", "WIDTH"};
// Holds the same names in the same order as the P list, so ALIGN is number 0 for headings, DIV,
// CAPTION and LEGEND as well.
const char* const s_apcAligned[] = {"ALIGN", "CLASS", "DIR", "ID", "LANG", "STYLE", "TITLE"};
// CLEAR is number 0 and CLASS number 1. The attribute lookup scans from the front, so it does not
// depend on sorted names.
const char* const s_apcBr[] = {"CLEAR", "CLASS", "ID", "STYLE", "TITLE"};
const char* const s_apcHr[] = {"ALIGN", "CLASS", "DIR", "ID", "LANG", "NOSHADE", "SIZE", "STYLE", "TITLE", "WIDTH"};
const char* const s_apcMeta[] = {"CONTENT", "DIR", "HTTP-EQUIV", "LANG", "NAME", "SCHEME"};
// HREF is number 3 here but 5 for A, so an attribute number means nothing without its element.
const char* const s_apcLink[] = {"CHARSET", "CLASS", "DIR", "HREF", "HREFLANG", "ID", "LANG",
                                 "MEDIA", "REL", "REV", "STYLE", "TARGET", "TITLE", "TYPE"};
const char* const s_apcBase[] = {"HREF", "TARGET"};
const char* const s_apcBody[] = {"ALINK", "BACKGROUND", "BGCOLOR", "CLASS", "DIR", "ID", "LANG",
                                 "LINK", "STYLE", "TEXT", "TITLE", "VLINK"};
const char* const s_apcCell[] = {"ABBR", "ALIGN", "AXIS", "BGCOLOR", "CHAR", "CHAROFF", "CLASS",
                                 "COLSPAN", "DIR", "HEADERS", "HEIGHT", "ID", "LANG", "NOWRAP",
                                 "ROWSPAN", "SCOPE", "STYLE", "TITLE", "VALIGN", "WIDTH"};
const char* const s_apcTable[] = {"ALIGN", "BGCOLOR", "BORDER", "CELLPADDING", "CELLSPACING",
                                  "CLASS", "DIR", "FRAME", "ID", "LANG", "RULES", "STYLE",
                                  "SUMMARY", "TITLE", "WIDTH"};
// The longest list, with 22 names. PB_HTML_MAX_ATTRIBUTES is 24, and the start tag handler drops
// attributes numbered 24 or higher, so a list that outgrows it needs a larger constant.
const char* const s_apcInput[] = {"ACCEPT", "ACCESSKEY", "ALIGN", "ALT", "CHECKED", "CLASS",
                                  "DIR", "DISABLED", "ID", "ISMAP", "LANG", "MAXLENGTH", "NAME",
                                  "READONLY", "SIZE", "SRC", "STYLE", "TABINDEX", "TITLE", "TYPE",
                                  "USEMAP", "VALUE"};
const char* const s_apcArea[] = {"ACCESSKEY", "ALT", "CLASS", "COORDS", "DIR", "HREF", "ID",
                                 "LANG", "NOHREF", "SHAPE", "STYLE", "TABINDEX", "TARGET", "TITLE"};
// Shared by COL, which is empty, and COLGROUP, which has content and an end tag.
const char* const s_apcCol[] = {"ALIGN", "CHAR", "CHAROFF", "CLASS", "DIR", "ID", "LANG", "SPAN", "STYLE", "TITLE", "VALIGN", "WIDTH"};
const char* const s_apcParam[] = {"ID", "NAME", "TYPE", "VALUE", "VALUETYPE"};
// An array needs at least one entry, so this one holds a null. PB_NONE pairs it with count 0,
// which keeps the null from reaching strcasecmp.
const char* const s_apcNone[] = {nullptr};

// The lists have no end marker, so the count must travel with the pointer.
struct ELEMENT_ENTRY {
  const char* pcName;
  const char* const* ppcAttributes;
  S32 s32Attributes;
  BOOLEAN bEmpty;
};

// Fills two fields of a row, the pointer and the count. It needs the array itself: given a plain
// pointer, sizeof would yield a wrong count.
#define PB_LIST(list) list, static_cast<S32>(sizeof(list) / sizeof(list[0]))
#define PB_NONE s_apcNone, 0

// The row index is the element number, so rows must follow the order of PB_HTML_ELEMENT. They must
// also stay sorted by name, as the lookup is a binary search. A new element therefore goes to the
// same alphabetical place in both; a row too few would leave a null name at the end for the search
// to run into.
const ELEMENT_ENTRY s_asElements[HTML_ELEMENTS] = {
    {"A", PB_LIST(s_apcA), FALSE},           {"ABBR", PB_LIST(s_apcCore), FALSE},
    {"ACRONYM", PB_LIST(s_apcCore), FALSE},  {"ADDRESS", PB_LIST(s_apcCore), FALSE},
    {"APPLET", PB_LIST(s_apcCore), FALSE},   {"AREA", PB_LIST(s_apcArea), TRUE},
    {"B", PB_LIST(s_apcCore), FALSE},        {"BASE", PB_LIST(s_apcBase), TRUE},
    {"BASEFONT", PB_LIST(s_apcFont), FALSE}, {"BDO", PB_LIST(s_apcCore), FALSE},
    {"BIG", PB_LIST(s_apcCore), FALSE},      {"BLOCKQUOTE", PB_LIST(s_apcCore), FALSE},
    {"BODY", PB_LIST(s_apcBody), FALSE},     {"BR", PB_LIST(s_apcBr), TRUE},
    {"BUTTON", PB_LIST(s_apcCore), FALSE},   {"CAPTION", PB_LIST(s_apcAligned), FALSE},
    {"CENTER", PB_LIST(s_apcCore), FALSE},   {"CITE", PB_LIST(s_apcCore), FALSE},
    {"CODE", PB_LIST(s_apcCore), FALSE},     {"COL", PB_LIST(s_apcCol), TRUE},
    {"COLGROUP", PB_LIST(s_apcCol), FALSE},  {"DD", PB_LIST(s_apcCore), FALSE},
    {"DEL", PB_LIST(s_apcCore), FALSE},      {"DFN", PB_LIST(s_apcCore), FALSE},
    {"DIR", PB_LIST(s_apcCore), FALSE},      {"DIV", PB_LIST(s_apcAligned), FALSE},
    {"DL", PB_LIST(s_apcCore), FALSE},       {"DT", PB_LIST(s_apcCore), FALSE},
    {"EM", PB_LIST(s_apcCore), FALSE},       {"FIELDSET", PB_LIST(s_apcCore), FALSE},
    {"FONT", PB_LIST(s_apcFont), FALSE},     {"FORM", PB_LIST(s_apcCore), FALSE},
    {"FRAME", PB_LIST(s_apcCore), FALSE},    {"FRAMESET", PB_LIST(s_apcCore), FALSE},
    {"H1", PB_LIST(s_apcAligned), FALSE},    {"H2", PB_LIST(s_apcAligned), FALSE},
    {"H3", PB_LIST(s_apcAligned), FALSE},    {"H4", PB_LIST(s_apcAligned), FALSE},
    {"H5", PB_LIST(s_apcAligned), FALSE},    {"H6", PB_LIST(s_apcAligned), FALSE},
    {"HEAD", PB_LIST(s_apcCore), FALSE},     {"HR", PB_LIST(s_apcHr), TRUE},
    {"HTML", PB_LIST(s_apcCore), FALSE},     {"I", PB_LIST(s_apcCore), FALSE},
    {"IFRAME", PB_LIST(s_apcCore), FALSE},   {"IMG", PB_LIST(s_apcImg), TRUE},
    {"INPUT", PB_LIST(s_apcInput), TRUE},    {"INS", PB_LIST(s_apcCore), FALSE},
    {"ISINDEX", PB_LIST(s_apcCore), FALSE},  {"KBD", PB_LIST(s_apcCore), FALSE},
    {"LABEL", PB_LIST(s_apcCore), FALSE},    {"LEGEND", PB_LIST(s_apcAligned), FALSE},
    {"LI", PB_LIST(s_apcCore), FALSE},       {"LINK", PB_LIST(s_apcLink), TRUE},
    {"MAP", PB_LIST(s_apcCore), FALSE},      {"MENU", PB_LIST(s_apcCore), FALSE},
    {"META", PB_LIST(s_apcMeta), TRUE},      {"NOFRAMES", PB_LIST(s_apcCore), FALSE},
    {"NOSCRIPT", PB_LIST(s_apcCore), FALSE}, {"OBJECT", PB_LIST(s_apcCore), FALSE},
    {"OL", PB_LIST(s_apcCore), FALSE},       {"OPTGROUP", PB_LIST(s_apcCore), FALSE},
    {"OPTION", PB_LIST(s_apcCore), FALSE},   {"P", PB_LIST(s_apcP), FALSE},
    {"PARAM", PB_LIST(s_apcParam), TRUE},    {"PRE", PB_LIST(s_apcCore), FALSE},
    {"Q", PB_LIST(s_apcCore), FALSE},        {"S", PB_LIST(s_apcCore), FALSE},
    {"SAMP", PB_LIST(s_apcCore), FALSE},     {"SCRIPT", PB_NONE, FALSE},
    {"SELECT", PB_LIST(s_apcCore), FALSE},   {"SMALL", PB_LIST(s_apcCore), FALSE},
    {"SPAN", PB_LIST(s_apcCore), FALSE},     {"STRIKE", PB_LIST(s_apcCore), FALSE},
    {"STRONG", PB_LIST(s_apcCore), FALSE},   {"STYLE", PB_NONE, FALSE},
    {"SUB", PB_LIST(s_apcCore), FALSE},      {"SUP", PB_LIST(s_apcCore), FALSE},
    {"TABLE", PB_LIST(s_apcTable), FALSE},   {"TBODY", PB_LIST(s_apcCore), FALSE},
    {"TD", PB_LIST(s_apcCell), FALSE},       {"TEXTAREA", PB_LIST(s_apcCore), FALSE},
    {"TFOOT", PB_LIST(s_apcCore), FALSE},    {"TH", PB_LIST(s_apcCell), FALSE},
    {"THEAD", PB_LIST(s_apcCore), FALSE},    {"TITLE", PB_LIST(s_apcCore), FALSE},
    {"TR", PB_LIST(s_apcCore), FALSE},       {"TT", PB_LIST(s_apcCore), FALSE},
    {"U", PB_LIST(s_apcCore), FALSE},        {"UL", PB_LIST(s_apcCore), FALSE},
    {"VAR", PB_LIST(s_apcCore), FALSE},
};

}  // namespace

// Binary search over 91 rows, at most 7 comparisons. For "br" it probes IMG (45), DEL (22), BIG
// (10), CENTER (16) and then BR, and returns 13.
S32 PB_HTML_DTD_s32Element(const char* name) {
  if (name == nullptr) return -1;
  S32 lo = 0, hi = HTML_ELEMENTS - 1;
  while (lo <= hi) {
    const S32 mid = (lo + hi) / 2;
    const int c = strcasecmp(name, s_asElements[mid].pcName);
    if (c == 0) return mid;
    if (c < 0) hi = mid - 1; else lo = mid + 1;
  }
  // The range has become empty, so the name is not in the table. The reader's tag handlers ignore
  // such tags.
  return -1;
}

// The name returned is a string literal of the table, so the caller must not free it.
const char* PB_HTML_DTD_pcElementName(S32 element) {
  return element >= 0 && element < HTML_ELEMENTS ? s_asElements[element].pcName : nullptr;
}

// Valid attribute numbers of the element run from 0 to this count - 1; SCRIPT and STYLE give 0.
S32 PB_HTML_DTD_s32AttributeCount(S32 element) {
  return element >= 0 && element < HTML_ELEMENTS ? s_asElements[element].s32Attributes : 0;
}

// A linear scan is enough for such short lists. "href" gives 5 for HTML_A and -1 for HTML_P, whose
// list lacks it.
S32 PB_HTML_DTD_s32Attribute(S32 element, const char* name) {
  if (name == nullptr || element < 0 || element >= HTML_ELEMENTS) return -1;
  // Bound only after the range check above, since element is used directly as the row index.
  const ELEMENT_ENTRY& e = s_asElements[element];
  for (S32 i = 0; i < e.s32Attributes; ++i)
    if (strcasecmp(name, e.ppcAttributes[i]) == 0) return i;
  return -1;
}

// The reader's end tag handler relies on this flag: an element marked TRUE never gets an
// endElement call, so the flag must stay FALSE for elements with content.
BOOLEAN PB_HTML_DTD_bIsEmpty(S32 element) {
  return element >= 0 && element < HTML_ELEMENTS ? s_asElements[element].bEmpty : FALSE;
}
