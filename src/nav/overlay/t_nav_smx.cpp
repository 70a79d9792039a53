/*
 * Draws the live chart into a chart pane's bitmap. A render copies the pane's settings, turns the
 * recorded boundary into bitmap pixels, fills the pane's descriptors with view and settings, has
 * the map generator resample the wanted layers into the pane's rasters, and blits them turned with
 * the view. Each pane has its own rasters and descriptors, but the menu counter, the
 * frequent-update flag and the "Delete" registration are shared, so a render of one pane affects
 * the next render of the other. None of this state is locked. The community tile outlines take a
 * separate path that uses neither rasters nor descriptors.
 */
#include "nav/overlay/t_nav_smx.h"

#include "board/navmath/u_nav_geometry.h"
#include "chart/render/t_chart_decorations.h"
#include "nav/overlay/t_nav_overlay.h"

#include <algorithm>

#include "engine/gr/gr_context.h"
#include "engine/gr/gr_lines.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "engine/nv/nv_math.h"
#include "nav/exchange/t_nav_newdata.h"
#include "nav/overlay/t_nav_overlay_common.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "board/util/u_convert.h"
#include "chart/render/t_chart_placement.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator_render.h"
#include "livemap/u_socialdatamng.h"
#include "nav/nav_seams.h"
#include "nav/overlay/t_nav_smx_blit.h"
#include "nav/overlay/t_nav_smx_labels.h"
#include "nav/task/t_nav_smxmenu.h"

