// The page layout: display elements with pixel positions for a window, lines broken at
// blanks and aligned, images placed, the page's hyperlinks and comments recorded.
#pragma once

#include "pilotbook/htk_init.h"

// Parses the page at fileName (a unit path or a "FILE:" URL) into the page's model and lays it
// out for window. 0x400002 for a null argument, 0x400001 for a negative size.
ERRORCODE htk_loadPage(const PIXELDIM* window, const char* fileName, HTML_PAGE_INFO* page);
// Lays out the page's model as it stands (the layout part of htk_loadPage). A layout that stops
// with an error leaves no display elements, hyperlinks or comments.
ERRORCODE htk_layoutPage(const PIXELDIM* window, HTML_PAGE_INFO* page);
ERRORCODE htk_getCurrentPos(const HTML_PAGE_INFO* page, PIXELPOS* pos);
ERRORCODE htk_getDimension(const HTML_PAGE_INFO* page, PIXELDIM* dim);

// Colours of the page (gr_SetColor values: bit 31 set = RGB565 in the low 16 bits, else a
// palette index). 0x400002 for a null page.
ERRORCODE htk_setFgColor(HTML_PAGE_INFO* page, unsigned long colour);
ERRORCODE htk_setBgColor(HTML_PAGE_INFO* page, unsigned long colour);
ERRORCODE htk_setHyperLinkColor(HTML_PAGE_INFO* page, unsigned long colour);
ERRORCODE htk_setHighlightFgColor(HTML_PAGE_INFO* page, unsigned long colour);
ERRORCODE htk_setHighlightBgColor(HTML_PAGE_INFO* page, unsigned long colour);
// Draws the window of the page whose top-left page point is start (end: bottom-right, null for
// start + the window size) into gc; highlight TRUE draws the active link and search matches
// highlighted. The first engine error ends the drawing and is returned.
ERRORCODE htk_drawPage(HTML_PAGE_INFO* page, GR_CONTEXT* gc, const PIXELPOS* start, const PIXELPOS* end, BOOLEAN highlight);
// Draws text display element i (a text longer than 480 characters is cut there).
ERRORCODE htk_drawTextOnGc(HTML_PAGE_INFO* page, SINT i, GR_CONTEXT* gc, BOOLEAN highlight);
// The title text (malloc, terminated; the caller frees it), null without a title element.
char* htk_getTitle(HT_CONTEXT* model);
