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
