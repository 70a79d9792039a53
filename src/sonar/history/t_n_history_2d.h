// The layer callbacks of the 2D sonar views: the full-screen view, the 2D pane of the split
// views, the dual-beam view, the flasher split and the big-digits callback, with the 2D
// palette load (t_n_history_colors). They run on the view task's thread: window and view
// fields are copied under RES_S_INFO, which is released before any drawing.
#pragma once

#include "base/types.h"
#include "gfx/view/u_view.h"

void T_N_HISTORY_vDrawFullScreenSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawSonarSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawDualBeamView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawSonarFlasherSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawVexaDigitsScreenSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// The pixel width of the live strip for a kind ("SSRW") and width factor ("SSRT") in a pane:
// 0 for kinds other than 85, 86 and 113 and for a factor that is not a positive number, at
// most the pane width - 4 so that a history column always remains.
U32 T_N_HISTORY_u32LvsWidth(U32 u32Kind, float fMultiplier, U32 u32PaneWidth);
// The trolling-motor remote pane is shown beside the full-screen view.
void T_N_HISTORY_vSetRemoteViewOn(BOOLEAN bOn);
BOOLEAN T_N_HISTORY_bRemoteViewOn(void);
// The dual-beam view's left label for the 2D transducer ("83 kHz", "50 kHz", "455 kHz").
const char* T_N_HISTORY_pcDualBeamLeftLabel(U32 u32Transducer2D);

// Neighbours the 2D views call: the A-scope, the frequency label and the temperature chart.
void vDrawMonoAScopeLVS(BITMAP* pBitmap, U8* pu8Samples, U32 u32X, U32 u32Width);
void vDrawColorAScopeLVS(BITMAP* pBitmap, U8* pu8Samples, U16 u16X, U16 u16Width, S8 s8Gain);
void T_N_HISTORY_vDrawSonar2DFreqency(BITMAP* pBitmap, U32 u32XOrigin, S32 s32Bottom, U32 u32ScaleBoxLeft,
                                      U32 u32ChirpType);
void T_N_HISTORY_vDrawTemperatureChart(BITMAP* pBitmap, S32 s32X, S32 s32Y, U32 u32Width);