namespace {

constexpr S32 PANE_DRAWN = 15;          // the pane flag the chart task reads as "live chart drawn"
constexpr S64 HALF_WORLD = 20038300;    // metres east of the centre beyond which the date line lies
constexpr S64 WORLD = 40076600;
constexpr S32 OFF_MARGIN = 50;          // pixels: a boundary this far off the bitmap is not drawn
constexpr double DELETE_GROUND_LIMIT = 1000.0;  // metres per 1,024 pixels

// One pane's rasters and descriptors, made once per process in ordinary memory (the block
// pools' largest blocks are left to the chart images).
struct PaneOverlay {
  // The pane owns its rasters and descriptors here. The two icons further down only borrow the
  // raster memory through their data pointers, so the rasters must outlive every blit.
  std::unique_ptr<char[]> depth, bottom;
  std::unique_ptr<SMX_OVERLAY> smx;
  std::unique_ptr<BT_OVERLAY> bt;
  IMAGE32 sSmxOverlayIcon{}, sBtOverlayIcon{};
};
PaneOverlay s_aPane[2];  // [0] main, [1] right
bool s_bMade = false;

S32 s32MenuOnCount = 0;
BOOLEAN bMenuActive = FALSE;
// What the menu was last told, so that it is called on a change only.
BOOLEAN s_bSMXDeleteMenuRegistered = FALSE;
// -1 until a pane has held the cursor. It keeps the last such pane even after the entries are
// withdrawn.
S32 s_s32DeletePane = -1;  // the pane whose cursor the entries were offered for
// Taken from the descriptor after a successful bottom-type update only; a failed one leaves the
// previous value. Both panes write it, so the last update wins.
S32 s_s32BTDisplayMinRange = 0;

// Until this has run, the descriptor pointers of both panes are null. The rasters and descriptors
// start zeroed (the trailing parentheses do that), and the rendering is initialised before the
// overlays are tied to their rasters.
void s_vMakeOnce(void) {
  if (s_bMade) return;
  s_bMade = true;
  U_MAPGENERATOR_vInitSoundmeshRendering();
  for (PaneOverlay& p : s_aPane) {
    p.depth.reset(new char[static_cast<size_t>(SMX_RASTER_SIZE) * SMX_RASTER_SIZE]());
    p.bottom.reset(new char[static_cast<size_t>(BT_RASTER_SIZE) * BT_RASTER_SIZE]());
    p.smx.reset(new SMX_OVERLAY());
    p.bt.reset(new BT_OVERLAY());
    p.sSmxOverlayIcon.eCompression = ICON_PNG_IMAGE32;
    p.sBtOverlayIcon.eCompression = ICON_PNG_IMAGE32;
    U_MAPGENERATOR_bInitSmxOverlay(p.smx.get(), p.depth.get());
    U_MAPGENERATOR_bInitBtOverlay(p.bt.get(), p.bottom.get());
  }
}

// Brings an east offset to the shorter way round the globe: 20,100,000 becomes -19,976,600. It
// corrects by one world at most, so an offset more than one and a half worlds out stays out of
// range.
S64 s_s64Wrap(S64 s64East) {
  if (s64East > HALF_WORLD) return s64East - WORLD;
  if (s64East < -HALF_WORLD) return s64East + WORLD;
  return s64East;
}

// Multiplies metres by pixels per 2^20 metres and divides by 2^20, rounding to the nearest pixel;
// 0x80000 is half the divisor. An offset of 1,000 at 2,048 gives 2,048,000 + 524,288, shifted down
// to 2 (exactly 1.95). An offset of -1,000 gives -2, because the shift rounds downwards.
S64 s_s64Pixels(S64 s64Offset, S32 nPixelsPerMMM) {
  s64Offset = std::clamp<S64>(s64Offset, -(S64{1} << 31), S64{1} << 31);  // no product past 63 bits
  // Dividing by 16 first drops the low four bits of the scale: 100,007 counts as 100,000. Even the
  // largest scale times the clamped offset then stays near 2^62.
  if (nPixelsPerMMM > 65536) return (s64Offset * 16 * (nPixelsPerMMM / 16) + 0x80000) >> 20;
  return (s64Offset * nPixelsPerMMM + 0x80000) >> 20;
}

// Tells the menu only when the state flips, so it can be called on every frame without registering
// the entries twice.
void s_vDeleteEntries(BOOLEAN bRegister) {
  if (bRegister == s_bSMXDeleteMenuRegistered) return;
  s_bSMXDeleteMenuRegistered = bRegister;
  T_NAV_SMXMENU_vDeleteEntries(bRegister);
}

// Step 5: offer "Delete" while the cursor rests on recorded data in a close enough view. In a
// chart + chart view the two panes render in turn and only one holds the cursor: a pane without
// it withdraws only an offer made for its own cursor, so the entries do not come and go with
// every frame.
void s_vDeleteEntry(const NAV_VIEW_INFO* pNVI, S32 s32Pane) {
  if (!pNVI->bCursorActive) {
    // A negative pane number means that no pane has claimed the cursor yet, so either pane may
    // withdraw then.
    if (s_s32DeletePane == s32Pane || s_s32DeletePane < 0) s_vDeleteEntries(FALSE);
    return;
  }
  // Claimed before the scale and distance tests, so that this pane can withdraw the entries once
  // its cursor goes, even if this call returns early.
  s_s32DeletePane = s32Pane;
  double dGround = 0, dDiameter = 0;
  // Without a usable scale-bar row or divisor the entries keep their present state.
  if (!T_NAV_SMX_bDeleteNeighbourhood(pNVI->nChartScale, pNVI->ptCenterMM.y, pNVI->nPixelsPerMMM, &dGround, &dDiameter))
    return;
  if (dGround >= DELETE_GROUND_LIMIT) return;  // left as they are
  float fLat = 0, fLon = 0;
  // The position counts only if both coordinates can be fetched. If either fails, the search is
  // not run and the entries are withdrawn.
  const bool bCursor = T_NAV_OVERLAY_bFetchFloat("ICTD", &fLat) && T_NAV_OVERLAY_bFetchFloat("ICND", &fLon);
  const auto near = NAV_SEAM(U_LIVEMAPPER_bRawDataCloseToCursor);
  if (bCursor && near(fLat, fLon, dDiameter) == TRUE) {
    // The area is handed over before the entries appear, and again on each frame that finds data
    // near, so a registered "Delete" follows the cursor.
    T_NAV_vSetSMXDeleteArea(fLat, fLon, dDiameter);
    s_vDeleteEntries(TRUE);
  } else {
    s_vDeleteEntries(FALSE);
  }
}

}  // namespace

