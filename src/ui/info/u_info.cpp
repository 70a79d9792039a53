/*
 * Places readout items into five database slots, where 0 marks a free one. Requests are also
 * logged in memory, so they can be replayed in their first order into slots that are free again.
 * Forgetting the log leaves the slots as they are.
 */
#include "ui/info/u_info.h"

#include <mutex>

namespace {

constexpr U32 REQUESTS = 5;
const FOURCHARID fcidWindow[REQUESTS] = {FCID("SIS1"), FCID("SIS2"), FCID("SIS3"), FCID("SIS4"), FCID("SIS5")};

// The request table is shared by callers on different task threads.
std::mutex s_requestLock;
U32 s_nRequests = 0;
FOURCHARID s_fcid[REQUESTS];
U32 s_nWindow[REQUESTS];

}  // namespace

BOOLEAN U_INFO_bSelectBox(FOURCHARID fcidItemToBeDisplayed, U32 u32Desired_window) {
  if (u32Desired_window < 1 || u32Desired_window > REQUESTS) return FALSE;
  // An item already in some slot counts as placed, so repeating a request does not fill a second
  // one.
  for (FOURCHARID slot : fcidWindow) {
    U32 value = 0;
    if (H_DATABASE_bFetchU32(slot, &value, nullptr, nullptr) && value == fcidItemToBeDisplayed) return TRUE;
  }
  // From the desired slot up to slot 5, then from slot 1 up to the one before it.
  for (U32 step = 0; step < REQUESTS; step++) {
    // Desired slot 4 tries indices 3, 4, 0, 1, 2.
    const FOURCHARID slot = fcidWindow[(u32Desired_window - 1 + step) % REQUESTS];
    U32 value = 1;
    if (H_DATABASE_bFetchU32(slot, &value, nullptr, nullptr) && value == 0) {
      H_DATABASE_bUpdateValueU32(slot, fcidItemToBeDisplayed, P_NORMAL);
      return TRUE;
    }
  }
  return FALSE;
}

BOOLEAN U_INFO_bDisplayInInfoBox(FOURCHARID fcidItemToBeDisplayed, U32 u32Desired_window) {
  {
    std::lock_guard<std::mutex> lock(s_requestLock);
    if (s_nRequests >= REQUESTS) return FALSE;
    // Logged before placing is tried, so a request that finds no free slot still uses up an entry,
    // as does a repeated one.
    s_fcid[s_nRequests] = fcidItemToBeDisplayed;
    s_nWindow[s_nRequests] = u32Desired_window;
    s_nRequests++;
  }
  return U_INFO_bSelectBox(fcidItemToBeDisplayed, u32Desired_window);
}

void U_INFO_vReinitializeInfoBoxes(void) {
  FOURCHARID ids[REQUESTS];
  U32 windows[REQUESTS];
  U32 count;
  {
    std::lock_guard<std::mutex> lock(s_requestLock);
    count = s_nRequests;
    // Copied out so that the lock is not held during the database calls.
    for (U32 i = 0; i < count; i++) ids[i] = s_fcid[i], windows[i] = s_nWindow[i];
  }
  for (U32 i = 0; i < count; i++) U_INFO_bSelectBox(ids[i], windows[i]);
}

U32 U_INFO_u32Requests(void) {
  std::lock_guard<std::mutex> lock(s_requestLock);
  return s_nRequests;
}

void U_INFO_vForgetRequests(void) {
  std::lock_guard<std::mutex> lock(s_requestLock);
  s_nRequests = 0;
}
