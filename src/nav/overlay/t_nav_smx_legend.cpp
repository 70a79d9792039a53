/*
 * Chooses, places and draws the colour bar that explains the sounding overlay's colours on a chart
 * pane. T_NAV_SMX_tColorBar reads the pane's settings and returns the picture and its position
 * without drawing; T_NAV_vRenderSMXColorBar draws from that result, first the background, then the
 * picture, then the two ends of the depth range. The picture tables at the top turn palette
 * numbers into icons.
 */
#include "nav/overlay/t_nav_smx_legend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/layer_id.h"
#include "board/util/u_convert.h"
#include "chart/render/t_chart_decorations.h"
#include "chart/render/t_chart_placement.h"
#include "core/store/h_database.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "gfx/view/u_view.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/overlay/t_nav_overlay_common.h"
#include "ui/info/t_info_layers.h"
#include "nav/overlay/t_nav_smx.h"
#include "nav/task/t_nav_services.h"

// The one list fills both the legend's and the menu's array. Its length has to match their size: a
// list one short would still compile and leave a null last picture.
#define SMX_HARDNESS_BARS                                                                                \
  {&Soundmesh_Hardness_Palette_1, &Soundmesh_Hardness_Palette_2, &Soundmesh_Hardness_Palette_3,           \
   &Soundmesh_Hardness_Palette_4, &Soundmesh_Hardness_Palette_5, &Soundmesh_Hardness_Palette_6}
#define SMX_VEGETATION_BARS                                                                                \
  {&Soundmesh_Vegetation_Palette_1, &Soundmesh_Vegetation_Palette_2, &Soundmesh_Vegetation_Palette_3,     \
   &Soundmesh_Vegetation_Palette_4, &Soundmesh_Vegetation_Palette_5, &Soundmesh_Vegetation_Palette_6,     \
   &Soundmesh_Vegetation_Palette_7}
// The order is tied to s_au32GenericNumbers: position i here is the picture for the palette number
// at position i there.
#define SMX_DEPTH_BARS                                                                                     \
  {&Soundmesh_Generic_Palette_1, &Soundmesh_Generic_Palette_2,  &Soundmesh_Generic_Palette_3,             \
   &Soundmesh_Generic_Palette_4, &Soundmesh_Generic_Palette_5,  &Soundmesh_Generic_Palette_6,             \
   &Soundmesh_Generic_Palette_7, &Soundmesh_Generic_Palette_8,  &Soundmesh_Generic_Palette_9,             \
   &Soundmesh_Generic_Palette_10, &Soundmesh_Generic_Palette_11, &Soundmesh_Generic_Palette_12}
const ICON* const g_SMX_Hardness_Palette[6] = SMX_HARDNESS_BARS;
const ICON* const g_SMX_Vegetaion_Palette[7] = SMX_VEGETATION_BARS;
// The menu rows of the same palettes ("SABC", "SAVC", "SAC1") show the same pictures.
const ICON* const g_SMX_Menu_Hardness_Palette[6] = SMX_HARDNESS_BARS;
const ICON* const g_SMX_Menu_Vegetation_Palette[7] = SMX_VEGETATION_BARS;
const ICON* const g_SMX_Menu_Generic_Palette[12] = SMX_DEPTH_BARS;
// "Highlight Color" ("SAC2") and "Shallow Color" ("SAC3"): values 1 and 2, the colours the live
// chart draws the highlighted depth and the shallow water in.
const ICON* const g_SMX_Menu_DepthHighlight_Palette[2] = {&Soundmesh_Highlight_Color_1, &Soundmesh_Highlight_Color_2};
const ICON* const g_SMX_Menu_ShallowWater_Palette[2] = {&Soundmesh_Shallow_Color_1, &Soundmesh_Shallow_Color_2};

namespace {

constexpr S32 CHART_INSTRUMENT_VIEW = 41;
constexpr S32 CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW = 48;
constexpr S32 CHART_PLUS_CHART_ICE_VIEW = 78;
constexpr S32 LABEL_TEXT_COLOUR = 35;
constexpr S32 LABEL_BOX_COLOUR = 237;

// The numbers have gaps, so they are searched and not used as an index: 31 stands at position 8
// and selects Soundmesh_Generic_Palette_9, while 4 is absent and gets the range bar.
const U32 s_au32GenericNumbers[12] = {1, 2, 3, 6, 8, 9, 10, 11, 31, 32, 33, 34};

// The labels' face, which is also the scale bar's.
const FONT_DEF* s_pLabelFont(void) {
  return U_WSTRING_bIsUnicodeLanguage() ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}

}  // namespace

const ICON* T_NAV_SMX_pDepthBar(U32 u32Palette) {
  for (U32 i = 0; i < 12; i++)
    if (s_au32GenericNumbers[i] == u32Palette) return g_SMX_Menu_Generic_Palette[i];
  return &Soundmesh_Range_ColorBar;
}