// Returns a copy, so the layer tests and the descriptors of one render work from the same values
// even if a setting changes meanwhile. The fields up to the boundary switch are chosen by pane;
// from the bottom type on, both panes get the same values.
T_NAV_SMX_PANE T_NAV_SMX_tPane(BOOLEAN bLeftPane) {
  const T_NAV_NEWDATA_COPIES& c = T_NAV_NEWDATA_Copies();
  T_NAV_SMX_PANE p{};
  const bool L = bLeftPane != FALSE;
  p.u32Opacity = L ? c.u32SMXTransparency : c.u32SMXRightPaneTransparency;
  p.bShowData = L ? c.bShowSMXData : c.bShowSMXRightPaneData;
  p.bBottomLayer = L ? c.bBottomLayer : c.bRighPaneBottomLayer;
  p.u32BHOpacity = L ? c.u32BTBHTransparency : c.u32BTRightPaneBHTransparency;
  p.u32VegOpacity = L ? c.u32BTVegTransparency : c.u32BTRightPaneVegTransparency;
  p.bContourLinesOn = L ? c.bSMXContourLinesOn : c.bSMXRightPaneContourLinesOn;
  p.u32ContourColor = L ? c.u32SMXContourColor : c.u32SMXRightPaneContourColor;
  p.bDepthShading = L ? c.bSMXDepthShading : c.bSMXRightPaneDepthShading;
  p.u32ContourIntervalIndex = L ? c.u32SMXContourIntervalIndex : c.u32SMXRightPaneContourIntervalIndex;
  p.fContourIntervalValue = L ? c.fSMXContourIntervalValue : c.fSMXRightPaneContourIntervalValue;
  p.u32ColorBar = L ? c.u32SMXColorBar : c.u32SMXRightPaneColorBar;
  p.bShowBoundary = L ? c.bSoundmeshShowBoundaryMain : c.bSoundmeshShowBoundaryRight;
  p.u32BTType = c.u32BTType;
  p.u32SMXColorPalette = c.u32SMXColorPalette;
  p.u32BTBHColorPalette = c.u32BTBHColorPalette;
  p.u32BTVegColorPalette = c.u32BTVegColorPalette;
  p.u32BTBHMinRange = c.u32BTBHMinRange;
  p.u32BTBHMaxRange = c.u32BTBHMaxRange;
  p.u32BTVegMinRange = c.u32BTVegMinRange;
  p.u32BTVegMaxRange = c.u32BTVegMaxRange;
  p.fSMXMinRange = c.fSMXMinRange;
  p.fSMXMaxRange = c.fSMXMaxRange;
  p.fDepthHighlight = c.fSFDepthHighlight;
  p.fDepthHighlightRange = c.fSFDepthHighlightRange;
  p.fShallowWaterHighlight = c.fSFShallowWaterHighlight;
  p.fWaterLevelOffset = c.fSFWaterLevelOffset;
  p.u32HighlightColor = c.u32SMXHighLightDepthColor;
  p.u32ShallowColor = c.u32SMXShallowDepthColor;
  p.u32DepthUnit = c.u32CurrentDepthUnit;
  return p;
}

BOOLEAN T_NAV_SMX_bDepthWanted(const T_NAV_SMX_PANE& pane) {
  return pane.u32Opacity != 0 && pane.bShowData ? TRUE : FALSE;
}

BOOLEAN T_NAV_SMX_bBottomWanted(const T_NAV_SMX_PANE& pane) {
  if (!pane.bBottomLayer) return FALSE;
  if (pane.u32BTType == 1) return pane.u32BHOpacity != 0 ? TRUE : FALSE;
  if (pane.u32BTType == 2) return pane.u32VegOpacity != 0 ? TRUE : FALSE;
  return TRUE;
}

// An offset of 0, the image centre, lands on pixel s32Half. The wrap comes before scaling because
// it works in metres.
S64 T_NAV_SMX_s64EastPixel(S64 s64Offset, S32 nPixelsPerMMM, S32 s32Half) {
  return s_s64Pixels(s_s64Wrap(s64Offset), nPixelsPerMMM) + s32Half;
}
// No wrap here: the date line affects eastings only.
S64 T_NAV_SMX_s64NorthPixel(S64 s64Offset, S32 nPixelsPerMMM, S32 s32Half) {
  return s_s64Pixels(s64Offset, nPixelsPerMMM) + s32Half;
}

SMX_OVERLAY* T_NAV_SMX_pDepthOverlay(BOOLEAN bLeftPane) { return s_aPane[bLeftPane ? 0 : 1].smx.get(); }
BT_OVERLAY* T_NAV_SMX_pBtOverlay(BOOLEAN bLeftPane) { return s_aPane[bLeftPane ? 0 : 1].bt.get(); }
BOOLEAN T_NAV_SMX_bFrequentUpdate(void) { return bMenuActive; }
S32 T_NAV_SMX_s32BTDisplayMinRange(void) { return s_s32BTDisplayMinRange; }
BOOLEAN T_NAV_SMX_bDeleteRegistered(void) { return s_bSMXDeleteMenuRegistered; }
// Clears the local flags without calling the menu. The rasters, the descriptors and the
// bottom-type minimum stay as they are.
void T_NAV_SMX_vReset(void) {
  s_bSMXDeleteMenuRegistered = FALSE;
  s_s32DeletePane = -1;
  s32MenuOnCount = 0;
  bMenuActive = FALSE;
}

