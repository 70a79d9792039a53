// The navigation task's preview of a recorded track being moved or copied (the motor's offset
// and radius settings are the contour follower's). Runs on the navigation task only.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"

// "IPID" / "IPIO": the preview copy is the source track moved by the offset along the direction.
void T_NAV_MOTOR_vMoveCopyPreview(void);

