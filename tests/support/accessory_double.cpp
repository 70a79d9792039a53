// The accessory communication task's double (see accessory_double.h).
#include "support/accessory_double.h"

#include <cstdio>
#include <mutex>

#include "core/service/h_memory.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/store/h_database.h"

namespace {

// The service layer and store are initialised by the first set-up in the process; later calls skip
// that block.
std::once_flag s_once;
// Points at the sleeps list of the run in progress and is null between runs, when RecordSleep
// drops the wait.
std::vector<U32>* s_pSleeps;
void RecordSleep(U32 ms) {
  if (s_pSleeps != nullptr) s_pSleeps->push_back(ms);
}

}  // namespace

void ACC_DOUBLE_vSetUp(void) {
  std::call_once(s_once, [] {
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    QUEUE_Init();
    TASK_Init();
    H_DATABASE_vInit();
  });
  // Done on every call, outside the once block, so each run starts with the double's mailbox
  // published.
  H_DATABASE_bUpdateEverythingU32(FCID("TACC"), (U32)ACC_DOUBLE_MBOX, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_ACCESSORY_vSetSleep(RecordSleep);
}

AccDoubleRun ACC_DOUBLE_Run(const std::vector<U8>& image, U32 u32FirstWord, DESTINATION_ENDIAN_MODE eEndian,
                            const AccDoubleReply& reply, int maxFrames) {
  AccDoubleRun run;
  ACC_DOUBLE_vSetUp();
  s_pSleeps = &run.sleeps;
  // The download takes a non-const pointer, so it gets this copy, which outlives the loop below.
  std::vector<U8> code = image;
  ACCESSORY_CODE_UPDATE* u = U_ACCESSORY_pvStartCodeDownload(0x21, code.empty() ? nullptr : code.data(),
                                                             (U32)code.size(), ACC_DOUBLE_HOST, u32FirstWord, 0x55, eEndian);
  run.started = u != nullptr;
  // A run that never starts, or gets no frame, reports this failure; one cut short after a good
  // frame reports DOWNLOAD_RUNNING.
  run.status = DOWNLOAD_FAIL;
  bool ended = false;  // the download freed its record itself
  for (int n = 0; u != nullptr && n < maxFrames; n++) {
    auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_Receive(ACC_DOUBLE_MBOX));
    if (m == nullptr) break;
    // Copied before the message goes back, because from then on the download owns its buffers
    // again.
    std::vector<U8> frame(m->pu8Transmit, m->pu8Transmit + m->u32TxCount);
    run.frames.push_back(frame);
    const int kind = reply(n, frame);
    m->error = kind == 2 ? ERROR_TIMEOUT : ERROR_NO_ERROR;
    // The exception reply writes bytes 1 and 2, so a receive buffer shorter than 3 bytes is left
    // alone.
    if (kind == 1 && m->u32RxCount >= 3) {
      m->pu8Receive[1] = (U8)(m->pu8Receive[1] | 0x80);
      m->pu8Receive[2] = 4;  // slave device failure
    }
    L_MBOX_Send(m->replyMailbox, m, NORMAL_PRIORITY, 0);
    auto* back = static_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_Receive(ACC_DOUBLE_HOST));
    run.status = U_ACCESSORY_eProcessProgramming(u, back);
    if (run.status != DOWNLOAD_RUNNING) {
      ended = true;
      break;
    }
  }
  // A download cut short (by maxFrames, none at all included) still holds its record.
  if (u != nullptr && !ended) H_MEMORY_vFree(u);
  // A download cut short by maxFrames leaves its frame in the double's mailbox: drop it.
  while (auto* left = static_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_Receive(ACC_DOUBLE_MBOX))) {
    // The frame buffer goes first, as its pointer is read from the message freed next.
    H_MEMORY_vFree(left->pu8Transmit);
    H_MEMORY_vFree(left);
  }
  // The list belongs to this run's local result, so the pointer must not outlast the call.
  s_pSleeps = nullptr;
  return run;
}

std::string ACC_DOUBLE_Hex(const std::vector<U8>& bytes) {
  std::string out;
  // Room for a space, two digits and the terminator.
  char b[4];
  for (size_t i = 0; i < bytes.size(); i++) {
    snprintf(b, sizeof b, i ? " %02x" : "%02x", bytes[i]);
    out += b;
  }
  return out;
}
