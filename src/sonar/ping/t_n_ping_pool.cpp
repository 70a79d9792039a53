/*
 * Builds the fixed pool of ping descriptors once and hands it out through Q_PING. The descriptors
 * and the queue's element array are static, and only the sample buffers come from the heap, in
 * three blocks of nine slots. After the start-up call a descriptor's buffers keep their addresses,
 * while its pointer travels through the queue.
 */
#include "sonar/ping/t_n_ping_pool.h"

#include "core/service/h_memory.h"
#include "core/service/l_queue.h"
#include "core/gen/service_tables.h"
#include "core/service/log_me.h"

namespace {

PING_DESCRIPTOR s_aDescriptors[PING_POOL_DESCRIPTORS];
// The queue's own storage: one descriptor pointer per element.
PING_DESCRIPTOR* s_apQueueStorage[PING_POOL_DESCRIPTORS];
U8* s_apBlocks[PING_POOL_DESCRIPTORS / PING_POOL_PER_BLOCK];

static_assert(PING_POOL_BLOCK_BYTES == 1278000, "three blocks of nine 142,000-byte slots");
static_assert(PING_POOL_SLOT_BYTES == 2 * PING_MAX_SAMPLES, "raw and TVG buffer of every slot");

}  // namespace

void vInitialisePingDescriptorQueue(void) {
  // The storage has room for 27 pointers, as many as there are descriptors, so putting back a
  // descriptor taken earlier always finds a free place.
  if (L_QUEUE_Define(Q_PING, sizeof(PING_DESCRIPTOR*), PING_POOL_DESCRIPTORS, s_apQueueStorage, 0) != 0) {
    ERROR_error(__FILE__, __LINE__, "Couldn't define queue");
    U_RESET_vReset(FALSE, FALSE);
  }
  // Bound before the first put, so the puts below already signal the semaphore.
  L_QUEUE_DefineSema(Q_PING, SEMA_PING_QNE, QNE);
  U8* block = nullptr;
  for (U32 k = 0; k < PING_POOL_DESCRIPTORS; k++) {
    // A new block starts at k = 0, 9 and 18.
    if (k % PING_POOL_PER_BLOCK == 0) {
      block = static_cast<U8*>(H_MEMORY_pvMalloc(PING_POOL_BLOCK_BYTES));
      s_apBlocks[k / PING_POOL_PER_BLOCK] = block;
    }
    PING_DESCRIPTOR* p = &s_aDescriptors[k];
    p->u16MilliSecondsBetweenPings = 0;
    p->u16MilliSecondsBeforeNextPing = 0;
    // Descriptor 10 lies in block 1, slot 1: its raw buffer starts 142,000 bytes into the block
    // and its TVG buffer at 213,000.
    p->pu8RawSonarData = block + (k % PING_POOL_PER_BLOCK) * PING_POOL_SLOT_BYTES;
    p->pu8TvgdData = p->pu8RawSonarData + PING_MAX_SAMPLES;
    if (L_QUEUE_Put(Q_PING, &p) != 0) {
      ERROR_error(__FILE__, __LINE__, "Queue initialization failure");
      U_RESET_vReset(FALSE, FALSE);
    }
  }
}

NET_SOURCE_TYPE T_N_PING_eGetNetSourceType(BEAM Beam) {
  switch (Beam) {
    case BEAM_SI_LEFT:
    case BEAM_SI_RIGHT:
      return SONAR_SOURCE_SI;
    case BEAM_DI:
      return SONAR_SOURCE_DI;
    default:
      return SONAR_SOURCE_2D;
  }
}

PING_DESCRIPTOR* T_N_PING_pGetPoolDescriptor(U32 k) { return k < PING_POOL_DESCRIPTORS ? &s_aDescriptors[k] : nullptr; }

U8* T_N_PING_pu8GetPoolBlock(U32 b) { return b < PING_POOL_DESCRIPTORS / PING_POOL_PER_BLOCK ? s_apBlocks[b] : nullptr; }
