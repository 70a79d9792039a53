// The navigation exchange beside its references, on a full data set (3,000 slots: 2,700
// waypoints and the group slots that hold them, 50 routes, 50 saved tracks, 50 recorded tracks,
// all in the root group):
// - the card export of everything into a card folder, beside plain write(2) of the same bytes
//   into one file;
// - the import and merge of that card into an empty unit (the point of sale is set, so the
//   merge's additions write no flash files and the number is the reading and merging);
// - the PC-link stream of the same set, beside memcpy of its bytes;
// - a 3,000-slot slice from a peer into its bank.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "nav/nav_seams.h"
#include "nav/store/t_nav_data.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/exchange/t_nav_network.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_bulk.h"
#include "nav/store/t_nav_twr_rovelo.h"

#include "bench_check.h"

namespace {

std::string s_board;
size_t s_exportBytes = 0;

char* s_cardFolder(char**, U32*) {
  auto* path = static_cast<char*>(H_MEMORY_pvMalloc(64));
  std::strcpy(path, "/card/TOLVIN");
  return path;
}
char* s_cardRoot(const char*, int) {
  auto* path = static_cast<char*>(H_MEMORY_pvMalloc(64));
  std::strcpy(path, "/card/");
  return path;
}

// The full data set: tracks and recorded tracks through the store (their files written), then
// the slots and routes filled in memory under the point of sale.
void s_vFill(void) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
  T_NAV_vInitTracksWaypointsRoutes();
  static TRACK t;
  for (int n = 0; n < 50; n++) {
    std::memset(&t, 0, sizeof t);
    for (int i = 0; i < 2000; i++) U_NAV_vAddTrackPoint(&t, POINT{n * 1000 + i, i * 3}, static_cast<U16>(i), FALSE);
    T_NAV_nAddTrack(&t, static_cast<U32>(1000 + n), nullptr, FALSE);
  }
  static ROVELO r;
  for (int n = 0; n < 50; n++) {
    std::memset(&r, 0, sizeof r);
    r.tHeader.nCount = 352;
    r.tHeader.u32DateTime = static_cast<U32>(500 + n);
    r.tHeader.u64UID = static_cast<U64>(n + 1);
    for (int i = 0; i < 352; i++) r.aTrackPoints[i] = {n * 100 + i, i};
    T_NAV_u16RoveloAdd(&r);
  }
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
  L_MUTEX_LockWait(RES_NAV_DATA);
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  std::vector<U16> links;
  for (U32 s = 0; s < 2700; s++) {
    if (bank[s].u8Status != NAV_KIND_FREE) continue;
    links.push_back(static_cast<U16>(s));
    bank[s].u8Status = NAV_KIND_SAVED;
    bank[s].u8Icon = static_cast<U8>(s % 30);
    bank[s].u32DateTime = s;
    bank[s].pt = {static_cast<S32>(s) * 10, -static_cast<S32>(s)};
    std::snprintf(bank[s].sName, sizeof bank[s].sName, "WP%04u", s);
  }
  for (U32 n = 0; n < NAV_MAX_ROUTES; n++) {
    ROUTE* route = T_NAV_pGetRoute(n);
    route->nCount = 50;
    route->u32DateTime = 700 + n;
    std::snprintf(route->sName, sizeof route->sName, "ROUTE%02u", n);
    for (U32 j = 0; j < 50; j++) route->anWaypoint[j] = static_cast<U16>((n * 50 + j) % NAV_WAYPOINT_SLOTS);
  }
  T_NAV_TWR_vSetMaxUsedWaypointIndex(0, 2700);
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  for (U32 n = 0; n < 50; n++) {
    links.push_back(static_cast<U16>(NAV_LINK_ROUTE_BASE + n));
    links.push_back(static_cast<U16>(NAV_LINK_TRACK_BASE | T_NAV_GROUP_DATA_u16Getu7UnitID() | n));
    links.push_back(static_cast<U16>(NAV_LINK_ROVELO_BASE + n));
  }
  T_NAV_GROUP_DATA_bAddLinks(T_NAV_GROUP_DATA_nGetRootGroup(), links.data(), static_cast<U32>(links.size()));
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void s_init(void) {
  static bool done = false;
  if (done) return;
  done = true;
  char board[] = "/tmp/bench_nav_exchange_XXXXXX";
  if (mkdtemp(board) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", board, 1);
  s_board = board;
  std::atexit([] { std::filesystem::remove_all(s_board); });
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  HOSTFS_vReadSettings();
  HOSTFS_vInit();
  std::filesystem::create_directories(s_board + "/card/TOLVIN");
  // No screen, keys or waits; every question answered "Yes"; the card is a board folder.
  static NAV_SEAMS seams = {};
  seams.T_MESSAGEBOX_vSetupConfMessageWithTitle = [](const char*, void (*)(void), void (*yes)(void), BOOLEAN, U32) {
    yes();
  };
  seams.U_VIEW_bRegisterLayer = [](DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                                   DB_TEXT_TABLE, DB_TEXT_TABLE) -> BOOLEAN { return TRUE; };
  seams.U_VIEW_bUnRegisterLayer = [](LAYER_ID) -> BOOLEAN { return TRUE; };
  seams.L_SEMA_Signal = [](SEMA) -> ERC { return 0; };
  seams.U_KEYBOARD_bRegisterKeys = [](MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) -> BOOLEAN {
    return TRUE;
  };
  seams.U_KEYBOARD_bUnregisterKeys = [](MBOX, U32) -> BOOLEAN { return TRUE; };
  seams.L_CLOCK_Sleep = [](U32) {};
  seams.T_MMC_pcDeviceMakeDirectory = s_cardFolder;
  seams.U_FILE_psCreateDeviceName = s_cardRoot;
  NAV_vSetSeams(&seams);
  s_vFill();
}

size_t s_folderBytes(void) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(s_board + "/card/TOLVIN")) n += e.file_size();
  return n;
}