void T_NAV_vRenderSMX(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, S32 ChartRelativeCenterX, S32 ChartRelativeCenterY,
                      S32 s32ScreenClipXLeft, S32 s32ScreenClipYBottom, S32 s32ScreenClipWidth,
                      S32 s32ScreenClipHeight, BOOLEAN bLeftPane) {
  if (pBitmap == nullptr) {
    log_me("[%d]%s: SMX will fail because pBitmap is NULL", __LINE__, __func__);
    return;
  }
  if (pNVI == nullptr) return;
  const T_NAV_SMX_PANE pane = T_NAV_SMX_tPane(bLeftPane);
  PaneOverlay& po = s_aPane[bLeftPane ? 0 : 1];
  S32& s32PaneFlag = bLeftPane ? s_s32hasSoundmeshOnChartImageMain : s_s32hasSoundmeshOnChartImageRight;
  const bool bDepth = T_NAV_SMX_bDepthWanted(pane) != FALSE;
  const bool bBottom = T_NAV_SMX_bBottomWanted(pane) != FALSE;
  // Must come before the descriptor pointers are fetched below. It also stands before the early
  // return, so the descriptors exist after a first render that wants no layer.
  s_vMakeOnce();
  if (!bDepth && !bBottom) return;
  s_vDeleteEntry(pNVI, bLeftPane ? 0 : 1);

  SMX_OVERLAY* pSmx = po.smx.get();
  BT_OVERLAY* pBt = po.bt.get();
  // Set only when a layer's resample succeeds. A failed one leaves its layer undrawn for this
  // frame instead of showing an old raster at a new position.
  bool bDepthReady = false, bBottomReady = false;
  const S32 ppm = pNVI->nPixelsPerMMM;
  double dLeftLon = 0, dBottomLat = 0, dRightLon = 0, dTopLat = 0;
  const auto boundary = NAV_SEAM(U_MAPGENERATOR_bGetSoundmeshBoundary);
  POINT bl{}, tr{};
  double dZoom = 0;
  // A scale of 0 or less counts as having no boundary, which protects the divisions by ppm below.
  // Without a boundary the render skips to the end: no layer is drawn, but the closing database
  // write still happens.
  bool bHave = ppm > 0 && boundary(&dLeftLon, &dBottomLat, &dRightLon, &dTopLat) != FALSE;
  if (bHave) {
    const POSITION a{dBottomLat, dLeftLon}, b{dTopLat, dRightLon};
    bHave = !ENG_bIsError(nv_DegrToMeter(&a, &bl)) && !ENG_bIsError(nv_DegrToMeter(&b, &tr));
  }
  if (bHave) {
    // Step 7: the corners in bitmap pixels.
    const S32 hw = pBitmap->pixels_wide / 2, hh = pBitmap->pixels_high / 2;
    // Widened to 64 bits before subtracting, since the difference of two 32-bit coordinates may
    // not fit in 32 bits.
    const S64 lx = T_NAV_SMX_s64EastPixel(S64{bl.x} - ChartRelativeCenterX, ppm, hw);
    const S64 rx = T_NAV_SMX_s64EastPixel(S64{tr.x} - ChartRelativeCenterX, ppm, hw);
    const S64 by = T_NAV_SMX_s64NorthPixel(S64{bl.y} - ChartRelativeCenterY, ppm, hh);
    const S64 ty = T_NAV_SMX_s64NorthPixel(S64{tr.y} - ChartRelativeCenterY, ppm, hh);
    // Step 8: wholly off the bitmap, or inverted (or empty) corners: nothing at all.
    const S64 W = pBitmap->pixels_wide, H = pBitmap->pixels_high;
    // The margin lies inside the bitmap: at 800 pixels wide, a boundary is skipped if both its
    // sides are left of pixel 50 or both are at 751 or beyond. Past this test width and height are
    // positive, which the divisions below rely on. The return also skips the pane flag, the menu
    // count and the closing database write.
    if ((lx < OFF_MARGIN && rx < OFF_MARGIN) || (lx >= W - 49 && rx >= W - 49) || (by < OFF_MARGIN && ty < OFF_MARGIN) ||
        (by >= H - 49 && ty >= H - 49) || rx <= lx || ty <= by)
      return;
    // Step 9: zoom and the clip centre.
    const double dWidth = static_cast<double>(rx - lx);
    // A boundary 2,048 pixels wide gives a zoom of 2 and scales of 0.5. The zoom is also handed to
    // the depth labels.
    dZoom = dWidth / 1024.0;
    pSmx->dScale = pSmx->dScale2 = pBt->dScale = 1.0 / dZoom;
    // Distance in pixels from the middle of the full screen to the middle of the clip rectangle:
    // left 400 and width 400 on an 800-pixel screen give 400 - 400 + 200 = 200.
    const double dx = s32ScreenClipXLeft - pBitmap->pixels_wide_full_screen / 2 + s32ScreenClipWidth / 2;
    const double dy = s32ScreenClipYBottom - pBitmap->pixels_high_full_screen / 2 + s32ScreenClipHeight / 2;
    const double c = std::cos(pNVI->RotContext.AngleRad), sn = std::sin(pNVI->RotContext.AngleRad);
    const double dMetresPerPixel = 1048576.0 / ppm;
    // Turns the screen offset back into chart axes, as the view may be rotated. At angle 0 it is
    // unchanged; at a quarter turn mx comes from dy and my from -dx. At ppm 4,096 each pixel
    // stands for 256 Mercator metres.
    const S64 mx = static_cast<S64>((dx * c + dy * sn) * dMetresPerPixel + 0.5);
    const S64 my = static_cast<S64>((dy * c - dx * sn) * dMetresPerPixel + 0.5);
    const POINT centre{static_cast<S32>(std::clamp<S64>(ChartRelativeCenterX + mx, INT32_MIN, INT32_MAX)),
                       static_cast<S32>(std::clamp<S64>(ChartRelativeCenterY + my, INT32_MIN, INT32_MAX))};
    POSITION pos{};
    nv_MeterToDegr(&centre, &pos);
    pSmx->dChartCenterLat = pos.lat;
    pSmx->dChartCenterLong = pos.lon;
    pSmx->dChartRot = pNVI->RotContext.AngleRad;
    pSmx->s32ScreenW = s32ScreenClipWidth;
    pSmx->s32ScreenH = s32ScreenClipHeight;
    // The clip centre goes through the same pixel conversion as the corners, so that it can be
    // compared with them directly.
    const double cxp = static_cast<double>(T_NAV_SMX_s64EastPixel(S64{centre.x} - ChartRelativeCenterX, ppm, hw));
    const double cyp = static_cast<double>(T_NAV_SMX_s64NorthPixel(S64{centre.y} - ChartRelativeCenterY, ppm, hh));
    // Position of the clip centre within the boundary, from 0 at the west side to 1,023 at the
    // east side. With lx 100, a width of 2,046 and the centre at pixel 1,123 it is 511.5.
    pBt->dScrCenterPixX = (cxp - static_cast<double>(lx)) * 1023.0 / dWidth;
    pBt->dScrCenterPixY = (cyp - static_cast<double>(by)) * 1023.0 / static_cast<double>(ty - by);
    pBt->dPixRelScale = 1023.0 * 1048576.0 / (static_cast<double>(ty - by) * ppm);

    // Step 10: while a menu is open the resample gets the frequent flag two frames out of three.
    const BOOLEAN bSettingChanged = T_NAV_NEWDATA_bTakeSettingUpdated();
    if (T_NAV_NEWDATA_Copies().u32CurrentMenu == 0) {
      s32MenuOnCount = 0;
      bMenuActive = FALSE;
    } else {
      s32MenuOnCount++;
      // With a menu open, renders 1 and 2 pass TRUE, render 3 passes FALSE, and so on; a changed
      // setting forces FALSE at once. Both panes step the same count, and renders that leave
      // before this point do not.
      bMenuActive = (s32MenuOnCount % 3 == 0 || bSettingChanged) ? FALSE : TRUE;
    }

    // Step 11: the settings into the descriptors.
    pSmx->m_dRangeMin = pane.fSMXMinRange;
    pSmx->m_dRangeMax = pane.fSMXMaxRange;
    pSmx->m_bContours = pane.bContourLinesOn ? 1 : 0;
    pSmx->m_s32ContourLineColor = static_cast<int>(pane.u32ContourColor);
    pSmx->m_dContourSpacing = pane.fContourIntervalValue;
    pSmx->m_dWaterLevelOffset = pane.fWaterLevelOffset;
    // Values closer to zero than 0.01 count as switched off. The offset and the depth highlight
    // are tested by magnitude, so negative ones work too, while a negative shallow-water limit
    // counts as off.
    pSmx->m_bWaterLevelOffsetOn = std::fabs(pane.fWaterLevelOffset) >= 0.01f ? 1 : 0;
    pSmx->m_bHighlightDepth = std::fabs(pane.fDepthHighlight) >= 0.01f ? 1 : 0;
    // The range reaches to both sides of the chosen depth: 10 with a range of 2 highlights 8 to
    // 12.
    pSmx->m_dHighlightDepthMin = static_cast<double>(pane.fDepthHighlight) - pane.fDepthHighlightRange;
    pSmx->m_dHighlightDepthMax = static_cast<double>(pane.fDepthHighlight) + pane.fDepthHighlightRange;
    pSmx->m_s32HighlightColor = static_cast<int>(pane.u32HighlightColor);
    pSmx->m_bShallowWaterHighlight = pane.fShallowWaterHighlight >= 0.01f ? 1 : 0;
    pSmx->m_dShallowWaterHighlightMax = pane.fShallowWaterHighlight;
    pSmx->m_s32ShallowWaterColor = static_cast<int>(pane.u32ShallowColor);
    pSmx->m_s32SMXColorPalette = static_cast<int>(pane.u32SMXColorPalette);
    pSmx->m_s32SMXDepthShadingOn = pane.bDepthShading ? 1 : 0;
    pSmx->u32CurrentDepthUnit = pane.u32DepthUnit;
    // The field holds the opacity as a fraction despite its name: 80 percent becomes 0.8. The two
    // bottom-type opacities below are stored the same way.
    pSmx->m_dTransparency = pane.u32Opacity * 0.01;
    pBt->s32BtType = static_cast<int>(pane.u32BTType);
    pBt->m_s32BTBHMinRange = static_cast<int>(pane.u32BTBHMinRange);
    pBt->m_s32BTBHMaxRange = static_cast<int>(pane.u32BTBHMaxRange);
    pBt->m_s32BTBHColorPalette = static_cast<int>(pane.u32BTBHColorPalette);
    pBt->m_s32BTVegMinRange = static_cast<int>(pane.u32BTVegMinRange);
    pBt->m_s32BTVegMaxRange = static_cast<int>(pane.u32BTVegMaxRange);
    pBt->m_s32BTVegColorPalette = static_cast<int>(pane.u32BTVegColorPalette);
    pBt->m_dBTBHTransparency = pane.u32BHOpacity * 0.01;
    pBt->m_dBTVegTransparency = pane.u32VegOpacity * 0.01;

    // Step 12: resample the wanted layers.
    if (bDepth) {
      const auto resample = NAV_SEAM(U_MAPGENERATOR_bUpdateSMXBufferResample_V2);
      if (resample(pSmx, bMenuActive)) {
        po.sSmxOverlayIcon.data = po.depth.get();
        po.sSmxOverlayIcon.s32Width = po.sSmxOverlayIcon.s32Height = SMX_RASTER_SIZE;
        bDepthReady = true;
      }
    }
    // Set once the boundary is in view, whether or not a resample succeeded.
    s32PaneFlag = PANE_DRAWN;
    if (bBottom) {
      const auto update = NAV_SEAM(U_MAPGENERATOR_bUpdateBTBuffer);
      if (update(pBt, bMenuActive)) {
        s_s32BTDisplayMinRange = pBt->m_s32RangeMin;
        po.sBtOverlayIcon.data = po.bottom.get();
        po.sBtOverlayIcon.s32Width = po.sBtOverlayIcon.s32Height = BT_RASTER_SIZE;
        bBottomReady = true;
      }
    }
  }

  // Step 13: the main pane's depth shading decides the order, for both panes.
  const float fAngle = static_cast<float>(pNVI->RotContext.AngleRad);
  // Copies the palette into the blitter's own colour type and updates the neon palette before the
  // blit. The labels come after the blit so that they lie over the depth colours.
  const auto drawDepth = [&] {
    T_NAV_SMX_CLR palette[NAV_SMX_PALETTE_ENTRIES];
    for (U32 i = 0; i < NAV_SMX_PALETTE_ENTRIES; i++) {
      const auto& e = pSmx->m_SoundmeshColor[i].cColor;
      palette[i] = T_NAV_SMX_CLR{e.r, e.g, e.b, e.a};
    }
    T_NAV_vUpdateSMXNeonColorPaletteVector(palette, pSmx->s32SoundmeshActiveColorNumber);
    const T_NAV_SMX_DEPTH_FRAME frame{pSmx->s32FrameMinX,   pSmx->s32FrameMaxX,   pSmx->s32FrameMinY,
                                      pSmx->s32FrameMaxY,   pSmx->dScrCenterPixX, pSmx->dScrCenterPixY,
                                      pSmx->s32SoundmeshTransparentColorIndex};
    vPutRotatedSMX_V2(pBitmap, &po.sSmxOverlayIcon, fAngle, s32ScreenClipXLeft, s32ScreenClipYBottom,
                      s32ScreenClipWidth, s32ScreenClipHeight, &frame);
    T_NAV_vRenderSMXLabel(pNVI, pBitmap, pSmx, ChartRelativeCenterX, ChartRelativeCenterY, s32ScreenClipXLeft,
                          s32ScreenClipYBottom, s32ScreenClipWidth, s32ScreenClipHeight, dZoom);
  };
  const auto drawBottom = [&] {
    T_NAV_SMX_BT_FRAME frame{};
    frame.bValidBT = pBt->bValidBT;
    for (U32 i = 0; i < NAV_SMX_PALETTE_ENTRIES; i++) {
      const auto& e = pBt->BTColor[i].cColor;
      frame.BTColor[i] = T_NAV_SMX_CLR{e.r, e.g, e.b, e.a};
    }
    frame.s32BTTransparentColorIndex = pBt->s32BTTransparentColorIndex;
    frame.u16BTTransparency = pBt->u16BTTransparency;
    frame.dScale = pBt->dScale;
    frame.dScrCenterPixX = pBt->dScrCenterPixX;
    frame.dScrCenterPixY = pBt->dScrCenterPixY;
    vPutRotatedBT(pBitmap, &po.sBtOverlayIcon, fAngle, s32ScreenClipXLeft, s32ScreenClipYBottom, s32ScreenClipWidth,
                  s32ScreenClipHeight, &frame);
  };
  // The layer drawn second covers the first: depth and its labels end up on top without shading,
  // the bottom type with it.
  if (!T_NAV_NEWDATA_Copies().bSMXDepthShading) {
    if (bBottomReady) drawBottom();
    if (bDepthReady) drawDepth();
  } else {
    if (bDepthReady) drawDepth();
    if (bBottomReady) drawBottom();
  }
  // Step 14.
  H_DATABASE_bUpdateValueBoolean(bLeftPane ? FCID("CALL") : FCID("CACD"), FALSE, 2);
}

