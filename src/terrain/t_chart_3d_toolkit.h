// Start and stop of the image toolkit with its static memory: a 3 MiB load buffer and three
// tile caches (256 x 64, 128 x 128, 64 x 256 tiles). Run by the platform set-up before the
// tasks start and by the 3D chart task at its shutdown, under RES_IIT.
#pragma once

#include "base/types.h"

constexpr U32 T_CHART_3D_IIT_LOAD_BUFFER = 3145728;

void T_CHART_3D_vInitImageToolkit(void);
void T_CHART_3D_vShutdownImageToolkit(void);
