// The unit's run state and the start-up choices other tasks read: the run state in item
// "CCST" (written by the start-up task), the chart disclaimer's progress, and the data-box
// option of "SDBO".
#pragma once

#include "base/types.h"

// The run state in item "CCST".
typedef enum tag_SYSTEM_STATE : U32 {
  STATE_STARTUP = 1,
  STATE_BURN_IN = 2,
  STATE_NORMAL_RUN = 3,
  STATE_SIMULATION = 4,
  STATE_PRE_POINT_OF_SALE = 5,
  STATE_POINT_OF_SALE = 6,
  STATE_DIAGNOSTIC = 7,
  STATE_PC_CONNECT = 8,
  STATE_INLINE_TEST = 9,
  STATE_SPECIAL_IN_HOUSE = 10,
  STATE_PLAYBACK = 11,
  STATE_UPDATING_CODE = 12,
} SYSTEM_STATE;

typedef enum tag_DISCLAIMER : U32 {
  DISCLAIMER_INACTIVE = 0,
  DISCLAIMER_ACTIVE = 1,
  DISCLAIMER_FINISHED = 2,
} DISCLAIMER;

typedef enum tag_DATA_BOXES_OPTION : U32 {
  DATA_BOXES_OFF = 0,
  DATA_BOXES_OVERLAY = 1,
  DATA_BOXES_ON = 2,
} DATA_BOXES_OPTION;