// With L 1,000, S 2,048 and ppm 1,048,576 the divisor is 1,048,576 x 2,000, giving 512 ground
// metres and a diameter of 32. With S 1,024 it is 1,024 metres, which is over the limit for
// offering "Delete". The divisions are on integers, so both results are whole metres, rounded
// down. Either output pointer may be null.
BOOLEAN T_NAV_SMX_bDeleteGround(U32 u32BarMetres, U32 u32Scaling, S32 nPixelsPerMMM, double* pdGround,
                                double* pdDiameter) {
  const S64 L = u32BarMetres;
  // The shift can bring this to 0 for a short bar, as when L x S is below 1,024.
  const S64 divisor = static_cast<S64>(nPixelsPerMMM) * ((L * static_cast<S64>(u32Scaling)) >> 10);
  if (divisor <= 0) return FALSE;
  if (pdGround != nullptr) *pdGround = static_cast<double>((L << 30) / divisor);
  if (pdDiameter != nullptr) *pdDiameter = static_cast<double>((L << 26) / divisor);
  return TRUE;
}

BOOLEAN T_NAV_SMX_bDeleteNeighbourhood(S32 nChartScale, S32 nCentreNorthingMM, S32 nPixelsPerMMM, double* pdGround,
                                       double* pdDiameter) {
  const SCALE_BAR_LENGTHS* pRow = T_NAV_pGetScaleBarLengths(nChartScale);
  if (pRow == nullptr) return FALSE;
  return T_NAV_SMX_bDeleteGround(pRow->nMeters, U_NAV_u16ScalingMMPerKm(nCentreNorthingMM), nPixelsPerMMM, pdGround,
                                 pdDiameter);
}

