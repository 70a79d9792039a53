// Peers' attribute lists as the discovery finds them: the input is cut at line feeds into
// attribute lists (each at most 511 characters, as the directory keeps them), installed as the
// global service directory, and read by the client monitor (twice, the second time 41 s later
// with every other list gone, so silent peers are reported) and by the host view's dump (own
// line, services and peers). The monitor's reports land in the ping, temperature and NMEA
// mailboxes and are disposed of; every block goes back to the pools.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/host/net_ctl.h"
#include "core/gen/service_tables.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_mem.h"
#include "core/l_mutex.h"
#include "core/l_sema.h"
#include "core/l_timer.h"
#include "core/u_service_directory.h"
#include "net/t_slp_client.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::vector<S32> PoolsFree(void) {
  std::vector<S32> available;
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) available.push_back(H_MEMORY_s32PoolAvailable(pool));
  return available;
}

U32 s_now = 1000;
U32 Clock(void) { return s_now; }
BOOLEAN NoClients(void) { return FALSE; }
T_SLP_CLIENT_SEAMS s_seams = {};

void Install(const std::vector<std::string>& entries, size_t step) {
  ServiceDirectoryType* d = U_SERVICE_DIRECTORY_pNew();
  for (size_t i = 0; i < entries.size(); i += step) U_SERVICE_DIRECTORY_bAddElement(d, entries[i].c_str());
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
}

void Drain(void) {
  for (MBOX box : {M_PING, M_WTEMP, M_NMEA}) {
    while (void* m = L_MBOX_Receive(box)) H_MEMORY_vDumpMail(m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x5710E1, P_NORMAL);
  s_seams.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = Clock;
  s_seams.T_N_PING_bActiveClients = NoClients;
  T_SLP_CLIENT_vSetSeams(&s_seams);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<S32> before = PoolsFree();
  std::vector<std::string> entries;
  std::string text(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(at, std::min<size_t>(end - at, 511));
    if (entry.find('\0') != std::string::npos) entry.resize(entry.find('\0'));
    entries.push_back(entry);
    at = end + 1;
  }
  T_SLP_CLIENT_vReset();
  T_SLP_CLIENT_vSetSeams(&s_seams);
  Install(entries, 1);
  T_SLP_CLIENT_vUpdateClients();
  std::string dump = NET_CTL_sDumpText();
  Check(dump.rfind("own ", 0) == 0);
  Install(entries, 2);
  s_now += 41000;
  T_SLP_CLIENT_vUpdateClients();
  dump = NET_CTL_sDumpText();
  Drain();
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
  Check(PoolsFree() == before);
  return 0;
}
