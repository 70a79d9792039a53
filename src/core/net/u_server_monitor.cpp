// The server monitor (see u_server_monitor.h).
#include "core/net/u_server_monitor.h"

#include <atomic>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/h_tick.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/net/u_gmsg.h"

namespace {

// Watches servers for silence and tells the task concerned by a message. A task allocates a
// handle, gives it a mailbox and a server address, then activates it; each received message it
// reports renews the entry's time stamp. The time-out check compares that stamp with the clock,
// posts a notice for an entry silent too long and deactivates it. The entries, the next index and
// the initialized flag are shared under RES_SRVMONITOR.
SERVER_MONITOR_TYPE smtServerMonitorArray[SERVER_MONITOR_ENTRIES];
U32 u32NextArrayIndex = 0;
BOOLEAN bInitialized = FALSE;

// RES_SRVMONITOR for the scope; nested takes count as taken.
struct MonitorLock {
  MonitorLock() { L_MUTEX_LockWait(RES_SRVMONITOR); }
  ~MonitorLock() { L_MUTEX_Unlock(RES_SRVMONITOR); }
  MonitorLock(const MonitorLock&) = delete;
  MonitorLock& operator=(const MonitorLock&) = delete;
};

// The entry of a handed-out handle, else NULL. Called under the lock.
SERVER_MONITOR_TYPE* s_pEntry(SERVER_MOINITOR_HANDLE_TYPE h) {
  // A failed allocation's -1 ends here too, so the setters ignore it. After a reset no handle
  // passes until entries are allocated again.
  if (!bInitialized || h < 0 || static_cast<U32>(h) >= u32NextArrayIndex) return nullptr;
  return &smtServerMonitorArray[h];
}

// Null selects the tick timer. Atomic because the clock is set without taking the lock.
std::atomic<U32 (*)(void)> s_clock{nullptr};

U32 s_u32Now(void) {
  // Loaded once, so that a change between the test and the call cannot lead to a call through
  // null.
  U32 (*source)(void) = s_clock.load();
  return source != nullptr ? source() : H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
}

}  // namespace

SERVER_MOINITOR_HANDLE_TYPE U_SERVER_MONITOR_u32Allocate(void) {
  MonitorLock lock;
  if (!bInitialized) {
    std::memset(smtServerMonitorArray, 0, sizeof smtServerMonitorArray);
    u32NextArrayIndex = 0;
    bInitialized = TRUE;
  }
  // Handles stop one short of the array's end.
  if (u32NextArrayIndex >= SERVER_MONITOR_ENTRIES - 1) return -1;
  SERVER_MONITOR_TYPE* pEntry = &smtServerMonitorArray[u32NextArrayIndex];
  std::memset(pEntry, 0, sizeof *pEntry);
  pEntry->bActive = FALSE;
  pEntry->u32TimeoutTimeInterval = SERVER_MONITOR_DEFAULT_TIMEOUT_MS;
  pEntry->u32LastMessageReceivedTime = s_u32Now();
  // Returns the index before the increment. Entries are not given back singly; only a reset starts
  // again at 0.
  return static_cast<SERVER_MOINITOR_HANDLE_TYPE>(u32NextArrayIndex++);
}

void U_SERVER_MONITOR_vSetActive(SERVER_MOINITOR_HANDLE_TYPE smhHandle, BOOLEAN bActive) {
  MonitorLock lock;
  if (SERVER_MONITOR_TYPE* p = s_pEntry(smhHandle)) {
    p->bActive = bActive;
    // Restarts the interval, so time spent inactive does not count as silence.
    p->u32LastMessageReceivedTime = s_u32Now();
  }
}

void U_SERVER_MONITOR_vSetUserName(SERVER_MOINITOR_HANDLE_TYPE smhHandle, char* pUserName) {
  MonitorLock lock;
  // Only the pointer is kept, so the string must outlive its use in the entry.
  if (SERVER_MONITOR_TYPE* p = s_pEntry(smhHandle)) p->pUserName = pUserName;
}

void U_SERVER_MONITOR_vSetTimeoutInterval(SERVER_MOINITOR_HANDLE_TYPE smhHandle, U32 u32TimeoutInterval) {
  MonitorLock lock;
  if (SERVER_MONITOR_TYPE* p = s_pEntry(smhHandle)) p->u32TimeoutTimeInterval = u32TimeoutInterval;
}

void U_SERVER_MONITOR_vSetMailbox(SERVER_MOINITOR_HANDLE_TYPE smhHandle, MBOX mboxId) {
  MonitorLock lock;
  if (SERVER_MONITOR_TYPE* p = s_pEntry(smhHandle)) p->mboxId = mboxId;
}

void U_SERVER_MONITOR_vSetServerAddress(SERVER_MOINITOR_HANDLE_TYPE smhHandle, const GMSG_ADDRESS* pgaServerAddress) {
  MonitorLock lock;
  SERVER_MONITOR_TYPE* p = s_pEntry(smhHandle);
  if (p == nullptr || pgaServerAddress == nullptr) return;
  p->gaServerAddress = *pgaServerAddress;
  // A new server gets a full interval, whatever the silence of the one before.
  p->u32LastMessageReceivedTime = s_u32Now();
}

void U_SERVER_MONITOR_vReceivedMessage(SERVER_MOINITOR_HANDLE_TYPE smhHandle) {
  MonitorLock lock;
  if (SERVER_MONITOR_TYPE* p = s_pEntry(smhHandle)) p->u32LastMessageReceivedTime = s_u32Now();
}

void U_SERVER_MONITOR_vCheckForTimeouts(void) {
  MonitorLock lock;
  if (!bInitialized) return;
  for (U32 i = 0; i < u32NextArrayIndex; ++i) {
    SERVER_MONITOR_TYPE* p = &smtServerMonitorArray[i];
    if (!p->bActive) continue;
    U32 now = s_u32Now();
    // Elapsed time equal to the interval is still in time: with an interval of 5000, 5000 ms
    // passes and 5001 ms expires.
    if (H_TICK_u32ElapsedTime(p->u32LastMessageReceivedTime, now) <= p->u32TimeoutTimeInterval) continue;
    // Gives one notice per activation. A later received message renews the time stamp but does not
    // watch the server again; that takes U_SERVER_MONITOR_vSetActive.
    p->bActive = FALSE;
    auto* pNotice = static_cast<MSG_GMSG_DISCONNECT*>(H_MEMORY_pvMalloc(sizeof(MSG_GMSG_DISCONNECT)));
    std::memset(pNotice, 0, sizeof *pNotice);
    pNotice->Header.Cmd = CMD_ID_SERVER_MONITOR_TIMEOUT;
    pNotice->Mailbox = p->mboxId;
    pNotice->Address = p->gaServerAddress;
    // Once sent, the notice belongs to the receiver; if the send fails, it is still owned here and
    // must be freed.
    if (L_MBOX_Send(p->mboxId, pNotice, NORMAL_PRIORITY, 0) != lsSUCCESS) H_MEMORY_vFree(pNotice);
    p->u32LastMessageReceivedTime = now;
  }
}

// The entries keep their contents for now; the next allocation clears the array because the flag
// is down.
void U_SERVER_MONITOR_vReset(void) {
  MonitorLock lock;
  bInitialized = FALSE;
  u32NextArrayIndex = 0;
}

void U_SERVER_MONITOR_vSetClock(U32 (*source)(void)) { s_clock.store(source); }