// Asks for the tiles of a square around the view centre and draws their edges straight into the
// pane's graphics context. The returns before the pen is set up leave the context untouched; after
// that, control must reach the pen restore at the end.
void T_NAV_vRenderSocialFrames(NAV_VIEW_INFO* pNVI, BOOLEAN bLeftPane) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  const T_NAV_NEWDATA_COPIES& c = T_NAV_NEWDATA_Copies();
  if (!(bLeftPane ? c.bSoundmeshShowBoundaryMain : c.bSoundmeshShowBoundaryRight)) return;
  const auto display = NAV_SEAM(U_SOCIALDATAMNG_bDisplayChartTiles);
  const auto enumerate = NAV_SEAM(U_SOCIALDATAMNG_s32EnumerateChartTiles);
  const auto next = NAV_SEAM(U_SOCIALDATAMNG_u32GetNextChartTile);
  if (!display(pNVI->nPixelsPerMMM)) return;
  // The longer bitmap side in Mercator metres: 800 pixels at ppm 4,096 give 204,800, so the square
  // reaches 102,400 to each side of the centre.
  const S64 side = (static_cast<S64>(std::max(pNVI->pBitmap->pixels_wide, pNVI->pBitmap->pixels_high)) << 20) /
                   pNVI->nPixelsPerMMM;
  // Capped so that the square stays narrower than the whole world at small scales.
  const S64 h = std::min<S64>(side / 2, 20000000);
  const POINT sw{static_cast<S32>(std::clamp<S64>(pNVI->ptCenterMM.x - h, INT32_MIN, INT32_MAX)),
                 static_cast<S32>(std::clamp<S64>(pNVI->ptCenterMM.y - h, INT32_MIN, INT32_MAX))};
  const POINT ne{static_cast<S32>(std::clamp<S64>(pNVI->ptCenterMM.x + h, INT32_MIN, INT32_MAX)),
                 static_cast<S32>(std::clamp<S64>(pNVI->ptCenterMM.y + h, INT32_MIN, INT32_MAX))};
  POSITION a = {}, b = {};
  if (ENG_bIsError(nv_MeterToDegr(&sw, &a)) || ENG_bIsError(nv_MeterToDegr(&ne, &b))) return;
  // Takes both latitudes first, then both longitudes. It comes before the walk because its count
  // limits the loop.
  const S32 n = enumerate(a.lat, b.lat, a.lon, b.lon);
  if (n < 1) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetPixelSize(gc, 1);
  gr_SetColor(gc, 9);
  // Goes from degrees to Mercator metres, then to metres relative to the view, then to turned
  // pixels. It returns false if the first conversion fails, and the tile is then left out.
  const auto pixel = [pNVI](double dLat, double dLon, POINT* pOut) {
    const POSITION pos{dLat, dLon};
    POINT mm{};
    if (ENG_bIsError(nv_DegrToMeter(&pos, &mm))) return false;
    *pOut = T_NAV_ptRelative(pNVI, mm);
    U_NAV_vConvertMMToPixel(pOut, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    return true;
  };
  for (S32 i = 0; i < n; i++) {
    double dMinLat = 0, dMaxLat = 0, dMinLon = 0, dMaxLon = 0;
    const U32 u32Flags = next(&dMinLat, &dMaxLat, &dMinLon, &dMaxLon);
    POINT nw{}, nE{}, se{}, sW{};
    // All four corners must convert before anything is drawn, so a tile never appears with an edge
    // running to an unset corner.
    if ((u32Flags & 2) != 0 && pixel(dMaxLat, dMinLon, &nw) && pixel(dMaxLat, dMaxLon, &nE) &&
        pixel(dMinLat, dMaxLon, &se) && pixel(dMinLat, dMinLon, &sW)) {
      T_NAV_OVERLAY_vReport("overlay tile %d %d %d %d flags %u", nw.x, nw.y, se.x, se.y, u32Flags);
      if ((u32Flags & 8) != 0) {
        gr_SetAbsPenPos(gc, nw.x, nw.y);
        gr_DrawAbsLine(gc, nE.x, nE.y);
      } else {
        // Without the north edge the pen only moves to the north-east corner, where the east edge
        // starts. Flags 2 alone draw the east and south edges; 2 + 4 + 8 = 14 draws all four.
        gr_SetAbsPenPos(gc, nE.x, nE.y);
      }
      gr_DrawAbsLine(gc, se.x, se.y);
      gr_DrawAbsLine(gc, sW.x, sW.y);
      if ((u32Flags & 4) != 0) gr_DrawAbsLine(gc, nw.x, nw.y);
    }
    // Tested outside the drawing branch, so a last tile that is not itself drawn still ends the
    // walk.
    if ((u32Flags & 1) != 0) break;
  }
  T_NAV_OVERLAY_vPenRestore(gc);
}
