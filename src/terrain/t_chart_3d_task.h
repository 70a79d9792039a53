// The 3D chart task's entry and the plain functions other tasks call.
#pragma once

#include "base/types.h"
#include "chart/task/t_chart_types.h"
#include "core/service/l_mbox.h"

// The freeze request of the view task's screen capture (CMD_ID_FREEZE_3D_LAYER).
struct MSG_FREEZE_3D_LAYER {
  GENERIC_MESSAGE header;
  BOOLEAN bFreeze;
};

void T_CHART_3D_vMain(void);
// A cycle's view context from the items: the 3D view on and shown, the boat (or the cursor in
// the cursor view), the chart offset (x wrapped, north held at 15433198), the dataset under
// the centre (loaded), zoom step 16 to 21, exaggeration (1 when invalid), the pane, the
// perspective parameters, rotation and data origin. FALSE: the task idles.
BOOLEAN T_CHART_3D_bPrepareView(NAV_VIEW_INFO* pNVI);
// Freezes (TRUE) or resumes (FALSE) the 3D layer's drawing. A freeze returns once no frame is
// being drawn; it never waits for the task's mailbox (the task may be discovering datasets).
void T_CHART_3D_vToggleDisplayUpdateFreeze(BOOLEAN bFreeze);
// The host framebuffer's 1024 x 600 RGB565 bytes into the caller's buffer (nothing when the
// device does not open).
void T_CHART_3D_vDumpActiveDisplayBuffer(U32* pu32Buffer);
