// Block maps: arrays of equal blocks with an owner table.
#pragma once

#include "base/types.h"

void MEM_Init(void);

MAP L_MEM_Create(void* body, U32 blockSize, U32 blockCount);
void* L_MEM_Allocate(MAP map);
void* L_MEM_AllocateWait(MAP map);
void* L_MEM_AllocateWaitTicks(MAP map, U32 ticks);
void* L_MEM_AllocateWaitSeconds(MAP map, U32 seconds);
// -24 bad map, -25 address not at a block start, -24 as well for a block that is not taken.
ERC L_MEM_Free(MAP map, void* address);
S32 L_MEM_GetBlockSize(MAP map);
// Free blocks of a map (-24 for a bad map).
S32 L_MEM_GetAvailable(MAP map);
void L_MEM_Debug(void);
