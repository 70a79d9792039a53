// The 3D chart task's entry and the plain functions other tasks call.
#pragma once

#include "base/types.h"
#include "core/service/l_mbox.h"

// The freeze request of the view task's screen capture (CMD_ID_FREEZE_3D_LAYER).
struct MSG_FREEZE_3D_LAYER {
  GENERIC_MESSAGE header;
  BOOLEAN bFreeze;
};

void T_CHART_3D_vMain(void);
// Posts the freeze request to the task and returns once the task has read it.
void T_CHART_3D_vToggleDisplayUpdateFreeze(BOOLEAN bFreeze);
// The host framebuffer's 1024 x 600 RGB565 bytes into the caller's buffer (nothing when the
// device does not open).
void T_CHART_3D_vDumpActiveDisplayBuffer(U32* pu32Buffer);
