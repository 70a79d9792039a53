// The sonar views: one function per view, TRUE registers the view's pane layers and its
// information layer with the view task, FALSE removes them (safe for a view never shown). The
// transducer enable logic calls them from its event tables; the view lists name the panes of
// each kind of sonar picture for the per-view menus.
#pragma once

#include "base/types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"

typedef struct tag_VIEW_AND_SPLIT {
  LAYER_ID eView;
  SPLIT_WINDOW_TYPE eSplit;
} VIEW_AND_SPLIT;

constexpr U32 ALL_2D_VIEWS = 22, ALL_SIDE_VIEWS = 11, ALL_NADIVIEW_VIEWS = 9;
extern const VIEW_AND_SPLIT All2DViews[ALL_2D_VIEWS];
extern const VIEW_AND_SPLIT AllSideViews[ALL_SIDE_VIEWS];
extern const VIEW_AND_SPLIT AllNadiviewViews[ALL_NADIVIEW_VIEWS];

// The information layer's user word of most sonar views.
constexpr U32 SONAR_INFO_USER = 3355443;

void vView2D(BOOLEAN bEnable);
void vViewDualBeamScreen(BOOLEAN bEnable);
void vView2DZoom(BOOLEAN bEnable);
void vViewNadiview(BOOLEAN bEnable);
void vViewVerticalScroll(BOOLEAN bEnable);
void vViewVerticalScroll_HorizontalSplit(BOOLEAN bEnable);
void vViewSideScan2DCombo(BOOLEAN bEnable);
void vViewNadiviewPlus2D(BOOLEAN bEnable);
// Each of these two registers two views.
void vViewNadiviewPlusSI(BOOLEAN bEnable);
void vViewNadiviewPlusSIPlusSonar(BOOLEAN bEnable);
// The half 360 view: no transducer table registers it.
void vViewPPIHalfDisplay(BOOLEAN bEnable);
void vViewOverlayCombo(BOOLEAN bEnable);
void vChartPlusDIView(BOOLEAN bEnable);
void vViewVexaDigits(BOOLEAN bEnable);

// TRUE when a 2D transducer id has a second 2D beam (bits 0x2, 0x4, 0x8 within the beams of
// the table); ids of 36 or more have none.
BOOLEAN S_VIEWS_bHasDualBeam(U32 u32Transducer2D);


// The banners of the sonar views.
extern const char* const Playback_Banner[];
extern const char* const Simulation_Banner[];
extern const char* const Accessory_Required_Banner[];
