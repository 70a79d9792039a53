// The sonar history's windows: nine ring pictures (one pixel column per ping), which beam feeds
// which pane in each sonar view, and the predicates that tell what a view shows. Beams 0-4 are
// acquired (2D low, 2D high, side left, side right, down-looking imaging); 5 is the blended 2D picture,
// 6 the combined down-looking picture; 255 none.
#pragma once

#include <atomic>

#include "base/types.h"
#include "base/g_types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/s_tsu.h"
#include "sonar/ping/ping_descriptor.h"

constexpr U32 SONAR_WINDOWS = 9;
constexpr U32 SONAR_DISPLAY_BEAMS = 7;
constexpr BEAM SONAR_NO_BEAM = 255;
constexpr U32 HISTORY_RING_COLUMNS = 1044;
constexpr U32 HISTORY_PANE_HEIGHT = 600;       // rows of a horizontal ring column
constexpr U32 HISTORY_HALF_PANE_HEIGHT = 300;
constexpr U32 HISTORY_VERTICAL_LENGTH = 1024;  // samples across a vertical ring row

typedef enum tag_SIDE_BEAM_VIEW : U32 {
  SIDE_BEAM_LEFT = 1,
  SIDE_BEAM_RIGHT = 2,
  SIDE_BEAM_BOTH = 3,
} SIDE_BEAM_VIEW;

typedef enum tag_QUAD_LAYOUT : U32 {
  QUAD_LAYOUT_VERTICAL = 0,
  QUAD_LAYOUT_HORIZONTAL = 1,
  QUAD_LAYOUT_3_PANE_FLAT = 2,
  QUAD_LAYOUT_3_PANE_SLANTED = 3,
} QUAD_LAYOUT;

typedef struct tag_SONAR_HISTORY {
  BITMAP* pBmp;  // the ring; none until the rings are created
  U16 u16NextFreeColumn;
  U32 Resource;  // RES_HISTORY for every window
} SONAR_HISTORY;

typedef struct tag_SONAR_WINDOW {
  BEAM Beam;
  SONAR_HISTORY ScreenHistory;
  BOOLEAN bTriggerTotalScreenUpdate;
  BOOLEAN bManualDepthRange;
  float fUpperDisplayedMetres;
  float fLowerDisplayedMetres;
  U32 u32UpperDigits;
  U32 u32LowerDigits;
  U32 u32UpperSample;
  U32 u32LowerSample;
  U32 u32HistoryHeight;
  U32 u32DepthRangeLookback;
  BOOLEAN bVerticalScroll;
} SONAR_WINDOW;

typedef struct tag_SONAR_VIEW_INFO {
  SONAR_WINDOW Window[SONAR_WINDOWS];
  BEAM LVSBeam;
  U32 u32LVSWidth;
  U32 u32DepthLines;
  U32 u32ZoomLevel;
  U32 u32ChartSpeed;
  POST_PROCESS_MODE BottomView;
  U32 unitsDepth;
  float fMinDepthRangeDifference;
  BOOLEAN bZadiZA;
  BOOLEAN bColorIntensityBar;
  BOOLEAN bBottomLockZoom;
  float fBottomRange;
  QUAD_LAYOUT eQuadLayout;
} SONAR_VIEW_INFO;

typedef COLOR BLENDING_FUNCTION(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN bNoiseTooHigh);

// The fish of each history column of a beam: one list per ring column, the newest at the index.
typedef struct tag_FISH_TARGET_HISTORY {
  U16 u16IndexToMostRecentTargets;
  FISH_TARGET_LIST Items[HISTORY_RING_COLUMNS];
} FISH_TARGET_HISTORY;

// Per display beam 0-6.
typedef struct tag_BEAM_INFO {
  BOOLEAN bPinging;
  BEAM beamBlend;
  BOOLEAN bFishListDirty;
  BLENDING_FUNCTION* pfBlend;
  SONAR_WINDOW* pMain;
  SONAR_WINDOW* pZoom;
  FULL_SCREEN_TSU* pTSUStore;  // beams 0-4; none for the display beams 5 and 6
  FISH_TARGET_LIST FishList;    // fish of the newest ping
  FISH_TARGET_HISTORY FishHistory;
  S8 s8Gain;
  SONAR_WINDOW* pLowerMain;
  SONAR_WINDOW* pUpperMain;
} BEAM_INFO;

