// The page toolkit: the page record (model, layout, navigation state), its set-up and the
// page settings. Toolkit results are ERRORCODEs: top four bits 0 is an error.
#pragma once

#include "base/types.h"
#include "engine/gr/gr_context.h"
#include "pilotbook/htmlr.h"

constexpr ERRORCODE HTK_OK = 0x80000000u;
constexpr ERRORCODE HTK_ERR_RANGE = 0x400001u;
constexpr ERRORCODE HTK_ERR_MISSING = 0x400002u;
constexpr ERRORCODE HTK_ERR_COMMENTS_FULL = 0x400004u;
constexpr ERRORCODE HTK_NO_PREV_LINK = 0x10400001u;
constexpr ERRORCODE HTK_NO_NEXT_LINK = 0x10400002u;
constexpr ERRORCODE HTK_NO_PREV_COMMENT = 0x10400003u;
constexpr ERRORCODE HTK_NO_NEXT_COMMENT = 0x10400004u;
constexpr ERRORCODE HTK_NO_COMMENT_MATCH = 0x10400005u;
constexpr ERRORCODE HTK_NOT_FOUND = 0x10400006u;
constexpr ERRORCODE HTK_NO_LINK_THERE = 0x10400007u;
constexpr ERRORCODE HTK_MANY_COMMENTS = 0x10400008u;
constexpr ERRORCODE HTK_MANY_LINKS = 0x10400009u;
// Layout done as far as the page model holds the page: its element list or one of its pools
// was full, so the rest of the page is not laid out.
constexpr ERRORCODE HTK_PAGE_CUT = 0x1040000Au;
inline bool HTK_bFailed(ERRORCODE e) { return (e & 0xF0000000u) == 0; }

constexpr int HTK_MAX_IMAGES = 100;
constexpr int HTK_MAX_DISPLAY = 12000;
constexpr int HTK_LAST_COUNTED = 11999;
constexpr int HTK_MAX_LINKS = 600;
constexpr int HTK_MAX_BOOKMARKS = 50;
constexpr int HTK_MAX_COMMENTS = 100;
constexpr UINT32 HTK_INITIALIZED = 123456;

constexpr int STANDARD_WRAP = 0;
constexpr int STRICT_WRAP = 1;

struct TEXT_ELEMENT_LIMITS {
  UCHAR* text;
  SINT len;
};
struct IMAGE_ELEMENT {
  PIXELDIM image_dimension;
  TEXT_ELEMENT_LIMITS src;
  TEXT_ELEMENT_LIMITS alt;
  BOOLEAN available;
  const UCHAR* image;  // one byte a pixel, rows top to bottom
};
struct DISPLAY_ELEMENT_LIMITS {
  void* text;  // text: characters in the text pool; image: its IMAGE_ELEMENT
  SINT len;
};
struct DISPLAY_ELEMENT {
  DISPLAY_FORMAT dformat;
  PIXELDIM dimension;
  PIXELPOS origin;  // left end of the line's bottom edge
  DISPLAY_ELEMENT_LIMITS limits;
};
struct HYPER_LINK {
  unsigned long display_element_index;
  UCHAR* link;
  SINT len;
  SINT no_diselem;
};
struct BOOK_MARK {
  PIXELPOS pos;
  UCHAR* mark;
  SINT len;
};
struct HTK_COMMENT {
  UCHAR* comment;
  SINT len;
  unsigned long display_element_index;
};
struct PAGE_DETAILS {
  SINT left_margin, top_margin, right_margin, bottom_margin, linespace;
  PIXELPOS display_origin;
  PIXELDIM winDim;
  SINT max_width, max_height;
  unsigned long fgColor, bgColor, hlink_dis_Color, highlight_fgColor, highlight_bgColor;
};
struct HTML_DISPLAY_INFO {
  SINT num_image_elements;
  IMAGE_ELEMENT image_elements[HTK_MAX_IMAGES];
  SINT num_display_elements;
  DISPLAY_ELEMENT display_elements[HTK_MAX_DISPLAY];
  SINT num_hyper_links;
  HYPER_LINK hyper_links[HTK_MAX_LINKS];
  SINT num_book_marks;
  BOOK_MARK book_marks[HTK_MAX_BOOKMARKS];
  SINT num_comments;
  HTK_COMMENT comments[HTK_MAX_COMMENTS];
  PAGE_DETAILS page_details;
};
constexpr int HTK_MAX_HIGHLIGHTS = 20;

// One display element of the current search match.
struct HIGHLIGHT_DETAIL {
  SINT index;      // display element
  SINT start_pos;  // first highlighted character
  SINT num_chars;  // highlighted characters
};
// Where repeated searches continue: backwards at up_index/up_pos (-1 element for none),
// forwards at down_index/down_pos.
struct CURRENT_POS {
  SINT up_pos, up_index, down_pos, down_index;
};
// Navigation and search state.
struct CURRENT_WORKING_INFO {
  SINT active_hlink_index;    // -1 for none
  SINT active_comment_index;  // -1 for none
  HIGHLIGHT_DETAIL hdetail[HTK_MAX_HIGHLIGHTS];
  SINT num_fill;
  CURRENT_POS cur_pos;
};
struct HTML_PAGE_INFO {
  HT_CONTEXT htcontext;
  HTML_DISPLAY_INFO displayinfo;
  CURRENT_WORKING_INFO current_info;
  UINT32 initialized;
};

ERRORCODE htk_initToolKit(int wrapType);
ERRORCODE htk_shutdownToolKit(void);
ERRORCODE htk_garbageCollect(void);
int htk_getWrapType(void);
ERRORCODE htk_initHtml_Page_Info(HTML_PAGE_INFO* page);
ERRORCODE htk_setLMargin(PAGE_DETAILS* details, SINT value);
ERRORCODE htk_setRMargin(PAGE_DETAILS* details, SINT value);
ERRORCODE htk_setTMargin(PAGE_DETAILS* details, SINT value);
ERRORCODE htk_setBMargin(PAGE_DETAILS* details, SINT value);
ERRORCODE htk_setLineSpace(PAGE_DETAILS* details, SINT value);
