// The 360 display's overlays, drawn by the 360 layer over the sweep picture: the navigation
// overlay (waypoints and the rest of the chart overlay, scaled so that the outer ring spans
// the 360 range), the boat with the transducer's mounting-offset marker, the action boxes
// that tell which keys do what while the heading offset is set or an area is placed, and the
// zoom and quick-sweep info boxes. Also the cursor's chart position, which needs the same
// scale and heading.
#pragma once

#include <atomic>

#include "chart/task/t_chart_types.h"
#include "base/types.h"
#include "base/g_types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"

// The overlay scale: screen pixels per Mercator metre at the 360 range.
extern float s_fPixelsPerMM;
// The compass heading the overlay and the cursor use (degrees), smoothed from "IHDC".
extern float s_fHeadingCompass;
// The navigation context of the 360 view, and whether its heading and position were known
// when it was last set up.
extern NAV_VIEW_INFO s_PPINavViewInfo;
extern std::atomic<BOOLEAN> s_bPPICompassReady;

// Pixels per Mercator metre: the outer radius over the northing span of the 360 range north of
// the boat (or of the locked position); 0 when there is no span.
float T_N_HISTORY_fCalcPixelsPerMM(void);
// Fills s_PPINavViewInfo for a pane; TRUE when the boat's position and heading are known.
BOOLEAN T_N_HISTORY_bSetupNVI(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

// The key hints: heading offset (70 high from y 530) and isolate placement (100 high from
// y 500). pClip points at the pane's clip values; its first (the left edge) is used.
void T_N_HISTORY_vDrawOverlayCursorActionBox(BITMAP* pBitmap, PIXEL* pClip);
void T_N_HISTORY_vDrawIsolateActionBox(BITMAP* pBitmap, PIXEL* pClip);
// " %dx " at the right edge (nothing at zoom 0), and "Quick Sweep" at the bottom left.
void T_N_HISTORY_vDrawSweepZoomInfoBox(BITMAP* pBitmap);
void T_N_HISTORY_vDrawQuickSweepInfoBox(BITMAP* pBitmap, PIXEL* pClipLeft);

// The 360 layer's steps: the navigation overlay (before the sector edges), the boat with its
// mounting-offset marker, and the action and info boxes (after the readout box).
void T_N_HISTORY_vDrawPPINavOverlay(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_N_HISTORY_vDrawPPIBoat(BITMAP* pBitmap);
void T_N_HISTORY_vDrawPPIBoxes(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
// The mounting offset "YMSO" in pixels from the centre (positive: up the screen).
S32 T_N_HISTORY_s32PPIMountingOffsetPixels(void);

// The cursor's chart position ("ICLN", "ICLT", "ICLV") for the cursor offset, when navigation
// is shown on the 360 display and a position is known (the cursor keys call it).
void T_N_HISTORY_vPPICursorPosition(void);

// The heading average forgotten (tests).
void T_N_HISTORY_vResetPPIOverlay(void);
