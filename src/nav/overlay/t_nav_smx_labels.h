// The live chart's depth labels on a chart pane: the labels the live-charting task placed along
// the contours (a 26 x 26 table of cells), each drawn at its position with the depth in the depth
// unit, turned along its contour and kept readable (never upside down). Fewer labels as the pane
// zooms out. Runs on the view task.
#pragma once

#include "base/types.h"
#include "chart/task/t_chart_types.h"
#include "livemap/smx_overlay.h"

// The step between drawn labels by the zoom (screen pixels per grid cell): 1 from 0.9, 2 from
// 0.5, 3 from 0.25, else 5.
S32 T_NAV_SMX_s32LabelStep(double dZoom);
// A label's text: the depth in metres in the depth unit (feet and fathoms converted), rounded
// to the nearest whole number, 0 for a negative depth; FALSE for a depth that is not a number.
BOOLEAN T_NAV_SMX_bLabelText(double dDepth, U32 u32DepthUnit, char* pcText, U32 u32Size);
// A label's angle in degrees: the pane rotation minus the label's direction, brought into -90
// to 90 by steps of 180.
double T_NAV_SMX_dLabelAngle(double dPaneDegrees, double dLabelDegrees);

// Draws the valid labels of pSmx->MapLabels that lie strictly inside the clip rectangle (left,
// bottom, width, height in bitmap pixels), the image centre being in Mercator metres. The table
// is walked by rows of its first index; after a drawn label the next step - 1 labels of the row
// are skipped, and after a row with a drawn label the next step - 1 rows.
void T_NAV_vRenderSMXLabel(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, SMX_OVERLAY* pSmx, S32 ChartRelativeCenterX,
                           S32 ChartRelativeCenterY, S32 s32ScreenClipXLeft, S32 s32ScreenClipYBottom,
                           S32 s32ScreenClipWidth, S32 s32ScreenClipHeight, double dZoom);
