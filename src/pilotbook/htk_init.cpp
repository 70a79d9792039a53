// The page toolkit's set-up and the page settings.

#include "pilotbook/htk_init.h"

#include <cstring>

#include "pilotbook/htk_font.h"

namespace {
// Fills the font table, keeps the wrap type and gives a page its model and default margins.
// htk_initToolKit comes before any layout, since text is measured from that table, and
// htk_initHtml_Page_Info comes before a page is loaded.
int s_wrap_type = STANDARD_WRAP;
}

ERRORCODE htk_initToolKit(int wrapType) {
  if (wrapType < 0 || wrapType > 1) return HTK_ERR_RANGE;
  for (int level = 0; level < 6; ++level)
    for (int style = 0; style < 4; ++style) {
      // The cell sizes are 0 here because htk_AddFontInfo works them out.
      const HTK_FONT_ENTRY e{HTK_PAGE_FONT, 1, 1, 0, 0, 0};
      const ERRORCODE rc = htk_AddFontInfo(&e, level, style);
      if (HTK_bFailed(rc)) return rc;
    }
  // Set last, so a font error leaves the previous wrap type in force.
  s_wrap_type = wrapType;
  return HTK_OK;
}

ERRORCODE htk_shutdownToolKit(void) { return HTK_OK; }
ERRORCODE htk_garbageCollect(void) { return HTK_OK; }
int htk_getWrapType(void) { return s_wrap_type; }

ERRORCODE htk_initHtml_Page_Info(HTML_PAGE_INFO* page) {
  if (page == nullptr) return HTK_ERR_MISSING;
  // The mark tells a first set-up from a reuse, where the existing model is reset instead, so a
  // new page must not hold this value by chance.
  if (page->initialized != HTK_INITIALIZED) {
    ht_initHTContext(&page->htcontext);
    page->initialized = HTK_INITIALIZED;
  } else {
    ht_resetHTContext(&page->htcontext);
  }
  PAGE_DETAILS& d = page->displayinfo.page_details;
  d.left_margin = 20;
  d.top_margin = 5;
  d.right_margin = 5;
  d.bottom_margin = 5;
  d.linespace = 3;
  d.display_origin = {0, 0};
  page->current_info.num_fill = 0;
  page->current_info.cur_pos = {0, -1, 0, 0};
  return HTK_OK;
}

// The comma operator stores the value and then yields HTK_OK. A new margin shows only after the
// next layout.
ERRORCODE htk_setLMargin(PAGE_DETAILS* d, SINT v) { return d == nullptr ? HTK_ERR_MISSING : (d->left_margin = v, HTK_OK); }
ERRORCODE htk_setRMargin(PAGE_DETAILS* d, SINT v) { return d == nullptr ? HTK_ERR_MISSING : (d->right_margin = v, HTK_OK); }
ERRORCODE htk_setTMargin(PAGE_DETAILS* d, SINT v) { return d == nullptr ? HTK_ERR_MISSING : (d->top_margin = v, HTK_OK); }
ERRORCODE htk_setBMargin(PAGE_DETAILS* d, SINT v) { return d == nullptr ? HTK_ERR_MISSING : (d->bottom_margin = v, HTK_OK); }
ERRORCODE htk_setLineSpace(PAGE_DETAILS* d, SINT v) { return d == nullptr ? HTK_ERR_MISSING : (d->linespace = v, HTK_OK); }
