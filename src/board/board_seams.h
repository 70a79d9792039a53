// What the board layer calls in other areas through a table, so that tests can put a serial
// line of their own under the XMODEM transfer and the channel client: the service layer's
// queue puts and gets with a time-out, its clock and its pause.
#pragma once

#include "base/types.h"
#include "core/service/l_clock.h"
#include "core/service/l_queue.h"

struct BOARD_SEAMS {
  ERC (*L_QUEUE_PutWaitTicks)(QUEUE queue, const void* element, U32 ticks);
  ERC (*L_QUEUE_GetWaitTicks)(QUEUE queue, void* element, U32 ticks);
  U64 (*L_CLOCK_qwGetTimeInTicks)(void);
  void (*L_CLOCK_Sleep)(U32 ticks);
};
// Replaces the table (tests); nullptr, or a null member, means the real neighbour.
void BOARD_vSetSeams(const BOARD_SEAMS* pSeams);
// The table in force, or nullptr.
const BOARD_SEAMS* BOARD_pSeams(void);
// The one calling form: BOARD_SEAM(L_QUEUE_PutWaitTicks)(queue, &byte, ticks).
#define BOARD_SEAM(name) \
  ((BOARD_pSeams() != nullptr && BOARD_pSeams()->name != nullptr) ? BOARD_pSeams()->name : ::name)
