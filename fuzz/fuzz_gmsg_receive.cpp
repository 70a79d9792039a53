// A whole network message from a peer: the bytes go into a pool block, which
// GMSG_bReceiveSocketAdapter takes as a received message; a reply is matched against a
// pending request, and the message is dispatched through a handler table with a row for
// every sample descriptor (and the default row for any other id), then released. Whatever
// the bytes, nothing reads past the message, a handler sees only whole records, and every
// block goes back to the pools.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../tests/support/gmsg_samples.h"
#include "core/gen/service_tables.h"
#include "core/net/gmsg.h"
#include "core/service/h_memory.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "core/net/u_gmsg.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::vector<S32> PoolsFree(void) {
  std::vector<S32> available;
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) available.push_back(H_MEMORY_s32PoolAvailable(pool));
  return available;
}

// A handler looks at the whole record it is given: packing it again must work.
BOOLEAN Handler(MBOX, GMSG_INFO* info, void* param, void*) {
  const auto* type = static_cast<const G_DATA_TYPE*>(param);
  Check(info->pDataType == type);
  Check(info->pStructMsg != nullptr);
  void* packed = nullptr;
  int remaining = 0, size = 0;
  int n = type->pfSerialize(info->pStructMsg, &packed, &remaining, &size, type);
  Check(n >= 0 && static_cast<U32>(n) <= info->pMsgHeader->u32MsgSize);
  H_MEMORY_vFree(packed);
  return (info->pMsgHeader->u32MsgId & 1) ? TRUE : FALSE;
}

GMSG_MAP_INFO s_table[gmsg_samples::SAMPLE_TYPE_COUNT + 1];
GMSG_MAILBOX s_mailbox;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LOG_vSetOutput(fopen("/dev/null", "w"));
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  for (unsigned i = 0; i < gmsg_samples::SAMPLE_TYPE_COUNT; i++) {
    const G_DATA_TYPE* type = gmsg_samples::SAMPLE_TYPES[i].type;
    s_table[i] = {static_cast<GMSG_ID_TYPE>(gmsg_samples::SAMPLE_ID_FIRST + i), Handler, type,
                  const_cast<G_DATA_TYPE*>(type), nullptr};
  }
  s_table[gmsg_samples::SAMPLE_TYPE_COUNT] = {static_cast<GMSG_ID_TYPE>(0), nullptr, nullptr, nullptr, nullptr};
  // Not in the registry: answers to requests are refused at once.
  memset(&s_mailbox, 0, sizeof s_mailbox);
  s_mailbox.RtxcMailbox = M_ALARM;
  s_mailbox.pMsgMapInfoArray = s_table;
  s_mailbox.MsgRequestInfo.RequestMutex = RES_ALARM;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 300000) return 0;
  std::vector<S32> before = PoolsFree();
  // A pending request, so that a reply with its token takes the request's body along.
  gmsg_samples::THREE requestBody = {1, 2, 3};
  GMSG_INFO request;
  GMSG_bCompose(&request, nullptr, nullptr, static_cast<GMSG_ID_TYPE>(gmsg_samples::SAMPLE_ID_FIRST + 8),
                &gmsg_samples::DT_SAMPLE_THREE, &requestBody, 0, gmsg_samples::SAMPLE_PENDING_TOKEN, 0, FALSE, 0);
  request.pMsgHeader->u32MsgFlags = GMSG_FLAG_REQUEST;
  request.pMsgHeader->__u64ReplyToken = gmsg_samples::SAMPLE_PENDING_TOKEN;
  Check(GMSG_bAddRequest(&s_mailbox.MsgRequestInfo, &request));
  GMSG_bFree(&request);

  void* block = H_MEMORY_pvMallocNoWait(static_cast<U32>(size > 0 ? size : 1));
  if (block == nullptr) return 0;
  if (size > 0) memcpy(block, data, size);
  GMSG_INFO info;
  if (GMSG_bReceiveSocketAdapter(block, static_cast<U32>(size), &info)) {
    Check(info.pMsgHeader == block);
    Check(info.pMsgHeader->u32MsgSize <= size - GMSG_HEADER_SIZE);
    GMSG_bHandleReplies(&s_mailbox.MsgRequestInfo, &info);
    GMSG_bHandleMsg(&s_mailbox, &info);
    GMSG_bFree(&info);
  }
  GMSG_vDeleteAllRequests(&s_mailbox.MsgRequestInfo);
  Check(PoolsFree() == before);
  return 0;
}
