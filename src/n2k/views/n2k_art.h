// The pictures of the NMEA 2000 views, our own art drawn from geometry once, at first use:
// backgrounds (16-bit), the data-box strip, overlays whose moving parts stay transparent,
// dial, bar and tachometer fills, pointers, ticks, the warning lamp and the unit spacer.
// Large pictures keep equal neighbours of a row as runs.
#pragma once

#include "gfx/image/g_image_types.h"

struct N2K_ART {
  IMAGE TORVA10_G_background;     // 1024 x 600
  IMAGE32 TORVA10_G_databox;      // 1024 x 105
  IMAGE32 ZZ_TORVA10_gauge_merge; // 1024 x 600
  IMAGE32 TORVA10_G_barfill;      // 77 x 380
  IMAGE32 CVorlo_sgaugefill;      // 257 x 204
  IMAGE32 ZZ_CVorlo_D_unitsspacer;  // 2 x 50
  IMAGE TORVA10_eng_background;   // 1024 x 600
  IMAGE32 TORVA10_2eng_bezel;     // 1024 x 600
  IMAGE32 TORVA10_1eng_bezel;     // 1024 x 600
  IMAGE32 CVorlo_eng_portfill;    // 636 x 319
  IMAGE32 CVorlo_eng_starfill;    // 480 x 240
  IMAGE32 CVorlo_eng_1engfill;    // 624 x 316
  IMAGE32 CVorlo_eng_port_Pointer;  // 6 x 317
  IMAGE32 CVorlo_eng_star_Pointer;  // 6 x 240
  IMAGE32 CVorlo_1eng_Pointer;      // 6 x 322
  IMAGE32 CVorlo_ENGgaugefill;    // 257 x 182
  IMAGE32 CVorlo_eng_Lbgfill;     // 210 x 236
  IMAGE32 CVorlo_eng_Rbgfill;     // 210 x 236
  IMAGE32 CVorlo_eng_cel;         // 34 x 29
  IMAGE32 CVorlo_sgauge_Major_tick;  // 10 x 10
  IMAGE32 CVorlo_sgauge_Minor_tick;  // 5 x 5
  IMAGE32 CVorlo_compassCOG;      // 8 x 144
  IMAGE32 CVorlo_compassHDG;      // 8 x 144
  IMAGE TORVA10_D_background;     // 1024 x 600
};

// The pictures of a view family, drawn on the first call for it (thread-safe), with the small
// common ones (ticks, pointers, lamp, spacer); they live for the process.
enum N2K_ART_GROUP { N2K_ART_COMMON, N2K_ART_GAUGE, N2K_ART_ENGINE, N2K_ART_DATA };
const N2K_ART& N2K_ART_Get(N2K_ART_GROUP eGroup = N2K_ART_COMMON);
