#include "support/service_fixture.h"

#include <condition_variable>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <string>
#include <array>
#include <atomic>
#include <memory>
#include <vector>
#include <mutex>
#include <utility>
#include <thread>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"

namespace {
std::once_flag s_once;
// A task's body, handed to the thread that runs it: a start waits until the thread of an earlier
// start has taken its own body, which it would otherwise find replaced.
// Never destroyed: a task thread may still be ending when the program exits.
std::mutex& s_BodiesLock = *new std::mutex;
std::condition_variable& s_BodyTaken = *new std::condition_variable;
std::function<void()> s_bodies[ntasks + 1];
bool s_abPending[ntasks + 1] = {};

template <int ID>
void s_trampoline(void) {
  std::function<void()> body;
  {
    std::lock_guard<std::mutex> lock(s_BodiesLock);
    body = s_bodies[ID];  // a copy: a task started again by the unit runs the same body
    s_abPending[ID] = false;
  }
  s_BodyTaken.notify_all();
  if (body) body();
}

template <int... IDS>
constexpr auto s_makeTable(std::integer_sequence<int, IDS...>) {
  return std::array<TASK_ENTRY, sizeof...(IDS)>{&s_trampoline<IDS>...};
}
const auto s_trampolines = s_makeTable(std::make_integer_sequence<int, ntasks + 1>{});
}  // namespace

void TEST_vServiceInit(void) {
  std::call_once(s_once, [] {
    log_me("test service layer start");
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    QUEUE_Init();
    TASK_Init();
  });
}

ERC TEST_StartTask(TASK id, std::function<void()> body) {
  TEST_vServiceInit();
  {
    std::unique_lock<std::mutex> lock(s_BodiesLock);
    if (!s_BodyTaken.wait_for(lock, std::chrono::seconds(5), [id] { return !s_abPending[id]; })) return -lsTASK_START;
    s_bodies[id] = std::move(body);
    s_abPending[id] = true;
  }
  TASK_vSetEntry(id, s_trampolines[id]);
  // A body an earlier test gave this task may still be returning: wait for its thread to end.
  ERC rc = L_TASK_Start(id);
  for (int tries = 0; rc == -lsTASK_START && tries < 5000; tries++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rc = L_TASK_Start(id);
  }
  if (rc != 0) {
    std::lock_guard<std::mutex> lock(s_BodiesLock);
    s_bodies[id] = nullptr;
    s_abPending[id] = false;
  }
  return rc;
}

namespace {
// The condition's answer; an exception it throws (a half-written line a parser choked on, an
// index out of range) is kept in *pThrown and ends the wait as a failure that names it. Left to
// unwind, it would pass through the test's frames while the test still runs a thread or a unit,
// and a thread destroyed while it runs ends the whole program instead of failing the test.
bool s_bLook(const std::function<bool()>& condition, std::string* pThrown) {
  try {
    return condition();
  } catch (const std::exception& e) {
    *pThrown = e.what();
  } catch (...) {
    *pThrown = "an exception that is not a std::exception";
  }
  return false;
}

::testing::AssertionResult s_wait(const std::function<bool()>& condition, int timeoutMs, const std::string& what) {
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(timeoutMs);
  std::string thrown;
  while (!s_bLook(condition, &thrown)) {
    if (!thrown.empty()) {
      return ::testing::AssertionFailure() << "waiting for " << what << ", the condition threw: " << thrown;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      // One last look: the deadline may have passed while this thread was not running.
      if (s_bLook(condition, &thrown)) break;
      if (!thrown.empty()) {
        return ::testing::AssertionFailure() << "waiting for " << what << ", the condition threw: " << thrown;
      }
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      return ::testing::AssertionFailure() << "waited " << waited.count() << " ms (deadline " << timeoutMs
                                           << " ms) for " << what << "; it never held";
    }
    // A look every millisecond at first; a condition that takes longer is looked at less
    // often, about ten times in the time waited so far and at least every 20 ms. A long wait
    // (a unit's start, a menu's answer) so costs few looks, each of which may be a round trip
    // to the unit or a read of its files, and a condition is still seen soon after it held.
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<long long>(waited.count() / 10, 1, 20)));
  }
  return ::testing::AssertionSuccess();
}
}  // namespace

::testing::AssertionResult TEST_WaitFor(const std::function<bool()>& condition, int timeoutMs,
                                        std::source_location where) {
  std::string file = where.file_name();
  const size_t slash = file.rfind('/');
  if (slash != std::string::npos) file = file.substr(slash + 1);
  return s_wait(condition, timeoutMs, "the condition at " + file + ":" + std::to_string(where.line()));
}

::testing::AssertionResult TEST_WaitFor(const std::string& what, const std::function<bool()>& condition,
                                        int timeoutMs) {
  return s_wait(condition, timeoutMs, what);
}

::testing::AssertionResult TEST_MailboxSync(MBOX mailbox, CMD_ID cmd, SEMA sema, int timeoutMs) {
  auto* marker = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  if (marker == nullptr) return ::testing::AssertionFailure() << "no memory for a marker message";
  memset(marker, 0, sizeof *marker);
  marker->Cmd = cmd;
  const ERC rc = L_MBOX_SendWaitTicks(mailbox, marker, EXTREMELY_LOW_PRIORITY, sema, static_cast<U32>(timeoutMs));
  if (rc == -lsTIMEOUT) {
    // The marker now belongs to the mailbox layer, which frees it once the task gets to it.
    return ::testing::AssertionFailure() << "the task of mailbox " << mailbox << " (" << get_mailbox_name(mailbox)
                                         << ") did not answer a marker within " << timeoutMs << " ms";
  }
  H_MEMORY_vFree(marker);
  if (rc != lsSUCCESS) return ::testing::AssertionFailure() << "sending a marker to mailbox " << mailbox << " failed: " << rc;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TEST_ReturnsWithEmptyPool(TASK task, U32 size, const std::function<void()>& body,
                                                     int timeoutMs) {
  std::vector<void*> taken;
  while (void* p = H_MEMORY_pvMallocNoWait(size)) taken.push_back(p);
  auto done = std::make_shared<std::atomic<bool>>(false);
  if (TEST_StartTask(task, [body, done] {
        body();
        done->store(true);
      }) != 0) {
    for (void* p : taken) H_MEMORY_vFree(p);
    return ::testing::AssertionFailure() << "task " << static_cast<int>(task) << " did not start";
  }
  const bool bReturned = TEST_WaitFor("the call with the pool empty", [&] { return done->load(); }, timeoutMs);
  for (void* p : taken) H_MEMORY_vFree(p);
  const bool bEnded = TEST_WaitFor("the call after the blocks came back", [&] { return done->load(); }, 30000);
  if (bReturned) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the call waited for a pool block"
                                       << (bEnded ? " and went on once blocks came back" : " and never ended");
}