// A null pIcon in the result means no bar. The box and the picture share their lower left corner
// except for the depth bar, whose picture stands 21 rows higher to leave room for the labels.
T_NAV_SMX_BAR T_NAV_SMX_tColorBar(const NAV_VIEW_INFO* pNVI, BOOLEAN bRightPane) {
  T_NAV_SMX_BAR bar{nullptr, FALSE, POINT{0, 0}, POINT{0, 0}, 0, 0};
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return bar;
  // The flag T_NAV_SMX_tPane takes is the reverse of bRightPane.
  const T_NAV_SMX_PANE pane = T_NAV_SMX_tPane(bRightPane ? FALSE : TRUE);
  bool bDepthBar = false;
  if (pane.u32ColorBar == 1) {
    if (!T_NAV_SMX_bDepthWanted(pane)) return bar;
    bDepthBar = true;
  } else if (pane.u32ColorBar == 2) {
    // Types other than 1 are judged by u32VegOpacity, type 0 included.
    const U32 u32Opacity = pane.u32BTType == 1 ? pane.u32BHOpacity : pane.u32VegOpacity;
    if (!pane.bBottomLayer || u32Opacity == 0) return bar;
    if (pane.u32BTType == 0) {
      bDepthBar = true;
    } else if (pane.u32BTType == 1) {
      const U32 p = pane.u32BTBHColorPalette;
      bar.pIcon = p >= 1 && p <= 6 ? g_SMX_Hardness_Palette[p - 1] : &Soundmesh_Range_ColorBar;
    } else if (pane.u32BTType == 2) {
      const U32 p = pane.u32BTVegColorPalette;
      bar.pIcon = p >= 1 && p <= 7 ? g_SMX_Vegetaion_Palette[p - 1] : &Soundmesh_Range_ColorBar;
    } else {
      bar.pIcon = &Soundmesh_Range_ColorBar;
    }
  } else {
    return bar;
  }
  if (bDepthBar) {
    bar.pIcon = T_NAV_SMX_pDepthBar(pane.u32SMXColorPalette);
    bar.bLabels = TRUE;
  }
  const S32 view = static_cast<S32>(U_VIEW_eCurrentView());
  const bool bNorthUp = T_NAV_OVERLAY_bFetchBool("SNUP");
  // Every branch that gets here has set a picture, which the width relies on.
  S32 x = pNVI->pBitmap->s32ClipRight - bar.pIcon->nWidth - 10;
  S32 y = 10;
  // These two views start at row 96 and move the bar 113 columns left under north-up; others keep
  // the right edge and go up to row 73, apart from the left pane of two split views. With clip
  // right 800 and a picture 200 wide, x is 590, or 477 after the move.
  if (view == CHART_INSTRUMENT_VIEW || view == CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW) {
    y = 96;
    if (bNorthUp) x -= 113;
  } else if (bNorthUp &&
             !(!bRightPane && (view == CHART_PLUS_CHART_VIEW_PRIORITY || view == CHART_PLUS_CHART_ICE_VIEW))) {
    y = 73;
  }
  // Above the man-overboard bar along the bottom of the screen, as the north-up box.
  y += std::max<S32>(0, T_INFO_s32BottomBarHeight() - pNVI->pBitmap->s32ClipBottom);
  const S32 nLift = bDepthBar ? 21 : 0;
  const S32 nHeight = nLift + bar.pIcon->nHeight;
  // A pane too narrow for the legend beside what stands at its left edge (the readouts over the
  // chart, the scale bar and its label: the chart pane of the chart/sonar/down combination) has
  // it at its top right instead, 10 rows below the top, where it hides none of them.
  const S32 nLeft = T_CHART_nLeftEdgeRight(pNVI, y, y + nHeight - 1, s_pLabelFont());
  // Keeps 4 columns free at the left. Rows count inclusively, hence the 1: clip top 479 and height
  // 50 give y = 420 and a top row of 469.
  if (nLeft > 0 && x < nLeft + 4) y = pNVI->pBitmap->s32ClipTop - 10 - nHeight + 1;
  bar.ptLowerLeft = POINT{x, y + nLift};
  bar.ptBoxLowerLeft = POINT{x, y};
  bar.nBoxWidth = bar.pIcon->nWidth;
  bar.nBoxHeight = nHeight;
  return bar;
}

void T_NAV_SMX_vBarLabel(float fMetres, U32 u32DepthUnit, char* pcText, U32 u32Size) {
  if (pcText == nullptr || u32Size == 0) return;
  double d = std::isfinite(fMetres) ? fMetres : 0.0;
  if (u32DepthUnit == U_FEET || u32DepthUnit == U_FATHOMS)
    d = dConvertFromInternal(d, D_DEPTH, static_cast<UNIT_TYPE>(u32DepthUnit));
  // !(d > 0) also catches a value that is not a number. Large values stop at 1,000,000,000, which
  // keeps the cast in range.
  const int n = !(d > 0) ? 0 : d > 1.0e9 ? 1000000000 : static_cast<int>(d + 0.5);
  std::snprintf(pcText, u32Size, "%d", n);
}

