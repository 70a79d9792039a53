// The page model: one pilot-book page as a flat list of elements (text runs, line breaks,
// anchors, images, comments, the title), each with a 32-bit format word. The parser's
// callbacks fill it; the ht_ queries walk it.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "pilotbook/ht_stack.h"

typedef U32 DISPLAY_FORMAT;

constexpr DISPLAY_FORMAT HT_LEVEL_MASK = 0xFF;
constexpr DISPLAY_FORMAT HT_COMMENT = 0x40000;
constexpr DISPLAY_FORMAT HT_STRIKE = 0x80000;
constexpr DISPLAY_FORMAT HT_PRE = 0x100000;
constexpr DISPLAY_FORMAT HT_NOT_DISPLAYABLE = 0x200000;
constexpr DISPLAY_FORMAT HT_LINE_BREAK = 0x400000;
constexpr DISPLAY_FORMAT HT_IMAGE = 0x800000;
constexpr DISPLAY_FORMAT HT_BOOKMARK = 0x1000000;
constexpr DISPLAY_FORMAT HT_HYPERLINK = 0x2000000;
constexpr DISPLAY_FORMAT HT_TITLE = 0x4000000;
constexpr DISPLAY_FORMAT HT_UNDERLINE = 0x8000000;
constexpr DISPLAY_FORMAT HT_ITALIC = 0x10000000;
constexpr DISPLAY_FORMAT HT_BOLD = 0x20000000;
constexpr DISPLAY_FORMAT HT_ALIGN_MASK = 0xC0000000;
constexpr DISPLAY_FORMAT HT_ALIGN_LEFT = 0x80000000;
constexpr DISPLAY_FORMAT HT_ALIGN_CENTRE = 0xC0000000;
constexpr DISPLAY_FORMAT HT_ALIGN_RIGHT = 0x40000000;

constexpr DISPLAY_FORMAT HT_PAGE_START_FORMAT = 0x80000003;
constexpr DISPLAY_FORMAT HT_BREAK_ELEMENT = 0x600000;
constexpr DISPLAY_FORMAT HT_COMMENT_ELEMENT = 0x240000;
constexpr DISPLAY_FORMAT HT_TITLE_ELEMENT = 0x4200000;

constexpr int HT_TEXT_POOL = 12000;
constexpr int HT_ATTRIB_POOL = 3000;
constexpr int HT_MAX_ELEMENTS = 2000;
constexpr int HT_URL_SIZE = 256;
constexpr long HT_ATTRIB_CUT = 256;

constexpr unsigned long HT_ATTR_HREF = 0x20;
constexpr unsigned long HT_ATTR_NAME = 0x100;

// tag_bits
constexpr unsigned long HT_IN_TITLE = 1;
constexpr unsigned long HT_TITLE_TAKEN = 2;
constexpr unsigned long HT_IN_PRE = 4;

struct HT_VALUE {
  char* value;  // a piece of one pool, not terminated; null when the pool was full
  long len;
};
struct HT_ATTRIB_DATA {
  HT_VALUE* attrib_values;  // allocated per element
  unsigned long attributes;  // bit n: attribute n present
};
union HT_TAGVALUE {
  HT_VALUE text_data;
  HT_ATTRIB_DATA attrib_data;
};
struct HT_TAGDATA {
  DISPLAY_FORMAT tag_num;
  HT_TAGVALUE tag_value;
};
struct HT_TDATA {
  char buff[HT_TEXT_POOL];
  long current_pos;
};
struct HT_TAGLIST {
  HT_TAGDATA tag_data[HT_MAX_ELEMENTS];
  int last_tag;
  int current_tag;
};
struct HT_ADATA {
  char buff[HT_ATTRIB_POOL];
  long current_pos;
};
struct CURRENT_INFO {
  DISPLAY_FORMAT current_format;
  unsigned long tag_bits;
};
struct HT_CONTEXT {
  unsigned char url[HT_URL_SIZE];
  HT_TDATA text_data;
  HT_TAGLIST tag_list;
  HT_ADATA attrib_data;
  FORMAT_STACK format_stack;
  CURRENT_INFO current_info;
  BOOLEAN bDropLogged;  // the page's "element list full" line has been written
  BOOLEAN bCut;         // part of the page was left out: the element list or a pool was full
};

