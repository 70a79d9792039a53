// The small tasks of the service-discovery layer: the SLP daemon task (started at boot, ends at
// once), the socket and anchor-networking tasks (not started at boot) and the SLP test task,
// which registers three test services and searches every type on the network for ever.
#include <sys/syscall.h>
#include <unistd.h>

#include "core/gen/service_tables.h"
#include "core/gen/task_entries.h"
#include "core/net/gsocket.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "core/net/u_service.h"

namespace {

// Goes through syscall to get the kernel's thread id, which is the LWP number that system tools
// show.
long s_lThreadId(void) { return static_cast<long>(syscall(SYS_gettid)); }

}  // namespace

// Logs its thread id and terminates at once; the socket and networking tasks below do the same.
void T_SLPD_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_SLPD_vMain", s_lThreadId());
  L_TASK_Terminate(0);
}

void T_SOCKET_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_SOCKET_vMain", s_lThreadId());
  L_TASK_Terminate(0);
}

void T_BRASK_NETWORKING_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_BRASK_NETWORKING_vMain", s_lThreadId());
  L_TASK_Terminate(0);
}

// Waits until "ISLP" is true, then registers the three services and searches in an endless loop.
// Search results are freed unread; the log's asterisks are the only visible outcome.
void T_SLPTEST_vMain(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_SLPTEST_vMain", s_lThreadId());
  // A nonzero result is taken to mean that another task already holds this item, and the unit is
  // reset.
  if (H_DATABASE_bUpdateEverythingU32(FCID("TSLT"), M_SLPTEST, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    ERROR_error(__FILE__, __LINE__, "Somebody else registered the SLPTEST Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  H_DATABASE_bRegisterForDataWithConditions(FCID("ISLP"), M_SLPTEST, TRUE, FALSE, FALSE);
  BOOLEAN bRun = FALSE, bValid = FALSE;
  // An unreadable or invalid value counts as false, so the task waits for a message.
  if (!H_DATABASE_bFetchBoolean(FCID("ISLP"), &bRun, &bValid, nullptr) || !bValid) bRun = FALSE;
  BOOLEAN bShutDown = FALSE;
  static const SEMA waitList[] = {SEMA_MBOX_SLPTEST, 0};
  // A shutdown keeps the task in this loop for good: later data messages no longer change bRun,
  // but the mailbox is still emptied and its messages freed.
  while (!bRun || bShutDown) {
    L_SEMA_WaitMultiple(waitList);
    while (void* pMessage = L_MBOX_Receive(M_SLPTEST)) {
      auto* pGeneric = static_cast<GENERIC_MESSAGE*>(pMessage);
      if (!bShutDown && pGeneric->Cmd == CMD_ID_NEW_DATA) {
        auto* pData = static_cast<MESSAGE_NEW_DATA*>(pMessage);
        if (pData->FourCharId == FCID("ISLP")) bRun = pData->dbValue.u32Val != 0;
      } else if (pGeneric->Cmd == CMD_ID_SHUTDOWN) {
        bShutDown = TRUE;
      }
      H_MEMORY_vDumpMail(pMessage);
    }
  }
  SERVICE_HANDLE hHandle = SERVICE_hOpenServiceHandle();
  U32 u32Address = 0;
  GSOCKET_bGetLocalAddress(&u32Address, "eth0");
  static const char* const names[3] = {"MyServiceA", "MyServiceB", "MyServiceC"};
  static const char* const attributes[3] = {"(Option=1)", "(Option=2)", "(Option=3)"};
  for (U32 i = 0; i < 3; i++) {
    GMSG_ADDRESS address;
    // The services get ports 50000, 50001 and 50002 on the eth0 address.
    GMSG_vMakeSocketAddress(&address, u32Address, 50000 + i);
    SERVICE_bRegister(hHandle, names[i], nullptr, &address, attributes[i]);
  }
  for (;;) {
    // Cleared for each round; the query is repeated once a second until it succeeds.
    SERVICE_TYPE_INFO types = {};
    while (!SERVICE_bGetServiceTypeInfo(hHandle, &types)) L_CLOCK_Sleep(1000);
    log_me("*");
    for (int i = 0; i < types.nCount; i++) {
      SERVICE_SEARCH_INFO info = {};
      if (SERVICE_bSearch(hHandle, &info, types.pcServiceTypes[i], nullptr, 0, nullptr, SERVICE_SEARCH_GLOBAL)) {
        log_me("*");
        // Only a successful search is freed.
        SERVICE_bFreeSearchInfo(&info);
      }
    }
    SERVICE_bFreeServiceTypeInfo(&types);
  }
}