void T_NAV_vRenderSMXColorBar(NAV_VIEW_INFO* pNVI, BOOLEAN bRightPane) {
  const T_NAV_SMX_BAR bar = T_NAV_SMX_tColorBar(pNVI, bRightPane);
  if (bar.pIcon == nullptr) return;
  // The background goes first because it spans the picture's area as well.
  if (bar.bLabels) {
    POINT box = bar.ptBoxLowerLeft;
    G_BOX_vDrawFilled(pNVI->pBitmap, gCOLOR_pcolColorTable[LABEL_BOX_COLOUR], &box, static_cast<U32>(bar.nBoxWidth),
                      static_cast<U32>(bar.nBoxHeight));
  }
  // A copy is passed, so the labels can start from bar.ptLowerLeft whatever the call does to it.
  POINT at = bar.ptLowerLeft;
  G_ICON_vPut(pNVI->pBitmap, bar.pIcon, &at);
  T_NAV_OVERLAY_vReport("overlay smx bar %dx%d %d %d", bar.pIcon->nWidth, bar.pIcon->nHeight, at.x, at.y);
  if (!bar.bLabels) return;
  // The labels stand on the uncorrected point: 21 rows below the depth bar's picture.
  const S32 x = bar.ptLowerLeft.x, y = bar.ptLowerLeft.y - 21;
  const U32 u32Unit = T_NAV_SMX_tPane(bRightPane ? FALSE : TRUE).u32DepthUnit;
  const FONT_DEF* pFont = s_pLabelFont();
  float fMin = 0, fMax = 0;
  // A failed fetch sets the end to 0 again, so its label reads 0.
  if (!T_NAV_OVERLAY_bFetchFloat("SACN", &fMin)) fMin = 0;
  if (!T_NAV_OVERLAY_bFetchFloat("SACX", &fMax)) fMax = 0;
  char acMin[24], acMax[24];
  T_NAV_SMX_vBarLabel(fMin, u32Unit, acMin, sizeof acMin);
  T_NAV_SMX_vBarLabel(fMax, u32Unit, acMax, sizeof acMax);
  T_NAV_OVERLAY_vReport("overlay smx bar labels %s %s", acMin, acMax);
  // Comes after the report, which thus logs plain digits, and before the widths are measured,
  // since the replaced text is what gets drawn.
  if (U_WSTRING_bIsUnicodeLanguage()) {
    U_WSTRING_vReplaceNarrowWithWide(acMin);
    U_WSTRING_vReplaceNarrowWithWide(acMax);
  }
  const S32 wMax = static_cast<S32>(G_TRUETYPE_M_u32GetWidth(acMax, pFont));
  const S32 wMin = static_cast<S32>(G_TRUETYPE_M_u32GetWidth(acMin, pFont));
  // Right-aligned: with a picture 200 wide and text 30 wide, the text starts at x + 166 and its
  // box covers x + 164 to x + 197.
  const S32 textMaxX = x + bar.pIcon->nWidth - 4 - wMax;
  POINT box{textMaxX - 2, y};
  G_BOX_vDrawFilled(pNVI->pBitmap, gCOLOR_pcolColorTable[LABEL_BOX_COLOUR], &box, static_cast<U32>(wMax + 4), 18);
  POINT text{textMaxX, y + 3};
  G_TRUETYPE_M_vPut(pNVI->pBitmap, acMax, &text, gCOLOR_pcolColorTable[LABEL_TEXT_COLOUR], pFont);
  // Drawn second, so the minimum stays whole if the two boxes meet on a narrow picture.
  box = POINT{x, y};
  G_BOX_vDrawFilled(pNVI->pBitmap, gCOLOR_pcolColorTable[LABEL_BOX_COLOUR], &box, static_cast<U32>(wMin + 4), 18);
  text = POINT{x + 2, y + 3};
  G_TRUETYPE_M_vPut(pNVI->pBitmap, acMin, &text, gCOLOR_pcolColorTable[LABEL_TEXT_COLOUR], pFont);
}

BOOLEAN T_NAV_bWillRenderSMXColorBar(void) {
  // A value of 1 or more for either pane is enough to go on; the answer then rests on the depth
  // setting of the pane fetched with TRUE.
  if (s_s32hasSoundmeshOnChartImageMain < 1 && s_s32hasSoundmeshOnChartImageRight < 1) return FALSE;
  return T_NAV_SMX_bDepthWanted(T_NAV_SMX_tPane(TRUE));
}
