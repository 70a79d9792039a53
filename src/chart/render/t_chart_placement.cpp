// Cached chart image placement.
#include "chart/render/t_chart_placement.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/devices/h_region.h"
#include "chart/task/t_chart.h"
#include "chart/chart_seams.h"
#include "chart/sources/u_chart_generic.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "engine/ch2/ch2_mapview.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_buffers.h"

// Puts the best cached chart image into a pane and makes the pane's view context match the image
// that was used. The part of the window the image does not cover is filled with background. The
// fishing result is then drawn into the cached image, and some panes show a private copy that also
// carries the live sonar chart. That copy is renewed while the cursor rests and reused while it
// moves, if it still fits the image. The copies, the cursor clock and the report are static, and
// placements run under the images' lock.
S32 s_s32hasSoundmeshOnChartImageMain = 0;
S32 s_s32hasSoundmeshOnChartImageRight = 0;

namespace {

constexpr U32 BACKGROUND_ENTRY = 100;
constexpr U32 CURSOR_REST_MS = 1000;
constexpr S32 LIVE_CHART_DRAWN = 15;

// The live-chart copies, one per side, each with a bitmap of its own.
struct LIVE_COPY {
  // Only the geometry fields of this image are kept up, to tell whether the copy still fits a pool
  // image. Its centre holds metres, not the pixels a pool image keeps there.
  CHART_IMAGE image{};
  BITMAP bitmap{};
  BOOLEAN bHasOverlay = FALSE;
};
U32 (&s_aChartSMXBitmapBufferMain)[CHART_IMAGE_BYTES / 4] = H_REGION_rMap<U32[CHART_IMAGE_BYTES / 4]>();
U32 (&s_aChartSMXBitmapBufferRight)[CHART_IMAGE_BYTES / 4] = H_REGION_rMap<U32[CHART_IMAGE_BYTES / 4]>();
LIVE_COPY s_aCopy[2];
bool s_bCopiesReady = false;

// The cursor-move clock shared by all panes.
U32 s_u32CursorMovedMs = 0;
// The position last seen by any pane. A pane that sees the same position shortly after another one
// recorded a move therefore also counts as moving.
S32 s_nLastCursorLat = 0, s_nLastCursorLon = 0;
bool s_bCursorSeen = false;

T_CHART_PLACEMENT_REPORT s_report{};


// Runs its body once. Each image points at the bitmap beside it in the array, so the entries must
// stay where they are.
void s_vReadyCopies(void) {
  if (s_bCopiesReady) return;
  G_BUFFERS_pCreateBitmap(CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, &s_aCopy[0].bitmap, s_aChartSMXBitmapBufferMain);
  G_BUFFERS_pCreateBitmap(CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, &s_aCopy[1].bitmap, s_aChartSMXBitmapBufferRight);
  for (LIVE_COPY& c : s_aCopy) c.image.pBitmap = &c.bitmap;
  s_bCopiesReady = true;
}

void s_vFill(BITMAP* pBitmap, S32 x, S32 y, S32 w, S32 h) {
  // Margins may come out empty, and a negative size would turn into a huge unsigned one in the
  // casts below.
  if (w <= 0 || h <= 0) return;
  POINT anchor{x, y};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[BACKGROUND_ENTRY], &anchor, static_cast<U32>(w), static_cast<U32>(h));
}

// The image centre in Mercator metres.
POINT s_ptImageCentreMM(const CHART_IMAGE* pImage) {
  // Goes from the centre pixel within the image to the map's absolute pixels, and from there to
  // metres.
  POINT abs{}, mm{};
  ch2_AbsolutePixels(&pImage->MapContext, &pImage->ptCenterRel, &abs);
  ch2_PixelToMeter(&pImage->MapContext, &abs, &mm);
  return mm;
}

