// Navigation inside a laid-out page: stepping through its hyperlinks, the hyperlink under a
// window position, the line of a page comment, and searching the page text.
#pragma once

#include "pilotbook/htk_init.h"

constexpr SINT HTML_START = 0;
constexpr SINT HTML_UP = 1;
constexpr SINT HTML_DOWN = 2;
constexpr SINT HTML_END = 3;

constexpr int HTK_LINK_TEXT = 512;
constexpr int HTK_COMMENT_TEXT = 1024;

struct HYPER_LINK_INFO {
  UCHAR hyper_link[HTK_LINK_TEXT];  // the target, terminated
  PIXELPOS pos;                     // px of the link's first element - 3, its top edge
};

ERRORCODE htk_activateHyperLink(HTML_PAGE_INFO* page, SINT direction, HYPER_LINK_INFO* info);
ERRORCODE htk_deactivateHyperLink(HTML_PAGE_INFO* page);
// pos: x from the window's left, y upwards from its bottom edge. text: HTK_LINK_TEXT bytes.
ERRORCODE htk_getHyperLinkAtPos(const HTML_PAGE_INFO* page, const PIXELPOS* pos, UCHAR* text);
ERRORCODE htk_getCommentPos(HTML_PAGE_INFO* page, SINT direction, const char* text, PIXELPOS* pos);
ERRORCODE htk_searchString(HTML_PAGE_INFO* page, SINT direction, const char* text, PIXELPOS* pos);
ERRORCODE htk_initHighlightSearchDetails(HTML_PAGE_INFO* page);
ERRORCODE htk_initCurrentSearchPosDetail(HTML_PAGE_INFO* page);