// Set-up.
void ht_initHTContext(HT_CONTEXT* context);
void ht_resetHTContext(HT_CONTEXT* context);
// Starts a page: tag_bits 0, format word 0x80000003, fresh format stack, url copied (FALSE and
// nothing copied when it holds more than 255 characters or is null).
BOOLEAN ht_beginPage(HT_CONTEXT* context, const char* url);
// Ends the writing phase: last_tag = elements written, cursor 0.
void ht_endPage(HT_CONTEXT* context);
// Parses the page at url (a "file:" URL of a page under a card slot's root) into context; FALSE
// (logged) when the URL is too long, is no such URL, or the page cannot be read. The elements
// read up to a failure stay.
BOOLEAN ht_parseFile(const char* url, HT_CONTEXT* context);

// Attribute pool append: folds text (cut to 256) into the pool; null when it does not fit.
char* ht_addHTAData(HT_ADATA* pool, const char* text, long* len);

// Callbacks of the parser.
void addText(HT_CONTEXT* context, const char* text, int length);
void unparsedEntity(HT_CONTEXT* context, const char* name, int length);
void unparsedBeginElement(HT_CONTEXT* context, const char* text, int length);
void unparsedEndElement(HT_CONTEXT* context, const char* text, int length);
void beginElement(HT_CONTEXT* context, S32 element, const BOOLEAN* present, const char* const* value);
void endElement(HT_CONTEXT* context, S32 element);
void foundLink(HT_CONTEXT* context, const char* address);

// Queries.
BOOLEAN ht_gotoFirstElement(HT_CONTEXT* context);
BOOLEAN ht_gotoNextElement(HT_CONTEXT* context);
BOOLEAN ht_gotoPrevElement(HT_CONTEXT* context);
BOOLEAN ht_gotoLastElement(HT_CONTEXT* context);
int ht_getCurrentElementIndex(const HT_CONTEXT* context);
DISPLAY_FORMAT ht_getCurrentElement(const HT_CONTEXT* context);
char* ht_getCurrentElementText(const HT_CONTEXT* context);
long ht_getCurrentElementTextLen(const HT_CONTEXT* context);
char* ht_getCurrentElementHLink(const HT_CONTEXT* context);
long ht_getCurrentElementHLinkLen(const HT_CONTEXT* context);
char* ht_getCurrentElementBMark(const HT_CONTEXT* context);
long ht_getCurrentElementBmarkLen(const HT_CONTEXT* context);
char* ht_getCurrentImageSrcTxt(const HT_CONTEXT* context);
long ht_getCurrentImageSrcTxtLen(const HT_CONTEXT* context);
char* ht_getCurrentImageAltTxt(const HT_CONTEXT* context);
long ht_getCurrentImageAltTxtLen(const HT_CONTEXT* context);
void ht_getCurrentImageDim(const HT_CONTEXT* context, int* width, int* height);
const char* ht_getCurrentURL(const HT_CONTEXT* context);

BOOLEAN ht_isDisplayableElement(DISPLAY_FORMAT format);
BOOLEAN ht_isPreFormattedText(DISPLAY_FORMAT format);
BOOLEAN ht_isImageElement(DISPLAY_FORMAT format);
BOOLEAN ht_isLineBreak(DISPLAY_FORMAT format);
BOOLEAN ht_isFontBold(DISPLAY_FORMAT format);
BOOLEAN ht_isFontItalic(DISPLAY_FORMAT format);
DISPLAY_FORMAT ht_getFontAlignment(DISPLAY_FORMAT format);
int ht_getFontLevel(DISPLAY_FORMAT format);
BOOLEAN ht_isUnderLine(DISPLAY_FORMAT format);
BOOLEAN ht_isStrikeThrough(DISPLAY_FORMAT format);
BOOLEAN ht_isHyperLink(DISPLAY_FORMAT format);
BOOLEAN ht_isComment(DISPLAY_FORMAT format);

// Parses page bytes in memory as the page at url (tests, tools and fuzzing); same results as
// ht_parseFile.
BOOLEAN ht_parseBytes(const char* url, const char* bytes, size_t size, size_t blockSize, HT_CONTEXT* context);
// The attribute mask of the current element (anchors, images, title); 0 for other elements.
unsigned long ht_getCurrentElementAttributes(const HT_CONTEXT* context);
