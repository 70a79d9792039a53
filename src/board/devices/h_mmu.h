// The memory management unit of the board. The host's memory needs no set-up: the hooks are
// empty, and a "non-cached" area is plain heap memory.
#pragma once

#include "base/types.h"

void H_MMU_vInit(void);
void H_MMU_vSetMTT(U32 u32VirtualAddrStart, U32 u32VirtualAddrEnd, U32 u32PhysicalAddrStart, U32 u32Attributes);
void H_MMU_vDisableAll(void);
// u32Size bytes of zero-filled heap memory from the system allocator (not the block pools),
// aligned to 64 bytes, for device transfer buffers; null when the host refuses (or for size
// 0). Never freed by the unit (its users keep it for the life of the process).
U32* H_MMU_pu32AllocateNonCachedArea(U32 u32Size);
