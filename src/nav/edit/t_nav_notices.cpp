// The navigation layer's full-screen notices (busy, formatting, track memory nearly full), the
// snapshot thumbnail beside the cursor waypoint, and the end of navigation when the travelled
// route is taken out of the shortcut menu.
#include "nav/edit/t_nav_notices.h"

#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_line.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "board/navmath/u_nav_geometry.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav_route.h"
#include "ui/dialog/u_dialog.h"
#include "unit/snapshot/t_mmc_thumbnails.h"

extern COLOR* const gCOLOR_pcolColorTable;

namespace {

// Each text table has one entry per language, because s_vNotice picks the text with the current
// language as the index.
const char* const Processing_wait[DB_LANGUAGE_COUNT] =
    U_WSTRING_ENGLISH_TEXTS("Processing tracks, waypoints and routes. Please wait...");
const char* const Format_Wait_Warning[DB_LANGUAGE_COUNT] =
    U_WSTRING_ENGLISH_TEXTS("Formatting. This may take a while. Unit will reboot when complete.");
const char* const TrackMemoryWarning[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS(
    "The track will record for 10 more minutes before being full. Save the track and create a new one or adjust the "
    "track point interval to avoid overwriting data.");

// The shared body of the three notices. The font is chosen together with the text: a language that
// U_WSTRING_bIsUnicodeLanguage reports gets the arialuni font, the others the bold one. Without a
// bitmap nothing is drawn.
void s_vNotice(BITMAP* pBitmap, DB_TEXT_TABLE pText) {
  if (pBitmap == nullptr) return;
  const FONT_DEF* pFont = U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr
                                                         : myriad_pro_bold_size14_font_def_ptr;
  U_DIALOG_vDrawDialog(pBitmap, T_NAV_EDIT_pcText(pText, static_cast<U32>(nCurrentLanguage())), pFont, nullptr,
                       nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

COLOR s_col(U32 n) { return gCOLOR_pcolColorTable[n]; }

// A filled box cut to the clip rectangle (the box drawer is given only what lies inside).
void s_vClippedFill(BITMAP* p, U32 c, S64 x, S64 y, S64 w, S64 h) {
  // The corners are inclusive and held in 64 bits, so that adding the width to a far-off corner
  // cannot overflow: x = 10 and w = 266 give x1 = 275.
  S64 x0 = x, y0 = y, x1 = x + w - 1, y1 = y + h - 1;
  if (x0 < p->s32ClipLeft) x0 = p->s32ClipLeft;
  if (y0 < p->s32ClipBottom) y0 = p->s32ClipBottom;
  if (x1 > p->s32ClipRight) x1 = p->s32ClipRight;
  if (y1 > p->s32ClipTop) y1 = p->s32ClipTop;
  // A box wholly outside the clip ends up with crossed corners. It must stop here, since its size
  // would turn into a huge unsigned number below.
  if (x1 < x0 || y1 < y0) return;
  POINT a{static_cast<S32>(x0), static_cast<S32>(y0)};
  G_BOX_vDrawFilled(p, s_col(c), &a, static_cast<U32>(x1 - x0 + 1), static_cast<U32>(y1 - y0 + 1));
}

}  // namespace

void T_NAV_vBusyNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION*) { s_vNotice(pBitmap, Processing_wait); }
void T_NAV_vBusyFormatNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION*) { s_vNotice(pBitmap, Format_Wait_Warning); }
void T_NAV_vTrackMemoryWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION*) { s_vNotice(pBitmap, TrackMemoryWarning); }

// Beside the waypoint, the 160-pixel-high frame is centred on it by the 80. Below it, the 133
// (half of 266) centres the frame and the half icon keeps it clear of the cursor. With half = 10,
// a waypoint at (400, 300) gives the corner (410, 220) beside or (267, 130) below.
BOOLEAN T_NAV_bThumbnailPlace(const BITMAP* pBitmap, POINT ptWaypoint, BOOLEAN bBeside, POINT* pCorner) {
  if (pBitmap == nullptr || pCorner == nullptr) return FALSE;
  const S32 half = static_cast<S32>(G_ICON_u32GetWidth(&Waypointcursor_icon) / 2);
  if (bBeside) {
    *pCorner = POINT{ptWaypoint.x + half, ptWaypoint.y - 80};
  } else {
    *pCorner = POINT{ptWaypoint.x - 133, ptWaypoint.y - half - 160};
    // With the clip's right edge at 479 and the waypoint at x = 400, 533 lies beyond the edge, so
    // the corner moves to 213 and the frame covers columns 213 to 478.
    if (static_cast<S64>(ptWaypoint.x) + 133 > pBitmap->s32ClipRight) pCorner->x = pBitmap->s32ClipRight - 266;
  }
  return TRUE;
}

