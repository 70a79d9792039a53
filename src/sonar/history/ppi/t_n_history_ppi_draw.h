// The 360 sweep display: the layer draw callback of the 360 views paints the sweep image
// through two per-pixel maps (rebuilt only when the centre or the ring width change), dims or
// blanks the sectors outside the active area, and draws the rings, ticks, sector edges, sweep
// lines, heading-offset lines and the boat.
#pragma once

#include "board/navmath/u_fixed_point.h"
#include "base/types.h"
#include "base/g_types.h"
#include "sonar/history/ppi/t_n_history_ppi.h"

// The 16.16 cotangent of k sector steps, k = 0..199 (entry 0 the largest S32).
extern FIXED_POINT fpTangentTable1600[200];

// The maps over the whole screen, indexed y x 1024 + x with y counted from the bottom: a
// pointer into a colour row and into the sector's alpha class, or null outside the ring.
extern COLOR* (&s_paBitmapColor)[G_SCREEN_PIXELS];
extern U8* (&s_pu8BitmapAlphaBlending)[G_SCREEN_PIXELS];

// The sector of an offset from the centre (y up), through the cotangent table.
S32 T_N_HISTORY_s32PPISectorOf(S32 s32Dx, S32 s32Dy);
// Rebuilds both maps for the descriptor's centre and width inside a clip rectangle.
void T_N_HISTORY_vBuildPPIMaps(const WINDOW_LOCATION& Clip);
// How many times the maps were rebuilt (tests and the benchmark).
U32 T_N_HISTORY_u32PPIMapBuilds(void);
// The alpha classes of every sector for the sweeping setting; the two edge sectors (or -1).
void T_N_HISTORY_vPPIAlphaClasses(S32* ps32Edge1, S32* ps32Edge2);
// Paints the pane's pixels through the maps (under RES_MSS).
void T_N_HISTORY_vPaintPPIMaps(BITMAP* pBitmap);
// The maps forgotten: the next frame rebuilds them.
void T_N_HISTORY_vResetPPIDraw(void);
