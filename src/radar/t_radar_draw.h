// The radar pane of views 160 and 57: a static layer (range rings, heading line) rebuilt only
// when it changes, the radar picture coloured through the palette, the blanked-sector limits,
// the bearing lines and range rings of the markers and the connection dialogs. Always bow up.
// Runs on the view task's thread; the radar view task feeds it through the setters below.
#pragma once

#include "base/g_types.h"
#include "base/types.h"
#include "gfx/view/u_view.h"
#include "radar/t_radar_data.h"

// Palettes: pulse (4 x 9, value 8 the blanked sector) and CHIRP (6 x 256).
extern const COLOR s_aRadarColorPalette[4][9];
extern const COLOR (&s_aChirpRadarColorPalette)[6][256];

constexpr COLOR RADAR_HEADING_LINE_COLOR = 0x0700;
constexpr COLOR RADAR_RANGE_RING_COLOR = 0xFFFF;
constexpr COLOR RADAR_MARKER_COLOR[2] = {0x6E7E, 0x3317};

void T_RADAR_vDrawView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_RADAR_vDrawRadarInfoLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_RADAR_vPreDrawView(void);
float T_RADAR_fCalcPixelsPerMM(void);
BOOLEAN T_RADAR_bIsMyRadarView(S32 s32View, S32 s32Pane);
BOOLEAN T_RADAR_bIsMyRadarSplitView(S32 s32View, S32 s32Pane);
BOOLEAN T_RADAR_bIsMyRadarInfoView(S32 s32View);
S32 T_RADAR_s32CalculateSplitPosition(S32 s32ViewWidth, S32 s32PositionPercent);

// ---- fed by the radar view task ----
void T_RADAR_DRAW_vSetRange(U32 u32Model, U32 u32RangeIdx);
void T_RADAR_DRAW_vSetState(U32 u32State, U32 u32Model);
void T_RADAR_DRAW_vLoadSettings(void);
void T_RADAR_DRAW_vItemChanged(U32 u32FourCharId, U32 u32Value);
void T_RADAR_DRAW_vSetWaitingToConnect(U32 u32Seconds);
void T_RADAR_DRAW_vCursorChanged(void);
// Copies the data task's picture into the view's copy.
BOOLEAN T_RADAR_DRAW_bCopyPicture(void);
// Draws a picture given by the caller (the picture tool).
void T_RADAR_DRAW_vUsePicture(const RADAR_IMAGE_DATA_STRUCT* pPicture);
// The display centre of the last frame and the ring count in use.
POINT T_RADAR_DRAW_ptCentre(void);
U8 T_RADAR_DRAW_u8Rings(void);
// The status dialog text of the last frame (its English text), or null.
const char* T_RADAR_DRAW_pcDialog(void);

// ---- read by the readouts, the editors and the overlay layer (any thread) ----
U32 T_RADAR_DRAW_u32Model(void);
U32 T_RADAR_DRAW_u32RangeIdx(void);
U32 T_RADAR_DRAW_u32DataBoxOption(void);
BOOLEAN T_RADAR_DRAW_bIsChirp(void);
BOOLEAN T_RADAR_DRAW_bIsPulse(void);
// The range "CRRG" in nautical miles (0 when missing) and the ring interval (0 without rings).
float T_RADAR_DRAW_fRangeNM(void);
float T_RADAR_DRAW_fRingInterval(void);
// Marker m (0 or 1): bearing in degrees from the heading line and range in nautical miles;
// RADAR_MARKER_NOT_PLACED when not placed. The editors set them while they run.
float T_RADAR_DRAW_fEbl(U32 m);
float T_RADAR_DRAW_fVrm(U32 m);
void T_RADAR_DRAW_vSetMarker(U32 m, float fEbl, float fVrm);
// The pane of the last frame (the cursor window).
WINDOW_LOCATION T_RADAR_DRAW_CursorWindow(void);
// The marker colours and dashes.
extern const float s_fEblVrmDashLength[2];
extern const float s_fEblVrmDashPlusSpaceLength[2];
// Dashed range ring of radius r around c in colour col (arcs of radius r and r + 1).
void T_RADAR_DRAW_vDashedRing(BITMAP* pBitmap, POINT c, S32 r, U32 m);
