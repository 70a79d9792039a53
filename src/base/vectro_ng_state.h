// The trolling motor's deploy state ("IPMS"), shared by the motor link and the display task's
// quick motor controls.
#pragma once

#include "base/types.h"

typedef enum tag_VECTRO_NG_STATE : U32 {
  NG_UNKNOWN = 0,
  NG_STOWED = 1,
  NG_DEPLOYING = 2,
  NG_DEPLOYED = 3,
  NG_STOWING = 4,
  NG_PAUSED = 5,
  NG_STATE_6 = 6,
  NG_ERROR = 7,
} VECTRO_NG_STATE;
