// Queues 1..13: bounded rings of fixed-size elements.
#pragma once

#include "base/types.h"

enum QUEUE_CONDITION { QNE = 0, QNF = 1, QF = 2, QE = 3 };

void QUEUE_Init(void);

ERC L_QUEUE_Define(QUEUE queue, U32 width, U32 depth, void* buffer, U32 count);
ERC L_QUEUE_Put(QUEUE queue, const void* element);
ERC L_QUEUE_Get(QUEUE queue, void* element);
ERC L_QUEUE_PutWait(QUEUE queue, const void* element);
ERC L_QUEUE_GetWait(QUEUE queue, void* element);
ERC L_QUEUE_PutWaitTicks(QUEUE queue, const void* element, U32 ticks);
ERC L_QUEUE_PutWaitSeconds(QUEUE queue, const void* element, U32 seconds);
ERC L_QUEUE_GetWaitTicks(QUEUE queue, void* element, U32 ticks);
ERC L_QUEUE_GetWaitSeconds(QUEUE queue, void* element, U32 seconds);
ERC L_QUEUE_Purge(QUEUE queue);
ERC L_QUEUE_DefineSema(QUEUE queue, SEMA sema, S32 condition);
S32 L_QUEUE_Inquire(QUEUE queue);
void L_QUEUE_Debug(void);