void T_NAV_vDrawPreviewThumbnail(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  THUMBNAIL_HEADER_TYPE* pPreview = T_NAV_OVERLAY_pSnapshotPreview();
  if (pBitmap == nullptr || pPreview == nullptr) return;
  // The lock covers the test of the snapshot pointer and every read through it, so each way out
  // from here has to unlock.
  L_MUTEX_LockWait(RES_NAV_DATA);
  const THUMBNAIL_DATA_FILE* pFile = pPreview->snapshot;
  if (pFile == nullptr) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    return;
  }
  const NAV_VIEW_INFO* pNVI = T_NAV_OVERLAY_pSnapshotNVI();
  const S32 half = static_cast<S32>(G_ICON_u32GetWidth(&Waypointcursor_icon) / 2);
  // The differences are formed in 64 bits because two 32-bit coordinates can lie further apart
  // than S32 can hold.
  POINT p{NAV_s32WrapX(static_cast<S64>(pFile->Header.Image_Waypoint.pt.x) - pNVI->ptCenterMM.x),
          static_cast<S32>(static_cast<S64>(pFile->Header.Image_Waypoint.pt.y) - pNVI->ptCenterMM.y)};
  U_NAV_vConvertMMToPixel(&p, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
  const BOOLEAN bBeside = U_VIEW_eCurrentView() == CHART_PLUS_SI_VIEW_PRIORITY ? TRUE : FALSE;
  POINT c{};
  // The result can be ignored: the bitmap was tested above and the corner is a local.
  T_NAV_bThumbnailPlace(pBitmap, p, bBeside, &c);
  // Frame and image, each cut to the bitmap's clip rectangle.
  s_vClippedFill(pBitmap, 128, c.x, c.y, 266, 160);
  // Drawn inside the first fill, this leaves a one-pixel rim of colour 128. The next fill starts
  // at offset 4, so a band three pixels wide stays in colour 131.
  s_vClippedFill(pBitmap, 131, static_cast<S64>(c.x) + 1, static_cast<S64>(c.y) + 1, 264, 158);
  s_vClippedFill(pBitmap, 128, static_cast<S64>(c.x) + 4, static_cast<S64>(c.y) + 4, 258, 152);
  // Row 0 of the image goes to the lowest y, so the data is read from the bottom row upwards.
  for (U32 i = 0; i < THUMBNAIL_HEIGHT; i++) {
    const S64 y = static_cast<S64>(c.y) + 5 + i;
    if (y < pBitmap->s32ClipBottom || y > pBitmap->s32ClipTop) continue;
    for (U32 j = 0; j < THUMBNAIL_WIDTH; j++) {
      const S64 x = static_cast<S64>(c.x) + 5 + j;
      if (x < pBitmap->s32ClipLeft || x > pBitmap->s32ClipRight) continue;
      G_PIXEL_vPut(pBitmap, static_cast<PIXEL>(x), static_cast<PIXEL>(y), pFile->ImageData[i * THUMBNAIL_WIDTH + j]);
    }
  }
  // The snapshot is no longer needed; the line below uses local values only.
  L_MUTEX_Unlock(RES_NAV_DATA);
  // The line from the frame to the waypoint (the line drawer clips).
  POINT from = bBeside ? POINT{p.x + half + 1, p.y} : POINT{p.x, p.y + 1 - half};
  POINT to = p;
  G_LINE_vDraw(pBitmap, s_col(131), &from, &to);
}

// Whether this is the travelled route is decided by T_NAV_bCompareRoutes1, not by comparing the
// pointers. Any other route leaves navigation running.
void T_NAV_vDeleteRouteMenuInQuickreelMenu(ROUTE* pRoute) {
  if (pRoute == nullptr) return;
  const ROUTE* pCurrent = T_NAV_pGetCurrentRoute();
  if (pCurrent != nullptr && T_NAV_bCompareRoutes1(pCurrent, pRoute)) T_NAV_vEndNavigationNow();
}