// Whether the pane counts as moving its cursor; a move restarts the shared clock.
bool s_bCursorMoving(const NAV_VIEW_INFO* pNVI, S32 eView, BOOLEAN nLeftPane) {
  if (eView == CHART_PLUS_CHART_VIEW_46 || eView == CHART_PLUS_CHART_ICE_VIEW_78) {
    const bool bRightActive = CHART_SEAM(U_VIEW_eCurrentSplit)() == SPLIT_RIGHT_WINDOW;
    // With two charts side by side only the active pane can be moving. A left pane while the right
    // one is active gives true == true and counts as resting.
    if (bRightActive == (nLeftPane != FALSE)) return false;
  }
  S32 nLat = 0, nLon = 0;
  // Without an active cursor or a readable position the pane rests, and the clock is left as it
  // was.
  if (!pNVI->bCursorActive || !H_DATABASE_bFetchS32(FCID("ICLT"), &nLat, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ICLN"), &nLon, nullptr, nullptr)) {
    return false;
  }
  const U32 u32Now = static_cast<U32>(CHART_SEAM(L_CLOCK_qwGetTimeInMillis)());
  // The first position ever seen counts as a move too.
  if (!s_bCursorSeen || nLat != s_nLastCursorLat || nLon != s_nLastCursorLon) {
    s_bCursorSeen = true;
    s_nLastCursorLat = nLat;
    s_nLastCursorLon = nLon;
    s_u32CursorMovedMs = u32Now;
    return true;
  }
  // Unsigned subtraction stays right when the 32-bit clock wraps: a move at 0xFFFFFF00 seen at
  // 0x00000100 is 512 ms old. Exactly 1000 ms still counts as moving.
  return u32Now - s_u32CursorMovedMs <= CURSOR_REST_MS;
}

}  // namespace

const T_CHART_PLACEMENT_REPORT& T_CHART_PLACEMENT_LastReport(void) { return s_report; }

void T_CHART_PLACEMENT_vResetForTest(void) {
  s_u32CursorMovedMs = 0;
  s_bCursorSeen = false;
  s_report = T_CHART_PLACEMENT_REPORT{};
  for (LIVE_COPY& c : s_aCopy) {
    // A centre x of 0 marks the copy as forgotten; the placement uses the same mark.
    c.image.ptCenterRel.x = 0;
    c.bHasOverlay = FALSE;
  }
  s_s32hasSoundmeshOnChartImageMain = s_s32hasSoundmeshOnChartImageRight = 0;
}

