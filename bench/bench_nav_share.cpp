// Waypoint sharing beside the navigation task's 1000 ms tick:
// - one slice of the whole 3000-slot table (84,020 bytes of body) sent to 20 destinations on
//   127.0.0.10-29:50816 through the network message layer, each destination a plain reader
//   that throws the bytes away (ms per slice beside the 1000 ms period);
// - T_NAV_vHandleNewData for a burst of 100 change notices of the items the task reacts to
//   (depth-range gap and limits, live-chart copies, play-back), beside the same period.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "core/net/t_gmsg.h"
#include "core/net/u_gmsg.h"
#include "core/net/u_networkdest.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_services.h"
#include "nav/exchange/t_nav_newdata.h"
#include "nav/exchange/t_nav_share.h"
#include "support/nav_tick_fuzz.h"

#include "bench_check.h"

namespace {

// Times two jobs of the navigation task, sending a full waypoint slice and handling a burst of
// change notices. Both benchmarks first go through one shared set-up, which runs once per process,
// starts the task's services and then opens the loopback listeners. Its outcome stays in two
// statics: the slice benchmark skips itself when a listener failed, while the burst benchmark
// needs no destination and runs either way. Each benchmark does its work once untimed and checks
// the effect before its loop starts.
constexpr int DESTINATIONS = 20;
constexpr double TICK_MS = 1000.0;

// Handed to the network message layer as its address check, so loopback counts as ready from the
// first call.
BOOLEAN s_ready(void) { return TRUE; }

// A destination: accepts the connections to 127.0.0.(10 + k):50816 and reads everything.
void s_reader(int listener) {
  for (;;) {
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    // One thread per connection, so accept can go on at once; a read of 0 (peer closed) or -1
    // (error) ends it and closes the socket.
    std::thread([fd] {
      std::vector<char> buffer(65536);
      while (read(fd, buffer.data(), buffer.size()) > 0) {
      }
      close(fd);
    }).detach();
  }
}

std::once_flag s_once;
// Turns true only after the last destination is registered, so a failure part-way leaves it false
// with the reason in s_why.
bool s_bNetworkUp = false;
std::string s_why = "not set up";  // why the destinations could not be set up

void s_setUp(void) {
  std::call_once(s_once, [] {
    NAV_TICK_FUZZ_vSetUp("bench_nav_share");
    // Log lines are discarded unless TOLVIN_BENCH_LOG is set, to whatever value, so writing them
    // to a terminal does not distort the times.
    LOG_vSetOutput(getenv("TOLVIN_BENCH_LOG") != nullptr ? stderr : fopen("/dev/null", "w"));
    T_NAV_vResetState();
    T_NAV_vInit();
    T_NAV_vDrainMailbox();
    L_MBOX_DefineSema(M_GMSG, SEMA_MBOX_GMSG);
    // The last argument 0 keeps a TOLVIN_NETIF that the caller has already set.
    setenv("TOLVIN_NETIF", "lo", 0);
    T_GMSG_vSetAddressReadyCheck(s_ready);
    L_TASK_Start(TASK_GMSGTASK);
    L_TASK_Start(TASK_GMSGSOCKETTASK);
    if (!U_GMSG_bRegisterMailbox(M_NAV, RES_NAV, SEMA_GMSG_NAV, s_NAV_MsgMapInfo, NAV_NETWORK_PORT)) {
      s_why = "the navigation mailbox could not be registered with the network message layer";
      return;
    }
    T_NAV_SHARE_vStart();
    for (int k = 0; k < DESTINATIONS; k++) {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      const int one = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
      sockaddr_in a = {};
      a.sin_family = AF_INET;
      a.sin_port = htons(NAV_NETWORK_PORT);
      a.sin_addr.s_addr = htonl(0x7F00000Au + static_cast<U32>(k));
      if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) {
        s_why = "destination 127.0.0." + std::to_string(10 + k) + ":" + std::to_string(NAV_NETWORK_PORT) +
                " could not listen on lo: " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return;
      }
      std::thread(s_reader, fd).detach();
      GMSG_ADDRESS to;
      // The address goes in as network-order bytes but the port in host order. Registration
      // follows listen, so a connection to this destination finds its listener.
      GMSG_vMakeSocketAddress(&to, a.sin_addr.s_addr, NAV_NETWORK_PORT);
      U_NETWORKDEST_bRegisterNetworkDestination(T_NAV_SHARE_pvDestinations(), &to, TRUE, 0);
    }
    s_bNetworkUp = true;
  });
}

