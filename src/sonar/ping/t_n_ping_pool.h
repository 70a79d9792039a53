// The ping pool: 27 ping descriptors with their sample buffers, made once, circulating
// through the queue Q_PING (one descriptor pointer per element). Every put into Q_PING signals
// SEMA_PING_QNE, on which the ping task waits.
#pragma once

#include "core/net/net_source_type.h"
#include "sonar/ping/ping_descriptor.h"

constexpr U32 PING_POOL_DESCRIPTORS = 27;
constexpr U32 PING_POOL_PER_BLOCK = 9;
constexpr U32 PING_POOL_SLOT_BYTES = 142000;  // raw buffer, then the TVG buffer 71,000 behind
constexpr U32 PING_POOL_BLOCK_BYTES = PING_POOL_PER_BLOCK * PING_POOL_SLOT_BYTES;  // 1,278,000

// Defines Q_PING over its static array, binds SEMA_PING_QNE to "not empty" and puts the 27
// descriptors in, in array order. Called once by the ping task's start; a failure is fatal.
void vInitialisePingDescriptorQueue(void);

// The sonar source of a beam: 0 and 1 2D, 2 and 3 side-looking, 4 down-looking, any other 2D.
NET_SOURCE_TYPE T_N_PING_eGetNetSourceType(BEAM Beam);

// Test view: descriptor k of the static array (null beyond 26) and sample block b (0 to 2).
PING_DESCRIPTOR* T_N_PING_pGetPoolDescriptor(U32 k);
U8* T_N_PING_pu8GetPoolBlock(U32 b);