extern SONAR_VIEW_INFO SonarViewInfo;
extern BEAM_INFO (&s_sBeamInfo)[SONAR_DISPLAY_BEAMS];
// The pane background: set by the history task with the 2D palette, read by the column adders
// and the view task's draws, each read whole.
extern std::atomic<COLOR> BackGroundColor;

// The column stores of the acquired beams 0-4 (under RES_TSU). Every column owns one
// 2048-byte slot of static sample memory: beams 0 and 1 in two planes of TSUData, beams 2 and
// 3 in two planes of TSUSIData, beam 4 in TSUSTData.
constexpr U32 TSU_STORES = 5;
extern FULL_SCREEN_TSU TSUStore[TSU_STORES];
extern U8 (&TSUData)[2][TSU_COLUMNS][TSU_DATA_LENGTH];
extern U8 (&TSUSIData)[2][TSU_COLUMNS][TSU_DATA_LENGTH];
extern U8 (&TSUSTData)[1][TSU_COLUMNS][TSU_DATA_LENGTH];

// Links store k to beam k's pTSUStore and its columns to their sample slots, sets both
// counters to 0 and resets every column, under RES_TSU.
void T_N_HISTORY_vLinkColumnStores(void);

// The history's copies of the view settings the layout reads (written by the history task):
// the selected 2D beam ("YSSV", 0-5), the side selections of the main, lower and upper side
// panes, and the unzoomed width of the zoom view.
void T_N_HISTORY_vSetBeamSelect(BEAM beamSelect);
void T_N_HISTORY_vSetSideSelection(U32 u32Main, U32 u32Lower, U32 u32Upper);
void T_N_HISTORY_vSetUnZoomedWidth(U32 u32Width);
// The side selection copy: 0 main, 1 lower, 2 upper (SIDE_BEAM_BOTH for any other index).
U32 T_N_HISTORY_u32SideSelection(U32 u32Which);

// A draw's copy of window u32Window: the lay-out as the caller holds it (RES_S_INFO) with the
// ring's fields (bitmap, next free column) read under the ring's lock (RES_HISTORY), which the
// column adders and the playback's emptying write them under.
SONAR_WINDOW T_N_HISTORY_sWindowCopy(U32 u32Window);
// The ring of the window a copy was taken from (the record's own ring when it is no window's
// copy). The unrolls and the rebuild read its next free column under RES_HISTORY together with
// the pixels, never the copy's: a column added since the copy is whole, a copy's column may not be.
const SONAR_HISTORY* T_N_HISTORY_pWindowRing(const SONAR_WINDOW* pWindow);

// Gives every window its ring bitmap (static storage) of 1044 x 600 pixels cleared to colour
// value 0; the layout shapes it to its pane. Before this the layout shapes no bitmaps.
void T_N_HISTORY_vCreateRings(void);

// Lays out the windows for the current view ("CVEW") and publishes the live-strip beam in
// "CSRB". Every length is bounded: 0-600 for a horizontal window, 0-1024 for a vertical one,
// whatever percentages the split items hold. Takes RES_S_INFO (nested when the caller holds it)
// and, to clear and shape the rings, RES_HISTORY.
void vSetupSonarWindows(void);

// The view the windows were last laid out for (the current view when vSetupSonarWindows read
// it); 0 before any lay-out.
LAYER_ID T_N_HISTORY_eLaidOutView(void);

BOOLEAN bVerticalScrollingWindow(LAYER_ID eLayer, SPLIT_WINDOW_TYPE eSplit);

// What a view shows; UNKNOWN_VIEW / UNKNOWN_SPLIT stand for the current view and split.
BOOLEAN T_N_HISTORY_bIsDownImageView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN T_N_HISTORY_bIs2DZoomKeyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN T_N_HISTORY_bIs2DCheckKeyView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
BOOLEAN T_N_HISTORY_bIsSideImageView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
