/*
 * Answers interface queries from one shared ready flag, for "eth0" alone; the descriptor argument
 * is ignored.
 */
#include "support/net_address_double.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <atomic>
#include <cstring>

namespace {
// Atomic, so a test can switch the state while another thread asks.
std::atomic<BOOLEAN> s_bReady{FALSE};
std::atomic<U32> s_u32FlagQueries{0};
bool s_bUnit(const char* pcUnitName) { return pcUnitName != nullptr && std::strcmp(pcUnitName, "eth0") == 0; }
}  // namespace

void TEST_NET_vSetAddressReady(BOOLEAN bReady) {
  s_bReady.store(bReady);
  s_u32FlagQueries.store(0);
}

U32 TEST_NET_u32FlagQueries(void) { return s_u32FlagQueries.load(); }

BOOLEAN TEST_NET_bGetFlags(int, const char* pcUnitName, U32* pu32Flags) {
  // Counted before the name check, so queries for other interfaces count too.
  s_u32FlagQueries++;
  if (!s_bUnit(pcUnitName)) return FALSE;
  *pu32Flags = static_cast<U32>(IFF_UP) | (s_bReady.load() ? static_cast<U32>(IFF_RUNNING) : 0u);
  return TRUE;
}

BOOLEAN TEST_NET_bGetAddress(int, const char* pcUnitName, U32* pu32Address) {
  // On failure the caller's address is left untouched.
  if (!s_bUnit(pcUnitName) || !s_bReady.load()) return FALSE;
  *pu32Address = htonl(0x0A000002);
  return TRUE;
}
