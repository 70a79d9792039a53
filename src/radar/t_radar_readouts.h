// The readout boxes of the radar pane: bottom left the gain box (pulse gain or CHIRP preset mode,
// and the orientation) with the box of bearing line and range ring 1 stacked on it, bottom right
// the range box (range and ring interval) with the box of marker 2 on it. Drawn by the pane in
// every frame, or by the information layer at a height of its own (then the pane skips one
// frame's boxes). Runs on the view task's thread.
#pragma once

#include <cstddef>

#include "base/g_types.h"
#include "base/types.h"
#include "gfx/image/g_image_types.h"
#include "ui/info/t_info_layers.h"

enum READOUT_BOX_POSITION : U32 { LEFT_READOUTBOX = 0, RIGHT_READOUTBOX = 1 };
enum READOUT_DRAW_STATE : U32 { READOUTBOX_NOT_DRAWING = 0, READOUTBOX_DRAW_IN_WAYPOINTBOX = 1 };

// Width of the texts that were used (the boxes' font), and the box height.
constexpr U32 RADAR_READOUT_MIN_WIDTH = 145;
constexpr S32 RADAR_READOUT_BOX_HEIGHT = 44;

// T_RADAR_vSetReadoutBoxDrawing, T_RADAR_vDrawReadoutInfoBox and
// T_RADAR_vComputeLeftReadoutBoxWidth are declared with the information layer's seams.
BOOLEAN T_RADAR_bGainBoxActive(void);
BOOLEAN T_RADAR_bEblVrm1BoxActive(void);
void T_RADAR_vSetShowTopGrayBorder(void);
void T_RADAR_vClearShowTopGrayBorder(void);
void T_RADAR_vDrawUnderReadoutBox(BITMAP* pBitmap, POINT pt, BOOLEAN bTopLineGrayBorder, FOURCHARID fcid,
                                  U32 u32ReadOutBoxWidth, READOUT_BOX_POSITION eBoxPosition);
void T_RADAR_vDrawUpperReadoutBox(BITMAP* pBitmap, POINT pt, BOOLEAN bTopLineGrayBorder, FOURCHARID fcid,
                                  U32 u32ReadOutBoxWidth, READOUT_BOX_POSITION eBoxPosition);
U32 T_RADAR_vComputeRadarRangeWidth(void);
U32 T_RADAR_vComputeRingIntervalWidth(void);
U32 T_RADAR_vComputeVRMWidth(U32 u32Index);
U32 T_RADAR_vComputeRightReadoutBoxWidth(void);
void T_RADAR_vCheckReadoutBoxActive(void);

// The number formats, each into a buffer of the caller (bounded; narrow text).
void T_RADAR_vFormatRangeValue(float fValue, char* pcOut, size_t size);
void T_RADAR_vFormatRingInterval(float fValue, char* pcOut, size_t size);
void T_RADAR_vFormatVrm(float fValue, char* pcOut, size_t size);
void T_RADAR_vFormatEbl(float fValue, char* pcOut, size_t size);

// TRUE once after T_RADAR_vSetReadoutBoxDrawing (the pane then skips its boxes), resetting it.
BOOLEAN T_RADAR_READOUTS_bTakeInfoLayerDrawing(void);
// The overlay layer's reset of the same state.
void T_RADAR_READOUTS_vResetDrawState(void);
READOUT_DRAW_STATE T_RADAR_READOUTS_eDrawState(void);
// The left column's x of the last placement (for tests and the benchmark).
S32 T_RADAR_READOUTS_s32LastLeftX(void);
S32 T_RADAR_READOUTS_s32LastRightX(void);
// The CHIRP distance icons of a range index; null outside the tables.
const ICON* T_RADAR_READOUTS_pRangeIcon(U32 u32RangeIdx);
const ICON* T_RADAR_READOUTS_pIntervalIcon(U32 u32RangeIdx);
