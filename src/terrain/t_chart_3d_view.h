// The 3D chart's view services: the renderer's camera for a view context, a stack of view
// contexts for callers that change the camera for a while (the navigation overlays), the
// visibility test of a chart point, its projection to the screen, the clip of a segment to the
// visible ground, and a 3D line. Points are centre-relative Mercator metres; screen points come
// back with row 0 at the bottom.
//
// Everything works on the 3D chart task's renderer context and is meant for that task's thread
// (its frames and the overlay drawn into them); other threads project through a copied context.
#pragma once

#include "base/types.h"
#include "chart/task/t_chart_types.h"
#include "terrain/render/ts_display.h"

// The camera's constants.
constexpr S32 CHART_3D_PITCH = 245396;           // 337 degrees in 1/262144 of a turn
constexpr float CHART_3D_YAW_PER_DEGREE = 728.1778f;
constexpr float CHART_3D_FOV = 35.0f;
constexpr float CHART_3D_NEAR = 0.1f;
constexpr float CHART_3D_FAR = 10000.0f;
constexpr S32 CHART_3D_RECENTRE = 0x40000;       // 1024 m in model units
constexpr S32 CHART_3D_CLIP_ROW_BOTTOM = 599;
constexpr S32 CHART_3D_CLIP_ROW_HORIZON = 99;
constexpr S32 CHART_3D_VIEW_STACK = 4;
constexpr S32 CHART_3D_HALF_EARTH = 20038300;    // wrapping of Mercator x
constexpr S32 CHART_3D_EARTH = 40076600;

// The task's renderer context and its own view context (entry 0 of the stack).
tsDisplay* T_CHART_3D_psDisplay(void);
NAV_VIEW_INFO* T_CHART_3D_psTaskView(void);
// The context on top of the stack (the one frames are rendered with).
NAV_VIEW_INFO* T_CHART_3D_psTopView(void);
S32 T_CHART_3D_nViewStackIndex(void);
// Sets up the stack (entry 0 the task's context, index 0, bRederudiRender 1) and forgets the
// clip factors' pair. Frees copies still pushed.
void T_CHART_3D_vInitViewStack(void);

// The reload flag: every cached tile mesh is rebuilt in the next frames (set when the vertex
// offset moves, by setting changes, cleared by the frames).
void T_CHART_3D_vSetReload(BOOLEAN bReload);
BOOLEAN T_CHART_3D_bReload(void);

// x wrapped into -20038300 .. 20038300.
S32 T_CHART_3D_s32WrapX(S64 x);

NAV_VIEW_INFO* T_CHART_3D_pPush3DView(void);
NAV_VIEW_INFO* T_CHART_3D_pPop3DView(void);
void T_CHART_3D_vUpdate3DView(NAV_VIEW_INFO* pNVI);
// Mask 0: within the horizon distance; other masks: the renderer's clip planes (127 every plane,
// and then the horizon test as well).
BOOLEAN T_CHART_3D_bIn3DView(POINT* ppt, S32 s32ClipMask, NAV_VIEW_INFO* pNVI);
// pDisplay null: the task's renderer context. A point the renderer refuses is left as it was.
void T_CHART_3D_vProjectPoint(POINT* ppt, S32 nAltitude, POINT* pptOffsetCenterMM, POINT* pptDataOrigin, tsDisplay* pDisplay);
BOOLEAN T_CHART_3D_bClipLineTo3DView(POINT* ppt0, POINT* ppt1, GP_ROTCONTEXT* pRotContext, NAV_VIEW_INFO* pNVI);
BOOLEAN T_CHART_3D_bDrawClippedLine(POINT* ppt1, S32 nAlt1, POINT* ppt2, S32 nAlt2, NAV_VIEW_INFO* pNVI);
