// Queues 1..13: bounded rings of fixed-size elements.
#pragma once

#include "base/types.h"

enum QUEUE_CONDITION { QNE = 0, QNF = 1, QF = 2, QE = 3 };

void QUEUE_Init(void);

ERC L_QUEUE_Define(QUEUE queue, U32 width, U32 depth, void* buffer, U32 count);
ERC L_QUEUE_Put(QUEUE queue, const void* element);
ERC L_QUEUE_Get(QUEUE queue, void* element);
// Several elements under one lock, in order; the result is the number of elements (a
// negative code for a queue that does not exist). PutBlock queues as many of count as fit,
// signalling the conditions' semaphores once for the block. PeekBlock copies up to count of
// the oldest elements and leaves them queued; DropBlock then removes up to count of them, so
// that a consumer takes what it used of a block and leaves the rest queued for its next call
// (one consumer per queue: another taking between the two would be dropped from).
S32 L_QUEUE_PutBlock(QUEUE queue, const void* elements, U32 count);
S32 L_QUEUE_PeekBlock(QUEUE queue, void* elements, U32 count);
S32 L_QUEUE_DropBlock(QUEUE queue, U32 count);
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