void BM_SliceOf3000To20Destinations(benchmark::State& state) {
  s_setUp();
  if (!s_bNetworkUp) {
    state.SkipWithError(("skipped, the loopback destinations could not be set up: " + s_why).c_str());
    // SkipWithError only marks the run, so the function has to return by itself.
    return;
  }
  std::vector<WAYPOINT> table(NAV_WAYPOINT_SLOTS);
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
    // Slots 0, 3, 6 and so on are free: 1000 free and 2000 saved, all of them inside the slice.
    table[s].u8Status = s % 3 == 0 ? NAV_KIND_FREE : NAV_KIND_SAVED;
    table[s].pt = {static_cast<S32>(s), -static_cast<S32>(s)};
    std::snprintf(table[s].sName, sizeof table[s].sName, "W%u", s);
  }
  // The slice points into table rather than holding the waypoints, so table must outlive every
  // send.
  DynamicWaypointArraySlice slice = {NAV_NETWORK_OP_EDIT, 0, static_cast<S32>(NAV_WAYPOINT_SLOTS),
                                     {static_cast<S32>(NAV_WAYPOINT_SLOTS), table.data()}};
  BENCH_vRequire(T_NAV_bSendToNetworkDestinations(&slice) == TRUE, "the slice was not sent to its destinations");
  // One failed send clears this for good; it is reported after the loop, which keeps error
  // handling out of the timed path.
  bool allSent = true;
  for (auto _ : state)
 allSent &= T_NAV_bSendToNetworkDestinations(&slice) == TRUE;
  if (!allSent) state.SkipWithError("a send failed");
  // Body bytes only: 20 x 84,020 = 1,680,400 per iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * DESTINATIONS * 84020);
  state.counters["tick_ms"] = TICK_MS;
}
// Wall-clock time, because the CPU time of this thread would miss waits and work done in other
// threads.
BENCHMARK(BM_SliceOf3000To20Destinations)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HandleNewDataBurstOf100(benchmark::State& state) {
  s_setUp();
  struct Item {
    FOURCHARID id;
    U32 value;
  };
  const Item items[] = {{FCID("SACN"), 100}, {FCID("SACX"), 500}, {FCID("SACR"), 1}, {FCID("CLMB"), 0},
                        {FCID("CSD0"), 0},   {FCID("SPOT"), 0},   {FCID("SP3E"), 0}, {FCID("SPCO"), 0},
                        {FCID("CLGB"), 0},   {FCID("SPVT"), 0}};
  std::vector<MESSAGE_NEW_DATA> burst(100);
  // Ten items repeat over 100 notices, so each item arrives ten times and burst[2] is the first
  // "SACR".
  for (size_t k = 0; k < burst.size(); k++) {
    std::memset(&burst[k], 0, sizeof burst[k]);
    burst[k].Header.Cmd = CMD_ID_NEW_DATA;
    burst[k].FourCharId = items[k % 10].id;
    burst[k].dbValue.u32Val = items[k % 10].value;
    burst[k].bValid = TRUE;
  }
  {
    // Once before timing: the burst reaches the task's copies ("SACR" off, then on).
    MESSAGE_NEW_DATA off = burst[2];
    off.dbValue.u32Val = 0;
    T_NAV_vHandleNewData(&off);
    // Read before the burst runs: seeing the copy off and later on shows that the burst changed
    // it, not an earlier state.
    const bool bOff = !T_NAV_NEWDATA_Copies().bSMXUseShoreLine;
    for (MESSAGE_NEW_DATA& m : burst) T_NAV_vHandleNewData(&m);
    T_NAV_vDrainMailbox();
    BENCH_vRequire(bOff && T_NAV_NEWDATA_Copies().bSMXUseShoreLine && T_NAV_NEWDATA_Copies().bSMXSettingUpdated,
                   "the burst did not reach the navigation task's copies");
  }
  for (auto _ : state) {
    for (MESSAGE_NEW_DATA& m : burst) T_NAV_vHandleNewData(&m);
    // Draining is untimed, yet needed in each round so that mail left by one burst does not pile
    // up for the next.
    state.PauseTiming();
    T_NAV_vDrainMailbox();
    state.ResumeTiming();
  }
  state.counters["tick_ms"] = TICK_MS;
}
// Times print in microseconds but tick_ms is in milliseconds: a burst of 1000 us would take 0.1 %
// of the period.
BENCHMARK(BM_HandleNewDataBurstOf100)->Unit(benchmark::kMicrosecond);

}  // namespace