void BM_ExportAll(benchmark::State& state) {
  s_init();
  T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  BENCH_vRequire(s_folderBytes() > 0, "the export wrote nothing to the card");
  for (auto _ : state) T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  s_exportBytes = s_folderBytes();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s_exportBytes));
}
BENCHMARK(BM_ExportAll)->Unit(benchmark::kMillisecond);

void BM_WriteSameBytes(benchmark::State& state) {
  s_init();
  const std::vector<char> bytes(s_exportBytes != 0 ? s_exportBytes : 7000000, 'x');
  const std::string path = s_board + "/plain.bin";
  // One write and its size read back: the file holds every byte before anything is timed.
  const auto writeOnce = [&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const bool whole = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0) ::close(fd);
    return whole;
  };
  std::error_code ec;
  if (!BENCH_bDidWork(state, writeOnce() && std::filesystem::file_size(path, ec) == bytes.size(), "the file was not written whole")) return;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) state.SkipWithError("write");
    ::fsync(fd);
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMillisecond);

void BM_PcLinkStream(benchmark::State& state) {
  s_init();
  U8 block[NAV_PCLINK_BLOCK];
  size_t bytes = 0;
  T_NAV_DATA_vFillBufferInit();
  for (U32 n; (n = T_NAV_DATA_u32FillBufferSegment(block, nullptr)) != 0;) bytes += n;
  BENCH_vRequire(bytes > 0, "the stream gave no byte");
  for (auto _ : state) {
    bytes = 0;
    T_NAV_DATA_vFillBufferInit();
    for (U32 n; (n = T_NAV_DATA_u32FillBufferSegment(block, nullptr)) != 0;) bytes += n;
    benchmark::DoNotOptimize(block);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PcLinkStream)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state) {
  const size_t bytes = 50 * 131080 + 3000 * 36 + 50 * 136;
  std::vector<U8> from(bytes, 1), to(bytes);
  std::memcpy(to.data(), from.data(), bytes);
  if (!BENCH_bDidWork(state, BENCH_nBytesDiffer(to.data(), from.data(), bytes) == 0, "memcpy copied nothing")) return;
  for (auto _ : state) {
    benchmark::DoNotOptimize(from.data());
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

void BM_PeerSlice3000(benchmark::State& state) {
  s_init();
  const U32 peer = inet_addr("127.0.0.2");
  T_NAV_NETWORK_nAddPeer(peer);
  std::vector<WAYPOINT> slice(T_NAV_TWR_pBank0(), T_NAV_TWR_pBank0() + NAV_WAYPOINT_SLOTS);
  for (WAYPOINT& w : slice) {
    if (w.u8Status > NAV_KIND_MOB) w.u8Status = NAV_KIND_SAVED;
  }
  BENCH_vRequire(T_NAV_NETWORK_bSetWaypointData(peer, 0, NAV_WAYPOINT_SLOTS, slice.data(), NAV_NETWORK_OP_ADD),
                 "the peer's slice was not taken");
  for (auto _ : state) T_NAV_NETWORK_bSetWaypointData(peer, 0, NAV_WAYPOINT_SLOTS, slice.data(), NAV_NETWORK_OP_ADD);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * NAV_WAYPOINT_SLOTS));
}
BENCHMARK(BM_PeerSlice3000)->Unit(benchmark::kMillisecond);