namespace {

// Expects the images' lock to be held. FALSE means no usable image, with the pane's pixels
// untouched, so the caller has to draw something else. The overzoom and complete results may be
// null.
BOOLEAN s_bRenderingAvailable(NAV_VIEW_INFO* pNVI, S32 nClipLeft, S32 nClipBottom, BOOLEAN* pbOverzoom,
                              BOOLEAN* pbCovered, BOOLEAN* pbComplete, BOOLEAN bHasOffset, BOOLEAN nLeftPane) {
  // Leaves before the report is cleared, so the report then still describes the placement before.
  if (!s_bChartsAvailable.load()) return FALSE;
  s_report = T_CHART_PLACEMENT_REPORT{};
  s_report.nCopySide = -1;
  const S32 eView = CHART_SEAM(U_VIEW_eCurrentView)();
  const bool bBeside = eView == CHART_PLUS_CHART_VIEW_46 || eView == CHART_PLUS_CHART_ICE_VIEW_78;

  // The path id of the side's layer choice.
  char acPath[9] = {};
  U_CHART_GENERIC_vGetCurrentPathName(acPath);
  acPath[8] = '\0';
  const bool bRightChoice = bBeside && !nLeftPane;
  const S32 s32Overlay = bRightChoice ? s_s32OverlayLayerIndexR : s_s32OverlayLayerIndex;
  U8 u8Transparency = 0;
  if (s32Overlay >= 0) {
    const char* pcBase = bRightChoice ? s_pBaseCacheIDR : s_pBaseCacheID;
    const char* pcOverlay = bRightChoice ? s_pOverlayCacheIDR : s_pOverlayCacheID;
    char acLong[24] = {};
    // An overlay layer is looked up under base id, overlay id and a final O. Only the first 8
    // characters are kept, and shorter results are padded with the zeros of the buffer.
    std::snprintf(acLong, sizeof acLong, "%s%sO", pcBase != nullptr ? pcBase : "", pcOverlay != nullptr ? pcOverlay : "");
    std::memset(acPath, 0, sizeof acPath);
    std::memcpy(acPath, acLong, 8);
    u8Transparency = bRightChoice ? s_u8SoundmeshUserDataAlphaR : s_u8SoundmeshUserDataAlpha;
  }
  s_report.bRightChoice = bRightChoice ? TRUE : FALSE;
  std::memcpy(s_report.acPath, acPath, sizeof acPath);

  POINT rel{};
  CHART_IMAGE* pImage =
      T_CHART_pGetChartImage(&pNVI->ptOffsetCenterMM, pNVI->nChartRotation, pNVI->nChartScale, &rel, pbCovered, bHasOffset,
                             acPath, u8Transparency, nLeftPane ? CHART_TYPE_LEFT : CHART_TYPE_MAIN, pNVI->bOldEyes);
  if (pImage == nullptr || pImage->pBitmap == nullptr) return FALSE;
  // The image found may differ slightly from what was asked for. The view takes over its rotation,
  // scale and centre so that whatever is drawn later lines up with the placed pixels.
  pNVI->nChartRotation = pImage->nChartRotation;
  pNVI->RotContext = pImage->RotContext;
  pNVI->nPixelsPerMMM = pImage->nPixelsPerMMM;
  pNVI->ptCenterRel = rel;

  // The source rectangle, cut by the margins the image does not cover.
  const S32 W = pImage->pBitmap->pixels_wide, H = pImage->pBitmap->pixels_high;
  // The image pixel that falls on the window's lower-left corner. With a clip of 10, an image
  // centre of 675 and a pane centre at 410, sx is 275, and pane column 410 then shows image column
  // 675.
  S32 sx = nClipLeft + rel.x - pNVI->CenterOffset.x;
  S32 sy = nClipBottom + rel.y - pNVI->CenterOffset.y;
  S32 w = pNVI->nWindowWidth, h = pNVI->nWindowHeight;
  S32 dx = nClipLeft, dy = nClipBottom;
  // Recorded before the cuts, so these values can be negative.
  s_report.nSourceX = sx;
  s_report.nSourceY = sy;
  BITMAP* pPane = pNVI->pBitmap;
  if (sx < 0) {
    // With sx = -30 and w = 800, 30 columns are filled, the target moves right by 30 and 770
    // columns remain. The limit to w keeps the width from going negative when the image lies
    // wholly beside the window.
    const S32 n = std::min(-sx, w);
    s_vFill(pPane, dx, dy, n, h);
    dx += n;
    w -= n;
    sx = 0;
  }
  if (sx + w > W) {
    // With sx = 700 and w = 800 in an image 1350 wide, the last 150 columns are background.
    const S32 n = std::min(sx + w - W, w);
    s_vFill(pPane, dx + w - n, dy, n, h);
    w -= n;
  }
  if (sy < 0) {
    // The side margins were filled over the full height, so the lower and upper ones need only the
    // remaining width.
    const S32 n = std::min(-sy, h);
    s_vFill(pPane, dx, dy, w, n);
    dy += n;
    h -= n;
    sy = 0;
  }
  if (sy + h > H) {
    const S32 n = std::min(sy + h - H, h);
    s_vFill(pPane, dx, dy + h - n, w, n);
    h -= n;
  }

  // The fishing-area result, drawn into the image only while the cursor rests.
  const bool bMoving = s_bCursorMoving(pNVI, eView, nLeftPane);
  s_report.bMoving = bMoving ? TRUE : FALSE;
  if (T_CHART_bFishingOverlayOn() && CHART_SEAM(Sfs_bRenderOverlay)(pImage->s32SfsSequenceNo)) {
    if (bMoving) {
      CHART_SEAM(U_MAPGENERATOR_bSetSmxUpdated)();
    } else if (pImage->nPixelsPerMMM > 0) {
      // An image without pixels per metre (a map of no resolution) gets no result.
      const S64 mw = S64{W} * 1048576 / pImage->nPixelsPerMMM, mh = S64{H} * 1048576 / pImage->nPixelsPerMMM;
      const POINT c = s_ptImageCentreMM(pImage);
      auto clamp = [](S64 v) { return static_cast<S32>(std::clamp<S64>(v, INT32_MIN, INT32_MAX)); };
      // This draws into the cached image itself, so later placements of the image show the result
      // too. The sequence number goes in by address and is what the check above looks at.
      CHART_SEAM(T_Sfs_vRenderSfsOverlay)(pNVI, pImage->pBitmap, c.x, c.y, clamp(c.x - mw), clamp(c.y - mh), clamp(c.x + mw),
                                      clamp(c.y + mh), &pImage->s32SfsSequenceNo);
    }
  }

  // Which live-chart copy, if any.
  S32 side = -1;
  // Side by side, each pane has its own copy. Otherwise the main pane uses the first one, and a
  // left pane uses it only in the four views listed; other left panes show the pool image
  // directly.
  if (bBeside) side = nLeftPane ? 0 : 1;
  else if (!nLeftPane) side = 0;
  else if (eView == 56 || eView == 58 || eView == 59 || eView == 61) side = 0;
  POINT src{sx, sy}, dst{dx, dy};
  bool bPlaced = false;
  if (side >= 0 && w > 0 && h > 0) {
    s_vReadyCopies();
    LIVE_COPY& copy = s_aCopy[side];
    S32& counter = side == 0 ? s_s32hasSoundmeshOnChartImageMain : s_s32hasSoundmeshOnChartImageRight;
    const POINT c = s_ptImageCentreMM(pImage);
    if (bMoving) {
      const bool bMatches = copy.image.nChartRotation == pImage->nChartRotation &&
                            copy.image.nChartScale == pImage->nChartScale &&
                            copy.image.nPixelsPerMMM == pImage->nPixelsPerMMM && copy.image.ptCenterRel.x == c.x &&
                            copy.image.ptCenterRel.y == c.y;
      // During a move the finished copy is shown again without drawing the overlay anew, but only
      // if rotation, scale, resolution and centre all equal those of the image.
      if (counter == LIVE_CHART_DRAWN && bMatches) {
        G_BMP_vPlaceLogicalOnLogical(pPane, &dst, &copy.bitmap, &src, static_cast<U32>(w), static_cast<U32>(h));
        bPlaced = true;
        s_report.bCopy = TRUE;
        s_report.nCopySide = side;
      } else {
        // A copy that does not fit is forgotten, and the plain image is placed below until the
        // cursor rests again.
        copy.image.ptCenterRel.x = 0;
        copy.bHasOverlay = FALSE;
      }
    } else {
      // The copy takes the image's geometry and pixels, then the live chart is drawn into it.
      const BITMAP* pSrc = pImage->pBitmap;
      // Size and clip are taken over field by field, because the copy has to keep its own pixel
      // buffer.
      copy.bitmap.pixels_wide = pSrc->pixels_wide;
      copy.bitmap.pixels_high = pSrc->pixels_high;
      copy.bitmap.s32ClipLeft = pSrc->s32ClipLeft;
      copy.bitmap.s32ClipRight = pSrc->s32ClipRight;
      copy.bitmap.s32ClipTop = pSrc->s32ClipTop;
      copy.bitmap.s32ClipBottom = pSrc->s32ClipBottom;
      copy.image.nChartRotation = pImage->nChartRotation;
      copy.image.nChartScale = pImage->nChartScale;
      copy.image.ptCenterRel = c;
      copy.image.nPixelsPerMMM = pImage->nPixelsPerMMM;
      copy.image.s32SfsSequenceNo = pImage->s32SfsSequenceNo;
      // Two bytes per pixel, with both sides rounded up to even: 1350 x 768 gives 675 x 384 x 8 =
      // 2073600. The limit is the size of the copy's buffer.
      const size_t bytes = std::min<size_t>(static_cast<size_t>((pSrc->pixels_wide + 1) / 2) *
                                                static_cast<size_t>((pSrc->pixels_high + 1) / 2) * 8,
                                            CHART_IMAGE_BYTES);
      std::memcpy(copy.bitmap.pBuffer, pSrc->pBuffer, bytes);
      // Outside the side-by-side views TRUE is passed, matching the first copy, which is the one
      // used there.
      CHART_SEAM(T_NAV_vRenderSMX)(pNVI, &copy.bitmap, c.x, c.y, sx, sy, w, h, bBeside ? nLeftPane : TRUE);
      if (counter == LIVE_CHART_DRAWN) copy.bHasOverlay = TRUE;
      G_BMP_vPlaceLogicalOnLogical(pPane, &dst, &copy.bitmap, &src, static_cast<U32>(w), static_cast<U32>(h));
      bPlaced = true;
      s_report.bCopy = TRUE;
      s_report.nCopySide = side;
    }
  }
  // Covers panes without a copy and a move whose copy did not fit.
  if (!bPlaced && w > 0 && h > 0) {
    G_BMP_vPlaceLogicalOnLogical(pPane, &dst, pImage->pBitmap, &src, static_cast<U32>(w), static_cast<U32>(h));
  }
  if (pbOverzoom != nullptr) *pbOverzoom = pImage->MapContext.sChartView.iScaling < 0 ? TRUE : FALSE;
  if (pbComplete != nullptr) *pbComplete = pImage->bRenderComplete;
  return TRUE;
}

}  // namespace

// The image found is used (its fields, its pixels, the fishing result drawn into it) while the
// chart task may take it back for a new picture or start the pool again: the whole placement
// holds the images' lock, which the chart task takes for every change of an image.
BOOLEAN T_CHART_bRenderingAvailable(NAV_VIEW_INFO* pNVI, S32 nClipLeft, S32 nClipBottom, BOOLEAN* pbOverzoom,
                                    BOOLEAN* pbCovered, BOOLEAN* pbComplete, BOOLEAN bHasOffset, BOOLEAN nLeftPane) {
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  // The work sits in a function of its own so that each of its returns passes through the single
  // unlock below.
  const BOOLEAN bAvailable =
      s_bRenderingAvailable(pNVI, nClipLeft, nClipBottom, pbOverzoom, pbCovered, pbComplete, bHasOffset, nLeftPane);
  L_MUTEX_Unlock(RES_CHART_IMAGES);
  return bAvailable;
}
