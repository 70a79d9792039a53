#include "support/service_fixture.h"

#include <chrono>
#include <array>
#include <mutex>
#include <utility>
#include <thread>

#include "core/gen/service_tables.h"
#include "core/l_mbox.h"
#include "core/l_mem.h"
#include "core/l_mutex.h"
#include "core/l_queue.h"
#include "core/l_sema.h"
#include "core/l_task.h"
#include "core/l_timer.h"
#include "core/log_me.h"

namespace {
std::once_flag s_once;
std::function<void()> s_bodies[ntasks + 1];

template <int ID>
void s_trampoline(void) {
  std::function<void()> body = s_bodies[ID];
  body();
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
  s_bodies[id] = std::move(body);
  TASK_vSetEntry(id, s_trampolines[id]);
  // A body an earlier test gave this task may still be returning: wait for its thread to end.
  ERC rc = L_TASK_Start(id);
  for (int tries = 0; rc == -lsTASK_START && tries < 5000; tries++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rc = L_TASK_Start(id);
  }
  return rc;
}

bool TEST_WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