// Reference of the import: read(2) of every file of the exported card folder into memory.
void BM_ReadExportedFiles(benchmark::State& state) {
  s_init();
  T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  std::vector<std::string> paths;
  for (const auto& e : std::filesystem::recursive_directory_iterator(s_board + "/card/TOLVIN"))
    if (e.is_regular_file()) paths.push_back(e.path().string());
  std::vector<char> buffer(1 << 20);
  auto readAll = [&]() {
    size_t total = 0;
    for (const std::string& path : paths) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<size_t>(n);
      ::close(fd);
    }
    return total;
  };
  const size_t bytes = readAll();
  if (!BENCH_bDidWork(state, bytes > 0, "the exported card folder holds no bytes")) return;
  for (auto _ : state) benchmark::DoNotOptimize(readAll());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["files"] = static_cast<double>(paths.size());
}
BENCHMARK(BM_ReadExportedFiles)->Unit(benchmark::kMillisecond);

// Last: it empties the unit before each merge. Far beside the read of the same files by its
// nature: each of the 47 tracks is looked for by opening and reading the header of every track
// file of the card folder (47 x 47 opens; about half the time), and the read of the card takes
// each item's file size with a seek of its own (about a quarter). The merge of the 2,700
// waypoints, whose adds and equal-item checks the group-content index answers without walking
// the root group, is about a tenth.
void BM_ImportIntoEmptyUnit(benchmark::State& state) {
  s_init();
  T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  int tracks = 0, waypoints = 0;
  auto count = [&tracks, &waypoints]() {
    tracks = waypoints = 0;
    for (U32 i = 0; i < NAV_MAX_TRACKS; i++) tracks += T_NAV_pGetTrackHeader(i)->u16Count != 0 ? 1 : 0;
    for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) waypoints += T_NAV_TWR_pBank0()[s].u8Status == NAV_KIND_SAVED ? 1 : 0;
  };
  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  T_NAV_DATA_vImportFromMMC(0);
  count();
  if (!BENCH_bDidWork(state, tracks > 0 && waypoints > 0, "the import brought in no track or waypoint")) return;
  for (auto _ : state) {
    state.PauseTiming();
    T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
    state.ResumeTiming();
    T_NAV_DATA_vImportFromMMC(0);
  }
  count();
  state.counters["tracks"] = tracks;
  state.counters["waypoints"] = waypoints;
}
BENCHMARK(BM_ImportIntoEmptyUnit)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
