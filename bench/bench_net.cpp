// Networking on its hot paths, each beside its reference:
//   - T_ETHERNET_bIsAddressReady and T_ETHERNET_vGetMulticastIpAddress (called every few
//     hundred milliseconds by many tasks: at most two sockets and four interface queries) beside
//     one socket with one bare SIOCGIFADDR on the same interface ("lo");
//   - adding the 64th source to a list of 63 (and a report of a known source, which merges);
//   - a discovery finish, the differences of two 200-entry directories in both directions,
//     beside std::set_difference of the same texts, sorted.
// Benchmarks report; they never fail.
#include <benchmark/benchmark.h>

#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/net/u_service_directory.h"
#include "net/t_ethernet_address.h"
#include "net/t_ethernet_sources.h"

#include "bench_check.h"

namespace {

// Times address queries, adding a source and directory differences, each beside a plainer
// counterpart or a plain baseline. Benchmarks of the application's own code first call s_vInit,
// whose static flag builds the services once per process, since the library may enter a benchmark
// function several times. The two references skip that step. Each benchmark runs its operation
// once and hands the outcome to BENCH_vRequire before the timed loop, so a call that does nothing
// is not taken for a fast one. The source list outlives a benchmark, so the one that fills it also
// empties it.
void s_vInit(void) {
  static bool done = false;
  if (done) return;
  done = true;
  // The last argument 1 replaces an interface already named in the environment, so that the
  // loopback is used whatever the caller's shell has set.
  setenv("TOLVIN_NETIF", "lo", 1);
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x5710E1, P_NORMAL);
  T_ETHERNET_vInitTabTable();
}

void BM_IsAddressReady(benchmark::State& state) {
  s_vInit();
  BENCH_vRequire(T_ETHERNET_bIsAddressReady(), "the loopback interface holds no running address (is \"lo\" up?)");
  for (auto _ : state) benchmark::DoNotOptimize(T_ETHERNET_bIsAddressReady());
}
BENCHMARK(BM_IsAddressReady);

void BM_MulticastGroup(benchmark::State& state) {
  s_vInit();
  // Starts at zero so that a nonzero value after the call proves that the call wrote a group.
  U32 group = 0;
  T_ETHERNET_vGetMulticastIpAddress(SONAR_SOURCE_DI, &group);
  BENCH_vRequire(group != 0, "no multicast group was given");
  for (auto _ : state) {
    T_ETHERNET_vGetMulticastIpAddress(SONAR_SOURCE_DI, &group);
    benchmark::DoNotOptimize(group);
  }
}
BENCHMARK(BM_MulticastGroup);

// Reference: one socket and one bare address query.
void BM_BareSiocgifaddr(benchmark::State& state) {
  {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct ifreq request {};
    std::strcpy(request.ifr_name, "lo");
    BENCH_vRequire(ioctl(fd, SIOCGIFADDR, &request) == 0, "the loopback address was not read");
    close(fd);
  }
  for (auto _ : state) {
    // The socket is opened and closed inside the loop, so each pass pays for both as well as for
    // the query.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct ifreq request {};
    std::strcpy(request.ifr_name, "lo");
    benchmark::DoNotOptimize(ioctl(fd, SIOCGIFADDR, &request));
    close(fd);
  }
}
BENCHMARK(BM_BareSiocgifaddr);

// The sources listed over every tab.
int s_nListedSources(void) {
  int n = 0;
  for (int tab = 0; tab < static_cast<int>(ETH_LIST_TABS); tab++) {
    BOOLEAN bThisUnit = FALSE;
    U32 u32Id = 0, u32Col3 = 0;
    // Sums the counts of the tabs, so a source counted under two tabs would add two. The three
    // output values are needed for the call but not used.
    n += T_ETHERNET_nGetSourceCount(tab, &bThisUnit, &u32Id, &u32Col3);
  }
  return n;
}

