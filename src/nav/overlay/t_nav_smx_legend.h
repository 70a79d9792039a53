// The live chart's colour bar on a chart pane: the picture of the depth palette with the
// palette's minimum and maximum depth, or of the hardness or vegetation palette, in the pane's
// lower right (above the north-up box where that is shown). Drawn by the chart overlay on top
// of the composed pane, on the view task.
#pragma once

#include "base/types.h"
#include "chart/task/t_chart_types.h"
#include "gfx/image/g_image_types.h"

// The bar pictures of the hardness palettes 1-6 and the vegetation palettes 7 (entry p - 1 for
// palette p); the menu rows of the two palettes show the same pictures.
extern const ICON* const g_SMX_Hardness_Palette[6];
extern const ICON* const g_SMX_Vegetaion_Palette[7];

// The depth bar's picture of a depth palette number: the numbers 1, 2, 3, 6, 8, 9, 10, 11 and
// 31-34 have their own, any other number the plain range bar.
const ICON* T_NAV_SMX_pDepthBar(U32 u32Palette);

// What a pane's colour bar shows, and where (the lower-left corner of its picture), and the box
// the whole legend covers: the picture and, for the depth bar, the row of its labels 21 pixels
// below it with the rows and columns between them, so that nothing drawn before it shows through
// the legend.
struct T_NAV_SMX_BAR {
  const ICON* pIcon;  // null: no bar
  BOOLEAN bLabels;    // the depth range's minimum and maximum beside it
  POINT ptLowerLeft;
  POINT ptBoxLowerLeft;
  S32 nBoxWidth, nBoxHeight;
};
// From the pane's colour-bar setting (1 depth, 2 bottom type), its layers' opacities, the
// bottom-type kind and palettes, the view, the north-up indicator ("SNUP") and the bitmap's
// right clip. A hardness or vegetation palette number outside its range shows the plain range
// bar without labels.
T_NAV_SMX_BAR T_NAV_SMX_tColorBar(const NAV_VIEW_INFO* pNVI, BOOLEAN bRightPane);
// A depth label's text: metres in the depth unit, rounded, 0 below 0 ("SACN"/"SACX").
void T_NAV_SMX_vBarLabel(float fMetres, U32 u32DepthUnit, char* pcText, U32 u32Size);

// Draws the bar and, for the depth bar, "SACN" and "SACX" in colour entry 35 on boxes of entry
// 237 at its lower corners, over a backing of entry 237 that fills the legend's box (a route or
// track under the legend once showed between the labels and the picture).
void T_NAV_vRenderSMXColorBar(NAV_VIEW_INFO* pNVI, BOOLEAN bRightPane);
// TRUE when a pane shows the live chart (pane flag 1 or more) and the main pane's depth layer
// is drawn.
BOOLEAN T_NAV_bWillRenderSMXColorBar(void);