void BM_AddSixtyFourthSource(benchmark::State& state) {
  s_vInit();
  // Empties the list first, so the result doesn't depend on what an earlier pass left. The ids run
  // from 0x100000 to 0x10003E, which leaves 0x10003F (0x100000 + 63) as a new one for the measured
  // add.
  auto fill63 = [] {
    T_ETHERNET_vRemoveAllNetSources();
    for (U32 i = 0; i < 63; i++) {
      T_ETHERNET_vAddNetSource("PEER", 94, 0, 1, 0x100000 + i, GPS_SOURCE, FALSE, FALSE, "X");
    }
  };
  {
    fill63();
    const int before = s_nListedSources();
    T_ETHERNET_vAddNetSource("PEER", 94, 0, 1, 0x100000 + 63, GPS_SOURCE, FALSE, FALSE, "X");
    BENCH_vRequire(before == 63 && s_nListedSources() == 64,
                   "the 64th source was not listed (" + std::to_string(before) + " sources before it)");
  }
  for (auto _ : state) {
    // The list must be back at 63 before each timed add. Without the refill, the second pass would
    // report an id that is already listed and measure a merge instead.
    state.PauseTiming();
    fill63();
    state.ResumeTiming();
    T_ETHERNET_vAddNetSource("PEER", 94, 0, 1, 0x100000 + 63, GPS_SOURCE, FALSE, FALSE, "X");
  }
  T_ETHERNET_vRemoveAllNetSources();
}
BENCHMARK(BM_AddSixtyFourthSource);

// The offset shifts the number in each text: offset 0 gives 0 to 199 and offset 20 gives 20 to
// 219. The two lists therefore share 180 texts, and each holds 20 that the other lacks. The
// address number stays below 250 for both, so the remainder never wraps.
std::vector<std::string> s_entries(int offset) {
  std::vector<std::string> out;
  for (int i = 0; i < 200; i++) {
    out.push_back("(service=client),(instance=base),(address=10.231.1." + std::to_string((i + offset) % 250) +
                  "),(port=49152),(unitname=UNIT" + std::to_string(i + offset) + "),(macaddress=02:54:4c:00:00:" +
                  std::to_string(i + offset) + ")");
  }
  return out;
}

void BM_DiscoveryFinish(benchmark::State& state) {
  s_vInit();
  ServiceDirectoryType* a = U_SERVICE_DIRECTORY_pNew();
  ServiceDirectoryType* b = U_SERVICE_DIRECTORY_pNew();
  // Both directories are filled once, outside the loop, so parsing the texts is not part of the
  // measured time.
  for (const std::string& e : s_entries(0)) U_SERVICE_DIRECTORY_bAddElement(a, e.c_str());
  for (const std::string& e : s_entries(20)) U_SERVICE_DIRECTORY_bAddElement(b, e.c_str());
  {
    ServiceDirectoryType* added = U_SERVICE_DIRECTORY_pcSetDifference(a, b);
    BENCH_vRequire(added != nullptr && U_SERVICE_DIRECTORY_u32GetNumberOfItems(added) > 0, "the difference found no entry");
    U_SERVICE_DIRECTORY_vFree(added);
  }
  for (auto _ : state) {
    ServiceDirectoryType* added = U_SERVICE_DIRECTORY_pcSetDifference(a, b);
    ServiceDirectoryType* removed = U_SERVICE_DIRECTORY_pcSetDifference(b, a);
    benchmark::DoNotOptimize(added);
    // Each difference is a directory of its own that the caller must free. Freeing inside the loop
    // keeps memory from growing with the passes, and its cost is part of the time.
    U_SERVICE_DIRECTORY_vFree(added);
    U_SERVICE_DIRECTORY_vFree(removed);
  }
  U_SERVICE_DIRECTORY_vFree(a);
  U_SERVICE_DIRECTORY_vFree(b);
}
BENCHMARK(BM_DiscoveryFinish);

// Reference: std::set_difference both ways over the same texts, sorted beforehand.
void BM_StdSetDifference(benchmark::State& state) {
  std::vector<std::string> a = s_entries(0), b = s_entries(20);
  // std::set_difference needs both ranges sorted in the same order. Sorting happens before the
  // loop and is not timed.
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  {
    std::vector<std::string> added;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(added));
    BENCH_vRequire(!added.empty(), "the difference found no entry");
  }
  for (auto _ : state) {

    // New vectors on each pass, so their growth and the copying of 20 strings each way count in
    // the time: numbers 0 to 19 in one direction, 200 to 219 in the other.
    std::vector<std::string> added, removed;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(added));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(removed));
    benchmark::DoNotOptimize(added.data());
  }
}
BENCHMARK(BM_StdSetDifference);

}  // namespace
